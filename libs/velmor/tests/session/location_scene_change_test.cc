#include "fixture.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "zelt/xml.h"

#include "velmor/backend/port.h"
#include "velmor/config/rc_configuration.h"

#include "velmor/session/location.h"
#include "velmor/session/scene_change.h"
#include "velmor/session/scene_changer.h"

using namespace VELMOR;

/* A location's MIDI scene change is saved with it and read back, copied
 * with it, kept in range, and announced when it is set or taken away; a
 * location without one saves none. */
class LocationSceneChangeTest : public EngineTest
{
};

TEST_F (LocationSceneChangeTest, SavedCopiedAndAnnouncedWithTheLocation)
{
	new_session ("scenes");
	Location l (*_session, Temporal::timepos_t (48000), Temporal::timepos_t (48000), "verse", Location::IsMark);
	EXPECT_FALSE (l.scene_change ());
	int announced = 0;
	ZELT::ScopedConnection c;
	Location::scene_changed.connect_same_thread (c, [&] (Location* x) { announced += x == &l; });

	l.set_scene_change (std::shared_ptr<SceneChange> (new MIDISceneChange (9, 2, 41)));
	EXPECT_EQ (1, announced);

	std::unique_ptr<XMLNode> state (&l.get_state ());
	Location back (*_session, *state);
	std::shared_ptr<MIDISceneChange> msc = std::dynamic_pointer_cast<MIDISceneChange> (back.scene_change ());
	ASSERT_TRUE (msc);
	EXPECT_EQ (9, msc->channel ());
	EXPECT_EQ (2, msc->bank ());
	EXPECT_EQ (41, msc->program ());

	/* a copy has its own */
	Location copy (back, true);
	std::shared_ptr<MIDISceneChange> cc = std::dynamic_pointer_cast<MIDISceneChange> (copy.scene_change ());
	ASSERT_TRUE (cc);
	EXPECT_NE (cc.get (), msc.get ());
	EXPECT_EQ (41, cc->program ());

	/* taken away: saved without it */
	l.set_scene_change (std::shared_ptr<SceneChange> ());
	EXPECT_EQ (2, announced);
	std::unique_ptr<XMLNode> none (&l.get_state ());
	EXPECT_FALSE (none->child (MIDISceneChange::xml_node_name));
	Location plain (*_session, *none);
	EXPECT_FALSE (plain.scene_change ());

	/* values out of range are kept at the ends */
	struct Case {
		int channel, bank, program;
		int want_channel, want_bank, want_program;
	} const cases[] = {
		{ 0, 0, 0, 0, 0, 0 },
		{ 16, 128, 200, 15, 127, 127 },
		{ -3, -1, -7, 0, -1, -1 },
	};
	for (Case const& k : cases) {
		MIDISceneChange m (k.channel, k.bank, k.program);
		EXPECT_EQ (k.want_channel, m.channel ());
		EXPECT_EQ (k.want_bank, m.bank ());
		EXPECT_EQ (k.want_program, m.program ());
	}
}

namespace {

struct SentEvent {
	VELMOR::pframes_t time;
	std::vector<uint8_t> bytes;
	VELMOR::samplepos_t cycle_start;
};

} // namespace

/* Playing forwards past a location with a MIDI scene change sends it out of
 * "Scene out" at its place in the cycle: a bank select (controllers 0 and
 * 32) when it has a bank, then a program change when it has a program, on
 * its channel. Locations playback does not pass, or passes while stopped,
 * send nothing; a moved location sends at its new place. */
