/*
 * Checks how the log registers listeners, delivers to them, folds repeated messages, copes with
 * threads and shuts down. Most tests register recording listeners, send messages and compare the
 * recorded lines, which have the form kind|channel|text, with a leading ~ for a suppressible
 * message. A listener given a name and a journal also writes into that shared list, which shows
 * the order between listeners. Whatever depends on a fresh process or on exit runs in a child
 * process and is judged by its exit code and its standard error. The fixture resets the log around
 * each test, because registrations and switches belong to the process.
 */
#include "recording_listener.h"
#include "util/log.h"
#include "util/log_listeners.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

using lines = std::vector<std::string>;

class Log : public ::testing::Test
{
protected:
    void SetUp() override { ylog_reset_for_tests(); }
    void TearDown() override { ylog_reset_for_tests(); }

    const char* channel() { return ylog_default_channel(); }
};

TEST_F(Log, LastRegisteredHearsFirst)
{
    // Both listeners write to one journal, since separate records could not show which of them
    // heard a message first.
    lines journal;
    recording_listener a("A", &journal);
    recording_listener b("B", &journal);
    ASSERT_TRUE(ylog_add_listener(&a));
    ASSERT_TRUE(ylog_add_listener(&b));
    ylog_info(false, channel(), "vehicle %s", "car_01");
    ylog_warning(false, "Custom", "%d slots", 3);
    EXPECT_EQ(journal, lines({"B:info|Unknown|vehicle car_01", "A:info|Unknown|vehicle car_01",
                              "B:warning|Custom|3 slots", "A:warning|Custom|3 slots"}));
}

TEST_F(Log, RegistryRefusesNullDuplicatesAndAThirtyThirdListener)
{
    recording_listener once;
    EXPECT_FALSE(ylog_add_listener(nullptr));
    EXPECT_TRUE(ylog_add_listener(&once));
    EXPECT_FALSE(ylog_add_listener(&once));
    ylog_error(false, channel(), "x");
    // One line, not two: the refused second registration did not make the listener hear messages
    // twice.
    EXPECT_EQ(once.lines(), lines({"error|Unknown|x"}));

    std::vector<std::unique_ptr<recording_listener>> more;
    // With the listener registered above, these 31 fill the registry to 32. The count only works
    // out if the registry was empty when the test began.
    for (int i = 0; i < 31; ++i)
    {
        more.push_back(std::make_unique<recording_listener>());
        EXPECT_TRUE(ylog_add_listener(more.back().get())) << i;
    }
    recording_listener thirty_third;
    EXPECT_FALSE(ylog_add_listener(&thirty_third));
    ylog_info(false, channel(), "y");
    EXPECT_TRUE(thirty_third.lines().empty());
    EXPECT_EQ(more.back()->lines(), lines({"info|Unknown|y"}));
}

TEST_F(Log, RemovalKeepsOrderAndAlwaysCallsOnRemove)
{
    lines journal;
    recording_listener a("A", &journal);
    recording_listener b("B", &journal);
    recording_listener c("C", &journal);
    for (auto* l : {&a, &b, &c})
    {
        ylog_add_listener(l);
    }
    ylog_remove_listener(&b);
    ylog_remove_listener(&b); // no longer registered: only on_remove
    ylog_info(false, channel(), "m");
    // Registered as A, B, C and heard newest first, the two that remain must answer as C, then A.
    // Closing the gap left by B must not swap them.
    EXPECT_EQ(journal, lines({"B:remove", "B:remove", "C:info|Unknown|m", "A:info|Unknown|m"}));
}

TEST_F(Log, DestroyedListenerLeavesTheRegistryWithoutOnRemove)
{
    recording_listener stays;
    ylog_add_listener(&stays);
    lines journal;
    {
        // The journal is declared outside this block, so it outlives the listener and would still
        // show a remove line written during destruction.
        recording_listener gone("G", &journal);
        ylog_add_listener(&gone);
    }
    ylog_info(false, channel(), "after");
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(stays.lines(), lines({"info|Unknown|after"}));
    EXPECT_FALSE(ylog_add_listener(&stays)); // still registered
}

