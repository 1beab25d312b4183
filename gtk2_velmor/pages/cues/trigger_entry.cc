#include <cmath>

#include <gtkmm/colorselection.h>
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
#include "zedor2ezu/keyboard.h"

#include "velmor/cues/trigger.h"
#include "velmor/media/region.h"
#include "velmor/media/region_factory.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"

#include "widgets/misc_widgets.h"

#include "config/gui_loop.h"
#include "config/i18n.h"

using ZELT::string_compose;
#include "config/utils.h"
#include "editing/context/selection.h"
#include "editing/editor/public_editor.h"
#include "pages/cues/trigger_entry.h"
#include "pages/cues/trigger_jump_dialog.h"
#include "pages/cues/trigger_slots_command.h"

using namespace VELMOR;

namespace {

void
set_source (Cairo::RefPtr<Cairo::Context> const& cr, uint32_t rgba, double scale = 1.0)
{
	cr->set_source_rgba (std::min (1.0, ((rgba >> 24) & 0xff) / 255.0 * scale), std::min (1.0, ((rgba >> 16) & 0xff) / 255.0 * scale),
	                     std::min (1.0, ((rgba >> 8) & 0xff) / 255.0 * scale), 1.0);
}

} // namespace

TriggerEntry::TriggerEntry (Session* s, TriggerReference tr)
	: _session (s)
{
	set_visible_window (true);
	add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
	set_name (string_compose ("cue slot %1", cue_marker_name ((int32_t) tr.slot)));

	std::vector<Gtk::TargetEntry> targets;
	targets.push_back (Gtk::TargetEntry ("x-velmor/region.zeltid", Gtk::TARGET_SAME_APP));
	targets.push_back (Gtk::TargetEntry ("text/uri-list"));
	targets.push_back (Gtk::TargetEntry ("text/plain"));
	drag_dest_set (targets, Gtk::DEST_DEFAULT_ALL, Gdk::ACTION_COPY);
	signal_drag_data_received ().connect (sigc::mem_fun (*this, &TriggerEntry::drag_received));

	set_has_tooltip (true);
	signal_query_tooltip ().connect (sigc::mem_fun (*this, &TriggerEntry::query_tooltip));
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

TriggerEntry::~TriggerEntry ()
{
	_rec_connections.drop_connections ();
	trigger_learning_finished ();
}

void
TriggerEntry::rec_enable_change ()
{
	/* the tooltip is asked for again at once */
	trigger_tooltip_query ();
	queue_draw ();
}

void
TriggerEntry::on_size_request (Gtk::Requisition* r)
{
	/* as wide as the strip's console sections (see TriggerStrip) */
	r->width = 60;
	r->height = 22;
}

TriggerEntry::Area
TriggerEntry::area_at (double x) const
{
	const int w = get_allocation ().get_width ();
	const int h = get_allocation ().get_height ();
	if (x < h) {
		return LaunchArea;
	}
	if (x > w - 42) {
		return FollowArea;
	}
	return NameArea;
}

Gdk::Rectangle
TriggerEntry::launch_rect () const
{
	const int h = get_allocation ().get_height ();
	return Gdk::Rectangle (2, 2, std::max (4, h - 4), std::max (4, h - 4));
}

void
TriggerEntry::set_selected (bool yn)
{
	if (yn != _selected) {
		_selected = yn;
		queue_draw ();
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
	queue_draw ();
}

void
TriggerEntry::fast_update ()
{
	TriggerPtr t = trigger ();
	const int st = t ? (int) t->state () : -1;
	const int eighth = (t && st >= Trigger::Running) ? (int) (t->position_as_fraction () * 16) : -1;
	if (st != _shown_state || eighth != _shown_eighth) {
		_shown_state = st;
		_shown_eighth = eighth;
		queue_draw ();
	}
}

std::string
TriggerEntry::follow_action_to_string (FollowAction const& fa, bool with_targets)
{
	switch (fa.type) {
	case FollowAction::None:
		return _("None");
	case FollowAction::Stop:
		return _("Stop");
	case FollowAction::Again:
		return _("Again");
	case FollowAction::ForwardTrigger:
		return _("Forward");
	case FollowAction::ReverseTrigger:
		return _("Reverse");
	case FollowAction::FirstTrigger:
		return _("First");
	case FollowAction::LastTrigger:
		return _("Last");
	default:
		break;
	}
	if (!with_targets) {
		return _("Jump");
	}
	if (fa.targets.count () == 1) {
		for (size_t i = 0; i < FollowAction::max_targets; ++i) {
			if (fa.targets.test (i)) {
				return i < TriggerBox::default_triggers_per_box ? string_compose (_("Jump to: %1"), cue_marker_name ((int32_t) i)) : std::string ();
			}
		}
	}
	return _("Jump: Multi");
}

std::string
TriggerEntry::launch_style_to_string (Trigger::LaunchStyle ls)
{
	switch (ls) {
	case Trigger::OneShot:
		return _("Trigger");
	case Trigger::ReTrigger:
		return _("Retrigger");
	case Trigger::Gate:
		return _("Gate");
	case Trigger::Toggle:
		return _("Toggle");
	case Trigger::Repeat:
		return _("Repeat");
	}
	return std::string ();
}

std::string
TriggerEntry::quantize_length_to_string (Temporal::BBT_Offset const& q)
{
	if (q.bars < 0) {
		return _("None");
	}
	if (q.beats == 0 && q.ticks == 0) {
		switch (q.bars) {
		case 1:
			return _("1 Bar");
		case 2:
			return _("2 Bars");
		case 4:
			return _("4 Bars");
		default:
			break;
		}
	}
	if (q.bars == 0 && q.ticks == 0) {
		switch (q.beats) {
		case 4:
			return _("Whole");
		case 2:
			return _("1/2");
		case 1:
			return _("1/4");
		default:
			break;
		}
	}
	if (q.bars == 0 && q.beats == 0) {
		switch (q.ticks) {
		case 960:
			return _("1/8");
		case 480:
			return _("1/16");
		case 240:
			return _("1/32");
		case 120:
			return _("1/64");
		default:
			break;
		}
	}
	return "???";
}

bool
TriggerEntry::on_expose_event (GdkEventExpose* ev)
{
	Glib::RefPtr<Gdk::Window> win = get_window ();
	if (!win) {
		return true;
	}
	Cairo::RefPtr<Cairo::Context> cr = win->create_cairo_context ();
	cr->rectangle (ev->area.x, ev->area.y, ev->area.width, ev->area.height);
	cr->clip ();
	const int w = get_allocation ().get_width ();
	const int h = get_allocation ().get_height ();
	TriggerPtr t = trigger ();
	const bool filled = t && t->has_data ();
	const int st = t ? (int) t->state () : Trigger::Stopped;

	uint32_t colour = 0x5a5a5aff;
	if (filled) {
		colour = t->color ();
		if (!colour) {
			Route* r = t->box ().route ();
			colour = r ? r->presentation_info ().color () : 0;
		}
		if (!colour) {
			colour = 0x4f7fb0ff;
		}
	}
	/* the slot's body: its clip's colour, dim; an empty slot dark */
	if (filled) {
		set_source (cr, colour, 0.55);
	} else {
		cr->set_source_rgb (0.16, 0.16, 0.17);
	}
	cr->rectangle (0, 0, w, h);
	cr->fill ();
	/* a line between slots */
	cr->set_source_rgb (0.08, 0.08, 0.09);
	cr->rectangle (0, h - 1, w, 1);
	cr->fill ();

	/* the launch button */
	const Gdk::Rectangle lr = launch_rect ();
	const double x0 = lr.get_x (), y0 = lr.get_y (), sz = lr.get_width ();
	cr->set_source_rgb (0.1, 0.1, 0.1);
	cr->rectangle (x0, y0, sz, sz);
	cr->fill ();
	if (st >= Trigger::Running) {
		cr->set_source_rgb (0.35, 0.9, 0.35);
	} else if (st == Trigger::WaitingToStart) {
		cr->set_source_rgb (0.95, 0.8, 0.2);
	} else {
		cr->set_source_rgb (0.75, 0.75, 0.75);
	}
	const double m = sz * 0.25;
	std::shared_ptr<TriggerBox> rbox = trigger_reference ().box.lock ();
	if (rbox && rbox->record_enabled () != TriggerBox::Disabled && !filled) {
		/* the track records into its slots: an empty slot's button arms it
		 * (a red disc while armed) */
		cr->arc (x0 + sz / 2, y0 + sz / 2, sz / 2 - m, 0, 2 * M_PI);
		if (t && t->armed ()) {
			cr->set_source_rgb (0.9, 0.2, 0.2);
			cr->fill ();
		} else {
			cr->set_source_rgb (0.8, 0.35, 0.35);
			cr->set_line_width (1.5);
			cr->stroke ();
		}
	} else if (!filled) {
		/* an empty slot's button stops the track */
		cr->rectangle (x0 + m + 1, y0 + m + 1, sz - 2 * m - 2, sz - 2 * m - 2);
		cr->set_line_width (1);
		cr->stroke ();
	} else {
		const Trigger::LaunchStyle ls = t->launch_style ();
		switch (ls) {
		case Trigger::Gate:
			/* a square: plays while held */
			cr->rectangle (x0 + m, y0 + m, sz - 2 * m, sz - 2 * m);
			cr->fill ();
			break;
		case Trigger::Toggle:
			/* a triangle with a bar: on and off */
			cr->move_to (x0 + m, y0 + m);
			cr->line_to (x0 + sz - m - 3, y0 + sz / 2);
			cr->line_to (x0 + m, y0 + sz - m);
			cr->close_path ();
			cr->fill ();
			cr->rectangle (x0 + sz - m - 2, y0 + m, 2, sz - 2 * m);
			cr->fill ();
			break;
		case Trigger::Repeat:
		case Trigger::ReTrigger:
			/* two triangles: again and again */
			for (int k = 0; k < 2; ++k) {
				const double off = k * (sz - 2 * m) / 2.0;
				cr->move_to (x0 + m + off, y0 + m);
				cr->line_to (x0 + m + off + (sz - 2 * m) / 2.0, y0 + sz / 2);
				cr->line_to (x0 + m + off, y0 + sz - m);
				cr->close_path ();
				cr->fill ();
			}
			break;
		default:
			cr->move_to (x0 + m, y0 + m);
			cr->line_to (x0 + sz - m, y0 + sz / 2);
			cr->line_to (x0 + m, y0 + sz - m);
			cr->close_path ();
			cr->fill ();
			break;
		}
	}

	/* how far the playing clip has come */
	if (t && st >= Trigger::Running) {
		cr->set_source_rgb (0.35, 0.9, 0.35);
		cr->rectangle (h, h - 3, (w - h) * t->position_as_fraction (), 2);
		cr->fill ();
	}

	/* the clip's name, and its follow action and quantisation */
	Glib::RefPtr<Pango::Layout> layout = create_pango_layout (filled ? t->name () : std::string ());
	Pango::FontDescription font ("Sans 8");
	layout->set_font_description (font);
	layout->set_ellipsize (Pango::ELLIPSIZE_END);
	layout->set_width ((w - h - 46) * Pango::SCALE);
	int tw, th;
	layout->get_pixel_size (tw, th);
	cr->set_source_rgb (0.92, 0.92, 0.92);
	cr->move_to (h + 2, (h - th) / 2);
	layout->show_in_cairo_context (cr);
	if (filled) {
		const FollowAction fa = t->follow_action0 ();
		const std::string right = (fa.type == FollowAction::None ? std::string () : follow_action_to_string (fa, false)) + (fa.type == FollowAction::None ? "" : " ") + quantize_length_to_string (t->quantization ());
		Glib::RefPtr<Pango::Layout> rl = create_pango_layout (right);
		Pango::FontDescription small ("Sans 6");
		rl->set_font_description (small);
		rl->get_pixel_size (tw, th);
		cr->set_source_rgb (0.8, 0.8, 0.8);
		cr->move_to (w - tw - 3, (h - th) / 2);
		rl->show_in_cairo_context (cr);
	}
	if (t && t->cue_isolated ()) {
		/* isolated from its cue: a mark at its top right */
		cr->set_source_rgb (0.95, 0.55, 0.1);
		cr->rectangle (w - 5, 1, 4, 4);
		cr->fill ();
	}
	if (_selected) {
		cr->set_source_rgb (0.95, 0.95, 0.95);
		cr->set_line_width (1);
		cr->rectangle (0.5, 0.5, w - 1, h - 2);
		cr->stroke ();
	}
	return true;
}

bool
TriggerEntry::on_button_press_event (GdkEventButton* ev)
{
	TriggerPtr t = trigger ();
	if (!t) {
		return false;
	}
	const Area a = area_at (ev->x);
	if (Zedor2ezu::Keyboard::is_context_menu_event (ev)) {
		if (ev->type != GDK_BUTTON_PRESS) {
			return true;
		}
		switch (a) {
		case LaunchArea:
			launch_context_menu (ev);
			break;
		case FollowArea:
			follow_context_menu (ev);
			break;
		default:
			context_menu (ev);
			break;
		}
		return true;
	}
	if (ev->button != 1) {
		return false;
	}
	if (a == LaunchArea) {
		/* a fast second click reports a double click as well: that one
		 * bangs nothing (a toggled slot would start, stop and start) */
		if (ev->type != GDK_BUTTON_PRESS) {
			return true;
		}
		if (!t->has_data ()) {
			if (t->box ().record_enabled () != TriggerBox::Disabled) {
				/* the track records into its slots: arm this one, or disarm it */
				if (t->armed ()) {
					t->disarm ();
				} else {
					t->arm ();
				}
			} else if (Zedor2ezu::Keyboard::modifier_state_equals (ev->state, Zedor2ezu::Keyboard::PrimaryModifier)) {
				t->box ().stop_all_immediately ();
			} else {
				t->box ().stop_all_quantized ();
			}
			return true;
		}
		_held = true;
		t->bang ();
		return true;
	}
	if (ev->type == GDK_2BUTTON_PRESS) {
		start_rename ();
		return true;
	}
	if (ev->type == GDK_BUTTON_PRESS) {
		if (PublicEditor* e = PublicEditor::instance ()) {
			e->get_selection ().set (t);
		}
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

bool
TriggerEntry::query_tooltip (int x, int, bool, Glib::RefPtr<Gtk::Tooltip> const& tip)
{
	const std::string text = area_at (x) == LaunchArea ? play_button_tooltip () : _name_tooltip;
	if (text.empty ()) {
		return false;
	}
	tip->set_text (text);
	return true;
}

bool
TriggerEntry::on_button_release_event (GdkEventButton* ev)
{
	/* the middle button with the primary modifier learns the slot (or ends
	 * a learn under way) */
	if (ev->button == 2 && Zedor2ezu::Keyboard::modifier_state_equals (ev->state, Zedor2ezu::Keyboard::PrimaryModifier) && trigger ()) {
		if (TriggerBox::learning ()) {
			TriggerBox::stop_midi_learn ();
			trigger_learning_finished ();
		} else {
			trigger_midi_learn ();
		}
		return true;
	}
	if (ev->button == 1 && _held) {
		_held = false;
		if (TriggerPtr t = trigger ()) {
			t->unbang ();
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
TriggerEntry::drag_received (Glib::RefPtr<Gdk::DragContext> const& ctx, int, int, Gtk::SelectionData const& data, guint, guint time)
{
	bool ok = false;
	if (data.get_target () == "x-velmor/region.zeltid") {
		/* a region of this program's lists (the target is for this program only) */
		std::string id = data.get_data_as_string ();
		id = id.substr (0, id.find (','));
		std::shared_ptr<Region> r = RegionFactory::region_by_id (ZELT::ID (id));
		TriggerPtr t = trigger ();
		if (r && t && _session) {
			TriggerSlotsCommand* cmd = new TriggerSlotsCommand (_("load clip"), { trigger_reference () });
			ok = t->set_region (r) == 0;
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
TriggerEntry::popup (GdkEventButton* ev)
{
	_menu->show_all ();
	_menu->popup (ev ? ev->button : 1, ev ? ev->time : gtk_get_current_event_time ());
}

void
TriggerEntry::context_menu (GdkEventButton* ev)
{
	using namespace Gtk::Menu_Helpers;
	Gtk::Menu* m = new_menu ();
	MenuList& items = m->items ();
	items.push_back (MenuElem (_("Load..."), sigc::mem_fun (*this, &TriggerEntry::choose_sample)));
	items.push_back (SeparatorElem ());
	items.push_back (MenuElem (_("Color..."), sigc::mem_fun (*this, &TriggerEntry::choose_color)));
	items.push_back (MenuElem (_("Clear"), sigc::mem_fun (*this, &TriggerEntry::clear_trigger)));
	items.push_back (SeparatorElem ());
	items.push_back (MenuElem (_("MIDI Learn"), [this] () { trigger_midi_learn (); }));
	items.push_back (MenuElem (_("MIDI un-Learn"), [this] () {
		if (TriggerPtr t = trigger ()) {
			t->midi_unlearn ();
		}
	}));
	popup (ev);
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
		Gtk::RadioMenuItem* it = Gtk::manage (new Gtk::RadioMenuItem (sg, launch_style_to_string (ls)));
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
		Gtk::RadioMenuItem* it = Gtk::manage (new Gtk::RadioMenuItem (qg, quantize_length_to_string (q)));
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
	popup (ev);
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
		m->items ().push_back (MenuElem (follow_action_to_string (FollowAction (ty), false), [this, ty] () { set_follow_action (FollowAction (ty)); }));
	}
	Gtk::Menu* jumps = Gtk::manage (new Gtk::Menu);
	jumps->items ().push_back (MenuElem (_("Multi..."), [this] () { edit_jump (trigger_reference (), false); }));
	for (uint32_t i = 0; i < TriggerBox::default_triggers_per_box; ++i) {
		jumps->items ().push_back (MenuElem (cue_marker_name ((int32_t) i), [this, i] () { set_follow_action (FollowAction::jump_to (i)); }));
	}
	m->items ().push_back (MenuElem (_("Jump"), *jumps));
	popup (ev);
}

void
TriggerEntry::choose_sample ()
{
	choose_sample_for (_session, trigger_reference ());
}

void
TriggerEntry::choose_color ()
{
	choose_color_for (trigger_reference ());
}

void
TriggerEntry::choose_sample_for (Session* session, TriggerReference ref)
{
	Gtk::FileChooserDialog d (_("Select file to load into slot"), Gtk::FILE_CHOOSER_ACTION_OPEN);
	d.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	d.add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);
	d.set_select_multiple (true);
	if (d.run () != Gtk::RESPONSE_OK) {
		return;
	}
	std::vector<std::string> files = d.get_filenames ();
	d.hide ();
	load_files_into (session, ref, files);
}

void
TriggerEntry::choose_color_for (TriggerReference ref)
{
	TriggerPtr t = ref.trigger ();
	if (!t) {
		return;
	}
	Gtk::ColorSelectionDialog d (_("Set Trigger Color"));
	Gtk::ColorSelection* cs = d.get_colorsel ();
	const uint32_t c = t->color () ? t->color () : 0xbebebeff;
	Gdk::Color gc;
	gc.set_rgb_p (((c >> 24) & 0xff) / 255.0, ((c >> 16) & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0);
	cs->set_current_color (gc);
	cs->set_previous_color (gc);
	if (d.run () != Gtk::RESPONSE_OK) {
		return;
	}
	gc = cs->get_current_color ();
	if (TriggerPtr tt = ref.trigger ()) {
		tt->set_color (((uint32_t) (gc.get_red () >> 8) << 24) | ((uint32_t) (gc.get_green () >> 8) << 16) | ((uint32_t) (gc.get_blue () >> 8) << 8) | 0xff);
	}
}

void
TriggerEntry::start_rename ()
{
	TriggerPtr t = trigger ();
	if (!t || !t->has_data ()) {
		return;
	}
	Gtk::Dialog d (_("Rename Clip"), true);
	Gtk::Entry entry;
	entry.set_text (t->name ());
	entry.set_activates_default (true);
	d.get_vbox ()->pack_start (entry, false, false, 4);
	d.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	d.add_button (_("Rename"), Gtk::RESPONSE_OK);
	d.set_default_response (Gtk::RESPONSE_OK);
	d.show_all ();
	if (d.run () == Gtk::RESPONSE_OK) {
		if (TriggerPtr tt = trigger ()) {
			tt->set_name (entry.get_text ());
		}
	}
}

TriggerJumpDialog*
TriggerEntry::edit_jump (TriggerReference ref, bool second)
{
	TriggerJumpDialog* d = new TriggerJumpDialog (second);
	d->set_trigger (ref);
	d->show_all ();
	d->signal_response ().connect ([d] (int) {
		/* (deleted once its signal has returned) */
		d->hide ();
		Glib::signal_idle ().connect_once ([d] () { delete d; });
	});
	return d;
}
