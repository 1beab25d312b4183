/*
 * Shows a route's processors as a list of rows and carries out what the user does to them:
 * selecting, reordering, adding, cutting, pasting, dragging, renaming and opening editors. The
 * route is the authority: an edit is sent to it, and the rows are then rebuilt from its
 * processors, with a flag holding rebuilds back while several changes are made. Menu actions are
 * registered once for all boxes and reach the right one through a static pointer, set when the
 * pointer enters a box or its menu opens. Pasting and dropping share one path that makes new
 * processors from saved state.
 */
#include "plugins/processors/processor_box.h"

#include <algorithm>
#include <memory>

#include <glibmm/main.h>
#include <gtkmm/label.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/stock.h>

#include "zelt/compose.h"
#include "zelt/failed_constructor.h"
#include "zelt/stateful.h"
#include "zelt/strutils.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "velmor/backend/port_manager.h"
#include "velmor/mixer/amp.h"
#include "velmor/mixer/port_insert.h"
#include "velmor/mixer/return.h"
#include "velmor/mixer/send.h"
#include "velmor/mixer/surround_send.h"
#include "velmor/mixer/track.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/plugins/unknown_processor.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/session/session.h"
#include "velmor/util/filesystem_paths.h"

#include "velmorcp/control_protocol.h"

#include "zedor2ezu/actions.h"
#include "zedor2ezu/bindings.h"
#include "zedor2ezu/keyboard.h"
#include "zedor2ezu/menu_elems.h"

#include "widgets/dialogs.h"
#include "widgets/misc_widgets.h"

#include "program/actions.h"
#include "event_loop/gui_loop.h"
#include "config/gui_object_state.h"
#include "app_hooks/gui_shell.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "utils/utils.h"
#include "windows/velmor_dialog.h"
#include "windows/velmor_message_dialog.h"
#include "plugins/selector/plugin_report.h"
#include "plugins/selector/dropped_plugins.h"
#include "plugins/selector/plugin_selector.h"
#include "plugins/windows/plugin_ui.h"
#include "plugins/processors/processor_window_proxy.h"
#include "plugins/processors/send_display_host.h"
#include "routing/io_selector_window.h"

using namespace VELMOR;
using Zedor2ezu::Keyboard;

// The box that menu actions and shortcuts work on. It is null until a box is entered or its menu
// is shown, and again after that box is destroyed, so the static handlers test it before use.
ProcessorBox* ProcessorBox::_current_processor_box = nullptr;
Glib::RefPtr<Gtk::ActionGroup> ProcessorBox::processor_box_actions;
Zedor2ezu::Bindings* ProcessorBox::bindings = nullptr;
Glib::RefPtr<Gtk::Action> ProcessorBox::cut_action, ProcessorBox::copy_action, ProcessorBox::paste_action, ProcessorBox::delete_action,
	ProcessorBox::backspace_action, ProcessorBox::rename_action, ProcessorBox::manage_pins_action, ProcessorBox::disk_io_action,
	ProcessorBox::edit_action, ProcessorBox::edit_generic_action;
// Decides between move and copy only for drops that arrive without a drag context; otherwise the
// context's selected action decides.
bool ProcessorBox::drop_moves = false;

namespace {

/* With failure dialogs turned off (unattended runs), the text goes to the log
 * as a warning: true then, and no dialog is to be shown. */
bool
failure_logged_instead (std::string const& text)
{
	// Only the presence of the variable counts, so even an empty value turns the dialogs off.
	if (!getenv ("PRAXEL_NO_FAILURE_DIALOGS")) {
		return false;
	}
	ZELT::warning << text << ZELT::endmsg;
	return true;
}

// Blocks in a modal dialog until the user answers, so callers continue only after that. The label
// is managed and goes with the dialog's container.
void
show_report (std::string const& title, std::string const& text)
{
	if (failure_logged_instead (text)) {
		return;
	}
	VelmorDialog d (title, false, false);
	Gtk::Label* l = Gtk::manage (new Gtk::Label (text));
	d.get_vbox ()->set_border_width (12);
	d.get_vbox ()->pack_start (*l, true, true);
	d.add_button (Gtk::Stock::OK, Gtk::RESPONSE_ACCEPT);
	d.set_name ("PluginIODialog");
	d.set_modal (true);
	d.show_all ();
	d.run ();
}

// These types can be dropped on the list as a whole. They are limited to this application because
// the data refers to its own objects and lists. The first is for rows dragged from another box,
// the other three arrive in plugin_drop.
std::list<Gtk::TargetEntry>
box_targets ()
{
	std::list<Gtk::TargetEntry> t;
	t.push_back (Gtk::TargetEntry ("x-velmor/processor", Gtk::TARGET_SAME_APP));
	t.push_back (Gtk::TargetEntry ("x-velmor/plugin.info", Gtk::TARGET_SAME_APP));
	t.push_back (Gtk::TargetEntry ("x-velmor/plugin.favorite", Gtk::TARGET_SAME_APP));
	t.push_back (Gtk::TargetEntry ("x-velmor/route.template", Gtk::TARGET_SAME_APP));
	return t;
}

// Being an Amp is not enough: the gain control must also carry the main gain parameter. An Amp
// used for some other gain therefore does not count as the fader and does not split the list into
// its two halves.
bool
is_fader (std::shared_ptr<Processor> const& p)
{
	std::shared_ptr<Amp> a = std::dynamic_pointer_cast<Amp> (p);
	return a && a->gain_control () && a->gain_control ()->parameter ().type () == GainAutomation;
}

// Decides what may be copied, cut or dragged to another box. Plug-ins that are sections of the
// channel strip are refused, as is whatever is neither a plug-in, a send nor a return; the callers
// skip those and go on with the rest.
bool
clipboard_accepts (std::shared_ptr<Processor> const& p)
{
	if (std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (p)) {
		return pi->channel_strip_type () == Processor::NotChannelStrip;
	}
	return std::dynamic_pointer_cast<Send> (p) || std::dynamic_pointer_cast<Return> (p);
}

// Without an application-wide state the rows share one static object, so their settings still last
// for the life of the program.
GUIObjectState&
box_gui_object_state ()
{
	if (GUIObjectState* gs = GUIShell::application_gui_state ()) {
		return *gs;
	}
	static GUIObjectState own;
	return own;
}

/* a template file may only come from the folders route templates are kept in */
bool
is_route_template_file (std::string const& path)
{
	// Resolving both the file and the folders removes links and ".." before they are compared. A
	// file that does not exist cannot be resolved and is rejected, while a folder that does not
	// exist is merely passed over.
	char* real = realpath (path.c_str (), nullptr);
	if (!real) {
		return false;
	}
	std::string const file (real);
	free (real);
	for (std::string const& dir : VELMOR::route_template_search_path ()) {
		char* rd = realpath (dir.c_str (), nullptr);
		if (!rd) {
			continue;
		}
		std::string d (rd);
		free (rd);
		// The closing slash makes the prefix end at a folder border: "/a/templates/" matches
		// "/a/templates/x" but not "/a/templates-old/x".
		if (!d.empty () && d.back () != '/') {
			d += '/';
		}
		if (file.compare (0, d.size (), d) == 0) {
			return true;
		}
	}
	return false;
}

} // namespace

// The report hook is a replaceable function; until something else is stored in it, messages go to
// the dialog above.
std::function<void (std::string const&, std::string const&)> PluginReport::report = show_report;

// The first box registers the actions and bindings that later boxes share, which has to happen
// before the bindings are attached to this box's list. No rows appear yet: they come when
// set_route is called.
ProcessorBox::ProcessorBox (Session* sess, std::function<PluginSelector* ()> get_plugin_selector, ProcessorSelection& psel, SendDisplayHost* parent, bool owner_is_mixer)
	: _parent_strip (parent)
	, _owner_is_mixer (owner_is_mixer)
	, _get_plugin_selector (get_plugin_selector)
	, _p_selection (psel)
	, processor_display (box_targets ())
{
	if (!processor_box_actions) {
		register_actions ();
	}
	set_session (sess);

	if (bindings) {
		Zedor2ezu::set_widget_bindings (processor_display, *bindings, "velmor-bindings");
	}
	processor_display.RowSelected.connect (sigc::mem_fun (*this, &ProcessorBox::selection_added));

	processor_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	processor_scroller.set_name ("ProcessorScroller");
	processor_scroller.add (processor_display);
	pack_start (processor_scroller, true, true, 0);

	processor_display.set_flags (Gtk::CAN_FOCUS);
	processor_display.set_name ("ProcessorList");
	// Leaves a way back from the list widget to its box. Drag handlers get only the source list
	// and read this entry to find the box behind it.
	processor_display.set_data ("processorbox", this);
	processor_display.set_size_request (48, -1);
	processor_display.set_spacing (0);

	// The false connects these handlers ahead of the widget's default ones.
	processor_display.signal_enter_notify_event ().connect (sigc::mem_fun (*this, &ProcessorBox::enter_notify), false);
	processor_display.signal_leave_notify_event ().connect (sigc::mem_fun (*this, &ProcessorBox::leave_notify), false);
	processor_display.RowPressed.connect (sigc::mem_fun (*this, &ProcessorBox::processor_button_press_event));
	processor_display.RowReleased.connect (sigc::mem_fun (*this, &ProcessorBox::processor_button_release_event));
	processor_display.RowsReordered.connect (sigc::mem_fun (*this, &ProcessorBox::reordered));
	processor_display.DroppedFromOtherList.connect (sigc::mem_fun (*this, &ProcessorBox::object_drop));
	processor_display.DroppedFromOutside.connect (sigc::mem_fun (*this, &ProcessorBox::plugin_drop));
	processor_display.RefuseDropFrom.connect (sigc::mem_fun (*this, &ProcessorBox::drag_refuse));
	if (_parent_strip) {
		/* the send the strip shows is drawn marked */
		_parent_strip->CurrentDeliveryChanged.connect (_mixer_strip_connections, ZELT::invalidator (*this), [this] (std::weak_ptr<Delivery> d) { mixer_strip_delivery_changed (d); }, gui_loop ());
	}

	processor_scroller.show ();
	processor_display.show ();

	VelmorWidgets::set_tooltip (processor_display, _("Double-click to select plugins.\nRight-click to show menu"));
}

// Pending idle calls capture this box, so they are disconnected before anything they would touch
// is deleted. Redisplay is switched off before the rows are cleared, so that a late change signal
// cannot fill the list again.
ProcessorBox::~ProcessorBox ()
{
	if (_current_processor_box == this) {
		_current_processor_box = nullptr;
	}
	_failed_reorder_idle.disconnect ();
	/* the message of a refused drop goes with the box it speaks of */
	_drop_failure_deletion.disconnect ();
	delete _drop_failure;
	_drop_failure = nullptr;
	for (sigc::connection& c : _idle_deletions) {
		c.disconnect ();
	}
	no_processor_redisplay = true;
	processor_display.clear_rows ();
	delete _processor_menu;
	_send_routing_deletion.disconnect ();
	delete _send_routing;
}

/* ---- the route */

void
ProcessorBox::set_route (std::shared_ptr<Route> r)
{
	if (r == _route) {
		return;
	}
	// The old route's signals are cut before the new one is stored; otherwise a change in a route
	// no longer shown would rebuild this list.
	_route_connections.drop_connections ();
	// route_going_away leaves redisplay switched off, so a new route has to switch it on again
	// before the rebuild below.
	no_processor_redisplay = false;
	_route = r;
	if (_route) {
		_route->processors_changed.connect (_route_connections, ZELT::invalidator (*this), std::bind (&ProcessorBox::route_processors_changed, this, std::placeholders::_1), gui_loop ());
		_route->DropReferences.connect (_route_connections, ZELT::invalidator (*this), std::bind (&ProcessorBox::route_going_away, this), gui_loop ());
		_route->PropertyChanged.connect (_route_connections, ZELT::invalidator (*this), std::bind (&ProcessorBox::route_property_changed, this, std::placeholders::_1), gui_loop ());
	}
	redisplay_processors ();
}

// A meter point change that moves nothing visible is ignored, which spares a full rebuild of the
// rows. Other kinds of change rebuild the list.
void
ProcessorBox::route_processors_changed (RouteProcessorChange c)
{
	if (c.type == RouteProcessorChange::MeterPointChange && !c.meter_visibly_changed) {
		return;
	}
	redisplay_processors ();
}

// The box holds a strong reference, which would keep the route alive. Redisplay is switched off
// first, then the rows go, then the reference; with no route left, most operations here return at
// once.
void
ProcessorBox::route_going_away ()
{
	no_processor_redisplay = true;
	processor_display.clear_rows ();
	_route.reset ();
}

