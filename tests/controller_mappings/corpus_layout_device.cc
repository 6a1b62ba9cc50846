/*
 * Builds a LayoutDevice from a corpus caps file. Value capabilities read by ReadCorpusCaps become
 * axes through kAxisRules; a hat switch only sets has_hat. Then AddButtons re-reads the same file
 * line by line for button capabilities. An axis id that is already taken moves into 32 to 47. Axes
 * are assigned in value-cap order, so the first cap to claim an id keeps it.
 */
#include "tests/controller_mappings/corpus_layout_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/support/corpus_caps.h"

namespace ostrel::test {
namespace {

constexpr USAGE kGenericDesktop = 0x01;
constexpr USAGE kSimulation = 0x02;
constexpr USAGE kButtons = 0x09;
constexpr USAGE kConsumer = 0x0C;
constexpr USAGE kHatSwitch = 0x39;
// Spare ids for axes whose rule id is already held: 32 through 47, sixteen slots.
constexpr int32_t kFirstGenericAxis = 32;
constexpr int32_t kLastGenericAxis = 47;

struct AxisRule {
  USAGE page;
  USAGE usage;
  int32_t axis_id;
  Centring centring;
};

constexpr Centring kMid = Centring::kMidpoint;
constexpr Centring kFirst = Centring::kFirstSampleDecides;

// The Simulation usages reuse ids 19 to 21 of Slider, Dial and Wheel. A pad with both kinds gets
// the later one moved to 32 or above.
constexpr AxisRule kAxisRules[] = {
    {kGenericDesktop, 0x30, 0, kMid},    {kGenericDesktop, 0x31, 1, kMid},
    {kGenericDesktop, 0x32, 17, kFirst}, {kGenericDesktop, 0x33, 11, kMid},
    {kGenericDesktop, 0x34, 12, kMid},   {kGenericDesktop, 0x35, 18, kFirst},
    {kGenericDesktop, 0x36, 19, kFirst}, {kGenericDesktop, 0x37, 20, kMid},
    {kGenericDesktop, 0x38, 21, kMid},   {kSimulation, 0xBB, 19, kFirst},
    {kSimulation, 0xBA, 20, kMid},       {kSimulation, 0xC8, 21, kMid},
    {kSimulation, 0xC4, 22, kFirst},     {kSimulation, 0xC5, 23, kFirst},
};

int32_t ButtonKeyCode(USAGE usage) {
  constexpr int32_t kBaseKeys[] = {96,  97,  99,  100, 102, 103,
                                   104, 105, 109, 108, 106, 107};
  // Usage 9 gives kBaseKeys[8] = 109, and usage 15 gives 200 + 2 = 202.
  if (usage >= 1 && usage <= 12) return kBaseKeys[usage - 1];
  if (usage >= 13 && usage <= 16) return 200 + (usage - 13);
  return -1;
}

void AddAxis(USAGE page, USAGE usage, LayoutDevice& device) {
  // A hat adds no axis; it only sets has_hat.
  if (page == kGenericDesktop && usage == kHatSwitch) {
    device.has_hat = true;
    return;
  }
  for (const AxisRule& rule : kAxisRules) {
    if (rule.page != page || rule.usage != usage) continue;
    int32_t id = rule.axis_id;
    const auto taken = [&](int32_t candidate) {
      return std::any_of(
          device.axes.begin(), device.axes.end(),
          [&](const LayoutAxis& a) { return a.axis_id == candidate; });
    };
    // Moves a taken id to the first free one from 32. If Slider holds 19, a later Throttle gets
    // 32, or 33 when 32 is held too. With 32 to 47 all held, the axis is dropped.
    for (int32_t next = kFirstGenericAxis; taken(id); ++next) {
      if (next > kLastGenericAxis) return;
      id = next;
    }
    device.axes.push_back({page, usage, id, rule.centring});
  }
}

uint32_t Hex(const std::string& text) {
  // stoul in base 16 accepts an optional 0x prefix, so "0x0009" reads as 9. Text that is not
  // hexadecimal throws.
  return static_cast<uint32_t>(std::stoul(text, nullptr, 16));
}

// The input button capabilities ( b[i] page 0x0009 ... range 0x0001..0x000f
// or usage 0x0224 ...) of the caps file.
void AddButtons(const std::string& path, LayoutDevice& device) {
  std::vector<std::string> lines;
  // An ASSERT inside a void function returns from it on failure, leaving the device with no
  // buttons.
  ASSERT_TRUE(ReadLines(path, &lines)) << path;
  for (const std::string& line : lines) {
    const std::vector<std::string> words = Words(line);
    // Only button-cap lines with at least seven words count. words[2] holds the page, and words[6]
    // the usage or the range.
    if (words.size() < 7 || !StartsWith(words[0], "b[")) continue;
    const USAGE page = static_cast<USAGE>(Hex(words[2]));
    uint32_t first = 0;
    uint32_t last = 0;
    if (words[5] == "range") {
      const std::string& range = words[6];
      // A range such as 0x0001..0x000f splits at the dots into 1 and 15, giving fifteen buttons.
      first = Hex(range.substr(0, range.find("..")));
      last = Hex(range.substr(range.find("..") + 2));
    } else {
      first = last = Hex(words[6]);
    }
    for (uint32_t usage = first; usage <= last; ++usage) {
      const USAGE u = static_cast<USAGE>(usage);
      if (page == kButtons) {
        device.buttons.push_back(
            {page, u, static_cast<int32_t>(u), ButtonKeyCode(u)});
      } else if (page == kConsumer && (u == 0x223 || u == 0x224)) {
        device.buttons.push_back(
            {page, u, ConsumerButton(u), u == 0x223 ? 110 : 4});
      }
    }
  }
}

}  // namespace

int32_t ConsumerButton(USAGE usage) {
  // Page 0x0C above usage 0x224 gives 0x000C0224, which is 786980. It can never equal a
  // Button-page usage, since those fit in the low 16 bits.
  return static_cast<int32_t>(uint32_t{kConsumer} << 16 | usage);
}

LayoutDevice CorpusLayoutDevice(const std::string& name, uint16_t vendor,
                                uint16_t product, const std::u16string& path) {
  const std::string caps_path =
      std::string(OSTREL_CORPUS_DIR) + "/descriptors/" + name + ".caps.txt";
  CorpusCaps caps;
  std::string error;
  // EXPECT, not ASSERT: a failed read is reported but the device is still built, with no axes.
  EXPECT_TRUE(ReadCorpusCaps(caps_path, &caps, &error)) << error;
  LayoutDevice device;
  device.vendor = vendor;
  device.product = product;
  device.interface_path = path;
  // Axes come first, in value-cap order, and each range is expanded one usage at a time.
  for (const HIDP_VALUE_CAPS& value : caps.value_caps) {
    if (value.IsRange) {
      for (uint32_t u = value.Range.UsageMin; u <= value.Range.UsageMax; ++u) {
        AddAxis(value.UsagePage, static_cast<USAGE>(u), device);
      }
    } else {
      AddAxis(value.UsagePage, value.NotRange.Usage, device);
    }
  }
  // Buttons come from a second pass over the same text file, not from the parsed caps.
  AddButtons(caps_path, device);
  return device;
}

}  // namespace ostrel::test
