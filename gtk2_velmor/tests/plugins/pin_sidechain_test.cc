/* The pin editor's side-chain column and configuration column on inserts of
 * a running session: the toggle gives the insert a side-chain input, a port's
 * menu feeds it from a new send of another route (whose level the slider
 * under the port sets, measured at the master), "Disconnect" takes the send
 * away again; the plus and minus buttons and the output presets change the
 * engine's configuration. */

#include "plugin_test_util.h"

#include <gtkmm/menuitem.h>

#include "velmor/backend/audioengine.h"
#include "velmor/backend/port.h"
#include "velmor/mixer/amp.h"
#include "velmor/mixer/send.h"

#include "plugins/pins/plugin_pin_dialog.h"
#include "plugins/pins/plugin_pin_widget.h"
#include "plugins/selector/plugin_selector.h"
#include "plugins/processors/processor_box.h"
#include "plugins/processors/processor_entry.h"
#include "plugins/processors/processor_selection.h"
#include "routing/io_selector_window.h"
#include "widgets/velmor_button.h"

using namespace VELMOR;
using namespace PluginsTest;
using VelmorWidgets::VelmorButton;

namespace {

std::string const drums_uri = "urn:peer-audio:lv2:drums";

class PinSidechainTest : public PluginFixture
{
protected:
	/* the drum box on a silent mono bus, its snare's left pin (which the
	 * trigger is added to) on the bus's channel and nothing else */
	std::shared_ptr<PluginInsert> drums_on (std::shared_ptr<Route> const& bus)
	{
		bus->input ()->disconnect (nullptr);
		std::shared_ptr<PluginInsert> pi = add (bus, drums_uri);
		ChanMapping om;
		om.set (DataType::AUDIO, 2, 0);
		EXPECT_TRUE (pi->set_output_map (0, om));
		return pi;
	}

	/* a click as the pointer makes it, on a button people can click */
	static void click_button (VelmorButton& b)
	{
		ASSERT_TRUE (b.get_sensitive ()) << b.get_text ();
		RouteTest::click (b, 1);
		drain ();
	}

	/* the side-chain table's port buttons (column 0, whose "-" sits beside it), top to bottom */
	static std::vector<std::pair<VelmorButton*, VelmorButton*>> rows (PluginPinWidget& pw)
	{
		std::map<int, std::pair<VelmorButton*, VelmorButton*>> by_row;
		Gtk::Table& t = pw.sidechain_table ();
		for (Gtk::Widget* w : t.get_children ()) {
			VelmorButton* b = dynamic_cast<VelmorButton*> (w);
			if (!b) {
				continue;
			}
			guint left = 0, top = 0;
			gtk_container_child_get (GTK_CONTAINER (t.gobj ()), w->gobj (), "left-attach", &left, "top-attach", &top, NULL);
			(left == 0 ? by_row[top].first : by_row[top].second) = b;
		}
		std::vector<std::pair<VelmorButton*, VelmorButton*>> v;
		for (auto const& r : by_row) {
			v.push_back (r.second);
		}
		return v;
	}

	static std::vector<std::string> menu_labels (Gtk::Menu& m)
	{
		std::vector<std::string> v;
		for (Gtk::Widget* w : m.get_children ()) {
			Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (w);
			Gtk::Label* l = mi ? dynamic_cast<Gtk::Label*> (mi->get_child ()) : nullptr;
			v.push_back (l ? std::string (l->get_text ()) : std::string ("|"));
		}
		return v;
	}

	static bool activate (Gtk::Menu& m, std::string const& label)
	{
		for (Gtk::Widget* w : m.get_children ()) {
			Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (w);
			Gtk::Label* l = mi ? dynamic_cast<Gtk::Label*> (mi->get_child ()) : nullptr;
			if (l && l->get_text () == label) {
				mi->activate ();
				return true;
			}
		}
		return false;
	}

	/* the side-chain sends of a route */
	static std::vector<std::shared_ptr<Send>> sidechain_sends (std::shared_ptr<Route> const& r)
	{
		std::vector<std::shared_ptr<Send>> v;
		for (auto const& p : r->processors ()) {
			std::shared_ptr<Send> s = std::dynamic_pointer_cast<Send> (p);
			if (s && s->remove_on_disconnect ()) {
				v.push_back (s);
			}
		}
		return v;
	}
};

} // namespace

