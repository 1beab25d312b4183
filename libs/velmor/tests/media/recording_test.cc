/* Recording through the dummy's loopback: punch range, loop passes, and a
 * disk that fills up. A player track plays a known signal to the outputs,
 * which come back at the inputs of a second, armed track. */

#include <algorithm>
#include <csignal>
#include <mutex>
#include <set>
#include <pthread.h>
#include <sys/resource.h>

#include "velmor/backend/audioengine.h"
#include "velmor/backend/dummy_backend.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/media/audio_playlist.h"
#include "velmor/mixer/track.h"
#include "velmor/media/audiofilesource.h"
#include "velmor/media/audioregion.h"
#include "velmor/mixer/delivery.h"
#include "velmor/media/disk_io.h"
#include "velmor/media/file_source.h"
#include "velmor/session/session_directory.h"
#include "velmor/media/import_status.h"
#include "velmor/mixer/io.h"
#include "velmor/session/location.h"
#include "velmor/mixer/panner_shell.h"
#include "velmor/media/region_factory.h"
#include "velmor/session/session.h"
#include "velmor/media/source_factory.h"
#include "velmor/media/source_take.h"

#include "media_fixture.h"

using namespace VELMOR;
using namespace Temporal;

namespace {

const samplepos_t played_at = 1000;

class RecordingTest : public MediaEngineTest
{
protected:
	void SetUp () override
	{
		_device = "Loopback";
		MediaEngineTest::SetUp ();
		_sig = MediaTest::test_signal (48000 * 3, 48000, 91, 0.4f);
		ASSERT_NO_FATAL_FAILURE (open_session ("rec"));
	}

