/* A strip's routing and display parts: the input and output buttons by kind
 * of route and what their menus connect, the comment view, the bottom
 * table's buttons and the meter point text, the level meter menu, what
 * shows and stays usable while a send is shown, a frozen track's locked
 * processors; the mixer's actions for mute, solo and record with route groups,
 * processor toggling and A/B, monitoring and MIDI input, and the strip pane's
 * one-strip scroll steps. */

#include <algorithm>
#include <cmath>
#include <functional>

#include <gtkmm/entry.h>
#include <gtkmm/liststore.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/radiomenuitem.h>
#include <gtkmm/window.h>
#include <gtkmm/scrollbar.h>

#include "velmor/control/automation_control.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/amp.h"
#include "velmor/mixer/core_selection.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/meter.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"
#include "velmor/mixer/send.h"
#include "velmor/mixer/track.h"
#include "velmor/mixer/vca.h"
#include "velmor/mixer/vca_manager.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/import_status.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/backend/port.h"
#include "velmor/session/session.h"

#include "config/ui_config.h"

#include "widgets/misc_widgets.h"
#include "widgets/velmor_button.h"
#include "zedor2ezu/actions.h"

#include "mixer/window/mixer_group_tabs.h"
#include "mixer/window/mixer_strip.h"
#include "mixer/window/mixer_ui.h"
#include "mixer/sections/praxel_strip_fader.h"
#include "mixer/sections/praxel_strip_panner.h"
#include "panners/panner_ui.h"
#include "plugins/processors/processor_box.h"
#include "plugins/processors/processor_selection.h"
#include "plugins/processors/processor_window_proxy.h"
#include "routing/io_button.h"
#include "strips/console/praxel_switcher.h"
#include "strips/meters/gain_meter.h"
#include "strips/route/control_slave_ui.h"

#include "mixer_test_env.h"
#include "../common/plugin_controls.h"
#include "../common/x_pointer.h"

using namespace VELMOR;
using namespace MixerTest;

namespace {

class MixerStripIOTest : public MixerFixture
{
protected:
	/* a stereo track with an aux send to a new bus "Verb", the mixer bound */
	void track_sending_to_a_bus (std::shared_ptr<AudioTrack>& t, std::shared_ptr<Route>& bus, std::shared_ptr<Send>& send)
	{
		t = add_tracks (1, 2)[0];
		bus = add_bus ("Verb");
		ASSERT_EQ (t->add_aux_send (bus, std::shared_ptr<Processor> ()), 0);
		bind_mixer ();
		send = t->internal_send_for (bus);
		ASSERT_TRUE (send);
	}
	std::shared_ptr<Route> add_bus (std::string const& name)
	{
		RouteList rl = _session->new_audio_route (2, 2, nullptr, 1, name, PresentationInfo::AudioBus, PresentationInfo::max_order);
		EXPECT_EQ (rl.size (), 1u);
		return rl.empty () ? std::shared_ptr<Route> () : rl.front ();
	}
	/* the labels of a menu's items, in order */
	static std::vector<std::string> labels (Gtk::Menu& m)
	{
		std::vector<std::string> v;
		for (Gtk::MenuItem& i : m.items ()) {
			Gtk::Label* l = dynamic_cast<Gtk::Label*> (i.get_child ());
			v.push_back (l ? std::string (l->get_text ()) : std::string ());
		}
		return v;
	}
	static bool is_child_of (Gtk::Widget& w, Gtk::Container& c)
	{
		return w.get_parent () == &c;
	}
	void select (std::vector<std::shared_ptr<Route>> const& rs)
	{
		CoreSelection& sel = _session->selection ();
		bool first = true;
		for (std::shared_ptr<Route> const& r : rs) {
			sel.select_stripable_and_maybe_group (r, first ? SelectionSet : SelectionAdd, false, false);
			first = false;
		}
		drain ();
	}
};

} // namespace

/* What each kind of strip shows of its routing: tracks and ordinary busses
 * the input button (the master and mix busses take their input from the
 * console), only the master the output button; every strip the comment's
 * frame in its input controls and the automation, group and meter point
 * buttons under the fader */
