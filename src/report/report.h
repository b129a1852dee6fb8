// What a run changed, for people and for programs: one self-contained HTML
// page (tables of old and new values, charts, sorting and a name filter), and
// the same data as a JSON spoiler file whose shape docs/spoiler-schema.json
// describes. Both are built in memory from the run's changes; writing them to
// disk is the caller's business.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "run/changes.h"
#include "run/readable_settings.h"

// What the report says about the run itself. Any field may hold any bytes;
// the page and the spoiler file show them escaped and as valid UTF-8.
struct ReportHeader {
    std::string seed;
    std::string settings;       // the settings string
    std::string version;        // the tool's version, "1.6"
    std::string archive_name;   // the archive's file name, "GAME.PAC"
    std::string tables_digest;  // short hex digest of the archive's original tables
    std::string check_code{};   // of the tables the run wrote: "amber-falcon-river-stone"
    ReadableSettings readable{};  // the settings string's content, spelled out
};

// The page: valid UTF-8, no network and no other file needed.
std::string report_html(const ReportHeader& header, const RunChanges& changes);

// A value as the report names it: "27 Gale Axe", or "27" where no table
// names the id.
std::string named_value(double value, const std::string& name);

// The spoiler file: JSON, schema_version 1.
std::string spoiler_json(const ReportHeader& header, const RunChanges& changes);

// A digest cut to its first 8 bytes as 16 lowercase hex digits: short enough
// to read out, long enough to tell archives apart.
std::string short_digest(std::span<const std::uint8_t> digest);
