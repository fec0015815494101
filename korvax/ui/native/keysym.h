// Keycode-to-keysym translation after the X11 protocol's keysym selection
// rules, and the keysym-to-character and keysym-to-key tables.
//
// The map is filled from the replies of GetKeyboardMapping and
// GetModifierMapping as they arrive, so the window layer hands them over
// without reshaping them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "korvax/ui/native/event.h"

namespace korvax::native {

struct KeysymCases {
    std::uint32_t lower;
    std::uint32_t upper;
};

// What a key event carries about its key.
struct KeyFields {
    std::uint32_t RawKey;  // keysym
    native::Key Key;
    std::int32_t Rune;  // 0 when none, and whenever Control is held
};

struct x11Keymap {
    int minKeycode = 0;
    int perCode = 0;
    std::vector<std::uint32_t> syms;
    std::uint16_t numLock = 0;
    std::uint16_t modeSwitch = 0;
    bool lockIsCaps = false;
    bool lockIsShift = false;

    // Takes a keyboard mapping: perCode keysyms for each keycode from
    // minKeycode on. The modifier roles must be derived again afterwards.
    void setKeysyms(int firstKeycode, int keysymsPerKeycode, std::span<const std::uint32_t> keysyms);

    // Derives the modifier roles from a modifier mapping: eight rows (Shift,
    // Lock, Control, Mod1 ... Mod5) of keycodesPerModifier keycodes each,
    // 0 for an unused slot.
    void setModifiers(std::span<const std::uint8_t> keycodes, int keycodesPerModifier);

    // Keysym in column col of keycode code; 0 outside the map.
    [[nodiscard]] std::uint32_t symbol(std::uint32_t code, std::uint32_t col) const;

    // Keysym that keycode code gives under the X11 state bits.
    [[nodiscard]] std::uint32_t lookup(std::uint32_t code, std::uint32_t state) const;

    [[nodiscard]] KeyFields keyFields(std::uint32_t code, std::uint32_t state) const;
};

[[nodiscard]] KeysymCases convertCase(std::uint32_t sym);

// Character of a keysym, 0 when it has none.
[[nodiscard]] std::int32_t keysymRune(std::uint32_t sym);

[[nodiscard]] Key keysymKey(std::uint32_t sym);

}  // namespace korvax::native
