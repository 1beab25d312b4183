/*
 * Shows the current mode of a control as a word and lets the user pick another from a popup menu.
 * A press builds the menu, the chosen item calls set_mode(), and the displayed word follows when
 * the control's change signal comes back through the GUI loop. The key of a mode string is the
 * very value written to the control, so keys and control values must agree. The automation variant
 * binds to an automation list's state instead, and the legends reuse the binding but ignore the
 * mouse and draw plain text.
 */
#include "strips/console/praxel_mode_selector.h"

#include <cmath>
#include <iostream>

#include <gtkmm/menuitem.h>
#include <pangomm/layout.h>

#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"
#include "velmor/mixer/core_selection.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"
#include "velmor/session/session.h"

#include "canvas/canvas.h"
#include "zedor2ezu/colors.h"
#include "zedor2ezu/keyboard.h"
#include "zedor2ezu/utils.h"

#include "event_loop/gui_loop.h"
#include "config/ui_config.h"

using namespace VELMOR;
using Zedor2ezu::Keyboard;

namespace {

int
floor_mode (double v)
{
	return (int) floorf ((float) (v + 0.1));
}

} // namespace

// 999 stands for no mode read yet; mode_word() shows it as "?" unless a string has that key.
PraxelModeSelector::PraxelModeSelector (VelmorCanvas::Item* parent, GroupTest test)
	: PraxelWidget (parent)
	, _color_name ("praxel drive knob")
	, _group_test (test)
	, _mode_menu (0)
	, _mode (999)
	, _apply_to_all (false)
{
	_event_connection = Event.connect (sigc::mem_fun (*this, &PraxelModeSelector::click_handler));
}

PraxelModeSelector::~PraxelModeSelector ()
{
	delete _mode_menu;
}

// Numbers the strings from 0 in list order, for controls whose modes are consecutive.
void
PraxelModeSelector::set_mode_strings (std::list<std::string> const& l)
{
	_mode_strings.clear ();
	int i = 0;
	for (auto const& s : l) {
		_mode_strings[i++] = s;
	}
}

// Takes explicit keys, for modes that are not consecutive. If a key occurs twice, the first string
// stays.
void
PraxelModeSelector::set_mode_strings (std::list<std::pair<int, std::string>> const& l)
{
	_mode_strings.clear ();
	for (auto const& p : l) {
		_mode_strings.insert (p);
	}
}

// The old subscription is dropped before the new control is stored, so one binding at a time
// drives the display. `get` finds the matching control on other routes; if it is empty, set_mode()
// writes to the bound control alone.
void
PraxelModeSelector::set_controllable (std::shared_ptr<Stripable> s, std::shared_ptr<ZELT::Controllable> c, ControlGetter get)
{
	_control_connection.disconnect ();
	_controllable.reset ();
	_stripable = s;
	_controllable = c;
	_control_getter = get;
	_binding_proxy.set_controllable (c);
	if (c) {
		_mode = floor_mode (c->get_value ());
		c->Changed.connect (_control_connection, _invalidation, [this] (bool, ZELT::Controllable::GroupControlDisposition) { update_display (); }, gui_loop ());
		redraw ();
	}
}

void
PraxelModeSelector::update_display ()
{
	if (_controllable) {
		show_value (_mode, floor_mode (_controllable->get_value ()));
	}
}

// Any button press opens the menu and is consumed. Enter and leave just update the hover state and
// return false, leaving the event to others.
bool
PraxelModeSelector::click_handler (GdkEvent* ev)
{
	switch (ev->type) {
	case GDK_BUTTON_PRESS:
		mode_button_press (ev);
		return true;
	case GDK_ENTER_NOTIFY:
	case GDK_LEAVE_NOTIFY:
		set_hovering (ev->type == GDK_ENTER_NOTIFY, _controllable);
		return false;
	default:
		return false;
	}
}

