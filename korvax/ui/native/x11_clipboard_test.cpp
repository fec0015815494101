// Clipboard transfers between the native window and a second X client that
// plays the other application: it asks us for our text, owns the selection
// and answers (or refuses, or misbehaves). The CLIPBOARD selection is shared
// by the whole server, so these tests run alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

#include "korvax/ui/native/native.h"
#include "korvax/ui/native/x11_test_support.h"

namespace korvax::native {
namespace {

using testing::eventLog;
using testing::testClient;
using namespace std::chrono_literals;

// Runs copies and pastes over a live X server, with our window and a peer client both driven from
// the same thread. exchange is the engine: it alternates pumping our window with draining the
// peer's events, so either side can answer the other. ask drives the copy direction, with the peer
// requesting our text, and paste drives the other, with a callback playing the clipboard's owner.
// Our window's events gather in a shared log, which paste clears before it starts. The helpers
// need the connected peer and open window that SetUp provides.
class X11Clipboard : public ::testing::Test {
public:  // the peer's answers in the tables reach the fixture through a reference
    void SetUp() override {
        ASSERT_TRUE(peer.connected()) << peer.failure();
        clipboard = peer.atom("CLIPBOARD");
        utf8 = peer.atom("UTF8_STRING");
        targets = peer.atom("TARGETS");
        answer = peer.atom("PEER_ANSWER");
        parent = peer.makeParent(0, 50, 50);
        Options options;
        options.Size = {20, 20};
        options.Handler = log.handler();
        auto opened = Open(PlatformX11, parent, std::move(options));
        ASSERT_TRUE(opened.has_value()) << opened.error().Text();
        w = std::move(*opened);
        // Window does not expose its X ID, so it is found through the parent; tests need it to
        // check ownership and to send events straight to our window.
        child = peer.child(parent);
        // Selection events need no mask: a request goes to the selection's owner, and a notify
        // sent with an empty mask goes to the window's creator.
        const std::uint32_t noEvents[] = {0};
        requestor = xcb_generate_id(peer.conn);
        xcb_create_window(peer.conn, XCB_COPY_FROM_PARENT, requestor, peer.screen(0)->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, noEvents);
        // The window must exist on the server before our window, which talks to the server
        // separately, is asked to write properties on it.
        peer.sync();
    }

    // Pumps our window and hands every event the peer receives to onPeer
    // until done() or the timeout.
    bool exchange(const std::function<void(const xcb_generic_event_t*)>& onPeer, const std::function<bool()>& done,
                  std::chrono::milliseconds timeout = 2s) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        // done is tested before the deadline, so a result from the last round still counts. With a
        // done that stays false this is a timed drain that returns false.
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            w->Pump(64);
            // Polling does not flush, so requests the peer has queued would otherwise sit in its
            // buffer.
            xcb_flush(peer.conn);
            while (xcb_generic_event_t* event = xcb_poll_for_event(peer.conn)) {
                onPeer(event);
                std::free(event);
            }
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }

    // The peer asks us for target into property and reads what it got.
    struct received {
        xcb_atom_t property = XCB_NONE;  // of the reply
        testClient::property value;
    };
    received ask(xcb_atom_t target, xcb_atom_t property) {
        xcb_convert_selection(peer.conn, requestor, clipboard, target, property, XCB_CURRENT_TIME);
        received got;
        bool answered = false;
        exchange(
            [&](const xcb_generic_event_t* e) {
                // The top bit marks events made with SendEvent, as our window's answer is, so it
                // is masked off before comparing.
                if ((e->response_type & 0x7F) == XCB_SELECTION_NOTIFY) {
                    const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(e);
                    got.property = notify->property;
                    answered = true;
                }
            },
            [&] { return answered; });
        EXPECT_TRUE(answered) << "no answer to the peer's request";
        if (got.property != XCB_NONE) {
            got.value = peer.read(requestor, got.property);
        }
        return got;
    }

