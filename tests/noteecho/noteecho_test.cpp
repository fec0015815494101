// The framework's note output and factory programs, seen by a host through
// the NoteEcho test bundle.
#include "host/event_list.h"
#include "host/parameter_changes.h"
#include "host/plugin.h"
#include "host/process_block.h"
#include "host/streams.h"
#include "host/text.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr Vst3ParamID kGain = 0;
// These IDs repeat the plug-in's own constants, so a change there has to be made here too.
constexpr Vst3ParamID kProgram = 1000;
constexpr Vst3ProgramListID kListID = 7;
constexpr int32_t kBlock = 256;

class NoteEcho : public ::testing::Test {
protected:
    void SetUp() override {
        auto loaded = host::Plugin::Load(NOTEECHO_BUNDLE);
        ASSERT_TRUE(loaded) << loaded.error();
        plugin_ = std::move(*loaded);
        ASSERT_TRUE(plugin_->Initialize());
    }

    // Stereo buses kept, every bus active (the note output included), set
    // up and processing.
    void StartProcessing() {
        host::Plugin& p = *plugin_;
        // The order follows the VST3 life cycle: arrangements, bus activation and setup come while
        // the component is inactive, then it is made active, and only then is processing switched
        // on.
        ASSERT_TRUE(p.SetBusArrangements({VST3_kStereo}, {VST3_kStereo}));
        ASSERT_TRUE(p.ActivateBuses());
        for (Vst3BusDirection dir : {VST3_kInput, VST3_kOutput})
            ASSERT_EQ(p.Component()->lpVtbl->activateBus(p.Component(), VST3_kEvent, dir, 0, 1), VST3_kResultOk);
        ASSERT_TRUE(p.SetupProcessing(48000, kBlock));
        ASSERT_TRUE(p.SetActive(true));
        ASSERT_TRUE(p.SetProcessing(true));
        block_ = std::make_unique<host::ProcessBlock>(std::vector<int32_t>{2}, std::vector<int32_t>{2});
        for (int32_t c = 0; c < 2; ++c) {
            // The block keeps raw pointers into in_ and out_, so these vectors must not reallocate
            // while it is in use. Process() refills in_ with the same kBlock size, which keeps the
            // storage where it is.
            block_->SetInput(0, c, in_[c].data());
            block_->SetOutput(0, c, out_[c].data());
        }
    }

    // One block of constant input 1.0; returns the notes the plug-in sent.
    std::vector<Vst3Event> Process(const std::vector<Vst3Event>& notes = {},
                                   const std::vector<host::ParameterPoint>& points = {}) {
        for (auto& ch : in_) ch.assign(kBlock, 1.0f);
        auto events = host::MakeRef<host::EventList>();
        for (const Vst3Event& e : notes) events->Add(e);
        auto output = host::MakeRef<host::EventList>();
        auto changes = host::MakeRef<host::ParameterChanges>();
        for (const host::ParameterPoint& point : points) changes->Add(point);
        block_->SetInputEvents(events->Interface());
        block_->SetOutputEvents(output->Interface());
        block_->SetInputParameterChanges(changes->Interface());
        block_->SetNumSamples(kBlock);
        // EXPECT rather than ASSERT, since a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_EQ(plugin_->Process(block_->Data()), VST3_kResultOk);
        // The event lists and changes belong to this call, while block_ lives on to the next, so
        // the pointers are cleared before those objects go out of scope.
        block_->SetInputEvents(nullptr);
        block_->SetOutputEvents(nullptr);
        block_->SetInputParameterChanges(nullptr);
        return output->Events();
    }

    double Param(Vst3ParamID id) const {
        return plugin_->Controller()->lpVtbl->getParamNormalized(plugin_->Controller(), id);
    }
    Vst3TResult SetParam(Vst3ParamID id, double value) {
        return plugin_->Controller()->lpVtbl->setParamNormalized(plugin_->Controller(), id, value);
    }

    std::unique_ptr<host::Plugin> plugin_;
    std::unique_ptr<host::ProcessBlock> block_;
    std::vector<float> in_[2] = {std::vector<float>(kBlock), std::vector<float>(kBlock)};
    std::vector<float> out_[2] = {std::vector<float>(kBlock), std::vector<float>(kBlock)};
};

