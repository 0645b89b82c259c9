// The function name of a log line, from the compiler's decorated signature.
#include <cstring>
#include <string>

#include "foundation/log/mvutil_log.h"

namespace ns_mvutil::detail {

namespace {

bool EndsWith(const std::string& text, const char* suffix) {
  const size_t n = strlen(suffix);
  return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

void TrimRight(std::string* text) {
  while (!text->empty() && text->back() == ' ') text->pop_back();
}

}  // namespace

// "virtual int ns::Foo<T>::Bar(int) const [with T = int]" -> "ns::Foo<T>::Bar".
std::string TrimPrettyFunction(const char* pretty) {
  if (pretty == nullptr) return std::string();
  std::string text(pretty);
  const size_t with = text.find(" [with ");
  if (with != std::string::npos) text.erase(with);
  TrimRight(&text);

  // Qualifiers after the parameter list.
  static const char* const kQualifiers[] = {"const", "volatile", "noexcept", "&&",
                                            "&",     "override", "final"};
  for (bool again = true; again;) {
    again = false;
    for (const char* qualifier : kQualifiers) {
      if (EndsWith(text, qualifier) && text.size() > strlen(qualifier) &&
          (text[text.size() - strlen(qualifier) - 1] == ' ' ||
           text[text.size() - strlen(qualifier) - 1] == ')')) {
        text.erase(text.size() - strlen(qualifier));
        TrimRight(&text);
        again = true;
      }
    }
  }
  // A lambda body is named after the function that holds it.
  const size_t lambda = text.find("::<lambda");
  if (lambda != std::string::npos && text.back() == '>') {
    return TrimPrettyFunction(text.substr(0, lambda).c_str());
  }
  // Not a plain "name(params)": keep what the compiler says.
  if (text.empty() || text.back() != ')') return text;

  // The opening parenthesis of the parameter list.
  size_t open = std::string::npos;
  int depth = 0;
  for (size_t i = text.size(); i-- > 0;) {
    if (text[i] == ')') {
      ++depth;
    } else if (text[i] == '(' && --depth == 0) {
      open = i;
      break;
    }
  }
  if (open == std::string::npos || open == 0) return text;

  // Walk back over the name; "operator" names carry symbols of their own.
  size_t name_end = open;
  size_t scan_from = open;
  const size_t op = text.rfind("operator", open);
  if (op != std::string::npos && op + 8 < open &&
      (op == 0 || text[op - 1] == ':' || text[op - 1] == ' ')) {
    const char next = text[op + 8];
    const bool identifier = (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z') ||
                            (next >= '0' && next <= '9') || next == '_';
    if (!identifier) scan_from = op;  // "operator()", "operator<<", "operator bool"
  }
  size_t start = 0;
  depth = 0;
  for (size_t i = scan_from; i-- > 0;) {
    const char c = text[i];
    if (c == '>' || c == ')') {
      ++depth;
    } else if ((c == '<' || c == '(') && depth > 0) {
      --depth;
    } else if (c == ' ' && depth == 0) {
      start = i + 1;
      break;
    }
  }
  return text.substr(start, name_end - start);
}

}  // namespace ns_mvutil::detail
