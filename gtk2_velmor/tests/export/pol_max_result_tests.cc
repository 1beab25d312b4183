/* The polarity optimiser's result window on tracks of a real session: its
 * rows and headers, a set applied from its header, a selected channel made
 * the reference, the window with nothing to improve, and the window going
 * when it is closed, a route goes or the session goes. */

#include <algorithm>
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "velmor/control/controls.h"
#include "velmor/media/audio_playlist.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "export/pol_max_result.h"

#include "../common/program_fixture.h"

using namespace VELMOR;

namespace {

// One program and one session serve the whole suite: SetUpTestSuite fills these three before the
// first test, so whatever a test leaves in the session is still there for the next one.
std::string tmpdir;
VELMOR_UI* app = nullptr;
Session* session = nullptr;

// Has the signature sigc::trackable wants for a destroy callback; the data pointer must be a bool
// that is still alive when the object goes.
void*
note_gone (void* flag)
{
	*static_cast<bool*> (flag) = true;
	return nullptr;
}

class PolMaxResultTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (program_fixture::start_with_session ("praxel-polmax", "praxel-polmax-test", tmpdir, app, session));
		program_fixture::iterate_for (200);
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }

protected:
	// Removes the tracks a test made, since the session outlives the test. The last test also
	// calls it by hand between its cases; clearing the list makes a second run remove nothing.
	void TearDown () override
	{
		for (auto const& t : tracks) {
			session->remove_route (t);
		}
		tracks.clear ();
		program_fixture::iterate_for (50);
	}

	// Records each new track in `tracks`, which is how TearDown finds it.
	std::shared_ptr<Route> track (std::string const& name, int channels)
	{
		AudioTrackList l = session->new_audio_track (channels, 2, nullptr, 1, name, PresentationInfo::max_order);
		EXPECT_EQ (1u, l.size ());
		tracks.push_back (l.front ());
		return l.front ();
	}

	/* the window over `routes`, with `sets` given as "+Ø" texts per set */
	PolMaxResult* open (std::vector<std::shared_ptr<Route>> const& routes, std::vector<std::string> const& sets)
	{
		std::list<PolarityMaximizer::Src> srcs;
		for (auto const& r : routes) {
			// Both casts are used unchecked, so every route passed in must be a track that plays
			// an audio playlist.
			std::shared_ptr<Track> t = std::dynamic_pointer_cast<Track> (r);
			srcs.push_back (PolarityMaximizer::Src (std::dynamic_pointer_cast<AudioPlaylist> (t->playlist ()), r));
		}
		// `sets` must hold six texts, each with one character per channel, counted through
		// `routes` in the order given: 'x' is inverted, anything else is not. With { snare, oh,
		// kick }, "-x--" inverts the first channel of OH.
		std::vector<bool> pol[6];
		for (int k = 0; k < 6; ++k) {
			for (char c : sets[k]) {
				pol[k].push_back (c == 'x');
			}
		}
		// The first six gains belong to the sets in order, the seventh to the old polarities: -6
		// shows under "Old" and -1.25 under "N/N".
		float const gains[7] = { -1.25f, -2.f, -3.5f, 0.f, 1.f, 2.345f, -6.f };
		PolMaxResult* w = new PolMaxResult (srcs, pol, gains);
		w->present ();
		// Mapping needs the main loop to run. The caller then owns the window and deletes it,
		// unless the window has gone by itself.
		EXPECT_TRUE (program_fixture::wait_for ([w] { return w->get_mapped (); }, 5000));
		return w;
	}

	/* the shown rows: name, old and the six set cells */
	static std::vector<std::vector<std::string>> rows (PolMaxResult& w)
	{
		// A gtkmm column is found by its index and type, so a fresh record of the same class reads
		// the window's own model.
		PolMaxResult::PolarityModelColumns cols;
		std::vector<std::vector<std::string>> v;
		for (Gtk::TreeModel::Row r : w.view ().get_model ()->children ()) {
			std::vector<std::string> row { r[cols.name], r[cols.old] };
			for (int k = 0; k < 6; ++k) {
				row.push_back (r[cols.set[k]]);
			}
			v.push_back (row);
		}
		return v;
	}

	// Reads the live phase controls, not the window, and lays them out like the texts given to
	// `open`, so the two compare directly when the routes are in the same order.
	static std::string inversions (std::vector<std::shared_ptr<Route>> const& routes)
	{
		std::string s;
		for (auto const& r : routes) {
			for (uint32_t i = 0; i < r->n_inputs ().n_audio (); ++i) {
				s += r->phase_control ()->inverted (i) ? 'x' : '-';
			}
		}
		return s;
	}

	// The callback is set before `act` because the window may go while `act` runs; `w` must not be
	// used afterwards.
	static bool gone_after (PolMaxResult* w, std::function<void ()> act)
	{
		bool gone = false;
		w->add_destroy_notify_callback (&gone, &note_gone);
		act ();
		return program_fixture::wait_for ([&gone] { return gone; }, 5000);
	}

	std::vector<std::shared_ptr<Route>> tracks;
};

} // namespace