TEST_F (LocationSceneChangeTest, PlaybackPassingALocationSendsItsSceneChange)
{
	new_session ("scenes-out");
	SceneChanger* sc = _session->scene_changer ();
	ASSERT_TRUE (sc);
	std::shared_ptr<MidiPort> port = sc->output_port ();
	ASSERT_TRUE (port);
	EXPECT_EQ (port->name (), std::string (SceneChanger::port_name));

	std::mutex lock;
	std::vector<SentEvent> sent;
	port->set_trace ([&] (uint8_t const* b, size_t n, pframes_t t) {
		std::lock_guard<std::mutex> lm (lock);
		sent.push_back (SentEvent { t, std::vector<uint8_t> (b, b + n), 0 });
	});
	auto take_sent = [&] () {
		std::lock_guard<std::mutex> lm (lock);
		std::vector<SentEvent> v;
		v.swap (sent);
		return v;
	};

	struct Case {
		const char* name;
		samplepos_t at;
		int channel, bank, program;
		/* the messages expected, in order (none: not sent) */
		std::vector<std::vector<uint8_t>> expected;
	} const cases[] = {
		{ "bank and program", 4800, 9, 2, 41, { { 0xb9, 0x00, 0x00 }, { 0xb9, 0x20, 0x02 }, { 0xc9, 41 } } },
		{ "program only", 7000, 0, -1, 5, { { 0xc0, 5 } } },
		{ "bank only", 9000, 15, 3, -1, { { 0xbf, 0x00, 0x00 }, { 0xbf, 0x20, 0x03 } } },
		{ "before the start", 1000, 2, -1, 7, {} },
		{ "never reached", 480000, 1, -1, 9, {} },
	};
	for (Case const& c : cases) {
		Location* l = new Location (*_session, Temporal::timepos_t (c.at), Temporal::timepos_t (c.at), c.name, Location::Flags (Location::IsMark | Location::IsScene));
		std::shared_ptr<MIDISceneChange> m (new MIDISceneChange (c.channel, c.bank, c.program));
		l->set_scene_change (m);
		_session->locations ()->add (l);
	}

	/* stopped: nothing, wherever the playhead is */
	_session->request_locate (4800, false, MustStop);
	run_cycles (20);
	EXPECT_TRUE (take_sent ().empty ());

	_session->request_locate (2000, false, MustStop);
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_sample () == 2000; }));
	run_cycles (4);
	take_sent ();
	_session->request_roll ();
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_sample () > 12000; }, 5000));
	_session->request_stop ();
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return !_session->transport_rolling (); }));
	std::vector<SentEvent> got = take_sent ();

	std::vector<std::vector<uint8_t>> want;
	for (Case const& c : cases) {
		want.insert (want.end (), c.expected.begin (), c.expected.end ());
	}
	ASSERT_EQ (got.size (), want.size ());
	for (size_t i = 0; i < got.size (); ++i) {
		EXPECT_EQ (got[i].bytes, want[i]) << "message " << i;
	}
	/* each at its place in its cycle: the roll began at 2000, in cycles of 256 */
	const pframes_t period = 256;
	EXPECT_EQ (got[0].time, (pframes_t) ((4800 - 2000) % period));
	EXPECT_EQ (got[3].time, (pframes_t) ((7000 - 2000) % period));
	EXPECT_EQ (got[4].time, (pframes_t) ((9000 - 2000) % period));

	/* moved: sent where it is now */
	Location* moved = _session->locations ()->mark_at (Temporal::timepos_t (7000), Temporal::timecnt_t (1));
	ASSERT_TRUE (moved);
	moved->set_start (Temporal::timepos_t (20000));
	_session->request_locate (6000, false, MustStop);
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_sample () == 6000; }));
	run_cycles (4);
	take_sent ();
	_session->request_roll ();
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_sample () > 22000; }, 5000));
	_session->request_stop ();
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return !_session->transport_rolling (); }));
	got = take_sent ();
	/* the one at 9000, then the moved one */
	ASSERT_EQ (got.size (), 3u);
	EXPECT_EQ (got[2].bytes, (std::vector<uint8_t> { 0xc0, 5 }));
	EXPECT_EQ (got[2].time, (pframes_t) ((20000 - 6000) % period));
	port->set_trace (nullptr);
}

