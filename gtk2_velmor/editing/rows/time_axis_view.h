#pragma once

/* The base of every editor row: a header (a column of controls at the
 * editor's left) and a band of the editor canvas where the row's items are
 * drawn, kept in step; the row's height with its five presets, resizing by
 * dragging the header's lower edge, child rows (automation lanes) below
 * it, the time-selection rectangles, renaming in place. GUI thread only.
 * A row owns its header widgets, its canvas groups and its child rows
 * (shared with the editor's lists); the editor owns the top-level rows. */

#include <list>
#include <memory>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/fixed.h>
#include <gtkmm/frame.h>
#include <gtkmm/menu.h>
#include <gtkmm/sizegroup.h>
#include <gtkmm/table.h>

#include "temporal/timeline.h"

#include "zelt/signals.h"

#include "velmor/util/types.h"

#include "editing/rows/axis_view.h"
#include "editing/context/editing.h"
#include "editing/context/selectable_owner.h"
#include "editing/context/track_view_list.h"

namespace VELMOR {
class Playlist;
class Region;
class RouteGroup;
class Session;
}

namespace VelmorCanvas {
class Canvas;
class Container;
class Item;
class Line;
class Rectangle;
}

class ControlPoint;
class FloatingTextEntry;
class GhostRegion;
class PublicEditor;
class RegionSelection;
class RegionView;
class Selection;
class StreamView;

// Made by the editor for each route and VCA, and by a row for its automation
// lanes; GUI thread only. Route and VCA rows announce their end through
// CatchDeletion.
class TimeAxisView : public virtual AxisView, public SelectableOwner
{
public:
	// the five height presets, largest first
	enum Height {
		HeightLargest,
		HeightLarger,
		HeightLarge,
		HeightNormal,
		HeightSmall
	};

	// how set_height applies a height to a row with child rows
	enum TrackHeightMode {
		OnlySelf = 0,
		TotalHeight = 1,
		HeightPerLane = 2
	};

	TimeAxisView (VELMOR::Session*, PublicEditor&, TimeAxisView* parent, VelmorCanvas::Canvas&);
	~TimeAxisView () override;

	std::string name () const override { return name_label.get_text (); }

	/* the button and name sizes from the UI scale and font; again when they change */
	static void setup_sizes ();
	// the preset heights from the button height
	static void compute_heights ();
	/* the pixels of a preset, from the button height */
	static uint32_t preset_height (Height);

	/* Lays the row out at canvas y, its header at place `nth` of the
	 * headers' box; the height of the row with its shown children. */
	virtual guint32 show_at (double y, int& nth, Gtk::VBox* parent);
	/* takes the header out of its box and hides the canvas band and the
	 * children; the row stays in the editor's list */
	virtual void hide ();
	bool hidden () const { return _hidden; }

	void set_selected (bool) override;
	virtual bool accepts_selection () const { return true; }

	// the row's place in the editor's order (0 at the top)
	int order () const { return _order; }
	// the top of the row within the rows' area, in canvas pixels
	double y_position () const { return _y_position; }
	// with its shown children; current_height is the row's own (pixels)
	uint32_t effective_height () const { return _effective_height; }
	uint32_t current_height () const { return _height; }

	/* at least the smallest preset; kept as the "height" property, the
	 * ghosts and the selection follow. TotalHeight shares h among the row
	 * and its shown children, HeightPerLane gives each h. Unless from_idle
	 * the editor lays the rows out again once idle. */
	virtual void set_height (uint32_t h, TrackHeightMode m = OnlySelf, bool from_idle = false);
	// a preset for this row, or for every selected row
	void set_height_enum (Height, bool apply_to_selection = false);
	/* the height a header drag reached */
	// the row's height again (and its children's), after a change of scale
	void idle_resize (int32_t);
	void reset_height ();
	/* the height kept in the GUI state, or the normal preset */
	virtual void reset_visual_state ();
	// between small and normal straight to the other, else by 25 pixels
	virtual void step_height (bool smaller);

