// The X11 window against a real server, with windows and events of its own
// only, so these tests can run side by side on one server.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "korvax/ui/native/native.h"
#include "korvax/ui/native/x11_linux.h"
#include "korvax/ui/native/x11_test_support.h"

namespace korvax::native {
namespace {

using testing::eventLog;
using testing::testClient;
using testing::testFrame;

// These codes travel in XEMBED client messages. The embedder sends them to tell the embedded
// window about focus and activation.
constexpr std::uint32_t embedFocusIn = 4;
constexpr std::uint32_t embedFocusOut = 5;
constexpr std::uint32_t embedWindowDeactivate = 2;
constexpr std::uint32_t embedEmbeddedNotify = 0;

// Each test plays the host through a client connection separate from the one the window opens, so
// what it reads back is what the server really holds. Windows are locals of the test body and are
// gone before the fixture, so the log outlives the handlers that write to it.
class X11Window : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so the tests can use the connection
    // without checking it again.
    void SetUp() override { ASSERT_TRUE(x.connected()) << x.failure(); }

    // Opens a window whose events go to the shared log. It returns a value, so it can't use the
    // ASSERT macros: a failed Open is recorded and yields null, and the caller must assert the
    // pointer before using it.
    std::unique_ptr<Window> open(xcb_window_t parent, Size size, InputMask input = 0, std::string title = "") {
        Options options;
        options.Size = size;
        options.Title = std::move(title);
        options.Input = input;
        options.Handler = log.handler();
        Result<std::unique_ptr<Window>> w = Open(PlatformX11, parent, std::move(options));
        EXPECT_TRUE(w.has_value()) << (w ? "" : w.error().Text());
        return w ? std::move(*w) : nullptr;
    }

    // Describes the root window's pixel layout, which the expected images are built from. The
    // result is dereferenced unchecked, so the screen's root visual must be one that findVisual
    // accepts.
    pixfmt::Visual visualOf(int screenIndex) {
        const xcb_screen_t* s = x.screen(screenIndex);
        return *findVisual(xcb_get_setup(x.conn), s, s->root_visual, s->root_depth);
    }

    testClient x;
    eventLog log;
};

// Counts directory entries, not descriptors alone: "." and ".." and the descriptor opendir itself
// holds are included. That surplus is the same on each call, so only the difference between two
// calls means anything.
int openDescriptors() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir) != nullptr) {
            ++count;
        }
        closedir(dir);
    }
    return count;
}

TEST_F(X11Window, OpenRefusesWhatCannotBeAWindow) {
    const xcb_window_t parent = x.makeParent(0, 100, 100);
    // Each row breaks one rule and keeps the rest valid, so the error can be traced to a single
    // argument. Sizes are 16 bits wide on the wire: 65537 would arrive there as 1.
    struct bad {
        std::string_view platform;
        std::uint32_t parent;
        Size size;
        const ErrorKind* kind;
    } cases[] = {
        {PlatformX11, 0, {10, 10}, &ErrInvalidParentOrSize},
        {PlatformX11, parent, {0, 10}, &ErrInvalidParentOrSize},
        {PlatformX11, parent, {10, -1}, &ErrInvalidParentOrSize},
        {PlatformX11, parent, {32768, 10}, &ErrInvalidParentOrSize},  // would wrap on the wire
        {PlatformX11, parent, {10, 65537}, &ErrInvalidParentOrSize},
        {"HWND", parent, {10, 10}, &ErrUnsupported},
        {"x11embedwindowid", parent, {10, 10}, &ErrUnsupported},
    };
    for (const bad& c : cases) {
        Options options;
        options.Size = c.size;
        const Result<std::unique_ptr<Window>> w = Open(c.platform, c.parent, std::move(options));
        ASSERT_FALSE(w.has_value()) << c.platform;
        EXPECT_TRUE(Is(w.error(), *c.kind)) << w.error().Text();
    }
}

