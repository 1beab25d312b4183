/*
 * Shows what one track's trigger box is playing and offers actions on all its slots at once. The
 * box is held weakly, so each use locks it first and copes with its being gone. fast_update polls
 * the box and caches two labels and a loop position; render paints from that cache, with the
 * Loopster child drawing the position as a circle. Clicks stop the box directly, while menu
 * choices change its slots through TriggerSlotsCommand.
 */
#include <cmath>

#include <gtkmm/colorselection.h>

#include "zelt/compose.h"
#include "zedor2ezu/keyboard.h"

#include "velmor/cues/trigger.h"
#include "velmor/cues/trigger_reference.h"
#include "velmor/session/session.h"

#include "zedor2ezu/colors.h"

#include "text/cue_slot_names.h"
#include "text/i18n.h"
#include "config/ui_config.h"

using ZELT::string_compose;
#include "pages/cues/trigger_entry.h"
#include "pages/cues/trigger_master.h"
#include "midi/trigger_slots_command.h"

using namespace VELMOR;
Loopster::Loopster (VelmorCanvas::Item* parent)
	: VelmorCanvas::Rectangle (parent)
{
	set_name ("loopster");
	// The circle takes no events itself, so it does not get in the way of clicks meant for the
	// cell.
	set_ignore_events (true);
	set_outline (false);
	set_fill (false);
}

void
Loopster::set_fraction (double f)
{
	f = std::max (0.0, std::min (1.0, f));
	// Only a new eighth causes a redraw: 0.30 and 0.37 both fall in eighth 2, while 0.38 falls in
	// eighth 3. _fraction may therefore lag within an eighth, which does no harm as render uses
	// only the eighth.
	if (std::floor (8 * f) == std::floor (8 * _fraction)) {
		return;
	}
	_fraction = f;
	redraw ();
}

void
Loopster::render (VelmorCanvas::Rect const& area, Cairo::RefPtr<Cairo::Context> cr) const
{
	const VelmorCanvas::Rect self = item_to_window (get ());
	if (!self.intersection (area)) {
		return;
	}
	const double s = UIConfiguration::instance ().get_ui_scale ();
	const double h = get ().height ();
	const double r = h / 2;
	const int k = (int) std::floor (8 * _fraction);
	cr->save ();
	cr->translate (self.x0, self.y0);
	cr->set_source_rgba (1, 1, 1, 1);
	// The radius is clamped at 0 because a low cell at a large UI scale would otherwise make it
	// negative.
	cr->arc (r, r, std::max (0.0, r - 4 * s), 0, 2 * M_PI);
	cr->fill ();
	if (k < 8) {
		cr->set_source_rgba (0, 0, 0, 1);
		cr->set_line_width (5 * s);
		// The black ring is the part still to play. It starts at twelve o'clock plus k eighths and
		// runs clockwise back to twelve: k = 0 gives the whole ring, k = 2 starts at three o'clock
		// and leaves six eighths, and k = 8 draws none.
		cr->arc (r, r, std::max (0.0, r - 5 * s), 3 * M_PI / 2 + k * M_PI / 4, 7 * M_PI / 2);
		cr->stroke ();
	}
	cr->restore ();
}

TriggerMaster::TriggerMaster (VelmorCanvas::Item* parent, Session* s, std::shared_ptr<TriggerBox> b)
	: VelmorCanvas::Rectangle (parent)
	, _loopster (nullptr)
	, _session (s)
	, _box (b)
{
	set_layout_sensitive (true);
	set_name ("trigger stopper");
	set_outline (false);
	set_fill (true);
	set_tooltip (_("Click to stop all clips in this track\nRight-click to select properties for all clips in this track"));
	Event.connect (sigc::mem_fun (*this, &TriggerMaster::event_handler));
	_loopster = new Loopster (this);
	_loopster->hide ();
	_ui_connection = UIConfiguration::instance ().ParameterChanged.connect ([this] (std::string const& p) {
		if (p == "color-file") {
			set_default_colors ();
		}
	});
	set_default_colors ();
}

TriggerMaster::~TriggerMaster ()
{
	// The handler captures this, so it must not outlive the object.
	_ui_connection.disconnect ();
}

