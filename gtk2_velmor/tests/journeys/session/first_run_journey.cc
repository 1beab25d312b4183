/* A new user's first runs: the first-run question (its link to the manual
 * readable on the dialog's dark ground), then the session dialog on its
 * new-session page even with a session named on the command line, a session
 * made through it, another on the next start, and reopening one from the
 * list of recent sessions. */

#include <algorithm>
#include <cmath>
#include <cstring>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>
#include <gtkmm/treeview.h>

#include "../../common/test_support.h"
#include "journey.h"

using namespace journey;

namespace {

/* The main window shows the session (its title starts with the session's
 * name) and its editor page. */
::testing::AssertionResult
shows_session (User& u, std::string const& name)
{
	return u.wait_until ("the main window showing the session \"" + name + "\"", [&] {
		std::string const t = u.main_window_title ();
		return t.compare (0, name.size (), name) == 0 && u.shows (Look::text ("Edit").in_main_window ());
	});
}

/* the relative luminance of a pixel, 0 (black) to 1 (white) */
double
luminance (guchar const* p)
{
	auto lin = [] (guchar c) {
		double const v = c / 255.0;
		return v <= 0.03928 ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4);
	};
	return 0.2126 * lin (p[0]) + 0.7152 * lin (p[1]) + 0.0722 * lin (p[2]);
}

/* GUI thread: where the word of a label's text is drawn on the screen, and a
 * point of the label's ground beside its text */
struct WordArea {
	Area word;
	Area ground;
};

WordArea
word_of_label (GtkWidget* w, std::string const& word)
{
	if (!w || !GTK_IS_LABEL (w)) {
		return WordArea ();
	}
	PangoLayout* layout = gtk_label_get_layout (GTK_LABEL (w));
	char const* text = pango_layout_get_text (layout);
	char const* at = std::strstr (text, word.c_str ());
	if (!at) {
		return WordArea ();
	}
	PangoRectangle first, last;
	pango_layout_index_to_pos (layout, (int) (at - text), &first);
	pango_layout_index_to_pos (layout, (int) (at - text + word.size () - 1), &last);
	int lx = 0, ly = 0;
	gtk_label_get_layout_offsets (GTK_LABEL (w), &lx, &ly);
	lx -= w->allocation.x;
	ly -= w->allocation.y;
	Area const word_area { lx + first.x / PANGO_SCALE, ly + first.y / PANGO_SCALE,
		                   (last.x + last.width - first.x) / PANGO_SCALE, first.height / PANGO_SCALE };
	return WordArea { on_screen (w, word_area), on_screen (w, Area { 1, w->allocation.height / 2, 1, 1 }) };
}

/* the highest contrast (1 to 21) between a pixel of the word and the ground */
double
contrast_of (User& u, WordArea const& a)
{
	GdkPixbuf* word = u.grab (a.word);
	GdkPixbuf* ground = u.grab (a.ground);
	double best = 0;
	if (word && ground) {
		double const g = luminance (gdk_pixbuf_get_pixels (ground));
		int const n = gdk_pixbuf_get_n_channels (word);
		for (int y = 0; y < gdk_pixbuf_get_height (word); ++y) {
			guchar const* row = gdk_pixbuf_get_pixels (word) + y * gdk_pixbuf_get_rowstride (word);
			for (int x = 0; x < gdk_pixbuf_get_width (word); ++x) {
				double const l = luminance (row + x * n);
				best = std::max (best, (std::max (l, g) + 0.05) / (std::min (l, g) + 0.05));
			}
		}
	}
	if (word) {
		g_object_unref (word);
	}
	if (ground) {
		g_object_unref (ground);
	}
	return best;
}

} // namespace