// Allocates without freeing an earlier menu, so the caller must delete that first. The items are
// managed and go with the menu.
void
PraxelModeSelector::build_mode_menu ()
{
	_mode_menu = new Gtk::Menu;
	_mode_menu->set_name ("VelmorContextMenu");
	for (auto const& m : _mode_strings) {
		Gtk::MenuItem* i = Gtk::manage (new Gtk::MenuItem (m.second));
		// Copied because the handler runs long after the loop variable is gone.
		int const key = m.first;
		i->signal_activate ().connect ([this, key] () { set_mode (key); });
		_mode_menu->append (*i);
	}
	_mode_menu->show_all ();
}

// Rebuilds the menu on each press, which picks up strings changed since. The menu outlives its own
// activation and is freed at the next press or in the destructor.
bool
PraxelModeSelector::mode_button_press (GdkEvent* ev)
{
	delete _mode_menu;
	_mode_menu = 0;
	build_mode_menu ();
	// Recorded now because set_mode() runs later, when the modifier keys may already be released.
	_apply_to_all = Keyboard::modifier_state_equals (ev->button.state, Keyboard::PrimaryModifier | Keyboard::TertiaryModifier);
	_mode_menu->popup (ev->button.button, ev->button.time);
	return true;
}

// Writes the mode to one of three sets of targets: the bound control alone if the stripable is no
// route or there is no getter, all routes of the same kind if the modifiers were held, or else the
// routes the selection yields for this group test. The stored mode is not touched here.
void
PraxelModeSelector::set_mode (int mode)
{
	if (!_stripable || !_controllable) {
		return;
	}
	double const v = mode;
	std::shared_ptr<Route> r = std::dynamic_pointer_cast<Route> (_stripable);
	if (!r || !_control_getter) {
		_controllable->set_value (v, ZELT::Controllable::NoGroup);
		return;
	}
	// NoGroup is used since the targets are already worked out here. A route whose getter yields
	// no automation control is skipped.
	auto write = [&] (std::shared_ptr<Route> target) {
		std::shared_ptr<AutomationControl> ac = std::dynamic_pointer_cast<AutomationControl> (_control_getter (target));
		if (ac) {
			ac->set_value (v, ZELT::Controllable::NoGroup);
		}
	};
	if (_apply_to_all) {
		StripableList all;
		r->session ().get_stripables (all, PresentationInfo::AllStripables);
		// A route with a bus number of 1 or more reaches all numbered busses; any other route
		// reaches all tracks.
		bool const busses = r->praxel_bus_number () >= 1;
		for (auto const& s : all) {
			std::shared_ptr<Route> t = std::dynamic_pointer_cast<Route> (s);
			if (t && (busses ? t->praxel_bus_number () > 0 : t->is_track ())) {
				write (t);
			}
		}
		return;
	}
	StripableList sl;
	r->session ().selection ().get_stripables_for_op (sl, r, _group_test);
	for (auto const& s : sl) {
		if (std::shared_ptr<Route> t = std::dynamic_pointer_cast<Route> (s)) {
			write (t);
		}
	}
}

std::string
PraxelModeSelector::mode_word () const
{
	auto i = _mode_strings.find (floor_mode (_mode));
	return i == _mode_strings.end () ? "?" : i->second;
}

// Draws the drop shadow, shifted down and right so that it shows past the button's edge.
void
PraxelModeSelector::render_bg (Cairo::RefPtr<Cairo::Context> cr, bool, bool) const
{
	VelmorCanvas::Rect const r = window_rect ();
	float const m = unit ();
	bool const boxy = UIConfiguration::instance ().get_boxy_buttons ();
	cr->save ();
	cr->translate (r.x0 + 2 * m, r.y0 - 0.5 + 2 * m);
	cr->set_source_rgba (0, 0, 0, 0.3);
	praxel_rrect (cr, 0, 0, r.width () - m, r.height () - m, boxy ? 0 : 5 * m);
	cr->fill ();
	cr->restore ();
}

