/*
 * Wraps libjpeg's compress and decompress sequences for 32-bit pixels held in memory. Both
 * functions feed the library one row at a time and let its own scanline counter drive the loop.
 */
#include "platform/rfb/bench/bench_jpeg.h"

// clang-format off
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
// clang-format on

namespace rfb_bench {

std::vector<unsigned char> EncodeJpeg(const uint32_t* pixels, int width, int height, int quality) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  // The standard error manager ends the process on a fatal error, so no failure code comes back
  // from these calls.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  // A null buffer makes jpeg_mem_dest allocate and grow one itself; it belongs to the caller,
  // hence the free() below.
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = static_cast<JDIMENSION>(width);
  c.image_height = static_cast<JDIMENSION>(height);
  c.input_components = 4;
  // 0x00RRGGBB lies in little-endian memory as B, G, R, 0. jpeg_set_defaults reads this field, so
  // it is set first.
  c.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(const_cast<uint32_t*>(pixels) +
                                              static_cast<size_t>(c.next_scanline) * width);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<unsigned char> result(out, out + size);
  jpeg_destroy_compress(&c);
  std::free(out);
  return result;
}

bool DecodeJpeg(const unsigned char* data, size_t size, int width, int height, uint32_t* out) {
  jpeg_decompress_struct d;
  jpeg_error_mgr err;
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, data, static_cast<unsigned long>(size));
  jpeg_read_header(&d, TRUE);
  // Reading the header picks a default output format, so this override must follow it.
  d.out_color_space = JCS_EXT_BGRX;
  jpeg_start_decompress(&d);
  while (d.output_scanline < d.output_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(out + static_cast<size_t>(d.output_scanline) * width);
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  bool ok =
      static_cast<int>(d.output_width) == width && static_cast<int>(d.output_height) == height;
  jpeg_destroy_decompress(&d);
  return ok;
}

}  // namespace rfb_bench
