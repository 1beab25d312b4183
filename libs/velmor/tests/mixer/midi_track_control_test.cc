/* A MIDI track's controllers and programs per channel: what they send out
 * of the track when set (every data byte 7 bits), what the track keeps of
 * them in its state, and what it sends again when that state comes back
 * with "restore program" on. */

#include <mutex>
#include <vector>

#include "fixture.h"

#include "velmor/backend/port.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/control/automation_types.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/midi_track_control.h"
#include "velmor/mixer/track.h"

using namespace VELMOR;

namespace {

class MidiTrackControlTest : public EngineTest
{
protected:
	void SetUp () override
	{
		EngineTest::SetUp ();
		new_session ("controls");
		MidiTrackList mt = _session->new_midi_track (ChanCount (DataType::MIDI, 1), ChanCount (DataType::MIDI, 1), true, std::shared_ptr<PluginInfo> (),
		                                             nullptr, nullptr, 1, "Keys", PresentationInfo::max_order);
		ASSERT_EQ (1u, mt.size ());
		track = mt.front ();
		probe = _engine->register_input_port (DataType::MIDI, "control probe");
		ASSERT_TRUE (probe);
		std::static_pointer_cast<MidiPort> (probe)->set_trace ([this] (uint8_t const* b, size_t n, pframes_t) {
			std::lock_guard<std::mutex> lm (lock);
			heard.push_back (std::vector<uint8_t> (b, b + n));
		});
		track->output ()->disconnect (nullptr);
		ASSERT_EQ (0, track->output ()->midi (0)->connect (probe->name ()));
	}

	void TearDown () override
	{
		std::static_pointer_cast<MidiPort> (probe)->set_trace (nullptr);
		_engine->unregister_port (probe);
		track.reset ();
		EngineTest::TearDown ();
	}

	std::vector<std::vector<uint8_t>> heard_after (size_t n)
	{
		VelmorTest::wait_for ([&] () {
			std::lock_guard<std::mutex> lm (lock);
			return heard.size () >= n;
		});
		std::lock_guard<std::mutex> lm (lock);
		std::vector<std::vector<uint8_t>> h;
		h.swap (heard);
		return h;
	}

	std::shared_ptr<AutomationControl> control (AutomationType t, uint8_t chn, uint32_t id = 0)
	{
		return track->automation_control (Noktal::Parameter (t, chn, id), true);
	}

	std::shared_ptr<MidiTrack> track;
	std::shared_ptr<Port> probe;
	std::mutex lock;
	std::vector<std::vector<uint8_t>> heard;
};

} // namespace

TEST_F (MidiTrackControlTest, SettingSendsTheMessageOutOfTheTrack)
{
	struct Case {
		AutomationType type;
		uint8_t channel;
		uint32_t id;
		double value;
		std::vector<uint8_t> sent;
	};
	const Case cases[] = {
		{ MidiCCAutomation, 3, 0, 1, { 0xb3, 0x00, 1 } },
		{ MidiCCAutomation, 3, 32, 2, { 0xb3, 0x20, 2 } },
		{ MidiPgmChangeAutomation, 3, 0, 5, { 0xc3, 5 } },
		{ MidiCCAutomation, 15, 7, 300, { 0xbf, 7, 127 } }, /* kept within the range */
		{ MidiPgmChangeAutomation, 0, 0, 127, { 0xc0, 127 } },
	};
	for (Case const& c : cases) {
		std::shared_ptr<AutomationControl> ac = control (c.type, c.channel, c.id);
		ASSERT_TRUE (std::dynamic_pointer_cast<MidiTrackControl> (ac)) << (int) c.type;
		ac->set_value (c.value, ZELT::Controllable::NoGroup);
		std::vector<std::vector<uint8_t>> h = heard_after (1);
		ASSERT_EQ (1u, h.size ());
		EXPECT_EQ (c.sent, h[0]);
	}
	/* no controller past 127 is a channel message */
	EXPECT_FALSE (std::dynamic_pointer_cast<MidiTrackControl> (control (MidiCCAutomation, 0, 1000)));
}

