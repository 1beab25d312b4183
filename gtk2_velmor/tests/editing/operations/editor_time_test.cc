/* Inserting and removing time from the editor, on a session of the dummy
 * backend: regions across the position, every playlist of a track, markers
 * and ranges (locked or not), the tempo map and the routes' automation move as
 * asked, in one undo step that undo takes back exactly; and the dialog that
 * asks for it all. */

#include <algorithm>
#include <functional>
#include <tuple>

#include <glibmm/miscutils.h>
#include <gtkmm/dialog.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>

#include <gtest/gtest.h>

#include "temporal/tempo_map.h"
#include "zelt/xml.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"
#include "velmor/control/controls.h"
#include "velmor/media/disk_io.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/media/session_playlists.h"
#include "velmor/media/source.h"
#include "velmor/mixer/track.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "program/actions.h"
#include "app/ui/velmor_ui.h"
#include "editing/editor/editor.h"
#include "editing/dialogs/insert_remove_time_dialog.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"
#include "editing/markers/velmor_marker.h"

#include "../../common/program_fixture.h"
#include "../editor_suite.h"

using namespace Editing;
using namespace Temporal;

namespace {

/* (position, length) of each region, in seconds times 10, in time order */
std::vector<std::pair<long, long>>
layout (std::shared_ptr<VELMOR::Playlist> const& pl, samplecnt_t sr)
{
	std::vector<std::pair<long, long>> v;
	for (std::shared_ptr<VELMOR::Region> const& r : pl->region_list ()) {
		v.emplace_back (lrint (10.0 * r->position_sample () / sr), lrint (10.0 * r->length_samples () / sr));
	}
	std::sort (v.begin (), v.end ());
	return v;
}

/* (name, start, end) of each marker and range but the session's, seconds times 10 */
typedef std::tuple<std::string, long, long> Loc;

std::vector<Loc>
locations (samplecnt_t sr)
{
	std::vector<Loc> v;
	for (VELMOR::Location* l : session->locations ()->list ()) {
		if (l->is_session_range () || l->is_auto_loop () || l->is_auto_punch ()) {
			continue;
		}
		v.emplace_back (l->name (), lrint (10.0 * l->start ().samples () / sr), lrint (10.0 * l->end ().samples () / sr));
	}
	std::sort (v.begin (), v.end ());
	return v;
}

class EditorTimeTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (editor_test::start_with_editor ("praxel-time", "praxel-time-test", tmpdir, app, session, 1200, 800));
		ASSERT_TRUE (editor_test::import_stereo_track (tmpdir, "Time", session->sample_rate ()));
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }

	samplecnt_t sr = 0;
	RouteTimeAxisView* rtv = nullptr;
	std::shared_ptr<VELMOR::Region> material;

	/* A 1 s long at 1 s, B 1 s long at 3 s; a mark at 2 s, a locked mark at
	 * 5 s, a range over 1.5 to 3.5 s, a range over 2 to 3 s */
	void SetUp () override
	{
		VELMOR::Config->set_edit_mode (VELMOR::Slide);
		sr = session->sample_rate ();
		rtv = row_of ("Time");
		ASSERT_TRUE (rtv);
		std::shared_ptr<VELMOR::Playlist> pl = rtv->playlist ();
		if (!material) {
			material = pl->region_list ().front ();
		}
		fill (pl);
		editor_test::remove_locations (*session, [] (VELMOR::Location const& l) { return l.is_mark () || l.is_range_marker (); });
		auto at = [this] (double s) { return timepos_t ((samplepos_t) (s * sr)); };
		session->locations ()->add (new VELMOR::Location (*session, at (2), at (2), "mark", VELMOR::Location::IsMark));
		VELMOR::Location* locked = new VELMOR::Location (*session, at (5), at (5), "locked", VELMOR::Location::IsMark);
		session->locations ()->add (locked);
		locked->lock ();
		session->locations ()->add (new VELMOR::Location (*session, at (1.5), at (3.5), "wide", VELMOR::Location::IsRangeMarker));
		session->locations ()->add (new VELMOR::Location (*session, at (2), at (3), "inner", VELMOR::Location::IsRangeMarker));
		editor ()->get_selection ().clear ();
		editor ()->get_selection ().set (rtv);
		ASSERT_TRUE (program_fixture::wait_for ([this] { return editor ()->get_selection ().selected (rtv); }, 5000));
		editor ()->dialog_answer = nullptr;
	}
	void TearDown () override { editor ()->dialog_answer = nullptr; }

	void fill (std::shared_ptr<VELMOR::Playlist> const& pl)
	{
		pl->clear ();
		for (double at : { 1.0, 3.0 }) {
			ZELT::PropertyList plist;
			plist.add (VELMOR::Properties::start, timepos_t (0));
			plist.add (VELMOR::Properties::length, timecnt_t (sr));
			plist.add (VELMOR::Properties::name, std::string ("piece"));
			pl->add_region (VELMOR::RegionFactory::create (material, plist, true), timepos_t ((samplepos_t) (at * sr)));
		}
	}

	std::string tempo_state () const
	{
		XMLTree t;
		t.set_root (&TempoMap::use ()->get_state ());
		return t.write_buffer ();
	}
	std::string locations_state () const
	{
		XMLTree t;
		t.set_root (&session->locations ()->get_state ());
		return t.write_buffer ();
	}
};

} // namespace

