/* The small console sections and the toggle family: the VCA section's keys
 * and fader on a real VCA, the section switcher against the mixer's element
 * mask, the spill box and spill buttons, the slate following the route, and
 * toggles flipping their controls. Pointer events go through the canvases. */

#include <cmath>
#include <set>

#include "velmor/config/rc_configuration.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"
#include "velmor/mixer/surround_send.h"
#include "velmor/mixer/vca.h"
#include "velmor/mixer/vca_manager.h"
#include "velmor/session/session.h"

#include "zedor2ezu/colors.h"
#include "zedor2ezu/keyboard.h"

#include "config/ui_config.h"
#include "dialogs/routes/route_group_colors.h"
#include "mixer/window/mixer_ui.h"
#include "mixer/sections/praxel_comp.h"
#include "mixer/sections/praxel_strip_fader.h"
#include "mixer/sections/praxel_strip_panner.h"
#include "strips/console/praxel_knob.h"
#include "strips/console/praxel_meters.h"
#include "mixer/sections/praxel_comp_qurn.h"
#include "mixer/sections/praxel_srnd.h"
#include "mixer/sections/praxel_denoiser.h"
#include "mixer/sections/praxel_deesser.h"
#include "mixer/sections/praxel_gate_qurn.h"
#include "mixer/sections/praxel_gate.h"
#include "mixer/sections/praxel_eq_qurn.h"
#include "mixer/sections/praxel_eq_k7w.h"
#include "strips/console/praxel_slate.h"
#include "strips/console/praxel_spill_slate.h"
#include "strips/console/praxel_mode_selector.h"
#include "strips/console/praxel_surround.h"
#include "strips/console/praxel_switcher.h"
#include "strips/console/praxel_toggles.h"
#include "strips/console/praxel_vca_strips.h"

#include "strips_test_env.h"

using namespace VELMOR;
using namespace StripsTest;
using Zedor2ezu::Keyboard;

namespace {

class PraxelSectionsTest : public StripRowFixture
{
protected:
	void SetUp () override
	{
		StripRowFixture::SetUp ();
		Config->set_show_solo_mutes (true);
		Config->set_solo_control_is_listen_control (false);
	}
	void TearDown () override
	{
		Mixer_UI::instance ()->show_spill (std::shared_ptr<Stripable> ());
		SessionFixture::TearDown ();
	}
	template <typename C>
	C& show (C* c)
	{
		_box->pack_start (*Gtk::manage (c), false, false);
		show_window_with (*c);
		return *c;
	}
	/* the middle of a widget of a section, in the canvas */
	static void centre (PraxelWidget* w, double& x, double& y)
	{
		VelmorCanvas::Rect const r = w->item_to_window (w->rect (), false);
		x = (r.x0 + r.x1) / 2;
		y = (r.y0 + r.y1) / 2;
	}
	static void click_widget (Gtk::Widget& canvas, PraxelWidget* w, guint button = 1, guint state = 0)
	{
		double x, y;
		centre (w, x, y);
		press (canvas, button, state, x, y);
		release (canvas, button, state, x, y);
		drain ();
	}
};

} // namespace

