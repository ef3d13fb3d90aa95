#include "platform/socket.h"

#include "platform/common/socket_common.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/win32/win32_handle.h"

#include <atomic>
#include <mutex>

namespace platform
{

using socket_detail::Last_error;

namespace
{

std::mutex Started_mutex;
int Started = 0;

uint64_t monotonic_milliseconds()
{
    return GetTickCount64();
}

long error_number(int wsa_error)
{
    switch (wsa_error)
    {
    case WSAETIMEDOUT:
        return ETIMEDOUT;
    case WSAECONNREFUSED:
        return ECONNREFUSED;
    case WSAECONNRESET:
    case WSAECONNABORTED:
    case WSAESHUTDOWN:
        return EPIPE;
    case WSAENOTSOCK:
        return EBADF;
    default:
        return wsa_error;
    }
}

// Waits until the socket is ready for writing (or reading) or the deadline passes. A failed
// connect shows as the socket's exception set. Answers false on a timeout (ETIMEDOUT) or failure.
bool wait_ready(socket_handle socket, bool for_write, uint64_t deadline)
{
    uint64_t now = monotonic_milliseconds();
    uint64_t wait = now >= deadline ? 0 : deadline - now;
    fd_set ready;
    fd_set failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(static_cast<SOCKET>(socket), &ready);
    FD_SET(static_cast<SOCKET>(socket), &failed);
    timeval limit{static_cast<long>(wait / 1000), static_cast<long>((wait % 1000) * 1000)};
    int count = ::select(0, for_write ? nullptr : &ready, for_write ? &ready : nullptr, &failed, &limit);
    if (count == 0)
    {
        Last_error = ETIMEDOUT;
        return false;
    }
    if (count < 0)
    {
        Last_error = error_number(WSAGetLastError());
        return false;
    }
    return true;
}

} // namespace

connect_result socket_detail::connect_once(socket_handle socket, uint16_t port, unsigned timeout_ms)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(static_cast<SOCKET>(socket), reinterpret_cast<const sockaddr*>(&address),
                  sizeof(address)) == 0)
    {
        return connect_result::connected;
    }
    int error = WSAGetLastError();
    if (error != WSAEWOULDBLOCK)
    {
        Last_error = error_number(error);
        return connect_result::refused;
    }
    if (!wait_ready(socket, true, monotonic_milliseconds() + timeout_ms))
    {
        return Last_error == ETIMEDOUT ? connect_result::timed_out : connect_result::refused;
    }
    int outcome = 0;
    int length = sizeof(outcome);
    if (::getsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&outcome),
                     &length) != 0)
    {
        outcome = WSAGetLastError();
    }
    if (outcome == 0)
    {
        return connect_result::connected;
    }
    Last_error = error_number(outcome);
    return outcome == WSAETIMEDOUT ? connect_result::timed_out : connect_result::refused;
}

bool sockets_startup()
{
    std::lock_guard<std::mutex> guard(Started_mutex);
    if (Started == 0)
    {
        WSADATA data;
        if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        {
            return false;
        }
    }
    ++Started;
    return true;
}

void sockets_cleanup()
{
    std::lock_guard<std::mutex> guard(Started_mutex);
    if (Started > 0 && --Started == 0)
    {
        WSACleanup();
    }
}

int sockets_started()
{
    std::lock_guard<std::mutex> guard(Started_mutex);
    return Started;
}

socket_handle tcp_socket()
{
    // Not inherited by children (a viewer started from the tool), and non-blocking: every wait
    // on the peer is a bounded select.
    SOCKET made = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (made == INVALID_SOCKET)
    {
        Last_error = error_number(WSAGetLastError());
        return INVALID_SOCKET_HANDLE;
    }
    u_long non_blocking = 1;
    ::ioctlsocket(made, FIONBIO, &non_blocking);
    return static_cast<socket_handle>(made);
}

bool socket_send(socket_handle socket, const void* data, size_t size, unsigned timeout_ms)
{
    uint64_t deadline = monotonic_milliseconds() + timeout_ms;
    const char* bytes = static_cast<const char*>(data);
    while (size > 0)
    {
        int want = size > 0x10000000u ? 0x10000000 : static_cast<int>(size);
        int sent = ::send(static_cast<SOCKET>(socket), bytes, want, 0);
        if (sent > 0)
        {
            bytes += sent;
            size -= static_cast<size_t>(sent);
            continue;
        }
        int error = WSAGetLastError();
        if (sent < 0 && error == WSAEWOULDBLOCK)
        {
            if (!wait_ready(socket, true, deadline))
            {
                return false;
            }
            continue;
        }
        Last_error = error_number(error);
        return false;
    }
    return true;
}

void socket_shutdown_send(socket_handle socket)
{
    ::shutdown(static_cast<SOCKET>(socket), SD_SEND);
}

long socket_receive(socket_handle socket, void* buffer, size_t size, unsigned timeout_ms)
{
    uint64_t deadline = monotonic_milliseconds() + timeout_ms;
    int want = size > 0x10000000u ? 0x10000000 : static_cast<int>(size);
    while (true)
    {
        int got = ::recv(static_cast<SOCKET>(socket), static_cast<char*>(buffer), want, 0);
        if (got >= 0)
        {
            return got;
        }
        int error = WSAGetLastError();
        if (error != WSAEWOULDBLOCK)
        {
            Last_error = error_number(error);
            return -1;
        }
        if (!wait_ready(socket, false, deadline))
        {
            return -1;
        }
    }
}

void socket_close(socket_handle socket)
{
    if (socket != INVALID_SOCKET_HANDLE)
    {
        ::closesocket(static_cast<SOCKET>(socket));
    }
}

} // namespace platform
