// The answers of one run: which areas to randomize and how strongly, the price
// floor, exploits, the seed and the change log. Filled by the questions,
// clamped per enabled area, then only read.
#pragma once

#include <cstdint>
#include <string>

#include "data/draws.h"

struct Console;

struct RunOptions {
    bool bRANDOM_EQUIP = false;
    bool bSTATSHUFFLE_EQUIP = false;
    double fMULTIPLIER_EQUIP = 0.0;
    double fSTRENGTH_EQATTACK = 0.0;
    double fSTRENGTH_EQDEFENSE = 0.0;
    double fSTRENGTH_EQMISC = 0.0;

    bool bRANDOM_MAGIC = false;
    bool bSTATSHUFFLE_MAGIC = false;
    double fMULTIPLIER_MAGIC = 0.0;
    double fSTRENGTH_MGATTACK = 0.0;
    double fSTRENGTH_MGDEFENSE = 0.0;
    double fSTRENGTH_MGFIELD = 0.0;

    bool bRANDOM_CLASS = false;
    bool bSTATSHUFFLE_CLASS = false;
    double fMULTIPLIER_CLASS = 0.0;
    double fSTRENGTH_CBASE = 0.0;
    double fSTRENGTH_CLEVELUP = 0.0;
    double fSTRENGTH_CSALARY = 0.0;
    double fSTRENGTH_CCAPACITY = 0.0;

    bool bRANDOM_MONSTER = false;
    bool bSTATSHUFFLE_MONSTER = false;
    double fMULTIPLIER_MONSTER = 0.0;
    double fSTRENGTH_MONBASE = 0.0;

    bool bRANDOM_CONSUME = false;
    bool bRANDOM_SHOPS = false;
    bool bRANDOM_DROPS = false;

    bool bRANDOM_PRICES = false;
    std::int64_t iMINIMUM_VALUE = 0;
    double fSTRENGTH_VALUES = 0.0;
    bool bSTATSHUFFLE_CONSUME = false;

    bool bEXPLOITS = false;
    std::string sSEED;
    bool bOUTPUTLOG = false;
};

// Asks the run's questions in order, skipping the follow-ups of disabled
// areas; an empty seed becomes the time seed.
RunOptions ask_run_options(Console& console);

// The current time in seconds since the epoch, as its shortest decimal text.
std::string time_seed_text();

void clamp_price_settings(RunOptions& options);
void clamp_equipment_settings(RunOptions& options);
void clamp_magic_settings(RunOptions& options);
void clamp_class_settings(RunOptions& options);
void clamp_monster_settings(RunOptions& options);

// The settings the price rule reads.
PriceSettings price_settings(const RunOptions& options);
