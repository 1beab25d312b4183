/*
 * Draws an audio region in its track: waveforms, fades with their handles, and one editable line
 * for the gain envelope or an effect parameter. Waves are made while the view is realised, and
 * fade items when an extent first shows or the pointer enters. Waves gather in tmp_waves, one slot
 * per channel, and are listed in waves together once every channel is ready. Until init has run,
 * create_waves, set_realised and get_fx_line make nothing. Handlers that arrive through the event
 * loop hold a weak reference to _alive and do nothing once it has expired.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <list>

#include <cairomm/surface.h>

#include "zelt/event_loop.h"

#include "zelt/memento_command.h"

#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/audiosource.h"
#include "velmor/mixer/track.h"
#include "velmor/plugins/plugin.h"
#include "velmor/plugins/region_fx_plugin.h"
#include "velmor/session/session.h"

#include "canvas/curve.h"
#include "canvas/container.h"
#include "canvas/poly_line.h"
#include "canvas/polygon.h"
#include "canvas/rectangle.h"
#include "canvas/text.h"

#include "waveview/wave_view.h"

#include "zedor2ezu/colors.h"

#include "text/i18n.h"
#include "config/ui_config.h"

#include "editing/regions/audio_region_gain_line.h"
#include "editing/regions/audio_ghost_region.h"
#include "editing/regions/audio_region_view.h"
#include "editing/automation/control_point.h"
#include "editing/midi/mergeable_line.h"
#include "editing/context/selection.h"
#include "editing/editor/public_editor.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"

using namespace VelmorCanvas;
using namespace Temporal;
using VelmorWaveView::WaveView;

namespace {

// Colours are packed as 0xRRGGBBAA, so the lowest byte is the alpha: with_alpha (0x336699ff, 0x80)
// gives 0x33669980.
inline uint32_t
with_alpha (uint32_t c, uint32_t a)
{
	return (c & 0xffffff00) | (a & 0xff);
}

/* puts `item` directly under `above` among the items of their group */
void
stack_under (Item* item, Item* above)
{
	// Places in two different groups cannot be compared, so items with different parents, or
	// without one, stay where they are.
	if (!item || !above || item == above || !item->parent () || item->parent () != above->parent ()) {
		return;
	}
	std::list<Item*> const& items = item->parent ()->items ();
	const int at = (int) std::distance (items.begin (), std::find (items.begin (), items.end (), item));
	const int over = (int) std::distance (items.begin (), std::find (items.begin (), items.end (), above));
	// The list runs from bottom to top. An item at 4 with above at 1 is lowered by 3 and takes
	// place 1, which pushes above to 2. An item at 1 with above at 4 is raised by 2 to place 3, as
	// above keeps its own place.
	if (at > over) {
		item->lower (at - over);
	} else {
		item->raise (over - at - 1);
	}
}

} // namespace

// Plugin id 0 with parameter UINT32_MAX stands for the gain envelope, so the view starts as if
// that line were the one shown. The item pointers start null, which the methods below take to mean
// not made yet.
AudioRegionView::AudioRegionView (Container* parent, RouteTimeAxisView& tv, std::shared_ptr<VELMOR::AudioRegion> r, double spp,
                                  uint32_t basic_color, bool recording, TimeAxisViewItem::Visibility vis)
	: RegionView (parent, tv, r, spp, basic_color, recording, vis)
	, pending_peak_rect (0)
	, fx_line_plugin_id (0)
	, fx_line_param (UINT32_MAX)
	, _fx_line_entered (false)
	, start_xfade_curve (0)
	, end_xfade_curve (0)
	, start_xfade_visible (false)
	, end_xfade_visible (false)
	, fade_items (0)
	, fade_in_handle (0)
	, fade_out_handle (0)
	, fade_in_trim_handle (0)
	, fade_out_trim_handle (0)
	, start_xfade_rect (0)
	, end_xfade_rect (0)
	, pointer_inside (false)
{
}

void
AudioRegionView::parameter_changed (std::string const& p)
{
	RegionView::parameter_changed (p);
	/* "show-waveforms": every channel's waveform shows or goes at once */
	if (p == "show-waveforms") {
		// Waves still waiting in tmp_waves for other channels are not touched here;
		// create_one_wave reads the setting again when the last channel is ready.
		bool const show = UIConfiguration::instance ().get_show_waveforms ();
		for (WaveView* w : waves) {
			w->set_visible (show);
		}
	}
}

AudioRegionView::~AudioRegionView ()
{
	// Set before the signal goes out: from here on peaks_ready_handler returns without making a
	// wave in a view that is being taken down.
	in_destructor = true;
	RegionViewGoingAway (this); /* EMIT SIGNAL */
	_peak_connections.drop_connections ();
	fx_plugin_connection.disconnect ();
	fx_line.reset ();
	/* the lines go with the group; their data points into feature_lines */
	feature_lines.clear ();
	for (ZELT::ScopedConnection* c : _peak_connection_ptrs) {
		delete c;
	}
	for (WaveView* w : tmp_waves) {
		if (w && std::find (waves.begin (), waves.end (), w) == waves.end ()) {
			delete w;
		}
	}
}

std::shared_ptr<VELMOR::AudioRegion>
AudioRegionView::audio_region () const
{
	// The constructor takes an AudioRegion, so the cast finds one, and most callers use the result
	// unchecked.
	return std::dynamic_pointer_cast<VELMOR::AudioRegion> (_region);
}

// Waves are laid out for the track's channels, not the region's: a mono region on a stereo track
// fills the upper half and leaves the lower one empty. The result also divides heights in
// create_one_wave, so it must not be zero there.
uint32_t
AudioRegionView::track_channels () const
{
	RouteTimeAxisView& rtv = static_cast<RouteTimeAxisView&> (trackview);
	uint32_t n = 0;
	if (std::shared_ptr<VELMOR::Track> t = rtv.track ()) {
		n = t->n_channels ().n_audio ();
	}
	/* a track without inputs still shows its regions' channels */
	return n ? n : _region->n_channels ();
}

void
AudioRegionView::init ()
{
	_initialised = true;
	if (_recording || !frame) {
		/* (what a recording view's waves come above) */
		make_pending_peak_rect ();
	}

	RegionView::init ();

	if (!_recording) {
		/* (the fade items come into it when first shown) */
		fade_items = new Container (group);
		fade_items->set_name ("fade items");
		fade_items->set_ignore_events (true);
	}
	if (_realised) {
		/* (a view far from the screen makes its line when it comes near
		 * it or when the line is asked for) */
		set_region_gain_line ();
	}
	if (frame) {
		/* the draw tool's stroke over the region finds its line here */
		frame->set_data ("linemerger", static_cast<LineMerger*> (this));
	}
	// The line belongs over the waves. Those made just below are stacked under the fade items, and
	// create_one_wave lifts the line again once the last channel is ready.
	if (fx_line) {
		fx_line->canvas_group ()->raise_to_top ();
	}

	if (_realised) {
		make_waves ();
	}
	// The height comes after the line and the waves, so that one call can size them all. The
	// width-dependent items follow, because the fade shapes need both measures.
	set_height (trackview.current_height ());
	reset_width_dependent_items (_pixel_width);
	{
		/* the background analysis of a source shows as soon as it is done */
		std::weak_ptr<int> alive (_alive);
		// The signal is handled through the event loop, perhaps after the view is gone, so the
		// handler asks the weak pointer before it touches this. A channel without a source is
		// passed over.
		std::shared_ptr<VELMOR::AudioRegion> ar = audio_region ();
		for (uint32_t n = 0; n < ar->n_channels (); ++n) {
			if (std::shared_ptr<VELMOR::AudioSource> src = ar->audio_source (n)) {
				src->TransientsAnalysed.connect (_analysis_connections, ZELT::invalidator (*this),
				                                 [this, alive] () {
					                                 if (!alive.expired ()) {
						                                 transients_changed ();
					                                 }
				                                 },
				                                 ZELT::EventLoop::get_event_loop_for_thread ());
			}
		}
	}
	// Called once directly as well, for sources whose analysis was finished before the connections
	// above were made.
	transients_changed ();
	set_colors ();
	update_envelope_visibility ();
	region_renamed ();
}

