#include "tools/replay/recording_replay.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <utility>

#include "manual_controls/gamepad_handler.h"
#include "platform/product_string_api.h"
#include "tools/recording/recording_format.h"
#include "tools/recording/strict_json.h"
#include "tools/replay/recorded_xinput.h"
#include "tools/seams/json_format.h"
#include "tools/seams/packet_raw_input.h"
#include "tools/seams/printing_messenger.h"

namespace replay {
namespace {

// Passed both to the messenger and to Listen, so events on this channel reach OnEvent.
constexpr char kChannel[] = "com.kestrovan.ostrel/manual_controls";

using recording::Record;

// The interface path that a device recorded as an Xbox pad's XInput
// collection is replayed under: the recording keeps only that its path
// named the collection, which is all the handler reads from it.
std::u16string XInputCollectionPath(const recording::DeviceRecord& device) {
  // The longest text is 8 + 8 + 9 + 16 + 10 (a 32-bit %u) + 39 = 90 characters plus the
  // terminator, which fits in 96; masking keeps each ID at exactly four hex digits.
  char text[96];
  std::snprintf(text, sizeof text,
                "\\\\?\\HID#VID_%04X&PID_%04X&IG_00#recorded&%u#"
                "{4d1e55b2-f16f-11cf-88cb-001111000030}",
                static_cast<unsigned>(device.vendor_id & 0xFFFF),
                static_cast<unsigned>(device.product_id & 0xFFFF),
                static_cast<unsigned>(device.device));
  // The text is all ASCII, so each char widens to one UTF-16 code unit.
  return std::u16string(text, text + std::strlen(text));
}

class Player {
 public:
  // Members are built in declaration order, so raw_input_, messenger_ and xinput_ exist before
  // handler_ takes them. The messenger's callback captures `this` and must not fire before the
  // Player is complete.
  Player(const std::string& name, const ReplayOptions& options,
         const ReplayParser& parser, std::FILE* out, std::FILE* err)
      : name_(name),
        check_(options.check),
        stream_(options.stream),
        read_parser_(parser.read),
        out_(out),
        err_(err),
        messenger_(kChannel,
                   [this](const std::string& line) { OnEvent(line); }),
        handler_(raw_input_, parser.parser, NoProductStringApi(), xinput_) {}

  RecordingResult Play(const std::string& text) {
    const recording::Lines lines = recording::SplitLines(text);
    if (lines.lines.empty()) {
      return Stop(RecordingResult::kBadInput, 1,
                  "not a controller recording (no whole first line)");
    }
    recording::Header header;
    std::string error;
    if (recording::ReadHeader(lines.lines[0], &header, &error) !=
        recording::HeaderResult::kOk) {
      return Stop(RecordingResult::kBadInput, 1, error);
    }
    // A stream given in the options overrides the recording's own.
    const recording::Stream stream = stream_.value_or(header.stream);
    if (check_ && stream != header.stream) {
      // The other stream's events differ from the recorded ones where the
      // pad has what only the extended stream carries, and agree where it
      // has not: neither a difference nor a pass would say anything.
      return Stop(RecordingResult::kBadInput, 1,
                  std::string("the recording holds events of the ") +
                      recording::StreamName(header.stream) +
                      " stream; a check compares them with the " +
                      recording::StreamName(header.stream) +
                      " stream's only, not with the " +
                      recording::StreamName(stream) + " stream's");
    }
    // The handler is attached to the messenger before Listen opens the event stream, extended or
    // not as the chosen stream says.
    handler_.Initialize(&messenger_, nullptr);
    if (!messenger_.Listen(kChannel, stream == recording::Stream::kExtended,
                           &error)) {
      return Stop(RecordingResult::kFailure, 1,
                  "opening the event stream got " + error);
    }
    for (std::size_t i = 1; i < lines.lines.size(); ++i) {
      const int line = static_cast<int>(i) + 1;
      Record record;
      if (!recording::ReadRecord(lines.lines[i], &record, &error)) {
        return Stop(RecordingResult::kBadInput, line, error);
      }
      const RecordingResult result = Step(line, record);
      if (result != RecordingResult::kOk) return result;
    }
    // cut_line is nonzero only when the text ended inside a line; the lines before it have already
    // been replayed.
    if (lines.cut_line != 0) {
      // The events that the last records caused may be among what was cut
      // off, so events beyond the recorded ones are not a difference here.
      std::fprintf(err_,
                   "ostrel_replay: %s: line %d was cut off; replayed the %d "
                   "whole lines before it\n",
                   name_.c_str(), lines.cut_line, lines.cut_line - 1);
      return RecordingResult::kOk;
    }
    return Unexpected(static_cast<int>(lines.lines.size()) + 1,
                      "the end of the recording");
  }

