// Peers that listen on 127.0.0.1 and misbehave the ways a hung or broken viewer does.
#pragma once

#include <arpa/inet.h>
#include <atomic>
#include <cstdint>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace viewer_test
{

enum class misbehaviour
{
    full_backlog,     // listens, never accepts, and its queue of waiting connections is full
    never_reads,      // takes connections into its queue and never reads nor closes them
    resets,           // accepts and at once resets the connection
    reads_and_closes, // a well-behaved viewer: reads to the end, then closes
};

class stubborn_peer
{
public:
    explicit stubborn_peer(misbehaviour how) : how_(how)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = loopback(0);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        ::listen(listener_, how == misbehaviour::full_backlog ? 0 : 8);
        if (how == misbehaviour::full_backlog)
        {
            fill_backlog();
        }
        else if (how != misbehaviour::never_reads)
        {
            thread_ = std::thread([this] { serve(); });
        }
    }

    ~stubborn_peer() { close_all(); }

    // Closes everything (unread data makes the connections reset); a listener still blocked on
    // this peer then sees an error.
    void close_all()
    {
        if (listener_ >= 0)
        {
            stopping_ = true;
            ::shutdown(listener_, SHUT_RDWR);
            if (thread_.joinable())
            {
                thread_.join();
            }
            ::close(listener_);
            listener_ = -1;
        }
        for (int fd : fillers_)
        {
            ::close(fd);
        }
        fillers_.clear();
    }

    uint16_t port() const { return port_; }

private:
    static sockaddr_in loopback(uint16_t port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }

    // Connects until a connection no longer completes: the queue is then full.
    void fill_backlog()
    {
        sockaddr_in address = loopback(port_);
        for (int i = 0; i < 16; ++i)
        {
            int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
            fillers_.push_back(fd);
            pollfd wait{fd, POLLOUT, 0};
            if (::poll(&wait, 1, 300) == 0)
            {
                return;
            }
        }
    }

    void serve()
    {
        while (!stopping_)
        {
            int connection = ::accept(listener_, nullptr, nullptr);
            if (connection < 0)
            {
                return;
            }
            if (how_ == misbehaviour::resets)
            {
                linger now{1, 0};
                ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &now, sizeof(now));
            }
            else
            {
                char buffer[4096];
                while (::recv(connection, buffer, sizeof(buffer), 0) > 0)
                {
                }
            }
            ::close(connection);
        }
    }

    misbehaviour how_;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::vector<int> fillers_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
};

} // namespace viewer_test
