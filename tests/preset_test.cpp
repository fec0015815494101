// velmor-host state with VST3 presets: written, loaded, converted, refused
// for another plug-in or when damaged; and the factory presets load.
#include "tests/tool_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using itest::ReadText;
using itest::ToolRun;

using Presets = itest::ToolTest;

void writeBytes(const std::string& path, const std::string& bytes) {
    // Binary mode keeps line ends and zero bytes as given. The temporary stream closes at the end
    // of the statement, so the file is complete before the tool opens it.
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST_F(Presets, SaveLoadAndConvertRoundTripByteForByte) {
    // Both forms of --set are used: a text: value is given as the parameter displays it, a bare
    // number is normalized. The listing below shows the two side by side, with 0.75 reading as 6.
    const ToolRun saved = Host({"state", "save", VELMOR_BUNDLE, Path("a.vstpreset"), "--set", "Frequency=text:500",
                                "--set", "Order=0.75"});
    ASSERT_EQ(saved.status, 0) << saved.err;
    const ToolRun loaded = Host({"state", "load", VELMOR_BUNDLE, Path("a.vstpreset")});
    ASSERT_EQ(loaded.status, 0) << loaded.err;
    EXPECT_NE(loaded.out.find("\"Frequency\"  0.46605161526964856 = \"500\""), std::string::npos) << loaded.out;
    EXPECT_NE(loaded.out.find("\"Order\"  0.75 = \"6\""), std::string::npos) << loaded.out;

    // The preset's component state is exactly the raw state save writes.
    ASSERT_EQ(Host({"state", "save", VELMOR_BUNDLE, Path("a.state"), "--set", "Frequency=text:500", "--set",
                    "Order=0.75"})
                  .status,
              0);
    ASSERT_EQ(Host({"state", "convert", Path("a.vstpreset"), Path("b.state")}).status, 0);
    EXPECT_EQ(ReadText(Path("b.state")), ReadText(Path("a.state")));
    // Going back from raw state must rebuild the very file that save wrote, so header and chunk
    // list are compared along with the state.
    ASSERT_EQ(Host({"state", "convert", Path("b.state"), Path("b.vstpreset")}).status, 0);
    EXPECT_EQ(ReadText(Path("b.vstpreset")), ReadText(Path("a.vstpreset")));

    // render takes the preset as it takes the raw state.
    ASSERT_EQ(Host({"render", VELMOR_BUNDLE, Path("p.wav"), "--state", Path("a.vstpreset")}).status, 0);
    ASSERT_EQ(Host({"render", VELMOR_BUNDLE, Path("r.wav"), "--state", Path("a.state")}).status, 0);
    // The samples, that is: libsndfile's header stamps the time of writing.
    auto samples = [](const std::string& wav) { return wav.substr(wav.find("data")); };
    // Only the bytes from the first "data" onward are compared, which leaves out the header before
    // the sample chunk.
    EXPECT_EQ(samples(ReadText(Path("p.wav"))), samples(ReadText(Path("r.wav"))));
}

// Little-endian fields, as the published layout lists them.
std::string le(uint64_t v, int bytes) {
    std::string out;
    // The lowest byte goes first, and the cast keeps just the low eight bits of each shift. For
    // example, le(48, 8) is one byte of value 48 followed by seven zero bytes.
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(v >> (8 * i));
    return out;
}

// A preset laid out by hand as another host might write it: a meta-data
// chunk first, the class ID in lowercase, the component state last.
TEST_F(Presets, AHandMadePresetLoads) {
    ASSERT_EQ(Host({"state", "save", VELMOR_BUNDLE, Path("s.state"), "--set", "Order=text:4"}).status, 0);
    const std::string state = ReadText(Path("s.state"));
    const std::string info = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<MetaInfo>\n</MetaInfo>\n";
    // The header takes 48 bytes: 4 for the magic, 4 for the version, 32 for the class ID and 8 for
    // the offset of the list. Offsets count from the start of the file, and each chunk begins
    // where the one before it ends.
    const uint64_t infoAt = 48, compAt = infoAt + info.size(), listAt = compAt + state.size();
    // The pieces must be joined in the order the offsets were computed. The list holds its own ID,
    // a count of 2 and then two entries of 20 bytes: a 4-byte ID, an 8-byte offset and an 8-byte
    // size.
    writeBytes(Path("hand.vstpreset"), "VST3" + le(1, 4) + "569c22fed8c7423c8d1cdc9dcd447d4d" + le(listAt, 8) + info +
                                           state + "List" + le(2, 4) + "Info" + le(infoAt, 8) + le(info.size(), 8) +
                                           "Comp" + le(compAt, 8) + le(state.size(), 8));
    const ToolRun loaded = Host({"state", "load", VELMOR_BUNDLE, Path("hand.vstpreset")});
    ASSERT_EQ(loaded.status, 0) << loaded.err;
    EXPECT_NE(loaded.out.find("\"Order\"  0.5 = \"4\""), std::string::npos) << loaded.out;
    // Converted, it is the state it was made from.
    ASSERT_EQ(Host({"state", "convert", Path("hand.vstpreset"), Path("back.state")}).status, 0);
    // A reader that took the state from right behind the header, without using the list, would
    // return the XML here.
    EXPECT_EQ(ReadText(Path("back.state")), state);
}

// Velmor's CLAP edition keeps the same state bytes as its VST3 one, so a
// CLAP state file converts to a VST3 preset and back unchanged.
TEST_F(Presets, AClapStateFileConvertsToAPresetAndBack) {
    ASSERT_EQ(Host({"state", "save", VELMOR_CLAP, Path("c.state"), "--set", "Order=text:6"}).status, 0);
    ASSERT_EQ(Host({"state", "convert", Path("c.state"), Path("c.vstpreset")}).status, 0);
    const ToolRun loaded = Host({"state", "load", VELMOR_BUNDLE, Path("c.vstpreset")});
    ASSERT_EQ(loaded.status, 0) << loaded.err;
    EXPECT_NE(loaded.out.find("\"Order\"  0.75 = \"6\""), std::string::npos) << loaded.out;
    ASSERT_EQ(Host({"state", "convert", Path("c.vstpreset"), Path("back.state")}).status, 0);
    EXPECT_EQ(ReadText(Path("back.state")), ReadText(Path("c.state")));
    // A .vstpreset is VST3's alone.
    const ToolRun clap = Host({"state", "load", VELMOR_CLAP, Path("c.vstpreset")});
    EXPECT_EQ(clap.status, 1);
    EXPECT_NE(clap.err.find("a .vstpreset holds a VST3 plug-in's state"), std::string::npos) << clap.err;
}

// An LV2 preset carries the three ports' plain values in single precision:
// Velmor's state goes to one and comes back within it, and the LV2 edition
// loads it with the same settings.
TEST_F(Presets, VelmorsStateConvertsToAnLv2PresetAndBack) {
    ASSERT_EQ(Host({"state", "save", VELMOR_BUNDLE, Path("a.vstpreset"), "--set", "Frequency=text:440", "--set",
                    "Order=text:6", "--set", "Bandwidth=text:2.5"})
                  .status,
              0);
    const ToolRun converted = Host({"state", "convert", Path("a.vstpreset"), Path("warm.ttl")});
    ASSERT_EQ(converted.status, 0) << converted.err;
    // The label comes from the output file's name without its extension.
    EXPECT_NE(ReadText(Path("warm.ttl")).find("rdfs:label \"warm\""), std::string::npos);
    const ToolRun lv2 = Host({"state", "load", VELMOR_LV2, Path("warm.ttl")});
    ASSERT_EQ(lv2.status, 0) << lv2.err;
    EXPECT_NE(lv2.out.find("\"Frequency\"  440 = \"440\""), std::string::npos) << lv2.out;
    // LV2 shows the port's plain value, 3, where VST3 shows the normalized 0.75. Both display as
    // 6.
    EXPECT_NE(lv2.out.find("\"Order\"  3 = \"6\""), std::string::npos) << lv2.out;
    EXPECT_NE(lv2.out.find("\"Bandwidth\"  2.5 = \"2.5\""), std::string::npos) << lv2.out;

    ASSERT_EQ(Host({"state", "convert", Path("warm.ttl"), Path("back.vstpreset")}).status, 0);
    const ToolRun back = Host({"state", "load", VELMOR_BUNDLE, Path("back.vstpreset")});
    ASSERT_EQ(back.status, 0) << back.err;
    // Frequency and Bandwidth are matched by displayed text alone, since single precision may
    // alter the last digits of their normalized values. Order comes back as exactly 0.75, so its
    // number is checked too.
    for (const char* line : {"= \"440\"", "\"Order\"  0.75 = \"6\"", "= \"2.5\""})
        EXPECT_NE(back.out.find(line), std::string::npos) << line << "\n" << back.out;

    // This file is well-formed Turtle and differs only in the plug-in it applies to, while the
    // next can't be parsed at all. Each must get its own message.
    std::ofstream(Path("other.ttl")) << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                        "<urn:p> a <http://lv2plug.in/ns/ext/presets#Preset> ; lv2:appliesTo <urn:other> .\n";
    std::ofstream(Path("words.ttl")) << "not Turtle at all";
    const struct {
        std::string in, error;
    } refused[] = {
        {Path("other.ttl"), Path("other.ttl") + ": the preset is for another plug-in (urn:other), not for Velmor"},
        {Path("words.ttl"), Path("words.ttl") + ": not an LV2 preset lilv can read"},
    };
    for (const auto& r : refused) {
        const ToolRun run = Host({"state", "convert", r.in, Path("x.state")});
        EXPECT_EQ(run.status, 1) << r.in;
        EXPECT_NE(run.err.find("velmor-host: " + r.error), std::string::npos) << run.err;
    }
    // Both conversions were given this output path, so one check after the loop covers them.
    EXPECT_FALSE(fs::exists(Path("x.state")));
}

TEST_F(Presets, KeepAnExistingFileUnlessForced) {
    // The contents are no preset, so the refusal rests on the file being there, and any write
    // would be noticed.
    writeBytes(Path("kept.vstpreset"), "mine");
    ASSERT_EQ(Host({"state", "save", VELMOR_BUNDLE, Path("velmor.state")}).status, 0);
    // The first element spells out its type because the type of the braced list is deduced from
    // it. The second is then converted to match.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"state", "save", VELMOR_BUNDLE, Path("kept.vstpreset")},
          {"state", "convert", Path("velmor.state"), Path("kept.vstpreset")}}) {
        const ToolRun run = Host(args);
        EXPECT_EQ(run.status, 1);
        // The whole of stderr is compared, so an extra warning would fail the test as well.
        EXPECT_EQ(run.err, "velmor-host: " + Path("kept.vstpreset") + " exists; --force writes over it\n");
        EXPECT_EQ(ReadText(Path("kept.vstpreset")), "mine");
    }
    ASSERT_EQ(Host({"state", "save", VELMOR_BUNDLE, Path("kept.vstpreset"), "--force"}).status, 0);
    // Loading shows that --force replaced the four bytes with a complete preset.
    EXPECT_EQ(Host({"state", "load", VELMOR_BUNDLE, Path("kept.vstpreset")}).status, 0);
}

