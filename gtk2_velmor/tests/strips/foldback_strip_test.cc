/* The foldback strip on real foldback busses: stepping between busses and
 * the chooser, the send rows (order, placement names, pan on two-input
 * busses, level text, LED, middle click and delete gesture, gain copy,
 * moving a send pre/post), the bus operations (menu, duplicate, remove,
 * sends from the selection) and the displays (comments, listen button,
 * meter law). */

#include <cmath>

#include <gtkmm/dialog.h>
#include <gtkmm/menuitem.h>

#include "velmor/config/rc_configuration.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/core_selection.h"
#include "velmor/mixer/pannable.h"
#include "velmor/mixer/panner_shell.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/send.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/session/session.h"

#include "zedor2ezu/keyboard.h"

#include "widgets/fastmeter.h"

#include "panners/mono_panner.h"
#include "panners/stereo_panner.h"
#include "plugins/processors/processor_box.h"
#include "plugins/processors/processor_entry.h"
#include "routing/io_button.h"
#include "strips/buses/foldback_strip.h"
#include "text/control_value_format.h"
#include "mixer/window/mixer_ui.h"

#include "strips_test_env.h"

using namespace VELMOR;
using namespace StripsTest;
using Zedor2ezu::Keyboard;

namespace {

class FoldbackStripTest : public SessionFixture
{
protected:
	void SetUp () override
	{
		SessionFixture::SetUp ();
		Config->set_solo_control_is_listen_control (true);
		Config->set_listen_position (AfterFaderListen);
	}
	void TearDown () override
	{
		Mixer_UI::instance ()->show_spill (std::shared_ptr<Stripable> ());
		delete _strip;
		_strip = nullptr;
		SessionFixture::TearDown ();
	}
	std::shared_ptr<Route> foldback (std::string const& name, int channels = 2)
	{
		RouteList const l = _session->new_audio_route (channels, channels, nullptr, 1, name, PresentationInfo::FoldbackBus, (PresentationInfo::order_t) -1);
		EXPECT_EQ (l.size (), 1u);
		return l.front ();
	}
	FoldbackStrip& strip (std::shared_ptr<Route> fb)
	{
		_strip = new FoldbackStrip (*Mixer_UI::instance (), _session.get (), fb);
		_window->add (*_strip);
		show_window_with (*_strip);
		return *_strip;
	}
	static std::vector<std::string> labels (Gtk::Menu* m)
	{
		std::vector<std::string> out;
		for (Gtk::Widget* w : m->get_children ()) {
			Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (w);
			out.push_back (mi && !mi->get_label ().empty () ? std::string (mi->get_label ()) : std::string ("-"));
		}
		return out;
	}
	static void activate (Gtk::Menu* m, std::string const& label)
	{
		for (Gtk::Widget* w : m->get_children ()) {
			Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (w);
			if (mi && mi->get_label () == label) {
				mi->activate ();
				return;
			}
		}
		ADD_FAILURE () << "no item " << label;
	}
	static std::vector<std::string> row_names (FoldbackStrip& s)
	{
		std::vector<std::string> out;
		for (FoldbackSend* r : s.send_rows ()) {
			out.push_back (r->name_button ().get_text ());
		}
		return out;
	}
	FoldbackStrip* _strip = nullptr;
};

} // namespace

