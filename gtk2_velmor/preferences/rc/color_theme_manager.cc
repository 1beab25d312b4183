/*
 * Lets the user pick a color theme and change its palette colors, the aliases that tie interface
 * items to palette colors, and the transparency modifiers. Edits go straight to UIConfiguration,
 * which holds the colors; the widgets here are views of its tables. When it emits ColorsChanged,
 * colors_changed rebuilds all three views from those tables. The palette drawing serves twice,
 * with a different click handler each time: on the notebook page a click edits the color, in the
 * alias dialog it assigns the color to the alias.
 */
#include "preferences/rc/color_theme_manager.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <gtkmm/alignment.h>
#include <gtkmm/box.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/scale.h>
#include <gtkmm/stock.h>

#include "zelt/compose.h"
#include "zelt/file_utils.h"
#include "zelt/transmitter.h"

#include "zedor2ezu/cell_renderers.h"
#include "zedor2ezu/colors.h"
#include "zedor2ezu/utils.h"

#include "velmor/util/filesystem_paths.h"

#include "canvas/container.h"
#include "canvas/rectangle.h"
#include "canvas/scroll_group.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "utils/utils.h"
#include "windows/velmor_dialog.h"

using namespace VelmorCanvas;

namespace {

// Side of a palette square in pixels; the drawing and the size request both count in it.
const int swatch = 20;

// The color is packed as red, green, blue, alpha from the highest byte down: 0xff8000ff gives red
// 1.0, green about 0.5 and blue 0. The alpha is dropped, as Gdk::Color has none.
Gdk::Color
gdk_color (uint32_t rgba)
{
	Gdk::Color c;
	c.set_rgb_p (((rgba >> 24) & 0xff) / 255.0, ((rgba >> 16) & 0xff) / 255.0, ((rgba >> 8) & 0xff) / 255.0);
	return c;
}

} // namespace

