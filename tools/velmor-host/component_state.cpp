#include "tools/velmor-host/component_state.h"

#include "host/streams.h"
#include "tools/velmor-host/commands.h"

namespace velmorhost {

std::expected<std::vector<uint8_t>, std::string> SaveComponentState(host::Plugin& plugin) {
    auto stream = host::MakeRef<host::MemoryStream>();
    Vst3IComponent* c = plugin.Component();
    const Vst3TResult r = c->lpVtbl->getState(c, stream->Interface());
    if (r != VST3_kResultOk) return std::unexpected("the plug-in could not save its state (" + host::ResultName(r) + ")");
    return stream->Bytes();
}

std::expected<void, std::string> LoadComponentState(host::Plugin& plugin, const std::vector<uint8_t>& bytes) {
    auto stream = host::MakeRef<host::MemoryStream>(bytes);
    Vst3IComponent* c = plugin.Component();
    const Vst3TResult r = c->lpVtbl->setState(c, stream->Interface());
    if (r != VST3_kResultOk) return std::unexpected("the plug-in rejected the state (" + host::ResultName(r) + ")");
    if (plugin.SeparateController()) {
        auto again = host::MakeRef<host::MemoryStream>(bytes);
        Vst3IEditController* e = plugin.Controller();
        const Vst3TResult rc = e->lpVtbl->setComponentState(e, again->Interface());
        // The component has the state and processes with it; only what the
        // controller shows is affected, so DAWs carry on.
        if (rc == VST3_kNotImplemented || rc == VST3_kResultFalse)
            Note("the plug-in's controller did not take the state (" + host::ResultName(rc) +
                 "); the parameter values it shows may differ from the state");
        else if (rc != VST3_kResultOk)
            return std::unexpected("the plug-in's controller rejected the state (" + host::ResultName(rc) + ")");
    }
    return {};
}

}  // namespace velmorhost
