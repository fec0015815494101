// The CLIPBOARD selection of a native window: serving our text to other
// clients and asking the current owner for its text. No incremental
// transfers: text is bounded to what one property holds.
#include <array>
#include <cstring>
#include <string>

#include "korvax/base/utf.h"
#include "korvax/ui/native/x11_linux.h"
#include "korvax/ui/native/x11_wait_linux.h"

namespace korvax::native {

namespace {

// Serves the last copied text to other X clients and fetches the current owner's text for a paste.
// Copying claims the selection first and stores the text only once ownership is confirmed; later
// requests are answered from that store. A paste runs through a throwaway child window: the
// request records a target and a deadline, then an answer or the expiry ends it with one
// EventClipboard, while a newer request replaces it silently. A nonzero pasteTarget is what marks
// a paste as pending.
constexpr std::size_t maxClipboardBytes = 65536;
// GetProperty counts its length in 4-byte units: 65536 / 4 = 16384.
constexpr std::uint32_t maxClipboardUnits = maxClipboardBytes / 4;
// An owner that never answers must not leave a paste pending for good.
constexpr std::chrono::seconds pasteTimeout{3};

// Lossy: each decoded character above U+00FF and each invalid sequence becomes one '?', so C3 A9
// E2 82 AC 78 turns into E9 3F 78.
std::string toLatin1(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const DecodedChar c = DecodeUTF8(text);
        out += c.valid && c.value < 256 ? static_cast<char>(c.value) : '?';
        text.remove_prefix(c.size);
    }
    return out;
}

std::string fromLatin1(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char b : bytes) {
        // The cast keeps bytes from 0x80 up from turning negative where char is signed. E9 becomes
        // C3 A9; no byte needs more than the two reserved for it.
        AppendUTF8(out, static_cast<unsigned char>(b));
    }
    return out;
}

// Leaves Ok and Text at their defaults, which stand for failure; receiveClipboard starts from this
// event and fills it in only on success.
Event pasteFailed() {
    Event e;
    e.Kind = EventClipboard;
    return e;
}

}  // namespace

Status x11Window::setClipboardText(std::string_view text) {
    if (passive) {
        return Error(ErrUnsupported);
    }
    // Empty text is refused because an empty copied string means there is nothing to serve.
    if (dead || d->conn == nullptr || text.empty() || text.size() > maxClipboardBytes) {
        return Error(ErrClipboardText);
    }
    xcb_set_selection_owner(d->conn, id, d->atoms.clipboard, XCB_CURRENT_TIME);
    // SetSelectionOwner has no reply, so ownership is read back. copied changes only after that,
    // which leaves the previous text in place on refusal.
    const auto owner =
        await<xcb_get_selection_owner_reply_t>(d->conn, xcb_get_selection_owner(d->conn, d->atoms.clipboard));
    if (owner.reply == nullptr || owner.reply->owner != id) {
        return Error(ErrClipboardRefused);
    }
    copied.assign(text);
    return std::nullopt;
}

void x11Window::supplyClipboard(const xcb_selection_request_event_t* request) {
    if (request->owner != id) {
        return;
    }
    xcb_selection_notify_event_t reply{};
    reply.response_type = XCB_SELECTION_NOTIFY;
    reply.time = request->time;
    reply.requestor = request->requestor;
    reply.selection = request->selection;
    reply.target = request->target;
    // Stays None, a refusal, unless a branch below has written the property.
    reply.property = XCB_NONE;
    // Obsolete clients name no property and expect the target's name.
    const xcb_atom_t property = request->property != XCB_NONE ? request->property : request->target;
    if (!copied.empty() && request->selection == d->atoms.clipboard && property != XCB_NONE) {
        const x11Atoms& atoms = d->atoms;
        if (request->target == atoms.targets) {
            const std::array<xcb_atom_t, 3> offered = {atoms.targets, atoms.utf8, XCB_ATOM_STRING};
            xcb_change_property(d->conn, XCB_PROP_MODE_REPLACE, request->requestor, property, XCB_ATOM_ATOM, 32,
                                offered.size(), offered.data());
            reply.property = property;
        } else if (request->target == atoms.utf8) {
            xcb_change_property(d->conn, XCB_PROP_MODE_REPLACE, request->requestor, property, atoms.utf8, 8,
                                static_cast<std::uint32_t>(copied.size()), copied.data());
            reply.property = property;
        } else if (request->target == XCB_ATOM_STRING) {
            const std::string latin1 = toLatin1(copied);
            xcb_change_property(d->conn, XCB_PROP_MODE_REPLACE, request->requestor, property, XCB_ATOM_STRING, 8,
                                static_cast<std::uint32_t>(latin1.size()), latin1.data());
            reply.property = property;
        }
    }
    // A sent event is 32 bytes on the wire; the notify record is only 24.
    char wire[32] = {};
    static_assert(sizeof reply <= sizeof wire);
    std::memcpy(wire, &reply, sizeof reply);
    xcb_send_event(d->conn, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, wire);
    xcb_flush(d->conn);
}

