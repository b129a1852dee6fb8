// The promise racers rely on: a settings string and a seed give the same game
// in every later version. tests/golden/corpus.tsv holds what the build that
// made it (tools/make_golden_corpus.py, once) wrote for each case on the
// maker's archive: the check code, the SHA-256 of the archive's bytes from
// the lowest table to the end of the highest, and that of the change log.
// Every case runs again here, each maker seed's cases one after another on
// one archive (each run starts again from its original tables). The Windows
// and Node.js builds take their command line as Unicode text, so a seed that
// is not UTF-8 cannot reach them unchanged: they run a fixed sample of the
// cases whose seeds are (see portable_seed).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "archive_maker.h"
#include "base/sha256.h"
#include "game/table_directory.h"
#include "base/text_codes.h"
#include "pass/log_name.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> CORPUS_COLUMNS{"settings_string", "seed_hex", "maker_seed",
                                              "check_code",      "tables_sha256", "log_sha256"};
const std::vector<std::string> MAKER_COLUMNS{"maker_seed", "windows_sha256"};
constexpr std::size_t SAMPLE_PER_ARCHIVE = 2;

// The stretch a run may change: from the lowest table window to the end of
// the highest.
constexpr std::int64_t lowest_table() {
    std::int64_t lowest = TABLE_DIRECTORY[0].offset;
    for (const TableWindow& table : TABLE_DIRECTORY) lowest = std::min(lowest, table.offset);
    return lowest;
}
constexpr std::int64_t end_of_tables() {
    std::int64_t end = 0;
    for (const TableWindow& table : TABLE_DIRECTORY) end = std::max(end, table.offset + table.length);
    return end;
}

fs::path golden_folder() {
    std::string source = __FILE__;
#ifdef _WIN32
    // A Windows build made on Linux runs under Wine, which shows the Linux
    // file system as drive Z:.
    if (source.starts_with("/")) source = "Z:" + source;
#endif
    return test::utf8_path(source).parent_path() / "golden";
}

// The lines of a tab-separated file after its header, which must be `columns`.
std::vector<std::vector<std::string>> read_table(const std::string& name, const std::vector<std::string>& columns) {
    const std::string text = test::read_file(golden_folder() / name);
    std::vector<std::vector<std::string>> rows;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();  // a checkout with Windows line ends
        std::vector<std::string> fields;
        for (std::size_t from = 0;;) {
            const std::size_t tab = line.find('\t', from);
            fields.push_back(line.substr(from, tab - from));
            if (tab == std::string::npos) break;
            from = tab + 1;
        }
        if (fields.size() != columns.size())
            throw std::runtime_error(name + " line " + std::to_string(rows.size() + 1) + " has " +
                                     std::to_string(fields.size()) + " fields, not " +
                                     std::to_string(columns.size()));
        rows.push_back(fields);
    }
    if (rows.empty() || rows.front() != columns)
        throw std::runtime_error(name + " does not start with its header line");
    rows.erase(rows.begin());
    return rows;
}

struct GoldenCase {
    std::size_t line;  // in corpus.tsv
    std::string settings;
    std::string seed;
    std::string seed_hex;
    std::uint32_t maker_seed;
    std::string check_code;
    std::string tables_sha256;
    std::string log_sha256;
};

std::string from_hex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

std::string hex_of(const std::array<std::uint8_t, 32>& digest) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string hex;
    for (const std::uint8_t byte : digest) {
        hex += DIGITS[byte >> 4];
        hex += DIGITS[byte & 15];
    }
    return hex;
}

std::uint32_t maker_seed_of(const std::string& text) { return static_cast<std::uint32_t>(std::stoul(text)); }

const std::vector<GoldenCase>& corpus() {
    static const std::vector<GoldenCase> cases = [] {
        std::vector<GoldenCase> all;
        for (const auto& row : read_table("corpus.tsv", CORPUS_COLUMNS))
            all.push_back({all.size() + 2, row[0], from_hex(row[1]), row[1], maker_seed_of(row[2]), row[3], row[4],
                           row[5]});
        return all;
    }();
    return cases;
}

bool valid_utf8(std::string_view text) {
    while (!text.empty()) {
        const std::size_t length = utf8_character_length(text);
        if (length == 0) return false;
        text.remove_prefix(length);
    }
    return true;
}

// Whether the seed reaches every build unchanged and gives a run there: UTF-8;
// without a carriage return, which on Windows could not be told from the line
// ends of the tool's output and log; and short enough for the change log's
// name, "VelmoraWii_<seed>.txt", to fit in a Windows path (260 characters).
bool portable_seed(const std::string& seed) {
    return valid_utf8(seed) && seed.find('\r') == std::string::npos && seed.size() <= 100;
}

// Every case on the native build. Elsewhere the same few cases each time:
// of each archive's cases with portable seeds, SAMPLE_PER_ARCHIVE evenly
// spaced, the m-th of n archives' starting m/n of a step after the first's,
// so that together they spread over the whole corpus.
std::vector<GoldenCase> cases_on(std::uint32_t maker_seed, std::size_t archive, std::size_t archives) {
    std::vector<GoldenCase> on_archive;
    for (const GoldenCase& c : corpus())
        if (c.maker_seed == maker_seed) on_archive.push_back(c);
#ifdef _WIN32
    const bool any_seed_bytes = false;
#else
    const bool any_seed_bytes = !test::tool_is_node_build();
#endif
    if (any_seed_bytes) return on_archive;
    std::erase_if(on_archive, [](const GoldenCase& c) { return !portable_seed(c.seed); });
    std::vector<GoldenCase> sample;
    const std::size_t steps = SAMPLE_PER_ARCHIVE * archives;
    for (std::size_t i = 0; i < SAMPLE_PER_ARCHIVE && !on_archive.empty(); ++i)
        sample.push_back(on_archive[(i * archives + archive) * on_archive.size() / steps]);
    return sample;
}

