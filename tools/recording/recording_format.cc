#include "tools/recording/recording_format.h"

#include <cstdio>
#include <limits>
#include <utility>

#include "tools/recording/json_string.h"

namespace recording {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

class LineWriter {
 public:
  explicit LineWriter(const char* type) {
    if (type != nullptr) String("type", type);
  }

  LineWriter& String(const char* name, const std::string& value) {
    Name(name);
    AppendJsonString(value, &line_);
    return *this;
  }
  LineWriter& Int(const char* name, std::int64_t value) {
    Name(name);
    line_.append(std::to_string(value));
    return *this;
  }
  LineWriter& Raw(const char* name, const std::string& json) {
    Name(name);
    line_.append(json);
    return *this;
  }
  std::string Done() { return line_ + "}"; }

 private:
  void Name(const char* name) {
    if (line_.size() > 1) line_.push_back(',');
    AppendJsonString(name, &line_);
    line_.push_back(':');
  }

  std::string line_ = "{";
};

std::string CapsJson(const CapsFields& fields) {
  std::string out = "{";
  for (const auto& field : fields) {
    if (out.size() > 1) out.push_back(',');
    AppendJsonString(field.first, &out);
    out.push_back(':');
    out.append(std::to_string(field.second));
  }
  out.push_back('}');
  return out;
}

std::string CapsListJson(const std::vector<CapsFields>& list) {
  std::string out = "[";
  for (const CapsFields& fields : list) {
    if (out.size() > 1) out.push_back(',');
    out.append(CapsJson(fields));
  }
  out.push_back(']');
  return out;
}

// ---- reading --------------------------------------------------------------

// Reads the members of one record object; the first failure is kept.
class Fields {
 public:
  Fields(const JsonValue& object, std::string* error)
      : object_(object), error_(error) {}

  bool ok() const { return ok_; }

  const JsonValue* Get(const char* name, JsonValue::Kind kind,
                       const char* kind_name) {
    if (!ok_) return nullptr;
    const JsonValue* value = object_.Find(name);
    if (value == nullptr) {
      Fail(std::string("no \"") + name + "\"");
      return nullptr;
    }
    if (value->kind != kind) {
      Fail(std::string("\"") + name + "\" is not " + kind_name);
      return nullptr;
    }
    return value;
  }

  std::int64_t Int(const char* name, std::int64_t min, std::int64_t max) {
    const JsonValue* value = Get(name, JsonValue::Kind::kNumber, "a number");
    if (value == nullptr) return 0;
    std::int64_t out = 0;
    if (!NumberAsInt64(*value, &out) || out < min || out > max) {
      Fail(std::string("\"") + name + "\" is not a whole number from " +
           std::to_string(min) + " to " + std::to_string(max));
      return 0;
    }
    return out;
  }

  std::uint32_t U32(const char* name) {
    return static_cast<std::uint32_t>(
        Int(name, 0, std::numeric_limits<std::uint32_t>::max()));
  }

  std::string String(const char* name) {
    const JsonValue* value = Get(name, JsonValue::Kind::kString, "a string");
    return value == nullptr ? std::string() : value->text;
  }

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
        return Bytes();
      }
      out.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return out;
  }

  CapsFields Caps(const JsonValue& object, const std::string& where) {
    CapsFields out;
    if (object.kind != JsonValue::Kind::kObject) {
      Fail(where + " is not an object");
      return out;
    }
    for (const auto& member : object.members) {
      std::int64_t value = 0;
      if (!NumberAsInt64(member.second, &value)) {
        Fail(where + " \"" + member.first + "\" is not a whole number");
        return out;
      }
      out[member.first] = value;
    }
    return out;
  }

  std::vector<CapsFields> CapsList(const char* name) {
    std::vector<CapsFields> out;
    const JsonValue* list = Get(name, JsonValue::Kind::kArray, "a list");
    if (list == nullptr) return out;
    for (std::size_t i = 0; i < list->items.size() && ok_; ++i) {
      out.push_back(Caps(list->items[i],
                         std::string("\"") + name + "\" " + std::to_string(i)));
    }
    return out;
  }

  void Fail(const std::string& why) {
    if (ok_) *error_ = why;
    ok_ = false;
  }

 private:
  static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  const JsonValue& object_;
  std::string* const error_;
  bool ok_ = true;
};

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

constexpr std::int64_t kMaxMicroseconds =
    std::numeric_limits<std::int64_t>::max();

}  // namespace

std::string HexBytes(const Bytes& bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    out.push_back(kHexDigits[b >> 4]);
    out.push_back(kHexDigits[b & 0x0F]);
  }
  return out;
}

