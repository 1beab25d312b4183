/*
 * Shows a markup text in a popup window below a target widget and can keep it up during a drag.
 * Entering the target starts a timer whose end calls show(); leaving cancels the timer and hides
 * the tip unless a drag is on. For a draggable target a left press shows the tip at once and the
 * release hides it. The window is built on the first show and then reused, so text and font are
 * kept in members until a label exists.
 */
#include "zedor2ezu/persistent_tooltip.h"

#include <glibmm/main.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

namespace Zedor2ezu {

bool PersistentTooltip::_tooltips_enabled = true;
unsigned int PersistentTooltip::_tooltip_timeout = 500;

PersistentTooltip::PersistentTooltip(Gtk::Widget* target, bool draggable, int margin_y)
	: _target(target)
	, _window(nullptr)
	, _label(nullptr)
	, _draggable(draggable)
	, _maybe_dragging(false)
	, _align_to_center(true)
	, _margin_y(margin_y)
{
	if (!_target) {
		return;
	}
	_target->add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
	// Connected to run before the widget's own handlers, which could otherwise stop the event from
	// getting here.
	_target->signal_enter_notify_event().connect(sigc::mem_fun(*this, &PersistentTooltip::enter), false);
	_target->signal_leave_notify_event().connect(sigc::mem_fun(*this, &PersistentTooltip::leave), false);
	_target->signal_button_press_event().connect(sigc::mem_fun(*this, &PersistentTooltip::press), false);
	_target->signal_button_release_event().connect(sigc::mem_fun(*this, &PersistentTooltip::release), false);
	_target->signal_hide().connect(sigc::mem_fun(*this, &PersistentTooltip::hide));
}

PersistentTooltip::~PersistentTooltip()
{
	_timeout.disconnect();
	delete _window;
}

void
PersistentTooltip::set_tooltips_enabled(bool yn)
{
	_tooltips_enabled = yn;
}

bool
PersistentTooltip::enter(GdkEventCrossing*)
{
	// Restarts the delay on re-entry, so two timers do not run side by side.
	_timeout.disconnect();
	if (_tooltips_enabled && !_tip.empty()) {
		_timeout = Glib::signal_timeout().connect(sigc::mem_fun(*this, &PersistentTooltip::timeout), _tooltip_timeout);
	}
	return false;
}

bool
PersistentTooltip::timeout()
{
	show();
	// Returning false ends the timer after one run.
	return false;
}

bool
PersistentTooltip::leave(GdkEventCrossing*)
{
	_timeout.disconnect();
	if (!dragging()) {
		hide();
	}
	return false;
}

bool
PersistentTooltip::press(GdkEventButton* ev)
{
	if (ev->type == GDK_BUTTON_PRESS && ev->button == 1) {
		if (_draggable) {
			_maybe_dragging = true;
			_timeout.disconnect();
			show();
		} else {
			hide();
		}
	}
	return false;
}

bool
PersistentTooltip::release(GdkEventButton* ev)
{
	if (ev->button == 1 && _maybe_dragging) {
		_maybe_dragging = false;
		hide();
	}
	return false;
}

bool
PersistentTooltip::tooltip_shown() const
{
	return _window && _window->get_visible();
}

void
PersistentTooltip::show()
{
	// An unrealized target has no window whose position could be read below.
	if (_tip.empty() || !_tooltips_enabled || !_target || !_target->get_realized()) {
		return;
	}
	if (!_window) {
		_window = new Gtk::Window(Gtk::WINDOW_POPUP);
		_window->set_name("ContrastingPopup");
		_window->set_position(Gtk::WIN_POS_MOUSE);
		_window->set_decorated(false);
		_label = Gtk::manage(new Gtk::Label);
		_label->set_use_markup(true);
		_window->set_border_width(6);
		_window->add(*_label);
		_label->show();
		Gtk::Window* top = dynamic_cast<Gtk::Window*>(_target->get_toplevel());
		if (top) {
			_window->set_transient_for(*top);
		}
	}
	_label->set_markup(_tip);
	if (!_font.get_family().empty()) {
		_label->modify_font(_font);
	}

	int rx, ry;
	_target->get_window()->get_origin(rx, ry);
	Gtk::Allocation const a = _target->get_allocation();
	// A widget without its own window reports the origin of its parent's, so its offset is added.
	// With origin (100, 50), an allocation of 80 by 24 at (20, 10), a tip 60 wide and a margin of
	// 5, the tip goes to x = 120 + 10 = 130 and y = 60 + 24 + 5 = 89.
	if (!_target->get_has_window()) {
		rx += a.get_x();
		ry += a.get_y();
	}
	Gtk::Requisition const r = _window->size_request();
	int x = _align_to_center ? rx + (a.get_width() - r.width) / 2 : rx;
	int const y = ry + a.get_height() + _margin_y;
	Glib::RefPtr<Gdk::Screen> screen = _target->get_screen();
	if (screen) {
		// The lower bound is applied last, so a tip wider than the screen starts at 0.
		x = std::max(0, std::min(x, screen->get_width() - r.width));
	}
	_window->move(x, y);
	_window->present();
}

void
PersistentTooltip::hide()
{
	// Without this a pending timer could bring the tip back after it was hidden.
	_timeout.disconnect();
	if (_window) {
		_window->hide();
	}
}

void
PersistentTooltip::set_tip(std::string const& text)
{
	_tip = text;
	if (_label) {
		_label->set_markup(_tip);
	}
	if (_tip.empty()) {
		hide();
	}
}

void
PersistentTooltip::set_font(Pango::FontDescription const& font)
{
	_font = font;
	if (_label) {
		_label->modify_font(_font);
	}
}

void
PersistentTooltip::set_center_alignment(bool yn)
{
	_align_to_center = yn;
}

void
PersistentTooltip::target_destroyed()
{
	_target = nullptr;
}

} // namespace Zedor2ezu