// Only a changed name matters, since it is part of the editor titles. Processors without a proxy
// or without a window are passed over. A plug-in's title is composed again from the route's name,
// while a send's window simply shows the send's name.
void
ProcessorBox::route_property_changed (ZELT::PropertyChange const& what)
{
	if (!what.contains (Properties::name)) {
		return;
	}
	for (ProcessorEntry* e : entries ()) {
		std::shared_ptr<Processor> p = e->processor ();
		ProcessorWindowProxy* proxy = ProcessorWindowProxy::find (p);
		Gtk::Window* w = proxy ? proxy->get (false) : nullptr;
		if (!w) {
			continue;
		}
		if (std::shared_ptr<Send> s = std::dynamic_pointer_cast<Send> (p)) {
			w->set_title (s->name ());
		} else if (std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (p)) {
			w->set_title (generate_processor_title (pi, _route));
		}
	}
}

// Marks the row of the delivery the strip now shows. When no row matches, a null row is passed on
// so that none stays marked; when the delivery has already expired, the present mark is left as it
// is.
void
ProcessorBox::mixer_strip_delivery_changed (std::weak_ptr<Delivery> w)
{
	std::shared_ptr<Delivery> d = w.lock ();
	if (!d) {
		return;
	}
	ProcessorEntry* found = nullptr;
	for (ProcessorEntry* e : entries ()) {
		if (e->processor () == d) {
			found = e;
			break;
		}
	}
	processor_display.set_active_row (found);
}

// Copies the list into a vector so that setup_routing_feeds can reach a row and both its
// neighbours by index.
std::vector<ProcessorEntry*>
ProcessorBox::entries () const
{
	std::list<ProcessorEntry*> const l = processor_display.rows_in_display_order ();
	return std::vector<ProcessorEntry*> (l.begin (), l.end ());
}

// Searches the rows one by one. A null result means the processor is not shown, and
// compute_processor_sort_keys uses exactly that to tell hidden processors from shown ones.
ProcessorEntry*
ProcessorBox::entry_of (std::shared_ptr<Processor> const& p) const
{
	for (ProcessorEntry* e : processor_display.rows ()) {
		if (e->processor () == p) {
			return e;
		}
	}
	return nullptr;
}

// Rebuilds everything instead of patching the rows. The first pass makes the rows, the next two
// make sure that editor and pin windows have their proxies, and positions come last because they
// depend on the finished order. Methods that make several changes raise the flag, clear it and
// call this once at the end.
void
ProcessorBox::redisplay_processors ()
{
	if (no_processor_redisplay) {
		return;
	}
	processor_display.clear_rows ();
	if (!_route) {
		return;
	}
	_route->foreach_processor ([this] (std::weak_ptr<Processor> w) { add_processor_to_display (w); });
	_route->foreach_processor ([this] (std::weak_ptr<Processor> w) { maybe_add_processor_to_ui_list (w); });
	_route->foreach_processor ([this] (std::weak_ptr<Processor> w) { maybe_add_processor_pin_mgr (w); });
	setup_entry_positions ();
}

// Processors that are not meant for the user get no row, which is why the rows can be fewer than
// the route's processors. The saved state of the row is applied before the row joins the list.
void
ProcessorBox::add_processor_to_display (std::weak_ptr<Processor> w)
{
	std::shared_ptr<Processor> p = w.lock ();
	if (!p || !p->display_to_user ()) {
		return;
	}
	std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (p);
	ProcessorEntry* e = pi ? new PluginInsertProcessorEntry (this, pi, _width) : new ProcessorEntry (this, p, _width);
	// Rows that are neither a send, a plug-in, a port insert nor an unknown processor, the fader
	// for one, cannot be selected. idle_delete_processor relies on the same mark and leaves such
	// processors in the route.
	if (!std::dynamic_pointer_cast<Send> (p) && !pi && !std::dynamic_pointer_cast<PortInsert> (p) && !std::dynamic_pointer_cast<UnknownProcessor> (p)) {
		e->set_selectable (false);
	}
	e->set_control_state (entry_gui_object_state (e));
	if (XMLNode* n = entry_gui_object_state (e)) {
		// The old "Object" children are dropped before the controls write their present ones;
		// otherwise each rebuild would add another set to the saved state.
		n->remove_nodes_and_delete ("Object");
		e->add_control_state (n);
	}
	std::list<Gtk::TargetEntry> targets;
	targets.push_back (Gtk::TargetEntry ("x-velmor/processor", Gtk::TARGET_SAME_APP));
	// Presets may be dropped on a row only when it is a plug-in outside the channel strip.
	if (pi && !pi->is_channelstrip ()) {
		targets.push_back (Gtk::TargetEntry ("x-velmor/plugin.preset", Gtk::TARGET_SAME_APP));
	}
	processor_display.add_row (e, targets);
}

// Runs at every rebuild, so a processor that already has a proxy is left alone and keeps its
// window. Internal sends get none, because edit_aux_send shows them in the strip instead, and
// neither do the plug-ins of the channel strip.
void
ProcessorBox::maybe_add_processor_to_ui_list (std::weak_ptr<Processor> w)
{
	std::shared_ptr<Processor> p = w.lock ();
	if (!p || ProcessorWindowProxy::find (p)) {
		return;
	}
	bool needs = false;
	if (std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (p)) {
		needs = pi->channel_strip_type () == Processor::NotChannelStrip;
	} else if (std::dynamic_pointer_cast<PortInsert> (p)) {
		needs = true;
	} else if (std::dynamic_pointer_cast<Send> (p)) {
		needs = !std::dynamic_pointer_cast<InternalSend> (p);
	} else if (std::dynamic_pointer_cast<Return> (p)) {
		needs = true;
	}
	if (!needs || !_route) {
		return;
	}
	// Built from the IDs of route and processor, not their names, so renaming either leaves it
	// unchanged: route 12 and processor 34 give "P-12-34".
	std::string const name = ZELT::string_compose ("P-%1-%2", _route->id ().to_s (), p->id ().to_s ());
	ProcessorWindowProxy* wp = new ProcessorWindowProxy (name, this, w);
	ProcessorWindowProxy::attach (p, wp);
}

// Unlike the editor proxy, this one is made for channel strip plug-ins too. The "PM-" prefix keeps
// its name apart from the editor's, which is built from the same two IDs.
void
ProcessorBox::maybe_add_processor_pin_mgr (std::weak_ptr<Processor> w)
{
	std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (w.lock ());
	if (!pi || !_route || PluginPinWindowProxy::find (pi)) {
		return;
	}
	std::string const name = ZELT::string_compose ("PM-%1-%2", _route->id ().to_s (), pi->id ().to_s ());
	PluginPinWindowProxy* wp = new PluginPinWindowProxy (name, pi);
	wp->set_session (_session);
	PluginPinWindowProxy::attach (pi, wp);
}

// Tells the existing rows their new width without rebuilding them, so selection and open controls
// are kept. Rows added later take the stored width.
void
ProcessorBox::set_width (Width w)
{
	if (w == _width) {
		return;
	}
	_width = w;
	for (ProcessorEntry* e : entries ()) {
		e->set_enum_width (w);
	}
	queue_resize ();
}

void
ProcessorBox::hide_things ()
{
	for (ProcessorEntry* e : entries ()) {
		e->hide_things ();
	}
}

// Walks the rows in display order; the fader is the turning point. The rows EQ, fader, delay
// become pre-fader 0, fader 1 and post-fader 2. A list with no fader counts as pre-fader
// throughout. The routing icons depend on the order as well, so they are redone at the end.
void
ProcessorBox::setup_entry_positions ()
{
	std::vector<ProcessorEntry*> const rows = entries ();
	bool pre_fader = true;
	uint32_t num = 0;
	for (ProcessorEntry* e : rows) {
		if (is_fader (e->processor ())) {
			pre_fader = false;
			e->set_position (ProcessorEntry::Fader, num++);
		} else {
			e->set_position (pre_fader ? ProcessorEntry::PreFader : ProcessorEntry::PostFader, num++);
		}
	}
	setup_routing_feeds ();
}

namespace {

// What the icons need to know of one processor. The streams in and out are its outer channels,
// sinks and sources its pins over all instances. The reported input pins are the real ones,
// without the extra MIDI pin that may be added for drawing.
struct Routing {
	ChanCount in, out, sinks, sources;
	ChanMapping in_pins, out_pins, thru, reported_in_pins;
};

/* MIDI that reaches a plug-in with no MIDI pins of its own and leaves it
 * again: the insert hands the route's MIDI on untouched */
bool
passes_midi_through (PluginInsert const& pi)
{
	return pi.natural_input_streams ().n_midi () == 0 && pi.natural_output_streams ().n_midi () == 0 && pi.input_streams ().n_midi () > 0
	       && pi.output_streams ().n_midi () > 0;
}

// Gathers pins and maps in one form for plug-ins and for everything else, so setup_routing_feeds
// need not tell them apart. Only the plug-in case can have several instances, a thru map and added
// MIDI pins.
Routing
routing_of (std::shared_ptr<Processor> const& p)
{
	Routing r;
	if (std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (p)) {
		uint32_t const n = pi->get_count ();
		ChanCount const ni = pi->natural_input_streams ();
		ChanCount const no = pi->natural_output_streams ();
		for (DataType t : { DataType::AUDIO, DataType::MIDI }) {
			r.sinks.set (t, ni.get (t) * n);
			r.sources.set (t, no.get (t) * n);
		}
		r.in = pi->input_streams ();
		r.out = pi->output_streams ();
		/* one map over all instances: instance k's pins follow those of the ones before */
		for (uint32_t k = 0; k < n; ++k) {
			// Pins are renumbered as if all instances were one large plug-in. With 2 audio inputs
			// per instance, pin 0 of instance 1 is stored as 1 * 2 + 0 = 2. Pins without a valid
			// connection get no entry.
			ChanMapping const im = pi->input_map (k);
			ChanMapping const om = pi->output_map (k);
			for (DataType t : { DataType::AUDIO, DataType::MIDI }) {
				for (uint32_t pin = 0; pin < ni.get (t); ++pin) {
					bool valid = false;
					uint32_t const c = im.get (t, pin, &valid);
					if (valid) {
						r.in_pins.set (t, k * ni.get (t) + pin, c);
					}
				}
				for (uint32_t pin = 0; pin < no.get (t); ++pin) {
					bool valid = false;
					uint32_t const c = om.get (t, pin, &valid);
					if (valid) {
						r.out_pins.set (t, k * no.get (t) + pin, c);
					}
				}
			}
		}
		// Taken before the drawn MIDI pin is added, so that the row above is told only of pins the
		// plug-in itself has.
		r.reported_in_pins = r.in_pins;
		if (passes_midi_through (*pi)) {
			/* the MIDI passing by is drawn as a pin of its own, fed by the
			 * first MIDI channel */
			r.in_pins.set (DataType::MIDI, 0, 0);
			r.sinks.set (DataType::MIDI, r.sinks.n_midi () + 1);
		}
		// A bypass adds a MIDI source to what is drawn, on top of those of the instances.
		if (pi->has_midi_bypass ()) {
			r.sources.set (DataType::MIDI, r.sources.n_midi () + 1);
		}
		r.thru = pi->thru_map ();
	} else {
		// Other processors have no pins of their own, so their streams serve as the pins, and the
		// maps are built straight from the channel counts.
		r.in = r.sinks = p->input_streams ();
		r.out = r.sources = p->output_streams ();
		r.in_pins = r.reported_in_pins = ChanMapping (r.in);
		r.out_pins = ChanMapping (r.out);
	}
	return r;
}

} // namespace

