#pragma once

/* The base of every editor row: a header (a column of controls at the
 * editor's left) and a band of the editor canvas where the row's items are
 * drawn, kept in step; the row's height with its five presets, resizing by
 * dragging the header's lower edge, child rows (automation lanes) below
 * it, the time-selection rectangles, renaming in place. GUI thread only. */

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

class TimeAxisView : public virtual AxisView, public SelectableOwner
{
public:
	enum Height {
		HeightLargest,
		HeightLarger,
		HeightLarge,
		HeightNormal,
		HeightSmall
	};

	enum TrackHeightMode {
		OnlySelf = 0,
		TotalHeight = 1,
		HeightPerLane = 2
	};

	TimeAxisView (VELMOR::Session*, PublicEditor&, TimeAxisView* parent, VelmorCanvas::Canvas&);
	~TimeAxisView () override;

	std::string name () const override { return name_label.get_text (); }

	static void setup_sizes ();
	static void compute_heights ();
	static uint32_t preset_height (Height);

	/* Lays the row out at canvas y, its header at place `nth` of the
	 * headers' box; the height of the row with its shown children. */
	virtual guint32 show_at (double y, int& nth, Gtk::VBox* parent);
	virtual void hide ();
	bool hidden () const { return _hidden; }

	void set_selected (bool) override;
	virtual bool accepts_selection () const { return true; }

	int order () const { return _order; }
	double y_position () const { return _y_position; }
	uint32_t effective_height () const { return _effective_height; }
	uint32_t current_height () const { return _height; }

	virtual void set_height (uint32_t h, TrackHeightMode m = OnlySelf, bool from_idle = false);
	void set_height_enum (Height, bool apply_to_selection = false);
	void idle_resize (int32_t);
	void reset_height ();
	virtual void reset_visual_state ();
	virtual void step_height (bool smaller);

	virtual std::shared_ptr<VELMOR::Playlist> playlist () const { return std::shared_ptr<VELMOR::Playlist> (); }
	virtual void set_samples_per_pixel (double);

	virtual void show_selection (TimeSelection&);
	virtual void hide_selection ();
	virtual void reshow_selection (TimeSelection&);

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
	virtual void first_idle () {}

	virtual bool can_edit_name () const { return true; }
	virtual bool name_entry_changed (std::string const&) { return true; }
	void begin_name_edit ();
	void end_name_edit (std::string, int next);

	/* (the row, the layer under the point) for a canvas y, or (null, 0) */
	std::pair<TimeAxisView*, double> covers_y_position (double y) const;
	bool covered_by_y_range (double y0, double y1) const;
	bool touched (double top, double bot);

	void add_child (std::shared_ptr<TimeAxisView>);
	void remove_child (std::shared_ptr<TimeAxisView>);
	std::vector<std::shared_ptr<TimeAxisView>> get_child_list () const { return children; }
	TimeAxisView* get_parent () const { return parent; }
	void set_parent (TimeAxisView& p) { parent = &p; }

	virtual void add_ghost (RegionView*);
	void remove_ghost (RegionView*);
	void erase_ghost (GhostRegion*);

	virtual void build_display_menu ();
	void build_size_menu ();
	void popup_display_menu (guint32 when);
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
	static ZELT::Signal<void (TimeAxisView*)> CatchDeletion;
	/* one width for the keyboard column of every MIDI row and the empty
	 * placeholder of every other row, so that all headers line up */
	static Glib::RefPtr<Gtk::SizeGroup> midi_scroomer_size_group;

protected:
	virtual bool controls_ebox_button_press (GdkEventButton*);
	virtual bool controls_ebox_button_release (GdkEventButton*);
	virtual bool controls_ebox_motion (GdkEventMotion*);
	virtual bool controls_ebox_leave (GdkEventCrossing*);
	virtual bool controls_ebox_scroll (GdkEventScroll*);
	virtual void selection_click (GdkEventButton*);
	void color_handler ();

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

	uint32_t _height;
	TimeAxisView* parent;
	VelmorCanvas::Container* main_group;
	VelmorCanvas::Line* separator_line;
	VelmorCanvas::Container* selection_group;
	VelmorCanvas::Container* ghost_group;
	std::list<GhostRegion*> ghosts;

	struct SelectionRect {
		VelmorCanvas::Rectangle* rect;
		VelmorCanvas::Rectangle* end_trim;
		VelmorCanvas::Rectangle* start_trim;
		uint32_t id;
	};
	std::list<SelectionRect*> free_selection_rects;
	std::list<SelectionRect*> used_selection_rects;

	bool _hidden;
	bool in_destructor;
	double _y_position;
	PublicEditor& _editor;
	Gtk::VBox* control_parent;
	std::vector<std::shared_ptr<TimeAxisView>> children;
	int _order;
	uint32_t _effective_height;
	double resize_drag_start;
	bool did_resize;
	bool have_saved_cursor;
	bool release_can_act;
	FloatingTextEntry* name_entry;
	ZELT::ScopedConnectionList _connections;
};
