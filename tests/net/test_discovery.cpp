// Finding games on the network: the query's and the reply's bytes, the limit
// on answers per source, and servers on one machine answering a broadcast
// search together.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Discovery.h"
#include "GameSearch.h"
#include "NetServer.h"
#include "NetTestSupport.h"

namespace {

// Every field is set to a value the parser accepts, with players plus free slots at 3.
GameListing sampleListing() {
    GameListing l;
    l.instance = 0xA1B2C3D4;
    l.port = 6790;
    l.protocols = kSpeaksFirst | kSpeaksSecond;
    l.rules = 1;
    l.players = 2;
    l.freeSlots = 1;
    l.watcherRoom = 16;
    l.name = "keller-pc";
    return l;
}

using Bytes = std::vector<std::uint8_t>;

// Reports only whether parsing succeeds. The nonce and the listing are discarded.
bool parses(const Bytes& bytes) {
    std::uint32_t nonce = 0;
    GameListing listing;
    return parseDiscoveryReply(bytes.data(), bytes.size(), nonce, listing);
}

TEST(DiscoveryReply, ReadsBackWhatWasWrittenWithItsNonce) {
    const GameListing sent = sampleListing();
    const Bytes bytes = encodeDiscoveryReply(sent, 77);
    std::uint32_t nonce = 0;
    GameListing read;
    ASSERT_TRUE(parseDiscoveryReply(bytes.data(), bytes.size(), nonce, read));
    EXPECT_EQ(nonce, 77u);
    EXPECT_EQ(read, sent);

    GameListing longName = sent;
    // The 101-byte name is cut to kDiscoveryMaxName when encoded, which drops its trailing space.
    // The reply is then exactly kDiscoveryMaxReply bytes and still no larger than a query, so an
    // answer never sends more bytes than the query that asked for it.
    longName.name = std::string(100, 'x') + " ";
    const Bytes longest = encodeDiscoveryReply(longName, 1);
    EXPECT_EQ(longest.size(), kDiscoveryMaxReply);
    EXPECT_LE(longest.size(), encodeDiscoveryQuery(1).size()) << "no answer outgrows its query";
    ASSERT_TRUE(parseDiscoveryReply(longest.data(), longest.size(), nonce, read));
    EXPECT_EQ(read.name, std::string(kDiscoveryMaxName, 'x'));
}

TEST(DiscoveryReply, RefusesWhatIsNoReplyOrOutOfRange) {
    const Bytes good = encodeDiscoveryReply(sampleListing(), 5);
    // A reply is a fixed part whose last byte gives the name's length, followed by the name bytes.
    const std::size_t nameAt = kDiscoveryReplyFixed - 1;  // the name's length byte
    struct Case {
        const char* what;
        std::function<void(Bytes&)> spoil;
    };
    // Offsets as the labels give them: the magic from 0, version at 4, kind at 5, port in 14 and
    // 15, protocol flags at 16, players at 19 and free slots at 20. Players plus free slots may
    // not exceed 4.
    const std::vector<Case> cases = {
        {"wrong magic", [](Bytes& b) { b[0] = 'X'; }},
        {"version 0", [](Bytes& b) { b[4] = 0; }},
        {"a query's kind", [](Bytes& b) { b[5] = 1; }},
        {"port 0", [](Bytes& b) { b[14] = b[15] = 0; }},
        {"no protocol", [](Bytes& b) { b[16] = 0; }},
        {"5 players", [](Bytes& b) { b[19] = 5; }},
        {"4 free slots", [](Bytes& b) { b[20] = 4; }},
        {"players and free beyond 4", [](Bytes& b) { b[19] = 2, b[20] = 3; }},
        {"name longer than the bytes", [nameAt](Bytes& b) { b[nameAt] += 1; }},
        {"name over 63 bytes",
         [nameAt](Bytes& b) {
             b.resize(kDiscoveryReplyFixed + 64, 'a');
             b[nameAt] = 64;
         }},
        {"a space in the name", [](Bytes& b) { b[kDiscoveryReplyFixed + 2] = ' '; }},
        {"a control byte in the name", [](Bytes& b) { b[kDiscoveryReplyFixed] = '\n'; }},
        {"longer than a query", [](Bytes& b) { b.resize(kDiscoveryQuerySize + 1, 0); }},
    };
    ASSERT_TRUE(parses(good));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes spoiled = good;
        c.spoil(spoiled);
        EXPECT_FALSE(parses(spoiled));
    }
    // Every prefix shorter than the full reply, down to empty, is refused.
    for (std::size_t size = 0; size < good.size(); ++size) {
        SCOPED_TRACE(size);
        EXPECT_FALSE(parses(Bytes(good.begin(), good.begin() + static_cast<long>(size))));
    }
    EXPECT_FALSE(parses(encodeDiscoveryQuery(5)));
    std::uint32_t nonce = 0;
    GameListing listing;
    // A null pointer with size 0 is refused rather than read.
    EXPECT_FALSE(parseDiscoveryReply(nullptr, 0, nonce, listing));
}