TEST_F(Log, WarningsAsErrorsSwitch)
{
    recording_listener l;
    ylog_add_listener(&l);
    ylog_set_warnings_as_errors(true);
    ylog_warning(false, channel(), "w1");
    ylog_set_warnings_as_errors(false);
    ylog_warning(false, channel(), "w2");
    ylog_set_warnings_as_errors(false); // stays off, does not go below 0
    // Had the extra false taken the switch to -1, this call would only bring it back to 0 and w3
    // would arrive as a warning.
    ylog_set_warnings_as_errors(true);
    ylog_warning(false, channel(), "w3");
    EXPECT_EQ(l.lines(), lines({"error|Unknown|w1", "warning|Unknown|w2", "error|Unknown|w3"}));
}

TEST_F(Log, QuietCounterDecidesWhoHearsSuppressibleMessages)
{
    struct Step
    {
        int set_quiet; // 1 true, 0 false, -1 no call
        bool hears_suppressible;
        int32_t counter;
    };
    // Quiet calls nest: two true calls need two false calls before suppressible messages are heard
    // again. The counter runs 0, 1, 2, 1, 0, 0, 1. The second false at 0 must not go below it, or
    // the last true would give 0 instead of 1.
    const Step steps[] = {
        {-1, true, 0}, {1, false, 1}, {1, false, 2}, {0, false, 1}, {0, true, 0}, {0, true, 0}, {1, false, 1},
    };
    recording_listener l;
    ylog_add_listener(&l);
    for (const Step& step : steps)
    {
        if (step.set_quiet >= 0)
        {
            l.set_quiet(step.set_quiet == 1);
        }
        // Drops what earlier steps recorded, so that the comparison covers the two messages of
        // this step alone.
        l.forget();
        ylog_info(true, channel(), "s");
        ylog_info(false, channel(), "n");
        lines expected = step.hears_suppressible ? lines({"~info|Unknown|s", "info|Unknown|n"})
                                                 : lines({"info|Unknown|n"});
        EXPECT_EQ(l.lines(), expected) << "counter " << step.counter;
        EXPECT_EQ(l.quiet_count(), step.counter);
        EXPECT_EQ(l.is_quiet(), step.counter > 0);
    }
}

TEST_F(Log, ScopeHoldsOneListenerAtATime)
{
    recording_listener first;
    recording_listener second;
    {
        ylog_listener_scope scope;
        scope.set(&first);
        EXPECT_EQ(scope.get(), &first);
        scope.set(nullptr); // changes nothing
        EXPECT_EQ(scope.get(), &first);
        // Replacing the held listener unregisters it with on_remove, so the first one records
        // "remove" and never hears "one".
        scope.set(&second); // first is removed
        ylog_info(false, channel(), "one");
        EXPECT_EQ(scope.get(), &second);
    }
    // The scope has ended and taken the second listener with it, so this message reaches neither
    // of them.
    ylog_info(false, channel(), "two");
    EXPECT_EQ(first.lines(), lines({"remove"}));
    EXPECT_EQ(second.lines(), lines({"info|Unknown|one", "remove"}));

    // A listener that could not be registered is not held, so releasing leaves it alone.
    ylog_add_listener(&first);
    {
        ylog_listener_scope scope;
        scope.set(&first);
        EXPECT_EQ(scope.get(), nullptr);
    }
    ylog_info(false, channel(), "three");
    EXPECT_EQ(first.lines().back(), "info|Unknown|three");
}

