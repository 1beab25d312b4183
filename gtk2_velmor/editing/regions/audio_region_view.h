#pragma once

/* The view of an audio region: one waveform per channel of the track (all
 * shown at once when every channel's peaks are ready, a hatched box until
 * then), the fade-in and fade-out shapes, one editable line (the gain
 * envelope, or a parameter of one of the region's effects), colours by
 * selection, mute and opacity, and the gain in the name. */

#include <list>
#include <memory>
#include <vector>

#include <cairomm/pattern.h>

#include "zelt/id.h"
#include "zelt/signals.h"

#include "editing/drags/line_merger.h"
#include "editing/regions/region_view.h"

namespace VELMOR {
class AudioRegion;
class AutomationControl;
class RegionFxPlugin;
}
namespace ZELT {
class Controllable;
}
class RegionFxLine;

namespace VelmorCanvas {
class Line;
class PolyLine;
class Polygon;
class Rectangle;
class XFadeCurve;
}

namespace VelmorWaveView {
class WaveView;
}

class RouteTimeAxisView;

class Selection;
struct PasteContext;

/* Made by the audio row's stream view for each region of the playlist (and
 * by a region drag for its copies), owned by that stream view. */
class AudioRegionView : public RegionView, public LineMerger
{
public:
	AudioRegionView (VelmorCanvas::Container* parent, RouteTimeAxisView& tv, std::shared_ptr<VELMOR::AudioRegion>,
	                 double samples_per_pixel, uint32_t base_color, bool recording = false,
	                 TimeAxisViewItem::Visibility = TimeAxisViewItem::Visibility (ShowFrame | ShowNameHighlight | ShowNameText));
	~AudioRegionView () override;

	void init () override;

	/* what fills the rectangle shown while a channel's peaks are missing:
	 * a repeating checkerboard of 4-pixel squares, black at two alphas
	 * (made once, shared by every view) */
	static Cairo::RefPtr<Cairo::Pattern> pending_peak_pattern ();

	std::shared_ptr<VELMOR::AudioRegion> audio_region () const;

	void set_height (double) override;
	void set_samples_per_pixel (double) override;
	/* the region's waveforms on another row (automation rows) */
	GhostRegion* add_ghost (TimeAxisView&) override;
	void reset_width_dependent_items (double pixel_width) override;
	uint32_t get_fill_color () const override;
	void set_colors () override;
	void set_frame_color () override;
	std::string make_name () const override;

	void set_waveform_colors ();
	void update_envelope_visibility ();

	/* The waves taken down before the peak files are rebuilt, and made
	 * again after it (they wait for the new peaks). Both leave a view that
	 * is not realised without waves. */
	void delete_waves ();
	void create_waves ();

	/* the waves are made while realised and let go while not */
	void set_realised (bool) override;

	/* the shown waves, one per channel (empty until every channel's peaks
	 * are ready, and while the view is not realised) */
	std::vector<VelmorWaveView::WaveView*> const& waveviews () const { return waves; }
	bool all_peaks_ready () const { return !waves.empty (); }
	/* the shown line's drawing */
	VelmorCanvas::PolyLine* gain_line_item () const;

	/* The one line the view shows: the gain envelope (an
	 * AudioRegionGainLine) or a parameter of a region effect. Each switch
	 * makes a new line. */
	/* the line shown over the region (its gain envelope unless an effect's
	 * parameter was chosen): made when the view first comes on or near the
	 * screen, or here when something asks for it first */
	std::shared_ptr<RegionFxLine> get_fx_line ();
	/* A line drawn by hand over the region goes into the shown line, its
	 * times made relative to the region's start. */
	MergeableLine* make_merger () override;
	void set_region_gain_line ();
	void set_region_fx_line (std::shared_ptr<VELMOR::AutomationControl>, std::shared_ptr<VELMOR::RegionFxPlugin>, uint32_t param);
	/* by the effect's place among the region's effects and its parameter
	 * number; false (no change) when there is none such */
	bool set_region_fx_line (uint32_t plugin_index, uint32_t param);
	/* by a control of one of the region's effects */
	bool set_region_fx_line (std::weak_ptr<ZELT::Controllable>);
	/* true while an effect's line is shown, with its effect and parameter */
	bool get_region_fx_line (ZELT::ID& plugin_id, uint32_t& param) const;
	/* while set, the line choices above do nothing (a menu being refilled) */
	bool ignore_line_change = false;
	/* the line now shows another effect parameter, or the envelope again */
	ZELT::Signal<void ()> region_line_changed;

