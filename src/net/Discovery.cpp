/*
 * Builds and checks the UDP messages used to find games on the local network: a query that carries
 * a nonce, and a reply that carries the nonce back with a listing of one game. Both share a
 * 10-byte header of magic bytes, version, kind and nonce, and every multi-byte number is
 * little-endian. Parsers reject short, malformed or out-of-range input and write their outputs
 * only on success. DiscoveryRateLimit caps how many answers each source gets per second, within a
 * table of at most kSources senders.
 */
#include "Discovery.h"

#include <iterator>

namespace {

constexpr std::uint8_t kMagic[4] = {'Z', 'D', 'I', 'S'};
constexpr std::uint8_t kKindQuery = 1;
constexpr std::uint8_t kKindReply = 2;
// 4 magic bytes, 1 version byte, 1 kind byte and a 4-byte nonce.
constexpr std::size_t kHeaderSize = 10;  // magic, version, kind, nonce
constexpr int kMaxPlayers = 4;
constexpr int kMaxFreeSlots = 3;

void putU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    // Low byte first: 0x1234 goes out as 0x34, 0x12.
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
    }
}

std::uint16_t getU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t getU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void putHeader(std::vector<std::uint8_t>& out, std::uint8_t kind, std::uint32_t nonce) {
    out.insert(out.end(), kMagic, kMagic + 4);
    out.push_back(kDiscoveryVersion);
    out.push_back(kind);
    putU32(out, nonce);
}

// Magic, a version from the first on and the kind; the nonce when it fits.
bool readHeader(const std::uint8_t* data, std::size_t size, std::uint8_t kind,
                std::uint32_t& nonce) {
    if (data == nullptr || size < kHeaderSize) {
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        if (data[i] != kMagic[i]) {
            return false;
        }
    }
    // Any version from 1 on is accepted, so the header passes for newer senders too.
    if (data[4] < 1 || data[5] != kind) {
        return false;
    }
    nonce = getU32(data + 6);
    return true;
}

bool nameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_';
}

}  // namespace

std::vector<std::uint8_t> encodeDiscoveryQuery(std::uint32_t nonce) {
    std::vector<std::uint8_t> out;
    putHeader(out, kKindQuery, nonce);
    // The query is padded with zeros to its full fixed size.
    out.resize(kDiscoveryQuerySize, 0);
    return out;
}

bool parseDiscoveryQuery(const std::uint8_t* data, std::size_t size, std::uint32_t& nonce) {
    std::uint32_t read = 0;
    if (size < kDiscoveryQuerySize || !readHeader(data, size, kKindQuery, read)) {
        return false;
    }
    nonce = read;
    return true;
}

std::vector<std::uint8_t> encodeDiscoveryReply(const GameListing& listing, std::uint32_t nonce) {
    // The name is cut and cleaned before sending, so its length fits the single length byte
    // written below.
    const std::string name = hostNameForListing(listing.name);
    std::vector<std::uint8_t> out;
    putHeader(out, kKindReply, nonce);
    putU32(out, listing.instance);
    putU16(out, listing.port);
    out.push_back(listing.protocols);
    putU16(out, listing.rules);
    out.push_back(listing.players);
    out.push_back(listing.freeSlots);
    out.push_back(listing.watcherRoom);
    out.push_back(static_cast<std::uint8_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    return out;
}

bool parseDiscoveryReply(const std::uint8_t* data, std::size_t size, std::uint32_t& nonce,
                         GameListing& listing) {
    std::uint32_t readNonce = 0;
    if (size < kDiscoveryReplyFixed || size > kDiscoveryQuerySize ||
        !readHeader(data, size, kKindReply, readNonce)) {
        return false;
    }
    // After the header come instance (4 bytes), port (2), protocols (1), rules (2), players, free
    // slots and watcher room (1 each), then the name's length (1), 13 bytes in all before the
    // name.
    const std::uint8_t* p = data + kHeaderSize;
    GameListing read;
    read.instance = getU32(p);
    read.port = getU16(p + 4);
    read.protocols = p[6];
    read.rules = getU16(p + 7);
    read.players = p[9];
    read.freeSlots = p[10];
    read.watcherRoom = p[11];
    const std::size_t nameSize = p[12];
    p += 13;
    // Port and protocols must be nonzero, and players plus free slots may not pass 4: 3 players
    // with 2 free slots is rejected. The name may not be longer than the bytes left after
    // kDiscoveryReplyFixed.
    if (read.port == 0 || read.protocols == 0 || read.players > kMaxPlayers ||
        read.freeSlots > kMaxFreeSlots || read.players + read.freeSlots > kMaxPlayers ||
        nameSize > kDiscoveryMaxName || nameSize > size - kDiscoveryReplyFixed) {
        return false;
    }
    read.name.assign(reinterpret_cast<const char*>(p), nameSize);
    // A name with any character outside letters, digits, '.', '-' and '_' rejects the whole reply
    // instead of being cleaned.
    for (const char c : read.name) {
        if (!nameChar(c)) {
            return false;
        }
    }
    nonce = readNonce;
    listing = std::move(read);
    return true;
}

std::string hostNameForListing(const std::string& raw) {
    // Cut to kDiscoveryMaxName bytes, then each other byte becomes '-': "my game!" turns into
    // "my-game-".
    std::string name = raw.substr(0, kDiscoveryMaxName);
    for (char& c : name) {
        c = nameChar(c) ? c : '-';
    }
    return name;
}

bool DiscoveryRateLimit::allow(std::uint32_t source, std::int64_t nowMs) {
    constexpr std::int64_t kWindowMs = 1000;
    auto it = mSources.find(source);
    if (it == mSources.end()) {
        // With the table full, sources idle for at least a second are dropped; if none can be
        // dropped, a new source is refused.
        if (mSources.size() >= kSources) {
            for (auto old = mSources.begin(); old != mSources.end();) {
                old = nowMs - old->second.last >= kWindowMs ? mSources.erase(old) : std::next(old);
            }
            if (mSources.size() >= kSources) {
                return false;
            }
        }
        it = mSources.emplace(source, Recent()).first;
    }
    Recent& recent = it->second;
    // The ring's next entry is the oldest of the last kPerSecond answers.
    if (recent.count == kPerSecond && nowMs - recent.times[recent.next] < kWindowMs) {
        return false;
    }
    recent.times[recent.next] = nowMs;
    recent.next = (recent.next + 1) % kPerSecond;
    // The count stops at kPerSecond, which marks the ring as full.
    recent.count = recent.count < kPerSecond ? recent.count + 1 : kPerSecond;
    recent.last = nowMs;
    return true;
}
