// The length of every input report a report descriptor declares, so that a
// fed report can be checked before hidclass sees it: Wine's hidclass drops
// a report shorter than its declared length without telling anyone.
//
// Freestanding (no library calls): the driver and vhid.exe's tests both
// compile it.
#ifndef TESTS_VIRTUAL_CONTROLLER_DRIVER_REPORT_LENGTHS_H_
#define TESTS_VIRTUAL_CONTROLLER_DRIVER_REPORT_LENGTHS_H_

namespace vhid {

struct ReportLengths {
  // Some Report ID item occurs, so every report starts with its ID.
  bool uses_report_ids;
  // Input bits per report ID; index 0 when the descriptor has no IDs.
  unsigned long input_bits[256];
};

// False when the descriptor is cut off inside an item, pops more than it
// pushed, declares Report ID 0, or declares more input than a report can
// carry.
bool ComputeReportLengths(const unsigned char* descriptor, unsigned long length,
                          ReportLengths* lengths);

// Bytes of the report with `report_id` as the device sends it: its ID byte
// (when IDs are used) and its fields rounded up to whole bytes. 0 when the
// descriptor declares no input report with that ID.
unsigned long InputReportLength(const ReportLengths& lengths,
                                unsigned char report_id);

}  // namespace vhid

#endif  // TESTS_VIRTUAL_CONTROLLER_DRIVER_REPORT_LENGTHS_H_
