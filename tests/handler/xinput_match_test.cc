// Matching a raw-input Xbox pad to its XInput slot, on recorded pairs of
// what each side showed, report by report.
#include "manual_controls/xinput_match.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/handler/gamepad_fixture.h"

namespace ostrel::test {
namespace {

// The bit values XInput's wButtons uses for A and B (PadViewTest below sets 0x1000 as A), so
// Holding(kA) presses the same button on both the seen view and a slot.
constexpr WORD kA = 0x1000;
constexpr WORD kB = 0x2000;

// Builders for the views in the table: an idle pad, one holding the given buttons, and one whose
// left stick is fully up. Each leaves every other field at PadView's default.
PadView Idle() { return PadView{}; }
PadView Holding(WORD buttons) {
  PadView view;
  view.buttons = buttons;
  return view;
}
PadView LeftStickUp() {
  PadView view;
  view.left_y = 1.0;
  return view;
}

// One report. `pad` is the raw-input pad that sent it, `seen` is what that report showed, and
// `slots` is what the four XInput slots showed at that moment, with kNone for an empty slot.
struct Step {
  std::int32_t pad;
  PadView seen;
  XInputMatcher::Slots slots;
  int slot;         // expected matched slot, -1 for none
  bool use_xinput;  // expected: this report's triggers from XInput
};

// The steps run in order through one matcher, so a match, a mismatch count or a blocking pad
// carries from one step into the next.
struct MatchCase {
  std::string name;
  std::vector<Step> steps;
  // After the step of this index, the pad of that step is removed.
  int forget_after = -1;
};

// Makes gtest print a case by its name instead of by its bytes.
void PrintTo(const MatchCase& c, std::ostream* out) { *out << c.name; }

class XInputMatchTest : public ::testing::TestWithParam<MatchCase> {};

// A single matcher lives across all steps of a case. Each expectation therefore checks the outcome
// given the whole history so far, not the step on its own.
TEST_P(XInputMatchTest, TakesOnlyCertainMatches) {
  XInputMatcher matcher;
  const MatchCase& c = GetParam();
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    const Step& step = c.steps[i];
    // The outcome gives the matched slot, or -1 for none, and whether this report's triggers come
    // from XInput. A match can stand with use_xinput false while the pad disagrees with its slot.
    const XInputMatcher::Outcome outcome =
        matcher.Observe(step.pad, step.seen, step.slots);
    EXPECT_EQ(outcome.slot, step.slot) << "step " << i;
    EXPECT_EQ(outcome.use_xinput, step.use_xinput) << "step " << i;
    // The pad is forgotten only after this step's outcome is checked. With the default of -1,
    // which no index equals, nothing is forgotten.
    if (static_cast<int>(i) == c.forget_after) matcher.Forget(step.pad);
  }
}

// A short name so that the four-slot lists in the table stay readable.
const std::nullopt_t kNone = std::nullopt;

// Take "a match lost after five mismatches" as an example. Two idle reports match slot 0. The next
// four reports hold A while the slot is idle, so they keep slot 0 with use_xinput false. The fifth
// drops the match to -1. Two more agreeing reports take slot 0 again.
INSTANTIATE_TEST_SUITE_P(
    Pairs, XInputMatchTest,
    ::testing::Values(
        MatchCase{"one free slot: taken on the second report that agrees",
                  {{0, Idle(), {kNone, Idle(), kNone, kNone}, -1, false},
                   {0, Idle(), {kNone, Idle(), kNone, kNone}, 1, true}}},
        MatchCase{"a slot that disagrees is not taken",
                  {{0, Idle(), {Holding(kA), kNone, kNone, kNone}, -1, false},
                   {0, Idle(), {Holding(kA), kNone, kNone, kNone}, -1, false}}},
        MatchCase{
            "two identical idle pads match nothing until one moves",
            {{0, Idle(), {Idle(), Idle(), kNone, kNone}, -1, false},
             {1, Idle(), {Idle(), Idle(), kNone, kNone}, -1, false},
             {0, Idle(), {Idle(), Idle(), kNone, kNone}, -1, false},
             {1, Idle(), {Idle(), Idle(), kNone, kNone}, -1, false},
             {0, Holding(kB), {Idle(), Holding(kB), kNone, kNone}, -1, false},
             {0, Holding(kB), {Idle(), Holding(kB), kNone, kNone}, 1, true},
             // With pad 0 in slot 1, pad 1 and slot 0 are the last pair.
             {1, Idle(), {Idle(), Holding(kB), kNone, kNone}, -1, false},
             {1, Idle(), {Idle(), Holding(kB), kNone, kNone}, 0, true}}},
        // Two pads idle in their slots while only one of them is seen yet:
        // either slot could be this pad's, and taking one could read the
        // other pad's triggers.
        MatchCase{"two free slots that both fit match neither",
                  {{0, Idle(), {Idle(), kNone, Idle(), kNone}, -1, false},
                   {0, Idle(), {Idle(), kNone, Idle(), kNone}, -1, false},
                   {0, Idle(), {Idle(), kNone, Idle(), kNone}, -1, false}}},
        MatchCase{"another unmatched pad that fits the slot blocks the match",
                  {{1, Idle(), {Idle(), kNone, kNone, kNone}, -1, false},
                   {0, Idle(), {Idle(), kNone, kNone, kNone}, -1, false},
                   {0, Idle(), {Idle(), kNone, kNone, kNone}, -1, false}}},
        MatchCase{
            "a button held from the start singles out its slot",
            {{0, Holding(kA), {Idle(), kNone, Holding(kA), kNone}, -1, false},
             {0, Holding(kA), {Idle(), kNone, Holding(kA), kNone}, 2, true}}},
        MatchCase{"sticks count: a stick pushed up on both sides",
                  {{0,
                    LeftStickUp(),
                    {Idle(), LeftStickUp(), kNone, kNone},
                    -1,
                    false},
                   {0,
                    LeftStickUp(),
                    {Idle(), LeftStickUp(), kNone, kNone},
                    1,
                    true}}},
        MatchCase{"a match lost after five mismatches and found again",
                  {{0, Idle(), {Idle(), kNone, kNone, kNone}, -1, false},
                   {0, Idle(), {Idle(), kNone, kNone, kNone}, 0, true},
                   {0, Holding(kA), {Idle(), kNone, kNone, kNone}, 0, false},
                   {0, Holding(kA), {Idle(), kNone, kNone, kNone}, 0, false},
                   {0, Holding(kA), {Idle(), kNone, kNone, kNone}, 0, false},
                   {0, Holding(kA), {Idle(), kNone, kNone, kNone}, 0, false},
                   {0, Holding(kA), {Idle(), kNone, kNone, kNone}, -1, false},
                   {0, Idle(), {Idle(), kNone, kNone, kNone}, -1, false},
                   {0, Idle(), {Idle(), kNone, kNone, kNone}, 0, true}}},
        MatchCase{"one agreeing report resets the mismatch count",
                  {{0, Idle(), {Idle(), kNone, kNone, kNone}, -1, false},
                   {0, Idle(), {Idle(), kNone, kNone, kNone}, 0, true},
                   {0, Holding(kA), {Idle(), kNone, kNone, kNone}, 0, false},
                   {0, Holding(kA), {Idle(), kNone, kNone, kNone}, 0, false},
                   {0, Holding(kA), {Idle(), kNone, kNone, kNone}, 0, false},
                   {0, Holding(kA), {Idle(), kNone, kNone, kNone}, 0, false},
                   {0, Idle(), {Idle(), kNone, kNone, kNone}, 0, true},
                   {0, Holding(kA), {Idle(), kNone, kNone, kNone}, 0, false}}},
        MatchCase{"a slot that disconnects drops the match at once",
                  {{0, Idle(), {Idle(), kNone, kNone, kNone}, -1, false},
                   {0, Idle(), {Idle(), kNone, kNone, kNone}, 0, true},
                   {0, Idle(), {kNone, kNone, kNone, kNone}, -1, false}}},
        MatchCase{"a slot is never given to two pads",
                  {{0, Idle(), {Idle(), kNone, kNone, kNone}, -1, false},
                   {0, Idle(), {Idle(), kNone, kNone, kNone}, 0, true},
                   {1, Idle(), {Idle(), kNone, kNone, kNone}, -1, false},
                   {1, Idle(), {Idle(), kNone, kNone, kNone}, -1, false}}},
        MatchCase{"a forgotten pad frees its slot",
                  {{0, Idle(), {Idle(), kNone, kNone, kNone}, -1, false},
                   {0, Idle(), {Idle(), kNone, kNone, kNone}, 0, true},
                   {1, Idle(), {Idle(), kNone, kNone, kNone}, -1, false},
                   {1, Idle(), {Idle(), kNone, kNone, kNone}, 0, true}},
                  1}),
    CaseName());

// The two views of one pad: XInput's Y axes point up, the HID
// collection's down; Guide is XInput's alone.
TEST(PadViewTest, BothSidesOfOnePadAgree) {
  // The HID view is built from a button mask, where bit n-1 stands for button n, a hat value and
  // four stick values. Guide is set only on the XInput side, and SameView must still hold.
  XINPUT_GAMEPAD gamepad{};
  // A, Back, up-right on the D-pad and Guide; left stick up, right stick
  // left.
  gamepad.wButtons = 0x1000 | 0x0020 | 0x0001 | 0x0008 | 0x0400;
  gamepad.sThumbLY = 32767;
  gamepad.sThumbRX = -32768;
  // XInput's left stick at 32767 points up. The HID side shows this as -1.0 on its second stick
  // value.
  const PadView xinput = ViewOfXInput(gamepad);
  // HID: button 1 (A), button 7 (Back), hat 1 (up-right), Y at -1 (up).
  const PadView hid = ViewOfHid(0x001 | 0x040, 1, 0.0, -1.0, -1.0, 0.0);
  EXPECT_TRUE(SameView(xinput, hid));

  // Same buttons and hat, but the left Y is not flipped. This must differ, which shows that
  // SameView compares the Y axes after the flip.
  const PadView hid_y_unflipped =
      ViewOfHid(0x001 | 0x040, 1, 0.0, 1.0, -1.0, 0.0);
  EXPECT_FALSE(SameView(xinput, hid_y_unflipped));
  // Only the hat differs, 2 instead of 1, so the D-pad direction takes part in the comparison.
  const PadView hid_other_hat =
      ViewOfHid(0x001 | 0x040, 2, 0.0, -1.0, -1.0, 0.0);
  EXPECT_FALSE(SameView(xinput, hid_other_hat));
}

}  // namespace
}  // namespace ostrel::test
