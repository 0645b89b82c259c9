/*
 * Packs a crash record into JSON, quotes it as a single command-line argument, and reads such JSON
 * back. Writer and reader share the same five member names, so these must change together. The
 * text stays UTF-8 until CrashReportCommandLine widens it, just before quoting. UserDumpFolder
 * stands apart and builds a per-user dump path.
 */
#include "launcher/crash_report_args.h"

#include <windows.h>
#include <shlobj.h>

#include <json/json.h>


#include "foundation/core/json_text.h"
#include "rdo/session_store/text_convert.h"

namespace launcher {

namespace {

// jsoncpp's own string conversion, but never throwing: arrays and objects read as empty.
std::string MemberText(const Json::Value& object, const char* name) {
  // A missing member reads as null and so ends up empty. The caller must have checked that
  // `object` is an object.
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

}  // namespace

std::string CrashReportToJson(const CrashReportArgs& args) {
  Json::Value root(Json::objectValue);
  root["dump_time"] = args.dump_time;
  root["user_id"] = args.user_id;
  root["filepath"] = args.filepath;
  root["appname"] = args.appname;
  root["modelname"] = args.modelname;
  Json::StreamWriterBuilder builder;
  // No indentation keeps the JSON on one line.
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, root);
}

// On failure `out` is left untouched; missing members do not count as failure.
bool ParseCrashReportJson(const std::string& text, CrashReportArgs* out) {
  Json::Value root;
  if (!ParseJsonText(text, &root) || !root.isObject()) return false;
  out->dump_time = MemberText(root, "dump_time");
  out->user_id = MemberText(root, "user_id");
  out->filepath = MemberText(root, "filepath");
  out->appname = MemberText(root, "appname");
  out->modelname = MemberText(root, "modelname");
  return true;
}

std::wstring QuoteCommandLineArgument(const std::wstring& arg) {
  // An empty argument needs quotes too, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring quoted = L"\"";
  for (size_t i = 0;; ++i) {
    size_t backslashes = 0;
    while (i < arg.size() && arg[i] == L'\\') {
      ++i;
      ++backslashes;
    }
    if (i == arg.size()) {
      // Backslashes before the closing quote are doubled so the quote stays a delimiter.
      quoted.append(backslashes * 2, L'\\');
      break;
    }
    if (arg[i] == L'"') {
      // The run is doubled to stay literal, and one more backslash escapes the quote: a\"b becomes
      // a\\\"b inside the outer quotes.
      quoted.append(backslashes * 2 + 1, L'\\');
      quoted.push_back(L'"');
    } else {
      quoted.append(backslashes, L'\\');
      quoted.push_back(arg[i]);
    }
  }
  quoted.push_back(L'"');
  return quoted;
}

std::wstring CrashReportCommandLine(const CrashReportArgs& args) {
  return QuoteCommandLineArgument(Utf8ToUnicode(CrashReportToJson(args)));
}

// Returns the path with a trailing backslash, or empty when the base folder is unavailable. The
// Quenta\dump levels are not created here.
std::wstring UserDumpFolder() {
  wchar_t base[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr,
                              SHGFP_TYPE_CURRENT, base))) {
    return std::wstring();
  }
  std::wstring folder(base);
  if (folder.empty()) return folder;
  if (folder.back() != L'\\') folder += L'\\';
  return folder + L"Quenta\\dump\\";
}

}  // namespace launcher
