#include "host/run_loop.h"

#include <poll.h>

#include <algorithm>

namespace host {
namespace {

template <class Entry>
Entry* findSerial(std::vector<Entry>& entries, uint64_t serial) {
    auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.serial == serial; });
    return it == entries.end() ? nullptr : &*it;
}

template <class Entry>
std::vector<uint64_t> serialsOf(const std::vector<Entry>& entries) {
    std::vector<uint64_t> serials;
    for (const Entry& e : entries) serials.push_back(e.serial);
    return serials;
}

template <class I>
void releaseHandler(I* handler) {
    if (handler) handler->lpVtbl->release(handler);
}

}  // namespace

const Vst3IRunLoopVtbl RunLoop::vtbl = {
    facetQueryInterface<Vst3IRunLoop>,
    facetAddRef<Vst3IRunLoop>,
    facetRelease<Vst3IRunLoop>,
    registerEventHandler,
    unregisterEventHandler,
    registerTimer,
    unregisterTimer,
};

RunLoop::RunLoop() : loop_{{&vtbl}, this} {}

RunLoop::~RunLoop() {
    // A plug-in that forgot to unregister still gets its references back.
    for (timerEntry& t : timers_) releaseHandler(t.handler);
    for (handlerEntry& h : handlers_) releaseHandler(h.handler);
}

void* RunLoop::FindInterface(const uint8_t* iid) {
    if (SameId(iid, VST3_IID_FUnknown) || SameId(iid, VST3_IID_IRunLoop)) return &loop_.iface;
    return nullptr;
}

Vst3TResult RunLoop::record(RunLoopCall call) {
    calls_.push_back(call);
    return call.result;
}

Vst3TResult RunLoop::registerEventHandler(Vst3IRunLoop* self, Vst3IEventHandler* handler, Vst3FileDescriptor fd) {
    RunLoop& loop = Self<RunLoop>(self);
    RunLoopCall call{RunLoopCall::Kind::RegisterEventHandler, handler, 0, fd, VST3_kResultOk};
    if (handler == nullptr || fd < 0) {
        call.result = VST3_kInvalidArgument;
        return loop.record(call);
    }
    handler->lpVtbl->addRef(handler);
    loop.handlers_.push_back(handlerEntry{loop.nextSerial_++, handler, fd, {}});
    return loop.record(call);
}

Vst3TResult RunLoop::unregisterEventHandler(Vst3IRunLoop* self, Vst3IEventHandler* handler) {
    RunLoop& loop = Self<RunLoop>(self);
    RunLoopCall call{RunLoopCall::Kind::UnregisterEventHandler, handler, 0, -1, VST3_kResultFalse};
    std::vector<Vst3IEventHandler*> removed;
    std::erase_if(loop.handlers_, [&](const handlerEntry& h) {
        if (handler == nullptr || h.handler != handler) return false;
        removed.push_back(h.handler);
        return true;
    });
    if (!removed.empty()) call.result = VST3_kResultOk;
    loop.record(call);
    // Released after the table is consistent: a release may call back in.
    for (Vst3IEventHandler* h : removed) releaseHandler(h);
    return call.result;
}

Vst3TResult RunLoop::registerTimer(Vst3IRunLoop* self, Vst3ITimerHandler* handler, Vst3TimerInterval ms) {
    RunLoop& loop = Self<RunLoop>(self);
    RunLoopCall call{RunLoopCall::Kind::RegisterTimer, handler, ms, -1, VST3_kResultOk};
    if (loop.onRegisterTimer_) loop.onRegisterTimer_();
    if (handler == nullptr || ms == 0) {
        call.result = VST3_kInvalidArgument;
    } else if (loop.refuseTimers_) {
        call.result = VST3_kResultFalse;
    } else {
        handler->lpVtbl->addRef(handler);
        const auto interval = std::chrono::milliseconds(static_cast<int64_t>(std::min<uint64_t>(ms, INT32_MAX)));
        loop.timers_.push_back(timerEntry{loop.nextSerial_++, handler, interval, Clock::now() + interval});
    }
    return loop.record(call);
}