TEST_F (MixerStripIOTest, RoutingButtonsAndBottomTableByKindOfRoute)
{
	std::shared_ptr<AudioTrack> t = add_tracks (1)[0];
	std::shared_ptr<Route> bus = add_bus ("Verb");
	bind_mixer ();
	std::shared_ptr<Route> mixbus;
	for (std::shared_ptr<Route> const& r : *_session->get_routes ()) {
		if (r->praxel_bus_number () == 1) {
			mixbus = r;
		}
	}
	ASSERT_TRUE (mixbus);

	struct Case {
		char const* what;
		std::shared_ptr<Route> route;
		bool input;
		bool output;
	} const cases[] = {
		{ "track", t, true, false },
		{ "ordinary bus", bus, true, false },
		{ "master", _session->master_out (), false, true },
		{ "mix bus", mixbus, false, false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		MixerStrip& ms = strip (c.route);
		EXPECT_EQ (ms.input_button_box ().get_visible (), c.input);
		EXPECT_TRUE (is_child_of (ms.input_button (), ms.input_button_box ()));
		EXPECT_EQ (ms.output_button ().get_visible (), c.output);
		EXPECT_EQ (ms.input_button ().route (), c.route);
		EXPECT_EQ (ms.output_button ().route (), c.route);
		EXPECT_EQ (ms.comments_frame ().get_label (), "Comments");
		EXPECT_TRUE (is_child_of (ms.comments_frame (), ms.controls_section ()));
		EXPECT_FALSE (ms.name_button ().get_visible ()) << "the slate shows the name";
		EXPECT_EQ (ms.name_button ().get_text (), c.route->name ());
		EXPECT_TRUE (is_child_of (ms.gain_meter ().automation_button (), ms.bottom_table ()));
		EXPECT_TRUE (is_child_of (ms.gain_meter ().meter_point_button_widget (), ms.bottom_table ()));
		EXPECT_TRUE (is_child_of (ms.polarity_box (), ms.bottom_table ()));
		EXPECT_TRUE (is_child_of (ms.control_slave_ui (), ms.bottom_table ()));
		EXPECT_EQ (ms.gain_meter ().meter_point_button_widget ().get_text (), ms.meter_point_string (c.route->meter_point ()));
		ASSERT_TRUE (ms.solo_isolate_button () && ms.solo_lock_button ());
		EXPECT_EQ (ms.solo_isolate_button ()->get_text (), "Iso");
		EXPECT_EQ (ms.solo_lock_button ()->get_text (), "Lock");
	}

	/* the input button's label follows a connection made elsewhere; the
	 * meter point text follows the route's meter point */
	MixerStrip& ms = strip (t);
	std::string const before = ms.input_button ().get_text ();
	t->input ()->disconnect (this);
	EXPECT_TRUE (run_until ([&] { return ms.input_button ().get_text () == "In: -"; })) << ms.input_button ().get_text () << " (was " << before << ")";
	t->set_meter_point (MeterInput);
	EXPECT_TRUE (run_until ([&] { return ms.gain_meter ().meter_point_button_widget ().get_text () == "In"; }));
	struct Point {
		MeterPoint p;
		char const* text;
	} const points[] = { { MeterInput, "In" }, { MeterPreFader, "Pre" }, { MeterPostFader, "Post" }, { MeterOutput, "Out" }, { MeterCustom, "Custom" } };
	for (Point const& p : points) {
		EXPECT_EQ (ms.meter_point_string (p.p), p.text);
	}
}

/* Under the fader, above the bottom buttons: the gain entry and, beside it,
 * the peak display. A gain typed there sets the route's gain; beside the
 * properties pane the row goes with the rest of the strip's lower part, and
 * it gives way while its pane lacks the room. */
TEST_F (MixerStripIOTest, GainEntryAndPeakDisplaySitUnderTheFader)
{
	std::shared_ptr<AudioTrack> t = add_tracks (1)[0];
	bind_mixer ();
	MixerStrip& ms = strip (t);
	Gtk::Table& table = ms.gain_peak_table ();
	Gtk::Entry& gain = ms.gain_meter ().gain_entry ();
	Gtk::Entry& peak = ms.gain_meter ().peak_entry ();
	EXPECT_EQ (gain.get_parent (), &table);
	EXPECT_EQ (peak.get_parent (), &table);
	ASSERT_TRUE (run_until ([&] { return table.get_mapped () && gain.get_mapped () && ms.bottom_table ().get_mapped (); }));
	int gx, gy, px, py, fx, fy, bx, by;
	ASSERT_TRUE (gain.translate_coordinates (ms, 0, 0, gx, gy));
	ASSERT_TRUE (peak.translate_coordinates (ms, 0, 0, px, py));
	ASSERT_TRUE (ms.fader_canvas ()->translate_coordinates (ms, 0, 0, fx, fy));
	ASSERT_TRUE (ms.bottom_table ().translate_coordinates (ms, 0, 0, bx, by));
	EXPECT_LT (gx, px) << "the gain first, the peak beside it";
	EXPECT_EQ (gy, py);
	EXPECT_GE (gy, fy + ms.fader_canvas ()->get_allocation ().get_height ()) << "under the fader";
	EXPECT_LE (gy + gain.get_allocation ().get_height (), by) << "above the bottom buttons";
	EXPECT_EQ (gain.get_allocation ().get_width (), peak.get_allocation ().get_width ()) << "two equal cells";

	/* a typed gain */
	gain.set_text ("-6");
	gain.activate ();
	EXPECT_TRUE (run_until ([&] { return std::fabs (20 * std::log10 (t->gain_control ()->get_value ()) + 6) < 0.05; })) << t->gain_control ()->get_value ();

	/* the row gives way, and comes back */
	ms.spare_gain_peak_row (true);
	EXPECT_FALSE (table.get_visible ());
	ms.sync_rui_visibility ();
	EXPECT_FALSE (table.get_visible ()) << "until the room is back";
	ms.spare_gain_peak_row (false);
	EXPECT_TRUE (table.get_visible ());
}

/* A right click on the fader block's meter: the five meter points and the
 * eleven meter types, the route's own checked, then the three changes for
 * many strips; choosing an item sets the route's point or type. Nothing
 * while a send is shown. */
TEST_F (MixerStripIOTest, LevelMeterMenuSetsPointAndType)
{
	std::shared_ptr<AudioTrack> t = add_tracks (1, 2)[0];
	std::shared_ptr<Route> bus = add_bus ("Verb");
	ASSERT_EQ (t->add_aux_send (bus, std::shared_ptr<Processor> ()), 0);
	t->set_meter_point (MeterPostFader);
	t->set_meter_type (MeterK14);
	bind_mixer ();
	MixerStrip& ms = strip (t);
	GdkEventButton ev = {};
	ev.type = GDK_BUTTON_PRESS;
	ev.button = 1;
	EXPECT_FALSE (ms.level_meter_button_press (&ev)) << "only the context button";
	ev.button = 3;
	ASSERT_TRUE (ms.level_meter_button_press (&ev));
	/* the menu popped up is the one mapped now */
	Gtk::Menu* shown = nullptr;
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		Gtk::Menu* mm = w->get_mapped () ? dynamic_cast<Gtk::Menu*> (w->get_child ()) : nullptr;
		if (mm) {
			shown = mm;
		}
	}
	ASSERT_NE (shown, nullptr);
	std::vector<std::string> const items = labels (*shown);
	std::vector<std::string> const want = {
		"Input", "Pre Fader", "Post Fader", "Output", "Custom", "",
		"Peak (+6dBFS)", "Peak (0dBFS)", "RMS + Peak", "IEC1/DIN", "IEC1/Nordic", "IEC2/BBC", "IEC2/EBU", "K20/RMS", "K14/RMS", "K12/RMS", "VU", "",
		"Change all in Group to K14/RMS", "Change all to K14/RMS", "Change same track-type to K14/RMS",
	};
	EXPECT_EQ (items, want);
	std::vector<Gtk::MenuItem*> mi;
	for (Gtk::MenuItem& i : shown->items ()) {
		mi.push_back (&i);
	}
	ASSERT_EQ (mi.size (), want.size ());
	EXPECT_TRUE (dynamic_cast<Gtk::RadioMenuItem*> (mi[2])->get_active ()) << "the route's point";
	EXPECT_TRUE (dynamic_cast<Gtk::RadioMenuItem*> (mi[14])->get_active ()) << "the route's type";
	EXPECT_EQ (t->meter_point (), MeterPostFader) << "building the menu changes nothing";
	EXPECT_EQ (t->meter_type (), MeterK14);
	shown->popdown ();
	mi[0]->activate ();
	mi[16]->activate ();
	drain ();
	EXPECT_EQ (t->meter_point (), MeterInput);
	EXPECT_EQ (t->meter_type (), MeterVU);

	ms.show_send (t->internal_send_for (bus));
	EXPECT_FALSE (ms.level_meter_button_press (&ev)) << "not while a send is shown";
	ms.revert_to_default_display ();
}

/* The level meter menu as a user opens it: a right click with the pointer
 * on the meter point button under the fader (the fader block's own meter
 * shows only with a send); a left click there is the button's own menu of
 * meter points. */
TEST_F (MixerStripIOTest, ARightClickOnTheMeterPointButtonOpensTheLevelMeterMenu)
{
	ASSERT_TRUE (ServerPointer::available ());
	std::shared_ptr<AudioTrack> t = add_tracks (1, 2)[0];
	t->set_meter_type (MeterK20);
	bind_mixer ();
	MixerStrip& ms = strip (t);
	VelmorWidgets::VelmorButton& point = ms.gain_meter ().meter_point_button_widget ();
	ASSERT_TRUE (run_until ([&] { return point.get_mapped (); }));
	auto menu_shown = [] () -> Gtk::Menu* {
		Gtk::Menu* shown = nullptr;
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			if (Gtk::Menu* mm = w->get_mapped () ? dynamic_cast<Gtk::Menu*> (w->get_child ()) : nullptr) {
				shown = mm;
			}
		}
		return shown;
	};
	ASSERT_EQ (menu_shown (), nullptr);
	ASSERT_TRUE (ServerPointer::move_to (point));
	ServerPointer::button (3, true);
	Gtk::Menu* m = nullptr;
	EXPECT_TRUE (run_until ([&] { return (m = menu_shown ()) != nullptr; }, 3000));
	ASSERT_NE (m, nullptr);
	std::vector<std::string> const items = labels (*m);
	ASSERT_EQ (items.size (), 21u) << ::testing::PrintToString (items);
	EXPECT_EQ (items[0], "Input");
	EXPECT_EQ (items[13], "K20/RMS");
	EXPECT_EQ (items.back (), "Change same track-type to K20/RMS");
	m->popdown ();
	ServerPointer::button (3, false);
	EXPECT_EQ (t->meter_type (), MeterK20) << "opening it changes nothing";

	/* the first button: the button's menu of the five points alone */
	ServerPointer::button (1, true);
	EXPECT_TRUE (run_until ([&] { return (m = menu_shown ()) != nullptr; }, 3000));
	ASSERT_NE (m, nullptr);
	EXPECT_EQ (labels (*m).size (), 5u) << ::testing::PrintToString (labels (*m));
	m->popdown ();
	ServerPointer::button (1, false);
	drain ();
}