TEST_F(Log, DuplicateFilterFoldsRepeatsIntoOneNotice)
{
    recording_listener l;
    ylog_add_listener(&l);
    ylog_set_suppress_duplicates(true);
    // The first of the three is delivered at once and the other two are only counted. The notice
    // waits until a different message arrives, goes out ahead of it, and uses the kind and channel
    // of the repeated message.
    for (int i = 0; i < 3; ++i)
    {
        ylog_error(false, channel(), "Could not find slot named %s.", "wheel");
    }
    ylog_error(false, channel(), "Another");
    // Same text as another kind, or on another channel, is a different message.
    ylog_warning(false, channel(), "Another");
    ylog_warning(false, "Other", "Another");
    ylog_warning(false, "Other", "Another");
    // Being different from the message before, this one pushes out the notice for the single
    // repeat on the "Other" channel.
    ylog_info(true, "Other", "Done");
    EXPECT_EQ(l.lines(), lines({
                             "error|Unknown|Could not find slot named wheel.",
                             "error|Unknown|...Previous message duplicated 2 additional times.",
                             "error|Unknown|Another",
                             "warning|Unknown|Another",
                             "warning|Other|Another",
                             "warning|Other|...Previous message duplicated 1 additional times.",
                             "~info|Other|Done",
                         }));
}

TEST_F(Log, FlushDeliversAPendingNoticeOnceToWhoIsStillRegistered)
{
    recording_listener stays;
    recording_listener leaves;
    ylog_add_listener(&stays);
    ylog_add_listener(&leaves);
    ylog_set_suppress_duplicates(true);
    ylog_info(true, "C", "again");
    ylog_info(false, "C", "again"); // the flag takes no part in the comparison
    ylog_info(true, "C", "again");
    // The notice for two repeats is still pending here. Leaving now means that this listener hears
    // its removal but not the notice.
    ylog_remove_listener(&leaves);
    ylog_flush_duplicates();
    // Nothing is pending any more, so a second flush must not send the notice again.
    ylog_flush_duplicates();
    EXPECT_EQ(stays.lines(),
              lines({"~info|C|again", "~info|C|...Previous message duplicated 2 additional times."}));
    EXPECT_EQ(leaves.lines(), lines({"~info|C|again", "remove"}));

    // The last message was forgotten: the same text is new again.
    ylog_info(false, "C", "again");
    EXPECT_EQ(stays.lines().back(), "info|C|again");
}

TEST_F(Log, DuplicatesAreComparedByTheirFirst1023Characters)
{
    recording_listener l;
    ylog_add_listener(&l);
    ylog_set_suppress_duplicates(true);
    // The two texts first differ at character 1024, one past the part that is compared, so the
    // second counts as a repeat and its own ending is never delivered.
    std::string common(1023, 'a');
    ylog_info(false, channel(), "%s%s", common.c_str(), "tail one");
    ylog_info(false, channel(), "%s%s", common.c_str(), "tail two");
    ylog_flush_duplicates();
    ASSERT_EQ(l.lines().size(), 2u);
    EXPECT_EQ(l.lines()[0], "info|Unknown|" + common + "tail one"); // delivered in full
    EXPECT_EQ(l.lines()[1], "info|Unknown|...Previous message duplicated 1 additional times.");
}

// Logs from inside its own delivery: the log's lock is recursive.
class echoing_listener : public recording_listener
{
public:
    // The error is recorded before the nested call, so its echo lands right behind it. The flag is
    // a plain bool because the log's lock is held during delivery and keeps other threads out.
    void error(bool suppressible, const char* channel, const char* format, va_list args) override
    {
        recording_listener::error(suppressible, channel, format, args);
        if (!echoing_)
        {
            echoing_ = true;
            ylog_info(false, channel, "echo");
            echoing_ = false;
        }
    }

private:
    bool echoing_ = false;
};

TEST_F(Log, ThreadsLogConcurrentlyAndListenersMayLogInsideDelivery)
{
    echoing_listener l;
    ylog_add_listener(&l);
    auto work = []
    {
        for (int i = 0; i < 500; ++i)
        {
            ylog_error(false, ylog_default_channel(), "e%d", i);
        }
    };
    std::thread a(work);
    std::thread b(work);
    work();
    a.join();
    b.join();
    // Three workers send 500 errors each, and every error adds an echo: 3 * 500 * 2 = 3000 lines.
    ASSERT_EQ(l.lines().size(), 3000u);
    // An error and its echo must stay next to each other. If the lock were let go between them, a
    // line from another thread could come in between and break the pairing.
    for (size_t i = 0; i < l.lines().size(); i += 2)
    {
        EXPECT_EQ(l.lines()[i].rfind("error|", 0), 0u);
        EXPECT_EQ(l.lines()[i + 1], "info|Unknown|echo");
    }
}

