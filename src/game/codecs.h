// Little-endian field codecs of the game tables. Encoding a value that does not
// fit its field is a fatal error: the game would read something else.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

enum class Codec { u8, i16, u16, i32 };

// The bytes of one field or of an item pair (at most four), held in place so
// that a field is written without a buffer on the heap.
struct FieldBytes {
    std::array<std::uint8_t, 4> bytes{};
    std::size_t size = 0;
    std::span<const std::uint8_t> span() const { return {bytes.data(), size}; }
};

FieldBytes encode(Codec codec, std::int64_t value);
FieldBytes encode_u8(std::int64_t value);
FieldBytes encode_i16(std::int64_t value);
FieldBytes encode_u16(std::int64_t value);
FieldBytes encode_i32(std::int64_t value);
FieldBytes encode_u8_pair(std::int64_t first, std::int64_t second);

std::int64_t decode(Codec codec, std::span<const std::uint8_t> bytes);
std::int64_t decode_u8(std::span<const std::uint8_t> bytes);
std::int64_t decode_i16(std::span<const std::uint8_t> bytes);
std::int64_t decode_u16(std::span<const std::uint8_t> bytes);
std::int64_t decode_i32(std::span<const std::uint8_t> bytes);
