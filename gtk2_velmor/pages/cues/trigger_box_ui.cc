/*
 * Builds one slot item per trigger of the box, stacks them in the column and turns drag events of
 * the whole canvas widget into drops on single slots. GTK reports a drag for the widget, so
 * drag_motion and drag_data_received both pass the pointer's height to slot_at_y and use the
 * result as an index into the entries. The lit slot is the state the drag handlers share: motion
 * sets it through light, and leaving or dropping clears it.
 */
#include "velmor/cues/trigger.h"

#include "canvas/canvas.h"
#include "velmor/cues/trigger_reference.h"

#include "config/ui_config.h"
#include "editing/context/selection.h"
#include "editing/editor/public_editor.h"
#include "pages/cues/trigger_box_ui.h"
#include "pages/cues/trigger_entry.h"

using namespace VELMOR;

TriggerBoxUI::TriggerBoxUI (VelmorCanvas::Item* parent, Session* s, std::shared_ptr<TriggerBox> box)
	: VelmorCanvas::Rectangle (parent)
{
	set_layout_sensitive (true);
	set_name ("trigger box");
	set_outline (false);
	set_fill (true);
	set_fill_color (UIConfiguration::instance ().color ("theme:bg"));
	// Stops at the first index without a trigger, so entry i stands for slot i, which slot_at_y
	// and light rely on. A null box gives a column without entries.
	for (uint32_t i = 0; box && box->trigger (i); ++i) {
		_entries.push_back (new TriggerEntry (this, s, TriggerReference (box, i)));
	}
	if (Gtk::Widget* w = dynamic_cast<Gtk::Widget*> (canvas ())) {
		std::vector<Gtk::TargetEntry> targets;
		targets.push_back (Gtk::TargetEntry ("x-velmor/trigger.zeltid", Gtk::TARGET_SAME_APP));
		targets.push_back (Gtk::TargetEntry ("x-velmor/region.zeltid", Gtk::TARGET_SAME_APP));
		targets.push_back (Gtk::TargetEntry ("text/uri-list"));
		targets.push_back (Gtk::TargetEntry ("text/plain"));
		targets.push_back (Gtk::TargetEntry ("application/x-rootwin-drop"));
		w->drag_dest_set (targets, Gtk::DEST_DEFAULT_ALL, Gdk::ACTION_COPY);
		_connections.push_back (w->signal_drag_motion ().connect (sigc::mem_fun (*this, &TriggerBoxUI::drag_motion), false));
		_connections.push_back (w->signal_drag_leave ().connect (sigc::mem_fun (*this, &TriggerBoxUI::drag_leave)));
		_connections.push_back (w->signal_drag_data_received ().connect (sigc::mem_fun (*this, &TriggerBoxUI::drag_data_received)));
	}
}

TriggerBoxUI::~TriggerBoxUI ()
{
	// The canvas widget outlives this item when set_triggerbox replaces the column, so its drag
	// signals must be cut here or they would call into a deleted object.
	for (sigc::connection& c : _connections) {
		c.disconnect ();
	}
	/* (the slots go with the canvas items) */
	_entries.clear ();
}

void
TriggerBoxUI::_size_allocate (VelmorCanvas::Rect const& r)
{
	VelmorCanvas::Rectangle::_size_allocate (r);
	if (_entries.empty ()) {
		return;
	}
	const double w = get ().width ();
	// A column 320 high gives slots of 20, whatever the number of entries.
	const float hs = (float) get ().height () / 16.f;
	double y = 0;
	for (TriggerEntry* e : _entries) {
		e->size_allocate (VelmorCanvas::Rect (0, 0, w, hs));
		e->set_position (VelmorCanvas::Duple (0, y));
		e->show ();
		y += hs;
	}
}

uint32_t
TriggerBoxUI::slot_at_y (double y) const
{
	uint32_t n = 0;
	for (TriggerEntry* e : _entries) {
		const double h = e->get ().height ();
		// A height equal to y stays in the slot: with slots of 20, y = 20 gives 0, and y = 45 goes
		// 45, 25, 5 and gives 2.
		if (h < y) {
			y = (int) (y - h);
			++n;
		} else {
			break;
		}
	}
	return n;
}

TriggerEntry*
TriggerBoxUI::entry_by_trigger (Trigger const& t) const
{
	for (TriggerEntry* e : _entries) {
		if (e->trigger ().get () == &t) {
			return e;
		}
	}
	return nullptr;
}

void
TriggerBoxUI::light (int slot)
{
	// Motion events come in quick succession, so the entries are only gone through when the slot
	// changes.
	if (slot == _lit) {
		return;
	}
	_lit = slot;
	for (size_t i = 0; i < _entries.size (); ++i) {
		_entries[i]->set_drop_lit ((int) i == slot);
	}
}

bool
TriggerBoxUI::drag_motion (Glib::RefPtr<Gdk::DragContext> const& ctx, int, int y, guint time)
{
	Gtk::Widget* w = dynamic_cast<Gtk::Widget*> (canvas ());
	const std::string target = w ? std::string (w->drag_dest_find_target (ctx)) : std::string ();
	const uint32_t n = slot_at_y (y);
	if (n < _entries.size () && _entries[n]->accepts (target)) {
		ctx->drag_status (Gdk::ACTION_COPY, time);
		light ((int) n);
		return true;
	}
	/* nothing is dropped here */
	ctx->drag_status ((Gdk::DragAction) 0, time);
	return true;
}

void
TriggerBoxUI::drag_leave (Glib::RefPtr<Gdk::DragContext> const&, guint)
{
	light (-1);
}

void
TriggerBoxUI::drag_data_received (Glib::RefPtr<Gdk::DragContext> const& ctx, int, int y, Gtk::SelectionData const& data, guint, guint time)
{
	light (-1);
	const uint32_t n = slot_at_y (y);
	if (n >= _entries.size ()) {
		/* below the last slot */
		ctx->drag_finish (false, false, time);
		return;
	}
	_entries[n]->receive_drop (ctx, data, time);
}
