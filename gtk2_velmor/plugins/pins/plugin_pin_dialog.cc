/*
 * Fills a window with pin editors: either the one of a plug-in insert, or a scrolled column that
 * follows a route's processors. Engine signals arrive through the GUI loop and lead to a new
 * title, a rebuilt column or, when the route goes, an empty window. Rebuilding and emptying delete
 * editors, so while an editor is reporting they are only noted in flags, and the editor's done
 * signal then schedules an idle call that carries them out. The editors are owned by the list here
 * and merely packed in the boxes, so they are unpacked before the list is cleared.
 */
#include "plugins/pins/plugin_pin_dialog.h"

#include <algorithm>

#include <glibmm/main.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>

#include "zelt/compose.h"

#include "velmor/mixer/route.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/session/session_object.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "plugins/pins/plugin_pin_widget.h"

using namespace VELMOR;

namespace {
/* the most the window asks for of the column's height */
const int max_column_height = 598;

std::string
pin_title (std::string const& name)
{
	return ZELT::string_compose (_("Pin Configuration: %1"), name);
}
}

PluginPinDialog::PluginPinDialog (std::shared_ptr<PluginInsert> pi)
	: VelmorWindow (pin_title (pi->name ()))
	, _pi (pi)
{
	std::shared_ptr<PluginPinWidget> w (new PluginPinWidget (pi));
	_editors.push_back (w);
	add (*w);
	w->show ();
	/* a window of its own, not one that stays over the editor */
	unset_transient_for ();
	pi->PropertyChanged.connect (_connections, ZELT::invalidator (*this), [this] (ZELT::PropertyChange const& pc) { property_changed (pc); }, gui_loop ());
}

PluginPinDialog::PluginPinDialog (std::shared_ptr<Route> r)
	: VelmorWindow (pin_title (r->name ()))
	, _route (r)
{
	_column = new_column ();
	_scroller = Gtk::manage (new Gtk::ScrolledWindow);
	_scroller->set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	_scroller->set_shadow_type (Gtk::SHADOW_NONE);
	_scroller->show ();
	_column->show ();
	_scroller->add (*_column);
	add (*_scroller);

	r->foreach_processor ([this] (std::weak_ptr<Processor> p) { add_processor (p); });

	r->processors_changed.connect (_connections, ZELT::invalidator (*this), [this] (RouteProcessorChange c) { route_processors_changed (c); }, gui_loop ());
	r->DropReferences.connect (_connections, ZELT::invalidator (*this), [this] () { going_away (); }, gui_loop ());
	r->PropertyChanged.connect (_connections, ZELT::invalidator (*this), [this] (ZELT::PropertyChange const& pc) { property_changed (pc); }, gui_loop ());
}

PluginPinDialog::~PluginPinDialog ()
{
	let_go ();
}

void
PluginPinDialog::drop_editors ()
{
	/* the editors go with their rows: what they are packed in lets go of them first */
	if (_scroller) {
		// The column is a managed widget and goes once it is taken out, so _column must not be
		// used again until rebuild sets a new one or going_away clears it.
		_scroller->remove ();
	} else {
		remove ();
	}
	_editors.clear ();
}

void
PluginPinDialog::let_go ()
{
	// The idle call and the signal connections go first, so that none of them calls into the
	// window while its editors are being removed.
	_pending_idle.disconnect ();
	_connections.drop_connections ();
	drop_editors ();
	_route.reset ();
	_pi.reset ();
}

void
PluginPinDialog::set_session (Session* s)
{
	SessionHandlePtr::set_session (s);
	if (!s) {
		return;
	}
	for (auto const& e : _editors) {
		e->set_session (s);
	}
}

Gtk::VBox*
PluginPinDialog::new_column ()
{
	Gtk::VBox* c = Gtk::manage (new Gtk::VBox (false, 0));
	c->signal_size_allocate ().connect (sigc::mem_fun (*this, &PluginPinDialog::map_height));
	return c;
}

void
PluginPinDialog::property_changed (ZELT::PropertyChange const& what)
{
	if (!what.contains (Properties::name)) {
		return;
	}
	// Each form of the window sets just one of the two pointers.
	if (_pi) {
		set_title (pin_title (_pi->name ()));
	} else if (_route) {
		set_title (pin_title (_route->name ()));
	}
}

