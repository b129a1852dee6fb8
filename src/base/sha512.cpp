/*
 * Computes SHA-512 piece by piece. sha512_add cuts the input into 128-byte blocks and hands them
 * to compress, which folds each into the eight state words; bytes short of a block wait in
 * `pending` for the next call. sha512_finish feeds the padding through the same path and writes
 * the state out as the digest.
 */
#include "base/sha512.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr std::uint64_t ROUND_CONSTANTS[80] = {
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc,
    0x3956c25bf348b538, 0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118,
    0xd807aa98a3030242, 0x12835b0145706fbe, 0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2,
    0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235, 0xc19bf174cf692694,
    0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
    0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5,
    0x983e5152ee66dfab, 0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4,
    0xc6e00bf33da88fc2, 0xd5a79147930aa725, 0x06ca6351e003826f, 0x142929670a0e6e70,
    0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed, 0x53380d139d95b3df,
    0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b,
    0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xc24b8b70d0f89791, 0xc76c51a30654be30,
    0xd192e819d6ef5218, 0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8,
    0x19a4c116b8d2d0c8, 0x1e376c085141ab53, 0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8,
    0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x5b9cca4f7763e373, 0x682e6ff3d6b2b8a3,
    0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b,
    0xca273eceea26619c, 0xd186b8c721c0c207, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178,
    0x06f067aa72176fba, 0x0a637dc5a2c898a6, 0x113f9804bef90dae, 0x1b710b35131c471b,
    0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc, 0x431d67c49c100d4c,
    0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817,
};

constexpr std::uint64_t from_big_endian(std::uint64_t word) {
    // The standard reads a block as big-endian words, so a word loaded in the machine's order must
    // be swapped on little-endian machines.
    if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(word);
    return word;
}

constexpr std::uint64_t rotr(std::uint64_t x, int n) { return (x >> n) | (x << (64 - n)); }

// One round; the caller turns the eight words' roles instead of moving them,
// eight rounds at a time, so that no round copies a word.
inline void round(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t& d, std::uint64_t e,
                  std::uint64_t f, std::uint64_t g, std::uint64_t& h, std::uint64_t constant_and_word) {
    // The term with f and g picks f's bit where e has a 1 and g's where it has a 0. The sum needs
    // the old h, so it is taken before h is overwritten.
    const std::uint64_t t1 =
        h + (rotr(e, 14) ^ rotr(e, 18) ^ rotr(e, 41)) + (g ^ (e & (f ^ g))) + constant_and_word;
    d += t1;
    h = t1 + (rotr(a, 28) ^ rotr(a, 34) ^ rotr(a, 39)) + ((a & b) | (c & (a | b)));
}

void compress(std::uint64_t state[8], const std::uint8_t* block) {
    std::uint64_t w[80];
    for (int t = 0; t < 16; ++t) {
        std::uint64_t word = 0;
        // Copied and not read through a cast pointer, as a block taken from the caller's bytes may
        // start at any address.
        std::memcpy(&word, block + t * 8, 8);
        w[t] = from_big_endian(word);
    }
    for (int t = 16; t < 80; ++t) {
        const std::uint64_t s0 = rotr(w[t - 15], 1) ^ rotr(w[t - 15], 8) ^ (w[t - 15] >> 7);
        const std::uint64_t s1 = rotr(w[t - 2], 19) ^ rotr(w[t - 2], 61) ^ (w[t - 2] >> 6);
        w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    std::uint64_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint64_t e = state[4], f = state[5], g = state[6], h = state[7];
    // Each round writes its new first word into h, so the next call passes h first. After eight
    // such turns every name has its own role again, which lets the loop body repeat.
    for (int t = 0; t < 80; t += 8) {
        round(a, b, c, d, e, f, g, h, ROUND_CONSTANTS[t] + w[t]);
        round(h, a, b, c, d, e, f, g, ROUND_CONSTANTS[t + 1] + w[t + 1]);
        round(g, h, a, b, c, d, e, f, ROUND_CONSTANTS[t + 2] + w[t + 2]);
        round(f, g, h, a, b, c, d, e, ROUND_CONSTANTS[t + 3] + w[t + 3]);
        round(e, f, g, h, a, b, c, d, ROUND_CONSTANTS[t + 4] + w[t + 4]);
        round(d, e, f, g, h, a, b, c, ROUND_CONSTANTS[t + 5] + w[t + 5]);
        round(c, d, e, f, g, h, a, b, ROUND_CONSTANTS[t + 6] + w[t + 6]);
        round(b, c, d, e, f, g, h, a, ROUND_CONSTANTS[t + 7] + w[t + 7]);
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

}  // namespace

// With 100 bytes pending, 200 more are used as 28 to fill the block, 128 compressed in place and
// 44 kept. On return pending_size is below 128.
void sha512_add(Sha512& hash, std::span<const std::uint8_t> bytes) {
    hash.length += bytes.size();
    if (hash.pending_size > 0) {
        const std::size_t taken = std::min(bytes.size(), sizeof hash.pending - hash.pending_size);
        std::copy_n(bytes.begin(), taken, hash.pending + hash.pending_size);
        hash.pending_size += taken;
        bytes = bytes.subspan(taken);
        // The input ran out before the block was full. Going on would set pending_size to 0 below
        // and lose the bytes held.
        if (hash.pending_size < sizeof hash.pending) return;
        compress(hash.state, hash.pending);
        hash.pending_size = 0;
    }
    // Whole blocks straight from the caller's bytes.
    for (; bytes.size() >= sizeof hash.pending; bytes = bytes.subspan(sizeof hash.pending))
        compress(hash.state, bytes.data());
    std::copy(bytes.begin(), bytes.end(), hash.pending);
    hash.pending_size = bytes.size();
}

void sha512_add(Sha512& hash, std::uint8_t byte) { sha512_add(hash, std::span(&byte, 1)); }

Sha512Digest sha512_finish(Sha512& hash) {
    // Padding: a 1 bit, zeros, then the message length in bits as 128 bits.
    const std::uint64_t bit_length = hash.length * 8;
    std::uint8_t tail[256] = {0x80};
    // The 1 bit's byte and the 16 length bytes must fit after the pending ones: 111 + 17 fills one
    // block, while 112 pending bytes need a second, with a tail of 144.
    const std::size_t tail_size = (hash.pending_size < 112 ? 128 : 256) - hash.pending_size;
    for (int i = 0; i < 8; ++i) tail[tail_size - 1 - static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>(bit_length >> (i * 8));
    // The tail ends on a block's edge, so this call compresses all that was pending. It also adds
    // to hash.length, which is why bit_length is taken before it.
    sha512_add(hash, std::span<const std::uint8_t>(tail, tail_size));

    Sha512Digest digest{};
    // Words go out highest byte first: byte 9 is state[1] shifted down by 48.
    for (int i = 0; i < 64; ++i)
        digest[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(hash.state[i / 8] >> (56 - 8 * (i % 8)));
    return digest;
}

Sha512Digest sha512(std::string_view message) {
    Sha512 hash;
    sha512_add(hash, std::span(reinterpret_cast<const std::uint8_t*>(message.data()), message.size()));
    return sha512_finish(hash);
}
