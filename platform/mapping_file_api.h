// Where the controller-mapping files lie and reading one, as a seam: the
// file system and the process's environment on Windows, in memory in tests.
#ifndef PLATFORM_MAPPING_FILE_API_H_
#define PLATFORM_MAPPING_FILE_API_H_

#include <cstddef>
#include <string>
#include <vector>

struct MappingFileLocation {
  // How the start-up line names the file.
  std::string label;
  std::u16string path;
};

class MappingFileApi {
 public:
  enum class ReadResult { kRead, kMissing, kFailed };

  virtual ~MappingFileApi() = default;

  // The files to read, in order: gamecontrollerdb.txt beside the executable,
  // in %LOCALAPPDATA%\Ostrel, and the one OSTREL_GAMECONTROLLERDB names. A
  // place that cannot be named (no such variable) is left out.
  virtual std::vector<MappingFileLocation> Locations() = 0;

  // At most `max_bytes` of the file into `contents`; `more` is set when the
  // file goes on beyond them.
  virtual ReadResult Read(const std::u16string& path, std::size_t max_bytes,
                          std::string* contents, bool* more) = 0;
};

// The binding start-up uses: the wide-character file and environment calls
// on Windows; elsewhere a system without mapping files.
MappingFileApi& DefaultMappingFileApi();

#endif  // PLATFORM_MAPPING_FILE_API_H_
