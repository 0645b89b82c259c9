/*
 * Each builder returns one complete RFB message as a byte string: a type byte, then its fields and
 * any padding in the order the protocol fixes. Wider fields go through the Put helpers, which
 * append the most significant byte first whatever the host's byte order. Nothing here keeps state
 * or sends; the caller writes the bytes out.
 */
#include "platform/rfb/client_messages.h"

namespace rfb {

void Put8(std::string* m, UINT8 v) { m->push_back(static_cast<char>(v)); }

void Put16(std::string* m, UINT16 v) {
  m->push_back(static_cast<char>(v >> 8));
  m->push_back(static_cast<char>(v));
}

void Put32(std::string* m, UINT32 v) {
  // 0x01020304 is appended as 01 02 03 04; s must stay signed, or the loop would never end.
  for (int s = 24; s >= 0; s -= 8) m->push_back(static_cast<char>(v >> s));
}

std::string SetPixelFormatMessage(const PixelFormat& format) {
  std::string m;
  Put8(&m, 0);
  Put8(&m, 0);
  Put16(&m, 0);
  Put8(&m, format.bpp);
  Put8(&m, format.depth);
  Put8(&m, format.bigEndian ? 1 : 0);
  Put8(&m, format.trueColour ? 1 : 0);
  Put16(&m, format.redMax);
  Put16(&m, format.greenMax);
  Put16(&m, format.blueMax);
  Put8(&m, format.redShift);
  Put8(&m, format.greenShift);
  Put8(&m, format.blueShift);
  m.append(3, '\0');
  return m;
}

std::string SetEncodingsMessage(const std::vector<INT32>& encodings) {
  std::string m;
  Put8(&m, 2);
  Put8(&m, 0);
  Put16(&m, static_cast<UINT16>(encodings.size()));
  for (INT32 e : encodings) Put32(&m, static_cast<UINT32>(e));
  return m;
}

std::string UpdateRequestMessage(bool incremental, int width, int height) {
  std::string m;
  Put8(&m, 3);
  Put8(&m, incremental ? 1 : 0);
  Put16(&m, 0);
  Put16(&m, 0);
  Put16(&m, static_cast<UINT16>(width));
  Put16(&m, static_cast<UINT16>(height));
  return m;
}

std::string KeyEventMessage(bool down, UINT32 keysym) {
  std::string m;
  Put8(&m, 4);
  Put8(&m, down ? 1 : 0);
  Put16(&m, 0);
  Put32(&m, keysym);
  return m;
}

std::string PointerEventMessage(UINT8 mask, UINT16 x, UINT16 y) {
  std::string m;
  Put8(&m, 5);
  Put8(&m, mask);
  Put16(&m, x);
  Put16(&m, y);
  return m;
}

std::string CutTextMessage(const std::wstring& text) {
  std::string latin1;
  for (wchar_t c : text)
    if (static_cast<unsigned>(c) <= 0xFF) latin1.push_back(static_cast<char>(c));
  std::string m;
  Put8(&m, 6);
  m.append(3, '\0');
  // Counted after the filtering above, so 'a', U+20AC, 'b' goes out as length 2 and two bytes.
  Put32(&m, static_cast<UINT32>(latin1.size()));
  m += latin1;
  return m;
}

}  // namespace rfb
