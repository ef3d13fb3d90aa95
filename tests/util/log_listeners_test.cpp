/*
 * Runs messages, ticks, status lines and level changes through three log listeners and compares
 * the exact bytes each one puts out. Messages go through the global log, which passes them to the
 * listener set in a scope, while ticks, status, progress and levels are called on the listener
 * itself. Output on standard output is captured around the steps; output to a file is read back
 * once the listener has closed it or let go of it. The log's state is shared by the whole process,
 * so it is reset before and after every test.
 */
#include "util/log_listeners.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Base for the tests of all listeners. The reset on both sides keeps a test from seeing settings
// of an earlier one and from leaving its own behind, even when it fails halfway.
class Listeners : public ::testing::Test
{
protected:
    void SetUp() override { ylog_reset_for_tests(); }
    void TearDown() override { ylog_reset_for_tests(); }

    // What the listener printed on standard output while the steps ran through the log.
    std::string printed(ylog_user_listener& listener, const std::function<void()>& steps)
    {
        ylog_listener_scope scope;
        scope.set(&listener);
        // The capture spans the steps alone and is always ended by the return below, so one test
        // can call this many times in a row.
        CaptureStdout();
        steps();
        return GetCapturedStdout();
    }
};

// The default channel, which the file listener prints as [Unknown]. The tests use it wherever the
// channel does not matter.
const char* channel()
{
    return ylog_default_channel();
}

TEST_F(Listeners, StandardOutputPrintsMessagesAsPlainIndentedLines)
{
    struct Case
    {
        const char* what;
        // The listener is passed in because ticks, status and levels do not go through the log.
        // Messages need no listener and reach it by way of the scope.
        std::function<void(ylog_user_listener&)> steps;
        const char* expected;
    };
    // Each message ends in one line end of the listener's own, so text that brings its own line
    // end yields an empty line. A row of ticks has no line end until something else is printed,
    // which first closes the row: three ticks and "done" give "...\ndone\n".
    const Case cases[] = {
        {"kinds look alike",
         [](ylog_user_listener&)
         {
             ylog_info(false, channel(), "i %d", 1);
             ylog_warning(false, "Chan", "w");
             ylog_error(true, channel(), "e");
         },
         "i 1\nw\ne\n"},
        {"ticks form one row that the next line closes",
         [](ylog_user_listener& l)
         {
             l.tick();
             l.tick();
             l.tick();
             ylog_info(false, channel(), "done");
         },
         "...\ndone\n"},
        {"status only at level 0",
         [](ylog_user_listener& l)
         {
             l.push_level();
             l.status("hidden");
             l.tick();
             ylog_info(false, channel(), "nested");
             l.pop_level();
             l.status("shown");
             l.tick();
             l.status("closes the row");
         },
         "\tnested\nshown\n.\ncloses the row\n"},
        {"a trailing line end leaves an empty line",
         [](ylog_user_listener&)
         { ylog_error(false, channel(), "Could not parse variant table %s.\n", "t"); },
         "Could not parse variant table t.\n\n"},
    };
    for (const Case& c : cases)
    {
        // Every case gets a new listener, since the level and an unfinished row of ticks are state
        // that would spill into the next case.
        ylog_stdio_listener listener;
        EXPECT_EQ(printed(listener, [&] { c.steps(listener); }), c.expected) << c.what;
    }
}

// Only errors and warnings get a prefix; plain messages go out as they are. Unlike the plain
// listener, this one prints a status at a nested level too and without a tab, while the tick
// leaves no trace. The percent signs show that a status is never used as a format.
TEST_F(Listeners, BuildMonitorPrefixesErrorsAndWarnings)
{
    ylog_incredibuild_listener listener;
    std::string out =
        printed(listener,
                [&]
                {
                    ylog_error(false, channel(), "Could not find slot named %s.", "X");
                    ylog_warning(false, channel(), "Unrecognized vehicle variant type %s.", "odd");
                    ylog_info(false, channel(), "plain");
                    listener.push_level();
                    listener.tick();
                    listener.status("100% verbatim %s");
                    listener.pop_level();
                });
    EXPECT_EQ(out, ": error : Could not find slot named X.\n"
                   ": warning : Unrecognized vehicle variant type odd.\n"
                   "plain\n"
                   "100% verbatim %s\n");
}

