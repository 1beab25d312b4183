/* The mixer's strips as a user works with them: three tracks, two of them
 * put in a new group (sharing muting, not the selection) from the group
 * button of the selected strips; "m" over the mixer mutes the one selected
 * strip and its group with it, and the
 * saved session has both muted, the third not. A track's input button,
 * right-clicked, opens the routing grid of the input; a click on the cell
 * of capture 1 connects it, the button says so, and the saved session has
 * the connection. The properties pane below the strips shows the selected
 * strip's route; a plug-in chosen from a strip's "New Plugin" > "By
 * Creator" menu and a group's mute from the mixer's action are both in the
 * saved session. Up over the mixer raises the two selected strips of a
 * group a tenth of a dB each, once. */

#include <cmath>

#include <glib/gstdio.h>

#include <gtkmm/notebook.h>
#include <gtkmm/textview.h>

#include "velmor/config/rc_configuration.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "zelt/xml.h"

#include "zedor2ezu/actions.h"

#include "velmor/plugins/plugin_info.h"
#include "velmor/plugins/plugin_manager.h"

#include "widgets/tabbable.h"

#include "app/ui/velmor_ui.h"
#include "editing/properties/route_properties_box.h"
#include "editing/properties/selection_properties_box.h"
#include "mixer/window/mixer_ui.h"
#include "plugins/processors/processor_box.h"
#include "mixer/window/mixer_strip.h"
#include "mixer/sections/praxel_strip_fader.h"
#include "routing/io_button.h"
#include "routing/io_selector.h"
#include "routing/io_selector_window.h"
#include "routing/port_group.h"
#include "routing/port_matrix_body.h"
#include "routing/port_matrix_component.h"
#include "routing/port_matrix_grid.h"
#include "strips/console/praxel_spill_slate.h"

#include "../../common/test_support.h"
#include "common_steps.h"
#include "editing/rows/time_axis_view.h"
#include "editing/editor/editor.h"
#include "velmor/mixer/core_selection.h"
#include "journey.h"

using namespace journey;

namespace {

std::shared_ptr<VELMOR::Route>
route_of (std::string const& name)
{
	VELMOR::Session* s = program_session ();
	return s ? s->route_by_name (name) : std::shared_ptr<VELMOR::Route> ();
}

/* GUI thread: where a part of a track's strip is on the screen */
Area
strip_part (std::string const& name, std::function<Gtk::Widget* (MixerStrip&)> part)
{
	MixerStrip* s = mixer_strip_of (name);
	Gtk::Widget* w = s ? part (*s) : nullptr;
	return w && w->get_mapped () ? on_screen (GTK_WIDGET (w->gobj ())) : Area ();
}

/* the saved value of the control `control` of the route `route` */
double
saved_control (XMLTree const& tree, std::string const& route, std::string const& control)
{
	XMLNode const* routes = tree.root () ? tree.root ()->child ("Routes") : nullptr;
	if (!routes) {
		return -1;
	}
	for (XMLNode const* r : routes->children ()) {
		std::string n;
		if (r->name () != "Route" || !r->get_property ("name", n) || n != route) {
			continue;
		}
		for (XMLNode const* c : r->children ()) {
			std::string cn;
			double v = -1;
			if (c->name () == "Controllable" && c->get_property ("name", cn) && cn == control && c->get_property ("value", v)) {
				return v;
			}
		}
	}
	return -1;
}

/* the saved route of that name */
XMLNode const*
saved_route (XMLTree const& tree, std::string const& route)
{
	XMLNode const* routes = tree.root () ? tree.root ()->child ("Routes") : nullptr;
	for (XMLNode const* r : routes ? routes->children () : XMLNodeList ()) {
		std::string n;
		if (r->name () == "Route" && r->get_property ("name", n) && n == route) {
			return r;
		}
	}
	return nullptr;
}

/* the names of the saved route's processors */
std::vector<std::string>
saved_processors (XMLTree const& tree, std::string const& route)
{
	std::vector<std::string> v;
	XMLNode const* r = saved_route (tree, route);
	for (XMLNode const* c : r ? r->children () : XMLNodeList ()) {
		std::string n;
		if (c->name () == "Processor" && c->get_property ("name", n)) {
			v.push_back (n);
		}
	}
	return v;
}

/* GUI thread: the route the mixer's properties pane shows, when it is on the screen */
std::string
properties_route ()
{
	SelectionPropertiesBox& box = Mixer_UI::instance ()->properties_box ();
	RoutePropertiesBox* rb = box.route_box ();
	if (!box.get_mapped () || !rb || !rb->get_mapped () || !box.route ()) {
		return std::string ();
	}
	return box.route ()->name ();
}

IOSelectorWindow*
input_window ()
{
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		IOSelectorWindow* s = dynamic_cast<IOSelectorWindow*> (w);
		if (s && s->get_visible () && s->io () && s->io ()->direction () == VELMOR::IO::Input) {
			return s;
		}
	}
	return nullptr;
}

} // namespace