void
TriggerMaster::set_default_colors ()
{
	set_fill_color (Zedor2ezu::HSV (UIConfiguration::instance ().color ("theme:bg")).darker (0.5).color ());
}

void
TriggerMaster::_size_allocate (VelmorCanvas::Rect const& r)
{
	VelmorCanvas::Rectangle::_size_allocate (r);
	const double h = get ().height ();
	// A square as high as the cell, at its left end; render starts the left label at h plus a
	// margin to clear it.
	_loopster->set (VelmorCanvas::Rect (0, 0, h, h));
}

// Recomputes everything from the box on each call and redraws only on a difference, so it is cheap
// to call often. With no box or no playing slot the labels come out empty and the circle is
// hidden.
void
TriggerMaster::fast_update ()
{
	std::shared_ptr<TriggerBox> b = _box.lock ();
	std::string left, right;
	bool circle = false;
	if (b) {
		const int32_t p = b->currently_playing ();
		if (TriggerPtr t = p >= 0 ? b->trigger ((uint32_t) p) : TriggerPtr ()) {
			left = cue_marker_name (p);
			const uint32_t n = t->follow_count ();
			const uint32_t c = t->loop_count ();
			// Passes are shown counting from 1. With a follow count of 4 and no loop finished the
			// label is "1/4"; with a follow count below 2 it stays blank until the loop count
			// reaches 2, which shows "3".
			if (n >= 2) {
				right = string_compose ("%1/%2", c + 1, n);
			} else if (c >= 2) {
				right = string_compose ("%1", c + 1);
			}
			// This relies on the order of the state values. A slot that is current but in a state
			// below Running gets its labels without the circle.
			if (t->state () >= Trigger::Running) {
				_loopster->set_fraction (t->position_as_fraction ());
				circle = true;
			}
		}
	}
	if (circle != _loopster->visible ()) {
		if (circle) {
			_loopster->show ();
		} else {
			_loopster->hide ();
		}
		redraw ();
	}
	if (left != _left || right != _right) {
		_left = left;
		_right = right;
		redraw ();
	}
}

void
TriggerMaster::render (VelmorCanvas::Rect const& area, Cairo::RefPtr<Cairo::Context> cr) const
{
	const VelmorCanvas::Rect self = item_to_window (get ());
	const VelmorCanvas::Rect draw = self.intersection (area);
	if (!draw) {
		return;
	}
	UIConfiguration& ui (UIConfiguration::instance ());
	const double s = ui.get_ui_scale ();
	const double w = get ().width ();
	const double h = get ().height ();
	if (fill () && !transparent ()) {
		setup_fill_context (cr);
		cr->rectangle (draw.x0, draw.y0, draw.width (), draw.height ());
		cr->fill ();
	}
	// Children place themselves in window coordinates, so they must be drawn before the context is
	// moved to this item's origin.
	render_children (area, cr);
	cr->save ();
	cr->translate (self.x0, self.y0);
	std::shared_ptr<TriggerBox> b = _box.lock ();
	auto text = [&] (std::string const& t, int size) {
		Glib::RefPtr<Pango::Layout> l = Pango::Layout::create (cr);
		// The size is held to at least 1, whatever the UI scale.
		l->set_font_description (Pango::FontDescription (string_compose ("VelmorSans %1", std::max (1, (int) (size * s)))));
		l->set_text (t);
		return l;
	};
	int tw, th;
	if (b && b->data_type () == DataType::MIDI) {
		Glib::RefPtr<Pango::Layout> l = text ("\u266B", 14);
		l->get_pixel_size (tw, th);
		Zedor2ezu::set_source_rgba (cr, ui.color ("neutral:foreground"));
		cr->move_to (w / 2, h / 2);
		cr->rel_move_to (-(tw / 2), -(th / 2) - 2 * s);
		l->show_in_cairo_context (cr);
	}
	if (!_left.empty ()) {
		Glib::RefPtr<Pango::Layout> l = text (_left, 8);
		l->get_pixel_size (tw, th);
		Zedor2ezu::set_source_rgba (cr, ui.color ("neutral:foreground"));
		cr->move_to (h + 4 * s, h / 2);
		cr->rel_move_to (0, -(s + th / 2));
		l->show_in_cairo_context (cr);
	}
	if (!_right.empty ()) {
		Glib::RefPtr<Pango::Layout> l = text (_right, 8);
		l->get_pixel_size (tw, th);
		Zedor2ezu::set_source_rgba (cr, ui.color ("neutral:foreground"));
		cr->move_to (w - 4 * s, h / 2);
		// Moves back by the text's own width, so the label ends at the right margin however long
		// it is.
		cr->rel_move_to (-tw, -(s + th / 2));
		l->show_in_cairo_context (cr);
	}
	/* a shading along the top */
	Cairo::RefPtr<Cairo::LinearGradient> g = Cairo::LinearGradient::create (0, 0, 0, 6 * s);
	g->add_color_stop_rgba (0, 0, 0, 0, 0.7);
	g->add_color_stop_rgba (1, 0, 0, 0, 0);
	cr->set_source (g);
	cr->rectangle (0, 0, w, 6 * s);
	cr->fill ();
	cr->restore ();
}

