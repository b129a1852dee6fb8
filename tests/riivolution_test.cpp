// The Riivolution patch, end to end: the real binary writes a patch from a
// synthetic archive, an applier of Riivolution file patches written here
// from the format's rules lays it over the untouched archive, and the result
// must be, byte for byte, what an in-place run of the same settings and seed
// writes. The patch's XML is read by a small reader of the tags it uses.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "archive_maker.h"
#include "report/riivolution.h"
#include "run/options.h"
#include "settings/settings_string.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Archives made in this file take this one seed, so a fresh copy stands for the untouched original
// wherever another copy has been changed. The byte comparisons below rest on equal seeds giving
// equal archives.
constexpr std::uint32_t ARCHIVE_SEED = 3;
// Six characters, which the patch's filter splits in two: the first four, "ABCD", are expected as
// the game attribute and the last two, "01", as the developer attribute.
const std::string GAME_ID = "ABCD01";

// --- A reader of the XML the patch uses ----------------------------------------

struct Element {
    // A tree node that owns its children and its strings, so a parsed document stays valid after
    // the text it was read from is gone.
    std::string name;
    std::map<std::string, std::string> attributes;
    // Kept in document order, which apply_patch depends on to pick an option's choice by number
    // and to lay file patches one after another.
    std::vector<std::unique_ptr<Element>> children;

    // An absent attribute gives nullopt and an empty one gives "". Callers use the difference:
    // value_or supplies a default for a missing attribute, while value() throws where the
    // attribute is required.
    std::optional<std::string> attribute(const std::string& key) const {
        const auto found = attributes.find(key);
        if (found == attributes.end()) return std::nullopt;
        return found->second;
    }
    // Looks at direct children alone, not deeper descendants, and keeps document order. The
    // pointers are borrowed from this element and dangle once the tree is destroyed.
    std::vector<const Element*> all(const std::string& child_name) const {
        std::vector<const Element*> found;
        for (const auto& child : children)
            if (child->name == child_name) found.push_back(child.get());
        return found;
    }
};

// Elements, attributes in double quotes, the five entities, comments, an XML
// declaration and whitespace between elements: whatever else it meets is an
// error, so the tool cannot write XML this reader lets through wrongly.
struct XmlReader {
    // The reader holds its own copy of the text, with `at` as the single cursor that the methods
    // share. A method that succeeds leaves the cursor just past what it read; fail reports the
    // cursor as the place of the error.
    std::string text;
    std::size_t at = 0;