// Works in two passes. The first gives every row its own routing and that of its neighbours; the
// second decides which icons are visible. They cannot be merged, because the second looks at the
// next row's input icon, which must already know its state.
void
ProcessorBox::setup_routing_feeds ()
{
	std::vector<ProcessorEntry*> const rows = entries ();
	std::vector<Routing> routing;
	for (ProcessorEntry* e : rows) {
		routing.push_back (routing_of (e->processor ()));
	}
	for (size_t i = 0; i < rows.size (); ++i) {
		Routing const& r = routing[i];
		ProcessorEntry* e = rows[i];
		e->input_icon ().set_ports (r.sinks);
		e->output_icon ().set_ports (r.sources);
		e->input_routing_icon ().set (r.in, r.out, r.sinks, r.sources, r.in_pins, r.out_pins, r.thru);
		// Each row informs both neighbours: the next one learns what feeds it, the previous one
		// what it feeds. The first row has nothing above it, so what it may have kept from an
		// earlier order is cleared.
		if (i + 1 < rows.size ()) {
			rows[i + 1]->input_routing_icon ().set_fed_by (r.out, r.sources, r.out_pins, r.thru);
		}
		if (i > 0) {
			rows[i - 1]->input_routing_icon ().set_feeding (r.in, r.sinks, r.reported_in_pins, r.thru);
		}
		if (i == 0) {
			e->input_routing_icon ().clear_prev ();
		}
		// The input pins start hidden in each row, and the second pass shows them again only where
		// there is routing to draw.
		e->input_icon ().hide ();
	}
	for (size_t i = 0; i < rows.size (); ++i) {
		ProcessorEntry* e = rows[i];
		ProcessorRoutingIcon& in = e->input_routing_icon ();
		ProcessorRoutingIcon& out = e->output_routing_icon ();
		// The output icon draws the same routing seen from below, so it takes over what the input
		// icon was just given. This has to come before the terminal setting and the visibility
		// tests on it.
		out.copy_state (in);
		// A plain one-to-one input needs no wires. The first row still shows its input pins, as
		// there is no row above to show where the signal comes in.
		if (in.in_identity ()) {
			in.hide ();
			if (i == 0) {
				e->input_icon ().show ();
			}
		} else {
			in.show ();
			in.queue_draw ();
			e->input_icon ().show ();
		}
		// The last row feeds no other row, so its output icon is marked terminal and forgets any
		// next row it had before a reorder.
		if (i + 1 == rows.size ()) {
			out.set_terminal (true);
			out.clear_next ();
			if (out.out_identity ()) {
				out.hide ();
			} else {
				out.show ();
				out.queue_draw ();
			}
		} else {
			out.set_terminal (false);
			ProcessorRoutingIcon& next_in = rows[i + 1]->input_routing_icon ();
			// Between two rows there is room for both an output and an input icon. When both have
			// something to draw and the lower one can take the upper one's wires too, the output
			// icon is hidden. When only the output has wires, it is shown along with the next
			// row's input pins.
			if (!out.out_identity () && !next_in.in_identity () && next_in.can_coalesce ()) {
				out.hide ();
			} else if (!out.out_identity ()) {
				out.show ();
				out.queue_draw ();
				rows[i + 1]->input_icon ().show ();
			} else {
				out.hide ();
			}
		}
	}
}

// Finds or creates the row's node under the strip's node. Without a parent state ID there is
// nowhere to save, so the result is null and callers must test it.
XMLNode*
ProcessorBox::entry_gui_object_state (ProcessorEntry* e)
{
	if (_parent_state_id.empty () || !e) {
		return nullptr;
	}
	GUIObjectState& st = box_gui_object_state ();
	XMLNode* strip = st.get_or_add_node (_parent_state_id);
	return GUIObjectState::get_or_add_node (strip, e->state_id ());
}

// Replaces the saved "Object" children with the row's present controls. The old value of the flag
// is put back, not simply false, so a caller that already holds rebuilds back keeps doing so.
// Meanwhile this box does not rebuild itself over its own announcement.
void
ProcessorBox::update_gui_object_state (ProcessorEntry* e, bool announce)
{
	XMLNode* n = entry_gui_object_state (e);
	if (!n) {
		return;
	}
	n->remove_nodes_and_delete ("Object");
	e->add_control_state (n);
	if (announce && _route) {
		bool const was = no_processor_redisplay;
		no_processor_redisplay = true;
		_route->processors_changed (RouteProcessorChange (RouteProcessorChange::Type (4), true));
		no_processor_redisplay = was;
	}
}

/* ---- pointer */

bool
ProcessorBox::enter_notify (GdkEventCrossing*)
{
	// The focus makes key presses go to this list, and the static pointer makes the shared actions
	// work on this box.
	processor_display.grab_focus ();
	_current_processor_box = this;
	return false;
}

bool
ProcessorBox::leave_notify (GdkEventCrossing* ev)
{
	// The pointer went into a child of the list, so it is still inside and nothing may be given
	// up.
	if (ev->detail == GDK_NOTIFY_INFERIOR) {
		return false;
	}
	Gtk::Window* win = dynamic_cast<Gtk::Window*> (processor_display.get_toplevel ());
	if (win) {
		win->unset_focus ();
	}
	// A nonlinear crossing leads to a window that is not an ancestor or child of this one, and the
	// selection survives it. Other ways of leaving clear it and announce the change.
	if (ev->detail != GDK_NOTIFY_NONLINEAR && ev->detail != GDK_NOTIFY_NONLINEAR_VIRTUAL) {
		processor_display.deselect_all ();
		processor_display.SelectionChanged ();
	}
	return false;
}

// The order of the tests matters: the inline display toggle comes before the edit case, which
// would take the same double click, and the context menu comes before plain selection. True means
// the press is used up; false lets the list go on with it.
bool
ProcessorBox::processor_button_press_event (GdkEventButton* ev, ProcessorEntry* child)
{
	std::shared_ptr<Processor> p = child ? child->processor () : std::shared_ptr<Processor> ();
	bool const dbl = ev->type == GDK_2BUTTON_PRESS;

	if (p && dbl && ev->button == 1 && Keyboard::modifier_state_equals (ev->state, Keyboard::TertiaryModifier)) {
		std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (p);
		if (pi && pi->plugin () && pi->plugin ()->has_inline_display ()) {
			child->toggle_inline_display_visibility ();
			return true;
		}
	}
	if (p && (Keyboard::is_edit_event (ev) || (ev->button == 1 && dbl))) {
		// Used up even though nothing opens: with no editable processor selected, or with the
		// engine stopped, an edit click does nothing else.
		if (!one_processor_can_be_edited () || !VELMOR_UI_UTILS::engine_is_running ()) {
			return true;
		}
		if (Keyboard::modifier_state_equals (ev->state, Keyboard::SecondaryModifier)) {
			generic_edit_processor (p);
		} else {
			/* its window proxy, where it has one, shows or hides the right editor */
			p->ToggleUI (); /* EMIT SIGNAL */
		}
		return true;
	}
	if (Keyboard::is_context_menu_event (ev)) {
		show_processor_menu (ev->time);
		return true;
	}
	// A click on a row already selected is announced as a pick, but false is returned so that the
	// list still handles it.
	if (p && ev->button == 1 && processor_display.is_selected (child)) {
		ProcessorPicked (p);
		return false;
	}
	// A double click on empty space opens the plug-in selector, with this box as the receiver of
	// what is chosen.
	if (!p && ev->button == 1 && dbl) {
		if (PluginSelector* ps = _get_plugin_selector ? _get_plugin_selector () : nullptr) {
			ps->set_interested_object (*this);
			ps->show_manager ();
		}
	}
	return false;
}

// Deletion and bypass act on release. An Amp that is not the fader reacts to neither, and a
// channel strip plug-in cannot be bypassed with the middle button here.
bool
ProcessorBox::processor_button_release_event (GdkEventButton* ev, ProcessorEntry* child)
{
	std::shared_ptr<Processor> p = child ? child->processor () : std::shared_ptr<Processor> ();
	if (!p) {
		return false;
	}
	if (std::dynamic_pointer_cast<Amp> (p) && !is_fader (p)) {
		return false;
	}
	if (Keyboard::is_delete_event (ev)) {
		// The row under the pointer would go while its own release handler is running, so the
		// deletion waits for an idle call. The weak reference makes that call do nothing if the
		// processor has gone by then.
		std::weak_ptr<Processor> w (p);
		_idle_deletions.push_back (Glib::signal_idle ().connect ([this, w] () { idle_delete_processor (w); return false; }, Glib::PRIORITY_DEFAULT_IDLE));
	} else if (Keyboard::is_button2_event (ev)) {
		std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (p);
		if (pi && pi->channel_strip_type () != Processor::NotChannelStrip) {
			return false;
		}
		p->active () ? p->deactivate () : p->activate ();
	}
	return false;
}

void
ProcessorBox::selection_added (ProcessorEntry* e)
{
	if (std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (e->processor ())) {
		VELMOR::ControlProtocol::PluginSelected (std::weak_ptr<PluginInsert> (pi));
	}
}

void
ProcessorBox::reordered ()
{
	compute_processor_sort_keys ();
	setup_entry_positions ();
}

// Puts the shown processors into the places of the shown ones, in row order. With the route at A,
// h, B, C, where h is hidden, and the rows at C, A, B, the places of A, B and C receive C, A and
// B, and the result is C, h, A, B.
void
ProcessorBox::compute_processor_sort_keys ()
{
	if (!_route) {
		return;
	}
	/* the rows' order over the shown processors; what is not shown keeps its place */
	std::list<std::shared_ptr<Processor>> shown;
	for (ProcessorEntry* e : entries ()) {
		shown.push_back (e->processor ());
	}
	ProcessorList order;
	for (std::shared_ptr<Processor> const& p : _route->processors ()) {
		if (entry_of (p) && !shown.empty ()) {
			order.push_back (shown.front ());
			shown.pop_front ();
		} else if (!entry_of (p)) {
			order.push_back (p);
		}
	}
	// A nonzero result means the route refused the order. The report waits for an idle call,
	// outside the list's drop handling, and an earlier pending one is dropped so that only one
	// message appears.
	if (_route->reorder_processors (order, nullptr)) {
		_failed_reorder_idle.disconnect ();
		_failed_reorder_idle = Glib::signal_idle ().connect (sigc::mem_fun (*this, &ProcessorBox::report_failed_reorder), Glib::PRIORITY_DEFAULT_IDLE);
	}
}

// The rows already stand in the refused order, so they are rebuilt from the route before the
// message is shown. False ends the idle call.
bool
ProcessorBox::report_failed_reorder ()
{
	redisplay_processors ();
	PluginReport::report (_("Plugin Incompatibility"), _("You cannot reorder these plugins/sends/inserts\n"
	                                        "in that way because the inputs and\n"
	                                        "outputs will not work correctly."));
	return false;
}

/* ---- operations */

void
ProcessorBox::get_selected_processors (std::vector<std::shared_ptr<Processor>>& v) const
{
	for (ProcessorEntry* e : processor_display.selected_rows_in_order ()) {
		v.push_back (e->processor ());
	}
}

// Central entry for the edit actions. It collects the selection first, then lets the operation
// choose what it can use. The result is false only for a delete with nothing selected; otherwise
// true is returned, even if the operation found nothing to change.
bool
ProcessorBox::processor_operation (ProcessorOperation op)
{
	std::vector<std::shared_ptr<Processor>> targets;
	get_selected_processors (targets);
	switch (op) {
	case OpSelectAll:
		select_all_processors ();
		return true;
	case OpDeselectAll:
		deselect_all_processors ();
		return true;
	case OpToggleActive:
		/* the plug-ins the user sees; the console's own sections stay */
		for (auto const& p : targets) {
			std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (p);
			if (!p->display_to_user () || !pi || pi->is_channelstrip ()) {
				continue;
			}
			if (pi->active ()) {
				pi->deactivate ();
			} else {
				pi->activate ();
			}
		}
		return true;
	case OpAB:
		ab_plugins ();
		return true;
	case OpCopy:
		copy_processors (targets);
		break;
	case OpCut:
		cut_processors (targets);
		break;
	case OpPaste:
		/* before the selection; with none, where the menu's placeholder
		 * showed; else the route's own place for new processors */
		if (targets.empty ()) {
			paste_processors (before_for_placement ());
		} else {
			paste_processors (targets.front ());
		}
		break;
	case OpDelete: {
		if (targets.empty ()) {
			/* nothing to delete: the caller may act otherwise */
			return false;
		}
		/* the fader and fixed processors stay */
		std::vector<std::shared_ptr<Processor>> deletable;
		for (auto const& p : targets) {
			if (!is_fader (p)) {
				deletable.push_back (p);
			}
		}
		delete_processors (deletable);
		break;
	}
	}
	return true;
}

// Hides a window that exists and asks the proxy for no new one. Cut and delete call it before the
// processor leaves the route, so that no editor stays open for it.
void
ProcessorBox::hide_processor_editor (std::shared_ptr<Processor> p)
{
	if (ProcessorWindowProxy* wp = ProcessorWindowProxy::find (p)) {
		if (Gtk::Window* w = wp->get (false)) {
			w->hide ();
		}
	}
}

