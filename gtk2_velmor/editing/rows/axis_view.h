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

#include "editing/context/selectable.h"

namespace VELMOR {
class AutomationControl;
class Stripable;
}

class GUIObjectState;

class AxisView : public virtual Selectable, public virtual VELMOR::SessionHandlePtr, public virtual sigc::trackable
{
public:
	AxisView ();
	~AxisView () override;

	virtual std::string name () const = 0;
	virtual std::string state_id () const = 0;
	virtual bool marked_for_display () const;
	virtual bool set_marked_for_display (bool);
	virtual std::shared_ptr<VELMOR::Stripable> stripable () const = 0;
	virtual std::shared_ptr<VELMOR::AutomationControl> control () const { return std::shared_ptr<VELMOR::AutomationControl> (); }
	virtual uint32_t color () const { return 0x808080ff; }

	std::string gui_property (std::string const& property_name) const;
	bool get_gui_property (std::string const& property_name, std::string& value) const;
	template <typename T>
	bool get_gui_property (std::string const& property_name, T& value) const
	{
		std::string str = gui_property (property_name);
		return !str.empty () && ZELT::string_to (str, value);
	}
	void set_gui_property (std::string const& property_name, std::string const& value);
	template <typename T>
	void set_gui_property (std::string const& property_name, T const& value)
	{
		set_gui_property (property_name, ZELT::to_string (value));
	}
	void cleanup_gui_properties ();

	void set_selected (bool yn) override;

	/* The state every view stores its properties in: the program's, or one
	 * of its own where there is no program (tests, benchmarks). */
	static GUIObjectState& gui_object_state ();

	Gtk::Label name_label;
	Gtk::Label inactive_label;
	Gtk::Table inactive_table;

	ZELT::Signal<void ()> Hidden;

	/* forgets the properties read so far (the state changed under them) */
	void clear_property_cache () { property_hashtable.clear (); }

protected:
	mutable std::map<std::string, std::string> property_hashtable;
};
