// Listeners that forward the log to a viewer program over a local TCP connection.
//
// Each line on the wire is a four-letter tag, the payload (the formatted message, sent as it
// stands) and the listener's terminator; one line goes out in one send, nothing comes back.
//
// | listener               | viewer                               | port  | terminator |
// |------------------------|--------------------------------------|-------|------------|
// | ylog_windows_listener  | ylib_log_ui                          | 14282 | "\n"       |
// | ylog_mirexa_listener   | mirexaui                             | 31337 | "\n"       |
// | ylog_zor_listener      | python3 running ZOR_OutputWindow.py  | 19882 | "\a"       |
//
// Tags: SPAM info; UHOH error and WARN warning (the windows listener swaps the two); STAT/LSTA a
// status at level 0/1; GPRO/LPRO a progress value; GTIK/LTIK a tick; HELO (mirexa only) a status
// that starts with "TOOLNAME:"; BYE! when closing. Deeper levels send no status, progress or tick.
//
// Reconnect rule: a listener connects on its first operation. When nobody listens it looks for
// its viewer, starts it without waiting and retries the connection every 100 ms for at most
// 5 seconds; then it gives up for its life (prints "Could not connect to %s.\n"), so a viewer
// that never listens cannot stall a build. A viewer that cannot be found or started, or a failed
// send, also ends all further attempts (windows and ZOR). A ZOR listener that was removed and
// registered again connects anew. All reports of these listeners go to standard output as plain
// text, never through the log.
//
// Lines longer than the send buffer are cut at the buffer and still end with the terminator.
#pragma once

#include "platform/socket.h"
#include "util/log.h"

#include <cstdint>

// What the viewer listeners share: the connection, the level, the line format.
class ylog_socket_listener : public ylog_user_listener
{
public:
    void info(bool suppressible, const char* channel, const char* format, va_list args) override;
    void error(bool suppressible, const char* channel, const char* format, va_list args) override;
    void warning(bool suppressible, const char* channel, const char* format, va_list args) override;
    void push_level() override;
    void status(const char* text) override;
    void progress(int32_t value) override;
    void tick() override;
    void pop_level() override;

    bool connected() const { return socket_ != platform::INVALID_SOCKET_HANDLE; }
    bool failed() const { return failed_; }
    int32_t level() const { return level_; }
    uint16_t port() const { return port_; }

protected:
    ylog_socket_listener(uint16_t port, char terminator, size_t line_size, const char* error_tag,
                         const char* warning_tag);

    // Makes sure a connection stands; false drops the operation.
    virtual bool ensure_connection();
    virtual bool viewer_connect() = 0;
    virtual void viewer_disconnect();

    // Formats tag and payload and sends it with the terminator; a failed send closes the socket.
    void viewer_send_line(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void send_message(const char* tag, const char* format, va_list args);
    void send_by_level(const char* level0_tag, const char* level1_tag, const char* text);

    // The socket and connect steps common to every viewer; false after printing the reason.
    bool open_socket();
    // Retries the connection every 100 ms for at most 5 seconds after a viewer was started.
    bool wait_for_viewer(const char* program);
    // Closes the socket of a failed connect and answers false; give_up_for_good sets the failed
    // flag, which ends all further attempts.
    bool abandon(bool give_up_for_good);

    platform::socket_handle socket_ = platform::INVALID_SOCKET_HANDLE;
    uint16_t port_;
    bool failed_ = false;
    int32_t level_ = 0;
    bool marks_failure_on_send_error_ = true;

private:
    char terminator_;
    size_t line_size_;
    const char* error_tag_;
    const char* warning_tag_;
};

class ylog_windows_listener : public ylog_socket_listener
{
public:
    static constexpr uint16_t PORT = 14282;
    explicit ylog_windows_listener(uint16_t port = PORT);
    ~ylog_windows_listener() override;

protected:
    bool viewer_connect() override;
};

// The mirexa connection record: made on first use and kept for the listener's life, so a
// viewer that could not be reached is not tried again.
struct mirexa_connection
{
    platform::socket_handle socket = platform::INVALID_SOCKET_HANDLE;
    uint16_t port = 31337;
};

class ylog_mirexa_listener : public ylog_socket_listener
{
public:
    static constexpr uint16_t PORT = 31337;
    explicit ylog_mirexa_listener(uint16_t port = PORT);
    ~ylog_mirexa_listener() override;

    void status(const char* text) override;

    bool disabled = false;

protected:
    bool ensure_connection() override;
    bool viewer_connect() override;
    void viewer_disconnect() override;

private:
    mirexa_connection* connection_ = nullptr;
};

class ylog_zor_listener : public ylog_socket_listener
{
public:
    static constexpr uint16_t PORT = 19882;
    explicit ylog_zor_listener(uint16_t port = PORT);
    ~ylog_zor_listener() override;

    void info(bool suppressible, const char* channel, const char* format, va_list args) override;
    void error(bool suppressible, const char* channel, const char* format, va_list args) override;
    void warning(bool suppressible, const char* channel, const char* format, va_list args) override;
    void on_remove() override;

    bool drop_suppressible = false;

protected:
    bool viewer_connect() override;
    void viewer_disconnect() override;
};

// The static instances; the tool registers only the ZOR one, during its start-up.
ylog_windows_listener& ylog_windows();
ylog_mirexa_listener& ylog_mirexa();
ylog_zor_listener& ylog_zor();