TEST (Journeys, GroupMuteFromTheMixerMutesEveryMember)
{
	JourneyHome home ("mixgroup");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "band"));
		ASSERT_TRUE (add_audio_tracks (u, 3));
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the strips of the tracks", [&] { return u.gui ([] { return mixer_strip_of ("Audio 3") && mixer_strip_of ("Audio 3")->get_mapped (); }); }));
		/* the whole strips, with their group buttons: the properties pane
		 * below them goes with the page's bottom switch */
		ASSERT_TRUE (u.click (Look::action ("Mixer/ToggleMixerProps").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the whole strips", [&] { return u.gui ([] { return !mixer_strip_of ("Audio 1")->compact () && mixer_strip_of ("Audio 1")->group_button ().get_mapped (); }); }));

		/* Audio 1 and Audio 2 selected: a click on the first's name, a
		 * Ctrl+click on the second's */
		auto slate = [] (MixerStrip& s) -> Gtk::Widget* { return s.slate_canvas (); };
		Area const a1 = u.gui ([&] { return strip_part ("Audio 1", slate); });
		Area const a2 = u.gui ([&] { return strip_part ("Audio 2", slate); });
		ASSERT_FALSE (a1.empty () || a2.empty ());
		u.click_point (a1.centre ());
		u.click_point (a2.centre (), 1, 1, "<Control>");
		ASSERT_TRUE (u.wait_until ("two strips selected", [&] {
			return u.gui ([] { return route_of ("Audio 1")->is_selected () && route_of ("Audio 2")->is_selected () && !route_of ("Audio 3")->is_selected (); });
		}));

		/* the group button: a new group for both */
		Area const g = u.gui ([&] { return strip_part ("Audio 1", [] (MixerStrip& s) -> Gtk::Widget* { return &s.group_button (); }); });
		ASSERT_FALSE (g.empty ()) << "the group button is on the screen";
		u.click_point (g.centre ());
		ASSERT_TRUE (u.click (Look::text ("New Group...")));
		ASSERT_TRUE (u.wait_for_window ("Track/bus Group"));
		ASSERT_TRUE (u.fill (Look::of<Gtk::Entry> ().in ("Track/bus Group"), "Drums"));
		/* the group shares muting but not the selection: a click on one
		 * strip selects that one alone */
		ASSERT_TRUE (u.click (Look::text ("Selection").in ("Track/bus Group")));
		ASSERT_TRUE (u.click (Look::text ("New").in ("Track/bus Group")));
		ASSERT_TRUE (u.wait_for_window_gone ("Track/bus Group"));
		ASSERT_TRUE (u.wait_until ("both tracks in the group", [&] {
			return u.gui ([] {
				VELMOR::RouteGroup* rg = route_of ("Audio 1")->route_group ();
				return rg && rg->name () == "Drums" && route_of ("Audio 2")->route_group () == rg && !route_of ("Audio 3")->route_group () && rg->is_mute () && !rg->is_select ();
			});
		}));

		/* only Audio 1 selected, "m" over the mixer */
		u.click_point (a1.centre ());
		ASSERT_TRUE (u.wait_until ("only Audio 1 selected", [&] { return u.gui ([] { return route_of ("Audio 1")->is_selected () && !route_of ("Audio 2")->is_selected (); }); }));
		ASSERT_TRUE (u.key ("m"));
		ASSERT_TRUE (u.wait_until ("the group muted", [&] {
			return u.gui ([] { return route_of ("Audio 1")->mute_control ()->get_value () > 0 && route_of ("Audio 2")->mute_control ()->get_value () > 0; });
		}));
		EXPECT_EQ (u.gui ([] { return route_of ("Audio 3")->mute_control ()->get_value (); }), 0.0) << "the track outside the group";

		/* both tracks of the group selected, Up over the mixer: each a
		 * tenth of a dB up, once (the group's sharing moves neither twice) */
		u.click_point (a2.centre (), 1, 1, "<Control>");
		ASSERT_TRUE (u.wait_until ("both tracks selected", [&] { return u.gui ([] { return route_of ("Audio 1")->is_selected () && route_of ("Audio 2")->is_selected (); }); }));
		ASSERT_TRUE (u.key ("Up"));
		ASSERT_TRUE (u.wait_until ("Audio 1 a tenth of a dB up", [&] { return u.gui ([] { return gain_of ("Audio 1") > 1.0; }); }));
		EXPECT_NEAR (u.gui ([] { return 20 * log10 (gain_of ("Audio 1")); }), 0.1, 1e-3);
		EXPECT_NEAR (u.gui ([] { return 20 * log10 (gain_of ("Audio 2")); }), 0.1, 1e-3);
		EXPECT_EQ (u.gui ([] { return gain_of ("Audio 3"); }), 1.0) << "the track outside the group";

		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "band" }, steps));

	XMLTree tree;
	ASSERT_TRUE (tree.read (home.home () + "/band/band.praxel"));
	EXPECT_EQ (saved_control (tree, "Audio 1", "mute"), 1.0);
	EXPECT_EQ (saved_control (tree, "Audio 2", "mute"), 1.0);
	EXPECT_EQ (saved_control (tree, "Audio 3", "mute"), 0.0);
	EXPECT_NEAR (20 * log10 (saved_control (tree, "Audio 1", "gaincontrol")), 0.1, 1e-3);
	EXPECT_NEAR (20 * log10 (saved_control (tree, "Audio 2", "gaincontrol")), 0.1, 1e-3);
	EXPECT_EQ (saved_control (tree, "Audio 3", "gaincontrol"), 1.0);
}

