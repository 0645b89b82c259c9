// The memory DC owner of the kit's drawing, public for the window base's layered windows.
#pragma once

#include <windows.h>

#include "foundation/core/scoped_handle.h"

namespace DuiLib {

// A DC from CreateCompatibleDC: deleted, never released to a window.
struct MemoryDcTraits {
  using Handle = HDC;
  static Handle Invalid() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr; }
  static void Close(Handle h) { ::DeleteDC(h); }
};
using ScopedMemoryDC = quenta::ScopedResource<MemoryDcTraits>;

// A memory DC compatible with `compatible` (null: the screen); empty when none could be made.
inline ScopedMemoryDC CreateMemoryDC(HDC compatible) {
  return ScopedMemoryDC(::CreateCompatibleDC(compatible));
}

}  // namespace DuiLib
