// The test environment itself: the prefix must not reach the host's files.
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace quenta::test {
namespace {

TEST(TestEnvironment, HostRootIsNotReachable) {
  // A Z: drive would map the host's "/".
  EXPECT_EQ(GetFileAttributesW(L"Z:\\"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesW(L"Z:\\etc\\passwd"), INVALID_FILE_ATTRIBUTES);
}

TEST(TestEnvironment, BuildFolderIsDriveQ) {
  EXPECT_NE(GetFileAttributesW(BuildPath(L"CMakeCache.txt").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(TestEnvironment, TempDirIsCreatedAndRemoved) {
  std::wstring kept;
  {
    ScopedTempDir dir;
    ASSERT_FALSE(dir.path().empty());
    kept = dir.path();
    ASSERT_TRUE(WriteFileBytes(dir.Join(L"a.bin"), std::string("x\0y", 3)));
    EXPECT_EQ(ReadFileBytes(dir.Join(L"a.bin")), std::string("x\0y", 3));
  }
  EXPECT_EQ(GetFileAttributesW(kept.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace quenta::test
