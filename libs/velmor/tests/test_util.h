#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace VelmorTest {

/* A fresh folder for one test (removed by the caller's fixture). */
std::string make_temp_dir (std::string const& tag);
void remove_tree (std::string const& path);
/* Points the user configuration of the library at a folder of its own. */
void isolate_user_config (std::string const& dir);
/* Polls `pred` every millisecond up to timeout_ms; true when it became true. */
bool wait_for (std::function<bool ()> pred, int timeout_ms = 3000);
/* Writes a WAV file with the channels interleaved, 32-bit float when `bits`
 * is 32, 24-bit integer when 24, else 16-bit integer; shorter channels are
 * padded with silence.
 * False when the file could not be written. */
bool write_wav (std::string const& path, std::vector<std::vector<float>> const& channels, int rate, int bits = 32);

/* How many probes were destroyed, and how many of them on the engine's process thread. */
struct FreeCounter {
	std::atomic<int> freed { 0 };
	std::atomic<int> freed_on_process { 0 };
};

/* Goes with whatever holds it and tells its counter where that happened; `on_process`
 * says whether the calling thread is the process thread. */
class FreeProbe
{
public:
	FreeProbe (FreeCounter& c, std::function<bool ()> on_process) : _counter (c), _on_process (std::move (on_process)) {}
	~FreeProbe ()
	{
		if (_on_process ()) {
			++_counter.freed_on_process;
		}
		++_counter.freed;
	}

private:
	FreeCounter& _counter;
	std::function<bool ()> _on_process;
};

} // namespace VelmorTest
