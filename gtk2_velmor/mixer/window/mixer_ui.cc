#include "mixer/window/mixer_ui.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <set>

#include <gtkmm/stock.h>
#include <gtkmm/viewport.h>
#include <gtkmm/window.h>

#include "zelt/compose.h"
#include "zelt/transmitter.h"
#include "zelt/strutils.h"
#include "zelt/xml.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/control/automation_types.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/core_selection.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/panner_shell.h"
#include "velmor/mixer/mixer_scene.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"
#include "velmor/mixer/stripable.h"
#include "velmor/mixer/track.h"
#include "velmor/mixer/vca.h"
#include "velmor/mixer/vca_manager.h"
#include "velmor/plugins/preset_record.h"
#include "velmor/plugins/plugin.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/plugins/plugin_info.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/plugins/plugin_types.h"
#include "velmor/process/processor.h"
#include "velmor/backend/port.h"
#include "velmor/session/session.h"
#include "velmor/session/template_utils.h"
#include "velmor/util/utils.h"

#include "widgets/containers.h"
#include "widgets/dialogs.h"
#include "widgets/misc_widgets.h"
#include "widgets/tabbable.h"
#include "widgets/velmor_button.h"
#include "widgets/velmor_dropdown.h"
#include "widgets/velmor_icon.h"
#include "zedor2ezu/actions.h"
#include "zedor2ezu/keyboard.h"
#include "zedor2ezu/utils.h"

#include "event_loop/gui_loop.h"
#include "app_hooks/gui_shell.h"
#include "text/i18n.h"
#include "event_loop/timers.h"
#include "config/ui_config.h"
#include "utils/utils.h"
#include "editing/editor/public_editor.h"
#include "utils/utils.h"
#include "export/export_dialog.h"
#include "mixer/window/mixer_group_list.h"
#include "mixer/window/mixer_actions.h"
#include "mixer/window/mixer_fan_out.h"
#include "mixer/window/mixer_group_tabs.h"
#include "mixer/window/mixer_plugin_list.h"
#include "mixer/window/mixer_properties_pane.h"
#include "mixer/window/mixer_pane_scroller.h"
#include "mixer/window/mixer_scenes.h"
#include "mixer/window/mixer_screenshot.h"
#include "mixer/window/mixer_bus_columns.h"
#include "mixer/window/mixer_state.h"
#include "mixer/window/mixer_strip_list.h"
#include "mixer/window/mixer_strip_panes.h"
#include "mixer/window/mixer_template_list.h"
#include "plugins/selector/plugin_selector.h"
#include "plugins/processors/processor_box.h"
#include "plugins/processors/processor_selection.h"
#include "editing/context/editing_context.h"
#include "editing/context/route_processor_selection.h"
#include "mixer/window/mixer_strip.h"
#include "mixer/window/surround_strip.h"
#include "mixer/window/vca_master_strip.h"
#include "mixer/sections/praxel_monitor_strip.h"
#include "mixer/sections/praxel_surround_master.h"
#include "editing/properties/selection_properties_box.h"
#include "strips/route/control_slave_ui.h"
#include "strips/buses/foldback_strip.h"
#include "strips/buses/monitor_section.h"
#include "strips/console/praxel_spill_slate.h"
#include "strips/console/praxel_vca_strips.h"

using namespace VELMOR;
using VelmorWidgets::VelmorButton;
using VelmorWidgets::VelmorScalingSpacer;
using ZELT::string_compose;

using ZELT::invalidator;

namespace {

Mixer_UI* the_mixer = 0;

bool
is_mixer_route (std::shared_ptr<Route> const& r)
{
	PresentationInfo::Flag const f = r->presentation_info ().flags ();
	return !(f & (PresentationInfo::MonitorOut | PresentationInfo::Auditioner | PresentationInfo::FoldbackBus | PresentationInfo::SurroundMaster));
}

} // namespace

Mixer_UI*
Mixer_UI::instance ()
{
	if (!the_mixer) {
		the_mixer = new Mixer_UI;
	} else if (the_mixer->_strips_pending) {
		the_mixer->make_pending_strips ();
	}
	return the_mixer;
}

Mixer_UI*
Mixer_UI::instance_without_strips ()
{
	if (!the_mixer) {
		the_mixer = new Mixer_UI;
	}
	return the_mixer;
}

namespace {

/* the mixer's strips, found for its selection */
class MixerStripFinder : public AxisViewProvider
{
public:
	explicit MixerStripFinder (Mixer_UI& m) : _mixer (m) {}
	AxisView* axis_view_by_stripable (std::shared_ptr<Stripable> s) const override { return _mixer.axis_view_by_stripable (s); }
	AxisView* axis_view_by_control (std::shared_ptr<AutomationControl>) const override { return nullptr; }

private:
	Mixer_UI& _mixer;
};

} // namespace
void
Mixer_UI::make_pending_strips ()
{
	if (!_strips_pending) {
		return;
	}
	_strips_pending = false;
	if (!_session) {
		return;
	}
	/* views of a session change nothing in it: one opened clean stays
	 * clean when its strips come later, as it does when they come while
	 * it opens */
	const bool was_clean = !_session->dirty ();
	StripableList sl;
	_session->get_stripables (sl, PresentationInfo::Flag (PresentationInfo::AllRoutes | PresentationInfo::VCA));
	add_stripables (sl);
	if (was_clean) {
		_session->set_clean ();
	}
	/* the panes were laid out without them: the next layout shares the
	 * room out again */
	_strip_pane_width = -1;
	queue_fit_strips ();
	_contents.queue_resize ();
}

