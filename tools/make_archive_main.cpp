// velmora-make-archive PATH [--seed N] [--size BYTES] [--dense]
//
// Writes a synthetic GAME.PAC: made-up records in every table window, zeros
// (or, with --dense, pseudo-random filler) everywhere else.
#include <charconv>
#include <cstdint>
#include <exception>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "archive_maker.h"

namespace {

// Shown only after argument errors; a failure while writing the archive is reported without it.
constexpr std::string_view USAGE =
    "usage: velmora-make-archive PATH [--seed N] [--size BYTES] [--dense]";

// The whole text as a decimal number of type T, or nothing.
template <typename T>
std::optional<T> parse_number(std::string_view text) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars succeeds on a numeric prefix: "12x" gives 12 with end at the 'x', so only the end
    // check rejects it. Values too large for T come back as an error, and so does "-5" when T is
    // unsigned.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

struct Arguments {
    std::string path;
    std::uint32_t seed = 1;
    std::int64_t size = ARCHIVE_END_OF_TABLES;
    bool dense = false;
};

// Options may stand before or after the path, and a repeated option overrides its earlier value.
// Throws std::invalid_argument on the first argument it can't use.
Arguments parse_arguments(int argc, char** argv) {
    Arguments arguments;
    bool have_path = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--dense") {
            arguments.dense = true;
        } else if (argument == "--seed" || argument == "--size") {
            // Must run before ++i below, which steps onto the value so that the loop doesn't read
            // it as an argument of its own. The value is taken whatever it looks like: "--seed
            // --dense" fails as a bad seed.
            if (i + 1 == argc)
                throw std::invalid_argument(std::string(argument) + " needs a value");
            const std::string_view value = argv[++i];
            if (argument == "--seed") {
                const auto seed = parse_number<std::uint32_t>(value);
                if (!seed) throw std::invalid_argument("bad seed '" + std::string(value) + "'");
                arguments.seed = *seed;
            } else {
                const auto size = parse_number<std::int64_t>(value);
                if (!size) throw std::invalid_argument("bad size '" + std::string(value) + "'");
                arguments.size = *size;
            }
        } else if (argument.starts_with("--") || have_path) {
            // Reached by unknown "--" options and by a second path.
            throw std::invalid_argument("unexpected argument '" + std::string(argument) + "'");
        } else {
            arguments.path = argument;
            // A separate flag, since an empty argument also counts as a path.
            have_path = true;
        }
    }
    if (!have_path) throw std::invalid_argument("no archive path given");
    return arguments;
}

}  // namespace

int main(int argc, char** argv) {
    // Declared outside the try block so that the parsed values outlive it.
    Arguments arguments;
    try {
        arguments = parse_arguments(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "velmora-make-archive: " << error.what() << " (" << USAGE << ")\n";
        return 1;
    }
    try {
        archive_maker::make_archive(arguments.path, arguments.seed, arguments.size,
                                    arguments.dense);
    } catch (const std::exception& error) {
        std::cerr << "velmora-make-archive: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
