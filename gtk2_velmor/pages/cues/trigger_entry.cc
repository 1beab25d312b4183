#include <cmath>

#include <glibmm/fileutils.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/radiomenuitem.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/separatormenuitem.h>
#include <gtkmm/stock.h>
#include <gtkmm/tooltip.h>

#include "zelt/compose.h"
#include "zelt/strutils.h"
#include "zedor2ezu/colors.h"
#include "zedor2ezu/keyboard.h"

#include "velmor/cues/trigger.h"

#include "canvas/canvas.h"
#include "velmor/media/region.h"
#include "velmor/media/region_factory.h"
#include "velmor/mixer/route.h"
#include "velmor/session/directory_names.h"
#include "velmor/session/session.h"
#include "velmor/util/filesystem_paths.h"

#include "widgets/misc_widgets.h"

#include "text/cue_slot_names.h"
#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "event_loop/timers.h"
#include "config/ui_config.h"

using ZELT::string_compose;
#include "utils/loop_libraries.h"
#include "utils/utils.h"
#include "editing/context/selection.h"
#include "editing/editor/public_editor.h"
#include "pages/cues/trigger_entry.h"
#include "pages/cues/trigger_jump_dialog.h"
#include "midi/trigger_slots_command.h"

using namespace VELMOR;

namespace {

void
set_source (Cairo::RefPtr<Cairo::Context> const& cr, uint32_t rgba, double scale = 1.0)
{
	cr->set_source_rgba (std::min (1.0, ((rgba >> 24) & 0xff) / 255.0 * scale), std::min (1.0, ((rgba >> 16) & 0xff) / 255.0 * scale),
	                     std::min (1.0, ((rgba >> 8) & 0xff) / 255.0 * scale), 1.0);
}

} // namespace

TriggerEntry::TriggerEntry (VelmorCanvas::Item* parent, Session* s, TriggerReference tr)
	: VelmorCanvas::Rectangle (parent)
	, _session (s)
{
	set_layout_sensitive (true);
	set_name (string_compose ("trigger %1", tr.slot));
	set_outline (false);
	set_fill (false);
	Event.connect (sigc::mem_fun (*this, &TriggerEntry::event_handler));
	/* the canvas widget carries the drags out of the slot (only this
	 * slot's own drag acts) */
	if (Gtk::Widget* w = canvas_widget ()) {
		_widget_connections.push_back (w->signal_drag_begin ().connect (sigc::mem_fun (*this, &TriggerEntry::drag_begin)));
		_widget_connections.push_back (w->signal_drag_end ().connect (sigc::mem_fun (*this, &TriggerEntry::drag_end)));
		_widget_connections.push_back (w->signal_drag_data_get ().connect (sigc::mem_fun (*this, &TriggerEntry::drag_data_get)));
	}
	_ui_connection = UIConfiguration::instance ().ParameterChanged.connect ([this] (std::string const& p) {
		if (p == "color-file") {
			redraw ();
		}
	});
	/* the name box goes over the slot's name while it is renamed */
	_name_frame.remove ();
	set_trigger (tr);
	/* the record state shows on the play button and in its tooltip */
	if (std::shared_ptr<TriggerBox> b = tr.box.lock ()) {
		b->RecEnableChanged.connect (_rec_connections, ZELT::invalidator (*this), [this] () { rec_enable_change (); }, gui_loop ());
	}
	Trigger::TriggerArmChanged.connect (_rec_connections, ZELT::invalidator (*this), [this] (Trigger* t) {
		if (t && t == trigger ().get ()) {
			rec_enable_change ();
		}
	}, gui_loop ());
}

std::optional<TriggerEntry::Press> TriggerEntry::_last_press;

TriggerEntry::~TriggerEntry ()
{
	if (_last_press && _last_press->entry == this) {
		_last_press.reset ();
	}
	for (sigc::connection& c : _widget_connections) {
		c.disconnect ();
	}
	_ui_connection.disconnect ();
	_blink_connection.disconnect ();
	_rec_connections.drop_connections ();
	trigger_learning_finished ();
}

void
TriggerEntry::rec_enable_change ()
{
	std::shared_ptr<TriggerBox> b = trigger_reference ().box.lock ();
	TriggerPtr t = trigger ();
	const int rs = b ? (int) b->record_enabled () : 0;
	if (rs == TriggerBox::Disabled) {
		_blink_connection.disconnect ();
		_blink_on = false;
	} else if (rs == TriggerBox::Enabled && t && t->armed () && !UIConfiguration::instance ().get_no_strobe ()) {
		/* an armed slot blinks until its track records into it */
		_blink_connection.disconnect ();
		_blink_connection = Timers::blink_connect (sigc::mem_fun (*this, &TriggerEntry::blink_rec_enable));
	}
	update_tooltip ();
	redraw ();
}

void
TriggerEntry::blink_rec_enable (bool on)
{
	_blink_on = on;
	redraw ();
}

void
TriggerEntry::set_drop_lit (bool yn)
{
	if (yn != _drop_lit) {
		_drop_lit = yn;
		redraw ();
	}
}

uint32_t
TriggerEntry::bg_color () const
{
	const uint32_t bg = UIConfiguration::instance ().color ("theme:bg");
	/* slots in pairs: 0 and 1 darker, 2 and 3 plain, ... */
	return (trigger_reference ().slot & 2) ? bg : Zedor2ezu::HSV (bg).darker (0.25).color ();
}

Gtk::Widget*
TriggerEntry::canvas_widget () const
{
	return dynamic_cast<Gtk::Widget*> (canvas ());
}

std::vector<Gtk::TargetEntry>
TriggerEntry::drag_source_targets ()
{
	std::vector<Gtk::TargetEntry> t;
	t.push_back (Gtk::TargetEntry ("x-velmor/trigger.zeltid", Gtk::TARGET_SAME_APP));
	t.push_back (Gtk::TargetEntry ("x-velmor/region.zeltid", Gtk::TARGET_SAME_APP));
	return t;
}

