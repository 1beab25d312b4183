#pragma once

/* The colour theme page of the preferences: choose an installed theme, edit
 * the colours of its palette, point the named colour uses (aliases) at
 * palette colours, set the transparency of its modifiers, and restore the
 * theme's defaults. Every edit goes straight into the GUI option store, which
 * repaints the program and keeps the user's own copy of the theme; the views
 * are rebuilt from the store on every change of the colours. GUI thread only. */

#include <string>

#include <gtkmm/button.h>
#include <gtkmm/colorselection.h>
#include <gtkmm/combobox.h>
#include <gtkmm/label.h>
#include <gtkmm/notebook.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treestore.h>
#include <gtkmm/treeview.h>

#include "canvas/canvas.h"

#include "preferences/options/option_editor_mini_page.h"

namespace VelmorCanvas {
class Container;
}

class VelmorDialog;

// Made and owned by the preferences window's appearance page.
class ColorThemeManager : public OptionEditorMiniPage
{
public:
	ColorThemeManager ();
	~ColorThemeManager () override;

	void add_to_page (OptionEditorPage*) override;
	void parameter_changed (std::string const&) override {}
	void set_state_from_config () override {}
	Gtk::Widget& tip_widget () override { return reset_button; }

	// the store's colours changed: palette, aliases and modifiers rebuilt
	void colors_changed ();
	// "Restore Defaults": the user's copy of the theme is moved aside (to the
	// first free of ".old", ".old.1" ...) and the installed theme reloaded
	void reset_canvas_colors ();
	// another theme chosen: its file becomes the option store's colour file (the
	// user's alias changes are dropped)
	void on_color_theme_changed ();

	// the palette, aliases and modifiers views rebuilt from the option store
	void setup_palette ();
	void setup_aliases ();
	void setup_modifiers ();

	VelmorCanvas::Container* initialize_palette_canvas (VelmorCanvas::Canvas&);
	void build_palette_canvas (VelmorCanvas::Canvas&, VelmorCanvas::Container&, sigc::slot<bool, GdkEvent*, std::string> event_handler);
	void palette_canvas_allocated (Gtk::Allocation&, VelmorCanvas::Container*, VelmorCanvas::Canvas*, sigc::slot<bool, GdkEvent*, std::string>);
	void palette_size_request (Gtk::Requisition*);

	// a click on a palette swatch edits that colour
	bool palette_event (GdkEvent*, std::string name);
	// the colour dialog on a palette colour; its answer sets the colour (RGBA)
	void edit_palette_color (std::string name);
	void palette_color_response (int response, std::string name);

	bool alias_button_press_event (GdkEventButton*);
	// a small palette window for one alias: a click points the alias at that
	// colour at once, Cancel points it back at the old one
	void choose_color_from_palette (std::string const& alias);
	bool alias_palette_event (GdkEvent*, std::string color_name, std::string alias);
	void alias_palette_response (int response, std::string alias, std::string old_color_name);

	// a modifier's slider: its alpha, 0 to 1
	void modifier_edited (Gtk::Range*, std::string name);

	/* what "Restore Defaults" did with the user's own copy of the theme: the
	 * name it was kept under (empty when there was none), and the failure to
	 * move it out of the way, shown to the user (empty when none) */
	std::string const& last_backup () const { return _last_backup; }
	std::string const& last_restore_error () const { return _last_restore_error; }

	// A named colour use per row: its name, the palette colour it points
	// at and that colour, and its key in the option store.
	struct ColorAliasModelColumns : public Gtk::TreeModel::ColumnRecord {
		ColorAliasModelColumns ()
		{
			add (name);
			add (alias);
			add (color);
			add (key);
		}
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<std::string> alias;
		Gtk::TreeModelColumn<Gdk::Color> color;
		Gtk::TreeModelColumn<std::string> key;
	};

	// An installed theme per row: its name and its colour file.
	struct ColorThemeModelColumns : public Gtk::TreeModel::ColumnRecord {
		ColorThemeModelColumns ()
		{
			add (name);
			add (color_file);
		}
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<std::string> color_file;
	};

	/* for tests and the preferences' search */
	Gtk::Notebook& notebook_widget () { return notebook; }
	Gtk::TreeView& alias_view () { return alias_display; }
	Glib::RefPtr<Gtk::TreeStore> alias_model () { return alias_list; }
	Gtk::VBox& modifier_rows () { return modifier_vbox; }
	Gtk::ComboBox& theme_dropdown () { return color_theme_dropdown; }
	bool has_theme_row () const { return _has_theme_row; }
	Gtk::ColorSelectionDialog& palette_color_dialog () { return color_dialog; }
	VelmorDialog* alias_palette_window () const { return palette_window; }
	VelmorCanvas::Container* palette_container () const { return palette_group; }

private:
	Gtk::Button reset_button;
	Gtk::Notebook notebook;
	Gtk::ScrolledWindow palette_scroller;
	VelmorCanvas::GtkCanvasViewport palette_viewport;
	VelmorCanvas::Container* palette_group;

	ColorAliasModelColumns alias_columns;
	Glib::RefPtr<Gtk::TreeStore> alias_list;
	Gtk::TreeView alias_display;
	Gtk::ScrolledWindow alias_scroller;

	Gtk::ScrolledWindow modifier_scroller;
	Gtk::VBox modifier_vbox;

	Gtk::ColorSelectionDialog color_dialog;
	sigc::connection color_dialog_connection;

	// the alias's palette window while it is open (owned; null otherwise)
	VelmorDialog* palette_window;
	sigc::connection palette_window_connection;

	ColorThemeModelColumns color_theme_columns;
	Glib::RefPtr<Gtk::TreeStore> color_theme_list;
	Gtk::Label color_theme_label;
	Gtk::ComboBox color_theme_dropdown;
	// more than one theme is installed: the chooser row shows
	bool _has_theme_row;

	std::string _last_backup;
	std::string _last_restore_error;
	sigc::connection _colors_connection;
};
