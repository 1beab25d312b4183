/*
 * Builds the mixer page and keeps its strips, panes and sidebar in step with the session.
 * set_session applies the saved state, makes the strips through add_stripables or leaves them
 * pending until the page is mapped, and connects to engine signals that end up in the GUI loop.
 * The rows of the strip list hold order and visibility: redisplay_track_list lays the strips out
 * from them, and two sync methods carry changes between the rows and the session's presentation
 * info. The bits in _visible say which strip sections show; switch_strip_elem trims them to the
 * height available and broadcasts the result. unbind_session must run before a session is let go.
 */
#include "mixer/mixer_ui.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <set>

#include <glib/gstdio.h>
#include <gtkmm/paned.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/offscreenwindow.h>
#include <gtkmm/stock.h>
#include <gtkmm/viewport.h>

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

#include "app/ui/velmor_ui.h"
#include "config/gui_loop.h"
#include "config/i18n.h"
#include "config/timers.h"
#include "config/ui_config.h"
#include "config/utils.h"
#include "config/velmor_message_dialog.h"
#include "export/export_dialog.h"
#include "mixer/mixer_group_list.h"
#include "mixer/mixer_actions.h"
#include "mixer/mixer_fan_out.h"
#include "mixer/mixer_group_tabs.h"
#include "mixer/mixer_plugin_list.h"
#include "mixer/mixer_scenes.h"
#include "mixer/mixer_template_list.h"
#include "plugins/selector/plugin_selector.h"
#include "plugins/processors/processor_box.h"
#include "plugins/processors/processor_selection.h"
#include "editing/context/editing_context.h"
#include "editing/context/route_processor_selection.h"
#include "mixer/mixer_strip.h"
#include "mixer/surround_strip.h"
#include "mixer/vca_master_strip.h"
#include "mixer/praxel_monitor_strip.h"
#include "mixer/praxel_surround_master.h"
#include "editing/properties/selection_properties_box.h"
#include "strips/route/control_slave_ui.h"
#include "strips/buses/foldback_strip.h"
#include "strips/buses/monitor_section.h"
#include "strips/console/praxel_spill_slate.h"
#include "strips/console/praxel_vca_strips.h"

using namespace VELMOR;
using VelmorWidgets::VelmorButton;
using ZELT::string_compose;

using ZELT::invalidator;

namespace {

// The one mixer that both accessors hand out. It is made on first demand, and the destructor sets
// it back to null, so a later call makes a new mixer instead of returning a dead pointer.
Mixer_UI* the_mixer = 0;

/* the state keys of the section switches, by element */
char const* const switcher_keys[8] = {
	"switcher-show-ctrls", "switcher-show-bus", "switcher-show-eqs", "switcher-show-comp",
	"switcher-show-gate", "switcher-show-srnd", "switcher-show-deess", "switcher-show-denoise",
};

// True when the flags hold none of the four special kinds. The master passes, as it gets an
// ordinary MixerStrip. add_stripables deals with foldback, monitor and surround master routes
// before it asks, so there the test mainly keeps the auditioner from getting a strip.
bool
is_mixer_route (std::shared_ptr<Route> const& r)
{
	PresentationInfo::Flag const f = r->presentation_info ().flags ();
	return !(f & (PresentationInfo::MonitorOut | PresentationInfo::Auditioner | PresentationInfo::FoldbackBus | PresentationInfo::SurroundMaster));
}

} // namespace

// For callers that need the strips to exist: strips put off by set_session are made before the
// mixer is returned. The first call makes the mixer itself, which has no session yet and so
// nothing pending.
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

// For callers that can do without strips: pending ones stay pending, so strip_by_route may find
// nothing for a route that the session does have.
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
	// No strip is looked up by its control here, so a lookup of that kind ends with nothing found.
	AxisView* axis_view_by_control (std::shared_ptr<AutomationControl>) const override { return nullptr; }

private:
	Mixer_UI& _mixer;
};

} // namespace
// Makes the strips that set_session put off. It runs when the page is mapped and from instance(),
// whichever comes first; the flag turns a second call into nothing. The flag has to fall before
// add_stripables is called, because that method returns at once while it is set.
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
	// A session that was already dirty stays dirty; the clean mark is given back only where it was
	// there before the strips were made.
	if (was_clean) {
		_session->set_clean ();
	}
	/* the panes were laid out without them: the next layout shares the
	 * room out again */
	_strip_pane_width = -1;
	queue_fit_strips ();
	_contents.queue_resize ();
}

// Sets the mixer up in an order that matters: the selection takes the strip finder by reference,
// build_window makes the helper objects that many methods delegate to, and register_actions comes
// after it because switching its toggles on runs handlers that work on the finished panes. The
// pane buttons come after that, since they look their actions up by name.
Mixer_UI::Mixer_UI ()
	: _visible (0xff) /* every section kind shown */
	, _strip_pane (true)
	, _strip_width (UIConfiguration::instance ().get_default_narrow_ms () ? Narrow : Wide)
	, _ignore_list_reorder (false)
	, _show_vca_pane (true)
	, _show_praxel_pane (true)
	, _show_mixer_list (true)
	, _entered_strip (0)
	, _fitting_strip_elems (8)
	, _spilling (false)
	, _foldback_strip (0)
	, _last_height (-1)
{
	PraxelMessageReflector::MMRSignalReflector.connect_same_thread (
	        _reflector, [this] (ZELT::ID id, PraxelMessageReflector::MMRSignal m, std::string t) { HandleMMRSignal (id, m, t); });
	/* a foldback strip goes by itself when its bus goes */
	/* the surround master's strip goes by itself when its route goes */
	SurroundStrip::CatchDeletion.connect_same_thread (_surround_strip_gone, [this] (SurroundStrip* ss) {
		// clear_strips sets _surround_strip to null before it deletes the strip, so a strip that
		// goes that way does not match here and the toggle keeps its state.
		if (ss != _surround_strip) {
			return;
		}
		_surround_strip = nullptr;
		_surround_column.hide ();
		if (_session && _session->deletion_in_progress ()) {
			return;
		}
		// Switching the toggle off runs toggle_surround_master. When the session has no surround
		// master any more, wanted and actual state agree there, and it returns before asking the
		// user anything.
		if (Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Mixer", "ToggleSurroundMaster", false)) {
			t->set_active (false);
		}
		if (Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Main", "SurroundExport", false)) {
			a->set_sensitive (false);
		}
	});
	/* a VCA's strip goes by itself (on the next idle pass) when its VCA goes */
	VCAMasterStrip::CatchDeletion.connect_same_thread (_vca_strip_gone, [this] (VCAMasterStrip* vs) {
		// The column itself stays until remove_vca_column takes it out. Until then its strip
		// pointer is null, which is why users of a VcaColumn test strip before using it.
		for (VcaColumn& v : _vca_columns) {
			if (v.strip == vs) {
				v.strip = nullptr;
			}
		}
	});
	FoldbackStrip::CatchDeletion.connect_same_thread (_foldback_gone, [this] (FoldbackStrip* f) {
		if (f == _foldback_strip) {
			_foldback_strip = 0;
			// The toggle only loses its sensitivity. Its active state, and with it the remembered
			// wish in _show_foldback_strip, stays for the next foldback bus.
			if (Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Mixer", "ToggleFoldbackStrip", false)) {
				a->set_sensitive (false);
			}
		}
	});
	_strip_finder.reset (new MixerStripFinder (*this));
	_selection.reset (new RouteProcessorSelection (*this, *_strip_finder));
	_monitor_section.reset (new MonitorSection);
	/* the engine asks for a fan-out (a new instrument with many outputs) */
	Route::FanOut.connect (_fan_out, invalidator (*this), [this] (std::shared_ptr<Route> r, bool) { fan_out (r, false, true); }, gui_loop ());
	_actions.reset (new MixerActions (*this));
	build_window ();
	/* shown: the session's strips are made now when they were not yet */
	_contents.signal_map ().connect ([this] () { make_pending_strips (); });
	register_actions ();
	/* the pane toggles, "MON" among them, work through their actions */
	struct P {
		char const* text;
		char const* action;
	} const panes[] = { { "Praxel", "TogglePraxelPane" }, { "VCA", "ToggleVCAPane" }, { "MON", "ToggleMonitorSection" } };
	for (P const& p : panes) {
		VelmorButton* b = Gtk::manage (new VelmorButton (p.text, VelmorButton::default_elements, true));
		b->set_name ("mixer strip button");
		if (Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Mixer", p.action, false)) {
			b->set_related_action (a);
		}
		_pane_toggles.pack_start (*b, true, true);
		// The "MON" button needs more than its action: mon_button_press is connected ahead of the
		// button's own handler, so that it sees the toggle as it was before the click and can
		// offer to add a monitor bus.
		if (std::string (p.action) == "ToggleMonitorSection") {
			_mon_button = b;
			b->signal_button_release_event ().connect (sigc::mem_fun (*this, &Mixer_UI::mon_button_press), false);
		}
	}
	_pane_toggles.show_all ();
	// Without a foldback bus there is nothing to show. add_stripables makes the action sensitive
	// once it has a strip for such a bus.
	if (Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Mixer", "ToggleFoldbackStrip", false)) {
		a->set_sensitive (false);
	}
	/* the monitor section's floating window where the user left it */
	if (XMLNode* ui = Config ? Config->extra_xml (X_("UI")) : nullptr) {
		if (XMLNode* tearoffs = ui->child (X_("Tearoffs"))) {
			if (XMLNode* ms = tearoffs->child (X_("monitor-section"))) {
				_monitor_section->tearoff ().set_state (*ms);
			}
		}
	}
	// The hook keeps no pointer to this mixer but looks it up when the export asks. Going through
	// instance() also makes strips that are still pending, so the picture is not taken of an empty
	// mixer.
	ExportDialog::MixerScreenshot = [] (std::string const& path) { return Mixer_UI::instance ()->screenshot (path); };
}

// Timers and idle calls are cut first so that none of them runs on a half-dismantled mixer.
// clear_strips follows while the list model and the selection still exist. The properties scroller
// may be packed into a page outside this object and has to leave it before it is destroyed as a
// member; the properties box was made with plain new and is deleted by hand.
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

