// Values carried by the native window's input events.
#pragma once

#include <cstdint>
#include <string>

namespace korvax::native {

// Named keys of key events; None for every key that has no name here.
enum class Key : std::uint8_t {
    None = 0,
    Left = 1,
    Right = 2,
    Up = 3,
    Down = 4,
    Home = 5,
    End = 6,
    PageUp = 7,
    PageDown = 8,
    Tab = 9,
    BackTab = 10,
    Enter = 11,
    Escape = 12,
    Backspace = 13,
    Delete = 14,
    Insert = 15,
    Space = 16,
    F1 = 17,
    F2 = 18,
    F3 = 19,
    F4 = 20,
    F5 = 21,
    F6 = 22,
    F7 = 23,
    F8 = 24,
    F9 = 25,
    F10 = 26,
    F11 = 27,
    F12 = 28,
};

// Kinds of window events; the numbers are part of the panel's contract.
enum EventKind : std::uint8_t {
    EventNone = 0,
    EventPaint = 1,
    EventPress = 2,
    EventRelease = 3,
    EventMove = 4,
    EventEnter = 5,
    EventLeave = 6,
    EventWheel = 7,
    EventKeyDown = 8,
    EventKeyUp = 9,
    EventFocusIn = 10,
    EventFocusOut = 11,
    EventDestroyed = 13,
    EventClipboard = 14,
};

enum Button : std::uint8_t {
    ButtonNone = 0,
    ButtonLeft = 1,
    ButtonMiddle = 2,
    ButtonRight = 3,
    ButtonBack = 4,     // X11 button 8
    ButtonForward = 5,  // X11 button 9
};

// Bit (1 << b) for each Button b held; only left, middle and right.
using ButtonMask = std::uint8_t;

using Modifiers = std::uint8_t;
inline constexpr Modifiers ModShift = 1;
inline constexpr Modifiers ModControl = 2;
inline constexpr Modifiers ModAlt = 4;
inline constexpr Modifiers ModSuper = 8;
inline constexpr Modifiers ModCapsLock = 16;

class x11Window;

struct Event {
    EventKind Kind = EventNone;
    double X = 0;
    double Y = 0;
    native::Button Button = ButtonNone;
    ButtonMask Buttons = 0;
    native::Modifiers Mods = 0;
    int Clicks = 0;
    double WheelX = 0;
    double WheelY = 0;
    bool Precise = false;
    native::Key Key = Key::None;
    std::int32_t Rune = 0;
    bool Repeat = false;
    std::uint32_t RawButton = 0;
    std::uint32_t RawKey = 0;    // keysym
    std::uint32_t RawState = 0;  // X11 modifier and button bits
    std::string Text;            // paste result
    bool Ok = false;             // paste succeeded

    [[nodiscard]] std::uint32_t X11Keycode() const { return x11Keycode; }

private:
    friend class x11Window;
    std::uint32_t x11Keycode = 0;
};

}  // namespace korvax::native
