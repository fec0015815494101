/*
 * Runs one child window inside a parent window given by its id, over an X11 connection of its own,
 * in an active or a passive mode. openX11 builds the object, and open connects, copies visual and
 * depth from the parent and creates the window. An active window is driven by pump, which turns X
 * events into calls of the owner's dispatch. A passive one selects no events, shows its picture as
 * the window background and has a thread empty the queue. In both modes present converts the image
 * into frame, put sends its rows, and dead marks a window that no longer exists.
 */
#include "korvax/ui/native/x11_linux.h"

#include <poll.h>

#include <algorithm>
#include <array>
#include <span>

#include "korvax/ui/native/x11_wait_linux.h"

namespace korvax::native {

namespace {

// Every bit of maskButtons is also in maskInput, so turning input on through setInput only adds
// events to those already selected.
constexpr std::uint32_t maskInput = 0x22A07F;
constexpr std::uint32_t maskButtons = 0x22A00C;
// While capture holds the pointer, the grab reports just these pointer events: releases, and
// motion with a button down.
constexpr std::uint16_t grabMask = XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_BUTTON_MOTION;

// embedMapped is a flag stored in the _XEMBED_INFO property; the constants after it are message
// codes, carried in data32[1] of an _XEMBED client message.
constexpr std::uint32_t embedMapped = 1;
constexpr std::uint32_t embedEmbeddedNotify = 0;
constexpr std::uint32_t embedWindowDeactivate = 2;
constexpr std::uint32_t embedRequestFocus = 3;
constexpr std::uint32_t embedFocusIn = 4;
constexpr std::uint32_t embedFocusOut = 5;

// The server sets this bit on events that another client sent with SendEvent. It has to be masked
// off before a type is compared: a sent client message arrives as 161, and 161 without 0x80 is
// XCB_CLIENT_MESSAGE, 33.
constexpr std::uint8_t sentEventBit = 0x80;
constexpr std::uint8_t focusDetailInferior = XCB_NOTIFY_DETAIL_INFERIOR;
constexpr std::uint8_t focusDetailPointer = XCB_NOTIFY_DETAIL_POINTER;

// Moves the X11 button bits, which start at 0x100 for button 1, down to bit b for button b. A
// state of 0x500 means buttons 1 and 3 and gives 0x2 | 0x8 = 0xA. Buttons above 3 are left out.
ButtonMask buttonsHeld(std::uint16_t state) {
    ButtonMask held = 0;
    for (std::uint8_t b = 1; b <= 3; ++b) {
        if ((state & (0x80u << b)) != 0) {
            held = static_cast<ButtonMask>(held | (1u << b));
        }
    }
    return held;
}

// Translates bit by bit, so 0x5 gives ModShift | ModControl. State bits outside the table, the
// pointer buttons among them, are ignored here; callers keep the full value in RawState.
Modifiers modifiersOf(std::uint32_t state) {
    struct bit {
        std::uint32_t x11;
        Modifiers mod;
    };
    constexpr bit bits[] = {{0x1, ModShift}, {0x4, ModControl}, {0x8, ModAlt}, {0x40, ModSuper}, {0x2, ModCapsLock}};
    Modifiers mods = 0;
    for (const bit& b : bits) {
        if ((state & b.x11) != 0) {
            mods = static_cast<Modifiers>(mods | b.mod);
        }
    }
    return mods;
}

// Buttons 4 to 7 are wheel steps and handleButton takes them before it calls this. Any other
// unlisted number becomes ButtonNone, and the event's RawButton still tells it apart.
Button buttonOf(std::uint8_t detail) {
    switch (detail) {
    case 1: return ButtonLeft;
    case 2: return ButtonMiddle;
    case 3: return ButtonRight;
    case 8: return ButtonBack;
    case 9: return ButtonForward;
    default: return ButtonNone;
    }
}

Event pointerEvent(EventKind kind, std::int16_t x, std::int16_t y, std::uint16_t state) {
    Event e;
    e.Kind = kind;
    e.X = x;
    e.Y = y;
    e.Buttons = buttonsHeld(state);
    e.Mods = modifiersOf(state);
    e.RawState = state;
    return e;
}

// The window an event is about, for routing; 0 when it names none.
xcb_window_t eventWindow(const xcb_generic_event_t* event) {
    switch (event->response_type & ~sentEventBit) {
    case XCB_EXPOSE: return reinterpret_cast<const xcb_expose_event_t*>(event)->window;
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: return reinterpret_cast<const xcb_button_press_event_t*>(event)->event;
    case XCB_MOTION_NOTIFY: return reinterpret_cast<const xcb_motion_notify_event_t*>(event)->event;
    case XCB_ENTER_NOTIFY:
    case XCB_LEAVE_NOTIFY: return reinterpret_cast<const xcb_enter_notify_event_t*>(event)->event;
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE: return reinterpret_cast<const xcb_key_press_event_t*>(event)->event;
    case XCB_FOCUS_IN:
    case XCB_FOCUS_OUT: return reinterpret_cast<const xcb_focus_in_event_t*>(event)->event;
    case XCB_UNMAP_NOTIFY: return reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->event;
    case XCB_DESTROY_NOTIFY: return reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->event;
    case XCB_CLIENT_MESSAGE: return reinterpret_cast<const xcb_client_message_event_t*>(event)->window;
    case XCB_SELECTION_REQUEST: return reinterpret_cast<const xcb_selection_request_event_t*>(event)->owner;
    case XCB_SELECTION_CLEAR: return reinterpret_cast<const xcb_selection_clear_event_t*>(event)->owner;
    default: return 0;
    }
}

}  // namespace

// --- display ---------------------------------------------------------------

Status x11Display::loadKeymap(const xcb_setup_t* setup) {
    // Both ends of the keycode range count, hence the + 1. X11 keycodes run from 8 to 255 at the
    // widest, which gives 248 and fits the 8-bit count.
    const auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    const auto mapping = await<xcb_get_keyboard_mapping_reply_t>(
        conn, xcb_get_keyboard_mapping(conn, setup->min_keycode, count));
    const auto modifiers =
        await<xcb_get_modifier_mapping_reply_t>(conn, xcb_get_modifier_mapping(conn));
    // Both replies are tested before keymap is touched, so a failure of either one leaves keysyms
    // and modifiers as they were and still matching each other.
    for (const xcb_generic_error_t* error : {mapping.error.get(), modifiers.error.get()}) {
        if (error != nullptr) {
            return xError({error->error_code, error->major_code});
        }
    }
    // No reply and no error either, as happens when the connection breaks while waiting, so there
    // is no error code to pass on.
    if (mapping.reply == nullptr || modifiers.reply == nullptr) {
        return xError({});
    }
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping.reply.get());
    const int symCount = xcb_get_keyboard_mapping_keysyms_length(mapping.reply.get());
    keymap.setKeysyms(setup->min_keycode, mapping.reply->keysyms_per_keycode,
                      std::span<const std::uint32_t>(syms, static_cast<std::size_t>(symCount)));
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(modifiers.reply.get());
    const int codeCount = xcb_get_modifier_mapping_keycodes_length(modifiers.reply.get());
    keymap.setModifiers(std::span<const std::uint8_t>(codes, static_cast<std::size_t>(codeCount)),
                        modifiers.reply->keycodes_per_modifier);
    return std::nullopt;
}

