#pragma once

#include <algorithm>
#include <cmath>
#include <list>
#include <string>
#include <vector>

#include <gdk/gdk.h>
#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/selectiondata.h>
#include <gtkmm/targetentry.h>
#include <gtkmm/window.h>
#include <sigc++/signal.h>

#include "zedor2ezu/keyboard.h"
#include "zedor2ezu/widget_state.h"

namespace Zedor2ezu {

/** A row of a DnDVBox. */
class DnDVBoxChild
{
public:
	virtual ~DnDVBoxChild() {}

	/** The row's whole widget, packed by the list. */
	virtual Gtk::Widget& widget() = 0;
	/** The part that starts drags and receives clicks (it needs a window of its own). */
	virtual Gtk::Widget& action_widget() = 0;
	virtual std::string drag_text() const = 0;
	virtual void set_visual_state(VisualState, bool onoff) = 0;
	virtual bool is_selectable() const = 0;
	/** Fills the drag data itself and answers true, or answers false to let the list send
	 *  the row's address. */
	virtual bool drag_data_get(Glib::RefPtr<Gdk::DragContext> const&, Gtk::SelectionData&) { return false; }
	/** Whether `other`'s state may be copied onto this row. */
	virtual bool can_copy_state(DnDVBoxChild* other) const = 0;
};

/** A vertical list of rows (of type T, a DnDVBoxChild) with its own selection, clicks
 *  and drag and drop: rows are reordered by dragging, dragged to another list of the same
 *  row type, and other data can be dropped. The list reports through its signals. */
template <class T>
class DnDVBox : public Gtk::EventBox
{
public:
	DnDVBox(std::list<Gtk::TargetEntry> const& targets, Gdk::DragAction action = Gdk::ACTION_COPY)
		: _rows_box(false, 0)
		, _row_targets(targets)
		, _drag_action(action)
		, _active_row(nullptr)
		, _drag_icon_window(nullptr)
		, _swallow_empty_click(false)
		, _placeholder(nullptr)
		, _dragged_row(nullptr)
	{
		add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::KEY_PRESS_MASK | Gdk::KEY_RELEASE_MASK
		           | Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
		signal_button_press_event().connect(sigc::bind(sigc::mem_fun(*this, &DnDVBox::button_press), (T*) nullptr));
		signal_button_release_event().connect(sigc::bind(sigc::mem_fun(*this, &DnDVBox::button_release), (T*) nullptr));
		signal_drag_motion().connect(sigc::mem_fun(*this, &DnDVBox::drag_motion));
		signal_drag_leave().connect(sigc::mem_fun(*this, &DnDVBox::drag_leave));
		signal_drag_data_received().connect(sigc::mem_fun(*this, &DnDVBox::drag_data_received));
		add(_rows_box);
		_rows_box.show();
		drag_dest_set(_row_targets, Gtk::DEST_DEFAULT_ALL, _drag_action);
	}

	virtual ~DnDVBox()
	{
		clear_rows();
		delete _drag_icon_window;
		if (_drag_source == this) {
			_drag_source = nullptr;
		}
	}

	/* ---- signals */
	/** At the end of every drag that started in this list. */
	sigc::signal<void> RowsReordered;
	/** Every press on a row or on the empty part (row null), after the selection changed. */
	sigc::signal<bool, GdkEventButton*, T*> RowPressed;
	sigc::signal<bool, GdkEventButton*, T*> RowReleased;
	/** Rows of another list were dropped here (the row under the pointer, or null). */
	sigc::signal<void, DnDVBox*, T*, Glib::RefPtr<Gdk::DragContext> const&> DroppedFromOtherList;
	/** Data of another target was dropped here. */
	sigc::signal<void, Gtk::SelectionData const&, T*, Glib::RefPtr<Gdk::DragContext> const&> DroppedFromOutside;
	sigc::signal<void> SelectionChanged;
	sigc::signal<void, T*> RowSelected;
	/** Asked while rows of another list are dragged over this one; true refuses them. */
	sigc::signal<bool, DnDVBox*, T*> RefuseDropFrom;

