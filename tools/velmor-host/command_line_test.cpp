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

TEST(ParseCommandLine, TakesTheLimitsThemselves) {
    auto cl = ParseCommandLine({"--block", "1048576", "--rate=1000000"}, kRenderOptions);
    ASSERT_TRUE(cl) << cl.error();
    EXPECT_EQ(cl->block, 1048576);
    EXPECT_EQ(cl->rate, 1000000.0);
}

TEST(ParseCommandLine, RecordsWhichPositionalEachSetFollows) {
    auto cl = ParseCommandLine({"--set", "X=0", "A.vst3", "--set", "Order=text:8", "--set=Gain=1", "B.vst3",
                                "--seconds", "1", "--set", "Stages=text:4"},
                               {"--set", "--seconds"});
    ASSERT_TRUE(cl) << cl.error();
    ASSERT_EQ(cl->sets.size(), 4u);
    EXPECT_EQ(cl->setPositions, (std::vector<size_t>{0, 1, 1, 2}));
    EXPECT_EQ(cl->sets[3].target, "Stages");
    EXPECT_EQ(cl->positional, (std::vector<std::string>{"A.vst3", "B.vst3"}));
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
        {{"--block", "0"}, "--block expects a whole number of frames from 1 to 1048576, got \"0\""},
        {{"--block", "12x"}, "--block expects a whole number of frames from 1 to 1048576, got \"12x\""},
        {{"--block", "100000000"}, "--block expects a whole number of frames from 1 to 1048576, got \"100000000\""},
        {{"--block", "99999999999"},
         "--block expects a whole number of frames from 1 to 1048576, got \"99999999999\""},
        {{"--rate", "44100.5"}, "--rate expects a whole sample rate in Hz from 1 to 1000000, got \"44100.5\""},
        {{"--rate", "1000001"}, "--rate expects a whole sample rate in Hz from 1 to 1000000, got \"1000001\""},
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
