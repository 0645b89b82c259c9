// The base of the tests of the program's windows: what the program sets up before its first
// window, and a fresh session database in the test's own folder.
#pragma once

#include <gtest/gtest.h>

#include "foundation/core/string_util.h"
#include "rdo/qvrdo/controls/qvrdo_controls.h"
#include "rdo/qvrdo/message_box.h"
#include "rdo/qvrdo/tests/demo_servers.h"
#include "rdo/qvrdo/ui_module.h"
#include "rdo/session_store/db_interface.h"
#include "tests/support/kit/program_windows.h"
#include "tests/support/test_support.h"

namespace mvrdo_test {

// SetUp: the test skin, the program's controls, its message window, and the database file
// dir_/rdo opened empty. TearDown: message boxes back to the real ones, the database closed.
// A fixture that adds to them calls these first in SetUp (returning on a fatal failure) and
// where its own clean-up wants them in TearDown.
class ProgramWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit_test::LoadTestSkin();
    mvrdo::RegisterQvrdoControls();
    ASSERT_TRUE(mvrdo::CUIModule::GetInstance()->CreateMessageWindow());
    ASSERT_TRUE(OpenFreshDb(WideToUtf8(dir_.Join(L"rdo"))));
  }
  void TearDown() override {
    mvrdo::SetMessageBoxFunctionForTesting(nullptr);
    mvrdo::GetDBInterface()->Close();
  }

  quenta::test::ScopedTempDir dir_;
};

}  // namespace mvrdo_test