namespace {

/* the scene markers of the session: position and change */
struct SceneMark {
	samplepos_t at;
	int channel, bank, program;
};

std::vector<SceneMark>
scene_marks (Session& s)
{
	std::vector<SceneMark> v;
	s.locations ()->apply ([&] (Locations::LocationList const& list) {
		for (Location const* l : list) {
			if (std::shared_ptr<MIDISceneChange> m = std::dynamic_pointer_cast<MIDISceneChange> (l->scene_change ())) {
				v.push_back (SceneMark { l->start ().samples (), m->channel (), m->bank (), m->program () });
			}
		}
	});
	return v;
}

} // namespace

/* A program change coming in at "Scene in" while recording, with
 * "mark-at-pgm-change" on, marks where it came with a scene marker holding
 * the change and the bank selected before it on its channel; without the
 * option, or not recording, nothing is marked. */
TEST_F (LocationSceneChangeTest, ProgramChangeWhileRecordingMarksAScene)
{
	new_session ("scenes-in-mark");
	SceneChanger* sc = _session->scene_changer ();
	ASSERT_TRUE (sc && sc->input_port ());
	EXPECT_EQ (sc->input_port ()->name (), std::string (SceneChanger::input_port_name));
	ASSERT_EQ (sc->input_port ()->connect ("system:midi_capture_1"), 0);
	const bool old_mark = Config->get_mark_at_pgm_change ();
	const bool old_locate = Config->get_locate_to_pgm_change ();
	Config->set_locate_to_pgm_change (false);

	const uint8_t msb[3] = { 0xb3, 0x00, 0x00 };
	const uint8_t lsb[3] = { 0xb3, 0x20, 0x02 };
	const uint8_t pgm[2] = { 0xc3, 17 };
	const uint8_t pgm_plain[2] = { 0xc5, 4 };

	/* stopped, not recording: no marker whatever the option */
	Config->set_mark_at_pgm_change (true);
	_dummy->inject_midi (0, pgm, 2);
	run_cycles (8);
	ASSERT_TRUE (_session->scene_changer ());
	EXPECT_TRUE (scene_marks (*_session).empty ());

	_session->maybe_enable_record ();
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->record_status () == Session::Enabled; }, 3000));
	_session->request_locate (0, false, MustRoll);
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->actively_recording () && _session->transport_sample () > 4800; }, 5000));

	/* recording, the option off: nothing */
	Config->set_mark_at_pgm_change (false);
	_dummy->inject_midi (0, pgm_plain, 2);
	run_cycles (8);
	EXPECT_TRUE (scene_marks (*_session).empty ());

	/* on: marked between where the transport was before and after */
	Config->set_mark_at_pgm_change (true);
	const samplepos_t before = _session->transport_sample ();
	_dummy->inject_midi (0, msb, 3);
	_dummy->inject_midi (0, lsb, 3);
	_dummy->inject_midi (0, pgm, 2);
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return !scene_marks (*_session).empty (); }, 3000));
	const samplepos_t after = _session->transport_sample ();
	_dummy->inject_midi (0, pgm_plain, 2);
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return scene_marks (*_session).size () == 2; }, 3000));
	_session->request_stop ();
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_stopped (); }, 3000));

	std::vector<SceneMark> got = scene_marks (*_session);
	ASSERT_EQ (got.size (), 2u);
	std::sort (got.begin (), got.end (), [] (SceneMark const& a, SceneMark const& b) { return a.at < b.at; });
	EXPECT_EQ (got[0].channel, 3);
	EXPECT_EQ (got[0].bank, 2);
	EXPECT_EQ (got[0].program, 17);
	EXPECT_GE (got[0].at, before);
	EXPECT_LE (got[0].at, after);
	EXPECT_EQ (got[1].channel, 5);
	EXPECT_EQ (got[1].bank, -1);
	EXPECT_EQ (got[1].program, 4);
	EXPECT_GE (got[1].at, got[0].at);

	Config->set_mark_at_pgm_change (old_mark);
	Config->set_locate_to_pgm_change (old_locate);
}

