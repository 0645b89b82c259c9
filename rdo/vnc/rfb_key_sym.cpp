/*
 * Turns Windows key messages into X keysym presses and releases for a listener. Special keys map
 * through a table; other keys are translated by the keyboard layout, and a character after a dead
 * key arrives through processCharEvent. ownState_ tracks sided modifiers, while layoutState_ is
 * the state handed to the layout. held_ lists the keysyms that are down on the server and
 * sentByKey_ which characters each key produced, so that releases match presses even when
 * modifiers or focus change in between.
 */
#include "rdo/vnc/rfb_key_sym.h"

#include <algorithm>
#include <cstring>

namespace vnc {

namespace {

struct KeyRow {
  UINT virtualKey;
  UINT32 keysym;
};

// Searched in order: the sided modifier rows come before the unsided ones.
const KeyRow kSpecialKeys[] = {
    {VK_LSHIFT, 0xffe1},    {VK_RSHIFT, 0xffe2},   {VK_SHIFT, 0xffe1},    {VK_LCONTROL, 0xffe3},
    {VK_RCONTROL, 0xffe4},  {VK_CONTROL, 0xffe3},  {VK_LMENU, 0xffe9},    {VK_RMENU, 0xffea},
    {VK_MENU, 0xffe9},      {VK_LEFT, 0xff51},     {VK_UP, 0xff52},       {VK_RIGHT, 0xff53},
    {VK_DOWN, 0xff54},      {VK_TAB, 0xff09},      {VK_BACK, 0xff08},     {VK_RETURN, 0xff0d},
    {VK_EXECUTE, 0xff62},   {VK_PAUSE, 0xff13},    {VK_ESCAPE, 0xff1b},   {VK_CLEAR, 0xff0b},
    {VK_DELETE, 0xffff},    {VK_HOME, 0xff50},     {VK_PRIOR, 0xff55},    {VK_NEXT, 0xff56},
    {VK_END, 0xff57},       {VK_SELECT, 0xff60},   {VK_SNAPSHOT, 0xff61}, {VK_INSERT, 0xff63},
    {VK_HELP, 0xff6a},      {VK_CANCEL, 0xff6b},   {VK_MULTIPLY, 0xffaa}, {VK_ADD, 0xffab},
    {VK_SEPARATOR, 0xffac}, {VK_SUBTRACT, 0xffad}, {VK_DECIMAL, 0xffae},  {VK_DIVIDE, 0xffaf},
    {VK_NUMPAD0, 0xffb0},   {VK_NUMPAD1, 0xffb1},  {VK_NUMPAD2, 0xffb2},  {VK_NUMPAD3, 0xffb3},
    {VK_NUMPAD4, 0xffb4},   {VK_NUMPAD5, 0xffb5},  {VK_NUMPAD6, 0xffb6},  {VK_NUMPAD7, 0xffb7},
    {VK_NUMPAD8, 0xffb8},   {VK_NUMPAD9, 0xffb9},  {VK_F1, 0xffbe},       {VK_F2, 0xffbf},
    {VK_F3, 0xffc0},        {VK_F4, 0xffc1},       {VK_F5, 0xffc2},       {VK_F6, 0xffc3},
    {VK_F7, 0xffc4},        {VK_F8, 0xffc5},       {VK_F9, 0xffc6},       {VK_F10, 0xffc7},
    {VK_F11, 0xffc8},       {VK_F12, 0xffc9},      {VK_F13, 0xffca},      {VK_F14, 0xffcb},
    {VK_F15, 0xffcc},       {VK_F16, 0xffcd},      {VK_F17, 0xffce},      {VK_F18, 0xffcf},
    {VK_F19, 0xffd0},       {VK_F20, 0xffd1},      {VK_F21, 0xffd2},      {VK_F22, 0xffd3},
    {VK_F23, 0xffd4},       {VK_F24, 0xffd5},      {VK_LWIN, 0xffeb},     {VK_RWIN, 0xffec},
    {VK_APPS, 0xff67},
};
static_assert(sizeof(kSpecialKeys) / sizeof(kSpecialKeys[0]) == 73, "73 special keys");

struct CharRow {
  UINT16 character;
  UINT16 keysym;
};

// Characters with a legacy keysym, sorted by character; generated at build time from the
// X keysym definitions.
const CharRow kLegacyKeySyms[] = {
#include "unicode_keysym_table.inc"
};

// Bit 31 of a key message's lParam is set on a key-up. The shift is done unsigned, so that a
// 64-bit LPARAM gets this one bit and no sign extension.
const LPARAM kKeyUpBit = static_cast<LPARAM>(1u << 31);
const LPARAM kExtendedBit = 1 << 24;

bool IsDown(const BYTE* state, int vk) { return (state[vk] & 0x80) != 0; }

}  // namespace

// The layout is looked up on each call, so a switch of the thread's layout takes effect with the
// next key.
int SystemKeyboardLayout::toUnicode(UINT virtualKey, const BYTE keyState[256], wchar_t* buffer,
                                    int size) {
  return ToUnicodeEx(virtualKey, 0, keyState, buffer, size, 0, GetKeyboardLayout(0));
}

bool SystemKeyboardLayout::isToggled(int virtualKey) { return (GetKeyState(virtualKey) & 1) != 0; }

// Reads the key's state now, not as of the last message taken from the queue: modifiers may have
// changed while another window had the focus.
bool SystemKeyboardLayout::isPhysicallyDown(int virtualKey) {
  return (GetAsyncKeyState(virtualKey) & 0x8000) != 0;
}

// Latin-1 characters are their own keysym ('A' is 0x41). Others use their legacy keysym if the
// table has one, else 0x01000000 plus the code: U+4E2D without a row gives 0x01004e2d. The binary
// search needs the table sorted.
UINT32 UnicodeToKeySym(wchar_t c) {
  unsigned u = static_cast<unsigned>(c);
  if ((u >= 32 && u <= 126) || (u >= 160 && u <= 255)) return u;
  const CharRow* end = kLegacyKeySyms + sizeof(kLegacyKeySyms) / sizeof(kLegacyKeySyms[0]);
  const CharRow* row = std::lower_bound(
      kLegacyKeySyms, end, u, [](const CharRow& r, unsigned value) { return r.character < value; });
  if (row != end && row->character == u) return row->keysym;
  return 0x01000000u + u;
}

// 0 means that the key is not special and has to be translated by the layout.
UINT32 SpecialKeySym(UINT virtualKey) {
  for (const KeyRow& row : kSpecialKeys)
    if (row.virtualKey == virtualKey) return row.keysym;
  return 0;
}

RfbKeySym::RfbKeySym(RfbKeySymListener* listener, std::unique_ptr<KeyboardLayoutPort> layout)
    : listener_(listener), layout_(std::move(layout)) {
  if (!layout_) layout_ = std::make_unique<SystemKeyboardLayout>();
}

RfbKeySym::~RfbKeySym() = default;

// Returns a negative number for a dead key, 0 for no character, else a count that never exceeds
// the buffer.
int RfbKeySym::translate(UINT virtualKey, const BYTE state[256], wchar_t* buffer, int size) {
  int n = layout_->toUnicode(virtualKey, state, buffer, size);
  // A positive count may still carry a dead key's state; the second call gives the final text.
  if (n > 0) n = layout_->toUnicode(virtualKey, state, buffer, size);
  return std::min(n, size);
}

// Key repeats would add the same keysym again, so each is kept once. currentKey_ must already name
// the key being handled.
void RfbKeySym::remember(UINT32 keysym) {
  std::vector<UINT32>& sent = sentByKey_[currentKey_];
  if (std::find(sent.begin(), sent.end(), keysym) == sent.end()) sent.push_back(keysym);
}

// Larger codes are dropped because the code indexes the state arrays and sentByKey_.
void RfbKeySym::processKeyEvent(UINT virtualKey, LPARAM keyData) {
  if (virtualKey > 255) return;
  currentKey_ = virtualKey;
  keyEvent(virtualKey, keyData);
  // A key-up releases every character its key-down sent, also when the layout has since
  // turned the key into another character.
  if (keyData & kKeyUpBit) {
    // Shift+A sends 0x41. If Shift goes up first, the key-up translates to 0x61, which is not held
    // and is dropped; this loop then releases 0x41.
    std::vector<UINT32> left;
    left.swap(sentByKey_[virtualKey]);
    for (UINT32 keysym : left)
      if (held_.count(keysym)) sendVerifiedKeyEvent(keysym, false);
  }
}

void RfbKeySym::keyEvent(UINT v, LPARAM d) {
  if (v == VK_LWIN || v == VK_RWIN) return;
  const bool down = (d & kKeyUpBit) == 0;
  const bool ctrl = IsDown(ownState_, VK_LCONTROL) || IsDown(ownState_, VK_RCONTROL);
  bool alt;
  // Ctrl+Delete is sent as Ctrl+Alt+Delete: a left Alt press goes before the Delete event and its
  // release after it, on Delete's key-down and key-up alike.
  const bool ctrlDelete = ctrl && v == VK_DELETE;
  if (ctrlDelete) {
    alt = true;
    keyEvent(VK_LMENU, d & ~kKeyUpBit);
  } else {
    alt = IsDown(ownState_, VK_LMENU) || IsDown(ownState_, VK_RMENU);
  }
  const bool shift = IsDown(ownState_, VK_LSHIFT) || IsDown(ownState_, VK_RSHIFT);
  const bool caps = layout_->isToggled(VK_CAPITAL);

  // Stored under the code as it came, before the sided code replaces it: the layout looks at the
  // plain VK_SHIFT, VK_CONTROL and VK_MENU, while ownState_ needs the sides.
  layoutState_[v] = down ? 0x80 : 0;
  layoutState_[VK_CAPITAL] = caps ? 1 : 0;

  const bool extended = (d & kExtendedBit) != 0;
  if (v == VK_CONTROL) v = extended ? VK_RCONTROL : VK_LCONTROL;
  if (v == VK_MENU) v = extended ? VK_RMENU : VK_LMENU;
  if (v == VK_SHIFT) v = extended ? VK_RSHIFT : VK_LSHIFT;
  ownState_[v] = down ? 0x80 : 0;

  UINT32 keysym = SpecialKeySym(v);
  if (keysym != 0) {
    // The extended bit tells the keypad's Enter from the main one.
    if (keysym == kXkReturn && extended) keysym = kXkKpEnter;
    sendKeySymEvent(keysym, down);
  } else {
    wchar_t chars[20];
    int n = translate(v, layoutState_, chars, 20);
    if (n == 0) {
      // Control or Alt left no character: try the key without them.
      BYTE plain[256];
      std::memcpy(plain, layoutState_, sizeof(plain));
      for (int k : {VK_CONTROL, VK_MENU, VK_LCONTROL, VK_RCONTROL, VK_LMENU, VK_RMENU})
        plain[k] = 0;
      wchar_t one[20];
      // Shift and Caps Lock still count here. On a US layout Ctrl+1 has no character, so 0x31 is
      // sent while Control is down on the server. A dead key or several characters send nothing.
      if (translate(v, plain, one, 20) == 1) {
        if (down) remember(UnicodeToKeySym(one[0]));
        sendKeySymEvent(UnicodeToKeySym(one[0]), down);
      }
    } else if (n < 0) {
      // The dead key itself sends nothing. While the flag is set, a key that gives a single
      // character is also held back above, because its WM_CHAR brings the composed character to
      // processCharEvent.
      if (down) deadKeyPending_ = true;
    } else if (!(n == 1 && deadKeyPending_)) {
      sendCharacters(chars, n, down, ctrl, alt, shift);
    }
  }

  if (ctrlDelete) keyEvent(VK_LMENU, d | kKeyUpBit);
}

void RfbKeySym::sendCharacters(const wchar_t* chars, int count, bool down, bool ctrl, bool alt,
                               bool shift) {
  static const int kAltGrKeys[] = {VK_LCONTROL, VK_RCONTROL, VK_LMENU, VK_RMENU};
  // Windows reports AltGr as Ctrl plus Alt. Both are released around the characters, so that
  // AltGr+Q on a German layout arrives as a plain '@' and not as Ctrl+Alt+'@'. ownState_ is not
  // changed, so the second loop presses the same keys again.
  const bool altGr = ctrl && alt;
  if (altGr)
    for (int k : kAltGrKeys)
      if (IsDown(ownState_, k)) sendKeySymEvent(SpecialKeySym(k), false);
  for (int i = 0; i < count; ++i) {
    unsigned c = static_cast<unsigned>(chars[i]);
    // Turns a control character back into its key, since the server already has Control down:
    // Ctrl+C gives 3 + 96 = 'c', with Shift 3 + 64 = 'C', and Ctrl+[ gives 27 + 64 = '['.
    if (ctrl && !alt && c < 32) c = (c == 0 || c > 26 || shift) ? c + 64 : c + 96;
    UINT32 keysym = UnicodeToKeySym(static_cast<wchar_t>(c));
    if (down) remember(keysym);
    sendKeySymEvent(keysym, down);
  }
  if (altGr)
    for (int k : kAltGrKeys)
      if (IsDown(ownState_, k)) sendKeySymEvent(SpecialKeySym(k), true);
}

// Ignored without a pending dead key, because the key-down has already sent the character. Press
// and release go out together, as no later key-up would release the composed character.
void RfbKeySym::processCharEvent(wchar_t c, LPARAM) {
  if (!deadKeyPending_) return;
  deadKeyPending_ = false;
  UINT32 keysym = UnicodeToKeySym(c);
  sendKeySymEvent(keysym, true);
  sendKeySymEvent(keysym, false);
}

// An unsided code is down when either side is, and counts as the left key here. With only right
// Ctrl held, left Ctrl is pressed first, then right Ctrl, and the later VK_LCONTROL entry releases
// the left one again; the sided codes must therefore come after the unsided one.
void RfbKeySym::processFocusRestoration() {
  static const int kModifiers[] = {VK_CONTROL, VK_RCONTROL, VK_LCONTROL, VK_MENU,  VK_RMENU,
                                   VK_LMENU,   VK_SHIFT,    VK_RSHIFT,   VK_LSHIFT};
  for (int vk : kModifiers) {
    BYTE physical = layout_->isPhysicallyDown(vk) ? 0x80 : 0;
    layoutState_[vk] = physical;
    int own = vk == VK_CONTROL ? VK_LCONTROL
              : vk == VK_MENU  ? VK_LMENU
              : vk == VK_SHIFT ? VK_LSHIFT
                               : vk;
    if (ownState_[own] != physical) {
      ownState_[own] = physical;
      sendKeySymEvent(SpecialKeySym(static_cast<UINT>(vk)), physical != 0);
    }
  }
}

void RfbKeySym::processFocusLoss() {
  for (int vk : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_LSHIFT, VK_RSHIFT, VK_LCONTROL, VK_RCONTROL,
                 VK_LMENU, VK_RMENU})
    layoutState_[vk] = 0;
  // Every key the server holds from us goes up, not only the modifiers: a letter held while
  // the focus left would otherwise repeat on the server.
  std::set<UINT32> held;
  // Emptied before the listener is called, so that the releases go out once.
  held.swap(held_);
  for (UINT32 keysym : held)
    if (listener_) listener_->onRfbKeySymEvent(keysym, false);
  // With this state cleared, processFocusRestoration sees a modifier that is still held as a
  // change and presses it again.
  std::memset(ownState_, 0, sizeof(ownState_));
  for (auto& keys : sentByKey_) keys.clear();
  // The releases above bypass sendKeySymEvent, which otherwise resets these.
  altSentAs_[0] = altSentAs_[1] = 0;
  deadKeyPending_ = false;
}

