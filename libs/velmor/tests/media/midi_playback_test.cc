/* A MIDI track plays its playlist: notes, patch changes and controllers at
 * their times, and nothing hangs when the transport stops. */

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "zelt/failed_constructor.h"
#include "zelt/xml.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/media/midi_feed_buffer.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/midi_source.h"
#include "velmor/mixer/track.h"
#include "velmor/control/automation_types.h"
#include "velmor/media/disk_io.h"
#include "velmor/mixer/io.h"
#include "velmor/session/location.h"
#include "velmor/media/playlist.h"
#include "velmor/backend/port.h"
#include "velmor/media/region_factory.h"
#include "velmor/session/session.h"
#include "velmor/control/automation_control.h"
#include "velmor/media/smf_source.h"

#include "media_fixture.h"

using namespace VELMOR;
using namespace Temporal;

namespace {

struct Heard {
	uint64_t cycle;
	uint32_t offset;
	std::vector<uint8_t> bytes;
};

/* A MIDI track's output listened to through a probe port. */
class MidiProbeTest : public MediaEngineTest
{
protected:
	void TearDown () override
	{
		if (_probe) {
			std::static_pointer_cast<MidiPort> (_probe)->set_trace (nullptr);
			_engine->unregister_port (_probe);
			_probe.reset ();
		}
		MediaEngineTest::TearDown ();
	}

	void listen (std::shared_ptr<MidiTrack> t)
	{
		_probe = _engine->register_input_port (DataType::MIDI, "midi probe");
		t->output ()->disconnect (this);
		ASSERT_EQ (t->output ()->midi (0)->connect (_probe->name ()), 0);
		std::static_pointer_cast<MidiPort> (_probe)->set_trace ([this] (uint8_t const* b, size_t n, pframes_t off) {
			std::lock_guard<std::mutex> lm (_lock);
			_heard.push_back (Heard { _dummy->cycle_count (), off, std::vector<uint8_t> (b, b + n) });
		});
	}

	/* what the track sent while rolling from `from` until past `until` */
	std::vector<Heard> roll (samplepos_t from, samplepos_t until)
	{
		_session->request_locate (from, false, MustStop);
		run_cycles (10);
		{
			std::lock_guard<std::mutex> lm (_lock);
			_heard.clear ();
		}
		_session->request_roll ();
		EXPECT_TRUE (MediaTest::wait_for ([&] { return _session->transport_sample () > until; }, 20000));
		_session->request_stop ();
		EXPECT_TRUE (MediaTest::wait_for ([&] { return !_session->transport_rolling (); }, 5000));
		run_cycles (4);
		std::lock_guard<std::mutex> lm (_lock);
		return _heard;
	}

	int64_t when (Heard const& h) const { return (int64_t) h.cycle * _buffer_size + h.offset; }

	/* the MIDI track "Keys", its input cut (null, with the failure noted, when
	 * it was not made) */
	std::shared_ptr<MidiTrack> new_track ()
	{
		MidiTrackList mt = _session->new_midi_track (ChanCount (DataType::MIDI, 1), ChanCount (DataType::MIDI, 1), true, std::shared_ptr<PluginInfo> (), nullptr, nullptr, 1, "Keys", PresentationInfo::max_order);
		if (mt.size () != 1) {
			ADD_FAILURE () << "made " << mt.size () << " tracks";
			return std::shared_ptr<MidiTrack> ();
		}
		std::shared_ptr<MidiTrack> t = mt.front ();
		t->input ()->disconnect (this);
		return t;
	}

	/* a new source's model, made when the source has none */
	static std::shared_ptr<MidiModel> model_of (std::shared_ptr<MidiSource> const& src)
	{
		std::shared_ptr<MidiModel> m = src->model ();
		if (!m) {
			m.reset (new MidiModel ());
			src->set_model (m);
		}
		return m;
	}

	/* a region over `src`, from `start` (in the source) for `length`, on the
	 * track's playlist at `pos` */
	std::shared_ptr<MidiRegion> place (std::shared_ptr<MidiTrack> t, std::shared_ptr<MidiSource> src, Beats start, Beats length, samplepos_t pos, std::string const& name = "ctl")
	{
		ZELT::PropertyList plist;
		plist.add (Properties::name, name);
		plist.add (Properties::start, timepos_t (start));
		plist.add (Properties::length, timecnt_t (length, timepos_t (start)));
		std::shared_ptr<MidiRegion> r = std::dynamic_pointer_cast<MidiRegion> (RegionFactory::create (std::static_pointer_cast<Source> (src), plist, true));
		EXPECT_TRUE (r);
		if (r) {
			t->playlist ()->add_region (r, timepos_t (pos));
		}
		return r;
	}

	std::shared_ptr<Port> _probe;
	std::mutex _lock;
	std::vector<Heard> _heard;
};

class MidiPlaybackTest : public MidiProbeTest
{
};

} // namespace

TEST_F (MidiPlaybackTest, NotesAndPatchChangesPlayAtTheirTimes)
{
	new_session ("midi");
	std::shared_ptr<MidiTrack> t = new_track ();
	ASSERT_TRUE (t);

	std::shared_ptr<MidiSource> src = _session->create_midi_source_for_session ("keys");
	ASSERT_TRUE (src);
	std::shared_ptr<MidiModel> m = model_of (src);
	{
		auto lm = m->write_lock ();
		m->add_note_unlocked (MidiModel::NotePtr (new Noktal::Note<Beats> (0, Beats (1, 0), Beats (1, 0), 60, 100)));
		m->add_note_unlocked (MidiModel::NotePtr (new Noktal::Note<Beats> (0, Beats (2, 0), Beats (0, 960), 64, 90)));
		m->add_patch_change_unlocked (MidiModel::PatchChangePtr (new Noktal::PatchChange<Beats> (Beats (0, 960), 0, 5, 0)));
	}
	std::shared_ptr<MidiRegion> r = place (t, src, Beats (), Beats (4, 0), 0, "keys");
	ASSERT_TRUE (r);
	m->ContentsChanged ();

	const samplepos_t beat1 = r->source_beats_to_absolute_time (Beats (1, 0)).samples ();
	const samplepos_t beat2 = r->source_beats_to_absolute_time (Beats (2, 0)).samples ();
	const samplepos_t beat2h = r->source_beats_to_absolute_time (Beats (2, 960)).samples ();
	const samplepos_t beat1h = r->source_beats_to_absolute_time (Beats (0, 960)).samples ();
	ASSERT_GT (beat2, beat1);

	ASSERT_NO_FATAL_FAILURE (listen (t));
	const std::vector<Heard> got = roll (0, beat2h + 1000);
	/* bank select (msb, lsb), program, then the two notes */
	std::vector<std::vector<uint8_t>> want = { { 0xb0, 0x00, 0 }, { 0xb0, 0x20, 0 }, { 0xc0, 5 }, { 0x90, 60, 100 }, { 0x80, 60, 64 }, { 0x90, 64, 90 }, { 0x80, 64, 64 } };
	ASSERT_EQ (got.size (), want.size ());
	for (size_t i = 0; i < want.size (); ++i) {
		EXPECT_EQ (got[i].bytes, want[i]) << i;
	}
	/* the distances between the events are the distances of their times */
	EXPECT_EQ (when (got[3]) - when (got[2]), beat1 - beat1h);
	EXPECT_EQ (when (got[4]) - when (got[3]), beat2 - beat1);
	EXPECT_EQ (when (got[5]) - when (got[4]), 0);
	EXPECT_EQ (when (got[6]) - when (got[5]), beat2h - beat2);

	/* stopping inside a note ends it */
	{
		std::lock_guard<std::mutex> lm (_lock);
		_heard.clear ();
	}
	_session->request_locate (beat1 - 1000, false, MustStop);
	run_cycles (10);
	_session->request_roll ();
	ASSERT_TRUE (MediaTest::wait_for ([&] { return t->disk_reader ()->sounding_notes () == 1; }, 10000));
	_session->request_stop ();
	ASSERT_TRUE (MediaTest::wait_for ([&] { return !_session->transport_rolling (); }, 5000));
	run_cycles (4);
	EXPECT_EQ (t->disk_reader ()->sounding_notes (), 0u);
	std::lock_guard<std::mutex> lm (_lock);
	ASSERT_EQ (_heard.size (), 2u);
	EXPECT_EQ (_heard[0].bytes, (std::vector<uint8_t> { 0x90, 60, 100 }));
	EXPECT_EQ (_heard[1].bytes[0], 0x80);
	EXPECT_EQ (_heard[1].bytes[1], 60);
}

