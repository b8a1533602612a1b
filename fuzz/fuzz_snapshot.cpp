// A client's side of a snapshot with any bytes: applied to the engine's board
// and players, followed by a frame's animation, explosion and sound
// bookkeeping, bomb animation and the head-up line, as a client runs them
// (without a window or audio device). One engine lives across inputs, so
// that the bookkeeping sees one odd snapshot after another. The snapshot
// built back from the applied game must carry the same cells, players and
// flames (flags as 0 or 1).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzTimeLimit.h"
#include "HudLine.h"
#include "Snapshot.h"
#include "ZindrelEngine.h"

namespace {

ZindrelEngine& engine() {
    static ZindrelEngine* sEngine = [] {
        auto* e = new ZindrelEngine();
        e->session().setMode(NET_MODE_CLIENT);
        return e;
    }();
    return *sEngine;
}

void check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

void frame(ZindrelEngine& e, int dtMs) {
    e.presentStep(dtMs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzTimeLimit timeLimit;
    FuzzedDataProvider fdp(data, size);
    ZindrelEngine& e = engine();
    for (int round = 0; round < 3 && fdp.remaining_bytes() > 0; ++round) {
        NetSnapshot snap;
        unsigned char bytes[kNetSnapshotSize] = {};
        const std::vector<unsigned char> raw = fdp.ConsumeBytes<unsigned char>(sizeof bytes);
        if (!raw.empty()) {
            std::memcpy(bytes, raw.data(), raw.size());
        }
        netDecode(bytes, snap);
        ::applySnapshot(snap, e.world().mMap, e.world().mPlayers);
        frame(e, fdp.ConsumeIntegralInRange<int>(1, 100));
        const std::string hud =
            composeHudLine(NET_MODE_CLIENT, e.world().mPlayers, fdp.ConsumeBool(),
                           fdp.ConsumeIntegralInRange<int>(-5000, 5000));
        check(!hud.empty());

        NetSnapshot back;
        ::buildSnapshot(e.world().mMap, e.world().mPlayers, back);
        check(std::memcmp(&back.grid, &snap.grid, sizeof snap.grid) == 0);
        for (int slot = 0; slot < kNetPlayerSlots; ++slot) {
            const NetPlayerState& a = snap.players[slot];
            const NetPlayerState& b = back.players[slot];
            check((a.active != 0) == (b.active != 0) && (a.alive != 0) == (b.alive != 0));
            check(a.x == b.x && a.y == b.y && a.lives == b.lives);
        }
        for (int y = 0; y < kBoardHeight; ++y) {
            for (int x = 0; x < kBoardWidth; ++x) {
                check((snap.explosionMask[y][x] != 0) == (back.explosionMask[y][x] != 0));
            }
        }
    }
    return 0;
}
