// TCP stream sockets to the local machine, for the log viewers.
//
// The viewers listen on 127.0.0.1 only; nothing here reaches another host. Sockets are made
// close-on-exec (a viewer started from the tool must not inherit them) and sends never raise
// SIGPIPE: a viewer that went away shows as a failed send.
//
// Every call that waits on the peer takes a bound in milliseconds. A viewer that listens but does
// not accept (its queue of waiting connections full), does not read or does not close holds the
// caller for that long at most: the sockets are non-blocking and each wait is a poll.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform
{

// A descriptor here; on Windows a SOCKET, which is pointer-sized (INVALID_SOCKET is all bits set).
#if defined(_WIN32)
using socket_handle = uintptr_t;
constexpr socket_handle INVALID_SOCKET_HANDLE = ~static_cast<uintptr_t>(0);
#else
using socket_handle = int;
constexpr socket_handle INVALID_SOCKET_HANDLE = -1;
#endif

// The sockets library needs no start on POSIX systems (Windows starts Winsock 2.2 on the first
// call and cleans it up with the last); the calls keep the callers' pairing and count, so tests
// can see that every start has its cleanup.
bool sockets_startup();
void sockets_cleanup();
int sockets_started();

// A new TCP stream socket, or INVALID_SOCKET_HANDLE (socket_last_error tells why).
socket_handle tcp_socket();

// The error number of the last failed socket call of this thread.
long socket_last_error();

enum class connect_result
{
    connected,
    refused,   // nobody listens on the port (or the attempt failed at once for another reason)
    timed_out, // something listens but did not take the connection within the bound
};

// Connects to 127.0.0.1 at the port, waiting at most timeout_ms for the connection to be taken.
// A failed attempt leaves the socket unusable for another try, so on failure the handle is
// replaced by a fresh socket and a retry loop can simply call again.
connect_result tcp_connect_local(socket_handle& socket, uint16_t port, unsigned timeout_ms);

// Sends all bytes (looping over partial sends) within timeout_ms in all. False when the peer is
// gone, the send failed, or the peer did not take the bytes in time (some may have gone out).
bool socket_send(socket_handle socket, const void* data, size_t size, unsigned timeout_ms);

// Ends the sending direction; the peer sees the end of the stream.
void socket_shutdown_send(socket_handle socket);

// Reads what arrives within timeout_ms: the byte count, 0 when the peer closed its end, negative
// on an error or when nothing came in time (socket_last_error is then ETIMEDOUT).
long socket_receive(socket_handle socket, void* buffer, size_t size, unsigned timeout_ms);

void socket_close(socket_handle socket);

} // namespace platform
