/* The DSP load graph and window on a running session: every plug-in of the
 * routes gets its graph, the figures come from the engine once it measured,
 * the bar's scale puts one cycle at eight ninths, and a hidden window lists
 * (and polls) nothing. */

#include "plugin_test_util.h"

#include <algorithm>

#include <gtkmm/expander.h>

#include "velmor/backend/audioengine.h"

#include "plugins/windows/generic_pluginui.h"
#include "plugins/windows/plugin_dspload_window.h"
#include "plugins/windows/plugin_load_stats_gui.h"
#include "plugins/windows/plugin_ui.h"

using namespace VELMOR;
using namespace PluginsTest;

namespace {

class DspLoadTest : public PluginFixture
{
protected:
	std::shared_ptr<PluginInsert> add (std::shared_ptr<Route> r, std::string const& uri)
	{
		std::shared_ptr<PluginInsert> pi (new PluginInsert (*_session, load (LV2, uri)));
		EXPECT_EQ (r->add_processor (pi, PreFader), 0);
		return pi;
	}
};

/* an insert whose processing-time figures the test writes itself (with the
 * engine stopped, it adds none of its own) */
class StatsProbe : public PluginInsert
{
public:
	using PluginInsert::PluginInsert;
	void feed (int64_t usec) { add_stat (usec); }
};

} // namespace

/* A scale number starts half its width right of its line; near what
 * stands right of it (the "[ms]" or the next number) it moves left just far
 * enough to end 4 pixels before it, never further than centred on its line
 * (the last line's, one cycle, may end at its line): with no room even so
 * it is left out (-1). */
TEST (PluginLoadStatsScale, NumbersStartRightOfTheirLinesAndKeepClearOfTheUnit)
{
	struct Case {
		int xi, tw, unit_x, want;
		bool last = false;
	} const cases[] = {
		{ 100, 20, 330, 110 }, /* far from the unit: half its width right of the line */
		{ 296, 20, 330, 306 }, /* ends exactly the gap before it */
		{ 318, 24, 340, 312 }, /* would run into it: ends the gap before it */
		{ 318, 24, 320, -1 },  /* no room even centred on its line */
		{ 318, 24, 331, 303, true }, /* the cycle's number: it may end at its line */
		{ 318, 24, 320, -1, true },
	};
	for (Case const& c : cases) {
		int const x = PluginLoadStatsGui::scale_number_x (c.xi, c.tw, c.unit_x, c.last);
		EXPECT_EQ (x, c.want) << c.xi << " " << c.tw << " " << c.unit_x;
		if (x >= 0) {
			EXPECT_GE (x, c.last ? c.xi - c.tw : c.xi - c.tw / 2);
			EXPECT_LE (x + c.tw, c.unit_x - 4) << "clear of what stands right of it";
		}
	}
}

TEST (PluginLoadStatsScale, OneCycleLiesAtEightNinths)
{
	struct Case { double cycle_us; } const cases[] = { { 5333 }, { 2000 }, { 1000 }, { 21333 } };
	for (auto const& c : cases) {
		EXPECT_DOUBLE_EQ (PluginLoadStatsGui::x_of (0, 900, c.cycle_us), 0.0);
		EXPECT_NEAR (PluginLoadStatsGui::x_of (c.cycle_us * 0.001, 900, c.cycle_us), 800.0, 1e-9) << c.cycle_us;
		/* longer than a cycle: in the last ninth */
		EXPECT_GT (PluginLoadStatsGui::x_of (c.cycle_us * 0.0011, 900, c.cycle_us), 800.0);
	}
	/* the scale's lines of a 5333 us cycle: line i at i/9 of the bar stands for
	 * c (exp (L i / 8) - 1) / b ms */
	double const c = 5.333, b = 2.6665, L = log1p (b);
	double const expect[] = { 0.35, 0.77, 1.26, 1.83, 2.5, 3.3, 4.23, 5.33 };
	for (int i = 1; i <= 8; ++i) {
		double const d = c * (exp (L * i / 8.0) - 1.0) / b;
		EXPECT_NEAR (rint (d * 100) / 100, expect[i - 1], 1e-9) << i;
		EXPECT_NEAR (PluginLoadStatsGui::x_of (d, 900, 5333), 100.0 * i, 1e-6);
	}
}

