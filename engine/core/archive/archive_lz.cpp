/*
 * Decodes and encodes the archive's escape-byte LZ blocks. DecodeArchiveLz checks the header, then
 * alternates literal runs, found by searching for the escape byte, with escape tokens. Every write
 * is bounded by the header's decompressed size and every read by its compressed size. The Encoder
 * picks the rarest byte as escape and keeps hash chains of 4-byte prefixes: head_ holds the newest
 * position per hash and prev_ the older one per position. It scores candidate matches by the
 * literal bytes saved and applies one step of lazy matching, and Run writes the header once the
 * stream's size is known.
 */
#include "engine/core/archive/archive_lz.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/core/archive/archive_format.h"

namespace {

std::uint32_t LoadU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void StoreU32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

}  // namespace

int DecodeArchiveLz(const void* compressed, std::uint32_t compressedSize, void* destination,
                    std::uint32_t destinationSize) {
  const auto* src = static_cast<const std::uint8_t*>(compressed);
  if (src == nullptr || compressedSize < kArchiveLzHeaderSize) return -1;
  const std::uint32_t unpacked = LoadU32(src);
  const std::uint32_t packed = LoadU32(src + 4);
  // The compressed size includes the header and must lie within the given input. The decompressed
  // size stays below 2 GiB so it fits the int result.
  if (packed < kArchiveLzHeaderSize || packed > compressedSize || unpacked > 0x7FFFFFFFu) return -1;
  // A null destination serves as a size query.
  if (destination == nullptr) return static_cast<int>(unpacked);
  if (unpacked > destinationSize) return -1;

  const std::uint8_t escape = src[8];
  const std::uint8_t* in = src + kArchiveLzHeaderSize;
  const std::uint8_t* const inEnd = src + packed;
  auto* const outStart = static_cast<std::uint8_t*>(destination);
  std::uint8_t* out = outStart;
  std::uint8_t* const outEnd = outStart + unpacked;

  while (in < inEnd) {
    // A run of literals up to the next escape byte.
    const auto* next = static_cast<const std::uint8_t*>(std::memchr(in, escape, static_cast<size_t>(inEnd - in)));
    const std::uint8_t* runEnd = next != nullptr ? next : inEnd;
    const auto run = static_cast<size_t>(runEnd - in);
    // Each literal run must fit in the output still left.
    if (run > static_cast<size_t>(outEnd - out)) return -1;
    std::memcpy(out, in, run);
    out += run;
    in = runEnd;
    if (in == inEnd) break;

    // An escape byte needs a code byte after it.
    if (inEnd - in < 2) return -1;
    const std::uint8_t code = in[1];
    in += 2;
    if (code == escape) {
      if (out == outEnd) return -1;
      *out++ = escape;
      continue;
    }
    // Codes above the escape are shifted down by one. With E = 0x10, code 0x11 gives t = 0x10: a
    // length field of 2 (length 6) and one distance byte.
    const unsigned t = code < escape ? code : code - 1u;
    size_t length = t >> 3;
    if ((t & 4) != 0) {
      if (in == inEnd) return -1;
      // The extra byte supplies bits 5 and up, so the largest length is 31 + (255 << 5) + 4 =
      // 8195.
      length |= static_cast<size_t>(*in++) << 5;
    }
    length += kArchiveLzMinMatch;
    const unsigned distanceBytes = (t & 3) + 1;
    // A distance size of 4, from (t & 3) == 3, is rejected.
    if (distanceBytes == 4 || static_cast<unsigned>(inEnd - in) < distanceBytes) return -1;
    size_t distance = in[0];
    if (distanceBytes >= 2) distance |= static_cast<size_t>(in[1]) << 8;
    if (distanceBytes == 3) distance |= static_cast<size_t>(in[2]) << 16;
    // The stored value is the distance minus one, so 0 copies from the byte just written.
    distance += 1;
    in += distanceBytes;
    // A copy may neither reach before the output's start nor run past the decompressed size.
    if (distance > static_cast<size_t>(out - outStart) || length > static_cast<size_t>(outEnd - out)) return -1;

    const std::uint8_t* from = out - distance;
    if (distance >= length) {
      std::memcpy(out, from, length);
      out += length;
    } else {
      // Overlapping: the copied bytes repeat the last distance bytes. Each round copies what is already there,
      // doubling the chunk.
      while (length > 0) {
        // The gap out - from grows with each round. With distance 1 and length 6, the rounds copy
        // 1, 2 and 3 bytes.
        const size_t n = std::min(length, static_cast<size_t>(out - from));
        std::memcpy(out, from, n);
        out += n;
        length -= n;
      }
    }
  }
  // Output shorter than the header's size counts as damage.
  return out == outEnd ? static_cast<int>(unpacked) : -1;
}