// Makes and packs the widgets once, in the constructor, before a session or the mixer's actions
// exist. The helpers for scenes, groups, templates, plug-ins and group tabs are made here too, so
// nothing that delegates to them may run earlier. Panes with their own rule for showing are hidden
// after the general show_all.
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

	/* the strip list: "Show" and "Strips" */
	_strip_list_model = Gtk::ListStore::create (_columns);
	_strip_list.set_model (_strip_list_model);
	Gtk::CellRendererToggle* show = Gtk::manage (new Gtk::CellRendererToggle);
	show->property_activatable () = true;
	show->signal_toggled ().connect (sigc::mem_fun (*this, &Mixer_UI::track_visibility_toggled));
	// append_column returns the number of columns after the addition, so one less is the index of
	// the new one: the first column gives 1, and index 0 gets the attribute that ties the check
	// mark to the row's shown flag.
	int const c = _strip_list.append_column (_("Show"), *show) - 1;
	_strip_list.get_column (c)->add_attribute (show->property_active (), _columns.shown);
	_strip_list.append_column (_("Strips"), _columns.label);
	_strip_list.set_reorderable (true);
	_strip_list.set_headers_visible (true);
	_strip_list.set_name ("MixerTrackDisplayList");
	/* a drag in the list reorders it: the engine takes the new order */
	_strip_list_model->signal_row_deleted ().connect ([this] (Gtk::TreeModel::Path const&) {
		if (!_ignore_list_reorder) {
			sync_presentation_info_from_treeview ();
		}
	});
	/* a context click: show or hide many; a click on a shown row: its strip
	 * scrolled into view */
	_strip_list.signal_button_press_event ().connect (sigc::mem_fun (*this, &Mixer_UI::track_display_button_press), false);
	_strip_list_scroller.add (_strip_list);
	_strip_list_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);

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
	// The plug-in page has to be the first page: the plug-in items below switch to page 0, and
	// update_sidebar_pagers treats page 0 as the one whose label depends on the list mode.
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
				// Called here because going from one plug-in list to another stays on page 0: the
				// notebook then reports no page switch, and the choosers would go on showing the
				// former mode.
				update_sidebar_pagers (0);
			});
		}
	}
	add_sidebar_page (_("Tracks"), _("Track & Bus Visibility"), _strip_list_scroller);
	add_sidebar_page (_("Groups"), _("Track & Bus Groups"), _groups->page ());
	add_sidebar_page (_("Strip FX"), _("Channel Strip / Track Templates"), _templates->page ());
	// Items 0 to 3 are the four plug-in lists and the pages follow in the order they were added,
	// so index 4 is "Tracks". The first chooser thus starts on the plug-ins and the second on the
	// strip list.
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
	// Templates may change at any time, so the signal is brought to the GUI loop. The call after
	// it fills the list for the first time, as no signal tells of templates that are already
	// there.
	Session::RouteTemplatesChanged.connect (_templates_changed, invalidator (*this), [this] () { strip_templates_changed (); }, gui_loop ());
	strip_templates_changed ();
	refill_favorite_plugins ();
	_sidebar.pack_start (_sidebar_pages, true, true);
	_sidebar.pack_start (_scenes->frame (), false, false, 6);
	_sidebar.set_size_request (230, -1);

	/* the strips, then the mix busses */
	_strip_pane_filler.set_size_request (std::max (20, (int) rint (20 * UIConfiguration::instance ().get_ui_scale ())), -1);
	_strip_pane_filler.set_name ("MixerWindow");
	/* an empty area says what a click there does */
	if (UIConfiguration::instance ().get_render_plus_hints ()) {
		_strip_pane_filler.signal_expose_event ().connect ([this] (GdkEventExpose* ev) {
			/* only where the words fit: beside the strips the area is a sliver */
			if (_strip_pane_filler.get_width () < std::max (160, (int) rint (160 * UIConfiguration::instance ().get_ui_scale ()))) {
				// The hint needs 160 pixels times the UI scale, and at least 160. At a scale of
				// 1.5 an area narrower than 240 pixels stays plain; returning false leaves the
				// event to other handlers.
				return false;
			}
			return VelmorWidgets::VelmorIcon::expose_with_text (ev, &_strip_pane_filler, VelmorWidgets::VelmorIcon::ShadedPlusSign,
			                                                    _("Right-click or Double-click here\nto add Track, Bus, or VCA channels"));
		}, true);
	}
	/* a double click or a context click on the empty strip area adds
	 * tracks and busses */
	_strip_pane_filler.add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
	_strip_pane_filler.signal_button_press_event ().connect (sigc::mem_fun (*this, &Mixer_UI::strip_scroller_button_event), false);
	_strip_pane_filler.signal_button_release_event ().connect (sigc::mem_fun (*this, &Mixer_UI::strip_scroller_button_event), false);
	/* a favourite instrument dropped here gets a MIDI track of its own */
	{
		std::vector<Gtk::TargetEntry> t;
		t.push_back (Gtk::TargetEntry ("x-velmor/plugin.favorite", Gtk::TARGET_SAME_APP, 0));
		_strip_pane_filler.drag_dest_set (t, Gtk::DEST_DEFAULT_ALL, Gdk::ACTION_COPY);
		_strip_pane_filler.signal_drag_data_received ().connect ([this] (Glib::RefPtr<Gdk::DragContext> const& ctx, int, int, Gtk::SelectionData const& data, guint, guint time) {
			// The drop counts as accepted when at least one track came of it. Wrong targets and
			// empty data are sorted out before the text is read, and drag_finish is called in
			// either case so that the source learns how the drag ended.
			bool const ok = data.get_target () == "x-velmor/plugin.favorite" && data.get_length () > 0 && instruments_dropped (data.get_data_as_string ()) > 0;
			ctx->drag_finish (ok, false, time);
		});
	}
	_strip_row.pack_end (_strip_pane_filler, true, true);
	_group_tabs.reset (new MixerGroupTabs (*this));
	_strip_stack.pack_start (*_group_tabs, false, false);
	_strip_stack.pack_start (_strip_row, true, true);
	// The tabs sit above the strips they belong to, so a row that is laid out anew makes them
	// redraw.
	_strip_row.signal_size_allocate ().connect ([this] (Gtk::Allocation&) { _group_tabs->set_dirty (); });
	_strip_scroller.add (_strip_stack);
	/* a sideways wheel (or a tertiary-modified one) steps one strip */
	_strip_stack.add_events (Gdk::SCROLL_MASK);
	_strip_stack.signal_scroll_event ().connect (sigc::mem_fun (*this, &Mixer_UI::on_strip_scroll_event), false);
	// With the horizontal bar there at all times, the height left for the strips does not depend
	// on how many there are. scroll_edge also does nothing without a visible bar.
	_strip_scroller.set_policy (Gtk::POLICY_ALWAYS, Gtk::POLICY_AUTOMATIC);
	/* a pane that changes height may hold whole strips again, or no longer */
	for (Gtk::ScrolledWindow* sw : { &_strip_scroller, &_praxel_scroller }) {
		sw->signal_size_allocate ().connect ([this] (Gtk::Allocation& a) {
			if (a.get_height () != _fit_room) {
				_fit_room = a.get_height ();
				queue_fit_strips ();
			}
		});
	}
	// The twelve slots are members and stay packed in this order for good. A mix bus is put into
	// the slot of its own number, so the strips stand in bus order whatever order the busses
	// appear in.
	for (int i = 0; i < 12; ++i) {
		_praxel_packer.pack_start (_praxel_slots[i], false, false);
	}
	_praxel_packer.pack_start (_praxel_filler, true, true);
	/* a sideways wheel (or a tertiary-modified one) steps one slot, and one VCA */
	_praxel_packer.add_events (Gdk::SCROLL_MASK);
	_praxel_packer.signal_scroll_event ().connect ([this] (GdkEventScroll* ev) {
		return wheel_steps (ev, [this] () { zp_scroll_left (); }, [this] () { zp_scroll_right (); });
	}, false);
	_vca_packer.add_events (Gdk::SCROLL_MASK);
	_vca_packer.signal_scroll_event ().connect ([this] (GdkEventScroll* ev) {
		return wheel_steps (ev, [this] () { vca_scroll_left (); }, [this] () { vca_scroll_right (); });
	}, false);
	_praxel_scroller.add (_praxel_packer);
	_praxel_scroller.set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
	_praxel_pane.pack_start (*Gtk::manage (new Gtk::Label (_("Praxel 1-12"))), false, false);
	_praxel_pane.pack_start (_praxel_scroller, true, true);
	_strip_pane.add (_strip_scroller);
	_strip_pane.add (_praxel_pane);
	_strip_pane.set_divider (0, _strip_pane_pos);
	_strip_pane.signal_size_allocate ().connect ([this] (Gtk::Allocation& a) {
		// Only a new width counts. sync_praxel_pane may move the divider, and the allocation that
		// follows at the same width ends here instead of starting another round. Setting
		// _strip_pane_width to -1 elsewhere forces one, as no allocation has that width.
		if (a.get_width () != _strip_pane_width) {
			_strip_pane_width = a.get_width ();
			sync_praxel_pane ();
		}
	});
	_strip_pane.DividerMoved.connect ([this] (int) {
		// While the mix busses are hidden the divider stands at 1, which is no position to
		// remember; storing it would lose the user's split for the time the pane comes back.
		if (_praxel_pane.get_visible ()) {
			_strip_pane_pos = _strip_pane.get_divider (0);
		}
	});

	/* the VCA masters, in a pane that scrolls; after them an empty area
	 * where a double click or a context click adds channels */
	_vca_pane_filler.set_size_request (std::max (20, (int) rint (20 * UIConfiguration::instance ().get_ui_scale ())), -1);
	_vca_pane_filler.set_name ("MixerWindow");
	if (UIConfiguration::instance ().get_render_plus_hints ()) {
		_vca_pane_filler.signal_expose_event ().connect ([this] (GdkEventExpose* ev) {
			if (_vca_pane_filler.get_width () < std::max (160, (int) rint (160 * UIConfiguration::instance ().get_ui_scale ()))) {
				return false;
			}
			return VelmorWidgets::VelmorIcon::expose_with_text (ev, &_vca_pane_filler, VelmorWidgets::VelmorIcon::ShadedPlusSign,
			                                                    _("Right-click or Double-click here\nto add Track, Bus, or VCA channels"));
		}, true);
	}
	_vca_pane_filler.add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
	_vca_pane_filler.signal_button_press_event ().connect (sigc::mem_fun (*this, &Mixer_UI::strip_scroller_button_event), false);
	_vca_pane_filler.signal_button_release_event ().connect (sigc::mem_fun (*this, &Mixer_UI::strip_scroller_button_event), false);
	_vca_packer.pack_end (_vca_pane_filler, true, true);
	_vca_scroll_area.add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
	_vca_scroll_area.signal_button_press_event ().connect (sigc::mem_fun (*this, &Mixer_UI::strip_scroller_button_event), false);
	_vca_scroll_area.signal_button_release_event ().connect (sigc::mem_fun (*this, &Mixer_UI::strip_scroller_button_event), false);
	_vca_scroll_area.add (_vca_packer);
	_vca_scroll_area.set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
	_vca_pane.pack_start (*Gtk::manage (new Gtk::Label (_("VCAs"))), false, false);
	_vca_pane.pack_start (_vca_scroll_area, true, true);

	_master_column.pack_start (_pane_toggles, false, false);
	_master_column.pack_start (_master_strip_box, true, true);
	{
		VelmorButton* title = Gtk::manage (new VelmorButton (_("Monitor")));
		title->set_name ("mixer strip button");
		_monitor_column.pack_start (*title, false, false);
		_monitor_column.pack_start (_monitor_section_box, true, true);
		title->show ();
		/* shown by its own rule, not with the window */
		_monitor_column.set_no_show_all (true);
	}

	/* the selected strip's route below the strips (the page's bottom side) */
	_properties_box = new SelectionPropertiesBox (SelectionPropertiesBox::ShowRoute);
	_properties_row.pack_start (*_properties_box, true, true, 0);
	{
		/* an unmapped box shows nothing and asks for no height; a pane of
		 * no height is never mapped again: a strut keeps the row a pixel high */
		Gtk::VBox* strut = Gtk::manage (new Gtk::VBox);
		strut->set_size_request (0, 1);
		_properties_row.pack_start (*strut, false, false, 0);
		strut->show ();
	}
	_properties_box->show ();
	_properties_row.show ();
	/* the pane never pushes the window past the screen: what the route
	 * shows beyond a few rows (a plug-in's many controls) scrolls */
	_properties_scroller.set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
	_properties_scroller.set_shadow_type (Gtk::SHADOW_NONE);
	_properties_scroller.add (_properties_row);
	if (Gtk::Viewport* vp = dynamic_cast<Gtk::Viewport*> (_properties_scroller.get_child ())) {
		vp->set_shadow_type (Gtk::SHADOW_NONE);
	}
	_properties_row.signal_size_request ().connect ([this] (Gtk::Requisition* r) {
		/* the pane asks for a few rows only, so that the window fits any
		 * screen; the divider above it then gives it the height of the
		 * route's strip where the strips leave that room (below) */
		int const most = std::max (100, (int) rint (100 * UIConfiguration::instance ().get_ui_scale ()));
		Gtk::HScrollbar* bar = _properties_scroller.get_hscrollbar ();
		int const bar_h = bar && bar->get_visible () ? bar->size_request ().height : 0;
		// With a scale of 1, a route strip of 340 pixels and a scroll bar of 15 gives 355 as the
		// height wanted, while the pane asks for 100. The 355 is kept in
		// _properties_divider_wanted, and a change of it resets the total so that the next
		// allocation places the divider again.
		int const h = std::min (most, r->height + bar_h);
		if (r->height + bar_h != _properties_divider_wanted) {
			/* another route or strip: the divider is set for it anew */
			_properties_divider_wanted = r->height + bar_h;
			_properties_divider_total = -1;
		}
		int now_w = 0, now_h = 0;
		_properties_scroller.get_size_request (now_w, now_h);
		// Setting a size request asks for a new layout, which leads back into this handler.
		// Without the comparison the two would keep each other going.
		if (now_h != h) {
			_properties_scroller.set_size_request (-1, h);
		}
	}, true);
	_properties_scroller.show_all ();
	/* the page's divider between the strips and the pane: the pane gets
	 * the height of the route's strip (with its scroll bar), or what the
	 * strips, whole, leave of the page when that is less (the pane then
	 * scrolls); a divider the user dragged stays until the page's height
	 * or the route changes */
	_properties_scroller.signal_size_allocate ().connect ([this] (Gtk::Allocation&) {
		Gtk::Widget* side = _properties_scroller.get_parent ();
		Gtk::Paned* divider = side ? dynamic_cast<Gtk::Paned*> (side->get_parent ()) : nullptr;
		// The pane can be unpacked or sit in some other container. The divider is touched only
		// when the pane's parent is really the second child of a paned widget.
		if (!divider || !divider->get_child1 () || divider->get_child2 () != side) {
			return;
		}
		int const total = divider->get_allocation ().get_height ();
		if (total == _properties_divider_total) {
			return;
		}
		_properties_divider_total = total;
		Gtk::HScrollbar* bar = _properties_scroller.get_hscrollbar ();
		int const bar_h = bar && bar->get_visible () ? bar->size_request ().height : 0;
		int const wanted = _properties_row.size_request ().height + bar_h;
		int handle = 0;
		divider->get_style_property ("handle-size", handle);
		/* what the strips need whole: the page's request with each strip
		 * pane at the height of its strips */
		int strips = std::max (divider->get_child1 ()->size_request ().height, divider->get_child1 ()->get_allocation ().get_height ());
		// Holds how much more height the strips want than their pane shows, the greater of the two
		// panes, and may be negative. With the upper half at 700 pixels, content asking for 640
		// and a page of 660, it is -20 and the strips need 680. INT_MIN means that neither pane is
		// mapped and laid out; the estimate made before it then stands.
		int more = INT_MIN;
		for (Gtk::ScrolledWindow* sw : { &_strip_scroller, &_praxel_scroller }) {
			Gtk::Bin* view = dynamic_cast<Gtk::Bin*> (sw->get_child ());
			if (sw->get_mapped () && view && view->get_child () && view->get_allocation ().get_height () > 1) {
				more = std::max (more, view->get_child ()->size_request ().height - (int) sw->get_vadjustment ()->get_page_size ());
			}
		}
		if (more != INT_MIN) {
			strips = divider->get_child1 ()->get_allocation ().get_height () + more;
		}
		// With a total of 900, a handle of 6 and strips needing 600, the room is 294. A route
		// strip that wants 350 gets a pane of 294 and the divider goes to 900 - 6 - 294 = 600. If
		// the room were only 50, the pane would still get the height it asks for.
		int const room = std::max (0, total - handle - strips);
		int const pane = std::max (std::min (wanted, room), _properties_scroller.size_request ().height);
		// Moving the divider asks for a new layout, so it waits for the next idle pass instead of
		// happening in the middle of the present allocation. The numbers are copied into the call
		// and the position is kept from going below zero.
		Glib::signal_idle ().connect_once ([divider, total, handle, pane] () { divider->set_position (std::max (0, total - handle - pane)); });
	});

	_contents.pack_start (_sidebar, false, false);
	_contents.pack_start (_strip_pane, true, true);
	_contents.pack_start (_foldback_box, false, false);
	_contents.pack_start (_vca_pane, false, false);
	_contents.pack_start (_master_column, false, false);
	_contents.pack_start (_monitor_column, false, false);
	_contents.pack_start (_surround_column, false, false);
	_contents.show_all ();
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

