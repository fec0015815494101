/*
 * Checks the buffer, opens the file and writes the rows with libpng. Failures come back as error
 * strings, and the file is closed by its owner on each return path.
 */
#include "render/png_writer.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace render {

std::expected<void, std::string> WritePng(const std::string& path, std::span<const std::uint8_t> pixels, int width,
                                          int height, int stride) {
  // The last row needs only its pixels, not a full stride: 3 × 2 pixels with stride 16 need 16 +
  // 12 = 28 bytes.
  if (width < 1 || height < 1 || stride < width * 4 ||
      pixels.size() < static_cast<std::size_t>(height - 1) * static_cast<std::size_t>(stride) +
                          static_cast<std::size_t>(width) * 4) {
    return std::unexpected("png: no pixels or buffer too short");
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) {
    return std::unexpected("png: cannot open " + path);
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return std::unexpected("png: out of memory");
  }
  // Built before setjmp, because libpng reports errors with longjmp, which must not jump past a
  // destructor.
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    rows[static_cast<std::size_t>(y)] =
        const_cast<png_bytep>(pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride));
  }
  // Control returns here with a non-zero value when a libpng call below fails, so this has to come
  // before them.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return std::unexpected("png: write failed for " + path);
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return {};
}

}  // namespace render
