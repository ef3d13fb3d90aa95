// The Windows rows of the viewers' sockets (Winsock 2.2): a port nobody listens on is refused,
// a listening peer takes the bytes and sees their end, and a peer that never reads holds a send
// no longer than its bound.
#include "platform/socket.h"

#include <winsock2.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace
{

// A listener on 127.0.0.1 at a port the system picks.
class listener
{
public:
    // Port 0, left by the zeroed address, asks the system for a free port, and getsockname reads
    // back which one it gave. Once listen has run, a client's connect completes before accept_one
    // is called, so a test can play both sides on one thread. Winsock must be started first, which
    // the fixture below does.
    listener()
    {
        socket_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        int length = sizeof address;
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        ::listen(socket_, 4);
    }
    ~listener() { ::closesocket(socket_); }
    uint16_t port() const { return port_; }
    // Blocks until a connection is there; the caller closes the socket it gets.
    SOCKET accept_one() { return ::accept(socket_, nullptr, nullptr); }

private:
    SOCKET socket_;
    uint16_t port_ = 0;
};

// Starts Winsock before each test body and ends it afterwards. Listeners are locals of the body,
// so they close before TearDown.
class sockets : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(platform::sockets_startup()); }
    void TearDown() override { platform::sockets_cleanup(); }
};

TEST_F(sockets, a_port_nobody_listens_on_is_refused_and_the_socket_is_fresh_again)
{
    uint16_t free_port = 0;
    {
        // The listener closes at the end of this block, which leaves a port number that was valid
        // a moment ago and has no listener now.
        listener gone;
        free_port = gone.port();
    }
    platform::socket_handle socket = platform::tcp_socket();
    ASSERT_NE(socket, platform::INVALID_SOCKET_HANDLE);
    EXPECT_EQ(platform::tcp_connect_local(socket, free_port, 2000), platform::connect_result::refused);
    // The same variable is used for the retry below, so it must still hold a usable socket after
    // the refusal.
    EXPECT_NE(socket, platform::INVALID_SOCKET_HANDLE);
    listener peer;
    EXPECT_EQ(platform::tcp_connect_local(socket, peer.port(), 2000), platform::connect_result::connected)
        << "a retry on the replaced socket connects";
    platform::socket_close(socket);
}

TEST_F(sockets, a_peer_gets_the_bytes_and_their_end_and_answers)
{
    listener peer;
    platform::socket_handle socket = platform::tcp_socket();
    ASSERT_EQ(platform::tcp_connect_local(socket, peer.port(), 2000), platform::connect_result::connected);
    SOCKET accepted = peer.accept_one();
    ASSERT_NE(accepted, INVALID_SOCKET);
    ASSERT_TRUE(platform::socket_send(socket, "HELOmolvar\n", 11, 2000));
    // Ends only the sending half: the peer's recv then returns 0 and its loop stops, while the
    // answer can still come back.
    platform::socket_shutdown_send(socket);
    std::string got;
    char chunk[64];
    // TCP keeps no message borders, so the 11 bytes may arrive in several pieces.
    for (int n; (n = ::recv(accepted, chunk, sizeof chunk, 0)) > 0;)
    {
        got.append(chunk, static_cast<size_t>(n));
    }
    EXPECT_EQ(got, "HELOmolvar\n");
    ::send(accepted, "ok", 2, 0);
    ::closesocket(accepted);
    char answer[8] = {};
    EXPECT_EQ(platform::socket_receive(socket, answer, sizeof answer, 2000), 2);
    EXPECT_EQ(platform::socket_receive(socket, answer, sizeof answer, 2000), 0) << "the peer's close";
    platform::socket_close(socket);
}

TEST_F(sockets, a_peer_that_never_reads_holds_a_send_for_its_bound_only)
{
    listener peer;
    platform::socket_handle socket = platform::tcp_socket();
    ASSERT_EQ(platform::tcp_connect_local(socket, peer.port(), 2000), platform::connect_result::connected);
    SOCKET accepted = peer.accept_one();
    // 64 MiB, meant to be far more than the socket buffers on both sides take, so the send stalls.
    std::vector<char> lots(64u << 20, 'x');
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(platform::socket_send(socket, lots.data(), lots.size(), 300));
    auto waited = std::chrono::steady_clock::now() - start;
    // Loose against the 300 ms limit, so that a slow machine still passes.
    EXPECT_LT(waited, std::chrono::seconds(5)) << "bounded by the send's limit";
    // Read before the sockets are closed, since a later call could change the last error. The
    // value is errno's ETIMEDOUT, not Winsock's WSAETIMEDOUT.
    EXPECT_EQ(platform::socket_last_error(), ETIMEDOUT);
    ::closesocket(accepted);
    platform::socket_close(socket);
}

} // namespace
