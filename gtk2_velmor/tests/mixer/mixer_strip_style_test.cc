/* What the theme draws a strip by: the strip's and its fader's widget names
 * by kind of route and activity, the fader's colour with
 * "use-route-color-widely", the send display's fader name; the texts of the
 * solo, mute and monitoring buttons with the listen options, the solo-safe
 * look, the shown send's entry marked in the processor list, the group button by route group and kind of route, and where a
 * MIDI track's input switch sits. */

#include <cstdlib>
#include <string>

#include <gtk/gtk.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>

#include "velmor/config/rc_configuration.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"
#include "velmor/mixer/delivery.h"
#include "velmor/mixer/send.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "widgets/slider_controller.h"
#include "widgets/velmor_button.h"
#include "zedor2ezu/colors.h"
#include "zelt/strutils.h"

#include "config/ui_config.h"
#include "mixer/window/mixer_strip.h"
#include "mixer/window/mixer_ui.h"
#include "plugins/processors/processor_box.h"
#include "plugins/processors/processor_entry.h"
#include "routing/io_button.h"
#include "strips/route/route_group_menu.h"
#include "strips/meters/gain_meter.h"

#include "mixer_test_env.h"

using namespace VELMOR;
using namespace MixerTest;

namespace {

class MixerStripStyleTest : public MixerFixture
{
protected:
	void TearDown () override
	{
		UIConfiguration::instance ().set_use_route_color_widely (false);
		Config->set_solo_control_is_listen_control (false);
		Config->set_listen_position (AfterFaderListen);
		MixerFixture::TearDown ();
	}
	std::shared_ptr<Route> add_midi_track ()
	{
		MidiTrackList ml = _session->new_midi_track (ChanCount (DataType::MIDI, 1), ChanCount (DataType::MIDI, 1), false, PluginInfoPtr (), nullptr, nullptr, 1, "Keys", PresentationInfo::max_order, Normal, false, false);
		return ml.empty () ? std::shared_ptr<Route> () : ml.front ();
	}
	std::shared_ptr<Route> mix_bus ()
	{
		for (std::shared_ptr<Route> const& r : *_session->get_routes ()) {
			if (r->praxel_bus_number () == 1) {
				return r;
			}
		}
		return std::shared_ptr<Route> ();
	}
	/* the fader's own fill colour as RGB (8 bits each), or -1 when the
	 * theme's is used */
	static long fader_fg (MixerStrip& ms)
	{
		VelmorWidgets::SliderController const& f = ms.gain_meter ().gain_fader ();
		return f.has_fg_color () ? (long) (f.fg_color () >> 8) : -1;
	}
	static long rgb (uint32_t rgba)
	{
		return (long) (rgba >> 8);
	}
};

} // namespace

/* Tracks, MIDI tracks and busses each take their own strip and fader name,
 * the strip's with "Inactive" while the route is switched off; with the
 * colour option on, a track's and a bus's fader take the route's colour but
 * the master's never does */