TEST_F (PolMaxResultTest, RowsHeadersAndTheFirstSetAppliedAtOnce)
{
	std::shared_ptr<Route> kick = track ("Kick", 1);
	std::shared_ptr<Route> oh = track ("OH", 2);
	std::shared_ptr<Route> snare = track ("Snare", 1);
	oh->phase_control ()->set_phase_invert (1, true);
	/* listed out of order: the rows follow the routes' order */
	PolMaxResult* w = open ({ snare, oh, kick }, { "-x--", "x-x-", "----", "--x-", "x---", "-x-x" });
	EXPECT_EQ ("Polarity Optimization Results", w->get_title ());

	std::string const O = "\u00D8";
	// Set texts run Snare, OH 1, OH 2, Kick, while the rows run Kick, OH, Snare. So set 5, "-x-x",
	// puts its marks in the last cell of OH chn 1 and of Kick. The "Old" mark on OH chn 2 is the
	// inversion made before opening.
	std::vector<std::vector<std::string>> const want = {
		{ "Kick", "+", "+", "+", "+", "+", "+", O },
		{ "OH chn 1", "+", O, "+", "+", "+", "+", O },
		{ "OH chn 2", O, "+", O, "+", O, "+", "+" },
		{ "Snare", "+", "+", O, "+", "+", O, "+" },
		{ "-- approx. gain (RMS):", "-6.00 dB", "-1.25 dB", "-2.00 dB", "-3.50 dB", "0.00 dB", "1.00 dB", "2.35 dB" },
	};
	EXPECT_EQ (want, rows (*w));

	struct Header {
		int set;
		char const* text;
		char const* tip;
	} const headers[] = {
		{ -1, "Old", nullptr },
		{ 0, "N/N", "Not normalized" },
		{ 1, "Peak", "Peak normalized" },
		{ 2, "RMS", "RMS normalized" },
		{ 3, "L:N/N", "Low emphasis, not normalized" },
		{ 4, "L:Peak", "Low emphasis, peak normalized" },
		{ 5, "L:RMS", "Low emphasis, RMS normalized" },
	};
	for (Header const& h : headers) {
		SCOPED_TRACE (h.text);
		EXPECT_EQ (h.text, w->header_button (h.set).get_text ());
		if (h.tip) {
			EXPECT_EQ (h.tip, w->header_button (h.set).get_tooltip_text ());
		}
		// Column 0 is the name and column 1 "Old", hence set + 2, with -1 standing for "Old".
		EXPECT_EQ (&w->header_button (h.set), w->view ().get_column (h.set + 2)->get_widget ());
		EXPECT_EQ (h.set == 0, w->header_button (h.set).get_active ()) << "N/N is applied as the window opens";
	}
	/* sources in list order: Snare, OH 1, OH 2, Kick */
	EXPECT_EQ ("-x--", inversions ({ snare, oh, kick }));

	/* a header's click applies its set and marks it; "Old" goes back */
	struct Click {
		int set;
		char const* then;
	} const clicks[] = { { 1, "x-x-" }, { 5, "-x-x" }, { -1, "--x-" }, { 2, "----" } };
	// "Old" is clicked after three other sets have been applied, so "--x-" can only come from the
	// polarities kept since the window opened.
	for (Click const& c : clicks) {
		SCOPED_TRACE (c.set);
		w->view ().get_column (c.set + 2)->clicked ();
		EXPECT_EQ (c.set, w->applied_set ());
		EXPECT_EQ (c.then, inversions ({ snare, oh, kick }));
		for (int k = -1; k < 6; ++k) {
			EXPECT_EQ (k == c.set, w->header_button (k).get_active ()) << k;
		}
	}
	// Deleted before TearDown, because removing its routes makes the window delete itself.
	delete w;
}