 private:
  RecordingResult Stop(RecordingResult result, int line,
                       const std::string& why) {
    std::fprintf(err_, "ostrel_replay: %s: line %d: %s\n", name_.c_str(), line,
                 why.c_str());
    return result;
  }

  // Every event is printed, but only a check queues it for CheckEvent.
  void OnEvent(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), out_);
    std::fputc('\n', out_);
    if (check_) got_.push_back(line);
  }

  // With a check: an event the handler sent that the recording does not
  // hold before `what` (on `line`) is a difference.
  RecordingResult Unexpected(int line, const std::string& what) {
    // Without a check nothing is queued, so there is nothing to flag.
    if (!check_ || got_.empty()) return RecordingResult::kOk;
    return Stop(
        RecordingResult::kDifference, line,
        "expected no further event before " + what + ", got " + got_.front());
  }

  RecordingResult Step(int line, const Record& record) {
    // Product records are only checked to name a connected device; the handler is built with
    // NoProductStringApi, so their strings are never served.
    switch (record.kind) {
      case Record::Kind::kDevice:
        return AddDevice(line, record.device);
      case Record::Kind::kProduct:
        if (devices_.count(record.product.device) == 0) {
          return Stop(RecordingResult::kBadInput, line,
                      "a product string of unknown device " +
                          std::to_string(record.product.device));
        }
        return RecordingResult::kOk;
      case Record::Kind::kPacket:
        return PlayPacket(line, record.packet);
      case Record::Kind::kRemoval:
        return Remove(line, record.removal);
      case Record::Kind::kEvent:
        return CheckEvent(line, record.event);
    }
    // Reached only for a kind outside the enum, which is then passed over.
    return RecordingResult::kOk;
  }

  RecordingResult AddDevice(int line, const recording::DeviceRecord& device) {
    // A device number may come back after its removal, but not while it is still connected.
    if (devices_.count(device.device) != 0) {
      return Stop(RecordingResult::kBadInput, line,
                  "device " + std::to_string(device.device) +
                      " is recorded while it is still connected");
    }
    recording::ParserReading here;
    std::string refusal;
    // A refusal shows both in `refusal` and in a reading that differs from the recorded one, and
    // the message prefers the refusal.
    read_parser_(device.preparsed_data, &here, &refusal);
    const std::string difference =
        recording::FirstDifference(device.reading, here);
    if (!difference.empty()) {
      return Stop(RecordingResult::kBadInput, line,
                  "this machine's HID parser does not read device " +
                      std::to_string(device.device) +
                      "'s preparsed data as recorded (" +
                      (refusal.empty() ? difference : refusal) +
                      "); a recording made on Windows may not replay under "
                      "Wine, and the other way round");
    }
    // Handles of devices seen so far are never reused, as with Raw Input.
    const HANDLE handle = reinterpret_cast<HANDLE>(
        static_cast<std::uintptr_t>(0x1000 + 0x10 * ++handles_made_));
    devices_[device.device] = handle;
    // This creates the device's entry, which Deliver and the handler's device queries then find.
    raw_input_.devices[handle].preparsed = device.preparsed_data;
    // Only an XInput collection gets an interface path; other devices keep the default.
    if (device.xinput_collection) {
      raw_input_.devices[handle].interface_path = XInputCollectionPath(device);
    }
    return RecordingResult::kOk;
  }