void
TriggerEntry::drag_begin (Glib::RefPtr<Gdk::DragContext> const& ctx)
{
	if (!_drag_active) {
		return;
	}
	TriggerPtr t = trigger ();
	std::shared_ptr<Region> r = t ? t->region () : std::shared_ptr<Region> ();
	/* slots of the other kind of track refuse the clip while it is dragged */
	PublicEditor::zeltid_dragged_dt = r ? (int) r->data_type () : (int) DataType::NIL;
	/* the slot itself as the drag icon, outlined */
	const int w = (int) get ().width (), h = (int) get ().height ();
	Gtk::Widget* cw = canvas_widget ();
	if (!cw || !cw->get_window ()) {
		return;
	}
	Glib::RefPtr<Gdk::Pixmap> pm = Gdk::Pixmap::create (cw->get_root_window (), std::max (1, w), std::max (1, h));
	Cairo::RefPtr<Cairo::Context> cr = pm->create_cairo_context ();
	paint (cr, w, h);
	Zedor2ezu::set_source_rgba (cr, UIConfiguration::instance ().color ("neutral:foreground"));
	cr->set_line_width (1.5);
	cr->rectangle (0, 0, w, h);
	cr->stroke ();
	ctx->set_icon (pm->get_colormap (), pm, Glib::RefPtr<Gdk::Bitmap> (), w / 2, h / 2);
}

void
TriggerEntry::drag_end (Glib::RefPtr<Gdk::DragContext> const&)
{
	if (_drag_active) {
		PublicEditor::zeltid_dragged_dt = (int) DataType::NIL;
	}
	_drag_active = false;
}

void
TriggerEntry::drag_data_get (Glib::RefPtr<Gdk::DragContext> const&, Gtk::SelectionData& data, guint, guint)
{
	TriggerPtr t = trigger ();
	if (!t || !_drag_active) {
		return;
	}
	if (data.get_target () == "x-velmor/region.zeltid") {
		if (std::shared_ptr<Region> r = t->region ()) {
			data.set (data.get_target (), r->id ().to_s ());
		}
	} else if (data.get_target () == "x-velmor/trigger.zeltid") {
		data.set (data.get_target (), t->id ().to_s ());
	}
}

bool
TriggerEntry::accepts (std::string const& target) const
{
	std::shared_ptr<TriggerBox> b = trigger_reference ().box.lock ();
	if ((target == "x-velmor/trigger.zeltid" || target == "x-velmor/region.zeltid") && b && PublicEditor::zeltid_dragged_dt != (int) DataType::NIL
	    && PublicEditor::zeltid_dragged_dt != (int) b->data_type ()) {
		return false;
	}
	return (bool) b;
}

bool
TriggerEntry::copy_from (TriggerPtr from)
{
	TriggerPtr t = trigger ();
	std::shared_ptr<TriggerBox> b = trigger_reference ().box.lock ();
	std::shared_ptr<Region> r = from ? from->region () : std::shared_ptr<Region> ();
	if (!t || !b || !r || from == t || !_session || r->data_type () != b->data_type ()) {
		return false;
	}
	std::shared_ptr<Trigger::UIState> st (new Trigger::UIState);
	from->get_ui_state (*st);
	TriggerSlotsCommand* cmd = new TriggerSlotsCommand (_("copy clip"), { trigger_reference () });
	b->enqueue_trigger_state_for_region (r, st);
	const bool ok = b->set_from_selection (trigger_reference ().slot, r) == 0;
	cmd->changed ();
	if (!ok) {
		delete cmd;
		return false;
	}
	_session->begin_reversible_command (_("copy clip"));
	_session->add_command (cmd);
	_session->commit_reversible_command ();
	return true;
}

TriggerEntry::Area
TriggerEntry::area_at (double x) const
{
	const double w = get ().width ();
	const double h = get ().height ();
	if (x < h) {
		return LaunchArea;
	}
	if (x >= w - h) {
		return FollowArea;
	}
	return NameArea;
}

Gdk::Rectangle
TriggerEntry::launch_rect () const
{
	const int h = (int) get ().height ();
	return Gdk::Rectangle (2, 2, std::max (4, h - 4), std::max (4, h - 4));
}

void
TriggerEntry::set_selected (bool yn)
{
	if (yn != _selected) {
		_selected = yn;
		redraw ();
	}
}

void
TriggerEntry::on_trigger_changed (ZELT::PropertyChange const&)
{
	TriggerPtr t = trigger ();
	if (t) {
		std::string tip = t->name ();
		if (!t->path ().empty ()) {
			tip += "\n" + t->path ();
		}
		if (t->midi_bound ()) {
			const int status = (t->midi_binding () >> 8) & 0xff;
			tip += "\n" + string_compose (_("Learnt to MIDI %1 %2, channel %3"), (status & 0xf0) == 0xb0 ? _("controller") : _("note"), t->midi_binding () & 0x7f, (status & 0x0f) + 1);
		}
		_name_tooltip = tip;
	}
	update_tooltip ();
	redraw ();
}

void
TriggerEntry::fast_update ()
{
	TriggerPtr t = trigger ();
	const int st = t ? (int) t->state () : -1;
	const int eighth = (t && st >= Trigger::Running) ? (int) (t->position_as_fraction () * 16) : -1;
	const bool queued = about_to_play ();
	if (st != _shown_state || eighth != _shown_eighth || queued != _shown_queued) {
		_shown_state = st;
		_shown_eighth = eighth;
		_shown_queued = queued;
		redraw ();
	}
}

void
TriggerEntry::render (VelmorCanvas::Rect const& area, Cairo::RefPtr<Cairo::Context> cr) const
{
	const VelmorCanvas::Rect self = item_to_window (get ());
	const VelmorCanvas::Rect draw = self.intersection (area);
	if (!draw) {
		return;
	}
	cr->save ();
	cr->rectangle (draw.x0, draw.y0, draw.width (), draw.height ());
	cr->clip ();
	cr->translate (self.x0, self.y0);
	paint (cr, (int) get ().width (), (int) get ().height ());
	cr->restore ();
}

