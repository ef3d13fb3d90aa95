// Every wait of the socket layer ends within its bound, whatever the peer does.
#include "platform/socket.h"

#include "viewers/stubborn_peer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>

namespace
{

using viewer_test::misbehaviour;
using viewer_test::stubborn_peer;

// Generous: the bounds below are 300 ms; a loaded machine may add some.
constexpr uint64_t SLACK_MS = 1500;

// Measures from its own construction, so where it is declared decides what is timed. The steady
// clock is not moved by changes to the system time.
struct timed
{
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    uint64_t elapsed() const
    {
        auto took = std::chrono::steady_clock::now() - start;
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count());
    }
};

// A peer that never reads still counts as connected, because the system completes a TCP handshake
// without the program reading anything. Only the full backlog is expected to run into the bound.
TEST(LocalSocket, ConnectAnswersHowTheAttemptEndedWithinItsBound)
{
    struct connect_case
    {
        misbehaviour peer;
        platform::connect_result expected;
    };
    const connect_case cases[] = {
        {misbehaviour::full_backlog, platform::connect_result::timed_out},
        {misbehaviour::never_reads, platform::connect_result::connected},
        {misbehaviour::reads_and_closes, platform::connect_result::connected},
    };
    for (const connect_case& c : cases)
    {
        stubborn_peer peer(c.peer);
        platform::socket_handle socket = platform::tcp_socket();
        timed clock;
        EXPECT_EQ(platform::tcp_connect_local(socket, peer.port(), 300), c.expected)
            << static_cast<int>(c.peer);
        // With the slack, a case may take just under 1800 ms.
        EXPECT_LT(clock.elapsed(), 300 + SLACK_MS);
        // A failed attempt leaves a fresh socket for the next one.
        EXPECT_NE(socket, platform::INVALID_SOCKET_HANDLE);
        platform::socket_close(socket);
    }
}

TEST(LocalSocket, ConnectToAClosedPortIsRefusedAtOnce)
{
    // Declared outside the block because the peer is destroyed at its end; only the port number is
    // needed after that.
    uint16_t port;
    {
        stubborn_peer peer(misbehaviour::reads_and_closes);
        port = peer.port();
    }
    platform::socket_handle socket = platform::tcp_socket();
    // The answer has to be a refusal, not a timeout, although the bound would allow waiting for
    // 3000 ms.
    EXPECT_EQ(platform::tcp_connect_local(socket, port, 3000), platform::connect_result::refused);
    EXPECT_EQ(platform::socket_last_error(), ECONNREFUSED);
    platform::socket_close(socket);
}

TEST(LocalSocket, SendToAPeerThatNeverReadsFailsAtItsBound)
{
    stubborn_peer peer(misbehaviour::never_reads);
    platform::socket_handle socket = platform::tcp_socket();
    ASSERT_EQ(platform::tcp_connect_local(socket, peer.port(), 1000), platform::connect_result::connected);
    // More than every buffer between the two ends holds.
    std::string block(64 << 20, 'x');
    // Started after the 64 MiB block is built, so filling the memory does not count towards the
    // bound.
    timed clock;
    // False means that not everything was sent; the buffers may well have taken the first part of
    // the block.
    EXPECT_FALSE(platform::socket_send(socket, block.data(), block.size(), 300));
    EXPECT_LT(clock.elapsed(), 300 + SLACK_MS);
    EXPECT_EQ(platform::socket_last_error(), ETIMEDOUT);
    platform::socket_close(socket);
}

// Silence gives -1 with ETIMEDOUT, while an orderly close by the peer gives 0. A caller must tell
// the two apart, since only the second means that no more bytes will come.
TEST(LocalSocket, ReceiveTellsSilenceFromAClosedPeer)
{
    stubborn_peer silent(misbehaviour::never_reads);
    stubborn_peer closing(misbehaviour::reads_and_closes);
    platform::socket_handle quiet = platform::tcp_socket();
    platform::socket_handle closed = platform::tcp_socket();
    ASSERT_EQ(platform::tcp_connect_local(quiet, silent.port(), 1000), platform::connect_result::connected);
    ASSERT_EQ(platform::tcp_connect_local(closed, closing.port(), 1000), platform::connect_result::connected);
    platform::socket_shutdown_send(closed); // the well-behaved peer closes once it read to the end
    char buffer[16];
    timed clock;
    EXPECT_EQ(platform::socket_receive(quiet, buffer, sizeof(buffer), 300), -1);
    EXPECT_EQ(platform::socket_last_error(), ETIMEDOUT);
    EXPECT_EQ(platform::socket_receive(closed, buffer, sizeof(buffer), 3000), 0);
    // One clock spans both receives. The second may wait 3000 ms by itself, so staying below 1800
    // ms in total shows that the close was noticed and not waited out.
    EXPECT_LT(clock.elapsed(), 300 + SLACK_MS);
    platform::socket_close(quiet);
    platform::socket_close(closed);
}

} // namespace
