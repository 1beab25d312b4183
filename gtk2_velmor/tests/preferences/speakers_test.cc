/* The speaker dialog on the session's layout, with real widgets and pointer
 * events: selecting moves nothing, dragging keeps elevation and distance,
 * speakers added and removed reach a VBAP panner over the layout. */

#include <cmath>
#include <memory>
#include <string>

#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include "../common/program_fixture.h"
#include "../common/test_support.h"

#include "velmor/backend/audioengine.h"
#include "velmor/mixer/pannable.h"
#include "velmor/mixer/speakers.h"
#include "velmor/mixer/vbap_panner.h"
#include "velmor/session/session.h"

#include "preferences/session/speaker_dialog.h"

using program_fixture::iterate_for;
using program_fixture::wait_for;

namespace {

std::string tmpdir;
VELMOR::Session* session = nullptr;

/* a button event on the dialog's drawing area */
bool
send_button (SpeakerDialog& d, GdkEventType type, int button, double x, double y, unsigned state = 0)
{
	GdkEvent* ev = gdk_event_new (type);
	ev->button.window = GDK_WINDOW (g_object_ref (d.drawing_area ().get_window ()->gobj ()));
	ev->button.button = button;
	ev->button.x = x;
	ev->button.y = y;
	ev->button.state = state;
	ev->button.time = GDK_CURRENT_TIME;
	gboolean handled = FALSE;
	g_signal_emit_by_name (d.drawing_area ().gobj (), type == GDK_BUTTON_RELEASE ? "button-release-event" : "button-press-event", ev, &handled);
	gdk_event_free (ev);
	return handled;
}

bool
send_motion (SpeakerDialog& d, double x, double y, unsigned state)
{
	GdkEvent* ev = gdk_event_new (GDK_MOTION_NOTIFY);
	ev->motion.window = GDK_WINDOW (g_object_ref (d.drawing_area ().get_window ()->gobj ()));
	ev->motion.x = x;
	ev->motion.y = y;
	ev->motion.state = state;
	ev->motion.is_hint = FALSE;
	gboolean handled = FALSE;
	g_signal_emit_by_name (d.drawing_area ().gobj (), "motion-notify-event", ev, &handled);
	gdk_event_free (ev);
	return handled;
}

class Speakers : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (program_fixture::start_bare_session ("praxel-speakers", "speakers_tests", "praxel-speakers-test", tmpdir, session));
	}

	static void TearDownTestSuite () { program_fixture::stop_bare_session (tmpdir, session); }

protected:
	void SetUp () override
	{
		session->speakers ()->clear ();
		dialog.reset (new SpeakerDialog);
		dialog->set_speakers (session->speakers ());
		dialog->show_all ();
		ASSERT_TRUE (wait_for ([this] { return dialog->drawing_area ().get_allocation ().get_height () > 100; }, 3000));
	}

	void TearDown () override { dialog.reset (); }

	/* speakers at the given azimuths, added through the dialog */
	void add_speakers (std::vector<double> const& azimuths)
	{
		for (double a : azimuths) {
			dialog->add_speaker_button ().clicked ();
			int const n = session->speakers ()->size () - 1;
			dialog->set_selected (n);
			dialog->azimuth_adjustment ().set_value (a);
		}
		dialog->set_selected (-1);
	}

	std::unique_ptr<SpeakerDialog> dialog;
};

} // namespace

TEST_F (Speakers, SelectingASpeakerLeavesTheLayoutAlone)
{
	session->speakers ()->add (ZELT::AngularVector (30, 20, 2.5));
	session->speakers ()->add (ZELT::AngularVector (200, -10, 1.5));
	std::string const before = session->speakers ()->to_string ();

	for (int i : { 0, 1, 0 }) {
		double x, y;
		ASSERT_TRUE (dialog->speaker_point (i, x, y));
		send_button (*dialog, GDK_BUTTON_PRESS, 2, x, y, 0);
		send_button (*dialog, GDK_BUTTON_RELEASE, 2, x, y, GDK_BUTTON2_MASK);
		EXPECT_EQ (dialog->selected_index (), i);
		EXPECT_DOUBLE_EQ (dialog->azimuth_adjustment ().get_value (), session->speakers ()->speakers ()[i]->angles ().azi);
		EXPECT_EQ (session->speakers ()->to_string (), before);
	}
	/* a press away from every speaker selects none */
	send_button (*dialog, GDK_BUTTON_PRESS, 1, 1, 1, 0);
	EXPECT_EQ (dialog->selected_index (), -1);
	EXPECT_FALSE (dialog->remove_speaker_button ().get_sensitive ());
}

