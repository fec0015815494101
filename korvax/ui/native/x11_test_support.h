// Test-only helpers for tests that run against a real X server (started by
// scripts/with-xvfb.sh): a second client of the server that makes parent
// windows, reads pixels back, sends events and plays the other side of
// clipboard transfers, and XTEST input that the server turns into real
// events.
#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "korvax/ui/native/internal/pixfmt/pixfmt.h"
#include "korvax/ui/native/native.h"

namespace korvax::native::testing {

using namespace std::chrono_literals;

class testClient {
public:
    // Connects to DISPLAY; a test that finds no server fails with the reason.
    testClient();
    ~testClient();
    testClient(const testClient&) = delete;
    testClient& operator=(const testClient&) = delete;

    [[nodiscard]] bool connected() const { return conn != nullptr; }
    [[nodiscard]] const std::string& failure() const { return reason; }

    xcb_connection_t* conn = nullptr;

    const xcb_screen_t* screen(int index) const;
    // A mapped InputOutput window on the root of screen, in the screen's
    // default visual unless one is given (then with its own colormap).
    xcb_window_t makeParent(int screenIndex, int width, int height, xcb_visualid_t visual = 0,
                            std::uint8_t depth = 0);
    xcb_window_t makeInputOnly(int screenIndex);
    void destroy(xcb_window_t window);
    // The only child of parent (the native window under test); 0 if none.
    xcb_window_t child(xcb_window_t parent);

    // Pixels of a window in the Z-pixmap layout of the server.
    std::vector<std::uint8_t> image(xcb_window_t window, int width, int height);
    // Paints the window black without telling it.
    void clear(xcb_window_t window);

    xcb_atom_t atom(std::string_view name);
    struct property {
        xcb_atom_t type = 0;
        std::uint8_t format = 0;
        std::vector<std::uint8_t> bytes;
    };
    property read(xcb_window_t window, xcb_atom_t name);

    // Sends an event to window, delivered to the window's creator. Sent
    // events are 32 bytes on the wire and most records are shorter, so the
    // record goes out in a zeroed 32-byte buffer.
    template <class Record>
    void send(xcb_window_t window, const Record* event) {
        static_assert(sizeof(Record) <= 32);
        char wire[32] = {};
        std::memcpy(wire, event, sizeof(Record));
        sendWire(window, wire);
    }
    void embedMessage(xcb_window_t window, std::uint32_t code, std::uint32_t data1 = 0);

    // Waits up to timeout for an event of type (sent events included).
    xcb_generic_event_t* waitEvent(std::uint8_t type, std::chrono::milliseconds timeout = 2s);
    void sync();

    // XTEST input; the server makes the events.
    void fakeMotion(const xcb_screen_t* on, int x, int y);
    void fakeButton(std::uint8_t button, bool press);
    void fakeKey(std::uint8_t keycode, bool press);
    // A keycode whose first column holds sym; 0 when none.
    std::uint8_t keycodeOf(std::uint32_t sym);

private:
    void sendWire(xcb_window_t window, const char (&wire)[32]);

    std::string reason;
};

// A frame of width x height whose every pixel differs from its neighbours.
struct testFrame {
    int width;
    int height;
    std::vector<std::uint8_t> pix;

    testFrame(int w, int h, std::uint8_t seed);
    [[nodiscard]] pixfmt::RGBA rgba() const;
    void paintRow(int y, std::uint8_t value);
};

// The bytes the server should hold after frame is shown in visual.
std::vector<std::uint8_t> expectedPixels(const pixfmt::Visual& visual, const testFrame& frame);

// Pumps w until done() or the timeout.
bool pumpUntil(Window& w, const std::function<bool()>& done, std::chrono::milliseconds timeout = 2s);
// Pumps w for a while so that every event already caused has been handled.
void pumpQuiet(Window& w);

// Records every event dispatched to a window.
struct eventLog {
    std::vector<Event> events;
    Handler handler();
    [[nodiscard]] std::vector<Event> of(EventKind kind) const;
};

}  // namespace korvax::native::testing
