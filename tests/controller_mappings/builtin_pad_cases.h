// The built-in pads of the corpus and, for each, the event that the pad's
// own documentation says carries each standard control.
#ifndef TESTS_CONTROLLER_MAPPINGS_BUILTIN_PAD_CASES_H_
#define TESTS_CONTROLLER_MAPPINGS_BUILTIN_PAD_CASES_H_

#include <flutter/encodable_value.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace ostrel::test {

// One control's expected event.
struct Want {
  const char* control;
  flutter::EncodableMap event;
};

Want Btn(const char* control, int32_t button, int32_t key_code);
Want Key(const char* control, int32_t key_code);
Want Ax(const char* control, int32_t axis_id, int32_t rest,
        const char* half = nullptr);

flutter::EncodableMap Layout(const std::vector<Want>& controls,
                             const char* name, const char* source);

struct PadCase {
  std::string name;
  std::string descriptor;
  uint16_t vendor;
  uint16_t product;
  std::u16string path;
  std::vector<Want> controls;
  const char* mapping_name;
};

inline void PrintTo(const PadCase& c, std::ostream* out) { *out << c.name; }

const std::vector<PadCase>& BuiltinPadCases();

}  // namespace ostrel::test

#endif  // TESTS_CONTROLLER_MAPPINGS_BUILTIN_PAD_CASES_H_
