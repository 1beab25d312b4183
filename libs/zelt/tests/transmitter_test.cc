/*
 * Sends text through the global message channels and checks what receivers get. Pieces streamed
 * into a channel are gathered until endmsg, which delivers them as one message; this must hold
 * with several threads writing at once, and the fatal channel must also run its handler or end the
 * program.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "test_util.h"
#include "zelt/compose.h"
#include "zelt/transmitter.h"

TEST(Messages, ChannelsDeliverWholeMessages)
{
	MessageCatcher mc;
	ZELT::error << "cannot open " << 3 << " files" << endmsg;
	ZELT::warning << ZELT::string_compose("%1 of %2", "part", "whole") << endmsg;
	ZELT::info << "hello" << endmsg;
	ASSERT_EQ(mc.errors.size(), 1u);
	EXPECT_EQ(mc.errors[0], "cannot open 3 files");
	EXPECT_EQ(mc.warnings[0], "part of whole");
	EXPECT_EQ(mc.infos[0], "hello");
}

namespace {
class LockedCatcher : public ZELT::Receiver
{
public:
	LockedCatcher() { listen_to(ZELT::error); }
	// Hangs up here, while the mutex and the vector still exist and receive still belongs to this
	// class.
	~LockedCatcher() override { hangup(); }
	std::mutex m;
	std::vector<std::string> got;

protected:
	void receive(ZELT::Transmitter::Channel, const char* text) override
	{
		// Four threads send at once, and a message may be delivered on the thread that sent it.
		std::lock_guard<std::mutex> lm(m);
		got.push_back(text);
	}
};
} // namespace

TEST(Messages, ThreadsDoNotMixTheirMessages)
{
	LockedCatcher lc;
	std::vector<std::thread> ts;
	for (int t = 0; t < 4; ++t) {
		ts.emplace_back([t] {
			for (int i = 0; i < 200; ++i) {
				ZELT::error << "thread " << t << " message " << i << " end" << endmsg;
			}
		});
	}
	for (auto& t : ts) {
		t.join();
	}
	// 4 threads with 200 messages each. The threads are joined, so no lock is needed to read.
	ASSERT_EQ(lc.got.size(), 800u);
	for (auto const& e : lc.got) {
		EXPECT_EQ(e.rfind("thread ", 0), 0u) << e;
		// A second "thread " inside a message would mean that two senders were mixed.
		EXPECT_EQ(e.find("thread ", 1), std::string::npos) << e;
		EXPECT_EQ(e.substr(e.size() - 4), " end") << e;
	}
}

TEST(Messages, FatalRunsTheHandler)
{
	bool ended = false;
	ZELT::Transmitter::set_fatal_handler([&] { ended = true; });
	MessageCatcher mc;
	ZELT::fatal << "no way on" << endmsg;
	EXPECT_TRUE(ended);
	// The handler refers to a local variable and must not outlive this test.
	ZELT::Transmitter::set_fatal_handler(nullptr);
}

TEST(MessagesDeathTest, FatalEndsTheProgramWithoutAHandler)
{
	// The statement runs in a child process, whose error output must contain the text.
	EXPECT_DEATH({ ZELT::fatal << "the end" << endmsg; }, "the end");
}
