#include "game/codecs.h"

#include <string>

#include "base/fatal.h"

namespace {

Bytes encode_little_endian(std::int64_t value, int width, std::int64_t low, std::int64_t high,
                           const char* codec) {
    if (value < low || value > high)
        fatal("value " + std::to_string(value) + " does not fit a " + codec + " field (" +
              std::to_string(low) + " to " + std::to_string(high) + ")");
    auto bits = static_cast<std::uint64_t>(value);
    Bytes out(static_cast<std::size_t>(width));
    for (auto& byte : out) {
        byte = static_cast<std::uint8_t>(bits & 0xFF);
        bits >>= 8;
    }
    return out;
}

std::uint64_t read_little_endian(std::span<const std::uint8_t> bytes, int width) {
    std::uint64_t bits = 0;
    for (int i = width - 1; i >= 0; --i) bits = (bits << 8) | bytes[static_cast<std::size_t>(i)];
    return bits;
}

}  // namespace

Bytes encode_u8(std::int64_t value) { return encode_little_endian(value, 1, 0, 255, "u8"); }
Bytes encode_i16(std::int64_t value) { return encode_little_endian(value, 2, -32768, 32767, "i16"); }
Bytes encode_u16(std::int64_t value) { return encode_little_endian(value, 2, 0, 65535, "u16"); }
Bytes encode_i32(std::int64_t value) {
    return encode_little_endian(value, 4, -2147483648LL, 2147483647LL, "i32");
}
Bytes encode_u8_pair(std::int64_t first, std::int64_t second) {
    Bytes out = encode_u8(first);
    out.push_back(encode_u8(second)[0]);
    return out;
}

std::int64_t decode_u8(std::span<const std::uint8_t> bytes) { return bytes[0]; }
std::int64_t decode_i16(std::span<const std::uint8_t> bytes) {
    return static_cast<std::int16_t>(read_little_endian(bytes, 2));
}
std::int64_t decode_u16(std::span<const std::uint8_t> bytes) {
    return static_cast<std::int64_t>(read_little_endian(bytes, 2));
}
std::int64_t decode_i32(std::span<const std::uint8_t> bytes) {
    return static_cast<std::int32_t>(read_little_endian(bytes, 4));
}
