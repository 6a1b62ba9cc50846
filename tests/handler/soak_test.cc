// The soak: a long stream of realistic reports from two pads through one
// GamepadHandler while the Dart side listens.
//
//   ostrel_soak [REPORTS]     (default 1000000)
//
// It fails when the heap grows: at every checkpoint both pads are brought to
// rest, and the heap must then hold exactly what it held at the first
// checkpoint after warm-up. It also fails when a D-pad or button change is
// lost or invented, when anything but an event reaches the Dart side, and
// when the handler leaves anything behind once it is destroyed. Leaks that
// no counter sees are for LeakSanitizer or valgrind, under which it also
// runs.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/allocation_counter.h"
#include "bench/pad_motion.h"
#include "bench/stream_seams.h"
#include "manual_controls/gamepad_handler.h"
#include "tests/support/scripted_raw_input.h"

namespace {

using ostrel::memory::CurrentHeapCounts;
using ostrel::memory::HeapCounts;
using ostrel::stream::PadMotion;

constexpr int kCheckpoints = 10;
// Raw input batches reports now and then; one packet in this many carries
// two.
constexpr std::uint64_t kBatchEvery = 8;

struct Pad {
  HANDLE handle;
  PadMotion motion;
  std::vector<BYTE> reports;  // room for two
};

bool Fail(const std::string& why) {
  std::fprintf(stderr, "ostrel_soak: FAILED: %s\n", why.c_str());
  return false;
}

class Soak {
 public:
  // `watch`: report the figures and require the heap to be as it was once
  // the handler is gone. A first, short run without it makes whatever the
  // program creates once and keeps for good (the codecs and their like), so
  // that the watched run sees only what the handler does.
  Soak(std::uint64_t reports, bool watch) : reports_(reports), watch_(watch) {
    pads_.push_back({reinterpret_cast<HANDLE>(0x100),
                     PadMotion(ostrel::stream::Ds4UsbLayout(), 1),
                     {}});
    pads_.push_back({reinterpret_cast<HANDLE>(0x200),
                     PadMotion(ostrel::stream::XboxOneSBluetoothLayout(), 2),
                     {}});
    for (Pad& pad : pads_) {
      const ULONG length = pad.motion.layout().length;
      pad.reports.assign(2 * length, 0);
      raw_input_.devices[pad.handle].preparsed =
          parser_.Add(pad.motion.layout());
      // Raw Input's buffer grows to the largest packet now, before the
      // heap is watched.
      raw_input_.Deliver(pad.handle, pad.reports.data(), length, 2);
    }
  }

  bool Run() {
    const HeapCounts before = CurrentHeapCounts();
    if (!RunHandler()) return false;
    // Raw input's record of the handler's registrations is the fake's
    // memory, not the handler's.
    std::vector<ostrel::test::ScriptedRawInput::Registration>().swap(
        raw_input_.registrations);
    const HeapCounts after = CurrentHeapCounts();
    if (!watch_) return true;
    std::printf(
        "heap without the handler: %llu bytes in %llu blocks before, "
        "%llu bytes in %llu blocks after\n",
        Ull(before.live_bytes), Ull(before.live_blocks), Ull(after.live_bytes),
        Ull(after.live_blocks));
    if (after.live_bytes != before.live_bytes ||
        after.live_blocks != before.live_blocks) {
      return Fail("the destroyed handler left memory behind");
    }
    return true;
  }

 private:
  static unsigned long long Ull(std::uint64_t value) { return value; }

  template <typename... Args>
  void Note(const char* format, Args... args) const {
    if (watch_) std::printf(format, args...);
  }

