// Pointer, keyboard and focus through the X server itself: input is
// injected with XTEST, so the events, their coordinates and states and the
// keyboard map are the server's own. The pointer and the focus are shared by
// the whole server, so these tests run alone.
#include <gtest/gtest.h>

#include <cstdlib>

#include "korvax/ui/native/native.h"
#include "korvax/ui/native/x11_test_support.h"

namespace korvax::native {
namespace {

using testing::eventLog;
using testing::testClient;

// Checks what the window reports for pointer, keyboard, focus and grabs while a second client
// injects input on the server. A test gets its window from open, which also empties the log, then
// injects, pumps and compares what was logged. Pointer position, focus and keyboard map live in
// the server and outlast a test, so away parks the pointer outside the window before and after,
// and TearDown resets the focus. Injection and pumping share one thread, so injected input stays
// out of the log until the window is pumped.
constexpr std::uint32_t symShiftL = 0xFFE1;
constexpr std::uint32_t symControlL = 0xFFE3;
constexpr std::uint32_t symF11 = 0xFFC8;
constexpr std::uint32_t symF12 = 0xFFC9;

class X11Input : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x.connected()) << x.failure();
        screen = x.screen(0);
        // Parked before a window is opened, so that none starts with the pointer inside it and the
        // first motion into it gives an enter event.
        away();
    }

    void TearDown() override {
        if (x.connected()) {
            away();
            // The focus may sit on a window that goes away with the test; PointerRoot makes it
            // follow the pointer again for the next one.
            xcb_set_input_focus(x.conn, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT,
                                XCB_CURRENT_TIME);
            x.sync();
        }
    }

    // The parent sits at the root's origin, so window and root coordinates
    // agree.
    std::unique_ptr<Window> open(InputMask input) {
        parent = x.makeParent(0, 200, 150);
        Options options;
        options.Size = {160, 120};
        options.Input = input;
        options.Handler = log.handler();
        auto w = Open(PlatformX11, parent, std::move(options));
        EXPECT_TRUE(w.has_value());
        // ASSERT macros cannot be used in a function that returns a value, so the failure is
        // recorded above and the caller has to check for null.
        if (!w) {
            return nullptr;
        }
        child = x.child(parent);
        // Takes in the events of opening the window, so that after the clear the log holds only
        // what the test causes.
        testing::pumpQuiet(**w);
        log.events.clear();
        return std::move(*w);
    }

    // (1000, 900) lies outside the 200 by 150 parent at the root's origin, and so outside the
    // window.
    void away() { x.fakeMotion(screen, 1000, 900); }

    // A missing key only records a failure and returns 0, so the caller has to check HasFailure
    // before it injects anything.
    std::uint8_t keycode(std::uint32_t sym) {
        const std::uint8_t code = x.keycodeOf(sym);
        EXPECT_NE(code, 0) << "the test server's keyboard has no key for keysym " << sym;
        return code;
    }

    void tap(std::uint8_t code) {
        x.fakeKey(code, true);
        x.fakeKey(code, false);
    }

    testClient x;
    const xcb_screen_t* screen = nullptr;
    xcb_window_t parent = 0;
    xcb_window_t child = 0;
    eventLog log;
};