// Waves, fade curves and the line are measured by this and not by _height, so that they end above
// the name band. A view lower than NAME_HIGHLIGHT_THRESH gives them its whole height. The trim
// handles use _height and reach down into the band.
double
AudioRegionView::content_height () const
{
	if (has_name_highlight () && _height >= NAME_HIGHLIGHT_THRESH) {
		return std::max (0.0, _height - NAME_HIGHLIGHT_SIZE);
	}
	return _height;
}

Cairo::RefPtr<Cairo::Pattern>
AudioRegionView::pending_peak_pattern ()
{
	// Made once and shared by all the views' rectangles, as the hatch does not depend on the
	// region.
	static Cairo::RefPtr<Cairo::Pattern> pattern;
	if (!pattern) {
		Cairo::RefPtr<Cairo::ImageSurface> s = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, 8, 8);
		// Cairo wants a flush before its pixels are written directly and mark_dirty afterwards, or
		// it may draw from stale contents. The stride is in bytes, which is why the row address is
		// worked out on a byte pointer.
		s->flush ();
		unsigned char* data = s->get_data ();
		const int stride = s->get_stride ();
		// The halves split at 4 give a check of 4 by 4 squares: pixels (0,0) and (5,5) take the
		// lighter value, (5,0) and (0,5) the darker one.
		for (int y = 0; y < 8; ++y) {
			uint32_t* row = reinterpret_cast<uint32_t*> (data + y * stride);
			for (int x = 0; x < 8; ++x) {
				/* premultiplied black */
				row[x] = (y < 4) == (x < 4) ? 0x40000000u : 0xA0000000u;
			}
		}
		s->mark_dirty ();
		Cairo::RefPtr<Cairo::SurfacePattern> p = Cairo::SurfacePattern::create (s);
		p->set_extend (Cairo::EXTEND_REPEAT);
		pattern = p;
	}
	return pattern;
}

// A second call keeps the rectangle of the first, so callers can ask whenever they may need it. It
// is made hidden; make_waves shows it while the set of waves is incomplete.
void
AudioRegionView::make_pending_peak_rect ()
{
	if (pending_peak_rect) {
		return;
	}
	pending_peak_rect = new Rectangle (group);
	pending_peak_rect->set_name ("pending peak rectangle for " + _region->name ());
	pending_peak_rect->set_outline_color (0);
	pending_peak_rect->set_pattern (pending_peak_pattern ());
	pending_peak_rect->set_data ("regionview", this);
	pending_peak_rect->hide ();
	pending_peak_rect->set (Rect (0, 0, std::max (1.0, _width), _height));
	/* where it lies when made with the view: over the frame and the name
	 * (unless they were raised since), under the region's marks and its
	 * fade items */
	std::list<Item*> const& items = group->items ();
	auto at = std::find (items.begin (), items.end (), static_cast<Item*> (frame));
	// Without a frame among the items there is nothing to place it by, and it stays where it was
	// made.
	if (at == items.end ()) {
		return;
	}
	// Walks up over the name items directly above the frame and stops at the first other item: in
	// the order frame, name_highlight, name_text, wave, the rectangle goes right over name_text.
	Item* below = frame;
	for (++at; at != items.end () && (*at == name_highlight || *at == name_text); ++at) {
		below = *at;
	}
	stack_above (pending_peak_rect, below);
}

// The two extents and the four handles are made in one go, so fade_in_handle alone tells whether
// they exist. False means that there is no container for them and that their pointers are still
// null.
bool
AudioRegionView::make_fade_items ()
{
	if (fade_in_handle) {
		return true;
	}
	if (!fade_items) {
		/* a recording view, or one not yet initialised */
		return false;
	}
	/* the extent of each fade, filled while the fade is inactive */
	for (Rectangle** r : { &start_xfade_rect, &end_xfade_rect }) {
		*r = new Rectangle (fade_items);
		(*r)->set_name ((r == &start_xfade_rect ? "xfade start rect for " : "xfade end rect for ") + _region->name ());
		(*r)->set_outline_color (UIConfiguration::instance ().color ("crossfade line"));
		(*r)->set_outline (false);
		(*r)->set_fill (false);
		(*r)->set_ignore_events (true);
		(*r)->set_data ("regionview", this);
	}
	/* the handles: where a fade's length (top) or the region's edge under
	 * a fade (bottom) is taken; the editor tells them apart by where the
	 * pointer is */
	struct H {
		Rectangle** item;
		char const* name;
	};
	const H handles[] = { { &fade_in_handle, "fade in handle for " },
		              { &fade_out_handle, "fade out handle for " },
		              { &fade_in_trim_handle, "fade in trim handle for " },
		              { &fade_out_trim_handle, "fade out trim handle for " } };
	for (H const& h : handles) {
		*h.item = new Rectangle (fade_items);
		(*h.item)->set_name (h.name + _region->name ());
		(*h.item)->set_outline_color (0x000000ff);
		(*h.item)->set_fill_color (UIConfiguration::instance ().color ("inactive fade handle"));
		(*h.item)->set_ignore_events (true);
		(*h.item)->set_data ("regionview", this);
		(*h.item)->hide ();
	}
	/* as they would stand had they been there all along */
	setup_fade_handle_positions ();
	// The two placing methods call back into this one only while their handle is null. Both
	// handles are set by now, so the calls place the items and do not recurse.
	place_fade_in_handles ();
	place_fade_out_handles ();
	fade_active_look ();
	if (pointer_inside) {
		start_xfade_rect->set_outline (true);
		end_xfade_rect->set_outline (true);
	}
	return true;
}

void
AudioRegionView::delete_waves ()
{
	drop_waves ();
}

void
AudioRegionView::create_waves ()
{
	/* a view far from the screen makes its waves when it comes near it;
	 * one that has them keeps them */
	if (!_initialised || !_realised || !tmp_waves.empty ()) {
		return;
	}
	make_waves ();
}

void
AudioRegionView::make_waves ()
{
	const uint32_t nchans = track_channels ();
	// The slots must exist before peaks_ready is asked, because create_one_wave and
	// peaks_ready_handler index them by channel.
	tmp_waves.assign (nchans, nullptr);
	wave_ready.assign (nchans, false);
	std::shared_ptr<VELMOR::AudioRegion> ar = audio_region ();
	/* a channel the region does not have gets no wave: counted as ready
	 * before any wave comes, or the last wave would find it missing */
	for (uint32_t n = ar->n_channels (); n < nchans; ++n) {
		// On a two-channel track a mono region starts with false, true in wave_ready, so its one
		// wave completes the set.
		wave_ready[n] = true;
	}
	for (uint32_t n = 0; n < std::min (nchans, ar->n_channels ()); ++n) {
		std::shared_ptr<VELMOR::AudioSource> src = ar->audio_source (n);
		ZELT::ScopedConnection* conn = 0;
		std::weak_ptr<int> alive (_alive);
		// Either the peaks are there and the wave is made right below, or the callback brings the
		// channel number back later; n is captured by value, as the loop has moved on by then. A
		// connection handed back is kept for drop_waves to delete.
		const bool ready = src && src->peaks_ready ([this, alive, n] () {
			/* delivered through the GUI's event loop */
			if (!alive.expired ()) {
				peaks_ready_handler (n);
			}
		}, &conn, ZELT::EventLoop::get_event_loop_for_thread ());
		if (conn) {
			_peak_connection_ptrs.push_back (conn);
		}
		if (ready) {
			create_one_wave (n);
		}
	}
	// waves stays empty until the last channel is ready, so the hatch shows even if some channels
	// have their wave already.
	if (waves.empty ()) {
		make_pending_peak_rect ();
		pending_peak_rect->show ();
	}
}

