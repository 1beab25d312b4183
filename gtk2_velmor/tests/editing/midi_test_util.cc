/*
 * Sets up MIDI editor tests: a track with its row on screen, regions built from lists of notes,
 * and a probe that records what a track sends out. A suite starts the program once through
 * start_suite, which fills static members that its tests share, while take_keys_row finds the row
 * and lane anew for each fixture object. Whatever depends on the editor catching up is polled with
 * a time limit, so callers get a failed result instead of a hang. The probe takes messages in
 * through a port's trace callback and hands them over when a test reads them.
 */
#include "midi_test_util.h"

#include "noktal/note.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/midi_source.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/backend/audioengine.h"
#include "velmor/backend/port.h"
#include "velmor/mixer/io.h"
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
	// A row of another type gives null just as a missing row does, and add_midi_track's polling
	// relies on that.
	return dynamic_cast<MidiTimeAxisView*> (editor_test::row_of (name));
}

::testing::AssertionResult
add_midi_track (VELMOR::Session& session, std::string const& name, std::shared_ptr<VELMOR::MidiTrack>& track)
{
	VELMOR::MidiTrackList mt = session.new_midi_track (VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), true,
	                                                   std::shared_ptr<VELMOR::PluginInfo> (), nullptr, nullptr, 1, name, VELMOR::PresentationInfo::max_order);
	if (mt.size () != 1) {
		return ::testing::AssertionFailure () << "the MIDI track " << name << " was not made";
	}
	// The caller's pointer is filled before the wait, so it holds the track even when the row
	// never appears and the result is a failure.
	track = mt.front ();
	if (!program_fixture::wait_for ([&name] { return midi_row_of (name) != nullptr; }, 5000)) {
		return ::testing::AssertionFailure () << "the row of the MIDI track " << name << " did not appear";
	}
	return ::testing::AssertionSuccess ();
}

::testing::AssertionResult
start_with_keys_track (char const* prefix, char const* client, std::string& dir, VELMOR_UI*& app, VELMOR::Session*& session,
                       std::shared_ptr<VELMOR::MidiTrack>& track)
{
	::testing::AssertionResult started = editor_test::start_with_editor (prefix, client, dir, app, session, 1400, 900);
	// The session is dereferenced below, so a failed start has to return first.
	if (!started) {
		return started;
	}
	return add_midi_track (*session, "Keys", track);
}

std::shared_ptr<VELMOR::MidiTrack> KeysTrackTest::track;

// A failed ASSERT leaves only this function, so the calling SetUp carries on unless it checks for
// a fatal failure.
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
	// False means that region views were still in the lane when the wait ran out.
	return program_fixture::wait_for ([this] { return lane->region_views ().empty (); }, 5000);
}

MidiRegionView*
KeysTrackTest::view_of (std::shared_ptr<VELMOR::Region> const& r) const
{
	return editor_test::midi_view_in (*lane, r);
}

// When several notes share the pitch, the first in the order of the view's events is returned.
NoteBase*
KeysTrackTest::item_of_pitch (MidiRegionView* mrv, int pitch)
{
	for (auto const& e : mrv->events ()) {
		if (e.first->note () == pitch) {
			return e.second;
		}
	}
	return nullptr;
}

std::string KeysProgramTest::tmpdir;
VELMOR_UI* KeysProgramTest::app = nullptr;
VELMOR::Session* KeysProgramTest::session = nullptr;

::testing::AssertionResult
KeysProgramTest::start_suite (char const* prefix, char const* client)
{
	return start_with_keys_track (prefix, client, tmpdir, app, session, track);
}

void
KeysProgramTest::TearDownTestSuite ()
{
	// The static pointer would otherwise still own the track while the program is being stopped.
	track.reset ();
	program_fixture::stop_and_remove_home (tmpdir);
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
		// The notes go in through the unlocked call, so the lock is held around the whole loop and
		// released before the region is made.
		auto lm = m->write_lock ();
		for (NoteSpec const& n : notes) {
			m->add_note_unlocked (MidiModel::NotePtr (new Noktal::Note<Beats> ((uint8_t) n.channel, n.time, n.length, (uint8_t) n.pitch, (uint8_t) n.velocity)));
		}
	}
	ZELT::PropertyList plist;
	plist.add (VELMOR::Properties::name, name);
	// Note times count from the start of the source, not of the region: with start 4 and len 8 the
	// region spans beats 4 to 12, and a note at beat 5 lies one beat in.
	plist.add (VELMOR::Properties::start, Temporal::timepos_t (start));
	plist.add (VELMOR::Properties::length, Temporal::timecnt_t (len, Temporal::timepos_t (start)));
	std::shared_ptr<VELMOR::MidiRegion> r =
	        std::dynamic_pointer_cast<VELMOR::MidiRegion> (VELMOR::RegionFactory::create (std::static_pointer_cast<VELMOR::Source> (src), plist, true));
	EXPECT_TRUE (r);
	track.playlist ()->add_region (r, Temporal::timepos_t (at));
	return r;
}

::testing::AssertionResult
OutputProbe::listen (VELMOR::MidiTrack& track, std::string const& name)
{
	_port = VELMOR::AudioEngine::instance ()->register_input_port (VELMOR::DataType::MIDI, name);
	if (!_port) {
		return ::testing::AssertionFailure () << "no port " << name;
	}
	// The callback keeps a pointer to this probe, so it must be removed before the probe dies; the
	// destructor sees to that through stop.
	std::static_pointer_cast<VELMOR::MidiPort> (_port)->set_trace ([this] (uint8_t const* b, size_t n, VELMOR::pframes_t) { _ring.hear (b, n); });
	track.output ()->disconnect (this);
	if (track.output ()->midi (0)->connect (_port->name ()) != 0) {
		return ::testing::AssertionFailure () << "the track's output was not connected to " << name;
	}
	return ::testing::AssertionSuccess ();
}

void
OutputProbe::stop ()
{
	// Makes a second call harmless, such as the destructor's after an explicit stop, and covers a
	// probe that never listened.
	if (!_port) {
		return;
	}
	// The trace goes first so that no later cycle starts hearing into the ring; only then can the
	// port be unregistered.
	std::static_pointer_cast<VELMOR::MidiPort> (_port)->set_trace (nullptr);
	/* a cycle may still be hearing into the ring */
	VELMOR::AudioEngine::instance ()->wait_for_running_cycle ();
	VELMOR::AudioEngine::instance ()->unregister_port (_port);
	_port.reset ();
}

void
OutputProbe::take () const
{
	_ring.drain (_heard);
	const size_t lost = _ring.lost ();
	// The ring's count is a running total, so only the increase is reported: a total of 3 and
	// later 5 gives failures for 3 and then 2.
	if (lost > _lost_told) {
		ADD_FAILURE () << "the probe lost " << lost - _lost_told << " messages to a full ring: it heard more than it holds between two reads";
		_lost_told = lost;
	}
}

std::vector<std::vector<uint8_t>>
OutputProbe::heard () const
{
	take ();
	return _heard;
}

size_t
OutputProbe::heard_count () const
{
	// Counting drains the ring too, so polling this also makes room for new messages.
	take ();
	return _heard.size ();
}

} // namespace midi_test