TEST_F(X11Input, PointerButtonsAndWheel) {
    const auto w = open(3);
    ASSERT_TRUE(w);
    x.fakeMotion(screen, 30, 40);
    x.fakeButton(1, true);
    x.fakeMotion(screen, 35, 45);
    x.fakeButton(1, false);
    // X reports wheel steps as buttons: 4 and 5 vertical, 6 and 7 horizontal. Each of those pairs
    // of press and release must give one wheel event, while 8 and 9 keep both, so the six buttons
    // make eight events.
    for (const std::uint8_t b : {4, 5, 6, 7, 8, 9}) {
        x.fakeButton(b, true);
        x.fakeButton(b, false);
    }
    away();
    testing::pumpQuiet(*w);

    // The buttons column is the state just before the event, as X reports it: 0 on the press of
    // the left button, its bit on the release.
    struct want {
        EventKind kind;
        double x, y;
        Button button;
        ButtonMask buttons;
        std::uint32_t raw;
        double wheelX, wheelY;
    } expected[] = {
        {EventEnter, 30, 40, ButtonNone, 0, 0, 0, 0},
        {EventMove, 30, 40, ButtonNone, 0, 0, 0, 0},
        {EventPress, 30, 40, ButtonLeft, 0, 1, 0, 0},
        {EventMove, 35, 45, ButtonNone, 1 << ButtonLeft, 0, 0, 0},
        {EventRelease, 35, 45, ButtonLeft, 1 << ButtonLeft, 1, 0, 0},
        {EventWheel, 35, 45, ButtonNone, 0, 4, 0, 1},
        {EventWheel, 35, 45, ButtonNone, 0, 5, 0, -1},
        {EventWheel, 35, 45, ButtonNone, 0, 6, -1, 0},
        {EventWheel, 35, 45, ButtonNone, 0, 7, 1, 0},
        {EventPress, 35, 45, ButtonBack, 0, 8, 0, 0},
        {EventRelease, 35, 45, ButtonBack, 0, 8, 0, 0},
        {EventPress, 35, 45, ButtonForward, 0, 9, 0, 0},
        {EventRelease, 35, 45, ButtonForward, 0, 9, 0, 0},
        {EventLeave, 1000, 900, ButtonNone, 0, 0, 0, 0},
    };
    std::vector<Event> events;
    for (const Event& e : log.events) {
        // The server may report a motion on the way out; the leave is what counts.
        if (!(e.Kind == EventMove && e.X > 160)) {
            events.push_back(e);
        }
    }
    ASSERT_EQ(events.size(), std::size(expected));
    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        const Event& e = events[i];
        EXPECT_EQ(e.Kind, expected[i].kind);
        EXPECT_EQ(e.X, expected[i].x);
        EXPECT_EQ(e.Y, expected[i].y);
        EXPECT_EQ(e.Button, expected[i].button);
        EXPECT_EQ(e.Buttons, expected[i].buttons);
        EXPECT_EQ(e.RawButton, expected[i].raw);
        EXPECT_EQ(e.WheelX, expected[i].wheelX);
        EXPECT_EQ(e.WheelY, expected[i].wheelY);
        const bool clicked = e.Kind == EventPress || e.Kind == EventRelease || e.Kind == EventWheel;
        EXPECT_EQ(e.Clicks, clicked ? 1 : 0);
        EXPECT_FALSE(e.Precise);
    }
}

TEST_F(X11Input, WithoutInputOnlyButtonsAndDragsArriveUntilInputIsAskedFor) {
    const auto w = open(0);
    ASSERT_TRUE(w);
    x.fakeMotion(screen, 20, 20);
    x.fakeMotion(screen, 25, 20);
    x.fakeButton(3, true);
    x.fakeMotion(screen, 30, 20);
    x.fakeButton(3, false);
    away();
    testing::pumpQuiet(*w);
    std::vector<EventKind> kinds;
    for (const Event& e : log.events) {
        kinds.push_back(e.Kind);
    }
    // Six injected steps give three events: the plain motions before the press and after the
    // release are not reported, nor are enter and leave.
    EXPECT_EQ(kinds, (std::vector<EventKind>{EventPress, EventMove, EventRelease}));
    ASSERT_EQ(log.of(EventMove).size(), 1u);
    EXPECT_EQ(log.of(EventMove)[0].Buttons, 1 << ButtonRight);

    // Asking for input later brings crossing and plain motion.
    w->SetInput(3);
    log.events.clear();
    x.fakeMotion(screen, 20, 20);
    testing::pumpQuiet(*w);
    ASSERT_FALSE(log.of(EventEnter).empty());
    ASSERT_FALSE(log.of(EventMove).empty());
    // No button is held, so this is the plain motion that was held back while input was 0.
    EXPECT_EQ(log.of(EventMove)[0].Buttons, 0);
}