TEST_F(Presets, AnotherPluginsPresetIsRefusedByName) {
    ASSERT_EQ(Host({"state", "save", PLAINDELAY_BUNDLE, Path("delay.vstpreset")}).status, 0);
    // The three ways into a preset file (load, render and convert) must all compare the class ID.
    // Convert is given no bundle, yet it still measures the file against Velmor.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"state", "load", VELMOR_BUNDLE, Path("delay.vstpreset")},
          {"render", VELMOR_BUNDLE, Path("out.wav"), "--state", Path("delay.vstpreset")},
          {"state", "convert", Path("delay.vstpreset"), Path("delay.state")}}) {
        const ToolRun run = Host(args);
        EXPECT_EQ(run.status, 1) << args[1];
        // The other plug-in's class ID is left out of the match. Velmor's is spelled out below, in
        // capitals, though the handmade preset above carries the same ID in lowercase and loads.
        EXPECT_NE(run.err.find(Path("delay.vstpreset") + ": the preset is for another plug-in (class "),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("), not for Velmor (class 569C22FED8C7423C8D1CDC9DCD447D4D)"), std::string::npos)
            << run.err;
    }
    // A refused command must leave no output file behind.
    EXPECT_FALSE(fs::exists(Path("out.wav")));
    EXPECT_FALSE(fs::exists(Path("delay.state")));
    // It loads where it belongs.
    EXPECT_EQ(Host({"state", "load", PLAINDELAY_BUNDLE, Path("delay.vstpreset")}).status, 0);
}

