/*
 * Parses JSON text with a reader built for each call, turning parser exceptions into the same
 * false as a syntax error.
 */
#include "foundation/core/json_text.h"

#include <json/reader.h>

#include <exception>
#include <memory>

bool ParseJsonText(const std::string& text, Json::Value* root) {
  try {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    return reader->parse(text.data(), text.data() + text.size(), root, &errors);
  } catch (const std::exception&) {
    return false;
  }
}