bool
TriggerMaster::event_handler (GdkEvent* ev)
{
	std::shared_ptr<TriggerBox> b = _box.lock ();
	// Without a box the event is left unhandled; with one, every event is reported as handled,
	// even types the switch ignores.
	if (!b) {
		return false;
	}
	switch (ev->type) {
	case GDK_ENTER_NOTIFY:
		// INFERIOR means the pointer came from a child, not from outside. Since the lighter colour
		// is derived from the current fill, counting such a crossing would brighten the cell
		// again.
		if (ev->crossing.detail != GDK_NOTIFY_INFERIOR) {
			set_fill_color (Zedor2ezu::HSV (fill_color ()).lighter (0.15).color ());
		}
		redraw ();
		break;
	case GDK_LEAVE_NOTIFY:
		if (ev->crossing.detail != GDK_NOTIFY_INFERIOR) {
			set_default_colors ();
		}
		redraw ();
		break;
	case GDK_BUTTON_PRESS:
		if (ev->button.button == 1) {
			if (Zedor2ezu::Keyboard::modifier_state_equals (ev->button.state, Zedor2ezu::Keyboard::PrimaryModifier)) {
				b->stop_all_immediately ();
			} else {
				b->stop_all_quantized ();
			}
		} else if (Zedor2ezu::Keyboard::is_context_menu_event (&ev->button)) {
			build_menu ()->popup (ev->button.button, ev->button.time);
		}
		break;
	default:
		break;
	}
	return true;
}

void
TriggerMaster::add_set_all_items (Gtk::Menu& menu, std::function<void (FollowAction const&)> const& follow_action, std::function<void (Temporal::BBT_Offset const&)> const& quantization)
{
	using namespace Gtk::Menu_Helpers;
	Gtk::Menu* follow = Gtk::manage (new Gtk::Menu);
	const FollowAction::Type types[] = { FollowAction::None, FollowAction::Stop, FollowAction::Again, FollowAction::ForwardTrigger, FollowAction::ReverseTrigger };
	for (auto ty : types) {
		// The callback is captured by copy, as the item is activated long after the caller's
		// function object has gone.
		follow->items ().push_back (MenuElem (CueSlotNames::follow_action_to_string (FollowAction (ty), false), [follow_action, ty] () { follow_action (FollowAction (ty)); }));
	}
	Gtk::Menu* quant = Gtk::manage (new Gtk::Menu);
	// Each entry is bars, beats, ticks: { 4, 0, 0 } is four bars and { 0, 2, 0 } two beats.
	const Temporal::BBT_Offset qs[] = { { 4, 0, 0 }, { 2, 0, 0 }, { 1, 0, 0 }, { 0, 2, 0 }, { 0, 1, 0 }, { 0, 0, 960 }, { 0, 0, 480 }, { 0, 0, 240 }, { 0, 0, 120 }, { -1, 0, 0 } };
	for (auto const& q : qs) {
		quant->items ().push_back (MenuElem (CueSlotNames::quantize_length_to_string (q), [quantization, q] () { quantization (q); }));
	}
	MenuList& items = menu.items ();
	items.push_back (MenuElem (_("Set All Follow Actions..."), *follow));
	items.push_back (MenuElem (_("Set All Quantizations..."), *quant));
}

