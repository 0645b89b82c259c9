// The small ini reader behind the loggers' configuration files.
//
// The file is read in text mode, up to its end, its first 0xFF byte or kIniBufferSize - 1 bytes
// (anything beyond is ignored). A section header is a "[" at the start of the text or of a line;
// names and keys compare with case. Inside a section, lines starting with ";" are comments; in
// other lines the first "=" splits key and value; blanks before "=" are dropped from the key,
// blanks after it are skipped; the value runs to the end of the line (trailing blanks kept) and
// is cut to 4095 characters. When a section of the name is repeated, the search goes on in the
// later ones. Blanks after a section header, line ends included, are skipped, so the first line
// of a section is read without its leading blanks (later lines keep them as part of the key).
#pragma once

#include <string>

namespace ns_mvutil {

constexpr size_t kIniBufferSize = 32768;
constexpr size_t kIniValueLimit = 4095;

// The text of an ini file as the reader sees it; false when it cannot be read.
bool LoadIniText(const char* path, std::string* text);
// Looks a key up in already loaded text; false when it is not there.
bool FindIniValue(const std::string& text, const char* section, const char* key,
                  std::string* value);

// The value of section/key, or `default_value` when the file cannot be read or lacks the key.
std::string ReadIniString(const char* path, const char* section, const char* key,
                          const char* default_value);
// The value read as a decimal number (C library rules: no number reads as 0), or
// `default_value` when the file cannot be read or lacks the key.
int ReadIniInt(const char* path, const char* section, const char* key, int default_value);

// The OutFlag bit of one word: "file" 1, "stdout" 2, "remote" 4 (any case, not trimmed);
// any other word 8.
int ParseOutFlag(const std::string& word);
// An OutFlag text: words joined by "|"; empty pieces dropped; no word at all gives 2.
int ParseOutFlagText(const std::string& text);

}  // namespace ns_mvutil
