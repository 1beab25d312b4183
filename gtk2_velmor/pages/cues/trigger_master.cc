#include <cmath>

#include <gtkmm/colorselection.h>

#include "zelt/compose.h"
#include "zedor2ezu/keyboard.h"

#include "velmor/cues/trigger.h"
#include "velmor/cues/trigger_reference.h"
#include "velmor/session/session.h"

#include "config/i18n.h"

using ZELT::string_compose;
#include "pages/cues/trigger_entry.h"
#include "pages/cues/trigger_master.h"
#include "pages/cues/trigger_slots_command.h"

using namespace VELMOR;

TriggerMaster::TriggerMaster (Session* s, std::shared_ptr<TriggerBox> b)
	: _session (s)
	, _box (b)
{
	set_visible_window (true);
	add_events (Gdk::BUTTON_PRESS_MASK);
	set_name ("trigger stopper");
	set_tooltip_text (_("Click to stop all clips in this track\nRight-click to select properties for all clips in this track"));
}

void
TriggerMaster::on_size_request (Gtk::Requisition* r)
{
	r->width = 60;
	r->height = 22;
}

void
TriggerMaster::fast_update ()
{
	std::shared_ptr<TriggerBox> b = _box.lock ();
	std::string left, right;
	double fraction = -1;
	if (b) {
		const int32_t p = b->currently_playing ();
		if (TriggerPtr t = p >= 0 ? b->trigger ((uint32_t) p) : TriggerPtr ()) {
			left = cue_marker_name (p);
			const uint32_t n = t->follow_count ();
			const uint32_t c = t->loop_count ();
			if (n >= 2) {
				right = string_compose ("%1/%2", c + 1, n);
			} else if (c >= 2) {
				right = string_compose ("%1", c + 1);
			}
			if (t->state () >= Trigger::Running) {
				fraction = std::floor (t->position_as_fraction () * 8) / 8;
			}
		}
	}
	if (left != _left || right != _right || fraction != _fraction) {
		_left = left;
		_right = right;
		_fraction = fraction;
		queue_draw ();
	}
}

bool
TriggerMaster::on_expose_event (GdkEventExpose*)
{
	Glib::RefPtr<Gdk::Window> win = get_window ();
	if (!win) {
		return true;
	}
	Cairo::RefPtr<Cairo::Context> cr = win->create_cairo_context ();
	const int w = get_allocation ().get_width ();
	const int h = get_allocation ().get_height ();
	cr->set_source_rgb (0.12, 0.12, 0.13);
	cr->rectangle (0, 0, w, h);
	cr->fill ();
	/* the stop square */
	const double sz = h * 0.45;
	cr->set_source_rgb (0.85, 0.3, 0.25);
	cr->rectangle ((h - sz) / 2, (h - sz) / 2, sz, sz);
	cr->fill ();
	if (_fraction >= 0) {
		/* how far the pass has come, a circle filling up */
		cr->set_source_rgb (0.35, 0.9, 0.35);
		cr->move_to (w - h / 2.0 - 24, h / 2.0);
		cr->arc (w - h / 2.0 - 24, h / 2.0, h * 0.3, -M_PI / 2, -M_PI / 2 + 2 * M_PI * std::max (0.02, _fraction));
		cr->close_path ();
		cr->fill ();
	}
	Pango::FontDescription font ("Sans 8");
	if (!_left.empty ()) {
		Glib::RefPtr<Pango::Layout> l = create_pango_layout (_left);
		l->set_font_description (font);
		int tw, th;
		l->get_pixel_size (tw, th);
		cr->set_source_rgb (0.9, 0.9, 0.9);
		cr->move_to (h + 4, (h - th) / 2);
		l->show_in_cairo_context (cr);
	}
	if (!_right.empty ()) {
		Glib::RefPtr<Pango::Layout> l = create_pango_layout (_right);
		l->set_font_description (font);
		int tw, th;
		l->get_pixel_size (tw, th);
		cr->set_source_rgb (0.9, 0.9, 0.9);
		cr->move_to (w - tw - 4, (h - th) / 2);
		l->show_in_cairo_context (cr);
	}
	return true;
}

bool
TriggerMaster::on_button_press_event (GdkEventButton* ev)
{
	std::shared_ptr<TriggerBox> b = _box.lock ();
	if (!b || ev->type != GDK_BUTTON_PRESS) {
		return true;
	}
	if (Zedor2ezu::Keyboard::is_context_menu_event (ev)) {
		build_menu ()->popup (ev->button, ev->time);
		return true;
	}
	if (ev->button == 1) {
		if (Zedor2ezu::Keyboard::modifier_state_equals (ev->state, Zedor2ezu::Keyboard::PrimaryModifier)) {
			b->stop_all_immediately ();
		} else {
			b->stop_all_quantized ();
		}
		return true;
	}
	return false;
}

void
TriggerMaster::add_set_all_items (Gtk::Menu& menu, std::function<void (FollowAction const&)> const& follow_action, std::function<void (Temporal::BBT_Offset const&)> const& quantization)
{
	using namespace Gtk::Menu_Helpers;
	Gtk::Menu* follow = Gtk::manage (new Gtk::Menu);
	const FollowAction::Type types[] = { FollowAction::None, FollowAction::Stop, FollowAction::Again, FollowAction::ForwardTrigger, FollowAction::ReverseTrigger };
	for (auto ty : types) {
		follow->items ().push_back (MenuElem (TriggerEntry::follow_action_to_string (FollowAction (ty), false), [follow_action, ty] () { follow_action (FollowAction (ty)); }));
	}
	Gtk::Menu* quant = Gtk::manage (new Gtk::Menu);
	const Temporal::BBT_Offset qs[] = { { 4, 0, 0 }, { 2, 0, 0 }, { 1, 0, 0 }, { 0, 2, 0 }, { 0, 1, 0 }, { 0, 0, 960 }, { 0, 0, 480 }, { 0, 0, 240 }, { 0, 0, 120 }, { -1, 0, 0 } };
	for (auto const& q : qs) {
		quant->items ().push_back (MenuElem (TriggerEntry::quantize_length_to_string (q), [quantization, q] () { quantization (q); }));
	}
	MenuList& items = menu.items ();
	items.push_back (MenuElem (_("Set All Follow Actions..."), *follow));
	items.push_back (MenuElem (_("Set All Quantizations..."), *quant));
}

Gtk::Menu*
TriggerMaster::build_menu ()
{
	using namespace Gtk::Menu_Helpers;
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
		if (std::shared_ptr<TriggerBox> b = _box.lock ()) {
			const uint32_t rgba = ((uint32_t) (c.get_red () >> 8) << 24) | ((uint32_t) (c.get_green () >> 8) << 16) | ((uint32_t) (c.get_blue () >> 8) << 8) | 0xff;
			TriggerSlotsCommand::run (_session, _("set all colors"), TriggerSlotsCommand::slots_of ({ b }), [&] () { b->set_all_colors (rgba); });
		}
	}
	d.hide ();
}

void
TriggerMaster::set_triggerbox (std::shared_ptr<TriggerBox> b)
{
	_box = b;
	queue_draw ();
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