TEST_F (PraxelSectionsTest, VcaSectionDrivesTheVca)
{
	VCAList v = _session->vca_manager ().create_vca (1);
	std::shared_ptr<VCA> vca = v.front ();
	std::shared_ptr<AudioTrack> t = add_tracks (1)[0];
	t->assign (vca);
	PraxelVcaStripCanvas& c = show (new PraxelVcaStripCanvas (vca));
	PraxelVcaStrip* s = c.section ();
	EXPECT_EQ (c.size_request ().width, 60);
	EXPECT_EQ (c.size_request ().height, 267);

	/* layout at scale 1: mute (6, 8), solo (34, 8), spill (6, 35), fader (18, 65) */
	EXPECT_EQ (s->mute_button ()->item_to_window (s->mute_button ()->rect ()).x0, 6);
	EXPECT_EQ (s->solo_button ()->item_to_window (s->solo_button ()->rect ()).x0, 34);
	EXPECT_EQ (s->fader ()->item_to_window (s->fader ()->rect ()).y0, 65);

	click_widget (c, s->mute_button ());
	EXPECT_TRUE (vca->mute_control ()->muted_by_self ()) << "the M key mutes the VCA";
	EXPECT_TRUE (t->mute_control ()->muted_by_masters ()) << "and so its track";
	EXPECT_EQ (s->mute_button ()->active_state (), 2);
	click_widget (c, s->mute_button ());
	EXPECT_FALSE (vca->mute_control ()->muted_by_self ());

	click_widget (c, s->solo_button ());
	EXPECT_TRUE (vca->solo_control ()->self_soloed ());
	EXPECT_EQ (s->solo_button ()->active_state (), 2);
	click_widget (c, s->solo_button ());

	/* the fader: 40 pixels up is a tenth of its travel */
	std::shared_ptr<ZELT::Controllable> gain = vca->gain_control ();
	gain->set_interface (0.5f, false, ZELT::Controllable::NoGroup);
	drain ();
	double x, y;
	centre (s->fader (), x, y);
	press (c, 1, 0, x, y);
	motion (c, x, y - 40, GDK_BUTTON1_MASK);
	release (c, 1, 0, x, y - 40);
	drain ();
	EXPECT_NEAR (gain->get_interface (false), 0.6f, 1e-3);
	EXPECT_NEAR (s->fader ()->fader_position (), 0.6f, 1e-3);
	press (c, 1, 0, x, y, GDK_2BUTTON_PRESS);
	EXPECT_DOUBLE_EQ (gain->get_value (), gain->normal ());

	/* the spill button spills the mixer for the VCA and back */
	click_widget (c, s->spill_button ());
	EXPECT_TRUE (Mixer_UI::instance ()->showing_spill_for (vca));
	EXPECT_EQ (s->spill_button ()->active_state (), 1);
	EXPECT_EQ (s->spill_button ()->tooltip_text (), "Click to show normal mixer");
	click_widget (c, s->spill_button ());
	EXPECT_TRUE (Mixer_UI::instance ()->showing_spill_for (std::shared_ptr<Stripable> ()));

	/* the VCA going away leaves the section drawable and unbound */
	s->drop_references ();
	EXPECT_FALSE (s->vca ());
	EXPECT_FALSE (s->fader ()->controllable ());
	Pixels const p = grab (c);
	EXPECT_GT (p.width, 0);
}

TEST_F (PraxelSectionsTest, BigTogglesShowImpliedStates)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (2);
	PraxelVcaStripCanvas& c = show (new PraxelVcaStripCanvas (std::shared_ptr<VCA> ()));
	PraxelBigToggle* mute = c.section ()->mute_button ();
	PraxelBigToggle* solo = c.section ()->solo_button ();
	mute->set_controllable (t[0], t[0]->mute_control ());
	solo->set_controllable (t[0], t[0]->solo_control ());
	EXPECT_EQ (mute->active_state (), 0);
	t[1]->solo_control ()->set_value (1, ZELT::Controllable::NoGroup);
	drain ();
	EXPECT_EQ (mute->active_state (), 1) << "muted because another track solos";
	Config->set_solo_control_is_listen_control (true);
	EXPECT_EQ (mute->active_state (), 0) << "with solo as listen it shows off";
	Config->set_solo_control_is_listen_control (false);
	t[0]->solo_control ()->set_value (1, ZELT::Controllable::NoGroup);
	drain ();
	EXPECT_EQ (solo->active_state (), 2);
}

