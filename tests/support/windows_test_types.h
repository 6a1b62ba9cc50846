// Windows constants that only tests and test doubles use: the arrival
// notice, and the HID parser statuses that the handler never names itself.
// On Windows they come from the SDK headers; elsewhere they are declared
// here, with the SDK's values, beside what platform/windows_types.h declares
// for the core.
#ifndef TESTS_SUPPORT_WINDOWS_TEST_TYPES_H_
#define TESTS_SUPPORT_WINDOWS_TEST_TYPES_H_

#include "platform/windows_types.h"

#ifdef _WIN32

static_assert(GIDC_ARRIVAL == 1, "GIDC_ARRIVAL");
static_assert(
    HIDP_STATUS_INVALID_REPORT_LENGTH == static_cast<NTSTATUS>(0xC0110003u) &&
        HIDP_STATUS_USAGE_NOT_FOUND == static_cast<NTSTATUS>(0xC0110004u) &&
        HIDP_STATUS_BUFFER_TOO_SMALL == static_cast<NTSTATUS>(0xC0110007u) &&
        HIDP_STATUS_INCOMPATIBLE_REPORT_ID ==
            static_cast<NTSTATUS>(0xC011000Au) &&
        HIDP_STATUS_DATA_INDEX_NOT_FOUND == static_cast<NTSTATUS>(0xC011000Du),
    "HID parser statuses");

#else  // !_WIN32

constexpr WPARAM GIDC_ARRIVAL = 1;

constexpr NTSTATUS HIDP_STATUS_INVALID_REPORT_LENGTH =
    static_cast<NTSTATUS>(0xC0110003u);
constexpr NTSTATUS HIDP_STATUS_USAGE_NOT_FOUND =
    static_cast<NTSTATUS>(0xC0110004u);
constexpr NTSTATUS HIDP_STATUS_BUFFER_TOO_SMALL =
    static_cast<NTSTATUS>(0xC0110007u);
constexpr NTSTATUS HIDP_STATUS_INCOMPATIBLE_REPORT_ID =
    static_cast<NTSTATUS>(0xC011000Au);
constexpr NTSTATUS HIDP_STATUS_DATA_INDEX_NOT_FOUND =
    static_cast<NTSTATUS>(0xC011000Du);

#endif  // _WIN32

#endif  // TESTS_SUPPORT_WINDOWS_TEST_TYPES_H_
