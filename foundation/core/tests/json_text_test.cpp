/*
 * A table of texts checks whether ParseJsonText reports success: a leading comment is accepted,
 * while malformed, empty or too deeply nested text must return false without letting an exception
 * out.
 */
#include "foundation/core/json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ParseJsonText, Table) {
  const struct {
    std::string text;
    bool parsed;
  } cases[] = {
      {R"({"a":1})", true}, {"// a note\n[1, 2]", true},     {"not json", false},
      {"", false},          {std::string(5000, '['), false},  // deeper than the parser allows: it
                                                              // throws inside
  };
  for (const auto& c : cases) {
    Json::Value root;
    EXPECT_EQ(ParseJsonText(c.text, &root), c.parsed) << c.text.substr(0, 20);
  }
}

}  // namespace