// Saves the state of each accepted processor under one node, which the clipboard then receives. If
// none was accepted the node is empty, and paste_processors treats that as nothing to paste. An
// empty selection leaves the clipboard alone.
void
ProcessorBox::copy_processors (std::vector<std::shared_ptr<Processor>> const& v)
{
	if (v.empty ()) {
		return;
	}
	XMLNode* node = new XMLNode ("copy");
	for (auto const& p : v) {
		if (clipboard_accepts (p)) {
			node->add_child_nocopy (p->get_state ());
		}
	}
	_p_selection.set (node);
}

// The states are taken while the processors are still in the route, and all are removed in one
// call. Only when the route agrees does the clipboard get the node; on refusal the node is deleted
// here and the old clipboard content stays.
void
ProcessorBox::cut_processors (std::vector<std::shared_ptr<Processor>> const& v)
{
	if (v.empty () || !_route) {
		return;
	}
	XMLNode* node = new XMLNode ("cut");
	no_processor_redisplay = true;
	ProcessorList to_remove;
	for (auto const& p : v) {
		if (!clipboard_accepts (p)) {
			continue;
		}
		hide_processor_editor (p);
		node->add_child_nocopy (p->get_state ());
		to_remove.push_back (p);
	}
	if (_route->remove_processors (to_remove, nullptr)) {
		delete node;
		no_processor_redisplay = false;
		return;
	}
	_p_selection.set (node);
	no_processor_redisplay = false;
	redisplay_processors ();
}

// Removes the processors one at a time but rebuilds the rows once, because redisplay is held back
// during the loop. The fader is skipped here as well, since object_drop calls this directly with
// what it moved.
void
ProcessorBox::delete_processors (std::vector<std::shared_ptr<Processor>> const& v)
{
	if (v.empty () || !_route) {
		return;
	}
	no_processor_redisplay = true;
	for (auto const& p : v) {
		if (is_fader (p)) {
			continue;
		}
		hide_processor_editor (p);
		_route->remove_processor (p, nullptr, true);
	}
	no_processor_redisplay = false;
	redisplay_processors ();
}

void
ProcessorBox::paste_processors ()
{
	paste_processors (std::shared_ptr<Processor> ());
}

// Collects pointers to the clipboard's nodes and leaves the nodes in place, so the same content
// can be pasted again. A null argument leaves the position to the route.
void
ProcessorBox::paste_processors (std::shared_ptr<Processor> before)
{
	if (!_p_selection.clipboard || _p_selection.clipboard->children ().empty ()) {
		return;
	}
	std::vector<XMLNode const*> nodes (_p_selection.clipboard->children ().begin (), _p_selection.clipboard->children ().end ());
	paste_processor_state (nodes, before);
}

// Makes a new processor from each saved state and adds them to the route in one call. True means
// they went in, and object_drop deletes the originals of a move only then. Some nodes are skipped
// singly, while a send, return or port insert that cannot take its state ends the whole paste
// before anything was added.
bool
ProcessorBox::paste_processor_state (std::vector<XMLNode const*> const& nodes, std::shared_ptr<Processor> before)
{
	if (nodes.empty () || !_route || !_session) {
		return false;
	}
	ProcessorList copies;
	for (XMLNode const* n : nodes) {
		std::string type;
		if (!n->get_property ("type", type)) {
			continue;
		}
		// Processors of these types are part of a route's own make-up, so no second one is pasted
		// from the clipboard.
		if (type == "meter" || type == "main-outs" || type == "amp" || type == "sursend" || type == "intreturn" || type == "beatbox"
		    || type == "trim" || type == "main-volume" || type == "polarity" || type == "delay" || type == "monitor" || type == "bus-send") {
			continue;
		}
		try {
			if (type == "intsend") {
				std::string role;
				// Only aux sends are copied, and not onto the master, the monitor section or a
				// foldback bus.
				if (!n->get_property ("role", role) || role != "Aux" || _route->is_master () || _route->is_monitor () || _route->is_foldbackbus ()) {
					continue;
				}
				XMLNode copy (*n);
				std::shared_ptr<InternalSend> s (new InternalSend (*_session, _route->pannable (), _route->mute_master (), _route, std::shared_ptr<Route> (), Delivery::Aux, false));
				// New IDs are made while this per-thread switch is on, so the copy does not share
				// the original's. It is turned off directly after, before the result is looked at,
				// so that no way out leaves it on.
				ZELT::Stateful::set_regenerate_xml_and_string_ids_in_this_thread (true);
				int const r = s->set_state (copy, ZELT::Stateful::current_state_version);
				ZELT::Stateful::set_regenerate_xml_and_string_ids_in_this_thread (false);
				if (r) {
					return false;
				}
				std::shared_ptr<Route> target = s->target_route ();
				// The target is known only once the state is set, which is why this test comes so
				// late. A second send to the same bus, or one to the route itself, is dropped
				// without failing the rest.
				if (_route->internal_send_for (target) || target == _route) {
					continue;
				}
				copies.push_back (s);
			} else if (type == "send") {
				XMLNode copy (*n);
				std::shared_ptr<Send> s (new Send (*_session, _route->pannable (), _route->mute_master (), Delivery::Send, false));
				// Adapts the saved state to the new send's own name before it is applied; returns
				// and port inserts are treated in the same way.
				s->prepare_for_reset (copy, s->name ());
				if (s->set_state (copy, ZELT::Stateful::current_state_version)) {
					return false;
				}
				copies.push_back (s);
			} else if (type == "return") {
				XMLNode copy (*n);
				std::shared_ptr<Return> r (new Return (*_session, false));
				r->prepare_for_reset (copy, r->name ());
				if (r->set_state (copy, ZELT::Stateful::current_state_version)) {
					return false;
				}
				copies.push_back (r);
			} else if (type == "port") {
				XMLNode copy (*n);
				std::shared_ptr<PortInsert> pi (new PortInsert (*_session, _route->pannable (), _route->mute_master ()));
				pi->prepare_for_reset (copy, pi->name ());
				if (pi->set_state (copy, ZELT::Stateful::current_state_version)) {
					return false;
				}
				copies.push_back (pi);
			} else {
				/* the insert is made with its plug-in (a new instance), then takes the state */
				std::string uid;
				PluginType pt;
				n->get_property ("unique-id", uid);
				// The lookup runs only if the type name was recognised, because only then is the
				// plug-in type filled in. A plug-in that cannot be found or loaded is logged and
				// skipped, and the others are still pasted.
				PluginInfoPtr info = plugin_type_from_name (type, pt) ? PluginManager::instance ().find_plugin (pt, uid) : PluginInfoPtr ();
				std::shared_ptr<Plugin> plugin = info ? info->load (*_session) : std::shared_ptr<Plugin> ();
				if (!plugin) {
					ZELT::error << ZELT::string_compose (_("The plugin \"%1\" could not be loaded here."), uid) << ZELT::endmsg;
					continue;
				}
				std::shared_ptr<PluginInsert> pi (new PluginInsert (*_session, plugin));
				ZELT::ID const id = pi->id ();
				XMLNode copy (*n);
				copy.remove_nodes_and_delete ("Processor");
				// The count is read before the property is removed, since it sets how many
				// numbered maps to delete: a count of 2 removes InputMap-0, OutputMap-0,
				// InputMap-1 and OutputMap-1. A missing count means there are none.
				uint32_t count = 0;
				if (!copy.get_property ("count", count)) {
					count = 0;
				}
				copy.remove_property ("count");
				copy.remove_property ("custom");
				copy.remove_nodes_and_delete ("ConfiguredInput");
				copy.remove_nodes_and_delete ("CustomSinks");
				copy.remove_nodes_and_delete ("ConfiguredOutput");
				copy.remove_nodes_and_delete ("PresetOutput");
				copy.remove_nodes_and_delete ("ThruMap");
				for (uint32_t i = 0; i < count; ++i) {
					copy.remove_nodes_and_delete (ZELT::string_compose ("InputMap-%1", i));
					copy.remove_nodes_and_delete (ZELT::string_compose ("OutputMap-%1", i));
				}
				/* the pin maps (one node per instance) and the I/O the source was
				 * configured for are the source's place: the route configures
				 * the copy for where it goes */
				copy.remove_nodes_and_delete ("InputMap");
				copy.remove_nodes_and_delete ("OutputMap");
				for (char const* prop : { "configured-input", "configured-output", "custom-audio-out", "custom-midi-out", "preset-out" }) {
					copy.remove_property (prop);
				}
				ZELT::Stateful::set_regenerate_xml_and_string_ids_in_this_thread (true);
				pi->set_state (copy, ZELT::Stateful::current_state_version);
				pi->update_id (id);
				ZELT::Stateful::set_regenerate_xml_and_string_ids_in_this_thread (false);
				copies.push_back (pi);
			}
		} catch (...) {
			// An exception can leave the try block with the switch still on, so it is reset here;
			// later work in this thread would otherwise get new IDs too.
			ZELT::Stateful::set_regenerate_xml_and_string_ids_in_this_thread (false);
			ZELT::error << _("plugin insert constructor failed") << ZELT::endmsg;
		}
	}
	if (copies.empty ()) {
		return false;
	}
	if (_route->add_processors (copies, before, nullptr)) {
		PluginReport::report (_("Plugin Incompatibility"), _("Copying the set of processors on the clipboard failed,\n"
		                                        "probably because the I/O configuration of the plugins\n"
		                                        "could not match the configuration of this track."));
		return false;
	}
	return true;
}

namespace {

// The answers are numbered from 0, Cancel first, so only 1 confirms. Any other result keeps the
// processors.
bool
confirm_removal (std::string const& prompt)
{
	std::vector<std::string> choices;
	choices.push_back (_("Cancel"));
	choices.push_back (_("Yes, remove them all"));
	VelmorWidgets::Choice prompter (_("Remove processors"), prompt, choices, true);
	return prompter.run () == 1;
}

} // namespace

// Asks once for both halves and then clears them one after the other. The rows are not touched
// here; they follow the route's change signal.
void
ProcessorBox::clear_processors ()
{
	if (!_route) {
		return;
	}
	if (!confirm_removal (ZELT::string_compose (_("Do you really want to remove all processors from %1?\n(this cannot be undone)"), _route->name ()))) {
		return;
	}
	_route->clear_processors (PreFader);
	_route->clear_processors (PostFader);
}

// The same question for one side of the fader, with a text that names that side.
void
ProcessorBox::clear_processors (Placement p)
{
	if (!_route) {
		return;
	}
	std::string const prompt = p == PreFader ? _("Do you really want to remove all pre-fader processors from %1?\n(this cannot be undone)")
	                                         : _("Do you really want to remove all post-fader processors from %1?\n(this cannot be undone)");
	if (!confirm_removal (ZELT::string_compose (prompt, _route->name ()))) {
		return;
	}
	_route->clear_processors (p);
}

namespace {

uint32_t
route_flags (std::shared_ptr<Route> const& r)
{
	return (uint32_t) r->presentation_info ().flags ();
}

} // namespace

/* A menu of the routes with internal returns that `offered` accepts, each item
 * running `act` on its route; none when this route's flags include one of
 * `refused` or there is nothing to offer a send to. */
Gtk::Menu*
ProcessorBox::build_send_target_menu (uint32_t refused, std::function<bool (std::shared_ptr<Route> const&)> const& offered,
                                      void (ProcessorBox::*act) (std::weak_ptr<Route>))
{
	if (!_route || !_session) {
		return nullptr;
	}
	// The routes come from the session at each call, so the menu shows those of the moment it is
	// opened.
	std::shared_ptr<RouteList> rl = _session->get_routes_with_internal_returns ();
	if (!rl || rl->empty () || (route_flags (_route) & refused)) {
		return nullptr;
	}
	Gtk::Menu* menu = Gtk::manage (new Gtk::Menu);
	for (std::shared_ptr<Route> const& r : *rl) {
		if (r == _route || !offered (r)) {
			continue;
		}
		// The item keeps only a weak reference, so an open menu does not hold a route that is
		// being removed. Names are shown without mnemonics, which leaves an underscore in a name
		// as it is.
		menu->items ().push_back (Zedor2ezu::MenuElemNoMnemonic (r->name (), sigc::bind (sigc::mem_fun (*this, act), std::weak_ptr<Route> (r))));
	}
	return menu;
}

Gtk::Menu*
ProcessorBox::build_possible_aux_menu ()
{
	/* a console mix bus sends through its bus section, not by aux sends */
	if (_route && _route->praxel_bus_number () != 0) {
		return nullptr;
	}
	return build_send_target_menu (0xA060, [this] (std::shared_ptr<Route> const& r) {
		return !(route_flags (r) & 0xA060) && !_route->internal_send_for (r);
	}, &ProcessorBox::choose_aux);
}

