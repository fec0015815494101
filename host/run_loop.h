// The host side of editors, as Linux DAWs provide it.
//
//   RunLoop   IRunLoop: timers and file-descriptor handlers a plug-in
//             registers are delivered on the caller's thread while a test or
//             a tool drives the loop: RunOnce(timeout) waits in poll for at
//             most `timeout` and delivers what is due, RunFor(duration)
//             keeps doing that until the time is up, FireTimers() ticks
//             every registered timer once without waiting. Registered
//             handlers are held with one reference each until unregistered.
//             Every registration call is recorded (Calls()).
//   PlugFrame IPlugFrame (plug_frame.h), with or without a run loop.
//
// Typical editor session:
//   auto loop = host::MakeRef<host::RunLoop>();
//   auto frame = host::MakeRef<host::PlugFrame>(loop);
//   auto view = plugin->CreateView();
//   view->lpVtbl->setFrame(view.get(), frame->Interface());
//   view->lpVtbl->attached(view.get(), parent, VST3_kPlatformTypeX11EmbedWindowID);
//   loop->RunFor(std::chrono::milliseconds(200));
//   view->lpVtbl->removed(view.get());
//   view->lpVtbl->setFrame(view.get(), nullptr);
//   view.Reset();  // before the Plugin goes: its destructor unloads the module
//
// A tool that owns the X connection can register its own descriptor with
// AddFileDescriptor so one poll serves both.
#pragma once

#include "host/com.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace host {

struct RunLoopCall {
    enum class Kind { RegisterTimer, UnregisterTimer, RegisterEventHandler, UnregisterEventHandler };
    Kind kind{};
    void* handler = nullptr;
    uint64_t milliseconds = 0;  // RegisterTimer
    int fd = -1;                // RegisterEventHandler
    Vst3TResult result = VST3_kResultOk;
};

class RunLoop final : public RefCounted {
public:
    RunLoop();
    ~RunLoop() override;

    Vst3IRunLoop* Interface() { return &loop_.iface; }

    // Waits in poll up to `timeout` for a registered descriptor or the next
    // timer, then delivers every ready handler and due timer once. Returns
    // the number of callbacks made.
    int RunOnce(std::chrono::milliseconds timeout);
    // RunOnce until `duration` has passed; the number of callbacks made.
    int RunFor(std::chrono::milliseconds duration);
    // Every registered timer once, now, in registration order.
    int FireTimers();

    // A descriptor of the host's own, polled with the plug-in's; `ready`
    // runs on the caller's thread when it is readable.
    void AddFileDescriptor(int fd, std::function<void()> ready);
    void RemoveFileDescriptor(int fd);

    size_t TimerCount() const { return timers_.size(); }
    size_t EventHandlerCount() const { return handlers_.size(); }
    const std::vector<RunLoopCall>& Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }

    // Misbehaviour on demand: registerTimer answers kResultFalse.
    void SetRefuseTimers(bool refuse) { refuseTimers_ = refuse; }
    // Runs inside registerTimer before it answers, as a host that calls back
    // into the plug-in from there.
    void SetOnRegisterTimer(std::function<void()> hook) { onRegisterTimer_ = std::move(hook); }

    void* FindInterface(const uint8_t* iid) override;

private:
    using Clock = std::chrono::steady_clock;
    struct timerEntry {
        uint64_t serial;
        Vst3ITimerHandler* handler;
        std::chrono::milliseconds interval;
        Clock::time_point due;
    };
    struct handlerEntry {
        uint64_t serial;
        Vst3IEventHandler* handler;  // null for the host's own descriptors
        int fd;
        std::function<void()> ready;
    };

    static Vst3TResult registerEventHandler(Vst3IRunLoop* self, Vst3IEventHandler* handler, Vst3FileDescriptor fd);
    static Vst3TResult unregisterEventHandler(Vst3IRunLoop* self, Vst3IEventHandler* handler);
    static Vst3TResult registerTimer(Vst3IRunLoop* self, Vst3ITimerHandler* handler, Vst3TimerInterval ms);
    static Vst3TResult unregisterTimer(Vst3IRunLoop* self, Vst3ITimerHandler* handler);
    static const Vst3IRunLoopVtbl vtbl;

    Vst3TResult record(RunLoopCall call);
    bool deliverTimer(uint64_t serial, bool onlyWhenDue, Clock::time_point now);
    bool deliverHandler(uint64_t serial);

    Facet<Vst3IRunLoop> loop_;
    std::vector<timerEntry> timers_;
    std::vector<handlerEntry> handlers_;
    uint64_t nextSerial_ = 1;
    std::vector<RunLoopCall> calls_;
    bool refuseTimers_ = false;
    std::function<void()> onRegisterTimer_;
};

}  // namespace host
