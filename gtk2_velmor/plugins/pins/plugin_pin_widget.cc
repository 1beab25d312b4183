/*
 * Builds the pin editor for one plug-in insert, with configuration buttons on the left, the
 * drawing area in the middle and the side-chain on the right, and keeps the columns in step with
 * the insert. Change signals go to queue_idle_update, which folds them into one later
 * plugin_reconfigured run. The button commands send a complete configuration to the owning route,
 * built from the cached counts, which they read but don't alter. The insert is held weakly, so
 * methods that need it lock it first and give up when it's gone.
 */
#include "plugins/pins/plugin_pin_widget.h"

#include <algorithm>
#include <cmath>

#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/frame.h>
#include <gtkmm/separator.h>
#include <pango/pangocairo.h>

#include "zelt/compose.h"
#include "zelt/transmitter.h"

#include "velmor/backend/audioengine.h"
#include "velmor/backend/port.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/control/automation_control.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/send.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/plugins/plugin_info.h"
#include "velmor/session/session.h"

#include "zedor2ezu/menu_elems.h"
#include "zedor2ezu/utils.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "event_loop/timers.h"
#include "config/ui_config.h"
#include "utils/utils.h"
#include "plugins/selector/plugin_report.h"
#include "plugins/selector/plugin_setup_dialog.h"
#include "routing/io_selector_window.h"

using namespace VELMOR;
using VelmorWidgets::VelmorButton;