std::string HeaderLine(const Header& header) {
  LineWriter line(nullptr);
  line.String("format", kFormatName)
      .Int("version", kFormatVersion)
      .String("start", header.start)
      .String("os", header.os);
  if (!header.wine.empty()) line.String("wine", header.wine);
  return line.Done();
}

std::string DeviceLine(const DeviceRecord& record) {
  return LineWriter("device")
      .Int("device", record.device)
      .Int("vendorId", record.vendor_id)
      .Int("productId", record.product_id)
      .Int("versionNumber", record.version_number)
      .Int("usagePage", record.usage_page)
      .Int("usage", record.usage)
      .String("preparsedData", HexBytes(record.preparsed_data))
      .Raw("caps", CapsJson(record.reading.caps))
      .Raw("valueCaps", CapsListJson(record.reading.value_caps))
      .Raw("buttonCaps", CapsListJson(record.reading.button_caps))
      .Done();
}

std::string ProductLine(const ProductRecord& record) {
  return LineWriter("product")
      .Int("device", record.device)
      .String("product", record.product)
      .Done();
}

std::string PacketLine(const PacketRecord& record) {
  return LineWriter("packet")
      .Int("us", record.us)
      .Int("device", record.device)
      .Int("sizeHid", record.size_hid)
      .Int("count", record.count)
      .String("reports", HexBytes(record.reports))
      .Done();
}

std::string RemovalLine(const RemovalRecord& record) {
  return LineWriter("removal")
      .Int("us", record.us)
      .Int("device", record.device)
      .Done();
}

std::string EventLine(const std::string& event_json) {
  return LineWriter("event").Raw("event", event_json).Done();
}

HeaderResult ReadHeader(const std::string& line, Header* header,
                        std::string* error) {
  JsonValue value;
  const JsonValue* format = nullptr;
  if (ParseJson(line, &value, error)) format = value.Find("format");
  if (format == nullptr || format->kind != JsonValue::Kind::kString ||
      format->text != kFormatName) {
    *error = std::string(
                 "not a controller recording (the first line does "
                 "not name the format \"") +
             kFormatName + "\")";
    return HeaderResult::kNotARecording;
  }
  const JsonValue* version = value.Find("version");
  std::int64_t number = 0;
  if (version == nullptr || !NumberAsInt64(*version, &number) ||
      number != kFormatVersion) {
    *error = "unknown version " +
             (version == nullptr ? std::string("(none)") : version->text) +
             " (this replay reads version " + std::to_string(kFormatVersion) +
             ")";
    return HeaderResult::kUnknownVersion;
  }
  Fields fields(value, error);
  header->start = fields.String("start");
  header->os = fields.String("os");
  const JsonValue* wine = value.Find("wine");
  header->wine = wine != nullptr && wine->kind == JsonValue::Kind::kString
                     ? wine->text
                     : std::string();
  // Start and OS only describe the recording; a header without them still
  // names a recording of a known version.
  return HeaderResult::kOk;
}

bool ReadRecord(const std::string& line, Record* record, std::string* error) {
  JsonValue value;
  if (!ParseJson(line, &value, error)) {
    *error = "malformed line: " + *error;
    return false;
  }
  if (value.kind != JsonValue::Kind::kObject) {
    *error = "malformed line: not an object";
    return false;
  }
  Fields fields(value, error);
  const std::string type = fields.String("type");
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
    const JsonValue* caps =
        fields.Get("caps", JsonValue::Kind::kObject, "an object");
    if (caps != nullptr) device.reading.caps = fields.Caps(*caps, "\"caps\"");
    device.reading.value_caps = fields.CapsList("valueCaps");
    device.reading.button_caps = fields.CapsList("buttonCaps");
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
    if (fields.ok() &&
        (packet.size_hid == 0 || packet.count == 0 ||
         packet.reports.size() !=
             static_cast<std::uint64_t>(packet.size_hid) * packet.count)) {
      fields.Fail(
          "\"reports\" does not hold \"count\" reports of \"sizeHid\" "
          "bytes");
    }
  } else if (type == "event") {
    record->kind = Record::Kind::kEvent;
    const JsonValue* event =
        fields.Get("event", JsonValue::Kind::kObject, "an object");
    if (event != nullptr) record->event = *event;
  } else if (type == "removal") {
    record->kind = Record::Kind::kRemoval;
    record->removal.us = fields.Int("us", 0, kMaxMicroseconds);
    record->removal.device = fields.U32("device");
  } else {
    fields.Fail("unknown record type \"" + type + "\"");
  }
  if (!fields.ok()) *error = "malformed line: " + *error;
  return fields.ok();
}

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
    if (stop > start && text[stop - 1] == '\r') --stop;
    out.lines.push_back(text.substr(start, stop - start));
    start = end + 1;
  }
  return out;
}

}  // namespace recording
