/*
 * Checks the toolkit's basic value types and containers through their public calls: strings,
 * points, rectangles, pointer arrays, the string-keyed map, event sources and resource names. Most
 * cases build a small object, change it step by step and check the result after each step, so an
 * expectation depends on the calls made before it in the same case. The event cases use a listener
 * type and a plain handler that write ids to a log, and the log's contents show which delegates
 * ran and in what order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/uikit/UICore.h"

using namespace DuiLib;

namespace {

TEST(CDuiStringTest, FormatKeepsWindowsMeaningOfWideS) {
  struct Row {
    const char* label;
    std::wstring expected;
    CDuiString actual;
  };
  CDuiString s1, s2, s3, s4, s5;
  s1.Format(L"%s=%d", L"count", 42);
  s2.Format(L"[%s]", L"中文测试");
  // In a wide format Windows reads %s and %c as wide and %S and %C as narrow, while standard C
  // reads %s as narrow, so code that hands the format straight to a standard formatter would
  // misread these arguments.
  s3.Format(L"%S|%c|%C", "narrow", L'宽', 'n');
  // 0xBEEF is padded with zeros to eight digits, "ab" gets three blanks in front to fill five
  // columns, and -7 gets two blanks behind to fill four.
  s4.Format(L"%08X %.2f %5s|%-4d|", 0xBEEFu, 3.14159, L"ab", -7);
  s5.Format(L"%s", L"");
  std::vector<Row> rows = {
      {"wide %s and %d", L"count=42", s1},
      {"Chinese through %s", L"[中文测试]", s2},
      {"%S narrow, %c wide char, %C narrow char", L"narrow|宽|n", s3},
      {"widths and precision", L"0000BEEF 3.14    ab|-7  |", s4},
      {"empty argument", L"", s5},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(r.expected, std::wstring(r.actual.GetData())) << r.label;
    // Comparing GetData stops at the first terminator, so the stored length needs a check of its
    // own.
    EXPECT_EQ(static_cast<int>(r.expected.size()), r.actual.GetLength()) << r.label;
  }
}

TEST(CDuiStringTest, FormatLongTextIsNotTruncated) {
  std::wstring big(5000, L'字');
  CDuiString s;
  // Format returns the length of the result: 1 + 5000 + 1 = 5002, which puts the closing bracket
  // at index 5001.
  EXPECT_EQ(5002, s.Format(L"<%s>", big.c_str()));
  EXPECT_EQ(L'<', s[0]);
  EXPECT_EQ(L'>', s[5001]);
}

TEST(CDuiStringTest, EditingOperations) {
  CDuiString path(L"C:\\\\dir\\\\file.txt");
  EXPECT_EQ(2, path.Replace(L"\\\\", L"\\"));
  EXPECT_STREQ(L"C:\\dir\\file.txt", path);

  CDuiString s(L"Hello World");
  EXPECT_STREQ(L"Hello", s.Left(5));
  EXPECT_STREQ(L"World", s.Right(5));
  EXPECT_STREQ(L"lo W", s.Mid(3, 4));
  EXPECT_STREQ(L"World", s.Mid(6));
  // Out-of-range arguments are clamped, never read past the text.
  EXPECT_STREQ(L"Hello World", s.Left(100));
  EXPECT_STREQ(L"", s.Mid(50, 3));
  EXPECT_STREQ(L"", s.Left(-1));
  EXPECT_STREQ(L"Hello World", s.Right(99));

  EXPECT_EQ(4, s.Find(L'o'));
  // The start index is included in the search, and the result still counts from the start of the
  // text: the letter stands at 4 and 7, so starting at 5 gives 7, not 2.
  EXPECT_EQ(7, s.Find(L'o', 5));
  EXPECT_EQ(6, s.Find(L"World"));
  EXPECT_EQ(-1, s.Find(L"world"));
  EXPECT_EQ(-1, s.Find(L'o', 99));
  EXPECT_EQ(7, s.ReverseFind(L'o'));

  EXPECT_EQ(0, s.CompareNoCase(L"hello world"));
  EXPECT_NE(0, s.Compare(L"hello world"));
  EXPECT_TRUE(s == L"Hello World");
  EXPECT_TRUE(s != L"Hello");

  CDuiString lower(L"ABC Ä");
  lower.MakeLower();
  EXPECT_STREQ(L"abc ä", lower);
  lower.MakeUpper();
  EXPECT_STREQ(L"ABC Ä", lower);

  // A null pointer makes an empty string, and GetData must then return terminated text, not null.
  CDuiString e(static_cast<LPCTSTR>(nullptr));
  EXPECT_TRUE(e.IsEmpty());
  EXPECT_STREQ(L"", e.GetData());
  e = L"x";
  // The source of the append is the buffer being grown, so it must stay readable until the copy is
  // done, even if growing moves it.
  e += e;  // appending itself
  e += L'y';
  EXPECT_STREQ(L"xxy", e);
  EXPECT_STREQ(L"pre-xxy", L"pre-" + e);
  EXPECT_EQ(0, CDuiString(L"a").Replace(L"", L"b"));
}

TEST(CDuiPointTest, FromMouseLParamKeepsSign) {
  // The low word holds x in 16 bits, so -5 arrives as 0xFFFB and must be sign-extended; read as
  // unsigned it would be 65531.
  CDuiPoint p(MAKELPARAM(static_cast<WORD>(-5), 300));
  EXPECT_EQ(-5, p.x);
  EXPECT_EQ(300, p.y);
  CDUIPoint q(7, -9);
  // Two ints and nothing more: an extra field or a virtual function would change the size.
  EXPECT_EQ(sizeof(int) * 2, sizeof(CDUIPoint));
  EXPECT_EQ(-9, q.y);
}

TEST(CDuiRectTest, Geometry) {
  // Both pairs of edges are reversed; Normalize swaps them into 5,2,10,20, hence width 5 and
  // height 18.
  CDuiRect r(10, 20, 5, 2);
  r.Normalize();
  EXPECT_EQ(5, r.left);
  EXPECT_EQ(2, r.top);
  EXPECT_EQ(5, r.GetWidth());
  EXPECT_EQ(18, r.GetHeight());
  r.ResetOffset();
  EXPECT_EQ(0, r.left);
  EXPECT_EQ(5, r.right);
  // ResetOffset left 0,0,5,18. Join takes the outermost edge on each side, which gives -1,0,5,30.
  r.Join(CDuiRect(-1, 3, 4, 30));
  EXPECT_EQ(-1, r.left);
  EXPECT_EQ(30, r.bottom);
  EXPECT_FALSE(r.IsNull());
  r.Empty();
  EXPECT_TRUE(r.IsNull());
}

TEST(CStdPtrArrayTest, AddInsertRemoveCopy) {
  int a = 0, b = 0, c = 0;
  CStdPtrArray arr;
  EXPECT_TRUE(arr.Add(&a));
  EXPECT_TRUE(arr.Add(&c));
  EXPECT_TRUE(arr.InsertAt(1, &b));
  EXPECT_FALSE(arr.InsertAt(5, &b));
  ASSERT_EQ(3, arr.GetSize());
  EXPECT_EQ(&b, arr[1]);
  EXPECT_EQ(2, arr.Find(&c));
  EXPECT_EQ(nullptr, arr.GetAt(3));
  EXPECT_EQ(nullptr, arr.GetAt(-1));

  CStdPtrArray copy(arr);
  EXPECT_TRUE(arr.Remove(0));
  // Two items are left after the removal, so index 2, valid one step earlier, is now out of range.
  EXPECT_FALSE(arr.Remove(2));
  EXPECT_EQ(2, arr.GetSize());
  EXPECT_EQ(3, copy.GetSize());  // the copy is independent
  EXPECT_EQ(&a, copy[0]);
  arr.Empty();
  EXPECT_TRUE(arr.IsEmpty());
  EXPECT_EQ(-1, arr.Find(&a));
}

TEST(CStdStringPtrMapTest, FirstInsertWinsAndOrderIsKept) {
  int one = 1, two = 2, three = 3;
  CStdStringPtrMap map(83);
  EXPECT_TRUE(map.Insert(L"IDB_A", &one));
  EXPECT_FALSE(map.Insert(L"IDB_A", &two));  // first insert wins
  EXPECT_EQ(&one, map.Find(L"IDB_A"));
  EXPECT_EQ(nullptr, map.Find(L"idb_a"));  // keys compare with case
  // Set replaces the value and returns the old one; for a new key it adds the entry and returns
  // null.
  EXPECT_EQ(&one, map.Set(L"IDB_A", &three));
  EXPECT_EQ(&three, map.Find(L"IDB_A"));
  EXPECT_EQ(nullptr, map.Set(L"IDB_B", &two));
  EXPECT_TRUE(map.Remove(L"IDB_A"));
  EXPECT_FALSE(map.Remove(L"IDB_A"));
  EXPECT_EQ(1, map.GetSize());
  EXPECT_STREQ(L"IDB_B", map.GetAt(0));
  EXPECT_EQ(nullptr, map.GetAt(1));
}

TEST(CStdStringPtrMapTest, ManyKeysAcrossBucketsAndResize) {
  // With a table of 3 and 500 keys, many keys must share a bucket, so a lookup has to compare
  // whole keys.
  CStdStringPtrMap map(3);
  // Sized up front and not grown later, so the addresses stored in the map stay valid.
  std::vector<int> values(500);
  for (int i = 0; i < 500; ++i) {
    CDuiString key;
    key.Format(L"key%d", i);
    ASSERT_TRUE(map.Insert(key, &values[i]));
  }
  map.Resize(83);
  ASSERT_EQ(500, map.GetSize());
  for (int i = 0; i < 500; ++i) {
    CDuiString key;
    key.Format(L"key%d", i);
    EXPECT_EQ(&values[i], map.Find(key)) << i;
    EXPECT_STREQ(key, map.GetAt(i)) << i;  // insertion order
  }
  map.RemoveAll();
  EXPECT_EQ(0, map.GetSize());
  EXPECT_EQ(nullptr, map.Find(L"key1"));
}

// Logs its id and returns a preset result. With source set, it also unsubscribes itself in the
// middle of the call. It owns neither pointer, so both targets must outlive the calls.
struct Listener {
  std::vector<int>* log;
  int id;
  bool result;
  CEventSource* source = nullptr;
  bool OnEvent(void* param) {
    log->push_back(id);
    // A newly made delegate for the same object and method must compare equal to the stored one,
    // or nothing would be removed.
    if (source != nullptr) *source -= MakeDelegate(this, &Listener::OnEvent);
    return result;
  }
};

// A plain function has no object to hold the log, so this pointer must be set before the handler
// fires.
std::vector<int>* g_staticLog = nullptr;
bool StaticHandler(void*) {
  g_staticLog->push_back(99);
  return true;
}

TEST(CEventSourceTest, DuplicatesIgnoredFalseStopsLaterDelegates) {
  std::vector<int> log;
  g_staticLog = &log;
  Listener a{&log, 1, true}, b{&log, 2, false}, c{&log, 3, true};
  CEventSource source;
  EXPECT_FALSE(source);
  source += MakeDelegate(&a, &Listener::OnEvent);
  source += MakeDelegate(&a, &Listener::OnEvent);  // same delegate: no effect
  source += StaticHandler;
  source += StaticHandler;
  source += MakeDelegate(&b, &Listener::OnEvent);
  source += MakeDelegate(&c, &Listener::OnEvent);
  EXPECT_EQ(4, source.GetCount());
  // The false from b ends the walk and becomes the result of the whole call.
  EXPECT_FALSE(source(nullptr));
  EXPECT_EQ((std::vector<int>{1, 99, 2}), log);  // c never runs

  log.clear();
  source -= MakeDelegate(&b, &Listener::OnEvent);
  source -= StaticHandler;
  EXPECT_TRUE(source(nullptr));
  EXPECT_EQ((std::vector<int>{1, 3}), log);
}

TEST(CEventSourceTest, DelegateMayRemoveItselfWhileRunning) {
  std::vector<int> log;
  CEventSource source;
  Listener a{&log, 1, true, &source}, b{&log, 2, true};
  source += MakeDelegate(&a, &Listener::OnEvent);
  source += MakeDelegate(&b, &Listener::OnEvent);
  // Removing a during the call must not make the walk skip b: the first call logs 1 and 2, the
  // second just 2.
  EXPECT_TRUE(source(nullptr));
  EXPECT_TRUE(source(nullptr));
  EXPECT_EQ((std::vector<int>{1, 2, 2}), log);
  EXPECT_EQ(1, source.GetCount());
}

TEST(STRINGorIDTest, TextOrId) {
  STRINGorID id(129u);
  EXPECT_TRUE(id.IsID());
  EXPECT_EQ(129u, id.GetID());
  STRINGorID text(L"skin.xml");
  EXPECT_FALSE(text.IsID());
}

}  // namespace