Mixer_UI::Mixer_UI ()
	: _visible (0xff) /* every section kind shown */
	, _strip_width (UIConfiguration::instance ().get_default_narrow_ms () ? Narrow : Wide)
	, _show_vca_pane (true)
	, _show_praxel_pane (true)
	, _show_mixer_list (true)
	, _entered_strip (0)
	, _fitting_strip_elems (8)
	, _spilling (false)
	, _foldback_strip (0)
	, _last_height (-1)
	, _strip_pane (true)
{
	PraxelMessageReflector::MMRSignalReflector.connect_same_thread (
	        _reflector, [this] (ZELT::ID id, PraxelMessageReflector::MMRSignal m, std::string t) { HandleMMRSignal (id, m, t); });
	/* a VCA's strip goes by itself (on the next idle pass) when its VCA goes */
	VCAMasterStrip::CatchDeletion.connect_same_thread (_vca_strip_gone, [this] (VCAMasterStrip* vs) {
		for (VcaColumn& v : _vca_columns) {
			if (v.strip == vs) {
				v.strip = nullptr;
			}
		}
	});
	_strip_finder.reset (new MixerStripFinder (*this));
	_selection.reset (new RouteProcessorSelection (*this, *_strip_finder));
	_monitor_section.reset (new MonitorSection);
	/* the engine asks for a fan-out (a new instrument with many outputs) */
	Route::FanOut.connect (_fan_out, invalidator (*this), [this] (std::shared_ptr<Route> r, bool) { fan_out (r, false, true); }, gui_loop ());
	_actions.reset (new MixerActions (*this));
	_scroller.reset (new MixerPaneScroller (*this));
	_panes.reset (new MixerStripPanes (*this));
	_bus_columns.reset (new MixerBusColumns (*this));
	_strip_list.reset (new MixerStripList (*this));
	_properties.reset (new MixerPropertiesPane (*this));
	build_window ();
	/* shown: the session's strips are made now when they were not yet */
	_contents.signal_map ().connect ([this] () { make_pending_strips (); });
	_actions->register_actions ();
	/* the pane toggles, "MON" among them, work through their actions */
	struct P {
		char const* text;
		char const* action;
		int corners;
	} const panes[] = { { "BUS", "TogglePraxelPane", 2 }, { "-", "ToggleVCAPane", 3 }, { "MON", "ToggleMonitorSection", 1 } };
	for (P const& p : panes) {
		/* flat, in a row of rounded ends: BUS to the left, MON to the right */
		VelmorButton* b = Gtk::manage (new VelmorButton (p.text, VelmorButton::default_elements, true));
		b->set_tweaks (VelmorButton::ForceFlat);
		b->set_corner_mask (p.corners);
		b->set_corner_radius (5);
		b->set_name ("visual toolbar button");
		b->set_layout_font (UIConfiguration::instance ().get_smaller_font ());
		if (Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Mixer", p.action, false)) {
			b->set_related_action (a);
		}
		_pane_toggles.pack_start (*b, true, true);
		if (std::string (p.action) == "ToggleVCAPane") {
			_vca_pane_toggle = b;
		}
		if (std::string (p.action) == "ToggleMonitorSection") {
			_mon_button = b;
			b->signal_button_release_event ().connect (sigc::mem_fun (*_bus_columns, &MixerBusColumns::mon_button_press), false);
		}
	}
	_pane_toggles.show_all ();
	if (Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Mixer", "ToggleFoldbackStrip", false)) {
		a->set_sensitive (false);
	}
	/* the monitor section's floating window where the user left it */
	if (XMLNode* ms = GUIShell::tearoff_settings ? GUIShell::tearoff_settings (X_("monitor-section")) : nullptr) {
		_monitor_section->tearoff ().set_state (*ms);
	}
	ExportDialog::MixerScreenshot = [] (std::string const& path) { return Mixer_UI::instance ()->screenshot (path); };
}

Mixer_UI::~Mixer_UI ()
{
	_fast_update.disconnect ();
	_fit_idle.disconnect ();
	_ui_option_connection.disconnect ();
	monitor_section_detached ();
	for (sigc::connection& c : _tearoff_connections) {
		c.disconnect ();
	}
	clear_strips ();
	if (_properties_scroller.get_parent ()) {
		_properties_scroller.get_parent ()->remove (_properties_scroller);
	}
	_properties_row.remove (*_properties_box);
	delete _properties_box;
	_properties_box = nullptr;
	if (the_mixer == this) {
		the_mixer = 0;
	}
}

