// ostrel_bench_wine: the per-report benchmark with the real HID parser. It
// plays every kind of report of the native benchmark, on today's stream and
// on the extended one (bench::kReportKinds; see bench/report_scenarios.h),
// through the GamepadHandler with hid.dll, and in the same run times the
// bare HidP calls that the decoders make for the same reports. It prints the
// median time per report of both and their ratio, and, to show where the
// rest goes, the time of fetching a packet into a buffer of its own as the
// handler must (raw input is scripted, as in the native benchmark) and the
// ratio without it. Last, the heap allocations per report on the handler's
// path (counted by a replaced operator new; the sink's encoding included).
//
//   ostrel_bench_wine.exe DESCRIPTORS [REPORTS [ROUNDS]]
//
// DESCRIPTORS is the shared corpus's descriptors folder: each kind's pad is
// a corpus pad (bench::CorpusDescriptorOf), whose reports the benchmark
// writes; its preparsed data comes from hidparse.sys, so the program runs
// under Wine. Each round times REPORTS reports (default 2000) of every
// kind in turn, handler and bare calls in turn; ROUNDS (default 101) rounds
// give the medians. Many short rounds, with the kinds taking turns within
// each, because on a shared machine a round that another process interrupts
// is an outlier the median leaves out, and a slow spell falls on every kind
// alike.
//
// Exit status: 0 done, 1 the machine or the handler failed (also when a
// kind of report does not have the effect it is named for), 2 bad input.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/allocation_counter.h"
#include "bench/report_scenarios.h"
#include "platform/hid_parser_api.h"
#include "tools/replay/hid_collection.h"
#include "tools/replay/replay_script.h"

namespace {

using ostrel::bench::BareHidPCalls;
using ostrel::bench::ReportKind;
using ostrel::bench::ReportScenario;
using Clock = std::chrono::steady_clock;

int Fail(int status, const std::string& message) {
  std::fprintf(stderr, "ostrel_bench_wine: %s\n", message.c_str());
  return status;
}

bool ParseCount(const char* text, unsigned long* count) {
  char* end = nullptr;
  *count = std::strtoul(text, &end, 10);
  return *end == '\0' && *count > 0;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle]
                                : (values[middle - 1] + values[middle]) / 2;
}

template <typename Step>
double NanosecondsPerReport(unsigned long reports, Step step) {
  const Clock::time_point start = Clock::now();
  for (unsigned long i = 0; i < reports; ++i) step();
  const std::chrono::duration<double, std::nano> elapsed = Clock::now() - start;
  return elapsed.count() / static_cast<double>(reports);
}

// Runs the kind's reports through the handler and checks that they send
// exactly the events they are meant to; "" when they do.
std::string CheckEffect(ReportScenario& scenario, ReportKind kind) {
  const auto& messenger = scenario.messenger();
  const auto events = [&] {
    return messenger.axis_events() + messenger.button_events();
  };
  const auto before = events();
  constexpr int kReports = 100;
  for (int i = 0; i < kReports; ++i) {
    if (!scenario.SendNext()) return "the handler dropped a packet";
  }
  const auto expected =
      static_cast<unsigned long long>(kReports) * EventsPerReport(kind);
  if (events() - before != expected || messenger.other_messages() != 0) {
    return std::to_string(events() - before) + " events for " +
           std::to_string(kReports) + " reports, " + std::to_string(expected) +
           " expected";
  }
  return "";
}

// The preparsed data of the corpus descriptor NAME.hex in `folder`, as
// hidparse.sys makes it of the game-pad collection; an exit status other
// than 0 on failure.
int LoadPreparsed(const std::string& folder, const std::string& name,
                  std::vector<BYTE>* preparsed) {
  const std::string path = folder + "/" + name + ".hex";
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) return Fail(2, "cannot read " + path);
  std::vector<BYTE> descriptor;
  std::string error;
  if (!replay::ParseDescriptorText(text.str(), &descriptor, &error)) {
    return Fail(2, path + ": " + error);
  }
  replay::GamepadCollection collection;
  switch (replay::BuildGamepadCollection(descriptor, &collection, &error)) {
    case replay::BuildResult::kOk:
      break;
    case replay::BuildResult::kBadDescriptor:
      return Fail(2, path + ": " + error);
    case replay::BuildResult::kNoParser:
      return Fail(1, error);
  }
  *preparsed = std::move(collection.preparsed_data);
  return 0;
}