TEST_F(X11Window, ParentsThatCannotHostAWindowAreRefusedAndTheConnectionIsClosed) {
    // The id was valid once and now names nothing, which is how a host that closes its window too
    // early looks to Open.
    const xcb_window_t gone = x.makeParent(0, 50, 50);
    x.destroy(gone);
    const xcb_window_t inputOnly = x.makeInputOnly(0);
    struct bad {
        xcb_window_t parent;
        const ErrorKind* kind;
    } cases[] = {{gone, &ErrParentGone}, {inputOnly, &ErrParentNotInputOutput}};
    // Taken after both parents exist and the test's own connection is up, so a connection left
    // behind by a failed Open is the difference the last check would see.
    const int before = openDescriptors();
    for (const bad& c : cases) {
        Options options;
        options.Size = {20, 20};
        const Result<std::unique_ptr<Window>> w = Open(PlatformX11, c.parent, std::move(options));
        ASSERT_FALSE(w.has_value());
        // Compares the whole text rather than using Is, so the error must carry exactly the kind's
        // message with nothing added.
        EXPECT_EQ(w.error().Text(), c.kind->text);
    }
    EXPECT_EQ(openDescriptors(), before);
}

// A DirectColor pixel goes through a colormap that clients can change, so a value packed from the
// colour masks alone needn't show the intended colour. TrueColor maps are fixed.
TEST_F(X11Window, NonTrueColorParentIsRefused) {
    const xcb_screen_t* s = x.screen(0);
    xcb_visualid_t directColor = 0;
    // Visuals are grouped under their depth, hence the nested walk. There is no early exit, so the
    // last DirectColor visual of depth 24 is the one used.
    for (auto depths = xcb_screen_allowed_depths_iterator(s); depths.rem > 0; xcb_depth_next(&depths)) {
        for (auto v = xcb_depth_visuals_iterator(depths.data); v.rem > 0; xcb_visualtype_next(&v)) {
            if (depths.data->depth == 24 && v.data->_class == XCB_VISUAL_CLASS_DIRECT_COLOR) {
                directColor = v.data->visual_id;
            }
        }
    }
    ASSERT_NE(directColor, 0u) << "the test server offers no DirectColor visual";
    const xcb_window_t parent = x.makeParent(0, 40, 40, directColor, 24);
    Options options;
    options.Size = {20, 20};
    const Result<std::unique_ptr<Window>> w = Open(PlatformX11, parent, std::move(options));
    ASSERT_FALSE(w.has_value());
    EXPECT_TRUE(Is(w.error(), ErrVisualNotTrueColor)) << w.error().Text();
}

TEST_F(X11Window, AnnouncesItselfToTheEmbedder) {
    const xcb_window_t parent = x.makeParent(0, 100, 100);
    const auto w = open(parent, {30, 20}, 0, "Velmor");
    ASSERT_TRUE(w);
    const xcb_window_t child = x.child(parent);
    ASSERT_NE(child, 0u);

    const testClient::property info = x.read(child, x.atom("_XEMBED_INFO"));
    EXPECT_EQ(info.type, x.atom("_XEMBED_INFO"));
    // Format 32 means the property is made of 32-bit items, so the two values, version and flags,
    // take 8 bytes.
    ASSERT_EQ(info.format, 32);
    ASSERT_EQ(info.bytes.size(), 8u);
    // Copied out because a byte vector's contents can't be read as 32-bit integers without
    // breaking the aliasing rules.
    std::uint32_t values[2];
    std::memcpy(values, info.bytes.data(), sizeof values);
    EXPECT_EQ(values[0], 0u);  // version
    EXPECT_EQ(values[1], 1u);  // mapped

    const testClient::property title = x.read(child, XCB_ATOM_WM_NAME);
    EXPECT_EQ(title.type, XCB_ATOM_STRING);
    EXPECT_EQ(std::string(title.bytes.begin(), title.bytes.end()), "Velmor");

    // Passing null for the error makes a failed request show up only as a null reply, which the
    // next assertion catches. The reply is malloc'ed by xcb and must be freed by the caller.
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(x.conn, xcb_get_geometry(x.conn, child), nullptr);
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(geometry->width, 30);
    EXPECT_EQ(geometry->height, 20);
    // Geometry is relative to the parent, so 0,0 puts the child in the host window's top left
    // corner.
    EXPECT_EQ(geometry->x, 0);
    EXPECT_EQ(geometry->y, 0);
    std::free(geometry);
}

