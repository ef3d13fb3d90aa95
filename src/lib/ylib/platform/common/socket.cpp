#include "platform/socket.h"

#include "platform/common/socket_common.h"

#include <cerrno>

// What the sockets of every system share: the thread's last failure and the connect that leaves
// a fresh socket behind a failed attempt.
namespace platform
{

thread_local long socket_detail::Last_error = 0;

long socket_last_error()
{
    return socket_detail::Last_error;
}

connect_result tcp_connect_local(socket_handle& socket, uint16_t port, unsigned timeout_ms)
{
    if (socket == INVALID_SOCKET_HANDLE)
    {
        socket_detail::Last_error = EBADF;
        return connect_result::refused;
    }
    connect_result result = socket_detail::connect_once(socket, port, timeout_ms);
    if (result == connect_result::connected)
    {
        return result;
    }
    socket_handle fresh = tcp_socket();
    if (fresh != INVALID_SOCKET_HANDLE)
    {
        socket_close(socket);
        socket = fresh;
    }
    return result;
}

} // namespace platform
