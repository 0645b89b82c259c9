/*
 * Builds an animated GIF as one byte string. MakeGif first looks for the finest colour rounding at
 * which the frames share one table, then writes the header, the table, the loop extension and, for
 * each frame, a control block and its pixels. The same blending and rounding run when the table is
 * filled and when pixels are looked up, so each lookup finds its entry.
 */
#include "platform/uikit/tests/uikit_gif_util.h"

#include <algorithm>
#include <map>

namespace kit_test {

namespace {

// Low byte first, as GIF requires: 300 becomes 0x2C 0x01. Bits above the sixteenth are dropped, so
// sizes and delays must stay within 65535.
void Put16(std::string& s, unsigned v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}

// Adding 127 rounds the division. 0x80FF0000 over white gives 0xFF7F7F, and the result carries no
// alpha.
uint32_t OverMatte(uint32_t argb, uint32_t matte) {
  const unsigned a = argb >> 24;
  auto ch = [&](int shift) {
    const unsigned s = (argb >> shift) & 0xFF, m = (matte >> shift) & 0xFF;
    return ((s * a + m * (255 - a) + 127) / 255) << shift;
  };
  return ch(16) | ch(8) | ch(0);
}

// Rounds each channel to the nearest multiple of 2^bits: with 3 bits, 100 becomes 104, and 252
// would become 256 and is capped at 255.
uint32_t Coarsen(uint32_t rgb, int bits) {
  if (bits == 0) return rgb;
  auto ch = [&](int shift) {
    unsigned v = (rgb >> shift) & 0xFF;
    const unsigned step = 1u << bits;
    v = (v + step / 2) / step * step;
    return (v > 255 ? 255u : v) << shift;
  };
  return ch(16) | ch(8) | ch(0);
}

// LZW data of 8-bit codes, written without compression: a clear code every 254 literals keeps
// every code 9 bits wide, which any decoder reads.
std::string LiteralLzw(const std::vector<uint8_t>& indexes) {
  std::string out;
  uint32_t acc = 0;
  int bits = 0;
  auto emit = [&](unsigned code) {
    acc |= code << bits;
    bits += 9;
    while (bits >= 8) {
      out += static_cast<char>(acc & 0xFF);
      acc >>= 8;
      bits -= 8;
    }
  };
  const unsigned clear = 256, end = 257;
  int run = 0;
  emit(clear);
  for (uint8_t index : indexes) {
    // A decoder adds a table entry for each code after the first one, so 254 literals fill 258 to
    // 510. One step short of 512, the codes are still 9 bits wide.
    if (run == 254) {
      emit(clear);
      run = 0;
    }
    emit(index);
    ++run;
  }
  emit(end);
  if (bits > 0) out += static_cast<char>(acc & 0xFF);
  return out;
}

}  // namespace

std::string MakeGif(int width, int height, const std::vector<GifFrame>& frames, uint32_t matte) {
  // Palette: index 0 is transparent, the colours follow.
  std::map<uint32_t, uint8_t> palette;
  int bits = 0;
  // The loop ends by 8 bits at the latest: each channel is then 0 or 255, which leaves at most
  // eight colours.
  for (;; ++bits) {
    palette.clear();
    bool fits = true;
    for (const GifFrame& f : frames) {
      for (uint32_t px : f.argb) {
        if ((px >> 24) < 128) continue;
        const uint32_t c = Coarsen(OverMatte(px, matte), bits);
        if (palette.count(c) != 0) continue;
        if (palette.size() == 255) {
          fits = false;
          break;
        }
        palette.emplace(c, static_cast<uint8_t>(palette.size() + 1));
      }
      if (!fits) break;
    }
    if (fits) break;
  }
  std::string gif = "GIF89a";
  Put16(gif, width);
  Put16(gif, height);
  gif += static_cast<char>(0xF7);  // global table of 256 entries
  gif += '\0';                     // background: the transparent entry
  gif += '\0';
  std::string table(768, '\0');
  for (const auto& entry : palette) {
    table[entry.second * 3] = static_cast<char>((entry.first >> 16) & 0xFF);
    table[entry.second * 3 + 1] = static_cast<char>((entry.first >> 8) & 0xFF);
    table[entry.second * 3 + 2] = static_cast<char>(entry.first & 0xFF);
  }
  gif += table;
  gif += "\x21\xFF\x0BNETSCAPE2.0\x03\x01";
  gif += std::string("\x00\x00\x00", 3);  // loop for ever
  for (const GifFrame& f : frames) {
    gif += "\x21\xF9\x04";
    // Clearing each frame keeps its pixels from showing through the transparent parts of the next.
    gif += static_cast<char>((2 << 2) | 1);  // restore to background; entry 0 transparent
    Put16(gif, f.delayCs);
    gif += '\0';
    gif += '\0';
    gif += '\x2C';
    Put16(gif, 0);
    Put16(gif, 0);
    Put16(gif, width);
    Put16(gif, height);
    gif += '\0';
    gif += '\x08';
    std::vector<uint8_t> indexes;
    indexes.reserve(f.argb.size());
    for (uint32_t px : f.argb) {
      // The rounding must be the one the table was built with; operator[] would quietly add a
      // missing colour as index 0.
      indexes.push_back((px >> 24) < 128 ? 0 : palette[Coarsen(OverMatte(px, matte), bits)]);
    }
    const std::string data = LiteralLzw(indexes);
    // Data goes out in blocks led by a length byte: 600 bytes become 255, 255 and 90, and a zero
    // length ends them.
    for (size_t pos = 0; pos < data.size(); pos += 255) {
      const size_t n = std::min<size_t>(255, data.size() - pos);
      gif += static_cast<char>(n);
      gif.append(data, pos, n);
    }
    gif += '\0';
  }
  gif += ';';
  return gif;
}

}  // namespace kit_test
