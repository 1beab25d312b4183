/*
 * Shows on a button what a route's input or output is connected to, and offers a menu to change
 * it. set_route subscribes to engine, session and route signals, delivered through the GUI loop,
 * and most of them end in update, which rewrites the label. A left press builds the menu afresh
 * from the session's bundles, routes and plugs; releasing the right button opens the configuration
 * directly. Menu entries hold the route weakly and check it again when chosen, because it can go
 * away while the menu is open.
 */
#include "routing/io_button.h"

#include <algorithm>

#include <gtkmm/menu_elems.h>

#include "zelt/compose.h"

#include "velmor/backend/audioengine.h"
#include "velmor/backend/bundle.h"
#include "velmor/backend/port.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/plugins/io_plug.h"
#include "velmor/session/session.h"

#include "zedor2ezu/menu_elems.h"
#include "zedor2ezu/utils.h"
#include "widgets/misc_widgets.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "utils/utils.h"
#include "windows/velmor_message_dialog.h"
#include "strips/route/route_ui.h"

using namespace VELMOR;
using namespace VELMOR_UI_UTILS;

// The stored width starts at -1, which no real allocation equals, so the first one is applied.
IOButton::IOButton (bool input)
	: _input (input)
	, _route_ui (nullptr)
	, _ellipsize_width (-1)
{
	set_text (input ? _("Input") : _("Output"), false);
	set_name ("mixer strip button");
	set_text_ellipsize (Pango::ELLIPSIZE_MIDDLE);

	// Connected to run before the button's default handlers, so the return values of these two
	// decide whether the defaults run.
	signal_button_press_event ().connect (sigc::mem_fun (*this, &IOButton::button_press), false);
	signal_button_release_event ().connect (sigc::mem_fun (*this, &IOButton::button_release), false);
	signal_size_allocate ().connect (sigc::mem_fun (*this, &IOButton::button_resized));
}

IOButton::~IOButton ()
{
	_connections.drop_connections ();
	_bundle_connections.drop_connections ();
}

void
IOButton::set_route (std::shared_ptr<Route> rt, RouteUI* route_ui)
{
	// The old subscriptions go first; otherwise the previous route would keep updating this
	// button, and setting the same route twice would run each handler twice.
	_connections.drop_connections ();
	_bundle_connections.drop_connections ();

	_route = rt;
	_route_ui = route_ui;

	if (!_route) {
		_route_ui = nullptr;
		return;
	}

	AudioEngine& e = _route->session ().engine ();
	e.PortConnectedOrDisconnected.connect (
		_connections, ZELT::invalidator (*this),
		[this] (std::weak_ptr<Port> a, std::string, std::weak_ptr<Port> b, std::string, bool) { port_connected_or_disconnected (a, b); }, gui_loop ());
	e.PortPrettyNameChanged.connect (_connections, ZELT::invalidator (*this), [this] (std::string n) { port_pretty_name_changed (n); }, gui_loop ());
	io ()->changed.connect (_connections, ZELT::invalidator (*this), [this] (IOChange, void*) { update (); }, gui_loop ());
	_route->session ().BundleAddedOrRemoved.connect (_connections, ZELT::invalidator (*this), [this] () { update (); }, gui_loop ());
	/* a route removed from the session: its menu closes, and the button lets it go */
	_route->DropReferences.connect (_connections, ZELT::invalidator (*this), [this] () { route_going_away (); }, gui_loop ());

	update ();
}

void
IOButton::route_going_away ()
{
	// The signal subscriptions stay until the next set_route or the destructor; their handlers
	// test _route, so they do no harm once it is null.
	_menu.popdown ();
	_route.reset ();
	_route_ui = nullptr;
	update ();
}

bool
IOButton::acts_on (std::shared_ptr<Route> const& r) const
{
	/* the route the entry was made for, still shown here and still in its session */
	return r && r == _route && !r->session ().deletion_in_progress () && r->session ().route_by_id (r->id ()) == r;
}

