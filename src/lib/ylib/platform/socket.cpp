/*
 * Wraps the system's IPv4 stream sockets: a handle from tcp_socket goes by reference to
 * tcp_connect_local, which may swap it, then through send and receive, and ends in socket_close.
 * Connect, send and receive start again when a signal interrupts them. The start count is shared
 * by all threads and gates no other call here, while the saved error number belongs to one thread.
 */
#include "platform/socket.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace platform
{
namespace
{
std::atomic<int> Started{0};
// Successful calls leave this as it was, so it means something only right after a failure.
thread_local long Last_error = 0;
} // namespace

bool sockets_startup()
{
    Started.fetch_add(1);
    return true;
}

void sockets_cleanup()
{
    int count = Started.load();
    // A failed exchange reloads count, and the loop stops at zero, so a surplus cleanup can't make
    // the count negative.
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
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
    {
        Last_error = errno;
        return INVALID_SOCKET_HANDLE;
    }
    return fd;
}

long socket_last_error()
{
    return Last_error;
}

bool tcp_connect_local(socket_handle& socket, uint16_t port)
{
    if (socket == INVALID_SOCKET_HANDLE)
    {
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int result;
    do
    {
        result = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    } while (result < 0 && errno == EINTR);
    if (result == 0)
    {
        return true;
    }
    // Saved first, since the calls below may change errno. If no fresh socket can be had,
    // tcp_socket's own error replaces it and the caller keeps the old, still open handle.
    Last_error = errno;
    socket_handle fresh = tcp_socket();
    if (fresh != INVALID_SOCKET_HANDLE)
    {
        ::close(socket);
        socket = fresh;
    }
    return false;
}

bool socket_send(socket_handle socket, const void* data, size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0)
    {
        ssize_t sent = ::send(socket, bytes, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
        {
            continue;
        }
        if (sent <= 0)
        {
            Last_error = errno;
            return false;
        }
        // After 4 of 10 bytes, the next pass sends 6 from offset 4.
        bytes += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

void socket_shutdown_send(socket_handle socket)
{
    ::shutdown(socket, SHUT_WR);
}

long socket_receive(socket_handle socket, void* buffer, size_t size)
{
    ssize_t received;
    do
    {
        received = ::recv(socket, buffer, size, 0);
    } while (received < 0 && errno == EINTR);
    return static_cast<long>(received);
}

void socket_set_receive_timeout(socket_handle socket, unsigned milliseconds)
{
    // 1500 ms becomes 1 s and 500000 µs; zero means no limit to the system.
    timeval limit{static_cast<time_t>(milliseconds / 1000),
                  static_cast<suseconds_t>(milliseconds % 1000) * 1000};
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
}

void socket_close(socket_handle socket)
{
    if (socket != INVALID_SOCKET_HANDLE)
    {
        ::close(socket);
    }
}

} // namespace platform