// Registers the mixer's actions under the group "Mixer". The names are what ties things together:
// the pane buttons, set_state and the show and hide methods look the actions up by these strings,
// so a renamed one has to be renamed there as well. The toggles start inactive and are switched on
// at the end, once they are registered.
void
Mixer_UI::register_actions ()
{
	Glib::RefPtr<Gtk::ActionGroup> group = ActionManager::create_action_group (this, X_("Mixer"));
	struct A {
		char const* name;
		char const* label;
		void (Mixer_UI::*fn) ();
	} const plain[] = {
		{ "solo", _("Toggle Solo on Mixer-Selected Tracks/Busses"), &Mixer_UI::solo_action },
		{ "mute", _("Toggle Mute on Mixer-Selected Tracks/Busses"), &Mixer_UI::mute_action },
		{ "recenable", _("Toggle Rec-enable on Mixer-Selected Tracks/Busses"), &Mixer_UI::rec_enable_action },
		{ "increment-gain", _("Increase Gain on Mixer-Selected Tracks/Busses"), &Mixer_UI::step_gain_up_action },
		{ "decrement-gain", _("Decrease Gain on Mixer-Selected Tracks/Busses"), &Mixer_UI::step_gain_down_action },
		{ "unity-gain", _("Set Gain to 0dB on Mixer-Selected Tracks/Busses"), &Mixer_UI::unity_gain_action },
		{ "copy-processors", _("Copy Selected Processors"), &Mixer_UI::copy_processors },
		{ "cut-processors", _("Cut Selected Processors"), &Mixer_UI::cut_processors },
		{ "paste-processors", _("Paste Selected Processors"), &Mixer_UI::paste_processors },
		{ "delete-processors", _("Delete Selected Processors"), &Mixer_UI::delete_processors },
		{ "delete-processors-alt", _("Delete Selected Processors"), &Mixer_UI::delete_processors },
		{ "select-all-processors", _("Select All (visible) Processors"), &Mixer_UI::select_all_processors },
		{ "toggle-processors", _("Toggle Selected Processors"), &Mixer_UI::toggle_processors },
		{ "ab-plugins", _("Toggle Selected Plugins"), &Mixer_UI::ab_plugins },
		{ "select-none", _("Deselect all strips and processors"), &Mixer_UI::select_none },
		{ "select-next-stripable", _("Select Next Mixer Strip"), &Mixer_UI::select_next_strip },
		{ "select-prev-stripable", _("Select Previous Mixer Strip"), &Mixer_UI::select_prev_strip },
		{ "scroll-left", _("Scroll Mixer Window to the left"), &Mixer_UI::scroll_left },
		{ "scroll-right", _("Scroll Mixer Window to the right"), &Mixer_UI::scroll_right },
	};
	for (A const& a : plain) {
		ActionManager::register_action (group, a.name, a.label, sigc::mem_fun (*this, a.fn));
	}
	ActionManager::register_action (group, "toggle-midi-input-active", _("Toggle MIDI Input Active for Mixer-Selected Tracks/Busses"), [this] () { toggle_midi_input_active (false); });
	struct E {
		char const* name;
		char const* label;
		int elem;
	} const elems[] = {
		{ "ToggleStripEQ", _("Mixer Strips: Toggle EQs"), ElemEQ },
		{ "ToggleStripBus", _("Mixer Strips: Toggle Sends"), ElemBus },
		{ "ToggleStripComp", _("Mixer Strips: Toggle Comp"), ElemComp },
		{ "ToggleStripSrnd", _("Mixer Strips: Toggle Immersive Panning"), ElemSrnd },
		{ "ToggleStripGate", _("Mixer Strips: Toggle Gate"), ElemGate },
		{ "ToggleStripDeEss", _("Mixer Strips: Toggle DeEsser"), ElemDeEss },
		{ "ToggleStripDnse", _("Mixer Strips: Toggle Denoiser"), ElemDenoise },
		{ "ToggleStripCtrls", _("Mixer Strips: Toggle Rec/Input"), ElemCtrl },
	};
	for (E const& e : elems) {
		// Copied because the lambda outlives both the loop and its table.
		int const n = e.elem;
		ActionManager::register_action (group, e.name, e.label, [this, n] () { toggle_strip_elem (n); });
	}
	ActionManager::register_action (group, "ShowStripBus", _("Mixer Strips: Show Sends"), [this] () { switch_strip_elem (ElemBus, true, false); });
	for (int n = 1; n <= 12; ++n) {
		// Names and labels count from 1, the scenes from 0: "recall-mixer-scene-12" works on index
		// 11. Recalling and clearing from an action pass true for ask_first.
		int const i = n - 1;
		ActionManager::register_action (group, string_compose ("store-mixer-scene-%1", n), string_compose (_("Store Mixer Scene #%1"), n), [this, i] () { prompt_store_mixer_scene (i); });
		ActionManager::register_action (group, string_compose ("recall-mixer-scene-%1", n), string_compose (_("Recall Mixer Scene #%1"), n), [this, i] () { recall_mixer_scene (i, true, false); });
		ActionManager::register_action (group, string_compose ("clear-mixer-scene-%1", n), string_compose (_("Clear Mixer Scene #%1"), n), [this, i] () { clear_mixer_scene (i, true); });
	}
	ActionManager::register_toggle_action (group, "ToggleVCAPane", _("Mixer: Show VCAs"), [this] () {
		if (Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Mixer", "ToggleVCAPane", false)) {
			// The action holds the state and the member copies it. The sync methods read the
			// member, so it has to be set before they are called.
			_show_vca_pane = t->get_active ();
			sync_vca_pane ();
		}
	});
	ActionManager::register_toggle_action (group, "TogglePraxelPane", _("Mixer: Show Praxelses"), [this] () {
		if (Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Mixer", "TogglePraxelPane", false)) {
			_show_praxel_pane = t->get_active ();
			sync_praxel_pane ();
		}
	});
	ActionManager::register_toggle_action (group, "ToggleMixerList", _("Mixer: Show Sidebar List"), [this] () {
		if (Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Mixer", "ToggleMixerList", false)) {
			_show_mixer_list = t->get_active ();
			_sidebar.set_visible (_show_mixer_list);
			/* on the mixer's page the sidebar is the page's right side */
			if (VelmorWidgets::Tabbable* page = VELMOR_UI::theVelmorUI ? VELMOR_UI::theVelmorUI->tabbable_by_name ("mixer") : nullptr) {
				page->showhide_att_right (_show_mixer_list);
			}
		}
	});
	ActionManager::register_toggle_action (group, "ToggleMixerProps", _("Mixer: Show Properties Bottom"), sigc::mem_fun (*this, &Mixer_UI::toggle_mixer_props));
	if (Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Mixer", "ToggleMixerProps", false)) {
		t->set_tooltip (_("Show/Hide Bottom Panel"));
	}
	ActionManager::register_toggle_action (group, "ToggleMonitorSection", _("Mixer: Show Monitor Section"), sigc::mem_fun (*this, &Mixer_UI::toggle_monitor_section));
	ActionManager::register_toggle_action (group, "ToggleSurroundMaster", _("Immersive Panning"), sigc::mem_fun (*this, &Mixer_UI::toggle_surround_master));
	ActionManager::register_toggle_action (group, "ToggleFoldbackStrip", _("Mixer: Show Foldback Strip"), sigc::mem_fun (*this, &Mixer_UI::toggle_foldback_strip));
	/* the handlers never read the toggle state: each activation flips the
	 * choice on the selected routes once */
	ActionManager::register_toggle_action (group, "toggle-disk-monitor", _("Toggle Disk Monitoring"), [this] () { toggle_monitor_action (MonitorDisk, false, false); });
	ActionManager::register_toggle_action (group, "toggle-input-monitor", _("Toggle Input Monitoring"), [this] () { toggle_monitor_action (MonitorInput, false, false); });
	// These panes start shown, and activating a toggle runs its handler, which sets the matching
	// member and pane. The surround master and foldback toggles are left out, since their state
	// depends on routes of the session.
	for (char const* n : { "ToggleVCAPane", "TogglePraxelPane", "ToggleMixerList", "ToggleMixerProps", "ToggleMonitorSection" }) {
		if (Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Mixer", n, false)) {
			t->set_active (true);
		}
	}
}

// Forgetting the last divider total makes the allocation handler of the properties pane place the
// divider anew when the pane shows again. The page is told only when its bottom side differs from
// the toggle, so a change that began at the page does not go round in a circle.
void
Mixer_UI::toggle_mixer_props ()
{
	Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Mixer", "ToggleMixerProps", false);
	if (!t) {
		return;
	}
	_show_mixer_props = t->get_active ();
	_properties_divider_total = -1;
	/* on the mixer's page the pane is the page's bottom side */
	if (VelmorWidgets::Tabbable* page = VELMOR_UI::theVelmorUI ? VELMOR_UI::theVelmorUI->tabbable_by_name ("mixer") : nullptr) {
		if (page->att_bottom_visible () != _show_mixer_props) {
			page->showhide_att_bottom (_show_mixer_props);
		}
	}
	/* the strips go compact beside the pane, and back */
	sync_rui_visibility ();
}

// Needs both the toggle to be on and a visible parent. A pane not packed anywhere has no parent
// and counts as hidden. It is the parent's own visible flag that is asked, not whether the page is
// on screen.
bool
Mixer_UI::properties_pane_shown () const
{
	if (!_show_mixer_props) {
		return false;
	}
	/* the pane counts where it is packed into a page side that shows */
	Gtk::Widget const* side = _properties_scroller.get_parent ();
	return side && const_cast<Gtk::Widget*> (side)->get_visible ();
}

/* ---------------------------------------------------------------- session */

void
Mixer_UI::set_session (Session* s)
{
	// Giving the same session again changes nothing. For another one the old session is unbound
	// first, while _session still points to it, because the strips and connections taken down
	// there belong to it. A null session ends the work early, with the selection emptied.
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
		_selection->clear ();
		return;
	}
	// The saved state is applied before any strip is made, so new strips start with the restored
	// width and sections. A session without a saved node leaves the mixer as it is.
	if (XMLNode* n = s->instant_xml ("Mixer")) {
		set_state (*n, 0);
	}
	_monitor_section->use_others_actions ();
	_monitor_section->set_session (s);
	/* the surround master toggle: usable with a renderer, on with its route */
	if (Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Mixer", "ToggleSurroundMaster", false)) {
		t->set_sensitive (s->zephal_barrier ());
		// If this changes the toggle, toggle_surround_master runs, finds the wanted state equal to
		// the session's and returns; opening a session therefore neither adds nor removes a
		// surround master.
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
	// Strips are put off only when the page is unmapped inside a real window that is visible.
	// Contents not yet packed into a window have no real toplevel, and their strips are made at
	// once.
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
		// In the GUI thread the strips are made before the signal returns, so whoever added the
		// routes finds them there. From another thread the copied list travels with the call,
		// which keeps the routes alive until it runs.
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
	PresentationInfo::Change.connect (_session_connections, invalidator (*this), [this] (ZELT::PropertyChange const& pc) {
		if (pc.contains (Properties::order) || pc.contains (Properties::hidden)) {
			sync_treeview_from_presentation_info (pc);
		}
		if (pc.contains (Properties::selected)) {
			_selection->presentation_info_changed (pc);
		}
	}, gui_loop ());
	s->SurroundMasterAddedOrRemoved.connect (_session_connections, invalidator (*this), [this] () {
		if (!_session || !_session->surround_master ()) {
			// With the surround master gone, the third argument makes switch_strip_elem clear the
			// section's bit without a broadcast. The strips are told directly in the loop that
			// follows.
			switch_strip_elem (ElemSrnd, false, true);
		} else {
			set_special_route (_session->surround_master ());
		}
		for (MixerStrip* ms : _strips) {
			ms->surround_changed ();
		}
		sync_surround_action ();
	}, gui_loop ());
	s->MonitorBusAddedOrRemoved.connect (_session_connections, invalidator (*this), [this] () {
		if (_session && _session->monitor_out ()) {
			set_special_route (_session->monitor_out ());
		} else if (_monitor_section_box.get_child ()) {
			monitor_section_going_away ();
		}
	}, gui_loop ());
	// Adding a route to a group or taking one out only marks the tabs for redrawing. Groups that
	// appear, vanish, move or change also refill the group list.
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
	update_title ();
	// The meters run only while a session is bound: unbind_session disconnects this timer before
	// the strips it walks over are deleted.
	_fast_update = Timers::super_rapid_connect (sigc::mem_fun (*this, &Mixer_UI::fast_update_strips));
	update_scene_buttons ();
	/* the favourites' presets come with a session */
	refill_favorite_plugins ();
}

// The strips are taken down before the base class lets go of the session. Scene buttons and title
// come after it, so that they show the state without one.
void
Mixer_UI::session_going_away ()
{
	unbind_session ();
	SessionHandlePtr::session_going_away ();
	update_scene_buttons ();
	update_title ();
}

// Connections go first, so that nothing the closing session still signals reaches a mixer that is
// being taken down. Clearing the pending flag keeps a later mapping from making strips for it. The
// spill ends while the list still has its rows, and the monitor section gives up its route before
// the strips are deleted.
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
}

// For the length of one call the flag makes axis_view_by_stripable answer null for every
// stripable. The selection rebuilds itself from the session, finds no strip for anything and ends
// up holding none, while the selected flags in the session are not touched.
void
Mixer_UI::forget_selected_strips ()
{
	/* the selection lets go of every strip; the session's selection stays */
	_finding_no_strips = true;
	_selection->presentation_info_changed (ZELT::PropertyChange (Properties::selected));
	_finding_no_strips = false;
}

// The lookup through which the selection turns stripables into strips. The result is not owned by
// the caller and may be null: for a route without a MixerStrip, for a VCA whose strip is already
// gone, and while forget_selected_strips is at work.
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
Mixer_UI::processor_selection ()
{
	return *_selection;
}

// Takes the mixer back to having no strips. The selection lets go first because it holds pointers
// to them. Lists and pointers are emptied before the widgets are deleted, so a handler called from
// a strip's deletion no longer finds that strip here. The list is cleared under
// _ignore_list_reorder, as each deleted row would otherwise be taken for the end of a drag.
void
Mixer_UI::clear_strips ()
{
	forget_selected_strips ();
	_ignore_list_reorder = true;
	_strip_list_model->clear ();
	_ignore_list_reorder = false;
	std::list<MixerStrip*> strips;
	strips.swap (_strips);
	for (MixerStrip* ms : strips) {
		if (ms->get_parent ()) {
			ms->get_parent ()->remove (*ms);
		}
		delete ms;
	}
	if (SurroundStrip* ss = _surround_strip) {
		_surround_strip = nullptr;
		_surround_column.remove (*ss);
		delete ss;
	}
	_surround_column.hide ();
	// The panel belongs to the monitor section and is only taken out of the box, not deleted.
	if (_monitor_section_box.get_child ()) {
		_monitor_section_box.remove ();
	}
	_monitor_column.hide ();
	if (_foldback_strip) {
		_foldback_box.remove (*_foldback_strip);
		delete _foldback_strip;
		_foldback_strip = 0;
	}
	_foldback_box.hide ();
	std::list<VcaColumn> columns;
	columns.swap (_vca_columns);
	for (VcaColumn& v : columns) {
		_vca_packer.remove (*v.box);
		if (VCAMasterStrip* vs = v.strip) {
			v.box->remove (*vs);
			delete vs;
		}
		// The box came from plain new and is deleted by hand. The row for VCA assignment inside it
		// is a managed widget and goes with its box; the strip was taken out and deleted on its
		// own before.
		delete v.box;
	}
	for (int i = 0; i < 12; ++i) {
		_praxel_slots[i].hide ();
	}
	sync_vca_pane ();
	_entered_strip = 0;
}