void
PluginPinDialog::add_processor (std::weak_ptr<Processor> wp)
{
	std::shared_ptr<Processor> p = wp.lock ();
	if (!p || !p->display_to_user ()) {
		return;
	}
	std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (p);
	if (pi && !pi->is_channelstrip ()) {
		std::shared_ptr<PluginPinWidget> w (new PluginPinWidget (pi));
		_editors.push_back (w);
		// This signal is what gets a postponed rebuild going; without it the pending flags would
		// stay set with nothing to act on them.
		w->report_done ().connect (sigc::mem_fun (*this, &PluginPinDialog::schedule_pending));
		w->set_session (_session);
		_column->pack_start (*w, true, true, 0);
		w->show ();
		return;
	}
	Gtk::HBox* row = Gtk::manage (new Gtk::HBox (false, 0));
	row->pack_start (*Gtk::manage (new Gtk::HSeparator ()), true, true, 0);
	row->pack_start (*Gtk::manage (new Gtk::Label (p->display_name ())), true, true, 0);
	row->pack_start (*Gtk::manage (new Gtk::HSeparator ()), true, true, 0);
	_column->pack_start (*row, false, false, 0);
	row->show_all ();
}

void
PluginPinDialog::route_processors_changed (RouteProcessorChange c)
{
	if (!_route) {
		return;
	}
	/* neither changes what the window shows */
	if (c.type == RouteProcessorChange::PinMapChange) {
		return;
	}
	if (c.type == RouteProcessorChange::MeterPointChange && !c.meter_visibly_changed) {
		return;
	}
	// A rebuild now would delete the editor whose handler is still on the stack. Several changes
	// in that time end in a single rebuild.
	if (editor_reporting ()) {
		_rebuild_pending = true;
		return;
	}
	rebuild ();
}

bool
PluginPinDialog::editor_reporting () const
{
	return std::any_of (_editors.begin (), _editors.end (), [] (std::shared_ptr<PluginPinWidget> const& e) { return e->reporting (); });
}

void
PluginPinDialog::schedule_pending ()
{
	/* the editor's handler is still on its way out: act once it has returned */
	if ((_rebuild_pending || _going_pending) && !_pending_idle.connected ()) {
		_pending_idle = Glib::signal_idle ().connect (sigc::mem_fun (*this, &PluginPinDialog::run_pending));
	}
}

bool
PluginPinDialog::run_pending ()
{
	if (editor_reporting ()) {
		/* another warning came up meanwhile; its end schedules this again */
		return false;
	}
	// Going comes before rebuilding, since a column for a route that is leaving would be thrown
	// away at once.
	if (_going_pending) {
		going_away ();
	} else if (_rebuild_pending && _route) {
		rebuild ();
	}
	// False removes the idle source, so each scheduling runs this once.
	return false;
}

void
PluginPinDialog::rebuild ()
{
	_rebuild_pending = false;
	drop_editors ();
	// Lets map_height measure the new column, as it did the first one.
	_height_mapped = false;
	_column = new_column ();
	_scroller->add (*_column);
	_route->foreach_processor ([this] (std::weak_ptr<Processor> p) { add_processor (p); });
	_column->show ();
}

void
PluginPinDialog::going_away ()
{
	if (editor_reporting ()) {
		_going_pending = true;
		return;
	}
	_going_pending = false;
	_rebuild_pending = false;
	let_go ();
	/* the scrolled area goes with everything in it; the window stays */
	remove ();
	// Both were managed and are gone with the remove above; the null pointers make map_height and
	// rows return early and send drop_editors down its other branch.
	_scroller = nullptr;
	_column = nullptr;
}

void
PluginPinDialog::map_height (Gtk::Allocation&)
{
	if (_height_mapped || !_scroller || !_column) {
		return;
	}
	const int h = _column->get_allocation ().get_height ();
	// A column 300 high asks for 302, one 900 high for 600 and scrolls. The flag below keeps later
	// allocations, including the one this request causes, from asking again.
	_scroller->set_size_request (-1, std::min (h, max_column_height) + 2);
	_height_mapped = true;
}

std::vector<std::string>
PluginPinDialog::rows () const
{
	std::vector<std::string> v;
	if (!_column) {
		return v;
	}
	for (Gtk::Widget* w : _column->get_children ()) {
		if (PluginPinWidget* e = dynamic_cast<PluginPinWidget*> (w)) {
			std::shared_ptr<PluginInsert> pi = e->insert ();
			// The insert may be gone while its editor still stands; the row then has an empty
			// name.
			v.push_back ("pins: " + (pi ? pi->name () : std::string ()));
		} else if (Gtk::HBox* row = dynamic_cast<Gtk::HBox*> (w)) {
			for (Gtk::Widget* c : row->get_children ()) {
				if (Gtk::Label* l = dynamic_cast<Gtk::Label*> (c)) {
					v.push_back (l->get_text ());
				}
			}
		}
	}
	return v;
}
