// The controller recording: JSON Lines written by ostrel_record.exe and
// played by ostrel_replay.exe --recording. The first line is the header;
// every other line is one record whose "type" says what it holds.
//
//   {"format":"ostrel-controller-recording","version":1,"start":...,"os":...,
//    "stream":"extended"}
//   {"type":"device","device":0,"vendorId":...,"preparsedData":"hex",...,
//    "xinputCollection":true,"layout":{...}}
//   {"type":"product","device":0,"product":"..."}
//   {"type":"packet","us":...,"device":0,"sizeHid":49,"count":1,
//    "reports":"hex","xinput":[{"slot":0,"result":0,"packet":7,...}]}
//   {"type":"event","event":{...the event map, as the replay prints it...}}
//   {"type":"removal","us":...,"device":0}
//
// "xinputCollection", "layout" and "xinput" are written only where they say
// something: a device whose interface path names an Xbox pad's XInput
// collection, a device that the extended stream gave a standard layout, and
// a packet during which the handler asked XInput.
//
// The writer and the reader live together so that each field's name and
// range is stated once.
#ifndef TOOLS_RECORDING_RECORDING_FORMAT_H_
#define TOOLS_RECORDING_RECORDING_FORMAT_H_

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace recording {

constexpr char kFormatName[] = "ostrel-controller-recording";
constexpr std::int64_t kFormatVersion = 1;

using Bytes = std::vector<std::uint8_t>;

// One HID parser record (HIDP_CAPS, one HIDP_VALUE_CAPS, one
// HIDP_BUTTON_CAPS) as field name -> value. Kept generic so that this file
// needs no Windows header and two readings compare field by field.
using CapsFields = std::map<std::string, std::int64_t>;

// What the HID parser of one machine reads from a preparsed-data blob.
struct ParserReading {
  CapsFields caps;
  std::vector<CapsFields> value_caps;   // input value caps, in parser order
  std::vector<CapsFields> button_caps;  // input button caps, in parser order

  bool operator==(const ParserReading& other) const {
    return caps == other.caps && value_caps == other.value_caps &&
           button_caps == other.button_caps;
  }
  bool operator!=(const ParserReading& other) const {
    return !(*this == other);
  }
};

// The first field in which two readings differ, as "valueCaps 2 BitSize:
// recorded 8, here 16"; empty when they are equal.
std::string FirstDifference(const ParserReading& recorded,
                            const ParserReading& here);

// Which input stream the recorded events are of: what a "listen" without
// arguments opens, or the one a listener asks for with {"extended": true}.
// A header without "stream" is of the base stream: recordings from before
// the extended stream existed hold its events.
enum class Stream { kBase, kExtended };

// "base" or "extended", as the header writes it.
const char* StreamName(Stream stream);
// False for any other text.
bool StreamFromName(const std::string& name, Stream* stream);

struct Header {
  std::string start;  // UTC, ISO 8601
  std::string os;     // for instance "Windows 10.0.19045"
  std::string wine;   // the Wine version, empty on Windows
  Stream stream = Stream::kBase;
};

struct DeviceRecord {
  std::uint32_t device = 0;  // the recording's own number, not a handle
  std::uint32_t vendor_id = 0;
  std::uint32_t product_id = 0;
  std::uint32_t version_number = 0;
  std::uint32_t usage_page = 0;
  std::uint32_t usage = 0;
  Bytes preparsed_data;
  ParserReading reading;
  // The interface path names an Xbox pad's XInput collection ("&IG_"). The
  // path itself is not recorded: a Bluetooth pad's holds its address.
  bool xinput_collection = false;
  // The standard layout that "onDeviceAdded" of the extended stream carried
  // (control name -> the event that carries it), kept as the channel sent
  // it so that a plot can name each control; null when there was none.
  nlohmann::ordered_json layout;
};

struct ProductRecord {
  std::uint32_t device = 0;
  std::string product;  // UTF-8
};

// One XInputGetState call that the handler made and what it answered: an
// Xbox pad's triggers come from its XInput slot while the slot matches the
// pad, so a replay must see what XInput said, call for call.
struct XInputCall {
  std::uint32_t slot = 0;    // the user index asked for
  std::uint32_t result = 0;  // 0 (ERROR_SUCCESS) or the error returned
  // The state, with a result of 0 only.
  std::uint32_t packet_number = 0;
  std::uint16_t buttons = 0;
  std::uint8_t left_trigger = 0;
  std::uint8_t right_trigger = 0;
  std::int16_t thumb_lx = 0;
  std::int16_t thumb_ly = 0;
  std::int16_t thumb_rx = 0;
  std::int16_t thumb_ry = 0;

  bool operator==(const XInputCall& other) const;
  bool operator!=(const XInputCall& other) const { return !(*this == other); }
};

// The handler asks at most every slot once per report.
constexpr std::size_t kMaxXInputCallsPerReport = 4;

struct PacketRecord {
  std::int64_t us = 0;  // microseconds since the recording started
  std::uint32_t device = 0;
  std::uint32_t size_hid = 0;
  std::uint32_t count = 0;
  Bytes reports;  // count reports of size_hid bytes, back to back
  // The XInput calls made while the packet was handled, in order.
  std::vector<XInputCall> xinput;
};

struct RemovalRecord {
  std::int64_t us = 0;
  std::uint32_t device = 0;
};

// Longest packet a record may hold; raw input packets are far smaller, and
// the bound keeps a hostile file from asking for gigabytes.
constexpr std::size_t kMaxPacketBytes = 1 << 20;
constexpr std::size_t kMaxPreparsedBytes = 1 << 20;

// Lines without their final "\n".
std::string HeaderLine(const Header& header);
std::string DeviceLine(const DeviceRecord& record);
std::string ProductLine(const ProductRecord& record);
std::string PacketLine(const PacketRecord& record);
std::string RemovalLine(const RemovalRecord& record);
// `event_json` is one JSON value as the replay tool prints events.
std::string EventLine(const std::string& event_json);

struct Record {
  enum class Kind { kDevice, kProduct, kPacket, kEvent, kRemoval };
  Kind kind = Kind::kPacket;
  DeviceRecord device;
  ProductRecord product;
  PacketRecord packet;
  RemovalRecord removal;
  nlohmann::ordered_json event;  // an object, members in the order written
};

enum class HeaderResult {
  kOk,
  kNotARecording,
  kUnknownVersion,
  kUnknownStream,  // "stream" is there but names no stream this tool plays
};

// Reads the first line. On failure `error` says why.
HeaderResult ReadHeader(const std::string& line, Header* header,
                        std::string* error);
// Reads any later line. On failure `error` says why (without the line
// number, which the caller knows).
bool ReadRecord(const std::string& line, Record* record, std::string* error);

// The line of a record that ReadRecord gave: a line that a recorder wrote
// reads back and is written again as the same bytes.
std::string RecordLine(const Record& record);

// The text of a file cut into lines. A recording ends every line with "\n";
// text after the last "\n" is a line that was cut (a killed recorder), and
// is left out and reported in `cut_line` (1-based; 0 when none).
struct Lines {
  std::vector<std::string> lines;  // without "\n" (and without a "\r")
  int cut_line = 0;
};
Lines SplitLines(const std::string& text);

std::string HexBytes(const Bytes& bytes);

}  // namespace recording

#endif  // TOOLS_RECORDING_RECORDING_FORMAT_H_