void
AudioRegionView::drop_waves ()
{
	// The connections go before the slots they would fill. A callback that still arrives while
	// tmp_waves is empty is turned away by the range check in peaks_ready_handler.
	for (ZELT::ScopedConnection* c : _peak_connection_ptrs) {
		delete c;
	}
	_peak_connection_ptrs.clear ();
	// tmp_waves holds each wave that waves lists, so deleting through it frees them all and waves
	// needs only clearing. Deleting the null slot of a channel without a wave does nothing.
	for (WaveView* w : tmp_waves) {
		delete w;
	}
	tmp_waves.clear ();
	wave_ready.clear ();
	waves.clear ();
	// Ghosts have waves of their own for the same region. They go too, and create_one_wave gives
	// the ghosts new ones when the set is complete again.
	for (GhostRegion* g : ghosts) {
		if (AudioGhostRegion* ag = dynamic_cast<AudioGhostRegion*> (g)) {
			ag->drop_waves ();
		}
	}
	if (pending_peak_rect) {
		pending_peak_rect->hide ();
	}
}

void
AudioRegionView::set_realised (bool yn)
{
	if (yn == _realised) {
		return;
	}
	if (!yn && !_initialised) {
		/* made far from the screen: its name band and text come when it
		 * comes near it (or when asked for) */
		drop_name_items ();
	}
	RegionView::set_realised (yn);
	if (!_initialised) {
		/* not yet initialised: init makes the waves or not */
		return;
	}
	// Coming near the screen makes the gain line only if there is no line, so an effect line
	// chosen earlier is kept. Going away drops the waves but leaves the line and the fade items.
	if (yn) {
		make_waves ();
		if (!fx_line) {
			set_region_gain_line ();
		}
	} else {
		drop_waves ();
	}
}

void
AudioRegionView::set_amplitude_above_axis (double a)
{
	// Stored as well as applied, since create_one_wave hands it to waves made later.
	_amplitude_above_axis = a;
	for (WaveView* w : waves) {
		w->set_amplitude_above_axis (a);
	}
}

void
AudioRegionView::reload_waves ()
{
	if (!_initialised || !_realised) {
		return;
	}
	// create_waves does nothing while tmp_waves has slots, so the old waves must go first.
	drop_waves ();
	create_waves ();
}

void
AudioRegionView::hide_xfades ()
{
	for (bool start : { true, false }) {
		if (XFadeCurve* c = start ? start_xfade_curve : end_xfade_curve) {
			c->hide ();
		}
		(start ? start_xfade_visible : end_xfade_visible) = false;
	}
}

void
AudioRegionView::show_xfades ()
{
	for (bool start : { true, false }) {
		if (XFadeCurve* c = start ? start_xfade_curve : end_xfade_curve) {
			c->show ();
			(start ? start_xfade_visible : end_xfade_visible) = true;
		}
	}
}

std::shared_ptr<RegionFxLine>
AudioRegionView::get_fx_line ()
{
	// The result can still be null: before init has run, while ignore_line_change is set, or when
	// the region has no envelope.
	if (!fx_line && _initialised) {
		set_region_gain_line ();
	}
	return fx_line;
}

void
AudioRegionView::peaks_ready_handler (uint32_t which)
{
	// A callback can come late or more than once. A slot that is out of range or already holds a
	// wave is left alone, and a view no longer realised makes none.
	if (in_destructor || !_realised || which >= tmp_waves.size () || tmp_waves[which]) {
		return;
	}
	create_one_wave (which);
}

void
AudioRegionView::create_one_wave (uint32_t which)
{
	std::shared_ptr<VELMOR::AudioRegion> ar = audio_region ();
	UIConfiguration& ui (UIConfiguration::instance ());
	const uint32_t nchans = track_channels ();
	const double ht = content_height () / nchans;

	WaveView* wave = new WaveView (group, ar);
	wave->set_name ("wave view for chn " + std::to_string (which) + " of " + _region->name ());
	wave->set_channel (which);
	wave->set_y_position (ht * which);
	wave->set_height (ht);
	wave->set_samples_per_pixel (samples_per_pixel);
	wave->set_show_zero_line (true);
	WaveView::set_clip_level (ui.get_waveform_clip_level ());
	wave->set_start_shift (1.0);
	wave->set_shape ((int) ui.get_waveform_shape () == 1 ? WaveView::Rectified : WaveView::Normal);
	wave->set_logscaled ((int) ui.get_waveform_scale () == 1);
	wave->set_amplitude_above_axis (_amplitude_above_axis);
	wave->set_data ("regionview", this);
	if (!ui.get_show_waveforms ()) {
		wave->hide ();
	}
	/* under the fade handles, the line and the marks, as when the view was
	 * first made, whenever the wave comes; a recording view's over its
	 * hatch */
	if (fade_items) {
		stack_under (wave, fade_items);
	} else {
		stack_above (wave, pending_peak_rect);
	}
	tmp_waves[which] = wave;
	wave_ready[which] = true;

	// Waves that come early are hidden until wave_ready is true throughout, so a stereo region
	// does not show one channel without the other. waves is then filled in slot order, whichever
	// channel came first.
	if (std::all_of (wave_ready.begin (), wave_ready.end (), [] (bool b) { return b; })) {
		/* every channel is ready: show them all at once */
		waves.clear ();
		const bool show = UIConfiguration::instance ().get_show_waveforms ();
		for (WaveView* w : tmp_waves) {
			if (w) {
				waves.push_back (w);
				w->set_visible (show);
			}
		}
		if (pending_peak_rect) {
			pending_peak_rect->hide ();
		}
		set_waveform_colors ();
		layout_waves ();
		for (GhostRegion* g : ghosts) {
			if (AudioGhostRegion* ag = dynamic_cast<AudioGhostRegion*> (g)) {
				add_ghost_waves (*ag);
			}
		}
		// Each raise puts its item over the ones raised before, so the order of these calls is the
		// final stacking from below: line, crossfade curves, name band, name text.
		if (fx_line) {
			fx_line->canvas_group ()->raise_to_top ();
		}
		for (XFadeCurve* c : { start_xfade_curve, end_xfade_curve }) {
			if (c) {
				c->raise_to_top ();
			}
		}
		if (name_highlight) {
			name_highlight->raise_to_top ();
		}
		if (name_text) {
			name_text->raise_to_top ();
		}
		/* stacked, the stretches regions above cover are marked over the
		 * new waves, and the handles come over those marks */
		StreamView* sv = static_cast<RouteTimeAxisView&> (trackview).view ();
		if (sv && sv->layer_display () == StreamView::Stacked) {
			update_coverage_frame (StreamView::Stacked);
		}
	} else {
		wave->hide ();
	}
	/* the cue markers stay over the waveforms */
	maybe_raise_cue_markers ();
}

