#pragma once

/* What every plug-in GUI shares (PlugUIBase): the tool bar with the preset
 * chooser and its add, save, delete and browse buttons, the modified marker,
 * reset, bypass, pin routing and the latency; and the window that holds a
 * plug-in's GUI (PluginUIWindow): the plug-in's own editor when it has one
 * and it was asked for, else the generic controls. GUI thread only; the
 * controls' values come from the engine through the GUI event loop. A GUI
 * shares the plug-in insert with its route; its window owns it. */

#include <memory>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/expander.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <sigc++/trackable.h>

#include "zelt/signals.h"

#include "velmor/plugins/plugin.h"

#include "widgets/velmor_button.h"
#include "widgets/velmor_dropdown.h"

#include "windows/velmor_window.h"

namespace VELMOR {
class PlugInsertBase;
class PluginInsert;
}

class PluginEqGui;
class PluginLoadStatsGui;
class TimeCtlGUI;
class PluginPresetsUI;

/* The base of the generic controls (GenericPluginUI) and of an LV2 plug-in's
 * own GUI (LV2PluginUI). PluginUIWindow makes one and owns it; the route
 * parameters window and PluginPanelStrip make generic ones of their own.
 * Preset loads, bypass and reset reach the plug-in at once. */
class PlugUIBase : public ZELT::ScopedConnectionList, public virtual sigc::trackable
{
public:
	/* the insert is shared with the route; the view lives in a plug-in window, GUI thread */
	PlugUIBase (std::shared_ptr<VELMOR::PlugInsertBase>);
	virtual ~PlugUIBase ();

	/* the size the window starts with */
	// (pixels)
	virtual int get_preferred_height () = 0;
	virtual int get_preferred_width () = 0;
	virtual bool resizable () { return true; }
	/* the window shows or hides: the controls follow the plug-in (timers,
	 * meters) only while shown */
	virtual bool start_updating (GdkEventAny*) = 0;
	virtual bool stop_updating (GdkEventAny*) = 0;
	/* a GUI in a window of its own, outside the program's */
	virtual bool is_external () const { return false; }
	virtual bool is_external_visible () const { return false; }
	/* before the window shows; false keeps the program's window hidden */
	virtual bool on_window_show (std::string const& /*title*/) { return true; }
	virtual void on_window_hide () {}
	/* a key event for an editor that is not made of toolkit widgets (its
	 * keys are handed over); the keyboard focus for it */
	virtual void forward_key_event (GdkEventKey*) {}
	virtual void grab_focus () {}
	virtual bool non_gtk_gui () const { return false; }
	/* loads the chosen preset (an empty label clears the preset) */
	virtual void preset_selected (VELMOR::Plugin::PresetRecord);

	/* The keyboard box was clicked: true, the plug-in now takes every key
	 * typed into its window, the ones the program uses as shortcuts too;
	 * false, the program's shortcuts apply again. */
	sigc::signal<void, bool> KeyboardFocusChanged;

	/* packs the tool bar's parts the insert asks for into a box */
	// (packed from the right: the keyboard box when with_focus, bypass, reset,
	// presets ...; nothing for an insert without a tool bar)
	void add_common_widgets (Gtk::HBox*, bool with_focus = true);
	// some preset carries a description (the browser is worth offering)
	bool has_descriptive_presets () const;
	// refills the preset chooser (an empty entry last clears the preset); the
	// selection this causes loads nothing
	void update_preset_list ();
	// shows the loaded preset ("(none)"), allows deleting a user preset, and
	// marks it modified ("*") once a parameter changed since it was loaded
	void update_preset ();
	void update_preset_modified ();