TEST_F (PraxelSectionsTest, SwitcherFlipsMixerElements)
{
	std::shared_ptr<AudioTrack> t = add_tracks (1)[0];
	PraxelSwitcherCanvas& a = show (new PraxelSwitcherCanvas);
	PraxelSwitcherCanvas& b = show (new PraxelSwitcherCanvas);
	a.set_route (t, true);
	b.set_route (t, true);
	drain ();
	/* at scale 1 the switches are 44 x 15 at x 5 and 55, y 8, 24, 40, 56 */
	PraxelSwitcherWidget* eq = a.section ()->switches[3];
	EXPECT_EQ (eq->label (), "EQ");
	VelmorCanvas::Rect const r = eq->item_to_window (eq->rect ());
	EXPECT_EQ (r.x0, 5);
	EXPECT_EQ (r.y0, 40);
	EXPECT_EQ (r.width (), 44);
	EXPECT_EQ (r.height (), 15);

	Mixer_UI* m = Mixer_UI::instance ();
	bool const shown = m->visible_elements () & (1u << Mixer_UI::ElemEQ);
	EXPECT_EQ (eq->lit (), shown);

	int syncs = 0;
	ZELT::ScopedConnection c;
	PraxelMessageReflector::MMRSignalReflector.connect_same_thread (c, [&] (ZELT::ID, PraxelMessageReflector::MMRSignal s, std::string) {
		syncs += s == PraxelMessageReflector::SyncStripVisibility;
	});
	double x = (r.x0 + r.x1) / 2, y = (r.y0 + r.y1) / 2;
	EXPECT_TRUE (press (a, 1, 0, x, y));
	EXPECT_EQ (eq->lit (), shown) << "nothing happens on the press";
	release (a, 1, 0, x, y);
	drain ();
	EXPECT_NE (eq->lit (), shown) << "the release posts the message, the mixer flips the element";
	EXPECT_EQ (b.section ()->switches[3]->lit (), eq->lit ()) << "every strip's switch reads the same mask";
	EXPECT_GE (syncs, 1);
	press (a, 3, 0, x, y);
	release (a, 3, 0, x, y);
	drain ();
	EXPECT_NE (eq->lit (), shown) << "a right click does nothing";
	press (a, 1, 0, x, y);
	release (a, 1, 0, x, y);
	drain ();
	EXPECT_EQ (eq->lit (), shown);
}

TEST_F (PraxelSectionsTest, SpillBoxAndSlate)
{
	std::shared_ptr<Route> bus = add_bus ("Drums");
	PraxelSpillCanvas& master_spill = show (new PraxelSpillCanvas);
	PraxelSpillCanvas& bus_spill = show (new PraxelSpillCanvas);
	master_spill.set_route (_session->master_out (), false);
	bus_spill.set_route (bus, false);
	drain ();
	EXPECT_FALSE (master_spill.section ()->spill_button ()->visible ()) << "the master has no spill";
	EXPECT_TRUE (bus_spill.section ()->spill_button ()->visible ());
	click_widget (bus_spill, bus_spill.section ()->spill_button ());
	EXPECT_TRUE (Mixer_UI::instance ()->showing_spill_for (bus));

	PraxelStripSlateCanvas& slate = show (new PraxelStripSlateCanvas);
	slate.set_route (bus, false);
	drain ();
	EXPECT_EQ (slate.section ()->slate ()->slate_text, "Drums");
	bus->set_name ("Kit");
	run_until ([&] { return slate.section ()->slate ()->slate_text == "Kit"; });
	EXPECT_EQ (slate.section ()->slate ()->slate_text, "Kit") << "the slate follows renames";
	slate.display_slate_text ("-6.0 dB");
	EXPECT_EQ (slate.section ()->slate ()->slate_text, "-6.0 dB");
	bus->presentation_info ().set_color (0x20c040ff);
	run_until ([&] { return slate.section ()->slate ()->slate_color == 0x20c040ffu; });
	EXPECT_EQ (slate.section ()->slate ()->slate_color, 0x20c040ffu);
	EXPECT_EQ (slate.section ()->slate ()->slate_text, "-6.0 dB") << "a value text stays over a colour change";
	EXPECT_EQ (slate.size_request ().height, 21);
}

/* A member of a group that shares its colour shows the colour the group's
 * tab shows, also while the group has none of its own yet (the tab gives
 * it one from the palette, which the group then keeps); a group that does
 * not share its colour leaves the member its own. */
