// Little-endian field codecs of the game tables. Encoding a value that does not
// fit its field is a fatal error: the game would read something else.
#pragma once

#include <cstdint>
#include <span>

#include "game/game_image.h"

Bytes encode_u8(std::int64_t value);
Bytes encode_i16(std::int64_t value);
Bytes encode_u16(std::int64_t value);
Bytes encode_i32(std::int64_t value);
Bytes encode_u8_pair(std::int64_t first, std::int64_t second);

std::int64_t decode_u8(std::span<const std::uint8_t> bytes);
std::int64_t decode_i16(std::span<const std::uint8_t> bytes);
std::int64_t decode_u16(std::span<const std::uint8_t> bytes);
std::int64_t decode_i32(std::span<const std::uint8_t> bytes);