    // Throws instead of recording a test failure, so value-returning methods can call it anywhere
    // and no half-read tree reaches a test.
    [[noreturn]] void fail(const std::string& what) const {
        throw std::runtime_error("XML: " + what + " at byte " + std::to_string(at));
    }
    // Looks without moving the cursor. At the end of the text the comparison is with an empty
    // rest, so it gives false for a nonempty token instead of reading past the end.
    bool next_is(std::string_view s) const { return text.compare(at, s.size(), s) == 0; }
    void expect(std::string_view s) {
        if (!next_is(s)) fail("expected " + std::string(s));
        at += s.size();
    }
    void skip_space() {
        while (at < text.size() && std::string_view(" \t\r\n").find(text[at]) != std::string_view::npos) ++at;
    }
    // Comments may follow one another with space between, hence the loop: it ends at the first
    // thing that is neither. XML forbids two hyphens inside a comment, so that is checked here as
    // well.
    void skip_comments_and_space() {
        for (;;) {
            skip_space();
            if (!next_is("<!--")) return;
            // The search starts after the four opening characters, so the hyphens of the opening
            // mark cannot be taken for part of the closing one.
            const std::size_t end = text.find("-->", at + 4);
            if (end == std::string::npos) fail("unclosed comment");
            if (text.substr(at + 4, end - at - 4).find("--") != std::string::npos) fail("-- inside a comment");
            // The check above misses this case. In "<!-- a--->" the first "-->" is found one
            // hyphen after the a, so the body is " a-": it holds no double hyphen, yet the comment
            // ends in three.
            if (text[end - 1] == '-') fail("a comment ending in -");
            at = end + 3;
        }
    }
    // Takes letters, digits, hyphens and underscores, a narrower set than XML allows, so a colon
    // or a dot ends the name and is then refused by whatever is expected next.
    std::string name() {
        const std::size_t start = at;
        // The cast matters because isalnum is undefined for negative values, which a plain char
        // can hold for bytes from 0x80 up.
        while (at < text.size() && (std::isalnum(static_cast<unsigned char>(text[at])) || text[at] == '-' ||
                                    text[at] == '_'))
            ++at;
        if (at == start) fail("expected a name");
        return text.substr(start, at - start);
    }
    // Decodes while it reads, so tests compare real characters: a&amp;b comes back as a&b. A raw
    // "<" or an ampersand that begins none of the five entities is an error, and so is a value
    // that reaches the end of the text without its quote.
    std::string attribute_value() {
        expect("\"");
        std::string value;
        while (at < text.size() && text[at] != '"') {
            if (text[at] == '<') fail("< in an attribute");
            if (text[at] != '&') {
                value += text[at++];
                continue;
            }
            static const std::pair<const char*, char> entities[] = {
                {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
            bool known = false;
            // The loop goes on after a match, from the moved cursor. Entities that follow one
            // another in the table's order are therefore taken in one pass, and others on the next
            // turn of the outer loop. Decoded characters go to the value and are not scanned
            // again, so &amp;lt; gives the four characters &lt; and not a "<".
            for (const auto& [entity, c] : entities)
                if (next_is(entity)) {
                    value += c;
                    at += std::string_view(entity).size();
                    known = true;
                }
            if (!known) fail("unknown entity");
        }
        expect("\"");
        return value;
    }
    // Reads one element by recursive descent: the start tag with its attributes, then children
    // until the matching end tag. An element closed with "/>" returns at once with no children.
    // The cursor must stand on the "<".
    std::unique_ptr<Element> element() {
        expect("<");
        auto e = std::make_unique<Element>();
        e->name = name();
        for (;;) {
            skip_space();
            if (next_is("/>")) {
                at += 2;
                return e;
            }
            if (next_is(">")) break;
            const std::string key = name();
            // No space is accepted around the equals sign, since neither name nor expect skips
            // any.
            expect("=");
            // emplace keeps the first value and reports false for a repeated key, which turns a
            // duplicate attribute into an error instead of a silent loss.
            if (!e->attributes.emplace(key, attribute_value()).second) fail("attribute " + key + " twice");
        }
        ++at;
        for (;;) {
            skip_comments_and_space();
            // The end tag must be tried before the plain "<" below, because "</" begins with the
            // same character and would otherwise be read as a child without a name.
            if (next_is("</")) {
                at += 2;
                if (name() != e->name) fail("mismatched end tag");
                expect(">");
                return e;
            }
            // Also where a document that breaks off inside an element ends up: at the end of the
            // text neither "</" nor "<" matches.
            if (!next_is("<")) fail("text inside " + e->name);
            e->children.push_back(element());
        }
    }
    // The entry point, to be called once on a fresh reader. The declaration is accepted at byte 0
    // and nowhere else, and exactly one root element may follow, with comments or space around it.
    std::unique_ptr<Element> document() {
        if (next_is("<?xml")) {
            const std::size_t end = text.find("?>");
            if (end == std::string::npos) fail("unclosed declaration");
            at = end + 2;
        }
        skip_comments_and_space();
        auto root = element();
        skip_comments_and_space();
        // Anything left over here, such as a second root, would otherwise be dropped unseen.
        if (at != text.size()) fail("more after the root element");
        return root;
    }
};

// The reader is a temporary, but the returned tree owns copies of its names and values, so nothing
// in it refers back to the text.
std::unique_ptr<Element> read_xml(const std::string& text) { return XmlReader{text}.document(); }

// --- An applier of Riivolution file patches ------------------------------------

// Decimal, or hexadecimal after "0x": what Riivolution reads.
std::int64_t patch_integer(const std::string& text) {
    // The prefix is lowercase only: "0X10" counts as decimal and fails on its X. As an example,
    // "0x1c" leaves the digits "1c" and gives 28.
    const bool hex = text.rfind("0x", 0) == 0;
    const std::string digits = hex ? text.substr(2) : text;
    // stoll alone would accept leading space, a sign and trailing junk. Checking the digits first
    // refuses "-4", "12k" and a bare "0x", so a result is never negative; a number too large for
    // stoll still throws.
    if (digits.empty() ||
        digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
        throw std::runtime_error("not a number: " + text);
    return static_cast<std::int64_t>(std::stoll(digits, nullptr, hex ? 16 : 10));
}

// The default covers an absent attribute alone. A present but unknown word, such as "1" or "True",
// throws instead of falling back to it.
bool patch_boolean(const std::optional<std::string>& text, bool otherwise) {
    if (!text) return otherwise;
    if (*text == "true" || *text == "yes") return true;
    if (*text == "false" || *text == "no") return false;
    throw std::runtime_error("not a boolean: " + *text);
}

// `path` from `root` (a leading "/" from the SD root), as a path under
// `sd_root`; a path that would reach above the SD root is an error.
fs::path resolve_external(const fs::path& sd_root, const std::string& root, const std::string& path) {
    // A path with a leading slash ignores the patch's root. Otherwise root "/velmora/w" and path
    // "a.bin" join to "/velmora/w/a.bin", which yields the parts velmora, w and a.bin.
    const std::string joined = path.rfind("/", 0) == 0 ? path : root + "/" + path;
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The bound includes the size itself, so text after the last slash is handled even when it is
    // empty. After the last part, start is one past the size and the loop ends.
    while (start <= joined.size()) {
        const std::size_t end = std::min(joined.find('/', start), joined.size());
        const std::string part = joined.substr(start, end - start);
        // Each ".." takes back one earlier part: from "/velmora/w", "../../x" resolves to x at the
        // top of the card, and one more ".." finds no part left and throws.
        if (part == "..") {
            if (parts.empty()) throw std::runtime_error("external path above the SD root: " + joined);
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            if (part.find('\\') != std::string::npos) throw std::runtime_error("a backslash in " + joined);
            parts.push_back(part);
        }
        start = end + 1;
    }
    fs::path resolved = sd_root;
    for (const std::string& part : parts) resolved /= part;
    return resolved;
}

// Lays every enabled patch's <file> patches of `xml` over `disc_file`, which
// the disc knows as `disc_path`: the offset without its two low bits,
// `fileoffset` into the external file, `length` 0 for the rest of it,
// `resize` (true unless said) ending the disc's file where the patch ends,
// `create` (false unless said) allowed to make a missing file.
void apply_patch(const fs::path& sd_root, const Element& wiidisc, const fs::path& disc_file,
                 const std::string& disc_path) {
    // Ids of the patches switched on by default. Options refer to patches by id, and the patch
    // elements themselves stand elsewhere under the root, so the ids are collected first and
    // matched afterwards.
    std::vector<std::string> enabled;
    for (const Element* options : wiidisc.all("options"))
        for (const Element* section : options->all("section"))
            for (const Element* option : section->all("option")) {
                // Choices count from 1 and 0 means off, which is also what an option without a
                // default gets. Default 1 therefore selects choices[0], and a number beyond the
                // last choice enables nothing.
                const std::int64_t choice = patch_integer(option->attribute("default").value_or("0"));
                const auto choices = option->all("choice");
                if (choice < 1 || choice > static_cast<std::int64_t>(choices.size())) continue;
                for (const Element* patch : choices[static_cast<std::size_t>(choice - 1)]->all("patch"))
                    enabled.push_back(patch->attribute("id").value());
            }
    // The root falls back in two steps: the patch's own attribute, then the one on the wiidisc
    // element, then "/riivolution".
    const std::string wiidisc_root = wiidisc.attribute("root").value_or("/riivolution");
    for (const Element* patch : wiidisc.all("patch")) {
        if (std::find(enabled.begin(), enabled.end(), patch->attribute("id").value()) == enabled.end()) continue;
        const std::string root = patch->attribute("root").value_or(wiidisc_root);
        for (const Element* file : patch->all("file")) {
            // Here the test of the disc path happens: a patch written for any path but the
            // expected one throws, so no test passes by patching nothing under a wrong name.
            if (file->attribute("disc").value() != disc_path)
                throw std::runtime_error("a patch of another disc file: " + file->attribute("disc").value());
            if (!fs::exists(disc_file) && !patch_boolean(file->attribute("create"), false))
                throw std::runtime_error("the disc file is missing");
            const std::string external =
                test::read_file(resolve_external(sd_root, root, file->attribute("external").value()));
            // Clearing the two low bits moves an unaligned offset down: 7 becomes 4. The patch
            // would land up to three bytes early, which is why check_patch_rules asks for
            // multiples of 4.
            const std::int64_t offset = patch_integer(file->attribute("offset").value_or("0")) & ~std::int64_t{3};
            const std::int64_t file_offset = patch_integer(file->attribute("fileoffset").value_or("0"));
            std::int64_t length = patch_integer(file->attribute("length").value_or("0"));
            // Length 0 stands for the rest of the external file: with 100 bytes and a file offset
            // of 40 it becomes 60. An offset past the end makes it negative, which the next check
            // catches.
            if (length == 0) length = static_cast<std::int64_t>(external.size()) - file_offset;
            if (file_offset < 0 || length < 0 || file_offset + length > static_cast<std::int64_t>(external.size()))
                throw std::runtime_error("a patch past the end of its external file");
            {
                // Opening for both reading and writing keeps the bytes already in the file;
                // opening for writing alone would empty it. The enclosing block closes the stream,
                // and so flushes it, before the file may be resized by path below.
                std::fstream out(disc_file, std::ios::binary | std::ios::in | std::ios::out);
                out.seekp(offset);
                out.write(external.data() + file_offset, static_cast<std::streamsize>(length));
                if (!out) throw std::runtime_error("cannot write the disc file");
            }
            // Without resize="false" the disc's file is cut right after the patched bytes. A small
            // patch at offset 4096 with length 16 would leave an archive of 4112 bytes.
            if (patch_boolean(file->attribute("resize"), true))
                fs::resize_file(disc_file, static_cast<std::uintmax_t>(offset + length));
        }
    }
}

// What every patch must be: the game's filter, and each file patch one that
// Riivolution on the console and Dolphin both apply as meant.
void check_patch_rules(const Element& wiidisc, const std::string& words) {
    EXPECT_EQ(wiidisc.name, "wiidisc");
    EXPECT_EQ(wiidisc.attribute("version"), "1");
    const auto ids = wiidisc.all("id");
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids[0]->attribute("game"), GAME_ID.substr(0, 4));
    EXPECT_EQ(ids[0]->attribute("developer"), GAME_ID.substr(4));
    // True for a present, nonempty string of printable ASCII. Bytes from 0x80 up fail whether char
    // is signed (below 0x20) or unsigned (above 0x7E), so a raw accented letter from a seed is
    // noticed.
    const auto ascii = [](const std::optional<std::string>& text) {
        return text && !text->empty() &&
               std::all_of(text->begin(), text->end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
    };
    const auto options = wiidisc.all("options");
    ASSERT_EQ(options.size(), 1u);
    const auto sections = options[0]->all("section");
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0]->attribute("name"), "Velmora Randomizer");
    const auto option = sections[0]->all("option");
    ASSERT_EQ(option.size(), 1u);
    // The option's id and the patch's id are separate strings in the XML. Both must equal this
    // value, or the option would refer to a patch that does not exist.
    EXPECT_EQ(option[0]->attribute("id"), "velmora-" + words);
    EXPECT_TRUE(ascii(option[0]->attribute("name")));
    EXPECT_EQ(option[0]->attribute("name").value_or("").substr(0, words.size()), words);
    EXPECT_EQ(option[0]->attribute("default"), "1");
    const auto choices = option[0]->all("choice");
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0]->attribute("name"), "Enabled");
    const auto patches = wiidisc.all("patch");
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_EQ(patches[0]->attribute("id"), "velmora-" + words);
    EXPECT_EQ(patches[0]->attribute("root"), "/velmora/" + words);
    for (const Element* file : patches[0]->all("file")) {
        // Compared with the literal text, so leaving the attribute out fails too: its default is
        // true and would cut the archive at the patch's end.
        EXPECT_EQ(file->attribute("resize"), "false");
        EXPECT_FALSE(file->attribute("create"));
        // A missing offset passes the character check as an empty string, and patch_integer then
        // throws on it.
        const std::string offset = file->attribute("offset").value_or("");
        // Decimal or lowercase "0x" hex, which the console reads.
        const bool hex = offset.rfind("0x", 0) == 0;
        EXPECT_EQ(offset.find_first_not_of(hex ? "x0123456789abcdef" : "0123456789"), std::string::npos) << offset;
        EXPECT_EQ(patch_integer(offset) % 4, 0) << offset;
        const std::string external = file->attribute("external").value_or("");
        EXPECT_TRUE(ascii(file->attribute("external")));
        EXPECT_EQ(external.find(".."), std::string::npos);
        EXPECT_EQ(external.find('\\'), std::string::npos);
        EXPECT_NE(external.front(), '/');  // from the patch's root, inside its folder
    }
}

