// The layout of real controllers, built from what the HID parser makes of
// their descriptors in the shared corpus, and decoding on it without the
// handler: canned values in, events out.
#include "manual_controls/controller_layout.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "manual_controls/report_decoder.h"
#include "tests/handler/dart_side.h"
#include "tests/handler/gamepad_fixture.h"
#include "tests/support/corpus_caps.h"

namespace ostrel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

constexpr Centring kMid = Centring::kMidpoint;
constexpr Centring kFirst = Centring::kFirstSampleDecides;
constexpr int kHat = -1;  // the axis id of the hat
constexpr std::size_t kNoSlot = 0;

// One descriptor as the rules make it from a capability: the usage's axis
// id and centring from the axis table, the range with the unsigned-maximum
// mend, and the value slot of the usage's first descriptor.
struct Expected {
  USAGE usage;
  int32_t axis_id;
  int32_t min;
  int32_t max;
  USHORT bits;
  Centring centring;
  std::size_t slot;
};

void PrintTo(const Expected& e, std::ostream* out) {
  *out << "{usage " << e.usage << ", axis " << e.axis_id << ", " << e.min
       << ".." << e.max << ", " << e.bits << " bits, slot " << e.slot << "}";
}

bool Matches(const AxisDescriptor& d, const Expected& e) {
  const bool hat = e.axis_id == kHat;
  return std::make_tuple(d.usage_page, d.usage, d.axis_id, d.logical_min,
                         d.logical_max, d.bit_size, d.is_hat, d.centring,
                         d.first_of_usage, d.value_slot) ==
         std::make_tuple(kGenericDesktopPage, e.usage, e.axis_id, e.min, e.max,
                         e.bits, hat, e.centring, !hat, hat ? 0 : e.slot);
}

MATCHER_P(Is, expected, ::testing::PrintToString(expected)) {
  return Matches(arg, expected);
}

struct CorpusCase {
  std::string name;  // descriptors/<name>.caps.txt
  std::vector<Expected> axes;
  std::size_t value_slots;
  ULONG button_list_length;
};

void PrintTo(const CorpusCase& c, std::ostream* out) { *out << c.name; }

CorpusCaps ReadCaps(const std::string& name) {
  CorpusCaps caps;
  std::string error;
  EXPECT_TRUE(ReadCorpusCaps(
      std::string(OSTREL_CORPUS_DIR) + "/descriptors/" + name + ".caps.txt",
      &caps, &error))
      << error;
  return caps;
}

ControllerLayout CorpusLayout(const std::string& name) {
  const CorpusCaps caps = ReadCaps(name);
  return BuildControllerLayout(caps.value_caps, caps.max_usage_list_length);
}

class CorpusLayoutTest : public ::testing::TestWithParam<CorpusCase> {};

TEST_P(CorpusLayoutTest, FollowsTheRules) {
  const CorpusCase& c = GetParam();
  const ControllerLayout layout = CorpusLayout(c.name);

  std::vector<::testing::Matcher<const AxisDescriptor&>> matchers;
  for (const Expected& axis : c.axes) matchers.push_back(Is(axis));
  EXPECT_THAT(layout.axes, ElementsAreArray(matchers));
  EXPECT_EQ(layout.value_slots, c.value_slots);
  EXPECT_EQ(layout.button_list_length, c.button_list_length);
}