// Frames taller than one request carries go up in bands; both depths of the
// test server are covered, the fast 32-bit layout and 5-6-5.
TEST_F(X11Window, UploadedFramesReadBackByteForByte) {
    // At 4 bytes a pixel the 300x640 frame is 768000 bytes, and at 2 bytes it is 384000. Both
    // exceed the 262140 bytes that a plain X request can describe (65535 units of four bytes).
    for (const int screen : {0, 1}) {
        SCOPED_TRACE(screen);
        const xcb_window_t parent = x.makeParent(screen, 300, 700);
        const auto w = open(parent, {300, 640});
        ASSERT_TRUE(w);
        const testFrame frame(300, 640, 17);
        // A Status converts to true when it holds an error, so ASSERT_FALSE means the call
        // succeeded.
        ASSERT_FALSE(w->Present(frame.rgba()));
        x.sync();
        testing::pumpQuiet(*w);
        const pixfmt::Visual visual = visualOf(screen);
        // Guards the test's own premise: if the server were started with other screens, the two
        // layouts would no longer both be covered.
        EXPECT_EQ(visual.Depth, screen == 0 ? 24 : 16);
        EXPECT_EQ(visual.Fast(), screen == 0);
        const std::vector<std::uint8_t> expected = testing::expectedPixels(visual, frame);
        EXPECT_TRUE(x.image(x.child(parent), 300, 640) == expected);
    }
}

TEST_F(X11Window, DepthTwentyFourFrameIsBlueGreenRedPadding) {
    const xcb_window_t parent = x.makeParent(0, 10, 10);
    const auto w = open(parent, {2, 1});
    ASSERT_TRUE(w);
    // Two RGBA pixels in one row, hence the stride of 8. The alphas differ, 0xFF and 0x80, to show
    // that alpha is neither sent nor multiplied in: AB CD EF 80 becomes EF CD AB 00.
    const std::uint8_t pix[] = {0x12, 0x34, 0x56, 0xFF, 0xAB, 0xCD, 0xEF, 0x80};
    ASSERT_FALSE(w->Present(pixfmt::RGBA{pix, 8, {{0, 0}, {2, 1}}}));
    testing::pumpQuiet(*w);
    const std::vector<std::uint8_t> expected = {0x56, 0x34, 0x12, 0x00, 0xEF, 0xCD, 0xAB, 0x00};
    EXPECT_EQ(x.image(x.child(parent), 2, 1), expected);
}

TEST_F(X11Window, PartialPresentSendsOnlyTheChangedRows) {
    const xcb_window_t parent = x.makeParent(0, 64, 40);
    const auto w = open(parent, {64, 40});
    ASSERT_TRUE(w);
    const testFrame first(64, 40, 1);
    ASSERT_FALSE(w->Present(first.rgba()));

    testFrame second = first;
    // Repaints all 40 rows, row 10 with 210 and row 39 with 239, though only some are declared
    // changed below. A backend that sent more than asked would therefore show rows of the second
    // frame.
    for (int y = 0; y < 40; ++y) {
        second.paintRow(y, static_cast<std::uint8_t>(200 + y % 50));
    }
    // The rectangle runs from its first corner up to, but not including, its second, so rows 10 to
    // 19 are sent.
    ASSERT_FALSE(w->Present(second.rgba(), {{0, 10}, {64, 20}}));
    testing::pumpQuiet(*w);

    testFrame shown = first;
    for (int y = 10; y < 20; ++y) {
        shown.paintRow(y, static_cast<std::uint8_t>(200 + y % 50));
    }
    EXPECT_TRUE(x.image(x.child(parent), 64, 40) == testing::expectedPixels(visualOf(0), shown));
}

TEST_F(X11Window, PresentAfterResizeSendsTheWholeFrame) {
    const xcb_window_t parent = x.makeParent(0, 100, 100);
    const auto w = open(parent, {40, 30});
    ASSERT_TRUE(w);
    ASSERT_FALSE(w->Present(testFrame(40, 30, 3).rgba()));
    ASSERT_FALSE(w->Resize({60, 50}));
    const testFrame bigger(60, 50, 9);
    // The rectangle names only rows 10 to 19, but after a resize there is no earlier frame of this
    // size to patch. The backend has to widen the request to all 50 rows, or the rest would stay
    // unpainted.
    ASSERT_FALSE(w->Present(bigger.rgba(), {{0, 10}, {60, 20}}));
    testing::pumpQuiet(*w);
    EXPECT_TRUE(x.image(x.child(parent), 60, 50) == testing::expectedPixels(visualOf(0), bigger));
}