// The last line of the output that starts with `label`, without it.
std::string printed(const std::string& out, const std::string& label) {
    // The newline in the search ties the label to the start of a line, so the same words in the
    // middle of a line do not count; a label on the very first line is not found either. With
    // "x\nCheck: a b\n" and "Check: " the result is "a b".
    const std::size_t at = out.rfind("\n" + label);
    if (at == std::string::npos) return "";
    const std::size_t start = at + 1 + label.size();
    return out.substr(start, out.find('\n', start) - start);
}

// A folder of its own holding one archive made from the fixed seed. The order of the members
// matters: path is initialized from dir, and the constructor then writes the archive at path.
struct Archive {
    test::TempDir dir;
    fs::path path = dir / "GAME.PAC";
    Archive() { archive_maker::make_archive(path.string(), ARCHIVE_SEED); }
};

// Starts from default options and lets the callback change a few, so a case states just what
// differs. A plain function pointer is enough because the lambda passed in captures nothing.
std::string settings_of(void (*set)(RunOptions&)) {
    RunOptions options;
    set(options);
    return encode_settings(options);
}

struct Case {
    std::string name;
    std::vector<std::string> settings;
    std::string seed;
};

// Three kinds of run: a preset, an encoded settings string with one area on, and a preset with an
// awkward seed. That seed holds a non-ASCII letter, a double hyphen and a final hyphen; the last
// two are what XmlReader refuses inside a comment if they are written as they are.
std::vector<Case> cases() {
    return {
        {"every area", {"--preset", "wild"}, "race42"},
        {"one area",
         {"--settings-string", settings_of([](RunOptions& o) {
              o.monsters.enabled = true;
              o.monsters.multiplier = 1.5;
              o.monsters.variance = 0.5;
          })},
         "monsters only"},
        // A seed the option's name leaves out and the comment writes encoded.
        {"shops and drops", {"--preset", "shops-and-drops"}, "s\xc3\xa9--ed-"},
    };
}

