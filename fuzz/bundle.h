// The built Velmor bundle, loaded through host/ for one fuzz input.
#pragma once

#include "fuzz/fail.h"
#include "host/plugin.h"

#include <memory>

namespace fuzz {

// A loaded and initialised instance. Failing to start aborts: a harness
// that cannot start the plug-in would only report empty runs.
std::unique_ptr<host::Plugin> StartVelmor();

}  // namespace fuzz