ColorThemeManager::ColorThemeManager ()
	: reset_button (_("Restore Defaults"))
	, palette_viewport (*palette_scroller.get_hadjustment (), *palette_scroller.get_vadjustment ())
	, palette_group (nullptr)
	, palette_window (nullptr)
	, color_theme_label (_("Color Theme"))
	, _has_theme_row (false)
{
	std::map<std::string, std::string> color_themes;
	VELMOR_UI_UTILS::get_color_themes (color_themes);
	int row = 0;

	// With fewer than two themes there is nothing to choose, so the row is left out and the
	// notebook moves up to row 0. The list model doesn't exist in that case.
	if (color_themes.size () > 1) {
		color_theme_list = Gtk::TreeStore::create (color_theme_columns);
		color_theme_dropdown.set_model (color_theme_list);
		Gtk::CellRendererText* cell = Gtk::manage (new Gtk::CellRendererText);
		cell->property_editable () = false;
		color_theme_dropdown.pack_start (*cell, true);
		color_theme_dropdown.add_attribute (cell->property_text (), color_theme_columns.name);

		std::string const current = UIConfiguration::instance ().get_color_file ();
		for (auto const& t : color_themes) {
			Gtk::TreeModel::Row r = *color_theme_list->append ();
			r[color_theme_columns.name] = t.first;
			r[color_theme_columns.color_file] = t.second;
			if (t.second == current) {
				color_theme_dropdown.set_active (r);
			}
		}

		Gtk::HBox* hbox = Gtk::manage (new Gtk::HBox);
		hbox->set_spacing (6);
		hbox->pack_start (color_theme_label, false, false);
		Gtk::Alignment* align = Gtk::manage (new Gtk::Alignment (0, 0.5, 0, 1.0));
		align->add (color_theme_dropdown);
		hbox->pack_start (*align, true, true);
		table.attach (*hbox, 0, 3, row, row + 1);
		_has_theme_row = true;
		++row;
	}

	notebook.set_size_request (400, 400);
	table.attach (notebook, 0, 3, row, row + 1);
	alias_scroller.add (alias_display);
	palette_scroller.add (palette_viewport);
	modifier_scroller.add (modifier_vbox);
	notebook.append_page (alias_scroller, _("Items"));
	notebook.append_page (palette_scroller, _("Palette"));
	notebook.append_page (modifier_scroller, _("Transparency"));

	Gtk::Alignment* reset_align = Gtk::manage (new Gtk::Alignment (0, 0.5, 0, 1.0));
	reset_align->add (reset_button);
	table.attach (*reset_align, 0, 1, row + 1, row + 2);

	/* the "Items" list */
	alias_list = Gtk::TreeStore::create (alias_columns);
	alias_display.set_model (alias_list);
	alias_display.append_column (_("Object"), alias_columns.name);
	Zedor2ezu::CellRendererColorSelector* color_renderer = Gtk::manage (new Zedor2ezu::CellRendererColorSelector);
	Gtk::TreeViewColumn* color_column = Gtk::manage (new Gtk::TreeViewColumn (_("Color"), *color_renderer));
	color_column->add_attribute (color_renderer->property_color (), alias_columns.color);
	alias_display.append_column (*color_column);
	alias_display.get_column (0)->set_expand (true);
	color_column->set_expand (false);
	// The columns carry their number, so that alias_button_press_event can tell which one was
	// clicked.
	alias_display.get_column (0)->set_data (X_("colnum"), GUINT_TO_POINTER (0));
	color_column->set_data (X_("colnum"), GUINT_TO_POINTER (1));
	alias_display.set_reorderable (false);
	alias_display.set_headers_visible (true);
	// Connected ahead of the tree view's own handler (the false), so that returning true keeps a
	// click on a color from selecting the row.
	alias_display.signal_button_press_event ().connect (sigc::mem_fun (*this, &ColorThemeManager::alias_button_press_event), false);

	/* the "Palette" page */
	palette_group = initialize_palette_canvas (*palette_viewport.canvas ());
	// The palette page is first drawn when the canvas gets its size, which is why the constructor
	// fills the aliases and modifiers but not the palette.
	palette_viewport.signal_size_allocate ().connect (sigc::bind (sigc::mem_fun (*this, &ColorThemeManager::palette_canvas_allocated), palette_group,
	                                                              palette_viewport.canvas (), sigc::mem_fun (*this, &ColorThemeManager::palette_event)));

	color_dialog.get_colorsel ()->set_has_opacity_control (true);
	color_dialog.get_colorsel ()->set_has_palette (true);
	color_dialog.get_ok_button ()->signal_clicked ().connect ([this] () { color_dialog.response (Gtk::RESPONSE_ACCEPT); });
	color_dialog.get_cancel_button ()->signal_clicked ().connect ([this] () { color_dialog.response (Gtk::RESPONSE_CANCEL); });

	reset_button.signal_clicked ().connect (sigc::mem_fun (*this, &ColorThemeManager::reset_canvas_colors));
	/* connected after the current theme was made the active row: building the
	 * page is no choice of a theme */
	color_theme_dropdown.signal_changed ().connect (sigc::mem_fun (*this, &ColorThemeManager::on_color_theme_changed));

	setup_aliases ();
	setup_modifiers ();

	_colors_connection = UIConfiguration::instance ().ColorsChanged.connect (sigc::mem_fun (*this, &ColorThemeManager::colors_changed));
}

ColorThemeManager::~ColorThemeManager ()
{
	// The configuration's signal could otherwise still call into this object after it is gone.
	_colors_connection.disconnect ();
	color_dialog_connection.disconnect ();
	palette_window_connection.disconnect ();
	delete palette_window;
}

void
ColorThemeManager::add_to_page (OptionEditorPage* p)
{
	int const n = p->table.property_n_rows ();
	// One row for the widgets, and a second for the note when there is one.
	p->table.resize (_note.empty () ? n + 1 : n + 2, 3);
	p->table.attach (box, 1, 3, n, n + 1, Gtk::FILL | Gtk::EXPAND, Gtk::SHRINK, 0, 0);
	maybe_add_note (p, n + 1);
}

