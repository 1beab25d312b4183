/* The monitor section in the mixer: it comes with the monitor bus, its
 * buttons act on the monitor processor (measured at the hardware), the solo
 * model and options follow the engine configuration both ways, the channel
 * table follows the monitor's channels, the indicators and their clicks, and
 * the mixer's "MON" button and monitor column with the tear-off. */

#include <cmath>
#include <functional>

#include <gtkmm/menu.h>
#include <pangomm/layout.h>
#include <gtkmm/radioaction.h>
#include <gtkmm/toggleaction.h>

#include "zelt/xml.h"

#include "velmor/backend/dummy_backend.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/monitor_processor.h"
#include "velmor/mixer/port_insert.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "widgets/containers.h"
#include "widgets/velmor_ctrl_base.h"
#include "widgets/velmor_display.h"
#include "zedor2ezu/actions.h"
#include "zedor2ezu/bindings.h"

#include "mixer/window/mixer_ui.h"
#include "mixer/sections/praxel_monitor_strip.h"
#include "plugins/processors/processor_box.h"
#include "strips/console/praxel_knob.h"
#include "strips/buses/monitor_section.h"

#include "mixer_test_env.h"
#include "../common/test_support.h"
#include "../common/widget_events.h"

using namespace VELMOR;
using namespace MixerTest;

namespace {

Glib::RefPtr<Gtk::ToggleAction>
toggle (char const* group, std::string const& name)
{
	return ActionManager::get_toggle_action (group, name, false);
}

class MonitorSectionTest : public MixerFixture
{
protected:
	void SetUp () override
	{
		MixerFixture::SetUp ();
		Config->set_use_monitor_bus (false);
		Config->set_solo_control_is_listen_control (false);
		Config->set_listen_position (AfterFaderListen);
		Config->set_exclusive_solo (false);
		Config->set_solo_mute_override (false);
		_track = add_tracks (1, 1)[0];
		bind_mixer ();
	}
	void TearDown () override
	{
		_track.reset ();
		Config->set_use_monitor_bus (false);
		Config->set_solo_control_is_listen_control (false);
		Config->set_listen_position (AfterFaderListen);
		MixerFixture::TearDown ();
	}

	MonitorSection& section () { return _mixer->monitor_section (); }

	/* the monitor bus switched on the way the user does, through its option */
	void use_monitor ()
	{
		Config->set_use_monitor_bus (true);
		ASSERT_TRUE (_session->monitor_out ());
		ASSERT_TRUE (run_until ([this] { return section ().monitor () != nullptr; }));
	}

	/* the peak of a hardware output, in dB, once the change has settled */
	float out_db (uint32_t ch)
	{
		run_cycles (24);
		_dummy->playback_peak (ch, true);
		run_cycles (8);
		float const p = _dummy->playback_peak (ch, true);
		return p > 0 ? 20.f * log10f (p) : -200.f;
	}

	/* a click at the middle of a button, in the button's own coordinates (as
	 * its input window reports them) */
	void click (Gtk::Widget& w)
	{
		ASSERT_TRUE (run_until ([&w] { return w.get_mapped () && w.get_allocation ().get_width () > 1; }));
		test_support::click_middle (w, w.get_window ()->gobj ());
		drain ();
	}

	std::shared_ptr<AudioTrack> _track;
};

} // namespace

