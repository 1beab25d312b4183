#pragma once

/* A dialog scripts describe as a table of rows (LuaDialog.Dialog): each row
 * names a widget type, its title, the key its value is returned under and
 * settings of its type. run shows it and gives the script a table of the
 * values chosen, or nil when the user did not confirm. */

#include <memory>
#include <string>
#include <vector>

#include <gtkmm/scrolledwindow.h>
#include <gtkmm/table.h>

extern "C" {
#include <lua.h>
}

#include "windows/velmor_dialog.h"

namespace LuaDialog {

// Made by a script through LuaDialog.Dialog and kept alive by the script's
// reference; run is modal and runs in the GUI thread.
class Dialog
{
public:
	/* the description is the table at `idx` of the interpreter's stack */
	Dialog (std::string const& title, lua_State*, int idx);
	~Dialog ();

	/* pushes the values (a table) or nil; 1 */
	int run (lua_State*);

	/* the base of the rows' widgets */
	class Widget
	{
	public:
		Widget (std::string const& key, std::string const& title, int col, int colspan) : key (key), title (title), col (col), colspan (colspan) {}
		virtual ~Widget () {}
		virtual Gtk::Widget& widget () = 0;
		virtual void store_value (lua_State*, int table) = 0;
		std::string key;
		std::string title;
		int col;
		int colspan;
	};

	/* the tallest the dialog may be: 0.7 of the screen, at most 768
	 * scaled pixels, at least 400 */
	static int height_limit ();

	/* for tests */
	VelmorDialog& dialog () { return *_dialog; }
	Gtk::ScrolledWindow& scroller () { return _scroller; }
	Widget* widget (size_t n) const { return n < _widgets.size () ? _widgets[n] : nullptr; }
	size_t n_widgets () const { return _widgets.size (); }

private:
	std::unique_ptr<VelmorDialog> _dialog;
	Gtk::ScrolledWindow _scroller;
	Gtk::Table _table;
	std::vector<Widget*> _widgets;

	void table_size_request (Gtk::Requisition*);
	void build_widgets (lua_State*, int idx);
};

} // namespace LuaDialog