TEST_F(NoteEcho, OffersItsProgramListAsTheRootUnit) {
    auto units = host::QueryInterface<Vst3IUnitInfo>(plugin_->Component(), VST3_IID_IUnitInfo);
    ASSERT_TRUE(units);
    Vst3IUnitInfo* u = units.get();
    ASSERT_EQ(u->lpVtbl->getUnitCount(u), 1);
    Vst3UnitInfo unit{};
    ASSERT_EQ(u->lpVtbl->getUnitInfo(u, 0, &unit), VST3_kResultOk);
    EXPECT_EQ(unit.id, VST3_kRootUnitId);
    EXPECT_EQ(unit.parentUnitId, VST3_kNoParentUnitId);
    EXPECT_EQ(host::Utf16ToUtf8(unit.name, 128), "Echo Levels");
    EXPECT_EQ(unit.programListId, kListID);

    ASSERT_EQ(u->lpVtbl->getProgramListCount(u), 1);
    Vst3ProgramListInfo list{};
    ASSERT_EQ(u->lpVtbl->getProgramListInfo(u, 0, &list), VST3_kResultOk);
    EXPECT_EQ(list.id, kListID);
    EXPECT_EQ(list.programCount, 3);
    EXPECT_EQ(host::Utf16ToUtf8(list.name, 128), "Echo Levels");

    const char* names[] = {"Full", "Half", "Silent"};
    for (int32_t i = 0; i < 3; ++i) {
        Vst3String128 name = {};
        ASSERT_EQ(u->lpVtbl->getProgramName(u, kListID, i, name), VST3_kResultOk);
        EXPECT_EQ(host::Utf16ToUtf8(name, 128), names[i]);
    }
    Vst3String128 name = {};
    // The valid indices are 0 to 2. One past the end, a negative index and an unknown list ID must
    // each be turned down.
    EXPECT_NE(u->lpVtbl->getProgramName(u, kListID, 3, name), VST3_kResultOk);
    EXPECT_NE(u->lpVtbl->getProgramName(u, kListID, -1, name), VST3_kResultOk);
    EXPECT_NE(u->lpVtbl->getProgramName(u, kListID + 1, 0, name), VST3_kResultOk);

    // The program parameter the host sees: a program-change list of three.
    bool found = false;
    for (const Vst3ParameterInfo& info : plugin_->Parameters()) {
        if (info.id != kProgram) continue;
        found = true;
        EXPECT_EQ(info.flags, VST3_kCanAutomate | VST3_kIsList | VST3_kIsProgramChange);
        // A step count is one less than the number of values: three programs give 2, with
        // normalized positions 0, 0.5 and 1.
        EXPECT_EQ(info.stepCount, 2);
        EXPECT_EQ(host::Utf16ToUtf8(info.title, 128), "Program");
    }
    EXPECT_TRUE(found);
}

TEST_F(NoteEcho, OffersNoMidiMappingBecauseItMapsNoControllers) {
    // Both objects are asked, because a host may look for the interface on either one.
    EXPECT_FALSE(host::QueryInterface<Vst3IMidiMapping>(plugin_->Component(), VST3_IID_IMidiMapping));
    EXPECT_FALSE(host::QueryInterface<Vst3IMidiMapping>(plugin_->Controller(), VST3_IID_IMidiMapping));
}

TEST_F(NoteEcho, ProgramSelectionAppliesAtOnceWhileProcessingIsOff) {
    ASSERT_EQ(Param(kGain), 1.0);
    // With three programs, 0.5 is index 1 of 0 to 2, whose Gain is also 0.5. The value 1.0 below
    // is index 2, whose Gain is 0.
    ASSERT_EQ(SetParam(kProgram, 0.5), VST3_kResultOk);  // "Half"
    EXPECT_EQ(Param(kGain), 0.5);
    EXPECT_EQ(Param(kProgram), 0.5);
    ASSERT_EQ(SetParam(kProgram, 1.0), VST3_kResultOk);  // "Silent"
    EXPECT_EQ(Param(kGain), 0.0);

    // Selecting the current program again does not re-apply it.
    ASSERT_EQ(SetParam(kGain, 0.25), VST3_kResultOk);
    ASSERT_EQ(SetParam(kProgram, 1.0), VST3_kResultOk);
    EXPECT_EQ(Param(kGain), 0.25);
}

TEST_F(NoteEcho, ProgramSelectionWaitsForTheNextBlockWhileProcessing) {
    StartProcessing();
    Process();
    EXPECT_EQ(out_[0][kBlock - 1], 1.0f);

    ASSERT_EQ(SetParam(kProgram, 0.5), VST3_kResultOk);
    // The selection is only pending here. Gain must stay as it was until a block is processed.
    EXPECT_EQ(Param(kGain), 1.0) << "applied on the controller thread while audio runs";
    Process();
    EXPECT_EQ(Param(kGain), 0.5);
    EXPECT_EQ(Param(kProgram), 0.5);
    // The block above is checked only for its parameter values. The audio is checked in this one,
    // which runs at the new Gain from its first sample.
    Process();
    EXPECT_EQ(out_[0][0], 0.5f);
    EXPECT_EQ(out_[1][kBlock - 1], 0.5f);

    // Processing off again: the next selection is immediate.
    ASSERT_TRUE(plugin_->SetProcessing(false));
    ASSERT_EQ(SetParam(kProgram, 1.0), VST3_kResultOk);
    EXPECT_EQ(Param(kGain), 0.0);
}

