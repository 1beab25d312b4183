/* The side pane's "Arrangement" page as a user meets it, on an imported
 * four-second tone: two arrangement marks put at the playhead from the
 * Transport menu make three sections, listed on the page; dragging the
 * second section's row below the last moves its material (and its mark)
 * to the end; after Ctrl+S the session file holds the track's material in
 * the new order, the marks with their sections. */

#include <algorithm>

#include <glib/gstdio.h>
#include <gtkmm/treeview.h>

#include "../../common/test_support.h"
#include "editor_steps.h"
#include "journey.h"

#include "zelt/xml.h"

#include "canvas/canvas.h"
#include "temporal/types.h"
#include "temporal/timeline.h"

#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "editing/editor/editor.h"
#include "editing/lists/editor_sections.h"

using namespace journey;

namespace {

Editor*
editor ()
{
	return dynamic_cast<Editor*> (PublicEditor::instance ());
}

/* GUI thread: the rows of the page, by name */
std::vector<std::string>
section_rows ()
{
	std::vector<std::string> v;
	EditorSections* page = editor () ? editor ()->sections_page () : nullptr;
	if (!page) {
		return v;
	}
	for (Gtk::TreeModel::Row row : page->model ()->children ()) {
		v.push_back (row[page->columns ().name]);
	}
	return v;
}

/* GUI thread: where row `n` is on the screen */
Area
section_row (int n)
{
	EditorSections* page = editor ()->sections_page ();
	Gtk::TreeView& v = page->view ();
	if (!v.get_mapped () || n >= (int) page->model ()->children ().size ()) {
		return Area ();
	}
	return cell_on_screen (v, Gtk::TreeModel::Path (std::to_string (n)), 0);
}

long long
playhead ()
{
	return (long long) program_session ()->transport_sample ();
}

} // namespace

TEST (Journeys, TheArrangementPageListsSectionsAndADraggedRowMovesItsSection)
{
	JourneyHome home ("arrange");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_TRUE (tone_in_media (home));

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (import_files (u, "media", { "tone.wav" }));
		long long const rate = u.gui ([] { return (long long) program_session ()->sample_rate (); });
		ASSERT_TRUE (u.click (Look::tooltip ("Zoom to Session").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the session across the timeline", [&] {
			return u.gui ([&] { return timeline_x (4 * rate) - timeline_x (0) > 400; });
		}));

		/* arrangement marks at about 1 s and 2.5 s, where clicks on the
		 * first ruler put the playhead */
		Area const canvas = u.gui ([] { return on_screen (GTK_WIDGET (editor ()->get_canvas ()->gobj ())); });
		std::vector<long long> marks;
		for (double at : { 1.0, 2.5 }) {
			const long long before = u.gui (playhead);
			u.click_point (Point { u.gui ([&] { return timeline_x ((long long) (at * rate)); }), canvas.y + 6 });
			ASSERT_TRUE (u.wait_until ("the playhead moved", [&] { return u.gui (playhead) != before; }));
			const int n = u.gui ([] { return journey::marks (Marks::Sections); });
			ASSERT_TRUE (u.menu ({ "Transport", "Add Arrangement Mark at Playhead" }));
			ASSERT_TRUE (u.wait_until ("an arrangement mark", [&] { return u.gui ([] { return journey::marks (Marks::Sections); }) == n + 1; }));
			marks.push_back (u.gui (playhead));
		}
		ASSERT_TRUE (marks[0] > 0 && marks[0] < marks[1] && marks[1] < 4 * rate);

		/* the page lists the three sections */
		ASSERT_TRUE (u.click (Look::text ("Right").in_main_window ()));
		Look const first = Look::named ("tab button").in_main_window ().nth (0);
		ASSERT_TRUE (u.click (first));
		ASSERT_TRUE (u.popup_entry ({ "Arrangement" }));
		ASSERT_TRUE (u.wait_until ("three sections listed", [&] { return u.gui (section_rows).size () == 3 && !u.gui ([] { return section_row (2); }).empty (); }));
		u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/arrangement-page.png");

		/* the second row (the first mark's section) dragged below the last */
		Area const two = u.gui ([] { return section_row (1); });
		Area const three = u.gui ([] { return section_row (2); });
		const size_t undo = u.gui ([] { return (size_t) program_session ()->undo_depth (); });
		u.drag_points (two.centre (), Point { three.x + three.width / 2, three.y + three.height + three.height / 2 });
		ASSERT_TRUE (u.wait_until ("the section moved", [&] { return u.gui ([] { return (size_t) program_session ()->undo_depth (); }) == undo + 1; }));
		ASSERT_TRUE (u.wait_until ("the rows follow", [&] { return u.gui (section_rows).size () == 3; }));
		u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/arrangement-page-moved.png");

		ASSERT_TRUE (save_with_the_keys_by_title (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "song" }, steps));

	/* in the file: the track's pieces (offset into the file, position and
	 * length, in the timeline's units) and the arrangement marks */
	XMLTree tree;
	ASSERT_TRUE (tree.read (home.home () + "/song/song.praxel"));
	struct Piece {
		Temporal::superclock_t start, position, length;
	};
	std::vector<Piece> pieces;
	std::vector<Temporal::superclock_t> marks;
	std::vector<XMLNode const*> todo { tree.root () };
	while (!todo.empty ()) {
		XMLNode const* n = todo.back ();
		todo.pop_back ();
		if (n->name () == "Playlist") {
			for (XMLNode const* r : n->children ("Region")) {
				std::string s, l;
				Temporal::timepos_t ts;
				Temporal::timecnt_t tl;
				if (r->get_property ("start", s) && r->get_property ("length", l) && ts.string_to (s) && tl.string_to (l)) {
					pieces.push_back (Piece { ts.superclocks (), tl.position ().superclocks (), tl.superclocks () });
				}
			}
			continue;
		}
		if (n->name () == "Location") {
			std::string flags, s;
			Temporal::timepos_t ts;
			if (n->get_property ("flags", flags) && flags.find ("IsSection") != std::string::npos && flags.find ("IsMark") != std::string::npos
			    && n->get_property ("start", s) && ts.string_to (s)) {
				marks.push_back (ts.superclocks ());
			}
		}
		for (XMLNode const* c : n->children ()) {
			todo.push_back (c);
		}
	}
	ASSERT_EQ (3u, pieces.size ()) << "the three sections' pieces";
	std::sort (pieces.begin (), pieces.end (), [] (Piece const& a, Piece const& b) { return a.position < b.position; });
	EXPECT_EQ (0, pieces[0].position);
	EXPECT_EQ (0, pieces[0].start) << "the first section stays first";
	EXPECT_GT (pieces[1].start, pieces[2].start) << "the third section's material now before the second's";
	EXPECT_EQ (pieces[0].length, pieces[2].start) << "the moved piece is the one that followed the first";
	EXPECT_EQ (pieces[0].position + pieces[0].length, pieces[1].position);
	EXPECT_EQ (pieces[1].position + pieces[1].length, pieces[2].position);
	/* the marks went with their sections */
	std::sort (marks.begin (), marks.end ());
	ASSERT_EQ (2u, marks.size ());
	EXPECT_EQ (pieces[1].position, marks[0]);
	EXPECT_EQ (pieces[2].position, marks[1]);
}
