/* The fader and meter block: fader drags, scroll steps and resets land on
 * the gain they should; the gain entry parses dB text; the peak display and
 * its resets; the automation-state and meter-point menus; the scale's style
 * names by route kind. */

#include <cmath>
#include <set>

#include <gtkmm/menuitem.h>

#include "velmor/backend/audioengine.h"
#include "velmor/backend/dummy_backend.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/control/automation_list.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/amp.h"
#include "velmor/mixer/core_selection.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/meter.h"
#include "velmor/mixer/route_group.h"
#include "velmor/session/session.h"
#include "velmor/util/utils.h"

#include "zedor2ezu/keyboard.h"

#include "text/control_names.h"
#include "config/ui_config.h"
#include "strips/meters/gain_meter.h"
#include "strips/meters/level_meter.h"
#include "strips/meters/velmor_meter.h"

#include "strips_test_env.h"

using namespace VELMOR;
using namespace StripsTest;
using Zedor2ezu::Keyboard;

namespace {

// Fixture for tests that work real gain blocks. A test makes its routes first, then block_for ()
// binds one block to each route it needs, all in one box, so gestures on one block can be checked
// for what they do to the others.
class GainMeterTest : public SessionFixture
{
protected:
	void SetUp () override
	{
		SessionFixture::SetUp ();
		// The managed box belongs to the window once added, so it needs no clean-up here.
		_box = Gtk::manage (new Gtk::HBox (false, 4));
		_window->add (*_box);
	}

	GainMeter& block_for (std::shared_ptr<Route> r)
	{
		// The fixture owns the block, and the session goes in as a raw pointer: the block must not
		// outlive it.
		_blocks.emplace_back (new GainMeter (_session.get (), 250));
		GainMeter* g = _blocks.back ().get ();
		// Bound before it is shown, so the first values a test reads already come from the route.
		g->set_controls (r, r->shared_peak_meter (), r->amp (), r->gain_control ());
		_box->pack_start (*g, false, false);
		/* the strips place these two themselves */
		_box->pack_start (g->automation_button (), false, false);
		_box->pack_start (g->meter_point_button_widget (), false, false);
		// Gesture tests place their clicks by the fader's height, so the block has to be laid out
		// before it is handed back.
		show_window_with (*g);
		return *g;
	}

	/* a 1 kHz sine at `db` dBFS into the route, metered at its input */
	void feed_sine (std::shared_ptr<Route> r, float db)
	{
		// The qualification is needed: this two-argument version hides the base's three-argument
		// one.
		SessionFixture::feed_sine (r, 1000.f, db);
		// Metered ahead of the fader, the reading is the fed level whatever the gain. A test that
		// wants the fader's effect must set another meter point after this call.
		r->set_meter_point (MeterInput);
	}

	void TearDown () override
	{
		/* before the window: the blocks' own buttons sit in the same box */
		_blocks.clear ();
		// The base part goes last, as the blocks hold a pointer into the session.
		SessionFixture::TearDown ();
	}

	// Gain factor to decibels: 1.0 gives 0, 0.25 gives -12.04, and 0 gives minus infinity.
	static double db (double g) { return 20.0 * log10 (g); }

	Gtk::HBox* _box = nullptr;
	// Held by pointer so that the references block_for () returned stay valid when the vector
	// grows.
	std::vector<std::unique_ptr<GainMeter>> _blocks;
};

} // namespace

