// Bounded waits on the X server, and a SIGPIPE shield for the calls that
// write to its socket.
//
// The host's UI thread must never hang on a stalled or vanished server, so
// every reply is awaited with a deadline instead of libxcb's blocking calls.
#pragma once

#include <xcb/xcb.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

#include "korvax/base/error.h"

namespace korvax::native {

struct freeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using xPtr = std::unique_ptr<T, freeDeleter>;

// What a request got back: its reply, or an X error, or neither when the
// connection broke or the server did not answer in time.
template <class R>
struct xAnswer {
    xPtr<R> reply;
    xPtr<xcb_generic_error_t> error;
};

// Waits for the answer to request seq; leaves both null when none came (a
// late reply is then discarded when it arrives).
void awaitAnswer(xcb_connection_t* conn, unsigned int seq, void** reply, xcb_generic_error_t** error);

template <class R, class Cookie>
xAnswer<R> await(xcb_connection_t* conn, Cookie cookie) {
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    awaitAnswer(conn, cookie.sequence, &reply, &error);
    return {xPtr<R>(static_cast<R*>(reply)), xPtr<xcb_generic_error_t>(error)};
}

// The outcome of a checked request without a reply.
struct xFailure {
    std::uint8_t code = 0;  // X error code; 0 when the server gave no answer
    std::uint16_t majorOpcode = 0;
};

// Makes one round trip after a checked request and reports its error, if any.
std::optional<xFailure> check(xcb_connection_t* conn, xcb_void_cookie_t cookie);

// One GetInputFocus round trip: every request sent so far has been handled
// and the events it caused are queued. False when the server did not answer.
bool sync(xcb_connection_t* conn);

// X error codes the window layer tells apart.
inline constexpr std::uint8_t xBadWindow = 3;
inline constexpr std::uint8_t xBadDrawable = 9;

[[nodiscard]] bool windowGone(const xFailure& failure);
[[nodiscard]] Error xError(const xFailure& failure);
[[nodiscard]] Error connectionError(int code);

// Blocks SIGPIPE on this thread for its lifetime and swallows one raised
// meanwhile, so a server that dies mid-write cannot end the host process.
// The host's own signal dispositions stay untouched.
class sigpipeShield {
public:
    sigpipeShield();
    ~sigpipeShield();
    sigpipeShield(const sigpipeShield&) = delete;
    sigpipeShield& operator=(const sigpipeShield&) = delete;

private:
    sigset_t previous{};
    bool active = false;
};

}  // namespace korvax::native
