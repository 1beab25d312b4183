/* A MIDI track plays its playlist: notes, patch changes, at their times,
 * and nothing hangs when the transport stops. */

#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <set>

#include "zelt/failed_constructor.h"

#include "velmor/midi_model.h"
#include "velmor/midi_region.h"
#include "velmor/midi_source.h"
#include "velmor/midi_track.h"
#include "velmor/automation_types.h"
#include "velmor/disk_io.h"
#include "velmor/io.h"
#include "velmor/playlist.h"
#include "velmor/port.h"
#include "velmor/region_factory.h"
#include "velmor/session.h"
#include "velmor/smf_source.h"

#include "media_fixture.h"

using namespace VELMOR;
using namespace Temporal;

namespace {

struct Heard {
	uint64_t cycle;
	uint32_t offset;
	std::vector<uint8_t> bytes;
};

class MidiPlaybackTest : public MediaEngineTest
{
};

} // namespace

TEST_F (MidiPlaybackTest, NotesAndPatchChangesPlayAtTheirTimes)
{
	new_session ("midi");
	MidiTrackList mt = _session->new_midi_track (ChanCount (DataType::MIDI, 1), ChanCount (DataType::MIDI, 1), true, std::shared_ptr<PluginInfo> (), nullptr, nullptr, 1, "Keys", PresentationInfo::max_order);
	ASSERT_EQ (mt.size (), 1u);
	std::shared_ptr<MidiTrack> t = mt.front ();
	t->input ()->disconnect (this);

	std::shared_ptr<MidiSource> src = _session->create_midi_source_for_session ("keys");
	ASSERT_TRUE (src);
	std::shared_ptr<MidiModel> m = src->model ();
	if (!m) {
		m.reset (new MidiModel ());
		src->set_model (m);
	}
	{
		auto lm = m->write_lock ();
		m->add_note_unlocked (MidiModel::NotePtr (new Noktal::Note<Beats> (0, Beats (1, 0), Beats (1, 0), 60, 100)));
		m->add_note_unlocked (MidiModel::NotePtr (new Noktal::Note<Beats> (0, Beats (2, 0), Beats (0, 960), 64, 90)));
		m->add_patch_change_unlocked (MidiModel::PatchChangePtr (new Noktal::PatchChange<Beats> (Beats (0, 960), 0, 5, 0)));
	}
	ZELT::PropertyList plist;
	plist.add (Properties::name, std::string ("keys"));
	plist.add (Properties::start, timepos_t (Beats ()));
	plist.add (Properties::length, timecnt_t (Beats (4, 0), timepos_t (Beats ())));
	std::shared_ptr<MidiRegion> r = std::dynamic_pointer_cast<MidiRegion> (RegionFactory::create (std::static_pointer_cast<Source> (src), plist, true));
	ASSERT_TRUE (r);
	t->playlist ()->add_region (r, timepos_t (0));
	m->ContentsChanged ();

	const samplepos_t beat1 = r->source_beats_to_absolute_time (Beats (1, 0)).samples ();
	const samplepos_t beat2 = r->source_beats_to_absolute_time (Beats (2, 0)).samples ();
	const samplepos_t beat2h = r->source_beats_to_absolute_time (Beats (2, 960)).samples ();
	const samplepos_t beat1h = r->source_beats_to_absolute_time (Beats (0, 960)).samples ();
	ASSERT_GT (beat2, beat1);

	std::shared_ptr<Port> probe = _engine->register_input_port (DataType::MIDI, "midi probe");
	t->output ()->disconnect (this);
	ASSERT_EQ (t->output ()->midi (0)->connect (probe->name ()), 0);
	std::mutex lock;
	std::vector<Heard> heard;
	std::static_pointer_cast<MidiPort> (probe)->set_trace ([&] (uint8_t const* b, size_t n, pframes_t off) {
		std::lock_guard<std::mutex> lm (lock);
		heard.push_back (Heard { _dummy->cycle_count (), off, std::vector<uint8_t> (b, b + n) });
	});

	_session->request_locate (0, false, MustStop);
	run_cycles (10);
	_session->request_roll ();
	ASSERT_TRUE (MediaTest::wait_for ([&] { return _session->transport_sample () > beat2h + 1000; }, 20000));
	_session->request_stop ();
	ASSERT_TRUE (MediaTest::wait_for ([&] { return !_session->transport_rolling (); }, 5000));
	run_cycles (4);

	std::vector<Heard> got;
	{
		std::lock_guard<std::mutex> lm (lock);
		got = heard;
	}
	/* bank select (msb, lsb), program, then the two notes */
	std::vector<std::vector<uint8_t>> want = { { 0xb0, 0x00, 0 }, { 0xb0, 0x20, 0 }, { 0xc0, 5 }, { 0x90, 60, 100 }, { 0x80, 60, 64 }, { 0x90, 64, 90 }, { 0x80, 64, 64 } };
	ASSERT_EQ (got.size (), want.size ());
	for (size_t i = 0; i < want.size (); ++i) {
		EXPECT_EQ (got[i].bytes, want[i]) << i;
	}
	auto when = [&] (size_t i) { return (int64_t) got[i].cycle * _buffer_size + got[i].offset; };
	/* the distances between the events are the distances of their times */
	EXPECT_EQ (when (3) - when (2), beat1 - beat1h);
	EXPECT_EQ (when (4) - when (3), beat2 - beat1);
	EXPECT_EQ (when (5) - when (4), 0);
	EXPECT_EQ (when (6) - when (5), beat2h - beat2);

	/* stopping inside a note ends it */
	{
		std::lock_guard<std::mutex> lm (lock);
		heard.clear ();
	}
	_session->request_locate (beat1 - 1000, false, MustStop);
	run_cycles (10);
	_session->request_roll ();
	ASSERT_TRUE (MediaTest::wait_for ([&] { return t->disk_reader ()->sounding_notes () == 1; }, 10000));
	_session->request_stop ();
	ASSERT_TRUE (MediaTest::wait_for ([&] { return !_session->transport_rolling (); }, 5000));
	run_cycles (4);
	EXPECT_EQ (t->disk_reader ()->sounding_notes (), 0u);
	{
		std::lock_guard<std::mutex> lm (lock);
		ASSERT_EQ (heard.size (), 2u);
		EXPECT_EQ (heard[0].bytes, (std::vector<uint8_t> { 0x90, 60, 100 }));
		EXPECT_EQ (heard[1].bytes[0], 0x80);
		EXPECT_EQ (heard[1].bytes[1], 60);
	}
	std::static_pointer_cast<MidiPort> (probe)->set_trace (nullptr);
	_engine->unregister_port (probe);
}

namespace {

class MidiRecordingTest : public MediaEngineTest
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
		_session->maybe_enable_record ();
		_session->request_locate (0, false, MustStop);
		run_cycles (10);
		_session->request_roll ();
		ASSERT_TRUE (MediaTest::wait_for ([&] { return _session->transport_sample () > 10000; }, 10000));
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
	MidiTrackList mt = _session->new_midi_track (ChanCount (DataType::MIDI, 1), ChanCount (DataType::MIDI, 1), true, std::shared_ptr<PluginInfo> (), nullptr, nullptr, 1, "Keys", PresentationInfo::max_order);
	ASSERT_EQ (mt.size (), 1u);
	std::shared_ptr<MidiTrack> t = mt.front ();
	t->input ()->disconnect (this);
	ASSERT_EQ (t->input ()->midi (0)->connect ("system:midi_capture_1"), 0);
	t->rec_enable_control ()->set_value (1, ZELT::Controllable::NoGroup);
	_session->maybe_enable_record ();
	_session->request_locate (0, false, MustStop);
	run_cycles (10);
	_session->request_roll ();
	ASSERT_TRUE (MediaTest::wait_for ([&] { return _session->transport_sample () > 10000; }, 10000));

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
