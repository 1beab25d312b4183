/*
 * Turns audio regions into region views on the canvas and shows a recording as it grows. Playlist
 * regions and recording regions both pass through add_region_view_internal, which builds the view,
 * lists it and watches the region for removal. During a recording, setup_rec_box opens a box and
 * prepares a one-sample region for the pass, the source files report new material to
 * rec_peak_range_ready, and a full round of reports lets update_rec_regions stretch the regions.
 * rec_regions and rec_rects are paired by index, one entry per pass, so a region is added only
 * when the counts fit.
 */
#include <cmath>

#include "zelt/event_loop.h"

#include "velmor/control/controls.h"
#include "velmor/media/audiofilesource.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/region_factory.h"
#include "velmor/media/disk_io.h"
#include "velmor/media/playlist.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "canvas/container.h"
#include "canvas/rectangle.h"

#include "config/ui_config.h"

#include "editing/editor/public_editor.h"
#include "editing/regions/audio_region_view.h"
#include "editing/rows/audio_stream_view.h"
#include "editing/rows/route_time_axis_view.h"

using namespace VelmorCanvas;
using Temporal::timecnt_t;
using Temporal::timepos_t;

namespace {

/* to the nearest pixel, halves away from zero */
inline double
round_away (double x)
{
	// Negative values are mirrored before flooring: -2.5 becomes -floor (3.0) = -3, where a plain
	// floor (x + 0.5) would give -2.
	return x < 0 ? -std::floor (-x + 0.5) : std::floor (x + 0.5);
}

} // namespace

AudioStreamView::AudioStreamView (RouteTimeAxisView& tv)
	: StreamView (tv)
	, _amplitude_above_axis (1.0)
{
	_region_container = new Container (_canvas_group);
	_region_container->set_name ("AudioStreamView region container");
	// Needs the container made above, because it sets the alpha on it. The base constructor could
	// not have reached this override.
	color_handler ();
	/* the waves share the height among the track's channels */
	if (std::shared_ptr<VELMOR::Track> t = _trackview.track ()) {
		t->input ()->changed.connect (_input_connection, ZELT::invalidator (*this), [this] (VELMOR::IOChange c, void*) {
			if (c.type & VELMOR::IOChange::ConfigurationChanged) {
				reload_waves ();
			}
		}, ZELT::EventLoop::get_event_loop_for_thread ());
	}
}

AudioStreamView::~AudioStreamView ()
{
	// Done here and not left to the base destructor, so that virtual calls still reach this class
	// and its members are still alive.
	undisplay_track ();
	_peak_ready_sources.clear ();
}

RegionView*
AudioStreamView::create_region_view (std::shared_ptr<VELMOR::Region> r, bool wait_for_waves, bool recording)
{
	std::shared_ptr<VELMOR::AudioRegion> region = std::dynamic_pointer_cast<VELMOR::AudioRegion> (r);
	if (!region) {
		return 0;
	}
	AudioRegionView* arv;
	if (recording) {
		arv = new AudioRegionView (_region_container, _trackview, region, _samples_per_pixel, region_color, true,
		                           TimeAxisViewItem::Visibility (TimeAxisViewItem::ShowFrame | TimeAxisViewItem::HideFrameLeft
		                                                         | TimeAxisViewItem::HideFrameRight | TimeAxisViewItem::HideFrameTB));
	} else {
		arv = new AudioRegionView (_region_container, _trackview, region, _samples_per_pixel, region_color);
	}
	/* its waves only when it lies on the screen or near it */
	arv->set_realised (screen_distance (arv) == 0);
	arv->init ();
	// A view made after a zoom change starts with the lane's present zoom, which
	// set_amplitude_above_axis keeps for this purpose.
	arv->set_amplitude_above_axis (_amplitude_above_axis);
	arv->set_height (child_height ());
	if (region->length_samples () == 1) {
		/* a recording region before its first data */
		arv->get_canvas_group ()->set_ignore_events (true);
	}
	return arv;
}

RegionView*
AudioStreamView::add_region_view_internal (std::shared_ptr<VELMOR::Region> r, bool wait_for_waves, bool recording)
{
	RegionView* rv = create_region_view (r, wait_for_waves, recording);
	if (!rv) {
		return 0;
	}
	_region_views.push_front (rv);
	// The handler is stored in the region's own signal, so it holds the region weakly; a shared
	// pointer there would keep the region alive through itself.
	std::weak_ptr<VELMOR::Region> wr (r);
	r->DropReferences.connect (*this, ZELT::invalidator (*this), [this, wr] () { remove_region_view (wr); },
	                           ZELT::EventLoop::get_event_loop_for_thread ());
	// Emitted once the view is in the list and its removal is connected, so a handler finds the
	// lane complete.
	RegionViewAdded (rv); /* EMIT SIGNAL */
	return rv;
}

