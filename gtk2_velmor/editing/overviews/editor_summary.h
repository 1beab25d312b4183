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

	// the cached image is drawn again at the next paint
	void set_background_dirty ();
	// only the view rectangle and playhead are painted again
	void set_overlays_dirty ();
	void set_overlays_dirty_rect (int x, int y, int w, int h);

	/* for each new row: its colour and (for a track) its playlist redraw
	 * the rows */
	void routes_added (std::list<RouteTimeAxisView*> const&);

	/* Where the pointer is against the view rectangle. */
	// near the view rectangle's left or right edge (within a quarter of its width,
	// 1 to 8 pixels), inside it, beside it, or over the child widget in the
	// corner
	enum SummaryPosition {
		AT_LEFT_EDGE,
		AT_RIGHT_EDGE,
		IN_VIEW,
		BESIDE_VIEW,
		OVER_CHILD
	};

	// the playhead's x for a sample
	double playhead_sample_to_position (int64_t sample) const;
	// the width the overview maps the extent onto (less the corner child's while
	// the pane is short)
	int get_variable_width ();
	/* the editor's visible range in overview x (and y, when asked) */
	void get_editor (std::pair<double, double>* x, std::pair<double, double>* y) const;
	// an editor canvas y as overview y (row by shown row)
	double editor_y_to_summary (double y) const;
	SummaryPosition get_position (double x, double y) const;
	// Forgets the widest range seen, zooms the editor to the session's extents
	// and redraws (button 3's menu).
	void reset_to_extents ();
	// a drag holds back the editor's updates until release (when the option
	// says the editor does not follow during drags)
	bool suspending_editor_updates () const;

	/* what the last paint and background rendering used */
	// the samples at the overview's left and right edges
	int64_t overview_start () const { return _overview_start; }
	int64_t overview_end () const { return _overview_end; }
	// overview pixels per sample
	double pixels_per_sample () const { return _pixels_per_sample; }
	// the band of one row, in pixels
	double row_height () const { return _row_height; }
	// the view rectangle's left and right x and top and bottom y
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
	// Button 1 in or beside the view: with the secondary modifier moves the
	// playhead there, with the tertiary centres the view there, else drags it;
	// on an edge: trims (zooms) it. Button 3: the menu.
	bool on_button_press_event (GdkEventButton*) override;
	bool on_button_release_event (GdkEventButton*) override;
	// Up narrows and down widens the view by 4 pixels a side; left and right
	// (or up and down with the horizontal modifier) pan the editor a step, 64
	// pixels with the secondary modifier, 1 with the tertiary.
	bool on_scroll_event (GdkEventScroll*) override;
	bool on_motion_notify_event (GdkEventMotion*) override;
	// the editor's set-playhead key moves the playhead to the pointer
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
	// the extent shown: the session's with the editor's widest view seen
	void compute_extents_and_scale ();
	void set_cursor (SummaryPosition);
	// the view centred where clicked, kept within the overview
	void centre_on_click (GdkEventButton*);
	// widens (positive) or narrows the view rectangle by `amount` pixels on each
	// side
	void summary_zoom_step (int amount);
	// moves the editor's view to overview x (not while a change is applied or
	// queued)
	void set_editor (double x);
	void set_editor (std::pair<double, double> x);
	void set_editor_x (double x);
	void set_editor_x (std::pair<double, double> x);
	/* the view range the pane works with now: held back during a deferred
	 * drag, else the editor's */
	std::pair<double, double> current_view_x () const;
	bool visual_change_queued () const;
	bool visual_change_running () const;
	// moves the playhead to the sample under x
	void locate_to_x (double x);
	// the key bound to "set-playhead" in the editor
	bool is_set_playhead_key (GdkEventKey*) const;

	int64_t _overview_start;
	int64_t _overview_end;
	// the widest range the editor has shown (samples), kept in the extent
	int64_t _seen_start;
	int64_t _seen_end;
	double _pixels_per_sample;
	double _row_height;
	double _last_playhead_x;
	// the view and pointer when button 1 went down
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
	// what a deferred drag asks for, applied on release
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
