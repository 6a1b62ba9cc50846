#include "tools/replay/descriptor_cut.h"

#include <array>
#include <cstddef>

namespace replay {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The ten global items that carry a value, indexed by tag (item byte >> 4).
// Push (tag 10) and Pop (tag 11) save and restore them.
constexpr int kValueGlobalTags = 10;
using GlobalState = std::array<Bytes, kValueGlobalTags>;

constexpr std::uint8_t kLongItemPrefix = 0xFE;
constexpr std::uint8_t kTypeMain = 0;
constexpr std::uint8_t kTypeGlobal = 1;
constexpr std::uint8_t kTagInput = 0x8;
constexpr std::uint8_t kTagOutput = 0x9;
constexpr std::uint8_t kTagCollection = 0xA;
constexpr std::uint8_t kTagFeature = 0xB;
constexpr std::uint8_t kTagEndCollection = 0xC;
constexpr std::uint8_t kTagPush = 0xA;
constexpr std::uint8_t kTagPop = 0xB;

// Byte count of the item that starts at `at`, or 0 when it runs past the end.
std::size_t ItemLength(const Bytes& d, std::size_t at) {
  static constexpr std::size_t kDataSize[4] = {0, 1, 2, 4};
  std::size_t length;
  if (d[at] == kLongItemPrefix) {
    if (at + 1 >= d.size()) return 0;
    length = 3 + d[at + 1];
  } else {
    length = 1 + kDataSize[d[at] & 3];
  }
  return at + length <= d.size() ? length : 0;
}

}  // namespace

std::vector<Bytes> SplitTopLevelCollections(const Bytes& d) {
  std::vector<Bytes> pieces;
  GlobalState globals;
  std::vector<GlobalState> pushed;
  // Where the items that lead up to the next top-level main item begin, and
  // the globals in effect there.
  std::size_t segment_start = 0;
  GlobalState segment_globals;
  std::size_t collection_start = 0;
  GlobalState collection_globals;
  int depth = 0;

  std::size_t at = 0;
  while (at < d.size()) {
    const std::size_t length = ItemLength(d, at);
    if (length == 0) break;
    const std::uint8_t prefix = d[at];
    const std::size_t next = at + length;
    if (prefix == kLongItemPrefix) {
      at = next;
      continue;
    }
    const std::uint8_t type = (prefix >> 2) & 3;
    const std::uint8_t tag = prefix >> 4;
    if (type == kTypeGlobal) {
      if (tag < kValueGlobalTags) {
        globals[tag].assign(d.begin() + at, d.begin() + next);
      } else if (tag == kTagPush) {
        pushed.push_back(globals);
      } else if (tag == kTagPop && !pushed.empty()) {
        globals = pushed.back();
        pushed.pop_back();
      }
    } else if (type == kTypeMain) {
      if (tag == kTagCollection) {
        if (depth == 0) {
          collection_start = segment_start;
          collection_globals = segment_globals;
        }
        ++depth;
      } else if (tag == kTagEndCollection && depth > 0) {
        if (--depth == 0) {
          Bytes piece;
          for (const Bytes& item : collection_globals) {
            piece.insert(piece.end(), item.begin(), item.end());
          }
          piece.insert(piece.end(), d.begin() + collection_start,
                       d.begin() + next);
          pieces.push_back(std::move(piece));
          segment_start = next;
          segment_globals = globals;
        }
      } else if (depth == 0 && (tag == kTagInput || tag == kTagOutput ||
                                tag == kTagFeature)) {
        // A data item outside every collection belongs to no piece.
        segment_start = next;
        segment_globals = globals;
      }
    }
    at = next;
  }
  return pieces;
}

}  // namespace replay