/* A click on the one selected strip in the mixer leaves the selection as it
 * is and makes the editor's mixer strip show that strip's route, also when
 * it showed another track's. */
TEST (Journeys, AClickOnTheSelectedStripShowsItInTheEditorsStrip)
{
	JourneyHome home ("edstrip");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "desk"));
		ASSERT_TRUE (add_audio_tracks (u, 2));
		auto editor_strip = [] () {
			Editor* e = dynamic_cast<Editor*> (PublicEditor::instance ());
			MixerStrip* s = e ? e->editor_mixer_strip () : nullptr;
			return s && s->route () ? s->route ()->name () : std::string ();
		};
		/* a new session shows the editor's mixer strip */
		auto strip_on = [] () {
			Glib::RefPtr<Gtk::ToggleAction> a = ActionManager::get_toggle_action ("Editor", "show-editor-mixer", false);
			return a && a->get_active ();
		};
		ASSERT_TRUE (u.wait_until ("the editor's mixer strip", [&] { return u.gui (strip_on) && !u.gui (editor_strip).empty (); }));
		/* Audio 1 alone selected, the editor's strip showing Audio 2 (as a
		 * Ctrl+click that took Audio 2 out of the selection leaves it) */
		u.gui ([] {
			program_session ()->selection ().select_stripable_and_maybe_group (route_of ("Audio 1"), VELMOR::SelectionSet, false, false);
		});
		ASSERT_TRUE (u.wait_until ("Audio 1 selected", [&] { return u.gui ([] { return route_of ("Audio 1")->is_selected () && !route_of ("Audio 2")->is_selected (); }); }));
		u.gui ([] {
			Editor* e = dynamic_cast<Editor*> (PublicEditor::instance ());
			if (TimeAxisView* tv = e->time_axis_view_from_stripable (route_of ("Audio 2"))) {
				e->set_selected_mixer_strip (*tv);
			}
		});
		ASSERT_TRUE (u.wait_until ("the editor's strip on Audio 2", [&] { return u.gui (editor_strip) == "Audio 2"; }));

		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the strips of the tracks", [&] { return u.gui ([] { return mixer_strip_of ("Audio 1") && mixer_strip_of ("Audio 1")->get_mapped (); }); }));
		Area const a1 = u.gui ([&] { return strip_part ("Audio 1", [] (MixerStrip& s) -> Gtk::Widget* { return s.slate_canvas (); }); });
		ASSERT_FALSE (a1.empty ());
		u.click_point (a1.centre ());
		ASSERT_TRUE (u.wait_until ("the editor's strip on Audio 1", [&] { return u.gui (editor_strip) == "Audio 1"; }, 5000)) << "it shows " << u.gui (editor_strip);
		EXPECT_TRUE (u.gui ([] { return route_of ("Audio 1")->is_selected () && !route_of ("Audio 2")->is_selected (); })) << "the selection as it was";
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "desk" }, steps));
}

