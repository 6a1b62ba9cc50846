/*
 * Copies a batch of reports into one pool block and starts a system thread for it. The thread
 * sleeps for the delay, feeds each report through DeviceTableFeed with the interval between
 * reports, counts failures, frees the block and ends. Thread handles sit in a fixed table of
 * kMaxScheduledBatches slots under g_lock. ScheduleFeeds reaps ended threads before it looks for a
 * free slot, and ScheduledFeedsWaitAll waits for and closes every remaining thread.
 * ScheduledFeedsInitialize must run first, since it initialises g_lock.
 */
#include "scheduled_feeds.h"

#include "virtual_device.h"

namespace vhid {
namespace {

// Allocated with body_length bytes in place of body[1]. The body holds the length-prefixed reports
// that BodyHoldsReports has already checked.
struct Batch {
  ULONG instance;
  ULONG delay_ms;
  ULONG interval_ms;
  ULONG count;
  ULONG body_length;
  UCHAR body[1];
};

// Threads still running or not yet waited for; guarded by g_lock. Batches
// are scheduled and reaped at PASSIVE_LEVEL, so a fast mutex suffices.
FAST_MUTEX g_lock;
HANDLE g_threads[kMaxScheduledBatches];
volatile LONG g_failures = 0;

void Sleep(ULONG ms) {
  if (ms == 0) return;
  LARGE_INTEGER interval;
  // A negative value is a relative time in 100-ns units.
  interval.QuadPart = -static_cast<LONGLONG>(ms) * 10000;
  KeDelayExecutionThread(KernelMode, FALSE, &interval);
}

// True when the reports laid out in `body` fill it exactly.
bool BodyHoldsReports(const UCHAR* body, ULONG length, ULONG count) {
  ULONG offset = 0;
  for (ULONG i = 0; i < count; ++i) {
    // offset never exceeds length, because each step checks it first, so length - offset cannot
    // wrap.
    if (length - offset < sizeof(ULONG)) return false;
    ULONG report_length = 0;
    RtlCopyMemory(&report_length, body + offset, sizeof(ULONG));
    offset += sizeof(ULONG);
    if (report_length == 0 || report_length > kMaxReportLength ||
        report_length > length - offset) {
      return false;
    }
    offset += report_length;
  }
  // Trailing bytes are rejected. For example, with count 2 and reports of 3 and 5 bytes, the body
  // must be 4+3+4+5 = 16 bytes.
  return offset == length;
}

VOID NTAPI RunBatch(PVOID context) {
  auto* batch = static_cast<Batch*>(context);
  Sleep(batch->delay_ms);
  ULONG offset = 0;
  for (ULONG i = 0; i < batch->count; ++i) {
    if (i > 0) Sleep(batch->interval_ms);
    ULONG length = 0;
    // The length is copied out rather than read through a cast because it can sit at an unaligned
    // offset.
    RtlCopyMemory(&length, batch->body + offset, sizeof(ULONG));
    offset += sizeof(ULONG);
    if (!NT_SUCCESS(DeviceTableFeed(batch->instance, batch->body + offset,
                                    length))) {
      // Failures are counted across all batches and devices, not per report.
      InterlockedIncrement(&g_failures);
    }
    offset += length;
  }
  // From creation on, the thread owns the batch; it frees the batch before ending itself.
  ExFreePoolWithTag(batch, kPoolTag);
  PsTerminateSystemThread(STATUS_SUCCESS);
}

// Closes the handles of threads that have ended. Call with g_lock held.
void ReapEndedThreads() {
  // A zero timeout only polls: STATUS_SUCCESS means the thread has ended, and STATUS_TIMEOUT means
  // it is still running.
  LARGE_INTEGER now = {};
  for (HANDLE& thread : g_threads) {
    if (thread != nullptr &&
        ZwWaitForSingleObject(thread, FALSE, &now) == STATUS_SUCCESS) {
      ZwClose(thread);
      thread = nullptr;
    }
  }
}

}  // namespace

void ScheduledFeedsInitialize() { ExInitializeFastMutex(&g_lock); }

NTSTATUS ScheduleFeeds(const ScheduledFeedRequest& request, const UCHAR* body,
                       ULONG body_length) {
  // The request is checked before anything is allocated, so a rejected request costs nothing.
  if (request.count == 0 || request.count > kMaxScheduledReports ||
      request.delay_ms > kMaxScheduleDelayMs ||
      request.interval_ms > kMaxScheduleDelayMs ||
      !BodyHoldsReports(body, body_length, request.count)) {
    return STATUS_INVALID_PARAMETER;
  }
  auto* batch = static_cast<Batch*>(ExAllocatePoolWithTag(
      NonPagedPool, FIELD_OFFSET(Batch, body) + body_length, kPoolTag));
  if (batch == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  batch->instance = request.instance;
  batch->delay_ms = request.delay_ms;
  batch->interval_ms = request.interval_ms;
  batch->count = request.count;
  batch->body_length = body_length;
  RtlCopyMemory(batch->body, body, body_length);

  ExAcquireFastMutex(&g_lock);
  ReapEndedThreads();
  HANDLE* slot = nullptr;
  for (HANDLE& thread : g_threads) {
    if (thread == nullptr) {
      slot = &thread;
      break;
    }
  }
  NTSTATUS status = STATUS_DEVICE_BUSY;
  if (slot != nullptr) {
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, nullptr, OBJ_KERNEL_HANDLE,
                               nullptr, nullptr);
    // PsCreateSystemThread writes the handle straight into the slot while the lock is held, so no
    // other caller can take that slot.
    status = PsCreateSystemThread(slot, THREAD_ALL_ACCESS, &attributes,
                                  nullptr, nullptr, RunBatch, batch);
    // The thread never started, so the batch is still ours; it is freed after the lock is
    // released.
    if (!NT_SUCCESS(status)) *slot = nullptr;
  }
  ExReleaseFastMutex(&g_lock);
  if (!NT_SUCCESS(status)) ExFreePoolWithTag(batch, kPoolTag);
  return status;
}

ULONG ScheduledFeedFailures() {
  // A compare-exchange of 0 with 0 never changes the value and serves as an atomic read.
  return static_cast<ULONG>(InterlockedCompareExchange(&g_failures, 0, 0));
}

void ScheduledFeedsWaitAll() {
  ExAcquireFastMutex(&g_lock);
  for (HANDLE& thread : g_threads) {
    if (thread == nullptr) continue;
    // Waits with no timeout for each thread that is still listed.
    ZwWaitForSingleObject(thread, FALSE, nullptr);
    ZwClose(thread);
    thread = nullptr;
  }
  ExReleaseFastMutex(&g_lock);
}

}  // namespace vhid