  RecordingResult PlayPacket(int line, const recording::PacketRecord& packet) {
    // Events still queued when a packet comes were not recorded before it.
    RecordingResult result = Unexpected(line, "this packet");
    if (result != RecordingResult::kOk) return result;
    auto found = devices_.find(packet.device);
    if (found == devices_.end()) {
      return Stop(
          RecordingResult::kBadInput, line,
          "a packet of unknown device " + std::to_string(packet.device));
    }
    // Serve comes before HandleRawInput so that XInput calls made while the packet is handled are
    // answered from its own recorded calls. Finish after it detaches them again.
    xinput_.Serve(packet.xinput);
    if (!handler_.HandleRawInput(
            raw_input_.Deliver(found->second, packet.reports.data(),
                               packet.size_hid, packet.count))) {
      // A dropped packet is only reported, and the replay goes on.
      std::fprintf(err_,
                   "ostrel_replay: %s: line %d: the handler dropped "
                   "the packet\n",
                   name_.c_str(), line);
    }
    // Played in another stream, the handler asks XInput otherwise than
    // recorded, and nothing is checked.
    const std::string xinput_difference = xinput_.Finish();
    // XInput differences count only under a check, which is refused up front when the stream
    // differs, so a mismatch here means a real difference.
    if (check_ && !xinput_difference.empty()) {
      return Stop(RecordingResult::kDifference, line, xinput_difference);
    }
    // A packet may also make the handler send something that is not an event.
    return Fault(line);
  }

  RecordingResult Remove(int line, const recording::RemovalRecord& removal) {
    RecordingResult result = Unexpected(line, "this removal");
    if (result != RecordingResult::kOk) return result;
    auto found = devices_.find(removal.device);
    if (found == devices_.end()) {
      return Stop(
          RecordingResult::kBadInput, line,
          "the removal of unknown device " + std::to_string(removal.device));
    }
    // The handler hears of the removal while raw_input_ still knows the device; then both maps
    // drop it.
    handler_.OnDeviceRemoved(found->second);
    raw_input_.devices.erase(found->second);
    devices_.erase(found);
    return Fault(line);
  }

  RecordingResult CheckEvent(int line, const nlohmann::ordered_json& expected) {
    if (!check_) return RecordingResult::kOk;
    // The text form is made only for messages; the comparison itself is between parsed JSON
    // values.
    const std::string expected_text = seams::JsonText(expected);
    if (got_.empty()) {
      return Stop(RecordingResult::kDifference, line,
                  "expected " + expected_text + ", got no event");
    }
    // The event is taken even on a mismatch, but that mismatch stops the replay anyway.
    const std::string got = std::move(got_.front());
    got_.pop_front();
    nlohmann::ordered_json got_value;
    std::string error;
    // An event that does not parse as strict JSON is a difference, as is one that parses but
    // differs.
    if (!recording::ParseStrictJson(got, &got_value, &error) ||
        !recording::SameJson(expected, got_value)) {
      return Stop(RecordingResult::kDifference, line,
                  "expected " + expected_text + ", got " + got);
    }
    return RecordingResult::kOk;
  }

  RecordingResult Fault(int line) {
    // messenger_.fault() is empty until the handler sends something that is not an event.
    if (messenger_.fault().empty()) return RecordingResult::kOk;
    return Stop(RecordingResult::kFailure, line,
                "the handler sent " + messenger_.fault());
  }

  const std::string& name_;
  const bool check_;
  // An empty value means the recording's own stream.
  const std::optional<recording::Stream> stream_;
  const std::function<bool(const recording::Bytes&, recording::ParserReading*,
                           std::string*)>
      read_parser_;
  std::FILE* const out_;
  std::FILE* const err_;
  std::deque<std::string> got_;              // sent, not yet compared
  std::map<std::uint32_t, HANDLE> devices_;  // connected, by recorded number
  // The count of handles handed out, which AddDevice turns into distinct handles.
  std::uintptr_t handles_made_ = 0;
  // The handler is declared last so that it goes first: it uses both.
  seams::PacketRawInput raw_input_;
  // Its callback writes to out_ and got_, which are declared earlier and so outlive it.
  seams::PrintingMessenger messenger_;
  RecordedXInput xinput_;
  GamepadHandler handler_;
};

}  // namespace

RecordingResult ReplayRecording(const std::string& name,
                                const std::string& text,
                                const ReplayOptions& options,
                                const ReplayParser& parser, std::FILE* out,
                                std::FILE* err) {
  // A new Player for each recording, so no device, handle or queued event carries over between
  // recordings.
  Player player(name, options, parser, out, err);
  return player.Play(text);
}

}  // namespace replay