	/* the tool bar's parts (the window and tests use them) */
	VelmorWidgets::VelmorDropdown& preset_dropdown () { return _preset_dropdown; }
	Gtk::Label& preset_modified_label () { return _preset_modified_label; }
	VelmorWidgets::VelmorButton& add_preset_button () { return _add_preset_button; }
	VelmorWidgets::VelmorButton& save_preset_button () { return _save_preset_button; }
	VelmorWidgets::VelmorButton& delete_preset_button () { return _delete_preset_button; }
	VelmorWidgets::VelmorButton& bypass_button () { return _bypass_button; }
	VelmorWidgets::VelmorButton& reset_button () { return _reset_button; }
	VelmorWidgets::VelmorButton& preset_browser_button () { return _preset_browser_button; }
	Gtk::Label& latency_label () { return _latency_label; }
	VelmorWidgets::VelmorButton& latency_button () { return _latency_button; }
	// shows the latency editor window (made on first use, owned by this GUI);
	// the label shows the effective latency in ms ("0 spl" when none)
	void latency_button_clicked ();
	TimeCtlGUI* latency_editor () const { return _latency_editor; }
	/* region effects: their tail time and its editor */
	VelmorWidgets::VelmorButton& tail_time_button () { return _tail_time_button; }
	// the same for a region effect's tail time
	void tailtime_button_clicked ();
	TimeCtlGUI* tail_time_editor () const { return _tail_time_editor; }
	VelmorWindow* tail_time_window () const { return _tail_time_window; }
	PluginPresetsUI* preset_browser () const { return _preset_browser; }
	Gtk::Expander& description_expander () { return _description_expander; }
	Gtk::Expander& cpu_profile_expander () { return _cpu_profile_expander; }
	PluginLoadStatsGui* load_graph () const { return _load_graph; }
	Gtk::Expander& analysis_expander () { return _analysis_expander; }
	PluginEqGui* analysis_view () const { return _analysis_view; }
	std::shared_ptr<VELMOR::Plugin> plugin () const { return _plugin; }

	// asks for a name (modal) and saves the current settings as a new preset,
	// then loads it; save writes over the chosen preset, delete removes it
	void add_plugin_setting ();
	void save_plugin_setting ();
	void delete_plugin_setting ();
	// every parameter back to its default (no undo step)
	void reset_plugin_parameters ();
	// the preset browser window (made on first use, kept hidden afterwards)
	void browse_presets ();
	// the insert's pin manager window
	void manage_pins ();
	// enables or bypasses the plug-in; always consumed
	bool bypass_button_release (GdkEventButton*);
	/* the keyboard box: a click gives the plug-in the keys the program
	 * uses as shortcuts, or gives them back (KeyboardFocusChanged) */
	Gtk::EventBox& focus_box () { return _focus_box; }
	bool focus_toggled (GdkEventButton*);

protected:
	void processor_active_changed (std::weak_ptr<VELMOR::PluginInsert>);
	// the insert is going: every engine connection dropped, the insert, the
	// plug-in and the windows that edit them let go (an editor that holds
	// the plug-in too lets it go first, then calls this)
	virtual void plugin_going_away ();
	// the preset browser's own window and the latency and tail-time editors
	void drop_insert_windows ();
	void preset_added_or_removed ();
	void set_latency_label ();
	void set_tailtime_label ();
	// reset follows whether every control may be reset (none in play mode)
	void automation_state_changed ();
	// the insert has controls of its own (reset has something to do)
	bool has_controls () const;
	void toggle_description ();
	// the expanders' views are made when first opened and polled only while open
	void toggle_cpuload_display ();
	void toggle_plugin_analysis ();
	/* a section closed: its view out of it (the description label goes,
	 * the others are kept), and the window shrinks by the height it had */
	void collapse_section (Gtk::Expander&);

	std::shared_ptr<VELMOR::PlugInsertBase> _insert;
	std::shared_ptr<VELMOR::PluginInsert> _plugin_insert;
	std::shared_ptr<VELMOR::Plugin> _plugin;
	VelmorWidgets::VelmorDropdown _preset_dropdown;
	Gtk::Label _preset_modified_label;
	VelmorWidgets::VelmorButton _add_preset_button;
	VelmorWidgets::VelmorButton _save_preset_button;
	VelmorWidgets::VelmorButton _delete_preset_button;
	VelmorWidgets::VelmorButton _preset_browser_button;
	VelmorWidgets::VelmorButton _reset_button;
	VelmorWidgets::VelmorButton _bypass_button;
	VelmorWidgets::VelmorButton _pins_button;
	Gtk::EventBox _focus_box;
	Gtk::Label _latency_label;
	VelmorWidgets::VelmorButton _latency_button;
	TimeCtlGUI* _latency_editor = nullptr;
	VelmorWindow* _latency_window = nullptr;
	VelmorWidgets::VelmorButton _tail_time_button;
	TimeCtlGUI* _tail_time_editor = nullptr;
	VelmorWindow* _tail_time_window = nullptr;
	Gtk::Expander _description_expander;
	Gtk::Expander _cpu_profile_expander;
	PluginLoadStatsGui* _load_graph = nullptr;
	Gtk::Expander _analysis_expander;
	PluginEqGui* _analysis_view = nullptr;
	PluginPresetsUI* _preset_browser = nullptr;
	VelmorWindow* _preset_window = nullptr;
	// above 0 while the chooser is refilled or set: its selection loads nothing
	int _preset_load_block = 0;
	ZELT::ScopedConnection _going_away_connection;
	ZELT::ScopedConnection _active_connection;
	ZELT::ScopedConnectionList _control_connections;
	/* "computer_keyboard": the program's shortcuts apply;
	 * "computer_keyboard_active": the plug-in takes the keys */
	Gtk::Image* _focus_off_image;
	Gtk::Image* _focus_on_image;
};

