// Little-endian numbers and byte runs for the tool's own files (the table
// record and the save journal), written whole and read back with every length
// checked, so a damaged file is refused rather than misread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "base/bytes.h"
#include "base/sha512.h"

using Digest = std::array<std::uint8_t, 64>;

inline Digest digest_of(std::span<const std::uint8_t> bytes) {
    return sha512(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

inline void put_bytes(Bytes& out, std::span<const std::uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

inline void put_number(Bytes& out, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Appends the SHA-512 of everything before it, which the reader checks first.
inline void seal(Bytes& out) {
    const Digest seal_digest = digest_of(out);
    put_bytes(out, seal_digest);
}

// Reads a sealed file front to back; any read past its end, or a seal that
// does not match, makes it `damaged`.
struct FileReader {
    std::span<const std::uint8_t> rest;
    bool damaged = false;

    explicit FileReader(std::span<const std::uint8_t> sealed) {
        if (sealed.size() < 64) {
            damaged = true;
            return;
        }
        rest = sealed.first(sealed.size() - 64);
        const Digest expected = digest_of(rest);
        damaged = !std::equal(expected.begin(), expected.end(), sealed.end() - 64);
    }

    std::span<const std::uint8_t> bytes(std::uint64_t count) {
        if (damaged || count > rest.size()) {
            damaged = true;
            return {};
        }
        const auto taken = rest.first(static_cast<std::size_t>(count));
        rest = rest.subspan(static_cast<std::size_t>(count));
        return taken;
    }

    std::uint64_t number(int width) {
        const auto taken = bytes(static_cast<std::uint64_t>(width));
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < taken.size(); ++i) value |= std::uint64_t{taken[i]} << (8 * i);
        return value;
    }

    bool at_end() const { return !damaged && rest.empty(); }
};
