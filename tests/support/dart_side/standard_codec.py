"""The standard message and method codecs, as the Dart side speaks them.

Written from the format description alone, apart from the C++ codec of the
client wrapper, so that each checks the other.

Values map to Python as follows:
  null -> None, true/false -> bool, int32 -> Int32, int64 -> Int64 (both
  int subclasses; a plain int encodes as int32 when it fits, as the Dart
  side does), float64 -> float, string -> str, byte list -> bytes,
  int32/int64/float32/float64 lists -> Int32List/Int64List/Float32List/
  Float64List, list -> list, map -> dict (insertion order is the encoded
  order).
Decoding is strict: anything malformed raises CodecError.
"""

import struct

NULL, TRUE, FALSE, INT32, INT64, LARGE_INT, FLOAT64, STRING = range(8)
UINT8_LIST, INT32_LIST, INT64_LIST, FLOAT64_LIST, LIST, MAP = range(8, 14)
FLOAT32_LIST = 14


class CodecError(ValueError):
    pass


class Int32(int):
    """An integer that is (or must be) encoded as int32."""


class Int64(int):
    """An integer that is (or must be) encoded as int64."""


class Int32List(list):
    pass


class Int64List(list):
    pass


class Float32List(list):
    pass


class Float64List(list):
    pass


# Typed lists: (type byte, struct code of one element, alignment).
_TYPED_LISTS = {
    Int32List: (INT32_LIST, "<i", 4),
    Int64List: (INT64_LIST, "<q", 8),
    Float32List: (FLOAT32_LIST, "<f", 4),
    Float64List: (FLOAT64_LIST, "<d", 8),
}
_TYPED_LIST_BY_TYPE = {code: (cls, fmt, align)
                       for cls, (code, fmt, align) in _TYPED_LISTS.items()}


class _Writer:
    def __init__(self):
        self.out = bytearray()

    def align(self, n):
        # Measured from the first byte of the message.
        while len(self.out) % n:
            self.out.append(0)

    def size(self, n):
        if n < 254:
            self.out.append(n)
        elif n <= 0xFFFF:
            self.out.append(254)
            self.out += struct.pack("<H", n)
        else:
            self.out.append(255)
            self.out += struct.pack("<I", n)

    def value(self, v):
        out = self.out
        if v is None:
            out.append(NULL)
        elif v is True:
            out.append(TRUE)
        elif v is False:
            out.append(FALSE)
        elif isinstance(v, Int64):
            out.append(INT64)
            out += struct.pack("<q", v)
        elif isinstance(v, int):
            if isinstance(v, Int32) or -2**31 <= v < 2**31:
                out.append(INT32)
                out += struct.pack("<i", v)
            else:
                out.append(INT64)
                out += struct.pack("<q", v)
        elif isinstance(v, float):
            out.append(FLOAT64)
            self.align(8)
            out += struct.pack("<d", v)
        elif isinstance(v, str):
            data = v.encode("utf-8")
            out.append(STRING)
            self.size(len(data))
            out += data
        elif isinstance(v, (bytes, bytearray)):
            out.append(UINT8_LIST)
            self.size(len(v))
            out += v
        elif type(v) in _TYPED_LISTS:
            code, fmt, alignment = _TYPED_LISTS[type(v)]
            out.append(code)
            self.size(len(v))
            self.align(alignment)
            for item in v:
                out += struct.pack(fmt, item)
        elif isinstance(v, (list, tuple)):
            out.append(LIST)
            self.size(len(v))
            for item in v:
                self.value(item)
        elif isinstance(v, dict):
            out.append(MAP)
            self.size(len(v))
            for key, item in v.items():
                self.value(key)
                self.value(item)
        else:
            raise CodecError(f"cannot encode {type(v).__name__}")


