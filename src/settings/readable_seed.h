// Seeds made for the player: readable ones that people can read out and
// type, two words of the check code's list and a number ("amber-falcon-42"),
// for a front end's "new seed" button; and the time seed that an empty seed
// stands for. Any text stays a valid seed.
#pragma once

#include <cstdint>
#include <string>

// A fresh seed from the system's source of randomness.
std::string new_readable_seed();

// The seed that 32 random bits give: a word from each of the two low bytes,
// then 1 to 99 from the rest.
std::string readable_seed(std::uint32_t random_bits);

// The current time in seconds since the epoch, as its shortest decimal text.
std::string time_seed_text();
