// Native builds read no mapping file: the built-in table is all they know.
#include "platform/mapping_file_api.h"

namespace {

class NoMappingFiles final : public MappingFileApi {
 public:
  std::vector<MappingFileLocation> Locations() override { return {}; }
  ReadResult Read(const std::u16string&, std::size_t, std::string* contents,
                  bool* more) override {
    contents->clear();
    *more = false;
    return ReadResult::kMissing;
  }
};

}  // namespace

MappingFileApi& DefaultMappingFileApi() {
  static NoMappingFiles api;
  return api;
}