/* A locate into the middle of a note plays it from there when both the
 * "midi-chase" option and the track's own chase are on (and its note-off
 * ends it where it ends); with either off the note stays silent and no
 * lone note-off is sent. A note ending at the locate point is not chased. */
TEST_F (MidiPlaybackTest, ALocateIntoANoteChasesItWhenAsked)
{
	new_session ("notechase");
	std::shared_ptr<MidiTrack> t = new_track ();
	ASSERT_TRUE (t);
	std::shared_ptr<MidiSource> src = _session->create_midi_source_for_session ("held");
	ASSERT_TRUE (src);
	std::shared_ptr<MidiModel> m = model_of (src);
	{
		auto lm = m->write_lock ();
		m->add_note_unlocked (MidiModel::NotePtr (new Noktal::Note<Beats> (2, Beats (1, 0), Beats (2, 0), 60, 100)));
		m->add_note_unlocked (MidiModel::NotePtr (new Noktal::Note<Beats> (0, Beats (0, 0), Beats (2, 0), 48, 80)));
	}
	std::shared_ptr<MidiRegion> r = place (t, src, Beats (), Beats (4, 0), 0, "held");
	ASSERT_TRUE (r);
	m->ContentsChanged ();
	ASSERT_NO_FATAL_FAILURE (listen (t));
	auto at = [&] (Beats b) { return r->source_beats_to_absolute_time (b).samples (); };
	const samplepos_t mid = at (Beats (2, 0)), end = at (Beats (3, 0));
	const bool was = Config->get_midi_chase ();

	struct Case {
		bool option;
		bool track;
		bool chased;
	};
	for (Case c : { Case { true, true, true }, Case { false, true, false }, Case { true, false, false } }) {
		SCOPED_TRACE (std::string (c.option ? "option on" : "option off") + (c.track ? ", track on" : ", track off"));
		Config->set_midi_chase (c.option);
		t->set_chase_notes (c.track);
		const std::vector<Heard> got = roll (mid, end + 1000);
		std::vector<std::vector<uint8_t>> want;
		if (c.chased) {
			want = { { 0x92, 60, 100 }, { 0x82, 60, 64 } };
		}
		ASSERT_EQ (got.size (), want.size ());
		for (size_t i = 0; i < want.size (); ++i) {
			EXPECT_EQ (got[i].bytes, want[i]) << i;
		}
		if (c.chased) {
			/* from the locate point to the note's end */
			EXPECT_EQ (when (got[1]) - when (got[0]), end - mid);
		}
		EXPECT_EQ (t->disk_reader ()->sounding_notes (), 0u);
	}
	Config->set_midi_chase (was);
	t->set_chase_notes (true);
}

/* At varispeed a note plays whole: it begins and ends once, as far apart
 * as its length over the speed (not ended by every cycle that moves the
 * transport more or less than the cycle's length). */
TEST_F (MidiPlaybackTest, NotesPlayWholeAtVarispeed)
{
	new_session ("midi-vari");
	std::shared_ptr<MidiTrack> t = new_track ();
	ASSERT_TRUE (t);
	std::shared_ptr<MidiSource> src = _session->create_midi_source_for_session ("vari");
	ASSERT_TRUE (src);
	std::shared_ptr<MidiModel> m = model_of (src);
	{
		auto lm = m->write_lock ();
		m->add_note_unlocked (MidiModel::NotePtr (new Noktal::Note<Beats> (0, Beats (1, 0), Beats (2, 0), 60, 100)));
	}
	std::shared_ptr<MidiRegion> r = place (t, src, Beats (), Beats (4, 0), 0, "vari");
	ASSERT_TRUE (r);
	m->ContentsChanged ();
	const samplepos_t on = r->source_beats_to_absolute_time (Beats (1, 0)).samples ();
	const samplepos_t off = r->source_beats_to_absolute_time (Beats (3, 0)).samples ();
	ASSERT_NO_FATAL_FAILURE (listen (t));

	for (double speed : { 1.5, 0.75 }) {
		SCOPED_TRACE (speed);
		_session->request_locate (on - 5000, false, MustStop);
		run_cycles (10);
		{
			std::lock_guard<std::mutex> lm (_lock);
			_heard.clear ();
		}
		_session->request_transport_speed (speed);
		ASSERT_TRUE (MediaTest::wait_for ([&] { return _session->transport_sample () > off + 5000; }, 20000));
		_session->request_stop ();
		ASSERT_TRUE (MediaTest::wait_for ([&] { return !_session->transport_rolling (); }, 5000));
		run_cycles (4);
		std::lock_guard<std::mutex> lm (_lock);
		ASSERT_EQ (_heard.size (), 2u);
		EXPECT_EQ (_heard[0].bytes, (std::vector<uint8_t> { 0x90, 60, 100 }));
		EXPECT_EQ (_heard[1].bytes[0], 0x80);
		EXPECT_NEAR ((double) (when (_heard[1]) - when (_heard[0])), (double) (off - on) / speed, 2.0 * _buffer_size);
	}
}

/* Playing backwards a MIDI track sends nothing but the end of what sounded:
 * no note stays on, and none begins as the transport goes back over it. */
TEST_F (MidiPlaybackTest, PlayingBackwardsLeavesNoNoteOn)
{
	new_session ("midi-back");
	std::shared_ptr<MidiTrack> t = new_track ();
	ASSERT_TRUE (t);
	std::shared_ptr<MidiSource> src = _session->create_midi_source_for_session ("back");
	ASSERT_TRUE (src);
	std::shared_ptr<MidiModel> m = model_of (src);
	{
		auto lm = m->write_lock ();
		m->add_note_unlocked (MidiModel::NotePtr (new Noktal::Note<Beats> (0, Beats (1, 0), Beats (2, 0), 60, 100)));
		m->add_note_unlocked (MidiModel::NotePtr (new Noktal::Note<Beats> (1, Beats (1, 0), Beats (0, 960), 67, 80)));
	}
	std::shared_ptr<MidiRegion> r = place (t, src, Beats (), Beats (4, 0), 0, "back");
	ASSERT_TRUE (r);
	m->ContentsChanged ();
	const samplepos_t beat1 = r->source_beats_to_absolute_time (Beats (1, 0)).samples ();
	ASSERT_NO_FATAL_FAILURE (listen (t));

	_session->request_locate (beat1 - 1000, false, MustStop);
	run_cycles (10);
	_session->request_roll ();
	ASSERT_TRUE (MediaTest::wait_for ([&] { return t->disk_reader ()->sounding_notes () == 2; }, 10000));
	_session->request_transport_speed (-1.0);
	ASSERT_TRUE (MediaTest::wait_for ([&] { return _session->actual_speed () < 0 && t->disk_reader ()->sounding_notes () == 0; }, 10000));
	/* back over the notes' starts, and on backwards a while */
	ASSERT_TRUE (MediaTest::wait_for ([&] { return _session->transport_sample () < beat1 - 2000; }, 20000));
	EXPECT_TRUE (_session->transport_rolling ());
	_session->request_stop ();
	ASSERT_TRUE (MediaTest::wait_for ([&] { return !_session->transport_rolling (); }, 5000));
	run_cycles (4);
	EXPECT_EQ (t->disk_reader ()->sounding_notes (), 0u);
	std::lock_guard<std::mutex> lm (_lock);
	/* each note began once and ended once, after its start */
	std::map<std::pair<int, int>, int> on;
	int ons = 0, offs = 0;
	for (auto const& h : _heard) {
		ASSERT_GE (h.bytes.size (), 3u);
		const std::pair<int, int> key (h.bytes[0] & 0x0f, h.bytes[1]);
		if ((h.bytes[0] & 0xf0) == 0x90 && h.bytes[2] > 0) {
			++on[key];
			++ons;
		} else if ((h.bytes[0] & 0xf0) == 0x80 || (h.bytes[0] & 0xf0) == 0x90) {
			EXPECT_EQ (on[key], 1) << "an end of note " << key.second << " that was not on";
			--on[key];
			++offs;
		}
	}
	EXPECT_EQ (ons, 2);
	EXPECT_EQ (offs, 2);
	for (auto const& o : on) {
		EXPECT_EQ (o.second, 0) << "note " << o.first.second << " on channel " << o.first.first << " left on";
	}
}