TEST_F(X11Window, ResizeRefusesEmptySizes) {
    const xcb_window_t parent = x.makeParent(0, 100, 100);
    const auto w = open(parent, {40, 30});
    ASSERT_TRUE(w);
    // 65536 would wrap to 0 in 16 bits. 40000 would still fit unsigned, yet it is refused as well,
    // so the limit is lower than the field's own.
    for (const Size size : {Size{0, 5}, Size{5, 0}, Size{-3, 5}, Size{65536, 5}, Size{5, 40000}}) {
        const Status err = w->Resize(size);
        ASSERT_TRUE(err);
        EXPECT_TRUE(Is(*err, ErrInvalidSize));
    }
}

TEST_F(X11Window, ExposeWithCountZeroRepaintsFromTheCachedFrame) {
    const xcb_window_t parent = x.makeParent(0, 50, 50);
    const auto w = open(parent, {32, 24});
    ASSERT_TRUE(w);
    const testFrame frame(32, 24, 5);
    ASSERT_FALSE(w->Present(frame.rgba()));
    testing::pumpQuiet(*w);
    const xcb_window_t child = x.child(parent);
    const std::vector<std::uint8_t> shown = testing::expectedPixels(visualOf(0), frame);
    ASSERT_TRUE(x.image(child, 32, 24) == shown);
    // Drops what opening and the first frame produced, so the counts below concern only the events
    // sent from here on.
    log.events.clear();

    x.clear(child);
    const std::vector<std::uint8_t> black = x.image(child, 32, 24);
    // Proves that the clear really removed the frame. Without this the later comparisons could
    // pass with nothing repainted.
    ASSERT_FALSE(black == shown);

    xcb_expose_event_t expose{};
    expose.response_type = XCB_EXPOSE;
    expose.window = child;
    expose.width = 32;
    expose.height = 24;
    // The count field says how many Expose events are still to follow. With 1 outstanding the
    // window must wait, neither repainting nor telling the handler.
    expose.count = 1;
    x.send(child, &expose);
    testing::pumpQuiet(*w);
    EXPECT_TRUE(log.of(EventPaint).empty());
    EXPECT_TRUE(x.image(child, 32, 24) == black);

    // The last of the series. The test doesn't call Present again, so the pixels that return can
    // only come from the copy the window kept.
    expose.count = 0;
    x.send(child, &expose);
    testing::pumpQuiet(*w);
    EXPECT_EQ(log.of(EventPaint).size(), 1u);
    EXPECT_TRUE(x.image(child, 32, 24) == shown);

    // The server's own exposure after the window was cleared with exposures.
    log.events.clear();
    // The 1 asks for Expose events, and a width and height of 0 reach to the window's edges, so
    // the whole window is cleared.
    xcb_clear_area(x.conn, 1, child, 0, 0, 0, 0);
    x.sync();
    ASSERT_TRUE(testing::pumpUntil(*w, [&] { return !log.of(EventPaint).empty(); }));
    EXPECT_TRUE(x.image(child, 32, 24) == shown);
}

TEST_F(X11Window, HandlerThatClosesTheWindowEndsThePump) {
    const xcb_window_t parent = x.makeParent(0, 50, 50);
    // Keeps the handler passive while the events of opening are pumped. Otherwise an early paint
    // could close the window before the five test events are queued.
    bool armed = false;
    int calls = 0;
    Options options;
    options.Size = {20, 20};
    options.Handler = [&](Window& w, const Event& e) {
        if (armed && e.Kind == EventPaint) {
            ++calls;
            w.Close();
        }
        return true;
    };
    auto opened = Open(PlatformX11, parent, std::move(options));
    ASSERT_TRUE(opened.has_value());
    // Close ends the window but doesn't destroy the object, which opened still owns, so this
    // reference stays usable for the checks after it.
    Window& w = **opened;
    testing::pumpQuiet(w);
    armed = true;
    const xcb_window_t child = x.child(parent);
    xcb_expose_event_t expose{};
    expose.response_type = XCB_EXPOSE;
    expose.window = child;
    for (int i = 0; i < 5; ++i) {
        x.send(child, &expose);
    }
    // Five events are waiting and the limit is 10, but the first one closes the window. Pump must
    // count that one, drop the other four and not touch the closed connection.
    EXPECT_EQ(w.Pump(10), 1);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(w.Closed());
    EXPECT_EQ(w.Pump(10), 0);
    EXPECT_EQ(calls, 1);
}