TEST_F (DspLoadTest, WindowListsTheRoutesPluginsWithTheEnginesFigures)
{
	PluginDSPLoadWindow w;
	w.set_session (_session.get ());
	w.show ();
	drain ();
	EXPECT_EQ (w.titles (), std::vector<std::string> { "No Plugins" });

	std::shared_ptr<Route> a = input_bus ("A");
	std::shared_ptr<Route> b = input_bus ("B");
	add (a, eq_uri);
	add (b, geq_uri);
	drain ();
	std::vector<std::string> const titles = w.titles ();
	ASSERT_EQ (titles.size (), 2u);
	EXPECT_EQ (titles[0], "A - QAV EQ (Mono)");
	EXPECT_NE (titles[1].find ("B - "), std::string::npos);
	EXPECT_TRUE (w.has_button_row ()) << "two or more entries get the sort and reset buttons";
	/* the window holds its graphs whole: their scale, unit and Reset buttons are not cut off */
	int const wanted = w.graphs ().at (0)->size_request ().width;
	EXPECT_TRUE (run_until ([&] () { return w.get_mapped () && w.get_allocation ().get_width () > wanted; }, 5000))
	        << w.get_allocation ().get_width () << " wide for graphs " << wanted << " wide";

	/* the engine measures while it runs; the graphs poll once a second */
	std::vector<PluginLoadStatsGui*> g = w.graphs ();
	ASSERT_EQ (g.size (), 2u);
	EXPECT_TRUE (run_until ([&] () { return g[0]->stats_valid () && g[1]->stats_valid (); }, 5000));
	for (PluginLoadStatsGui* s : g) {
		EXPECT_NE (s->avg_label ().get_text ().find ("[ms]"), std::string::npos) << s->avg_label ().get_text ();
		EXPECT_GT (s->load_average (), 0.0);
		EXPECT_GE ((double) s->load_worst (), s->load_average ());
	}
	w.sort_by_stats (false);
	std::vector<PluginLoadStatsGui*> const sorted = w.graphs ();
	EXPECT_LE (sorted[0]->load_worst (), sorted[1]->load_worst ()) << "the lightest first";

	/* hidden: nothing listed, nothing polled */
	w.hide ();
	drain ();
	EXPECT_TRUE (w.titles ().empty ());
	w.show ();
	drain ();
	EXPECT_EQ (w.titles ().size (), 2u);
}

/* Sorting puts the lightest entry first (one without figures before all);
 * "Reset All Stats" starts every insert of the session afresh, also one the
 * window does not list. */
TEST_F (DspLoadTest, SortingPutsTheLightestFirstAndResetReachesEveryInsert)
{
	PluginDSPLoadWindow w;
	w.set_session (_session.get ());
	w.show ();
	struct Probe {
		char const* route;
		std::vector<int64_t> times;
		std::shared_ptr<StatsProbe> probe;
	} probes[] = {
		{ "A", { 300, 300 }, nullptr },
		{ "B", {}, nullptr },
		{ "C", { 20, 580, 100 }, nullptr },
		{ "D", { 5000 }, nullptr },
	};
	std::vector<std::shared_ptr<Route>> routes;
	for (Probe& p : probes) {
		routes.push_back (input_bus (p.route));
	}
	drain ();
	_engine->stop ();
	ASSERT_FALSE (_engine->running ());
	for (size_t i = 0; i < routes.size (); ++i) {
		Probe& p = probes[i];
		p.probe.reset (new StatsProbe (*_session, load (LV2, eq_uri)));
		ASSERT_EQ (routes[i]->add_processor (p.probe, PreFader), 0);
		for (int64_t t : p.times) {
			p.probe->feed (t);
		}
	}
	/* D is one the window leaves out */
	probes[3].probe->set_display_to_user (false);
	w.refill_processors ();
	drain ();
	ASSERT_EQ (w.titles ().size (), 3u);
	std::vector<PluginLoadStatsGui*> const g = w.graphs ();
	ASSERT_TRUE (run_until ([&] () { return g[0]->stats_valid () && g[2]->stats_valid (); }, 5000)) << "A and C measured";
	ASSERT_FALSE (g[1]->stats_valid ()) << "B has no figures";

	auto first_letters = [&] () {
		std::string s;
		for (std::string const& t : w.titles ()) {
			s += t.substr (0, 1);
		}
		return s;
	};
	w.sort_by_stats (true);
	EXPECT_EQ (first_letters (), "BCA") << "by average: none, 233, 300";
	w.sort_by_stats (false);
	EXPECT_EQ (first_letters (), "BAC") << "by worst: none, 300, 580";
	ASSERT_TRUE (w.has_button_row ());

	w.clear_all_stats ();
	for (Probe& p : probes) {
		SCOPED_TRACE (p.route);
		p.probe->feed (7);
		int64_t mn, mx;
		double avg, dev;
		ASSERT_TRUE (p.probe->get_stats (mn, mx, avg, dev));
		EXPECT_EQ (mx, 7) << "begun afresh";
	}
}