// The phases run on one control, each starting from unity or from a gain set explicitly. Expected
// gains are worked out from slider positions, because steps and drags are even in position and not
// in gain.
TEST_F (GainMeterTest, FaderDragScrollAndResetLandOnTheirGains)
{
	std::shared_ptr<AudioTrack> t = add_tracks (1)[0];
	GainMeter& g = block_for (t);
	std::shared_ptr<GainControl> gc = t->gain_control ();
	// Taken from the configuration, since both the slider law and the page size depend on it.
	double const mg = Config->get_max_gain ();
	double const unity_pos = gain_to_slider_position_with_max (1.0, mg);
	Gtk::Widget& fader = g.get_gain_slider ();

	EXPECT_NEAR (g.gain_adjustment ().get_value (), unity_pos, 1e-6);
	EXPECT_EQ (std::string (g.gain_entry ().get_text ()), "0.0");

	/* one scroll step up is a page of the adjustment, with the fine
	 * modifier a step; down again comes back to unity exactly */
	double const page = g.gain_adjustment ().get_page_increment ();
	double const step = g.gain_adjustment ().get_step_increment ();
	// With a max gain of 2 the page is 2 * 0.1 / 6, about 0.033 of the fader's travel.
	EXPECT_NEAR (page, mg * 0.1 / 6, 1e-9) << "six dB above unity with a max gain of 2";
	scroll (fader, GDK_SCROLL_UP);
	drain ();
	// The scroll has to reach the control through the slider law, not just move the adjustment.
	EXPECT_NEAR (gc->get_value (), slider_position_to_gain_with_max (unity_pos + page, mg), 1e-6);
	EXPECT_GT (db (gc->get_value ()), 0.0);
	char want[32];
	// One decimal, the way the entry prints its value.
	snprintf (want, sizeof (want), "%.1f", db (gc->get_value ()));
	EXPECT_EQ (std::string (g.gain_entry ().get_text ()), want) << "the entry follows the fader";
	scroll (fader, GDK_SCROLL_DOWN);
	drain ();
	EXPECT_NEAR (db (gc->get_value ()), 0.0, 1e-4);
	// Starts from the unity that the scroll down restored, so the result is exactly one fine step
	// below it.
	scroll (fader, GDK_SCROLL_DOWN, Keyboard::GainFineScaleModifier);
	drain ();
	EXPECT_NEAR (gc->get_value (), slider_position_to_gain_with_max (unity_pos - step, mg), 1e-6);

	/* a drag: up raises, the same distance down comes back; the fine
	 * modifier moves a tenth as far */
	gc->set_value (1.0, ZELT::Controllable::NoGroup);
	// The adjustment has to follow the control before the press, or the drag would start from the
	// old position.
	drain ();
	int const h = fader.get_height ();
	// The pointer moves 40 pixels up from the middle, so a fader of 100 or less would leave under
	// 11 pixels above it.
	ASSERT_GT (h, 100);
	press (fader, 1, 0, 10, h / 2);
	motion (fader, 10, h / 2 - 40, GDK_BUTTON1_MASK);
	// Read while the button is still down; this distance is the yardstick for the fine drag below.
	double const up = g.gain_adjustment ().get_value () - unity_pos;
	EXPECT_GT (up, 0.0);
	EXPECT_GT (gc->get_value (), 1.0) << "the control moves while dragging";
	// Back to the height of the press, so the drag as a whole moves nothing.
	motion (fader, 10, h / 2, GDK_BUTTON1_MASK);
	release (fader, 1, 0, 10, h / 2);
	drain ();
	EXPECT_NEAR (db (gc->get_value ()), 0.0, 1e-3);
	// The press itself is plain: only the motion and the release carry the fine modifier.
	press (fader, 1, 0, 10, h / 2);
	motion (fader, 10, h / 2 - 40, GDK_BUTTON1_MASK | Keyboard::GainFineScaleModifier);
	// Released where the motion ended and with the same modifier, so the release asks for no
	// further movement.
	release (fader, 1, Keyboard::GainFineScaleModifier, 10, h / 2 - 40);
	drain ();
	EXPECT_NEAR (g.gain_adjustment ().get_value () - unity_pos, up / 10, 1e-6);

	/* a primary click goes back to unity */
	gc->set_value (0.25, ZELT::Controllable::NoGroup);
	drain ();
	// 20 * log10 (0.25) is -12.04, shown with one decimal.
	EXPECT_EQ (std::string (g.gain_entry ().get_text ()), "-12.0");
	press (fader, 1, Keyboard::PrimaryModifier, 10, 20);
	// Released on the spot it was pressed, so no drag takes part in the reset.
	release (fader, 1, Keyboard::PrimaryModifier, 10, 20);
	drain ();
	EXPECT_NEAR (db (gc->get_value ()), 0.0, 1e-4);

	/* position 0 shows -inf */
	g.gain_adjustment ().set_value (0);
	drain ();
	EXPECT_EQ (std::string (g.gain_entry ().get_text ()), "-inf");
	// Compared exactly: the bottom of the fader has to be a true zero, not a very small gain.
	EXPECT_EQ (gc->get_value (), 0.0);
}