void
Mixer_UI::build_window ()
{
	_contents.set_name ("MixerWindow");
	_contents.signal_size_allocate ().connect (sigc::mem_fun (*this, &Mixer_UI::mixer_size_allocate));
	/* the default width of strips, changed in the preferences: every strip
	 * takes it as its own; new strips start with the mixer's width */
	_ui_option_connection = UIConfiguration::instance ().ParameterChanged.connect ([this] (std::string const& p) {
		if (p == "default-narrow_ms") {
			Width const w = UIConfiguration::instance ().get_default_narrow_ms () ? Narrow : Wide;
			for (MixerStrip* ms : _strips) {
				ms->set_width_enum (w, ms);
			}
		} else if (p == "praxel-strip-scale") {
			for (VcaColumn const& v : _vca_columns) {
				if (v.strip) {
					v.strip->apply_strip_scale ();
				}
			}
		}
	});

	/* the twelve scenes */
	_scenes.reset (new MixerScenes (*this));

	/* the route groups: shown or not, and their names */
	_groups.reset (new MixerGroupList (*this));

	/* the route templates, to apply to strips or drag onto a processor list */
	_templates.reset (new MixerTemplateList (*this));

	/* the plug-in list: favourites and the others */
	_plugins.reset (new MixerPluginList (*this));

	/* the pages are chosen by the two choosers above them, not by tabs */
	_sidebar_pager_1 = Gtk::manage (new VelmorWidgets::MetaButton);
	_sidebar_pager_2 = Gtk::manage (new VelmorWidgets::MetaButton);
	/* they share the sidebar's width, too narrow for the pages' texts ("Track
	 * & Bus Visibility"): they show each page by its item's short name, the
	 * text staying in their menus */
	_sidebar_pager_1->set_label_by_name (true);
	_sidebar_pager_2->set_label_by_name (true);
	_sidebar_pages.append_page (_plugins->page (), _("Plugins"));
	struct PluginItem {
		char const* name;
		char const* text;
		PluginListMode mode;
	} const plugin_items[] = {
		{ _("Favorite"), _("Favorite Plugins"), FavoritePlugins },
		{ _("Recent"), _("Recently Used Plugins"), RecentPlugins },
		{ _("Top-10"), _("Top-10 Plugins"), TopTenPlugins },
		{ _("Search"), _("Search All Plugins"), SearchAllPlugins },
	};
	for (VelmorWidgets::MetaButton* pager : { _sidebar_pager_1, _sidebar_pager_2 }) {
		for (PluginItem const& i : plugin_items) {
			PluginListMode const m = i.mode;
			pager->add_item (i.name, i.text, [this, m] () {
				_sidebar_pages.set_current_page (0);
				set_plugin_list_mode (m);
				update_sidebar_pagers (0);
			});
		}
	}
	add_sidebar_page (_("Tracks"), _("Track & Bus Visibility"), _strip_list->page ());
	add_sidebar_page (_("Groups"), _("Track & Bus Groups"), _groups->page ());
	add_sidebar_page (_("Strip FX"), _("Channel Strip / Track Templates"), _templates->page ());
	_sidebar_pager_2->set_index (4);
	_sidebar_pages.set_show_tabs (false);
	_sidebar_pages.set_scrollable (true);
	_sidebar_pages.popup_disable ();
	_sidebar_pages.signal_switch_page ().connect ([this] (GtkNotebookPage*, guint page) { update_sidebar_pagers (page); });
	{
		Gtk::HBox* pagers = Gtk::manage (new Gtk::HBox (true, 3));
		for (VelmorWidgets::MetaButton* pager : { _sidebar_pager_1, _sidebar_pager_2 }) {
			pager->set_name ("tab button");
			pagers->pack_start (*pager, true, true);
		}
		_sidebar.pack_start (*pagers, false, false, 2);
	}
	Session::RouteTemplatesChanged.connect (_templates_changed, invalidator (*this), [this] () { strip_templates_changed (); }, gui_loop ());
	strip_templates_changed ();
	refill_favorite_plugins ();
	_sidebar.pack_start (_sidebar_pages, true, true);
	_sidebar.pack_start (_scenes->frame (), false, false, 6);
	_sidebar.set_size_request (230, -1);

	/* the strips, then the mix busses; the VCAs */
	_panes->build ();

	_master_column.pack_start (_pane_toggles, false, false);
	_master_column.pack_start (_master_strip_box, true, true);
	_master_column.pack_start (_master_spacer, false, false);
	{
		/* the strips' pane ends in a horizontal scroll bar: the columns
		 * beside it end in a spacer about as high, so that their strips end
		 * where the strips do (a scroll bar asks for a few pixels of
		 * spacing and frame more than the bar is high) */
		Gtk::Window probe;
		Gtk::ScrolledWindow scroller;
		Gtk::EventBox nothing;
		scroller.set_policy (Gtk::POLICY_ALWAYS, Gtk::POLICY_NEVER);
		scroller.add (nothing);
		probe.add (scroller);
		scroller.show_all ();
		int const h = scroller.size_request ().height;
		for (VelmorScalingSpacer* s : { &_master_spacer, &_monitor_spacer, &_surround_spacer }) {
			s->set_size_request (-1, h > 4 ? h - 4 : h);
			/* shown by the bottom pane's rule only, not by a window's show_all */
			s->set_no_show_all (true);
		}
	}
	{
		VelmorButton* title = MixerStripPanes::make_caption (_("Monitor"), 2, 5);
		_monitor_column.pack_start (*title, false, false);
		_monitor_column.pack_start (_monitor_section_box, true, true);
		_monitor_column.pack_start (_monitor_spacer, false, false);
		title->show ();
		/* shown by its own rule, not with the window */
		_monitor_column.set_no_show_all (true);
	}

	/* the selected strip's route below the strips (the page's bottom side) */
	_properties->build ();

	_contents.pack_start (_sidebar, false, false);
	_contents.pack_start (_strip_pane, true, true);
	_contents.pack_start (_vca_pane, false, false);
	/* the foldback strip at the edge of the strip area, after the VCAs */
	_contents.pack_start (_foldback_box, false, false);
	_contents.pack_start (_master_column, false, false);
	_contents.pack_start (_monitor_column, false, false);
	_contents.pack_start (_surround_column, false, false);
	/* below the surround strip, which is packed at the column's end */
	_surround_column.pack_end (_surround_spacer, false, false);
	_contents.show_all ();
	showhide_bottom_spacers (!_show_mixer_props);
	/* the strip list first (a page is chosen once it is shown) */
	_sidebar_pages.set_current_page (1);
	/* the mix-bus slots and the VCA pane show by their own rules, not
	 * with the window */
	for (int i = 0; i < 12; ++i) {
		_praxel_slots[i].hide ();
		_praxel_slots[i].set_no_show_all (true);
	}
	_vca_pane.set_no_show_all (true);
	_monitor_column.hide ();
	_surround_column.hide ();
	sync_vca_pane ();
	update_scene_buttons ();
}

/* ---------------------------------------------------------------- properties pane */

void
Mixer_UI::toggle_mixer_props () { _properties->toggle (); }

void
Mixer_UI::showhide_bottom_spacers (bool yn)
{
	for (VelmorScalingSpacer* s : { &_master_spacer, &_monitor_spacer, &_surround_spacer }) {
		s->set_visible (yn);
	}
}
bool
Mixer_UI::properties_pane_shown () const { return _properties->shown (); }

/* ---------------------------------------------------------------- session */

