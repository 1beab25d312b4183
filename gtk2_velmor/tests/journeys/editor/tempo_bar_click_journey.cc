/* Tempos and time signatures from their bars, as a user adds them: the
 * "Tempo" and "Time Signature" rulers shown from the rulers' window (a right
 * click on the rulers' labels); a plain
 * click on the tempo bar adds nothing, Ctrl+click adds a tempo there; Ctrl+
 * click on the time signature bar asks for the new time signature, which is
 * given as 3 beats per bar and applied. Ctrl+S: the saved session's tempo
 * map holds the second tempo and the 3/4 time signature; the tempo curve
 * of the first section writes its tempo at its start and at its end, by
 * the second tempo. And the tempo bar
 * keeps its colour when the pointer has passed over it, a tempo has been
 * added there and undone. */

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <regex>

#include "../../common/test_support.h"
#include "editor_steps.h"
#include "journey.h"

#include "temporal/tempo.h"

#include "velmor/session/session.h"

#include "canvas/canvas.h"
#include "canvas/text.h"
#include "editing/editor/editor.h"
#include "editing/tempo/metric_marker.h"
#include "editing/tempo/tempo_curve.h"

using namespace journey;

namespace {

/* GUI thread: the tempos and time signatures of the session's map */
size_t
tempos ()
{
	return Temporal::TempoMap::use ()->tempos ().size ();
}

size_t
meters ()
{
	return Temporal::TempoMap::use ()->meters ().size ();
}

/* the rulers' window from a right click on the rulers' labels, with the
 * given rulers ticked, closed */
::testing::AssertionResult
show_rulers (User& u, std::vector<std::pair<Editor::RulerRow, char const*>> const& rulers)
{
	::testing::AssertionResult r = u.click (Look::text ("Mins:Secs").in_main_window (), 3);
	if (r) {
		r = u.wait_for_window ("Rulers");
	}
	for (auto const& ruler : rulers) {
		const Editor::RulerRow row = ruler.first;
		if (r && !u.gui ([row] { return program_editor ()->ruler_visible (row); })) {
			r = u.click (Look::text (ruler.second).in ("Rulers"));
		}
		if (r) {
			r = u.wait_until (std::string ("the ") + ruler.second + " bar", [&u, row] { return !u.gui ([row] { return ruler_bar (row); }).empty (); });
		}
	}
	return r ? u.click (Look::text ("OK").in ("Rulers")) : r;
}

struct Rgb {
	int r, g, b;
	bool near (Rgb const& o) const { return std::abs (r - o.r) <= 8 && std::abs (g - o.g) <= 8 && std::abs (b - o.b) <= 8; }
	bool magenta () const { return r > 180 && b > 180 && g < 80; }
};

std::ostream&
operator<< (std::ostream& o, Rgb const& c)
{
	return o << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

/* the colours on the screen along the top of the tempo bar, above its
 * tempo curve, where only the bar itself shows (from two thirds to nine
 * tenths of its width, right of the tempos the journey adds and the
 * playhead its click leaves; one pixel below its top) */
std::vector<Rgb>
tempo_bar_top (User& u)
{
	std::vector<Rgb> out;
	Area const bar = u.gui ([] { return ruler_bar (Editor::RulerTempo); });
	if (bar.empty ()) {
		return out;
	}
	Area const strip { bar.x + bar.width * 2 / 3, bar.y + 1, bar.width * 9 / 10 - bar.width * 2 / 3, 1 };
	GdkPixbuf* p = u.grab (strip);
	if (!p) {
		return out;
	}
	guchar const* px = gdk_pixbuf_get_pixels (p);
	int const n = gdk_pixbuf_get_n_channels (p);
	for (int x = 0; x < gdk_pixbuf_get_width (p); x += 16) {
		out.push_back (Rgb { px[x * n], px[x * n + 1], px[x * n + 2] });
	}
	g_object_unref (p);
	return out;
}

/* GUI thread: where a text of the first tempo's curve is on the screen
 * (its start tempo, or its end tempo), or nothing while it is hidden */
Area
first_curve_text (bool end)
{
	Editor* e = program_editor ();
	if (!e || e->tempo_marks ().empty ()) {
		return Area ();
	}
	TempoCurve const& c = static_cast<TempoMarker*> (e->tempo_marks ().front ())->curve ();
	VelmorCanvas::Text const& t = end ? c.end_text () : c.start_text ();
	if (!c.visible () || !t.visible ()) {
		return Area ();
	}
	VelmorCanvas::Rect const r = t.item_to_window (VelmorCanvas::Rect (0, 0, t.text_width (), t.text_height ()));
	return on_screen (editor_canvas (), Area { (int) r.x0, (int) r.y0, (int) r.width (), (int) r.height () });
}

/* letters drawn in white in that area */
bool
white_letters_in (User& u, Area const& a)
{
	if (a.empty ()) {
		return false;
	}
	GdkPixbuf* p = u.grab (a);
	if (!p) {
		return false;
	}
	guchar const* px = gdk_pixbuf_get_pixels (p);
	int const n = gdk_pixbuf_get_n_channels (p);
	int const stride = gdk_pixbuf_get_rowstride (p);
	int white = 0;
	for (int y = 0; y < gdk_pixbuf_get_height (p); ++y) {
		for (int x = 0; x < gdk_pixbuf_get_width (p); ++x) {
			guchar const* c = px + y * stride + x * n;
			white += c[0] > 220 && c[1] > 220 && c[2] > 220;
		}
	}
	g_object_unref (p);
	return white >= 4;
}

/* all of the bar's top in the colour `c` */
bool
all_in (std::vector<Rgb> const& v, Rgb const& c)
{
	return !v.empty () && std::all_of (v.begin (), v.end (), [&c] (Rgb const& x) { return x.near (c); });
}

} // namespace

TEST (Journeys, ControlClicksOnTheTempoAndTimeSignatureBarsAddToTheTempoMap)
{
	JourneyHome home ("tempo");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "tempo"));
		ASSERT_TRUE (show_rulers (u, { { Editor::RulerTempo, "Tempo" }, { Editor::RulerMeter, "Time Signature" } }));
		ASSERT_EQ (1u, u.gui ([] { return tempos (); }));
		ASSERT_EQ (1u, u.gui ([] { return meters (); }));

		/* a plain click moves the playhead and adds nothing */
		Area const tempo_bar = u.gui ([] { return ruler_bar (Editor::RulerTempo); });
		u.click_point (tempo_bar.at (0.3, 0.5));
		ASSERT_TRUE (u.wait_until ("the playhead there", [&] { return u.gui ([] { return program_editor ()->playhead_cursor () != nullptr; }); }));
		EXPECT_EQ (1u, u.gui ([] { return tempos (); })) << "a plain click added a tempo";

		/* Ctrl+click: a tempo there */
		u.click_point (tempo_bar.at (0.5, 0.5), 1, 1, "<Control>");
		ASSERT_TRUE (u.wait_until ("a second tempo", [&] { return u.gui ([] { return tempos (); }) == 2; }, 5000));
		/* the first section's curve now ends there, its tempo written at
		 * both of its ends */
		for (bool end : { false, true }) {
			EXPECT_TRUE (u.wait_until (end ? "the first curve's end tempo" : "the first curve's start tempo", [&u, end] {
				return white_letters_in (u, u.gui ([end] { return first_curve_text (end); }));
			}));
		}
		EXPECT_EQ ("120", u.gui ([] { return static_cast<TempoMarker*> (program_editor ()->tempo_marks ().front ())->curve ().end_text ().text (); }));

		/* Ctrl+click on the time signature bar: the dialog, 3 beats per bar */
		Area const meter_bar = u.gui ([] { return ruler_bar (Editor::RulerMeter); });
		u.click_point (meter_bar.at (0.6, 0.5), 1, 1, "<Control>");
		ASSERT_TRUE (u.wait_for_window ("New Time Signature"));
		/* the beats per bar: the second entry as the window is searched (the
		 * bar it begins at is the first) */
		ASSERT_TRUE (u.fill (Look::of_type (GTK_TYPE_ENTRY).in ("New Time Signature").nth (1), "3"));
		ASSERT_TRUE (u.click (Look::text ("Apply").in ("New Time Signature")));
		ASSERT_TRUE (u.wait_until ("a second time signature", [&] { return u.gui ([] { return meters (); }) == 2; }, 5000));

		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/tempo-bar-click.png"));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "tempo" }, steps));

	std::string const saved = test_support::read_file (home.home () + "/tempo/tempo.praxel");
	const size_t map = saved.find ("<TempoMap");
	ASSERT_NE (std::string::npos, map) << "no tempo map saved";
	std::string const tm = saved.substr (map, saved.find ("</TempoMap>", map) - map);
	std::regex const tempo ("<Tempo ");
	std::regex const meter ("<Meter [^>]*divisions-per-bar=\"([0-9.]+)\"");
	EXPECT_EQ (2, std::distance (std::sregex_iterator (tm.begin (), tm.end (), tempo), std::sregex_iterator ())) << tm;
	std::vector<std::string> bpb;
	for (std::sregex_iterator i (tm.begin (), tm.end (), meter), end; i != end; ++i) {
		bpb.push_back ((*i)[1].str ());
	}
	ASSERT_EQ (2u, bpb.size ()) << tm;
	EXPECT_EQ (3, std::atoi (bpb[1].c_str ())) << "the new time signature is not 3 beats per bar";
}