TEST_F (FoldbackStripTest, SteppingBetweenBusses)
{
	std::shared_ptr<Route> one = foldback ("Mon A");
	{
		FoldbackStrip& s = strip (one);
		EXPECT_EQ (s.number_label ().get_text (), "1");
		EXPECT_FALSE (s.prev_button ().get_sensitive ());
		EXPECT_FALSE (s.next_button ().get_sensitive ());
		EXPECT_TRUE (press (s.name_button (), 1)) << "handled, with no bus to choose";
		delete _strip;
		_strip = nullptr;
	}
	std::shared_ptr<Route> two = foldback ("Mon B");
	std::shared_ptr<Route> three = foldback ("Mon C");
	FoldbackStrip& s = strip (two);
	EXPECT_EQ (s.name (), "Mon B");
	EXPECT_EQ (s.number_label ().get_text (), "2");
	EXPECT_TRUE (s.prev_button ().get_sensitive ());
	EXPECT_TRUE (s.next_button ().get_sensitive ());
	EXPECT_EQ (labels (s.build_route_select_menu ()), (std::vector<std::string>{ "Mon A", "Mon C" })) << "the others, in mixer order";

	s.next_button ().signal_clicked ();
	EXPECT_EQ (s.name (), "Mon C");
	EXPECT_EQ (s.number_label ().get_text (), "3");
	EXPECT_FALSE (s.next_button ().get_sensitive ()) << "the buttons stop at the last bus";
	s.cycle_foldbacks (true);
	EXPECT_EQ (s.name (), "Mon A") << "stepping itself wraps round";
	EXPECT_FALSE (s.prev_button ().get_sensitive ());

	/* spilled to the shown bus, the mixer stays spilled to the next one */
	Mixer_UI::instance ()->show_spill (one);
	EXPECT_TRUE (s.sends_spilled ());
	s.cycle_foldbacks (true);
	EXPECT_EQ (s.name (), "Mon B");
	EXPECT_TRUE (Mixer_UI::instance ()->showing_spill_for (two));
	EXPECT_TRUE (s.sends_spilled ());

	activate (s.build_route_select_menu (), "Mon A");
	EXPECT_EQ (s.name (), "Mon A");
}

/* The output button is the mixer strips' routing button for the shown
 * bus's output: it names what the bus feeds, follows the strip to another
 * bus, and a first-button press offers what the output may be connected
 * to; a second bus's connections show once the strip steps to it. */
TEST_F (FoldbackStripTest, OutputButtonRoutesTheShownBus)
{
	std::shared_ptr<Route> one = foldback ("Mon A");
	std::shared_ptr<Route> two = foldback ("Mon B");
	std::shared_ptr<Route> feed = _session->new_audio_route (2, 2, nullptr, 1, "Wedge Feed", PresentationInfo::AudioBus, (PresentationInfo::order_t) -1).front ();
	ASSERT_TRUE (feed);
	one->output ()->disconnect (this);
	two->output ()->disconnect (this);
	for (uint32_t i = 0; i < 2; ++i) {
		ASSERT_EQ (0, two->output ()->nth (i)->connect (feed->input ()->nth (i)->name ()));
	}
	FoldbackStrip& s = strip (one);
	/* the number is a label drawn as the strips' number buttons are: a
	 * plain click on it is not its own */
	EXPECT_EQ (0x87, (int) s.number_label ().elements ());
	EXPECT_FALSE (press (s.number_label (), 1)) << "a plain click on the number goes on to the strip";
	release (s.number_label (), 1);
	IOButton& out = s.output_button ();
	EXPECT_EQ (one, out.route ());
	EXPECT_TRUE (run_until ([&] { return out.get_text () == "Out: -"; })) << "a bus connected to nothing: " << out.get_text ();

	s.next_button ().signal_clicked ();
	ASSERT_EQ (s.name (), "Mon B");
	EXPECT_EQ (two, out.route ());
	EXPECT_TRUE (run_until ([&] { return out.get_text () == "Out: Wedge Feed"; })) << out.get_text ();

	ASSERT_TRUE (run_until ([&] { return out.get_mapped (); }));
	press (out, 1);
	release (out, 1);
	drain ();
	out.menu ().popdown ();
	std::vector<std::string> const items = labels (&out.menu ());
	ASSERT_FALSE (items.empty ());
	EXPECT_EQ (items.front (), "Disconnect");
	EXPECT_EQ (items.back (), "Routing Grid");
	out.menu ().items ().front ().activate ();
	drain ();
	EXPECT_FALSE (two->output ()->connected ());
	EXPECT_TRUE (run_until ([&] { return out.get_text () == "Out: -"; })) << out.get_text ();
}