namespace {

class MidiRecordingTest : public MidiProbeTest
{
protected:
	void SetUp () override
	{
		MediaEngineTest::SetUp ();
		_engine->stop ();
		ASSERT_EQ (_dummy->set_midi_option ("1 in, 1 out, Silence"), 0);
		ASSERT_EQ (_engine->start (), 0);
	}

	/* a MIDI track armed on the dummy's MIDI input */
	std::shared_ptr<MidiTrack> armed_track ()
	{
		MidiTrackList mt = _session->new_midi_track (ChanCount (DataType::MIDI, 1), ChanCount (DataType::MIDI, 1), true, std::shared_ptr<PluginInfo> (), nullptr, nullptr, 1, "Keys", PresentationInfo::max_order);
		EXPECT_EQ (mt.size (), 1u);
		std::shared_ptr<MidiTrack> t = mt.front ();
		t->input ()->disconnect (this);
		EXPECT_EQ (t->input ()->midi (0)->connect ("system:midi_capture_1"), 0);
		t->rec_enable_control ()->set_value (1, ZELT::Controllable::NoGroup);
		return t;
	}

	/* records while `play` injects MIDI, then stops and waits for the take */
	void record (std::shared_ptr<MidiTrack> t, std::function<void ()> play)
	{
		ASSERT_NO_FATAL_FAILURE (roll_recording_from_start (10000, 10, 10000));
		play ();
		_session->request_stop ();
		ASSERT_TRUE (MediaTest::wait_for ([&] { return !_session->transport_rolling (); }, 5000));
		ASSERT_TRUE (t->disk_writer ()->wait_until_finished (10000));
	}
};

} // namespace

/* What comes in at an armed MIDI track while recording becomes a MIDI file
 * and a region holding the notes and patch changes at their times. */
TEST_F (MidiRecordingTest, CapturedMidiBecomesAFileAndARegion)
{
	new_session ("midirec");
	std::shared_ptr<MidiTrack> t = new_track ();
	ASSERT_TRUE (t);
	ASSERT_EQ (t->input ()->midi (0)->connect ("system:midi_capture_1"), 0);
	t->rec_enable_control ()->set_value (1, ZELT::Controllable::NoGroup);
	ASSERT_NO_FATAL_FAILURE (roll_recording_from_start (10000, 10, 10000));

	const uint8_t pgm[2] = { 0xc1, 7 };
	const uint8_t on[3] = { 0x91, 62, 99 };
	const uint8_t off[3] = { 0x81, 62, 40 };
	/* the events land in the cycle after the injection: somewhere between
	 * where the transport was before and where it is after that cycle */
	const samplepos_t on_before = _session->transport_sample ();
	_dummy->inject_midi (0, pgm, 2);
	_dummy->inject_midi (0, on, 3);
	run_cycles (1);
	const samplepos_t on_at = _session->transport_sample ();
	run_cycles (40);
	const samplepos_t off_before = _session->transport_sample ();
	_dummy->inject_midi (0, off, 3);
	run_cycles (1);
	const samplepos_t off_at = _session->transport_sample ();
	/* and one left held when the recording stops */
	const uint8_t held[3] = { 0x90, 70, 80 };
	_dummy->inject_midi (0, held, 3);
	run_cycles (10);
	_session->request_stop ();
	ASSERT_TRUE (MediaTest::wait_for ([&] { return !_session->transport_rolling (); }, 5000));
	ASSERT_TRUE (t->disk_writer ()->wait_until_finished (10000));

	std::shared_ptr<MidiSource> src = t->disk_writer ()->last_midi_capture_source ();
	ASSERT_TRUE (src);
	ASSERT_EQ (t->playlist ()->n_regions (), 1u);
	std::shared_ptr<MidiRegion> r = std::dynamic_pointer_cast<MidiRegion> (t->playlist ()->region_list ().front ());
	ASSERT_TRUE (r);
	EXPECT_EQ (r->position_sample (), 0);
	EXPECT_GE (r->length_samples (), off_at);
	std::shared_ptr<MidiModel> m = r->model ();
	ASSERT_TRUE (m);
	{
		auto lm = m->read_lock ();
		ASSERT_EQ (m->notes ().size (), 2u);
		MidiModel::NotePtr n = *m->notes ().begin ();
		EXPECT_EQ (n->note (), 62);
		EXPECT_EQ (n->channel (), 1);
		EXPECT_EQ (n->velocity (), 99);
		EXPECT_EQ (n->off_velocity (), 40);
		const samplepos_t s = r->source_beats_to_absolute_time (n->time ()).samples ();
		const samplepos_t e = r->source_beats_to_absolute_time (n->end_time ()).samples ();
		/* (a MIDI file keeps times in ticks: within one tick of the sample) */
		const samplepos_t tick = r->source_beats_to_absolute_time (Beats::ticks (Beats::PPQN)).samples () / Beats::PPQN + 1;
		EXPECT_GE (s, on_before - tick);
		EXPECT_LE (s, on_at + _buffer_size + tick);
		EXPECT_GE (e, off_before - tick);
		EXPECT_LE (e, off_at + _buffer_size + tick);
		MidiModel::NotePtr h = *std::next (m->notes ().begin ());
		EXPECT_EQ (h->note (), 70);
		/* a held note ends where the take ends */
		EXPECT_NEAR ((double) r->source_beats_to_absolute_time (h->end_time ()).samples (), (double) r->position_sample () + r->length_samples (), 2.0);
		ASSERT_EQ (m->patch_changes ().size (), 1u);
		EXPECT_EQ ((*m->patch_changes ().begin ())->program (), 7);
		EXPECT_EQ ((*m->patch_changes ().begin ())->channel (), 1);
	}
	/* the file on disk holds the same */
	const std::string path = std::dynamic_pointer_cast<FileSource> (src)->path ();
	ASSERT_TRUE (SMFSource::valid_midi_file (path)) << path;
	SMFSource again (*_session, path);
	ASSERT_EQ (again.load_model (), 0);
	ASSERT_TRUE (again.model ());
	EXPECT_EQ (again.model ()->notes ().size (), 2u);
	EXPECT_EQ (again.model ()->patch_changes ().size (), 1u);
	EXPECT_TRUE (_session->have_last_capture_sources ());
}

/* A disk that takes no MIDI file when the take ends: the recording says so
 * (the system's reason, the track) as an audio take does; the notes stay in
 * the session, and the next save writes their file once there is room.
 * (The file size limit stands in for a full disk.) */
