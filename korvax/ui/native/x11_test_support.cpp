/*
 * Gives X11 tests a second client with its own server connection, plus helpers for frames, pumping
 * and event recording. Window and input requests end in a GetInputFocus round trip, so when such a
 * call returns the server has processed it and other clients can see its effect. Queries wait for
 * their own reply and give zero or empty when none comes. The frame helpers make a known image and
 * the bytes it should become, while the pump helpers drive the tested window so that its handler
 * can fill an event log.
 */
#include "korvax/ui/native/x11_test_support.h"

#include <poll.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>

namespace korvax::native::testing {

testClient::testClient() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        reason = "this test needs an X server: DISPLAY is not set (run it under scripts/with-xvfb.sh)";
        return;
    }
    // xcb_connect returns an object even when it fails, so the error is tested separately and the
    // object is still released. conn is set only on success, which connected() and the destructor
    // rely on.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) != 0) {
        xcb_disconnect(c);
        reason = std::string("this test needs an X server: cannot connect to DISPLAY=") + display +
                 " (run it under scripts/with-xvfb.sh)";
        return;
    }
    conn = c;
}

testClient::~testClient() {
    if (conn != nullptr) {
        xcb_disconnect(conn);
    }
}

// rem counts the screens left, so an index past the last one gives null. With two screens, index 1
// stops at rem 1 and index 2 at rem 0.
const xcb_screen_t* testClient::screen(int index) const {
    auto it = xcb_setup_roots_iterator(xcb_get_setup(conn));
    for (int i = 0; i < index && it.rem > 0; ++i) {
        xcb_screen_next(&it);
    }
    return it.rem > 0 ? it.data : nullptr;
}

xcb_window_t testClient::makeParent(int screenIndex, int width, int height, xcb_visualid_t visual,
                                    std::uint8_t depth) {
    const xcb_screen_t* s = screen(screenIndex);
    const xcb_window_t id = xcb_generate_id(conn);
    if (visual == 0) {
        // Backing store keeps the pixels of windows that tests running
        // beside this one place on top.
        const std::uint32_t values[] = {s->white_pixel, XCB_BACKING_STORE_ALWAYS, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        xcb_create_window(conn, XCB_COPY_FROM_PARENT, id, s->root, 0, 0, static_cast<std::uint16_t>(width),
                          static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, s->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_BACKING_STORE | XCB_CW_EVENT_MASK, values);
    } else {
        const xcb_colormap_t colormap = xcb_generate_id(conn);
        xcb_create_colormap(conn, XCB_COLORMAP_ALLOC_NONE, colormap, s->root, visual);
        // Values must follow the bit order of the mask. A window whose depth differs from its
        // parent's needs its own border pixel and colormap, or the server answers BadMatch.
        const std::uint32_t values[] = {0, 0, colormap};
        xcb_create_window(conn, depth, id, s->root, 0, 0, static_cast<std::uint16_t>(width),
                          static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_COLORMAP, values);
    }
    xcb_map_window(conn, id);
    sync();
    return id;
}

xcb_window_t testClient::makeInputOnly(int screenIndex) {
    const xcb_window_t id = xcb_generate_id(conn);
    xcb_create_window(conn, 0, id, screen(screenIndex)->root, 0, 0, 50, 50, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    sync();
    return id;
}

void testClient::destroy(xcb_window_t window) {
    xcb_destroy_window(conn, window);
    sync();
}

xcb_window_t testClient::child(xcb_window_t parent) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(conn, xcb_query_tree(conn, parent), nullptr);
    if (tree == nullptr) {
        return 0;
    }
    // Two or more children also give 0, so a nonzero result means exactly one child.
    const xcb_window_t found = xcb_query_tree_children_length(tree) == 1 ? xcb_query_tree_children(tree)[0] : 0;
    std::free(tree);
    return found;
}

std::vector<std::uint8_t> testClient::image(xcb_window_t window, int width, int height) {
    // The mask of all ones asks for every bit plane. The server refuses the request, and the
    // result is empty, when the window is not viewable or the area reaches outside it.
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        conn,
        xcb_get_image(conn, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(height), ~0u),
        nullptr);
    if (reply == nullptr) {
        return {};
    }
    const std::uint8_t* data = xcb_get_image_data(reply);
    std::vector<std::uint8_t> bytes(data, data + xcb_get_image_data_length(reply));
    std::free(reply);
    return bytes;
}

void testClient::clear(xcb_window_t window) {
    // Zero width and height stretch the area to the window's far edges; the exposures flag is 0,
    // so no Expose event prompts a repaint.
    xcb_clear_area(conn, 0, window, 0, 0, 0, 0);
    sync();
}

xcb_atom_t testClient::atom(std::string_view name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        conn, xcb_intern_atom(conn, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr);
    const xcb_atom_t a = reply != nullptr ? reply->atom : 0;
    std::free(reply);
    return a;
}

testClient::property testClient::read(xcb_window_t window, xcb_atom_t name) {
    // Reads without deleting the property. The limit counts 4-byte units, so 1 << 20 allows 4 MiB;
    // a missing property gives type 0, format 0 and no bytes.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        conn, xcb_get_property(conn, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 1u << 20), nullptr);
    property p;
    if (reply != nullptr) {
        p.type = reply->type;
        p.format = reply->format;
        const auto* value = static_cast<const std::uint8_t*>(xcb_get_property_value(reply));
        const int length = xcb_get_property_value_length(reply);
        p.bytes.assign(value, value + length);
        std::free(reply);
    }
    return p;
}

