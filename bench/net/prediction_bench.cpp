// A predicting second-protocol client over an in-process link with delay
// each way (not run by ctest):
//   bench/net/zindrel_prediction_bench
// plays a round of its slot against three computer players and counts the
// corrections (updates whose own ant stood more than 1 px from where the
// client had predicted it for that tick), then times a client frame's
// prediction with 12 ticks to step again.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "DelayedLink.h"
#include "NetClient.h"
#include "NetServer.h"
#include "Prediction.h"
#include "Session.h"
#include "Simulation.h"
#include "ZindrelEngine.h"
#include "morvax/mxDebug.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFrameMs = 16;
constexpr int kRoundFrames = 1875;  // 30 s

// The server engine and the predicting client are both stepped on this one thread, once per 16 ms
// frame, so the only delay between them is the link's; on a failed start or connect it prints a
// line and returns before any frame is played.
void roundOverLink(int delayMs, int jitterMs) {
    ZindrelEngine server;
    server.world().mMap.generate(11);
    server.resetRoundState();
    server.session().setMode(NET_MODE_SERVER);
    server.session().setAiFillEmptySlots(true);
    auto net = std::make_unique<NetServer>(0);
    if (!net->start()) {
        std::printf("server did not start\n");
        return;
    }
    // The link must be built from net's port before net is moved into the session on the next
    // line, and the client then connects to the link's port, not the server's.
    DelayedLink link(net->port(), delayMs, jitterMs);
    server.session().adopt(std::move(net));

    Session client;
    SessionConfig config;
    config.mode = NET_MODE_CLIENT;
    config.host = "127.0.0.1";
    config.port = link.port();
    client.configure(config);
    auto peer = std::make_unique<NetClient>();
    peer->setOfferSecondProtocol(true);
    peer->setTokenFile("/tmp/zindrel_prediction_bench.token");
    // A client that connects but does not settle on protocol 2 is treated as a failure too, since
    // only the second protocol predicts and so only it has corrections to count.
    if (!peer->connectTo("127.0.0.1", link.port()) || peer->protocol() != 2) {
        std::printf("client did not connect\n");
        return;
    }
    client.adopt(std::move(peer));

    // A fixed seed gives every call the same sequence of key choices, so runs with different
    // delays play the same inputs (their timing still varies).
    std::mt19937 random(5);
    NetInputMsg keys;
    World drawn;
    int updates = 0;
    std::uint32_t seen = 0;
    const auto start = Clock::now();
    int frame = 0;
    for (; frame < kRoundFrames; ++frame) {
        // Sleeping until an absolute time from start, not for 16 ms, keeps late frames from
        // pushing every later frame back, so 1875 frames stay about 30 s.
        std::this_thread::sleep_until(start + std::chrono::milliseconds(frame * kFrameMs));
        server.updateServer(kFrameMs);
        // A player changes direction every quarter second or so, and now
        // and then lays a bomb.
        if (random() % 15 == 0) {
            // Reset first so only the newly drawn direction is held; the fifth case, 4, leaves
            // every direction released and the ant stands still.
            keys = NetInputMsg();
            switch (random() % 5) {
                case 0:
                    keys.up = 1;
                    break;
                case 1:
                    keys.down = 1;
                    break;
                case 2:
                    keys.left = 1;
                    break;
                case 3:
                    keys.right = 1;
                    break;
                default:
                    break;
            }
            // About one key change in four also lays a bomb; with a change every 15 frames on
            // average, that is roughly one bomb every second.
            keys.bomb = random() % 4 == 0 ? 1 : 0;
        }
        // The callback hands the client the keys held this frame; clientStep fills drawn with what
        // the client would show.
        client.clientStep(drawn, kFrameMs, [&](NetInputMsg& in) { in = keys; });
        // seenTick moves only when a server update has been taken in, so updates counts frames in
        // which it moved; two updates taken in one step count once.
        if (client.seenTick() != seen) {
            seen = client.seenTick();
            ++updates;
        }
        // Ends the round early once at most one player is left, so frame then holds the frames
        // actually played.
        if (server.world().countPlaying() <= 1) {
            break;
        }
    }
    // The percentage is taken over the compared updates only and is 0 when none was compared.
    std::printf(
        "round trip %3d ms (jitter +-%d ms each way, measured %d ms, lead %u ticks): "
        "%d updates, %d predicted, %d corrections (%.2f %%), %d frames\n",
        2 * delayMs, jitterMs, client.roundTripMs(), client.leadTicks(), updates,
        client.comparedUpdates(), client.corrections(),
        client.comparedUpdates() > 0 ? 100.0 * client.corrections() / client.comparedUpdates()
                                     : 0.0,
        frame);
    client.stop();
    server.stopNetwork();
}

// Frames from the frame whose input first holds a direction to the first
// frame whose drawn own ant has moved (0: the same frame), with a brickless
// board; over the link for a client, or a local world stepped each frame.
struct KeyTrials {
    std::vector<int> frames;
};