std::string digest_of_file_part(const fs::path& path, std::int64_t offset, std::int64_t length) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    in.seekg(offset);
    in.read(bytes.data(), static_cast<std::streamsize>(length));
    if (!in) throw std::runtime_error("cannot read " + std::to_string(length) + " bytes of " + path.string());
    return hex_of(sha256(bytes));
}

// The change log the run left in `folder`, removed from it, with "\n" line ends.
std::string take_change_log(const fs::path& folder) {
    std::vector<fs::path> logs;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().u8string().starts_with(u8"VelmoraWii_")) logs.push_back(entry.path());
    if (logs.size() != 1)
        throw std::runtime_error("expected one change log in the folder, found " + std::to_string(logs.size()));
    const std::string log = test::read_log(logs.front());
    fs::remove(logs.front());
    return log;
}

std::string last_check_code(const std::string& out) {
    const std::string mark = "\nCheck: ";
    const std::size_t at = out.rfind(mark);
    if (at == std::string::npos) return "";
    const std::size_t from = at + mark.size();
    return out.substr(from, out.find('\n', from) - from);
}

std::vector<std::uint32_t> pinned_maker_seeds() {
    std::vector<std::uint32_t> seeds;
    try {
        for (const auto& row : read_table("maker.tsv", MAKER_COLUMNS)) seeds.push_back(maker_seed_of(row[0]));
    } catch (const std::exception&) {
        // GoldenMakerTest reports it; an empty list leaves the replay without instances.
    }
    return seeds;
}

class GoldenTest : public testing::TestWithParam<std::uint32_t> {};

TEST_P(GoldenTest, EachCaseWritesItsTablesCheckCodeAndLog) {
    const std::uint32_t maker_seed = GetParam();
    const std::vector<std::uint32_t> archives = pinned_maker_seeds();
    const auto archive_number = static_cast<std::size_t>(
        std::find(archives.begin(), archives.end(), maker_seed) - archives.begin());
    const std::vector<GoldenCase> cases = cases_on(maker_seed, archive_number, archives.size());
    ASSERT_FALSE(cases.empty()) << "no case on maker seed " << maker_seed;
    test::TempDir dir;
    const fs::path archive = dir / "GAME.PAC";
    archive_maker::make_archive(archive.string(), maker_seed);
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE("corpus.tsv line " + std::to_string(c.line) + ": " + c.settings + ", seed " + c.seed_hex +
                     " (hex)");
        const auto run = test::run_tool(dir.path, "", {"GAME.PAC", "--settings-string", c.settings, "--seed", c.seed});
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(last_check_code(run.out), c.check_code);
        EXPECT_EQ(digest_of_file_part(archive, lowest_table(), end_of_tables() - lowest_table()), c.tables_sha256);
        EXPECT_EQ(hex_of(sha256(take_change_log(dir.path))), c.log_sha256);
    }
}

// CTest names each instance after its maker seed:
// GoldenTest.EachCaseWritesItsTablesCheckCodeAndLog/42.
INSTANTIATE_TEST_SUITE_P(, GoldenTest, testing::ValuesIn(pinned_maker_seeds()));

// The corpus' archives are the maker's: should the maker ever write other
// tables for a seed, this says so before the replay fails on them.
TEST(GoldenMakerTest, EachMakerSeedGivesThePinnedTableWindows) {
    const auto rows = read_table("maker.tsv", MAKER_COLUMNS);
    ASSERT_FALSE(rows.empty());
    test::TempDir dir;
    const fs::path archive = dir / "GAME.PAC";
    for (const auto& row : rows) {
        archive_maker::make_archive(archive.string(), maker_seed_of(row[0]));
        std::ifstream in(archive, std::ios::binary);
        std::string windows;
        for (const TableWindow& table : TABLE_DIRECTORY) {
            std::string bytes(static_cast<std::size_t>(table.length), '\0');
            in.seekg(table.offset);
            in.read(bytes.data(), table.length);
            ASSERT_TRUE(in) << table.name;
            windows += bytes;
        }
        EXPECT_EQ(fs::file_size(archive), static_cast<std::uintmax_t>(end_of_tables()));
        EXPECT_EQ(hex_of(sha256(windows)), row[1]) << "maker seed " << row[0];
    }
}

// The replay runs one test per maker seed of maker.tsv: a case on any other
// archive would never run.
TEST(GoldenMakerTest, EveryCaseIsOnAPinnedArchive) {
    const std::vector<std::uint32_t> pinned = pinned_maker_seeds();
    ASSERT_FALSE(pinned.empty()) << "tests/golden/maker.tsv cannot be read";
    ASSERT_FALSE(corpus().empty());
    for (const GoldenCase& c : corpus())
        EXPECT_NE(std::find(pinned.begin(), pinned.end(), c.maker_seed), pinned.end())
            << "corpus.tsv line " << c.line << ": maker seed " << c.maker_seed;
}

}  // namespace