TEST_F (MixerStripStyleTest, StripAndFaderNamesFollowKindActivityAndColourOption)
{
	std::shared_ptr<Route> audio = add_tracks (1)[0];
	std::shared_ptr<Route> midi = add_midi_track ();
	std::shared_ptr<Route> bus = add_bus ("Verb");
	ASSERT_TRUE (midi && bus);
	audio->presentation_info ().set_color (0x20c04aff);
	midi->presentation_info ().set_color (0xd03010ff);
	bus->presentation_info ().set_color (0x3060e0ff);
	bind_mixer ();

	struct Case {
		char const* what;
		std::shared_ptr<Route> route;
		char const* strip_name;
		char const* fader_name;
		bool coloured;
	} const cases[] = {
		{ "audio track", audio, "AudioTrackStripBase", "AudioTrackFader", true },
		{ "MIDI track", midi, "MidiTrackStripBase", "MidiTrackFader", true },
		{ "bus", bus, "AudioBusStripBase", "AudioBusFader", true },
		{ "master", _session->master_out (), "AudioBusStripBase", "AudioBusFader", false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		MixerStrip& ms = strip (c.route);
		EXPECT_EQ (std::string (ms.get_name ()), c.strip_name);
		EXPECT_EQ (std::string (ms.gain_meter ().gain_fader ().get_name ()), c.fader_name);
		EXPECT_EQ (fader_fg (ms), -1) << "the option is off";
	}

	UIConfiguration::instance ().set_use_route_color_widely (true);
	drain ();
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		MixerStrip& ms = strip (c.route);
		EXPECT_EQ (fader_fg (ms), c.coloured ? rgb (Zedor2ezu::gdk_color_to_rgba (ms.route_color_tint ())) : -1);
	}
	/* a new colour reaches the fader */
	audio->presentation_info ().set_color (0xa0a000ff);
	EXPECT_TRUE (run_until ([&] { return fader_fg (strip (audio)) == rgb (0xa0a000ff); })) << std::hex << fader_fg (strip (audio));

	UIConfiguration::instance ().set_use_route_color_widely (false);
	drain ();
	EXPECT_EQ (fader_fg (strip (audio)), -1);

	/* switched off and on again */
	for (Case const& c : cases) {
		if (c.route->is_master ()) {
			continue;
		}
		SCOPED_TRACE (c.what);
		MixerStrip& ms = strip (c.route);
		c.route->set_active (false, this);
		EXPECT_TRUE (run_until ([&] { return std::string (ms.get_name ()) == std::string (c.strip_name) + "Inactive"; })) << ms.get_name ();
		EXPECT_EQ (std::string (ms.gain_meter ().gain_fader ().get_name ()), c.fader_name);
		c.route->set_active (true, this);
		EXPECT_TRUE (run_until ([&] { return std::string (ms.get_name ()) == c.strip_name; })) << ms.get_name ();
	}
}

/* While the strip shows a send its fader is the send's: named so, in the
 * theme's colour; back on the route's own gain it is the track's again */
TEST_F (MixerStripStyleTest, AShownSendNamesTheFaderForTheSend)
{
	std::shared_ptr<AudioTrack> t = add_tracks (1, 2)[0];
	std::shared_ptr<Route> bus = add_bus ("Verb");
	ASSERT_EQ (t->add_aux_send (bus, std::shared_ptr<Processor> ()), 0);
	UIConfiguration::instance ().set_use_route_color_widely (true);
	bind_mixer ();
	MixerStrip& ms = strip (t);
	std::shared_ptr<Send> send = t->internal_send_for (bus);
	ASSERT_TRUE (send);
	std::string const strip_name = ms.get_name ();

	ms.show_send (send);
	drain ();
	EXPECT_EQ (std::string (ms.gain_meter ().gain_fader ().get_name ()), "SendStripBase");
	EXPECT_EQ (fader_fg (ms), -1);
	EXPECT_EQ (std::string (ms.get_name ()), strip_name) << "the strip keeps its name";

	ms.revert_to_default_display ();
	drain ();
	EXPECT_EQ (std::string (ms.gain_meter ().gain_fader ().get_name ()), "AudioTrackFader");
	EXPECT_NE (fader_fg (ms), -1);
}

/* The solo button reads "Solo", or "AFL" / "PFL" when it is a listen
 * control after or before the fader; a solo-safe route's solo button takes
 * the insensitive look and stays usable */
TEST_F (MixerStripStyleTest, ButtonTextsFollowTheListenOptionsAndSoloSafeLooksInsensitive)
{
	std::shared_ptr<AudioTrack> t = add_tracks (1)[0];
	bind_mixer ();
	MixerStrip& ms = strip (t);
	EXPECT_EQ (ms.mute_button->get_text (), "Mute");
	EXPECT_EQ (ms.monitor_input_button->get_text (), "In");
	EXPECT_EQ (ms.monitor_disk_button->get_text (), "Disk");
	EXPECT_EQ (ms.solo_isolate_button ()->get_text (), "Iso");
	EXPECT_EQ (ms.solo_lock_button ()->get_text (), "Lock");

	struct Case {
		bool listen;
		ListenPosition position;
		char const* text;
	} const cases[] = {
		{ true, PreFaderListen, "PFL" },
		{ true, AfterFaderListen, "AFL" },
		{ false, PreFaderListen, "Solo" },
		{ false, AfterFaderListen, "Solo" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.text);
		Config->set_solo_control_is_listen_control (c.listen);
		Config->set_listen_position (c.position);
		EXPECT_TRUE (run_until ([&] { return ms.solo_button->get_text () == c.text; })) << ms.solo_button->get_text ();
	}

	EXPECT_FALSE (ms.solo_button->visual_state () & Zedor2ezu::Insensitive);
	t->solo_safe_control ()->set_value (1, ZELT::Controllable::NoGroup);
	EXPECT_TRUE (run_until ([&] { return (ms.solo_button->visual_state () & Zedor2ezu::Insensitive) != 0; }));
	EXPECT_TRUE (ms.solo_button->is_sensitive ());
	t->solo_safe_control ()->set_value (0, ZELT::Controllable::NoGroup);
	EXPECT_TRUE (run_until ([&] { return (ms.solo_button->visual_state () & Zedor2ezu::Insensitive) == 0; }));
}

