/* RouteUI: construction, binding to a session and a route, the engine
 * signals it follows, configuration changes and the small queries. */

#include "strips/route/route_ui.h"

#include <cstdio>

#include <glibmm/ustring.h>

#include "zelt/compose.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/mixer/core_selection.h"
#include "velmor/mixer/polarity_processor.h"
#include "velmor/mixer/track.h"
#include "velmor/cues/trigger.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/session/session.h"

#include "widgets/misc_widgets.h"
#include "widgets/velmor_button.h"
#include "zedor2ezu/keyboard.h"
#include "zedor2ezu/gtk_ui.h"

#include "text/control_names.h"
#include "program/program.h"
#include "event_loop/gui_loop.h"
#include "config/gui_object_state.h"
#include "app_hooks/gui_shell.h"
#include "text/i18n.h"
#include "event_loop/timers.h"
#include "config/ui_config.h"
#include "utils/utils.h"
#include "windows/window_manager.h"
#include "mixer/window/mixer_ui.h"
#include "routing/io_selector_window.h"
#include "strips/route/route_gui_slots.h"
#include "strips/route/route_pin_window_proxy.h"
#include "strips/route/route_ui_support.h"


using namespace VELMOR;
using VelmorWidgets::VelmorButton;

uint32_t RouteUI::_max_invert_buttons = 3;
// Class-wide: init connects each view to it for the view's whole life, so a change made through
// one strip reaches the views of other routes too.
ZELT::Signal<void (std::shared_ptr<Route>)> RouteUI::BusSendDisplayChanged;
// Held weakly so that showing a bus's sends does not keep that bus alive. Once the bus is gone,
// lock () gives null, which reads the same as no bus chosen.
std::weak_ptr<Route> RouteUI::_showing_sends_to;
std::string RouteUI::program_port_prefix;
// These maps own the windows through raw pointers. Entries go in two ways here: one route's entry
// when a view of it is destroyed, and the whole map when a view is given a null session.
std::map<ZELT::ID, IOSelectorWindow*> RouteUI::input_selectors;
std::map<ZELT::ID, IOSelectorWindow*> RouteUI::output_selectors;

// With a session the view is ready when this returns. With a null one the buttons stay null, and
// init () must run before set_route, which uses mute_button and solo_button unchecked. Virtual
// calls made from here reach RouteUI's own versions, not those of a derived view.
RouteUI::RouteUI (Session* sess)
	: _invert_buttons_box (false, 0)
	, mute_button (0)
	, solo_button (0)
	, rec_enable_button (0)
	, show_sends_button (0)
	, monitor_input_button (0)
	, monitor_disk_button (0)
	, rta_button (0)
	, solo_safe_led (0)
	, solo_isolated_led (0)
	, mute_menu (0)
	, solo_menu (0)
	, sends_menu (0)
	, record_menu (0)
	, _invert_menu (0)
	, step_edit_item (0)
	, rec_safe_item (0)
	, pre_fader_mute_check (0)
	, post_fader_mute_check (0)
	, control_outs_mute_check (0)
	, main_outs_mute_check (0)
	, surround_send_mute_check (0)
	, solo_safe_check (0)
	, solo_isolated_check (0)
	, _self_destruct (false)
	, playlist_menu (0)
	, denormal_menu_item (0)
	, _solo_release (0)
	, _mute_release (0)
	, playlist_selector (0)
	, _i_am_the_modifier (0)
	, _n_polarity_invert (0)
	, _initialized (false)
{
	all_views ().push_back (this);
	// Filled by the first view made and kept for the rest. A program name "Abc" would give "abc:".
	if (program_port_prefix.empty ()) {
		program_port_prefix = Glib::ustring (PROGRAM_NAME).lowercase () + ":";
	}
	if (sess) {
		init ();
		set_session (sess);
	}
}