/* The whole path a user takes: "Sidechain" gives the drum box a side-chain
 * input (one port, shown unconnected, not removable); the port's menu offers
 * the other routes, not the drum bus itself nor a route it feeds; choosing
 * the key bus makes a send there that feeds the port, so the key's tone is
 * heard through the trigger pin at the master; the slider under the port sets
 * that send's level (heard too); "Disconnect" silences the trigger and the
 * send goes by itself; "Sidechain" again takes the input away. */
TEST_F (PinSidechainTest, ASendMadeFromThePortMenuKeysThePlugin)
{
	std::shared_ptr<Route> drums_bus = add_bus ("Drums", 1);
	std::shared_ptr<PluginInsert> drums = drums_on (drums_bus);
	std::shared_ptr<Route> key = input_bus ("Key");
	key->output ()->disconnect (nullptr);
	/* a bus that the drum bus feeds: a send from it would close a loop */
	std::shared_ptr<Route> after = add_bus ("After", 1);
	after->input ()->disconnect (nullptr);
	after->output ()->disconnect (nullptr);
	std::shared_ptr<Send> to_after (new Send (*_session, drums_bus->pannable (), drums_bus->mute_master ()));
	ASSERT_EQ (to_after->output ()->ensure_io (ChanCount (DataType::AUDIO, 1), false, nullptr), 0);
	ASSERT_EQ (drums_bus->add_processor (to_after, PostFader), 0);
	ASSERT_EQ (to_after->output ()->audio (0)->connect (std::shared_ptr<Port> (after->input ()->audio (0))), 0);
	ASSERT_TRUE (run_until ([&] () { return drums_bus->feeds (after); }));

	PluginPinDialog win (drums);
	win.show ();
	ASSERT_TRUE (run_until ([&] () { return win.get_mapped (); }));
	PluginPinWidget& pw = win.widget ();
	EXPECT_FALSE (pw.sidechain_button ().get_active ());
	EXPECT_FALSE (pw.add_sidechain_button (DataType::AUDIO).get_sensitive ());
	EXPECT_TRUE (rows (pw).empty ());

	click_button (pw.sidechain_button ());
	ASSERT_TRUE (drums->has_sidechain ());
	ASSERT_TRUE (run_until ([&] () { return rows (pw).size () == 1 && pw.sidechain_button ().get_active (); }));
	EXPECT_TRUE (pw.add_sidechain_button (DataType::AUDIO).get_sensitive ());
	EXPECT_EQ (rows (pw)[0].first->get_text (), "-") << "nothing feeds the port";
	EXPECT_FALSE (rows (pw)[0].second->get_sensitive ()) << "the only port cannot be removed";
	EXPECT_LT (level (), 1e-4f) << "the trigger hears the unfed side-chain";

	/* the port's menu, as its left click opens it */
	std::shared_ptr<Port> port = drums->sidechain_input ()->audio (0);
	RouteTest::press (*rows (pw)[0].first, 1);
	std::vector<std::string> const offered = menu_labels (pw.input_menu ());
	pw.input_menu ().popdown ();
	EXPECT_EQ (joined (offered), "[Key][|][Routing Grid]") << "never the drum bus itself, nor a bus it feeds";

	ASSERT_TRUE (activate (pw.input_menu (), "Key"));
	std::vector<std::shared_ptr<Send>> sends = sidechain_sends (key);
	ASSERT_EQ (sends.size (), 1u);
	std::shared_ptr<Send> send = sends.front ();
	EXPECT_TRUE (send->output ()->connected_to (port->full_name ()));
	EXPECT_EQ (send->output ()->n_ports (), ChanCount (DataType::AUDIO, 1)) << "as many channels as the key's fader";
	EXPECT_EQ (send->output ()->audio (0)->pretty_name ().rfind ("SC Key (", 0), 0u) << send->output ()->audio (0)->pretty_name ();
	ASSERT_TRUE (run_until ([&] () { return key->feeds (drums_bus); }));
	{
		/* the key's strip shows the send by what it feeds, as one that goes when disconnected */
		ProcessorSelection selection;
		ProcessorBox box (_session.get (), [] () { return (PluginSelector*) nullptr; }, selection);
		box.set_route (key);
		drain ();
		ProcessorEntry* e = box.entry_of (send);
		ASSERT_TRUE (e);
		EXPECT_EQ (e->name (Wide), ">" + port->pretty_name ());
		EXPECT_EQ (e->button ().get_name (), "processor sidechain");
		EXPECT_NE (e->button ().get_tooltip_markup ().find ("will be removed when disconnected"), std::string::npos);
	}
	float const keyed = level ();
	EXPECT_GT (keyed, 0.15f) << "the key's tone reaches the master through the trigger pin";

	/* the row shows the send, and the send's level under it */
	ASSERT_TRUE (run_until ([&] () { return pw.send_controls ().size () == 1; }));
	ASSERT_EQ (rows (pw).size (), 1u);
	EXPECT_NE (rows (pw)[0].first->get_text ().find ("Key"), std::string::npos) << rows (pw)[0].first->get_text ();
	PluginPinWidget::Control* ctl = pw.send_controls ().front ();
	EXPECT_EQ (ctl->control (), send->gain_control ());
	EXPECT_EQ (ctl->tooltip ().rfind ("Send: ", 0), 0u) << ctl->tooltip ();
	ctl->adjustment ().set_value (send->gain_control ()->internal_to_interface (0.5));
	EXPECT_NEAR (send->gain_control ()->get_value (), 0.5, 0.01);
	EXPECT_NEAR (level (), 0.5f * keyed, 0.05f * keyed) << "half the send level, half the trigger";
	/* and it follows the control */
	send->gain_control ()->set_value (0.25, ZELT::Controllable::NoGroup);
	ASSERT_TRUE (run_until ([&] () { return std::fabs (ctl->adjustment ().get_value () - send->gain_control ()->internal_to_interface (0.25)) < 1e-6; }));

	/* "Disconnect": the send goes with its connection */
	pw.fill_input_menu (port);
	EXPECT_EQ (menu_labels (pw.input_menu ()).front (), "Disconnect");
	EXPECT_EQ (joined (menu_labels (pw.input_menu ())), "[Disconnect][|][Routing Grid]") << "the key already feeds this side-chain";
	ASSERT_TRUE (activate (pw.input_menu (), "Disconnect"));
	EXPECT_FALSE (port->connected ());
	EXPECT_TRUE (run_until ([&] () { return sidechain_sends (key).empty (); })) << "a side-chain send goes when disconnected";
	EXPECT_LT (level (), 1e-4f);
	ASSERT_TRUE (run_until ([&] () { return rows (pw).size () == 1 && rows (pw)[0].first->get_text () == "-" && pw.send_controls ().empty (); }));

	click_button (pw.sidechain_button ());
	EXPECT_FALSE (drums->has_sidechain ());
	EXPECT_TRUE (run_until ([&] () { return rows (pw).empty () && !pw.sidechain_button ().get_active (); }));
	EXPECT_TRUE (_reports.empty ()) << _reports.front ();
}

