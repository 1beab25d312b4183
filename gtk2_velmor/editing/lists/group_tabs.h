#pragma once

/* The base of the narrow strips that show route groups as coloured tabs
 * beside a list of rows (the mixer's strips, the recording page's rows):
 * one tab for every run of neighbouring rows of one group. The user drags
 * out a new tab over rows to make a group of them (the group dialog names
 * it), drags an end of a tab to give its group rows or take them away,
 * clicks a tab to switch its group on or off, and opens the group menu
 * with a right click (with the tertiary modifier the group goes at once,
 * with the primary one its dialog opens). A subclass maps the pointer to
 * one coordinate along the strip, computes the tabs, draws each one and
 * says which routes a stretch of the strip covers. Nothing here is undone:
 * groups and their members change in the engine directly.
 * A group's colour is read and assigned through RouteGroupColors
 * (dialogs/routes/route_group_colors.h) and announced to its members here
 * (emit_gui_changed_for_members).
 * GUI thread only. */

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/menu.h>

#include "zelt/signals.h"

#include "velmor/mixer/route_group.h"
#include "velmor/session/session_handle.h"
#include "velmor/util/types.h"

#include "widgets/cairo_widget.h"

namespace VELMOR {
class VCA;
typedef std::list<std::shared_ptr<VCA>> VCAList;
}

class RouteGroupDialog;

/* Subclassed by the editor's, the mixer's and the recording page's strips. */
class GroupTabs : public CairoWidget, public VELMOR::SessionHandlePtr
{
public:
	GroupTabs ();
	~GroupTabs () override;

	/* One tab as computed for drawing and for the pointer's gestures. */
	struct Tab {
		/* the stretch covered: a coordinate c is under the tab when
		 * start <= c < end (scroll offset included) */
		double start = 0;
		double end = 0;
		/* the group's colour when the tab was computed */
		uint32_t color = 0;
		/* the group shown (none for a tab being dragged out); it may have
		 * gone since: see group_exists */
		VELMOR::RouteGroup* group = nullptr;
	};
	typedef std::list<Tab> TabList;

	void set_session (VELMOR::Session*) override;

	/* the full length of the strip, when its owner knows it better than
	 * the visible part (negative: the visible extent) */
	void set_extent (double);
	/* the scroll position of the rows beside the strip */
	void set_offset (double);
	double extent () const { return _given_extent >= 0 ? _given_extent : visible_extent (); }
	double offset () const { return _scroll_offset; }
	/* the tabs are forgotten (the session's groups changed) */
	void clear ();

	/* the context menu for a group (or none); `in_tab_area` when the strip
	 * itself was clicked, false when a group list asks. The strip keeps
	 * it until the next one. */
	Gtk::Menu* get_menu (VELMOR::RouteGroup*, bool in_tab_area = false);
	Gtk::Menu* menu () const { return _popup_menu.get (); }

	/* the dialog for a new group: of `routes` (none: an empty group),
	 * assigned to a new VCA master when `with_master` */
	void run_new_group_dialog (VELMOR::RouteList const* routes, bool with_master);
	/* the open new-group dialog, if any */
	RouteGroupDialog* new_group_dialog () const { return _new_group_dialog; }

	void edit_group (VELMOR::RouteGroup*);
	void remove_group (VELMOR::RouteGroup*);
	/* the group's members one after the other in presentation order, from
	 * the place of its first member on */
	void collect (VELMOR::RouteGroup*);
	void set_activation (VELMOR::RouteGroup*, bool);
	void activate_all ();
	void disable_all ();
	void subgroup (VELMOR::RouteGroup*, bool aux, VELMOR::Placement);
	void un_subgroup (VELMOR::RouteGroup*);
	void new_from_selection (bool with_master);
	void new_from_rec_enabled (bool with_master);
	void new_from_soloed (bool with_master);
	VELMOR::RouteList get_rec_enabled () const;
	VELMOR::RouteList get_soloed () const;
	/* master number 0: a new master */
	void assign_selection_to_master (uint32_t);
	void assign_recenabled_to_master (uint32_t);
	void assign_soloed_to_master (uint32_t);
	void assign_some_to_master (uint32_t, VELMOR::RouteList const&, std::string const& name);
	void assign_group_to_master (VELMOR::RouteGroup*, uint32_t, bool rename_master) const;
	void unassign_group_to_master (VELMOR::RouteGroup*, uint32_t) const;

	/* whether the group is still one of the session's */
	bool group_exists (VELMOR::RouteGroup*) const;