    // The peer takes the clipboard.
    void peerOwns() {
        // From here on the server sends conversion requests to the peer, and our window loses the
        // selection if it had it. The sync makes sure this has happened before our window asks for
        // the text.
        xcb_set_selection_owner(peer.conn, requestor, clipboard, XCB_CURRENT_TIME);
        peer.sync();
    }

    // Writes value on the requestor's property and answers with it.
    void answerWith(const xcb_selection_request_event_t* request, xcb_atom_t type, std::uint8_t format,
                    const std::string& value, xcb_atom_t property) {
        // ChangeProperty counts elements, not bytes: 4 bytes in format 32 are 1 unit, 65536 bytes
        // in format 8 are 65536 units.
        const auto units = static_cast<std::uint32_t>(value.size() / (format / 8));
        xcb_change_property(peer.conn, XCB_PROP_MODE_REPLACE, request->requestor, property, type, format, units,
                            value.data());
        // The notify comes after the write, since it tells the requestor that the property may be
        // read.
        reply(request, property);
    }

    // With XCB_NONE as the property this is a refusal. Selection and target are echoed because
    // receiveClipboard ignores an answer that does not match the pending request.
    void reply(const xcb_selection_request_event_t* request, xcb_atom_t property) {
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.requestor = request->requestor;
        notify.selection = request->selection;
        notify.target = request->target;
        notify.property = property;
        notify.time = request->time;
        peer.send(request->requestor, &notify);
    }

    // Pastes while the peer answers every request with answerer; returns
    // the paste results seen within the time.
    std::vector<Event> paste(const std::function<void(const xcb_selection_request_event_t*)>& answerer,
                             std::chrono::milliseconds timeout = 1s) {
        // Cleared before the call, so that a failure dispatched inside RequestClipboardText is
        // still counted.
        log.events.clear();
        w->RequestClipboardText();
        const auto onPeer = [&](const xcb_generic_event_t* e) {
            if ((e->response_type & 0x7F) == XCB_SELECTION_REQUEST) {
                answerer(reinterpret_cast<const xcb_selection_request_event_t*>(e));
            }
        };
        // The default of 1 s is below the 3 s paste limit, so a paste that ended only by expiring
        // would show up as no result.
        exchange(onPeer, [&] { return !log.of(EventClipboard).empty(); }, timeout);
        // Anything more would be a second answer.
        exchange(onPeer, [] { return false; }, 200ms);
        return log.of(EventClipboard);
    }

    testClient peer;
    eventLog log;
    std::unique_ptr<Window> w;
    xcb_window_t parent = 0;
    xcb_window_t child = 0;
    xcb_window_t requestor = 0;
    xcb_atom_t clipboard = 0;
    xcb_atom_t utf8 = 0;
    xcb_atom_t targets = 0;
    xcb_atom_t answer = 0;
};

std::string text(const testClient::property& p) { return {p.bytes.begin(), p.bytes.end()}; }

// The text holds one character inside Latin-1, one outside it and one ASCII letter, so the two
// text forms differ: C3 A9 E2 82 AC 78 as UTF-8, E9 3F 78 as STRING.
TEST_F(X11Clipboard, CopiedTextIsServedInEachOfferedForm) {
    ASSERT_FALSE(w->SetClipboardText("\xC3\xA9\xE2\x82\xAC" "x"));  // é€x
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(peer.conn, xcb_get_selection_owner(peer.conn, clipboard), nullptr);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->owner, child);
    std::free(owner);

    const received offered = ask(targets, answer);
    ASSERT_EQ(offered.property, answer);
    EXPECT_EQ(offered.value.type, XCB_ATOM_ATOM);
    ASSERT_EQ(offered.value.format, 32);
    ASSERT_EQ(offered.value.bytes.size(), 12u);
    xcb_atom_t atoms[3];
    std::memcpy(atoms, offered.value.bytes.data(), sizeof atoms);
    EXPECT_EQ(atoms[0], targets);
    EXPECT_EQ(atoms[1], utf8);
    EXPECT_EQ(atoms[2], XCB_ATOM_STRING);

