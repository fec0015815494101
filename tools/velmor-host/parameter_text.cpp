#include "tools/velmor-host/parameter_text.h"

#include "host/text.h"

namespace velmorhost {

std::string ValueText(Vst3IEditController* c, Vst3ParamID id, double value) {
    Vst3String128 text = {};
    if (c->lpVtbl->getParamStringByValue(c, id, value, text) != VST3_kResultOk) return "(no text)";
    std::string quoted(1, '"');
    quoted += host::Utf16ToUtf8(text, 128);
    quoted += '"';
    return quoted;
}

}  // namespace velmorhost
