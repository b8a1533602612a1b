#pragma once
// A client's search for games on the local network: one non-blocking UDP
// socket that broadcasts a query to the discovery port and takes the
// servers' replies whenever it is polled, so a frame loop never waits on it.
// The query goes to every interface's broadcast address, to the limited
// broadcast and to loopback's, so that a machine without a network still
// finds its own servers; one server heard by two routes is listed once.

#include <cstdint>
#include <string>
#include <vector>

#include "Discovery.h"

struct FoundGame {
    std::string host;  // the address it answered from, dotted
    GameListing listing;
    std::int64_t heardMs = 0;
    // "HOST:PORT", what the join screen and --connect take.
    std::string address() const { return host + ":" + std::to_string(listing.port); }
};

class GameSearch {
public:
    // A search asks again this often and forgets a game it has not heard
    // from for kForgetMs.
    static constexpr int kAskEveryMs = 2000;
    static constexpr int kForgetMs = 5000;

    explicit GameSearch(std::uint16_t port = kDiscoveryPort);
    ~GameSearch();
    GameSearch(const GameSearch&) = delete;
    GameSearch& operator=(const GameSearch&) = delete;

    // Takes the replies that came and asks again when due (the first call
    // asks at once); nowMs is any monotonic count. True when the list changed.
    bool poll(std::int64_t nowMs);
    // Games in the order they were first heard.
    const std::vector<FoundGame>& games() const { return mGames; }
    // The socket, for a caller that waits for replies; -1 when it could not be opened.
    int fd() const { return mFd; }

    // Where the query goes: the broadcast address of every interface that
    // has one, 255.255.255.255 and 127.255.255.255, each once, host order.
    static std::vector<std::uint32_t> broadcastTargets();

private:
    void ask();
    bool take(std::int64_t nowMs);

    std::uint16_t mPort;
    int mFd = -1;
    std::uint32_t mNonce = 0;
    std::int64_t mAskedMs = 0;
    bool mAsked = false;
    std::vector<FoundGame> mGames;
};

// Adds a reply heard from host at nowMs to the list, or refreshes the game
// it names (the same instance and port); a loopback address gives way to
// another. True when the list changed.
bool noteFoundGame(std::vector<FoundGame>& games, const std::string& host,
                   const GameListing& listing, std::int64_t nowMs);
