// What a second-protocol client may send, without sockets: a hello of any
// bytes is sized, checked and answered or closed, and a stream of frames of
// any bytes is read as the server's reader reads it, numbered inputs going
// into the slot's queue while the server steps its ticks. The checks hold
// the queue to its promises: each input applied once, in tick order, never
// before its tick, at most one per tick, and never more queued than its
// capacity; the reader stops at the first frame that is not a client's.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "FuzzTimeLimit.h"
#include "InputQueue.h"
#include "Protocol2.h"

namespace {

void check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

// An empty vector's data() may be null, which memcpy must never see.
void copyBytes(void* to, const std::vector<std::uint8_t>& from) {
    if (!from.empty()) {
        std::memcpy(to, from.data(), from.size());
    }
}

void fuzzHello(FuzzedDataProvider& fdp) {
    std::uint8_t bytes[kNetHello2Size] = {};
    std::size_t got = 0;
    std::size_t need = netHelloSize(bytes, got);
    while (need > got && fdp.remaining_bytes() > 0) {
        const std::size_t chunk = fdp.ConsumeIntegralInRange<std::size_t>(1, need - got);
        const std::vector<std::uint8_t> raw = fdp.ConsumeBytes<std::uint8_t>(chunk);
        copyBytes(bytes + got, raw);
        got += raw.size();
        need = netHelloSize(bytes, got);
        check(need == 0 || need == 2 || need == kNetHelloMsgSize || need == kNetHello2Size);
        check(need == 0 || need >= got);
    }
    if (need == kNetHello2Size && got == need) {
        NetHello2 hello;
        std::memcpy(&hello, bytes, sizeof hello);
        const NetRefusal refusal = netRefusalFor(hello);
        check((refusal == NetRefusal::kNone) ==
              (hello.protocol == kNetProtocol2 && hello.rules == kRulesVersion));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzTimeLimit timeLimit;
    FuzzedDataProvider fdp(data, size);
    fuzzHello(fdp);

    InputQueue queue;
    std::set<std::uint32_t> applied;
    std::uint32_t tick = fdp.ConsumeIntegralInRange<std::uint32_t>(0, 1000);
    std::uint32_t lastApplied = 0;
    for (int op = 0; op < 256 && fdp.remaining_bytes() > 0; ++op) {
        if (fdp.ConsumeBool()) {  // the server steps a tick
            ++tick;
            const std::size_t before = queue.queued();
            queue.take(tick);
            if (queue.lastApplied() != lastApplied) {
                check(queue.lastApplied() > lastApplied && queue.lastApplied() <= tick);
                check(applied.insert(queue.lastApplied()).second);
                check(queue.queued() == before - 1);
                lastApplied = queue.lastApplied();
            } else {
                check(queue.queued() == before);
            }
            continue;
        }
        // The input may end inside a frame: the rest of it reads as zeros.
        NetFrameHeader header{};
        const std::vector<std::uint8_t> raw = fdp.ConsumeBytes<std::uint8_t>(sizeof header);
        copyBytes(&header, raw);
        if (!netClientFrameValid(header)) {
            break;  // the reader drops the client here
        }
        check(header.type == kNetFrameInput || header.type == kNetFrameLeave);
        if (header.type == kNetFrameLeave) {
            break;
        }
        NetInput2 in{};
        const std::vector<std::uint8_t> body = fdp.ConsumeBytes<std::uint8_t>(sizeof in);
        copyBytes(&in, body);
        // Mostly near the server's tick, so that the queue's paths are reached.
        if (fdp.ConsumeBool()) {
            in.tick = tick + static_cast<std::uint32_t>(in.tick) % 8u;
        }
        const bool taken = queue.push(in.tick, toInputMsg(in));
        check(!taken || in.tick > lastApplied);
        check(queue.queued() <= InputQueue::kCapacity);
    }
    return 0;
}