TEST_F (PolMaxResultTest, TheSelectedChannelBecomesTheReference)
{
	std::shared_ptr<Route> a = track ("A", 1);
	std::shared_ptr<Route> b = track ("B", 1);
	std::shared_ptr<Route> c = track ("C", 1);
	/* B is inverted in sets 1 and 4 */
	PolMaxResult* w = open ({ a, b, c }, { "--x", "-x-", "x--", "--x", "xx-", "---" });
	w->view ().get_column (2 + 1)->clicked ();
	ASSERT_EQ (1, w->applied_set ());
	ASSERT_EQ ("-x-", inversions ({ a, b, c }));

	std::vector<std::vector<std::string>> before = rows (*w);
	/* the summary row is no channel: nothing changes */
	w->view ().get_selection ()->select (w->view ().get_model ()->children ()[3]);
	EXPECT_EQ (before, rows (*w));
	EXPECT_EQ ("-x-", inversions ({ a, b, c }));

	// Row 1 is B. A set that inverts B is flipped as a whole, which keeps the channels' relation
	// to each other: set 1 goes from "-x-" to "x-x" and set 4 from "xx-" to "--x". The others
	// already have B at + and stay.
	w->view ().get_selection ()->select (w->view ().get_model ()->children ()[1]);
	struct Want {
		int set;
		char const* bits;
	} const want[] = { { 0, "--x" }, { 1, "x-x" }, { 2, "x--" }, { 3, "--x" }, { 4, "--x" }, { 5, "---" } };
	for (Want const& e : want) {
		SCOPED_TRACE (e.set);
		std::string s;
		for (bool v : w->candidate (e.set)) {
			s += v ? 'x' : '-';
		}
		EXPECT_EQ (e.bits, s);
		EXPECT_EQ ("+", rows (*w)[1][2 + e.set]) << "B is + in every set";
	}
	EXPECT_EQ ("x-x", inversions ({ a, b, c })) << "the applied set flipped is applied again";
	EXPECT_EQ (before.back (), rows (*w).back ()) << "the gains stay";
	delete w;
}

TEST_F (PolMaxResultTest, NothingToImproveChangesNothing)
{
	std::shared_ptr<Route> a = track ("A", 1);
	std::shared_ptr<Route> b = track ("B", 1);
	b->phase_control ()->set_phase_invert (0, true);
	PolMaxResult* w = open ({ a, b }, { "-x", "-x", "-x", "-x", "-x", "-x" });
	EXPECT_EQ (2u, rows (*w).size ()) << "no gains row";
	bool label = false;
	// A std::function rather than a plain lambda, because it calls itself for the children of each
	// container.
	std::function<void (Gtk::Widget&)> find = [&] (Gtk::Widget& wd) {
		if (Gtk::Label* l = dynamic_cast<Gtk::Label*> (&wd)) {
			label = label || l->get_text () == "Polarities are already optimal.";
		}
		if (Gtk::Container* c = dynamic_cast<Gtk::Container*> (&wd)) {
			for (Gtk::Widget* ch : c->get_children ()) {
				find (*ch);
			}
		}
	};
	find (*w);
	EXPECT_TRUE (label);
	// Makes the live state "xx" differ from the old one and from all six sets, which are "-x";
	// otherwise a header that wrongly applied its set would go unnoticed.
	a->phase_control ()->set_phase_invert (0, true);
	w->view ().get_column (2)->clicked ();
	w->view ().get_selection ()->select (w->view ().get_model ()->children ()[0]);
	EXPECT_EQ ("xx", inversions ({ a, b })) << "headers and rows do nothing";
	delete w;
}

TEST_F (PolMaxResultTest, TheWindowGoesWithItsRoutesItsSessionOrAClose)
{
	struct Case {
		char const* what;
		std::function<void (PolMaxResult*, std::shared_ptr<Route>)> act;
	} const cases[] = {
		{ "closed", [] (PolMaxResult* w, std::shared_ptr<Route>) {
			GdkEvent* ev = gdk_event_new (GDK_DELETE);
			// gdk_event_free drops a reference to the event's window, so the event needs one of
			// its own.
			ev->any.window = GDK_WINDOW (g_object_ref (w->get_window ()->gobj ()));
			ev->any.send_event = TRUE;
			gtk_main_do_event (ev);
			gdk_event_free (ev);
		} },
		{ "no session", [] (PolMaxResult* w, std::shared_ptr<Route>) { w->set_session (nullptr); } },
		{ "a route removed", [this] (PolMaxResult*, std::shared_ptr<Route> r) {
			session->remove_route (r);
			// Taken off the list so that TearDown does not remove the same route twice.
			tracks.erase (std::find (tracks.begin (), tracks.end (), r));
		} },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		std::shared_ptr<Route> a = track ("A", 1);
		std::shared_ptr<Route> b = track ("B", 1);
		PolMaxResult* w = open ({ a, b }, { "-x", "x-", "--", "--", "--", "--" });
		// No delete here: the window has to go by itself in each case.
		EXPECT_TRUE (gone_after (w, [&] { c.act (w, b); }));
		TearDown ();
	}
}