TEST_F (MidiRecordingTest, ATakeWhoseFileCannotBeWrittenIsSaidAndKeptForTheNextSave)
{
	new_session ("midifull");
	std::shared_ptr<MidiTrack> t = armed_track ();
	MediaTest::WriteFailures failed;
	MediaTest::FileSizeLimit limit (16); /* not even a MIDI file's headers */
	ASSERT_TRUE (limit.in_force ());
	record (t, [&] {
		const uint8_t on[3] = { 0x90, 60, 100 };
		const uint8_t off[3] = { 0x80, 60, 0 };
		_dummy->inject_midi (0, on, 3);
		run_cycles (20);
		_dummy->inject_midi (0, off, 3);
		run_cycles (5);
	});
	limit.lift ();
	ASSERT_FALSE (HasFatalFailure ());

	EXPECT_EQ (failed.who, "Keys");
	EXPECT_NE (failed.why.find (strerror (EFBIG)), std::string::npos) << failed.why;
	EXPECT_EQ (t->disk_writer ()->write_error (), failed.why);
	ASSERT_EQ (t->playlist ()->n_regions (), 1u) << "the take left the session";
	std::shared_ptr<MidiRegion> r = std::dynamic_pointer_cast<MidiRegion> (t->playlist ()->region_list ().front ());
	ASSERT_TRUE (r && r->model ());
	{
		auto lm = r->model ()->read_lock ();
		EXPECT_EQ (r->model ()->notes ().size (), 1u);
	}
	std::shared_ptr<MidiSource> src = t->disk_writer ()->last_midi_capture_source ();
	ASSERT_TRUE (src);
	const std::string path = std::dynamic_pointer_cast<FileSource> (src)->path ();
	EXPECT_FALSE (SMFSource::valid_midi_file (path)) << "a file was written in spite of the limit";

	/* room again: the session's save writes the take's file */
	ASSERT_EQ (_session->save_state (""), 0) << _session->last_save_error ();
	ASSERT_TRUE (SMFSource::valid_midi_file (path)) << path;
	SMFSource again (*_session, path);
	ASSERT_EQ (again.load_model (), 0);
	ASSERT_TRUE (again.model ());
	EXPECT_EQ (again.model ()->notes ().size (), 1u);
}

/* While a MIDI track records, what comes in reaches the GUI's feed before
 * the stop, with its timeline time, each event once; the feed is announced
 * with the file being written, which becomes the take's file. */
TEST_F (MidiRecordingTest, LiveEventsReachTheGuiFeedBeforeTheStop)
{
	new_session ("midifeed");
	std::shared_ptr<MidiTrack> t = armed_track ();
	EXPECT_FALSE (t->write_source (1));
	std::shared_ptr<MidiSource> ws = t->write_source (0);
	ASSERT_TRUE (ws);
	EXPECT_EQ (t->write_source (0), ws);

	std::atomic<int> announced {0};
	std::mutex lock;
	std::shared_ptr<MidiSource> announced_source;
	ZELT::ScopedConnection c;
	t->DataRecorded.connect_same_thread (c, [&] (std::weak_ptr<MidiSource> w) {
		std::lock_guard<std::mutex> lm (lock);
		announced_source = w.lock ();
		++announced;
	});

	std::vector<MidiFeedBuffer::Event> seen;
	std::vector<std::vector<uint8_t>> seen_bytes;
	auto read_feed = [&] {
		MidiFeedBuffer const& fb = t->get_gui_feed_buffer ();
		for (auto e : fb) {
			seen.push_back (e);
			seen_bytes.push_back (std::vector<uint8_t> (e.buffer, e.buffer + e.size));
		}
	};
	samplepos_t on_before = 0, on_at = 0, off_before = 0, off_at = 0;
	record (t, [&] {
		EXPECT_TRUE (t->disk_writer ()->capturing () || MediaTest::wait_for ([&] { return t->disk_writer ()->capturing (); }, 5000));
		const uint8_t on[3] = { 0x92, 64, 100 };
		const uint8_t sysex[6] = { 0xf0, 0x7e, 0x7f, 0x06, 0x01, 0xf7 };
		on_before = _session->transport_sample ();
		_dummy->inject_midi (0, on, 3);
		_dummy->inject_midi (0, sysex, 6);
		run_cycles (1);
		on_at = _session->transport_sample ();
		ASSERT_TRUE (MediaTest::wait_for ([&] { read_feed (); return !seen.empty (); }, 10000));
		EXPECT_TRUE (t->disk_writer ()->capturing ());
		ASSERT_TRUE (MediaTest::wait_for ([&] { return announced.load () > 0; }, 10000));
		{
			std::lock_guard<std::mutex> lm (lock);
			EXPECT_EQ (announced_source, ws);
		}
		/* read once, gone: the next read has nothing new */
		read_feed ();
		EXPECT_EQ (seen.size (), 1u);

		const uint8_t off[3] = { 0x82, 64, 0 };
		off_before = _session->transport_sample ();
		_dummy->inject_midi (0, off, 3);
		run_cycles (1);
		off_at = _session->transport_sample ();
		ASSERT_TRUE (MediaTest::wait_for ([&] { read_feed (); return seen.size () >= 2; }, 10000));
	});
	ASSERT_EQ (seen.size (), 2u) << "the system exclusive message is not part of the live display";
	EXPECT_EQ (seen_bytes[0], std::vector<uint8_t> ({ 0x92, 64, 100 }));
	EXPECT_EQ (seen_bytes[1], std::vector<uint8_t> ({ 0x82, 64, 0 }));
	EXPECT_EQ (seen[0].type, (uint32_t) Noktal::MIDI_EVENT);
	EXPECT_GE (seen[0].time, on_before);
	EXPECT_LE (seen[0].time, on_at + _buffer_size);
	EXPECT_GE (seen[1].time, off_before);
	EXPECT_LE (seen[1].time, off_at + _buffer_size);
	/* the file knows where the capture began: the live display measures from there */
	const samplepos_t start = t->disk_writer ()->capture_start_sample ();
	EXPECT_EQ (ws->time_since_capture_start (timepos_t (seen[0].time)).samples (), seen[0].time - start);

	/* the file shown live is the take's, and the next capture gets another */
	EXPECT_EQ (t->disk_writer ()->last_midi_capture_source (), ws);
	ASSERT_EQ (t->playlist ()->n_regions (), 1u);
	EXPECT_EQ (t->playlist ()->region_list ().front ()->source (0), std::static_pointer_cast<Source> (ws));
	std::shared_ptr<MidiModel> m = std::dynamic_pointer_cast<MidiRegion> (t->playlist ()->region_list ().front ())->model ();
	ASSERT_TRUE (m);
	EXPECT_EQ (m->notes ().size (), 1u);
	std::shared_ptr<MidiSource> next = t->write_source (0);
	ASSERT_TRUE (next);
	EXPECT_NE (next, ws);
	EXPECT_NE (std::dynamic_pointer_cast<FileSource> (next)->path (), std::dynamic_pointer_cast<FileSource> (ws)->path ());
}

/* Controller changes, pitch bend and pressure that come in while recording
 * become points of the take's controller lists (and stay in its file);
 * bank selects only set the bank of the next program change. */
