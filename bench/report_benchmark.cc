// Per-report cost of the WM_INPUT path (fetch, look up the device, decode,
// build and encode the events, send), and the standard-codec encoding of
// one event map. Besides the time, each benchmark reports heap allocations
// per report (counted by a replaced global operator new) and events per
// report.
//
//   ostrel_report_benchmark --benchmark_repetitions=9
//       --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <flutter/encodable_value.h>
#include <flutter/standard_method_codec.h>

#include <cstdint>

#include "bench/allocation_counter.h"
#include "bench/pad_motion.h"
#include "bench/report_scenarios.h"
#include "bench/stream_seams.h"
#include "manual_controls/event_values.h"

namespace {

using flutter::EncodableValue;
using ostrel::bench::ReportKind;
using ostrel::memory::CurrentHeapCounts;

void SetPerReportCounters(benchmark::State& state, std::uint64_t allocations,
                          std::uint64_t events) {
  const double iterations = static_cast<double>(state.iterations());
  state.counters["allocs/report"] =
      benchmark::Counter(static_cast<double>(allocations) / iterations);
  state.counters["events/report"] =
      benchmark::Counter(static_cast<double>(events) / iterations);
}

void BM_Report(benchmark::State& state, ReportKind kind) {
  ostrel::stream::LayoutHidParser parser;
  ostrel::bench::ReportScenario scenario(
      kind, parser, parser.Add(ostrel::bench::LayoutOf(kind)));
  const auto& messenger = scenario.messenger();
  const std::uint64_t events_before =
      messenger.axis_events() + messenger.button_events();
  const std::uint64_t allocations_before = CurrentHeapCounts().allocations;
  bool dropped = false;
  for (auto _ : state) {
    dropped |= !scenario.SendNext();
  }
  const std::uint64_t allocations =
      CurrentHeapCounts().allocations - allocations_before;
  const std::uint64_t events =
      messenger.axis_events() + messenger.button_events() - events_before;
  if (dropped || messenger.other_messages() != 0 ||
      events !=
          state.iterations() * static_cast<std::uint64_t>(
                                   ostrel::bench::EventsPerReport(kind))) {
    state.SkipWithError("the reports did not have the effect they are for");
    return;
  }
  SetPerReportCounters(state, allocations, events);
}
BENCHMARK_CAPTURE(BM_Report, unchanged, ReportKind::kUnchanged);
BENCHMARK_CAPTURE(BM_Report, counter_only, ReportKind::kCounterOnly);
BENCHMARK_CAPTURE(BM_Report, one_stick, ReportKind::kOneStick);
BENCHMARK_CAPTURE(BM_Report, everything, ReportKind::kEverything);
BENCHMARK_CAPTURE(BM_Report, extended_everything,
                  ReportKind::kExtendedEverything);
BENCHMARK_CAPTURE(BM_Report, extended_triggers, ReportKind::kExtendedTriggers);

// The HID parser calls alone that the decoders make for the same reports,
// with the same parser stand-in: the rest of BM_Report's time is the
// handler's (and the raw-input stand-in's).
void BM_BareHidPCalls(benchmark::State& state, ReportKind kind) {
  ostrel::stream::LayoutHidParser parser;
  ostrel::bench::ReportScenario scenario(
      kind, parser, parser.Add(ostrel::bench::LayoutOf(kind)));
  ostrel::bench::BareHidPCalls bare(scenario, parser);
  for (auto _ : state) {
    benchmark::DoNotOptimize(bare.CallForNext());
  }
}
BENCHMARK_CAPTURE(BM_BareHidPCalls, unchanged, ReportKind::kUnchanged);
BENCHMARK_CAPTURE(BM_BareHidPCalls, counter_only, ReportKind::kCounterOnly);
BENCHMARK_CAPTURE(BM_BareHidPCalls, one_stick, ReportKind::kOneStick);
BENCHMARK_CAPTURE(BM_BareHidPCalls, everything, ReportKind::kEverything);
BENCHMARK_CAPTURE(BM_BareHidPCalls, extended_everything,
                  ReportKind::kExtendedEverything);
BENCHMARK_CAPTURE(BM_BareHidPCalls, extended_triggers,
                  ReportKind::kExtendedTriggers);

// Fetching the packet into a buffer of its own, as the handler must, with
// the raw-input stand-in: the part of BM_Report that is neither decoding
// nor sending.
void BM_FetchPacket(benchmark::State& state) {
  ostrel::stream::LayoutHidParser parser;
  ostrel::bench::ReportScenario scenario(
      ReportKind::kUnchanged, parser,
      parser.Add(ostrel::stream::Ds4UsbLayout()));
  for (auto _ : state) {
    benchmark::DoNotOptimize(scenario.FetchNext());
  }
}
BENCHMARK(BM_FetchPacket);

// The handler's two event values, as it sends them.
const EncodableValue& AxisEvent() {
  static AxisEventValue event;
  return event.Set(0, 11, 0.5);
}

const EncodableValue& ButtonEvent() {
  static ButtonEventValue event;
  return event.Set(3, 96, false);
}

// What an event sink does with each event: one success envelope.
void BM_EncodeEventMap(benchmark::State& state,
                       const EncodableValue& (*make)()) {
  const EncodableValue& event = make();
  const auto& codec = flutter::StandardMethodCodec::GetInstance();
  const std::uint64_t allocations_before = CurrentHeapCounts().allocations;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto envelope = codec.EncodeSuccessEnvelope(&event);
    bytes = envelope->size();
    benchmark::DoNotOptimize(envelope->data());
  }
  state.counters["allocs/event"] =
      benchmark::Counter(static_cast<double>(CurrentHeapCounts().allocations -
                                             allocations_before) /
                         static_cast<double>(state.iterations()));
  state.counters["bytes"] = benchmark::Counter(static_cast<double>(bytes));
}
BENCHMARK_CAPTURE(BM_EncodeEventMap, axis, AxisEvent);
BENCHMARK_CAPTURE(BM_EncodeEventMap, button, ButtonEvent);

// What the handler does to an event before the sink has it: the ready
// value's entries rewritten in place.
void BM_SetEventValue(benchmark::State& state) {
  AxisEventValue event;
  const std::uint64_t allocations_before = CurrentHeapCounts().allocations;
  int32_t axis = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(&event.Set(0, axis, 0.5));
    axis ^= 1;
  }
  state.counters["allocs/event"] =
      benchmark::Counter(static_cast<double>(CurrentHeapCounts().allocations -
                                             allocations_before) /
                         static_cast<double>(state.iterations()));
}
BENCHMARK(BM_SetEventValue);

}  // namespace

BENCHMARK_MAIN();