// Each row follows the capability order of the .caps.txt file; capabilities
// on other pages, and usages the axis table does not list (pointer 0x01,
// slider 0x36), give nothing.
INSTANTIATE_TEST_SUITE_P(
    Corpus, CorpusLayoutTest,
    ::testing::Values(
        CorpusCase{"ds4_usb",
                   {{0x35, 18, 0, 255, 8, kFirst, 0},
                    {0x32, 17, 0, 255, 8, kFirst, 1},
                    {0x31, 1, 0, 255, 8, kMid, 2},
                    {0x30, 0, 0, 255, 8, kMid, 3},
                    {0x39, kHat, 0, 7, 4, kFirst, kNoSlot},
                    {0x34, 12, 0, 255, 8, kMid, 4},
                    {0x33, 11, 0, 255, 8, kMid, 5}},
                   6,
                   14},
        // Declared 0..0xFFFF in two bytes, which the parser reads as 0..-1.
        CorpusCase{"xbox_xinput_hid",
                   {{0x31, 1, 0, 65535, 16, kMid, 0},
                    {0x30, 0, 0, 65535, 16, kMid, 1},
                    {0x34, 12, 0, 65535, 16, kMid, 2},
                    {0x33, 11, 0, 65535, 16, kMid, 3},
                    {0x32, 17, 0, 65535, 16, kFirst, 4},
                    {0x39, kHat, 1, 8, 4, kFirst, kNoSlot}},
                   5,
                   16},
        CorpusCase{"ds3_usb",
                   {{0x35, 18, 0, 255, 8, kFirst, 0},
                    {0x32, 17, 0, 255, 8, kFirst, 1},
                    {0x31, 1, 0, 255, 8, kMid, 2},
                    {0x30, 0, 0, 255, 8, kMid, 3}},
                   4,
                   19},
        CorpusCase{"xbox_one_s_bt",
                   {{0x31, 1, 0, 65535, 16, kMid, 0},
                    {0x30, 0, 0, 65535, 16, kMid, 1},
                    {0x35, 18, 0, 65535, 16, kFirst, 2},
                    {0x32, 17, 0, 65535, 16, kFirst, 3},
                    {0x39, kHat, 1, 8, 4, kFirst, kNoSlot}},
                   4,
                   15},
        CorpusCase{"logitech_wingman_force3d",
                   {{0x31, 1, 0, 255, 8, kMid, 0},
                    {0x30, 0, 0, 255, 8, kMid, 1},
                    {0x39, kHat, 0, 7, 4, kFirst, kNoSlot},
                    {0x35, 18, 0, 255, 8, kFirst, 2}},
                   3,
                   7}),
    CaseName());

// The first descriptor of a usage makes its slot; later ones share it.
TEST(ControllerLayoutTest, LaterDescriptorsOfAUsageShareTheFirstOnesSlot) {
  const ControllerLayout layout = BuildControllerLayout(
      {ValueCap(0x31, 0, 255, 8), ValueCap(0x39, 0, 7, 4),
       ValueCap(0x30, 0, 255, 8), ValueCap(0x31, -127, 127, 8)},
      0);

  ASSERT_EQ(layout.axes.size(), 4u);
  EXPECT_THAT(
      layout.axes,
      ElementsAre(Is(Expected{0x31, 1, 0, 255, 8, kMid, 0}),
                  Is(Expected{0x39, kHat, 0, 7, 4, kFirst, kNoSlot}),
                  Is(Expected{0x30, 0, 0, 255, 8, kMid, 1}), ::testing::_));
  EXPECT_EQ(layout.axes[3].value_slot, 0u);
  EXPECT_FALSE(layout.axes[3].first_of_usage);
  EXPECT_EQ(layout.value_slots, 2u);
}

// The extended stream's axes of real controllers: their page, usage, id,
// range, data index and centring, in capability order.
struct ExpectedExtended {
  USAGE page;
  USAGE usage;
  int32_t axis_id;
  int32_t max;
  USHORT data_index;
  Centring centring;
};

void PrintTo(const ExpectedExtended& e, std::ostream* out) {
  *out << "{page " << e.page << ", usage " << e.usage << ", axis " << e.axis_id
       << ", 0.." << e.max << ", data index " << e.data_index << "}";
}

MATCHER_P(IsExtended, e, ::testing::PrintToString(e)) {
  return std::make_tuple(arg.usage_page, arg.usage, arg.axis_id,
                         arg.logical_min, arg.logical_max, arg.data_index,
                         arg.centring, arg.extended, arg.is_hat) ==
         std::make_tuple(e.page, e.usage, e.axis_id, 0, e.max, e.data_index,
                         e.centring, true, false);
}

