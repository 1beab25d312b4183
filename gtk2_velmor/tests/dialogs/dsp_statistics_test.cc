/* The performance meters: the figures' formats, "--" before two measurements,
 * the four statistics filling on the dummy backend, the session's row, Reset,
 * and updating only while the window is shown. */

#include <gtest/gtest.h>

#include <gtkmm/button.h>

#include "velmor/backend/audioengine.h"
#include "velmor/backend/dsp_statistics.h"
#include "velmor/util/velmor.h"

#include "../common/program_fixture.h"
#include "dialogs/dsp_statistics_gui.h"
#include "dialogs/dsp_statistics_window.h"

#include "dialogs_test_env.h"

using namespace VELMOR;

TEST (DspStatisticsFormat, FiguresInMicrosecondsUpToOneMillisecondThenInMilliseconds)
{
	// One cycle of 256 samples at 48000 Hz lasts 5333.33 usec, and the percentages are shares of
	// it: 1000 usec gives 18.75%. Exactly 1000 still prints in usec while 1001 switches to msec,
	// and 12000 gives 225%, so a load above one period is not cut off at 100%.
	const double period = 256 * 1e6 / 48000; /* 5.33 ms */
	struct Case {
		double v;
		const char* text;
		double divisor;
	} const cases[] = {
		{ 0, "0 usec  0.00%", 1 },
		{ 1000, "1000 usec 18.75%", 1 },
		{ 1001, "   1.00 msec 18.77%", 1000 },
		{ 5333.3333, "   5.33 msec 100.00%", 1000 },
		{ 12000, "  12.00 msec 225.00%", 1000 },
	};
	for (auto const& c : cases) {
		// Zero is no valid answer, so a divisor the function fails to set cannot pass for the
		// expected 1 or 1000.
		double divisor = 0;
		std::string unit;
		EXPECT_EQ (DspStatisticsGUI::format_figure (c.v, period, divisor, unit), c.text) << c.v;
		EXPECT_EQ (divisor, c.divisor);
		EXPECT_EQ (unit, c.divisor == 1 ? "usec" : "msec");
	}
}

class DspStatisticsPanel : public ::testing::Test
{
protected:
	void SetUp () override
	{
		ASSERT_TRUE (dialogs_test::program ().session);
		ASSERT_TRUE (AudioEngine::instance () && AudioEngine::instance ()->running ());
	}

	// A row counts as filled when it holds neither nothing nor the "--" placeholder.
	static bool filled (DspStatisticsGUI const& g, DspStatisticsGUI::Row r)
	{
		std::string const t = g.value_label (r).get_text ();
		return !t.empty () && t != "--";
	}
};

TEST_F (DspStatisticsPanel, WithoutASessionTheSessionRowSaysSo)
{
	DspStatisticsGUI g;
	// Figures measured during an earlier test would fill the rows, so the meters are emptied right
	// before the update.
	reset_performance_meters (nullptr);
	g.update ();
	EXPECT_EQ (g.value_label (DspStatisticsGUI::IdleRow).get_text (), "--");
	EXPECT_EQ (g.value_label (DspStatisticsGUI::DspRow).get_text (), "--");
	EXPECT_EQ (g.value_label (DspStatisticsGUI::IdleRow).get_tooltip_text (), "");
	EXPECT_EQ (g.value_label (DspStatisticsGUI::SessionRow).get_text (), "No session loaded");

	char buf[64];
	// The length in msecs is samples * 1000 / rate: 1024 samples at 48000 Hz would read "1024
	// samples / 21.33 msecs".
	snprintf (buf, sizeof (buf), "%d samples / %5.2f msecs", (int) AudioEngine::instance ()->samples_per_cycle (),
	          AudioEngine::instance ()->samples_per_cycle () * 1000.0 / AudioEngine::instance ()->sample_rate ());
	EXPECT_EQ (g.buffer_size_label ().get_text (), buf);
}

TEST_F (DspStatisticsPanel, TheWindowShowsTheFourFiguresWhileShownAndResetStartsOver)
{
	DspStatisticsWindow w;
	w.set_session (dialogs_test::program ().session);
	DspStatisticsGUI& g = w.gui ();
	// Emptied with the session given, so the figures awaited below are measured by this test and
	// not left over.
	reset_performance_meters (dialogs_test::program ().session);

	w.show ();
	EXPECT_TRUE (g.updating ());
	/* the one-second timer fills the rows once the engine has measured cycles */
	ASSERT_TRUE (program_fixture::wait_for ([&] () {
		return filled (g, DspStatisticsGUI::IdleRow) && filled (g, DspStatisticsGUI::DspRow) && filled (g, DspStatisticsGUI::SessionRow);
	}, 5000));
	for (auto r : { DspStatisticsGUI::IdleRow, DspStatisticsGUI::DspRow, DspStatisticsGUI::EngineRow, DspStatisticsGUI::SessionRow }) {
		SCOPED_TRACE (r);
		std::string const t = g.value_label (r).get_text ();
		EXPECT_TRUE (t.find ("usec") != std::string::npos || t.find ("msec") != std::string::npos) << t;
		EXPECT_EQ (g.value_label (r).get_tooltip_text ().rfind ("average: ", 0), 0u) << g.value_label (r).get_tooltip_text ();
	}
	// A row shows a figure only from two measurements on, so filled rows imply a count of at least
	// 2.
	for (auto s : { DspStatistics::BackendIdle, DspStatistics::BackendDSP, DspStatistics::Engine, DspStatistics::Session }) {
		EXPECT_GE (DspStatistics::instance ().get (s).n, 2u) << s;
	}

	/* Reset: what was measured is gone at once */
	g.reset_button ().clicked ();
	// The main loop has not run since the click, so the button's handler itself must have cleared
	// the rows.
	EXPECT_EQ (g.value_label (DspStatisticsGUI::IdleRow).get_text (), "--");
	EXPECT_EQ (g.value_label (DspStatisticsGUI::DspRow).get_text (), "--");
	EXPECT_EQ (g.value_label (DspStatisticsGUI::DspRow).get_tooltip_text (), "");

	/* hidden, nothing is read; shown again, it reads at once */
	w.hide ();
	EXPECT_FALSE (g.updating ());
	// New measurements must exist before the row is checked; otherwise "--" would only show that
	// there was nothing to read.
	ASSERT_TRUE (program_fixture::wait_for ([&] () { return DspStatistics::instance ().get (DspStatistics::BackendDSP).n >= 2; }, 5000));
	// 1200 ms is longer than the one-second timer's interval, so a timer left running would have
	// fired and filled the row.
	program_fixture::iterate_for (1200);
	EXPECT_EQ (g.value_label (DspStatisticsGUI::DspRow).get_text (), "--") << "no update while hidden";
	w.show ();
	// Nothing iterates the main loop between show and this check, so the row has to be filled by
	// the showing itself.
	EXPECT_TRUE (filled (g, DspStatisticsGUI::DspRow));
	w.hide ();
}
