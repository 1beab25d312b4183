#include "midi_test_util.h"

#include "noktal/note.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/midi_source.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "editing/editor/editor.h"
#include "editing/midi/midi_region_view.h"
#include "editing/midi/midi_stream_view.h"
#include "editing/midi/midi_time_axis_view.h"
#include "editor_test_util.h"
#include "../common/program_fixture.h"

namespace midi_test {

MidiTimeAxisView*
midi_row_of (std::string const& name)
{
	return dynamic_cast<MidiTimeAxisView*> (editor_test::row_of (name));
}

::testing::AssertionResult
start_with_keys_track (char const* prefix, char const* client, std::string& dir, VELMOR_UI*& app, VELMOR::Session*& session,
                       std::shared_ptr<VELMOR::MidiTrack>& track)
{
	::testing::AssertionResult started = editor_test::start_with_editor (prefix, client, dir, app, session, 1400, 900);
	if (!started) {
		return started;
	}
	VELMOR::MidiTrackList mt = session->new_midi_track (VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), true,
	                                                    std::shared_ptr<VELMOR::PluginInfo> (), nullptr, nullptr, 1, "Keys", VELMOR::PresentationInfo::max_order);
	if (mt.size () != 1) {
		return ::testing::AssertionFailure () << "the MIDI track was not made";
	}
	track = mt.front ();
	if (!program_fixture::wait_for ([] { return midi_row_of ("Keys") != nullptr; }, 5000)) {
		return ::testing::AssertionFailure () << "the MIDI track's row did not appear";
	}
	return ::testing::AssertionSuccess ();
}

std::shared_ptr<VELMOR::MidiTrack> KeysTrackTest::track;

void
KeysTrackTest::take_keys_row ()
{
	row = midi_row_of ("Keys");
	ASSERT_TRUE (row);
	lane = row->midi_view ();
	ASSERT_TRUE (lane);
}

bool
KeysTrackTest::clear_track ()
{
	track->playlist ()->clear ();
	return program_fixture::wait_for ([this] { return lane->region_views ().empty (); }, 5000);
}

MidiRegionView*
KeysTrackTest::view_of (std::shared_ptr<VELMOR::Region> const& r) const
{
	return editor_test::midi_view_in (*lane, r);
}

std::shared_ptr<VELMOR::MidiRegion>
add_notes_region (VELMOR::Session& session, VELMOR::MidiTrack& track, std::vector<NoteSpec> const& notes, Temporal::samplepos_t at, Temporal::Beats len,
                  Temporal::Beats start, std::string const& name)
{
	using Temporal::Beats;
	using VELMOR::MidiModel;
	std::shared_ptr<VELMOR::MidiSource> src = session.create_midi_source_for_session (name);
	EXPECT_TRUE (src);
	std::shared_ptr<MidiModel> m = src->model ();
	if (!m) {
		m.reset (new MidiModel ());
		src->set_model (m);
	}
	{
		auto lm = m->write_lock ();
		for (NoteSpec const& n : notes) {
			m->add_note_unlocked (MidiModel::NotePtr (new Noktal::Note<Beats> ((uint8_t) n.channel, n.time, n.length, (uint8_t) n.pitch, (uint8_t) n.velocity)));
		}
	}
	ZELT::PropertyList plist;
	plist.add (VELMOR::Properties::name, name);
	plist.add (VELMOR::Properties::start, Temporal::timepos_t (start));
	plist.add (VELMOR::Properties::length, Temporal::timecnt_t (len, Temporal::timepos_t (start)));
	std::shared_ptr<VELMOR::MidiRegion> r =
	        std::dynamic_pointer_cast<VELMOR::MidiRegion> (VELMOR::RegionFactory::create (std::static_pointer_cast<VELMOR::Source> (src), plist, true));
	EXPECT_TRUE (r);
	track.playlist ()->add_region (r, Temporal::timepos_t (at));
	return r;
}

} // namespace midi_test
