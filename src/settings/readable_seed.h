// Seeds that people can read out and type: two words of the check code's
// list and a number, "amber-falcon-42". A front end's "new seed" button asks
// for one; any text stays a valid seed.
#pragma once

#include <cstdint>
#include <string>

// A fresh seed from the system's source of randomness.
std::string new_readable_seed();

// The seed that 32 random bits give: a word from each of the two low bytes,
// then 1 to 99 from the rest.
std::string readable_seed(std::uint32_t random_bits);