void
Mixer_UI::set_session (Session* s)
{
	if (s == _session) {
		return;
	}
	if (_session) {
		unbind_session ();
	}
	SessionHandlePtr::set_session (s);
	_group_tabs->set_session (s);
	_properties_box->set_session (s);
	if (_plugin_selector) {
		_plugin_selector->set_session (s);
	}
	if (!s) {
		/* no favourites' presets, no order of theirs to save while none
		 * is bound */
		_plugins->clear ();
		_selection->clear ();
		parameter_changed ("show-group-tabs");
		return;
	}
	/* a session without a saved mixer state gets the mixer's defaults, not
	 * what the session before left */
	if (XMLNode* n = s->instant_xml ("Mixer")) {
		set_state (*n, 0);
	} else {
		set_state (XMLNode ("Mixer"), 0);
	}
	_monitor_section->use_others_actions ();
	_monitor_section->set_session (s);
	/* the surround master toggle: usable with a renderer, on with its route */
	if (Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Mixer", "ToggleSurroundMaster", false)) {
		t->set_sensitive (s->zephal_barrier ());
		t->set_active ((bool) s->surround_master ());
	}
	if (Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Main", "SurroundExport", false)) {
		/* (the renderer is looked for only with a surround master to export) */
		a->set_sensitive (s->surround_master () && s->zephal_export_barrier ());
	}
	/* the strips are made when the mixer is shown (or asked for): a session
	 * opened while the mixer waits out of sight in a shown window (another
	 * page of the main window is in front) costs none of them until then */
	Gtk::Widget* top = _contents.get_toplevel ();
	if (!_contents.get_mapped () && top && top->get_is_toplevel () && top->get_visible ()) {
		_strips_pending = true;
	} else {
		StripableList sl;
		s->get_stripables (sl, PresentationInfo::Flag (PresentationInfo::AllRoutes | PresentationInfo::VCA));
		add_stripables (sl);
	}

	/* the lists come by reference: they are copied where they are sent, and
	 * the strips are made in the GUI thread */
	ZELT::EventLoop* loop = gui_loop ();
	s->RouteAdded.connect_same_thread (_session_connections, [this, loop] (RouteList& rl) {
		StripableList sl (rl.begin (), rl.end ());
		if (ZELT::EventLoop::get_event_loop_for_thread () == loop) {
			add_stripables (sl);
		} else {
			loop->call_slot (invalidator (*this), [this, sl] () { add_stripables (sl); });
		}
	});
	s->vca_manager ().VCAAdded.connect_same_thread (_session_connections, [this, loop] (VCAList& vl) {
		StripableList sl (vl.begin (), vl.end ());
		if (ZELT::EventLoop::get_event_loop_for_thread () == loop) {
			add_stripables (sl);
		} else {
			loop->call_slot (invalidator (*this), [this, sl] () { add_stripables (sl); });
		}
	});
	/* Whether a new selection scrolls the mixer to its first strip is
	 * decided as it is made, not when the change reaches the mixer later:
	 * a click on a strip scrolls to the clicked strip itself, and the
	 * editor's bulk selections (all tracks) do not scroll. */
	PresentationInfo::Change.connect_same_thread (_session_connections, [this, s, loop] (ZELT::PropertyChange const& pc) {
		bool const here = ZELT::EventLoop::get_event_loop_for_thread () == loop;
		bool scroll = true;
		if (here && pc.contains (Properties::selected)) {
			PublicEditor* e = PublicEditor::instance ();
			scroll = !_selecting_by_click && !(e && e->selection_change_without_scroll ());
		}
		loop->call_slot (invalidator (*this), [this, s, pc, scroll] () {
			if (_session != s) {
				return;
			}
			if (pc.contains (Properties::order) || pc.contains (Properties::hidden)) {
				sync_treeview_from_presentation_info (pc);
			}
			if (pc.contains (Properties::selected)) {
				selection_changed (scroll);
			}
		});
	});
	_bus_columns->connect_session (*s, _session_connections);
	auto tabs = [this] () { _group_tabs->set_dirty (); };
	s->RouteGroupAdded.connect (_session_connections, invalidator (*this), [this] (RouteGroup*) { route_groups_changed (); }, gui_loop ());
	s->RouteGroupRemoved.connect (_session_connections, invalidator (*this), [this] () { route_groups_changed (); }, gui_loop ());
	s->RouteGroupsReordered.connect (_session_connections, invalidator (*this), [this] () { route_groups_changed (); }, gui_loop ());
	s->RouteGroupPropertyChanged.connect (_session_connections, invalidator (*this), [this] (RouteGroup*) { route_groups_changed (); }, gui_loop ());
	route_groups_changed ();
	s->RouteAddedToRouteGroup.connect (_session_connections, invalidator (*this), [tabs] (RouteGroup*, std::weak_ptr<Route>) { tabs (); }, gui_loop ());
	s->RouteRemovedFromRouteGroup.connect (_session_connections, invalidator (*this), [tabs] (RouteGroup*, std::weak_ptr<Route>) { tabs (); }, gui_loop ());
	s->RouteGroupPropertyChanged.connect (_session_connections, invalidator (*this), [tabs] (RouteGroup*) { tabs (); }, gui_loop ());
	s->RouteGroupRemoved.connect (_session_connections, invalidator (*this), tabs, gui_loop ());
	MixerScene::Change.connect (_session_connections, invalidator (*this), [this] () { update_scene_buttons (); }, gui_loop ());
	/* a renamed group: the strips' group buttons */
	s->RouteGroupPropertyChanged.connect (_session_connections, invalidator (*this), [this] (RouteGroup*) {
		for (MixerStrip* ms : _strips) {
			ms->route_group_changed ();
		}
	}, gui_loop ());
	s->DirtyChanged.connect (_session_connections, invalidator (*this), [this] () { update_title (); }, gui_loop ());
	s->StateSaved.connect (_session_connections, invalidator (*this), [this] (std::string) { update_title (); }, gui_loop ());
	s->config.ParameterChanged.connect (_session_connections, invalidator (*this), [this] (std::string const& p) { parameter_changed (p); }, gui_loop ());
	parameter_changed ("show-group-tabs");
	update_title ();
	_fast_update = Timers::super_rapid_connect (sigc::mem_fun (*this, &Mixer_UI::fast_update_strips));
	update_scene_buttons ();
	/* the favourites' presets come with a session */
	refill_favorite_plugins ();
	/* a mixer whose window was up when the session was saved comes up with it */
	if (VelmorWidgets::Tabbable* page = MixerState::page ()) {
		if (MixerState::remembered_visible () && !page->visible ()) {
			page->make_visible ();
		}
	}
}

void
Mixer_UI::selection_changed (bool scroll)
{
	_selection->presentation_info_changed (ZELT::PropertyChange (Properties::selected));
	if (!scroll || _selection->axes ().empty ()) {
		return;
	}
	if (std::shared_ptr<Stripable> st = (*_selection->axes ().begin ())->stripable ()) {
		move_stripable_into_view (st);
	}
}

void
Mixer_UI::parameter_changed (std::string const& p)
{
	if (p == "show-group-tabs") {
		/* the session's choice; without a session they show */
		_group_tabs->set_visible (!_session || _session->config.get_show_group_tabs ());
	}
}

void
Mixer_UI::session_going_away ()
{
	unbind_session ();
	SessionHandlePtr::session_going_away ();
	parameter_changed ("show-group-tabs");
	update_scene_buttons ();
	update_title ();
}

void
Mixer_UI::unbind_session ()
{
	_strips_pending = false;
	_session_connections.drop_connections ();
	_stripable_connections.drop_connections ();
	_monitor_gone.disconnect ();
	_fast_update.disconnect ();
	show_spill (std::shared_ptr<Stripable> ());
	/* the monitor section lets go of the closing session's monitor bus */
	_monitor_section->tearoff ().hide_visible ();
	_monitor_section->set_session (nullptr);
	monitor_section_detached ();
	clear_strips ();
	_groups->clear ();
	for (char const* n : { "ToggleSurroundMaster", "ToggleFoldbackStrip" }) {
		if (Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Mixer", n, false)) {
			a->set_sensitive (false);
		}
	}
	/* nothing to export without a session (the surround strip, going with
	 * the session, leaves the action as it was) */
	if (Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Main", "SurroundExport", false)) {
		a->set_sensitive (false);
	}
}

void
Mixer_UI::forget_selected_strips ()
{
	/* the selection lets go of every strip; the session's selection stays */
	_finding_no_strips = true;
	_selection->presentation_info_changed (ZELT::PropertyChange (Properties::selected));
	_finding_no_strips = false;
}

