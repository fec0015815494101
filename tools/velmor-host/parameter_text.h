// A parameter value as the plug-in displays it.
#pragma once

#include "vst3/vst3_c_api.h"

#include <string>

namespace velmorhost {

// getParamStringByValue in double quotes, or "(no text)" when the plug-in
// has none.
std::string ValueText(Vst3IEditController* controller, Vst3ParamID id, double value);

}  // namespace velmorhost
