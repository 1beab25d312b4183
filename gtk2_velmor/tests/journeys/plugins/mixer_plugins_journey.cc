/* Plug-ins in the mixer as a user adds them: an EQ that ships with the
 * program, from a strip's "New Plugin" menu and through the plug-in
 * selector's "Insert Plugin(s)"; its generic editor raises a band and the
 * tone at that band's frequency comes out louder; its own GUI opens and
 * draws; saved, quit and opened again, the plug-ins and the band's setting
 * are there and still process. A plug-in window left open comes back with
 * the session where the user put it. A plug-in copied from one strip and
 * pasted above another's fader goes in before that fader; one dragged to
 * the favourites asks for a favourite preset and becomes a favourite. */

#include <glib/gstdio.h>
#include <gtkmm/entry.h>
#include <gtkmm/scale.h>
#include <gtkmm/treeview.h>

#include "../../common/test_support.h"
#include "editor_steps.h"
#include "common_steps.h"
#include "journey.h"

#include "zelt/xml.h"

#include "velmor/mixer/amp.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/session/session.h"

#include "mixer/window/mixer_strip.h"
#include "mixer/window/mixer_ui.h"
#include "plugins/processors/processor_box.h"
#include "plugins/processors/processor_entry.h"
#include "shared_widgets/automation_controller.h"
#include "plugins/windows/generic_pluginui.h"
#include "plugins/windows/lv2_plugin_ui.h"

using namespace journey;

namespace {

char const* const eq = "QAV EQ (Stereo)";
/* the EQ's second bell: 1 kHz by default, its gain from -20 to +20 dB */
uint32_t const band2_gain_port = 6;

std::shared_ptr<VELMOR::Route>
track_named (std::string const& name)
{
	if (!program_session ()) {
		return std::shared_ptr<VELMOR::Route> ();
	}
	for (auto const& r : *program_session ()->get_routes ()) {
		if (r->name () == name) {
			return r;
		}
	}
	return std::shared_ptr<VELMOR::Route> ();
}

/* GUI thread: the EQs on the track, in their order */
std::vector<std::shared_ptr<VELMOR::PluginInsert>>
eqs_on (std::string const& track)
{
	std::vector<std::shared_ptr<VELMOR::PluginInsert>> out;
	std::shared_ptr<VELMOR::Route> r = track_named (track);
	for (uint32_t n = 0; r && r->nth_plugin (n); ++n) {
		std::shared_ptr<VELMOR::PluginInsert> pi = std::dynamic_pointer_cast<VELMOR::PluginInsert> (r->nth_plugin (n));
		if (pi && pi->name ().find ("QAV EQ") == 0) {
			out.push_back (pi);
		}
	}
	return out;
}

double
band2_gain (std::string const& track)
{
	std::vector<std::shared_ptr<VELMOR::PluginInsert>> const e = eqs_on (track);
	if (e.empty () || !e.front ()->plugin_control (band2_gain_port)) {
		return -100;
	}
	return e.front ()->plugin_control (band2_gain_port)->get_value ();
}

/* GUI thread: where the strip's entry of the first EQ is */
Area
eq_entry_of (std::string const& track)
{
	MixerStrip* s = mixer_strip_of (track);
	std::vector<std::shared_ptr<VELMOR::PluginInsert>> const e = eqs_on (track);
	if (!s || e.empty ()) {
		return Area ();
	}
	ProcessorEntry* pe = s->processor_box ()->entry_of (e.front ());
	return pe ? on_screen (GTK_WIDGET (pe->action_widget ().gobj ())) : Area ();
}

/* GUI thread: the slider of a row of the generic editor that is up */
Area
generic_slider (std::string const& label)
{
	for (GtkWidget* w : Look::of<AutomationBarController> ().find_all ()) {
		for (GtkWidget* p = gtk_widget_get_parent (w); p; p = gtk_widget_get_parent (p)) {
			GenericPluginUI::ControlUI* row = dynamic_cast<GenericPluginUI::ControlUI*> (Glib::wrap (p));
			if (row && row->label () == label) {
				return on_screen (w);
			}
		}
	}
	return Area ();
}

/* GUI thread: the own GUI of a plug-in shown in a window */
Area
own_gui ()
{
	for (GtkWidget* w : Look::of<Gtk::VBox> ().find_all ()) {
		if (dynamic_cast<LV2PluginUI*> (Glib::wrap (w))) {
			return on_screen (w);
		}
	}
	return Area ();
}

long long
transport_sample ()
{
	return (long long) program_session ()->transport_sample ();
}

/* What the program plays of the tone, once the transport has rolled a while.
 * While the transport stands the track hears its input (auto-input: the
 * dummy backend's sine at 0.125), and that goes on coming out after the roll
 * starts: in the cycle that started the roll, which may still be on its way
 * to the outputs when the GUI sees the transport rolling, and for as long as
 * the routes delay their signal (the master's limiter looks ahead). The peak
 * is taken from the outputs once that has played out. */
float
played_peak (User& u)
{
	long long const played_out = u.gui ([] {
		return (long long) (program_session ()->worst_route_latency () + program_session ()->get_block_size ());
	});
	long long from = u.gui ([] { return transport_sample (); });
	bool const settled = u.wait_until ("the outputs past the start of the roll", [&] {
		return u.gui ([] { return transport_sample (); }) > from + played_out;
	}, 10000);
	u.playback_peak (0);
	from = u.gui ([] { return transport_sample (); });
	bool const rolled = settled && u.wait_until ("a third of a second of playback", [&] {
		return u.gui ([] { return transport_sample (); }) > from + 16000;
	}, 10000);
	float const peak = u.playback_peak (0);
	return rolled ? peak : -1.0f;
}

} // namespace

