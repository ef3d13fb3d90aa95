// Between the shared part of the sockets and each system's: only the implementations of
// socket.h include this.
#pragma once

#include "platform/socket.h"

#include <cstdint>

namespace platform::socket_detail
{

// The calling thread's last socket failure, as an errno value (socket_last_error). Shared.
extern thread_local long Last_error;

// Each system's: starts a connect on the non-blocking socket and waits for its outcome.
connect_result connect_once(socket_handle socket, uint16_t port, unsigned timeout_ms);

} // namespace platform::socket_detail