TEST (Journeys, TheTempoBarKeepsItsColourAfterThePointerATempoAddedAndOneUndone)
{
	JourneyHome home ("tempo-colour");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "tempo"));
		ASSERT_TRUE (show_rulers (u, { { Editor::RulerTempo, "Tempo" } }));
		Area const bar = u.gui ([] { return ruler_bar (Editor::RulerTempo); });
		Point const away { bar.x + bar.width / 2, bar.y + 300 };
		u.move_pointer (away);
		std::vector<Rgb> top;
		ASSERT_TRUE (u.wait_until ("the tempo bar drawn in one colour", [&] {
			top = tempo_bar_top (u);
			return all_in (top, top.front ());
		}));
		Rgb const own = top.front ();
		ASSERT_FALSE (own.magenta ()) << own;

		/* the pointer over the bar lights it up, in a colour of its own */
		u.move_pointer (bar.at (0.6, 0.5));
		ASSERT_TRUE (u.wait_until ("the tempo bar lit", [&] {
			top = tempo_bar_top (u);
			return !top.empty () && !top.front ().near (own);
		}));
		EXPECT_FALSE (top.front ().magenta ()) << "the lit tempo bar is " << top.front ();
		u.move_pointer (away);
		EXPECT_TRUE (u.wait_until ("the tempo bar back in its colour", [&] { return all_in (tempo_bar_top (u), own); })) << tempo_bar_top (u).front ();

		/* a second tempo, as the first (all tempos equal) */
		u.click_point (bar.at (0.3, 0.5), 1, 1, "<Control>");
		ASSERT_TRUE (u.wait_until ("a second tempo", [&] { return u.gui ([] { return tempos (); }) == 2; }, 5000));
		u.move_pointer (away);
		EXPECT_TRUE (u.wait_until ("the tempo bar in its colour with two tempos", [&] { return all_in (tempo_bar_top (u), own); })) << tempo_bar_top (u).front ();

		/* and undone */
		ASSERT_TRUE (u.key ("<Control>z"));
		ASSERT_TRUE (u.wait_until ("the tempo undone", [&] { return u.gui ([] { return tempos (); }) == 1; }, 5000));
		EXPECT_TRUE (u.wait_until ("the tempo bar in its colour after the undo", [&] { return all_in (tempo_bar_top (u), own); })) << tempo_bar_top (u).front ();
		ASSERT_TRUE (u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/tempo-bar-colour.png"));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "tempo" }, steps));
}
