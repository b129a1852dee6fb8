/*
 * Turns the bytes a run changed into the files of a patch, all held in memory. patch_stretches
 * compares every present window with its original and yields aligned stretches; riivolution_patch
 * makes a data file of each changed window, then the XML whose entries point into those files,
 * then the descriptor that points to the XML. The check words tie these together, as they form the
 * file names and the ids. The two problem functions have to accept a game id and a disc path
 * before a request is built from them, and the last functions work out a disc path when none is
 * given.
 */
#include "report/riivolution.h"

#include <algorithm>
#include <cstdio>

#include "game/table_directory.h"
#include "report/escape.h"
#include "run/version.h"

namespace {

// In bytes, and also the size of the blocks that patch_stretches compares.
constexpr std::int64_t PATCH_ALIGNMENT = 4;

// A stretch begins where its window does at the latest, so the windows'
// starts must take a patch's offset as it is.
constexpr bool windows_start_aligned() {
    for (const TableWindow& table : TABLE_DIRECTORY)
        if (table.offset % PATCH_ALIGNMENT != 0) return false;
    return true;
}
// Were a window to begin at 0x1002, a stretch at its start would be laid two bytes too early, at
// 0x1000. This stops the build instead.
static_assert(windows_start_aligned(), "a patch offset loses its two low bits");

// The longest seed the option's name carries: the menu on the console shows
// one line.
constexpr std::size_t LONGEST_SEED_IN_NAME = 32;

// Bytes from 0x80 up fail whether char is signed (they are negative, below 0x20) or unsigned
// (above 0x7E). An empty text passes.
bool is_printable_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

// digits is a least width, padded with zeros; longer numbers are not cut. 0x1a40 gives "00001a40"
// with 8 digits and "1a40" with 1.
std::string hex_number(std::int64_t value, int digits) {
    char text[32];
    std::snprintf(text, sizeof text, "%0*llx", digits, static_cast<unsigned long long>(value));
    return text;
}

// For an attribute in double quotes: the names and paths here are printable
// ASCII, checked before they get here.
std::string xml_attribute(std::string_view text) {
    // Works on one character at a time, so the '&' of an entity just written is not escaped again.
    // A single quote may stay, as the attributes here stand in double quotes.
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// A value for the XML comment, exactly: as it is when a comment can hold it
// (printable ASCII, no "--", not ending in '-'), else with every '%', '-' and
// byte outside printable ASCII as %XX, and said so.
std::string comment_line(std::string_view label, std::string_view value) {
    // XML forbids "--" inside a comment, and a '-' at the end could join what follows. The test
    // for an empty value has to come before back(), which needs a character.
    const bool as_is = is_printable_ascii(value) && value.find("--") == std::string_view::npos &&
                       (value.empty() || value.back() != '-');
    std::string line = "     " + std::string(label);
    if (as_is) return line + ": " + std::string(value) + "\n";
    // In this form '%' is encoded too, so that decoding gives back the exact bytes: "a--5%"
    // becomes "a%2D%2D5%25". The label tells a reader which form the line has.
    line += " (percent-encoded): ";
    for (const char c : value) {
        // As a negative char, 0xE9 would print as FFFFFFE9 and be cut to fit the buffer; as an
        // unsigned one it prints as E9. The four bytes hold '%', two digits and the ending zero.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '%' || c == '-' || byte < 0x20 || byte > 0x7E) {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            line += escaped;
        } else {
            line += c;
        }
    }
    return line + "\n";
}

Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

// One data file a window: the window as the run leaves it, which each of its
// stretches reads from.
std::string window_file_name(std::int64_t window_offset) { return hex_number(window_offset, 8) + ".bin"; }

std::string patch_xml(const std::string& words, const std::vector<PatchStretch>& stretches,
                      const PatchRequest& request) {
    // The option, the patch and the descriptor's option-id all use this text. If one differs, the
    // option no longer leads to its patch.
    const std::string id = "velmora-" + words;
    std::string name = words;
    // A seed that is empty, too long or not printable is left out of the name, and the check words
    // still tell patches apart. The comment below carries the seed in full.
    if (is_printable_ascii(request.seed) && !request.seed.empty() && request.seed.size() <= LONGEST_SEED_IN_NAME)
        name += ", seed " + request.seed;
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    xml += "<!-- velmora-randomizer " + std::string(TOOL_VERSION) + "\n";
    xml += comment_line("Settings", request.settings_string);
    xml += comment_line("Seed", request.seed);
    xml += "     Check: " + words + " -->\n";
    xml += "<wiidisc version=\"1\">\n";
    // A six-character id is the game's four and the maker's two.
    xml += "\t<id game=\"" + request.game_id.substr(0, 4) + "\"";
    if (request.game_id.size() == 6) xml += " developer=\"" + request.game_id.substr(4) + "\"";
    xml += "/>\n";
    xml += "\t<options>\n";
    xml += "\t\t<section name=\"" + std::string(PATCH_SECTION_NAME) + "\">\n";
    xml += "\t\t\t<option id=\"" + id + "\" name=\"" + xml_attribute(name) + "\" default=\"1\">\n";
    xml += "\t\t\t\t<choice name=\"Enabled\">\n";
    xml += "\t\t\t\t\t<patch id=\"" + id + "\"/>\n";
    xml += "\t\t\t\t</choice>\n";
    xml += "\t\t\t</option>\n";
    xml += "\t\t</section>\n";
    xml += "\t</options>\n";
    // The root has to match the folder that riivolution_patch puts the data files in. In each
    // entry, offset counts from the start of the disc's file and fileoffset from the start of the
    // window: a stretch of 8 bytes at 0x1010 in the window at 0x1000 gets offset 0x1010,
    // fileoffset 16 and length 8.
    xml += "\t<patch id=\"" + id + "\" root=\"/velmora/" + words + "\">\n";
    // resize="false": by default the disc's file would end where the patch does.
    for (const PatchStretch& stretch : stretches)
        xml += "\t\t<file disc=\"" + xml_attribute(request.disc_path) + "\" external=\"" +
               window_file_name(stretch.window) + "\" offset=\"0x" + hex_number(stretch.offset, 1) +
               "\" fileoffset=\"" + std::to_string(stretch.offset - stretch.window) + "\" length=\"" +
               std::to_string(stretch.length) + "\" resize=\"false\"/>\n";
    xml += "\t</patch>\n";
    xml += "</wiidisc>\n";
    return xml;
}

// Dolphin's game-mod descriptor (its docs/game-mod-descriptor.json). Its
// paths are taken from the descriptor's folder, the patch folder itself.
std::string descriptor_json(const std::string& words, const std::string& xml_name, const PatchRequest& request) {
    std::string json = "{\n";
    json += "  \"type\": \"dolphin-game-mod-descriptor\",\n";
    json += "  \"version\": 1,\n";
    json += "  \"base-file\": " + json_string(request.disc_image) + ",\n";
    json += "  \"display-name\": " + json_string("Velmora, randomized: " + words) + ",\n";
    json += "  \"riivolution\": {\n";
    json += "    \"patches\": [\n";
    json += "      {\n";
    json += "        \"xml\": " + json_string(xml_name) + ",\n";
    json += "        \"root\": \".\",\n";
    json += "        \"options\": [\n";
    // Section name and option id must equal those in the XML, and choice 1 is its first and only
    // choice, "Enabled".
    json += "          {\"section-name\": " + json_string(PATCH_SECTION_NAME) +
            ", \"option-id\": " + json_string("velmora-" + words) + ", \"choice\": 1}\n";
    json += "        ]\n";
    json += "      }\n";
    json += "    ]\n";
    json += "  }\n";
    json += "}\n";
    return json;
}

}  // namespace