namespace {

constexpr int kMaxHashBits = 16;
constexpr int kMaxChain = 64;
constexpr int kGoodEnough = 256;  // stop searching the chain once a match this long is found

// Reads 4 bytes in native order, so callers keep i + 4 within the data. The top bits of the
// product form the hash.
std::uint32_t Hash4(const std::uint8_t* p, int bits) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return (v * 2654435761u) >> (32 - bits);
}

// Small inputs get a small hash table.
int HashBits(size_t size) {
  // A 1000-byte input gets 10 bits (1024 buckets); the table never grows past 16 bits.
  int bits = 8;
  while (bits < kMaxHashBits && (size_t{1} << bits) < size) ++bits;
  return bits;
}

int DistanceBytes(size_t distance) {
  const size_t value = distance - 1;
  // A distance of 256 (value 255) needs one byte, and 257 needs two.
  return value < 0x100 ? 1 : value < 0x10000 ? 2 : 3;
}

int MatchCost(size_t length, size_t distance) {
  // Two bytes for the escape and code, one more when the length field needs its extension byte,
  // plus the distance bytes. Length 40 at distance 300 costs 5.
  return 2 + (length - kArchiveLzMinMatch >= 32 ? 1 : 0) + DistanceBytes(distance);
}

struct Match {
  size_t length = 0;
  size_t distance = 0;
  long gain = 0;  // bytes saved against literals
};

class Encoder {
 public:
  Encoder(const std::uint8_t* data, size_t size)
      : data_(data), size_(size), hashBits_(HashBits(size)), prev_(size), head_(size_t{1} << hashBits_, -1) {
    std::array<size_t, 256> counts{};
    for (size_t i = 0; i < size; ++i) ++counts[data[i]];
    // min_element returns the first minimum, so ties go to the lowest byte value. A byte absent
    // from the data makes every literal cost 1.
    escape_ = static_cast<std::uint8_t>(std::min_element(counts.begin(), counts.end()) - counts.begin());
    // Literal cost prefix sums: 1 byte each, 2 for the escape byte.
    literalCost_.resize(size + 1);
    literalCost_[0] = 0;
    // The cost of literals over [i, j) is literalCost_[j] - literalCost_[i].
    for (size_t i = 0; i < size; ++i) literalCost_[i + 1] = literalCost_[i] + (data[i] == escape_ ? 2 : 1);
  }

  std::vector<std::uint8_t> Run() {
    // A placeholder header of nine zeros, filled in once the token stream is complete.
    out_.assign(kArchiveLzHeaderSize, 0);
    out_.reserve(size_ / 2 + 64);
    size_t i = 0;
    Match current = Find(i);
    while (i < size_) {
      if (current.gain <= 0) {
        EmitLiteral(i);
        Insert(i);
        ++i;
        current = Find(i);
        continue;
      }
      // One step of lazy matching: a better match one byte later wins over this one.
      Insert(i);
      const Match later = Find(i + 1);
      // The later match wins only if it saves more than the literal emitted at i costs. With
      // current gain 3, later gain 5 and a non-escape byte: 5 > 4, so the byte at i becomes a
      // literal.
      if (later.gain > current.gain + (data_[i] == escape_ ? 2 : 1)) {
        EmitLiteral(i);
        ++i;
        current = later;
        continue;
      }
      EmitMatch(current);
      // Every position a match covers goes into the chains so later matches can refer back into
      // it; i itself was inserted above.
      for (size_t k = 1; k < current.length; ++k) Insert(i + k);
      i += current.length;
      current = Find(i);
    }
    StoreU32(out_.data(), static_cast<std::uint32_t>(size_));
    // The stored compressed size includes the 9-byte header.
    StoreU32(out_.data() + 4, static_cast<std::uint32_t>(out_.size()));
    out_[8] = escape_;
    return std::move(out_);
  }

