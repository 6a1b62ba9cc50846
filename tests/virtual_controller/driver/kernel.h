// The kernel headers as this driver uses them from C++.
#ifndef TESTS_VIRTUAL_CONTROLLER_DRIVER_KERNEL_H_
#define TESTS_VIRTUAL_CONTROLLER_DRIVER_KERNEL_H_

// mingw's <intrin.h> and <ddk/wdm.h> both define these two intrinsics,
// which C++ rejects as a redefinition; keep <intrin.h>'s copies out.
#define __INTRINSIC_DEFINED_InterlockedBitTestAndSet
#define __INTRINSIC_DEFINED_InterlockedBitTestAndReset
#include <ddk/wdm.h>

extern "C" {
// Exported by ntoskrnl.exe but absent from mingw's headers. IoCreateDriver
// makes a driver object whose dispatch table belongs to us alone.
NTSTATUS NTAPI IoCreateDriver(PUNICODE_STRING name,
                              PDRIVER_INITIALIZE initialize);
VOID NTAPI IoDeleteDriver(PDRIVER_OBJECT driver);
NTSTATUS NTAPI ZwWaitForSingleObject(HANDLE handle, BOOLEAN alertable,
                                     PLARGE_INTEGER timeout);
NTSTATUS NTAPI ZwCreateEvent(PHANDLE event, ACCESS_MASK access,
                             POBJECT_ATTRIBUTES attributes, EVENT_TYPE type,
                             BOOLEAN initial_state);
NTSTATUS NTAPI ZwSetEvent(HANDLE event, PLONG previous_state);
NTSTATUS NTAPI ZwClearEvent(HANDLE event);
}

namespace vhid {
// Pool tag; reads "Ovhd" in a pool dump.
constexpr ULONG kPoolTag = 0x6468764F;
}  // namespace vhid

#endif  // TESTS_VIRTUAL_CONTROLLER_DRIVER_KERNEL_H_
