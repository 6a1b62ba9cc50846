// Sends a fixed number of reports of one kind through the handler, with
// callgrind counting only those reports (the macros do nothing outside
// valgrind). callgrind_per_report.sh turns the count into instructions per
// report; without valgrind the program checks that the reports have the
// effect they are named for. With "bare", it makes only the HID parser
// calls that the decoders make for the same reports.
//
//   ostrel_report_instructions KIND REPORTS [bare]
//
// KIND is one of bench/report_scenarios.h.
//
// Exit status: 0 done, 1 the reports did not have their effect, 2 usage.
#include <valgrind/callgrind.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/pad_motion.h"
#include "bench/report_scenarios.h"
#include "bench/stream_seams.h"

int main(int argc, char** argv) {
  ostrel::bench::ReportKind kind;
  char* end = nullptr;
  const bool known_arguments =
      (argc == 3 || (argc == 4 && std::string(argv[3]) == "bare")) &&
      ostrel::bench::KindFromName(argv[1], &kind);
  const unsigned long long reports =
      known_arguments ? std::strtoull(argv[2], &end, 10) : 0;
  if (!known_arguments || *end != '\0' || reports == 0) {
    std::fprintf(stderr,
                 "usage: ostrel_report_instructions KIND REPORTS [bare]\n");
    return 2;
  }
  ostrel::stream::LayoutHidParser parser;
  ostrel::bench::ReportScenario scenario(
      kind, parser, parser.Add(ostrel::bench::LayoutOf(kind)));
  if (argc == 4) {
    ostrel::bench::BareHidPCalls bare(scenario, parser);
    volatile ULONG sink = 0;
    CALLGRIND_TOGGLE_COLLECT;
    for (unsigned long long i = 0; i < reports; ++i) {
      sink = sink + bare.CallForNext();
    }
    CALLGRIND_TOGGLE_COLLECT;
    return 0;
  }
  const auto& messenger = scenario.messenger();
  const std::uint64_t before =
      messenger.axis_events() + messenger.button_events();
  bool dropped = false;
  CALLGRIND_TOGGLE_COLLECT;
  for (unsigned long long i = 0; i < reports; ++i) {
    dropped |= !scenario.SendNext();
  }
  CALLGRIND_TOGGLE_COLLECT;
  const std::uint64_t events =
      messenger.axis_events() + messenger.button_events() - before;
  const std::uint64_t expected =
      reports * static_cast<std::uint64_t>(EventsPerReport(kind));
  std::printf("%s: %llu reports, %llu events\n", argv[1], reports,
              static_cast<unsigned long long>(events));
  if (dropped || events != expected || messenger.other_messages() != 0) {
    std::fprintf(stderr,
                 "ostrel_report_instructions: expected %llu events and no "
                 "dropped packet\n",
                 static_cast<unsigned long long>(expected));
    return 1;
  }
  return 0;
}
