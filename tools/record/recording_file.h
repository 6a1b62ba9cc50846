// The recording's file: created new (or replaced only when asked), written
// in whole lines from a buffer that the owner flushes, so that a killed
// recorder loses at most what it gathered since the last flush.
#ifndef TOOLS_RECORD_RECORDING_FILE_H_
#define TOOLS_RECORD_RECORDING_FILE_H_

#include <windows.h>

#include <string>

namespace record {

class RecordingFile {
 public:
  RecordingFile() = default;
  ~RecordingFile();

  RecordingFile(const RecordingFile&) = delete;
  RecordingFile& operator=(const RecordingFile&) = delete;

  // Creates `path`; an existing file is an error unless `overwrite`.
  bool Open(const std::wstring& path, bool overwrite, std::string* error);

  // Adds `line` and its "\n" to the buffer.
  void AppendLine(const std::string& line);

  // Writes the buffer out. False, with the reason in `error`, when the file
  // refused it (a full disk, say); the buffer is kept.
  bool Flush(std::string* error);

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
  std::string buffer_;
};

}  // namespace record

#endif  // TOOLS_RECORD_RECORDING_FILE_H_
