#pragma once

#include <vector>

/* The view of a region on its row: the displayed name with its marks
 * (beat time, lock, mute, effects), the sync mark, the reactions to the
 * region's property changes, trims and moves, and the ghosts of the region
 * in other lanes. Concrete views (audio, MIDI) derive from it and emit
 * RegionViewGoingAway when they die. GUI thread only. Owned by its lane
 * (`StreamView`); it owns its canvas items, its ghosts and its region
 * editor window, and shares the region with the playlist. */

#include <list>
#include <memory>

#include "zelt/properties.h"
#include "zelt/signals.h"

#include "velmor/media/source.h"

#include "editing/regions/time_axis_view_item.h"
#include "editing/rows/stream_view.h"

namespace VELMOR {
class Region;
}

namespace VelmorCanvas {
class Arrow;
class Item;
class Line;
class Polygon;
class Rectangle;
class Text;
}

class GhostRegion;
class RouteTimeAxisView;
class RegionEditorWindow;
class VelmorMarker;

/* Never made itself. The region's property changes reach it in the GUI
 * thread, queued through its event loop. */
class RegionView : public TimeAxisViewItem
{
public:
	RegionView (VelmorCanvas::Container* parent, TimeAxisView& time_view, std::shared_ptr<VELMOR::Region> region,
	            double samples_per_pixel, uint32_t base_color, bool recording = false,
	            TimeAxisViewItem::Visibility = TimeAxisViewItem::Visibility (ShowFrame | ShowNameHighlight | ShowNameText));
	~RegionView () override;

	/* called once, after construction, by whoever made the view: canvas
	 * data, width, colours, name and the region's signals (an audio view's
	 * waves come as their peaks are ready, whoever made it) */
	virtual void init ();

	std::shared_ptr<VELMOR::Region> region () const { return _region; }
	std::shared_ptr<VELMOR::Region> slip_region () const override { return _region; }
	/* a mark for the lane's redisplay: views left invalid go */
	bool is_valid () const { return valid; }
	void set_valid (bool yn) { valid = yn; }
	/* an insensitive view takes nothing of the mouse: its events go on to
	 * the row under it, and the pointer over it enters no region */
	void set_sensitive (bool yn) { _sensitive = yn; }
	bool sensitive () const { return _sensitive; }

	virtual void set_height (double) override;
	void set_samples_per_pixel (double) override;
	virtual std::string make_name () const;
	/* the name shown or not, as "show-region-name" says */
	virtual void update_visibility ();

	/* moves the items (and the ghosts) to a position; the region itself
	 * does not move */
	bool set_position (Temporal::timepos_t const&, void* src, double* delta = 0) override;
	/* moves the items by pixels during a drag; not past the canvas start,
	 * not at all for a locked region */
	void move (double dx, double dy);
	/* trims the region itself (not for a locked one); no_overlap trims the
	 * neighbour that touched or overlapped the old edge to meet the new
	 * one. False when nothing changed. */
	bool trim_front (Temporal::timepos_t const& new_start, bool no_overlap);
	bool trim_end (Temporal::timepos_t const& new_end, bool no_overlap);
	/* a trim of the front begins and ends (the audio view hides its fades
	 * while the start moves) */
	virtual void trim_front_starting () {}
	virtual void trim_front_ending () {}
	/* the region's property changes, held during a trim drag, go out */
	void thaw_after_trim ();
	/* slides the region's material under it (the region stays where it is) */
	void move_contents (Temporal::timecnt_t const& distance);

	/* the region's lock the other way round */
	void lock_toggle ();
	/* a canvas callback for a lock mark: a button release toggles the lock */
	static bool _lock_toggle (VelmorCanvas::Item*, GdkEvent*, void* region_view);

	/* a ghost of this view in another row (null where the kind of view
	 * draws none); kept here and deleted with the view */
	virtual GhostRegion* add_ghost (TimeAxisView&) { return 0; }
	void remove_ghost_in (TimeAxisView&);
	/* forgets a ghost that goes by itself */
	void remove_ghost (GhostRegion*);
	std::list<GhostRegion*> const& get_ghosts () const { return ghosts; }

	/* Realised, a view draws all of its content; unrealised, it keeps its
	 * frame, marks and everything edits and the selection need, but not
	 * its costly drawing (the name's layout, an audio view's waveforms),
	 * which comes when it is realised again. Its lane decides
	 * which views are realised (StreamView::update_realised); views start
	 * realised. */
	virtual void set_realised (bool);
	bool realised () const { return _realised; }

	/* nested holds on redrawing while many changes come (recording, a
	 * lane's redisplay, a change of several region properties); the last
	 * enable redraws the contents, only their layout when `view_only` */
	void disable_display () { ++_disable_display; }
	void enable_display (bool view_only);
	virtual void redisplay (bool) {}
	/* the map shown now has other tempos: a view of material in beat time
	 * moves to its region's audio time and length */
	virtual void tempo_map_changed ();

	/* selected, the region is also marked selected for solo */
	void set_selected (bool) override;

	void lower_to_bottom ();
	void raise_to_top ();

	/* Opens (creating it at first) the window with the region's properties. */
	void show_region_editor ();
	RegionEditorWindow* region_editor_window () const { return _editor_window; }