GhostRegion*
AudioRegionView::add_ghost (TimeAxisView& tv)
{
	RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (&trackview);
	if (!rtv) {
		return 0;
	}
	// The place on the canvas in whole pixels: 48000 samples at 256 per pixel are 187.5 and become
	// 188.
	const double unit_position = std::round (_region->position ().samples () / samples_per_pixel);
	AudioGhostRegion* ghost = new AudioGhostRegion (*this, tv, trackview, unit_position);
	// While peaks are missing the ghost starts without waves. It gets them from create_one_wave,
	// which goes through ghosts when the last channel is ready.
	if (all_peaks_ready ()) {
		add_ghost_waves (*ghost);
	}
	ghost->set_height ();
	/* (its colours are set as it is made and as each wave comes) */
	ghost->set_duration (_region->length ().samples () / samples_per_pixel);
	ghosts.push_back (ghost);
	return ghost;
}

void
AudioRegionView::add_ghost_waves (AudioGhostRegion& ghost)
{
	// Both add_ghost and create_one_wave come here, so a ghost that has its waves must not get a
	// second set.
	if (!ghost.waves ().empty ()) {
		return;
	}
	std::shared_ptr<VELMOR::AudioRegion> ar = audio_region ();
	UIConfiguration& ui (UIConfiguration::instance ());
	// The index in waves is also the channel number: the only slots left out of it are those past
	// the region's own channels, at the end.
	for (uint32_t n = 0; n < waves.size (); ++n) {
		WaveView* wave = new WaveView (ghost.group, ar);
		wave->set_name ("ghost wave for chn " + std::to_string (n) + " of " + _region->name ());
		wave->set_channel (n);
		wave->set_samples_per_pixel (samples_per_pixel);
		wave->set_show_zero_line (true);
		wave->set_start_shift (1.0);
		wave->set_shape ((int) ui.get_waveform_shape () == 1 ? WaveView::Rectified : WaveView::Normal);
		wave->set_logscaled ((int) ui.get_waveform_scale () == 1);
		wave->set_ignore_events (true);
		ghost.add_wave (wave);
	}
}

void
AudioRegionView::layout_waves ()
{
	const uint32_t nchans = std::max<uint32_t> (1, track_channels ());
	const double ht = content_height () / nchans;
	// Goes through tmp_waves, so that waves still waiting for other channels are laid out too.
	// Tops lie on whole pixels while heights stay fractional: 101 pixels for two channels give
	// heights of 50.5 and tops at 0 and 50.
	for (size_t k = 0; k < tmp_waves.size (); ++k) {
		if (WaveView* w = tmp_waves[k]) {
			w->set_height (ht);
			w->set_y_position (std::floor (ht * k));
		}
	}
}

void
AudioRegionView::set_height (double height)
{
	UIConfiguration& ui (UIConfiguration::instance ());
	uint32_t gap = ui.get_vertical_region_gap ();
	const float scale = ui.get_ui_scale ();
	// The gap grows with the interface scale and is rounded up: 1 pixel at a scale of 1.5 becomes
	// 2. A row of 60 then leaves 58 for the view, and a very low row still leaves 3.
	if (scale > 0 && gap != 0) {
		gap = (uint32_t) std::ceil (scale * gap);
	}
	height = std::max (height - gap, 3.0);
	// Compared after the gap is taken off, because _height holds the reduced value.
	if (height == _height) {
		return;
	}
	// The base call has to come first: content_height, which the steps below rely on, reads
	// _height.
	RegionView::set_height (height);
	if (pending_peak_rect) {
		pending_peak_rect->set (Rect (0, 0, std::max (1.0, _width), height));
	}
	layout_waves ();
	if (fx_line) {
		fx_line->set_height ((uint32_t) std::max (0.0, content_height () - 2));
		update_envelope_visibility ();
	}
	reset_fade_shapes ();
	setup_fade_handle_positions ();
	place_transient_lines ();
}

void
AudioRegionView::set_samples_per_pixel (double spp)
{
	// tmp_waves and not waves, so that channels waiting for the others have the right zoom when
	// they show.
	for (WaveView* w : tmp_waves) {
		if (w) {
			w->set_samples_per_pixel (spp);
		}
	}
	/* the fades follow from the new width */
	RegionView::set_samples_per_pixel (spp);
	if (fx_line) {
		/* the line rebuilds its points itself when the zoom changed */
		fx_line->set_samples_per_pixel (spp);
	}
}

void
AudioRegionView::reset_width_dependent_items (double pixel_width)
{
	RegionView::reset_width_dependent_items (pixel_width);
	if (pending_peak_rect) {
		pending_peak_rect->set_x1 (std::max (1.0, pixel_width));
	}
	/* too narrow or too low to take a handle, or fades not shown at all:
	 * the handles shown while the pointer was over the view go */
	if (pixel_width <= 20 || _height < 5 || !_region->session ().config.get_show_region_fades ()) {
		hide_fade_handles ();
	}
	reset_fade_shapes ();
	place_transient_lines ();
}

void
AudioRegionView::reset_fade_shapes ()
{
	reset_fade_in_shape ();
	reset_fade_out_shape ();
}

void
AudioRegionView::setup_fade_handle_positions ()
{
	if (!fade_in_handle) {
		return;
	}
	// Only the vertical places are set here. The upper handles stay at 0 to 10; the lower ones
	// follow the view, at 48 to 58 in one 58 high, and start at 0 in one lower than 10 pixels.
	for (Rectangle* r : { fade_in_handle, fade_out_handle }) {
		r->set_y0 (0);
		r->set_y1 (10);
	}
	for (Rectangle* r : { fade_in_trim_handle, fade_out_trim_handle }) {
		r->set_y0 (std::max (0.0, _height - 10));
		r->set_y1 (_height);
	}
}

void
AudioRegionView::place_fade_in_handles ()
{
	std::shared_ptr<VELMOR::AudioRegion> ar = audio_region ();
	/* never closer to the edge than 64 samples, so that a short fade can
	 * still be taken */
	const double pw = std::max<double> ((double) ar->fade_in_length (), 64.0) / std::max (1e-9, samples_per_pixel);
	// At 16 samples per pixel the minimum of 64 gives 4 pixels, and the extent stays hidden. A
	// fade of 4800 at 100 per pixel gives 48 and shows, with its handle from 48 to 58.
	const bool extent_shows = pw >= 5 && _region->session ().config.get_show_region_fades ();
	if (!fade_in_handle) {
		/* made once the extent shows (hidden, the items need no place) */
		if (extent_shows) {
			// make_fade_items calls this method again once the handles exist, so nothing is left
			// to place after it.
			make_fade_items ();
		}
		return;
	}
	fade_in_handle->set_x0 (pw);
	fade_in_handle->set_x1 (pw + 10);
	fade_in_trim_handle->set_x0 (0);
	fade_in_trim_handle->set_x1 (10);
	if (!extent_shows) {
		start_xfade_rect->hide ();
		return;
	}
	start_xfade_rect->set (Rect (0, 0, pw, content_height ()));
	start_xfade_rect->show ();
}

void
AudioRegionView::place_fade_out_handles ()
{
	std::shared_ptr<VELMOR::AudioRegion> ar = audio_region ();
	const double spp = std::max (1e-9, samples_per_pixel);
	const double pw = std::floor (std::round (std::max<double> ((double) ar->fade_out_length (), 64.0) / spp));
	const bool extent_shows = pw >= 5 && _region->session ().config.get_show_region_fades ();
	if (!fade_out_handle) {
		if (extent_shows) {
			make_fade_items ();
		}
		return;
	}
	// Everything is measured back from the right edge. A region of 48000 samples with a fade of
	// 4800 at 100 per pixel has m at 480 and pw at 48: the handle spans 422 to 432, the extent 432
	// to 480 and the trim handle 471 to 481.
	const double m = std::round ((double) ar->length_samples () / spp);
	const double edge = m - pw;
	fade_out_handle->set_x0 (edge - 10);
	fade_out_handle->set_x1 (edge);
	fade_out_trim_handle->set_x0 (m - 9);
	fade_out_trim_handle->set_x1 (m + 1);
	if (!extent_shows) {
		end_xfade_rect->hide ();
		return;
	}
	end_xfade_rect->set (Rect (edge, 0, edge + pw, content_height ()));
	end_xfade_rect->show ();
}