  bool RunHandler() {
    GamepadHandler handler(raw_input_, parser_);
    handler.Initialize(&messenger_, reinterpret_cast<HWND>(0x7700));
    if (!messenger_.Listen()) return Fail("listen was not answered");

    const std::uint64_t warm_up = std::max<std::uint64_t>(reports_ / 50, 100);
    const std::uint64_t interval =
        std::max<std::uint64_t>((reports_ - warm_up) / kCheckpoints, 1);
    Play(handler, warm_up);
    const HeapCounts baseline = AtRest(handler);
    const std::uint64_t allocations_before = baseline.allocations;
    Note(
        "after %llu reports of warm-up, at rest: %llu bytes in %llu "
        "blocks\n",
        Ull(sent_), Ull(baseline.live_bytes), Ull(baseline.live_blocks));
    while (sent_ < reports_) {
      Play(handler, std::min(interval, reports_ - sent_));
      const HeapCounts now = AtRest(handler);
      Note("after %llu reports, at rest: %llu bytes in %llu blocks\n",
           Ull(sent_), Ull(now.live_bytes), Ull(now.live_blocks));
      if (now.live_bytes != baseline.live_bytes ||
          now.live_blocks != baseline.live_blocks) {
        return Fail("the heap grew after warm-up");
      }
    }
    const HeapCounts end = CurrentHeapCounts();
    const std::uint64_t measured = sent_ - warm_up;
    Note(
        "%llu reports in %llu packets: %llu axis and %llu key "
        "events; peak heap %llu bytes; %.3f allocations per report "
        "after warm-up\n",
        Ull(sent_), Ull(packets_), Ull(messenger_.axis_events()),
        Ull(messenger_.button_events()), Ull(end.peak_live_bytes),
        static_cast<double>(end.allocations - allocations_before) /
            static_cast<double>(measured));

    std::uint64_t expected_keys = 0;
    for (const Pad& pad : pads_) expected_keys += pad.motion.key_events();
    if (messenger_.other_messages() != 0) {
      return Fail("the Dart side got something that is not an event");
    }
    if (messenger_.button_events() != expected_keys) {
      return Fail("key events: " + std::to_string(messenger_.button_events()) +
                  " sent, " + std::to_string(expected_keys) + " expected");
    }
    if (messenger_.axis_events() == 0) return Fail("no axis event at all");
    return true;
  }

  // `count` reports, the pads taking turns packet by packet.
  void Play(GamepadHandler& handler, std::uint64_t count) {
    for (std::uint64_t i = 0; i < count;) {
      Pad& pad = pads_[packets_ % pads_.size()];
      const ULONG length = pad.motion.layout().length;
      const DWORD in_packet =
          (packets_ % kBatchEvery == 0 && count - i >= 2) ? 2 : 1;
      for (DWORD r = 0; r < in_packet; ++r) {
        pad.motion.Next(pad.reports.data() + r * length);
      }
      Send(handler, pad, in_packet);
      i += in_packet;
    }
  }

  HeapCounts AtRest(GamepadHandler& handler) {
    for (Pad& pad : pads_) {
      pad.motion.Rest(pad.reports.data());
      Send(handler, pad, 1);
    }
    return CurrentHeapCounts();
  }

  void Send(GamepadHandler& handler, Pad& pad, DWORD count) {
    handler.HandleRawInput(raw_input_.Deliver(
        pad.handle, pad.reports.data(), pad.motion.layout().length, count));
    sent_ += count;
    ++packets_;
  }

  const std::uint64_t reports_;
  const bool watch_;
  ostrel::stream::LayoutHidParser parser_;
  ostrel::test::ScriptedRawInput raw_input_;
  ostrel::stream::CountingMessenger messenger_;
  std::vector<Pad> pads_;
  std::uint64_t sent_ = 0;
  std::uint64_t packets_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t reports = 1000000;
  if (argc == 2) {
    char* end = nullptr;
    reports = std::strtoull(argv[1], &end, 10);
    if (*end != '\0' || reports == 0) {
      std::fprintf(stderr, "ostrel_soak: not a number of reports: %s\n",
                   argv[1]);
      return 2;
    }
  } else if (argc > 2) {
    std::fprintf(stderr, "usage: ostrel_soak [REPORTS]\n");
    return 2;
  }
  if (!Soak(1000, /*watch=*/false).Run() ||
      !Soak(reports, /*watch=*/true).Run()) {
    return 1;
  }
  std::printf("ostrel_soak: passed\n");
  return 0;
}
