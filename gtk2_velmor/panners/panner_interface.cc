#include "panners/panner_interface.h"

#include "zelt/controllable.h"

#include "zedor2ezu/keyboard.h"

#include "velmor/mixer/panner.h"
#include "velmor/mixer/panner_shell.h"

#include "config/gui_loop.h"
#include "config/ui_config.h"
#include "config/utils.h"
#include "panners/panner_editor.h"

using Zedor2ezu::Keyboard;

PannerInterface::PannerInterface (std::shared_ptr<VELMOR::PannerShell> shell)
	: _panner_shell (shell)
	, _panner (shell->panner ())
	, _tooltip (this)
	, _send_mode (false)
	, _sensitive (true)
	, _editor (nullptr)
{
	set_can_focus (true);
	add_events (Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::KEY_PRESS_MASK
	            | Gdk::KEY_RELEASE_MASK | Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::SCROLL_MASK);

	_panner_shell->Changed.connect (_shell_connections, ZELT::invalidator (*this), [this] () { bypass_handler (); }, gui_loop ());
	_color_connection = UIConfiguration::instance ().ColorsChanged.connect (sigc::mem_fun (*this, &PannerInterface::color_handler));
}

PannerInterface::~PannerInterface ()
{
	_color_connection.disconnect ();
	delete _editor;
	/* the editor (if the user keeps one) and other listeners let go of us now */
	drop_references ();
}

bool
PannerInterface::ends_with (std::string const& s, std::string const& tail)
{
	return s.size () >= tail.size () && s.compare (s.size () - tail.size (), tail.size (), tail) == 0;
}

bool
PannerInterface::bypassed () const
{
	return _panner_shell->bypassed ();
}

void
PannerInterface::start_drag ()
{
	_drag_active = true;
	_tooltip.target_start_drag ();
}

void
PannerInterface::end_drag ()
{
	_drag_active = false;
	_tooltip.target_stop_drag ();
	_detent_travel = 0;
	_in_detent = false;
}

double
PannerInterface::step_for (guint state)
{
	return Zedor2ezu::Keyboard::modifier_state_contains (state, Zedor2ezu::Keyboard::PrimaryModifier) ? 1.0 / 180.0 : 1.0 / 36.0;
}

bool
PannerInterface::linked () const
{
	return _panner_shell->is_send () && _panner_shell->is_linked_to_route ();
}

void
PannerInterface::bypass_handler ()
{
	/* bypassing changes what the tooltip says as well as the drawing */
	set_tooltip ();
	queue_draw ();
}

void
PannerInterface::color_handler ()
{
	reload_colors ();
	queue_draw ();
}

bool
PannerInterface::on_enter_notify_event (GdkEventCrossing*)
{
	grab_focus ();
	Keyboard::magic_widget_grab_focus ();
	std::weak_ptr<ZELT::Controllable> c = get_controllable ();
	if (c.lock ()) {
		ZELT::Controllable::GUIFocusChanged (c);
	}
	return false;
}

bool
PannerInterface::on_leave_notify_event (GdkEventCrossing*)
{
	Keyboard::magic_widget_drop_focus ();
	if (get_controllable ().lock ()) {
		ZELT::Controllable::GUIFocusChanged (std::weak_ptr<ZELT::Controllable> ());
	}
	return false;
}

bool
PannerInterface::on_key_release_event (GdkEventKey*)
{
	return false;
}

bool
PannerInterface::on_button_press_event (GdkEventButton* ev)
{
	if (Keyboard::is_edit_event (ev)) {
		edit ();
		return true;
	}
	return false;
}

bool
PannerInterface::on_button_release_event (GdkEventButton* ev)
{
	return Keyboard::is_edit_event (ev);
}

void
PannerInterface::edit ()
{
	delete _editor;
	_editor = editor ();
	_editor->show ();
}

void
PannerInterface::end_edit ()
{
	delete _editor;
	_editor = nullptr;
}

void
PannerInterface::value_change ()
{
	set_tooltip ();
	queue_draw ();
}

void
PannerInterface::set_sensitive (bool yn)
{
	if (yn == _sensitive) {
		return;
	}
	_sensitive = yn;
	if (!yn) {
		end_edit ();
	}
	queue_draw ();
}

void
PannerInterface::set_send_drawing_mode (bool yn)
{
	if (yn != _send_mode) {
		_send_mode = yn;
		queue_draw ();
	}
}

Pango::AttrList&
PannerInterface::value_font_attributes ()
{
	static Pango::AttrList attrs = [] () {
		Pango::AttrList a;
		Pango::FontDescription font = VELMOR_UI_UTILS::sanitized_font (UIConfiguration::instance ().get_small_bold_monospace_font_name ());
		Pango::Attribute fa = Pango::Attribute::create_attr_font_desc (font);
		a.insert (fa);
		return a;
	}();
	return attrs;
}
