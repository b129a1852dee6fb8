// The spoiler file on a small run, whole, and its numbers that are not finite.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "report/escape.h"
#include "report/numbers.h"
#include "report/report.h"
#include "report/table_layout.h"
#include "run/readable_settings.h"
#include "report_support.h"

namespace {

using namespace std::string_literals;

using namespace report_support;

// Compares the spoiler file of a small run with its full expected text, so key order, indentation,
// separators and the final line end are all fixed. The run is chosen to reach the varied shapes:
// an area with two tables, a table without records, a record without values, and values with and
// without names. Other checks search only the part they are about: the end of a file without
// changes, and a value whose numbers are not finite.
TEST(ReportSpoilerJsonTest, PinsTheWholeFileOfASmallRun) {
    const ReportHeader header{"s\"1",     "v1-AA", "1.6", "GAME.PAC", "0011223344556677", "amber-falcon-river-stone",
                              readable_settings(some_settings())};
    const RunChanges changes{
        {"Magic", "Field Magic", {{"56", "Mist", {{"Price", 120, 96}, {"Potency", 1.5, 2.0, true}}}}},
        {"Magic", "Defense Magic", {}},
        {"Drops", "Monster Drops", {{"7", "", {}}}},
        {"Drops",
         "Loot Spaces",
         {{"1",
           "",
           {{"Item 1", 12, 30, false, true, "Iron Lance", ""}, {"Item 1 Table", 1, 128, false, true, "Weapons", ""}}}}},
    };
    // Decimal settings are written as strings, such as "1.5" and "-0.0", while the minimum price
    // and the records' values are plain numbers. An area that is off keeps its key but holds only
    // "enabled". An after_name is written even when it is empty.
    EXPECT_EQ(spoiler_json(header, changes), R"({
  "schema_version": 1,
  "tool": "velmora-randomizer",
  "version": "1.6",
  "seed": "s\"1",
  "settings": "v1-AA",
  "readable_settings": {
    "equipment": {"enabled": true, "shuffle": true, "multiplier": "1.5", "weapon_variance": "0.1", "shield_variance": "1e-05", "accessory_variance": "-0.0"},
    "magic": {"enabled": false},
    "classes": {"enabled": false},
    "monsters": {"enabled": false},
    "consumables": {"enabled": false},
    "shops": {"enabled": false},
    "drops": {"enabled": false},
    "prices": {"enabled": true, "variance": "0.5", "minimum": 7},
    "exploits": true
  },
  "check_code": "amber-falcon-river-stone",
  "archive": "GAME.PAC",
  "tables_digest": "0011223344556677",
  "areas": [
    {
      "area": "Magic",
      "tables": [
        {
          "table": "Field Magic",
          "records": [
            {
              "id": "56",
              "name": "Mist",
              "values": [
                {"label": "Price", "before": 120, "after": 96},
                {"label": "Potency", "before": 1.5, "after": 2.0}
              ]
            }
          ]
        },
        {
          "table": "Defense Magic",
          "records": []
        }
      ]
    },
    {
      "area": "Drops",
      "tables": [
        {
          "table": "Monster Drops",
          "records": [
            {
              "id": "7",
              "name": "",
              "values": []
            }
          ]
        },
        {
          "table": "Loot Spaces",
          "records": [
            {
              "id": "1",
              "name": "",
              "values": [
                {"label": "Item 1", "before": 12, "after": 30, "before_name": "Iron Lance", "after_name": ""},
                {"label": "Item 1 Table", "before": 1, "after": 128, "before_name": "Weapons", "after_name": ""}
              ]
            }
          ]
        }
      ]
    }
  ]
}
)");
    // The position found in one file is used to cut another, which works because equal input gives
    // equal text. Were the key absent, substr would throw and fail the test.
    EXPECT_EQ(spoiler_json({}, {}).substr(spoiler_json({}, {}).find("\"areas\"")), "\"areas\": []\n}\n");
}

TEST(ReportSpoilerJsonTest, NumbersThatAreNotFiniteBecomeNull) {
    const RunChanges changes{{"Magic", "Field Magic",
                              {{"1", "", {{"Potency", std::numeric_limits<double>::infinity(),
                                           std::nan(""), true}}}}}};
    // JSON has no literal for infinity or NaN, so writing either as a number would make the file
    // unreadable to a strict parser.
    EXPECT_NE(spoiler_json({}, changes).find("{\"label\": \"Potency\", \"before\": null, \"after\": null}"),
              std::string::npos);
}

}  // namespace