std::shared_ptr<IO>
IOButton::io () const
{
	// Null without a route, so callers make sure of _route before they use the result.
	if (!_route) {
		return std::shared_ptr<IO> ();
	}
	return _input ? _route->input () : _route->output ();
}

std::shared_ptr<Track>
IOButton::track () const
{
	// Null for a route that is not a track, such as a bus.
	return std::dynamic_pointer_cast<Track> (_route);
}

void
IOButton::port_pretty_name_changed (std::string pn)
{
	// The renamed port is one at the far end of a connection, whose name the label may be showing.
	if (_route && io ()->connected_to (pn)) {
		update ();
	}
}

void
IOButton::port_connected_or_disconnected (std::weak_ptr<Port> wa, std::weak_ptr<Port> wb)
{
	if (!_route) {
		return;
	}
	std::shared_ptr<Port> a = wa.lock ();
	std::shared_ptr<Port> b = wb.lock ();
	// Either port may be gone by the time the signal arrives, so each is tested; one end belonging
	// to this button is enough.
	if ((a && io ()->has_port (a)) || (b && io ()->has_port (b))) {
		update ();
	}
}

void
IOButton::update ()
{
	// Each pass follows at most one bundle. Without this, every update would add another
	// subscription, and each change of the bundle would run update several times.
	_bundle_connections.drop_connections ();

	if (!_route) {
		set_text (_input ? _("Input") : _("Output"), false);
		VelmorWidgets::set_tooltip (*this, "");
		return;
	}

	std::shared_ptr<Bundle> bundle;
	IOButtonBase::set_label (*this, _route->session (), bundle, io ());

	// set_label may leave the bundle empty, and then there is nothing further to follow.
	if (bundle) {
		bundle->Changed.connect (_bundle_connections, ZELT::invalidator (*this), [this] (Bundle::Change) { update (); }, gui_loop ());
	}
}

void
IOButton::button_resized (Gtk::Allocation& alloc)
{
	/* the text is cut to the width given; asking again for the same width
	 * would lay the button out again, and so on */
	int const w = alloc.get_width () * PANGO_SCALE;
	// The width is in Pango units: 100 pixels give 100 * 1024 = 102400.
	if (w != _ellipsize_width) {
		_ellipsize_width = w;
		set_layout_ellipsize_width (w);
	}
}

void
IOButton::maybe_add_bundle_to_menu (std::shared_ptr<Bundle> b, DataType type)
{
	using namespace Gtk::Menu_Helpers;

	// The tests from here on drop bundles that do not suit this button; what passes becomes a menu
	// entry. The first of several equal bundles wins, so the order of the calls in build_menu
	// decides which name is shown.
	if (!b) {
		return;
	}
	if (_input) {
		/* what feeds an input is a set of outputs */
		if (b->ports_are_inputs ()) {
			return;
		}
		// For an input the counts have to agree in every data type, not only in the main one.
		if (b->nchannels () != _route->n_inputs ()) {
			return;
		}
		// The route's own output is not offered as its input, which would feed it back into
		// itself.
		if (*b == *_route->output ()->bundle ()) {
			return;
		}
	} else {
		if (!b->ports_are_inputs ()) {
			return;
		}
		if (*b == *_route->input ()->bundle ()) {
			return;
		}
		std::shared_ptr<Route> mon = _route->session ().monitor_out ();
		// While the session has a monitor section, only the master is offered the monitor's input.
		if (mon && !_route->is_master () && b->has_same_ports (mon->input ()->bundle ())) {
			return;
		}
		// With a main type, only that type is compared: an output of two audio channels and one
		// MIDI channel accepts a bundle of two audio channels. NIL demands equal counts
		// throughout.
		if (type == DataType::NIL) {
			if (b->nchannels () != _route->n_outputs ()) {
				return;
			}
		} else if (b->nchannels ().get (type) != _route->n_outputs ().get (type)) {
			return;
		}
	}

	for (std::shared_ptr<Bundle> const& i : _menu_bundles) {
		if (i->has_same_ports (b)) {
			return;
		}
	}

	// Besides serving the duplicate test, this list keeps the offered bundles alive until the next
	// menu is built.
	_menu_bundles.push_back (b);

	std::string name = b->name ();
	std::string const prefix = "system:";
	// "system:capture_1" is shown as "capture_1". A name shorter than the prefix simply compares
	// unequal.
	if (name.compare (0, prefix.length (), prefix) == 0) {
		name = name.substr (prefix.length ());
	}

	/* the entries hold the route and the bundle weakly: chosen after either went, they do nothing */
	_menu.items ().push_back (Zedor2ezu::MenuElemNoMnemonic (
		name, sigc::bind (sigc::mem_fun (*this, &IOButton::bundle_chosen), std::weak_ptr<Route> (_route), std::weak_ptr<Bundle> (b))));
}

