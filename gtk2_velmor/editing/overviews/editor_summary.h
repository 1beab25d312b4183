#pragma once

/* The overview under the editor's canvas: the whole session at once, one
 * thin band per shown row with its regions as short lines in their colours,
 * the session's start and end, the playhead, and a translucent rectangle
 * for what the editor shows now. Dragging, clicking and the wheel on it pan
 * and zoom the editor. The rows and regions are drawn into a cached image
 * only when it is marked dirty; the rectangle and the playhead are painted
 * over it on every redraw. A region moved, trimmed or recoloured draws
 * again only the band of its rows (and the neighbours whose lines reach
 * into it), unless the overview's span or scale changed with it. */

#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include <cairomm/surface.h>

#include "zelt/signals.h"

#include "velmor/session/session_handle.h"

#include "widgets/cairo_widget.h"

#include "editing/editor/editor_component.h"

class RegionView;
class RouteTimeAxisView;
class TimeAxisView;

namespace VELMOR {
class Playlist;
class Region;
}

namespace ZELT {
class PropertyChange;
}

/* The overview under the editor: every row's regions in small over the whole
 * session, with the editor's visible area as a rectangle to drag, resize and
 * scroll. Owned by the editor; GUI thread. The background is drawn once and
 * redrawn only when marked dirty; the overlays (view, playhead) every time. */
class EditorSummary : public CairoWidget, public EditorComponent, public VELMOR::SessionHandlePtr, public ZELT::ScopedConnectionList
{
public:
	EditorSummary (Editor&);
	~EditorSummary () override;

	/* follows the session's extent, playhead and regions */
	void set_session (VELMOR::Session*) override;
	void render (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t*) override;

	void set_background_dirty ();
	void set_overlays_dirty ();
	void set_overlays_dirty_rect (int x, int y, int w, int h);

	/* for each new row: its colour and (for a track) its playlist redraw
	 * the rows */
	void routes_added (std::list<RouteTimeAxisView*> const&);

	/* Where the pointer is against the view rectangle. */
	enum SummaryPosition {
		AT_LEFT_EDGE,
		AT_RIGHT_EDGE,
		IN_VIEW,
		BESIDE_VIEW,
		OVER_CHILD
	};

	double playhead_sample_to_position (int64_t sample) const;
	int get_variable_width ();
	/* the editor's visible range in overview x (and y, when asked) */
	void get_editor (std::pair<double, double>* x, std::pair<double, double>* y) const;
	double editor_y_to_summary (double y) const;
	SummaryPosition get_position (double x, double y) const;
	void reset_to_extents ();
	bool suspending_editor_updates () const;

	/* what the last paint and background rendering used */
	int64_t overview_start () const { return _overview_start; }
	int64_t overview_end () const { return _overview_end; }
	double pixels_per_sample () const { return _pixels_per_sample; }
	double row_height () const { return _row_height; }
	std::pair<double, double> view_rect_x () const { return _view_rect_x; }
	std::pair<double, double> view_rect_y () const { return _view_rect_y; }
	bool background_dirty () const { return _background_dirty; }
	/* how often the background image was rendered whole */
	unsigned background_renders () const { return _background_renders; }
	/* how often bands of rows were drawn again on the cached image */
	unsigned row_renders () const { return _row_renders; }
	/* the cached image of rows and regions (null before the first paint) */
	Cairo::RefPtr<Cairo::ImageSurface> background_image () const { return _image; }

protected:
	void on_size_request (Gtk::Requisition*) override;
	void on_size_allocate (Gtk::Allocation&) override;
	bool on_button_press_event (GdkEventButton*) override;
	bool on_button_release_event (GdkEventButton*) override;
	bool on_scroll_event (GdkEventScroll*) override;
	bool on_motion_notify_event (GdkEventMotion*) override;
	bool on_key_press_event (GdkEventKey*) override;
	bool on_key_release_event (GdkEventKey*) override;
	bool on_enter_notify_event (GdkEventCrossing*) override;
	bool on_leave_notify_event (GdkEventCrossing*) override;

private:
	void parameter_changed (std::string const&);
	void set_colors ();
	void route_gui_changed (ZELT::PropertyChange const&);
	void playhead_position_changed (int64_t sample);
	/* a region's change: its rows drawn again if the overview shows it */
	void region_changed (std::shared_ptr<VELMOR::Region> const&, ZELT::PropertyChange const&);
	void render_background_image ();
	/* the bands of the rows of _dirty_playlists drawn again on the cached
	 * image; false when the span or scale moved (the whole image is due) */
	bool render_dirty_rows ();
	/* one row's base and regions, its band's middle at yc */
	void render_row (TimeAxisView*, Cairo::RefPtr<Cairo::Context> const&, double yc, double w) const;
	void render_session_range (Cairo::RefPtr<Cairo::Context> const&, double h) const;
	/* adds the region's line to the path (the row strokes it) */
	void render_region (RegionView*, Cairo::RefPtr<Cairo::Context> const&, double y) const;
	void compute_extents_and_scale ();
	void set_cursor (SummaryPosition);
	void centre_on_click (GdkEventButton*);
	void summary_zoom_step (int amount);
	void set_editor (double x);
	void set_editor (std::pair<double, double> x);
	void set_editor_x (double x);
	void set_editor_x (std::pair<double, double> x);
	/* the view range the pane works with now: held back during a deferred
	 * drag, else the editor's */
	std::pair<double, double> current_view_x () const;
	bool visual_change_queued () const;
	bool visual_change_running () const;
	void locate_to_x (double x);
	bool is_set_playhead_key (GdkEventKey*) const;

	int64_t _overview_start;
	int64_t _overview_end;
	int64_t _seen_start;
	int64_t _seen_end;
	double _pixels_per_sample;
	double _row_height;
	double _last_playhead_x;
	std::pair<double, double> _press_view_x;
	std::pair<double, double> _press_mouse;
	SummaryPosition _press_position;
	bool _moving;
	uint32_t _playhead_color;
	uint32_t _base_color;
	uint32_t _row_base_color;
	uint32_t _session_range_color;
	uint32_t _view_rect_color;
	int _last_x;
	int _last_y;
	int _last_dx;
	int _last_dy;
	int _zoom_steps_taken;
	std::pair<double, double> _view_rect_x;
	std::pair<double, double> _view_rect_y;
	std::pair<double, double> _pending_x;
	std::pair<double, double> _pending_y;
	bool _pending_changed;
	bool _trimming;
	SummaryPosition _trim_edge;
	bool _saved_follow_playhead;
	Cairo::RefPtr<Cairo::ImageSurface> _image;
	bool _background_dirty;
	/* the playlists whose rows are to be drawn again on the cached image */
	std::set<VELMOR::Playlist const*> _dirty_playlists;
	int _child_width;
	int _child_height;
	unsigned _background_renders;
	unsigned _row_renders;

	sigc::connection _playhead_connection;
	sigc::connection _region_selection_connection;
	sigc::connection _colors_connection;
	ZELT::ScopedConnection _presentation_info_connection;
	ZELT::ScopedConnectionList _region_property_connections;
};
