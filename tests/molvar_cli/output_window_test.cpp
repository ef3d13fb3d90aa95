// The output window sees only what the tool says while it starts up. A run that starts cleanly
// says nothing then, so a listening window gets no connection at all, and the crunch's own
// messages (which it prints) never reach it.
#include "tool_runner.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace
{

namespace fs = std::filesystem;

TEST(OutputWindow, ACleanRunNeverConnectsToAListeningWindow)
{
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(19882);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
    {
        ::close(listener);
        // In a namespace of its own nothing else can hold the port.
        ASSERT_FALSE(Private_network) << "port 19882 is taken inside the test's own network";
        GTEST_SKIP()
            << "port 19882 is taken on this machine (another program listens there), and the "
               "tests get no network namespace of their own here; the window's port cannot be watched";
    }
    ::listen(listener, 4);

    fs::path folder = fs::temp_directory_path() / ("molvar_window_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string tables = std::string(YLIB_TEST_SOURCE_ROOT) + "/examples/";
    tool_run run =
        run_tool(YLIB_TOOL_MOLVAR,
                 {"-working_dir", "out/", "-vehicle", "coupe", "-cust_table",
                  tables + "coupe_customization.xtbl", "-variant_table", tables + "coupe_variants.xtbl"},
                 folder);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("molvar: Writing out target out/coupe.cvtf_pc."), std::string::npos)
        << run.output;

    pollfd waiting{listener, POLLIN, 0};
    EXPECT_EQ(::poll(&waiting, 1, 0), 0) << "the run connected to the output window";
    ::close(listener);
    fs::remove_all(folder);
}

} // namespace
