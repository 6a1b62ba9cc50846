// The recording reader on hostile files: a recording comes from someone
// else's machine. Every line is read as ostrel_replay.exe reads it; a line
// that is refused must say why, and a record that is read is written again
// and must read back as a record that is written as the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fault.h"
#include "tools/recording/recording_format.h"

using ostrel::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const recording::Lines lines = recording::SplitLines(text);
  for (std::size_t i = 0; i < lines.lines.size(); ++i) {
    std::string error;
    if (i == 0) {
      recording::Header header;
      if (recording::ReadHeader(lines.lines[0], &header, &error) !=
          recording::HeaderResult::kOk) {
        Require(!error.empty(), "a header refused without a reason");
        continue;
      }
      const std::string written = recording::HeaderLine(header);
      recording::Header again;
      Require(recording::ReadHeader(written, &again, &error) ==
                  recording::HeaderResult::kOk,
              "a written header does not read back");
      Require(recording::HeaderLine(again) == written,
              "a header is not written the same way twice");
      continue;
    }
    recording::Record record;
    if (!recording::ReadRecord(lines.lines[i], &record, &error)) {
      Require(!error.empty(), "a record refused without a reason");
      continue;
    }
    const std::string written = recording::RecordLine(record);
    recording::Record again;
    Require(recording::ReadRecord(written, &again, &error),
            "a written record does not read back");
    Require(again.kind == record.kind, "a record reads back as another kind");
    Require(recording::RecordLine(again) == written,
            "a record is not written the same way twice");
  }
  return 0;
}
