// Writes the seed corpora of the fuzz targets:
//   OUT/packet   scripts built from the real controllers of the shared corpus:
//                their capabilities, their recorded reports and what the HID
//                parser read from each
//   OUT/channel  the Dart side's listen and cancel calls between packets
//   OUT/codec    event maps, method calls and envelopes of every value type
//   OUT/mapping  the corpus's published mapping lines, one file each, and
//                the whole file
//   OUT/mapping_line  the same lines, and lines of every kind of value, of
//                the GUIDs that are not ours and of the ways a line is bad
//
//   ostrel_fuzz_seeds CORPUS_DIR OUT_DIR
//
// Exit status: 0 done, 1 the corpus could not be read or a file written.
#include <flutter/encodable_value.h>
#include <flutter/method_call.h>
#include <flutter/standard_message_codec.h>
#include <flutter/standard_method_codec.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/corpus_device.h"
#include "fuzz/packet_script.h"
#include "manual_controls/mapping_line.h"

namespace {

namespace fs = std::filesystem;
using flutter::EncodableList;
using flutter::EncodableMap;
using flutter::EncodableValue;
using ostrel::fuzz::CorpusDevice;
using ostrel::fuzz::PacketScript;
using ostrel::fuzz::ReportAnswers;
using ostrel::fuzz::ScriptWriter;
using ostrel::fuzz::Step;
using Bytes = std::vector<std::uint8_t>;

// Short scripts run fast; the recordings are cut into pieces of this many
// packets.
constexpr std::size_t kPacketsPerSeed = 16;

class SeedWriter {
 public:
  explicit SeedWriter(fs::path folder) : folder_(std::move(folder)) {}

  bool Write(const std::string& name, const Bytes& bytes) {
    std::ofstream out(folder_ / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "ostrel_fuzz_seeds: cannot write %s\n",
                   (folder_ / name).string().c_str());
      ok_ = false;
    }
    return ok_;
  }
  bool ok() const { return ok_; }

 private:
  fs::path folder_;
  bool ok_ = true;
};

PacketScript DevicePacket(const CorpusDevice& device, std::uint8_t slot) {
  PacketScript packet;
  packet.device_slot = slot;
  packet.report_length = device.input_report_length;
  auto& discovery = packet.discovery;
  discovery.preparsed_size = static_cast<std::uint8_t>(
      std::min<std::uint32_t>(device.preparsed_length, 255));
  discovery.declared_value_caps =
      static_cast<std::uint16_t>(device.value_caps.size());
  discovery.value_caps_returned = discovery.declared_value_caps;
  discovery.value_caps = device.value_caps;
  discovery.button_caps = device.button_caps;
  discovery.max_usage_list_length = device.max_usage_list_length;
  return packet;
}

Step PacketStep(const CorpusDevice& device, std::uint8_t slot,
                const std::vector<ostrel::fuzz::CorpusReport>& reports) {
  Step step;
  step.kind = Step::Kind::kPacket;
  step.packet = DevicePacket(device, slot);
  step.packet.report_count = static_cast<std::uint32_t>(reports.size());
  for (const auto& report : reports) {
    step.packet.report_bytes.insert(step.packet.report_bytes.end(),
                                    report.bytes.begin(), report.bytes.end());
    step.packet.answers.push_back(report.answers);
  }
  return step;
}

Step SimpleStep(Step::Kind kind, std::uint8_t slot = 0) {
  Step step;
  step.kind = kind;
  step.device_slot = slot;
  return step;
}

Bytes Script(const std::vector<Step>& steps) {
  ScriptWriter out;
  for (const Step& step : steps) ostrel::fuzz::WriteStep(step, out);
  return out.bytes();
}

