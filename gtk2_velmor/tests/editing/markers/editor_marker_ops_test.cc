/* The editor's commands on the session's locations and on the tempo map,
 * on a small session of the dummy backend: marks from the playhead (one
 * per position, named, selected, removed and toggled), the session range
 * from the playhead, clearing and unhiding, loop and punch ends from the
 * edit point, region cue markers removed from their marker, and tempo,
 * time-signature and bars-and-beats points added and edited. Each command
 * leaves one undo step of its own name, or none when it changed nothing,
 * and undo brings back the locations or the map exactly. */

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>

#include "zelt/xml.h"

#include "temporal/tempo_map.h"

#include "velmor/media/audioregion.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/midi_source.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/media/source.h"
#include "velmor/session/location.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "canvas/container.h"

#include "zedor2ezu/actions.h"

#include "app/ui/velmor_ui.h"
#include "config/ui_config.h"
#include "editing/tempo/bbt_marker_dialog.h"
#include "editing/editor/editor.h"
#include "editing/markers/location_markers.h"
#include "editing/tempo/meter_dialog.h"
#include "editing/tempo/metric_marker.h"
#include "editing/midi/midi_region_view.h"
#include "editing/midi/midi_stream_view.h"
#include "editing/midi/midi_time_axis_view.h"
#include "editing/notes/note_base.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"
#include "editing/rows/stream_view.h"
#include "editing/tempo/tempo_dialog.h"
#include "editing/markers/velmor_marker.h"

#include "../../common/program_fixture.h"
#include "../editor_suite.h"
#include "../midi_test_util.h"

using namespace Editing;
using namespace Temporal;
using VELMOR::Location;

namespace {

// Filled when the suite starts and released before the program stops. The tempo drag test puts its
// MIDI region on this track's playlist, so what a test adds there has to be taken off again by
// that test.
std::shared_ptr<VELMOR::MidiTrack> keys;

// Takes ownership of the node and deletes it on return, so hand it a node that nobody else holds,
// such as the result of get_state (). The tree gets a copy, which leaves the deletion of the
// original to the unique_ptr alone.
std::string
xml_text (XMLNode* n)
{
	std::unique_ptr<XMLNode> owned (n);
	XMLTree t;
	t.set_root (new XMLNode (*owned));
	return t.write_buffer ();
}

// The text covers the session's whole location state, with the loop, punch and session ranges that
// user_locations () leaves out. An undo that restored the marks but missed the loop range would
// therefore still fail the comparison.
std::string
locations_xml ()
{
	return xml_text (&session->locations ()->get_state ());
}

// The map is fetched with use () on each call. An edit publishes another map, and a pointer kept
// from before it would go on describing the old one.
std::string
map_xml ()
{
	return xml_text (&TempoMap::use ()->get_state ());
}

/* the user's locations (no loop, punch or session range): start, end, flags */
struct Loc {
	samplepos_t start, end;
	uint32_t flags;
	// Names are not part of a Loc, so a test that cares about them has to compare them separately,
	// as the range marker test does with its own sorted list.
	bool operator== (Loc const& o) const { return start == o.start && end == o.end && flags == o.flags; }
};

// Lets gtest print the lists readably when a comparison fails. The stream goes back to decimal
// after the flags, otherwise the positions printed next would come out in hexadecimal.
std::ostream&
operator<< (std::ostream& os, Loc const& l)
{
	return os << "[" << l.start << "-" << l.end << " 0x" << std::hex << l.flags << std::dec << "]";
}

// Sorted, so the tables can list what they expect without knowing the order in which the session
// keeps its locations.
std::vector<Loc>
user_locations ()
{
	std::vector<Loc> v;
	for (Location* l : session->locations ()->list ()) {
		if (l->is_session_range () || l->is_auto_loop () || l->is_auto_punch ()) {
			continue;
		}
		v.push_back (Loc { l->start_sample (), l->end_sample (), (uint32_t) l->flags () });
	}
	// On the same start the smaller flags value comes first. A plain mark precedes a section mark
	// there, because the section's flags hold the mark bit plus one more. Two entries that differ
	// in nothing but their end have no defined order, so a table should not contain such a pair.
	std::sort (v.begin (), v.end (), [] (Loc const& a, Loc const& b) { return a.start < b.start || (a.start == b.start && a.flags < b.flags); });
	return v;
}

// One program and one session serve the whole suite, and SetUp () is what separates the tests. It
// resets locations, tempo map, history, selection and playhead but not playlists, the clicked row
// or the extent of the session range; a test that changes those has to put them back or set them
// itself. Tests with a table of independent cases call SetUp () again for each case.
class EditorMarkerOpsTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		/* a MIDI track "Keys" and an audio track "Cues" */
		ASSERT_TRUE (midi_test::start_with_keys_track ("praxel-markops", "praxel-markops-test", tmpdir, app, session, keys));
		// Comes second because the session has to exist before its sample rate can be read for the
		// import.
		ASSERT_TRUE (editor_test::import_stereo_track (tmpdir, "Cues", session->sample_rate ()));
	}
	static void TearDownTestSuite ()
	{
		// The pointer is static and would otherwise keep the track alive past the session that is
		// stopped on the next line.
		keys.reset ();
		program_fixture::stop_and_remove_home (tmpdir);
	}

	// Samples per second, read again by each SetUp (). Test positions are multiples of it, so 2 *
	// sr is two seconds at whatever rate the session runs.
	samplecnt_t sr = 0;

	/* no user locations, no loop or punch range, the default tempo map, an
	 * empty history, the playhead at 0, the edit point at the playhead */
	void SetUp () override
	{
		sr = session->sample_rate ();
		Editor* ed = editor ();
		// The answers are callbacks, and some capture local variables of a test by reference.
		// Clearing them here keeps a later test from calling one whose variables are gone.
		ed->dialog_answer = nullptr;
		ed->tempo_dialog_answer = nullptr;
		ed->meter_dialog_answer = nullptr;
		ed->bbt_dialog_answer = nullptr;
		// Done here as well as in the test that turns the option on, since that test may leave
		// early at a failed assertion.
		UIConfiguration::instance ().set_name_new_markers (false);
		ed->get_selection ().clear ();
		ed->set_edit_point_preference (EditAtPlayhead);
		VELMOR::Locations* locs = session->locations ();
		// Collected first and removed afterwards, so that the list is not changed while the loop
		// walks over it. The session range is kept; tests that depend on its extent set it
		// themselves.
		std::vector<Location*> gone;
		for (Location* l : locs->list ()) {
			if (!l->is_session_range ()) {
				gone.push_back (l);
			}
		}
		for (Location* l : gone) {
			locs->remove (l);
		}
		editor_test::reset_tempo_map ();
		// Cleared after the removals and the tempo reset, so that a test starts at an undo depth
		// of 0. Several tests compare with that 0 directly.
		session->history ().clear ();
		locate (0);
		ASSERT_TRUE (settle ());
	}

	// The request is answered later, so this waits until both the audible and the transport
	// position have arrived. A failed assertion here leaves only this helper; the calling test
	// runs on with the playhead elsewhere.
	void locate (samplepos_t s)
	{
		session->request_locate (s, false, VELMOR::MustStop, VELMOR::TRS_UI);
		ASSERT_TRUE (wait_for ([s] { return session->audible_sample () == s && session->transport_sample () == s; }));
	}

	// Goes straight to the session's locations and not through an editor command, so it leaves no
	// undo step. The unhiding test relies on this when it still expects a depth of 0 after two
	// additions. An equal start and end, as in add (sr, sr, mark), makes a mark.
	void add (samplepos_t s, samplepos_t e, Location::Flags f)
	{
		session->locations ()->add (new Location (*session, timepos_t (s), timepos_t (e), "x", f), false);
	}

	/* the command leaves `steps` new steps, the top one named `undo`; undo
	 * brings back `before` exactly and redo `after` */
	void check_undo (uint32_t depth, uint32_t steps, std::string const& undo, std::string const& before, std::function<std::string ()> const& state)
	{
		// The caller reads the depth and the state before it runs the command. Callers pass 0 or 1
		// steps, which fits the single undo below. For 0 steps the name is ignored and the state
		// has to equal the old one.
		ASSERT_EQ (depth + steps, session->undo_depth ());
		if (!steps) {
			EXPECT_EQ (before, state ());
			return;
		}
		EXPECT_EQ (undo, session->next_undo ());
		// Taken before the undo, so the redo is measured against what the command really produced
		// and not against a second description of it.
		const std::string after = state ();
		session->undo (1);
		ASSERT_TRUE (settle ());
		EXPECT_EQ (before, state ());
		// The change is in place again when this returns. A test that wants to go on from the old
		// state has to undo once more, as the bars-and-beats and automatic punch tests do.
		session->redo (1);
		ASSERT_TRUE (settle ());
		EXPECT_EQ (after, state ());
	}
};

} // namespace

