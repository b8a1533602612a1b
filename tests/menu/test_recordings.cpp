// The replays screen's model: the recordings of a folder with what each
// file's summary says, newest first, damaged and unreadable files listed
// as such, a window of them in sight, playing one and deleting one.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Menu.h"
#include "ReplayWriter.h"
#include "TempDir.h"

namespace {

// One recording to make: each step is 16 ms, so 625 steps give 10000 ms. Slots 0 up to players-1
// are seated. A roundWinner of -2 writes no round result at all. Any other value is written as the
// round's winner, and matchOver then also writes a match result for that same winner.
struct Game {
    int steps = 500;  // of 16 ms
    int players = 2;
    int roundWinner = -2;  // -2: no round decided
    bool matchOver = false;
};

// A recorded round of slots 0..players-1 with the result asked for.
std::string recorded(const Game& game) {
    ReplayHeader header;
    // Slot 0 is the keyboard and every other seated slot is a computer, so each file has at least
    // one person in it.
    for (int slot = 0; slot < game.players; ++slot) {
        header.slots[slot].controller =
            slot == 0 ? SlotController::kKeyboard : SlotController::kComputer;
    }
    ReplayWriter writer(header);
    World world;
    world.startRound(11);
    for (int slot = 0; slot < game.players; ++slot) {
        world.seatPerson(slot);
    }
    // The round start carries the same seed 11 that the world was started with. Each step then
    // records the world's view just after it has stepped.
    writer.startRound(RoundStart::kSeed, 11, std::string(), viewOf(world));
    for (int i = 0; i < game.steps; ++i) {
        world.step(StepInputs(), 16);
        writer.step(16, AppliedInputs(), false, viewOf(world));
    }
    if (game.roundWinner != -2) {
        // The win counts give one round to slot 1. The array holds kPlayerSlots (four) entries
        // however many players are seated.
        const int wins[kPlayerSlots] = {0, 1, 0, 0};
        writer.roundResult(game.roundWinner, 1, wins);
        if (game.matchOver) {
            writer.matchResult(game.roundWinner);
        }
    }
    // Once the file is finished, takeBytes is called until it returns false. What it has put into
    // bytes is then the whole file.
    writer.finish(viewOf(world));
    std::string bytes;
    while (writer.takeBytes(bytes)) {
    }
    return bytes;
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

class RecordingsScreen : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(mDir.path().empty()); }
    std::string at(const std::string& name) const { return mDir.path() + "/" + name; }
    // The title's replays item chosen.
    Menu openScreen(Language language = Language::kGerman) {
        Settings settings;
        settings.language = language;
        Menu menu(settings);
        menu.setRecordingsDir(mDir.path());
        while (menu.focusedItem() != ItemId::kReplays) {
            menu.press(MenuKey::kDown);
        }
        EXPECT_EQ(menu.press(MenuKey::kChoose), MenuEvent::kNone);
        EXPECT_EQ(menu.screen(), Screen::kReplays);
        return menu;
    }

    TempDir mDir;
};

