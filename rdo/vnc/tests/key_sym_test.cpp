// Key translation with a fixed keyboard layout behind the layout port.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "rdo/vnc/rfb_key_sym.h"

namespace {

using vnc::KeyboardLayoutPort;
using vnc::RfbKeySym;
using vnc::RfbKeySymListener;

// A small US layout with a German AltGr level (Q: @, E: €), a dead acute accent on VK_OEM_6
// and a key that types a CJK character; it keeps a dead-key state as the system does.
class FakeLayout : public KeyboardLayoutPort {
 public:
  // Lock states that isToggled() reports. The table sets only scroll, which decides whether Alt is
  // sent as Alt or as Meta.
  bool caps = false, scroll = false;
  // Virtual keys that count as held when the focus comes back, independent of the key events sent
  // before.
  std::set<int> physical;

  // Returns what the Win32 ToUnicode does: -1 for a dead key, 0 for no character, 1 for one
  // character in buf. No terminator is written, so the caller must go by the return value. In s,
  // bit 0x80 of an entry means that the key is down.
  int toUnicode(UINT vk, const BYTE s[256], wchar_t* buf, int size) override {
    if (size < 1) return 0;
    const bool shift = (s[VK_SHIFT] | s[VK_LSHIFT] | s[VK_RSHIFT]) & 0x80;
    const bool ctrl = s[VK_CONTROL] & 0x80, alt = s[VK_MENU] & 0x80;
    if (vk == VK_OEM_6) {
      // Remembered until the next letter typed without Control, which either composes with the
      // accent or drops it.
      dead_ = true;
      return -1;
    }
    if (vk == VK_OEM_3) {
      buf[0] = 0x4E2D;
      return 1;
    }
    if (vk >= 'A' && vk <= 'Z') {
      // Must come before the test for Control alone: AltGr arrives as Control plus Alt, and Q
      // would otherwise give the control character 0x11 instead of the at sign.
      if (ctrl && alt) {
        if (vk == 'Q') return buf[0] = L'@', 1;
        if (vk == 'E') return buf[0] = 0x20AC, 1;
        return 0;
      }
      // C gives 67 - 65 + 1 = 3. The table still expects keysym 0x63 for Ctrl+C, so the translator
      // must not pass the control character on.
      if (ctrl) return buf[0] = static_cast<wchar_t>(vk - 'A' + 1), 1;
      // Shift and Caps Lock cancel each other out. Adding 32 turns the virtual key, which equals
      // the capital letter, into the small one: 65 becomes 97.
      wchar_t c = (shift != caps) ? static_cast<wchar_t>(vk) : static_cast<wchar_t>(vk + 32);
      if (dead_ && vk == 'E') c = shift ? 0xC9 : 0xE9;
      dead_ = false;
      buf[0] = c;
      return 1;
    }
    if (vk >= '0' && vk <= '9') {
      // No character with Control held, which makes the translator fall back to the plain digit
      // 0x31 in the Ctrl+1 row.
      if (ctrl) return 0;
      return buf[0] = static_cast<wchar_t>(vk), 1;
    }
    // Keys such as Return, Delete and the modifiers have no character here, so their keysyms
    // cannot come from the layout.
    return 0;
  }
  bool isToggled(int vk) override {
    return vk == VK_CAPITAL ? caps : vk == VK_SCROLL ? scroll : false;
  }
  bool isPhysicallyDown(int vk) override { return physical.count(vk) != 0; }

