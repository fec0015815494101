// XlibProbe: a test-only effect whose editor talks to the X server through
// its own Xlib connection (xlib_editor_window), as editors made with many
// toolkits do, and misbehaves on request the way such editors do under a
// bare X server.
#include "korvax/core/bus/bus.h"
#include "korvax/core/param/param.h"
#include "korvax/core/plugin/editor.h"
#include "korvax/core/plugin/processor.h"
#include "korvax/core/plugin/startup.h"
#include "tests/test_product.h"
#include "tests/xlibprobe/xlib_editor_window.h"

#include <memory>

using korvax::Status;
using korvax::plugin::EditorPlatform;
using korvax::plugin::EditorSize;

namespace {

class XlibEditor final : public korvax::plugin::EditorView {
public:
    Status Attach(EditorPlatform, uintptr_t parent) override {
        if (const std::string error = window_.Open(parent); !error.empty()) return korvax::Error::Message(error);
        return std::nullopt;
    }
    EditorSize InitialSize() override { return {xlibprobe::kWidth, xlibprobe::kHeight}; }
    void Remove() override { window_.Close(); }
    Status Resize(EditorSize) override { return std::nullopt; }
    bool SupportsPlatform(EditorPlatform platform) override { return platform == "X11EmbedWindowID"; }

private:
    xlibprobe::XlibEditorWindow window_;
};

class ProbeProcessor final : public korvax::plugin::Processor, public korvax::plugin::EditorProvider {
public:
    ProbeProcessor()
        : buses_(korvax::bus::NewBuilder().WithStereoInput("In").WithStereoOutput("Out").MustBuild()) {}

    std::shared_ptr<korvax::bus::Configuration> GetBuses() override { return buses_; }
    int32_t GetLatencySamples() override { return 0; }
    korvax::param::Registry* GetParameters() override { return &parameters_; }
    int32_t GetTailSamples() override { return 0; }
    Status Initialize(double, int32_t) override { return std::nullopt; }
    Status SetActive(bool) override { return std::nullopt; }
    void ProcessAudio(korvax::process::Context&) override {}

    std::unique_ptr<korvax::plugin::EditorView> CreateEditor(korvax::plugin::EditorContext) override {
        return std::make_unique<XlibEditor>();
    }

private:
    std::shared_ptr<korvax::bus::Configuration> buses_;
    korvax::param::Registry parameters_;
};

void registerXlibProbe() { testproduct::Register<ProbeProcessor>("XlibProbe", "com.morlaproject.test.xlibprobe"); }

[[maybe_unused]] const bool registered = korvax::plugin::RunStartup(&registerXlibProbe);

}  // namespace
