// Cutting the top-level collections out of a HID report descriptor.
//
// Windows treats every top-level application collection as a device of its
// own, with its own preparsed data and input report length. Wine's parser
// folds later top-level collections into the first one instead, so a
// descriptor with several is split here and each piece is parsed alone.
#ifndef TOOLS_REPLAY_DESCRIPTOR_CUT_H_
#define TOOLS_REPLAY_DESCRIPTOR_CUT_H_

#include <cstdint>
#include <vector>

namespace replay {

// One stand-alone descriptor per top-level collection, in descriptor order.
// A piece starts with the global items in effect where its collection's
// items begin (usage page, logical and physical extents, unit exponent,
// unit, report size, report ID, report count), followed by its own bytes
// from the first item after the previous top-level main item up to its End
// Collection. A collection that is never closed yields no piece, and bytes
// after the last complete item are ignored.
std::vector<std::vector<std::uint8_t>> SplitTopLevelCollections(
    const std::vector<std::uint8_t>& descriptor);

}  // namespace replay

#endif  // TOOLS_REPLAY_DESCRIPTOR_CUT_H_