void
ColorThemeManager::colors_changed ()
{
	setup_palette ();
	setup_aliases ();
	setup_modifiers ();
}

/* ---- restoring the defaults */

void
ColorThemeManager::reset_canvas_colors ()
{
	// Both texts describe the latest attempt only, so an old backup name or error doesn't linger.
	_last_backup.clear ();
	_last_restore_error.clear ();

	std::string const own = UIConfiguration::instance ().color_file_name (true, true, false);
	std::string path;
	// With no color file of the user's own there is nothing to move, and the theme is simply
	// loaded again.
	if (ZELT::find_file (VELMOR::velmor_config_search_path (), own, path)) {
		/* the user's copy is kept, and an earlier kept copy too: the first
		 * free of ".old", ".old.1", ".old.2", ... */
		std::string backup = path + ".old";
		// If ".old" and ".old.1" exist, the loop tries ".old.1", then ".old.2", and stops there
		// because that name is free.
		for (int i = 1; Glib::file_test (backup, Glib::FILE_TEST_EXISTS) && i < 1000; ++i) {
			backup = ZELT::string_compose ("%1.old.%2", path, i);
		}
		if (::rename (path.c_str (), backup.c_str ()) != 0) {
			/* the copy stays, and would come back at the next start: say so
			 * rather than show the defaults as if they were restored */
			_last_restore_error = ZELT::string_compose (_("The colors were not restored to the theme's defaults: your own colors in %1 could not be moved out of the way (%2)."),
			                                            path, g_strerror (errno));
			ZELT::error << _last_restore_error << endmsg;
			// Returning here leaves the colors in use and the saved state as they were.
			return;
		}
		_last_backup = backup;
	}

	UIConfiguration::instance ().load_color_theme (false);
	UIConfiguration::instance ().save_state ();
}

/* ---- choosing a theme */

void
ColorThemeManager::on_color_theme_changed ()
{
	Gtk::TreeModel::iterator i = color_theme_dropdown.get_active ();
	// No active row means no file to load.
	if (!i) {
		return;
	}
	std::string const file = (*i)[color_theme_columns.color_file];
	// Aliases are cleared before the new file is set, so the user's changes to them are dropped
	// with the old theme.
	UIConfiguration::instance ().clear_aliases ();
	UIConfiguration::instance ().set_color_file (file);
}

/* ---- the palette */

VelmorCanvas::Container*
ColorThemeManager::initialize_palette_canvas (VelmorCanvas::Canvas& canvas)
{
	canvas.set_background_color (Zedor2ezu::rgba_to_color (0, 0, 1.0, 0.0));
	ScrollGroup* scroll_group = new ScrollGroup (canvas.root (), ScrollGroup::ScrollSensitivity (ScrollGroup::ScrollsVertically | ScrollGroup::ScrollsHorizontally));
	canvas.add_scroller (*scroll_group);
	// The squares go into a container below the scroll group, so they scroll together and can be
	// cleared at once without removing the group.
	return new Container (scroll_group);
}

