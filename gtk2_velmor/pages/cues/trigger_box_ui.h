#pragma once

/* A track's column of clip slots as a canvas item: one slot item per slot
 * of the track's box, top to bottom, each a sixteenth of the column's
 * height. It takes the drops of the column's canvas: regions and clips of
 * other slots (of a track of the same kind) and files, onto the slot under
 * the pointer, which is lit while a drag passes over it. The slots show
 * the editor's slot selection. */

#include <memory>
#include <vector>

#include <gtkmm/selectiondata.h>

#include "canvas/rectangle.h"

namespace VELMOR {
class Session;
class Trigger;
class TriggerBox;
}

class TriggerEntry;

// Made by its TriggerBoxWidget and owned by that widget's canvas; it makes
// and owns the slot items. GUI thread only.
class TriggerBoxUI : public VelmorCanvas::Rectangle
{
public:
	TriggerBoxUI (VelmorCanvas::Item* parent, VELMOR::Session*, std::shared_ptr<VELMOR::TriggerBox>);
	~TriggerBoxUI () override;

	std::vector<TriggerEntry*> const& entries () const { return _entries; }
	/* the slot at a height of the column (the number of slots below the last) */
	uint32_t slot_at_y (double y) const;
	TriggerEntry* entry_by_trigger (VELMOR::Trigger const&) const;

protected:
	void _size_allocate (VelmorCanvas::Rect const&) override;

private:
	std::vector<TriggerEntry*> _entries;
	std::vector<sigc::connection> _connections;
	int _lit = -1;

	bool drag_motion (Glib::RefPtr<Gdk::DragContext> const&, int x, int y, guint time);
	void drag_leave (Glib::RefPtr<Gdk::DragContext> const&, guint time);
	void drag_data_received (Glib::RefPtr<Gdk::DragContext> const&, int x, int y, Gtk::SelectionData const&, guint info, guint time);
	void light (int slot);
};