/* Inserting time: what lies across the position stays, moves or is split as
 * asked; marks at or after it move, ranges that begin before it do not, a
 * locked mark only when locked ones are asked for. */
TEST_F (EditorTimeTest, InsertMovesWhatFollowsThePosition)
{
	typedef std::vector<std::pair<long, long>> L;
	struct Case {
		const char* what;
		double at;
		InsertTimeOption opt;
		bool markers, locked;
		L regions;
		std::vector<Loc> locs;
	};
	const std::vector<Loc> unmoved = { Loc ("inner", 20, 30), Loc ("locked", 50, 50), Loc ("mark", 20, 20), Loc ("wide", 15, 35) };
	const Case cases[] = {
		{ "at a mark, markers on", 2.0, IntersectedStay, true, false, { { 10, 10 }, { 40, 10 } },
		  { Loc ("inner", 30, 40), Loc ("locked", 50, 50), Loc ("mark", 30, 30), Loc ("wide", 15, 35) } },
		{ "locked ones too", 2.0, IntersectedStay, true, true, { { 10, 10 }, { 40, 10 } },
		  { Loc ("inner", 30, 40), Loc ("locked", 60, 60), Loc ("mark", 30, 30), Loc ("wide", 15, 35) } },
		{ "across a region, it stays", 1.5, IntersectedStay, false, false, { { 10, 10 }, { 40, 10 } }, unmoved },
		{ "across a region, it moves", 1.5, IntersectedMove, false, false, { { 20, 10 }, { 40, 10 } }, unmoved },
		{ "across a region, it is split", 1.5, IntersectedSplit, false, false, { { 10, 5 }, { 25, 5 }, { 40, 10 } }, unmoved },
	};
	std::shared_ptr<VELMOR::Playlist> pl = rtv->playlist ();
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		fill (pl);
		const L before = layout (pl, sr);
		const std::string locs_before = locations_state ();
		const uint32_t depth = session->undo_depth ();
		ASSERT_TRUE (editor ()->insert_time (timepos_t ((samplepos_t) (k.at * sr)), timecnt_t (sr), k.opt, false, k.markers, k.locked, false));
		EXPECT_EQ (session->undo_depth (), depth + 1);
		EXPECT_EQ (session->next_undo (), "insert time");
		EXPECT_EQ (layout (pl, sr), k.regions);
		EXPECT_EQ (locations (sr), k.locs);
		for (VELMOR::Location* l : session->locations ()->list ()) {
			if (l->name () == "locked") {
				EXPECT_TRUE (l->locked ()) << "a locked marker stays locked";
			}
		}
		editor ()->undo (1);
		EXPECT_EQ (layout (pl, sr), before);
		EXPECT_EQ (locations_state (), locs_before);
	}
}

/* Removing time: marks and ranges inside the span go, ranges across its edges
 * are cut back to the position, what follows moves up. */
TEST_F (EditorTimeTest, RemoveTakesOutTheSpanAndWhatIsInIt)
{
	std::shared_ptr<VELMOR::Playlist> pl = rtv->playlist ();
	const std::string locs_before = locations_state ();
	const auto before = layout (pl, sr);
	/* the span 1.8 .. 3.2 s */
	ASSERT_TRUE (editor ()->remove_time (timepos_t ((samplepos_t) (1.8 * sr)), timecnt_t ((samplepos_t) (1.4 * sr)), IntersectedStay, false, true, false, false));
	EXPECT_EQ (session->next_undo (), "remove time");
	typedef std::vector<std::pair<long, long>> L;
	EXPECT_EQ (layout (pl, sr), (L { { 10, 8 }, { 18, 8 } }));
	/* "mark" (2 s) and "inner" (2 .. 3 s) lay inside; "wide" loses the span;
	 * the locked mark stays where it was */
	const std::vector<Loc> want = { Loc ("locked", 50, 50), Loc ("wide", 15, 21) };
	EXPECT_EQ (locations (sr), want);
	editor ()->undo (1);
	EXPECT_EQ (locations_state (), locs_before);
	EXPECT_EQ (layout (pl, sr), before);

	/* a range across the span's end starts at the position afterwards */
	ASSERT_TRUE (editor ()->remove_time (timepos_t ((samplepos_t) (1.0 * sr)), timecnt_t (sr), IntersectedStay, false, true, true, false));
	const std::vector<Loc> want2 = { Loc ("inner", 10, 20), Loc ("locked", 40, 40), Loc ("mark", 10, 10), Loc ("wide", 10, 25) };
	EXPECT_EQ (locations (sr), want2);
	editor ()->undo (1);
	EXPECT_EQ (locations_state (), locs_before);
}