// The order matters: what is looked up through the route goes first, then the route and its
// signals, then the menus and buttons, and last the timers and the configuration signal.
RouteUI::~RouteUI ()
{
	// Taken off the list before anything is torn down, so code that walks all_views () cannot meet
	// a half-destroyed view.
	all_views ().remove (this);
	if (_route) {
		// Needs _route still set: route_state_id () builds the node's name from the route's id.
		if (GUIObjectState* gs = GUIShell::application_gui_state ()) {
			gs->remove_node (route_state_id ());
		}
		// A copy of the id, used for the slot lookup and again for pruning. The slots reference
		// must not be used after prune_route_gui_slots, so that call stays last.
		ZELT::ID const id = _route->id ();
		RouteGuiSlots& slots = route_gui_slots (id);
		/* the dialogs clear their own slots when they go */
		delete slots.color_dialog;
		// The colour and comment windows are kept per route, and they are deleted here without
		// asking whether another view of the route remains.
		delete slots.comment_window;
		delete_patch_change_dialog ();
		delete_ioselector (input_selectors, _route);
		delete_ioselector (output_selectors, _route);
		prune_route_gui_slots (id);
	}

	_route.reset ();
	route_connections.drop_connections ();

	// Menus that were never opened are still null, and deleting null does nothing.
	delete solo_menu;
	delete mute_menu;
	delete sends_menu;
	// The two monitor buttons are made without Gtk::manage, so no container deletes them and the
	// view has to. The managed buttons must not be added here, or they would be deleted twice.
	delete monitor_input_button;
	delete monitor_disk_button;
	delete playlist_menu;
	delete record_menu;
	delete _invert_menu;
	delete playlist_selector;
	delete _solo_release;
	delete _mute_release;

	// A sigc::connection does not disconnect when it is destroyed, so the blink timers and the
	// configuration signal are cut by hand before the members they use are gone.
	send_blink_connection.disconnect ();
	rec_blink_connection.disconnect ();
	ui_config_connection.disconnect ();
}