// The way in for new stripables, from opening a session as well as from later additions. VCAs get
// a column, a foldback bus the single foldback strip, the monitor and surround master their own
// places, and other mixer routes a MixerStrip. The list comes by value because it is sorted here.
// A branch that leaves with continue adds neither a row nor connections, so the special routes do
// not appear in the strip list.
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
				/* one foldback strip shows one foldback bus at a time */
				if (_foldback_strip) {
					_foldback_strip->set_route (r);
				} else {
					_foldback_strip = new FoldbackStrip (*this, _session, r);
					_foldback_box.pack_start (*_foldback_strip, false, false);
					_foldback_strip->show ();
				}
				_foldback_box.show ();
				/* the remembered choice, applied through the toggle's handler */
				if (Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Mixer", "ToggleFoldbackStrip", false)) {
					// Copied before the toggle is touched, since its handler writes
					// _show_foldback_strip. The toggle is set to the opposite and then to the
					// wanted value, so that the handler runs even if the toggle already had that
					// value; the box would otherwise stay shown against the user's choice.
					bool const shown = _show_foldback_strip;
					t->set_sensitive (true);
					t->set_active (!shown);
					t->set_active (shown);
				}
				continue;
			}
			if (r->is_surround_master () || r->is_monitor ()) {
				set_special_route (r);
				continue;
			}
			// A route that already has a strip is passed over, which lets the same route arrive
			// twice, for example once by signal and once with the session's full list.
			if (!is_mixer_route (r) || strip_by_route (r)) {
				continue;
			}
			try {
				MixerStrip* ms = new MixerStrip (*this, _session, r, true);
				ms->set_selected (r->is_selected ());
				_strips.push_back (ms);
				// A strip that is the owner of its width keeps it. Any other takes the width the
				// mixer is set to at present.
				if (ms->width_owner () != ms) {
					ms->set_width_enum (_strip_width, this);
				}
				ms->StripWidthChanged.connect ([this] () { _contents.queue_resize (); });
				if (r->is_master ()) {
					_master_strip_box.add (*ms);
					ms->show ();
				} else {
					// Mix bus 3 goes into slot 2, and so on up to 12. A strip with another number
					// is not packed here: redisplay_track_list puts it into the row at the place
					// its list row gives it.
					uint32_t const n = r->praxel_bus_number ();
					if (n >= 1 && n <= 12) {
						_praxel_slots[n - 1].add (*ms);
						_praxel_slots[n - 1].show ();
						ms->show ();
					}
				}
			} catch (std::exception& e) {
				ZELT::error << string_compose (_("Error adding GUI elements for new tracks/busses %1"), e.what ()) << endmsg;
				// One failure ends the batch. What was made before it stays and is laid out below.
				break;
			}
		} else {
			continue;
		}
		// The master has no row, so it can be neither dragged nor hidden from the list, and
		// sync_presentation_info_from_treeview has to leave its order number free.
		if (!s->is_master ()) {
			Gtk::TreeModel::Row row = *_strip_list_model->append ();
			_ignore_list_reorder = true;
			row[_columns.label] = s->name ();
			row[_columns.shown] = !s->presentation_info ().hidden ();
			row[_columns.stripable] = s;
			_ignore_list_reorder = false;
		}
		// The connections hold a weak pointer, so they do not keep a stripable alive after the
		// session has dropped it.
		std::weak_ptr<Stripable> ws (s);
		s->PropertyChanged.connect (_stripable_connections, invalidator (*this), [this, ws] (ZELT::PropertyChange const& pc) { stripable_property_changed (ws, pc); }, gui_loop ());
		s->presentation_info ().PropertyChanged.connect (_stripable_connections, invalidator (*this), [this, ws] (ZELT::PropertyChange const& pc) { stripable_property_changed (ws, pc); }, gui_loop ());
		// Used for comparison only and never followed, as the object may be destroyed by the time
		// the handler runs in the GUI loop.
		Stripable* const raw = s.get ();
		s->DropReferences.connect (_stripable_connections, invalidator (*this), [this, raw] () {
			/* the row (and VCA column) of a stripable that goes, found by
			 * identity: the stripable itself may be gone by now */
			_ignore_list_reorder = true;
			for (Gtk::TreeModel::iterator i = _strip_list_model->children ().begin (); i != _strip_list_model->children ().end (); ++i) {
				std::shared_ptr<Stripable> st = (*i)[_columns.stripable];
				if (st.get () == raw) {
					_strip_list_model->erase (i);
					break;
				}
			}
			_ignore_list_reorder = false;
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
	// At a strip scale of 1, six mix busses ask for 4 * 104 + 4 = 420 pixels, two of them for 212.
	_praxel_scroller.set_size_request ((int) (std::min (busses, 4) * 104 * scale) + 4, -1);
	sync_praxel_pane ();
	/* new strips of selected stripables show as selected */
	_selection->presentation_info_changed (ZELT::PropertyChange (Properties::selected));
}

// Counts the occupied slots, with strips that are hidden at the moment counted too.
int
Mixer_UI::praxel_bus_count () const
{
	int n = 0;
	for (int i = 0; i < 12; ++i) {
		n += _praxel_slots[i].get_child () != nullptr ? 1 : 0;
	}
	return n;
}

void
Mixer_UI::sync_vca_pane ()
{
	/* one rule on first open, on a reload and as VCAs come and go: the
	 * pane shows while there is a VCA and its toggle is on; without VCAs
	 * the toggle has nothing to show */
	bool any = false;
	// A column is visible according to its list row, so VCAs that are hidden one and all count the
	// same as having none.
	for (VcaColumn const& v : _vca_columns) {
		any = any || v.box->get_visible ();
	}
	if (Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Mixer", "ToggleVCAPane", false)) {
		t->set_sensitive (any);
	}
	_vca_pane.set_visible (_show_vca_pane && any);
}

// Decides whether the mix-bus pane shows and where the divider stands. The position the user chose
// stays in _strip_pane_pos and is not written here; what is set on the pane is derived from it
// each time, so the split comes back when the strips need the room again.
void
Mixer_UI::sync_praxel_pane ()
{
	int busses = 0;
	int shown = 0;
	for (int i = 0; i < 12; ++i) {
		Gtk::Widget const* ms = _praxel_slots[i].get_child ();
		if (!ms) {
			/* whatever shows the window's widgets all at once also shows
			 * the empty slots: those go again */
			if (_praxel_slots[i].get_visible ()) {
				_praxel_slots[i].hide ();
			}
			continue;
		}
		++busses;
		shown += ms->get_visible () ? 1 : 0;
	}
	_praxel_pane.set_visible (_show_praxel_pane && busses > 0);
	float f = _strip_pane_pos;
	if (!_praxel_pane.get_visible ()) {
		/* without the mix busses the strips take the whole pane */
		f = 1.f;
	} else if (!_spilling) {
		/* room the strips pane does not use (all of it when it has no
		 * strip to show; it keeps its filler to click and drop on) goes
		 * to the mix busses as far as their strips need it */
		int const space = _strip_pane.get_allocation ().get_width () - _strip_pane.divider_width ();
		if (space > 1) {
			float const s = (float) UIConfiguration::instance ().get_praxel_strip_scale ();
			int const strip_w = (int) (104 * s);
			Gtk::Widget* sbar = _strip_scroller.get_vscrollbar ();
			Gtk::Widget* pbar = _praxel_scroller.get_vscrollbar ();
			int const strips = (int) shown_strips ().size () * strip_w + _strip_pane_filler.size_request ().width + 4 + (sbar && sbar->get_visible () ? sbar->size_request ().width : 0);
			int const busses_need = shown * strip_w + 4 + (pbar && pbar->get_visible () ? pbar->size_request ().width : 0);
			// With 1000 pixels, a scale of 1, three strips, a filler of 20 and no scroll bars, the
			// strips need 3 * 104 + 20 + 4 = 336. Eight busses need 836 and leave 164, so the
			// divider goes to 336, the strips' own need. With two busses needing 212 and a
			// position of 0.8 it goes to 788. It never passes the position the user chose.
			int const end = std::max (strips, std::min ((int) (f * space), space - busses_need));
			f = std::min (f, (float) end / space);
		}
	}
	if (f != _strip_pane.get_divider (0)) {
		_strip_pane.set_divider (0, f);
	}
}

// The position is a fraction of the pane's width, held between 0 and 1. It goes through
// sync_praxel_pane because a hidden mix-bus pane or spare room may call for another divider than
// the one stored.
void
Mixer_UI::set_strip_pane_position (float f)
{
	_strip_pane_pos = std::max (0.f, std::min (1.f, f));
	sync_praxel_pane ();
}

// Takes the monitor route or the surround master; the route must not be null. Calling it again for
// a new route of the same kind rebinds the existing panel or strip instead of making a second one.
void
Mixer_UI::set_special_route (std::shared_ptr<Route> r)
{
	if (r->is_monitor ()) {
		/* the monitor section panel, bound to the monitor route */
		Gtk::Widget& panel = _monitor_section->main_box ();
		// A widget has one parent at a time, so the panel leaves any other container before this
		// box takes it. Already in the box, it is left alone.
		if (panel.get_parent () && panel.get_parent () != &_monitor_section_box) {
			panel.get_parent ()->remove (panel);
		}
		if (!panel.get_parent ()) {
			_monitor_section_box.add (panel);
		}
		_monitor_section->set_session (_session);
		_monitor_section_box.show_all ();
		toggle_monitor_section ();
		// The tear-off outlives the monitor route, so its former connections are cut first; each
		// new route would otherwise add one more pair of handlers. The branch after them brings
		// the toggle in line with where the panel is right now, as no signal tells of that.
		for (sigc::connection& c : _tearoff_connections) {
			c.disconnect ();
		}
		_tearoff_connections.clear ();
		_tearoff_connections.push_back (_monitor_section->tearoff ().Detach.connect (sigc::mem_fun (*this, &Mixer_UI::monitor_section_detached)));
		_tearoff_connections.push_back (_monitor_section->tearoff ().Attach.connect (sigc::mem_fun (*this, &Mixer_UI::monitor_section_attached)));
		if (_monitor_section->tearoff ().torn_off ()) {
			monitor_section_detached ();
		} else {
			monitor_section_attached ();
		}
		r->DropReferences.connect (_monitor_gone, invalidator (*this), [this] () { monitor_section_going_away (); }, gui_loop ());
		return;
	}
	/* the surround master has a strip of its own, which goes with its route */
	if (!_surround_strip) {
		_surround_strip = new SurroundStrip (*this, _session, r);
		_surround_column.pack_end (*_surround_strip, false, false);
	} else {
		_surround_strip->set_route (r);
	}
	_surround_strip->show ();
	_surround_column.show ();
}

PraxelSectionCanvas*
Mixer_UI::surround_master_canvas () const
{
	return _surround_strip ? &_surround_strip->canvas () : nullptr;
}

PraxelSectionCanvas*
Mixer_UI::monitor_canvas () const
{
	// Null until the monitor section has a route bound to it, even though the section object
	// exists throughout.
	return _monitor_section->route () ? &_monitor_section->output_strip () : nullptr;
}

/* ------------------------------------------- monitor, foldback, surround */

void
Mixer_UI::toggle_monitor_section ()
{
	Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Mixer", "ToggleMonitorSection", false);
	// The toggle is the only source of the wish; a missing action counts as off.
	showhide_monitor_section (t && t->get_active ());
}

// The wish alone is not enough: the column also needs the monitor bus in use and a route bound to
// the section. The toggle may therefore be on while nothing shows, and the column appears when
// set_special_route asks again.
void
Mixer_UI::showhide_monitor_section (bool yn)
{
	_monitor_column.set_visible (yn && Config && Config->get_use_monitor_bus () && _monitor_section->route ());
}

// Back in its column, the panel follows the toggle again, including a state that was set while it
// was floating.
void
Mixer_UI::monitor_section_attached ()
{
	Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Mixer", "ToggleMonitorSection", false);
	if (t) {
		t->set_sensitive (true);
	}
	toggle_monitor_section ();
}

// While the panel floats there is nothing in the column to show or hide, so the toggle is made
// insensitive. Its active state is kept for the moment the panel is attached again. Closing a
// session uses the same step.
void
Mixer_UI::monitor_section_detached ()
{
	if (Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Mixer", "ToggleMonitorSection", false)) {
		t->set_sensitive (false);
	}
}

void
Mixer_UI::monitor_section_going_away ()
{
	/* where the floating window was, for the next monitor section */
	if (XMLNode* ui = Config ? Config->extra_xml (X_("UI")) : nullptr) {
		if (XMLNode* tearoffs = ui->child (X_("Tearoffs"))) {
			// The old record goes before the new one is added, which leaves a single node to read
			// at the next start. The new node is handed over without a copy, so it belongs to its
			// parent from then on.
			tearoffs->remove_nodes_and_delete (X_("monitor-section"));
			XMLNode* ms = new XMLNode (X_("monitor-section"));
			_monitor_section->tearoff ().add_state (*ms);
			tearoffs->add_child_nocopy (*ms);
		}
	}
	monitor_section_detached ();
	if (_monitor_section_box.get_child ()) {
		_monitor_section_box.remove ();
	}
	_monitor_column.hide ();
}

// Every path returns false, so the button's own handling of the click still follows. A right click
// offers to add or remove the monitor bus through a menu; another click asks about adding one only
// when none is in use.
bool
Mixer_UI::mon_button_press (GdkEventButton* ev)
{
	bool const on = Config && Config->get_use_monitor_bus ();
	if (ev->button == 3) {
		Gtk::Menu* m = VELMOR_UI_UTILS::shared_popup_menu ();
		Gtk::MenuItem* item = Gtk::manage (new Gtk::MenuItem (on ? _("Remove Monitor Section") : _("Add Monitor Section?")));
		item->signal_activate ().connect ([on] () {
			// The setting and the "UseMonitorSection" toggle are written together so that both
			// tell the same story. The menu item captured the state it was labelled with, and so
			// does what its text says.
			if (Config) {
				Config->set_use_monitor_bus (!on);
			}
			if (Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Monitor", "UseMonitorSection", false)) {
				t->set_active (!on);
			}
		});
		m->append (*item);
		m->show_all ();
		_mon_menu = m;
		m->popup (ev->button, ev->time);
		return false;
	}
	if (on || !Config) {
		return false;
	}
	/* The button's own click toggles "ToggleMonitorSection" after this
	 * handler; asking now would let that click hide the section the user
	 * just added. The question comes once the click is over, and the
	 * answer sets the action's final state. */
	Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Mixer", "ToggleMonitorSection", false);
	// Read before the click's own toggle takes effect: this is the state to go back to if the user
	// answers no.
	bool const was_shown = t && t->get_active ();
	Glib::signal_idle ().connect (sigc::bind (sigc::mem_fun (*this, &Mixer_UI::ask_for_monitor_section), was_shown));
	return false;
}

bool
Mixer_UI::ask_for_monitor_section (bool was_shown)
{
	// Some time may have passed between the click and this idle call. If the monitor bus has come
	// into use meanwhile, there is nothing left to ask. The false returned from each path makes
	// the idle call run once only.
	if (!Config || Config->get_use_monitor_bus ()) {
		return false;
	}
	Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Mixer", "ToggleMonitorSection", false);
	VelmorMessageDialog d (_("Add monitoring section?"), false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_YES_NO, false);
	d.set_default_response (Gtk::RESPONSE_YES);
	if (d.run () == Gtk::RESPONSE_YES) {
		Config->set_use_monitor_bus (true);
		if (Glib::RefPtr<Gtk::ToggleAction> u = ActionManager::get_toggle_action ("Monitor", "UseMonitorSection", false)) {
			u->set_active (true);
		}
		if (t) {
			t->set_active (true);
		}
	} else if (t) {
		/* nothing changes: the click's toggle is undone */
		t->set_active (was_shown);
	}
	return false;
}

void
Mixer_UI::toggle_foldback_strip ()
{
	Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Mixer", "ToggleFoldbackStrip", false);
	showhide_foldback_strip (t && t->get_active ());
}

void
Mixer_UI::showhide_foldback_strip (bool yn)
{
	// Stored even without a foldback strip, since add_stripables applies the choice when the first
	// foldback bus arrives.
	_show_foldback_strip = yn;
	if (_foldback_strip) {
		_foldback_box.set_visible (yn);
	}
}

// Carries the toggle's state to the session, with a question before the surround master is
// removed. The comparison with the session comes first and is what lets other code set the toggle
// to match the session without raising that question.
void
Mixer_UI::toggle_surround_master ()
{
	if (!_session || !_session->zephal_barrier ()) {
		return;
	}
	Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Mixer", "ToggleSurroundMaster", false);
	if (!t) {
		return;
	}
	bool const want = t->get_active ();
	if (want == (bool) _session->surround_master ()) {
		return;
	}
	if (want) {
		_session->config.set_use_surround_master (true);
	} else {
		VelmorMessageDialog d (_("Disabling surround master will delete all existing surround panner state.\nThis cannot be undone. Proceed anyway?"),
		                       false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_YES_NO, false);
		if (d.run () == Gtk::RESPONSE_YES) {
			_session->config.set_use_surround_master (false);
		}
	}
	// What the session has now decides, not what was asked for: a "no" leaves the surround master
	// in place, and the toggle goes back. Setting it here enters this method again, which returns
	// at the comparison because both agree.
	bool const have = (bool) _session->surround_master ();
	t->set_active (have);
	switch_strip_elem (ElemSrnd, have, false);
	if (Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Main", "SurroundExport", false)) {
		a->set_sensitive (have && _session->zephal_export_barrier ());
	}
}

// Follows a surround master that was added or removed by other means than the toggle. Nothing is
// done while setting and toggle agree. The toggle takes the session's actual state, so
// toggle_surround_master finds no difference and does not ask.
void
Mixer_UI::sync_surround_action ()
{
	Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Mixer", "ToggleSurroundMaster", false);
	if (!_session || !t || _session->config.get_use_surround_master () == t->get_active ()) {
		return;
	}
	bool const have = (bool) _session->surround_master ();
	t->set_active (have);
	if (Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Main", "SurroundExport", false)) {
		a->set_sensitive (have && _session->zephal_export_barrier ());
	}
}

void
Mixer_UI::route_groups_changed ()
{
	_groups->refill ();
}

void
Mixer_UI::route_group_row_deleted ()
{
	_groups->row_deleted ();
}

bool
Mixer_UI::group_display_button_press (GdkEventButton* ev)
{
	return _groups->button_press (ev);
}

void
Mixer_UI::activate_all_route_groups ()
{
	_groups->activate_all ();
}

void
Mixer_UI::disable_all_route_groups ()
{
	_groups->disable_all ();
}

void
Mixer_UI::remove_selected_route_group ()
{
	_groups->remove_selected ();
}

void
Mixer_UI::set_group_shown (RouteGroup* g, bool yn)
{
	_groups->set_shown (g, yn);
}

Gtk::TreeView&
Mixer_UI::group_list ()
{
	return _groups->view ();
}

void
Mixer_UI::set_plugin_list_mode (PluginListMode m)
{
	_plugins->set_mode (m);
}

Mixer_UI::PluginListMode
Mixer_UI::plugin_list_mode () const
{
	return _plugins->mode ();
}

void
Mixer_UI::refill_favorite_plugins ()
{
	_plugins->refill ();
}

Gtk::TreeView&
Mixer_UI::plugin_list ()
{
	return _plugins->view ();
}

Gtk::Entry&
Mixer_UI::plugin_search_entry ()
{
	return _plugins->search_entry ();
}

bool
Mixer_UI::favorite_dropped (std::string const& text)
{
	return _plugins->favorite_dropped (text);
}

int
Mixer_UI::instruments_dropped (std::string const& text)
{
	return _plugins->instruments_dropped (text);
}

void
Mixer_UI::save_plugin_order_file ()
{
	_plugins->save_order_file ();
}

void
Mixer_UI::add_favorite_processor (std::shared_ptr<PluginInfo> pi, ProcessorPosition where)
{
	// Without a preset the empty record stands for "no preset chosen", so both forms share one
	// path in the plug-in list.
	_plugins->add_processor (pi, where, Plugin::PresetRecord ());
}

void
Mixer_UI::add_favorite_processor (std::shared_ptr<PluginInfo> pi, ProcessorPosition where, Plugin::PresetRecord const& preset)
{
	_plugins->add_processor (pi, where, preset);
}

void
Mixer_UI::delete_preset (std::shared_ptr<PluginInfo> pi, Plugin::PresetRecord const& pr)
{
	_plugins->delete_preset (pi, pr);
}

void
Mixer_UI::strip_templates_changed ()
{
	_templates->refill ();
}

bool
Mixer_UI::apply_strip_template (std::string const& path)
{
	return _templates->apply (path);
}

Gtk::TreeView&
Mixer_UI::template_list ()
{
	return _templates->view ();
}

void
Mixer_UI::set_sidebar_page (int n)
{
	_sidebar_pages.set_current_page (n);
}

// Adds one page and an item for it to both choosers. The tip serves as the page's tab label as
// well, although the tabs are not shown: update_sidebar_pagers reads that label to find the
// matching item. The captured number stays right as long as pages are neither removed nor
// reordered.
void
Mixer_UI::add_sidebar_page (std::string const& name, std::string const& tip, Gtk::Widget& page)
{
	int const n = _sidebar_pages.append_page (page, tip);
	for (VelmorWidgets::MetaButton* pager : { _sidebar_pager_1, _sidebar_pager_2 }) {
		pager->add_item (name, tip, [this, n] () { _sidebar_pages.set_current_page (n); });
	}
}

// Finds the text of the item that stands for the current page and marks it in both choosers. Page
// 1 gives its tab label, "Track & Bus Visibility"; page 0 has four items, so the plug-in mode
// decides there. Those four texts must equal the ones given to the items in build_window,
// translation included.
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

// Makes the column of one VCA; a VCA that already has one is left alone. The box comes from plain
// new and belongs to the column record, to be deleted by clear_strips or remove_vca_column.
void
Mixer_UI::add_vca (std::shared_ptr<VCA> vca)
{
	for (VcaColumn const& v : _vca_columns) {
		if (v.vca == vca) {
			return;
		}
	}
	Gtk::VBox* box = new Gtk::VBox (false, 0);
	/* shown or hidden by its row, not with the window */
	box->set_no_show_all (true);
	VCAMasterStrip* strip = new VCAMasterStrip (_session, vca);
	strip->add_events (Gdk::BUTTON_RELEASE_MASK);
	strip->signal_button_release_event ().connect ([this, strip] (GdkEventButton* ev) { return vca_button_release_event (ev, strip); });
	/* the name's canvas keeps its releases to itself: a click on the name
	 * selects as well */
	strip->name_slate ().add_events (Gdk::BUTTON_RELEASE_MASK);
	strip->name_slate ().signal_button_release_event ().connect ([this, strip] (GdkEventButton* ev) { return vca_button_release_event (ev, strip); }, false);
	strip->set_selected (vca->is_selected ());
	/* under the strip: the VCAs this VCA is assigned to, and their menu */
	ControlSlaveUI* assign = Gtk::manage (new ControlSlaveUI (_session));
	assign->set_stripable (vca);
	// Packing from the end places the first child lowest, so the assignment row comes to lie under
	// the strip.
	box->pack_end (*assign, false, false);
	box->pack_end (*strip, true, true);
	box->show ();
	assign->show ();
	strip->show ();
	_vca_packer.pack_start (*box, false, false);
	_vca_packer.reorder_child (_vca_pane_filler, -1);
	_vca_columns.push_back (VcaColumn { vca, box, strip, assign });
	/* up to four VCAs side by side and the empty area after them, the
	 * pane scrolls to the others */
	int const w = std::max (1, strip->size_request ().width);
	// With strips 80 pixels wide and a filler of 20, six VCAs ask for 4 * 80 + 20 + 4 = 344
	// pixels. The width is taken as at least 1 in case the new strip asks for none yet.
	_vca_scroll_area.set_size_request ((int) std::min<size_t> (_vca_columns.size (), 4) * w + _vca_pane_filler.size_request ().width + 4, -1);
	sync_vca_pane ();
}

// Null both for a VCA without a column and for one whose strip has already deleted itself.
VCAMasterStrip*
Mixer_UI::vca_strip (std::shared_ptr<VCA> const& vca) const
{
	for (VcaColumn const& v : _vca_columns) {
		if (v.vca == vca) {
			return v.strip;
		}
	}
	return nullptr;
}

// With the primary modifier a click adds the strip to the selection or takes it out. A plain click
// makes it the only one, and on a strip that already is the only one it does nothing. Each path
// returns true, so the release goes no further; the strip and its name canvas share this handler.
bool
Mixer_UI::vca_button_release_event (GdkEventButton* ev, VCAMasterStrip* strip)
{
	std::shared_ptr<Stripable> s = strip ? strip->stripable () : std::shared_ptr<Stripable> ();
	if (ev->button != 1 || !_session || !s) {
		return true;
	}
	RouteProcessorSelection& sel = *_selection;
	bool const primary = Zedor2ezu::Keyboard::modifier_state_equals (ev->state, Zedor2ezu::Keyboard::PrimaryModifier);
	if (sel.selected (strip)) {
		if (primary) {
			sel.remove (strip, false);
		} else if (sel.axes ().size () > 1) {
			sel.set (strip);
		}
	} else if (primary) {
		sel.add (strip, true);
	} else {
		sel.set (strip);
	}
	return true;
}

ControlSlaveUI*
Mixer_UI::vca_assign_row (std::shared_ptr<VCA> const& vca) const
{
	for (VcaColumn const& v : _vca_columns) {
		if (v.vca == vca) {
			return v.assign;
		}
	}
	return nullptr;
}

// The pointer serves for identity only and may belong to an object that is already destroyed. It
// may also be a route's, as the handler in add_stripables passes every stripable that goes; no
// column matches then, and just the pane's visibility is looked at.
void
Mixer_UI::remove_vca_column (Stripable* vca)
{
	for (std::list<VcaColumn>::iterator i = _vca_columns.begin (); i != _vca_columns.end (); ++i) {
		if (i->vca.get () == vca) {
			/* the strip deletes itself on the next idle pass */
			_vca_packer.remove (*i->box);
			if (i->strip) {
				// The strip lives on until the idle pass, so it has to leave the box before the
				// box is deleted.
				i->box->remove (*i->strip);
			}
			delete i->box;
			_vca_columns.erase (i);
			/* the selection no longer holds the strip that goes */
			_selection->presentation_info_changed (ZELT::PropertyChange (Properties::selected));
			break;
		}
	}
	sync_vca_pane ();
}

// Lets one strip go while its route is being dropped. It leaves _strips before the selection is
// refreshed, because the refresh looks strips up through strip_by_route and would otherwise find
// this one again. A strip not in the list is ignored, which covers strips that clear_strips has
// already taken out.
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

// The visible strips of the main row, in the order they stand there. The master and the mix busses
// have other parents and do not appear; the cast passes over the filler. A strip scrolled out of
// view still counts.
std::vector<MixerStrip*>
Mixer_UI::shown_strips () const
{
	std::vector<MixerStrip*> v;
	std::vector<Gtk::Widget*> children = const_cast<Gtk::HBox&> (_strip_row).get_children ();
	for (Gtk::Widget* w : children) {
		if (MixerStrip* ms = dynamic_cast<MixerStrip*> (w)) {
			if (ms->get_visible ()) {
				v.push_back (ms);
			}
		}
	}
	return v;
}

// Keeps a row's name and check mark up to date. The call comes through the GUI loop, so the
// stripable may be gone by then, in which case the lock fails and nothing is done. Only a change
// of visibility needs the strips laid out again.
void
Mixer_UI::stripable_property_changed (std::weak_ptr<Stripable> ws, ZELT::PropertyChange const& pc)
{
	std::shared_ptr<Stripable> s = ws.lock ();
	if (!s || !(pc.contains (Properties::hidden) || pc.contains (Properties::name))) {
		return;
	}
	for (Gtk::TreeModel::Row row : _strip_list_model->children ()) {
		std::shared_ptr<Stripable> st = row[_columns.stripable];
		if (st != s) {
			continue;
		}
		if (pc.contains (Properties::name)) {
			row[_columns.label] = s->name ();
		}
		if (pc.contains (Properties::hidden)) {
			row[_columns.shown] = !s->presentation_info ().hidden ();
			redisplay_track_list ();
		}
		return;
	}
	/* the master and the surround master never have a row */
	if (!(s->presentation_info ().flags () & (PresentationInfo::MasterOut | PresentationInfo::SurroundMaster))) {
		ZELT::error << _("track display list item for renamed strip not found!") << endmsg;
	}
}

// The one place that packs the main row. Strips are taken out without being deleted and put back
// in row order, so callers change the rows first and then call this. VCA columns follow the same
// rows, in their own pane.
void
Mixer_UI::redisplay_track_list ()
{
	/* every shown ordinary strip in row order, the filler last */
	std::vector<Gtk::Widget*> children = _strip_row.get_children ();
	for (Gtk::Widget* w : children) {
		if (w != &_strip_pane_filler) {
			_strip_row.remove (*w);
		}
	}
	std::shared_ptr<Stripable> spill = _spilled.lock ();
	std::shared_ptr<VCA> spill_vca = std::dynamic_pointer_cast<VCA> (spill);
	std::shared_ptr<Route> spill_bus = std::dynamic_pointer_cast<Route> (spill);
	int vca_order = 0;
	for (Gtk::TreeModel::Row row : _strip_list_model->children ()) {
		std::shared_ptr<Stripable> s = row[_columns.stripable];
		if (std::shared_ptr<VCA> vca = std::dynamic_pointer_cast<VCA> (s)) {
			for (VcaColumn const& v : _vca_columns) {
				if (v.vca == vca) {
					_vca_packer.reorder_child (*v.box, vca_order++);
					v.box->set_visible (row[_columns.shown]);
				}
			}
			continue;
		}
		std::shared_ptr<Route> r = std::dynamic_pointer_cast<Route> (s);
		MixerStrip* ms = strip_by_route (r);
		// The missing strip has to be tested first: a row without a route gives a null r, for
		// which strip_by_route returns null, and r is then not followed. Strips in the master box
		// or a slot stay where they are and only take their row's visibility.
		if (!ms || r->is_master () || r->praxel_bus_number () != 0) {
			if (ms) {
				ms->set_visible (row[_columns.shown]);
			}
			continue;
		}
		bool shown = row[_columns.shown];
		if (spill_vca) {
			// A spill narrows what the rows show and never brings back a hidden strip.
			shown = shown && r->assigned_to (&_session->vca_manager (), spill_vca);
		} else if (spill_bus) {
			shown = shown && feeds_bus (r, spill_bus);
		}
		_strip_row.pack_start (*ms, false, false);
		ms->set_visible (shown);
	}
	_strip_row.reorder_child (_strip_pane_filler, -1);
	_vca_packer.reorder_child (_vca_pane_filler, -1);
	sync_praxel_pane ();
	sync_vca_pane ();
	/* no group tabs over a spill */
	_group_tabs->set_sensitive (!spill);
	_group_tabs->set_dirty ();
}

// Decides whether a strip belongs to the spill of a bus. For mix bus 3 the route's send switch
// with index 2 is asked, and a value above 0.5 means on. A route without that switch, like a bus
// that is no mix bus, is judged by the direct connections in the graph.
bool
Mixer_UI::feeds_bus (std::shared_ptr<Route> r, std::shared_ptr<Route> bus)
{
	/* a mix bus is fed through the console's bus sends that are on */
	uint32_t const n = bus->praxel_bus_number ();
	if (n != 0) {
		std::shared_ptr<AutomationControl> on = r->send_enable_control (n - 1);
		if (on) {
			return on->get_value () > 0.5;
		}
	}
	return r->direct_feeds_according_to_graph (bus);
}

// Brings the rows in line with the session. The work depends on which property changed, but the
// strips are laid out again in any case. The opposite direction is
// sync_presentation_info_from_treeview.
void
Mixer_UI::sync_treeview_from_presentation_info (ZELT::PropertyChange const& what)
{
	if (!_session) {
		return;
	}
	Gtk::TreeModel::Children rows = _strip_list_model->children ();
	if (what.contains (Properties::order) && !rows.empty ()) {
		std::vector<std::pair<int, std::shared_ptr<Stripable>>> records;
		int n = 0;
		for (Gtk::TreeModel::Row row : rows) {
			records.push_back (std::make_pair (n++, std::shared_ptr<Stripable> (row[_columns.stripable])));
		}
		Stripable::Sorter sorter (false);
		std::sort (records.begin (), records.end (), [&sorter] (auto const& a, auto const& b) { return sorter (a.second, b.second); });
		std::vector<int> order;
		bool changed = false;
		for (size_t i = 0; i < records.size (); ++i) {
			// The model wants, for each new position, the old position of the row that goes there.
			// Rows A, B, C that should read C, A, B give 2, 0, 1. An order already right is not
			// applied again.
			order.push_back (records[i].first);
			changed |= records[i].first != (int) i;
		}
		if (changed) {
			_ignore_list_reorder = true;
			_strip_list_model->reorder (order);
			_ignore_list_reorder = false;
		}
	}
	if (what.contains (Properties::hidden)) {
		for (Gtk::TreeModel::Row row : _strip_list_model->children ()) {
			std::shared_ptr<Stripable> s = row[_columns.stripable];
			row[_columns.shown] = !s->presentation_info ().hidden ();
		}
	}
	redisplay_track_list ();
}

// Writes the rows to the session: position becomes presentation order and the check mark the
// hidden flag. Signals are held back meanwhile, so the handlers do not see a half-numbered list
// and sort the rows in the middle of the loop. Nothing is written while the mixer itself changes
// the rows or the session is being deleted.
void
Mixer_UI::sync_presentation_info_from_treeview ()
{
	if (_ignore_list_reorder || !_session || _session->deletion_in_progress ()) {
		return;
	}
	Gtk::TreeModel::Children rows = _strip_list_model->children ();
	if (rows.empty ()) {
		return;
	}
	std::shared_ptr<Route> master = _session->master_out ();
	PresentationInfo::order_t const master_order = master ? master->presentation_info ().order () : PresentationInfo::order_t (-1);
	PresentationInfo::suspend_change_signal ();
	PresentationInfo::order_t order = 0;
	for (Gtk::TreeModel::Row row : rows) {
		std::shared_ptr<Stripable> s = row[_columns.stripable];
		if (!s) {
			continue;
		}
		bool const shown = row[_columns.shown];
		s->presentation_info ().set_hidden (!shown);
		// The master keeps its number though it has no row. With the master at 2, the rows get 0,
		// 1, 3, 4. Without a master the value is the largest one the type holds, which no row
		// reaches.
		if (order == master_order) {
			++order;
		}
		s->set_presentation_order (order);
		++order;
	}
	PresentationInfo::unsuspend_change_signal ();
	redisplay_track_list ();
}

void
Mixer_UI::track_visibility_toggled (Glib::ustring const& path)
{
	Gtk::TreeModel::iterator i = _strip_list_model->get_iter (path);
	if (!i) {
		return;
	}
	std::shared_ptr<Stripable> s = (*i)[_columns.stripable];
	set_strip_shown (s, !(*i)[_columns.shown]);
}

// Sets the row before the session's flag, so a handler that runs on the flag's change finds the
// row already right. A stripable without a row, such as the master, has only its flag changed.
void
Mixer_UI::set_strip_shown (std::shared_ptr<Stripable> s, bool yn)
{
	if (!s || (_session && _session->deletion_in_progress ())) {
		return;
	}
	for (Gtk::TreeModel::Row row : _strip_list_model->children ()) {
		std::shared_ptr<Stripable> st = row[_columns.stripable];
		if (st == s) {
			row[_columns.shown] = yn;
		}
	}
	s->presentation_info ().set_hidden (!yn);
	redisplay_track_list ();
}

void
Mixer_UI::set_all_audio_midi_visibility (int kind, bool yn)
{
	if (!_session) {
		return;
	}
	for (Gtk::TreeModel::Row row : _strip_list_model->children ()) {
		std::shared_ptr<Stripable> st = row[_columns.stripable];
		std::shared_ptr<Route> r = std::dynamic_pointer_cast<Route> (st);
		/* VCA rows, and the master, monitor and surround master, keep theirs */
		if (!r || r->is_master () || r->is_monitor () || r->is_surround_master ()) {
			continue;
		}
		bool const audio = (bool) std::dynamic_pointer_cast<AudioTrack> (r);
		bool const midi = (bool) std::dynamic_pointer_cast<MidiTrack> (r);
		bool take = false;
		// 0 takes every route left after the test above, 1 the audio tracks, 2 what is neither
		// kind of track and so a bus, 3 the MIDI tracks. Another number takes nothing.
		switch (kind) {
		case 0: take = true; break;
		case 1: take = audio; break;
		case 2: take = !audio && !midi; break;
		case 3: take = midi; break;
		default: break;
		}
		if (take) {
			row[_columns.shown] = yn;
			r->presentation_info ().set_hidden (!yn);
		}
	}
	redisplay_track_list ();
}

void
Mixer_UI::set_all_strips_visibility (bool yn)
{
	set_all_audio_midi_visibility (0, yn);
}

// Built on the first context click and kept for the later ones; it stays owned by the mixer. Kind
// and choice are copied into the items because the table is gone when an item is chosen.
Gtk::Menu*
Mixer_UI::build_track_menu ()
{
	if (_strip_list_menu) {
		return _strip_list_menu.get ();
	}
	using namespace Gtk::Menu_Helpers;
	_strip_list_menu.reset (new Gtk::Menu);
	_strip_list_menu->set_name ("VelmorContextMenu");
	MenuList& items = _strip_list_menu->items ();
	struct Item {
		char const* label;
		int kind;
		bool yn;
	} const list[] = {
		{ _("Show All"), 0, true },
		{ _("Hide All"), 0, false },
		{ _("Show All Audio Tracks"), 1, true },
		{ _("Hide All Audio Tracks"), 1, false },
		{ _("Show All Midi Tracks"), 3, true },
		{ _("Hide All Midi Tracks"), 3, false },
		{ _("Show All Busses"), 2, true },
		{ _("Hide All Busses"), 2, false },
	};
	for (Item const& i : list) {
		int const kind = i.kind;
		bool const yn = i.yn;
		items.push_back (MenuElem (i.label, [this, kind, yn] () { set_all_audio_midi_visibility (kind, yn); }));
	}
	return _strip_list_menu.get ();
}

bool
Mixer_UI::track_display_button_press (GdkEventButton* ev)
{
	if (Zedor2ezu::Keyboard::is_context_menu_event (ev)) {
		build_track_menu ()->popup (ev->button, ev->time);
		return true;
	}
	if (ev->type == GDK_BUTTON_PRESS && ev->button == 1) {
		Gtk::TreeModel::Path path;
		Gtk::TreeViewColumn* column = nullptr;
		int cx, cy;
		if (_strip_list.get_path_at_pos ((int) ev->x, (int) ev->y, path, column, cx, cy)) {
			Gtk::TreeModel::iterator i = _strip_list_model->get_iter (path);
			if (i && (*i)[_columns.shown]) {
				std::shared_ptr<Stripable> st = (*i)[_columns.stripable];
				move_stripable_into_view (st);
			}
		}
	}
	// The click is not used up, so the tree view can still select the row, work the check mark or
	// start a drag.
	return false;
}

// Scrolls the pane that holds the stripable by as little as possible. VCAs and mix busses are
// passed on to their own panes; the master, monitor, surround master and auditioner do not scroll.
// A strip that cannot be placed relative to the row, for instance before it is realized, is left
// alone.
void
Mixer_UI::move_stripable_into_view (std::shared_ptr<Stripable> s)
{
	Gtk::HScrollbar* bar = _strip_scroller.get_hscrollbar ();
	if (!s || !bar || s->is_master () || s->is_monitor () || s->is_surround_master () || (s->presentation_info ().flags () & PresentationInfo::Auditioner)) {
		return;
	}
	std::shared_ptr<Route> r = std::dynamic_pointer_cast<Route> (s);
	/* VCAs and the mix busses have panes of their own */
	if (std::dynamic_pointer_cast<VCA> (s)) {
		move_vca_into_view (s);
		return;
	}
	if (!r) {
		return;
	}
	if (r->praxel_bus_number () != 0) {
		move_praxel_into_view (s);
		return;
	}
	MixerStrip* ms = strip_by_route (r);
	int x = 0, y = 0;
	if (!ms || !ms->translate_coordinates (_strip_row, 0, 0, x, y)) {
		return;
	}
	int const w = ms->get_width ();
	Gtk::Adjustment* adj = bar->get_adjustment ();
	double const value = adj->get_value ();
	double const page = adj->get_page_size ();
	double target;
	// A strip at 500 with a width of 100 and a page of 400: seen from 0 it lies to the right, and
	// the pane moves to 200, where its right edge is the page's end. Seen from 600 it lies to the
	// left, and the pane moves to 500.
	if (value > x) {
		target = x;
	} else if (value + page > x + w) {
		return;
	} else {
		target = (int) (x + w - page);
	}
	adj->set_value (std::max (adj->get_lower (), std::min (target, adj->get_upper ())));
}

// Moves one row, as a drag would. Positions out of range and a move to the same place do nothing.
// Reordering the model deletes no row, so the drag handler does not run and the session is told
// explicitly at the end.
void
Mixer_UI::move_strip_row (int from, int to)
{
	Gtk::TreeModel::Children rows = _strip_list_model->children ();
	int const n = rows.size ();
	if (from < 0 || to < 0 || from >= n || to >= n || from == to) {
		return;
	}
	std::vector<int> order (n);
	for (int i = 0; i < n; ++i) {
		order[i] = i;
	}
	// Taking the entry out first makes "to" the final position: of four rows, moving 0 to 2 gives
	// 1, 2, 0, 3.
	order.erase (order.begin () + from);
	order.insert (order.begin () + to, from);
	_ignore_list_reorder = true;
	_strip_list_model->reorder (order);
	_ignore_list_reorder = false;
	sync_presentation_info_from_treeview ();
}

// The owner passed along tells who decided. With save each strip becomes the owner of its width,
// which add_stripables respects; without it the mixer is the owner and the width follows the
// mixer.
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
	// A preference of 0 sets no limit of its own. With room for 4.6 sections, a preference of 3
	// gives 3 and a preference of 0 gives 4.6.
	return o != 0 ? std::min ((float) o, _fitting_strip_elems) : _fitting_strip_elems;
}