TEST_F (MidiRecordingTest, ControllerChangesAreCaptured)
{
	new_session ("midicc");
	std::shared_ptr<MidiTrack> t = armed_track ();
	struct Case {
		const char* what;
		std::vector<uint8_t> bytes;
		Noktal::Parameter param;
		double value;
	} const cases[] = {
		{ "volume", { 0xb0, 7, 90 }, Noktal::Parameter (MidiCCAutomation, 0, 7), 90 },
		{ "sustain on channel 3", { 0xb2, 64, 127 }, Noktal::Parameter (MidiCCAutomation, 2, 64), 127 },
		{ "pitch bend", { 0xe1, 0x00, 0x50 }, Noktal::Parameter (MidiPitchBenderAutomation, 1), 0x50 << 7 },
		{ "channel pressure", { 0xd3, 77 }, Noktal::Parameter (MidiChannelPressureAutomation, 3), 77 },
		{ "poly pressure", { 0xa0, 60, 33 }, Noktal::Parameter (MidiNotePressureAutomation, 0, 60), 33 },
	};
	const uint8_t bank_msb[3] = { 0xb4, 0x00, 1 };
	const uint8_t pgm[2] = { 0xc4, 4 };
	record (t, [&] {
		for (auto const& c : cases) {
			_dummy->inject_midi (0, c.bytes.data (), c.bytes.size ());
			run_cycles (2);
		}
		_dummy->inject_midi (0, bank_msb, 3);
		_dummy->inject_midi (0, pgm, 2);
		run_cycles (4);
	});
	ASSERT_EQ (t->playlist ()->n_regions (), 1u);
	std::shared_ptr<MidiSource> src = t->disk_writer ()->last_midi_capture_source ();
	ASSERT_TRUE (src);
	std::shared_ptr<MidiModel> m = std::dynamic_pointer_cast<MidiRegion> (t->playlist ()->region_list ().front ())->model ();
	ASSERT_TRUE (m);
	const std::string path = std::dynamic_pointer_cast<FileSource> (src)->path ();
	SMFSource again (*_session, path);
	ASSERT_EQ (again.load_model (), 0);
	for (std::shared_ptr<MidiModel> model : { m, again.model () }) {
		ASSERT_TRUE (model);
		auto lm = model->read_lock ();
		Beats last;
		for (auto const& c : cases) {
			std::shared_ptr<Noktal::Control> ctl = model->control (c.param);
			ASSERT_TRUE (ctl && ctl->list ()) << c.what;
			ASSERT_EQ (ctl->list ()->events ().size (), 1u) << c.what;
			Noktal::ControlEvent const* ev = ctl->list ()->events ().front ();
			EXPECT_EQ (ev->value, c.value) << c.what;
			/* in the order they came */
			EXPECT_GT (ev->when.beats (), last) << c.what;
			last = ev->when.beats ();
		}
		EXPECT_FALSE (model->control (Noktal::Parameter (MidiCCAutomation, 4, 0))) << "bank select";
		ASSERT_EQ (model->patch_changes ().size (), 1u);
		EXPECT_EQ ((*model->patch_changes ().begin ())->bank (), 128);
		EXPECT_EQ ((*model->patch_changes ().begin ())->program (), 4);
	}
}

/* MIDI files that are not, or no longer whole, are refused, not half read. */
TEST_F (MidiPlaybackTest, BadMidiFilesAreRefused)
{
	new_session ("badmidi");
	auto write = [&] (std::string const& name, std::vector<uint8_t> const& bytes) {
		const std::string p = _dir + "/" + name;
		FILE* f = fopen (p.c_str (), "wb");
		fwrite (bytes.data (), 1, bytes.size (), f);
		fclose (f);
		return p;
	};
	const std::vector<uint8_t> header = { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xe0 };
	std::vector<uint8_t> cut = header;
	/* a track chunk that says 100 bytes and holds 8 */
	const std::vector<uint8_t> track = { 'M', 'T', 'r', 'k', 0, 0, 0, 100, 0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0 };
	cut.insert (cut.end (), track.begin (), track.end ());
	struct Case {
		const char* what;
		std::string path;
		bool looks_like_midi;
	} const cases[] = {
		{ "text", write ("text.mid", { 'h', 'e', 'l', 'l', 'o', '\n' }), false },
		{ "header only", write ("header.mid", std::vector<uint8_t> (header.begin (), header.begin () + 10)), true },
		{ "truncated track", write ("cut.mid", cut), true },
		{ "missing", _dir + "/nothing.mid", false },
	};
	for (auto const& c : cases) {
		EXPECT_EQ (SMFSource::valid_midi_file (c.path), c.looks_like_midi) << c.what;
		EXPECT_THROW (SMFSource (*_session, c.path), failed_constructor) << c.what;
	}
}

/* A region playing on two channels comes apart into one region per channel. */
TEST_F (MidiPlaybackTest, DeinterlaceSplitsByChannel)
{
	new_session ("deint");
	MidiTrackList mt = _session->new_midi_track (ChanCount (DataType::MIDI, 1), ChanCount (DataType::MIDI, 1), true, std::shared_ptr<PluginInfo> (), nullptr, nullptr, 1, "Keys", PresentationInfo::max_order);
	std::shared_ptr<MidiTrack> t = mt.front ();
	std::shared_ptr<MidiSource> src = _session->create_midi_source_for_session ("two");
	std::shared_ptr<MidiModel> m = src->model ();
	ASSERT_TRUE (m);
	{
		auto lm = m->write_lock ();
		m->add_note_unlocked (MidiModel::NotePtr (new Noktal::Note<Beats> (0, Beats (0, 0), Beats (1, 0), 60, 100)));
		m->add_note_unlocked (MidiModel::NotePtr (new Noktal::Note<Beats> (9, Beats (0, 480), Beats (0, 100), 36, 120)));
		m->add_note_unlocked (MidiModel::NotePtr (new Noktal::Note<Beats> (9, Beats (1, 0), Beats (0, 100), 38, 110)));
		m->add_patch_change_unlocked (MidiModel::PatchChangePtr (new Noktal::PatchChange<Beats> (Beats (), 9, 3, 0)));
		const uint8_t sysex[6] = { 0xf0, 0x7e, 0x7f, 0x09, 0x01, 0xf7 };
		m->add_sysex_unlocked (MidiModel::SysExPtr (new Noktal::Event<Beats> (Noktal::MIDI_EVENT, Beats (0, 10), 6, sysex)));
		m->control (Noktal::Parameter (MidiCCAutomation, 9, 7), true)->list ()->fast_simple_add (timepos_t (Beats (0, 20)), 80);
		m->control (Noktal::Parameter (MidiPitchBenderAutomation, 0), true)->list ()->fast_simple_add (timepos_t (Beats (0, 30)), 9000);
	}
	ZELT::PropertyList plist;
	plist.add (Properties::name, std::string ("two"));
	plist.add (Properties::start, timepos_t (Beats ()));
	plist.add (Properties::length, timecnt_t (Beats (2, 0), timepos_t (Beats ())));
	std::shared_ptr<MidiRegion> r = std::dynamic_pointer_cast<MidiRegion> (RegionFactory::create (std::static_pointer_cast<Source> (src), plist, true));
	t->playlist ()->add_region (r, timepos_t (12000));
	_session->deinterlace_midi_region (r);
	ASSERT_EQ (t->playlist ()->n_regions (), 2u);
	EXPECT_FALSE (t->playlist ()->region_is_in (r));
	struct Parts {
		size_t notes, patch_changes, sysexes;
		std::set<Noktal::Parameter> controllers;
	};
	std::map<int, Parts> by_channel;
	for (auto const& x : t->playlist ()->region_list ()) {
		EXPECT_EQ (x->position_sample (), 12000);
		EXPECT_EQ (x->length (), r->length ());
		std::shared_ptr<MidiModel> xm = std::dynamic_pointer_cast<MidiRegion> (x)->model ();
		ASSERT_TRUE (xm);
		std::set<int> chans;
		for (auto const& n : xm->notes ()) {
			chans.insert (n->channel ());
		}
		ASSERT_EQ (chans.size (), 1u);
		/* each part is named for its channel, counted from 1 */
		EXPECT_EQ (x->name (), "two-ch" + std::to_string (*chans.begin () + 1));
		by_channel[*chans.begin ()] = Parts { xm->notes ().size (), xm->patch_changes ().size (), xm->sysexes ().size (), xm->what_has_data () };
	}
	EXPECT_EQ (by_channel[0].notes, 1u);
	EXPECT_EQ (by_channel[0].patch_changes, 0u);
	EXPECT_EQ (by_channel[9].notes, 2u);
	EXPECT_EQ (by_channel[9].patch_changes, 1u);
	/* controller data goes with its channel; the sysex (which has none) is kept once */
	EXPECT_EQ (by_channel[0].controllers, (std::set<Noktal::Parameter> { Noktal::Parameter (MidiPitchBenderAutomation, 0) }));
	EXPECT_EQ (by_channel[9].controllers, (std::set<Noktal::Parameter> { Noktal::Parameter (MidiCCAutomation, 9, 7) }));
	EXPECT_EQ (by_channel[0].sysexes + by_channel[9].sysexes, 1u);
}

