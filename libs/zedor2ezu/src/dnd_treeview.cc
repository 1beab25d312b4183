#include "zedor2ezu/dnd_treeview.h"
#include "zedor2ezu/utils.h"

#include "zedor2ezu/keyboard.h"

namespace Zedor2ezu {

DnDTreeViewBase* DnDTreeViewBase::_drag_source_view = nullptr;

DnDTreeViewBase::DnDTreeViewBase()
	: _data_column(-1)
{
}

DnDTreeViewBase::~DnDTreeViewBase()
{
	if (_drag_source_view == this) {
		_drag_source_view = nullptr;
	}
}

void
DnDTreeViewBase::add_drop_targets(std::list<Gtk::TargetEntry>& targets)
{
	for (Gtk::TargetEntry const& t : targets) {
		_drop_targets.push_back(t);
	}
	update_targets();
}

void
DnDTreeViewBase::add_object_drag(int column, std::string const& type_name)
{
	_data_column = column;
	_object_type = type_name;
	_drag_targets.clear();
	_drag_targets.push_back(Gtk::TargetEntry(type_name, Gtk::TARGET_SAME_APP));
	update_targets();
}

void
DnDTreeViewBase::update_targets()
{
	if (!_drag_targets.empty()) {
		drag_source_set(_drag_targets, Gdk::BUTTON1_MASK, Gdk::ACTION_COPY | Gdk::ACTION_MOVE);
	}
	if (!_drop_targets.empty()) {
		drag_dest_set(_drop_targets, Gtk::DEST_DEFAULT_ALL, Gdk::ACTION_COPY | Gdk::ACTION_MOVE | Gdk::ACTION_LINK);
	}
}

void
DnDTreeViewBase::on_drag_begin(Glib::RefPtr<Gdk::DragContext> const& context)
{
	_pending_press.clear();
	_drag_source_view = this;
	Gtk::TreeView::on_drag_begin(context);
}

void
DnDTreeViewBase::on_drag_end(Glib::RefPtr<Gdk::DragContext> const& context)
{
	if (_drag_source_view == this) {
		_drag_source_view = nullptr;
	}
	Gtk::TreeView::on_drag_end(context);
}

void
DnDTreeViewBase::on_drag_data_get(Glib::RefPtr<Gdk::DragContext> const& context, Gtk::SelectionData& data, guint info, guint time)
{
	if (!_object_type.empty() && data.get_target() == _object_type) {
		/* the receiver asks this view for its selected objects; the data only names it */
		DnDTreeViewBase* self = this;
		data.set(data.get_target(), 8, (guint8 const*) &self, sizeof(self));
		return;
	}
	Gtk::TreeView::on_drag_data_get(context, data, info, time);
}

void
DnDTreeViewBase::on_drag_data_received(Glib::RefPtr<Gdk::DragContext> const& context, int x, int y, Gtk::SelectionData const& data, guint info, guint time)
{
	for (Gtk::TargetEntry const& t : _drop_targets) {
		if (t.get_target() == data.get_target()) {
			signal_drop(context, x, y, data, info, time);
			return;
		}
	}
	Gtk::TreeView::on_drag_data_received(context, x, y, data, info, time);
}

bool
DnDTreeViewBase::on_button_press_event(GdkEventButton* ev)
{
	_pending_press.clear();
	/* the press is read as it came; a column that asks for Alt before an edit
	 * changes it only for the toolkit's own handling below */
	GdkEventButton press = *ev;
	if (mouse_edit_press(*this, &press)) {
		return true;
	}
	if (ev->type == GDK_BUTTON_PRESS && ev->button == 1 && !_object_type.empty()
	    && (ev->state & Keyboard::RelevantModifierKeyMask) == 0
	    && get_selection()->count_selected_rows() > 1) {
		Gtk::TreeModel::Path path;
		Gtk::TreeViewColumn* col;
		int cx, cy;
		if (get_path_at_pos((int) ev->x, (int) ev->y, path, col, cx, cy) && get_selection()->is_selected(path)) {
			/* keep the selection: this press may start a drag of all selected rows */
			_pending_press = path;
			grab_focus();
			return true;
		}
	}
	return Gtk::TreeView::on_button_press_event(&press);
}

bool
DnDTreeViewBase::on_button_release_event(GdkEventButton* ev)
{
	if (!_pending_press.empty()) {
		/* no drag came of it: a plain click on one of the selected rows */
		Gtk::TreeModel::Path path = _pending_press;
		_pending_press.clear();
		get_selection()->unselect_all();
		get_selection()->select(path);
		set_cursor(path);
	}
	return Gtk::TreeView::on_button_release_event(ev);
}

} // namespace Zedor2ezu
