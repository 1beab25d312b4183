/*
 * Builds the controls around one plug-in insert (presets, bypass, reset, latency, tail time,
 * keyboard focus and three folding sections) and the window that holds a plug-in's GUI. Signals of
 * the plug-in and its insert come in through gui_loop () and refresh the buttons, while clicks act
 * on the insert or plug-in, whose state is then read back. Side windows and section contents are
 * made on first use and deleted by PlugUIBase. The window takes an LV2 editor if one works and the
 * generic controls otherwise. When the insert goes, PlugUIBase lets go of its shared pointers, so
 * the handlers test them before use.
 */
#include "plugins/windows/plugin_ui.h"

#include <gtkmm/stock.h>

#include "zelt/compose.h"
#include "zelt/destructible.h"

#include "zedor2ezu/keyboard.h"

#include "velmor/plugins/lv2_plugin.h"
#include "velmor/plugins/plug_insert_base.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/plugins/region_fx_plugin.h"
#include "velmor/process/tailtime.h"
#include "velmor/session/session.h"

#include "widgets/misc_widgets.h"

#include "event_loop/gui_loop.h"
#include "app_hooks/gui_shell.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "utils/utils.h"
#include "plugins/windows/generic_pluginui.h"
#include "plugins/windows/plugin_gui_x_errors.h"
#include "plugins/windows/lv2_plugin_ui.h"
#include "plugins/windows/new_plugin_preset_dialog.h"
#include "plugins/windows/plugin_eq_gui.h"
#include "plugins/windows/plugin_load_stats_gui.h"
#include "plugins/windows/time_ctl_gui.h"
#include "plugins/windows/plugin_presets_ui.h"
#include "plugins/processors/processor_window_proxy.h"

using namespace VELMOR;