TEST_F (Speakers, DraggingAndTheSpinnerKeepElevationAndDistance)
{
	session->speakers ()->add (ZELT::AngularVector (0, 30, 2));
	std::shared_ptr<VELMOR::Speaker> s = session->speakers ()->speakers ()[0];

	double x, y;
	ASSERT_TRUE (dialog->speaker_point (0, x, y));
	send_button (*dialog, GDK_BUTTON_PRESS, 1, x, y, 0);
	Gtk::Allocation const a = dialog->drawing_area ().get_allocation ();
	/* far to the left of the circle: the speaker goes to azimuth 90 */
	send_motion (*dialog, 0, a.get_height () / 2.0 + (y - y), GDK_BUTTON1_MASK);
	send_button (*dialog, GDK_BUTTON_RELEASE, 1, 0, a.get_height () / 2.0, GDK_BUTTON1_MASK);
	EXPECT_GT (s->angles ().azi, 45);
	EXPECT_LT (s->angles ().azi, 135);
	EXPECT_DOUBLE_EQ (s->angles ().ele, 30);
	EXPECT_DOUBLE_EQ (s->angles ().length, 2);
	/* the spinner follows the drag */
	EXPECT_TRUE (wait_for ([&] { return std::abs (dialog->azimuth_adjustment ().get_value () - s->angles ().azi) < 1e-9; }, 2000));

	dialog->azimuth_adjustment ().set_value (270);
	EXPECT_DOUBLE_EQ (s->angles ().azi, 270);
	EXPECT_DOUBLE_EQ (s->angles ().ele, 30);
	EXPECT_DOUBLE_EQ (s->angles ().length, 2);
}

TEST_F (Speakers, AStaleSelectionIsNoSelection)
{
	add_speakers ({ 0, 120, 240 });
	dialog->set_selected (2);
	session->speakers ()->remove (session->speakers ()->speakers ()[2]->id ());
	iterate_for (50);
	EXPECT_EQ (dialog->selected_index (), -1);
	/* the spinner moves nothing, Remove removes nothing */
	std::string const before = session->speakers ()->to_string ();
	dialog->azimuth_adjustment ().set_value (10);
	dialog->remove_speaker_button ().clicked ();
	EXPECT_EQ (session->speakers ()->to_string (), before);
	dialog->drawing_area ().queue_draw ();
	iterate_for (50);
}

/* The panner places a source between the two speakers around it, at equal
 * power half way; adding and removing speakers in the dialog changes where
 * its gains go. */
TEST_F (Speakers, SpeakersAddedAndRemovedReachTheVbapPanner)
{
	std::shared_ptr<VELMOR::Pannable> pannable (new VELMOR::Pannable (*session));
	VELMOR::VBAPanner panner (pannable);

	add_speakers ({ 0, 90, 180, 270 });
	ASSERT_EQ (session->speakers ()->size (), 4u);
	panner.configure_io (VELMOR::ChanCount (VELMOR::DataType::AUDIO, 1), VELMOR::ChanCount (VELMOR::DataType::AUDIO, 4));

	struct Case {
		double azimuth;
		std::vector<float> gains;
	};
	float const h = std::sqrt (0.5f);
	for (Case const& c : std::vector<Case>{ { 0, { 1, 0, 0, 0 } }, { 45, { h, h, 0, 0 } }, { 135, { 0, h, h, 0 } }, { 315, { h, 0, 0, h } } }) {
		std::vector<float> const g = panner.gains_for (ZELT::AngularVector (c.azimuth, 0, 1));
		ASSERT_EQ (g.size (), 4u);
		for (size_t i = 0; i < 4; ++i) {
			EXPECT_NEAR (g[i], c.gains[i], 1e-3) << c.azimuth << " speaker " << i;
		}
	}

	/* the speaker at 90 goes: the layout is 0, 180 and 270, and a source at
	 * 225 lies between the second and the third */
	dialog->set_selected (1);
	dialog->remove_speaker_button ().clicked ();
	ASSERT_EQ (session->speakers ()->size (), 3u);
	panner.configure_io (VELMOR::ChanCount (VELMOR::DataType::AUDIO, 1), VELMOR::ChanCount (VELMOR::DataType::AUDIO, 3));
	std::vector<float> const g = panner.gains_for (ZELT::AngularVector (225, 0, 1));
	ASSERT_EQ (g.size (), 3u);
	EXPECT_NEAR (g[0], 0, 1e-3);
	EXPECT_NEAR (g[1], h, 1e-3);
	EXPECT_NEAR (g[2], h, 1e-3);

	/* one more, added at the back left: it takes the source at 225 */
	add_speakers ({ 225 });
	panner.configure_io (VELMOR::ChanCount (VELMOR::DataType::AUDIO, 1), VELMOR::ChanCount (VELMOR::DataType::AUDIO, 4));
	std::vector<float> const g2 = panner.gains_for (ZELT::AngularVector (225, 0, 1));
	ASSERT_EQ (g2.size (), 4u);
	EXPECT_NEAR (g2[3], 1, 1e-3);
}
