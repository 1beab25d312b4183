#pragma once

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "velmor/mixer/track.h"
#include "velmor/backend/audioengine.h"
#include "velmor/backend/dummy_backend.h"
#include "velmor/export/export_format.h"
#include "velmor/session/session.h"
#include "zelt/signals.h"
#include "velmor/util/velmor.h"

#include "test_util.h"

namespace VELMOR {
class DiskReader;
}

namespace MediaTest {

/* folders and polling as the engine's other tests do them */
inline std::string make_temp_dir (std::string const& tag) { return VelmorTest::make_temp_dir ("media-" + tag); }
using VelmorTest::remove_tree;
inline bool wait_for (std::function<bool ()> pred, int timeout_ms = 5000) { return VelmorTest::wait_for (pred, timeout_ms); }

/* Writes interleaved frames to a sound file; format e.g. SF_FORMAT_WAV | SF_FORMAT_FLOAT. */
bool write_sound_file (std::string const& path, std::vector<std::vector<float>> const& channels, int rate, int format);
/* The lines of a text, and a text file's contents ("" with a failure noted) */
std::vector<std::string> lines_of (std::string const& text);
std::string read_text (std::string const& path);
/* Reads every channel of a sound file (empty on failure). */
std::vector<std::vector<float>> read_sound_file (std::string const& path, int* rate = 0);
/* A deterministic test signal: a few sines and a little noise, below full scale. */
std::vector<float> test_signal (size_t n, int rate, unsigned seed, float amp = 0.5f);

/* What the disk writers say of a write that failed while this is kept: the
 * system's reason and the track. */
struct WriteFailures {
	WriteFailures ();
	std::string why;
	std::string who;
	ZELT::ScopedConnection connection;
};

using VelmorTest::FileSizeLimit;

/* While kept, the butler can be held, the buffers' lock in hand, at the
 * next request it takes for `reader` (for any reader when it is null),
 * until released; it counts the requests it takes for `reader`. One is
 * kept at a time. */
class ButlerHold
{
public:
	explicit ButlerHold (VELMOR::DiskReader const* reader = nullptr);
	~ButlerHold ();
	ButlerHold (ButlerHold const&) = delete;
	ButlerHold& operator= (ButlerHold const&) = delete;

	/* `dr`, once ready at `standing`, asked to seek to `to`: the butler held
	 * at that request (call it in ASSERT_NO_FATAL_FAILURE) */
	void hold_at_seek (VELMOR::DiskReader& dr, VELMOR::samplepos_t standing, VELMOR::samplepos_t to);
	/* the count of requests started afresh and the butler let go on; waits
	 * until it has (call it in ASSERT_NO_FATAL_FAILURE) */
	void release ();
	bool holding () const;
	/* the requests taken for the reader since the last release */
	int takes () const;
};

} // namespace MediaTest

/* An engine on the dummy backend and a session in a folder of its own. */
class MediaEngineTest : public ::testing::Test
{
protected:
	void SetUp () override;
	void TearDown () override;

	void new_session (std::string const& name = "media");
	/* saves the session, closes it and opens it again with its undo history
	 * read back; a failure says which of those went wrong */
	::testing::AssertionResult reopen_with_history ();
	void run_cycles (uint64_t n);
	/* a stereo track playing `data` (written to "<name>.wav") from `pos`, without
	 * fades and with its panner out of the way */
	std::shared_ptr<VELMOR::AudioTrack> track_playing (std::vector<std::vector<float>> const& data, std::string const& name, VELMOR::samplepos_t pos = 0);
	/* starts an export of the master bus over [start, end) with the format into
	 * `folder` (below the test's folder); false, with the failure noted, when the
	 * export cannot start; `split` writes a file per channel */
	bool start_master_export (VELMOR::samplepos_t start, VELMOR::samplepos_t end, VELMOR::ExportFormatSpecPtr fmt, std::string const& folder, std::string const& label, std::string const& span = "span", bool realtime = false, bool split = false);
	/* the session record-enabled, located to the start (stopped) and after
	 * `settle` cycles rolling, until it is past `pos` (at most timeout_ms;
	 * call it in ASSERT_NO_FATAL_FAILURE) */
	void roll_recording_from_start (VELMOR::samplepos_t pos, uint64_t settle, int timeout_ms);
	/* exports the master bus over [0, end) with the format into `folder` and
	 * waits for it; the one file written, or "" (with the failures noted) */
	std::string master_export_file (VELMOR::samplepos_t end, VELMOR::ExportFormatSpecPtr fmt, std::string const& folder, std::string const& label);

	std::string _dir;
	VELMOR::AudioEngine* _engine = nullptr;
	VELMOR::DummyBackend* _dummy = nullptr;
	std::unique_ptr<VELMOR::Session> _session;
	std::string _session_name;
	std::string _device = "Silence";
	uint32_t _buffer_size = 256;
};

/* An engine whose cycles the test runs one at a time once direct_track has
 * made its track, heard straight at the hardware. */
class DirectPlaybackTest : public MediaEngineTest
{
protected:
	/* the cycles run by themselves again, then the engine's tear-down */
	void TearDown () override;

	struct Cycle {
		VELMOR::samplepos_t at;    /* the transport before the cycle */
		VELMOR::samplepos_t after; /* and after it */
		std::vector<float> out[2]; /* what playback 1 and 2 got */
	};

	/* a stereo track playing `data` (written to "<name>.wav") from `pos`,
	 * heard straight at the hardware (the master's processing out of the
	 * way); cycles from now on run here */
	std::shared_ptr<VELMOR::AudioTrack> direct_track (std::vector<std::vector<float>> const& data, std::string const& name, VELMOR::samplepos_t pos = 0);
	/* runs one cycle */
	Cycle cycle ();
	/* runs cycles until pred holds, at most `most` (a failure when it never does) */
	void cycles_until (std::function<bool ()> const& pred, int most = 64);
	/* located to pos, stopped there */
	void stand_at (VELMOR::samplepos_t pos);
};