namespace {

/* A MIDI track playing controller lists, listened to through a probe port. */
class MidiControllerPlaybackTest : public MidiProbeTest
{
protected:

	/* volume (steps) and pitch bend on channel 2 as points, the modulation
	 * wheel as a straight line from 0 to 127 over the fourth beat */
	std::shared_ptr<MidiSource> controller_source ()
	{
		std::shared_ptr<MidiSource> src = _session->create_midi_source_for_session ("ctl");
		EXPECT_TRUE (src);
		std::shared_ptr<MidiModel> m = model_of (src);
		auto lm = m->write_lock ();
		std::shared_ptr<Noktal::ControlList> vol = m->control (Noktal::Parameter (MidiCCAutomation, 0, 7), true)->list ();
		vol->set_interpolation (Noktal::ControlList::Discrete);
		vol->fast_simple_add (timepos_t (Beats (0, 0)), 64);
		vol->fast_simple_add (timepos_t (Beats (1, 0)), 100);
		vol->fast_simple_add (timepos_t (Beats (2, 0)), 50);
		std::shared_ptr<Noktal::ControlList> bend = m->control (Noktal::Parameter (MidiPitchBenderAutomation, 1), true)->list ();
		bend->set_interpolation (Noktal::ControlList::Discrete);
		bend->fast_simple_add (timepos_t (Beats (1, 960)), 9000);
		std::shared_ptr<Noktal::ControlList> mod = m->control (Noktal::Parameter (MidiCCAutomation, 0, 1), true)->list ();
		mod->set_interpolation (Noktal::ControlList::Linear);
		mod->fast_simple_add (timepos_t (Beats (3, 0)), 0);
		mod->fast_simple_add (timepos_t (Beats (4, 0)), 127);
		return src;
	}

	static bool is_mod (Heard const& h) { return h.bytes.size () == 3 && h.bytes[0] == 0xb0 && h.bytes[1] == 1; }
};

typedef std::vector<uint8_t> Bytes;
const Bytes vol64 = { 0xb0, 7, 64 }, vol100 = { 0xb0, 7, 100 }, vol50 = { 0xb0, 7, 50 };
const Bytes bend9000 = { 0xe1, 9000 & 0x7f, 9000 >> 7 };

} // namespace

/* Controller lists play inside the region, at the samples of their points;
 * a region trimmed at its start begins with the value the list holds there,
 * and nothing past its end is played. */
TEST_F (MidiControllerPlaybackTest, ControllersPlayInsideTheRegion)
{
	new_session ("midictl");
	std::shared_ptr<MidiTrack> t = new_track ();
	ASSERT_TRUE (t);
	ASSERT_NO_FATAL_FAILURE (listen (t));
	std::shared_ptr<MidiSource> src = controller_source ();
	struct Want {
		Beats at; /* in the source */
		Bytes bytes;
	};
	struct Case {
		const char* what;
		Beats start, length;
		std::vector<Want> steps; /* volume and bend, in order */
		bool mod_line;
		int first_mod; /* the line's value where it is first heard */
	} const cases[] = {
		{ "whole", Beats (0, 0), Beats (5, 0), { { Beats (0, 0), vol64 }, { Beats (1, 0), vol100 }, { Beats (1, 960), bend9000 }, { Beats (2, 0), vol50 } }, true, 0 },
		{ "start trimmed", Beats (1, 480), Beats (3, 0), { { Beats (1, 480), vol100 }, { Beats (1, 960), bend9000 }, { Beats (2, 0), vol50 } }, true, 0 },
		{ "end trimmed", Beats (0, 0), Beats (1, 480), { { Beats (0, 0), vol64 }, { Beats (1, 0), vol100 } }, false, 0 },
		{ "start inside the line", Beats (3, 960), Beats (1, 960), { { Beats (3, 960), vol50 }, { Beats (3, 960), bend9000 } }, true, 64 },
	};
	const samplepos_t pos = 12000;
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		std::shared_ptr<MidiRegion> r = place (t, src, c.start, c.length, pos);
		ASSERT_TRUE (r);
		auto at = [&] (Beats b) { return r->source_beats_to_absolute_time (b).samples (); };
		ASSERT_EQ (at (c.start), pos);
		std::vector<Heard> got = roll (0, pos + r->length_samples () + 2000);
		t->playlist ()->remove_region (r);

		std::vector<Heard> steps, mod;
		for (auto const& h : got) {
			(is_mod (h) ? mod : steps).push_back (h);
		}
		ASSERT_EQ (steps.size (), c.steps.size ());
		for (size_t i = 0; i < steps.size (); ++i) {
			EXPECT_EQ (steps[i].bytes, c.steps[i].bytes) << i;
			EXPECT_EQ (when (steps[i]) - when (steps[0]), at (c.steps[i].at) - pos) << i;
		}
		if (!c.mod_line) {
			EXPECT_TRUE (mod.empty ());
			continue;
		}
		/* the line: rising with every message to 127 at its end, no more
		 * often than every 1/64 beat */
		ASSERT_GT (mod.size (), 20u);
		EXPECT_EQ (mod.front ().bytes[2], c.first_mod);
		EXPECT_EQ (mod.back ().bytes[2], 127);
		EXPECT_EQ (when (mod.back ()) - when (steps[0]), at (Beats (4, 0)) - pos);
		const int64_t step = at (Beats (3, 30)) - at (Beats (3, 0));
		for (size_t i = 1; i < mod.size (); ++i) {
			EXPECT_GT (mod[i].bytes[2], mod[i - 1].bytes[2]) << i;
			EXPECT_GE (when (mod[i]) - when (mod[i - 1]), step - 1) << i;
		}
		/* near the straight line at its time */
		for (auto const& h : mod) {
			const double x = (double) (when (h) - when (steps[0]) + pos - at (Beats (3, 0))) / (double) (at (Beats (4, 0)) - at (Beats (3, 0)));
			EXPECT_NEAR (h.bytes[2], 127.0 * x, 2.5);
		}
	}
}

/* After a locate, and at every jump back to a loop's start, each controller
 * first gets the value it holds there; then playback goes on as usual. */
