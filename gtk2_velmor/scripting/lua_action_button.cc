/*
 * Shows a Gtk::Action's state on a button that itself stays sensitive. set_related_action()
 * listens to the action's sensitivity, and action_sensitivity_shown() copies it into the
 * Insensitive bit of the visual state. render() leaves the drawing to VelmorButton while the icon
 * slot is negative; otherwise it has the body drawn without text and lets LuaInstance paint that
 * slot's icon in the middle.
 */
#include <algorithm>
#include <cmath>

#include "scripting/lua_action_button.h"
#include "scripting/luainstance.h"

LuaActionButton::LuaActionButton ()
	: _icon_slot (-1)
{
}

void
LuaActionButton::set_related_action (Glib::RefPtr<Gtk::Action> a)
{
	VelmorButton::set_related_action (a);
	if (!a) {
		return;
	}
	/* an empty slot's action is insensitive: the button only looks so */
	_action_sensitive.disconnect ();
	_action_sensitive = a->property_sensitive ().signal_changed ().connect (sigc::mem_fun (*this, &LuaActionButton::action_sensitivity_shown));
	set_sensitive (true);
	action_sensitivity_shown ();
}

void
LuaActionButton::action_sensitivity_shown ()
{
	Glib::RefPtr<Gtk::Action> a = get_related_action ();
	if (!a) {
		return;
	}
	const int vs = (int) visual_state ();
	set_visual_state (Zedor2ezu::VisualState (a->is_sensitive () ? (vs & ~Zedor2ezu::Insensitive) : (vs | Zedor2ezu::Insensitive)));
}

void
LuaActionButton::set_icon_slot (int slot)
{
	if (slot == _icon_slot) {
		return;
	}
	_icon_slot = slot;
	set_dirty ();
}

void
LuaActionButton::render (Cairo::RefPtr<Cairo::Context> const& cr, cairo_rectangle_t* area)
{
	if (_icon_slot < 0) {
		VelmorButton::render (cr, area);
		return;
	}
	/* the body as usual, the painter's icon in place of the text */
	std::string text;
	text.swap (_text);
	VelmorButton::render (cr, area);
	text.swap (_text);

	const double w = get_width ();
	const double h = get_height ();
	// Leaves 2 pixels free on each side of the shorter edge: a 30 by 20 button gets a 16 pixel
	// icon, moved by 7 and 2.
	const int isz = (int) std::floor (std::max (0.0, std::min (w, h) - 4));
	if (isz <= 0) {
		return;
	}
	const bool active = _active_state != Zedor2ezu::Off;
	cr->save ();
	cr->translate (std::round ((w - isz) / 2), std::round ((h - isz) / 2));
	cr->rectangle (0, 0, isz, isz);
	cr->clip ();
	LuaInstance::render_action_icon (cr->cobj (), isz, isz, active ? _text_active : _text_inactive, (void*) (intptr_t) _icon_slot);
	cr->restore ();
}
