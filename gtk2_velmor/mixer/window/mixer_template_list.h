#pragma once

/* MixerTemplateList: the "Strip FX" page of the mixer's sidebar, the
 * route templates the engine finds. A row is applied to the mixer's
 * selected strips (activation or the context menu, after asking) or dragged
 * onto a processor list. It owns the page's widgets. Made and used by
 * `Mixer_UI`, GUI thread only. */

#include <memory>
#include <string>

#include <gtkmm/liststore.h>
#include <gtkmm/menu.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>

class Mixer_UI;

/* One for the mixer's life, made by Mixer_UI::build_window while the mixer is
 * built; filled again (refill) when the engine's route templates change. */
class MixerTemplateList
{
public:
	explicit MixerTemplateList (Mixer_UI&);

	Gtk::Widget& page () { return _scroller; }
	Gtk::TreeView& view () { return _list; }
	// the context menu last popped up (null before the first)
	Gtk::Menu* menu () const { return _menu.get (); }
	/* the height at which the last drag's row picture was held (-1: none) */
	int drag_hot_spot_y () const { return _drag_hot_spot_y; }

	/* the rows again from the templates the engine finds */
	void refill ();
	/* applies a template's processors to the selected strips; only a
	 * template of the engine's list (the path may come from a drag or a
	 * script), false when nothing was applied */
	bool apply (std::string const& path);

private:
	Mixer_UI& _mixer;
	/* A row: the template's name, its file's path, its description (the
	 * row's tooltip). */
	struct Columns : public Gtk::TreeModelColumnRecord {
		Columns ()
		{
			add (name);
			add (path);
			add (description);
		}
		// shown; the template's path; the tooltip
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<std::string> path;
		Gtk::TreeModelColumn<std::string> description;
	};
	Columns _columns;
	Glib::RefPtr<Gtk::ListStore> _model;
	Gtk::TreeView _list;
	Gtk::ScrolledWindow _scroller;
	std::unique_ptr<Gtk::Menu> _menu;
	int _drag_hot_spot_y = -1;

	// button 3: the context menu (apply to the selected strips, or that none
	// is selected; the template manager)
	bool button_press (GdkEventButton*);
};
