/*
 * Runs small programs such as echo, sh and cat as child processes and checks their arguments,
 * output, exit status and end. A test that looks at output attaches a Collector before start, so
 * that no early text is lost. The Collector's handlers then gather text on another thread while
 * the test thread writes to the child, waits for it and takes the lock to read the result. The end
 * signal may come after wait has returned, so tests that need it poll a counter for a limited
 * time.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <unistd.h>
#include <chrono>
#include <mutex>
#include <thread>

#include "test_util.h"
#include "zelt/pthread_utils.h"
#include "zelt/system_exec.h"

using namespace ZELT;

namespace {
struct Collector
{
	std::mutex m;
	std::string out;
	// Atomic because the test thread polls it without the mutex while a handler may be raising it.
	std::atomic<int> terminated{0};
	std::thread::id reader;
	// Declared last and so destroyed first, while the mutex and the string that the handlers use
	// still exist.
	ScopedConnectionList c;
	void attach(SystemExec& se)
	{
		se.ReadStdout.connect_same_thread(c, [this](std::string s, size_t n) {
			std::lock_guard<std::mutex> lm(m);
			EXPECT_EQ(s.size(), n);
			out += s;
			reader = std::this_thread::get_id();
		});
		se.Terminated.connect_same_thread(c, [this] { ++terminated; });
	}
};
} // namespace

TEST(SystemExec, ArgumentsAreNotInterpretedByAShell)
{
	TempDir d;
	std::string marker = d.file("pwned");
	/* every one of these would run a second command through a shell */
	std::vector<std::string> args = {"; touch " + marker, "$(touch " + marker + ")", "`touch " + marker + "`", "a b"};
	SystemExec se("/bin/echo", args);
	// Declared after the SystemExec, so it goes away before it.
	Collector col;
	col.attach(se);
	ASSERT_EQ(se.start(SystemExec::ShareWithParent), 0);
	EXPECT_EQ(se.wait(0), 0);
	EXPECT_FALSE(is_regular_file(marker));
	std::lock_guard<std::mutex> lm(col.m);
	EXPECT_NE(col.out.find("; touch"), std::string::npos);
	EXPECT_NE(col.reader, std::this_thread::get_id());
}