TEST (Journeys, PluginsInTheMixerProcessKeepTheirSettingsAndOpenTheirEditors)
{
	JourneyHome home ("plugins");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const media = home.media ();
	/* a long 1 kHz tone, quiet enough to be raised by 20 dB */
	ASSERT_TRUE (write_stereo_tone (media + "/tone.wav", 40.0, 1000, 0.04, 0.04));
	std::string const mixer = "Common/show-mixer";

	Steps const first = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "plugs"));
		ASSERT_TRUE (import_files (u, "media", { "tone.wav" }));
		ASSERT_TRUE (u.wait_until ("the tone's track", [&] { return u.gui ([] { return (bool) track_named ("tone"); }); }));

		ASSERT_TRUE (u.click (Look::action (mixer).in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the tone's strip", [&] { return !u.gui ([] { return processor_list_of ("tone"); }).empty (); }));

		/* the strip's menu: New Plugin > By Creator > the EQ, once the first
		 * start's plug-in scan is over and the menus are whole */
		ASSERT_TRUE (the_plugin_scan_over (u));
		std::string const creator = u.gui ([] { return menu_creator_of (eq); });
		ASSERT_FALSE (creator.empty ()) << "the EQ is not among the plug-ins found";
		ASSERT_TRUE (processor_list_menu (u, "tone", "New Plugin"));
		ASSERT_TRUE (u.popup_entry ({ "New Plugin", "By Creator", creator, std::string (eq) + " (LV2)" }));
		ASSERT_TRUE (u.wait_until ("the EQ on the track", [&] { return u.gui ([] { return eqs_on ("tone").size (); }) == 1; }, 5000))
		        << "the New Plugin menu added nothing";
		ASSERT_TRUE (u.wait_until ("its entry in the strip", [&] { return !u.gui ([] { return eq_entry_of ("tone"); }).empty (); }, 5000));

		/* the selector: a second one, through "Insert Plugin(s)" */
		ASSERT_TRUE (processor_list_menu (u, "tone", "New Plugin"));
		ASSERT_TRUE (u.popup_entry ({ "New Plugin", "Plugin Selector..." }));
		ASSERT_TRUE (insert_from_plugin_selector (u, "QAV EQ", eq));
		ASSERT_TRUE (u.wait_until ("two EQs on the track", [&] { return u.gui ([] { return eqs_on ("tone").size (); }) == 2; }, 5000))
		        << "\"Insert Plugin(s)\" added nothing";

		/* the tone as it plays through the flat EQs */
		ASSERT_TRUE (u.key ("space"));
		ASSERT_TRUE (u.wait_until ("the transport rolling", [&] { return u.gui ([] { return program_session ()->transport_rolling (); }); }, 5000));
		float const flat = played_peak (u);
		EXPECT_NEAR (flat, 0.04, 0.004) << "the flat EQs change the tone";

		/* the generic editor: the second bell all the way up */
		Area entry = u.gui ([] { return eq_entry_of ("tone"); });
		u.click_point (entry.centre ());
		u.click_point (entry.centre (), 3);
		ASSERT_TRUE (u.popup_entry ({ "Edit with generic controls..." }));
		ASSERT_TRUE (u.wait_for_window (eq));
		ASSERT_TRUE (u.wait_until ("the band's slider", [&] { return !u.gui ([] { return generic_slider ("Band 2 Gain"); }).empty (); }));
		{
			Area const bar = u.gui ([] { return generic_slider ("Band 2 Gain"); });
			u.drag_points (bar.at (0.02, 0.5), bar.at (1.0, 0.5));
		}
		ASSERT_TRUE (u.wait_until ("the band raised by 20 dB", [&] { return u.gui ([] { return band2_gain ("tone"); }) > 19.9; }, 5000))
		        << "the band's gain is " << u.gui ([] { return band2_gain ("tone"); });
		/* 20 dB more at 1 kHz */
		float const raised = played_peak (u);
		EXPECT_NEAR (raised / flat, 10.0, 0.6) << "the tone went from " << flat << " to " << raised;

		/* its own GUI opens and draws */
		entry = u.gui ([] { return eq_entry_of ("tone"); });
		u.click_point (entry.centre (), 3);
		ASSERT_TRUE (u.popup_entry ({ "Edit..." }));
		ASSERT_TRUE (u.wait_until ("the EQ's own GUI", [&] { return !u.gui ([] { return own_gui (); }).empty (); }));
		ASSERT_TRUE (u.wait_until ("the EQ's own GUI drawn", [&] { return u.drawn_fraction (u.gui ([] { return own_gui (); })) > 0.05; }, 10000));

		ASSERT_TRUE (u.key ("space"));
		ASSERT_TRUE (u.key ("<Control>s"));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "plugs" }, first));
	ASSERT_FALSE (::testing::Test::HasFailure ());
	std::string const saved = test_support::read_file (home.home () + "/plugs/plugs.praxel");
	EXPECT_NE (std::string::npos, saved.find (eq)) << "the saved session has no EQ";

	/* opened again: both EQs, the band still up, and it still processes */
	Steps const second = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "plugs"));
		ASSERT_TRUE (u.wait_until ("the two EQs", [&] { return u.gui ([] { return eqs_on ("tone").size (); }) == 2; }));
		EXPECT_NEAR (u.gui ([] { return band2_gain ("tone"); }), 20.0, 0.1);
		ASSERT_TRUE (u.click (Look::action (mixer).in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the EQ's entry in the strip", [&] { return !u.gui ([] { return eq_entry_of ("tone"); }).empty (); }));
		ASSERT_TRUE (u.key ("Home"));
		ASSERT_TRUE (u.key ("space"));
		ASSERT_TRUE (u.wait_until ("the transport rolling", [&] { return u.gui ([] { return program_session ()->transport_rolling (); }); }, 5000));
		EXPECT_NEAR (played_peak (u), 0.4, 0.03);
		ASSERT_TRUE (u.key ("space"));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { home.home () + "/plugs" }, second));
}

