/*
 * Checks that concurrent appends to one record lose and mix nothing. The first test holds the file
 * open itself to force a writer to wait; the second lets four threads compete and compares the
 * whole result with the expected lines.
 */
#include "tests/standins/standin_common.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/core/scoped_handle.h"
#include "tests/support/test_support.h"

namespace {

// A final newline adds no empty last element, so the count equals the number of lines written.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Stand-ins started together write one record; a line lost there reads as a start that never
// happened.
TEST(StandinRecord, AWriterThatFindsTheRecordTakenWaitsAndKeepsItsLine) {
  quenta::test::ScopedTempDir dir;
  const std::wstring record = dir.Join(L"record.txt");
  // Opened without write sharing, so the other thread's open fails with a sharing violation for as
  // long as this handle lives.
  quenta::ScopedHandle held(::CreateFileW(record.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ,
                                          nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(held);
  std::thread second([&] { standin::AppendLine(record, L"second"); });
  ::Sleep(200);
  DWORD written = 0;
  ASSERT_TRUE(::WriteFile(held.get(), "first\n", 6, &written, nullptr));
  // The handle must close before the join, or the writer would use up its retries and give up.
  held.reset();
  second.join();
  EXPECT_EQ("first\nsecond\n", quenta::test::ReadFileBytes(record));
}

TEST(StandinRecord, WritersAtOnceKeepEveryLineWhole) {
  quenta::test::ScopedTempDir dir;
  const std::wstring record = dir.Join(L"record.txt");
  std::vector<std::thread> writers;
  for (int w = 0; w < 4; ++w) {
    // w is captured by value because the loop changes it while the threads run.
    writers.emplace_back([&, w] {
      for (int i = 0; i < 50; ++i) {
        standin::AppendLine(record, L"writer " + std::to_wstring(w) + L" line " +
                                        std::to_wstring(i) + std::wstring(200, L'x'));
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  std::vector<std::string> lines = Lines(quenta::test::ReadFileBytes(record));
  ASSERT_EQ(200u, lines.size());
  // Threads finish in no fixed order, so both lists are sorted before comparing.
  std::sort(lines.begin(), lines.end());
  std::vector<std::string> expected;
  for (int w = 0; w < 4; ++w) {
    for (int i = 0; i < 50; ++i) {
      expected.push_back("writer " + std::to_string(w) + " line " + std::to_string(i) +
                         std::string(200, 'x'));
    }
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, lines);
}

}  // namespace