	/* ---- rows */
	/** Packs the row at the end (the list owns it from now on); its action widget becomes
	 *  a drag source for `targets` (the list's own targets when empty). */
	void add_row(T* row, std::list<Gtk::TargetEntry> targets = std::list<Gtk::TargetEntry>())
	{
		_rows_box.pack_start(row->widget(), false, false, 0);
		_rows.push_back(row);
		row->widget().show();
		Gtk::Widget& aw = row->action_widget();
		aw.drag_source_set(targets.empty() ? _row_targets : targets,
		                   Gdk::ModifierType(GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK | GDK_BUTTON4_MASK | GDK_BUTTON5_MASK),
		                   _drag_action);
		aw.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
		aw.signal_drag_begin().connect(sigc::bind(sigc::mem_fun(*this, &DnDVBox::drag_begin), row));
		aw.signal_drag_data_get().connect(sigc::bind(sigc::mem_fun(*this, &DnDVBox::drag_data_get), row));
		aw.signal_drag_end().connect(sigc::bind(sigc::mem_fun(*this, &DnDVBox::drag_end), row));
		aw.signal_button_press_event().connect(sigc::bind(sigc::mem_fun(*this, &DnDVBox::button_press), row));
		aw.signal_button_release_event().connect(sigc::bind(sigc::mem_fun(*this, &DnDVBox::button_release), row));
	}

	/** Removes and deletes every row. Emits nothing. */
	void clear_rows()
	{
		_selected_rows.clear();
		for (T* r : _rows) {
			if (r == _dragged_row) {
				_dragged_row = nullptr;
			}
			_rows_box.remove(r->widget());
			delete r;
		}
		_rows.clear();
		_active_row = nullptr;
	}

	/** The rows in the order they were added. */
	std::list<T*> const& rows() const { return _rows; }

	/** The rows in the order their widgets stand in the list. */
	std::list<T*> rows_in_display_order() const
	{
		std::list<T*> out;
		std::vector<Gtk::Widget*> children = const_cast<Gtk::VBox&>(_rows_box).get_children();
		for (Gtk::Widget* w : children) {
			T* r = row_of_widget(w);
			if (r) {
				out.push_back(r);
			}
		}
		return out;
	}

	/** The selected rows in display order. */
	std::list<T*> selected_rows_in_order() const
	{
		std::list<T*> out;
		for (T* r : rows_in_display_order()) {
			if (is_selected(r)) {
				out.push_back(r);
			}
		}
		return out;
	}
	/** The selected rows in the order they were selected. */
	std::list<T*> const& selected_rows() const { return _selected_rows; }

	bool is_selected(T* row) const
	{
		return std::find(_selected_rows.begin(), _selected_rows.end(), row) != _selected_rows.end();
	}

	/** Draws `row` like a selected row without selecting it (null: none). */
	void set_active_row(T* row)
	{
		T* old = _active_row;
		_active_row = row;
		if (old) {
			restyle(old);
		}
		if (row) {
			restyle(row);
		}
	}
	T* active_row() const { return _active_row; }

	void select_all_rows()
	{
		deselect_all();
		for (T* r : rows_in_display_order()) {
			select_row(r);
		}
		SelectionChanged();
	}

	/** Empties the selection (emits nothing). */
	void deselect_all()
	{
		std::list<T*> was;
		was.swap(_selected_rows);
		for (T* r : was) {
			restyle(r);
		}
	}

	void set_spacing(int s) { _rows_box.set_spacing(s); }
	Gtk::VBox& rows_box() { return _rows_box; }

	/* ---- placeholder */

	/** Shows the placeholder where a drop at height `y` would land; returns its index. */
	int place_placeholder_at(double y)
	{
		T* before;
		T* at;
		T* after;
		double const p = position_at(y, before, at, after);
		return place_placeholder(p);
	}

