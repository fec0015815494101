// The figures bench reports for one bundle's timed rounds.
#pragma once

#include <vector>

namespace velmorhost {

struct RoundStats {
    double median = 0;
    double min = 0;
    double max = 0;
};

// Median (the mean of the middle two for an even count), smallest and
// largest of `values`; all zero when there are none.
RoundStats Summarize(std::vector<double> values);

}  // namespace velmorhost
