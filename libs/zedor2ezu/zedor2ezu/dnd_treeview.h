#pragma once

#include <cstring>
#include <list>
#include <string>

#include <gtkmm/selectiondata.h>
#include <gtkmm/targetentry.h>
#include <gtkmm/treemodel.h>
#include <gtkmm/treepath.h>
#include <gtkmm/treeselection.h>
#include <gtkmm/treeview.h>
#include <sigc++/signal.h>

namespace Zedor2ezu {

/** A tree view whose selected rows can be dragged as objects to other widgets of the
 *  program, and which takes drops of the targets given to add_drop_targets().
 *
 *  Pressing on one of several selected rows keeps the selection until the button is
 *  released without a drag, so that several rows can be dragged together. */
class DnDTreeViewBase : public Gtk::TreeView
{
public:
	DnDTreeViewBase();
	virtual ~DnDTreeViewBase();

	/** Adds drop targets (the view becomes a drop site for them). */
	void add_drop_targets(std::list<Gtk::TargetEntry>&);
	/** Offers the selected rows' values of model column `column` as a drag under the
	 *  target `type_name`, within this program only. */
	void add_object_drag(int column, std::string const& type_name);

	std::string const& object_type() const { return _object_type; }
	int data_column() const { return _data_column; }

	/** The view an object drag started in, while it runs (null otherwise). */
	static DnDTreeViewBase* drag_source_view() { return _drag_source_view; }

	/** Data of a drop on this view for a target given to add_drop_targets. */
	sigc::signal<void, Glib::RefPtr<Gdk::DragContext> const&, int, int, Gtk::SelectionData const&, guint, guint> signal_drop;

protected:
	void on_drag_begin(Glib::RefPtr<Gdk::DragContext> const&) override;
	void on_drag_end(Glib::RefPtr<Gdk::DragContext> const&) override;
	void on_drag_data_get(Glib::RefPtr<Gdk::DragContext> const&, Gtk::SelectionData&, guint, guint) override;
	void on_drag_data_received(Glib::RefPtr<Gdk::DragContext> const&, int, int, Gtk::SelectionData const&, guint, guint) override;
	bool on_button_press_event(GdkEventButton*) override;
	bool on_button_release_event(GdkEventButton*) override;

	void update_targets();

	std::list<Gtk::TargetEntry> _drag_targets;
	std::list<Gtk::TargetEntry> _drop_targets;
	std::string _object_type;
	int _data_column;
	Gtk::TreeModel::Path _pending_press;

	static DnDTreeViewBase* _drag_source_view;
};

/** An object-dragging tree view over model values of type DataType. */
template <class DataType>
class DnDTreeView : public DnDTreeViewBase
{
public:
	DnDTreeView() {}

	/** The values of the drag column in the selected rows, in row order. */
	void get_selected_objects(std::list<DataType>& out) const
	{
		Glib::RefPtr<Gtk::TreeModel> model = const_cast<DnDTreeView*>(this)->get_model();
		if (!model || _data_column < 0) {
			return;
		}
		std::vector<Gtk::TreeModel::Path> paths = const_cast<DnDTreeView*>(this)->get_selection()->get_selected_rows();
		for (Gtk::TreeModel::Path const& p : paths) {
			Gtk::TreeModel::iterator it = model->get_iter(p);
			if (!it) {
				continue;
			}
			DataType v;
			it->get_value(_data_column, v);
			out.push_back(v);
		}
	}

	/** For the receiver of a drop of this view's object type: fills `out` with the dragged
	 *  objects and `source` with the view they come from. False when the data does not
	 *  name the view whose drag is running (a stale or foreign drop). */
	static bool get_object_drag_data(Gtk::SelectionData const& data, std::list<DataType>& out, Gtk::TreeView** source = nullptr)
	{
		DnDTreeViewBase* src = drag_source_view();
		if (!src || data.get_length() != (int) sizeof(DnDTreeViewBase*) || data.get_target() != src->object_type()) {
			return false;
		}
		DnDTreeViewBase* named = nullptr;
		memcpy(&named, data.get_data(), sizeof(named));
		if (named != src) {
			return false;
		}
		DnDTreeView* view = dynamic_cast<DnDTreeView*>(src);
		if (!view) {
			return false;
		}
		view->get_selected_objects(out);
		if (source) {
			*source = view;
		}
		return true;
	}
};

} // namespace Zedor2ezu