/* "Apply to all playlists" moves every playlist of the track, on insert and
 * on remove; without it only the one shown. */
TEST_F (EditorTimeTest, AllPlaylistsOfTheSelectedTracks)
{
	std::shared_ptr<VELMOR::Track> t = rtv->track ();
	std::shared_ptr<VELMOR::Playlist> first = t->playlist ();
	fill (first);
	ASSERT_EQ (t->use_copy_playlist (), 0);
	std::shared_ptr<VELMOR::Playlist> second = t->playlist ();
	ASSERT_NE (first, second);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return rtv->playlist () == second; }, 5000));
	typedef std::vector<std::pair<long, long>> L;
	const L orig = layout (first, sr);
	struct Case {
		bool insert;
		bool all;
		L first, second;
	};
	const Case cases[] = {
		{ true, false, orig, { { 10, 10 }, { 40, 10 } } },
		{ true, true, { { 10, 10 }, { 40, 10 } }, { { 10, 10 }, { 40, 10 } } },
		{ false, false, orig, { { 10, 10 }, { 20, 10 } } },
		{ false, true, { { 10, 10 }, { 20, 10 } }, { { 10, 10 }, { 20, 10 } } },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (std::string (k.insert ? "insert" : "remove") + (k.all ? ", all" : ", shown"));
		fill (first);
		fill (second);
		const timepos_t at ((samplepos_t) (2 * sr));
		if (k.insert) {
			ASSERT_TRUE (editor ()->insert_time (at, timecnt_t (sr), IntersectedStay, k.all, false, false, false));
		} else {
			ASSERT_TRUE (editor ()->remove_time (at, timecnt_t (sr), IntersectedStay, k.all, false, false, false));
		}
		EXPECT_EQ (layout (first, sr), k.first);
		EXPECT_EQ (layout (second, sr), k.second);
		editor ()->undo (1);
		EXPECT_EQ (layout (first, sr), orig);
		EXPECT_EQ (layout (second, sr), orig);
	}
	t->use_playlist (VELMOR::DataType::AUDIO, first);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return rtv->playlist () == first; }, 5000));
}

/* The tempo map and the track's automation move with the time, and undo puts
 * both back. */
TEST_F (EditorTimeTest, TempoAndAutomationMoveToo)
{
	TempoMap::WritableSharedPtr map = TempoMap::write_copy ();
	map->set_tempo (Tempo (90, 4), timepos_t ((samplepos_t) (3 * sr)));
	TempoMap::update (map);
	const std::string tempo_before = tempo_state ();
	std::shared_ptr<VELMOR::AutomationList> gain = rtv->route ()->gain_control ()->alist ();
	gain->add (timepos_t ((samplepos_t) (1 * sr)), 0.5, false);
	gain->add (timepos_t ((samplepos_t) (3 * sr)), 0.25, false);
	auto gain_times = [&] () {
		std::vector<long> v;
		for (auto const& e : gain->events ()) {
			v.push_back (lrint (10.0 * e->when.samples () / sr));
		}
		return v;
	};
	const std::vector<long> gain_before = gain_times ();
	auto tempo_change_at = [this] () {
		for (TempoPoint const* t : TempoMap::use ()->tempos ()) {
			if (std::lrint (t->note_types_per_minute ()) == 90) {
				return lrint (10.0 * (double) t->sclock () / (double) superclock_ticks_per_second ());
			}
		}
		return -1L;
	};
	ASSERT_EQ (tempo_change_at (), 30);

	ASSERT_TRUE (editor ()->insert_time (timepos_t ((samplepos_t) (2 * sr)), timecnt_t (sr), IntersectedStay, false, false, false, true));
	EXPECT_EQ (tempo_change_at (), 40);
	EXPECT_EQ (gain_times (), (std::vector<long> { 0, 10, 40 }));
	editor ()->undo (1);
	EXPECT_EQ (tempo_state (), tempo_before);
	EXPECT_EQ (gain_times (), gain_before);

	/* removing the span with the automation point and before the tempo change */
	ASSERT_TRUE (editor ()->remove_time (timepos_t ((samplepos_t) (0.5 * sr)), timecnt_t (sr), IntersectedStay, false, false, false, true));
	EXPECT_EQ (tempo_change_at (), 20);
	EXPECT_EQ (gain_times (), (std::vector<long> { 0, 20 }));
	editor ()->undo (1);
	EXPECT_EQ (tempo_state (), tempo_before);
	EXPECT_EQ (gain_times (), gain_before);
	gain->clear ();
}

/* A selected bus has no playlist, but its automation moves with the time
 * inserted or removed, in the same undo step as the tracks'. */