TEST_F (MonitorSectionTest, ComesWithTheMonitorBusAndBindsItsControls)
{
	EXPECT_FALSE (section ().monitor ());
	EXPECT_FALSE (_mixer->monitor_column ().get_visible ());
	EXPECT_FALSE (toggle ("Monitor Section", "monitor-cut-all")->is_sensitive ()) << "nothing to mute yet";
	EXPECT_FALSE (toggle ("Monitor", "UseMonitorSection")->get_active ());

	use_monitor ();
	std::shared_ptr<MonitorProcessor> mp = _session->monitor_out ()->monitor_processor ();
	EXPECT_EQ (section ().monitor (), mp);
	EXPECT_TRUE (toggle ("Monitor", "UseMonitorSection")->get_active ());
	EXPECT_TRUE (toggle ("Monitor Section", "monitor-cut-all")->is_sensitive ());
	EXPECT_TRUE (_mixer->monitor_column ().get_visible ());
	EXPECT_TRUE (section ().main_box ().is_ancestor (_mixer->contents ()));
	EXPECT_EQ (section ().dim_knob ().get_controllable (), mp->dim_level_control ());
	EXPECT_EQ (section ().solo_boost_knob ().get_controllable (), mp->solo_boost_control ());
	EXPECT_EQ (section ().solo_cut_knob ().get_controllable (), _session->solo_cut_control ());
	EXPECT_EQ (_mixer->monitor_canvas (), &section ().output_strip ());
	EXPECT_EQ (section ().channel_rows ().size (), mp->n_channels ());
	/* the value readouts are wide enough for what they show ("-20.0 dB") */
	for (VelmorWidgets::VelmorDisplay* d : { &section ().dim_readout (), &section ().solo_boost_readout (), &section ().solo_cut_readout () }) {
		ASSERT_TRUE (run_until ([d] { return d->get_mapped () && d->get_allocation ().get_width () > 1; }));
		Glib::RefPtr<Pango::Layout> l = Pango::Layout::create (d->get_pango_context ());
		l->set_text (d->get_text ());
		int tw, th;
		l->get_pixel_size (tw, th);
		EXPECT_GE (d->get_allocation ().get_width (), tw + 12) << "\"" << d->get_text () << "\" is cut: " << d->get_allocation ().get_width () << " for " << tw;
	}

	/* the option off: the monitor bus goes, and the section lets go of it */
	Config->set_use_monitor_bus (false);
	EXPECT_FALSE (_session->monitor_out ());
	EXPECT_TRUE (run_until ([this] { return !section ().monitor (); }));
	EXPECT_FALSE (_mixer->monitor_column ().get_visible ());
	EXPECT_FALSE (toggle ("Monitor Section", "monitor-cut-all")->is_sensitive ());
	EXPECT_EQ (_mixer->monitor_canvas (), nullptr);
}

/* Each button of the section as heard at the hardware: the monitor bus feeds
 * the dummy's outputs, a -20 dBFS sine plays through the track. */
TEST_F (MonitorSectionTest, ButtonsActOnWhatIsHeard)
{
	feed_sine (_track, 1000.f, -20.f);
	use_monitor ();
	std::shared_ptr<MonitorProcessor> mp = section ().monitor ();
	float const open = out_db (0);
	ASSERT_GT (open, -40.f);
	float const dim_db = 20.f * log10f ((float) mp->dim_level ());


	/* the whole-output buttons */
	click (section ().dim_toggle ());
	EXPECT_TRUE (mp->dim_all ());
	EXPECT_NEAR (out_db (0), open + dim_db, 0.5f);
	click (section ().dim_toggle ());
	EXPECT_FALSE (mp->dim_all ());
	EXPECT_NEAR (out_db (0), open, 0.5f);

	toggle ("Monitor Section", "monitor-cut-all")->set_active (true);
	EXPECT_TRUE (mp->cut_all ());
	EXPECT_LT (out_db (0), -150.f);
	EXPECT_LT (out_db (1), -150.f);
	toggle ("Monitor Section", "monitor-cut-all")->set_active (false);
	EXPECT_NEAR (out_db (0), open, 0.5f);

	/* the per-channel buttons: cut the left alone, then dim the right alone */
	ASSERT_EQ (section ().channel_rows ().size (), 2u);
	click (section ().channel_rows ()[0]->cut_button);
	EXPECT_TRUE (mp->cut (0));
	EXPECT_LT (out_db (0), -150.f);
	EXPECT_NEAR (out_db (1), open, 0.5f) << "the right channel is not cut";
	click (section ().channel_rows ()[0]->cut_button);
	EXPECT_FALSE (mp->cut (0));
	click (section ().channel_rows ()[1]->dim_button);
	EXPECT_TRUE (mp->dimmed (1));
	EXPECT_NEAR (out_db (1), open + dim_db, 0.5f);
	EXPECT_NEAR (out_db (0), open, 0.5f);

	/* the engine's state comes back into the buttons */
	mp->set_solo (1, true);
	mp->set_polarity (0, true);
	section ().map_state ();
	EXPECT_TRUE (toggle ("Monitor", "monitor-solo-1")->get_active ());
	EXPECT_TRUE (toggle ("Monitor", "monitor-invert-0")->get_active ());
	EXPECT_TRUE (toggle ("Monitor", "monitor-dim-1")->get_active ());
	EXPECT_FALSE (toggle ("Monitor", "monitor-cut-0")->get_active ());
}