	/* the triangle and the line at the region's sync point, made at the
	 * first sync point that is not the region's start */
	VelmorCanvas::Polygon* sync_mark_item () const { return sync_mark; }
	VelmorCanvas::Line* sync_line_item () const { return sync_line; }

	/* the item's height less its name band, where there is one */
	double height_above_name () const;

	/* Stacked, the stretches where regions above hide this one; in the
	 * other displays nothing. */
	virtual void update_coverage_frame (StreamView::LayerDisplay);
	void clear_coverage_frame ();
	std::list<VelmorCanvas::Rectangle*> const& coverage_frame () const { return _coverage_frame; }

	/* The strip-silence preview over the region: one rectangle per silent
	 * stretch (timeline samples, first and last) and a text with their
	 * count and the shortest silent and audible stretches. */
	void set_silent_frames (std::vector<std::pair<Temporal::samplepos_t, Temporal::samplepos_t>> const&, double threshold);
	void drop_silent_frames ();
	void hide_silent_frames ();
	std::list<VelmorCanvas::Rectangle*> const& silent_frames () const { return _silent_frames; }
	VelmorCanvas::Text const* silence_text () const { return _silence_text; }
	/* the value and the unit a length of samples is told in ("msecs", "secs", "minutes") */
	static std::pair<float, std::string> silence_length_text (Temporal::samplecnt_t, Temporal::samplecnt_t sample_rate);

	/* Every region view's going away: selections and editors drop it. */
	static ZELT::Signal<void (RegionView*)> RegionViewGoingAway;

	/* The cue markers of the region (kept by its source) drawn over it, each
	 * at its distance from the region's start in the source, while
	 * "show-region-cue-markers" is on; a marker whose text and place are
	 * unchanged is kept, only moved (region_view_cue_markers.cc). */
	void update_cue_markers ();
	/* the markers over whatever was drawn since (the waveforms) */
	void maybe_raise_cue_markers ();
	bool find_model_cue_marker (VelmorMarker*, VELMOR::CueMarker&) const;
	/* takes the canvas marker away (the region's markers are drawn anew when they change) */
	void drop_cue_marker (VelmorMarker*);
	std::vector<std::pair<VelmorMarker*, VELMOR::CueMarker>> const& cue_markers () const { return _cue_markers; }
	/* an event on one of the canvas markers; true when handled */
	sigc::signal<bool, GdkEvent*, VelmorMarker*> CueMarkerEvent;

	/* An arrow at the top of the region for every xrun captured while it
	 * was recorded, at its position in the source; shown while
	 * "show-region-xrun-markers" is on and the xrun lies inside the region
	 * (region_view_xrun_markers.cc). */
	void update_xrun_markers ();
	std::list<std::pair<Temporal::samplepos_t, VelmorCanvas::Arrow*>> const& xrun_markers () const { return _xrun_markers; }

	/* the region changed in `what`; also called by a drag that holds back
	 * the region's own notifications while the view follows it */
	virtual void region_changed (ZELT::PropertyChange const&);

protected:
	/* the name band, made again, finds its view */
	void name_items_made () override;
	/* the marks that follow an option: xrun arrows, cue markers */
	void parameter_changed (std::string const&) override;
	virtual void region_resized (ZELT::PropertyChange const&);
	virtual void region_muted ();
	void region_locked ();
	void region_opacity ();
	virtual void region_renamed ();
	void region_sync_changed ();
	void set_sync_mark_color ();
	void set_colors () override;
	/* the theme's colours changed */
	virtual void color_handler ();

	std::shared_ptr<VELMOR::Region> _region;
	bool _realised = true;
	/* the name changed while not realised: it is laid out when realised */
	bool _name_pending = false;
	VelmorCanvas::Polygon* sync_mark;
	VelmorCanvas::Line* sync_line;
	std::list<GhostRegion*> ghosts;
	bool valid;
	bool _sensitive = true;
	bool in_destructor;
	int _disable_display;
	bool _pending_redisplay;
	double _pixel_width;
	ZELT::ScopedConnectionList _region_connections;
	std::vector<std::pair<VelmorMarker*, VELMOR::CueMarker>> _cue_markers;
	/* the source whose cue markers this view follows (shared watch, see
	 * region_view_cue_markers.cc); only a key, never followed */
	VELMOR::Source const* _cue_source = nullptr;
	bool _cue_markers_visible = false;
	void clear_cue_markers ();
	void stop_following_cue_markers ();
	/* at the zoom shown now */
	void reposition_cue_markers ();
	/* a cue marker's line reaches down to the name bar */
	double cue_line_height () const;
	std::shared_ptr<int> _alive;
	RegionEditorWindow* _editor_window;
	std::list<VelmorCanvas::Rectangle*> _coverage_frame;
	std::list<VelmorCanvas::Rectangle*> _silent_frames;
	VelmorCanvas::Text* _silence_text = nullptr;
	/* made once, by init; only moved, shown and hidden afterwards */
	void build_xrun_markers ();
	void move_xrun_markers ();
	void clear_xrun_markers ();
	std::list<std::pair<Temporal::samplepos_t, VelmorCanvas::Arrow*>> _xrun_markers;
	bool _xrun_markers_visible = false;
};