	void drop_placeholder()
	{
		if (_placeholder) {
			_rows_box.remove(*_placeholder);
			delete _placeholder;
			_placeholder = nullptr;
		}
	}

	bool placeholder_shown() const { return _placeholder != nullptr; }
	/** Index of the placeholder among the list's widgets, -1 when not shown. */
	int placeholder_index() const
	{
		if (!_placeholder) {
			return -1;
		}
		std::vector<Gtk::Widget*> children = const_cast<Gtk::VBox&>(_rows_box).get_children();
		for (size_t i = 0; i < children.size(); ++i) {
			if (children[i] == _placeholder) {
				return (int) i;
			}
		}
		return -1;
	}

	/** The fractional position of height `y`: k + the part of row k above `y`, where k
	 *  is the first row (in display order) whose bottom lies below `y`; -1 below the last
	 *  row. Heights are taken as if the placeholder were not shown. The rows before, at
	 *  and after `y` are set (null where there is none; below the last row, `before` is
	 *  the last row). */
	double position_at(double y, T*& before, T*& at, T*& after) const
	{
		before = at = after = nullptr;
		std::list<T*> const rows = rows_in_display_order();
		int const ph_index = placeholder_index();
		int ph_height = 0;
		if (_placeholder) {
			ph_height = _placeholder->get_allocation().get_height() + _rows_box.get_spacing();
		}
		std::vector<Gtk::Widget*> children = const_cast<Gtk::VBox&>(_rows_box).get_children();

		double top = 0;
		int k = 0;
		T* prev = nullptr;
		for (typename std::list<T*>::const_iterator i = rows.begin(); i != rows.end(); ++i, ++k) {
			Gtk::Allocation const a = (*i)->widget().get_allocation();
			double bottom = a.get_y() + a.get_height();
			if (ph_index >= 0) {
				int widget_index = -1;
				for (size_t c = 0; c < children.size(); ++c) {
					if (children[c] == &(*i)->widget()) {
						widget_index = (int) c;
						break;
					}
				}
				if (ph_index < widget_index) {
					bottom -= ph_height;
				}
			}
			if (bottom > y) {
				before = prev;
				at = *i;
				typename std::list<T*>::const_iterator n = i;
				++n;
				after = (n == rows.end()) ? nullptr : *n;
				double const span = bottom - top;
				double f = span > 0 ? (y - top) / span : 0.0;
				f = std::max(0.0, std::min(f, 0.999999));
				return k + f;
			}
			top = bottom;
			prev = *i;
		}
		before = prev;
		return -1;
	}

	/* ---- event handlers (the list connects them itself) */

	bool button_press(GdkEventButton* ev, T* row)
	{
		if (!row && _swallow_empty_click) {
			_swallow_empty_click = false;
			return true;
		}
		if (row) {
			_swallow_empty_click = true;
		}

		if (ev->button == 1 || ev->button == 3) {
			if (!row || !is_selected(row)) {
				if ((ev->state & GDK_SHIFT_MASK) && !_selected_rows.empty()) {
					select_range_to(row);
				} else {
					if (!(ev->state & Keyboard::PrimaryModifier)) {
						deselect_all();
					}
					if (row) {
						select_row(row);
					}
				}
				SelectionChanged();
			} else if (ev->button == 1 && (ev->state & GDK_CONTROL_MASK)) {
				_selected_rows.remove(row);
				restyle(row);
				SelectionChanged();
			}
		}
		return RowPressed(ev, row);
	}

	bool button_release(GdkEventButton* ev, T* row)
	{
		if (!row && _swallow_empty_click) {
			_swallow_empty_click = false;
			return true;
		}
		if (row) {
			_swallow_empty_click = true;
		}
		return RowReleased(ev, row);
	}

