/*
 * Stamps the latest WM_INPUT with the performance counter. At each later send it reports that
 * stamp, the current count and the frequency, so the difference divided by the frequency gives
 * seconds.
 */
#include "engine/latency_probe.h"

#include <windows.h>

#include <cstdint>

namespace flutter_standin {
namespace {

// Written and read on the window's thread only.
int64_t g_raw_input_stamp = 0;

int64_t Now() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

}  // namespace

void NoteRawInputArrived() { g_raw_input_stamp = Now(); }

std::vector<std::string> LatencyProbeDetails() {
  const int64_t now = Now();
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return {std::to_string(g_raw_input_stamp), std::to_string(now),
          std::to_string(frequency.QuadPart)};
}

}  // namespace flutter_standin
