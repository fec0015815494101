// The platform's own timer, for hosts that offer no run loop. Linux has no
// event loop a plug-in could borrow, so here it never starts a timer.
#pragma once

#include <chrono>
#include <functional>

#include "korvax/base/error.h"

namespace korvax::uitimer {

extern const ErrorKind ErrUnsupported;  // "uitimer: unsupported on this platform"
extern const ErrorKind ErrInterval;     // "uitimer: interval must be positive"

using Stop = std::function<void()>;

// Always fails on this platform: ErrInterval for an interval that is not
// positive, ErrUnsupported otherwise.
Result<Stop> Start(std::chrono::milliseconds interval, std::function<void()> tick);

}  // namespace korvax::uitimer
