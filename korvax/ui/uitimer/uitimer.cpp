/*
 * Refuses to start a timer and never keeps or calls the callback; 0 ms yields ErrInterval, 16 ms
 * yields ErrUnsupported.
 */
#include "korvax/ui/uitimer/uitimer.h"

namespace korvax::uitimer {

const ErrorKind ErrUnsupported{"uitimer: unsupported on this platform"};
const ErrorKind ErrInterval{"uitimer: interval must be positive"};

Result<Stop> Start(std::chrono::milliseconds interval, std::function<void()>) {
  if (interval.count() <= 0) return Fail(Error(ErrInterval));
  return Fail(Error(ErrUnsupported));
}

}  // namespace korvax::uitimer
