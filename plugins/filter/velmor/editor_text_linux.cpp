/*
 * Turns keys, pointer positions and clipboard text into edits of a one-line value box, and the
 * finished text into a number. Keys enter through editKey(), which hands them to plainKey() or
 * controlKey(); once a box is open, the code here changes its text only through replace(), which
 * keeps the length limit. Enter closes the box first and then passes the parsed and clamped value
 * to the controls. A paste takes two steps, the request on Ctrl+V and the answer in pasteText(),
 * tied together by the serial number of the box.
 */
#include "plugins/filter/velmor/editor_text_linux.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "korvax/base/format.h"
#include "korvax/base/utf.h"

namespace velmor {

namespace {

// X11 keysyms of the keys the box handles. The keypad digits are consecutive, so a digit is its
// distance from kKeypad0: 0xFFB4 - 0xFFB0 = 4.
constexpr uint64_t kBackSpace = 0xFF08;
constexpr uint64_t kReturn = 0xFF0D;
constexpr uint64_t kEscape = 0xFF1B;
constexpr uint64_t kHome = 0xFF50;
constexpr uint64_t kLeft = 0xFF51;
constexpr uint64_t kRight = 0xFF53;
constexpr uint64_t kEnd = 0xFF57;
constexpr uint64_t kKeypadEnter = 0xFF8D;
constexpr uint64_t kKeypadAdd = 0xFFAB;
constexpr uint64_t kKeypadSubtract = 0xFFAD;
constexpr uint64_t kKeypadDecimal = 0xFFAE;
constexpr uint64_t kKeypad0 = 0xFFB0;
constexpr uint64_t kKeypad9 = 0xFFB9;
constexpr uint64_t kDelete = 0xFFFF;

bool isPrintable(uint32_t c) { return c >= 0x20 && c <= 0x7E; }

// The white-space characters of Unicode other than line breaks, which end
// the pasted line before this is asked.
bool isSpace(uint32_t c) {
  switch (c) {
    // 0x85, 0x2028 and 0x2029 become spaces here, since velmorPastedText() ends the line only at
    // '\n', '\r' or a zero.
    case '\t': case '\v': case '\f': case ' ': case 0x85: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string_view trim(std::string_view s) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  const size_t first = s.find_first_not_of(kSpace);
  // Text of nothing but white space has no first character to keep; the substr() below would get
  // npos as its start.
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kSpace) - first + 1);
}

// Case matters, and s is shortened only on a match. Callers use the result to choose what to strip
// next.
bool removeSuffix(std::string_view& s, std::string_view suffix) {
  if (!s.ends_with(suffix)) return false;
  s.remove_suffix(suffix.size());
  return true;
}

// Decimal as the strict parser reads it, or hexadecimal floating point
// after an optional sign and "0x".
std::optional<double> parseNumber(std::string_view s) {
  std::string_view digits = s;
  const bool negative = digits.starts_with('-');
  if (negative || digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.starts_with("0x") || digits.starts_with("0X")) {
    // from_chars() in hex format does not accept a "0x" prefix, so sign and prefix come off first
    // and the sign is put back at the end. "-0x1.8p1" is read as 1.8p1 = 1.5 × 2 = 3 and gives -3.
    digits.remove_prefix(2);
    double value = 0;
    const auto [end, ec] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::hex);
    // The number must use up the rest of the text; a valid start followed by other characters is
    // refused, as is "0x" alone.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return negative ? -value : value;
  }
  const korvax::Result<double> value = korvax::ParseFloat(s);
  if (!value) return std::nullopt;
  return *value;
}

}  // namespace

std::pair<int, int> velmorEntry::selection() const {
  return {std::min(anchor, caret), std::max(anchor, caret)};
}

void velmorEntry::replace(std::string_view s) {
  const auto [left, right] = selection();
  // Checked before anything changes, so a text that is too long is refused whole, not shortened.
  // With 62 bytes and no selection one more character fits and a second one does not. The
  // selection lies within the text, so the unsigned subtraction cannot wrap.
  if (text.size() - (right - left) + s.size() > static_cast<size_t>(kEntryMaxText)) return;
  text = text.substr(0, left) + std::string(s) + text.substr(right);
  caret = anchor = std::min(left + static_cast<int>(s.size()), static_cast<int>(text.size()));
}

