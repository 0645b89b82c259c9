// Client-to-server messages as the bytes the sender writes (internal).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "platform/rfb/frame_buffer.h"

namespace rfb {

// Big-endian appenders.
void Put8(std::string* m, UINT8 v);
void Put16(std::string* m, UINT16 v);
void Put32(std::string* m, UINT32 v);

std::string SetPixelFormatMessage(const PixelFormat& format);
std::string SetEncodingsMessage(const std::vector<INT32>& encodings);
std::string UpdateRequestMessage(bool incremental, int width, int height);  // whole picture
std::string KeyEventMessage(bool down, UINT32 keysym);
std::string PointerEventMessage(UINT8 mask, UINT16 x, UINT16 y);
std::string CutTextMessage(const std::wstring& text);  // Latin-1; other characters dropped

}  // namespace rfb
