/* The pin editor's right column: the insert's side-chain input, its ports
 * with where each is connected, new sends of other routes that feed them and
 * the sliders of those sends. */

#include "plugins/pins/plugin_pin_widget.h"

#include <algorithm>
#include <cctype>

#include <glibmm/markup.h>

#include "zelt/compose.h"
#include "zelt/transmitter.h"

#include "velmor/backend/audioengine.h"
#include "velmor/backend/port.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/control/automation_control.h"
#include "velmor/control/automation_types.h"
#include "velmor/mixer/amp.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/send.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/session/session.h"

#include "zedor2ezu/menu_elems.h"
#include "zedor2ezu/utils.h"

#include "text/i18n.h"
#include "event_loop/timers.h"
#include "config/ui_config.h"
#include "utils/utils.h"
#include "routing/io_selector_window.h"

using namespace VELMOR;
using VelmorWidgets::VelmorButton;

// Asks the owning route to flip the side-chain, since the route adds and removes it and the insert
// only reports its state. Without the insert or its route there is nothing to ask, and the click
// is dropped without a message.
void
PluginPinWidget::toggle_sidechain ()
{
	std::shared_ptr<PluginInsert> pi = _pi.lock ();
	std::shared_ptr<Route> r = route ();
	if (!pi || !r) {
		return;
	}
	if (!r->add_remove_sidechain (pi, !pi->has_sidechain ())) {
		error_message_dialog (_("Failed to toggle sidechain."));
	}
	/* the LED shows what the insert has (the refresh follows the change) */
	_tgl_sidechain.set_active (pi->has_sidechain ());
}

// update_controls greys the two add buttons out while the insert has no side-chain. The check of
// the input here covers a side-chain, or an insert, that went away before the click arrived.
void
PluginPinWidget::add_sidechain_port (DataType dt)
{
	if (refused_while_recording ()) {
		return;
	}
	std::shared_ptr<PluginInsert> pi = _pi.lock ();
	std::shared_ptr<IO> in = pi ? pi->sidechain_input () : std::shared_ptr<IO> ();
	if (in) {
		in->add_port ("", this, dt);
	}
}

// Rebuilds the table from nothing on each refresh, so no row has to be matched with an older one.
// It leaves an empty table when the insert or its side-chain input is gone.
void
PluginPinWidget::refill_sidechain_table ()
{
	/* the port buttons are the table's (removed, they go); the sliders' boxes are the controls' */
	for (Gtk::Widget* w : _sidechain_tbl->get_children ()) {
		_sidechain_tbl->remove (*w);
	}
	// The shrink has to follow the removals, because a GTK table keeps the rows and columns its
	// children still occupy. Attaching new children lets it grow again.
	_sidechain_tbl->resize (1, 1);
	delete_send_controls ();

	std::shared_ptr<PluginInsert> pi = _pi.lock ();
	std::shared_ptr<IO> in = pi ? pi->sidechain_input () : std::shared_ptr<IO> ();
	if (!in) {
		return;
	}
	PortSet const& ports = in->ports ();
	// Counts ports of both types together: with one MIDI and one audio port either can be removed,
	// while the last remaining port keeps a greyed-out button.
	bool const removable = ports.num_ports () > 1;
	uint32_t row = 0;
	for (DataType dt : { DataType (DataType::MIDI), DataType (DataType::AUDIO) }) {
		for (size_t i = 0; i < ports.num_ports (dt); ++i) {
			// A port takes one row plus one for each slider. A port at row 0 with two sliders
			// returns 3, so the next port starts at row 3.
			row += add_port_to_table (ports.port (dt, i), row, removable);
		}
	}
	_sidechain_tbl->show_all ();
}

