// Small libxcb helpers shared by the host's X11 window and the tests' own
// X clients.
#pragma once

#include <xcb/xcb.h>

#include <cstdlib>

namespace host {

// A libxcb reply, freed when its scope ends (libxcb hands replies out as
// malloc'd blocks the caller must free).
template <class T>
struct XcbReply {
    T* p;
    explicit XcbReply(T* reply) : p(reply) {}
    ~XcbReply() { std::free(p); }
    XcbReply(const XcbReply&) = delete;
    XcbReply& operator=(const XcbReply&) = delete;
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// A connection to $DISPLAY and the display's default screen; both null when
// the server cannot be reached.
struct XcbDisplay {
    xcb_connection_t* connection = nullptr;
    const xcb_screen_t* screen = nullptr;
};

inline XcbDisplay ConnectDisplay() {
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return {};
    }
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
    return {c, screens.data};
}

}  // namespace host
