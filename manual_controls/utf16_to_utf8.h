// UTF-16 to UTF-8, portable, for text that devices hand over.
#ifndef MANUAL_CONTROLS_UTF16_TO_UTF8_H_
#define MANUAL_CONTROLS_UTF16_TO_UTF8_H_

#include <optional>
#include <string>
#include <string_view>

// The UTF-8 form of `text`; nullopt when it holds a surrogate without its
// partner, which has no UTF-8 form.
std::optional<std::string> Utf16ToUtf8(std::u16string_view text);

#endif  // MANUAL_CONTROLS_UTF16_TO_UTF8_H_
