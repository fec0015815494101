// One native window embedded in the host's window: opened in the parent the
// host hands over, painted by uploading finished RGBA frames, and read back as
// input events that the owner pulls with a non-blocking Pump.
//
// Everything runs on the caller's thread (the host's UI thread); nothing
// blocks waiting for an event and every wait on the X server is bounded.
// Events reach the owner only through the Handler, synchronously inside Pump
// (and inside RequestClipboardText when it fails at once). A handler may
// Close the window; it must not destroy the Window object.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "korvax/base/error.h"
#include "korvax/ui/native/event.h"
#include "korvax/ui/native/internal/pixfmt/pixfmt.h"

namespace korvax::native {

using Platform = std::string_view;
inline constexpr Platform PlatformX11 = "X11EmbedWindowID";

struct Size {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
};

// Input kinds wanted beyond buttons; only zero and nonzero are told apart.
using InputMask = std::uint8_t;

class Window;

// Called for every event; its result is not used by this layer.
using Handler = std::function<bool(Window&, const Event&)>;

struct Options {
    native::Size Size;
    std::string Title;
    InputMask Input = 0;
    native::Handler Handler;
    // Shows frames as the window's background and takes no input.
    bool X11Passive = false;
};

extern const ErrorKind ErrUnsupported;
extern const ErrorKind ErrClosed;
extern const ErrorKind ErrParentGone;
extern const ErrorKind ErrInvalidParentOrSize;
extern const ErrorKind ErrInvalidSize;
extern const ErrorKind ErrParentNotInputOutput;
extern const ErrorKind ErrScreenNotFound;
extern const ErrorKind ErrVisualNotFound;
extern const ErrorKind ErrVisualNotTrueColor;
extern const ErrorKind ErrNoPixmapFormat;
extern const ErrorKind ErrRowExceedsRequest;
extern const ErrorKind ErrClipboardText;
extern const ErrorKind ErrClipboardRefused;
extern const ErrorKind ErrConnection;

// The operations a platform window provides to Window.
class backend {
public:
    virtual ~backend() = default;
    virtual bool alive() = 0;
    virtual bool capture() = 0;
    virtual void close() = 0;
    virtual void focus() = 0;
    virtual Status present(const pixfmt::RGBA& image, pixfmt::Rectangle rect) = 0;
    virtual int pump(int limit) = 0;
    virtual void releaseCapture() = 0;
    virtual void requestClipboardText() = 0;
    virtual Status resize(native::Size size) = 0;
    virtual Status setClipboardText(std::string_view text) = 0;
    virtual void setInput(InputMask mask) = 0;
};

class Window {
public:
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    ~Window();

    Status Resize(native::Size size);
    // Handles at most limit queued X items; returns how many were taken.
    int Pump(int limit);
    Status Present(const pixfmt::RGBA& image);
    // Uploads only the rows of rect when the window already shows a frame of
    // this size; otherwise the whole image.
    Status Present(const pixfmt::RGBA& image, pixfmt::Rectangle rect);
    bool Capture();
    void ReleaseCapture();
    void Focus();
    bool Alive();
    void SetInput(InputMask mask);
    void Close();
    [[nodiscard]] bool Closed() const { return closed; }

    // Offers text on the clipboard; this window serves it until another
    // client takes the selection.
    Status SetClipboardText(std::string_view text);
    // Asks the clipboard's owner for its text; the one answer is an
    // EventClipboard.
    void RequestClipboardText();

    // Hands an event to the handler unless the window is closed.
    void dispatch(const Event& event);

private:
    friend Result<std::unique_ptr<Window>> Open(Platform platform, std::uint32_t parent, Options options);
    explicit Window(native::Handler h) : handler(std::move(h)) {}

    std::unique_ptr<native::backend> backend;
    native::Handler handler;
    bool closed = false;
};

// Opens a child window of parent (an X window ID) of options.Size.
Result<std::unique_ptr<Window>> Open(Platform platform, std::uint32_t parent, Options options);

}  // namespace korvax::native