/* The master bus's comment, written in its comment window from the master
 * strip's menu with "Show this comment on next session load" ticked, opens
 * by itself when the session is opened next, once: the box is clear then,
 * and the saved session has the option off. */
TEST (Journeys, MasterCommentOpensWithTheSessionOnceAsked)
{
	JourneyHome home ("mastercomment");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const comment = "check the limiter";
	auto editor_text = [] () {
		Gtk::TextView* v = nullptr;
		GList* top = gtk_window_list_toplevels ();
		for (GList* i = top; i; i = i->next) {
			Gtk::Window* w = Glib::wrap (GTK_WINDOW (i->data));
			if (w->get_visible () && std::string (w->get_title ()).find ("Comment Editor") != std::string::npos) {
				std::vector<Gtk::Widget*> todo { w };
				while (!todo.empty () && !v) {
					Gtk::Widget* x = todo.back ();
					todo.pop_back ();
					v = dynamic_cast<Gtk::TextView*> (x);
					if (Gtk::Container* c = dynamic_cast<Gtk::Container*> (x)) {
						for (Gtk::Widget* ch : c->get_children ()) {
							todo.push_back (ch);
						}
					}
				}
			}
		}
		g_list_free (top);
		return v ? std::string (v->get_buffer ()->get_text ()) : std::string ("(no comment window)");
	};

	Steps const writing = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "notes"));
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the master strip", [&] { return u.gui ([] { return mixer_strip_of ("Master") && mixer_strip_of ("Master")->get_mapped (); }); }));
		/* the name's menu from a right click, again where the name is then
		 * while no menu came (the scan a start makes holds the pointer while
		 * its window is up; the page just shown may still be laying out) */
		ASSERT_TRUE (the_plugin_scan_over (u));
		Look const comments = Look::text ("Comments...").kind (GTK_TYPE_MENU_ITEM);
		for (int click = 0; click < 3 && !u.shows (comments); ++click) {
			Area const slate = u.gui ([&] { return strip_part ("Master", [] (MixerStrip& s) -> Gtk::Widget* { return s.slate_canvas (); }); });
			ASSERT_FALSE (slate.empty ()) << "the master's name is on the screen";
			u.click_point (slate.centre (), 3);
			u.wait_for (comments, 4000);
		}
		ASSERT_TRUE (u.click (comments));
		ASSERT_TRUE (u.wait_for_window ("Comment Editor"));
		ASSERT_TRUE (u.type_into (Look::of<Gtk::TextView> ().in ("Comment Editor"), comment));
		ASSERT_TRUE (u.click (Look::text ("Show this comment on next session load").in ("Comment Editor")));
		ASSERT_TRUE (u.wait_until ("the comment kept, to be shown on the next load", [&] {
			return u.gui ([&] { return route_of ("Master")->comment () == comment && program_session ()->config.get_show_master_bus_comment_on_load (); });
		}));
		ASSERT_TRUE (u.close_window ("Comment Editor"));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "notes" }, writing));

	Steps const opening = [&] (User& u) {
		ASSERT_TRUE (u.wait_for_window ("Comment Editor", 20000)) << "the master's comment did not open with the session";
		EXPECT_EQ (u.gui ([&] { return editor_text (); }), comment);
		EXPECT_FALSE (u.gui ([] { return program_session ()->config.get_show_master_bus_comment_on_load (); })) << "once: the option goes off";
		ASSERT_TRUE (u.close_window ("Comment Editor"));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { home.home () + "/notes" }, opening));
	std::string const saved = test_support::read_file (home.home () + "/notes/notes.praxel");
	EXPECT_NE (saved.find (comment), std::string::npos);
	EXPECT_NE (saved.find ("name=\"show-master-bus-comment-on-load\" value=\"0\""), std::string::npos) << "the saved option is still on";
}