/* The strip's panner area pans the shown bus's outputs: a stereo panner for
 * a two-channel bus, a mono one for a one-in bus, drawn as a bus's (not a
 * send's), bound anew when the strip steps to another bus, and offered the
 * panners of the bus's channels. */
TEST_F (FoldbackStripTest, PannerAreaPansTheShownBus)
{
	std::shared_ptr<Route> stereo = foldback ("Mon A");
	RouteList const l = _session->new_audio_route (1, 2, nullptr, 1, "Mon B", PresentationInfo::FoldbackBus, (PresentationInfo::order_t) -1);
	ASSERT_EQ (l.size (), 1u);
	std::shared_ptr<Route> mono = l.front ();
	FoldbackStrip& s = strip (stereo);
	PannerUI& area = s.panners ();
	ASSERT_NE (area.stereo_panner (), nullptr);
	EXPECT_EQ (area.get_panner (), stereo->main_outs ()->panner ());
	EXPECT_EQ (area.stereo_panner ()->position_control (), stereo->pannable ()->pan_azimuth_control);
	EXPECT_FALSE (area.stereo_panner ()->send_drawing_mode ());
	EXPECT_TRUE (run_until ([&] () { return area.stereo_panner ()->get_mapped (); }));

	s.cycle_foldbacks (true);
	ASSERT_EQ (s.name (), "Mon B");
	EXPECT_EQ (area.stereo_panner (), nullptr);
	ASSERT_NE (area.mono_panner (), nullptr);
	EXPECT_EQ (area.mono_panner ()->position_control (), mono->pannable ()->pan_azimuth_control);
	EXPECT_TRUE (run_until ([&] () { return area.mono_panner ()->get_mapped (); }));
	/* a drag on it pans the bus */
	MonoPanner& mp = *area.mono_panner ();
	EXPECT_TRUE (press (mp, 1, 0, mp.get_width () / 2, 10));
	motion (mp, mp.get_width () / 2 - 30, 10, GDK_BUTTON1_MASK);
	release (mp, 1, 0, mp.get_width () / 2 - 30, 10);
	EXPECT_LT (mono->pannable ()->pan_azimuth_control->get_value (), 0.5);
}