TEST_F (PraxelSectionsTest, SlateOfAGroupMemberTakesTheGroupsTabColour)
{
	std::shared_ptr<Route> bus = add_bus ("Drums");
	bus->presentation_info ().set_color (0x20c040ff);
	RouteGroup* g = _session->new_route_group ("Kit");
	g->set_color (true);
	g->add (bus);
	ASSERT_FALSE (g->has_color ()) << "a new group has no colour of its own";

	PraxelStripSlateCanvas& slate = show (new PraxelStripSlateCanvas);
	slate.set_route (bus, false);
	drain ();
	uint32_t const shown = slate.section ()->slate ()->slate_color;
	EXPECT_NE (shown, 0x20c040ffu) << "the member's own colour, not the group's";
	EXPECT_TRUE (g->has_color ()) << "the group keeps the colour its tab gives it";
	EXPECT_EQ (shown, RouteGroupColors::group_color (g)) << "the slate and the tab agree";

	g->set_color (false);
	bus->presentation_info ().set_color (0x20c040ff);
	ASSERT_NE (g->rgba (), 0x20c040ffu);
	slate.set_route (bus, false);
	drain ();
	EXPECT_EQ (slate.section ()->slate ()->slate_color, 0x20c040ffu) << "a group not sharing its colour";
}

/* A strip's colour is read, never given: a colour-sharing group has its
 * colour from the moment a route a strip shows joins it, and reading the
 * colour of a member of a group without one gives the group none (the
 * member shows its own). */
TEST_F (PraxelSectionsTest, ReadingAStripsColourGivesNoGroupAColour)
{
	std::shared_ptr<Route> bus = add_bus ("Horns");
	bus->presentation_info ().set_color (0x3060c0ff);
	PraxelStripSlateCanvas& slate = show (new PraxelStripSlateCanvas);
	slate.set_route (bus, false);
	drain ();
	RouteGroup* g = _session->new_route_group ("Brass");
	g->set_color (true);
	ASSERT_FALSE (g->has_color ()) << "a new group has no colour of its own";
	g->add (bus);
	drain ();
	ASSERT_TRUE (g->has_color ()) << "the group has its colour as the route joins it";
	EXPECT_EQ (Zedor2ezu::gdk_color_to_rgba (slate.section ()->route_color ()), g->rgba ());

	/* (the group's colour became its members' as it was given) */
	g->adopt_rgba (0);
	bus->presentation_info ().set_color (0x3060c0ff);
	EXPECT_EQ (Zedor2ezu::gdk_color_to_rgba (slate.section ()->route_color ()), 0x3060c0ffu) << "the member's own colour";
	EXPECT_FALSE (g->has_color ()) << "reading a colour gives none";
	g->remove (bus);
	_session->remove_route_group (g);
	drain ();
}