// May be called again: conn is nulled, and the other methods test it before they use the
// connection. The setup data that screen points into belongs to the connection and goes with it.
void x11Display::disconnect() {
    if (conn != nullptr) {
        xcb_disconnect(conn);
        conn = nullptr;
    }
    windows.clear();
}

// Describes the pixel layout of a visual for the converter. The colour masks come from the visual
// itself, but bits per pixel and row padding come from the server's pixmap formats, which are
// listed by depth; depth 24, for instance, is commonly stored in 32 bits.
Result<pixfmt::Visual> findVisual(const xcb_setup_t* setup, const xcb_screen_t* screen, xcb_visualid_t visualID,
                                  std::uint8_t depth) {
    const xcb_visualtype_t* found = nullptr;
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem > 0 && found == nullptr;
         xcb_depth_next(&depths)) {
        // Visuals are listed under their depth, so the id is looked up only among those of the
        // requested depth.
        if (depths.data->depth != depth) {
            continue;
        }
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem > 0; xcb_visualtype_next(&visuals)) {
            if (visuals.data->visual_id == visualID) {
                found = visuals.data;
                break;
            }
        }
    }
    if (found == nullptr) {
        return Fail(Error(ErrVisualNotFound));
    }
    // Only a TrueColor visual has fixed masks from which a pixel value can be composed; other
    // classes go through a colormap that can change.
    if (found->_class != XCB_VISUAL_CLASS_TRUE_COLOR) {
        return Fail(Error(ErrVisualNotTrueColor));
    }
    pixfmt::Visual visual;
    visual.Depth = depth;
    visual.MSBFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    visual.Red = found->red_mask;
    visual.Green = found->green_mask;
    visual.Bl = found->blue_mask;
    bool formatFound = false;
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem > 0; xcb_format_next(&formats)) {
        if (formats.data->depth == depth) {
            visual.BitsPerPixel = formats.data->bits_per_pixel;
            visual.ScanlinePad = formats.data->scanline_pad;
            formatFound = true;
        }
    }
    if (!formatFound) {
        return Fail(Error(ErrNoPixmapFormat));
    }
    return visual;
}

// --- opening ---------------------------------------------------------------

x11Window::x11Window(Window& owner, bool passiveMode) : d(std::make_unique<x11Display>()), w(owner), passive(passiveMode) {}