/* Ports are added by type and removed with their row's "-" (while another
 * remains); MIDI rows come first; a MIDI port is never offered an audio-only
 * route; the routing grid shows the side-chain input and goes with it. */
TEST_F (PinSidechainTest, PortsAreAddedAndRemovedFromTheTable)
{
	std::shared_ptr<Route> drums_bus = add_bus ("Drums", 1);
	std::shared_ptr<PluginInsert> drums = drums_on (drums_bus);
	std::shared_ptr<Route> key = input_bus ("Key");
	ASSERT_TRUE (drums_bus->add_remove_sidechain (drums, true));

	PluginPinDialog win (drums);
	win.show ();
	ASSERT_TRUE (run_until ([&] () { return win.get_mapped (); }));
	PluginPinWidget& pw = win.widget ();
	ASSERT_EQ (rows (pw).size (), 1u);

	click_button (pw.add_sidechain_button (DataType::AUDIO));
	EXPECT_EQ (drums->sidechain_input ()->n_ports (), ChanCount (DataType::AUDIO, 2));
	ASSERT_TRUE (run_until ([&] () { return rows (pw).size () == 2; }));
	EXPECT_TRUE (rows (pw)[0].second->get_sensitive ());
	EXPECT_TRUE (rows (pw)[1].second->get_sensitive ());
	EXPECT_EQ (drums->internal_streams ().n_audio (), 3u) << "the route's channel and two side-chain ports";

	click_button (pw.add_sidechain_button (DataType::MIDI));
	ChanCount want (DataType::AUDIO, 2);
	want.set_midi (1);
	EXPECT_EQ (drums->sidechain_input ()->n_ports (), want);
	ASSERT_TRUE (run_until ([&] () { return rows (pw).size () == 3; }));
	std::shared_ptr<Port> midi = drums->sidechain_input ()->ports ().port (DataType::MIDI, 0);
	ASSERT_TRUE (midi);
	pw.fill_input_menu (midi);
	EXPECT_EQ (joined (menu_labels (pw.input_menu ())), "[Routing Grid]") << "no route has MIDI on its fader";

	/* the first row is the MIDI port's: removing it leaves the two audio ports */
	click_button (*rows (pw)[0].second);
	EXPECT_EQ (drums->sidechain_input ()->n_ports (), ChanCount (DataType::AUDIO, 2));
	ASSERT_TRUE (run_until ([&] () { return rows (pw).size () == 2; }));
	click_button (*rows (pw)[1].second);
	EXPECT_EQ (drums->sidechain_input ()->n_ports (), ChanCount (DataType::AUDIO, 1));
	ASSERT_TRUE (run_until ([&] () { return rows (pw).size () == 1; }));
	EXPECT_FALSE (rows (pw)[0].second->get_sensitive ());

	pw.connect_sidechain ();
	ASSERT_TRUE (pw.routing_window ());
	EXPECT_EQ (pw.routing_window ()->io (), drums->sidechain_input ());
	ASSERT_TRUE (drums_bus->add_remove_sidechain (drums, false));
	EXPECT_TRUE (run_until ([&] () { return !pw.routing_window (); })) << "the grid goes with the side-chain";
	EXPECT_TRUE (_reports.empty ()) << _reports.front ();
}

