/* A track's output grown to six ports in its own window and the sixth
 * connected there, as a user does it in the mixer: the track's name on its
 * strip, right-clicked, offers "Outputs..."; in the output's window a right click on
 * the grid's cell offers "Add audio port" for the track, four times; the
 * window grows with the grid, so that the sixth port's cells are on the
 * screen beside the destinations' names, not under them; a click on the cell
 * of the sixth port and the master's first input connects them, and the
 * saved session keeps it. */

#include <glib/gstdio.h>

#include "velmor/mixer/io.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"

#include "mixer/window/mixer_strip.h"
#include "strips/console/praxel_spill_slate.h"
#include "routing/io_selector_window.h"
#include "routing/port_group.h"
#include "routing/port_matrix_body.h"
#include "routing/port_matrix_component.h"
#include "routing/port_matrix_grid.h"
#include "routing/port_matrix_row_labels.h"
#include "strips/route/route_ui.h"

#include "../../common/test_support.h"
#include "common_steps.h"
#include "journey.h"

using namespace journey;

namespace {

std::shared_ptr<VELMOR::Route>
audio_1 ()
{
	VELMOR::Session* s = program_session ();
	return s ? s->route_by_name ("Audio 1") : std::shared_ptr<VELMOR::Route> ();
}

/* GUI thread: the shown window of Audio 1's output */
IOSelectorWindow*
output_window ()
{
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		IOSelectorWindow* s = dynamic_cast<IOSelectorWindow*> (w);
		if (s && s->get_mapped () && s->get_title () == "Audio 1 output") {
			return s;
		}
	}
	return nullptr;
}

/* GUI thread: the master's bundle among the destinations shown */
std::shared_ptr<VELMOR::Bundle>
master_inputs (IOSelector& m)
{
	std::shared_ptr<PortGroup> other = m.visible_ports (m.other_list ());
	for (PortGroup::BundleRecord const* r : other ? other->bundles () : PortGroup::BundleList ()) {
		if (r->bundle->name () == "Master") {
			return r->bundle;
		}
	}
	return std::shared_ptr<VELMOR::Bundle> ();
}

/* GUI thread: where the cell of our port `port` (from 0) and the master's
 * first input is on the screen, clipped to where the grid is shown (empty
 * where it is out of sight: beyond the window, under the labels) */
Area
cell_of (int port)
{
	IOSelectorWindow* w = output_window ();
	if (!w) {
		return Area ();
	}
	IOSelector& m = w->selector ();
	std::shared_ptr<VELMOR::Bundle> master = master_inputs (m);
	if (!master) {
		return Area ();
	}
	PortMatrixChannel const ours (audio_1 ()->output ()->bundle (), port);
	PortMatrixChannel const theirs (master, 0);
	PortMatrixChannel const& col = m.column_index () == m.other_list () ? theirs : ours;
	PortMatrixChannel const& row = m.row_index () == m.other_list () ? theirs : ours;
	PortMatrixGrid* g = m.body ()->grid ();
	int const s = (int) PortMatrixComponent::grid_spacing ();
	int const x = (int) g->component_to_parent_x (g->channel_to_position (col, m.visible_columns ()) * s);
	int const y = (int) g->component_to_parent_y (g->channel_to_position (row, m.visible_rows ()) * s);
	Gdk::Rectangle const shown = g->parent_rectangle ();
	Gtk::Allocation const body = m.body ()->get_allocation ();
	/* the whole cell in the grid's rectangle, and that in the body */
	if (x < shown.get_x () || x + s > shown.get_x () + shown.get_width () || y < shown.get_y () || y + s > shown.get_y () + shown.get_height () ||
	    x + s > body.get_width () || y + s > body.get_height ()) {
		return Area ();
	}
	int bx = 0, by = 0;
	if (!m.body ()->translate_coordinates (*w, 0, 0, bx, by) || bx + x + s > w->get_allocation ().get_width () || by + y + s > w->get_allocation ().get_height ()) {
		return Area ();
	}
	return on_screen (GTK_WIDGET (m.body ()->gobj ()), Area { x, y, s, s });
}

