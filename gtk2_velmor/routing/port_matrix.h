#pragma once

/* The routing grid: two lists of port groups, sources (list 0) against
 * destinations (list 1), one along the rows and one along the columns, with
 * a tab per group on each axis; a cell shows whether a row channel and a
 * column channel are associated (connected) and a click changes it. The
 * subclasses say what the lists hold and what associating means. GUI
 * thread only (setup_all_ports checks it); the engine's port and route
 * changes arrive through the GUI event loop. The grid owns its body, tabs
 * and menu; the ports and bundles are the engine's. */

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/notebook.h>
#include <gtkmm/scrollbar.h>
#include <gtkmm/table.h>

#include "zelt/signals.h"

#include "velmor/backend/bundle.h"
#include "velmor/process/chan_count.h"
#include "velmor/process/data_type.h"
#include "velmor/session/session_handle.h"

#include "routing/port_matrix_result.h"
#include "routing/port_group_list.h"
#include "routing/port_matrix_node.h"

namespace VELMOR {
class IO;
class Session;
struct RouteProcessorChange;
}

namespace ZELT {
class PropertyChange;
}

class PortMatrixBody;

// Not made on its own: IOSelector and GlobalPortMatrix derive from it.
class PortMatrix : public Gtk::Table, public VELMOR::SessionHandlePtr
{
public:
	// `parent` is the window that holds the grid, grown to fit it; a type of
	// NIL shows every type. The subclass fills the lists and calls `init`.
	PortMatrix (Gtk::Window*, VELMOR::Session*, VELMOR::DataType);
	~PortMatrix ();

	/* how the window holding the grid was left (routing/port_matrix_result.h) */
	typedef PortMatrixResult::Value Result;
	static constexpr Result Cancelled = PortMatrixResult::Cancelled;
	static constexpr Result Accepted = PortMatrixResult::Accepted;

	enum Arrangement {
		COLUMNS_TOP_ROWS_RIGHT,
		ROWS_LEFT_COLUMNS_BOTTOM
	};

	/* the window holding the grid was accepted or cancelled */
	sigc::signal<void, Result> Finished;

	void set_type (VELMOR::DataType t) { _type = t; }
	VELMOR::DataType type () const { return _type; }

	/* every shown association of the two lists undone */
	void disassociate_all ();
	// The scrollbars span the body's full size; a change of it scrolls back
	// to the start.
	void setup_scrollbars ();
	/* the context menu of a cell (its column and row channel): add,
	 * remove, rename, disassociate, as the subclass allows */
	void popup_menu (PortMatrixChannel, PortMatrixChannel, uint32_t);

	/* the body asks for at most 512 / divisor pixels of height (1 by
	 * default; 2 where two grids share a panel, as in a port insert's) */
	int min_height_divisor () const { return _min_height_divisor; }
	void set_min_height_divisor (int f);

	bool show_only_bundles () const { return _show_only_bundles; }
	// Shows bundles as one row or column each (or their channels again) and
	// fills both lists anew.
	void toggle_show_only_bundles ();

	PortGroupList const* columns () const { return &_ports[_column_index]; }
	PortGroupList const* rows () const { return &_ports[_row_index]; }
	PortGroupList const* list (int i) const { return &_ports[i]; }
	// the group of the tab shown on each axis (of list 0 or 1 for
	// `visible_ports`); null when there is none
	std::shared_ptr<PortGroup> visible_columns () const;
	std::shared_ptr<PortGroup> visible_rows () const;
	std::shared_ptr<PortGroup> visible_ports (int) const;

	/* fill list 0 or 1 from the engine */
	virtual void setup_ports (int) = 0;
	/* both lists again (not while the session is being deleted) */
	void setup_all_ports ();

	int row_index () const { return _row_index; }
	int column_index () const { return _column_index; }
	Arrangement arrangement () const { return _arrangement; }

