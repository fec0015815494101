#include "tools/velmor-host/channel_fit.h"

#include <gtest/gtest.h>

namespace velmorhost {
namespace {

const std::vector<float> kLeft = {1.0f, -0.5f, 0.25f};
const std::vector<float> kRight = {0.0f, 0.5f, -0.75f};

TEST(FitChannels, MatchesMonoAndStereoTheWayDawsDo) {
    struct Case {
        Channels input;
        int32_t pluginChannels;
        Channels expected;
        bool noted;
    };
    const Case cases[] = {
        {{kLeft}, 1, {kLeft}, false},
        {{kLeft, kRight}, 2, {kLeft, kRight}, false},
        {{kLeft}, 2, {kLeft, kLeft}, true},
        {{kLeft, kRight}, 1, {{0.5f, 0.0f, -0.25f}}, true},
    };
    for (const Case& c : cases) {
        auto fitted = FitChannels(c.input, c.pluginChannels, "in.wav");
        ASSERT_TRUE(fitted) << fitted.error();
        EXPECT_EQ(fitted->channels, c.expected) << c.input.size() << " into " << c.pluginChannels;
        EXPECT_EQ(!fitted->note.empty(), c.noted);
        if (c.noted) {
            EXPECT_NE(fitted->note.find("in.wav"), std::string::npos) << fitted->note;
        }
    }
}

TEST(FitChannels, RefusesOtherCountsNamingBoth) {
    struct Case {
        size_t inputChannels;
        int32_t pluginChannels;
        const char* error;
    };
    const Case cases[] = {
        {3, 2, "channel-count mismatch: in.wav has 3 channel(s), the plug-in's main input has 2"},
        {2, 6, "channel-count mismatch: in.wav has 2 channel(s), the plug-in's main input has 6"},
        {1, 0, "channel-count mismatch: in.wav has 1 channel(s), the plug-in's main input has 0"},
    };
    for (const Case& c : cases) {
        auto fitted = FitChannels(Channels(c.inputChannels, kLeft), c.pluginChannels, "in.wav");
        ASSERT_FALSE(fitted);
        EXPECT_EQ(fitted.error(), c.error);
    }
}

}  // namespace
}  // namespace velmorhost