// Layers from back to front: fill, shading, inset panel, word, outline, hover light. The outline
// comes after the word so the edge stays crisp.
void
PraxelModeSelector::render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context> cr) const
{
	VelmorCanvas::Rect const rr = window_rect ();
	double const w = rr.width (), h = rr.height ();
	float const m = unit ();
	UIConfiguration& ui (UIConfiguration::instance ());
	double const r = ui.get_boxy_buttons () ? 0 : 5 * m;
	uint32_t const fill = ui.color (_color_name + ": fill");
	cr->save ();
	cr->translate (rr.x0, rr.y0 - 0.5);
	praxel_rrect (cr, 1, 1, w - 2, h - 2, r - 1.5);
	praxel_set_source (cr, fill, 1.0);
	cr->fill ();
	// Flat buttons skip both gradients, the darkening toward the bottom and the white sheen that
	// fades out at half height.
	if (!ui.get_flat_buttons ()) {
		Cairo::RefPtr<Cairo::LinearGradient> g = Cairo::LinearGradient::create (0, 0, 0, h);
		g->add_color_stop_rgba (0, 0, 0, 0, 0);
		g->add_color_stop_rgba (1, 0, 0, 0, 0.7);
		praxel_rrect (cr, 1, 1, w - 2, h - 2, r - 1);
		cr->set_source (g);
		cr->fill ();
		Cairo::RefPtr<Cairo::LinearGradient> g2 = Cairo::LinearGradient::create (0, 0, 0, h / 2);
		g2->add_color_stop_rgba (0, 1, 1, 1, 0.3);
		g2->add_color_stop_rgba (1, 1, 1, 1, 0);
		praxel_rrect (cr, 1, 1, w - 2, h - 2, r - 1);
		cr->set_source (g2);
		cr->fill ();
	}
	praxel_rrect (cr, 3, 3, w - 6, h - 6, r - 1.5);
	praxel_set_source (cr, fill, 0.75);
	cr->fill ();
	if (canvas ()) {
		Glib::RefPtr<Pango::Layout> layout = Pango::Layout::create (canvas ()->get_pango_context ());
		layout->set_font_description (ScreenSizer::GetFontDesc (font_factor ()));
		layout->set_text (mode_word ());
		int tw, th;
		layout->get_pixel_size (tw, th);
		// The clip keeps a long word inside the button; being centred, it loses both ends.
		cr->save ();
		cr->rectangle (2, 1, w - 4, h - 2);
		cr->clip ();
		praxel_set_source (cr, get_sub_color_from_strip_info (_strip_type, _strip_section, "lineart"), 0.8);
		cr->move_to (floor (w / 2 - tw / 2), floor (h / 2 - th / 2));
		layout->show_in_cairo_context (cr);
		cr->restore ();
	}
	praxel_rrect (cr, 1, 1, w - 2, h - 2, r - 1.5);
	cr->set_source_rgb (0, 0, 0);
	cr->set_line_width (1.5);
	cr->stroke ();
	// The light stays on during a drag even if hover lighting is switched off.
	if ((ui.get_widget_prelight () && _hovering) || _dragging) {
		praxel_rrect (cr, 2 * m, 2 * m, w - 4 * m, h - 4 * m, ui.get_boxy_buttons () ? 0 : 2);
		cr->set_source_rgba (1, 1, 1, 0.2);
		cr->fill ();
	}
	cr->restore ();
}

/* ---------------------------------------------------------------- automation */

PraxelAutomationModeSelector::PraxelAutomationModeSelector (VelmorCanvas::Item* parent)
	: PraxelModeSelector (parent, &RouteGroup::empty)
{
}

PraxelAutomationModeSelector::~PraxelAutomationModeSelector ()
{
	_auto_control.reset ();
}

// The ordinary binding is refused with a console message and nothing is stored;
// set_auto_controllable() is the way to bind this variant.
void
PraxelAutomationModeSelector::set_controllable (std::shared_ptr<Stripable>, std::shared_ptr<ZELT::Controllable>, ControlGetter)
{
	std::cout << "DO NOT USE PraxelAutomationModeSelector::set_controllable" << std::endl;
}

// Needs a control that has an automation list. Without one the old binding is still dropped and
// the mode returns to 999.
void
PraxelAutomationModeSelector::set_auto_controllable (std::shared_ptr<AutomationControl> c)
{
	_control_connection.disconnect ();
	_auto_control = c;
	if (!c || !c->alist ()) {
		/* nothing to show or set */
		_auto_control.reset ();
		_mode = 999;
		return;
	}
	_mode = floor_mode (c->alist ()->automation_state ());
	c->alist ()->automation_state_changed.connect (_control_connection, _invalidation, [this] (AutoState) { automation_state_changed (); }, gui_loop ());
}

