/*
 * Holds product-string answers until a named release event is set or a time limit passes, and
 * keeps a second named event set while any hold is in progress. ProductHoldInitialize must run
 * before any hold, because it initialises the mutex that CountHeld takes. When the release event
 * could not be opened, a hold simply lasts the full limit.
 */
#include "product_hold.h"

#include "vhid_protocol.h"

namespace vhid {
namespace {

HANDLE g_release = nullptr;
HANDLE g_held = nullptr;
// Requests held now; the held event is set while this is not 0.
FAST_MUTEX g_count_lock;
ULONG g_held_count = 0;

// OBJ_OPENIF opens the event when the name already exists, for example when vhid.exe created it
// first; a new event starts unset. On failure the caller gets nullptr.
HANDLE OpenOrCreateEvent(const wchar_t* name) {
  UNICODE_STRING event_name;
  RtlInitUnicodeString(&event_name, name);
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &event_name,
                             OBJ_KERNEL_HANDLE | OBJ_OPENIF, nullptr, nullptr);
  HANDLE event = nullptr;
  const NTSTATUS status = ZwCreateEvent(&event, EVENT_ALL_ACCESS, &attributes,
                                        NotificationEvent, FALSE);
  if (!NT_SUCCESS(status)) {
    DbgPrint("ostrel_vhid: event not created (0x%08lx)\n", status);
    return nullptr;
  }
  return event;
}

void CountHeld(bool more) {
  ExAcquireFastMutex(&g_count_lock);
  // The count and the event change together under the mutex, so two overlapping holds leave the
  // held event set until the last one ends.
  g_held_count = more ? g_held_count + 1 : g_held_count - 1;
  if (g_held != nullptr) {
    if (g_held_count == 0) {
      ZwClearEvent(g_held);
    } else {
      ZwSetEvent(g_held, nullptr);
    }
  }
  ExReleaseFastMutex(&g_count_lock);
}

}  // namespace

void ProductHoldInitialize() {
  ExInitializeFastMutex(&g_count_lock);
  g_release = OpenOrCreateEvent(kReleaseProductsKernelName);
  g_held = OpenOrCreateEvent(kProductHeldKernelName);
}

void ProductHoldClose() {
  if (g_release != nullptr) ZwClose(g_release);
  if (g_held != nullptr) ZwClose(g_held);
  g_release = g_held = nullptr;
}

void HoldProductAnswer(ULONG limit_ms) {
  if (limit_ms == 0) return;
  LARGE_INTEGER limit;
  // A negative value is a relative time in 100-ns units, so 1500 ms gives -15,000,000.
  limit.QuadPart = -static_cast<LONGLONG>(limit_ms) * 10000;
  CountHeld(true);
  if (g_release != nullptr) {
    // The status is ignored: a timeout and a set release event both end the hold the same way.
    ZwWaitForSingleObject(g_release, FALSE, &limit);
  } else {
    KeDelayExecutionThread(KernelMode, FALSE, &limit);
  }
  CountHeld(false);
}

}  // namespace vhid
