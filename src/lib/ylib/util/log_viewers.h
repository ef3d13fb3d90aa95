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
// Reconnect rule: a listener connects on its first operation. Every connect has a budget of
// 5 seconds in all, and each attempt waits 250 ms at most. When nobody listens (the attempt is
// refused) the listener looks for its viewer, starts it without waiting and retries every 100 ms
// while the budget lasts; when something listens but does not take the connection (a hung
// viewer), it retries without starting another. When the budget is spent it gives up for its
// life (prints "Could not connect to %s.\n"), so a viewer that never listens or never accepts
// cannot stall a build. A viewer that cannot be found or started, or a failed send, also ends
// all further attempts (windows and ZOR). A line the viewer does not take within 2 seconds is a
// failed send. A ZOR listener that was removed and registered again connects anew. The ZOR_UI
// mutex is waited for within the same budget. All reports of these listeners go to standard
// output as plain text, never through the log.
//
// A viewer found Windows-style ("src\\lib\\ylib\\tools\\ylib_log_ui") is run by the system's
// spelling of that path; a listener on another port than its class's tells the viewer with
// "--port N".
//
// Lines longer than the send buffer are cut at the buffer and still end with the terminator.
#pragma once

#include "base/printf_format.h"
#include "platform/socket.h"
#include "util/log.h"

#include <cstddef>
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

    // Says goodbye and closes, then waits (2 s at most) for the viewer to close its end: the one
    // sign a viewer gives that it read every line. Answers whether it did; false when not
    // connected.
    virtual bool finish();

    bool connected() const { return socket_ != platform::INVALID_SOCKET_HANDLE; }
    bool failed() const { return failed_; }
    int32_t level() const { return level_; }
    uint16_t port() const { return port_; }

protected:
    ylog_socket_listener(uint16_t port, uint16_t default_port, char terminator, size_t line_size,
                         const char* error_tag, const char* warning_tag);

    // Makes sure a connection stands; false drops the operation.
    virtual bool ensure_connection();
    virtual bool viewer_connect() = 0;
    virtual void viewer_disconnect();

    // Formats tag and payload and sends it with the terminator; a failed send closes the socket.
    void viewer_send_line(const char* format, ...) Y_PRINTF_FORMAT(2, 3);
    void send_message(const char* tag, const char* format, va_list args);
    void send_by_level(const char* level0_tag, const char* level1_tag, const char* text);

    // The socket and connect steps common to every viewer; false after printing the reason.
    bool open_socket();
    // One connection attempt, within the budget that ends at deadline (milliseconds of
    // platform::performance_counter).
    platform::connect_result try_connect(uint64_t deadline);
    // Starts the viewer found at program (Windows-style path), run by interpreter when one is
    // given; answers whether it started.
    bool start_viewer(const char* interpreter, const char* program);
    // Retries the connection every 100 ms until the deadline, after a viewer was started or while
    // a viewer does not take connections; then prints "Could not connect to %s.\n" and gives up
    // for good.
    bool wait_for_viewer(const char* what, uint64_t deadline);
    // Closes the socket of a failed connect and answers false; give_up_for_good sets the failed
    // flag, which ends all further attempts.
    bool abandon(bool give_up_for_good);
    // BYE!, the end of the sending direction, and a bounded drain until the viewer closes.
    bool close_gracefully();

    platform::socket_handle socket_ = platform::INVALID_SOCKET_HANDLE;
    uint16_t port_;
    bool failed_ = false;
    int32_t level_ = 0;
    bool marks_failure_on_send_error_ = true;

private:
    uint16_t default_port_;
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
    bool finish() override;

    bool drop_suppressible = false;

protected:
    bool viewer_connect() override;
    void viewer_disconnect() override;
};

// The static instances; the tool registers only the ZOR one, during its start-up.
ylog_windows_listener& ylog_windows();
ylog_mirexa_listener& ylog_mirexa();
ylog_zor_listener& ylog_zor();
