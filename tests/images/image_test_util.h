// Test helpers: a memory StreamSource over a byte vector and little-endian byte builders.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/mem_alloc.h"
#include "engine/core/stream.h"
#include "engine/graphics/image/graph_image.h"
#include "engine/graphics/image/image_decode.h"

namespace testimg {

using Bytes = std::vector<std::uint8_t>;

// A read-only stream over a byte block: tell, seek (clamped), read of whole items.
struct MemSourceState {
  // Borrowed pointer: the byte block must outlive the stream.
  const std::uint8_t* data;
  int size;
  int position;
};

inline MemSourceState* State(StreamHandle h) { return reinterpret_cast<MemSourceState*>(h); }
inline int MemTell(StreamHandle h) { return State(h)->position; }
// Origins 0, 1 and 2 count from start, current position and end; the target is clamped to [0,
// size], so with size 10, seek(-3, 2) lands at 7 and seek(5, 2) at 10.
inline int MemSeek(StreamHandle h, int offset, int origin) {
  MemSourceState* s = State(h);
  long long target = origin == 0   ? offset
                     : origin == 1 ? static_cast<long long>(s->position) + offset
                                   : static_cast<long long>(s->size) + offset;
  s->position = static_cast<int>(std::clamp<long long>(target, 0, s->size));
  return 0;
}
// Reads whole items only and returns how many: with size 10, position 3, itemSize 4 and count 3,
// 12 bytes exceed the 7 left, so one item is copied and the position becomes 7.
inline int MemRead(void* buffer, int itemSize, int count, StreamHandle h) {
  MemSourceState* s = State(h);
  if (itemSize <= 0 || count <= 0) return 0;
  const int remaining = s->size - s->position;
  long long n = count;
  // The product is taken in long long so a large count cannot overflow int.
  if (static_cast<long long>(itemSize) * count > remaining) n = remaining / itemSize;
  if (n == 0) return 0;
  std::memcpy(buffer, s->data + s->position, static_cast<size_t>(n * itemSize));
  s->position += static_cast<int>(n * itemSize);
  return static_cast<int>(n);
}
inline int MemEof(StreamHandle h) { return State(h)->position >= State(h)->size ? 1 : 0; }
// Close frees nothing, because the bytes belong to the caller.
inline int MemIdle(StreamHandle) { return 1; }
inline int MemClose(StreamHandle) { return 0; }

// Wraps MemSourceState in a StreamSource whose handle points at state_ inside this object, so the
// MemSource must stay in place while get() is in use.
class MemSource {
 public:
  explicit MemSource(const Bytes& bytes) : MemSource(bytes.data(), bytes.size()) {}
  MemSource(const std::uint8_t* data, size_t size) : state_{data, static_cast<int>(size), 0} {
    source_.functions = {MemTell, MemSeek, MemRead, MemEof, MemIdle, MemClose};
    source_.handle = reinterpret_cast<StreamHandle>(&state_);
  }
  StreamSource* get() { return &source_; }

 private:
  MemSourceState state_;
  StreamSource source_{};
};

// Runs one decoder over the bytes; the image owns its pixels afterwards (release with ReleaseGraphImage).
inline int Decode(ImageDecoder decoder, const Bytes& bytes, GraphImage* image) {
  // Zeroes the image so the decoder starts from empty fields; the stream is local and gone once
  // the decoder returns.
  std::memset(image, 0, sizeof(*image));
  MemSource source(bytes);
  return decoder(source.get(), image);
}

// Appends little-endian integers: U16(0x1234) adds 0x34 then 0x12, and U32 writes its low half
// first.
struct Writer {
  Bytes bytes;
  Writer& U8(int v) {
    bytes.push_back(static_cast<std::uint8_t>(v));
    return *this;
  }
  Writer& U16(int v) { return U8(v & 0xFF).U8((v >> 8) & 0xFF); }
  Writer& U32(std::uint32_t v) { return U16(static_cast<int>(v & 0xFFFF)).U16(static_cast<int>(v >> 16)); }
  Writer& Raw(const Bytes& b) {
    bytes.insert(bytes.end(), b.begin(), b.end());
    return *this;
  }
  // Each int keeps only its low byte.
  Writer& Raw(std::initializer_list<int> list) {
    for (int v : list) U8(v);
    return *this;
  }
  Writer& Text(const std::string& s) {
    for (char c : s) U8(static_cast<std::uint8_t>(c));
    return *this;
  }
  Writer& Zeros(size_t n) {
    bytes.insert(bytes.end(), n, 0);
    return *this;
  }
};

// Pixel bytes at (x, y) of a decoded image.
inline const std::uint8_t* At(const GraphImage& image, int x, int y) {
  // Offsets are widened to ptrdiff_t before multiplying so large images cannot overflow int.
  return static_cast<const std::uint8_t*>(image.pixels) + static_cast<std::ptrdiff_t>(y) * image.pitch +
         static_cast<std::ptrdiff_t>(x) * image.colorData.bytesPerPixel;
}
inline std::uint32_t Pixel(const GraphImage& image, int x, int y) {
  const std::uint8_t* p = At(image, x, y);
  std::uint32_t v = 0;
  // Copies bytesPerPixel bytes into the low bytes of v; on a little-endian host a 24-bit pixel {4,
  // 5, 6} reads 0x060504.
  std::memcpy(&v, p, image.colorData.bytesPerPixel);
  return v;
}

// Holds a decoded image and releases it at the end of the test.
struct Decoded {
  GraphImage image{};
  int result = -1;
  Decoded(ImageDecoder decoder, const Bytes& bytes) { result = Decode(decoder, bytes, &image); }
  // Releases only when a decoder left pixels; copying is deleted so they cannot be released twice.
  ~Decoded() {
    if (image.pixels != nullptr) ReleaseGraphImage(&image);
  }
  Decoded(const Decoded&) = delete;
  Decoded& operator=(const Decoded&) = delete;
};

}  // namespace testimg
