#pragma once

/* The lane of a track: the region views of its playlist laid out by layer
 * (overlaid, stacked, or expanded with empty bands between the layers for
 * drops), following playlist switches and changes, and the recording boxes
 * that grow while the track records. GUI thread only; the playlist's
 * signals arrive through the GUI event loop. The lane owns its region
 * views and recording boxes; its row owns the lane. */

#include <list>
#include <memory>
#include <vector>

#include <sigc++/sigc++.h>

#include "zelt/signals.h"

#include "temporal/timeline.h"

#include "velmor/util/types.h"

#include "editing/rows/view_background.h"

using VELMOR::samplecnt_t;
using VELMOR::samplepos_t;

namespace VELMOR {
class Region;
class Track;
}

namespace VelmorCanvas {
class Container;
class Rectangle;
}

class PublicEditor;
class RegionSelection;
class AutomationLine;
class RegionView;
class RouteTimeAxisView;
class Selectable;
class Selection;

// The audio, MIDI and automation lanes derive from it; each is made by its
// row (AudioTimeAxisView, MidiTimeAxisView, AutomationTimeAxisView).
class StreamView : public ZELT::ScopedConnectionList, public virtual ViewBackground
{
public:
	// all layers on top of each other, one band per layer, or one band per
	// layer with an empty band between and around them
	enum LayerDisplay {
		Overlaid = 0,
		Stacked = 1,
		Expanded = 2
	};
	// what apply_color sets: the region views or the lane's background
	enum ColorTarget {
		RegionColor,
		BackgroundColor
	};

	// group: where the lane's items go (the row's canvas group when none)
	StreamView (RouteTimeAxisView&, VelmorCanvas::Container* group = 0);
	virtual ~StreamView ();

	// the row the lane belongs to
	RouteTimeAxisView& trackview () const { return _trackview; }
	VelmorCanvas::Container* canvas_item () const { return _canvas_group; }
	virtual VelmorCanvas::Container* region_container () const { return _canvas_group; }
	VelmorCanvas::Rectangle* background () const { return canvas_rect; }

	/* shows the row's track (once the editor is first idle) */
	void attach ();
	/* follows the track's playlist, and its switches to another */
	void display_track (std::shared_ptr<VELMOR::Track>);
	/* deletes every region view */
	// (when the lane goes, and before the views of a new playlist are made)
	virtual void undisplay_track ();
	/* the region views made again from the playlist */
	virtual void redisplay_track () = 0;

	// in pixels
	double height () const override { return _height; }
	/* the lane reaches to the canvas' end */
	int width () const override;
	// the row's
	double y_position () const override;
	/* -1 for a height outside 10 to 2500 pixels */
	virtual int set_height (double);
	// -1 below 1 sample per pixel; the views and the recording boxes follow
	virtual int set_samples_per_pixel (double);
	double get_samples_per_pixel () const { return _samples_per_pixel; }
	// overlaid views are stacked again by layer; the heights and name limits
	// follow
	virtual void set_layer_display (LayerDisplay);
	LayerDisplay layer_display () const { return _layer_display; }
	// the playlist's top layer + 1
	uint32_t layers () const { return _layers; }
	// the height of one layer's band (the whole lane when overlaid)
	double child_height () const;
	// a band's height less the name bar
	int contents_height () const override;

	/* a view for a region the playlist gained, or the removal of the view
	 * of one it lost */
	void add_region_view (std::weak_ptr<VELMOR::Region>);
	/* a view of the region on this lane that the lane does not keep (a
	 * region dropped here and not yet in the playlist); null for a region
	 * of another kind. The caller deletes it. */
	virtual RegionView* create_region_view (std::shared_ptr<VELMOR::Region>, bool /*wait_for_waves*/, bool /*recording*/)
	{
		return nullptr;
	}
	void remove_region_view (std::weak_ptr<VELMOR::Region>);
	// the view of the region, or nullptr
	RegionView* find_view (std::shared_ptr<VELMOR::Region const>) const;
	std::list<RegionView*> const& region_views () const { return _region_views; }
	uint32_t num_selected_regionviews () const;
	void foreach_regionview (sigc::slot<void, RegionView*>);
	// each view shows as selected exactly when its region is in the selection
	void set_selected_regionviews (RegionSelection&);
	// the views of the regions starting at or after `pos`
	void get_regionviews_at_or_after (Temporal::timepos_t const&, RegionSelection&);
	// the region views within start..end and top..bottom (canvas pixels); within:
	// whole views only. Editing inside regions, the points of the audio
	// regions' lines there instead
	void get_selectables (Temporal::timepos_t const& start, Temporal::timepos_t const& end, double top, double bottom,
	                      std::list<Selectable*>& results, bool within);
	// the points of a region's line within start..end and top..bottom
	void line_points_in (AutomationLine&, Temporal::timepos_t const& start, Temporal::timepos_t const& end, double top, double bottom,
	                     std::list<Selectable*>& results) const;