/* Mono, invert and the channel solos as heard: a mono track's sine panned
 * hard left or to the centre, the buttons clicked in order, both outputs read
 * against the louder channel before the clicks. The processor inverts and
 * solos each channel first and sums to mono after, so a centred signal with
 * one channel inverted cancels in mono. */
TEST_F (MonitorSectionTest, MonoInvertAndChannelSolosAtTheOutputs)
{
	feed_sine (_track, 1000.f, -20.f);
	use_monitor ();
	std::shared_ptr<MonitorProcessor> mp = section ().monitor ();
	ASSERT_EQ (section ().channel_rows ().size (), 2u);
	typedef std::function<VelmorWidgets::VelmorButton& ()> Button;
	Button const mono = [this] () -> VelmorWidgets::VelmorButton& { return section ().mono_toggle (); };
	auto invert = [this] (int c) { return Button ([this, c] () -> VelmorWidgets::VelmorButton& { return section ().channel_rows ()[c]->invert_button; }); };
	auto solo = [this] (int c) { return Button ([this, c] () -> VelmorWidgets::VelmorButton& { return section ().channel_rows ()[c]->solo_button; }); };
	float const silent = -1000.f;
	float const half = 20.f * log10f (0.5f);
	struct Case {
		char const* what;
		double azimuth;
		std::vector<Button> clicks;
		float left, right; /* dB against the louder channel before the clicks */
	} const cases[] = {
		{ "mono, panned left", 0.0, { mono }, half, half },
		{ "mono, centred", 0.5, { mono }, 0.f, 0.f },
		{ "left inverted, then mono, centred", 0.5, { invert (0), mono }, silent, silent },
		{ "right inverted, then mono, panned left", 0.0, { invert (1), mono }, half, half },
		{ "right soloed", 0.5, { solo (1) }, silent, 0.f },
		{ "both soloed", 0.5, { solo (0), solo (1) }, 0.f, 0.f },
		{ "left soloed, panned left", 0.0, { solo (0) }, 0.f, silent },
		{ "right soloed, then mono, centred", 0.5, { solo (1), mono }, half, half },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		_track->pan_azimuth_control ()->set_value (c.azimuth, ZELT::Controllable::NoGroup);
		float const ref = std::max (out_db (0), out_db (1));
		ASSERT_GT (ref, -40.f);
		for (Button const& b : c.clicks) {
			click (b ());
		}
		float const want[] = { c.left, c.right };
		for (uint32_t ch = 0; ch < 2; ++ch) {
			float const got = out_db (ch);
			if (want[ch] == silent) {
				EXPECT_LT (got, ref - 80.f) << "output " << ch;
			} else {
				EXPECT_NEAR (got, ref + want[ch], 0.5f) << "output " << ch;
			}
		}
		/* the same buttons again give back what there was */
		for (Button const& b : c.clicks) {
			click (b ());
		}
		EXPECT_FALSE (mp->mono ());
		EXPECT_FALSE (mp->monitor_active ());
		EXPECT_FALSE (mp->inverted (0) || mp->inverted (1));
		EXPECT_NEAR (std::max (out_db (0), out_db (1)), ref, 0.5f);
	}
}

/* The level knobs as heard: each one scrolled a few steps on the screen, the
 * output moves by the gain its control then holds. The output volume is the
 * monitor strip's knob; solo boost counts while something is soloed; the
 * in-place cut is the level of what is not soloed (a silent track soloed
 * leaves the sine at that level). */
