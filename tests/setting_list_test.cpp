// The list of the settings, and the fixed texts that players and old logs
// know held to it: the dialogue's questions and the change log's lines.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/questions.h"
#include "run/change_log.h"
#include "run/setting_list.h"
#include "settings/answers.h"

namespace {

bool is_flag(const Setting& setting) { return setting.member.kind == SettingKind::flag; }

TEST(SettingListTest, KeysAndSwitchBitsAreEachOnceAndDefaultsInRange) {
    std::set<std::string> keys;
    std::set<int> bits;
    std::set<std::string_view> areas;
    for (const SettingArea& area : setting_areas()) areas.insert(area.key);
    // The areas whose switch has been met so far. It grows as the list is walked, so looking an
    // area up in it checks the order of the rows and not just that a switch exists.
    std::set<std::string_view> switched;
    for (const Setting& setting : setting_list()) {
        const std::string key = key_of(setting);
        EXPECT_TRUE(keys.insert(key).second) << key;
        EXPECT_FALSE(setting.label.empty()) << key;
        EXPECT_FALSE(setting.hint.empty()) << key;
        EXPECT_TRUE(setting.area.empty() || areas.count(setting.area)) << key;
        // What a setting needs is named by an area's key, or left empty when it needs none.
        EXPECT_TRUE(setting.needs.empty() || areas.count(setting.needs)) << key;
        // An area's switch comes before its follow-ups.
        if (is_area_switch(setting)) switched.insert(setting.area);
        EXPECT_TRUE(setting.area.empty() || switched.count(setting.area)) << key;
        if (is_flag(setting)) {
            // Each flag has its own bit from 0 to 15; insert reports false for a bit that an
            // earlier flag took. Numbers have no bit and carry -1.
            EXPECT_TRUE(setting.string_bit >= 0 && setting.string_bit < 16) << key;
            EXPECT_TRUE(bits.insert(setting.string_bit).second) << key;
        } else {
            EXPECT_EQ(setting.string_bit, -1) << key;
            // Both ends belong to the range, so a default may equal the lowest value, as 2 does
            // for the minimum price.
            EXPECT_LE(setting.range.lowest, setting.fallback) << key;
            EXPECT_LE(setting.fallback, setting.range.highest) << key;
        }
    }
    // With the areas checked above, equal sizes mean that no area is without a switch.
    EXPECT_EQ(switched.size(), areas.size());
}

// Each setting set through its member reads back as itself and leaves every
// other setting as it was: no two rows share a member.
TEST(SettingListTest, EveryMemberIsItsOwn) {
    // The mark has to differ from what a fresh RunOptions holds, or a shared member would go
    // unnoticed. It also has to be of the member's own type, because SettingValues are compared
    // with their type; 0.375 is exact in binary, so it compares equal after the round trip.
    const auto marked = [](const Setting& setting) {
        switch (setting.member.kind) {
            case SettingKind::flag: return SettingValue{true};
            case SettingKind::whole_number: return SettingValue{std::int64_t{77}};
            case SettingKind::decimal: return SettingValue{0.375};
        }
        return SettingValue{};
    };
    for (const Setting& setting : setting_list()) {
        // Fresh for each setting, so that marks do not pile up and hide which setting touched
        // which.
        RunOptions o;
        setting.member.set(o, marked(setting));
        for (const Setting& other : setting_list()) {
            const RunOptions fresh;
            // The row is recognised by its address, so setting_list() has to give the same objects
            // at every call and not a new copy.
            const SettingValue expected = &other == &setting ? marked(setting) : other.member.get(fresh);
            EXPECT_EQ(other.member.get(o), expected) << key_of(setting) << " touched " << key_of(other);
        }
    }
}

// The change log's settings lines are fixed text: each area's section shows
// its numbers under the list's log labels, in the order people read them.
TEST(SettingListTest, TheChangeLogsLinesAreTheListsLabels) {
    RunOptions o;
    // Every number gets a value of its own: the decimals 1.125, 2.125 and so on, the whole numbers
    // from 12 up. A line that shows another setting's value therefore cannot match.
    double next = 0.125;
    std::int64_t next_whole = 11;
    for (const Setting& setting : setting_list()) {
        if (setting.member.kind == SettingKind::decimal) setting.member.set(o, SettingValue{next += 1.0});
        if (setting.member.kind == SettingKind::whole_number) setting.member.set(o, SettingValue{next_whole += 1});
    }
    const std::map<std::string_view, std::string> sections = {
        {"equipment", equipment_settings_section(o.equipment)}, {"magic", magic_settings_section(o.magic)},
        {"classes", class_settings_section(o.classes)},         {"monsters", monster_settings_section(o.monsters)},
        {"prices", price_settings_section(o.prices)},
    };
    for (const SettingArea& area : setting_areas()) {
        std::string lines;
        // Two passes over the list: first the settings in list order without those marked
        // shown_last, then the marked ones, again in list order.
        for (const bool last : {false, true})
            for (const Setting& setting : setting_list()) {
                if (setting.area != area.key || is_flag(setting) || setting.shown_last != last) continue;
                const SettingValue value = setting.member.get(o);
                // Null when the value is a decimal. Flags were skipped above, so the value is one
                // of the two number types.
                const std::int64_t* whole = std::get_if<std::int64_t>(&value);
                lines += std::string(setting.log_label) + ": " +
                         (whole ? render_int(*whole) : render_decimal(std::get<double>(value))) + "\n";
            }
        const auto section = sections.find(area.key);
        if (lines.empty()) {
            // An area that has only switches has no section. Once such an area gains a number, its
            // section has to be added to the map above.
            EXPECT_EQ(section, sections.end()) << area.key;
            continue;
        }
        ASSERT_NE(section, sections.end()) << area.key;
        const std::string& text = section->second;
        // Finds the line end after "SETTINGS" that follows a "<" and steps over these two
        // characters, so body is at the "|" that opens the next line. The comparison starts after
        // that line and runs to the end of the text, so an extra line fails too.
        const std::size_t body = text.find("<\n|", text.find("SETTINGS")) + 2;
        EXPECT_EQ(text.substr(text.find('\n', body) + 1), lines + "\n") << area.key;
    }
}

// The header's switch lines are the flags with a log label, each once.
TEST(SettingListTest, TheChangeLogsHeaderShowsEveryLabelledSwitch) {
    for (const bool on : {false, true}) {
        RunOptions o;
        // Neighbouring flags get opposite values, and the second round reverses them all: the
        // first flag is true when on is false, and false when on is true. Each flag is thus seen
        // both ways, and a line that shows its neighbour's value fails.
        bool alternate = on;
        for (const Setting& setting : setting_list())
            if (is_flag(setting)) setting.member.set(o, SettingValue{alternate = !alternate});
        std::string header = log_header(o);
        for (const Setting& setting : setting_list()) {
            if (!is_flag(setting) || setting.log_label.empty()) continue;
            const std::string line = "# " + std::string(setting.log_label) + ": " +
                                     render_bool(std::get<bool>(setting.member.get(o))) + "\n";
            const std::size_t at = header.find(line);
            ASSERT_NE(at, std::string::npos) << line;
            // Each line found is taken out, so two settings with the same label and value need two
            // lines. Whatever switch line is left at the end belongs to no setting of the list,
            // which the two checks below catch.
            header.erase(at, line.size());
        }
        EXPECT_EQ(header.find(": True"), std::string::npos) << header;
        EXPECT_EQ(header.find(": False"), std::string::npos) << header;
    }
}

// The dialogue run on a script of answers: its prompts and the settings.
struct Dialogue {
    std::vector<std::string> prompts;
    RunOptions options;
};

Dialogue dialogue(const std::vector<std::string>& answers) {
    std::string script;
    for (const std::string& answer : answers) script += answer + "\n";
    std::istringstream in(script);
    std::ostringstream out, err;
    Console console{in, out, err};
    Dialogue d;
    d.options = ask_run_options(console);
    const std::string text = out.str();
    // Cuts the output after each "> ", so "A> B> " gives "A> " and "B> ". Anything printed ahead
    // of a question becomes part of its prompt. The loop counts on the output ending with "> ",
    // which puts at exactly on the text's size.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("> ", at);
        d.prompts.push_back(text.substr(at, end - at + 2));
        at = end + 2;
    }
    return d;
}