TEST(SystemExec, OutputThenTerminatedOnceAndExitStatus)
{
	SystemExec se("/bin/sh", std::vector<std::string>{"-c", "echo out; echo err 1>&2; exit 3"});
	Collector col;
	col.attach(se);
	// Whatever the name suggests, this mode joins the child's error output to its standard output:
	// the text expected below holds both "out" and "err".
	ASSERT_EQ(se.start(SystemExec::MergeWithStdin), 0);
	EXPECT_EQ(se.wait(), 3);
	// Polls for at most 1000 times 5 ms, about five seconds, so a missing signal fails the test
	// instead of hanging it.
	for (int i = 0; i < 1000 && col.terminated.load() == 0; ++i) {
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	EXPECT_EQ(col.terminated.load(), 1);
	std::lock_guard<std::mutex> lm(col.m);
	EXPECT_EQ(col.out, "out\nerr\n");
	EXPECT_FALSE(se.is_running());
}

TEST(SystemExec, StdinWritesReachTheChild)
{
	SystemExec se("/bin/sh", {"-c", "exec cat"});
	Collector col;
	col.attach(se);
	ASSERT_EQ(se.start(SystemExec::IgnoreAndClose), 0);
	// A length of 0 stands for the whole text: 11 characters and the newline make 12.
	EXPECT_EQ(se.write_to_stdin("hello child\n", 0), 12u);
	EXPECT_EQ(se.write_to_stdin(std::string("xyz"), 2), 2u);
	// cat ends when it meets the end of its input; with the pipe left open it would go on reading
	// and the wait below would not see it exit.
	se.close_stdin();
	EXPECT_EQ(se.wait(), 0);
	std::lock_guard<std::mutex> lm(col.m);
	EXPECT_EQ(col.out, "hello child\nxy");
}

TEST(SystemExec, TerminateStopsAStubbornChild)
{
	SystemExec se("/bin/sh", std::vector<std::string>{"-c", "trap '' TERM; echo ready; while true; do sleep 0.05; done"});
	Collector col;
	col.attach(se);
	ASSERT_EQ(se.start(SystemExec::IgnoreAndClose), 0);
	EXPECT_TRUE(se.is_running());
	/* terminate only once the shell ignores the polite request */
	for (int i = 0; i < 2000; ++i) {
		{
			// The inner block releases the lock before the sleep, or the handler could hardly get
			// in to add the text looked for.
			std::lock_guard<std::mutex> lm(col.m);
			if (col.out.find("ready") != std::string::npos) {
				break;
			}
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	se.terminate();
	EXPECT_FALSE(se.is_running());
	// The shell ignores TERM, so it takes signal 9 to end it, reported the way shells do: 128 + 9
	// = 137.
	EXPECT_EQ(se.wait(), 128 + 9);
}

TEST(SystemExec, MissingProgramAndArgumentStrings)
{
	MessageCatcher mc;
	SystemExec bad("/nonexistent/program");
	EXPECT_NE(bad.start(SystemExec::IgnoreAndClose), 0);
	EXPECT_FALSE(mc.errors.empty());
	// A program that never started has no exit status; wait reports -1 at once.
	EXPECT_EQ(bad.wait(), -1);

	/* an argument text is split like words, with quotes, but never expanded */
	SystemExec se("/bin/echo", "-n 'two words' \"a \\\"q\\\"\" $HOME %f", std::map<char, std::string>{{'f', "file name"}});
	Collector col;
	col.attach(se);
	ASSERT_EQ(se.start(SystemExec::IgnoreAndClose), 0);
	se.wait();
	std::lock_guard<std::mutex> lm(col.m);
	// echo took -n as an option, so no newline follows. $HOME stays as written, while %f was
	// replaced from the map and its space did not split it into two arguments.
	EXPECT_EQ(col.out, "two words a \"q\" $HOME file name");
	EXPECT_EQ(SystemExec::format_key_value_parameter("k", "v \"x\""), "k=\"v \\\"x\\\"\"");
}

TEST(SystemExec, WritingToAChildThatLeftDoesNotKillUs)
{
	SystemExec se("/bin/true");
	ASSERT_EQ(se.start(SystemExec::IgnoreAndClose), 0);
	se.wait();
	std::string big(1 << 20, 'x');
	se.write_to_stdin(big, 0); /* the pipe is broken: returns short, no SIGPIPE */
	// Getting here is the check: an unhandled SIGPIPE would have ended the test program.
	SUCCEED();
}

TEST(SystemExec, TheChildHoldsNoneOfOurDescriptors)
{
	TempDir d;
	/* a file held open without close-on-exec, as a library might hold one, and a
	 * plain descriptor far above the usual ones */
	const std::string held = d.file("held.wav");
	int fd = ::open(held.c_str(), O_CREAT | O_WRONLY, 0644);
	ASSERT_GE(fd, 0);
	// dup2 never passes on close-on-exec, so the copy at 250 would survive an exec just as the
	// first descriptor would.
	int high = ::dup2(fd, 250);
	ASSERT_EQ(high, 250);
	// The shell looks up its own descriptors under /proc and prints a line for each of the two it
	// finds, then copies its input and writes to its error output.
	const std::string probe = "for n in " + std::to_string(fd) + " 250; do if [ -e /proc/$$/fd/$n ]; then echo open $n; fi; done; "
	                          "cat; echo to-stderr 1>&2";
	SystemExec se("/bin/sh", std::vector<std::string>{"-c", probe});
	Collector col;
	col.attach(se);
	ASSERT_EQ(se.start(SystemExec::MergeWithStdin), 0);
	/* its own three still work: input, output and the merged error output */
	se.write_to_stdin(std::string("from-stdin\n"));
	se.close_stdin();
	EXPECT_EQ(se.wait(), 0);
	for (int i = 0; i < 1000 && col.terminated.load() == 0; ++i) {
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	::close(fd);
	::close(high);
	std::lock_guard<std::mutex> lm(col.m);
	// An inherited descriptor would put a line such as "open 250" in front of this text.
	EXPECT_EQ(col.out, "from-stdin\nto-stderr\n");
}