TEST_F (EditorTimeTest, BusAutomationMovesToo)
{
	if (!row_of ("Time Bus")) {
		VELMOR::RouteList busses = session->new_audio_route (2, 2, 0, 1, "Time Bus", VELMOR::PresentationInfo::AudioBus, VELMOR::PresentationInfo::max_order);
		ASSERT_EQ (1u, busses.size ());
		ASSERT_TRUE (program_fixture::wait_for ([] { return row_of ("Time Bus") != nullptr; }, 5000));
	}
	RouteTimeAxisView* bus = row_of ("Time Bus");
	ASSERT_FALSE (bus->is_track ());
	std::shared_ptr<VELMOR::AutomationList> gain = bus->route ()->gain_control ()->alist ();
	gain->clear ();
	gain->add (timepos_t ((samplepos_t) (1 * sr)), 0.5, false);
	gain->add (timepos_t ((samplepos_t) (3 * sr)), 0.25, false);
	auto gain_times = [&] () {
		std::vector<long> v;
		for (auto const& e : gain->events ()) {
			v.push_back (lrint (10.0 * e->when.samples () / sr));
		}
		return v;
	};
	const std::vector<long> before = gain_times ();
	struct Case {
		const char* what;
		bool insert;
		std::vector<long> expected; /* tenths of seconds */
	};
	const Case cases[] = {
		{ "insert a second at 2 s", true, { 0, 10, 40 } },
		{ "remove a second from 0.5 s", false, { 0, 20 } },
	};
	for (Case const& c : cases) {
		editor ()->get_selection ().set (bus);
		ASSERT_TRUE (program_fixture::wait_for ([bus] { return editor ()->get_selection ().selected (bus); }, 5000));
		const uint32_t depth = session->undo_depth ();
		const bool changed = c.insert ? editor ()->insert_time (timepos_t ((samplepos_t) (2 * sr)), timecnt_t (sr), IntersectedStay, false, false, false, false)
		                              : editor ()->remove_time (timepos_t ((samplepos_t) (sr / 2)), timecnt_t (sr), IntersectedStay, false, false, false, false);
		EXPECT_TRUE (changed) << c.what;
		EXPECT_EQ (depth + 1, session->undo_depth ()) << c.what;
		EXPECT_EQ (c.expected, gain_times ()) << c.what;
		editor ()->undo (1);
		EXPECT_EQ (before, gain_times ()) << c.what;
	}
	gain->clear ();
}

/* The dialog: it starts from the time selection, "be split" chosen and every
 * box unchecked, locked markers only with markers; a zero duration is refused
 * with a message; its answer runs the operation with what was chosen. */
TEST_F (EditorTimeTest, TheDialogAsksAndRuns)
{
	std::vector<std::string> messages;
	editor ()->dialog_answer = [&] (Gtk::Dialog& d) {
		if (Gtk::MessageDialog* m = dynamic_cast<Gtk::MessageDialog*> (&d)) {
			messages.push_back (m->property_text ().get_value ());
			return (int) Gtk::RESPONSE_OK;
		}
		return (int) Gtk::RESPONSE_CANCEL;
	};
	/* lock mode: only a message */
	VELMOR::Config->set_edit_mode (VELMOR::Lock);
	editor ()->do_remove_time ();
	VELMOR::Config->set_edit_mode (VELMOR::Slide);
	EXPECT_EQ (messages, (std::vector<std::string> { "You cannot remove time in Lock Edit mode." }));

	editor ()->get_selection ().set (timepos_t ((samplepos_t) (2 * sr)), timepos_t ((samplepos_t) (3 * sr)));
	ASSERT_TRUE (program_fixture::wait_for ([this] { return editor ()->get_selection ().selected (rtv); }, 5000));
	std::shared_ptr<VELMOR::Playlist> pl = rtv->playlist ();
	bool asked = false;
	editor ()->dialog_answer = [&] (Gtk::Dialog& d) {
		InsertRemoveTimeDialog* ir = dynamic_cast<InsertRemoveTimeDialog*> (&d);
		EXPECT_TRUE (ir);
		if (!ir) {
			return (int) Gtk::RESPONSE_CANCEL;
		}
		asked = true;
		EXPECT_EQ (d.get_title (), "Insert Time");
		EXPECT_EQ (ir->position ().samples (), 2 * sr);
		EXPECT_EQ (ir->distance ().samples (), sr);
		EXPECT_EQ (ir->intersected_region_action (), IntersectedSplit);
		EXPECT_FALSE (ir->all_playlists () || ir->move_markers () || ir->move_locked_markers () || ir->move_tempos ());
		EXPECT_FALSE (ir->move_locked_markers_button ().is_sensitive ());
		ir->move_markers_button ().set_active (true);
		EXPECT_TRUE (ir->move_locked_markers_button ().is_sensitive ());
		/* a zero duration is refused and the dialog stays */
		std::vector<std::string> refused;
		ir->message_shown = [&] (std::string const& m) { refused.push_back (m); };
		ir->duration_clock ().set_duration (timecnt_t (), true);
		ir->doit ();
		EXPECT_EQ (refused, std::vector<std::string> { "Invalid or zero duration entered. Please enter a valid duration" });
		ir->duration_clock ().set_duration (timecnt_t (sr / 2), true);
		ir->intersected_combo ().set_active (1);
		return (int) Gtk::RESPONSE_OK;
	};
	editor ()->do_insert_time ();
	EXPECT_TRUE (asked);
	EXPECT_EQ (session->next_undo (), "insert time");
	typedef std::vector<std::pair<long, long>> L;
	EXPECT_EQ (layout (pl, sr), (L { { 10, 10 }, { 35, 10 } }));
	bool moved_mark = false;
	for (Loc const& l : locations (sr)) {
		moved_mark = moved_mark || (std::get<0> (l) == "mark" && std::get<1> (l) == 25);
	}
	EXPECT_TRUE (moved_mark);
	editor ()->undo (1);

	/* without a selected track: only a message */
	messages.clear ();
	editor ()->dialog_answer = [&] (Gtk::Dialog& d) {
		if (Gtk::MessageDialog* m = dynamic_cast<Gtk::MessageDialog*> (&d)) {
			messages.push_back (m->property_text ().get_value ());
			return (int) Gtk::RESPONSE_OK;
		}
		return (int) Gtk::RESPONSE_CANCEL;
	};
	editor ()->get_selection ().clear ();
	ASSERT_TRUE (program_fixture::wait_for ([] { return editor ()->get_selection ().tracks.empty (); }, 5000));
	const uint32_t depth = session->undo_depth ();
	editor ()->do_insert_time ();
	EXPECT_EQ (messages, (std::vector<std::string> { "You must first select some tracks to Insert Time." }));
	EXPECT_EQ (session->undo_depth (), depth);
}

