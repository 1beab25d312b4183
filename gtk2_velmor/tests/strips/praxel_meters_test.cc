/* The console strip's meters and mode selectors: the meter bar's fader law,
 * lamps against the console strip's real meters fed with a sine, graded
 * reduction lamps, the needle's laws and easing, the correlation bar; mode
 * words and menus applied to one route, the selection or every track; the
 * automation-mode selector; the legends; the channel fader on the gain; the
 * surround master's speaker-layout meter with its solo switches. */

#include <cmath>

#include <gtkmm/menuitem.h>

#include "velmor/backend/audioengine.h"
#include "velmor/backend/dummy_backend.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/control/automation_control.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/monitor_processor.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"
#include "velmor/plugins/read_only_control.h"
#include "velmor/session/session.h"
#include "velmor/util/utils.h"

#include "zedor2ezu/keyboard.h"

#include "config/ui_config.h"
#include "strips/console/praxel_atmos_meter.h"
#include "strips/console/praxel_toggles.h"
#include "strips/console/praxel_fader.h"
#include "strips/console/praxel_meters.h"
#include "strips/console/praxel_mode_selector.h"
#include "strips/console/praxel_strip.h"

#include "strips_test_env.h"

using namespace VELMOR;
using namespace StripsTest;
using Zedor2ezu::Keyboard;

namespace {

// Builds console-strip widgets directly on the fixture's canvas, gives them input and compares the
// state they expose with expected values. Levels arrive either as plain numbers through meter ()
// or from a real route: feed () plays a sine into it, run_cycles () lets the engine measure it,
// and a lamp bound to the resulting control reads that when metered. Clicks and drags are
// synthesized at canvas coordinates, so the positions and sizes given to widgets decide what a
// press hits. Changes to a control are generally followed by drain () before a check on what a
// widget shows. The meter-peak threshold lives in the process-wide UI configuration, so a test
// that alters it sets it again before going on.
class PraxelMetersTest : public SectionHolderFixture
{
protected:
	void SetUp () override
	{
		// The qualified call runs SessionFixture's set-up directly, so a SetUp in the class
		// between would not run; hold_sections () then follows with this suite's own argument.
		SessionFixture::SetUp ();
		hold_sections (200);
	}
	/* a 1 kHz sine at `db` dBFS into the route */
	void feed (std::shared_ptr<Route> r, float db) { feed_sine (r, 1000.f, db); }
};

} // namespace

