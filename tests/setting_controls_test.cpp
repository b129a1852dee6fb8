// The settings as a form's controls: every key of a settings file, its label,
// what it does, range and default, and a form's values back to the same settings string.
#include <gtest/gtest.h>

#include <string>

#include "settings/setting_controls.h"
#include "settings/settings_file.h"
#include "settings/settings_string.h"
#include "settings/usage_error.h"

namespace {

// Works on its own copy, so one set of values can serve many cases. A key that is not among the
// values leaves the copy as it came.
ControlValues with(ControlValues values, const std::string& key, const std::string& text) {
    for (auto& [k, v] : values)
        if (k == key) v = text;
    return values;
}

TEST(SettingControlsTest, EveryKeyOfASettingsFileWithLabelRangeAndDefault) {
    const std::vector<SettingControl> controls = setting_controls();
    // A setting added to or taken from the controls changes this count, which has to be changed
    // along with it.
    ASSERT_EQ(controls.size(), 31u);
    // Every control is a key of the settings file, which names it "key = ".
    const std::string file = settings_file_text(settings_file_defaults());
    std::string section;
    for (const SettingControl& c : controls) {
        EXPECT_FALSE(c.label.empty()) << c.key;
        EXPECT_FALSE(c.hint.empty()) << c.key;
        // The file names a key without its area: "classes.multiplier" with the area "classes"
        // loses its first eight characters, dot included, and leaves "multiplier".
        const std::string name = c.area.empty() ? c.key : c.key.substr(c.area.size() + 1);
        // The search for a key starts at its area's header, since names such as "multiplier" occur
        // under several areas. A key without an area is searched from the start of the text.
        const std::size_t table = c.area.empty() ? 0 : file.find("\n[" + c.area + "]");
        ASSERT_NE(table, std::string::npos) << c.key;
        // A flag has to show its default as well; for a number only the name and the equals sign
        // are looked for.
        EXPECT_NE(file.find("\n" + name + " = " + (c.kind == SettingKind::flag ? c.default_value : ""), table),
                  std::string::npos)
            << c.key;
    }
    const auto find = [&controls](const std::string& key) {
        for (const SettingControl& c : controls)
            if (c.key == key) return c;
        // ASSERT macros return nothing and so cannot stand in a lambda that returns a control. The
        // failure is recorded here and an empty control lets the test go on.
        ADD_FAILURE() << key;
        return SettingControl{};
    };
    const SettingControl multiplier = find("classes.multiplier");
    EXPECT_EQ(multiplier.label, "Class Strength Multiplier");
    EXPECT_EQ(multiplier.area_title, "Classes");
    EXPECT_EQ(multiplier.kind, SettingKind::decimal);
    EXPECT_EQ(multiplier.range.lowest, 0.25);
    EXPECT_EQ(multiplier.range.highest, 3.0);
    EXPECT_EQ(multiplier.default_value, "1.0");
    const SettingControl minimum = find("prices.minimum");
    EXPECT_EQ(minimum.kind, SettingKind::whole_number);
    EXPECT_EQ(minimum.range.lowest, 2);
    // settings_from_control_values does not hold a value to this range: the next test reads
    // 9007199254740993 back unchanged.
    EXPECT_EQ(minimum.range.highest, 1000);
    EXPECT_EQ(minimum.default_value, "2");
    EXPECT_EQ(find("equipment.weapon_variance").default_value, "0.0");
    EXPECT_EQ(find("monsters.enabled").label, "Randomized");
    EXPECT_EQ(find("exploits").default_value, "false");
}

TEST(SettingControlsTest, FormValuesGiveTheSettingsStringAndBack) {
    RunOptions o = settings_file_defaults();
    // 0.30000000000000004 needs all its 17 digits to come back as the same double, so a shorter
    // rendering anywhere on the way would change the string.
    o.equipment = {true, true, 1.5, 0.1, 1e-05, 0.30000000000000004};
    o.monsters = {true, false, 2.75, 0.123456789};
    o.consumables = {true, true};
    o.prices = {true, 7, 0.5};
    o.exploits = true;
    const std::string string = encode_settings(o);
    const ControlValues values = control_values(decode_settings(string));
    EXPECT_EQ(encode_settings(settings_from_control_values(values)), string);
    // An area left off shows a settings file's defaults, not zeros.
    EXPECT_EQ(with(values, "magic.multiplier", "1.0"), values);
    // Putting in the expected text and finding nothing changed shows that the control already held
    // exactly that text, here "1e-05" and not "0.00001".
    EXPECT_EQ(with(values, "equipment.shield_variance", "1e-05"), values);
    EXPECT_EQ(with(values, "prices.minimum", "7"), values);
    // Text is read as the dialogue reads answers.
    const RunOptions typed =
        settings_from_control_values(with(with(values, "equipment.multiplier", " 10 "), "prices.minimum", "0009"));
    // Blanks around a number are dropped, and leading zeros do not make it octal: "0009" is 9.
    EXPECT_EQ(typed.equipment.multiplier, 10.0);
    EXPECT_EQ(typed.prices.minimum, 9);
    // A whole number of any size stays exact, as a settings file keeps it.
    EXPECT_EQ(settings_from_control_values(with(values, "prices.minimum", "9007199254740993")).prices.minimum,
              std::int64_t{9007199254740993});
}

TEST(SettingControlsTest, AValueThatIsNoNumberNamesItsControl) {
    const ControlValues values = control_values(settings_file_defaults());
    struct Case {
        ControlValues values;
        std::string message;
    };
    // Each case breaks one control of an otherwise good form, so the message can only be about
    // that one. The case without the first entry relies on equipment.enabled leading the values;
    // with no text to quote, its message gives the key alone.
    const Case cases[] = {
        {with(values, "monsters.variance", "0,5"),
         "Monster Base Stats Strength Variance (monsters.variance): \"0,5\" is not a number"},
        {with(values, "prices.minimum", "2.5"), "Minimum Price (prices.minimum): \"2.5\" is not a whole number"},
        {with(values, "shops.enabled", "yes"), "Randomized (shops.enabled): \"yes\" is not true or false"},
        {ControlValues(values.begin() + 1, values.end()), "the setting equipment.enabled is missing"},
        {with(values, "prices.minimum", ""), "Minimum Price (prices.minimum): \"\" is not a whole number"},
    };
    for (const Case& c : cases) {
        try {
            settings_from_control_values(c.values);
            // Reached only when the bad value was accepted without a throw.
            ADD_FAILURE() << c.message;
        } catch (const UsageError& error) {
            EXPECT_EQ(error.message, c.message);
        }
    }
}

}  // namespace