void
AudioStreamView::redisplay_track ()
{
	for (RegionView* rv : _region_views) {
		rv->set_valid (false);
	}
	if (std::shared_ptr<VELMOR::Track> t = _trackview.track ()) {
		if (std::shared_ptr<VELMOR::Playlist> pl = t->playlist ()) {
			for (std::shared_ptr<VELMOR::Region> const& r : pl->region_list ()) {
				add_region_view_internal (r, true, false);
			}
		}
	}
	layer_regions ();
	update_contents_height ();
}

void
AudioStreamView::set_layer_display (LayerDisplay d)
{
	StreamView::set_layer_display (d);
	for (RegionView* rv : _region_views) {
		rv->set_frame_color ();
	}
}

/* The track's write sources and their connections for one more recording
 * region, which starts in the files where the last one's pass ended; false
 * while the files are not made yet (the engine makes them with a capture's
 * first material). */
bool
AudioStreamView::prepare_rec_region ()
{
	VELMOR::Session* s = _trackview.session ();
	std::shared_ptr<VELMOR::AudioTrack> t = std::dynamic_pointer_cast<VELMOR::AudioTrack> (_trackview.track ());
	if (!s || !t || !t->disk_writer ()) {
		return false;
	}
	VELMOR::Region::SourceList sources;
	const uint32_t nchans = t->disk_writer ()->n_channels ();
	for (uint32_t n = 0; n < nchans; ++n) {
		if (std::shared_ptr<VELMOR::AudioFileSource> src = t->write_source (n)) {
			sources.push_back (src);
		}
	}
	if (sources.empty ()) {
		return false;
	}
	// The connections of the last pass go first; otherwise a file used again would report twice
	// for each range.
	rec_data_ready_connections.drop_connections ();
	_peak_ready_sources.clear ();
	for (std::shared_ptr<VELMOR::Source> const& src : sources) {
		std::shared_ptr<VELMOR::AudioSource> as = std::dynamic_pointer_cast<VELMOR::AudioSource> (src);
		std::weak_ptr<VELMOR::Source> w (src);
		as->PeakRangeReady.connect (rec_data_ready_connections, ZELT::invalidator (*this),
		                            [this, w] (samplepos_t start, samplecnt_t cnt) { rec_peak_range_ready (start, cnt, w); },
		                            ZELT::EventLoop::get_event_loop_for_thread ());
	}
	samplepos_t start = 0;
	// The new region begins in the files where the last pass stopped. If that one started at 48000
	// and captured 24000 samples, this one starts at 72000.
	if (!rec_regions.empty ()) {
		start = rec_regions.back ().first->start_sample () + t->captured_in_pass (rec_regions.size () - 1);
	}
	ZELT::PropertyList plist;
	plist.add (VELMOR::Properties::start, timepos_t (start));
	// One sample is the mark for "no data yet": update_rec_regions makes the view when it finds
	// this length, and only then.
	plist.add (VELMOR::Properties::length, timecnt_t (1));
	plist.add (VELMOR::Properties::name, std::string ());
	plist.add (VELMOR::Properties::layer, (VELMOR::layer_t) 0);
	/* a region of the lane's own, seen by nothing else (not announced) */
	std::shared_ptr<VELMOR::Region> r = VELMOR::RegionFactory::create (sources, plist, false);
	if (!r) {
		return false;
	}
	r->set_position (timepos_t (s->transport_sample ()));
	// The view stays null until the pass has material to show.
	rec_regions.push_back (std::make_pair (r, (RegionView*) 0));
	return true;
}