// The first vector is taken by value, so shared lists such as `wild` stay unchanged while each
// case adds its own arguments.
std::vector<std::string> with(std::vector<std::string> arguments, const std::vector<std::string>& more) {
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

TEST(RiivolutionTest, ThePatchOnTheUntouchedArchiveIsTheInPlaceGame) {
    // The second round starts from an archive that an earlier run with another seed has changed.
    // The patch must still be made against the untouched archive, not against the bytes now lying
    // in the folder.
    for (const bool randomized_before : {false, true}) {
        for (const Case& c : cases()) {
            const std::string label = c.name + (randomized_before ? ", randomized before" : "");
            const std::vector<std::string> run = with(c.settings, {"--seed", c.seed, "--no-log"});

            // The reference result: the same settings and seed saved straight into an archive.
            Archive in_place;
            const auto saved = test::run_tool(in_place.dir.path, "", run);
            ASSERT_EQ(saved.exit_code, 0) << label << ": " << saved.err;

            Archive source;
            if (randomized_before) {
                const auto first = test::run_tool(source.dir.path, "", {"--preset", "wild", "--seed", "earlier"});
                ASSERT_EQ(first.exit_code, 0) << label << ": " << first.err;
            }
            // Taken after the earlier run, so whatever files that run left are part of the state
            // that must not change.
            const Names entries = test::folder_entries(source.dir.path);
            const auto check_before = test::run_tool(source.dir.path, "", {"--check"});
            const fs::path record = source.dir / "GAME.PAC.velmora";
            const std::string record_before = randomized_before ? test::read_file(record) : "";
            // The same arguments as the in-place run plus the patch options, so a difference in
            // the result comes from the way of writing and not from the settings.
            const auto made = test::run_tool(source.dir.path, "", with(run, {"--riivolution", "sd", "--game-id", GAME_ID}));
            ASSERT_EQ(made.exit_code, 0) << label << ": " << made.err;
            EXPECT_EQ(made.err, "") << label;
            // These words name the XML file, the option, the patch and the data folder, so the
            // paths below depend on them. They must match those of the in-place run, as must the
            // settings line.
            const std::string words = printed(made.out, "Check: ");
            EXPECT_EQ(words, printed(saved.out, "Check: ")) << label;
            EXPECT_EQ(printed(made.out, "Settings: "), printed(saved.out, "Settings: ")) << label;

            // The archive's folder holds what it held, and the patch folder;
            // the archive and its record are as they were, and no record is made.
            Names expected = entries;
            expected.push_back("sd");
            // The list is compared element by element with what folder_entries returns, so the
            // added name has to be sorted into place.
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(test::folder_entries(source.dir.path), expected) << label;
            EXPECT_EQ(test::run_tool(source.dir.path, "", {"--check"}).out, check_before.out) << label;
            if (randomized_before) {
                EXPECT_EQ(test::read_file(record), record_before) << label;
            }

            // A third copy for the applier to work on. The source cannot serve here, since in the
            // second round it holds the earlier randomization.
            test::TempDir pristine;
            archive_maker::make_archive((pristine / "GAME.PAC").string(), ARCHIVE_SEED);
            if (!randomized_before) {
                EXPECT_EQ(test::file_difference(source.path, pristine / "GAME.PAC"), "") << label;
            }

            const fs::path sd = source.dir / "sd";
            const fs::path xml_path = sd / "riivolution" / ("velmora-" + words + ".xml");
            const bool changes = c.name != "no area";
            const Names top = changes ? Names{"riivolution", "velmora"} : Names{"riivolution"};
            EXPECT_EQ(test::folder_entries(sd), top) << label;
            EXPECT_EQ(test::folder_entries(sd / "riivolution"), Names{xml_path.filename().string()}) << label;
            const auto wiidisc = read_xml(test::read_file(xml_path));
            check_patch_rules(*wiidisc, words);

            // The untouched archive, patched, is the in-place run's.
            apply_patch(sd, *wiidisc, pristine / "GAME.PAC", "/GAME.PAC");
            // The central check: patch written by the tool, laid over the original by the
            // independent applier, against the archive saved in place.
            EXPECT_EQ(test::file_difference(pristine / "GAME.PAC", in_place.path), "") << label;

            // Every data file is one the XML reads.
            const auto files = wiidisc->all("patch")[0]->all("file");
            Names externals;
            for (const Element* file : files) externals.push_back(file->attribute("external").value());
            // Several file elements may read different parts of one external file. Sorting first
            // puts equal names side by side, which unique needs to drop the repeats.
            std::sort(externals.begin(), externals.end());
            externals.erase(std::unique(externals.begin(), externals.end()), externals.end());
            EXPECT_EQ(files.empty(), !changes) << label;
            if (changes) {
                // Equality works both ways: no data file lies there unread, and no file the XML
                // names is missing.
                EXPECT_EQ(test::folder_entries(sd / "velmora" / words), externals) << label;
            }
        }
    }
}

// Another seed's patch in the same folder stays as it is; the same seed
// again gives the same files under the same names, and no temporaries.
TEST(RiivolutionTest, EachSeedKeepsItsOwnFiles) {
    Archive a;
    // Makes a patch into the shared folder and returns its check words. It uses EXPECT because
    // ASSERT cannot be used in a lambda that returns a value.
    const auto patch = [&a](const std::string& seed) {
        const auto run = test::run_tool(a.dir.path, "", {"--preset", "gentle", "--seed", seed, "--no-log",
                                                         "--riivolution", "sd", "--game-id", GAME_ID});
        EXPECT_EQ(run.exit_code, 0) << seed << ": " << run.err;
        return printed(run.out, "Check: ");
    };
    const fs::path sd = a.dir / "sd";
    // A snapshot from relative path to bytes, so comparing two maps finds added, lost, renamed and
    // altered files at once. generic_string keeps the keys in forward slashes on all platforms.
    const auto contents = [&sd] {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(sd))
            if (entry.is_regular_file()) files[fs::relative(entry.path(), sd).generic_string()] = test::read_file(entry.path());
        return files;
    };
    const std::string first = patch("one");
    const auto first_files = contents();
    const std::string second = patch("two");
    // The rest needs two different names; with equal words the second patch would have replaced
    // the first.
    ASSERT_NE(first, second);
    auto both = contents();
    for (const auto& [name, bytes] : first_files) {
        // Indexing adds an empty entry if the file is gone, so a lost file shows up as a
        // difference in bytes. Erasing the checked names leaves in `both` just what the second run
        // added.
        EXPECT_EQ(both[name], bytes) << name;
        both.erase(name);
    }
    Names xmls = {"velmora-" + first + ".xml", "velmora-" + second + ".xml"}, folders = {first, second};
    std::sort(xmls.begin(), xmls.end());
    std::sort(folders.begin(), folders.end());
    EXPECT_EQ(test::folder_entries(sd / "riivolution"), xmls);
    EXPECT_EQ(test::folder_entries(sd / "velmora"), folders);
    for (const auto& [name, bytes] : both) EXPECT_NE(name.find(second), std::string::npos) << name;
    const auto before_again = contents();
    EXPECT_EQ(patch("one"), first);
    // Whole snapshots are compared, so a leftover temporary file would fail here as an extra key.
    EXPECT_EQ(contents(), before_again);
}