// For a controller without recordings: at rest, then moved to one end with
// the hat up and button 1, then to the other end with several buttons.
std::vector<ostrel::fuzz::CorpusReport> MadeUpReports(
    const CorpusDevice& device) {
  std::vector<ostrel::fuzz::CorpusReport> reports(3);
  for (std::size_t i = 0; i < reports.size(); ++i) {
    auto& report = reports[i];
    report.bytes.assign(device.input_report_length, 0);
    for (const auto& cap : device.value_caps) {
      if (cap.usage_page != 0x01) continue;
      const bool hat = cap.usage_min == 0x39;
      std::int64_t value = cap.logical_min;
      if (i == 0 && hat) value = std::int64_t{cap.logical_max} + 1;
      if (i == 0 && !hat)
        value = (std::int64_t{cap.logical_min} + cap.logical_max) / 2;
      if (i == 2) value = cap.logical_max;
      report.answers.values.push_back(
          {cap.usage_min, 0, static_cast<std::uint32_t>(value)});
    }
    const std::uint16_t held = i == 0 ? 0 : i == 1 ? 1 : 4;
    for (std::uint16_t usage = 1;
         usage <= held && usage <= device.max_usage_list_length; ++usage) {
      report.answers.buttons.push_back(usage);
    }
    report.answers.buttons_count =
        static_cast<std::uint32_t>(report.answers.buttons.size());
  }
  return reports;
}

bool WritePacketSeeds(const std::string& corpus, SeedWriter& seeds) {
  std::vector<CorpusDevice> devices;
  for (const auto& entry : fs::directory_iterator(corpus + "/descriptors")) {
    const std::string file = entry.path().filename().string();
    const std::string suffix = ".caps.txt";
    if (file.size() <= suffix.size() ||
        file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0) {
      continue;
    }
    CorpusDevice device;
    std::string error;
    if (ostrel::fuzz::ReadCorpusDevice(
            corpus, file.substr(0, file.size() - suffix.size()), &device,
            &error)) {
      devices.push_back(device);
    } else {
      // The corpus holds one controller without such a collection on
      // purpose; it has nothing to seed.
      std::fprintf(stderr, "ostrel_fuzz_seeds: skipped: %s\n", error.c_str());
    }
  }
  if (devices.empty()) {
    std::fprintf(stderr, "ostrel_fuzz_seeds: no controller in %s\n",
                 corpus.c_str());
    return false;
  }
  std::sort(devices.begin(), devices.end(),
            [](const auto& a, const auto& b) { return a.name < b.name; });

  const CorpusDevice* recorded_a = nullptr;
  const CorpusDevice* recorded_b = nullptr;
  for (CorpusDevice& device : devices) {
    if (device.reports.empty())
      device.reports = MadeUpReports(device);
    else if (recorded_a == nullptr)
      recorded_a = &device;
    else if (recorded_b == nullptr)
      recorded_b = &device;
    const auto& reports = device.reports;
    for (std::size_t first = 0; first < reports.size();
         first += kPacketsPerSeed) {
      std::vector<Step> steps;
      const std::size_t last =
          std::min(reports.size(), first + kPacketsPerSeed);
      for (std::size_t i = first; i < last; ++i) {
        steps.push_back(PacketStep(device, 0, {reports[i]}));
      }
      seeds.Write(device.name + "_" + std::to_string(first / kPacketsPerSeed),
                  Script(steps));
    }
    // Several reports in one packet, then the device goes away.
    const std::size_t batch = std::min<std::size_t>(reports.size(), 3);
    seeds.Write(device.name + "_batch",
                Script({PacketStep(device, 1, {reports[0]}),
                        PacketStep(device, 1,
                                   {reports.begin(), reports.begin() + batch}),
                        SimpleStep(Step::Kind::kRemoval, 1)}));
  }

  // Two devices at once, with the stream closed and opened in between.
  if (recorded_a != nullptr && recorded_b != nullptr) {
    std::vector<Step> steps;
    for (std::size_t i = 0; i < kPacketsPerSeed; ++i) {
      const auto& a = recorded_a->reports;
      const auto& b = recorded_b->reports;
      steps.push_back(PacketStep(*recorded_a, 0, {a[i % a.size()]}));
      steps.push_back(PacketStep(*recorded_b, 2, {b[i % b.size()]}));
      if (i == kPacketsPerSeed / 2) {
        steps.push_back(SimpleStep(Step::Kind::kCancel));
        steps.push_back(SimpleStep(Step::Kind::kListen));
        steps.push_back(SimpleStep(Step::Kind::kRemoval, 0));
      }
    }
    seeds.Write("two_devices", Script(steps));
  }
  return seeds.ok();
}

Bytes MethodCall(const char* method) {
  return *flutter::StandardMethodCodec::GetInstance().EncodeMethodCall(
      flutter::MethodCall<EncodableValue>(method,
                                          std::make_unique<EncodableValue>()));
}

