#pragma once

/* RouteUI: the base of every view of one route (editor rows, mixer strips,
 * meterbridge strips, the monitor and foldback strips, recorder rows, cue
 * strips, console fader sections). It creates the route-level buttons all of
 * them share (mute, solo, record, input and disk monitoring, show-sends, RTA
 * and the polarity buttons), binds them to the route's controls, keeps their
 * states current from the engine's signals (always delivered in the GUI
 * thread) and offers the route operations the views put into their menus.
 * Derived views decide where the buttons go.
 *
 * Everything here runs in the GUI thread. A RouteUI owns its buttons, its
 * solo and mute menus and, with the other views of the route, the route's
 * dialogs (colour, comments, patches, I/O selectors), which go with the
 * view; the route itself is shared with the engine. */

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/menu.h>
#include <gtkmm/radiomenuitem.h>
#include <sigc++/trackable.h>

#include "zelt/id.h"
#include "zelt/properties.h"
#include "zelt/signals.h"

#include "velmor/control/mute_master.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session_handle.h"
#include "velmor/util/types.h"

#include "zedor2ezu/widget_state.h"

#include "selection/selectable.h"

namespace VELMOR {
class AudioTrack;
class Delivery;
class MidiTrack;
class Playlist;
class RouteGroup;
class SoloMuteRelease;
class Stripable;
class Track;
}

namespace VelmorWidgets {
class VelmorButton;
}

namespace Gtk {
class Window;
}

class IOSelectorWindow;
class PatchChangeGridDialog;
class SaveTemplateDialog;