// The drain thread polls the connection, so it has to be joined before disconnect frees that
// connection.
x11Window::~x11Window() {
    if (drain) {
        drain->stop();
    }
    d->disconnect();
}

Status x11Window::open(std::uint32_t parent, const Options& options) {
    d->conn = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even when it fails, and that object still has to be released
    // with xcb_disconnect.
    if (const int code = xcb_connection_has_error(d->conn); code != 0) {
        d->disconnect();
        return connectionError(code);
    }
    // Started before create, so the queue is already being emptied while the window is set up. The
    // thread takes only events and errors of unchecked requests; replies and checked errors still
    // reach the code that waits for them.
    if (passive) {
        drain = std::make_unique<drainTask>(d->conn);
    }
    Status err = create(parent, options);
    // Undoes everything create may have got done: closing the connection also makes the server
    // drop the window and gc made over it.
    if (err) {
        if (drain) {
            drain->stop();
        }
        d->disconnect();
    }
    return err;
}

// Sets up the window in dependent steps: parent and screen first, then pixel format, keymap and
// atoms, then the window, its properties and the gc. An early return leaves the cleanup to open.
Status x11Window::create(std::uint32_t parent, const Options& options) {
    xcb_connection_t* conn = d->conn;
    const xcb_setup_t* setup = xcb_get_setup(conn);
    const auto attributes =
        await<xcb_get_window_attributes_reply_t>(conn, xcb_get_window_attributes(conn, parent));
    const auto geometry = await<xcb_get_geometry_reply_t>(conn, xcb_get_geometry(conn, parent));
    if (attributes.reply == nullptr || geometry.reply == nullptr) {
        return Error(ErrParentGone);
    }
    if (attributes.reply->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT) {
        return Error(ErrParentNotInputOutput);
    }
    // The parent may be on any screen of the display, so the screen is found by the root window
    // its geometry reports, not taken from the connection's default.
    for (auto screens = xcb_setup_roots_iterator(setup); screens.rem > 0; xcb_screen_next(&screens)) {
        if (screens.data->root == geometry.reply->root) {
            d->screen = screens.data;
            break;
        }
    }
    if (d->screen == nullptr) {
        return Error(ErrScreenNotFound);
    }
    Result<pixfmt::Visual> visual = findVisual(setup, d->screen, attributes.reply->visual, geometry.reply->depth);
    if (!visual) {
        return visual.error();
    }
    d->visual = *visual;
    d->visualID = attributes.reply->visual;
    d->depth = geometry.reply->depth;
    d->colormap = attributes.reply->colormap;
    // A byte budget for the pixels of one PutImage request, despite the name. The server gives its
    // limit in 4-byte units and the request's fixed part takes 24 bytes: a limit of 65535 leaves
    // 65535 * 4 - 24 = 262116 bytes.
    d->maxRows = std::int64_t{setup->maximum_request_length} * 4 - 24;
    // A passive window handles no key events, so it needs no keymap.
    if (!passive) {
        if (Status err = d->loadKeymap(setup)) {
            return err;
        }
    }

    constexpr std::array<std::string_view, 6> names = {"_XEMBED",     "_XEMBED_INFO", "CLIPBOARD",
                                                       "UTF8_STRING", "TARGETS",      "KORVAX_NATIVE_PASTE"};
    // All names are sent first and the answers collected afterwards, which costs about one round
    // trip in place of six. The names and atoms arrays are matched by index and must keep the same
    // order.
    std::array<xcb_intern_atom_cookie_t, names.size()> cookies{};
    for (std::size_t i = 0; i < names.size(); ++i) {
        cookies[i] = xcb_intern_atom(conn, 0, static_cast<std::uint16_t>(names[i].size()), names[i].data());
    }
    std::array<xcb_atom_t*, names.size()> atoms = {&d->atoms.embed, &d->atoms.embedInfo, &d->atoms.clipboard,
                                                  &d->atoms.utf8,  &d->atoms.targets,   &d->atoms.paste};
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto answer = await<xcb_intern_atom_reply_t>(conn, cookies[i]);
        *atoms[i] = answer.reply ? answer.reply->atom : 0;
    }

    id = xcb_generate_id(conn);
    if (id == static_cast<xcb_window_t>(-1)) {
        return connectionError(xcb_connection_has_error(conn));
    }
    // Has to be set before eventMask is called below, since the mask depends on it.
    input = options.Input;
    // The values must follow the order of the flag bits: back pixel, border pixel, event mask.
    const std::uint32_t values[] = {0, 0, eventMask()};
    const xcb_void_cookie_t created = xcb_create_window_checked(
        conn, d->depth, id, parent, 0, 0, static_cast<std::uint16_t>(options.Size.Width),
        static_cast<std::uint16_t>(options.Size.Height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, d->visualID,
        XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK, values);
    if (check(conn, created)) {
        return Error(ErrParentGone);
    }
    // handle discards events for windows that are not in this map, so the window receives nothing
    // until it is entered. The map keeps a raw pointer, which markGone or disconnect removes.
    d->windows[id] = this;

    if (!options.Title.empty()) {
        if (Status err = setProperty(d->atoms.wmName, XCB_ATOM_STRING, 8,
                                     static_cast<std::uint32_t>(options.Title.size()), options.Title.data())) {
            return err;
        }
    }
    // The two words of _XEMBED_INFO: protocol version 0 and the flags, which ask the embedder to
    // have the window mapped.
    const std::uint32_t info[] = {0, embedMapped};
    if (Status err = setProperty(d->atoms.embedInfo, d->atoms.embedInfo, 32, 2, info)) {
        return err;
    }

    gc = xcb_generate_id(conn);
    // Stops copies made with this gc from raising exposure events, for which handle has no case.
    const std::uint32_t noExposures[] = {0};
    if (const auto failure =
            check(conn, xcb_create_gc_checked(conn, gc, id, XCB_GC_GRAPHICS_EXPOSURES, noExposures))) {
        if (passive && windowGone(*failure)) {
            dead = true;
            return Error(ErrParentGone);
        }
        if (!passive) {
            xcb_destroy_window(conn, id);
            sync(conn);
        }
        return xError(*failure);
    }
    width = options.Size.Width;
    height = options.Size.Height;
    // A passive window stays unmapped for now; presentBackground maps it once there is a picture
    // to show.
    if (!passive) {
        xcb_map_window(conn, id);
        xcb_flush(conn);
    }
    return std::nullopt;
}

