// The host's run loop and plug frame, driven by plain handler objects the
// way a plug-in drives them.
#include "host/plug_frame.h"
#include "host/run_loop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>

namespace host {
namespace {

using namespace std::chrono_literals;

// A counted ITimerHandler / IEventHandler whose callback runs `onCall`.
template <class I, class Vtbl>
struct Handler {
    explicit Handler(const Vtbl* vtbl) : iface{vtbl} {}
    I iface;
    int refs = 1;
    int calls = 0;
    int lastFd = -1;
    std::function<void()> onCall;
};

using TimerHandler = Handler<Vst3ITimerHandler, Vst3ITimerHandlerVtbl>;
using EventHandler = Handler<Vst3IEventHandler, Vst3IEventHandlerVtbl>;

template <class H, class I>
H& of(I* self) {
    return *reinterpret_cast<H*>(self);
}
template <class H, class I>
Vst3TResult handlerQuery(I*, const uint8_t*, void** obj) {
    *obj = nullptr;
    return VST3_kNoInterface;
}
template <class H, class I>
uint32_t handlerAddRef(I* self) {
    return static_cast<uint32_t>(++of<H>(self).refs);
}
template <class H, class I>
uint32_t handlerRelease(I* self) {
    return static_cast<uint32_t>(--of<H>(self).refs);
}

const Vst3ITimerHandlerVtbl timerVtbl = {
    handlerQuery<TimerHandler>, handlerAddRef<TimerHandler>, handlerRelease<TimerHandler>,
    [](Vst3ITimerHandler* self) {
        TimerHandler& h = of<TimerHandler>(self);
        h.calls++;
        if (h.onCall) h.onCall();
    }};
const Vst3IEventHandlerVtbl eventVtbl = {
    handlerQuery<EventHandler>, handlerAddRef<EventHandler>, handlerRelease<EventHandler>,
    [](Vst3IEventHandler* self, Vst3FileDescriptor fd) {
        EventHandler& h = of<EventHandler>(self);
        h.calls++;
        h.lastFd = fd;
        if (h.onCall) h.onCall();
    }};

struct Pipe {
    Pipe() { EXPECT_EQ(pipe(fds), 0); }
    ~Pipe() {
        close(fds[0]);
        close(fds[1]);
    }
    void Write() { EXPECT_EQ(write(fds[1], "x", 1), 1); }
    void Drain() {
        char c;
        EXPECT_EQ(read(fds[0], &c, 1), 1);
    }
    int fds[2] = {-1, -1};
};

TEST(RunLoop, DescriptorHandlersRunWhenTheirDescriptorIsReadableAndHoldAReferenceWhileRegistered) {
    auto loop = MakeRef<RunLoop>();
    Vst3IRunLoop* l = loop->Interface();
    EventHandler handler(&eventVtbl);
    Pipe pipe;
    ASSERT_EQ(l->lpVtbl->registerEventHandler(l, &handler.iface, pipe.fds[0]), VST3_kResultOk);
    EXPECT_EQ(handler.refs, 2);
    EXPECT_EQ(loop->RunOnce(0ms), 0);
    EXPECT_EQ(handler.calls, 0);

    int hostReady = 0;
    Pipe hostPipe;
    loop->AddFileDescriptor(hostPipe.fds[0], [&] {
        hostReady++;
        hostPipe.Drain();
    });
    pipe.Write();
    hostPipe.Write();
    handler.onCall = [&] { pipe.Drain(); };
    EXPECT_EQ(loop->RunOnce(1000ms), 2);
    EXPECT_EQ(handler.calls, 1);
    EXPECT_EQ(handler.lastFd, pipe.fds[0]);
    EXPECT_EQ(hostReady, 1);

    ASSERT_EQ(l->lpVtbl->unregisterEventHandler(l, &handler.iface), VST3_kResultOk);
    EXPECT_EQ(handler.refs, 1);
    EXPECT_EQ(l->lpVtbl->unregisterEventHandler(l, &handler.iface), VST3_kResultFalse);
    pipe.Write();
    EXPECT_EQ(loop->RunOnce(10ms), 0);
    EXPECT_EQ(l->lpVtbl->registerEventHandler(l, nullptr, pipe.fds[0]), VST3_kInvalidArgument);
    EXPECT_EQ(l->lpVtbl->registerEventHandler(l, &handler.iface, -1), VST3_kInvalidArgument);
    EXPECT_EQ(loop->EventHandlerCount(), 1u);  // the host's own descriptor
}

TEST(RunLoop, TimersFireWhenDueAndMayUnregisterAnythingFromInsideATick) {
    auto loop = MakeRef<RunLoop>();
    Vst3IRunLoop* l = loop->Interface();
    TimerHandler first(&timerVtbl), second(&timerVtbl);
    ASSERT_EQ(l->lpVtbl->registerTimer(l, &first.iface, 5), VST3_kResultOk);
    ASSERT_EQ(l->lpVtbl->registerTimer(l, &second.iface, 1000), VST3_kResultOk);
    EXPECT_EQ(l->lpVtbl->registerTimer(l, &first.iface, 0), VST3_kInvalidArgument);
    EXPECT_EQ(l->lpVtbl->registerTimer(l, nullptr, 5), VST3_kInvalidArgument);

    // Only the 5 ms timer is due within 40 ms; RunFor keeps to its time.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_GE(loop->RunFor(40ms), 2);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, 40ms);
    EXPECT_LT(took, 1000ms);
    EXPECT_GE(first.calls, 2);
    EXPECT_EQ(second.calls, 0);

    // The first tick removes both timers: the second is not delivered.
    first.calls = 0;
    first.onCall = [&] {
        l->lpVtbl->unregisterTimer(l, &second.iface);
        l->lpVtbl->unregisterTimer(l, &first.iface);
    };
    EXPECT_EQ(loop->FireTimers(), 1);
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 0);
    EXPECT_EQ(first.refs, 1);
    EXPECT_EQ(second.refs, 1);
    EXPECT_EQ(loop->TimerCount(), 0u);