// The disc path: as given, after the nearest folder named files above the
// archive's real path, or the bare name at the disc's top, said so.
TEST(RiivolutionTest, TheDiscPathComesFromTheExtractedDiscsFolders) {
    // One layout of folders and what the tool should make of it; said_top tells whether the output
    // must mention that no folder named files was found.
    struct Where {
        std::string archive;  // inside the test's folder
        std::vector<std::string> given;
        std::string disc_path;
        bool said_top;
    };
    // The third layout shows both rules: the nearest folder wins and case is ignored. "Files" is
    // closer than "files", so the result is "/data/GAME.PAC" and not "/x/Files/data/GAME.PAC". A
    // path given by hand is used as it stands, without the remark about the top. The first layout
    // relies on the temporary folder not lying under a folder named files itself.
    const Where cases[] = {
        {"GAME.PAC", {}, "/GAME.PAC", true},
        {"DATA/files/GAME.PAC", {}, "/GAME.PAC", false},
        {"files/x/Files/data/GAME.PAC", {}, "/data/GAME.PAC", false},
        {"GAME.PAC", {"--disc-path", "/data/sub/GAME.PAC"}, "/data/sub/GAME.PAC", false},
    };
    for (const Where& where : cases) {
        test::TempDir dir;
        const fs::path archive = dir / where.archive;
        fs::create_directories(archive.parent_path());
        archive_maker::make_archive(archive.string(), ARCHIVE_SEED);
        // The patch folder is given relative to the folder the tool runs in, so it appears beside
        // the top of the tree and not beside an archive that lies deeper.
        const auto run = test::run_tool(dir.path, "", with({where.archive, "--preset", "wild", "--seed", "w", "--no-log",
                                                            "--riivolution", "sd", "--game-id", GAME_ID},
                                                           where.given));
        ASSERT_EQ(run.exit_code, 0) << where.archive << ": " << run.err;
        EXPECT_NE(run.out.find("The patch changes " + where.disc_path + " on the disc of game " + GAME_ID + ".\n"),
                  std::string::npos)
            << where.archive;
        EXPECT_EQ(run.out.find("lies in no folder named files") != std::string::npos, where.said_top) << where.archive;
        const std::string words = printed(run.out, "Check: ");
        const auto wiidisc = read_xml(test::read_file(dir / "sd" / "riivolution" / ("velmora-" + words + ".xml")));
        test::TempDir pristine;
        archive_maker::make_archive((pristine / "GAME.PAC").string(), ARCHIVE_SEED);
        apply_patch(dir / "sd", *wiidisc, pristine / "GAME.PAC", where.disc_path);  // throws on another path
    }
    // With two folders named files the last one counts, which leaves "/b/GAME.PAC".
    EXPECT_EQ(disc_path_under_files("/files/a/files/b/GAME.PAC"), "/b/GAME.PAC");
    // Backslashes separate folders here too, whatever the platform, and the answer comes back with
    // forward slashes.
    EXPECT_EQ(disc_path_under_files("C:\\Games\\files\\GAME.PAC"), "/GAME.PAC");
    // The last name is the archive itself and not a folder above it, so being called files does
    // not count.
    EXPECT_EQ(disc_path_under_files("/home/files"), std::nullopt);
    // The whole folder name must match; ending in "files" is not enough.
    EXPECT_EQ(disc_path_under_files("/home/profiles/GAME.PAC"), std::nullopt);
}