	/* the playlist a track row shows, null for other rows */
	virtual std::shared_ptr<VELMOR::Playlist> playlist () const { return std::shared_ptr<VELMOR::Playlist> (); }
	/* the editor's zoom changed: the row and its children redraw at it */
	virtual void set_samples_per_pixel (double);
	/* the span a time stretch will give a region, over the band of its
	 * layer (of `layers`); rows without regions draw none, their children
	 * are told */
	virtual void show_timestretch (Temporal::timepos_t const& start, Temporal::timepos_t const& end, int layers, int layer);
	virtual void hide_timestretch ();

	/* the rectangles of the time selection's ranges in this row */
	virtual void show_selection (TimeSelection&);
	// hides this row's (and its children's) time selection rectangles
	virtual void hide_selection ();
	// the same as show_selection
	virtual void reshow_selection (TimeSelection&);
	/* the start or end trim of the shown range `id` in this row, or null */
	VelmorCanvas::Rectangle* selection_trim (uint32_t id, bool start) const;
	/* Raises the range whose start or end trim `trim` is over the others,
	 * with both its trims over it: the end trim on top when
	 * `end_on_top`, else the start trim. Nothing for another item. */
	void order_selection_trims (VelmorCanvas::Item* trim, bool end_on_top);

	/* the lane of region views of a track row, null for other rows */
	virtual StreamView* view () const { return 0; }
	virtual int layer_display () const { return 0; }
	virtual void set_selected_regionviews (RegionSelection&) {}
	virtual void get_regionviews_at_or_after (Temporal::timepos_t const&, RegionSelection&) {}
	/* a row has no items of its own; its shown child rows hand out theirs */
	void _get_selectables (Temporal::timepos_t const& start, Temporal::timepos_t const& end, double top, double bottom,
	                       std::list<Selectable*>& results, bool within) override;
	void get_inverted_selectables (Selection&, std::list<Selectable*>& results) override;
	/* shows which of its control points are selected */
	virtual void set_selected_points (std::list<ControlPoint*> const&);
	virtual bool propagate_time_selection () const { return false; }
	/* cut, copy, delete or clear what the selection's time ranges hold */
	virtual void cut_copy_clear (Selection&, Editing::CutCopyOp) {}
	/* once, when the editor first goes idle after the session loaded */
	virtual void first_idle () {}
	/* the pointer came onto the row or left it: a row whose own keys work
	 * only under the pointer switches them here */
	virtual void entered () {}
	virtual void exited () {}

	virtual bool can_edit_name () const { return true; }
	/* the typed name; false when it was refused (no move to another row) */
	virtual bool name_entry_changed (std::string const&) { return true; }
	/* the floating name entry over the header */
	void begin_name_edit ();
	/* next: 0 stays, 1 or -1 opens the entry on the next or previous shown
	 * row that is not record-armed */
	void end_name_edit (std::string, int next);

	/* (the row, the layer under the point) for a canvas y, or (null, 0) */
	std::pair<TimeAxisView*, double> covers_y_position (double y) const;
	// whether the row's own span reaches into the range (its lanes not counted)
	bool covered_by_y_range (double y0, double y1) const;
	// whether the row's band meets the band from top to bottom
	bool touched (double top, double bot);

	/* child rows (automation lanes), laid out below this one */
	void add_child (std::shared_ptr<TimeAxisView>);
	// forgets a child row (the caller keeps or drops its reference)
	void remove_child (std::shared_ptr<TimeAxisView>);
	std::vector<std::shared_ptr<TimeAxisView>> get_child_list () const { return children; }
	// the row above this one, nullptr for a top-level row
	TimeAxisView* get_parent () const { return parent; }
	void set_parent (TimeAxisView& p) { parent = &p; }

	/* a ghost of a region view of another row drawn in this one. The
	 * region view or this row may delete it (whichever goes first); a
	 * ghost tells both as it goes (erase) */
	virtual void add_ghost (RegionView*);
	// deletes the ghost drawn here for that region view
	void remove_ghost (RegionView*);
	// a ghost was deleted: the row forgets it
	void erase_ghost (GhostRegion*);

