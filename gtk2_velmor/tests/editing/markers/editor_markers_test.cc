/* The session's locations on the editor's marker bars: each kind of
 * location on its bar with its marker types, labels and visibility; the
 * markers following flag changes; the room between labels; the loop and
 * punch bands. */

#include <algorithm>
#include <cmath>
#include <memory>
#include <iterator>
#include <map>

#include <glibmm/miscutils.h>
#include <gtkmm/button.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>

#include <gtest/gtest.h>

#include "velmor/session/location.h"
#include "velmor/session/scene_change.h"
#include "velmor/session/session.h"

#include "canvas/canvas.h"
#include "canvas/circle.h"
#include "canvas/container.h"
#include "canvas/line.h"
#include "canvas/polygon.h"
#include "canvas/rectangle.h"
#include "canvas/text.h"

#include "program/actions.h"
#include "app/ui/velmor_ui.h"
#include "editing/editor/editor.h"
#include "editing/context/selection.h"
#include "editing/markers/location_edit_dialog.h"
#include "editing/markers/location_markers.h"
#include "editing/markers/selection_marker.h"
#include "editing/markers/velmor_marker.h"
#include "config/ui_config.h"
#include <gtkmm/radioaction.h>

#include "../../common/program_fixture.h"
#include "../editor_suite.h"

using namespace Temporal;
using VELMOR::Location;

namespace {

class EditorMarkersTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (program_fixture::start_with_session ("praxel-markers", "praxel-markers-test", tmpdir, app, session));
		ASSERT_TRUE (editor ());
		app->show_tabbable (app->tabbable_by_name ("editor"));
		program_fixture::iterate_for (200);
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }
};

Location*
add (samplepos_t s, samplepos_t e, std::string const& name, Location::Flags f)
{
	Location* l = new Location (*session, timepos_t (s), timepos_t (e), name, f);
	session->locations ()->add (l);
	return l;
}

LocationMarkers*
shown (Location* l)
{
	LocationMarkers* lam = nullptr;
	program_fixture::wait_for ([&] { return (lam = editor ()->find_location_markers (l)) != nullptr; }, 5000);
	return lam;
}

} // namespace

TEST_F (EditorMarkersTest, EveryKindOnItsBar)
{
	Editor* ed = editor ();
	struct Case {
		const char* name;
		Location::Flags flags;
		VelmorMarker::Type start;
		int end; /* -1: no end marker */
		VelmorCanvas::Container* group;
	};
	const Case cases[] = {
		{ "mark", Location::IsMark, VelmorMarker::Mark, -1, ed->location_marker_group () },
		{ "cue", Location::Flags (Location::IsMark | Location::IsCueMarker), VelmorMarker::CueMark, -1, ed->location_marker_group () },
		{ "cd", Location::Flags (Location::IsMark | Location::IsCDMarker), VelmorMarker::Mark, -1, ed->location_marker_group () },
		{ "verse", Location::Flags (Location::IsMark | Location::IsSection), VelmorMarker::ArrangementSection, -1, ed->arranger_marker_group () },
		{ "take", Location::IsRangeMarker, VelmorMarker::RangeStart, VelmorMarker::RangeEnd, ed->range_marker_group () },
		{ "Loop", Location::IsAutoLoop, VelmorMarker::LoopStart, VelmorMarker::LoopEnd, ed->range_marker_group () },
		{ "Punch", Location::IsAutoPunch, VelmorMarker::PunchIn, VelmorMarker::PunchOut, ed->range_marker_group () },
	};
	samplepos_t at = 48000;
	for (Case const& c : cases) {
		const bool mark = c.flags & Location::IsMark;
		Location* l = add (at, mark ? at : at + 96000, c.name, c.flags);
		LocationMarkers* lam = shown (l);
		ASSERT_TRUE (lam) << c.name;
		EXPECT_EQ (c.start, lam->start->type ()) << c.name;
		EXPECT_EQ (c.group, lam->start->parent_group ()) << c.name;
		EXPECT_EQ (c.name, lam->start->name ());
		EXPECT_EQ (at, lam->start->position ().samples ()) << c.name;
		if (c.end < 0) {
			EXPECT_FALSE (lam->end) << c.name;
		} else {
			ASSERT_TRUE (lam->end) << c.name;
			EXPECT_EQ (c.end, lam->end->type ()) << c.name;
			EXPECT_TRUE (lam->end->label_on_left ()) << c.name;
			EXPECT_EQ (at + 96000, lam->end->position ().samples ()) << c.name;
		}
		bool is_start = false;
		EXPECT_EQ (l, ed->find_location_from_marker (lam->start, is_start)) << c.name;
		EXPECT_TRUE (is_start) << c.name;
		at += 4 * 48000;
	}
	/* the session range keeps "start" and "end" */
	Location* sr = add (0, 480000, "session", Location::IsSessionRange);
	LocationMarkers* slam = shown (sr);
	ASSERT_TRUE (slam && slam->end);
	EXPECT_EQ (VelmorMarker::SessionStart, slam->start->type ());
	/* the section now ends somewhere: its band is on the arrangement bar */
	EXPECT_TRUE (program_fixture::wait_for ([ed] { return !ed->section_group ()->items ().empty (); }, 5000));
	sr->set_name ("renamed");
	program_fixture::iterate_for (100);
	EXPECT_EQ ("start", slam->start->name ());
	EXPECT_EQ ("end", slam->end->name ());

	/* a mark that becomes a section moves to the arrangement bar */
	Location* m = add (at, at, "becomes", Location::IsMark);
	ASSERT_TRUE (shown (m));
	m->set_section (true);
	ASSERT_TRUE (program_fixture::wait_for ([ed, m] {
		LocationMarkers* x = ed->find_location_markers (m);
		return x && x->start->type () == VelmorMarker::ArrangementSection;
	}, 5000));
	EXPECT_EQ (ed->arranger_marker_group (), ed->find_location_markers (m)->start->parent_group ());

	/* hidden kinds: the location marks go, the cue stays */
	ed->set_visible_marker_types (Editor::CueMarks, Editor::OtherRange);
	for (auto const& l : session->locations ()->list ()) {
		LocationMarkers* x = ed->find_location_markers (l);
		ASSERT_TRUE (x);
		const bool want = l->is_section () || (l->is_mark () ? l->is_cue_marker () : !(l->is_auto_loop () || l->is_auto_punch () || l->is_session_range ()));
		EXPECT_EQ (want, x->start->the_item ().visible ()) << l->name ();
	}
	ed->set_visible_marker_types (~0u, ~0u);

	/* a removed location takes its markers with it */
	session->locations ()->remove (m);
	EXPECT_TRUE (program_fixture::wait_for ([ed, m] { return !ed->find_location_markers (m); }, 5000));
}

/* Each location's markers follow its own news: a cue marker reads its
 * cue's name and follows a new cue, none for the cue that stops all cues;
 * a range with a scene change takes the scene colour once it gets one; a
 * rename or a move reaches that location's pair alone, the others' pairs
 * stay as they are. */
TEST_F (EditorMarkersTest, PairsFollowTheirOwnLocation)
{
	Editor* ed = editor ();
	Location* cue = new Location (*session, timepos_t ((samplepos_t) 48000), timepos_t ((samplepos_t) 48000), "cue", Location::Flags (Location::IsMark | Location::IsCueMarker), 1);
	session->locations ()->add (cue);
	LocationMarkers* cl = shown (cue);
	ASSERT_TRUE (cl);
	EXPECT_EQ (1, cl->start->cue_index ());
	EXPECT_EQ ("B", cl->start->label_text ());
	cue->set_cue_id (3);
	EXPECT_TRUE (program_fixture::wait_for ([cl] { return cl->start->label_text () == "D"; }, 5000));
	cue->set_cue_id (INT32_MAX);
	EXPECT_TRUE (program_fixture::wait_for ([cl] { return cl->start->cue_index () == INT32_MAX; }, 5000));
	EXPECT_EQ ("", cl->start->label_text ()) << "the cue that stops all cues";

	Location* scene = add (96000, 192000, "scene range", Location::Flags (Location::IsRangeMarker | Location::IsScene));
	LocationMarkers* sl = shown (scene);
	ASSERT_TRUE (sl);
	const uint32_t range_colour = UIConfiguration::instance ().color ("location range");
	const uint32_t scene_colour = UIConfiguration::instance ().color ("location scene");
	ASSERT_NE (range_colour, scene_colour);
	EXPECT_EQ (range_colour, sl->start->color ()) << "no scene change yet";
	scene->set_scene_change (std::shared_ptr<VELMOR::SceneChange> (new VELMOR::MIDISceneChange (1, 0, 2)));
	EXPECT_TRUE (program_fixture::wait_for ([sl, scene_colour] { return sl->start->color () == scene_colour; }, 5000));
	EXPECT_EQ (scene_colour, sl->end->color ());
	EXPECT_EQ (sl, ed->find_location_markers (scene)) << "the same pair, recoloured";

	/* one location renamed and moved: its pair follows, the others' stay */
	Location* other = add (240000, 240000, "other", Location::IsMark);
	LocationMarkers* ol = shown (other);
	ASSERT_TRUE (ol);
	VelmorMarker* other_marker = ol->start;
	scene->set_name ("renamed scene");
	scene->set (timepos_t ((samplepos_t) 120000), timepos_t ((samplepos_t) 216000));
	EXPECT_TRUE (program_fixture::wait_for ([sl] { return sl->start->name () == "renamed scene" && sl->start->position ().samples () == 120000; }, 5000));
	EXPECT_EQ (216000, sl->end->position ().samples ());
	EXPECT_EQ (ol, ed->find_location_markers (other));
	EXPECT_EQ (other_marker, ed->find_location_markers (other)->start);
	EXPECT_EQ (240000, other_marker->position ().samples ());

	for (Location* l : { cue, scene, other }) {
		session->locations ()->remove (l);
	}
	EXPECT_TRUE (program_fixture::wait_for ([ed, cue, scene, other] { return !ed->find_location_markers (cue) && !ed->find_location_markers (scene) && !ed->find_location_markers (other); }, 5000));
}