namespace {

/* GUI thread: the plug-in window of a track's EQ, by its title */
Gtk::Window*
eq_window_of (std::string const& track)
{
	GtkWidget* w = Look ().in (track + ": " + eq).kind (GTK_TYPE_WINDOW).find ();
	return w ? Glib::wrap (GTK_WINDOW (w)) : nullptr;
}

/* GUI thread: where the window stands and how large it is, when it is shown */
Area
eq_window_area (std::string const& track)
{
	Gtk::Window* w = eq_window_of (track);
	if (!w || !w->get_visible ()) {
		return Area ();
	}
	int x = 0, y = 0, width = 0, height = 0;
	w->get_position (x, y);
	w->get_size (width, height);
	return Area { x, y, width, height };
}

} // namespace

/* A plug-in window left open where the user put it comes back with the session:
 * opened again at start-up, in the same place and size, with the plug-in's own
 * GUI, as it was at save; its pin window, never opened, does not open. */
TEST (Journeys, APluginWindowLeftOpenComesBackWithTheSessionWhereItWas)
{
	JourneyHome home ("plugwin-place");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const saved_at = home.home () + "/winpos/winpos.praxel";
	Area const placed { 310, 420, 0, 0 };

	Steps const first = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "winpos"));
		std::string track;
		ASSERT_TRUE (add_audio_track (u, track));
		ASSERT_EQ (track, "Audio 1");
		ASSERT_TRUE (open_strip_menu (u, track));
		ASSERT_TRUE (u.popup_entry ({ "New Plugin", "Plugin Selector..." }));
		ASSERT_TRUE (insert_from_plugin_selector (u, "QAV EQ", eq));
		ASSERT_TRUE (u.wait_until ("the EQ's entry in the strip", [&] { return !u.gui ([&] { return eq_entry_of (track); }).empty (); }, 5000));

		/* its window, from a double click on its entry */
		u.click_point (u.gui ([&] { return eq_entry_of (track); }).centre (), 1, 2);
		ASSERT_TRUE (u.wait_until ("the EQ's window with its own GUI", [&] {
			return !u.gui ([&] { return eq_window_area (track); }).empty () && !u.gui ([] { return own_gui (); }).empty ();
		}));
		/* moved where the user drags it (what a window manager does with a drag of its title) */
		u.gui ([&] { eq_window_of (track)->move (placed.x, placed.y); });
		ASSERT_TRUE (u.wait_until ("the window where it was put", [&] {
			Area const a = u.gui ([&] { return eq_window_area (track); });
			return a.x == placed.x && a.y == placed.y;
		}));
		Area const shown = u.gui ([&] { return eq_window_area (track); });
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.wait_until ("the session saved with the window", [&] {
			return test_support::read_file (saved_at).find ("x-off=\"" + std::to_string (placed.x) + "\"") != std::string::npos;
		}));
		/* the size it had, in a file of this run, for the next run to compare */
		test_support::write_file (home.home () + "/size", std::to_string (shown.width) + "x" + std::to_string (shown.height));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "winpos" }, first));
	ASSERT_FALSE (::testing::Test::HasFailure ());

	Steps const second = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "winpos"));
		ASSERT_TRUE (u.wait_until ("the EQ's window open again", [&] { return !u.gui ([] { return eq_window_area ("Audio 1"); }).empty (); }, 10000))
		        << "the window open at save did not come back";
		Area const a = u.gui ([] { return eq_window_area ("Audio 1"); });
		EXPECT_EQ (a.x, placed.x);
		EXPECT_EQ (a.y, placed.y);
		EXPECT_EQ (std::to_string (a.width) + "x" + std::to_string (a.height), test_support::read_file (home.home () + "/size"));
		EXPECT_TRUE (u.wait_until ("its own GUI", [&] { return !u.gui ([] { return own_gui (); }).empty (); }));
		EXPECT_FALSE (u.gui ([] { return (bool) Look ().in ("Pin Configuration").kind (GTK_TYPE_WINDOW).find (); })) << "the pin window, never opened, showed";
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { home.home () + "/winpos" }, second));
}

