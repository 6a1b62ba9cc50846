#include "flutter/standard_codec_serializer.h"

#include <flutter_standin_codec.h>

#include <cstdint>
#include <iostream>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace flutter {

namespace {

// Type bytes of the standard format.
enum EncodedType : uint8_t {
  kNull = 0,
  kTrue = 1,
  kFalse = 2,
  kInt32 = 3,
  kInt64 = 4,
  kLargeInt = 5,
  kFloat64 = 6,
  kString = 7,
  kUInt8List = 8,
  kInt32List = 9,
  kInt64List = 10,
  kFloat64List = 11,
  kList = 12,
  kMap = 13,
  kFloat32List = 14,
};

constexpr uint8_t kSize16Marker = 254;
constexpr uint8_t kSize32Marker = 255;

template <typename T>
T ReadNumber(ByteStreamReader* stream) {
  if constexpr (std::is_same_v<T, int32_t>) {
    return stream->ReadInt32();
  } else if constexpr (std::is_same_v<T, int64_t>) {
    return stream->ReadInt64();
  } else if constexpr (std::is_same_v<T, float>) {
    return stream->ReadFloat();
  } else {
    static_assert(std::is_same_v<T, double>);
    return stream->ReadDouble();
  }
}

template <typename T>
void WriteNumber(T value, ByteStreamWriter* stream) {
  if constexpr (std::is_same_v<T, int32_t>) {
    stream->WriteInt32(value);
  } else if constexpr (std::is_same_v<T, int64_t>) {
    stream->WriteInt64(value);
  } else if constexpr (std::is_same_v<T, float>) {
    stream->WriteFloat(value);
  } else {
    static_assert(std::is_same_v<T, double>);
    stream->WriteDouble(value);
  }
}

// Elements of a number list are aligned to their own size; bytes need none.
// A count that the bytes left cannot hold is refused before anything is
// allocated: the list reads as null, with one invalid-read line.
template <typename T>
EncodableValue ReadNumberList(size_t count, ByteStreamReader* stream) {
  stream->ReadAlignment(sizeof(T));
  if (count > stream->remaining() / sizeof(T)) {
    stream->ReportInvalidRead();
    return EncodableValue();
  }
  std::vector<T> list(count);
  if constexpr (std::is_same_v<T, uint8_t>) {
    stream->ReadBytes(list.data(), count);
  } else {
    for (T& element : list) {
      element = ReadNumber<T>(stream);
    }
  }
  return EncodableValue(std::move(list));
}

template <typename T>
void WriteNumberList(const std::vector<T>& list, ByteStreamWriter* stream) {
  stream->WriteAlignment(sizeof(T));
  if constexpr (std::is_same_v<T, uint8_t>) {
    stream->WriteBytes(list.data(), list.size());
  } else {
    for (T element : list) {
      WriteNumber(element, stream);
    }
  }
}

template <typename T, typename... Ts>
constexpr bool kIsOneOf = (std::is_same_v<T, Ts> || ...);

}  // namespace

StandardCodecSerializer::StandardCodecSerializer() = default;

StandardCodecSerializer::~StandardCodecSerializer() = default;

const StandardCodecSerializer& StandardCodecSerializer::GetInstance() {
  // Never destroyed, so that codecs that hold it stay usable while other
  // static objects are torn down.
  static const StandardCodecSerializer* instance =
      new StandardCodecSerializer();
  return *instance;
}

EncodableValue StandardCodecSerializer::ReadValue(
    ByteStreamReader* stream) const {
  const int depth = stream->nesting_depth() + 1;
  const uint8_t type = stream->ReadByte();
  // Only a list or a map nests further. A plain value one level below the
  // deepest container is read, so that the null standing for a value that
  // was too deep reads back as the same null when the value is encoded and
  // decoded again.
  if (depth > kMaxNestingDepth && (type == kList || type == kMap)) {
    // Nothing at or below this level is read, so the stack stays bounded.
    // Where this value ends is unknown, so the rest of the message is
    // skipped: every value still to come reads past the end, as null.
    if (flutter_standin::CodecDiagnosticsEnabled()) {
      std::cerr << "Standard codec: a value nested deeper than "
                << kMaxNestingDepth << " levels decodes as null, and so does "
                << "the rest of the message." << std::endl;
    }
    stream->SkipToEnd();
    return EncodableValue();
  }
  stream->set_nesting_depth(depth);
  EncodableValue value = ReadValueOfType(type, stream);
  stream->set_nesting_depth(depth - 1);
  return value;
}

