#include "fixture.h"

#include <mutex>
#include <vector>

#include "zelt/xml.h"

#include "velmor/backend/port.h"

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