// Offers routes that carry the 0x2000 flag and get no send from this one yet. choose_aux tests the
// same flag and then adds a foldback send.
Gtk::Menu*
ProcessorBox::build_possible_listener_menu ()
{
	return build_send_target_menu (0xA040, [this] (std::shared_ptr<Route> const& r) {
		uint32_t const f = route_flags (r);
		return (f & 0x2000) && !(f & 0x8060) && !_route->internal_send_for (r);
	}, &ProcessorBox::choose_aux);
}

// The counterpart of the listener menu: the same routes qualify, but only those this route already
// sends to.
Gtk::Menu*
ProcessorBox::build_possible_remove_listener_menu ()
{
	return build_send_target_menu (0xA040, [this] (std::shared_ptr<Route> const& r) {
		uint32_t const f = route_flags (r);
		return (f & 0x2000) && !(f & 0x8060) && _route->internal_send_for (r);
	}, &ProcessorBox::remove_aux);
}

// Translates the index kept from the menu's placeholder into the processor a new one must precede.
// A negative index gives null, which leaves the place open.
std::shared_ptr<Processor>
ProcessorBox::before_for_placement () const
{
	return _route && _placement >= 0 ? _route->before_processor_for_index (_placement) : std::shared_ptr<Processor> ();
}

// Serves both the aux and the foldback menu and tells them apart by the target's flag. Only an
// internal send uses the placeholder's position; for a foldback send none is passed.
void
ProcessorBox::choose_aux (std::weak_ptr<Route> w)
{
	std::shared_ptr<Route> target = w.lock ();
	if (!_route || !target || !_session) {
		return;
	}
	if (route_flags (target) & 0x2000) {
		_route->add_foldback_send (target, false);
	} else {
		_session->add_internal_send (target, before_for_placement (), _route);
	}
}

// The send is looked up again when the item is chosen, as it may have gone since the menu was
// built.
void
ProcessorBox::remove_aux (std::weak_ptr<Route> w)
{
	std::shared_ptr<Route> target = w.lock ();
	if (!_route || !target) {
		return;
	}
	if (std::shared_ptr<InternalSend> s = _route->internal_send_for (target)) {
		_route->remove_processor (s, nullptr, true);
	}
}

void
ProcessorBox::rename_processors ()
{
	std::vector<std::shared_ptr<Processor>> v;
	get_selected_processors (v);
	for (auto const& p : v) {
		rename_processor (p);
	}
}

// Plug-ins take the new name directly, and an editor window that is already open gets a new title.
// Other processors go through the search for a free name below. Cancelling, an empty name or an
// unchanged one does nothing.
void
ProcessorBox::rename_processor (std::shared_ptr<Processor> p)
{
	if (!p || !_session) {
		return;
	}
	std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (p);
	VelmorWidgets::Prompter prompter (true, true);
	prompter.set_title (pi ? _("Rename Plugin") : _("Rename Processor"));
	prompter.set_prompt (_("New name:"));
	prompter.set_initial_text (p->name (), false);
	prompter.add_button (_("Rename"), Gtk::RESPONSE_ACCEPT);
	prompter.set_response_sensitive (Gtk::RESPONSE_ACCEPT, false);
	if (pi && pi->plugin ()) {
		prompter.set_default_text (pi->plugin ()->name ());
	}
	prompter.show_all ();
	if (prompter.run () != Gtk::RESPONSE_ACCEPT) {
		return;
	}
	std::string result;
	prompter.get_result (result, true);
	if (result.empty () || result == p->name ()) {
		return;
	}
	if (pi) {
		pi->set_name (result);
		if (ProcessorWindowProxy* wp = ProcessorWindowProxy::find (p)) {
			if (PluginUIWindow* w = dynamic_cast<PluginUIWindow*> (wp->get (false))) {
				w->set_title (generate_processor_title (pi, _route));
			}
		}
		return;
	}
	/* sends, returns and inserts own ports: their names must be free in the session */
	for (int n = 0; n < 100; ++n) {
		// Tries the name itself first, then numbered forms. If "Verb" is taken, "Verb-1" follows,
		// and so on up to "Verb-99"; after these 100 attempts the old name is kept and the user is
		// told.
		std::string const candidate = n == 0 ? result : ZELT::string_compose ("%1-%2", result, n);
		if (_session->io_name_is_legal (candidate)) {
			p->set_name (candidate);
			return;
		}
	}
	PluginReport::report (_("Rename Processor"), ZELT::string_compose (_("At least 100 IO objects exist with a name like %1 - name not changed"), result));
}

void
ProcessorBox::select_all_processors ()
{
	processor_display.select_all_rows ();
}

void
ProcessorBox::deselect_all_processors ()
{
	processor_display.deselect_all ();
	processor_display.SelectionChanged ();
}

// Calls the method once for each selected row, in display order. Methods that cannot handle a
// processor must return quietly by themselves, as manage_pins does for anything but a plug-in.
void
ProcessorBox::for_selected_processors (void (ProcessorBox::*method) (std::shared_ptr<Processor>))
{
	for (ProcessorEntry* e : processor_display.selected_rows_in_order ()) {
		(this->*method) (e->processor ());
	}
}

/* ---- adding */

void
ProcessorBox::choose_plugin ()
{
	// Only makes this box the receiver of the selector's choice. The selector is fetched through a
	// function each time, and either the function or its result may be missing.
	if (PluginSelector* ps = _get_plugin_selector ? _get_plugin_selector () : nullptr) {
		ps->set_interested_object (*this);
	}
}

// Adds the plug-ins one by one at the placeholder's index. False means the whole list was worked
// through, true that it stopped early. Plug-ins added before the stop stay in the route.
bool
ProcessorBox::use_plugins (SelectedPlugins const& plugins)
{
	if (!_route || !_session) {
		return true;
	}
	for (std::shared_ptr<Plugin> const& p : plugins) {
		std::shared_ptr<PluginInsert> pi (new PluginInsert (*_session, p));
		Route::ProcessorStreams err_streams;
		int const r = _route->add_processor_by_index (pi, _placement, &err_streams, Config->get_new_plugins_active ());
		if (r == 1) {
			/* the user cancelled its setup */
			continue;
		}
		// The code -1 alone does not tell the reason, so recording is checked as well. Any other
		// nonzero result falls through to the dialog that compares the channels.
		if (r == -1 && _session->actively_recording ()) {
			PluginReport::report (_("Plugin Incompatibility"), _("Cannot add plugin while recording"));
			return true;
		}
		if (r) {
			weird_plugin_dialog (*p, err_streams);
			return true;
		}
		// An editor opens only when a single plug-in was added and it has something to automate; a
		// list of several would cover the screen with windows. A plug-in with an inline display is
		// left at that if the user prefers it.
		if (plugins.size () == 1 && UIConfiguration::instance ().get_open_gui_after_adding_plugin () && !pi->plugin ()->automatable ().empty ()) {
			if (pi->plugin ()->has_inline_display () && UIConfiguration::instance ().get_prefer_inline_over_gui ()) {
				;
			} else if (processor_can_be_edited (pi)) {
				if (!VELMOR_UI_UTILS::engine_is_running ()) {
					return true;
				}
				if (plugin_has_own_editor (pi)) {
					edit_processor (pi);
				} else if (pi->plugin ()->parameter_count () > 0) {
					generic_edit_processor (pi);
				}
			}
		}
		// The next plug-in must go after the one just added: from index 2, three plug-ins land at
		// 2, 3 and 4. A cancelled one skips this step, so its place is used by the next. A
		// negative index stays as it is.
		if (_placement >= 0) {
			++_placement;
		}
	}
	return false;
}

// A kind of channel is listed if either side has any, so that a mismatch with zero is visible too.
// For a plug-in with 2 audio inputs placed where 1 channel arrives, the text says "2 audio inputs"
// and "1 audio channel" and leaves MIDI out.
void
ProcessorBox::weird_plugin_dialog (Plugin& p, Route::ProcessorStreams streams)
{
	std::shared_ptr<PluginInfo const> info = p.info ();
	ChanCount const ins = info ? info->n_inputs : p.input_streams ();
	bool const midi = streams.count.n_midi () > 0 || ins.n_midi () > 0;
	bool const audio = streams.count.n_audio () > 0 || ins.n_audio () > 0;
	std::string text = ZELT::string_compose (_("You attempted to add the plugin \"%1\" in slot %2.\n"), p.name (), streams.index);
	text += _("\nThis plugin has:\n");
	if (midi) {
		uint32_t const n = ins.n_midi ();
		text += ZELT::string_compose (n == 1 ? _("\t%1 MIDI input\n") : _("\t%1 MIDI inputs\n"), n);
	}
	if (audio) {
		uint32_t const n = ins.n_audio ();
		text += ZELT::string_compose (n == 1 ? _("\t%1 audio input\n") : _("\t%1 audio inputs\n"), n);
	}
	text += _("\nbut at the insertion point, there are:\n");
	if (midi) {
		uint32_t const n = streams.count.n_midi ();
		text += ZELT::string_compose (n == 1 ? _("\t%1 MIDI channel\n") : _("\t%1 MIDI channels\n"), n);
	}
	if (audio) {
		uint32_t const n = streams.count.n_audio ();
		text += ZELT::string_compose (n == 1 ? _("\t%1 audio channel\n") : _("\t%1 audio channels\n"), n);
	}
	text += ZELT::string_compose (_("\n%1 is unable to insert this plugin here.\n"), "Praxel");
	PluginReport::report (_("Plugin Incompatibility"), text);
}

void
ProcessorBox::choose_insert ()
{
	if (!_route || !_session) {
		return;
	}
	std::shared_ptr<Processor> p (new PortInsert (*_session, _route->pannable (), _route->mute_master ()));
	_route->add_processor_by_index (p, _placement, nullptr, true);
}

void
ProcessorBox::choose_send ()
{
	if (!_route || !_session) {
		return;
	}
	std::shared_ptr<Send> send (new Send (*_session, _route->pannable (), _route->mute_master (), Delivery::Send, false));
	/* as many outputs as the route has, or as the master takes when the route has audio */
	ChanCount outs = _route->n_outputs ();
	// A route with 1 audio output and a master with 2 therefore gives the send 2 outputs to start
	// with.
	if (outs.n_audio () > 0 && _session->master_out ()) {
		outs = _session->master_out ()->n_outputs ();
	}
	try {
		// A nonzero result and an exception both mean that the ports could not be made. The send
		// is then given up before any window opens.
		if (send->output ()->ensure_io (outs, false, this)) {
			ZELT::error << ZELT::string_compose (_("Cannot set up new send: %1"), send->name ()) << ZELT::endmsg;
			return;
		}
	} catch (PortManager::PortRegistrationFailure& e) {
		ZELT::error << ZELT::string_compose (_("Cannot set up new send: %1"), e.what ()) << ZELT::endmsg;
		return;
	}
	/* an earlier window still open lets its send go: only this one is kept */
	_send_routing_deletion.disconnect ();
	delete _send_routing;
	_send_routing = new IOSelectorWindow (_session, send->output (), true);
	// The send is not in the route yet, and the handler below binds only a weak reference. This
	// member keeps the send alive until the user has finished with the window.
	_processor_being_created = send;
	IOSelectorWindow* w = _send_routing;
	w->selector ().Finished.connect (sigc::bind (sigc::mem_fun (*this, &ProcessorBox::send_io_finished), std::weak_ptr<Processor> (send), w));
	w->present ();
}

// The weak reference is locked before the member is released, so the send lives until the end of
// this method. Only an accepted result puts it into the route; otherwise the local reference is
// dropped on return.
void
ProcessorBox::send_io_finished (PortMatrixResult::Value r, std::weak_ptr<Processor> weak, IOSelectorWindow* w)
{
	std::shared_ptr<Processor> send = weak.lock ();
	_processor_being_created.reset ();
	if (send && r == PortMatrixResult::Accepted && _route) {
		_route->add_processor_by_index (send, _placement, nullptr, true);
	}
	/* the window goes once its own handlers are done; a send nothing holds
	 * any more goes with its last reference */
	if (w != _send_routing) {
		return;
	}
	_send_routing_deletion.disconnect ();
	_send_routing_deletion = Glib::signal_idle ().connect ([this, w] () {
		if (_send_routing == w) {
			_send_routing = nullptr;
		}
		delete w;
		return false;
	}, 100);
}