/* The input button's menu offers what may feed the track: a bus's outputs
 * of the track's width; choosing it connects the track's input to them and
 * the label says so. "Disconnect" leaves the input unconnected. */
TEST_F (MixerStripIOTest, InputButtonMenuConnectsAndDisconnects)
{
	std::shared_ptr<AudioTrack> t = add_tracks (1, 2)[0];
	std::shared_ptr<Route> bus = add_bus ("Verb");
	t->input ()->disconnect (this);
	bind_mixer ();
	MixerStrip& ms = strip (t);
	ASSERT_TRUE (run_until ([&] { return ms.input_button ().get_mapped (); }));
	auto open_menu = [&] () {
		StripsTest::press (ms.input_button (), 1);
		StripsTest::release (ms.input_button (), 1);
		drain ();
		ms.input_button ().menu ().popdown ();
		return labels (ms.input_button ().menu ());
	};
	std::vector<std::string> const items = open_menu ();
	ASSERT_FALSE (items.empty ());
	EXPECT_EQ (items.front (), "Disconnect");
	EXPECT_EQ (items.back (), "Routing Grid");
	auto at = std::find (items.begin (), items.end (), "Verb");
	ASSERT_NE (at, items.end ()) << "the bus is offered among " << ::testing::PrintToString (items);
	EXPECT_EQ (std::find (items.begin (), items.end (), t->name ()), items.end ()) << "not the track's own outputs";
	(*std::next (ms.input_button ().menu ().items ().begin (), at - items.begin ())).activate ();
	drain ();
	for (uint32_t i = 0; i < 2; ++i) {
		EXPECT_TRUE (t->input ()->nth (i)->connected_to (bus->output ()->nth (i)->name ())) << i;
	}
	EXPECT_TRUE (run_until ([&] { return ms.input_button ().get_text () == "In: Verb"; })) << ms.input_button ().get_text ();

	open_menu ();
	ms.input_button ().menu ().items ().front ().activate ();
	drain ();
	EXPECT_FALSE (t->input ()->connected ());
	EXPECT_TRUE (run_until ([&] { return ms.input_button ().get_text () == "In: -"; })) << ms.input_button ().get_text ();
}

/* The comment view shows the route's comment and follows its changes */
TEST_F (MixerStripIOTest, CommentViewFollowsTheRoutesComment)
{
	std::shared_ptr<AudioTrack> t = add_tracks (1)[0];
	t->set_comment ("lead vocal, take 3", this);
	bind_mixer ();
	MixerStrip& ms = strip (t);
	EXPECT_EQ (ms.comment_view ().get_buffer ()->get_text (), "lead vocal, take 3");
	EXPECT_FALSE (ms.comment_view ().get_editable ()) << "the comment editor edits it";
	t->set_comment ("", this);
	EXPECT_TRUE (run_until ([&] { return ms.comment_view ().get_buffer ()->get_text ().empty (); }));
}

/* While a send to a bus is shown, the strip's controls for the route itself
 * are insensitive, the output button too (an aux send has no outputs of its
 * own); the send's fader block and panner show in place of the console's
 * fader, panner and section switches, whatever lays the strip out again
 * meanwhile. Back to the route, they are usable and shown again. */
TEST_F (MixerStripIOTest, ShowingASendLeavesOnlyTheSendsControls)
{
	std::shared_ptr<AudioTrack> t;
	std::shared_ptr<Route> bus;
	std::shared_ptr<Send> send;
	ASSERT_NO_FATAL_FAILURE (track_sending_to_a_bus (t, bus, send));
	MixerStrip& ms = strip (t);
	auto controls = [&] () {
		return std::vector<Gtk::Widget*> { &ms.input_button (), &ms.group_button (), &ms.gain_meter ().meter_point_button_widget (), &ms.control_slave_ui (), ms.solo_isolate_button (), ms.solo_lock_button () };
	};
	/* the console's fader, panner and section switches: the route's own */
	auto console = [&] () {
		return std::vector<std::pair<char const*, Gtk::Widget*>> { { "fader", ms.fader_canvas () }, { "panner", ms.panner_canvas () }, { "switcher", ms.switcher_canvas () } };
	};
	for (Gtk::Widget* w : controls ()) {
		EXPECT_TRUE (w->is_sensitive ());
	}
	EXPECT_FALSE (ms.panner_area ().get_visible ());
	for (auto const& c : console ()) {
		EXPECT_TRUE (c.second->get_visible ()) << c.first;
	}

	ms.show_send (send);
	drain ();
	for (Gtk::Widget* w : controls ()) {
		EXPECT_FALSE (w->is_sensitive ()) << G_OBJECT_TYPE_NAME (w->gobj ());
	}
	EXPECT_FALSE (ms.output_button ().is_sensitive ());
	EXPECT_TRUE (ms.gain_meter ().get_visible ());
	EXPECT_TRUE (ms.panner_area ().get_visible ()) << "the send's panner";
	EXPECT_EQ (ms.panner_area ().get_panner_shell (), send->panner_shell ());
	for (auto const& c : console ()) {
		EXPECT_FALSE (c.second->get_visible ()) << c.first << " beside the send's";
	}

	/* what lays the sections out again leaves the send's block alone: a
	 * section switched on and off, the properties pane shown and hidden,
	 * the strip's width set, the strips fitted to the window */
	Glib::RefPtr<Gtk::ToggleAction> props = ActionManager::get_toggle_action ("Mixer", "ToggleMixerProps", false);
	ASSERT_TRUE (props);
	struct Relayout {
		char const* what;
		std::function<void ()> run;
	} const relayouts[] = {
		{ "ToggleStripEQ", [] () { ActionManager::do_action ("Mixer", "ToggleStripEQ"); } },
		{ "ToggleStripEQ back", [] () { ActionManager::do_action ("Mixer", "ToggleStripEQ"); } },
		{ "ToggleStripCtrls", [] () { ActionManager::do_action ("Mixer", "ToggleStripCtrls"); } },
		{ "ToggleMixerProps", [&] () { props->set_active (!props->get_active ()); } },
		{ "ToggleMixerProps back", [&] () { props->set_active (!props->get_active ()); } },
		{ "width", [&] () { ms.set_width_enum (Wide, &ms); } },
		{ "fitting", [&] () { _mixer->queue_fit_strips (); } },
		{ "sync_rui_visibility", [&] () { ms.sync_rui_visibility (); } },
	};
	for (Relayout const& r : relayouts) {
		SCOPED_TRACE (r.what);
		r.run ();
		drain ();
		ASSERT_TRUE (ms.showing_send ());
		for (auto const& c : console ()) {
			EXPECT_FALSE (c.second->get_visible ()) << c.first;
		}
		EXPECT_TRUE (ms.send_gain_meter ().get_visible ());
		EXPECT_TRUE (ms.panner_area ().get_visible ());
	}
	ActionManager::do_action ("Mixer", "ToggleStripCtrls");

	ms.revert_to_default_display ();
	drain ();
	for (Gtk::Widget* w : controls ()) {
		EXPECT_TRUE (w->is_sensitive ());
	}
	EXPECT_TRUE (ms.output_button ().is_sensitive ());
	EXPECT_FALSE (ms.panner_area ().get_visible ());
	EXPECT_FALSE (ms.gain_meter ().get_visible ());
	for (auto const& c : console ()) {
		EXPECT_TRUE (c.second->get_visible ()) << c.first << " back with the route";
	}
	ms.sync_rui_visibility ();
	EXPECT_TRUE (ms.fader_canvas ()->get_visible ()) << "and they stay";
}