    struct form {
        xcb_atom_t target;
        xcb_atom_t property;
        xcb_atom_t answeredIn;  // None: refused
        xcb_atom_t type;
        std::string bytes;
    } forms[] = {
        {utf8, answer, answer, utf8, "\xC3\xA9\xE2\x82\xAC" "x"},
        {XCB_ATOM_STRING, answer, answer, XCB_ATOM_STRING, "\xE9?x"},
        // An obsolete client that names no property gets the target's name.
        {utf8, XCB_NONE, utf8, utf8, "\xC3\xA9\xE2\x82\xAC" "x"},
        {peer.atom("TEXT"), answer, XCB_NONE, 0, ""},
        {peer.atom("image/png"), answer, XCB_NONE, 0, ""},
    };
    for (const form& f : forms) {
        SCOPED_TRACE(f.target);
        const received got = ask(f.target, f.property);
        EXPECT_EQ(got.property, f.answeredIn);
        if (f.answeredIn != XCB_NONE) {
            EXPECT_EQ(got.value.type, f.type);
            EXPECT_EQ(got.value.format, 8);
            EXPECT_EQ(text(got.value), f.bytes);
        }
    }
}

// Probes both sides of the limit: 0 and 65537 bytes are refused, 65536 are accepted and must come
// back uncut from a single property.
TEST_F(X11Clipboard, CopyRefusesEmptyAndOversizedText) {
    for (const std::size_t size : {std::size_t{0}, std::size_t{65537}}) {
        const Status err = w->SetClipboardText(std::string(size, 'q'));
        ASSERT_TRUE(err) << size;
        EXPECT_TRUE(Is(*err, ErrClipboardText));
        EXPECT_EQ(err->Text(), "native: clipboard text empty or too long");
    }
    // The largest text goes whole.
    const std::string largest(65536, 'q');
    ASSERT_FALSE(w->SetClipboardText(largest));
    EXPECT_EQ(text(ask(utf8, answer).value), largest);
}

// Losing the selection must also end the serving of the old text, since a request can still be
// aimed at our window directly.
TEST_F(X11Clipboard, AfterAnotherClientCopiesOurOldTextIsRefused) {
    ASSERT_FALSE(w->SetClipboardText("ours"));
    EXPECT_EQ(text(ask(utf8, answer).value), "ours");
    peerOwns();
    // Lets our window take in the loss of the selection before the stale request arrives.
    testing::pumpQuiet(*w);

    // A stale request sent straight to our window.
    xcb_selection_request_event_t stale{};
    // xcb_convert_selection would reach the peer, the new owner, so the event is built by hand.
    // Its owner field must be child, or supplyClipboard drops it without a reply.
    stale.response_type = XCB_SELECTION_REQUEST;
    stale.owner = child;
    stale.requestor = requestor;
    stale.selection = clipboard;
    stale.target = utf8;
    stale.property = answer;
    peer.send(child, &stale);
    bool refused = false;
    exchange(
        [&](const xcb_generic_event_t* e) {
            if ((e->response_type & 0x7F) == XCB_SELECTION_NOTIFY) {
                refused = reinterpret_cast<const xcb_selection_notify_event_t*>(e)->property == XCB_NONE;
            }
        },
        [&] { return refused; });
    EXPECT_TRUE(refused);
}

// Answering a missing window or naming a missing atom makes the server report errors to our
// window's connection. These must not be taken for the loss of the window itself, and the
// clipboard must go on working afterwards.
TEST_F(X11Clipboard, RequestsNamingOddWindowsOrPropertiesDoNoHarm) {
    ASSERT_FALSE(w->SetClipboardText("still here"));
    xcb_selection_request_event_t odd{};
    odd.response_type = XCB_SELECTION_REQUEST;
    odd.owner = child;
    odd.selection = clipboard;
    odd.target = utf8;
    struct oddity {
        xcb_window_t requestor;
        xcb_atom_t property;
    } oddities[] = {
        {0x7FFFFF, answer},         // no such window
        {requestor, 0x7FFFFF},      // no such atom
        {XCB_NONE, XCB_NONE},
        {child, answer},            // ourselves
    };
    for (const oddity& o : oddities) {
        odd.requestor = o.requestor;
        odd.property = o.property;
        peer.send(child, &odd);
    }
    // Let the answers to the odd requests go by.
    exchange([](const xcb_generic_event_t*) {}, [] { return false; }, 200ms);
    EXPECT_TRUE(w->Alive());
    EXPECT_TRUE(log.of(EventDestroyed).empty());
    EXPECT_EQ(text(ask(utf8, answer).value), "still here");
}

