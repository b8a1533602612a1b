// A match to one round win with three computer players and a human who
// never touches a key: the round has to end by itself.

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include "ChildProcess.h"
#include "WindowFixture.h"
#include "XWindow.h"

namespace {

using MatchGame = WindowFixture<::testing::Test>;

size_t countOf(const std::string& text, const std::string& word) {
    size_t count = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        ++count;
    }
    return count;
}

// Round time is game time, which runs up to real time; the board has closed
// completely 60 s after the walls start, and the last flame then still burns.
constexpr std::chrono::seconds kMatchDeadline(150);

TEST_F(MatchGame, MatchToOneWinEndsByItselfAndLogsRoundAndMatch) {
    ChildProcess game({"--match", "1", "--sudden-death", "20", "--log", "match.log"},
                      ChildOptions{mDir, true, {}});
    ASSERT_TRUE(game.started());
    ASSERT_NE(findWindow(game.pid()), 0ul) << game.standardError();

    const std::regex match(R"(info: Match: Slot ([0-3]) gewinnt [01]:[01]:[01]:[01]\n)");
    std::string log;
    const auto deadline = std::chrono::steady_clock::now() + kMatchDeadline;
    while (std::chrono::steady_clock::now() < deadline && game.running()) {
        log = readFile(mDir + "/match.log");
        if (std::regex_search(log, match)) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    ASSERT_TRUE(game.running()) << log;
    std::smatch won;
    ASSERT_TRUE(std::regex_search(log, won, match)) << "no match result in time\n" << log;

    // Draws may come first, each a round of its own; the round that takes
    // the match goes to the slot the match line names.
    const std::string winner = won[1];
    const std::regex roundWon("info: Match: Runde [0-9]+ an Slot " + winner +
                              ", Stand [01]:[01]:[01]:[01]\n");
    EXPECT_TRUE(std::regex_search(log, roundWon)) << log;
    const size_t lines = countOf(log, "Match: ");
    EXPECT_EQ(lines, 2 + countOf(log, "unentschieden")) << log;

    // The result stays on screen: no further round starts.
    std::this_thread::sleep_for(std::chrono::seconds(4));
    EXPECT_EQ(countOf(readFile(mDir + "/match.log"), "Match: "), lines);

    for (int attempt = 0; attempt < 5 && game.running(); ++attempt) {
        if (sendKey(findWindow(game.pid()), "Escape")) {
            game.waitForExit(std::chrono::seconds(3), false);
        }
    }
    EXPECT_EQ(game.waitForExit(std::chrono::milliseconds(0)), 0) << game.standardError();
}

}  // namespace
