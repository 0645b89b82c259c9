/*
 * Builds a throwaway installation for the uninstaller's tests and looks at what a removal left of
 * it. ScratchInstall lays out shortcuts, Run values and an uninstall key, loads that key into the
 * process-wide module controller, and takes the registry entries and the controller's product back
 * when destroyed; the program files come only with WriteTree. MessageSink records the job's
 * messages in one list that all sinks share, so use one sink at a time. The free functions make
 * folder links and read or trim the system's list of pending deletes. The registry writes go to
 * HKEY_LOCAL_MACHINE, and a key that cannot be opened is passed over silently.
 */
#include "setup/uninstaller/tests/uninstall_test_util.h"

#include <winioctl.h>

#include <map>

#include "foundation/core/file_util.h"
#include "foundation/core/scoped_handle.h"
#include "foundation/product/product_registry.h"
#include "setup/common/module_controller.h"
#include "tests/support/message_pump.h"

namespace uninstall_test {

using quenta::product::kProductView;
using quenta::product::kRunKey;
using quenta::product::kUninstallRoot;
using quenta::test::WriteFileBytes;

namespace {

// These names differ from the qvpc key and the tenrik Run value of a real installation, so the
// scratch entries do not overwrite them.
constexpr wchar_t kScratchKey[] = L"qvpc_uninstall_test";
constexpr wchar_t kRunA[] = L"qvpc_uninstall_test_a";
constexpr wchar_t kRunB[] = L"qvpc_uninstall_test_b";

void Mkdir(const std::wstring& path) { CreateDirectoryPath(path); }

// Null `data` deletes the value, which is how the destructor cleans up; deleting one that is
// already gone does no harm.
void SetRunValue(const wchar_t* name, const wchar_t* data) {
  quenta::ScopedRegKey run;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kRunKey, 0, nullptr, 0, KEY_ALL_ACCESS | kProductView,
                      nullptr, run.receive(), nullptr) == ERROR_SUCCESS) {
    if (data) {
      quenta::product::WriteRegString(run.get(), name, data);
    } else {
      RegDeleteValueW(run.get(), name);
    }
  }
}

void DeleteScratchKey() {
  quenta::ScopedRegKey root;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallRoot, 0, KEY_ALL_ACCESS | kProductView,
                    root.receive()) == ERROR_SUCCESS) {
    quenta::product::DeleteRegKeyTree(root.get(), kScratchKey);
  }
}

// Paths are built relative to `base`: with `relative` "res" it searches base\res\* and adds
// "res\a". A folder that cannot be opened adds nothing, so a missing base gives the same empty set
// as an empty one.
void ListInto(const std::wstring& base, const std::wstring& relative, std::set<std::wstring>* out) {
  WIN32_FIND_DATAW data = {};
  const std::wstring folder = relative.empty() ? base : base + L"\\" + relative;
  quenta::ScopedFindHandle find(FindFirstFileW((folder + L"\\*").c_str(), &data));
  if (!find) return;
  do {
    // Without this the recursion would enter the same folder again and again.
    if (wcscmp(data.cFileName, L".") == 0 || wcscmp(data.cFileName, L"..") == 0) continue;
    const std::wstring name = relative.empty() ? data.cFileName : relative + L"\\" + data.cFileName;
    out->insert(name);
    // A link is listed but not entered, as it may lead out of the tree or back into a parent.
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
        !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      ListInto(base, name, out);
    }
  } while (FindNextFileW(find.get(), &data));
}

// The window procedure gets no object pointer, so the list lives here, where it and the sink both
// reach it.
std::vector<MessageSink::Message>& Received() {
  static std::vector<MessageSink::Message> received;
  return received;
}

LRESULT CALLBACK SinkProc(HWND hwnd, UINT id, WPARAM wParam, LPARAM lParam) {
  if (id == setup::WM_UNINSTALL_PROGRESS || id == setup::WM_UNINSTALL_FINISH) {
    Received().push_back({id, wParam, lParam});
    return 0;
  }
  // The default handling is also needed while the window is created; refusing WM_NCCREATE would
  // make CreateWindowExW fail.
  return DefWindowProcW(hwnd, id, wParam, lParam);
}

}  // namespace