	/* the length of the visible part of the strip along its direction */
	virtual double visible_extent () const = 0;
	/* the tabs for the rows as they are now, in increasing order */
	virtual TabList compute_tabs () const = 0;
	/* the coordinate along the strip of a pointer position, scroll
	 * offset included */
	virtual double primary_coordinate (double x, double y) const = 0;
	/* the routes whose rows the stretch of the tab covers */
	virtual VELMOR::RouteList routes_for_tab (Tab const*) const = 0;
	/* the routes of the rows selected in the owning window */
	virtual VELMOR::RouteList selected_routes () const = 0;

	/* the tabs as last computed, and the one being dragged (none: no drag) */
	TabList const& tabs () const { return _tab_list; }
	Tab const* dragging () const { return _drag_tab; }
	bool drag_is_new () const { return _drag_is_new; }

	/* the routes are told that the colour they show changed */
	static void emit_gui_changed_for_members (std::shared_ptr<VELMOR::RouteList> const&);

protected:
	virtual void draw_tab (Cairo::RefPtr<Cairo::Context> const&, Tab const&) = 0;
	/* a tab of a strip that runs down beside rows: against the strip's
	 * right edge, rounded on its left with quarter circles as wide as the
	 * strip (half as tall as a tab shorter than twice that, so that the
	 * two never cross), its group's name turned to read upwards */
	void draw_vertical_tab (Cairo::RefPtr<Cairo::Context> const&, Tab const&);
	/* items of the subclass for the context menu */
	virtual void add_menu_items (Gtk::Menu*, VELMOR::RouteGroup*) {}
	/* the fill of a tab: its colour while its group is on, grey while it is
	 * off, the colour the next new group takes for a tab being dragged out */
	uint32_t tab_fill (Tab const&) const;

	/* one row beside the strip: its route and its length along the strip */
	struct Row {
		std::shared_ptr<VELMOR::Route> route;
		int length;
	};
	/* rows laid end to end from 0: a tab for every run of neighbouring rows
	 * of one group (with the group's colour), none over rows without one */
	static TabList tabs_of_rows (std::vector<Row> const&);
	/* the routes of the rows whose middles lie inside the tab (a middle on
	 * an edge is outside) */
	static VELMOR::RouteList routes_centred_in (Tab const*, std::vector<Row> const&);

	void render (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t*) override;
	void on_size_request (Gtk::Requisition*) override;
	bool on_enter_notify_event (GdkEventCrossing*) override;
	bool on_leave_notify_event (GdkEventCrossing*) override;
	bool on_button_press_event (GdkEventButton*) override;
	bool on_motion_notify_event (GdkEventMotion*) override;
	bool on_button_release_event (GdkEventButton*) override;

	/* the tab under a coordinate (or none), the last one wholly before it
	 * and the first one after it (end of the list: none) */
	Tab* click_to_tab (double c, TabList::iterator* prev, TabList::iterator* next);

	bool _drag_is_new = false;

private:
	void route_group_property_changed (VELMOR::RouteGroup*);
	void route_added_to_route_group (VELMOR::RouteGroup*, std::weak_ptr<VELMOR::Route>);
	void new_group_dialog_finished (int response, RouteGroupDialog*, std::shared_ptr<VELMOR::RouteList const> routes, bool with_master);
	void edit_group_dialog_finished (int response, RouteGroupDialog*);
	void add_new_from_items (Gtk::Menu&);
	void present_dialog (Gtk::Window&);
	/* the number of a master made now (0: the engine made none) */
	uint32_t new_master () const;
	/* a VCA submenu: "New" (master 0), then one item per master */
	void add_vca_items (Gtk::Menu&, VELMOR::VCAList const&, char const* label, std::function<void (uint32_t)> const& assign);

	std::unique_ptr<Gtk::Menu> _popup_menu;
	TabList _tab_list;
	Tab* _drag_tab = nullptr;
	VELMOR::RouteList _drag_start_routes;
	bool _drag_has_moved = false;
	double _drag_anchor = 0;
	double _drag_edge = 0;
	double _drag_grab = 0;
	double _drag_lower_limit = 0;
	double _drag_upper_limit = 0;
	double _drag_press_at = 0;
	double _given_extent = -1;
	double _scroll_offset = 0;
	bool _pointer_inside = false;
	ZELT::ScopedConnectionList _new_group_watches;
	RouteGroupDialog* _new_group_dialog = nullptr;
	sigc::connection _colors_connection;
};