/* A frozen track's strip keeps its processors as they were frozen: the
 * processor list takes no clicks and the plug-ins' editor windows close;
 * thawed, the list is usable again. A send shown on the frozen strip (which
 * runs the strip's sensitivity again) leaves the list locked. */
TEST_F (MixerStripIOTest, AFrozenTracksStripLocksItsProcessors)
{
	std::shared_ptr<AudioTrack> t = add_tracks (1, 2)[0];
	std::shared_ptr<Route> bus = add_bus ("Verb");
	ASSERT_EQ (t->add_aux_send (bus, std::shared_ptr<Processor> ()), 0);
	PluginInfoPtr info = PluginManager::instance ().find_plugin (LADSPA, "9339");
	ASSERT_TRUE (info);
	std::shared_ptr<PluginInsert> pi (new PluginInsert (*_session, info->load (*_session)));
	ASSERT_EQ (t->add_processor (pi, PreFader), 0);
	/* something to freeze: a short tone on the track */
	std::shared_ptr<Region> tone;
	ASSERT_NO_FATAL_FAILURE (add_tone_region (*t, tone));
	bind_mixer ();
	MixerStrip& ms = strip (t);
	ProcessorBox& box = *ms.processor_box ();
	ProcessorWindowProxy* wp = ProcessorWindowProxy::find (pi);
	ASSERT_TRUE (wp);
	auto open_editor = [&] () {
		Gtk::Window* w = wp->get (true);
		ASSERT_TRUE (w);
		w->show ();
		drain ();
		ASSERT_TRUE (w->get_visible ());
	};
	auto editor_shown = [&] () { return wp->get (false) && wp->get (false)->get_visible (); };
	open_editor ();
	EXPECT_TRUE (box.is_sensitive ());

	ASSERT_EQ (t->apply_freeze (tone), 0);
	ASSERT_EQ (t->freeze_state (), Track::Frozen);
	EXPECT_TRUE (run_until ([&] { return !box.is_sensitive (); })) << "the frozen track's processors";
	EXPECT_FALSE (editor_shown ()) << "the plug-in's editor closes";

	/* the send shown and left again: the list stays locked */
	std::shared_ptr<Send> send = t->internal_send_for (bus);
	ASSERT_TRUE (send);
	ms.show_send (send);
	drain ();
	ASSERT_TRUE (ms.showing_send ());
	EXPECT_FALSE (box.is_sensitive ()) << "with the send shown";
	ms.revert_to_default_display ();
	drain ();
	EXPECT_FALSE (box.is_sensitive ()) << "back to the route";

	t->unfreeze ();
	ASSERT_EQ (t->freeze_state (), Track::UnFrozen);
	EXPECT_TRUE (run_until ([&] { return box.is_sensitive (); })) << "thawed";
	open_editor ();
	EXPECT_TRUE (editor_shown ()) << "its editor opens again";
	ms.show_send (send);
	drain ();
	EXPECT_TRUE (box.is_sensitive ()) << "a thawed track's list with the send shown";
	ms.revert_to_default_display ();
	wp->get (false)->hide ();
	drain ();
}

/* The fader block of a shown send meters the send on the mixer's meter
 * update: its peak shows the level sent; back to the route, the block is
 * hidden and meters the route, for the strip's peak display. */
TEST_F (MixerStripIOTest, AShownSendsFaderBlockMetersTheSend)
{
	std::shared_ptr<AudioTrack> t;
	std::shared_ptr<Route> bus;
	std::shared_ptr<Send> send;
	ASSERT_NO_FATAL_FAILURE (track_sending_to_a_bus (t, bus, send));
	MixerStrip& ms = strip (t);
	send->gain_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
	ms.show_send (send);
	drain ();
	ASSERT_TRUE (ms.send_gain_meter ().get_visible ());
	/* the peak shown, in dB */
	auto level = [&ms] () {
		std::string const t = ms.send_gain_meter ().peak_entry ().get_text ();
		return t == "-inf" ? -200.f : std::stof (t);
	};
	_mixer->fast_update_strips ();
	EXPECT_LT (level (), -60.f) << "silence before the tone";
	feed_sine (t, 1000.f, -6.f);
	run_cycles (64);
	_mixer->fast_update_strips ();
	EXPECT_GT (level (), -20.f) << "the send's level reaches its meter";
	EXPECT_LT (level (), 3.f);

	ms.revert_to_default_display ();
	drain ();
	EXPECT_FALSE (ms.send_gain_meter ().get_visible ());
	/* hidden again, the block meters the route for the strip's peak
	 * display. A quieter tone now, under the peak held from the loud one:
	 * a reset drops that peak, so the display never shows it again; it
	 * reads nothing until the engine has made the reset (in its own cycle,
	 * which may come at any time) and the track's quieter level after */
	feed_sine (t, 1000.f, -30.f);
	run_cycles (64);
	ms.send_gain_meter ().reset_peak_display ();
	_mixer->fast_update_strips ();
	const float at_once = level ();
	EXPECT_TRUE (at_once == -200.f || (at_once > -40.f && at_once < -20.f)) << "read at once after the reset: " << at_once << " (the peak held before was about -6)";
	run_cycles (4);
	_mixer->fast_update_strips ();
	EXPECT_GT (level (), -40.f) << "the track's level after the reset";
	EXPECT_LT (level (), -20.f) << "the peak held before the reset";
}

/* With "no-strobe" on the mixer's meter update leaves every meter as it
 * is; turned off again, the next update shows the level. */
TEST_F (MixerStripIOTest, NoStrobeHoldsTheStripsMeters)
{
	std::shared_ptr<AudioTrack> t;
	std::shared_ptr<Route> bus;
	std::shared_ptr<Send> send;
	ASSERT_NO_FATAL_FAILURE (track_sending_to_a_bus (t, bus, send));
	MixerStrip& ms = strip (t);
	send->gain_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
	ms.show_send (send);
	drain ();
	auto level = [&ms] () {
		std::string const t = ms.send_gain_meter ().peak_entry ().get_text ();
		return t == "-inf" ? -200.f : std::stof (t);
	};
	_mixer->fast_update_strips ();
	ASSERT_LT (level (), -60.f) << "silence before the tone";
	bool const was = UIConfiguration::instance ().get_no_strobe ();
	UIConfiguration::instance ().set_no_strobe (true);
	feed_sine (t, 1000.f, -6.f);
	run_cycles (64);
	_mixer->fast_update_strips ();
	EXPECT_LT (level (), -60.f) << "a meter moved with \"no-strobe\" on";
	UIConfiguration::instance ().set_no_strobe (false);
	_mixer->fast_update_strips ();
	EXPECT_GT (level (), -20.f) << "the level once the option is off";
	UIConfiguration::instance ().set_no_strobe (was);
	ms.revert_to_default_display ();
	drain ();
}

/* Editing an aux send (the custom and the generic command alike) shows its
 * level in the strip's fader block, a second edit gives the route's fader
 * back; no window opens for it. A box without a strip takes the command
 * and does nothing; other processors are not aux sends. */