/* Hiding a location and showing it again follows its hidden flag alone:
 * shown again, its markers show even where the bar's filter leaves its kind
 * out, in the same pair and colour, until the filters are set again. A
 * scene change that makes a mark a scene mark puts it under that kind's
 * filter. */
TEST_F (EditorMarkersTest, ShownAgainWhateverTheBarFilter)
{
	Editor* ed = editor ();
	UIConfiguration& ui = UIConfiguration::instance ();
	struct Case {
		const char* name;
		Location::Flags flags;
		uint32_t marks, ranges; /* filters that leave the kind out */
		const char* colour;
	};
	const Case cases[] = {
		{ "plain mark", Location::IsMark, ~(uint32_t) Editor::LocationMarks, ~0u, "location marker" },
		{ "cue mark", Location::Flags (Location::IsMark | Location::IsCueMarker), ~(uint32_t) Editor::CueMarks, ~0u, "location marker" },
		{ "cd mark", Location::Flags (Location::IsMark | Location::IsCDMarker), ~(uint32_t) Editor::CDMarks, ~0u, "location cd marker" },
		{ "range", Location::IsRangeMarker, ~0u, ~(uint32_t) Editor::OtherRange, "location range" },
	};
	samplepos_t at = 2000 * 48000;
	for (Case const& c : cases) {
		SCOPED_TRACE (c.name);
		const bool mark = c.flags & Location::IsMark;
		ed->set_visible_marker_types (c.marks, c.ranges);
		Location* l = add (at, mark ? at : at + 96000, c.name, Location::Flags (c.flags | Location::IsHidden));
		LocationMarkers* lam = shown (l);
		ASSERT_TRUE (lam);
		ASSERT_EQ (mark, lam->end == nullptr);
		auto visible = [lam] (bool yn) {
			return program_fixture::wait_for ([lam, yn] { return lam->start->the_item ().visible () == yn && (!lam->end || lam->end->the_item ().visible () == yn); }, 5000);
		};
		EXPECT_TRUE (visible (false));

		l->set_hidden (false, this);
		EXPECT_TRUE (visible (true)) << "shown again with its kind filtered out";
		EXPECT_EQ (lam, ed->find_location_markers (l)) << "the same pair";
		EXPECT_EQ (ui.color (c.colour), lam->start->color ());
		l->set_hidden (true, this);
		EXPECT_TRUE (visible (false));
		l->set_hidden (false, this);
		ASSERT_TRUE (visible (true));
		/* the filters, set again, leave the kind out again */
		ed->set_visible_marker_types (c.marks, c.ranges);
		EXPECT_TRUE (visible (false));

		ed->set_visible_marker_types (~0u, ~0u);
		session->locations ()->remove (l);
		ASSERT_TRUE (program_fixture::wait_for ([ed, l] { return !ed->find_location_markers (l); }, 5000));
		at += 4 * 48000;
	}

	/* a mark with the scene flag is a plain mark until it has a change to send */
	ed->set_visible_marker_types (~(uint32_t) Editor::SceneMarks, ~0u);
	Location* scene = add (at, at, "scene", Location::Flags (Location::IsMark | Location::IsScene));
	LocationMarkers* sl = shown (scene);
	ASSERT_TRUE (sl);
	program_fixture::iterate_for (50);
	EXPECT_TRUE (sl->start->the_item ().visible ());
	scene->set_scene_change (std::shared_ptr<VELMOR::SceneChange> (new VELMOR::MIDISceneChange (1, 0, 2)));
	EXPECT_TRUE (program_fixture::wait_for ([sl] { return !sl->start->the_item ().visible (); }, 5000)) << "a scene mark, left out by its filter";
	ed->set_visible_marker_types (~0u, ~0u);
	EXPECT_TRUE (sl->start->the_item ().visible ());
	session->locations ()->remove (scene);
	EXPECT_TRUE (program_fixture::wait_for ([ed, scene] { return !ed->find_location_markers (scene); }, 5000));
}

TEST_F (EditorMarkersTest, LabelsGetTheRoomUpToTheNextMarkerElsewhere)
{
	Editor* ed = editor ();
	ed->reset_zoom (480);
	program_fixture::iterate_for (100);
	/* marks at 0, 100, 100 and 200 pixels */
	const samplepos_t px = 480;
	Location* a = add (0, 0, "a", Location::IsMark);
	Location* b = add (100 * px, 100 * px, "b", Location::IsMark);
	Location* c = add (100 * px, 100 * px, "c", Location::IsMark);
	Location* d = add (200 * px, 200 * px, "d", Location::IsMark);
	ASSERT_TRUE (shown (a) && shown (b) && shown (c) && shown (d));
	ed->update_marker_labels ();
	struct Case {
		Location* l;
		double left;
		double right;
	};
	/* the room less the marker's own height; half of it towards a label
	 * that points the same way; none for the second of two labels at one
	 * place (c's), which would be drawn over the first */
	const double unlimited = VelmorCanvas::COORD_MAX;
	const double M = VelmorMarker::marker_height ();
	const Case cases[] = {
		{ a, unlimited, 100 - M },
		{ b, 50 - M, 100 - M },
		{ c, 50 - M, 0 },
		{ d, 50 - M, unlimited },
	};
	for (Case const& k : cases) {
		VelmorMarker* m = ed->find_location_markers (k.l)->start;
		EXPECT_EQ (k.left, m->left_label_limit ()) << m->name ();
		EXPECT_EQ (k.right, m->right_label_limit ()) << m->name ();
	}
}

/* Ranges that start and end at one place (a loop and a punch range made
 * from one selection): one label at each place, on the side it is drawn,
 * with the room up to the other end; a hidden range there takes none. */
TEST_F (EditorMarkersTest, RangesAtOnePlaceShowOneLabelThere)
{
	Editor* ed = editor ();
	ed->reset_zoom (480);
	program_fixture::iterate_for (100);
	/* far beyond the other tests' locations: from 100,000 to 100,100 pixels */
	const samplepos_t px = 480;
	const samplepos_t from = 100000 * px;
	const samplepos_t to = 100100 * px;
	Location* hidden = add (from, to, "hidden", Location::Flags (Location::IsRangeMarker | Location::IsHidden));
	Location* first = add (from, to, "first", Location::IsRangeMarker);
	Location* second = add (from, to, "second", Location::IsRangeMarker);
	ASSERT_TRUE (shown (hidden) && shown (first) && shown (second));
	ASSERT_FALSE (ed->find_location_markers (hidden)->start->the_item ().visible ());
	ed->update_marker_labels ();
	struct Case {
		Location* l;
		bool start;
		double room; /* on the side of its label */
	};
	const double M = VelmorMarker::marker_height ();
	const Case cases[] = {
		{ first, true, 50 - M },
		{ second, true, 0 },
		{ first, false, 50 - M },
		{ second, false, 0 },
	};
	for (Case const& k : cases) {
		VelmorMarker* m = k.start ? ed->find_location_markers (k.l)->start : ed->find_location_markers (k.l)->end;
		EXPECT_EQ (k.room, m->label_on_left () ? m->left_label_limit () : m->right_label_limit ()) << m->name () << (k.start ? " start" : " end");
		EXPECT_EQ (k.room > 0, m->label_width () > 0) << m->name () << (k.start ? " start" : " end");
	}
	for (Location* l : { hidden, first, second }) {
		session->locations ()->remove (l);
	}
}