/* Not recording, with "locate-to-pgm-change" on, a program change at
 * "Scene in" moves the playhead to a scene marker holding the same change
 * (channel and program, and bank where both have one): the first, the last,
 * or the next after the playhead (from the start again past the last), as
 * "marker-locate-priority" says. A change no marker holds, or the option
 * off, leaves the playhead. */
TEST_F (LocationSceneChangeTest, ProgramChangeLocatesToAMatchingSceneMarker)
{
	new_session ("scenes-in-locate");
	SceneChanger* sc = _session->scene_changer ();
	ASSERT_TRUE (sc && sc->input_port ());
	ASSERT_EQ (sc->input_port ()->connect ("system:midi_capture_1"), 0);
	const bool old_mark = Config->get_mark_at_pgm_change ();
	const bool old_locate = Config->get_locate_to_pgm_change ();
	const MarkerLocatePriority old_priority = Config->get_marker_locate_priority ();
	Config->set_mark_at_pgm_change (false);

	struct Marker {
		samplepos_t at;
		int channel, bank, program;
	} const markers[] = {
		{ 10000, 2, -1, 9 },
		{ 30000, 2, 5, 9 },
		{ 50000, 2, -1, 9 },
		{ 20000, 2, -1, 8 },
		{ 40000, 6, -1, 9 },
		{ 60000, 2, 7, 9 },
	};
	for (Marker const& m : markers) {
		Location* l = new Location (*_session, Temporal::timepos_t (m.at), Temporal::timepos_t (m.at), "scene", Location::Flags (Location::IsMark | Location::IsScene));
		l->set_scene_change (std::shared_ptr<SceneChange> (new MIDISceneChange (m.channel, m.bank, m.program)));
		_session->locations ()->add (l);
	}
	const uint8_t bank5_msb[3] = { 0xb2, 0x00, 0x00 };
	const uint8_t bank5_lsb[3] = { 0xb2, 0x20, 0x05 };
	const uint8_t pgm9[2] = { 0xc2, 9 };
	const uint8_t pgm3[2] = { 0xc2, 3 };

	struct Case {
		const char* name;
		bool locate;
		MarkerLocatePriority priority;
		samplepos_t from;
		bool bank5;
		uint8_t const* pgm;
		samplepos_t to;
	} const cases[] = {
		{ "first", true, MarkerLocateFirst, 35000, false, pgm9, 10000 },
		{ "last", true, MarkerLocateLast, 5000, false, pgm9, 60000 },
		{ "next", true, MarkerLocateNext, 35000, false, pgm9, 50000 },
		{ "next wraps", true, MarkerLocateNext, 65000, false, pgm9, 10000 },
		/* bank 5 selected: the marker of bank 7 is not it, those without a bank are */
		{ "last with bank", true, MarkerLocateLast, 5000, true, pgm9, 50000 },
		{ "no marker holds it", true, MarkerLocateFirst, 35000, false, pgm3, 35000 },
		{ "option off", false, MarkerLocateFirst, 35000, false, pgm9, 35000 },
	};
	for (Case const& c : cases) {
		Config->set_locate_to_pgm_change (c.locate);
		Config->set_marker_locate_priority (c.priority);
		_session->request_locate (c.from, false, MustStop);
		ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_sample () == c.from; }, 3000)) << c.name;
		run_cycles (4);
		if (c.bank5) {
			_dummy->inject_midi (0, bank5_msb, 3);
			_dummy->inject_midi (0, bank5_lsb, 3);
		}
		_dummy->inject_midi (0, c.pgm, 2);
		if (c.to != c.from) {
			EXPECT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_sample () == c.to; }, 3000)) << c.name << ": at " << _session->transport_sample ();
		} else {
			run_cycles (8);
			/* the butler has looked at what came in */
			run_cycles (8);
			EXPECT_EQ (_session->transport_sample (), c.from) << c.name;
		}
		EXPECT_FALSE (_session->transport_rolling ()) << c.name;
	}
	Config->set_mark_at_pgm_change (old_mark);
	Config->set_locate_to_pgm_change (old_locate);
	Config->set_marker_locate_priority (old_priority);
}
