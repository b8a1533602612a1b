#pragma once
// How a game is played: alone at this machine, hosting others, or joined to
// a host. The command line picks it, the engine runs it, the head-up line
// names it.

#include <cstdint>

// Where a server listens and a client connects unless told otherwise.
constexpr std::uint16_t kDefaultNetPort = 6779;

enum NetMode : int {
    NET_MODE_LOCAL = 0,
    NET_MODE_SERVER = 1,
    NET_MODE_CLIENT = 2,
};
