#pragma once
// The simulator's command line.

#include <cstdint>
#include <string>

#include "AiLevel.h"

struct SimOptions {
    int rounds = 100;
    uint32_t seed = 1;
    int capMs = 180000;
    int stepMs = 16;
    int jobs = 1;
    bool quiet = false;
    std::string script;
    bool rotate = true;
    bool scriptSlots[4] = {false, false, false, false};
    int suddenDeathMs = 0;
    std::string recordDir;
    std::string verifyReplay;
    AiLevel level = AiLevel::Normal;
    bool rotateLevel = false;
    AiLevel rotatingLevel = AiLevel::Normal;
};

// Fills opt from the arguments; on a bad call prints the usage text to
// stderr and returns false.
bool parseSimArgs(int argc, char** argv, SimOptions& opt);
