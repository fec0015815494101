// The X11 backend of a native window: one protocol connection per window,
// the child window in the host's window, and the clipboard served from it.
#pragma once

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "korvax/ui/native/keysym.h"
#include "korvax/ui/native/native.h"

namespace korvax::native {

class x11Window;

struct x11Atoms {
    xcb_atom_t embed = 0;      // _XEMBED
    xcb_atom_t embedInfo = 0;  // _XEMBED_INFO
    xcb_atom_t clipboard = 0;  // CLIPBOARD
    xcb_atom_t utf8 = 0;       // UTF8_STRING
    xcb_atom_t targets = 0;    // TARGETS
    xcb_atom_t paste = 0;      // KORVAX_NATIVE_PASTE
    xcb_atom_t wmName = XCB_ATOM_WM_NAME;
};

// One connection to the X server and what was learned from it.
struct x11Display {
    xcb_connection_t* conn = nullptr;
    const xcb_screen_t* screen = nullptr;
    pixfmt::Visual visual;
    xcb_visualid_t visualID = 0;
    std::uint8_t depth = 0;
    xcb_colormap_t colormap = 0;
    std::int64_t maxRows = 0;  // bytes of image data one request can carry
    x11Keymap keymap;
    x11Atoms atoms;
    std::map<xcb_window_t, x11Window*> windows;

    // Fills keymap from the server; on error the old map stays.
    Status loadKeymap(const xcb_setup_t* setup);
    void disconnect();
};

// Takes and discards everything the server sends to a passive window's
// connection until the connection closes.
class drainTask {
public:
    explicit drainTask(xcb_connection_t* conn);
    ~drainTask();
    void stop();

private:
    xcb_connection_t* conn;
    std::atomic<bool> stopping{false};
    std::thread thread;
};

class x11Window final : public backend {
public:
    x11Window(Window& owner, bool passiveMode);
    ~x11Window() override;

    // Connects and creates the child window; on error nothing stays open.
    Status open(std::uint32_t parent, const Options& options);

    bool alive() override;
    bool capture() override;
    void close() override;
    void focus() override;
    Status present(const pixfmt::RGBA& image, pixfmt::Rectangle rect) override;
    int pump(int limit) override;
    void releaseCapture() override;
    void requestClipboardText() override;
    Status resize(native::Size size) override;
    Status setClipboardText(std::string_view text) override;
    void setInput(InputMask mask) override;

private:
    Status create(std::uint32_t parent, const Options& options);
    [[nodiscard]] std::uint32_t eventMask() const;
    Status put(xcb_drawable_t drawable, int y0, int y1);
    Status presentBackground();
    Status setProperty(xcb_atom_t name, xcb_atom_t type, std::uint8_t format, std::uint32_t count, const void* data);
    Status checkedOnWindow(xcb_void_cookie_t cookie);
    void markGone();
    void handle(const xcb_generic_event_t* event);
    void handleError(const xcb_generic_error_t* error);
    void handleButton(const xcb_button_press_event_t* event, bool press);
    void handleKey(const xcb_key_press_event_t* event, bool press);
    void handleEmbed(const xcb_client_message_event_t* event);

    // Clipboard.
    void supplyClipboard(const xcb_selection_request_event_t* request);
    void receiveClipboard(const xcb_selection_notify_event_t* notify);
    void endPaste(Event result);
    void expirePaste();
    void destroyRequestor();

    std::unique_ptr<x11Display> d;
    Window& w;
    xcb_window_t id = 0;
    xcb_gcontext_t gc = 0;
    int width = 0;
    int height = 0;
    InputMask input = 0;
    bool dead = false;
    bool passive = false;
    bool goneReported = false;  // EventDestroyed was dispatched
    std::vector<std::uint8_t> frame;
    bool frameOK = false;
    xcb_window_t embedder = 0;
    std::string copied;
    xcb_window_t pasteRequestor = 0;
    xcb_atom_t pasteTarget = 0;
    std::chrono::steady_clock::time_point pasteDeadline;
    std::unique_ptr<drainTask> drain;
};

// The X11 backend of w, open on parent.
Result<std::unique_ptr<backend>> openX11(Window& w, std::uint32_t parent, const Options& options);

// Finds the TrueColor visual of a window and the pixmap format of its depth.
Result<pixfmt::Visual> findVisual(const xcb_setup_t* setup, const xcb_screen_t* screen, xcb_visualid_t visualID,
                                  std::uint8_t depth);

}  // namespace korvax::native
