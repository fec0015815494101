// Double clicks on the panel: two left presses on the same column, close in
// time and place, open the value entry instead of starting a second drag.
#pragma once

#include <chrono>
#include <optional>

#include "plugins/filter/velmor/editor_controls.h"

namespace velmor {

using clickClock = std::chrono::steady_clock;

inline constexpr std::chrono::milliseconds kDoubleClickTime{500};
inline constexpr int kDoubleClickDistance = 4;

struct velmorClick {
  panelPoint point;
  clickClock::time_point at;
};

// Within the double-click distance of the click on both axes.
bool nearClick(const velmorClick& click, panelPoint p);
// A left press at p on column id, at time now, completes a double click.
bool isDoubleClick(const std::optional<velmorClick>& last, panelPoint p, int id,
                   clickClock::time_point now);

}  // namespace velmor
