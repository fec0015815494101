#include "korvax/ui/native/keysym.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace korvax::native {
namespace {

constexpr std::uint32_t shift = 0x1;
constexpr std::uint32_t lock = 0x2;
constexpr std::uint32_t control = 0x4;
constexpr std::uint32_t mod2 = 0x10;
constexpr std::uint32_t mod5 = 0x80;

constexpr std::uint32_t KP_Home = 0xFF95;
constexpr std::uint32_t KP_7 = 0xFFB7;
constexpr std::uint32_t EuroSign = 0x20AC;
constexpr std::uint32_t cent = 0xA2;
constexpr std::uint32_t eacute = 0xE9;
constexpr std::uint32_t Eacute = 0xC9;
constexpr std::uint32_t odiaeresis = 0xF6;
constexpr std::uint32_t Odiaeresis = 0xD6;
constexpr std::uint32_t section = 0xA7;

enum Keycode : std::uint8_t {
    codeA = 10,          // a A
    codeOnlyA = 11,      // a
    codeKeypad7 = 12,    // KP_Home KP_7
    codeE = 13,          // e E EuroSign cent
    codeCapsLock = 14,
    codeShiftLock = 15,
    codeNumLock = 16,
    codeModeSwitch = 17,
    codeOne = 18,        // 1 !
    codeOnlyEacute = 19, // eacute
    codeSwiss = 20,      // eacute odiaeresis, as on a Swiss German keyboard
    codeS = 21,          // s S NoSymbol section
    lastCode = 21,
};

constexpr int perCode = 4;

x11Keymap makeKeymap() {
    std::vector<std::uint32_t> syms((lastCode - 8 + 1) * perCode, 0);
    auto row = [&syms](Keycode code, std::array<std::uint32_t, perCode> columns) {
        std::copy(columns.begin(), columns.end(), syms.begin() + (code - 8) * perCode);
    };
    row(codeA, {'a', 'A', 0, 0});
    row(codeOnlyA, {'a', 0, 0, 0});
    row(codeKeypad7, {KP_Home, KP_7, 0, 0});
    row(codeE, {'e', 'E', EuroSign, cent});
    row(codeCapsLock, {0xFFE5, 0, 0, 0});
    // Shift_Lock in a later column still counts.
    row(codeShiftLock, {0, 0xFFE6, 0, 0});
    row(codeNumLock, {0xFF7F, 0, 0, 0});
    row(codeModeSwitch, {0xFF7E, 0, 0, 0});
    row(codeOne, {'1', '!', 0, 0});
    row(codeOnlyEacute, {eacute, 0, 0, 0});
    row(codeSwiss, {eacute, odiaeresis, 0, 0});
    row(codeS, {'s', 'S', 0, section});
    x11Keymap keymap;
    keymap.setKeysyms(8, perCode, syms);
    return keymap;
}

// Modifier rows of two keycodes each, Shift first; the Lock row is given.
std::vector<std::uint8_t> modifierRows(std::uint8_t lockKey) {
    return {
        50, 0,             // Shift
        lockKey, 0,        // Lock
        37, 0,             // Control
        64, 0,             // Mod1
        codeNumLock, 0,    // Mod2
        0, 0,              // Mod3
        0, 0,              // Mod4
        codeModeSwitch, 0, // Mod5
    };
}

x11Keymap keymapWithLock(std::uint8_t lockKey) {
    x11Keymap keymap = makeKeymap();
    keymap.setModifiers(modifierRows(lockKey), 2);
    return keymap;
}

TEST(Keymap, ModifierRolesComeFromTheirRows) {
    const x11Keymap caps = keymapWithLock(codeCapsLock);
    EXPECT_TRUE(caps.lockIsCaps);
    EXPECT_FALSE(caps.lockIsShift);
    EXPECT_EQ(caps.numLock, mod2);
    EXPECT_EQ(caps.modeSwitch, mod5);

    const x11Keymap shiftLock = keymapWithLock(codeShiftLock);
    EXPECT_FALSE(shiftLock.lockIsCaps);
    EXPECT_TRUE(shiftLock.lockIsShift);

    // Num_Lock and Mode_switch only count in Mod1..Mod5, Caps_Lock only in Lock.
    x11Keymap misplaced = keymapWithLock(codeCapsLock);
    misplaced.setModifiers(std::vector<std::uint8_t>{codeNumLock, codeCapsLock, codeModeSwitch, 0, 0, 0, 0, 0}, 1);
    EXPECT_EQ(misplaced.numLock, 0);
    EXPECT_EQ(misplaced.modeSwitch, 0);
    EXPECT_TRUE(misplaced.lockIsCaps);

    // A short reply leaves the missing rows empty.
    x11Keymap truncated = keymapWithLock(codeCapsLock);
    truncated.setModifiers(std::vector<std::uint8_t>{50, 0, codeShiftLock}, 2);
    EXPECT_TRUE(truncated.lockIsShift);
    EXPECT_FALSE(truncated.lockIsCaps);
    EXPECT_EQ(truncated.numLock, 0);
}

TEST(Keymap, SymbolIsZeroOutsideTheMap) {
    const x11Keymap keymap = makeKeymap();
    EXPECT_EQ(keymap.symbol(codeA, 1), 'A');
    EXPECT_EQ(keymap.symbol(7, 0), 0u);
    EXPECT_EQ(keymap.symbol(lastCode + 1, 0), 0u);
    EXPECT_EQ(keymap.symbol(255, 0), 0u);
    EXPECT_EQ(keymap.symbol(codeA, perCode), 0u);
    EXPECT_EQ(keymap.symbol(0xFFFFFFFF, 0xFFFFFFFF), 0u);
    EXPECT_EQ(keymap.lookup(300, shift), 0u);
    EXPECT_EQ(x11Keymap{}.lookup(codeA, 0), 0u);
}

TEST(Keymap, LookupFollowsTheKeysymSelectionRules) {
    const x11Keymap caps = keymapWithLock(codeCapsLock);
    const x11Keymap shiftLock = keymapWithLock(codeShiftLock);
    const x11Keymap noLock = keymapWithLock(0);
    const x11Keymap noModeSwitch = makeKeymap();
    struct Case {
        const char* name;
        const x11Keymap& keymap;
        std::uint32_t code;
        std::uint32_t state;
        std::uint32_t want;
    };
    const Case cases[] = {
        {"plain", caps, codeA, 0, 'a'},
        {"shift", caps, codeA, shift, 'A'},
        {"caps lock", caps, codeA, lock, 'A'},
        {"shift and caps lock: upper of second", caps, codeA, shift | lock, 'A'},
        {"single column plain", caps, codeOnlyA, 0, 'a'},
        {"single column shift", caps, codeOnlyA, shift, 'A'},
        {"single column caps lock", caps, codeOnlyA, lock, 'A'},
        {"single column shift and caps lock", caps, codeOnlyA, shift | lock, 'A'},
        {"single Latin-1 column shift", caps, codeOnlyEacute, shift, Eacute},
        {"caps lock leaves digits", caps, codeOne, lock, '1'},
        {"shift and caps lock on a digit", caps, codeOne, shift | lock, '!'},
        {"caps lock: upper of first", caps, codeSwiss, lock, Eacute},
        {"shift: second as it is", caps, codeSwiss, shift, odiaeresis},
        {"shift and caps lock: upper of second, not first", caps, codeSwiss, shift | lock, Odiaeresis},
        {"shift lock shifts digits", shiftLock, codeOne, lock, '!'},
        {"shift lock shifts letters", shiftLock, codeA, lock, 'A'},
        {"shift with shift lock", shiftLock, codeOne, shift | lock, '!'},
        {"lock without a role", noLock, codeA, lock, 'a'},
        {"num lock selects the keypad digit", caps, codeKeypad7, mod2, KP_7},
        {"num lock and shift", caps, codeKeypad7, mod2 | shift, KP_Home},
        {"num lock and shift lock", shiftLock, codeKeypad7, mod2 | lock, KP_Home},
        {"num lock and caps lock", caps, codeKeypad7, mod2 | lock, KP_7},
        {"keypad without num lock", caps, codeKeypad7, 0, KP_Home},
        {"keypad shift without num lock", caps, codeKeypad7, shift, KP_7},
        {"num lock on a letter", caps, codeA, mod2, 'a'},
        {"mode switch group", caps, codeE, mod5, EuroSign},
        {"mode switch group with shift", caps, codeE, mod5 | shift, cent},
        {"mode switch group with only column 3", caps, codeS, mod5 | shift, section},
        {"mode switch group with an empty column 2", caps, codeS, mod5, 0},
        {"mode switch on empty group stays", caps, codeA, mod5, 'a'},
        {"mode switch on empty group with shift", caps, codeA, mod5 | shift, 'A'},
        {"mode switch bit without the role", noModeSwitch, codeE, mod5, 'e'},
        {"control does not change the keysym", caps, codeA, control | shift, 'A'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.keymap.lookup(c.code, c.state), c.want) << c.name;
    }
}

TEST(Keymap, KeyFieldsDropTheCharacterUnderControl) {
    const x11Keymap keymap = keymapWithLock(codeCapsLock);
    struct Case {
        std::uint32_t code;
        std::uint32_t state;
        std::uint32_t rawKey;
        Key key;
        std::int32_t rune;
    };
    const Case cases[] = {
        {codeA, 0, 'a', Key::None, 'a'},
        {codeA, control, 'a', Key::None, 0},
        {codeA, control | shift, 'A', Key::None, 0},
        {codeKeypad7, mod2, KP_7, Key::None, '7'},
        {codeKeypad7, mod2 | shift, KP_Home, Key::Home, 0},
        {codeE, mod5, EuroSign, Key::None, 0x20AC},
        {lastCode + 1, 0, 0, Key::None, 0},
    };
    for (const Case& c : cases) {
        const KeyFields fields = keymap.keyFields(c.code, c.state);
        EXPECT_EQ(fields.RawKey, c.rawKey) << c.code << " state " << c.state;
        EXPECT_EQ(fields.Key, c.key) << c.code << " state " << c.state;
        EXPECT_EQ(fields.Rune, c.rune) << c.code << " state " << c.state;
    }
}

TEST(Keysym, NamedKeys) {
    struct Case {
        std::uint32_t sym;
        Key want;
        unsigned value;
    };
    const Case cases[] = {
        {0xFF51, Key::Left, 1},      {0xFF96, Key::Left, 1},      {0xFF53, Key::Right, 2},
        {0xFF98, Key::Right, 2},     {0xFF52, Key::Up, 3},        {0xFF97, Key::Up, 3},
        {0xFF54, Key::Down, 4},      {0xFF99, Key::Down, 4},      {0xFF50, Key::Home, 5},
        {0xFF95, Key::Home, 5},      {0xFF57, Key::End, 6},       {0xFF9C, Key::End, 6},
        {0xFF55, Key::PageUp, 7},    {0xFF9A, Key::PageUp, 7},    {0xFF56, Key::PageDown, 8},
        {0xFF9B, Key::PageDown, 8},  {0xFF09, Key::Tab, 9},       {0xFE20, Key::BackTab, 10},
        {0xFF0D, Key::Enter, 11},    {0xFF8D, Key::Enter, 11},    {0xFF1B, Key::Escape, 12},
        {0xFF08, Key::Backspace, 13}, {0xFFFF, Key::Delete, 14},  {0xFF9F, Key::Delete, 14},
        {0xFF63, Key::Insert, 15},   {0xFF9E, Key::Insert, 15},   {0x20, Key::Space, 16},
        {0xFFBE, Key::F1, 17},       {0xFFC8, Key::F11, 27},      {0xFFC9, Key::F12, 28},
        {0xFFBD, Key::None, 0},      {0xFFCA, Key::None, 0},      {0xFFB7, Key::None, 0},
        {'a', Key::None, 0},         {0, Key::None, 0},           {0x1000020, Key::None, 0},
    };
    for (const Case& c : cases) {
        const Key key = keysymKey(c.sym);
        EXPECT_EQ(key, c.want) << std::hex << c.sym;
        EXPECT_EQ(static_cast<unsigned>(key), c.value) << std::hex << c.sym;
    }
}

TEST(Keysym, Characters) {
    struct Case {
        std::uint32_t sym;
        std::int32_t want;
    };
    const Case cases[] = {
        {0x1F, 0},          {0x20, ' '},         {0x7E, '~'},          {0x7F, 0},
        {0x9F, 0},          {0xA0, 0xA0},        {0xFF, 0xFF},         {0x100, 0},
        {0x20AC, 0x20AC},   {0x10000FF, 0},      {0x1000100, 0x100},   {0x110FFFF, 0x10FFFF},
        {0x1110000, 0},     {0xFF80, ' '},       {0xFFAA, '*'},        {0xFFAB, '+'},
        {0xFFAC, ','},      {0xFFAD, '-'},       {0xFFAE, '.'},        {0xFFAF, '/'},
        {0xFFB0, '0'},      {0xFFB9, '9'},       {0xFFBA, 0},          {0xFF0D, 0},
        {0xFF8D, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keysymRune(c.sym), c.want) << std::hex << c.sym;
    }
}

TEST(Keysym, CaseConversion) {
    struct Case {
        std::uint32_t sym;
        std::uint32_t lower;
        std::uint32_t upper;
    };
    const Case cases[] = {
        {'A', 'a', 'A'},           {'Z', 'z', 'Z'},           {'a', 'a', 'A'},
        {'z', 'z', 'Z'},           {'@', '@', '@'},           {'[', '[', '['},
        {'1', '1', '1'},           {0xC0, 0xE0, 0xC0},        {0xDE, 0xFE, 0xDE},
        {0xD7, 0xD7, 0xD7},        {0xDF, 0xDF, 0xDF},        {0xE0, 0xE0, 0xC0},
        {0xFE, 0xFE, 0xDE},        {0xF7, 0xF7, 0xF7},        {0xFF, 0xFF, 0xFF},
        {0x1000041, 0x1000061, 0x1000041}, {0x1000061, 0x1000061, 0x1000041},
        {0x1000430, 0x1000430, 0x1000430}, {0xFF95, 0xFF95, 0xFF95},
    };
    for (const Case& c : cases) {
        const KeysymCases got = convertCase(c.sym);
        EXPECT_EQ(got.lower, c.lower) << std::hex << c.sym;
        EXPECT_EQ(got.upper, c.upper) << std::hex << c.sym;
    }
}

}  // namespace
}  // namespace korvax::native