// Compares block by block and joins neighbours. In a 16-byte window at 0x100 with bytes 1, 5 and
// 13 changed, the blocks at 0 and 4 differ and become one stretch at 0x100 of length 8; the block
// at 8 is equal; the block at 12 starts a second stretch at 0x10c of length 4.
std::vector<PatchStretch> patch_stretches(const GameImage& image) {
    std::vector<PatchStretch> stretches;
    for (const HeldWindow& window : image.windows) {
        if (!window.present) continue;
        const auto length = static_cast<std::int64_t>(window.as_written.size());
        for (std::int64_t block = 0; block < length; block += PATCH_ALIGNMENT) {
            // The last block is shorter when the window's length is not a multiple of 4: ten bytes
            // end in a block of two.
            const std::int64_t end = std::min(block + PATCH_ALIGNMENT, length);
            const auto first = static_cast<std::ptrdiff_t>(block), last = static_cast<std::ptrdiff_t>(end);
            // The original is read for as many bytes as the written side has, so it must be at
            // least as long.
            if (std::equal(window.as_written.begin() + first, window.as_written.begin() + last, window.original.begin() + first))
                continue;
            const std::int64_t offset = window.offset + block;
            // Fetched anew for each block, because push_back may move the stretches and leave an
            // older pointer dangling.
            PatchStretch* last_stretch = stretches.empty() ? nullptr : &stretches.back();
            // The window is compared as well: stretches that touch across two windows stay apart,
            // since each reads from its own window's file.
            if (last_stretch && last_stretch->window == window.offset &&
                last_stretch->offset + last_stretch->length == offset)
                last_stretch->length += end - block;
            else
                stretches.push_back({window.offset, offset, end - block});
        }
    }
    return stretches;
}