// Turns one section on or off in _visible, drops other sections when there is not room for them,
// and broadcasts the result. Numbers outside 0 to 7 are ignored, as _visible uses eight bits.
// Turning a section off with "third" set clears the bit and returns without the broadcast, for a
// caller that updates the strips itself.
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
	// Six sections shown with room for 4.3 leave an excess of 1.7. Two are taken off, counting
	// down from bit 7, and the excess ends at -0.3. The section just asked for is passed over, so
	// it stays even where only one fits.
	for (int b = 7; b >= 0 && excess > 0; --b) {
		if ((_visible & (uint64_t (1) << b)) && b != e) {
			_visible &= ~(uint64_t (1) << b);
			excess -= 1;
		}
	}
	sync_rui_visibility ();
}

// Works out from the page's height how many sections fit, at least one. At a scale of 1 a height
// of 2000 leaves 1294, and (1294 - 55) / 267 gives about 4.6, so four show. Switching the shown
// sections on once more runs the trimming against the new number; sections that are off are not
// turned on by a greater height. An unchanged height is skipped.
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
Mixer_UI::toggle_strip_elem (int e)
{
	switch_strip_elem (e, !(_visible & (uint64_t (1) << e)), false);
}

// Tells whoever listens to the reflector, this mixer included, to compare its sections with
// _visible. Sections that come or go change the strips' height, so a fitting pass is queued as
// well.
void
Mixer_UI::sync_rui_visibility ()
{
	PraxelMessageReflector::MMRSignalReflector (ZELT::ID (), PraxelMessageReflector::SyncStripVisibility, std::string ());
	queue_fit_strips ();
}

