#include "host/host_application.h"

#include "host/text.h"

namespace host {

const Vst3IHostApplicationVtbl HostApplication::vtbl = {
    facetQueryInterface<Vst3IHostApplication>,
    facetAddRef<Vst3IHostApplication>,
    facetRelease<Vst3IHostApplication>,
    getName,
    createInstance,
};

HostApplication::HostApplication(std::string name) : facet_{{&vtbl}, this}, name_(std::move(name)) {}

void* HostApplication::FindInterface(const uint8_t* iid) {
    if (SameId(iid, VST3_IID_FUnknown) || SameId(iid, VST3_IID_IHostApplication)) return &facet_.iface;
    return nullptr;
}

Vst3TResult HostApplication::getName(Vst3IHostApplication* self, Vst3Char16* name) {
    if (!name) return VST3_kInvalidArgument;
    CopyToString128(Self<HostApplication>(self).name_, *reinterpret_cast<char16_t(*)[128]>(name));
    return VST3_kResultOk;
}

Vst3TResult HostApplication::createInstance(Vst3IHostApplication*, uint8_t*, uint8_t*, void** obj) {
    if (obj) *obj = nullptr;
    return VST3_kNotImplemented;
}

}  // namespace host