// The insert must not be null, since its first plug-in is fetched right here. _plugin_insert stays
// null when the insert is of another kind, such as a region effect; bypass, pins, latency,
// analysis and the browser window then do nothing or are not offered.
PlugUIBase::PlugUIBase (std::shared_ptr<PlugInsertBase> insert)
	: _insert (insert)
	, _plugin_insert (std::dynamic_pointer_cast<PluginInsert> (insert))
	, _plugin (insert->plugin (0))
	, _add_preset_button (_("Add"))
	, _save_preset_button (_("Save"))
	, _delete_preset_button (_("Delete"))
	, _preset_browser_button (_("Preset Browser"))
	, _reset_button (_("Reset"))
	, _bypass_button (VelmorWidgets::VelmorButton::led_default_elements)
	, _pins_button (_("Pinout"))
	, _latency_button (VelmorWidgets::VelmorButton::default_elements)
	, _tail_time_button (VelmorWidgets::VelmorButton::default_elements)
	, _description_expander (_("Description"))
	, _cpu_profile_expander (_("CPU Profile"))
	, _analysis_expander (_("Plugin analysis"))
	, _focus_off_image (new Gtk::Image (VELMOR_UI_UTILS::get_icon ("computer_keyboard")))
	, _focus_on_image (new Gtk::Image (VELMOR_UI_UTILS::get_icon ("computer_keyboard_active")))
{
	_preset_dropdown.set_text ("(default)");
	VelmorWidgets::set_tooltip (_preset_dropdown, _("Presets (if any) for this plugin\n(Both factory and user-created)"));
	_preset_modified_label.set_size_request (16, -1);

	// The list is filled before the current preset is shown in it. Both run by hand once because
	// the signals connected further down report later changes and not the present state.
	update_preset_list ();
	update_preset ();
	VelmorWidgets::set_tooltip (_latency_button, _("Edit Plugin Delay/Latency Compensation"));
	_latency_button.signal_clicked.connect (sigc::mem_fun (*this, &PlugUIBase::latency_button_clicked));
	_latency_button.set_icon (VelmorWidgets::VelmorIcon::Latency);
	set_latency_label ();
	_tail_time_button.set_icon (VelmorWidgets::VelmorIcon::TailTime);
	VelmorWidgets::set_tooltip (_tail_time_button, _("Edit Plugin tail time"));
	_tail_time_button.signal_clicked.connect (sigc::mem_fun (*this, &PlugUIBase::tailtime_button_clicked));
	set_tailtime_label ();
	if (TailTime* tt = dynamic_cast<TailTime*> (_insert.get ())) {
		tt->TailTimeChanged.connect (*this, ZELT::invalidator (*this), std::bind (&PlugUIBase::set_tailtime_label, this), gui_loop ());
	}

	using VelmorWidgets::VelmorIcon::Icon;
	// One row per plain button: icon, tooltip and a handler without arguments, all wired by the
	// loop below. Bypass, latency and tail time are set up apart from it, as they need a release
	// handler or a text that changes.
	struct { VelmorWidgets::VelmorButton* b; Icon icon; char const* tip; void (PlugUIBase::*f) (); } const buttons[] = {
		{ &_add_preset_button, VelmorWidgets::VelmorIcon::PsetAdd, _("Save a new preset"), &PlugUIBase::add_plugin_setting },
		{ &_save_preset_button, VelmorWidgets::VelmorIcon::PsetSave, _("Save the current preset"), &PlugUIBase::save_plugin_setting },
		{ &_delete_preset_button, VelmorWidgets::VelmorIcon::PsetDelete, _("Delete the current preset"), &PlugUIBase::delete_plugin_setting },
		{ &_preset_browser_button, VelmorWidgets::VelmorIcon::PsetBrowse, _("Show Preset Browser Dialog"), &PlugUIBase::browse_presets },
		{ &_reset_button, VelmorWidgets::VelmorIcon::PluginReset, _("Reset parameters to default (if no parameters are in automation play mode)"), &PlugUIBase::reset_plugin_parameters },
		{ &_pins_button, VelmorWidgets::VelmorIcon::PinMode, _("Show Plugin Pin Management Dialog"), &PlugUIBase::manage_pins },
	};
	for (auto const& b : buttons) {
		b.b->set_name ("generic button");
		b.b->set_icon (b.icon);
		VelmorWidgets::set_tooltip (*b.b, b.tip);
		b.b->signal_clicked.connect (sigc::mem_fun (*this, b.f));
	}
	_bypass_button.set_name ("plugin bypass button");
	_bypass_button.set_text (_("Bypass"));
	_bypass_button.set_icon (VelmorWidgets::VelmorIcon::PowerOnOff);
	VelmorWidgets::set_tooltip (_bypass_button, _("Click to enable/disable this plugin"));
	// Connected to run before the button's own release handling; bypass_button_release returns
	// true, which ends the event there. The button's state therefore follows the insert and not
	// the click.
	_bypass_button.signal_button_release_event ().connect (sigc::mem_fun (*this, &PlugUIBase::bypass_button_release), false);

	if (_plugin_insert) {
		// The insert is bound as a weak pointer: a shared one stored in the connection would keep
		// the insert alive for as long as the connection lasts.
		_plugin_insert->ActiveChanged.connect (_active_connection, ZELT::invalidator (*this),
		                                       std::bind (&PlugUIBase::processor_active_changed, this, std::weak_ptr<PluginInsert> (_plugin_insert)), gui_loop ());
		// Active means bypassed, so the state is the reverse of enabled (): an enabled insert
		// gives an inactive button.
		_bypass_button.set_active (!_plugin_insert->enabled ());
	} else {
		_bypass_button.set_sensitive (false);
	}
	/* any insert (region effects and I/O plug-ins too) can go before its GUI */
	if (ZELT::Destructible* d = dynamic_cast<ZELT::Destructible*> (_insert.get ())) {
		d->DropReferences.connect (_going_away_connection, ZELT::invalidator (*this), std::bind (&PlugUIBase::plugin_going_away, this), gui_loop ());
	}

	_focus_box.signal_button_release_event ().connect (sigc::mem_fun (*this, &PlugUIBase::focus_toggled));
	_focus_box.add_events (Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
	_focus_box.add (*_focus_off_image);
	VelmorWidgets::set_tooltip (_focus_box, ZELT::string_compose (_("Click to allow the plugin to receive keyboard events that %1 would normally use as a shortcut"), PROGRAM_NAME));

	_description_expander.property_expanded ().signal_changed ().connect (sigc::mem_fun (*this, &PlugUIBase::toggle_description));
	_cpu_profile_expander.property_expanded ().signal_changed ().connect (sigc::mem_fun (*this, &PlugUIBase::toggle_cpuload_display));
	_analysis_expander.property_expanded ().signal_changed ().connect (sigc::mem_fun (*this, &PlugUIBase::toggle_plugin_analysis));
	_analysis_expander.set_expanded (false);
	_description_expander.set_expanded (false);
	_cpu_profile_expander.set_expanded (false);

	// Without the preset flag add_common_widgets leaves the preset widgets out as well, so there
	// is nothing to keep in step.
	if ((_insert->ui_elements () & PlugInsertBase::PluginPreset) && _plugin) {
		_plugin->PresetAdded.connect (*this, ZELT::invalidator (*this), std::bind (&PlugUIBase::preset_added_or_removed, this), gui_loop ());
		_plugin->PresetRemoved.connect (*this, ZELT::invalidator (*this), std::bind (&PlugUIBase::preset_added_or_removed, this), gui_loop ());
		// Keeps the dropdown right for loads that were not started from it.
		_plugin->PresetLoaded.connect (*this, ZELT::invalidator (*this), std::bind (&PlugUIBase::update_preset, this), gui_loop ());
		_plugin->PresetDirty.connect (*this, ZELT::invalidator (*this), std::bind (&PlugUIBase::update_preset_modified, this), gui_loop ());
	}
	if (_plugin_insert) {
		_plugin_insert->LatencyChanged.connect (*this, ZELT::invalidator (*this), std::bind (&PlugUIBase::set_latency_label, this), gui_loop ());
	}
	if (_plugin_insert && _insert->ui_elements () != PlugInsertBase::NoGUIToolbar) {
		/* a control in automation play mode keeps its value: reset is offered only without one */
		_plugin_insert->AutomationStateChanged.connect (*this, ZELT::invalidator (*this), std::bind (&PlugUIBase::automation_state_changed, this), gui_loop ());
		// The signal reports changes, so the first state has to be read here.
		_reset_button.set_sensitive (_insert->can_reset_all_parameters ());
	}
}

PlugUIBase::~PlugUIBase ()
{
	/* the views first, out of the sections that show them; then the side
	 * windows' contents before the windows */
	if (_analysis_view) {
		// A view outlives the closing of its section, so it may exist without being inside the
		// expander; it is taken out only when the expander really is its parent.
		if (_analysis_view->get_parent () == &_analysis_expander) {
			_analysis_expander.remove ();
		}
		delete _analysis_view;
	}
	if (_load_graph) {
		if (_load_graph->get_parent () == &_cpu_profile_expander) {
			_cpu_profile_expander.remove ();
		}
		delete _load_graph;
	}
	// The description label is made with new and not managed, so one still showing has to be
	// deleted by hand.
	if (Gtk::Widget* d = _description_expander.get_child ()) {
		_description_expander.remove ();
		delete d;
	}
	drop_insert_windows ();
	/* a browser a subclass packed in its own layout */
	delete _preset_browser;
	// The box holds one of the two images at a time. It is emptied first, then both are deleted,
	// as neither is managed.
	_focus_box.remove ();
	delete _focus_off_image;
	delete _focus_on_image;
}

namespace {

/* a window of the insert's and what it shows, both gone */
template <typename Child>
void
drop_window_holding (VelmorWindow*& window, Child*& child)
{
	// The child is taken out before it is deleted, and it goes before its window. With no window
	// (a child packed elsewhere) the child alone is deleted. Both pointers end up null, so a
	// second call does nothing and the click handlers can make the pair anew.
	if (window && child) {
		window->remove ();
	}
	delete child;
	child = nullptr;
	delete window;
	window = nullptr;
}

} // namespace

// Called from the destructor and when the insert goes. In the second case it has to run while
// _insert is still held, because the contents work on the insert.
void
PlugUIBase::drop_insert_windows ()
{
	drop_window_holding (_preset_window, _preset_browser);
	drop_window_holding (_latency_window, _latency_editor);
	drop_window_holding (_tail_time_window, _tail_time_editor);
}

// Fills a toolbar from both ends. pack_end places the first widget outermost, so the code reads
// from right to left: with everything present the right end shows pins, modified mark, dropdown,
// add, save, delete, browser, reset, bypass, focus. Latency or tail time sits at the left. Moving
// a line here moves the widget on screen.
void
PlugUIBase::add_common_widgets (Gtk::HBox* b, bool with_focus)
{
	uint32_t const elements = _insert ? _insert->ui_elements () : (uint32_t) PlugInsertBase::NoGUIToolbar;
	if (elements == PlugInsertBase::NoGUIToolbar) {
		return;
	}
	if (with_focus) {
		b->pack_end (_focus_box, false, false);
	}
	if (elements & PlugInsertBase::BypassEnable) {
		b->pack_end (_bypass_button, false, false, with_focus ? 4 : 0);
	}
	if (has_controls ()) {
		b->pack_end (_reset_button, false, false, 4);
	}
	if (has_descriptive_presets ()) {
		b->pack_end (_preset_browser_button, false, false);
	}
	if (elements & PlugInsertBase::PluginPreset) {
		b->pack_end (_delete_preset_button, false, false);
		b->pack_end (_save_preset_button, false, false);
		b->pack_end (_add_preset_button, false, false);
		b->pack_end (_preset_dropdown, false, false);
		b->pack_end (_preset_modified_label, false, false);
	}
	// Plug-in inserts get pins and latency, region effects get the tail time instead; another kind
	// of insert gets neither.
	if (_plugin_insert) {
		b->pack_end (_pins_button, false, false);
		b->pack_start (_latency_button, false, false, 4);
	} else if (std::dynamic_pointer_cast<RegionFxPlugin> (_insert)) {
		b->pack_start (_tail_time_button, false, false, 4);
	}
}

// Decides whether the browser button is packed: one valid preset with a description is enough. It
// is asked when the toolbar is built, so presets added later do not bring the button in.
bool
PlugUIBase::has_descriptive_presets () const
{
	if (!_plugin) {
		return false;
	}
	for (auto const& p : _plugin->get_presets ()) {
		if (p.valid && !p.description.empty ()) {
			return true;
		}
	}
	return false;
}

void
PlugUIBase::update_preset_list ()
{
	if (!_plugin) {
		return;
	}
	std::vector<Plugin::PresetRecord> const presets = _plugin->get_presets ();
	// While the count is above zero preset_selected returns at once, so rebuilding the menu cannot
	// load a preset. It is a count and not a flag so that blocked stretches may nest.
	++_preset_load_block;
	_preset_dropdown.clear_items ();
	for (auto const& p : presets) {
		_preset_dropdown.add_menu_elem (p.label, sigc::bind (sigc::mem_fun (*this, &PlugUIBase::preset_selected), p));
	}
	// The entry without a label stands for "no preset": preset_selected meets an empty label and
	// clears the plug-in's preset instead of loading one.
	_preset_dropdown.add_menu_elem ("", sigc::bind (sigc::mem_fun (*this, &PlugUIBase::preset_selected), Plugin::PresetRecord ()));
	--_preset_load_block;
}

// Shows the plug-in's last preset in the dropdown. An empty uri means that there is none. Delete
// is offered for user presets and stays off for factory ones.
void
PlugUIBase::update_preset ()
{
	if (!_plugin) {
		return;
	}
	Plugin::PresetRecord const p = _plugin->last_preset ();
	++_preset_load_block;
	// Setting the text must not count as a choice by the user, hence the block around it.
	_preset_dropdown.set_active (p.uri.empty () ? std::string ("(none)") : p.label);
	--_preset_load_block;
	_delete_preset_button.set_sensitive (!p.uri.empty () && p.user);
	update_preset_modified ();
}

void
PlugUIBase::update_preset_modified ()
{
	if (!_plugin) {
		return;
	}
	Plugin::PresetRecord const p = _plugin->last_preset ();
	if (p.uri.empty ()) {
		_save_preset_button.set_sensitive (false);
		_preset_modified_label.set_text ("");
		return;
	}
	bool const changed = _plugin->parameter_changed_since_last_preset ();
	// True exactly when the label is out of date: empty though something changed, or "*" though
	// nothing did. With an empty label and changed true, true == true sets "*"; on the next change
	// the label is no longer empty, false == true, and it is left alone.
	if (_preset_modified_label.get_text ().empty () == changed) {
		_preset_modified_label.set_text (changed ? "*" : "");
	}
	// Saving writes under the shown name, so it takes both a change and a preset of the user's
	// own.
	_save_preset_button.set_sensitive (changed && p.user);
}

// Runs for a choice in the dropdown. Choices are ignored while the list is being rebuilt and after
// the plug-in went.
void
PlugUIBase::preset_selected (Plugin::PresetRecord rec)
{
	if (_preset_load_block > 0 || !_plugin) {
		return;
	}
	if (rec.label.empty ()) {
		_plugin->clear_preset ();
		update_preset ();
		return;
	}
	_insert->load_preset (rec);
	update_preset ();
}

// The order matters: rebuilding clears the dropdown's items, and update_preset then sets its text
// again from the plug-in's last preset.
void
PlugUIBase::preset_added_or_removed ()
{
	update_preset_list ();
	update_preset ();
}

void
PlugUIBase::add_plugin_setting ()
{
	if (!_plugin) {
		return;
	}
	NewPluginPresetDialog d (_plugin, _("New Preset"), false);
	d.set_keep_above (true);
	if (Gtk::Window* top = dynamic_cast<Gtk::Window*> (_bypass_button.get_toplevel ())) {
		d.set_transient_for (*top);
	}
	// Closing the dialog in another way than by accepting it, or leaving the name empty, saves
	// nothing.
	if (d.run () != Gtk::RESPONSE_ACCEPT || d.name ().empty ()) {
		return;
	}
	Plugin::PresetRecord const r = _plugin->save_preset (d.name ());
	// A record without a uri means that nothing usable was saved; the current preset then stays as
	// it is. Otherwise the new preset is loaded before the list and the buttons are read again.
	if (!r.uri.empty ()) {
		_insert->load_preset (r);
		update_preset_list ();
		update_preset ();
	}
}

void
PlugUIBase::save_plugin_setting ()
{
	if (!_plugin) {
		return;
	}
	// The name comes from the dropdown's text, which update_preset keeps at the last preset's
	// label. The list is not rebuilt here, since the label stays the same.
	Plugin::PresetRecord const r = _plugin->save_preset (_preset_dropdown.get_text ());
	if (!r.uri.empty ()) {
		_insert->load_preset (r);
		update_preset ();
	}
}

void
PlugUIBase::delete_plugin_setting ()
{
	if (_plugin) {
		_plugin->remove_preset (_preset_dropdown.get_text ());
		update_preset_list ();
		update_preset ();
	}
}

void
PlugUIBase::reset_plugin_parameters ()
{
	if (_insert) {
		_insert->reset_parameters_to_default ();
	}
}

// Three cases: a window made earlier is shown again, a browser without a window belongs to a
// subclass's layout and is left there, and otherwise both are made. Inserts that are not a
// PluginInsert get no browser window.
void
PlugUIBase::browse_presets ()
{
	if (!_plugin_insert) {
		return;
	}
	if (_preset_window) {
		_preset_window->show_all ();
		_preset_window->present ();
		return;
	}
	if (_preset_browser) {
		/* a subclass shows the browser in its own layout */
		return;
	}
	_preset_window = new VelmorWindow (_("Select Preset"));
	_preset_window->set_keep_above (true);
	if (Gtk::Window* top = dynamic_cast<Gtk::Window*> (_preset_browser_button.get_toplevel ())) {
		_preset_window->set_transient_for (*top);
	}
	_preset_browser = new PluginPresetsUI (_plugin_insert);
	_preset_window->add (*_preset_browser);
	_preset_window->set_size_request (600, 400);
	_preset_window->show_all ();
}

// Empties a section that was just closed. The analysis view and load graph are kept for reuse,
// while other content, that is the description label, is deleted. A section without content is
// left alone and the window keeps its size.
void
PlugUIBase::collapse_section (Gtk::Expander& e)
{
	Gtk::Widget* child = e.get_child ();
	if (!child) {
		return;
	}
	// Read before the child is hidden and taken out, while it still has the height it was shown
	// with.
	int const h = child->get_height ();
	if (child == _analysis_view) {
		_analysis_view->hide ();
	} else if (child == _load_graph) {
		_load_graph->hide ();
		_load_graph->stop_updating ();
	}
	e.remove ();
	if (child != _analysis_view && child != _load_graph) {
		delete child;
	}
	/* the window gives back the room the section took */
	if (Gtk::Window* top = dynamic_cast<Gtk::Window*> (e.get_toplevel ())) {
		int w, wh;
		top->get_size (w, wh);
		// The width stays. A window 700 high that loses a section of 250 becomes 450 high; the
		// lower bound of 1 keeps the request valid if the section was as high as the window or
		// higher.
		top->resize (w, std::max (1, wh - h));
	}
}

// Runs on both opening and closing, as it follows the expander's property. The text is fetched
// anew at each opening; without any text the section opens empty.
void
PlugUIBase::toggle_description ()
{
	if (!_description_expander.get_expanded ()) {
		collapse_section (_description_expander);
		return;
	}
	if (_description_expander.get_child ()) {
		return;
	}
	std::string const text = _plugin ? _plugin->get_docs () : std::string ();
	if (text.empty ()) {
		return;
	}
	Gtk::Label* l = new Gtk::Label (text);
	l->set_line_wrap (true);
	l->set_alignment (0.0, 0.5);
	_description_expander.add (*l);
	l->show ();
}

void
PlugUIBase::toggle_plugin_analysis ()
{
	if (!_analysis_expander.get_expanded ()) {
		/* kept for the next opening; measuring stops while it is out */
		collapse_section (_analysis_expander);
		return;
	}
	// A child already in place means that the section is filled; an expander holds a single child,
	// so a second add must not happen.
	if (!_plugin_insert || _analysis_expander.get_child ()) {
		return;
	}
	if (!_analysis_view) {
		_analysis_view = new PluginEqGui (_plugin_insert);
	}
	_analysis_expander.add (*_analysis_view);
	_analysis_view->show_all ();
}

void
PlugUIBase::toggle_cpuload_display ()
{
	if (!_cpu_profile_expander.get_expanded ()) {
		collapse_section (_cpu_profile_expander);
		return;
	}
	if (!_insert || _cpu_profile_expander.get_child ()) {
		return;
	}
	if (!_load_graph) {
		_load_graph = new PluginLoadStatsGui (_insert);
	}
	_cpu_profile_expander.add (*_load_graph);
	_load_graph->show_all ();
	// Paired with stop_updating in collapse_section, so the graph is refreshed only while its
	// section is open.
	_load_graph->start_updating ();
}

void
PlugUIBase::manage_pins ()
{
	if (!_plugin_insert) {
		return;
	}
	// No proxy for this insert means no pin window to show, and the click has no effect.
	if (PluginPinWindowProxy* p = PluginPinWindowProxy::find (_plugin_insert)) {
		p->get (true);
		p->present ();
	}
}

bool
PlugUIBase::bypass_button_release (GdkEventButton*)
{
	// Changes the insert alone; the button follows through ActiveChanged and
	// processor_active_changed.
	if (_plugin_insert) {
		_plugin_insert->enable (!_plugin_insert->enabled ());
	}
	return true;
}

// Switches between the plug-in and the program as receiver of the keys. The direction comes from
// the Keyboard's own state, not from a flag here, and KeyboardFocusChanged tells the window. The
// event is not looked at, so the window can call this with a null pointer.
bool
PlugUIBase::focus_toggled (GdkEventButton*)
{
	_focus_box.remove ();
	if (Zedor2ezu::Keyboard::some_magic_widget_has_focus ()) {
		Zedor2ezu::Keyboard::magic_widget_drop_focus ();
		_focus_box.add (*_focus_off_image);
		_focus_off_image->show ();
		VelmorWidgets::set_tooltip (_focus_box, ZELT::string_compose (_("Click to allow the plugin to receive keyboard events that %1 would normally use as a shortcut"), PROGRAM_NAME));
		KeyboardFocusChanged (false);
	} else {
		Zedor2ezu::Keyboard::magic_widget_grab_focus ();
		_focus_box.add (*_focus_on_image);
		_focus_on_image->show ();
		VelmorWidgets::set_tooltip (_focus_box, ZELT::string_compose (_("Click to allow normal use of %1 keyboard shortcuts"), PROGRAM_NAME));
		KeyboardFocusChanged (true);
	}
	return true;
}

void
PlugUIBase::processor_active_changed (std::weak_ptr<PluginInsert> w)
{
	if (std::shared_ptr<PluginInsert> pi = w.lock ()) {
		_bypass_button.set_active (!pi->enabled ());
	}
}

// Decides whether the reset button is packed: an insert that is not automatable, or has no
// controls, has nothing to reset.
bool
PlugUIBase::has_controls () const
{
	VELMOR::Automatable const* a = dynamic_cast<VELMOR::Automatable const*> (_insert.get ());
	return a && !a->controls ().empty ();
}

void
PlugUIBase::automation_state_changed ()
{
	if (_insert) {
		_reset_button.set_sensitive (_insert->can_reset_all_parameters ());
	}
}

void
PlugUIBase::plugin_going_away ()
{
	// This drops what was connected with *this as the keeper. The other two keepers are separate
	// members and need their own calls.
	drop_connections ();
	_active_connection.disconnect ();
	_control_connections.drop_connections ();
	/* a window kept after its insert went must not keep the plug-in alive;
	 * the editors of its latency and tail time and its preset browser
	 * window work on the insert itself, so they go first */
	drop_insert_windows ();
	/* the analysis and load views measure the insert: they go, their
	 * sections closed */
	_analysis_expander.set_expanded (false);
	// Closing the sections comes before the deletes: the change runs the toggle handlers, and
	// collapse_section takes the views out of their expanders and stops the load graph.
	_cpu_profile_expander.set_expanded (false);
	delete _analysis_view;
	_analysis_view = nullptr;
	delete _load_graph;
	_load_graph = nullptr;
	// Last, since the steps above still use the insert. From here on the null tests in the
	// handlers make them do nothing.
	_insert.reset ();
	_plugin_insert.reset ();
	_plugin.reset ();
}

void
PlugUIBase::set_latency_label ()
{
	if (!_plugin_insert) {
		return;
	}
	samplecnt_t const l = _plugin_insert->effective_latency ();
	float const rate = _plugin_insert->session ().sample_rate ();
	_latency_label.set_text (VELMOR_UI_UTILS::samples_as_time_string (l, rate, true));
	_latency_button.set_text (_latency_label.get_text ());
}

void
PlugUIBase::latency_button_clicked ()
{
	if (!_plugin_insert) {
		return;
	}
	// Editor and window are made together and dropped together, so testing the editor covers both.
	// On later clicks the same pair is shown again, with the editor refreshed first because the
	// value may have changed meanwhile.
	if (!_latency_editor) {
		Session& s = _plugin_insert->session ();
		_latency_editor = new TimeCtlGUI (*_plugin_insert, s.sample_rate (), s.get_block_size ());
		_latency_window = new VelmorWindow (_("Edit Latency"));
		_latency_window->set_resizable (false);
		_latency_window->set_keep_above (true);
		if (Gtk::Window* top = dynamic_cast<Gtk::Window*> (_bypass_button.get_toplevel ())) {
			_latency_window->set_transient_for (*top);
		}
		_latency_window->add (*_latency_editor);
		// Closing the editor's window brings the button's text up to date.
		_latency_window->signal_hide ().connect (sigc::mem_fun (*this, &PlugUIBase::set_latency_label));
	} else {
		_latency_editor->refresh ();
	}
	_latency_window->present ();
}

void
PlugUIBase::set_tailtime_label ()
{
	// A failed cast covers two cases: an insert of another kind, and no insert any more, as
	// casting a null shared pointer gives null.
	std::shared_ptr<RegionFxPlugin> rfx = std::dynamic_pointer_cast<RegionFxPlugin> (_insert);
	if (!rfx) {
		return;
	}
	_tail_time_button.set_text (VELMOR_UI_UTILS::samples_as_time_string (rfx->effective_tailtime (), rfx->session ().sample_rate (), true));
}

void
PlugUIBase::tailtime_button_clicked ()
{
	std::shared_ptr<RegionFxPlugin> rfx = std::dynamic_pointer_cast<RegionFxPlugin> (_insert);
	if (!rfx) {
		return;
	}
	if (!_tail_time_editor) {
		Session& s = rfx->session ();
		_tail_time_editor = new TimeCtlGUI (*rfx, s.sample_rate (), s.get_block_size ());
		_tail_time_window = new VelmorWindow (_("Edit Tail Time"));
		_tail_time_window->set_resizable (false);
		_tail_time_window->set_keep_above (true);
		if (Gtk::Window* top = dynamic_cast<Gtk::Window*> (_bypass_button.get_toplevel ())) {
			_tail_time_window->set_transient_for (*top);
		}
		_tail_time_window->add (*_tail_time_editor);
		_tail_time_window->signal_hide ().connect (sigc::mem_fun (*this, &PlugUIBase::set_tailtime_label));
	} else {
		_tail_time_editor->refresh ();
	}
	_tail_time_window->present ();
}

/* ---- the window */

bool
PluginUIWindow::has_editor (std::shared_ptr<Plugin> const& p)
{
	if (std::shared_ptr<LV2Plugin> lv2 = std::dynamic_pointer_cast<LV2Plugin> (p)) {
		return LV2PluginUI::has_ui (*lv2);
	}
	return false;
}

// The insert must not be null. With editor false the generic controls are used even if the plug-in
// has its own editor. The window keeps the insert as _insert, which use_generic_controls locks;
// that succeeds here because the caller's shared pointer is still held.
PluginUIWindow::PluginUIWindow (std::shared_ptr<PlugInsertBase> insert, bool scrollable, bool editor)
	: VelmorWindow (std::string ())
	, _insert (insert)
	, _scrollable (scrollable)
	, _box (Gtk::manage (new Gtk::HBox))
{
	std::shared_ptr<Plugin> p = insert->plugin ();
	std::shared_ptr<LV2Plugin> lv2 = std::dynamic_pointer_cast<LV2Plugin> (p);
	/* the formats with editors of their own that this system has: LV2 only (VST2, AudioUnit
	 * and VST3 editors belong to other platforms) */
	if (editor && lv2 && LV2PluginUI::has_ui (*lv2)) {
		LV2PluginUI* ui = new LV2PluginUI (insert, lv2);
		// An editor that could not be made is deleted, _pluginui stays null, and the generic
		// controls take its place.
		if (ui->ok ()) {
			_pluginui = ui;
			_is_generic = false;
			_box->pack_start (*ui, true, true);
		} else {
			delete ui;
		}
	}
	if (!_pluginui) {
		use_generic_controls ();
	}
	add (*_box);
	_box->show_all ();
	set_resizable (_pluginui->resizable ());
	setup_window (insert, scrollable);
}

void
PluginUIWindow::setup_window (std::shared_ptr<PlugInsertBase> const& insert, bool scrollable)
{
	_pluginui->KeyboardFocusChanged.connect (sigc::mem_fun (*this, &PluginUIWindow::keyboard_focused));
	if (ZELT::Destructible* d = dynamic_cast<ZELT::Destructible*> (insert.get ())) {
		d->DropReferences.connect (_going_away_connection, ZELT::invalidator (*this), std::bind (&PluginUIWindow::plugin_going_away, this), gui_loop ());
	}
	if (_is_generic) {
		set_wmclass (X_("velmor_plugin_editor"), PROGRAM_NAME);
	}
	set_name ("PluginEditor");
	add_events (Gdk::KEY_PRESS_MASK | Gdk::KEY_RELEASE_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
	int h = _pluginui->get_preferred_height ();
	// Caps the height where the content can scroll: a preferred 900 opens at 600, 450 stays 450.
	// Without scrolling 900 stays 900, as the rest could not be reached.
	if (scrollable && h > 600) {
		h = 600;
	}
	set_border_width (0);
	set_default_size (_pluginui->get_preferred_width (), h);
}

// Puts the generic controls into the box, replacing the GUI that is there. Serves both the
// constructor and on_show. Returns false, with the old GUI untouched, when the insert is gone.
bool
PluginUIWindow::use_generic_controls ()
{
	std::shared_ptr<PlugInsertBase> insert = _insert.lock ();
	if (!insert) {
		return false;
	}
	if (_pluginui) {
		// The GUI base is not itself a widget type, so the cast finds the widget of the same
		// object; it has to leave the box before it is deleted.
		Gtk::Widget* w = dynamic_cast<Gtk::Widget*> (_pluginui);
		if (w && w->get_parent () == _box) {
			_box->remove (*w);
		}
		delete _pluginui;
	}
	GenericPluginUI* g = new GenericPluginUI (insert, _scrollable);
	_pluginui = g;
	_is_generic = true;
	_box->pack_start (*g, true, true);
	g->show_all ();
	// Asked again because the new GUI may differ from the old one in this.
	set_resizable (_pluginui->resizable ());
	return true;
}

PluginUIWindow::~PluginUIWindow ()
{
	// Otherwise the next window shown in one-window mode would call hide () on a deleted window.
	if (the_plugin_window == this) {
		the_plugin_window = nullptr;
	}
	remove ();
	delete _pluginui;
}

void
PluginUIWindow::set_title (std::string const& t)
{
	Gtk::Window::set_title (t);
	// Kept because on_show hands the title to the GUI's on_window_show.
	_title = t;
}

PluginUIWindow* PluginUIWindow::the_plugin_window = nullptr;

void
PluginUIWindow::on_show ()
{
	// The setting is read at each showing. The previous window is hidden and not deleted, so it
	// can come back later.
	if (UIConfiguration::instance ().get_one_plugin_window_only ()) {
		if (the_plugin_window && the_plugin_window != this) {
			the_plugin_window->hide ();
		}
		the_plugin_window = this;
	}
	set_role (X_("plugin_ui"));
	if (_pluginui) {
		_pluginui->update_preset_list ();
		_pluginui->update_preset ();
		if (!_pluginui->on_window_show (_title)) {
			/* an external GUI keeps this window hidden; an embedded one that
			 * could not be made leaves the generic controls in its place */
			if (_is_generic || _pluginui->is_external () || !use_generic_controls ()) {
				return;
			}
			_pluginui->update_preset_list ();
			_pluginui->update_preset ();
		}
	}
	// Reached only if this window is really to appear; the early return above leaves it unmapped
	// and its updates not started.
	VelmorWindow::on_show ();
	if (_pluginui) {
		_pluginui->start_updating (nullptr);
	}
}

bool
PluginUIWindow::on_event (GdkEvent* ev)
{
	/* the toolkit would destroy the widget under the C++ window that its
	 * keeper still holds; the keeper drops it instead, the GUI first */
	if (ev->type == GDK_DESTROY && get_window () && ev->any.window == get_window ()->gobj () && !GoneFromOutside.empty ()) {
		PluginGuiXErrors::window_gone (ev->any.window);
		if (_pluginui) {
			// Updates stop before the signal, because its receiver may delete the GUI. After the
			// signal nothing of this object is touched any more.
			_pluginui->stop_updating (nullptr);
		}
		GoneFromOutside ();
		return true;
	}
	return VelmorWindow::on_event (ev);
}

void
PluginUIWindow::on_hide ()
{
	VelmorWindow::on_hide ();
	if (_pluginui) {
		/* a hidden window's children stay mapped: the updates stop here */
		_pluginui->stop_updating (nullptr);
		_pluginui->on_window_hide ();
		/* no window takes the keys from the program's shortcuts while
		 * it cannot be typed into */
		if (_keyboard_focused) {
			_pluginui->focus_toggled (nullptr);
		}
	}
}

// With an external GUI this window is not on screen, so hiding it cannot be relied on to run
// on_hide; the same closing steps are done here for the GUI.
void
PluginUIWindow::hide_external_gui ()
{
	if (!_pluginui || !_pluginui->is_external ()) {
		return;
	}
	_pluginui->stop_updating (nullptr);
	_pluginui->on_window_hide ();
	// The flag is cleared indirectly: focus_toggled drops the keyboard focus, emits
	// KeyboardFocusChanged (false), and keyboard_focused stores it.
	if (_keyboard_focused) {
		_pluginui->focus_toggled (nullptr);
	}
}

// Two questions pick the route: does the plug-in have the keyboard, and is its GUI made of toolkit
// widgets. A GUI of another kind that has the keyboard is handed the raw event, and the key counts
// as used.
bool
PluginUIWindow::on_key_press_event (GdkEventKey* ev)
{
	if (!_pluginui) {
		return _keyboard_focused;
	}
	_pluginui->grab_focus ();
	if (_keyboard_focused) {
		/* the plug-in first: the program's shortcuts only get what its
		 * widgets leave */
		if (_pluginui->non_gtk_gui ()) {
			_pluginui->forward_key_event (ev);
			return true;
		}
		return VELMOR_UI_UTILS::relay_key_press (ev, this);
	}
	/* the program's shortcuts first (the keys of an editor that is no
	 * toolkit widget as in the main window), then the focused widget */
	if (_pluginui->non_gtk_gui ()) {
		// The main window getter may not be set yet, so it is tested before it is called; a null
		// window is passed on in that case.
		return VELMOR_UI_UTILS::relay_key_press (ev, GUIShell::main_window ? GUIShell::main_window () : nullptr);
	}
	return VELMOR_UI_UTILS::relay_key_press (ev, this);
}

bool
PluginUIWindow::on_key_release_event (GdkEventKey* ev)
{
	// Mirrors on_key_press_event, so that a GUI which was forwarded the press also gets the
	// release.
	if (_keyboard_focused) {
		if (_pluginui && _pluginui->non_gtk_gui ()) {
			_pluginui->forward_key_event (ev);
			return true;
		}
		return VELMOR_UI_UTILS::relay_key_press (ev, this);
	}
	/* the focused widget sees every release (its press may have come to it) */
	gtk_window_propagate_key_event (gobj (), ev);
	return VELMOR_UI_UTILS::relay_key_press (ev, this);
}

void
PluginUIWindow::plugin_going_away ()
{
	/* the window stays until its owner lets it go; nothing in it follows
	 * the plug-in any more */
	if (_pluginui) {
		_pluginui->stop_updating (nullptr);
	}
	_going_away_connection.disconnect ();
}

// Reached through KeyboardFocusChanged, connected in setup_window; the flag steers both key
// handlers and the release of the keyboard on hiding.
void
PluginUIWindow::keyboard_focused (bool yn)
{
	_keyboard_focused = yn;
}
