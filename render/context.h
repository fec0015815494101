#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "render/basics.h"
#include "render/color.h"
#include "render/graphics2d.h"
#include "render/image.h"

namespace render {

// Pixel bytes shared by the images and contexts that view them.
using PixelBuffer = std::shared_ptr<std::vector<std::uint8_t>>;

// RGBA pixels (premultiplied on the drawing road) over a shared buffer.
class Image {
 public:
  Image() = default;

  // An engine image over the same bytes.
  engine::Image ToInternalImage() const;

  // The pixel bytes; empty for an image without data.
  std::span<std::uint8_t> Data() const { return data_ ? std::span<std::uint8_t>(*data_) : std::span<std::uint8_t>(); }
  const PixelBuffer& Buffer() const { return data_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int Stride() const { return stride_; }

 private:
  friend Image NewImage(PixelBuffer buf, int width, int height, int stride);

  RenderingBuffer renBuf_;
  PixelBuffer data_;
  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
};

// Wraps buf (no copy) as an image of that geometry.
Image NewImage(PixelBuffer buf, int width, int height, int stride);

// A decoded 8-bit image as a decoder hands it over: pixel (x, y) of the bounds
// minX ≤ x < maxX, minY ≤ y < maxY starts at byte (y − minY)·stride + (x − minX)·4
// of pix, in the order R, G, B, A.
struct StandardImage {
  enum class Layout {
    RGBA,   // alpha-premultiplied
    NRGBA,  // straight alpha
  };

  Layout layout = Layout::NRGBA;
  int minX = 0;
  int minY = 0;
  int maxX = 0;
  int maxY = 0;
  int stride = 0;
  std::span<const std::uint8_t> pix;

  int Width() const { return maxX > minX ? maxX - minX : 0; }
  int Height() const { return maxY > minY ? maxY - minY : 0; }
  // The part of the image inside the rectangle, sharing its bytes.
  StandardImage SubImage(int x0, int y0, int x1, int y1) const;
  // The pixel as 16-bit premultiplied components; transparent black where
  // pix holds no bytes for it.
  std::array<std::uint32_t, 4> RGBA64(int x, int y) const;
};

// Copies img into a new premultiplied 8-bit RGBA image.
Image NewImageFromStandardImage(const StandardImage& img);

// The facade's drawing state over the engine.
class Graphics2D {
 public:
  Graphics2D();

  void Attach(PixelBuffer buf, int width, int height, int stride);
  // Sets every pixel to c unchanged and empties the path.
  void ClearAll(Color c);
  // Draws the whole image into the destination rectangle; an absent image
  // gives "image is nil".
  Status TransformImageSimple(const Image* img, double dstX1, double dstY1, double dstX2, double dstY2);

  engine::Graphics2D& Engine() { return *impl_; }

 private:
  std::unique_ptr<engine::Graphics2D> impl_;
  PixelBuffer attachedBuffer_;  // keeps the engine's surface alive
};

// An RGBA drawing surface that owns its pixel buffer.
class Context {
 public:
  void Clear(Color c) { graphics2d_.ClearAll(c); }
  Graphics2D& GetGraphics2D() { return graphics2d_; }
  const Image& GetImage() const { return image_; }
  void SetImageFilter(int filter) { graphics2d_.Engine().ImageFilter(filter); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  double LineWidth() const { return lineWidth_; }

 private:
  friend Context NewContext(int width, int height);

  Graphics2D graphics2d_;
  Image image_;
  int width_ = 0;
  int height_ = 0;
  double lineWidth_ = 1;
};

// A zero-filled (transparent black) width × height surface; negative sizes
// count as zero.
Context NewContext(int width, int height);

}  // namespace render
