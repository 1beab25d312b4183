// Export start and stop from the host's non-real-time thread while the
// audio thread runs cycles: the master is never closed under a write, every
// completed master is whole and every abandoned one is gone. Built with
// ThreadSanitizer this test must run clean (see the README).
#include "master_reader.h"
#include "signals.h"
#include "zephal_host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace zephal_test;

namespace {

enum Command { NONE, START_MARKER, STOP_MARKER, QUIT };

struct AudioThread {
	ZephalHost& host;
	std::atomic<int> command{NONE};
	std::atomic<uint64_t> cycles{0};
	std::thread thread;

	explicit AudioThread(ZephalHost& h) : host(h)
	{
		thread = std::thread([this] { loop(); });
	}
	~AudioThread()
	{
		command = QUIT;
		thread.join();
	}
	void loop()
	{
		const uint32_t n = 256;
		const std::vector<float> tone = sine(440.0, 48000.0, 48000);
		uint64_t at = 0;
		for (;;) {
			const int c = command.exchange(NONE);
			if (c == QUIT)
				return;
			if (c == START_MARKER)
				host.export_start_marker(0);
			if (c == STOP_MARKER)
				host.export_stop_marker(128);
			for (int ch : {10, 11})
				host.metadata(0, ch, (float)(at % 1000) / 1000.0f, 0.5f, 0.0f);
			host.run(n, {{10, tone}, {11, tone}}, at % 40000);
			at += n;
			cycles.fetch_add(1);
		}
	}
	// Waits (by cycle count, not by time) until k more cycles have run.
	void wait_cycles(uint64_t k)
	{
		const uint64_t until = cycles.load() + k;
		while (cycles.load() < until)
			std::this_thread::yield();
	}
	void command_and_wait(Command c)
	{
		command = c;
		while (command.load() != NONE)
			std::this_thread::yield();
		wait_cycles(2);
	}
};

TEST(ExportThreads, StartAndStopWhileProcessing)
{
	ZephalHost h;
	ASSERT_TRUE(h.ok());
	h.activate();
	h.settings({{"ChannelCount", Value::Int(12)}});
	AudioThread audio(h);
	for (int round = 0; round < 6; ++round) {
		const std::string path = temp_path("threads-" + std::to_string(round) + ".wav");
		ASSERT_EQ(h.export_start(path), 0);
		switch (round % 3) {
		case 0:   // a whole export
			audio.command_and_wait(START_MARKER);
			audio.wait_cycles(20);
			audio.command_and_wait(STOP_MARKER);
			ASSERT_EQ(h.export_stop(), 0);
			{
				const Master m = read_master(path);
				ASSERT_TRUE(m.ok) << m.error;
				EXPECT_GE(m.frames, 20u * 256);
				EXPECT_EQ(m.frames % 256, 128u);
			}
			break;
		case 1:   // stopped while the audio thread writes
			audio.command_and_wait(START_MARKER);
			audio.wait_cycles(5);
			EXPECT_EQ(h.export_stop(), -1);
			EXPECT_FALSE(file_exists(path));
			break;
		case 2:   // stopped before anything was written
			EXPECT_EQ(h.export_stop(), -1);
			EXPECT_FALSE(file_exists(path));
			break;
		}
	}
}

} // namespace
