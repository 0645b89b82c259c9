/*
 * Reads settings from ini text and turns output words into bit flags. LoadIniText brings the file
 * into a string, FindIniValue walks the section headers in it, and FindInSection searches the
 * lines of a matching section, where the first matching key wins. Section and key names must match
 * in case. A caller with several keys to read loads the text once and searches it repeatedly,
 * while ReadIniString and ReadIniInt open the file at each call.
 */
#include "foundation/log/ini_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ns_mvutil {

namespace {

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Looks for the key in the body of one section, from `pos` to the next line that starts with
// "[" (returned through `end`).
bool FindInSection(const std::string& text, size_t pos, const char* key, std::string* value,
                   size_t* end) {
  const size_t key_length = strlen(key);
  while (pos < text.size()) {
    if (text[pos] == '[') break;
    size_t line_end = pos;
    while (line_end < text.size() && !IsLineEnd(text[line_end])) ++line_end;
    if (text[pos] != ';') {
      // Only this line: a search to the text's end per line is quadratic in the file.
      const char* found = static_cast<const char*>(memchr(text.data() + pos, '=', line_end - pos));
      if (found != nullptr) {
        const size_t equals = static_cast<size_t>(found - text.data());
        size_t key_end = equals;
        while (key_end > pos && IsBlank(text[key_end - 1])) --key_end;
        // Blanks before "=" are not part of the key: "Enable = 1" gives a key length of 6 and the
        // value "1". Blanks after the value stay in it.
        if (key_end - pos == key_length && text.compare(pos, key_length, key) == 0) {
          size_t value_start = equals + 1;
          while (value_start < line_end && IsBlank(text[value_start])) ++value_start;
          *value = text.substr(value_start, std::min(line_end - value_start, kIniValueLimit));
          return true;
        }
      }
    }
    // On to the start of the next line.
    pos = line_end;
    while (pos < text.size() && IsLineEnd(text[pos])) ++pos;
  }
  *end = pos;
  return false;
}

}  // namespace

bool LoadIniText(const char* path, std::string* text) {
  text->clear();
  if (path == nullptr || *path == '\0') return false;
  FILE* file = fopen(path, "rt");
  if (file == nullptr) return false;
  int c;
  // Stops at the size limit, at the end of the file or at a byte 0xFF, and what was read so far
  // counts as a success.
  while (text->size() < kIniBufferSize - 1 && (c = fgetc(file)) != EOF && c != 0xFF) {
    text->push_back(static_cast<char>(c));
  }
  fclose(file);
  return true;
}

bool FindIniValue(const std::string& text, const char* section, const char* key,
                  std::string* value) {
  if (section == nullptr || key == nullptr) return false;
  const size_t section_length = strlen(section);
  size_t pos = 0;
  while (pos < text.size()) {
    // A "[" counts as a header only at the start of a line, so brackets inside a value do not open
    // a section.
    const bool header = text[pos] == '[' && (pos == 0 || IsLineEnd(text[pos - 1]));
    if (!header) {
      ++pos;
      continue;
    }
    const size_t close = text.find(']', pos + 1);
    if (close == std::string::npos) return false;
    const size_t name_length = close - pos - 1;
    if (name_length != section_length || text.compare(pos + 1, name_length, section) != 0) {
      pos = close + 1;
      continue;
    }
    size_t body = close + 1;
    while (body < text.size() && IsSpace(text[body])) ++body;
    size_t end = body;
    if (FindInSection(text, body, key, value, &end)) return true;
    pos = end;  // a later section of the same name may still hold the key
  }
  return false;
}

std::string ReadIniString(const char* path, const char* section, const char* key,
                          const char* default_value) {
  std::string text;
  std::string value;
  if (LoadIniText(path, &text) && FindIniValue(text, section, key, &value)) return value;
  return default_value != nullptr ? default_value : "";
}

// The default stands in for a missing file, section or key only; a value that is not a number
// gives 0.
int ReadIniInt(const char* path, const char* section, const char* key, int default_value) {
  std::string text;
  std::string value;
  if (LoadIniText(path, &text) && FindIniValue(text, section, key, &value)) {
    return atoi(value.c_str());
  }
  return default_value;
}

// The whole word must match, in either case. Any other word, including one with blanks around it,
// gives 8.
int ParseOutFlag(const std::string& word) {
  if (_stricmp(word.c_str(), "file") == 0) return 1;
  if (_stricmp(word.c_str(), "stdout") == 0) return 2;
  if (_stricmp(word.c_str(), "remote") == 0) return 4;
  return 8;
}

// Joins the flags of the words between the bars: "file|remote" gives 1 | 4 = 5. Empty pieces are
// skipped, and a text without a single word gives 2, the same as "stdout".
int ParseOutFlagText(const std::string& text) {
  int flags = 0;
  bool any = false;
  size_t start = 0;
  while (start <= text.size()) {
    size_t bar = text.find('|', start);
    if (bar == std::string::npos) bar = text.size();
    if (bar > start) {
      flags |= ParseOutFlag(text.substr(start, bar - start));
      any = true;
    }
    start = bar + 1;
  }
  return any ? flags : 2;
}

}  // namespace ns_mvutil
