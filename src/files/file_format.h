// Little-endian numbers and byte runs for the tool's own files (the table
// record and the save journal), written whole and read back with every length
// checked, so a damaged file is refused rather than misread. Each file starts
// with an 8-byte magic and a 32-bit format version, and ends with its seal.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "base/bytes.h"
#include "base/checksum.h"
#include "base/sha512.h"

using Digest = Sha512Digest;

inline Digest digest_of(std::span<const std::uint8_t> bytes) {
    Sha512 hash;
    sha512_add(hash, bytes);
    return sha512_finish(hash);
}

inline void put_bytes(Bytes& out, std::span<const std::uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

inline void put_number(Bytes& out, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// What seals a file: the SHA-512 of everything before it in the formats of
// earlier versions, the 16-byte checksum in today's, which costs a run far
// less. The format version in a file's header tells which.
enum class Seal { sha512, checksum };

inline std::size_t seal_size(Seal kind) { return kind == Seal::sha512 ? 64 : 16; }

// Appends the seal of everything before it, which the reader checks first.
inline void seal(Bytes& out, Seal kind) {
    if (kind == Seal::sha512) {
        const Digest seal_digest = digest_of(out);
        put_bytes(out, seal_digest);
    } else {
        const Checksum seal_checksum = checksum_of(out);
        put_bytes(out, seal_checksum);
    }
}

// The format version a file's header claims, unchecked, or 0 when it does not
// start with `magic`: it tells the reader which seal to check.
inline std::uint64_t claimed_version(std::span<const std::uint8_t> file, std::string_view magic) {
    if (file.size() < magic.size() + 4 || !std::equal(magic.begin(), magic.end(), file.begin())) return 0;
    std::uint64_t version = 0;
    for (std::size_t i = 0; i < 4; ++i) version |= std::uint64_t{file[magic.size() + i]} << (8 * i);
    return version;
}

// Reads a sealed file front to back; any read past its end, or a seal that
// does not match, makes it `damaged`.
struct FileReader {
    std::span<const std::uint8_t> rest;
    bool damaged = false;

    FileReader(std::span<const std::uint8_t> sealed, Seal kind) {
        const std::size_t size = seal_size(kind);
        if (sealed.size() < size) {
            damaged = true;
            return;
        }
        rest = sealed.first(sealed.size() - size);
        const auto seal_bytes = sealed.last(size);
        if (kind == Seal::sha512) {
            const Digest expected = digest_of(rest);
            damaged = !std::equal(expected.begin(), expected.end(), seal_bytes.begin());
        } else {
            const Checksum expected = checksum_of(rest);
            damaged = !std::equal(expected.begin(), expected.end(), seal_bytes.begin());
        }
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