TEST_F (MonitorSectionTest, LevelKnobsSetWhatIsHeard)
{
	std::shared_ptr<AudioTrack> quiet = add_tracks (1, 1, "Quiet")[0];
	feed_sine (_track, 1000.f, -20.f);
	quiet->input ()->disconnect (this);
	use_monitor ();
	std::shared_ptr<MonitorProcessor> mp = section ().monitor ();
	ASSERT_TRUE (run_until ([this] { return _mixer->monitor_canvas () != nullptr; }));
	PraxelMonitorStripCanvas& strip = section ().output_strip ();
	ASSERT_TRUE (run_until ([&strip] { return strip.get_mapped (); }));
	float const open = out_db (0);
	ASSERT_GT (open, -40.f);

	typedef std::function<void (GdkScrollDirection)> Scroll;
	auto knob = [this] (VelmorWidgets::VelmorKnob& (MonitorSection::*k) () const) {
		return Scroll ([this, k] (GdkScrollDirection d) {
			VelmorWidgets::VelmorKnob& w = (section ().*k) ();
			ASSERT_TRUE (run_until ([&w] { return w.get_mapped (); }));
			StripsTest::scroll (w, d);
			drain ();
		});
	};
	Scroll const volume = [&strip] (GdkScrollDirection d) {
		PraxelKnob* k = strip.monitor ()->volume;
		VelmorCanvas::Rect const r = k->item_to_window (k->rect (), false);
		StripsTest::scroll (strip, d, 0, (r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
		drain ();
	};
	auto solo = [] (std::shared_ptr<AudioTrack> t, bool yn) { t->solo_control ()->set_value (yn ? 1 : 0, ZELT::Controllable::NoGroup); };
	struct Case {
		char const* what;
		Scroll turn;
		GdkScrollDirection dir;
		std::function<void ()> before, after;
		std::shared_ptr<ZELT::Controllable> control;
	} const cases[] = {
		{ "output volume", volume, GDK_SCROLL_DOWN, [] {}, [] {}, _session->monitor_out ()->gain_control () },
		{ "dim level", knob (&MonitorSection::dim_knob), GDK_SCROLL_UP, [] { toggle ("Monitor Section", "monitor-dim-all")->set_active (true); },
		  [] { toggle ("Monitor Section", "monitor-dim-all")->set_active (false); }, mp->dim_level_control () },
		{ "solo boost", knob (&MonitorSection::solo_boost_knob), GDK_SCROLL_UP, [&] { solo (_track, true); }, [&] { solo (_track, false); },
		  mp->solo_boost_control () },
		{ "solo cut", knob (&MonitorSection::solo_cut_knob), GDK_SCROLL_UP, [&] { solo (quiet, true); }, [&] { solo (quiet, false); },
		  _session->solo_cut_control () },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		c.before ();
		double const start = c.control->get_value ();
		for (int i = 0; i < 4; ++i) {
			c.turn (c.dir);
		}
		double const g = c.control->get_value ();
		ASSERT_NE (g, start) << "the knob moved its control";
		ASSERT_GT (g, 0.0);
		EXPECT_NEAR (out_db (0), open + 20.f * log10f ((float) g), 0.5f);
		EXPECT_NEAR (out_db (1), open + 20.f * log10f ((float) g), 0.5f);
		c.control->set_value (start, ZELT::Controllable::NoGroup);
		c.after ();
		EXPECT_NEAR (out_db (0), open, 0.5f);
	}
}

/* The three solo-model buttons write the engine configuration; the
 * configuration changed elsewhere selects the matching button; the options
 * follow it both ways. */
TEST_F (MonitorSectionTest, SoloModelAndOptionsFollowTheConfiguration)
{
	use_monitor ();
	struct Case {
		char const* action;
		bool listen;
		ListenPosition pos;
	} const cases[] = {
		{ "solo-use-afl", true, AfterFaderListen },
		{ "solo-use-pfl", true, PreFaderListen },
		{ "solo-use-in-place", false, PreFaderListen },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.action);
		ActionManager::get_radio_action ("Solo", c.action)->set_active (true);
		drain ();
		EXPECT_EQ (Config->get_solo_control_is_listen_control (), c.listen);
		EXPECT_EQ (Config->get_listen_position (), c.pos);
	}
	Config->set_solo_control_is_listen_control (true);
	Config->set_listen_position (AfterFaderListen);
	EXPECT_TRUE (run_until ([] { return ActionManager::get_radio_action ("Solo", "solo-use-afl")->get_active (); }));
	Config->set_solo_control_is_listen_control (false);
	EXPECT_TRUE (run_until ([] { return ActionManager::get_radio_action ("Solo", "solo-use-in-place")->get_active (); }));

	toggle ("Solo", "toggle-exclusive-solo")->set_active (true);
	EXPECT_TRUE (Config->get_exclusive_solo ());
	Config->set_solo_mute_override (true);
	EXPECT_TRUE (run_until ([] { return toggle ("Solo", "toggle-mute-overrides-solo")->get_active (); }));
	toggle ("Solo", "toggle-exclusive-solo")->set_active (false);
	EXPECT_FALSE (Config->get_exclusive_solo ());
	Config->set_solo_mute_override (false);
}

/* Row captions by channel count (the monitor bus takes the master's), the
 * scroller from eight channels on, and the actions of channels past the
 * sixteen made ahead. */
TEST_F (MonitorSectionTest, ChannelTableFollowsTheMonitorChannels)
{
	struct Case {
		uint32_t n;
		bool scrolls;
		std::vector<std::string> captions;
	} const cases[] = {
		{ 1, false, { "1" } },
		{ 2, false, { "L", "R" } },
		{ 3, false, { "1", "2", "3" } },
		{ 7, false, { "1", "2", "3", "4", "5", "6", "7" } },
		{ 8, true, { "1", "2", "3", "4", "5", "6", "7", "8" } },
		{ 20, true, {} },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.n);
		_track.reset ();
		Config->set_use_monitor_bus (false);
		_mixer->set_session (0);
		_session.reset ();
		test_support::remove_tree (_dir + "/s");
		BusProfile bp;
		bp.master_out_channels = c.n;
		_session.reset (new Session (*_engine, _dir + "/s", "s", &bp));
		bind_mixer ();
		use_monitor ();
		ASSERT_EQ (section ().monitor ()->n_channels (), c.n);
		ASSERT_EQ (section ().channel_rows ().size (), c.n);
		EXPECT_EQ (section ().channel_scroller ().get_visible (), c.scrolls);
		for (uint32_t i = 0; i < c.n; ++i) {
			EXPECT_TRUE (section ().channel_rows ()[i]->solo_button.get_related_action ()) << i;
		}
		if (!c.captions.empty ()) {
			std::vector<std::string> captions;
			for (Gtk::Widget* w : section ().channels ()->get_children ()) {
				if (Gtk::Label* l = dynamic_cast<Gtk::Label*> (w)) {
					captions.push_back (l->get_text ());
				}
			}
			std::sort (captions.begin (), captions.end ());
			std::vector<std::string> want = c.captions;
			std::sort (want.begin (), want.end ());
			EXPECT_EQ (captions, want);
		}
	}
	Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Monitor", "monitor-cut-19", false);
	ASSERT_TRUE (a) << "made on demand";
	EXPECT_EQ (a->property_label ().get_value (), "Cut monitor channel 20") << "labels count from 1, like the rows";
	/* the last row works like the first */
	toggle ("Monitor", "monitor-solo-19")->set_active (true);
	EXPECT_TRUE (section ().monitor ()->soloed (19));
}