TEST_F (EditorMarkersTest, LoopAndPunchBands)
{
	Editor* ed = editor ();
	ed->reset_zoom (480);
	Location* loop = add (48000, 96000, "Loop", Location::IsAutoLoop);
	Location* punch = add (144000, 192000, "Punch", Location::IsAutoPunch);
	ASSERT_TRUE (shown (loop) && shown (punch));
	/* the loop band marks the range while loop play is on, not before */
	program_fixture::iterate_for (50);
	EXPECT_FALSE (ed->loop_band ()->visible ());
	session->request_play_loop (true);
	ASSERT_TRUE (program_fixture::wait_for ([ed] { return ed->loop_band ()->visible (); }, 5000));
	EXPECT_EQ (100, ed->loop_band ()->get ().x0);
	EXPECT_EQ (200, ed->loop_band ()->get ().x1);
	session->request_play_loop (false);
	session->request_stop ();
	ASSERT_TRUE (program_fixture::wait_for ([ed] { return !ed->loop_band ()->visible () && !session->transport_rolling (); }, 5000));
	/* the punch band shows while punching in or out */
	EXPECT_FALSE (ed->punch_band ()->visible ());
	session->config.set_punch_in (true);
	ASSERT_TRUE (program_fixture::wait_for ([ed] { return ed->punch_band ()->visible (); }, 5000));
	EXPECT_EQ (300, ed->punch_band ()->get ().x0);
	EXPECT_EQ (VelmorCanvas::COORD_MAX, ed->punch_band ()->get ().x1);
	session->config.set_punch_out (true);
	ASSERT_TRUE (program_fixture::wait_for ([ed] { return ed->punch_band ()->get ().x1 == 400; }, 5000));
	session->config.set_punch_in (false);
	session->config.set_punch_out (false);
	ASSERT_TRUE (program_fixture::wait_for ([ed] { return !ed->punch_band ()->visible (); }, 5000));
	/* out alone: from the left edge to the punch end */
	session->config.set_punch_out (true);
	ASSERT_TRUE (program_fixture::wait_for ([ed] { return ed->punch_band ()->visible (); }, 5000));
	EXPECT_EQ (0, ed->punch_band ()->get ().x0);
	EXPECT_EQ (400, ed->punch_band ()->get ().x1);
	session->config.set_punch_out (false);
	ASSERT_TRUE (program_fixture::wait_for ([ed] { return !ed->punch_band ()->visible (); }, 5000));

	/* both bands cover the rows from their top down, under the rows, and
	 * scroll with them */
	for (VelmorCanvas::Rectangle* band : { ed->loop_band (), ed->punch_band () }) {
		SCOPED_TRACE (band->name);
		VelmorCanvas::Item* group = band->parent ();
		ASSERT_TRUE (group);
		EXPECT_EQ ("global rect group", group->name);
		EXPECT_EQ (ed->get_trackview_group ()->parent (), group->parent ());
		const std::list<VelmorCanvas::Item*>& layers = group->parent ()->items ();
		EXPECT_LT (std::distance (layers.begin (), std::find (layers.begin (), layers.end (), group)),
		           std::distance (layers.begin (), std::find (layers.begin (), layers.end (), (VelmorCanvas::Item*) ed->get_trackview_group ())));
		EXPECT_EQ (0, band->get ().y0);
		EXPECT_EQ (VelmorCanvas::COORD_MAX, band->get ().y1);
	}
	EXPECT_EQ ("loop rect", ed->loop_band ()->name);
	EXPECT_EQ ("punch rect", ed->punch_band ()->name);
	session->locations ()->remove (loop);
	session->locations ()->remove (punch);
}

TEST_F (EditorMarkersTest, SectionMarkersTakeTheColourOfTheirBand)
{
	Editor* ed = editor ();
	ed->reset_zoom (480);
	std::vector<Location*> marks;
	for (int i = 0; i < 4; ++i) {
		marks.push_back (add ((i + 1) * 48000, (i + 1) * 48000, "part " + std::to_string (i), Location::Flags (Location::IsMark | Location::IsSection)));
	}
	for (Location* l : marks) {
		ASSERT_TRUE (shown (l));
	}
	/* three sections between four boundaries, in alternating tints */
	ASSERT_TRUE (program_fixture::wait_for ([ed] { return ed->section_group ()->items ().size () == 3; }, 5000));
	UIConfiguration& ui = UIConfiguration::instance ();
	const char* const names[] = { "arrangement rect alt", "arrangement rect", "arrangement rect alt" };
	ASSERT_NE (ui.color ("location arrangement marker"), ui.color ("arrangement rect"));
	for (int i = 0; i < 3; ++i) {
		SCOPED_TRACE (i);
		VelmorCanvas::Item* band = nullptr;
		for (VelmorCanvas::Item* it : ed->section_group ()->items ()) {
			if (it->name == "section part " + std::to_string (i)) {
				band = it;
			}
		}
		ASSERT_TRUE (band);
		EXPECT_EQ (ed->section_tint (names[i]), dynamic_cast<VelmorCanvas::Rectangle*> (band)->fill_color ());
		EXPECT_EQ (ui.color (names[i]), ed->find_location_markers (marks[i])->start->color ());
	}
	/* a band is its theme colour as it is, alpha and all: the shipped
	 * themes make both a tint, another theme what it gives */
	auto band_of = [ed] (int i) -> VelmorCanvas::Rectangle* {
		for (VelmorCanvas::Item* it : ed->section_group ()->items ()) {
			if (it->name == "section part " + std::to_string (i)) {
				return dynamic_cast<VelmorCanvas::Rectangle*> (it);
			}
		}
		return nullptr;
	};
	const VelmorCanvas::Color shipped[] = { ui.color ("arrangement rect alt"), ui.color ("arrangement rect") };
	for (VelmorCanvas::Color c : shipped) {
		EXPECT_EQ (0x50u, c & 0xff) << std::hex << c;
	}
	/* the sections' markers show that colour whole: their labels stay
	 * readable over the tint */
	for (int i = 0; i < 3; ++i) {
		VelmorCanvas::Rectangle* flag = ed->find_location_markers (marks[i])->start->name_flag ();
		ASSERT_TRUE (flag) << i;
		EXPECT_EQ ((ui.color (names[i]) & 0xffffff00) | 0xff, flag->fill_color ()) << i;
	}
	ui.set_color ("arrangement rect alt", 0x11223344);
	ui.set_color ("arrangement rect", 0x556677ff);
	program_fixture::iterate_for (20);
	for (int i = 0; i < 3; ++i) {
		SCOPED_TRACE (i);
		ASSERT_TRUE (band_of (i));
		EXPECT_EQ (i % 2 ? 0x556677ffu : 0x11223344u, band_of (i)->fill_color ());
	}
	ui.set_color ("arrangement rect alt", shipped[0]);
	ui.set_color ("arrangement rect", shipped[1]);
	program_fixture::iterate_for (20);
	ASSERT_TRUE (band_of (1));
	EXPECT_EQ (shipped[1], band_of (1)->fill_color ());
	/* removing every section leaves the bar empty */
	for (Location* l : marks) {
		session->locations ()->remove (l);
	}
	EXPECT_TRUE (program_fixture::wait_for ([ed] { return ed->section_group ()->items ().empty (); }, 5000));
}

/* A new colour theme repaints the bars, the bands and the line under the
 * rulers, each from its own colour, without rebuilding them. */