struct ExtendedCorpusCase {
  std::string name;  // descriptors/<name>.caps.txt
  std::vector<ExpectedExtended> axes;
};
void PrintTo(const ExtendedCorpusCase& c, std::ostream* out) { *out << c.name; }

class CorpusExtendedAxesTest
    : public ::testing::TestWithParam<ExtendedCorpusCase> {};

TEST_P(CorpusExtendedAxesTest, FollowTheTable) {
  const ControllerLayout layout = CorpusLayout(GetParam().name);
  std::vector<::testing::Matcher<const AxisDescriptor&>> matchers;
  for (const ExpectedExtended& axis : GetParam().axes) {
    matchers.push_back(IsExtended(axis));
  }
  EXPECT_THAT(layout.extended_axes, ElementsAreArray(matchers));
}

constexpr Centring kMin = Centring::kMinimum;

INSTANTIATE_TEST_SUITE_P(
    Corpus, CorpusExtendedAxesTest,
    ::testing::Values(
        // Triggers on the Simulation page: Brake, then Accelerator.
        ExtendedCorpusCase{
            "xbox_one_s_bt",
            {{0x02, 0xC5, 23, 1023, 4, kMin}, {0x02, 0xC4, 22, 1023, 5, kMin}}},
        ExtendedCorpusCase{"logitech_wingman_force3d",
                           {{0x01, 0x36, 19, 255, 12, kMin}}},
        ExtendedCorpusCase{"frtec_raptor_mach2",
                           {{0x01, 0x36, 19, 1023, 6, kMin}}},
        // A Simulation rudder and throttle.
        ExtendedCorpusCase{
            "saitek_gamepad_ff",
            {{0x02, 0xBA, 20, 255, 2, kMid}, {0x02, 0xBB, 19, 255, 3, kMin}}},
        ExtendedCorpusCase{"ds4_usb", {}}),
    CaseName());

// Events as the Dart side would decode them.
class RecordedEvents : public InputEvents {
 public:
  void SendAxisEvent(int32_t device_id, int32_t axis_id,
                     double value) override {
    events.push_back(Axis(device_id, axis_id, value));
  }
  void SendButtonEvent(int32_t device_id, int32_t key_code,
                       bool pressed) override {
    events.push_back(pressed ? Down(device_id, key_code)
                             : Up(device_id, key_code));
  }
  std::vector<Event> Take() { return std::exchange(events, {}); }

  std::vector<Event> events;
};

// Canned values by usage; usages not given are not in the report.
class CannedValues final : public ReportValues {
 public:
  CannedValues(std::vector<std::pair<USAGE, ULONG>> by_usage,
               std::vector<USAGE> buttons = {})
      : by_usage_(std::move(by_usage)), buttons_(std::move(buttons)) {}

  bool AxisValue(const AxisDescriptor& axis, ULONG* raw) override {
    for (const auto& [usage, value] : by_usage_) {
      if (usage != axis.usage) continue;
      *raw = value;
      return true;
    }
    return false;
  }
  bool HeldButtons(ULONG, std::vector<USAGE>& held) override {
    held = buttons_;
    return true;
  }

 private:
  std::vector<std::pair<USAGE, ULONG>> by_usage_;
  std::vector<USAGE> buttons_;
};

// One report of canned values through DecodeReport.
bool Decode(CannedValues values, const ControllerLayout& layout,
            int32_t device_id, DecodingState& state, InputEvents& events) {
  std::vector<USAGE> held;
  ReportValues& any_values = values;
  return DecodeReport(any_values, layout, device_id, state, events, held);
}

