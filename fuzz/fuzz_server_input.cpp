// The server's handling of whatever arrives on its port, without sockets:
// greetings with any bytes choose slots, inputs with any bytes arrive on
// current and stale connections, readers end, the engine cuts idle slots off,
// and time moves. The checks hold the slot table to its promises: only slots
// 1 to 3 are ever given, a full server has no free slot, a stale reader
// changes nothing, a dropped input never replaces the latest one, ages are -1
// where the server has none to give, and no reservation outlives its time.
#include <fuzzer/FuzzedDataProvider.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzTimeLimit.h"
#include "NetSlots.h"

namespace {

using Slots = NetSlots<int>;
using Clock = Slots::Clock;

struct Reader {
    int slot;
    std::uint64_t generation;
    int conn;
};

void check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

bool sameInput(const NetInputMsg& a, const NetInputMsg& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

template <typename Msg>
Msg consumeMessage(FuzzedDataProvider& fdp) {
    Msg msg;
    unsigned char bytes[sizeof(Msg)] = {};
    // Mostly our own magic, so that the paths behind the check are reached.
    const bool ownMagic = fdp.ConsumeBool();
    const std::vector<unsigned char> raw = fdp.ConsumeBytes<unsigned char>(sizeof bytes);
    if (!raw.empty()) {
        std::memcpy(bytes, raw.data(), raw.size());
    }
    netDecode(bytes, msg);
    if (ownMagic) {
        msg.magic = kNetMagic;
    }
    return msg;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzTimeLimit timeLimit;
    FuzzedDataProvider fdp(data, size);
    Slots slots;
    std::vector<Reader> readers;
    Clock::time_point now{std::chrono::hours(1)};
    int nextConn = 1;

    for (int op = 0; op < 64 && fdp.remaining_bytes() > 0; ++op) {
        switch (fdp.ConsumeIntegralInRange<int>(0, 6)) {
            case 0: {  // a greeting
                const NetHelloMsg hello = consumeMessage<NetHelloMsg>(fdp);
                if (!netHelloValid(hello)) {
                    break;
                }
                bool resumed = false;
                const int slot = slots.choose(hello.token, now, resumed);
                check(slot == -1 || (slot >= 1 && slot <= 3));
                if (slot < 0) {
                    for (int s = 1; s <= 3; ++s) {
                        check(slots.state(s, now) != NetSlotState::Free);
                    }
                    break;
                }
                check(!slots.isConnected(slot));
                check(resumed == (hello.token != 0 && slots.token(slot, now) == hello.token));
                const int conn = nextConn++;
                const std::uint64_t generation = slots.admit(slot, conn, hello.token, now);
                readers.push_back(Reader{slot, generation, conn});
                check(slots.isConnected(slot) && slots.msSinceLastInput(slot, now) == 0);
                break;
            }
            case 1: {  // an input on some reader, current or stale
                if (readers.empty()) {
                    break;
                }
                const Reader& r =
                    readers[fdp.ConsumeIntegralInRange<std::size_t>(0, readers.size() - 1)];
                const NetInputMsg in = consumeMessage<NetInputMsg>(fdp);
                const NetInputMsg before = slots.input(r.slot);
                const bool current = slots.connection(r.slot) == r.conn;
                const bool stored = slots.storeInput(r.slot, r.generation, in, now);
                check(!stored || in.magic == kNetMagic);
                check(stored || sameInput(slots.input(r.slot), before));
                check(!current || stored == (in.magic == kNetMagic));
                break;
            }
            case 2: {  // a reader ends
                if (readers.empty()) {
                    break;
                }
                const std::size_t i =
                    fdp.ConsumeIntegralInRange<std::size_t>(0, readers.size() - 1);
                const Reader r = readers[i];
                readers.erase(readers.begin() + static_cast<long>(i));
                const int holder = slots.connection(r.slot);
                slots.endReader(r.slot, r.generation, r.conn, now);
                if (holder != r.conn) {
                    check(slots.connection(r.slot) == holder);  // someone else's: untouched
                } else {
                    check(!slots.isConnected(r.slot));
                }
                break;
            }
            case 3:  // a failed write
                slots.drop(fdp.ConsumeIntegralInRange<int>(-2, 6), now);
                break;
            case 4: {  // the engine cuts a slot off if it is idle
                const int slot = fdp.ConsumeIntegralInRange<int>(-2, 6);
                const int limit = fdp.ConsumeIntegralInRange<int>(0, 10000);
                const int idle = slots.msSinceLastInput(slot, now);
                int cut = 0;
                const int reported = slots.cutIfIdle(slot, limit, now, cut);
                check(reported == (idle > limit ? idle : -1));
                check((reported >= 0) == (cut != 0));
                check(reported < 0 || !slots.isConnected(slot));
                break;
            }
            case 5: {
                const int ms = fdp.ConsumeIntegralInRange<int>(0, 40000);
                now += std::chrono::milliseconds(ms);
                for (int s = 0; s < kNetPlayerSlots && ms > Slots::kReservationMs; ++s) {
                    check(slots.state(s, now) != NetSlotState::Reserved);
                }
                break;
            }
            default: {
                const int slot = fdp.ConsumeIntegral<int>();
                const bool valid = slot >= 0 && slot < kNetPlayerSlots;
                check(valid ||
                      (slots.msSinceLastInput(slot, now) == -1 &&
                       slots.msSinceDisconnected(slot, now) == -1 && !slots.isConnected(slot)));
                check(!slots.isConnected(0));
                break;
            }
        }
        for (int s = 0; s < kNetPlayerSlots; ++s) {
            const NetSlotState state = slots.state(s, now);
            const int age = slots.msSinceDisconnected(s, now);
            check(slots.isConnected(s) == (state == NetSlotState::Connected));
            check(slots.isConnected(s) == (slots.msSinceLastInput(s, now) >= 0));
            check((age >= 0) == (state == NetSlotState::Reserved));
            check(age <= Slots::kReservationMs);
            check(state != NetSlotState::Reserved || slots.token(s, now) != 0);
            check(state != NetSlotState::Free || slots.token(s, now) == 0);
        }
    }
    return 0;
}
