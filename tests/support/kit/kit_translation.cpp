// Every pump of a test program that carries the kit test library passes messages through the
// kit's translation first, as the programs' own loops do: keys reach the focused control, Tab and
// Return reach the window's handlers, and native edit boxes report to their kit window.
#include "platform/uikit/UIlib.h"
#include "tests/support/message_pump.h"

namespace {

const bool kKitTranslation = [] {
  quenta::test::SetMessageFilter(&DuiLib::CPaintManagerUI::TranslateMessage);
  return true;
}();

}  // namespace
