/*
 * Tests the value box without a window or a host: keys go straight to valueEntry, a fake clipboard
 * counts paste requests, and a recording object keeps the edits that would reach the host. The
 * first tests cover the free functions for pasted text and typed numbers; the others share a
 * fixture that joins a processor's parameters, the controls and the box. A paste is played in two
 * steps, Ctrl+V and then a direct call of pasteText(), so that a test can act in between.
 */
#include "plugins/filter/velmor/editor_text_linux.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "plugins/filter/velmor/editor_test_edits.h"
#include "plugins/filter/velmor/processor.h"

namespace velmor {
namespace {

using testing::balanced;
using testing::editCall;
using testing::recordingEdits;

// The same keysyms as in the implementation, whose constants are local to its source file. kF1 is
// a key the box has no use for.
constexpr uint64_t kBackSpace = 0xFF08, kReturn = 0xFF0D, kEscape = 0xFF1B, kHome = 0xFF50,
                   kLeft = 0xFF51, kRight = 0xFF53, kEnd = 0xFF57, kKeypadEnter = 0xFF8D,
                   kDelete = 0xFFFF, kF1 = 0xFFBE;

TEST(PastedText, FirstLineMadePrintable) {
  // Some literals are split because a hex escape takes in all hex digits that follow it: "\xA9"
  // and "2" written together would be one escape. The length of 5 keeps the zero byte inside its
  // string, which would otherwise end there.
  struct Case {
    std::string in;
    int limit;
    std::string out;
  } cases[] = {
      {"12\n34", 63, "12"},
      {"12\r\n34", 63, "12"},
      {"1\xC3\xA9" "2", 63, "1?2"},             // é
      {"\t", 63, " "},
      {"a\xC2\xA0" "b\xE2\x80\x83" "c", 63, "a b c"},  // no-break space, em space
      {"\xE2\x82\xAC", 63, "?"},                  // €
      {"\xFF" "a\xC3", 63, "?a?"},                // malformed bytes
      {"\xC0\xB1", 63, "??"},                     // overlong
      {std::string("ab\0cd", 5), 63, "ab"},
      {"abcdef", 3, "abc"},
      {"abc", 0, ""},
      {"", 63, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(velmorPastedText(c.in, c.limit), c.out) << c.in;
}

TEST(TextValue, UnitsSuffixesAndNumbers) {
  processor p;
  // Order texts go through the parameter's own parser, so the test needs the real parameter of a
  // processor.
  const korvax::param::Parameter& order = *p.GetParameters()->Get(kOrderID);
  struct Case {
    int id;
    std::string text;
    std::optional<double> plain;
  } cases[] = {
      {kFrequencyColumn, "1.5 kHz", 1500},
      {kFrequencyColumn, "2K", 2048},
      {kFrequencyColumn, "440", 440},
      {kFrequencyColumn, "  440 Hz ", 440},
      {kFrequencyColumn, "440hz", std::nullopt},
      {kFrequencyColumn, "30000 Hz", 30000},
      {kFrequencyColumn, "-5", -5},
      {kFrequencyColumn, "1e3", 1000},
      {kFrequencyColumn, "0x1p4", 16},
      {kFrequencyColumn, "-0x1.8p1 k", -3000},
      {kFrequencyColumn, "0x", std::nullopt},
      {kFrequencyColumn, "1e999", std::nullopt},
      {kFrequencyColumn, "inf", std::nullopt},
      {kFrequencyColumn, "nan", std::nullopt},
      {kFrequencyColumn, "k", std::nullopt},
      {kFrequencyColumn, "", std::nullopt},
      {kFrequencyColumn, "1 Oct", std::nullopt},
      {kBandwidthColumn, "0.5 Oct", 0.5},
      {kBandwidthColumn, "0.05", 0.05},
      {kBandwidthColumn, "2k", std::nullopt},
      {kBandwidthColumn, "2 Hz", std::nullopt},
      {kBandwidthColumn, "abc", std::nullopt},
      // Order is typed as the displayed filter order: two per section.
      {kOrderColumn, "6", 3},
      {kOrderColumn, " 0 ", 0},
      {kOrderColumn, "8", 4},
      {kOrderColumn, "5", 2.5},
      {kOrderColumn, "20", 4},
      {kOrderColumn, "four", std::nullopt},
  };
  // Values outside a column's range, such as 30000 or -5 for Frequency, come back unchanged,
  // because the clamping happens only on commit. Order differs: its value passes through the
  // normalised one, so "20" already gives 4 here.
  for (const Case& c : cases) {
    const std::optional<double> v = textValue(c.id, c.text, order);
    // Stops at a mismatch, so that c.plain is read below only when it holds a value.
    ASSERT_EQ(v.has_value(), c.plain.has_value()) << c.id << " " << c.text;
    if (v) {
      EXPECT_DOUBLE_EQ(*v, *c.plain) << c.id << " " << c.text;
    }
  }
}

// Never answers a request by itself; a test plays the answer by calling pasteText(). With accept
// false a copy is refused and not recorded, as if the window were closed.
class fakeClipboard final : public entryClipboard {
 public:
  std::vector<std::string> copied;
  int requests = 0;
  bool accept = true;
  bool CopyToClipboard(const std::string& text) override {
    if (accept) copied.push_back(text);
    return accept;
  }
  void RequestPaste() override { ++requests; }
};

// The members depend on those above them: edits and controls use the parameters of p, and box
// refers to controls and clipboard. Their order must stay, since members are built from top to
// bottom.
struct EntryTest : ::testing::Test {
  processor p;
  recordingEdits edits{*p.GetParameters()};
  velmorControls controls{edits,
                          {p.GetParameters()->Get(kFrequencyID), p.GetParameters()->Get(kOrderID),
                           p.GetParameters()->Get(kBandwidthID)}};
  fakeClipboard clipboard;
  valueEntry box{controls, clipboard};

  EntryTest() { controls.attachControls(); }
  // Valid only while a box is open, because entry() answers null after Enter or Escape.
  const velmorEntry& e() { return *box.entry(); }
  // Printable ASCII characters have keysyms equal to their codes, so a string can be sent byte by
  // byte.
  void type(const std::string& s) {
    for (char c : s) box.editKey(static_cast<unsigned char>(c), 0);
  }
  void shift(uint64_t key) { box.editKey(key, kShiftMask); }
  void control(char key) { box.editKey(static_cast<unsigned char>(key), kControlMask); }
  double normalized(uint32_t id) { return p.GetParameters()->Get(id)->GetNormalized(); }
};

TEST_F(EntryTest, TypedFrequencyReplacesTheSelectionAndApplies) {
  box.open(kFrequencyColumn, "200 Hz");
  EXPECT_EQ(e().selection(), std::make_pair(0, 6));
  // open() selects the whole label, so the first character typed replaces all of it.
  type("1");
  EXPECT_EQ(e().text, "1");
  type("k");
  EXPECT_TRUE(box.editKey(kReturn, 0));
  EXPECT_EQ(box.entry(), nullptr);
  // "1k" stands for 1000 Hz, and the host is sent the normalised value, not the plain one.
  const double expected = p.GetParameters()->Get(kFrequencyID)->Normalize(1000);
  EXPECT_EQ(edits.calls, (std::vector<editCall>{
                             {editCall::Begin, 0}, {editCall::Perform, 0, expected}, {editCall::End, 0}}));
}

// The bandwidth limit is written as 0.1f widened to double because that differs slightly from 0.1,
// and the values are compared exactly. The Escape case holds a text that would parse, so it shows
// that cancelling sends nothing.
TEST_F(EntryTest, CommitClampsAndRefusesWhatDoesNotParse) {
  struct Case {
    int id;
    std::string text;
    uint64_t key;
    std::optional<double> normalized;  // none: nothing is sent
  } cases[] = {
      {kFrequencyColumn, "30000 Hz", kReturn, 1.0},
      {kBandwidthColumn, "0.05", kKeypadEnter,
       p.GetParameters()->Get(kBandwidthID)->Normalize(static_cast<double>(0.1f))},
      {kBandwidthColumn, "abc", kReturn, std::nullopt},
      {kBandwidthColumn, "1 Oct", kEscape, std::nullopt},
      // Typed filter order 6 is three sections; 5 is 2.5, which goes to the
      // even count.
      {kOrderColumn, "6", kReturn, 0.75},
      {kOrderColumn, "5", kReturn, 0.5},
      {kOrderColumn, "-4", kReturn, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The order cases expect 0.75, 0.5 and 0.0, so starting from 0.25 makes each of them a real
    // change. The parameter is set directly, and the record is cleared after it.
    p.GetParameters()->Get(kOrderID)->SetNormalized(0.25);
    edits.calls.clear();
    // The "x" is selected on opening and so vanishes with the first character typed.
    box.open(c.id, "x");
    type(c.text);
    box.editKey(c.key, 0);
    EXPECT_EQ(box.entry(), nullptr);
    if (!c.normalized) {
      EXPECT_TRUE(edits.calls.empty());
      continue;
    }
    ASSERT_EQ(edits.calls.size(), 3u);
    // The middle one of the three calls carries the value; balanced() checks the begin and end
    // around it.
    EXPECT_EQ(edits.calls[1], (editCall{editCall::Perform, static_cast<uint32_t>(c.id), *c.normalized}));
    EXPECT_TRUE(balanced(edits.calls));
  }
}

TEST_F(EntryTest, CaretAndSelectionKeys) {
  box.open(kFrequencyColumn, "200 Hz");
  box.editKey(kEnd, 0);
  shift(kLeft);
  shift(kLeft);
  // End dropped the initial selection with the caret at 6; two steps left with Shift move the
  // caret to 4 and leave the anchor at 6.
  EXPECT_EQ(e().selection(), std::make_pair(4, 6));
  box.editKey(kDelete, 0);
  EXPECT_EQ(e().text, "200 ");

  box.editKey(kHome, 0);
  shift(kRight);
  shift(kRight);
  box.editKey(kRight, 0);  // collapses to the right end, no further
  EXPECT_EQ(e().caret, 2);
  EXPECT_EQ(e().anchor, 2);
  // Selects 2 to 4 of "200 ", so the plain Left that follows has a left end at 2 to collapse to.
  shift(kEnd);
  box.editKey(kLeft, 0);  // collapses to the left end
  EXPECT_EQ(e().caret, 2);
  EXPECT_EQ(e().anchor, 2);
  // With the caret at 2 this removes the second character, turning "200 " into "20 " with the
  // caret at 1.
  box.editKey(kBackSpace, 0);
  EXPECT_EQ(e().text, "20 ");
  EXPECT_EQ(e().caret, 1);

  // At the edges nothing is deleted and the caret stays inside the text.
  box.editKey(kHome, 0);
  box.editKey(kBackSpace, 0);
  box.editKey(kLeft, 0);
  EXPECT_EQ(e().text, "20 ");
  EXPECT_EQ(e().caret, 0);
  box.editKey(kEnd, 0);
  box.editKey(kDelete, 0);
  box.editKey(kRight, 0);
  EXPECT_EQ(e().text, "20 ");
  EXPECT_EQ(e().caret, 3);

  // With everything selected, the first keypad key replaces the text, which leaves just the five
  // typed characters: 4, point, 5, plus and minus.
  control('a');
  EXPECT_EQ(e().selection(), std::make_pair(0, 3));
  // Keypad keys type their characters; keys without one only repaint.
  for (uint64_t key : {0xFFB4ull, 0xFFAEull, 0xFFB5ull, 0xFFABull, 0xFFADull}) box.editKey(key, 0);
  EXPECT_TRUE(box.editKey(kF1, 0));
  // The low 32 bits of this keysym are 0x41, the code of 'A'. It must type nothing, which the text
  // check below confirms.
  EXPECT_TRUE(box.editKey(0x100000041ull, 0));
  EXPECT_EQ(e().text, "4.5+-");
}

TEST_F(EntryTest, TheTextNeverExceeds63Bytes) {
  box.open(kBandwidthColumn, std::string(62, '1'));
  box.editKey(kEnd, 0);
  // The '2' brings the text to 63 bytes and the '3' would make 64, so it is refused.
  type("23");
  EXPECT_EQ(e().text, std::string(62, '1') + "2");
  box.editKey(kLeft, 0);
  // The limit holds in the middle of the text as well, and a refused character does not move the
  // caret from 62.
  type("4");
  EXPECT_EQ(e().text.size(), 63u);
  EXPECT_EQ(e().caret, 62);
}

TEST_F(EntryTest, CopyAndCut) {
  box.open(kFrequencyColumn, "200 Hz");
  box.editKey(kEnd, 0);
  EXPECT_FALSE(box.editKey('x', kControlMask));  // empty selection: nothing copied or cut
  EXPECT_TRUE(clipboard.copied.empty());
  shift(kLeft);
  shift(kLeft);
  // Copying answers false because the panel looks the same afterwards, while a successful cut
  // answers true.
  EXPECT_FALSE(box.editKey('c', kControlMask));
  EXPECT_EQ(e().text, "200 Hz");
  clipboard.accept = false;
  control('X');
  EXPECT_EQ(e().text, "200 Hz");  // a refused copy cuts nothing
  clipboard.accept = true;
  EXPECT_TRUE(box.editKey('X', kControlMask));
  EXPECT_EQ(e().text, "200 ");
  // One "Hz" comes from the copy and one from the accepted cut; the refused cut left no entry.
  EXPECT_EQ(clipboard.copied, (std::vector<std::string>{"Hz", "Hz"}));
}

TEST_F(EntryTest, PasteReplacesTheSelectionWithinTheRoomLeft) {
  box.open(kFrequencyColumn, std::string(58, '1') + " Hz");
  shift(kLeft);  // selects the whole text but one byte... then keep 2 selected
  box.editKey(kEnd, 0);
  shift(kLeft);
  shift(kLeft);
  control('v');
  EXPECT_EQ(clipboard.requests, 1);
  EXPECT_TRUE(box.pastePending());
  EXPECT_TRUE(box.pasteText("123456\nsecond line", true));
  // 61 bytes with 2 selected leave room for four.
  EXPECT_EQ(e().text, std::string(58, '1') + " 1234");
  // 58 ones, a space and the four pasted characters make 63, with the caret behind them.
  EXPECT_EQ(e().caret, 63);
  EXPECT_FALSE(box.pastePending());
  // A second answer, or one without a request, changes nothing.
  EXPECT_FALSE(box.pasteText("9", true));
  EXPECT_EQ(e().text.size(), 63u);
}

// Each case opens a box, asks for a paste, does one thing and then delivers the answer "7". The
// new box has the same label and selection as the old one, so only its serial number can tell the
// two apart.
TEST_F(EntryTest, APendingPasteIsDroppedByAnythingThatChangesTheBox) {
  struct Case {
    const char* name;
    std::function<void(EntryTest&)> between;
    bool pasted;
  } cases[] = {
      {"nothing", [](EntryTest&) {}, true},
      {"a key without effect", [](EntryTest& t) { t.box.editKey(kF1, 0); }, true},
      {"copy", [](EntryTest& t) { t.control('c'); }, true},
      {"a typed character", [](EntryTest& t) { t.type("5"); }, false},
      {"a caret move", [](EntryTest& t) { t.box.editKey(kHome, 0); }, false},
      {"cancel", [](EntryTest& t) { t.box.editKey(kEscape, 0); }, false},
      {"commit", [](EntryTest& t) { t.box.editKey(kReturn, 0); }, false},
      {"pointer selection", [](EntryTest& t) { t.box.selectText(6, false); }, false},
      {"a new box", [](EntryTest& t) { t.box.open(kFrequencyColumn, "200 Hz"); }, false},
      {"the answer failed", [](EntryTest& t) { t.box.pasteText("", false); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh box for each case, so a request left over from the case before cannot count.
    box.open(kFrequencyColumn, "200 Hz");
    control('v');
    c.between(*this);
    const bool repainted = box.pasteText("7", true);
    EXPECT_EQ(repainted, c.pasted);
    if (c.pasted) {
      // The label was still fully selected, so an accepted paste leaves only the "7".
      EXPECT_EQ(e().text, "7");
    } else if (box.entry()) {
      EXPECT_NE(e().text, "7");
    }
  }
}

TEST_F(EntryTest, PasteIsIgnoredDuringAHostNotification) {
  box.open(kBandwidthColumn, "1.4 Oct");
  control('v');
  // The drag is on Frequency while the box belongs to Bandwidth, so the edit itself has no reason
  // to touch the box.
  ASSERT_TRUE(controls.startDial(kFrequencyColumn, 50));
  // Runs inside PerformEdit(), while the controls are still notifying the host. pasteText() must
  // refuse there, although a request is pending and the answer is good.
  edits.during[editCall::Perform] = [&] { EXPECT_FALSE(box.pasteText("3", true)); };
  controls.moveDial(34, 0, false, false);
  controls.endEdit();
  EXPECT_EQ(e().text, "1.4 Oct");
}

}  // namespace
}  // namespace velmor
