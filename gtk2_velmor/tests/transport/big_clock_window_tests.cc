/* The big clock window around a clock as the application builds it: it
 * opens big, with the digits whole and the whole window on the screen, keeps
 * the clock's proportions, scales the digits with its size and hands keys to
 * the program. */

#include <gtest/gtest.h>

#include <gtkmm/window.h>

#include "app/ui/velmor_ui.h"
#include "config/audio_clock.h"
#include "config/work_area.h"
#include "transport/big_clock_window.h"

#include "../common/program_fixture.h"
#include "transport_test_env.h"

using program_fixture::iterate_for;
using program_fixture::wait_for;

namespace {

class BigClock : public ::testing::Test
{
protected:
	void SetUp () override
	{
		/* as the application object makes its big clock */
		clock.reset (new AudioClock ("bigclock-test", false, "big", true, true, false, false, false));
		clock->set_session (transport_test::session ());
		window.reset (new BigClockWindow (*clock));
	}
	void TearDown () override
	{
		window->hide ();
		iterate_for (5);
		window->remove ();
		window.reset ();
		clock.reset ();
	}

	std::unique_ptr<AudioClock> clock;
	std::unique_ptr<BigClockWindow> window;
};

} // namespace

TEST_F (BigClock, OpensBigWithItsDigitsWholeAndOnTheScreen)
{
	window->show ();
	ASSERT_TRUE (wait_for ([&] { return window->get_mapped () && clock->get_allocation ().get_height () > 1; }, 5000));
	iterate_for (10);
	Gtk::Requisition const natural = clock->size_request ();
	ASSERT_GT (natural.width, 0);
	ASSERT_GT (natural.height, 0);
	Gtk::Allocation const a = clock->get_allocation ();
	/* a big clock: several times the size of the clock in the transport bar */
	EXPECT_GE (a.get_width (), 3 * natural.width) << "the clock is " << a.get_width () << "x" << a.get_height () << ", its natural size " << natural.width << "x" << natural.height;
	EXPECT_GE (a.get_height (), 3 * natural.height);
	/* in the clock's own proportions, which the digits are scaled by */
	EXPECT_NEAR ((double) a.get_width () / a.get_height (), (double) natural.width / natural.height, 0.05 * natural.width / natural.height);
	int w = 0, h = 0;
	window->get_size (w, h);
	Gdk::Rectangle const area = WorkArea::of (*window);
	EXPECT_LE (w, area.get_width ()) << "the window is " << w << "x" << h;
	EXPECT_LE (h, area.get_height ());
}

TEST_F (BigClock, TheDigitsScaleWithTheWindow)
{
	window->show ();
	ASSERT_TRUE (wait_for ([&] { return window->get_mapped (); }, 5000));
	iterate_for (10);
	Gtk::Requisition const natural = clock->size_request ();
	window->resize (2 * natural.width, 2 * natural.height);
	ASSERT_TRUE (wait_for ([&] { return clock->get_allocation ().get_width () == 2 * natural.width; }, 5000)) << clock->get_allocation ().get_width ();
	EXPECT_NEAR (clock->x_scale (), 2.0, 0.01);
	EXPECT_NEAR (clock->y_scale (), 2.0, 0.05);
}
