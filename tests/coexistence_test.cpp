// Two plug-ins of this tree in one host process, each with its own copy of
// the C++ runtime inside: loading, processing and unloading one must leave the
// other, and the host's own runtime, working.
#include "host/plugin.h"
#include "host/process_block.h"
#include "tests/fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int32_t kBlock = 512;

// A loaded, processing instance that turns an impulse into its response.
class Running {
public:
    static std::unique_ptr<Running> Start(const char* bundle) {
        auto loaded = host::Plugin::Load(bundle);
        EXPECT_TRUE(loaded) << loaded.error();
        if (!loaded) return nullptr;
        auto running = std::unique_ptr<Running>(new Running(std::move(*loaded)));
        host::Plugin& p = *running->plugin_;
        for (host::Status step : {p.Initialize(), p.SetBusArrangements({VST3_kStereo}, {VST3_kStereo}),
                                  p.ActivateBuses(), p.SetupProcessing(48000, kBlock), p.SetActive(true),
                                  p.SetProcessing(true)}) {
            EXPECT_TRUE(step) << bundle << ": " << step.error();
            if (!step) return nullptr;
        }
        return running;
    }

    // The response to a unit impulse from silent filter state.
    itest::Stereo ImpulseResponse() {
        EXPECT_TRUE(plugin_->SetProcessing(false));
        EXPECT_TRUE(plugin_->SetActive(false));
        EXPECT_TRUE(plugin_->SetActive(true));
        EXPECT_TRUE(plugin_->SetProcessing(true));
        itest::Stereo in = itest::Impulse(kBlock);
        itest::Stereo out{std::vector<float>(kBlock), std::vector<float>(kBlock)};
        host::ProcessBlock block({2}, {2});
        block.SetInput(0, 0, in.left.data());
        block.SetInput(0, 1, in.right.data());
        block.SetOutput(0, 0, out.left.data());
        block.SetOutput(0, 1, out.right.data());
        block.SetNumSamples(kBlock);
        EXPECT_EQ(plugin_->Process(block.Data()), VST3_kResultOk);
        return out;
    }

private:
    explicit Running(std::unique_ptr<host::Plugin> plugin) : plugin_(std::move(plugin)) {}
    std::unique_ptr<host::Plugin> plugin_;
};

// The host's own runtime still unwinds and catches after a module with its
// own unwinder was unloaded.
bool hostCatchesItsOwnException() {
    try {
        throw std::runtime_error(std::string(64, 'x'));
    } catch (const std::runtime_error& e) {
        return std::string(e.what()).size() == 64;
    }
}

// Whether the process still maps a file of that name: an unloaded module must
// really be gone, not kept resident by runtime state it registered.
bool mapped(const std::string& libraryName) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.ends_with("/" + libraryName)) return true;
    return false;
}

struct UnloadOrder {
    const char* name;
    bool velmorFirst;
};

class Coexistence : public ::testing::TestWithParam<UnloadOrder> {};

TEST_P(Coexistence, EachPluginKeepsWorkingWhileTheOtherComesAndGoes) {
    std::unique_ptr<Running> velmor = Running::Start(VELMOR_BUNDLE);
    ASSERT_NE(velmor, nullptr);
    const itest::Stereo velmorAlone = velmor->ImpulseResponse();

    std::unique_ptr<Running> echo = Running::Start(NOTEECHO_BUNDLE);
    ASSERT_NE(echo, nullptr);
    const itest::Stereo echoed = echo->ImpulseResponse();
    // NoteEcho at full gain passes audio unchanged; Velmor's default turns the phase.
    EXPECT_TRUE(itest::SameBits(echoed, itest::Impulse(kBlock)));
    EXPECT_NE(velmorAlone.left[0], 1.0f);
    EXPECT_TRUE(itest::SameBits(velmor->ImpulseResponse(), velmorAlone));

    std::unique_ptr<Running>& first = GetParam().velmorFirst ? velmor : echo;
    std::unique_ptr<Running>& second = GetParam().velmorFirst ? echo : velmor;
    const itest::Stereo secondExpected = GetParam().velmorFirst ? echoed : velmorAlone;
    const std::string firstLibrary = GetParam().velmorFirst ? "Velmor.so" : "NoteEcho.so";
    const std::string secondLibrary = GetParam().velmorFirst ? "NoteEcho.so" : "Velmor.so";
    EXPECT_TRUE(mapped(firstLibrary) && mapped(secondLibrary));
    first.reset();
    EXPECT_FALSE(mapped(firstLibrary));
    EXPECT_TRUE(hostCatchesItsOwnException());
    EXPECT_TRUE(itest::SameBits(second->ImpulseResponse(), secondExpected));
    second.reset();
    EXPECT_FALSE(mapped(secondLibrary));
    EXPECT_TRUE(hostCatchesItsOwnException());

    // The module unloaded last loads again into the same process.
    std::unique_ptr<Running> again = Running::Start(GetParam().velmorFirst ? NOTEECHO_BUNDLE : VELMOR_BUNDLE);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(itest::SameBits(again->ImpulseResponse(), secondExpected));
}

INSTANTIATE_TEST_SUITE_P(UnloadOrders, Coexistence,
                         ::testing::Values(UnloadOrder{"VelmorFirst", true}, UnloadOrder{"NoteEchoFirst", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