/* the connections of the saved output port `port` of the IO `io` */
std::vector<std::string>
saved_output_connections (std::string const& state, std::string const& io, std::string const& port)
{
	std::vector<std::string> r;
	std::string const head = "<IO name=\"" + io + "\"";
	for (size_t at = state.find (head); at != std::string::npos; at = state.find (head, at + 1)) {
		std::string const node = state.substr (at, state.find ("</IO>", at) - at);
		if (node.find ("direction=\"Output\"") == std::string::npos) {
			continue;
		}
		size_t const p = node.find ("name=\"" + port + "\"");
		if (p == std::string::npos) {
			continue;
		}
		std::string const ports = node.substr (p, node.find ("</Port>", p) - p);
		std::string const c = "<Connection other=\"";
		for (size_t k = ports.find (c); k != std::string::npos; k = ports.find (c, k + 1)) {
			size_t const s = k + c.size ();
			r.push_back (ports.substr (s, ports.find ('"', s) - s));
		}
	}
	return r;
}

} // namespace

TEST (Journeys, DesktopATracksSixthOutputIsConnectedInItsWindow)
{
	JourneyHome home ("outputs");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const shots = std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens";
	g_mkdir_with_parents (shots.c_str (), 0755);

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "six"));
		ASSERT_TRUE (add_audio_tracks (u, 1));
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));

		/* the menu of the strip's name: "Outputs..."; where the mixer, laid
		 * out, leaves it (two looks agree) */
		ASSERT_TRUE (the_splash_gone (u));
		Area name, before;
		ASSERT_TRUE (u.wait_until ("Audio 1's name", [&] {
			before = name;
			name = u.gui ([] {
				MixerStrip* s = mixer_strip_of ("Audio 1");
				return s && s->slate_canvas () && s->slate_canvas ()->get_mapped () ? on_screen (GTK_WIDGET (s->slate_canvas ()->gobj ())) : Area ();
			});
			return !name.empty () && name.x == before.x && name.y == before.y && name.width == before.width && name.height == before.height;
		}));
		u.click_point (name.centre (), 3);
		ASSERT_TRUE (u.popup_entry ({ "Outputs..." }));
		ASSERT_TRUE (u.wait_for_window ("Audio 1 output"));
		ASSERT_TRUE (u.wait_until ("the grid drawn", [&] { return u.gui ([] { return output_window () && output_window ()->selector ().body ()->get_mapped (); }); }));
		ASSERT_TRUE (u.wait_until ("the master among the destinations", [&] { return u.gui ([] { return (bool) master_inputs (output_window ()->selector ()); }); }));

		/* four ports more, each from the grid's menu */
		for (int n = 3; n <= 6; ++n) {
			SCOPED_TRACE (n);
			Area cell;
			ASSERT_TRUE (u.wait_until ("the first port's cell", [&] {
				cell = u.gui ([] { return cell_of (0); });
				return !cell.empty ();
			}));
			u.click_point (cell.centre (), 3);
			ASSERT_TRUE (u.popup_entry ({ "Audio 1", "Add audio port" }));
			ASSERT_TRUE (u.wait_until ("port " + std::to_string (n), [&] { return u.gui ([] { return audio_1 ()->output ()->n_ports ().n_audio (); }) == (uint32_t) n; }));
		}

		/* the sixth port's cell beside the destinations' names, on the screen */
		Area cell;
		ASSERT_TRUE (u.wait_until ("the sixth port's cell in sight", [&] {
			cell = u.gui ([] { return cell_of (5); });
			return !cell.empty ();
		}));
		u.save_screen (shots + "/output-six-ports.png");
		u.click_point (cell.centre ());
		ASSERT_TRUE (u.wait_until ("the sixth port on the master's first input", [&] {
			return u.gui ([&] {
				std::string const master_in = master_inputs (output_window ()->selector ())->channel_ports (0).at (0);
				return audio_1 ()->output ()->nth (5)->connected_to (master_in);
			});
		}));
		ASSERT_TRUE (u.close_window ("Audio 1 output"));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "six" }, steps));

	std::string const state = test_support::read_file (home.home () + "/six/six.praxel");
	std::vector<std::string> const kept = saved_output_connections (state, "Audio 1", "Audio 1/audio_out 6");
	EXPECT_EQ (kept, std::vector<std::string> { "Master/audio_in 1" }) << "the sixth port on the master's first input in the saved session";
}
