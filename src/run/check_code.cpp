/*
 * Turns the leading bytes of a digest into words joined by hyphens. The overload that takes an
 * image gets the digest of the windows `which` selects and passes it to the digest overload, so
 * both spell the same digest alike. check_code_word reads the same list, so a byte looked up alone
 * gives the word it has inside a code. No state is kept: the text depends on the bytes and on the
 * order of WORDS alone.
 */
#include "run/check_code.h"

#include <array>
#include <string_view>

#include "files/table_record.h"

namespace {

// 256 short, plain words that are easy to read out and tell apart, in
// alphabetical order; a byte picks one. The list must never change: codes
// printed by earlier versions would no longer match.
constexpr std::array<std::string_view, 256> WORDS{
    "acorn", "acre", "amber", "anchor", "apple", "arrow", "aspen", "badge", "badger", "baker",
    "bamboo", "banjo", "barley", "basin", "beacon", "beaver", "bell", "berry", "bison", "blanket",
    "blossom", "bolt", "bonnet", "border", "bottle", "bramble", "breeze", "brick", "bridge",
    "brook", "bucket", "buffalo", "butter", "button", "cabbage", "cabin", "cactus", "camel",
    "candle", "canoe", "canyon", "carpet", "carrot", "castle", "cedar", "cellar", "chalk",
    "cherry", "chess", "chimney", "cider", "circle", "cliff", "clock", "cloud", "clover", "cobalt",
    "cobra", "comet", "copper", "coral", "cotton", "cradle", "crane", "crater", "cricket", "crown",
    "crystal", "cuckoo", "dagger", "daisy", "dancer", "delta", "desert", "diamond", "dolphin",
    "donkey", "dragon", "drum", "dune", "eagle", "easel", "echo", "elbow", "elder", "elm", "ember",
    "engine", "falcon", "feather", "fence", "fern", "fiddle", "field", "finch", "flame", "flint",
    "flute", "forest", "fossil", "fountain", "fox", "frost", "garden", "garnet", "gecko", "giant",
    "ginger", "glacier", "globe", "glove", "goblet", "goose", "granite", "grape", "gravel",
    "hammer", "harbor", "harp", "hazel", "heron", "hill", "honey", "hornet", "hound", "igloo",
    "island", "ivory", "jacket", "jasmine", "jewel", "jungle", "kayak", "kettle", "kitten",
    "ladder", "lagoon", "lantern", "lark", "lemon", "lily", "linen", "lizard", "lobster", "locket",
    "lotus", "magnet", "mango", "maple", "marble", "meadow", "melon", "mirror", "mitten", "moose",
    "moss", "mountain", "mule", "nectar", "needle", "nest", "nickel", "noodle", "oak", "oasis",
    "ocean", "olive", "onion", "orbit", "orchard", "otter", "owl", "paddle", "panda", "parrot",
    "peach", "pebble", "pepper", "piano", "pigeon", "pillow", "pine", "planet", "plum", "pony",
    "poppy", "puddle", "pumpkin", "quail", "quartz", "quill", "rabbit", "raven", "reed", "ribbon",
    "river", "robin", "rocket", "rope", "saddle", "salmon", "sandal", "satin", "scarf", "shadow",
    "shell", "silver", "sparrow", "spider", "spoon", "spruce", "squid", "stable", "star", "stone",
    "storm", "straw", "sugar", "summit", "sunset", "swan", "table", "tangle", "teapot", "thistle",
    "thunder", "tiger", "timber", "toast", "tomato", "torch", "tower", "trumpet", "tulip",
    "tunnel", "turtle", "umbrella", "valley", "velvet", "violet", "wagon", "walnut", "walrus",
    "wand", "water", "whale", "wheat", "whistle", "willow", "window", "winter", "wizard", "wolf",
    "wool", "yarn", "zebra",
};

// Must not exceed the length of a digest, which check_code indexes without a check. A word carries
// 8 bits, so four words give 256^4 = 4,294,967,296 codes. Another count would change the text of
// every code.
constexpr std::size_t WORDS_IN_CODE = 4;

}  // namespace

// The bytes are used in digest order and may repeat a word: a digest that starts 0, 2, 1, 2 gives
// "acorn-amber-acre-amber".
std::string check_code(const Digest& tables_digest) {
    std::string code;
    for (std::size_t i = 0; i < WORDS_IN_CODE; ++i) {
        if (i > 0) code += '-';
        code += WORDS[tables_digest[i]];
    }
    return code;
}

// A byte is 0 to 255 and the list has 256 entries, so no range check is needed. The view points at
// static text and stays valid for the whole program.
std::string_view check_code_word(std::uint8_t byte) { return WORDS[byte]; }

std::string check_code(const GameImage& image, Bytes HeldWindow::*which) {
    return check_code(tables_digest(image, which));
}
