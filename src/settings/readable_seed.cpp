#include "settings/readable_seed.h"

#include <random>

#include "run/check_code.h"

std::string new_readable_seed() {
    std::random_device entropy;
    return readable_seed(static_cast<std::uint32_t>(entropy()));
}

std::string readable_seed(std::uint32_t random_bits) {
    const auto byte = [random_bits](int shift) { return static_cast<std::uint8_t>(random_bits >> shift); };
    return std::string(check_code_word(byte(0))) + "-" + std::string(check_code_word(byte(8))) + "-" +
           std::to_string((random_bits >> 16) % 99 + 1);
}