void
AudioRegionView::fade_active_look ()
{
	std::shared_ptr<VELMOR::AudioRegion> ar = audio_region ();
	const uint32_t inactive = UIConfiguration::instance ().color_mod ("inactive crossfade", "inactive crossfade");
	struct Side {
		Rectangle* rect;
		bool active;
	};
	const Side sides[] = { { start_xfade_rect, ar->fade_in_active () }, { end_xfade_rect, ar->fade_out_active () } };
	for (Side const& sd : sides) {
		// reset_fade_shape calls this for views whose fade items are not made yet, so a null
		// extent is normal.
		if (!sd.rect) {
			continue;
		}
		if (sd.active) {
			sd.rect->set_fill (false);
		} else {
			sd.rect->set_fill_color (inactive);
			sd.rect->set_fill (true);
		}
	}
}

void
AudioRegionView::entered (bool object_mode)
{
	// Set before the update below, which shows the control points by it in the modes that edit the
	// line.
	pointer_inside = true;
	update_envelope_visibility ();
	if (!object_mode) {
		hide_fade_handles ();
		return;
	}
	if (!make_fade_items ()) {
		return;
	}
	start_xfade_rect->set_outline (true);
	end_xfade_rect->set_outline (true);
	for (Rectangle* r : { fade_in_handle, fade_out_handle }) {
		r->show ();
		r->raise_to_top ();
	}
	std::shared_ptr<VELMOR::AudioRegion> ar = audio_region ();
	/* a trim handle where the edge can move: past a fade longer than the
	 * minimum, or where the region can grow that way */
	struct Trim {
		Rectangle* handle;
		int64_t fade;
		bool can_grow;
	};
	const bool front_can_move_earlier = ar->start_sample () > 0;
	// Room at the end is measured against the first channel's source: a start of 1000 and a length
	// of 5000 in a source of 8000 leave 2000 to grow.
	const bool end_can_move_later = ar->start_sample () + ar->length_samples () < ar->source_length (0).samples ();
	const Trim trims[] = { { fade_in_trim_handle, (int64_t) ar->fade_in_length (), front_can_move_earlier },
		               { fade_out_trim_handle, (int64_t) ar->fade_out_length (), end_can_move_later } };
	for (Trim const& t : trims) {
		// A locked region gets no trim handles at all. Otherwise a fade of exactly 64 samples is
		// not enough by itself, and the edge must have source material beyond it.
		if (!_region->locked () && (t.fade > 64 || t.can_grow)) {
			t.handle->show ();
			t.handle->raise_to_top ();
		} else {
			t.handle->hide ();
		}
	}
}

void
AudioRegionView::exited ()
{
	pointer_inside = false;
	// In object mode the line's look does not depend on the pointer. The update is for the other
	// modes, where the control points may have to go.
	if (!PublicEditor::instance () || PublicEditor::instance ()->current_mouse_mode () != Editing::MouseObject) {
		update_envelope_visibility ();
	}
	hide_fade_handles ();
}

void
AudioRegionView::set_entered_fade_handle (VelmorCanvas::Rectangle const* entered)
{
	if (!fade_in_handle) {
		return;
	}
	const uint32_t inactive = UIConfiguration::instance ().color ("inactive fade handle");
	// Null, or a rectangle that is none of the four, turns them all back to the inactive colour.
	for (Rectangle* r : { fade_in_handle, fade_out_handle, fade_in_trim_handle, fade_out_trim_handle }) {
		r->set_fill_color (r == entered ? get_fill_color () : inactive);
	}
}

void
AudioRegionView::hide_fade_handles ()
{
	if (!fade_in_handle) {
		/* (hidden ones stay unmade) */
		return;
	}
	for (Rectangle* r : { fade_in_handle, fade_out_handle, fade_in_trim_handle, fade_out_trim_handle }) {
		r->hide ();
	}
	start_xfade_rect->set_outline (false);
	end_xfade_rect->set_outline (false);
}

XFadeCurve*
AudioRegionView::xfade_curve (bool start)
{
	// A reference to the member, so that a new curve is stored for the next call. Curves are kept
	// once made; reset_fade_shape hides one that is not wanted.
	XFadeCurve*& c = start ? start_xfade_curve : end_xfade_curve;
	if (!c) {
		c = new XFadeCurve (group, start ? XFadeCurve::Start : XFadeCurve::End);
		c->set_name ((start ? "xfade start out line for " : "xfade end out line for ") + _region->name ());
		c->set_fill_color (UIConfiguration::instance ().color_mod ("active crossfade", "crossfade alpha"));
		c->set_outline_color (UIConfiguration::instance ().color ("crossfade line"));
		c->set_ignore_events (true);
	}
	return c;
}

void
AudioRegionView::reset_fade_in_shape ()
{
	// The handles come first: placing them may make the fade items, and the call after it then
	// works on extents that exist.
	place_fade_in_handles ();
	reset_fade_shape (true);
}

void
AudioRegionView::reset_fade_out_shape ()
{
	place_fade_out_handles ();
	reset_fade_shape (false);
}

void
AudioRegionView::show_fade_length (bool start, VELMOR::samplecnt_t length)
{
	// A negative length would make reset_fade_shape fall back to the region's own, so it is raised
	// to 0, which hides the curve. The handles and the region itself stay as they are.
	reset_fade_shape (start, std::max<VELMOR::samplecnt_t> (0, length));
}

void
AudioRegionView::reset_fade_shape (bool start, VELMOR::samplecnt_t shown_length)
{
	fade_active_look ();
	if (!fade_items) {
		/* (a recording view draws no fades) */
		return;
	}
	std::shared_ptr<VELMOR::AudioRegion> ar = audio_region ();
	const auto length = shown_length >= 0 ? shown_length : (VELMOR::samplecnt_t) (start ? ar->fade_in_length () : ar->fade_out_length ());
	const VELMOR::FadeShape shape = start ? ar->fade_in_shape () : ar->fade_out_shape ();
	XFadeCurve* const shown = start ? start_xfade_curve : end_xfade_curve;
	bool& visible = start ? start_xfade_visible : end_xfade_visible;

	/* as wide as its extent, which is at least 64 samples: hidden only
	 * where that is under 5 pixels or fades are not shown (an inactive
	 * fade keeps its curve, over its extent filled as inactive) */
	const double extent = std::max<double> ((double) length, 64.0) / std::max (1e-9, samples_per_pixel);
	const bool show = extent >= 5 && _region->session ().config.get_show_region_fades ();
	// The curve is drawn with the true length, not the extent: a fade of 10 samples at 8 per pixel
	// has an extent of 8 pixels but a curve of 1. A fade longer than the view is cut to its width.
	const double len = std::min (_width, std::round (length / samples_per_pixel));
	if (!show || len < 1) {
		if (shown) {
			shown->hide ();
		}
		visible = false;
		return;
	}
	const double h = content_height ();
	/* the fade-in begins at the region's start, the fade-out ends at its end */
	const double x0 = start ? 0 : _width - len;
	Points pts;
	Points inverse;
	// About one segment per pixel, but at least 2 and at most 32. The loop runs up to and
	// including steps, so both ends of the fade get a point.
	const int steps = std::max (2, std::min (32, (int) len));
	for (int i = 0; i <= steps; ++i) {
		const double x = x0 + len * i / steps;
		/* a fade-out falls: the gain of the rising shape read backwards */
		const double along = start ? (double) i / steps : 1.0 - (double) i / steps;
		// y grows downwards: gain 0 lies at h and gain 1 one pixel below the top. With h at 50, a
		// gain of 0.5 gives 25.5.
		const double g = VELMOR::fade_gain (shape, along);
		pts.push_back (Duple (x, h - g * (h - 1)));
		/* what the region on the other side fades with: the crossfade's other half */
		const double ig = VELMOR::inverse_fade_gain (shape, along);
		inverse.push_back (Duple (x, h - ig * (h - 1)));
	}
	XFadeCurve* c = xfade_curve (start);
	if (start) {
		c->set_inout (pts, inverse);
	} else {
		/* at the end the crossed curve comes in and the region's own goes out */
		c->set_inout (inverse, pts);
	}
	c->show ();
	visible = true;
}

