/*
 * Writes a recording to a file it creates itself, gathering lines in memory through AppendLine and
 * handing them to WriteFile only when Flush is called; the destructor flushes what is left and
 * closes the handle.
 */
#include "tools/record/recording_file.h"

#include <algorithm>

namespace record {
namespace {

// Reads GetLastError, so it must run before any other Windows call can overwrite the failed call's
// code.
std::string LastError(const char* what) {
  return std::string(what) + " (Windows error " +
         std::to_string(GetLastError()) + ")";
}

}  // namespace

RecordingFile::~RecordingFile() {
  if (file_ != INVALID_HANDLE_VALUE) {
    std::string ignored;
    // A failure here cannot be reported, so whatever stays in the buffer is not written.
    Flush(&ignored);
    CloseHandle(file_);
  }
}

bool RecordingFile::Open(const std::wstring& path, bool overwrite,
                         std::string* error) {
  // CREATE_NEW fails on an existing file in the same call that creates it,
  // so no other program can slip a file in between a check and the create.
  file_ = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                      overwrite ? CREATE_ALWAYS : CREATE_NEW,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file_ != INVALID_HANDLE_VALUE) return true;
  if (GetLastError() == ERROR_FILE_EXISTS) {
    *error = "the file exists already; pass --force to overwrite it";
  } else {
    *error = LastError("cannot create the file");
  }
  return false;
}

void RecordingFile::AppendLine(const std::string& line) {
  buffer_.append(line);
  buffer_.push_back('\n');
}

bool RecordingFile::Flush(std::string* error) {
  std::size_t written_total = 0;
  while (written_total < buffer_.size()) {
    // At most 1 MiB per call keeps the count within a DWORD; a 3 MiB buffer takes three writes.
    const DWORD chunk = static_cast<DWORD>(
        std::min<std::size_t>(buffer_.size() - written_total, 1u << 20));
    DWORD written = 0;
    if (!WriteFile(file_, buffer_.data() + written_total, chunk, &written,
                   nullptr) ||
        written == 0) {
      // Only the unwritten tail stays, so a later Flush resumes where this one stopped; a write of
      // zero bytes counts as a failure, which also ends the loop.
      buffer_.erase(0, written_total);
      *error = LastError("cannot write the recording");
      return false;
    }
    written_total += written;
  }
  buffer_.clear();
  return true;
}

}  // namespace record
