#pragma once
// The version of the game's rules: two programs whose steps of one world can
// come out differently must not play together over the second network
// protocol. Raise it with every change to the step, the board or the ants.

constexpr int kRulesVersion = 1;