// Each row is one owner's behaviour, run as a complete paste on the same window, so state left
// over from one row would disturb the next.
TEST_F(X11Clipboard, PasteFromOwners) {
    const xcb_atom_t incr = peer.atom("INCR");
    struct owner {
        const char* name;
        std::function<void(X11Clipboard&, const xcb_selection_request_event_t*)> answer;
        bool ok;
        std::string text;
    } owners[] = {
        {"utf-8",
         [](X11Clipboard& t, const xcb_selection_request_event_t* r) {
             t.answerWith(r, t.utf8, 8, "h\xC3\xA9llo \xE2\x82\xAC", r->property);
         },
         true, "h\xC3\xA9llo \xE2\x82\xAC"},
        {"latin-1 only",
         [](X11Clipboard& t, const xcb_selection_request_event_t* r) {
             // The first request asks for UTF-8 and is refused, which must bring a second one for
             // STRING; byte E9 then arrives as C3 A9.
             if (r->target == XCB_ATOM_STRING) {
                 t.answerWith(r, XCB_ATOM_STRING, 8, "A\xE9", r->property);
             } else {
                 t.reply(r, XCB_NONE);
             }
         },
         true, "A\xC3\xA9"},
        {"refuses", [](X11Clipboard& t, const xcb_selection_request_event_t* r) { t.reply(r, XCB_NONE); }, false,
         ""},
        {"incremental",
         [incr](X11Clipboard& t, const xcb_selection_request_event_t* r) {
             // The property holds a size, not text, under type INCR; receiveClipboard turns it
             // down by its type and starts no transfer.
             const std::uint32_t size = 100000;
             std::string value(4, '\0');
             std::memcpy(value.data(), &size, 4);
             t.answerWith(r, incr, 32, value, r->property);
         },
         false, ""},
        {"wrong format",
         [](X11Clipboard& t, const xcb_selection_request_event_t* r) {
             t.answerWith(r, t.utf8, 32, "abcd", r->property);
         },
         false, ""},
        {"wrong type",
         [](X11Clipboard& t, const xcb_selection_request_event_t* r) {
             t.answerWith(r, XCB_ATOM_INTEGER, 8, "abcd", r->property);
         },
         false, ""},
        {"too long",
         [](X11Clipboard& t, const xcb_selection_request_event_t* r) {
             // One byte past the limit: the read returns 65536 bytes with 1 left over, and the
             // paste fails rather than deliver a cut text.
             t.answerWith(r, t.utf8, 8, std::string(65537, 'z'), r->property);
         },
         false, ""},
        {"another property",
         [](X11Clipboard& t, const xcb_selection_request_event_t* r) { t.answerWith(r, t.utf8, 8, "x", t.answer); },
         false, ""},
    };
    peerOwns();
    for (const owner& o : owners) {
        SCOPED_TRACE(o.name);
        const std::vector<Event> results = paste([&](const xcb_selection_request_event_t* r) { o.answer(*this, r); });
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].Ok, o.ok);
        EXPECT_EQ(results[0].Text, o.text);
        // The requestor window is gone again.
        EXPECT_EQ(peer.child(child), 0u);
    }
    // The largest text still fits.
    const std::vector<Event> largest = paste([this](const xcb_selection_request_event_t* r) {
        answerWith(r, utf8, 8, std::string(65536, 'y'), r->property);
    });
    ASSERT_EQ(largest.size(), 1u);
    EXPECT_TRUE(largest[0].Ok);
    EXPECT_EQ(largest[0].Text.size(), 65536u);
}