void testClient::sendWire(xcb_window_t window, const char (&wire)[32]) {
    xcb_send_event(conn, 0, window, XCB_EVENT_MASK_NO_EVENT, wire);
    sync();
}

void testClient::embedMessage(xcb_window_t window, std::uint32_t code, std::uint32_t data1) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom("_XEMBED");
    // XEMBED puts the message code in slot 1 and the first data word in slot 3; slot 0, the time,
    // stays 0 for CurrentTime.
    message.data.data32[1] = code;
    message.data.data32[3] = data1;
    send(window, &message);
}

// Events of other types read on the way are freed, so wait for events in the order they are
// expected. The caller frees the returned event; null means the timeout passed.
xcb_generic_event_t* testClient::waitEvent(std::uint8_t type, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    xcb_flush(conn);
    while (std::chrono::steady_clock::now() < deadline) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(conn)) {
            // The server sets the top bit on events made by SendEvent; masking it lets 161 match
            // type 33.
            if ((event->response_type & 0x7F) == type) {
                return event;
            }
            std::free(event);
        }
        pollfd fd{xcb_get_file_descriptor(conn), POLLIN, 0};
        poll(&fd, 1, 10);
    }
    return nullptr;
}

void testClient::sync() { std::free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr)); }

void testClient::fakeMotion(const xcb_screen_t* on, int x, int y) {
    xcb_test_fake_input(conn, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, on->root, static_cast<std::int16_t>(x),
                        static_cast<std::int16_t>(y), 0);
    sync();
}

// The server holds the button down until a release is faked, so each press needs its matching
// release.
void testClient::fakeButton(std::uint8_t button, bool press) {
    xcb_test_fake_input(conn, press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0,
                        0, 0);
    sync();
}

void testClient::fakeKey(std::uint8_t keycode, bool press) {
    xcb_test_fake_input(conn, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                        0);
    sync();
}

std::uint8_t testClient::keycodeOf(std::uint32_t sym) {
    const xcb_setup_t* setup = xcb_get_setup(conn);
    const auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
        conn, xcb_get_keyboard_mapping(conn, setup->min_keycode, count), nullptr);
    if (reply == nullptr) {
        return 0;
    }
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
    const int perCode = reply->keysyms_per_keycode;
    std::uint8_t found = 0;
    for (int code = 0; code < count && perCode > 0; ++code) {
        // Each keycode owns perCode keysyms in a row, the first being the unshifted one. With
        // min_keycode 8 and perCode 7, a match at code 30 reads syms[210] and gives keycode 38.
        if (syms[code * perCode] == sym) {
            found = static_cast<std::uint8_t>(setup->min_keycode + code);
            break;
        }
    }
    std::free(reply);
    return found;
}

testFrame::testFrame(int w, int h, std::uint8_t seed)
    : width(w), height(h), pix(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4) {
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &pix[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4];
            // Sums wrap at 256. With seed 10 the pixel at x 1, y 2 gets 17, 40, 13 and full alpha;
            // a different seed changes the first byte of each pixel.
            p[0] = static_cast<std::uint8_t>(x * 7 + seed);
            p[1] = static_cast<std::uint8_t>(y * 5 + seed * 3);
            p[2] = static_cast<std::uint8_t>((x ^ y) + seed);
            p[3] = 255;
        }
    }
}

pixfmt::RGBA testFrame::rgba() const { return {pix, width * 4, {{0, 0}, {width, height}}}; }

void testFrame::paintRow(int y, std::uint8_t value) {
    std::memset(&pix[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4], value,
                static_cast<std::size_t>(width) * 4);
}

std::vector<std::uint8_t> expectedPixels(const pixfmt::Visual& visual, const testFrame& frame) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(visual.Stride(frame.width) * frame.height), 0);
    (void)visual.Convert(bytes, frame.rgba(), frame.width, frame.height, 0, frame.height);
    return bytes;
}

bool pumpUntil(Window& w, const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // done() is tested before the clock, so a condition that already holds succeeds even with a
    // zero timeout.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        if (w.Pump(64) == 0) {
            std::this_thread::sleep_for(2ms);
        }
    }
    return true;
}

void pumpQuiet(Window& w) {
    // Runs the full 100 ms even after an empty pump, because the server may deliver an event
    // later.
    const auto deadline = std::chrono::steady_clock::now() + 100ms;
    while (std::chrono::steady_clock::now() < deadline) {
        if (w.Pump(64) == 0) {
            std::this_thread::sleep_for(5ms);
        }
    }
}

Handler eventLog::handler() {
    // The handler holds the log's address, so the log must stay in place and outlive the handler.
    return [this](Window&, const Event& e) {
        events.push_back(e);
        return true;
    };
}

std::vector<Event> eventLog::of(EventKind kind) const {
    std::vector<Event> found;
    for (const Event& e : events) {
        if (e.Kind == kind) {
            found.push_back(e);
        }
    }
    return found;
}

}  // namespace korvax::native::testing
