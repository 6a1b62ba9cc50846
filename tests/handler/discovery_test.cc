// Device discovery: the layout built from value capabilities, the button
// list length, and device ids across failed attempts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/handler/gamepad_fixture.h"

// Found by argument-dependent lookup, so they live with AxisDescriptor.
bool operator==(const AxisDescriptor& a, const AxisDescriptor& b) {
  // Equality compares the fields named in this tuple one by one; a field not named here is not
  // compared.
  const auto fields = [](const AxisDescriptor& d) {
    return std::make_tuple(d.usage, d.logical_min, d.logical_max, d.bit_size,
                           d.axis_id, d.is_hat, d.centring);
  };
  return fields(a) == fields(b);
}

void PrintTo(const AxisDescriptor& a, std::ostream* out) {
  *out << "{usage 0x" << std::hex << a.usage << std::dec << ", "
       << a.logical_min << ".." << a.logical_max << ", " << a.bit_size
       << " bits, axis " << a.axis_id << (a.is_hat ? ", hat" : "")
       << (a.centring == Centring::kMidpoint ? ", centred" : "") << "}";
}

namespace ostrel::test {
namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// `centred`: read around the midpoint from the start, else the first sample
// decides.
AxisDescriptor Descriptor(USAGE usage, int32_t min, int32_t max, USHORT bits,
                          int32_t axis_id, bool hat, bool centred) {
  // Fields not set here keep AxisDescriptor's defaults, so the expected values compare only on
  // what the tuple in operator== covers.
  AxisDescriptor axis;
  axis.usage = usage;
  axis.logical_min = min;
  axis.logical_max = max;
  axis.bit_size = bits;
  axis.axis_id = axis_id;
  axis.is_hat = hat;
  axis.centring = centred ? Centring::kMidpoint : Centring::kFirstSampleDecides;
  return axis;
}

struct DiscoveryCase {
  std::string name;
  std::vector<HIDP_VALUE_CAPS> caps;
  std::vector<AxisDescriptor> expected;
};

void PrintTo(const DiscoveryCase& c, std::ostream* out) { *out << c.name; }

class DiscoveryTest : public ::testing::TestWithParam<DiscoveryCase> {};

TEST_P(DiscoveryTest, BuildsDescriptorsInCapabilityOrder) {
  // Only the descriptors built from these capabilities are checked, and in the order the
  // capabilities list them.
  const ControllerLayout layout = BuildControllerLayout(GetParam().caps, 0);

  EXPECT_THAT(layout.axes, ElementsAreArray(GetParam().expected));
}

// The same through the handler, which asks the parser for the capabilities.
TEST_F(GamepadHandlerTest, DiscoveryKeepsTheLayoutOfTheCapabilities) {
  // A two-usage range (X and Y, 8-bit 0..255) plus a 4-bit hat, so three descriptors are expected:
  // one per usage in the range, then the hat.
  ScriptedDevice script;
  script.value_caps = {RangeCap(0x30, 0x31, 0, 255, 8),
                       ValueCap(0x39, 0, 7, 4)};
  const HANDLE device = AddDevice(script);

  const GamepadDevice* record = handler->LookupDevice(device);

  ASSERT_NE(record, nullptr);
  // The handler's record must equal what BuildControllerLayout makes from the same capabilities,
  // which shows the handler passes the parser's list through unchanged.
  EXPECT_THAT(
      record->layout.axes,
      ElementsAreArray(BuildControllerLayout(script.value_caps, 0).axes));
  EXPECT_THAT(record->layout.axes, ::testing::SizeIs(3));
}

// In the case where the maximum is below the minimum, the field width recovers the maximum. A
// 16-bit field's -1 becomes 2^16 - 1 = 65535 and an 8-bit one becomes 255. A 31-bit field's -2
// becomes 2^31 - 2 = INT_MAX - 1, while its minimum -1 stays. Widths 0 and 32 leave -1 unchanged.
INSTANTIATE_TEST_SUITE_P(
    Capabilities, DiscoveryTest,
    ::testing::Values(
        DiscoveryCase{"range 0x30..0x37 keeps the six listed axes",
                      {RangeCap(0x30, 0x37, 0, 255, 8)},
                      {Descriptor(0x30, 0, 255, 8, 0, false, true),
                       Descriptor(0x31, 0, 255, 8, 1, false, true),
                       Descriptor(0x32, 0, 255, 8, 17, false, false),
                       Descriptor(0x33, 0, 255, 8, 11, false, true),
                       Descriptor(0x34, 0, 255, 8, 12, false, true),
                       Descriptor(0x35, 0, 255, 8, 18, false, false)}},
        DiscoveryCase{"range with UsageMax below UsageMin names nothing",
                      {RangeCap(0x35, 0x30, 0, 255, 8)},
                      {}},
        DiscoveryCase{"range up to usage 0xFFFF ends",
                      {RangeCap(0xFFFE, 0xFFFF, 0, 255, 8)},
                      {}},
        DiscoveryCase{"hat switch",
                      {ValueCap(0x39, 0, 7, 4)},
                      {Descriptor(0x39, 0, 7, 4, -1, true, false)}},
        DiscoveryCase{
            "other usage pages",
            {ValueCap(0x30, 0, 255, 8, 0x02), ValueCap(0x31, 0, 255, 8, 0x09),
             RangeCap(0x30, 0x39, 0, 255, 8, 0x05)},
            {}},
        DiscoveryCase{"slider, dial and wheel are no axes",
                      {ValueCap(0x36, 0, 255, 8), ValueCap(0x37, 0, 255, 8),
                       ValueCap(0x38, 0, 255, 8)},
                      {}},
        DiscoveryCase{"a usage named twice gets two descriptors in scan order",
                      {ValueCap(0x31, 0, 255, 8), ValueCap(0x30, 0, 255, 8),
                       ValueCap(0x31, -127, 127, 8)},
                      {Descriptor(0x31, 0, 255, 8, 1, false, true),
                       Descriptor(0x30, 0, 255, 8, 0, false, true),
                       Descriptor(0x31, -127, 127, 8, 1, false, true)}},
        // XInput pads declare 0..0xFFFF in two bytes, read back as 0..-1.
        DiscoveryCase{
            "maximum below minimum is the unsigned value of the field",
            {ValueCap(0x30, 0, -1, 16), RangeCap(0x33, 0x34, 0, -1, 16),
             ValueCap(0x32, 0, -1, 8), ValueCap(0x35, -1, -2, 31)},
            {Descriptor(0x30, 0, 65535, 16, 0, false, true),
             Descriptor(0x33, 0, 65535, 16, 11, false, true),
             Descriptor(0x34, 0, 65535, 16, 12, false, true),
             Descriptor(0x32, 0, 255, 8, 17, false, false),
             Descriptor(0x35, -1, INT_MAX - 1, 31, 18, false, false)}},
        DiscoveryCase{"maximum below minimum without a usable bit size stays",
                      {ValueCap(0x30, 0, -1, 0), ValueCap(0x31, 0, -1, 32)},
                      {Descriptor(0x30, 0, -1, 0, 0, false, true),
                       Descriptor(0x31, 0, -1, 32, 1, false, true)}}),
    CaseName());

TEST_F(GamepadHandlerTest, FailingValueCapsQueryLeavesARecordWithoutAxes) {
  ScriptedDevice script = StandardPad();
  // The query fills nothing and returns an error status, yet a record is still created: it has no
  // axes but keeps StandardPad's button list length of 4.
  script.value_caps_filled = 0;
  script.value_caps_status = HIDP_STATUS_INVALID_PREPARSED_DATA;
  const HANDLE device = AddDevice(script);

  const GamepadDevice* record = handler->LookupDevice(device);

  ASSERT_NE(record, nullptr);
  EXPECT_THAT(record->layout.axes, IsEmpty());
  EXPECT_EQ(record->layout.button_list_length, 4u);
}

TEST_F(GamepadHandlerTest, EntriesTheParserLeftUnfilledArePassedOver) {
  ScriptedDevice script;
  script.value_caps = {ValueCap(0x31, 0, 255, 8), ValueCap(0x30, 0, 255, 8),
                       ValueCap(0x39, 0, 7, 4)};
  // Only the first entry counts as filled, so the X capability and the hat listed after it are
  // ignored even though they are present in the vector.
  script.value_caps_filled = 1;
  const HANDLE device = AddDevice(script);

  const GamepadDevice* record = handler->LookupDevice(device);

  ASSERT_NE(record, nullptr);
  EXPECT_THAT(record->layout.axes,
              ElementsAreArray({Descriptor(0x31, 0, 255, 8, 1, false, true)}));
}

// Both devices report a usage list length of 7, but only the one with input button capabilities
// keeps it; the other gets 0.
TEST_F(GamepadHandlerTest, ButtonListLengthNeedsInputButtonCaps) {
  ScriptedDevice without_buttons;
  without_buttons.max_usage_list_length = 7;
  ScriptedDevice with_buttons = without_buttons;
  with_buttons.button_caps = 2;
  const HANDLE a = AddDevice(without_buttons);
  const HANDLE b = AddDevice(with_buttons);

  EXPECT_EQ(handler->LookupDevice(a)->layout.button_list_length, 0u);
  EXPECT_EQ(handler->LookupDevice(b)->layout.button_list_length, 7u);
}

TEST_F(GamepadHandlerTest, KnownDeviceIsNotDiscoveredAgain) {
  const HANDLE device = AddDevice(StandardPad());
  GamepadDevice* first = handler->LookupDevice(device);
  // The lookup of a second device discovers it, so exactly two attempts are expected. The third
  // lookup of the first device reuses its stored record and does not count.
  handler->LookupDevice(AddDevice(StandardPad()));  // a second record

  EXPECT_EQ(handler->LookupDevice(device), first);
  EXPECT_EQ(raw_input.discovery_attempts, 2);
}

TEST_F(GamepadHandlerTest, UnknownDeviceHasNoRecord) {
  // A handle the scripted raw input has never seen yields null rather than a record.
  EXPECT_EQ(handler->LookupDevice(FakeHandle<void>(0x999)), nullptr);
}

// The stage at which discovery fails: the preparsed-data size query, a zero size, a short fetch,
// or the capability queries.
enum class Failure { kSizeQuery, kZeroSize, kShortFetch, kCaps };

std::string FailureName(const ::testing::TestParamInfo<Failure>& info) {
  switch (info.param) {
    case Failure::kSizeQuery:
      return "SizeQuery";
    case Failure::kZeroSize:
      return "ZeroSize";
    case Failure::kShortFetch:
      return "ShortFetch";
    case Failure::kCaps:
      return "Caps";
  }
  // Reached only for a value outside the four enumerators.
  return "";
}

class FailedDiscoveryTest : public GamepadHandlerTest,
                            public ::testing::WithParamInterface<Failure> {};

// Every attempt spends an id; a failed one drops its packet and stores
// nothing, so the next packet tries again.
TEST_P(FailedDiscoveryTest, FailedAttemptsSpendIds) {
  ScriptedDevice script = StandardPad();
  // The capability failure is scripted on the device before it is added; the other three failures
  // are scripted on its raw-input entry below.
  if (GetParam() == Failure::kCaps) script.caps_failures = 2;
  const HANDLE flaky = AddDevice(script);
  // A reference into the scripted raw input, so the failures set through it apply to the device
  // already added.
  ScriptedRawInput::Device& flaky_input = raw_input.devices[flaky];
  using PreparsedFailure = ScriptedRawInput::PreparsedFailure;
  switch (GetParam()) {
    case Failure::kSizeQuery:
      flaky_input.failure = PreparsedFailure::kSizeQueryFails;
      // Two failures: the first two packets fail discovery, and the third succeeds.
      flaky_input.failures = 2;
      break;
    case Failure::kZeroSize:
      flaky_input.failure = PreparsedFailure::kSizeIsZero;
      flaky_input.failures = 2;
      break;
    case Failure::kShortFetch:
      flaky_input.failure = PreparsedFailure::kFetchFallsShort;
      flaky_input.failures = 2;
      break;
    case Failure::kCaps:
      break;
  }
  const HANDLE other = AddDevice(StandardPad());

  PadState held;
  held.buttons = {1};
  // Each failed attempt drops its packet (SendPad returns false) and stores no record, so the next
  // packet tries discovery again.
  EXPECT_FALSE(SendPad(flaky, held));
  EXPECT_FALSE(SendPad(flaky, PadState()));
  // The first packet that gets discovered sets the baseline: the button held in it produces no
  // Down event.
  EXPECT_TRUE(SendPad(flaky, held));  // baseline
  EXPECT_TRUE(SendPad(flaky, PadState()));
  EXPECT_TRUE(SendPad(other, PadState()));

  // Three attempts by the flaky device plus one by the other device make four. The two failures
  // used up ids 0 and 1, so the flaky device gets 2 and the other device gets 3.
  EXPECT_EQ(raw_input.discovery_attempts, 4);
  EXPECT_EQ(handler->LookupDevice(flaky)->device_id, 2);
  EXPECT_EQ(handler->LookupDevice(other)->device_id, 3);
  // Only the release on the flaky device is reported; the other device's resting report changes
  // nothing.
  EXPECT_THAT(Events(), ElementsAreArray({Up(2, 96)}));
}

INSTANTIATE_TEST_SUITE_P(Failures, FailedDiscoveryTest,
                         ::testing::Values(Failure::kSizeQuery,
                                           Failure::kZeroSize,
                                           Failure::kShortFetch,
                                           Failure::kCaps),
                         FailureName);

}  // namespace
}  // namespace ostrel::test