TEST_F (FoldbackStripTest, SendRowsFollowTheirSends)
{
	std::shared_ptr<Route> fb = foldback ("Mon");
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (3);
	ASSERT_EQ (t[2]->add_foldback_send (fb, false), 0);
	ASSERT_EQ (t[0]->add_foldback_send (fb, true), 0);
	FoldbackStrip& s = strip (fb);
	EXPECT_EQ (row_names (s), (std::vector<std::string>{ "T 1", "T 3" })) << "sources in presentation order";
	EXPECT_TRUE (s.send_rows ()[0]->has_pan ()) << "a two-input bus pans its sends";
	EXPECT_EQ (s.send_rows ()[0]->name_button ().get_name (), "foldback postfader");
	EXPECT_EQ (s.send_rows ()[1]->name_button ().get_name (), "foldback prefader");

	/* a send at unity shows "Level" until it changes */
	FoldbackSend* r = s.send_rows ()[0];
	std::shared_ptr<Send> snd = r->send ();
	EXPECT_EQ (r->level_tip (), "");
	r->level_adjustment ().set_value (r->level_adjustment ().get_value () * 0.5);
	EXPECT_LT (snd->gain_control ()->get_value (), 1.0) << "the slider writes the send's gain";
	EXPECT_EQ (r->level_tip (), format_control_value (snd->gain_control ()->desc (), snd->gain_control ()->get_value ()));
	snd->gain_control ()->set_value (0.25, ZELT::Controllable::NoGroup);
	drain ();
	EXPECT_NEAR (r->level_adjustment ().get_value (), snd->gain_control ()->internal_to_interface (0.25, false), 1e-9);

	/* the LED and the middle click switch the send */
	bool const was = snd->active ();
	r->led_clicked (nullptr);
	drain ();
	EXPECT_NE (snd->active (), was);
	EXPECT_EQ (r->name_button ().get_active (), snd->active ());
	release (r->name_button (), 2);
	drain ();
	EXPECT_EQ (snd->active (), was);

	/* copy the fader: -6 dB on the source */
	t[0]->gain_control ()->set_value (pow (10.0, -6.0 / 20.0), ZELT::Controllable::NoGroup);
	r->set_gain (-0.1f);
	EXPECT_NEAR (snd->gain_control ()->get_value (), pow (10.0, -6.0 / 20.0), 1e-6);
	EXPECT_EQ (labels (r->build_send_menu ()),
	           (std::vector<std::string>{ "Copy track/bus gain to send", "Set send gain to -inf", "Set send gain to 0dB", "-", "Set send pre fader", "-", "Remove This Send" }));

	/* moved pre-fader: the level, state and pan stay; the row comes back
	 * with the other style */
	snd->gain_control ()->set_value (0.5, ZELT::Controllable::NoGroup);
	snd->panner_shell ()->pannable ()->pan_azimuth_control->set_value (0.2, ZELT::Controllable::NoGroup);
	snd->deactivate ();
	r->set_send_position (false);
	drain ();
	ASSERT_EQ (s.send_rows ().size (), 2u);
	std::shared_ptr<InternalSend> moved = t[0]->internal_send_for (fb);
	ASSERT_TRUE (moved);
	EXPECT_NE (moved, snd);
	EXPECT_TRUE (FoldbackSend::pre_fader (t[0], moved));
	EXPECT_NEAR (moved->gain_control ()->get_value (), 0.5, 1e-6);
	EXPECT_FALSE (moved->active ());
	EXPECT_NEAR (moved->panner_shell ()->pannable ()->pan_azimuth_control->get_value (), 0.2, 1e-6);
	EXPECT_EQ (s.send_rows ()[0]->name_button ().get_name (), "foldback prefader");

	/* a new send to the bus adds its row; the delete gesture removes one */
	ASSERT_EQ (t[1]->add_foldback_send (fb, true), 0);
	drain ();
	EXPECT_EQ (row_names (s), (std::vector<std::string>{ "T 1", "T 2", "T 3" }));
	release (s.send_rows ()[1]->name_button (), Keyboard::delete_but, Keyboard::delete_mod);
	drain ();
	EXPECT_FALSE (t[1]->internal_send_for (fb)) << "removed without a question";
	EXPECT_EQ (row_names (s), (std::vector<std::string>{ "T 1", "T 3" }));

	/* reordering the sources rebuilds the rows */
	t[2]->presentation_info ().set_order (0);
	t[0]->presentation_info ().set_order (5);
	drain ();
	EXPECT_EQ (row_names (s), (std::vector<std::string>{ "T 3", "T 1" }));

	/* a mono bus has no pan knob */
	std::shared_ptr<Route> mono = foldback ("Mono", 1);
	ASSERT_EQ (t[1]->add_foldback_send (mono, true), 0);
	s.set_route (mono);
	ASSERT_EQ (s.send_rows ().size (), 1u);
	EXPECT_FALSE (s.send_rows ()[0]->has_pan ());
}

/* A send row's name: a plain click on it is not the button's but goes on
 * to the row (as on the strip's number), while the LED beside it keeps its
 * own click and switches the send. The level reads as the strips' gain
 * controls write theirs. */
