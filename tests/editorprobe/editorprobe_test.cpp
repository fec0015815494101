// Editor hosting seen by a host: the framework's plug view driven through
// the VST3 interfaces with the EditorProbe bundle, whose editor logs every
// call it gets and misbehaves on demand.
#include "tests/editorprobe/fixture.h"
#include "tests/editorprobe/control.h"

#include "host/streams.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace editorprobe {
namespace {

using Calls = std::vector<std::string>;
using host::RunLoopCall;
using namespace std::chrono_literals;

// StartTimer takes nanoseconds while the run loop records milliseconds, so 32 * kMs is 32000000 ns
// and reaches the host as 32.
constexpr int64_t kMs = 1000000;
// NaN compares false with everything, so a plain "factor <= 0" check would let it through; it
// needs its own cases.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// GoogleTest builds a new fixture, and so a new Session, for each test. The Session outlives the
// locals of the test body, so a script callback that captures such locals by reference must not
// run once the body has ended.
class EditorHosting : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, which is why the tests use
    // s.plugin without checking it again.
    void SetUp() override { ASSERT_TRUE(s.plugin); }

    // A fresh view with the frame set, attached; the editor's calls so far
    // are dropped.
    void OpenAttached() {
        // ASSERT macros leave only the function they stand in, so a failure here returns to the
        // calling test, which carries on. Dropping the calls last means a test's first TakeCalls
        // starts after the "Attach" entry.
        s.view = s.OpenView();
        ASSERT_TRUE(s.view);
        ASSERT_EQ(s.Attach(s.view.get()), VST3_kResultOk);
        s.TakeCalls();
    }
    Vst3IPlugView* v() const { return s.view.get(); }
    // Dereferences the pointer unchecked, so an editor must have been made before. The reference
    // follows the newest editor, and tests keep using it after the view is removed or released to
    // see late requests turned down.
    Actions& actions() const { return *s.probe->LastActions(); }
    // Strips handlers and intervals from the recorded calls, so a test can compare just the order
    // of registrations and unregistrations.
    std::vector<RunLoopCall::Kind> loopKinds() const {
        std::vector<RunLoopCall::Kind> kinds;
        for (const RunLoopCall& c : s.loop->Calls()) kinds.push_back(c.kind);
        return kinds;
    }

    Session s;
};

