// The audio path allocates nothing and takes no lock. The allocator and the
// lock functions are replaced for the whole test binary; a call is counted
// when it is made on a thread that has opened a counting window. The
// plug-in's own calls reach these replacements because the executable
// exports them and the module resolves its imports through the global scope.
#include "tests/fixture.h"

#include "host/event_list.h"
#include "host/process_block.h"
#include "tests/clap_fixture.h"
#include "tests/lv2/lv2_host.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <new>
#include <shared_mutex>

// Sanitizers bring their own allocator and lock interceptors.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ITEST_COUNTING 0
#else
#define ITEST_COUNTING 1
#endif

namespace {

struct Counts {
    int allocations = 0;
    int frees = 0;
    int mutexLocks = 0;
    int readLocks = 0;
    int writeLocks = 0;

    Counts& operator+=(const Counts& c) {
        allocations += c.allocations;
        frees += c.frees;
        mutexLocks += c.mutexLocks;
        readLocks += c.readLocks;
        writeLocks += c.writeLocks;
        return *this;
    }
};

void PrintTo(const Counts& c, std::ostream* os) {
    *os << c.allocations << " allocations, " << c.frees << " frees, " << c.mutexLocks << " mutex locks, "
        << c.readLocks << " read locks, " << c.writeLocks << " write locks";
}

// What a stretch of audio-thread calls must show: no allocation, free or lock.
void expectNoAllocationOrLock(const Counts& total) {
    EXPECT_EQ(total.allocations, 0) << ::testing::PrintToString(total);
    EXPECT_EQ(total.frees, 0) << ::testing::PrintToString(total);
    EXPECT_EQ(total.mutexLocks + total.readLocks + total.writeLocks, 0) << ::testing::PrintToString(total);
}

// Constant-initialised thread-locals of the executable itself: reading them
// allocates nothing and calls nothing, even before main.
thread_local bool counting = false;
thread_local Counts counts{};

inline void note(int Counts::*which) {
    if (counting) ++(counts.*which);
}

// Opens a counting window on this thread; closes it on scope exit.
class Window {
public:
    Window() {
        counts = {};
        counting = true;
    }
    ~Window() { counting = false; }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    Counts Close() {
        counting = false;
        return counts;
    }
};

template <class F>
F realFunction(std::atomic<F>& cache, const char* name) {
    F f = cache.load(std::memory_order_acquire);
    if (f == nullptr) {
        f = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
        cache.store(f, std::memory_order_release);
    }
    return f;
}

}  // namespace

#if ITEST_COUNTING

#define ITEST_EXPORT __attribute__((visibility("default")))

extern "C" {
// The C library's own entry points, which the replacements forward to.
void* __libc_malloc(size_t size) noexcept;
void* __libc_calloc(size_t count, size_t size) noexcept;
void* __libc_realloc(void* p, size_t size) noexcept;
void* __libc_memalign(size_t alignment, size_t size) noexcept;
void __libc_free(void* p) noexcept;

ITEST_EXPORT void* malloc(size_t size) noexcept {
    note(&Counts::allocations);
    return __libc_malloc(size);
}

ITEST_EXPORT void* calloc(size_t count, size_t size) noexcept {
    note(&Counts::allocations);
    return __libc_calloc(count, size);
}

ITEST_EXPORT void* realloc(void* p, size_t size) noexcept {
    note(&Counts::allocations);
    return __libc_realloc(p, size);
}

ITEST_EXPORT void free(void* p) noexcept {
    if (p != nullptr) note(&Counts::frees);
    __libc_free(p);
}

ITEST_EXPORT void* aligned_alloc(size_t alignment, size_t size) noexcept {
    note(&Counts::allocations);
    return __libc_memalign(alignment, size);
}

ITEST_EXPORT int posix_memalign(void** out, size_t alignment, size_t size) noexcept {
    note(&Counts::allocations);
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}

ITEST_EXPORT int pthread_mutex_lock(pthread_mutex_t* m) noexcept {
    static std::atomic<int (*)(pthread_mutex_t*)> real{nullptr};
    note(&Counts::mutexLocks);
    return realFunction(real, "pthread_mutex_lock")(m);
}

ITEST_EXPORT int pthread_rwlock_rdlock(pthread_rwlock_t* l) noexcept {
    static std::atomic<int (*)(pthread_rwlock_t*)> real{nullptr};
    note(&Counts::readLocks);
    return realFunction(real, "pthread_rwlock_rdlock")(l);
}

ITEST_EXPORT int pthread_rwlock_wrlock(pthread_rwlock_t* l) noexcept {
    static std::atomic<int (*)(pthread_rwlock_t*)> real{nullptr};
    note(&Counts::writeLocks);
    return realFunction(real, "pthread_rwlock_wrlock")(l);
}
}  // extern "C"