TEST_F (MixerStripIOTest, EditingAnAuxSendTogglesTheStripsFaderToTheSend)
{
	std::shared_ptr<AudioTrack> t;
	std::shared_ptr<Route> bus;
	std::shared_ptr<Send> send;
	ASSERT_NO_FATAL_FAILURE (track_sending_to_a_bus (t, bus, send));
	MixerStrip& ms = strip (t);
	ProcessorBox& box = *ms.processor_box ();
	struct Step {
		char const* what;
		void (ProcessorBox::*edit) (std::shared_ptr<Processor>);
		bool showing;
	} const steps[] = {
		{ "edit", &ProcessorBox::edit_processor, true },
		{ "edit again", &ProcessorBox::edit_processor, false },
		{ "generic edit", &ProcessorBox::generic_edit_processor, true },
		{ "generic edit again", &ProcessorBox::generic_edit_processor, false },
	};
	for (Step const& st : steps) {
		SCOPED_TRACE (st.what);
		(box.*st.edit) (send);
		drain ();
		EXPECT_EQ (ms.showing_send (), st.showing);
		EXPECT_EQ (ms.current_delivery () == send, st.showing);
		EXPECT_EQ (ms.gain_meter ().get_visible (), st.showing) << "the send's level";
		EXPECT_EQ (ms.panner_area ().send_drawing_mode (), st.showing) << "the panner drawn in the send's style";
		if (st.showing) {
			std::map<std::string, std::string> const fit = PannerUI::available_panners (send->pans_required (), send->pan_outs ());
			EXPECT_FALSE (fit.empty ());
			EXPECT_EQ (ms.panner_area ().available_panner_list (), fit) << "the send's own panners";
		}
	}
	EXPECT_TRUE (box.edit_aux_send (send));
	drain ();
	EXPECT_TRUE (ms.showing_send ());
	ms.revert_to_default_display ();
	ProcessorWindowProxy* wp = ProcessorWindowProxy::find (send);
	EXPECT_TRUE (!wp || !wp->get (false)) << "no window for an aux send";

	EXPECT_FALSE (box.edit_aux_send (std::static_pointer_cast<Processor> (t->amp ()))) << "the fader is no aux send";
	ProcessorSelection sel;
	ProcessorBox alone (_session.get (), [] () { return (PluginSelector*) nullptr; }, sel);
	alone.set_route (t);
	EXPECT_TRUE (alone.edit_aux_send (send)) << "handled without a strip";
	drain ();
	EXPECT_FALSE (ms.showing_send ());
}

/* Mute, solo and record from the mixer's actions follow the route groups'
 * sharing: one selected member of a group that shares the control changes
 * every member; a group that does not share it changes only the selected
 * route; all get the new state of the first */
TEST_F (MixerStripIOTest, MuteSoloAndRecordActionsFollowTheRouteGroups)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (4);
	RouteGroup* g = _session->new_route_group ("Drums");
	ASSERT_NE (g, nullptr);
	g->add (t[0]);
	g->add (t[1]);
	g->add (t[2]);
	bind_mixer ();

	struct Case {
		char const* action;
		ZELT::PropertyDescriptor<bool> const& shared;
		std::function<std::shared_ptr<AutomationControl> (std::shared_ptr<AudioTrack>)> control;
	} const cases[] = {
		{ "mute", Properties::group_mute, [] (std::shared_ptr<AudioTrack> r) -> std::shared_ptr<AutomationControl> { return r->mute_control (); } },
		{ "solo", Properties::group_solo, [] (std::shared_ptr<AudioTrack> r) -> std::shared_ptr<AutomationControl> { return r->solo_control (); } },
		{ "recenable", Properties::group_recenable, [] (std::shared_ptr<AudioTrack> r) -> std::shared_ptr<AutomationControl> { return r->rec_enable_control (); } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.action);
		for (bool sharing : { true, false }) {
			SCOPED_TRACE (sharing ? "shared" : "not shared");
			ZELT::PropertyList pl;
			pl.add (c.shared, sharing);
			g->apply_changes (pl);
			drain ();
			select ({ t[1] });
			ActionManager::do_action ("Mixer", c.action);
			drain ();
			EXPECT_EQ (c.control (t[1])->get_value (), 1.0);
			EXPECT_EQ (c.control (t[0])->get_value (), sharing ? 1.0 : 0.0);
			EXPECT_EQ (c.control (t[2])->get_value (), sharing ? 1.0 : 0.0);
			EXPECT_EQ (c.control (t[3])->get_value (), 0.0) << "outside the group";
			/* a second toggle: every member back off */
			ActionManager::do_action ("Mixer", c.action);
			drain ();
			for (int i = 0; i < 4; ++i) {
				EXPECT_EQ (c.control (t[i])->get_value (), 0.0) << i;
			}
		}
	}

	/* two selected strips, one on: the first in the mixer's order decides,
	 * both go off */
	t[0]->mute_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
	select ({ t[3], t[0] });
	ZELT::PropertyList pl;
	pl.add (Properties::group_mute, false);
	g->apply_changes (pl);
	ActionManager::do_action ("Mixer", "mute");
	drain ();
	EXPECT_EQ (t[3]->mute_control ()->get_value (), 0.0);
	EXPECT_EQ (t[0]->mute_control ()->get_value (), 0.0);
}

/* "toggle-processors" flips the selected user plug-ins (never the console's
 * sections); "ab-plugins" bypasses every plug-in of the selected strips and
 * then brings back those that ran */
TEST_F (MixerStripIOTest, ToggleAndABOfTheSelectedStripsPlugins)
{
	std::shared_ptr<AudioTrack> t = add_tracks (1)[0];
	PluginInfoPtr info = PluginManager::instance ().find_plugin (LADSPA, "9339");
	ASSERT_TRUE (info);
	std::shared_ptr<PluginInsert> a (new PluginInsert (*_session, info->load (*_session)));
	std::shared_ptr<PluginInsert> b (new PluginInsert (*_session, info->load (*_session)));
	ASSERT_EQ (t->add_processor (a, PreFader), 0);
	ASSERT_EQ (t->add_processor (b, PreFader), 0);
	a->activate ();
	b->deactivate ();
	bind_mixer ();
	select ({ t });
	auto strips_active = [&] () {
		int n = 0;
		for (std::shared_ptr<Processor> const& p : t->processors ()) {
			std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (p);
			n += (pi && pi->is_channelstrip () && pi->active ()) ? 1 : 0;
		}
		return n;
	};
	int const console = strips_active ();

	ActionManager::do_action ("Mixer", "select-all-processors");
	ActionManager::do_action ("Mixer", "toggle-processors");
	EXPECT_FALSE (a->active ());
	EXPECT_TRUE (b->active ());
	EXPECT_EQ (strips_active (), console) << "the console's sections stay";
	ActionManager::do_action ("Mixer", "toggle-processors");
	EXPECT_TRUE (a->active ());
	EXPECT_FALSE (b->active ());

	ActionManager::do_action ("Mixer", "ab-plugins");
	EXPECT_FALSE (a->active ());
	EXPECT_FALSE (b->active ());
	EXPECT_EQ (strips_active (), console);
	ActionManager::do_action ("Mixer", "ab-plugins");
	EXPECT_TRUE (a->active ()) << "the one that ran comes back";
	EXPECT_FALSE (b->active ()) << "the one that was off stays off";
}

