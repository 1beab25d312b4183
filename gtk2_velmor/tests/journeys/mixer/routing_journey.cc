/* A first connection made by hand: with inputs left unconnected (the
 * user's "input-auto-connect" preference) and a sine on capture 1, a new
 * track "track 1" is fed from nowhere; in Window > Audio Connections the
 * cell of capture 1 and track 1's input is clicked; the Recorder tab shows
 * the input's meter moving, track 1 is armed there and two seconds are
 * recorded; Ctrl+S keeps the connection in the session file and the take
 * carries the sine. On the way the cell's menu, taken with the right
 * button held and let go on an entry of a submenu, disconnects the two.
 */

#include <glib/gstdio.h>
#include <gtkmm/menu.h>

#include "velmor/backend/audioengine.h"
#include "velmor/backend/dummy_backend.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"
#include "velmor/session/session_directory.h"

#include "widgets/fastmeter.h"

#include "app/ui/velmor_ui.h"
#include "windows/window_manager.h"
#include "pages/recorder_input_port.h"
#include "pages/recorder_ui.h"
#include "pages/track_record_axis.h"
#include "routing/global_port_matrix_window.h"
#include "routing/port_group.h"
#include "routing/port_matrix_body.h"
#include "routing/port_matrix_component.h"
#include "routing/port_matrix_grid.h"

#include "../../common/test_support.h"
#include "common_steps.h"
#include "journey.h"

using namespace journey;

namespace {

GlobalPortMatrixWindow*
manager ()
{
	WM::ProxyBase* p = VELMOR_UI::theVelmorUI ? VELMOR_UI::theVelmorUI->window_proxy ("audio-connection-manager") : nullptr;
	return p ? dynamic_cast<GlobalPortMatrixWindow*> (p->get (false)) : nullptr;
}

std::shared_ptr<VELMOR::Track>
track_1 ()
{
	VELMOR::Session* s = VELMOR_UI::theVelmorUI ? program_session () : nullptr;
	if (!s) {
		return std::shared_ptr<VELMOR::Track> ();
	}
	for (auto const& r : *s->get_routes ()) {
		if (r->name () == "track 1") {
			return std::dynamic_pointer_cast<VELMOR::Track> (r);
		}
	}
	return std::shared_ptr<VELMOR::Track> ();
}

/* where the tab of the group `name` of list `d` is on the screen */
Area
tab_on_screen (PortMatrix& m, int d, std::string const& name)
{
	Gtk::Notebook& nb = d == m.row_index () ? m.row_notebook () : m.column_notebook ();
	for (int p = 0; p < nb.get_n_pages (); ++p) {
		Gtk::Widget* tab = nb.get_tab_label (*nb.get_nth_page (p));
		Gtk::Label* l = dynamic_cast<Gtk::Label*> (tab);
		if (l && l->get_text () == name) {
			return on_screen (GTK_WIDGET (tab->gobj ()));
		}
	}
	return Area ();
}

/* where the grid menu's entry for `bundle` is on the screen, or (with a
 * `prefix`) the first entry of its submenu whose text starts so; empty
 * while that menu is not up */
Area
grid_menu_entry (PortMatrix& m, std::string const& bundle, std::string const& prefix = std::string ())
{
	Gtk::Menu* menu = m.menu ();
	if (!menu || !menu->get_mapped ()) {
		return Area ();
	}
	for (Gtk::MenuItem& i : menu->items ()) {
		if (i.get_label () != bundle) {
			continue;
		}
		if (prefix.empty ()) {
			return on_screen (GTK_WIDGET (i.gobj ()));
		}
		Gtk::Menu* sub = i.get_submenu ();
		if (!sub || !sub->get_mapped ()) {
			return Area ();
		}
		for (Gtk::MenuItem& j : sub->items ()) {
			if (j.get_label ().compare (0, prefix.size (), prefix) == 0) {
				return on_screen (GTK_WIDGET (j.gobj ()));
			}
		}
	}
	return Area ();
}

} // namespace

