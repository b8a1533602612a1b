#pragma once
// Finding games on the local network: a client broadcasts a query to one
// fixed UDP port, every server on the network (several on one machine share
// the port) answers with what its game offers. Bytes only here, no sockets:
// the query's check, the reply's writer and parser, and the per-source limit
// on answers. Layout in docs/network.md.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// Every server listens here, whatever its game port.
constexpr std::uint16_t kDiscoveryPort = 6780;
constexpr std::uint8_t kDiscoveryVersion = 1;
// A query is padded to this size, at least the largest reply, so that an
// answer never carries more bytes than the question that asked for it.
constexpr std::size_t kDiscoveryQuerySize = 128;
constexpr std::size_t kDiscoveryMaxName = 63;
// Header and fixed fields of a reply, before the name.
constexpr std::size_t kDiscoveryReplyFixed = 23;
constexpr std::size_t kDiscoveryMaxReply = kDiscoveryReplyFixed + kDiscoveryMaxName;
static_assert(kDiscoveryMaxReply <= kDiscoveryQuerySize, "a reply never outgrows its query");

// The protocols a server speaks, as bits of GameListing::protocols.
enum DiscoveryProtocols : std::uint8_t { kSpeaksFirst = 0x01, kSpeaksSecond = 0x02 };

// What a server tells a searching client.
struct GameListing {
    std::uint32_t instance = 0;  // drawn at the server's start: one game seen by two routes
    std::uint16_t port = 0;      // the game's TCP port
    std::uint8_t protocols = 0;  // DiscoveryProtocols
    std::uint16_t rules = 0;     // the rules version of the second protocol
    std::uint8_t players = 0;    // people in the game, the host at its screen included
    std::uint8_t freeSlots = 0;  // slots a joining player gets
    std::uint8_t watcherRoom = 0;
    std::string name;  // the host's name: letters, digits, '.', '-', '_'
    bool operator==(const GameListing& o) const {
        return instance == o.instance && port == o.port && protocols == o.protocols &&
               rules == o.rules && players == o.players && freeSlots == o.freeSlots &&
               watcherRoom == o.watcherRoom && name == o.name;
    }
};

std::vector<std::uint8_t> encodeDiscoveryQuery(std::uint32_t nonce);
// True for a query worth answering: the magic, a known kind, any version
// from the first on, and at least kDiscoveryQuerySize bytes.
bool parseDiscoveryQuery(const std::uint8_t* data, std::size_t size, std::uint32_t& nonce);

// The name is cut to what a listing may carry (see hostNameForListing).
std::vector<std::uint8_t> encodeDiscoveryReply(const GameListing& listing, std::uint32_t nonce);
// False for anything that is no reply of version 1 or later (a later one may
// append fields), is cut short, longer than a query, or holds a value out of
// range: port 0, no protocol, more than 4 players or 3 free slots, a name
// too long or with other characters.
bool parseDiscoveryReply(const std::uint8_t* data, std::size_t size, std::uint32_t& nonce,
                         GameListing& listing);

// A host name as a listing carries it: other characters become '-', cut to
// kDiscoveryMaxName.
std::string hostNameForListing(const std::string& raw);

// At most kPerSecond answers to one source address in any second; at most
// kSources sources are followed at once, and a new one beyond them is not
// answered until an old one has been quiet for a second.
class DiscoveryRateLimit {
public:
    static constexpr int kPerSecond = 10;
    static constexpr std::size_t kSources = 256;

    // True when a query from source at nowMs (any monotonic count) may be answered.
    bool allow(std::uint32_t source, std::int64_t nowMs);

private:
    struct Recent {
        std::array<std::int64_t, kPerSecond> times{};  // of the last answers, a ring
        std::size_t next = 0;
        int count = 0;
        std::int64_t last = 0;
    };
    std::unordered_map<std::uint32_t, Recent> mSources;
};