/* The edit position follows the edit point: the playhead, a selected marker
 * (standing for the playhead unless the playhead is left out), the mouse
 * (the playhead when the mouse is left out or the request comes from outside
 * the timeline, position 0 while the pointer is off the canvas);
 * a marker under the pointer before any of them. */
TEST_F (EditorTimeTest, TheEditPositionFollowsTheEditPoint)
{
	session->request_locate (4 * sr, false, VELMOR::MustStop, VELMOR::TRS_UI);
	ASSERT_TRUE (program_fixture::wait_for ([this] { return session->audible_sample () == 4 * sr; }, 5000));
	/* the pointer well away from the canvas (at the screen's corner, over
	 * the menu bar or the desktop) */
	gdk_display_warp_pointer (gdk_display_get_default (), gdk_screen_get_default (), 0, 0);
	program_fixture::iterate_for (50);
	samplepos_t pointer_at = 0;
	bool in_canvas = true;
	ASSERT_FALSE (editor ()->mouse_sample (pointer_at, in_canvas)) << "the pointer is on the canvas";
	VelmorMarker* mark = nullptr;
	for (VelmorMarker* m : editor ()->location_markers ()) {
		if (m->position ().samples () == 2 * sr) {
			mark = m;
		}
	}
	ASSERT_TRUE (mark);
	struct Case {
		EditPoint ep;
		bool marker_selected;
		EditIgnoreOption ignore;
		samplepos_t want;
		bool outside = false; /* asked from outside the canvas */
	};
	const Case cases[] = {
		{ EditAtPlayhead, false, EDIT_IGNORE_NONE, 4 * sr },
		{ EditAtSelectedMarker, true, EDIT_IGNORE_NONE, 4 * sr },
		{ EditAtSelectedMarker, true, EDIT_IGNORE_PHEAD, 2 * sr },
		{ EditAtPlayhead, true, EDIT_IGNORE_PHEAD, 2 * sr },
		{ EditAtMouse, false, EDIT_IGNORE_MOUSE, 4 * sr },
		{ EditAtMouse, false, EDIT_IGNORE_NONE, 4 * sr, true },
		{ EditAtMouse, false, EDIT_IGNORE_NONE, 0 },
		{ EditAtMouse, false, EDIT_IGNORE_PHEAD, 0 },
		/* no marker selected: on to the mouse */
		{ EditAtPlayhead, false, EDIT_IGNORE_PHEAD, 0 },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (std::to_string (k.ep) + " " + std::to_string (k.ignore));
		editor ()->set_edit_point_preference (k.ep, true);
		editor ()->get_selection ().clear_markers ();
		if (k.marker_selected) {
			editor ()->get_selection ().set (mark);
		}
		EXPECT_EQ (editor ()->_get_preferred_edit_position (k.ignore, false, k.outside).samples (), k.want);
	}
	editor ()->get_selection ().clear_markers ();

	/* the marker under the pointer comes first, whatever the edit point */
	GdkEvent enter = {};
	enter.type = GDK_ENTER_NOTIFY;
	editor ()->canvas_marker_event (&enter, nullptr, mark);
	ASSERT_EQ (mark, editor ()->entered_marker ());
	for (EditPoint ep : { EditAtPlayhead, EditAtSelectedMarker, EditAtMouse }) {
		editor ()->set_edit_point_preference (ep, true);
		EXPECT_EQ (2 * sr, editor ()->_get_preferred_edit_position (EDIT_IGNORE_NONE, false, false).samples ()) << "edit point " << ep;
	}
	GdkEvent leave = {};
	leave.type = GDK_LEAVE_NOTIFY;
	leave.crossing.detail = GDK_NOTIFY_NONLINEAR;
	editor ()->canvas_marker_event (&leave, nullptr, mark);
	ASSERT_EQ (nullptr, editor ()->entered_marker ());
	editor ()->set_edit_point_preference (EditAtPlayhead, true);
	EXPECT_EQ (4 * sr, editor ()->_get_preferred_edit_position (EDIT_IGNORE_NONE, false, false).samples ()) << "the pointer left the marker";
	editor ()->set_edit_point_preference (EditAtMouse, true);
}

