// Our CLAP host's side of one plug-in instance: the clap_host structure and
// the host extensions a plug-in asks for (thread-check, log, timer-support,
// posix-fd-support, params, gui, state, latency, tail), each one offered or
// withheld by option, with every call the plug-in makes recorded.
//
// Threads: the thread that makes the context is the main thread; the audio
// thread is whichever thread holds an AudioThreadScope (ClapInstance holds
// one around process, start/stop_processing and an active flush).
//
// Timers and descriptors the plug-in registers are delivered on the caller's
// thread while a test or tool drives the context: RunOnce(timeout) waits in
// poll for at most `timeout` and delivers what is due, RunFor(duration) keeps
// doing that until the time is up, FireTimers() ticks every timer once.
// Callbacks go to the plug-in named with SetPlugin.
#pragma once

#include "clap/clap_c_api.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace host {

struct ClapHostOptions {
    bool threadCheck = true;
    bool log = true;
    bool timerSupport = true;
    bool posixFdSupport = true;
    bool params = true;
    bool gui = true;
    bool state = true;
    bool latency = true;
    bool tail = true;
    // A hostile host: every function pointer of clap_host is null,
    // get_extension included, so no extension can be had at all.
    bool nullCallbacks = false;
};

struct ClapLogEntry {
    int32_t severity = 0;
    std::string message;
};

// Calls a plug-in made into the host, counted (thread-safe).
struct ClapHostCounts {
    std::atomic<int> requestRestart{0}, requestProcess{0}, requestCallback{0};
    std::atomic<int> requestFlush{0}, paramsRescan{0}, paramsClear{0};
    std::atomic<int> markDirty{0}, latencyChanged{0}, tailChanged{0};
    std::atomic<int> guiResizeRequests{0}, guiClosed{0};
};

class ClapHostContext {
public:
    explicit ClapHostContext(ClapHostOptions options = {});
    ClapHostContext(const ClapHostContext&) = delete;
    ClapHostContext& operator=(const ClapHostContext&) = delete;

    const ClapHost* Host() const { return &host_; }
    const ClapHostOptions& Options() const { return options_; }
    // The plug-in that timer and descriptor callbacks go to (null: none).
    void SetPlugin(const ClapPlugin* plugin);

    // Marks the calling thread as the audio thread for its lifetime.
    class AudioThreadScope {
    public:
        explicit AudioThreadScope(ClapHostContext& host);
        ~AudioThreadScope();
        AudioThreadScope(const AudioThreadScope&) = delete;
        AudioThreadScope& operator=(const AudioThreadScope&) = delete;

    private:
        ClapHostContext& host_;
        std::thread::id previous_;
    };

    const ClapHostCounts& Counts() const { return counts_; }
    std::vector<ClapLogEntry> Log() const;
    // Forgets the entries so far: a host that reuses one instance for long
    // would otherwise keep every line.
    void ClearLog();
    // The extension ids the plug-in asked for, in order.
    std::vector<std::string> ExtensionQueries() const;
    // The answer request_resize gives (true by default); the last size asked.
    void SetAcceptResize(bool accept) { acceptResize_ = accept; }
    std::pair<uint32_t, uint32_t> LastResizeRequest() const { return {resizeWidth_, resizeHeight_}; }

    int RunOnce(std::chrono::milliseconds timeout);
    int RunFor(std::chrono::milliseconds duration);
    int FireTimers();
    size_t TimerCount() const { return timers_.size(); }
    size_t DescriptorCount() const { return fds_.size(); }
    // The period of each registered timer, in registration order.
    std::vector<uint32_t> TimerPeriods() const;
    // register_timer answers false.
    void SetRefuseTimers(bool refuse) { refuseTimers_ = refuse; }

private:
    using Clock = std::chrono::steady_clock;
    struct timerEntry {
        ClapId id;
        uint32_t periodMs;
        Clock::time_point due;
    };
    struct fdEntry {
        int fd;
        uint32_t flags;
    };

    static ClapHostContext& self(const ClapHost* host);
    template <std::atomic<int> ClapHostCounts::*Field>
    static void countCall(const ClapHost* host) {
        ++(self(host).counts_.*Field);
    }
    static const void* getExtension(const ClapHost* host, const char* id);
    static bool isMainThread(const ClapHost* host);
    static bool isAudioThread(const ClapHost* host);
    static void log(const ClapHost* host, int32_t severity, const char* msg);
    static bool registerTimer(const ClapHost* host, uint32_t periodMs, ClapId* id);
    static bool unregisterTimer(const ClapHost* host, ClapId id);
    static bool registerFd(const ClapHost* host, int fd, uint32_t flags);
    static bool modifyFd(const ClapHost* host, int fd, uint32_t flags);
    static bool unregisterFd(const ClapHost* host, int fd);
    static bool requestResize(const ClapHost* host, uint32_t width, uint32_t height);

    bool deliverTimer(ClapId id);

    ClapHostOptions options_;
    ClapHost host_{};
    ClapHostThreadCheck threadCheck_{};
    ClapHostLog log_{};
    ClapHostTimerSupport timerSupport_{};
    ClapHostPosixFdSupport fdSupport_{};
    ClapHostParams params_{};
    ClapHostGui gui_{};
    ClapHostState state_{};
    ClapHostLatency latency_{};
    ClapHostTail tail_{};

    std::thread::id mainThread_;
    std::atomic<std::thread::id> audioThread_{};
    ClapHostCounts counts_;
    mutable std::mutex mu_;  // the log and the query list: thread-safe calls
    std::vector<ClapLogEntry> logEntries_;
    std::vector<std::string> queries_;
    bool acceptResize_ = true;
    uint32_t resizeWidth_ = 0, resizeHeight_ = 0;

    const ClapPlugin* plugin_ = nullptr;
    const ClapPluginTimerSupport* pluginTimers_ = nullptr;
    const ClapPluginPosixFdSupport* pluginFds_ = nullptr;
    std::vector<timerEntry> timers_;
    std::vector<fdEntry> fds_;
    ClapId nextTimerId_ = 1;
    bool refuseTimers_ = false;
};

}  // namespace host