bool
TriggerEntry::about_to_play () const
{
	/* the box's current slot, not playing yet: banged and waiting for its start
	 * (the next quantised point, or the roll while the transport is stopped) */
	TriggerPtr t = trigger ();
	std::shared_ptr<TriggerBox> box = trigger_reference ().box.lock ();
	return t && box && (int) t->state () < Trigger::Running && box->current_slot () == (int32_t) t->index ();
}

void
TriggerEntry::paint (Cairo::RefPtr<Cairo::Context> const& cr, int w, int h) const
{
	UIConfiguration& ui (UIConfiguration::instance ());
	const float s = ui.get_ui_scale ();
	TriggerPtr t = trigger ();
	const bool filled = t && t->has_data ();
	const uint32_t bg = bg_color ();
	const uint32_t hl = Zedor2ezu::HSV (bg).lighter (0.15).color ();

	/* the three areas: launch button, name, follow button */
	Zedor2ezu::set_source_rgba (cr, bg);
	cr->rectangle (0, 0, w, h);
	cr->fill ();
	const int areas[3][2] = { { 0, h }, { h, w - h }, { w - h, w } };
	for (int a = 0; a < 3; ++a) {
		if (_hovered == a || (a == NameArea && _drop_lit)) {
			Zedor2ezu::set_source_rgba (cr, hl);
			cr->rectangle (areas[a][0], 0, areas[a][1] - areas[a][0], h);
			cr->fill ();
		}
	}
	cr->set_line_width (1);
	/* the launch button's outline: lit while the box is about to play this slot */
	Zedor2ezu::set_source_rgba (cr, about_to_play () ? ui.color ("neutral:foreground") : (_hovered == 0 ? hl : bg));
	cr->rectangle (0.5, 0.5, h - 1, h - 1);
	cr->stroke ();
	/* the name's outline: red while the slot is selected */
	Zedor2ezu::set_source_rgba (cr, _selected ? ui.color ("alert:red") : (_hovered == 1 ? hl : bg));
	cr->rectangle (h + 0.5, 0.5, std::max (0, w - 2 * h) - 1, h - 1);
	cr->stroke ();

	/* the clip's name, in its colour */
	if (filled) {
		uint32_t colour = t->color ();
		if (!colour) {
			colour = ui.color ("neutral:foreground");
		}
		Glib::RefPtr<Pango::Layout> layout = Pango::Layout::create (cr);
		layout->set_text (ZELT::short_version (t->name (), 16));
		layout->set_font_description (ui.get_normal_font ());
		layout->set_ellipsize (Pango::ELLIPSIZE_END);
		layout->set_width (std::max (1, (int) (w - 2 * h - 6 * s)) * Pango::SCALE);
		int tw, th;
		layout->get_pixel_size (tw, th);
		Zedor2ezu::set_source_rgba (cr, colour);
		cr->move_to (h + 2 * s, (h - th) / 2);
		layout->show_in_cairo_context (cr);
	}

	/* an isolated slot: a shadow at its left */
	if (t && t->cue_isolated ()) {
		Cairo::RefPtr<Cairo::LinearGradient> g = Cairo::LinearGradient::create (0, 0, 12 * s, 0);
		g->add_color_stop_rgba (0, 0, 0, 0, 0.8);
		g->add_color_stop_rgba (1, 0, 0, 0, 0);
		cr->set_source (g);
		cr->rectangle (0, 0, 12 * s, h);
		cr->fill ();
	}
	draw_launch_icon (cr, h, s);
	if (filled && !t->will_not_follow ()) {
		cr->save ();
		cr->translate (w - h, 0);
		draw_follow_icon (cr, t->follow_action0 (), h, s);
		cr->restore ();
	}
	/* how far the playing clip has come */
	if (t && (int) t->state () >= Trigger::Running) {
		Zedor2ezu::set_source_rgba (cr, ui.color ("neutral:foreground"));
		cr->rectangle (h, h - 2, (w - 2 * h) * t->position_as_fraction (), 1);
		cr->fill ();
	}
}

