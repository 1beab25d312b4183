#pragma once

/* A button of the application bar that runs an action script's slot. It
 * follows the slot's action (label, tooltip, click) but stays sensitive while
 * the slot is empty, shown greyed only, so that a right click can still
 * assign a script to it. A slot whose script has an icon is drawn with the
 * script's icon painter instead of its text. */

#include "widgets/velmor_button.h"

// Held by the application bar, one per action slot; GUI thread only. A left
// click on a set slot runs its script; a right click, or a left click on an
// empty slot, offers to set one (with the tertiary modifier, the slot is
// emptied).
class LuaActionButton : public VelmorWidgets::VelmorButton
{
public:
	LuaActionButton ();

	void set_related_action (Glib::RefPtr<Gtk::Action>) override;
	/* the slot whose icon painter draws the button, or -1 for its text */
	void set_icon_slot (int slot);
	int icon_slot () const { return _icon_slot; }

	void render (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t*) override;

private:
	int _icon_slot;
	void action_sensitivity_shown ();
};