TEST_F (PraxelMetersTest, MeterBarFollowsTheFaderLaw)
{
	// Expected positions come from the same gain law the fader uses. A gain of 10^0.3 is 20 * 0.3
	// = +6 dB, the top of the bar, and 1e-3 is -60 dB, its lowest lit position. Anything quieter
	// than that but above -318.8 dB is raised to -60, while -318.8 and below give exactly 0.
	double const mg = Config->get_max_gain ();
	float const top = (float) gain_to_slider_position_with_max (pow (10.0, 0.3), mg);
	float const floor60 = (float) gain_to_slider_position_with_max (1e-3, mg);
	EXPECT_EQ (PraxelMeterBar::position (-400.f), 0.f);
	EXPECT_EQ (PraxelMeterBar::position (-318.8f), 0.f);
	EXPECT_EQ (PraxelMeterBar::position (-70.f), floor60) << "a quiet signal shows the -60 dB segment";
	EXPECT_EQ (PraxelMeterBar::position (12.f), top) << "limited at +6 dB";
	EXPECT_FLOAT_EQ (PraxelMeterBar::position (-6.f), (float) gain_to_slider_position_with_max (pow (10.0, -0.3), mg));

	PraxelMeterBar* bar = new PraxelMeterBar (_canvas->holder);
	UIConfiguration::instance ().set_meter_peak (-3.f);
	// The arguments are left and right level, left and right held peak, stereo, and whether the
	// over lamps are enabled. With the threshold at -3 the left peak of -3 counts as over and the
	// right one of -20 does not.
	bar->meter (-12, -6, -3, -20, true, true);
	EXPECT_TRUE (bar->stereo);
	EXPECT_EQ (bar->left_over, 1.f) << "a held peak at the threshold is over";
	EXPECT_EQ (bar->right_over, 0.f);
	float const right = bar->right_level;
	bar->meter (-12, 0, -30, 0, false, false);
	EXPECT_FALSE (bar->stereo);
	EXPECT_EQ (bar->right_level, right) << "a mono call leaves the right column";
	EXPECT_EQ (bar->left_over, 0.f) << "over disabled";
	// The second half relies on a threshold of 0: held peaks of -6 stay under it and a peak of 1
	// crosses it. The checks above are EXPECTs, which do not leave the test, so this line runs
	// even after one fails.
	UIConfiguration::instance ().set_meter_peak (0.f);

	/* a laid-out bar draws again only for what it shows differently */
	PraxelMeterBar* sized = new PraxelMeterBar (_canvas->holder);
	sized->set_size (VelmorCanvas::Rect (0, 0, 8, 101.5));
	sized->meter (-12, -12, -6, -6, true, true);
	float const shown = sized->left_level;
	// One pixel row as a share of the 0 to 1 level range, taking the bar's travel as 100 rows.
	float const px = 1.f / 100.f;
	struct Step {
		char const* what;
		float left;
		float peak;
		bool redrawn;
	} const steps[] = {
		{ "a level within its pixel row", 0, -6, false },
		{ "a level a few rows up", 0, -6, true },
		{ "the held peak over the threshold", 0, 1, true },
	};
	// Carried from step to step and only ever raised. The third step asks for a position the
	// second has already passed, so its level stays put and the peak alone has to cause the
	// change.
	float level_db = -12;
	for (Step const& st : steps) {
		float const before = sized->left_level;
		float const over_before = sized->left_over;
		/* a tenth of a row, or about three rows */
		float const p = shown + (st.redrawn && st.peak < 0 ? 3 * px : 0.1f * px);
		// Searches upwards for a level that reaches position p, since the law is only available
		// from dB to position. The bound at 6 dB ends the search where position () stops rising;
		// without it a target above the top would loop forever.
		while (PraxelMeterBar::position (level_db) < p && level_db < 6) {
			level_db += 0.001f;
		}
		sized->meter (level_db, -12, st.peak, -6, true, true);
		// A redraw is read from the stored state: the bar takes over a new level or over value
		// only when it would look different, so unchanged fields mean the call was ignored.
		bool const redrawn = sized->left_level != before || sized->left_over != over_before;
		EXPECT_EQ (redrawn, st.redrawn) << st.what;
	}
	EXPECT_EQ (sized->left_over, 1.f) << "the over lamp lights";
}

TEST_F (PraxelMetersTest, DotsLightAgainstTheStripsMeters)
{
	std::shared_ptr<AudioTrack> t = add_tracks (1)[0];
	std::shared_ptr<ReadOnlyControl> input = t->strip_meter (9);
	ASSERT_TRUE (input) << "the console strip's de-esser input meter (dB)";
	feed (t, -18.f);
	run_cycles (60);
	float const level = (float) input->get_value ();
	EXPECT_NEAR (level, -18.f, 3.f) << "the engine measures the sine";

	// The measured level may lie anywhere from -21 to -15 dB by the check above. Both thresholds
	// are outside that band, -24 below it and -10 above it, so the outcomes do not depend on the
	// exact reading.
	struct Case {
		float threshold;
		bool below;
		bool lit;
	} const cases[] = {
		{ -24.f, false, true },
		{ -10.f, false, false },
		{ -10.f, true, true },
		{ -24.f, true, false },
	};
	for (auto const& c : cases) {
		// A new lamp for each case, so that no lit state is carried over from the one before.
		PraxelMeterDot* d = new PraxelMeterDot (_canvas->holder);
		d->threshold = c.threshold;
		d->lights_below = c.below;
		d->set_controllable (t, input);
		d->meter ();
		EXPECT_EQ (d->lit, c.lit) << c.threshold << (c.below ? " below" : " at or above");
	}

	/* unbound dots keep their state */
	PraxelMeterDot* unbound = new PraxelMeterDot (_canvas->holder);
	unbound->meter ();
	EXPECT_FALSE (unbound->lit);

	/* two sources: only with both; the smaller decides */
	PraxelRedux2Dot* two = new PraxelRedux2Dot (_canvas->holder);
	two->threshold = -10.f;
	two->set_controllables (t, input, std::shared_ptr<ReadOnlyControl> ());
	two->meter ();
	EXPECT_FALSE (two->lit) << "one source only: no change";
	// The same control serves as both sources, so the smaller reading is also about -18 dB. That
	// is under the threshold of -10, and this lamp lights without lights_below being set.
	two->set_controllables (t, input, input);
	two->meter ();
	EXPECT_TRUE (two->lit);
}

