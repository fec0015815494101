/*
 * Turns native window events into a queue of simple panel events and forwards drawing and control
 * calls to the native window. OpenX11 installs a handler that calls back into the panel; Next
 * pumps the native window when the queue is empty, the handler fills the queue, and Next hands out
 * the front entry. The stored width and height set the frame size Draw expects and change only
 * when a native resize succeeds.
 */
#include "morla/panel/window_linux.h"

namespace morla::panel {

namespace native = korvax::native;

namespace {

// An event of kind with every other field zero.
Event only(int kind) {
    Event e;
    e.Kind = kind;
    return e;
}

}  // namespace

std::unique_ptr<Window> OpenX11(std::uint32_t parent, int width, int height, std::string_view title) {
    std::unique_ptr<Window> panel(new Window(width, height));
    native::Options options;
    options.Size = {width, height};
    options.Title = std::string(title);
    options.Input = 0;
    // The handler keeps this raw pointer; it stays valid when the unique_ptr is moved, because the
    // panel itself stays put on the heap.
    Window* self = panel.get();
    options.Handler = [self](native::Window&, const native::Event& e) { return self->handle(e); };
    auto opened = native::Open(native::PlatformX11, parent, std::move(options));
    if (!opened) {
        return nullptr;
    }
    panel->native = std::move(*opened);
    return panel;
}

// Closes while queue still exists; members are destroyed in reverse order, so queue would be gone
// before native.
Window::~Window() { Close(); }

bool Window::handle(const native::Event& e) {
    Event p;
    p.Kind = EventNothing;
    p.X = static_cast<int>(e.X);
    p.Y = static_cast<int>(e.Y);
    p.Button = static_cast<int>(e.RawButton);
    p.Modifiers = e.RawState;
    switch (e.Kind) {
    case native::EventPaint: p = only(EventPaint); break;
    case native::EventPress: p.Kind = EventPress; break;
    case native::EventRelease: p.Kind = EventRelease; break;
    case native::EventWheel:
        // One wheel step becomes a click: raw button 4 queues a press and then a release, both
        // with button 4.
        p.Kind = EventPress;
        queue.push_back(p);
        p.Kind = EventRelease;
        break;
    case native::EventMove: p.Kind = EventMove; break;
    case native::EventEnter: p.Kind = EventEnter; break;
    case native::EventLeave: p.Kind = EventLeave; break;
    case native::EventFocusOut: p = only(EventFocusLost); break;
    case native::EventFocusIn: p = only(EventFocusGained); break;
    case native::EventDestroyed: p = only(EventClosed); break;
    case native::EventClipboard:
        p = only(EventPaste);
        p.Text = e.Text;
        p.HasText = e.Ok;
        break;
    case native::EventKeyDown:
        p.Kind = EventKeyPress;
        p.Key = e.RawKey;
        break;
    default: return false;
    }
    queue.push_back(std::move(p));
    return true;
}

bool Window::Next(Event& event) {
    // Queued entries are handed out even after the native window has closed, so a queued
    // EventClosed still reaches the caller.
    if (queue.empty()) {
        if (!native || native->Closed() || native->Pump(1) == 0) {
            event = Event{};
            return false;
        }
        // An ignored native event still returns true, so a caller that loops until false goes on
        // to the events behind it.
        if (queue.empty()) {
            event = only(EventNothing);
            return true;
        }
    }
    event = std::move(queue.front());
    queue.pop_front();
    return true;
}

void Window::Draw(std::span<const std::uint8_t> rgba) {
    // Four bytes per pixel: a 200 x 100 panel needs 80000.
    const auto needed = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    if (rgba.size() < needed || !native || native->Closed()) {
        return;
    }
    // A failed upload shows on the next frame or as a closed window.
    (void)native->Present(korvax::native::pixfmt::RGBA{rgba, width * 4, {{0, 0}, {width, height}}});
}

bool Window::Resize(int w, int h) {
    // The native call gives an error value, so true here means the resize failed.
    if (!native || native->Resize({w, h})) {
        return false;
    }
    width = w;
    height = h;
    return true;
}

void Window::Close() {
    if (native) {
        native->Close();
    }
}

void Window::WatchInput() {
    if (native) {
        native->SetInput(3);
    }
}

void Window::Focus() {
    if (native) {
        native->Focus();
    }
}

bool Window::Capture() { return native && native->Capture(); }

void Window::EndCapture() {
    if (native) {
        native->ReleaseCapture();
    }
}

bool Window::Alive() { return native && native->Alive(); }

bool Window::CopyToClipboard(std::string_view text) { return native && !native->SetClipboardText(text); }

void Window::RequestPaste() {
    if (native) {
        native->RequestClipboardText();
    }
}

}  // namespace morla::panel