/* "Soloing" and "Isolated" light while something is soloed or isolated; a
 * click on "Isolated" takes every isolation off in one go. */
TEST_F (MonitorSectionTest, IndicatorsAndTheirClicks)
{
	use_monitor ();
	std::shared_ptr<AudioTrack> other = add_tracks (1, 1, "Other")[0];
	section ().do_blink (true);
	EXPECT_FALSE (section ().rude_solo ().get_active ());

	_track->solo_control ()->set_value (1, ZELT::Controllable::NoGroup);
	other->solo_isolate_control ()->set_value (1, ZELT::Controllable::NoGroup);
	ASSERT_TRUE (_session->soloing ());
	section ().do_blink (true);
	EXPECT_TRUE (section ().rude_solo ().get_active ());
	EXPECT_TRUE (section ().rude_isolate ().get_active ());
	section ().do_blink (false);
	EXPECT_FALSE (section ().rude_solo ().get_active ()) << "blinking";

	StripsTest::press (section ().rude_isolate (), 1);
	drain ();
	EXPECT_EQ (other->solo_isolate_control ()->get_value (), 0.0);
	_track->solo_control ()->set_value (0, ZELT::Controllable::NoGroup);
	section ().do_blink (true);
	EXPECT_FALSE (section ().rude_solo ().get_active ());
	EXPECT_FALSE (section ().rude_isolate ().get_active ());

	/* a solo of the selection (here of nothing) blinks "Soloing" too while it
	 * lasts */
	VELMOR::StripableList none;
	_session->solo_selection (none, true);
	ASSERT_TRUE (_session->solo_selection_active ());
	ASSERT_FALSE (_session->soloing ());
	section ().do_blink (true);
	EXPECT_TRUE (section ().rude_solo ().get_active ()) << "a solo of the selection";
	EXPECT_FALSE (section ().rude_isolate ().get_active ());
	section ().do_blink (false);
	EXPECT_FALSE (section ().rude_solo ().get_active ());
	_session->solo_selection (none, false);
	ASSERT_FALSE (_session->solo_selection_active ());
	section ().do_blink (true);
	EXPECT_FALSE (section ().rude_solo ().get_active ());
}