TEST_F (PraxelSectionsTest, TogglesFlipTheirControls)
{
	std::shared_ptr<AudioTrack> t = add_tracks (1)[0];
	PraxelSwitcherCanvas& c = show (new PraxelSwitcherCanvas);
	PraxelToggle* tog = new PraxelToggle (c.section ());
	PraxelSquareToggle* sq = new PraxelSquareToggle (c.section (), 3);
	tog->set_size (VelmorCanvas::Rect (0, 0, 30, 15));
	tog->set_position (VelmorCanvas::Duple (2, 2));
	sq->set_size (VelmorCanvas::Rect (0, 0, 15, 15));
	sq->set_position (VelmorCanvas::Duple (60, 2));
	std::shared_ptr<ZELT::Controllable> safe = t->solo_safe_control ();
	std::shared_ptr<ZELT::Controllable> mon = t->monitoring_control ();
	tog->set_controllable (t, safe);
	sq->set_controllable (t, mon);
	drain ();

	EXPECT_EQ (tog->active_state (), 0);
	click_widget (c, tog);
	EXPECT_EQ (safe->get_value (), 1.0);
	EXPECT_EQ (tog->active_state (), 2);
	click_widget (c, tog);
	EXPECT_EQ (safe->get_value (), 0.0);

	click_widget (c, sq);
	EXPECT_EQ (mon->get_value (), 3.0) << "a square toggle of 3 sets 3";
	click_widget (c, sq);
	EXPECT_EQ (mon->get_value (), 0.0) << "and back to 0";

	/* a press taken by signal_press neither grabs nor changes anything */
	tog->signal_press.connect ([] (GdkEventButton*) { return true; });
	double x, y;
	centre (tog, x, y);
	press (c, 1, 0, x, y);
	EXPECT_FALSE (tog->dragging ());
	release (c, 1, 0, x, y);
	drain ();
	EXPECT_EQ (safe->get_value (), 0.0) << "nor does its release";

	/* a vertical scroll over a toggle is swallowed and changes nothing */
	centre (sq, x, y);
	mon->set_value (0, ZELT::Controllable::NoGroup);
	EXPECT_TRUE (scroll (c, GDK_SCROLL_UP, 0, x, y));
	drain ();
	EXPECT_EQ (mon->get_value (), 0.0);

	/* a key built with active value 2 lights at 2 and flips between 2 and 0 */
	PraxelButton* key = new PraxelButton (c.section (), 2);
	key->set_size (VelmorCanvas::Rect (0, 0, 30, 15));
	key->set_position (VelmorCanvas::Duple (2, 30));
	key->set_controllable (t, mon);
	drain ();
	click_widget (c, key);
	EXPECT_EQ (mon->get_value (), 2.0);
	EXPECT_EQ (key->active_state (), 2);
	click_widget (c, key);
	EXPECT_EQ (mon->get_value (), 0.0);
	EXPECT_EQ (key->active_state (), 0);

	/* an expand toggle tells every strip only with exactly primary and tertiary */
	PraxelExpandToggle* ex = new PraxelExpandToggle (c.section ());
	ex->set_size (VelmorCanvas::Rect (0, 0, 15, 15));
	ex->set_position (VelmorCanvas::Duple (60, 30));
	ex->show ();
	std::vector<bool> told;
	ex->signal_expand.connect ([&told] (bool all) { told.push_back (all); });
	struct Click {
		guint state;
		bool all;
	} const clicks[] = {
		{ 0, false },
		{ Keyboard::PrimaryModifier | Keyboard::TertiaryModifier, true },
		{ Keyboard::PrimaryModifier, false },
		{ Keyboard::PrimaryModifier | Keyboard::TertiaryModifier | Keyboard::SecondaryModifier, false },
	};
	for (Click const& k : clicks) {
		bool const was = ex->expanded;
		told.clear ();
		click_widget (c, ex, 1, k.state);
		EXPECT_NE (ex->expanded, was) << "state " << k.state;
		ASSERT_EQ (told.size (), 1u) << "state " << k.state;
		EXPECT_EQ (told[0], k.all) << "state " << k.state;
	}
	told.clear ();
	ex->set_active (!ex->expanded);
	EXPECT_TRUE (told.empty ()) << "set_active never tells";
}

/* The ring round a tiny lamp is shaded from the lamp's centre down: its
 * upper half is all the dark end (black, partly transparent), only its
 * lower half lightens towards the foot. */
TEST_F (PraxelSectionsTest, TinyLampRingDarkAboveItsCentreAndLightBelow)
{
	UIConfiguration& ui (UIConfiguration::instance ());
	bool const was_flat = ui.get_flat_buttons ();
	ui.set_flat_buttons (false);
	PraxelSwitcherCanvas& c = show (new PraxelSwitcherCanvas);
	PraxelTinyToggle* tiny = new PraxelTinyToggle (c.section ());
	tiny->set_size (VelmorCanvas::Rect (0, 0, 20, 20));
	tiny->set_position (VelmorCanvas::Duple (10, 10));
	tiny->show ();
	drain ();
	VelmorCanvas::Rect const wr = tiny->item_to_window (tiny->rect (), false);
	Cairo::RefPtr<Cairo::ImageSurface> img = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, (int) wr.x1 + 4, (int) wr.y1 + 4);
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (img);
	tiny->render (wr, cr);
	img->flush ();
	ui.set_flat_buttons (was_flat);
	/* the lamp is centred in the box (drawn half a pixel up); the ring is
	 * the pixel between radius 6 and 7, well outside the lit face (4) */
	double const cx = wr.x0 + 10, cy = wr.y0 - 0.5 + 10;
	long red_above = 0, drawn_above = 0, red_below = 0;
	for (int y = (int) wr.y0; y < (int) wr.y1; ++y) {
		for (int x = (int) wr.x0; x < (int) wr.x1; ++x) {
			double const dx = x + 0.5 - cx, dy = y + 0.5 - cy;
			if (std::hypot (dx, dy) < 5.5) {
				continue;
			}
			unsigned char const* px = img->get_data () + y * img->get_stride () + x * 4;
			if (y + 1 <= cy) {
				red_above += px[2];
				drawn_above += px[3] > 0;
			} else if (y >= cy) {
				red_below += px[2];
			}
		}
	}
	EXPECT_GT (drawn_above, 8) << "the upper ring is drawn";
	EXPECT_EQ (red_above, 0) << "in black";
	EXPECT_GT (red_below, 0) << "the lower ring lightens";
}

