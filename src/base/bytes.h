// Bytes as the tool holds them: file contents, table windows, digests' input.
#pragma once

#include <cstdint>
#include <vector>

using Bytes = std::vector<std::uint8_t>;