/* Cue markers: added at the edit position in the sources of the regions
 * there (not to a region that ends there), cleared with undo bringing back all
 * of them, and turned into session markers where they show on the timeline. */
TEST_F (EditorTimeTest, RegionCueMarkers)
{
	std::shared_ptr<VELMOR::Playlist> pl = rtv->playlist ();
	std::shared_ptr<VELMOR::Region> a = pl->top_region_at (timepos_t ((samplepos_t) (1.5 * sr)));
	ASSERT_TRUE (a);
	std::shared_ptr<VELMOR::Source> src = a->source (0);
	auto cues = [&] () {
		std::vector<long> v;
		for (VELMOR::CueMarker const& m : src->cue_markers ()) {
			v.push_back (lrint (10.0 * m.position ().samples () / sr));
		}
		return v;
	};
	const std::vector<long> before = cues ();
	editor ()->set_edit_point_preference (EditAtPlayhead, true);
	std::string name = "cue";
	editor ()->dialog_answer = [&name] (Gtk::Dialog& d) {
		for (Gtk::Widget* w : d.get_vbox ()->get_children ()) {
			if (Gtk::Entry* e = dynamic_cast<Gtk::Entry*> (w)) {
				e->set_text (name);
			}
		}
		return (int) Gtk::RESPONSE_OK;
	};
	struct Case {
		double playhead;
		bool added;
		long at; /* in the source, seconds times 10 */
	};
	const Case cases[] = { { 1.5, true, 5 }, { 1.0, true, 0 }, { 2.0, false, 0 } };
	for (Case const& k : cases) {
		SCOPED_TRACE (k.playhead);
		session->request_locate ((samplepos_t) (k.playhead * sr), false, VELMOR::MustStop, VELMOR::TRS_UI);
		ASSERT_TRUE (program_fixture::wait_for ([&] { return session->audible_sample () == (samplepos_t) (k.playhead * sr); }, 5000));
		editor ()->get_selection ().clear_regions ();
		const uint32_t depth = session->undo_depth ();
		const std::vector<long> was = cues ();
		name = "cue" + std::to_string ((int) (k.playhead * 10));
		editor ()->add_region_marker ();
		if (k.added) {
			EXPECT_EQ (session->next_undo (), "add cue marker");
			std::vector<long> want = was;
			want.push_back (k.at);
			std::sort (want.begin (), want.end ());
			std::vector<long> got = cues ();
			std::sort (got.begin (), got.end ());
			EXPECT_EQ (got, want);
		} else {
			EXPECT_EQ (session->undo_depth (), depth);
			EXPECT_EQ (cues (), was);
		}
	}
	/* as session markers: where they show on the timeline (the region starts
	 * at 1 s with its file's start) */
	session->request_locate ((samplepos_t) (1.5 * sr), false, VELMOR::MustStop, VELMOR::TRS_UI);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return session->audible_sample () == (samplepos_t) (1.5 * sr); }, 5000));
	editor ()->make_region_markers_global (false);
	EXPECT_EQ (session->next_undo (), "region markers -> global markers");
	int found = 0;
	for (Loc const& l : locations (sr)) {
		if (std::get<0> (l) == "cue15" && std::get<1> (l) == 15) {
			++found;
		}
		if (std::get<0> (l) == "cue10" && std::get<1> (l) == 10) {
			++found;
		}
	}
	EXPECT_EQ (found, 2);
	editor ()->undo (1);
	/* clearing takes them all; undo brings all of them back */
	const std::vector<long> full = cues ();
	editor ()->clear_region_markers ();
	EXPECT_EQ (session->next_undo (), "clear cue markers");
	EXPECT_EQ (cues (), before);
	editor ()->undo (1);
	EXPECT_EQ (cues (), full);
	editor ()->undo (2);
	EXPECT_EQ (cues (), before);
	editor ()->set_edit_point_preference (EditAtMouse, true);
}

