// The panel window against a real X server. Input is sent to the panel's
// own window, so nothing here touches the pointer or focus other tests use.
#include "morla/panel/window_linux.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "korvax/ui/native/x11_linux.h"
#include "korvax/ui/native/x11_test_support.h"

namespace morla::panel {
namespace {

using korvax::native::testing::testClient;
using korvax::native::testing::testFrame;
using namespace std::chrono_literals;

class Panel : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(x.connected()) << x.failure(); }

    // Opens a panel and lets the events of its creation go by.
    std::unique_ptr<Window> open(int width, int height) {
        parent = x.makeParent(0, width + 20, height + 20);
        auto panel = OpenX11(parent, width, height, "Panel");
        EXPECT_TRUE(panel);
        if (panel) {
            child = x.child(parent);
            drain(*panel);
        }
        return panel;
    }

    // Takes events until none is left and the server has nothing more.
    std::vector<Event> drain(Window& panel) {
        std::vector<Event> taken;
        const auto deadline = std::chrono::steady_clock::now() + 100ms;
        while (std::chrono::steady_clock::now() < deadline) {
            Event e;
            while (panel.Next(e)) {
                taken.push_back(e);
            }
            std::this_thread::sleep_for(5ms);
        }
        return taken;
    }

    std::vector<Event> withoutNothing(const std::vector<Event>& events) {
        std::vector<Event> kept;
        for (const Event& e : events) {
            if (e.Kind != EventNothing) {
                kept.push_back(e);
            }
        }
        return kept;
    }

    template <class T>
    void send(T event) {
        x.send(child, &event);
    }

    testClient x;
    xcb_window_t parent = 0;
    xcb_window_t child = 0;
};

xcb_button_press_event_t button(std::uint8_t type, std::uint8_t detail, std::int16_t x, std::int16_t y,
                                std::uint16_t state, xcb_window_t window) {
    xcb_button_press_event_t e{};
    e.response_type = type;
    e.detail = detail;
    e.event = window;
    e.event_x = x;
    e.event_y = y;
    e.state = state;
    return e;
}

TEST_F(Panel, OpenFailsQuietlyWithoutAUsableParent) {
    EXPECT_FALSE(OpenX11(0, 187, 90, "Panel"));
    const xcb_window_t gone = x.makeParent(0, 50, 50);
    x.destroy(gone);
    EXPECT_FALSE(OpenX11(gone, 187, 90, "Panel"));
    const xcb_window_t fine = x.makeParent(0, 50, 50);
    EXPECT_FALSE(OpenX11(fine, 0, 90, "Panel"));
}

TEST_F(Panel, WheelStepArrivesAsPressThenReleaseAndItsReleaseAsNothing) {
    const auto panel = open(187, 90);
    ASSERT_TRUE(panel);
    send(button(XCB_BUTTON_PRESS, 5, 40, 21, 0x1, child));
    send(button(XCB_BUTTON_RELEASE, 5, 40, 21, 0x1, child));
    const std::vector<Event> events = drain(*panel);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].Kind, EventPress);
    EXPECT_EQ(events[1].Kind, EventRelease);
    for (const Event& e : {events[0], events[1]}) {
        EXPECT_EQ(e.Button, 5);
        EXPECT_EQ(e.X, 40);
        EXPECT_EQ(e.Y, 21);
        EXPECT_EQ(e.Modifiers, 0x1u);
    }
    EXPECT_EQ(events[2].Kind, EventNothing);
}

TEST_F(Panel, NativeEventsBecomePanelEventsInArrivalOrder) {
    const auto panel = open(100, 60);
    ASSERT_TRUE(panel);
    panel->WatchInput();
    const xcb_atom_t embed = x.atom("_XEMBED");

    send(button(XCB_BUTTON_PRESS, 1, 3, 4, 0x4, child));
    send(button(XCB_BUTTON_RELEASE, 3, 5, 6, 0x400, child));
    send(button(XCB_BUTTON_PRESS, 8, 7, 8, 0, child));
    xcb_motion_notify_event_t motion{};
    motion.response_type = XCB_MOTION_NOTIFY;
    motion.event = child;
    motion.event_x = 9;
    motion.event_y = 10;
    motion.state = 0x100;
    send(motion);
    xcb_enter_notify_event_t crossing{};
    crossing.response_type = XCB_ENTER_NOTIFY;
    crossing.event = child;
    crossing.event_x = 1;
    crossing.event_y = 2;
    send(crossing);
    crossing.response_type = XCB_LEAVE_NOTIFY;
    crossing.event_x = -1;
    send(crossing);
    xcb_expose_event_t expose{};
    expose.response_type = XCB_EXPOSE;
    expose.window = child;
    send(expose);
    xcb_focus_in_event_t focus{};
    focus.response_type = XCB_FOCUS_IN;
    focus.event = child;
    focus.detail = XCB_NOTIFY_DETAIL_NONLINEAR;
    focus.mode = XCB_NOTIFY_MODE_NORMAL;
    send(focus);
    focus.response_type = XCB_FOCUS_OUT;
    send(focus);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.window = child;
    message.type = embed;
    message.format = 32;
    message.data.data32[1] = 4;  // focus in
    send(message);

    struct want {
        int kind, x, y, button;
        unsigned modifiers;
    } expected[] = {
        {EventPress, 3, 4, 1, 0x4},     {EventRelease, 5, 6, 3, 0x400}, {EventPress, 7, 8, 8, 0},
        {EventMove, 9, 10, 0, 0x100},   {EventEnter, 1, 2, 0, 0},       {EventLeave, -1, 2, 0, 0},
        {EventPaint, 0, 0, 0, 0},       {EventFocusGained, 0, 0, 0, 0}, {EventFocusLost, 0, 0, 0, 0},
        {EventFocusGained, 0, 0, 0, 0},
    };
    const std::vector<Event> events = withoutNothing(drain(*panel));
    ASSERT_EQ(events.size(), std::size(expected));
    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].Kind, expected[i].kind);
        EXPECT_EQ(events[i].X, expected[i].x);
        EXPECT_EQ(events[i].Y, expected[i].y);
        EXPECT_EQ(events[i].Button, expected[i].button);
        EXPECT_EQ(events[i].Modifiers, expected[i].modifiers);
    }
}