Gtk::Menu*
TriggerMaster::build_menu ()
{
	using namespace Gtk::Menu_Helpers;
	// Replacing the pointer destroys the menu built before, so a pointer returned earlier is no
	// longer valid after this call.
	_menu.reset (new Gtk::Menu);
	_menu->set_name ("VelmorContextMenu");
	add_set_all_items (*_menu,
	                   [this] (FollowAction const& fa) { set_all_follow_action (fa); },
	                   [this] (Temporal::BBT_Offset const& q) { set_all_quantization (q); });
	MenuList& items = _menu->items ();
	items.push_back (SeparatorElem ());
	items.push_back (MenuElem (_("Set All Colors..."), sigc::mem_fun (*this, &TriggerMaster::set_all_colors)));
	items.push_back (SeparatorElem ());
	items.push_back (MenuElem (_("Clear All..."), sigc::mem_fun (*this, &TriggerMaster::clear_all)));
	_menu->show_all ();
	return _menu.get ();
}

void
TriggerMaster::set_all_follow_action (FollowAction const& fa)
{
	std::shared_ptr<TriggerBox> b = _box.lock ();
	if (!b) {
		return;
	}
	// Both changes run inside one command, so they are undone together.
	TriggerSlotsCommand::run (_session, _("set all follow actions"), TriggerSlotsCommand::slots_of ({ b }), [&] () {
		b->set_all_follow_action (fa, 0);
		b->set_all_probability (0);
	});
}

void
TriggerMaster::set_all_quantization (Temporal::BBT_Offset const& q)
{
	std::shared_ptr<TriggerBox> b = _box.lock ();
	if (!b) {
		return;
	}
	TriggerSlotsCommand::run (_session, _("set all quantizations"), TriggerSlotsCommand::slots_of ({ b }), [&] () { b->set_all_quantization (q); });
}

void
TriggerMaster::set_all_colors ()
{
	Gtk::ColorSelectionDialog d (_("Set All Colors"));
	Gdk::Color grey;
	grey.set_rgb_p (0xbe / 255.0, 0xbe / 255.0, 0xbe / 255.0);
	d.get_colorsel ()->set_has_opacity_control (false);
	d.get_colorsel ()->set_has_palette (true);
	d.get_colorsel ()->set_previous_color (grey);
	d.get_colorsel ()->set_current_color (grey);
	if (d.run () == Gtk::RESPONSE_OK) {
		const Gdk::Color c = d.get_colorsel ()->get_current_color ();
		// The box is locked only after the dialog has closed: if it went away while the dialog was
		// open, the chosen colour is dropped.
		if (std::shared_ptr<TriggerBox> b = _box.lock ()) {
			// Gdk channels have 16 bits; the top 8 of each are packed as red, green, blue and a
			// full alpha. Pure red (0xffff, 0, 0) becomes 0xff0000ff.
			const uint32_t rgba = ((uint32_t) (c.get_red () >> 8) << 24) | ((uint32_t) (c.get_green () >> 8) << 16) | ((uint32_t) (c.get_blue () >> 8) << 8) | 0xff;
			TriggerSlotsCommand::run (_session, _("set all colors"), TriggerSlotsCommand::slots_of ({ b }), [&] () { b->set_all_colors (rgba); });
		}
	}
	d.hide ();
}

// Takes no share in the box's ownership. The MIDI mark follows the new box at the next drawing,
// but the labels and circle keep their old values until fast_update runs.
void
TriggerMaster::set_triggerbox (std::shared_ptr<TriggerBox> b)
{
	_box = b;
	redraw ();
}

void
TriggerMaster::clear_all ()
{
	std::shared_ptr<TriggerBox> b = _box.lock ();
	if (!b) {
		return;
	}
	/* every clip of the track goes at once: one undo brings them all back */
	TriggerSlotsCommand::run (_session, _("clear all slots"), TriggerSlotsCommand::slots_of ({ b }), [&] () { b->clear_all_triggers (); });
}
