#include "tools/velmor-host/bench_stats.h"

#include <gtest/gtest.h>

namespace velmorhost {
namespace {

TEST(Summarize, GivesMedianAndRangeWhateverTheOrder) {
    struct Case {
        std::vector<double> values;
        RoundStats expected;
    };
    const Case cases[] = {
        {{5}, {5, 5, 5}},
        {{9, 1, 5}, {5, 1, 9}},
        {{4, 1, 3, 2}, {2.5, 1, 4}},
        {{7, 3, 3, 20, 4, 3, 5}, {4, 3, 20}},
        {{}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const RoundStats s = Summarize(c.values);
        EXPECT_EQ(s.median, c.expected.median) << c.values.size() << " values";
        EXPECT_EQ(s.min, c.expected.min);
        EXPECT_EQ(s.max, c.expected.max);
    }
}

}  // namespace
}  // namespace velmorhost
