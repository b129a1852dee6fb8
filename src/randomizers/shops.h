// Weapon, item and magic shops: the stock of every shop.
#pragma once

#include <string_view>

struct Run;
struct TableScans;

inline constexpr std::string_view WEAPON_SHOP_PATTERN =
    R"re(([\x01-C]{1,10})\x00([\x01-(]{1,10})\x00)re";
inline constexpr std::string_view ITEM_SHOP_PATTERN =
    R"re(([\x01-1]{8,9}?)[\x00])re";
inline constexpr std::string_view MAGIC_SHOP_PATTERN =
    R"re(([8-\]]{8})\x00([\x01-\x17]{4})\x00([\x1f-0]{4})\x00)re";

// Scans its tables through `scans`, which the run shares among its parts.
void randomize_shops(Run& run, TableScans& scans);
