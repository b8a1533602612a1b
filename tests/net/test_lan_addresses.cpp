// The addresses a host shows its friends: reachable IPv4 only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LanAddresses.h"

namespace {

// Builds one listed interface; the defaults make it up and not loopback, so each case names only
// what differs.
InterfaceAddress address(std::uint32_t ipv4, bool up = true, bool loopback = false) {
    InterfaceAddress a;
    a.ipv4 = ipv4;
    a.up = up;
    a.loopback = loopback;
    return a;
}

TEST(LanAddresses, OnlyInterfacesThatAreUpAndNotLoopbackEachOnce) {
    const std::uint32_t lan = 0xC0A8012A;   // 192.168.1.42
    const std::uint32_t wifi = 0x0A000005;  // 10.0.0.5
    // One row: the interfaces as the system lists them, the limit passed as max, and the dotted
    // strings expected, in order.
    struct Case {
        const char* name;
        std::vector<InterfaceAddress> listed;
        std::size_t max;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"nothing listed", {}, 3, {}},
        {"loopback alone", {address(0x7F000001, true, true)}, 3, {}},
        {"127/8 on another interface", {address(0x7F000101)}, 3, {}},
        {"unset address", {address(0)}, 3, {}},
        {"an interface that is down", {address(lan, false)}, 3, {}},
        {"loopback, then the LAN",
         {address(0x7F000001, true, true), address(lan)},
         3,
         {"192.168.1.42"}},
        {"two networks in the system's order",
         {address(wifi), address(lan), address(wifi)},
         3,
         {"10.0.0.5", "192.168.1.42"}},
        {"cut at the limit", {address(wifi), address(lan)}, 1, {"10.0.0.5"}},
        {"every octet", {address(0xFF00FE01)}, 3, {"255.0.254.1"}},
    };
    // The case name goes into the failure message, telling failing rows apart.
    for (const Case& c : cases) {
        EXPECT_EQ(reachableAddresses(c.listed, c.max), c.shown) << c.name;
    }
}

// Runs on the real interfaces of whatever machine runs it, so it checks only rules that hold on
// any host.
TEST(LanAddresses, ThisMachinesListHasNoLoopback) {
    for (const std::string& shown : lanAddresses(8)) {
        // rfind from position 0 matches only at the start, so this fails just when the string
        // begins with "127.".
        EXPECT_NE(shown.rfind("127.", 0), 0u) << shown;
        EXPECT_NE(shown, "0.0.0.0");
    }
    // The limit caps the count whatever the machine has.
    EXPECT_LE(lanAddresses(1).size(), 1u);
}

}  // namespace