AxisView*
Mixer_UI::axis_view_by_stripable (std::shared_ptr<Stripable> s) const
{
	if (!s || _finding_no_strips) {
		return nullptr;
	}
	if (std::shared_ptr<Route> r = std::dynamic_pointer_cast<Route> (s)) {
		return strip_by_route (r);
	}
	if (std::shared_ptr<VCA> v = std::dynamic_pointer_cast<VCA> (s)) {
		return vca_strip (v);
	}
	return nullptr;
}

ProcessorSelection&
Mixer_UI::processor_selection () { return *_selection; }

void
Mixer_UI::clear_strips ()
{
	forget_selected_strips ();
	_strip_list->clear ();
	std::list<MixerStrip*> strips;
	strips.swap (_strips);
	for (MixerStrip* ms : strips) {
		if (ms->get_parent ()) {
			ms->get_parent ()->remove (*ms);
		}
		delete ms;
	}
	_bus_columns->clear ();
	std::list<VcaColumn> columns;
	columns.swap (_vca_columns);
	for (VcaColumn& v : columns) {
		_vca_packer.remove (*v.box);
		if (VCAMasterStrip* vs = v.strip) {
			v.box->remove (*vs);
			delete vs;
		}
		delete v.box;
	}
	for (int i = 0; i < 12; ++i) {
		_praxel_slots[i].hide ();
	}
	sync_vca_pane ();
	_entered_strip = 0;
}

void
Mixer_UI::add_stripables (StripableList sl)
{
	if (_strips_pending) {
		/* made with all the others */
		return;
	}
	sl.sort (Stripable::Sorter (false));
	for (std::shared_ptr<Stripable> const& s : sl) {
		if (std::shared_ptr<VCA> vca = std::dynamic_pointer_cast<VCA> (s)) {
			add_vca (vca);
		} else if (std::shared_ptr<Route> r = std::dynamic_pointer_cast<Route> (s)) {
			if (r->is_foldbackbus ()) {
				_bus_columns->add_foldback (r);
				continue;
			}
			if (r->is_surround_master () || r->is_monitor ()) {
				set_special_route (r);
				continue;
			}
			if (!is_mixer_route (r) || strip_by_route (r)) {
				continue;
			}
			try {
				MixerStrip* ms = new MixerStrip (*this, _session, r, true);
				ms->set_selected (r->is_selected ());
				ms->set_on_screen (_strips_on_screen);
				_strips.push_back (ms);
				if (ms->width_owner () != ms) {
					ms->set_width_enum (_strip_width, this);
				}
				ms->StripWidthChanged.connect ([this] () { _contents.queue_resize (); });
				if (r->is_master ()) {
					_master_strip_box.add (*ms);
					ms->show ();
				} else {
					uint32_t const n = r->praxel_bus_number ();
					if (n >= 1 && n <= 12) {
						_praxel_slots[n - 1].add (*ms);
						_praxel_slots[n - 1].show ();
						ms->show ();
					}
				}
			} catch (std::exception& e) {
				ZELT::error << string_compose (_("Error adding GUI elements for new tracks/busses %1"), e.what ()) << endmsg;
				break;
			}
		} else {
			continue;
		}
		if (!s->is_master ()) {
			_strip_list->append (s);
		}
		std::weak_ptr<Stripable> ws (s);
		s->PropertyChanged.connect (_stripable_connections, invalidator (*this), [this, ws] (ZELT::PropertyChange const& pc) { _strip_list->stripable_property_changed (ws, pc); }, gui_loop ());
		s->presentation_info ().PropertyChanged.connect (_stripable_connections, invalidator (*this), [this, ws] (ZELT::PropertyChange const& pc) { _strip_list->stripable_property_changed (ws, pc); }, gui_loop ());
		Stripable* const raw = s.get ();
		s->DropReferences.connect (_stripable_connections, invalidator (*this), [this, raw] () {
			/* the row and VCA column of a stripable that goes */
			_strip_list->forget (raw);
			remove_vca_column (raw);
			redisplay_track_list ();
		}, gui_loop ());
	}
	/* re-sorts and re-packs the strips */
	sync_treeview_from_presentation_info (ZELT::PropertyChange (Properties::order));
	sync_rui_visibility ();
	/* room for up to four mix busses, the pane scrolls to the others */
	int const busses = praxel_bus_count ();
	float const scale = (float) UIConfiguration::instance ().get_praxel_strip_scale ();
	_praxel_scroller.set_size_request ((int) (std::min (busses, 4) * 104 * scale) + 4, -1);
	sync_praxel_pane ();
	/* new strips of selected stripables show as selected */
	_selection->presentation_info_changed (ZELT::PropertyChange (Properties::selected));
}

/* ------------------------------------------- monitor, foldback, surround */

void
Mixer_UI::route_groups_changed () { _groups->refill (); }
void
Mixer_UI::route_group_row_deleted () { _groups->row_deleted (); }
bool
Mixer_UI::group_display_button_press (GdkEventButton* ev) { return _groups->button_press (ev); }
void
Mixer_UI::activate_all_route_groups () { _groups->activate_all (); }
void
Mixer_UI::disable_all_route_groups () { _groups->disable_all (); }
void
Mixer_UI::remove_selected_route_group () { _groups->remove_selected (); }
void
Mixer_UI::set_group_shown (RouteGroup* g, bool yn) { _groups->set_shown (g, yn); }
Gtk::TreeView&
Mixer_UI::group_list () { return _groups->view (); }
void
Mixer_UI::set_plugin_list_mode (PluginListMode m) { _plugins->set_mode (m); }

Mixer_UI::PluginListMode
Mixer_UI::plugin_list_mode () const
{
	return _plugins->mode ();
}

void
Mixer_UI::refill_favorite_plugins () { _plugins->refill (); }
Gtk::TreeView&
Mixer_UI::plugin_list () { return _plugins->view (); }
Gtk::Menu*
Mixer_UI::plugin_list_menu () const { return _plugins->menu (); }
Gtk::Entry&
Mixer_UI::plugin_search_entry () { return _plugins->search_entry (); }
bool
Mixer_UI::favorite_dropped (std::string const& text) { return _plugins->favorite_dropped (text); }
int
Mixer_UI::instruments_dropped (std::string const& text) { return _plugins->instruments_dropped (text); }
void
Mixer_UI::save_plugin_order_file () { _plugins->save_order_file (); }
void
Mixer_UI::add_favorite_processor (std::shared_ptr<PluginInfo> pi, ProcessorPosition where) { _plugins->add_processor (pi, where, Plugin::PresetRecord ()); }
void
Mixer_UI::add_favorite_processor (std::shared_ptr<PluginInfo> pi, ProcessorPosition where, Plugin::PresetRecord const& preset) { _plugins->add_processor (pi, where, preset); }
void
Mixer_UI::delete_preset (std::shared_ptr<PluginInfo> pi, Plugin::PresetRecord const& pr) { _plugins->delete_preset (pi, pr); }
void
Mixer_UI::strip_templates_changed () { _templates->refill (); }
bool
Mixer_UI::apply_strip_template (std::string const& path) { return _templates->apply (path); }
Gtk::TreeView&
Mixer_UI::template_list () { return _templates->view (); }
void
Mixer_UI::set_sidebar_page (int n) { _sidebar_pages.set_current_page (n); }

