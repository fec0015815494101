#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "render/basics.h"
#include "render/color.h"
#include "render/image.h"
#include "render/pixfmt.h"
#include "render/rasterizer.h"
#include "render/renderer.h"
#include "render/scanline.h"
#include "render/span.h"
#include "render/transform.h"

namespace render::engine {

// The drawing engine: a surface, its pixel formats and renderers, and the
// rasteriser, scanline and span buffer reused by every draw. The pixel
// formats view the surface, so the engine is neither copied nor moved.
class Graphics2D {
 public:
  Graphics2D();
  Graphics2D(const Graphics2D&) = delete;
  Graphics2D& operator=(const Graphics2D&) = delete;

  // Points the engine at a surface and resets the drawing state.
  void Attach(std::span<std::uint8_t> buf, int width, int height, int stride);

  // Sets every pixel to c's bytes as they are; nothing on an empty surface.
  void ClearAll(Color c);
  void ResetPath() { path_.clear(); }
  void ClipBox(double x1, double y1, double x2, double y2);
  void ImageFilter(int filter);

  void FillColor(Color c) { fillColor_ = c; }
  void LineColor(Color c) { lineColor_ = c; }
  void LineWidth(double w) { lineWidth_ = w; }
  void FillEvenOdd(bool evenOdd) { evenOddFlag_ = evenOdd; }
  void Transform(const TransAffine& m) { transform_ = m; }
  // Its alpha scales every image sample when below 255.
  void ImageBlendColor(Color c) { imageBlendColor_ = c; }
  void MasterAlpha(double a);
  void AntiAliasGamma(double g);
  void AntiAliasOff(bool off);

  Color GetFillColor() const { return fillColor_; }
  Color GetLineColor() const { return lineColor_; }
  double GetLineWidth() const { return lineWidth_; }
  std::array<double, 4> GetClipBox() const { return clipBox_; }
  int GetImageFilter() const { return imageFilter_; }
  const ImageFilterLUT& GetImageFilterLUT() const { return imageFilterLUT_; }
  const std::array<std::uint8_t, 256>& RasterizerGamma() const { return rasterizer_.Gamma(); }
  // The premultiplied renderer's clip box, absent until attached to a non-empty surface.
  std::optional<std::array<int, 4>> RendererClipBox() const;

  // Whether an opaque image scaled onto whole pixels, bilinear and unclipped,
  // is sampled straight into the surface (the default) or goes through the
  // rasteriser like every other draw; both give the same bytes, which is
  // what the switch lets tests check.
  void DirectImageSpans(bool on) { directImageSpans_ = on; }

  Status TransformImageSimple(const Image* img, double dstX1, double dstY1, double dstX2, double dstY2);
  // Draws the source rectangle (integer pixels) into the destination rectangle.
  Status TransformImage(const Image* img, int imgX1, int imgY1, int imgX2, int imgY2, double dstX1, double dstY1,
                        double dstX2, double dstY2);

 private:
  struct Vertex {
    unsigned cmd;
    double x;
    double y;
  };

  void initializeRendering();
  void updateRasterizerGamma();
  void setImagePathRect(double x1, double y1, double x2, double y2);
  Status renderImage(const Image& img, int x1, int y1, int x2, int y2, const std::array<double, 6>& parallelogram);
  std::optional<std::array<int, 4>> wholePixelTarget(const std::array<double, 6>& parallelogram) const;
  bool drawDirect(const Image& img, const TransAffine& imageToSurface, const std::array<double, 6>& parallelogram);
  void addCurrentPathToRasterizer();

  RenderingBuffer rbuf_;
  std::array<double, 4> clipBox_{0, 0, 0, 0};
  Color imageBlendColor_{0, 0, 0, 255};
  ScanlineU8 scanline_;
  RasterizerScanlineAA rasterizer_;
  std::optional<PixFmtRGBA32Plain> pixfmt_;
  std::optional<RendererBase<PixFmtRGBA32Pre>> renBasePre_;
  double masterAlpha_ = 1;
  double antiAliasGamma_ = 1;
  bool antiAliasOff_ = false;
  Color fillColor_ = White;
  Color lineColor_ = Black;
  double lineWidth_ = 1;
  int imageFilter_ = 1;
  bool directImageSpans_ = true;
  ImageFilterLUT imageFilterLUT_;
  bool evenOddFlag_ = false;
  std::vector<Vertex> path_;
  TransAffine transform_;
  SpanAllocator spanAllocator_;
};

}  // namespace render::engine