void
TriggerEntry::draw_launch_icon (Cairo::RefPtr<Cairo::Context> const& cr, float size, float s) const
{
	UIConfiguration& ui (UIConfiguration::instance ());
	TriggerPtr t = trigger ();
	if (!t) {
		return;
	}
	cr->set_line_width (s);
	const double m = 4 * s;
	const double S = size - 8 * s;
	if (t->has_data ()) {
		const bool playing = (int) t->state () >= Trigger::Running;
		const uint32_t mid = ui.color ("neutral:midground");
		const uint32_t fg = ui.color ("neutral:foreground");
		switch (t->launch_style ()) {
		case Trigger::OneShot:
			cr->move_to (m, m);
			cr->rel_line_to (0, S);
			cr->rel_line_to (S, -S / 2);
			cr->line_to (m, m);
			break;
		case Trigger::ReTrigger:
			/* a bar, then the triangle */
			Zedor2ezu::set_source_rgba (cr, playing ? fg : mid);
			cr->set_line_width (2 * s);
			cr->move_to (5 * s, m);
			cr->line_to (5 * s, m + S);
			cr->stroke ();
			cr->set_line_width (s);
			cr->move_to (8 * s, 6 * s);
			cr->line_to (m + S, m + S / 2);
			cr->line_to (8 * s, m + S - 2 * s);
			cr->line_to (8 * s, 6 * s);
			break;
		case Trigger::Gate:
			cr->move_to (m + S / 2, m);
			cr->rel_line_to (S / 2, S / 2);
			cr->rel_line_to (-S / 2, S / 2);
			cr->rel_line_to (-S / 2, -S / 2);
			cr->rel_line_to (S / 2, -S / 2);
			break;
		case Trigger::Toggle:
			if (!playing) {
				cr->move_to (m, m);
				cr->rel_line_to (0, S);
				cr->rel_line_to (S / 3, 0);
				cr->rel_line_to (2 * S / 3, -S / 2);
				cr->rel_line_to (-2 * S / 3, -S / 2);
				cr->line_to (m, m);
			} else {
				/* playing: the square it stops with */
				cr->rectangle (m, m, S, S);
			}
			break;
		case Trigger::Repeat:
			/* three lines, drawn whether playing or not */
			cr->move_to (m, m);
			cr->rel_line_to (0, S);
			cr->move_to (7 * s, 6 * s);
			cr->rel_line_to (0, S - 4 * s);
			cr->move_to (10 * s, 7 * s);
			cr->rel_line_to (0, S - 6 * s);
			Zedor2ezu::set_source_rgba (cr, playing ? ui.color ("neutral:foregroundest") : Zedor2ezu::HSV (mid).lighter (0.25).color ());
			cr->stroke ();
			cr->set_line_width (1);
			return;
		}
		Zedor2ezu::set_source_rgba (cr, playing ? fg : mid);
		if (playing) {
			cr->fill ();
		} else {
			cr->stroke ();
		}
		cr->set_line_width (1);
		return;
	}
	/* an empty slot: its track's record state */
	std::shared_ptr<TriggerBox> b = trigger_reference ().box.lock ();
	const int rs = b ? (int) b->record_enabled () : 0;
	const uint32_t rec = ui.color ("record enable button: fill active");
	switch (rs) {
	case TriggerBox::Disabled:
		cr->move_to (m, m);
		cr->rel_line_to (S, 0);
		cr->rel_line_to (0, S);
		cr->rel_line_to (-S, 0);
		cr->rel_line_to (0, -S);
		Zedor2ezu::set_source_rgba (cr, ui.color ("neutral:midground"));
		cr->stroke ();
		break;
	case TriggerBox::Enabled:
	case TriggerBox::Recording:
		cr->arc (m + S / 2, m + S / 2, S / 2, 0, 2 * M_PI);
		if (t->armed () && (rs == TriggerBox::Recording || _blink_on)) {
			Zedor2ezu::set_source_rgba (cr, rec);
			cr->fill ();
		} else {
			Zedor2ezu::set_source_rgba (cr, bg_color ());
			cr->fill_preserve ();
			Zedor2ezu::set_source_rgba (cr, rec);
			cr->stroke ();
		}
		break;
	default:
		break;
	}
	cr->set_line_width (1);
}

void
TriggerEntry::draw_follow_icon (Cairo::RefPtr<Cairo::Context> const& cr, FollowAction const& fa, float size, float s) const
{
	UIConfiguration& ui (UIConfiguration::instance ());
	TriggerPtr t = trigger ();
	const uint32_t mid = ui.color ("neutral:midground");
	auto centred_text = [&] (std::string const& text) {
		Glib::RefPtr<Pango::Layout> layout = Pango::Layout::create (cr);
		layout->set_font_description (ui.get_small_monospace_font ());
		layout->set_text (text);
		int tw, th;
		layout->get_pixel_size (tw, th);
		Zedor2ezu::set_source_rgba (cr, mid);
		cr->move_to (size / 2, size / 2);
		cr->rel_move_to (-(tw / 2), -(th / 2));
		layout->show_in_cairo_context (cr);
	};
	/* the second action may be chosen */
	if (t && t->follow_action_probability () >= 1) {
		centred_text ("?");
		return;
	}
	Zedor2ezu::set_source_rgba (cr, mid);
	cr->set_line_width (s);
	switch (fa.type) {
	case FollowAction::Stop:
		cr->rectangle (6 * s, 6 * s, size - 12 * s, size - 12 * s);
		cr->stroke ();
		break;
	case FollowAction::Again:
		cr->arc (size / 2, size / 2, 0.2 * size, M_PI / 3, 2 * M_PI);
		cr->stroke ();
		cr->arc (size / 2 + 0.2 * size, size / 2, 1.5 * s, 0, 2 * M_PI);
		cr->fill ();
		break;
	case FollowAction::ForwardTrigger:
		cr->move_to (size / 2, 3 * s);
		cr->line_to (size / 2, size - 5 * s);
		cr->stroke ();
		cr->arc (size / 2, size - 5 * s, 2 * s, 0, 2 * M_PI);
		cr->fill ();
		break;
	case FollowAction::ReverseTrigger:
		cr->move_to (size / 2, 5 * s);
		cr->line_to (size / 2, size - 3 * s);
		cr->stroke ();
		cr->arc (size / 2, 5 * s, 2 * s, 0, 2 * M_PI);
		cr->fill ();
		break;
	case FollowAction::JumpTrigger:
		if (fa.targets.count () == 1) {
			for (size_t i = 0; i < FollowAction::max_targets; ++i) {
				if (fa.targets.test (i)) {
					if (i < TriggerBox::default_triggers_per_box) {
						centred_text (cue_marker_name ((int32_t) i));
					}
					break;
				}
			}
		} else {
			/* several targets (or none): six spokes */
			cr->set_line_width (1.5 * s);
			Zedor2ezu::set_source_rgba (cr, Zedor2ezu::HSV (mid).lighter (0.25).color ());
			for (int k = 0; k < 6; ++k) {
				cr->save ();
				cr->translate (size / 2, size / 2);
				cr->rotate (k * M_PI / 3);
				cr->move_to (0, 2 * s);
				cr->line_to (0, size / 2 - 4 * s);
				cr->stroke ();
				cr->restore ();
			}
		}
		break;
	default:
		/* none, first, last: an empty button */
		break;
	}
	cr->set_line_width (1);
}

