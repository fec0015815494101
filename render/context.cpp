#include "render/context.h"

#include <algorithm>

namespace render {

engine::Image Image::ToInternalImage() const { return engine::Image{renBuf_, Data(), width_, height_}; }

Image NewImage(PixelBuffer buf, int width, int height, int stride) {
  Image img;
  img.data_ = std::move(buf);
  img.width_ = width;
  img.height_ = height;
  img.stride_ = stride;
  img.renBuf_ = RenderingBuffer(img.Data(), width, height, stride);
  return img;
}

StandardImage StandardImage::SubImage(int x0, int y0, int x1, int y1) const {
  StandardImage sub = *this;
  sub.minX = std::max(x0, minX);
  sub.minY = std::max(y0, minY);
  sub.maxX = std::min(x1, maxX);
  sub.maxY = std::min(y1, maxY);
  if (sub.Width() == 0 || sub.Height() == 0) {
    sub.pix = {};
    return sub;
  }
  const std::int64_t offset =
      static_cast<std::int64_t>(sub.minY - minY) * stride + static_cast<std::int64_t>(sub.minX - minX) * 4;
  sub.pix = offset >= 0 && offset < static_cast<std::int64_t>(pix.size())
                ? pix.subspan(static_cast<std::size_t>(offset))
                : std::span<const std::uint8_t>();
  return sub;
}

std::array<std::uint32_t, 4> StandardImage::RGBA64(int x, int y) const {
  const std::int64_t offset = static_cast<std::int64_t>(y - minY) * stride + static_cast<std::int64_t>(x - minX) * 4;
  if (offset < 0 || offset + 4 > static_cast<std::int64_t>(pix.size())) {
    return {0, 0, 0, 0};
  }
  const std::uint8_t* p = pix.data() + offset;
  const std::uint32_t a = p[3];
  std::array<std::uint32_t, 4> c{};
  for (int i = 0; i < 3; ++i) {
    c[static_cast<std::size_t>(i)] = layout == Layout::NRGBA ? p[i] * 257u * a / 255u : p[i] * 257u;
  }
  c[3] = a * 257u;
  return c;
}

Image NewImageFromStandardImage(const StandardImage& img) {
  const int w = img.Width();
  const int h = img.Height();
  auto buf = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  std::uint8_t* out = buf->data();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x, out += 4) {
      const auto c = img.RGBA64(img.minX + x, img.minY + y);
      for (std::size_t i = 0; i < 4; ++i) {
        out[i] = static_cast<std::uint8_t>(c[i] >> 8);
      }
    }
  }
  return NewImage(std::move(buf), w, h, w * 4);
}

Graphics2D::Graphics2D() : impl_(std::make_unique<engine::Graphics2D>()) {}

void Graphics2D::Attach(PixelBuffer buf, int width, int height, int stride) {
  attachedBuffer_ = std::move(buf);
  const std::span<std::uint8_t> bytes =
      attachedBuffer_ ? std::span<std::uint8_t>(*attachedBuffer_) : std::span<std::uint8_t>();
  impl_->Attach(bytes, width, height, stride);
}

void Graphics2D::ClearAll(Color c) {
  impl_->ClearAll(c);
  impl_->ResetPath();
}

Status Graphics2D::TransformImageSimple(const Image* img, double dstX1, double dstY1, double dstX2, double dstY2) {
  if (img == nullptr) {
    return impl_->TransformImageSimple(nullptr, dstX1, dstY1, dstX2, dstY2);
  }
  const engine::Image internal = img->ToInternalImage();
  return impl_->TransformImageSimple(&internal, dstX1, dstY1, dstX2, dstY2);
}

Context NewContext(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  Context ctx;
  auto buf = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(width) *
                                                         static_cast<std::size_t>(height) * 4);
  ctx.graphics2d_.Attach(buf, width, height, width * 4);
  ctx.image_ = NewImage(std::move(buf), width, height, width * 4);
  ctx.width_ = width;
  ctx.height_ = height;
  ctx.lineWidth_ = 1;
  engine::Graphics2D& engine = ctx.graphics2d_.Engine();
  engine.FillColor(Black);
  engine.LineColor(Black);
  engine.LineWidth(ctx.lineWidth_);
  return ctx;
}

}  // namespace render