/* Made by the window proxies (of a processor, of a region effect), the I/O
 * plug-in window and the cue page's clip picker, which keep and delete it. An
 * LV2 GUI that fails to load falls back to the generic controls
 * (is_generic () says which). */
class PluginUIWindow : public VelmorWindow
{
public:
	/* the generic controls unless `editor` and the plug-in has an editor of its own */
	// Made by the processor's window proxy (which keeps it); the window owns the
	// GUI it shows.
	PluginUIWindow (std::shared_ptr<VELMOR::PlugInsertBase>, bool scrollable = false, bool editor = true);
	~PluginUIWindow () override;

	/* whether the plug-in has an editor of its own this program can host */
	// (LV2 editors only)
	static bool has_editor (std::shared_ptr<VELMOR::Plugin> const&);

	void set_title (std::string const&);
	std::string const& title () const { return _title; }
	PlugUIBase* pluginui () const { return _pluginui; }
	// the generic controls are shown (no editor, or it was not asked for)
	bool is_generic () const { return _is_generic; }
	/* closes an external GUI (this window, never shown with one, has no
	 * hide of its own to do it) */
	void hide_external_gui ();

	/* The window's X window was destroyed from outside (another program
	 * destroyed it, or a GUI that dies takes it along): what is left of the
	 * window must not be drawn, styled or shown again. Whoever keeps the
	 * window lets it go once the event is handled (the window's proxy:
	 * drop_window); with nobody listening the toolkit destroys it. */
	sigc::signal<void> GoneFromOutside;

	/* the plug-in takes the keys the program uses as shortcuts (its GUI's
	 * keyboard box is on) */
	bool takes_all_keys () const { return _keyboard_focused; }
	void keyboard_focused (bool);
	/* the window shown last while "one-plugin-window-only" was on: showing
	 * another hides it */
	static PluginUIWindow* shown_alone () { return the_plugin_window; }

protected:
	bool on_event (GdkEvent*) override;
	// showing refreshes the presets and starts the GUI's updates, hiding stops
	// them; an external editor may keep the program's window hidden. With
	// "one-plugin-window-only" a window shown hides the one shown before.
	void on_show () override;
	void on_hide () override;
	/* Keys typed into the window: the program's shortcuts first, then the
	 * plug-in's GUI; with the keyboard box on, the GUI first (an editor of
	 * no toolkit widgets is handed them and nothing else sees them). */
	bool on_key_press_event (GdkEventKey*) override;
	bool on_key_release_event (GdkEventKey*) override;

private:
	/* the generic controls in place of the GUI shown before, if any (false:
	 * the insert is gone) */
	bool use_generic_controls ();

	std::weak_ptr<VELMOR::PlugInsertBase> _insert;
	bool _scrollable;
	Gtk::HBox* _box;

	// the window class (generic editors), name, events and first size; the
	// insert's going away
	void setup_window (std::shared_ptr<VELMOR::PlugInsertBase> const&, bool scrollable);
	void plugin_going_away ();
	ZELT::ScopedConnection _going_away_connection;

	static PluginUIWindow* the_plugin_window;
	PlugUIBase* _pluginui = nullptr;
	std::string _title;
	bool _is_generic = true;
	bool _keyboard_focused = false;
};
