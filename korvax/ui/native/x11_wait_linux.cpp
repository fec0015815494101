/*
 * Waits for X server answers by polling against a deadline, and keeps a SIGPIPE from a dying
 * connection away from the host. awaitAnswer is the base: sync uses it for a round trip, and check
 * uses that round trip to settle whether an earlier request failed. Failures travel as an
 * xFailure, in which code 0 means no answer, until xError turns them into an Error.
 */
#include "korvax/ui/native/x11_wait_linux.h"

#include <poll.h>
#include <pthread.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "korvax/ui/native/native.h"

namespace korvax::native {

namespace {

// Long enough for a loaded server, short enough that a stalled one does not
// freeze the host's interface for good.
constexpr std::chrono::milliseconds answerTimeout{2000};
// Slices of the wait, so a reply read meanwhile by another reader of the
// connection is noticed soon.
constexpr int pollSliceMs = 10;

}  // namespace

void awaitAnswer(xcb_connection_t* conn, unsigned int seq, void** reply, xcb_generic_error_t** error) {
    *reply = nullptr;
    *error = nullptr;
    if (xcb_flush(conn) <= 0) {
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + answerTimeout;
    for (;;) {
        if (xcb_poll_for_reply(conn, seq, reply, error) != 0 || xcb_connection_has_error(conn) != 0) {
            return;
        }
        // The rest is cut to whole milliseconds, so less than 1 ms counts as expired; with 4 ms
        // left the poll below waits 4, not 10.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            xcb_discard_reply(conn, seq);
            return;
        }
        pollfd fd{xcb_get_file_descriptor(conn), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(std::min<std::int64_t>(left.count(), pollSliceMs)));
    }
}

bool sync(xcb_connection_t* conn) {
    const xAnswer<xcb_get_input_focus_reply_t> answer =
        await<xcb_get_input_focus_reply_t>(conn, xcb_get_input_focus(conn));
    return answer.reply != nullptr;
}

std::optional<xFailure> check(xcb_connection_t* conn, xcb_void_cookie_t cookie) {
    // Replies and errors arrive in request order, so once the round trip is back, an error of the
    // earlier request can be read without waiting. The cookie must come from a checked call, or
    // its error would go to the event queue.
    if (!sync(conn)) {
        xcb_discard_reply(conn, cookie.sequence);
        return xFailure{};
    }
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (xcb_poll_for_reply(conn, cookie.sequence, &reply, &error) == 0) {
        // The later round trip came back, so the request succeeded.
        xcb_discard_reply(conn, cookie.sequence);
        return std::nullopt;
    }
    std::free(reply);
    const xPtr<xcb_generic_error_t> owned(error);
    // A request reported as finished without an error also counts as success.
    if (error == nullptr) {
        return std::nullopt;
    }
    return xFailure{error->error_code, error->major_code};
}

bool windowGone(const xFailure& failure) {
    return failure.code == xBadWindow || failure.code == xBadDrawable;
}

Error xError(const xFailure& failure) {
    if (failure.code == 0) {
        return Error::Wrap("native: X11 server did not answer", Error(ErrConnection));
    }
    return Error::Message("native: X11 error " + std::to_string(failure.code) + " on request " +
                          std::to_string(failure.majorOpcode));
}

Error connectionError(int code) {
    return Error::Formatted("native: X11 connection failed (code " + std::to_string(code) + ")",
                            Error(ErrConnection));
}

sigpipeShield::sigpipeShield() {
    sigset_t pending;
    sigemptyset(&pending);
    // A SIGPIPE already pending is the host's; leave it to the host.
    if (sigpending(&pending) != 0 || sigismember(&pending, SIGPIPE) == 1) {
        return;
    }
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    // previous keeps this thread's mask for the destructor to restore, so both must run on the
    // same thread.
    active = pthread_sigmask(SIG_BLOCK, &pipe, &previous) == 0;
}

sigpipeShield::~sigpipeShield() {
    if (!active) {
        return;
    }
    sigset_t pending;
    sigemptyset(&pending);
    if (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        const timespec now{};
        // Takes the pending SIGPIPE, with a zero timeout, before the old mask returns; unblocking
        // first could deliver it.
        sigtimedwait(&pipe, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace korvax::native