void velmorEntry::move(int index, bool extend) {
  // An index equal to the text's size is valid: it is the position after the last byte.
  caret = std::clamp(index, 0, static_cast<int>(text.size()));
  if (!extend) anchor = caret;
}

std::string velmorPastedText(std::string_view text, int limit) {
  std::string out;
  // Malformed UTF-8 reads as one replacement character per byte.
  while (!text.empty() && static_cast<int>(out.size()) < limit) {
    const korvax::DecodedChar d = korvax::DecodeUTF8(text);
    text.remove_prefix(d.size);
    const uint32_t c = d.value;
    if (c == 0 || c == '\n' || c == '\r') break;
    // Each decoded character adds exactly one byte, whatever its length in UTF-8, so out.size()
    // can be held against limit directly.
    out += isPrintable(c) ? static_cast<char>(c) : isSpace(c) ? ' ' : '?';
  }
  return out;
}

std::optional<double> textValue(int id, std::string_view text, const korvax::param::Parameter& order) {
  std::string_view s = trim(text);
  double factor = 1;
  std::optional<double> plain;
  if (id == kOrderColumn) {
    // The box shows the filter order; the parameter's parser halves it into
    // sections and gives the normalised value.
    const korvax::Result<double> normalized = order.ParseValue(std::string(s));
    if (!normalized) return std::nullopt;
    const dialSpan r = dialRange(kOrderColumn);
    // Maps the normalised value back onto the column's range: filter order 6 gives 0.75, which on
    // a range of 0 to 4 is 3 sections.
    plain = r.lo + *normalized * (r.hi - r.lo);
  } else {
    if (id == kFrequencyColumn) {
      // The unit has to go before the multiplier, with a trim between them: "1.5 kHz" becomes "1.5
      // k", then "1.5 " with factor 1000, so 1500. Lower-case k is 1000 and upper-case K is 1024,
      // so "2K" is 2048.
      if (removeSuffix(s, "Hz")) s = trim(s);
      if (removeSuffix(s, "k")) {
        factor = 1000;
      } else if (removeSuffix(s, "K")) {
        factor = 1024;
      }
    } else if (removeSuffix(s, "Oct")) {
      s = trim(s);
    }
    plain = parseNumber(trim(s));
  }
  if (!plain) return std::nullopt;
  const double value = *plain * factor;
  // Tested after the multiplication, so a number that overflows only through its factor is refused
  // too.
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

void valueEntry::open(int id, std::string label) {
  // Taken before label is moved from in the next statement.
  const int length = static_cast<int>(label.size());
  entry_ = velmorEntry{.id = id, .caret = length, .anchor = 0, .text = std::move(label)};
  // The first box gets serial 1, which leaves 0 in pasteSerial_ free to mean that no paste is
  // awaited.
  ++serial_;
  pasteSerial_ = 0;
}

void valueEntry::close() {
  entry_.reset();
  pasteSerial_ = 0;
}

bool valueEntry::editKey(uint64_t keysym, unsigned modifiers) {
  if (!entry_) return false;
  // Any change to the box between Ctrl+V and the clipboard's answer
  // discards the answer.
  std::optional<velmorEntry> before;
  // The copy is needed only while a paste is pending. Comparing whole entries catches caret and
  // selection moves as well as text changes, while copying or a key without effect leaves the
  // paste alive.
  if (pastePending()) before = *entry_;
  const bool repaint =
      (modifiers & kControlMask) ? controlKey(keysym) : plainKey(keysym, (modifiers & kShiftMask) != 0);
  if (before && (!entry_ || *entry_ != *before)) dropPaste();
  return repaint;
}

bool valueEntry::plainKey(uint64_t keysym, bool shift) {
  velmorEntry& e = *entry_;
  const int length = static_cast<int>(e.text.size());
  const auto [left, right] = e.selection();
  const bool selected = left != right;
  switch (keysym) {
    case kBackSpace:
      // With nothing selected, the character before the caret is selected first, so that replace()
      // has one way of deleting. At index 0 the anchor stays on the caret and nothing is removed.
      // Delete does the same towards the end.
      if (!selected) e.anchor = std::max(e.caret - 1, 0);
      e.replace("");
      break;
    case kDelete:
      if (!selected) e.anchor = std::min(e.caret + 1, length);
      e.replace("");
      break;
    case kReturn:
    case kKeypadEnter:
      // commit() and close() reset entry_, so e must not be used after either call.
      commit();
      break;
    case kEscape:
      close();
      break;
    case kHome:
      e.move(0, shift);
      break;
    case kEnd:
      e.move(length, shift);
      break;
    case kLeft:
    case kRight:
      if (!shift && selected) {
        // Without Shift an arrow key collapses the selection to its end on that side and goes no
        // further: with 0 to 2 selected, Right leaves the caret at 2, not 3.
        e.move(keysym == kLeft ? left : right, false);
      } else {
        e.move(e.caret + (keysym == kLeft ? -1 : 1), shift);
      }
      break;
    case kKeypadAdd:
      e.replace("+");
      break;
    case kKeypadSubtract:
      e.replace("-");
      break;
    case kKeypadDecimal:
      e.replace(".");
      break;
    default:
      if (keysym >= kKeypad0 && keysym <= kKeypad9) {
        e.replace(std::string(1, static_cast<char>('0' + (keysym - kKeypad0))));
      } else if (keysym <= 0x7E && isPrintable(static_cast<uint32_t>(keysym))) {
        // The keysym is compared at its full 64 bits before the cast. Cast first, 0x100000041
        // would shrink to 0x41 and type an 'A'.
        e.replace(std::string(1, static_cast<char>(keysym)));
      }
      break;
  }
  return true;
}

bool valueEntry::controlKey(uint64_t keysym) {
  velmorEntry& e = *entry_;
  const auto [left, right] = e.selection();
  switch (keysym) {
    case 'A':
    case 'a':
      e.anchor = 0;
      e.caret = static_cast<int>(e.text.size());
      return true;
    case 'C':
    case 'c':
      if (left != right) clipboard_.CopyToClipboard(e.text.substr(left, right - left));
      return false;
    case 'X':
    case 'x':
      // The text is deleted only once the clipboard has taken it, so a refused copy loses nothing.
      if (left == right || !clipboard_.CopyToClipboard(e.text.substr(left, right - left))) return false;
      e.replace("");
      return true;
    case 'V':
    case 'v':
      // Set before the request goes out, so that an answer already finds the paste pending.
      pasteSerial_ = serial_;
      clipboard_.RequestPaste();
      return false;
    default:
      return false;
  }
}

void valueEntry::commit() {
  // Copied because close() destroys the entry. Closing comes before the change, so the box is gone
  // by the time the controls act on the value, and also when the text does not parse.
  const velmorEntry committed = *entry_;
  close();
  const std::optional<double> plain = textValue(committed.id, committed.text, controls_.parameter(kOrderColumn));
  if (!plain) return;
  const dialSpan r = dialRange(committed.id);
  controls_.change(committed.id, std::clamp(*plain, r.lo, r.hi));
}

bool valueEntry::pasteText(std::string_view text, bool ok) {
  // Read before dropPaste() clears it. One answer uses up the request, even a failed one or one
  // that arrives while the controls are notifying.
  const bool waiting = pastePending();
  dropPaste();
  if (!waiting || !ok || controls_.notifying()) return false;
  velmorEntry& e = *entry_;
  const auto [left, right] = e.selection();
  // The selected bytes count as free because the paste replaces them: 61 bytes with 2 selected
  // leave 63 - 59 = 4.
  const int room = kEntryMaxText - (static_cast<int>(e.text.size()) - (right - left));
  const std::string s = velmorPastedText(text, room);
  // Without this an empty paste would delete the selection.
  if (s.empty()) return false;
  e.replace(s);
  return true;
}

void valueEntry::selectText(int index, bool extend) {
  // A pointer selection drops the paste even if the caret ends up where it was.
  dropPaste();
  if (entry_) entry_->move(index, extend);
}

}  // namespace velmor