EncodableValue StandardCodecSerializer::ReadValueOfType(
    uint8_t type, ByteStreamReader* stream) const {
  // A declared size larger than the bytes left is refused before any
  // allocation (the value reads as null, with one invalid-read line), so that
  // a lying size cannot ask for gigabytes. The position stays where it is.
  switch (type) {
    case kNull:
      return EncodableValue();
    case kTrue:
      return EncodableValue(true);
    case kFalse:
      return EncodableValue(false);
    case kInt32:
      return EncodableValue(stream->ReadInt32());
    case kInt64:
      return EncodableValue(stream->ReadInt64());
    case kFloat64:
      stream->ReadAlignment(8);
      return EncodableValue(stream->ReadDouble());
    // A large integer arrives as its hexadecimal text; no C++ alternative
    // holds it, so the text itself is the value.
    case kLargeInt:
    case kString: {
      const size_t length = ReadSize(stream);
      if (length > stream->remaining()) {
        stream->ReportInvalidRead();
        return EncodableValue();
      }
      std::string text(length, '\0');
      stream->ReadBytes(reinterpret_cast<uint8_t*>(text.data()), length);
      return EncodableValue(std::move(text));
    }
    case kUInt8List:
      return ReadNumberList<uint8_t>(ReadSize(stream), stream);
    case kInt32List:
      return ReadNumberList<int32_t>(ReadSize(stream), stream);
    case kInt64List:
      return ReadNumberList<int64_t>(ReadSize(stream), stream);
    case kFloat64List:
      return ReadNumberList<double>(ReadSize(stream), stream);
    case kFloat32List:
      return ReadNumberList<float>(ReadSize(stream), stream);
    case kList: {
      const size_t count = ReadSize(stream);
      // Every element takes at least its type byte.
      if (count > stream->remaining()) {
        stream->ReportInvalidRead();
        return EncodableValue();
      }
      EncodableList list;
      list.reserve(count);
      for (size_t i = 0; i < count; ++i) {
        list.push_back(ReadValue(stream));
      }
      return EncodableValue(std::move(list));
    }
    case kMap: {
      const size_t count = ReadSize(stream);
      // Every entry takes at least two type bytes.
      if (count > stream->remaining() / 2) {
        stream->ReportInvalidRead();
        return EncodableValue();
      }
      EncodableMap map;
      for (size_t i = 0; i < count; ++i) {
        EncodableValue key = ReadValue(stream);
        EncodableValue value = ReadValue(stream);
        // A repeated key keeps its first value.
        map.emplace(std::move(key), std::move(value));
      }
      return EncodableValue(std::move(map));
    }
    default:
      // Unknown here; reading goes on with the next byte.
      return EncodableValue();
  }
}

void StandardCodecSerializer::WriteValue(const EncodableValue& value,
                                         ByteStreamWriter* stream) const {
  std::visit(
      [this, stream](const auto& alternative) {
        using T = std::decay_t<decltype(alternative)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          stream->WriteByte(kNull);
        } else if constexpr (std::is_same_v<T, bool>) {
          stream->WriteByte(alternative ? kTrue : kFalse);
        } else if constexpr (std::is_same_v<T, int32_t>) {
          stream->WriteByte(kInt32);
          stream->WriteInt32(alternative);
        } else if constexpr (std::is_same_v<T, int64_t>) {
          stream->WriteByte(kInt64);
          stream->WriteInt64(alternative);
        } else if constexpr (std::is_same_v<T, double>) {
          stream->WriteByte(kFloat64);
          stream->WriteAlignment(8);
          stream->WriteDouble(alternative);
        } else if constexpr (std::is_same_v<T, std::string>) {
          stream->WriteByte(kString);
          WriteSize(alternative.size(), stream);
          stream->WriteBytes(
              reinterpret_cast<const uint8_t*>(alternative.data()),
              alternative.size());
        } else if constexpr (kIsOneOf<T, std::vector<uint8_t>,
                                      std::vector<int32_t>,
                                      std::vector<int64_t>, std::vector<double>,
                                      std::vector<float>>) {
          using Element = typename T::value_type;
          stream->WriteByte(std::is_same_v<Element, uint8_t>   ? kUInt8List
                            : std::is_same_v<Element, int32_t> ? kInt32List
                            : std::is_same_v<Element, int64_t> ? kInt64List
                            : std::is_same_v<Element, double>  ? kFloat64List
                                                               : kFloat32List);
          WriteSize(alternative.size(), stream);
          WriteNumberList(alternative, stream);
        } else if constexpr (std::is_same_v<T, EncodableList>) {
          stream->WriteByte(kList);
          WriteSize(alternative.size(), stream);
          for (const EncodableValue& element : alternative) {
            WriteValue(element, stream);
          }
        } else if constexpr (std::is_same_v<T, EncodableMap>) {
          stream->WriteByte(kMap);
          WriteSize(alternative.size(), stream);
          for (const auto& [key, entry] : alternative) {
            WriteValue(key, stream);
            WriteValue(entry, stream);
          }
        } else {
          static_assert(std::is_same_v<T, CustomEncodableValue>);
          // Only a serializer that knows the wrapped type can write it.
          stream->Fail();
        }
      },
      static_cast<const EncodableValue::super&>(value));
}

size_t StandardCodecSerializer::ReadSize(ByteStreamReader* stream) const {
  const uint8_t first = stream->ReadByte();
  if (first < kSize16Marker) {
    return first;
  }
  uint8_t bytes[4] = {};
  const size_t byte_count = first == kSize16Marker ? 2 : 4;
  stream->ReadBytes(bytes, byte_count);
  size_t size = 0;
  for (size_t i = byte_count; i > 0; --i) {
    size = (size << 8) | bytes[i - 1];
  }
  return size;
}

void StandardCodecSerializer::WriteSize(size_t size,
                                        ByteStreamWriter* stream) const {
  if (size < kSize16Marker) {
    stream->WriteByte(static_cast<uint8_t>(size));
    return;
  }
  size_t byte_count;
  if (size <= UINT16_MAX) {
    stream->WriteByte(kSize16Marker);
    byte_count = 2;
  } else if (static_cast<uint64_t>(size) <= UINT32_MAX) {
    stream->WriteByte(kSize32Marker);
    byte_count = 4;
  } else {
    stream->Fail();
    return;
  }
  for (size_t i = 0; i < byte_count; ++i) {
    stream->WriteByte(static_cast<uint8_t>(size >> (8 * i)));
  }
}

}  // namespace flutter
