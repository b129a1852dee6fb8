// The change log: a plain-text report of the run's switches, its seed, the
// clamped settings of every enabled area and every record a randomizer
// touched. Built in memory; the console writes it to its file after the save.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "game/number_text.h"
#include "run/options.h"

// A table's banner: rule line, title, rule line, empty line.
void append_banner(std::string& log, std::string_view rule, std::string_view title);

std::string log_header(const RunOptions& options);
// The settings section of one area, with its clamped values.
std::string price_settings_section(const PriceSettings& prices);
std::string equipment_settings_section(const EquipmentOptions& equipment);
std::string magic_settings_section(const MagicOptions& magic);
std::string class_settings_section(const ClassOptions& classes);
std::string monster_settings_section(const MonsterOptions& monsters);