	void set_fx_line_colors ();
	/* the pointer is over the line with the draw tool: its hover colour */
	void set_fx_line_entered (bool);
	bool fx_line_entered () const { return _fx_line_entered; }
	void envelope_active_changed ();
	/* trims hide the line while they move */
	void temporarily_hide_envelope ();
	void unhide_envelope ();
	/* a click that adds a gain point (item: the line's group) */
	void add_gain_point_event (VelmorCanvas::Item*, GdkEvent*, bool with_guard_points);
	/* the crossfade drawing at each end: the fade's curve and the curve of
	 * what it crosses (made when first drawn) */
	VelmorCanvas::XFadeCurve* start_xfade_curve_item () const { return start_xfade_curve; }
	VelmorCanvas::XFadeCurve* end_xfade_curve_item () const { return end_xfade_curve; }
	/* each fade's other half, the gain of what the fade crosses */

	/* the content height: the view's height less its name band */
	double content_height () const;

	/* The pointer came onto or left the view: the fade and trim handles
	 * show in the object tool only (`object_mode`). */
	void entered (bool object_mode);
	void exited ();
	/* a drag of the view ended: handles that show follow the region's new
	 * state (its fades, what its edges can trim) */
	void drag_end () override;
	/* stacked, the fade and trim handles come over the covered stretches */
	void update_coverage_frame (StreamView::LayerDisplay) override;
	/* Handles at the top (fade length) and bottom (trim) of each side, and
	 * the extent of each fade, filled while that fade is inactive: made
	 * when first shown (the pointer on the view in the object tool, a fade
	 * wide enough to show its extent) or asked for here; null in a
	 * recording view. */
	VelmorCanvas::Rectangle* fade_in_handle_item () { return make_fade_items () ? fade_in_handle : nullptr; }
	VelmorCanvas::Rectangle* fade_out_handle_item () { return make_fade_items () ? fade_out_handle : nullptr; }
	VelmorCanvas::Rectangle* fade_in_trim_handle_item () { return make_fade_items () ? fade_in_trim_handle : nullptr; }
	VelmorCanvas::Rectangle* fade_out_trim_handle_item () { return make_fade_items () ? fade_out_trim_handle : nullptr; }
	VelmorCanvas::Rectangle* start_xfade_rect_item () { return make_fade_items () ? start_xfade_rect : nullptr; }
	VelmorCanvas::Rectangle* end_xfade_rect_item () { return make_fade_items () ? end_xfade_rect : nullptr; }
	/* whether the items above are made yet */
	bool fade_items_made () const { return fade_in_handle != nullptr; }

	void redisplay (bool) override;

	/* The transient lines (audio_region_view_transients.cc): one per
	 * transient of the region, placed at its x from the region's start and
	 * shown while it lies inside the region. Each line carries the data
	 * "regionview" (this view) and "position" (a float: its x). */
	struct FeatureLine {
		VELMOR::samplepos_t position; /* on the timeline */
		VelmorCanvas::Line* line;
		float x;
	};
	void transients_changed ();
	/* remove the transient of that line; false when it is none of ours */
	bool remove_transient (VelmorCanvas::Item const* line);
	std::list<FeatureLine> const& transient_lines () const { return feature_lines; }
	/* moves the transient of that line to x (pixels from the region's
	 * start), one undo step. The line is named itself, never found by its
	 * place: two lines a pixel apart are never confused. False when it is
	 * none of ours or the region refused; the lines are placed again from
	 * the region's transients either way. */
	bool update_transient (VelmorCanvas::Item const* line, float new_x);
	/* the shown transient line within `slop` pixels of x, or null */
	VelmorCanvas::Line* transient_line_at (double x, double slop) const;
	/* The pointer is over this fade handle (or none): it takes the region's
	 * colour, the others their inactive one. */
	void set_entered_fade_handle (VelmorCanvas::Rectangle const*);
	/* The pointer is over this transient line (or none): it is drawn red,
	 * the others in the zero-line colour. */
	void set_entered_transient (VelmorCanvas::Line const*);