void
IOButton::build_menu ()
{
	using namespace Gtk::Menu_Helpers;

	MenuList& citems = _menu.items ();
	std::weak_ptr<Route> wr (_route);

	citems.push_back (MenuElem (_("Disconnect"), sigc::bind (sigc::mem_fun (*this, &IOButton::disconnect), wr)));
	citems.push_back (SeparatorElem ());
	// Remembered so that the code below can tell whether any bundle was added and a separator is
	// needed.
	size_t const n_with_separator = citems.size ();

	_menu_bundles.clear ();

	Session& session = _route->session ();
	std::shared_ptr<BundleList const> b = session.bundles ();
	std::shared_ptr<RouteList const> routes = session.get_routes ();
	// The session's list is shared and constant, so a copy is sorted by name for the menu.
	RouteList copy (routes->begin (), routes->end ());
	copy.sort ([] (std::shared_ptr<Route> const& a, std::shared_ptr<Route> const& b) { return a->name () < b->name (); });
	/* the session's bundles, the user's own first */
	auto add_session_bundles = [this, &b] (DataType intended) {
		if (!b) {
			return;
		}
		for (std::shared_ptr<Bundle> const& i : *b) {
			if (std::dynamic_pointer_cast<UserBundle> (i)) {
				maybe_add_bundle_to_menu (i, intended);
			}
		}
		for (std::shared_ptr<Bundle> const& i : *b) {
			if (!std::dynamic_pointer_cast<UserBundle> (i)) {
				maybe_add_bundle_to_menu (i, intended);
			}
		}
	};

	if (_input) {
		DataType const intended = DataType::NIL;
		add_session_bundles (intended);
		for (std::shared_ptr<Route> const& r : copy) {
			// A route that this one already feeds is left out, as taking its output as input would
			// close a loop.
			if (r->is_foldbackbus () || _route->feeds (r)) {
				continue;
			}
			maybe_add_bundle_to_menu (r->output ()->bundle (), intended);
		}
		if (std::shared_ptr<std::vector<std::shared_ptr<IOPlug>> const> iops = session.io_plugs ()) {
			for (std::shared_ptr<IOPlug> const& p : *iops) {
				if (p->is_pre ()) {
					maybe_add_bundle_to_menu (p->output ()->bundle (), intended);
				}
			}
		}
	} else {
		DataType const intended = guess_main_type (_route->output ());
		// The master comes first; when the sorted routes reach it again, the duplicate test drops
		// it.
		if (std::shared_ptr<Route> master = session.master_out ()) {
			if (!_route->is_monitor ()) {
				maybe_add_bundle_to_menu (master->input ()->bundle (), intended);
			}
		}
		for (std::shared_ptr<Route> const& r : copy) {
			// The mirror of the input case: a route that feeds this one is not offered as its
			// destination.
			if (r->is_foldbackbus () || _route->is_foldbackbus () || r->feeds (_route)) {
				continue;
			}
			maybe_add_bundle_to_menu (r->input ()->bundle (), intended);
		}
		// Added after the routes, so a session bundle with the same ports as a route's input does
		// not get a second entry; for an input button the session bundles come first and win.
		add_session_bundles (intended);
		if (std::shared_ptr<std::vector<std::shared_ptr<IOPlug>> const> iops = session.io_plugs ()) {
			for (std::shared_ptr<IOPlug> const& p : *iops) {
				if (!p->is_pre ()) {
					maybe_add_bundle_to_menu (p->input ()->bundle (), intended);
				}
			}
		}
	}

	if (citems.size () > n_with_separator) {
		citems.push_back (SeparatorElem ());
	}

	if (_input) {
		bool added = false;
		for (DataType t : { DataType (DataType::AUDIO), DataType (DataType::MIDI) }) {
			// Offered per data type, and only where the input accepts another port of it.
			if (_route->input ()->can_add_port (t)) {
				citems.push_back (MenuElem (ZELT::string_compose (_("Add %1 port"), t.to_i18n_string ()),
				                            sigc::bind (sigc::mem_fun (*this, &IOButton::add_port), wr, t)));
				added = true;
			}
		}
		if (added) {
			citems.push_back (SeparatorElem ());
		}
	}

	citems.push_back (MenuElem (_("Routing Grid"), sigc::bind (sigc::mem_fun (*this, &IOButton::edit_configuration), wr)));
}

