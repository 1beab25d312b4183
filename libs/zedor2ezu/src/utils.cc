/*
 * Collects helpers for drawing, text measuring, menus, tree views, tooltips and file choosers on
 * top of the toolkit. Most are independent functions that work on the widget or cairo context they
 * are given. The rectangle functions share one path builder, the text measuring functions for a
 * font share one layout factory, and the two tree view steps share one routine that wraps around.
 * The popup and mouse edit helpers leave callbacks with the toolkit, so part of their work happens
 * after the call has returned. The one state kept here is the flag for tooltips.
 */
#include "zedor2ezu/utils.h"

#include <algorithm>
#include <cmath>

#include <glib.h>
#include <gtk/gtk.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/window.h>
#include <gtkmm/tooltip.h>
#include <gtkmm/settings.h>
#include <giomm/volumemonitor.h>
#include <giomm/mount.h>
#include <giomm/file.h>
#include <glibmm/main.h>
#include <sigc++/adaptors/track_obj.h>
#include <glibmm/miscutils.h>

#include "zedor2ezu/cairo_theme.h"

#include "bit_names.h"

namespace Zedor2ezu {

/* ------------------------------------------------------------ markup */

std::string
markup_escape_text(std::string const& text)
{
	// Works byte by byte, which suits UTF-8 because the bytes of a multi-byte character never
	// equal these ASCII signs. So a<b & c becomes a&lt;b &amp; c. Text must be escaped once only:
	// a second pass turns &lt; into &amp;lt;.
	std::string out;
	out.reserve(text.size() + 16);
	for (char c : text) {
		switch (c) {
		case '&': out += "&amp;"; break;
		case '<': out += "&lt;"; break;
		case '>': out += "&gt;"; break;
		case '\'': out += "&apos;"; break;
		case '"': out += "&quot;"; break;
		default: out += c; break;
		}
	}
	return out;
}

/* ------------------------------------------------------------ shapes */

namespace {

enum Corners {
	TopLeft = 1,
	TopRight = 2,
	BottomRight = 4,
	BottomLeft = 8,
	All = 15,
};

// Adds a closed outline to the path and leaves filling or stroking to the caller. It runs
// clockwise from the top right corner, and each arc or line joins itself to the point before it,
// which draws the straight edges. A 100 by 20 rectangle with radius 30 gets radius 10.
void
corner_rectangle(cairo_t* cr, double x, double y, double w, double h, double r, int corners)
{
	if (r <= 0.0 || corners == 0) {
		cairo_rectangle(cr, x, y, w, h);
		return;
	}
	/* a radius larger than half the shorter side would fold the outline over itself */
	r = std::min(r, std::min(std::fabs(w), std::fabs(h)) / 2.0);
	double const degrees = M_PI / 180.0;
	// Without a new sub-path the first arc would be joined by a line to whatever point the context
	// was at.
	cairo_new_sub_path(cr);
	if (corners & TopRight) {
		cairo_arc(cr, x + w - r, y + r, r, -90 * degrees, 0 * degrees);
	} else {
		cairo_move_to(cr, x + w, y);
	}
	if (corners & BottomRight) {
		cairo_arc(cr, x + w - r, y + h - r, r, 0 * degrees, 90 * degrees);
	} else {
		cairo_line_to(cr, x + w, y + h);
	}
	if (corners & BottomLeft) {
		cairo_arc(cr, x + r, y + h - r, r, 90 * degrees, 180 * degrees);
	} else {
		cairo_line_to(cr, x, y + h);
	}
	if (corners & TopLeft) {
		cairo_arc(cr, x + r, y + r, r, 180 * degrees, 270 * degrees);
	} else {
		cairo_line_to(cr, x, y);
	}
	cairo_close_path(cr);
}

} // namespace

void rounded_rectangle(cairo_t* cr, double x, double y, double w, double h, double r) { corner_rectangle(cr, x, y, w, h, r, All); }
void rounded_rectangle(Cairo::RefPtr<Cairo::Context> const& cr, double x, double y, double w, double h, double r) { corner_rectangle(cr->cobj(), x, y, w, h, r, All); }
void rounded_top_rectangle(cairo_t* cr, double x, double y, double w, double h, double r) { corner_rectangle(cr, x, y, w, h, r, TopLeft | TopRight); }
void rounded_top_rectangle(Cairo::RefPtr<Cairo::Context> const& cr, double x, double y, double w, double h, double r) { corner_rectangle(cr->cobj(), x, y, w, h, r, TopLeft | TopRight); }
// The word half refers to the corners that are rounded: the outline still covers the full w by h,
// here just as in rounded_top_rectangle().
void rounded_top_half_rectangle(cairo_t* cr, double x, double y, double w, double h, double r) { corner_rectangle(cr, x, y, w, h, r, TopLeft | TopRight); }
void rounded_top_half_rectangle(Cairo::RefPtr<Cairo::Context> const& cr, double x, double y, double w, double h, double r) { corner_rectangle(cr->cobj(), x, y, w, h, r, TopLeft | TopRight); }
void rounded_bottom_half_rectangle(cairo_t* cr, double x, double y, double w, double h, double r) { corner_rectangle(cr, x, y, w, h, r, BottomLeft | BottomRight); }
void rounded_bottom_half_rectangle(Cairo::RefPtr<Cairo::Context> const& cr, double x, double y, double w, double h, double r) { corner_rectangle(cr->cobj(), x, y, w, h, r, BottomLeft | BottomRight); }
void rounded_left_half_rectangle(cairo_t* cr, double x, double y, double w, double h, double r) { corner_rectangle(cr, x, y, w, h, r, TopLeft | BottomLeft); }
void rounded_left_half_rectangle(Cairo::RefPtr<Cairo::Context> const& cr, double x, double y, double w, double h, double r) { corner_rectangle(cr->cobj(), x, y, w, h, r, TopLeft | BottomLeft); }
void rounded_right_half_rectangle(cairo_t* cr, double x, double y, double w, double h, double r) { corner_rectangle(cr, x, y, w, h, r, TopRight | BottomRight); }
void rounded_right_half_rectangle(Cairo::RefPtr<Cairo::Context> const& cr, double x, double y, double w, double h, double r) { corner_rectangle(cr->cobj(), x, y, w, h, r, TopRight | BottomRight); }

// Lays a sheen over the area from (0, 0) to (w, h), so the caller has to move the origin to the
// shape first. White fades from 10% to 5% over the upper half, and black grows from 0 to 10% over
// the lower one; the two stops at 0.5 make a hard edge between them. The source of the context is
// replaced, and a path still pending on it is filled as well.
void
add_reflection(cairo_t* cr, double w, double h)
{
	cairo_pattern_t* convex = cairo_pattern_create_linear(0.0, 0.0, 0.0, h);
	cairo_pattern_add_color_stop_rgba(convex, 0.0, 1, 1, 1, 0.10);
	cairo_pattern_add_color_stop_rgba(convex, 0.5, 1, 1, 1, 0.05);
	cairo_pattern_add_color_stop_rgba(convex, 0.5, 0, 0, 0, 0.0);
	cairo_pattern_add_color_stop_rgba(convex, 1.0, 0, 0, 0, 0.10);
	cairo_rectangle(cr, 0, 0, w, h);
	cairo_set_source(cr, convex);
	cairo_fill(cr);
	// The context holds its own reference to the pattern as its source, so this one can go.
	cairo_pattern_destroy(convex);
}

void
add_reflection(Cairo::RefPtr<Cairo::Context> const& cr, double w, double h)
{
	add_reflection(cr->cobj(), w, h);
}

/* ------------------------------------------------------------ text size */

namespace {

// Builds a layout from the default font map and not from a widget, so text can be measured before
// any widget exists. The new context belongs to the caller and passes to the smart pointer; the
// font map is owned by the library and must not be released here.
Glib::RefPtr<Pango::Layout>
layout_for(Pango::FontDescription const& font)
{
	PangoFontMap* fm = pango_cairo_font_map_get_default();
	PangoContext* ctx = pango_font_map_create_context(fm);
	Glib::RefPtr<Pango::Context> context = Glib::wrap(ctx);
	Glib::RefPtr<Pango::Layout> layout = Pango::Layout::create(context);
	layout->set_font_description(font);
	return layout;
}

} // namespace

void
get_pixel_size(Glib::RefPtr<Pango::Layout> const& layout, int& width, int& height)
{
	layout->get_pixel_size(width, height);
}

void
pixel_size(std::string const& text, Pango::FontDescription const& font, int& width, int& height)
{
	Glib::RefPtr<Pango::Layout> layout = layout_for(font);
	layout->set_text(text);
	layout->get_pixel_size(width, height);
}

int
pixel_width(std::string const& text, Pango::FontDescription const& font)
{
	int w, h;
	pixel_size(text, font, w, h);
	return w;
}

void
get_ink_pixel_size_with_descent(std::string const& text, Pango::FontDescription const& font, int& width, int& height, int& descent)
{
	Glib::RefPtr<Pango::Layout> layout = layout_for(font);
	layout->set_text(text);
	Pango::Rectangle ink = layout->get_pixel_ink_extents();
	width = ink.get_width();
	height = ink.get_height();
	// The baseline comes in Pango units and is brought to pixels first. Ink that starts at y 3 and
	// is 14 high ends at 17; with the baseline at 13 the descent is 4. Text that ends above the
	// baseline gives 0, not a negative number.
	descent = std::max(0, ink.get_y() + ink.get_height() - layout->get_baseline() / PANGO_SCALE);
}

// The widest and the highest text are found separately and may be different ones: texts of 40 by
// 12 and 30 by 16 with paddings 4 and 2 request 44 by 18. With no texts, only the padding is
// requested.
void
set_size_request_to_display_given_text(Gtk::Widget& w, std::vector<std::string> const& texts, gint hpadding, gint vpadding)
{
	int width_max = 0;
	int height_max = 0;
	// The layouts below take their font from the style, so the style has to be in place before
	// measuring.
	w.ensure_style();
	for (std::string const& t : texts) {
		Glib::RefPtr<Pango::Layout> layout = w.create_pango_layout(t);
		int width, height;
		layout->get_pixel_size(width, height);
		width_max = std::max(width_max, width);
		height_max = std::max(height_max, height);
	}
	w.set_size_request(width_max + hpadding, height_max + vpadding);
}

void
set_size_request_to_display_given_text(Gtk::Widget& w, std::string const& text, gint hpadding, gint vpadding)
{
	set_size_request_to_display_given_text(w, std::vector<std::string>(1, text), hpadding, vpadding);
}

void
set_size_request_to_display_given_text(Gtk::Widget& w, char const* text, gint hpadding, gint vpadding)
{
	set_size_request_to_display_given_text(w, std::string(text ? text : ""), hpadding, vpadding);
}

void
set_height_request_to_display_any_text(Gtk::Widget& w, gint vpadding)
{
	w.ensure_style();
	// The sample mixes accented capitals with letters that reach below the baseline, so the height
	// has room for both. The width of -1 leaves that side to the widget.
	Glib::RefPtr<Pango::Layout> layout = w.create_pango_layout("ÀÇÉÑŸgjpqy|");
	int width, height;
	layout->get_pixel_size(width, height);
	w.set_size_request(-1, height + vpadding);
}

/* ------------------------------------------------------------ combos */

void
set_popdown_strings(Gtk::ComboBoxText& combo, std::vector<std::string> const& strings)
{
	combo.remove_all();
	for (std::string const& s : strings) {
		combo.append(s);
	}
}

bool
contains_value(Gtk::ComboBoxText& combo, std::string const& text)
{
	Glib::RefPtr<Gtk::TreeModel> model = combo.get_model();
	if (!model) {
		return false;
	}
	bool found = false;
	// Compares column 0 of each row exactly, including case. Returning true from the callback ends
	// the walk at the first match.
	model->foreach_iter([&](Gtk::TreeModel::iterator const& it) {
		Glib::ustring row;
		it->get_value(0, row);
		if (row == text) {
			found = true;
			return true;
		}
		return false;
	});
	return found;
}

bool
set_active_text_if_present(Gtk::ComboBoxText& combo, std::string const& text)
{
	// Checked first so that an unknown text leaves the current choice alone.
	if (!contains_value(combo, text)) {
		return false;
	}
	combo.set_active_text(text);
	return true;
}

/* ------------------------------------------------------------ containers and labels */

void
container_clear(Gtk::Container& c, bool and_delete)
{
	// The children are copied to a vector, so removing them does not disturb the loop.
	std::vector<Gtk::Widget*> children = c.get_children();
	for (Gtk::Widget* w : children) {
		c.remove(*w);
		if (and_delete) {
			delete w;
		}
	}
}

Gtk::Label*
left_aligned_label(std::string const& text)
{
	Gtk::Label* l = Gtk::manage(new Gtk::Label(text));
	l->set_alignment(0.0, 0.5);
	return l;
}

Gtk::Label*
right_aligned_label(std::string const& text)
{
	Gtk::Label* l = Gtk::manage(new Gtk::Label(text));
	l->set_alignment(1.0, 0.5);
	return l;
}

void
detach_menu(Gtk::Menu& menu)
{
	/* a menu that is the submenu of an item is attached to it; detach it from there */
	if (menu.get_attach_widget()) {
		Gtk::MenuItem* item = dynamic_cast<Gtk::MenuItem*>(menu.get_attach_widget());
		if (item) {
			item->remove_submenu();
		} else {
			menu.detach();
		}
	}
}

/* ------------------------------------------------------------ anchored popup */

namespace {

// What the position callback needs after anchored_menu_popup() has returned. It is bound by value,
// so the label is a copy, but menu and anchor are plain pointers and must stay alive while the
// menu can still be placed.
struct AnchorInfo {
	Gtk::Menu* menu;
	Gtk::Widget* anchor;
	std::string selected;
};

// Called by the toolkit to place the menu. Without a selected label the menu opens below the
// anchor; with one it moves up by the heights of the items before it, so the third of 20 pixel
// items gives y = wy - 40. A menu that would pass the bottom of the screen goes above the anchor:
// with wy 1000, anchor height 24, menu height 200 and screen height 1080, 1224 is too far and y
// becomes 800.
void
anchored_position(int& x, int& y, bool& push_in, AnchorInfo const& info)
{
	Gtk::Widget* anchor = info.anchor;
	Glib::RefPtr<Gdk::Window> win = anchor->get_window();
	int wx = 0, wy = 0;
	if (win) {
		win->get_origin(wx, wy);
	}
	Gtk::Allocation a = anchor->get_allocation();
	if (!anchor->get_has_window()) {
		wx += a.get_x();
		wy += a.get_y();
	}
	Gtk::Requisition req = info.menu->size_request();
	/* the menu is at least as wide as its anchor */
	if (req.width < a.get_width()) {
		info.menu->set_size_request(a.get_width(), -1);
	}
	int offset = 0;
	if (!info.selected.empty()) {
		/* put the item with the given label over the anchor */
		std::vector<Gtk::Widget*> items = info.menu->get_children();
		for (Gtk::Widget* c : items) {
			Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*>(c);
			if (!mi) {
				continue;
			}
			Gtk::Label* label = dynamic_cast<Gtk::Label*>(mi->get_child());
			if (label && label->get_text() == info.selected) {
				info.menu->select_item(*mi);
				break;
			}
			offset += c->size_request().height;
		}
	}
	x = wx;
	y = wy - offset;
	if (info.selected.empty()) {
		y = wy + a.get_height();
	}
	Glib::RefPtr<Gdk::Screen> screen = anchor->get_screen();
	if (screen) {
		int const mh = screen->get_height();
		if (y + req.height > mh) {
			y = std::max(0, wy - req.height);
		}
	}
	push_in = true;
}

} // namespace

void
anchored_menu_popup(Gtk::Menu* menu, Gtk::Widget* anchor, std::string const& selected, guint button, guint32 time)
{
	if (!menu) {
		return;
	}
	// An unrealized anchor has no place on the screen yet, so the toolkit's default placement is
	// used.
	if (!anchor || !anchor->get_realized()) {
		menu->popup(button, time);
		return;
	}
	AnchorInfo info{menu, anchor, selected};
	menu->popup(sigc::bind(sigc::ptr_fun(&anchored_position), info), button, time);
}

/* ------------------------------------------------------------ events and screens */

bool
event_inside_widget_window(Gtk::Widget& widget, GdkEvent* ev)
{
	// Uses root coordinates, so the event may come from another window. An event without
	// coordinates, such as a key press, is never inside. The right and bottom edges are excluded:
	// a window at x 100 that is 50 wide holds 100 up to but not including 150.
	gdouble evx, evy;
	if (!ev || !gdk_event_get_root_coords(ev, &evx, &evy)) {
		return false;
	}
	Glib::RefPtr<Gdk::Window> win = widget.get_window();
	if (!win) {
		return false;
	}
	int ox, oy, width, height;
	win->get_origin(ox, oy);
	gdk_drawable_get_size(GDK_DRAWABLE(win->gobj()), &width, &height);
	return evx >= ox && evx < ox + width && evy >= oy && evy < oy + height;
}

// Gives the height of the monitor that shows the window, not of the whole screen, which may span
// several monitors. Without a window, monitor 0 is used.
int
physical_screen_height(Glib::RefPtr<Gdk::Window> const& win)
{
	GdkScreen* scr = gdk_screen_get_default();
	if (win) {
		GdkRectangle r;
		int const mon = gdk_screen_get_monitor_at_window(scr, win->gobj());
		gdk_screen_get_monitor_geometry(scr, mon, &r);
		return r.height;
	}
	GdkRectangle r;
	gdk_screen_get_monitor_geometry(scr, 0, &r);
	return r.height;
}

int
physical_screen_width(Glib::RefPtr<Gdk::Window> const& win)
{
	GdkScreen* scr = gdk_screen_get_default();
	GdkRectangle r;
	int const mon = win ? gdk_screen_get_monitor_at_window(scr, win->gobj()) : 0;
	gdk_screen_get_monitor_geometry(scr, mon, &r);
	return r.width;
}

/* ------------------------------------------------------------ tree views */

namespace {

// Moves the cursor by one row and wraps at the ends: of three rows, next after the last is the
// first, and previous from the first is the last. Without a usable cursor it starts at the first
// or last row by direction. The model must be the one the view shows, since the cursor path is
// looked up in it. Given a column, the cell there is opened for editing.
void
treeview_step(Gtk::TreeView* view, Glib::RefPtr<Gtk::TreeModel> model, Gtk::TreeViewColumn* col, bool forward)
{
	if (!view || !model) {
		return;
	}
	Gtk::TreeModel::Children rows = model->children();
	if (rows.empty()) {
		return;
	}
	Gtk::TreeModel::Path path;
	Gtk::TreeViewColumn* focus_col = nullptr;
	view->get_cursor(path, focus_col);
	Gtk::TreeModel::iterator it;
	if (!path.empty()) {
		it = model->get_iter(path);
	}
	if (!it) {
		it = forward ? rows.begin() : --rows.end();
	} else if (forward) {
		++it;
		if (!it) {
			it = rows.begin();
		}
	} else {
		if (it == rows.begin()) {
			it = --rows.end();
		} else {
			--it;
		}
	}
	Gtk::TreeModel::Path np = model->get_path(it);
	view->get_selection()->select(it);
	if (col) {
		view->set_cursor(np, *col, true);
	} else {
		view->set_cursor(np);
	}
}

} // namespace

void treeview_select_next(Gtk::TreeView* view, Glib::RefPtr<Gtk::TreeModel> model, Gtk::TreeViewColumn* col) { treeview_step(view, model, col, true); }
void treeview_select_previous(Gtk::TreeView* view, Glib::RefPtr<Gtk::TreeModel> model, Gtk::TreeViewColumn* col) { treeview_step(view, model, col, false); }

/* ------------------------------------------------ in-place edits from the mouse */

bool
mouse_edit_press(Gtk::TreeView& view, GdkEventButton* ev)
{
	if (ev->button != 1 || (ev->type != GDK_BUTTON_PRESS && ev->type != GDK_2BUTTON_PRESS)) {
		return false;
	}
	Gtk::TreeModel::Path path;
	Gtk::TreeViewColumn* col = nullptr;
	int cx, cy;
	// Columns without this mark keep the toolkit's own mouse behaviour.
	if (!view.get_path_at_pos((int) ev->x, (int) ev->y, path, col, cx, cy) || !col || !col->get_data("mouse-edits-require-mod1")) {
		return false;
	}
	if (ev->state & GDK_MOD1_MASK) {
		/* the toolkit starts no edit with a modifier held: this one asks for
		 * it. The row is picked first and edited once what its selection sets
		 * off has run (a list may refill its rows then, which ends an edit). */
		if (ev->type == GDK_BUTTON_PRESS) {
			view.grab_focus();
			view.set_cursor(path);
			// A row reference follows its row when others are added or removed, and turns invalid
			// if the row itself goes; a plain path could name another row by the time the idle
			// call runs.
			Gtk::TreeRowReference row(view.get_model(), path);
			Gtk::TreeView* v = &view;
			/* (dropped with the view, should it go first) */
			Glib::signal_idle().connect_once(sigc::track_obj([v, row, col]() {
				if (row.is_valid()) {
					v->set_cursor(row.get_path(), *col, true);
				}
			}, view));
		}
		// A double press with Alt is swallowed too, but queues no second edit, as its first press
		// has done so.
		return true;
	}
	/* the toolkit edits a selected row's cell on a press without modifiers:
	 * a modifier bit that it gives no other meaning in a press keeps that
	 * from happening, and leaves selecting and dragging as they are */
	ev->state |= GDK_HYPER_MASK;
	return false;
}

void
require_mod1_for_marked_mouse_edits(Gtk::TreeView& view)
{
	Gtk::TreeView* v = &view;
	// Connected ahead of the toolkit's own handler, which must see the press only after it was
	// altered, or not at all if it was taken.
	view.signal_button_press_event().connect([v](GdkEventButton* ev) { return mouse_edit_press(*v, ev); }, false);
}

/* ------------------------------------------------------------ tooltips */

namespace {

// A copy of the last choice made through the two functions below; tooltips_enabled() reads this
// and not the toolkit setting, so a change made to the setting directly goes unnoticed.
// PersistentTooltip has a flag of its own that is not touched here.
bool g_tooltips_enabled = true;

gboolean
refuse_tooltip(GtkWidget*, gint, gint, gboolean, GtkTooltip*, gpointer)
{
	return FALSE;
}

} // namespace

void
set_no_tooltip_whatsoever(Gtk::Widget& w)
{
	// The toolkit asks a widget for a tooltip only if this property is set, so it has to be on for
	// the refusing handler to be called.
	w.property_has_tooltip() = true;
	g_signal_connect(G_OBJECT(w.gobj()), "query-tooltip", G_CALLBACK(refuse_tooltip), nullptr);
}

void
enable_tooltips()
{
	g_tooltips_enabled = true;
	g_object_set(gtk_settings_get_default(), "gtk-enable-tooltips", TRUE, NULL);
}

void
disable_tooltips()
{
	g_tooltips_enabled = false;
	g_object_set(gtk_settings_get_default(), "gtk-enable-tooltips", FALSE, NULL);
}

bool
tooltips_enabled()
{
	return g_tooltips_enabled;
}

/* ------------------------------------------------------------ misc */

std::string
event_type_string(int type)
{
	switch (type) {
	case GDK_NOTHING: return "nothing";
	case GDK_DELETE: return "delete";
	case GDK_DESTROY: return "destroy";
	case GDK_EXPOSE: return "expose";
	case GDK_MOTION_NOTIFY: return "motion_notify";
	case GDK_BUTTON_PRESS: return "button_press";
	case GDK_2BUTTON_PRESS: return "2button_press";
	case GDK_3BUTTON_PRESS: return "3button_press";
	case GDK_BUTTON_RELEASE: return "button_release";
	case GDK_KEY_PRESS: return "key_press";
	case GDK_KEY_RELEASE: return "key_release";
	case GDK_ENTER_NOTIFY: return "enter_notify";
	case GDK_LEAVE_NOTIFY: return "leave_notify";
	case GDK_FOCUS_CHANGE: return "focus_change";
	case GDK_CONFIGURE: return "configure";
	case GDK_MAP: return "map";
	case GDK_UNMAP: return "unmap";
	case GDK_PROPERTY_NOTIFY: return "property_notify";
	case GDK_SELECTION_CLEAR: return "selection_clear";
	case GDK_SELECTION_REQUEST: return "selection_request";
	case GDK_SELECTION_NOTIFY: return "selection_notify";
	case GDK_PROXIMITY_IN: return "proximity_in";
	case GDK_PROXIMITY_OUT: return "proximity_out";
	case GDK_DRAG_ENTER: return "drag_enter";
	case GDK_DRAG_LEAVE: return "drag_leave";
	case GDK_DRAG_MOTION: return "drag_motion";
	case GDK_DRAG_STATUS: return "drag_status";
	case GDK_DROP_START: return "drop_start";
	case GDK_DROP_FINISHED: return "drop_finished";
	case GDK_CLIENT_EVENT: return "client_event";
	case GDK_VISIBILITY_NOTIFY: return "visibility_notify";
	case GDK_NO_EXPOSE: return "no_expose";
	case GDK_SCROLL: return "scroll";
	case GDK_WINDOW_STATE: return "window_state";
	case GDK_SETTING: return "setting";
	case GDK_OWNER_CHANGE: return "owner_change";
	case GDK_GRAB_BROKEN: return "grab_broken";
	case GDK_DAMAGE: return "damage";
	default: break;
	}
	return "unknown";
}

// Uses the raw bit names, for tracing events: GDK_MOD1_MASK is Mod1 here, while
// Keyboard::modifier_name() calls it Alt.
std::string
show_gdk_event_state(int state)
{
	static struct { int bit; char const* name; } const names[] = {
		{ GDK_SHIFT_MASK, "Shift" }, { GDK_LOCK_MASK, "Lock" }, { GDK_CONTROL_MASK, "Control" },
		{ GDK_MOD1_MASK, "Mod1" }, { GDK_MOD2_MASK, "Mod2" }, { GDK_MOD3_MASK, "Mod3" },
		{ GDK_MOD4_MASK, "Mod4" }, { GDK_MOD5_MASK, "Mod5" }, { GDK_BUTTON1_MASK, "Button1" },
		{ GDK_BUTTON2_MASK, "Button2" }, { GDK_BUTTON3_MASK, "Button3" }, { GDK_BUTTON4_MASK, "Button4" },
		{ GDK_BUTTON5_MASK, "Button5" }, { GDK_SUPER_MASK, "Super" }, { GDK_HYPER_MASK, "Hyper" },
		{ GDK_META_MASK, "Meta" }, { GDK_RELEASE_MASK, "Release" },
	};
	return join_bit_names(names, state);
}

void
add_volume_shortcuts(Gtk::FileChooser& chooser)
{
	/* the user's home folder first, then every mounted volume that has a local path */
	std::string const home = Glib::get_home_dir();
	try {
		if (!home.empty()) {
			chooser.add_shortcut_folder(home);
		}
	} catch (Glib::Error const&) {
	}
	Glib::RefPtr<Gio::VolumeMonitor> monitor = Gio::VolumeMonitor::get();
	if (!monitor) {
		return;
	}
	std::vector<Glib::RefPtr<Gio::Mount> > mounts = monitor->get_mounts();
	for (Glib::RefPtr<Gio::Mount> const& m : mounts) {
		Glib::RefPtr<Gio::File> root = m->get_root();
		if (!root) {
			continue;
		}
		// The path is empty for a mount that has no local path. A volume mounted as the home
		// folder was added above already.
		std::string const path = root->get_path();
		if (path.empty() || path == home) {
			continue;
		}
		// Caught for each mount on its own, so one refused folder does not keep the rest from
		// being added.
		try {
			chooser.add_shortcut_folder(path);
		} catch (Glib::Error const&) {
			/* already a shortcut, or not a folder: nothing to add */
		}
	}
}

Gtk::Window*
window_containing(Gtk::Widget* w)
{
	if (!w) {
		return nullptr;
	}
	Gtk::Widget* top = w->get_toplevel();
	// For a widget not yet placed in a window, get_toplevel() returns its outermost ancestor, or
	// the widget itself, so the result has to be tested before it counts as a window.
	if (!top || !top->is_toplevel()) {
		return nullptr;
	}
	return dynamic_cast<Gtk::Window*>(top);
}

} // namespace Zedor2ezu