bool
TriggerEntry::event_handler (GdkEvent* ev)
{
	switch (ev->type) {
	case GDK_BUTTON_PRESS:
	case GDK_2BUTTON_PRESS:
	case GDK_3BUTTON_PRESS:
	case GDK_BUTTON_RELEASE: {
		/* the slot's own coordinates */
		GdkEventButton b = ev->button;
		const VelmorCanvas::Duple p = window_to_item (VelmorCanvas::Duple (b.x, b.y));
		b.x = p.x;
		b.y = p.y;
		if (name_held ()) {
			/* only the first button counts until its release; a double
			 * click renames, in an entry that takes the pointer itself */
			if (b.button != 1) {
				return true;
			}
			if (ev->type == GDK_BUTTON_RELEASE) {
				return name_release (&b);
			}
			if (ev->type != GDK_2BUTTON_PRESS) {
				return true;
			}
			release_grab ();
			return button_press (&b);
		}
		if (ev->type == GDK_BUTTON_RELEASE) {
			/* the press ends here, whichever slot it was on */
			const bool click = ends_click (&b) || ends_empty_name_press (&b);
			_last_press.reset ();
			return button_release (&b, click);
		}
		if (ev->type == GDK_BUTTON_PRESS) {
			TriggerPtr t = trigger ();
			_last_press = Press { this, b.button, area_at (p.x), p.x, p.y, !t || !t->has_data () };
		}
		return button_press (&b);
	}
	case GDK_MOTION_NOTIFY: {
		const VelmorCanvas::Duple p = window_to_item (VelmorCanvas::Duple (ev->motion.x, ev->motion.y));
		motion (p.x, p.y, ev->motion.state, ev);
		return false;
	}
	case GDK_ENTER_NOTIFY:
		return false;
	case GDK_LEAVE_NOTIFY:
		if (ev->crossing.detail != GDK_NOTIFY_INFERIOR && _hovered != -1) {
			_hovered = -1;
			redraw ();
		}
		return false;
	default:
		return false;
	}
}

void
TriggerEntry::motion (double x, double y, guint state, GdkEvent* ev)
{
	/* the areas light under the pointer, but not while the slot keeps it */
	const int a = (int) area_at (x);
	if (a != _hovered && !(canvas () && canvas ()->grabbed_item () == this)) {
		_hovered = a;
		update_tooltip ();
		redraw ();
	}
	/* a filled slot dragged by its name past the threshold: its clip goes
	 * with the pointer, and the press is no click any more */
	TriggerPtr t = trigger ();
	Gtk::Widget* w = canvas_widget ();
	if (_drag_active || !t || !t->has_data () || !w || !name_pressed () || !(state & GDK_BUTTON1_MASK)) {
		return;
	}
	if (w->drag_check_threshold ((int) _last_press->x, (int) _last_press->y, (int) x, (int) y)) {
		_drag_active = true;
		_last_press.reset ();
		/* the drag has the pointer from here, and its release */
		release_grab ();
		w->drag_begin (Gtk::TargetList::create (drag_source_targets ()), Gdk::ACTION_COPY, 1, ev);
	}
}

bool
TriggerEntry::name_pressed () const
{
	return _last_press && _last_press->entry == this && _last_press->button == 1 && _last_press->area == NameArea;
}

bool
TriggerEntry::name_held () const
{
	return _grabbed && !_launch_held && canvas () && canvas ()->grabbed_item () == this;
}

/* The end of a press on the name, wherever the pointer is let go: a click,
 * which selects the slot, when the pointer stayed within the drag threshold
 * of the press. */
bool
TriggerEntry::name_release (GdkEventButton* ev)
{
	Gtk::Widget* w = canvas_widget ();
	const bool click = w && name_pressed () && !w->drag_check_threshold ((int) _last_press->x, (int) _last_press->y, (int) ev->x, (int) ev->y);
	_last_press.reset ();
	release_grab ();
	if (click && trigger ()) {
		if (PublicEditor* e = PublicEditor::instance ()) {
			e->get_selection ().set (trigger ());
		}
	}
	return true;
}

void
TriggerEntry::release_grab ()
{
	if (!_grabbed) {
		return;
	}
	_grabbed = false;
	_launch_held = false;
	ungrab ();
}

/* A press and release of one button on one area of this slot, the pointer
 * not carried past the drag threshold in between (the same rule that starts
 * a drag of the clip): a release that ends anything else, a drag over
 * other slots or areas, opens, learns and clears nothing. */
bool
TriggerEntry::ends_click (GdkEventButton const* ev) const
{
	Gtk::Widget* w = canvas_widget ();
	if (!w || !_last_press || _last_press->entry != this || _last_press->button != ev->button || _last_press->area != area_at (ev->x)) {
		return false;
	}
	return !w->drag_check_threshold ((int) _last_press->x, (int) _last_press->y, (int) ev->x, (int) ev->y);
}

bool
TriggerEntry::ends_empty_name_press (GdkEventButton const* ev) const
{
	if (!_last_press || !_last_press->empty || _last_press->button != 1 || _last_press->area != NameArea) {
		return false;
	}
	/* (a pressed slot that goes takes its press with it) */
	return ev->button == 1 && area_at (ev->x) == NameArea && _last_press->entry->canvas () == canvas ();
}

bool
TriggerEntry::button_press (GdkEventButton* ev)
{
	TriggerPtr t = trigger ();
	if (!t) {
		return false;
	}
	const Area a = area_at (ev->x);
	if (a == LaunchArea) {
		return launch_press (ev, t);
	}
	if (a == FollowArea) {
		/* its menu opens at the release */
		return true;
	}
	if (Zedor2ezu::Keyboard::is_context_menu_event (ev)) {
		if (ev->type == GDK_BUTTON_PRESS) {
			/* the menu acts on the slot it was opened on: that one is
			 * the selected slot while it is up */
			if (PublicEditor* e = PublicEditor::instance ()) {
				e->get_selection ().set (t);
			}
			context_menu (ev);
		}
		return true;
	}
	if (ev->button != 1) {
		return false;
	}
	if (ev->type == GDK_2BUTTON_PRESS) {
		/* the name is renamed in place */
		if (t->has_data ()) {
			TriggerUI::start_rename ();
		}
		return true;
	}
	/* a click on the name selects the slot at its release: a press that
	 * becomes a drag of the clip leaves the selection alone. A filled slot
	 * keeps the pointer until then, so that the release and the moves that
	 * may begin the drag come to it wherever the pointer goes. */
	if (ev->type == GDK_BUTTON_PRESS && t->has_data () && !_drag_active && !_launch_held) {
		_grabbed = true;
		grab ();
	}
	return true;
}

