/*
 * Wraps one patch selector widget in a dialog, and passes showing and hiding on to it so that it
 * listens and auditions only while the dialog is up. A name change of the route comes in through
 * PropertyChanged and rewrites the title.
 */
#include "zelt/compose.h"
#include "zelt/event_loop.h"

#include "velmor/mixer/route.h"
#include "velmor/session/session_object.h"

#include "text/i18n.h"
#include "strips/route/patch_change_grid_dialog.h"

PatchChangeGridDialog::PatchChangeGridDialog (std::shared_ptr<VELMOR::Route> r)
	: VelmorDialog (ZELT::string_compose (_("Select Patch for \"%1\""), r->name ()), false, false)
	, w (r)
{
	// The slot is stored in the route's own signal; a shared pointer in it would make the route
	// keep itself alive.
	std::weak_ptr<VELMOR::Route> wr (r);
	r->PropertyChanged.connect (_route_connection, ZELT::invalidator (*this),
	                            [this, wr] (ZELT::PropertyChange const& what) { route_property_changed (what, wr); },
	                            ZELT::EventLoop::get_event_loop_for_thread ());
	get_vbox ()->add (w);
	w.show ();
}

PatchChangeGridDialog::~PatchChangeGridDialog ()
{
}

void
PatchChangeGridDialog::on_show ()
{
	// Does nothing while w is still visible from the constructor. After a hide it runs the
	// widget's on_show, which starts again at channel 1.
	w.show ();
	VelmorDialog::on_show ();
}

void
PatchChangeGridDialog::on_hide ()
{
	// GTK does not hide the children of a hidden window, so without this the widget's on_hide
	// would not run and an audition would play on.
	w.hide ();
	VelmorDialog::on_hide ();
}

void
PatchChangeGridDialog::route_property_changed (ZELT::PropertyChange const& what, std::weak_ptr<VELMOR::Route> wr)
{
	std::shared_ptr<VELMOR::Route> r = wr.lock ();
	if (r && what.contains (VELMOR::Properties::name)) {
		set_title (ZELT::string_compose (_("Select Patch for \"%1\""), r->name ()));
	}
}
