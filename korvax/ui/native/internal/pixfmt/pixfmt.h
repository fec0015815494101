// Conversion of RGBA frames into the byte layout of an X11 Z-pixmap image.
//
// The window layer describes the server's pixel format in a Visual, owns the
// destination buffer and uploads the converted rows; this library has no
// state and no X11 dependency.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

namespace korvax::native::pixfmt {

// A fixed error kind and its text. Errors are compared by kind, so callers
// can tell them apart without looking at the text.
struct ErrorKind {
    std::string_view text;
};

inline constexpr ErrorKind ErrFormat{"pixfmt: unsupported pixel format"};
inline constexpr ErrorKind ErrDestinationTooSmall{"pixfmt: destination too small"};
inline constexpr ErrorKind ErrSourceTooSmall{"pixfmt: source image too small"};

struct Error {
    const ErrorKind* kind;

    [[nodiscard]] std::string_view Text() const { return kind->text; }
    [[nodiscard]] bool Is(const ErrorKind& k) const { return kind == &k; }
};

struct Point {
    int X = 0;
    int Y = 0;
};

struct Rectangle {
    Point Min;
    Point Max;
};

// An RGBA image: pixel (x, y) of Rect starts at
// (y - Rect.Min.Y) * Stride + (x - Rect.Min.X) * 4 in Pix and holds R, G, B, A.
struct RGBA {
    std::span<const std::uint8_t> Pix;
    int Stride = 0;
    Rectangle Rect;
};

// One destination pixel format, as the X server describes it.
struct Visual {
    std::uint8_t Depth = 0;
    std::uint8_t BitsPerPixel = 0;
    std::uint8_t ScanlinePad = 0;  // in bits; 0 means 32
    bool MSBFirst = false;
    std::uint32_t Red = 0;
    std::uint32_t Green = 0;
    std::uint32_t Bl = 0;

    // Bits no colour mask covers, set in every pixel of a depth-32 visual so
    // that the compositor treats it as opaque.
    [[nodiscard]] std::uint32_t Opaque() const;

    // The 32-bit little-endian BGRX layout, converted by a byte shuffle.
    [[nodiscard]] bool Fast() const;

    // Bytes per destination row of the given width, scanline padding included.
    [[nodiscard]] std::int64_t Stride(int width) const;

    [[nodiscard]] std::uint32_t Pixel(std::uint8_t r, std::uint8_t g, std::uint8_t b) const;

    // Fills destination rows [y0, y1) of a width x height frame from src,
    // scaling src to that size by nearest-neighbour sampling. On error
    // nothing is written. Padding bytes and rows outside the range keep
    // their contents.
    [[nodiscard]] std::expected<void, Error> Convert(std::span<std::uint8_t> dst, const RGBA& src, int width,
                                                     int height, int y0, int y1) const;
};

// Scales an 8-bit value to the field of mask, rounded to the nearest level.
[[nodiscard]] std::uint32_t Channel(std::uint32_t mask, std::uint8_t value);

// Source column for each of width destination columns.
[[nodiscard]] std::vector<int> sampleMap(int sourceWidth, int width);

// The source row shown on destination row y of a frame height rows high:
// source width * 4 bytes. Empty when that row does not lie inside src.Pix.
[[nodiscard]] std::span<const std::uint8_t> sourceRow(const RGBA& src, int height, int y);

}  // namespace korvax::native::pixfmt