// Writes a property of our window; only a passive window waits to hear
// whether it worked.
Status x11Window::setProperty(xcb_atom_t name, xcb_atom_t type, std::uint8_t format, std::uint32_t count,
                              const void* data) {
    // A failure of this unchecked request turns up later in pump, where handleError ignores it
    // unless it says that the window is gone.
    if (!passive) {
        xcb_change_property(d->conn, XCB_PROP_MODE_REPLACE, id, name, type, format, count, data);
        return std::nullopt;
    }
    return checkedOnWindow(
        xcb_change_property_checked(d->conn, XCB_PROP_MODE_REPLACE, id, name, type, format, count, data));
}

// A checked request of a passive window: a window error means it is gone.
Status x11Window::checkedOnWindow(xcb_void_cookie_t cookie) {
    const auto failure = check(d->conn, cookie);
    if (!failure) {
        return std::nullopt;
    }
    // Sets only dead and dispatches nothing; the caller learns of the loss from the returned
    // ErrParentGone, and later calls stop at the dead test.
    if (windowGone(*failure)) {
        dead = true;
        return Error(ErrParentGone);
    }
    return xError(*failure);
}

// With a mask of 0 a passive window is not told of its own destruction. It finds out from a failed
// checked request, or when resize or alive asks the server.
std::uint32_t x11Window::eventMask() const {
    if (passive) {
        return 0;
    }
    return input != 0 ? maskInput : maskButtons;
}

// --- events ----------------------------------------------------------------

int x11Window::pump(int limit) {
    if (passive || d->conn == nullptr || limit <= 0) {
        return 0;
    }
    if (xcb_connection_has_error(d->conn) != 0) {
        markGone();
        return 0;
    }
    sync(d->conn);
    int taken = 0;
    // A handler may close the window, so Closed is asked again before each poll of the connection.
    while (taken < limit && !w.Closed()) {
        xcb_generic_event_t* item = xcb_poll_for_event(d->conn);
        // Null means either an empty queue or a broken connection, and only the error state tells
        // them apart.
        if (item == nullptr) {
            if (xcb_connection_has_error(d->conn) != 0) {
                markGone();
            }
            break;
        }
        const xPtr<xcb_generic_event_t> owned(item);
        ++taken;
        // A response type of 0 marks an error packet, which has a different layout from an event.
        if (item->response_type == 0) {
            handleError(reinterpret_cast<const xcb_generic_error_t*>(item));
        } else {
            handle(item);
        }
    }
    // Runs after the loop, so a clipboard answer taken in this pass is handled before expirePaste
    // gets its turn.
    if (!w.Closed() && !dead) {
        expirePaste();
    }
    return taken;
}

// The X window is gone (destroyed, or its connection lost): tell the owner
// once.
void x11Window::markGone() {
    dead = true;
    d->windows.erase(id);
    if (pasteTarget != 0) {
        // The requestor died with the window; the paste cannot be answered.
        pasteRequestor = 0;
        pasteTarget = 0;
        Event failed;
        failed.Kind = EventClipboard;
        w.dispatch(failed);
    }
    if (!goneReported) {
        // Set before dispatching, so the owner is told once even if the handler leads back here or
        // pump meets the broken connection again.
        goneReported = true;
        Event gone;
        gone.Kind = EventDestroyed;
        w.dispatch(gone);
    }
}

