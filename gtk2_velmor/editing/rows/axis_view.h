#pragma once

/* The base of every editor row and of the strips beside them: the name and
 * inactive labels, the selected flag, and per-object GUI properties (kept
 * in the program's GUI object state under the view's state id, read
 * through a cache; an unset property reads as an empty string). */

#include <map>
#include <memory>
#include <string>

#include <gtkmm/label.h>
#include <gtkmm/table.h>

#include "zelt/signals.h"
#include "zelt/string_convert.h"

#include "velmor/session/session_handle.h"

#include "config/selectable.h"

namespace VELMOR {
class AutomationControl;
class Stripable;
}

class GUIObjectState;

/* Derived by the timeline rows (`TimeAxisView`) and the mixer's strips
 * (`RouteUI` users, VCA strips), so that the selection, the group tabs and
 * the GUI state handle both alike. GUI thread only. It owns its labels and
 * a cache of its properties; the properties themselves live in the
 * program's GUI object state. */
class AxisView : public virtual Selectable, public virtual VELMOR::SessionHandlePtr, public virtual sigc::trackable
{
public:
	AxisView ();
	~AxisView () override;

	/* the shown name (a route's, a lane's) */
	virtual std::string name () const = 0;
	/* the key of this view's node in the GUI object state; it must stay
	 * the same across sessions for the properties to come back */
	virtual std::string state_id () const = 0;
	/* the "visible" property (shown when unset); setting returns true
	 * when it changed or was unset, so that callers redisplay only then */
	virtual bool marked_for_display () const;
	virtual bool set_marked_for_display (bool);
	/* the route or VCA shown, null for views of none (automation lanes
	 * answer with their route's) */
	virtual std::shared_ptr<VELMOR::Stripable> stripable () const = 0;
	/* the control an automation view shows; null for the others */
	virtual std::shared_ptr<VELMOR::AutomationControl> control () const { return std::shared_ptr<VELMOR::AutomationControl> (); }
	/* RGBA; the stripable's colour where there is one */
	virtual uint32_t color () const { return 0x808080ff; }

	/* read through the cache; an unset property is an empty string */
	std::string gui_property (std::string const& property_name) const;
	/* false (and `value` untouched) when the property is not set */
	bool get_gui_property (std::string const& property_name, std::string& value) const;
	template <typename T>
	bool get_gui_property (std::string const& property_name, T& value) const
	{
		std::string str = gui_property (property_name);
		return !str.empty () && ZELT::string_to (str, value);
	}
	/* written to the cache and to the GUI object state at once */
	void set_gui_property (std::string const& property_name, std::string const& value);
	template <typename T>
	void set_gui_property (std::string const& property_name, T const& value)
	{
		set_gui_property (property_name, ZELT::to_string (value));
	}
	/* forgets one property, in the cache and in the GUI object state */
	void remove_gui_property (std::string const& property_name);
	/* drops this view's whole node (its route went for good) */
	void drop_gui_properties ();
	/* both labels ellipsize their text as "time-axis-name-ellipsize-mode"
	 * says: -1 at the start, 1 at the end, anything else in the middle */
	void set_name_ellipsize_mode ();

	void set_selected (bool yn) override;

	/* The state every view stores its properties in: the program's, or one
	 * of its own where there is no program (tests, benchmarks). */
	static GUIObjectState& gui_object_state ();

	Gtk::Label name_label;
	Gtk::Label inactive_label;
	Gtk::Table inactive_table;

	/* emitted by a view the user hid, for the lists that show it */
	ZELT::Signal<void ()> Hidden;

	/* forgets the properties read so far (the state changed under them) */
	void clear_property_cache () { property_hashtable.clear (); }

protected:
	mutable std::map<std::string, std::string> property_hashtable;
};