bool
IOButton::button_press (GdkEventButton* ev)
{
	if (!VELMOR_UI_UTILS::engine_is_running () || !_route || !_route_ui) {
		return true;
	}

	_menu.set_name ("VelmorContextMenu");
	_menu.items ().clear ();

	std::shared_ptr<Track> t = track ();
	// The connections of an armed track are not to be changed during recording, so the press is
	// swallowed without a menu.
	if (_route->session ().actively_recording () && t && t->rec_enable_control ()->get_value ()) {
		return true;
	}

	if (ev->button != 1) {
		// Buttons other than 1 open no menu. Button 3 gives false and goes on to the default
		// handler, its action following on release; button 2 gives true and stops here.
		return ev->button != 3;
	}

	build_menu ();
	Zedor2ezu::anchored_menu_popup (&_menu, this, "", 1, ev->time);
	return true;
}

bool
IOButton::button_release (GdkEventButton* ev)
{
	// _route_ui is tested as well, because set_route can be given a route without one.
	if (_route && _route_ui && ev->button == 3) {
		if (_input) {
			_route_ui->edit_input_configuration ();
		} else {
			_route_ui->edit_output_configuration ();
		}
	}
	// False lets the button's own release handling run too.
	return false;
}

/* The entries check that the button still shows the route they were made
 * for: one chosen after the strip lost its route changes nothing. */

void
IOButton::bundle_chosen (std::weak_ptr<Route> wr, std::weak_ptr<Bundle> wb)
{
	std::shared_ptr<Route> r = wr.lock ();
	std::shared_ptr<Bundle> c = wb.lock ();
	// Either weak pointer may have expired while the menu was open; acts_on also rejects a null
	// route.
	if (!c || !acts_on (r)) {
		return;
	}
	if (_input) {
		r->input ()->connect_ports_to_bundle (c, true, this);
	} else {
		r->output ()->connect_ports_to_bundle (c, true, this, true);
	}
}

void
IOButton::disconnect (std::weak_ptr<Route> wr)
{
	std::shared_ptr<Route> r = wr.lock ();
	if (!acts_on (r)) {
		return;
	}
	// acts_on has just confirmed that the entry's route is _route, so io () is that route's input
	// or output.
	io ()->disconnect (this);
}

void
IOButton::add_port (std::weak_ptr<Route> wr, DataType t)
{
	std::shared_ptr<Route> r = wr.lock ();
	if (!acts_on (r)) {
		return;
	}
	// A nonzero result means the port was not added; the message blocks until it is closed.
	if (io ()->add_port ("", this, t) != 0) {
		VelmorMessageDialog msg (_("It is not possible to add a port here."));
		msg.set_title (_("Cannot add port"));
		msg.run ();
	}
}

void
IOButton::edit_configuration (std::weak_ptr<Route> wr)
{
	std::shared_ptr<Route> r = wr.lock ();
	if (!acts_on (r) || !_route_ui) {
		return;
	}
	if (_input) {
		_route_ui->edit_input_configuration ();
	} else {
		_route_ui->edit_output_configuration ();
	}
}
