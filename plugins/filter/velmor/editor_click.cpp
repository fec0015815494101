#include "plugins/filter/velmor/editor_click.h"

#include <cstdlib>

namespace velmor {

bool nearClick(const velmorClick& click, panelPoint p) {
  return std::abs(p.X - click.point.X) <= kDoubleClickDistance &&
         std::abs(p.Y - click.point.Y) <= kDoubleClickDistance;
}

bool isDoubleClick(const std::optional<velmorClick>& last, panelPoint p, int id,
                   clickClock::time_point now) {
  return last && now - last->at <= kDoubleClickTime && nearClick(*last, p) &&
         textAt(last->point) == id;
}

}  // namespace velmor
