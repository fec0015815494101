// velmor-panel: writes one frame of the Velmor editor's panel as a PNG, so
// the drawing can be looked at without a host or a window.
//   velmor-panel OUT.png [--values FREQ,ORDER,BW] [--entry ID:CARET:ANCHOR:TEXT] [--size WxH]
// FREQ in Hz, ORDER the section count 0..4, BW in octaves (default
// 200,2,1.4); --entry shows column ID's value being typed; --size is the
// window's pixel size (default 187x90).
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korvax/base/format.h"
#include "plugins/filter/velmor/editor_draw.h"
#include "render/png_writer.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: velmor-panel OUT.png [--values FREQ,ORDER,BW] [--entry ID:CARET:ANCHOR:TEXT] [--size WxH]\n");
  return 2;
}

std::optional<double> number(std::string_view text) {
  auto v = korvax::ParseFloat(text);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return *v;
}

std::optional<int> integer(std::string_view text) {
  auto v = number(text);
  if (!v || *v != std::floor(*v) || std::fabs(*v) > 1e9) return std::nullopt;
  return static_cast<int>(*v);
}

// Splits at the first `count` separators; the last part keeps the rest.
std::vector<std::string_view> split(std::string_view text, char sep, std::size_t count) {
  std::vector<std::string_view> parts;
  while (parts.size() < count) {
    const std::size_t at = text.find(sep);
    if (at == std::string_view::npos) break;
    parts.push_back(text.substr(0, at));
    text.remove_prefix(at + 1);
  }
  parts.push_back(text);
  return parts;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.empty() || args[0].starts_with("--")) return usage();
  const std::string out(args[0]);
  velmor::PanelFrameInput in;
  in.values = {200, 2, 1.4};
  std::optional<velmor::velmorEntry> entry;
  for (std::size_t i = 1; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) return usage();
    const std::string_view option = args[i];
    const std::string_view value = args[i + 1];
    if (option == "--values") {
      const auto parts = split(value, ',', 2);
      if (parts.size() != 3) return usage();
      for (std::size_t k = 0; k < 3; ++k) {
        const auto v = number(parts[k]);
        if (!v) return usage();
        in.values[k] = *v;
      }
    } else if (option == "--entry") {
      const auto parts = split(value, ':', 3);
      if (parts.size() != 4) return usage();
      const auto id = integer(parts[0]);
      const auto caret = integer(parts[1]);
      const auto anchor = integer(parts[2]);
      if (!id || !caret || !anchor || *id < 0 || *id > 2) return usage();
      entry = velmor::velmorEntry{*id, *caret, *anchor, std::string(parts[3])};
    } else if (option == "--size") {
      const auto parts = split(value, 'x', 1);
      if (parts.size() != 2) return usage();
      const auto w = integer(parts[0]);
      const auto h = integer(parts[1]);
      if (!w || !h || *w < 1 || *h < 1 || *w > 16384 || *h > 16384) return usage();
      in.size = {*w, *h};
    } else {
      return usage();
    }
  }
  if (entry) in.entry = &*entry;
  if (!velmor::velmorArtAvailable()) {
    std::fprintf(stderr, "velmor-panel: the editor art is not available\n");
    return 1;
  }
  const std::vector<std::uint8_t> pixels = velmor::renderVelmorPanel(in);
  const auto written = render::WritePng(out, pixels, in.size.Width, in.size.Height, in.size.Width * 4);
  if (!written) {
    std::fprintf(stderr, "velmor-panel: %s\n", written.error().c_str());
    return 1;
  }
  return 0;
}
