// The configuration-file reader and the OutFlag words.
#include "foundation/log/ini_reader.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"

namespace ns_mvutil {
namespace {

using quenta::test::Narrow;
using quenta::test::ScopedTempDir;
using quenta::test::WriteFileBytes;

// Checks the ini reader and the OutFlag parser by feeding them small made-up inputs. The
// file-based tests write an ini file into a temporary folder and read it back through
// ReadIniString or ReadIniInt, passing a default that cannot be mistaken for a stored value. The
// linear-time test hands its text straight to FindIniValue and so needs no file. The OutFlag test
// compares flag sums. No test depends on state left by another.
struct IniCase {
  const char* label;
  std::string content;
  const char* section;
  const char* key;
  const char* expected;  // "<default>" when the key must not be found
};

// A failed lookup and an empty value must stay apart, so the default here is a marker text: "k="
// has to give "" while a missing key gives "<default>".
TEST(IniReader, ReadsValuesByTheReaderRules) {
  const IniCase cases[] = {
      {"plain", "[s]\nk=v\n", "s", "k", "v"},
      {"blanks around equals", "[s]\nk \t=  \tv w  \n", "s", "k", "v w  "},
      {"crlf file", "[s]\r\nk=v\r\nz=1\r\n", "s", "k", "v"},
      {"empty value", "[s]\nk=\n", "s", "k", ""},
      {"first equals splits", "[s]\nk=a=b\n", "s", "k", "a=b"},
      {"comment line", "[s]\n;k=1\nk=2\n", "s", "k", "2"},
      {"commented only", "[s]\n;k=1\n", "s", "k", "<default>"},
      {"section name with case", "[S]\nk=1\n", "s", "k", "<default>"},
      {"key with case", "[s]\nK=1\n", "s", "k", "<default>"},
      {"longer section name", "[sx]\nk=1\n[s]\nk=2\n", "s", "k", "2"},
      {"shorter section name", "[s]\nk=1\n", "sx", "k", "<default>"},
      {"key of another section", "[s]\na=1\n[t]\nk=9\n", "s", "k", "<default>"},
      {"repeated section", "[s]\na=1\n[t]\nk=9\n[s]\nk=2\n", "s", "k", "2"},
      {"first of repeated wins", "[s]\nk=1\n[s]\nk=2\n", "s", "k", "1"},
      {"blank lines after header", "[s]\n\n\n   k=3\n", "s", "k", "3"},
      {"leading blanks are key", "[s]\na=1\n  k=2\n", "s", "k", "<default>"},
      {"leading blanks key found", "[s]\na=1\n  k=2\n", "s", "  k", "2"},
      {"key on header line", "[s]k=1\n", "s", "k", "1"},
      {"header not at line start", "x[s]\nk=1\n", "s", "k", "<default>"},
      {"header at start", "[s]\nk=1", "s", "k", "1"},
      {"line without equals", "[s]\njunk\nk=4\n", "s", "k", "4"},
      {"0xFF ends the text", "[s]\na=1\xFFk=2\nk=2\n", "s", "k", "<default>"},
      {"before 0xFF", "[s]\na=1\n\xFFk=2\n", "s", "a", "1"},
      {"unclosed header", "[s\nk=1\n", "s", "k", "<default>"},
  };
  ScopedTempDir dir;
  const std::string path = Narrow(dir.Join(L"case.ini"));
  // The cases share one file name, so each write has to replace the previous content before the
  // read; the label in the trace tells which case failed.
  for (const IniCase& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(WriteFileBytes(dir.Join(L"case.ini"), c.content));
    EXPECT_EQ(ReadIniString(path.c_str(), c.section, c.key, "<default>"), c.expected);
  }
}

TEST(IniReader, ValueIsCutAt4095Characters) {
  ScopedTempDir dir;
  const std::string long_value(5000, 'v');
  // The key after the long value shows that the cut shortens the returned value and not the text
  // being searched: 905 of the 5000 characters are dropped, yet j is still found.
  ASSERT_TRUE(WriteFileBytes(dir.Join(L"long.ini"), "[s]\nk=" + long_value + "\nj=1\n"));
  const std::string path = Narrow(dir.Join(L"long.ini"));
  EXPECT_EQ(ReadIniString(path.c_str(), "s", "k", ""), std::string(4095, 'v'));
  EXPECT_EQ(ReadIniInt(path.c_str(), "s", "j", 0), 1);
}

TEST(IniReader, ReadsOnlyTheFirst32767Bytes) {
  ScopedTempDir dir;
  // The first two lines and the semicolon take 9 bytes, so with the 32767 filler characters and
  // the line end, k starts at offset 32777, beyond the part that is read.
  std::string text = "[s]\na=1\n;" + std::string(32767, 'x') + "\nk=2\n";
  ASSERT_TRUE(WriteFileBytes(dir.Join(L"big.ini"), text));
  const std::string path = Narrow(dir.Join(L"big.ini"));
  EXPECT_EQ(ReadIniInt(path.c_str(), "s", "a", 0), 1);
  EXPECT_EQ(ReadIniInt(path.c_str(), "s", "k", -1), -1);
}

// Lines without "=" before the key: each line is searched on its own, not to the text's end.
// A search past the line makes this 1 MB text cost about 250 GB of scanning.
TEST(IniReader, LinesWithoutEqualsCostLinearTime) {
  std::string text = "[s]\n";
  for (int i = 0; i < 500000; ++i) text += "x\n";
  text += "k=5\n";
  std::string value;
  const ULONGLONG start = GetTickCount64();
  EXPECT_TRUE(FindIniValue(text, "s", "k", &value));
  // A missing key is the costliest lookup, because the search has to go through all 500000 filler
  // lines before it can give up.
  EXPECT_FALSE(FindIniValue(text, "s", "missing", &value));
  EXPECT_LT(GetTickCount64() - start, 2000u);
  EXPECT_EQ(value, "5");
}

TEST(IniReader, NumbersFollowTheCLibrary) {
  ScopedTempDir dir;
  // The default stands in for a missing key, not for a bad number: "abc" and the empty value give
  // 0 although 7 is passed, and "12abc" stops at the first non-digit.
  ASSERT_TRUE(WriteFileBytes(dir.Join(L"n.ini"),
                             "[s]\nplain=12\nsuffix=12abc\nword=abc\nneg= -5\nempty=\n"));
  const std::string path = Narrow(dir.Join(L"n.ini"));
  EXPECT_EQ(ReadIniInt(path.c_str(), "s", "plain", 7), 12);
  EXPECT_EQ(ReadIniInt(path.c_str(), "s", "suffix", 7), 12);
  EXPECT_EQ(ReadIniInt(path.c_str(), "s", "word", 7), 0);
  EXPECT_EQ(ReadIniInt(path.c_str(), "s", "neg", 7), -5);
  EXPECT_EQ(ReadIniInt(path.c_str(), "s", "empty", 7), 0);
  EXPECT_EQ(ReadIniInt(path.c_str(), "s", "missing", 7), 7);
}

TEST(IniReader, MissingFileGivesDefaults) {
  ScopedTempDir dir;
  const std::string path = Narrow(dir.Join(L"none.ini"));
  EXPECT_EQ(ReadIniString(path.c_str(), "s", "k", "d"), "d");
  EXPECT_EQ(ReadIniInt(path.c_str(), "s", "k", 3), 3);
  EXPECT_EQ(ReadIniString("", "s", "k", "d"), "d");
}

// Words are split at "|" without trimming, and empty words add nothing. "file | remote" therefore
// holds "file " and " remote", two unknown words of value 8, whose union is 8. A text without
// words, such as "|||", gives 2, while ParseOutFlag given one empty word gives 8.
TEST(OutFlagWords, TextGivesTheUnionOfItsWords) {
  const struct {
    const char* text;
    int expected;
  } cases[] = {
      {"file|remote", 5}, {"file | remote", 8},      {"", 2},
      {"FILE", 1},        {"File|StdOut", 3},        {"|||", 2},
      {"file||", 1},      {"stdout|debug", 10},      {" file", 8},
      {"remote", 4},      {"file|stdout|remote", 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseOutFlagText(c.text), c.expected);
  }
  EXPECT_EQ(ParseOutFlag("Remote"), 4);
  EXPECT_EQ(ParseOutFlag("debugger"), 8);
  EXPECT_EQ(ParseOutFlag(""), 8);
}

}  // namespace
}  // namespace ns_mvutil
