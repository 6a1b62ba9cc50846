/*
 * Renders an EncodableValue as readable text for log lines. DescribeForLog visits the variant and
 * picks a format by type: null, true or false, quoted strings, maps in braces with key: value
 * pairs, a placeholder for custom values, and numbers as streamed. Every other alternative, lists
 * and typed arrays, goes through WriteElements. WriteElements calls back into DescribeForLog for
 * nested values, so nesting of any depth is printed.
 */
#include <flutter/event_channel.h>

#include <sstream>
#include <type_traits>
#include <variant>

namespace flutter::internal {
namespace {

template <typename Container>
void WriteElements(std::ostringstream& out, const Container& elements) {
  out << '[';
  bool first = true;
  // Elements are separated by ", " with none before the first, so {1, 2} gives "[1, 2]".
  for (const auto& element : elements) {
    if (!first) out << ", ";
    first = false;
    if constexpr (std::is_same_v<typename Container::value_type,
                                 EncodableValue>) {
      out << DescribeForLog(element);
    } else if constexpr (std::is_same_v<typename Container::value_type,
                                        uint8_t>) {
      // A uint8_t would stream as a character; the cast prints it as a number, so 65 shows as 65,
      // not A.
      out << static_cast<int>(element);
    } else {
      out << element;
    }
  }
  out << ']';
}

}  // namespace

std::string DescribeForLog(const EncodableValue& value) {
  std::ostringstream out;
  std::visit(
      [&out](const auto& alternative) {
        using V = std::decay_t<decltype(alternative)>;
        if constexpr (std::is_same_v<V, std::monostate>) {
          out << "null";
        } else if constexpr (std::is_same_v<V, bool>) {
          out << (alternative ? "true" : "false");
        } else if constexpr (std::is_same_v<V, std::string>) {
          out << '"' << alternative << '"';
        } else if constexpr (std::is_same_v<V, EncodableMap>) {
          out << '{';
          bool first = true;
          for (const auto& [key, entry] : alternative) {
            if (!first) out << ", ";
            first = false;
            // Keys are formatted like values, so a string key shows quoted: {"a": 1}.
            out << DescribeForLog(key) << ": " << DescribeForLog(entry);
          }
          out << '}';
        } else if constexpr (std::is_same_v<V, CustomEncodableValue>) {
          out << "<custom value>";
        } else if constexpr (std::is_arithmetic_v<V>) {
          out << alternative;
        } else {
          WriteElements(out, alternative);
        }
      },
      static_cast<const EncodableValue::super&>(value));
  return out.str();
}

}  // namespace flutter::internal