TEST_F (PraxelMetersTest, ReductionDotSteps)
{
	PraxelReduxDot* d = new PraxelReduxDot (_canvas->holder);
	d->set_color (0xff0000ff);
	d->set_range (0.f, -3.f);
	EXPECT_TRUE (d->lit) << "range mode is always lit";
	struct Case {
		float db;
		int step;
	} const cases[] = { { 0.f, 0 }, { -1.65f, 5 }, { -3.f, 10 }, { -10.f, 10 }, { -INFINITY, 10 } };
	// The range of 0 to -3 dB is split into ten steps: -1.65 dB is 5.5 steps and must come out as
	// 5. Values past the end stay at 10, including minus infinity, which has to be limited before
	// it becomes an int because that conversion is undefined.
	for (auto const& c : cases) {
		EXPECT_EQ (d->step_for (c.db), c.step) << c.db << " dB";
	}
	// Two equal ends switch the lamp from range mode back to threshold mode. The low byte of the
	// colour is its alpha, which must be the 0xff given to set_color () again.
	d->set_range (-6.f, -6.f);
	EXPECT_EQ (d->lit_color & 0xff, 0xffu) << "threshold mode again at full alpha";
}

TEST_F (PraxelMetersTest, NeedleLawsEasingAndPhase)
{
	PraxelPointerMeter* n = new PraxelPointerMeter (_canvas->holder, false);
	// Each call covers 70 % of the distance left to the target of 1: 0.7, then 0.7 + 0.7 * 0.3 =
	// 0.91, and so on. After the fifth call 0.00243 remains, less than 0.005, so a sixth must not
	// move the needle at all.
	float const expected[] = { 0.7f, 0.91f, 0.973f, 0.9919f, 0.99757f };
	for (float e : expected) {
		n->meter (1.0f);
		EXPECT_NEAR (n->needle_position (), e, 1e-4);
	}
	float const settled = n->needle_position ();
	n->meter (1.0f);
	EXPECT_EQ (n->needle_position (), settled) << "stops within 0.005";

	PraxelPointerMeter* quiet = new PraxelPointerMeter (_canvas->holder, false);
	quiet->meter (0.009f);
	EXPECT_EQ (quiet->needle_position (), 0.f);
	// NaN must be turned away before the easing, because arithmetic on it yields NaN again and the
	// needle would never recover.
	quiet->meter (NAN);
	EXPECT_EQ (quiet->needle_position (), 0.f);

	PraxelPointerMeter* k = new PraxelPointerMeter (_canvas->holder, true);
	// target () is the law alone, without limits or easing: it goes past 1 for a full-scale level
	// on this scale and below 0 for silence on the other.
	EXPECT_NEAR (k->target (0.05f), 0.643f, 1e-3);
	EXPECT_NEAR (k->target (1.f), 1.1075f, 1e-3);
	EXPECT_NEAR (n->target (1.f), 1.f, 1e-6);
	EXPECT_LT (n->target (0.f), 0.f);

	PraxelPhaseMeter* p = new PraxelPhaseMeter (_canvas->holder);
	// Repeated calls let the eased needles settle; correlations of -1 and 1 must end at the two
	// ends of the scale.
	for (int i = 0; i < 20; ++i) {
		p->meter (-1.f, 1.f);
	}
	EXPECT_NEAR (p->first_position (), 0.f, 0.01f);
	EXPECT_NEAR (p->second_position (), 1.f, 0.01f);
}