	/* (dis)associate, or tell, a channel of list 0 with one of list 1 */
	virtual void set_state (PortMatrixChannel c[2], bool s) = 0;
	virtual PortMatrixNode::State get_state (PortMatrixChannel c[2]) const = 0;
	/* whether list i shows the session's ports at large (not one IO's):
	 * it is filled again when the session's routes change */
	virtual bool list_is_global (int) const = 0;

	// What the cell menu offers for a bundle's channels. By default only the
	// bundle of an IO is edited, through the IO (a port added or removed there
	// at once; a refusal, or removing the last port, is told in a message
	// box); the bundle editor edits its own bundle instead.
	virtual bool can_add_channels (std::shared_ptr<VELMOR::Bundle>) const;
	virtual void add_channel (std::shared_ptr<VELMOR::Bundle>, VELMOR::DataType);
	virtual bool can_remove_channels (std::shared_ptr<VELMOR::Bundle>) const;
	virtual void remove_channel (PortMatrixChannel);
	/* every shown channel of the bundle, from the last one down */
	virtual void remove_all_channels (std::weak_ptr<VELMOR::Bundle>);
	virtual bool can_rename_channels (std::shared_ptr<VELMOR::Bundle>) const { return false; }
	virtual bool can_add_port (std::shared_ptr<VELMOR::Bundle>, VELMOR::DataType) const;
	virtual void rename_channel (PortMatrixChannel) {}
	/* the menus' words: "<verb> all", "Add <type> <noun>" */
	virtual std::string disassociation_verb () const = 0;
	virtual std::string channel_noun () const;

	void session_going_away () override;

	// the size the grid wants with its scrollbars and labels
	std::pair<uint32_t, uint32_t> max_size () const;
	// that size in the window `w` holding the grid: with the room the
	// window keeps around it (its border, or what lies between them)
	std::pair<uint32_t, uint32_t> max_size_in (Gtk::Window const& w) const;
	// whether channels of a type are shown (all are for a NIL type); the
	// counts of a ChanCount of the grid's type, the second at least 1
	bool should_show (VELMOR::DataType) const;
	uint32_t count_of_our_type (VELMOR::ChanCount) const;
	uint32_t count_of_our_type_min_1 (VELMOR::ChanCount) const;
	/* a cell's state; with only bundles shown, summed over their channels */
	PortMatrixNode::State get_association (PortMatrixNode) const;
	static bool bundle_with_channels (std::shared_ptr<VELMOR::Bundle>);

	/* swaps the shown groups: the rows' group becomes the columns' and the
	 * other way round, when each list has a group of that name; "f" does it */
	void flip ();
	bool can_flip () const;
	std::optional<std::pair<int, int>> check_flip () const;
	// "f" flips; any other key is not taken.
	bool key_press (GdkEventKey*);

	/* what a user sees: the body, the tabs and their labels, the last menu */
	PortMatrixBody* body () const { return _body; }
	Gtk::Notebook& row_notebook () { return _row_notebook; }
	Gtk::Notebook& column_notebook () { return _column_notebook; }
	Gtk::Menu* menu () const { return _menu; }
	Gtk::Scrollbar& horizontal_scrollbar () { return _hscroll; }
	Gtk::Scrollbar& vertical_scrollbar () { return _vscroll; }

	// the IO whose bundle `b` is, in either list; null for other bundles
	std::shared_ptr<VELMOR::IO> io_from_bundle (std::shared_ptr<VELMOR::Bundle>) const;

protected:
	// Chooses the arrangement, follows both lists, the session's routes,
	// bundles and IO plug-ins and the engine's ports (GUI thread), and sets up.
	void init ();
	// Rebuilds the tabs, the body and the scrollbars from the lists.
	void setup ();
	// Fills again the lists for which `list_is_global`; the proxy does it once
	// in an idle call, for the bursts of presentation changes.
	virtual void setup_global_ports ();
	void setup_global_ports_proxy ();