TEST_F (EditorMarkersTest, AThemeChangeRepaintsTheBarsAndBands)
{
	Editor* ed = editor ();
	UIConfiguration& ui = UIConfiguration::instance ();
	const std::vector<std::string> aliases = { "meter bar", "tempo bar", "marker bar", "arrangement marker bar", "range marker bar",
		                                   "marker bar separator", "track separator", "transport loop rect" };
	std::map<std::string, std::string> was;
	for (std::string const& a : aliases) {
		ASSERT_TRUE (ui.alias_table ().count (a)) << a;
		was[a] = ui.alias_table ().at (a);
	}
	const VelmorCanvas::Color punch_was = ui.color ("transport punch rect");
	VelmorCanvas::Item* const before[] = { ed->meter_bar_item (), ed->tempo_bar_item (), ed->loop_band (), ed->ruler_separator () };

	const char* const others[] = { "alert:violet", "alert:green" };
	for (char const* other : others) {
		SCOPED_TRACE (other);
		for (std::string const& a : aliases) {
			ui.set_alias (a, other);
		}
		ui.set_color ("transport punch rect", 0x10203040);
		program_fixture::iterate_for (20);
		const VelmorCanvas::Color bar = ui.color_mod (other, "marker bar");
		struct Case {
			char const* what;
			VelmorCanvas::Rectangle* r;
			VelmorCanvas::Color fill;
			VelmorCanvas::Color outline;
		};
		const Case cases[] = {
			{ "meter bar", ed->meter_bar_item (), bar, ui.color (other) },
			{ "marker bar", ed->marker_bar_item (), bar, ui.color (other) },
			{ "arrangement bar", ed->arranger_marker_bar_item (), bar, ui.color (other) },
			{ "range bar", ed->range_marker_bar_item (), bar, ui.color (other) },
			{ "loop band", ed->loop_band (), ui.color_mod (other, "loop rectangle"), ui.color (other) },
			{ "punch band", ed->punch_band (), 0x10203040, 0x10203040 },
		};
		for (Case const& c : cases) {
			ASSERT_TRUE (c.r) << c.what;
			EXPECT_EQ (c.fill, c.r->fill_color ()) << c.what;
			EXPECT_EQ (c.outline, c.r->outline_color ()) << c.what;
		}
		ASSERT_TRUE (ed->tempo_bar_item ());
		EXPECT_EQ (bar, ed->tempo_bar_item ()->fill_color ());
		ASSERT_TRUE (ed->ruler_separator ());
		EXPECT_EQ (ui.color (other), ed->ruler_separator ()->outline_color ());
	}
	/* the same items, repainted */
	VelmorCanvas::Item* const after[] = { ed->meter_bar_item (), ed->tempo_bar_item (), ed->loop_band (), ed->ruler_separator () };
	EXPECT_TRUE (std::equal (std::begin (before), std::end (before), std::begin (after)));
	for (std::string const& a : aliases) {
		ui.set_alias (a, was[a]);
	}
	ui.set_color ("transport punch rect", punch_was);
}

/* The line under the rulers follows their stack: it is the last pixel row
 * of the rulers, where the rows begin. */
TEST_F (EditorMarkersTest, TheRulerSeparatorSitsUnderTheLastRuler)
{
	Editor* ed = editor ();
	ASSERT_TRUE (ed->ruler_separator ());
	EXPECT_EQ ("separator between ruler and main canvas", ed->ruler_separator ()->name);
	Glib::RefPtr<Gtk::ToggleAction> samples = ActionManager::get_toggle_action ("Rulers", "toggle-samples-ruler");
	ASSERT_TRUE (samples);
	const bool was = samples->get_active ();
	for (bool on : { !was, was }) {
		samples->set_active (on);
		program_fixture::iterate_for (20);
		EXPECT_EQ (ed->get_trackview_group ()->parent ()->position ().y, ed->ruler_separator ()->position ().y) << on;
		EXPECT_TRUE (ed->ruler_separator ()->visible ());
	}
}

namespace {

bool
has (std::vector<std::string> const& v, std::string const& s)
{
	return std::find (v.begin (), v.end (), s) != v.end ();
}

Location*
by_name (std::string const& n)
{
	for (Location* l : session->locations ()->list ()) {
		if (l->name () == n) {
			return l;
		}
	}
	return nullptr;
}

} // namespace

TEST_F (EditorMarkersTest, MenusFitTheLocation)
{
	Editor* ed = editor ();
	struct Case {
		const char* name;
		Location::Flags flags;
		std::vector<std::string> with;
		std::vector<std::string> without;
	};
	const Case cases[] = {
		{ "plain", Location::IsMark, { "Move Playhead to Marker", "Create Range to Next Marker", "Promote to Time Origin", "Rename...", "Lock", "Arrangement Boundary", "Remove" }, { "Play Range" } },
		{ "cue", Location::Flags (Location::IsMark | Location::IsCueMarker), { "Set Cue:", "Move Playhead to Marker", "Remove" }, { "Create Range to Next Marker", "Promote to Time Origin", "Rename...", "Lock" } },
		{ "cd", Location::Flags (Location::IsMark | Location::IsCDMarker), { "Rename...", "Remove" }, { "Arrangement Boundary" } },
		{ "range", Location::IsRangeMarker, { "Play Range", "Loop Range", "Hide Range", "Rename Range...", "Remove Range", "Zoom to Range", "Loudness Assistant...", "Export Range...", "Promote to Time Origin", "Separate Regions in Range", "Select All in Range", "Select Range" }, { "Lock" } },
		{ "Loop", Location::IsAutoLoop, { "Play Range", "Remove Range" }, { "Hide Range", "Rename Range..." } },
		{ "session", Location::IsSessionRange, { "Play Range", "Zoom to Range", "Promote to Time Origin", "Separate Regions in Range", "Select All in Range" }, { "Hide Range", "Rename Range...", "Remove Range" } },
	};
	samplepos_t at = 48000;
	for (Case const& c : cases) {
		const bool mark = c.flags & Location::IsMark;
		Location* l = add (at, mark ? at : at + 48000, c.name, c.flags);
		ASSERT_TRUE (shown (l)) << c.name;
		Gtk::Menu* m = mark ? ed->build_marker_menu (l)
		                    : ed->build_range_marker_menu (l, l->is_auto_loop () || l->is_auto_punch (), l->is_session_range ());
		const std::vector<std::string> labels = Editor::menu_labels (m);
		for (std::string const& w : c.with) {
			EXPECT_TRUE (has (labels, w)) << c.name << ": " << w;
		}
		for (std::string const& w : c.without) {
			EXPECT_FALSE (has (labels, w)) << c.name << ": " << w;
		}
		EXPECT_EQ ("VelmorContextMenu", m->get_name ());
		at += 3 * 48000;
	}
	/* a section's boundary item is checked, building the menu changes nothing */
	Location* s = add (at, at, "sec", Location::Flags (Location::IsMark | Location::IsSection));
	ASSERT_TRUE (shown (s));
	Gtk::Menu* m = ed->build_marker_menu (s);
	bool checked = false;
	for (Gtk::MenuItem& i : m->items ()) {
		Gtk::CheckMenuItem* ci = dynamic_cast<Gtk::CheckMenuItem*> (&i);
		Gtk::Label* lab = dynamic_cast<Gtk::Label*> (i.get_child ());
		if (ci && lab && lab->get_text () == "Arrangement Boundary") {
			checked = ci->get_active ();
		}
	}
	EXPECT_TRUE (checked);
	EXPECT_TRUE (s->is_section ());
}

TEST_F (EditorMarkersTest, MarkerCommandsAreUndoSteps)
{
	Editor* ed = editor ();
	Location* r = add (48000, 96000, "take", Location::IsRangeMarker);
	Location* m = add (192000, 192000, "last", Location::IsMark);
	ASSERT_TRUE (shown (r) && shown (m));
	const uint32_t depth = session->undo_depth ();

	/* the end marker of a range moves its end to the playhead */
	session->request_locate (144000);
	ASSERT_TRUE (program_fixture::wait_for ([] { return session->audible_sample () == 144000 && !session->locate_pending (); }, 5000));
	ed->set_marker_menu_marker (ed->find_location_markers (r)->end);
	ed->marker_menu_set_from_playhead ();
	EXPECT_EQ (48000, r->start ().samples ());
	EXPECT_EQ (144000, r->end ().samples ());
	EXPECT_EQ (depth + 1, session->undo_depth ());

	/* no mark follows the last one: no range */
	ASSERT_TRUE (program_fixture::wait_for ([ed, m] { return ed->find_location_markers (m) != nullptr; }, 5000));
	ed->set_marker_menu_marker (ed->find_location_markers (m)->start);
	const size_t n = session->locations ()->list ().size ();
	ed->marker_menu_range_to_next ();
	EXPECT_EQ (n, session->locations ()->list ().size ());
	EXPECT_EQ (depth + 1, session->undo_depth ());

	/* lock and remove, each a step */
	ed->toggle_marker_menu_lock ();
	EXPECT_TRUE (m->locked ());
	EXPECT_EQ (depth + 2, session->undo_depth ());
	ed->marker_menu_remove ();
	ASSERT_TRUE (program_fixture::wait_for ([] { return by_name ("last") == nullptr; }, 5000));
	EXPECT_EQ (depth + 3, session->undo_depth ());
	ed->undo ();
	ASSERT_TRUE (by_name ("last"));
	EXPECT_TRUE (by_name ("last")->locked ());
	ed->undo ();
	ed->undo ();
	ASSERT_TRUE (by_name ("take"));
	EXPECT_EQ (96000, by_name ("take")->end ().samples ());
	EXPECT_FALSE (by_name ("last")->locked ());
	EXPECT_EQ (depth, session->undo_depth ());

	/* a cue marker takes another cue, as a step */
	Location* cue = add (240000, 240000, "cue", Location::Flags (Location::IsMark | Location::IsCueMarker));
	ASSERT_TRUE (shown (cue));
	ed->set_marker_menu_marker (ed->find_location_markers (cue)->start);
	ed->marker_menu_change_cue (3);
	EXPECT_EQ (3, cue->cue_id ());
	EXPECT_EQ (depth + 1, session->undo_depth ());
	ed->undo ();
	ASSERT_TRUE (by_name ("cue"));
	EXPECT_EQ (0, by_name ("cue")->cue_id ());
}