/* The play button takes every press: each press and double press of the
 * first button bangs the slot (a double click bangs it three times), but
 * an empty slot of a track that records into its slots is only armed and
 * disarmed by the presses. A launch that lasts while the button is held
 * ("Gate", "Repeat") keeps the pointer until that button's release ends it. */
bool
TriggerEntry::launch_press (GdkEventButton* ev, TriggerPtr t)
{
	if (ev->button != 1 || (ev->type != GDK_BUTTON_PRESS && ev->type != GDK_2BUTTON_PRESS)) {
		return true;
	}
	if (!t->has_data () && t->box ().record_enabled () != TriggerBox::Disabled) {
		/* the track records into its slots: each press arms this one, or
		 * disarms it, and nothing else; a double click has done both by
		 * its double press, which bangs no empty slot */
		if (ev->type == GDK_BUTTON_PRESS) {
			if (t->armed ()) {
				t->disarm ();
			} else {
				t->arm ();
			}
		}
		return true;
	}
	if (ev->type == GDK_BUTTON_PRESS && !t->has_data ()) {
		/* the track's other clips stop, and the empty slot is banged
		 * as a full one is (the engine gives that bang its meaning) */
		if (Zedor2ezu::Keyboard::modifier_state_equals (ev->state, Zedor2ezu::Keyboard::PrimaryModifier)) {
			t->box ().stop_all_immediately ();
		} else {
			t->box ().stop_all_quantized ();
		}
	}
	t->bang ();
	const Trigger::LaunchStyle ls = t->launch_style ();
	if (ls == Trigger::Gate || ls == Trigger::Repeat) {
		_grabbed = true;
		_launch_held = true;
		grab ();
	}
	return true;
}

void
TriggerEntry::trigger_midi_learn ()
{
	std::shared_ptr<TriggerBox> b = trigger_reference ().box.lock ();
	if (!b || !trigger ()) {
		return;
	}
	/* a prompt at the pointer until a controller is moved, 30 s at most */
	trigger_learning_finished ();
	_learn_prompt = new VelmorWidgets::PopUp (Gtk::WIN_POS_MOUSE, 30000, true);
	_learn_prompt->set_text (_("operate controller now"));
	_learn_prompt->signal_hidden.connect ([this] () { _learn_prompt = nullptr; });
	_learn_prompt->touch ();
	TriggerBox::TriggerMIDILearned.connect (_learn_connection, ZELT::invalidator (*this), [this] (Trigger*) { trigger_learning_finished (); }, gui_loop ());
	b->begin_midi_learn (trigger_reference ().slot);
}

void
TriggerEntry::trigger_learning_finished ()
{
	_learn_connection.disconnect ();
	/* (it may have timed out, and gone with it) */
	if (VelmorWidgets::PopUp* p = _learn_prompt) {
		_learn_prompt = nullptr;
		p->hide ();
	}
}

std::string
TriggerEntry::play_button_tooltip () const
{
	std::shared_ptr<TriggerBox> b = trigger_reference ().box.lock ();
	if (b && b->record_enabled () != TriggerBox::Disabled) {
		return string_compose (_("Click to enable recording for the follow length\n%1-click to enable recording until stopped"), Zedor2ezu::Keyboard::primary_modifier_name ());
	}
	return _("Stop other clips on this track.\nRight-click to select Launch Options for this clip");
}

std::string
TriggerEntry::area_tooltip (Area a) const
{
	switch (a) {
	case LaunchArea:
		return play_button_tooltip ();
	case FollowArea:
		return _("Click to select Follow-Actions for this clip");
	case NameArea:
		break;
	}
	/* what the slot holds below what a click does */
	const std::string what = _("Click to select this clip and edit its properties\nRight-Click for context menu");
	return _name_tooltip.empty () ? what : what + "\n\n" + _name_tooltip;
}

void
TriggerEntry::update_tooltip ()
{
	set_tooltip (area_tooltip (_hovered < 0 ? NameArea : (Area) _hovered));
}

bool
TriggerEntry::button_release (GdkEventButton* ev, bool click)
{
	/* the end of a held launch, wherever the pointer is let go */
	if (ev->button == 1 && _launch_held) {
		release_grab ();
		if (TriggerPtr t = trigger ()) {
			t->unbang ();
		}
		return true;
	}
	/* what follows acts on a click only; the launch and follow buttons
	 * take every release */
	if (!click) {
		return trigger () && area_at (ev->x) != NameArea;
	}
	if (!trigger ()) {
		return false;
	}
	const Area a = area_at (ev->x);
	if (a == LaunchArea) {
		if (ev->button == 3) {
			launch_context_menu (ev);
		} else if (ev->button == 2 && Zedor2ezu::Keyboard::modifier_state_equals (ev->state, Zedor2ezu::Keyboard::PrimaryModifier)) {
			/* the middle button with the primary modifier learns the
			 * slot (or ends a learn under way) */
			if (TriggerBox::learning ()) {
				TriggerBox::stop_midi_learn ();
				trigger_learning_finished ();
			} else {
				trigger_midi_learn ();
			}
		}
		return true;
	}
	if (a == FollowArea) {
		if (ev->button == 1) {
			follow_context_menu (ev);
		}
		return true;
	}
	if (a == NameArea && Zedor2ezu::Keyboard::is_delete_event (ev)) {
		clear_trigger ();
		return true;
	}
	/* a click on the name selects the slot */
	if (a == NameArea && ev->button == 1) {
		if (PublicEditor* e = PublicEditor::instance ()) {
			e->get_selection ().set (trigger ());
		}
		return true;
	}
	return false;
}