TEST_F (PraxelMetersTest, ModeSelectorsWriteOneRouteTheSelectionOrAll)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (3);
	// Finds the same control on any given route. The selector is handed this getter beside its own
	// control because a choice may have to be written to other routes as well.
	auto comp_mode = [] (std::shared_ptr<Route> r) { return std::shared_ptr<ZELT::Controllable> (r->strip_control (15, 0)); };
	ASSERT_TRUE (comp_mode (t[0])) << "the console compressor's mode";
	PraxelModeSelector* s = new PraxelModeSelector (_canvas->holder, &RouteGroup::is_comp_mode);
	s->set_mode_strings (std::list<std::string>{ "Leveler", "Comp", "Limiter" });
	s->set_position (VelmorCanvas::Duple (10, 10));
	s->set_size (VelmorCanvas::Rect (0, 0, 60, 16));
	s->set_controllable (t[0], comp_mode (t[0]), comp_mode);
	_canvas->set_route (t[0], false);
	s->show ();
	s->set_controllable (t[0], comp_mode (t[0]), comp_mode);
	drain ();
	for (auto const& x : t) {
		// All three tracks start from mode 0, each written with NoGroup so that no write spreads,
		// which lets the later checks tell a changed track from an untouched one.
		x->strip_control (15, 0)->set_value (0, ZELT::Controllable::NoGroup);
	}
	drain ();
	EXPECT_EQ (s->mode_word (), "Leveler");

	/* a plain press and a choice: this route only (no selection, no group) */
	press (*_canvas, 1, 0, 40, 18);
	ASSERT_NE (s->mode_menu (), nullptr);
	// Takes the menu off the screen, and with it its input grab; the items still exist and are
	// activated by hand below.
	s->mode_menu ()->popdown ();
	std::vector<std::string> words;
	std::vector<Gtk::Widget*> const kids = s->mode_menu ()->get_children ();
	for (Gtk::Widget* w : kids) {
		words.push_back (dynamic_cast<Gtk::MenuItem*> (w)->get_label ());
	}
	EXPECT_EQ (words, (std::vector<std::string>{ "Leveler", "Comp", "Limiter" }));
	// The value written is the word's position in the list, so "Limiter" gives 2. The second track
	// must stay at 0.
	menu_item (*s->mode_menu (), "Limiter")->activate ();
	drain ();
	EXPECT_EQ (t[0]->strip_control (15, 0)->get_value (), 2.0);
	EXPECT_EQ (t[1]->strip_control (15, 0)->get_value (), 0.0);
	EXPECT_EQ (s->mode_word (), "Limiter");

	/* primary+tertiary: every track */
	press (*_canvas, 1, Keyboard::PrimaryModifier | Keyboard::TertiaryModifier, 40, 18);
	s->mode_menu ()->popdown ();
	menu_item (*s->mode_menu (), "Comp")->activate ();
	for (auto const& x : t) {
		EXPECT_EQ (x->strip_control (15, 0)->get_value (), 1.0) << x->name ();
	}

	/* words by value */
	PraxelModeSelector* h = new PraxelModeSelector (_canvas->holder, &RouteGroup::empty);
	h->set_mode_strings (std::list<std::string>{ "Off", "Wedge", "Dome", "Ceil" });
	EXPECT_EQ (h->mode_word (), "?") << "before any binding";
	h->set_controllable (t[0], t[0]->gain_control (), PraxelModeSelector::ControlGetter ());
	// The gain control merely serves as a control with a fractional value. 1.95 must give the word
	// at index 2; cutting off the fraction would give "Wedge".
	t[0]->gain_control ()->set_value (1.95, ZELT::Controllable::NoGroup);
	drain ();
	EXPECT_EQ (h->mode_word (), "Dome");

	/* the automation selector sets the state of its control only */
	PraxelAutomationModeSelector* a = new PraxelAutomationModeSelector (_canvas->holder);
	// Here each word carries its own number, because the automation states run 0, 1, 2, 4, 8 and
	// cannot be used as list positions.
	a->set_mode_strings (std::list<std::pair<int, std::string>>{ { 0, "Man" }, { 1, "Write" }, { 2, "Touch" }, { 4, "Play" }, { 8, "Latch" } });
	a->set_auto_controllable (std::shared_ptr<AutomationControl> ());
	EXPECT_EQ (a->mode_word (), "?") << "an empty control leaves it unbound";
	a->set_auto_controllable (t[1]->gain_control ());
	EXPECT_EQ (a->mode_word (), "Man");
	a->set_mode (Touch);
	drain ();
	EXPECT_EQ (t[1]->gain_control ()->automation_state (), Touch);
	EXPECT_EQ (t[0]->gain_control ()->automation_state (), Off);
	EXPECT_EQ (a->mode_word (), "Touch");

	/* legends read their control */
	PraxelCompLegend* cl = new PraxelCompLegend (_canvas->holder);
	PraxelHoldLegend* hl = new PraxelHoldLegend (_canvas->holder);
	cl->set_controllable (t[2], t[2]->gain_control (), PraxelModeSelector::ControlGetter ());
	hl->set_controllable (t[2], t[2]->gain_control (), PraxelModeSelector::ControlGetter ());
	struct Legend {
		double v;
		char const* comp;
		char const* hold;
	} const legends[] = { { 0.85, "Attk", "Hold" }, { 0.9, "Ratio", "Ratio" }, { 2.0, "Rels", "" }, { 0.0, "Attk", "Hold" } };
	// There is no drain () in this loop, so legend () has to read the control at the moment of the
	// call. 0.85 still reads like 0, although plain rounding would make it 1, and the final 0
	// shows that the text also goes back.
	for (auto const& l : legends) {
		t[2]->gain_control ()->set_value (l.v, ZELT::Controllable::NoGroup);
		EXPECT_EQ (cl->legend (), l.comp) << l.v;
		EXPECT_EQ (hl->legend (), l.hold) << l.v;
	}
}

