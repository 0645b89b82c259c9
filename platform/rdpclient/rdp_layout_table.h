// The declared slots of the RDP control's interfaces as a table, taken from the compiled
// declarations: each row's vtable offset comes from a pointer to the declared member, and the
// rows come from the same slot lists that declare the interfaces. Used by rdp_layout_check.
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>
#include <vector>

#include "platform/rdpclient/rdp_interfaces.h"

namespace rdpclient {

enum class Kind { kPut, kGet, kMethod };

inline const char* KindText(Kind kind) {
  return kind == Kind::kPut ? "put" : kind == Kind::kGet ? "get" : "method";
}

struct DeclaredSlot {
  const char* name;
  Kind kind;
  ptrdiff_t offset;  // byte offset in the vtable; -1 when the member is not virtual
};

struct DeclaredInterface {
  const char* name;
  const char* base;
  bool dispatch;  // a dual interface (derives from IDispatch)
  std::vector<DeclaredSlot> slots;
};

// The vtable offset of a virtual member function from its pointer to member. The Itanium C++
// ABI, which GCC uses on every target, stores 1 + the byte offset for a virtual function.
template <typename Member>
inline ptrdiff_t VtableOffset(Member member) {
  static_assert(sizeof(Member) == 2 * sizeof(ptrdiff_t), "Itanium pointer to member expected");
  ptrdiff_t raw[2];
  std::memcpy(raw, &member, sizeof(raw));
  return (raw[0] & 1) != 0 ? raw[0] - 1 : -1;
}

#define QUENTA_RDP_ROW_PUT(name, type) {#name, Kind::kPut, VtableOffset(&Iface::put_##name)},
#define QUENTA_RDP_ROW_GET(name, type) {#name, Kind::kGet, VtableOffset(&Iface::get_##name)},
#define QUENTA_RDP_ROW_CALL(name, params, args) {#name, Kind::kMethod, VtableOffset(&Iface::name)},
#define QUENTA_RDP_ROW_INTERFACE(iface, base_name)                                                 \
  {                                                                                                \
    using Iface = iface;                                                                           \
    interfaces.push_back(DeclaredInterface{                                                        \
        #iface,                                                                                    \
        #base_name,                                                                                \
        std::is_base_of<IDispatch, iface>::value,                                                  \
        {QUENTA_RDP_SLOTS_##iface(QUENTA_RDP_ROW_PUT, QUENTA_RDP_ROW_GET, QUENTA_RDP_ROW_CALL)}}); \
  }

inline std::vector<DeclaredInterface> DeclaredInterfaces() {
  std::vector<DeclaredInterface> interfaces;
  QUENTA_RDP_INTERFACES(QUENTA_RDP_ROW_INTERFACE)
  return interfaces;
}

#undef QUENTA_RDP_ROW_INTERFACE
#undef QUENTA_RDP_ROW_CALL
#undef QUENTA_RDP_ROW_GET
#undef QUENTA_RDP_ROW_PUT

}  // namespace rdpclient