TEST_F (EditorMarkersTest, LocationDialogRenames)
{
	struct Title {
		Location::Flags flags;
		bool edit;
		const char* title;
	};
	const Title titles[] = {
		{ Location::IsMark, false, "Rename Marker" },
		{ Location::IsMark, true, "Edit Marker" },
		{ Location::Flags (Location::IsMark | Location::IsCDMarker), false, "Rename Range" },
		{ Location::IsRangeMarker, true, "Edit Range" },
		{ Location::Flags (Location::IsMark | Location::IsSection), false, "Rename Arrangement Section" },
	};
	for (Title const& t : titles) {
		Location l (*session, timepos_t ((samplepos_t) 0), timepos_t ((samplepos_t) 0), "x", t.flags);
		EXPECT_EQ (t.title, LocationEditDialog::title_for (l, t.edit));
	}

	Location* l = add (48000, 48000, "old", Location::IsMark);
	ASSERT_TRUE (shown (l));
	const uint32_t depth = session->undo_depth ();
	{
		LocationEditDialog d (*session, *l, false);
		EXPECT_EQ ("old", d.entry ().get_text ());
		d.entry ().set_text ("  new name  ");
		d.apply (true);
	}
	EXPECT_EQ ("new name", l->name ());
	EXPECT_EQ (depth + 1, session->undo_depth ());
	ASSERT_TRUE (program_fixture::wait_for ([l] { return editor ()->find_location_markers (l)->start->name () == "new name"; }, 5000));
	/* without a step: the session is dirty, the history unchanged */
	session->save_state ("");
	{
		LocationEditDialog d (*session, *l, true);
		d.entry ().set_text ("quiet");
		d.apply (false);
	}
	EXPECT_EQ ("quiet", l->name ());
	EXPECT_EQ (depth + 1, session->undo_depth ());
	EXPECT_TRUE (session->dirty ());
	editor ()->undo ();
	ASSERT_TRUE (by_name ("old"));
}

/* The edit dialog holds the MIDI scene change, shown from 1 and stored
 * from 0: the spinners start at the location's values (at 1 without one)
 * and take input only while "Use scene change" is on; a changed value
 * makes the accept button sensitive; accepting with the check off takes
 * the scene change away; undo brings it back. The rename dialog has no
 * scene change. */
TEST_F (EditorMarkersTest, LocationDialogEditsTheSceneChange)
{
	Location* l = add (72000, 72000, "scene", Location::IsMark);
	ASSERT_TRUE (shown (l));
	const uint32_t depth = session->undo_depth ();
	auto midi = [] (Location* x) { return std::dynamic_pointer_cast<VELMOR::MIDISceneChange> (x->scene_change ()); };
	{
		LocationEditDialog d (*session, *l, true);
		EXPECT_EQ (1, d.program_spinner ().get_value_as_int ());
		EXPECT_EQ (1, d.bank_spinner ().get_value_as_int ());
		EXPECT_EQ (1, d.channel_spinner ().get_value_as_int ());
		EXPECT_FALSE (d.use_scene_change_button ().get_active ());
		EXPECT_FALSE (d.program_spinner ().is_sensitive ());
		d.use_scene_change_button ().set_active (true);
		EXPECT_TRUE (d.channel_spinner ().is_sensitive ());
		d.set_response_sensitive (Gtk::RESPONSE_ACCEPT, false);
		d.program_spinner ().set_value (5);
		d.channel_spinner ().set_value (10);
		/* the accept button follows a changed value */
		Gtk::Widget* accept = d.get_widget_for_response (Gtk::RESPONSE_ACCEPT);
		ASSERT_TRUE (accept);
		EXPECT_EQ ("Edit", static_cast<Gtk::Button*> (accept)->get_label ());
		EXPECT_TRUE (accept->is_sensitive ());
		d.apply (true);
	}
	ASSERT_TRUE (midi (l));
	EXPECT_EQ (4, midi (l)->program ());
	EXPECT_EQ (0, midi (l)->bank ());
	EXPECT_EQ (9, midi (l)->channel ());
	EXPECT_EQ (depth + 1, session->undo_depth ());
	{
		LocationEditDialog d (*session, *l, true);
		EXPECT_EQ (5, d.program_spinner ().get_value_as_int ());
		EXPECT_EQ (10, d.channel_spinner ().get_value_as_int ());
		EXPECT_TRUE (d.use_scene_change_button ().get_active ());
		EXPECT_TRUE (d.program_spinner ().is_sensitive ());
		d.use_scene_change_button ().set_active (false);
		d.apply (true);
	}
	EXPECT_FALSE (l->scene_change ());
	{
		/* renaming leaves it alone, and shows none of it */
		l->set_scene_change (std::shared_ptr<VELMOR::SceneChange> (new VELMOR::MIDISceneChange (2, 3, 4)));
		LocationEditDialog d (*session, *l, false);
		EXPECT_FALSE (d.program_spinner ().get_parent ());
		d.apply (false);
		ASSERT_TRUE (midi (l));
		EXPECT_EQ (4, midi (l)->program ());
		l->set_scene_change (std::shared_ptr<VELMOR::SceneChange> ());
	}
	/* the undo of the removal brings it back, on the location as it was saved */
	editor ()->undo ();
	Location* back = by_name ("scene");
	ASSERT_TRUE (back);
	ASSERT_TRUE (midi (back));
	EXPECT_EQ (4, midi (back)->program ());
	EXPECT_EQ (9, midi (back)->channel ());
}

TEST_F (EditorMarkersTest, RulerMenuMakesRangesAtThePosition)
{
	Editor* ed = editor ();
	const samplepos_t page8 = ed->current_page_samples () / 8;
	Gtk::Menu* m = ed->build_ruler_menu (timepos_t ((samplepos_t) 96000));
	const std::vector<std::string> labels = Editor::menu_labels (m);
	EXPECT_EQ ((std::vector<std::string> { "New Loop Range", "New Punch Range", "New Range" }), labels);
	const uint32_t depth = session->undo_depth ();
	/* "New Range": a named range from there, an eighth of the page long */
	m->items ()[2].activate ();
	Location* r = by_name ("range");
	if (!r) {
		for (Location* l : session->locations ()->list ()) {
			if (l->is_range_marker ()) {
				r = l;
			}
		}
	}
	ASSERT_TRUE (r);
	EXPECT_EQ (96000, r->start ().samples ());
	EXPECT_EQ (96000 + page8, r->end ().samples ());
	EXPECT_EQ (depth + 1, session->undo_depth ());
	/* "New Loop Range" */
	ed->build_ruler_menu (timepos_t ((samplepos_t) 48000))->items ()[0].activate ();
	ASSERT_TRUE (session->locations ()->auto_loop_location ());
	EXPECT_EQ (48000, session->locations ()->auto_loop_location ()->start ().samples ());
}

/* Ranges from the keyboard with the edit point at the playhead: "start-range"
 * opens one at the playhead running four hours on (every lane selected when
 * none is), "finish-range" keeps its start and ends it at the playhead. The
 * loop jumps can be used only while there is a loop range. */
TEST_F (EditorMarkersTest, KeyboardRangesAndLoopJumps)
{
	Editor* ed = editor ();
	ed->set_edit_point_preference (Editing::EditAtPlayhead);
	ed->set_snap_mode (Editing::SnapOff);
	ed->get_selection ().clear ();
	auto locate_to = [] (samplepos_t s) {
		session->request_locate (s);
		return program_fixture::wait_for ([s] { return session->audible_sample () == s && !session->locate_pending (); }, 5000);
	};
	auto run = [] (char const* name) {
		Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Common", name, false);
		ASSERT_TRUE (a) << name;
		a->activate ();
	};
	const samplepos_t sr = session->sample_rate ();

	struct Step {
		char const* action;
		samplepos_t playhead;
		samplepos_t start, end; /* the time selection after it */
	};
	const Step steps[] = {
		{ "start-range", 48000, 48000, 48000 + sr * 14400 },
		{ "finish-range", 96000, 48000, 96000 },
		/* a new start after the old end: open-ended again */
		{ "start-range", 120000, 120000, 120000 + sr * 14400 },
		/* a start before the old end keeps that end */
		{ "start-range", 24000, 24000, 120000 + sr * 14400 },
		{ "finish-range-from-playhead", 72000, 24000, 72000 },
		/* finished before its start: the range between the two */
		{ "start-range", 96000, 96000, 96000 + sr * 14400 },
		{ "finish-range", 48000, 48000, 96000 },
	};
	for (Step const& s : steps) {
		ASSERT_TRUE (locate_to (s.playhead)) << s.action;
		run (s.action);
		ASSERT_FALSE (ed->get_selection ().time.empty ()) << s.action;
		EXPECT_EQ (s.start, ed->get_selection ().time.start_sample ()) << s.action << " at " << s.playhead;
		EXPECT_EQ (s.end, ed->get_selection ().time.end_sample ()) << s.action << " at " << s.playhead;
	}

	Glib::RefPtr<Gtk::Action> to_start = ActionManager::get_action ("Common", "jump-to-loop-start", false);
	ASSERT_TRUE (to_start);
	Location* loop = session->locations ()->auto_loop_location ();
	if (loop) {
		session->locations ()->remove (loop);
	}
	ASSERT_TRUE (program_fixture::wait_for ([to_start] { return !to_start->get_sensitive (); }, 5000));
	loop = new Location (*session, timepos_t ((samplepos_t) 48000), timepos_t ((samplepos_t) 144000), "Loop", Location::IsAutoLoop);
	session->locations ()->add (loop);
	ASSERT_TRUE (program_fixture::wait_for ([to_start] { return to_start->get_sensitive (); }, 5000));
	ASSERT_TRUE (locate_to (0));
	run ("jump-to-loop-end");
	EXPECT_TRUE (program_fixture::wait_for ([] { return session->audible_sample () == 144000 && !session->locate_pending (); }, 5000));
	ed->get_selection ().clear ();
}