TEST(DiscoveryReply, ALaterVersionWithMoreFieldsIsReadForWhatItShares) {
    // A higher version with four trailing bytes still parses. The fields it shares read the same,
    // and the extra bytes are ignored.
    Bytes later = encodeDiscoveryReply(sampleListing(), 9);
    later[4] = 2;
    later.insert(later.end(), {1, 2, 3, 4});
    std::uint32_t nonce = 0;
    GameListing read;
    ASSERT_TRUE(parseDiscoveryReply(later.data(), later.size(), nonce, read));
    EXPECT_EQ(read, sampleListing());
}

TEST(DiscoveryQuery, IsAnsweredOnlyWhenPaddedToItsFullSize) {
    const Bytes query = encodeDiscoveryQuery(0xDEADBEEF);
    ASSERT_EQ(query.size(), kDiscoveryQuerySize);
    std::uint32_t nonce = 0;
    EXPECT_TRUE(parseDiscoveryQuery(query.data(), query.size(), nonce));
    EXPECT_EQ(nonce, 0xDEADBEEFu);
    // A query must be exactly kDiscoveryQuerySize bytes. A reply padded to that size is refused as
    // well, by its kind.
    EXPECT_FALSE(parseDiscoveryQuery(query.data(), query.size() - 1, nonce)) << "short";
    Bytes wrong = query;
    wrong[3] = 'X';
    EXPECT_FALSE(parseDiscoveryQuery(wrong.data(), wrong.size(), nonce)) << "magic";
    Bytes reply = encodeDiscoveryReply(sampleListing(), 1);
    reply.resize(kDiscoveryQuerySize, 0);
    EXPECT_FALSE(parseDiscoveryQuery(reply.data(), reply.size(), nonce)) << "a reply";
}

TEST(DiscoveryHostName, KeepsHostNameCharactersAndCutsTheRest) {
    // Bytes outside the host-name characters each become '-', so a two-byte letter gives two
    // dashes. 80 characters are cut to kDiscoveryMaxName.
    EXPECT_EQ(hostNameForListing("box.local"), "box.local");
    EXPECT_EQ(hostNameForListing("Jörg's PC"), "J--rg-s-PC");
    EXPECT_EQ(hostNameForListing(std::string(80, 'a')).size(), kDiscoveryMaxName);
}

TEST(DiscoveryRateLimit, AnswersTenASecondPerSource) {
    DiscoveryRateLimit limit;
    const std::uint32_t a = 0x0A000001;
    const std::uint32_t b = 0x0A000002;
    // An answer counts against its source for 1000 ms. Ten answers at 1000 to 1090 fill the
    // window. At 1999 the first is 999 ms old and still counts. At 2000 it is 1000 ms old and
    // drops out, freeing one place. At 2005 the one from 1010 is only 995 ms old, and at 2010 it
    // too drops out.
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(limit.allow(a, 1000 + i * 10)) << i;
    }
    EXPECT_FALSE(limit.allow(a, 1100)) << "the eleventh in the same second";
    EXPECT_TRUE(limit.allow(b, 1100)) << "another source has its own";
    EXPECT_FALSE(limit.allow(a, 1999));
    EXPECT_TRUE(limit.allow(a, 2000)) << "the first answer is a second old";
    EXPECT_FALSE(limit.allow(a, 2005)) << "the second one is not yet";
    EXPECT_TRUE(limit.allow(a, 2010));

    // Steady asking at 20 a second gets 10 of them.
    DiscoveryRateLimit steady;
    // A hundred asks 50 ms apart span 5000 ms. At 10 answers a second that makes 50.
    int answered = 0;
    for (int t = 0; t < 5000; t += 50) {
        answered += steady.allow(a, t) ? 1 : 0;
    }
    EXPECT_EQ(answered, 50);
}

TEST(DiscoveryRateLimit, ManySourcesDoNotCrowdOutTheLimit) {
    DiscoveryRateLimit limit;
    // The table tracks kSources sources. A new one finds no room while every entry was heard 10 ms
    // ago. At 1000 ms the old entries are a second old and one gives way.
    for (std::uint32_t s = 0; s < DiscoveryRateLimit::kSources; ++s) {
        ASSERT_TRUE(limit.allow(s, 0));
    }
    EXPECT_FALSE(limit.allow(0xFFFF0000, 10)) << "no room while all are fresh";
    EXPECT_TRUE(limit.allow(0xFFFF0000, 1000)) << "the quiet ones make room";
}

TEST(FoundGames, OneGameHeardByTwoRoutesIsListedOnceByItsNetworkAddress) {
    std::vector<FoundGame> games;
    const GameListing one = sampleListing();
    GameListing other = sampleListing();
    other.port = 6791;
    // Both the loopback and the network address report the same game. The second note replaces the
    // address instead of adding an entry, so a later loopback note changes nothing and returns
    // false. Another port is another game. A change in free slots updates the entry and returns
    // true.
    EXPECT_TRUE(noteFoundGame(games, "127.0.0.1", one, 10));
    EXPECT_TRUE(noteFoundGame(games, "192.168.1.5", one, 11));
    EXPECT_FALSE(noteFoundGame(games, "127.0.0.1", one, 12)) << "the loopback route adds nothing";
    EXPECT_TRUE(noteFoundGame(games, "192.168.1.5", other, 13));
    ASSERT_EQ(games.size(), 2u);
    EXPECT_EQ(games[0].address(), "192.168.1.5:6790");
    EXPECT_EQ(games[1].address(), "192.168.1.5:6791");
    GameListing fuller = one;
    fuller.freeSlots = 0;
    EXPECT_TRUE(noteFoundGame(games, "192.168.1.5", fuller, 14));
    EXPECT_EQ(games[0].listing.freeSlots, 0);
}

