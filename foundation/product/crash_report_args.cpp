/*
 * Turns a crash record into one quoted command-line argument, reads a record back from JSON text
 * and names a per-user dump folder. The argument can be made in two ways: CrashReportCommandLine
 * goes through jsoncpp, while PreparedCrashCommandLine writes the same JSON by hand into strings
 * it keeps between calls. Both use the same quoting routine, so a change to the record's members
 * or to the JSON escaping has to be made in both. Quoting comes last, after the change to UTF-16,
 * because its rules apply to the finished argument.
 */
#include "foundation/product/crash_report_args.h"

#include <windows.h>
#include <json/json.h>
#include <shlobj.h>

#include <string_view>

#include "foundation/core/json_text.h"
#include "foundation/core/string_util.h"

namespace quenta::product {

namespace {

// jsoncpp's own string conversion, but never throwing: arrays and objects read as empty.
std::string MemberText(const Json::Value& object, const char* name) {
  // For a missing member the const lookup gives a null value and adds nothing, so it ends in the
  // default branch.
  const Json::Value& v = object[name];
  switch (v.type()) {
    case Json::stringValue:
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue:
    case Json::booleanValue:
      return v.asString();
    default:
      return std::string();
  }
}

// Appends `text` as a JSON string the way jsoncpp's writer does with emitUTF8: the short
// escapes, "\u00xx" (lower-case hex) for other control characters, every other byte as it is.
void AppendJsonString(const char* text, std::string* out) {
  static const char kHex[] = "0123456789abcdef";
  out->push_back('"');
  for (const char* c = text ? text : ""; *c != '\0'; ++c) {
    // Unsigned, because a UTF-8 byte of 0x80 or more could be negative as a char and then pass for
    // a control character below.
    const unsigned char byte = static_cast<unsigned char>(*c);
    switch (byte) {
      case '"':
        out->append("\\\"", 2);
        break;
      case '\\':
        out->append("\\\\", 2);
        break;
      case '\b':
        out->append("\\b", 2);
        break;
      case '\f':
        out->append("\\f", 2);
        break;
      case '\n':
        out->append("\\n", 2);
        break;
      case '\r':
        out->append("\\r", 2);
        break;
      case '\t':
        out->append("\\t", 2);
        break;
      default:
        if (byte < 0x20) {
          const char escape[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 15]};
          out->append(escape, sizeof(escape));
        } else {
          out->push_back(static_cast<char>(byte));
        }
    }
  }
  out->push_back('"');
}

// Appends `arg` quoted so that CommandLineToArgvW yields exactly `arg` back.
void AppendQuotedArgument(const wchar_t* arg, size_t length, std::wstring* out) {
  // An empty argument has to be quoted or it would vanish from the line. One with backslashes but
  // no blank or quote goes out as it is, since backslashes are special only before a quote.
  if (length != 0 &&
      std::wstring_view(arg, length).find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
    out->append(arg, length);
    return;
  }
  out->push_back(L'"');
  // Each pass takes a run of backslashes, possibly none, and the character after it; the loop ends
  // only at the end of the text.
  for (size_t i = 0;; ++i) {
    size_t backslashes = 0;
    while (i < length && arg[i] == L'\\') {
      ++i;
      ++backslashes;
    }
    if (i == length) {
      // Backslashes before the closing quote are doubled so the quote stays a delimiter.
      out->append(backslashes * 2, L'\\');
      break;
    }
    if (arg[i] == L'"') {
      // One backslash and a quote become three backslashes and a quote: two stand for the
      // backslash, the third makes the quote literal.
      out->append(backslashes * 2 + 1, L'\\');
      out->push_back(L'"');
    } else {
      out->append(backslashes, L'\\');
      out->push_back(arg[i]);
    }
  }
  out->push_back(L'"');
}

}  // namespace

std::string CrashReportToJson(const CrashReportArgs& args) {
  Json::Value root(Json::objectValue);
  root["dump_time"] = args.dump_time;
  root["user_id"] = args.user_id;
  root["filepath"] = args.filepath;
  root["appname"] = args.appname;
  root["modelname"] = args.modelname;
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, root);
}

bool ParseCrashReportJson(const std::string& text, CrashReportArgs* out) {
  Json::Value root;
  // Checked before the lookups by name, which jsoncpp allows only on an object or null, and before
  // `out` is first written.
  if (!ParseJsonText(text, &root) || !root.isObject()) return false;
  out->dump_time = MemberText(root, "dump_time");
  out->user_id = MemberText(root, "user_id");
  out->filepath = MemberText(root, "filepath");
  out->appname = MemberText(root, "appname");
  out->modelname = MemberText(root, "modelname");
  return true;
}

void AppendQuotedCommandLineArgument(const wchar_t* arg, size_t length, std::wstring* out) {
  AppendQuotedArgument(arg, length, out);
}

std::wstring QuoteCommandLineArgument(const std::wstring& arg) {
  std::wstring quoted;
  AppendQuotedArgument(arg.data(), arg.size(), &quoted);
  return quoted;
}

std::wstring CrashReportCommandLine(const CrashReportArgs& args) {
  return QuoteCommandLineArgument(Utf8ToUnicode(CrashReportToJson(args)));
}

PreparedCrashCommandLine::PreparedCrashCommandLine(const std::string& appname, size_t reserve) {
  AppendJsonString(appname.c_str(), &appname_json_);
  // Escapes take up to six bytes a byte; quoting doubles backslashes at most.
  json_.reserve(64 + appname_json_.size() + 6 * reserve);
  // UTF-16 never needs more units than UTF-8 needs bytes, so the room of the JSON text is enough.
  wide_.reserve(json_.capacity());
  // Quoting can at most double the text and adds the two outer quotes.
  line_.reserve(2 * json_.capacity() + 2);
}

const std::wstring& PreparedCrashCommandLine::Compose(const char* dump_time, const char* user_id,
                                                      const char* filepath, const char* modelname) {
  // The members in the byte order of their names, as the JSON writer orders them.
  json_.assign("{\"appname\":");
  json_.append(appname_json_);
  json_.append(",\"dump_time\":");
  AppendJsonString(dump_time, &json_);
  json_.append(",\"filepath\":");
  AppendJsonString(filepath, &json_);
  json_.append(",\"modelname\":");
  AppendJsonString(modelname, &json_);
  json_.append(",\"user_id\":");
  AppendJsonString(user_id, &json_);
  json_.push_back('}');

  wide_.clear();
  const int in_length = static_cast<int>(json_.size());
  // This call only measures. With an explicit length no terminating zero is counted or written. A
  // result of 0 leaves wide_ empty, and the argument is then just a pair of quotes.
  const int length = MultiByteToWideChar(CP_UTF8, 0, json_.data(), in_length, nullptr, 0);
  if (length > 0) {
    wide_.resize(static_cast<size_t>(length));
    const int written = MultiByteToWideChar(CP_UTF8, 0, json_.data(), in_length, &wide_[0], length);
    wide_.resize(written > 0 ? static_cast<size_t>(written) : 0);
  }
  line_.clear();
  AppendQuotedArgument(wide_.data(), wide_.size(), &line_);
  return line_;
}

std::wstring UserDumpFolder() {
  wchar_t base[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr,
                              SHGFP_TYPE_CURRENT, base))) {
    return std::wstring();
  }
  std::wstring folder(base);
  // Must come before back(), which needs at least one character.
  if (folder.empty()) return folder;
  if (folder.back() != L'\\') folder += L'\\';
  // Only the path is put together; the folders below the base are not created here.
  return folder + L"Quenta\\dump\\";
}

}  // namespace quenta::product
