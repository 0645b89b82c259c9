/*
 * Turns arguments, the query's result and byte counts into plain values for the caller to act on.
 * JoinArguments feeds ParseUpdateCommandLine, whose mode goes on to InitNeedsFileCheck and
 * DecideInitAction. Those two must be changed together, since the first tells the caller when the
 * second will read filesIntact.
 */
#include "update/app/update_app.h"

#include "foundation/core/string_util.h"

namespace update_app {

std::wstring JoinArguments(int argc, wchar_t** argv) {
  std::wstring joined;
  for (int i = 1; i < argc && argv != nullptr; ++i) {
    if (argv[i] == nullptr) continue;
    // Two arguments "-u," and "42" become "-u,42", which the parser splits at the comma.
    joined += argv[i];
    // Anything longer is refused by the parser; stop copying well before it grows without end.
    if (joined.size() > kMaxCommandLine) break;
  }
  return joined;
}

bool ParseUpdateCommandLine(const std::wstring& joined, UpdateCommandLine* out) {
  if (joined.empty() || joined.size() > kMaxCommandLine) return false;
  const size_t comma = joined.find(L',');
  const std::wstring option = comma == std::wstring::npos ? joined : joined.substr(0, comma);
  static const struct {
    const wchar_t* option;
    int mode;
  } kOptions[] = {
      {L"-c", UPDATE_MODE_Check},  {L"-uf", UPDATE_MODE_Auto},         {L"-u", UPDATE_MODE_Update},
      {L"-f", UPDATE_MODE_Repair}, {L"-install", UPDATE_MODE_Install},
  };
  for (const auto& entry : kOptions) {
    // The whole option is compared, so "-uf" is not taken for "-u" whatever the order of the
    // table.
    if (!EqualsNoCase(option, entry.option)) continue;
    UpdateCommandLine parsed;
    parsed.mode = entry.mode;
    if (comma != std::wstring::npos) {
      parsed.hasUserId = true;
      parsed.userId = joined.substr(comma + 1);
    }
    *out = parsed;
    return true;
  }
  return false;
}

bool InitNeedsFileCheck(int mode, bool startOk) {
  if (mode == UPDATE_MODE_Install) return false;
  // A repair without an answer ends with a network error, so checking the files would change
  // nothing.
  if (!startOk) return mode != UPDATE_MODE_Repair;
  return mode == UPDATE_MODE_Auto;
}

InitAction DecideInitAction(int mode, bool startOk, int needUpdate, bool filesIntact) {
  if (mode == UPDATE_MODE_Install) return InitAction::kSendInstallReports;
  if (!startOk) {
    if (mode == UPDATE_MODE_Repair) return InitAction::kNetworkErrorClose;
    return filesIntact ? InitAction::kExitNoUpgrade : InitAction::kAskRepair;
  }
  switch (mode) {
    case UPDATE_MODE_Check:
      return InitAction::kShowSearchPage;
    case UPDATE_MODE_Auto:
      if (!filesIntact) return InitAction::kAskRepair;
      if (needUpdate == 0) return InitAction::kExitNoUpgrade;
      if (needUpdate == 1) return InitAction::kRelaunchUpdate;
      return InitAction::kNothing;
    case UPDATE_MODE_Update:
      return InitAction::kShowNewVersionPage;
    case UPDATE_MODE_Repair:
      return InitAction::kRepair;
    default:
      return InitAction::kNothing;
  }
}

int DownloadPercent(ULONGLONG done, ULONGLONG total, ULONGLONG finishedBytes,
                    ULONGLONG totalBytes) {
  if (done == 0 || total == 0) return -1;
  const ULONGLONG whole = totalBytes != 0 ? totalBytes : finishedBytes + total;
  // With done 30, finishedBytes 20 and totalBytes 100 this gives 50 / 100 * 100 * 0.8 = 40. With
  // done 1 and nothing finished it gives 0.8, which is raised to 5 below.
  const double percent =
      static_cast<double>(done + finishedBytes) / static_cast<double>(whole) * 100.0 * 0.8;
  if (percent > 80.0) return -1;
  const int value = static_cast<int>(percent);
  return value < 5 ? 5 : value;
}

}  // namespace update_app
