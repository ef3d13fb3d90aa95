// What the viewer tests share: a private folder to work in, a viewer stand-in that records how it
// was started and what it received, and helpers that talk to the listeners.
#pragma once

#include "support/private_network.h"

#include "util/log.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <optional>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace viewer_test
{

namespace fs = std::filesystem;

inline void send_info(ylog_user_listener& listener, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    listener.info(false, "Unknown", format, args);
    va_end(args);
}

// A port that nobody listens on at the moment (the system picked it for a socket now closed).
inline uint16_t free_port()
{
    int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    return ntohs(address.sin_port);
}

inline std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A viewer stand-in. It listens on the port given after "--port", takes one connection, reads
// it to its end and writes "<its argv>\n<the bytes>" to $YLIB_TEST_VIEWER_RECORD. It keeps its
// pid in $YLIB_TEST_VIEWER_RECORD.pid while it runs and ends by itself after 10 s at most.
inline const char* const RECORDING_VIEWER = R"(#!/usr/bin/env python3
import os, socket, sys
record = os.environ["YLIB_TEST_VIEWER_RECORD"]
open(record + ".pid", "w").write(str(os.getpid()))
try:
    port = int(sys.argv[sys.argv.index("--port") + 1])
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", port))
    server.listen(4)
    server.settimeout(10)
    connection, _ = server.accept()
    connection.settimeout(10)
    received = b""
    while True:
        data = connection.recv(4096)
        if not data:
            break
        received += data
    connection.close()
    open(record + ".tmp", "wb").write(repr(sys.argv).encode() + b"\n" + received)
    os.rename(record + ".tmp", record)
finally:
    os.remove(record + ".pid")
)";

// Each test works in a folder of its own, six levels below a private root (so the search
// folders that climb up stay inside it), with a search path that holds no viewer and an empty
// registry.
class viewer_folder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ylog_reset_for_tests();
        char pattern[] = "/tmp/ylib_viewer_test_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        work_ = root_ / "a" / "b" / "c" / "d" / "e" / "f";
        fs::create_directories(work_);
        old_cwd_ = fs::current_path();
        fs::current_path(work_);
        for (const char* name : {"PATH", "YLIB_REGISTRY_FILE", "YLIB_TEST_VIEWER_RECORD", "XDG_RUNTIME_DIR"})
        {
            const char* value = std::getenv(name);
            saved_env_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        // Enough for python3 and sh, and no viewer.
        ::setenv("PATH", "/usr/bin:/bin", 1);
        ::setenv("YLIB_REGISTRY_FILE", (root_ / "none.reg").c_str(), 1);
        ::setenv("YLIB_TEST_VIEWER_RECORD", record_path().c_str(), 1);
        // The ZOR_UI mutex of this test process (and of the tools it starts) is its own: tests
        // that run at the same time must not wait for each other's viewers.
        ::setenv("XDG_RUNTIME_DIR", root_.c_str(), 1);
    }

    void TearDown() override
    {
        end_stand_in();
        fs::current_path(old_cwd_);
        for (const auto& [name, value] : saved_env_)
        {
            if (value)
            {
                ::setenv(name.c_str(), value->c_str(), 1);
            }
            else
            {
                ::unsetenv(name.c_str());
            }
        }
        fs::remove_all(root_);
    }

    fs::path record_path() const { return root_ / "record.txt"; }

    // Writes the recording stand-in (executable) at a path under the private root.
    void place_viewer(const fs::path& path) const
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << RECORDING_VIEWER;
        fs::permissions(path, fs::perms::owner_all);
    }

    // What the stand-in recorded, once it has finished (waits up to 10 s).
    std::string recorded() const
    {
        for (int i = 0; i < 200 && !fs::exists(record_path()); ++i)
        {
            ::usleep(50000);
        }
        return read_file(record_path());
    }

    // A stand-in that is still running when the test ends is ended here, by its own pid.
    void end_stand_in() const
    {
        fs::path pid_file = record_path().string() + ".pid";
        if (fs::exists(pid_file))
        {
            pid_t pid = static_cast<pid_t>(std::atol(read_file(pid_file).c_str()));
            if (pid > 0)
            {
                ::kill(pid, SIGTERM);
            }
        }
    }

    fs::path root_;
    fs::path work_;
    fs::path old_cwd_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_env_;
};

} // namespace viewer_test