/* An insert hidden from the user (the console's own sections of a route, or
 * a plug-in set not to be shown) answers that it gives no figures, so the
 * window lists only the route's shown plug-in; shown again, it gives them and
 * is listed again. */
TEST_F (DspLoadTest, InsertsHiddenFromTheUserGiveNoFiguresAndAreNotListed)
{
	std::shared_ptr<Route> a = input_bus ("A");
	std::shared_ptr<PluginInsert> shown = add (a, eq_uri);
	std::shared_ptr<PluginInsert> hidden = add (a, geq_uri);
	hidden->set_display_to_user (false);
	std::vector<std::shared_ptr<PluginInsert>> console;
	for (auto const& p : a->processors ()) {
		std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (p);
		if (pi && pi->is_channelstrip ()) {
			console.push_back (pi);
		}
	}
	ASSERT_FALSE (console.empty ()) << "a bus has its console sections";

	EXPECT_TRUE (shown->provides_stats ());
	EXPECT_FALSE (hidden->provides_stats ());
	for (auto const& pi : console) {
		ASSERT_FALSE (pi->display_to_user ()) << pi->name ();
		EXPECT_FALSE (pi->provides_stats ()) << pi->name ();
	}

	PluginDSPLoadWindow w;
	w.set_session (_session.get ());
	w.show ();
	drain ();
	EXPECT_EQ (w.titles (), std::vector<std::string> { "A - QAV EQ (Mono)" });
	EXPECT_EQ (w.graphs ().size (), 1u);
	EXPECT_FALSE (w.has_button_row ()) << "one entry gets no sort and reset buttons";

	hidden->set_display_to_user (true);
	EXPECT_TRUE (hidden->provides_stats ());
	w.refill_processors ();
	drain ();
	std::vector<std::string> const titles = w.titles ();
	ASSERT_EQ (titles.size (), 2u);
	EXPECT_EQ (std::count (titles.begin (), titles.end (), "A - QAV EQ (Mono)"), 1) << titles[0] << ", " << titles[1];
	EXPECT_EQ (std::count (titles.begin (), titles.end (), "A - " + hidden->plugin ()->name ()), 1) << titles[0] << ", " << titles[1];
	EXPECT_TRUE (w.has_button_row ());
}

/* The plug-in window's "CPU Profile" section makes its graph on first opening and
 * stops it when closed. */
TEST_F (DspLoadTest, PluginWindowsCpuProfileFollowsItsSection)
{
	std::shared_ptr<Route> a = input_bus ("A");
	std::shared_ptr<PluginInsert> pi = add (a, eq_uri);
	PluginUIWindow w (pi, false, false);
	w.show ();
	ASSERT_TRUE (run_until ([&] () { return w.get_mapped (); }));
	PlugUIBase* ui = w.pluginui ();
	EXPECT_FALSE (ui->load_graph ());
	ui->cpu_profile_expander ().set_expanded (true);
	ASSERT_TRUE (ui->load_graph ());
	EXPECT_TRUE (run_until ([&] () { return ui->load_graph ()->stats_valid (); }, 5000));
	ui->cpu_profile_expander ().set_expanded (false);
	EXPECT_FALSE (ui->load_graph ()->stats_valid ());
}