VelmorCanvas::PolyLine*
AudioRegionView::gain_line_item () const
{
	return fx_line ? fx_line->line_item () : 0;
}

void
AudioRegionView::install_fx_line (std::shared_ptr<RegionFxLine> line)
{
	/* the old line goes first: its group leaves the view's */
	fx_line = line;
	// Zoom and height are set before the reset, so that the line is built for the view's present
	// size. The 2 pixels taken off match set_height.
	fx_line->set_samples_per_pixel (samples_per_pixel);
	fx_line->set_height ((uint32_t) std::max (0.0, content_height () - 2));
	fx_line->reset ();
}

void
AudioRegionView::set_region_gain_line ()
{
	if (ignore_line_change) {
		return;
	}
	std::shared_ptr<VELMOR::AudioRegion> ar = audio_region ();
	if (!ar || !ar->envelope ()) {
		return;
	}
	fx_line.reset ();
	install_fx_line (std::shared_ptr<RegionFxLine> (new AudioRegionGainLine (_region->name () + ":gain", *this, *group, ar->envelope ())));
	// An effect shown before must no longer bring back the envelope line when it goes away.
	fx_plugin_connection.disconnect ();
	shown_line_changed (ZELT::ID (0), UINT32_MAX);
}

namespace {

std::string
parameter_name (VELMOR::RegionFxPlugin& fx, std::shared_ptr<VELMOR::AutomationControl> const& c, uint32_t param)
{
	// A label on the control wins; without a control or a label the plug-in describes the
	// parameter.
	if (c && !c->desc ().label.empty ()) {
		return c->desc ().label;
	}
	return fx.describe_parameter (Noktal::Parameter (VELMOR::PluginAutomation, 0, param));
}

} // namespace

void
AudioRegionView::set_region_fx_line (std::shared_ptr<VELMOR::AutomationControl> control, std::shared_ptr<VELMOR::RegionFxPlugin> fx, uint32_t param)
{
	// Checked before the old line is dropped, so a refused call leaves the shown line as it was.
	if (!control || !fx || !control->alist ()) {
		return;
	}
	const std::string name = _region->name () + ":" + parameter_name (*fx, control, param);
	fx_line.reset ();
	install_fx_line (std::shared_ptr<RegionFxLine> (new RegionFxLine (name, *this, *group, control)));
	/* a plug-in that goes away takes the view back to the envelope */
	std::weak_ptr<int> alive (_alive);
	fx->DropReferences.connect (fx_plugin_connection, ZELT::invalidator (*this), [this, alive] () {
		if (!alive.expired ()) {
			set_region_gain_line ();
		}
	}, ZELT::EventLoop::get_event_loop_for_thread ());
	shown_line_changed (fx->id (), param);
}

void
AudioRegionView::shown_line_changed (ZELT::ID const& plugin_id, uint32_t param)
{
	// Remaking the line that is shown already sends no signal; a different plug-in or parameter
	// does. The new values are stored before the signal, so that a listener calling
	// get_region_fx_line gets them.
	const bool changed = plugin_id != fx_line_plugin_id || param != fx_line_param;
	fx_line_plugin_id = plugin_id;
	fx_line_param = param;
	set_fx_line_colors ();
	update_envelope_visibility ();
	if (changed) {
		region_line_changed (); /* EMIT SIGNAL */
	}
}

bool
AudioRegionView::set_region_fx_line (uint32_t plugin_index, uint32_t param)
{
	if (ignore_line_change) {
		return false;
	}
	std::shared_ptr<VELMOR::RegionFxPlugin> fx;
	uint32_t n = 0;
	// The count goes up for plug-ins that are gone as well, so the index is the place in the
	// region's own list. An index past the end leaves fx null, and the call returns false.
	_region->foreach_plugin ([&] (std::weak_ptr<VELMOR::RegionFxPlugin> w) {
		if (n++ == plugin_index) {
			fx = w.lock ();
		}
	});
	std::shared_ptr<VELMOR::AutomationControl> c = fx ? fx->plugin_control (param) : std::shared_ptr<VELMOR::AutomationControl> ();
	if (!c) {
		return false;
	}
	set_region_fx_line (c, fx, param);
	return true;
}

bool
AudioRegionView::set_region_fx_line (std::weak_ptr<ZELT::Controllable> wc)
{
	if (ignore_line_change) {
		return false;
	}
	std::shared_ptr<VELMOR::AutomationControl> ac = std::dynamic_pointer_cast<VELMOR::AutomationControl> (wc.lock ());
	if (!ac) {
		return false;
	}
	// The effects are gathered first and held by shared pointers, so the search and the change of
	// line run after foreach_plugin has returned.
	std::vector<std::shared_ptr<VELMOR::RegionFxPlugin>> fxs;
	_region->foreach_plugin ([&fxs] (std::weak_ptr<VELMOR::RegionFxPlugin> w) {
		if (std::shared_ptr<VELMOR::RegionFxPlugin> fx = w.lock ()) {
			fxs.push_back (fx);
		}
	});
	for (std::shared_ptr<VELMOR::RegionFxPlugin> const& fx : fxs) {
		std::shared_ptr<VELMOR::Plugin> p = fx->plugin (0);
		if (!p) {
			continue;
		}
		for (uint32_t i = 0; i < p->parameter_count (); ++i) {
			// Outputs and parameters that are not controls are skipped but still counted, since i
			// is the parameter number passed to plugin_control.
			if (!p->parameter_is_control (i) || !p->parameter_is_input (i)) {
				continue;
			}
			if (fx->plugin_control (i) == ac) {
				set_region_fx_line (ac, fx, i);
				return true;
			}
		}
	}
	return false;
}

bool
AudioRegionView::get_region_fx_line (ZELT::ID& plugin_id, uint32_t& param) const
{
	// Both values are written even when the answer is false; for the envelope line they are id 0
	// and UINT32_MAX.
	plugin_id = fx_line_plugin_id;
	param = fx_line_param;
	return fx_line_param != UINT32_MAX && fx_line_plugin_id != ZELT::ID (0);
}

void
AudioRegionView::set_fx_line_colors ()
{
	if (!fx_line) {
		return;
	}
	/* through the line, by name: the line recolours itself at a new theme
	 * by the name it was given last (an inactive envelope's line keeps its
	 * modifier's whole look, not only its fill's alpha) */
	const bool inactive = !_fx_line_entered && dynamic_cast<AudioRegionGainLine*> (fx_line.get ()) && !audio_region ()->envelope_active ();
	fx_line->set_sensitive_line_color (inactive ? UIConfiguration::instance ().color_mod ("gain line inactive", "gain line inactive") : 0);
	// The order of the tests decides: the entered look wins over the others, an effect line has no
	// inactive look, and whether the envelope is active counts only for the gain line.
	if (_fx_line_entered) {
		fx_line->set_line_color ("entered gain line");
	} else if (!dynamic_cast<AudioRegionGainLine*> (fx_line.get ())) {
		fx_line->set_line_color ("region automation line");
	} else if (!inactive) {
		fx_line->set_line_color ("gain line");
	} else {
		fx_line->set_line_color ("gain line inactive", "gain line inactive");
	}
}

