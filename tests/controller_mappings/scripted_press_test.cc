// A scripted press of each standard control, through the decoder on the
// pad's real descriptor, lands on the event its layout names, and a let-go
// axis comes back to the layout's rest. Today's stream carries the generic
// desktop axes, the hat and buttons 1 to 12; the other controls' events come
// with the extended stream.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "manual_controls/controller_layout.h"
#include "manual_controls/report_decoder.h"
#include "manual_controls/standard_layout.h"
#include "tests/controller_mappings/builtin_pad_cases.h"
#include "tests/controller_mappings/corpus_layout_device.h"
#include "tests/support/corpus_caps.h"

namespace ostrel::test {
namespace {

using flutter::EncodableMap;
using flutter::EncodableValue;

struct Sent {
  bool axis;
  int32_t id;  // axis id or key code
  double value;
  bool pressed;
};

class SentEvents final : public InputEvents {
 public:
  void SendAxisEvent(int32_t, int32_t axis_id, double value) override {
    sent.push_back({true, axis_id, value, false});
  }
  void SendButtonEvent(int32_t, int32_t key_code, bool pressed) override {
    sent.push_back({false, key_code, 0.0, pressed});
  }
  std::vector<Sent> sent;
};

// Raw values by usage, and the buttons held.
class ScriptedValues final : public ReportValues {
 public:
  bool AxisValue(const AxisDescriptor& axis, ULONG* raw) override {
    const auto found = raw_.find(axis.usage);
    if (found == raw_.end()) return false;
    *raw = static_cast<ULONG>(found->second);
    return true;
  }
  bool HeldButtons(ULONG, std::vector<USAGE>& held) override {
    held.assign(buttons_.begin(), buttons_.end());
    return true;
  }
  std::map<USAGE, int32_t> raw_;
  std::set<USAGE> buttons_;
};

// Through the decoder's ReportValues instantiation.
void Decode(ScriptedValues values, const ControllerLayout& base,
            DecodingState& state, SentEvents& events) {
  ReportValues& any_values = values;
  std::vector<USAGE> held;
  DecodeReport(any_values, base, 0, state, events, held);
}

int32_t Mid(const AxisDescriptor& axis) {
  return static_cast<int32_t>(
      (int64_t{axis.logical_min} + axis.logical_max + 1) / 2);
}

// Everything let go: sticks and shared axes in the middle, triggers at
// their minimum, the hat at its null state.
ScriptedValues AtRest(const ControllerLayout& base,
                      const std::set<USAGE>& trigger_usages) {
  ScriptedValues values;
  for (const AxisDescriptor& axis : base.axes) {
    if (axis.is_hat) {
      values.raw_[axis.usage] = axis.logical_min > 0 ? 0 : axis.logical_max + 1;
    } else {
      values.raw_[axis.usage] =
          trigger_usages.count(axis.usage) ? axis.logical_min : Mid(axis);
    }
  }
  return values;
}

const AxisDescriptor* BaseAxis(const ControllerLayout& base, USAGE usage) {
  for (const AxisDescriptor& axis : base.axes) {
    if (axis.usage == usage && !axis.is_hat) return &axis;
  }
  return nullptr;
}

int32_t Int(const EncodableMap& map, const char* key) {
  return std::get<int32_t>(map.at(EncodableValue(key)));
}

class ScriptedPressTest : public ::testing::TestWithParam<PadCase> {};

TEST_P(ScriptedPressTest, LandsOnTheNamedEventAndComesBackToRest) {
  const PadCase& c = GetParam();
  CorpusCaps caps;
  std::string error;
  ASSERT_TRUE(ReadCorpusCaps(std::string(OSTREL_CORPUS_DIR) + "/descriptors/" +
                                 c.descriptor + ".caps.txt",
                             &caps, &error))
      << error;
  const ControllerLayout base =
      BuildControllerLayout(caps.value_caps, caps.max_usage_list_length);
  const LayoutDevice device =
      CorpusLayoutDevice(c.descriptor, c.vendor, c.product, c.path);
  const MappingDatabase database;
  const auto layout = StandardLayout(database, device);
  ASSERT_TRUE(layout.has_value());

  // The usage behind each axis id, and which of them rest at an end.
  std::map<int32_t, USAGE> axis_usage;
  for (const LayoutAxis& axis : device.axes) {
    if (axis.usage_page == 0x01) axis_usage[axis.axis_id] = axis.usage;
  }
  std::set<USAGE> triggers;
  for (const auto& [key, value] : *layout) {
    const auto* event = std::get_if<EncodableMap>(&value);
    if (event == nullptr || !event->count(EncodableValue("axisId"))) continue;
    const std::string control = std::get<std::string>(key);
    const bool stick = control == "leftX" || control == "leftY" ||
                       control == "rightX" || control == "rightY";
    if (!stick && !event->count(EncodableValue("half")) &&
        axis_usage.count(Int(*event, "axisId"))) {
      triggers.insert(axis_usage[Int(*event, "axisId")]);
    }
  }

  int scripted = 0;
  for (const auto& [key, value] : *layout) {
    const auto* event = std::get_if<EncodableMap>(&value);
    if (event == nullptr) continue;
    const std::string control = std::get<std::string>(key);
    SCOPED_TRACE(control);
    DecodingState state(base);
    SentEvents events;
    ScriptedValues rest = AtRest(base, triggers);
    Decode(rest, base, state, events);
    ScriptedValues pressed = rest;
    if (event->count(EncodableValue("axisId"))) {
      const int32_t axis_id = Int(*event, "axisId");
      if (!axis_usage.count(axis_id)) continue;  // an extended axis
      const AxisDescriptor* axis = BaseAxis(base, axis_usage[axis_id]);
      ASSERT_NE(axis, nullptr);
      const auto half = event->find(EncodableValue("half"));
      const bool down =
          half != event->end() && std::get<std::string>(half->second) == "-";
      pressed.raw_[axis->usage] = down ? axis->logical_min : axis->logical_max;
      Decode(pressed, base, state, events);
      Decode(rest, base, state, events);
      ASSERT_EQ(events.sent.size(), 2u);
      EXPECT_TRUE(events.sent[0].axis && events.sent[0].id == axis_id);
      EXPECT_TRUE(events.sent[1].axis && events.sent[1].id == axis_id);
      // A stick's middle is between two raw values: within one step of 0.
      EXPECT_NEAR(events.sent[1].value, Int(*event, "rest"), 0.01);
    } else if (event->count(EncodableValue("button"))) {
      const int32_t button = Int(*event, "button");
      if (button > 12) continue;  // the extended stream's
      pressed.buttons_ = {static_cast<USAGE>(button)};
      Decode(pressed, base, state, events);
      ASSERT_EQ(events.sent.size(), 1u);
      EXPECT_FALSE(events.sent[0].axis);
      EXPECT_EQ(events.sent[0].id, Int(*event, "keyCode"));
      EXPECT_TRUE(events.sent[0].pressed);
    } else {
      // A D-pad key of the hat: up, right, down, left are directions 0, 2,
      // 4, 6 from the hat's minimum.
      const int32_t key_code = Int(*event, "keyCode");
      const std::map<int32_t, int32_t> direction = {
          {19, 0}, {22, 2}, {20, 4}, {21, 6}};
      for (const AxisDescriptor& axis : base.axes) {
        if (axis.is_hat) {
          pressed.raw_[axis.usage] = axis.logical_min + direction.at(key_code);
        }
      }
      Decode(pressed, base, state, events);
      ASSERT_EQ(events.sent.size(), 1u);
      EXPECT_EQ(events.sent[0].id, key_code);
      EXPECT_TRUE(events.sent[0].pressed);
    }
    ++scripted;
  }
  EXPECT_GE(scripted, 12);
}

INSTANTIATE_TEST_SUITE_P(Corpus, ScriptedPressTest,
                         ::testing::ValuesIn(BuiltinPadCases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace ostrel::test
