// The base protocol's framing: each message is a header block of "Name: value" lines ended by
// CRLF, an empty line, then exactly Content-Length bytes of JSON.
//
// The reader is fed bytes as they arrive and hands out what it finds, one event at a time:
//
//   | input                                             | event                                    |
//   |---------------------------------------------------|------------------------------------------|
//   | a header block with a Content-Length up to the    | message: the body, once it is complete   |
//   | limit, then that many bytes                       |                                          |
//   | a Content-Length above the limit                  | too_large: the body is skipped as it      |
//   |                                                   | arrives, never held                      |
//   | a header block without a usable Content-Length,   | bad_header; the reader then looks for    |
//   | a header line that is no "Name: value", or header |  the next "Content-Length:" in the stream |
//   | lines longer than MAX_HEADER_BYTES                |  and goes on from there                  |
//
// Header names ignore ASCII case; other headers (Content-Type) are accepted and ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lsp
{

// The largest body the server takes: a message above it is refused and skipped unread.
constexpr uint64_t MAX_MESSAGE_BYTES = 64ull << 20;
// The most header text one message may carry before the block counts as malformed.
constexpr size_t MAX_HEADER_BYTES = 8192;

enum class frame_event_kind
{
    none, // more bytes are needed
    message,
    too_large,
    bad_header,
};

struct frame_event
{
    frame_event_kind kind = frame_event_kind::none;
    std::string body;      // message: the body
    uint64_t declared = 0; // too_large: the length the header declared
    std::string problem;   // bad_header: what was wrong, for the error answer
};

class frame_reader
{
public:
    explicit frame_reader(uint64_t max_message_bytes = MAX_MESSAGE_BYTES) : max_bytes(max_message_bytes) {}

    // Takes the next bytes of the stream.
    void feed(std::string_view bytes);
    // The next event from what was fed; kind none when more bytes are needed.
    frame_event next();

private:
    enum class state
    {
        header,
        body,
        skip_body,
        resync,
    };

    // One complete header line (without its line end); false when the block is malformed.
    bool take_header_line(std::string_view line, frame_event& event);
    frame_event fail_header(std::string problem);

    uint64_t max_bytes;
    state at = state::header;
    std::string pending; // fed bytes not yet consumed
    size_t consumed = 0; // bytes of `pending` already consumed
    size_t header_bytes = 0;
    bool have_length = false;
    uint64_t length = 0;
    uint64_t skip_left = 0;
};

// The framed form of one body: its header and the body.
std::string frame_message(std::string_view body);

} // namespace lsp