void
ColorThemeManager::build_palette_canvas (VelmorCanvas::Canvas& canvas, VelmorCanvas::Container& group, sigc::slot<bool, GdkEvent*, std::string> event_handler)
{
	std::map<std::string, UIConfiguration::Color> const& palette = UIConfiguration::instance ().palette ();
	std::vector<std::string> names;
	for (auto const& p : palette) {
		names.push_back (p.first);
	}
	std::sort (names.begin (), names.end ());

	Rect const area = canvas.visible_area ();
	double const width = area.width ();
	double const height = area.height ();

	// The old squares are removed first; this runs at every new size and color change, and they
	// would pile up under the new ones.
	group.clear (true);

	std::vector<std::string>::const_iterator n = names.begin ();
	// Rows are filled from left to right, with n running on through both loops until the names or
	// the space run out. An area 110 pixels wide takes five columns, at x from 0 to 80.
	for (double y = 0; y < height - swatch && n != names.end (); y += swatch) {
		for (double x = 0; x < width - swatch && n != names.end (); x += swatch) {
			VelmorCanvas::Rectangle* r = new VelmorCanvas::Rectangle (&group, Rect (x, y, x + swatch, y + swatch));
			auto c = palette.find (*n);
			r->set_fill_color (c->second);
			r->set_outline_color (Zedor2ezu::rgba_to_color (0, 0, 0, 1.0));
			r->set_tooltip (*n);
			// The color's name is bound to each square, so the handler knows which one was hit.
			r->Event.connect (sigc::bind (event_handler, *n));
			++n;
		}
	}
}

void
ColorThemeManager::palette_canvas_allocated (Gtk::Allocation&, VelmorCanvas::Container* group, VelmorCanvas::Canvas* canvas, sigc::slot<bool, GdkEvent*, std::string> event_handler)
{
	// The allocation itself isn't used: the squares are laid out from the canvas's visible area,
	// and a new width changes how many fit in a row.
	build_palette_canvas (*canvas, *group, event_handler);
}

// Asks for a roughly square area. Nine colors have root 3 and give 60 by 60 pixels; ten have root
// 3.16 and give 63 by 83, the extra row holding what a full square can't. The remainder is zero
// only for square numbers, and an empty palette asks for width 0 and height 20.
void
ColorThemeManager::palette_size_request (Gtk::Requisition* req)
{
	double const n = (double) UIConfiguration::instance ().palette ().size ();
	double const root = std::sqrt (n);
	int const w = (int) std::floor (root * swatch);
	req->width = w;
	req->height = (n > 0 && std::fmod (n, root) == 0) ? w : w + swatch;
}

void
ColorThemeManager::setup_palette ()
{
	if (palette_group) {
		build_palette_canvas (*palette_viewport.canvas (), *palette_group, sigc::mem_fun (*this, &ColorThemeManager::palette_event));
	}
}

bool
ColorThemeManager::palette_event (GdkEvent* ev, std::string name)
{
	// Acting on the release opens the dialog once per click; the press and other events are
	// consumed without effect.
	if (ev->type == GDK_BUTTON_RELEASE) {
		edit_palette_color (name);
	}
	return true;
}

void
ColorThemeManager::edit_palette_color (std::string name)
{
	UIConfiguration::Color const c = UIConfiguration::instance ().color (name);
	double r, g, b, a;
	Zedor2ezu::color_to_rgba (c, r, g, b, a);
	Gdk::Color gc;
	gc.set_rgb_p (r, g, b);
	color_dialog.get_colorsel ()->set_previous_color (gc);
	color_dialog.get_colorsel ()->set_current_color (gc);
	// The color selection takes alpha as 0 to 65535, so 0.5 becomes 32767; palette_color_response
	// divides by the same number.
	color_dialog.get_colorsel ()->set_previous_alpha ((guint16) (a * 65535));
	color_dialog.get_colorsel ()->set_current_alpha ((guint16) (a * 65535));

	// The one dialog serves all colors. Without this, picking a second color while it is open
	// would leave the first name's handler connected, and accepting would set both.
	color_dialog_connection.disconnect ();
	color_dialog_connection = color_dialog.signal_response ().connect (sigc::bind (sigc::mem_fun (*this, &ColorThemeManager::palette_color_response), name));
	color_dialog.present ();
}

