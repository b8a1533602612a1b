#pragma once
// The second protocol's update: the complete world as the server has it
// after a tick, the match, the tick itself and the last input of the
// receiving client that the server applied. Positions travel as the floats'
// bits, fuses, owners, reach and burn times as they are, so a client's world
// after an update equals the server's bit for bit.
//
// Payload (little-endian), bounded by kWorldUpdateMaxSize:
//   tick u32, lastInput u32,
//   grid 22 x 30 u8 (row by row),
//   4 players: flags u8 (1 active, 2 alive, 4 computer plays, 8 bomb key held),
//              x f32, y f32, id i32, lives i32, reach i32, bomb limit i32, bombs laid i32,
//   sudden death: start i32, round ms i32, cells closed i32,
//   match: phase u8, wins to take i32, round i32, wins 4 x i32, took part u8 (bit per slot),
//          round winner i32, result ms i32,
//   bombs: count u8 (at most 32), each x u8, y u8, exploded u8, owner i32, reach i32, fuse i32,
//   flames: count u16 (at most kWorldUpdateMaxFlames), each x u8, y u8, remaining i32.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Match.h"
#include "World.h"

constexpr std::size_t kWorldUpdateMaxFlames = 4096;
constexpr std::size_t kWorldUpdateFixedSize = 4 + 4 + 660 + 4 * 29 + 12 + 34 + 1 + 2;
constexpr std::size_t kWorldUpdateBombSize = 15;
constexpr std::size_t kWorldUpdateFlameSize = 6;
constexpr std::size_t kWorldUpdateMaxSize = kWorldUpdateFixedSize +
                                            Map::kMaxBombs * kWorldUpdateBombSize +
                                            kWorldUpdateMaxFlames * kWorldUpdateFlameSize;
// Where lastInput lies, so one encoded update can be stamped per client.
constexpr std::size_t kWorldUpdateLastInputOffset = 4;

struct WorldUpdate {
    std::uint32_t tick = 0;
    std::uint32_t lastInput = 0;  // tick of the client's last applied input; 0 none
    World world;
    Match::State match;
};

// Appends the payload to out. Bombs past 32 and flames past the limit are
// left out (a board never holds them).
void encodeWorldUpdate(const WorldUpdate& update, std::vector<std::uint8_t>& out);

// Reads a payload of exactly n bytes. False, with out untouched, when the
// length does not match, a count is over its limit, a bomb or flame lies off
// the board, a bomb's reach is outside 0..255, or a clock or phase is out of
// range.
bool decodeWorldUpdate(const std::uint8_t* in, std::size_t n, WorldUpdate& out);

// Stamps an encoded payload with the receiving client's last applied input.
void stampLastInput(std::uint8_t* payload, std::uint32_t lastInput);