	void drag_begin(Glib::RefPtr<Gdk::DragContext> const& context, T* row)
	{
		_dragged_row = row;
		delete _drag_icon_window;
		Gtk::Widget& aw = row->action_widget();
		Gtk::Allocation const a = aw.get_allocation();
		_drag_icon_window = new Gtk::Window(Gtk::WINDOW_POPUP);
		_drag_icon_window->set_name(get_name());
		Glib::RefPtr<Gdk::Screen> screen = _drag_icon_window->get_screen();
		if (screen && screen->get_rgba_colormap()) {
			_drag_icon_window->set_colormap(screen->get_rgba_colormap());
		}
		_drag_icon_window->set_size_request(std::max(1, a.get_width()), std::max(1, a.get_height()));
		_drag_icon_window->set_app_paintable(true);
		_drag_icon_window->signal_expose_event().connect(sigc::bind(sigc::mem_fun(*this, &DnDVBox::icon_expose), row), false);
		if (context) {
			_drag_icon_window->drag_set_as_icon(context, a.get_width() / 2, a.get_height() / 2);
		}
		_drag_source = this;
	}

	void drag_data_get(Glib::RefPtr<Gdk::DragContext> const& context, Gtk::SelectionData& data, guint, guint, T* row)
	{
		if (row->drag_data_get(context, data)) {
			return;
		}
		T* address = row;
		data.set(data.get_target(), 8, (guint8 const*) &address, sizeof(address));
	}

	void drag_end(Glib::RefPtr<Gdk::DragContext> const&, T*)
	{
		delete _drag_icon_window;
		_drag_icon_window = nullptr;
		_drag_source = nullptr;
		_dragged_row = nullptr;
		drop_placeholder();
		RowsReordered();
	}

	bool drag_motion(Glib::RefPtr<Gdk::DragContext> const& context, int /*x*/, int y, guint time)
	{
		if (_rows.empty()) {
			return false;
		}
		T* before;
		T* at;
		T* after;
		double const p = position_at(y, before, at, after);
		double const f = p < 0 ? 0.0 : p - std::floor(p);

		if (_drag_source == this) {
			if (drop_would_not_move(f, before, at, after, _dragged_row)) {
				drop_placeholder();
				return false;
			}
			place_placeholder(p);
			if (context) {
				context->drag_status(Gdk::ACTION_MOVE, time);
			}
			return true;
		}

		if (RefuseDropFrom(_drag_source, at)) {
			if (context) {
				context->drag_refuse(time);
			}
			return true;
		}

		if (_drag_source && at && _drag_source->_dragged_row) {
			T* dragged = _drag_source->_dragged_row;
			bool const copy_possible = _drag_source->_selected_rows.size() <= 1 && at != dragged && at->can_copy_state(dragged);
			if (copy_possible && f >= 0.33 && f <= 0.8) {
				if (context) {
					context->drag_status(Gdk::ACTION_LINK, time);
				}
				drop_placeholder();
				return true;
			}
		}

		/* a drag from elsewhere: this list's own dragged row is null, so this never matches */
		if (drop_would_not_move(f, before, at, after, _dragged_row)) {
			drop_placeholder();
			return false;
		}
		place_placeholder(p);
		if (context) {
			context->drag_status(context->get_suggested_action(), time);
		}
		return true;
	}

	void drag_leave(Glib::RefPtr<Gdk::DragContext> const&, guint)
	{
		drop_placeholder();
	}

	void drag_data_received(Glib::RefPtr<Gdk::DragContext> const& context, int /*x*/, int y, Gtk::SelectionData const& data, guint /*info*/, guint time)
	{
		T* before;
		T* at;
		T* after;
		double const p = position_at(y, before, at, after);
		drop_placeholder();

		bool const own_target = !_row_targets.empty() && data.get_target() == _row_targets.front().get_target();
		if (own_target) {
			if (_drag_source == this) {
				/* the row being dragged is known here: the bytes of the data are never used
				 * as an address */
				if (_dragged_row) {
					move_row_widget(_dragged_row, p);
				}
			} else if (_drag_source) {
				DroppedFromOtherList(_drag_source, at, context);
			}
			/* our own row target from no list of this program: nothing to take */
		} else {
			DroppedFromOutside(data, at, context);
		}
		if (context) {
			context->drag_finish(false, false, time);
		}
	}

