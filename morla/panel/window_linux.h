// The collection's panel window: a fixed-size embedded native window whose
// events are queued as simple panel events that the editor takes one at a
// time from its timer tick, plus frame upload and small wrappers for focus,
// pointer capture and the clipboard. UI thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "korvax/ui/native/native.h"

namespace morla::panel {

// Panel event kinds.
enum : int {
    EventNothing = -1,  // a native event was taken but gave no panel event
    EventPaint = 0,
    EventPress = 1,
    EventRelease = 2,
    EventMove = 3,
    EventFocusLost = 4,
    EventClosed = 5,  // the window was closed by the system
    EventEnter = 7,
    EventLeave = 8,
    EventKeyPress = 9,
    EventFocusGained = 10,
    EventPaste = 11,
};

struct Event {
    int Kind = 0;
    int X = 0;
    int Y = 0;
    int Button = 0;           // raw X11 button: 1-3, 4-7 wheel, 8-9 side
    unsigned Modifiers = 0;   // raw X11 modifier and button state
    std::uint64_t Key = 0;    // keysym of a key press
    std::uint32_t Keycode = 0;
    std::string Text;         // paste text
    bool HasText = false;     // the paste succeeded
};

class Window {
public:
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    ~Window();

    // Takes the oldest queued event or pumps one native event; false when
    // nothing is left (event is then zeroed).
    bool Next(Event& event);
    // Uploads an RGBA frame of the panel's size; a shorter buffer is ignored.
    void Draw(std::span<const std::uint8_t> rgba);
    bool Resize(int width, int height);
    void Close();
    // Keyboard, motion and crossing events from now on.
    void WatchInput();
    void Focus();
    bool Capture();
    void EndCapture();
    bool Alive();
    bool CopyToClipboard(std::string_view text);
    // The answer arrives as an EventPaste.
    void RequestPaste();

private:
    friend std::unique_ptr<Window> OpenX11(std::uint32_t parent, int width, int height, std::string_view title);
    Window(int w, int h) : width(w), height(h) {}
    bool handle(const korvax::native::Event& e);

    std::unique_ptr<korvax::native::Window> native;
    std::deque<Event> queue;
    int width = 0;
    int height = 0;
};

// Opens the panel in the host's X11 window; null on any failure.
std::unique_ptr<Window> OpenX11(std::uint32_t parent, int width, int height, std::string_view title);

}  // namespace morla::panel