// The array, nothrow and sized forms of the library end in these two.
ITEST_EXPORT void* operator new(size_t size) {
    note(&Counts::allocations);
    if (void* p = __libc_malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

ITEST_EXPORT void* operator new(size_t size, std::align_val_t alignment) {
    note(&Counts::allocations);
    if (void* p = __libc_memalign(static_cast<size_t>(alignment), size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

#endif  // ITEST_COUNTING

namespace itest {
namespace {

class RealtimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ITEST_COUNTING) GTEST_SKIP() << "the sanitizer owns the allocator";
    }
};

// The counters see what they must: calls made directly in the window, and
// the plug-in's own allocations and locks on a path that has them.
TEST_F(RealtimeTest, CountersSeeCallsInTheWindow) {
    void* (*volatile allocate)(size_t) = std::malloc;
    void (*volatile release)(void*) = std::free;
    // Through pointers, so the compiler cannot drop the pairs.
    void* (*volatile make)(size_t) = ::operator new;
    void (*volatile unmake)(void*) = ::operator delete;
    std::mutex mutex;
    std::shared_mutex shared;

    Window window;
    void* p = allocate(32);
    release(p);
    unmake(make(32));
    { std::lock_guard lock(mutex); }
    { std::shared_lock lock(shared); }
    { std::unique_lock lock(shared); }
    const Counts direct = window.Close();
    EXPECT_EQ(direct.allocations, 2);
    EXPECT_EQ(direct.frees, 2);
    EXPECT_EQ(direct.mutexLocks, 1);
    EXPECT_EQ(direct.readLocks, 1);
    EXPECT_EQ(direct.writeLocks, 1);

    auto inst = Instance::Start();
    ASSERT_TRUE(inst) << inst.error();
    host::Plugin& plugin = (*inst)->Plugin();
    ASSERT_TRUE(plugin.SetProcessing(false));
    Vst3ProcessSetup setup{VST3_kRealtime, VST3_kSample32, 512, 48000};
    Vst3IEditController* controller = plugin.Controller();

    Window setupWindow;
    const Vst3TResult r = plugin.Processor()->lpVtbl->setupProcessing(plugin.Processor(), &setup);
    controller->lpVtbl->getParamNormalized(controller, kFrequency);
    const Counts fromPlugin = setupWindow.Close();
    ASSERT_EQ(r, VST3_kResultOk);
    EXPECT_GT(fromPlugin.allocations, 0) << "setupProcessing sizes its buffers";
    EXPECT_GT(fromPlugin.mutexLocks, 0) << "setupProcessing holds the component's lock";
    EXPECT_GT(fromPlugin.readLocks, 0) << "a controller lookup holds the registry's read lock";
}

// Hosts set up again at every transport start, mostly with the same
// values, and some switch between two block sizes (a render, then playback):
// a setup of the maximum block size in use, or of the one before, allocates
// nothing, at any rate.
TEST_F(RealtimeTest, SettingUpAgainToABlockSizeInUseAllocatesNothing) {
    auto inst = Instance::Start({.sampleRate = 48000, .maxBlockSize = 512});
    ASSERT_TRUE(inst) << inst.error();
    host::Plugin& plugin = (*inst)->Plugin();
    ASSERT_TRUE(plugin.SetProcessing(false));
    ASSERT_TRUE(plugin.SetActive(false));
    struct {
        double rate;
        int32_t block;
        bool allocates;
    } const setups[] = {{48000, 512, false}, {44100, 512, false}, {48000, 2048, true},
                        {48000, 512, false}, {96000, 2048, false}};
    for (const auto& s : setups) {
        Vst3ProcessSetup setup{VST3_kRealtime, VST3_kSample32, s.block, s.rate};
        Window window;
        const Vst3TResult r = plugin.Processor()->lpVtbl->setupProcessing(plugin.Processor(), &setup);
        const Counts c = window.Close();
        ASSERT_EQ(r, VST3_kResultOk);
        EXPECT_EQ(c.allocations > 0, s.allocates) << s.rate << " Hz, " << s.block << ": " << c.allocations;
    }
}

// 1000 blocks with automation of every parameter (several points per block,
// hidden controller parameters among them), notes, and a playing transport.
TEST_F(RealtimeTest, ProcessAllocatesNothingAndTakesNoLock) {
    constexpr int32_t kBlock = 512;
    constexpr int kBlocks = 1000;
    auto inst = Instance::Start({.sampleRate = 48000, .maxBlockSize = kBlock});
    ASSERT_TRUE(inst) << inst.error();
    host::Plugin& plugin = (*inst)->Plugin();

    Stereo in = Noise(kBlock, 23);
    Stereo out{std::vector<float>(kBlock), std::vector<float>(kBlock)};
    host::ProcessBlock block({2}, {2});
    block.SetInput(0, 0, in.left.data());
    block.SetInput(0, 1, in.right.data());
    block.SetOutput(0, 0, out.left.data());
    block.SetOutput(0, 1, out.right.data());
    block.SetNumSamples(kBlock);
    block.SetContextEnabled(true);
    block.Context().state = VST3_kPlaying | VST3_kTempoValid | VST3_kProjectTimeMusicValid | VST3_kContTimeValid;
    block.Context().tempo = 120;

    auto changes = host::MakeRef<host::ParameterChanges>();
    auto events = host::MakeRef<host::EventList>();
    auto outputEvents = host::MakeRef<host::EventList>();
    for (int32_t offset : {0, 100, 300}) {
        events->Add(host::NoteOn(offset, 0, 60, 0.8f));
        events->Add(host::NoteOff(offset + 50, 0, 60, 0.0f));
    }
    block.SetInputParameterChanges(changes->Interface());
    block.SetInputEvents(events->Interface());
    block.SetOutputEvents(outputEvents->Interface());

    // Values move every block so the coefficients are really recomputed.
    auto pointsFor = [](int i) {
        const double t = (i % 97) / 97.0;
        return std::vector<host::ParameterPoint>{
            {kFrequency, 0, t},           {kFrequency, 128, 1 - t},    {kFrequency, 256, 0.5 * t},
            {kFrequency, 384, 0.25 + t / 2},
            {kBandwidth, 64, 1 - t},      {kBandwidth, 320, t},
            {kOrder, 32, (i % 5) / 4.0},  {kOrder, 400, ((i + 2) % 5) / 4.0},
            {kCC70, 200, t},              {kCC70, 450, 1 - t},
            {kCC71, 150, 0.5},            {kCC72, 500, t},
        };
    };
    std::vector<std::vector<host::ParameterPoint>> blocks;
    for (int i = 0; i < kBlocks; ++i) blocks.push_back(pointsFor(i));
    // The host's queue pool grows on first use; that is the host's business.
    changes->Set(blocks[0]);
    changes->Set({});

    Counts total{};
    int failures = 0;
    for (int i = 0; i < kBlocks; ++i) {
        changes->Set(blocks[static_cast<size_t>(i)]);
        block.Context().projectTimeSamples = int64_t{i} * kBlock;
        Window window;
        const Vst3TResult r = plugin.Process(block.Data());
        const Counts c = window.Close();
        total += c;
        if (r != VST3_kResultOk) ++failures;
    }
    EXPECT_EQ(failures, 0);
    expectNoAllocationOrLock(total);

    // The calls did the work: the last block's last Order point is in force and the output is not silent.
    EXPECT_EQ((*inst)->Param(kOrder), ((kBlocks - 1 + 2) % 5) / 4.0);
    EXPECT_NE(out.left[kBlock - 1], 0.0f);
}

// The LV2 run: 1000 runs with every control port moving and controllers at
// several offsets, and every tenth run three times the largest block, cut
// into blocks inside.
TEST_F(RealtimeTest, LV2RunAllocatesNothingAndTakesNoLock) {
    constexpr uint32_t kBlock = 512;
    constexpr int kRuns = 1000;
    std::string error;
    auto library = lv2test::Library::Open(VELMOR_LV2_BUNDLE, error);
    ASSERT_TRUE(library) << error;
    lv2test::Features features{.maxBlockLength = kBlock};
    Window setupWindow;
    auto lv2 = lv2test::Instance::Create(*library, 48000, features);
    EXPECT_GT(setupWindow.Close().allocations, 0) << "the counters see the library's own calls";
    ASSERT_TRUE(lv2);
    lv2->ConnectAll(3 * kBlock);
    const Stereo in = Noise(3 * kBlock, 31);
    std::copy(in.left.begin(), in.left.end(), lv2->Audio(lv2test::kInL).begin());
    std::copy(in.right.begin(), in.right.end(), lv2->Audio(lv2test::kInR).begin());
    lv2->Activate();

    Counts total{};
    std::vector<float> frequencies;
    frequencies.reserve(kRuns);
    for (int i = 0; i < kRuns; ++i) {
        const uint32_t frames = i % 10 == 9 ? 3 * kBlock : kBlock;
        lv2->Control(lv2test::kFrequency) = 20.0f + static_cast<float>(i % 97) * 200.0f;
        lv2->Control(lv2test::kOrder) = static_cast<float>(i % 5);
        lv2->Control(lv2test::kBandwidth) = 0.1f + static_cast<float>(i % 13) * 0.5f;
        lv2->ClearMIDI();
        for (uint32_t offset : {64u, 200u, 450u, frames - 1}) {
            lv2->AddController(offset, 0, static_cast<uint8_t>(70 + offset % 3), static_cast<uint8_t>((i + offset) % 128));
        }
        Window window;
        lv2->Run(frames);
        const Counts c = window.Close();
        total += c;
        frequencies.push_back(lv2->Control(lv2test::kFrequencyOut));
    }
    expectNoAllocationOrLock(total);
    // The runs did the work: the values in effect moved and the output is not silent.
    EXPECT_NE(frequencies.front(), frequencies.back());
    EXPECT_NE(lv2->Audio(lv2test::kOutL)[kBlock - 1], 0.0f);
}

// The CLAP edition's audio thread: 1000 blocks of parameter events (plain
// values), MIDI controllers and notes in process calls, and active flushes.
TEST_F(RealtimeTest, ClapProcessAndFlushAllocateNothingAndTakeNoLock) {
    constexpr uint32_t kBlock = 512;
    constexpr int kBlocks = 1000;
    ClapOptions options;
    options.maxBlockSize = kBlock;
    auto clap = StartClap(options);
    ASSERT_TRUE(clap) << clap.error();
    host::ClapStereoBlock block(kBlock);
    const Stereo in = Noise(kBlock, 29);
    std::copy(in.left.begin(), in.left.end(), block.In(0));
    std::copy(in.right.begin(), in.right.end(), block.In(1));
    std::vector<std::unique_ptr<host::ClapInputEventList>> lists;
    for (int i = 0; i < 97; ++i) {
        const double t = i / 97.0;
        auto list = std::make_unique<host::ClapInputEventList>();
        list->AddParamValue(0, 0, 20 + 19980 * t);
        list->AddMidi(10, 0x90, 60, 100);
        list->AddParamValue(64, 2, 0.1 + 9.9 * (1 - t));
        list->AddParamValue(100, 1, i % 5);
        list->AddMidi(150, 0xB0, 71, 64);
        list->AddMidi(200, 0xB3, 70, static_cast<uint8_t>(i));
        list->AddParamValue(256, 0, 20 + 9000 * t);
        list->AddMidi(300, 0x80, 60, 0);
        list->AddMidi(500, 0xB0, 72, static_cast<uint8_t>(127 - i));
        lists.push_back(std::move(list));
    }
    host::ClapOutputEventList out;

    Counts total{};
    int failures = 0;
    for (int i = 0; i < kBlocks; ++i) {
        const host::ClapInputEventList& events = *lists[static_cast<size_t>(i) % lists.size()];
        Window window;
        if ((*clap)->Process(block, events, out) == CLAP_PROCESS_ERROR) ++failures;
        if (i % 10 == 0) (*clap)->Flush(events, out);
        const Counts c = window.Close();
        total += c;
    }
    EXPECT_EQ(failures, 0);
    expectNoAllocationOrLock(total);
    EXPECT_NE(block.Out(0)[kBlock - 1], 0.0f);

    // The counters see the CLAP module's own allocations: activation for
    // longer blocks sizes its buffers.
    (*clap)->StopProcessing();
    (*clap)->Deactivate();
    Window setup;
    ASSERT_TRUE((*clap)->Activate(48000, 1, 4 * kBlock));
    EXPECT_GT(setup.Close().allocations, 0);
}

}  // namespace
}  // namespace itest