void x11Window::handleError(const xcb_generic_error_t* error) {
    // Errors of unchecked requests are dropped, except one that says our own
    // window no longer exists.
    if (!dead && windowGone({error->error_code, error->major_code}) && error->resource_id == id) {
        markGone();
    }
}

void x11Window::handle(const xcb_generic_event_t* event) {
    const std::uint8_t type = event->response_type & ~sentEventBit;
    // These events name no window of ours. They are treated ahead of the routing below, which
    // would drop them.
    if (type == XCB_MAPPING_NOTIFY) {
        const auto* mapping = reinterpret_cast<const xcb_mapping_notify_event_t*>(event);
        if (mapping->request == XCB_MAPPING_MODIFIER || mapping->request == XCB_MAPPING_KEYBOARD) {
            // A failed reload keeps the previous map.
            (void)d->loadKeymap(xcb_get_setup(d->conn));
        }
        return;
    }
    if (type == XCB_SELECTION_NOTIFY) {
        const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
        // Only the answer to the pending paste counts; one that arrives after pasteRequestor was
        // cleared is ignored.
        if (pasteRequestor != 0 && notify->requestor == pasteRequestor) {
            receiveClipboard(notify);
        }
        return;
    }
    const xcb_window_t target = eventWindow(event);
    if (target == 0 || !d->windows.contains(target)) {
        return;
    }
    switch (type) {
    case XCB_EXPOSE:
        // The server splits an exposure into several rectangles, and count tells how many are
        // still to come. Acting on the last one alone redraws once per series.
        if (reinterpret_cast<const xcb_expose_event_t*>(event)->count == 0) {
            // Shows the stored picture at once, before the owner paints anew. After a resize frame
            // still has the old size, and put would read it with the new width and height; frameOK
            // is false then and prevents that.
            if (frameOK) {
                put(id, 0, height);
            }
            Event paint;
            paint.Kind = EventPaint;
            w.dispatch(paint);
        }
        break;
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE:
        handleButton(reinterpret_cast<const xcb_button_press_event_t*>(event), type == XCB_BUTTON_PRESS);
        break;
    case XCB_MOTION_NOTIFY: {
        const auto* motion = reinterpret_cast<const xcb_motion_notify_event_t*>(event);
        w.dispatch(pointerEvent(EventMove, motion->event_x, motion->event_y, motion->state));
        break;
    }
    case XCB_ENTER_NOTIFY:
    case XCB_LEAVE_NOTIFY: {
        const auto* crossing = reinterpret_cast<const xcb_enter_notify_event_t*>(event);
        w.dispatch(pointerEvent(type == XCB_ENTER_NOTIFY ? EventEnter : EventLeave, crossing->event_x,
                                crossing->event_y, crossing->state));
        break;
    }
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
        handleKey(reinterpret_cast<const xcb_key_press_event_t*>(event), type == XCB_KEY_PRESS);
        break;
    case XCB_FOCUS_IN: {
        const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
        // Focus changes caused by grabs, moves between this window and its children, and focus
        // that merely follows the pointer are not reported as gaining focus.
        if (input != 0 && focus->mode == XCB_NOTIFY_MODE_NORMAL && focus->detail != focusDetailInferior &&
            focus->detail != focusDetailPointer) {
            Event in;
            in.Kind = EventFocusIn;
            w.dispatch(in);
        }
        break;
    }
    case XCB_FOCUS_OUT: {
        const auto* focus = reinterpret_cast<const xcb_focus_out_event_t*>(event);
        // The same filter as for gaining focus, except that pointer-detail losses are dropped only
        // while input is on; with input off they are still passed along.
        if (focus->mode == XCB_NOTIFY_MODE_NORMAL && focus->detail != focusDetailInferior &&
            !(input != 0 && focus->detail == focusDetailPointer)) {
            Event out;
            out.Kind = EventFocusOut;
            w.dispatch(out);
        }
        break;
    }
    // A window that is unmapped cannot keep the focus, so the owner is told that it is lost.
    case XCB_UNMAP_NOTIFY: {
        const auto* unmap = reinterpret_cast<const xcb_unmap_notify_event_t*>(event);
        if (unmap->event == id && unmap->window == id) {
            Event out;
            out.Kind = EventFocusOut;
            w.dispatch(out);
        }
        break;
    }
    case XCB_DESTROY_NOTIFY:
        if (reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window == id) {
            markGone();
        }
        break;
    case XCB_CLIENT_MESSAGE:
        handleEmbed(reinterpret_cast<const xcb_client_message_event_t*>(event));
        break;
    case XCB_SELECTION_REQUEST:
        supplyClipboard(reinterpret_cast<const xcb_selection_request_event_t*>(event));
        break;
    case XCB_SELECTION_CLEAR: {
        const auto* clear = reinterpret_cast<const xcb_selection_clear_event_t*>(event);
        // Another client has taken over the clipboard, so the text held for it is no longer
        // needed.
        if (clear->selection == d->atoms.clipboard && clear->owner == id) {
            copied.clear();
        }
        break;
    }
    default: break;
    }
}