// Makes the buttons and connects what does not depend on a route. It has to run once, before the
// first set_route; a second call would replace the button pointers and connect the handlers again.
void
RouteUI::init ()
{
	// Read by set_route at the moment of binding. A derived view that must outlive its route has
	// to clear it after init () and before set_route.
	_self_destruct = true;
	_initialized = true;

	setup_invert_buttons ();

	std::string const primary = Zedor2ezu::Keyboard::primary_modifier_short_name ();
	std::string const override_name = Zedor2ezu::Keyboard::group_override_event_name ();
	std::string const tertiary = Zedor2ezu::Keyboard::tertiary_modifier_short_name ();
	std::string const momentary = Zedor2ezu::Keyboard::momentary_push_name ();

	mute_button = Gtk::manage (new VelmorButton);
	mute_button->set_name ("mute button");
	// The numbers pick the arguments by position, whatever their order in the text: %1 is primary,
	// %2 the group override, %3 tertiary and %4 momentary. A translation may therefore move them
	// about.
	VelmorWidgets::set_tooltip (*mute_button,
	        ZELT::string_compose (_("Mute this track\n%2+Click to Override Group\n%1+%3+Click to toggle ALL tracks\n%4 for Momentary mute\nRight-Click for Context menu"),
	                        primary, override_name, tertiary, momentary));

	solo_button = Gtk::manage (new VelmorButton);
	solo_button->set_name ("solo button");
	// Keeps a container's show_all () from revealing the button on the master and monitor strips,
	// where set_route hides it.
	solo_button->set_no_show_all (true);

	rta_button = Gtk::manage (new VelmorButton);
	rta_button->set_name ("rta button");
	rta_button->set_text (_("RTA"));

	rec_enable_button = Gtk::manage (new VelmorButton);
	rec_enable_button->set_name ("record enable button");
	rec_enable_button->set_elements ((VelmorButton::Element) (VelmorButton::Edge | VelmorButton::Body | VelmorButton::VectorIcon));
	rec_enable_button->set_icon (VelmorWidgets::VelmorIcon::RecButton);
	VelmorWidgets::set_tooltip (*rec_enable_button,
	        ZELT::string_compose (_("Enable Recording on this track\n%2+Click to Override group\n%1+%3+Click to toggle ALL tracks\nRight-Click for Context menu"),
	                        primary, override_name, tertiary, momentary));

	// With the option off no timer runs, and the button is drawn when something changes.
	// parameter_changed starts or stops the timer when the option is switched later.
	if (UIConfiguration::instance ().get_blink_rec_arm ()) {
		rec_blink_connection = Timers::blink_connect (sigc::mem_fun (*this, &RouteUI::blink_rec_display));
	}

	show_sends_button = Gtk::manage (new VelmorButton);
	show_sends_button->set_name ("send alert button");
	VelmorWidgets::set_tooltip (*show_sends_button, _("Show the strips that send to this bus, and control them from the faders"));

	// Plain new, not managed: the view keeps ownership, and its destructor deletes both monitor
	// buttons.
	monitor_input_button = new VelmorButton (VelmorButton::default_elements);
	monitor_input_button->set_name ("monitor button");
	monitor_input_button->set_text (ControlNames::strip_context (_("Monitor|In")));
	VelmorWidgets::set_tooltip (*monitor_input_button, _("Monitor input"));
	monitor_input_button->set_no_show_all (true);

	monitor_disk_button = new VelmorButton (VelmorButton::default_elements);
	monitor_disk_button->set_name ("monitor button");
	monitor_disk_button->set_text (ControlNames::strip_context (_("Monitor|Disk")));
	VelmorWidgets::set_tooltip (*monitor_disk_button, _("Monitor playback"));
	monitor_disk_button->set_no_show_all (true);

	monitor_input_button->set_distinct_led_click (false);
	monitor_disk_button->set_distinct_led_click (false);

	/* the gestures below decide what a click changes; the controls bound to
	 * these buttons are there for learning them */
	mute_button->set_click_sets_controllable (false);
	solo_button->set_click_sets_controllable (false);
	rec_enable_button->set_click_sets_controllable (false);
	/* shown or hidden by check_rec_enable_sensitivity, not by show_all */
	rec_enable_button->set_no_show_all (true);

	ZELT::EventLoop* loop = gui_loop ();

	/* engine and GUI configuration */
	if (Config) {
		// Tied to the view itself and not to route_connections, which set_route empties: this one
		// has to survive a change of route.
		Config->ParameterChanged.connect (*this, ZELT::invalidator (*this), [this] (std::string p) { parameter_changed (p); }, loop);
	}
	// Leads to the same handler as the engine's and the session's signals, so parameter_changed
	// gets option names from three sources.
	ui_config_connection = UIConfiguration::instance ().ParameterChanged.connect (sigc::mem_fun (*this, &RouteUI::parameter_changed));

	/* the handlers run before the button's own */
	rec_enable_button->signal_button_press_event ().connect (sigc::mem_fun (*this, &RouteUI::rec_enable_press), false);
	// The last argument, false, puts the handler ahead of the default one. A handler that returns
	// true ends the event there, so the button's own handling does not run.
	rec_enable_button->signal_button_release_event ().connect (sigc::mem_fun (*this, &RouteUI::rec_enable_release), false);
	rta_button->signal_button_press_event ().connect (sigc::mem_fun (*this, &RouteUI::rta_press), false);
	rta_button->signal_button_release_event ().connect (sigc::mem_fun (*this, &RouteUI::rta_release), false);
	show_sends_button->signal_button_press_event ().connect (sigc::mem_fun (*this, &RouteUI::show_sends_press), false);
	show_sends_button->signal_button_release_event ().connect (sigc::mem_fun (*this, &RouteUI::show_sends_release), false);
	solo_button->signal_button_press_event ().connect (sigc::mem_fun (*this, &RouteUI::solo_press), false);
	solo_button->signal_button_release_event ().connect (sigc::mem_fun (*this, &RouteUI::solo_release), false);
	mute_button->signal_button_press_event ().connect (sigc::mem_fun (*this, &RouteUI::mute_press), false);
	mute_button->signal_button_release_event ().connect (sigc::mem_fun (*this, &RouteUI::mute_release), false);
	monitor_input_button->signal_button_press_event ().connect (sigc::mem_fun (*this, &RouteUI::monitor_input_press), false);
	monitor_input_button->signal_button_release_event ().connect (sigc::mem_fun (*this, &RouteUI::monitor_input_release), false);
	monitor_disk_button->signal_button_press_event ().connect (sigc::mem_fun (*this, &RouteUI::monitor_disk_press), false);
	monitor_disk_button->signal_button_release_event ().connect (sigc::mem_fun (*this, &RouteUI::monitor_disk_release), false);

	BusSendDisplayChanged.connect (*this, ZELT::invalidator (*this),
	                               [this] (std::shared_ptr<Route> r) { bus_send_display_changed (r); }, 0);
}

