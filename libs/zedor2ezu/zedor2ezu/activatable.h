#pragma once

#include <glibmm/refptr.h>
#include <gtkmm/action.h>

namespace Zedor2ezu {

/** A widget that can follow and trigger a `Gtk::Action` (its related action). */
class Activatable
{
public:
	virtual ~Activatable() {}

	virtual void set_related_action(Glib::RefPtr<Gtk::Action> a) { _action = a; }
	Glib::RefPtr<Gtk::Action> get_related_action() const { return _action; }

protected:
	Glib::RefPtr<Gtk::Action> _action;
};

} // namespace Zedor2ezu