// However many changes come before the next idle time, one pass follows. fit_strips_to_height
// drops the connection as its first step, so changes it causes can queue another.
void
Mixer_UI::queue_fit_strips ()
{
	if (!_fit_idle.connected ()) {
		_fit_idle = Glib::signal_idle ().connect (sigc::mem_fun (*this, &Mixer_UI::fit_strips_to_height));
	}
}

// The argument is the height the input controls are about to give up in this same pass. The panes
// have not been measured again since, so that amount is taken off the excess, once for a pane that
// holds a strip with visible controls. Compact strips are left as they are.
void
Mixer_UI::spare_gain_peak_rows (int controls_give)
{
	/* a pane still taller than its page once its input controls have
	 * given what they can (or without any): the gain and peak rows of its
	 * strips give way too, and come back when the room is there */
	for (Gtk::ScrolledWindow* sw : { &_strip_scroller, &_praxel_scroller }) {
		Gtk::Bin* view = dynamic_cast<Gtk::Bin*> (sw->get_child ());
		if (!view || !view->get_child () || !sw->get_mapped () || view->get_allocation ().get_height () <= 1) {
			continue;
		}
		int const page = (int) sw->get_vadjustment ()->get_page_size ();
		int over = view->get_child ()->size_request ().height - (page > 0 ? page : view->get_allocation ().get_height ());
		for (MixerStrip* ms : _strips) {
			if (ms->get_visible () && ms->controls_section ().get_visible () && ms->is_ancestor (*sw)) {
				over -= controls_give;
				break;
			}
		}
		for (MixerStrip* ms : _strips) {
			if (!ms->is_ancestor (*sw) || ms->compact ()) {
				continue;
			}
			int const row = ms->gain_peak_table ().size_request ().height;
			// The two thresholds differ by the height of a row, which stops the rows from
			// flickering. With a row of 40 and an excess of 10 the row goes and the content
			// becomes 30 shorter than its page; -30 + 40 is above zero, so the row stays away. It
			// returns at an excess of -40 or less, when it fits whole.
			if (!ms->gain_peak_row_spared () && over > 0) {
				ms->spare_gain_peak_row (true);
			} else if (ms->gain_peak_row_spared () && over + row <= 0) {
				ms->spare_gain_peak_row (false);
			}
		}
	}
}