// Dolphin's game entry: the image by its full path, the XML and the patch
// folder from the descriptor's own folder, and the seed's option on.
TEST(RiivolutionTest, TheGameEntryNamesTheImageTheXmlAndTheOption) {
    Archive a;
    // A few words of text are enough: the run succeeds with them, so the image's contents are not
    // checked, just that the file can be found.
    test::write_file(a.dir / "Velmora.iso", "a disc image");
    const auto run = test::run_tool(a.dir.path, "", {"--preset", "wild", "--seed", "w", "--no-log", "--riivolution",
                                                     "sd", "--game-id", "ABCD", "--disc-image", "Velmora.iso"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::string words = printed(run.out, "Check: ");
    const std::string json = test::read_file(a.dir / "sd" / ("velmora-" + words + ".json"));
    // Returns a member's raw JSON text, quotes included, so the string "1" and the number 1 stay
    // distinct. A missing key gives (none), which matches no expected value. It relies on the
    // exact layout of one space after the colon and takes the first match.
    const auto member = [&json](const std::string& key) {
        const std::string start = "\"" + key + "\": ";
        const std::size_t at = json.find(start);
        if (at == std::string::npos) return std::string("(none)");
        const std::size_t from = at + start.size();
        std::size_t end = json.find_first_of(",\n}", from);
        if (json[from] == '"') {  // to the closing quote, past escaped ones
            // A backslash skips the character after it, so in "a\"b" the escaped quote does not
            // end the string. The step after the loop takes in the closing quote.
            for (end = from + 1; end < json.size() && json[end] != '"'; ++end)
                if (json[end] == '\\') ++end;
            ++end;
        }
        return json.substr(from, end - from);
    };
    EXPECT_EQ(member("type"), "\"dolphin-game-mod-descriptor\"");
    EXPECT_EQ(member("version"), "1");
    EXPECT_EQ(member("display-name"), "\"Velmora, randomized: " + words + "\"");
    const std::string xml = "riivolution/velmora-" + words + ".xml";
    EXPECT_EQ(member("xml"), "\"" + xml + "\"");
    EXPECT_EQ(member("root"), "\".\"");
    EXPECT_EQ(member("section-name"), "\"Velmora Randomizer\"");
    EXPECT_EQ(member("option-id"), "\"velmora-" + words + "\"");
    EXPECT_EQ(member("choice"), "1");
    EXPECT_TRUE(fs::is_regular_file(a.dir / "sd" / fs::path(xml)));
    // The image: a full path, to the very file.
    std::string image = member("base-file");
    ASSERT_GE(image.size(), 2u);
    // Drops the surrounding quotes; the size check before it keeps the subtraction from wrapping
    // around.
    image = image.substr(1, image.size() - 2);
    // Turns each escaped backslash back into one, as in C:\\Games to C:\Games. The search goes on
    // one past the kept backslash, so a path that begins with two real backslashes, written as
    // four, keeps both.
    for (std::size_t at = image.find("\\\\"); at != std::string::npos; at = image.find("\\\\", at + 1))
        image.erase(at, 1);
    EXPECT_TRUE(fs::path(image).is_absolute()) << image;
    // Compares the files themselves and not the spelling, so a temporary folder reached through a
    // link still passes.
    EXPECT_TRUE(fs::equivalent(fs::path(image), a.dir / "Velmora.iso")) << image;
    const auto wiidisc = read_xml(test::read_file(a.dir / "sd" / fs::path(xml)));
    EXPECT_EQ(wiidisc->all("id")[0]->attribute("game"), "ABCD");
    // A four-character id names no developer, so the attribute must be absent, not empty.
    EXPECT_FALSE(wiidisc->all("id")[0]->attribute("developer"));
}

// Bad input stops the run with one line before anything is written: not in
// the patch folder, not beside the archive.
TEST(RiivolutionTest, BadInputWritesNothing) {
    const std::vector<std::string> wild = {"--preset", "wild", "--seed", "w"};
    // One refused run: its arguments, its exit status and its whole error text. In the cases
    // below, status 2 goes with wrong arguments and ends with the hint about --help, while status
    // 1 comes from the state of the files.
    struct Bad {
        std::string name;
        std::vector<std::string> arguments;
        int status;
        std::string error;
    };
    const std::string usage = " (try --help)\n";
    const Archive pristine;
    const Bad cases[] = {
        {"no game id", with(wild, {"--riivolution", "sd"}), 2,
         "error: --riivolution needs --game-id, the disc's game id as Dolphin shows it" + usage},
        {"lowercase game id", with(wild, {"--riivolution", "sd", "--game-id", "abcd01"}), 2,
         "error: --game-id abcd01 must be the disc's game id as Dolphin shows it: 4 or 6 of A-Z and 0-9" + usage},
        {"five characters", with(wild, {"--riivolution", "sd", "--game-id", "ABCDE"}), 2,
         "error: --game-id ABCDE must be the disc's game id as Dolphin shows it: 4 or 6 of A-Z and 0-9" + usage},
        {"a parent folder", with(wild, {"--riivolution", "sd", "--game-id", "ABCD", "--disc-path", "/a/../GAME.PAC"}),
         2, "error: --disc-path /a/../GAME.PAC may not hold . or .. folders" + usage},
        {"a backslash", with(wild, {"--riivolution", "sd", "--game-id", "ABCD", "--disc-path", "/a\\GAME.PAC"}), 2,
         "error: --disc-path /a\\GAME.PAC must use forward slashes" + usage},
        {"no leading slash", with(wild, {"--riivolution", "sd", "--game-id", "ABCD", "--disc-path", "GAME.PAC"}), 2,
         "error: --disc-path GAME.PAC must start with / (the top of the disc)" + usage},
        {"with --restore", {"--restore", "--riivolution", "sd"}, 2,
         "error: --restore cannot be used with --riivolution" + usage},
        {"with --check", {"--check", "--riivolution", "sd"}, 2, "error: --check cannot be used with --riivolution" + usage},
        {"with --backup", with(wild, {"--riivolution", "sd", "--game-id", "ABCD", "--backup"}), 2,
         "error: --riivolution cannot be used with --backup" + usage},
        {"with --dry-run", with(wild, {"--riivolution", "sd", "--game-id", "ABCD", "--dry-run"}), 2,
         "error: --riivolution cannot be used with --dry-run" + usage},
        {"without settings", {"--riivolution", "sd", "--game-id", "ABCD"}, 2,
         "error: --riivolution needs --settings, --settings-string or --preset" + usage},
        {"a game id without a patch", with(wild, {"--game-id", "ABCD"}), 2, "error: --game-id needs --riivolution" + usage},
        {"a missing image", with(wild, {"--riivolution", "sd", "--game-id", "ABCD", "--disc-image", "none.iso"}), 1,
         "error: cannot find the disc image none.iso: " + test::reason_text(std::errc::no_such_file_or_directory) +
             "; give --disc-image the path of the untouched disc image\n"},
        // Its journal waits for a run that saves: a patch run writes nothing of the archive's.
        {"an interrupted save", with(wild, {"--riivolution", "sd", "--game-id", "ABCD"}), 1,
         "error: the last save of GAME.PAC was interrupted; start the tool once without --riivolution to put it "
         "back\n"},
        {"a file in the folder's place", with(wild, {"--riivolution", "taken", "--game-id", "ABCD"}), 1,
         "error: cannot make the folder taken for the patch: " + test::reason_text(std::errc::not_a_directory) +
             "; give --riivolution a folder that can be written\n"},
    };
    for (const Bad& c : cases) {
        Archive a;
        // Present in all cases though one of them names it as the patch folder. It is written
        // before the listing is taken, so it counts as part of the state to keep.
        test::write_file(a.dir / "taken", "a file");
        // Any contents will do for this case: the journal's presence alone must stop the run, and
        // the listing below shows that it is still there afterwards.
        if (c.name == "an interrupted save") test::write_file(a.dir / "GAME.PAC.velmora-journal", "a journal");
        const Names entries = test::folder_entries(a.dir.path);
        const auto run = test::run_tool(a.dir.path, "", c.arguments);
        EXPECT_EQ(run.exit_code, c.status) << c.name;
        // The full text is compared, final newline included, so a second line of output would fail
        // as well.
        EXPECT_EQ(run.err, c.error) << c.name;
        EXPECT_EQ(test::folder_entries(a.dir.path), entries) << c.name;
        EXPECT_EQ(test::read_file(a.dir / "taken"), "a file") << c.name;
        EXPECT_EQ(test::file_difference(a.path, pristine.path), "") << c.name;
    }
    const auto help = test::run_tool(pristine.dir.path, "", {"--help"});
    EXPECT_NE(help.out.find("--riivolution DIR"), std::string::npos);

    // A name of the patch taken by a folder, found after the first folders
    // were made: they go again, and the folder that was there stays alone.
    Archive first;
    const auto made = test::run_tool(first.dir.path, "", with(wild, {"--no-log", "--riivolution", "sd", "--game-id", "ABCD"}));
    ASSERT_EQ(made.exit_code, 0) << made.err;
    // A run on another archive with the same settings and seed reveals the words, and with them
    // the name of the XML file that the next run will want to write.
    const std::string words = printed(made.out, "Check: ");
    Archive a;
    // A folder under the XML file's name lets the run get past its early checks and then fail when
    // it comes to write that file.
    fs::create_directories(a.dir / "sd" / "riivolution" / ("velmora-" + words + ".xml"));
    const Names entries = test::folder_entries(a.dir.path);
    const auto run = test::run_tool(a.dir.path, "", with(wild, {"--riivolution", "sd", "--game-id", "ABCD"}));
    EXPECT_EQ(run.exit_code, 1);
    // "error: " is 7 characters long, so searching from there passes its own colon and finds the
    // one before the system's reason. That reason differs between platforms and is left out of the
    // comparison.
    EXPECT_EQ(run.err.substr(0, run.err.find(": ", 7)), "error: cannot write sd/riivolution/velmora-" + words + ".xml")
        << run.err;
    // Since just the start of the message was compared, the count of newlines makes sure that it
    // is still a single line.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(test::folder_entries(a.dir.path), entries);
    // The sd folder was there before the run and stays, but no velmora folder may remain beside
    // riivolution.
    EXPECT_EQ(test::folder_entries(a.dir / "sd"), Names{"riivolution"});
    EXPECT_EQ(test::folder_entries(a.dir / "sd" / "riivolution"), Names{"velmora-" + words + ".xml"});
}

}  // namespace