void
Mixer_UI::add_sidebar_page (std::string const& name, std::string const& tip, Gtk::Widget& page)
{
	int const n = _sidebar_pages.append_page (page, tip);
	for (VelmorWidgets::MetaButton* pager : { _sidebar_pager_1, _sidebar_pager_2 }) {
		pager->add_item (name, tip, [this, n] () {
			_sidebar_pages.set_current_page (n);
			update_sidebar_pagers (n);
		});
	}
}

void
Mixer_UI::update_sidebar_pagers (unsigned int page)
{
	if (!_sidebar_pager_1 || !_sidebar_pager_2) {
		return;
	}
	std::string marker;
	if (page != 0) {
		if (Gtk::Widget* w = _sidebar_pages.get_nth_page (page)) {
			marker = _sidebar_pages.get_tab_label_text (*w);
		}
	} else {
		switch (plugin_list_mode ()) {
		case FavoritePlugins: marker = _("Favorite Plugins"); break;
		case RecentPlugins: marker = _("Recently Used Plugins"); break;
		case TopTenPlugins: marker = _("Top-10 Plugins"); break;
		case SearchAllPlugins: marker = _("Search All Plugins"); break;
		}
	}
	_sidebar_pager_1->set_active (marker);
	_sidebar_pager_2->set_active (marker);
}

void
Mixer_UI::remove_strip (MixerStrip* ms)
{
	std::list<MixerStrip*>::iterator i = std::find (_strips.begin (), _strips.end (), ms);
	if (i == _strips.end ()) {
		return;
	}
	_strips.erase (i);
	if (_entered_strip == ms) {
		_entered_strip = 0;
	}
	/* the selection no longer holds the strip that goes */
	_selection->presentation_info_changed (ZELT::PropertyChange (Properties::selected));
	if (ms->get_parent ()) {
		ms->get_parent ()->remove (*ms);
	}
	/* the route is going: the strip goes once the engine's notification is done */
	Glib::signal_idle ().connect_once ([ms] () { delete ms; });
	redisplay_track_list ();
}

MixerStrip*
Mixer_UI::strip_by_route (std::shared_ptr<Route> r) const
{
	if (!r) {
		return 0;
	}
	for (MixerStrip* ms : _strips) {
		if (ms->route () == r) {
			return ms;
		}
	}
	return 0;
}

void
Mixer_UI::set_strip_width (Width w, bool save)
{
	_strip_width = w;
	for (MixerStrip* ms : _strips) {
		ms->set_width_enum (w, save ? (void*) ms : (void*) this);
	}
}

/* ---------------------------------------------------------------- elements */

float
Mixer_UI::num_allowed_strip_elems () const
{
	int const o = UIConfiguration::instance ().get_praxel_num_strip_elems ();
	return o != 0 ? std::min ((float) o, _fitting_strip_elems) : _fitting_strip_elems;
}

void
Mixer_UI::switch_strip_elem (int e, bool on, bool third)
{
	if (e < 0 || e > 7) {
		return;
	}
	/* no immersive panning without a surround master */
	if (e == ElemSrnd && _session && !_session->surround_master ()) {
		if (third) {
			_visible &= ~(uint64_t (1) << e);
			return;
		}
		on = false;
	}
	if (third && !on) {
		_visible &= ~(uint64_t (1) << e);
		return;
	}
	if (on) {
		_visible |= (uint64_t (1) << e);
	} else {
		_visible &= ~(uint64_t (1) << e);
	}
	/* what does not fit goes, the highest element first */
	float excess = 0;
	for (int b = 0; b < 8; ++b) {
		excess += (_visible & (uint64_t (1) << b)) ? 1 : 0;
	}
	excess -= num_allowed_strip_elems ();
	for (int b = 7; b >= 0 && excess > 0; --b) {
		if ((_visible & (uint64_t (1) << b)) && b != e) {
			_visible &= ~(uint64_t (1) << b);
			excess -= 1;
		}
	}
	sync_rui_visibility ();
}

void
Mixer_UI::mixer_size_allocate (Gtk::Allocation& a)
{
	if (a.get_height () == _last_height) {
		return;
	}
	_last_height = a.get_height ();
	float const s = (float) UIConfiguration::instance ().get_praxel_strip_scale ();
	double const room = (double) (a.get_height () - 320) - 386.0 * s;
	_fitting_strip_elems = std::max (1.f, (float) (room - 55.f * s) / (267.f * s));
	for (int e = 0; e < 8; ++e) {
		if (_visible & (uint64_t (1) << e)) {
			switch_strip_elem (e, true, false);
		}
	}
}

void
Mixer_UI::toggle_strip_elem (int e) { switch_strip_elem (e, !(_visible & (uint64_t (1) << e)), false); }

void
Mixer_UI::sync_rui_visibility ()
{
	PraxelMessageReflector::MMRSignalReflector (ZELT::ID (), PraxelMessageReflector::SyncStripVisibility, std::string ());
	queue_fit_strips ();
}

void
Mixer_UI::tabbable_state_change (VelmorWidgets::Tabbable&)
{
	sync_rui_visibility ();
}

void
Mixer_UI::HandleMMRSignal (ZELT::ID, PraxelMessageReflector::MMRSignal m, std::string)
{
	int const e = PraxelMessageReflector::strip_element_for (m);
	if (e < 0) {
		return;
	}
	toggle_strip_elem (e);
}

/* ---------------------------------------------------------------- spill */

void
Mixer_UI::show_spill (std::shared_ptr<Stripable> s)
{
	/* the spilled one may be gone already: its spill still ends */
	if (s == _spilled.lock () && (s || !_spilling)) {
		return;
	}
	_spilled = s;
	_spilling = (bool) s;
	_spill_gone.disconnect ();
	if (s) {
		s->DropReferences.connect (_spill_gone, invalidator (*this), [this] () { show_spill (std::shared_ptr<Stripable> ()); }, gui_loop ());
	}
	signal_spill_change (s);
	redisplay_track_list ();
}

