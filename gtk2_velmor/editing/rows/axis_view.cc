/*
 * Keeps each view's GUI properties in step between a per-view cache and the shared GUI object
 * state, and builds visibility, label and selection handling on top. Reads fill the cache on first
 * use; writes and removals go to both places at once.
 */
#include "config/gui_object_state.h"
#include "config/ui_config.h"

#include "app/ui/velmor_ui.h"

#include "editing/rows/axis_view.h"

AxisView::AxisView ()
	: inactive_table (1, 1)
{
	name_label.set_ellipsize (Pango::ELLIPSIZE_END);
}

AxisView::~AxisView ()
{
}

GUIObjectState&
AxisView::gui_object_state ()
{
	if (VELMOR_UI::theVelmorUI && VELMOR_UI::theVelmorUI->gui_object_state_object ()) {
		return *VELMOR_UI::theVelmorUI->gui_object_state_object ();
	}
	// Made on first use and then shared by all views, so properties set without a program can
	// still be read back.
	static GUIObjectState own;
	return own;
}

std::string
AxisView::gui_property (std::string const& property_name) const
{
	std::map<std::string, std::string>::const_iterator i = property_hashtable.find (property_name);
	if (i != property_hashtable.end ()) {
		return i->second;
	}
	const std::string rv = gui_object_state ().get_string (state_id (), property_name);
	// Unset properties are cached too, as empty strings. A change made directly in the GUI object
	// state therefore stays unseen until clear_property_cache.
	property_hashtable[property_name] = rv;
	return rv;
}

bool
AxisView::get_gui_property (std::string const& property_name, std::string& value) const
{
	const std::string v = gui_property (property_name);
	if (v.empty ()) {
		return false;
	}
	value = v;
	return true;
}

void
AxisView::set_gui_property (std::string const& property_name, std::string const& value)
{
	property_hashtable[property_name] = value;
	gui_object_state ().set_property (state_id (), property_name, value);
}

void
AxisView::remove_gui_property (std::string const& property_name)
{
	property_hashtable.erase (property_name);
	gui_object_state ().remove_property (state_id (), property_name);
}

void
AxisView::drop_gui_properties ()
{
	gui_object_state ().remove_node (state_id ());
	property_hashtable.clear ();
}

void
AxisView::set_name_ellipsize_mode ()
{
	Pango::EllipsizeMode m;
	switch (UIConfiguration::instance ().get_time_axis_name_ellipsize_mode ()) {
	case -1:
		m = Pango::ELLIPSIZE_START;
		break;
	case 1:
		m = Pango::ELLIPSIZE_END;
		break;
	default:
		m = Pango::ELLIPSIZE_MIDDLE;
		break;
	}
	name_label.set_ellipsize (m);
	inactive_label.set_ellipsize (m);
}

bool
AxisView::marked_for_display () const
{
	std::string const v = gui_property ("visible");
	bool yn = true;
	if (!v.empty ()) {
		ZELT::string_to_bool (v, yn);
	}
	return yn;
}

bool
AxisView::set_marked_for_display (bool yn)
{
	std::string const v = gui_property ("visible");
	bool was = true;
	/* unset or unreadable: written, as a change */
	if (v.empty () || !ZELT::string_to_bool (v, was) || was != yn) {
		set_gui_property ("visible", yn);
		return true;
	}
	return false;
}

void
AxisView::set_selected (bool yn)
{
	// The base is called only on a real change, so setting the same state twice has no further
	// effect.
	if (selected () == yn) {
		return;
	}
	Selectable::set_selected (yn);
}
