/* The routing icons of a processor row drawn on the screen: a sink pin
 * that nothing above feeds shows a ground mark, a channel passed by the
 * pins shows its ring, the top icon of a row whose wiring coalesces with
 * the row above draws the wires straight from that row's source pins,
 * and the bottom icon of the last row ends every output in an arrow. */

#include <gtkmm/box.h>

#include "velmor/plugins/chan_mapping.h"
#include "velmor/session/session.h"
#include "velmor/process/chan_count.h"

#include "plugins/processors/routing_icon.h"

#include "plugins_test_env.h"

using namespace VELMOR;
using namespace PluginsTest;

namespace {

class RoutingIconTest : public SessionFixture
{
protected:
	/* an icon 100 pixels wide in the test window, drawn */
	Pixels draw (ProcessorRoutingIcon& icon)
	{
		Gtk::VBox* box = Gtk::manage (new Gtk::VBox);
		box->set_size_request (100, -1);
		box->pack_start (icon, false, false);
		_window->add (*box);
		show_window_with (icon);
		icon.queue_draw ();
		Pixels p = grab (icon);
		_window->remove ();
		return p;
	}

	/* an audio wire's green, not the background's grey */
	static bool audio_mark (Pixels const& p, int x, int y)
	{
		const uint32_t c = p.at (x, y);
		const int r = (c >> 16) & 0xff, g = (c >> 8) & 0xff, b = c & 0xff;
		return g - r > 30 && g - b > 30;
	}

	static ChanCount audio (uint32_t n) { return ChanCount (DataType::AUDIO, n); }

	static ChanMapping map (std::vector<std::pair<uint32_t, uint32_t>> const& m)
	{
		ChanMapping c;
		for (auto const& e : m) {
			c.set (DataType::AUDIO, e.first, e.second);
		}
		return c;
	}
};

} // namespace

/* With the row above known, a pin whose channel nothing gives (no pin of
 * that row, no pass-through) is grounded; without it the channel's wire
 * is drawn. */
TEST_F (RoutingIconTest, APinNothingAboveFeedsIsGrounded)
{
	for (bool prev : { false, true }) {
		SCOPED_TRACE (prev ? "fed by a row that gives only channel 1" : "the first row");
		ProcessorRoutingIcon icon (true);
		icon.set (audio (2), audio (2), audio (2), audio (2), map ({ { 0, 0 }, { 1, 1 } }), map ({ { 0, 0 }, { 1, 1 } }), ChanMapping ());
		if (prev) {
			/* one source pin, onto channel 1 of two */
			icon.set_fed_by (audio (2), audio (1), map ({ { 0, 1 } }), ChanMapping ());
		}
		if (prev) {
			EXPECT_FALSE (icon.can_coalesce ()) << "the row above gives fewer pins than channels";
		}
		Pixels const p = draw (icon);
		ASSERT_EQ (100, p.width);
		const int h = p.height;
		/* pins at 15.5 and 85.5; the ground's bar at rint (0.66 h) + 0.5 */
		const int bar = (int) rint (0.66 * h);
		EXPECT_EQ (!prev, audio_mark (p, 15, 1)) << "the wire's top";
		EXPECT_EQ (prev, audio_mark (p, 12, bar) && audio_mark (p, 18, bar)) << "the ground's bar";
		EXPECT_TRUE (audio_mark (p, 85, 1)) << "channel 1's wire is drawn either way";
	}
}

/* A channel that goes past the pins to the output gets a ring at its top. */
TEST_F (RoutingIconTest, AChannelPassedByThePinsShowsItsRing)
{
	ProcessorRoutingIcon icon (true);
	/* one sink pin on channel 0; channel 1 goes through to output 1 */
	icon.set (audio (2), audio (2), audio (1), audio (1), map ({ { 0, 0 } }), map ({ { 0, 0 } }), map ({ { 1, 1 } }));
	EXPECT_FALSE (icon.in_identity ());
	EXPECT_FALSE (icon.can_coalesce ());
	Pixels const p = draw (icon);
	EXPECT_TRUE (audio_mark (p, 85, 0)) << "the ring's stem at channel 1";
	EXPECT_FALSE (audio_mark (p, 85, p.height - 1)) << "no wire goes down from it";
}

/* The row above swaps its two outputs and this row takes them as they
 * come: the box hides the row above's bottom icon, so this one draws the
 * crossing wires from that row's source pins (as two straight wires it
 * would show half of the routing). */
TEST_F (RoutingIconTest, ACoalescedPairDrawsTheWiresFromTheSourcePinsAbove)
{
	ProcessorRoutingIcon icon (true);
	icon.set (audio (2), audio (2), audio (2), audio (2), map ({ { 0, 0 }, { 1, 1 } }), map ({ { 0, 0 }, { 1, 1 } }), ChanMapping ());
	icon.set_fed_by (audio (2), audio (2), map ({ { 0, 1 }, { 1, 0 } }), ChanMapping ());
	ASSERT_TRUE (icon.can_coalesce ());
	Pixels const p = draw (icon);
	const int mid = p.height / 2;
	bool crossing = false;
	for (int y = mid - 1; y <= mid + 1; ++y) {
		crossing = crossing || audio_mark (p, 50, y);
	}
	EXPECT_TRUE (crossing) << "the wires cross in the middle";
	EXPECT_TRUE (audio_mark (p, 15, 0) && audio_mark (p, 85, 0)) << "from both source pins";
}

/* The last row's bottom icon is taller and ends each output in an arrow
 * below its wire. */
TEST_F (RoutingIconTest, TheLastOutputsEndInArrows)
{
	ProcessorRoutingIcon icon (false);
	icon.set (audio (2), audio (2), audio (2), audio (2), map ({ { 0, 0 }, { 1, 1 } }), map ({ { 0, 0 }, { 1, 1 } }), ChanMapping ());
	icon.set_terminal (true);
	Pixels const p = draw (icon);
	ASSERT_EQ (12, p.height) << "8 + 4 pixels at scale 1";
	for (int x : { 15, 85 }) {
		SCOPED_TRACE (x);
		EXPECT_TRUE (audio_mark (p, x, 2)) << "the wire";
		EXPECT_TRUE (audio_mark (p, x, 10)) << "the arrow";
		EXPECT_TRUE (audio_mark (p, x - 2, 9) && audio_mark (p, x + 2, 9)) << "its head's width";
	}
	EXPECT_FALSE (audio_mark (p, 50, 10));
}
