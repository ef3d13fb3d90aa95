/*
 * Connects the process's standard streams to the server with two threads and a locked queue
 * between them. The reader thread blocks on input, frames it and queues the events; the serving
 * thread sleeps until an event, the end of input or the next deadline, then handles the events and
 * the due checks. The server object is used by the serving thread alone and needs no lock of its
 * own.
 */
#include "server_loop.h"

#include "lsp_server.h"
#include "message_framing.h"

#include "platform/process.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace lsp
{

namespace
{

// What the reader thread hands over. It outlives the serving call: the thread may still sit in
// a read when the server has exited.
struct inbox
{
    // Guards `events` and `ended`; both threads hold it only to touch these.
    std::mutex lock;
    std::condition_variable arrived;
    std::deque<frame_event> events;
    bool ended = false;
};

// The shared pointer is taken by value, so the thread's own copy keeps the inbox alive after
// serve() has returned.
void read_input(std::shared_ptr<inbox> box)
{
    frame_reader reader;
    std::unique_ptr<char[]> buffer(new char[65536]);
    int input = platform::standard_input_handle();
    for (;;)
    {
        long count = platform::handle_read(input, buffer.get(), 65536);
        if (count > 0)
        {
            reader.feed(std::string_view(buffer.get(), static_cast<size_t>(count)));
            // One read may complete several messages or none, so the reader is drained before the
            // next blocking read.
            for (frame_event event = reader.next(); event.kind != frame_event_kind::none;
                 event = reader.next())
            {
                std::lock_guard<std::mutex> hold(box->lock);
                box->events.push_back(std::move(event));
                box->arrived.notify_one();
            }
        }
        else
        {
            // End of input and a failed read are treated alike. Events queued earlier stay in the
            // inbox.
            std::lock_guard<std::mutex> hold(box->lock);
            box->ended = true;
            box->arrived.notify_one();
            return;
        }
    }
}

} // namespace

// Writes the whole message; a client that went away loses it.
void write_output(const std::string& framed)
{
    int output = platform::standard_output_handle();
    // A write may take only part of the data, so the rest is offered again from `done`.
    for (size_t done = 0; done < framed.size();)
    {
        long count = platform::handle_write(output, framed.data() + done, framed.size() - done);
        if (count <= 0)
        {
            return;
        }
        done += static_cast<size_t>(count);
    }
}

int serve()
{
    auto box = std::make_shared<inbox>();
    lsp_server server(write_output);
    // Detached because a thread blocked in a read could not be joined when the client asks to
    // exit.
    std::thread(read_input, box).detach();
    for (;;)
    {
        std::deque<frame_event> events;
        bool ended = false;
        {
            std::unique_lock<std::mutex> hold(box->lock);
            // The wait tests this before sleeping, so an event queued while the last batch was
            // handled is not missed.
            auto ready = [&box] { return !box->events.empty() || box->ended; };
            std::optional<lsp_server::clock::time_point> deadline = server.next_deadline();
            if (deadline)
            {
                box->arrived.wait_until(hold, *deadline, ready);
            }
            else
            {
                box->arrived.wait(hold, ready);
            }
            // Taking the whole queue lets the reader go on queueing while the messages are handled
            // without the lock.
            events.swap(box->events);
            ended = box->ended;
        }
        for (const frame_event& event : events)
        {
            server.receive(event, lsp_server::clock::now());
            // Events of this batch that follow the exit are dropped.
            if (server.should_exit())
            {
                return server.exit_code();
            }
        }
        // Tested after the batch, so messages that came just before the end of input are still
        // handled, and an exit among them decides the exit code.
        if (ended)
        {
            return 1; // the client went away without "exit"
        }
        server.run_due(lsp_server::clock::now());
    }
}

} // namespace lsp
