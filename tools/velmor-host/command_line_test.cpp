#include "tools/velmor-host/command_line.h"

#include <gtest/gtest.h>

namespace velmorhost {
namespace {

const std::vector<std::string> kRenderOptions = {"--set", "--automate", "--block", "--rate", "--state"};

TEST(ParseCommandLine, CollectsPositionalsAndOptionsInBothSpellings) {
    auto cl = ParseCommandLine({"V.vst3", "--set", "Order=0.5", "in.wav", "--block=256", "--set=1=text:3",
                                "--automate", "a.txt", "out.wav", "--rate", "44100"},
                               kRenderOptions);
    ASSERT_TRUE(cl) << cl.error();
    EXPECT_EQ(cl->positional, (std::vector<std::string>{"V.vst3", "in.wav", "out.wav"}));
    ASSERT_EQ(cl->sets.size(), 2u);
    EXPECT_EQ(cl->sets[0].target, "Order");
    EXPECT_EQ(cl->sets[1].target, "1");
    EXPECT_EQ(std::get<std::string>(cl->sets[1].value), "3");
    EXPECT_EQ(cl->block, 256);
    EXPECT_EQ(cl->automate, "a.txt");
    EXPECT_EQ(cl->rate, 44100.0);
    EXPECT_FALSE(cl->seconds);
    EXPECT_FALSE(cl->state);
}

TEST(ParseCommandLine, TakesAStateFileInBothSpellingsOnlyWhereAllowed) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"V.vst3", "--state", "a b.state", "o.wav"},
                                                 std::vector<std::string>{"V.vst3", "--state=a b.state", "o.wav"}}) {
        auto cl = ParseCommandLine(args, kRenderOptions);
        ASSERT_TRUE(cl) << cl.error();
        EXPECT_EQ(cl->state, "a b.state");
        EXPECT_EQ(cl->positional, (std::vector<std::string>{"V.vst3", "o.wav"}));
    }
    // state save takes --set only; state load takes no options at all.
    auto save = ParseCommandLine({"V.vst3", "f", "--state", "g"}, {"--set"});
    ASSERT_FALSE(save);
    EXPECT_EQ(save.error(), "unknown option --state (try --help)");
    auto load = ParseCommandLine({"V.vst3", "f", "--set", "Order=1"}, {});
    ASSERT_FALSE(load);
    EXPECT_EQ(load.error(), "unknown option --set (try --help)");
}

TEST(ParseCommandLine, RejectsUnknownMissingAndInvalidValues) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    const Case cases[] = {
        {{"--seconds", "2"}, "unknown option --seconds (try --help)"},
        {{"--bogus"}, "unknown option --bogus (try --help)"},
        {{"--block"}, "option --block needs a value"},
        {{"--block", "0"}, "--block expects a positive whole number, got \"0\""},
        {{"--block", "12x"}, "--block expects a positive whole number, got \"12x\""},
        {{"--rate", "44100.5"}, "--rate expects a whole sample rate in Hz, got \"44100.5\""},
        {{"--set", "Order"}, "--set expects NAME_OR_ID=VALUE, got \"Order\""},
        {{"--state="}, "--state expects a state file"},
        {{"--state"}, "option --state needs a value"},
    };
    for (const Case& c : cases) {
        auto cl = ParseCommandLine(c.args, kRenderOptions);
        ASSERT_FALSE(cl) << c.args[0];
        EXPECT_EQ(cl.error(), c.error);
    }
    auto bench = ParseCommandLine({"--seconds", "0"}, {"--seconds"});
    ASSERT_FALSE(bench);
    EXPECT_EQ(bench.error(), "--seconds expects a duration in seconds (up to 3600), got \"0\"");
}

}  // namespace
}  // namespace velmorhost
