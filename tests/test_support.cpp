#include "test_support.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

#include "frontend/answers.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace fs = std::filesystem;

namespace test {

const std::string BANNER =
    " -V1.6---------------------------------- \n"
    " VELMORA WII RANDOMIZER\n"
    " --------------------------------------- \n\n";

TempDir::TempDir() {
    static std::atomic<unsigned> counter{0};
    std::random_device entropy;
    for (;;) {
        path = fs::temp_directory_path() /
               ("velmora-test-" + std::to_string(entropy()) + "-" + std::to_string(counter++));
        if (fs::create_directory(path)) return;
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path, ec);
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::string bytes(static_cast<std::size_t>(fs::file_size(path)), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return bytes;
}

void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> folder_entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string answer_script(const Answers& a) {
    std::string script;
    auto send = [&script](const std::string& answer) { script += answer + "\n"; };
    auto yes = [](const std::string& answer) { return parse_yes_no(answer).value_or(false); };
    send(a.path);
    send(a.backup);
    send(a.equip);
    if (yes(a.equip))
        for (const auto* answer : {&a.equip_shuffle, &a.equip_multiplier, &a.weapon_variance,
                                   &a.shield_variance, &a.accessory_variance})
            send(*answer);
    send(a.magic);
    if (yes(a.magic))
        for (const auto* answer : {&a.magic_shuffle, &a.magic_multiplier, &a.offense_variance,
                                   &a.defense_variance, &a.field_variance})
            send(*answer);
    send(a.classes);
    if (yes(a.classes))
        for (const auto* answer : {&a.class_shuffle, &a.class_multiplier, &a.base_variance,
                                   &a.levelup_variance, &a.salary_variance, &a.capacity_variance})
            send(*answer);
    send(a.monsters);
    if (yes(a.monsters))
        for (const auto* answer : {&a.monster_shuffle, &a.monster_multiplier, &a.monster_variance})
            send(*answer);
    send(a.consumables);
    send(a.shops);
    send(a.drops);
    send(a.prices);
    if (yes(a.prices)) {
        send(a.price_minimum);
        send(a.price_variance);
        if (yes(a.consumables)) send(a.consumable_shuffle);
    }
    send(a.exploits);
    send(a.seed);
    send(a.log);
    return script;
}

ToolResult run_tool(const fs::path& folder, const std::string& answers) {
    // The answer script and the captured streams live beside the folder, so a
    // test can compare the folder's entries exactly.
    TempDir io;
    write_file(io / "answers", answers);
    const std::string command = "cd \"" + folder.string() + "\" && \"" VELMORA_BINARY "\" < \"" +
                                (io / "answers").string() + "\" > \"" + (io / "out").string() +
                                "\" 2> \"" + (io / "err").string() + "\"";
    const int status = std::system(command.c_str());
    ToolResult result;
#ifdef _WIN32
    result.exit_code = status;
#else
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
#endif
    result.out = read_file(io / "out");
    result.err = read_file(io / "err");
    return result;
}

}  // namespace test