TEST_F(X11Window, EmbedderMessages) {
    // Focus in is reported only when the window takes input, while focus out is reported even with
    // input 0. Deactivating the window counts as losing focus, but activating it doesn't count as
    // gaining it.
    struct message {
        std::uint32_t code;
        InputMask input;
        EventKind expected;  // EventNone: nothing dispatched
    } cases[] = {
        {embedFocusIn, 0, EventNone},
        {embedFocusIn, 3, EventFocusIn},
        {embedFocusOut, 0, EventFocusOut},
        {embedWindowDeactivate, 3, EventFocusOut},
        {embedEmbeddedNotify, 3, EventNone},
        {1, 3, EventNone},   // window activate
        {99, 3, EventNone},  // unknown
    };
    // Each case gets a fresh parent and window, so focus state left by one message can't affect
    // the next.
    for (const message& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.code) + " input " + ::testing::PrintToString(int{c.input}));
        const xcb_window_t parent = x.makeParent(0, 50, 50);
        const auto w = open(parent, {20, 20}, c.input);
        ASSERT_TRUE(w);
        testing::pumpQuiet(*w);
        log.events.clear();
        x.embedMessage(x.child(parent), c.code, parent);
        testing::pumpQuiet(*w);
        if (c.expected == EventNone) {
            EXPECT_TRUE(log.events.empty());
        } else {
            ASSERT_EQ(log.events.size(), 1u);
            EXPECT_EQ(log.events[0].Kind, c.expected);
        }
        log.events.clear();
    }
}

TEST_F(X11Window, SyntheticPointerEventsCarryPositionButtonsAndModifiers) {
    const xcb_window_t parent = x.makeParent(0, 80, 80);
    const auto w = open(parent, {60, 60}, 3);
    ASSERT_TRUE(w);
    const xcb_window_t child = x.child(parent);
    testing::pumpQuiet(*w);
    log.events.clear();

    xcb_motion_notify_event_t motion{};
    motion.response_type = XCB_MOTION_NOTIFY;
    motion.event = child;
    motion.event_x = 12;
    motion.event_y = 34;
    // Adds up to 0x54F: buttons 1 and 3 (0x100, 0x400), Shift, Lock, Control, Mod1 and Mod4. The
    // checks below expect button 3 as right, Mod1 as Alt and Mod4 as Super, with the untranslated
    // value kept in RawState.
    motion.state = 0x100 | 0x400 | 0x1 | 0x4 | 0x8 | 0x40 | 0x2;
    x.send(child, &motion);
    testing::pumpQuiet(*w);
    ASSERT_EQ(log.events.size(), 1u);
    const Event& e = log.events[0];
    EXPECT_EQ(e.Kind, EventMove);
    EXPECT_EQ(e.X, 12);
    EXPECT_EQ(e.Y, 34);
    EXPECT_EQ(e.Buttons, (1 << ButtonLeft) | (1 << ButtonRight));
    EXPECT_EQ(e.Mods, ModShift | ModControl | ModAlt | ModSuper | ModCapsLock);
    EXPECT_EQ(e.RawState, motion.state);
    EXPECT_EQ(e.Clicks, 0);
}

TEST_F(X11Window, UnmappedWindowLosesFocus) {
    const xcb_window_t parent = x.makeParent(0, 80, 80);
    const auto w = open(parent, {60, 60}, 3);
    ASSERT_TRUE(w);
    testing::pumpQuiet(*w);
    log.events.clear();
    // No focus event was sent beforehand, so the loss must be derived from the unmapping itself,
    // and reported once.
    xcb_unmap_window(x.conn, x.child(parent));
    x.sync();
    testing::pumpQuiet(*w);
    ASSERT_EQ(log.events.size(), 1u);
    EXPECT_EQ(log.events[0].Kind, EventFocusOut);
}

TEST_F(X11Window, ParentDestroyedWhileOpen) {
    const xcb_window_t parent = x.makeParent(0, 50, 50);
    const auto w = open(parent, {20, 20});
    ASSERT_TRUE(w);
    testing::pumpQuiet(*w);
    // Destroying a window destroys its children too, so the server removes the window under test
    // without its own connection having asked.
    x.destroy(parent);
    ASSERT_TRUE(testing::pumpUntil(*w, [&] { return !log.of(EventDestroyed).empty(); }));
    // Pumps on after the first report, so that a second EventDestroyed would have had its chance
    // to arrive.
    testing::pumpQuiet(*w);
    EXPECT_EQ(log.of(EventDestroyed).size(), 1u);
    const Status present = w->Present(testFrame(20, 20, 0).rgba());
    ASSERT_TRUE(present);
    EXPECT_TRUE(Is(*present, ErrParentGone));
    const Status resize = w->Resize({30, 30});
    ASSERT_TRUE(resize);
    EXPECT_TRUE(Is(*resize, ErrParentGone));
    EXPECT_FALSE(w->Alive());
    // Closing after the loss must still work, although the child no longer exists on the server.
    // It moves the window from gone to closed.
    w->Close();
    EXPECT_TRUE(w->Closed());
}