// A DualShock 4 over USB: the sticks rest at 128, the triggers at 0, the
// hat at 8 (null).
TEST(ReportDecoderTest, DecodesADualShock4FromItsCorpusLayout) {
  const ControllerLayout layout = CorpusLayout("ds4_usb");
  DecodingState state(layout);
  RecordedEvents events;
  const std::vector<std::pair<USAGE, ULONG>> rest = {
      {0x30, 128}, {0x31, 128}, {0x32, 0}, {0x33, 128},
      {0x34, 128}, {0x35, 0},   {0x39, 8}};
  EXPECT_TRUE(Decode(CannedValues(rest), layout, 3, state, events));
  EXPECT_THAT(events.Take(), IsEmpty());  // the baseline

  const std::vector<std::pair<USAGE, ULONG>> moved = {
      {0x30, 255}, {0x31, 128}, {0x32, 0}, {0x33, 0},
      {0x34, 128}, {0x35, 255}, {0x39, 3}};
  EXPECT_TRUE(Decode(CannedValues(moved, {2, 10}), layout, 3, state, events));

  // Capability order: Rz, Z, Y, X, hat, Ry, Rx; then buttons by usage.
  EXPECT_THAT(
      events.Take(),
      ElementsAre(Axis(3, 18, 1.0), Axis(3, 0, 1.0), Down(3, 20), Down(3, 22),
                  Axis(3, 11, -1.0), Down(3, 97), Down(3, 108)));

  // The same values again change nothing.
  EXPECT_FALSE(Decode(CannedValues(moved, {2, 10}), layout, 3, state, events));
  EXPECT_THAT(events.Take(), IsEmpty());
}

// What a removal releases: only what the Dart side has heard of. An axis
// the device never reported (another report ID, say) was never heard of, and
// a centred one would otherwise be sent to rest from its unset value (-1).
struct ReleaseCase {
  std::string name;
  std::vector<std::pair<USAGE, ULONG>> baseline;
  std::vector<std::pair<USAGE, ULONG>> later;
  std::vector<Event> released;
};

void PrintTo(const ReleaseCase& c, std::ostream* out) { *out << c.name; }

class ReleaseTest : public ::testing::TestWithParam<ReleaseCase> {};

TEST_P(ReleaseTest, ReleasesWhatWasHeard) {
  const ReleaseCase& c = GetParam();
  // X and Y (centred), Z (trigger) and the hat, 8-bit 0..255 and 0..7.
  const ControllerLayout layout = BuildControllerLayout(
      {ValueCap(0x30, 0, 255, 8), ValueCap(0x31, 0, 255, 8),
       ValueCap(0x32, 0, 255, 8), ValueCap(0x39, 0, 7, 4)},
      4);
  DecodingState state(layout);
  RecordedEvents events;
  Decode(CannedValues(c.baseline), layout, 0, state, events);
  Decode(CannedValues(c.later, {1}), layout, 0, state, events);
  events.Take();

  SendReleases(layout, state, 0, events);

  EXPECT_THAT(events.Take(), ElementsAreArray(c.released));
}

INSTANTIATE_TEST_SUITE_P(
    Removal, ReleaseTest,
    ::testing::Values(
        ReleaseCase{"never reported axes stay silent",
                    {{0x30, 128}},
                    {{0x30, 255}},
                    {Up(0, 96), Axis(0, 0, 0.0)}},
        ReleaseCase{"an axis first reported after the baseline is released",
                    {{0x30, 128}},
                    {{0x30, 128}, {0x31, 0}, {0x39, 0}},
                    {Up(0, 19), Up(0, 96), Axis(0, 1, 0.0)}},
        ReleaseCase{"axes at rest stay silent",
                    {{0x30, 128}, {0x31, 128}, {0x32, 0}},
                    {{0x30, 128}, {0x31, 128}, {0x32, 1}},
                    {Up(0, 96)}}),
    CaseName());

TEST(ReportDecoderTest, NothingIsReleasedBeforeTheFirstReport) {
  const ControllerLayout layout =
      BuildControllerLayout({ValueCap(0x30, 0, 255, 8)}, 4);
  const DecodingState state(layout);
  RecordedEvents events;

  SendReleases(layout, state, 0, events);

  EXPECT_THAT(events.Take(), IsEmpty());
}

}  // namespace
}  // namespace ostrel::test