void x11Window::handleButton(const xcb_button_press_event_t* event, bool press) {
    const std::uint8_t raw = event->detail;
    // X11 reports one wheel step as a press and release of button 4, 5, 6 or 7. Counting only the
    // press gives one event per step: 4 sets WheelY to 1, 5 to -1, 6 sets WheelX to -1 and 7 to 1.
    if (raw >= 4 && raw <= 7) {
        if (!press) {
            return;
        }
        Event wheel = pointerEvent(EventWheel, event->event_x, event->event_y, event->state);
        wheel.WheelY = raw == 4 ? 1 : raw == 5 ? -1 : 0;
        wheel.WheelX = raw == 6 ? -1 : raw == 7 ? 1 : 0;
        wheel.RawButton = raw;
        wheel.Clicks = 1;
        w.dispatch(wheel);
        return;
    }
    // X11 gives the state from just before the event. Buttons therefore lacks the button on its
    // own press and still holds it on its release.
    Event e = pointerEvent(press ? EventPress : EventRelease, event->event_x, event->event_y, event->state);
    e.Button = buttonOf(raw);
    e.RawButton = raw;
    e.Clicks = 1;
    w.dispatch(e);
}

void x11Window::handleKey(const xcb_key_press_event_t* event, bool press) {
    // The keymap needs the state as well as the keycode, because modifiers decide which symbol a
    // key yields. Repeats are not filtered here: each key event the server sends is passed on.
    const KeyFields fields = d->keymap.keyFields(event->detail, event->state);
    Event e;
    e.Kind = press ? EventKeyDown : EventKeyUp;
    e.Key = fields.Key;
    e.Rune = fields.Rune;
    e.RawKey = fields.RawKey;
    e.Mods = modifiersOf(event->state);
    e.RawState = event->state;
    e.x11Keycode = event->detail;
    w.dispatch(e);
}

// Handles messages from an XEMBED embedder, in which data32[1] holds the message code. If
// interning _XEMBED failed the atom is 0, and everything is ignored.
void x11Window::handleEmbed(const xcb_client_message_event_t* event) {
    if (event->type != d->atoms.embed || d->atoms.embed == 0 || event->format != 32) {
        return;
    }
    Event e;
    switch (event->data.data32[1]) {
    // Remembers the embedder's window, which makes focus ask it for the focus from then on.
    // Nothing is reported to the owner.
    case embedEmbeddedNotify: embedder = event->data.data32[3]; return;
    case embedWindowDeactivate:
    case embedFocusOut: e.Kind = EventFocusOut; break;
    case embedFocusIn:
        // Matches the FocusIn case in handle: without input the window does not report gaining
        // focus.
        if (input == 0) {
            return;
        }
        e.Kind = EventFocusIn;
        break;
    default: return;
    }
    w.dispatch(e);
}

void x11Window::setInput(InputMask mask) {
    if (passive) {
        return;
    }
    // Stored even when the window is dead, and ahead of eventMask, which reads it.
    input = mask;
    if (!dead && d->conn != nullptr) {
        const std::uint32_t values[] = {eventMask()};
        xcb_change_window_attributes(d->conn, id, XCB_CW_EVENT_MASK, values);
        xcb_flush(d->conn);
    }
}

// --- focus and pointer -----------------------------------------------------