TEST_F(Presets, DamagedFilesNameTheirFault) {
    ASSERT_EQ(Host({"state", "save", VELMOR_BUNDLE, Path("good.vstpreset")}).status, 0);
    const std::string good = ReadText(Path("good.vstpreset"));
    // The full file has 166 bytes and ends with the list's single 20-byte entry. Cutting 10 leaves
    // 156, so the count can still be read but the entry is only half there.
    writeBytes(Path("cut.vstpreset"), good.substr(0, good.size() - 10));
    // Twenty bytes are fewer than the 48 of the header, so the length is reported even though the
    // magic at the start is intact.
    writeBytes(Path("short.vstpreset"), good.substr(0, 20));
    // At 54 characters the text is longer than a header, so it gets past the length check and
    // fails on its first four bytes.
    writeBytes(Path("text.vstpreset"), "plain words, no preset at all, longer than a header is");
    writeBytes(Path("raw.state"), "not Velmor state");
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"state", "load", VELMOR_BUNDLE, Path("cut.vstpreset")},
         Path("cut.vstpreset") + ": the chunk list's 1 entries run past the end of the file (the file has 156 bytes)"},
        {{"state", "load", VELMOR_BUNDLE, Path("short.vstpreset")},
         Path("short.vstpreset") + ": short header: a VST3 preset starts with a 48-byte header (the file has 20 bytes)"},
        {{"state", "convert", Path("text.vstpreset"), Path("x.state")},
         Path("text.vstpreset") + ": not a VST3 preset: it starts with 'plai', not 'VST3'"},
        {{"state", "convert", Path("raw.state"), Path("x.vstpreset")},
         Path("raw.state") + ": not Velmor's state (it does not start with \"KORVAX\")"},
        {{"state", "load", VELMOR_BUNDLE, Path("missing.vstpreset")},
         "cannot read state file " + Path("missing.vstpreset") + ": No such file or directory"},
    };
    for (const auto& c : cases) {
        const ToolRun run = Host(c.args);
        EXPECT_EQ(run.status, 1) << c.error;
        // Equality, not a search: the message must be the only line on stderr.
        EXPECT_EQ(run.err, "velmor-host: " + c.error + "\n");
    }
    EXPECT_FALSE(fs::exists(Path("x.state")));
    EXPECT_FALSE(fs::exists(Path("x.vstpreset")));
}

