// TCP stream sockets to the local machine, for the log viewers.
//
// The viewers listen on 127.0.0.1 only; nothing here reaches another host. Sockets are made
// close-on-exec (a viewer started from the tool must not inherit them) and sends never raise
// SIGPIPE: a viewer that went away shows as a failed send.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform
{

using socket_handle = int;
constexpr socket_handle INVALID_SOCKET_HANDLE = -1;

// The sockets library needs no start on this system; the calls keep the callers' pairing and
// count, so tests can see that every start has its cleanup.
bool sockets_startup();
void sockets_cleanup();
int sockets_started();

// A new TCP stream socket, or INVALID_SOCKET_HANDLE (socket_last_error tells why).
socket_handle tcp_socket();

// The error number of the last failed socket call of this thread.
long socket_last_error();

// Connects to 127.0.0.1 at the port. A failed attempt leaves the socket unusable for another
// try, so on failure the handle is replaced by a fresh socket and a retry loop can simply call
// again. Answers whether the connection stands.
bool tcp_connect_local(socket_handle& socket, uint16_t port);

// Sends all bytes (looping over partial sends). False when the peer is gone or the send failed.
bool socket_send(socket_handle socket, const void* data, size_t size);

// Ends the sending direction; the peer sees the end of the stream.
void socket_shutdown_send(socket_handle socket);

// Reads what arrives: the byte count, 0 when the peer closed, negative on an error.
long socket_receive(socket_handle socket, void* buffer, size_t size);

// Bounds how long socket_receive may wait; it then answers an error.
void socket_set_receive_timeout(socket_handle socket, unsigned milliseconds);

void socket_close(socket_handle socket);

} // namespace platform