// Copying from one value box and pasting into another: we are both the
// owner that serves the text and the client that asks for it.
TEST_F(X11Clipboard, PasteOfOurOwnCopyGetsItBack) {
    ASSERT_FALSE(w->SetClipboardText("h\xC3\xA9llo \xE2\x82\xAC"));
    // The server routes the request back to our own window, so pumping has to serve it first and
    // then receive the answer; the peer has no part in it.
    const std::vector<Event> results = paste([](const xcb_selection_request_event_t*) {
        ADD_FAILURE() << "the peer was asked although it owns nothing";
    });
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].Ok);
    EXPECT_EQ(results[0].Text, "h\xC3\xA9llo \xE2\x82\xAC");
    EXPECT_EQ(peer.child(child), 0u);  // the requestor window is gone again
}

// Any client may destroy any window: an owner that destroys our requestor
// window and then claims to have answered must give one failed paste, not
// an error that takes our own window down.
TEST_F(X11Clipboard, OwnerThatDestroysOurRequestorWindowFailsThePaste) {
    peerOwns();
    const std::vector<Event> results = paste([this](const xcb_selection_request_event_t* r) {
        xcb_selection_request_event_t request = *r;
        peer.destroy(request.requestor);
        // Selection, target and property are echoed, so receiveClipboard accepts the notify and
        // goes on to read from a window that no longer exists. That read yields no property, and
        // the paste fails.
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = request.property;
        notify.time = request.time;
        peer.send(child, &notify);  // the requestor is gone, so to our window
    });
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].Ok);
    EXPECT_TRUE(w->Alive());
    EXPECT_TRUE(log.of(EventDestroyed).empty());
    ASSERT_FALSE(w->SetClipboardText("still ours"));
    EXPECT_EQ(text(ask(utf8, answer).value), "still ours");
}

// With no owner the server itself answers a conversion with property None, so UTF-8 and then
// STRING are turned down and the paste fails without waiting for its deadline.
TEST_F(X11Clipboard, PasteWithoutOwnerFailsOnce) {
    xcb_set_selection_owner(peer.conn, XCB_NONE, clipboard, XCB_CURRENT_TIME);
    peer.sync();
    const std::vector<Event> results = paste([](const xcb_selection_request_event_t*) {});
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].Ok);
    EXPECT_TRUE(results[0].Text.empty());
}

TEST_F(X11Clipboard, OwnerThatNeverAnswersEndsInAFailedPaste) {
    peerOwns();
    int asked = 0;
    // The 5 s leave room for the 3 s paste limit; the default of 1 s would end the wait first.
    const std::vector<Event> results = paste([&](const xcb_selection_request_event_t*) { ++asked; }, 5s);
    // Silence is not a refusal, so no second request for STRING follows.
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].Ok);
}

TEST_F(X11Clipboard, OnlyTheLatestOfTwoPastesIsAnswered) {
    peerOwns();
    log.events.clear();
    // The second call, inside paste, destroys this request's window. The peer still answers both
    // requests, but the first answer goes to a missing window and does not reach ours.
    w->RequestClipboardText();
    const std::vector<Event> results = paste(
        [this](const xcb_selection_request_event_t* r) { answerWith(r, utf8, 8, "latest", r->property); });
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].Ok);
    EXPECT_EQ(results[0].Text, "latest");
}

TEST_F(X11Clipboard, DeadWindowFailsAPasteAtOnce) {
    peer.destroy(parent);
    testing::pumpUntil(*w, [&] { return !log.of(EventDestroyed).empty(); });
    log.events.clear();
    w->RequestClipboardText();
    // Checked without pumping: on a dead window the failure is dispatched inside the call itself.
    ASSERT_EQ(log.of(EventClipboard).size(), 1u);
    EXPECT_FALSE(log.of(EventClipboard)[0].Ok);
    // A copy on a dead window reports through its status, not through an event.
    const Status copy = w->SetClipboardText("x");
    ASSERT_TRUE(copy);
    EXPECT_TRUE(Is(*copy, ErrClipboardText));
}

}  // namespace
}  // namespace korvax::native