// Has to come before set_route for a view that records: set_route connects the record controls
// only if a session is already there.
void
RouteUI::set_session (Session* s)
{
	SessionHandlePtr::set_session (s);

	// The selector maps are class-wide, so the first view told that the session is gone closes the
	// windows of all routes, and later views find the maps empty. The loops need the windows'
	// destructors to leave the maps alone, since erasing the current entry would break the
	// iteration.
	if (!s) {
		for (auto& i : input_selectors) {
			delete i.second;
		}
		input_selectors.clear ();
		for (auto& i : output_selectors) {
			delete i.second;
		}
		output_selectors.clear ();
		return;
	}

	ZELT::EventLoop* loop = gui_loop ();
	// Kept in _session_connections, apart from route_connections, so that binding another route
	// does not cut the session's signals.
	s->SoloChanged.connect (_session_connections, ZELT::invalidator (*this), [this] () { solo_changed_so_update_mute (); }, loop);
	s->TransportStateChange.connect (_session_connections, ZELT::invalidator (*this), [this] () { check_rec_enable_sensitivity (); }, loop);
	s->RecordStateChanged.connect (_session_connections, ZELT::invalidator (*this), [this] () { session_rec_enable_changed (); }, loop);
	/* solo isolation anywhere changes what the solo buttons say */
	s->IsolatedChanged.connect (_session_connections, ZELT::invalidator (*this), [this] () { update_solo_button (); }, loop);
	s->config.ParameterChanged.connect (_session_connections, ZELT::invalidator (*this), [this] (std::string p) { parameter_changed (p); }, loop);
}

// Runs when the route drops its references, if _self_destruct was set. The view must have been
// made with new, and the caller must not touch it afterwards.
void
RouteUI::self_delete ()
{
	delete this;
}

