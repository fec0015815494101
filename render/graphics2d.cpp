#include "render/graphics2d.h"

#include <algorithm>
#include <cmath>
#include <variant>

namespace render::engine {
namespace {

constexpr std::size_t kSpanAllocatorCapacity = 256;

using SampleGenerator = std::variant<SpanImageFilterRGBANN, SpanImageFilterRGBABilinear, SpanImageFilterRGBA>;

// Every pixel present and fully opaque: then a fully covered destination
// pixel takes the sample as it is.
bool wholeAndOpaque(const Image& img) {
  if (img.width <= 0 || img.height <= 0 || img.Data.empty()) {
    return false;
  }
  const auto rowBytes = static_cast<std::size_t>(img.width) * 4;
  for (int y = 0; y < img.height; ++y) {
    const std::span<const std::uint8_t> row = img.renBuf.Row(y);
    if (row.size() < rowBytes) {
      return false;
    }
    for (std::size_t a = 3; a < rowBytes; a += 4) {
      if (row[a] != 255) {
        return false;
      }
    }
  }
  return true;
}

bool wholeNumber(double v) { return std::isfinite(v) && std::floor(v) == v && std::fabs(v) < 1 << 30; }

}  // namespace

Graphics2D::Graphics2D()
    : rasterizer_(RasterizerScanlineAA::kDefaultCellBlockLimit),
      imageFilterLUT_(NewImageFilterLUTWithFilter(BilinearFilter{}, true)),
      spanAllocator_(kSpanAllocatorCapacity) {}

void Graphics2D::Attach(std::span<std::uint8_t> buf, int width, int height, int stride) {
  rbuf_ = RenderingBuffer(buf, width, height, stride);
  // The formats view the previous surface; a zero-sized one gets none.
  pixfmt_.reset();
  renBasePre_.reset();
  transform_ = TransAffine{};
  lineWidth_ = 1;
  lineColor_ = Black;
  fillColor_ = White;
  ClipBox(0, 0, width, height);
  ImageFilter(1);
  masterAlpha_ = 1;
  antiAliasGamma_ = 1;
  initializeRendering();
  updateRasterizerGamma();
}

void Graphics2D::initializeRendering() {
  if (rbuf_.Width() < 1 || rbuf_.Height() < 1) {
    return;
  }
  pixfmt_.emplace(rbuf_);
  renBasePre_.emplace(PixFmtRGBA32Pre(rbuf_));
  ClipBox(clipBox_[0], clipBox_[1], clipBox_[2], clipBox_[3]);
  rasterizer_.Reset();
  rasterizer_.ClipBox(0, 0, rbuf_.Width(), rbuf_.Height());
}

void Graphics2D::ClipBox(double x1, double y1, double x2, double y2) {
  clipBox_ = {x1, y1, x2, y2};
  if (renBasePre_) {
    renBasePre_->ClipBox(TruncateToInt(x1), TruncateToInt(y1), TruncateToInt(x2), TruncateToInt(y2));
  }
  rasterizer_.ClipBox(x1, y1, x2, y2);
}

std::optional<std::array<int, 4>> Graphics2D::RendererClipBox() const {
  if (!renBasePre_) {
    return std::nullopt;
  }
  return renBasePre_->ClipBoxValue();
}

void Graphics2D::ClearAll(Color c) {
  if (pixfmt_) {
    pixfmt_->Clear(c);
  }
}

void Graphics2D::ImageFilter(int filter) {
  imageFilter_ = filter;
  if (filter != 0) {
    CalculateForFilterCode(imageFilterLUT_, filter);
  }
}

void Graphics2D::MasterAlpha(double a) {
  masterAlpha_ = a;
  updateRasterizerGamma();
}

void Graphics2D::AntiAliasGamma(double g) {
  antiAliasGamma_ = g;
  updateRasterizerGamma();
}

void Graphics2D::AntiAliasOff(bool off) {
  antiAliasOff_ = off;
  updateRasterizerGamma();
}

void Graphics2D::updateRasterizerGamma() {
  std::array<std::uint8_t, 256> gamma{};
  for (std::size_t i = 0; i < gamma.size(); ++i) {
    const double a = static_cast<double>(i) / 255.0;
    double v;
    if (a <= 0) {
      v = 0;
    } else if (antiAliasOff_ || a >= 1) {
      v = masterAlpha_;
    } else {
      v = std::pow(a, 1.0 / antiAliasGamma_) * masterAlpha_;
    }
    const double scaled = v * 255.0;
    gamma[i] = static_cast<std::uint8_t>(scaled > 0 ? std::min(scaled, 255.0) : 0.0);
  }
  rasterizer_.SetGamma(gamma);
}

Status Graphics2D::TransformImageSimple(const Image* img, double dstX1, double dstY1, double dstX2, double dstY2) {
  if (img == nullptr) {
    return std::unexpected(kErrImageNil);
  }
  return TransformImage(img, 0, 0, img->width, img->height, dstX1, dstY1, dstX2, dstY2);
}

Status Graphics2D::TransformImage(const Image* img, int imgX1, int imgY1, int imgX2, int imgY2, double dstX1,
                                  double dstY1, double dstX2, double dstY2) {
  if (img == nullptr) {
    return std::unexpected(kErrImageNil);
  }
  if (imgX1 < 0 || imgY1 < 0 || imgX2 > img->width || imgY2 > img->height) {
    return std::unexpected(kErrInvalidSourceRect);
  }
  setImagePathRect(dstX1, dstY1, dstX2, dstY2);
  return renderImage(*img, imgX1, imgY1, imgX2, imgY2, {dstX1, dstY1, dstX2, dstY1, dstX2, dstY2});
}

void Graphics2D::setImagePathRect(double x1, double y1, double x2, double y2) {
  path_.clear();
  path_.push_back({kPathCmdMoveTo, x1, y1});
  path_.push_back({kPathCmdLineTo, x2, y1});
  path_.push_back({kPathCmdLineTo, x2, y2});
  path_.push_back({kPathCmdLineTo, x1, y2});
  path_.push_back({kPathCmdEndPoly | kPathFlagClose, 0, 0});
}

void Graphics2D::addCurrentPathToRasterizer() {
  for (const Vertex& v : path_) {
    double x = v.x;
    double y = v.y;
    const unsigned low = v.cmd & 0x0F;
    if (low >= kPathCmdMoveTo && low < kPathCmdEndPoly) {
      transform_.Transform(x, y);
    }
    rasterizer_.AddVertex(v.cmd, x, y);
  }
}

Status Graphics2D::renderImage(const Image& img, int x1, int y1, int x2, int y2,
                               const std::array<double, 6>& parallelogram) {
  const std::array<double, 6> source{static_cast<double>(x1), static_cast<double>(y1), static_cast<double>(x2),
                                     static_cast<double>(y1), static_cast<double>(x2), static_cast<double>(y2)};
  TransAffine mtx = NewTransAffineParlToParl(source, parallelogram);
  mtx.Multiply(transform_);
  mtx.Invert();

  rasterizer_.Reset();
  if (directImageSpans_ && drawDirect(img, mtx, parallelogram)) {
    return {};
  }
  rasterizer_.SetFillingRule(evenOddFlag_ ? FillingRule::EvenOdd : FillingRule::NonZero);
  addCurrentPathToRasterizer();

  SpanInterpolatorLinear interpolator(mtx);
  imagePixelFormat imageSource(img);
  SampleGenerator sample = [&]() -> SampleGenerator {
    if (imageFilter_ == 0) {
      return SpanImageFilterRGBANN(imageSource, interpolator);
    }
    if (imageFilter_ != 1) {
      return SpanImageFilterRGBA(imageSource, interpolator, imageFilterLUT_);
    }
    return SpanImageFilterRGBABilinear(imageSource, interpolator);
  }();

  if (!renBasePre_) {
    return {};
  }
  std::visit(
      [&](auto& s) {
        imageSpanGenerator gen(s, imageBlendColor_);
        RenderScanlinesAA(rasterizer_, scanline_, *renBasePre_, spanAllocator_, gen);
      },
      sample);
  return {};
}

// The destination as whole pixels [x1, x2) × [y1, y2) when the image lands
// on an axis-aligned rectangle with integer edges that no clip box and no
// surface edge cuts: then every pixel of it is fully covered and no other
// pixel is touched.
std::optional<std::array<int, 4>> Graphics2D::wholePixelTarget(const std::array<double, 6>& parallelogram) const {
  if (!renBasePre_ || transform_.SHX != 0 || transform_.SHY != 0) {
    return std::nullopt;
  }
  double ax = parallelogram[0], ay = parallelogram[1];
  double bx = parallelogram[2], by = parallelogram[3];
  double cx = parallelogram[4], cy = parallelogram[5];
  transform_.Transform(ax, ay);
  transform_.Transform(bx, by);
  transform_.Transform(cx, cy);
  if (ay != by || bx != cx) {
    return std::nullopt;
  }
  for (double v : {ax, bx, by, cy}) {
    if (!wholeNumber(v)) {
      return std::nullopt;
    }
  }
  const int x1 = static_cast<int>(std::min(ax, bx)), x2 = static_cast<int>(std::max(ax, bx));
  const int y1 = static_cast<int>(std::min(by, cy)), y2 = static_cast<int>(std::max(by, cy));
  const std::array<int, 4> box = renBasePre_->ClipBoxValue();  // inclusive
  const bool inside = x1 < x2 && y1 < y2 && x1 >= 0 && y1 >= 0 && x2 <= rbuf_.Width() &&
                      y2 <= rbuf_.Height() && x1 >= clipBox_[0] && y1 >= clipBox_[1] &&
                      x2 <= clipBox_[2] && y2 <= clipBox_[3] && x1 >= box[0] && y1 >= box[1] &&
                      x2 - 1 <= box[2] && y2 - 1 <= box[3];
  if (!inside) {
    return std::nullopt;
  }
  return std::array<int, 4>{x1, y1, x2, y2};
}

// The common editor draw without the rasteriser: an opaque image, bilinear,
// scaled onto whole pixels and not clipped. A fully covered pixel blended
// with an opaque sample becomes that sample, so writing the samples gives
// the bytes of the general path. False when the draw is not of that kind.
bool Graphics2D::drawDirect(const Image& img, const TransAffine& imageToSurface,
                            const std::array<double, 6>& parallelogram) {
  if (imageFilter_ != 1 || imageBlendColor_.A != 255 || rasterizer_.Gamma()[255] != 255) {
    return false;
  }
  const std::optional<std::array<int, 4>> target = wholePixelTarget(parallelogram);
  if (!target || !wholeAndOpaque(img)) {
    return false;
  }
  const auto [x1, y1, x2, y2] = *target;
  for (int y = y1; y < y2; ++y) {
    if (rbuf_.Row(y).size() < static_cast<std::size_t>(x2) * 4) {
      return false;
    }
  }
  SpanInterpolatorLinear interpolator(imageToSurface);
  for (int y = y1; y < y2; ++y) {
    BilinearSpanDirect(img, interpolator, x1, y, x2 - x1, rbuf_.Row(y).data() + static_cast<std::size_t>(x1) * 4);
  }
  return true;
}

}  // namespace render::engine