/* The monitoring toggles flip one choice on each selected track from its own
 * state; the MIDI input toggle acts on the selected MIDI tracks only */
TEST_F (MixerStripIOTest, MonitoringAndMidiInputActions)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (3);
	MidiTrackList ml = _session->new_midi_track (ChanCount (DataType::MIDI, 1), ChanCount (DataType::MIDI, 1), false, PluginInfoPtr (), nullptr, nullptr, 1, "Keys", PresentationInfo::max_order, Normal, false, false);
	ASSERT_EQ (ml.size (), 1u);
	std::shared_ptr<MidiTrack> m = ml.front ();
	bind_mixer ();
	t[0]->monitoring_control ()->set_value (MonitorInput, ZELT::Controllable::NoGroup);
	t[1]->monitoring_control ()->set_value (MonitorDisk, ZELT::Controllable::NoGroup);
	select ({ t[0], t[1] });

	struct Case {
		char const* action;
		int first, second;
	} const cases[] = {
		{ "toggle-input-monitor", 0, MonitorInput | MonitorDisk },
		{ "toggle-input-monitor", MonitorInput, MonitorDisk },
		{ "toggle-disk-monitor", MonitorInput | MonitorDisk, 0 },
		{ "toggle-disk-monitor", MonitorInput, MonitorDisk },
	};
	for (Case const& c : cases) {
		ActionManager::do_action ("Mixer", c.action);
		drain ();
		EXPECT_EQ ((int) t[0]->monitoring_control ()->get_value (), c.first) << c.action;
		EXPECT_EQ ((int) t[1]->monitoring_control ()->get_value (), c.second) << c.action;
		EXPECT_EQ ((int) t[2]->monitoring_control ()->get_value (), 0) << "unselected";
	}

	bool const before = m->input_active ();
	select ({ t[0], m });
	ActionManager::do_action ("Mixer", "toggle-midi-input-active");
	drain ();
	EXPECT_NE (m->input_active (), before);
	ActionManager::do_action ("Mixer", "toggle-midi-input-active");
	drain ();
	EXPECT_EQ (m->input_active (), before);
}

/* "scroll-right" steps to the next strip's right edge, "scroll-left" back
 * to the left edges, stopping at the start; the strip found under a
 * position of the contents is the one there */
TEST_F (MixerStripIOTest, ScrollStepsOneStripAndStripByX)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (14);
	bind_mixer ();
	Gtk::ScrolledWindow& sw = _mixer->strip_scroller ();
	ASSERT_TRUE (run_until ([&] { return sw.get_hscrollbar () && sw.get_hscrollbar ()->get_visible (); })) << "the strips need more room than the window has";
	Gtk::Adjustment* adj = sw.get_hscrollbar ()->get_adjustment ();
	adj->set_value (0);
	int const w = strip (t[0]).get_allocation ().get_width ();
	ASSERT_GT (w, 0);
	ActionManager::do_action ("Mixer", "scroll-right");
	EXPECT_EQ ((int) adj->get_value (), w - 1);
	ActionManager::do_action ("Mixer", "scroll-right");
	EXPECT_EQ ((int) adj->get_value (), 2 * w - 1);
	ActionManager::do_action ("Mixer", "scroll-left");
	EXPECT_EQ ((int) adj->get_value (), w - 1);
	ActionManager::do_action ("Mixer", "scroll-left");
	EXPECT_EQ ((int) adj->get_value (), 0) << "the first step back is raised to the start";
	ActionManager::do_action ("Mixer", "scroll-left");
	EXPECT_EQ ((int) adj->get_value (), 0);
	drain ();

	int x = 0, y = 0;
	ASSERT_TRUE (strip (t[1]).translate_coordinates (_mixer->contents (), 0, 0, x, y));
	EXPECT_EQ (_mixer->strip_by_x (x + 3), &strip (t[1]));
	EXPECT_EQ (_mixer->strip_by_x (-1000), nullptr);
}

/* The mixer's saved state keeps the monitor section's and the foldback
 * strip's switches and whether the mixer had the whole screen; given back,
 * each action takes its saved state (the foldback switch too, although it
 * is insensitive without a foldback bus) */
TEST_F (MixerStripIOTest, SavedStateKeepsTheMonitorFoldbackAndMaximisedSwitches)
{
	add_tracks (1);
	bind_mixer ();
	auto action = [] (char const* group, char const* name) { return ActionManager::get_toggle_action (group, name, false); };
	ASSERT_TRUE (action ("Mixer", "ToggleMonitorSection") && action ("Mixer", "ToggleFoldbackStrip"));
	struct Case {
		bool monitor, foldback;
	} const cases[] = { { false, true }, { true, false } };
	for (Case const& c : cases) {
		action ("Mixer", "ToggleMonitorSection")->set_active (c.monitor);
		action ("Mixer", "ToggleFoldbackStrip")->set_active (c.foldback);
		XMLNode& state = _mixer->get_state ();
		bool v = !c.monitor;
		EXPECT_TRUE (state.get_property ("monitor-section-visible", v));
		EXPECT_EQ (v, c.monitor);
		v = !c.foldback;
		EXPECT_TRUE (state.get_property ("foldback-strip-visible", v));
		EXPECT_EQ (v, c.foldback);
		EXPECT_TRUE (state.get_property ("maximised", v)) << "written whether or not the action exists";
		/* the other way round, then the saved state given back */
		action ("Mixer", "ToggleMonitorSection")->set_active (!c.monitor);
		action ("Mixer", "ToggleFoldbackStrip")->set_active (!c.foldback);
		_mixer->set_state (state, 3000);
		EXPECT_EQ (action ("Mixer", "ToggleMonitorSection")->get_active (), c.monitor);
		EXPECT_EQ (action ("Mixer", "ToggleFoldbackStrip")->get_active (), c.foldback);
		delete &state;
	}
	/* an older state without the keys: both shown */
	XMLNode old ("Mixer");
	_mixer->set_state (old, 3000);
	EXPECT_TRUE (action ("Mixer", "ToggleMonitorSection")->get_active ());
	EXPECT_TRUE (action ("Mixer", "ToggleFoldbackStrip")->get_active ());
}

/* The group list: a row dragged to another place (the view inserts it
 * there and deletes the old row) gives the session's groups that order; a
 * rebuild of the list does not reorder; enabling and disabling all groups;
 * removing the selected one; a right click below the rows opens the group
 * menu without a group, a left click there is swallowed */