void x11Window::requestClipboardText() {
    if (passive) {
        return;
    }
    if (dead || d->conn == nullptr) {
        w.dispatch(pasteFailed());
        return;
    }
    // Drops an older pending paste without an event, so that only the newest request gets an
    // answer.
    destroyRequestor();
    const xcb_window_t requestor = xcb_generate_id(d->conn);
    if (requestor == static_cast<xcb_window_t>(-1)) {
        w.dispatch(pasteFailed());
        return;
    }
    const std::uint32_t values[] = {0, 0};
    // Checked, so a failure is consumed here and becomes a failed paste instead of an error in the
    // event queue.
    if (check(d->conn, xcb_create_window_checked(d->conn, d->depth, requestor, id, 0, 0, 1, 1, 0,
                                                 XCB_WINDOW_CLASS_INPUT_OUTPUT, d->visualID,
                                                 XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL, values))) {
        w.dispatch(pasteFailed());
        return;
    }
    pasteRequestor = requestor;
    pasteTarget = d->atoms.utf8;
    pasteDeadline = std::chrono::steady_clock::now() + pasteTimeout;
    xcb_convert_selection(d->conn, requestor, d->atoms.clipboard, d->atoms.utf8, d->atoms.paste, XCB_CURRENT_TIME);
    xcb_flush(d->conn);
}

void x11Window::receiveClipboard(const xcb_selection_notify_event_t* notify) {
    if (pasteTarget == 0 || notify->selection != d->atoms.clipboard || notify->target != pasteTarget) {
        return;
    }
    // Moving pasteTarget to STRING makes a second refusal fall through to failure. The deadline is
    // not renewed, so both attempts share the 3 seconds.
    if (notify->property == XCB_NONE && pasteTarget == d->atoms.utf8) {
        // The owner has no UTF-8 form; ask once for Latin-1.
        pasteTarget = XCB_ATOM_STRING;
        xcb_convert_selection(d->conn, pasteRequestor, d->atoms.clipboard, XCB_ATOM_STRING, d->atoms.paste,
                              XCB_CURRENT_TIME);
        xcb_flush(d->conn);
        return;
    }
    Event result = pasteFailed();
    if (notify->property == d->atoms.paste && d->atoms.paste != XCB_NONE) {
        const auto answer = await<xcb_get_property_reply_t>(
            d->conn, xcb_get_property(d->conn, 1, pasteRequestor, d->atoms.paste, XCB_GET_PROPERTY_TYPE_ANY, 0,
                                      maxClipboardUnits));
        const xcb_get_property_reply_t* property = answer.reply.get();
        // The type test turns away incremental transfers, whose type is INCR. For a 65537-byte
        // property bytes_after is 1, so a truncated text is not delivered.
        if (property != nullptr && property->type == pasteTarget && property->format == 8 &&
            property->bytes_after == 0) {
            const std::string_view bytes(static_cast<const char*>(xcb_get_property_value(property)),
                                         static_cast<std::size_t>(xcb_get_property_value_length(property)));
            result.Text = pasteTarget == XCB_ATOM_STRING ? fromLatin1(bytes) : std::string(bytes);
            result.Ok = true;
        }
    }
    endPaste(std::move(result));
}

// State is cleared before the dispatch so that a handler may start a new paste without losing it
// on return.
void x11Window::endPaste(Event result) {
    destroyRequestor();
    w.dispatch(result);
}

void x11Window::expirePaste() {
    if (pasteTarget != 0 && std::chrono::steady_clock::now() >= pasteDeadline) {
        endPaste(pasteFailed());
    }
}

// Also cancels the pending paste: with pasteTarget at 0, receiveClipboard ignores late answers and
// expirePaste does nothing.
void x11Window::destroyRequestor() {
    if (pasteRequestor != 0 && d->conn != nullptr) {
        xcb_destroy_window(d->conn, pasteRequestor);
        xcb_flush(d->conn);
    }
    pasteRequestor = 0;
    pasteTarget = 0;
}

}  // namespace korvax::native