// Works in three steps: let go of the old route, connect to the new one, then read each state once
// by hand, because the signals report later changes and not the present state.
void
RouteUI::set_route (std::shared_ptr<Route> rp)
{
	// Comes first so that the old route can no longer reach the view. Among these is its
	// DropReferences, which would otherwise delete a view that has moved on to another route.
	route_connections.drop_connections ();

	// The menus are made on demand, so deleting them is enough: the next use builds them for the
	// new route.
	delete solo_menu;
	solo_menu = 0;
	delete mute_menu;
	mute_menu = 0;
	// The check items live inside the menus just deleted. Left alone, these pointers would dangle.
	solo_isolated_check = 0;
	solo_safe_check = 0;
	pre_fader_mute_check = post_fader_mute_check = control_outs_mute_check = main_outs_mute_check = surround_send_mute_check = 0;

	// Done while _route is still the old route, because the patch dialog belongs to a route and
	// not to the view.
	delete_patch_change_dialog ();
	denormal_menu_item = 0;

	_route = rp;
	// A null route leaves the view unbound: nothing is connected, and the buttons are not redrawn.
	if (!_route) {
		return;
	}

	/* older sessions kept the colour in the GUI state */
	GUIObjectState* const gs = GUIShell::application_gui_state ();
	// Colour 0 stands for "none yet". If the old state supplies a colour, the same test further
	// down fails and the palette is left alone.
	if (_route->presentation_info ().color () == 0 && gs) {
		std::string const p = gs->get_string (route_state_id (), X_("color"));
		if (!p.empty ()) {
			int r, g, b;
			// %*c skips one separator of any kind and is not counted, so "120:64:8" gives 3 with r
			// 120, g 64, b 8. "120:64" gives 2, the colour stays 0 and the palette decides.
			if (sscanf (p.c_str (), "%d%*c%d%*c%d", &r, &g, &b) == 3) {
				set_color (old_state_color (r, g, b));
			}
		}
	}

	if (_route->presentation_info ().color () == 0) {
		bool const palette = is_track () ? UIConfiguration::instance ().get_use_palette_for_new_track ()
		                                 : UIConfiguration::instance ().get_use_palette_for_new_bus ();
		// With the palette option on, new routes take its colours in turn; otherwise they all
		// start with its first colour.
		if (palette) {
			set_color (Zedor2ezu::gdk_color_to_rgba (VELMOR_UI_UTILS::round_robin_palette_color ()));
		} else {
			set_color (first_palette_color (UIConfiguration::instance ().get_stripable_color_palette ()));
		}
	}

	ZELT::EventLoop* loop = gui_loop ();

	// Uses route_connections, so the view follows the going of the route it shows now and not of
	// an earlier one.
	if (_self_destruct) {
		rp->DropReferences.connect (route_connections, ZELT::invalidator (*this), [this] () { self_delete (); }, loop);
	}

	mute_button->set_controllable (_route->mute_control ());
	solo_button->set_controllable (_route->solo_control ());

	_route->active_changed.connect (route_connections, ZELT::invalidator (*this), [this] () { route_active_changed (); }, loop);
	_route->mute_control ()->Changed.connect (route_connections, ZELT::invalidator (*this),
	                                          [this] (bool, ZELT::Controllable::GroupControlDisposition) { update_mute_display (); }, loop);
	// One handler for three controls, since solo, solo-safe and solo-isolate are all shown by the
	// same update.
	auto solo_display = [this] (bool, ZELT::Controllable::GroupControlDisposition) { update_solo_display (); };
	_route->solo_control ()->Changed.connect (route_connections, ZELT::invalidator (*this), solo_display, loop);
	_route->solo_safe_control ()->Changed.connect (route_connections, ZELT::invalidator (*this), solo_display, loop);
	_route->solo_isolate_control ()->Changed.connect (route_connections, ZELT::invalidator (*this), solo_display, loop);
	_route->phase_control ()->Changed.connect (route_connections, ZELT::invalidator (*this),
	                                           [this] (bool, ZELT::Controllable::GroupControlDisposition) { update_polarity_display (); }, loop);
	/* announced and heard in the GUI thread */
	_route->gui_changed.connect (route_connections, ZELT::invalidator (*this), [this] (std::string what, void*) { handle_gui_changes (what); }, 0);

	if (is_track ()) {
		std::shared_ptr<Track> t = track ();
		t->FreezeChange.connect (*this, ZELT::invalidator (*this), [this] () { map_frozen (); }, loop);
		rec_enable_button->set_icon (VelmorWidgets::VelmorIcon::RecButton);
		rec_enable_button->queue_draw ();
	}

	_route->PropertyChanged.connect (route_connections, ZELT::invalidator (*this),
	                                 [this] (ZELT::PropertyChange const& pc) { route_property_changed (pc); }, loop);
	_route->presentation_info ().PropertyChanged.connect (route_connections, ZELT::invalidator (*this),
	                                                      [this] (ZELT::PropertyChange const& pc) { route_gui_changed (pc); }, loop);
	// A route may have no polarity processor. Where there is one, a change of its channel count
	// can call for a different set of buttons.
	if (_route->polarity ()) {
		_route->polarity ()->ConfigurationChanged.connect (route_connections, ZELT::invalidator (*this),
		                                                   [this] (ChanCount, ChanCount) { setup_invert_buttons (); }, loop);
	}

	// In a read-only session, or with no session yet, the record controls are not connected and
	// the button is not shown here.
	if (_session && _session->writable () && is_track ()) {
		std::shared_ptr<Track> t = track ();
		auto rec_changed = [this] (bool, ZELT::Controllable::GroupControlDisposition) { route_rec_enable_changed (); };
		t->rec_enable_control ()->Changed.connect (route_connections, ZELT::invalidator (*this), rec_changed, loop);
		t->rec_safe_control ()->Changed.connect (route_connections, ZELT::invalidator (*this), rec_changed, loop);
		rec_enable_button->show ();
		rec_enable_button->set_controllable (t->rec_enable_control ());
		if (is_midi_track ()) {
			midi_track ()->StepEditStatusChange.connect (route_connections, ZELT::invalidator (*this),
			                                            [this] (bool yn) { step_edit_changed (yn); }, loop);
		}
	}

	// Separate from the record block above because monitoring is followed in a read-only session
	// too.
	if (is_track ()) {
		std::shared_ptr<Track> t = track ();
		t->monitoring_control ()->Changed.connect (route_connections, ZELT::invalidator (*this),
		                                           [this] (bool, ZELT::Controllable::GroupControlDisposition) { update_monitoring_display (); }, loop);
		update_monitoring_display ();
		// A track may have no trigger box. Its record-enable counts for both the monitoring
		// buttons and the record button, hence the two connections.
		if (std::shared_ptr<TriggerBox> tb = t->triggerbox ()) {
			tb->RecEnableChanged.connect (route_connections, ZELT::invalidator (*this), [this] () { update_monitoring_display (); }, loop);
			tb->RecEnableChanged.connect (route_connections, ZELT::invalidator (*this), [this] () { check_rec_enable_sensitivity (); }, loop);
		}
	}

	// Without this flag a button cannot take the keyboard focus, so a click on it leaves the focus
	// where it was.
	mute_button->unset_flags (Gtk::CAN_FOCUS);
	solo_button->unset_flags (Gtk::CAN_FOCUS);
	rta_button->unset_flags (Gtk::CAN_FOCUS);

	mute_button->show ();
	if (_route->is_monitor () || _route->is_master ()) {
		solo_button->hide ();
	} else {
		solo_button->show ();
	}

	map_frozen ();
	setup_invert_buttons ();
	// Lets a view made or rebound while some bus's sends are on show join in at once. With none
	// shown the argument is null.
	bus_send_display_changed (_showing_sends_to.lock ());

	mute_button->set_active_state (mute_active_state (_session, _route));
	update_solo_display ();
	update_solo_button ();
	// Plays the part of an announcement, so the RTA button gets its first state by the same path
	// as its later ones.
	handle_gui_changes ("rta");

	// With blinking on, the next timer tick paints the button; with it off nothing else would, so
	// it is drawn once here.
	if (!UIConfiguration::instance ().get_blink_rec_arm ()) {
		blink_rec_display (true);
	}

	check_rec_enable_sensitivity ();
	// Needs _route set, and a session if the window's saved state is to be restored.
	maybe_add_route_print_mgr ();
	// A colour given above was set before this view was connected to the presentation's
	// PropertyChanged, so that change was not heard and is applied here.
	route_color_changed ();

	ZELT::PropertyChange sel;
	sel.add (VELMOR::Properties::selected);
	route_gui_changed (sel);
}