void
PraxelAutomationModeSelector::automation_state_changed ()
{
	if (_auto_control && _auto_control->alist ()) {
		show_value (_mode, floor_mode (_auto_control->alist ()->automation_state ()));
	}
}

// The menu key is cast straight to AutoState, so the mode strings must be keyed by those values.
// Only the bound control changes: selection, groups and the held modifiers are not consulted.
void
PraxelAutomationModeSelector::set_mode (int m)
{
	if (_auto_control) {
		_auto_control->set_automation_state (AutoState (m));
	}
}

/* ---------------------------------------------------------------- legends */

namespace {

// Rounds just as floor_mode() does, so the text switches at the same value as the mode. An unbound
// legend counts as 0 and shows its first word.
int
legend_index (std::shared_ptr<ZELT::Controllable> c)
{
	double const v = c ? c->get_value () : 0.0;
	return (int) floorf ((float) (v + 0.1));
}

// Draws nothing for an empty text, which is how a legend blanks itself in modes without a word.
// Text is centred across, and either centred down or set at the top edge.
void
draw_legend (PraxelWidget const& w, Cairo::RefPtr<Cairo::Context> const& cr, std::string const& text, double alpha, bool centre_v)
{
	if (text.empty () || !w.canvas ()) {
		return;
	}
	VelmorCanvas::Rect const r = w.item_to_window (w.rect (), false);
	double const bw = r.width (), bh = r.height ();
	cr->save ();
	cr->translate (r.x0, r.y0 - 0.5);
	Glib::RefPtr<Pango::Layout> layout = Pango::Layout::create (w.canvas ()->get_pango_context ());
	layout->set_font_description (ScreenSizer::GetFontDesc (w.font_factor ()));
	layout->set_text (text);
	int tw, th;
	layout->get_pixel_size (tw, th);
	praxel_set_source (cr, PraxelWidget::get_sub_color_from_strip_info (w._strip_type, w._strip_section, "lineart"), alpha);
	if (centre_v) {
		cr->move_to (floor ((bw - tw) / 2), floor ((bh - th) / 2));
	} else {
		cr->move_to (floor (bw / 2 - (tw / 2)), 0);
	}
	layout->show_in_cairo_context (cr);
	cr->restore ();
}

} // namespace

PraxelCompLegend::PraxelCompLegend (VelmorCanvas::Item* parent)
	: PraxelModeSelector (parent, &RouteGroup::empty)
{
	// Dropping the event connection leaves a passive label, with no menu and no hover.
	_event_connection.disconnect ();
}

// Any value has a word here: 0 or below gives the first, 1 the second, and all higher modes the
// third.
std::string
PraxelCompLegend::legend () const
{
	int const i = legend_index (_controllable);
	if (i <= 0) {
		return "Attk";
	}
	return i == 1 ? "Ratio" : "Rels";
}

void
PraxelCompLegend::render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context> cr) const
{
	draw_legend (*this, cr, legend (), 1.0, false);
}

PraxelHystLegend::PraxelHystLegend (VelmorCanvas::Item* parent)
	: PraxelModeSelector (parent, &RouteGroup::empty)
{
	_event_connection.disconnect ();
}

// Modes other than 0 and 1 give an empty string, so nothing is drawn for them.
std::string
PraxelHystLegend::legend () const
{
	int const i = legend_index (_controllable);
	return i == 0 ? "Hyst" : (i == 1 ? "Knee" : "");
}

void
PraxelHystLegend::render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context> cr) const
{
	draw_legend (*this, cr, legend (), 0.7, true);
}

PraxelHoldLegend::PraxelHoldLegend (VelmorCanvas::Item* parent)
	: PraxelModeSelector (parent, &RouteGroup::empty)
{
	_event_connection.disconnect ();
}

std::string
PraxelHoldLegend::legend () const
{
	int const i = legend_index (_controllable);
	return i == 0 ? "Hold" : (i == 1 ? "Ratio" : "");
}

void
PraxelHoldLegend::render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context> cr) const
{
	draw_legend (*this, cr, legend (), 0.7, true);
}