TEST_F(Panel, KeyPressCarriesTheKeysymAndKeyReleaseGivesNothing) {
    const auto panel = open(100, 60);
    ASSERT_TRUE(panel);
    panel->WatchInput();
    const std::uint8_t code = x.keycodeOf('a');
    ASSERT_NE(code, 0) << "the test server's keyboard has no key for a";
    xcb_key_press_event_t key{};
    key.response_type = XCB_KEY_PRESS;
    key.event = child;
    key.detail = code;
    key.state = 0x1;
    send(key);
    key.response_type = XCB_KEY_RELEASE;
    send(key);
    const std::vector<Event> events = drain(*panel);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].Kind, EventKeyPress);
    EXPECT_EQ(events[0].Key, std::uint64_t{'A'});
    EXPECT_EQ(events[0].Modifiers, 0x1u);
    EXPECT_EQ(events[0].Keycode, 0u);
    EXPECT_EQ(events[1].Kind, EventNothing);
    EXPECT_EQ(events[1].Key, 0u);
}

TEST_F(Panel, NextWithNothingPendingIsFalseWithAZeroedEvent) {
    const auto panel = open(50, 40);
    ASSERT_TRUE(panel);
    Event e{.Kind = 9, .X = 1, .Y = 2, .Button = 3, .Modifiers = 4, .Key = 5, .Keycode = 6, .Text = "x", .HasText = true};
    EXPECT_FALSE(panel->Next(e));
    EXPECT_EQ(e.Kind, 0);
    EXPECT_EQ(e.X, 0);
    EXPECT_EQ(e.Y, 0);
    EXPECT_EQ(e.Button, 0);
    EXPECT_EQ(e.Modifiers, 0u);
    EXPECT_EQ(e.Key, 0u);
    EXPECT_EQ(e.Keycode, 0u);
    EXPECT_TRUE(e.Text.empty());
    EXPECT_FALSE(e.HasText);
}

TEST_F(Panel, DrawUploadsOnlyWholeFrames) {
    const auto panel = open(187, 90);
    ASSERT_TRUE(panel);
    const std::vector<std::uint8_t> before = x.image(child, 187, 90);
    const testFrame frame(187, 90, 11);
    panel->Draw(std::span(frame.pix).first(frame.pix.size() - 1));
    drain(*panel);
    EXPECT_TRUE(x.image(child, 187, 90) == before);

    panel->Draw(frame.pix);
    drain(*panel);
    const xcb_screen_t* s = x.screen(0);
    const auto visual = korvax::native::findVisual(xcb_get_setup(x.conn), s, s->root_visual, s->root_depth);
    ASSERT_TRUE(visual.has_value());
    EXPECT_FALSE(x.image(child, 187, 90) == before);
    EXPECT_TRUE(x.image(child, 187, 90) == korvax::native::testing::expectedPixels(*visual, frame));
}

TEST_F(Panel, ResizeTakesFramesOfTheNewSize) {
    const auto panel = open(60, 40);
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->Resize(0, 40));
    ASSERT_TRUE(panel->Resize(80, 50));
    const testFrame frame(80, 50, 23);
    panel->Draw(frame.pix);
    drain(*panel);
    const xcb_screen_t* s = x.screen(0);
    const auto visual = korvax::native::findVisual(xcb_get_setup(x.conn), s, s->root_visual, s->root_depth);
    EXPECT_TRUE(x.image(child, 80, 50) == korvax::native::testing::expectedPixels(*visual, frame));
}

TEST_F(Panel, ParentDestroyedGivesClosedAndThenTheWindowIsDead) {
    const auto panel = open(60, 40);
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->Alive());
    x.destroy(parent);
    const std::vector<Event> events = withoutNothing(drain(*panel));
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().Kind, EventClosed);
    EXPECT_FALSE(panel->Alive());
    EXPECT_FALSE(panel->Capture());
    EXPECT_FALSE(panel->CopyToClipboard("text"));
}

TEST_F(Panel, ClosedPanelDeliversNothing) {
    const auto panel = open(60, 40);
    ASSERT_TRUE(panel);
    send(button(XCB_BUTTON_PRESS, 1, 3, 4, 0, child));
    panel->Close();
    panel->Close();
    EXPECT_EQ(x.child(parent), 0u);
    Event e;
    EXPECT_FALSE(panel->Next(e));
    EXPECT_FALSE(panel->Alive());
    EXPECT_FALSE(panel->Capture());
    EXPECT_FALSE(panel->CopyToClipboard("text"));
    panel->Draw(testFrame(60, 40, 1).pix);
    panel->RequestPaste();
    EXPECT_FALSE(panel->Next(e));
}

}  // namespace
}  // namespace morla::panel