void x11Window::focus() {
    if (passive || dead || d->conn == nullptr) {
        return;
    }
    // Without an embedder the window takes the X focus itself. Under XEMBED the embedder manages
    // the focus, so it is only asked; its answer comes back later as a focus-in message to
    // handleEmbed.
    if (embedder == 0) {
        xcb_set_input_focus(d->conn, XCB_INPUT_FOCUS_PARENT, id, XCB_CURRENT_TIME);
    } else {
        // Zeroed first, because the event is sent as a fixed 32-byte block and the unused words
        // should be 0.
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = embedder;
        message.type = d->atoms.embed;
        message.data.data32[0] = XCB_CURRENT_TIME;
        message.data.data32[1] = embedRequestFocus;
        xcb_send_event(d->conn, 0, embedder, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    }
    xcb_flush(d->conn);
}

// Waits for the server's verdict, since a grab can be refused, for example when another client
// already holds the pointer. The result is true only if the grab took effect.
bool x11Window::capture() {
    if (passive || dead || d->conn == nullptr) {
        return false;
    }
    const auto answer = await<xcb_grab_pointer_reply_t>(
        d->conn, xcb_grab_pointer(d->conn, 0, id, grabMask, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE,
                                  XCB_NONE, XCB_CURRENT_TIME));
    return answer.reply != nullptr && answer.reply->status == XCB_GRAB_STATUS_SUCCESS;
}

void x11Window::releaseCapture() {
    // Does not test dead, because the grab belongs to the connection. Ungrabbing has no effect
    // when this client holds no grab.
    if (d->conn == nullptr) {
        return;
    }
    xcb_ungrab_pointer(d->conn, XCB_CURRENT_TIME);
    xcb_flush(d->conn);
}

// Asks the server each time and leaves dead as it is. A missing window and a lost connection both
// end without a reply and give false.
bool x11Window::alive() {
    if (dead || d->conn == nullptr) {
        return false;
    }
    const auto answer =
        await<xcb_get_window_attributes_reply_t>(d->conn, xcb_get_window_attributes(d->conn, id));
    return answer.reply != nullptr;
}

// --- frames ----------------------------------------------------------------

Status x11Window::resize(native::Size size) {
    if (dead || d->conn == nullptr) {
        return Error(ErrParentGone);
    }
    // Without events, asking the server is how a passive window notices here that it was
    // destroyed.
    if (passive) {
        const auto answer =
            await<xcb_get_window_attributes_reply_t>(d->conn, xcb_get_window_attributes(d->conn, id));
        if (answer.reply == nullptr) {
            const xFailure failure =
                answer.error ? xFailure{answer.error->error_code, answer.error->major_code} : xFailure{};
            if (windowGone(failure)) {
                dead = true;
                return Error(ErrParentGone);
            }
            return xError(failure);
        }
    }
    if (size.Width != width || size.Height != height) {
        width = size.Width;
        height = size.Height;
        // The stored frame no longer fits, so the next present converts all rows and an expose
        // does not send it.
        frameOK = false;
        // For a passive window the new size is only noted; presentBackground applies it together
        // with the new picture.
        if (!passive) {
            const std::uint32_t values[] = {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
            xcb_configure_window(d->conn, id, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
            xcb_flush(d->conn);
        }
    }
    return std::nullopt;
}

// Converts the changed rows of image into frame and shows them. rect is in the image's own
// coordinates and narrows the work by rows only, since rows are sent at full width.
Status x11Window::present(const pixfmt::RGBA& image, pixfmt::Rectangle rect) {
    if (dead || d->conn == nullptr) {
        return Error(ErrParentGone);
    }
    if (xcb_connection_has_error(d->conn) != 0) {
        dead = true;
        return Error(ErrParentGone);
    }
    const std::int64_t stride = d->visual.Stride(width);
    // A row cannot be split between requests, so one that exceeds the byte budget cannot be sent.
    if (passive && stride > d->maxRows) {
        return Error(ErrRowExceedsRequest);
    }
    const auto frameSize = static_cast<std::size_t>(stride * height);
    // A new size gives a zeroed frame with nothing valid in it, so all rows must be converted.
    if (frame.size() != frameSize) {
        frame.assign(frameSize, 0);
        frameOK = false;
    }
    int y0 = 0;
    int y1 = height;
    const pixfmt::Rectangle bounds = image.Rect;
    const bool sameSize = bounds.Max.X - bounds.Min.X == width && bounds.Max.Y - bounds.Min.Y == height;
    const bool whole = rect.Min.X <= bounds.Min.X && rect.Min.Y <= bounds.Min.Y && rect.Max.X >= bounds.Max.X &&
                       rect.Max.Y >= bounds.Max.Y;
    if (sameSize && frameOK && !whole) {
        // Rows outside the image cannot have changed.
        y0 = std::clamp(rect.Min.Y - bounds.Min.Y, 0, height);
        y1 = std::clamp(rect.Max.Y - bounds.Min.Y, y0, height);
    }
    if (const auto converted = d->visual.Convert(frame, image, width, height, y0, y1); !converted) {
        return Error::Message(std::string(converted.error().Text()));
    }
    if (passive) {
        Status err = presentBackground();
        // After a failure the next present starts over with all rows.
        frameOK = !err;
        return err;
    }
    frameOK = true;
    return put(id, y0, y1);
}

// Sends rows y0 up to but not including y1 of frame, in as many requests as the server's size
// limit demands. An empty range sends nothing.
Status x11Window::put(xcb_drawable_t drawable, int y0, int y1) {
    const std::int64_t stride = d->visual.Stride(width);
    if (stride <= 0 || y1 <= y0) {
        return std::nullopt;
    }
    // With a stride of 3200 and a budget of 262116 bytes, 81 rows fit one request; 600 rows then
    // take seven full requests and an eighth of 33 rows.
    const int rowsPerRequest = static_cast<int>(std::max<std::int64_t>(1, d->maxRows / stride));
    std::vector<xcb_void_cookie_t> sent;
    for (int y = y0; y < y1; y += rowsPerRequest) {
        const int rows = std::min(rowsPerRequest, y1 - y);
        const std::uint8_t* data = frame.data() + static_cast<std::size_t>(stride * y);
        const auto length = static_cast<std::uint32_t>(stride * rows);
        const auto request = passive ? xcb_put_image_checked : xcb_put_image;
        sent.push_back(request(d->conn, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, gc, static_cast<std::uint16_t>(width),
                               static_cast<std::uint16_t>(rows), 0, static_cast<std::int16_t>(y), 0, d->depth,
                               length, data));
    }
    if (!passive) {
        xcb_flush(d->conn);
        return std::nullopt;
    }
    Status first;
    // Checked only after all requests are out, so there is no wait between strips. Every cookie is
    // checked even after a failure, and the first error is the one returned.
    for (const xcb_void_cookie_t cookie : sent) {
        Status err = checkedOnWindow(cookie);
        if (err && !first) {
            first = err;
        }
    }
    return first;
}

// Draws frame into a pixmap and makes that the window's background, so the server repaints
// uncovered areas by itself and no expose handling is needed. Each step runs only if the ones
// before it succeeded.
Status x11Window::presentBackground() {
    xcb_connection_t* conn = d->conn;
    const xcb_pixmap_t pixmap = xcb_generate_id(conn);
    if (pixmap == static_cast<xcb_pixmap_t>(-1)) {
        return connectionError(xcb_connection_has_error(conn));
    }
    // The pixmap has the window's depth, which lets the gc made for the window draw into it. If
    // creation fails there is nothing to free, hence the direct return.
    if (Status err = checkedOnWindow(xcb_create_pixmap_checked(conn, d->depth, pixmap, id,
                                                               static_cast<std::uint16_t>(width),
                                                               static_cast<std::uint16_t>(height)))) {
        return err;
    }
    Status err = put(pixmap, 0, height);
    if (!err) {
        const std::uint32_t background[] = {pixmap};
        err = checkedOnWindow(xcb_change_window_attributes_checked(conn, id, XCB_CW_BACK_PIXMAP, background));
    }
    // Resizing follows the background change, so newly gained area is filled from the new picture.
    if (!err) {
        const std::uint32_t size[] = {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
        err = checkedOnWindow(
            xcb_configure_window_checked(conn, id, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size));
    }
    if (!err) {
        err = checkedOnWindow(xcb_map_window_checked(conn, id));
    }
    // Changing the background leaves pixels already on screen alone; clearing the area repaints
    // them from it.
    if (!err) {
        err = checkedOnWindow(xcb_clear_area_checked(conn, 0, id, 0, 0, static_cast<std::uint16_t>(width),
                                                     static_cast<std::uint16_t>(height)));
    }
    // Freed on failure as well. The server keeps the contents as long as the window uses them as
    // background, so only the id is given up. A failure here is reported only if nothing failed
    // earlier.
    if (const auto failure = check(conn, xcb_free_pixmap_checked(conn, pixmap)); failure && !err) {
        err = xError(*failure);
    }
    return err;
}

// --- closing ---------------------------------------------------------------

void x11Window::close() {
    if (d->conn == nullptr) {
        return;
    }
    if (!dead && xcb_connection_has_error(d->conn) == 0) {
        if (passive) {
            (void)check(d->conn, xcb_destroy_window_checked(d->conn, id));
        } else {
            xcb_destroy_window(d->conn, id);
            sync(d->conn);
        }
    }
    dead = true;
    if (drain) {
        drain->stop();
    }
    d->disconnect();
}

// --- passive mode ----------------------------------------------------------

drainTask::drainTask(xcb_connection_t* c) : conn(c) {
    thread = std::thread([this] {
        const int fd = xcb_get_file_descriptor(conn);
        while (!stopping.load(std::memory_order_acquire) && xcb_connection_has_error(conn) == 0) {
            while (xcb_generic_event_t* item = xcb_poll_for_event(conn)) {
                std::free(item);
            }
            pollfd p{fd, POLLIN, 0};
            // The 20 ms timeout bounds how long stop waits for the thread. It also catches events
            // that another thread read from the socket while waiting for a reply: those sit in
            // xcb's queue and no longer make the descriptor readable.
            poll(&p, 1, 20);
        }
    });
}

drainTask::~drainTask() { stop(); }

// Can be called repeatedly, since a joined thread is no longer joinable. It must finish before the
// connection is closed, because the thread uses conn until it ends.
void drainTask::stop() {
    stopping.store(true, std::memory_order_release);
    if (thread.joinable()) {
        thread.join();
    }
}

// --- the platform-independent window ----------------------------------------

Result<std::unique_ptr<backend>> openX11(Window& w, std::uint32_t parent, const Options& options) {
    auto x11 = std::make_unique<x11Window>(w, options.X11Passive);
    // If opening fails, open has already disconnected; the destructor that runs on return then
    // finds conn null.
    if (Status err = x11->open(parent, options)) {
        return Fail(*err);
    }
    return std::unique_ptr<backend>(std::move(x11));
}

}  // namespace korvax::native