/* Labels of what a side-chain port is connected to. */
TEST_F (PinSidechainTest, PortLabels)
{
	std::string const me = AudioEngine::instance ()->my_name ();
	ASSERT_FALSE (AudioEngine::instance ()->get_pretty_name_by_name ("system:capture_3").empty ());
	struct Case {
		std::string name;
		bool strip;
		std::string label;
	} const cases[] = {
		/* the engine's pretty name, up to its first "/" */
		{ "system:capture_3", true, AudioEngine::instance ()->get_pretty_name_by_name ("system:capture_3") },
		/* capture ports without one keep their whole name */
		{ "system:capture_99", true, "system:capture_99" },
		{ "system:midi_capture_9", false, "system:midi_capture_9" },
		{ me + ":send 4/audio_out 1", true, "send 4" },
		{ me + ":send 4/audio_out 1", false, "send 4/audio_out 1" },
		{ "other:out_1", true, "other:out_1" },
	};
	for (auto const& c : cases) {
		EXPECT_EQ (PluginPinWidget::port_label (c.name, c.strip), c.label) << c.name << " " << c.strip;
	}
}

/* The configuration column: nothing but "Manual Config" and the presets can
 * be clicked in the automatic configuration; in the manual one each plus and
 * minus changes the engine's configuration by one, a new audio output is fed
 * by the pin its index names, and a minus that would leave nothing is not
 * offered. */