TEST_F (MixerStripIOTest, GroupListReordersEnablesAndRemovesGroups)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (3);
	RouteGroup* a = _session->new_route_group ("A");
	RouteGroup* b = _session->new_route_group ("B");
	RouteGroup* c = _session->new_route_group ("C");
	ASSERT_TRUE (a && b && c);
	a->add (t[0]);
	b->add (t[1]);
	c->add (t[2]);
	bind_mixer ();
	drain ();
	auto names = [this] () {
		std::vector<std::string> v;
		for (RouteGroup* g : _session->route_groups ()) {
			v.push_back (g->name ());
		}
		return v;
	};
	ASSERT_EQ (names (), (std::vector<std::string> { "A", "B", "C" }));
	Gtk::TreeView& view = _mixer->group_list ();
	EXPECT_TRUE (view.get_reorderable ());
	Glib::RefPtr<Gtk::ListStore> model = Glib::RefPtr<Gtk::ListStore>::cast_dynamic (view.get_model ());
	ASSERT_TRUE (model);
	ASSERT_EQ (model->children ().size (), 3u);

	/* "C" dragged to the top */
	Gtk::TreeModel::iterator from = model->children ()[2];
	Gtk::TreeModel::iterator to = model->insert (model->children ().begin ());
	for (int col = 0; col < model->get_n_columns (); ++col) {
		GValue v = G_VALUE_INIT;
		gtk_tree_model_get_value (GTK_TREE_MODEL (model->gobj ()), const_cast<GtkTreeIter*> (from.get_gobject_if_not_end ()), col, &v);
		gtk_list_store_set_value (model->gobj (), const_cast<GtkTreeIter*> (to.get_gobject_if_not_end ()), col, &v);
		g_value_unset (&v);
	}
	model->erase (from);
	EXPECT_TRUE (run_until ([&] { return names () == std::vector<std::string> { "C", "A", "B" }; })) << ::testing::PrintToString (names ());
	drain ();
	_mixer->route_groups_changed ();
	drain ();
	EXPECT_EQ (names (), (std::vector<std::string> { "C", "A", "B" })) << "a rebuild keeps the order";

	_mixer->disable_all_route_groups ();
	for (RouteGroup* g : _session->route_groups ()) {
		EXPECT_FALSE (g->is_active ()) << g->name ();
	}
	_mixer->activate_all_route_groups ();
	for (RouteGroup* g : _session->route_groups ()) {
		EXPECT_TRUE (g->is_active ()) << g->name ();
	}

	drain ();
	ASSERT_EQ (model->children ().size (), 3u);
	view.get_selection ()->select (model->children ()[1]);
	_mixer->remove_selected_route_group ();
	drain ();
	EXPECT_EQ (names (), (std::vector<std::string> { "C", "B" })) << "the selected row's group goes";
	EXPECT_FALSE (t[0]->route_group ());

	/* presses below the rows */
	GdkEventButton ev = {};
	ev.type = GDK_BUTTON_PRESS;
	ev.window = view.get_bin_window () ? view.get_bin_window ()->gobj () : nullptr;
	ev.x = 5;
	ev.y = 2000;
	ev.button = 1;
	EXPECT_TRUE (_mixer->group_display_button_press (&ev)) << "swallowed";
	ev.button = 3;
	EXPECT_TRUE (_mixer->group_display_button_press (&ev));
	ASSERT_TRUE (_mixer->group_tabs ()->menu ());
	std::vector<std::string> const items = labels (*_mixer->group_tabs ()->menu ());
	EXPECT_EQ (std::find (items.begin (), items.end (), "Remove Group"), items.end ()) << "no group: nothing to remove";
	EXPECT_NE (std::find (items.begin (), items.end (), "Enable All Groups"), items.end ());
	_mixer->group_tabs ()->menu ()->popdown ();
}

/* A group without a name is listed "unnamed", the cursor on its row and its
 * name cell open for editing; the name typed there names the group, and
 * the group then shows under its name. */
TEST_F (MixerStripIOTest, AGroupWithoutANameIsListedUnnamedAndItsNameEditedAtOnce)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (1);
	ASSERT_TRUE (_session->new_route_group ("Drums"));
	bind_mixer ();
	/* the groups' page in front, as a user adding a group sees it */
	Gtk::TreeView& view = _mixer->group_list ();
	for (int n = 0; n < _mixer->sidebar_pages ().get_n_pages (); ++n) {
		if (view.is_ancestor (*_mixer->sidebar_pages ().get_nth_page (n))) {
			_mixer->sidebar_pages ().set_current_page (n);
		}
	}
	drain ();
	RouteGroup* g = _session->new_route_group ("");
	ASSERT_TRUE (g);
	Glib::RefPtr<Gtk::ListStore> model = Glib::RefPtr<Gtk::ListStore>::cast_dynamic (view.get_model ());
	ASSERT_TRUE (model);
	auto label = [&] (int n) {
		std::string l;
		if ((int) model->children ().size () > n) {
			model->children ()[n]->get_value (1, l);
		}
		return l;
	};
	ASSERT_TRUE (run_until ([&] { return label (1) == "unnamed"; })) << label (1);
	EXPECT_EQ (label (0), "Drums");
	Gtk::TreeModel::Path path;
	Gtk::TreeViewColumn* column = nullptr;
	view.get_cursor (path, column);
	EXPECT_EQ (path.to_string (), "1");
	EXPECT_EQ (column, view.get_column (1)) << "the name has the focus";
	EXPECT_FALSE (g->is_hidden ()) << "the show toggle is left alone";
	/* the name cell's editor is in the view */
	Gtk::Entry* entry = nullptr;
	ASSERT_TRUE (run_until ([&] {
		for (Gtk::Widget* w : view.get_children ()) {
			entry = entry ? entry : dynamic_cast<Gtk::Entry*> (w);
		}
		return entry != nullptr;
	}));
	EXPECT_EQ (entry->get_text (), "unnamed");
	entry->set_text ("Brass");
	entry->activate ();
	EXPECT_TRUE (run_until ([&] { return g->name () == "Brass"; })) << g->name ();
	EXPECT_TRUE (run_until ([&] { return label (1) == "Brass"; })) << label (1);
	EXPECT_EQ (_session->route_groups ().size (), 2u);
}

/* A group hidden or shown from outside the mixer's list (its dialog, a
 * script) hides or shows its strips in the mixer; renaming the group leaves
 * a strip hidden on its own hidden. */
TEST_F (MixerStripIOTest, AGroupHiddenElsewhereHidesItsStrips)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (3);
	RouteGroup* g = _session->new_route_group ("Keys");
	ASSERT_TRUE (g);
	g->add (t[0]);
	g->add (t[1]);
	bind_mixer ();
	drain ();
	auto hidden = [] (std::shared_ptr<Route> r) { return r->presentation_info ().hidden (); };
	ASSERT_FALSE (hidden (t[0]) || hidden (t[1]) || hidden (t[2]));

	g->set_hidden (true, nullptr);
	EXPECT_TRUE (run_until ([&] { return hidden (t[0]) && hidden (t[1]); })) << "the group's strips hide with it";
	EXPECT_FALSE (hidden (t[2])) << "not in the group";
	EXPECT_FALSE (strip (t[0]).marked_for_display ());

	g->set_hidden (false, nullptr);
	EXPECT_TRUE (run_until ([&] { return !hidden (t[0]) && !hidden (t[1]); })) << "and show again with it";
	EXPECT_TRUE (strip (t[1]).marked_for_display ());

	/* one strip hidden on its own stays so when the group is renamed */
	_mixer->set_strip_shown (t[0], false);
	g->set_name ("Piano");
	drain ();
	EXPECT_TRUE (run_until ([&] { return _mixer->group_list ().get_model ()->children ().size () == 1u; }));
	drain ();
	EXPECT_TRUE (hidden (t[0]));
	EXPECT_FALSE (hidden (t[1]));
}

/* The strip list's context menu shows and hides many strips at once, by
 * kind; the master and the VCAs keep theirs. A strip off the pane's right
 * edge, clicked in the list, is scrolled into view whole. */