TEST_F (MidiTrackControlTest, StateKeepsWhatWasSetAndRestoresIt)
{
	control (MidiCCAutomation, 2, 0)->set_value (4, ZELT::Controllable::NoGroup);
	control (MidiPgmChangeAutomation, 2, 0)->set_value (9, ZELT::Controllable::NoGroup);
	/* made but never set: not kept */
	control (MidiCCAutomation, 5, 32);
	heard_after (2);
	XMLNode& state = track->get_state ();
	int kept = 0;
	for (XMLNode* c : state.children ()) {
		kept += c->name () == "MidiControl" ? 1 : 0;
	}
	EXPECT_EQ (2, kept);

	for (bool restore : { false, true }) {
		MidiTrackList mt = _session->new_midi_track (ChanCount (DataType::MIDI, 1), ChanCount (DataType::MIDI, 1), true, std::shared_ptr<PluginInfo> (),
		                                             nullptr, nullptr, 1, "Again", PresentationInfo::max_order);
		ASSERT_EQ (1u, mt.size ());
		std::shared_ptr<MidiTrack> again = mt.front ();
		again->output ()->disconnect (nullptr);
		ASSERT_EQ (0, again->output ()->midi (0)->connect (probe->name ()));
		run_cycles (4);
		heard_after (0);
		state.set_property ("restore-pgm", restore);
		ASSERT_EQ (0, again->set_state (state, 0));
		EXPECT_EQ (4, again->automation_control (Noktal::Parameter (MidiCCAutomation, 2, 0), false)->get_value ());
		EXPECT_EQ (9, again->automation_control (Noktal::Parameter (MidiPgmChangeAutomation, 2, 0), false)->get_value ());
		if (restore) {
			std::vector<std::vector<uint8_t>> h = heard_after (2);
			EXPECT_EQ ((std::vector<std::vector<uint8_t>> { { 0xb2, 0x00, 4 }, { 0xc2, 9 } }), h);
		} else {
			run_cycles (8);
			EXPECT_TRUE (heard_after (0).empty ());
		}
		_session->remove_route (again);
	}
	delete &state;
}

/* The track keeps its note mode by name; a state of an earlier version
 * (the mode's number) reads too, and a value that is no mode leaves the
 * track's own as it was. */
TEST_F (MidiTrackControlTest, TheNoteModeIsKeptByNameAndReadByNameOrNumber)
{
	track->set_note_mode (Percussive);
	XMLNode& state = track->get_state ();
	std::string kept;
	EXPECT_TRUE (state.get_property ("note-mode", kept));
	EXPECT_EQ ("Percussive", kept);

	struct Case {
		const char* saved;
		NoteMode before;
		NoteMode after;
	} const cases[] = {
		{ "Percussive", Sustained, Percussive },
		{ "Sustained", Percussive, Sustained },
		{ "1", Sustained, Percussive },
		{ "0", Percussive, Sustained },
		{ "7", Percussive, Percussive },
		{ "Loud", Sustained, Sustained },
		{ "", Percussive, Percussive },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.saved);
		track->set_note_mode (c.before);
		state.set_property ("note-mode", std::string (c.saved));
		ASSERT_EQ (0, track->set_state (state, 0));
		EXPECT_EQ (c.after, track->note_mode ());
	}
	delete &state;
}

/* "initial-program-change" goes out of a track that has no program of its
 * own on the first channel: a program alone up to 127, past it a bank select
 * first (the bank number times 128 plus the program); -1 sends nothing, nor
 * does any value to a track whose program the user set. */
TEST_F (MidiTrackControlTest, InitialProgramChangeGoesToTracksWithoutAProgram)
{
	const int was = Config->get_initial_program_change ();
	run_cycles (4);
	heard_after (0);
	struct Case {
		int value;
		std::vector<std::vector<uint8_t>> sent;
	};
	const Case cases[] = {
		{ 5, { { 0xc0, 5 } } },
		{ 300, { { 0xb0, 0x00, 0 }, { 0xb0, 0x20, 2 }, { 0xc0, 44 } } },
		{ 65536, { { 0xb0, 0x00, 4 }, { 0xb0, 0x20, 0 }, { 0xc0, 0 } } },
		{ -1, {} },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.value);
		Config->set_initial_program_change (c.value);
		if (c.sent.empty ()) {
			run_cycles (8);
		}
		EXPECT_EQ (c.sent, heard_after (c.sent.size ()));
	}

	/* a session opened again: its track, connected to the probe as saved,
	 * sends the program when the session starts */
	Config->set_initial_program_change (12);
	ASSERT_EQ ((std::vector<std::vector<uint8_t>> { { 0xc0, 12 } }), heard_after (1));
	ASSERT_EQ (0, _session->save_state ());
	track.reset ();
	_session.reset ();
	heard_after (0);
	_session.reset (new Session (*_engine, _dir + "/controls", "controls"));
	track = std::dynamic_pointer_cast<MidiTrack> (_session->route_by_name ("Keys"));
	ASSERT_TRUE (track);
	EXPECT_EQ ((std::vector<std::vector<uint8_t>> { { 0xc0, 12 } }), heard_after (1)) << "at the start";

	/* the user's own program stays */
	control (MidiPgmChangeAutomation, 0, 0)->set_value (9, ZELT::Controllable::NoGroup);
	ASSERT_EQ ((std::vector<std::vector<uint8_t>> { { 0xc0, 9 } }), heard_after (1));
	Config->set_initial_program_change (7);
	run_cycles (8);
	EXPECT_TRUE (heard_after (0).empty ());
	Config->set_initial_program_change (was);
}