TEST (Journeys, StripInputButtonConnectsCaptureOne)
{
	JourneyHome home ("stripin");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const capture1 = "system:capture_1";
	std::string const shots = std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens";
	g_mkdir_with_parents (shots.c_str (), 0755);

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "take"));
		/* new tracks are fed from nowhere until connected */
		ASSERT_TRUE (u.gui ([] {
			VELMOR::Config->set_input_auto_connect (VELMOR::ManualConnect);
			return true;
		}));
		ASSERT_TRUE (add_audio_tracks (u, 1));
		ASSERT_TRUE (u.gui ([] { return !route_of ("Audio 1")->input ()->connected (); })) << "the input starts unconnected";
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		/* the whole strips: the properties pane below them goes */
		ASSERT_TRUE (u.click (Look::action ("Mixer/ToggleMixerProps").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the input button says it is unconnected", [&] {
			return u.gui ([] { return mixer_strip_of ("Audio 1") && mixer_strip_of ("Audio 1")->input_button ().get_mapped () && mixer_strip_of ("Audio 1")->input_button ().get_text () == "In: -"; });
		}));

		/* a right click on the input button: the input's routing grid */
		Area const b = u.gui ([&] { return strip_part ("Audio 1", [] (MixerStrip& s) -> Gtk::Widget* { return &s.input_button (); }); });
		ASSERT_FALSE (b.empty ());
		u.click_point (b.centre (), 3);
		ASSERT_TRUE (u.wait_for_window ("Audio 1 input"));
		ASSERT_TRUE (u.wait_until ("the grid drawn", [&] { return u.gui ([] { return input_window () && input_window ()->selector ().body ()->get_mapped (); }); }));

		/* the hardware side shown, then the cell of capture 1 */
		Area const tab = u.gui ([&] {
			IOSelector& m = input_window ()->selector ();
			int const d = m.other_list ();
			Gtk::Notebook& nb = d == m.row_index () ? m.row_notebook () : m.column_notebook ();
			for (int p = 0; p < nb.get_n_pages (); ++p) {
				Gtk::Label* l = dynamic_cast<Gtk::Label*> (nb.get_tab_label (*nb.get_nth_page (p)));
				if (l && l->get_text () == "Hardware" && nb.get_current_page () != p && l->get_mapped ()) {
					return on_screen (GTK_WIDGET (l->gobj ()));
				}
			}
			return Area ();
		});
		if (!tab.empty ()) {
			u.click_point (tab.centre ());
		}
		Area cell;
		ASSERT_TRUE (u.wait_until ("capture 1's cell on the screen", [&] {
			cell = u.gui ([&] {
				IOSelector& m = input_window ()->selector ();
				std::shared_ptr<PortGroup> other = m.visible_ports (m.other_list ());
				std::shared_ptr<VELMOR::Bundle> hw;
				int ch = -1;
				for (PortGroup::BundleRecord const* r : other ? other->bundles () : PortGroup::BundleList ()) {
					for (uint32_t i = 0; i < r->bundle->n_total (); ++i) {
						if (r->bundle->channel_ports (i).size () == 1 && r->bundle->channel_ports (i)[0] == capture1) {
							hw = r->bundle;
							ch = i;
						}
					}
				}
				if (!hw) {
					return Area ();
				}
				PortMatrixChannel const ours (route_of ("Audio 1")->input ()->bundle (), 0);
				PortMatrixChannel const theirs (hw, ch);
				PortMatrixChannel const& col = m.column_index () == m.other_list () ? theirs : ours;
				PortMatrixChannel const& row = m.row_index () == m.other_list () ? theirs : ours;
				PortMatrixGrid* g = m.body ()->grid ();
				uint32_t const s = PortMatrixComponent::grid_spacing ();
				int const x = (int) g->component_to_parent_x (g->channel_to_position (col, m.visible_columns ()) * s);
				int const y = (int) g->component_to_parent_y (g->channel_to_position (row, m.visible_rows ()) * s);
				return on_screen (GTK_WIDGET (m.body ()->gobj ()), Area { x, y, (int) s, (int) s });
			});
			return !cell.empty ();
		}));
		u.save_screen (shots + "/strip-input-grid.png");
		u.click_point (cell.centre ());
		ASSERT_TRUE (u.wait_until ("Audio 1 fed by capture 1", [&] {
			return u.gui ([&] { return route_of ("Audio 1")->input ()->nth (0)->connected_to (capture1); });
		}));
		/* the strip's button tells it */
		ASSERT_TRUE (u.wait_until ("the input button names the capture", [&] {
			return u.gui ([] { return mixer_strip_of ("Audio 1")->input_button ().get_text () != "In: -"; });
		}));
		ASSERT_TRUE (u.gui ([] {
			input_window ()->hide ();
			return true;
		}));
		u.save_screen (shots + "/strip-input-connected.png");

		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "take" }, steps));
	EXPECT_TRUE (input_connected (test_support::read_file (home.home () + "/take/take.praxel"), "Audio 1", capture1));
}