TEST_F (MidiControllerPlaybackTest, LocateAndLoopSendTheCurrentValuesFirst)
{
	new_session ("midichase");
	std::shared_ptr<MidiTrack> t = new_track ();
	ASSERT_TRUE (t);
	ASSERT_NO_FATAL_FAILURE (listen (t));
	std::shared_ptr<MidiRegion> r = place (t, controller_source (), Beats (), Beats (5, 0), 0);
	ASSERT_TRUE (r);
	auto at = [&] (Beats b) { return r->source_beats_to_absolute_time (b).samples (); };

	struct Case {
		const char* what;
		Beats from;
		std::vector<Bytes> first; /* at the first sample played */
		Bytes next;               /* the next change */
		Beats next_at;
	} const cases[] = {
		{ "between the points", Beats (1, 1440), { vol100, bend9000 }, vol50, Beats (2, 0) },
		{ "on a point", Beats (1, 0), { vol64 }, vol100, Beats (1, 0) },
		{ "after the line", Beats (4, 480), { Bytes { 0xb0, 1, 127 }, vol50, bend9000 }, Bytes (), Beats () },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		const samplepos_t from = at (c.from);
		std::vector<Heard> got = roll (from, (c.next.empty () ? from : at (c.next_at)) + 2000);
		ASSERT_GE (got.size (), c.first.size () + (c.next.empty () ? 0 : 1));
		std::vector<Bytes> first;
		for (size_t i = 0; i < c.first.size (); ++i) {
			EXPECT_EQ (when (got[i]), when (got[0])) << i;
			first.push_back (got[i].bytes);
		}
		/* (in no particular order) */
		std::sort (first.begin (), first.end ());
		std::vector<Bytes> want = c.first;
		std::sort (want.begin (), want.end ());
		EXPECT_EQ (first, want);
		if (!c.next.empty ()) {
			Heard const& n = got[c.first.size ()];
			EXPECT_EQ (n.bytes, c.next);
			EXPECT_EQ (when (n) - when (got[0]), at (c.next_at) - from);
		} else {
			EXPECT_EQ (got.size (), c.first.size ());
		}
	}

	/* looping over the second and third beat: each pass begins with the
	 * volume it has at the loop's start */
	const samplepos_t ls = at (Beats (1, 480)), le = at (Beats (2, 480));
	_session->locations ()->add (new Location (*_session, timepos_t (ls), timepos_t (le), "Loop", Location::IsAutoLoop));
	_session->request_locate (ls, false, MustStop);
	run_cycles (10);
	{
		std::lock_guard<std::mutex> lm (_lock);
		_heard.clear ();
	}
	std::atomic<int> loops (0);
	ZELT::ScopedConnection lc;
	_session->TransportLooped.connect_same_thread (lc, [&] () { ++loops; });
	_session->request_play_loop (true);
	run_cycles (10);
	_session->request_roll ();
	ASSERT_TRUE (MediaTest::wait_for ([&] { return loops.load () >= 2 && _session->transport_sample () > ls + 2000; }, 20000));
	_session->request_stop ();
	ASSERT_TRUE (MediaTest::wait_for ([&] { return !_session->transport_rolling (); }, 5000));
	_session->request_play_loop (false);
	std::vector<Heard> got;
	{
		std::lock_guard<std::mutex> lm (_lock);
		got = _heard;
	}
	std::vector<Bytes> vols;
	for (auto const& h : got) {
		if (h.bytes.size () == 3 && h.bytes[0] == 0xb0 && h.bytes[1] == 7) {
			vols.push_back (h.bytes);
		}
	}
	/* 100 at the start, 50 at the third beat; again after each jump back */
	ASSERT_GE (vols.size (), 5u);
	for (size_t i = 0; i + 1 < vols.size (); i += 2) {
		EXPECT_EQ (vols[i], vol100) << i;
		EXPECT_EQ (vols[i + 1], vol50) << i;
	}
}

/* With "midi-panic-when-looping" each jump back to a loop's start sends sustain
 * off, all sound off and all notes off on the 16 channels, at the loop's end and
 * before the loop's own first events; off, only the notes still sounding end. */
TEST_F (MidiPlaybackTest, ALoopsJumpBackSendsAPanicWhenAsked)
{
	new_session ("looppanic");
	std::shared_ptr<MidiTrack> t = new_track ();
	ASSERT_TRUE (t);
	std::shared_ptr<MidiSource> src = _session->create_midi_source_for_session ("held");
	ASSERT_TRUE (src);
	std::shared_ptr<MidiModel> m = model_of (src);
	{
		auto lm = m->write_lock ();
		/* one note from the loop's start, one held over its end */
		m->add_note_unlocked (MidiModel::NotePtr (new Noktal::Note<Beats> (0, Beats (1, 0), Beats (0, 480), 60, 100)));
		m->add_note_unlocked (MidiModel::NotePtr (new Noktal::Note<Beats> (3, Beats (1, 960), Beats (2, 0), 67, 90)));
	}
	std::shared_ptr<MidiRegion> r = place (t, src, Beats (), Beats (4, 0), 0, "held");
	ASSERT_TRUE (r);
	m->ContentsChanged ();
	ASSERT_NO_FATAL_FAILURE (listen (t));
	auto at = [&] (Beats b) { return r->source_beats_to_absolute_time (b).samples (); };
	const samplepos_t ls = at (Beats (1, 0)), le = at (Beats (2, 0));
	_session->locations ()->add (new Location (*_session, timepos_t (ls), timepos_t (le), "Loop", Location::IsAutoLoop));
	const bool was = Config->get_midi_panic_when_looping ();

	for (bool panic : { false, true }) {
		SCOPED_TRACE (panic ? "panic" : "no panic");
		Config->set_midi_panic_when_looping (panic);
		_session->request_locate (ls, false, MustStop);
		run_cycles (10);
		{
			std::lock_guard<std::mutex> lm (_lock);
			_heard.clear ();
		}
		std::atomic<int> loops (0);
		ZELT::ScopedConnection lc;
		_session->TransportLooped.connect_same_thread (lc, [&] () { ++loops; });
		_session->request_play_loop (true);
		run_cycles (10);
		_session->request_roll ();
		ASSERT_TRUE (MediaTest::wait_for ([&] { return loops.load () >= 2 && _session->transport_sample () > ls + 2000; }, 20000));
		_session->request_stop ();
		ASSERT_TRUE (MediaTest::wait_for ([&] { return !_session->transport_rolling (); }, 5000));
		_session->request_play_loop (false);
		run_cycles (4);
		std::vector<Heard> got;
		{
			std::lock_guard<std::mutex> lm (_lock);
			got = _heard;
		}
		/* the first note-on of each pass; the panics between */
		std::vector<size_t> starts;
		for (size_t i = 0; i < got.size (); ++i) {
			if (got[i].bytes == std::vector<uint8_t> { 0x90, 60, 100 }) {
				starts.push_back (i);
			}
		}
		ASSERT_GE (starts.size (), 2u);
		for (size_t k = 0; k + 1 < starts.size (); ++k) {
			std::set<std::pair<int, int>> panics; /* (channel, controller) */
			bool held_ended = false;
			int64_t panic_time = -1;
			for (size_t i = starts[k] + 1; i < starts[k + 1]; ++i) {
				std::vector<uint8_t> const& b = got[i].bytes;
				if (b.size () == 3 && (b[0] & 0xf0) == 0xb0 && (b[1] == 64 || b[1] == 120 || b[1] == 123) && b[2] == 0) {
					panics.insert (std::make_pair (b[0] & 0x0f, (int) b[1]));
					panic_time = when (got[i]);
				}
				if (b.size () == 3 && b[0] == 0x83 && b[1] == 67) {
					held_ended = true;
				}
			}
			EXPECT_TRUE (held_ended) << "pass " << k;
			EXPECT_EQ (panics.size (), panic ? 48u : 0u) << "pass " << k;
			if (panic) {
				/* right where the next pass begins */
				EXPECT_EQ (panic_time, when (got[starts[k + 1]])) << "pass " << k;
			}
		}
	}
	Config->set_midi_panic_when_looping (was);
}

/* A recorded take plays its controller changes back as they came in. */
TEST_F (MidiRecordingTest, RecordedControllersPlayBack)
{
	new_session ("midiccplay");
	std::shared_ptr<MidiTrack> t = armed_track ();
	const std::vector<Bytes> sent = { { 0xb0, 7, 90 }, { 0xe1, 0x00, 0x50 }, { 0xb2, 64, 127 }, { 0xd3, 77 }, { 0xb0, 7, 20 } };
	std::vector<samplepos_t> sent_at;
	record (t, [&] {
		for (auto const& b : sent) {
			sent_at.push_back (_session->transport_sample ());
			_dummy->inject_midi (0, b.data (), b.size ());
			run_cycles (5);
		}
	});
	ASSERT_EQ (t->playlist ()->n_regions (), 1u);
	t->rec_enable_control ()->set_value (0, ZELT::Controllable::NoGroup);
	_session->disable_record (false);
	t->input ()->disconnect (this);

	ASSERT_NO_FATAL_FAILURE (listen (t));
	const std::vector<Heard> heard = roll (0, sent_at.back () + 10000);
	ASSERT_EQ (heard.size (), sent.size ());
	for (size_t i = 0; i < sent.size (); ++i) {
		EXPECT_EQ (heard[i].bytes, sent[i]) << i;
	}
	/* as far apart as they were sent (within a cycle and a file tick) */
	for (size_t i = 1; i < sent.size (); ++i) {
		const int64_t played = when (heard[i]) - when (heard[0]);
		EXPECT_NEAR ((double) played, (double) (sent_at[i] - sent_at[0]), _buffer_size + 30.0) << i;
	}
}