/* Every collapsible section folds with the route's view state of its kind
 * on the routes it binds: on a track all of them, on the master only the
 * Qurn compressor (the classic one's short master variant never folds, the
 * EQs, gates, de-esser, denoiser and surround bind nothing there). */
TEST_F (PraxelSectionsTest, SectionsCollapseByRouteStateOnTheRoutesTheyBind)
{
	/* the track has a surround send for the surround section to bind */
	_session->config.set_use_surround_master (true);
	ASSERT_TRUE (_session->surround_master ());
	std::shared_ptr<Route> track = add_tracks (1)[0];
	ASSERT_TRUE (track->surround_send ());
	std::shared_ptr<Route> master = _session->master_out ();
	struct Section {
		char const* name;
		PraxelSectionCanvas* canvas;
		Processor::ChannelStripType view;
		bool folds_on_master;
	} const sections[] = {
		{ "Oskerl comp", &show (new PraxelCompCanvas), Processor::Compressor, false },
		{ "Qurn comp", &show (new PraxelCompQurnCanvas), Processor::Compressor, true },
		{ "Oskerl EQ", &show (new PraxelEQCanvas), Processor::Equalizer, false },
		{ "Qurn EQ", &show (new PraxelEQQurnCanvas), Processor::Equalizer, false },
		{ "Oskerl gate", &show (new PraxelGateCanvas), Processor::Gate, false },
		{ "Qurn gate", &show (new PraxelGateQurnCanvas), Processor::Gate, false },
		{ "de-esser", &show (new PraxelDeEsserCanvas), Processor::DeEsser, false },
		{ "denoiser", &show (new PraxelDenoiserCanvas), Processor::Denoiser, false },
		{ "surround", &show (new PraxelSrndCanvas), Processor::Surround, false },
	};
	for (std::shared_ptr<Route> const& r : { track, master }) {
		for (Section const& c : sections) {
			SCOPED_TRACE (r->name () + " / " + c.name);
			c.canvas->bind (r, true);
			c.canvas->set_fat (true);
			r->collapse_view (c.view, true);
			drain ();
			EXPECT_EQ (c.canvas->section ()->collapsed (), r == track || c.folds_on_master);
			r->collapse_view (c.view, false);
			drain ();
			EXPECT_FALSE (c.canvas->section ()->collapsed ());
		}
	}
}

/* The small fader section of the short strips: 92 high, only the mute and
 * solo buttons, the gain knob (bound to the route's gain), the colour bar
 * and a short meter are sized and shown; the master shows no solo. */