void
RouteUI::parameter_changed (std::string const& p)
{
	if (p == "disable-disarm-during-roll") {
		check_rec_enable_sensitivity ();
	} else if (p == "solo-control-is-listen-control" || p == "listen-position") {
		update_solo_button ();
	} else if (p == "session-monitoring" || p == "auto-input" || p == "triggerbox-overrides-disk-monitoring"
	           || p == "record-mode" || p == "auto-input-does-talkback") {
		update_monitoring_display ();
	} else if (p == "use-route-color-widely") {
		if (_route) {
			// Goes out through the route and not straight to this view, so whatever listens to the
			// route's gui_changed can follow.
			_route->gui_changed ("color", 0);
		}
	} else if (p == "blink-rec-arm") {
		// Disconnected in both cases: if the option is announced twice while on, a second timer
		// would otherwise run beside the first.
		rec_blink_connection.disconnect ();
		if (UIConfiguration::instance ().get_blink_rec_arm ()) {
			rec_blink_connection = Timers::blink_connect (sigc::mem_fun (*this, &RouteUI::blink_rec_display));
		} else {
			// One more draw, because no timer tick will follow to repaint the button.
			blink_rec_display (false);
		}
	}
}

void
RouteUI::route_gui_changed (ZELT::PropertyChange const& what)
{
	if (!_route) {
		return;
	}
	if (what.contains (VELMOR::Properties::color)) {
		// A change to 0 means the colour was unset, and the views keep the one they show.
		if (_route->presentation_info ().color () != 0) {
			route_color_changed ();
		}
	}
	if (what.contains (VELMOR::Properties::hidden)) {
		// The change says that the flag was touched, not which way, so it is read again: a route
		// that was just shown leaves the selection as it is.
		if (_route->is_hidden () && _session) {
			_session->selection ().select_stripable_and_maybe_group (_route, VELMOR::SelectionOperation (3), false);
		}
	}
	if (what.contains (VELMOR::Properties::transient)) {
		check_rec_enable_sensitivity ();
	}
}