// The block is bound to the second member, so the first can move only through the group. The third
// track is the control that must not move.
TEST_F (GainMeterTest, FaderDragMovesTheGroupAsItsRelativeOptionSays)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (3);
	RouteGroup* grp = _session->new_route_group ("G");
	grp->add (t[0]);
	grp->add (t[1]);
	GainMeter& g = block_for (t[1]);
	Gtk::Widget& fader = g.get_gain_slider ();

	struct Case {
		char const* what;
		bool relative;
		bool first_selected; /* both members selected, as a group sharing selection leaves them */
		// Relative keeps the ratio: 0.5 * 1.5 / 1.0 = 0.75. Steps on the way cancel out: a stop at
		// 1.2 puts the first on 0.6, and 0.6 * 1.5 / 1.2 is 0.75 again. Absolute copies the 1.5.
		double first_after;  /* the first member's gain once the second is at 1.5 */
	} const cases[] = {
		{ "relative", true, false, 0.75 },
		{ "absolute", false, false, 1.5 },
		{ "absolute, both selected", false, true, 1.5 },
		{ "relative, both selected", true, true, 0.75 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		grp->set_relative (c.relative, this);
		// The case before may have left both members selected.
		_session->selection ().clear_stripables ();
		if (c.first_selected) {
			_session->selection ().select_stripable_and_maybe_group (t[0], SelectionAdd, false, false, nullptr);
			// Added to the selection, since replacing it would leave only the second member.
			_session->selection ().select_stripable_and_maybe_group (t[1], SelectionAdd, false, false, nullptr);
		}
		// NoGroup sets each starting gain alone; otherwise setting the second member would move
		// the first off its 0.5.
		t[0]->gain_control ()->set_value (0.5, ZELT::Controllable::NoGroup);
		t[1]->gain_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
		t[2]->gain_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
		drain ();
		int const h = fader.get_height ();
		press (fader, 1, 0, 10, h / 2);
		// The button stays down while the control is set to 1.5 below, so the group's behaviour is
		// tested in the middle of a drag.
		motion (fader, 10, h / 2 - 20, GDK_BUTTON1_MASK);
		/* the drag's end lands the second member on 1.5 exactly */
		t[1]->gain_control ()->set_value (1.5, ZELT::Controllable::UseGroup);
		// Released at the height of the last motion, so that the gain stays on 1.5.
		release (fader, 1, 0, 10, h / 2 - 20);
		drain ();
		EXPECT_NEAR (t[0]->gain_control ()->get_value (), c.first_after, 1e-6);
		EXPECT_NEAR (t[2]->gain_control ()->get_value (), 1.0, 1e-6) << "the track outside the group stays";
	}
	_session->selection ().clear_stripables ();
}

// The texts are entered in turn on one control that is not reset in between. "loud" comes after
// "-inf", so there the value to keep is 0, and the "0" after it shows that the entry still works.
TEST_F (GainMeterTest, EntryParsesDecibels)
{
	std::shared_ptr<AudioTrack> t = add_tracks (1)[0];
	GainMeter& g = block_for (t);
	std::shared_ptr<GainControl> gc = t->gain_control ();

	struct Case {
		char const* text;
		// A negative number can mark the unchanged case because no real gain is below zero.
		double gain; /* < 0: unchanged */
		// For "+12" the factor would be 3.98; cut to 2.0 it is 6.02 dB, hence "6.0". This row
		// relies on a max gain of 2.
		char const* shown;
	} const cases[] = {
		{ "-6", pow (10.0, -6.0 / 20.0), "-6.0" },
		{ "3.5", pow (10.0, 3.5 / 20.0), "3.5" },
		{ "+12", 2.0, "6.0" },               /* limited to the max gain */
		{ "-inf", 0.0, "-inf" },
		{ "loud", -1, 0 },                   /* not a number: nothing */
		{ "0", 1.0, "0.0" },
	};
	for (auto const& c : cases) {
		double const before = gc->get_value ();
		g.gain_entry ().set_text (c.text);
		// Setting the text alone commits nothing; activating the entry is what Enter does.
		g.gain_entry ().activate ();
		drain ();
		// This case has no shown text, and a null pointer must not reach the string comparison
		// below.
		if (c.gain < 0) {
			EXPECT_EQ (gc->get_value (), before) << c.text;
			continue;
		}
		EXPECT_NEAR (gc->get_value (), c.gain, 1e-5) << c.text;
		EXPECT_EQ (std::string (g.gain_entry ().get_text ()), c.shown) << c.text;
	}
}

