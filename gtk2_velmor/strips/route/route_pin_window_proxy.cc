#include "strips/route/route_pin_window_proxy.h"

#include "velmor/mixer/route.h"

#include "zedor2ezu/gtk_ui.h"

#include "windows/velmor_window.h"
#include "plugins/pins/plugin_pin_dialog.h"
#include "strips/route/route_gui_slots.h"

RoutePinWindowProxy::RoutePinWindowProxy (std::string const& name, std::shared_ptr<VELMOR::Route> r)
	: WM::ProxyBase (name, std::string ())
	, _route (r)
	, _route_id (r->id ())
{
	/* Heard where it is emitted: the proxy holds the route weakly, and a call
	 * queued for later would be dropped once the route is gone. From another
	 * thread the work still goes to the GUI thread. */
	r->DropReferences.connect_same_thread (_going_away_connection, [this] () {
		Zedor2ezu::UI* ui = Zedor2ezu::UI::instance ();
		if (!ui || ui->caller_is_ui_thread ()) {
			route_going_away ();
		} else {
			ui->call_slot (ZELT::MISSING_INVALIDATOR, [this] () { route_going_away (); });
		}
	});
}

RoutePinWindowProxy::~RoutePinWindowProxy ()
{
	/* the base would delete the window: it is deleted by route_going_away */
	_window = 0;
	_going_away_connection.disconnect ();
}

Gtk::Window*
RoutePinWindowProxy::get (bool create)
{
	std::shared_ptr<VELMOR::Route> r = _route.lock ();
	if (!r) {
		return 0;
	}
	if (!_window && create) {
		PluginPinDialog* d = new PluginPinDialog (r);
		d->set_session (_session);
		_window = d;
		_window->show_all ();
	}
	return _window;
}

VELMOR::SessionHandlePtr*
RoutePinWindowProxy::session_handle ()
{
	return dynamic_cast<VelmorWindow*> (_window);
}

void
RoutePinWindowProxy::route_going_away ()
{
	delete _window;
	_window = 0;
	WM::Manager::instance ().remove (this);
	_going_away_connection.disconnect ();
	RouteGuiSlots& slots = route_gui_slots (_route_id);
	if (slots.pinmgr_proxy == this) {
		slots.pinmgr_proxy = 0;
	}
	delete this;
}
