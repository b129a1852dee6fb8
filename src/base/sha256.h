// SHA-256 (FIPS 180-4), for the names of lock files: the Node.js build has
// always named them after the SHA-256 of the locked file's path, and every
// build must find the same name.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

std::array<std::uint8_t, 32> sha256(std::string_view message);