// Two tracks and a bus carry the same signal, so differences in their displays come from the kind
// of route or from a reset, not from the level.
TEST_F (GainMeterTest, PeakDisplayLightsOnTrackInputsOnlyAndResets)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (2);
	std::shared_ptr<Route> bus = add_bus ("B", 1);
	// The casts give the list one element type; a mix of track and route pointers would not
	// compile.
	for (auto r : { std::shared_ptr<Route> (t[0]), std::shared_ptr<Route> (t[1]), bus }) {
		feed_sine (r, -18.f);
	}
	GainMeter& a = block_for (t[0]);
	GainMeter& b = block_for (t[1]);
	GainMeter& bb = block_for (bus);
	// Put below the fed -18 dB, so that this level counts as a peak and the style name has to
	// change on a track.
	UIConfiguration::instance ().set_meter_peak (-20.f);

	run_cycles (60);
	for (GainMeter* g : { &a, &b, &bb }) {
		// The displays are refreshed by hand, so the test decides which reading each one has seen.
		g->update_meters ();
	}
	EXPECT_EQ (std::string (a.peak_entry ().get_text ()), "-18.0");
	EXPECT_EQ (std::string (a.peak_entry ().get_name ()), "MixerStripPeakDisplayPeak") << "a track metering its input lights";
	EXPECT_EQ (std::string (bb.peak_entry ().get_text ()), "-18.0");
	EXPECT_EQ (std::string (bb.peak_entry ().get_name ()), "MixerStripPeakDisplay") << "a bus never lights";

	/* silence, then a plain release on one display resets that route only */
	for (uint32_t c = 0; c < _dummy->input_channels (); ++c) {
		// With the sine still running, the next cycle would bring the -18 straight back after a
		// reset.
		_dummy->set_generator (c, DummyBackend::Silence);
	}
	// Lets the last of the sine pass the meters before the reset.
	run_cycles (20);
	// A release without a press is enough, as the display acts on the release.
	release (a.peak_entry (), 1);
	run_cycles (4); /* the engine resets its maxima in its own cycle */
	a.update_meters ();
	// Refreshed as well, so that its -18.0 is a fresh reading and not just an old text.
	b.update_meters ();
	EXPECT_EQ (std::string (a.peak_entry ().get_text ()), "-inf");
	EXPECT_EQ (std::string (a.peak_entry ().get_name ()), "MixerStripPeakDisplay");
	EXPECT_EQ (std::string (b.peak_entry ().get_text ()), "-18.0") << "the other route keeps its peak";

	/* primary+tertiary resets all */
	release (a.peak_entry (), 1, Keyboard::PrimaryModifier | Keyboard::TertiaryModifier);
	// Again a few cycles, so the engine can carry out the resets before the displays read.
	run_cycles (4);
	b.update_meters ();
	bb.update_meters ();
	EXPECT_EQ (std::string (b.peak_entry ().get_text ()), "-inf");
	EXPECT_EQ (std::string (bb.peak_entry ().get_text ()), "-inf");

	/* a display updated between the click and the engine's next cycle keeps
	 * the reset: the maxima from before the click do not come back */
	feed_sine (t[1], -18.f);
	run_cycles (60);
	b.update_meters ();
	// If the peak were not back, the "-inf" expected below would prove nothing.
	ASSERT_EQ (std::string (b.peak_entry ().get_text ()), "-18.0");
	for (uint32_t c = 0; c < _dummy->input_channels (); ++c) {
		_dummy->set_generator (c, DummyBackend::Silence);
	}
	run_cycles (20);
	release (b.peak_entry (), 1);
	// No cycle has run since the click, so the engine has yet to make its own reset and the
	// display must not take up the old maximum.
	b.update_meters ();
	EXPECT_EQ (std::string (b.peak_entry ().get_text ()), "-inf") << "updated before the engine made the reset";
	// Now the engine makes the reset, and the display has to go over to its new values without a
	// jump back.
	run_cycles (4);
	b.update_meters ();
	EXPECT_EQ (std::string (b.peak_entry ().get_text ()), "-inf") << "updated after it";
	// The configuration is shared by the whole program, so the threshold must not stay at -20 for
	// later tests.
	UIConfiguration::instance ().set_meter_peak (0.f);
}

