// JSON text from services, files and callers, parsed in one place.
#pragma once

#include <json/value.h>

#include <string>

// Parses the whole text with the library's default rules (comments allowed). False when it
// is no JSON; the parser's exceptions (nesting too deep) end up there too, never with the
// caller.
bool ParseJsonText(const std::string& text, Json::Value* root);
