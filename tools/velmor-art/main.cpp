// velmor-art: writes the editor's committed assets.
//   velmor-art atlas FONT.ttf NOTICE.txt OUT   the caption glyph atlas
//   velmor-art dials OUT.png                   the dial strip
// The output depends only on the inputs, so a rerun reproduces the
// committed files byte for byte.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/velmor-art/atlas.h"
#include "tools/velmor-art/dial_strip.h"

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "velmor-art: %s\n", message.c_str());
  return 1;
}

bool readFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

int atlas(const std::string& font, const std::string& noticePath, const std::string& outPath) {
  std::string notice;
  if (!readFile(noticePath, notice)) return fail("cannot read " + noticePath);
  auto records = velmor_art::RenderGlyphRecords(font);
  if (!records) return fail(records.error());
  auto packed = velmor_art::PackAtlas(notice, *records);
  if (!packed) return fail(packed.error());
  if (!writeFile(outPath, *packed)) return fail("cannot write " + outPath);
  return 0;
}

int dials(const std::string& outPath) {
  auto png = velmor_art::EncodePng(velmor_art::DrawDialStrip(), velmor_art::kDialFrames * velmor_art::kDialFrameSize,
                                   velmor_art::kDialFrameSize);
  if (!png) return fail(png.error());
  if (!writeFile(outPath, *png)) return fail("cannot write " + outPath);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 4 && args[0] == "atlas") return atlas(args[1], args[2], args[3]);
  if (args.size() == 2 && args[0] == "dials") return dials(args[1]);
  std::fprintf(stderr, "usage: velmor-art atlas FONT.ttf NOTICE.txt OUT | velmor-art dials OUT.png\n");
  return 2;
}
