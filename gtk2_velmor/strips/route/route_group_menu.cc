/*
 * Builds a pop-up menu for a list of routes and applies the group picked from it. build() keeps
 * the routes as weak pointers in _subject, and set_group() later goes through that same list, both
 * for the radio items and for a group just made in the dialog. _inhibit_group_selected blocks
 * set_group() while the items are being given their initial state. Groups are held in callbacks as
 * raw pointers, so they are looked up in the session's list before use.
 */
#include "strips/route/route_group_menu.h"

#include <gtkmm/menuitem.h>
#include <gtkmm/separatormenuitem.h>

#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"
#include "velmor/session/session.h"

#include "zedor2ezu/utils.h"

#include "text/i18n.h"
#include "utils/utils.h"
#include "dialogs/routes/route_group_dialog.h"

using namespace VELMOR;

RouteGroupMenu::RouteGroupMenu (Session* s, ZELT::PropertyList* plist)
	: SessionHandlePtr (s)
	, _menu (0)
	, _default_properties (plist)
	, _inhibit_group_selected (false)
{
}

RouteGroupMenu::~RouteGroupMenu ()
{
	// The menu must be off its widget before it is deleted.
	detach ();
	delete _menu;
	delete _default_properties;
}

void
RouteGroupMenu::detach ()
{
	if (_menu && _menu->gobj ()) {
		Zedor2ezu::detach_menu (*_menu);
	}
}

void
RouteGroupMenu::build (std::list<std::weak_ptr<Route>> const& s)
{
	// The caller may pass _subject itself, which then needs no copy.
	if (&s != &_subject) {
		_subject = s;
	}
	// Routes without a group put a null in the set. One route in group A and one in none give two
	// entries, so the items become inconsistent and "Edit Group..." is left out.
	std::set<RouteGroup*> groups;
	for (auto const& w : _subject) {
		if (std::shared_ptr<Route> r = w.lock ()) {
			groups.insert (r->route_group ());
		}
	}

	// set_active() below activates items, which would otherwise regroup the routes just by
	// building the menu.
	_inhibit_group_selected = true;
	delete _menu;
	_menu = new Gtk::Menu;
	_menu->set_name ("VelmorContextMenu");

	Gtk::MenuItem* n = Gtk::manage (new Gtk::MenuItem (_("New Group...")));
	n->signal_activate ().connect (sigc::mem_fun (*this, &RouteGroupMenu::new_group));
	_menu->append (*n);
	if (groups.size () == 1 && *groups.begin ()) {
		RouteGroup* g = *groups.begin ();
		Gtk::MenuItem* e = Gtk::manage (new Gtk::MenuItem (_("Edit Group...")));
		e->signal_activate ().connect ([this, g] () { edit_group (g); });
		_menu->append (*e);
	}
	_menu->append (*Gtk::manage (new Gtk::SeparatorMenuItem));

	// One radio group is handed on to add_item(), so "No Group" and the session's groups exclude
	// each other.
	Gtk::RadioMenuItem::Group radio;
	Gtk::RadioMenuItem* none = Gtk::manage (new Gtk::RadioMenuItem (radio, _("No Group")));
	none->signal_activate ().connect ([this, none] () { set_group (none, 0); });
	_menu->append (*none);
	if (groups.size () == 1 && *groups.begin () == 0) {
		none->set_active (true);
	} else if (groups.size () > 1) {
		none->set_inconsistent (true);
	}
	if (_session) {
		for (RouteGroup* g : _session->route_groups ()) {
			add_item (g, groups, &radio);
		}
	}
	_menu->show_all ();
	_inhibit_group_selected = false;
}

void
RouteGroupMenu::add_item (RouteGroup* g, std::set<RouteGroup*> const& groups, Gtk::RadioMenuItem::Group* radio)
{
	Gtk::RadioMenuItem* i = Gtk::manage (new Gtk::RadioMenuItem (*radio, g->name ()));
	Session* s = _session;
	i->signal_activate ().connect ([this, i, g, s] () {
		/* the group may have gone since the menu was built */
		auto const& all = s->route_groups ();
		// A radio item is also activated when it loses its check, hence the get_active() test. The
		// search compares pointers and never reads through g, which may be gone.
		if (i->get_active () && std::find (all.begin (), all.end (), g) != all.end ()) {
			set_group (i, g);
		}
	});
	if (groups.size () == 1 && *groups.begin () == g) {
		i->set_active (true);
	} else if (groups.size () > 1) {
		i->set_inconsistent (true);
	}
	_menu->append (*i);
}

void
RouteGroupMenu::set_group (Gtk::RadioMenuItem* item, RouteGroup* group)
{
	if (_inhibit_group_selected) {
		return;
	}
	// A null item means the call comes from elsewhere than a radio item, as after the new group
	// dialog, and skips this test.
	if (item && !item->get_active ()) {
		return;
	}
	for (auto const& w : _subject) {
		std::shared_ptr<Route> r = w.lock ();
		// Expired routes are passed over, and those already where they should be are not added or
		// removed again.
		if (!r || r->route_group () == group) {
			continue;
		}
		if (!group) {
			if (RouteGroup* old = r->route_group ()) {
				old->remove (r);
			}
		} else {
			group->add (r);
		}
	}
}

void
RouteGroupMenu::new_group ()
{
	if (!_session) {
		return;
	}
	/* not part of the session until the dialog's OK */
	RouteGroup* g = new RouteGroup (*_session, "");
	RouteGroupDialog* d = new RouteGroupDialog (g, true);
	// The callback uses this object, which must therefore outlive the dialog.
	d->signal_response ().connect ([this, d] (int r) { new_group_dialog_finished (r, d); });
	d->present ();
}

void
RouteGroupMenu::new_group_dialog_finished (int r, RouteGroupDialog* d)
{
	// A response that arrives after the dialog has finished must not add or delete the group a
	// second time.
	if (d->finished ()) {
		return;
	}
	if (r == Gtk::RESPONSE_OK) {
		/* two groups of one name could not be told apart: the dialog
		 * stays open with the name restored */
		if (!d->name_check ()) {
			d->present ();
			return;
		}
		// The group joins the session before the routes join the group. The routes are those of
		// the latest build().
		_session->add_route_group (d->group ());
		set_group (0, d->group ());
		d->finish ();
	} else {
		/* never the session's; the dialog lets go of it first */
		RouteGroup* g = d->group ();
		d->finish ();
		delete g;
	}
}

void
RouteGroupMenu::edit_group (RouteGroup* g)
{
	if (!_session) {
		return;
	}
	auto const& all = _session->route_groups ();
	// The menu item kept only a pointer, so a group removed since the menu was built is ignored
	// here.
	if (std::find (all.begin (), all.end (), g) == all.end ()) {
		return;
	}
	RouteGroupDialog* d = new RouteGroupDialog (g, false);
	// Any response closes the dialog; there is no group to add or delete as there is for a new
	// one.
	d->signal_response ().connect ([d] (int) { d->finish (); });
	d->present ();
}