TEST_F (PraxelMetersTest, ChannelFaderOnTheGain)
{
	std::shared_ptr<AudioTrack> t = add_tracks (1)[0];
	PraxelFader* f = new PraxelFader (_canvas->holder);
	f->set_position (VelmorCanvas::Duple (20, 0));
	f->set_size (VelmorCanvas::Rect (0, 0, 40, 190));
	_canvas->set_route (t, false);
	f->show ();
	f->set_fader_route (t);
	drain ();
	EXPECT_EQ (f->scale_marks ().size (), 9u);
	EXPECT_EQ (f->scale_marks ().back ().second, "90");
	std::shared_ptr<GainControl> g = t->gain_control ();
	float const before = g->get_interface (false);
	// The fader covers x 20 to 60, so x = 40 is its middle. Dragging from y = 100 up to 60 is 40
	// pixels at 0.0025 each, which raises the interface value by 0.1.
	press (*_canvas, 1, 0, 40, 100);
	motion (*_canvas, 40, 60, GDK_BUTTON1_MASK);
	release (*_canvas, 1, 0, 40, 60);
	drain ();
	EXPECT_NEAR (g->get_interface (false), before + 40 * 0.0025f, 1e-3) << "the fader writes the gain's value";
	EXPECT_NEAR (f->display_value (), g->get_interface (false), 1e-6);
	// A double click sets the gain back to its normal value, whatever the drag left.
	press (*_canvas, 1, 0, 40, 100, GDK_2BUTTON_PRESS);
	EXPECT_DOUBLE_EQ (g->get_value (), g->normal ());

	/* a short fader shows what labels fit: 0 dB always, then the ends,
	 * then the rest where they keep clear; a tall one shows all nine */
	double const mg = Config->get_max_gain ();
	for (double travel : { 40.0, 80.0, 150.0, 1200.0 }) {
		SCOPED_TRACE (testing::Message () << travel << " px of travel");
		std::vector<double> ys;
		for (auto const& m : f->scale_marks ()) {
			// A mark at -318.8 dB or lower stands for silence and becomes gain 0, which puts it at
			// the bottom end. The position is subtracted from 1 because y grows downwards.
			double const gain = m.first > -318.8f ? pow (10.0, 0.05 * m.first) : 0.0;
			ys.push_back ((1 - gain_to_slider_position_with_max (gain, mg)) * travel);
		}
		double const th = 10;
		std::vector<bool> const shown = PraxelFader::legible_labels (ys, th);
		// This must be an ASSERT, since the lines below index shown up to 8.
		ASSERT_EQ (shown.size (), 9u);
		EXPECT_TRUE (shown[2]) << "0 dB";
		size_t n = 0;
		for (size_t i = 0; i < 9; ++i) {
			// Every pair of shown labels is compared, not just neighbours in the list, so a label
			// placed late cannot overlap one accepted early. In 40 pixels at most five labels can
			// keep 10 apart.
			for (size_t j = i + 1; j < 9; ++j) {
				if (shown[i] && shown[j]) {
					EXPECT_GE (std::fabs (ys[i] - ys[j]), th) << i << " and " << j;
				}
			}
			n += shown[i];
		}
		if (travel >= 1200) {
			EXPECT_EQ (n, 9u);
		}
		if (travel >= 150) {
			EXPECT_TRUE (shown[0] && shown[8]) << "the ends";
		}
	}
}