/* The "MON" button: with no monitor section a click asks, and Yes adds it
 * and shows it; the right button's menu offers the one thing it can do. */
TEST_F (MonitorSectionTest, MonButtonAddsAndRemovesTheMonitorSection)
{
	for (int answer : { Gtk::RESPONSE_NO, Gtk::RESPONSE_YES }) {
		StripsTest::DialogScript script ({ { "Add monitoring section?", [answer] (Gtk::Dialog& d) { d.response (answer); } } });
		bool const shown = toggle ("Mixer", "ToggleMonitorSection")->get_active ();
		StripsTest::press (_mixer->mon_button (), 1);
		StripsTest::release (_mixer->mon_button (), 1);
		drain ();
		EXPECT_EQ (script.done (), 1u);
		if (answer == Gtk::RESPONSE_NO) {
			/* the click itself toggles nothing */
			EXPECT_EQ (toggle ("Mixer", "ToggleMonitorSection")->get_active (), shown);
		}
		EXPECT_EQ (Config->get_use_monitor_bus (), answer == Gtk::RESPONSE_YES);
		EXPECT_EQ ((bool) _session->monitor_out (), answer == Gtk::RESPONSE_YES);
	}
	EXPECT_TRUE (run_until ([this] { return _mixer->monitor_column ().get_visible (); }));
	EXPECT_TRUE (toggle ("Mixer", "ToggleMonitorSection")->get_active ());

	/* hiding the column leaves the monitor bus */
	toggle ("Mixer", "ToggleMonitorSection")->set_active (false);
	EXPECT_FALSE (_mixer->monitor_column ().get_visible ());
	EXPECT_TRUE (_session->monitor_out ());
	toggle ("Mixer", "ToggleMonitorSection")->set_active (true);
	EXPECT_TRUE (_mixer->monitor_column ().get_visible ());

	StripsTest::press (_mixer->mon_button (), 3);
	StripsTest::release (_mixer->mon_button (), 3);
	drain ();
	ASSERT_NE (_mixer->mon_button_menu (), nullptr);
	std::vector<Gtk::Widget*> items = _mixer->mon_button_menu ()->get_children ();
	ASSERT_EQ (items.size (), 1u);
	Gtk::MenuItem* item = dynamic_cast<Gtk::MenuItem*> (items[0]);
	ASSERT_TRUE (item);
	EXPECT_EQ (item->get_label (), "Remove Monitor Section");
	item->activate ();
	_mixer->mon_button_menu ()->popdown ();
	drain ();
	EXPECT_FALSE (Config->get_use_monitor_bus ());
	EXPECT_FALSE (_session->monitor_out ());
	EXPECT_TRUE (run_until ([this] { return !_mixer->monitor_column ().get_visible (); }));
	EXPECT_FALSE (toggle ("Monitor", "UseMonitorSection")->get_active ());
}

/* Torn off, the column's toggle cannot hide what is not in it; put back, it
 * can. A monitor bus going while torn off leaves the window's place saved. */