/* The group button shows the group's name shortened to five characters, or
 * "Grp"; the console's mix busses have no group button */
TEST_F (MixerStripStyleTest, GroupButtonShowsTheShortGroupNameAndMixBussesHaveNone)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (2);
	RouteGroup* g = _session->new_route_group ("Percussion");
	ASSERT_NE (g, nullptr);
	g->add (t[0]);
	bind_mixer ();

	MixerStrip& grouped = strip (t[0]);
	MixerStrip& alone = strip (t[1]);
	std::string const shown = grouped.group_button ().get_text ();
	EXPECT_EQ (shown, ZELT::short_version ("Percussion", 5));
	EXPECT_LE (shown.size (), 5u);
	EXPECT_EQ (alone.group_button ().get_text (), "Grp");
	for (MixerStrip* ms : { &grouped, &alone }) {
		EXPECT_EQ (ms->group_button ().get_parent (), &ms->bottom_table ());
	}

	/* joining and leaving a group */
	g->add (t[1]);
	EXPECT_TRUE (run_until ([&] { return alone.group_button ().get_text () == shown; })) << alone.group_button ().get_text ();
	g->remove (t[1]);
	EXPECT_TRUE (run_until ([&] { return alone.group_button ().get_text () == "Grp"; })) << alone.group_button ().get_text ();

	/* a renamed group */
	ASSERT_TRUE (g->set_name ("Strings"));
	EXPECT_TRUE (run_until ([&] { return grouped.group_button ().get_text () == ZELT::short_version ("Strings", 5); })) << grouped.group_button ().get_text ();

	std::shared_ptr<Route> mb = mix_bus ();
	ASSERT_TRUE (mb);
	EXPECT_EQ (strip (mb).group_button ().get_parent (), nullptr);
	EXPECT_EQ (strip (_session->master_out ()).group_button ().get_parent (), &strip (_session->master_out ()).bottom_table ());
}

/* A press of the group button opens the group menu over the button, the
 * item of the route's group (or "No Group") on the button itself; other
 * buttons than the first are passed on. */
TEST_F (MixerStripStyleTest, GroupMenuOpensWithTheRoutesGroupOverTheButton)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (2);
	RouteGroup* g = _session->new_route_group ("Percussion");
	ASSERT_NE (g, nullptr);
	g->add (t[0]);
	bind_mixer ();
	struct Case {
		std::shared_ptr<AudioTrack> track;
		char const* item;
	} const cases[] = { { t[0], "Percussion" }, { t[1], "No Group" } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.item);
		MixerStrip& ms = strip (c.track);
		Gtk::Widget& button = ms.group_button ();
		ASSERT_TRUE (run_until ([&] { return button.get_realized () && button.get_mapped (); }));
		GdkEventButton ev = {};
		ev.type = GDK_BUTTON_PRESS;
		ev.window = button.get_window ()->gobj ();
		ev.button = 3;
		ev.time = GDK_CURRENT_TIME;
		EXPECT_FALSE (gtk_widget_event (GTK_WIDGET (button.gobj ()), (GdkEvent*) &ev)) << "only the first button";
		ev.button = 1;
		EXPECT_TRUE (gtk_widget_event (GTK_WIDGET (button.gobj ()), (GdkEvent*) &ev));
		ASSERT_TRUE (ms.group_menu ());
		Gtk::Menu* menu = ms.group_menu ()->menu ();
		ASSERT_TRUE (run_until ([&] { return menu->get_mapped (); }));
		GtkWidget* active = GTK_MENU_SHELL (menu->gobj ())->active_menu_item;
		ASSERT_NE (active, nullptr);
		Gtk::MenuItem* item = Glib::wrap (GTK_MENU_ITEM (active));
		Gtk::Label* label = dynamic_cast<Gtk::Label*> (item->get_child ());
		ASSERT_NE (label, nullptr);
		EXPECT_EQ (label->get_text (), c.item);
		/* the item lies over the button */
		int bx = 0, by = 0, ix = 0, iy = 0;
		button.get_window ()->get_origin (bx, by);
		by += button.get_allocation ().get_y ();
		item->get_window ()->get_origin (ix, iy);
		iy += item->get_allocation ().get_y ();
		EXPECT_LE (std::abs (iy - by), 2) << "item at " << iy << ", button at " << by;
		menu->popdown ();
	}
}

