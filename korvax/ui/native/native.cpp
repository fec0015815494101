#include "korvax/ui/native/native.h"

#include "korvax/ui/native/x11_linux.h"
#include "korvax/ui/native/x11_wait_linux.h"

namespace korvax::native {

const ErrorKind ErrUnsupported{"native: unsupported"};
const ErrorKind ErrClosed{"native: window closed"};
const ErrorKind ErrParentGone{"native: parent window is gone"};
const ErrorKind ErrInvalidParentOrSize{"native: invalid parent or size"};
const ErrorKind ErrInvalidSize{"native: invalid size"};
const ErrorKind ErrParentNotInputOutput{"native: X11 parent is not an InputOutput window"};
const ErrorKind ErrScreenNotFound{"native: X11 parent's screen not found"};
const ErrorKind ErrVisualNotFound{"native: X11 parent visual not found"};
const ErrorKind ErrVisualNotTrueColor{"native: X11 visual is not TrueColor"};
const ErrorKind ErrNoPixmapFormat{"native: X11 depth has no pixmap format"};
const ErrorKind ErrRowExceedsRequest{"native: X11 frame row exceeds request size"};
const ErrorKind ErrClipboardText{"native: clipboard text empty or too long"};
const ErrorKind ErrClipboardRefused{"native: clipboard ownership refused"};
const ErrorKind ErrConnection{"native: X11 connection failed"};

namespace {

// The X protocol carries window sides in 16 bits and positions as signed
// 16-bit values; anything larger would wrap on the wire.
constexpr std::int32_t maxSide = 32767;

bool validSize(native::Size size) {
    return size.Width > 0 && size.Height > 0 && size.Width <= maxSide && size.Height <= maxSide;
}

}  // namespace

Result<std::unique_ptr<Window>> Open(Platform platform, std::uint32_t parent, Options options) {
    if (parent == 0 || !validSize(options.Size)) {
        return Fail(Error(ErrInvalidParentOrSize));
    }
    if (platform != PlatformX11) {
        return Fail(Error(ErrUnsupported));
    }
    std::unique_ptr<Window> w(new Window(std::move(options.Handler)));
    const sigpipeShield shield;
    Result<std::unique_ptr<native::backend>> opened = openX11(*w, parent, options);
    if (!opened) {
        return Fail(opened.error());
    }
    w->backend = std::move(*opened);
    return w;
}

Window::~Window() { Close(); }

Status Window::Resize(native::Size size) {
    if (closed) {
        return Error(ErrClosed);
    }
    if (!validSize(size)) {
        return Error(ErrInvalidSize);
    }
    const sigpipeShield shield;
    return backend->resize(size);
}

int Window::Pump(int limit) {
    if (closed) {
        return 0;
    }
    const sigpipeShield shield;
    return backend->pump(limit);
}

Status Window::Present(const pixfmt::RGBA& image) { return Present(image, image.Rect); }

Status Window::Present(const pixfmt::RGBA& image, pixfmt::Rectangle rect) {
    if (closed) {
        return Error(ErrClosed);
    }
    const sigpipeShield shield;
    return backend->present(image, rect);
}

bool Window::Capture() {
    if (closed) {
        return false;
    }
    const sigpipeShield shield;
    return backend->capture();
}

void Window::ReleaseCapture() {
    if (!closed) {
        const sigpipeShield shield;
        backend->releaseCapture();
    }
}

void Window::Focus() {
    if (!closed) {
        const sigpipeShield shield;
        backend->focus();
    }
}

bool Window::Alive() {
    if (closed) {
        return false;
    }
    const sigpipeShield shield;
    return backend->alive();
}

void Window::SetInput(InputMask mask) {
    if (!closed) {
        const sigpipeShield shield;
        backend->setInput(mask);
    }
}

void Window::Close() {
    if (closed) {
        return;
    }
    closed = true;
    if (backend) {
        const sigpipeShield shield;
        backend->close();
    }
}

Status Window::SetClipboardText(std::string_view text) {
    if (closed) {
        return Error(ErrClosed);
    }
    const sigpipeShield shield;
    return backend->setClipboardText(text);
}

void Window::RequestClipboardText() {
    if (!closed) {
        const sigpipeShield shield;
        backend->requestClipboardText();
    }
}

void Window::dispatch(const Event& event) {
    if (!closed && handler) {
        handler(*this, event);
    }
}

}  // namespace korvax::native