// Runs from the idle call queued by the button release, so both the processor and the route may
// have gone in the meantime. Redisplay is held back during the removal and done once afterwards.
int
ProcessorBox::idle_delete_processor (std::weak_ptr<Processor> w)
{
	std::shared_ptr<Processor> p = w.lock ();
	if (!p || !_route) {
		return 0;
	}
	/* the fader and the other fixed processors are the route's own */
	ProcessorEntry* e = entry_of (p);
	if (is_fader (p) || (e && !e->is_selectable ())) {
		return 0;
	}
	no_processor_redisplay = true;
	_route->remove_processor (p, nullptr, true);
	no_processor_redisplay = false;
	redisplay_processors ();
	return 0;
}

/* ---- editors */

bool
ProcessorBox::plugin_has_own_editor (std::shared_ptr<PluginInsert> const& pi)
{
	return pi && pi->plugin () && PluginUIWindow::has_editor (pi->plugin ());
}

// Puts route, plug-in, maker and type into one title, and leaves the route out when none is given.
std::string
ProcessorBox::generate_processor_title (std::shared_ptr<PluginInsert> const& pi, std::shared_ptr<Route> const& r)
{
	std::string maker = pi->plugin () ? pi->plugin ()->maker () : std::string ();
	/* "Name <address>": the name alone */
	std::string::size_type const email_pos = maker.find ('<');
	// In "Name <address>" the bracket is at index 5, so the first 4 characters are kept and the
	// space goes as well. A maker that begins with the bracket is left whole.
	if (email_pos != std::string::npos && email_pos > 0) {
		maker = maker.substr (0, email_pos - 1);
	}
	if (maker.length () > 32) {
		/* (never inside a character: a title must stay valid text) */
		maker = ZELT::utf8_prefix (maker, 32) + " ...";
	}
	std::string const type = PluginManager::plugin_type_name (pi->type (), true);
	if (r) {
		return ZELT::string_compose (_("%1: %2 (by %3) [%4]"), r->name (), pi->name (), maker, type);
	}
	return ZELT::string_compose (_("%1 (by %2) [%3]"), pi->name (), maker, type);
}

// Looks at the whole selection, not at the row that was clicked, and is content with the first
// processor that can be edited.
bool
ProcessorBox::one_processor_can_be_edited ()
{
	for (ProcessorEntry* e : processor_display.selected_rows ()) {
		if (e && processor_can_be_edited (e->processor ())) {
			return true;
		}
	}
	return false;
}

// On a frozen audio track the answer is no, whatever the processor. Otherwise plug-ins outside the
// channel strip, sends, returns and port inserts can be edited. The menu and both edit methods
// rely on this one test.
bool
ProcessorBox::processor_can_be_edited (std::shared_ptr<Processor> p)
{
	/* a frozen track plays its render: what made it stays as it was */
	std::shared_ptr<AudioTrack> at = std::dynamic_pointer_cast<AudioTrack> (_route);
	if (at && at->freeze_state () == Track::Frozen) {
		return false;
	}
	std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (p);
	if (pi && pi->channel_strip_type () != Processor::NotChannelStrip) {
		return false;
	}
	return (bool) std::dynamic_pointer_cast<PluginInsert> (p) || (bool) std::dynamic_pointer_cast<Send> (p) || (bool) std::dynamic_pointer_cast<Return> (p)
	       || (bool) std::dynamic_pointer_cast<PortInsert> (p);
}

// True means the processor is an internal send and needs no editor window, even if there is no
// strip to show it. With a strip it works as a switch: the send already shown returns the strip to
// its normal display, another one takes its place.
bool
ProcessorBox::edit_aux_send (std::shared_ptr<Processor> p)
{
	std::shared_ptr<InternalSend> send = std::dynamic_pointer_cast<InternalSend> (p);
	if (!send) {
		return false;
	}
	if (!_parent_strip) {
		return true;
	}
	if (_parent_strip->current_delivery () == send) {
		_parent_strip->revert_to_default_display ();
	} else {
		_parent_strip->show_send (send);
	}
	return true;
}

// The order of the tests has an effect: edit_aux_send comes before the engine check, so an aux
// send can be shown in the strip while the engine is stopped. Everything else needs a running
// engine and a window proxy.
void
ProcessorBox::edit_processor (std::shared_ptr<Processor> p)
{
	if (!p || edit_aux_send (p) || !processor_can_be_edited (p) || !VELMOR_UI_UTILS::engine_is_running ()) {
		return;
	}
	if (ProcessorWindowProxy* wp = ProcessorWindowProxy::find (p)) {
		wp->set_custom_ui_mode (true);
		wp->show_the_right_window ();
		/* above the window that holds the strip */
		if (Gtk::Window* top = dynamic_cast<Gtk::Window*> (get_toplevel ())) {
			wp->set_transient_for (*top);
		}
	}
}

// Follows the same steps as edit_processor but sets the proxy to generic controls before it picks
// the window.
void
ProcessorBox::generic_edit_processor (std::shared_ptr<Processor> p)
{
	if (!p || edit_aux_send (p) || !processor_can_be_edited (p) || !VELMOR_UI_UTILS::engine_is_running ()) {
		return;
	}
	if (ProcessorWindowProxy* wp = ProcessorWindowProxy::find (p)) {
		wp->set_custom_ui_mode (false);
		wp->show_the_right_window ();
		/* above the window that holds the strip */
		if (Gtk::Window* top = dynamic_cast<Gtk::Window*> (get_toplevel ())) {
			wp->set_transient_for (*top);
		}
	}
}

void
ProcessorBox::manage_pins (std::shared_ptr<Processor> p)
{
	std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (p);
	if (!pi) {
		return;
	}
	if (PluginPinWindowProxy* wp = PluginPinWindowProxy::find (pi)) {
		// Has the window made if there is none yet, so that it exists when it is tied to the top
		// window and presented.
		wp->get (true);
		if (Gtk::Window* top = dynamic_cast<Gtk::Window*> (get_toplevel ())) {
			wp->set_transient_for (*top);
		}
		wp->present ();
	}
}

/* ---- drag and drop */

bool
ProcessorBox::drag_refuse (ProcessorDisplay* source, ProcessorEntry*)
{
	// Reads the pointer that the constructor stored on the list. A list without it gives null, and
	// the drop is not refused here.
	ProcessorBox* other = source ? reinterpret_cast<ProcessorBox*> (source->get_data ("processorbox")) : nullptr;
	/* the same route's other strip: dropping there would copy onto itself */
	return other && other != this && other->route () == _route;
}

// Turns the row dropped on into the processor that new ones go before. With no row the result is
// null, and the route receives no position.
std::shared_ptr<Processor>
ProcessorBox::processor_for_drop (ProcessorEntry* position) const
{
	return position ? position->processor () : std::shared_ptr<Processor> ();
}

// Takes rows dragged from another box. Moves inside one list arrive through reordered, so a drop
// from this box itself is ignored. Depending on the action, only the settings are copied, or new
// processors are made here and, for a move, the originals deleted from the source.
void
ProcessorBox::object_drop (ProcessorDisplay* source, ProcessorEntry* position, Glib::RefPtr<Gdk::DragContext> const& context)
{
	ProcessorBox* other = source ? reinterpret_cast<ProcessorBox*> (source->get_data ("processorbox")) : nullptr;
	if (!other || other == this) {
		return;
	}
	ProcessorEntry* dragged = source->dragged_row ();

	/* onto the middle of a plug-in that can take its state: copy the settings only */
	if (context && context->get_selected_action () == Gdk::ACTION_LINK && position) {
		std::list<ProcessorEntry*> const selected = source->selected_rows_in_order ();
		// A single selected row is taken as the source; with none or several selected, the row
		// actually dragged decides.
		ProcessorEntry* from = selected.size () == 1 ? selected.front () : dragged;
		if (from && position->can_copy_state (from)) {
			copy_plugin_state (std::dynamic_pointer_cast<PluginInsert> (from->processor ()), std::dynamic_pointer_cast<PluginInsert> (position->processor ()));
		}
		return;
	}

	std::list<ProcessorEntry*> rows = source->selected_rows_in_order ();
	if (rows.empty () && dragged) {
		rows.push_back (dragged);
	}
	/* one at a time, all before the same processor (so they keep their
	 * order): one this route cannot take is refused on its own, and told,
	 * while the others go in */
	std::shared_ptr<Processor> const before = processor_for_drop (position);
	std::vector<std::shared_ptr<Processor>> moved;
	for (ProcessorEntry* e : rows) {
		std::shared_ptr<Processor> p = e->processor ();
		if (!p || !clipboard_accepts (p)) {
			continue;
		}
		// The state returned belongs to the caller, and the pointer frees it at the end of each
		// round. The paste only reads it.
		std::unique_ptr<XMLNode> state (&p->get_state ());
		if (paste_processor_state (std::vector<XMLNode const*> (1, state.get ()), before)) {
			/* a move takes from the source only what went in here */
			moved.push_back (p);
		}
	}
	bool const move = context ? context->get_selected_action () == Gdk::ACTION_MOVE : drop_moves;
	if (move && !moved.empty ()) {
		// The source box does the deleting, so its editors are hidden and its rows rebuilt.
		// Processors refused here were not collected and stay where they were.
		other->delete_processors (moved);
	}
}

// Gives the destination the source's settings while it keeps its own ID and place. Whatever
// describes the shape of the source is taken out of the state before it is applied, at least where
// the two differ in their instance count.
void
ProcessorBox::copy_plugin_state (std::shared_ptr<PluginInsert> source, std::shared_ptr<PluginInsert> destination)
{
	if (!source || !destination || source == destination) {
		return;
	}
	ZELT::ID const id = destination->id ();
	XMLNode& state = source->get_state ();
	/* the settings only: never the source's name on a console section,
	 * nor its instances, pin maps or I/O configuration */
	int const strip = (int) destination->channel_strip_type ();
	// For 2 instances this removes the input and output maps numbered 0 and 1, then the unnumbered
	// form. Names that are not there need no test beforehand.
	auto remove_maps = [&state] (uint32_t instances) {
		for (uint32_t n = 0; n < instances; ++n) {
			state.remove_nodes_and_delete (ZELT::string_compose ("InputMap-%1", n));
			state.remove_nodes_and_delete (ZELT::string_compose ("OutputMap-%1", n));
		}
		/* (maps kept as one node per instance) */
		state.remove_nodes_and_delete ("InputMap");
		state.remove_nodes_and_delete ("OutputMap");
	};
	auto remove_configuration = [&state] () {
		for (char const* n : { "ConfiguredInput", "ConfiguredOutput", "CustomSinks", "PresetOutput", "ThruMap" }) {
			state.remove_nodes_and_delete (n);
		}
		for (char const* p : { "configured-input", "configured-output", "custom-audio-out", "custom-midi-out", "preset-out" }) {
			state.remove_property (p);
		}
	};
	if (strip >= 1 && strip <= 5) {
		state.set_property ("ignore-name", true);
		remove_maps (destination->get_count ());
		remove_configuration ();
	}
	state.remove_nodes_and_delete ("Processor");
	// The destination goes on with its present number of instances, whatever the source ran.
	state.remove_property ("count");
	// Maps are made for a certain number of instances. If the numbers differ they do not fit, so
	// the custom mark, the I/O configuration and all of the source's maps are dropped together.
	if (source->get_count () != destination->get_count ()) {
		state.remove_property ("custom");
		remove_configuration ();
		remove_maps (source->get_count ());
	}
	ZELT::Stateful::set_regenerate_xml_and_string_ids_in_this_thread (true);
	destination->set_state (state, ZELT::Stateful::current_state_version);
	/* (its own ID back: a regenerating thread would make a new one of it) */
	ZELT::Stateful::set_regenerate_xml_and_string_ids_in_this_thread (false);
	destination->update_id (id);
	// The state was made for this call and is owned here, so it is freed once the destination has
	// taken it.
	delete &state;
}

