#include "plugins/filter/velmor/editor_art.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "render/png_writer.h"

namespace velmor {
namespace {

struct Pixel {
  int r, g, b, a;
};

Pixel pixelOf(const render::Image& img, int x, int y) {
  const auto d = img.Data();
  const std::size_t i = static_cast<std::size_t>(y) * img.Stride() + static_cast<std::size_t>(x) * 4;
  return {d[i], d[i + 1], d[i + 2], d[i + 3]};
}

// The frame pixel on the ring's middle circle at an angle (degrees clockwise
// from straight up).
Pixel ringPixel(const render::Image& frame, double degrees) {
  const double a = degrees * std::numbers::pi / 180;
  const int x = static_cast<int>(std::floor(18 + 14 * std::sin(a)));
  const int y = static_cast<int>(std::floor(18 - 14 * std::cos(a)));
  return pixelOf(frame, x, y);
}

// Straight colour of an opaque-enough premultiplied pixel, near the expected.
void expectColour(Pixel p, int r, int g, int b) {
  ASSERT_GT(p.a, 200);
  EXPECT_NEAR(p.r * 255.0 / p.a, r, 6);
  EXPECT_NEAR(p.g * 255.0 / p.a, g, 6);
  EXPECT_NEAR(p.b * 255.0 / p.a, b, 6);
}

const DialImages& dials() {
  const DialImages* images = velmorDialImages();
  if (images == nullptr) ADD_FAILURE() << "the embedded dial strip did not decode";
  return *images;
}

TEST(DialImages, EmbeddedStripGivesSixtyFiveFramesFillingClockwise) {
  const DialImages& frames = dials();
  for (const render::Image& frame : frames) {
    ASSERT_EQ(frame.Width(), kDialSize);
    ASSERT_EQ(frame.Height(), kDialSize);
    for (int y = 0; y < kDialSize; ++y) {
      for (int x = 0; x < kDialSize; ++x) {
        const Pixel p = pixelOf(frame, x, y);
        ASSERT_TRUE(p.r <= p.a && p.g <= p.a && p.b <= p.a) << "not premultiplied at " << x << "," << y;
      }
    }
    // Corners and the gap at the bottom of the ring stay transparent.
    EXPECT_EQ(pixelOf(frame, 0, 0).a, 0);
    EXPECT_EQ(pixelOf(frame, 35, 35).a, 0);
    EXPECT_EQ(ringPixel(frame, 180).a, 0);
    // The knob in the middle.
    expectColour(pixelOf(frame, 18, 18), 222, 220, 218);
  }
  constexpr int kTrack[3] = {153, 136, 130};
  constexpr int kFill[3] = {222, 220, 218};
  const struct {
    int frame;
    double degrees;
    const int* colour;
  } ring[] = {
      {0, -120, kTrack}, {0, 0, kTrack},   {0, 120, kTrack},  // empty
      {32, -90, kFill},  {32, 90, kTrack},                    // half: filled up to the top
      {64, -120, kFill}, {64, 0, kFill},   {64, 120, kFill},  // full
      {63, 120, kFill},  {8, -90, kTrack},                    // 8 steps end at -101 degrees
  };
  for (const auto& r : ring) {
    SCOPED_TRACE("frame " + std::to_string(r.frame) + " at " + std::to_string(r.degrees));
    expectColour(ringPixel(frames[static_cast<std::size_t>(r.frame)], r.degrees), r.colour[0], r.colour[1],
                 r.colour[2]);
  }
}

std::vector<std::uint8_t> pngBytes(int width, int height) {
  const std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, 200);
  const std::string path = ::testing::TempDir() + "velmor_strip_" + std::to_string(width) + ".png";
  EXPECT_TRUE(render::WritePng(path, pixels, width, height, width * 4));
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DialImages, DamagedStripsAreErrorsNotCrashes) {
  const auto strip = dialStrip();
  const std::vector<std::uint8_t> whole(strip.begin(), strip.end());
  std::vector<std::uint8_t> damaged = whole;
  damaged[damaged.size() / 2] ^= 0xFF;  // breaks the image data's checksum
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::string error;
  } cases[] = {
      {"empty", {}, "could not decode the Velmor dial strip: truncated PNG data"},
      {"not a PNG",
       {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       "could not decode the Velmor dial strip: Not a PNG file"},
      {"cut short", std::vector<std::uint8_t>(whole.begin(), whole.begin() + 200),
       "could not decode the Velmor dial strip: truncated PNG data"},
      {"wrong size", pngBytes(36, 36),
       "could not decode the Velmor dial strip: the strip is 36 x 36 pixels, not 2340 x 36"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto images = loadDialImages(c.bytes);
    ASSERT_FALSE(images);
    EXPECT_EQ(images.error().Text(), c.error);
  }
  auto corrupt = loadDialImages(damaged);
  ASSERT_FALSE(corrupt);
  EXPECT_EQ(corrupt.error().Text().rfind("could not decode the Velmor dial strip: ", 0), 0u) << corrupt.error().Text();
}

TEST(DialImages, AStartUpDecodeFailureIsLoggedAndGivesNone) {
  const std::vector<std::uint8_t> garbage{1, 2, 3};
  ::testing::internal::CaptureStderr();
  const auto images = dialImagesOrLog(garbage);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(images);
  EXPECT_EQ(log, "korvax: could not decode the Velmor dial strip: truncated PNG data\n");

  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(dialImagesOrLog(dialStrip()));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(DialFrame, PositionsPickFrames) {
  const struct {
    double position;
    int frame;
  } cases[] = {
      {0, 0},
      {0.5, 32},
      {1, 64},  // 65 × 1 is limited to the last frame
      {0.015, 0},
      {0.0154, 1},
      {0.9999, 64},
      {63.5 / 65, 63},
      {-0.2, 0},
      {1.7, 64},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(dialFrame(c.position), c.frame) << c.position;
}

TEST(ValueLabel, UnitsRoundingAndOrder) {
  const struct {
    int id;
    double value;
    const char* label;
  } cases[] = {
      {0, 1000, "1 kHz"},
      {0, 20000, "20 kHz"},
      {0, 200, "200 Hz"},
      {0, 20, "20 Hz"},
      {0, 1500, "1.5 kHz"},
      {0, 3230.4, "3.23 kHz"},
      {0, 123.456, "123.5 Hz"},
      {0, 999.96, "1000 Hz"},
      {0, 999.94, "999.9 Hz"},
      {0, 19999, "20 kHz"},
      {1, 0, "0"},
      {1, 1, "2"},
      {1, 2, "4"},
      {1, 3, "6"},
      {1, 4, "8"},
      {1, 2.5, "4"},
      {1, 3.5, "8"},
      {1, 1.4999, "2"},
      {1, -0.2, "0"},
      {1, 0.5, "0"},
      {1, 1.5, "4"},
      {2, 1.4, "1.4 Oct"},
      {2, 10, "10 Oct"},
      {2, 0.01, "0.01 Oct"},
      {2, 1.234, "1.2 Oct"},
      {2, 0.1, "0.1 Oct"},
      {7, 3, "3 Oct"},
  };
  for (const auto& c : cases) EXPECT_EQ(valueLabel(c.id, c.value), c.label) << c.id << " " << c.value;
}

TEST(ValueLabel, DecimalPointWhateverTheHostLocale) {
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  const std::string label = valueLabel(0, 1500);
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(label, "1.5 kHz");
}

TEST(VelmorDials, ValuesPickFramesCompositedOverOpaqueBlack) {
  const DialImages& frames = dials();
  const struct {
    const char* name;
    std::array<double, 3> values;
    std::array<int, 3> frames;
  } cases[] = {
      {"range starts", {20, 0, static_cast<double>(0.1f)}, {0, 0, 0}},
      {"range ends", {20000, 4, 10}, {64, 64, 64}},
      {"half way along each curve", {plainAtPosition(0, 0.5), 2, plainAtPosition(2, 0.5)}, {32, 32, 32}},
      {"first step", {plainAtPosition(0, 0.0155), plainAtPosition(1, 0.0155), plainAtPosition(2, 0.0155)}, {1, 1, 1}},
      {"last step", {plainAtPosition(0, 0.99), plainAtPosition(1, 0.99), plainAtPosition(2, 0.99)}, {64, 64, 64}},
      {"below the ranges", {5, -1, 0.01}, {0, 0, 0}},
      {"above the ranges", {30000, 9, 50}, {64, 64, 64}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    render::Context canvas = velmorDials(c.values);
    ASSERT_EQ(canvas.Width(), kPanelWidth);
    ASSERT_EQ(canvas.Height(), kPanelHeight);
    for (int y = 0; y < kPanelHeight; ++y) {
      for (int x = 0; x < kPanelWidth; ++x) {
        const Pixel got = pixelOf(canvas.GetImage(), x, y);
        Pixel want{0, 0, 0, 255};
        for (std::size_t i = 0; i < 3; ++i) {
          const int fx = x - kDialLeft[i];
          const int fy = y - kDialTop;
          if (fx >= 0 && fx < kDialSize && fy >= 0 && fy < kDialSize) {
            // Premultiplied over black: the colour bytes as they are.
            const Pixel f = pixelOf(frames[static_cast<std::size_t>(c.frames[i])], fx, fy);
            want = {f.r, f.g, f.b, 255};
          }
        }
        ASSERT_TRUE(got.r == want.r && got.g == want.g && got.b == want.b && got.a == want.a)
            << "at " << x << "," << y << ": " << got.r << " " << got.g << " " << got.b << " " << got.a;
      }
    }
  }
}

TEST(ScalePanel, EverySizeIsFilledOpaque) {
  const render::Context canvas = velmorDials({300, 2, 7});
  const auto base = canvas.GetImage().Data();
  EXPECT_EQ(scalePanel(canvas, {kPanelWidth, kPanelHeight}), std::vector<std::uint8_t>(base.begin(), base.end()));
  const korvax::plugin::EditorSize sizes[] = {{1, 1},    {1, 90},    {187, 1},  {2, 2},  {93, 45},
                                              {186, 91}, {374, 180}, {1000, 7}, {3, 700}};
  for (const korvax::plugin::EditorSize size : sizes) {
    SCOPED_TRACE(std::to_string(size.Width) + " x " + std::to_string(size.Height));
    const std::vector<std::uint8_t> bytes = scalePanel(canvas, size);
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(size.Width) * size.Height * 4);
    for (std::size_t i = 3; i < bytes.size(); i += 4) ASSERT_EQ(bytes[i], 255) << "pixel " << i / 4;
  }
  EXPECT_TRUE(scalePanel(canvas, {0, 90}).empty());
  EXPECT_TRUE(scalePanel(canvas, {-5, -5}).empty());
}

TEST(ScalePanel, DoubleSizeIsABilinearEnlargement) {
  const render::Context canvas = velmorDials({3000, 2, 5});
  const std::vector<std::uint8_t> big = scalePanel(canvas, {2 * kPanelWidth, 2 * kPanelHeight});
  const auto at = [&](int x, int y, int c) { return big[(static_cast<std::size_t>(y) * 2 * kPanelWidth + x) * 4 + c]; };
  // Each enlarged pixel lies between the canvas pixels around it: the
  // interpolation never leaves the range of its four neighbours.
  const auto src = [&](int x, int y, int c) {
    x = std::clamp(x, 0, kPanelWidth - 1);
    y = std::clamp(y, 0, kPanelHeight - 1);
    return canvas.GetImage().Data()[(static_cast<std::size_t>(y) * kPanelWidth + x) * 4 + c];
  };
  int differing = 0;
  for (int y = 0; y < 2 * kPanelHeight; ++y) {
    for (int x = 0; x < 2 * kPanelWidth; ++x) {
      // Destination centre (x + 0.5) / 2 - 0.5 in canvas pixel centres.
      const int sx = static_cast<int>(std::floor((x + 0.5) / 2 - 0.5));
      const int sy = static_cast<int>(std::floor((y + 0.5) / 2 - 0.5));
      for (int c = 0; c < 3; ++c) {
        const int lo = std::min({src(sx, sy, c), src(sx + 1, sy, c), src(sx, sy + 1, c), src(sx + 1, sy + 1, c)});
        const int hi = std::max({src(sx, sy, c), src(sx + 1, sy, c), src(sx, sy + 1, c), src(sx + 1, sy + 1, c)});
        ASSERT_GE(at(x, y, c), lo - 1) << x << "," << y;
        ASSERT_LE(at(x, y, c), hi + 1) << x << "," << y;
        differing += at(x, y, c) != src(x / 2, y / 2, c);
      }
    }
  }
  EXPECT_GT(differing, 0);  // interpolated, not a pixel-doubling copy
}

}  // namespace
}  // namespace velmor