/* The bar filters are radio actions with their labels: activating one sets
 * its filter, shows and hides the markers by kind and is announced once
 * (the action switched off changes nothing); the ruler menu's items are
 * those actions. */
TEST_F (EditorMarkersTest, FilterActionsSetTheBarFilters)
{
	Editor* ed = editor ();
	Location* cue = add (48000, 48000, "a cue", Location::Flags (Location::IsMark | Location::IsCueMarker));
	Location* cd_cue = add (96000, 96000, "cd cue", Location::Flags (Location::IsMark | Location::IsCDMarker | Location::IsCueMarker));
	Location* plain = add (144000, 144000, "plain", Location::IsMark);
	Location* scene = add (192000, 192000, "scene", Location::Flags (Location::IsMark | Location::IsScene));
	scene->set_scene_change (std::shared_ptr<VELMOR::SceneChange> (new VELMOR::MIDISceneChange (1, 2, 3)));
	/* the scene flag with no change to send is a plain location marker */
	Location* bare_scene = add (216000, 216000, "bare scene", Location::Flags (Location::IsMark | Location::IsScene));
	Location* named = add (240000, 288000, "named", Location::IsRangeMarker);
	for (Location* l : { cue, cd_cue, plain, scene, bare_scene, named }) {
		ASSERT_TRUE (shown (l)) << l->name ();
	}
	int marks_changed = 0, ranges_changed = 0;
	sigc::connection c1 = ed->VisibleMarkerTypesChanged.connect ([&marks_changed] () { ++marks_changed; });
	sigc::connection c2 = ed->VisibleRangeTypesChanged.connect ([&ranges_changed] () { ++ranges_changed; });
	auto visible = [ed] (Location* l) { return ed->find_location_markers (l)->start->the_item ().visible (); };

	struct Case {
		const char* action;
		const char* label;
		bool marks; /* a marker filter, else a range filter */
		uint32_t value;
		bool cue, cd_cue, plain, scene, bare_scene, named;
	};
	const Case cases[] = {
		{ "show-cue-markers", "Only Cue Markers", true, Editor::CueMarks, true, false, false, false, false, true },
		/* a CD marker that is a cue too counts as a CD marker */
		{ "show-cd-markers", "Only CD Markers", true, Editor::CDMarks, false, true, false, false, false, true },
		{ "show-location-markers", "Only Location Markers", true, Editor::LocationMarks, false, false, true, false, true, true },
		{ "show-scene-markers", "Only Scene Markers", true, Editor::SceneMarks, false, false, false, true, false, true },
		{ "show-all-markers", "All Markers", true, 15, true, true, true, true, true, true },
		{ "show-loop-range", "Only Loop Range", false, Editor::LoopRange, true, true, true, true, true, false },
		{ "show-other-ranges", "Only Named Ranges", false, Editor::OtherRange, true, true, true, true, true, true },
		{ "show-punch-range", "Only Punch Range", false, Editor::PunchRange, true, true, true, true, true, false },
		{ "show-session-range", "Only Session Range", false, Editor::SessionRange, true, true, true, true, true, false },
		{ "show-all-ranges", "All Ranges", false, 15, true, true, true, true, true, true },
	};
	for (Case const& c : cases) {
		Glib::RefPtr<Gtk::RadioAction> a = ActionManager::get_radio_action ("Rulers", c.action, false);
		ASSERT_TRUE (a) << c.action;
		EXPECT_EQ (c.label, std::string (a->property_label ().get_value ())) << c.action;
		const int m0 = marks_changed, r0 = ranges_changed;
		a->activate ();
		program_fixture::iterate_for (20);
		EXPECT_TRUE (a->get_active ()) << c.action;
		EXPECT_EQ (c.value, c.marks ? ed->visible_marker_types () : ed->visible_range_types ()) << c.action;
		EXPECT_EQ (c.marks ? m0 + 1 : m0, marks_changed) << c.action;
		EXPECT_EQ (c.marks ? r0 : r0 + 1, ranges_changed) << c.action;
		EXPECT_EQ (c.cue, visible (cue)) << c.action;
		EXPECT_EQ (c.cd_cue, visible (cd_cue)) << c.action;
		EXPECT_EQ (c.plain, visible (plain)) << c.action;
		EXPECT_EQ (c.scene, visible (scene)) << c.action;
		EXPECT_EQ (c.bare_scene, visible (bare_scene)) << c.action;
		EXPECT_EQ (c.named, visible (named)) << c.action;
	}

	/* the ruler menu's "Only Cue Markers" is the action */
	Gtk::Menu* menu = ed->build_ruler_context_menu (timepos_t ((samplepos_t) 0), MarkerBarItem);
	Gtk::Menu* shows = nullptr;
	for (Gtk::MenuItem& i : menu->items ()) {
		if (i.get_label () == "Show Locations...") {
			shows = i.get_submenu ();
		}
	}
	ASSERT_TRUE (shows);
	std::vector<std::string> labels;
	Gtk::MenuItem* only_cues = nullptr;
	for (Gtk::MenuItem& i : shows->items ()) {
		labels.push_back (i.get_label ());
		if (i.get_label () == "Only Cue Markers") {
			only_cues = &i;
		}
	}
	EXPECT_EQ ((std::vector<std::string> { "All Markers", "Only Cue Markers", "Only CD Markers", "Only Scene Markers", "Only Location Markers" }), labels);
	ASSERT_TRUE (only_cues);
	const int m0 = marks_changed;
	only_cues->activate ();
	program_fixture::iterate_for (20);
	EXPECT_TRUE (ActionManager::get_radio_action ("Rulers", "show-cue-markers", false)->get_active ());
	EXPECT_EQ ((uint32_t) Editor::CueMarks, ed->visible_marker_types ());
	EXPECT_EQ (m0 + 1, marks_changed);
	EXPECT_FALSE (visible (plain));

	ActionManager::get_radio_action ("Rulers", "show-all-markers", false)->activate ();
	c1.disconnect ();
	c2.disconnect ();
	for (Location* l : { cue, cd_cue, plain, scene, bare_scene, named }) {
		session->locations ()->remove (l);
	}
}

/* The two corners on the time rulers follow the selection's extents; no
 * selection hides them and disables the section paste actions; a time
 * selection ending at zero leaves the end corner where it was; the option
 * "show-selection-marker" and the time rulers decide whether they show at
 * all; dragging a corner moves that edge of the selection, and Escape puts
 * it back. */