TEST (Journeys, FirstRun)
{
	JourneyHome home ("first-run");
	ASSERT_TRUE (home.ok ());

	/* the first start, with a new session named on the command line: the
	 * first-run question comes first, then the session dialog to make the
	 * new user's first session (the command line's name is not taken up) */
	Steps const first_start = [&] (User& u) {
		ASSERT_TRUE (u.wait_for (Look::text ("Default session location:")));
		EXPECT_FALSE (u.window_shown ("Session Setup")) << "the session dialog came with the first-run question";
		/* the link to the manual reads on the dialog's ground (the toolkit's
		 * own link colour, a dark blue, did not on the dark theme) */
		Look const more = Look::text ("Learn more in the manual.");
		ASSERT_TRUE (u.wait_for (more));
		WordArea link;
		ASSERT_TRUE (u.wait_until ("the link drawn", [&] {
			link = u.gui ([&] {
				std::vector<GtkWidget*> const found = more.find_all ();
				return found.empty () ? WordArea () : word_of_label (found.front (), "manual");
			});
			return link.word.width > 10 && !link.ground.empty ();
		}));
		EXPECT_GT (contrast_of (u, link), 4.5) << "the link to the manual is hard to read on its ground";
		ASSERT_TRUE (u.click (Look::text ("Apply").kind (GTK_TYPE_BUTTON)));
		ASSERT_TRUE (u.wait_for (Look::text ("Session name:").in ("Session Setup")));
		EXPECT_FALSE (u.shows (Look::text ("Default session location:"))) << "the first-run question stayed";
		ASSERT_TRUE (u.type ("first\n", "Session Setup"));
		ASSERT_TRUE (u.wait_for_window_gone ("Session Setup"));
		ASSERT_TRUE (shows_session (u, "first"));
		ASSERT_TRUE (u.quit ());
	};
	std::string output;
	RunOptions with_output;
	with_output.output = &output;
	EXPECT_TRUE (run_program (home, { "-N", "cli-named" }, first_start, with_output));
	/* a clean start says nothing of the toolkit's misuse */
	EXPECT_EQ (std::string::npos, output.find ("-CRITICAL **")) << "the start-up printed toolkit criticals";
	EXPECT_TRUE (test_support::exists (home.home () + "/first/first.praxel")) << "the session was not made where the new user chose";
	EXPECT_FALSE (test_support::exists (home.home () + "/cli-named")) << "the command line's session was made on the first run";
	EXPECT_TRUE (test_support::exists (home.first_run_marker ())) << "the first run was not noted";
	ASSERT_FALSE (::testing::Test::HasFailure ());

	/* the second start, without a session: the session dialog lists the
	 * recent one and makes a new one */
	Steps const second_start = [&] (User& u) {
		ASSERT_TRUE (u.wait_for_window ("Recent Sessions"));
		EXPECT_FALSE (u.shows (Look::text ("Default session location:"))) << "the first-run question came again";
		ASSERT_TRUE (u.wait_for (Look::of<Gtk::TreeView> ().in ("Recent Sessions")));
		ASSERT_TRUE (u.click (Look::text ("NEW").in ("Recent Sessions")));
		ASSERT_TRUE (u.wait_for (Look::text ("Session name:").in ("Recent Sessions")));
		ASSERT_TRUE (u.type ("second\n", "Recent Sessions"));
		ASSERT_TRUE (u.wait_for_window_gone ("Recent Sessions"));
		ASSERT_TRUE (shows_session (u, "second"));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, {}, second_start));
	EXPECT_TRUE (test_support::exists (home.home () + "/second/second.praxel"));
	ASSERT_FALSE (::testing::Test::HasFailure ());

	/* the third start: both are recent; a double click on one opens it */
	Steps const third_start = [&] (User& u) {
		ASSERT_TRUE (u.wait_for_window ("Recent Sessions"));
		Look const recent = Look::of<Gtk::TreeView> ().in ("Recent Sessions");
		ASSERT_TRUE (u.click_row (recent, "first", 2));
		ASSERT_TRUE (u.wait_for_window_gone ("Recent Sessions"));
		ASSERT_TRUE (shows_session (u, "first"));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, {}, third_start));
}
