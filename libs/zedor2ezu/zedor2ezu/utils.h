#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <cairo.h>
#include <cairomm/context.h>
#include <gdk/gdk.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/container.h>
#include <gtkmm/filechooser.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/treemodel.h>
#include <gtkmm/treeview.h>
#include <gtkmm/widget.h>
#include <pangomm/fontdescription.h>

namespace Zedor2ezu {

/** `text` with the characters that Pango markup treats specially (&, <, >, ', ")
 *  replaced by entities, so it shows literally inside markup. */
std::string markup_escape_text(std::string const& text);

/* Rounded shapes, added to the current path. A radius of 0 or less gives square corners. */
void rounded_rectangle(Cairo::RefPtr<Cairo::Context> const&, double x, double y, double w, double h, double r = 10);
void rounded_rectangle(cairo_t*, double x, double y, double w, double h, double r = 10);
/** Only the top corners rounded. */
void rounded_top_rectangle(Cairo::RefPtr<Cairo::Context> const&, double x, double y, double w, double h, double r = 10);
void rounded_top_rectangle(cairo_t*, double x, double y, double w, double h, double r = 10);
/** Only the bottom corners rounded. */
void rounded_bottom_half_rectangle(Cairo::RefPtr<Cairo::Context> const&, double x, double y, double w, double h, double r = 10);
void rounded_bottom_half_rectangle(cairo_t*, double x, double y, double w, double h, double r = 10);
void rounded_top_half_rectangle(Cairo::RefPtr<Cairo::Context> const&, double x, double y, double w, double h, double r = 10);
void rounded_top_half_rectangle(cairo_t*, double x, double y, double w, double h, double r = 10);
/** Only the left corners rounded. */
void rounded_left_half_rectangle(Cairo::RefPtr<Cairo::Context> const&, double x, double y, double w, double h, double r = 10);
void rounded_left_half_rectangle(cairo_t*, double x, double y, double w, double h, double r = 10);
/** Only the right corners rounded. */
void rounded_right_half_rectangle(Cairo::RefPtr<Cairo::Context> const&, double x, double y, double w, double h, double r = 10);
void rounded_right_half_rectangle(cairo_t*, double x, double y, double w, double h, double r = 10);

/** A glossy highlight over the top half of a w by h area. */
void add_reflection(cairo_t*, double w, double h);
void add_reflection(Cairo::RefPtr<Cairo::Context> const&, double w, double h);

/* Text measurement. */
int pixel_width(std::string const& text, Pango::FontDescription const& font);
void pixel_size(std::string const& text, Pango::FontDescription const& font, int& width, int& height);
/** Ink size of `text` in `font`, with the font's descent. */
void get_ink_pixel_size_with_descent(std::string const& text, Pango::FontDescription const& font, int& width, int& height, int& descent);
/** Width and height the widget's own font needs for `text`. */
void get_pixel_size(Glib::RefPtr<Pango::Layout> const& layout, int& width, int& height);
/** Makes `w` request the size that shows `text` in its font, plus the padding. */
void set_size_request_to_display_given_text(Gtk::Widget& w, std::string const& text, gint hpadding, gint vpadding);
void set_size_request_to_display_given_text(Gtk::Widget& w, std::vector<std::string> const& texts, gint hpadding, gint vpadding);
void set_size_request_to_display_given_text(Gtk::Widget& w, char const* text, gint hpadding, gint vpadding);
void set_height_request_to_display_any_text(Gtk::Widget& w, gint vpadding);

/* Text combos. */
/** Replaces all entries of the combo by `strings`, in order. */
void set_popdown_strings(Gtk::ComboBoxText& combo, std::vector<std::string> const& strings);
/** Makes `text` the active entry when the combo has it; returns whether it did. */
bool set_active_text_if_present(Gtk::ComboBoxText& combo, std::string const& text);
/** Whether the combo has an entry `text`. */
bool contains_value(Gtk::ComboBoxText& combo, std::string const& text);

/** Removes every child of `c`; with `and_delete`, children are deleted too
 *  (only for children owned by the caller, never for managed ones). */
void container_clear(Gtk::Container& c, bool and_delete = false);

/** A new managed label (owned by the container it is added to), aligned left and
 *  vertically centred. */
Gtk::Label* left_aligned_label(std::string const& text);
Gtk::Label* right_aligned_label(std::string const& text);

/** Detaches a menu from the widget or menu item it is attached to, if any. */
void detach_menu(Gtk::Menu&);

/** Pops `menu` up under `anchor`; when `selected` names an item label, that item is
 *  placed over the anchor (as an option menu does). */
void anchored_menu_popup(Gtk::Menu* menu, Gtk::Widget* anchor, std::string const& selected, guint button, guint32 time);

/** Whether the event's pointer position lies inside the widget's window. */
bool event_inside_widget_window(Gtk::Widget& widget, GdkEvent* event);

/** Height in pixels of the physical monitor that shows `window` (of the default
 *  screen's first monitor when the window is not realised). */
int physical_screen_height(Glib::RefPtr<Gdk::Window> const& window);
int physical_screen_width(Glib::RefPtr<Gdk::Window> const& window);

/** Moves the cursor of a tree view to the next (previous) row, wrapping round, and
 *  starts editing `col` there when `col` is given. */
void treeview_select_next(Gtk::TreeView* view, Glib::RefPtr<Gtk::TreeModel> model, Gtk::TreeViewColumn* col);
void treeview_select_previous(Gtk::TreeView* view, Glib::RefPtr<Gtk::TreeModel> model, Gtk::TreeViewColumn* col);

/** In-place edits from the mouse, for the columns that carry the object data
 *  "mouse-edits-require-mod1": a press there with Alt (Mod1) held starts editing
 *  the cell pressed; any other press only selects or starts a drag (the toolkit
 *  would start an edit when the row pressed is already selected). Keys start
 *  edits as before. `mouse_edit_press` does it for one press, ahead of the view's
 *  own handling, and returns true when it started an edit (the press is used
 *  up); `require_mod1_for_marked_mouse_edits` connects it to a view's presses
 *  after the handlers already connected. DnDTreeView does it by itself. */
bool mouse_edit_press(Gtk::TreeView& view, GdkEventButton* ev);
void require_mod1_for_marked_mouse_edits(Gtk::TreeView& view);

/** The widget never shows a tooltip, not even one set later by the toolkit. */
void set_no_tooltip_whatsoever(Gtk::Widget& w);
/** Program-wide switch of tooltips. */
void enable_tooltips();
void disable_tooltips();
bool tooltips_enabled();

/** Name of a GDK event type ("button press", "key release", ...). */
std::string event_type_string(int event_type);

/** Adds the mounted volumes (and the user's home folder) as shortcut folders. */
void add_volume_shortcuts(Gtk::FileChooser& chooser);

/** The first toplevel window that contains `w`, or null. */
Gtk::Window* window_containing(Gtk::Widget* w);

/** Readable text of a modifier state ("Shift+Control+Button1"), for diagnostics. */
std::string show_gdk_event_state(int state);

} // namespace Zedor2ezu
