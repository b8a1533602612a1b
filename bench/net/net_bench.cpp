// Network play measured on loopback with the engine's real server step, no
// window or audio: the CPU of one simulation step of a server with three
// clients against one of local play with three computer players, and the time
// from a client's input write to the first snapshot that shows its effect.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "NetClient.h"
#include "NetServer.h"
#include "ZindrelEngine.h"
#include "morvax/mxDebug.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFrameMs = 16;
constexpr int kRoundFrames = 600;

// Slots 1 to 3 start at the right and bottom corners; left and right (or
// up and down) alternate so that the ants stay near home.
void openBoard(ZindrelEngine& engine) {
    engine.resetGame(1000);
    for (int y = 1; y < kBoardHeight - 1; ++y) {
        for (int x = 1; x < kBoardWidth - 1; ++x) {
            if (engine.world().mMap.getTile(x, y) == BRICK) {
                engine.world().mMap.setTile(x, y, EMPTY);
            }
        }
    }
    engine.presentation().watch().reset(engine.world().mMap);
}

// Three clients that send an input every frame and read every snapshot.
class Clients {
public:
    explicit Clients(std::uint16_t port) {
        for (auto& client : mClients) {
            client = std::make_unique<NetClient>();
            client->connectTo("127.0.0.1", port);
        }
    }
    ~Clients() { stopSending(); }
    // Clients 1 and 2 (slots 2 and 3) keep their ants walking; client 0 is
    // left to the caller when it takes part.
    void startSending(bool all) {
        mSending = true;
        mThread = std::thread([this, all] {
            int frame = 0;
            NetSnapshot snap;
            while (mSending) {
                NetInputMsg in;
                in.left = (frame / 30) % 2 == 0;
                in.right = !in.left;
                for (std::size_t i = all ? 0 : 1; i < 3; ++i) {
                    mClients[i]->sendInput(in);
                    mClients[i]->pollSnapshot(snap);
                }
                ++frame;
                std::this_thread::sleep_for(std::chrono::milliseconds(kFrameMs));
            }
        });
    }
    void stopSending() {
        mSending = false;
        if (mThread.joinable()) {
            mThread.join();
        }
    }
    NetClient& first() { return *mClients[0]; }

private:
    std::unique_ptr<NetClient> mClients[3];
    std::thread mThread;
    std::atomic<bool> mSending{false};
};

// A server engine on a free port with its three clients in.
struct ServerGame {
    ServerGame() {
        engine.session().setMode(NET_MODE_SERVER);
        openBoard(engine);
        auto server = std::make_unique<NetServer>(0);
        server->start();
        clients = std::make_unique<Clients>(server->port());
        engine.session().adopt(std::move(server));
        for (int frame = 0; frame < 3; ++frame) {
            engine.simulateStep(kFrameMs);  // the clients' ants join
        }
    }
    ~ServerGame() {
        clients.reset();
        engine.stopNetwork();
    }
    ZindrelEngine engine;
    std::unique_ptr<Clients> clients;
};

void BM_StepLocalThreeComputers(benchmark::State& state) {
    ZindrelEngine engine;
    engine.session().setAiFillEmptySlots(true);
    openBoard(engine);
    int frame = 0;
    for (auto _ : state) {
        if (++frame % kRoundFrames == 0) {
            state.PauseTiming();
            openBoard(engine);
            state.ResumeTiming();
        }
        engine.simulateStep(kFrameMs);
    }
}
BENCHMARK(BM_StepLocalThreeComputers)->Unit(benchmark::kMicrosecond);

// Without the frame's pacing sleep: the server step, the snapshot and its
// three writes, while the clients send and read as they would.
void BM_StepServerThreeClients(benchmark::State& state) {
    ServerGame game;
    game.clients->startSending(true);
    int frame = 0;
    for (auto _ : state) {
        if (++frame % kRoundFrames == 0) {
            state.PauseTiming();
            openBoard(game.engine);
            state.ResumeTiming();
        }
        game.engine.simulateStep(kFrameMs);
    }
    game.clients->stopSending();
}
BENCHMARK(BM_StepServerThreeClients)->Unit(benchmark::kMicrosecond);

// The server runs its frames as the game does (step, then sleep to 16 ms);
// client 0 (slot 1) turns its ant round and waits for the snapshot that shows
// the turn. Reported: p50 and p99 of that time, in milliseconds.
void BM_InputToSnapshotLatency(benchmark::State& state) {
    ServerGame game;
    std::atomic<bool> serving{true};
    std::thread server([&] {
        while (serving) {
            const auto start = Clock::now();
            game.engine.simulateStep(kFrameMs);
            std::this_thread::sleep_until(start + std::chrono::milliseconds(kFrameMs));
        }
    });
    game.clients->startSending(false);
    NetClient& client = game.clients->first();

    std::vector<double> samples;
    NetSnapshot snap;
    int shownX = -1;
    bool left = true;
    std::mt19937 random(7);
    for (auto _ : state) {
        // At any point of the server's frame, not always just after it.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % (kFrameMs * 1000)));
        NetInputMsg in;
        in.left = left;
        in.right = !left;
        const auto sent = Clock::now();
        client.sendInput(in);
        const auto deadline = sent + std::chrono::seconds(2);
        bool seen = false;
        while (!seen && Clock::now() < deadline) {
            if (client.pollSnapshot(snap)) {
                const int x = snap.players[1].x;
                seen = shownX >= 0 && (left ? x < shownX : x > shownX);
                shownX = x;
            } else {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        }
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
        state.SetIterationTime(ms / 1000.0);
        if (seen) {
            samples.push_back(ms);
        }
        left = !left;
    }
    serving = false;
    server.join();
    if (!samples.empty()) {
        std::sort(samples.begin(), samples.end());
        auto at = [&](double q) {
            return samples[std::min(samples.size() - 1,
                                    static_cast<std::size_t>(q * samples.size()))];
        };
        state.counters["p50_ms"] = at(0.50);
        state.counters["p99_ms"] = at(0.99);
        state.counters["seen"] = static_cast<double>(samples.size());
    }
}
BENCHMARK(BM_InputToSnapshotLatency)
    ->UseManualTime()
    ->Iterations(400)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    morvax_debug_filter = MX_LOG_ERROR;  // no line per connect
    // The clients write their session token into the working directory.
    char dir[] = "/tmp/zindrel_net_bench_XXXXXX";
    if (mkdtemp(dir) == nullptr || chdir(dir) != 0) {
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::remove(NetClient::kTokenFile);
    rmdir(dir);
    return 0;
}