class FileListener : public Listeners
{
protected:
    void SetUp() override
    {
        Listeners::SetUp();
        // The process id and the test's name make the path unique, so tests that run at the same
        // time do not write to each other's file.
        path_ = std::filesystem::temp_directory_path() /
                ("ylog_file_listener_" + std::to_string(getpid()) + "_" +
                 testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt");
    }
    void TearDown() override
    {
        // Removing a file that does not exist is no error here, so this also works for a test that
        // ended before it opened one.
        std::filesystem::remove(path_);
        Listeners::TearDown();
    }

    std::string contents() const
    {
        // Binary mode gives the bytes as they were written, without any translation of line ends.
        std::ifstream in(path_, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path path_;
};

TEST_F(FileListener, TagsKindAndChannelAndKeepsEachMessageOnOneLine)
{
    struct Case
    {
        const char* what;
        std::function<void(ylog_user_listener&)> steps;
        const char* expected;
    };
    // Every line starts with its tabs and a kind tag, and messages add the channel. A status
    // leaves its line open, so ticks add dots to it, progress adds nothing, and the next message
    // closes it. An open status line gets no line end from closing the file, as the last case
    // shows.
    const Case cases[] = {
        {"kind and channel tags",
         [](ylog_user_listener&)
         {
             ylog_info(false, channel(), "i");
             ylog_warning(false, "Chan", "w %d", 2);
             ylog_error(true, channel(), "T");
         },
         "[info][Unknown]i\n[warning][Chan]w 2\n[error][Unknown]T\n"},
        {"line feeds inside become dots, trailing ones go",
         [](ylog_user_listener&) { ylog_info(false, channel(), "one\ntwo\nthree\n"); },
         "[info][Unknown]one.two.three\n"},
        {"status and ticks stay open until the next message",
         [](ylog_user_listener& l)
         {
             l.status("Loading");
             l.tick();
             l.tick();
             l.progress(50);
             ylog_info(false, channel(), "loaded");
         },
         "[status]Loading..\n[info][Unknown]loaded\n"},
        {"indentation at every level",
         [](ylog_user_listener& l)
         {
             l.push_level();
             l.push_level();
             ylog_error(false, channel(), "deep");
             l.status("busy");
             l.pop_level();
             ylog_error(false, channel(), "less");
         },
         "\t\t[error][Unknown]deep\n\t\t[status]busy\n\t[error][Unknown]less\n"},
        {"status text is not a format", [](ylog_user_listener& l) { l.status("50% %s"); }, "[status]50% %s"},
    };
    for (const Case& c : cases)
    {
        ylog_file_listener listener;
        ASSERT_TRUE(listener.open(path_.string().c_str(), "w")) << path_;
        std::string out = printed(listener, [&] { c.steps(listener); });
        // A listener that writes to a file must print nothing on standard output.
        EXPECT_EQ(out, "") << c.what;
        // The file is closed before it is read, so that nothing is still held in a buffer.
        listener.close();
        EXPECT_EQ(contents(), c.expected) << c.what;
    }
}

TEST_F(FileListener, MessageTooLongForTheLineBufferIsReplaced)
{
    ylog_file_listener listener;
    ASSERT_TRUE(listener.open(path_.string().c_str(), "w"));
    ylog_listener_scope scope;
    scope.set(&listener);
    // The text alone is as long as the whole buffer, so with the tags in front it cannot fit. The
    // line written in its place shows the format string, here "%s", and not the text.
    std::string huge(ylog_file_listener::LINE_BUFFER_SIZE, 'x');
    ylog_error(false, channel(), "%s", huge.c_str());
    // The tags "[info][Unknown]" take 15 characters, so tags and text together come to one less
    // than the buffer's size and leave room for just the terminator.
    std::string fits(ylog_file_listener::LINE_BUFFER_SIZE - 1 - std::strlen("[info][Unknown]"), 'y');
    ylog_info(false, channel(), "%s", fits.c_str());
    listener.close();
    // The second line fills the buffer exactly: its last character gives way to the line end.
    EXPECT_EQ(contents(), "[error][Unknown]!!error_printing_message!! %s\n[info][Unknown]" +
                              fits.substr(0, fits.size() - 1) + "\n");
}

// Follows one listener through opening, closing and failed opening. Messages sent while it has no
// file are dropped, not kept for later, so only "kept" and "appended" may reach the file.
TEST_F(FileListener, WritesOnlyWhileItHasAFile)
{
    ylog_file_listener listener;
    ylog_listener_scope scope;
    scope.set(&listener);
    ylog_info(false, channel(), "lost"); // no file yet
    EXPECT_FALSE(listener.is_open());

    // Windows-style separators name the same file.
    std::string windows_name = path_.parent_path().string() + "\\" + path_.filename().string();
    ASSERT_TRUE(listener.open(windows_name.c_str(), "w"));
    ylog_info(false, channel(), "kept");
    listener.close();
    ylog_info(false, channel(), "lost again");

    // Append mode keeps the line written before the file was closed.
    ASSERT_TRUE(listener.open(path_.string().c_str(), "a"));
    ylog_info(false, channel(), "appended");
    ylog_file_listener second_writer;
    // The first listener still has the file open, and a second writer is refused even in append
    // mode.
    EXPECT_FALSE(second_writer.open(path_.string().c_str(), "a"));

    // The directory does not exist, so the open fails. The listener has by then given up the file
    // it had, and it ends with none instead of going on with the old one.
    EXPECT_FALSE(listener.open((path_.string() + "_missing/x.txt").c_str(), "w"));
    EXPECT_FALSE(listener.is_open());
    // A listener only writes, so a mode for reading is refused even though the file exists.
    EXPECT_FALSE(listener.open(path_.string().c_str(), "r"));
    ylog_info(false, channel(), "lost at last");
    EXPECT_EQ(contents(), "[info][Unknown]kept\n[info][Unknown]appended\n");
}

} // namespace
