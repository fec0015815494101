#include "host/component_handler.h"
#include "host/event_list.h"
#include "host/host_application.h"
#include "host/module.h"
#include "host/parameter_changes.h"
#include "host/process_block.h"
#include "host/streams.h"
#include "host/text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <numeric>
#include <thread>

namespace host {
namespace {

std::vector<uint8_t> Iota(size_t n) {
    std::vector<uint8_t> v(n);
    std::iota(v.begin(), v.end(), uint8_t{1});
    return v;
}

struct ReadResult {
    Vst3TResult result;
    int32_t count;
};

ReadResult Read(Vst3IBStream* s, void* buffer, int32_t n) {
    int32_t count = -99;
    const Vst3TResult r = s->lpVtbl->read(s, buffer, n, &count);
    return {r, count};
}

// --- streams ---------------------------------------------------------------

TEST(MemoryStream, ReadsInPiecesUntilTheEndThenReportsZero) {
    auto stream = MakeRef<MemoryStream>(Iota(10));
    Vst3IBStream* s = stream->Interface();
    uint8_t buf[4] = {};
    const int32_t expected[] = {4, 4, 2, 0, 0};
    for (int32_t want : expected) {
        ReadResult r = Read(s, buf, 4);
        EXPECT_EQ(r.result, VST3_kResultOk);
        EXPECT_EQ(r.count, want);
    }
    EXPECT_EQ(buf[0], 9);
    EXPECT_EQ(buf[1], 10);
    EXPECT_EQ(stream->Position(), 10);
    EXPECT_EQ(stream->ReadRequests(), (std::vector<int32_t>{4, 4, 4, 4, 4}));
}

TEST(MemoryStream, SeekAndTellFollowTheThreeModes) {
    auto stream = MakeRef<MemoryStream>(Iota(10));
    Vst3IBStream* s = stream->Interface();
    struct Case {
        int64_t pos;
        int32_t mode;
        Vst3TResult result;
        int64_t position;  // afterwards
    };
    const Case cases[] = {
        {-2, VST3_kIBSeekEnd, VST3_kResultOk, 8}, {-3, VST3_kIBSeekCur, VST3_kResultOk, 5},
        {4, VST3_kIBSeekSet, VST3_kResultOk, 4},  {-5, VST3_kIBSeekCur, VST3_kInvalidArgument, 4},
        {0, 7, VST3_kInvalidArgument, 4},         {20, VST3_kIBSeekSet, VST3_kResultOk, 20},
    };
    for (const Case& c : cases) {
        int64_t result = -1;
        EXPECT_EQ(s->lpVtbl->seek(s, c.pos, c.mode, &result), c.result) << c.pos << " mode " << c.mode;
        int64_t told = -1;
        EXPECT_EQ(s->lpVtbl->tell(s, &told), VST3_kResultOk);
        EXPECT_EQ(told, c.position);
        if (c.result == VST3_kResultOk) {
            EXPECT_EQ(result, c.position);
        }
    }
    uint8_t b = 0;
    EXPECT_EQ(Read(s, &b, 1).count, 0);  // past the end
    EXPECT_EQ(s->lpVtbl->seek(s, 1, VST3_kIBSeekSet, nullptr), VST3_kResultOk);  // result pointer is optional
}

TEST(MemoryStream, NonSeekableStreamRefusesSeekAndTellButReads) {
    auto stream = MakeRef<MemoryStream>(Iota(3), StreamBehaviour{.seekable = false});
    Vst3IBStream* s = stream->Interface();
    int64_t pos = 42;
    EXPECT_EQ(s->lpVtbl->seek(s, 0, VST3_kIBSeekEnd, &pos), VST3_kResultFalse);
    EXPECT_EQ(s->lpVtbl->tell(s, &pos), VST3_kResultFalse);
    EXPECT_EQ(pos, 42);
    uint8_t buf[8] = {};
    EXPECT_EQ(Read(s, buf, 8).count, 3);
    EXPECT_EQ(buf[2], 3);
}

TEST(MemoryStream, ShortReadsAndFailuresOnDemand) {
    auto stream = MakeRef<MemoryStream>(Iota(10), StreamBehaviour{.maxReadPerCall = 3});
    Vst3IBStream* s = stream->Interface();
    uint8_t buf[10] = {};
    EXPECT_EQ(Read(s, buf, 10).count, 3);
    EXPECT_EQ(Read(s, buf, 10).count, 3);

    stream->SetBehaviour({.readResult = VST3_kResultFalse});
    ReadResult failed = Read(s, buf, 10);
    EXPECT_EQ(failed.result, VST3_kResultFalse);
    EXPECT_EQ(failed.count, 0);
    EXPECT_EQ(stream->Position(), 6);  // a failed read moves nothing
    EXPECT_EQ(stream->CallCounts().reads, 3);

    EXPECT_EQ(s->lpVtbl->read(s, nullptr, 0, nullptr), VST3_kResultFalse);
    stream->SetBehaviour({});
    EXPECT_EQ(s->lpVtbl->read(s, nullptr, 4, nullptr), VST3_kInvalidArgument);
    EXPECT_EQ(s->lpVtbl->read(s, buf, -1, nullptr), VST3_kInvalidArgument);
}

TEST(MemoryStream, WritesOverwriteExtendAndCanBeShort) {
    auto stream = MakeRef<MemoryStream>(Iota(4));
    Vst3IBStream* s = stream->Interface();
    uint8_t data[10] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9};
    int32_t written = -1;
    ASSERT_EQ(s->lpVtbl->seek(s, 2, VST3_kIBSeekSet, nullptr), VST3_kResultOk);
    EXPECT_EQ(s->lpVtbl->write(s, data, 3, &written), VST3_kResultOk);
    EXPECT_EQ(written, 3);
    EXPECT_EQ(stream->Bytes(), (std::vector<uint8_t>{1, 2, 0xA0, 0xA1, 0xA2}));

