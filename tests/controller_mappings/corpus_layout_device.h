// A real controller as a mapping sees it: its inputs from the shared
// corpus's capabilities, each with the event the extended stream gives it.
#ifndef TESTS_CONTROLLER_MAPPINGS_CORPUS_LAYOUT_DEVICE_H_
#define TESTS_CONTROLLER_MAPPINGS_CORPUS_LAYOUT_DEVICE_H_

#include <cstdint>
#include <string>

#include "manual_controls/layout_device.h"

namespace ostrel::test {

// The "button" of a Consumer-page button: its usage with the page above it.
int32_t ConsumerButton(USAGE usage);

// The device of descriptors/<name>.caps.txt with the given ids and path.
// Axes and buttons follow the extended stream's rules: generic desktop X, Y,
// Z, Rx, Ry, Rz as 0, 1, 17, 11, 12, 18; Slider, Dial, Wheel as 19, 20, 21;
// the Simulation page's Throttle, Rudder, Steering, Accelerator and Brake as
// 19, 20, 21, 22, 23; a taken id gives the next free one from 32. Buttons
// 1 to 12 with their key codes, 13 to 16 as 200 to 203, others -1; the
// Consumer page's AC Home as 110 and AC Back as 4.
LayoutDevice CorpusLayoutDevice(const std::string& name, uint16_t vendor,
                                uint16_t product,
                                const std::u16string& path = u"");

}  // namespace ostrel::test

#endif  // TESTS_CONTROLLER_MAPPINGS_CORPUS_LAYOUT_DEVICE_H_
