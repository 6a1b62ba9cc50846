// Which engine record the embedding's C headers in use declare. The three
// settings after the argument array are in the record of newer SDKs only
// (one of mid-2024 has six fields); the stand-in wrapper writes them, and the
// stand-in DLL reads them, only where the record has them.
#ifndef FLUTTER_STANDIN_ENGINE_RECORD_H_
#define FLUTTER_STANDIN_ENGINE_RECORD_H_

#include <type_traits>

namespace flutter_standin {

template <typename Properties, typename = void>
struct HasEngineSettings : std::false_type {};

template <typename Properties>
struct HasEngineSettings<Properties,
                         std::void_t<decltype(&Properties::gpu_preference),
                                     decltype(&Properties::ui_thread_policy),
                                     decltype(&Properties::accessibility_mode)>>
    : std::true_type {};

}  // namespace flutter_standin

#endif  // FLUTTER_STANDIN_ENGINE_RECORD_H_
