#include "zelt/event_loop.h"

#include "velmor/control/controls.h"
#include "velmor/media/audiofilesource.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/region_factory.h"
#include "velmor/media/source_factory.h"
#include "velmor/media/playlist.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "canvas/container.h"
#include "canvas/rectangle.h"

#include "config/ui_config.h"

#include "editing/regions/audio_region_view.h"
#include "editing/rows/audio_stream_view.h"
#include "editing/rows/route_time_axis_view.h"

using namespace VelmorCanvas;
using Temporal::timecnt_t;
using Temporal::timepos_t;

AudioStreamView::AudioStreamView (RouteTimeAxisView& tv)
	: StreamView (tv)
	, _amplitude_above_axis (1.0)
{
	_region_container = new Container (_canvas_group);
	_region_container->set_name ("AudioStreamView region container");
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
	undisplay_track ();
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
	std::weak_ptr<VELMOR::Region> wr (r);
	r->DropReferences.connect (*this, ZELT::invalidator (*this), [this, wr] () { remove_region_view (wr); },
	                           ZELT::EventLoop::get_event_loop_for_thread ());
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

void
AudioStreamView::setup_rec_box ()
{
	VELMOR::Session* s = _trackview.session ();
	std::shared_ptr<VELMOR::Track> t = _trackview.track ();
	if (!s || !t) {
		return;
	}
	if (s->transport_stopped_or_stopping () || (!s->transport_rolling () && s->record_status () < VELMOR::Session::Enabled)) {
		cleanup_rec_box ();
		return;
	}
	const bool rec_enabled = t->rec_enable_control () && t->rec_enable_control ()->get_value () != 0;
	if (!rec_active) {
		if (s->record_status () == VELMOR::Session::Recording && rec_enabled) {
			if (rec_rects.empty ()) {
				/* the engine makes the capture's files with its first material */
				_rec_sources.clear ();
				VELMOR::SourceFactory::SourceCreated.connect (_source_created_connection, ZELT::invalidator (*this),
				                                              [this] (std::shared_ptr<VELMOR::Source> src) { rec_source_created (src); },
				                                              ZELT::EventLoop::get_event_loop_for_thread ());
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

void
AudioStreamView::rec_source_created (std::shared_ptr<VELMOR::Source> src)
{
	if (!rec_active) {
		return;
	}
	std::shared_ptr<VELMOR::AudioFileSource> afs = std::dynamic_pointer_cast<VELMOR::AudioFileSource> (src);
	if (afs && afs->writable ()) {
		_rec_sources.push_back (afs);
	}
}

void
AudioStreamView::update_rec_regions ()
{
	/* without it, a recording shows its boxes alone */
	if (!UIConfiguration::instance ().get_show_waveforms_while_recording ()) {
		return;
	}
	std::shared_ptr<VELMOR::Track> t = _trackview.track ();
	/* Only the first box of a capture gets its region while recording: the
	 * boxes of later loop passes share its files at offsets the lane does
	 * not know until the capture ends. */
	if (!t || rec_rects.size () != 1) {
		return;
	}
	RecordBox const& box = rec_rects.front ();
	const samplecnt_t captured = t->current_capture_end () - box.start;
	if (captured <= 0) {
		return;
	}
	if (rec_regions.empty ()) {
		VELMOR::Region::SourceList sl;
		for (auto const& w : _rec_sources) {
			std::shared_ptr<VELMOR::AudioFileSource> afs = w.lock ();
			if (afs && afs->captured_for () == t->name () && afs->length ().samples () > 0) {
				sl.push_back (afs);
			}
		}
		if (sl.empty ()) {
			return;
		}
		const samplecnt_t len = std::min (captured, sl.front ()->length ().samples ());
		ZELT::PropertyList plist;
		plist.add (VELMOR::Properties::start, timepos_t (0));
		plist.add (VELMOR::Properties::length, timecnt_t (timepos_t (len), timepos_t (box.start)));
		plist.add (VELMOR::Properties::name, std::string ());
		/* a region of the lane's own, seen by nothing else (not announced) */
		std::shared_ptr<VELMOR::Region> r = VELMOR::RegionFactory::create (sl, plist, false);
		if (!r) {
			return;
		}
		/* stacked, the take starts on the bottom layer and climbs on top
		 * of what it comes to cover */
		r->set_layer (0);
		setup_new_rec_layer_time (r);
		RegionView* rv = add_region_view_internal (r, false, true);
		if (rv) {
			rec_regions.push_back (std::make_pair (r, rv));
		}
		check_record_layers (r, box.start + len);
		update_contents_height ();
		return;
	}
	std::shared_ptr<VELMOR::Region> r = rec_regions.front ().first;
	const samplecnt_t len = std::min (captured, r->source (0) ? r->source (0)->length ().samples () : captured);
	if (len > r->length_samples ()) {
		r->set_length (timecnt_t (timepos_t (len), r->position ()));
	}
	check_record_layers (r, box.start + len);
}

void
AudioStreamView::color_handler ()
{
	UIConfiguration& ui (UIConfiguration::instance ());
	const uint32_t a = ui.color_mod ("region alpha", "region alpha");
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
		if (Temporal::coverage_exclusive_ends (vr->position (), vr->nt_last (), r->position (), r->nt_last ()) == Temporal::OverlapNone) {
			continue;
		}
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