// The client folder is registered here but not created; that happens in WriteTree.
ScratchInstall::ScratchInstall() {
  folder_ = temp_.Join(L"Quenta Client");
  targets_.product_key = kScratchKey;
  targets_.run_values = {kRunA, kRunB};
  targets_.desktop_folder = temp_.Join(L"Desktop");
  targets_.programs_folder = temp_.Join(L"Programs");
  targets_.quick_launch_folder = temp_.Join(L"Quick Launch");
  targets_.shell_verbs = false;
  Mkdir(targets_.desktop_folder);
  Mkdir(targets_.programs_folder + L"\\Quenta");
  Mkdir(targets_.quick_launch_folder + L"\\User Pinned\\TaskBar");
  WriteFileBytes(targets_.desktop_folder + L"\\Quenta.lnk", "link");
  // Other.lnk and the Run value that "stays" belong to nobody in the targets, so a test can see
  // that a removal leaves them alone.
  WriteFileBytes(targets_.desktop_folder + L"\\Other.lnk", "someone else's");
  WriteFileBytes(targets_.programs_folder + L"\\Quenta\\Quenta.lnk", "link");
  WriteFileBytes(targets_.programs_folder + L"\\Quenta\\卸载Quenta.lnk", "link");
  WriteFileBytes(targets_.quick_launch_folder + L"\\User Pinned\\TaskBar\\Quenta.lnk", "link");
  SetRunValue(kRunA, L"a");
  SetRunValue(kRunB, L"b");
  SetRunValue(L"qvpc_uninstall_test_other", L"stays");
  Register(folder_);
}

// The controller outlives this object, so its product is set back to an empty one; otherwise the
// next test would still see this scratch folder.
ScratchInstall::~ScratchInstall() {
  DeleteScratchKey();
  SetRunValue(kRunA, nullptr);
  SetRunValue(kRunB, nullptr);
  SetRunValue(L"qvpc_uninstall_test_other", nullptr);
  *setup::CUIModuleController::Instance()->mutable_product() = quenta::product::ProductInfo();
}

void ScratchInstall::WriteTree() {
  const std::map<std::wstring, std::string> files = {
      {L"tenrik.exe", "launcher"},      {L"uninstall.exe", "uninstaller"},
      {L"version.ini", "[config]"},     {L"res\\a", "resource"},
      {L".keep\\hidden.txt", "dot"},    {L"data\\user.db", "the user's"},
      {L"data\\sub\\y.txt", "nested"},  {L"reserve\\r.bin", "reserved"},
      {L"log\\client.log", "log line"},
  };
  for (const auto& file : files) {
    const std::wstring path = folder_ + L"\\" + file.first;
    // For tenrik.exe this cuts back to the client folder, for data\sub\y.txt to data\sub. The map
    // is sorted, so data\sub is asked for before data exists and missing parents must be made as
    // well.
    Mkdir(path.substr(0, path.find_last_of(L'\\')));
    WriteFileBytes(path, file.second);
  }
  // Counts files only: 9 here, while Listing gives 15 entries because it adds the 6 folders. Files
  // a test writes later are not in the count.
  files_ = static_cast<int>(files.size());
}

// The old key goes first, so no value of an earlier registration remains. The controller's product
// is then read back through LoadProductInfo, not filled by hand, and a window or job that should
// see the new path must be started afterwards.
void ScratchInstall::Register(const std::wstring& path, const std::wstring& displayName) {
  DeleteScratchKey();
  const std::wstring key = std::wstring(kUninstallRoot) + L"\\" + kScratchKey;
  quenta::ScopedRegKey product;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | kProductView,
                      nullptr, product.receive(), nullptr) == ERROR_SUCCESS) {
    quenta::product::WriteRegString(product.get(), L"DisplayName", displayName);
    quenta::product::WriteRegString(product.get(), L"InstallPath", path);
    quenta::product::WriteRegString(product.get(), L"DisplayVersion", L"2.0.4.1");
  }
  quenta::product::ProductInfo info;
  quenta::product::LoadProductInfo(kScratchKey, &info);
  *setup::CUIModuleController::Instance()->mutable_product() = info;
}

std::set<std::wstring> ScratchInstall::Listing(const std::wstring& base) {
  std::set<std::wstring> out;
  ListInto(base, L"", &out);
  return out;
}

bool ScratchInstall::ProductKeyExists() const {
  return quenta::product::OpenUninstallKey(kScratchKey, KEY_READ).valid();
}