bool
Mixer_UI::showing_spill_for (std::shared_ptr<Stripable> s) const
{
	std::shared_ptr<Stripable> now = _spilled.lock ();
	return now ? now == s : !s;
}

/* ---------------------------------------------------------------- state */

/* ---------------------------------------------------------------- selection and actions */

std::vector<MixerStrip*>
Mixer_UI::targets () const
{
	/* the selected strips only, in the mixer's order: a strip under the
	 * pointer is no target */
	std::vector<MixerStrip*> v;
	for (MixerStrip* ms : _strips) {
		if (_selection->selected (ms)) {
			v.push_back (ms);
		}
	}
	return v;
}

void
Mixer_UI::solo_action () { _actions->solo (); }
void
Mixer_UI::mute_action () { _actions->mute (); }
void
Mixer_UI::rec_enable_action () { _actions->rec_enable (); }
void
Mixer_UI::step_gain_up_action () { _actions->step_gain_up (); }
void
Mixer_UI::step_gain_down_action () { _actions->step_gain_down (); }
void
Mixer_UI::unity_gain_action () { _actions->unity_gain (); }
void
Mixer_UI::copy_processors () { _actions->copy_processors (); }
void
Mixer_UI::cut_processors () { _actions->cut_processors (); }
void
Mixer_UI::paste_processors () { _actions->paste_processors (); }
void
Mixer_UI::delete_processors () { _actions->delete_processors (); }
void
Mixer_UI::select_all_processors () { _actions->select_all_processors (); }
void
Mixer_UI::toggle_processors () { _actions->toggle_processors (); }
void
Mixer_UI::select_next_strip () { _actions->select_next_strip (); }
void
Mixer_UI::select_prev_strip () { _actions->select_prev_strip (); }
void
Mixer_UI::ab_plugins () { _actions->ab_plugins (); }
void
Mixer_UI::toggle_midi_input_active (bool flip) { _actions->toggle_midi_input_active (flip); }
void
Mixer_UI::toggle_monitor_action (MonitorChoice choice, bool first, bool second) { _actions->toggle_monitor_action (choice, first, second); }

void
Mixer_UI::do_vca_assign (std::shared_ptr<VCA> v)
{
	/* the selected strips only; VCA strips are not assigned to VCAs here */
	for (MixerStrip* ms : _strips) {
		if (_selection->selected (ms)) {
			ms->vca_assign (v);
		}
	}
}

void
Mixer_UI::do_vca_unassign (std::shared_ptr<VCA> v)
{
	for (MixerStrip* ms : _strips) {
		if (_selection->selected (ms)) {
			ms->vca_unassign (v);
		}
	}
}

void
Mixer_UI::new_track_or_bus ()
{
	if (GUIShell::add_route) {
		GUIShell::add_route ();
	}
}

PluginSelector*
Mixer_UI::plugin_selector ()
{
	if (!_plugin_selector) {
		_plugin_selector.reset (new PluginSelector);
	}
	/* the plug-ins chosen there are made for the mixer's session */
	if (_plugin_selector->VELMOR::SessionHandlePtr::session () != _session) {
		_plugin_selector->set_session (_session);
	}
	return _plugin_selector.get ();
}

void
Mixer_UI::select_none ()
{
	_selection->clear_routes ();
	deselect_all_strip_processors ();
}

void
Mixer_UI::deselect_all_strip_processors ()
{
	for (MixerStrip* ms : _strips) {
		if (ProcessorBox* b = ms->processor_box ()) {
			b->deselect_all_processors ();
		}
	}
	if (_foldback_strip) {
		_foldback_strip->deselect_all_processors ();
	}
}

void
Mixer_UI::escape ()
{
	select_none ();
}

/* ---------------------------------------------------------------- scenes */

void
Mixer_UI::store_mixer_scene (int i, std::string const& name) { _scenes->store (i, name); }
void
Mixer_UI::recall_mixer_scene (int i, bool ask_first, bool selected_only) { _scenes->recall (i, ask_first, selected_only); }
void
Mixer_UI::clear_mixer_scene (int i, bool ask_first) { _scenes->clear (i, ask_first); }
void
Mixer_UI::prompt_store_mixer_scene (int i) { _scenes->prompt_store (i); }
void
Mixer_UI::rename_mixer_scene (int i) { _scenes->rename (i); }

std::string
Mixer_UI::scene_label_text (int i) const
{
	return _scenes->label_text (i);
}

void
Mixer_UI::update_scene_buttons () { _scenes->update_buttons (); }

VelmorButton*
Mixer_UI::scene_button (int i) const
{
	return _scenes->button (i);
}

Gtk::EventBox*
Mixer_UI::scene_label_box (int i) const
{
	return _scenes->label_box (i);
}

/* ---------------------------------------------------------------- screenshot */

/* ---------------------------------------------------------------- strip list */

Gtk::TreeView&
Mixer_UI::strip_list () { return _strip_list->view (); }
void
Mixer_UI::sync_presentation_info_from_treeview () { _strip_list->sync_presentation_info (); }
void
Mixer_UI::sync_treeview_from_presentation_info (ZELT::PropertyChange const& what) { _strip_list->sync_from_presentation_info (what); }
void
Mixer_UI::set_strip_shown (std::shared_ptr<Stripable> s, bool yn) { _strip_list->set_strip_shown (s, yn); }
void
Mixer_UI::set_all_audio_midi_visibility (int kind, bool yn) { _strip_list->set_all_audio_midi_visibility (kind, yn); }
void
Mixer_UI::set_all_strips_visibility (bool yn) { _strip_list->set_all_audio_midi_visibility (0, yn); }
Gtk::Menu*
Mixer_UI::build_track_menu () { return _strip_list->build_menu (); }
bool
Mixer_UI::track_display_button_press (GdkEventButton* ev) { return _strip_list->button_press (ev); }
void
Mixer_UI::move_strip_row (int from, int to) { _strip_list->move_row (from, to); }

/* ---------------------------------------------------------------- panes */