// Each row builds a situation, runs one action by name and compares the locations that remain. The
// same rows then drive check_undo (), so a command that gives the right marks but leaves a wrong
// history fails too.
TEST_F (EditorMarkerOpsTest, PlayheadMarkCommandsAreOneStepEach)
{
	typedef std::function<void (EditorMarkerOpsTest&)> Setup;
	const Location::Flags mark = Location::IsMark;
	const Location::Flags section = Location::Flags (Location::IsMark | Location::IsSection);
	const Location::Flags range = Location::IsRangeMarker;
	struct Case {
		const char* what;
		Setup setup;
		const char* group;
		const char* action;
		std::vector<Loc> want;
		const char* undo; /* "" for no step */
	};
	// Positions are given in seconds and turned into samples only when the case runs: at (1.5) in
	// a 48000 Hz session locates to sample 72000.
	auto at = [] (double s) { return [s] (EditorMarkerOpsTest& t) { t.locate ((samplepos_t) (s * t.sr)); }; };
	auto with = [] (double s, double e, Location::Flags f) {
		return [s, e, f] (EditorMarkerOpsTest& t) { t.add ((samplepos_t) (s * t.sr), (samplepos_t) (e * t.sr), f); };
	};
	// Runs a, then b, and nests for longer setups. The "remove" case chains five this way: the
	// locate, two marks on one sample, a range starting there and a mark half a second later.
	auto both = [] (Setup a, Setup b) { return [a, b] (EditorMarkerOpsTest& t) { a (t); b (t); }; };
	const samplepos_t S = session->sample_rate ();
	// The two one-sample-off cases differ in what they show. Adding at S with a mark at S + 1
	// expects that mark alone and no step, so the neighbouring sample counts as taken. Removing at
	// S leaves the same mark, so a removal needs the exact sample.
	const Case cases[] = {
		{ "a mark", at (1), "Common", "add-location-from-playhead", { { S, S, mark } }, "add marker" },
		/* one mark on a position */
		{ "a second mark there", both (at (1), with (1, 1, mark)), "Common", "add-location-from-playhead", { { S, S, mark } }, "" },
		{ "a section", at (1), "Common", "add-section-from-playhead", { { S, S, section } }, "add marker" },
		/* a plain mark there does not stop an arrangement mark, nor one a sample off */
		{ "a section by a mark", both (at (1), with (1, 1, mark)), "Common", "add-section-from-playhead", { { S, S, mark }, { S, S, section } }, "add marker" },
		{ "a mark a sample off", both (at (1), [] (EditorMarkerOpsTest& t) { t.add (t.sr + 1, t.sr + 1, Location::IsMark); }), "Common",
		  "add-location-from-playhead", { { S + 1, S + 1, mark } }, "" },
		/* every mark on the playhead's sample goes, a range starting there stays */
		{ "remove", both (at (1), both (with (1, 1, mark), both (with (1, 1, section), both (with (1, 2, range), with (1.5, 1.5, mark))))),
		  "Common", "remove-location-from-playhead", { { S, 2 * S, range }, { S + S / 2, S + S / 2, mark } }, "remove marker" },
		{ "remove, one sample off", both (at (1), [] (EditorMarkerOpsTest& t) { t.add (t.sr + 1, t.sr + 1, Location::IsMark); }), "Common",
		  "remove-location-from-playhead", { { S + 1, S + 1, mark } }, "" },
		{ "toggle off", both (at (2), with (2, 2, mark)), "Common", "toggle-location-at-playhead", {}, "remove marker" },
		{ "toggle on", at (2), "Common", "toggle-location-at-playhead", { { 2 * S, 2 * S, mark } }, "add marker" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		// gtest calls this once per test, not per row. Without the extra call the marks and steps
		// of one row would be there for the next.
		SetUp ();
		c.setup (*this);
		ASSERT_TRUE (settle ());
		// Read after the setup has settled, so the locate and the added marks belong to the old
		// state and only the action is measured.
		const std::string before = locations_xml ();
		const uint32_t depth = session->undo_depth ();
		ASSERT_TRUE (ActionManager::do_action (c.group, c.action));
		ASSERT_TRUE (settle ());
		EXPECT_EQ (c.want, user_locations ());
		// An empty undo name begins with the terminating zero, so *c.undo is false and no step is
		// expected. The other tables in these tests use the same convention.
		check_undo (depth, *c.undo ? 1 : 0, c.undo, before, locations_xml);
	}
}

TEST_F (EditorMarkerOpsTest, ANewMarkFromACommandIsSelected)
{
	locate (sr);
	editor ()->add_location_from_playhead_cursor ();
	ASSERT_TRUE (settle ());
	ASSERT_EQ (1u, user_locations ().size ());
	Selection& sel = editor ()->get_selection ();
	// The marker on the canvas, and with it the selection, may come later than the location
	// itself, hence the wait and not a plain check.
	ASSERT_TRUE (wait_for ([&] { return sel.markers.size () == 1; }));
	EXPECT_EQ (sr, sel.markers.front ()->position ().samples ());
	/* a mark made some other way is not */
	sel.clear ();
	// Added behind the editor's back. The settle that follows gives a wrong selection time to
	// appear before the emptiness is checked.
	add (3 * sr, 3 * sr, Location::IsMark);
	ASSERT_TRUE (settle ());
	EXPECT_TRUE (sel.markers.empty ());
}

TEST_F (EditorMarkerOpsTest, NewMarkNamesAndTheNameOption)
{
	Editor* ed = editor ();
	// Finds the first mark that starts exactly on the sample. The fallback text makes a missing
	// mark show up as a readable mismatch of names.
	auto name_at = [] (samplepos_t s) {
		for (Location* l : session->locations ()->list ()) {
			if (l->is_mark () && l->start_sample () == s) {
				return l->name ();
			}
		}
		return std::string ("(none)");
	};
	// The last argument picks the cue letter, counted from A at 0, so 3 gives "cue D1". The four
	// marks sit on different seconds because a second plain mark on a taken position would be
	// refused.
	ed->add_location_mark_with_flag (timepos_t (sr), Location::Flags (Location::IsMark | Location::IsCueMarker), 3);
	ed->add_location_mark_with_flag (timepos_t (2 * sr), Location::Flags (Location::IsMark | Location::IsCDMarker), 0);
	ed->add_location_mark_with_flag (timepos_t (3 * sr), Location::IsMark, 0);
	ed->add_location_mark_with_flag (timepos_t (4 * sr), Location::IsMark, 0);
	EXPECT_EQ ("cue D1", name_at (sr));
	EXPECT_EQ ("cd trk1", name_at (2 * sr));
	EXPECT_EQ ("mark1", name_at (3 * sr));
	EXPECT_EQ ("mark2", name_at (4 * sr));

	/* with the option on the location dialog opens; cancelled, nothing is added */
	UIConfiguration::instance ().set_name_new_markers (true);
	int asked = 0;
	// Stands in for the user: the returned number is taken as the dialog's response. The counter
	// shows that the dialog was really reached, since an action that did nothing at all would also
	// leave the locations unchanged.
	ed->dialog_answer = [&asked] (Gtk::Dialog&) {
		++asked;
		return (int) Gtk::RESPONSE_CANCEL;
	};
	// Read after the four direct additions, so what follows is compared with this point and not
	// with an empty history.
	const uint32_t depth = session->undo_depth ();
	const std::vector<Loc> was = user_locations ();
	locate (5 * sr);
	ASSERT_TRUE (ActionManager::do_action ("Common", "add-location-from-playhead"));
	EXPECT_EQ (1, asked);
	EXPECT_EQ (was, user_locations ());
	EXPECT_EQ (depth, session->undo_depth ());
	/* accepted, it is added as one step */
	ed->dialog_answer = [&asked] (Gtk::Dialog&) {
		++asked;
		return (int) Gtk::RESPONSE_ACCEPT;
	};
	ASSERT_TRUE (ActionManager::do_action ("Common", "add-location-from-playhead"));
	EXPECT_EQ (2, asked);
	EXPECT_EQ (was.size () + 1, user_locations ().size ());
	EXPECT_EQ (depth + 1, session->undo_depth ());
	// Off before the last part, so that the quick mark is tested without the dialog.
	UIConfiguration::instance ().set_name_new_markers (false);

	/* the quick mark of scripting is an edit like the others */
	locate (6 * sr);
	ed->set_mark ();
	EXPECT_EQ (was.size () + 2, user_locations ().size ());
	EXPECT_EQ (depth + 2, session->undo_depth ());
	EXPECT_EQ ("add marker", session->next_undo ());
}

TEST_F (EditorMarkerOpsTest, SessionRangeFromThePlayhead)
{
	VELMOR::Locations* locs = session->locations ();
	// The pair (-1, -1) stands for no range, so a missing location turns into a failed comparison
	// and not a null dereference.
	auto range = [locs] () {
		Location* l = locs->session_range_location ();
		return l ? std::make_pair (l->start_sample (), l->end_sample ()) : std::make_pair ((samplepos_t) -1, (samplepos_t) -1);
	};
	/* the import made one: taken away, as in a session that never had material */
	locs->remove_session_range ();
	ASSERT_FALSE (locs->session_range_location ());
	const uint32_t depth = session->undo_depth ();
	/* without a range: three minutes from the playhead, one step undo takes back */
	locate (2 * sr);
	// Taken after the locate and with the range removed, so the undo has to remove the new range
	// altogether and not merely restore some earlier extent.
	const std::string no_range = locations_xml ();
	ASSERT_TRUE (ActionManager::do_action ("Common", "set-session-start-from-playhead"));
	// Start at second 2, end 180 seconds later at second 182.
	EXPECT_EQ (std::make_pair (2 * sr, 182 * sr), range ());
	check_undo (depth, 1, "Set session start", no_range, locations_xml);
	EXPECT_FALSE (session->session_range_is_free ());

	struct Case {
		double playhead;
		const char* action;
		std::pair<samplepos_t, samplepos_t> want;
		const char* undo;
	};
	// These cases build on each other, with no reset in between. The start moves to 1 and leaves
	// the end at 182, then the end moves to 10. With the range at 1 to 10, an end at 0.5 and a
	// start at 11 would both turn it round, so both are refused. Reordering the rows changes what
	// they should expect.
	const Case cases[] = {
		{ 1, "set-session-start-from-playhead", { sr, 182 * sr }, "Set session start" },
		{ 10, "set-session-end-from-playhead", { sr, 10 * sr }, "Set session end" },
		/* a range that would end before it starts is refused, with no step */
		{ 0.5, "set-session-end-from-playhead", { sr, 10 * sr }, "" },
		{ 11, "set-session-start-from-playhead", { sr, 10 * sr }, "" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (std::string (c.action) + " at " + std::to_string (c.playhead));
		locate ((samplepos_t) (c.playhead * sr));
		// Only the session range's own state is compared here. The redo at the end of check_undo
		// () leaves the change in place, which the next case needs.
		const std::string before = xml_text (&locs->session_range_location ()->get_state ());
		const uint32_t d = session->undo_depth ();
		ASSERT_TRUE (ActionManager::do_action ("Common", c.action));
		EXPECT_EQ (c.want, range ());
		check_undo (d, *c.undo ? 1 : 0, c.undo, before, [locs] () { return xml_text (&locs->session_range_location ()->get_state ()); });
	}
}

// Each row starts from the same three locations: a plain mark at 1 s, a range from 2 to 4 s and a
// cue mark at 3 s. One clearing command runs, and the row lists what it has to leave.
TEST_F (EditorMarkerOpsTest, ClearingAndUnhiding)
{
	Editor* ed = editor ();
	const Location::Flags mark = Location::IsMark;
	const Location::Flags range = Location::IsRangeMarker;
	const Location::Flags cue = Location::Flags (Location::IsMark | Location::IsCueMarker);
	struct Case {
		void (Editor::*op) ();
		const char* undo; /* "" when nothing is there to clear */
		std::vector<Loc> left;
	};
	// Clearing markers takes the cue mark along with the plain one, while clearing cues leaves the
	// plain mark alone. The xrun and scene rows have nothing of their kind to clear, so all three
	// locations stay and no step may appear.
	const Case cases[] = {
		{ &Editor::clear_ranges, "clear ranges", { { sr, sr, mark }, { 3 * sr, 3 * sr, cue } } },
		{ &Editor::clear_markers, "clear markers", { { 2 * sr, 4 * sr, range } } },
		{ &Editor::clear_cues, "clear cues", { { sr, sr, mark }, { 2 * sr, 4 * sr, range } } },
		{ &Editor::clear_xrun_markers, "", { { sr, sr, mark }, { 2 * sr, 4 * sr, range }, { 3 * sr, 3 * sr, cue } } },
		{ &Editor::clear_scenes, "", { { sr, sr, mark }, { 2 * sr, 4 * sr, range }, { 3 * sr, 3 * sr, cue } } },
		{ &Editor::clear_locations, "clear locations", {} },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.undo);
		SetUp ();
		add (sr, sr, mark);
		add (2 * sr, 4 * sr, range);
		add (3 * sr, 3 * sr, cue);
		ASSERT_TRUE (settle ());
		const std::string before = locations_xml ();
		const uint32_t depth = session->undo_depth ();
		(ed->*c.op) ();
		ASSERT_TRUE (settle ());
		EXPECT_EQ (c.left, user_locations ());
		check_undo (depth, *c.undo ? 1 : 0, c.undo, before, locations_xml);
	}

	/* clearing what is not there leaves the history as it was */
	SetUp ();
	// Right after SetUp () there is no user range, so an undo step here would be an empty one.
	ed->clear_ranges ();
	EXPECT_EQ (0u, session->undo_depth ());

	/* unhiding: marks and range markers apart, without a step */
	add (sr, sr, mark);
	add (2 * sr, 4 * sr, range);
	ASSERT_TRUE (settle ());
	// This hides the session range too, which SetUp () neither removes nor shows again. The end of
	// the test therefore makes it visible for the tests that follow.
	for (Location* l : session->locations ()->list ()) {
		l->set_hidden (true, this);
	}
	// Answers for the first mark or range it meets, which is enough with one of each present. It
	// also returns false when there is none, so the assertion that both are hidden has to come
	// before the checks for false.
	auto hidden = [] (bool is_mark) {
		for (Location* l : session->locations ()->list ()) {
			if ((is_mark ? l->is_mark () : l->is_range_marker ()) && !l->is_session_range ()) {
				return l->is_hidden ();
			}
		}
		return false;
	};
	ASSERT_TRUE (hidden (true) && hidden (false));
	// Checked in two stages: after the marks are shown the range must still be hidden, which
	// proves that the two commands do not share one sweep over all locations.
	ed->unhide_markers ();
	EXPECT_FALSE (hidden (true));
	EXPECT_TRUE (hidden (false));
	ed->unhide_ranges ();
	EXPECT_FALSE (hidden (false));
	EXPECT_EQ (0u, session->undo_depth ());
	if (Location* l = session->locations ()->session_range_location ()) {
		l->set_hidden (false, this);
	}
}

TEST_F (EditorMarkerOpsTest, LoopAndPunchEndsFromTheEditPoint)
{
	VELMOR::Locations* locs = session->locations ();
	// The last position in audio time. A range that was given only a start ends here, which is how
	// the table expresses an open end.
	const samplepos_t max = timepos_t::max (AudioTime).samples ();
	typedef std::pair<samplepos_t, samplepos_t> Span;
	auto span = [] (Location* l) { return l ? Span (l->start_sample (), l->end_sample ()) : Span (-1, -1); };
	struct Case {
		const char* what;
		Span existing; /* (-1, -1): none */
		double edit_point;
		const char* action;
		bool punch;
		Span want;
		const char* undo;
	};
	// A range made from its end alone starts at 0, and one made from its start alone ends at the
	// maximum. Moving the start of a loop from 1 to 4 s to second 5 would pass its end, so the
	// result is 5 s to the maximum. Moving an end to second 2 on a loop from 3 to 4 s changes
	// nothing and leaves no step.
	const Case cases[] = {
		/* a new range stays open at its other end */
		{ "loop start, no loop", { -1, -1 }, 2, "start-loop-range", false, { 2 * sr, max }, "set loop start from EP" },
		{ "loop end, no loop", { -1, -1 }, 2, "finish-loop-range", false, { 0, 2 * sr }, "set loop end from EP" },
		{ "loop start", { sr, 4 * sr }, 2, "start-loop-range", false, { 2 * sr, 4 * sr }, "set loop start from EP" },
		/* a start after the end opens the end */
		{ "loop start after its end", { sr, 4 * sr }, 5, "start-loop-range", false, { 5 * sr, max }, "set loop start from EP" },
		/* an end before the start is refused by the range itself */
		{ "loop end before its start", { 3 * sr, 4 * sr }, 2, "finish-loop-range", false, { 3 * sr, 4 * sr }, "" },
		{ "punch start", { sr, 4 * sr }, 3, "start-punch-range", true, { 3 * sr, 4 * sr }, "set punch start from EP" },
		{ "punch end", { sr, 4 * sr }, 3, "finish-punch-range", true, { sr, 3 * sr }, "set punch end from EP" },
		{ "punch end, no punch", { -1, -1 }, 3, "finish-punch-range", true, { 0, 3 * sr }, "set punch end from EP" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		SetUp ();
		if (c.existing.first >= 0) {
			locs->add (new Location (*session, timepos_t (c.existing.first), timepos_t (c.existing.second), "r",
			                         c.punch ? Location::IsAutoPunch : Location::IsAutoLoop),
			           false);
		}
		// The edit point follows the playhead, as SetUp () chose, so locating is enough to place
		// it.
		locate ((samplepos_t) (c.edit_point * sr));
		const std::string before = locations_xml ();
		const uint32_t depth = session->undo_depth ();
		ASSERT_TRUE (ActionManager::do_action ("Common", c.action));
		// Loop and punch are read through different owners, the session's locations and the
		// editor, but both may be null, which span () turns into (-1, -1).
		EXPECT_EQ (c.want, span (c.punch ? editor ()->transport_punch_location () : locs->auto_loop_location ()));
		EXPECT_EQ (depth + (*c.undo ? 1 : 0), session->undo_depth ());
		if (*c.undo) {
			EXPECT_EQ (c.undo, session->next_undo ());
		}
	}
}

TEST_F (EditorMarkerOpsTest, ARegionCueMarkerIsRemovedFromItsOwnRegion)
{
	Editor* ed = editor ();
	RouteTimeAxisView* rtv = row_of ("Cues");
	ASSERT_TRUE (rtv && rtv->view ());
	ASSERT_FALSE (rtv->view ()->region_views ().empty ());
	std::shared_ptr<VELMOR::Region> r = rtv->view ()->region_views ().front ()->region ();
	// The cue belongs to the source and the region view shows it, so the test changes or reads the
	// source and then waits for the view to follow.
	std::shared_ptr<VELMOR::Source> src = r->source (0);
	ASSERT_TRUE (src);
	// The position is counted in the source: the region's start within it plus half a second. This
	// puts the cue inside the part the region plays, where its view has a marker for it.
	ASSERT_TRUE (src->add_cue_marker (VELMOR::CueMarker ("hit", r->start () + timecnt_t (sr / 2))));
	ASSERT_TRUE (settle ());
	RegionView* rv = rtv->view ()->find_view (r);
	ASSERT_TRUE (rv);
	ASSERT_TRUE (wait_for ([rv] { return rv->cue_markers ().size () == 1; }));
	// Drops whatever the preparation left, so that the depth of 1 expected below is the removal
	// alone.
	session->history ().clear ();
	/* nothing selected, the edit point elsewhere: the marker's own region counts */
	ed->get_selection ().clear ();
	locate (10 * sr);
	VelmorMarker* m = rv->cue_markers ().front ().first;
	ASSERT_EQ (VelmorMarker::RegionCueMark, m->type ());
	/* the delete click on the marker itself */
	GdkEvent ev = {};
	// Only the type, the button and the modifier are filled in; the rest of the event stays zero.
	// It goes through the marker's canvas item, so the whole way from the click to the removal is
	// covered.
	ev.button.type = GDK_BUTTON_PRESS;
	ev.button.button = 3;
	ev.button.state = GDK_SHIFT_MASK;
	EXPECT_TRUE (m->the_item ().Event (&ev));
	/* at idle */
	ASSERT_TRUE (wait_for ([src] { return src->cue_markers ().empty (); }));
	ASSERT_EQ (1u, session->undo_depth ());
	EXPECT_EQ ("remove region marker", session->next_undo ());
	session->undo (1);
	// The source has its cue back as soon as the undo returns, while the marker in the view is
	// waited for on the next line.
	EXPECT_EQ (1u, src->cue_markers ().size ());
	ASSERT_TRUE (wait_for ([rv] { return rv->cue_markers ().size () == 1; }));
	/* a marker that is gone by the time the removal runs changes nothing */
	VelmorMarker* stale = rv->cue_markers ().front ().first;
	// Removed on the source directly, behind the editor. The depth is read only after the view has
	// dropped its marker, so it measures nothing but the late removal that has to return false.
	src->remove_cue_marker (*src->cue_markers ().begin ());
	ASSERT_TRUE (wait_for ([rv] { return rv->cue_markers ().empty (); }));
	const uint32_t depth = session->undo_depth ();
	EXPECT_FALSE (ed->really_remove_region_marker (stale));
	EXPECT_EQ (depth, session->undo_depth ());
}

TEST_F (EditorMarkerOpsTest, TempoAndMeterFromThePlayhead)
{
	Editor* ed = editor ();
	// In the default map, 120 quarter notes a minute in four-four time, a bar is four beats of
	// half a second: two seconds.
	const samplepos_t bar = 2 * sr;
	/* at zero: the first tempo is there, nothing is added */
	std::string before = map_xml ();
	// The playhead is still at 0 from SetUp (). A step here would be one that changes nothing,
	// which the unchanged map text would not reveal, so the depth is checked as well.
	ASSERT_TRUE (ActionManager::do_action ("Editor", "add-tempo-from-playhead"));
	EXPECT_EQ (0u, session->undo_depth ());
	EXPECT_EQ (before, map_xml ());

	locate (bar);
	ASSERT_TRUE (ActionManager::do_action ("Editor", "add-tempo-from-playhead"));
	ASSERT_TRUE (settle ());
	EXPECT_EQ (2u, TempoMap::use ()->tempos ().size ());
	/* the tempo in force there: the same 120 */
	EXPECT_DOUBLE_EQ (120.0, TempoMap::use ()->tempos ().back ()->note_types_per_minute ());
	EXPECT_EQ (2u, ed->tempo_marks ().size ());
	check_undo (0, 1, "add tempo mark", before, map_xml);

	/* a time signature through its dialog: cancelled nothing, accepted one step */
	session->history ().clear ();
	// check_undo () left the added tempo in place, so the old state for the time signature is a
	// map that already has two tempos.
	before = map_xml ();
	ed->meter_dialog_answer = [] (MeterDialog&) { return false; };
	ASSERT_TRUE (ActionManager::do_action ("Editor", "add-meter-from-playhead"));
	EXPECT_EQ (0u, session->undo_depth ());
	// The callback fills in the dialog as a user would and returns true to accept it. The bar is
	// set explicitly, so the point need not fall on the playhead, which stands at the start of bar
	// 2.
	ed->meter_dialog_answer = [] (MeterDialog& d) {
		d.set_bpb (3);
		d.set_bar (3);
		return true;
	};
	ASSERT_TRUE (ActionManager::do_action ("Editor", "add-meter-from-playhead"));
	ASSERT_TRUE (settle ());
	ASSERT_EQ (2u, TempoMap::use ()->meters ().size ());
	EXPECT_EQ (3, TempoMap::use ()->meters ().back ()->divisions_per_bar ());
	EXPECT_EQ (2u, ed->meter_marks ().size ());
	check_undo (0, 1, "add time signature", before, map_xml);
}

TEST_F (EditorMarkerOpsTest, MarkerEditsAreNamedStepsOfTheMap)
{
	Editor* ed = editor ();
	const samplepos_t bar = 2 * sr;
	// These three calls give the map one added point of each kind. The history is cleared after
	// them, so the cases below count only their own edits.
	ed->mouse_add_new_tempo_event (timepos_t (bar));
	ed->meter_dialog_answer = [] (MeterDialog& d) {
		d.set_bpb (3);
		d.set_bar (3);
		return true;
	};
	ed->mouse_add_new_meter_event (timepos_t (bar));
	ed->bbt_dialog_answer = [] (BBTMarkerDialog& d) {
		d.set_bbt (BBT_Time (9, 1, 0));
		d.set_name ("Verse");
		return true;
	};
	ed->mouse_add_bbt_marker_event (timepos_t (5 * bar));
	ASSERT_TRUE (settle ());
	ASSERT_EQ (1u, ed->bbt_marks ().size ());
	session->history ().clear ();

	// Index 0 is the mark at the start of the map, index 1 the one added above.
	auto nth = [] (Editor::Marks const& l, size_t n) { return *std::next (l.begin (), n); };
	struct Case {
		const char* what;
		std::function<void ()> setup_and_run;
		const char* undo;
		std::function<bool ()> changed;
	};
	// The cases run on one map in turn, each on the result of the one before. Every lambda looks
	// up its marker when it runs, because an edit, undo or redo may have rebuilt the markers since
	// the table was made. Renaming the bars-and-beats point carries the same step name as a tempo
	// edit, so it is the changed () check that tells the two apart.
	const Case cases[] = {
		{ "tempo",
		  [&] {
			  ed->tempo_dialog_answer = [] (TempoDialog& d) {
				  d.set_bpm (90);
				  return true;
			  };
			  ed->edit_tempo_marker (*static_cast<TempoMarker*> (nth (ed->tempo_marks (), 1)));
		  },
		  "edit tempo",
		  [] {
			  // Searches the whole map, so the check does not depend on the place of the edited
			  // point in the list.
			  for (TempoPoint const* t : TempoMap::use ()->tempos ()) {
				  if (std::abs (t->note_types_per_minute () - 90.0) < 1e-6) {
					  return true;
				  }
			  }
			  return false;
		  } },
		{ "meter",
		  [&] {
			  ed->meter_dialog_answer = [] (MeterDialog& d) {
				  d.set_bpb (5);
				  return true;
			  };
			  ed->edit_meter_marker (*static_cast<MeterMarker*> (nth (ed->meter_marks (), 1)));
		  },
		  "edit time signature",
		  [] {
			  for (MeterPoint const* m : TempoMap::use ()->meters ()) {
				  if (m->divisions_per_bar () == 5) {
					  return true;
				  }
			  }
			  return false;
		  } },
		{ "bbt name",
		  [&] {
			  ed->bbt_dialog_answer = [] (BBTMarkerDialog& d) {
				  d.set_name ("Chorus");
				  return true;
			  };
			  ed->edit_bbt_marker (*static_cast<BBTMarker*> (ed->bbt_marks ().front ()));
		  },
		  "edit tempo", [] { return !TempoMap::use ()->bartimes ().empty () && TempoMap::use ()->bartimes ().front ()->name () == "Chorus"; } },
		/* confirmed unchanged: no step */
		{ "bbt unchanged",
		  [&] {
			  // Accepts the dialog without touching a field. Pressing OK must not count as an edit
			  // when the values are the same.
			  ed->bbt_dialog_answer = [] (BBTMarkerDialog&) { return true; };
			  ed->edit_bbt_marker (*static_cast<BBTMarker*> (ed->bbt_marks ().front ()));
		  },
		  "", [] { return false; } },
		/* cancelled: no step */
		{ "tempo cancelled",
		  [&] {
			  ed->tempo_dialog_answer = [] (TempoDialog&) { return false; };
			  ed->edit_tempo_marker (*static_cast<TempoMarker*> (nth (ed->tempo_marks (), 1)));
		  },
		  "", [] { return false; } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		ASSERT_TRUE (settle ());
		const std::string before = map_xml ();
		const uint32_t depth = session->undo_depth ();
		c.setup_and_run ();
		ASSERT_TRUE (settle ());
		// A case that expects a step must also find its new value in the map. The cases without a
		// step return false here, and their real check is the comparison of the map text in
		// check_undo ().
		EXPECT_EQ (*c.undo != 0, c.changed ());
		check_undo (depth, *c.undo ? 1 : 0, c.undo, before, map_xml);
	}
}

TEST_F (EditorMarkerOpsTest, AnEditPointsTheMarkersIntoTheCopyAndAnAbortLeavesAll)
{
	Editor* ed = editor ();
	ed->mouse_add_new_tempo_event (timepos_t (2 * sr));
	ASSERT_TRUE (settle ());
	session->history ().clear ();
	const std::string before = map_xml ();
	ASSERT_EQ (2u, ed->tempo_marks ().size ());
	std::vector<MetricMarker*> markers (ed->tempo_marks ().begin (), ed->tempo_marks ().end ());

	// From here until the commit or the abort the editor works on this private copy, while use ()
	// still gives the published map.
	TempoMap::WritableSharedPtr copy = ed->begin_tempo_map_edit ();
	/* every marker now shows a point of the copy, the one at its position */
	for (MetricMarker* mm : ed->tempo_marks ()) {
		TempoMarker* m = static_cast<TempoMarker*> (mm);
		bool in_copy = false;
		for (TempoPoint const* t : copy->tempos ()) {
			// Addresses are compared, not values. A marker that still showed the equal point of
			// the published map would pass a comparison of tempos, but a drag through it would
			// change the wrong map.
			in_copy = in_copy || (t == &m->tempo ());
		}
		EXPECT_TRUE (in_copy);
	}
	for (MetricMarker* mm : ed->meter_marks ()) {
		// The default map has a single time signature, so the front one is the right partner for
		// each mark here.
		EXPECT_EQ (copy->meters ().front (), &static_cast<MeterMarker*> (mm)->meter ());
	}
	ed->abort_tempo_map_edit ();
	ASSERT_TRUE (settle ());
	EXPECT_EQ (before, map_xml ());
	EXPECT_EQ (0u, session->undo_depth ());
	EXPECT_EQ (2u, ed->tempo_marks ().size ());
	for (MetricMarker* mm : ed->tempo_marks ()) {
		TempoMarker* m = static_cast<TempoMarker*> (mm);
		bool in_map = false;
		for (TempoPoint const* t : TempoMap::use ()->tempos ()) {
			// The reverse of the check above: once the copy is given up, the markers have to refer
			// to the published map's points again and not to those of the dropped copy.
			in_map = in_map || (t == &m->tempo ());
		}
		EXPECT_TRUE (in_map);
	}
}

/* While a tempo drag changes the copy, MIDI regions in beat time and their
 * notes move with it; a mapping drag holds them; an abort puts them back. */
TEST_F (EditorMarkerOpsTest, ATempoDragMovesMidiRegionsAndTheirNotes)
{
	Editor* ed = editor ();
	MidiTimeAxisView* row = midi_test::midi_row_of ("Keys");
	ASSERT_TRUE (row && row->midi_view ());
	std::shared_ptr<VELMOR::MidiSource> src = session->create_midi_source_for_session ("keys");
	ASSERT_TRUE (src);
	std::shared_ptr<VELMOR::MidiModel> model = src->model ();
	// The model is made here only if the new source came without one; the note below needs it in
	// either case.
	if (!model) {
		model.reset (new VELMOR::MidiModel ());
		src->set_model (model);
	}
	{
		// The block limits the lock to the added note, so it is released before a region is made
		// from the source. The note lies one beat into the source and lasts one beat.
		auto lm = model->write_lock ();
		model->add_note_unlocked (VELMOR::MidiModel::NotePtr (new Noktal::Note<Beats> (0, Beats (1, 0), Beats (1, 0), 60, 100)));
	}
	ZELT::PropertyList plist;
	plist.add (VELMOR::Properties::name, std::string ("keys"));
	plist.add (VELMOR::Properties::start, timepos_t (Beats ()));
	// Start, length and position are all given in beats, so the region lives in beat time, which
	// the assertion after the insertion confirms. With audio times a tempo change would not move
	// it.
	plist.add (VELMOR::Properties::length, timecnt_t (Beats (4, 0), timepos_t (Beats ())));
	std::shared_ptr<VELMOR::Region> r = VELMOR::RegionFactory::create (std::static_pointer_cast<VELMOR::Source> (src), plist, true);
	ASSERT_TRUE (r);
	keys->playlist ()->add_region (r, timepos_t (Beats (4, 0)));
	ASSERT_EQ (BeatTime, r->position ().time_domain ());
	MidiRegionView* mrv = nullptr;
	// The view is assigned inside the condition, so the pointer is set once the wait succeeds.
	ASSERT_TRUE (wait_for ([&] { return (mrv = dynamic_cast<MidiRegionView*> (row->midi_view ()->find_view (r))) != nullptr; }));
	ASSERT_TRUE (settle ());
	ASSERT_EQ (1u, mrv->events ().size ());
	const double spp = (double) ed->samples_per_pixel ();
	// The region's x counts from the start of the canvas, the note's x from the start of its
	// region. The note is thus expected at half a second and not at two and a half.
	auto region_x = [mrv] () { return mrv->get_canvas_group ()->position ().x; };
	auto note_x = [mrv] () { return mrv->events ().begin ()->second->x0 (); };
	/* at 120: the region two seconds in, its note half a second into it */
	ASSERT_NEAR (2 * sr / spp, region_x (), 1.0);
	ASSERT_NEAR (sr / 2 / spp, note_x (), 1.0);
	const std::string before = map_xml ();

	TempoMap::WritableSharedPtr copy = ed->begin_tempo_map_edit ();
	// Halves the tempo from the very first beat. Beat 4, where the region sits, moves from 2 to 4
	// seconds, and the note's one beat inside it from half a second to a whole one.
	copy->set_tempo (Tempo (60, 4), timepos_t (Beats ()));
	// The copy already has the slow tempo at this point, and yet the region has to stay at two
	// seconds. The next call, with the other kind of edit, is what moves it.
	ed->mid_tempo_change (Editor::MappingEdit);
	EXPECT_NEAR (2 * sr / spp, region_x (), 1.0);
	ed->mid_tempo_change (Editor::TempoEdit);
	/* at 60 every beat is twice as long */
	EXPECT_NEAR (4 * sr / spp, region_x (), 1.0);
	EXPECT_NEAR (sr / spp, note_x (), 1.0);
	ed->abort_tempo_map_edit ();
	ASSERT_TRUE (settle ());
	EXPECT_EQ (before, map_xml ());
	EXPECT_NEAR (2 * sr / spp, region_x (), 1.0);
	EXPECT_NEAR (sr / 2 / spp, note_x (), 1.0);
	// The track is shared by the suite and SetUp () does not empty playlists, so the region has to
	// go here.
	keys->playlist ()->remove_region (r);
	ASSERT_TRUE (settle ());
}

/* The tempo and the meter of a bars-and-beats point are edited on the point
 * itself, and the point goes from its marker at idle; each is one step of
 * its own name that undo takes back to the same map. */
TEST_F (EditorMarkerOpsTest, BarsAndBeatsPointEditsAndRemoval)
{
	Editor* ed = editor ();
	const samplepos_t bar = 2 * sr;
	ed->bbt_dialog_answer = [] (BBTMarkerDialog& d) {
		d.set_bbt (BBT_Time (9, 1, 0));
		d.set_name ("Verse");
		return true;
	};
	// Eight seconds at 120 is the start of bar 5 by plain counting. The dialog names that place
	// bar 9 instead, so the point makes the bar count jump.
	ed->mouse_add_bbt_marker_event (timepos_t (4 * bar));
	ASSERT_TRUE (settle ());
	ASSERT_EQ (1u, TempoMap::use ()->bartimes ().size ());
	session->history ().clear ();
	// Looks the point up in the published map on each call. An edit publishes another map, so the
	// reference is meant for one expression and must not be kept across a case.
	auto point = [] () -> MusicTimePoint const& { return *TempoMap::use ()->bartimes ().front (); };
	struct Case {
		const char* undo;
		std::function<void ()> run;
		std::function<bool ()> done;
	};
	// The first two commands take the point itself, and the last takes the canvas item of its
	// marker. The lambdas fetch both only when they run, after the previous case has been undone.
	const Case cases[] = {
		{ "edit BBT tempo",
		  [&] {
			  ed->tempo_dialog_answer = [] (TempoDialog& d) {
				  d.set_bpm (100);
				  return true;
			  };
			  ed->edit_tempo_section (point ());
		  },
		  [&] { return std::abs (point ().note_types_per_minute () - 100.0) < 1e-6; } },
		{ "edit BBT meter",
		  [&] {
			  ed->meter_dialog_answer = [] (MeterDialog& d) {
				  d.set_bpb (7);
				  d.set_note_type (8);
				  return true;
			  };
			  ed->edit_meter_section (point ());
		  },
		  [&] { return point ().divisions_per_bar () == 7 && point ().note_value () == 8; } },
		{ "remove BBT marker",
		  [&] { ed->remove_bbt_marker (&ed->bbt_marks ().front ()->the_item ()); },
		  [] { return TempoMap::use ()->bartimes ().empty (); } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.undo);
		ASSERT_TRUE (settle ());
		ASSERT_EQ (1u, ed->bbt_marks ().size ());
		const std::string before = map_xml ();
		const uint32_t depth = session->undo_depth ();
		c.run ();
		/* a removal runs at idle */
		ASSERT_TRUE (wait_for ([&] { return session->undo_depth () == depth + 1; }));
		ASSERT_TRUE (settle ());
		EXPECT_TRUE (c.done ());
		check_undo (depth, 1, c.undo, before, map_xml);
		// check_undo () ended with a redo. This undo gives the next case the original point again,
		// and clearing the history then drops the step that could still be redone.
		session->undo (1);
		ASSERT_TRUE (settle ());
		session->history ().clear ();
	}
}

/* A drag publishes its copy without the rebuild: the markers it already
 * moved stay the same objects; a later change rebuilds them from the map. */
TEST_F (EditorMarkerOpsTest, ACommitWithoutUpdateKeepsTheMarkers)
{
	Editor* ed = editor ();
	// Keeps the marker pointers themselves, because the question below is whether the same objects
	// are still there.
	const std::vector<MetricMarker*> was (ed->tempo_marks ().begin (), ed->tempo_marks ().end ());
	ASSERT_EQ (1u, was.size ());
	TempoMap::WritableSharedPtr copy = ed->begin_tempo_map_edit ();
	copy->set_tempo (Tempo (90, 4), timepos_t (Beats (8, 0)));
	// The flag suppresses the update of the markers. The map has two tempos afterwards, but there
	// is still one tempo marker, the same object as before. In a real drag the markers have been
	// moved already.
	ed->_commit_tempo_map_edit (copy, false);
	ASSERT_TRUE (settle ());
	EXPECT_EQ (2u, TempoMap::use ()->tempos ().size ());
	EXPECT_EQ (was, std::vector<MetricMarker*> (ed->tempo_marks ().begin (), ed->tempo_marks ().end ()));
	// Stands for any later change: the rebuild reads the map and so picks up the tempo that the
	// first commit left without a marker.
	ed->tempo_map_changed ();
	EXPECT_EQ (2u, ed->tempo_marks ().size ());
	/* with the update the markers follow at once */
	copy = ed->begin_tempo_map_edit ();
	copy->set_tempo (Tempo (80, 4), timepos_t (Beats (16, 0)));
	ed->_commit_tempo_map_edit (copy, true);
	ASSERT_TRUE (settle ());
	EXPECT_EQ (3u, ed->tempo_marks ().size ());
}

/* Range markers from the time selection and from regions: what they span,
 * their names and their one step; a time selection with no row clicked
 * gives none. */
TEST_F (EditorMarkerOpsTest, RangeMarkersFromTheSelectionAndFromRegions)
{
	Editor* ed = editor ();
	RouteTimeAxisView* rtv = row_of ("Cues");
	ASSERT_TRUE (rtv && rtv->view ());
	std::shared_ptr<VELMOR::Playlist> pl = rtv->playlist ();
	std::shared_ptr<VELMOR::Region> a = rtv->view ()->region_views ().front ()->region ();
	/* a second region: a second of the first, at 5 s */
	ZELT::PropertyList plist;
	// Made from the first region and one second long, so at 5 s it ends at 6 s. The table's 6 * sr
	// is this end.
	plist.add (VELMOR::Properties::start, timepos_t (0));
	plist.add (VELMOR::Properties::length, timecnt_t (sr));
	plist.add (VELMOR::Properties::name, std::string ("second"));
	std::shared_ptr<VELMOR::Region> b = VELMOR::RegionFactory::create (a, plist, true);
	pl->add_region (b, timepos_t (5 * sr));
	ASSERT_TRUE (wait_for ([&] { return rtv->view ()->find_view (b) != nullptr; }));
	const samplepos_t a0 = a->position_sample (), a1 = a->end_position ().samples ();
	// Sorted here and sorted again on the expected side, because the imported region's name may
	// come before or after "second".
	auto names = [] () {
		std::vector<std::string> v;
		for (Location* l : session->locations ()->list ()) {
			if (l->is_range_marker ()) {
				v.push_back (l->name ());
			}
		}
		std::sort (v.begin (), v.end ());
		return v;
	};
	auto select = [ed] (std::vector<RegionView*> v) { ed->get_selection ().set (v); };
	typedef std::function<void ()> Setup;
	struct Case {
		const char* what;
		Setup setup;
		const char* group;
		const char* action;
		std::vector<Loc> want;
		std::vector<std::string> named;
		const char* undo;
	};
	const uint32_t range = Location::IsRangeMarker;
	// A range made from the time selection or from several regions together gets a counted general
	// name, while one made from a single region takes that region's name. The range over two
	// regions runs from the start of the first to the end of the second and includes the gap
	// between them.
	const Case cases[] = {
		{ "from the time selection",
		  [&] {
			  /* made on the row, as a range drag there makes it */
			  ed->set_clicked_axisview (rtv);
			  ed->get_selection ().set (rtv);
			  ed->get_selection ().set (timepos_t (sr / 2), timepos_t (3 * sr / 2));
		  },
		  "Editor", "add-range-marker-from-selection", { { sr / 2, 3 * sr / 2, range } }, { "selection1" }, "add marker" },
		/* without a time selection: the selected regions */
		{ "from the selection, regions", [&] { select ({ rtv->view ()->find_view (a) }); }, "Editor",
		  "add-range-marker-from-selection", { { a0, a1, range } }, { a->name () }, "add marker" },
		{ "one range over two regions",
		  [&] { select ({ rtv->view ()->find_view (a), rtv->view ()->find_view (b) }); }, "Region",
		  "add-range-marker-from-region", { { a0, 6 * sr, range } }, { "regions1" }, "add marker" },
		{ "a range per region",
		  [&] { select ({ rtv->view ()->find_view (a), rtv->view ()->find_view (b) }); }, "Region",
		  "add-range-markers-from-region", { { a0, a1, range }, { 5 * sr, 6 * sr, range } }, { a->name (), "second" }, "add markers" },
		/* its action is off for one region; the command itself names the one step for one */
		{ "a range for one region", [&] { select ({ rtv->view ()->find_view (b) }); }, nullptr, "add_locations_from_region", { { 5 * sr, 6 * sr, range } }, { "second" }, "add marker" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		SetUp ();
		// Has to follow SetUp (), which clears the selection that this makes.
		c.setup ();
		/* the region actions follow the selection */
		ASSERT_TRUE (settle ());
		const std::string before = locations_xml ();
		const uint32_t depth = session->undo_depth ();
		// A null group means that the command is called directly, and the action text of that row
		// only documents which one.
		if (c.group) {
			ASSERT_TRUE (ActionManager::do_action (c.group, c.action));
		} else {
			ed->add_locations_from_region ();
		}
		ASSERT_TRUE (settle ());
		EXPECT_EQ (c.want, user_locations ());
		std::vector<std::string> want_names = c.named;
		std::sort (want_names.begin (), want_names.end ());
		EXPECT_EQ (want_names, names ());
		check_undo (depth, 1, c.undo, before, locations_xml);
	}

	/* a time selection while no row has been clicked since the session was
	 * opened: nothing is added and no step is left */
	SetUp ();
	// SetUp () does not touch the clicked row, and the first case above set it, so it has to be
	// cleared by hand for this check. Everything else equals that first case, which leaves the
	// missing row as the only reason for the empty result.
	ed->set_clicked_axisview (0);
	ed->get_selection ().set (rtv);
	ed->get_selection ().set (timepos_t (sr / 2), timepos_t (3 * sr / 2));
	ASSERT_TRUE (settle ());
	const uint32_t depth = session->undo_depth ();
	ASSERT_TRUE (ActionManager::do_action ("Editor", "add-range-marker-from-selection"));
	ASSERT_TRUE (settle ());
	EXPECT_TRUE (user_locations ().empty ());
	EXPECT_EQ (depth, session->undo_depth ());

	// Later tests use the same row and its first region, so the extra one is taken off the
	// playlist again.
	pl->remove_region (b);
	ed->get_selection ().clear ();
	ASSERT_TRUE (settle ());
}

/* The last press of the automatic punch, with both options on, removes the
 * punch range as one step that undo takes back. */
TEST_F (EditorMarkerOpsTest, AutoPunchOffRemovesTheRangeUndoably)
{
	VELMOR::SessionConfiguration& cfg = session->config;
	session->locations ()->add (new Location (*session, timepos_t (sr), timepos_t (3 * sr), "Punch", Location::IsAutoPunch), false);
	// With both options on, the next press of the action is the one that switches the punch off.
	cfg.set_punch_in (true);
	cfg.set_punch_out (true);
	ASSERT_TRUE (settle ());
	const std::string before = locations_xml ();
	ASSERT_TRUE (ActionManager::do_action ("Editor", "set-auto-punch-range"));
	EXPECT_FALSE (cfg.get_punch_in ());
	EXPECT_FALSE (cfg.get_punch_out ());
	EXPECT_FALSE (editor ()->transport_punch_location ());
	// A depth of 0 is right here, since neither the added range nor the two option changes count
	// as undo steps.
	check_undo (0, 1, "Auto Punch In/Out", before, locations_xml);
	// check_undo () ended with the range removed by the redo, so one more undo is needed to look
	// at the restored range itself.
	session->undo (1);
	ASSERT_TRUE (editor ()->transport_punch_location ());
	EXPECT_EQ (sr, editor ()->transport_punch_location ()->start_sample ());
}

/* Loop, punch and session range from the selection: the selected regions'
 * span, else the time selection's; nothing selected changes nothing. */
TEST_F (EditorMarkerOpsTest, RangesFromTheSelectionExtents)
{
	Editor* ed = editor ();
	RouteTimeAxisView* rtv = row_of ("Cues");
	ASSERT_TRUE (rtv && rtv->view ());
	std::shared_ptr<VELMOR::Region> a = rtv->view ()->region_views ().front ()->region ();
	const samplepos_t a0 = a->position_sample (), a1 = a->end_position ().samples ();
	VELMOR::Locations* locs = session->locations ();
	typedef std::pair<samplepos_t, samplepos_t> Span;
	auto span = [] (Location* l) { return l ? Span (l->start_sample (), l->end_sample ()) : Span (-1, -1); };
	// Gives the session range a known extent of 0 to 20 s, the value that the case with nothing
	// selected expects to find unchanged.
	if (Location* l = locs->session_range_location ()) {
		l->set (timepos_t (0), timepos_t (20 * sr));
	}
	auto regions = [&] {
		std::vector<RegionView*> v { rtv->view ()->find_view (a) };
		ed->get_selection ().set (v);
	};
	// The row is selected first, then a time span of a quarter to three quarters of a second on
	// it.
	auto time = [&] {
		ed->get_selection ().set (rtv);
		ed->get_selection ().set (timepos_t (sr / 4), timepos_t (3 * sr / 4));
	};
	auto nothing = [] {};
	enum Which { Loop, Punch, SessionRange };
	struct Case {
		const char* what;
		std::function<void ()> setup;
		const char* action;
		Which which;
		Span want;
		const char* undo;
	};
	// For loop and punch, no selection has to end with no range at all, because SetUp () removed
	// both. The session range exists throughout, so there the same situation has to leave it at 0
	// to 20 s.
	const Case cases[] = {
		{ "loop from regions", regions, "set-loop-from-edit-range", Loop, { a0, a1 }, "set loop range from selection" },
		{ "loop from time", time, "set-loop-from-edit-range", Loop, { sr / 4, 3 * sr / 4 }, "set loop range from selection" },
		{ "loop from nothing", nothing, "set-loop-from-edit-range", Loop, { -1, -1 }, "" },
		{ "punch from regions", regions, "set-punch-from-edit-range", Punch, { a0, a1 }, "set punch range from selection" },
		{ "punch from nothing", nothing, "set-punch-from-edit-range", Punch, { -1, -1 }, "" },
		{ "session from regions", regions, "set-session-from-edit-range", SessionRange, { a0, a1 }, "set session start/end from selection" },
		{ "session from time", time, "set-session-from-edit-range", SessionRange, { sr / 4, 3 * sr / 4 }, "set session start/end from selection" },
		{ "session from nothing", nothing, "set-session-from-edit-range", SessionRange, { 0, 20 * sr }, "" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		SetUp ();
		// Repeated for each case: an earlier one may have moved the session range, and SetUp ()
		// keeps it as it is.
		if (Location* l = locs->session_range_location ()) {
			l->set (timepos_t (0), timepos_t (20 * sr));
		}
		// Cleared once more after the session range was set, so that check_undo () can count from
		// 0.
		session->history ().clear ();
		c.setup ();
		ASSERT_TRUE (settle ());
		const std::string before = locations_xml ();
		ASSERT_TRUE (ActionManager::do_action ("Editor", c.action));
		ASSERT_TRUE (settle ());
		// Read only after the action, since a loop or punch range may be a new object by then, or
		// may not exist at all.
		Location* l = c.which == Loop ? locs->auto_loop_location () : c.which == Punch ? ed->transport_punch_location () : locs->session_range_location ();
		EXPECT_EQ (c.want, span (l));
		check_undo (0, *c.undo ? 1 : 0, c.undo, before, locations_xml);
	}
	ed->get_selection ().clear ();
}