namespace {

/* GUI thread: the first plug-in of the track shown to the user, and
 * whether it runs before the track's fader (-1 without one) */
int
first_plugin_before_fader (std::string const& track)
{
	std::shared_ptr<VELMOR::Route> r = track_named (track);
	if (!r) {
		return -1;
	}
	bool fader_seen = false;
	for (std::shared_ptr<VELMOR::Processor> const& p : r->processors ()) {
		std::shared_ptr<VELMOR::PluginInsert> pi = std::dynamic_pointer_cast<VELMOR::PluginInsert> (p);
		if (p.get () == (VELMOR::Processor*) r->amp ().get ()) {
			fader_seen = true;
		} else if (pi && !pi->is_channelstrip () && pi->display_to_user ()) {
			return fader_seen ? 0 : 1;
		}
	}
	return -1;
}

} // namespace

/* A plug-in copied from one strip's processors (its row's menu, "Copy")
 * and pasted into another strip's through the menu opened above that
 * strip's fader row ("Paste") goes in there, before the fader, as the
 * row left for it showed; the saved session has it there. */
TEST (Journeys, APluginPastedAboveAStripsFaderGoesInBeforeIt)
{
	JourneyHome home ("paste");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	char const* const vq = "urn:praxel:lv2/lv2/vq-eq/mono";

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "paste"));
		ASSERT_TRUE (add_audio_tracks (u, 2));
		ASSERT_TRUE (u.gui ([&] { return put_lv2_plugin_on ("Audio 1", vq); })) << "no EQ put on the track";
		std::string const name = u.gui ([] {
			std::shared_ptr<VELMOR::Route> r = track_named ("Audio 1");
			return r && r->nth_plugin (0) ? r->nth_plugin (0)->name () : std::string ();
		});
		ASSERT_FALSE (name.empty ());
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the EQ's row in Audio 1's strip", [&] { return !u.gui ([&] { return plugin_entry_of ("Audio 1", name); }).empty (); }));
		ASSERT_TRUE (u.wait_until ("Audio 2's processors", [&] { return !u.gui ([] { return processor_list_of ("Audio 2"); }).empty (); }));

		/* the EQ's row: selected, then its menu's "Copy" */
		Area const row = u.gui ([&] { return plugin_entry_of ("Audio 1", name); });
		u.click_point (row.centre ());
		u.click_point (row.centre (), 3);
		ASSERT_TRUE (u.popup_entry ({ "Copy" }));

		/* Audio 2's processors: the menu over the top of its first row (the
		 * fader's), "Paste" */
		ASSERT_TRUE (processor_list_menu (u, "Audio 2", "Paste", 0.02));
		ASSERT_TRUE (u.popup_entry ({ "Paste" }));
		ASSERT_TRUE (u.wait_until ("the EQ on Audio 2", [&] { return u.gui ([] { return first_plugin_before_fader ("Audio 2"); }) >= 0; }, 5000));
		EXPECT_EQ (u.gui ([] { return first_plugin_before_fader ("Audio 2"); }), 1) << "pasted after the fader";
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "paste" }, steps));

	/* in the saved session: Audio 2's plug-in before its amp */
	XMLTree tree;
	ASSERT_TRUE (tree.read (home.home () + "/paste/paste.praxel"));
	XMLNode const* routes = tree.root () ? tree.root ()->child ("Routes") : nullptr;
	ASSERT_TRUE (routes);
	std::vector<std::string> kinds;
	for (XMLNode const* r : routes->children ()) {
		std::string n;
		if (r->name () != "Route" || !r->get_property ("name", n) || n != "Audio 2") {
			continue;
		}
		for (XMLNode const* c : r->children ("Processor")) {
			std::string type;
			if (c->get_property ("type", type) && (type == "amp" || type == "LV2")) {
				kinds.push_back (type);
			}
		}
	}
	EXPECT_EQ (kinds, (std::vector<std::string> { "LV2", "amp" }));
}