// The line of `state load`'s listing that shows a parameter, from its title on.
std::string shownLine(const std::string& out, const std::string& title) {
    // The quotes are part of the search, so a title can't match inside a longer one.
    const size_t at = out.find("\"" + title + "\"");
    // A missing title gives an empty string. If no newline follows, the count becomes very large
    // and substr simply stops at the end of the text.
    return at == std::string::npos ? "" : out.substr(at, out.find('\n', at) - at);
}

// Every factory preset loads in Velmor, and its LV2 twin in velmor.lv2 sets
// the same Order.
TEST_F(Presets, FactoryPresetsLoadInVelmorsVst3AndLv2Editions) {
    size_t count = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(FACTORY_PRESETS)) {
        // The iterator does not descend into subfolders, and this test also passes over the lv2
        // folder itself.
        if (e.path().extension() != ".vstpreset") continue;
        ++count;
        const ToolRun vst3 = Host({"state", "load", VELMOR_BUNDLE, e.path().string()});
        EXPECT_EQ(vst3.status, 0) << e.path() << ": " << vst3.err;
        EXPECT_EQ(vst3.err, "");
        std::string slug = e.path().stem().string();
        // The twin's name is the preset's in lowercase with hyphens for spaces, so a stem such as
        // "Two Words" leads to preset-two-words.ttl. The cast to unsigned char is needed because
        // tolower is undefined for negative values.
        for (char& c : slug) c = c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const fs::path twin = fs::path(FACTORY_PRESETS) / "lv2" / ("preset-" + slug + ".ttl");
        const ToolRun lv2 = Host({"state", "load", VELMOR_LV2, twin.string()});
        EXPECT_EQ(lv2.status, 0) << twin << ": " << lv2.err;
        const std::string order = shownLine(vst3.out, "Order");
        // Only the part from " = " on is compared, since the numbers before it use different
        // scales: the same Order is 0.75 in VST3 and 3 in LV2.
        EXPECT_EQ(order.substr(order.find(" = ")), shownLine(lv2.out, "Order").substr(shownLine(lv2.out, "Order").find(" = ")))
            << e.path();
    }
    // Without a lower bound, a folder with no presets would pass, as the loop would check nothing.
    EXPECT_GE(count, 6u);
    EXPECT_LE(count, 10u);
}

}  // namespace