void
Mixer_UI::strip_clicked (MixerStrip* ms, guint state) { _panes->strip_clicked (ms, state); }
void
Mixer_UI::extend_strip_selection_to (MixerStrip* clicked) { _panes->extend_strip_selection_to (clicked); }
void
Mixer_UI::redisplay_track_list ()
{
	if (!_no_track_list_redisplay) {
		_panes->redisplay_track_list ();
	}
}
void
Mixer_UI::sync_vca_pane () { _panes->sync_vca_pane (); }
void
Mixer_UI::sync_praxel_pane () { _panes->sync_praxel_pane (); }
int
Mixer_UI::praxel_bus_count () const { return _panes->praxel_bus_count (); }
void
Mixer_UI::set_strip_pane_position (float f) { _panes->set_strip_pane_position (f); }
std::vector<MixerStrip*>
Mixer_UI::shown_strips () const { return _panes->shown_strips (); }
MixerStrip*
Mixer_UI::strip_by_x (int x) { return _panes->strip_by_x (x); }
void
Mixer_UI::queue_fit_strips () { _panes->queue_fit_strips (); }
void
Mixer_UI::add_vca (std::shared_ptr<VCA> vca) { _panes->add_vca (vca); }
void
Mixer_UI::remove_vca_column (Stripable* vca) { _panes->remove_vca_column (vca); }
VCAMasterStrip*
Mixer_UI::vca_strip (std::shared_ptr<VCA> const& vca) const { return _panes->vca_strip (vca); }
ControlSlaveUI*
Mixer_UI::vca_assign_row (std::shared_ptr<VCA> const& vca) const { return _panes->vca_assign_row (vca); }
bool
Mixer_UI::vca_button_release_event (GdkEventButton* ev, VCAMasterStrip* strip) { return _panes->vca_button_release_event (ev, strip); }
bool
Mixer_UI::strip_scroller_button_event (GdkEventButton* ev) { return _panes->strip_scroller_button_event (ev); }

/* ---------------------------------------------------------------- scrolling */

void
Mixer_UI::scroll_left () { _scroller->scroll_left (); }
void
Mixer_UI::scroll_right () { _scroller->scroll_right (); }
bool
Mixer_UI::on_strip_scroll_event (GdkEventScroll* ev) { return _scroller->strip_wheel (ev); }
void
Mixer_UI::vca_scroll_left () { _scroller->vca_scroll_left (); }
void
Mixer_UI::vca_scroll_right () { _scroller->vca_scroll_right (); }
void
Mixer_UI::zp_scroll_left () { _scroller->zp_scroll_left (); }
void
Mixer_UI::zp_scroll_right () { _scroller->zp_scroll_right (); }
void
Mixer_UI::move_stripable_into_view (std::shared_ptr<Stripable> s) { _scroller->move_stripable_into_view (s); }
void
Mixer_UI::move_vca_into_view (std::shared_ptr<Stripable> s) { _scroller->move_vca_into_view (s); }
void
Mixer_UI::move_praxel_into_view (std::shared_ptr<Stripable> s) { _scroller->move_praxel_into_view (s); }

/* ------------------------------------------- monitor, foldback, surround */

void
Mixer_UI::set_special_route (std::shared_ptr<Route> r) { _bus_columns->set_special_route (r); }
void
Mixer_UI::toggle_monitor_section () { _bus_columns->toggle_monitor_section (); }
void
Mixer_UI::showhide_monitor_section (bool yn) { _bus_columns->showhide_monitor_section (yn); }
void
Mixer_UI::monitor_section_attached () { _bus_columns->monitor_section_attached (); }
void
Mixer_UI::monitor_section_detached () { _bus_columns->monitor_section_detached (); }
void
Mixer_UI::monitor_section_going_away () { _bus_columns->monitor_section_going_away (); }
bool
Mixer_UI::mon_button_press (GdkEventButton* ev) { return _bus_columns->mon_button_press (ev); }
bool
Mixer_UI::ask_for_monitor_section (bool was_shown) { return _bus_columns->ask_for_monitor_section (was_shown); }
void
Mixer_UI::toggle_foldback_strip () { _bus_columns->toggle_foldback_strip (); }
void
Mixer_UI::showhide_foldback_strip (bool yn) { _bus_columns->showhide_foldback_strip (yn); }
void
Mixer_UI::toggle_surround_master () { _bus_columns->toggle_surround_master (); }
void
Mixer_UI::sync_surround_action () { _bus_columns->sync_surround_action (); }
PraxelSectionCanvas*
Mixer_UI::surround_master_canvas () const { return _surround_strip ? &_surround_strip->canvas () : nullptr; }
PraxelSectionCanvas*
Mixer_UI::monitor_canvas () const { return _monitor_section->route () ? &_monitor_section->output_strip () : nullptr; }

/* ---------------------------------------------------------------- state and picture */

void
Mixer_UI::add_state (XMLNode& node) const { MixerState (const_cast<Mixer_UI&> (*this)).add_to (node); }
int
Mixer_UI::set_state (XMLNode const& node, int) { MixerState (*this).set_from (node); return 0; }
bool
Mixer_UI::screenshot (std::string const& filename) { return MixerScreenshot (*this).write (filename); }

XMLNode&
Mixer_UI::get_state () const
{
	XMLNode* node = new XMLNode (X_("Mixer"));
	add_state (*node);
	return *node;
}

/* ---------------------------------------------------------------- misc */

bool
Mixer_UI::strips_on_screen () const
{
	/* The main window's notebook hides a page it leaves by hiding the
	 * windows at its top, and the widgets inside them stay mapped: what is
	 * on the screen is what GDK finds viewable. */
	if (!_contents.get_mapped ()) {
		return false;
	}
	Glib::RefPtr<const Gdk::Window> w = _strip_scroller.get_window ();
	return w && w->is_viewable ();
}

void
Mixer_UI::fast_update_strips ()
{
	const bool on = strips_on_screen ();
	if (on != _strips_on_screen) {
		_strips_on_screen = on;
		for (MixerStrip* ms : _strips) {
			ms->set_on_screen (on);
		}
	}
	/* "no-strobe": nothing on the screen flickers, the meters included */
	if (!on || !_session || UIConfiguration::instance ().get_no_strobe ()) {
		return;
	}
	for (MixerStrip* ms : _strips) {
		ms->fast_update ();
	}
	if (_foldback_strip) {
		_foldback_strip->fast_update ();
	}
	if (_surround_strip) {
		_surround_strip->fast_update ();
	}
}

void
Mixer_UI::fan_out (std::weak_ptr<Route> wr, bool to_busses, bool group)
{
	/* asking queues the engine's own warning when it is stopped */
	if (!VELMOR_UI_UTILS::engine_is_running ()) {
		return;
	}
	std::shared_ptr<Route> r = wr.lock ();
	if (!r || !_session) {
		return;
	}
	/* the editor lays out its rows once, after the last new route */
	PublicEditor::TrackListSuspension held;
	MixerFanOut (*_session, this).run (r, to_busses, group);
}