TEST_F (FoldbackStripTest, SendRowNameLetsPlainClicksThroughAndItsLevelReadsInDecibels)
{
	std::shared_ptr<Route> fb = foldback ("Mon");
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (1);
	ASSERT_EQ (t[0]->add_foldback_send (fb, true), 0);
	FoldbackStrip& s = strip (fb);
	ASSERT_EQ (s.send_rows ().size (), 1u);
	FoldbackSend* r = s.send_rows ()[0];
	VelmorWidgets::VelmorButton& b = r->name_button ();
	ASSERT_TRUE (run_until ([&] { return b.get_mapped () && b.get_width () > 40; }));
	std::shared_ptr<Send> snd = r->send ();
	bool const was = snd->active ();

	Gdk::Rectangle const led = b.led_rect ();
	double const lx = led.get_x () + led.get_width () / 2.0;
	double const ly = led.get_y () + led.get_height () / 2.0;
	double const nx = b.get_width () - 8;
	double const ny = b.get_height () / 2.0;
	ASSERT_LT (lx + 10, nx) << "the LED on the left, the name beside it";
	EXPECT_FALSE (press (b, 1, 0, nx, ny)) << "a plain click on the name goes on to the row";
	release (b, 1, 0, nx, ny);
	drain ();
	EXPECT_EQ (snd->active (), was) << "the name itself switches nothing";
	EXPECT_TRUE (press (b, 1, 0, lx, ly)) << "the LED's press is its own";
	release (b, 1, 0, lx, ly);
	drain ();
	EXPECT_NE (snd->active (), was) << "the LED switches the send";
	EXPECT_EQ (b.get_active (), snd->active ());

	struct Level {
		double gain;
		const char* text;
	} const levels[] = { { 0.5, "-6.02 dB" }, { 0.25, "-12.04 dB" }, { 1.0, "0.00 dB" } };
	for (Level const& l : levels) {
		SCOPED_TRACE (l.text);
		snd->gain_control ()->set_value (l.gain, ZELT::Controllable::NoGroup);
		drain ();
		EXPECT_EQ (r->level_tip (), l.text);
		EXPECT_EQ (r->level_slider ().get_text (), l.text) << "the slider shows it too";
	}
}

/* A track added after the strip was made is heard as the ones before it:
 * its send to the shown bus adds its row, in presentation order, whether
 * the track comes last or is put before the others. */
TEST_F (FoldbackStripTest, SendsOfTracksAddedLaterGetTheirRows)
{
	struct Case {
		const char* what;
		PresentationInfo::order_t order;
		bool first;
	};
	const Case cases[] = {
		{ "added last", PresentationInfo::max_order, false },
		{ "added first", 0, true },
	};
	int n = 0;
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		++n;
		std::shared_ptr<Route> fb = foldback ("Mon " + std::to_string (n));
		std::vector<std::shared_ptr<AudioTrack>> early = add_tracks (1, 1, "Early " + std::to_string (n));
		ASSERT_EQ (early.size (), 1u);
		ASSERT_EQ (early[0]->add_foldback_send (fb, false), 0);
		delete _strip;
		_strip = nullptr;
		FoldbackStrip& s = strip (fb);
		ASSERT_EQ (row_names (s), (std::vector<std::string>{ early[0]->name () }));

		AudioTrackList const l = _session->new_audio_track (1, 2, nullptr, 1, "Late " + std::to_string (n), c.order);
		ASSERT_EQ (l.size (), 1u);
		std::shared_ptr<AudioTrack> late = l.front ();
		drain ();
		EXPECT_EQ (row_names (s), (std::vector<std::string>{ early[0]->name () })) << "no send from it yet";

		ASSERT_EQ (late->add_foldback_send (fb, true), 0);
		drain ();
		std::vector<std::string> const want = c.first ? std::vector<std::string>{ late->name (), early[0]->name () }
		                                               : std::vector<std::string>{ early[0]->name (), late->name () };
		EXPECT_EQ (row_names (s), want);

		/* the new row is the send's own: its level follows the send */
		std::vector<FoldbackSend*> const rows = s.send_rows ();
		FoldbackSend* row = c.first ? rows.front () : rows.back ();
		ASSERT_EQ (row->send (), late->internal_send_for (fb));
		row->send ()->gain_control ()->set_value (0.25, ZELT::Controllable::NoGroup);
		drain ();
		EXPECT_NEAR (row->level_adjustment ().get_value (), row->send ()->gain_control ()->internal_to_interface (0.25, false), 1e-9);
	}
}