TEST (Journeys, ConnectAnInputInTheConnectionManagerAndRecord)
{
	JourneyHome home ("routing");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	const std::string capture1 = "system:capture_1";
	const std::string sound_dir = home.home () + "/song/interchange/song/audiofiles";
	const std::string shots = std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens";
	const std::string title = "Audio Connection Manager";
	g_mkdir_with_parents (shots.c_str (), 0755);

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (u.gui ([&] {
			/* the studio: a sine on capture 1, new tracks fed from nowhere until connected */
			VELMOR::AudioEngine* e = VELMOR::AudioEngine::instance ();
			VELMOR::DummyBackend* d = e ? dynamic_cast<VELMOR::DummyBackend*> (e->current_backend ().get ()) : nullptr;
			if (!d) {
				return false;
			}
			d->set_generator (0, VELMOR::DummyBackend::SineWave, 997.f, 0.5f);
			VELMOR::Config->set_input_auto_connect (VELMOR::ManualConnect);
			return program_session ()->session_directory ().sound_path () == sound_dir;
		}));

		/* a track named "track 1" */
		const std::string dlg = "Add Track/Bus/VCA";
		ASSERT_TRUE (u.menu ({ "Track", "Add New Track, Bus, VCA or Foldback..." }));
		ASSERT_TRUE (u.wait_for_window (dlg));
		ASSERT_TRUE (u.fill (Look::of<Gtk::Entry> ().in (dlg), "track 1"));
		ASSERT_TRUE (u.click (Look::text ("Add and Close").in (dlg)));
		ASSERT_TRUE (u.wait_until ("track 1", [&] { return u.gui ([] { return (bool) track_1 (); }); }));
		ASSERT_TRUE (u.gui ([] { return !track_1 ()->input ()->connected (); })) << "track 1's input starts unconnected";

		/* Window > Audio Connections: sources' Hardware tab, destinations' Tracks tab */
		ASSERT_TRUE (u.menu ({ "Window", "Audio Connections" }));
		ASSERT_TRUE (u.wait_for_window (title));
		ASSERT_TRUE (u.wait_until ("the grid drawn", [&] { return u.gui ([] { return manager () && manager ()->matrix ().body ()->get_mapped (); }); }));
		for (auto const& tab : std::vector<std::pair<int, std::string>> { { 0, "Hardware" }, { 1, "Tracks" } }) {
			Area a = u.gui ([&] { return tab_on_screen (manager ()->matrix (), tab.first, tab.second); });
			if (!a.empty ()) {
				u.click_point (a.centre ());
			}
			ASSERT_TRUE (u.wait_until ("the " + tab.second + " tab", [&] {
				return u.gui ([&] {
					std::shared_ptr<PortGroup> g = manager ()->matrix ().visible_ports (tab.first);
					return g && g->name == tab.second;
				});
			}));
		}
		u.save_screen (shots + "/routing-connection-manager.png");

		/* the cell of capture 1 and track 1's input */
		Area cell = u.gui ([&] {
			PortMatrix& m = manager ()->matrix ();
			std::shared_ptr<VELMOR::Bundle> hw;
			for (PortGroup::BundleRecord const* r : m.visible_ports (0)->bundles ()) {
				if (r->bundle->offers_port (capture1)) {
					hw = r->bundle;
				}
			}
			if (!hw) {
				return Area ();
			}
			int ch = -1;
			for (uint32_t i = 0; i < hw->n_total (); ++i) {
				if (hw->channel_ports (i).size () == 1 && hw->channel_ports (i)[0] == capture1) {
					ch = i;
				}
			}
			PortMatrixChannel c[2] = { PortMatrixChannel (hw, ch), PortMatrixChannel (track_1 ()->input ()->bundle (), 0) };
			PortMatrixGrid* g = m.body ()->grid ();
			uint32_t const s = PortMatrixComponent::grid_spacing ();
			int const x = (int) g->component_to_parent_x (g->channel_to_position (c[m.column_index ()], m.visible_columns ()) * s);
			int const y = (int) g->component_to_parent_y (g->channel_to_position (c[m.row_index ()], m.visible_rows ()) * s);
			return on_screen (GTK_WIDGET (m.body ()->gobj ()), Area { x, y, (int) s, (int) s });
		});
		ASSERT_FALSE (cell.empty ()) << "the cell is on the screen";
		u.click_point (cell.centre ());
		ASSERT_TRUE (u.wait_until ("track 1 fed by capture 1", [&] {
			return u.gui ([&] { return track_1 ()->input ()->nth (0)->connected_to (capture1); });
		}));
		u.save_screen (shots + "/routing-connected.png");

		/* the cell's menu as a right-button user takes it: pressed on the
		 * cell, held down through track 1's entry into its submenu and let go
		 * on its "Disconnect all" there; then the cell clicked again */
		std::string const bundle = u.gui ([] { return track_1 ()->input ()->bundle ()->name (); });
		u.press_and_move (cell.centre (), cell.centre (), 3);
		Area entry;
		ASSERT_TRUE (u.wait_until ("the cell's menu", [&] {
			entry = u.gui ([&] { return grid_menu_entry (manager ()->matrix (), bundle); });
			return !entry.empty ();
		}));
		u.move_pointer (entry.centre ());
		ASSERT_TRUE (u.wait_until ("track 1's submenu", [&] {
			entry = u.gui ([&] { return grid_menu_entry (manager ()->matrix (), bundle, "Disconnect all"); });
			return !entry.empty ();
		}));
		u.move_pointer (entry.centre ());
		u.save_screen (shots + "/routing-cell-menu.png");
		u.release_button (3);
		ASSERT_TRUE (u.wait_until ("track 1 no longer fed by capture 1", [&] {
			return u.gui ([&] { return !track_1 ()->input ()->nth (0)->connected_to (capture1); });
		}));
		ASSERT_TRUE (u.wait_until ("the menu gone", [&] {
			return u.gui ([&] { return !manager ()->matrix ().menu () || !manager ()->matrix ().menu ()->get_mapped (); });
		}));
		u.click_point (cell.centre ());
		ASSERT_TRUE (u.wait_until ("track 1 fed by capture 1 again", [&] {
			return u.gui ([&] { return track_1 ()->input ()->nth (0)->connected_to (capture1); });
		}));
		ASSERT_TRUE (u.gui ([] {
			manager ()->hide ();
			return true;
		}));

		/* the Recorder tab: its meter moves */
		ASSERT_TRUE (u.menu ({ "Window", "Show Recorder" }));
		ASSERT_TRUE (u.wait_until ("capture 1's meter moving", [&] {
			return u.gui ([&] {
				RecorderUI* r = recorder_page ();
				auto i = r ? r->input_ports ().find (capture1) : r->input_ports ().end ();
				return r && i != r->input_ports ().end () && i->second->monitor ().audio_bar () && i->second->monitor ().audio_bar ()->get_level () > 0.5f;
			});
		}));
		ASSERT_TRUE (u.wait_until ("track 1's row", [&] {
			return u.gui ([&] {
				for (TrackRecordAxis* ra : recorder_page ()->visible_recorders ()) {
					if (ra->name () == "track 1") {
						return true;
					}
				}
				return false;
			});
		}));

		/* armed there */
		const Look rec = Look::named ("record enable button").in_main_window ();
		int rec_index = -1;
		ASSERT_TRUE (u.gui ([&] {
			for (TrackRecordAxis* ra : recorder_page ()->visible_recorders ()) {
				if (ra->name () == "track 1") {
					rec_index = rec.index_of (GTK_WIDGET (ra->rec_enable_button->gobj ()));
				}
			}
			return rec_index >= 0;
		}));
		ASSERT_TRUE (u.click (rec.nth (rec_index)));
		ASSERT_TRUE (u.wait_until ("track 1 armed", [&] { return u.gui ([] { return track_1 ()->rec_enable_control ()->get_value () != 0; }); }));

		/* two seconds recorded */
		ASSERT_TRUE (record_and_save (u, 2.0, sound_dir));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));

	/* the session file: track 1's input connected to capture 1 */
	const std::string state = test_support::read_file (home.home () + "/song/song.praxel");
	const bool connected = input_connected (state, "track 1", capture1);
	EXPECT_TRUE (connected) << "track 1's input is not connected to " << capture1 << " in the session file";

	/* the take of the connected channel: two seconds or more of the sine at
	 * -6 dBFS (the new track is stereo: its second channel, fed from nowhere, is silent) */
	std::vector<std::string> takes = wav_files_in (sound_dir);
	ASSERT_GE (takes.size (), 1u);
	std::string stats;
	for (std::string const& t : takes) {
		std::string const st = tool ("sox '" + t + "' -n stat");
		if (stats.empty () || value_after (st, "Maximum amplitude:") > value_after (stats, "Maximum amplitude:")) {
			stats = st;
		}
	}
	EXPECT_GE (value_after (stats, "Length (seconds):"), 1.9) << stats;
	EXPECT_NEAR (value_after (stats, "Maximum amplitude:"), 0.5, 0.02) << stats;
	EXPECT_NEAR (value_after (stats, "Rough   frequency:"), 997, 30) << stats;
}