// Builds one port's row: a button naming the source, a remove button and below them the sliders of
// sends that feed the port. Returns the number of rows used, which the caller needs to place the
// next port.
uint32_t
PluginPinWidget::add_port_to_table (std::shared_ptr<Port> p, uint32_t row, bool removable)
{
	std::string tip = Glib::Markup::escape_text (p->name ());
	std::vector<std::string> cns;
	p->get_connections (cns);

	std::string lbl;
	// Stays true while all connections shorten to the same label. Two sources "Drums/out 1" and
	// "Drums/out 2" both give "Drums" and count as one, so their sliders are shown. A differing
	// label turns the text into "..." and leaves the sliders out.
	bool single_source = true;
	for (auto const& c : cns) {
		std::string const l = port_label (c, true);
		if (lbl.empty ()) {
			lbl = l;
		} else if (l != lbl) {
			lbl = "...";
			single_source = false;
			break;
		}
	}
	// A lone connection has room for its fuller label, so the shortened one from the loop is
	// replaced. The arrow is written as an entity because the tooltip is markup, which is also why
	// the port names are escaped.
	if (cns.size () == 1) {
		tip += " &lt;- ";
		lbl = port_label (cns.front (), false);
	} else if (cns.empty ()) {
		lbl = "-";
		single_source = false;
	} else {
		tip += " &lt;- ";
	}
	std::replace (lbl.begin (), lbl.end (), '_', ' ');
	for (auto const& c : cns) {
		tip += Glib::Markup::escape_text (c) + " ";
	}

	VelmorButton* pb = Gtk::manage (new VelmorButton (lbl));
	pb->set_text_ellipsize (Pango::ELLIPSIZE_MIDDLE);
	pb->set_layout_ellipsize_width (108 * PANGO_SCALE);
	pb->set_tooltip_markup (tip);
	_sidechain_tbl->attach (*pb, 0, 1, row, row + 1, Gtk::EXPAND | Gtk::FILL, Gtk::SHRINK, 0, 0);
	// The handlers keep only a weak pointer, so a button that outlives its port neither keeps the
	// port alive nor reaches a dead one.
	std::weak_ptr<Port> wp (p);
	pb->signal_button_press_event ().connect ([this, wp] (GdkEventButton* ev) { return sc_input_press (ev, wp); }, false);
	pb->signal_button_release_event ().connect ([this] (GdkEventButton* ev) { return sc_input_release (ev); }, false);

	VelmorButton* rb = Gtk::manage (new VelmorButton ("-"));
	_sidechain_tbl->attach (*rb, 1, 2, row, row + 1, Gtk::FILL, Gtk::SHRINK, 0, 0);
	if (removable) {
		rb->signal_clicked.connect ([this, wp] () { remove_port (wp); });
	} else {
		rb->set_sensitive (false);
	}

	// Counts the sliders over all routes, so a second route that feeds the port continues below
	// the first one's sliders.
	uint32_t added = 0;
	if (single_source && pi_session ()) {
		/* the sliders of the send that feeds the port */
		std::shared_ptr<RouteList const> routes = pi_session ()->get_routes ();
		for (auto const& r : *routes) {
			std::shared_ptr<Processor> s;
			std::shared_ptr<IOProcessor> iop;
			for (uint32_t n = 0; (s = r->nth_send (n)); ++n) {
				iop = std::dynamic_pointer_cast<IOProcessor> (s);
				// Stops at the route's first send whose output reaches this port. The reset on
				// every miss is what makes a non-null iop after the loop mean a match.
				if (iop && iop->output () && iop->output ()->connected_to (p->full_name ())) {
					break;
				}
				iop.reset ();
			}
			if (!iop) {
				continue;
			}
			for (auto const& param : iop->what_can_be_automated ()) {
				if (param.type () == PhaseAutomation) {
					continue;
				}
				std::shared_ptr<AutomationControl> c = iop->automation_control (param);
				if (!c) {
					continue;
				}
				Control* ctl = new Control (c, _("Send"));
				// The list owns the controls and the table only shows their boxes, so
				// delete_send_controls has to free them.
				_send_controls.push_back (ctl);
				++added;
				_sidechain_tbl->attach (ctl->box, 0, 2, row + added, row + added + 1, Gtk::EXPAND | Gtk::FILL, Gtk::SHRINK, 0, 0);
			}
		}
	}
	return 1 + added;
}

Session*
PluginPinWidget::pi_session () const
{
	std::shared_ptr<PluginInsert> pi = _pi.lock ();
	return pi ? &pi->session () : nullptr;
}

// Shortens an engine port name for a button. A pretty name wins and is cut at its first slash.
// Hardware capture ports keep their full name, and ports of other clients also come back
// unchanged.
std::string
PluginPinWidget::port_label (std::string const& name, bool strip_client)
{
	AudioEngine* e = AudioEngine::instance ();
	std::string const pn = e ? e->get_pretty_name_by_name (name) : std::string ();
	if (!pn.empty ()) {
		return pn.substr (0, pn.find ('/'));
	}
	if (name.compare (0, 15, "system:capture_") == 0 || name.compare (0, 20, "system:midi_capture_") == 0) {
		return name;
	}
	/* our own ports: without the client (whatever case the engine reports it in) */
	std::string const me = e ? e->my_name () + ":" : std::string ();
	auto lower = [] (std::string s) {
		std::transform (s.begin (), s.end (), s.begin (), [] (unsigned char c) { return (char) std::tolower (c); });
		return s;
	};
	// With the client name "abc", "ABC:Bass/out 1" becomes "Bass/out 1", or "Bass" when
	// strip_client is set. The size test requires at least one character after the colon, so the
	// label can't end up empty by removing the client.
	if (!me.empty () && name.size () > me.size () && lower (name.substr (0, me.size ())) == lower (me)) {
		std::string rest = name.substr (me.size ());
		if (strip_client) {
			rest = rest.substr (0, rest.find ('/'));
		}
		return rest;
	}
	return name;
}