    loop->SetRefuseTimers(true);
    EXPECT_EQ(l->lpVtbl->registerTimer(l, &first.iface, 5), VST3_kResultFalse);
    EXPECT_EQ(first.refs, 1);
    using K = RunLoopCall::Kind;
    std::vector<K> kinds;
    for (const RunLoopCall& c : loop->Calls()) kinds.push_back(c.kind);
    EXPECT_EQ(kinds, (std::vector<K>{K::RegisterTimer, K::RegisterTimer, K::RegisterTimer, K::RegisterTimer,
                                     K::UnregisterTimer, K::UnregisterTimer, K::RegisterTimer}));
}

TEST(RunLoop, AHandlerLeftRegisteredGetsItsReferenceBackWithTheLoop) {
    TimerHandler timer(&timerVtbl);
    {
        auto loop = MakeRef<RunLoop>();
        Vst3IRunLoop* l = loop->Interface();
        ASSERT_EQ(l->lpVtbl->registerTimer(l, &timer.iface, 5), VST3_kResultOk);
        EXPECT_EQ(timer.refs, 2);
    }
    EXPECT_EQ(timer.refs, 1);
}

TEST(PlugFrame, AnswersIRunLoopOnlyWhenItHasOneAndCountsItOnTheLoop) {
    auto loop = MakeRef<RunLoop>();
    auto withLoop = MakeRef<PlugFrame>(loop);
    auto without = MakeRef<PlugFrame>();
    void* obj = &obj;
    Vst3IPlugFrame* f = withLoop->Interface();
    ASSERT_EQ(f->lpVtbl->queryInterface(f, VST3_IID_IRunLoop, &obj), VST3_kResultOk);
    EXPECT_EQ(obj, loop->Interface());
    EXPECT_EQ(loop->RefCount(), 3u);  // ours, the frame's, the query's
    EXPECT_EQ(withLoop->RefCount(), 1u);
    loop->Interface()->lpVtbl->release(loop->Interface());

    Vst3IPlugFrame* g = without->Interface();
    EXPECT_EQ(g->lpVtbl->queryInterface(g, VST3_IID_IRunLoop, &obj), VST3_kNoInterface);
    EXPECT_EQ(obj, nullptr);
    ASSERT_EQ(g->lpVtbl->queryInterface(g, VST3_IID_IPlugFrame, &obj), VST3_kResultOk);
    EXPECT_EQ(obj, g);
    EXPECT_EQ(without->RefCount(), 2u);
    g->lpVtbl->release(g);
    EXPECT_EQ(g->lpVtbl->queryInterface(g, VST3_IID_IRunLoop, nullptr), VST3_kInvalidArgument);
    Vst3ViewRect rect{0, 0, 1, 1};
    EXPECT_EQ(g->lpVtbl->resizeView(g, nullptr, &rect), VST3_kInvalidArgument);
    EXPECT_TRUE(without->ResizeRequests().empty());
}

}  // namespace
}  // namespace host
