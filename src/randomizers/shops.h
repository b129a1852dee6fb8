// Weapon, item and magic shops: the stock of every shop.
#pragma once

#include <string_view>

struct Run;

inline constexpr std::string_view weapon_shop_pattern =
    R"re(([\x01-C]{1,10})\x00([\x01-(]{1,10})\x00)re";
inline constexpr std::string_view item_shop_pattern =
    R"re(([\x01-1]{8,9}?)[\x00])re";
inline constexpr std::string_view magic_shop_pattern =
    R"re(([8-\]]{8})\x00([\x01-\x17]{4})\x00([\x1f-0]{4})\x00)re";

void randomize_shops(Run& run);