TEST_F (MixerStripIOTest, StripListMenuShowsAndHidesByKindAndScrollsToAStrip)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (12);
	std::shared_ptr<Route> bus = add_bus ("Verb");
	MidiTrackList ml = _session->new_midi_track (ChanCount (DataType::MIDI, 1), ChanCount (DataType::MIDI, 1), false, PluginInfoPtr (), nullptr, nullptr, 1, "Keys", PresentationInfo::max_order, Normal, false, false);
	ASSERT_EQ (ml.size (), 1u);
	std::shared_ptr<MidiTrack> m = ml.front ();
	bind_mixer ();
	std::vector<std::string> const items = labels (*_mixer->build_track_menu ());
	EXPECT_EQ (items, (std::vector<std::string> { "Show All", "Hide All", "Show All Audio Tracks", "Hide All Audio Tracks", "Show All Midi Tracks", "Hide All Midi Tracks", "Show All Busses", "Hide All Busses" }));
	std::vector<Gtk::MenuItem*> mi;
	for (Gtk::MenuItem& i : _mixer->build_track_menu ()->items ()) {
		mi.push_back (&i);
	}
	ASSERT_EQ (mi.size (), 8u);
	auto hidden = [] (std::shared_ptr<Route> r) { return r->presentation_info ().hidden (); };

	struct Case {
		int item;
		bool audio, busses, midi; /* hidden afterwards */
	} const cases[] = {
		{ 3, true, false, false },  /* Hide All Audio Tracks */
		{ 7, true, true, false },   /* Hide All Busses */
		{ 5, true, true, true },    /* Hide All Midi Tracks */
		{ 4, true, true, false },   /* Show All Midi Tracks */
		{ 0, false, false, false }, /* Show All */
		{ 1, true, true, true },    /* Hide All */
		{ 2, false, true, true },   /* Show All Audio Tracks */
		{ 6, false, false, true },  /* Show All Busses */
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (items[c.item]);
		mi[c.item]->activate ();
		drain ();
		EXPECT_EQ (hidden (t[0]), c.audio);
		EXPECT_EQ (hidden (t[11]), c.audio);
		EXPECT_EQ (hidden (bus), c.busses);
		EXPECT_EQ (hidden (m), c.midi);
		EXPECT_FALSE (hidden (_session->master_out ()));
		EXPECT_EQ (strip (t[0]).get_visible (), !c.audio);
	}
	mi[0]->activate ();
	drain ();

	/* the last track, off the right edge: scrolled into view whole */
	Gtk::ScrolledWindow& sw = _mixer->strip_scroller ();
	ASSERT_TRUE (run_until ([&] { return sw.get_hscrollbar () && sw.get_hscrollbar ()->get_visible (); }));
	Gtk::Adjustment* adj = sw.get_hscrollbar ()->get_adjustment ();
	adj->set_value (0);
	drain ();
	MixerStrip& last = strip (t[11]);
	auto whole_in_view = [&] () {
		int x = 0, y = 0;
		last.translate_coordinates (*sw.get_child (), 0, 0, x, y);
		return x >= adj->get_value () && x + last.get_width () <= adj->get_value () + adj->get_page_size () + 1;
	};
	ASSERT_FALSE (whole_in_view ());
	_mixer->move_stripable_into_view (t[11]);
	EXPECT_TRUE (whole_in_view ()) << adj->get_value ();
	double const there = adj->get_value ();
	_mixer->move_stripable_into_view (t[11]);
	EXPECT_EQ (adj->get_value (), there) << "a strip in view stays";
	_mixer->move_stripable_into_view (t[0]);
	EXPECT_EQ (adj->get_value (), 0.0) << "back to the first";
}

/* The selected strips' routes assigned to a VCA and taken from it again;
 * unselected strips are left alone */
TEST_F (MixerStripIOTest, SelectedStripsAreAssignedToAndUnassignedFromAVca)
{
	std::vector<std::shared_ptr<AudioTrack>> t = add_tracks (3);
	std::shared_ptr<VCA> vca = _session->vca_manager ().create_vca (1).front ();
	ASSERT_TRUE (vca);
	bind_mixer ();
	select ({ t[0], t[2] });
	_mixer->do_vca_assign (vca);
	drain ();
	VCAManager* vm = &_session->vca_manager ();
	EXPECT_TRUE (t[0]->assigned_to (vm, vca));
	EXPECT_FALSE (t[1]->assigned_to (vm, vca));
	EXPECT_TRUE (t[2]->assigned_to (vm, vca));
	select ({ t[2] });
	_mixer->do_vca_unassign (vca);
	drain ();
	EXPECT_TRUE (t[0]->assigned_to (vm, vca));
	EXPECT_FALSE (t[2]->assigned_to (vm, vca));
	strip (t[1]).vca_assign (std::shared_ptr<VCA> ());
	EXPECT_FALSE (t[1]->assigned_to (vm, vca)) << "no VCA: nothing";
}

/* A favourite preset dragged from the favourite plug-ins onto a strip's
 * processor list: the plug-in comes with the preset loaded; its plug-in row
 * dragged instead: as it comes */
TEST_F (MixerStripIOTest, FavouritePresetDroppedOnAProcessorListLoadsThePreset)
{
	std::shared_ptr<AudioTrack> t = add_tracks (1)[0];
	PluginManager& pm = PluginManager::instance ();
	PluginInfoPtr info = pm.find_plugin (LADSPA, "9339");
	ASSERT_TRUE (info);
	PluginPtr maker = info->load (*_session);
	uint32_t const control = test_support::first_input_control (*maker);
	ASSERT_LT (control, maker->parameter_count ());
	float const start = maker->get_parameter (control);
	float const value = test_support::range_end_away_from_now (*maker, control);
	maker->set_parameter (control, value);
	ASSERT_TRUE (maker->save_preset ("Dropped").valid);
	pm.set_status (info->type, info->unique_id, PluginManager::Favorite);
	bind_mixer ();
	_mixer->set_plugin_list_mode (Mixer_UI::FavoritePlugins);
	Gtk::TreeView& list = _mixer->plugin_list ();
	ASSERT_TRUE (run_until ([&] { return !list.get_model ()->children ().empty () && !list.get_model ()->children ()[0].children ().empty (); }));
	list.expand_all ();

	auto drag_and_drop = [&] (char const* row) {
		list.get_selection ()->select (Gtk::TreePath (row));
		GtkSelectionData sd = {};
		sd.target = gdk_atom_intern ("x-velmor/plugin.favorite", FALSE);
		sd.selection = GDK_SELECTION_PRIMARY;
		g_signal_emit_by_name (list.gobj (), "drag-data-get", nullptr, &sd, 0u, 0u);
		Gtk::SelectionData data (&sd, true);
		strip (t).processor_box ()->plugin_drop (data, nullptr, Glib::RefPtr<Gdk::DragContext> ());
		g_free (sd.data);
		drain ();
		std::shared_ptr<PluginInsert> added;
		for (std::shared_ptr<Processor> const& p : t->processors ()) {
			std::shared_ptr<PluginInsert> i = std::dynamic_pointer_cast<PluginInsert> (p);
			if (i && !i->is_channelstrip () && i->display_to_user () && i->name () == info->name) {
				added = i;
			}
		}
		return added;
	};
	std::shared_ptr<PluginInsert> with = drag_and_drop ("0:0");
	ASSERT_TRUE (with) << "the preset row dropped adds the plug-in";
	EXPECT_NEAR (with->plugin ()->get_parameter (control), value, 1e-4) << "with the preset";
	t->remove_processor (with);
	std::shared_ptr<PluginInsert> plain = drag_and_drop ("0");
	ASSERT_TRUE (plain);
	EXPECT_NEAR (plain->plugin ()->get_parameter (control), start, 1e-4) << "as it comes";

	_mixer->delete_preset (info, Plugin::user_presets (info->type, info->unique_id).at (0));
	pm.set_status (info->type, info->unique_id, PluginManager::Normal);
}