 private:
  void Insert(size_t i) {
    // Positions enter in increasing order and at most once each. The last three bytes are never
    // inserted, since a hash needs four.
    if (i + 4 > size_ || inserted_ > i) return;
    const std::uint32_t h = Hash4(data_ + i, hashBits_);
    // prev_ links each position to the older one with the same hash, and -1 ends the chain.
    prev_[i] = head_[h];
    head_[h] = static_cast<std::int32_t>(i);
    inserted_ = i + 1;
  }

  Match Find(size_t i) const {
    Match best;
    if (i + kArchiveLzMinMatch > size_) return best;
    const size_t maxLength = std::min<size_t>(kArchiveLzMaxMatch, size_ - i);
    std::int32_t candidate = head_[Hash4(data_ + i, hashBits_)];
    // Chains run newest first, so once a candidate lies beyond the largest distance, all later
    // ones do too.
    for (int chain = 0; candidate >= 0 && chain < kMaxChain; ++chain, candidate = prev_[candidate]) {
      const auto c = static_cast<size_t>(candidate);
      const size_t distance = i - c;
      if (distance == 0 || distance > kArchiveLzMaxDistance) break;
      // A candidate can beat the best only if it also matches at the best's length, so it is
      // rejected on that single byte first.
      if (best.length < maxLength && data_[c + best.length] != data_[i + best.length]) continue;
      size_t length = 0;
      while (length < maxLength && data_[c + length] == data_[i + length]) ++length;
      if (length < static_cast<size_t>(kArchiveLzMinMatch)) continue;
      // Ten non-escape bytes matched at distance 100 save 10 - 3 = 7 bytes.
      const long gain = static_cast<long>(literalCost_[i + length] - literalCost_[i]) - MatchCost(length, distance);
      if (gain > best.gain) best = {length, distance, gain};
      // A long enough match, or one reaching the end of the data, ends the chain walk early.
      if (length >= kGoodEnough || length == maxLength) break;
    }
    return best;
  }

  void EmitLiteral(size_t i) {
    out_.push_back(data_[i]);
    if (data_[i] == escape_) out_.push_back(escape_);
  }

  void EmitMatch(const Match& m) {
    const size_t field = m.length - kArchiveLzMinMatch;
    const unsigned distanceSize = static_cast<unsigned>(DistanceBytes(m.distance) - 1);
    unsigned t = distanceSize;
    // Fields up to 31 fit in bits 3 to 7 of t. Longer fields set bit 2 and carry their high bits
    // in an extra byte.
    if (field < 32) {
      t |= static_cast<unsigned>(field) << 3;
    } else {
      t |= static_cast<unsigned>(field & 31) << 3 | 4;
    }
    out_.push_back(escape_);
    // t is at most 254, so the shifted code still fits a byte and never equals the escape.
    out_.push_back(static_cast<std::uint8_t>(t < escape_ ? t : t + 1));
    if (field >= 32) out_.push_back(static_cast<std::uint8_t>(field >> 5));
    const size_t value = m.distance - 1;
    // The distance minus one is written little-endian in 1 to 3 bytes.
    for (unsigned b = 0; b <= distanceSize; ++b) out_.push_back(static_cast<std::uint8_t>(value >> (8 * b)));
  }

  const std::uint8_t* data_;
  size_t size_;
  int hashBits_;
  std::uint8_t escape_ = 0;
  std::vector<std::int32_t> prev_;
  std::vector<std::int32_t> head_;
  std::vector<std::uint32_t> literalCost_;
  std::vector<std::uint8_t> out_;
  // One past the highest position inserted so far.
  size_t inserted_ = 0;
};

}  // namespace

std::vector<std::uint8_t> EncodeArchiveLz(const std::uint8_t* data, size_t size) {
  Encoder encoder(data, size);
  return encoder.Run();
}