TEST_F (FoldbackStripTest, BusOperations)
{
	std::shared_ptr<Route> fb = foldback ("Mon");
	std::shared_ptr<Route> other = foldback ("Other");
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (2);
	ASSERT_EQ (t[0]->add_foldback_send (fb, false), 0);
	ASSERT_EQ (t[1]->add_foldback_send (fb, true), 0);
	t[1]->internal_send_for (fb)->gain_control ()->set_value (0.5, ZELT::Controllable::NoGroup);
	FoldbackStrip& s = strip (fb);

	EXPECT_EQ (labels (s.build_route_ops_menu ()),
	           (std::vector<std::string>{ "Color...", "Comments...", "Outputs...", "-", "Save As Template...", "Rename...", "-", "Active", "-",
	                                      "Duplicate Foldback Bus", "-", "Remove" }));

	/* duplicate: a quarter of the gain, the same sources, placements and
	 * levels, shown at once with the rename dialog */
	{
		DialogScript rename ({ { "Rename", [] (Gtk::Dialog& d) { d.response (Gtk::RESPONSE_CANCEL); } } });
		s.duplicate_current_fb ();
		EXPECT_EQ (rename.done (), 1u);
	}
	std::shared_ptr<Route> dup = s.route ();
	ASSERT_TRUE (dup);
	ASSERT_NE (dup, fb);
	EXPECT_TRUE (dup->is_foldbackbus ());
	EXPECT_NEAR (dup->gain_control ()->get_value (), 0.25, 1e-6);
	ASSERT_TRUE (t[0]->internal_send_for (dup));
	ASSERT_TRUE (t[1]->internal_send_for (dup));
	EXPECT_TRUE (FoldbackSend::pre_fader (t[0], t[0]->internal_send_for (dup)));
	EXPECT_FALSE (FoldbackSend::pre_fader (t[1], t[1]->internal_send_for (dup)));
	EXPECT_NEAR (t[1]->internal_send_for (dup)->gain_control ()->get_value (), 0.5, 1e-6);
	EXPECT_EQ (s.send_rows ().size (), 2u);

	/* removing the shown bus shows another first */
	s.set_route (fb);
	s.remove_current_fb ();
	drain ();
	EXPECT_NE (s.route (), fb);
	bool gone = true;
	for (std::shared_ptr<Route> const& r : *_session->get_routes ()) {
		gone = gone && r != fb;
	}
	EXPECT_TRUE (gone);

	/* sends from the selection: tracks only, not the master or a foldback bus */
	s.set_route (other);
	_session->selection ().select_stripable_and_maybe_group (_session->master_out (), SelectionSet, false);
	_session->selection ().select_stripable_and_maybe_group (dup, SelectionAdd, false, false);
	_session->selection ().select_stripable_and_maybe_group (t[0], SelectionAdd, false);
	_session->selection ().select_stripable_and_maybe_group (t[1], SelectionAdd, false);
	s.create_selected_sends (PostFader, false);
	drain ();
	EXPECT_TRUE (t[0]->internal_send_for (other));
	EXPECT_TRUE (t[1]->internal_send_for (other));
	EXPECT_FALSE (_session->master_out ()->internal_send_for (other));
	EXPECT_FALSE (dup->internal_send_for (other));
	EXPECT_EQ (s.send_rows ().size (), 2u);

	/* an inactive bus offers only "Active" and "Remove" */
	other->set_active (false, nullptr);
	drain ();
	EXPECT_EQ (labels (s.build_route_ops_menu ()), (std::vector<std::string>{ "Active", "-", "Remove" }));
}