 private:
  bool dead_ = false;
};

// Keeps the events in the order they were sent, so a test can check the order and the number of
// key presses and releases as well as the keysyms.
struct Recorder : RfbKeySymListener {
  std::vector<std::pair<UINT32, bool>> events;
  void onRfbKeySymEvent(UINT32 keysym, bool down) override { events.emplace_back(keysym, down); }
};

enum Action { kDown, kUp, kChar, kFocusLost, kFocusBack, kScrollLock };
// One input to the translator. The focus and Scroll Lock actions ignore key, and extended matters
// only for kDown and kUp, where it tells right Control from left and keypad Enter from Return.
struct Step {
  Action action;
  UINT key;  // virtual key, or the character for kChar
  bool extended = false;
};

// Builds the lParam of a key message: repeat count 1 in the low word, bit 24 for an extended key,
// and bits 30 and 31 set on release. The release of an extended key is thus 0xC1000001.
LPARAM KeyData(bool down, bool extended) {
  LPARAM d = 1 | (extended ? (1 << 24) : 0);
  if (!down) d |= static_cast<LPARAM>(0xC0000000u);
  return d;
}

using Events = std::vector<std::pair<UINT32, bool>>;
const bool D = true, U = false;

// scrollLock and physical are the state of the keyboard before the first step; a kScrollLock step
// flips the former later.
struct Case {
  const char* name;
  std::vector<Step> steps;
  Events expected;
  bool scrollLock = false;
  std::set<int> physical = {};
};

// Modifiers that took part in making a character must not reach the server with it. For AltGr+Q,
// Control_L and Alt_R go down, both are released, 0x40 is pressed, and both are pressed again. A
// release repeats the keysym sent at the press, whatever has changed since: Alt pressed as 0xffe9
// goes up as 0xffe9 even if Scroll Lock would now make it 0xffe7.
TEST(RfbKeySym, KeyTable) {
  const Case cases[] = {
      {"right Control is Control_R",
       {{kDown, VK_CONTROL, true}, {kUp, VK_CONTROL, true}},
       {{0xffe4, D}, {0xffe4, U}}},
      {"keypad Enter is KP_Enter, the main Return stays Return",
       {{kDown, VK_RETURN, true}, {kUp, VK_RETURN, true}, {kDown, VK_RETURN}, {kUp, VK_RETURN}},
       {{0xff8d, D}, {0xff8d, U}, {0xff0d, D}, {0xff0d, U}}},
      {"Ctrl+C sends Control_L and the small letter c",
       {{kDown, VK_CONTROL}, {kDown, 'C'}, {kUp, 'C'}, {kUp, VK_CONTROL}},
       {{0xffe3, D}, {0x63, D}, {0x63, U}, {0xffe3, U}}},
      {"AltGr+Q on the German level releases Control_L and Alt_R around the at sign",
       {{kDown, VK_CONTROL}, {kDown, VK_MENU, true}, {kDown, 'Q'}},
       {{0xffe3, D}, {0xffea, D}, {0xffe3, U}, {0xffea, U}, {0x40, D}, {0xffe3, D}, {0xffea, D}}},
      {"AltGr+E gives the euro sign's keysym",
       {{kDown, VK_CONTROL}, {kDown, VK_MENU, true}, {kDown, 'E'}},
       {{0xffe3, D}, {0xffea, D}, {0xffe3, U}, {0xffea, U}, {0x20ac, D}, {0xffe3, D}, {0xffea, D}}},
      {"a CJK character takes the Unicode keysym",
       {{kDown, VK_OEM_3}, {kUp, VK_OEM_3}},
       {{0x01004e2d, D}, {0x01004e2d, U}}},
      {"dead key then e: one composed character from the character event, no stray key-up",
       {{kDown, VK_OEM_6}, {kUp, VK_OEM_6}, {kDown, 'E'}, {kChar, 0xE9}, {kUp, 'E'}},
       {{0xe9, D}, {0xe9, U}}},
      {"Ctrl+Delete reaches the server as Control+Alt+Delete",
       {{kDown, VK_CONTROL}, {kDown, VK_DELETE, true}, {kUp, VK_DELETE, true}, {kUp, VK_CONTROL}},
       {{0xffe3, D},
        {0xffe9, D},
        {0xffff, D},
        {0xffe9, U},
        {0xffe9, D},
        {0xffff, U},
        {0xffe9, U},
        {0xffe3, U}}},
      {"Ctrl+1 has no character with Control: the plain digit goes",
       {{kDown, VK_CONTROL}, {kDown, '1'}, {kUp, '1'}},
       {{0xffe3, D}, {0x31, D}, {0x31, U}}},
      {"the Windows keys send nothing",
       {{kDown, VK_LWIN}, {kUp, VK_LWIN}, {kDown, VK_RWIN}, {kUp, VK_RWIN}},
       {}},
      {"Alt with Scroll Lock on is Meta",
       {{kDown, VK_MENU}, {kUp, VK_MENU}},
       {{0xffe7, D}, {0xffe7, U}},
       true},
      {"Scroll Lock turned on while Alt is held: the Alt sent down is released, repeats too",
       {{kDown, VK_MENU}, {kScrollLock, 0}, {kDown, VK_MENU}, {kUp, VK_MENU}, {kDown, VK_MENU}},
       {{0xffe9, D}, {0xffe9, D}, {0xffe9, U}, {0xffe7, D}}},
      {"Scroll Lock turned off while right Alt is held as Meta: Meta_R is released",
       {{kDown, VK_MENU, true}, {kScrollLock, 0}, {kUp, VK_MENU, true}},
       {{0xffe8, D}, {0xffe8, U}},
       true},
      {"AltGr with Scroll Lock turned on meanwhile: every modifier sent down goes up once",
       {{kDown, VK_CONTROL},
        {kDown, VK_MENU, true},
        {kScrollLock, 0},
        {kDown, 'Q'},
        {kUp, 'Q'},
        {kUp, VK_MENU, true},
        {kUp, VK_CONTROL}},
       {{0xffe3, D},
        {0xffea, D},
        {0xffe3, U},
        {0xffea, U},
        {0x40, D},
        {0xffe3, D},
        {0xffe8, D},
        {0xffe3, U},
        {0xffe8, U},
        {0x40, U},
        {0xffe3, D},
        {0xffe8, D},
        {0xffe8, U},
        {0xffe3, U}}},
      {"focus loss after Scroll Lock changed under a held Alt releases it and nothing twice",
       {{kDown, VK_MENU}, {kScrollLock, 0}, {kFocusLost, 0}, {kUp, VK_MENU}},
       {{0xffe9, D}, {0xffe9, U}}},
      {"focus loss releases every key still held, letters too, and their later key-ups send "
       "nothing",
       {{kDown, VK_SHIFT},
        {kDown, 'A'},
        {kDown, VK_CONTROL, true},
        {kFocusLost, 0},
        {kUp, 'A'},
        {kUp, VK_SHIFT},
        {kUp, VK_CONTROL, true}},
       {{0xffe1, D}, {0x41, D}, {0xffe4, D}, {0x41, U}, {0xffe1, U}, {0xffe4, U}}},
      {"a key-up for a key never sent down is dropped", {{kUp, 'A'}, {kUp, VK_CONTROL}}, {}},
      {"Shift released before its letter: the letter sent down is the one released",
       {{kDown, VK_SHIFT}, {kDown, 'A'}, {kUp, VK_SHIFT}, {kUp, 'A'}},
       {{0xffe1, D}, {0x41, D}, {0xffe1, U}, {0x41, U}}},
      {"focus return presses the modifiers that are physically down",
       {{kFocusBack, 0}},
       {{0xffe1, D}},
       false,
       {VK_SHIFT, VK_LSHIFT}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder rec;
    auto layout = std::make_unique<FakeLayout>();
    // The translator takes ownership of the layout below and leaves the unique_ptr empty. This
    // plain pointer lets the steps change Scroll Lock later and is valid as long as keys lives.
    FakeLayout* fake = layout.get();
    layout->scroll = c.scrollLock;
    layout->physical = c.physical;
    RfbKeySym keys(&rec, std::move(layout));
    for (const Step& s : c.steps) {
      switch (s.action) {
        case kDown:
          keys.processKeyEvent(s.key, KeyData(true, s.extended));
          break;
        case kUp:
          keys.processKeyEvent(s.key, KeyData(false, s.extended));
          break;
        case kChar:
          keys.processCharEvent(static_cast<wchar_t>(s.key), 1);
          break;
        case kFocusLost:
          keys.processFocusLoss();
          break;
        case kFocusBack:
          keys.processFocusRestoration();
          break;
        case kScrollLock:
          // Changes only what isToggled() reports. No key event is sent, so the translator has to
          // notice the change by itself at a later event.
          fake->scroll = !fake->scroll;
          break;
      }
    }
    // Compares the whole sequence, so an extra, missing or reordered event fails the row too.
    EXPECT_EQ(rec.events, c.expected);
  }
}

// Printable ASCII and Latin-1 keep their code. Some other characters have a keysym of their own,
// such as 0x03B1, which gives 0x07e1. The rest, control characters included, get 0x01000000 plus
// the code: 0x4E2D becomes 0x01004e2d.
TEST(RfbKeySym, UnicodeRule) {
  const struct {
    wchar_t c;
    UINT32 keysym;
  } rows[] = {
      {L'a', 0x61},         {L'~', 0x7e},         {0xA0, 0xa0},       {0xE9, 0xe9},
      {0x0104, 0x01a1},     {0x03B1, 0x07e1},     {0x20AC, 0x20ac},   {0x05D0, 0x0ce0},
      {0x4E2D, 0x01004e2d}, {0x0001, 0x01000001}, {0x7F, 0x0100007f},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(static_cast<unsigned>(r.c));
    EXPECT_EQ(vnc::UnicodeToKeySym(r.c), r.keysym);
  }
}

// Function and keypad keys run in sequence: F24 is 0xffbe + 23 = 0xffd5 and keypad 9 is 0xffb0 +
// 9. VK_CONTROL alone gives the left key, and 0 means that the key is not a special one.
TEST(RfbKeySym, SpecialKeysTable) {
  EXPECT_EQ(vnc::SpecialKeySym(VK_F1), 0xffbeu);
  EXPECT_EQ(vnc::SpecialKeySym(VK_F24), 0xffd5u);
  EXPECT_EQ(vnc::SpecialKeySym(VK_NUMPAD9), 0xffb9u);
  EXPECT_EQ(vnc::SpecialKeySym(VK_DIVIDE), 0xffafu);
  EXPECT_EQ(vnc::SpecialKeySym(VK_CANCEL), 0xff6bu);
  EXPECT_EQ(vnc::SpecialKeySym(VK_APPS), 0xff67u);
  EXPECT_EQ(vnc::SpecialKeySym(VK_CONTROL), 0xffe3u);
  EXPECT_EQ(vnc::SpecialKeySym('A'), 0u);
}

}  // namespace
