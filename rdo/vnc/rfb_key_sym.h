// Turns Windows key and character messages into RFB key events (X keysyms with a down
// flag) through the current keyboard layout.
//
// Thread: one object per framebuffer window, used on that window's thread only.
#pragma once

#include <windows.h>

#include <memory>
#include <set>
#include <vector>

namespace vnc {

// Receiver of the translated key events (the framebuffer window).
class RfbKeySymListener {
 public:
  virtual ~RfbKeySymListener() = default;
  virtual void onRfbKeySymEvent(UINT32 keysym, bool down) = 0;
};

// The keyboard layout and key state calls the translator makes, behind one seam so that tests
// can give a fixed layout.
class KeyboardLayoutPort {
 public:
  virtual ~KeyboardLayoutPort() = default;
  // ToUnicodeEx with the current thread's layout, scan code 0 and flags 0.
  virtual int toUnicode(UINT virtualKey, const BYTE keyState[256], wchar_t* buffer, int size) = 0;
  // The toggle bit of a key's state (Caps Lock, Scroll Lock).
  virtual bool isToggled(int virtualKey) = 0;
  // Whether the key is physically held now.
  virtual bool isPhysicallyDown(int virtualKey) = 0;
};

// The system's own layout and key state.
class SystemKeyboardLayout : public KeyboardLayoutPort {
 public:
  int toUnicode(UINT virtualKey, const BYTE keyState[256], wchar_t* buffer, int size) override;
  bool isToggled(int virtualKey) override;
  bool isPhysicallyDown(int virtualKey) override;
};

// Keysyms used by name.
enum : UINT32 {
  kXkShiftL = 0xffe1,
  kXkShiftR = 0xffe2,
  kXkControlL = 0xffe3,
  kXkControlR = 0xffe4,
  kXkMetaL = 0xffe7,
  kXkMetaR = 0xffe8,
  kXkAltL = 0xffe9,
  kXkAltR = 0xffea,
  kXkSuperL = 0xffeb,
  kXkSuperR = 0xffec,
  kXkReturn = 0xff0d,
  kXkKpEnter = 0xff8d,
  kXkDelete = 0xffff,
};

// The keysym of a character: 32-126 and 160-255 are their own, characters with a legacy
// keysym take it, every other character c is 0x01000000 + c.
UINT32 UnicodeToKeySym(wchar_t c);
// The keysym of a key in the special keys table; 0 when the key is not in it.
UINT32 SpecialKeySym(UINT virtualKey);

class RfbKeySym {
 public:
  // listener: borrowed, outlives this object. layout: owned; null uses the system's.
  explicit RfbKeySym(RfbKeySymListener* listener, std::unique_ptr<KeyboardLayoutPort> layout = {});
  virtual ~RfbKeySym();
  RfbKeySym(const RfbKeySym&) = delete;
  RfbKeySym& operator=(const RfbKeySym&) = delete;

  // WM_KEYDOWN / WM_KEYUP / WM_SYSKEYDOWN / WM_SYSKEYUP: the virtual key and the lParam.
  void processKeyEvent(UINT virtualKey, LPARAM keyData);
  // WM_CHAR / WM_SYSCHAR: only used while a dead key is pending.
  void processCharEvent(wchar_t c, LPARAM keyData);
  // Focus came back: re-sync the modifiers with the physical keys.
  void processFocusRestoration();
  // Focus went away: every key the server holds down from us is released.
  void processFocusLoss();

 protected:
  // Applies the Meta rule (Alt with Scroll Lock on), then passes the key on.
  virtual void sendKeySymEvent(UINT32 keysym, bool down);
  // Hands the key to the listener, keeping track of what the server holds down: a key-up for a
  // keysym that was not sent down is dropped.
  virtual void sendVerifiedKeyEvent(UINT32 keysym, bool down);

 private:
  void keyEvent(UINT virtualKey, LPARAM keyData);
  void sendCharacters(const wchar_t* chars, int count, bool down, bool ctrl, bool alt, bool shift);
  void remember(UINT32 keysym);  // a character keysym the current key sent down
  int translate(UINT virtualKey, const BYTE state[256], wchar_t* buffer, int size);

  RfbKeySymListener* listener_;                 // borrowed
  std::unique_ptr<KeyboardLayoutPort> layout_;  // owned
  BYTE layoutState_[256] = {};
  BYTE ownState_[256] = {};
  bool deadKeyPending_ = false;
  // Keysyms held down on the server by us.
  std::set<UINT32> held_;
  // The character keysyms each key sent down, so its key-up releases them even when the
  // layout now gives another character (Shift released first).
  std::vector<UINT32> sentByKey_[256];
  UINT currentKey_ = 0;  // the key being processed
  // The keysym (Alt or Meta) that left and right Alt went down as; 0 while up.
  UINT32 altSentAs_[2] = {0, 0};
};

}  // namespace vnc