void
ColorThemeManager::palette_color_response (int response, std::string name)
{
	// GTK's own OK button answers with RESPONSE_OK besides the RESPONSE_ACCEPT sent from the
	// constructor's handler. Disconnecting first lets only the first answer count.
	color_dialog_connection.disconnect ();
	if (response == Gtk::RESPONSE_ACCEPT || response == Gtk::RESPONSE_OK) {
		Gdk::Color const c = color_dialog.get_colorsel ()->get_current_color ();
		double const a = color_dialog.get_colorsel ()->get_current_alpha () / 65535.0;
		UIConfiguration::instance ().set_color (name, Zedor2ezu::rgba_to_color (c.get_red_p (), c.get_green_p (), c.get_blue_p (), a));
	}
	color_dialog.hide ();
}

/* ---- the aliases */

void
ColorThemeManager::setup_aliases ()
{
	// The list is rebuilt from nothing, so rows the tree view had expanded are collapsed again.
	alias_list->clear ();
	UIConfiguration& ui = UIConfiguration::instance ();
	for (auto const& a : ui.alias_table ()) {
		Gtk::TreeModel::Row row;
		// An alias named "group:item" goes below a row for its group; the split is at the first
		// colon, so "a:b:c" becomes "b:c" under "a". A name without a colon gets a top-level row.
		std::string::size_type const colon = a.first.find (':');
		if (colon != std::string::npos) {
			std::string const group = a.first.substr (0, colon);
			std::string const item = a.first.substr (colon + 1);
			Gtk::TreeModel::iterator parent;
			for (Gtk::TreeModel::iterator i = alias_list->children ().begin (); i != alias_list->children ().end (); ++i) {
				if (std::string ((*i)[alias_columns.name]) == group) {
					parent = i;
					break;
				}
			}
			// The first item of a group creates the group's row. It gets no key, and that marks it
			// as a heading.
			if (!parent) {
				parent = alias_list->append ();
				(*parent)[alias_columns.name] = group;
				(*parent)[alias_columns.alias] = std::string ();
			}
			row = *alias_list->append (parent->children ());
			row[alias_columns.name] = item;
		} else {
			row = *alias_list->append ();
			row[alias_columns.name] = a.first;
		}
		// The key keeps the full name, since the row shows only the part after the colon and the
		// configuration is asked by the full one.
		row[alias_columns.key] = a.first;
		row[alias_columns.alias] = a.second;
		row[alias_columns.color] = gdk_color (ui.color (a.second));
	}
}

bool
ColorThemeManager::alias_button_press_event (GdkEventButton* ev)
{
	Gtk::TreeModel::Path path;
	Gtk::TreeViewColumn* column;
	int cx, cy;
	// A click below the last row hits no path and is left to the tree view.
	if (!alias_display.get_path_at_pos ((int) ev->x, (int) ev->y, path, column, cx, cy)) {
		return false;
	}
	guint const colnum = GPOINTER_TO_UINT (column->get_data (X_("colnum")));
	// Clicks on the name go on to the tree view, which needs them to expand groups and select
	// rows.
	if (colnum == 0) {
		return false;
	}
	if (colnum == 1) {
		Gtk::TreeModel::iterator i = alias_list->get_iter (path);
		if (i) {
			std::string const key = (*i)[alias_columns.key];
			// Group rows have an empty key and no color to choose.
			if (!key.empty ()) {
				choose_color_from_palette (key);
			}
		}
	}
	return true;
}

