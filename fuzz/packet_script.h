// The input of the packet fuzzer: a script of what Raw Input and the HID
// parser answer while the handler works through a series of steps. The same
// code reads it (the fuzzer) and writes it (the seed generator), so that
// seeds made from real devices mean what they say.
//
// All numbers are little-endian. A script that ends early reads as zeros,
// so every byte string is a valid script. Counts and sizes that set the
// handler's work per report are folded into what real devices come near
// (see the k* limits below): a long loop finds nothing that a short one does
// not, and would only slow the fuzzer down.
#ifndef FUZZ_PACKET_SCRIPT_H_
#define FUZZ_PACKET_SCRIPT_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ostrel::fuzz {

class ScriptReader {
 public:
  ScriptReader(const std::uint8_t* data, std::size_t size)
      : data_(data), size_(size) {}

  bool at_end() const { return position_ >= size_; }
  std::uint8_t U8();
  std::uint16_t U16();
  std::uint32_t U32();
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  // Up to `count` bytes; fewer when the script ends first.
  std::vector<std::uint8_t> Bytes(std::size_t count);

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

class ScriptWriter {
 public:
  void U8(std::uint8_t value) { bytes_.push_back(value); }
  void U16(std::uint16_t value);
  void U32(std::uint32_t value);
  void I32(std::int32_t value) { U32(static_cast<std::uint32_t>(value)); }
  void Bytes(const std::vector<std::uint8_t>& bytes);

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// A packet's report bytes, the value capabilities a device declares and the
// button usages one report can hold.
constexpr std::size_t kMaxReportBytes = 2048;
constexpr std::uint16_t kMaxValueCaps = 256;
constexpr std::uint16_t kMaxUsageListLength = 256;

// Statuses the parser fake can answer with; anything else in the script
// picks one of them by its remainder.
enum class Status : std::uint8_t {
  kSuccess = 0,
  kUsageNotFound = 1,
  kIncompatibleReportId = 2,
  kBufferTooSmall = 3,
};
constexpr int kStatusCount = 4;

// One input value capability as HidP_GetValueCaps hands it out.
struct ValueCapScript {
  std::uint16_t usage_page = 0;
  bool is_range = false;
  std::uint16_t usage_min = 0;  // the usage of a capability without a range
  std::uint16_t usage_max = 0;
  std::uint16_t bit_size = 0;
  std::int32_t logical_min = 0;
  std::int32_t logical_max = 0;
};

// What discovery of a new device meets, step by step.
struct DiscoveryScript {
  enum Flag : std::uint8_t {
    kSizeQueryFails = 1,   // GetRawInputDeviceInfoW returns (UINT)-1
    kSizeIsZero = 2,       // it returns 0 with a size of 0
    kFetchFallsShort = 4,  // the fetch returns one byte less than the size
    kCapsFail = 8,         // HidP_GetCaps fails
  };
  std::uint8_t flags = 0;
  std::uint8_t preparsed_size = 16;       // 0 reads as 1
  std::uint16_t declared_value_caps = 0;  // NumberInputValueCaps
  std::uint16_t button_caps = 0;          // NumberInputButtonCaps
  std::uint16_t max_usage_list_length = 0;
  std::uint8_t value_caps_status = 0;      // a Status
  std::uint16_t value_caps_returned = 0;   // the count handed back
  std::vector<ValueCapScript> value_caps;  // filled in up to the declared
};

struct ValueAnswer {
  std::uint16_t usage = 0;
  std::uint8_t status = 0;  // a Status
  std::uint32_t value = 0;
};

// The parser's answers for one report of a packet.
struct ReportAnswers {
  std::vector<ValueAnswer> values;  // the first entry for a usage counts
  std::uint8_t buttons_status = 0;  // a Status
  std::uint32_t buttons_count = 0;  // the count handed back, true or not
  std::vector<std::uint16_t> buttons;
};

struct PacketScript {
  enum Flag : std::uint8_t {
    kHeaderTypeGiven = 1,   // dwType below, else RIM_TYPEHID
    kSizeGiven = 2,         // the size query answers claimed_size
    kFetchResultGiven = 4,  // the fetch returns fetch_result
  };
  std::uint8_t device_slot = 0;
  std::uint8_t flags = 0;
  std::uint32_t header_type = 0;
  std::uint32_t report_length = 0;  // dwSizeHid
  std::uint32_t report_count = 0;   // dwCount
  std::vector<std::uint8_t> report_bytes;
  std::uint16_t claimed_size = 0;
  std::uint32_t fetch_result = 0;
  DiscoveryScript discovery;  // used only if the handler asks
  // Report i of the packet gets answers[i % size]; none means every read
  // fails.
  std::vector<ReportAnswers> answers;
};

struct Step {
  enum class Kind : std::uint8_t {
    kPacket = 0,
    kRemoval = 1,
    kListen = 2,
    kCancel = 3,
  };
  Kind kind = Kind::kPacket;
  std::uint8_t device_slot = 0;  // removal
  PacketScript packet;
};
constexpr int kStepKinds = 4;

// Several devices: four distinct handles, one of them with the high bit
// set so that the table's unsigned ordering matters.
constexpr int kDeviceSlots = 4;
std::uintptr_t DeviceHandleValue(std::uint8_t slot);

Step ReadStep(ScriptReader& in);
void WriteStep(const Step& step, ScriptWriter& out);

}  // namespace ostrel::fuzz

#endif  // FUZZ_PACKET_SCRIPT_H_