	/* a new session with the player and the armed taker */
	void open_session (std::string const& name)
	{
		_taker.reset ();
		_session.reset ();
		new_session (name);
		const std::string path = _dir + "/player-" + name + ".wav";
		ASSERT_TRUE (MediaTest::write_sound_file (path, { _sig }, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
		ImportStatus st;
		st.paths.push_back (path);
		_session->import_files (st);
		ASSERT_EQ (st.sources.size (), 1u);
		std::shared_ptr<AudioTrack> player = _session->new_audio_track (1, 2, 0, 1, "player", PresentationInfo::max_order).front ();
		player->main_outs ()->panner_shell ()->set_bypassed (true);
		ZELT::PropertyList plist;
		plist.add (Properties::name, std::string ("player"));
		std::shared_ptr<AudioRegion> r = std::dynamic_pointer_cast<AudioRegion> (RegionFactory::create (st.sources, plist, true));
		r->set_fade_in_active (false);
		r->set_fade_out_active (false);
		player->playlist ()->add_region (r, timepos_t (played_at));

		_taker = _session->new_audio_track (1, 2, 0, 1, "taker", PresentationInfo::max_order).front ();
		_taker->input ()->disconnect (this);
		_taker->input ()->connect (_taker->input ()->audio (0), "system:capture_1", this);
		_taker->output ()->disconnect (this);
		_taker->rec_enable_control ()->set_value (1, ZELT::Controllable::NoGroup);
		ASSERT_TRUE (_taker->record_enabled ());
	}

	void roll_until (samplepos_t pos)
	{
		_session->maybe_enable_record ();
		run_cycles (10);
		_session->request_roll ();
		ASSERT_TRUE (MediaTest::wait_for ([&] { return _session->transport_sample () > pos; }, 20000));
	}

	/* Recording over the loop [ls, le) from its start, just past it; `loops`
	 * counts the jumps back to its start while `c` is kept. */
	void roll_recording_loop (samplepos_t ls, samplepos_t le, std::atomic<int>& loops, ZELT::ScopedConnection& c)
	{
		_session->locations ()->add (new Location (*_session, timepos_t (ls), timepos_t (le), "Loop", Location::IsAutoLoop));
		_session->request_locate (ls, false, MustStop);
		run_cycles (10);
		_session->request_play_loop (true);
		_session->TransportLooped.connect_same_thread (c, [&loops] () { ++loops; });
		roll_until (ls + 100);
	}

	void stop ()
	{
		_session->request_stop ();
		ASSERT_TRUE (MediaTest::wait_for ([&] { return !_session->transport_rolling (); }, 5000));
		ASSERT_TRUE (_taker->disk_writer ()->wait_until_finished (10000));
	}

	/* where `take` begins within the played signal (-1: nowhere) */
	long find_in_signal (std::vector<float> const& take, size_t from = 0)
	{
		for (size_t i = 0; i + 64 < _sig.size (); ++i) {
			bool match = true;
			for (int k = 0; k < 64 && match; ++k) {
				match = _sig[i + k] == take[from + k];
			}
			if (match) {
				return (long) i;
			}
		}
		return -1;
	}

	/* the samples a region plays (source material, region-relative) */
	std::vector<float> region_samples (std::shared_ptr<Region> r)
	{
		std::shared_ptr<AudioRegion> ar = std::dynamic_pointer_cast<AudioRegion> (r);
		std::vector<float> v ((size_t) ar->length_samples ());
		ar->audio_source (0)->read (v.data (), ar->start_sample (), ar->length_samples ());
		return v;
	}

	std::vector<float> _sig;
	std::shared_ptr<AudioTrack> _taker;
};

} // namespace

/* With punch in and out, only the punch range becomes a take, and it holds
 * exactly what came in there. */
TEST_F (RecordingTest, PunchRangeRecordsOnlyTheRange)
{
	const samplepos_t pin = 20000, pout = 40000;
	_session->locations ()->add (new Location (*_session, timepos_t (pin), timepos_t (pout), "Punch", Location::IsAutoPunch));
	_session->config.set_punch_in (true);
	_session->config.set_punch_out (true);
	_session->request_locate (0, false, MustStop);
	roll_until (60000);
	stop ();
	ASSERT_EQ (_taker->playlist ()->n_regions (), 1u);
	std::shared_ptr<Region> r = _taker->playlist ()->region_list ().front ();
	EXPECT_EQ (r->position_sample (), pin);
	EXPECT_EQ (r->length_samples (), pout - pin);
	std::vector<float> take = region_samples (r);
	const long at = find_in_signal (take);
	ASSERT_GE (at, 0);
	/* the loop's delay is a constant of the backend (a period and its latencies) */
	const long delay = (pin - played_at) - at;
	EXPECT_GE (delay, 0);
	EXPECT_LT (delay, 4096);
	for (size_t i = 0; i < take.size (); ++i) {
		ASSERT_EQ (take[i], _sig[at + i]) << i;
	}
}

/* A count-in rolls from a bar before the playhead (here from the start,
 * as the playhead is less than a bar in) and records from the playhead on,
 * sample for sample, at any buffer size (nothing of the count-in is taken,
 * though the cycle that holds the playhead began before it);
 * the transport comes back to the playhead when stopped. */
class CountInRecordingTest : public RecordingTest, public ::testing::WithParamInterface<uint32_t>
{
protected:
	void SetUp () override
	{
		_buffer_size = GetParam ();
		RecordingTest::SetUp ();
	}
};

TEST_P (CountInRecordingTest, RecordsFromThePlayheadExactly)
{
	/* on no cycle's boundary, and between beats: the count-in's last click
	 * (at 48000) has died away when recording begins */
	const samplepos_t here = 60000 + 3;
	_session->config.set_punch_in (false);
	_session->config.set_punch_out (false);
	_session->request_locate (here, false, MustStop);
	ASSERT_TRUE (MediaTest::wait_for ([&] { return _session->transport_sample () == here; }, 5000));
	_session->request_count_in_record ();
	ASSERT_TRUE (MediaTest::wait_for ([&] { return _session->transport_rolling (); }, 5000));
	ASSERT_TRUE (MediaTest::wait_for ([&] { return _session->transport_sample () > here + 48000; }, 20000));
	EXPECT_EQ (_session->record_status (), Session::Recording);
	EXPECT_EQ (_session->record_location (), here);
	stop ();
	ASSERT_TRUE (MediaTest::wait_for ([&] { return _session->transport_sample () == here; }, 5000));
	ASSERT_EQ (_taker->playlist ()->n_regions (), 1u);
	std::shared_ptr<Region> r = _taker->playlist ()->region_list ().front ();
	EXPECT_EQ (r->position_sample (), here) << "buffer of " << GetParam ();
	std::vector<float> take = region_samples (r);
	const long at = find_in_signal (take);
	ASSERT_GE (at, 0);
	/* the take holds what came in from the playhead on: the loop's delay
	 * (a constant of the backend) and nothing of the cycle before */
	const long delay = (r->position_sample () - played_at) - at;
	EXPECT_GE (delay, 0);
	EXPECT_LT (delay, 4 * (long) GetParam () + 4096);
	for (size_t i = 0; i < take.size () && at + i < _sig.size (); ++i) {
		ASSERT_EQ (take[i], _sig[at + i]) << i;
	}
}

INSTANTIATE_TEST_SUITE_P (BufferSizes, CountInRecordingTest, ::testing::Values (64u, 256u, 1000u, 1024u, 2048u));

/* Recording with a pre-roll rolls from the pre-roll's start and plays it
 * as usual, but takes only what comes in from the record position on,
 * sample for sample, at any buffer size; no return to it on the stop. */
class PrerollRecordingTest : public RecordingTest, public ::testing::WithParamInterface<uint32_t>
{
protected:
	void SetUp () override
	{
		_buffer_size = GetParam ();
		RecordingTest::SetUp ();
		_preroll_was = Config->get_preroll_seconds ();
	}
	void TearDown () override
	{
		Config->set_preroll_seconds (_preroll_was);
		RecordingTest::TearDown ();
	}
	float _preroll_was = 0;
};

TEST_P (PrerollRecordingTest, RecordsFromTheRecordPositionAfterThePreroll)
{
	const samplepos_t here = 60000 + 3;
	_session->config.set_punch_in (false);
	_session->config.set_punch_out (false);
	Config->set_preroll_seconds (0.5f);
	const samplecnt_t preroll = _session->preroll_samples (here);
	ASSERT_EQ (24000, preroll);
	_session->request_locate (here, false, MustStop);
	ASSERT_TRUE (MediaTest::wait_for ([&] { return _session->transport_sample () == here; }, 5000));
	_session->request_preroll_record_trim (here, preroll);
	ASSERT_TRUE (MediaTest::wait_for ([&] { return _session->transport_rolling (); }, 5000));
	/* heard from the pre-roll's start, not yet taken */
	EXPECT_LT (_session->transport_sample (), here);
	EXPECT_NE (_session->record_status (), Session::Recording);
	ASSERT_TRUE (MediaTest::wait_for ([&] { return _session->transport_sample () > here + 48000; }, 20000));
	EXPECT_EQ (_session->record_status (), Session::Recording);
	EXPECT_EQ (_session->record_location (), here);
	stop ();
	ASSERT_EQ (_taker->playlist ()->n_regions (), 1u);
	std::shared_ptr<Region> r = _taker->playlist ()->region_list ().front ();
	EXPECT_EQ (r->position_sample (), here) << "buffer of " << GetParam ();
	std::vector<float> take = region_samples (r);
	const long at = find_in_signal (take);
	ASSERT_GE (at, 0);
	const long delay = (r->position_sample () - played_at) - at;
	EXPECT_GE (delay, 0);
	EXPECT_LT (delay, 4 * (long) GetParam () + 4096);
	for (size_t i = 0; i < take.size () && at + i < _sig.size (); ++i) {
		ASSERT_EQ (take[i], _sig[at + i]) << i;
	}
}

INSTANTIATE_TEST_SUITE_P (BufferSizes, PrerollRecordingTest, ::testing::Values (64u, 1000u, 1024u));

/* The pre-roll before a position: seconds, or bars of the meter there
 * (4/4 at 120: two seconds a bar), never reaching before the start. */
TEST_F (RecordingTest, PrerollIsSecondsOrBarsBeforeThePosition)
{
	struct Case {
		float setting;
		samplepos_t pos;
		samplecnt_t preroll;
	};
	const Case cases[] = {
		{ 1.0f, 200000, 48000 },
		{ 0.f, 200000, 0 },
		{ -1.f, 200000, 96000 },
		{ -2.f, 200000, 192000 },
		{ -2.f, 50000, 50000 },
	};
	const float was = Config->get_preroll_seconds ();
	for (Case const& c : cases) {
		Config->set_preroll_seconds (c.setting);
		EXPECT_EQ (c.preroll, _session->preroll_samples (c.pos)) << c.setting << " at " << c.pos;
	}
	Config->set_preroll_seconds (was);
}

/* Take names are counted in their session: the first take of a session
 * opened after another is ".1" again, whatever the other one counted to. */
TEST_F (RecordingTest, TakeNamesCountFromOneInEverySession)
{
	for (int pass = 0; pass < 3; ++pass) {
		_session->request_locate (0, false, MustStop);
		roll_until (10000 + 5000 * pass);
		stop ();
	}
	ASSERT_EQ (_taker->playlist ()->n_regions (), 3u);
	std::set<std::string> first_names;
	for (auto const& r : _taker->playlist ()->region_list ()) {
		first_names.insert (r->name ());
	}
	EXPECT_EQ (first_names, (std::set<std::string> { "taker-1.1", "taker-2.1", "taker-3.1" }));
	/* splits count on from the takes */
	std::shared_ptr<Region> one = RegionFactory::region_by_name ("taker-1.1");
	ASSERT_TRUE (one);
	EXPECT_EQ ("taker-1.2", RegionFactory::region_name (one->name ()));

	ASSERT_NO_FATAL_FAILURE (open_session ("second"));
	_session->request_locate (0, false, MustStop);
	roll_until (10000);
	stop ();
	ASSERT_EQ (_taker->playlist ()->n_regions (), 1u);
	EXPECT_EQ ("taker-1.1", _taker->playlist ()->region_list ().front ()->name ());
	EXPECT_EQ ("taker-1.2", RegionFactory::region_name ("taker-1.1"));
}

/* Recording over a loop makes one take per pass, all at the loop start,
 * the last pass on top; each holds what came in during its pass. */
TEST_F (RecordingTest, LoopRecordingMakesATakePerPass)
{
	const samplepos_t ls = 10000, le = 30000;
	std::atomic<int> loops (0);
	ZELT::ScopedConnection c;
	roll_recording_loop (ls, le, loops, c);
	ASSERT_TRUE (MediaTest::wait_for ([&] { return loops.load () >= 2 && _session->transport_sample () > ls + 5000; }, 20000));
	stop ();
	_session->request_play_loop (false);
	std::vector<std::shared_ptr<Region>> regions;
	for (auto const& r : _taker->playlist ()->region_list ()) {
		regions.push_back (r);
	}
	ASSERT_GE (regions.size (), 3u);
	std::sort (regions.begin (), regions.end (), [] (std::shared_ptr<Region> const& a, std::shared_ptr<Region> const& b) { return a->layer () < b->layer (); });
	long delay = -1;
	for (size_t i = 0; i < regions.size (); ++i) {
		std::shared_ptr<Region> r = regions[i];
		EXPECT_EQ (r->position_sample (), ls) << i;
		if (i + 1 < regions.size ()) {
			EXPECT_EQ (r->length_samples (), le - ls) << i;
		}
		/* past the loopback's delay (before it, a pass hears the end of the
		 * previous one, or the silence before the roll) */
		std::vector<float> take = region_samples (r);
		const size_t skip = 4096;
		ASSERT_GT (take.size (), skip + 64);
		const long at = find_in_signal (take, skip);
		ASSERT_GE (at, 0) << i;
		/* every pass heard the same part of the signal */
		if (delay < 0) {
			delay = (ls + (long) skip - played_at) - at;
		}
		EXPECT_EQ ((ls + (long) skip - played_at) - at, delay) << i;
		for (size_t k = skip; k < take.size (); ++k) {
			ASSERT_EQ (take[k], _sig[at + k - skip]) << i << " " << k;
		}
	}
	/* the last pass is what plays */
	EXPECT_EQ (_taker->playlist ()->top_region_at (timepos_t (ls + 10)), regions.back ());
}

/* A take is one undo step "capture", for every track that recorded it:
 * undo takes the regions away, redo brings them back. */
TEST_F (RecordingTest, ATakeIsOneUndoStep)
{
	std::shared_ptr<AudioTrack> second = _session->new_audio_track (1, 2, 0, 1, "second", PresentationInfo::max_order).front ();
	second->input ()->disconnect (this);
	second->input ()->connect (second->input ()->audio (0), "system:capture_1", this);
	second->rec_enable_control ()->set_value (1, ZELT::Controllable::NoGroup);
	const uint32_t depth = _session->undo_depth ();
	roll_until (20000);
	stop ();
	ASSERT_TRUE (second->disk_writer ()->wait_until_finished (10000));
	ASSERT_TRUE (_taker->disk_writer ()->wait_until_finished (10000));
	/* the session's thread has no loop here: the butler makes the step once
	 * the last track of the take has handed its part over (a track's region
	 * is on its playlist a moment before its part is) */
	EXPECT_TRUE (MediaTest::wait_for ([&] { return _session->n_pending_capture_commands () == 0 && _session->undo_depth () > depth; }, 5000));
	EXPECT_EQ (_session->undo_depth (), depth + 1);
	EXPECT_EQ (_session->next_undo (), "capture");
	EXPECT_EQ (_taker->playlist ()->region_list ().size (), 1u);
	EXPECT_EQ (second->playlist ()->region_list ().size (), 1u);

	_session->undo (1);
	EXPECT_EQ (_taker->playlist ()->region_list ().size (), 0u);
	EXPECT_EQ (second->playlist ()->region_list ().size (), 0u);
	_session->redo (1);
	EXPECT_EQ (_taker->playlist ()->region_list ().size (), 1u);
	EXPECT_EQ (second->playlist ()->region_list ().size (), 1u);
}

/* A take is named after its files without their extension or channel
 * suffix: "taker-1" for the whole file, "taker-1.1" on the playlist, and the
 * same for a stereo track whose files end in L and R. */
TEST_F (RecordingTest, ATakeIsNamedAfterItsFilesWithoutExtensionOrChannel)
{
	std::shared_ptr<AudioTrack> wide = _session->new_audio_track (2, 2, 0, 1, "wide", PresentationInfo::max_order).front ();
	wide->input ()->disconnect (this);
	wide->input ()->connect (wide->input ()->audio (0), "system:capture_1", this);
	wide->input ()->connect (wide->input ()->audio (1), "system:capture_2", this);
	wide->rec_enable_control ()->set_value (1, ZELT::Controllable::NoGroup);
	roll_until (20000);
	stop ();
	ASSERT_TRUE (wide->disk_writer ()->wait_until_finished (10000));

	struct Case {
		std::shared_ptr<AudioTrack> track;
		std::string file_stem;
	};
	const Case cases[] = { { _taker, "taker-1" }, { wide, "wide-1" } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.file_stem);
		ASSERT_EQ (c.track->playlist ()->region_list ().size (), 1u);
		std::shared_ptr<Region> take = c.track->playlist ()->region_list ().front ();
		EXPECT_EQ (take->name (), c.file_stem + ".1");
		EXPECT_NE (take->source (0)->name ().find (".wav"), std::string::npos);
		std::shared_ptr<Region> whole = RegionFactory::region_by_name (c.file_stem);
		ASSERT_TRUE (whole);
		EXPECT_TRUE (whole->whole_file ());
		EXPECT_EQ (whole->n_channels (), take->n_channels ());
	}
}

/* The session's file-naming options put the take name and the track's number
 * (its place among the tracks: "player" is the first) in front of a take's
 * file name; with both off, or the take name empty, files are named as ever.
 * Each take's file is new, numbered on from those of the same name. */
TEST_F (RecordingTest, TakeFilesArePrefixedAsTheSessionsFileNamingAsks)
{
	struct Case {
		bool number;
		bool take;
		const char* take_name;
		const char* file;
	};
	const Case cases[] = {
		{ false, false, "Vox", "taker-1.wav" },
		{ true, false, "Vox", "2-taker-1.wav" },
		{ false, true, "Vox", "Vox_taker-1.wav" },
		{ true, true, "Vox", "Vox_2-taker-1.wav" },
		{ true, true, "Vox", "Vox_2-taker-2.wav" },
		{ false, true, "", "taker-2.wav" },
		{ false, true, "a/b", "a_b_taker-1.wav" },
	};
	samplepos_t at = 0;
	for (Case const& c : cases) {
		SCOPED_TRACE (c.file);
		_session->config.set_track_name_number (c.number);
		_session->config.set_track_name_take (c.take);
		_session->config.set_take_name (c.take_name);
		_session->request_locate (at, false, MustStop);
		ASSERT_TRUE (MediaTest::wait_for ([&] { return _session->transport_sample () == at; }, 5000));
		roll_until (at + 4800);
		stop ();
		at = _session->transport_sample () + 4800;
		std::shared_ptr<Region> take;
		for (auto const& r : _taker->playlist ()->region_list ()) {
			if (!take || r->position_sample () > take->position_sample ()) {
				take = r;
			}
		}
		ASSERT_TRUE (take);
		std::shared_ptr<FileSource> fs = std::dynamic_pointer_cast<FileSource> (take->source (0));
		ASSERT_TRUE (fs);
		EXPECT_EQ (fs->path (), _session->session_directory ().sound_path () + "/" + c.file);
	}
}

/* A take makes the session range, and widens it when it goes past it. */
TEST_F (RecordingTest, ATakeMakesAndWidensTheSessionRange)
{
	if (Location* l = _session->locations ()->session_range_location ()) {
		_session->locations ()->remove (l);
	}
	_session->request_locate (48000, false, MustStop);
	ASSERT_TRUE (MediaTest::wait_for ([&] { return _session->transport_sample () == 48000; }, 5000));
	roll_until (48000 * 2);
	stop ();
	ASSERT_EQ (_taker->playlist ()->region_list ().size (), 1u);
	std::shared_ptr<Region> first = _taker->playlist ()->region_list ().front ();
	Location* range = _session->locations ()->session_range_location ();
	ASSERT_NE (range, nullptr) << "a take made no session range";
	EXPECT_EQ (range->start ().samples (), first->position_sample ());
	EXPECT_EQ (range->end ().samples (), first->end_position ().samples ());

	/* a second take from the start, past the first one's end */
	_session->request_locate (0, false, MustStop);
	ASSERT_TRUE (MediaTest::wait_for ([&] { return _session->transport_sample () == 0; }, 5000));
	roll_until (48000 * 4);
	stop ();
	samplepos_t end = 0;
	for (auto const& r : _taker->playlist ()->region_list ()) {
		end = std::max (end, r->end_position ().samples ());
	}
	EXPECT_EQ (range->start ().samples (), 0);
	EXPECT_EQ (range->end ().samples (), end);
}

/* A punch range over a loop records on every pass: a take per pass, each
 * what the punch range holds of the loop, the last pass on top. */
TEST_F (RecordingTest, PunchRangeOverALoopRecordsEachPass)
{
	const samplepos_t ls = 10000, le = 40000;
	struct Case {
		const char* what;
		samplepos_t pin, pout;
	} const cases[] = {
		{ "inside the loop", 20000, 30000 },
		{ "from the loop start", ls, 25000 },
		{ "before the loop start", 5000, 25000 },
		{ "past the loop end", 25000, 60000 },
	};
	Location* loop = new Location (*_session, timepos_t (ls), timepos_t (le), "Loop", Location::IsAutoLoop);
	_session->locations ()->add (loop);
	Location* punch = new Location (*_session, timepos_t (cases[0].pin), timepos_t (cases[0].pout), "Punch", Location::IsAutoPunch);
	_session->locations ()->add (punch);
	_session->config.set_punch_in (true);
	_session->config.set_punch_out (true);
	for (auto const& c : cases) {
		punch->set (timepos_t (c.pin), timepos_t (c.pout));
		_taker->playlist ()->clear ();
		const samplepos_t from = std::max (c.pin, ls);
		const samplepos_t to = std::min (c.pout, le);
		_session->request_locate (ls, false, MustStop);
		run_cycles (10);
		_session->request_play_loop (true);
		std::atomic<int> loops (0);
		ZELT::ScopedConnection conn;
		_session->TransportLooped.connect_same_thread (conn, [&] () { ++loops; });
		roll_until (ls + 100);
		/* three whole passes */
		ASSERT_TRUE (MediaTest::wait_for ([&] { return loops.load () >= 3; }, 30000)) << c.what;
		stop ();
		_session->request_play_loop (false);
		std::vector<std::shared_ptr<Region>> regions;
		for (auto const& r : _taker->playlist ()->region_list ()) {
			regions.push_back (r);
		}
		ASSERT_GE (regions.size (), 3u) << c.what;
		std::sort (regions.begin (), regions.end (), [] (std::shared_ptr<Region> const& a, std::shared_ptr<Region> const& b) { return a->layer () < b->layer (); });
		long at = -1;
		for (size_t i = 0; i < regions.size (); ++i) {
			EXPECT_EQ (regions[i]->position_sample (), from) << c.what << " " << i;
			/* (the pass that was running when the transport stopped may be cut short) */
			if (i + 1 < regions.size ()) {
				EXPECT_EQ (regions[i]->length_samples (), to - from) << c.what << " " << i;
			} else {
				EXPECT_LE (regions[i]->length_samples (), to - from) << c.what << " " << i;
			}
			/* each pass heard the same part of the signal, in full (past
			 * the loopback's delay after the loop start) */
			std::vector<float> take = region_samples (regions[i]);
			const size_t skip = from == ls ? 4096 : 0;
			if (take.size () < skip + 64) {
				ASSERT_EQ (i + 1, regions.size ()) << c.what;
				continue;
			}
			const long here = find_in_signal (take, skip);
			ASSERT_GE (here, 0) << c.what << " " << i;
			if (at < 0) {
				at = here;
			}
			EXPECT_EQ (here, at) << c.what << " " << i;
			for (size_t k = skip; k < take.size (); ++k) {
				ASSERT_EQ (take[k], _sig[here + k - skip]) << c.what << " " << i << " " << k;
			}
		}
		EXPECT_EQ (_taker->playlist ()->top_region_at (timepos_t (from + 10)), regions.back ()) << c.what;
		/* nothing outside the punch range was taken */
		EXPECT_EQ (_taker->playlist ()->top_region_at (timepos_t (from - 10)), std::shared_ptr<Region> ()) << c.what;
		EXPECT_EQ (_taker->playlist ()->top_region_at (timepos_t (to + 10)), std::shared_ptr<Region> ()) << c.what;
	}
}

/* The peaks of a take are built in the background, not by the butler that
 * writes the takes (which has playback to keep fed meanwhile). */
TEST_F (RecordingTest, PeaksOfATakeAreBuiltOffTheButler)
{
	std::mutex lock;
	std::vector<std::string> built_in;
	ZELT::ScopedConnectionList conns;
	ZELT::ScopedConnection created;
	SourceFactory::SourceCreated.connect_same_thread (created, [&] (std::shared_ptr<Source> s) {
		std::shared_ptr<AudioSource> as = std::dynamic_pointer_cast<AudioSource> (s);
		if (!as) {
			return;
		}
		as->PeaksReady.connect_same_thread (conns, [&] {
			char name[32] = { 0 };
			pthread_getname_np (pthread_self (), name, sizeof (name));
			std::lock_guard<std::mutex> lm (lock);
			built_in.push_back (name);
		});
	});
	_session->request_locate (0, false, MustStop);
	roll_until (20000);
	stop ();
	std::vector<std::shared_ptr<AudioFileSource>> srcs = _taker->disk_writer ()->last_capture_sources ();
	ASSERT_EQ (srcs.size (), 1u);
	SourceFactory::wait_for_peak_builds ();
	ASSERT_TRUE (MediaTest::wait_for ([&] { return srcs[0]->peaks_built (); }));
	{
		std::lock_guard<std::mutex> lm (lock);
		ASSERT_EQ (built_in.size (), 1u);
		EXPECT_NE (built_in[0], "butler");
	}
	/* and they are the take's */
	const samplecnt_t len = srcs[0]->length_samples ();
	std::vector<float> audio ((size_t) len);
	ASSERT_EQ (srcs[0]->read (audio.data (), 0, len), len);
	PeakData all;
	ASSERT_EQ (srcs[0]->read_peaks (&all, 1, 0, len, (double) len), 0);
	EXPECT_EQ (all.max, *std::max_element (audio.begin (), audio.end ()));
	EXPECT_EQ (all.min, *std::min_element (audio.begin (), audio.end ()));
}

/* A disk that cannot take more stops the recording; what was written stays
 * and becomes the take. (The file size limit stands in for a full disk.) */
TEST_F (RecordingTest, FullDiskStopsRecordingAndKeepsWhatWasWritten)
{
	MediaTest::WriteFailures failed;
	MediaTest::FileSizeLimit limit (160 * 1024); /* about 40000 float samples */
	ASSERT_TRUE (limit.in_force ());

	_session->request_locate (0, false, MustStop);
	roll_until (1000);
	const bool stopped = MediaTest::wait_for ([&] { return _session->record_status () != Session::Recording; }, 20000);
	/* the transport stops by itself */
	const bool halted = MediaTest::wait_for ([&] { return !_session->transport_rolling (); }, 5000);
	_session->request_stop ();
	MediaTest::wait_for ([&] { return !_session->transport_rolling (); }, 5000);
	const bool finished = _taker->disk_writer ()->wait_until_finished (10000);
	limit.lift ();

	ASSERT_TRUE (stopped) << "recording went on";
	EXPECT_TRUE (halted) << "the transport rolled on after the disk failed";
	ASSERT_TRUE (finished);
	EXPECT_FALSE (failed.why.empty ());
	EXPECT_EQ (failed.who, "taker");
	EXPECT_FALSE (_taker->disk_writer ()->write_error ().empty ());
	ASSERT_EQ (_taker->playlist ()->n_regions (), 1u);
	std::shared_ptr<Region> r = _taker->playlist ()->region_list ().front ();
	EXPECT_GT (r->length_samples (), 20000);
	EXPECT_LE (r->length_samples (), 41000);
	/* the take is what the file holds, and that is what came in */
	std::vector<std::shared_ptr<AudioFileSource>> srcs = _taker->disk_writer ()->last_capture_sources ();
	ASSERT_EQ (srcs.size (), 1u);
	std::vector<std::vector<float>> file = MediaTest::read_sound_file (srcs[0]->path ());
	ASSERT_EQ (file.size (), 1u);
	EXPECT_EQ ((samplecnt_t) file[0].size (), r->length_samples ());
	const long at = find_in_signal (file[0], played_at + 4096);
	ASSERT_GE (at, 0);
	for (size_t i = played_at + 4096; i < file[0].size (); ++i) {
		ASSERT_EQ (file[0][i], _sig[at + i - (played_at + 4096)]) << i;
	}
	/* a new recording works again once there is room */
	EXPECT_TRUE (_taker->record_enabled ());
}

/* The last capture is known (while it runs, how far it got) and can be destroyed. */
TEST_F (RecordingTest, LastCaptureIsKnownAndCanBeRemoved)
{
	EXPECT_FALSE (_session->have_last_capture_sources ());
	_session->request_locate (0, false, MustStop);
	roll_until (20000);
	DiskWriter* dw = _taker->disk_writer ().get ();
	ASSERT_TRUE (dw->capturing ());
	EXPECT_EQ (dw->current_capture_start (), 0);
	EXPECT_GT (dw->current_capture_end (), 10000);
	stop ();
	ASSERT_TRUE (_session->have_last_capture_sources ());
	std::list<std::shared_ptr<Source>> srcs = _session->last_capture_sources ();
	ASSERT_EQ (srcs.size (), 1u);
	const std::string path = std::dynamic_pointer_cast<AudioFileSource> (srcs.front ())->path ();
	ASSERT_EQ (::access (path.c_str (), F_OK), 0);
	ASSERT_EQ (_taker->playlist ()->n_regions (), 1u);
	/* the region list has the new file as a whole (besides the take on the playlist) */
	std::shared_ptr<Region> whole = RegionFactory::get_whole_region_for_source (srcs.front ());
	ASSERT_TRUE (whole);
	EXPECT_FALSE (_taker->playlist ()->region_is_in (whole));
	EXPECT_EQ (whole->length_samples (), std::dynamic_pointer_cast<AudioFileSource> (srcs.front ())->length_samples ());
	EXPECT_EQ (RegionFactory::ensure_whole_file_region (whole->sources (), "again"), whole);

	/* a second pass replaces what "last" means */
	_session->request_locate (30000, false, MustStop);
	roll_until (40000);
	stop ();
	std::list<std::shared_ptr<Source>> second = _session->last_capture_sources ();
	ASSERT_EQ (second.size (), 1u);
	EXPECT_NE (second.front (), srcs.front ());
	ASSERT_EQ (_taker->playlist ()->n_regions (), 2u);
	const std::string path2 = std::dynamic_pointer_cast<AudioFileSource> (second.front ())->path ();
	second.clear ();

	_session->remove_last_capture ();
	EXPECT_FALSE (_session->have_last_capture_sources ());
	ASSERT_EQ (_taker->playlist ()->n_regions (), 1u);
	EXPECT_EQ (_taker->playlist ()->region_list ().front ()->position_sample (), 0);
	EXPECT_NE (::access (path2.c_str (), F_OK), 0);
	EXPECT_EQ (::access (path.c_str (), F_OK), 0);
}

/* Cue markers added while recording land on the take that spans them, at
 * their place in the new file; those outside every take are dropped with
 * the stop, so a later recording does not pick them up. */
TEST_F (RecordingTest, CueMarkersAddedWhileRecordingGoOntoTheTake)
{
	const samplepos_t from = 24000;
	_session->request_locate (from, false, MustStop);
	roll_until (from + 8000);
	ASSERT_TRUE (_session->actively_recording ());
	_session->add_pending_cue_marker (CueMarker ("verse", timepos_t (from + 6000)));
	_session->add_pending_cue_marker (CueMarker ("before the take", timepos_t (from - 14000)));
	EXPECT_EQ (_session->pending_cue_markers ().size (), 2u);
	/* past where the markers were put */
	ASSERT_TRUE (MediaTest::wait_for ([&] { return _session->transport_sample () > from + 30000; }, 20000));
	stop ();

	ASSERT_EQ (_taker->playlist ()->n_regions (), 1u);
	std::shared_ptr<Region> take = _taker->playlist ()->region_list ().front ();
	const samplepos_t began = _taker->disk_writer ()->capture_start_sample ();
	EXPECT_EQ (take->position_sample (), began);
	ASSERT_LE (began, from + 6000);
	std::shared_ptr<Source> src = take->source (0);
	CueMarkers on_source = src->cue_markers ();
	ASSERT_EQ (on_source.size (), 1u);
	EXPECT_EQ (on_source.begin ()->text (), "verse");
	EXPECT_EQ (on_source.begin ()->position ().samples (), from + 6000 - began);
	CueMarkers on_region = take->get_cue_markers ();
	ASSERT_EQ (on_region.size (), 1u);
	EXPECT_EQ (on_region.begin ()->text (), "verse");
	ASSERT_TRUE (MediaTest::wait_for ([&] { return _session->pending_cue_markers ().empty (); }, 5000));

	/* the next recording starts with none waiting */
	_session->request_locate (from - 20000, false, MustStop);
	roll_until (from + 10000);
	stop ();
	ASSERT_EQ (_taker->playlist ()->n_regions (), 2u);
	std::list<std::shared_ptr<Source>> second = _session->last_capture_sources ();
	ASSERT_EQ (second.size (), 1u);
	EXPECT_NE (second.front (), src);
	EXPECT_TRUE (second.front ()->cue_markers ().empty ());
}

/* A dropout of the engine while recording is noted where the take had got
 * to: the take's file and region carry the place, counted in the file, and
 * the saved session keeps it. An xrun before the take begins is none of it. */
TEST_F (RecordingTest, XrunsWhileRecordingAreKeptOnTheTake)
{
	Config->set_stop_recording_on_xrun (false);
	const uint32_t us = (uint32_t) (_engine->usecs_per_cycle () * 1.5);
	/* stopped: counted by the engine, not by any take */
	_dummy->set_extra_cycle_time_us (us);
	run_cycles (3);
	_dummy->set_extra_cycle_time_us (0);
	ASSERT_TRUE (MediaTest::wait_for ([&] { return _engine->xrun_count () > 0; }, 5000));

	const samplepos_t from = 24000;
	/* a loaded machine can drop a cycle of its own while the take runs:
	 * those are counted from here, the slow cycles' from `before` */
	const uint32_t at_roll = _engine->xrun_count ();
	_session->request_locate (from, false, MustStop);
	roll_until (from + 8000);
	ASSERT_TRUE (_session->actively_recording ());
	const uint32_t before = _engine->xrun_count ();
	const samplepos_t slow_from = _session->transport_sample ();
	_dummy->set_extra_cycle_time_us (us);
	ASSERT_TRUE (MediaTest::wait_for ([&] { return _engine->xrun_count () > before; }, 5000));
	_dummy->set_extra_cycle_time_us (0);
	run_cycles (2);
	const samplepos_t slow_to = _session->transport_sample ();
	ASSERT_TRUE (MediaTest::wait_for ([&] { return _session->transport_sample () > slow_to + 8000; }, 20000));
	stop ();

	ASSERT_EQ (_taker->playlist ()->n_regions (), 1u);
	std::shared_ptr<Region> take = _taker->playlist ()->region_list ().front ();
	const samplepos_t began = _taker->disk_writer ()->capture_start_sample ();
	XrunPositions const on_file = take->source (0)->captured_xruns ();
	ASSERT_FALSE (on_file.empty ());
	EXPECT_LE (on_file.size (), (size_t) (_engine->xrun_count () - at_roll));
	size_t in_slow = 0;
	for (samplepos_t x : on_file) {
		EXPECT_LT (x, take->length_samples ());
		/* at the take's place of one of the slow cycles */
		if (x + began >= slow_from && x + began <= slow_to) {
			++in_slow;
		}
	}
	EXPECT_GE (in_slow, 1u) << "the slow cycles left no mark on the take";
	EXPECT_LE (in_slow, (size_t) (_engine->xrun_count () - before));
	XrunPositions in_region;
	take->captured_xruns (in_region, false);
	EXPECT_EQ (in_region, on_file) << "the take starts at the file's start";
	XrunPositions abs;
	take->captured_xruns (abs, true);
	EXPECT_EQ (abs, on_file);

	/* a region of the take's second half holds the later ones, from its start */
	const samplepos_t cut = on_file.front ();
	ZELT::PropertyList plist;
	plist.add (Properties::start, timepos_t (cut));
	plist.add (Properties::length, timecnt_t (take->length_samples () - cut));
	std::shared_ptr<Region> half = RegionFactory::create (take, plist, false);
	half->captured_xruns (in_region, false);
	ASSERT_FALSE (in_region.empty ());
	EXPECT_EQ (in_region.front (), 0) << "an xrun at the region's start is inside it";
	plist.clear ();
	plist.add (Properties::start, timepos_t (0));
	plist.add (Properties::length, timecnt_t (cut));
	std::shared_ptr<Region> first = RegionFactory::create (take, plist, false);
	first->captured_xruns (in_region, false);
	EXPECT_TRUE (in_region.empty ()) << "one at the region's end is not";

	/* saved and read back */
	const std::string file_name = take->source (0)->name ();
	ASSERT_TRUE (reopen_with_history ());
	std::shared_ptr<Route> taker = _session->route_by_name ("taker");
	ASSERT_TRUE (taker);
	std::shared_ptr<Track> t = std::dynamic_pointer_cast<Track> (taker);
	ASSERT_TRUE (t && t->playlist ());
	ASSERT_EQ (t->playlist ()->n_regions (), 1u);
	std::shared_ptr<Region> back = t->playlist ()->region_list ().front ();
	EXPECT_EQ (back->source (0)->name (), file_name);
	EXPECT_EQ (back->source (0)->captured_xruns (), on_file);
}

/* Every file of one recording pass carries the same take id, the pass's
 * local start time; imported material has none; the saved session keeps
 * them. */
TEST_F (RecordingTest, TheFilesOfOnePassShareATakeIdThatIsKept)
{
	std::shared_ptr<AudioTrack> other = _session->new_audio_track (1, 2, 0, 1, "other", PresentationInfo::max_order).front ();
	other->input ()->disconnect (this);
	other->input ()->connect (other->input ()->audio (0), "system:capture_1", this);
	other->output ()->disconnect (this);
	other->rec_enable_control ()->set_value (1, ZELT::Controllable::NoGroup);

	const time_t before = time (nullptr);
	_session->request_locate (0, false, MustStop);
	roll_until (20000);
	stop ();
	ASSERT_TRUE (other->disk_writer ()->wait_until_finished (10000));
	const time_t after = time (nullptr);
	ASSERT_EQ (_taker->playlist ()->n_regions (), 1u);
	ASSERT_EQ (other->playlist ()->n_regions (), 1u);
	std::shared_ptr<Source> mine = _taker->playlist ()->region_list ().front ()->source (0);
	std::shared_ptr<Source> theirs = other->playlist ()->region_list ().front ()->source (0);
	ASSERT_NE (mine, theirs);
	const std::string take = take_id_of (*mine);
	EXPECT_EQ (take, take_id_of (*theirs)) << "one pass, one take";
	/* "YYYY-MM-DD HH:MM:SS", local, between the start and the end of the pass */
	auto stamp = [] (time_t t) {
		struct tm tm;
		char buf[32];
		localtime_r (&t, &tm);
		strftime (buf, sizeof (buf), "%Y-%m-%d %H:%M:%S", &tm);
		return std::string (buf);
	};
	ASSERT_EQ (take.size (), 19u) << take;
	EXPECT_LE (stamp (before), take);
	EXPECT_GE (stamp (after), take);

	std::shared_ptr<Route> player = _session->route_by_name ("player");
	std::shared_ptr<Track> pt = std::dynamic_pointer_cast<Track> (player);
	ASSERT_TRUE (pt && pt->playlist ()->n_regions () == 1u);
	EXPECT_EQ ("", take_id_of (*pt->playlist ()->region_list ().front ()->source (0))) << "imported, not recorded";

	const std::string file_name = mine->name ();
	mine.reset ();
	theirs.reset ();
	ASSERT_TRUE (reopen_with_history ());
	std::shared_ptr<Track> t = std::dynamic_pointer_cast<Track> (_session->route_by_name ("taker"));
	ASSERT_TRUE (t && t->playlist () && t->playlist ()->n_regions () == 1u);
	std::shared_ptr<Source> back = t->playlist ()->region_list ().front ()->source (0);
	EXPECT_EQ (back->name (), file_name);
	EXPECT_EQ (take, take_id_of (*back));
}

/* Over a loop, a marker added while recording is at its place in every
 * pass that reached it: each take shows it where it sounded. */
TEST_F (RecordingTest, CueMarkerAddedWhileLoopRecordingIsInEveryPass)
{
	const samplepos_t ls = 10000, le = 30000, mark = ls + 5000;
	std::atomic<int> loops (0);
	ZELT::ScopedConnection c;
	roll_recording_loop (ls, le, loops, c);
	ASSERT_TRUE (_session->actively_recording ());
	_session->add_pending_cue_marker (CueMarker ("chorus", timepos_t (mark)));
	ASSERT_TRUE (MediaTest::wait_for ([&] { return loops.load () >= 2; }, 20000));
	stop ();
	_session->request_play_loop (false);
	size_t full = 0;
	for (auto const& r : _taker->playlist ()->region_list ()) {
		CueMarkers shown = r->get_cue_markers ();
		if (r->length_samples () < le - ls) {
			/* the pass the stop cut short shows it only if it got there */
			EXPECT_EQ (shown.size (), r->length_samples () > mark - ls ? 1u : 0u);
			continue;
		}
		++full;
		ASSERT_EQ (shown.size (), 1u);
		EXPECT_EQ (shown.begin ()->text (), "chorus");
		EXPECT_EQ (shown.begin ()->position ().samples (), r->start_sample () + (mark - ls));
	}
	EXPECT_GE (full, 2u);
}

namespace {

/* The session made in a thread with a loop of its own, as the program makes it:
 * finished takes go onto their tracks in that loop. */
class OwnedRecordingTest : public RecordingTest
{
protected:
	void SetUp () override
	{
		ZELT::EventLoop::set_event_loop_for_thread (&_loop);
		RecordingTest::SetUp ();
	}

