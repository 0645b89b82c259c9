#include "platform/rfb/jpeg_rect.h"

// clang-format off
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <vector>

namespace rfb {
namespace {

enum class JpegResult { kOk, kDamaged, kNotBaseline, kWrongSize, kStopped };

struct ErrorManager {
  jpeg_error_mgr base;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void OnError(j_common_ptr cinfo) {
  ErrorManager* e = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, e->message);
  longjmp(e->jump, 1);
}

// A Tight server's JPEG is well formed: a warning (corrupt or truncated data, which libjpeg
// would paper over with grey) ends the decode as an error.
void OnMessage(j_common_ptr cinfo, int level) {
  if (level < 0) OnError(cinfo);
}

// Only plain data lives in this frame: longjmp skips destructors. line holds one row.
JpegResult Decode(const unsigned char* data, size_t size, int width, int height, JpegRowSink* sink,
                  uint32_t* line, ErrorManager* err) {
  jpeg_decompress_struct cinfo;
  cinfo.err = jpeg_std_error(&err->base);
  err->base.error_exit = OnError;
  err->base.emit_message = OnMessage;
  err->message[0] = '\0';
  if (setjmp(err->jump)) {
    jpeg_destroy_decompress(&cinfo);
    return JpegResult::kDamaged;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  if (static_cast<int>(cinfo.image_width) != width ||
      static_cast<int>(cinfo.image_height) != height) {
    jpeg_destroy_decompress(&cinfo);
    return JpegResult::kWrongSize;
  }
  // Progressive scans cost time without bound; Tight servers send baseline JPEG.
  if (cinfo.progressive_mode) {
    jpeg_destroy_decompress(&cinfo);
    return JpegResult::kNotBaseline;
  }
  cinfo.out_color_space = JCS_EXT_BGRX;  // 0xXXRRGGBB in a little-endian word
  jpeg_start_decompress(&cinfo);
  while (cinfo.output_scanline < cinfo.output_height) {
    const int y = static_cast<int>(cinfo.output_scanline);
    JSAMPROW row = reinterpret_cast<JSAMPROW>(line);
    jpeg_read_scanlines(&cinfo, &row, 1);
    for (int x = 0; x < width; ++x) line[x] &= 0x00FFFFFFu;  // while the line is in the cache
    if (!sink->row(y, line)) {
      jpeg_abort_decompress(&cinfo);
      jpeg_destroy_decompress(&cinfo);
      return JpegResult::kStopped;
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return JpegResult::kOk;
}

}  // namespace

bool DecodeJpegRect(const unsigned char* data, size_t size, int width, int height,
                    JpegRowSink* sink, std::wstring* reason, bool* stopped) {
  *stopped = false;
  if (width <= 0 || height <= 0 || size == 0) {
    *reason = L"The server sent an empty JPEG rectangle.";
    return false;
  }
  ErrorManager err;
  std::vector<uint32_t> line(static_cast<size_t>(width));
  switch (Decode(data, size, width, height, sink, line.data(), &err)) {
    case JpegResult::kOk:
      return true;
    case JpegResult::kStopped:
      *stopped = true;
      *reason = L"The connection was closed.";
      return false;
    case JpegResult::kWrongSize:
      *reason = L"The server's JPEG rectangle has other dimensions than its rectangle.";
      return false;
    case JpegResult::kNotBaseline:
      *reason = L"The server's JPEG rectangle is not a baseline JPEG.";
      return false;
    case JpegResult::kDamaged:
      break;
  }
  std::wstring text;
  for (const char* p = err.message; *p; ++p) text.push_back(static_cast<unsigned char>(*p));
  *reason = L"The server's JPEG rectangle cannot be decoded";
  *reason += text.empty() ? L"." : L": " + text + L".";
  return false;
}

}  // namespace rfb