    // Writing after a seek past the end leaves a zero-filled gap.
    ASSERT_EQ(s->lpVtbl->seek(s, 7, VST3_kIBSeekSet, nullptr), VST3_kResultOk);
    EXPECT_EQ(s->lpVtbl->write(s, data, 1, nullptr), VST3_kResultOk);
    EXPECT_EQ(stream->Bytes(), (std::vector<uint8_t>{1, 2, 0xA0, 0xA1, 0xA2, 0, 0, 0xA0}));

    stream->SetBehaviour({.maxWritePerCall = 6});
    EXPECT_EQ(s->lpVtbl->write(s, data, 10, &written), VST3_kResultOk);
    EXPECT_EQ(written, 6);
    EXPECT_EQ(stream->Bytes().size(), 14u);

    stream->SetBehaviour({.writeResult = VST3_kInternalError});
    EXPECT_EQ(s->lpVtbl->write(s, data, 10, &written), VST3_kInternalError);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(stream->Bytes().size(), 14u);
}

// --- reference counting and queryInterface ------------------------------------

TEST(HostObjects, QueryInterfaceAnswersOwnInterfacesAndNullsMisses) {
    auto stream = MakeRef<MemoryStream>();
    auto handler1 = MakeRef<ComponentHandler>(false);
    auto handler2 = MakeRef<ComponentHandler>(true);
    struct Case {
        Vst3FUnknown* object;
        const uint8_t* iid;
        bool answered;
    };
    auto* streamUnknown = reinterpret_cast<Vst3FUnknown*>(stream->Interface());
    auto* h1 = reinterpret_cast<Vst3FUnknown*>(handler1->Interface());
    auto* h2 = reinterpret_cast<Vst3FUnknown*>(handler2->Interface());
    const Case cases[] = {
        {streamUnknown, VST3_IID_IBStream, true},          {streamUnknown, VST3_IID_FUnknown, true},
        {streamUnknown, VST3_IID_IEventList, false},       {h1, VST3_IID_IComponentHandler, true},
        {h1, VST3_IID_IComponentHandler2, false},          {h2, VST3_IID_IComponentHandler2, true},
        {h2, VST3_IID_IParameterChanges, false},
    };
    for (const Case& c : cases) {
        RefCounted& owner = OwnerOf(c.object);
        const uint32_t before = owner.RefCount();
        void* obj = reinterpret_cast<void*>(1);
        const Vst3TResult r = c.object->lpVtbl->queryInterface(c.object, c.iid, &obj);
        EXPECT_EQ(r, c.answered ? VST3_kResultOk : VST3_kNoInterface) << IdToString(c.iid);
        EXPECT_EQ(obj != nullptr, c.answered);
        EXPECT_EQ(owner.RefCount(), before + (c.answered ? 1 : 0));
        if (obj) static_cast<Vst3FUnknown*>(obj)->lpVtbl->release(static_cast<Vst3FUnknown*>(obj));
    }
    // The FUnknown answer is the same word whichever interface is asked.
    auto h2as2 = QueryInterface<Vst3FUnknown>(h2, VST3_IID_IComponentHandler2);
    auto back = QueryInterface<Vst3FUnknown>(h2as2.get(), VST3_IID_FUnknown);
    EXPECT_EQ(back.get(), h2);
}

TEST(HostObjects, ObjectOutlivesItsCreatorWhileThePlugInHoldsIt) {
    auto stream = MakeRef<MemoryStream>(Iota(2));
    ComPtr<Vst3IBStream> held = ComPtr<Vst3IBStream>::Share(stream->Interface());
    EXPECT_EQ(stream->RefCount(), 2u);
    stream = {};
    uint8_t b[2] = {};
    EXPECT_EQ(Read(held.get(), b, 2).count, 2);  // still alive
    EXPECT_EQ(held->lpVtbl->addRef(held.get()), 2u);
    EXPECT_EQ(held->lpVtbl->release(held.get()), 1u);
}

// --- parameter changes ---------------------------------------------------------

TEST(ParameterChanges, BuildsOneQueuePerParameterInFirstSeenOrder) {
    auto changes = MakeRef<ParameterChanges>();
    const ParameterPoint points[] = {{7, 0, 0.25}, {3, 10, 0.5}, {7, 20, 0.75}, {3, 10, 1.0}};
    changes->Set(points);
    Vst3IParameterChanges* c = changes->Interface();
    ASSERT_EQ(c->lpVtbl->getParameterCount(c), 2);

    struct Expected {
        Vst3ParamID id;
        std::vector<std::pair<int32_t, double>> points;
    };
    const Expected expected[] = {{7, {{0, 0.25}, {20, 0.75}}}, {3, {{10, 0.5}, {10, 1.0}}}};
    for (int32_t q = 0; q < 2; ++q) {
        Vst3IParamValueQueue* queue = c->lpVtbl->getParameterData(c, q);
        ASSERT_NE(queue, nullptr);
        EXPECT_EQ(queue->lpVtbl->getParameterId(queue), expected[q].id);
        ASSERT_EQ(queue->lpVtbl->getPointCount(queue), static_cast<int32_t>(expected[q].points.size()));
        for (int32_t i = 0; i < queue->lpVtbl->getPointCount(queue); ++i) {
            int32_t offset = -1;
            double value = -1;
            ASSERT_EQ(queue->lpVtbl->getPoint(queue, i, &offset, &value), VST3_kResultOk);
            EXPECT_EQ(offset, expected[q].points[static_cast<size_t>(i)].first);
            EXPECT_EQ(value, expected[q].points[static_cast<size_t>(i)].second);
        }
        int32_t offset = 0;
        double value = 0;
        EXPECT_EQ(queue->lpVtbl->getPoint(queue, 2, &offset, &value), VST3_kInvalidArgument);
        EXPECT_EQ(queue->lpVtbl->getPoint(queue, -1, &offset, &value), VST3_kInvalidArgument);
        EXPECT_EQ(queue->lpVtbl->getPoint(queue, 0, nullptr, &value), VST3_kInvalidArgument);
    }
    EXPECT_EQ(c->lpVtbl->getParameterData(c, 2), nullptr);
    EXPECT_EQ(c->lpVtbl->getParameterData(c, -1), nullptr);
}

TEST(ParameterChanges, AddParameterDataAsAPlugInWritingOutputChanges) {
    auto changes = MakeRef<ParameterChanges>();
    Vst3IParameterChanges* c = changes->Interface();
    const Vst3ParamID a = 100, b = 200;
    int32_t index = -1;
    Vst3IParamValueQueue* qa = c->lpVtbl->addParameterData(c, &a, &index);
    ASSERT_NE(qa, nullptr);
    EXPECT_EQ(index, 0);
    Vst3IParamValueQueue* qb = c->lpVtbl->addParameterData(c, &b, &index);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(c->lpVtbl->addParameterData(c, &a, &index), qa);  // same id, same queue
    EXPECT_EQ(index, 0);
    EXPECT_EQ(c->lpVtbl->addParameterData(c, nullptr, &index), nullptr);

    int32_t pointIndex = -1;
    EXPECT_EQ(qb->lpVtbl->addPoint(qb, 5, 0.5, &pointIndex), VST3_kResultOk);
    EXPECT_EQ(pointIndex, 0);
    EXPECT_EQ(qb->lpVtbl->addPoint(qb, 9, 0.9, &pointIndex), VST3_kResultOk);
    EXPECT_EQ(pointIndex, 1);
    const ParamValueQueue* seen = changes->Find(200);
    ASSERT_NE(seen, nullptr);
    ASSERT_EQ(seen->Points().size(), 2u);
    EXPECT_EQ(seen->Points()[1].sampleOffset, 9);
    EXPECT_EQ(changes->Find(300), nullptr);

    // A queue's references are the changes object's references.
    const uint32_t before = changes->RefCount();
    qa->lpVtbl->addRef(qa);
    EXPECT_EQ(changes->RefCount(), before + 1);
    qa->lpVtbl->release(qa);
}

TEST(ParameterChanges, RebuildingReusesQueuesAndForgetsOldPoints) {
    auto changes = MakeRef<ParameterChanges>();
    Vst3IParameterChanges* c = changes->Interface();
    const ParameterPoint first[] = {{1, 0, 0.1}, {2, 0, 0.2}};
    changes->Set(first);
    Vst3IParamValueQueue* q0 = c->lpVtbl->getParameterData(c, 0);
    const ParameterPoint second[] = {{9, 3, 0.9}};
    changes->Set(second);
    ASSERT_EQ(c->lpVtbl->getParameterCount(c), 1);
    EXPECT_EQ(c->lpVtbl->getParameterData(c, 0), q0);
    EXPECT_EQ(q0->lpVtbl->getParameterId(q0), 9u);
    EXPECT_EQ(q0->lpVtbl->getPointCount(q0), 1);
    changes->Clear();
    EXPECT_EQ(c->lpVtbl->getParameterCount(c), 0);
}

// --- events ------------------------------------------------------------------

TEST(EventList, CopiesWholeEventsInAndOut) {
    auto list = MakeRef<EventList>();
    Vst3IEventList* l = list->Interface();
    list->Add(NoteOn(3, 1, 60, 0.5f, 42));
    Vst3Event off = NoteOff(9, 1, 60, 0.25f);
    off.noteOff.tuning = 12.5f;
    EXPECT_EQ(l->lpVtbl->addEvent(l, &off), VST3_kResultOk);
    EXPECT_EQ(l->lpVtbl->addEvent(l, nullptr), VST3_kInvalidArgument);
    ASSERT_EQ(l->lpVtbl->getEventCount(l), 2);

    Vst3Event e{};
    ASSERT_EQ(l->lpVtbl->getEvent(l, 0, &e), VST3_kResultOk);
    EXPECT_EQ(e.type, VST3_kNoteOnEvent);
    EXPECT_EQ(e.sampleOffset, 3);
    EXPECT_EQ(e.noteOn.pitch, 60);
    EXPECT_EQ(e.noteOn.noteId, 42);
    EXPECT_EQ(e.noteOn.velocity, 0.5f);
    ASSERT_EQ(l->lpVtbl->getEvent(l, 1, &e), VST3_kResultOk);
    EXPECT_EQ(e.type, VST3_kNoteOffEvent);
    EXPECT_EQ(e.noteOff.noteId, -1);
    EXPECT_EQ(e.noteOff.tuning, 12.5f);
    EXPECT_EQ(l->lpVtbl->getEvent(l, 2, &e), VST3_kInvalidArgument);
    EXPECT_EQ(l->lpVtbl->getEvent(l, 0, nullptr), VST3_kInvalidArgument);
}

// --- component handler ---------------------------------------------------------

TEST(ComponentHandler, RecordsEveryCallWithItsArguments) {
    auto handler = MakeRef<ComponentHandler>();
    Vst3IComponentHandler* h = handler->Interface();
    auto h2 = QueryInterface<Vst3IComponentHandler2>(h, VST3_IID_IComponentHandler2);
    ASSERT_TRUE(h2);
    h->lpVtbl->beginEdit(h, 4);
    h->lpVtbl->performEdit(h, 4, 0.625);
    h->lpVtbl->endEdit(h, 4);
    h->lpVtbl->restartComponent(h, VST3_kLatencyChanged);
    h2->lpVtbl->setDirty(h2.get(), 1);
    h2->lpVtbl->requestOpenEditor(h2.get(), "editor");
    h2->lpVtbl->startGroupEdit(h2.get());
    h2->lpVtbl->finishGroupEdit(h2.get());
    using K = HandlerCall::Kind;
    const std::vector<HandlerCall> expected = {
        {.kind = K::BeginEdit, .id = 4},
        {.kind = K::PerformEdit, .id = 4, .value = 0.625},
        {.kind = K::EndEdit, .id = 4},
        {.kind = K::RestartComponent, .flags = VST3_kLatencyChanged},
        {.kind = K::SetDirty, .state = true},
        {.kind = K::RequestOpenEditor, .name = "editor"},
        {.kind = K::StartGroupEdit},
        {.kind = K::FinishGroupEdit},
    };
    EXPECT_EQ(handler->Calls(), expected);
    handler->ClearCalls();
    EXPECT_TRUE(handler->Calls().empty());
}

TEST(ComponentHandler, RecordsCallsFromSeveralThreads) {
    auto handler = MakeRef<ComponentHandler>();
    Vst3IComponentHandler* h = handler->Interface();
    constexpr int kThreads = 4, kCalls = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([h, t] {
            for (int i = 0; i < kCalls; ++i) h->lpVtbl->performEdit(h, static_cast<Vst3ParamID>(t), i);
        });
    for (auto& t : threads) t.join();
    const auto calls = handler->Calls();
    ASSERT_EQ(calls.size(), size_t{kThreads * kCalls});
    std::vector<double> last(kThreads, -1);
    for (const HandlerCall& c : calls) {  // each thread's calls keep their order
        EXPECT_GT(c.value, last[c.id]);
        last[c.id] = c.value;
    }
}

// --- process block -------------------------------------------------------------

TEST(ProcessBlock, LaysOutBusesWithCallerPointersIncludingAliasesAndNulls) {
    ProcessBlock block({2, 1}, {2});
    float a[8] = {}, b[8] = {}, side[8] = {};
    block.SetInput(0, 0, a);
    block.SetInput(0, 1, b);
    block.SetInput(1, 0, side);
    block.SetOutput(0, 0, a);  // in place
    block.SetOutput(0, 1, a);  // output 1 shares input 0's memory
    block.SetNumSamples(8);
    Vst3ProcessData& d = block.Data();
    EXPECT_EQ(d.numInputs, 2);
    EXPECT_EQ(d.numOutputs, 1);
    EXPECT_EQ(d.numSamples, 8);
    EXPECT_EQ(d.symbolicSampleSize, VST3_kSample32);
    EXPECT_EQ(d.inputs[0].numChannels, 2);
    EXPECT_EQ(d.inputs[1].numChannels, 1);
    EXPECT_EQ(d.inputs[0].channelBuffers32[1], b);
    EXPECT_EQ(d.inputs[1].channelBuffers32[0], side);
    EXPECT_EQ(d.outputs[0].channelBuffers32[0], d.inputs[0].channelBuffers32[0]);
    EXPECT_EQ(d.outputs[0].channelBuffers32[1], a);
    EXPECT_EQ(d.processContext, nullptr);
    EXPECT_EQ(d.inputParameterChanges, nullptr);
    EXPECT_EQ(d.inputEvents, nullptr);

    block.SetOutput(0, 1, nullptr);
    EXPECT_EQ(d.outputs[0].channelBuffers32[1], nullptr);
    block.InputBus(1).channelBuffers32 = nullptr;  // a bus without a pointer array
    EXPECT_EQ(d.inputs[1].channelBuffers32, nullptr);
    block.SetContextEnabled(true);
    block.Context().tempo = 120;
    ASSERT_NE(d.processContext, nullptr);
    EXPECT_EQ(d.processContext->tempo, 120);
    EXPECT_THROW(block.SetInput(2, 0, a), std::out_of_range);
}

TEST(ProcessBlock, ZeroBusesGiveNullArrays) {
    ProcessBlock block({}, {});
    EXPECT_EQ(block.Data().inputs, nullptr);
    EXPECT_EQ(block.Data().outputs, nullptr);
    EXPECT_EQ(block.Data().numInputs, 0);
}

// --- module loading --------------------------------------------------------------

class ModuleLoad : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("vst3host_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                std::to_string(reinterpret_cast<uintptr_t>(this)));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

TEST_F(ModuleLoad, RejectsWhatIsNotALoadableVst3Module) {
    namespace fs = std::filesystem;
    fs::create_directories(dir_ / "Plain");
    fs::create_directories(dir_ / "Empty.vst3" / "Contents");
    fs::create_directories(dir_ / "Partial.vst3" / "Contents" / "x86_64-linux");
    fs::copy_file(INCOMPLETE_MODULE_PATH, dir_ / "Partial.vst3" / "Contents" / "x86_64-linux" / "Partial.so");
    std::ofstream(dir_ / "notes.txt") << "x";
    std::ofstream(dir_ / "Garbage.so") << "not an ELF file";

    struct Case {
        fs::path path;
        std::string message;  // a part of the error text
    };
    const Case cases[] = {
        {dir_ / "Missing.vst3", "no such file or directory"},
        {dir_ / "Plain", "is not a VST3 bundle"},
        {dir_ / "notes.txt", "is not a VST3 bundle"},
        {dir_ / "Empty.vst3", "is not a VST3 bundle (missing"},
        {dir_ / "Garbage.so", "cannot load"},
        {dir_ / "Partial.vst3", "does not export ModuleEntry"},
        {INCOMPLETE_MODULE_PATH, "does not export ModuleEntry"},
    };
    for (const Case& c : cases) {
        auto m = Module::Load(c.path);
        ASSERT_FALSE(m) << c.path;
        EXPECT_NE(m.error().find(c.message), std::string::npos) << c.path << ": " << m.error();
    }
}

TEST_F(ModuleLoad, FindsTheLibraryInsideABundleWithOrWithoutTrailingSlash) {
    namespace fs = std::filesystem;
    const fs::path lib = dir_ / "Fx.vst3" / "Contents" / "x86_64-linux" / "Fx.so";
    fs::create_directories(lib.parent_path());
    std::ofstream(lib) << "";
    EXPECT_EQ(ResolveModuleLibrary(dir_ / "Fx.vst3").value(), lib);
    EXPECT_EQ(ResolveModuleLibrary(dir_ / "Fx.vst3" / "").value(), lib);
}

// --- text and host context ------------------------------------------------------

TEST(Text, Utf16RoundTripAndBoundedCopy) {
    const std::string text = "Fr\xC3\xA9quence \xE2\x86\x92 \xF0\x9F\x8E\xB5";  // é, arrow, a note outside the BMP
    const std::u16string wide = Utf8ToUtf16(text);
    EXPECT_EQ(wide.size(), 14u);  // the note takes a surrogate pair
    EXPECT_EQ(Utf16ToUtf8(wide.c_str(), 128), text);
    EXPECT_EQ(Utf8ToUtf16("a\xFF" "b"), u"a\uFFFDb");
    const char16_t lone[] = {u'x', 0xD800, u'y', 0};
    EXPECT_EQ(Utf16ToUtf8(lone, 4), "x\xEF\xBF\xBDy");

    char16_t field[128];
    CopyToString128(std::string(200, 'k'), field);
    EXPECT_EQ(field[126], u'k');
    EXPECT_EQ(field[127], 0);
    EXPECT_EQ(Utf16ToUtf8(field, 3), "kkk");  // reads no further than its capacity
}

TEST(HostApplication, ReportsItsName) {
    auto app = MakeRef<HostApplication>("test host");
    auto iface = QueryInterface<Vst3IHostApplication>(app->Context(), VST3_IID_IHostApplication);
    ASSERT_TRUE(iface);
    Vst3String128 name = {};
    EXPECT_EQ(iface->lpVtbl->getName(iface.get(), name), VST3_kResultOk);
    EXPECT_EQ(Utf16ToUtf8(name, 128), "test host");
    void* obj = reinterpret_cast<void*>(1);
    uint8_t id[16] = {};
    EXPECT_EQ(iface->lpVtbl->createInstance(iface.get(), id, id, &obj), VST3_kNotImplemented);
    EXPECT_EQ(obj, nullptr);
}

}  // namespace
}  // namespace host
