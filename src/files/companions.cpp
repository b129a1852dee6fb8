/*
 * Builds the names of an archive's companion files and reads back the number that ends a numbered
 * one. The other name builders end in companion_path, which alone applies the length limit, so
 * shortened names come out alike for every suffix.
 */
#include "files/companions.h"

#include <span>
#include <string>
#include <system_error>

#include "base/sha512.h"
#include "base/text_codes.h"
#include "platform/platform.h"

std::string companion_path(const std::string& archive_path, std::string_view suffix) {
    constexpr std::size_t LONGEST_NAME = 255;  // bytes, on the common file systems
    const std::string_view name = platform::file_name_of(archive_path);
    const std::size_t name_at = archive_path.size() - name.size();
    if (name.size() + suffix.size() <= LONGEST_NAME) return archive_path + std::string(suffix);

    // The digest covers the whole file name but not the folder, so long names that share a start
    // still get different tags, and the same name gives the same tag in any folder.
    const auto digest = sha512(name);
    const std::string tag = "~" + hex_of(std::span(digest).first(4));
    // With ".backup" (7 bytes) and the tag (9), 239 bytes of the name are kept. The subtraction is
    // unsigned, so suffix and tag together must not exceed 255.
    std::size_t keep = LONGEST_NAME - suffix.size() - tag.size();
    // Cut between two characters, not inside one.
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    return archive_path.substr(0, name_at) + std::string(name.substr(0, keep)) + tag + std::string(suffix);
}

std::string companion_of_file(const std::string& archive_path, std::string_view suffix) {
    std::error_code error;
    // Only a link at the archive's own name leads elsewhere: a linked folder
    // on the way still holds the file itself.
    if (platform::info_at(archive_path, false, error).kind == platform::Kind::link) {
        const std::string file = platform::resolved_path(archive_path, error);
        if (!error) return companion_path(file, suffix);
    }
    return companion_path(archive_path, suffix);
}

// The number joins the suffix before any shortening, so it survives whole at the end, where
// number_ending looks for it.
std::string numbered_companion_of_file(const std::string& archive_path, std::string_view suffix, int number) {
    return companion_of_file(archive_path, std::string(suffix) + "-" + std::to_string(number));
}

int number_ending(std::string_view path) {
    const std::string_view name = platform::file_name_of(path);
    const std::size_t dash = name.rfind('-');
    if (dash == std::string_view::npos) return 0;
    const std::string_view digits = name.substr(dash + 1);
    constexpr std::size_t MOST_DIGITS = 9;  // fits an int
    // "x-12" gives 12, while "x-", "x-0", "x-012" and "x-1a" all give 0.
    if (digits.empty() || digits.size() > MOST_DIGITS || digits.front() == '0' ||
        digits.find_first_not_of("0123456789") != std::string_view::npos)
        return 0;
    int number = 0;
    for (const char digit : digits) number = number * 10 + (digit - '0');
    return number;
}