/* Run as the user meets them (not through the test's answer), the cue marker
 * and gap dialogs show the entries they ask to be filled in. */
TEST_F (EditorTimeTest, CueMarkerAndGapDialogsShowTheirEntries)
{
	struct Case {
		const char* title;
		size_t entries;
		size_t choices; /* check buttons and combos */
		std::function<void ()> run;
	};
	const Case cases[] = {
		{ "New Cue Marker Name", 1, 0, [] { editor ()->add_region_marker (); } },
		{ "Remove Gaps", 2, 1, [] { editor ()->do_remove_gaps (); } },
		{ "Insert Time", 0, 5, [] { editor ()->do_insert_time (); } },
		{ "Remove Time", 0, 4, [] { editor ()->do_remove_time (); } },
		{ "Duplicate", 1, 0, [] {
			 float times = 0.f;
			 EXPECT_FALSE (editor ()->ask_duplication_count (times));
		 } },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.title);
		editor ()->dialog_answer = nullptr;
		const uint32_t depth = session->undo_depth ();
		bool seen = false;
		size_t visible = 0;
		size_t choices = 0;
		sigc::connection closer = Glib::signal_timeout ().connect ([&] () {
			for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
				Gtk::Dialog* d = dynamic_cast<Gtk::Dialog*> (w);
				if (!d || !d->get_mapped () || d->get_title () != k.title) {
					continue;
				}
				seen = true;
				std::function<void (Gtk::Widget&)> count = [&] (Gtk::Widget& wd) {
					if (dynamic_cast<Gtk::Entry*> (&wd) && wd.get_mapped ()) {
						++visible;
					}
					if ((dynamic_cast<Gtk::CheckButton*> (&wd) || dynamic_cast<Gtk::ComboBox*> (&wd)) && wd.get_mapped ()) {
						++choices;
					}
					if (Gtk::Container* c = dynamic_cast<Gtk::Container*> (&wd)) {
						for (Gtk::Widget* ch : c->get_children ()) {
							count (*ch);
						}
					}
				};
				count (*d);
				d->response (Gtk::RESPONSE_CANCEL);
				return false;
			}
			return true;
		}, 50);
		k.run ();
		closer.disconnect ();
		EXPECT_TRUE (seen);
		EXPECT_EQ (visible, k.entries);
		EXPECT_EQ (choices, k.choices);
		EXPECT_EQ (session->undo_depth (), depth);
	}
}

/* While the session records, a new cue marker changes no region: the session
 * keeps it at its timeline position, the command stays available, and the
 * take that spans it gets it when the recording stops. Cancel or an empty
 * name keep nothing. */
TEST_F (EditorTimeTest, RegionCueMarkerWhileRecordingWaitsForTheTake)
{
	std::shared_ptr<VELMOR::Track> track = rtv->track ();
	std::shared_ptr<VELMOR::Playlist> pl = rtv->playlist ();
	std::shared_ptr<VELMOR::Source> src = pl->region_list ().front ()->source (0);
	const VELMOR::CueMarkers src_before = src->cue_markers ();
	Glib::RefPtr<Gtk::Action> act = ActionManager::get_action ("Region", "add-region-cue-marker", false);
	ASSERT_TRUE (act);
	editor ()->set_edit_point_preference (EditAtPlayhead, true);
	session->request_locate ((samplepos_t) (5.0 * sr), false, VELMOR::MustStop, VELMOR::TRS_UI);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return session->audible_sample () == (samplepos_t) (5.0 * sr); }, 5000));
	track->rec_enable_control ()->set_value (1, ZELT::Controllable::NoGroup);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return track->record_enabled (); }, 5000));
	session->maybe_enable_record (false);
	session->request_roll (VELMOR::TRS_UI);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return session->actively_recording () && session->transport_sample () > (samplepos_t) (5.1 * sr); }, 10000));

	struct Case {
		const char* what;
		int response;
		std::string name;
		bool kept;
	};
	const Case cases[] = {
		{ "cancelled", Gtk::RESPONSE_CANCEL, "no", false },
		{ "no name", Gtk::RESPONSE_OK, "", false },
		{ "named", Gtk::RESPONSE_OK, "live", true },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		editor ()->dialog_answer = [&k] (Gtk::Dialog& d) {
			for (Gtk::Widget* w : d.get_vbox ()->get_children ()) {
				if (Gtk::Entry* e = dynamic_cast<Gtk::Entry*> (w)) {
					e->set_text (k.name);
				}
			}
			return k.response;
		};
		act->set_sensitive (false);
		const uint32_t depth = session->undo_depth ();
		const samplepos_t lo = session->audible_sample ();
		editor ()->add_region_marker ();
		const samplepos_t hi = session->audible_sample ();
		EXPECT_EQ (session->undo_depth (), depth);
		EXPECT_EQ (src->cue_markers (), src_before);
		const VELMOR::CueMarkers pending = session->pending_cue_markers ();
		if (!k.kept) {
			EXPECT_TRUE (pending.empty ());
			EXPECT_FALSE (act->get_sensitive ());
			continue;
		}
		EXPECT_TRUE (act->get_sensitive ());
		ASSERT_EQ (pending.size (), 1u);
		EXPECT_EQ (pending.begin ()->text (), "live");
		EXPECT_GE (pending.begin ()->position ().samples (), lo);
		EXPECT_LE (pending.begin ()->position ().samples (), hi);
	}
	const samplepos_t mark = session->pending_cue_markers ().begin ()->position ().samples ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return session->transport_sample () > mark + sr / 10; }, 10000));
	session->request_stop (false, false, VELMOR::TRS_UI);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return !session->transport_rolling (); }, 5000));
	ASSERT_TRUE (track->disk_writer ()->wait_until_finished (10000));
	ASSERT_TRUE (program_fixture::wait_for ([&] { return session->pending_cue_markers ().empty (); }, 5000));
	track->rec_enable_control ()->set_value (0, ZELT::Controllable::NoGroup);
	session->disable_record (false, true);

	/* the take shows it where it was added */
	std::shared_ptr<VELMOR::Region> take = pl->top_region_at (timepos_t (mark));
	ASSERT_TRUE (take);
	EXPECT_NE (take->source (0), src);
	const VELMOR::CueMarkers shown = take->get_cue_markers ();
	ASSERT_EQ (shown.size (), 1u);
	EXPECT_EQ (shown.begin ()->text (), "live");
	EXPECT_EQ (shown.begin ()->position ().samples (), take->start_sample () + (mark - take->position_sample ()));
	EXPECT_EQ (src->cue_markers (), src_before);
	editor ()->set_edit_point_preference (EditAtMouse, true);
}