TEST_F(NoteEcho, PendingSelectionYieldsToTheHostsProgramAndToALoadedState) {
    StartProcessing();
    // The block selects another program: the host's choice applies with the
    // block, the pending one at the next block that selects none.
    ASSERT_EQ(SetParam(kProgram, 0.5), VST3_kResultOk);
    // The pending selection is Half and the block's own point, at offset 0, selects Silent. Gain
    // therefore goes to 0 with this block and to 0.5 with the next, which carries no point.
    Process({}, {{kProgram, 0, 1.0}});
    EXPECT_EQ(Param(kGain), 0.0);
    EXPECT_EQ(Param(kProgram), 1.0);
    Process();
    EXPECT_EQ(Param(kGain), 0.5);
    EXPECT_EQ(Param(kProgram), 0.5);

    // A state loaded after the selection wins: the selection is dropped.
    auto saved = host::MakeRef<host::MemoryStream>();
    Vst3IComponent* c = plugin_->Component();
    // The state is taken while Half is in force, so loading it later must bring back Gain 0.5 and
    // program 0.5.
    ASSERT_EQ(c->lpVtbl->getState(c, saved->Interface()), VST3_kResultOk);
    ASSERT_EQ(SetParam(kProgram, 1.0), VST3_kResultOk);
    // A second stream over the same bytes lets setState read from its own position instead of the
    // one left by writing.
    auto again = host::MakeRef<host::MemoryStream>(saved->Bytes());
    ASSERT_EQ(c->lpVtbl->setState(c, again->Interface()), VST3_kResultOk);
    // Two blocks are run so that a selection which survived the load would have the chance to
    // apply. It would set Gain to 0.
    Process();
    Process();
    EXPECT_EQ(Param(kGain), 0.5);
    EXPECT_EQ(Param(kProgram), 0.5);
}

TEST_F(NoteEcho, EchoesNotesAtTheirBlockOffsetAcrossChunks) {
    StartProcessing();
    const std::vector<Vst3Event> notes = {
        host::NoteOn(10, 0, 60, 0.5f),   host::NoteOn(150, 15, 127, 1.0f),
        host::NoteOff(200, 3, 64, 0.0f), host::NoteOn(300, 0, 61, 0.5f),  // beyond the block: never delivered
    };
    struct Case {
        const char* name;
        std::vector<host::ParameterPoint> points;
    };
    // A change at 100 splits the block into chunks [0, 100) and [100, 256);
    // the note at 150 arrives in the second chunk at offset 50.
    const Case cases[] = {{"whole block", {}}, {"split at 100", {{kGain, 100, 0.75}}}};
    // The order of the cases matters. The whole block must run first, while Gain is still 1.0, and
    // the split one last, because the checks after the loop read the audio it leaves in out_.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Vst3Event> out = Process(notes, c.points);
        // Four notes go in and three come out, as the one at 300 lies outside the 256 samples.
        ASSERT_EQ(out.size(), 3u);
        EXPECT_EQ(out[0].type, VST3_kNoteOnEvent);
        EXPECT_EQ(out[0].sampleOffset, 10);
        EXPECT_EQ(out[0].noteOn.channel, 0);
        EXPECT_EQ(out[0].noteOn.pitch, 60);
        // Velocity comes back as a whole number of 127ths: 0.5 times 127 is 63.5, which becomes
        // 64, so 64/127 (about 0.504) is expected instead of 0.5. A velocity of 1.0 is 127/127 and
        // returns unchanged.
        EXPECT_FLOAT_EQ(out[0].noteOn.velocity, 64.0f / 127.0f);
        // In VST3 a note ID of -1 means that the note has none.
        EXPECT_EQ(out[0].noteOn.noteId, -1);
        EXPECT_EQ(out[1].type, VST3_kNoteOnEvent);
        EXPECT_EQ(out[1].sampleOffset, 150);
        EXPECT_EQ(out[1].noteOn.channel, 15);
        EXPECT_EQ(out[1].noteOn.pitch, 127);
        EXPECT_FLOAT_EQ(out[1].noteOn.velocity, 1.0f);
        EXPECT_EQ(out[2].type, VST3_kNoteOffEvent);
        EXPECT_EQ(out[2].sampleOffset, 200);
        EXPECT_EQ(out[2].noteOff.channel, 3);
        EXPECT_EQ(out[2].noteOff.pitch, 64);
        for (const Vst3Event& e : out) EXPECT_EQ(e.busIndex, 0);
    }
    // The change really split the block: Gain 0.75 from sample 100 on.
    EXPECT_EQ(out_[0][99], 1.0f);
    EXPECT_EQ(out_[0][100], 0.75f);
}

}  // namespace