TEST_F (MonitorSectionTest, TearOffAndItsSavedPlace)
{
	use_monitor ();
	VelmorWidgets::TearOff& t = section ().tearoff ();
	t.tear_it_off ();
	drain ();
	EXPECT_TRUE (t.torn_off ());
	EXPECT_FALSE (toggle ("Mixer", "ToggleMonitorSection")->is_sensitive ());
	t.put_it_back ();
	drain ();
	EXPECT_TRUE (toggle ("Mixer", "ToggleMonitorSection")->is_sensitive ());
	EXPECT_TRUE (_mixer->monitor_column ().get_visible ());

	XMLNode* ui = Config->extra_xml ("UI", true);
	ui->remove_nodes_and_delete ("Tearoffs");
	XMLNode* tearoffs = ui->add_child ("Tearoffs");
	tearoffs->add_child ("monitor-section")->set_property ("stale", true);
	t.tear_it_off ();
	drain ();
	Config->set_use_monitor_bus (false);
	EXPECT_TRUE (run_until ([this] { return !_mixer->monitor_column ().get_visible () && !section ().main_box ().get_parent (); }));
	EXPECT_EQ (tearoffs->children ("monitor-section").size (), 1u) << "the old one replaced";
	XMLNode* saved = tearoffs->child ("monitor-section");
	ASSERT_TRUE (saved);
	EXPECT_FALSE (saved->property ("stale"));
	t.put_it_back ();
	ui->remove_nodes_and_delete ("Tearoffs");
}

/* The processors button follows "toggle-monitor-processor-box": active,
 * the monitor route's processor box shows; inactive, it hides and the
 * button's name says whether the route holds processors to see. */
TEST_F (MonitorSectionTest, TheProcessorsToggleShowsTheBoxAndNamesTheButton)
{
	use_monitor ();
	Glib::RefPtr<Gtk::ToggleAction> box_toggle = toggle ("Monitor", "toggle-monitor-processor-box");
	ASSERT_TRUE (box_toggle);
	box_toggle->set_active (false);
	VelmorWidgets::VelmorButton& button = section ().processors_button ();
	ProcessorBox& box = section ().processors ();
	std::shared_ptr<Route> mon = _session->monitor_out ();
	std::shared_ptr<PortInsert> insert;
	ASSERT_TRUE (run_until ([&] { return button.get_mapped (); }));
	EXPECT_FALSE (box.get_visible ());
	EXPECT_EQ (button.get_name (), "monitor section processors toggle");

	struct Step {
		char const* what;
		std::function<void ()> act;
		bool shown;
		char const* name;
	} const steps[] = {
		{ "an insert added", [&] {
			  insert.reset (new PortInsert (*_session, mon->pannable (), mon->mute_master ()));
			  ASSERT_EQ (mon->add_processor (insert, PreFader), 0);
		  }, false, "monitor section processors present" },
		{ "a click on the button", [&] { click (button); }, true, "monitor section processors toggle" },
		{ "the action turned off", [&] { box_toggle->set_active (false); }, false, "monitor section processors present" },
		{ "the action again, the same", [&] { section ().update_processor_box (); }, false, "monitor section processors present" },
		{ "the insert removed", [&] { mon->remove_processor (insert); insert.reset (); }, false, "monitor section processors toggle" },
		{ "a click again: an empty box", [&] { click (button); }, true, "monitor section processors toggle" },
		{ "and off", [&] { click (button); }, false, "monitor section processors toggle" },
	};
	for (Step const& st : steps) {
		SCOPED_TRACE (st.what);
		st.act ();
		EXPECT_TRUE (run_until ([&] { return box.get_visible () == st.shown && button.get_name () == st.name; }, 3000))
		        << "shown " << box.get_visible () << ", named " << button.get_name ();
		EXPECT_EQ (box_toggle->get_active (), st.shown);
		EXPECT_EQ (box.get_mapped (), st.shown) << "on the screen as the action says";
	}
}