// A UDP port nobody uses now, for servers that answer searches there.
std::uint16_t freeUdpPort() {
    // Binds a UDP socket to port 0, reads back the port the system picked and closes the socket
    // again.
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t size = sizeof at;
    ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size);
    ::close(fd);
    return ntohs(at.sin_port);
}

std::int64_t msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

// Searches until both ports are listed or the time is up.
std::vector<FoundGame> searchFor(GameSearch& search, std::uint16_t a, std::uint16_t b,
                                 int patienceMs) {
    // poll is given the milliseconds since the start as its clock. The loop ends once both ports
    // are listed or the patience is used up, sleeping 5 ms between rounds.
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        search.poll(msSince(start));
        int seen = 0;
        for (const FoundGame& game : search.games()) {
            seen += game.listing.port == a || game.listing.port == b ? 1 : 0;
        }
        if (seen == 2 || msSince(start) > patienceMs) {
            return search.games();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

TEST(DiscoveryServers, TwoServersOnOneMachineBothAnswerABroadcastSearch) {
    const std::uint16_t discovery = freeUdpPort();
    NetServer first(0);
    NetServer second(0);
    // Both servers use the same discovery port, so one broadcast search has to reach both. Only
    // the first has its host playing.
    first.setDiscoveryPort(discovery);
    second.setDiscoveryPort(discovery);
    first.setHostPlays(true);
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(second.start());

    // The join is acknowledged before searching, so the second server's listing already counts the
    // joined client.
    nettest::RawPeer joined;
    ASSERT_TRUE(joined.connect(second.port()));
    ASSERT_TRUE(joined.hello(0));
    ASSERT_EQ(joined.readAck().ok, 1);

    GameSearch search(discovery);
    const auto start = std::chrono::steady_clock::now();
    // The search must finish within its 1000 ms. The two answers carry different instances.
    const std::vector<FoundGame> games = searchFor(search, first.port(), second.port(), 1000);
    EXPECT_LT(msSince(start), 1000);
    const FoundGame* a = nullptr;
    const FoundGame* b = nullptr;
    for (const FoundGame& game : games) {
        a = game.listing.port == first.port() ? &game : a;
        b = game.listing.port == second.port() ? &game : b;
    }
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->listing.players, 1) << "the host at its screen";
    EXPECT_EQ(a->listing.freeSlots, 3);
    EXPECT_EQ(b->listing.players, 1) << "the joined client";
    EXPECT_EQ(b->listing.freeSlots, 2);
    EXPECT_EQ(a->listing.protocols, kSpeaksFirst | kSpeaksSecond);
    EXPECT_EQ(a->listing.watcherRoom, NetServer::kMaxWatchers);
    EXPECT_NE(a->listing.instance, b->listing.instance);
}

// Sends datagrams to the discovery port over loopback and counts the answers.
class Asker {
public:
    // The 200 ms receive timeout makes recv fail after 200 ms without a datagram, which ends the
    // count in answers().
    Asker() : mFd(::socket(AF_INET, SOCK_DGRAM, 0)) {
        timeval wait{0, 200000};
        ::setsockopt(mFd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    }
    ~Asker() { ::close(mFd); }
    void send(const Bytes& bytes, std::uint16_t port) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::sendto(mFd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    // Answers until none comes for 200 ms.
    int answers() {
        int count = 0;
        std::uint8_t buffer[512];
        while (::recv(mFd, buffer, sizeof buffer, 0) > 0) {
            ++count;
        }
        return count;
    }

private:
    int mFd;
};

TEST(DiscoveryServers, AnswersNoShortQueryAndTenASecondFromOneSource) {
    const std::uint16_t discovery = freeUdpPort();
    NetServer server(0);
    server.setDiscoveryPort(discovery);
    ASSERT_TRUE(server.start());
    Asker asker;
    Bytes shortQuery = encodeDiscoveryQuery(1);
    // A query cut to the reply's fixed size gets no answer.
    shortQuery.resize(kDiscoveryReplyFixed);
    asker.send(shortQuery, discovery);
    EXPECT_EQ(asker.answers(), 0);

    // Fifteen queries sent together from one socket are answered only kPerSecond times. The rest
    // fall to the per-source limit.
    for (int i = 0; i < 15; ++i) {
        asker.send(encodeDiscoveryQuery(static_cast<std::uint32_t>(i)), discovery);
    }
    EXPECT_EQ(asker.answers(), DiscoveryRateLimit::kPerSecond);
}

}  // namespace