// Opens the source menu on the left button. It returns false on every path, so the button's own
// press handling still runs.
bool
PluginPinWidget::sc_input_press (GdkEventButton* ev, std::weak_ptr<Port> wp)
{
	if (!VELMOR_UI_UTILS::engine_is_running ()) {
		return false;
	}
	if (refused_while_recording ()) {
		return false;
	}
	if (ev->button != 1) {
		return false;
	}
	fill_input_menu (wp);
	_input_menu.popup (1, ev->time);
	return false;
}

// Refills the one shared menu for the port that was pressed. If the port or the session is gone,
// only the routing grid entry is offered, as it depends on neither the port nor a route.
void
PluginPinWidget::fill_input_menu (std::weak_ptr<Port> wp)
{
	using namespace Gtk::Menu_Helpers;
	_input_menu.set_name ("VelmorContextMenu");
	MenuList& items = _input_menu.items ();
	items.clear ();
	std::shared_ptr<Port> p = wp.lock ();
	Session* s = pi_session ();
	if (p && s) {
		if (p->connected ()) {
			items.push_back (MenuElem (_("Disconnect"), [this, wp] () { disconnect_port (wp); }));
			items.push_back (SeparatorElem ());
		}
		RouteList routes = s->get_routelist (false, PresentationInfo::MixerRoutes);
		// Sorting is done on the local list, so the session's own order isn't touched.
		routes.sort (Stripable::Sorter (true));
		uint32_t added = 0;
		for (auto const& r : routes) {
			added += maybe_add_route_to_input_menu (r, p->type (), wp);
		}
		if (added > 0) {
			items.push_back (SeparatorElem ());
		}
	}
	items.push_back (MenuElem (_("Routing Grid"), sigc::mem_fun (*this, &PluginPinWidget::connect_sidechain)));
}

bool
PluginPinWidget::sc_input_release (GdkEventButton* ev)
{
	if (refused_while_recording ()) {
		return false;
	}
	if (ev->button == 3) {
		connect_sidechain ();
	}
	return false;
}

// Adds an entry for a route that may become a new source and returns 1, or returns 0 if it's left
// out. The caller sums the results to decide whether a separator is needed.
uint32_t
PluginPinWidget::maybe_add_route_to_input_menu (std::shared_ptr<Route> r, DataType dt, std::weak_ptr<Port> wp)
{
	std::shared_ptr<PluginInsert> pi = _pi.lock ();
	std::shared_ptr<Route> owner = route ();
	std::shared_ptr<IO> in = pi ? pi->sidechain_input () : std::shared_ptr<IO> ();
	if (!r || !owner || !in || r == owner) {
		return 0;
	}
	/* a send from a route this one feeds would close a loop */
	if (owner->feeds (r)) {
		return 0;
	}
	std::shared_ptr<Processor> s;
	for (uint32_t n = 0; (s = r->nth_send (n)); ++n) {
		std::shared_ptr<IOProcessor> iop = std::dynamic_pointer_cast<IOProcessor> (s);
		// A route that already sends to any port of this side-chain isn't offered again, even if
		// the pressed port is a different one.
		if (iop && iop->output () && iop->output ()->connected_to (std::shared_ptr<const IO> (in))) {
			return 0;
		}
	}
	// The new send takes its channels from the amp's input streams, so a route without an amp, or
	// with no stream of the port's type there, could not feed the port.
	if (!r->amp () || r->amp ()->input_streams ().get (dt) == 0) {
		return 0;
	}
	std::weak_ptr<Route> wr (r);
	// The entry is built without mnemonics so that an underscore in a route's name shows as an
	// underscore.
	_input_menu.items ().push_back (Zedor2ezu::MenuElemNoMnemonic (r->name (), [this, wp, wr] () { add_send_from (wp, wr); }));
	return 1;
}

