/*
 * Lists this machine's IPv4 addresses that others can reach. lanAddresses turns each IPv4 entry of
 * getifaddrs into an InterfaceAddress with a host-order address and its up and loopback flags.
 * reachableAddresses then drops the unusable ones, writes the rest in dotted form and removes
 * repeats.
 */
#include "LanAddresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>

namespace {

std::string dotted(std::uint32_t ipv4) {
    return std::to_string(ipv4 >> 24) + "." + std::to_string((ipv4 >> 16) & 0xFF) + "." +
           std::to_string((ipv4 >> 8) & 0xFF) + "." + std::to_string(ipv4 & 0xFF);
}

bool reachable(const InterfaceAddress& address) {
    // 127/8 counts as loopback whatever interface carries it; 0.0.0.0 is nobody.
    const bool loopbackNet = (address.ipv4 >> 24) == 127;
    return address.up && !address.loopback && !loopbackNet && address.ipv4 != 0;
}

}  // namespace

std::vector<std::string> reachableAddresses(const std::vector<InterfaceAddress>& listed,
                                            std::size_t max) {
    std::vector<std::string> addresses;
    for (const InterfaceAddress& address : listed) {
        // Once max addresses are taken nothing more is added; a max of 0 gives an empty list.
        if (addresses.size() >= max || !reachable(address)) {
            continue;
        }
        const std::string text = dotted(address.ipv4);
        // An address listed twice, for instance on two interfaces, keeps its first place.
        if (std::find(addresses.begin(), addresses.end(), text) == addresses.end()) {
            addresses.push_back(text);
        }
    }
    return addresses;
}

std::vector<std::string> lanAddresses(std::size_t max) {
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0) {
        return {};
    }
    std::vector<InterfaceAddress> listed;
    for (const ifaddrs* it = all; it != nullptr; it = it->ifa_next) {
        // Entries without an address, and IPv6 ones, are skipped.
        if (it->ifa_addr == nullptr || it->ifa_addr->sa_family != AF_INET) {
            continue;
        }
        InterfaceAddress address;
        address.ipv4 = ntohl(reinterpret_cast<const sockaddr_in*>(it->ifa_addr)->sin_addr.s_addr);
        address.up = (it->ifa_flags & IFF_UP) != 0;
        address.loopback = (it->ifa_flags & IFF_LOOPBACK) != 0;
        listed.push_back(address);
    }
    freeifaddrs(all);
    return reachableAddresses(listed, max);
}