// Handles what comes from outside the processor lists: a route template replaces the processor
// state of the route, and plug-ins or favourites are added before the row dropped on. Data of
// another type is ignored.
void
ProcessorBox::plugin_drop (Gtk::SelectionData const& data, ProcessorEntry* position, Glib::RefPtr<Gdk::DragContext> const&)
{
	if (!_session || !_route) {
		return;
	}
	std::string const target = data.get_target ();
	if (target == "x-velmor/route.template") {
		std::string const path = data.get_data_as_string ();
		// The path is checked before the file is opened, and the root node's name before the route
		// is touched, so a wrong file changes nothing.
		if (!is_route_template_file (path)) {
			ZELT::error << ZELT::string_compose (_("Invalid route template file \"%1\""), path) << ZELT::endmsg;
			return;
		}
		XMLTree tree;
		if (!tree.read (path)) {
			ZELT::error << ZELT::string_compose (_("Could not understand state file \"%1\""), path) << ZELT::endmsg;
			return;
		}
		if (tree.root ()->name () == "Route") {
			_route->set_processor_state (*tree.root (), ZELT::Stateful::current_state_version);
		} else {
			ZELT::error << ZELT::string_compose (_("Invalid route template file \"%1\""), path) << ZELT::endmsg;
		}
		return;
	}
	if (target != "x-velmor/plugin.info" && target != "x-velmor/plugin.favorite") {
		return;
	}
	/* the plug-in selector's lists send "type\nunique id" lines, one plug-in a line pair */
	std::string const text = data.get_data_as_string ();
	/* a favourite carries the identifier of one of the plug-in's presets
	 * (empty for its default settings) as a third line */
	bool const favorite = target == "x-velmor/plugin.favorite";
	SelectedPlugins plugins;
	// Entries that cannot be loaded are left out, and the rest are still added. With none left the
	// drop ends without a message from here.
	for (DroppedPlugin const& d : dropped_plugins (text, favorite)) {
		std::shared_ptr<Plugin> p = load_dropped_plugin (d, *_session);
		if (!p) {
			continue;
		}
		plugins.push_back (p);
	}
	if (plugins.empty ()) {
		return;
	}
	ProcessorList pl;
	for (auto const& p : plugins) {
		std::shared_ptr<PluginInsert> pi (new PluginInsert (*_session, p));
		/* "Make new plugins active" off: a dropped plug-in comes in bypassed */
		pi->enable (Config->get_new_plugins_active ());
		pl.push_back (pi);
	}
	Route::ProcessorStreams err;
	// The whole list goes to the route in one call, with a single position, so the plug-ins keep
	// the order in which they were dropped.
	if (_route->add_processors (pl, processor_for_drop (position), &err)) {
		/* none of them went in: what the route refused comes after them */
		drop_failed ();
	}
}

Gtk::MessageDialog*
ProcessorBox::drop_failure_message () const
{
	return _drop_failure;
}

void
ProcessorBox::drop_failed ()
{
	std::string const text = _("Processor Drag/Drop failed. Probably because\n"
	                           "the I/O configuration of the plugins could\n"
	                           "not match the configuration of this track.");
	if (failure_logged_instead (text)) {
		return;
	}
	/* Not modal and not run: the drop handler returns at once (the drag is
	 * finished) and the program goes on while the message is up. A second
	 * refused drop shows the message already up. */
	if (!_drop_failure) {
		_drop_failure = new VelmorMessageDialog (text, false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false);
		_drop_failure->set_name ("ProcessorDropFailure");
		_drop_failure->set_title (_("Plugin Incompatibility"));
		_drop_failure->signal_response ().connect ([this] (int) {
			_drop_failure->hide ();
			/* not from inside its own response handler */
			_drop_failure_deletion.disconnect ();
			_drop_failure_deletion = Glib::signal_idle ().connect ([this] () {
				delete _drop_failure;
				_drop_failure = nullptr;
				return false;
			});
		});
	}
	// The user may close the message and drop again before the idle deletion has run. Without this
	// cancel, the message about to be shown would be deleted a moment later.
	_drop_failure_deletion.disconnect ();
	_drop_failure->show ();
	_drop_failure->present ();
}

/* ---- the context menu */

void
ProcessorBox::build_menu ()
{
	// Called once, when the menu is first shown; afterwards the same menu is reused. The names
	// given to the items are not decoration: show_processor_menu finds the items by them.
	_processor_menu = new Gtk::Menu;
	_processor_menu->set_name ("VelmorContextMenu");
	Gtk::Menu_Helpers::MenuList& items = _processor_menu->items ();

	Gtk::MenuItem* np = Gtk::manage (new Gtk::MenuItem (_("New Plugin")));
	np->set_name ("newplugin");
	np->signal_activate ().connect (sigc::mem_fun (*this, &ProcessorBox::choose_plugin));
	items.push_back (*np);
	// These six only open submenus. They are left empty here because their content depends on the
	// selection and is put in each time the menu is shown.
	for (char const* sub : { "newaux", "newlisten", "removelisten", "controls", "presets", "send_options" }) {
		Glib::RefPtr<Gtk::Action> a = processor_box_actions->get_action (sub);
		Gtk::MenuItem* mi = Gtk::manage (ActionManager::create_menu_item (a));
		mi->set_name (sub);
		items.push_back (*mi);
	}
	items.push_back (Gtk::Menu_Helpers::SeparatorElem ());
	char const* names[] = { "newinsert", "newsend", nullptr, "clear", "clear_pre", "clear_post", nullptr, "cut", "copy", "paste", "delete", "rename", nullptr,
	                        "selectall", "deselectall", nullptr, "activate_all", "deactivate_all", "ab_plugins", nullptr, "manage-pins", "disk-io-menu",
	                        "custom-volume-pos", "edit", "edit-generic" };
	for (char const* n : names) {
		// A null entry in the list stands for a separator; a name without a registered action is
		// passed over.
		if (!n) {
			items.push_back (Gtk::Menu_Helpers::SeparatorElem ());
			continue;
		}
		Glib::RefPtr<Gtk::Action> a = processor_box_actions->get_action (n);
		if (a) {
			Gtk::MenuItem* mi = Gtk::manage (ActionManager::create_menu_item (a));
			mi->set_name (n);
			items.push_back (*mi);
			if (std::string (n) == "disk-io-menu") {
				/* the three positions of a track's disk reader and writer */
				Gtk::Menu* sub = Gtk::manage (new Gtk::Menu);
				for (char const* t : { "disk-io-prefader", "disk-io-postfader", "disk-io-custom" }) {
					Gtk::MenuItem* ti = Gtk::manage (ActionManager::create_menu_item (processor_box_actions->get_action (t)));
					ti->set_name (t);
					sub->items ().push_back (*ti);
				}
				mi->set_submenu (*sub);
			}
		}
	}
	_processor_menu->signal_unmap ().connect (sigc::mem_fun (*this, &ProcessorBox::processor_menu_unmapped));
}

// One unknown processor among the selected ones is enough. Cut and copy are then switched off for
// the whole selection, while delete remains possible.
bool
ProcessorBox::stub_processor_selected () const
{
	std::vector<std::shared_ptr<Processor>> sel;
	get_selected_processors (sel);
	return std::any_of (sel.begin (), sel.end (), [] (std::shared_ptr<Processor> const& p) { return (bool) std::dynamic_pointer_cast<UnknownProcessor> (p); });
}

bool
ProcessorBox::channelstrip_selected () const
{
	std::vector<std::shared_ptr<Processor>> sel;
	get_selected_processors (sel);
	return std::any_of (sel.begin (), sel.end (), [] (std::shared_ptr<Processor> const& p) {
		std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (p);
		return pi && pi->channel_strip_type () != Processor::NotChannelStrip;
	});
}

bool
ProcessorBox::surrsend_selected () const
{
	std::vector<std::shared_ptr<Processor>> sel;
	get_selected_processors (sel);
	return std::any_of (sel.begin (), sel.end (), [] (std::shared_ptr<Processor> const& p) { return (bool) std::dynamic_pointer_cast<SurroundSend> (p); });
}

// True if at least one selected processor can be cut, not only if all can. cut_processors sorts
// out the rest, so a mixed selection loses just the accepted ones.
bool
ProcessorBox::can_cut () const
{
	std::vector<std::shared_ptr<Processor>> sel;
	get_selected_processors (sel);
	return std::any_of (sel.begin (), sel.end (), [] (std::shared_ptr<Processor> const& p) {
		return std::dynamic_pointer_cast<PluginInsert> (p) || std::dynamic_pointer_cast<Send> (p) || std::dynamic_pointer_cast<Return> (p);
	});
}

// Sets what can be chosen for the present selection and route. The actions are shared by all
// boxes, so this has to run each time the menu opens, after the selection is final.
void
ProcessorBox::set_menu_sensitivity ()
{
	std::vector<std::shared_ptr<Processor>> sel;
	get_selected_processors (sel);
	std::shared_ptr<Processor> const single = sel.size () == 1 ? sel.front () : std::shared_ptr<Processor> ();
	std::shared_ptr<PluginInsert> const single_pi = std::dynamic_pointer_cast<PluginInsert> (single);
	uint32_t const flags = _route ? (uint32_t) _route->presentation_info ().flags () : 0;

	/* the surround master takes no plug-ins; it, the monitor section and
	 * foldback busses take no inserts or external sends */
	processor_box_actions->get_action ("newplugin")->set_sensitive (!(flags & 0x8000));
	processor_box_actions->get_action ("newinsert")->set_sensitive (!(flags & 0xA040));
	processor_box_actions->get_action ("newsend")->set_sensitive (!(flags & 0xA040));

	/* the console's own sections and surround sends stay where they are;
	 * a stand-in can only go */
	bool const stub = stub_processor_selected ();
	// With a normal plug-in and a surround send both selected, nothing is movable: one fixed
	// processor blocks cut, copy and delete for the whole selection.
	bool const movable = !sel.empty () && !stub && !channelstrip_selected () && !surrsend_selected ();
	paste_action->set_sensitive (_p_selection.clipboard && !_p_selection.clipboard->children ().empty ());
	cut_action->set_sensitive (movable && can_cut ());
	copy_action->set_sensitive (movable);
	delete_action->set_sensitive (movable || stub);
	backspace_action->set_sensitive (movable || stub);
	manage_pins_action->set_sensitive (single_pi && single_pi->channel_strip_type () == Processor::NotChannelStrip);

	edit_generic_action->set_sensitive (one_processor_can_be_edited ());
	edit_action->set_sensitive (single_pi && processor_can_be_edited (single_pi) && plugin_has_own_editor (single_pi));

	/* aux sends are named after their bus, the fader after its strip */
	bool const renamable = single && !(single_pi && single_pi->channel_strip_type () != Processor::NotChannelStrip) && !std::dynamic_pointer_cast<InternalSend> (single)
	                       && !std::dynamic_pointer_cast<Amp> (single) && !std::dynamic_pointer_cast<UnknownProcessor> (single);
	rename_action->set_sensitive (renamable);

	/* the toggles show the route's state; setting them here runs nothing */
	bool const was = _ignore_rb_change;
	// Setting a toggle or radio action runs its handler, which would write the value straight back
	// to the route, and for the volume position even reverse it. The flag stops both handlers and
	// gets its former value back at the end.
	_ignore_rb_change = true;
	if (std::dynamic_pointer_cast<Track> (_route)) {
		disk_io_action->set_sensitive (true);
		struct { char const* name; DiskIOPoint point; } const positions[] = {
			{ "disk-io-prefader", DiskIOPreFader }, { "disk-io-postfader", DiskIOPostFader }, { "disk-io-custom", DiskIOCustom }
		};
		for (auto const& p : positions) {
			/* the others of the choice follow */
			if (_route->disk_io_point () == p.point) {
				Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (processor_box_actions->get_action (p.name))->set_active (true);
			}
		}
	} else {
		disk_io_action->set_sensitive (false);
	}
	Glib::RefPtr<Gtk::ToggleAction> vol = Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (processor_box_actions->get_action ("custom-volume-pos"));
	if (_route && _route->is_master () && Config->get_use_master_volume ()) {
		vol->set_sensitive (true);
		// The position counts as custom when the volume is not applied to the output, so the tick
		// is the opposite of the route's setting.
		vol->set_active (!_route->volume_applies_to_output ());
	} else {
		vol->set_sensitive (false);
	}
	_ignore_rb_change = was;
}