bool WriteChannelSeeds(SeedWriter& seeds) {
  // A message step: 0, its length (16 bits), its bytes; a packet: 1; a
  // removal: 2.
  const auto message = [](const Bytes& bytes) {
    ScriptWriter out;
    out.U8(0);
    out.U16(static_cast<std::uint16_t>(bytes.size()));
    out.Bytes(bytes);
    return out.bytes();
  };
  const Bytes listen = message(MethodCall("listen"));
  const Bytes cancel = message(MethodCall("cancel"));
  const Bytes other = message(MethodCall("onListen"));
  const Bytes packet = {1};
  const Bytes removal = {2};
  const std::vector<std::vector<Bytes>> scripts = {
      {listen, packet, packet, packet, cancel, packet, listen, listen, packet,
       removal, packet, packet, cancel, cancel},
      {cancel, other, message({}), message({0x07, 0x06, 'l', 'i', 's', 't'}),
       listen, packet, packet, removal, listen, packet},
  };
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    Bytes script;
    for (const Bytes& step : scripts[i]) {
      script.insert(script.end(), step.begin(), step.end());
    }
    seeds.Write("channel_" + std::to_string(i), script);
  }
  return seeds.ok();
}

bool WriteCodecSeeds(SeedWriter& seeds) {
  const auto& message = flutter::StandardMessageCodec::GetInstance();
  const auto& method = flutter::StandardMethodCodec::GetInstance();
  const EncodableValue axis(
      EncodableMap{{EncodableValue("method"), EncodableValue("onAxisEvent")},
                   {EncodableValue("deviceId"), EncodableValue(0)},
                   {EncodableValue("axisId"), EncodableValue(11)},
                   {EncodableValue("value"), EncodableValue(0.5)}});
  const EncodableValue button(
      EncodableMap{{EncodableValue("method"), EncodableValue("onButtonEvent")},
                   {EncodableValue("deviceId"), EncodableValue(3)},
                   {EncodableValue("keyCode"), EncodableValue(96)},
                   {EncodableValue("action"), EncodableValue("up")}});
  // One value of every type, with sizes on both sides of the one-byte limit.
  const EncodableValue every(EncodableList{
      EncodableValue(), EncodableValue(true), EncodableValue(false),
      EncodableValue(int32_t{-7}), EncodableValue(int64_t{1} << 40),
      EncodableValue(-0.25), EncodableValue(std::string(300, 'x')),
      EncodableValue(std::vector<uint8_t>{1, 2, 3}),
      EncodableValue(std::vector<int32_t>{-1, 2}),
      EncodableValue(std::vector<int64_t>{3}),
      EncodableValue(std::vector<double>{1.5, -2.5}),
      EncodableValue(std::vector<float>{0.5f}),
      EncodableValue(EncodableMap{{EncodableValue(1), EncodableValue("one")}}),
      EncodableValue(EncodableList(260, EncodableValue(int32_t{1})))});
  seeds.Write("axis_message", *message.EncodeMessage(axis));
  seeds.Write("button_message", *message.EncodeMessage(button));
  seeds.Write("every_type", *message.EncodeMessage(every));
  seeds.Write("axis_event", *method.EncodeSuccessEnvelope(&axis));
  seeds.Write("error_envelope",
              *method.EncodeErrorEnvelope("error", "No active stream to cancel",
                                          &every));
  seeds.Write("listen_call", MethodCall("listen"));
  // A large integer travels as hexadecimal text.
  seeds.Write("large_int", {0x05, 0x04, '1', 'f', 'F', 'f'});
  return seeds.ok();
}

}  // namespace

