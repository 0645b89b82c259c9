// rdp_layout_check: compares our declarations of the RDP client control's interfaces with the
// control's own type library, on a machine that has the control.
//
// For every declared interface it finds the interface of that name in the type library and
// compares, slot by slot, the vtable offset the compiler gave each declared member with the offset
// the type library gives the member of that name and kind (put, get, method), and the base
// interface. The declared slots are read from the compiled declarations (pointers to members
// made from the same slot lists that declare the interfaces). It also checks that every declared
// name of a dual interface resolves through that object's IDispatch (GetIDsOfNames), as the
// programs call them by name.
//
// Exit code 0: everything matches. 1: a difference, or the control is missing (as under Wine).
// A check program: built for both targets, never shipped.
#include <windows.h>
#include <oaidl.h>
#include <ole2.h>
#include <oleauto.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/core/scoped_handle.h"
#include "platform/rdpclient/rdp_dispatch.h"
#include "platform/rdpclient/rdp_interfaces.h"
#include "platform/rdpclient/rdp_layout_table.h"

namespace {

using quenta::ComPtr;
using rdpclient::DeclaredInterface;
using rdpclient::DeclaredSlot;
using rdpclient::Kind;

// The published interface ids we declare, to check them against the type library.
const IID* DeclaredIid(const std::string& name) {
  static const struct {
    const char* name;
    const IID* iid;
  } kIids[] = {
      {"IMsTscAx", &kIidMsTscAx},
      {"IMsRdpClient", &kIidMsRdpClient},
      {"IMsTscAdvancedSettings", &kIidMsTscAdvancedSettings},
      {"IMsRdpClientAdvancedSettings", &kIidMsRdpClientAdvancedSettings},
      {"IMsRdpClientAdvancedSettings2", &kIidMsRdpClientAdvancedSettings2},
      {"IMsRdpClientAdvancedSettings4", &kIidMsRdpClientAdvancedSettings4},
      {"IMsRdpClientAdvancedSettings5", &kIidMsRdpClientAdvancedSettings5},
      {"IMsRdpClientAdvancedSettings6", &kIidMsRdpClientAdvancedSettings6},
      {"IMsRdpClientAdvancedSettings8", &kIidMsRdpClientAdvancedSettings8},
      {"IMsRdpClientSecuredSettings", &kIidMsRdpClientSecuredSettings},
      {"IMsRdpClientNonScriptable2", &kIidMsRdpClientNonScriptable2},
      {"IMsRdpClientNonScriptable3", &kIidMsRdpClientNonScriptable3},
  };
  for (const auto& entry : kIids)
    if (name == entry.name) return entry.iid;
  return nullptr;
}

std::string Narrow(const wchar_t* text) {
  std::string out;
  for (; text != nullptr && *text != 0; ++text) out.push_back(*text < 128 ? char(*text) : '?');
  return out;
}

std::wstring Wide(const char* text) {
  std::wstring out;
  for (; *text != 0; ++text) out.push_back(static_cast<wchar_t>(*text));
  return out;
}

std::string HresultText(HRESULT hr) {
  char text[32];
  std::snprintf(text, sizeof(text), "0x%08lX", static_cast<unsigned long>(hr));
  return text;
}

std::string GuidText(const GUID& guid) {
  wchar_t text[64] = {};
  ::StringFromGUID2(guid, text, 64);
  return Narrow(text);
}

// One function of an interface as the type library gives it.
struct LibrarySlot {
  std::string name;
  Kind kind;
  ptrdiff_t offset;
};

struct LibraryInterface {
  bool found = false;
  GUID guid = {};
  std::string base;
  std::vector<LibrarySlot> slots;
};

std::string MemberName(ITypeInfo* info, MEMBERID id) {
  BSTR name = nullptr;
  std::string out;
  if (SUCCEEDED(info->GetDocumentation(id, &name, nullptr, nullptr, nullptr))) out = Narrow(name);
  ::SysFreeString(name);
  return out;
}

// The interface of that name in the library; for a dual interface, its vtable part.
LibraryInterface FindInLibrary(ITypeLib* library, const char* name) {
  LibraryInterface out;
  const UINT count = library->GetTypeInfoCount();
  ComPtr<ITypeInfo> info;
  for (UINT i = 0; i < count && !info; ++i) {
    BSTR type_name = nullptr;
    if (SUCCEEDED(library->GetDocumentation(i, &type_name, nullptr, nullptr, nullptr)) &&
        Narrow(type_name) == name)
      library->GetTypeInfo(i, info.receive());
    ::SysFreeString(type_name);
  }
  if (!info) return out;
  TYPEATTR* attr = nullptr;
  if (FAILED(info->GetTypeAttr(&attr))) return out;
  const TYPEKIND kind = attr->typekind;
  out.guid = attr->guid;
  info->ReleaseTypeAttr(attr);
  if (kind == TKIND_DISPATCH) {
    // A dual interface: its vtable half.
    HREFTYPE ref = 0;
    ComPtr<ITypeInfo> vtable;
    if (FAILED(info->GetRefTypeOfImplType(static_cast<UINT>(-1), &ref)) ||
        FAILED(info->GetRefTypeInfo(ref, vtable.receive())))
      return out;
    info = std::move(vtable);
  }
  if (FAILED(info->GetTypeAttr(&attr))) return out;
  const WORD funcs = attr->cFuncs;
  const WORD bases = attr->cImplTypes;
  info->ReleaseTypeAttr(attr);
  if (bases > 0) {
    HREFTYPE ref = 0;
    ComPtr<ITypeInfo> base;
    if (SUCCEEDED(info->GetRefTypeOfImplType(0, &ref)) &&
        SUCCEEDED(info->GetRefTypeInfo(ref, base.receive())))
      out.base = MemberName(base.get(), MEMBERID_NIL);
  }
  for (WORD i = 0; i < funcs; ++i) {
    FUNCDESC* desc = nullptr;
    if (FAILED(info->GetFuncDesc(i, &desc))) continue;
    LibrarySlot slot;
    slot.name = MemberName(info.get(), desc->memid);
    slot.kind = (desc->invkind & (INVOKE_PROPERTYPUT | INVOKE_PROPERTYPUTREF)) ? Kind::kPut
                : (desc->invkind & INVOKE_PROPERTYGET)                         ? Kind::kGet
                                                                               : Kind::kMethod;
    slot.offset = desc->oVft;
    out.slots.push_back(slot);
    info->ReleaseFuncDesc(desc);
  }
  out.found = true;
  return out;
}

// An object answering the interface's names: the control, or one of its settings objects.
ComPtr<IDispatch> ObjectFor(const DeclaredInterface& iface, IUnknown* control, const GUID& guid) {
  ComPtr<IDispatch> object;
  const std::string name = iface.name;
  if (name == "IMsTscAx" || name == "IMsRdpClient") {
    control->QueryInterface(guid, object.receive_void());
    return object;
  }
  ComPtr<IDispatch> tsc;
  control->QueryInterface(kIidMsTscAx, tsc.receive_void());
  if (!tsc) return object;
  const bool secured = name.find("SecuredSettings") != std::string::npos;
  ComPtr<IUnknown> settings;
  rdpclient::DispatchGetInterface(tsc.get(), secured ? L"SecuredSettings2" : L"AdvancedSettings2",
                                  IID_IUnknown, settings.receive_void());
  if (!settings && !secured)
    rdpclient::DispatchGetInterface(tsc.get(), L"AdvancedSettings", IID_IUnknown,
                                    settings.receive_void());
  if (settings) settings->QueryInterface(guid, object.receive_void());
  return object;
}

int Check() {
  ComPtr<IUnknown> control;
  HRESULT hr = ::CoCreateInstance(kClsidMsRdpClientControl, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IUnknown, control.receive_void());
  if (FAILED(hr)) {
    std::printf(
        "MISSING: the RDP client control is not installed (class %s could not be created: %s).\n"
        "Nothing was compared. Run this check on Windows with the Remote Desktop client.\n",
        GuidText(kClsidMsRdpClientControl).c_str(), HresultText(hr).c_str());
    return 1;
  }
  ComPtr<IDispatch> dispatch;
  ComPtr<ITypeInfo> info;
  ComPtr<ITypeLib> library;
  UINT index = 0;
  hr = control->QueryInterface(IID_IDispatch, dispatch.receive_void());
  if (SUCCEEDED(hr)) hr = dispatch->GetTypeInfo(0, LOCALE_USER_DEFAULT, info.receive());
  if (SUCCEEDED(hr)) hr = info->GetContainingTypeLib(library.receive(), &index);
  if (FAILED(hr)) {
    std::printf("FAILED: the control gives no type library (%s).\n", HresultText(hr).c_str());
    return 1;
  }

  int differences = 0;
  int slots_checked = 0;
  int names_checked = 0;
  for (const DeclaredInterface& iface : rdpclient::DeclaredInterfaces()) {
    const LibraryInterface found = FindInLibrary(library.get(), iface.name);
    if (!found.found) {
      std::printf("DIFF %s: not in the control's type library\n", iface.name);
      ++differences;
      continue;
    }
    const IID* iid = DeclaredIid(iface.name);
    if (iid != nullptr && !IsEqualGUID(*iid, found.guid)) {
      std::printf("DIFF %s: declared id %s, type library %s\n", iface.name, GuidText(*iid).c_str(),
                  GuidText(found.guid).c_str());
      ++differences;
    }
    if (found.base != iface.base) {
      std::printf("DIFF %s: declared base %s, type library %s\n", iface.name, iface.base,
                  found.base.c_str());
      ++differences;
    }
    int iface_differences = 0;
    for (const DeclaredSlot& slot : iface.slots) {
      ++slots_checked;
      const LibrarySlot* match = nullptr;
      for (const LibrarySlot& candidate : found.slots)
        if (candidate.kind == slot.kind && candidate.name == slot.name) match = &candidate;
      if (match == nullptr) {
        std::printf("DIFF %s %s %s: not in the type library\n", iface.name, KindText(slot.kind),
                    slot.name);
        ++iface_differences;
      } else if (match->offset != slot.offset) {
        std::printf("DIFF %s %s %s: declared slot %ld, type library slot %ld\n", iface.name,
                    KindText(slot.kind), slot.name,
                    static_cast<long>(slot.offset / static_cast<ptrdiff_t>(sizeof(void*))),
                    static_cast<long>(match->offset / static_cast<ptrdiff_t>(sizeof(void*))));
        ++iface_differences;
      }
    }
    // The names the programs call through IDispatch.
    if (iface.dispatch) {
      ComPtr<IDispatch> object = ObjectFor(iface, control.get(), found.guid);
      if (!object) {
        std::printf("DIFF %s: the control gives no object for it; names not checked\n", iface.name);
        ++iface_differences;
      } else {
        for (const DeclaredSlot& slot : iface.slots) {
          ++names_checked;
          DISPID id = DISPID_UNKNOWN;
          const std::wstring name = Wide(slot.name);
          const HRESULT resolved = rdpclient::DispatchIdOf(object.get(), name.c_str(), &id);
          if (FAILED(resolved)) {
            std::printf("DIFF %s name %s: does not resolve (%s)\n", iface.name, slot.name,
                        HresultText(resolved).c_str());
            ++iface_differences;
          }
        }
      }
    }
    std::printf("%s %s : %s, %lu declared slots\n", iface_differences == 0 ? "OK  " : "FAIL",
                iface.name, iface.base, static_cast<unsigned long>(iface.slots.size()));
    differences += iface_differences;
  }
  std::printf("%d slots and %d names checked on %s; %d difference(s)\n", slots_checked,
              names_checked, sizeof(void*) == 8 ? "x64" : "x86", differences);
  return differences == 0 ? 0 : 1;
}

}  // namespace

int main() {
  if (FAILED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
    std::printf("FAILED: COM could not be initialised\n");
    return 1;
  }
  const int rc = Check();
  std::fflush(stdout);
  ::CoUninitialize();
  return rc;
}