TEST (Journeys, MixerPropertiesPaneAPluginByCreatorAndAGroupMuteAreSaved)
{
	JourneyHome home ("mixprops");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const shots = std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens";
	g_mkdir_with_parents (shots.c_str (), 0755);
	std::string const eq = "QAV EQ (Stereo)";

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "desk"));
		ASSERT_TRUE (add_audio_tracks (u, 2));
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the strips of the tracks", [&] { return u.gui ([] { return mixer_strip_of ("Audio 2") && mixer_strip_of ("Audio 2")->get_mapped (); }); }));

		/* the properties pane is below the strips; a click on a strip's
		 * name shows that strip's route there */
		auto slate = [] (MixerStrip& s) -> Gtk::Widget* { return s.slate_canvas (); };
		Area const a1 = u.gui ([&] { return strip_part ("Audio 1", slate); });
		Area const a2 = u.gui ([&] { return strip_part ("Audio 2", slate); });
		ASSERT_FALSE (a1.empty () || a2.empty ());
		u.click_point (a2.centre ());
		ASSERT_TRUE (u.wait_until ("the pane showing Audio 2", [&] { return u.gui ([] { return properties_route (); }) == "Audio 2"; }))
		        << "the pane shows \"" << u.gui ([] { return properties_route (); }) << "\"";
		Area const pane = u.gui ([] { return on_screen (GTK_WIDGET (Mixer_UI::instance ()->properties_box ().gobj ())); });
		ASSERT_FALSE (pane.empty ());
		EXPECT_GT (pane.y, a2.y + a2.height) << "the pane is below the strips";
		EXPECT_GT (u.drawn_fraction (pane), 0.005) << "the pane is drawn";
		/* beside the pane the strips are compact: no group button */
		EXPECT_TRUE (u.gui ([] { return mixer_strip_of ("Audio 1")->compact () && !mixer_strip_of ("Audio 1")->group_button ().get_mapped (); }));
		u.click_point (a1.centre ());
		ASSERT_TRUE (u.wait_until ("the pane showing Audio 1", [&] { return u.gui ([] { return properties_route (); }) == "Audio 1"; }));
		/* the pane holds Audio 1's console strip: its slate and fader on
		 * the screen, drawn, and the fader Audio 1's */
		auto pane_part = [] (bool fader) {
			RoutePropertiesBox* rb = Mixer_UI::instance ()->properties_box ().route_box ();
			Gtk::Widget* w = !rb ? nullptr : fader ? (Gtk::Widget*) rb->fader () : (Gtk::Widget*) rb->slate ();
			return w && w->get_mapped () ? on_screen (GTK_WIDGET (w->gobj ())) : Area ();
		};
		ASSERT_TRUE (u.wait_until ("the route's strip in the pane", [&] { return !u.gui ([&] { return pane_part (true); }).empty (); }));
		Area const pane_slate = u.gui ([&] { return pane_part (false); });
		Area const pane_fader = u.gui ([&] { return pane_part (true); });
		ASSERT_FALSE (pane_slate.empty ());
		EXPECT_GE (pane_slate.y, pane.y) << "in the pane";
		EXPECT_GT (u.drawn_fraction (pane_fader), 0.05) << "the pane's fader is drawn";
		EXPECT_GT (u.drawn_fraction (pane_slate), 0.05) << "the pane's slate is drawn";
		EXPECT_TRUE (u.gui ([] { return Mixer_UI::instance ()->properties_box ().route_box ()->route () == route_of ("Audio 1"); }));
		EXPECT_TRUE (u.save_screen (shots + "/mixer-properties-pane.png"));

		/* Audio 1's "New Plugin" > "By Creator" > the EQ */
		/* a first start: the plug-in menus are whole once its scan is over */
		ASSERT_TRUE (the_plugin_scan_over (u));
		std::string const creator = u.gui ([&] { return menu_creator_of (eq); });
		ASSERT_FALSE (creator.empty ()) << "the EQ is not among the plug-ins found";
		Area const list = u.gui ([] {
			MixerStrip* s = mixer_strip_of ("Audio 1");
			return s ? on_screen (GTK_WIDGET (s->processor_box ()->display ().gobj ())) : Area ();
		});
		ASSERT_FALSE (list.empty ());
		u.click_point (list.at (0.5, 0.95), 3);
		ASSERT_TRUE (u.popup_entry ({ "New Plugin", "By Creator", creator, eq + " (LV2)" }));
		ASSERT_TRUE (u.wait_until ("the EQ on Audio 1", [&] {
			return u.gui ([&] {
				bool found = false;
				route_of ("Audio 1")->foreach_processor ([&] (std::weak_ptr<VELMOR::Processor> p) {
					std::shared_ptr<VELMOR::Processor> pr = p.lock ();
					found |= pr && pr->name () == eq;
				});
				return found;
			});
		}, 5000)) << "the menu added nothing";

		/* the whole strips again, with the page's bottom switch */
		ASSERT_TRUE (u.click (Look::action ("Mixer/ToggleMixerProps").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the whole strips", [&] { return u.gui ([] { return !mixer_strip_of ("Audio 1")->compact () && mixer_strip_of ("Audio 1")->group_button ().get_mapped (); }); }));
		EXPECT_TRUE (u.gui ([] { return !VELMOR_UI::theVelmorUI->tabbable_by_name ("mixer")->att_bottom_visible (); })) << "the pane went";
		EXPECT_TRUE (u.gui ([&] { return pane_part (true).empty (); })) << "its strip with it";
		EXPECT_TRUE (u.save_screen (shots + "/mixer-without-pane.png"));
		Area const w1 = u.gui ([&] { return strip_part ("Audio 1", slate); });
		Area const w2 = u.gui ([&] { return strip_part ("Audio 2", slate); });
		ASSERT_FALSE (w1.empty () || w2.empty ());

		/* both in a new group that shares muting, not the selection */
		u.click_point (w1.centre ());
		u.click_point (w2.centre (), 1, 1, "<Control>");
		ASSERT_TRUE (u.wait_until ("two strips selected", [&] { return u.gui ([] { return route_of ("Audio 1")->is_selected () && route_of ("Audio 2")->is_selected (); }); }));
		Area const g = u.gui ([&] { return strip_part ("Audio 1", [] (MixerStrip& s) -> Gtk::Widget* { return &s.group_button (); }); });
		ASSERT_FALSE (g.empty ()) << "the group button is on the screen";
		u.click_point (g.centre ());
		ASSERT_TRUE (u.click (Look::text ("New Group...")));
		ASSERT_TRUE (u.wait_for_window ("Track/bus Group"));
		ASSERT_TRUE (u.fill (Look::of<Gtk::Entry> ().in ("Track/bus Group"), "Pair"));
		ASSERT_TRUE (u.click (Look::text ("Selection").in ("Track/bus Group")));
		ASSERT_TRUE (u.click (Look::text ("New").in ("Track/bus Group")));
		ASSERT_TRUE (u.wait_for_window_gone ("Track/bus Group"));
		ASSERT_TRUE (u.wait_until ("both in the group", [&] {
			return u.gui ([] {
				VELMOR::RouteGroup* rg = route_of ("Audio 1")->route_group ();
				return rg && rg->name () == "Pair" && route_of ("Audio 2")->route_group () == rg && rg->is_mute ();
			});
		}));

		/* the mixer's mute on the one selected strip mutes the group */
		u.click_point (w1.centre ());
		ASSERT_TRUE (u.wait_until ("only Audio 1 selected", [&] { return u.gui ([] { return route_of ("Audio 1")->is_selected () && !route_of ("Audio 2")->is_selected (); }); }));
		ASSERT_TRUE (u.key ("m"));
		ASSERT_TRUE (u.wait_until ("the group muted", [&] {
			return u.gui ([] { return route_of ("Audio 1")->mute_control ()->get_value () > 0 && route_of ("Audio 2")->mute_control ()->get_value () > 0; });
		}));

		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "desk" }, steps));

	XMLTree tree;
	ASSERT_TRUE (tree.read (home.home () + "/desk/desk.praxel"));
	EXPECT_EQ (saved_control (tree, "Audio 1", "mute"), 1.0);
	EXPECT_EQ (saved_control (tree, "Audio 2", "mute"), 1.0);
	std::vector<std::string> const procs = saved_processors (tree, "Audio 1");
	EXPECT_NE (std::find (procs.begin (), procs.end (), eq), procs.end ()) << "the saved Audio 1 has no EQ";
	std::vector<std::string> const others = saved_processors (tree, "Audio 2");
	EXPECT_EQ (std::find (others.begin (), others.end (), eq), others.end ()) << "the EQ went to Audio 2 as well";
}