/* A plug-in's row dragged from a strip's processors onto the mixer's list
 * of favourite plug-ins asks for a favourite preset; "New Favorite Only"
 * makes the plug-in a favourite, listed there. */
TEST (Journeys, APluginRowDraggedToTheFavouritesAsksForAPresetAndBecomesAFavourite)
{
	JourneyHome home ("favdrag");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	char const* const vq = "urn:praxel:lv2/lv2/vq-eq/mono";

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "fav"));
		ASSERT_TRUE (add_audio_tracks (u, 1));
		ASSERT_TRUE (u.gui ([&] { return put_lv2_plugin_on ("Audio 1", vq); })) << "no EQ put on the track";
		std::string const name = u.gui ([] {
			std::shared_ptr<VELMOR::Route> r = track_named ("Audio 1");
			return r && r->nth_plugin (0) ? r->nth_plugin (0)->name () : std::string ();
		});
		ASSERT_FALSE (name.empty ());
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the EQ's row in the strip", [&] { return !u.gui ([&] { return plugin_entry_of ("Audio 1", name); }).empty (); }));
		/* the sidebar's favourite plug-ins */
		u.gui ([] {
			Mixer_UI* m = Mixer_UI::instance_without_strips ();
			m->sidebar_pages ().set_current_page (0);
			m->set_plugin_list_mode (Mixer_UI::FavoritePlugins);
		});
		auto favourites = [] () {
			Gtk::TreeView& v = Mixer_UI::instance_without_strips ()->plugin_list ();
			return v.get_mapped () ? on_screen (GTK_WIDGET (v.gobj ())) : Area ();
		};
		ASSERT_TRUE (u.wait_until ("the favourites list", [&] { return !u.gui (favourites).empty (); }));
		bool const was_favourite = u.gui ([] {
			std::shared_ptr<VELMOR::Route> r = track_named ("Audio 1");
			std::shared_ptr<VELMOR::PluginInsert> pi = std::dynamic_pointer_cast<VELMOR::PluginInsert> (r->nth_plugin (0));
			return VELMOR::PluginManager::instance ().get_status (std::const_pointer_cast<VELMOR::PluginInfo> (pi->plugin ()->info ())) == VELMOR::PluginManager::Favorite;
		});
		ASSERT_FALSE (was_favourite);

		u.drag_points (u.gui ([&] { return plugin_entry_of ("Audio 1", name); }).centre (), u.gui (favourites).centre ());
		ASSERT_TRUE (u.wait_for_window ("New Favorite Preset for"));
		ASSERT_TRUE (u.click (Look::text ("New Favorite Only").in ("New Favorite Preset for")));
		ASSERT_TRUE (u.wait_for_window_gone ("New Favorite Preset for"));
		ASSERT_TRUE (u.wait_until ("the EQ a favourite, in the list", [&] {
			return u.gui ([] {
				std::shared_ptr<VELMOR::Route> r = track_named ("Audio 1");
				std::shared_ptr<VELMOR::PluginInsert> pi = std::dynamic_pointer_cast<VELMOR::PluginInsert> (r->nth_plugin (0));
				if (VELMOR::PluginManager::instance ().get_status (std::const_pointer_cast<VELMOR::PluginInfo> (pi->plugin ()->info ())) != VELMOR::PluginManager::Favorite) {
					return false;
				}
				for (Gtk::TreeModel::Row row : Mixer_UI::instance_without_strips ()->plugin_list ().get_model ()->children ()) {
					std::string n;
					row.get_value (0, n);
					if (n == pi->plugin ()->info ()->name) {
						return true;
					}
				}
				return false;
			});
		}, 5000));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "fav" }, steps));
}
