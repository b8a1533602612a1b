// A datagram on the discovery port, read as a query and as a reply: neither
// reader goes past the bytes, a reply that reads is one a server could have
// sent (written again it reads the same and fits any query), and no
// accepted reply is larger than a query.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Discovery.h"
#include "FuzzTimeLimit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzTimeLimit timeLimit;
    // A copy of exactly the size, so that a read past it is caught.
    const std::vector<std::uint8_t> bytes(data, data + size);
    std::uint32_t nonce = 0;
    if (parseDiscoveryQuery(bytes.data(), bytes.size(), nonce) && size < kDiscoveryQuerySize) {
        std::abort();
    }
    GameListing listing;
    if (!parseDiscoveryReply(bytes.data(), bytes.size(), nonce, listing)) {
        return 0;
    }
    if (size > kDiscoveryQuerySize || listing.port == 0 ||
        listing.players + listing.freeSlots > 4 || listing.name.size() > kDiscoveryMaxName) {
        std::abort();
    }
    const std::vector<std::uint8_t> again = encodeDiscoveryReply(listing, nonce);
    std::uint32_t nonceAgain = 0;
    GameListing read;
    if (again.size() > kDiscoveryQuerySize ||
        !parseDiscoveryReply(again.data(), again.size(), nonceAgain, read) || !(read == listing) ||
        nonceAgain != nonce) {
        std::abort();
    }
    return 0;
}
