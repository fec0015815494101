// Values carried by the native window's input events.
#pragma once

#include <cstdint>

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

}  // namespace korvax::native
