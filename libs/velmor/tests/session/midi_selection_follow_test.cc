/* The physical MIDI inputs marked to follow the selection feed the selected
 * MIDI track alone while "midi-input-follows-selection" is on; off, or with a
 * port not so marked, the selection changes no connection. */

#include "fixture.h"

#include "velmor/backend/audioengine.h"
#include "velmor/backend/port.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/mixer/core_selection.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/track.h"

using namespace VELMOR;

namespace {

class MidiSelectionFollowTest : public EngineTest
{
protected:
	void SetUp () override
	{
		EngineTest::SetUp ();
		new_session ("follow");
		MidiTrackList mt = _session->new_midi_track (ChanCount (DataType::MIDI, 1), ChanCount (DataType::MIDI, 1), false, std::shared_ptr<PluginInfo> (),
		                                             nullptr, nullptr, 3, "Keys", PresentationInfo::max_order, Normal, false);
		ASSERT_EQ (3u, mt.size ());
		tracks.assign (mt.begin (), mt.end ());
		for (auto const& t : tracks) {
			t->input ()->disconnect (nullptr);
		}
		std::vector<std::string> sources;
		_engine->get_physical_inputs (DataType::MIDI, sources);
		ASSERT_FALSE (sources.empty ());
		source = sources.front ();
		was = Config->get_midi_input_follows_selection ();
	}

	void TearDown () override
	{
		Config->set_midi_input_follows_selection (was);
		_engine->set_midi_port_flags (source, MidiPortFlags (0));
		tracks.clear ();
		EngineTest::TearDown ();
	}

	/* which of the tracks the source feeds */
	std::vector<bool> fed () const
	{
		std::vector<bool> f;
		for (auto const& t : tracks) {
			f.push_back (t->input ()->midi (0)->connected_to (source));
		}
		return f;
	}

	void select (size_t n) { _session->selection ().select_stripable_and_maybe_group (tracks[n], SelectionSet); }

	std::vector<std::shared_ptr<MidiTrack>> tracks;
	std::string source;
	bool was = false;
};

} // namespace

TEST_F (MidiSelectionFollowTest, AMarkedInputFeedsTheSelectedMidiTrackAlone)
{
	_engine->set_midi_port_flags (source, MidiPortSelection);
	Config->set_midi_input_follows_selection (true);
	select (1);
	EXPECT_EQ (fed (), (std::vector<bool> { false, true, false }));
	select (2);
	EXPECT_EQ (fed (), (std::vector<bool> { false, false, true }));
	/* a track fed by hand as well loses that feed when another is selected */
	ASSERT_EQ (0, tracks[0]->input ()->connect (tracks[0]->input ()->midi (0), source, nullptr));
	select (1);
	EXPECT_EQ (fed (), (std::vector<bool> { false, true, false }));
	/* nothing selected: it stays where it is */
	_session->selection ().clear_stripables ();
	EXPECT_EQ (fed (), (std::vector<bool> { false, true, false }));
	/* an audio track selected is no MIDI track to follow */
	AudioTrackList at = _session->new_audio_track (1, 2, nullptr, 1, "Audio", PresentationInfo::max_order);
	ASSERT_EQ (1u, at.size ());
	_session->selection ().select_stripable_and_maybe_group (at.front (), SelectionSet);
	EXPECT_EQ (fed (), (std::vector<bool> { false, true, false }));
}

TEST_F (MidiSelectionFollowTest, NothingFollowsWithTheOptionOffOrAnUnmarkedInput)
{
	/* marked, the option off: no connection made */
	_engine->set_midi_port_flags (source, MidiPortSelection);
	Config->set_midi_input_follows_selection (false);
	select (0);
	EXPECT_EQ (fed (), (std::vector<bool> { false, false, false }));
	/* switched on: the selected track is fed at once */
	Config->set_midi_input_follows_selection (true);
	EXPECT_EQ (fed (), (std::vector<bool> { true, false, false }));
	/* the mark taken away: the input stays, and follows no more */
	_engine->set_midi_port_flags (source, MidiPortFlags (0));
	select (2);
	EXPECT_EQ (fed (), (std::vector<bool> { true, false, false }));
	/* marked again: it follows the selection at once */
	_engine->set_midi_port_flags (source, MidiPortSelection);
	EXPECT_EQ (fed (), (std::vector<bool> { false, false, true }));
}
