// Forced into the client wrapper's translation units when g++ builds them:
// the SDK's event_channel.h writes a handler error's details, a
// std::unique_ptr, to a stream. The standard library has that operator from
// C++20 on (MSVC's has it in C++17 too); libstdc++ in C++17 has not.
#ifndef FLUTTER_UNIQUE_PTR_OSTREAM_COMPAT_H_
#define FLUTTER_UNIQUE_PTR_OSTREAM_COMPAT_H_

#if defined(__cplusplus)
#include <memory>
#include <ostream>

#if defined(__GLIBCXX__) && __cplusplus < 202002L
namespace std {

// As C++20 defines it: the pointer's value.
template <class CharT, class Traits, class T, class Deleter>
basic_ostream<CharT, Traits>& operator<<(basic_ostream<CharT, Traits>& out,
                                         const unique_ptr<T, Deleter>& p) {
  return out << p.get();
}

}  // namespace std
#endif
#endif  // defined(__cplusplus)

#endif  // FLUTTER_UNIQUE_PTR_OSTREAM_COMPAT_H_