// The check code goes into paths, XML and ids unescaped, so it must be plain words joined by
// hyphens. When nothing changed, the patch has no data files and its XML lists no stretches.
std::vector<PatchFile> riivolution_patch(const GameImage& image, const PatchRequest& request) {
    const std::string& words = request.check_code;
    const std::vector<PatchStretch> stretches = patch_stretches(image);
    const std::string xml_name = "riivolution/velmora-" + words + ".xml";
    std::vector<PatchFile> files;
    for (const HeldWindow& window : image.windows) {
        const bool changed = std::any_of(stretches.begin(), stretches.end(),
                                         [&window](const PatchStretch& s) { return s.window == window.offset; });
        if (window.present && changed)
            files.push_back({"velmora/" + words + "/" + window_file_name(window.offset), window.as_written});
    }
    files.push_back({xml_name, bytes_of(patch_xml(words, stretches, request))});
    if (!request.disc_image.empty())
        files.push_back({"velmora-" + words + ".json", bytes_of(descriptor_json(words, xml_name, request))});
    return files;
}

std::string game_id_problem(std::string_view game_id) {
    const bool letters_and_digits = std::all_of(game_id.begin(), game_id.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
    // The length test also turns away an empty id, which the test of the characters lets through.
    if ((game_id.size() != 4 && game_id.size() != 6) || !letters_and_digits)
        return "must be the disc's game id as Dolphin shows it: 4 or 6 of A-Z and 0-9";
    return "";
}

std::string disc_path_problem(std::string_view disc_path) {
    if (disc_path.empty() || disc_path.front() != '/') return "must start with / (the top of the disc)";
    if (disc_path.find('\\') != std::string_view::npos) return "must use forward slashes";
    if (!is_printable_ascii(disc_path)) return "must be printable ASCII, as the disc's names are";
    std::size_t start = 1;
    // The last part ends at the path's size, where the loop returns, so start never passes the end
    // and substr cannot throw. For "/" or "/a/" the last part is empty, which is reported as a
    // missing file name.
    for (;;) {
        const std::size_t end = std::min(disc_path.find('/', start), disc_path.size());
        const std::string_view part = disc_path.substr(start, end - start);
        if (part.empty()) return "must name a file, with no empty folder name";
        if (part == "." || part == "..") return "may not hold . or .. folders";
        if (end == disc_path.size()) return "";
        start = end + 1;
    }
}

std::optional<std::string> disc_path_under_files(std::string_view real_path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Runs one step past the end, so that the last part is closed as if a separator followed.
    // Doubled separators leave no empty parts.
    for (std::size_t i = 0; i <= real_path.size(); ++i) {
        if (i < real_path.size() && real_path[i] != '/' && real_path[i] != '\\') continue;
        if (i > start) parts.push_back(real_path.substr(start, i - start));
        start = i + 1;
    }
    // Ignores case for ASCII letters without asking the locale, so "Files" matches too.
    const auto is_files = [](std::string_view part) {
        static constexpr std::string_view FILES = "files";
        return part.size() == FILES.size() && std::equal(part.begin(), part.end(), FILES.begin(), [](char a, char b) {
                   return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
               });
    };
    // The nearest "files" above the file: an extracted disc may lie in a
    // folder of that name itself.
    for (std::size_t i = parts.size(); i-- > 1;) {
        // Looks at the folder before part i, from the end backwards, so the file's own name is
        // never taken for the folder. For /x/files/disc/files/GAME.PAC the first match is the
        // second "files", and the result is /GAME.PAC.
        if (!is_files(parts[i - 1])) continue;
        std::string path;
        for (std::size_t j = i; j < parts.size(); ++j) path += "/" + std::string(parts[j]);
        return path;
    }
    return std::nullopt;
}

std::string disc_top_path(std::string_view archive_name) { return "/" + std::string(archive_name); }

std::string disc_top_note(std::string_view shown_archive, std::string_view disc_path) {
    return std::string(shown_archive) + " lies in no folder named files, as on an extracted disc, so the patch names it " +
           std::string(disc_path) + ", at the top of the disc, which is right only when the disc keeps its one file of "
           "that name there; if Dolphin's Filesystem tab shows it elsewhere, give that path as the disc path (--disc-path).";
}