	/* a text for a menu entry, cut as the menus cut theirs */
	static std::string menu_text (std::string const&);

	std::shared_ptr<PortGroup> visible_group_of (int list_index) const;

	PortGroupList _ports[2];

private:
	void hscroll_changed ();
	void vscroll_changed ();
	// A route added or gone: follows the routes' processor changes again and
	// refills the global lists.
	void routes_changed ();
	void reconnect_to_routes ();
	// The list with more channels of the grid's type goes along the rows (rows
	// left, columns at the bottom); otherwise the columns are on top.
	void select_arrangement ();
	// The menu's entries hold the bundles weakly: a bundle gone by then is
	// skipped.
	void add_channel_proxy (std::weak_ptr<VELMOR::Bundle>, VELMOR::DataType);
	void remove_channel_proxy (std::weak_ptr<VELMOR::Bundle>, uint32_t);
	void rename_channel_proxy (std::weak_ptr<VELMOR::Bundle>, uint32_t);
	bool can_add_port_proxy (std::weak_ptr<VELMOR::Bundle>, VELMOR::DataType) const;
	// Undoes every association of one channel of list `dim` with the other
	// list (for a bundle: of each of its channels shown).
	void disassociate_all_on_channel (std::weak_ptr<VELMOR::Bundle>, uint32_t, int);
	void disassociate_all_on_bundle (std::weak_ptr<VELMOR::Bundle>, int);
	void setup_notebooks ();
	void remove_notebook_pages (Gtk::Notebook&);
	// Another tab shown: the body and the scrollbars follow.
	void notebook_page_selected (GtkNotebookPage*, guint);
	// Refills the global lists, except for a change of meter point.
	void route_processors_changed (VELMOR::RouteProcessorChange);
	// Sizes the spacers to the body's labels and grows the parent window to
	// fit the grid when the grid's need changed (it never shrinks it).
	void body_dimensions_changed ();
	void add_remove_option (Gtk::Menu_Helpers::MenuList&, std::weak_ptr<VELMOR::Bundle>, int);
	void add_disassociate_option (Gtk::Menu_Helpers::MenuList&, std::weak_ptr<VELMOR::Bundle>, int, int);
	// Redraws the grid and marks the tabs whose group has a connection.
	void port_connected_or_disconnected ();
	void update_tab_highlighting ();
	// A new "font-scale" lays the grid out again.
	void parameter_changed (std::string const&);
	// The wheel scrolls by one grid cell.
	bool on_scroll_event (GdkEventScroll*) override;

	Gtk::Window* _parent;
	VELMOR::DataType _type;
	ZELT::ScopedConnectionList _route_connections;
	ZELT::ScopedConnectionList _changed_connections;
	ZELT::ScopedConnectionList _bundle_changed_connections;

	PortMatrixBody* _body;
	Gtk::HScrollbar _hscroll;
	Gtk::VScrollbar _vscroll;
	Gtk::Notebook _row_notebook;
	Gtk::Notebook _column_notebook;
	Gtk::Label _row_label;
	Gtk::Label _column_label;
	Gtk::VBox _row_box;
	Gtk::HBox _column_box;
	Gtk::Label _row_spacer;
	Gtk::Label _column_spacer;
	// the last context menu, owned here
	Gtk::Menu* _menu;
	Arrangement _arrangement;
	// which list (0 or 1) is along the rows and which along the columns
	int _row_index;
	int _column_index;
	int _min_height_divisor;
	bool _show_only_bundles;
	bool _ignore_show_only_bundles_toggle;
	bool _ignore_notebook_page_selected;
	sigc::connection _ui_config_connection;
	bool _scrollbar_signals_connected;
	bool _list_signals_connected;
	ZELT::ScopedConnection _body_connection;
	// what the grid needed of its window when it last grew it
	std::pair<uint32_t, uint32_t> _last_need;
};