/* How a controller list plays between its points is kept in the session
 * (the MIDI file has only the points): a recorded take stays in steps. */
TEST_F (MidiControllerPlaybackTest, ControllerInterpolationSurvivesReloading)
{
	new_session ("midiinterp");
	std::shared_ptr<MidiSource> src = _session->create_midi_source_for_session ("interp");
	ASSERT_TRUE (src);
	std::shared_ptr<MidiModel> m = src->model ();
	ASSERT_TRUE (m);
	struct Case {
		Noktal::Parameter param;
		Noktal::ControlList::InterpolationStyle style;
	} const cases[] = {
		{ Noktal::Parameter (MidiCCAutomation, 0, 64), Noktal::ControlList::Discrete },
		{ Noktal::Parameter (MidiCCAutomation, 3, 1), Noktal::ControlList::Linear },
		{ Noktal::Parameter (MidiPitchBenderAutomation, 2), Noktal::ControlList::Discrete },
	};
	{
		auto lm = m->write_lock ();
		for (auto const& c : cases) {
			std::shared_ptr<Noktal::ControlList> l = m->control (c.param, true)->list ();
			l->fast_simple_add (timepos_t (Beats (0, 0)), 0);
			l->fast_simple_add (timepos_t (Beats (1, 0)), 100);
			l->set_interpolation (c.style);
		}
	}
	ASSERT_EQ (src->save_model (), 0);
	const std::string path = std::dynamic_pointer_cast<FileSource> (src)->path ();
	std::unique_ptr<XMLNode> node (&src->get_state ());
	SMFSource again (*_session, *node, path, true);
	ASSERT_TRUE (again.model ());
	for (auto const& c : cases) {
		std::shared_ptr<Noktal::Control> ctl = again.model ()->control (c.param);
		ASSERT_TRUE (ctl && ctl->list ()) << c.param;
		EXPECT_EQ (ctl->list ()->size (), 2u) << c.param;
		EXPECT_EQ (ctl->list ()->interpolation (), c.style) << c.param;
	}
}

/* Notes edited in a source's model since the last save reach its file when
 * the session is saved, and the saved file reads back as the model. */
TEST_F (MidiPlaybackTest, EditedMidiIsWrittenWhenTheSessionIsSaved)
{
	new_session ("midisave");
	std::shared_ptr<MidiSource> src = _session->create_midi_source_for_session ("edited");
	ASSERT_TRUE (src);
	std::shared_ptr<MidiModel> m = model_of (src);
	MidiModel::NoteDiffCommand* c = m->new_note_diff_command ("add note");
	c->add (MidiModel::NotePtr (new Noktal::Note<Beats> (3, Beats (1, 0), Beats (0, 960), 62, 77)));
	m->apply_diff_command_as_commit (*_session, c);
	ASSERT_TRUE (m->edited ());
	ASSERT_EQ (_session->save_state (), 0);
	EXPECT_FALSE (m->edited ());

	const std::string path = std::dynamic_pointer_cast<FileSource> (src)->path ();
	ASSERT_TRUE (SMFSource::valid_midi_file (path)) << path;
	SMFSource again (*_session, path);
	ASSERT_EQ (again.load_model (), 0);
	ASSERT_TRUE (again.model ());
	ASSERT_EQ (again.model ()->notes ().size (), 1u);
	MidiModel::NotePtr n = *again.model ()->notes ().begin ();
	EXPECT_EQ (n->time (), Beats (1, 0));
	EXPECT_EQ (n->length (), Beats (0, 960));
	EXPECT_EQ (n->note (), 62);
	EXPECT_EQ (n->velocity (), 77);
	EXPECT_EQ (n->channel (), 3);
}

/* A save whose MIDI file the disk cannot hold: the file keeps what it held
 * (it is not emptied first and then left so), the save fails naming it and
 * the system's reason, and the edits stay, unsaved; with room again the
 * save writes them. */
TEST_F (MidiPlaybackTest, AnEditedMidiFileTheDiskCannotHoldIsKeptAsItWasAndTheSaveSaysWhy)
{
	new_session ("midifull");
	std::shared_ptr<MidiSource> src = _session->create_midi_source_for_session ("kept");
	ASSERT_TRUE (src);
	std::shared_ptr<MidiModel> m = model_of (src);
	auto add_notes = [&] (int from, int count) {
		MidiModel::NoteDiffCommand* c = m->new_note_diff_command ("add notes");
		for (int k = from; k < from + count; ++k) {
			c->add (MidiModel::NotePtr (new Noktal::Note<Beats> (0, Beats (k, 0), Beats (0, 480), 36 + k % 60, 90)));
		}
		m->apply_diff_command_as_commit (*_session, c);
	};
	add_notes (0, 4);
	ASSERT_EQ (_session->save_state (), 0);
	const std::string path = std::dynamic_pointer_cast<FileSource> (src)->path ();
	const std::string before = MediaTest::read_text (path);
	ASSERT_GT (before.size (), 30u);

	add_notes (4, 400);
	ASSERT_TRUE (m->edited ());
	int saved;
	{
		/* room for the file as it was, not for the edited one */
		MediaTest::FileSizeLimit room (before.size ());
		ASSERT_TRUE (room.in_force ());
		saved = _session->save_state ();
	}
	EXPECT_NE (saved, 0) << "a save whose MIDI file could not be written was said to succeed";
	EXPECT_NE (_session->last_save_error ().find (strerror (EFBIG)), std::string::npos) << _session->last_save_error ();
	EXPECT_NE (_session->last_save_error ().find (path), std::string::npos) << _session->last_save_error ();
	EXPECT_TRUE (MediaTest::read_text (path) == before) << "the failed save changed the MIDI file (" << MediaTest::read_text (path).size () << " bytes, " << before.size () << " before)";
	EXPECT_TRUE (m->edited ());
	EXPECT_TRUE (_session->dirty ());

	ASSERT_EQ (_session->save_state (), 0) << _session->last_save_error ();
	SMFSource again (*_session, path);
	ASSERT_EQ (again.load_model (), 0);
	ASSERT_TRUE (again.model ());
	EXPECT_EQ (again.model ()->notes ().size (), 404u);
}

/* A cue marker added while a MIDI track records lands in the new MIDI file
 * (in its beat time) where the take shows it at the marker's timeline place. */
TEST_F (MidiRecordingTest, CueMarkerAddedWhileRecordingGoesIntoTheMidiTake)
{
	new_session ("midicue");
	std::shared_ptr<MidiTrack> t = armed_track ();
	const samplepos_t mark = 8000;
	record (t, [&] {
		ASSERT_TRUE (_session->actively_recording ());
		_session->add_pending_cue_marker (CueMarker ("bridge", timepos_t (mark)));
		run_cycles (10);
	});
	ASSERT_EQ (t->playlist ()->n_regions (), 1u);
	std::shared_ptr<MidiRegion> r = std::dynamic_pointer_cast<MidiRegion> (t->playlist ()->region_list ().front ());
	ASSERT_TRUE (r);
	ASSERT_EQ (r->source (0), t->disk_writer ()->last_midi_capture_source ());
	const CueMarkers shown = r->get_cue_markers ();
	ASSERT_EQ (shown.size (), 1u);
	EXPECT_EQ (shown.begin ()->text (), "bridge");
	EXPECT_TRUE (shown.begin ()->position ().is_beats ());
	/* beat time is kept in ticks: within one tick of the sample */
	const samplepos_t tick = r->source_beats_to_absolute_time (Beats::ticks (Beats::PPQN)).samples () / Beats::PPQN + 1;
	EXPECT_NEAR ((double) r->source_beats_to_absolute_time (shown.begin ()->position ().beats ()).samples (), (double) mark, (double) tick);
	ASSERT_TRUE (MediaTest::wait_for ([&] { return _session->pending_cue_markers ().empty (); }, 5000));
}
