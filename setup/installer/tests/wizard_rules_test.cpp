// The wizard's decisions without a window: version compare, progress, the custom folder, the
// folder a fresh install may replace, and the licence text.
#include "setup/installer/wizard_rules.h"

#include <gtest/gtest.h>

#include "setup/common/setup_paths.h"
#include "tests/support/test_support.h"

namespace setup {
namespace {

using quenta::test::Narrow;

TEST(WizardRules, CanInstallVersionTable) {
  struct Case {
    const wchar_t* installed;
    const wchar_t* next;
    bool installable;
  } cases[] = {
      {L"2.0.4.1", L"2.0.4.1", true},    // equal counts as installable
      {L"2.0.10.0", L"2.0.4.1", false},  // numbers, not text: 10 > 4
      {L"2.0.4.1", L"2.0.10.0", true},
      {L"2.0.3.9", L"2.0.4.1", true},
      {L"", L"2.0.4.1", false},    // an empty installed version counts as newer
      {L"2.0", L"2.0.4.1", true},  // missing parts are 0
      {L"2.0.4.1", L"2.0", false},
      {L"3", L"2.9.9.9", false},
      {L"10.0.0.0", L"9.99.99.99", false},
      {L"garbage", L"2.0.4.1", true},  // nothing read: 0.0.0.0
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.installable, CanInstallVersion(c.installed, c.next))
        << Narrow(c.installed) << " vs " << Narrow(c.next);
  }
}

// The flag alone picks between the question and the refusal, and here it is passed by hand, so the
// wording is checked apart from the compare. Both texts name the installed version first.
TEST(WizardRules, VersionHintTexts) {
  EXPECT_EQ(L"您已安装客户端V2.0.3.0，继续安装将使用V2.0.4.1替换现有安装版本?",
            VersionHintText(L"2.0.3.0", L"2.0.4.1", true));
  EXPECT_EQ(
      L"检测到已安装客户端V2.0.10.0，即将安装客户端V2.0.4."
      L"1，即将安装版本低于已安装版本，不支持安装。",
      VersionHintText(L"2.0.10.0", L"2.0.4.1", false));
}

// 2 of 3 is 66.67 %, hence 66 on the bar and 67 in the label. 9 of 8 would be 112 % and is held at
// 100, while 1 of 279 is 0.36 % and shows as 0 in both.
TEST(WizardRules, ProgressTable) {
  struct Case {
    INT_PTR done, total;
    int bar;
    const wchar_t* label;
  } cases[] = {
      {2, 3, 66, L"安装进度：67%"},  // the bar drops the fraction, the label rounds
      {9, 8, 100, L"安装进度：100%"},     {0, 5, 0, L"安装进度：0%"},
      {279, 279, 100, L"安装进度：100%"}, {1, 279, 0, L"安装进度：0%"},
  };
  for (const Case& c : cases) {
    InstallProgress progress;
    // This stops the test at a refused row, since the fields compared below would then mean
    // nothing.
    ASSERT_TRUE(ProgressFromSteps(c.done, c.total, &progress)) << c.done << "/" << c.total;
    EXPECT_EQ(c.bar, progress.bar) << c.done << "/" << c.total;
    EXPECT_EQ(c.label, progress.label) << c.done << "/" << c.total;
  }
  // A total of zero or less has no percentage, so the call must refuse it instead of dividing.
  InstallProgress untouched;
  EXPECT_FALSE(ProgressFromSteps(3, 0, &untouched));
  EXPECT_FALSE(ProgressFromSteps(3, -1, &untouched));
}

// "\qvpc" is appended unless the last folder already has exactly that name in any case, which is
// why "myqvpc" still gets it. A drive that is not fixed is refused, yet its completed folder is
// still handed back.
TEST(WizardRules, CustomFolderTable) {
  struct Case {
    const wchar_t* text;
    bool keep;
    FolderCheck check;
    const wchar_t* folder;  // expected when the text is well formed
  } cases[] = {
      {L"D:\\Tools", false, FolderCheck::kOk, L"D:\\Tools\\qvpc"},
      {L"D:\\", false, FolderCheck::kOk, L"D:\\qvpc"},  // a root gets no doubled backslash
      {L"d:\\Apps\\QVPC", false, FolderCheck::kOk, L"d:\\Apps\\QVPC"},
      {L"C:\\Program Files\\qvpc", false, FolderCheck::kOk, L"C:\\Program Files\\qvpc"},
      {L"C:\\Tools\\", false, FolderCheck::kOk, L"C:\\Tools\\qvpc"},
      {L"C:\\Tools\\myqvpc", false, FolderCheck::kOk, L"C:\\Tools\\myqvpc\\qvpc"},
      {L"E:\\Tools", false, FolderCheck::kNotFixedDrive, L"E:\\Tools\\qvpc"},
      {L"C:\\Installed", true, FolderCheck::kOk, L"C:\\Installed"},  // an update keeps it
      {L"C:\\", true, FolderCheck::kMalformed, L""},                 // never a bare root
      {L"Cache\\qvpc", false, FolderCheck::kMalformed, L""},
      {L"C:qvpc", false, FolderCheck::kMalformed, L""},
      {L"\\qvpc", false, FolderCheck::kMalformed, L""},
      {L"\\\\server\\share\\qvpc", false, FolderCheck::kMalformed, L""},
      {L"", false, FolderCheck::kMalformed, L""},
      {L"1:\\qvpc", false, FolderCheck::kMalformed, L""},
      {L"C:\\a|b", false, FolderCheck::kMalformed, L""},
      {L"C:\\a\\..\\Windows", false, FolderCheck::kMalformed, L""},
      {L"C:\\con\\x", false, FolderCheck::kMalformed, L""},
      {L"C:\\x.\\y", false, FolderCheck::kMalformed, L""},
  };
  for (const Case& c : cases) {
    // The marker shows whether the output was written: malformed text must leave it alone.
    std::wstring folder = L"untouched";
    // "CD" lists the letters of the fixed drives, so the E: row fails on its drive and the "d:"
    // rows show that case does not matter.
    EXPECT_EQ(c.check, CheckCustomInstallFolder(c.text, L"CD", c.keep, &folder)) << Narrow(c.text);
    if (c.check != FolderCheck::kMalformed) {
      EXPECT_EQ(c.folder, folder) << Narrow(c.text);
    } else {
      EXPECT_EQ(L"untouched", folder) << Narrow(c.text);
    }
  }
  std::wstring folder;
  // Drive and characters are fine here, so only the length is left to refuse: 3 + 250 characters,
  // or 258 with "\qvpc", leave no room for files within MAX_PATH (260).
  EXPECT_EQ(FolderCheck::kMalformed,
            CheckCustomInstallFolder(L"C:\\" + std::wstring(250, L'a'), L"C", false, &folder));
}

// A fresh install deletes this folder, so every doubt means no. A folder below a protected one may
// go, but neither a protected folder nor a parent of one. Most rows claim to hold the program, so
// their refusal comes from the path alone.
TEST(WizardRules, ReplaceableFolderTable) {
  // A fixed list keeps the rows independent of the machine's real folders.
  const std::vector<std::wstring> shell = {L"C:\\Windows", L"C:\\Program Files", L"C:\\Users",
                                           L"C:\\Users\\me\\Desktop"};
  struct Case {
    const wchar_t* folder;
    bool holdsProgram;
    bool replaceable;
  } cases[] = {
      {L"C:\\Program Files\\qvpc", true, true},
      {L"D:\\qvpc", true, true},
      {L"D:\\qvpc", false, false},  // holds no client: not ours to remove
      {L"C:\\Program Files", true, false},
      {L"c:\\program files\\", true, false},
      {L"C:\\Windows", true, false},
      {L"C:\\", true, false},
      {L"D:\\", true, false},
      {L"C:", true, false},
      {L"C:\\Users\\me", true, false},  // holds the desktop
      {L"qvpc", true, false},
      {L"", true, false},
      {L"\\\\server\\share", true, false},
      {L"\\\\server\\share\\qvpc", true, false},
      {L"C:\\a\\..\\Windows", true, false},
      {L"D:\\*", true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.replaceable, IsReplaceableInstallFolder(c.folder, shell, c.holdsProgram))
        << Narrow(c.folder);
  }
  // The real list names at least Windows and the program files folder.
  const std::vector<std::wstring> real = ProtectedFolders();
  // Without this the loop below would pass on an empty list, having checked nothing.
  EXPECT_GE(real.size(), 4u);
  for (const std::wstring& folder : real) {
    EXPECT_FALSE(IsReplaceableInstallFolder(folder, real, true)) << Narrow(folder);
  }
}

TEST(WizardRules, LicenceDropsTheByteOrderMark) {
  EXPECT_EQ(L"用户许可\r\n正文",
            LicenceTextFromUtf8("\xEF\xBB\xBF\xE7\x94\xA8\xE6\x88\xB7\xE8\xAE\xB8"
                                "\xE5\x8F\xAF\r\n\xE6\xAD\xA3\xE6\x96\x87"));
  EXPECT_EQ(L"abc", LicenceTextFromUtf8("abc"));
  // A text that is only the mark, or shorter than the mark, must give an empty string.
  EXPECT_EQ(L"", LicenceTextFromUtf8("\xEF\xBB\xBF"));
  EXPECT_EQ(L"", LicenceTextFromUtf8(""));
}

// The input is the index where the second line starts. The selection ends one before it, leaving
// out the line break, and begins up to nine characters earlier: 14 gives 13 and 4, while 5 gives 4
// and, instead of -5, 0.
TEST(WizardRules, TitleSelectionTable) {
  struct Case {
    long secondLine;
    bool ok;
    long from, to;
  } cases[] = {
      {10, true, 0, 9},   // a nine-character title line
      {14, true, 4, 13},  // the last nine characters of a longer line
      {5, true, 0, 4},    // a short first line: never before the text's start
      {1, true, 0, 0},   {0, false, 0, 0}, {-1, false, 0, 0},  // no second line
  };
  for (const Case& c : cases) {
    // -7 is never a valid result, so a success that left either end unwritten would show.
    long from = -7, to = -7;
    EXPECT_EQ(c.ok, TitleSelection(c.secondLine, &from, &to)) << c.secondLine;
    if (c.ok) {
      EXPECT_EQ(c.from, from) << c.secondLine;
      EXPECT_EQ(c.to, to) << c.secondLine;
    }
  }
}

}  // namespace
}  // namespace setup
