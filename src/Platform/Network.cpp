// The hardware address of the first network adapter, fetched once.
#include "Platform/Portability.h"

#include <atomic>
#include <cstring>
#include <ifaddrs.h>
#include <mutex>
#include <net/if.h>
#include <netpacket/packet.h>
#include <sys/socket.h>

namespace Velmora {
namespace Platform {

// The result is empty when the adapter list cannot be read or no adapter qualifies.
Templates::vector<unsigned char> firstMACAddress()
{
    Templates::vector<unsigned char> address;
    struct ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return address;
    for (struct ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // An entry may come without an address, so the null test must precede the family test.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET || (entry->ifa_flags & IFF_LOOPBACK))
            continue;
        const auto* link = reinterpret_cast<const struct sockaddr_ll*>(entry->ifa_addr);
        // The reported length can exceed the array in this structure, so it is cut to what can be
        // read.
        std::size_t length = link->sll_halen;
        if (length > sizeof link->sll_addr)
            length = sizeof link->sll_addr;
        bool nonZero = false;
        for (std::size_t i = 0; i < length; ++i)
            nonZero = nonZero || link->sll_addr[i] != 0;
        if (!nonZero)
            continue;
        // Copied out because freeifaddrs() releases the memory that link points into.
        address.assign(link->sll_addr, link->sll_addr + length);
        break;
    }
    ::freeifaddrs(list);
    return address;
}

namespace Network {

namespace {

struct Cache {
    std::mutex mutex;
    std::atomic<bool> fetched{false};
    bool found = false;
    unsigned char address[6] = {};
    MACAddressProvider provider = nullptr;
};

Cache& cache()
{
    static Cache theCache;
    return theCache;
}

} // namespace

// Double-checked: once fetched is set, callers skip the mutex. The returned pointer refers to the
// cache's buffer, which the next fetch after a provider change overwrites.
const unsigned char* macAddress()
{
    Cache& c = cache();
    if (!c.fetched.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(c.mutex);
        if (!c.fetched.load(std::memory_order_relaxed)) {
            // The provider runs with the mutex held, so it must not call macAddress() or
            // setMACAddressProvider(). An empty answer is cached as well and not retried.
            Templates::vector<unsigned char> bytes = c.provider ? c.provider() : firstMACAddress();
            std::memset(c.address, 0, sizeof c.address);
            c.found = !bytes.empty();
            // Shorter addresses keep trailing zeros from the memset, longer ones are cut to 6
            // bytes.
            if (c.found)
                std::memcpy(c.address, bytes.data(), bytes.size() < 6 ? bytes.size() : 6);
            c.fetched.store(true, std::memory_order_release);
        }
    }
    return c.found ? c.address : nullptr;
}

void setMACAddressProvider(MACAddressProvider provider)
{
    Cache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.provider = provider;
    // Clearing the flag makes the next macAddress() ask again; a null provider brings
    // firstMACAddress() back.
    c.fetched.store(false, std::memory_order_release);
}

} // namespace Network

} // namespace Platform
} // namespace Velmora