	/* The cut buffer's one automation list into the line shown (the gain envelope or an effect parameter)
	 * at `pos` (later for a repeated paste), cut at the region's end; the
	 * change goes into the caller's undo step. False unless the buffer
	 * holds exactly one list. */
	bool paste (Temporal::timepos_t const& pos, Selection const&, PasteContext&);
	/* the fades drawn again: shown or hidden by the session's option */
	void reset_fade_shapes ();
	/* the fade-in's (`start`) or fade-out's curve drawn `length` samples
	 * long, not as the region has it (a trim that keeps the fade's far end
	 * shows the fade it will leave) */
	void show_fade_length (bool start, VELMOR::samplecnt_t length);
	/* the waveforms' vertical zoom (1.0: full scale fills the height),
	 * for the waves shown and those still to come */
	void set_amplitude_above_axis (double);
	double amplitude_above_axis () const { return _amplitude_above_axis; }
	std::vector<VelmorWaveView::WaveView*> const& wave_views () const { return waves; }
	/* the waveforms made again (the track's channel count changed); a view
	 * off the screen makes them when it comes near it */
	void reload_waves ();
	/* the crossfade curves of both ends hidden or shown again; whether
	 * each end's was last shown */
	void hide_xfades ();
	void show_xfades ();
	bool start_xfade_shown () const { return start_xfade_visible; }
	bool end_xfade_shown () const { return end_xfade_visible; }

protected:
	void region_changed (ZELT::PropertyChange const&) override;
	void region_resized (ZELT::PropertyChange const&) override;
	void region_muted () override;
	void color_handler () override;
	/* the base's, and the waveforms shown or hidden at once */
	void parameter_changed (std::string const&) override;

private:
	/* the ghost's own wave views, once every channel's peaks are ready */
	void add_ghost_waves (class AudioGhostRegion&);
	void place_transient_lines ();
	void make_waves ();
	void drop_waves ();
	void create_one_wave (uint32_t which);
	void peaks_ready_handler (uint32_t which);
	void reset_fade_in_shape ();
	void reset_fade_out_shape ();
	/* the fade-in's (`start`) or fade-out's curve and its crossed half
	 * drawn again from the region's fade (or `length` samples long when
	 * that is not negative), or hidden */
	void reset_fade_shape (bool start, VELMOR::samplecnt_t length = -1);
	void setup_fade_handle_positions ();
	void place_fade_in_handles ();
	void place_fade_out_handles ();
	/* the fade and trim handles hidden, the crossfade bands unframed */
	void hide_fade_handles ();
	void fade_active_look ();
	void layout_waves ();
	uint32_t track_channels () const;

	std::vector<VelmorWaveView::WaveView*> waves;
	std::vector<VelmorWaveView::WaveView*> tmp_waves;
	std::vector<bool> wave_ready;
	/* shown while a channel's peaks are still being made (made the first
	 * time it shows, but with a recording view) */
	VelmorCanvas::Rectangle* pending_peak_rect;
	void make_pending_peak_rect ();
	/* init has begun */
	bool _initialised = false;
	std::shared_ptr<RegionFxLine> fx_line;
	ZELT::ID fx_line_plugin_id;
	uint32_t fx_line_param;
	bool _fx_line_entered;
	ZELT::ScopedConnection fx_plugin_connection;
	void install_fx_line (std::shared_ptr<RegionFxLine>);
	/* the line just installed shows `param` of the effect `plugin_id`
	 * (none and UINT32_MAX: the envelope) */
	void shown_line_changed (ZELT::ID const& plugin_id, uint32_t param);
	double _amplitude_above_axis = 1.0;
	VelmorCanvas::XFadeCurve* start_xfade_curve;
	VelmorCanvas::XFadeCurve* end_xfade_curve;
	bool start_xfade_visible;
	bool end_xfade_visible;
	/* the crossfade curve of one end, made on its first drawing */
	VelmorCanvas::XFadeCurve* xfade_curve (bool start);
	/* Where the fade items lie among the view's items (above the region's
	 * own marks, under its waves and line), made with the view; the items
	 * themselves come into it on their first use (a view of a large
	 * session would otherwise hold six hidden rectangles). */
	VelmorCanvas::Container* fade_items;
	/* makes the fade items if not yet made; false in a recording view */
	bool make_fade_items ();
	VelmorCanvas::Rectangle* fade_in_handle;
	VelmorCanvas::Rectangle* fade_out_handle;
	VelmorCanvas::Rectangle* fade_in_trim_handle;
	VelmorCanvas::Rectangle* fade_out_trim_handle;
	VelmorCanvas::Rectangle* start_xfade_rect;
	VelmorCanvas::Rectangle* end_xfade_rect;
	bool pointer_inside;
	ZELT::ScopedConnectionList _peak_connections;
	/* the sources' background analyses */
	ZELT::ScopedConnectionList _analysis_connections;
	std::vector<ZELT::ScopedConnection*> _peak_connection_ptrs;
	std::list<FeatureLine> feature_lines;
};
