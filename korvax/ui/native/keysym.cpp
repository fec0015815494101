#include "korvax/ui/native/keysym.h"

#include <algorithm>

namespace korvax::native {

namespace {

constexpr std::uint32_t stateShift = 0x1;
constexpr std::uint32_t stateLock = 0x2;
constexpr std::uint32_t stateControl = 0x4;

constexpr std::size_t lockRow = 1;
constexpr std::size_t firstModRow = 3;
constexpr std::size_t modifierRows = 8;

constexpr std::uint32_t symCapsLock = 0xFFE5;
constexpr std::uint32_t symShiftLock = 0xFFE6;
constexpr std::uint32_t symNumLock = 0xFF7F;
constexpr std::uint32_t symModeSwitch = 0xFF7E;
constexpr std::uint32_t unicodeOffset = 0x1000000;

bool isKeypad(std::uint32_t sym) { return sym >= 0xFF80 && sym <= 0xFFBD; }

bool inRange(std::uint32_t sym, std::uint32_t lo, std::uint32_t hi) { return sym >= lo && sym <= hi; }

struct NamedKeysym {
    std::uint32_t sym;
    Key key;
};

constexpr NamedKeysym namedKeysyms[] = {
    {0xFF51, Key::Left},     {0xFF96, Key::Left},     {0xFF53, Key::Right},     {0xFF98, Key::Right},
    {0xFF52, Key::Up},       {0xFF97, Key::Up},       {0xFF54, Key::Down},      {0xFF99, Key::Down},
    {0xFF50, Key::Home},     {0xFF95, Key::Home},     {0xFF57, Key::End},       {0xFF9C, Key::End},
    {0xFF55, Key::PageUp},   {0xFF9A, Key::PageUp},   {0xFF56, Key::PageDown},  {0xFF9B, Key::PageDown},
    {0xFF09, Key::Tab},      {0xFE20, Key::BackTab},  {0xFF0D, Key::Enter},     {0xFF8D, Key::Enter},
    {0xFF1B, Key::Escape},   {0xFF08, Key::Backspace}, {0xFFFF, Key::Delete},   {0xFF9F, Key::Delete},
    {0xFF63, Key::Insert},   {0xFF9E, Key::Insert},   {0x20, Key::Space},
};

constexpr std::uint32_t symF1 = 0xFFBE;
constexpr std::uint32_t symF12 = 0xFFC9;

}  // namespace

void x11Keymap::setKeysyms(int firstKeycode, int keysymsPerKeycode, std::span<const std::uint32_t> keysyms) {
    minKeycode = firstKeycode;
    perCode = keysymsPerKeycode;
    syms.assign(keysyms.begin(), keysyms.end());
}

void x11Keymap::setModifiers(std::span<const std::uint8_t> keycodes, int keycodesPerModifier) {
    numLock = 0;
    modeSwitch = 0;
    lockIsCaps = false;
    lockIsShift = false;
    if (keycodesPerModifier <= 0) {
        return;
    }
    const auto rowLength = static_cast<std::size_t>(keycodesPerModifier);
    for (std::size_t m = 0; m < modifierRows; ++m) {
        // Shift and Control have no role to derive.
        if (m != lockRow && m < firstModRow) {
            continue;
        }
        const std::size_t begin = std::min(m * rowLength, keycodes.size());
        const std::size_t end = std::min(begin + rowLength, keycodes.size());
        for (const std::uint8_t code : keycodes.subspan(begin, end - begin)) {
            if (code == 0) {
                continue;
            }
            for (int col = 0; col < perCode; ++col) {
                const std::uint32_t sym = symbol(code, static_cast<std::uint32_t>(col));
                if (m == lockRow) {
                    lockIsCaps = lockIsCaps || sym == symCapsLock;
                    lockIsShift = lockIsShift || sym == symShiftLock;
                } else if (sym == symNumLock) {
                    numLock = static_cast<std::uint16_t>(1u << m);
                } else if (sym == symModeSwitch) {
                    modeSwitch = static_cast<std::uint16_t>(1u << m);
                }
            }
        }
    }
}

std::uint32_t x11Keymap::symbol(std::uint32_t code, std::uint32_t col) const {
    if (std::int64_t{code} < minKeycode || std::int64_t{col} >= perCode) {
        return 0;
    }
    const std::int64_t index = (std::int64_t{code} - minKeycode) * perCode + col;
    if (index >= static_cast<std::int64_t>(syms.size())) {
        return 0;
    }
    return syms[static_cast<std::size_t>(index)];
}

std::uint32_t x11Keymap::lookup(std::uint32_t code, std::uint32_t state) const {
    std::uint32_t col = 0;
    if (modeSwitch != 0 && (state & modeSwitch) != 0 && (symbol(code, 2) != 0 || symbol(code, 3) != 0)) {
        col = 2;
    }
    std::uint32_t first = symbol(code, col);
    std::uint32_t second = symbol(code, col + 1);
    if (second == 0) {
        const KeysymCases cases = convertCase(first);
        if (cases.lower != cases.upper) {
            first = cases.lower;
            second = cases.upper;
        } else {
            second = first;
        }
    }

    const bool shift = (state & stateShift) != 0;
    const bool lock = (state & stateLock) != 0;
    if (numLock != 0 && (state & numLock) != 0 && isKeypad(second)) {
        return shift || (lock && lockIsShift) ? first : second;
    }
    if (!shift && !lock) {
        return first;
    }
    if (lock && lockIsCaps) {
        return convertCase(shift ? second : first).upper;
    }
    if (shift || (lock && lockIsShift)) {
        return second;
    }
    return first;
}

KeyFields x11Keymap::keyFields(std::uint32_t code, std::uint32_t state) const {
    const std::uint32_t sym = lookup(code, state);
    return {sym, keysymKey(sym), (state & stateControl) != 0 ? 0 : keysymRune(sym)};
}

KeysymCases convertCase(std::uint32_t sym) {
    if (inRange(sym, 0x41, 0x5A) || (inRange(sym, 0xC0, 0xDE) && sym != 0xD7)) {
        return {sym + 32, sym};
    }
    if (inRange(sym, 0x61, 0x7A) || (inRange(sym, 0xE0, 0xFE) && sym != 0xF7)) {
        return {sym, sym - 32};
    }
    if (sym >= unicodeOffset) {
        const std::uint32_t r = sym - unicodeOffset;
        const std::uint32_t lower = inRange(r, 'A', 'Z') ? r + 32 : r;
        const std::uint32_t upper = inRange(r, 'a', 'z') ? r - 32 : r;
        return {lower + unicodeOffset, upper + unicodeOffset};
    }
    return {sym, sym};
}

std::int32_t keysymRune(std::uint32_t sym) {
    if (inRange(sym, 0x20, 0x7E) || inRange(sym, 0xA0, 0xFF) || sym == 0x20AC) {
        return static_cast<std::int32_t>(sym);
    }
    if (inRange(sym, 0x1000100, 0x110FFFF)) {
        return static_cast<std::int32_t>(sym - unicodeOffset);
    }
    if (sym == 0xFF80) {
        return ' ';
    }
    if (inRange(sym, 0xFFAA, 0xFFAF)) {
        return "*+,-./"[sym - 0xFFAA];
    }
    if (inRange(sym, 0xFFB0, 0xFFB9)) {
        return static_cast<std::int32_t>('0' + (sym - 0xFFB0));
    }
    return 0;
}

Key keysymKey(std::uint32_t sym) {
    if (inRange(sym, symF1, symF12)) {
        return static_cast<Key>(static_cast<std::uint8_t>(sym + 83));
    }
    for (const NamedKeysym& named : namedKeysyms) {
        if (named.sym == sym) {
            return named.key;
        }
    }
    return Key::None;
}

}  // namespace korvax::native