// Writes to the route and not to the buttons. The change comes back through PropertyChanged,
// route_gui_changed and route_color_changed, so the route's other views follow as well. A colour
// of 0 counts as unset and is replaced at the next set_route.
void
RouteUI::set_color (uint32_t c)
{
	if (_route) {
		_route->presentation_info ().set_color (c);
	}
}

/* ---------------------------------------------------------------- queries */

bool
RouteUI::is_track () const
{
	// Casting a null pointer gives null, so these track queries answer false or null without a
	// route and need no check of their own.
	return std::dynamic_pointer_cast<Track> (_route) != 0;
}

std::shared_ptr<Track>
RouteUI::track () const
{
	return std::dynamic_pointer_cast<Track> (_route);
}

bool
RouteUI::is_audio_track () const
{
	return std::dynamic_pointer_cast<AudioTrack> (_route) != 0;
}

std::shared_ptr<AudioTrack>
RouteUI::audio_track () const
{
	return std::dynamic_pointer_cast<AudioTrack> (_route);
}

bool
RouteUI::is_midi_track () const
{
	return std::dynamic_pointer_cast<MidiTrack> (_route) != 0;
}

std::shared_ptr<MidiTrack>
RouteUI::midi_track () const
{
	return std::dynamic_pointer_cast<MidiTrack> (_route);
}

bool
RouteUI::is_master () const
{
	return _route && (_route->presentation_info ().flags () & PresentationInfo::MasterOut);
}

bool
RouteUI::is_foldbackbus () const
{
	return _route && (_route->presentation_info ().flags () & PresentationInfo::FoldbackBus);
}