// Gives the input controls of the strips the height at which the panes need no vertical scrolling,
// between the strips' own minimum and the full height. It works from the present height and the
// measured excess, so it can be run again and again and settles once nothing changes. The false it
// returns ends the idle call.
bool
Mixer_UI::fit_strips_to_height ()
{
	_fit_idle.disconnect ();
	/* strips shown or resized while the toolkit was laying the window out
	 * may have been measured before: the row measures them again */
	_strip_row.queue_resize ();
	float const s = (float) UIConfiguration::instance ().get_praxel_strip_scale ();
	int const full = (int) (267 * s);
	int const now = _controls_height > 0 ? _controls_height : full;
	/* how much taller than its viewport each pane's content asks to be; only
	 * panes whose strips show their input controls can be helped */
	int excess = INT_MIN;
	int least = 0;
	for (Gtk::ScrolledWindow* sw : { &_strip_scroller, &_praxel_scroller }) {
		Gtk::Bin* view = dynamic_cast<Gtk::Bin*> (sw->get_child ());
		if (!view || !view->get_child () || !sw->get_mapped () || view->get_allocation ().get_height () <= 1) {
			continue;
		}
		bool shrinkable = false;
		for (MixerStrip* ms : _strips) {
			if (ms->get_visible () && ms->controls_section ().get_visible () && ms->is_ancestor (*sw)) {
				shrinkable = true;
				least = std::max (least, ms->controls_minimum ());
			}
		}
		if (shrinkable) {
			/* the viewport shows a page of the content, inside its frame */
			int const page = (int) sw->get_vadjustment ()->get_page_size ();
			excess = std::max (excess, view->get_child ()->size_request ().height - (page > 0 ? page : view->get_allocation ().get_height ()));
		}
	}
	// With controls at their full 267, content of 900 and a page of 800, the excess is 100 and the
	// controls go to 167, provided no strip needs more. Later, with a page of 1000 and content of
	// 800, the excess is -200, and 367 is cut back to 267. Without a pane to help, the height
	// stays as it is.
	int const want = excess == INT_MIN ? now : std::max (least, std::min (full, now - excess));
	spare_gain_peak_rows (now - want);
	if (excess == INT_MIN) {
		return false;
	}
	// Full height is stored as 0, so that it goes on meaning "full" when the strip scale changes,
	// instead of staying a fixed number of pixels.
	int const h = want >= full ? 0 : want;
	if (h != _controls_height) {
		_controls_height = h;
		for (MixerStrip* ms : _strips) {
			ms->apply_strip_scale ();
		}
	}
	return false;
}

void
Mixer_UI::HandleMMRSignal (ZELT::ID, PraxelMessageReflector::MMRSignal m, std::string)
{
	int const e = PraxelMessageReflector::strip_element_for (m);
	// The reflector carries other signals too; one that stands for no section gives a negative
	// number and is ignored.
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
	// The state is complete before the signal goes out, so listeners that ask showing_spill_for
	// get the new answer. The row is laid out last, from _spilled.
	_spilled = s;
	_spilling = (bool) s;
	_spill_gone.disconnect ();
	if (s) {
		// The spill ends by itself when the stripable goes. The connection belongs to the present
		// spill only and is cut when another one takes its place.
		s->DropReferences.connect (_spill_gone, ZELT::MISSING_INVALIDATOR, [this] () { show_spill (std::shared_ptr<Stripable> ()); }, gui_loop ());
	}
	signal_spill_change (s);
	redisplay_track_list ();
}

bool
Mixer_UI::showing_spill_for (std::shared_ptr<Stripable> s) const
{
	std::shared_ptr<Stripable> now = _spilled.lock ();
	// With a null argument it answers whether nothing is being spilled.
	return now ? now == s : !s;
}

/* ---------------------------------------------------------------- state */

void
Mixer_UI::add_state (XMLNode& node) const
{
	// The keys written here are the ones set_state reads, so a change has to be made in both. The
	// divider is saved as the user's fraction, not as the position that sync_praxel_pane derived
	// from it.
	node.set_property ("narrow-strips", _strip_width == Narrow);
	node.set_property ("mixer-plugin-list", (int) plugin_list_mode ());
	node.set_property ("mixer-sidebar-page", const_cast<Gtk::Notebook&> (_sidebar_pages).get_current_page ());
	node.set_property ("mixer-sidebar-btn1", _sidebar_pager_1->index ());
	node.set_property ("mixer-sidebar-btn2", _sidebar_pager_2->index ());
	node.set_property ("show-mixer-list", _show_mixer_list);
	node.set_property ("show-mixer-props", _show_mixer_props);
	node.set_property ("show-vca-pane", _show_vca_pane);
	node.set_property ("show-praxel-pane", _show_praxel_pane);
	node.set_property ("mixer-innermost-pane-pos", _strip_pane_pos);
	auto active = [] (char const* group, char const* name) {
		Glib::RefPtr<Gtk::ToggleAction> a = ActionManager::get_toggle_action (group, name, false);
		return a && a->get_active ();
	};
	node.set_property ("maximised", active ("Common", "ToggleMaximalMixer"));
	node.set_property ("monitor-section-visible", active ("Mixer", "ToggleMonitorSection"));
	node.set_property ("foldback-strip-visible", active ("Mixer", "ToggleFoldbackStrip"));
	for (int e = 0; e < 8; ++e) {
		node.set_property (switcher_keys[e], (_visible & (uint64_t (1) << e)) != 0);
	}
}

// The node is newly made for each call and belongs to the caller.
XMLNode&
Mixer_UI::get_state () const
{
	XMLNode* node = new XMLNode (X_("Mixer"));
	add_state (*node);
	return *node;
}

int
Mixer_UI::set_state (XMLNode const& node, int)
{
	// Every value is optional: a missing or unusable one leaves the present state or a default.
	// The toggles are set through their actions, so that the handlers bring members and widgets
	// along. Always returns 0.
	bool yn;
	if (node.get_property ("narrow-strips", yn)) {
		set_strip_width (yn ? Narrow : Wide, false);
	}
	struct T {
		char const* key;
		char const* action;
	} const toggles[] = {
		{ "show-mixer-list", "ToggleMixerList" },
		{ "show-mixer-props", "ToggleMixerProps" },
		{ "monitor-section-visible", "ToggleMonitorSection" },
		{ "foldback-strip-visible", "ToggleFoldbackStrip" },
		{ "show-vca-pane", "ToggleVCAPane" },
		{ "show-praxel-pane", "TogglePraxelPane" },
	};
	/* the mixer's use of the whole screen, when it differs */
	bool maximised = false;
	node.get_property ("maximised", maximised);
	if (Glib::RefPtr<Gtk::ToggleAction> a = ActionManager::get_toggle_action ("Common", "ToggleMaximalMixer", false)) {
		if (a->get_active () != maximised) {
			ActionManager::do_action ("Common", "ToggleMaximalMixer");
		}
	}
	for (T const& t : toggles) {
		// A key that is missing leaves v true, so a toggle that was never saved comes up on.
		bool v = true;
		node.get_property (t.key, v);
		if (Glib::RefPtr<Gtk::ToggleAction> a = ActionManager::get_toggle_action ("Mixer", t.action, false)) {
			/* both ways, so that the handler runs even when nothing changes */
			a->set_active (!v);
			a->set_active (v);
		}
	}
	/* the choosers run what they choose: read before the page and mode */
	uint32_t btn;
	// The saved index is used only if the chooser still has an item with that number; the page and
	// the list mode below are checked in the same way before use.
	if (node.get_property ("mixer-sidebar-btn1", btn) && btn < _sidebar_pager_1->n_items ()) {
		_sidebar_pager_1->set_index (btn);
	}
	if (node.get_property ("mixer-sidebar-btn2", btn) && btn < _sidebar_pager_2->n_items ()) {
		_sidebar_pager_2->set_index (btn);
	}
	int mode;
	if (node.get_property ("mixer-plugin-list", mode) && mode >= FavoritePlugins && mode <= SearchAllPlugins) {
		set_plugin_list_mode ((PluginListMode) mode);
	}
	int page;
	if (node.get_property ("mixer-sidebar-page", page) && page >= 0 && page < _sidebar_pages.get_n_pages ()) {
		_sidebar_pages.set_current_page (page);
	}
	update_sidebar_pagers (_sidebar_pages.get_current_page ());
	/* a fraction of the width; earlier builds wrote pixels, which mean
	 * nothing in another window: those, like no value, give the default */
	float pos = 0.8f;
	if (!node.get_property ("mixer-innermost-pane-pos", pos) || pos > 1.f) {
		pos = 0.8f;
	}
	set_strip_pane_position (pos);
	// The saved bits are put in first, without looking at the room. Only then are the shown
	// sections switched on one by one, which trims them to what fits and broadcasts. The closing
	// call covers the case in which none is on and the loop does nothing.
	for (int e = 0; e < 8; ++e) {
		bool v = true;
		node.get_property (switcher_keys[e], v);
		if (v) {
			_visible |= (uint64_t (1) << e);
		} else {
			_visible &= ~(uint64_t (1) << e);
		}
	}
	for (int e = 0; e < 8; ++e) {
		if (_visible & (uint64_t (1) << e)) {
			switch_strip_elem (e, true, false);
		}
	}
	sync_rui_visibility ();
	return 0;
}

/* ---------------------------------------------------------------- selection and actions */

void
Mixer_UI::strip_clicked (MixerStrip* ms, guint state)
{
	// A click scrolls the strip into view and then changes the selection. The primary modifier
	// adds a strip or takes it out, the range modifier fills up to a selected strip, and a plain
	// click leaves only this one. On a strip already selected the range modifier acts like a plain
	// click.
	if (!_session || !ms->route ()) {
		return;
	}
	_entered_strip = ms;
	move_stripable_into_view (ms->route ());
	RouteProcessorSelection& sel = *_selection;
	bool const primary = Zedor2ezu::Keyboard::modifier_state_equals (state, Zedor2ezu::Keyboard::PrimaryModifier);
	if (sel.selected (ms)) {
		if (primary) {
			sel.remove (ms, false);
		} else if (sel.axes ().size () > 1) {
			/* one of several: it becomes the only one */
			sel.set (ms);
		}
		return;
	}
	if (primary) {
		sel.add (ms, true);
	} else if (Zedor2ezu::Keyboard::modifier_state_equals (state, Zedor2ezu::Keyboard::RangeSelectModifier)) {
		extend_strip_selection_to (ms);
	} else {
		sel.set (ms);
	}
}

// With strips A to E in order, B selected and D clicked, C and D join. With D selected and B
// clicked, C and B do. When no other strip is selected there is no range, what was collected is
// dropped, and only the clicked strip is selected.
void
Mixer_UI::extend_strip_selection_to (MixerStrip* clicked)
{
	/* the strips in mixer order; those between the clicked one and the
	 * nearest selected one join the selection */
	std::vector<MixerStrip*> ordered (_strips.begin (), _strips.end ());
	Stripable::Sorter cmp (true);
	std::stable_sort (ordered.begin (), ordered.end (), [&cmp] (MixerStrip* a, MixerStrip* b) {
		return a->route () && b->route () && cmp (a->route (), b->route ());
	});
	bool accumulate = false;
	bool found_other = false;
	std::vector<MixerStrip*> pending;
	for (MixerStrip* ms : ordered) {
		if (ms == clicked) {
			if (accumulate) {
				break;
			}
			accumulate = true;
		} else if (_selection->selected (ms)) {
			found_other = true;
			if (accumulate) {
				break;
			}
			accumulate = true;
		} else if (accumulate) {
			pending.push_back (ms);
		}
	}
	pending.push_back (clicked);
	if (!found_other) {
		_selection->set (clicked);
		return;
	}
	// Held back so that the strips are added as one change; otherwise the selection would be
	// brought up to date after each of them.
	PresentationInfo::suspend_change_signal ();
	for (MixerStrip* ms : pending) {
		_selection->add (ms, true);
	}
	PresentationInfo::unsuspend_change_signal ();
}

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
Mixer_UI::solo_action ()
{
	_actions->solo ();
}

void
Mixer_UI::mute_action ()
{
	_actions->mute ();
}

void
Mixer_UI::rec_enable_action ()
{
	_actions->rec_enable ();
}

void
Mixer_UI::step_gain_up_action ()
{
	_actions->step_gain_up ();
}

void
Mixer_UI::step_gain_down_action ()
{
	_actions->step_gain_down ();
}

void
Mixer_UI::unity_gain_action ()
{
	_actions->unity_gain ();
}

void
Mixer_UI::copy_processors ()
{
	_actions->copy_processors ();
}

void
Mixer_UI::cut_processors ()
{
	_actions->cut_processors ();
}

void
Mixer_UI::paste_processors ()
{
	_actions->paste_processors ();
}

void
Mixer_UI::delete_processors ()
{
	_actions->delete_processors ();
}

void
Mixer_UI::select_all_processors ()
{
	_actions->select_all_processors ();
}

void
Mixer_UI::toggle_processors ()
{
	_actions->toggle_processors ();
}

void
Mixer_UI::select_next_strip ()
{
	_actions->select_next_strip ();
}

void
Mixer_UI::select_prev_strip ()
{
	_actions->select_prev_strip ();
}

void
Mixer_UI::ab_plugins ()
{
	_actions->ab_plugins ();
}

void
Mixer_UI::toggle_midi_input_active (bool flip)
{
	_actions->toggle_midi_input_active (flip);
}