// Lines that reach each part of the format: every kind of value, halves
// and turned axes, other hats and diagonals, the GUIDs that name no device
// of ours, the platform field, and the ways a line is bad.
constexpr const char* kMappingLineSeeds[] = {
    "030000004c050000c405000000000000,Every Kind,a:b0,b:b1,x:b2,y:b3,"
    "leftshoulder:b4,rightshoulder:b5,lefttrigger:a2,righttrigger:a5,"
    "back:b8,start:b9,leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,"
    "dpleft:h0.8,dpright:h0.2,guide:uc.223,leftx:a0,lefty:a1,rightx:a3,"
    "righty:a4,platform:Windows,",
    "030000004c050000c405000000000000,Halves,lefttrigger:+a2,"
    "righttrigger:-a2~,dpup:-a1,dpdown:+a1~,+leftx:a0,-leftx:a6,rightx:a3~,"
    "a:b15,b:b16,platform:Windows,",
    "030000005e040000e002000000000000,Usages,lefttrigger:u2.c5,"
    "righttrigger:u1.36~,back:u9.7,guide:uC.223,leftx:u1.30~,start:u1.99,"
    "x:-u2.c5,platform:Windows,",
    "030000005e040000e002000000000000,Hats,dpup:h1.1,dpdown:h2.4,"
    "dpleft:h0.3,dpright:h0.12,a:h0.8,platform:Windows,",
    "4c05c405000000000000504944564944,Old Form,a:b1,dpup:h0.1,"
    "platform:Windows,",
    "xinput,XInput Controller,a:b0,b:b1,lefttrigger:a2,righttrigger:a5,"
    "platform:Windows,",
    "Default,*,a:b0,b:b1,",
    "030000004c050000c405000000006800,HIDAPI,a:b0,platform:Windows,",
    "03000000000000000000000000000000,No Ids,a:b0,platform:Windows,",
    "030000004c050000c405000000000000,Not a Platform,a:b0,xplatform:Linux,",
    "030000004c050000c405000000000000,Blanks, a : b0 , platform : Linux ,",
    "030000004c050000c405000000000000,Two Platforms,a:b0,platform:Linux,"
    "platform:Windows,",
    "030000004c050000c405000000000000,Bad,a:bx,platform:Windows,",
    "030000004c050000c405000000000000,No Colon,a:b0,leftx,platform:Windows,",
    "0300000g4c050000c405000000000000,Not Hex,a:b0,platform:Windows,",
    "030000004c050000c405000000000000",
    "# a comment",
};

// Each mapping line of mappings/sdl_windows_lines.txt alone (to both
// folders), the file with its comments as a mapping file, and the lines
// above.
bool WriteMappingSeeds(const std::string& corpus, SeedWriter& files,
                       SeedWriter& lines) {
  const std::string path = corpus + "/mappings/sdl_windows_lines.txt";
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "ostrel_fuzz_seeds: cannot read %s\n", path.c_str());
    return false;
  }
  std::string text;
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    text += line + "\n";
    if (line.empty() || line[0] == '#') continue;
    const std::string name = "line" + std::to_string(++count);
    files.Write(name, Bytes(line.begin(), line.end()));
    lines.Write(name, Bytes(line.begin(), line.end()));
  }
  count = 0;
  for (const std::string seed : kMappingLineSeeds) {
    lines.Write("kind" + std::to_string(++count),
                Bytes(seed.begin(), seed.end()));
  }
  // Just longer than a line may be.
  const std::string too_long = std::string(kMappingLineSeeds[0]) +
                               std::string(kMaxMappingLineBytes, ' ');
  lines.Write("too_long", Bytes(too_long.begin(), too_long.end()));
  return files.Write("file", Bytes(text.begin(), text.end())) && lines.ok();
}

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: ostrel_fuzz_seeds CORPUS_DIR OUT_DIR\n");
    return 1;
  }
  const std::string corpus = argv[1];
  const fs::path out = argv[2];
  if (!fs::is_directory(corpus + "/descriptors")) {
    std::fprintf(stderr,
                 "ostrel_fuzz_seeds: %s has no descriptors folder; set "
                 "OSTREL_CORPUS_DIR to the shared corpus\n",
                 corpus.c_str());
    return 1;
  }
  std::error_code error;
  for (const char* name :
       {"packet", "channel", "codec", "mapping", "mapping_line"}) {
    fs::remove_all(out / name, error);
    fs::create_directories(out / name, error);
    if (error) {
      std::fprintf(stderr, "ostrel_fuzz_seeds: cannot make %s\n",
                   (out / name).string().c_str());
      return 1;
    }
  }
  SeedWriter packet(out / "packet");
  SeedWriter channel(out / "channel");
  SeedWriter codec(out / "codec");
  SeedWriter mapping(out / "mapping");
  SeedWriter mapping_line(out / "mapping_line");
  const bool ok = WritePacketSeeds(corpus, packet) &&
                  WriteChannelSeeds(channel) && WriteCodecSeeds(codec) &&
                  WriteMappingSeeds(corpus, mapping, mapping_line);
  return ok ? 0 : 1;
}
