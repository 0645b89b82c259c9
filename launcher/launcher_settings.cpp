/*
 * Hands every caller the same settings object, built on first use.
 */
#include "launcher/launcher_settings.h"

namespace launcher {

const LauncherSettings& GetLauncherSettings() {
  static const LauncherSettings settings = {L"-uf", "UiDllEntry"};
  return settings;
}

}  // namespace launcher