namespace {

/* the pointer moved by the X server to (x, y) of a widget, as a user
 * moves the mouse there */
void
move_pointer_to (Gtk::Widget& w, int x, int y)
{
	int ox = 0, oy = 0;
	w.get_window ()->get_origin (ox, oy);
	if (!w.get_has_window ()) {
		ox += w.get_allocation ().get_x ();
		oy += w.get_allocation ().get_y ();
	}
	gdk_display_warp_pointer (gdk_display_get_default (), gdk_screen_get_default (), ox + x, oy + y);
	gdk_display_sync (gdk_display_get_default ());
}

/* a point of `w`'s own window that none of its child windows covers */
bool
own_point (Gtk::Widget& w, int& x, int& y)
{
	GdkWindow* win = w.get_window ()->gobj ();
	int ww = 0, wh = 0;
	gdk_drawable_get_size (win, &ww, &wh);
	GList* kids = gdk_window_peek_children (win);
	for (y = 2; y < wh - 2; y += 2) {
		for (x = 2; x < ww - 2; x += 2) {
			bool covered = false;
			for (GList* k = kids; k && !covered; k = k->next) {
				GdkWindow* c = GDK_WINDOW (k->data);
				if (!gdk_window_is_visible (c)) {
					continue;
				}
				int cx, cy, cw, ch;
				gdk_window_get_position (c, &cx, &cy);
				gdk_drawable_get_size (c, &cw, &ch);
				covered = x >= cx - 1 && x <= cx + cw && y >= cy - 1 && y <= cy + ch;
			}
			if (!covered) {
				return true;
			}
		}
	}
	return false;
}

} // namespace

/* The pointer over the monitor section gives it the keyboard (and so its
 * "Monitor Section" keys); moving on into one of its own buttons keeps it
 * there; leaving the section for the rest of the mixer lets go. */
TEST_F (MonitorSectionTest, ThePointerOverTheSectionGivesItTheKeys)
{
	use_monitor ();
	MonitorSection& s = section ();
	ASSERT_TRUE (run_until ([&] { return s.get_mapped () && s.get_width () > 10; })) << "the section itself is on the screen";
	Gtk::Window* top = dynamic_cast<Gtk::Window*> (s.get_toplevel ());
	ASSERT_TRUE (top && top->get_is_toplevel ());
	int x = 0, y = 0;
	ASSERT_TRUE (own_point (s, x, y)) << "somewhere the section itself shows";
	Gtk::Widget& inside = s.mono_toggle ();
	ASSERT_TRUE (run_until ([&] { return inside.get_mapped (); }));
	/* a strip of the mixer, left of the monitor column */
	Gtk::Widget& mixer = _mixer->contents ();
	int sx = 0, sy = 0;
	s.translate_coordinates (mixer, 0, 0, sx, sy);
	ASSERT_GT (sx, 40) << "the monitor column is not at the mixer's left edge";
	int const away_x = sx - 30, away_y = sy + 40;

	/* and below the window, where nothing takes the keys */
	int tx = 0, ty = 0;
	top->get_window ()->get_origin (tx, ty);
	int const below_y = ty + top->get_height () + 20;
	bool const room_below = below_y < top->get_screen ()->get_height () - 2;

	move_pointer_to (mixer, away_x, away_y);
	drain ();
	top->unset_focus ();
	struct Step {
		char const* what;
		Gtk::Widget* to;
		int x, y;
		bool focused;
		bool outside; /* to the screen below the window */
	} const steps[] = {
		{ "entering the section", &s, x, y, true, false },
		{ "on into one of its buttons", &inside, inside.get_width () / 2, inside.get_height () / 2, true, false },
		{ "back to the section", &s, x, y, true, false },
		{ "out to the mixer's strips", &mixer, away_x, away_y, false, false },
		{ "straight into a button of the section", &inside, inside.get_width () / 2, inside.get_height () / 2, true, false },
		{ "out of the window", nullptr, 0, 0, false, true },
		{ "in again", &s, x, y, true, false },
	};
	for (Step const& st : steps) {
		SCOPED_TRACE (st.what);
		if (st.outside) {
			if (!room_below) {
				continue;
			}
			gdk_display_warp_pointer (gdk_display_get_default (), gdk_screen_get_default (), tx + 10, below_y);
			gdk_display_sync (gdk_display_get_default ());
		} else {
			move_pointer_to (*st.to, st.x, st.y);
		}
		EXPECT_TRUE (run_until ([&] { return (top->get_focus () == &s) == st.focused; }, 3000))
		        << "focus on " << (top->get_focus () ? G_OBJECT_TYPE_NAME (top->get_focus ()->gobj ()) : "nothing");
		if (st.outside) {
			EXPECT_EQ (top->get_focus (), nullptr) << "no widget keeps the keys";
		}
	}
}
