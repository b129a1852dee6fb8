/*
 * Turns whole numbers into the little-endian bytes of a table field and back. Every encoder goes
 * through one helper that checks the range and splits the value; the decoders wider than a byte
 * share another that joins the bytes, and the signed ones restore the sign with a cast.
 */
#include "game/codecs.h"

#include <string>

#include "base/fatal.h"

namespace {

FieldBytes encode_little_endian(std::int64_t value, std::size_t width, std::int64_t low, std::int64_t high,
                                const char* codec) {
    // Checked before splitting, since the loop below would silently drop the high bits: 256 in a
    // u8 would become 0.
    if (value < low || value > high)
        fatal("value " + std::to_string(value) + " does not fit a " + codec + " field (" +
              std::to_string(low) + " to " + std::to_string(high) + ")");
    // The unsigned conversion gives two's complement, so -2 as an i16 is stored as FE FF.
    auto bits = static_cast<std::uint64_t>(value);
    FieldBytes out;
    out.size = width;
    for (std::size_t i = 0; i < width; ++i) {
        out.bytes[i] = static_cast<std::uint8_t>(bits & 0xFF);
        bits >>= 8;
    }
    return out;
}

// Starts at the highest byte, so each shift makes room for the next lower one. The span must hold
// at least `width` bytes.
std::uint64_t read_little_endian(std::span<const std::uint8_t> bytes, int width) {
    std::uint64_t bits = 0;
    for (int i = width - 1; i >= 0; --i) bits = (bits << 8) | bytes[static_cast<std::size_t>(i)];
    return bits;
}

}  // namespace

FieldBytes encode(Codec codec, std::int64_t value) {
    switch (codec) {
        case Codec::u8: return encode_u8(value);
        case Codec::i16: return encode_i16(value);
        case Codec::u16: return encode_u16(value);
        case Codec::i32: return encode_i32(value);
    }
    return {};
}

FieldBytes encode_u8(std::int64_t value) { return encode_little_endian(value, 1, 0, 255, "u8"); }
FieldBytes encode_i16(std::int64_t value) { return encode_little_endian(value, 2, -32768, 32767, "i16"); }
FieldBytes encode_u16(std::int64_t value) { return encode_little_endian(value, 2, 0, 65535, "u16"); }
FieldBytes encode_i32(std::int64_t value) {
    return encode_little_endian(value, 4, -2147483648LL, 2147483647LL, "i32");
}
FieldBytes encode_u8_pair(std::int64_t first, std::int64_t second) {
    FieldBytes out = encode_u8(first);
    // Each half is range-checked by itself. The size has to grow to 2, or span() would leave the
    // second byte out: (3, 200) gives 03 C8.
    out.bytes[1] = encode_u8(second).bytes[0];
    out.size = 2;
    return out;
}

std::int64_t decode(Codec codec, std::span<const std::uint8_t> bytes) {
    switch (codec) {
        case Codec::u8: return decode_u8(bytes);
        case Codec::i16: return decode_i16(bytes);
        case Codec::u16: return decode_u16(bytes);
        case Codec::i32: return decode_i32(bytes);
    }
    return 0;
}

std::int64_t decode_u8(std::span<const std::uint8_t> bytes) { return bytes[0]; }
std::int64_t decode_i16(std::span<const std::uint8_t> bytes) {
    // Narrowing to 16 bits first restores the sign: FE FF reads as 65534 and becomes -2.
    return static_cast<std::int16_t>(read_little_endian(bytes, 2));
}
std::int64_t decode_u16(std::span<const std::uint8_t> bytes) {
    return static_cast<std::int64_t>(read_little_endian(bytes, 2));
}
std::int64_t decode_i32(std::span<const std::uint8_t> bytes) {
    return static_cast<std::int32_t>(read_little_endian(bytes, 4));
}