	bool icon_expose(GdkEventExpose*, T* row)
	{
		if (!_drag_icon_window || !_drag_icon_window->get_window()) {
			return false;
		}
		Glib::RefPtr<Gdk::Pixmap> snapshot = row->action_widget().get_snapshot();
		if (!snapshot) {
			return false;
		}
		cairo_t* cr = gdk_cairo_create(_drag_icon_window->get_window()->gobj());
		gdk_cairo_set_source_pixmap(cr, snapshot->gobj(), 0, 0);
		cairo_paint(cr);
		cairo_destroy(cr);
		return false;
	}

	/** The list in which the running drag started (one per row type), or null. */
	static DnDVBox* drag_source() { return _drag_source; }
	T* dragged_row() const { return _dragged_row; }

	/** Moves a row's widget to where a drop at fractional position `p` lands (the end for
	 *  -1); rows keep the order they were added in. */
	void move_row_widget(T* row, double p)
	{
		if (p < 0) {
			_rows_box.reorder_child(row->widget(), -1);
			return;
		}
		int index = (int) (p + 0.5);
		std::list<T*> const order = rows_in_display_order();
		int k = 0;
		for (T* r : order) {
			if (r == row) {
				if (k < index) {
					--index;
				}
				break;
			}
			++k;
		}
		_rows_box.reorder_child(row->widget(), index);
	}

private:
	static bool drop_would_not_move(double f, T* before, T* at, T* after, T* dragged)
	{
		if (!dragged) {
			return false;
		}
		if (f >= 0.5) {
			return after == dragged || at == dragged;
		}
		return before == dragged || at == dragged;
	}

	T* row_of_widget(Gtk::Widget* w) const
	{
		for (T* r : _rows) {
			if (&r->widget() == w) {
				return r;
			}
		}
		return nullptr;
	}

	void restyle(T* row)
	{
		row->set_visual_state(Selected, is_selected(row) || row == _active_row);
	}

	void select_row(T* row)
	{
		if (!row->is_selectable() || is_selected(row)) {
			return;
		}
		_selected_rows.push_back(row);
		restyle(row);
		RowSelected(row);
	}

	/* Shift-click: from the first row that is selected or pressed, select up to the next
	 * row that was selected or is the pressed one. */
	void select_range_to(T* pressed)
	{
		std::list<T*> const order = rows_in_display_order();
		std::list<T*> const was_selected = _selected_rows;
		auto selected_before = [&](T* r) { return std::find(was_selected.begin(), was_selected.end(), r) != was_selected.end(); };
		bool selecting = false;
		for (T* r : order) {
			bool const boundary = selected_before(r) || r == pressed;
			if (!selecting) {
				if (boundary) {
					selecting = true;
					select_row(r);
				}
				continue;
			}
			select_row(r);
			if (boundary) {
				break;
			}
		}
	}

	int place_placeholder(double p)
	{
		if (!_placeholder) {
			_placeholder = new Gtk::Label("");
			_rows_box.pack_start(*_placeholder, false, false, 0);
			_placeholder->show();
		}
		int const index = p < 0 ? -1 : (int) (p + 0.5);
		_rows_box.reorder_child(*_placeholder, index);
		return index;
	}

	Gtk::VBox _rows_box;
	std::list<Gtk::TargetEntry> _row_targets;
	Gdk::DragAction _drag_action;
	std::list<T*> _rows;
	std::list<T*> _selected_rows;
	T* _active_row;
	Gtk::Window* _drag_icon_window;
	bool _swallow_empty_click;
	Gtk::Label* _placeholder;
	T* _dragged_row;

	static DnDVBox* _drag_source;
};

template <class T>
DnDVBox<T>* DnDVBox<T>::_drag_source = nullptr;

} // namespace Zedor2ezu