TEST_F(EditorHosting, CreateViewMakesAViewOnlyForAUsableEditor) {
    s.view = s.plugin->CreateView();
    ASSERT_TRUE(s.view);
    EXPECT_TRUE(SameRect(s.Size(v()), Vst3ViewRect{0, 0, 320, 200}));
    EXPECT_EQ(s.probe->LiveEditors(), 1);
    // The view owns its editor: dropping the only reference to the view has to bring the live
    // count back to 0.
    s.view.Reset();
    EXPECT_EQ(s.probe->LiveEditors(), 0);

    struct Case {
        bool makeEditor;
        int32_t width, height;
        bool view;
    };
    // Both dimensions must be positive, so -5x200 fails although its height is fine. There is no
    // upper limit: a width of 2147483647 still fits as the right edge because left is 0.
    const Case cases[] = {
        {false, 320, 200, false},
        {true, 0, 0, false},
        {true, -5, 200, false},
        {true, 320, 0, false},
        {true, 1, 1, true},
        {true, std::numeric_limits<int32_t>::max(), 7, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // The script has to be filled in before CreateView, since the editor and its size are
        // judged while the view is being made.
        s.probe->script.makeEditor = c.makeEditor;
        s.probe->script.width = c.width;
        s.probe->script.height = c.height;
        // The view is local to the loop body, so an accepted editor is gone before the next case
        // and the expected count can be a plain 0 or 1.
        host::ComPtr<Vst3IPlugView> view = s.plugin->CreateView();
        EXPECT_EQ(static_cast<bool>(view), c.view);
        EXPECT_EQ(s.probe->LiveEditors(), c.view ? 1 : 0);  // a refused editor is dropped at once
    }
    // Names other than "editor" make nothing and ask the processor nothing.
    s.probe->script = Script{};
    s.TakeCalls();
    // The name must match exactly: case, the empty name and a trailing space all count. The raw
    // vtable call is needed because the Plugin helper takes no name.
    for (const char* name : {"Editor", "", "editor "})
        EXPECT_EQ(s.plugin->Controller()->lpVtbl->createView(s.plugin->Controller(), name), nullptr) << name;
    EXPECT_EQ(s.probe->LiveEditors(), 0);
}

TEST_F(EditorHosting, ContentScaleIsOfferedOnlyByScalableEditorsAndSharesTheViewsCount) {
    s.view = s.plugin->CreateView();
    // Starts as a non-null value, so the null check below proves that the failed query cleared the
    // output itself.
    void* obj = &obj;
    EXPECT_EQ(v()->lpVtbl->queryInterface(v(), VST3_IID_IPlugViewContentScaleSupport, &obj), VST3_kNoInterface);
    EXPECT_EQ(obj, nullptr);

    s.probe->script.capable = true;
    // Assigning the new view releases the first one, and only an editor made after the script
    // change is scalable.
    s.view = s.plugin->CreateView();
    auto scale = host::QueryInterface<Vst3IPlugViewContentScaleSupport>(v(), VST3_IID_IPlugViewContentScaleSupport);
    ASSERT_TRUE(scale);
    auto viaScale = host::QueryInterface<Vst3IPlugView>(scale.get(), VST3_IID_IPlugView);
    // Querying back from the scale interface must give the very same view pointer, so a host can
    // compare the two.
    EXPECT_EQ(viaScale.get(), v());
    // This reference has to go first; otherwise it, and not the scale interface, could be what
    // keeps the view alive below.
    viaScale.Reset();
    s.view.Reset();  // the scale sub-object still holds the view
    EXPECT_EQ(s.probe->LiveEditors(), 1);
    s.TakeCalls();

    struct Case {
        float factor;
        std::string scaleError;
        Vst3TResult result;
    };
    // Two kinds of refusal are kept apart: a valid factor the editor turns down gives
    // kResultFalse, while zero, negative, NaN and infinite factors give kInvalidArgument without
    // asking the editor.
    const Case cases[] = {
        {2.0f, "", VST3_kResultOk},     {1.5f, "no", VST3_kResultFalse}, {0.0f, "", VST3_kInvalidArgument},
        {-1.0f, "", VST3_kInvalidArgument}, {kNaN, "", VST3_kInvalidArgument}, {kInf, "", VST3_kInvalidArgument},
    };
    for (const Case& c : cases) {
        s.probe->script.scaleError = c.scaleError;
        EXPECT_EQ(scale->lpVtbl->setContentScaleFactor(scale.get(), c.factor), c.result) << c.factor;
    }
    // Only the valid factors reached the editor, before any attach.
    EXPECT_EQ(s.TakeCalls(), (Calls{"Scale 2", "Scale 1.5"}));
    scale.Reset();
    EXPECT_EQ(s.probe->LiveEditors(), 0);
}

TEST_F(EditorHosting, TheViewHoldsOneReferenceOnItsCurrentFrame) {
    s.view = s.plugin->CreateView();
    // A fresh frame has a count of 1, the test's own reference. Below, 2 means the view holds it
    // as well and 1 means the view has let go.
    auto other = host::MakeRef<host::PlugFrame>();
    EXPECT_EQ(v()->lpVtbl->setFrame(v(), s.frame->Interface()), VST3_kResultOk);
    // Setting the same frame again must not add a second reference, nor drop the frame in between:
    // the count stays at 2.
    EXPECT_EQ(v()->lpVtbl->setFrame(v(), s.frame->Interface()), VST3_kResultOk);
    EXPECT_EQ(s.frame->RefCount(), 2u);
    EXPECT_EQ(v()->lpVtbl->setFrame(v(), other->Interface()), VST3_kResultOk);
    EXPECT_EQ(s.frame->RefCount(), 1u);
    EXPECT_EQ(other->RefCount(), 2u);
    // Null is a valid argument that clears the frame, not an error.
    EXPECT_EQ(v()->lpVtbl->setFrame(v(), nullptr), VST3_kResultOk);
    EXPECT_EQ(other->RefCount(), 1u);
    EXPECT_EQ(v()->lpVtbl->setFrame(v(), other->Interface()), VST3_kResultOk);
    // Here the view is released with a frame still set, so its destruction has to give the
    // reference back.
    s.view.Reset();
    EXPECT_EQ(other->RefCount(), 1u);
}

// The attachment states, with the answer of every view call that depends
// on them or on its pointers.
TEST_F(EditorHosting, AttachAndRemoveFollowTheStateTable) {
    s.probe->script.capable = true;
    s.view = s.OpenView();
    ASSERT_TRUE(s.view);
    void* obj = &obj;
    Vst3ViewRect rect{};
    // The calls are made while the array is being initialised, and a braced list is evaluated from
    // left to right. So all calls of a table have run, in the order written, before the first
    // result is compared; moving an entry changes the state that later ones see.
    struct Step {
        const char* what;
        Vst3TResult result;
        Vst3TResult got;
    };
    // Detached.
    const Step detached[] = {
        {"queryInterface null out", VST3_kInvalidArgument, v()->lpVtbl->queryInterface(v(), VST3_IID_IPlugView, nullptr)},
        {"queryInterface null iid", VST3_kInvalidArgument, v()->lpVtbl->queryInterface(v(), nullptr, &obj)},
        {"isPlatformTypeSupported null", VST3_kResultFalse, v()->lpVtbl->isPlatformTypeSupported(v(), nullptr)},
        {"isPlatformTypeSupported X11", VST3_kResultOk, v()->lpVtbl->isPlatformTypeSupported(v(), kX11)},
        {"isPlatformTypeSupported HWND", VST3_kResultFalse, v()->lpVtbl->isPlatformTypeSupported(v(), "HWND")},
        {"removed before attach", VST3_kResultFalse, v()->lpVtbl->removed(v())},
        {"attached zero parent", VST3_kInvalidArgument, v()->lpVtbl->attached(v(), nullptr, kX11)},
        {"attached null type", VST3_kInvalidArgument, v()->lpVtbl->attached(v(), kParent, nullptr)},
        {"attached other platform", VST3_kResultFalse, v()->lpVtbl->attached(v(), kParent, "NSView")},
        {"getSize null", VST3_kInvalidArgument, v()->lpVtbl->getSize(v(), nullptr)},
        {"onSize null", VST3_kInvalidArgument, v()->lpVtbl->onSize(v(), nullptr)},
        {"checkSizeConstraint null", VST3_kInvalidArgument, v()->lpVtbl->checkSizeConstraint(v(), nullptr)},
        {"onKeyDown detached", VST3_kResultFalse, v()->lpVtbl->onKeyDown(v(), 'a', 0, 0)},
        {"onKeyUp detached", VST3_kResultFalse, v()->lpVtbl->onKeyUp(v(), 'a', 0, 0)},
        {"onWheel detached", VST3_kResultFalse, v()->lpVtbl->onWheel(v(), 1.0f)},
        {"onFocus detached", VST3_kResultFalse, v()->lpVtbl->onFocus(v(), 1)},
        {"canResize", VST3_kResultOk, v()->lpVtbl->canResize(v())},
        {"getSize", VST3_kResultOk, v()->lpVtbl->getSize(v(), &rect)},
    };
    for (const Step& step : detached) EXPECT_EQ(step.got, step.result) << step.what;
    // The query with a null interface id was refused, yet it still had to clear its output, which
    // began as a non-null pointer.
    EXPECT_EQ(obj, nullptr);
    // Only the supported platform reached Attach; nothing else reached the editor.
    EXPECT_EQ(s.TakeCalls(), Calls{});

    EXPECT_EQ(s.Attach(v()), VST3_kResultOk);
    EXPECT_EQ(s.TakeCalls(), Calls{"Attach X11EmbedWindowID 77"});
    // The log checked below follows the order of this list. 0xE9 is logged as 233 and 0xFFFF as
    // 65535, so characters are passed on unsigned, while the key code -1 keeps its sign. The NaN
    // wheel step has no log entry because it is refused before the editor.
    const Step attached[] = {
        {"attached again", VST3_kResultFalse, s.Attach(v())},
        {"onKeyDown", VST3_kResultOk, v()->lpVtbl->onKeyDown(v(), 0xE9, 22, VST3_kShiftKey)},
        {"onKeyUp high unit", VST3_kResultOk, v()->lpVtbl->onKeyUp(v(), 0xFFFF, -1, 0)},
        {"onWheel", VST3_kResultOk, v()->lpVtbl->onWheel(v(), -1.5f)},
        {"onWheel NaN", VST3_kResultFalse, v()->lpVtbl->onWheel(v(), kNaN)},
        {"onFocus off", VST3_kResultOk, v()->lpVtbl->onFocus(v(), 0)},
        {"onFocus on", VST3_kResultOk, v()->lpVtbl->onFocus(v(), 1)},
    };
    for (const Step& step : attached) EXPECT_EQ(step.got, step.result) << step.what;
    EXPECT_EQ(s.TakeCalls(),
              (Calls{"Key 233 22 1 down", "Key 65535 -1 0 up", "Wheel -1.5", "Focus 0", "Focus 1"}));

    // The editor is still asked, but its "not handled" becomes kResultFalse, so the host can use
    // the key or wheel itself.
    s.probe->script.inputHandled = false;
    EXPECT_EQ(v()->lpVtbl->onKeyDown(v(), 'q', 0, 0), VST3_kResultFalse);
    EXPECT_EQ(v()->lpVtbl->onWheel(v(), 1.0f), VST3_kResultFalse);

    EXPECT_EQ(v()->lpVtbl->removed(v()), VST3_kResultOk);
    // A second removal is answered with kResultFalse and does not reach the editor: the log below
    // holds a single "Remove".
    EXPECT_EQ(v()->lpVtbl->removed(v()), VST3_kResultFalse);
    EXPECT_EQ(v()->lpVtbl->onKeyDown(v(), 'q', 0, 0), VST3_kResultFalse);
    // The same editor attaches again after removal.
    EXPECT_EQ(s.Attach(v()), VST3_kResultOk);
    // 'q' is 113. It was sent twice since the last TakeCalls but is logged once, because the
    // second came after the removal.
    EXPECT_EQ(s.TakeCalls(), (Calls{"Key 113 0 0 down", "Wheel 1", "Remove", "Attach X11EmbedWindowID 77"}));
    EXPECT_EQ(s.probe->LiveEditors(), 1);
    // The last release removes an attached editor first.
    s.view.Reset();
    EXPECT_EQ(s.TakeCalls(), (Calls{"Remove", "Destroyed"}));
}

TEST_F(EditorHosting, AFailedOrFaultingAttachStopsItsTimersBeforeAttachedReturns) {
    struct Failure {
        const char* answer;
        bool faults;
    };
    // One view serves both rounds, so the second round also shows that a failed attach leaves the
    // view detached and ready to be attached again.
    s.view = s.OpenView();
    for (const Failure& failure : {Failure{"no window", false}, Failure{"", true}}) {
        // The timer is started before the failure, so there is a live registration to undo. The
        // first round then fails through its answer, the second through a fault.
        s.probe->script.onAttach = [&](Actions& a) {
            int timer = -1;
            EXPECT_EQ(a.StartTimer(32 * kMs, &timer), "");
            return failure.answer;
        };
        s.probe->script.attachFaults = failure.faults;
        EXPECT_EQ(s.Attach(v()), VST3_kResultFalse);
        EXPECT_EQ(s.loop->TimerCount(), 0u);
        // The calls are cleared at the end of each round, so this is exactly one registration and
        // its matching unregistration.
        EXPECT_EQ(loopKinds(), (std::vector{RunLoopCall::Kind::RegisterTimer, RunLoopCall::Kind::UnregisterTimer}));
        s.loop->ClearCalls();
        EXPECT_EQ(s.loop->FireTimers(), 0);
    }
    s.probe->script.attachFaults = false;
    // Still detached: a well-behaved attach succeeds and a removal is answered.
    s.probe->script.onAttach = nullptr;
    // The callback held a reference to the loop's failure variable, which no longer exists, so it
    // had to be cleared before this attach.
    EXPECT_EQ(s.Attach(v()), VST3_kResultOk);
    EXPECT_EQ(v()->lpVtbl->removed(v()), VST3_kResultOk);
    for (const std::string& call : s.TakeCalls()) EXPECT_EQ(call.find("Tick"), std::string::npos) << call;
}

TEST_F(EditorHosting, TimersTickOnTheHostsRunLoopUntilStoppedOrRemoved) {
    // Timer numbers start at 0, so -1 cannot be mistaken for one that StartTimer has filled in.
    int first = -1, second = -1;
    s.probe->script.onAttach = [&](Actions& a) {
        EXPECT_EQ(a.StartTimer(5 * kMs, &first), "");
        return Answer();
    };
    OpenAttached();
    ASSERT_EQ(first, 0);
    // Real time through poll: a 5 ms timer ticks several times in 60 ms.
    EXPECT_GE(s.loop->RunFor(60ms), 3);
    const Calls ticks = s.TakeCalls();
    EXPECT_GE(ticks.size(), 3u);
    for (const std::string& call : ticks) EXPECT_EQ(call, "Tick 0");

    ASSERT_EQ(actions().StartTimer(1 * kMs, &second), "");
    // FireTimers runs the registered timers at once without waiting and returns how many it ran,
    // so the steps from here on do not depend on the clock.
    EXPECT_EQ(s.loop->FireTimers(), 2);
    EXPECT_EQ(s.TakeCalls(), (Calls{"Tick 0", "Tick 1"}));
    actions().StopTimer(first);
    actions().StopTimer(first);  // a second stop is harmless
    EXPECT_EQ(s.loop->FireTimers(), 1);
    EXPECT_EQ(s.TakeCalls(), Calls{"Tick 1"});

    EXPECT_EQ(v()->lpVtbl->removed(v()), VST3_kResultOk);
    // The second timer was never stopped by the editor, so it is the removal that unregisters it.
    EXPECT_EQ(s.loop->TimerCount(), 0u);
    EXPECT_EQ(s.loop->FireTimers(), 0);
    actions().StopTimer(second);  // after removal: nothing left to stop
    EXPECT_EQ(s.TakeCalls(), Calls{"Remove"});
    // Detached: no new timers.
    int third = -1;
    EXPECT_EQ(actions().StartTimer(1 * kMs, &third), "not implemented");
}

TEST_F(EditorHosting, TimerIntervalsRoundUpToWholeMillisecondsAndMustBePositive) {
    OpenAttached();
    struct Case {
        int64_t ns;
        std::string error;
        uint64_t ms;
    };
    // Rounding up keeps a timer from firing early and 1 ns from becoming 0 ms: 32000001 ns gives
    // 33. The largest value, 9223372036854775807 ns, gives 9223372036855; adding 999999 before
    // dividing would overflow a signed 64-bit integer.
    const Case cases[] = {
        {1, "", 1},
        {32 * kMs, "", 32},
        {32 * kMs + 1, "", 33},
        {std::numeric_limits<int64_t>::max(), "", 9223372036855},
        {0, "invalid argument", 0},
        {-kMs, "invalid argument", 0},
    };
    for (const Case& c : cases) {
        // Clearing first means a valid case must show exactly one new call and a refused one none.
        s.loop->ClearCalls();
        int timer = -1;
        EXPECT_EQ(actions().StartTimer(c.ns, &timer), c.error) << c.ns;
        if (c.error.empty()) {
            ASSERT_EQ(s.loop->Calls().size(), 1u);
            EXPECT_EQ(s.loop->Calls()[0].milliseconds, c.ms) << c.ns;
        } else {
            EXPECT_TRUE(s.loop->Calls().empty());
        }
    }
}

TEST_F(EditorHosting, WithoutAUsableRunLoopTimersFailCleanly) {
    // A frame built without a run loop. The view looks for the loop through its frame, so this one
    // and the null frame both leave it with nowhere to register a timer.
    auto noLoop = host::MakeRef<host::PlugFrame>();
    struct Case {
        const char* what;
        Vst3IPlugFrame* frame;
        bool refuse;
    };
    const Case cases[] = {
        {"frame without run loop", noLoop->Interface(), false},
        {"no frame", nullptr, false},
        {"run loop refuses", s.frame->Interface(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s.view = s.plugin->CreateView();
        ASSERT_EQ(v()->lpVtbl->setFrame(v(), c.frame), VST3_kResultOk);
        s.loop->SetRefuseTimers(c.refuse);
        std::string error;
        // The callback keeps the timer's error but answers with success, so the attach below goes
        // through: a timer that cannot be started does not fail the attach by itself.
        s.probe->script.onAttach = [&](Actions& a) {
            int timer = -1;
            error = a.StartTimer(32 * kMs, &timer);
            return Answer();
        };
        EXPECT_EQ(s.Attach(v()), VST3_kResultOk);
        EXPECT_EQ(error, "not implemented");
        EXPECT_EQ(s.loop->TimerCount(), 0u);
        EXPECT_EQ(v()->lpVtbl->removed(v()), VST3_kResultOk);
    }
    // Only the refusing loop was asked, once.
    EXPECT_EQ(loopKinds(), std::vector{RunLoopCall::Kind::RegisterTimer});
}

TEST_F(EditorHosting, ATickAfterTheTimerWasStoppedNeverReachesTheEditor) {
    int timer = -1;
    // Passing on the answer of StartTimer makes a failed timer fail the attach, so OpenAttached
    // would report it.
    s.probe->script.onAttach = [&](Actions& a) { return a.StartTimer(32 * kMs, &timer); };
    OpenAttached();
    ASSERT_EQ(s.loop->Calls().size(), 1u);
    // A host that keeps its own reference and has a tick queued.
    auto* handler = static_cast<Vst3ITimerHandler*>(s.loop->Calls()[0].handler);
    // This reference must be taken before the timer is stopped; without it the handler could be
    // freed and the late ticks would call into a dead object.
    handler->lpVtbl->addRef(handler);
    handler->lpVtbl->onTimer(handler);
    EXPECT_EQ(s.TakeCalls(), Calls{"Tick 0"});

    // Not even the framework hears of the late ticks (a stale timer
    // identifier would be logged as a fault there).
    ::testing::internal::CaptureStderr();
    actions().StopTimer(timer);
    handler->lpVtbl->onTimer(handler);
    EXPECT_EQ(v()->lpVtbl->removed(v()), VST3_kResultOk);
    s.view.Reset();
    // Now the view and the editor are gone as well. The handler has to notice that it is cut off
    // without touching either.
    handler->lpVtbl->onTimer(handler);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(s.TakeCalls(), (Calls{"Remove", "Destroyed"}));
    void* obj = nullptr;
    // The handler answers for itself even after the view is gone, and a successful query adds a
    // reference for the test to give back.
    EXPECT_EQ(handler->lpVtbl->queryInterface(handler, VST3_IID_ITimerHandler, &obj), VST3_kResultOk);
    EXPECT_EQ(obj, handler);
    EXPECT_EQ(handler->lpVtbl->queryInterface(handler, VST3_IID_IPlugView, &obj), VST3_kNoInterface);
    // Two references are left, the one from addRef and the one from the query, so 1 remains after
    // this release. A higher number would mean that the run loop or the view still held the
    // handler.
    EXPECT_EQ(handler->lpVtbl->release(handler), 1u);
    handler->lpVtbl->release(handler);  // the host's last reference frees it
}

TEST_F(EditorHosting, ResizeRequestsGoThroughTheFrameAndOnlyTheHostsAnswerChangesTheSize) {
    s.probe->script.capable = true;
    OpenAttached();
    const Vst3ViewRect initial{0, 0, 320, 200};

    // The request goes from the editor to the view, on to the frame's resizeView, and comes back
    // through the view's onSize to the editor, which logs "Resize 400x300". All of this happens
    // before RequestResize returns.
    EXPECT_EQ(actions().RequestResize(400, 300), "");
    ASSERT_EQ(s.frame->ResizeRequests().size(), 1u);
    const host::ResizeRequest& accepted = s.frame->ResizeRequests()[0];
    EXPECT_TRUE(SameRect(accepted.requested, Vst3ViewRect{0, 0, 400, 300}));
    EXPECT_TRUE(SameRect(accepted.sizeBefore, initial));  // getSize inside the call still had the old size
    EXPECT_TRUE(SameRect(s.Size(v()), Vst3ViewRect{0, 0, 400, 300}));
    EXPECT_EQ(s.TakeCalls(), Calls{"Resize 400x300"});

    struct Case {
        const char* what;
        host::PlugFrame::ResizeAnswer answer;
        std::string editorError;
        int32_t width, height;
        std::string error;
        bool asked;
    };
    // A refusal by the host and one by the editor's own resize handler look alike to the caller,
    // both as result 1. Sizes that are not positive are stopped earlier, so the frame records no
    // request. In all four cases the view keeps 400x300.
    const Case cases[] = {
        {"refused", host::PlugFrame::ResizeAnswer::Refuse, "", 500, 500, "host resizeView returned 1", true},
        {"editor refuses onSize", host::PlugFrame::ResizeAnswer::Accept, "too big", 500, 500,
         "host resizeView returned 1", true},
        {"zero width", host::PlugFrame::ResizeAnswer::Accept, "", 0, 10, "invalid argument", false},
        {"negative height", host::PlugFrame::ResizeAnswer::Accept, "", 10, -1, "invalid argument", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s.frame->ClearResizeRequests();
        s.frame->SetResizeAnswer(c.answer);
        s.probe->script.resizeError = c.editorError;
        EXPECT_EQ(actions().RequestResize(c.width, c.height), c.error);
        EXPECT_EQ(s.frame->ResizeRequests().size(), c.asked ? 1u : 0u);
        EXPECT_TRUE(SameRect(s.Size(v()), Vst3ViewRect{0, 0, 400, 300}));
    }
    // Without a frame there is nobody to ask.
    ASSERT_EQ(v()->lpVtbl->setFrame(v(), nullptr), VST3_kResultOk);
    // This is the same answer as a host refusal, because the view still exists. Once the view
    // itself is gone the answer is "not implemented" instead.
    EXPECT_EQ(actions().RequestResize(10, 10), "host resizeView returned 1");
}

TEST_F(EditorHosting, HostSizesAreCheckedBeforeTheEditorSeesThem) {
    s.probe->script.capable = true;
    // The view is not attached in this test: sizes and constraints are handled before any attach.
    s.view = s.OpenView();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    struct Case {
        Vst3ViewRect rect;
        Vst3TResult onSize;
    };
    // The size is the difference of the edges: 110 - 10 by 70 - 20 gives 100x50. From kMin to kMax
    // the width is 4294967295, which does not fit in 32 bits and must be refused without
    // overflowing.
    const Case cases[] = {
        {{10, 20, 110, 70}, VST3_kResultOk},      {{0, 0, -10, 50}, VST3_kInvalidArgument},
        {{0, 0, 0, 50}, VST3_kInvalidArgument},   {{0, 0, 50, 0}, VST3_kInvalidArgument},
        {{kMin, 0, kMax, 10}, VST3_kInvalidArgument},
    };
    for (const Case& c : cases) {
        Vst3ViewRect rect = c.rect;
        EXPECT_EQ(v()->lpVtbl->onSize(v(), &rect), c.onSize) << rect.left << "," << rect.right;
    }
    EXPECT_EQ(s.TakeCalls(), Calls{"Resize 100x50"});
    // The host's rect is stored whole, offsets included.
    EXPECT_TRUE(SameRect(s.Size(v()), Vst3ViewRect{10, 20, 110, 70}));
    s.probe->script.resizeError = "no";
    Vst3ViewRect refused{0, 0, 5, 5};
    EXPECT_EQ(v()->lpVtbl->onSize(v(), &refused), VST3_kResultFalse);
    // The new rect may be stored only after the editor has accepted it, so the previous one is
    // still reported.
    EXPECT_TRUE(SameRect(s.Size(v()), Vst3ViewRect{10, 20, 110, 70}));
    // Drops whatever the refused size logged, so the next check sees constraint calls only.
    s.TakeCalls();

    struct Constraint {
        Vst3ViewRect rect;
        std::pair<int32_t, int32_t> answer;
        Vst3TResult result;
        Vst3ViewRect after;
    };
    // The left and top edges stay and the answer is added to them: {5, 6, 15, 26} asks for 10x20,
    // gets 100x50 and becomes {5, 6, 105, 56}. An answer of width 0 is refused, and so is kMax - 5
    // + 6, which would pass the largest integer. A refused rect is left as it was.
    const Constraint constraints[] = {
        {{5, 6, 15, 26}, {100, 50}, VST3_kResultOk, {5, 6, 105, 56}},
        {{0, 0, -3, 4}, {1, 1}, VST3_kResultOk, {0, 0, 1, 1}},  // a negative wish is passed on
        {{0, 0, 10, 10}, {0, 50}, VST3_kResultFalse, {0, 0, 10, 10}},
        {{kMax - 5, 0, kMax, 10}, {6, 10}, VST3_kResultFalse, {kMax - 5, 0, kMax, 10}},
        {{kMin, 0, kMax, 10}, {1, 1}, VST3_kInvalidArgument, {kMin, 0, kMax, 10}},
    };
    for (const Constraint& c : constraints) {
        s.probe->script.constrain = [&](int32_t, int32_t) { return c.answer; };
        Vst3ViewRect rect = c.rect;
        EXPECT_EQ(v()->lpVtbl->checkSizeConstraint(v(), &rect), c.result) << c.rect.left << "," << c.rect.right;
        EXPECT_TRUE(SameRect(rect, c.after)) << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom;
    }
    // Four entries for five cases: the width from kMin to kMax cannot be expressed, so that case
    // fails before the editor is asked.
    EXPECT_EQ(s.TakeCalls(), (Calls{"Constrain 10x20", "Constrain -3x4", "Constrain 10x10", "Constrain 5x10"}));

    // A plain editor is not resizable and is asked nothing.
    s.probe->script = Script{};
    host::ComPtr<Vst3IPlugView> plain = s.plugin->CreateView();
    Vst3ViewRect rect{0, 0, 10, 10};
    EXPECT_EQ(plain->lpVtbl->canResize(plain.get()), VST3_kResultFalse);
    EXPECT_EQ(plain->lpVtbl->checkSizeConstraint(plain.get(), &rect), VST3_kResultFalse);
    EXPECT_EQ(s.TakeCalls(), Calls{});
}

TEST_F(EditorHosting, EditsReachTheComponentAndTheHost) {
    OpenAttached();
    host::ComponentHandler& handler = s.plugin->Handler();
    // Drops what the handler recorded while the plugin and the view were set up, so the list below
    // holds this test's calls only.
    handler.ClearCalls();
    Vst3IEditController* controller = s.plugin->Controller();

    EXPECT_EQ(actions().BeginEdit(0), "");
    // Values above the range are clamped, so 1.7 becomes 1.0 in both the controller and the host's
    // record. NaN cannot be clamped and is refused.
    EXPECT_EQ(actions().PerformEdit(0, 1.7), "");
    EXPECT_EQ(actions().PerformEdit(0, std::nan("")), "invalid argument");
    EXPECT_EQ(actions().EndEdit(0), "");
    EXPECT_EQ(actions().BeginEdit(9), "invalid argument");
    EXPECT_EQ(actions().PerformEdit(9, 0.5), "invalid argument");
    EXPECT_EQ(actions().EndEdit(9), "invalid argument");
    EXPECT_EQ(actions().MarkDirty(), "");
    EXPECT_EQ(controller->lpVtbl->getParamNormalized(controller, 0), 1.0);
    using K = host::HandlerCall::Kind;
    // Eight requests were made and four arrive: the NaN value and the three edits of the unknown
    // parameter 9 are refused before the host hears of them.
    EXPECT_EQ(handler.Calls(), (std::vector<host::HandlerCall>{{.kind = K::BeginEdit, .id = 0},
                                                               {.kind = K::PerformEdit, .id = 0, .value = 1.0},
                                                               {.kind = K::EndEdit, .id = 0},
                                                               {.kind = K::SetDirty, .state = true}}));
}

TEST_F(EditorHosting, MarkDirtyNeedsAHandlerThatKnowsAboutDirtiness) {
    // The setDirty call belongs to IComponentHandler2, an optional extension of the host's
    // handler, so this host is loaded without it.
    auto loaded = host::Plugin::Load(EDITORPROBE_BUNDLE, /*handler2=*/false);
    ASSERT_TRUE(loaded);
    // Same module, so the probe is the session's.
    ASSERT_TRUE((*loaded)->Initialize());
    host::ComPtr<Vst3IPlugView> view = (*loaded)->CreateView();
    ASSERT_TRUE(view);
    // The newest editor is now the one made by this second plugin, so actions() speaks for it and
    // not for the session's plugin. The view need not be attached for this.
    EXPECT_EQ(actions().MarkDirty(), "not implemented");
    Vst3IEditController* controller = (*loaded)->Controller();
    controller->lpVtbl->setComponentHandler(controller, nullptr);
    EXPECT_EQ(actions().MarkDirty(), "not implemented");
}

// A host may remove and release the view from inside any call the editor
// makes into it.
TEST_F(EditorHosting, TheHostMayRemoveAndReleaseTheViewFromInsideAnEditNotification) {
    s.probe->script.onAttach = [](Actions& a) {
        int timer = -1;
        return a.StartTimer(32 * kMs, &timer);
    };
    std::vector<std::string> tickAnswers;
    // The first call triggers the removal below, and the other three run with the view already
    // gone. Collecting all four answers shows that the tick ran to its end.
    s.probe->script.onTick = [&](Actions& a, int) {
        tickAnswers.push_back(a.BeginEdit(1));
        tickAnswers.push_back(a.PerformEdit(1, 0.25));
        tickAnswers.push_back(a.EndEdit(1));
        tickAnswers.push_back(a.RequestResize(10, 10));
    };
    OpenAttached();
    // The check of s.view stops a later BeginEdit from using an empty pointer, and the removal
    // comes before the reset because v() reads s.view.
    s.plugin->Handler().SetOnCall([&](const host::HandlerCall& call) {
        if (call.kind != host::HandlerCall::Kind::BeginEdit || !s.view) return;
        EXPECT_EQ(v()->lpVtbl->removed(v()), VST3_kResultOk);
        s.view.Reset();
    });
    EXPECT_EQ(s.loop->FireTimers(), 1);
    s.plugin->Handler().SetOnCall(nullptr);
    // The editor finished its tick: edits still reach the component; the
    // view is gone, so there is no host to ask for a size.
    EXPECT_EQ(tickAnswers, (Calls{"", "", "", "not implemented"}));
    EXPECT_EQ(s.TakeCalls(), (Calls{"Tick 0", "Remove", "Destroyed"}));
    EXPECT_EQ(s.loop->TimerCount(), 0u);
    EXPECT_EQ(s.loop->FireTimers(), 0);
}

TEST_F(EditorHosting, TheHostMayRemoveAndReleaseTheViewFromInsideResizeView) {
    s.probe->script.capable = true;
    std::vector<std::string> answers;
    // The three steps show the view before, during and after its loss: the first timer starts, the
    // resize makes the host drop the view, and the second timer finds no view to serve it.
    s.probe->script.onAttach = [&](Actions& a) {
        int timer = -1;
        answers.push_back(a.StartTimer(32 * kMs, &timer));
        answers.push_back(a.RequestResize(640, 480));
        answers.push_back(a.StartTimer(32 * kMs, &timer));
        return Answer();
    };
    s.view = s.OpenView();
    s.frame->SetResizeAnswer(host::PlugFrame::ResizeAnswer::Remove);
    // A raw pointer is needed because s.view is emptied while attached is still running. It must
    // not be used after that call, as the last reference is gone by then.
    Vst3IPlugView* view = v();
    s.frame->SetOnResize([&](Vst3IPlugView*) { s.view.Reset(); });
    // The host's last reference went inside the call; the editor is taken
    // down again once its Attach returns.
    EXPECT_EQ(view->lpVtbl->attached(view, kParent, kX11), VST3_kResultFalse);
    EXPECT_EQ(answers, (Calls{"", "host resizeView returned 1", "not implemented"}));
    EXPECT_EQ(s.TakeCalls(), (Calls{"Attach X11EmbedWindowID 77", "Remove", "Destroyed"}));
    // The timer started before the resize has to go too, although the host dropped the view
    // without stopping it.
    EXPECT_EQ(s.loop->TimerCount(), 0u);
}

TEST_F(EditorHosting, TheHostMayRemoveTheViewFromInsideATimerRegistration) {
    int first = -1, second = -1;
    s.probe->script.onAttach = [&](Actions& a) { return a.StartTimer(32 * kMs, &first); };
    OpenAttached();
    // Set only after OpenAttached, so the registration of the first timer does not trigger it; the
    // one made from the tick does.
    s.loop->SetOnRegisterTimer([&] {
        EXPECT_EQ(v()->lpVtbl->removed(v()), VST3_kResultOk);
        s.view.Reset();
    });
    std::string error;
    s.probe->script.onTick = [&](Actions& a, int) { error = a.StartTimer(1 * kMs, &second); };
    // The first timer ticks, the editor asks for a second one, and the host removes and releases
    // the view while registering it. StartTimer must then undo that registration and report an
    // error, since no view is left to own the timer.
    EXPECT_EQ(s.loop->FireTimers(), 1);
    s.loop->SetOnRegisterTimer(nullptr);
    EXPECT_EQ(error, "not implemented");
    EXPECT_EQ(s.TakeCalls(), (Calls{"Tick 0", "Remove", "Destroyed"}));
    EXPECT_EQ(s.loop->TimerCount(), 0u);
    EXPECT_EQ(s.loop->FireTimers(), 0);
}

TEST_F(EditorHosting, ARemovalDuringTheAttachTimerRegistrationIsRefusedButAReleaseUndoesTheAttach) {
    s.probe->script.onAttach = [](Actions& a) {
        int timer = -1;
        return a.StartTimer(32 * kMs, &timer);
    };
    s.view = s.OpenView();
    Vst3IPlugView* view = v();
    std::vector<Vst3TResult> removals;
    s.loop->SetOnRegisterTimer([&] {
        // An attach that has not finished cannot be removed, so this is refused; the release that
        // follows is what undoes the attach.
        removals.push_back(view->lpVtbl->removed(view));  // still attaching
        s.view.Reset();
    });
    EXPECT_EQ(view->lpVtbl->attached(view, kParent, kX11), VST3_kResultFalse);
    EXPECT_EQ(removals, std::vector<Vst3TResult>{VST3_kResultFalse});
    // No "Remove" is logged, unlike in the resize test, where the editor answered its Attach with
    // success. Here Attach passes on the answer of StartTimer.
    EXPECT_EQ(s.TakeCalls(), (Calls{"Attach X11EmbedWindowID 77", "Destroyed"}));
    EXPECT_EQ(s.loop->TimerCount(), 0u);
}

TEST_F(EditorHosting, LateCallsFromAnEditorsContextAfterTheLastReleaseFailCleanly) {
    OpenAttached();
    // The view is released while still attached, yet the editor's actions object stays usable and
    // has to know that its view is gone.
    s.view.Reset();
    int timer = -1;
    EXPECT_EQ(actions().RequestResize(100, 100), "not implemented");
    EXPECT_EQ(actions().StartTimer(32 * kMs, &timer), "not implemented");
    EXPECT_TRUE(s.frame->ResizeRequests().empty());
}

// The view keeps the component alive: terminate and the release of every
// other reference leave a working editor, and the component ends with it.
TEST(EditorHostingLifetime, AViewOutlivesTerminateAndTheComponentsOtherReferences) {
    // Built by hand and not through Session, because the test must be able to drop every reference
    // to the component itself. The module has to be loaded before ProbeOf, which only finds
    // libraries already in the process.
    auto module = host::Module::Load(EDITORPROBE_BUNDLE);
    ASSERT_TRUE(module) << module.error();
    Probe* probe = ProbeOf(*module);
    ASSERT_NE(probe, nullptr);
    // The probe belongs to the module and may carry a script and a log from earlier tests, so both
    // are reset before use.
    probe->script = Script{};
    probe->Forget();
    auto cls = module->FindClass();
    ASSERT_TRUE(cls);
    // The result wraps a ComPtr, hence the two steps: component->get() is the interface pointer,
    // and component->Reset() further down releases it.
    auto component = module->CreateInstance<Vst3IComponent>(cls->cid, VST3_IID_IComponent);
    ASSERT_TRUE(component);
    auto controller = host::QueryInterface<Vst3IEditController>(component->get(), VST3_IID_IEditController);
    ASSERT_TRUE(controller);
    ASSERT_EQ((*component)->lpVtbl->initialize(component->get(), nullptr), VST3_kResultOk);
    auto handler = host::MakeRef<host::ComponentHandler>();
    ASSERT_EQ(controller->lpVtbl->setComponentHandler(controller.get(), handler->Interface()), VST3_kResultOk);
    auto loop = host::MakeRef<host::RunLoop>();
    auto frame = host::MakeRef<host::PlugFrame>(loop);
    {
        probe->script.onAttach = [](Actions& a) {
            int timer = -1;
            return a.StartTimer(32 * kMs, &timer);
        };
        probe->script.onTick = [](Actions& a, int) { EXPECT_EQ(a.PerformEdit(0, 0.5), ""); };
        // createView hands over a reference, and Adopt takes it without adding another. An extra
        // one would keep the view, and with it the component, alive past the end of this block.
        host::ComPtr<Vst3IPlugView> view =
            host::ComPtr<Vst3IPlugView>::Adopt(controller->lpVtbl->createView(controller.get(), "editor"));
        ASSERT_TRUE(view);
        ASSERT_EQ(view->lpVtbl->setFrame(view.get(), frame->Interface()), VST3_kResultOk);
        ASSERT_EQ(view->lpVtbl->attached(view.get(), kParent, kX11), VST3_kResultOk);
        ASSERT_EQ((*component)->lpVtbl->terminate(component->get()), VST3_kResultOk);
        // Read after terminate, so the comparison below covers only the release of the two
        // remaining references.
        const uint32_t handlerRefs = handler->RefCount();
        component->Reset();
        controller.Reset();
        EXPECT_EQ(handler->RefCount(), handlerRefs);  // the component is still alive, handler and all
        // The tick performs an edit on a component that is already terminated; it must still
        // succeed and reach the handler once.
        EXPECT_EQ(loop->FireTimers(), 1);
        EXPECT_EQ(handler->Calls().size(), 1u);
        EXPECT_EQ(view->lpVtbl->removed(view.get()), VST3_kResultOk);
    }
    // The view's release was the component's last: it let go of the handler.
    EXPECT_EQ(handler->RefCount(), 1u);
    Calls calls;
    // Copies the log out entry by entry, since TakeCalls belongs to Session and there is none
    // here.
    for (size_t i = 0; i < probe->CallCount(); ++i) calls.emplace_back(probe->Call(i));
    EXPECT_EQ(calls, (Calls{"Attach X11EmbedWindowID 77", "Tick 0", "Remove", "Destroyed"}));
    // Leaves the module's probe without this test's callbacks, so they cannot act on editors made
    // later.
    probe->script = Script{};
    probe->Forget();
}

TEST(EditorHostingLifetime, RepeatedSessionsLeaveNothingRegistered) {
    Session s;
    ASSERT_TRUE(s.plugin);
    s.probe->script.capable = true;
    s.probe->script.onAttach = [](Actions& a) {
        int timer = -1;
        // The early return reports a failed timer as a failed attach. Otherwise the resize runs
        // while the attach is still in progress, so each round has both a timer and a size change
        // to clean up.
        if (Answer e = a.StartTimer(2 * kMs, &timer); !e.ok()) return e;
        return a.RequestResize(330, 210);
    };
    // All rounds share one plugin, frame and loop, so small leaks add up: one lost frame reference
    // per round would leave a count of 6 and not 1.
    for (int round = 0; round < 5; ++round) {
        host::ComPtr<Vst3IPlugView> view = s.OpenView();
        ASSERT_TRUE(view);
        ASSERT_EQ(s.Attach(view.get()), VST3_kResultOk);
        // Gives the 2 ms timer real time to tick while attached; the number of ticks is not
        // checked, so slow machines do not matter.
        s.loop->RunFor(10ms);
        EXPECT_EQ(view->lpVtbl->removed(view.get()), VST3_kResultOk);
        // The frame is cleared after the removal and before the view is released at the end of the
        // loop body.
        EXPECT_EQ(view->lpVtbl->setFrame(view.get(), nullptr), VST3_kResultOk);
        EXPECT_EQ(s.loop->TimerCount(), 0u);
    }
    EXPECT_EQ(s.probe->LiveEditors(), 0);
    EXPECT_EQ(s.frame->RefCount(), 1u);
    EXPECT_EQ(s.loop->RefCount(), 2u);  // the session's and the frame's
}

}  // namespace
}  // namespace editorprobe