// Each choice takes three steps: a press with or without modifiers, closing the menu, and
// activating an item. The first two tracks form a group and the third stands outside it, which
// tells route, group and all apart.
TEST_F (GainMeterTest, AutomationAndMeterPointMenus)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (3);
	RouteGroup* grp = _session->new_route_group ("G");
	grp->add (t[0]);
	grp->add (t[1]);
	GainMeter& a = block_for (t[0]);
	// The second track gets no block, so its meter point can change only through another block's
	// menu.
	GainMeter& c = block_for (t[2]);

	EXPECT_EQ (std::string (a.automation_button ().get_text ()), "M");
	std::vector<std::string> labels;
	std::vector<Gtk::Widget*> const kids = a.automation_menu ().get_children ();
	for (Gtk::Widget* w : kids) {
		labels.push_back (dynamic_cast<Gtk::MenuItem*> (w)->get_label ());
	}
	// Compared as a list, so the order of the items counts too.
	EXPECT_EQ (labels, (std::vector<std::string>{ "Manual", "Play", "Write", "Touch", "Latch" }));

	/* a plain choice goes to this block's gain only */
	press (a.automation_button (), 1);
	// The press matters although its menu is closed at once: activating an item carries no
	// modifiers, so the press decides how far the choice reaches.
	a.automation_menu ().popdown ();
	menu_item (a.automation_menu (), "Write")->activate ();
	drain ();
	EXPECT_EQ (t[0]->gain_control ()->automation_state (), Write);
	EXPECT_EQ (t[2]->gain_control ()->automation_state (), Off);
	EXPECT_EQ (std::string (a.automation_button ().get_text ()), "W");

	/* with primary+tertiary every bound block takes it */
	press (a.automation_button (), 1, Keyboard::PrimaryModifier | Keyboard::TertiaryModifier);
	a.automation_menu ().popdown ();
	menu_item (a.automation_menu (), "Touch")->activate ();
	drain ();
	EXPECT_EQ (t[0]->gain_control ()->automation_state (), Touch);
	EXPECT_EQ (t[2]->gain_control ()->automation_state (), Touch);
	// Its own menu was not used; the button has to follow the control.
	EXPECT_EQ (std::string (c.automation_button ().get_text ()), "T");

	/* meter point: primary reaches the group, plain the route, primary+tertiary all */
	press (a.meter_point_button_widget (), 1, Keyboard::PrimaryModifier);
	a.meter_point_menu_widget ().popdown ();
	menu_item (a.meter_point_menu_widget (), "Post Fader")->activate ();
	EXPECT_EQ (t[0]->meter_point (), MeterPostFader);
	EXPECT_EQ (t[1]->meter_point (), MeterPostFader);
	press (c.meter_point_button_widget (), 1);
	c.meter_point_menu_widget ().popdown ();
	menu_item (c.meter_point_menu_widget (), "Input")->activate ();
	EXPECT_EQ (t[2]->meter_point (), MeterInput);
	// The group's first track keeps the earlier choice, so a plain choice stays with its own
	// route.
	EXPECT_EQ (t[0]->meter_point (), MeterPostFader);
	press (c.meter_point_button_widget (), 1, Keyboard::PrimaryModifier | Keyboard::TertiaryModifier);
	c.meter_point_menu_widget ().popdown ();
	menu_item (c.meter_point_menu_widget (), "Output")->activate ();
	for (auto const& x : t) {
		EXPECT_EQ (x->meter_point (), MeterOutput);
	}

	// The cast gives a value that is none of the single states, which has to yield a text all the
	// same.
	EXPECT_EQ (ControlNames::astate_string (AutoState (3)), "???");
	EXPECT_EQ (GainMeterBase::meterpt_string (MeterPoint (9)), "???");
}