// Follows the transport and record state. A stop clears the whole recording display, a start opens
// one pass, and a punch-out or disarm while rolling ends the active pass but leaves its box and
// region for late reports to complete.
void
AudioStreamView::setup_rec_box ()
{
	VELMOR::Session* s = _trackview.session ();
	std::shared_ptr<VELMOR::Track> t = _trackview.track ();
	if (!s || !t) {
		return;
	}
	if (s->transport_stopped_or_stopping () || (!s->transport_rolling () && s->record_status () < VELMOR::Session::Enabled)) {
		_rec_region_wanted = false;
		_peak_ready_sources.clear ();
		cleanup_rec_box ();
		return;
	}
	const bool rec_enabled = t->rec_enable_control () && t->rec_enable_control ()->get_value () != 0;
	if (!rec_active) {
		if (s->record_status () == VELMOR::Session::Recording && rec_enabled) {
			_rec_region_wanted = false;
			// Equal counts mean that every earlier box has its region. Adding one otherwise would
			// shift the index pairing and tie regions to the wrong passes.
			if (t->mode () == VELMOR::Normal && UIConfiguration::instance ().get_show_waveforms_while_recording ()
			    && rec_regions.size () == rec_rects.size ()) {
				/* the first pass's files come with its first material */
				_rec_region_wanted = !prepare_rec_region ();
			}
			create_rec_box (t->current_capture_start (), 0);
		}
		return;
	}
	if (!(s->record_status () == VELMOR::Session::Recording && rec_enabled)) {
		screen_update_connection.disconnect ();
		rec_active = false;
		rec_updating = false;
	}
}

// Retries what setup_rec_box could not prepare. Exactly one box more than there are regions means
// that only the current pass lacks its region; the flag stays set until prepare_rec_region
// succeeds.
void
AudioStreamView::update_rec_regions ()
{
	/* the files of the pass being recorded, once the engine has made them */
	if (_rec_region_wanted && rec_active && rec_regions.size () + 1 == rec_rects.size ()) {
		_rec_region_wanted = !prepare_rec_region ();
	}
}

void
AudioStreamView::rec_peak_range_ready (samplepos_t start, samplecnt_t cnt, std::weak_ptr<VELMOR::Source> weak_src)
{
	std::shared_ptr<VELMOR::Source> src (weak_src.lock ());
	if (!src) {
		return;
	}
	// The first report of a round sets the end outright and later ones can only raise it, so the
	// round ends with the furthest channel. Reports ending at 4096 and 3072 give 4096 in either
	// order.
	if (_peak_ready_sources.empty () || start + cnt > last_rec_data_sample) {
		last_rec_data_sample = start + cnt;
	}
	_peak_ready_sources[src] = true;
	std::shared_ptr<VELMOR::Track> t = _trackview.track ();
	// The map counts distinct files, so one channel reporting twice does not complete the round. A
	// stereo track needs both of its files before the regions move.
	if (t && t->disk_writer () && _peak_ready_sources.size () >= t->disk_writer ()->n_channels ()) {
		update_rec_regions (start, cnt);
		_peak_ready_sources.clear ();
	}
}

void
AudioStreamView::update_rec_regions (samplepos_t start, samplecnt_t cnt)
{
	/* without it, a recording shows its boxes alone */
	if (!UIConfiguration::instance ().get_show_waveforms_while_recording ()) {
		return;
	}
	std::shared_ptr<VELMOR::Track> t = _trackview.track ();
	if (!t) {
		return;
	}
	const double z = _trackview.editor ().get_current_zoom ();
	size_t n = 0;
	for (auto i = rec_regions.begin (); i != rec_regions.end (); ++i, ++n) {
		// A hidden box belongs to a pass whose region is already complete, so it is not worked on
		// again.
		if (n >= rec_rects.size () || !rec_rects[n].rectangle->visible ()) {
			continue;
		}
		std::shared_ptr<VELMOR::AudioRegion> region = std::dynamic_pointer_cast<VELMOR::AudioRegion> (i->first);
		if (!region || n >= t->capture_pass_count ()) {
			/* (a pass the engine has not begun yet) */
			continue;
		}
		const samplecnt_t origlen = region->length_samples ();
		const samplepos_t in_sources = region->start_sample ();
		const bool last = std::next (i) == rec_regions.end ();
		if (last && rec_active) {
			if (last_rec_data_sample <= in_sources) {
				continue;
			}
			// The reported end counts from the start of the file, the length from the start of the
			// pass: an end of 52800 with a pass starting at 48000 gives 4800 samples.
			const samplecnt_t nlen = last_rec_data_sample - in_sources;
			if (nlen != origlen) {
				region->suspend_property_changes ();
				// Position and length change between suspend and resume, so listeners get them
				// together. The position goes first because the length is anchored to it.
				region->set_position (timepos_t (t->capture_pass_start (n)));
				region->set_length (timecnt_t (nlen, region->position ()));
				region->resume_property_changes ();
				if (origlen == 1) {
					i->second = add_region_view_internal (region, false, true);
					setup_new_rec_layer_time (region);
				}
				// Converts the reported end from file to timeline samples. With the region at
				// 96000 and its start in the file at 48000, an end of 52800 becomes 100800.
				check_record_layers (region, region->position_sample () + (start + cnt) - in_sources);
				// The box's right edge follows the region's end in whole pixels: 100800 samples at
				// 100 samples per pixel puts it at 1008.
				rec_rects[n].rectangle->set_x1 (round_away ((region->position_sample () + region->length_samples ()) / z));
			}
		} else {
			// For a finished pass the engine's own count is the final length; the last report may
			// have stopped short of it or run past it into the next pass.
			const samplecnt_t nlen = t->captured_in_pass (n);
			if (nlen != origlen) {
				/* every channel's file (the butler writes them one after
				 * another) must hold all of the pass, or the region would be
				 * held to the shortest */
				bool held = region->n_channels () > 0;
				for (uint32_t c = 0; c < region->n_channels () && held; ++c) {
					held = region->source (c) && region->source (c)->length ().samples () >= in_sources + nlen;
				}
				if (!held) {
					/* its box stays, so that a later report gives the
					 * region the rest */
					continue;
				}
				region->suspend_property_changes ();
				region->set_position (timepos_t (t->capture_pass_start (n)));
				region->set_length (timecnt_t (nlen, region->position ()));
				region->resume_property_changes ();
				if (origlen == 1) {
					i->second = add_region_view_internal (region, false, true);
				}
				// If the region did not take the full length, the box stays visible, and so the
				// pass is tried again on a later round.
				if (region->length_samples () != nlen) {
					continue;
				}
			}
			/* the region shows the finished pass now */
			rec_rects[n].rectangle->hide ();
		}
	}
	update_contents_height ();
}