/* Remove Gaps: the dialog refuses what is not a number (the whole text) or is
 * negative and asks again; the gaps close to what is left, markers following
 * the first track's gaps when asked. */
TEST_F (EditorTimeTest, RemoveGapsAsksForValidSecondsAndClosesTheGaps)
{
	std::shared_ptr<VELMOR::Playlist> pl = rtv->playlist ();
	std::vector<std::pair<std::string, std::string>> answers = { { "abc", "0" }, { "0.5x", "0" }, { "-1", "0" }, { "0.5", "nan" }, { "0.5", "-2" }, { "0.5", "0.25" } };
	size_t next = 0;
	std::vector<std::string> messages;
	editor ()->dialog_answer = [&] (Gtk::Dialog& d) {
		if (Gtk::MessageDialog* m = dynamic_cast<Gtk::MessageDialog*> (&d)) {
			messages.push_back (m->property_text ().get_value ());
			return (int) Gtk::RESPONSE_OK;
		}
		if (next >= answers.size ()) {
			return (int) Gtk::RESPONSE_CANCEL;
		}
		std::vector<Gtk::Entry*> entries;
		std::function<void (Gtk::Container&)> walk = [&] (Gtk::Container& c) {
			for (Gtk::Widget* w : c.get_children ()) {
				if (Gtk::Entry* e = dynamic_cast<Gtk::Entry*> (w)) {
					entries.push_back (e);
				} else if (Gtk::CheckButton* cb = dynamic_cast<Gtk::CheckButton*> (w)) {
					cb->set_active (true);
				} else if (Gtk::Container* sub = dynamic_cast<Gtk::Container*> (w)) {
					walk (*sub);
				}
			}
		};
		walk (*d.get_vbox ());
		EXPECT_EQ (entries.size (), 2u);
		if (entries.size () == 2) {
			entries[0]->set_text (answers[next].first);
			entries[1]->set_text (answers[next].second);
		}
		++next;
		return (int) Gtk::RESPONSE_OK;
	};
	editor ()->do_remove_gaps ();
	EXPECT_EQ (next, answers.size ());
	EXPECT_EQ (messages, (std::vector<std::string> { "The threshold value you entered is not a number", "The threshold value you entered is not a number",
	                                                  "The threshold value must be larger than or equal to zero",
	                                                  "The leave-gap value you entered is not a number",
	                                                  "The leave-gap value must be larger than or equal to zero" }));
	EXPECT_EQ (session->next_undo (), "remove gaps");
	/* A ends at 2 s, B started at 3 s: the gap of 1 s closes to 0.25 s */
	typedef std::vector<std::pair<long, long>> L;
	std::vector<std::pair<long, long>> got;
	for (std::shared_ptr<VELMOR::Region> const& r : pl->region_list ()) {
		got.emplace_back (lrint (100.0 * r->position_sample () / sr), lrint (100.0 * r->length_samples () / sr));
	}
	std::sort (got.begin (), got.end ());
	EXPECT_EQ (got, (L { { 100, 100 }, { 225, 100 } }));
	editor ()->undo (1);
	EXPECT_EQ (layout (pl, sr), (L { { 10, 10 }, { 30, 10 } }));
}