TEST_F (FoldbackStripTest, CommentsListenAndMeter)
{
	std::shared_ptr<Route> fb = foldback ("Mon");
	FoldbackStrip& s = strip (fb);
	struct { char const* comment; char const* text; } const cases[] = {
		{ "", "Comments" }, { "drummer wedge left", "drummer" }, { " leading space", "Comments" }, { "one\ttwo", "one" },
	};
	for (auto const& c : cases) {
		fb->set_comment (c.comment, nullptr);
		drain ();
		EXPECT_EQ (s.comment_button ().get_text (), c.text) << "'" << c.comment << "'";
		EXPECT_EQ (s.comment_button ().get_name (), *c.comment ? "comment button" : "generic button");
	}

	EXPECT_EQ (s.solo_button->get_text (), "AFL");
	EXPECT_TRUE (s.solo_button->get_sensitive ());
	Config->set_listen_position (PreFaderListen);
	s.set_button_names ();
	EXPECT_EQ (s.solo_button->get_text (), "PFL");
	Config->set_solo_control_is_listen_control (false);
	s.set_button_names ();
	EXPECT_FALSE (s.solo_button->get_sensitive ()) << "listening needs solo as listen";
	EXPECT_FALSE (s.show_sends_button->get_sensitive ()) << "no sends to show";

	struct { float db, d; } const law[] = { { -80, 0 }, { -65, 1.25f }, { -45, 11.25f }, { -10, 75 }, { 0, 100 }, { 3, 100 } };
	for (auto const& c : law) {
		EXPECT_NEAR (FoldbackStrip::deflection (c.db), c.d, 1e-4) << c.db;
	}
	EXPECT_EQ (fb->meter_type (), MeterPeak0dB);
	s.fast_update ();
	EXPECT_EQ (s.peak_meter ()->get_level (), 0.f) << "silence";

	static FoldbackStrip* announced;
	announced = nullptr;
	ZELT::ScopedConnection c;
	FoldbackStrip::CatchDeletion.connect_same_thread (c, [] (FoldbackStrip* f) { announced = f; });
	FoldbackStrip* const was = _strip;
	delete _strip;
	_strip = nullptr;
	EXPECT_EQ (announced, was);
}

/* The strip shows the bus's processors between the send list and the panner,
 * follows the bus it is switched to, greys them with an inactive bus, and
 * lets the mixer clear their selection. */
TEST_F (FoldbackStripTest, ProcessorBoxOfTheShownBus)
{
	std::shared_ptr<Route> one = foldback ("Wedge");
	std::shared_ptr<Route> two = foldback ("IEM");
	PluginInfoPtr info = PluginManager::instance ().find_plugin (LADSPA, "9339");
	ASSERT_TRUE (info);
	std::shared_ptr<PluginInsert> pi (new PluginInsert (*_session, info->load (*_session)));
	ASSERT_EQ (one->add_processor (pi, PreFader), 0);
	FoldbackStrip& s = strip (one);
	ProcessorBox& box = s.processor_box ();
	EXPECT_EQ (box.route (), one);
	EXPECT_TRUE (box.get_visible ());
	std::vector<ProcessorEntry*> rows = box.entries ();
	ASSERT_TRUE (box.entry_of (pi)) << "the bus's plug-in has its row";
	for (ProcessorEntry* e : rows) {
		ProcessorList const mine = one->processors ();
		EXPECT_NE (std::find (mine.begin (), mine.end (), e->processor ()), mine.end ());
	}

	/* top to bottom: sends, processors, panner */
	ASSERT_TRUE (run_until ([&] { return box.get_allocation ().get_height () > 1; })) << "the processor box laid out";
	Gtk::Allocation const b = box.get_allocation ();
	EXPECT_GE (b.get_y (), s.send_scroller ().get_allocation ().get_y () + s.send_scroller ().get_allocation ().get_height ());
	if (s.panners ().get_visible ()) {
		EXPECT_LE (b.get_y () + b.get_height (), s.panners ().get_allocation ().get_y ());
	}
	EXPECT_GE (b.get_height (), 160);

	box.select_all_processors ();
	std::vector<std::shared_ptr<Processor>> sel;
	box.get_selected_processors (sel);
	EXPECT_EQ (sel, std::vector<std::shared_ptr<Processor>> (1, pi));
	s.deselect_all_processors ();
	sel.clear ();
	box.get_selected_processors (sel);
	EXPECT_TRUE (sel.empty ());

	s.set_route (two);
	EXPECT_EQ (box.route (), two);
	two->set_active (false, nullptr);
	drain ();
	EXPECT_FALSE (box.get_sensitive ());
	two->set_active (true, nullptr);
	drain ();
	EXPECT_TRUE (box.get_sensitive ());
}