// Creates a send on the chosen route and makes it the port's source. Everything that can fail
// comes before the port's old connections are cut, so a refusal leaves the port as it was.
void
PluginPinWidget::add_send_from (std::weak_ptr<Port> wp, std::weak_ptr<Route> wr)
{
	if (refused_while_recording ()) {
		return;
	}
	std::shared_ptr<PluginInsert> pi = _pi.lock ();
	std::shared_ptr<IO> in = pi ? pi->sidechain_input () : std::shared_ptr<IO> ();
	std::shared_ptr<Port> p = wp.lock ();
	std::shared_ptr<Route> r = wr.lock ();
	if (!in || !p || !r) {
		return;
	}
	std::shared_ptr<Send> send (new Send (pi->session (), r->pannable (), r->mute_master (), Delivery::Send, false));
	/* the send's output carries what the route's fader gives (its ports are
	 * published to the process thread by the IO itself) */
	if (send->output ()->ensure_io (r->amp ()->input_streams (), false, this) != 0) {
		ZELT::error << ZELT::string_compose (_("Cannot set up new send: %1"), _("the engine refused its ports")) << ZELT::endmsg;
		return;
	}
	std::string const sn = send->name ();
	// Takes the number at the end of the send's name: for "Aux 12" the index walks back from 6 to
	// 4 and leaves "12", which gives "SC Bass (12)" on a route called Bass. A name made up of
	// digits alone, or an empty one, sets no pretty name.
	if (std::find_if (sn.begin (), sn.end (), [] (unsigned char c) { return !std::isdigit (c); }) != sn.end ()) {
		size_t d = sn.size ();
		while (d > 0 && std::isdigit ((unsigned char) sn[d - 1])) {
			--d;
		}
		send->output ()->set_pretty_name (ZELT::string_compose (_("SC %1 (%2)"), r->name (), sn.substr (d)));
	}

	// Set before the route is changed and cleared on both ways out, each time before the refresh
	// is queued. A new early return below must clear it as well.
	_updates_suppressed = true;
	/* the port keeps what it had until the route has taken the send */
	if (r->add_processor (send, PreFader, nullptr, true) != 0) {
		_updates_suppressed = false;
		ZELT::error << ZELT::string_compose (_("Cannot set up new send: %1"), ZELT::string_compose (_("%1 refused it"), r->name ())) << ZELT::endmsg;
		queue_idle_update ();
		return;
	}
	p->disconnect_all ();
	for (auto const& sp : send->output ()->ports ()) {
		// Every send port of the matching type goes to the one side-chain port. A stereo route
		// therefore gives an audio port two connections, while its MIDI ports stay unconnected.
		if (sp->type () == p->type () || (p->type () != DataType::AUDIO && p->type () != DataType::MIDI)) {
			sp->connect (p);
		}
	}
	/* it goes with its last connection */
	send->set_remove_on_disconnect (true);
	_updates_suppressed = false;
	queue_idle_update ();
}

// Only cuts the connections. The engine then reports them to port_connected_or_disconnected, which
// queues the refresh.
void
PluginPinWidget::disconnect_port (std::weak_ptr<Port> wp)
{
	if (refused_while_recording ()) {
		return;
	}
	std::shared_ptr<PluginInsert> pi = _pi.lock ();
	std::shared_ptr<Port> p = wp.lock ();
	if (pi && pi->sidechain_input () && p) {
		p->disconnect_all ();
	}
}

void
PluginPinWidget::remove_port (std::weak_ptr<Port> wp)
{
	if (refused_while_recording ()) {
		return;
	}
	std::shared_ptr<PluginInsert> pi = _pi.lock ();
	std::shared_ptr<IO> in = pi ? pi->sidechain_input () : std::shared_ptr<IO> ();
	std::shared_ptr<Port> p = wp.lock ();
	if (in && p) {
		in->remove_port (p, this);
	}
}

// Both the right click and the menu entry end here. The window is made on first use and then kept,
// so later calls raise or present the same one until update_controls or the destructor deletes it.
void
PluginPinWidget::connect_sidechain ()
{
	std::shared_ptr<PluginInsert> pi = _pi.lock ();
	std::shared_ptr<IO> in = pi ? pi->sidechain_input () : std::shared_ptr<IO> ();
	if (!_routing_window) {
		if (!in) {
			return;
		}
		_routing_window = new IOSelectorWindow (pi_session (), in, false);
	}
	if (_routing_window->get_visible ()) {
		_routing_window->get_toplevel ()->get_window ()->raise ();
	} else {
		_routing_window->present ();
	}
}

