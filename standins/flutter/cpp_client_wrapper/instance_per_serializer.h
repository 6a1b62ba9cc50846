#ifndef FLUTTER_PORTABLE_INSTANCE_PER_SERIALIZER_H_
#define FLUTTER_PORTABLE_INSTANCE_PER_SERIALIZER_H_

#include <map>
#include <memory>
#include <mutex>

#include "flutter/standard_codec_serializer.h"

namespace flutter::internal {

// The codec for a serializer, made on its first request. Codecs are never
// destroyed: callers keep the references for the life of the process, also
// from objects torn down during static destruction. The lock matters only if
// codecs are first requested from several threads at once.
template <typename Codec, typename Make>
const Codec& InstancePerSerializer(const StandardCodecSerializer* serializer,
                                   Make make) {
  static std::mutex* mutex = new std::mutex();
  static auto* instances =
      new std::map<const StandardCodecSerializer*, std::unique_ptr<Codec>>();
  if (serializer == nullptr) {
    serializer = &StandardCodecSerializer::GetInstance();
  }
  std::lock_guard<std::mutex> lock(*mutex);
  std::unique_ptr<Codec>& codec = (*instances)[serializer];
  if (!codec) {
    codec = make(serializer);
  }
  return *codec;
}

}  // namespace flutter::internal

#endif  // FLUTTER_PORTABLE_INSTANCE_PER_SERIALIZER_H_