TEST_F (EditorMarkersTest, SelectionMarkersFollowTheSelection)
{
	Editor* ed = editor ();
	ASSERT_TRUE (ed->selection_start_marker () && ed->selection_end_marker ());
	EXPECT_EQ ("Canvas Selection Ruler", ed->selection_ruler_group ()->name);
	EXPECT_EQ (VelmorMarker::SelectionStart, ed->selection_start_marker ()->type ());
	EXPECT_EQ (VelmorMarker::SelectionEnd, ed->selection_end_marker ()->type ());
	EXPECT_EQ ("", ed->selection_start_marker ()->name ());
	Selection& sel = ed->get_selection ();
	auto paste_section_sensitive = [] () {
		Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Editor", "cut-paste-section", false);
		return !a || a->get_sensitive ();
	};

	sel.clear_time (true);
	sel.clear_regions ();
	program_fixture::iterate_for (20);
	EXPECT_FALSE (ed->selection_start_marker ()->the_item ().visible ());
	EXPECT_FALSE (ed->selection_end_marker ()->the_item ().visible ());
	if (ActionManager::get_action ("Editor", "cut-paste-section", false)) {
		EXPECT_FALSE (paste_section_sensitive ());
	}

	sel.set (timepos_t ((samplepos_t) 48000), timepos_t ((samplepos_t) 144000));
	program_fixture::iterate_for (20);
	EXPECT_TRUE (ed->selection_start_marker ()->the_item ().visible ());
	EXPECT_TRUE (ed->selection_end_marker ()->the_item ().visible ());
	EXPECT_EQ (48000, ed->selection_start_marker ()->position ().samples ());
	EXPECT_EQ (144000, ed->selection_end_marker ()->position ().samples ());
	EXPECT_TRUE (paste_section_sensitive ());
	const double spp = ed->samples_per_pixel ();
	EXPECT_NEAR (48000 / spp, ed->selection_start_marker ()->the_item ().position ().x, 1.0);

	/* shown over the time rulers only, and only with the option on */
	struct Case {
		bool option;
		bool time_ruler;
		bool shown;
	};
	const Case cases[] = { { true, true, true }, { false, true, false }, { true, false, false } };
	std::vector<bool> was;
	for (int r = 0; r < Editor::RulerCount; ++r) {
		was.push_back (ed->ruler_visible ((Editor::RulerRow) r));
	}
	for (Case const& c : cases) {
		UIConfiguration::instance ().set_show_selection_marker (c.option);
		for (Editor::RulerRow r : { Editor::RulerMinsec, Editor::RulerTimecode, Editor::RulerSamples, Editor::RulerBBT }) {
			ed->ruler_action (r)->set_active (c.time_ruler && r == Editor::RulerTimecode);
		}
		program_fixture::iterate_for (20);
		EXPECT_EQ (c.shown, ed->selection_ruler_group ()->visible ()) << c.option << c.time_ruler;
		if (c.shown) {
			/* inside the timecode ruler */
			const double y = ed->selection_ruler_group ()->position ().y;
			EXPECT_GE (y, ed->ruler_row_y (Editor::RulerTimecode));
			EXPECT_LT (y, ed->ruler_row_y (Editor::RulerTimecode) + Editor::timebar_height);
		}
	}
	UIConfiguration::instance ().set_show_selection_marker (true);
	for (int r = 0; r < Editor::RulerCount; ++r) {
		ed->ruler_action ((Editor::RulerRow) r)->set_active (was[r]);
	}
	ed->ruler_action (Editor::RulerTimecode)->set_active (true);
	program_fixture::iterate_for (20);

	/* dragging the end corner right moves the end; Escape puts it back */
	VelmorCanvas::Container& end = ed->selection_end_marker ()->the_item ();
	const VelmorCanvas::Duple p = end.item_to_window (VelmorCanvas::Duple (-2, 2));
	auto send = [ed] (GdkEventType t, double x, double y) {
		GdkEvent ev = {};
		ev.type = t;
		if (t == GDK_MOTION_NOTIFY) {
			ev.motion.x = x;
			ev.motion.y = y;
			ev.motion.state = GDK_BUTTON1_MASK;
			ev.motion.time = 2000;
		} else {
			ev.button.x = x;
			ev.button.y = y;
			ev.button.button = 1;
			ev.button.time = 2000;
			ev.button.state = t == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
		}
		ed->get_canvas ()->handle_event (&ev);
	};
	ed->set_snap_mode (Editing::SnapOff);
	for (int pass = 0; pass < 2; ++pass) {
		send (GDK_BUTTON_PRESS, p.x, p.y);
		for (int i = 1; i <= 4; ++i) {
			send (GDK_MOTION_NOTIFY, p.x + 25 * i, p.y);
		}
		if (pass == 0) {
			ed->escape ();
			send (GDK_BUTTON_RELEASE, p.x + 100, p.y);
			program_fixture::iterate_for (20);
			EXPECT_EQ (48000, sel.time.start_time ().samples ());
			EXPECT_EQ (144000, sel.time.end_time ().samples ());
		} else {
			send (GDK_BUTTON_RELEASE, p.x + 100, p.y);
			program_fixture::iterate_for (20);
			EXPECT_EQ (48000, sel.time.start_time ().samples ());
			/* the press was two pixels before the corner */
			EXPECT_NEAR (144000 + 98 * spp, sel.time.end_time ().samples (), spp);
			EXPECT_EQ (sel.time.end_time (), ed->selection_end_marker ()->position ());
		}
	}
	sel.clear_time (true);
	program_fixture::iterate_for (20);
	EXPECT_FALSE (ed->selection_start_marker ()->the_item ().visible ());
}

/* ---- the marker item itself */

namespace {

/* a marker of that kind on the location bar at 100 pixels, shown */
std::unique_ptr<VelmorMarker>
marker_of (VelmorMarker::Type t, std::string const& name = "Marker")
{
	Editor* ed = editor ();
	const timepos_t at ((samplepos_t) (100 * ed->samples_per_pixel ()));
	std::unique_ptr<VelmorMarker> m (new VelmorMarker (*ed, *ed->location_marker_group (), "location marker", name, t, at));
	m->show ();
	return m;
}

/* the x of the shape's points, in the marker's own coordinates (0 at its position) */
std::vector<double>
xs_of (VelmorMarker const& m)
{
	std::vector<double> v;
	const VelmorCanvas::Duple o = m.the_item ().canvas_origin ();
	for (VelmorCanvas::Duple const& p : m.mark ().get ()) {
		v.push_back (m.mark ().item_to_canvas (p).x - o.x);
	}
	return v;
}

} // namespace

/* Each kind has its shape, standing at the position where the kind says:
 * a mark's pin by its tip, a range start's and end's triangle by its flat
 * side, tempo's house by its apex, the selection's corners by their
 * upright; only some kinds carry a flag behind their label, and only a
 * cue marker is a circle. */
TEST_F (EditorMarkersTest, EachKindHasItsShapeAtThePosition)
{
	const double s = UIConfiguration::instance ().get_ui_scale ();
	const double H = VelmorMarker::marker_height () - 0.5;
	const double W6 = std::max (std::rint (6 * s), 2.0);
	const double W3 = std::max (std::rint (3 * s), 1.0);
	const double W5 = std::max (std::rint (5 * s), 1.0);
	const double W10 = std::max (std::rint (10 * s), 2.0);
	ASSERT_EQ (std::floor (editor ()->timebar_height) - 2, VelmorMarker::marker_height ());
	struct Case {
		VelmorMarker::Type type;
		std::vector<double> xs; /* the shape's points' x from the position */
		double tip_y;          /* the y of the point that stands at x 0, -1: none asked */
		bool flag;
		bool circle;
	};
	const Case cases[] = {
		{ VelmorMarker::Mark, { -3 * s, W6 - 3 * s, W6 - 3 * s, W3 - 3 * s, -3 * s, -3 * s }, -1, true, false },
		{ VelmorMarker::Tempo, { W5 - 5 * s, W10 - 5 * s, W10 - 5 * s, -5 * s, -5 * s, W5 - 5 * s }, 0, false, false },
		{ VelmorMarker::RangeStart, { 0, W6 + 0.5, 0, 0 }, -1, true, false },
		{ VelmorMarker::LoopEnd, { 0, 0, -W6, 0 }, -1, true, false },
		{ VelmorMarker::ArrangementSection, { 0, W6 + 0.5, 0, 0 }, -1, true, false },
		{ VelmorMarker::RegionCueMark, { -3 * s, W6 - 3 * s, W6 - 3 * s, W3 - 3 * s, -3 * s, -3 * s }, -1, false, false },
		{ VelmorMarker::SelectionStart, { 0, 0.75 * H, 0, 0 }, -1, false, false },
		{ VelmorMarker::SelectionEnd, { -0.75 * H, 0, 0, -0.75 * H }, -1, false, false },
		{ VelmorMarker::CueMark, { s - H / 2, H - 2 * s - H / 2, H - 2 * s - H / 2, s - H / 2, s - H / 2 }, -1, true, true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.type);
		std::unique_ptr<VelmorMarker> m = marker_of (c.type);
		const std::vector<double> xs = xs_of (*m);
		ASSERT_EQ (c.xs.size (), xs.size ());
		for (size_t i = 0; i < xs.size (); ++i) {
			EXPECT_NEAR (c.xs[i], xs[i], 1e-9) << "point " << i;
		}
		EXPECT_EQ (c.flag, m->name_flag () != nullptr);
		EXPECT_EQ (c.circle, m->circle ().visible ());
		EXPECT_EQ (!c.circle, m->mark ().visible ());
		EXPECT_EQ (m.get (), m->mark ().get_data ("marker"));
		EXPECT_EQ (m.get (), m->the_item ().get_data ("marker"));
		/* the group's origin is the position, at the editor's zoom */
		EXPECT_DOUBLE_EQ (100.0, m->the_item ().position ().x);
	}
	/* a mark's tip stands at the position */
	std::unique_ptr<VelmorMarker> mark = marker_of (VelmorMarker::Mark);
	EXPECT_NEAR (0.0, xs_of (*mark)[3], 1.5);
}