TEST_F (PraxelSectionsTest, SmallFaderShowsOnlyTheButtonsGainKnobColourBarAndMeter)
{
	std::shared_ptr<Route> track = add_tracks (1)[0];
	PraxelStripFaderCanvas& c = show (new PraxelStripFaderCanvas (true));
	EXPECT_EQ (c.natural_height (), 92.f);
	struct Case {
		std::shared_ptr<Route> route;
		bool solo;
	} const cases[] = { { track, true }, { _session->master_out (), false } };
	for (Case const& k : cases) {
		SCOPED_TRACE (k.route->name ());
		c.bind (k.route, true);
		ASSERT_TRUE (run_until ([&] { return c.get_allocation ().get_height () == 92; }));
		c.section ()->scale_strip_to (c.get_allocation ().get_width (), c.get_allocation ().get_height (), false);
		drain ();
		PraxelStripFader* f = static_cast<PraxelStripFader*> (c.section ());
		EXPECT_EQ (f->_strip_section, 4);
		ASSERT_NE (f->gain_knob, nullptr);
		EXPECT_EQ (f->gain_knob->controllable (), k.route->gain_control ());
		std::set<PraxelWidget*> const shown_ones = { f->mute, f->gain_knob, f->color_bar, f->meter_bar };
		for (PraxelWidget* w : f->widgets ()) {
			bool const sized = !w->rect ().empty ();
			if (w == f->solo) {
				EXPECT_EQ (w->visible () && sized, k.solo) << "solo";
			} else if (shown_ones.count (w)) {
				EXPECT_TRUE (w->visible () && sized);
			} else {
				EXPECT_FALSE (w->visible () && sized) << "only the short strip's widgets show";
			}
		}
		EXPECT_EQ (f->meter_bar->rect ().height (), 32.0);
	}
	/* the knob sets the route's gain */
	track->gain_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
	c.bind (track, true);
	drain ();
	PraxelStripFader* f = static_cast<PraxelStripFader*> (c.section ());
	f->gain_knob->controllable ()->set_interface (0.0, true);
	EXPECT_LT (track->gain_control ()->get_value (), 0.01);
}