void
Mixer_UI::toggle_monitor_action (MonitorChoice choice, bool first, bool second)
{
	_actions->toggle_monitor_action (choice, first, second);
}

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

// Takes x in the coordinates of the whole page, so that strips from different panes can be
// compared. Both edges count: a strip at 200 with a width of 100 answers for 200 to 300, and on a
// shared edge the one that comes first in _strips wins. Null between or beside the strips.
MixerStrip*
Mixer_UI::strip_by_x (int x)
{
	for (MixerStrip* ms : _strips) {
		int left = 0, top = 0;
		if (!ms->get_visible () || !ms->get_mapped () || !ms->translate_coordinates (_contents, 0, 0, left, top)) {
			continue;
		}
		if (x >= left && x <= left + ms->get_width ()) {
			return ms;
		}
	}
	return nullptr;
}

void
Mixer_UI::new_track_or_bus ()
{
	if (VELMOR_UI::theVelmorUI) {
		VELMOR_UI::theVelmorUI->add_route ();
	}
}

// Scrolls by one child and returns the value it asked for, or -1 when there is no bar or the
// content fits. It adds up the widths until it passes the present position, and goes to the left
// edge of that child when scrolling left, to its right edge when scrolling right.
int
Mixer_UI::scroll_edge (Gtk::ScrolledWindow& scroller, Gtk::Container& content, std::vector<Gtk::Widget*> const& children, bool left)
{
	Gtk::HScrollbar* bar = scroller.get_hscrollbar ();
	if (!bar || !bar->get_visible () || scroller.get_width () >= content.get_width ()) {
		return -1;
	}
	Gtk::Adjustment* adj = bar->get_adjustment ();
	int const v = (int) adj->get_value () + (left ? 0 : 1);
	int sum = 0;
	int edge = -1;
	for (Gtk::Widget* w : children) {
		int const cw = w->get_width ();
		sum += cw;
		if (left ? sum >= v : sum > v) {
			edge = left ? sum - cw : sum;
			break;
		}
	}
	if (edge < 0) {
		edge = sum;
	}
	// The position stops one pixel before the edge, and the comparison above allows for it. With
	// children of 100 pixels, scrolling right from 0 goes to 99 and then 199; scrolling left from
	// 199 goes to 99, then to -1, which is raised to the lower limit.
	double val = std::min ((double) edge - 1, adj->get_upper ());
	val = std::max (val, adj->get_lower ());
	bar->set_value (val);
	return (int) val;
}

std::vector<Gtk::Widget*>
Mixer_UI::strip_row_children ()
{
	std::vector<Gtk::Widget*> v;
	for (Gtk::Widget* w : _strip_row.get_children ()) {
		if (w != &_strip_pane_filler && w->get_visible ()) {
			v.push_back (w);
		}
	}
	return v;
}

bool
Mixer_UI::strip_scroller_button_event (GdkEventButton* ev)
{
	// Presses and releases both arrive here. The context click acts on its release and the double
	// click on its second press, so one gesture does not open the dialog twice.
	if ((ev->type == GDK_BUTTON_RELEASE && Zedor2ezu::Keyboard::is_context_menu_event (ev)) || (ev->type == GDK_2BUTTON_PRESS && ev->button == 1)) {
		new_track_or_bus ();
		return true;
	}
	return false;
}

void
Mixer_UI::scroll_left ()
{
	scroll_edge (_strip_scroller, _strip_row, strip_row_children (), true);
}

void
Mixer_UI::scroll_right ()
{
	scroll_edge (_strip_scroller, _strip_row, strip_row_children (), false);
}

std::vector<Gtk::Widget*>
Mixer_UI::vca_children ()
{
	std::vector<Gtk::Widget*> v;
	for (Gtk::Widget* w : _vca_packer.get_children ()) {
		if (w->get_visible () && w != &_vca_pane_filler) {
			v.push_back (w);
		}
	}
	return v;
}

std::vector<Gtk::Widget*>
Mixer_UI::praxel_slot_children ()
{
	std::vector<Gtk::Widget*> v;
	for (Gtk::EventBox& slot : _praxel_slots) {
		// Empty slots are hidden and take no width; counting them would put the edges in
		// scroll_edge out of step with what is on screen.
		if (slot.get_visible ()) {
			v.push_back (&slot);
		}
	}
	return v;
}

void
Mixer_UI::vca_scroll_left ()
{
	scroll_edge (_vca_scroll_area, _vca_packer, vca_children (), true);
}

void
Mixer_UI::vca_scroll_right ()
{
	scroll_edge (_vca_scroll_area, _vca_packer, vca_children (), false);
}

void
Mixer_UI::zp_scroll_left ()
{
	scroll_edge (_praxel_scroller, _praxel_packer, praxel_slot_children (), true);
}

void
Mixer_UI::zp_scroll_right ()
{
	scroll_edge (_praxel_scroller, _praxel_packer, praxel_slot_children (), false);
}

// Runs one of the two steps for a sideways wheel, or for an upright one with the tertiary
// modifier, up meaning left. Other wheel events return false and go on to scroll the pane up and
// down.
bool
Mixer_UI::wheel_steps (GdkEventScroll* ev, std::function<void ()> left, std::function<void ()> right)
{
	bool const tertiary = Zedor2ezu::Keyboard::modifier_state_contains (ev->state, Zedor2ezu::Keyboard::TertiaryModifier);
	if (ev->direction == GDK_SCROLL_LEFT || (ev->direction == GDK_SCROLL_UP && tertiary)) {
		left ();
		return true;
	}
	if (ev->direction == GDK_SCROLL_RIGHT || (ev->direction == GDK_SCROLL_DOWN && tertiary)) {
		right ();
		return true;
	}
	return false;
}

// The same least movement as for the main strips, for any pane and child. A hidden child is not
// scrolled to, and the target is kept within the limits of the scroll bar.
void
Mixer_UI::move_into_view (Gtk::ScrolledWindow& scroller, Gtk::Widget& content, Gtk::Widget& w)
{
	Gtk::HScrollbar* bar = scroller.get_hscrollbar ();
	int x = 0, y = 0;
	if (!bar || !w.get_visible () || !w.translate_coordinates (content, 0, 0, x, y)) {
		return;
	}
	int const width = w.get_width ();
	Gtk::Adjustment* adj = bar->get_adjustment ();
	double const value = adj->get_value ();
	double const page = adj->get_page_size ();
	double target;
	if (value > x) {
		target = x;
	} else if (x + width >= value + page) {
		target = (int) (x + width - page);
	} else {
		return;
	}
	adj->set_value (std::max (adj->get_lower (), std::min (target, adj->get_upper ())));
}

void
Mixer_UI::move_praxel_into_view (std::shared_ptr<Stripable> s)
{
	std::shared_ptr<Route> r = std::dynamic_pointer_cast<Route> (s);
	uint32_t const n = r ? r->praxel_bus_number () : 0;
	if (n < 1 || n > 12) {
		return;
	}
	move_into_view (_praxel_scroller, _praxel_packer, _praxel_slots[n - 1]);
}

void
Mixer_UI::move_vca_into_view (std::shared_ptr<Stripable> s)
{
	for (VcaColumn const& v : _vca_columns) {
		if (v.vca == s) {
			move_into_view (_vca_scroll_area, _vca_packer, *v.box);
			return;
		}
	}
}

bool
Mixer_UI::on_strip_scroll_event (GdkEventScroll* ev)
{
	bool const tertiary = Zedor2ezu::Keyboard::modifier_state_contains (ev->state, Zedor2ezu::Keyboard::TertiaryModifier);
	if (ev->direction == GDK_SCROLL_LEFT || (ev->direction == GDK_SCROLL_UP && tertiary)) {
		scroll_left ();
		return true;
	}
	if (ev->direction == GDK_SCROLL_RIGHT || (ev->direction == GDK_SCROLL_DOWN && tertiary)) {
		scroll_right ();
		return true;
	}
	return false;
}

// Made when first asked for. set_session passes a new session only to a selector that already
// exists, so one made later gets its session here.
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

// Clears two separate things: the selection of strips, and the processors marked in each strip's
// own processor box.
void
Mixer_UI::select_none ()
{
	_selection->clear_routes ();
	for (MixerStrip* ms : _strips) {
		if (ProcessorBox* b = ms->processor_box ()) {
			b->deselect_all_processors ();
		}
	}
}

/* ---------------------------------------------------------------- scenes */

void
Mixer_UI::store_mixer_scene (int i, std::string const& name)
{
	_scenes->store (i, name);
}

void
Mixer_UI::recall_mixer_scene (int i, bool ask_first, bool selected_only)
{
	_scenes->recall (i, ask_first, selected_only);
}

void
Mixer_UI::clear_mixer_scene (int i, bool ask_first)
{
	_scenes->clear (i, ask_first);
}

void
Mixer_UI::prompt_store_mixer_scene (int i)
{
	_scenes->prompt_store (i);
}

void
Mixer_UI::rename_mixer_scene (int i)
{
	_scenes->rename (i);
}

std::string
Mixer_UI::scene_label_text (int i) const
{
	return _scenes->label_text (i);
}

void
Mixer_UI::update_scene_buttons ()
{
	_scenes->update_buttons ();
}

VelmorButton*
Mixer_UI::scene_button (int i) const
{
	return _scenes->button (i);
}

/* ---------------------------------------------------------------- screenshot */

bool
Mixer_UI::screenshot (std::string const& filename)
{
	// Moves the live strips into an offscreen window, lets the toolkit lay them out without the
	// scrolling panes and saves the picture as PNG. Needs a session and a file name. The file may
	// be new or an existing regular file; something else of that name is refused before any widget
	// moves.
	if (!_session || filename.empty ()) {
		return false;
	}
	if (Glib::file_test (filename, Glib::FILE_TEST_EXISTS) && !Glib::file_test (filename, Glib::FILE_TEST_IS_REGULAR)) {
		ZELT::error << string_compose (_("Cannot write the mixer screenshot to %1: not a regular file"), filename) << endmsg;
		return false;
	}
	// Height and visibility are read while the widgets are still in place, as both change once
	// they are moved.
	int const h = _strip_row.get_allocation ().get_height ();
	bool const with_vcas = _vca_pane.get_visible ();
	MixerStrip* master = 0;
	for (MixerStrip* ms : _strips) {
		if (ms->route () && ms->route ()->is_master ()) {
			master = ms;
			break;
		}
	}

	Gtk::OffscreenWindow ofw;
	Gtk::HBox b (false, 0);
	ofw.add (b);
	b.show ();

	/* put everything back, whatever happens on the way */
	struct Restore {
		// Holds what its destructor needs to put the widgets back, which happens on every way out
		// of the method, failed saves included. It is declared after the offscreen window and its
		// box and therefore destroyed before them, while the box still holds the strips.
		Mixer_UI& m;
		Gtk::HBox& b;
		MixerStrip* master;
		bool vcas;
		~Restore ()
		{
			// The box is emptied first because a widget must leave one parent before another can
			// take it. The strip row is then appended below the stack's other children, so the
			// group tabs are moved back to the top.
			for (Gtk::Widget* w : b.get_children ()) {
				b.remove (*w);
			}
			m._strip_pane_filler.show ();
			m._vca_pane_filler.show ();
			m._strip_stack.pack_start (m._strip_row, true, true);
			m._strip_stack.reorder_child (*m._group_tabs, 0);
			m._praxel_scroller.add (m._praxel_packer);
			if (vcas) {
				m._vca_scroll_area.add (m._vca_packer);
			}
			if (master) {
				m._master_strip_box.add (*master);
			}
			if (m._surround_strip) {
				m._surround_column.pack_end (*m._surround_strip, false, false);
			}
		}
	} restore { *this, b, master, with_vcas };

	_strip_stack.remove (_strip_row);
	b.pack_start (_strip_row, false, false);
	_strip_pane_filler.hide ();
	_vca_pane_filler.hide ();
	if (Gtk::Widget* vp = _praxel_packer.get_parent ()) {
		// The scrolled window wraps the packer in a viewport. The packer leaves that viewport and
		// the viewport leaves the window, so that adding the packer again later can make a fresh
		// one.
		static_cast<Gtk::Container*> (vp)->remove (_praxel_packer);
	}
	_praxel_scroller.remove ();
	b.pack_start (_praxel_packer, false, false);
	if (with_vcas) {
		if (Gtk::Widget* vp = _vca_packer.get_parent ()) {
			static_cast<Gtk::Container*> (vp)->remove (_vca_packer);
		}
		_vca_scroll_area.remove ();
		b.pack_start (_vca_packer, false, false);
	}
	if (master) {
		_master_strip_box.remove ();
		b.pack_start (*master, false, false);
	}
	if (_surround_strip) {
		_surround_column.remove (*_surround_strip);
		b.pack_start (*_surround_strip, false, false);
	}

	ofw.set_size_request (-1, std::max (h, 1));
	ofw.show ();
	ofw.queue_resize ();
	ofw.queue_draw ();
	// The size and the drawing are worked out by the main loop, so pending events are run until
	// none is left. Other handlers of the application may run in here as well, while the strips
	// are away from their usual places.
	while (Gtk::Main::events_pending ()) {
		Gtk::Main::iteration (false);
	}
	if (Glib::RefPtr<Gdk::Window> w = ofw.get_window ()) {
		w->process_updates (true);
	}
	Glib::RefPtr<Gdk::Pixbuf> pb = ofw.get_pixbuf ();
	if (!pb) {
		return false;
	}
	/* written beside and renamed, so that a failure leaves no half file */
	std::string const tmp = filename + ".tmp";
	try {
		pb->save (tmp, "png");
	} catch (Glib::Error const& e) {
		::g_unlink (tmp.c_str ());
		ZELT::error << string_compose (_("Cannot write the mixer screenshot to %1: %2"), filename, e.what ()) << endmsg;
		return false;
	}
	if (::g_rename (tmp.c_str (), filename.c_str ()) != 0) {
		::g_unlink (tmp.c_str ());
		ZELT::error << string_compose (_("Cannot write the mixer screenshot to %1"), filename) << endmsg;
		return false;
	}
	return true;
}

/* ---------------------------------------------------------------- misc */

void
Mixer_UI::fast_update_strips ()
{
	// The timer runs at a high rate whether or not the page shows; an unmapped page skips the
	// work.
	if (!_contents.get_mapped ()) {
		return;
	}
	for (MixerStrip* ms : _strips) {
		ms->fast_update ();
	}
	if (_foldback_strip) {
		_foldback_strip->fast_update ();
	}
}

void
Mixer_UI::fan_out (std::weak_ptr<Route> wr, bool to_busses, bool group)
{
	// The route may have gone between the engine's signal and this call, in which case the lock
	// gives null and nothing is made.
	std::shared_ptr<Route> r = wr.lock ();
	if (!r || !_session) {
		return;
	}
	MixerFanOut (*_session, this).run (r, to_busses, group);
}