// Names are timestamps, and the list is sorted by name, newest first, whatever the contents, so
// the unreadable file still heads it. Lengths are steps × 16 ms: 4000 steps give 64000 ms shown as
// 1:04, 625 give 0:10, and 300 give 4800 ms shown as 0:04. Winner 3 with the match over reads
// "Sieg: P4", winner 1 of an open match "Runde: P2", and -1 a draw. notes.txt does not end in
// .zreplay and is not listed.
TEST_F(RecordingsScreen, ListsNewestFirstWithLengthPlayersResultAndWhatIsWrong) {
    writeBytes(at("2026-01-02_10-00-00.zreplay"), recorded({625, 2, 1, false}));
    writeBytes(at("2026-03-01_09-30-00.zreplay"), recorded({4000, 4, 3, true}));
    writeBytes(at("2026-02-01_08-00-00.zreplay"), recorded({300, 3, -1, false}));
    std::string cut = recorded({900, 1, -2, false});
    // Dropping the last five bytes makes a file that ends early. It is listed as breaking off
    // ("bricht ab").
    cut.resize(cut.size() - 5);
    writeBytes(at("2026-02-10_08-00-00.zreplay"), cut);
    std::string damaged = recorded({900, 2, -2, false});
    damaged[damaged.size() - 40] ^= 0x20;  // in the last block, after every keyframe
    writeBytes(at("2026-02-20_08-00-00.zreplay"), damaged);
    // Text that is no replay at all gets only its timestamp as the label, with no length and no
    // player count.
    writeBytes(at("2026-04-01_08-00-00.zreplay"), "ZNDRSAVE and no replay at all");
    writeBytes(at("notes.txt"), "not listed");

    Menu menu = openScreen();
    const std::vector<Recording>& list = menu.recordings().list();
    ASSERT_EQ(list.size(), 6u);
    const std::vector<std::string> order = {
        "2026-04-01_08-00-00.zreplay", "2026-03-01_09-30-00.zreplay",
        "2026-02-20_08-00-00.zreplay", "2026-02-10_08-00-00.zreplay",
        "2026-02-01_08-00-00.zreplay", "2026-01-02_10-00-00.zreplay"};
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(list[i].name, order[i]);
    }
    EXPECT_EQ(list[1].summary.lengthMs, 64000u);
    EXPECT_EQ(list[5].summary.lengthMs, 10000u);

    const std::vector<MenuLine> lines = menu.lines();
    // Six recordings plus the Back item.
    ASSERT_EQ(lines.size(), 7u);  // and Back
    const std::vector<std::pair<std::string, std::string>> shown = {
        {"2026-04-01 08:00", "nicht lesbar"},
        {"2026-03-01 09:30  1:04", "4 Spieler, Sieg: P4"},
        {"2026-02-20 08:00  0:", "2 Spieler, beschädigt"},
        {"2026-02-10 08:00  0:", "1 Spieler, bricht ab"},
        {"2026-02-01 08:00  0:04", "3 Spieler, unentschieden"},
        {"2026-01-02 10:00  0:10", "2 Spieler, Runde: P2"},
    };
    for (std::size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(i);
        // rfind(x, 0) == 0 checks that the label starts with x. For the cut and the damaged files
        // only "0:" is fixed, since their exact length is not checked.
        EXPECT_EQ(lines[i].label.rfind(shown[i].first, 0), 0u) << lines[i].label;
        EXPECT_EQ(lines[i].value, shown[i].second);
    }
    EXPECT_EQ(lines[0].label, "2026-04-01 08:00");
    // Focus starts on the first entry, the newest name.
    EXPECT_TRUE(lines[0].focused);
}

