/*
 * Drives one plug-in instance through its life: Load creates the component, Initialize brings up
 * component and controller, the setup calls prepare buses and processing, and Terminate takes it
 * all down in reverse. Each step turns the plug-in's result code into a Status that names the
 * call. Flags record which steps succeeded, and Terminate reads them, so teardown also fits an
 * instance that stopped halfway. Strict or lenient handling of refusals is decided in optional
 * and, for a component without a controller, in initializeSeparateController.
 */
#include "host/plugin.h"

#include "host/streams.h"

#include <algorithm>

namespace host {
namespace {

Status check(Vst3TResult r, const std::string& what) {
    if (r == VST3_kResultOk) return {};
    return std::unexpected(what + " failed with " + ResultName(r));
}

}  // namespace

std::expected<std::unique_ptr<Plugin>, std::string> Plugin::Load(const std::filesystem::path& bundle,
                                                                 bool handler2) {
    auto module = Module::Load(bundle);
    if (!module) return std::unexpected(module.error());
    auto cls = module->FindClass(VST3_kVstAudioEffectClass);
    if (!cls) return std::unexpected(bundle.string() + " has no effect class (\"" VST3_kVstAudioEffectClass "\")");

    // The module moves into the Plugin before any object is created from it. On an early return
    // below, p's destructor finds no flags set, makes no plug-in calls, and releases the component
    // before the module is unloaded.
    std::unique_ptr<Plugin> p(new Plugin(std::move(*module)));
    p->classInfo_ = *cls;
    auto component = p->module_.CreateInstance<Vst3IComponent>(cls->cid, VST3_IID_IComponent);
    if (!component) return std::unexpected(component.error());
    p->component_ = std::move(*component);
    p->processor_ = QueryInterface<Vst3IAudioProcessor>(p->component_.get(), VST3_IID_IAudioProcessor);
    if (!p->processor_) return std::unexpected(std::string("the component does not answer IAudioProcessor"));
    // Null is no error here: it tells Initialize to look for a separate controller class.
    p->controller_ = QueryInterface<Vst3IEditController>(p->component_.get(), VST3_IID_IEditController);
    p->handler_ = MakeRef<ComponentHandler>(handler2);
    p->hostApplication_ = MakeRef<HostApplication>();
    return p;
}

Plugin::~Plugin() { Terminate(); }

Status Plugin::Initialize() {
    if (auto s = check(component_->lpVtbl->initialize(component_.get(), hostApplication_->Context()),
                       "IComponent::initialize");
        !s)
        return s;
    // Set before the controller is dealt with, so that if a later step fails, Terminate still
    // terminates the component.
    initialized_ = true;
    if (!controller_) {
        if (auto s = initializeSeparateController(); !s) return s;
        // Still null after a success only in lenient mode, when the component named no controller
        // class; there is then nothing to give a handler to.
        if (!controller_) return {};
    }
    return optional(controller_->lpVtbl->setComponentHandler(controller_.get(), handler_->Interface()),
                    {VST3_kResultFalse, VST3_kNotImplemented}, "IEditController::setComponentHandler");
}

// Each caller lists the refusals it can live with. In lenient mode kResultFalse from activateBus
// passes, while the same answer from setProcessing is an error, because that call lists only
// kNotImplemented. In strict mode the list has no effect.
Status Plugin::optional(Vst3TResult r, std::initializer_list<Vst3TResult> declines, const std::string& what) const {
    if (lenient_ && std::ranges::find(declines, r) != declines.end()) return {};
    return check(r, what);
}

Status Plugin::initializeSeparateController() {
    uint8_t cid[16] = {};
    if (const Vst3TResult r = component_->lpVtbl->getControllerClassId(component_.get(), cid);
        r != VST3_kResultOk) {
        if (lenient_) return {};  // audio without parameters, as a DAW would still host it
        return std::unexpected("the component has no edit controller (getControllerClassId answered " +
                               ResultName(r) + ")");
    }
    auto controller = module_.CreateInstance<Vst3IEditController>(cid, VST3_IID_IEditController);
    if (!controller) return std::unexpected(controller.error());
    if (auto s = check((*controller)->lpVtbl->initialize(controller->get(), hostApplication_->Context()),
                       "IEditController::initialize");
        !s)
        return s;  // an uninitialised controller is released without terminate
    // Stored only once initialize has succeeded, because Terminate calls terminate on a separate
    // controller. It must also come before connect, which reads controller_.
    controller_ = std::move(*controller);
    separateController_ = true;
    connect(true);

    // The controller learns the processor's state the way a host passes it on.
    auto state = MakeRef<MemoryStream>();
    // Passing on the state is best effort: a component that refuses getState, or a controller that
    // refuses the data, does not fail initialisation.
    if (component_->lpVtbl->getState(component_.get(), state->Interface()) == VST3_kResultOk) {
        // A second stream is made from the written bytes, so the controller does not start reading
        // where the component stopped writing.
        auto reader = MakeRef<MemoryStream>(state->Bytes());
        controller_->lpVtbl->setComponentState(controller_.get(), reader->Interface());
    }
    return {};
}

void Plugin::connect(bool on) {
    auto a = QueryInterface<Vst3IConnectionPoint>(component_.get(), VST3_IID_IConnectionPoint);
    auto b = QueryInterface<Vst3IConnectionPoint>(controller_.get(), VST3_IID_IConnectionPoint);
    // Connection points are optional. Unless both sides have one, nothing is called and connected_
    // stays as it was, so Terminate skips the disconnect.
    if (!a || !b) return;
    if (on) {
        // Each side is told about the other, since one connect call informs only the object it is
        // made on.
        a->lpVtbl->connect(a.get(), b.get());
        b->lpVtbl->connect(b.get(), a.get());
    } else {
        a->lpVtbl->disconnect(a.get(), b.get());
        b->lpVtbl->disconnect(b.get(), a.get());
    }
    connected_ = on;
}

Status Plugin::SetBusArrangements(std::vector<Vst3SpeakerArrangement> inputs,
                                  std::vector<Vst3SpeakerArrangement> outputs) {
    // An empty list is passed as a null pointer with count 0. An instrument with no inputs and one
    // output gives (nullptr, 0, data, 1).
    return check(processor_->lpVtbl->setBusArrangements(
                     processor_.get(), inputs.empty() ? nullptr : inputs.data(), static_cast<int32_t>(inputs.size()),
                     outputs.empty() ? nullptr : outputs.data(), static_cast<int32_t>(outputs.size())),
                 "IAudioProcessor::setBusArrangements");
}

Status Plugin::ActivateBuses() {
    for (Vst3MediaType type : {VST3_kAudio, VST3_kEvent}) {
        for (Vst3BusDirection dir : {VST3_kInput, VST3_kOutput}) {
            const int32_t n = component_->lpVtbl->getBusCount(component_.get(), type, dir);
            for (int32_t i = 0; i < n; ++i) {
                Vst3BusInfo info{};
                if (component_->lpVtbl->getBusInfo(component_.get(), type, dir, i, &info) != VST3_kResultOk)
                    continue;
                const bool mainAudio = type == VST3_kAudio && info.busType == VST3_kMain;
                // Event buses and audio buses that are not main, such as a side-chain, are
                // switched on only if flagged kDefaultActive. An error further down returns at
                // once and leaves the buses activated so far active.
                if (!mainAudio && !(info.flags & VST3_kDefaultActive)) continue;
                if (auto s = optional(component_->lpVtbl->activateBus(component_.get(), type, dir, i, 1),
                                      {VST3_kResultFalse, VST3_kNotImplemented}, "IComponent::activateBus");
                    !s)
                    return s;
            }
        }
    }
    return {};
}

Status Plugin::SetupProcessing(double sampleRate, int32_t maxSamplesPerBlock, int32_t processMode) {
    Vst3ProcessSetup setup{};
    setup.processMode = processMode;
    setup.symbolicSampleSize = VST3_kSample32;
    setup.maxSamplesPerBlock = maxSamplesPerBlock;
    setup.sampleRate = sampleRate;
    return check(processor_->lpVtbl->setupProcessing(processor_.get(), &setup), "IAudioProcessor::setupProcessing");
}

Status Plugin::SetActive(bool active) {
    auto s = check(component_->lpVtbl->setActive(component_.get(), active ? 1 : 0), "IComponent::setActive");
    // The flag follows the plug-in only on success, so Terminate deactivates only what was really
    // activated.
    if (s) active_ = active;
    return s;
}

Status Plugin::SetProcessing(bool processing) {
    auto s = optional(processor_->lpVtbl->setProcessing(processor_.get(), processing ? 1 : 0),
                      {VST3_kNotImplemented}, "IAudioProcessor::setProcessing");
    // A kNotImplemented accepted in lenient mode counts as success, so processing_ changes then
    // too and Terminate later makes the matching call to switch off.
    if (s) processing_ = processing;
    return s;
}

void Plugin::Terminate() {
    // Processing has to stop before the component goes inactive, and both come before terminate.
    if (processing_) SetProcessing(false);
    if (active_) SetActive(false);
    if (!initialized_) return;
    // Cleared before the calls below, so a second Terminate, such as the destructor's after an
    // explicit one, does not terminate the plug-in twice.
    initialized_ = false;
    if (controller_) controller_->lpVtbl->setComponentHandler(controller_.get(), nullptr);
    if (connected_) connect(false);
    // A single-component plug-in has the same object behind both pointers, and the component's own
    // terminate below covers it.
    if (separateController_) controller_->lpVtbl->terminate(controller_.get());
    component_->lpVtbl->terminate(component_.get());
}

std::vector<Vst3BusInfo> Plugin::Buses(Vst3MediaType type, Vst3BusDirection dir) const {
    std::vector<Vst3BusInfo> buses;
    const int32_t n = component_->lpVtbl->getBusCount(component_.get(), type, dir);
    for (int32_t i = 0; i < n; ++i) {
        Vst3BusInfo info{};
        // Buses that give no info are left out, so a position here can differ from the bus index:
        // if bus 1 of 3 fails, entry 1 is bus 2.
        if (component_->lpVtbl->getBusInfo(component_.get(), type, dir, i, &info) == VST3_kResultOk)
            buses.push_back(info);
    }
    return buses;
}

std::vector<Vst3ParameterInfo> Plugin::Parameters() const {
    std::vector<Vst3ParameterInfo> params;
    if (!controller_) return params;
    const int32_t n = controller_->lpVtbl->getParameterCount(controller_.get());
    for (int32_t i = 0; i < n; ++i) {
        Vst3ParameterInfo info{};
        // Parameters whose info call fails are skipped, so use info.id, not the position, to
        // identify one.
        if (controller_->lpVtbl->getParameterInfo(controller_.get(), i, &info) == VST3_kResultOk)
            params.push_back(info);
    }
    return params;
}

ComPtr<Vst3IPlugView> Plugin::CreateView() const {
    if (!controller_) return {};
    // createView returns a reference the caller owns, so it is adopted without another AddRef.
    return ComPtr<Vst3IPlugView>::Adopt(controller_->lpVtbl->createView(controller_.get(), "editor"));
}

}  // namespace host