TEST_F(X11Window, ClosedWindowIsInert) {
    const xcb_window_t parent = x.makeParent(0, 50, 50);
    const auto w = open(parent, {20, 20});
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->Alive());
    w->Close();
    // The second call checks that closing twice is harmless.
    w->Close();
    EXPECT_EQ(x.child(parent), 0u);
    EXPECT_FALSE(w->Alive());
    EXPECT_FALSE(w->Capture());
    EXPECT_EQ(w->Pump(10), 0);
    const Status resize = w->Resize({10, 10});
    ASSERT_TRUE(resize);
    EXPECT_TRUE(Is(*resize, ErrClosed));
    const Status present = w->Present(testFrame(20, 20, 0).rgba());
    ASSERT_TRUE(present);
    EXPECT_TRUE(Is(*present, ErrClosed));
    const Status copy = w->SetClipboardText("x");
    ASSERT_TRUE(copy);
    EXPECT_TRUE(Is(*copy, ErrClosed));
    // A closed window stays silent here, unlike one whose server died, which answers with a failed
    // EventClipboard.
    w->RequestClipboardText();
    EXPECT_TRUE(log.events.empty());
}

}  // namespace
}  // namespace korvax::native

namespace korvax::native {
namespace {

using testing::eventLog;
using testing::testClient;
using testing::testFrame;

// Passive windows share the fixture's client and log. They differ in that their frames become the
// window background, which the server repaints by itself, and their events are discarded instead
// of dispatched.
class X11Passive : public X11Window {
protected:
    std::unique_ptr<Window> openPassive(xcb_window_t parent, Size size) {
        Options options;
        options.Size = size;
        options.Title = "Passive";
        options.Handler = log.handler();
        options.X11Passive = true;
        Result<std::unique_ptr<Window>> w = Open(PlatformX11, parent, std::move(options));
        EXPECT_TRUE(w.has_value()) << (w ? "" : w.error().Text());
        return w ? std::move(*w) : nullptr;
    }

    // Viewable means that the window and all its ancestors are mapped, so the parent must be
    // mapped for this to be true. A failed query gives a null reply, which counts as not mapped
    // and is fine to pass to free.
    bool mapped(xcb_window_t window) {
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(x.conn, xcb_get_window_attributes(x.conn, window), nullptr);
        const bool viewable = a != nullptr && a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
        return viewable;
    }
};

TEST_F(X11Passive, ShowsFramesAsItsBackgroundAndTakesNoInput) {
    const xcb_window_t parent = x.makeParent(0, 80, 80);
    const auto w = openPassive(parent, {48, 36});
    ASSERT_TRUE(w);
    const xcb_window_t child = x.child(parent);
    ASSERT_NE(child, 0u);
    // The window stays hidden until it has a frame, so the host doesn't show an empty area.
    EXPECT_FALSE(mapped(child));

    const testFrame frame(48, 36, 41);
    ASSERT_FALSE(w->Present(frame.rgba()));
    // Read over another connection with no pumping in between, so the server must have processed
    // the mapping by the time Present returns.
    EXPECT_TRUE(mapped(child));
    EXPECT_TRUE(x.image(child, 48, 36) == testing::expectedPixels(visualOf(0), frame));
    // The background survives the window being cleared.
    x.clear(child);
    EXPECT_TRUE(x.image(child, 48, 36) == testing::expectedPixels(visualOf(0), frame));

    EXPECT_EQ(w->Pump(10), 0);
    EXPECT_FALSE(w->Capture());
    const Status copy = w->SetClipboardText("x");
    ASSERT_TRUE(copy);
    EXPECT_TRUE(Is(*copy, ErrUnsupported));
    w->RequestClipboardText();
    w->Focus();
    EXPECT_TRUE(log.events.empty());
    EXPECT_TRUE(w->Alive());
}

TEST_F(X11Passive, NoticesItsParentIsGoneOnTheNextRequest) {
    const xcb_window_t parent = x.makeParent(0, 80, 80);
    const auto w = openPassive(parent, {20, 20});
    ASSERT_TRUE(w);
    x.destroy(parent);
    // With events discarded, nothing announces the loss. The window learns of it from the error
    // its own request gets back, and the later Present must report the same.
    const Status resize = w->Resize({30, 30});
    ASSERT_TRUE(resize);
    EXPECT_TRUE(Is(*resize, ErrParentGone));
    const Status present = w->Present(testFrame(20, 20, 0).rgba());
    ASSERT_TRUE(present);
    EXPECT_TRUE(Is(*present, ErrParentGone));
    EXPECT_FALSE(w->Alive());
}

// A server of the test's own, to stop and kill while a window is open.
class privateServer {
public:
    // Tries displays 190 to 289 until one starts. A number whose lock file exists is skipped, and
    // if another process takes a number in between, start fails and the loop goes on. If none
    // works pid stays -1, so callers must check running().
    privateServer() {
        for (int n = 190; n < 290 && pid <= 0; ++n) {
            char lock[32];
            std::snprintf(lock, sizeof lock, "/tmp/.X%d-lock", n);
            if (access(lock, F_OK) == 0) {
                continue;
            }
            start(n);
        }
    }
    ~privateServer() { kill(SIGKILL); }

