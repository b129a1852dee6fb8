// SHA-512 (FIPS 180-4), used only to spread a seed text over the generator's
// key, so that seeds are portable and checkable from any language.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

std::array<std::uint8_t, 64> sha512(std::string_view message);