void RfbKeySym::sendKeySymEvent(UINT32 keysym, bool down) {
  if (keysym == kXkAltL || keysym == kXkAltR) {
    // A held Alt (repeats and its key-up) stays what it went down as: Scroll Lock may have
    // changed in between.
    const int side = keysym == kXkAltL ? 0 : 1;
    // Scroll Lock is consulted only when this side is not yet down: on sends Meta, off sends Alt.
    // The key-up clears the entry, so the next press decides anew.
    if (altSentAs_[side])
      keysym = altSentAs_[side];
    else if (layout_->isToggled(VK_SCROLL))
      keysym = side == 0 ? kXkMetaL : kXkMetaR;
    altSentAs_[side] = down ? keysym : 0;
  }
  sendVerifiedKeyEvent(keysym, down);
}

// A repeated press is passed on each time, although held_ keeps one entry. Two keys with the same
// keysym share that entry: the first release goes out and the second is dropped.
void RfbKeySym::sendVerifiedKeyEvent(UINT32 keysym, bool down) {
  if (down) {
    held_.insert(keysym);
  } else if (held_.erase(keysym) == 0) {
    return;  // never sent down: the server holds nothing to release
  }
  if (listener_) listener_->onRfbKeySymEvent(keysym, down);
}

}  // namespace vnc