// The style names are built from the route's kind, with "Inactive" added when it is switched off.
// The tick marks wrap the same name, as in "Mark" + "AudioBusMetrics" + "Left".
TEST_F (GainMeterTest, ScaleStyleNamesFollowRouteKindAndActivity)
{
	std::shared_ptr<AudioTrack> t = add_tracks (1)[0];
	std::shared_ptr<Route> bus = add_bus ("B");
	GainMeter& gt = block_for (t);
	GainMeter& gb = block_for (bus);
	EXPECT_EQ (std::string (gt.metric_area ().get_name ()), "AudioTrackMetrics");
	EXPECT_EQ (std::string (gb.metric_area ().get_name ()), "AudioBusMetrics");
	EXPECT_EQ (std::string (gb.ticks_left ().get_name ()), "MarkAudioBusMetricsLeft");
	EXPECT_EQ (std::string (gb.ticks_right ().get_name ()), "MarkAudioBusMetricsRight");
	ASSERT_EQ (gb.data_types ().size (), 1u);
	EXPECT_EQ (gb.data_types ()[0], DataType::AUDIO);

	bus->set_active (false, this);
	// The names change some time after set_active () returns, so the test waits. The check after
	// it reports the name found if the wait did not succeed.
	run_until ([&] { return gb.metric_area ().get_name () == "AudioBusMetricsInactive"; });
	EXPECT_EQ (std::string (gb.metric_area ().get_name ()), "AudioBusMetricsInactive");
	EXPECT_EQ (std::string (gb.ticks_left ().get_name ()), "MarkAudioBusMetricsInactiveLeft");

	/* the scale is drawn: some of its pixels differ from its background */
	Pixels const p = grab (gt.metric_area ());
	// An empty picture would have no colours to count.
	ASSERT_GT (p.width, 0);
	std::set<uint32_t> colours (p.rgb.begin (), p.rgb.end ());
	EXPECT_GT (colours.size (), 1u) << "labels drawn on the scale";
}

