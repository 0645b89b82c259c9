// Move-only owners for Win32 resources. One template, one traits struct per kind of
// resource: the traits fix the invalid value and the close call. Closing keeps the
// thread's last error, so an owner going out of scope on a failure path does not
// overwrite the error the caller is about to read.
#pragma once

#include <windows.h>

#include <utility>

namespace quenta {

template <typename Traits>
class ScopedResource {
 public:
  using Handle = typename Traits::Handle;

  ScopedResource() : handle_(Traits::Invalid()) {}
  explicit ScopedResource(Handle handle) : handle_(handle) {}
  ~ScopedResource() { reset(); }

  ScopedResource(const ScopedResource&) = delete;
  ScopedResource& operator=(const ScopedResource&) = delete;
  ScopedResource(ScopedResource&& other) noexcept : handle_(other.release()) {}
  ScopedResource& operator=(ScopedResource&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }

  Handle get() const { return handle_; }
  bool valid() const { return Traits::IsValid(handle_); }
  explicit operator bool() const { return valid(); }

  // Gives up ownership without closing.
  Handle release() {
    Handle h = handle_;
    handle_ = Traits::Invalid();
    return h;
  }

  // Closes the held resource (if any) and takes the new one.
  void reset(Handle handle = Traits::Invalid()) {
    if (Traits::IsValid(handle_) && handle_ != handle) {
      const DWORD error = GetLastError();
      Traits::Close(handle_);
      SetLastError(error);
    }
    handle_ = handle;
  }

  // For out parameters: closes what is held and gives the slot to fill.
  Handle* receive() {
    reset();
    return &handle_;
  }

 private:
  Handle handle_;
};

// Kernel objects: threads, processes, events, semaphores, files, snapshots. Both null and
// INVALID_HANDLE_VALUE count as "no handle", since the API returns one or the other.
struct KernelHandleTraits {
  using Handle = HANDLE;
  static Handle Invalid() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void Close(Handle h) { CloseHandle(h); }
};

struct FindHandleTraits {
  using Handle = HANDLE;
  static Handle Invalid() { return INVALID_HANDLE_VALUE; }
  static bool IsValid(Handle h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void Close(Handle h) { FindClose(h); }
};

struct RegKeyTraits {
  using Handle = HKEY;
  static Handle Invalid() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr; }
  static void Close(Handle h) { RegCloseKey(h); }
};

struct ModuleTraits {
  using Handle = HMODULE;
  static Handle Invalid() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr; }
  static void Close(Handle h) { FreeLibrary(h); }
};

template <typename T>
struct GdiObjectTraits {
  using Handle = T;
  static Handle Invalid() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr; }
  static void Close(Handle h) { DeleteObject(h); }
};

// A window's common DC from GetDC: released to the window it belongs to.
struct WindowDcTraits {
  using Handle = HDC;
  static Handle Invalid() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr; }
  static void Close(Handle h) { ReleaseDC(WindowFromDC(h), h); }
};

// A DC from CreateCompatibleDC: deleted, never released to a window.
struct MemoryDcTraits {
  using Handle = HDC;
  static Handle Invalid() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr; }
  static void Close(Handle h) { DeleteDC(h); }
};

// The screen's DC from GetDC(nullptr): released to no window.
struct ScreenDcTraits {
  using Handle = HDC;
  static Handle Invalid() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr; }
  static void Close(Handle h) { ReleaseDC(nullptr, h); }
};

// A window this code created and must destroy itself (one its owner window would otherwise
// destroy later, or never). Already gone counts as closed.
struct WindowTraits {
  using Handle = HWND;
  static Handle Invalid() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr; }
  static void Close(Handle h) {
    if (IsWindow(h)) DestroyWindow(h);
  }
};

// WinHTTP and WinINet handles are both HINTERNET (a void pointer) but each API has its own close
// call, and the two headers cannot be included in one file: the close calls live in their own
// source files, so this header needs neither.
struct WinHttpHandleTraits {
  using Handle = void*;
  static Handle Invalid() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr; }
  static void Close(Handle h);  // WinHttpCloseHandle
};

struct WinInetHandleTraits {
  using Handle = void*;
  static Handle Invalid() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr; }
  static void Close(Handle h);  // InternetCloseHandle
};

// A Winsock socket. SOCKET is a UINT_PTR; the close call lives in its own source file, so this
// header needs no winsock2.h (which must come before windows.h).
struct SocketTraits {
  using Handle = UINT_PTR;
  static Handle Invalid() { return ~static_cast<UINT_PTR>(0); }  // INVALID_SOCKET
  static bool IsValid(Handle h) { return h != Invalid(); }
  static void Close(Handle h);  // closesocket
};

using ScopedHandle = ScopedResource<KernelHandleTraits>;
using ScopedFindHandle = ScopedResource<FindHandleTraits>;
using ScopedRegKey = ScopedResource<RegKeyTraits>;
using ScopedModule = ScopedResource<ModuleTraits>;
using ScopedWindowDC = ScopedResource<WindowDcTraits>;
using ScopedMemoryDC = ScopedResource<MemoryDcTraits>;
using ScopedScreenDC = ScopedResource<ScreenDcTraits>;
using ScopedWindow = ScopedResource<WindowTraits>;
using ScopedWinHttpHandle = ScopedResource<WinHttpHandleTraits>;
using ScopedWinInetHandle = ScopedResource<WinInetHandleTraits>;
using ScopedSocket = ScopedResource<SocketTraits>;
template <typename T>
using ScopedGdiObject = ScopedResource<GdiObjectTraits<T>>;

// Owns one COM interface pointer and releases it once. Move-only.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() { reset(); }
  ComPtr(ComPtr&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
  ComPtr& operator=(ComPtr&& other) noexcept {
    if (this != &other) {
      reset();
      p_ = other.p_;
      other.p_ = nullptr;
    }
    return *this;
  }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For out-parameters: releases what is held and hands out the slot.
  T** receive() {
    reset();
    return &p_;
  }
  void** receive_void() { return reinterpret_cast<void**>(receive()); }
  void reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }

 private:
  T* p_ = nullptr;
};

}  // namespace quenta