// Lays out the columns, fills them once and then connects the handlers. The insert passed in must
// not be null, since its signals are connected directly; later methods go through the weak pointer
// instead.
PluginPinWidget::PluginPinWidget (std::shared_ptr<PluginInsert> pi)
	: _pi (pi)
	, _btn_manual (_("Manual Config"), VelmorButton::led_default_elements)
	, _tgl_sidechain (_("Sidechain"), VelmorButton::led_default_elements)
	, _add_plugin ("+")
	, _del_plugin ("-")
	, _add_audio_inpin ("+")
	, _del_audio_inpin ("-")
	, _add_midi_inpin ("+")
	, _del_midi_inpin ("-")
	, _add_audio_port ("+")
	, _del_audio_port ("-")
	, _add_midi_port ("+")
	, _del_midi_port ("-")
	, _add_sc_audio (_("Audio"))
	, _add_sc_midi (_("MIDI"))
{
	_add_plugin.set_tweaks (VelmorButton::Tweaks (1));
	_del_plugin.set_tweaks (VelmorButton::Tweaks (1));

	// All three signals lead to the same queued refresh, so a change that emits several of them
	// costs one rebuild. Passing the GUI loop has the slot run there, which matters because it
	// deletes widgets.
	pi->PluginIoReConfigure.connect (_connections, ZELT::invalidator (*this), std::bind (&PluginPinWidget::queue_idle_update, this), gui_loop ());
	pi->PluginMapChanged.connect (_connections, ZELT::invalidator (*this), std::bind (&PluginPinWidget::queue_idle_update, this), gui_loop ());
	pi->PluginConfigChanged.connect (_connections, ZELT::invalidator (*this), std::bind (&PluginPinWidget::queue_idle_update, this), gui_loop ());

	/* sizes follow the GUI scale: even, not below a floor */
	float const scale = UIConfiguration::instance ().get_ui_scale ();
	// Rounds up to an even number so that half a size is a whole number too. At scale 1.25 a base
	// of 10 gives 12.5 and then 14; at scale 0.5 it gives 5, is lifted to the floor of 8 and stays
	// 8.
	auto scaled = [scale] (double base, double floor) { return 2.0 * std::ceil (std::max (base * scale, floor) / 2.0); };
	_pin_size = scaled (10, 8);
	_margin_x = scaled (28, 24);
	_margin_y = scaled (40, 36);

	_tgl_sidechain.set_name ("pinrouting sidechain");
	_btn_manual.set_name ("pinrouting custom");
	_reset_menu.set_name ("VelmorContextMenu");
	{
		using namespace Gtk::Menu_Helpers;
		MenuList& items = _reset_menu.items ();
		items.push_back (MenuElem (_("Reset to default"), sigc::mem_fun (*this, &PluginPinWidget::reset_mapping)));
		items.push_back (SeparatorElem ());
		items.push_back (MenuElem (_("Disconnect Inputs"), sigc::bind (sigc::mem_fun (*this, &PluginPinWidget::clear_mapping), ClearInputs)));
		items.push_back (MenuElem (_("Disconnect Outputs"), sigc::bind (sigc::mem_fun (*this, &PluginPinWidget::clear_mapping), ClearOutputs)));
		items.push_back (MenuElem (_("Disconnect All"), sigc::bind (sigc::mem_fun (*this, &PluginPinWidget::clear_mapping), ClearAll)));
	}

	/* plug-ins whose own pin counts can change get pin buttons, all others instance buttons */
	_button_size_group = Gtk::SizeGroup::create (Gtk::SIZE_GROUP_BOTH);
	if (std::shared_ptr<Plugin> p = pi->plugin ()) {
		std::shared_ptr<PluginInfo const> info = p->info ();
		_flexible_pins = info && info->reconfigurable_io;
	}
	// Decides which set of buttons is shown for the life of the widget. The other set stays a
	// member without a parent, so update_controls can set both without asking which one is
	// visible.
	if (_flexible_pins) {
		_button_size_group->add_widget (_add_audio_inpin);
		_button_size_group->add_widget (_del_audio_inpin);
		_button_size_group->add_widget (_add_midi_inpin);
		_button_size_group->add_widget (_del_midi_inpin);
	} else {
		_button_size_group->add_widget (_add_plugin);
		_button_size_group->add_widget (_del_plugin);
	}
	_button_size_group->add_widget (_add_audio_port);
	_button_size_group->add_widget (_del_audio_port);
	_button_size_group->add_widget (_add_midi_port);
	_button_size_group->add_widget (_del_midi_port);

	// The frame and box are managed and go with their parent. The two buttons are members of the
	// widget, so they are packed by reference and not managed.
	auto pair_frame = [] (std::string const& title, Gtk::Widget& plus, Gtk::Widget& minus) {
		Gtk::Frame* f = Gtk::manage (new Gtk::Frame (title));
		Gtk::HBox* b = Gtk::manage (new Gtk::HBox ());
		b->set_border_width (2);
		b->pack_start (plus, true, false);
		b->pack_start (minus, true, false);
		f->add (*b);
		return f;
	};

	Gtk::VBox* left = Gtk::manage (new Gtk::VBox ());
	left->set_border_width (2);
	left->set_spacing (2);
	left->pack_start (_btn_manual, false, false);
	if (_flexible_pins) {
		left->pack_start (*pair_frame (_("Audio Input Pins"), _add_audio_inpin, _del_audio_inpin), false, false);
		left->pack_start (*pair_frame (_("MIDI Input Pins"), _add_midi_inpin, _del_midi_inpin), false, false);
	} else {
		left->pack_start (*pair_frame (_("Instances"), _add_plugin, _del_plugin), false, false);
	}
	left->pack_start (*pair_frame (_("Audio Out"), _add_audio_port, _del_audio_port), false, false);
	left->pack_start (*pair_frame (_("MIDI Out"), _add_midi_port, _del_midi_port), false, false);
	// The empty label takes up the spare height and so pushes the separator and the presets to the
	// bottom of the column.
	left->pack_start (*Gtk::manage (new Gtk::Label ("")), true, true);
	left->pack_start (*Gtk::manage (new Gtk::HSeparator ()), false, false, 4);
	_output_presets.disable_scrolling ();
	_output_presets.set_tooltip_text (_("Output Presets"));
	left->pack_start (_output_presets, false, false);

	Gtk::VBox* right = Gtk::manage (new Gtk::VBox ());
	right->set_border_width (2);
	right->set_spacing (2);
	right->pack_start (_tgl_sidechain, false, false);
	// The table belongs to the column and lives as long as it does; refill_sidechain_table swaps
	// its contents and keeps the table itself.
	_sidechain_tbl = Gtk::manage (new Gtk::Table (1, 1, false));
	_sidechain_tbl->set_spacings (2);
	right->pack_start (*_sidechain_tbl, true, true);
	{
		Gtk::Frame* f = Gtk::manage (new Gtk::Frame (_("Add Sidechain Input")));
		Gtk::VBox* b = Gtk::manage (new Gtk::VBox ());
		b->set_border_width (2);
		b->set_spacing (2);
		b->pack_start (_add_sc_audio, false, false);
		b->pack_start (_add_sc_midi, false, false);
		f->add (*b);
		right->pack_start (*f, false, false);
	}

	Gtk::HBox* hbox = Gtk::manage (new Gtk::HBox ());
	hbox->set_spacing (4);
	hbox->pack_start (*left, false, false);
	hbox->pack_start (_area, true, true);
	hbox->pack_start (*right, false, false);
	pack_start (*hbox, true, true);
	set_border_width (4);
	show_all ();

	// The first fill runs directly and not through the idle queue, so the columns show the
	// insert's state from the start.
	plugin_reconfigured ();

	// GDK delivers pointer motion and button events only to windows whose event mask asks for
	// them, so the handlers below depend on this.
	_area.add_events (Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
	_area.signal_size_request ().connect (sigc::mem_fun (*this, &PluginPinWidget::darea_size_request));
	_area.signal_size_allocate ().connect (sigc::mem_fun (*this, &PluginPinWidget::darea_size_allocate));
	_area.signal_expose_event ().connect (sigc::mem_fun (*this, &PluginPinWidget::darea_expose_event));
	_area.signal_button_press_event ().connect (sigc::mem_fun (*this, &PluginPinWidget::darea_button_press_event));
	_area.signal_button_release_event ().connect (sigc::mem_fun (*this, &PluginPinWidget::darea_button_release_event));
	_area.signal_motion_notify_event ().connect (sigc::mem_fun (*this, &PluginPinWidget::darea_motion_notify_event));

	_tgl_sidechain.signal_clicked.connect (sigc::mem_fun (*this, &PluginPinWidget::toggle_sidechain));
	// The lambdas drop the command's result, as a refused command has already shown its own
	// message.
	_btn_manual.signal_clicked.connect ([this] () { reset_configuration (); });
	_add_plugin.signal_clicked.connect ([this] () { add_remove_plugin_clicked (true); });
	_del_plugin.signal_clicked.connect ([this] () { add_remove_plugin_clicked (false); });
	_add_audio_inpin.signal_clicked.connect ([this] () { add_remove_inpin_clicked (true, DataType::AUDIO); });
	_del_audio_inpin.signal_clicked.connect ([this] () { add_remove_inpin_clicked (false, DataType::AUDIO); });
	_add_midi_inpin.signal_clicked.connect ([this] () { add_remove_inpin_clicked (true, DataType::MIDI); });
	_del_midi_inpin.signal_clicked.connect ([this] () { add_remove_inpin_clicked (false, DataType::MIDI); });
	_add_audio_port.signal_clicked.connect ([this] () { add_remove_port_clicked (true, DataType::AUDIO); });
	_del_audio_port.signal_clicked.connect ([this] () { add_remove_port_clicked (false, DataType::AUDIO); });
	_add_midi_port.signal_clicked.connect ([this] () { add_remove_port_clicked (true, DataType::MIDI); });
	_del_midi_port.signal_clicked.connect ([this] () { add_remove_port_clicked (false, DataType::MIDI); });
	_add_sc_audio.signal_clicked.connect ([this] () { add_sidechain_port (DataType::AUDIO); });
	_add_sc_midi.signal_clicked.connect ([this] () { add_sidechain_port (DataType::MIDI); });

	/* both names are drawn */
	pi->PropertyChanged.connect (_connections, ZELT::invalidator (*this), [this] (ZELT::PropertyChange const&) { _area.queue_draw (); }, gui_loop ());
	// An insert without a route at this point gets no redraw on a route rename, because the
	// connection is made only here.
	if (std::shared_ptr<Route> r = route ()) {
		r->PropertyChanged.connect (_connections, ZELT::invalidator (*this), [this] (ZELT::PropertyChange const&) { _area.queue_draw (); }, gui_loop ());
	}
	AudioEngine* e = AudioEngine::instance ();
	// Engine signals cover all ports, so the two handlers filter for this insert's side-chain
	// input themselves.
	e->PortConnectedOrDisconnected.connect (_port_connections, ZELT::invalidator (*this),
	                                        [this] (std::weak_ptr<Port> a, std::string, std::weak_ptr<Port> b, std::string, bool) { port_connected_or_disconnected (a, b); }, gui_loop ());
	e->PortPrettyNameChanged.connect (_port_connections, ZELT::invalidator (*this), [this] (std::string n) { port_pretty_name_changed (n); }, gui_loop ());
}

// The queued refresh is cut first, because its lambda holds a bare pointer to this widget. The
// sliders are deleted while the table that shows them still exists, as the child widgets go later
// with the base class.
PluginPinWidget::~PluginPinWidget ()
{
	_idle_update.disconnect ();
	delete _routing_window;
	_routing_window = nullptr;
	delete_send_controls ();
	_connections.drop_connections ();
	_port_connections.drop_connections ();
}

// Takes each box out of its container before deleting the control that has it as a member, so the
// container isn't left with a dead child. Boxes that refill_sidechain_table has already removed
// have no parent and are just freed.
void
PluginPinWidget::delete_send_controls ()
{
	for (Control* c : _send_controls) {
		if (c->box.get_parent ()) {
			c->box.get_parent ()->remove (c->box);
		}
		delete c;
	}
	_send_controls.clear ();
}

// Puts the refresh off to an idle turn and merges repeated requests into one. The delay also
// matters for clicks: a rebuild destroys the port buttons, and doing that inside a button's own
// handler would delete it while it's still in use. Until the refresh has run, the table shows no
// sliders.
void
PluginPinWidget::queue_idle_update ()
{
	/* the sliders may belong to a send that goes away with this change */
	delete_send_controls ();
	if (_idle_update.connected ()) {
		return;
	}
	// Returning false makes GLib drop the source after one run, so a later change can queue a new
	// one. The priority of 200 is GLib's default for idle work, behind normal events.
	_idle_update = Glib::signal_idle ().connect ([this] () { plugin_reconfigured (); return false; }, 200);
}

// Finds the route that holds the insert, or returns null. The insert gives its owner as a bare
// pointer, so the session's list is searched for the shared pointer that the callers need.
std::shared_ptr<Route>
PluginPinWidget::route () const
{
	std::shared_ptr<PluginInsert> pi = _pi.lock ();
	if (!pi) {
		return std::shared_ptr<Route> ();
	}
	if (Route* owner = dynamic_cast<Route*> (pi->owner ())) {
		std::shared_ptr<RouteList const> routes = pi->session ().get_routes ();
		for (auto const& r : *routes) {
			if (r.get () == owner) {
				return r;
			}
		}
	}
	// Second way, for an owner that isn't a route or isn't in the list: look for the route whose
	// processor of that id is this very insert. Comparing the pointer as well rules out a
	// different processor under the same id.
	std::shared_ptr<RouteList const> routes = pi->session ().get_routes ();
	for (auto const& r : *routes) {
		if (r->processor_by_id (pi->id ()) == pi) {
			return r;
		}
	}
	return std::shared_ptr<Route> ();
}

/* ---- the refresh's part for the two columns */

void
PluginPinWidget::update_controls ()
{
	std::shared_ptr<PluginInsert> pi = _pi.lock ();
	if (!pi) {
		return;
	}
	// The port buttons need an existing side-chain input to add to, so they follow the toggle's
	// state.
	bool const sc = pi->has_sidechain ();
	_tgl_sidechain.set_active (sc);
	_add_sc_audio.set_sensitive (sc);
	_add_sc_midi.set_sensitive (sc);

	// The counts on the left can be changed only in manual mode. The button that switches the mode
	// is never greyed out here.
	bool const manual = pi->custom_cfg ();
	_btn_manual.set_active (manual);
	_add_plugin.set_sensitive (manual);
	// From two instances up, so at least one always remains.
	_del_plugin.set_sensitive (manual && _instance_count >= 2);
	_add_audio_inpin.set_sensitive (manual);
	_add_midi_inpin.set_sensitive (manual);
	// A pin can go if there is one of its type and another of either type remains. With one audio
	// and one MIDI pin both buttons work; with a single audio pin neither does. The output ports
	// below follow the same rule.
	_del_audio_inpin.set_sensitive (manual && _pins_in.n_audio () >= 1 && _pins_in.n_total () >= 2);
	_del_midi_inpin.set_sensitive (manual && _pins_in.n_midi () >= 1 && _pins_in.n_total () >= 2);
	_add_audio_port.set_sensitive (manual);
	_add_midi_port.set_sensitive (manual);
	_del_audio_port.set_sensitive (manual && _configured_out.n_audio () >= 1 && _configured_out.n_total () >= 2);
	_del_midi_port.set_sensitive (manual && _configured_out.n_midi () >= 1 && _configured_out.n_total () >= 2);
	// A preset picks the outputs for the automatic configuration, so in manual mode the list is
	// locked and shows the mode instead.
	if (manual) {
		_output_presets.set_sensitive (false);
		_output_presets.set_text (_("Manual"));
	} else {
		_output_presets.set_sensitive (true);
		refill_output_presets ();
	}

	// The routing window edits the side-chain input, so it must not stay open once that input is
	// gone. Clearing the pointer lets connect_sidechain make a new one later.
	if (!sc && _routing_window) {
		delete _routing_window;
		_routing_window = nullptr;
	}
	refill_sidechain_table ();
}

// Rebuilds the preset list from the output counts the plug-in can offer and shows the current one.
// If the insert has no presets for one MIDI and two audio channels, the list is locked on the
// entry for 0.
void
PluginPinWidget::refill_output_presets ()
{
	std::shared_ptr<PluginInsert> pi = _pi.lock ();
	_output_presets.clear_items ();
	if (!pi || !pi->has_output_presets (ChanCount (DataType::MIDI, 1), ChanCount (DataType::AUDIO, 2))) {
		_output_presets.set_sensitive (false);
		_output_presets.set_text (PluginSetupDialog::preset_label (0));
		return;
	}
	// The entry for 0 is added by hand and comes first. The loop below can't add it twice: the set
	// is ordered, so a 0 in it would be its first element, and in that case the whole set is
	// replaced.
	_output_presets.add_menu_elem (PluginSetupDialog::preset_label (0), [this] () { select_output_preset (0); });
	uint32_t const cur = pi->preset_out ().n_audio ();
	if (cur == 0) {
		_output_presets.set_text (PluginSetupDialog::preset_label (0));
	}
	std::set<uint32_t> counts;
	if (std::shared_ptr<Plugin> p = pi->plugin ()) {
		counts = p->possible_output ();
	}
	if (!counts.empty () && *counts.begin () == 0) {
		/* any count is possible: the usual ones and the present one */
		counts = { 1, 2, 8, 16, 24, 32 };
		if (cur != 0) {
			counts.insert (cur);
		}
	}
	for (uint32_t c : counts) {
		std::string const label = PluginSetupDialog::preset_label (c);
		_output_presets.add_menu_elem (label, [this, c] () { select_output_preset (c); });
		if (c == cur) {
			_output_presets.set_text (label);
		}
	}
}

/* ---- configuration commands */

void
PluginPinWidget::error_message_dialog (std::string const& text) const
{
	std::shared_ptr<PluginInsert> pi = _pi.lock ();
	const std::string shown = pi && pi->session ().actively_recording () ? std::string (_("Cannot perform operation while actively recording.")) : text;
	// Counts the messages in progress, in case a second one comes up before the first returns. The
	// count then runs 1, 2, 1, 0, and the signal is sent once, after the last message is done.
	++_reporting;
	PluginReport::report (_("Pin Configuration"), shown);
	--_reporting;
	if (_reporting == 0) {
		_report_done.emit ();
	}
}

// True means the user has already been told and the caller must return at once. It's false when
// the insert is gone, so callers still have to check the insert themselves.
bool
PluginPinWidget::refused_while_recording () const
{
	std::shared_ptr<PluginInsert> pi = _pi.lock ();
	if (pi && pi->session ().actively_recording ()) {
		error_message_dialog (_("Cannot perform operation while actively recording."));
		return true;
	}
	return false;
}

// Works as a switch between the two modes, not only as a reset. In automatic mode it hands the
// present counts back as a custom configuration, so the mode changes while the counts stay. In
// manual mode it drops the custom configuration.
bool
PluginPinWidget::reset_configuration ()
{
	std::shared_ptr<PluginInsert> pi = _pi.lock ();
	std::shared_ptr<Route> r = route ();
	if (!pi || !r) {
		return false;
	}
	bool ok;
	if (!pi->custom_cfg ()) {
		ok = r->customize_plugin_insert (pi, _instance_count, _configured_out, _pins_in);
	} else {
		ok = r->reset_plugin_insert (pi);
	}
	if (!ok) {
		error_message_dialog (_("Failed to reset plugin configuration."));
		/* the LED shows what the insert has */
		_btn_manual.set_active (pi->custom_cfg ());
	}
	return ok;
}

// Changes the number of instances by one and passes the outputs and pins on as they are. Removing
// the only instance gives 0, which is refused here without asking the route.
bool
PluginPinWidget::add_remove_plugin_clicked (bool add)
{
	std::shared_ptr<PluginInsert> pi = _pi.lock ();
	std::shared_ptr<Route> r = route ();
	if (!pi || !r) {
		return false;
	}
	uint32_t const n = add ? _instance_count + 1 : _instance_count - 1;
	if (n == 0 || !r->customize_plugin_insert (pi, n, _configured_out, _pins_in)) {
		error_message_dialog (_("Failed to change instance count"));
		return false;
	}
	return true;
}

bool
PluginPinWidget::add_remove_inpin_clicked (bool add, DataType dt)
{
	std::shared_ptr<PluginInsert> pi = _pi.lock ();
	std::shared_ptr<Route> r = route ();
	if (!pi || !r) {
		return false;
	}
	ChanCount in = _pins_in;
	uint32_t const n = in.get (dt);
	// The counts are unsigned, so taking one from 0 would wrap to a huge number; this stops it
	// before the subtraction.
	if (!add && n == 0) {
		error_message_dialog (_("Failed to alter plugin input configuration."));
		return false;
	}
	in.set (dt, add ? n + 1 : n - 1);
	/* the engine may accept the configuration yet keep the plug-in's own pins as
	 * they were: only a changed pin count is a success */
	if (!r->customize_plugin_insert (pi, _instance_count, _configured_out, in) || pi->natural_input_streams () != in) {
		error_message_dialog (_("Failed to alter plugin input configuration."));
		return false;
	}
	return true;
}

// Adds or removes one output port of the given type. For a new audio output it then sets up the
// mapping that feeds it.
bool
PluginPinWidget::add_remove_port_clicked (bool add, DataType dt)
{
	std::shared_ptr<PluginInsert> pi = _pi.lock ();
	std::shared_ptr<Route> r = route ();
	if (!pi || !r) {
		return false;
	}
	ChanCount out = _configured_out;
	uint32_t const n = out.get (dt);
	// Index of the first output to map, taken from the count before the change. With one instance
	// of two pins and one output it's 1, the new output. With four outputs it's 2, so outputs
	// beyond the plug-in's own pins are mapped again too.
	uint32_t const first = std::min (n, _instance_count * _pins_out.get (dt));
	// The comma expression changes the copy and then passes it on. It runs only after the test on
	// the left has let it through, so n - 1 is never formed from 0.
	if ((!add && n == 0) || !r->customize_plugin_insert (pi, _instance_count, (out.set (dt, add ? n + 1 : n - 1), out), _pins_in)) {
		error_message_dialog (_("Failed to alter plugin output configuration."));
		return false;
	}
	// Removing a port or adding a MIDI port needs no new mapping.
	if (!add || dt != DataType::AUDIO) {
		return true;
	}
	/* the new audio outputs are fed by the pin their index names across the
	 * instances, or, without audio output pins, by the input of that index */
	ChanCount const in = pi->input_streams ();
	ChanCount const outs = pi->output_streams ();
	uint32_t const src = pi->natural_output_streams ().n_audio ();
	// Without audio output pins the sound passes through. With two inputs, a second output takes
	// input 1, counted from 0; a third output has no matching input and gets no entry.
	if (src == 0) {
		uint32_t const want = out.n_audio ();
		if (want > 0 && want <= in.n_audio ()) {
			ChanMapping tm (pi->thru_map ());
			tm.set (DataType::AUDIO, want - 1, want - 1);
			pi->set_thru_map (tm);
		}
		return true;
	}
	// With two pins per instance, output 3 gives k = 1 and q = 1: the second pin of the second
	// instance. If there is only one instance, that output has no pin behind it and is skipped.
	for (uint32_t p = first; p < outs.n_audio (); ++p) {
		uint32_t const k = p / src;
		uint32_t const q = p - k * src;
		if (k < pi->get_count ()) {
			ChanMapping om (pi->output_map (k));
			om.set (DataType::AUDIO, q, p);
			pi->set_output_map (k, om);
		}
	}
	return true;
}

// Presets count audio channels only, so n becomes an audio count, and the entry for 0 asks for a
// count of none.
bool
PluginPinWidget::select_output_preset (uint32_t n)
{
	std::shared_ptr<PluginInsert> pi = _pi.lock ();
	std::shared_ptr<Route> r = route ();
	if (!pi || !r) {
		return false;
	}
	if (!r->plugin_preset_output (pi, ChanCount (DataType::AUDIO, n))) {
		error_message_dialog (_("Failed to change channel preset."));
		return false;
	}
	return true;
}

// Changes one entry in a copy of the instance's input map and writes the whole map back, so the
// other pins keep their connections. Only audio is handled. The result tells whether the insert
// took the map; an instance beyond the current count is refused.
bool
PluginPinWidget::connect_input (uint32_t channel, uint32_t instance, uint32_t pin)
{
	std::shared_ptr<PluginInsert> pi = _pi.lock ();
	if (!pi || instance >= pi->get_count ()) {
		return false;
	}
	ChanMapping m = pi->input_map (instance);
	m.set (DataType::AUDIO, pin, channel);
	return pi->set_input_map (instance, m);
}

// Counterpart of connect_input. It needs no channel, because the entry is found by its pin alone.
bool
PluginPinWidget::disconnect_input (uint32_t instance, uint32_t pin)
{
	std::shared_ptr<PluginInsert> pi = _pi.lock ();
	if (!pi || instance >= pi->get_count ()) {
		return false;
	}
	ChanMapping m = pi->input_map (instance);
	m.unset (DataType::AUDIO, pin);
	return pi->set_input_map (instance, m);
}

// The output map is indexed by pin with the channel as its value, the same way round as in
// add_remove_port_clicked. Swapping the two would still compile, since both are plain numbers.
bool
PluginPinWidget::connect_output (uint32_t instance, uint32_t pin, uint32_t channel)
{
	std::shared_ptr<PluginInsert> pi = _pi.lock ();
	if (!pi || instance >= pi->get_count ()) {
		return false;
	}
	ChanMapping m = pi->output_map (instance);
	m.set (DataType::AUDIO, pin, channel);
	return pi->set_output_map (instance, m);
}

// The base class has to store the session first, so that the refresh runs with the new one in
// place. The refresh is direct here, not queued.
void
PluginPinWidget::set_session (Session* s)
{
	SessionHandlePtr::set_session (s);
	plugin_reconfigured ();
}