// Two parts: a hand-made gain stage takes one block through both kinds of fader, then a mono and a
// stereo track show how strip width sets the bars.
TEST_F (GainMeterTest, MidiFaderAndMeterWidthsByStripWidth)
{
	/* a gain stage with more MIDI than audio outputs is a velocity scale,
	 * 0 to 2 in steps of 1/128; with as many audio outputs it is a dB fader */
	MidiTrackList const keys = _session->new_midi_track (ChanCount (DataType::MIDI, 1), ChanCount (DataType::MIDI, 1), true, nullptr, nullptr,
	                                                     nullptr, 1, "Keys", PresentationInfo::max_order);
	// front () on an empty list is undefined, so the test has to stop here if no track was made.
	ASSERT_EQ (keys.size (), 1u);
	std::shared_ptr<MidiTrack> const k = keys.front ();
	// The stage works on the track's own gain control, which is why typed values are read back
	// from the track below.
	std::shared_ptr<Amp> const velocity (new Amp (*_session, "Velocity", k->gain_control (), true));
	ChanCount both (DataType::AUDIO, 2);
	both.set (DataType::MIDI, 2);
	// Set up before the block is bound, so that binding already finds MIDI outputs and no audio
	// ones.
	ASSERT_TRUE (velocity->configure_io (ChanCount (DataType::MIDI, 2), ChanCount (DataType::MIDI, 2)));
	// Built by hand because block_for () would bind the route's own amp, not this stage.
	_blocks.emplace_back (new GainMeter (_session.get (), 250));
	GainMeter& m = *_blocks.back ();
	m.set_controls (k, k->shared_peak_meter (), velocity, k->gain_control ());
	_box->pack_start (m, false, false);
	show_window_with (m);
	// 1 stands for the velocity scale and 0, further down, for the dB fader.
	EXPECT_EQ (m.data_type (), 1);
	EXPECT_EQ (m.gain_adjustment ().get_lower (), 0.0);
	EXPECT_EQ (m.gain_adjustment ().get_upper (), 2.0);
	// Dividing by 128 is exact in binary, so plain equality works.
	EXPECT_EQ (m.gain_adjustment ().get_step_increment (), 1.0 / 128);
	EXPECT_EQ (m.gain_adjustment ().get_page_increment (), 10.0 / 128);
	double const mg = Config->get_max_gain ();
	struct Case {
		char const* text;
		// The typed number is the gain itself and not decibels: 0.25 stays 0.25.
		double value;
		// 0.25 lies exactly between two decimals and rounds to the even one, "0.2".
		char const* shown;
	} const midi[] = {
		{ "-1.5", std::min (1.5, mg), "1.5" }, /* its absolute value */
		{ "7", mg, "2.0" },                    /* no more than the max gain */
		{ "0.25", 0.25, "0.2" },
	};
	for (Case const& c : midi) {
		m.gain_entry ().set_text (c.text);
		m.gain_entry ().activate ();
		drain ();
		EXPECT_NEAR (k->gain_control ()->get_value (), c.value, 1e-6) << c.text;
		// The texts hold for a max gain of 2 only, while the values above follow the configured
		// one.
		if (mg == 2.0) {
			EXPECT_EQ (std::string (m.gain_entry ().get_text ()), c.shown) << c.text;
		}
	}
	// The outputs change under a bound block, which has to switch scales without a new
	// set_controls ().
	ASSERT_TRUE (velocity->configure_io (both, both));
	drain ();
	EXPECT_EQ (m.data_type (), 0) << "as many audio as MIDI outputs: dB";
	// A dB fader runs over slider positions 0 to 1, not over gains.
	EXPECT_EQ (m.gain_adjustment ().get_upper (), 1.0);

	/* bar widths: wide strips 10 for a single channel and 5 for more,
	 * narrow ones 5 and 4 and no scale */
	std::shared_ptr<AudioTrack> mono = add_tracks (1, 1, "Mono")[0];
	std::shared_ptr<AudioTrack> stereo = add_tracks (1, 2, "Stereo")[0];
	for (std::shared_ptr<AudioTrack> t : { mono, stereo }) {
		// Metered at the input, the number of bars follows the track's input channels.
		t->set_meter_point (MeterInput);
	}
	drain ();
	for (std::shared_ptr<AudioTrack> t : { mono, stereo }) {
		SCOPED_TRACE (t->name ());
		GainMeter& g = block_for (t);
		// Taken once per block; neither layout may change it.
		size_t const n = g.level_meter_widget ().n_bars_packed ();
		ASSERT_EQ (n, t == mono ? 1u : 2u);
		struct Layout {
			Width width;
			int bar;
			bool scale;
		} const layouts[] = {
			{ Narrow, n == 1 ? 5 : 4, false },
			{ Wide, n == 1 ? 10 : 5, true },
		};
		// Narrow comes first, so the scale has to come back after it was hidden.
		for (Layout const& l : layouts) {
			g.set_width (l.width);
			// Called after set_width (), so the bars are laid out for the new width.
			g.setup_meters ();
			drain ();
			// Has to hold before bar (i) is asked for up to n.
			ASSERT_EQ (g.level_meter_widget ().n_bars_packed (), n);
			for (size_t i = 0; i < n; ++i) {
				// Scaled and rounded: a bar of 5 at a scale of 1.5 is 7.5, which becomes 8.
				EXPECT_EQ (g.level_meter_widget ().bar (i)->size_request ().width, (int) lrint (l.bar * UIConfiguration::instance ().get_ui_scale ()))
				        << (l.width == Narrow ? "narrow" : "wide");
			}
			EXPECT_EQ (g.metric_area ().get_visible (), l.scale);
		}
	}
}

