// The session database keeps its journal file between writes: an install folder where users may
// change only listed files could not let it be created again.
#include "rdo/qvrdo/session_database.h"

#include <gtest/gtest.h>

#include "rdo/session_store/db_interface.h"
#include "rdo/session_store/server_history.h"
#include "tests/support/test_support.h"

namespace mvrdo {
namespace {

TEST(SessionDatabaseTest, JournalIsEmptiedNotDeleted) {
  quenta::test::ScopedTempDir dir;
  ASSERT_TRUE(OpenSessionDatabase(dir.path() + L"\\"));
  ServerHistoryEntry entry;
  entry.CreateRecord(kProtocolRdp, 1);
  entry.ostype = 1;
  entry.GetServerData()->SetIp("10.2.3.4");
  ASSERT_TRUE(GetDBInterface()->InsertServer(entry));
  WIN32_FILE_ATTRIBUTE_DATA journal = {};
  ASSERT_TRUE(
      GetFileAttributesExW(dir.Join(L"rdo-journal").c_str(), GetFileExInfoStandard, &journal))
      << "the journal stays after the write";
  EXPECT_EQ(0u, journal.nFileSizeLow);
  ServerHistoryEntry back;
  EXPECT_TRUE(GetDBInterface()->GetServerByIp("10.2.3.4", back));
  GetDBInterface()->Close();
}

}  // namespace
}  // namespace mvrdo