/* The label beside the shape, with its flag behind it: an end's on the
 * left of its position, the flag running to the flat side; a room smaller
 * than the mark leaves no label; names are the tooltips. */
TEST_F (EditorMarkersTest, LabelsAndFlagsKeepToTheirRoom)
{
	const double p = std::max (std::rint (2.0 * UIConfiguration::instance ().get_ui_scale ()), 2.0);
	std::unique_ptr<VelmorMarker> end = marker_of (VelmorMarker::RangeEnd, "Outro");
	ASSERT_TRUE (end->label_on_left ());
	ASSERT_TRUE (end->name_flag ());
	const double w = end->label_width ();
	ASSERT_GT (w, 0);
	/* left of its tip, a margin wider than its text; the flag from a
	 * margin before it to the flat side at the position */
	const double shift = -xs_of (*end)[2];
	EXPECT_NEAR (-(w + p) - shift, end->label_x (), 1.0);
	const VelmorCanvas::Rect flag = end->name_flag ()->get ();
	EXPECT_NEAR (end->label_x () + shift - p, flag.x0, 1.0);
	EXPECT_NEAR (shift, flag.x1, 1.0);
	EXPECT_EQ ("Outro", end->mark ().tooltip ());
	EXPECT_EQ ("Outro", end->label ().tooltip ());
	end->set_name ("Outro", "the end of it");
	EXPECT_EQ ("the end of it", end->label ().tooltip ());

	/* a room smaller than the marker's height: no label; the flag stays */
	end->set_left_label_limit (VelmorMarker::marker_height () - 1);
	EXPECT_FALSE (end->label ().visible ());
	EXPECT_EQ (0, end->label_width ());
	EXPECT_EQ (flag.x0, end->name_flag ()->get ().x0);
	/* a small room cuts the label */
	end->set_left_label_limit (VelmorMarker::marker_height () + 10);
	EXPECT_TRUE (end->label ().visible ());
	EXPECT_LE (end->label_width (), 10.0);

	std::unique_ptr<VelmorMarker> start = marker_of (VelmorMarker::RangeStart, "Intro");
	EXPECT_GT (start->label_x (), 0);
	EXPECT_EQ (start->label ().text (), "Intro");
	/* the tempo map's markers show no tooltip */
	std::unique_ptr<VelmorMarker> quiet (new VelmorMarker (*editor (), *editor ()->location_marker_group (), "tempo marker", "120", VelmorMarker::Tempo,
	                                                       timepos_t (), false, nullptr, false));
	EXPECT_TRUE (quiet->mark ().tooltip ().empty ());
	EXPECT_FALSE (quiet->name_flag ());
}

/* A cue marker shows its cue's letter in its circle; the cue that stops
 * all cues is a square without a letter. */
TEST_F (EditorMarkersTest, CueMarkersShowTheirCue)
{
	struct Case {
		int32_t cue;
		const char* text;
		bool circle;
	};
	const Case cases[] = {
		{ 0, "A", true },
		{ 2, "C", true },
		{ INT32_MAX, "", false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.cue);
		std::unique_ptr<VelmorMarker> m = marker_of (VelmorMarker::CueMark, "cue");
		m->set_cue_index (c.cue);
		m->set_name ("cue");
		EXPECT_EQ (c.text, m->label ().text ());
		EXPECT_EQ (c.circle, m->circle ().visible ());
		EXPECT_EQ (!c.circle, m->mark ().visible ());
		EXPECT_FALSE (m->name_flag ()->visible ());
	}
	/* a session's cue location shows its own cue */
	Location* l = new Location (*session, timepos_t (480000), timepos_t (480000), "cue B", Location::Flags (Location::IsMark | Location::IsCueMarker), 1);
	session->locations ()->add (l);
	LocationMarkers* lam = shown (l);
	ASSERT_TRUE (lam);
	EXPECT_EQ ("B", lam->start->label ().text ());
	session->locations ()->remove (l);
}

/* The editor's cue command flips only whether cue markers trigger their cues,
 * and the session's option tells its watchers each time. */
TEST_F (EditorMarkersTest, CueCommandFlipsFollowingCuesAndTellsOfIt)
{
	const VELMOR::CueBehavior was = session->config.get_cue_behavior ();
	int told = 0;
	ZELT::ScopedConnection c;
	session->config.ParameterChanged.connect_same_thread (c, [&told] (std::string const& p) { told += p == "cue-behavior"; });
	editor ()->toggle_cue_behavior ();
	EXPECT_EQ ((int) was ^ VELMOR::FollowCues, (int) session->config.get_cue_behavior ());
	EXPECT_EQ (1, told);
	editor ()->toggle_cue_behavior ();
	EXPECT_EQ ((int) was, (int) session->config.get_cue_behavior ());
	EXPECT_EQ (2, told);
}

/* The line: while the marker is shown and either selected or asked to show
 * it; down the whole canvas from its top unless given a height; a press on
 * it is the marker's. */
TEST_F (EditorMarkersTest, TheLineFollowsSelectionAndShowing)
{
	Editor* ed = editor ();
	std::unique_ptr<VelmorMarker> m = marker_of (VelmorMarker::Mark);
	EXPECT_FALSE (m->line ());
	m->set_selected (true);
	ASSERT_TRUE (m->line ());
	EXPECT_TRUE (m->line ()->visible ());
	EXPECT_EQ (ed->get_cursor_scroll_group (), m->line ()->parent ());
	EXPECT_EQ (VelmorCanvas::COORD_MAX, m->line ()->y1 ());
	EXPECT_DOUBLE_EQ (m->the_item ().canvas_origin ().x, m->line ()->item_to_canvas (VelmorCanvas::Duple (m->line ()->x0 (), 0)).x);
	m->set_selected (false);
	EXPECT_FALSE (m->line ()->visible ());
	m->set_show_line (true);
	EXPECT_TRUE (m->line ()->visible ());
	m->set_line_height (40);
	EXPECT_DOUBLE_EQ (m->line ()->y0 () + 40, m->line ()->y1 ());
	m->set_line_height (0);
	EXPECT_EQ (VelmorCanvas::COORD_MAX, m->line ()->y1 ());
	m->hide ();
	EXPECT_FALSE (m->line ()->visible ());
	m->show ();
	EXPECT_TRUE (m->line ()->visible ());
	/* the line moves with the marker */
	m->set_position (timepos_t ((samplepos_t) (300 * ed->samples_per_pixel ())));
	EXPECT_DOUBLE_EQ (m->the_item ().canvas_origin ().x, m->line ()->item_to_canvas (VelmorCanvas::Duple (m->line ()->x0 (), 0)).x);

	/* what reaches the line reaches the marker's handlers */
	int heard = 0;
	m->the_item ().Event.connect ([&heard] (GdkEvent*) {
		++heard;
		return true;
	});
	GdkEvent ev = {};
	ev.type = GDK_ENTER_NOTIFY;
	EXPECT_TRUE (m->line ()->Event (&ev));
	EXPECT_EQ (1, heard);
}

/* Colours by their theme names: the same name again recolours nothing; the
 * shape alone can take another. */
TEST_F (EditorMarkersTest, MarkersTakeTheirColoursByName)
{
	UIConfiguration& ui = UIConfiguration::instance ();
	std::unique_ptr<VelmorMarker> m = marker_of (VelmorMarker::Mark);
	EXPECT_EQ (VelmorMarker::color ("location marker"), m->mark ().fill_color ());
	EXPECT_EQ (VelmorMarker::color ("location marker"), m->name_flag ()->fill_color ());
	m->set_points_color ("location cd marker");
	EXPECT_EQ (ui.color ("location cd marker"), m->mark ().fill_color ());
	m->set_color ("location marker");
	EXPECT_EQ (ui.color ("location cd marker"), m->mark ().fill_color ()) << "the same colour name recoloured";
	m->set_color ("location range");
	EXPECT_EQ ("location range", m->color_key ());
	EXPECT_EQ (VelmorMarker::color ("location range"), m->mark ().fill_color ());
	EXPECT_EQ (VelmorMarker::color ("location range"), m->name_flag ()->fill_color ());
	m->set_entered (true);
	EXPECT_EQ (VelmorMarker::color ("entered marker"), m->mark ().fill_color ());
	EXPECT_EQ (VelmorMarker::color ("entered marker"), m->name_flag ()->fill_color ());
}