    [[nodiscard]] bool running() const { return pid > 0; }
    [[nodiscard]] const std::string& display() const { return name; }

    void kill(int signal) {
        // Not just a shortcut: kill with a pid of -1 would signal every process the user may
        // signal.
        if (pid <= 0) {
            return;
        }
        ::kill(pid, signal);
        if (signal == SIGKILL) {
            // Waits until the process is really gone, so its sockets are closed when this returns.
            // Clearing pid then turns the destructor's kill into a no-op. Signals that only stop
            // or continue the server keep pid.
            waitpid(pid, nullptr, 0);
            pid = -1;
            // A killed server leaves its lock and socket behind.
            char path[32];
            std::snprintf(path, sizeof path, "/tmp/.X%d-lock", number);
            unlink(path);
            std::snprintf(path, sizeof path, "/tmp/.X11-unix/X%d", number);
            unlink(path);
        }
    }

private:
    // Runs Xvfb on display n and adopts it only once it reports ready and takes a connection. On
    // any failure the child is killed and reaped and the members stay unset, so the constructor
    // can try the next number.
    void start(int n) {
        int fds[2];
        if (pipe(fds) != 0) {
            return;
        }
        char display[16];
        std::snprintf(display, sizeof display, ":%d", n);
        // The child inherits the pipe's write end across exec under the same number. Xvfb is given
        // that number and writes to it when it is ready for clients.
        const std::string fd = std::to_string(fds[1]);
        const pid_t child = fork();
        if (child == 0) {
            close(fds[0]);
            const int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            dup2(devnull, 2);
            // Without -noreset the server would reset when its last client leaves, which accepts()
            // brings about by connecting and disconnecting at once.
            execlp("Xvfb", "Xvfb", display, "-displayfd", fd.c_str(), "-nolisten", "tcp", "-noreset", "-screen", "0",
                   "320x240x24", static_cast<char*>(nullptr));
            // Reached only if exec failed. _exit leaves without running the exit handlers or
            // flushing the buffers copied from the test process.
            _exit(127);
        }
        // The parent must give up its copy of the write end. Then a server that dies early closes
        // the pipe and read returns 0 at once, instead of poll waiting out its 10 seconds.
        close(fds[1]);
        pollfd ready{fds[0], POLLIN, 0};
        char buffer[16] = {};
        if (child > 0 && poll(&ready, 1, 10000) == 1 && read(fds[0], buffer, sizeof buffer - 1) > 0 &&
            accepts(display)) {
            pid = child;
            name = display;
            number = n;
        } else if (child > 0) {
            ::kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        close(fds[0]);
    }

    // xcb_connect returns a connection object even on failure, so the error has to be asked for,
    // and the object must be disconnected either way.
    static bool accepts(const char* display) {
        xcb_connection_t* c = xcb_connect(display, nullptr);
        const bool ok = xcb_connection_has_error(c) == 0;
        xcb_disconnect(c);
        return ok;
    }

    pid_t pid = -1;
    int number = 0;
    std::string name;
};

// Points DISPLAY at another server for the lifetime of the object.
class displayOverride {
public:
    explicit displayOverride(const std::string& display) {
        // The value is copied because the string getenv returns may be overwritten by the setenv
        // that follows.
        if (const char* old = std::getenv("DISPLAY")) {
            previous = old;
        }
        setenv("DISPLAY", display.c_str(), 1);
    }
    ~displayOverride() { setenv("DISPLAY", previous.c_str(), 1); }

private:
    std::string previous;
};

TEST(X11ServerLoss, NoServerIsAConnectionError) {
    const displayOverride pointed(":4095");
    Options options;
    options.Size = {10, 10};
    // Parent 1 needn't exist. It only has to be nonzero to get past the argument check, as
    // connecting fails before it could be looked up.
    const Result<std::unique_ptr<Window>> w = Open(PlatformX11, 1, std::move(options));
    ASSERT_FALSE(w.has_value());
    EXPECT_TRUE(Is(w.error(), ErrConnection)) << w.error().Text();
}

TEST(X11ServerLoss, KilledServerLeavesADeadWindowThatFailsEveryOperation) {
    privateServer server;
    ASSERT_TRUE(server.running()) << "could not start a private Xvfb";
    // Must come before the client and the window are created, since both find their server through
    // DISPLAY. The server is declared first so that it is destroyed last.
    const displayOverride pointed(server.display());
    testClient x;
    ASSERT_TRUE(x.connected()) << x.failure();
    const xcb_window_t parent = x.makeParent(0, 100, 100);
    eventLog log;
    Options options;
    options.Size = {64, 64};
    options.Input = 3;
    options.Handler = log.handler();
    auto opened = Open(PlatformX11, parent, std::move(options));
    ASSERT_TRUE(opened.has_value()) << opened.error().Text();
    Window& w = **opened;
    ASSERT_FALSE(w.Present(testFrame(64, 64, 1).rgba()));

    server.kill(SIGKILL);
    const auto start = std::chrono::steady_clock::now();
    // Writes to the dead socket first: the process must survive them.
    (void)w.Present(testFrame(64, 64, 2).rgba());
    w.Focus();
    w.SetInput(0);
    // The loss may be noticed by one of the writes above or only while pumping. The extra Pump
    // afterwards checks that it is still reported just once.
    testing::pumpUntil(w, [&] { return !log.of(EventDestroyed).empty(); });
    w.Pump(10);
    EXPECT_EQ(log.of(EventDestroyed).size(), 1u);
    const Status present = w.Present(testFrame(64, 64, 3).rgba());
    ASSERT_TRUE(present);
    EXPECT_TRUE(Is(*present, ErrParentGone));
    const Status resize = w.Resize({10, 10});
    ASSERT_TRUE(resize);
    EXPECT_TRUE(Is(*resize, ErrParentGone));
    EXPECT_FALSE(w.Alive());
    EXPECT_FALSE(w.Capture());
    EXPECT_TRUE(w.SetClipboardText("x"));
    // A request on a dead window is answered within the call, without a Pump, so a caller waiting
    // for clipboard text isn't left hanging.
    log.events.clear();
    w.RequestClipboardText();
    ASSERT_EQ(log.of(EventClipboard).size(), 1u);
    EXPECT_FALSE(log.of(EventClipboard)[0].Ok);
    w.Close();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(X11ServerLoss, StalledServerDoesNotHoldTheCallerForLong) {
    privateServer server;
    ASSERT_TRUE(server.running()) << "could not start a private Xvfb";
    const displayOverride pointed(server.display());
    testClient x;
    ASSERT_TRUE(x.connected()) << x.failure();
    const xcb_window_t parent = x.makeParent(0, 100, 100);
    Options options;
    options.Size = {64, 64};
    auto opened = Open(PlatformX11, parent, std::move(options));
    ASSERT_TRUE(opened.has_value()) << opened.error().Text();
    Window& w = **opened;
    testing::pumpQuiet(w);

    // A stopped server keeps its socket open, so no connection error appears and replies simply
    // don't come. Only a time limit in the window can end the waits.
    server.kill(SIGSTOP);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(w.Pump(10), 0);
    EXPECT_FALSE(w.Alive());
    EXPECT_FALSE(w.Capture());
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_LT(waited, std::chrono::seconds(8));  // three bounded waits
    // The server has to run again before Close and the destructors talk to it.
    server.kill(SIGCONT);
    w.Close();
}

}  // namespace
}  // namespace korvax::native
