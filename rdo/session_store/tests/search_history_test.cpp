/*
 * Runs the search history calls of DBInterface_Imple against a real database file in a temp
 * folder. Each test starts with an opened, empty table and closes the database afterwards. Rows go
 * in through SaveSearchEntry or the fixture's AddSearch and come back through LoadSearchHistory or
 * GetSearchEntry, while a RawDb on the same path shows what the table really holds, independent of
 * the store's own reading code.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "rdo/session_store/db_interface.h"
#include "rdo/session_store/tests/db_test_util.h"

namespace mvrdo {
namespace {

using quenta::test::Narrow;
using quenta::test::ScopedTempDir;
using testing::RawDb;

// Member order matters: path_ is built from dir_, and since members are destroyed in reverse, the
// folder object outlives the database object.
class SearchHistoryTest : public ::testing::Test {
 protected:
  // A failed assertion here makes the test body be skipped, so no test runs on an unopened
  // database.
  void SetUp() override { ASSERT_TRUE(db_.Init(path_)); }
  void TearDown() override { db_.Close(); }

  // The main window's add flow: update the row of the same text, else save and read back.
  void AddSearch(SearchHistoryEntry& entry) {
    // Looks up into a separate entry so that the caller's new values are not overwritten before
    // the update; the id is all that is taken from the stored row.
    SearchHistoryEntry found;
    if (db_.GetSearchEntry(Narrow(entry.search_text.GetData()), found)) {
      entry.id = found.id;
      ASSERT_TRUE(db_.UpdateSearchEntry(entry));
    } else {
      ASSERT_TRUE(db_.SaveSearchEntry(entry));
      // Reading back gives the caller the row as stored, with its new id and stamped times.
      ASSERT_TRUE(db_.GetSearchEntry(Narrow(entry.search_text.GetData()), entry));
    }
  }

  ScopedTempDir dir_;
  std::string path_ = Narrow(dir_.Join(L"rdo"));
  DBInterface_Imple db_;
};

TEST_F(SearchHistoryTest, EmptyTableLoadsNothing) {
  // The vector starts with one element to show that loading appends, and that an empty table
  // counts as success.
  std::vector<SearchHistoryEntry> list(1);
  EXPECT_TRUE(db_.LoadSearchHistory(list));
  EXPECT_EQ(1u, list.size());
}

TEST_F(SearchHistoryTest, LoadGivesTheHundredNewestNewestFirstAppended) {
  std::vector<int> times(150);
  std::iota(times.begin(), times.end(), 1000);
  // Shuffled insertion makes id order differ from time order, so sorting by id would fail. The
  // fixed seed keeps runs repeatable.
  std::shuffle(times.begin(), times.end(), std::mt19937(7));
  for (int t : times) {
    SearchHistoryEntry e;
    e.search_text = std::to_wstring(t).c_str();
    e.last_login_dtime = t;
    e.update_dtime = t;
    ASSERT_TRUE(db_.SaveSearchEntry(e));
  }
  std::vector<SearchHistoryEntry> list(1);
  list[0].search_text = L"kept";
  ASSERT_TRUE(db_.LoadSearchHistory(list));
  ASSERT_EQ(101u, list.size());
  EXPECT_EQ(CDuiString(L"kept"), list[0].search_text);
  // Times run from 1000 to 1149, so the hundred newest are 1149 down to 1050, and 1000 to 1049 are
  // left out. The index is shifted by one for the kept element.
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(1149 - i, list[i + 1].update_dtime) << i;
    EXPECT_EQ(CDuiString(std::to_wstring(1149 - i).c_str()), list[i + 1].search_text) << i;
  }
}

TEST_F(SearchHistoryTest, AddingTheSameTextTwiceKeepsOneRowWithStampedTimes) {
  const int64_t before = static_cast<int64_t>(std::time(nullptr));
  SearchHistoryEntry first;
  first.search_text = L"10.0.0.5";
  first.show_text = L"first";
  AddSearch(first);
  ASSERT_GT(first.id, 0);
  // Times handed over as 0 are stamped with the current time.
  EXPECT_GE(first.update_dtime, before);
  EXPECT_LE(first.update_dtime, before + 60);
  EXPECT_EQ(first.update_dtime, first.last_login_dtime);

  SearchHistoryEntry second;
  second.search_text = L"10.0.0.5";
  second.show_text = L"second";
  second.show_icon = L"icon.png";
  AddSearch(second);
  // The same id shows that the second call took the update path instead of inserting a row.
  EXPECT_EQ(first.id, second.id);

  RawDb raw(path_);
  auto rows = raw.Rows("select id,search_text,show_text,show_icon from t_searchservhlist");
  ASSERT_EQ(1u, rows.size());
  EXPECT_EQ((std::vector<std::string>{std::to_string(first.id), "10.0.0.5", "second", "icon.png"}),
            rows[0]);
  EXPECT_NE("0", raw.Scalar("select update_dtime from t_searchservhlist"));
}

TEST_F(SearchHistoryTest, ChineseTextIsStoredAsUtf8AndSurvives) {
  EXPECT_EQ(936u, GetACP());  // the test runs under the Chinese ANSI code page
  SearchHistoryEntry e;
  e.search_text = L"\u670D\u52A1\u5668 \u4E2D\u6587";  // 服务器 中文
  e.show_text = L"\u6D4B\u8BD5";                       // 测试
  e.show_icon = L"C:\\\u56FE\u6807\\a.png";
  // Times other than 0 are stored as given. Two different values would expose swapped columns.
  e.update_dtime = 5;
  e.last_login_dtime = 4;
  ASSERT_TRUE(db_.SaveSearchEntry(e));

  RawDb raw(path_);
  EXPECT_EQ("\xE6\x9C\x8D\xE5\x8A\xA1\xE5\x99\xA8 \xE4\xB8\xAD\xE6\x96\x87",
            raw.Scalar("select search_text from t_searchservhlist"));

  std::vector<SearchHistoryEntry> list;
  ASSERT_TRUE(db_.LoadSearchHistory(list));
  ASSERT_EQ(1u, list.size());
  EXPECT_EQ(e.search_text, list[0].search_text);
  EXPECT_EQ(e.show_text, list[0].show_text);
  EXPECT_EQ(e.show_icon, list[0].show_icon);
  EXPECT_EQ(4, list[0].last_login_dtime);
  EXPECT_EQ(5, list[0].update_dtime);

  SearchHistoryEntry found;
  EXPECT_TRUE(
      db_.GetSearchEntry("\xE6\x9C\x8D\xE5\x8A\xA1\xE5\x99\xA8 \xE4\xB8\xAD\xE6\x96\x87", found));
  EXPECT_EQ(list[0].id, found.id);
}

TEST_F(SearchHistoryTest, LookupIsExactAndBound) {
  SearchHistoryEntry e;
  e.search_text = L"Server";
  ASSERT_TRUE(db_.SaveSearchEntry(e));
  // Saving does not look for duplicates; one row per text depends on callers doing the lookup
  // first, as AddSearch does.
  ASSERT_TRUE(db_.SaveSearchEntry(e));  // without the lookup: a second row

  struct Case {
    const char* label;
    const char* text;
    bool found;
  } cases[] = {
      {"exact", "Server", true},      {"other case", "server", false},
      {"prefix", "Serv", false},      {"quote injection", "x' or '1'='1", false},
      {"like wildcard", "S%", false},
  };
  for (const Case& c : cases) {
    SearchHistoryEntry out;
    out.show_text = L"untouched";
    EXPECT_EQ(c.found, db_.GetSearchEntry(c.text, out)) << c.label;
    // A miss must leave the output entry alone: id stays at its default of -1 and the text set
    // beforehand survives. The quoted case would match every row if the text were pasted into the
    // statement instead of bound.
    if (!c.found) {
      EXPECT_EQ(-1, out.id) << c.label;
      EXPECT_EQ(CDuiString(L"untouched"), out.show_text) << c.label;
    }
  }
  RawDb raw(path_);
  EXPECT_EQ("2", raw.Scalar("select count(*) from t_searchservhlist where search_text='Server'"));
  SearchHistoryEntry first;
  ASSERT_TRUE(db_.GetSearchEntry("Server", first));
  // With two rows of the same text, the lookup gives the one with the lowest id.
  EXPECT_EQ(raw.Scalar("select min(id) from t_searchservhlist"), std::to_string(first.id));
}

TEST_F(SearchHistoryTest, DeleteAndUpdateNeedAnExistingId) {
  SearchHistoryEntry e;
  e.search_text = L"a";
  ASSERT_TRUE(db_.SaveSearchEntry(e));
  // The lookup supplies the id that the delete below needs.
  ASSERT_TRUE(db_.GetSearchEntry("a", e));
  EXPECT_FALSE(db_.DeleteSearchEntry(-1));
  SearchHistoryEntry ghost;
  ghost.search_text = L"ghost";
  EXPECT_FALSE(db_.UpdateSearchEntry(ghost));  // id -1
  EXPECT_TRUE(db_.DeleteSearchEntry(e.id));
  EXPECT_FALSE(db_.DeleteSearchEntry(e.id));
  RawDb raw(path_);
  // A count of zero also shows that the refused update did not insert the ghost entry.
  EXPECT_EQ("0", raw.Scalar("select count(*) from t_searchservhlist"));
}

}  // namespace
}  // namespace mvrdo