void
ColorThemeManager::choose_color_from_palette (std::string const& alias)
{
	auto const& aliases = UIConfiguration::instance ().alias_table ();
	auto a = aliases.find (alias);
	if (a == aliases.end ()) {
		return;
	}
	// A copy, because clicks in the dialog change the alias at once and Cancel needs the name it
	// had before.
	std::string const old_color = a->second;

	palette_window_connection.disconnect ();
	// The previous dialog is only hidden when answered, so it is deleted here before a new one is
	// made, or in the destructor.
	delete palette_window;
	palette_window = new VelmorDialog (_("Color Palette"), false, false);
	palette_window->add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_REJECT);
	palette_window->add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);

	GtkCanvas* canvas = Gtk::manage (new GtkCanvas);
	Container* group = initialize_palette_canvas (*canvas);
	canvas->signal_size_request ().connect (sigc::mem_fun (*this, &ColorThemeManager::palette_size_request));
	// The alias is bound here and build_palette_canvas binds the color name, so
	// alias_palette_event receives the event, the color name, then the alias.
	canvas->signal_size_allocate ().connect (sigc::bind (sigc::mem_fun (*this, &ColorThemeManager::palette_canvas_allocated), group, canvas,
	                                                     sigc::bind (sigc::mem_fun (*this, &ColorThemeManager::alias_palette_event), alias)));
	palette_window->get_vbox ()->pack_start (*canvas, true, true);
	palette_window->show_all ();
	palette_window_connection = palette_window->signal_response ().connect (
	        sigc::bind (sigc::mem_fun (*this, &ColorThemeManager::alias_palette_response), alias, old_color));
	palette_window->set_position (UIConfiguration::instance ().get_default_window_position ());
	palette_window->present ();
}

bool
ColorThemeManager::alias_palette_event (GdkEvent* ev, std::string color_name, std::string alias)
{
	if (ev->type == GDK_BUTTON_RELEASE) {
		// The color is assigned on the click itself, and the dialog stays open so that another can
		// be tried.
		UIConfiguration::instance ().set_alias (alias, color_name);
		return true;
	}
	return false;
}

void
ColorThemeManager::alias_palette_response (int response, std::string alias, std::string old_color_name)
{
	switch (response) {
	case Gtk::RESPONSE_OK:
	case Gtk::RESPONSE_ACCEPT:
		// The alias is already set by then, so accepting only has to show it in the list.
		setup_aliases ();
		break;
	case Gtk::RESPONSE_REJECT:
		UIConfiguration::instance ().set_alias (alias, old_color_name);
		break;
	default:
		break;
	}
	if (palette_window) {
		// Hidden rather than deleted, because this runs inside the dialog's own response signal.
		palette_window->hide ();
	}
}

/* ---- the transparencies */

void
ColorThemeManager::setup_modifiers ()
{
	// The old rows are destroyed first, as each refresh adds a full new set.
	Zedor2ezu::container_clear (modifier_vbox, true);
	for (auto const& m : UIConfiguration::instance ().modifier_table ()) {
		Gtk::HBox* row = Gtk::manage (new Gtk::HBox);
		Gtk::Adjustment* adj = Gtk::manage (new Gtk::Adjustment (0, 0, 1, 0.01, 0.1, 0));
		Gtk::HScale* scale = Gtk::manage (new Gtk::HScale (*adj));
		scale->set_draw_value (false);
		// The value is set before the handler is connected, so that filling in a slider doesn't
		// store the modifier again.
		adj->set_value (m.second.a ());
		// The change is reported when the drag ends, not at each step, so one drag sets the
		// modifier once.
		scale->set_update_policy (Gtk::UPDATE_DISCONTINUOUS);
		scale->signal_value_changed ().connect (sigc::bind (sigc::mem_fun (*this, &ColorThemeManager::modifier_edited), scale, m.first));
		Gtk::Label* label = Gtk::manage (new Gtk::Label (m.first));
		label->set_alignment (1.0, 0.5);
		label->set_size_request (150, -1);
		row->pack_start (*label, false, true, 12);
		row->pack_start (*scale, true, true);
		modifier_vbox.pack_start (*row, false, false);
	}
	modifier_vbox.show_all ();
}

void
ColorThemeManager::modifier_edited (Gtk::Range* range, std::string name)
{
	// Only the last value comes from the slider, the one setup_modifiers shows through a (): a
	// slider at 0.4 assigns 0.4.
	Zedor2ezu::SVAModifier svam (Zedor2ezu::SVAModifier::Assign, -1.0, -1.0, range->get_value ());
	UIConfiguration::instance ().set_modifier (name, svam);
}
