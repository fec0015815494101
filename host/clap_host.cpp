#include "host/clap_host.h"

#include <poll.h>

#include <algorithm>
#include <cstring>

namespace host {

ClapHostContext::ClapHostContext(ClapHostOptions options)
    : options_(options), mainThread_(std::this_thread::get_id()) {
    host_.clap_version = CLAP_VERSION_INIT;
    host_.host_data = this;
    host_.name = "korvax-test-host";
    host_.vendor = "Morla Project";
    host_.url = "";
    host_.version = "1.0.0";
    if (options_.nullCallbacks) return;
    host_.get_extension = getExtension;
    host_.request_restart = countCall<&ClapHostCounts::requestRestart>;
    host_.request_process = countCall<&ClapHostCounts::requestProcess>;
    host_.request_callback = countCall<&ClapHostCounts::requestCallback>;

    threadCheck_ = {isMainThread, isAudioThread};
    log_ = {log};
    timerSupport_ = {registerTimer, unregisterTimer};
    fdSupport_ = {registerFd, modifyFd, unregisterFd};
    params_.rescan = [](const ClapHost* h, uint32_t) { ++self(h).counts_.paramsRescan; };
    params_.clear = [](const ClapHost* h, ClapId, uint32_t) { ++self(h).counts_.paramsClear; };
    params_.request_flush = countCall<&ClapHostCounts::requestFlush>;
    gui_.resize_hints_changed = [](const ClapHost*) {};
    gui_.request_resize = requestResize;
    gui_.request_show = [](const ClapHost*) { return true; };
    gui_.request_hide = [](const ClapHost*) { return true; };
    gui_.closed = [](const ClapHost* h, bool) { ++self(h).counts_.guiClosed; };
    state_ = {countCall<&ClapHostCounts::markDirty>};
    latency_ = {countCall<&ClapHostCounts::latencyChanged>};
    tail_ = {countCall<&ClapHostCounts::tailChanged>};
}

ClapHostContext& ClapHostContext::self(const ClapHost* host) {
    return *static_cast<ClapHostContext*>(host->host_data);
}

void ClapHostContext::SetPlugin(const ClapPlugin* plugin) {
    plugin_ = plugin;
    pluginTimers_ = nullptr;
    pluginFds_ = nullptr;
    if (!plugin || !plugin->get_extension) return;
    pluginTimers_ = static_cast<const ClapPluginTimerSupport*>(plugin->get_extension(plugin, CLAP_EXT_TIMER_SUPPORT));
    pluginFds_ = static_cast<const ClapPluginPosixFdSupport*>(plugin->get_extension(plugin, CLAP_EXT_POSIX_FD_SUPPORT));
}

const void* ClapHostContext::getExtension(const ClapHost* host, const char* id) {
    ClapHostContext& h = self(host);
    if (!id) return nullptr;
    {
        std::lock_guard lock(h.mu_);
        h.queries_.emplace_back(id);
    }
    const ClapHostOptions& o = h.options_;
    const std::string_view name(id);
    if (name == CLAP_EXT_THREAD_CHECK) return o.threadCheck ? &h.threadCheck_ : nullptr;
    if (name == CLAP_EXT_LOG) return o.log ? &h.log_ : nullptr;
    if (name == CLAP_EXT_TIMER_SUPPORT) return o.timerSupport ? &h.timerSupport_ : nullptr;
    if (name == CLAP_EXT_POSIX_FD_SUPPORT) return o.posixFdSupport ? &h.fdSupport_ : nullptr;
    if (name == CLAP_EXT_PARAMS) return o.params ? &h.params_ : nullptr;
    if (name == CLAP_EXT_GUI) return o.gui ? &h.gui_ : nullptr;
    if (name == CLAP_EXT_STATE) return o.state ? &h.state_ : nullptr;
    if (name == CLAP_EXT_LATENCY) return o.latency ? &h.latency_ : nullptr;
    if (name == CLAP_EXT_TAIL) return o.tail ? &h.tail_ : nullptr;
    return nullptr;
}

bool ClapHostContext::isMainThread(const ClapHost* host) {
    return std::this_thread::get_id() == self(host).mainThread_;
}

bool ClapHostContext::isAudioThread(const ClapHost* host) {
    return std::this_thread::get_id() == self(host).audioThread_.load();
}

ClapHostContext::AudioThreadScope::AudioThreadScope(ClapHostContext& host)
    : host_(host), previous_(host.audioThread_.exchange(std::this_thread::get_id())) {}

ClapHostContext::AudioThreadScope::~AudioThreadScope() { host_.audioThread_.store(previous_); }

void ClapHostContext::log(const ClapHost* host, int32_t severity, const char* msg) {
    ClapHostContext& h = self(host);
    std::lock_guard lock(h.mu_);
    h.logEntries_.push_back({severity, msg ? msg : ""});
}

std::vector<ClapLogEntry> ClapHostContext::Log() const {
    std::lock_guard lock(mu_);
    return logEntries_;
}

void ClapHostContext::ClearLog() {
    std::lock_guard lock(mu_);
    logEntries_.clear();
    logEntries_.shrink_to_fit();
}

std::vector<std::string> ClapHostContext::ExtensionQueries() const {
    std::lock_guard lock(mu_);
    return queries_;
}

bool ClapHostContext::requestResize(const ClapHost* host, uint32_t width, uint32_t height) {
    ClapHostContext& h = self(host);
    ++h.counts_.guiResizeRequests;
    h.resizeWidth_ = width;
    h.resizeHeight_ = height;
    return h.acceptResize_;
}

bool ClapHostContext::registerTimer(const ClapHost* host, uint32_t periodMs, ClapId* id) {
    ClapHostContext& h = self(host);
    if (h.refuseTimers_ || !id) return false;
    *id = h.nextTimerId_++;
    h.timers_.push_back({*id, periodMs, Clock::now() + std::chrono::milliseconds(periodMs)});
    return true;
}

bool ClapHostContext::unregisterTimer(const ClapHost* host, ClapId id) {
    auto& timers = self(host).timers_;
    const auto before = timers.size();
    std::erase_if(timers, [id](const timerEntry& t) { return t.id == id; });
    return timers.size() != before;
}

bool ClapHostContext::registerFd(const ClapHost* host, int fd, uint32_t flags) {
    auto& fds = self(host).fds_;
    if (fd < 0 || std::ranges::any_of(fds, [fd](const fdEntry& e) { return e.fd == fd; })) return false;
    fds.push_back({fd, flags});
    return true;
}

bool ClapHostContext::modifyFd(const ClapHost* host, int fd, uint32_t flags) {
    for (fdEntry& e : self(host).fds_) {
        if (e.fd == fd) {
            e.flags = flags;
            return true;
        }
    }
    return false;
}

bool ClapHostContext::unregisterFd(const ClapHost* host, int fd) {
    auto& fds = self(host).fds_;
    const auto before = fds.size();
    std::erase_if(fds, [fd](const fdEntry& e) { return e.fd == fd; });
    return fds.size() != before;
}

std::vector<uint32_t> ClapHostContext::TimerPeriods() const {
    std::vector<uint32_t> out;
    for (const timerEntry& t : timers_) out.push_back(t.periodMs);
    return out;
}

bool ClapHostContext::deliverTimer(ClapId id) {
    if (!pluginTimers_ || !pluginTimers_->on_timer) return false;
    pluginTimers_->on_timer(plugin_, id);
    return true;
}

// The plug-in may unregister any timer from inside on_timer, so each due
// timer is looked up again by id before it is delivered.
int ClapHostContext::FireTimers() {
    std::vector<ClapId> ids;
    for (const timerEntry& t : timers_) ids.push_back(t.id);
    int calls = 0;
    for (ClapId id : ids) {
        if (std::ranges::none_of(timers_, [id](const timerEntry& t) { return t.id == id; })) continue;
        calls += deliverTimer(id) ? 1 : 0;
    }
    return calls;
}

int ClapHostContext::RunOnce(std::chrono::milliseconds timeout) {
    Clock::time_point now = Clock::now();
    Clock::time_point deadline = now + timeout;
    for (const timerEntry& t : timers_) deadline = std::min(deadline, t.due);
    std::vector<pollfd> polls;
    for (const fdEntry& e : fds_) {
        short events = 0;
        if (e.flags & CLAP_POSIX_FD_READ) events |= POLLIN;
        if (e.flags & CLAP_POSIX_FD_WRITE) events |= POLLOUT;
        polls.push_back({e.fd, events, 0});
    }
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
    poll(polls.data(), polls.size(), static_cast<int>(std::max<int64_t>(0, wait)));

    int calls = 0;
    for (const pollfd& p : polls) {
        if (p.revents == 0 || !pluginFds_ || !pluginFds_->on_fd) continue;
        if (std::ranges::none_of(fds_, [&](const fdEntry& e) { return e.fd == p.fd; })) continue;
        uint32_t flags = 0;
        if (p.revents & POLLIN) flags |= CLAP_POSIX_FD_READ;
        if (p.revents & POLLOUT) flags |= CLAP_POSIX_FD_WRITE;
        if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) flags |= CLAP_POSIX_FD_ERROR;
        pluginFds_->on_fd(plugin_, p.fd, flags);
        ++calls;
    }
    now = Clock::now();
    std::vector<ClapId> due;
    for (timerEntry& t : timers_) {
        if (t.due > now) continue;
        due.push_back(t.id);
        t.due = now + std::chrono::milliseconds(t.periodMs);
    }
    for (ClapId id : due) {
        if (std::ranges::none_of(timers_, [id](const timerEntry& t) { return t.id == id; })) continue;
        calls += deliverTimer(id) ? 1 : 0;
    }
    return calls;
}

int ClapHostContext::RunFor(std::chrono::milliseconds duration) {
    const Clock::time_point end = Clock::now() + duration;
    int calls = 0;
    for (Clock::time_point now = Clock::now(); now < end; now = Clock::now())
        calls += RunOnce(std::chrono::duration_cast<std::chrono::milliseconds>(end - now));
    return calls;
}

}  // namespace host