	/* The one place that decides which region views are realised (see
	 * RegionView::set_realised): those of a shown row within a page of
	 * the screen, across and up or down, are; those more than three pages
	 * away are let go; in between, a view stays as it is. The editor asks
	 * for every lane whenever what it shows moves (scroll, zoom, rows laid
	 * out); a view that is made or moves asks for itself. */
	void update_realised ();
	void update_realised (RegionView*);
	static void update_realised (PublicEditor&);
	/* the view of a region realised now, wherever it lies (until the lane
	 * next decides), or null */
	RegionView* find_realised_view (std::shared_ptr<VELMOR::Region const>);

	// RegionColor: every view and the lane's new views; BackgroundColor: the
	// lane's rectangle
	void apply_color (uint32_t, ColorTarget);
	void update_contents_height () override;
	void parameter_changed (std::string const&) override;
	/* every region view's coverage frame in the present layer display */
	void update_coverage_frame ();
	/* the views' canvas order by layer; views marked invalid go */
	void layer_regions ();
	/* overlaid, a region's name stops where a region above it begins to
	 * cover it, so that names of stacked regions never run into each other */
	void update_name_limits ();

	/* the recording boxes (one per capture pass) */
	struct RecordBox {
		VelmorCanvas::Rectangle* rectangle;
		// start and length in samples
		samplepos_t start;
		samplecnt_t length;
	};
	std::vector<RecordBox> const& rec_boxes () const { return rec_rects; }
	// a capture pass is recording
	bool recording_box_active () const { return rec_active; }

	/* Stacked, a region being recorded moves to a layer of its own on top
	 * once it reaches a place where it would cover a region of the top
	 * layer: setup_new_rec_layer_time finds that place when the recording's
	 * region is made, check_record_layers moves it once the capture has
	 * reached `to`. */
	void setup_new_rec_layer_time (std::shared_ptr<VELMOR::Region>);
	void check_record_layers (std::shared_ptr<VELMOR::Region>, samplepos_t to);
	samplepos_t new_rec_layer_time () const { return _new_rec_layer_time; }

	// after a view is made for a new region of the playlist, and after one goes
	sigc::signal<void, RegionView*> RegionViewAdded;
	sigc::signal<void> RegionViewRemoved;
	// the height of a layer's band changed
	sigc::signal<void> ContentsHeightChanged;

	// the layering changed: the layer count and the stacking follow (also
	// after views were taken out of the row and put back, as by a drag)
	void playlist_layered (std::weak_ptr<VELMOR::Track>);

protected:
	// makes the view of a region (wait_for_waves: shown once its waveform is
	// ready; recording: a region being recorded)
	virtual RegionView* add_region_view_internal (std::shared_ptr<VELMOR::Region>, bool wait_for_waves, bool recording = false) = 0;
	// a new recording box when a capture pass starts, and its region
	virtual void setup_rec_box () = 0;
	void color_handler () override = 0;
	// the track switched playlists: every view made again for the new one
	void playlist_switched (std::weak_ptr<VELMOR::Track>);
	// a recording box at sample_pos, `width` pixels wide
	void create_rec_box (samplepos_t sample_pos, double width);
	void update_rec_box ();
	/* Follows the capture with the region of the box being recorded. */
	virtual void update_rec_regions () {}
	// drops the recording boxes and their regions (the pass has ended)
	void cleanup_rec_box ();
	// each loop pass gets a recording box of its own
	void transport_looped ();
	/* how the region of a view lies to the screen: 0 on it or within one
	 * page, 1 within three pages, 2 further away (or its row not shown) */
	int screen_distance (RegionView const*) const;

	RouteTimeAxisView& _trackview;
	VelmorCanvas::Container* _canvas_group;
	VelmorCanvas::Rectangle* canvas_rect;
	std::list<RegionView*> _region_views;
	/* as the views were last laid out: all of them on the one layer, which */
	bool _one_layer = false;
	VELMOR::layer_t _the_layer = 0;
	// the zoom, in samples per pixel
	double _samples_per_pixel;
	sigc::connection screen_update_connection;
	std::vector<RecordBox> rec_rects;
	std::list<std::pair<std::shared_ptr<VELMOR::Region>, RegionView*>> rec_regions;
	bool rec_updating;
	bool rec_active;
	uint32_t region_color;
	uint32_t stream_base_color;
	ZELT::ScopedConnectionList playlist_connections;
	ZELT::ScopedConnection playlist_switched_connection;
	// the number of layers (the playlist's top layer + 1)
	uint32_t _layers;
	LayerDisplay _layer_display;
	double _height;
	ZELT::ScopedConnectionList rec_data_ready_connections;
	samplepos_t last_rec_data_sample;
	// where a region being recorded moves to a layer of its own (samples), or
	// the maximum for never
	samplepos_t _new_rec_layer_time;
};