// Asks only whether the value is there; its type and data do not matter. A Run key that cannot be
// opened counts as absent.
bool ScratchInstall::RunValueExists(const std::wstring& name) const {
  quenta::ScopedRegKey run;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_READ | kProductView, run.receive()) !=
      ERROR_SUCCESS) {
    return false;
  }
  return RegQueryValueExW(run.get(), name.c_str(), nullptr, nullptr, nullptr, nullptr) ==
         ERROR_SUCCESS;
}

MessageSink::MessageSink() {
  // The list is shared, so messages of an earlier sink are dropped before this one starts.
  Received().clear();
  WNDCLASSW wc = {};
  wc.lpfnWndProc = SinkProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"QuentaUninstallTestSink";
  // The class stays registered after the first sink, so later calls fail. That does not matter,
  // since the class in place has the same procedure.
  RegisterClassW(&wc);
  hwnd_ = CreateWindowExW(0, wc.lpszClassName, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                          wc.hInstance, nullptr);
}

MessageSink::~MessageSink() {
  if (hwnd_) DestroyWindow(hwnd_);
}

// The whole list is searched, so a finish that came in before the call counts too.
bool MessageSink::WaitForFinish(DWORD ms) {
  return quenta::test::PumpUntil(
      [this] {
        for (const Message& m : Received()) {
          if (m.id == setup::WM_UNINSTALL_FINISH) return true;
        }
        return false;
      },
      ms);
}

const std::vector<MessageSink::Message>& MessageSink::messages() const { return Received(); }

namespace {

// A junction: a mount-point reparse point on an empty folder.
bool MakeJunction(const std::wstring& link, const std::wstring& target) {
  // Fails when something already stands at `link`, so an existing folder is never turned into a
  // junction here.
  if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
  // Opening a folder needs FILE_FLAG_BACKUP_SEMANTICS; the other flag opens the folder itself and
  // not what a reparse point leads to.
  quenta::ScopedHandle handle(CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                          nullptr));
  if (!handle) return false;
  const std::wstring substitute = L"\\??\\" + target;
  // Room for the 8-byte header, four words and both texts with their closing zeros. For the target
  // "C:\t" the texts have 8 and 4 characters, so it is 8 + 8 + 28 = 44 bytes. The vector is
  // zeroed, which supplies the closing zeros.
  std::vector<BYTE> buffer(sizeof(DWORD) * 2 + sizeof(WORD) * 4 +
                           (substitute.size() + target.size() + 2) * sizeof(wchar_t));
  // Mirrors the system's layout for a mount point's reparse data. `path` is only the start of the
  // text area, which runs on into the rest of the buffer.
  struct MountPoint {
    DWORD tag;
    WORD length;
    WORD reserved;
    WORD substitute_offset, substitute_length, print_offset, print_length;
    wchar_t path[1];
  };
  auto* point = reinterpret_cast<MountPoint*>(buffer.data());
  point->tag = IO_REPARSE_TAG_MOUNT_POINT;
  point->substitute_offset = 0;
  point->substitute_length = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
  // Skips the first text's closing zero: 16 bytes of text put the second one at 18. The lengths
  // themselves leave the zeros out.
  point->print_offset = static_cast<WORD>(point->substitute_length + sizeof(wchar_t));
  point->print_length = static_cast<WORD>(target.size() * sizeof(wchar_t));
  memcpy(point->path, substitute.c_str(), point->substitute_length);
  memcpy(reinterpret_cast<BYTE*>(point->path) + point->print_offset, target.c_str(),
         point->print_length);
  // Counts what follows the 8-byte header: 8 + 18 + 8 + 2 = 36 in the example, and the call below
  // adds the 8 again to pass all 44.
  point->length = static_cast<WORD>(sizeof(WORD) * 4 + point->print_offset + point->print_length +
                                    sizeof(wchar_t));
  DWORD returned = 0;
  const BOOL ok =
      DeviceIoControl(handle.get(), FSCTL_SET_REPARSE_POINT, buffer.data(),
                      point->length + sizeof(DWORD) * 2, nullptr, 0, &returned, nullptr);
  if (!ok) {
    // The handle shares nothing, so the folder cannot be removed until it is closed.
    handle.reset();
    RemoveDirectoryW(link.c_str());
  }
  return ok != FALSE;
}