void
TriggerEntry::clear_trigger ()
{
	TriggerPtr t = trigger ();
	if (!t || !_session) {
		return;
	}
	TriggerSlotsCommand* cmd = new TriggerSlotsCommand (_("clear slot"), { trigger_reference () });
	t->clear ();
	cmd->changed ();
	_session->begin_reversible_command (_("clear slot"));
	_session->add_command (cmd);
	_session->commit_reversible_command ();
}

int
TriggerEntry::load_files (std::vector<std::string> const& paths)
{
	return load_files_into (_session, trigger_reference (), paths);
}

int
TriggerEntry::load_files_into (Session* session, TriggerReference ref, std::vector<std::string> const& paths)
{
	std::shared_ptr<TriggerBox> box = ref.box.lock ();
	if (!box || paths.empty ()) {
		return 0;
	}
	Session* const _session = session;
	const uint32_t first = ref.slot;
	std::vector<TriggerReference> refs;
	for (uint32_t s = first; s < box->count () && s - first < paths.size (); ++s) {
		refs.push_back (TriggerReference (box, s));
	}
	TriggerSlotsCommand* cmd = new TriggerSlotsCommand (_("load clips"), refs);
	int loaded = 0;
	uint32_t slot = first;
	for (auto const& p : paths) {
		/* the files after the last slot go nowhere */
		if (slot >= box->count ()) {
			break;
		}
		if (box->set_from_path (slot, p) == 0) {
			/* a MIDI clip plays with the patches chosen for hearing
			 * clips in the picker */
			if (session) {
				VELMOR_UI_UTILS::copy_patch_changes (session->the_auditioner (), box->trigger (slot));
			}
			++loaded;
			++slot;
		}
	}
	cmd->changed ();
	if (loaded && _session) {
		_session->begin_reversible_command (_("load clips"));
		_session->add_command (cmd);
		_session->commit_reversible_command ();
	} else {
		delete cmd;
	}
	return loaded;
}

void
TriggerEntry::receive_drop (Glib::RefPtr<Gdk::DragContext> const& ctx, Gtk::SelectionData const& data, guint time)
{
	bool ok = false;
	if (data.get_target () == "x-velmor/trigger.zeltid") {
		/* a clip dragged from another slot: copied with its settings */
		TriggerPtr from = _session ? _session->trigger_by_id (ZELT::ID (data.get_data_as_string ())) : TriggerPtr ();
		ok = from && copy_from (from);
	} else if (data.get_target () == "x-velmor/region.zeltid") {
		/* a region of this program's lists (the target is for this program only) */
		std::string id = data.get_data_as_string ();
		id = id.substr (0, id.find (','));
		std::shared_ptr<Region> r = RegionFactory::region_by_id (ZELT::ID (id));
		TriggerPtr t = trigger ();
		if (r && t && _session) {
			TriggerSlotsCommand* cmd = new TriggerSlotsCommand (_("load clip"), { trigger_reference () });
			std::shared_ptr<TriggerBox> b = trigger_reference ().box.lock ();
			ok = b && b->set_from_selection (trigger_reference ().slot, r) == 0;
			cmd->changed ();
			if (ok) {
				_session->begin_reversible_command (_("load clip"));
				_session->add_command (cmd);
				_session->commit_reversible_command ();
			} else {
				delete cmd;
			}
		}
	} else {
		std::vector<std::string> paths;
		if (VELMOR_UI_UTILS::convert_drop_to_paths (paths, data)) {
			ok = load_files (paths) > 0;
		}
	}
	/* the source learns whether anything came of it */
	ctx->drag_finish (ok, false, time);
}

Gtk::Menu*
TriggerEntry::new_menu ()
{
	_menu.reset (new Gtk::Menu);
	_menu->set_name ("VelmorContextMenu");
	return _menu.get ();
}

void
TriggerEntry::popup (guint button, guint32 time)
{
	_menu->show_all ();
	_menu->popup (button, time);
}

void
TriggerEntry::context_menu (GdkEventButton* ev)
{
	using namespace Gtk::Menu_Helpers;
	Gtk::Menu* m = new_menu ();
	MenuList& items = m->items ();
	items.push_back (MenuElem (_("Load..."), sigc::mem_fun (*this, &TriggerEntry::choose_sample)));
	items.push_back (SeparatorElem ());
	items.push_back (MenuElem (_("Color..."), [this] () { choose_color (nullptr); }));
	items.push_back (MenuElem (_("Clear"), sigc::mem_fun (*this, &TriggerEntry::clear_trigger)));
	items.push_back (SeparatorElem ());
	items.push_back (MenuElem (_("MIDI Learn"), [this] () { trigger_midi_learn (); }));
	items.push_back (MenuElem (_("MIDI un-Learn"), [this] () {
		if (TriggerPtr t = trigger ()) {
			t->midi_unlearn ();
		}
	}));
	/* with the first button, whichever opened it (as the launch menu) */
	popup (1, gtk_get_current_event_time ());
}

