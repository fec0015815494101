// The value entry: a one-line text box over a column's value label, opened by
// a double click. It takes typed keys, caret and selection moves, clipboard
// copy, cut and paste, and on Enter applies the parsed value as one edit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "plugins/filter/velmor/editor_controls.h"

namespace velmor {

// The longest text the box holds, in bytes.
inline constexpr int kEntryMaxText = 63;

// X11 modifier bits of key events.
inline constexpr unsigned kShiftMask = 0x1;
inline constexpr unsigned kControlMask = 0x4;

struct velmorEntry {
  int id = 0;      // column
  int caret = 0;   // byte index into text
  int anchor = 0;  // the selection's other end
  std::string text;
  bool selecting = false;  // a pointer drag extends the selection

  // [min(anchor, caret), max(anchor, caret)).
  std::pair<int, int> selection() const;
  // Replaces the selection with s and puts the caret after it; a result of
  // more than kEntryMaxText bytes changes nothing.
  void replace(std::string_view s);
  // Moves the caret, kept within the text; without extend the selection
  // collapses there.
  void move(int index, bool extend);

  bool operator==(const velmorEntry&) const = default;
};

// Clipboard text made fit for the box: its first line only, at most limit
// bytes, printable ASCII kept, other white space as a space, anything else
// as "?".
std::string velmorPastedText(std::string_view text, int limit);

// The plain value typed into column id's box (units and the k / K suffixes
// of Frequency allowed); none when it does not parse to a finite number.
// Order is read as the displayed filter order with its parameter's parser.
std::optional<double> textValue(int id, std::string_view text, const korvax::param::Parameter& order);

// What the box needs from its window.
class entryClipboard {
 public:
  virtual ~entryClipboard() = default;
  // True when the window is open and the clipboard took the text.
  virtual bool CopyToClipboard(const std::string& text) = 0;
  // The answer arrives later through pasteText.
  virtual void RequestPaste() = 0;
};

// The editor's one value box and the paste it may be waiting for. The
// methods that return bool answer whether the panel needs a repaint.
class valueEntry {
 public:
  valueEntry(velmorControls& controls, entryClipboard& clipboard)
      : controls_(controls), clipboard_(clipboard) {}

  // A new box for column id holding label, all of it selected.
  void open(int id, std::string label);
  // Closes the box without applying anything; a pending paste goes too.
  void close();
  const velmorEntry* entry() const { return entry_ ? &*entry_ : nullptr; }
  velmorEntry* entry() { return entry_ ? &*entry_ : nullptr; }

  bool editKey(uint64_t keysym, unsigned modifiers);
  // The clipboard's answer to the latest request; ok false when there was none.
  bool pasteText(std::string_view text, bool ok);
  // Places the caret at a character index (from the pointer).
  void selectText(int index, bool extend);
  void dropPaste() { pasteSerial_ = 0; }
  bool pastePending() const { return entry_ && pasteSerial_ == serial_; }

 private:
  bool plainKey(uint64_t keysym, bool shift);
  bool controlKey(uint64_t keysym);
  void commit();

  velmorControls& controls_;
  entryClipboard& clipboard_;
  std::optional<velmorEntry> entry_;
  // Each opened box gets a new serial, so a paste asked for by an earlier
  // box never lands in a later one.
  uint64_t serial_ = 0;
  uint64_t pasteSerial_ = 0;
};

}  // namespace velmor