Vst3TResult RunLoop::unregisterTimer(Vst3IRunLoop* self, Vst3ITimerHandler* handler) {
    RunLoop& loop = Self<RunLoop>(self);
    RunLoopCall call{RunLoopCall::Kind::UnregisterTimer, handler, 0, -1, VST3_kResultFalse};
    std::vector<Vst3ITimerHandler*> removed;
    std::erase_if(loop.timers_, [&](const timerEntry& t) {
        if (handler == nullptr || t.handler != handler) return false;
        removed.push_back(t.handler);
        return true;
    });
    if (!removed.empty()) call.result = VST3_kResultOk;
    loop.record(call);
    for (Vst3ITimerHandler* t : removed) releaseHandler(t);
    return call.result;
}

void RunLoop::AddFileDescriptor(int fd, std::function<void()> ready) {
    handlers_.push_back(handlerEntry{nextSerial_++, nullptr, fd, std::move(ready)});
}

void RunLoop::RemoveFileDescriptor(int fd) {
    std::erase_if(handlers_, [&](const handlerEntry& h) { return h.handler == nullptr && h.fd == fd; });
}

// Entries are looked up again by serial before each callback: the previous
// callback may have unregistered or registered anything.
bool RunLoop::deliverTimer(uint64_t serial, bool onlyWhenDue, Clock::time_point now) {
    timerEntry* t = findSerial(timers_, serial);
    if (t == nullptr || (onlyWhenDue && t->due > now)) return false;
    t->due = now + t->interval;
    Vst3ITimerHandler* handler = t->handler;
    handler->lpVtbl->addRef(handler);
    handler->lpVtbl->onTimer(handler);
    handler->lpVtbl->release(handler);
    return true;
}

bool RunLoop::deliverHandler(uint64_t serial) {
    handlerEntry* h = findSerial(handlers_, serial);
    if (h == nullptr) return false;
    if (h->handler == nullptr) {
        std::function<void()> ready = h->ready;
        ready();
        return true;
    }
    Vst3IEventHandler* handler = h->handler;
    const int fd = h->fd;
    handler->lpVtbl->addRef(handler);
    handler->lpVtbl->onFDIsSet(handler, fd);
    handler->lpVtbl->release(handler);
    return true;
}

int RunLoop::RunOnce(std::chrono::milliseconds timeout) {
    Clock::time_point now = Clock::now();
    auto wait = std::max(timeout, std::chrono::milliseconds(0));
    for (const timerEntry& t : timers_) {
        auto untilDue = std::chrono::ceil<std::chrono::milliseconds>(t.due - now);
        wait = std::clamp(untilDue, std::chrono::milliseconds(0), wait);
    }
    std::vector<pollfd> fds;
    std::vector<uint64_t> serials;
    for (const handlerEntry& h : handlers_) {
        fds.push_back(pollfd{h.fd, POLLIN, 0});
        serials.push_back(h.serial);
    }
    int delivered = 0;
    if (poll(fds.data(), fds.size(), static_cast<int>(wait.count())) > 0) {
        for (size_t i = 0; i < fds.size(); ++i) {
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && deliverHandler(serials[i])) ++delivered;
        }
    }
    now = Clock::now();
    for (uint64_t serial : serialsOf(timers_)) {
        if (deliverTimer(serial, true, now)) ++delivered;
    }
    return delivered;
}

int RunLoop::RunFor(std::chrono::milliseconds duration) {
    const Clock::time_point end = Clock::now() + duration;
    int delivered = 0;
    for (Clock::time_point now = Clock::now(); now < end; now = Clock::now()) {
        delivered += RunOnce(std::chrono::ceil<std::chrono::milliseconds>(end - now));
    }
    return delivered;
}

int RunLoop::FireTimers() {
    int delivered = 0;
    const Clock::time_point now = Clock::now();
    for (uint64_t serial : serialsOf(timers_)) {
        if (deliverTimer(serial, false, now)) ++delivered;
    }
    return delivered;
}

}  // namespace host