/* A MIDI track's input switch sits beside its input button, after it; an
 * audio track's strip has none there. The group button takes the strips'
 * button style */
TEST_F (MixerStripStyleTest, MidiInputSwitchFollowsTheInputButton)
{
	std::shared_ptr<Route> audio = add_tracks (1)[0];
	std::shared_ptr<Route> midi = add_midi_track ();
	ASSERT_TRUE (midi);
	bind_mixer ();

	MixerStrip& ms = strip (midi);
	std::vector<Gtk::Widget*> const row = ms.input_button_box ().get_children ();
	ASSERT_EQ (row.size (), 2u);
	EXPECT_EQ (row[0], (Gtk::Widget*) &ms.input_button ());
	EXPECT_EQ (row[1], (Gtk::Widget*) &ms.midi_input_button ());
	EXPECT_TRUE (ms.midi_input_button ().get_visible ());
	EXPECT_EQ (ms.midi_input_button ().icon (), VelmorWidgets::VelmorIcon::MidiInput);

	MixerStrip& as = strip (audio);
	EXPECT_EQ (as.midi_input_button ().get_parent (), nullptr);
	EXPECT_EQ (as.input_button_box ().get_children ().size (), 1u);

	for (MixerStrip* s : { &ms, &as }) {
		EXPECT_EQ (std::string (s->group_button ().get_name ()), "mixer strip button");
	}
}

/* The strip tells its processor list which delivery it shows: the shown
 * send's entry is drawn marked, and unmarked once the strip shows the
 * route's own gain again */
TEST_F (MixerStripStyleTest, TheShownSendsEntryIsMarkedInTheProcessorList)
{
	std::shared_ptr<AudioTrack> t = add_tracks (1, 2)[0];
	std::shared_ptr<Route> a = add_bus ("Verb");
	std::shared_ptr<Route> b = add_bus ("Delay");
	ASSERT_EQ (t->add_aux_send (a, std::shared_ptr<Processor> ()), 0);
	ASSERT_EQ (t->add_aux_send (b, std::shared_ptr<Processor> ()), 0);
	bind_mixer ();
	MixerStrip& ms = strip (t);
	std::shared_ptr<Send> sa = t->internal_send_for (a);
	std::shared_ptr<Send> sb = t->internal_send_for (b);
	ASSERT_TRUE (sa && sb);
	ProcessorBox& box = *ms.processor_box ();
	auto marked = [&] (std::shared_ptr<Send> s) {
		ProcessorEntry* e = box.entry_of (s);
		return e && (e->button ().visual_state () & Zedor2ezu::Selected) != 0;
	};
	ASSERT_TRUE (box.entry_of (sa) && box.entry_of (sb));
	EXPECT_FALSE (marked (sa));
	EXPECT_FALSE (marked (sb));

	std::weak_ptr<Delivery> heard;
	ZELT::ScopedConnection c;
	ms.CurrentDeliveryChanged.connect_same_thread (c, [&] (std::weak_ptr<Delivery> d) { heard = d; });

	ms.show_send (sa);
	EXPECT_EQ (heard.lock (), sa);
	EXPECT_TRUE (run_until ([&] { return marked (sa); }));
	EXPECT_FALSE (marked (sb));

	ms.show_send (sb);
	EXPECT_TRUE (run_until ([&] { return marked (sb) && !marked (sa); }));

	ms.revert_to_default_display ();
	EXPECT_EQ (heard.lock (), t->main_outs ());
	EXPECT_TRUE (run_until ([&] { return !marked (sa) && !marked (sb); }));
}