	/* the header's context menu, made again each time it pops up */
	virtual void build_display_menu ();
	void build_size_menu ();
	void popup_display_menu (guint32 when);
	/* the header's right click: the row selected alone unless it is
	 * selected already, then its menu */
	void header_context_click (guint32 when);
	/* selects the row alone unless it is selected already */
	void conditionally_add_to_selection ();
	Gtk::Menu* display_menu_widget () const { return display_menu; }

	VelmorCanvas::Container* canvas_display () const { return main_group; }
	VelmorCanvas::Container* selection_display () const { return selection_group; }
	VelmorCanvas::Container* ghost_display () const { return ghost_group; }

	Gtk::EventBox& controls_event_box () { return controls_ebox; }
	Gtk::Table& get_controls_table () { return controls_table; }
	PublicEditor& editor () const { return _editor; }

	/* whether the pointer at header-local y is in the resize zone (the
	 * lower quarter); sets the resize cursor */
	bool maybe_set_cursor (int y);

	static uint32_t button_height;
	static uint32_t extra_height;
	static uint32_t name_width_px;
	/* emitted by route and VCA rows as they are destroyed */
	static ZELT::Signal<void (TimeAxisView*)> CatchDeletion;
	/* one width for the keyboard column of every MIDI row and the empty
	 * placeholder of every other row, so that all headers line up */
	static Glib::RefPtr<Gtk::SizeGroup> midi_scroomer_size_group;

protected:
	// The header's mouse: a double click on the name renames, elsewhere toggles
	// the largest height; a press in the resize zone resizes, elsewhere drags
	// the selected rows; a release selects (button 1) or opens the menu (3).
	virtual bool controls_ebox_button_press (GdkEventButton*);
	virtual bool controls_ebox_button_release (GdkEventButton*);
	virtual bool controls_ebox_motion (GdkEventMotion*);
	virtual bool controls_ebox_leave (GdkEventCrossing*);
	virtual bool controls_ebox_scroll (GdkEventScroll*);
	// selects the row as the modifiers say (set, toggle or extend)
	virtual void selection_click (GdkEventButton*);
	void color_handler ();
	/* a GUI option changed: the name labels follow their ellipsizing, a
	 * selected row redraws its time ranges over the new region gap */
	void parameter_changed (std::string const&);

	Gtk::Table controls_table;
	Gtk::EventBox controls_ebox;
	Gtk::VBox controls_vbox;
	Gtk::VBox time_axis_vbox;
	Gtk::HBox time_axis_hbox;
	Gtk::Frame time_axis_frame;
	Gtk::HBox top_hbox;
	Gtk::Fixed scroomer_placeholder;
	std::string controls_base_unselected_name;
	std::string controls_base_selected_name;
	Gtk::Menu* display_menu;
	Gtk::Menu* size_menu;

	// the row's own height, in pixels
	uint32_t _height;
	TimeAxisView* parent;
	VelmorCanvas::Container* main_group;
	VelmorCanvas::Line* separator_line;
	VelmorCanvas::Container* selection_group;
	VelmorCanvas::Container* ghost_group;
	// the ghosts drawn in this row, owned by the row or by their region views
	std::list<GhostRegion*> ghosts;

	/* The rectangle of one time-selection range on the row, with its trim
	 * handles; id is the range's. */
	struct SelectionRect {
		VelmorCanvas::Rectangle* rect;
		VelmorCanvas::Rectangle* end_trim;
		VelmorCanvas::Rectangle* start_trim;
		uint32_t id;
	};
	// the time selection rectangles, kept for reuse when hidden
	std::list<SelectionRect*> free_selection_rects;
	std::list<SelectionRect*> used_selection_rects;
	// the record of range `id`, reused where there is one
	void hide_own_selection ();
	SelectionRect* get_selection_rect (uint32_t id);

	bool _hidden;
	bool in_destructor;
	// see y_position ()
	double _y_position;
	PublicEditor& _editor;
	Gtk::VBox* control_parent;
	std::vector<std::shared_ptr<TimeAxisView>> children;
	int _order;
	uint32_t _effective_height;
	// the header y where a resize drag started, -1 when none runs
	double resize_drag_start;
	bool did_resize;
	bool have_saved_cursor;
	bool release_can_act;
	FloatingTextEntry* name_entry;
	ZELT::ScopedConnectionList _connections;
};
