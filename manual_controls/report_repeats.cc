#include "manual_controls/report_repeats.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace {

// A word at a time, through fixed-size copies that the compiler turns into
// plain loads and stores: for a report of a few dozen bytes, calling the C
// runtime's memcmp and memcpy (Wine's msvcrt, for one) costs more than the
// work.
using Word = std::uint64_t;

Word LoadWord(const BYTE* bytes) {
  Word word;
  std::memcpy(&word, bytes, sizeof(Word));
  return word;
}

bool SameBytes(const BYTE* a, const BYTE* b, std::size_t length) {
  std::size_t i = 0;
  for (; i + sizeof(Word) <= length; i += sizeof(Word)) {
    if (LoadWord(a + i) != LoadWord(b + i)) return false;
  }
  for (; i < length; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

bool SameMaskedBytes(const BYTE* a, const BYTE* b, const BYTE* mask,
                     std::size_t length) {
  std::size_t i = 0;
  for (; i + sizeof(Word) <= length; i += sizeof(Word)) {
    if (((LoadWord(a + i) ^ LoadWord(b + i)) & LoadWord(mask + i)) != 0) {
      return false;
    }
  }
  for (; i < length; ++i) {
    if (((a[i] ^ b[i]) & mask[i]) != 0) return false;
  }
  return true;
}

void CopyBytes(BYTE* to, const BYTE* from, std::size_t length) {
  std::size_t i = 0;
  for (; i + sizeof(Word) <= length; i += sizeof(Word)) {
    const Word word = LoadWord(from + i);
    std::memcpy(to + i, &word, sizeof(Word));
  }
  for (; i < length; ++i) to[i] = from[i];
}

}  // namespace

void ReportRepeats::UseMasks(std::vector<ReportFieldMask> masks) {
  masks_ = std::move(masks);
  valid_ = 0;
  next_ = 0;
}

const std::vector<BYTE>* ReportRepeats::MaskFor(BYTE report_id) const {
  for (const ReportFieldMask& mask : masks_) {
    if (mask.report_id == report_id) return &mask.bits;
  }
  return nullptr;
}

bool ReportRepeats::Repeats(const BYTE* report, ULONG length) const {
  for (std::size_t i = 0; i < valid_; ++i) {
    const Kept& kept = kept_[i];
    if (kept.bytes.size() != length || kept.bytes[0] != report[0]) continue;
    // A mask as long as the report: one of another length is compared whole.
    if (kept.mask != nullptr) {
      return SameMaskedBytes(report, kept.bytes.data(), kept.mask->data(),
                             length);
    }
    return SameBytes(report, kept.bytes.data(), length);
  }
  return false;
}

void ReportRepeats::Decoded(const BYTE* report, ULONG length,
                            bool changed_state) {
  if (changed_state || length == 0) {
    valid_ = 0;
    return;
  }
  // The kept report of its ID, else a free place, else the next in turn.
  std::size_t slot = 0;
  while (slot < valid_ && kept_[slot].bytes[0] != report[0]) ++slot;
  if (slot == valid_) {
    if (valid_ < kKept) {
      ++valid_;
    } else {
      slot = next_;
      next_ = (next_ + 1) % kKept;
    }
  }
  Kept& kept = kept_[slot];
  kept.bytes.resize(length);
  CopyBytes(kept.bytes.data(), report, length);
  const std::vector<BYTE>* mask = MaskFor(report[0]);
  kept.mask = mask != nullptr && mask->size() == length ? mask : nullptr;
}
