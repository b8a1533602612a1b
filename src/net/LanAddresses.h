#pragma once
// The addresses friends on the same network can reach this machine by, for
// a host to tell them: the IPv4 addresses of the interfaces that are up,
// without loopback (the server listens on IPv4 alone).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One address of an interface, as the system lists it.
struct InterfaceAddress {
    std::uint32_t ipv4 = 0;  // host byte order
    bool up = false;
    bool loopback = false;
};

// The usable ones in dotted form, each once and in the system's order, at most max.
std::vector<std::string> reachableAddresses(const std::vector<InterfaceAddress>& listed,
                                            std::size_t max);

// The same for this machine's interfaces; empty when they can't be listed.
std::vector<std::string> lanAddresses(std::size_t max);