TEST_F(X11Input, KeysUseTheServersKeyboardMap) {
    const auto w = open(3);
    ASSERT_TRUE(w);
    const std::uint8_t a = keycode('a');
    const std::uint8_t shift = keycode(symShiftL);
    const std::uint8_t control = keycode(symControlL);
    const std::uint8_t f12 = keycode(symF12);
    ASSERT_FALSE(::testing::Test::HasFailure());
    // Keys go to the window with the focus, so it is set and synced before the first tap.
    xcb_set_input_focus(x.conn, XCB_INPUT_FOCUS_PARENT, child, XCB_CURRENT_TIME);
    x.sync();

    tap(a);
    x.fakeKey(shift, true);
    tap(a);
    x.fakeKey(shift, false);
    x.fakeKey(control, true);
    tap(a);
    x.fakeKey(control, false);
    tap(f12);
    testing::pumpQuiet(*w);

    // The modifiers change more than Mods: Shift turns both keysym and Rune into 'A', while
    // Control keeps the keysym 'a' but brings Rune down to 0.
    struct want {
        std::uint32_t keycode;
        std::uint32_t sym;
        Key key;
        std::int32_t rune;
        Modifiers mods;
    } expected[] = {
        {a, 'a', Key::None, 'a', 0},
        {a, 'A', Key::None, 'A', ModShift},
        {a, 'a', Key::None, 0, ModControl},
        {f12, symF12, Key::F12, 0, 0},
    };
    std::vector<Event> downs;
    std::vector<Event> ups;
    for (const Event& e : log.events) {
        // The log also holds the Shift and Control keys' own events; leaving them out lines downs
        // and ups up with the four taps.
        if (e.X11Keycode() == a || e.X11Keycode() == f12) {
            (e.Kind == EventKeyDown ? downs : ups).push_back(e);
        }
    }
    ASSERT_EQ(downs.size(), std::size(expected));
    ASSERT_EQ(ups.size(), std::size(expected));
    for (std::size_t i = 0; i < downs.size(); ++i) {
        SCOPED_TRACE(i);
        for (const Event& e : {downs[i], ups[i]}) {
            EXPECT_EQ(e.X11Keycode(), expected[i].keycode);
            EXPECT_EQ(e.RawKey, expected[i].sym);
            EXPECT_EQ(e.Key, expected[i].key);
            EXPECT_EQ(e.Rune, expected[i].rune);
            EXPECT_EQ(e.Mods, expected[i].mods);
            EXPECT_FALSE(e.Repeat);
        }
    }
    // 0x1 is the Shift bit and 0x4 the Control bit of the X state, set because the modifier went
    // down before the tap.
    EXPECT_EQ(downs[1].RawState & 0x1, 0x1u);
    EXPECT_EQ(downs[2].RawState & 0x4, 0x4u);
}

// A new keyboard mapping announced by the server is picked up.
TEST_F(X11Input, KeyboardMapIsReloadedWhenTheServerChangesIt) {
    const xcb_setup_t* setup = xcb_get_setup(x.conn);
    // The range includes both ends, hence the + 1. X keycodes lie between 8 and 255, so the count
    // is at most 248 and fits the byte.
    const auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
        x.conn, xcb_get_keyboard_mapping(x.conn, setup->min_keycode, count), nullptr);
    ASSERT_NE(mapping, nullptr);
    const int perCode = mapping->keysyms_per_keycode;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping);
    std::uint8_t unused = 0;
    // Scans from the highest keycode down and stops at the first one without keysyms. 0 can stand
    // for none found, since X keycodes start at 8.
    for (int code = count - 1; code >= 0 && unused == 0; --code) {
        bool empty = true;
        for (int col = 0; col < perCode; ++col) {
            empty = empty && syms[code * perCode + col] == 0;
        }
        if (empty) {
            unused = static_cast<std::uint8_t>(setup->min_keycode + code);
        }
    }
    std::free(mapping);
    ASSERT_NE(unused, 0) << "the test server's keyboard has no free keycode";

    const auto w = open(3);
    ASSERT_TRUE(w);
    xcb_set_input_focus(x.conn, XCB_INPUT_FOCUS_PARENT, child, XCB_CURRENT_TIME);
    std::vector<xcb_keysym_t> row(static_cast<std::size_t>(perCode), 0);
    row[0] = symF11;
    xcb_change_keyboard_mapping(x.conn, 1, unused, static_cast<std::uint8_t>(perCode), row.data());
    x.sync();
    // Our window has to take in the announced change before the key arrives, or it could translate
    // the key by the old map.
    testing::pumpQuiet(*w);
    tap(unused);
    testing::pumpQuiet(*w);
    // The map belongs to the whole server, so it is put back before the checks below, which may
    // leave the test early.
    row[0] = 0;
    xcb_change_keyboard_mapping(x.conn, 1, unused, static_cast<std::uint8_t>(perCode), row.data());
    x.sync();

    const std::vector<Event> downs = log.of(EventKeyDown);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].X11Keycode(), unused);
    EXPECT_EQ(downs[0].RawKey, symF11);
    EXPECT_EQ(downs[0].Key, Key::F11);
}