class RouteUI : public virtual Selectable,
                public virtual VELMOR::SessionHandlePtr,
                public virtual ZELT::ScopedConnectionList,
                public virtual sigc::trackable
{
public:
	RouteUI (VELMOR::Session*);
	virtual ~RouteUI ();

	void set_session (VELMOR::Session*) override;
	/* binds the buttons and the engine's signals to a route (again for
	 * another one); gives a route without a colour one (from the old GUI
	 * state or the palette). A view made to delete itself goes when the
	 * route drops its references. Overrides call this first. */
	virtual void set_route (std::shared_ptr<VELMOR::Route>);
	/* the buttons' texts for the view's width and kind */
	virtual void set_button_names () = 0;
	/* sets the route's colour (the views follow through route_color_changed) */
	virtual void set_color (uint32_t rgba);
	// the route's processor list changed (plugins added, removed, moved);
	// the default does nothing, strips that show processors redraw here
	virtual void processors_changed (VELMOR::RouteProcessorChange) {}
	/* the route's name, colour or other presentation changed */
	virtual void route_property_changed (ZELT::PropertyChange const&) = 0;
	// the route was (de)activated; the default does nothing
	virtual void route_active_changed () {}
	/* deletes the view (its route went); strips override it to defer */
	virtual void self_delete ();
	/* the record button's state, blinking with the session's blink timer */
	virtual void blink_rec_display (bool onoff);
	/* the track was frozen or thawed */
	virtual void map_frozen ();
	// the track's record-enable control changed: redraws the record button
	virtual void route_rec_enable_changed ();
	virtual void route_color_changed () {}
	// MIDI step entry began or ended on the track (step_edit_changed calls these)
	virtual void start_step_editing () {}
	virtual void stop_step_editing () {}
	/* aux sends to this bus on every track (and bus), or on the selected ones */
	// (the placement says pre- or post-fader); the engine makes the sends, no dialog
	virtual void create_sends (VELMOR::Placement, bool include_buses);
	virtual void create_selected_sends (VELMOR::Placement, bool include_buses);
	/* the bus whose sends the strips show now changed (null: none); this
	 * view's show-sends button blinks while it is that bus */
	virtual void bus_send_display_changed (std::shared_ptr<VELMOR::Route>);
	/* the record button usable only on a track of a writable session */
	virtual void check_rec_enable_sensitivity ();
	/* a per-route GUI change announced to every view ("rta") */
	virtual void handle_gui_changes (std::string const& what);

	/* ---- queries (false or empty without a route) */
	std::shared_ptr<VELMOR::Route> route () const { return _route; }
	std::shared_ptr<VELMOR::Stripable> stripable () const { return _route; }
	bool is_track () const;
	bool is_audio_track () const;
	bool is_midi_track () const;
	bool is_master () const;
	bool is_foldbackbus () const;
	// master, monitor or surround master: routes of which a session has one
	bool is_singleton () const;
	bool has_audio_outputs () const;
	std::shared_ptr<VELMOR::Track> track () const;
	std::shared_ptr<VELMOR::AudioTrack> audio_track () const;
	std::shared_ptr<VELMOR::MidiTrack> midi_track () const;
	VELMOR::RouteGroup* route_group () const;
	Gdk::Color route_color () const;
	Gdk::Color route_color_tint () const;
	/* "route <id>": the route's node in the GUI object state */
	std::string route_state_id () const;
	// adds one to *count when the processor is a user-visible plugin that is not
	// the channel strip's own; the callback of Route::foreach_processor
	static void help_count_plugins (std::weak_ptr<VELMOR::Processor>, uint32_t* count);
	// registers the route's pin manager window with the window manager, once per
	// route (views of the same route share it); restores its state from the session
	void maybe_add_route_print_mgr ();

	// the send whose level the view's fader shows instead of the route's own
	// (null: the route's own gain); set_current_delivery also redraws the polarity
	// and record buttons
	std::shared_ptr<VELMOR::Delivery> current_delivery () const { return _current_delivery; }
	/* the send (or the main outs) the view's controls show now */
	void set_current_delivery (std::shared_ptr<VELMOR::Delivery>);

	/* ---- button states (class-wide: other strips ask them for any stripable) */
	// ExplicitActive when soloed by itself, ImplicitActive when soloed through
	// another route or a control master, Off otherwise (and for null stripables).
	// Isolate and safe are always Off on the master and the monitor bus.
	static Zedor2ezu::ActiveState solo_active_state (std::shared_ptr<VELMOR::Stripable>);
	static Zedor2ezu::ActiveState solo_isolate_active_state (std::shared_ptr<VELMOR::Stripable>);
	static Zedor2ezu::ActiveState solo_safe_active_state (std::shared_ptr<VELMOR::Stripable>);
	// the session argument is unused; implicit mutes from others' solos show only
	// when the "show solo mutes" option is on and solo is not listen
	static Zedor2ezu::ActiveState mute_active_state (VELMOR::Session*, std::shared_ptr<VELMOR::Stripable>);

	// these read the route's controls and set the buttons' states; called from
	// the engine's change signals (already in the GUI thread) and on set_route
	void update_mute_display ();
	void solo_changed_so_update_mute ();
	void update_solo_display ();
	void update_solo_button ();
	void update_monitoring_display ();
	void session_rec_enable_changed ();
	void step_edit_changed (bool);

	/* ---- gestures (return: consumed) */
	// Button 1 toggles the control on the route and its group (or the selection),
	// Primary+Tertiary on every route, group-override on this route alone
	// against its group. A momentary-push click is undone at the release. A
	// context-menu click pops the button's menu. Changes go through the session's
	// control calls (automation-aware, no undo step). Multi-clicks are swallowed.
	bool mute_press (GdkEventButton*);
	bool mute_release (GdkEventButton*);
	bool solo_press (GdkEventButton*);
	bool solo_release (GdkEventButton*);
	// record enable: only on tracks and with the engine running; the record
	// button's menu comes at the release of a context-menu click
	bool rec_enable_press (GdkEventButton*);
	bool rec_enable_release (GdkEventButton*);
	bool monitor_input_press (GdkEventButton*);
	bool monitor_input_release (GdkEventButton*);
	bool monitor_disk_press (GdkEventButton*);
	bool monitor_disk_release (GdkEventButton*);
	// input and disk monitoring are two bits of the track's monitoring control:
	// a button 1 release flips its own bit (on every track with Primary+Tertiary)
	bool monitor_release (GdkEventButton*, VELMOR::MonitorChoice);
	bool solo_isolate_button_release (GdkEventButton*);
	bool solo_safe_button_release (GdkEventButton*);

	/* ---- context menus */
	// the menus are made on first use and owned by the view
	void build_mute_menu ();
	void init_mute_menu (VELMOR::MuteMaster::MutePoint, Gtk::CheckMenuItem*);
	void toggle_mute_menu (VELMOR::MuteMaster::MutePoint, Gtk::CheckMenuItem*);
	// the mute points changed: the mute menu's checks follow them
	void muting_change ();
	void build_solo_menu ();
	void toggle_solo_isolated (Gtk::CheckMenuItem*);
	void toggle_solo_safe (Gtk::CheckMenuItem*);
	void build_record_menu ();
	void toggle_rec_safe ();
	void toggle_step_edit ();

	/* ---- polarity */
	// one polarity button per input channel up to _max_invert_buttons, one button
	// with a per-channel menu above that (a single one for the shown send's own
	// polarity); made again only when that count changes
	void setup_invert_buttons ();
	void update_polarity_display ();
	void update_polarity_tooltips ();
	void update_phase_invert_sensitivty ();
	bool invert_press (GdkEventButton*);
	bool invert_release (GdkEventButton*, uint32_t index);
	void invert_menu_toggled (uint32_t channel);

	/* ---- route operations */
	// asks for a name in a modal prompter until it is legal and unused (a
	// refused name is explained and can be edited again); cancel keeps the old name
	void route_rename ();
	// false (after telling the user in a modal message) when the name has
	// characters unsafe in file names or control characters; it does not check
	// that the name is unused
	static bool verify_new_route_name (std::string const& name);
	void toggle_comment_editor ();
	void open_comment_editor ();
	// the route's colour dialog, shared by all views of the route, over parent
	void choose_color (Gtk::Window* parent);
	/* the route's patch selector: one dialog per route, made on first use
	 * and kept (hidden) until the route's views go */
	void select_midi_patch ();
	PatchChangeGridDialog* patch_change_dialog () const;
	// (de)activates the route or every selected route; never singletons or mix buses
	void set_route_active (bool yn, bool apply_to_selection);
	void duplicate_selected_routes ();
	void toggle_denormal_protection ();
	// show (making on first use) the route's input or output selector window,
	// kept in input_selectors / output_selectors by route id; the output one is
	// of the shown aux send's output when made while a send is shown
	void edit_input_configuration ();
	void edit_output_configuration ();
	// deletes and forgets the route's window in the given map, if any
	static void delete_ioselector (std::map<ZELT::ID, IOSelectorWindow*>&, std::shared_ptr<VELMOR::Route>);
	// asks for a template name and saves the route as a route template
	void save_as_template ();
	void save_as_template_dialog_response (int response, SaveTemplateDialog*);

	/* ---- playlists (takes) of a track view */
	// the menu of the track's playlists (takes); null playlist_menu on buses
	void build_playlist_menu ();
	Gtk::Menu* playlist_action_menu () const { return playlist_menu; }
	void use_playlist (Gtk::RadioMenuItem*, std::weak_ptr<VELMOR::Playlist>);
	void select_playlist_matching (std::weak_ptr<VELMOR::Playlist>);
	void use_new_playlist (std::string name, std::string group_id, std::vector<std::shared_ptr<VELMOR::Playlist>> const&, bool copy);
	void clear_playlist ();
	void rename_current_playlist ();
	void show_playlist_selector ();
	void show_playlist_copy_selector ();
	void show_playlist_share_selector ();
	void show_playlist_steal_selector ();
	void show_playlist_selector_in (int mode);
	/* the route's group when it is active and shares selection, else none */
	VELMOR::RouteGroup* playlist_group () const;
	/* new (or copied) playlists with one name for this view and its group */
	void new_playlists_for_group (bool copy);
	void clear_playlists_for_group ();
	/* runs f for this view and one view of every other route of its playlist group */
	void map_over_group (std::function<void (RouteUI&)> f);
	/* every route view that exists */
	static std::list<RouteUI*>& all_views ();

	/* ---- pins, fan-out, visibility */
	void manage_pins ();
	// hands over to the mixer's fan-out: one new bus (or track) per output group
	// of the route's instrument plugin, fed from those outputs
	void fan_out (bool to_busses, bool group);
	/* true when the hidden flag changed */
	bool mark_hidden (bool yn);

	/* ---- show-sends, sends menu, analyser */
	// button 1 makes this bus the one whose sends every strip shows (or clears it);
	// the strips hear about it through BusSendDisplayChanged
	bool show_sends_press (GdkEventButton*);
	bool show_sends_release (GdkEventButton*);
	// sets the bus whose sends the strips show (null: none) and emits BusSendDisplayChanged
	static void set_showing_sends_to (std::shared_ptr<VELMOR::Route>);
	static std::shared_ptr<VELMOR::Route> showing_sends_to () { return _showing_sends_to.lock (); }
	// blink timer slot of the show-sends button while this bus's sends are shown
	void send_blink (bool);
	void build_sends_menu ();
	// set every send to this bus to the sender's fader level, to -inf or to 0 dB
	void set_sends_gain_from_track ();
	void set_sends_gain_to_zero ();
	void set_sends_gain_to_unity ();
	// button 1 attaches the route to the analyser (showing its window) or detaches
	// it; button 3 shows or hides the analyser window
	bool rta_press (GdkEventButton*);
	bool rta_release (GdkEventButton*);

	/* ---- the buttons (see the widget names in the constructor) */
	Gtk::HBox _invert_buttons_box;
	VelmorWidgets::VelmorButton* mute_button;
	VelmorWidgets::VelmorButton* solo_button;
	VelmorWidgets::VelmorButton* rec_enable_button;
	VelmorWidgets::VelmorButton* show_sends_button;
	VelmorWidgets::VelmorButton* monitor_input_button;
	VelmorWidgets::VelmorButton* monitor_disk_button;
	VelmorWidgets::VelmorButton* rta_button;
	VelmorWidgets::VelmorButton* solo_safe_led;
	VelmorWidgets::VelmorButton* solo_isolated_led;

	Gtk::Menu* mute_menu;
	Gtk::Menu* solo_menu;
	Gtk::Menu* sends_menu;
	Gtk::Menu* record_menu;
	Gtk::Menu* _invert_menu;
	Gtk::CheckMenuItem* step_edit_item;
	Gtk::CheckMenuItem* rec_safe_item;

	std::vector<VelmorWidgets::VelmorButton*> const& invert_buttons () const { return _invert_buttons; }

	/* The bus whose sends are shown changed (any bus, or none). */
	static ZELT::Signal<void (std::shared_ptr<VELMOR::Route>)> BusSendDisplayChanged;
	// up to this many input channels get one polarity button each (3)
	static uint32_t _max_invert_buttons;
	// prefix of the program's own port names, for the I/O buttons' labels
	static std::string program_port_prefix;
	/* routing windows, one per route, shared by all views of that route */
	static std::map<ZELT::ID, IOSelectorWindow*> input_selectors;
	static std::map<ZELT::ID, IOSelectorWindow*> output_selectors;

protected:
	void init ();
	// a session or program option changed (solo and mute looks follow)
	void parameter_changed (std::string const&);
	void route_gui_changed (ZELT::PropertyChange const&);
	void delete_patch_change_dialog ();
	/* the route's listen and solo look from the engine's options */
	static bool solo_is_listen ();
	/* the disposition the group-override gestures pass */
	static int group_override_disposition ();

	std::shared_ptr<VELMOR::Route> _route;
	std::shared_ptr<VELMOR::Delivery> _current_delivery;

	Gtk::CheckMenuItem* pre_fader_mute_check;
	Gtk::CheckMenuItem* post_fader_mute_check;
	Gtk::CheckMenuItem* control_outs_mute_check;
	Gtk::CheckMenuItem* main_outs_mute_check;
	Gtk::CheckMenuItem* surround_send_mute_check;
	Gtk::CheckMenuItem* solo_safe_check;
	Gtk::CheckMenuItem* solo_isolated_check;

	ZELT::ScopedConnectionList route_connections;
	ZELT::ScopedConnectionList polarity_connections;
	// the view deletes itself when the route drops its references (init sets it)
	bool _self_destruct;

	Gtk::Menu* playlist_menu;
	Gtk::CheckMenuItem* denormal_menu_item;
	// the states to restore at the release of a momentary solo or mute click
	// (null when the click was not momentary); owned
	VELMOR::SoloMuteRelease* _solo_release;
	VELMOR::SoloMuteRelease* _mute_release;
	Gtk::Window* playlist_selector;

	int _i_am_the_modifier;
	// input channels the polarity buttons were made for
	uint32_t _n_polarity_invert;
	std::vector<VelmorWidgets::VelmorButton*> _invert_buttons;

	sigc::connection send_blink_connection;
	sigc::connection rec_blink_connection;
	sigc::connection ui_config_connection;

	static std::weak_ptr<VELMOR::Route> _showing_sends_to;

private:
	/* the editor's selected rows, or without an editor the session's own selection */
	VELMOR::StripableList command_selection () const;

	bool _initialized;
};