TEST_F(RecordingsScreen, PlaysOneAndDeletesOneOnlyWhenAskedTwice) {
    writeBytes(at("2026-01-02_10-00-00.zreplay"), recorded({100, 2, -2, false}));
    writeBytes(at("2026-01-03_10-00-00.zreplay"), recorded({100, 2, -2, false}));
    Menu menu = openScreen(Language::kEnglish);
    // Down from the newest focuses the older of the two. Its heading is its timestamp and 100 × 16
    // = 1600 ms, shown as 0:01.
    menu.press(MenuKey::kDown);
    menu.press(MenuKey::kChoose);
    ASSERT_EQ(menu.screen(), Screen::kReplay);
    EXPECT_EQ(menu.heading(), "2026-01-02 10:00  0:01");
    EXPECT_EQ(menu.focusedItem(), ItemId::kPlayReplay);
    EXPECT_EQ(menu.press(MenuKey::kChoose), MenuEvent::kPlayReplay);
    EXPECT_EQ(menu.replayToPlay(), at("2026-01-02_10-00-00.zreplay"));
    // Passing true brings the menu back to the same recording's screen with a message that it
    // can't be played.
    menu.backFromReplay(true);
    EXPECT_EQ(menu.screen(), Screen::kReplay);
    EXPECT_EQ(menu.message(), "This recording can't be played");

    // Asked, then let go by moving away; asked again and confirmed.
    menu.press(MenuKey::kDown);
    ASSERT_EQ(menu.focusedItem(), ItemId::kDeleteReplay);
    menu.press(MenuKey::kChoose);
    EXPECT_EQ(menu.message(), "Really delete? Choose again");
    // Moving Up and back Down drops the pending question and its message. The Choose after that
    // only asks again, which is why the file still exists after it.
    menu.press(MenuKey::kUp);
    menu.press(MenuKey::kDown);
    EXPECT_EQ(menu.message(), "");
    menu.press(MenuKey::kChoose);
    EXPECT_TRUE(std::filesystem::exists(at("2026-01-02_10-00-00.zreplay")));
    menu.press(MenuKey::kChoose);
    EXPECT_FALSE(std::filesystem::exists(at("2026-01-02_10-00-00.zreplay")));
    EXPECT_TRUE(std::filesystem::exists(at("2026-01-03_10-00-00.zreplay")));
    // After deleting, the list holds one recording. Focus stays at the deleted entry's position,
    // which is now the Back item.
    EXPECT_EQ(menu.screen(), Screen::kReplays);
    EXPECT_EQ(menu.message(), "Deleted: 2026-01-02_10-00-00.zreplay");
    ASSERT_EQ(menu.recordings().list().size(), 1u);
    EXPECT_EQ(menu.focusedItem(), ItemId::kBack);  // where the deleted one was

    // Back from the list returns to the title with the replays item focused again.
    menu.press(MenuKey::kBack);
    EXPECT_EQ(menu.screen(), Screen::kTitle);
    EXPECT_EQ(menu.focusedItem(), ItemId::kReplays);
}

TEST_F(RecordingsScreen, ShowsTenAtATimeAndMovesInARingOverAllAndBack) {
    // Twelve files, one per day. Only kReplaysShown entries are in sight, plus Back.
    for (int day = 1; day <= 12; ++day) {
        char name[64];
        std::snprintf(name, sizeof name, "2026-05-%02d_12-00-00.zreplay", day);
        writeBytes(at(name), recorded({60, 1, -2, false}));
    }
    Menu menu = openScreen();
    EXPECT_EQ(menu.items().size(), Menu::kReplaysShown + 1);
    EXPECT_EQ(menu.lines().front().label.rfind("2026-05-12", 0), 0u);
    // Up from the newest wraps to Back. Up again goes to the oldest, and the window scrolls so the
    // oldest is its last line. With ten shown, the first line is then day 10.
    menu.press(MenuKey::kUp);
    EXPECT_EQ(menu.focusedItem(), ItemId::kBack);
    menu.press(MenuKey::kUp);  // the oldest, with the nine before it
    EXPECT_EQ(menu.lines()[Menu::kReplaysShown - 1].label.rfind("2026-05-01", 0), 0u);
    EXPECT_TRUE(menu.lines()[Menu::kReplaysShown - 1].focused);
    EXPECT_EQ(menu.lines().front().label.rfind("2026-05-10", 0), 0u);
    // Down from the oldest reaches Back, and a second Down wraps to the newest with the window
    // back at the top.
    menu.press(MenuKey::kDown);
    menu.press(MenuKey::kDown);  // round to the newest again
    EXPECT_EQ(menu.lines().front().label.rfind("2026-05-12", 0), 0u);
    EXPECT_TRUE(menu.lines().front().focused);
}

TEST_F(RecordingsScreen, AnEmptyOrMissingFolderSaysHowToRecord) {
    // An empty folder gives only the Back item and a hint on how to start recording.
    Menu empty = openScreen(Language::kEnglish);
    EXPECT_EQ(empty.items(), std::vector<ItemId>{ItemId::kBack});
    EXPECT_EQ(empty.message(), "No recordings yet (Settings: Record games)");
    // A folder that does not exist also leaves just the Back item. Its message is not checked.
    Menu missing((Settings()));
    missing.setRecordingsDir(at("none"));
    while (missing.focusedItem() != ItemId::kReplays) {
        missing.press(MenuKey::kDown);
    }
    missing.press(MenuKey::kChoose);
    EXPECT_EQ(missing.items(), std::vector<ItemId>{ItemId::kBack});
}

}  // namespace
