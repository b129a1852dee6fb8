/*
 * Turns 32 random bits into a seed of two words and a number, and the clock into a seed text.
 */
#include "settings/readable_seed.h"

#include <chrono>

#include "platform/platform.h"
#include "run/change_log.h"
#include "run/check_code.h"

std::string new_readable_seed() {
    return readable_seed(static_cast<std::uint32_t>(platform::random_bits()));
}

std::string readable_seed(std::uint32_t random_bits) {
    const auto byte = [random_bits](int shift) { return static_cast<std::uint8_t>(random_bits >> shift); };
    // The modulo keeps the number in 1 to 99: upper bits of 98 give 99, of 99 give 1 again.
    return std::string(check_code_word(byte(0))) + "-" + std::string(check_code_word(byte(8))) + "-" +
           std::to_string((random_bits >> 16) % 99 + 1);
}

std::string time_seed_text() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    return render_decimal(std::chrono::duration<double>(since_epoch).count());
}
