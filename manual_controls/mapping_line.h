// One line of the community mapping format that SDL reads
// (gamecontrollerdb.txt): `GUID,name,key:value,...,platform:Windows,`. It
// says which of a joystick's inputs is each standard control: `b<n>` the
// n-th button, `a<n>` the n-th axis, `h<n>.<mask>` a hat direction; `+`/`-`
// before a value takes half an axis, `~` after it turns the axis round, and
// `+`/`-` before a key makes the input half of a stick axis.
#ifndef MANUAL_CONTROLS_MAPPING_LINE_H_
#define MANUAL_CONTROLS_MAPPING_LINE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "manual_controls/standard_controls.h"

enum class SourceKind : uint8_t {
  kNone,
  // `b<n>`: the button usage n+1 of the button page.
  kButtonIndex,
  // `a<n>`: the n-th axis in DirectInput order (X, Y, Z, Rx, Ry, Rz, then
  // the others in discovery order).
  kAxisIndex,
  // `h<n>.<mask>`: one direction of a hat (1 up, 2 right, 4 down, 8 left).
  kHat,
  // `u<page>.<usage>` (hexadecimal): a HID usage by name, axis or button,
  // for inputs that DirectInput's numbering cannot reach, such as the
  // Simulation page's triggers and the Consumer page's Home and Back. Our
  // own addition to the format.
  kUsage,
};

enum class AxisHalf : uint8_t { kWhole, kPositive, kNegative };

struct MappingSource {
  SourceKind kind = SourceKind::kNone;
  // The button or axis index, or the hat's number.
  uint16_t index = 0;
  // The hat's mask, or the usage's page.
  uint16_t detail = 0;
  // The usage of kUsage.
  uint16_t usage = 0;
  AxisHalf half = AxisHalf::kWhole;
  bool invert = false;
  // The control is given in halves (`+leftx:`), which one event per control
  // cannot carry.
  bool output_half = false;
};

struct ControllerMapping {
  std::string name;
  std::array<MappingSource, kStandardControlCount> controls{};
};

// Who a line is for: the vendor and product ids of SDL's DirectInput GUID.
struct MappingDevice {
  uint16_t vendor = 0;
  uint16_t product = 0;
};

enum class LineOutcome : uint8_t {
  kMapping,
  kBlankOrComment,
  kOtherPlatform,
  // A GUID of another SDL joystick driver (its driver byte set), of a
  // device without vendor and product ids, or one of the words SDL takes
  // in place of a GUID ("xinput", "default"): other index rules, other ids.
  kOtherDriver,
  kBad,
};

// Who a line is for, read without its mapping part: the line's outcome
// unless its mapping turns out bad. Views into the line.
struct MappingLineHeader {
  LineOutcome outcome = LineOutcome::kBad;
  MappingDevice device;
  std::string_view guid;
  std::string_view name;
  // The fields after the name (`key:value,...`).
  std::string_view elements;
  // What is wrong with a bad line.
  enum class Fault : uint8_t { kNone, kTooLong, kNoMapping, kGuid };
  Fault fault = Fault::kNone;
};

struct ParsedLine {
  LineOutcome outcome = LineOutcome::kBad;
  MappingDevice device;
  ControllerMapping mapping;
  // Why a bad line is bad.
  std::string reason;
};

// A longer line is bad: no published line comes near, and a pad's line is
// read in full, on the window thread, when the pad is found (a line of
// megabytes took tens of milliseconds).
inline constexpr std::size_t kMaxMappingLineBytes = 4096;

// Reads all of one line but its mapping: comment and blank lines, the
// platform, the GUID. Cheap (a few hundred instructions for a published
// line: the GUID's 32 digits, the two commas after it, and a search for
// the platform field that starts at the line's end and skips ahead), so
// that a whole file can be sorted by device on the window thread.
MappingLineHeader ReadMappingLineHeader(std::string_view line);

// Why a line whose header is bad is bad; written only when asked, so that
// a file of bad lines costs no text for each.
std::string BadHeaderReason(const MappingLineHeader& header);

// Reads one line (without its end of line; a trailing '\r' is allowed).
// Keys the layout does not know are passed over; a value that does not read
// makes the line bad. Never throws.
ParsedLine ParseMappingLine(std::string_view line);

// The mapping part alone (`key:value,...`), as the built-in table writes it.
// False with `reason` set when a value does not read.
bool ParseMappingElements(std::string_view elements, ControllerMapping* mapping,
                          std::string* reason);

#endif  // MANUAL_CONTROLS_MAPPING_LINE_H_
