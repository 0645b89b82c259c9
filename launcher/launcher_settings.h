// The launcher's two fixed texts. They are settings rather than literals in the code so a
// build for another product line changes them in one place.
#pragma once

namespace launcher {

struct LauncherSettings {
  // Argument for "update.exe": the silent check, which exits with 40 when the installed
  // product is current and intact.
  const wchar_t* updater_argument;
  // Name of the UI library's one export.
  const char* ui_entry_name;
};

const LauncherSettings& GetLauncherSettings();

}  // namespace launcher
