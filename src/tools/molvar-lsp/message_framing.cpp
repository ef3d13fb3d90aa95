/*
 * Cuts a byte stream into frame events and puts the header on outgoing bodies. Fed bytes gather in
 * one buffer, and a state machine walks the part not yet consumed: header lines, then a body to
 * hand out or skip, or a search for the next header after a malformed block. The state lives in
 * the reader between calls, so a message may arrive in pieces of whatever size. One feed can
 * complete several events, so the caller asks for the next one until it gets kind none.
 */
#include "message_framing.h"

#include <algorithm>
#include <cctype>

namespace lsp
{

namespace
{

constexpr std::string_view LENGTH_HEADER = "content-length";

bool equal_ignoring_case(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal reads as many bytes from `b` as `a` has. The
    // casts matter because std::tolower is undefined for a negative char.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) {
                                                  return std::tolower(static_cast<unsigned char>(x)) ==
                                                         std::tolower(static_cast<unsigned char>(y));
                                              });
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    {
        text.remove_suffix(1);
    }
    return text;
}

// Where "Content-Length:" starts in `text` (any case), or npos.
size_t find_length_header(std::string_view text)
{
    constexpr std::string_view wanted = "content-length:";
    // Adding to `at` instead of subtracting from text.size() keeps the unsigned arithmetic from
    // wrapping when the text is shorter than the header name.
    for (size_t at = 0; at + wanted.size() <= text.size(); ++at)
    {
        if (equal_ignoring_case(text.substr(at, wanted.size()), wanted))
        {
            return at;
        }
    }
    return std::string_view::npos;
}

} // namespace

void frame_reader::feed(std::string_view bytes)
{
    // Consumed bytes are dropped only once they are at least half the buffer, so a large body
    // arriving in small pieces is not moved again for every piece.
    if (consumed > 0 && consumed * 2 >= pending.size())
    {
        // With 600 of 1000 bytes consumed, the other 400 move to the front; with 400 consumed,
        // nothing moves yet.
        pending.erase(0, consumed);
        consumed = 0;
    }
    pending.append(bytes);
}

// Drops what the broken block had gathered, so the next block starts with a fresh byte count and
// must bring its own length.
frame_event frame_reader::fail_header(std::string problem)
{
    at = state::resync;
    header_bytes = 0;
    have_length = false;
    frame_event event;
    event.kind = frame_event_kind::bad_header;
    event.problem = std::move(problem);
    return event;
}

bool frame_reader::take_header_line(std::string_view line, frame_event& event)
{
    size_t colon = line.find(':');
    std::string_view name =
        colon == std::string_view::npos ? std::string_view() : trimmed(line.substr(0, colon));
    // A line without a colon leaves the name empty and fails here too. Blanks around the name were
    // trimmed, so "Content-Length : 5" passes while "Content Length: 5" does not.
    if (name.empty() || name.find_first_of(" \t") != std::string_view::npos)
    {
        event = fail_header("a header line is not 'Name: value'");
        return false;
    }
    if (!equal_ignoring_case(name, LENGTH_HEADER))
    {
        return true;
    }
    std::string_view value = trimmed(line.substr(colon + 1));
    // Nineteen digits are the most that fit whatever their values: 9999999999999999999 is below
    // 2^64, so the sum below cannot overflow. A sign or an inner blank fails the digit test.
    if (value.empty() || value.size() > 19 ||
        !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
    {
        event = fail_header("the Content-Length is not a number");
        return false;
    }
    // Starting from 0 means that a repeated Content-Length replaces the earlier one. "120" builds
    // up as 1, 12, 120.
    length = 0;
    for (char c : value)
    {
        length = length * 10 + static_cast<uint64_t>(c - '0');
    }
    have_length = true;
    return true;
}

// Loops through the states until an event is ready or the buffer runs short. The view is taken
// again on each pass because the states move `consumed`.
frame_event frame_reader::next()
{
    frame_event event;
    for (;;)
    {
        std::string_view rest = std::string_view(pending).substr(consumed);
        switch (at)
        {
        case state::header:
        {
            size_t line_end = rest.find('\n');
            if (line_end == std::string_view::npos)
            {
                // The unfinished line counts towards the limit as well, so a header can be refused
                // before its newline has come.
                if (header_bytes + rest.size() > MAX_HEADER_BYTES)
                {
                    return fail_header("the header is longer than 8192 bytes");
                }
                return event;
            }
            std::string_view line = rest.substr(0, line_end);
            if (!line.empty() && line.back() == '\r')
            {
                line.remove_suffix(1);
            }
            // The line is consumed before it is judged, so after a malformed line the search for
            // the next header starts behind it.
            consumed += line_end + 1;
            header_bytes += line_end + 1;
            if (header_bytes > MAX_HEADER_BYTES)
            {
                return fail_header("the header is longer than 8192 bytes");
            }
            if (!line.empty())
            {
                if (!take_header_line(line, event))
                {
                    return event;
                }
                continue;
            }
            // Equal counts mean that this empty line is the first of its block: for "\r\n",
            // line_end is 1 and header_bytes is 2. After other header lines the count is larger,
            // and the empty line ends the block.
            if (header_bytes == line_end + 1)
            {
                header_bytes = 0; // a blank line between messages
                continue;
            }
            if (!have_length)
            {
                return fail_header("the header has no Content-Length");
            }
            header_bytes = 0;
            have_length = false;
            // Tested before any of the body is awaited, so the event goes out once, ahead of the
            // skipping. A length equal to the limit is still accepted.
            if (length > max_bytes)
            {
                at = state::skip_body;
                skip_left = length;
                event.kind = frame_event_kind::too_large;
                event.declared = length;
                return event;
            }
            at = state::body;
            continue;
        }
        case state::body:
            // Nothing is consumed until the whole body is there. A length of 0 gives a message
            // with an empty body at once.
            if (rest.size() < length)
            {
                return event;
            }
            event.kind = frame_event_kind::message;
            // The body is copied out because a later feed may move or reallocate the buffer under
            // the view.
            event.body.assign(rest.substr(0, length));
            consumed += length;
            at = state::header;
            return event;
        case state::skip_body:
        {
            // With 100 bytes left to skip and 40 in the buffer, 40 are consumed and 60 wait for
            // later calls.
            uint64_t step = std::min<uint64_t>(skip_left, rest.size());
            consumed += step;
            skip_left -= step;
            if (skip_left > 0)
            {
                return event;
            }
            at = state::header;
            continue;
        }
        case state::resync:
        {
            size_t found = find_length_header(rest);
            if (found == std::string_view::npos)
            {
                // Keep a tail that may be the start of the header split across two reads.
                constexpr size_t keep = sizeof("content-length:") - 2;
                // `keep` is 14: sizeof counts the 15 characters and the terminator, and one byte
                // less than the full name is the longest start that can still be incomplete.
                consumed += rest.size() > keep ? rest.size() - keep : 0;
                return event;
            }
            consumed += found;
            at = state::header;
            continue;
        }
        }
    }
}

// The length counts bytes, not characters, so UTF-8 text outside ASCII counts more than one per
// character.
std::string frame_message(std::string_view body)
{
    std::string framed = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    framed.append(body);
    return framed;
}

} // namespace lsp