void
AudioRegionView::set_fx_line_entered (bool yn)
{
	if (yn == _fx_line_entered) {
		return;
	}
	_fx_line_entered = yn;
	set_fx_line_colors ();
}

void
AudioRegionView::envelope_active_changed ()
{
	set_fx_line_colors ();
	update_envelope_visibility ();
}

void
AudioRegionView::temporarily_hide_envelope ()
{
	if (fx_line) {
		fx_line->hide ();
	}
}

void
AudioRegionView::unhide_envelope ()
{
	// Not a plain show: the mouse mode or the settings may have changed meanwhile, and the line
	// may have to stay hidden.
	update_envelope_visibility ();
}

void
AudioRegionView::update_envelope_visibility ()
{
	if (!fx_line) {
		return;
	}
	// Without an editor instance the mode counts as object mode.
	const Editing::MouseMode mode = PublicEditor::instance () ? PublicEditor::instance ()->current_mouse_mode () : Editing::MouseObject;
	// Only these two modes let the line's group take events, and there the control points come and
	// go with the pointer. Range mode, or the setting to show region gain, draws the line without
	// points and without events.
	if (mode == Editing::MouseDraw || mode == Editing::MouseContent) {
		fx_line->add_visibility (AutomationLine::Line);
		if (pointer_inside) {
			fx_line->add_visibility (AutomationLine::ControlPoints);
		} else {
			fx_line->remove_visibility (AutomationLine::ControlPoints);
		}
		fx_line->canvas_group ()->raise_to_top ();
		fx_line->canvas_group ()->set_ignore_events (false);
	} else if (UIConfiguration::instance ().get_show_region_gain () || mode == Editing::MouseRange) {
		fx_line->add_visibility (AutomationLine::Line);
		fx_line->remove_visibility (AutomationLine::ControlPoints);
		fx_line->canvas_group ()->raise_to_top ();
		fx_line->canvas_group ()->set_ignore_events (true);
	} else {
		fx_line->set_visibility (0);
		fx_line->canvas_group ()->set_ignore_events (true);
	}
}

void
AudioRegionView::add_gain_point_event (VelmorCanvas::Item* item, GdkEvent* ev, bool with_guard_points)
{
	if (!fx_line || !item || !ev) {
		return;
	}
	std::shared_ptr<VELMOR::AutomationList> list = fx_line->the_list ();
	if (!list) {
		return;
	}
	double ex = 0, ey = 0;
	gdk_event_get_coords (ev, &ex, &ey);
	const VelmorCanvas::Duple m = item->window_to_item (VelmorCanvas::Duple (ex, ey));
	// A position left of the region counts as its first sample.
	const double mx = std::max (0.0, m.x);
	double value;
	if (UIConfiguration::instance ().get_new_automation_points_on_lane ()) {
		/* a point on the curve as it is: the line does not change */
		std::shared_lock<std::shared_mutex> lm (list->lock ());
		value = list->unlocked_eval (Temporal::timepos_t ((samplepos_t) std::floor (mx * samples_per_pixel)));
	} else {
		const double y = 1.0 - m.y / std::max (1u, fx_line->height ());
		value = fx_line->view_to_model_fraction (std::max (0.0, std::min (1.0, y)));
	}
	update_envelope_visibility ();

	PublicEditor& ed = trackview.editor ();
	const samplepos_t rpos = _region->position_sample ();
	Temporal::timepos_t where ((samplepos_t) (rpos + (samplepos_t) std::trunc (mx * ed.get_current_zoom ())));
	// Snapping works in session time, so the region's position is added before it and taken off
	// after. With the region at 48000, a click 100 pixels in at a zoom of 256 is at 73600 and, if
	// nothing snaps, comes back as offset 25600.
	ed.snap_to_with_modifier (where, ev);
	const samplecnt_t offset = where.samples () - rpos;
	// Snapping can carry the point out of the region; the call then ends before the list is
	// changed or an undo step begun. An offset equal to the length is still allowed.
	if (offset < 0 || offset > _region->length_samples ()) {
		return;
	}
	// Must be taken ahead of editor_add, which changes the list. It is freed here if the list
	// refuses the point, and otherwise goes into the undo command together with the state after.
	XMLNode& before = list->get_state ();
	if (!list->editor_add (Temporal::timepos_t (offset), value, with_guard_points)) {
		delete &before;
		return;
	}
	XMLNode& after = list->get_state ();
	VELMOR::Session& s = _region->session ();
	s.begin_reversible_command (_("add gain control point"));
	// Called after the step is begun, so that the activation of an inactive envelope is undone
	// together with the new point.
	fx_line->enable_automation ();
	s.add_command (fx_line->memento_command (&before, &after));
	/* the new point becomes the selection */
	fx_line->reset ();
	// The new point is found again by its time, among the control points as they stand after the
	// reset. Points at other times, guard points included, are not selected.
	std::vector<ControlPoint*> added;
	for (uint32_t i = 0; i < fx_line->npoints (); ++i) {
		ControlPoint* cp = fx_line->nth (i);
		if (cp && cp->model () && cp->model ()->when.samples () == offset) {
			added.push_back (cp);
		}
	}
	Selection& sel = ed.get_selection ();
	sel.clear_points ();
	if (!added.empty ()) {
		sel.add (added);
	}
	s.commit_reversible_command ();
	s.set_dirty ();
}

uint32_t
AudioRegionView::get_fill_color () const
{
	UIConfiguration& ui (UIConfiguration::instance ());
	uint32_t c;
	// Selection is tested before recording. A recording view that is not selected returns its
	// colour at once, without the changes for dragging and transparency below.
	if (selected ()) {
		c = ui.color ("selected region base");
	} else if (_recording) {
		return ui.color ("recording rect");
	} else if (ui.get_color_regions_using_track_color ()) {
		c = fill_color;
	} else {
		/* the item's own fill colour name, as every row item has it */
		c = ui.color ("time axis view item base");
	}
	// Dragging goes before transparency, so a muted region shows the dragging look while it is
	// moved.
	if (_dragging) {
		return ui.color_mod (c, "dragging region");
	}
	StreamView* sv = static_cast<RouteTimeAxisView&> (trackview).view ();
	const bool stacked = sv && sv->layer_display () == StreamView::Stacked;
	// A muted region looks transparent in either layer display, one that is merely not opaque only
	// when the layers are not stacked.
	if (_region->muted () || (!_region->opaque () && !stacked)) {
		return ui.color_mod (c, "transparent region base");
	}
	return c;
}

void
AudioRegionView::set_frame_color ()
{
	if (!frame) {
		return;
	}
	RegionView::set_frame_color ();
	set_waveform_colors ();
}

void
AudioRegionView::set_colors ()
{
	RegionView::set_colors ();
	set_fx_line_colors ();
	for (XFadeCurve* c : { start_xfade_curve, end_xfade_curve }) {
		if (c) {
			c->set_fill_color (UIConfiguration::instance ().color_mod ("active crossfade", "crossfade alpha"));
			c->set_outline_color (UIConfiguration::instance ().color ("crossfade line"));
		}
	}
	set_waveform_colors ();
}

