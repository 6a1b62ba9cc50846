// Benchmark builds only (CMake option OSTREL_LATENCY_PROBE): times the host's
// share of the input path, from the top-level window's WM_INPUT to each
// message that the host sends while handling it. The top-level window hook
// sees every message before the host does, and every send passes through the
// messenger, so the host's own code needs no hook of its own.
#ifndef STANDINS_FLUTTER_WINDOWS_ENGINE_LATENCY_PROBE_H_
#define STANDINS_FLUTTER_WINDOWS_ENGINE_LATENCY_PROBE_H_

#include <string>
#include <vector>

namespace flutter_standin {

// Called when the top-level window hook is offered WM_INPUT.
void NoteRawInputArrived();

// The details of a "latency_probe" observation for a message sent now: the
// QueryPerformanceCounter value at the latest WM_INPUT, the value now, and
// the counter's frequency, all decimal.
std::vector<std::string> LatencyProbeDetails();

}  // namespace flutter_standin

#endif  // STANDINS_FLUTTER_WINDOWS_ENGINE_LATENCY_PROBE_H_
