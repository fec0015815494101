#include "tests/x11_client.h"

#include <poll.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace editortest {

namespace {

constexpr uint32_t kShiftL = 0xFFE1;

template <class T>
struct Reply {
    T* p;
    explicit Reply(T* reply) : p(reply) {}
    ~Reply() { std::free(p); }
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

xcb_connection_t* connect(uint32_t* root) {
    int screen = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return nullptr;
    }
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen && it.rem; ++i) xcb_screen_next(&it);
    *root = it.data->root;
    return c;
}

void sync(xcb_connection_t* c) { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

}  // namespace

std::expected<std::unique_ptr<XInput>, std::string> XInput::Open() {
    std::unique_ptr<XInput> in(new XInput);
    in->c_ = connect(&in->root_);
    if (in->c_ == nullptr) return std::unexpected("cannot connect to the X display");
    Reply<xcb_test_get_version_reply_t> version(
        xcb_test_get_version_reply(in->c_, xcb_test_get_version(in->c_, 2, 2), nullptr));
    if (!version) return std::unexpected("the X server has no XTEST extension");
    const xcb_setup_t* setup = xcb_get_setup(in->c_);
    in->minKeycode_ = setup->min_keycode;
    in->keycodeCount_ = setup->max_keycode - setup->min_keycode + 1;
    Reply<xcb_get_keyboard_mapping_reply_t> map(xcb_get_keyboard_mapping_reply(
        in->c_, xcb_get_keyboard_mapping(in->c_, setup->min_keycode, static_cast<uint8_t>(in->keycodeCount_)),
        nullptr));
    if (!map) return std::unexpected("cannot read the keyboard mapping");
    in->keysymsPerKeycode_ = map->keysyms_per_keycode;
    const int n = xcb_get_keyboard_mapping_keysyms_length(map.p);
    in->keysyms_ = std::make_unique<uint32_t[]>(n);
    std::memcpy(in->keysyms_.get(), xcb_get_keyboard_mapping_keysyms(map.p), sizeof(uint32_t) * n);
    return in;
}

XInput::~XInput() {
    if (c_) xcb_disconnect(c_);
}

void XInput::fake(uint8_t type, uint8_t detail, int x, int y) {
    xcb_test_fake_input(c_, type, detail, XCB_CURRENT_TIME, root_, static_cast<int16_t>(x),
                        static_cast<int16_t>(y), 0);
    xcb_flush(c_);
}

void XInput::MoveTo(int x, int y) { fake(XCB_MOTION_NOTIFY, 0, x, y); }
void XInput::Press(int button) { fake(XCB_BUTTON_PRESS, static_cast<uint8_t>(button)); }
void XInput::Release(int button) { fake(XCB_BUTTON_RELEASE, static_cast<uint8_t>(button)); }

std::optional<XInput::keyOf> XInput::find(uint32_t keysym) const {
    for (int column = 0; column < 2 && column < keysymsPerKeycode_; ++column) {
        for (int k = 0; k < keycodeCount_; ++k) {
            if (keysyms_[k * keysymsPerKeycode_ + column] == keysym) {
                return keyOf{static_cast<uint8_t>(minKeycode_ + k), column == 1};
            }
        }
    }
    return std::nullopt;
}

void XInput::Key(uint32_t keysym, bool down) {
    const std::optional<keyOf> key = find(keysym);
    if (!key) return;
    fake(down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, key->code);
}

void XInput::Tap(uint32_t keysym) {
    const std::optional<keyOf> key = find(keysym);
    if (!key) return;
    if (key->shifted) {
        TapWith(kShiftL, keysym);
        return;
    }
    fake(XCB_KEY_PRESS, key->code);
    fake(XCB_KEY_RELEASE, key->code);
}

void XInput::TapWith(uint32_t modifierKeysym, uint32_t keysym) {
    const std::optional<keyOf> modifier = find(modifierKeysym);
    const std::optional<keyOf> key = find(keysym);
    if (!modifier || !key) return;
    fake(XCB_KEY_PRESS, modifier->code);
    fake(XCB_KEY_PRESS, key->code);
    fake(XCB_KEY_RELEASE, key->code);
    fake(XCB_KEY_RELEASE, modifier->code);
}