// Tests the link by use: a file written into the target must show up through the link. The target
// must therefore exist and be writable, and the probe is deleted again.
bool LeadsTo(const std::wstring& link, const std::wstring& target) {
  const DWORD a = GetFileAttributesW(link.c_str());
  if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  const std::wstring probe = target + L"\\.probe";
  quenta::test::WriteFileBytes(probe, "probe");
  const bool seen = FileExists(link + L"\\.probe");
  DeleteFileW(probe.c_str());
  return seen;
}

}  // namespace

bool MakeFolderLink(const std::wstring& link, const std::wstring& target) {
  if (MakeJunction(link, target) && LeadsTo(link, target)) return true;
  // Clears what the first attempt left, be it a plain empty folder or a junction that leads
  // nowhere. This removes the link only, not its target; an empty folder that stood there before
  // goes too.
  RemoveDirectoryW(link.c_str());
  return CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) &&
         LeadsTo(link, target);
}

namespace {

constexpr wchar_t kSessionManager[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr wchar_t kPendingValue[] = L"PendingFileRenameOperations";

// Gives source, target, source, target and so on, or an empty list when the key or value cannot be
// read.
std::vector<std::wstring> PendingPairs() {
  std::vector<std::wstring> texts;
  quenta::ScopedRegKey key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_READ, key.receive()) !=
      ERROR_SUCCESS) {
    return texts;
  }
  DWORD bytes = 0;
  if (RegQueryValueExW(key.get(), kPendingValue, nullptr, nullptr, nullptr, &bytes) !=
      ERROR_SUCCESS) {
    return texts;
  }
  // Registry text need not be closed with zeros, so two spare ones are kept behind it.
  std::vector<wchar_t> data(bytes / sizeof(wchar_t) + 2, L'\0');
  RegQueryValueExW(key.get(), kPendingValue, nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()),
                   &bytes);
  // Pairs of source and target; the texts may be empty (a delete has an empty target).
  const size_t count = bytes / sizeof(wchar_t);
  size_t start = 0;
  for (size_t i = 0; i < count; ++i) {
    if (data[i] != L'\0') continue;
    texts.emplace_back(&data[start], i - start);
    start = i + 1;
  }
  if (texts.size() % 2) texts.pop_back();  // the list's closing zero
  return texts;
}

std::wstring WithoutNtPrefix(const std::wstring& path) {
  return path.compare(0, 4, L"\\??\\") == 0 ? path.substr(4) : path;
}

}  // namespace

std::vector<std::wstring> PendingDeletes() {
  std::vector<std::wstring> paths;
  const std::vector<std::wstring> texts = PendingPairs();
  for (size_t i = 0; i + 1 < texts.size(); i += 2) {
    // An entry with a target is a rename, not a delete.
    if (texts[i + 1].empty()) paths.push_back(WithoutNtPrefix(texts[i]));
  }
  return paths;
}

void ForgetPendingDeletes(const std::wstring& prefix) {
  const std::vector<std::wstring> texts = PendingPairs();
  std::wstring kept;
  for (size_t i = 0; i + 1 < texts.size(); i += 2) {
    // The prefix is compared as plain text, ignoring case, with the entry's source, so renames go
    // as well as deletes. An empty prefix matches every entry and clears the list.
    if (_wcsnicmp(WithoutNtPrefix(texts[i]).c_str(), prefix.c_str(), prefix.size()) == 0) continue;
    kept += texts[i] + L'\0' + texts[i + 1] + L'\0';
  }
  quenta::ScopedRegKey key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, key.receive()) !=
      ERROR_SUCCESS) {
    return;
  }
  // With no entry left the value itself goes, rather than staying behind as an empty list.
  // Otherwise the list gets its closing zero back.
  if (kept.empty()) {
    RegDeleteValueW(key.get(), kPendingValue);
  } else {
    kept += L'\0';
    RegSetValueExW(key.get(), kPendingValue, 0, REG_MULTI_SZ,
                   reinterpret_cast<const BYTE*>(kept.data()),
                   static_cast<DWORD>(kept.size() * sizeof(wchar_t)));
  }
}

bool FileExists(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  // A junction carries the directory attribute, so it counts as a folder and not as a file.
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace uninstall_test