// Expected peaks are the fed level plus the typed gain: -18 and -6 give -24, and -18 and +4.5 give
// -13.5.
TEST_F (GainMeterTest, FaderMovesTheMeasuredLevel)
{
	/* the block's gain is the engine's: what it sets is what the meter after
	 * the fader measures */
	std::shared_ptr<AudioTrack> t = add_tracks (1)[0];
	feed_sine (t, -18.f);
	// Replaces the input point that feed_sine () set, at which each reading would stay at -18.
	t->set_meter_point (MeterPostFader);
	GainMeter& g = block_for (t);
	struct Case {
		char const* typed;
		char const* peak;
	} const cases[] = { { "-6", "-24.0" }, { "0", "-18.0" }, { "+4.5", "-13.5" }, { "-inf", "-inf" } };
	for (Case const& c : cases) {
		g.gain_entry ().set_text (c.typed);
		g.gain_entry ().activate ();
		// The new gain has to settle before the maxima are cleared. Otherwise a louder level from
		// the case before, such as -13.5 ahead of "-inf", would stay as the peak.
		run_cycles (20);
		VelmorMeter::ResetAllPeakDisplays ();
		// The meter keeps a maximum of its own beside the display's, so both are cleared.
		t->shared_peak_meter ()->reset_max ();
		run_cycles (40);
		g.update_meters ();
		EXPECT_EQ (std::string (g.peak_entry ().get_text ()), c.peak) << c.typed;
	}
}

TEST_F (GainMeterTest, WideRowsShareTheirWidthUpToSixChannels)
{
	struct Case {
		uint32_t channels;
		Width width;
		bool homogeneous;
	} const cases[] = { { 6, Wide, true }, { 8, Wide, false }, { 2, Narrow, false }, { 1, Wide, true } };
	for (Case const& c : cases) {
		SCOPED_TRACE (testing::Message () << c.channels << " channels");
		// Channel count and width make up distinct names, such as "C6w" and "C2n".
		std::shared_ptr<AudioTrack> t = add_tracks (1, c.channels, "C" + std::to_string (c.channels) + (c.width == Wide ? "w" : "n"))[0];
		// Set before the block is bound, so the bars stand for the input channels asked for.
		t->set_meter_point (MeterInput);
		drain ();
		GainMeter& g = block_for (t);
		g.set_width (c.width);
		g.setup_meters ();
		EXPECT_EQ (g.level_meter_widget ().n_bars_packed (), c.channels);
		// Holds for 1 and 6 channels in a wide strip, but not for 8, nor for a narrow strip with
		// 2.
		EXPECT_EQ (g.fader_and_meter_row ().get_homogeneous (), c.homogeneous);
	}
}

TEST_F (GainMeterTest, AnUnboundBlockIgnoresItsGestures)
{
	/* a block not yet given a route: typing, dragging, scrolling and the
	 * peak display's reset do nothing */
	GainMeter* g = new GainMeter (_session.get (), 200);
	// Owned by the fixture like the others, so it goes before the window. It is made here because
	// block_for () would bind it to a route.
	_blocks.emplace_back (g);
	_box->pack_start (*g, false, false);
	show_window_with (*g);
	g->gain_entry ().set_text ("-6");
	g->gain_entry ().activate ();
	Gtk::Widget& fader = g->get_gain_slider ();
	press (fader, 1, 0, 5, 100);
	motion (fader, 5, 60, GDK_BUTTON1_MASK);
	release (fader, 1, 0, 5, 60);
	scroll (fader, GDK_SCROLL_UP, 0, 5, 60);
	release (g->peak_entry (), 1);
	g->update_meters ();
	// Runs whatever the gestures queued, so late work on missing controls would show up before the
	// checks.
	drain ();
	EXPECT_EQ (std::string (g->peak_entry ().get_text ()), "-inf") << "no meter, no peak";
	EXPECT_EQ (std::string (g->peak_entry ().get_name ()), "MixerStripPeakDisplay") << "nor an over";
}