void
TriggerEntry::launch_context_menu (GdkEventButton* ev)
{
	using namespace Gtk::Menu_Helpers;
	TriggerPtr t = trigger ();
	Gtk::Menu* m = new_menu ();
	Gtk::Menu* styles = Gtk::manage (new Gtk::Menu);
	Gtk::RadioMenuItem::Group sg;
	for (int i = Trigger::OneShot; i <= Trigger::Repeat; ++i) {
		const Trigger::LaunchStyle ls = (Trigger::LaunchStyle) i;
		Gtk::RadioMenuItem* it = Gtk::manage (new Gtk::RadioMenuItem (sg, CueSlotNames::launch_style_to_string (ls)));
		it->set_active (t && t->launch_style () == ls);
		it->signal_activate ().connect ([this, it, ls] () {
			TriggerPtr tt = trigger ();
			if (tt && it->get_active ()) {
				tt->set_launch_style (ls);
			}
		});
		styles->append (*it);
	}
	Gtk::Menu* quant = Gtk::manage (new Gtk::Menu);
	Gtk::RadioMenuItem::Group qg;
	const Temporal::BBT_Offset qs[] = { { 4, 0, 0 }, { 2, 0, 0 }, { 1, 0, 0 }, { 0, 2, 0 }, { 0, 1, 0 }, { 0, 0, 960 }, { 0, 0, 480 }, { 0, 0, 240 }, { 0, 0, 120 }, { -1, 0, 0 } };
	for (auto const& q : qs) {
		Gtk::RadioMenuItem* it = Gtk::manage (new Gtk::RadioMenuItem (qg, CueSlotNames::quantize_length_to_string (q)));
		it->set_active (t && t->quantization () == q);
		it->signal_activate ().connect ([this, it, q] () {
			TriggerPtr tt = trigger ();
			if (tt && it->get_active ()) {
				tt->set_quantization (q);
			}
		});
		quant->append (*it);
	}
	m->items ().push_back (MenuElem (_("Launch Style..."), *styles));
	m->items ().push_back (MenuElem (_("Quantization..."), *quant));
	Gtk::CheckMenuItem* iso = Gtk::manage (new Gtk::CheckMenuItem (_("Cue Isolate")));
	iso->set_active (t && t->cue_isolated ());
	iso->signal_toggled ().connect ([this, iso] () {
		if (TriggerPtr tt = trigger ()) {
			tt->set_cue_isolated (iso->get_active ());
		}
	});
	m->append (*iso);
	/* with the first button, whichever opened it: a menu opened at the
	 * third button's release would otherwise take that button as the one
	 * that picks, and a first-button click in a submenu would close it all */
	popup (1, gtk_get_current_event_time ());
}

void
TriggerEntry::set_follow_action (FollowAction const& fa)
{
	if (TriggerPtr t = trigger ()) {
		t->set_follow_action0 (fa);
		t->set_follow_action_probability (0);
	}
}

void
TriggerEntry::follow_context_menu (GdkEventButton* ev)
{
	using namespace Gtk::Menu_Helpers;
	Gtk::Menu* m = new_menu ();
	const FollowAction::Type types[] = { FollowAction::None, FollowAction::Stop, FollowAction::Again, FollowAction::ForwardTrigger, FollowAction::ReverseTrigger };
	for (auto ty : types) {
		m->items ().push_back (MenuElem (CueSlotNames::follow_action_to_string (FollowAction (ty), false), [this, ty] () { set_follow_action (FollowAction (ty)); }));
	}
	Gtk::Menu* jumps = Gtk::manage (new Gtk::Menu);
	jumps->items ().push_back (MenuElem (_("Multi..."), [this] () { edit_jump (trigger_reference (), false); }));
	for (uint32_t i = 0; i < TriggerBox::default_triggers_per_box; ++i) {
		jumps->items ().push_back (MenuElem (cue_marker_name ((int32_t) i), [this, i] () { set_follow_action (FollowAction::jump_to (i)); }));
	}
	m->items ().push_back (MenuElem (_("Jump"), *jumps));
	popup (ev ? ev->button : 1, ev ? ev->time : gtk_get_current_event_time ());
}

void
TriggerEntry::choose_sample ()
{
	choose_sample_for (_session, trigger_reference (), true);
}

void
TriggerEntry::choose_sample_for (Session* session, TriggerReference ref, bool several)
{
	Gtk::FileChooserDialog d (_("Select file to load into slot"), Gtk::FILE_CHOOSER_ACTION_OPEN);
	d.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	d.add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);
	const std::string folder = sample_chooser_folder ();
	if (!folder.empty ()) {
		d.set_current_folder (folder);
	}
	/* the loop libraries beside the folders */
	VELMOR_UI_UTILS::add_loop_library_shortcuts (d);
	d.set_select_multiple (several);
	if (d.run () != Gtk::RESPONSE_OK) {
		return;
	}
	std::vector<std::string> files = d.get_filenames ();
	d.hide ();
	load_files_into (session, ref, files);
}

std::string
TriggerEntry::sample_chooser_folder ()
{
	/* in the data path's order (VELMOR_DATA_PATH's folders, the user's,
	 * the installed one), the last that exists */
	ZELT::Searchpath media = velmor_data_search_path ();
	media.add_subdirectory_to_paths (media_dir_name);
	std::string last;
	for (std::string const& dir : media) {
		if (Glib::file_test (dir, Glib::FILE_TEST_IS_DIR)) {
			last = dir;
		}
	}
	return last;
}

void
TriggerEntry::rename_starting ()
{
	VelmorCanvas::GtkCanvas* c = dynamic_cast<VelmorCanvas::GtkCanvas*> (canvas ());
	if (!c) {
		return;
	}
	/* the entry over the name */
	const double w = get ().width ();
	const double h = get ().height ();
	c->put_child (_name_box, item_to_window (VelmorCanvas::Rect (h, 0, std::max (h + 1, w - h), h)));
	_name_box.show ();
}

void
TriggerEntry::rename_ended ()
{
	VelmorCanvas::GtkCanvas* c = dynamic_cast<VelmorCanvas::GtkCanvas*> (canvas ());
	if (c && _name_box.get_parent ()) {
		c->remove_child (_name_box);
	}
}

TriggerJumpDialog*
TriggerEntry::edit_jump (TriggerReference ref, bool second)
{
	TriggerJumpDialog* d = new TriggerJumpDialog (second);
	d->set_trigger (ref);
	d->show_all ();
	/* any answer (the program closing its dialogs gives one too) closes it;
	 * it is deleted after the dialog's own handling of the answer, which
	 * lets the GUI idle, and once the signal has returned (the dialog gives
	 * one answer only, so no later one runs into that idle) */
	d->signal_response ().connect ([d] (int) {
		d->hide ();
		Glib::signal_idle ().connect_once ([d] () { delete d; });
	}, true);
	return d;
}