// The engine reports connections of all ports, so only those with an end in this side-chain input
// cause a refresh. Either end may have expired by the time the call runs.
void
PluginPinWidget::port_connected_or_disconnected (std::weak_ptr<Port> wa, std::weak_ptr<Port> wb)
{
	std::shared_ptr<PluginInsert> pi = _pi.lock ();
	std::shared_ptr<IO> in = pi ? pi->sidechain_input () : std::shared_ptr<IO> ();
	if (!in) {
		return;
	}
	std::shared_ptr<Port> a = wa.lock ();
	std::shared_ptr<Port> b = wb.lock ();
	if ((a && in->has_port (a)) || (b && in->has_port (b))) {
		queue_idle_update ();
	}
}

// A renamed source changes the button labels, so the table is refreshed when the name belongs to a
// port connected to this input.
void
PluginPinWidget::port_pretty_name_changed (std::string pn)
{
	std::shared_ptr<PluginInsert> pi = _pi.lock ();
	std::shared_ptr<IO> in = pi ? pi->sidechain_input () : std::shared_ptr<IO> ();
	if (in && in->connected_to (pn)) {
		queue_idle_update ();
	}
}

/* ---- a send's slider */

PluginPinWidget::Control::Control (std::shared_ptr<AutomationControl> c, std::string const& name)
	: box (0.5, 0.5, 1, 1)
	, _control (c)
	, _adjustment (gain_to_slider_position_with_max (1.0, Config->get_max_gain ()), 0, 1, 0.01, 0.1, 0)
	, _slider (&_adjustment, std::shared_ptr<ZELT::Controllable> (), 0, std::max (13, (int) (13 * UIConfiguration::instance ().get_ui_scale ())))
	, _slider_tooltip (&_slider, false, 0)
	, _name (name)
{
	_slider.set_controllable (c);
	box.set_padding (0, 0, 4, 4);
	_slider.set_name ("ProcessorControlSlider");
	_slider.set_text (_name, true, true);
	box.add (_slider);
	_slider.show ();

	ParameterDescriptor const& desc = c->desc ();
	double const lower = c->internal_to_interface (desc.lower, false);
	double const upper = c->internal_to_interface (desc.upper, false);
	// The limits are set before slider_adjusted is connected, so that clamping the starting value
	// to them can't write to the control.
	_adjustment.set_lower (lower);
	_adjustment.set_upper (upper);
	_slider.set_default_value (c->internal_to_interface (desc.normal, false));
	_adjustment.set_step_increment (c->internal_to_interface (desc.lower + desc.smallstep, false));
	_adjustment.set_page_increment (c->internal_to_interface (desc.lower + desc.largestep, false));

	_adjustment.signal_value_changed ().connect_notify (sigc::mem_fun (*this, &Control::slider_adjusted), true);
	_timer_connection = Timers::rapid_connect (sigc::mem_fun (*this, &Control::control_changed));

	control_changed ();
	// Needed in addition to control_changed, which leaves the tooltip alone when the slider
	// already stands at the control's value.
	set_tooltip ();
	Zedor2ezu::set_no_tooltip_whatsoever (_slider);
}

// The timer calls into this object, so it has to be cut before the members go.
PluginPinWidget::Control::~Control ()
{
	_timer_connection.disconnect ();
}

void
PluginPinWidget::Control::slider_adjusted ()
{
	if (_ignore_adjustment) {
		return;
	}
	std::shared_ptr<AutomationControl> c = _control.lock ();
	if (!c) {
		return;
	}
	c->set_value (c->interface_to_internal (_adjustment.get_value (), false), ZELT::Controllable::NoGroup);
	set_tooltip ();
}

// Polled by the rapid timer, so the slider follows automation and changes made elsewhere. The flag
// stops slider_adjusted from sending the value back, which could shift the control through the
// rounding of the two conversions.
void
PluginPinWidget::Control::control_changed ()
{
	std::shared_ptr<AutomationControl> c = _control.lock ();
	if (!c) {
		return;
	}
	_ignore_adjustment = true;
	double const v = c->internal_to_interface (c->get_value (), false);
	if (v != _adjustment.get_value ()) {
		_adjustment.set_value (v);
		set_tooltip ();
	}
	_ignore_adjustment = false;
}

void
PluginPinWidget::Control::set_tooltip ()
{
	std::shared_ptr<AutomationControl> c = _control.lock ();
	if (!c) {
		return;
	}
	_slider_tooltip.set_tip (Glib::Markup::escape_text (_name + ": " + c->get_user_string ()));
}
