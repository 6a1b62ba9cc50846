/*
 * Writes and reads the lines of a controller recording. Each *Line function builds an ordered_json
 * with its members in a fixed order and dumps it compactly, which is what lets a record read back
 * by ReadRecord be written again by RecordLine. Reading goes through the Fields helper, which
 * pulls typed and range-checked members out of one object. Fields keeps only the first failure, so
 * a long run of reads is checked once at the end. ReadHeader checks format, version and stream in
 * turn, and ReadRecord dispatches on "type". FirstDifference compares two parser readings field by
 * field, and SplitLines cuts a file into lines and reports an unterminated last line.
 */
#include "tools/recording/recording_format.h"

#include <limits>
#include <utility>

#include "tools/recording/strict_json.h"
#include "tools/seams/json_format.h"

namespace recording {
namespace {

using Json = nlohmann::ordered_json;

constexpr char kHexDigits[] = "0123456789abcdef";

// A line as written: members in the order given, compact. Product strings
// that are not UTF-8 get U+FFFD for the bad bytes rather than an exception.
std::string Compact(const Json& line) {
  return line.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// CapsFields is a std::map, so the members come out sorted by name rather than in the parser
// structure's order.
Json CapsJson(const CapsFields& fields) {
  Json out = Json::object();
  for (const auto& field : fields) out[field.first] = field.second;
  return out;
}

Json CapsListJson(const std::vector<CapsFields>& list) {
  Json out = Json::array();
  for (const CapsFields& fields : list) out.push_back(CapsJson(fields));
  return out;
}

// The state's fields, written with a successful call only.
constexpr const char* kXInputStateFields[] = {
    "packet",  "buttons", "leftTrigger", "rightTrigger",
    "thumbLX", "thumbLY", "thumbRX",     "thumbRY"};

// Slot and result are always written, and the eight state members only for a result of 0.
// ReadXInputCalls requires exactly that shape back.
Json XInputCallsJson(const std::vector<XInputCall>& calls) {
  Json out = Json::array();
  for (const XInputCall& call : calls) {
    Json entry = {{"slot", call.slot}, {"result", call.result}};
    if (call.result == 0) {
      entry["packet"] = call.packet_number;
      entry["buttons"] = call.buttons;
      entry["leftTrigger"] = call.left_trigger;
      entry["rightTrigger"] = call.right_trigger;
      entry["thumbLX"] = call.thumb_lx;
      entry["thumbLY"] = call.thumb_ly;
      entry["thumbRX"] = call.thumb_rx;
      entry["thumbRY"] = call.thumb_ry;
    }
    out.push_back(std::move(entry));
  }
  return out;
}

// ---- reading --------------------------------------------------------------

// A whole number that fits into int64, read exactly as written; false for a
// number with a fraction or an exponent, and for anything else.
bool AsInt64(const Json& value, std::int64_t* out) {
  // A number parsed as unsigned can exceed int64. Anything above INT64_MAX, such as 2^63, is
  // refused rather than wrapped to a negative value.
  if (value.is_number_unsigned()) {
    const auto number = value.get<Json::number_unsigned_t>();
    if (number >
        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return false;
    }
    *out = static_cast<std::int64_t>(number);
    return true;
  }
  // A float such as 1.0 lands here and is refused, because is_number_integer is false for it.
  if (!value.is_number_integer()) return false;
  *out = value.get<Json::number_integer_t>();
  return true;
}

// Reads the members of one record object; the first failure is kept.
class Fields {
 public:
  // Holds a reference to `object`, so the object must outlive this Fields. `error` is written only
  // by the first Fail.
  Fields(const Json& object, std::string* error)
      : object_(object), error_(error) {}

  bool ok() const { return ok_; }

  // Returns null once an earlier read has failed, so later reads neither look nor overwrite the
  // first message. Asking for number_integer accepts any number at this stage; Int decides whether
  // the number is whole.
  const Json* Get(const char* name, Json::value_t kind, const char* kind_name) {
    if (!ok_) return nullptr;
    const auto found = object_.find(name);
    if (found == object_.end()) {
      Fail(std::string("no \"") + name + "\"");
      return nullptr;
    }
    const bool number = kind == Json::value_t::number_integer;
    if (number ? !found->is_number() : found->type() != kind) {
      Fail(std::string("\"") + name + "\" is not " + kind_name);
      return nullptr;
    }
    return &*found;
  }

  // Out-of-range and non-whole values fail and give 0. For example, Int("buttons", 0, 0xFFFF) on
  // 65536 fails with "from 0 to 65535".
  std::int64_t Int(const char* name, std::int64_t min, std::int64_t max) {
    const Json* value = Get(name, Json::value_t::number_integer, "a number");
    if (value == nullptr) return 0;
    std::int64_t out = 0;
    if (!AsInt64(*value, &out) || out < min || out > max) {
      Fail(std::string("\"") + name + "\" is not a whole number from " +
           std::to_string(min) + " to " + std::to_string(max));
      return 0;
    }
    return out;
  }

  // The range check makes the narrowing cast exact: 4294967295 passes, and 4294967296 fails before
  // the cast.
  std::uint32_t U32(const char* name) {
    return static_cast<std::uint32_t>(
        Int(name, 0, std::numeric_limits<std::uint32_t>::max()));
  }

  // A missing or non-string member fails and gives an empty string.
  std::string String(const char* name) {
    const Json* value = Get(name, Json::value_t::string, "a string");
    return value == nullptr ? std::string() : value->get<std::string>();
  }

  // Reads two digits per byte in either case, so "0aFF" gives {0x0a, 0xff}. The length is checked
  // before reserve, so an oversized member is refused without allocating for it.
  Bytes Hex(const char* name, std::size_t max_bytes) {
    const std::string text = String(name);
    Bytes out;
    if (!ok_) return out;
    if (text.size() % 2 != 0 || text.size() / 2 > max_bytes) {
      Fail(std::string("\"") + name + "\" is not hex bytes of at most " +
           std::to_string(max_bytes));
      return out;
    }
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
      const int high = HexDigit(text[i]);
      const int low = HexDigit(text[i + 1]);
      if (high < 0 || low < 0) {
        Fail(std::string("\"") + name + "\" holds a character that is not " +
             "a hex digit");
        // On a bad digit the partly filled bytes are dropped, not returned.
        return Bytes();
      }
      out.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return out;
  }

  // Every member must be a whole number that fits int64. Names are not checked against any list,
  // so an extra or missing name shows only when FirstDifference compares readings. `where`
  // prefixes the message, for example "\"valueCaps\" 2".
  CapsFields Caps(const Json& object, const std::string& where) {
    CapsFields out;
    if (!object.is_object()) {
      Fail(where + " is not an object");
      return out;
    }
    for (const auto& member : object.items()) {
      std::int64_t value = 0;
      if (!AsInt64(member.value(), &value)) {
        Fail(where + " \"" + member.key() + "\" is not a whole number");
        return out;
      }
      out[member.key()] = value;
    }
    return out;
  }

  std::vector<CapsFields> CapsList(const char* name) {
    std::vector<CapsFields> out;
    const Json* list = Get(name, Json::value_t::array, "a list");
    if (list == nullptr) return out;
    // Stops at the first entry that fails, so the message names that entry's index.
    for (std::size_t i = 0; i < list->size() && ok_; ++i) {
      out.push_back(Caps((*list)[i],
                         std::string("\"") + name + "\" " + std::to_string(i)));
    }
    return out;
  }

  // Only the first message is kept; later failures change nothing but ok_.
  void Fail(const std::string& why) {
    if (ok_) *error_ = why;
    ok_ = false;
  }

  // A member that may be left out: null when it is.
  const Json* Optional(const char* name, Json::value_t kind,
                       const char* kind_name) {
    // A missing member is no failure. One that is present with the wrong type still fails through
    // Get.
    if (!ok_ || object_.find(name) == object_.end()) return nullptr;
    return Get(name, kind, kind_name);
  }

 private:
  static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  const Json& object_;
  std::string* const error_;
  bool ok_ = true;
};

// The calls of a packet's "xinput" list, at most `max` of them.
bool ReadXInputCalls(const Json& list, std::size_t max,
                     std::vector<XInputCall>* calls, std::string* error) {
  // `max` comes from the packet's report count, so a packet of 3 reports allows up to 12 calls.
  if (list.size() > max) {
    *error = "\"xinput\" holds more than " +
             std::to_string(kMaxXInputCallsPerReport) + " calls per report";
    return false;
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string where = "\"xinput\" " + std::to_string(i) + ": ";
    if (!list[i].is_object()) {
      *error = where + "not an object";
      return false;
    }
    // Each call gets its own Fields and message so that the error can be prefixed with the call's
    // index, as in "\"xinput\" 1: no \"slot\"".
    std::string why;
    Fields fields(list[i], &why);
    XInputCall call;
    call.slot = fields.U32("slot");
    call.result = fields.U32("result");
    // A result that reads as 0 only because its read failed is not taken for success, thanks to
    // the ok() check. The state members are required only for a successful call.
    if (fields.ok() && call.result == 0) {
      call.packet_number = fields.U32("packet");
      call.buttons =
          static_cast<std::uint16_t>(fields.Int("buttons", 0, 0xFFFF));
      call.left_trigger =
          static_cast<std::uint8_t>(fields.Int("leftTrigger", 0, 0xFF));
      call.right_trigger =
          static_cast<std::uint8_t>(fields.Int("rightTrigger", 0, 0xFF));
      std::int16_t* thumbs[] = {&call.thumb_lx, &call.thumb_ly, &call.thumb_rx,
                                &call.thumb_ry};
      const char* names[] = {"thumbLX", "thumbLY", "thumbRX", "thumbRY"};
      // Once one thumb fails, Fields returns 0 for the rest and keeps the first message.
      for (int t = 0; t < 4; ++t) {
        *thumbs[t] =
            static_cast<std::int16_t>(fields.Int(names[t], -32768, 32767));
      }
    } else if (fields.ok()) {
      // A failed call has no state; one written with it is not a call the
      // recorder wrote.
      for (const char* name : kXInputStateFields) {
        if (list[i].contains(name)) {
          fields.Fail("a call that failed holds a state (\"" +
                      std::string(name) + "\")");
          break;
        }
      }
    }
    if (!fields.ok()) {
      *error = where + why;
      return false;
    }
    calls->push_back(call);
  }
  return true;
}

// Compares in two passes: first the recorded names, in sorted order, against `here`, then the
// names found only in `here`. Returns the first mismatch. With `where` "caps " and UsagePage
// recorded as 1 but read as 12, it returns "caps UsagePage: recorded 1, here 12".
std::string FieldsDifference(const std::string& where,
                             const CapsFields& recorded,
                             const CapsFields& here) {
  for (const auto& field : recorded) {
    auto found = here.find(field.first);
    if (found == here.end()) {
      return where + field.first + ": recorded " +
             std::to_string(field.second) + ", here not read";
    }
    if (found->second != field.second) {
      return where + field.first + ": recorded " +
             std::to_string(field.second) + ", here " +
             std::to_string(found->second);
    }
  }
  for (const auto& field : here) {
    if (recorded.count(field.first) == 0) {
      return where + field.first + ": not recorded, here " +
             std::to_string(field.second);
    }
  }
  return std::string();
}

// Entries are matched by position, so a count mismatch is reported before any entry is compared.
std::string ListDifference(const char* name,
                           const std::vector<CapsFields>& recorded,
                           const std::vector<CapsFields>& here) {
  if (recorded.size() != here.size()) {
    return std::string(name) + ": recorded " + std::to_string(recorded.size()) +
           " entries, here " + std::to_string(here.size());
  }
  for (std::size_t i = 0; i < recorded.size(); ++i) {
    std::string difference =
        FieldsDifference(std::string(name) + " " + std::to_string(i) + " ",
                         recorded[i], here[i]);
    if (!difference.empty()) return difference;
  }
  return std::string();
}

// A time may be any non-negative int64.
constexpr std::int64_t kMaxMicroseconds =
    std::numeric_limits<std::int64_t>::max();

}  // namespace

// Writes the high nibble first, in lowercase, so {0x0a, 0xff} gives "0aff", which Fields::Hex
// reads back.
std::string HexBytes(const Bytes& bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    out.push_back(kHexDigits[b >> 4]);
    out.push_back(kHexDigits[b & 0x0F]);
  }
  return out;
}

bool XInputCall::operator==(const XInputCall& other) const {
  return slot == other.slot && result == other.result &&
         packet_number == other.packet_number && buttons == other.buttons &&
         left_trigger == other.left_trigger &&
         right_trigger == other.right_trigger && thumb_lx == other.thumb_lx &&
         thumb_ly == other.thumb_ly && thumb_rx == other.thumb_rx &&
         thumb_ry == other.thumb_ry;
}

// Any value other than kExtended is named "base".
const char* StreamName(Stream stream) {
  return stream == Stream::kExtended ? "extended" : "base";
}

// Tries each known stream through StreamName, so each name is spelled in one place. `stream` is
// left unchanged when the result is false.
bool StreamFromName(const std::string& name, Stream* stream) {
  for (Stream known : {Stream::kBase, Stream::kExtended}) {
    if (name == StreamName(known)) {
      *stream = known;
      return true;
    }
  }
  return false;
}

// "wine" is left out when empty. "stream" is always written, even for the base stream.
std::string HeaderLine(const Header& header) {
  Json line = {{"format", kFormatName},
               {"version", kFormatVersion},
               {"start", header.start},
               {"os", header.os}};
  if (!header.wine.empty()) line["wine"] = header.wine;
  line["stream"] = StreamName(header.stream);
  return Compact(line);
}

// The optional members go last and only when set, so a device without them reads back and is
// written again without them.
std::string DeviceLine(const DeviceRecord& record) {
  Json line = {{"type", "device"},
               {"device", record.device},
               {"vendorId", record.vendor_id},
               {"productId", record.product_id},
               {"versionNumber", record.version_number},
               {"usagePage", record.usage_page},
               {"usage", record.usage},
               {"preparsedData", HexBytes(record.preparsed_data)},
               {"caps", CapsJson(record.reading.caps)},
               {"valueCaps", CapsListJson(record.reading.value_caps)},
               {"buttonCaps", CapsListJson(record.reading.button_caps)}};
  if (record.xinput_collection) line["xinputCollection"] = true;
  if (!record.layout.is_null()) line["layout"] = record.layout;
  return Compact(line);
}

std::string ProductLine(const ProductRecord& record) {
  return Compact({{"type", "product"},
                  {"device", record.device},
                  {"product", record.product}});
}

// "xinput" appears only for a packet with calls. A read empty list also yields no calls, so it is
// written without the member.
std::string PacketLine(const PacketRecord& record) {
  Json line = {
      {"type", "packet"},        {"us", record.us},
      {"device", record.device}, {"sizeHid", record.size_hid},
      {"count", record.count},   {"reports", HexBytes(record.reports)}};
  if (!record.xinput.empty()) line["xinput"] = XInputCallsJson(record.xinput);
  return Compact(line);
}

std::string RemovalLine(const RemovalRecord& record) {
  return Compact(
      {{"type", "removal"}, {"us", record.us}, {"device", record.device}});
}

// The event text is spliced in verbatim rather than reparsed, so its number formatting survives.
std::string EventLine(const std::string& event_json) {
  // The event keeps the text the replay prints it as, doubles included.
  return R"({"type":"event","event":)" + event_json + "}";
}

// Removal is written after the switch, which also covers any kind value not listed.
std::string RecordLine(const Record& record) {
  switch (record.kind) {
    case Record::Kind::kDevice:
      return DeviceLine(record.device);
    case Record::Kind::kProduct:
      return ProductLine(record.product);
    case Record::Kind::kPacket:
      return PacketLine(record.packet);
    case Record::Kind::kEvent:
      return EventLine(seams::JsonText(record.event));
    case Record::Kind::kRemoval:
      break;
  }
  return RemovalLine(record.removal);
}

// Checks format, then version, then stream. Each has its own result, so the caller can tell a
// foreign file from a recording of another version.
HeaderResult ReadHeader(const std::string& line, Header* header,
                        std::string* error) {
  Json value;
  bool named = false;
  // A line that is not JSON, is not an object, or lacks the format name gives kNotARecording.
  // ParseStrictJson's own message is replaced.
  if (ParseStrictJson(line, &value, error) && value.is_object()) {
    const auto format = value.find("format");
    named = format != value.end() && format->is_string() &&
            format->get<std::string>() == kFormatName;
  }
  if (!named) {
    *error = std::string(
                 "not a controller recording (the first line does "
                 "not name the format \"") +
             kFormatName + "\")";
    return HeaderResult::kNotARecording;
  }
  const auto version = value.find("version");
  std::int64_t number = 0;
  // The version must be the whole number kFormatVersion. A float like 1.0 or a string "1" fails
  // AsInt64 and is reported as written.
  if (version == value.end() || !AsInt64(*version, &number) ||
      number != kFormatVersion) {
    *error = "unknown version " +
             (version == value.end() ? std::string("(none)")
                                     : seams::JsonText(*version)) +
             " (this replay reads version " + std::to_string(kFormatVersion) +
             ")";
    return HeaderResult::kUnknownVersion;
  }
  Fields fields(value, error);
  header->start = fields.String("start");
  header->os = fields.String("os");
  const auto wine = value.find("wine");
  // A "wine" member that is not a string reads as empty rather than being refused.
  header->wine = wine != value.end() && wine->is_string()
                     ? wine->get<std::string>()
                     : std::string();
  // Unlike the fields above, the stream decides what the events mean: a
  // value this reader does not know is refused, never taken for the base
  // stream.
  header->stream = Stream::kBase;
  const auto stream = value.find("stream");
  if (stream != value.end() &&
      !(stream->is_string() &&
        StreamFromName(stream->get<std::string>(), &header->stream))) {
    *error = "unknown stream " + seams::JsonText(*stream) +
             " (this replay plays \"" + StreamName(Stream::kBase) +
             "\" and \"" + StreamName(Stream::kExtended) + "\")";
    return HeaderResult::kUnknownStream;
  }
  // Start and OS only describe the recording; a header without them still
  // names a recording of a known version.
  return HeaderResult::kOk;
}

// All members are read through one Fields, so the first failing member names the error and the
// later reads return defaults. The final check adds the "malformed line:" prefix once.
bool ReadRecord(const std::string& line, Record* record, std::string* error) {
  Json value;
  if (!ParseStrictJson(line, &value, error)) {
    *error = "malformed line: " + *error;
    return false;
  }
  if (!value.is_object()) {
    *error = "malformed line: not an object";
    return false;
  }
  Fields fields(value, error);
  const std::string type = fields.String("type");
  // Without a string "type" there is nothing to dispatch on.
  if (!fields.ok()) return false;
  if (type == "device") {
    record->kind = Record::Kind::kDevice;
    DeviceRecord& device = record->device;
    device.device = fields.U32("device");
    device.vendor_id = fields.U32("vendorId");
    device.product_id = fields.U32("productId");
    device.version_number = fields.U32("versionNumber");
    device.usage_page = fields.U32("usagePage");
    device.usage = fields.U32("usage");
    device.preparsed_data = fields.Hex("preparsedData", kMaxPreparsedBytes);
    const Json* caps = fields.Get("caps", Json::value_t::object, "an object");
    // `caps` is null only after a failure, which Fields has already recorded.
    if (caps != nullptr) device.reading.caps = fields.Caps(*caps, "\"caps\"");
    device.reading.value_caps = fields.CapsList("valueCaps");
    device.reading.button_caps = fields.CapsList("buttonCaps");
    const Json* collection = fields.Optional(
        "xinputCollection", Json::value_t::boolean, "true or false");
    // An absent member and false both read as false.
    device.xinput_collection = collection != nullptr && collection->get<bool>();
    const Json* layout =
        fields.Optional("layout", Json::value_t::object, "an object");
    if (layout != nullptr) device.layout = *layout;
  } else if (type == "product") {
    record->kind = Record::Kind::kProduct;
    record->product.device = fields.U32("device");
    record->product.product = fields.String("product");
  } else if (type == "packet") {
    record->kind = Record::Kind::kPacket;
    PacketRecord& packet = record->packet;
    packet.us = fields.Int("us", 0, kMaxMicroseconds);
    packet.device = fields.U32("device");
    packet.size_hid = fields.U32("sizeHid");
    packet.count = fields.U32("count");
    packet.reports = fields.Hex("reports", kMaxPacketBytes);
    // The reports must fill the member exactly: sizeHid 49 and count 2 require 98 bytes. The
    // product is formed in 64 bits, so two large uint32 values cannot wrap, and a zero size or
    // count is refused outright.
    if (fields.ok() &&
        (packet.size_hid == 0 || packet.count == 0 ||
         packet.reports.size() !=
             static_cast<std::uint64_t>(packet.size_hid) * packet.count)) {
      fields.Fail(
          "\"reports\" does not hold \"count\" reports of \"sizeHid\" "
          "bytes");
    }
    const Json* calls =
        fields.Optional("xinput", Json::value_t::array, "a list");
    std::string why;
    // The size_t multiplication gives the call bound; a count of 1 allows 4 calls.
    if (calls != nullptr &&
        !ReadXInputCalls(*calls,
                         std::size_t{packet.count} * kMaxXInputCallsPerReport,
                         &packet.xinput, &why)) {
      fields.Fail(why);
    }
  } else if (type == "event") {
    record->kind = Record::Kind::kEvent;
    const Json* event = fields.Get("event", Json::value_t::object, "an object");
    // A null `event` means Get has already failed; an event must be an object, not another JSON
    // value.
    if (event != nullptr) record->event = *event;
  } else if (type == "removal") {
    record->kind = Record::Kind::kRemoval;
    record->removal.us = fields.Int("us", 0, kMaxMicroseconds);
    record->removal.device = fields.U32("device");
  } else {
    // An unknown type is a malformed line, not a line that is skipped.
    fields.Fail("unknown record type \"" + type + "\"");
  }
  if (!fields.ok()) *error = "malformed line: " + *error;
  return fields.ok();
}

// Stops at the first difference, checking caps, then valueCaps, then buttonCaps.
std::string FirstDifference(const ParserReading& recorded,
                            const ParserReading& here) {
  std::string difference = FieldsDifference("caps ", recorded.caps, here.caps);
  if (difference.empty()) {
    difference =
        ListDifference("valueCaps", recorded.value_caps, here.value_caps);
  }
  if (difference.empty()) {
    difference =
        ListDifference("buttonCaps", recorded.button_caps, here.button_caps);
  }
  return difference;
}

// Each "\n" ends a line, and one "\r" just before it is dropped. For "a\r\nb\n" the lines are "a"
// and "b" with cut_line 0. For "a\nb" the only line is "a" and cut_line is 2. An empty text gives
// no lines.
Lines SplitLines(const std::string& text) {
  Lines out;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      out.cut_line = static_cast<int>(out.lines.size()) + 1;
      break;
    }
    std::size_t stop = end;
    // The stop > start check keeps an empty line from reading the byte before it, which at the
    // start of the text would be out of range.
    if (stop > start && text[stop - 1] == '\r') --stop;
    out.lines.push_back(text.substr(start, stop - start));
    start = end + 1;
  }
  return out;
}

}  // namespace recording