	void TearDown () override
	{
		RecordingTest::TearDown ();
		_loop.run ();
		ZELT::EventLoop::set_event_loop_for_thread (nullptr);
	}

	VelmorTest::HandRunLoop _loop;
};

} // namespace

/* Saved the moment the transport shows stopped, before the loop has run: the
 * file holds the take just recorded, and the session is clean. */
TEST_F (OwnedRecordingTest, ASaveRightAfterTheStopHoldsTheTake)
{
	_loop.run ();
	roll_until (48000);
	_session->request_stop ();
	ASSERT_TRUE (MediaTest::wait_for ([&] { return !_session->transport_rolling (); }, 5000));
	ASSERT_EQ (_session->save_state (""), 0);
	EXPECT_FALSE (_session->dirty ());
	ASSERT_EQ (_taker->playlist ()->region_list ().size (), 1u);
	const std::string take = _taker->playlist ()->region_list ().front ()->name ();
	const std::string saved = MediaTest::read_text (_dir + "/rec/rec.praxel");
	EXPECT_NE (saved.find ("name=\"" + take + "\""), std::string::npos) << "the take " << take << " is not in the saved file";

	/* the take's step, queued for the loop, has nothing left to do there */
	const uint32_t depth = _session->undo_depth ();
	_loop.run ();
	EXPECT_EQ (_session->undo_depth (), depth);
	EXPECT_FALSE (_session->dirty ());
}

/* Capture buffers cost seconds of every channel: a track holds them once it
 * has been armed. */
TEST_F (RecordingTest, OnlyArmedTracksHoldCaptureBuffers)
{
	std::shared_ptr<AudioTrack> idle = _session->new_audio_track (2, 2, 0, 1, "idle", PresentationInfo::max_order).front ();
	EXPECT_FALSE (idle->disk_writer ()->has_capture_buffers ());
	EXPECT_TRUE (_taker->disk_writer ()->has_capture_buffers ());

	idle->rec_enable_control ()->set_value (1, ZELT::Controllable::NoGroup);
	ASSERT_TRUE (idle->record_enabled ());
	EXPECT_TRUE (idle->disk_writer ()->has_capture_buffers ());
	/* disarmed, they stay for the next take */
	idle->rec_enable_control ()->set_value (0, ZELT::Controllable::NoGroup);
	EXPECT_TRUE (idle->disk_writer ()->has_capture_buffers ());

	/* a session opened again holds them for the track it has armed again
	 * (armed when saved), none for the other until it is armed */
	ASSERT_TRUE (reopen_with_history ());
	std::shared_ptr<Track> taker = std::dynamic_pointer_cast<Track> (_session->route_by_name ("taker"));
	std::shared_ptr<Track> reopened_idle = std::dynamic_pointer_cast<Track> (_session->route_by_name ("idle"));
	ASSERT_TRUE (taker && reopened_idle);
	ASSERT_TRUE (taker->record_enabled ());
	EXPECT_TRUE (taker->disk_writer ()->has_capture_buffers ());
	ASSERT_FALSE (reopened_idle->record_enabled ());
	EXPECT_FALSE (reopened_idle->disk_writer ()->has_capture_buffers ());
	reopened_idle->rec_enable_control ()->set_value (1, ZELT::Controllable::NoGroup);
	ASSERT_TRUE (reopened_idle->record_enabled ());
	EXPECT_TRUE (reopened_idle->disk_writer ()->has_capture_buffers ());
	reopened_idle->rec_enable_control ()->set_value (0, ZELT::Controllable::NoGroup);

	/* and the reopened track, armed, records */
	_taker = std::dynamic_pointer_cast<AudioTrack> (taker);
	roll_until (24000);
	stop ();
	EXPECT_EQ (_taker->playlist ()->region_list ().size (), 1u);
}

/* A track armed for the first time while the transport rolls and records
 * gets its capture buffers and the room for its takes then, and captures
 * from the cycle its arming reached on: its take holds, sample for sample,
 * what the track armed all along took at the same places. */
TEST_F (RecordingTest, ATrackFirstArmedWhileRecordingTakesFromItsFirstCycle)
{
	std::shared_ptr<AudioTrack> late = _session->new_audio_track (1, 2, 0, 1, "late", PresentationInfo::max_order).front ();
	late->input ()->disconnect (this);
	late->input ()->connect (late->input ()->audio (0), "system:capture_1", this);
	late->output ()->disconnect (this);
	ASSERT_FALSE (late->disk_writer ()->has_capture_buffers ());
	_session->request_locate (0, false, MustStop);
	roll_until (12000);
	late->rec_enable_control ()->set_value (1, ZELT::Controllable::NoGroup);
	ASSERT_TRUE (late->record_enabled ());
	const samplepos_t armed_at = _session->transport_sample ();
	ASSERT_TRUE (MediaTest::wait_for ([&] { return _session->transport_sample () > armed_at + 48000; }, 20000));
	stop ();
	ASSERT_TRUE (late->disk_writer ()->wait_until_finished (10000));

	ASSERT_EQ (_taker->playlist ()->n_regions (), 1u);
	ASSERT_EQ (late->playlist ()->n_regions (), 1u);
	std::shared_ptr<Region> all_along = _taker->playlist ()->region_list ().front ();
	std::shared_ptr<Region> r = late->playlist ()->region_list ().front ();
	EXPECT_GE (r->position_sample (), armed_at - 8192);
	EXPECT_LE (r->position_sample (), armed_at + 8192);
	EXPECT_EQ (r->position_sample () + r->length_samples (), all_along->position_sample () + all_along->length_samples ()) << "both end where the recording stopped";
	std::vector<float> take = region_samples (r);
	std::vector<float> whole = region_samples (all_along);
	const samplecnt_t off = r->position_sample () - all_along->position_sample ();
	ASSERT_GT (off, 0);
	ASSERT_GT (find_in_signal (take), -1) << "the late take holds the signal";
	for (size_t i = 0; i < take.size (); ++i) {
		ASSERT_EQ (take[i], whole[(size_t) off + i]) << "at " << i << " of the late take";
	}
}
