// The host context passed to initialize: IHostApplication with the host's
// name. It creates no objects for the plug-in.
#pragma once

#include "host/com.h"

#include <string>

namespace host {

class HostApplication final : public RefCounted {
public:
    explicit HostApplication(std::string name = "velmor-host");

    Vst3FUnknown* Context() { return reinterpret_cast<Vst3FUnknown*>(&facet_.iface); }
    void* FindInterface(const uint8_t* iid) override;

private:
    static Vst3TResult getName(Vst3IHostApplication* self, Vst3Char16* name);
    static Vst3TResult createInstance(Vst3IHostApplication* self, uint8_t* cid, uint8_t* iid, void** obj);

    static const Vst3IHostApplicationVtbl vtbl;

    Facet<Vst3IHostApplication> facet_;
    std::string name_;
};

}  // namespace host
