// A viewer stand-in for tests: listens on 127.0.0.1 at a port of the system's choosing, takes
// connections one after another and records every byte each sent until it closed.
#pragma once

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

class loopback_peer
{
public:
    loopback_peer()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        ::listen(listener_, 8);
        thread_ = std::thread([this] { serve(); });
    }

    ~loopback_peer()
    {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
    }

    uint16_t port() const { return port_; }

    // Waits (at most 5 s) until count connections have closed and answers what each sent.
    std::vector<std::string> sessions(size_t count)
    {
        std::unique_lock<std::mutex> hold(mutex_);
        closed_.wait_for(hold, std::chrono::seconds(5), [&] { return finished_.size() >= count; });
        return finished_;
    }

    // What the open connection has sent so far (waits briefly for bytes in flight).
    std::string current(size_t at_least)
    {
        std::unique_lock<std::mutex> hold(mutex_);
        closed_.wait_for(hold, std::chrono::seconds(5), [&] { return current_.size() >= at_least; });
        return current_;
    }

    size_t connections()
    {
        std::lock_guard<std::mutex> hold(mutex_);
        return accepted_;
    }

private:
    void serve()
    {
        while (true)
        {
            int connection = ::accept(listener_, nullptr, nullptr);
            if (connection < 0)
            {
                return;
            }
            {
                std::lock_guard<std::mutex> hold(mutex_);
                ++accepted_;
                current_.clear();
            }
            char buffer[4096];
            ssize_t n;
            while ((n = ::recv(connection, buffer, sizeof(buffer), 0)) > 0)
            {
                std::lock_guard<std::mutex> hold(mutex_);
                current_.append(buffer, static_cast<size_t>(n));
                closed_.notify_all();
            }
            ::close(connection);
            std::lock_guard<std::mutex> hold(mutex_);
            finished_.push_back(current_);
            current_.clear();
            closed_.notify_all();
        }
    }

    int listener_;
    uint16_t port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable closed_;
    std::string current_;
    std::vector<std::string> finished_;
    size_t accepted_ = 0;
};