// frame(f, input) plays frame f with that input and returns the own ant's x; each trial records
// how many frames after the key's frame x first differed from its value just before.
template <typename Frame>
KeyTrials keyToDrawn(Frame&& frame) {
    KeyTrials trials;
    int f = 0;
    // 90 frames with no key, about 1.4 s, let the start settle before the first trial.
    for (; f < 90; ++f) {
        frame(f, NetInputMsg());
    }
    // Trials alternate left and right so the ant walks back and forth instead of off across the
    // board.
    for (int trial = 0; trial < 40; ++trial) {
        for (int i = 0; i < 20; ++i, ++f) {
            frame(f, NetInputMsg());
        }
        NetInputMsg walk;
        (trial % 2 == 0 ? walk.left : walk.right) = 1;
        // The last keyless frame gives the position the walk is compared against.
        const float before = frame(f++, NetInputMsg());
        for (int i = 0; i < 30; ++i, ++f) {
            // i = 0 means the very frame that first holds the key already moved the ant; a trial
            // with no move within 30 frames adds no sample.
            if (frame(f, walk) != before) {
                trials.frames.push_back(i);
                // After the move is seen, the key stays held until the 12th frame, so each walk
                // covers at least that many frames and the two directions stay about even.
                for (; i < 12; ++i, ++f) {
                    frame(f, walk);
                }
                break;
            }
        }
    }
    return trials;
}

// Only interior cells are touched, so the board's edge stays as it was.
void clearBricks(Map& map) {
    for (int y = 1; y < kBoardHeight - 1; ++y) {
        for (int x = 1; x < kBoardWidth - 1; ++x) {
            if (map.getTile(x, y) == BRICK) {
                map.setTile(x, y, EMPTY);
            }
        }
    }
}

// Returns -1 when no trial produced a sample; for an even count it takes the upper of the two
// middle values, e.g. {1, 3, 5, 7} gives 5.
double median(std::vector<int> v) {
    if (v.empty()) {
        return -1;
    }
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Measures the same key trials twice: a local world stepped directly each frame as the reference,
// then a predicting client over the delayed link.
void keyLatency(int delayMs) {
    // Local play: the key's step is the frame's step.
    World local;
    local.mMap.generate(11);
    clearBricks(local.mMap);
    local.seatPerson(1);
    AiController ai;
    const KeyTrials here = keyToDrawn([&](int, const NetInputMsg& in) {
        StepSources sources;
        // With empty slots left to no one, only slot 1 acts on the local board.
        sources.aiTakesEmptySlots = false;
        sources.playedBy(1, in);
        stepWorld(local, ai, sources, kFrameMs);
        return local.mPlayers[1].mX;
    });

    ZindrelEngine server;
    server.world().mMap.generate(11);
    clearBricks(server.world().mMap);
    server.resetRoundState();
    server.session().setMode(NET_MODE_SERVER);
    auto net = std::make_unique<NetServer>(0);
    if (!net->start()) {
        return;
    }
    // No jitter here, so every trial sees the same delay each way.
    DelayedLink link(net->port(), delayMs, 0);
    server.session().adopt(std::move(net));
    Session client;
    auto peer = std::make_unique<NetClient>();
    peer->setOfferSecondProtocol(true);
    peer->setTokenFile("/tmp/zindrel_prediction_bench.token");
    if (!peer->connectTo("127.0.0.1", link.port())) {
        return;
    }
    // The slot is read before peer is moved into the session.
    const int slot = peer->slot();
    client.adopt(std::move(peer));
    World drawn;
    const auto start = Clock::now();
    const KeyTrials there = keyToDrawn([&](int f, const NetInputMsg& in) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(f * kFrameMs));
        server.updateServer(kFrameMs);
        client.clientStep(drawn, kFrameMs, [&](NetInputMsg& out) { out = in; });
        return drawn.mPlayers[slot].mX;
    });
    std::printf(
        "key to drawn own ant, frames of 16 ms after the key's frame (median of %zu / %zu): "
        "local %.0f, predicting client at %d ms round trip %.0f\n",
        here.frames.size(), there.frames.size(), median(here.frames), 2 * delayMs,
        median(there.frames));
    client.stop();
    server.stopNetwork();
}

// Times one client frame: predicting from a confirmed tick 100 with replay inputs sent after it,
// then easing the ants, over 3000 runs.
void frameCpu(std::uint32_t replay) {
    World world;
    world.mMap.generate(3);
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        world.seatPerson(slot);
    }
    world.mMap.mBombs.push_back(Bomb(1, 1, 0, 3, 1800));
    Prediction prediction;
    prediction.confirm(world, 100, 100, 1);
    NetInputMsg walk;
    walk.left = 1;
    // Inputs are recorded for ticks 101 to 100 + replay, all walking left, so predict has replay
    // ticks to step.
    for (std::uint32_t t = 101; t <= 100 + replay; ++t) {
        prediction.sent(t, walk);
    }
    AntEasing easing;
    std::vector<double> us;
    World out;
    for (int i = 0; i < 3000; ++i) {
        const auto t0 = Clock::now();
        prediction.predict(100 + replay, out);
        easing.apply(out, false);
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    // After sorting, the median is element 1500 and the 90th percentile element 2700 of the 3000
    // timings.
    std::sort(us.begin(), us.end());
    std::printf("client frame with %u ticks to step again: median %.1f us, 90th %.1f us\n", replay,
                us[us.size() / 2], us[us.size() * 9 / 10]);
}

}  // namespace

int main() {
    // Only errors are logged, so the printed results are not mixed with connection lines.
    morvax_debug_filter = MX_LOG_ERROR;
    frameCpu(12);
    frameCpu(32);
    roundOverLink(50, 0);
    roundOverLink(50, 10);
    roundOverLink(100, 0);
    keyLatency(100);
    return 0;
}