TEST_F(X11Input, FocusChangesFollowTheInputMask) {
    for (const InputMask input : {InputMask{3}, InputMask{0}}) {
        SCOPED_TRACE(int{input});
        const auto w = open(input);
        ASSERT_TRUE(w);
        xcb_set_input_focus(x.conn, XCB_INPUT_FOCUS_PARENT, child, XCB_CURRENT_TIME);
        x.sync();
        testing::pumpQuiet(*w);
        EXPECT_EQ(log.of(EventFocusIn).size(), input != 0 ? 1u : 0u);
        xcb_set_input_focus(x.conn, XCB_INPUT_FOCUS_PARENT, parent, XCB_CURRENT_TIME);
        x.sync();
        testing::pumpQuiet(*w);
        // Focus out is expected for input 0 too, unlike focus in.
        EXPECT_EQ(log.of(EventFocusOut).size(), 1u);
        log.events.clear();
    }
}

TEST_F(X11Input, FocusGoesThroughTheEmbedderOnceItIsKnown) {
    const auto w = open(3);
    ASSERT_TRUE(w);
    // The focus starts on the parent, so finding it on the child later shows that Focus moved it.
    xcb_set_input_focus(x.conn, XCB_INPUT_FOCUS_PARENT, parent, XCB_CURRENT_TIME);
    x.sync();

    w->Focus();
    testing::pumpQuiet(*w);
    xcb_get_input_focus_reply_t* focus = xcb_get_input_focus_reply(x.conn, xcb_get_input_focus(x.conn), nullptr);
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->focus, child);
    std::free(focus);

    xcb_set_input_focus(x.conn, XCB_INPUT_FOCUS_PARENT, parent, XCB_CURRENT_TIME);
    x.embedMessage(child, 0, parent);  // embedded notify: the parent embeds us
    testing::pumpQuiet(*w);
    w->Focus();
    // The parent belongs to this client, so a message sent to it arrives here.
    xcb_generic_event_t* event = x.waitEvent(XCB_CLIENT_MESSAGE);
    ASSERT_NE(event, nullptr);
    const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
    EXPECT_EQ(message->window, parent);
    EXPECT_EQ(message->type, x.atom("_XEMBED"));
    EXPECT_EQ(message->format, 32);
    EXPECT_EQ(message->data.data32[1], 3u);  // request focus
    std::free(event);
    focus = xcb_get_input_focus_reply(x.conn, xcb_get_input_focus(x.conn), nullptr);
    ASSERT_NE(focus, nullptr);
    // The focus stays on the parent: moving it is now left to the embedder, and this one does
    // nothing with the request.
    EXPECT_EQ(focus->focus, parent);
    std::free(focus);
}

TEST_F(X11Input, CaptureHoldsThePointerUntilReleased) {
    const auto w = open(3);
    ASSERT_TRUE(w);
    // Tries to grab the pointer from another client; being refused is what shows that our window's
    // grab is in force. 255 marks a missing reply, so it matches neither status compared below.
    auto grab = [this] {
        xcb_grab_pointer_reply_t* reply = xcb_grab_pointer_reply(
            x.conn,
            xcb_grab_pointer(x.conn, 0, parent, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                             XCB_CURRENT_TIME),
            nullptr);
        const std::uint8_t status = reply != nullptr ? reply->status : 255;
        std::free(reply);
        return status;
    };
    ASSERT_TRUE(w->Capture());
    EXPECT_EQ(grab(), XCB_GRAB_STATUS_ALREADY_GRABBED);

    // While captured, a drag that leaves the window still reports to it.
    x.fakeMotion(screen, 50, 50);
    x.fakeButton(1, true);
    x.fakeMotion(screen, 400, 300);
    testing::pumpQuiet(*w);
    x.fakeButton(1, false);
    testing::pumpQuiet(*w);
    ASSERT_FALSE(log.of(EventMove).empty());
    // 400 lies beyond the window's 160 pixels, so the coordinate is expected unclamped.
    EXPECT_EQ(log.of(EventMove).back().X, 400);
    EXPECT_EQ(log.of(EventRelease).size(), 1u);

    w->ReleaseCapture();
    EXPECT_EQ(grab(), XCB_GRAB_STATUS_SUCCESS);
    // The grab that just succeeded has to be undone, or this client would keep the pointer for
    // itself.
    xcb_ungrab_pointer(x.conn, XCB_CURRENT_TIME);
    x.sync();
}

}  // namespace
}  // namespace korvax::native