void XInput::Type(const std::string& text) {
    for (char ch : text) Tap(static_cast<unsigned char>(ch));
}

void XInput::Sync() { sync(c_); }

std::expected<std::unique_ptr<ClipboardClient>, std::string> ClipboardClient::Open() {
    std::unique_ptr<ClipboardClient> cl(new ClipboardClient);
    uint32_t root = 0;
    cl->c_ = connect(&root);
    if (cl->c_ == nullptr) return std::unexpected("cannot connect to the X display");
    cl->window_ = xcb_generate_id(cl->c_);
    const uint32_t mask[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(cl->c_, XCB_COPY_FROM_PARENT, cl->window_, root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, mask);
    cl->clipboard_ = cl->atom("CLIPBOARD");
    cl->utf8_ = cl->atom("UTF8_STRING");
    cl->targets_ = cl->atom("TARGETS");
    cl->property_ = cl->atom("EDITORTEST_FETCH");
    sync(cl->c_);
    cl->thread_ = std::thread([p = cl.get()] { p->serve(); });
    return cl;
}

ClipboardClient::~ClipboardClient() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (c_) xcb_disconnect(c_);
}

uint32_t ClipboardClient::atom(const char* name) const {
    Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
        c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return r ? r->atom : 0;
}

void ClipboardClient::Own(const std::string& text) {
    {
        std::lock_guard lock(mutex_);
        text_ = text;
    }
    xcb_set_selection_owner(c_, window_, clipboard_, XCB_CURRENT_TIME);
    sync(c_);
}

std::optional<std::string> ClipboardClient::Fetch(const std::function<void()>& pump) {
    {
        std::lock_guard lock(mutex_);
        answer_.reset();
    }
    xcb_convert_selection(c_, window_, clipboard_, utf8_, property_, XCB_CURRENT_TIME);
    xcb_flush(c_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < deadline) {
        {
            std::lock_guard lock(mutex_);
            if (answer_) return *answer_;
        }
        pump();
    }
    return std::nullopt;
}

void ClipboardClient::serve() {
    pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
    while (!stop_) {
        xcb_generic_event_t* ev = xcb_poll_for_event(c_);
        if (ev == nullptr) {
            if (xcb_connection_has_error(c_)) return;
            poll(&fd, 1, 20);
            continue;
        }
        switch (ev->response_type & 0x7F) {
            case XCB_SELECTION_REQUEST: {
                auto* req = reinterpret_cast<xcb_selection_request_event_t*>(ev);
                xcb_selection_notify_event_t notify{};
                notify.response_type = XCB_SELECTION_NOTIFY;
                notify.time = req->time;
                notify.requestor = req->requestor;
                notify.selection = req->selection;
                notify.target = req->target;
                const uint32_t property = req->property ? req->property : req->target;
                std::string text;
                {
                    std::lock_guard lock(mutex_);
                    text = text_;
                }
                if (req->target == utf8_) {
                    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, req->requestor, property, utf8_, 8,
                                        static_cast<uint32_t>(text.size()), text.data());
                    notify.property = property;
                } else if (req->target == targets_) {
                    const uint32_t atoms[] = {targets_, utf8_};
                    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, req->requestor, property, XCB_ATOM_ATOM, 32, 2,
                                        atoms);
                    notify.property = property;
                }
                // A sent event is 32 bytes on the wire; the notify record is only 24.
                char wire[32] = {};
                std::memcpy(wire, &notify, sizeof notify);
                xcb_send_event(c_, 0, req->requestor, 0, wire);
                xcb_flush(c_);
                ++served_;
                break;
            }
            case XCB_SELECTION_NOTIFY: {
                auto* n = reinterpret_cast<xcb_selection_notify_event_t*>(ev);
                std::optional<std::string> text;
                if (n->property != XCB_NONE) {
                    Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
                        c_, xcb_get_property(c_, 1, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0, 16384),
                        nullptr));
                    if (r && r->type == utf8_ && r->format == 8) {
                        text.emplace(static_cast<const char*>(xcb_get_property_value(r.p)),
                                     xcb_get_property_value_length(r.p));
                    }
                }
                std::lock_guard lock(mutex_);
                answer_ = text;
                break;
            }
            default:
                break;
        }
        std::free(ev);
    }
}

}  // namespace editortest
