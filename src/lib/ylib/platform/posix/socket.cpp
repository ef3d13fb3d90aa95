/*
 * Moves bytes over TCP connections to the loopback address on non-blocking sockets, so that a
 * timeout bounds each connect, send and receive. Each call tries its operation first and sleeps in
 * wait_ready only when the system cannot finish it at once. A failure leaves its error number in
 * Last_error, which connect_once also reads back to tell a timeout from a refusal. Started is
 * separate from the sockets: it only counts startup calls not yet matched by a cleanup.
 */
#include "platform/socket.h"

#include "platform/common/socket_common.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform
{

using socket_detail::Last_error;

namespace
{
std::atomic<int> Started{0};

uint64_t monotonic_milliseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

// Waits until the socket is ready for the events or the deadline passes. Answers false on a
// timeout (Last_error ETIMEDOUT) or a failed poll.
bool wait_ready(socket_handle socket, short events, uint64_t deadline)
{
    while (true)
    {
        uint64_t now = monotonic_milliseconds();
        // Worked out anew on each pass, so an interrupted poll does not lengthen the wait. With a
        // deadline of 5000 and a clock at 4800, poll gets 200. Past the deadline it gets 0, which
        // still checks the socket once and keeps the unsigned subtraction from wrapping.
        int wait = now >= deadline ? 0 : static_cast<int>(deadline - now);
        pollfd entry{socket, events, 0};
        int ready = ::poll(&entry, 1, wait);
        // An error or a hang-up also counts as ready, so true means that the next call has
        // something to report, not that it will succeed.
        if (ready > 0)
        {
            return true;
        }
        if (ready == 0)
        {
            Last_error = ETIMEDOUT;
            return false;
        }
        if (errno != EINTR)
        {
            Last_error = errno;
            return false;
        }
    }
}

} // namespace

// Starts a connect on the non-blocking socket and waits for its outcome.
connect_result socket_detail::connect_once(socket_handle socket, uint16_t port, unsigned timeout_ms)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
    {
        return connect_result::connected;
    }
    // An interrupted connect goes on in the background, like one in progress.
    if (errno != EINPROGRESS && errno != EINTR)
    {
        Last_error = errno;
        return connect_result::refused;
    }
    if (!wait_ready(socket, POLLOUT, monotonic_milliseconds() + timeout_ms))
    {
        return Last_error == ETIMEDOUT ? connect_result::timed_out : connect_result::refused;
    }
    // A writable socket only shows that the connect has ended; SO_ERROR tells whether it
    // succeeded.
    int error = 0;
    socklen_t length = sizeof(error);
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
    {
        error = errno;
    }
    if (error == 0)
    {
        return connect_result::connected;
    }
    Last_error = error;
    return error == ETIMEDOUT ? connect_result::timed_out : connect_result::refused;
}

bool sockets_startup()
{
    Started.fetch_add(1);
    return true;
}

void sockets_cleanup()
{
    // A failed exchange reloads count, so the loop ends either with one taken off or at 0. A
    // surplus cleanup therefore never makes the counter negative.
    int count = Started.load();
    while (count > 0 && !Started.compare_exchange_weak(count, count - 1))
    {
    }
}

int sockets_started()
{
    return Started.load();
}

socket_handle tcp_socket()
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
    {
        Last_error = errno;
        return INVALID_SOCKET_HANDLE;
    }
    return fd;
}

bool socket_send(socket_handle socket, const void* data, size_t size, unsigned timeout_ms)
{
    // One deadline covers the whole buffer, however many partial sends it takes. On false, some of
    // the bytes may have gone out already.
    uint64_t deadline = monotonic_milliseconds() + timeout_ms;
    const char* bytes = static_cast<const char*>(data);
    while (size > 0)
    {
        // MSG_NOSIGNAL turns a connection closed by the peer into EPIPE; otherwise SIGPIPE would
        // end the process by default.
        ssize_t sent = ::send(socket, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0)
        {
            bytes += sent;
            size -= static_cast<size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
        {
            continue;
        }
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        {
            if (!wait_ready(socket, POLLOUT, deadline))
            {
                return false;
            }
            continue;
        }
        Last_error = sent < 0 ? errno : EPIPE;
        return false;
    }
    return true;
}

void socket_shutdown_send(socket_handle socket)
{
    ::shutdown(socket, SHUT_WR);
}

long socket_receive(socket_handle socket, void* buffer, size_t size, unsigned timeout_ms)
{
    uint64_t deadline = monotonic_milliseconds() + timeout_ms;
    while (true)
    {
        ssize_t received = ::recv(socket, buffer, size, MSG_DONTWAIT);
        if (received >= 0)
        {
            // For a non-zero size, 0 means that the peer has finished sending; it is not an error,
            // and Last_error stays as it was.
            return static_cast<long>(received);
        }
        if (errno == EINTR)
        {
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK)
        {
            Last_error = errno;
            return -1;
        }
        if (!wait_ready(socket, POLLIN, deadline))
        {
            return -1;
        }
    }
}

void socket_close(socket_handle socket)
{
    if (socket != INVALID_SOCKET_HANDLE)
    {
        ::close(socket);
    }
}

} // namespace platform
