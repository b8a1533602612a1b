#pragma once
// An update as the change against an earlier one the client already holds.
// Both ends keep updates in their compared form: the encoded payload
// (WorldUpdate.h) with lastInput zeroed and every clock that runs with the
// tick (bomb fuses, flame times, the arena's round clock) turned into the
// tick it stands for, so a board where nothing happens but time compares
// equal from one tick to the next. A delta lists where the compared form of
// the new update differs from the base's; applied to the same base it gives
// back the new payload byte for byte, which then goes through the update's
// own decoder.
//
// Delta payload (little-endian): base tick u32, lastInput u32, length u16 of
// the new payload, then runs up to the end: skip, count (each a varint of at
// most 3 bytes, 7 bits a byte, low bits first) and count bytes. A run keeps
// skip bytes of the base and replaces the next count; the rest after the
// last run is the base's.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "WorldUpdate.h"

constexpr std::size_t kWorldDeltaHeaderSize = 10;
// Largest delta: every byte of the largest update replaced, as runs of
// literal bytes split by the encoder at most once per 2^21 bytes.
constexpr std::size_t kWorldDeltaMaxSize = kWorldDeltaHeaderSize + 6 + kWorldUpdateMaxSize;

// An encoded payload in compared form and back; lastInput is zeroed one way
// and left alone the other. A payload too short for its own counts is only
// changed as far as it reaches.
void toComparedForm(std::vector<std::uint8_t>& payload);
void fromComparedForm(std::vector<std::uint8_t>& payload);

// The tick an encoded payload (either form) carries; 0 when too short.
std::uint32_t payloadTick(const std::vector<std::uint8_t>& payload);

// The delta that turns base into next, both in compared form.
void encodeWorldDelta(std::uint32_t baseTick, std::uint32_t lastInput,
                      const std::vector<std::uint8_t>& base, const std::vector<std::uint8_t>& next,
                      std::vector<std::uint8_t>& out);

// The base tick a delta payload names; false when it is too short.
bool worldDeltaBase(const std::uint8_t* delta, std::size_t n, std::uint32_t& baseTick);

// Applies a delta to its base (compared form): out gets the new payload in
// compared form and lastInput the delta's. False, with out untouched, when
// the delta reaches past either payload, its length is over the update's
// limit or a varint is malformed.
bool applyWorldDelta(const std::vector<std::uint8_t>& base, const std::uint8_t* delta,
                     std::size_t n, std::vector<std::uint8_t>& out, std::uint32_t& lastInput);
