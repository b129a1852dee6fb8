// Text from the game data and from the player (names, the seed, the archive's
// name) is bytes, not UTF-8: a name may hold any byte and a seed anything
// typed. The page and the spoiler file must still be valid UTF-8, so every
// such text goes through these. An invalid sequence becomes U+FFFD, one for
// each maximal part of a sequence that could have been valid, as browsers and
// Python decode it.
#pragma once

#include <string>
#include <string_view>

#include "base/text_codes.h"

// The bytes as HTML text, fit for an element or a quoted attribute: & < > " '
// as entities; control characters (C0, DEL and C1) shown as \xNN of their
// bytes, since HTML forbids them and they would be invisible anyway.
void append_html_text(std::string& out, std::string_view bytes);
std::string html_text(std::string_view bytes);

// JSON strings: json_string (base/text_codes.h), the same rule.