namespace {

/* A fat section that binds nothing on its route (an EQ, gate, de-esser or
 * denoiser on the master or a mix bus; the surround section there too, as
 * neither has a surround send) shows its panel alone: no chevron, and a
 * fold of the route's view (as every route's is by the all-routes click on
 * another strip's chevron) leaves it whole, its widgets as they were. */
TEST_F (PraxelSectionsTest, AFatSectionThatBindsNothingHasNoChevronAndDoesNotFold)
{
	std::shared_ptr<Route> master = _session->master_out ();
	ASSERT_TRUE (master);
	std::shared_ptr<Route> bus = _session->add_praxel_busses (1).front ();
	ASSERT_NE (bus->praxel_bus_number (), 0u);
	ASSERT_FALSE (bus->surround_send ());
	struct Section {
		char const* name;
		PraxelSectionCanvas* canvas;
		Processor::ChannelStripType view;
	} const sections[] = {
		{ "Oskerl EQ", &show (new PraxelEQCanvas), Processor::Equalizer },
		{ "Qurn EQ", &show (new PraxelEQQurnCanvas), Processor::Equalizer },
		{ "Oskerl gate", &show (new PraxelGateCanvas), Processor::Gate },
		{ "Qurn gate", &show (new PraxelGateQurnCanvas), Processor::Gate },
		{ "de-esser", &show (new PraxelDeEsserCanvas), Processor::DeEsser },
		{ "denoiser", &show (new PraxelDenoiserCanvas), Processor::Denoiser },
		{ "surround", &show (new PraxelSrndCanvas), Processor::Surround },
	};
	auto shown = [] (PraxelSection* sec) {
		std::vector<PraxelWidget*> v;
		for (PraxelWidget* w : sec->widgets ()) {
			if (w->visible ()) {
				v.push_back (w);
			}
		}
		return v;
	};
	for (std::shared_ptr<Route> const& r : { master, bus }) {
		for (Section const& c : sections) {
			SCOPED_TRACE (r->name () + " / " + c.name);
			c.canvas->set_fat (true);
			c.canvas->bind (r, true);
			drain ();
			PraxelSection* sec = c.canvas->section ();
			ASSERT_NE (sec->expand_toggle (), nullptr);
			EXPECT_FALSE (sec->expand_toggle ()->visible ()) << "no chevron";
			std::vector<PraxelWidget*> const before = shown (sec);
			int width, height;
			c.canvas->get_size_request (width, height);
			r->collapse_view (c.view, true);
			drain ();
			EXPECT_FALSE (sec->collapsed ()) << "nothing to fold";
			EXPECT_EQ (shown (sec), before);
			EXPECT_FALSE (sec->tiny_toggle () && sec->tiny_toggle ()->visible ());
			int w2, h2;
			c.canvas->get_size_request (w2, h2);
			EXPECT_EQ (w2, width) << "the panel keeps its width";
			r->collapse_view (c.view, false);
			drain ();
		}
	}
}

/* A fat surround section folds to its title and the expand toggle alone: it
 * has no channel-strip in switch, so no tiny toggle stands in the collapsed
 * look; unfolded, the stereo mode shows again for a pair of pannables. */
TEST_F (PraxelSectionsTest, SurroundCollapsesToItsTitleAndExpandToggleAlone)
{
	_session->config.set_use_surround_master (true);
	ASSERT_TRUE (_session->surround_master ());
	std::shared_ptr<Route> t = add_tracks (1, 2, "S")[0];
	ASSERT_TRUE (t->surround_send ());
	ASSERT_EQ (t->surround_send ()->n_pannables (), 2u);
	PraxelSrndCanvas& c = show (new PraxelSrndCanvas);
	c.set_fat (true);
	c.bind (t, true);
	drain ();
	PraxelSrnd* sec = c.srnd ();
	auto shown = [&] () {
		std::vector<PraxelWidget*> v;
		for (PraxelWidget* w : sec->widgets ()) {
			if (w->visible ()) {
				v.push_back (w);
			}
		}
		return v;
	};
	t->collapse_view (Processor::Surround, true);
	drain ();
	ASSERT_TRUE (sec->collapsed ());
	EXPECT_EQ (shown (), std::vector<PraxelWidget*> { sec->expand_toggle () });
	EXPECT_FALSE (sec->tiny_toggle () && sec->tiny_toggle ()->visible ()) << "no switch of its own in the collapsed look";

	t->collapse_view (Processor::Surround, false);
	drain ();
	EXPECT_TRUE (sec->stereo_mode->visible ());
	EXPECT_TRUE (sec->joystick->visible ());
	EXPECT_FALSE (sec->tiny_toggle () && sec->tiny_toggle ()->visible ());

	/* a mono track's one pannable has no stereo mode, unfolded again too */
	std::shared_ptr<Route> mono = add_tracks (1, 1, "M")[0];
	ASSERT_EQ (mono->surround_send ()->n_pannables (), 1u);
	c.bind (mono, true);
	mono->collapse_view (Processor::Surround, true);
	drain ();
	mono->collapse_view (Processor::Surround, false);
	drain ();
	EXPECT_TRUE (sec->joystick->visible ());
	EXPECT_FALSE (sec->stereo_mode->visible ());
}

/* The panner polls the limiter's lamps only while it shows the master: a
 * binding to any other route, or to none, stops the poll and hides the
 * limiter. */
TEST_F (PraxelSectionsTest, PannerPollsTheLimiterOnlyWhileBoundToTheMaster)
{
	std::shared_ptr<Route> track = add_tracks (1)[0];
	std::shared_ptr<Route> bus = _session->add_praxel_busses (1).front ();
	PraxelStripPannerCanvas& c = show (new PraxelStripPannerCanvas);
	PraxelStripPanner* p = c.panner ();
	struct Case {
		char const* name;
		std::shared_ptr<Route> route;
	} const after_master[] = { { "a track", track }, { "a mix bus", bus }, { "no route", std::shared_ptr<Route> () } };
	for (Case const& k : after_master) {
		SCOPED_TRACE (k.name);
		c.bind (_session->master_out (), true);
		drain ();
		ASSERT_TRUE (p->meter_polling ()) << "the master's limiter lamps are polled";
		EXPECT_TRUE (p->limiter->visible ());
		c.bind (k.route, true);
		drain ();
		EXPECT_FALSE (p->meter_polling ());
		EXPECT_FALSE (p->limiter->visible ());
		for (PraxelReduxDot* d : p->lamps) {
			EXPECT_FALSE (d->visible ());
		}
	}
}

} // namespace
