/*
 * Reads and writes the fuzzer's script format, taking the fields in the same order both ways, so a
 * script the writer makes reads back as the same steps. ScriptReader hands out little-endian
 * numbers and byte runs from a fixed buffer, and answers zeros once that buffer ends. ScriptWriter
 * appends the same encodings to a growing vector. ReadStep and WriteStep dispatch on the step kind
 * and go down through packets, discovery, value capabilities and report answers. A one-byte count
 * comes before each list, and flag bits decide which optional fields are present.
 */
#include "fuzz/packet_script.h"

#include <algorithm>

namespace ostrel::fuzz {

// Past the end it answers 0 and leaves position_ where it is, so position_ never passes size_.
std::uint8_t ScriptReader::U8() {
  return position_ < size_ ? data_[position_++] : 0;
}

std::uint16_t ScriptReader::U16() {
  // The low byte is read in its own statement so the two reads happen in order, since inside one
  // expression their order would be unspecified; bytes 0x34, 0x12 give 0x1234.
  const std::uint16_t low = U8();
  return static_cast<std::uint16_t>(low | (U8() << 8));
}

std::uint32_t ScriptReader::U32() {
  // Two U16 reads, low half first: bytes 01 00 02 00 give 0x00020001.
  const std::uint32_t low = U16();
  return low | (static_cast<std::uint32_t>(U16()) << 16);
}

std::vector<std::uint8_t> ScriptReader::Bytes(std::size_t count) {
  // The inner min keeps the subtraction from wrapping. With size_ 10, position_ 8 and count 5, two
  // bytes come back and position_ ends at 10.
  const std::size_t available =
      std::min(count, size_ - std::min(position_, size_));
  std::vector<std::uint8_t> bytes(data_ + position_,
                                  data_ + position_ + available);
  position_ += available;
  return bytes;
}

void ScriptWriter::U16(std::uint16_t value) {
  U8(static_cast<std::uint8_t>(value));
  U8(static_cast<std::uint8_t>(value >> 8));
}

void ScriptWriter::U32(std::uint32_t value) {
  U16(static_cast<std::uint16_t>(value));
  U16(static_cast<std::uint16_t>(value >> 16));
}

void ScriptWriter::Bytes(const std::vector<std::uint8_t>& bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

std::uintptr_t DeviceHandleValue(std::uint8_t slot) {
  constexpr std::uintptr_t kHandles[kDeviceSlots] = {
      0x10004, 0x20008, ~std::uintptr_t{0} - 0xFFF, 0x4};
  // Any slot byte folds onto the four handles, so slot 6 uses the handle of slot 2.
  return kHandles[slot % kDeviceSlots];
}

namespace {

// Lists carry their length in one byte.
template <typename T>
std::uint8_t ListLength(const std::vector<T>& list) {
  // Counts above 255 are cut to 255, and each writer then emits only that many entries, so the
  // count byte always matches what follows it.
  return static_cast<std::uint8_t>(std::min<std::size_t>(list.size(), 255));
}

ValueCapScript ReadValueCap(ScriptReader& in) {
  ValueCapScript cap;
  cap.usage_page = in.U16();
  // Only the low bit counts, so a byte of 3 reads as a range; the writer emits exactly 0 or 1.
  cap.is_range = (in.U8() & 1) != 0;
  cap.usage_min = in.U16();
  cap.usage_max = in.U16();
  cap.bit_size = in.U16();
  cap.logical_min = in.I32();
  cap.logical_max = in.I32();
  return cap;
}

void WriteValueCap(const ValueCapScript& cap, ScriptWriter& out) {
  out.U16(cap.usage_page);
  out.U8(cap.is_range ? 1 : 0);
  out.U16(cap.usage_min);
  out.U16(cap.usage_max);
  out.U16(cap.bit_size);
  out.I32(cap.logical_min);
  out.I32(cap.logical_max);
}

DiscoveryScript ReadDiscovery(ScriptReader& in) {
  DiscoveryScript discovery;
  discovery.flags = in.U8();
  discovery.preparsed_size = in.U8();
  // Folded to 0..kMaxValueCaps, so a raw 300 reads as 43. value_caps_returned below is not folded,
  // because it is the count the fake hands back whether it is true or not.
  discovery.declared_value_caps = in.U16() % (kMaxValueCaps + 1);
  discovery.button_caps = in.U16();
  discovery.max_usage_list_length = in.U16() % (kMaxUsageListLength + 1);
  discovery.value_caps_status = in.U8();
  discovery.value_caps_returned = in.U16();
  const std::uint8_t count = in.U8();
  // Stopping at the end of the script keeps a short script from growing up to 255 zero
  // capabilities. A capability cut off midway still gets zeros for its missing fields.
  for (std::uint8_t i = 0; i < count && !in.at_end(); ++i) {
    discovery.value_caps.push_back(ReadValueCap(in));
  }
  return discovery;
}

void WriteDiscovery(const DiscoveryScript& discovery, ScriptWriter& out) {
  out.U8(discovery.flags);
  out.U8(discovery.preparsed_size);
  out.U16(discovery.declared_value_caps);
  out.U16(discovery.button_caps);
  out.U16(discovery.max_usage_list_length);
  out.U8(discovery.value_caps_status);
  out.U16(discovery.value_caps_returned);
  const std::uint8_t count = ListLength(discovery.value_caps);
  out.U8(count);
  for (std::uint8_t i = 0; i < count; ++i) {
    WriteValueCap(discovery.value_caps[i], out);
  }
}

ReportAnswers ReadAnswers(ScriptReader& in) {
  ReportAnswers answers;
  const std::uint8_t values = in.U8();
  for (std::uint8_t i = 0; i < values && !in.at_end(); ++i) {
    ValueAnswer value;
    value.usage = in.U16();
    value.status = in.U8();
    value.value = in.U32();
    answers.values.push_back(value);
  }
  answers.buttons_status = in.U8();
  answers.buttons_count = in.U32();
  const std::uint8_t buttons = in.U8();
  for (std::uint8_t i = 0; i < buttons && !in.at_end(); ++i) {
    answers.buttons.push_back(in.U16());
  }
  return answers;
}

void WriteAnswers(const ReportAnswers& answers, ScriptWriter& out) {
  const std::uint8_t values = ListLength(answers.values);
  out.U8(values);
  for (std::uint8_t i = 0; i < values; ++i) {
    out.U16(answers.values[i].usage);
    out.U8(answers.values[i].status);
    out.U32(answers.values[i].value);
  }
  out.U8(answers.buttons_status);
  out.U32(answers.buttons_count);
  const std::uint8_t buttons = ListLength(answers.buttons);
  out.U8(buttons);
  for (std::uint8_t i = 0; i < buttons; ++i) out.U16(answers.buttons[i]);
}

PacketScript ReadPacket(ScriptReader& in) {
  PacketScript packet;
  packet.device_slot = in.U8();
  packet.flags = in.U8();
  // Optional fields appear only when their flag bit is set. WritePacket tests the same bits, so
  // the two layouts stay in step.
  if (packet.flags & PacketScript::kHeaderTypeGiven) {
    packet.header_type = in.U32();
  }
  packet.report_length = in.U32();
  packet.report_count = in.U32();
  // The length prefix is folded to 0..kMaxReportBytes, so 3000 reads as 951. Fewer bytes come back
  // if the script ends first.
  packet.report_bytes = in.Bytes(in.U16() % (kMaxReportBytes + 1));
  if (packet.flags & PacketScript::kSizeGiven) packet.claimed_size = in.U16();
  if (packet.flags & PacketScript::kFetchResultGiven) {
    packet.fetch_result = in.U32();
  }
  packet.discovery = ReadDiscovery(in);
  const std::uint8_t answers = in.U8();
  for (std::uint8_t i = 0; i < answers && !in.at_end(); ++i) {
    packet.answers.push_back(ReadAnswers(in));
  }
  return packet;
}

void WritePacket(const PacketScript& packet, ScriptWriter& out) {
  out.U8(packet.device_slot);
  out.U8(packet.flags);
  if (packet.flags & PacketScript::kHeaderTypeGiven) {
    out.U32(packet.header_type);
  }
  out.U32(packet.report_length);
  out.U32(packet.report_count);
  // Clamped to kMaxReportBytes, so the prefix equals the bytes written and the reader's fold
  // leaves it unchanged.
  const std::size_t length =
      std::min(packet.report_bytes.size(), kMaxReportBytes);
  out.U16(static_cast<std::uint16_t>(length));
  out.Bytes({packet.report_bytes.begin(),
             packet.report_bytes.begin() + static_cast<long>(length)});
  if (packet.flags & PacketScript::kSizeGiven) out.U16(packet.claimed_size);
  if (packet.flags & PacketScript::kFetchResultGiven) {
    out.U32(packet.fetch_result);
  }
  WriteDiscovery(packet.discovery, out);
  const std::uint8_t answers = ListLength(packet.answers);
  out.U8(answers);
  for (std::uint8_t i = 0; i < answers; ++i) {
    WriteAnswers(packet.answers[i], out);
  }
}

}  // namespace

Step ReadStep(ScriptReader& in) {
  Step step;
  // Every byte picks a kind by its remainder: a byte of 5 reads as kRemoval.
  step.kind = static_cast<Step::Kind>(in.U8() % kStepKinds);
  switch (step.kind) {
    case Step::Kind::kPacket:
      step.packet = ReadPacket(in);
      break;
    case Step::Kind::kRemoval:
      step.device_slot = in.U8();
      break;
    case Step::Kind::kListen:
    case Step::Kind::kCancel:
      break;
  }
  return step;
}

void WriteStep(const Step& step, ScriptWriter& out) {
  // The kind is written as its own value, 0 to 3, which ReadStep's remainder leaves unchanged.
  out.U8(static_cast<std::uint8_t>(step.kind));
  switch (step.kind) {
    case Step::Kind::kPacket:
      WritePacket(step.packet, out);
      break;
    case Step::Kind::kRemoval:
      out.U8(step.device_slot);
      break;
    case Step::Kind::kListen:
    case Step::Kind::kCancel:
      break;
  }
}

}  // namespace ostrel::fuzz