class _Reader:
    def __init__(self, data):
        self.data = bytes(data)
        self.at = 0

    def take(self, n):
        if n > len(self.data) - self.at:
            raise CodecError(
                f"needs {n} bytes at offset {self.at}, "
                f"{len(self.data) - self.at} left")
        chunk = self.data[self.at:self.at + n]
        self.at += n
        return chunk

    def byte(self):
        return self.take(1)[0]

    def align(self, n):
        pad = (-self.at) % n
        if any(self.take(pad)):
            raise CodecError("non-zero padding")

    def size(self):
        first = self.byte()
        if first < 254:
            return first
        if first == 254:
            return struct.unpack("<H", self.take(2))[0]
        return struct.unpack("<I", self.take(4))[0]

    def value(self, depth=0):
        if depth > 64:
            raise CodecError("nested too deeply")
        t = self.byte()
        if t == NULL:
            return None
        if t == TRUE:
            return True
        if t == FALSE:
            return False
        if t == INT32:
            return Int32(struct.unpack("<i", self.take(4))[0])
        if t == INT64:
            return Int64(struct.unpack("<q", self.take(8))[0])
        if t == FLOAT64:
            self.align(8)
            return struct.unpack("<d", self.take(8))[0]
        if t in (STRING, LARGE_INT):
            raw = self.take(self.size())
            try:
                return raw.decode("utf-8")
            except UnicodeDecodeError as e:
                raise CodecError(f"bad UTF-8: {e}") from None
        if t == UINT8_LIST:
            return self.take(self.size())
        if t in _TYPED_LIST_BY_TYPE:
            cls, fmt, alignment = _TYPED_LIST_BY_TYPE[t]
            n = self.size()
            self.align(alignment)
            width = struct.calcsize(fmt)
            raw = self.take(n * width)
            return cls(struct.unpack(fmt, raw[i:i + width])[0]
                       for i in range(0, len(raw), width))
        if t == LIST:
            n = self.size()
            return [self.value(depth + 1) for _ in range(n)]
        if t == MAP:
            n = self.size()
            result = {}
            for _ in range(n):
                key = self.value(depth + 1)
                try:
                    result[key] = self.value(depth + 1)
                except TypeError:
                    raise CodecError("unhashable map key") from None
            return result
        raise CodecError(f"unknown type byte {t} at offset {self.at - 1}")

    def end(self):
        if self.at != len(self.data):
            raise CodecError(
                f"{len(self.data) - self.at} bytes left over at {self.at}")


def encode_message(value):
    w = _Writer()
    w.value(value)
    return bytes(w.out)


def decode_message(data):
    r = _Reader(data)
    value = r.value()
    r.end()
    return value


# ---- Method codec ---------------------------------------------------------

class Success:
    def __init__(self, result):
        self.result = result

    def __eq__(self, other):
        return isinstance(other, Success) and _same(self.result, other.result)

    def __repr__(self):
        return f"Success({self.result!r})"


class Error:
    def __init__(self, code, message=None, details=None):
        self.code, self.message, self.details = code, message, details

    def __eq__(self, other):
        return (isinstance(other, Error) and self.code == other.code
                and self.message == other.message
                and _same(self.details, other.details))

    def __repr__(self):
        return f"Error({self.code!r}, {self.message!r}, {self.details!r})"


def _same(a, b):
    # Equal values of the same encoded type: 1 == 1.0 == True in Python.
    if type(a) is not type(b):
        return False
    if isinstance(a, dict):
        return (list(a.keys()) == list(b.keys())
                and all(_same(a[k], b[k]) for k in a))
    if isinstance(a, list):
        return len(a) == len(b) and all(map(_same, a, b))
    return a == b


def encode_method_call(method, arguments=None):
    w = _Writer()
    w.value(method)
    w.value(arguments)
    return bytes(w.out)


def decode_method_call(data):
    r = _Reader(data)
    method = r.value()
    if not isinstance(method, str):
        raise CodecError("method name is not a string")
    arguments = r.value()
    r.end()
    return method, arguments


def encode_success_envelope(result=None):
    w = _Writer()
    w.out.append(0)
    w.value(result)
    return bytes(w.out)


def encode_error_envelope(code, message=None, details=None):
    w = _Writer()
    w.out.append(1)
    w.value(code)
    w.value(message)
    w.value(details)
    return bytes(w.out)


def decode_envelope(data):
    """Success or Error; CodecError for anything else, the empty message
    included."""
    r = _Reader(data)
    if not data:
        raise CodecError("empty message")
    kind = r.byte()
    if kind == 0:
        result = r.value()
        r.end()
        return Success(result)
    if kind == 1:
        code = r.value()
        message = r.value()
        details = r.value()
        if r.at < len(r.data):
            stack = r.value()
            if stack is not None and not isinstance(stack, str):
                raise CodecError("stack trace is neither string nor null")
        r.end()
        if not isinstance(code, str):
            raise CodecError("error code is not a string")
        if message is not None and not isinstance(message, str):
            raise CodecError("error message is neither string nor null")
        return Error(code, message, details)
    raise CodecError(f"envelope starts with {kind}")
