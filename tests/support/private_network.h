// Tests that run the tools, or listen where the tools' log viewers listen (127.0.0.1 ports
// 14282, 31337 and 19882), would otherwise see each other and anything else on the machine: a
// tool started by one test reaches the listener of another, or a viewer a person has open.
//
// Including this header puts the whole test program into a network namespace of its own, with
// only its own loopback, before main runs: CTest runs every test case as its own process, so
// every test case gets its own ports, and the tools it starts inherit them. That needs the
// right to make namespaces (root, as the tests run in CI); without it the program stays in the
// machine's network, the build serializes these programs with the CTest resource lock
// "viewer_ports" (CMakeLists.txt), and a test that must listen on a taken port skips, saying so.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace private_network_detail
{

// A new namespace starts with its loopback down.
inline bool loopback_up()
{
    int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0)
    {
        return false;
    }
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ::ioctl(s, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP | IFF_RUNNING);
    up = up && ::ioctl(s, SIOCSIFFLAGS, &request) == 0;
    ::close(s);
    return up;
}

inline bool enter()
{
    if (std::getenv("YLIB_TEST_SHARED_NETWORK") != nullptr || ::unshare(CLONE_NEWNET) != 0)
    {
        return false;
    }
    if (!loopback_up())
    {
        // Inside a namespace without a loopback nothing could run: say so rather than fail later.
        std::fprintf(stderr, "private_network: the new network namespace has no loopback\n");
        std::exit(1);
    }
    return true;
}

} // namespace private_network_detail

// True when this test program runs in a network namespace of its own.
inline const bool Private_network = private_network_detail::enter();