bool
RouteUI::is_singleton () const
{
	// The mask holds three flag bits, 0x8000, 0x40 and 0x20, and a route with any one of them set
	// counts.
	return _route && (_route->presentation_info ().flags () & 0x8060);
}

bool
RouteUI::has_audio_outputs () const
{
	return _route && _route->output ()->n_ports ().n_audio () > 0;
}

RouteGroup*
RouteUI::route_group () const
{
	return _route ? _route->route_group () : 0;
}

Gdk::Color
RouteUI::route_color () const
{
	Gdk::Color c;
	// Without a route the colour stays as Gdk::Color makes it, which is black.
	if (_route) {
		Zedor2ezu::set_color_from_rgba (c, _route->presentation_info ().color ());
	}
	return c;
}

Gdk::Color
RouteUI::route_color_tint () const
{
	return route_color ();
}

std::string
RouteUI::route_state_id () const
{
	// A route with id 42 gives "route 42". Without a route the result is "route " with no id,
	// which names no route's node.
	return ZELT::string_compose (X_("route %1"), _route ? _route->id ().to_s () : std::string ());
}

void
RouteUI::help_count_plugins (std::weak_ptr<Processor> p, uint32_t* plugins)
{
	std::shared_ptr<Processor> processor (p.lock ());
	// The processor may have been removed since the weak pointer was taken.
	if (!processor || !processor->display_to_user ()) {
		return;
	}
	std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (processor);
	// The count is added to and not reset, so the caller starts it at 0. A visible fader, two
	// plugins and the channel strip's own plugin give 2.
	if (pi && !pi->is_channelstrip ()) {
		++(*plugins);
	}
}

// The view holds the send strongly: it lives at least until another call replaces it, or null
// returns the controls to the route's own.
void
RouteUI::set_current_delivery (std::shared_ptr<Delivery> d)
{
	_current_delivery = d;
	setup_invert_buttons ();
	blink_rec_display (true);
}

// The first view of a route makes the proxy and later ones find it in the slot. No window is made
// here, that waits for get (true). The proxy belongs to no view: it deletes itself and clears the
// slot when the route goes.
void
RouteUI::maybe_add_route_print_mgr ()
{
	if (!_route) {
		return;
	}
	RouteGuiSlots& slots = route_gui_slots (_route->id ());
	if (slots.pinmgr_proxy) {
		return;
	}
	// The id makes the name unique to the route: id 42 gives "RPM-42".
	RoutePinWindowProxy* wp = new RoutePinWindowProxy (ZELT::string_compose ("RPM-%1", _route->id ()), _route);
	// Set before the window can be made, because get () hands the proxy's session on to the
	// dialog.
	wp->set_session (_session);
	if (_session) {
		// A session without saved window state has no such node, and the proxy keeps its defaults.
		if (XMLNode* ui = _session->extra_xml (X_("UI"))) {
			wp->set_state (*ui, 0);
		}
	}
	slots.pinmgr_proxy = wp;
	WM::Manager::instance ().register_window (wp);
}

void
RouteUI::manage_pins ()
{
	if (!_route) {
		return;
	}
	// The slot may be empty; the cast then gives null and nothing is shown.
	RoutePinWindowProxy* proxy = dynamic_cast<RoutePinWindowProxy*> (route_gui_slots (_route->id ()).pinmgr_proxy);
	if (proxy) {
		// Makes the window on first use, so that present () has one to bring up.
		proxy->get (true);
		proxy->present ();
	}
}

void
RouteUI::fan_out (bool to_busses, bool group)
{
	Mixer_UI::instance ()->fan_out (_route, to_busses, group);
}

// Setting the flag makes every view of the route run route_gui_changed, so an unchanged value is
// turned away first. Calling it twice with true on a shown route gives true, then false.
bool
RouteUI::mark_hidden (bool yn)
{
	if (!_route || _route->presentation_info ().hidden () == yn) {
		return false;
	}
	_route->presentation_info ().set_hidden (yn);
	return true;
}