void
AudioStreamView::color_handler ()
{
	UIConfiguration& ui (UIConfiguration::instance ());
	const uint32_t a = ui.color_mod ("region alpha", "region alpha");
	// The lowest byte of the RGBA colour is its alpha: 0x80 gives 128 / 255, about 0.5. It is set
	// on the container, so the lane's background is not affected.
	_region_container->set_render_with_alpha ((a & 0xff) / 255.0);
	if (_trackview.track ()) {
		canvas_rect->set_fill_color (ui.color_mod ("audio track base", "audio track base"));
	} else {
		canvas_rect->set_fill_color (ui.color_mod ("audio bus base", "audio bus base"));
	}
}

void
AudioStreamView::show_all_fades ()
{
	for (RegionView* rv : region_views ()) {
		if (AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv)) {
			arv->reset_fade_shapes ();
		}
	}
}

void
AudioStreamView::hide_all_fades ()
{
	/* each view reads the option as it draws: hidden ones take away their
	 * fade curves and shading */
	show_all_fades ();
}

int
AudioStreamView::set_amplitude_above_axis (double a)
{
	if (a < 1.0) {
		return -1;
	}
	_amplitude_above_axis = a;
	for (RegionView* rv : region_views ()) {
		if (AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv)) {
			arv->set_amplitude_above_axis (a);
		}
	}
	return 0;
}

void
AudioStreamView::reload_waves ()
{
	for (RegionView* rv : region_views ()) {
		if (AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv)) {
			arv->reload_waves ();
		}
	}
}

std::pair<std::list<AudioRegionView*>, std::list<AudioRegionView*>>
AudioStreamView::hide_xfades_with (std::shared_ptr<VELMOR::AudioRegion> r)
{
	std::pair<std::list<AudioRegionView*>, std::list<AudioRegionView*>> hidden;
	if (!r) {
		return hidden;
	}
	for (RegionView* rv : region_views ()) {
		AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv);
		if (!arv) {
			continue;
		}
		std::shared_ptr<VELMOR::Region> vr = arv->region ();
		// The region's own view, when it is in this lane, overlaps itself and is hidden too.
		if (Temporal::coverage_exclusive_ends (vr->position (), vr->nt_last (), r->position (), r->nt_last ()) == Temporal::OverlapNone) {
			continue;
		}
		// What was shown is noted before hide_xfades changes it. A view with both crossfades shown
		// goes into both lists.
		if (arv->start_xfade_shown ()) {
			hidden.first.push_back (arv);
		}
		if (arv->end_xfade_shown ()) {
			hidden.second.push_back (arv);
		}
		arv->hide_xfades ();
	}
	return hidden;
}