TEST_F (PinSidechainTest, ConfigurationButtonsChangeTheEnginesConfiguration)
{
	std::shared_ptr<Route> bus = add_bus ("Stereo", 2);
	std::shared_ptr<PluginInsert> pi = add (bus, eq_uri);
	PluginPinDialog win (pi);
	win.show ();
	ASSERT_TRUE (run_until ([&] () { return win.get_mapped (); }));
	PluginPinWidget& pw = win.widget ();
	ASSERT_FALSE (pw.flexible_pins ());
	ASSERT_EQ (pi->get_count (), 2u) << "a mono EQ twice on a stereo bus";
	for (bool add : { true, false }) {
		EXPECT_FALSE (pw.instance_button (add).get_sensitive ());
		for (DataType dt : { DataType (DataType::AUDIO), DataType (DataType::MIDI) }) {
			EXPECT_FALSE (pw.port_button (add, dt).get_sensitive ());
			EXPECT_FALSE (pw.inpin_button (add, dt).get_sensitive ());
		}
	}
	EXPECT_FALSE (pw.output_presets ().get_sensitive ()) << "an EQ has no output presets";

	click_button (pw.manual_button ());
	ASSERT_TRUE (pi->custom_cfg ());
	EXPECT_EQ (pi->get_count (), 2u);
	EXPECT_EQ (pi->output_streams (), ChanCount (DataType::AUDIO, 2));
	ASSERT_TRUE (run_until ([&] () { return pw.manual_button ().get_active (); }));
	EXPECT_EQ (pw.output_presets ().get_text (), "Manual");

	click_button (pw.instance_button (true));
	EXPECT_EQ (pi->get_count (), 3u);
	drain ();
	/* output 2 belongs to instance 2's first pin */
	click_button (pw.port_button (true, DataType::AUDIO));
	EXPECT_EQ (pi->output_streams ().n_audio (), 3u);
	bool valid = false;
	EXPECT_EQ (pi->output_map (2).get (DataType::AUDIO, 0, &valid), 2u);
	EXPECT_TRUE (valid);
	drain ();
	click_button (pw.instance_button (false));
	click_button (pw.instance_button (false));
	EXPECT_EQ (pi->get_count (), 1u);
	ASSERT_TRUE (run_until ([&] () { return !pw.instance_button (false).get_sensitive (); })) << "one instance is the least";
	EXPECT_TRUE (pw.instance_button (true).get_sensitive ());
	click_button (pw.port_button (false, DataType::AUDIO));
	click_button (pw.port_button (false, DataType::AUDIO));
	EXPECT_EQ (pi->output_streams ().n_audio (), 1u);
	ASSERT_TRUE (run_until ([&] () { return !pw.port_button (false, DataType::AUDIO).get_sensitive (); })) << "one output is the least";
	EXPECT_FALSE (pw.port_button (false, DataType::MIDI).get_sensitive ()) << "no MIDI output to remove";

	click_button (pw.manual_button ());
	EXPECT_FALSE (pi->custom_cfg ());
	EXPECT_EQ (pi->get_count (), 2u);
	EXPECT_EQ (pi->output_streams (), ChanCount (DataType::AUDIO, 2));
	EXPECT_TRUE (_reports.empty ()) << _reports.front ();
}

/* An instrument with more outputs than a pair offers output presets in the
 * automatic configuration: a preset cuts its outputs down, "Automatic" gives
 * them all back; a refused command says so and changes nothing. */
TEST_F (PinSidechainTest, OutputPresetsOfAnInstrument)
{
	std::shared_ptr<Route> bus = add_bus ("Drums", 1);
	bus->set_strict_io (false);
	bus->input ()->disconnect (nullptr);
	std::shared_ptr<PluginInsert> pi = add (bus, drums_uri);
	PluginPinDialog win (pi);
	win.show ();
	ASSERT_TRUE (run_until ([&] () { return win.get_mapped (); }));
	PluginPinWidget& pw = win.widget ();
	uint32_t const all = pi->output_streams ().n_audio ();
	ASSERT_GT (all, 2u);
	EXPECT_TRUE (pw.output_presets ().get_sensitive ());
	EXPECT_EQ (pw.output_presets ().get_text (), "Automatic");
	ASSERT_FALSE (pw.output_presets ().item_texts ().empty ());
	EXPECT_EQ (pw.output_presets ().item_texts ().front (), "Automatic");

	ASSERT_TRUE (pw.select_output_preset (2));
	EXPECT_EQ (pi->output_streams ().n_audio (), 2u);
	EXPECT_EQ (pi->preset_out ().n_audio (), 2u);
	ASSERT_TRUE (pw.select_output_preset (0));
	EXPECT_EQ (pi->output_streams ().n_audio (), all);
	EXPECT_TRUE (_reports.empty ()) << _reports.front ();

	/* the EQ has no presets: the route refuses, the user is told */
	std::shared_ptr<PluginInsert> eq = add (bus, eq_uri);
	PluginPinDialog eq_win (eq);
	ChanCount const before = eq->output_streams ();
	EXPECT_FALSE (eq_win.widget ().select_output_preset (2));
	EXPECT_EQ (eq->output_streams (), before);
	ASSERT_EQ (_reports.size (), 1u);
	EXPECT_NE (_reports.front ().find ("Failed to change channel preset."), std::string::npos) << _reports.front ();
}