// One kind's scenario and what its rounds measured.
struct Measured {
  Measured(ReportKind kind, HidParserApi& hid, std::vector<BYTE> preparsed)
      : kind(kind), scenario(kind, hid, std::move(preparsed)) {}

  ReportKind kind;
  ReportScenario scenario;
  std::unique_ptr<BareHidPCalls> bare;
  std::vector<double> handler_times;
  std::vector<double> bare_times;
  std::vector<double> fetch_times;
  std::uint64_t allocations = 0;
};

}  // namespace

int main(int argc, char** argv) {
  unsigned long reports = 2000;
  unsigned long rounds = 101;
  if (argc < 2 || argc > 4 || (argc >= 3 && !ParseCount(argv[2], &reports)) ||
      (argc == 4 && !ParseCount(argv[3], &rounds))) {
    std::fputs("usage: ostrel_bench_wine.exe DESCRIPTORS [REPORTS [ROUNDS]]\n",
               stderr);
    return 2;
  }
  HidParserApi& hid = DefaultHidParserApi();
  std::vector<std::unique_ptr<Measured>> kinds;
  for (ReportKind kind : ostrel::bench::kReportKinds) {
    std::vector<BYTE> preparsed;
    const int status = LoadPreparsed(
        argv[1], ostrel::bench::CorpusDescriptorOf(kind), &preparsed);
    if (status != 0) return status;
    kinds.push_back(std::make_unique<Measured>(kind, hid, preparsed));
    Measured& measured = *kinds.back();
    if (measured.scenario.device() == nullptr) {
      return Fail(1, std::string(NameOf(kind)) +
                         ": the handler could not discover the pad");
    }
    const std::string wrong = CheckEffect(measured.scenario, kind);
    if (!wrong.empty()) {
      return Fail(1, std::string(NameOf(kind)) + ": " + wrong);
    }
    measured.bare = std::make_unique<BareHidPCalls>(measured.scenario, hid);
  }

  volatile ULONG sink = 0;
  bool dropped = false;
  for (unsigned long round = 0; round < rounds; ++round) {
    for (const auto& measured : kinds) {
      ReportScenario& scenario = measured->scenario;
      BareHidPCalls& bare = *measured->bare;
      const std::uint64_t allocations_before =
          ostrel::memory::CurrentHeapCounts().allocations;
      measured->handler_times.push_back(NanosecondsPerReport(
          reports, [&] { dropped |= !scenario.SendNext(); }));
      measured->allocations +=
          ostrel::memory::CurrentHeapCounts().allocations - allocations_before;
      measured->bare_times.push_back(NanosecondsPerReport(
          reports, [&] { sink = sink + bare.CallForNext(); }));
      measured->fetch_times.push_back(NanosecondsPerReport(
          reports, [&] { sink = sink + scenario.FetchNext(); }));
    }
  }
  if (dropped) return Fail(1, "the handler dropped a packet");

  std::printf("%lu reports per round, %lu rounds, medians\n", reports, rounds);
  std::printf("%-19s %-8s %-13s %12s %12s %8s %10s %16s %14s\n", "kind",
              "stream", "pad", "handler ns", "bare HidP ns", "ratio",
              "fetch ns", "ratio w/o fetch", "allocs/report");
  for (const auto& measured : kinds) {
    const double handler = Median(measured->handler_times);
    const double bare_calls = Median(measured->bare_times);
    const double fetch = Median(measured->fetch_times);
    std::printf(
        "%-19s %-8s %-13s %12.0f %12.0f %8.2f %10.0f %16.2f %14.1f\n",
        NameOf(measured->kind),
        ostrel::bench::IsExtended(measured->kind) ? "extended" : "today's",
        ostrel::bench::CorpusDescriptorOf(measured->kind), handler, bare_calls,
        handler / bare_calls, fetch, (handler - fetch) / bare_calls,
        static_cast<double>(measured->allocations) /
            (static_cast<double>(reports) * rounds));
  }
  return 0;
}
