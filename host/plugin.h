// A plug-in instance driven the way a DAW drives it: module, component,
// audio processor and edit controller, with the calls in the host's order.
// The controller is the component itself when it answers IEditController
// (single-component plug-ins); otherwise the class named by
// getControllerClassId is created, initialised, connected and given the
// component's state.
//
// By default every answer but kResultOk is an error, as a test of a plug-in
// wants it. AcceptOptionalRefusals makes it carry on where DAWs do.
#pragma once

#include "host/com.h"
#include "host/component_handler.h"
#include "host/host_application.h"
#include "host/module.h"

#include <expected>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace host {

using Status = std::expected<void, std::string>;

class Plugin {
public:
    // Loads the module and creates the first "Audio Module Class". Nothing is
    // initialised yet.
    static std::expected<std::unique_ptr<Plugin>, std::string> Load(const std::filesystem::path& bundle,
                                                                    bool handler2 = true);
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;
    // Undoes whatever was done: processing off, inactive, terminated, released,
    // module unloaded.
    ~Plugin();

    // From now on the optional steps carry on past a refusal: kNotImplemented
    // or kResultFalse from setComponentHandler and activateBus, and
    // kNotImplemented from setProcessing (a plug-in without a processing
    // switch). A component without an edit controller is hosted without
    // parameters. Other answers still stop with the call and the result.
    void AcceptOptionalRefusals() { lenient_ = true; }

    Status Initialize();
    // kResultFalse (the plug-in adapted the arrangement) is reported as an error.
    Status SetBusArrangements(std::vector<Vst3SpeakerArrangement> inputs,
                              std::vector<Vst3SpeakerArrangement> outputs);
    // Activates every main audio bus and every bus flagged kDefaultActive.
    Status ActivateBuses();
    Status SetupProcessing(double sampleRate, int32_t maxSamplesPerBlock, int32_t processMode = VST3_kRealtime);
    Status SetActive(bool active);
    Status SetProcessing(bool processing);
    Vst3TResult Process(Vst3ProcessData& data) {
        return processor_->lpVtbl->process(processor_.get(), &data);
    }
    void Terminate();

    std::vector<Vst3BusInfo> Buses(Vst3MediaType type, Vst3BusDirection dir) const;
    std::vector<Vst3ParameterInfo> Parameters() const;
    // createView("editor") on the controller; empty when there is no editor.
    ComPtr<Vst3IPlugView> CreateView() const;

    const Module& ModuleRef() const { return module_; }
    const Vst3PClassInfo& ClassInfo() const { return classInfo_; }
    Vst3IComponent* Component() const { return component_.get(); }
    Vst3IAudioProcessor* Processor() const { return processor_.get(); }
    Vst3IEditController* Controller() const { return controller_.get(); }
    bool SeparateController() const { return separateController_; }
    ComponentHandler& Handler() const { return *handler_; }

private:
    explicit Plugin(Module module) : module_(std::move(module)) {}
    Status initializeSeparateController();
    void connect(bool on);
    // kResultOk, and, when lenient, the refusals in `declines`.
    Status optional(Vst3TResult r, std::initializer_list<Vst3TResult> declines, const std::string& what) const;

    Module module_;  // first member: unloaded last
    Vst3PClassInfo classInfo_{};
    ComPtr<Vst3IComponent> component_;
    ComPtr<Vst3IAudioProcessor> processor_;
    ComPtr<Vst3IEditController> controller_;
    Ref<ComponentHandler> handler_;
    Ref<HostApplication> hostApplication_;
    bool separateController_ = false;
    bool lenient_ = false;
    bool initialized_ = false;
    bool connected_ = false;
    bool active_ = false;
    bool processing_ = false;
};

}  // namespace host
