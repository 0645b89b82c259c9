/*
 * Checks the owning handle types with real event handles: closing at the end of a scope, passing
 * ownership on, and treating a failed open as holding nothing.
 */
#include "foundation/core/scoped_handle.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using quenta::ScopedHandle;

// Only meaningful right after a close, since Windows may give the same handle value to a new
// object.
bool IsOpen(HANDLE h) {
  DWORD flags = 0;
  return GetHandleInformation(h, &flags) != 0;
}

TEST(ScopedHandle, ClosesOnceAndKeepsTheLastError) {
  HANDLE raw = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_TRUE(raw);
  {
    ScopedHandle owner(raw);
    EXPECT_TRUE(owner.valid());
    SetLastError(ERROR_FILE_NOT_FOUND);
  }
  // Read before IsOpen, whose failing call would replace the last error.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(IsOpen(raw));
}

TEST(ScopedHandle, MoveTransfersOwnership) {
  HANDLE raw = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ScopedHandle a(raw);
  ScopedHandle b(std::move(a));
  EXPECT_FALSE(a.valid());
  EXPECT_EQ(b.get(), raw);
  ScopedHandle c;
  c = std::move(b);
  EXPECT_TRUE(IsOpen(raw));
  HANDLE released = c.release();
  EXPECT_FALSE(c.valid());
  EXPECT_TRUE(IsOpen(released));
  // After release no owner is left, so the test closes the handle itself.
  CloseHandle(released);
}

TEST(ScopedHandle, InvalidValuesAreNotClosed) {
  ScopedHandle fromFailedOpen(INVALID_HANDLE_VALUE);  // what CreateFile gives on failure
  EXPECT_FALSE(fromFailedOpen.valid());
  WIN32_FIND_DATAW data;
  quenta::ScopedFindHandle find(FindFirstFileW(L"Q:\\no-such-file-*", &data));
  EXPECT_FALSE(find.valid());
}

}  // namespace