void
AudioRegionView::set_waveform_colors ()
{
	UIConfiguration& ui (UIConfiguration::instance ());
	const uint32_t clip = ui.color ("clipped waveform");
	const uint32_t zero = ui.color ("zero line");
	uint32_t fill = ui.color_mod ("waveform fill", "waveform alpha");
	uint32_t outline = ui.color ("waveform outline");

	StreamView* sv = static_cast<RouteTimeAxisView&> (trackview).view ();
	const bool stacked = sv && sv->layer_display () == StreamView::Stacked;
	if (_dragging) {
		fill = with_alpha (fill, 0xc0);
		outline = with_alpha (outline, 0xc0);
	} else if (selected ()) {
		outline = with_alpha (ui.color ("selected waveform outline"), 0xc0);
		fill = with_alpha (ui.color ("selected waveform fill"), 0xc0);
	} else if (_region->muted ()) {
		const uint32_t covered = ui.color ("covered region");
		const uint32_t own = fill_color;
		auto mix = [] (uint32_t a, uint32_t b, int shift) {
			const double ca = (a >> shift) & 0xff;
			const double cb = (b >> shift) & 0xff;
			return (uint32_t) std::nearbyint (0.7 * ca + 0.3 * cb) << shift;
		};
		// Each colour byte is 70 percent of the covered colour and 30 percent of the view's own:
		// 0x80 and 0x40 give 108.8, rounded to 0x6d. The alpha is not mixed but fixed at 0x40.
		fill = mix (covered, own, 24) | mix (covered, own, 16) | mix (covered, own, 8) | 0x40;
		outline = with_alpha (outline, 0x40);
	} else if (_region->opaque () || stacked) {
		/* the theme's own fill and outline */
	} else {
		/* a transparent region lets the layers below show through */
		fill = with_alpha (ui.color ("waveform fill"), 0x80);
		outline = with_alpha (outline, 0x80);
	}
	// Comes last and replaces whatever the cases above chose.
	if (_recording) {
		outline = ui.color ("recording waveform outline");
		fill = ui.color ("recording waveform fill");
	}
	for (WaveView* w : tmp_waves) {
		if (w) {
			w->set_fill_color (fill);
			w->set_outline_color (outline);
			w->set_clip_color (clip);
			w->set_zero_color (zero);
		}
	}
}

std::string
AudioRegionView::make_name () const
{
	std::string str = RegionView::make_name ();
	/* a file of another rate, played unconverted */
	if (audio_region ()->speed_mismatch ((float) _region->session ().sample_rate ())) {
		str = "*" + str;
	}
	const double g = audio_region ()->scale_amplitude ();
	if (g != 1.0) {
		char buf[32];
		// The logarithm takes the absolute value, so the sign is shown by a mark instead: 0.5 adds
		// (-6.0dB) to the name, and -0.5 adds the same with Ø inside the bracket. A gain of
		// practically 0 is set to minus infinity without taking its logarithm.
		const double db = std::fabs (g) < 1e-15 ? -INFINITY : 20.0 * std::log10 (std::fabs (g));
		snprintf (buf, sizeof (buf), " (%.1fdB%s)", db, g < 0 ? " \u00D8" : "");
		str += buf;
	}
	return str;
}

void
AudioRegionView::region_changed (ZELT::PropertyChange const& what)
{
	RegionView::region_changed (what);
	if (what.contains (VELMOR::Properties::scale_amplitude)) {
		for (WaveView* w : waves) {
			w->gain_changed ();
		}
		// The name shows the gain in dB, so it has to be made anew as well.
		region_renamed ();
	}
	if (what.contains (VELMOR::Properties::fade_in) || what.contains (VELMOR::Properties::fade_in_active)) {
		reset_fade_in_shape ();
	}
	if (what.contains (VELMOR::Properties::fade_out) || what.contains (VELMOR::Properties::fade_out_active)) {
		reset_fade_out_shape ();
	}
	if (what.contains (VELMOR::Properties::envelope_active)) {
		envelope_active_changed ();
	}
	if (what.contains (VELMOR::Properties::valid_transients)) {
		transients_changed ();
	}
	if (what.contains (VELMOR::Properties::region_fx_changed) && fx_line_param != UINT32_MAX) {
		/* the shown effect left the region (it may be gone before its
		 * own announcement arrives) */
		bool still_there = false;
		// Effects are matched by id, so one that only moved within the list keeps its line. A weak
		// pointer that has expired counts as gone.
		_region->foreach_plugin ([this, &still_there] (std::weak_ptr<VELMOR::RegionFxPlugin> w) {
			std::shared_ptr<VELMOR::RegionFxPlugin> fx = w.lock ();
			still_there = still_there || (fx && fx->id () == fx_line_plugin_id);
		});
		if (!still_there) {
			set_region_gain_line ();
		}
	}
}

void
AudioRegionView::region_resized (ZELT::PropertyChange const& what)
{
	RegionView::region_resized (what);
	if (what.contains (VELMOR::Properties::start) || what.contains (VELMOR::Properties::length)) {
		// Waves still waiting for other channels follow the new bounds too, hence tmp_waves.
		for (WaveView* w : tmp_waves) {
			if (w) {
				w->region_resized ();
			}
		}
		/* the ghosts' waves on the automation rows draw the same samples */
		for (GhostRegion* g : ghosts) {
			if (AudioGhostRegion* ag = dynamic_cast<AudioGhostRegion*> (g)) {
				for (WaveView* w : ag->waves ()) {
					w->region_resized ();
				}
			}
		}
		place_transient_lines ();
	}
}

void
AudioRegionView::drag_end ()
{
	RegionView::drag_end ();
	// Visible handles mean that the pointer was over the view. The drag may have changed which
	// edges can still move, so entered chooses the trim handles again, or hides the handles if the
	// mode is no longer object mode.
	if (fade_in_handle && fade_in_handle->visible ()) {
		entered (PublicEditor::instance () && PublicEditor::instance ()->current_mouse_mode () == Editing::MouseObject);
	}
}

void
AudioRegionView::update_coverage_frame (StreamView::LayerDisplay d)
{
	RegionView::update_coverage_frame (d);
	if (d != StreamView::Stacked || !fade_items) {
		return;
	}
	/* the frames are made over everything the view holds: the handles'
	 * container goes over them, each handle at its top */
	fade_items->raise_to_top ();
	// Raising the container moves it within the view's group, while raising a handle moves it
	// within the container, over the fade extents. The handles are null until make_fade_items has
	// run.
	for (Rectangle* r : { fade_in_handle, fade_out_handle, fade_in_trim_handle, fade_out_trim_handle }) {
		if (r) {
			r->raise_to_top ();
		}
	}
}

void
AudioRegionView::region_muted ()
{
	RegionView::region_muted ();
	set_waveform_colors ();
}

void
AudioRegionView::color_handler ()
{
	/* the line's colour comes with the view's */
	set_colors ();
	update_envelope_visibility ();
}

void
AudioRegionView::redisplay (bool)
{
	/* nothing: every region change reaches the waves, fades and line
	 * through its own handler, and a change of several properties must
	 * not rebuild the line again at its end */
}

MergeableLine*
AudioRegionView::make_merger ()
{
	if (!fx_line) {
		return 0;
	}
	std::shared_ptr<VELMOR::Region> r = _region;
	// The line counts time from the region's start, the stroke comes in session time. With the
	// region at 1000 and 500 long, 1200 becomes 200, 900 becomes 0 and 2000 becomes 500. The
	// lambda holds the region and not the view, so it does not depend on the view staying alive.
	return new MergeableLine (fx_line, std::shared_ptr<VELMOR::AutomationControl> (), [r] (timepos_t const& t) {
		const samplepos_t off = t.samples () - r->position_sample ();
		return timepos_t (std::max<samplepos_t> (0, std::min<samplepos_t> (off, r->length_samples ())));
	});
}
