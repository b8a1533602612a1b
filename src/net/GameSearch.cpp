/*
 * Sends the discovery query and gathers the answers on one non-blocking UDP socket. The
 * constructor opens the socket with broadcast allowed and draws a random nonce. poll asks through
 * ask on its first call and every kAskEveryMs after, drains the socket through take, then drops
 * games not heard from for over kForgetMs. ask sends one query to each address broadcastTargets
 * gives. take keeps only replies that parse and echo this search's nonce, and merges them into
 * mGames through noteFoundGame; mGames is the list that both take and poll's pruning change.
 */
#include "GameSearch.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <random>

namespace {

constexpr std::uint32_t kLimitedBroadcast = 0xFFFFFFFFu;
constexpr std::uint32_t kLoopbackBroadcast = 0x7FFFFFFFu;  // 127.255.255.255

bool isLoopback(const std::string& host) {
    return host.rfind("127.", 0) == 0;
}

std::string dotted(std::uint32_t hostOrder) {
    in_addr a{};
    a.s_addr = htonl(hostOrder);
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

}  // namespace

bool noteFoundGame(std::vector<FoundGame>& games, const std::string& host,
                   const GameListing& listing, std::int64_t nowMs) {
    // A game is matched by instance and port, not by host, so one server heard through the
    // loopback broadcast and through a LAN broadcast stays one entry.
    for (FoundGame& game : games) {
        if (game.listing.instance == listing.instance && game.listing.port == listing.port) {
            const bool betterHost = isLoopback(game.host) && !isLoopback(host);
            // A reply that only refreshes heardMs is no change, so a poll that hears the same
            // games again reports false.
            const bool changed = betterHost || !(game.listing == listing);
            if (betterHost) {
                game.host = host;
            }
            game.listing = listing;
            game.heardMs = nowMs;
            return changed;
        }
    }
    games.push_back(FoundGame{host, listing, nowMs});
    return true;
}

GameSearch::GameSearch(std::uint16_t port) : mPort(port) {
    // If the socket can't be opened, mFd stays negative and poll returns false on every call.
    mFd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (mFd >= 0) {
        const int on = 1;
        ::setsockopt(mFd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    }
    // A reply counts only when it carries this nonce back.
    std::random_device random;
    mNonce = random();
}

GameSearch::~GameSearch() {
    if (mFd >= 0) {
        ::close(mFd);
    }
}

std::vector<std::uint32_t> GameSearch::broadcastTargets() {
    std::vector<std::uint32_t> targets;
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) == 0) {
        for (const ifaddrs* it = all; it != nullptr; it = it->ifa_next) {
            const bool usable = (it->ifa_flags & IFF_UP) != 0 &&
                                (it->ifa_flags & IFF_BROADCAST) != 0 && it->ifa_addr != nullptr &&
                                it->ifa_addr->sa_family == AF_INET && it->ifa_broadaddr != nullptr;
            if (usable) {
                targets.push_back(ntohl(
                    reinterpret_cast<const sockaddr_in*>(it->ifa_broadaddr)->sin_addr.s_addr));
            }
        }
        freeifaddrs(all);
    }
    targets.push_back(kLimitedBroadcast);
    targets.push_back(kLoopbackBroadcast);
    std::vector<std::uint32_t> once;
    for (const std::uint32_t t : targets) {
        if (std::find(once.begin(), once.end(), t) == once.end()) {
            once.push_back(t);
        }
    }
    return once;
}

void GameSearch::ask() {
    const std::vector<std::uint8_t> query = encodeDiscoveryQuery(mNonce);
    for (const std::uint32_t target : broadcastTargets()) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(mPort);
        to.sin_addr.s_addr = htonl(target);
        // A target without a route (the limited broadcast on a machine
        // without a network) fails alone.
        ::sendto(mFd, query.data(), query.size(), MSG_DONTWAIT,
                 reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
}

bool GameSearch::take(std::int64_t nowMs) {
    bool changed = false;
    // One byte more than a query, so a datagram of 129 or more bytes arrives with n above
    // kDiscoveryQuerySize, and parseDiscoveryReply refuses it as longer than a query instead of
    // seeing it cut to 128.
    std::uint8_t buffer[kDiscoveryQuerySize + 1];
    for (;;) {
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        const ssize_t n = ::recvfrom(mFd, buffer, sizeof buffer, MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&from), &fromSize);
        if (n < 0) {
            break;
        }
        std::uint32_t nonce = 0;
        GameListing listing;
        if (parseDiscoveryReply(buffer, static_cast<std::size_t>(n), nonce, listing) &&
            nonce == mNonce) {
            // noteFoundGame comes first, so it runs for every reply even after changed is already
            // true.
            changed = noteFoundGame(mGames, dotted(ntohl(from.sin_addr.s_addr)), listing, nowMs) ||
                      changed;
        }
    }
    return changed;
}

bool GameSearch::poll(std::int64_t nowMs) {
    if (mFd < 0) {
        return false;
    }
    // The first call asks at once, whatever nowMs is; after that, a query sent at 1000 means the
    // next one goes at 3000.
    if (!mAsked || nowMs - mAskedMs >= kAskEveryMs) {
        ask();
        mAsked = true;
        mAskedMs = nowMs;
    }
    bool changed = take(nowMs);
    // Runs after take, so a game heard in this poll has heardMs equal to nowMs. A game heard at
    // 1000 stays through 6000 and goes at 6001.
    const auto gone = std::remove_if(mGames.begin(), mGames.end(), [nowMs](const FoundGame& g) {
        return nowMs - g.heardMs > kForgetMs;
    });
    if (gone != mGames.end()) {
        mGames.erase(gone, mGames.end());
        changed = true;
    }
    return changed;
}
