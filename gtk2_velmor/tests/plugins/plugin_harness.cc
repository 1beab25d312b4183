/* Windows of the plug-in GUI to look at them as a user does: two strips'
 * processor boxes with plug-ins (one with its inline controls shown), the
 * plug-in selector, the generic editor and our EQ's own GUI of the first
 * strip's plug-ins, the pin editor of a replicated plug-in and the pin
 * window of the first strip. Not a test:
 * run it under a display, optionally with "--shot <prefix>" to write a
 * picture of each window (<prefix>-<n>.png) and quit. */

#include <cstdlib>
#include <string>
#include <vector>

#include <glib.h>
#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include "velmor/backend/audioengine.h"
#include "velmor/backend/dummy_backend.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/track.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/session/session.h"
#include "velmor/util/velmor.h"

#include "zedor2ezu/gtk_ui.h"

#include "app/startup/gtk_velmor_enums.h"
#include "app/startup/startup_env.h"
#include "config/ui_config.h"
#include "plugins/pins/plugin_pin_dialog.h"
#include "plugins/pins/plugin_pin_widget.h"
#include "plugins/selector/plugin_selector.h"
#include "plugins/windows/plugin_ui.h"
#include "plugins/processors/processor_box.h"

#include "../common/harness.h"

int
main (int argc, char** argv)
{
	std::string shot;
	for (int i = 1; i + 1 < argc; ++i) {
		if (std::string (argv[i]) == "--shot") {
			shot = argv[i + 1];
		}
	}
	setenv ("LV2_PATH", PRAXEL_BUILD_DIR "/plugins/lv2", 1);
	std::string const dir = Harness::start_program ("praxel-plugin-harness", argv);
	UIConfiguration::instance ().set_open_gui_after_adding_plugin (false);

	if (!Harness::start_dummy_engine ()) {
		return 1;
	}
	VELMOR::AudioEngine* engine = VELMOR::AudioEngine::instance ();
	{
		VELMOR::Session session (*engine, dir + "/s", "s");
		VELMOR::AudioTrackList tl = session.new_audio_track (1, 2, nullptr, 1, "Vocal", VELMOR::PresentationInfo::max_order);
		VELMOR::AudioTrackList tl2 = session.new_audio_track (2, 2, nullptr, 1, "Piano", VELMOR::PresentationInfo::max_order);
		VELMOR::PluginManager& pm = VELMOR::PluginManager::instance ();
		auto load = [&] (std::string const& uri) { VELMOR::PluginInfoPtr i = pm.find_plugin (VELMOR::LV2, uri); return i ? i->load (session) : VELMOR::PluginPtr (); };

		PluginSelector selector;
		selector.set_session (&session);
		ProcessorSelection clipboard;
		Gtk::Window strips;
		strips.set_title ("Processor boxes");
		Gtk::HBox row (false, 4);
		strips.add (row);
		ProcessorBox a (&session, [&] () { return &selector; }, clipboard);
		ProcessorBox b (&session, [&] () { return &selector; }, clipboard);
		a.set_route (tl.front ());
		b.set_route (tl2.front ());
		a.set_size_request (140, 420);
		b.set_size_request (140, 420);
		row.pack_start (a, false, false);
		row.pack_start (b, false, false);
		a.use_plugins (SelectedPlugins { load ("urn:praxel:lv2/lv2/orbelle-eq/mono"), load ("urn:praxel:lv2/lv2/orbelle-comp/mono") });
		b.use_plugins (SelectedPlugins { load ("urn:praxel:lv2/lv2/orbelle-eq/mono") });
		/* both instances on the piano's left channel: the row draws its wiring */
		for (auto const& p : tl2.front ()->processors ()) {
			auto pi = std::dynamic_pointer_cast<VELMOR::PluginInsert> (p);
			if (pi && !pi->is_channelstrip () && pi->get_count () == 2) {
				VELMOR::ChanMapping m;
				m.set (VELMOR::DataType::AUDIO, 0, 0);
				pi->set_input_map (1, m);
			}
		}
		strips.show_all ();
		for (int i = 0; i < 20; ++i) {
			while (Gtk::Main::events_pending ()) Gtk::Main::iteration (false);
			Zedor2ezu::UI::instance ()->flush_pending ();
		}
		std::vector<ProcessorEntry*> const rows = a.entries ();
		for (ProcessorEntry* e : rows) {
			if (std::dynamic_pointer_cast<VELMOR::PluginInsert> (e->processor ()) && e->processor ()->name ().find ("Comp") != std::string::npos) {
				e->show_all_controls ();
			}
		}

		std::vector<std::shared_ptr<VELMOR::PluginInsert>> inserts;
		for (auto const& p : tl.front ()->processors ()) {
			auto pi = std::dynamic_pointer_cast<VELMOR::PluginInsert> (p);
			if (pi && !pi->is_channelstrip ()) inserts.push_back (pi);
		}
		std::shared_ptr<VELMOR::PluginInsert> piano_eq;
		for (auto const& p : tl2.front ()->processors ()) {
			auto pi = std::dynamic_pointer_cast<VELMOR::PluginInsert> (p);
			if (pi && !pi->is_channelstrip ()) piano_eq = pi;
		}
		PluginUIWindow generic (inserts.at (0), false, false);
		generic.set_title ("Vocal: QAV EQ (Mono) — generic controls");
		PluginUIWindow own (inserts.at (0), false, true);
		own.set_title ("Vocal: QAV EQ (Mono)");
		/* with a side-chain input, to see its column */
		tl2.front ()->add_remove_sidechain (piano_eq, true);
		PluginPinDialog pins (piano_eq);
		inserts.at (0)->plugin_control (5 + 1)->set_value (9.0, ZELT::Controllable::NoGroup);
		generic.show ();
		generic.pluginui ()->analysis_expander ().set_expanded (true);
		own.show ();
		pins.show ();
		/* the route's window: a pin editor for each of the vocal's plug-ins */
		PluginPinDialog route_pins (tl.front ());
		route_pins.set_session (&session);
		route_pins.show_all ();
		selector.show_all ();

		std::vector<Gtk::Window*> windows { &strips, &selector, &generic, &own, &pins, &route_pins };
		/* side by side: without a window manager they would all stand at the top left */
		int const places[][2] = { { 0, 0 }, { 300, 0 }, { 0, 480 }, { 800, 480 }, { 700, 0 }, { 1000, 300 } };
		for (size_t i = 0; i < windows.size (); ++i) {
			windows[i]->move (places[i][0], places[i][1]);
		}
		if (!shot.empty ()) {
			Glib::signal_timeout ().connect_once ([&] () {
				for (size_t i = 0; i < windows.size (); ++i) {
					Harness::shoot (*windows[i], shot + "-" + std::to_string (i) + ".png");
				}
				Gtk::Main::quit ();
			}, 3000);
		}
		strips.signal_hide ().connect ([] () { Gtk::Main::quit (); });
		Gtk::Main::run ();
	}
	Harness::stop_engine ();
	return 0;
}
