// The export table of an executable linked with the data-agent .def file, read from the PE
// image of this test program itself.
#include <windows.h>
#include <cxxabi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <typeinfo>

#include "rdo/session_store/data_agent.h"

namespace {

std::string Demangle(const char* name) {
  int status = 0;
  char* text = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  std::string out = status == 0 && text ? text : name;
  std::free(text);
  return out;
}

// Export names with their addresses, parsed from the image's export directory.
std::map<std::string, const void*> ReadExports(HMODULE module) {
  std::map<std::string, const void*> exports;
  auto* base = reinterpret_cast<const BYTE*>(module);
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  if (dir.VirtualAddress == 0) return exports;
  auto* table = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
  auto* names = reinterpret_cast<const DWORD*>(base + table->AddressOfNames);
  auto* ordinals = reinterpret_cast<const WORD*>(base + table->AddressOfNameOrdinals);
  auto* functions = reinterpret_cast<const DWORD*>(base + table->AddressOfFunctions);
  EXPECT_EQ(table->NumberOfFunctions, table->NumberOfNames) << "exports without names";
  for (DWORD i = 0; i < table->NumberOfNames; ++i) {
    exports[reinterpret_cast<const char*>(base + names[i])] = base + functions[ordinals[i]];
  }
  return exports;
}

struct ClassInfo {
  const char* name;
  int pure_operations;
};
const ClassInfo kClasses[] = {
    {"IDBAgent", 20},    {"ISysSettings", 1}, {"IUsr", 13},      {"IUsrSettings", 38},
    {"ISessionHist", 4}, {"IFeatureHot", 6},  {"IUserIcon", 16}, {"IMsgMgr", 19},
    {"IServerGroup", 5}, {"IServerInfo", 5},  {"IResMo", 3},
};

TEST(DataAgentExportsTest, FiftyFiveEntriesFivePerClass) {
  const auto exports = ReadExports(GetModuleHandleW(nullptr));
  ASSERT_EQ(55u, exports.size());

  std::set<std::string> demangled;
  for (const auto& [name, address] : exports) demangled.insert(Demangle(name.c_str()));
  std::set<std::string> expected;
  for (const ClassInfo& c : kClasses) {
    const std::string q = std::string("mvdbagent::") + c.name;
    expected.insert(q + "::" + c.name + "()");
    expected.insert(q + "::" + c.name + "(" + q + " const&)");
    expected.insert(q + "::~" + c.name + "()");
    expected.insert(q + "::operator=(" + q + " const&)");
    expected.insert("vtable for " + q);
  }
  EXPECT_EQ(expected, demangled);
}

// Each exported table is a real vtable: its type info names the class, the destructor slots
// stay empty (an interface is never the most derived object), and the slots after them are the
// pure operations, as many as the interface declares.
TEST(DataAgentExportsTest, VtablesHoldTheDestructorAndThePureSlots) {
  const auto exports = ReadExports(GetModuleHandleW(nullptr));
  for (const ClassInfo& c : kClasses) {
    SCOPED_TRACE(c.name);
    const std::string mangled = "N9mvdbagent" + std::to_string(std::strlen(c.name)) + c.name;
    auto vtable = exports.find("_ZTV" + mangled + "E");
    auto destructor = exports.find("_Z" + mangled + "D1Ev");
    ASSERT_NE(exports.end(), vtable);
    ASSERT_NE(exports.end(), destructor);
    // Layout: offset to top, type info, complete destructor, deleting destructor, operations.
    auto* slots = static_cast<const void* const*>(vtable->second);
    EXPECT_EQ(nullptr, slots[0]);
    auto* type = static_cast<const std::type_info*>(slots[1]);
    ASSERT_NE(nullptr, type);
    EXPECT_EQ(std::string("mvdbagent::") + c.name, Demangle(type->name()));
    EXPECT_EQ(nullptr, slots[2]);
    EXPECT_EQ(nullptr, slots[3]);
    // All pure slots hold the one pure-virtual handler (the static runtime may leave it null).
    const void* pure = slots[4];
    EXPECT_NE(destructor->second, pure);
    for (int i = 0; i < c.pure_operations; ++i) EXPECT_EQ(pure, slots[4 + i]) << i;
  }
}

// A class that implements one interface: the exported constructors, assignment and destructor
// work on it.
class Settings : public mvdbagent::ISysSettings {
 public:
  void Operation01() override { ++calls; }
  int calls = 0;
};

TEST(DataAgentExportsTest, InterfacesCanBeImplementedAndCopied) {
  Settings a;
  a.Operation01();
  Settings b(a);
  EXPECT_EQ(1, b.calls);
  Settings c;
  c = a;
  EXPECT_EQ(1, c.calls);
  mvdbagent::ISysSettings& base = c;
  base.Operation01();
  EXPECT_EQ(2, c.calls);
}

}  // namespace