// Many threads whose first message is the process's first: the log's lock is made once.
void first_messages_from_many_threads()
{
    recording_listener* l = new recording_listener;
    std::vector<std::thread> threads;
    std::atomic<bool> go{false};
    for (int t = 0; t < 8; ++t)
    {
        threads.emplace_back(
            [&]
            {
                // Starting a thread takes time, so without this gate the first one might be done
                // before the last exists. Spinning on the flag lets all eight reach the log at
                // nearly the same moment.
                while (!go)
                {
                }
                ylog_info(false, ylog_default_channel(), "first");
            });
    }
    go = true;
    for (auto& thread : threads)
    {
        // All threads must have finished before the listener is registered, or a late "first"
        // could be delivered to it and spoil the check below.
        thread.join();
    }
    // ylog_add_listener ran after the threads: the registry was empty, nothing was delivered.
    bool added = ylog_add_listener(l);
    ylog_info(false, ylog_default_channel(), "after");
    // The exit code is the only result the parent test sees: 0 requires a successful registration
    // and exactly the one message sent after it.
    std::exit(added && l->lines() == lines({"info|Unknown|after"}) ? 0 : 1);
}

TEST(LogLockDeathTest, FirstUseFromManyThreadsAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process: the lock does not exist yet
    EXPECT_EXIT(first_messages_from_many_threads(), ::testing::ExitedWithCode(0), "");
}

// A listener the process never destroys, writing to standard error.
class stderr_listener : public recording_listener
{
public:
    // A notice about repeated info messages is itself sent as info, so this one override is enough
    // to hear both the messages and the notice.
    void info(bool, const char*, const char* format, va_list args) override
    {
        std::vfprintf(stderr, format, args);
        std::fputc('\n', stderr);
    }
};

void repeat_then_exit()
{
    // Standard output joins standard error, so the static listener's lines show in the same text.
    dup2(STDERR_FILENO, STDOUT_FILENO);
    ylog_add_listener(new stderr_listener);
    ylog_add_listener(&Ylog_stdio_listener);
    ylog_set_suppress_duplicates(true);
    ylog_info(false, ylog_default_channel(), "same");
    ylog_info(false, ylog_default_channel(), "same");
    ylog_info(false, ylog_default_channel(), "same");
    // Leaves with two repeats still uncounted for in the output. std::exit runs the destructors of
    // static objects, which is when the static listener goes and the notice comes out.
    std::exit(0);
}

// A listener of this file, a unit whose statics start before the log's own, so its destructor
// runs after theirs: the registry it leaves from must still be there.
recording_listener Listener_of_an_earlier_unit;

void exit_with_a_listener_of_an_earlier_unit()
{
    ylog_add_listener(&Listener_of_an_earlier_unit);
    ylog_info(false, ylog_default_channel(), "registered");
    // The exit code is settled before the static destructors run. A crash in one of them would
    // still end the child by a signal, and the parent would not see a normal exit with code 0.
    std::exit(Listener_of_an_earlier_unit.lines().size() == 1 ? 0 : 1);
}

TEST(LogExitDeathTest, StaticListenerOfAnyUnitLeavesTheRegistryCleanlyAtExit)
{
    EXPECT_EXIT(exit_with_a_listener_of_an_earlier_unit(), ::testing::ExitedWithCode(0), "^$");
}

// The static listener has left the registry when the pending notice goes out at exit: only the
// listener that still exists hears it.
TEST(LogExitDeathTest, PendingNoticeIsDeliveredAtExitAfterStaticListenersLeft)
{
    // The two "same" lines are the first message as printed by each of the two listeners. The
    // notice must appear once, with a count of 2, because the first of the three messages is not a
    // repeat.
    EXPECT_EXIT(repeat_then_exit(), ::testing::ExitedWithCode(0),
                "^same\nsame\n\\.\\.\\.Previous message duplicated 2 additional times\\.\n$");
}

} // namespace