// "[0.05-2.00]" in a prompt, as numbers.
SettingRange bracket_range(const std::string& prompt) {
    const std::size_t open = prompt.find('[');
    // Searched from the bracket on, so a hyphen in the question's words does no harm. For
    // "[0.05-2.00]" the dash is 5 and the bracket closes at 10 from the opening one, which gives
    // "0.05" and "2.00".
    const std::size_t dash = prompt.find('-', open);
    const std::size_t close = prompt.find(']', dash);
    return {parse_decimal(prompt.substr(open + 1, dash - open - 1)).value_or(-1),
            parse_decimal(prompt.substr(dash + 1, close - dash - 1)).value_or(-1)};
}

// The dialogue's questions are fixed text: every setting of the list has one
// question, which fills that setting and names its range.
TEST(SettingListTest, EverySettingHasOneQuestionNamingItsRange) {
    // Yes to every switch makes the dialogue ask all follow-ups. There have to be at least as many
    // answers as prompts, because numbered is indexed by prompt below.
    const std::vector<std::string> every_yes(40, "1");
    const Dialogue all = dialogue(every_yes);
    for (const Setting& setting : setting_list()) {
        if (!is_flag(setting)) continue;
        EXPECT_TRUE(std::get<bool>(setting.member.get(all.options))) << key_of(setting);
    }

    // Each number answered with its question's own value.
    std::vector<std::string> numbered = every_yes;
    // The answer carries its question's index: prompt 5 is answered 105, so the setting that ends
    // up holding 105 was filled by prompt 5.
    for (std::size_t i = 0; i < all.prompts.size(); ++i)
        if (all.prompts[i].find("[0-1]") == std::string::npos) numbered[i] = std::to_string(100 + i);
    const Dialogue numbers = dialogue(numbered);
    // The indices are only good for both runs if the prompts are the same.
    ASSERT_EQ(numbers.prompts, all.prompts);

    std::map<std::string, std::size_t> question_of;
    for (const Setting& setting : setting_list()) {
        if (is_flag(setting)) continue;
        const SettingValue value = setting.member.get(numbers.options);
        const std::int64_t* whole = std::get_if<std::int64_t>(&value);
        const double answer = whole ? static_cast<double>(*whole) : std::get<double>(value);
        // A setting that no question filled, holding 1 for example, wraps around to a huge index
        // and fails the next check.
        const auto question = static_cast<std::size_t>(answer) - 100;
        ASSERT_LT(question, all.prompts.size()) << key_of(setting);
        question_of[key_of(setting)] = question;
        const SettingRange range = bracket_range(all.prompts[question]);
        EXPECT_EQ(range.lowest, setting.range.lowest) << all.prompts[question];
        EXPECT_EQ(range.highest, setting.range.highest) << all.prompts[question];
    }

    // A switch answered no turns off its own setting (and, for an area's
    // switch, the follow-ups that are then not asked).
    for (std::size_t i = 0; i < all.prompts.size(); ++i) {
        if (all.prompts[i].find("[0-1]") == std::string::npos) continue;
        // A no to an area's switch skips its follow-ups, and later questions then take earlier
        // answers. With yes everywhere else this shift changes nothing.
        std::vector<std::string> answers = every_yes;
        answers[i] = "0";
        const Dialogue d = dialogue(answers);
        // One no may leave several flags off. The area's switch wins over the others: with
        // equipment.enabled and equipment.shuffle both off, equipment.enabled is the one that was
        // asked.
        const Setting* turned_off = nullptr;
        for (const Setting& setting : setting_list())
            if (is_flag(setting) && !std::get<bool>(setting.member.get(d.options)) &&
                (!turned_off || is_area_switch(setting)))
                turned_off = &setting;
        // A no that turns off no flag of the list has to be the one about saving the log.
        if (!turned_off) {
            EXPECT_FALSE(d.options.save_log) << all.prompts[i];
            continue;
        }
        // emplace keeps an existing entry and reports false, so a second question for the same
        // setting fails here.
        EXPECT_TRUE(question_of.emplace(key_of(*turned_off), i).second) << all.prompts[i];
    }
    for (const Setting& setting : setting_list()) EXPECT_TRUE(question_of.count(key_of(setting))) << key_of(setting);
    // The other direction: no two settings may share a question.
    std::set<std::size_t> questions;
    for (const auto& [key, question] : question_of) EXPECT_TRUE(questions.insert(question).second) << key;
}

}  // namespace