namespace {

/* a route with a twelve-channel monitor processor, as the surround master has */
class AtmosRoute : public Route
{
public:
	AtmosRoute (Session& s)
		: Route (s, "Atmos")
		, _mp (new MonitorProcessor (s))
	{
		// Twelve channels are configured at construction, before the route is handed to a meter
		// that asks for their solo controls.
		_mp->configure_io (ChanCount (DataType::AUDIO, 12), ChanCount (DataType::AUDIO, 12));
	}
	// The processor is reached only through this override; this class does not add it to the
	// route's own processors.
	std::shared_ptr<MonitorProcessor> monitor_processor () const override { return _mp; }

private:
	std::shared_ptr<MonitorProcessor> _mp;
};

/* whether the canvas has an area waiting to be drawn again (taking it) */
bool
redraw_pending (Gtk::Widget& w)
{
	// GDK hands over the pending area and forgets it, so asking also clears it and a second call
	// reports only what was invalidated since. The caller owns the region and must destroy it;
	// null means nothing was pending.
	GdkRegion* r = gdk_window_get_update_area (w.get_window ()->gobj ());
	if (!r) {
		return false;
	}
	gdk_region_destroy (r);
	return true;
}

} // namespace

TEST_F (PraxelMetersTest, AtmosMeterSlotsSwitchesAndLevels)
{
	PraxelAtmosMeter* m = new PraxelAtmosMeter (_canvas->holder);
	m->set_size (VelmorCanvas::Rect (0, 0, 144, 144));
	m->scale_to (0, 0, false);
	// A switch's rectangle in window coordinates, with fractions kept, as the expected 117.79
	// needs.
	auto place = [&] (int i) { return m->solo_switch (i)->item_to_window (m->solo_switch (i)->rect (), false); };
	VelmorCanvas::Rect const front = place (2);
	EXPECT_NEAR (front.x0, 64, 1e-3) << "the centre speaker straight up";
	EXPECT_NEAR (front.y0, 10, 1e-3);
	EXPECT_NEAR (front.width (), 16, 1e-3);
	VelmorCanvas::Rect const side = place (4);
	// The switch centres lie 54 units from the middle (72, 72). At 95 degrees that is x = 72 + 54
	// * sin 95 = 125.79 and y = 72 - 54 * cos 95 = 76.71; taking off half the width of 16 gives
	// the corner.
	EXPECT_NEAR (side.x0, 117.79, 0.01) << "95 degrees clockwise";
	EXPECT_NEAR (side.y0, 68.71, 0.01);

	std::shared_ptr<AtmosRoute> atmos (new AtmosRoute (*_session));
	ASSERT_EQ (atmos->init (), 0);
	// The levels are set before the route so that the checks below can see which of them binding
	// clears.
	m->meter (std::vector<float> (12, .25f));
	m->set_atmos_route (atmos);
	std::shared_ptr<MonitorProcessor> mp = atmos->monitor_processor ();
	for (int i = 0; i < PraxelAtmosMeter::n_switches; ++i) {
		EXPECT_EQ (m->solo_switch (i)->controllable (), mp->channel_solo_control (PraxelAtmosMeter::switch_channel (i))) << i;
		EXPECT_NE (m->solo_switch (i)->controllable (), mp->channel_solo_control (3)) << "the LFE channel has no switch";
	}
	EXPECT_EQ (PraxelAtmosMeter::switch_channel (3), 4);
	EXPECT_EQ (m->level (0), 0.f) << "binding clears the switches' levels";
	EXPECT_EQ (m->level (11), .25f) << "as many as there are switches, by switch index";

	/* a click on switch 3 solos output channel 4 */
	double const cx = (place (3).x0 + place (3).x1) / 2, cy = (place (3).y0 + place (3).y1) / 2;
	drain ();
	press (*_canvas, 1, 0, cx, cy);
	release (*_canvas, 1, 0, cx, cy);
	drain ();
	// Switch and channel numbers part from 3 on, as the LFE channel is skipped. Using the switch
	// index as the channel would solo channel 3 instead.
	EXPECT_GT (mp->channel_solo_control (4)->get_value (), 0.5);
	EXPECT_EQ (mp->channel_solo_control (3)->get_value (), 0.0);

	/* levels kept to 1/256, one redraw per change */
	struct { float in, kept; } const cases[] = {
		{ .5019f, .5f }, { .5038f, .5f }, { -.003f, 0.f }, { 1.5f, 1.5f }, { 1.f / 256, 1.f / 256 },
	};
	// A list of one value updates channel 0 only. .5038 is 128.97 steps of 1/256 and must be kept
	// as 128 steps, .5, where rounding to nearest would give 129. Values above 1 are not limited.
	for (auto const& c : cases) {
		m->meter ({ c.in });
		EXPECT_EQ (m->level (0), c.kept) << c.in;
	}
	drain ();
	std::vector<float> v (14, .25f);
	// The two values beyond the twelve channels differ from the rest, so they would show up if the
	// meter took them in.
	v[12] = v[13] = .75f;
	m->meter (v);
	EXPECT_TRUE (redraw_pending (*_canvas));
	for (int i = 0; i < 12; ++i) {
		EXPECT_EQ (m->level (i), .25f) << i;
	}
	m->meter (v);
	EXPECT_FALSE (redraw_pending (*_canvas)) << "the same levels again draw nothing";
	m->meter ({ .2509f });
	EXPECT_FALSE (redraw_pending (*_canvas)) << "a change below 1/256 draws nothing";
	m->meter ({});
	EXPECT_FALSE (redraw_pending (*_canvas));

	/* the bars as pixels: the front channel full in green, the first height
	 * channel (inner ring, 65 degrees to the left) in teal; the LFE level
	 * shows nowhere */
	std::vector<float> lit (12, 0.f);
	lit[2] = 1.f;
	lit[8] = 1.f;
	m->meter (lit);
	Pixels const p = grab (*_canvas);
	// 30 units straight up from the middle, well inside the lit bar.
	uint32_t const mid = p.at (72, 72 - 30);
	EXPECT_EQ (mid, 0x00cc00u) << "the front bar reaches from 48 to 15 units out";
	EXPECT_NE (p.at (72 - 30, 72), 0x00cc00u) << "the left side channel is unlit";
	// A point 20 units out at 65 degrees to the left: 72 - 18.1 and 72 - 8.5 round to (54, 64).
	int const tx = (int) lrint (72 - 20 * sin (65 * M_PI / 180)), ty = (int) lrint (72 - 20 * cos (65 * M_PI / 180));
	EXPECT_EQ (p.at (tx, ty), 0x009980u) << "the height bar is teal";
	lit[3] = 1.f;
	m->meter (lit);
	Pixels const q = grab (*_canvas);
	// Comparing the whole images shows that the LFE level leaves no trace anywhere, not just at
	// one sampled point.
	EXPECT_EQ (p.rgb, q.rgb);

	/* a route without a monitor processor binds nothing and clears nothing */
	std::shared_ptr<AudioTrack> t = add_tracks (1)[0];
	PraxelAtmosMeter* plain = new PraxelAtmosMeter (_canvas->holder);
	plain->meter ({ .5f });
	plain->set_atmos_route (t);
	// The route itself is still remembered; only the switches stay unbound, and the level set
	// beforehand survives.
	EXPECT_EQ (plain->stripable (), t);
	EXPECT_FALSE (plain->solo_switch (0)->controllable ());
	EXPECT_EQ (plain->level (0), .5f);
}