void
ProcessorBox::show_processor_menu (int32_t time)
{
	// The menu is made on first use, which leaves boxes whose menu is not opened without one.
	if (!_processor_menu) {
		build_menu ();
	}
	/* "New Plugin" carries the plug-in selector's menu */
	for (Gtk::Widget* w : _processor_menu->get_children ()) {
		Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (w);
		if (mi && mi->get_name () == "newplugin") {
			PluginSelector* ps = _get_plugin_selector ? _get_plugin_selector () : nullptr;
			if (ps) {
				Gtk::Menu* m = ps->plugin_menu ();
				mi->set_submenu (*m);
				/* the surround master takes no plug-ins */
				mi->set_sensitive (!(_route && (_route->presentation_info ().flags () & 0x8000)));
				ps->set_interested_object (*this);
			} else {
				mi->set_sensitive (false);
			}
		}
	}
	/* the selected row's own submenus */
	std::list<ProcessorEntry*> const sel = processor_display.selected_rows ();
	// Submenus for controls, presets and send options belong to one row, so they need exactly one
	// selected. With none or several, the items are greyed.
	ProcessorEntry* single = sel.size () == 1 ? sel.front () : nullptr;
	for (Gtk::Widget* w : _processor_menu->get_children ()) {
		Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (w);
		if (!mi) {
			continue;
		}
		std::string const n = mi->get_name ();
		Gtk::Menu* sub = nullptr;
		if (n == "newaux") {
			sub = build_possible_aux_menu ();
		} else if (n == "newlisten") {
			sub = build_possible_listener_menu ();
		} else if (n == "removelisten") {
			sub = build_possible_remove_listener_menu ();
		} else if (n == "controls") {
			sub = single ? single->build_controls_menu () : nullptr;
		} else if (n == "presets") {
			sub = single ? single->build_presets_menu () : nullptr;
		} else if (n == "send_options") {
			/* (the monitor section's sends are its own) */
			if (!single || (_route && _route->is_monitor ())) {
				mi->set_sensitive (false);
				continue;
			}
			sub = single->build_send_options_menu ();
		} else {
			continue;
		}
		if ((n == "controls" || n == "presets") && !single) {
			/* nothing to build for: the item only goes grey */
			mi->set_sensitive (false);
			continue;
		}
		if (sub && !sub->get_children ().empty ()) {
			mi->set_submenu (*sub);
			mi->set_sensitive (true);
		} else {
			// A builder may return null or a menu without items. Deleting null does nothing, and
			// the item also loses the submenu of an earlier showing.
			delete sub;
			mi->unset_submenu ();
			mi->set_sensitive (false);
		}
	}
	set_menu_sensitivity ();

	/* the placeholder shows where a new processor goes */
	int x, y;
	processor_display.get_pointer (x, y);
	// Kept in a member, because the chosen action runs later and no longer knows where the pointer
	// was. The methods for new plug-ins, sends and inserts, and a paste with no selection, read
	// it.
	_placement = processor_display.place_placeholder_at (y);
	// The shared actions work on the current box, so it is set here as well, in case the menu was
	// opened without the pointer entering first.
	_current_processor_box = this;

	_processor_menu->show_all ();
	_processor_menu->popup (3, time);
}

// What was greyed for one box's selection would stay grey for the others too, since the actions
// are static. Cut, copy and both deletes are therefore enabled again; they test the selection
// themselves when they run.
void
ProcessorBox::processor_menu_unmapped ()
{
	processor_display.drop_placeholder ();
	cut_action->set_sensitive (true);
	copy_action->set_sensitive (true);
	delete_action->set_sensitive (true);
	backspace_action->set_sensitive (true);
}

/* ---- actions */

void
ProcessorBox::register_actions ()
{
	// The bindings are fetched before the group is made, because the group is created with them.
	bindings = Zedor2ezu::Bindings::get_bindings ("Processor Box");
	processor_box_actions = ActionManager::create_action_group (bindings, "ProcessorMenu");
	Glib::RefPtr<Gtk::ActionGroup> g = processor_box_actions;

	ActionManager::register_action (g, "newplugin", _("New Plugin"), sigc::ptr_fun (ProcessorBox::rb_choose_plugin));
	// New inserts and external sends need ports, so their actions are also put on the list of
	// those that depend on the engine.
	ActionManager::engine_sensitive_actions.push_back (ActionManager::register_action (g, "newinsert", _("New Insert"), sigc::ptr_fun (ProcessorBox::rb_choose_insert)));
	ActionManager::engine_sensitive_actions.push_back (ActionManager::register_action (g, "newsend", _("New External Send ..."), sigc::ptr_fun (ProcessorBox::rb_choose_send)));
	// Actions registered without a function serve as titles for submenus; what happens is decided
	// by the items inside.
	ActionManager::register_action (g, "newaux", _("New Aux Send ..."));
	ActionManager::register_action (g, "newlisten", _("New Foldback Send ..."));
	ActionManager::register_action (g, "removelisten", _("Remove Foldback Send ..."));
	ActionManager::register_action (g, "controls", _("Inline Controls"));
	ActionManager::register_action (g, "presets", _("Presets"));
	ActionManager::register_action (g, "send_options", _("Send Options"));
	ActionManager::register_action (g, "clear", _("Clear (all)"), sigc::ptr_fun (ProcessorBox::rb_clear));
	ActionManager::register_action (g, "clear_pre", _("Clear (pre-fader)"), sigc::ptr_fun (ProcessorBox::rb_clear_pre));
	ActionManager::register_action (g, "clear_post", _("Clear (post-fader)"), sigc::ptr_fun (ProcessorBox::rb_clear_post));
	cut_action = ActionManager::register_action (g, "cut", _("Cut"), sigc::ptr_fun (ProcessorBox::rb_cut));
	copy_action = ActionManager::register_action (g, "copy", _("Copy"), sigc::ptr_fun (ProcessorBox::rb_copy));
	delete_action = ActionManager::register_action (g, "delete", _("Delete"), sigc::ptr_fun (ProcessorBox::rb_delete));
	// A second action with the same handler, so that delete and backspace can each have a key of
	// their own.
	backspace_action = ActionManager::register_action (g, "backspace", _("Delete"), sigc::ptr_fun (ProcessorBox::rb_delete));
	ActionManager::plugin_selection_sensitive_actions.push_back (cut_action);
	ActionManager::plugin_selection_sensitive_actions.push_back (copy_action);
	ActionManager::plugin_selection_sensitive_actions.push_back (delete_action);
	ActionManager::plugin_selection_sensitive_actions.push_back (backspace_action);
	paste_action = ActionManager::register_action (g, "paste", _("Paste"), sigc::ptr_fun (ProcessorBox::rb_paste));
	ActionManager::register_action (g, "selectall", _("Select All"), sigc::ptr_fun (ProcessorBox::rb_select_all));
	ActionManager::register_action (g, "deselectall", _("Deselect All"), sigc::ptr_fun (ProcessorBox::rb_deselect_all));
	ActionManager::register_action (g, "activate_all", _("Activate All"), sigc::ptr_fun (ProcessorBox::rb_activate_all));
	ActionManager::register_action (g, "deactivate_all", _("Deactivate All"), sigc::ptr_fun (ProcessorBox::rb_deactivate_all));
	ActionManager::register_action (g, "ab_plugins", _("A/B Plugins"), sigc::ptr_fun (ProcessorBox::rb_ab_plugins));
	manage_pins_action = ActionManager::register_action (g, "manage-pins", _("Pin Connections..."), sigc::ptr_fun (ProcessorBox::rb_manage_pins));
	edit_action = ActionManager::register_action (g, "edit", _("Edit..."), sigc::ptr_fun (ProcessorBox::rb_edit));
	edit_generic_action = ActionManager::register_action (g, "edit-generic", _("Edit with generic controls..."), sigc::ptr_fun (ProcessorBox::rb_edit_generic));
	rename_action = ActionManager::register_action (g, "rename", _("Rename"), sigc::ptr_fun (ProcessorBox::rb_rename));
	disk_io_action = ActionManager::register_action (g, "disk-io-menu", _("Disk I/O ..."));
	/* one position of three: a choice, not three switches */
	Gtk::RadioAction::Group disk_io_positions;
	ActionManager::register_radio_action (g, disk_io_positions, "disk-io-prefader", _("Pre-Fader"), sigc::bind (sigc::ptr_fun (ProcessorBox::rb_set_disk_io_position), DiskIOPreFader));
	ActionManager::register_radio_action (g, disk_io_positions, "disk-io-postfader", _("Post-Fader"), sigc::bind (sigc::ptr_fun (ProcessorBox::rb_set_disk_io_position), DiskIOPostFader));
	ActionManager::register_radio_action (g, disk_io_positions, "disk-io-custom", _("Custom"), sigc::bind (sigc::ptr_fun (ProcessorBox::rb_set_disk_io_position), DiskIOCustom));
	ActionManager::register_toggle_action (g, "custom-volume-pos", _("Custom LAN Amp Position"), sigc::ptr_fun (ProcessorBox::rb_toggle_custom_loudness_pos));
}

// While this is set, the handlers for the disk position and the volume position return at once.
// set_menu_sensitivity sets it while it makes the menu show the route's state.
bool ProcessorBox::_ignore_rb_change = false;

void
ProcessorBox::rb_set_disk_io_position (DiskIOPoint p)
{
	if (_ignore_rb_change || !_current_processor_box) {
		return;
	}
	_current_processor_box->set_disk_io_position (p);
}

void
ProcessorBox::rb_toggle_custom_loudness_pos ()
{
	if (_ignore_rb_change || !_current_processor_box) {
		return;
	}
	_current_processor_box->toggle_custom_loudness_pos ();
}

// Only a track has a disk reader and writer to place, so the call does nothing for a bus or when
// no route is set.
void
ProcessorBox::set_disk_io_position (DiskIOPoint p)
{
	if (std::dynamic_pointer_cast<Track> (_route)) {
		_route->set_disk_io_point (p);
	}
}

// Reverses the route's own setting and does not read the menu's tick, so it must run only for a
// real click. The handler above sees to that.
void
ProcessorBox::toggle_custom_loudness_pos ()
{
	if (_route) {
		_route->set_volume_applies_to_output (!_route->volume_applies_to_output ());
	}
}

void
ProcessorBox::load_bindings ()
{
	bindings = Zedor2ezu::Bindings::get_bindings ("Processor Box");
}

// The actions are registered once for all boxes, so their handlers are static and pass the call to
// the current box. With no current box they do nothing.
void ProcessorBox::rb_choose_plugin () { if (_current_processor_box) _current_processor_box->choose_plugin (); }
void ProcessorBox::rb_choose_insert () { if (_current_processor_box) _current_processor_box->choose_insert (); }
void ProcessorBox::rb_choose_send () { if (_current_processor_box) _current_processor_box->choose_send (); }
void ProcessorBox::rb_rename () { if (_current_processor_box) _current_processor_box->rename_processors (); }
void ProcessorBox::rb_clear () { if (_current_processor_box) _current_processor_box->clear_processors (); }
void ProcessorBox::rb_clear_pre () { if (_current_processor_box) _current_processor_box->clear_processors (PreFader); }
void ProcessorBox::rb_clear_post () { if (_current_processor_box) _current_processor_box->clear_processors (PostFader); }
void ProcessorBox::rb_cut () { if (_current_processor_box) _current_processor_box->processor_operation (OpCut); }
void ProcessorBox::rb_copy () { if (_current_processor_box) _current_processor_box->processor_operation (OpCopy); }
void ProcessorBox::rb_paste () { if (_current_processor_box) _current_processor_box->processor_operation (OpPaste); }
void ProcessorBox::rb_delete () { if (_current_processor_box) _current_processor_box->processor_operation (OpDelete); }
void ProcessorBox::rb_select_all () { if (_current_processor_box) _current_processor_box->processor_operation (OpSelectAll); }
void ProcessorBox::rb_deselect_all () { if (_current_processor_box) _current_processor_box->deselect_all_processors (); }
// This and the two edit handlers run once for each selected row, so several windows can open from
// one choice.
void ProcessorBox::rb_manage_pins () { if (_current_processor_box) _current_processor_box->for_selected_processors (&ProcessorBox::manage_pins); }
void ProcessorBox::rb_edit () { if (_current_processor_box) _current_processor_box->for_selected_processors (&ProcessorBox::edit_processor); }
void ProcessorBox::rb_edit_generic () { if (_current_processor_box) _current_processor_box->for_selected_processors (&ProcessorBox::generic_edit_processor); }

// Goes to the route and covers its visible processors, whatever is selected. Bypassing only the
// selection is what OpToggleActive does.
void
ProcessorBox::rb_activate_all ()
{
	if (_current_processor_box && _current_processor_box->route ()) {
		_current_processor_box->route ()->all_visible_processors_active (true);
	}
}

void
ProcessorBox::rb_deactivate_all ()
{
	if (_current_processor_box && _current_processor_box->route ()) {
		_current_processor_box->route ()->all_visible_processors_active (false);
	}
}

void
ProcessorBox::rb_ab_plugins ()
{
	if (_current_processor_box) {
		_current_processor_box->ab_plugins ();
	}
}

// The direction changes with each call, so pressing twice undoes the first switch. With no route
// it is left alone and stays in step.
void
ProcessorBox::ab_plugins ()
{
	if (!_route) {
		return;
	}
	/* the route remembers which plug-ins ran; the box keeps its direction */
	_route->ab_plugins (ab_direction);
	ab_direction = !ab_direction;
}
