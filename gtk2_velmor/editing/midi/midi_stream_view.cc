/*
 * Runs the lane that holds a MIDI track's region views: it makes and lays them out, keeps the
 * visible note range in step with their notes, and shows passes while they are recorded.
 * redisplay_track rebuilds the lane from the playlist through add_region_view, reusing views whose
 * region is still there. For recording, setup_rec_box starts a region and its view, and
 * update_rec_regions then lengthens the last of them. The region list, the data note range and the
 * rec_regions list are the state these paths share.
 */
#include <algorithm>
#include <iostream>

#include "zelt/transmitter.h"
#include "zelt/event_loop.h"

#include "velmor/control/controls.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/midi_source.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/mixer/track.h"
#include "velmor/session/operations.h"
#include "velmor/session/session.h"

#include "canvas/container.h"
#include "canvas/rect_set.h"
#include "canvas/rectangle.h"

#include "text/i18n.h"
#include "config/ui_config.h"

#include "editing/midi/midi_region_view.h"
#include "editing/midi/midi_stream_view.h"
#include "editing/midi/midi_time_axis_view.h"
#include "editing/context/paste_context.h"
#include "editing/context/selection.h"
#include "editing/editor/public_editor.h"
#include "editing/context/region_selection.h"

using namespace VelmorCanvas;
using Temporal::timecnt_t;
using Temporal::timepos_t;

MidiStreamView::MidiStreamView (MidiTimeAxisView& tv)
	: StreamView (tv)
	, MidiViewBackground (_canvas_group, tv.editor ())
	, _region_container (nullptr)
	, _updates_suspended (false)
{
	UIConfiguration& ui (UIConfiguration::instance ());
	_region_container = new Container (_canvas_group);
	_region_container->set_name ("MidiStreamView region container");
	_region_container->raise_to_top ();
	// The low byte of the colour is its alpha, and dividing by 255 brings it into 0 to 1: 0x80 is
	// 128, or about 0.5.
	_region_container->set_render_with_alpha ((ui.color_mod ("region alpha", "region alpha") & 0xff) / 255.0);

	/* clicks on empty lane space act as on any track lane */
	_note_lines->Event.connect (sigc::bind (sigc::mem_fun (tv.editor (), &PublicEditor::canvas_stream_view_event), _note_lines, &tv));
	/* the note lines lie on the lane's background, below the regions */
	_note_lines->raise_to_top ();
	// Raised a second time because the note lines were just put on top of everything; in the
	// opposite order they would be drawn over the regions.
	_region_container->raise_to_top ();

	color_handler ();
	connect_property_changes ();
}

MidiStreamView::~MidiStreamView ()
{
	// Done while this object is still whole, since the region views refer to it as their
	// background.
	undisplay_track ();
}

MidiTimeAxisView&
MidiStreamView::midi_trackview () const
{
	// The unchecked cast holds because the constructor accepts no other kind of row.
	return static_cast<MidiTimeAxisView&> (_trackview);
}

double
MidiStreamView::y_position () const
{
	return _trackview.y_position ();
}

std::shared_ptr<VELMOR::MidiTrack>
MidiStreamView::midi_track () const
{
	// Empty for a bus. color_handler picks the bus colour by it, and the redisplay and recording
	// methods return early.
	return std::dynamic_pointer_cast<VELMOR::MidiTrack> (_trackview.route ());
}

VELMOR::InstrumentInfo*
MidiStreamView::instrument_info () const
{
	if (!_trackview.route ()) {
		return nullptr;
	}
	return &_trackview.route ()->instrument_info ();
}

uint8_t
MidiStreamView::get_preferred_midi_channel () const
{
	return midi_trackview ().get_preferred_midi_channel ();
}

void
MidiStreamView::set_note_highlight (uint8_t n)
{
	midi_trackview ().set_note_highlight (n);
}

void
MidiStreamView::record_layer_check (std::shared_ptr<VELMOR::Region> r, VELMOR::samplepos_t to)
{
	check_record_layers (r, to);
}

void
MidiStreamView::parameter_changed (std::string const&)
{
	/* the lane's range follows its own height, not the note-height option */
}

int
MidiStreamView::set_height (double h)
{
	/* the base's layout reaches the note rows (and the keyboard beside
	 * them) through update_contents_height */
	return StreamView::set_height (h);
}

void
MidiStreamView::update_contents_height ()
{
	StreamView::update_contents_height ();
	MidiViewBackground::update_contents_height ();
}

void
MidiStreamView::set_layer_display (LayerDisplay d)
{
	StreamView::set_layer_display (d);
	// A region's colour modifier depends on the layout: a transparent region loses its modifier
	// when the layers are stacked, so the frames must be coloured again.
	for (RegionView* rv : _region_views) {
		rv->set_frame_color ();
	}
	LayerDisplayChanged (); /* EMIT SIGNAL */
}

void
MidiStreamView::display_track (std::shared_ptr<VELMOR::Track> t)
{
	StreamView::display_track (t);
	setup_note_lines ();
	VisibleRangeChanged (); /* EMIT SIGNAL */
}

void
MidiStreamView::suspend_updates ()
{
	// A flag and not a count: after two suspends, a single resume turns updates on again.
	_updates_suspended = true;
}

void
MidiStreamView::resume_updates ()
{
	// Must be cleared first, or apply_note_range_to_children below would return without doing
	// anything.
	_updates_suspended = false;
	setup_note_lines ();
	apply_note_range_to_children ();
	_canvas_group->redraw ();
}

void
MidiStreamView::apply_note_range_to_children ()
{
	// A range set meanwhile is not lost: resume_updates calls this again, and it reads the range
	// as it stands then.
	if (_updates_suspended) {
		return;
	}
	for (RegionView* rv : _region_views) {
		if (MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (rv)) {
			mrv->apply_note_range (_lowest_visible_note, _highest_visible_note, false);
		}
	}
}

void
MidiStreamView::color_handler ()
{
	MidiViewBackground::color_handler ();
	UIConfiguration& ui (UIConfiguration::instance ());
	// The container is null until the constructor has made it.
	if (_region_container) {
		_region_container->set_render_with_alpha ((ui.color_mod ("region alpha", "region alpha") & 0xff) / 255.0);
	}
	if (midi_track ()) {
		canvas_rect->set_fill_color (ui.color_mod ("midi track base", "midi track base"));
	} else {
		canvas_rect->set_fill_color (ui.color ("midi bus base"));
	}
	/* the region views follow the theme themselves */
}

void
MidiStreamView::get_regions_with_selected_data (RegionSelection& rs)
{
	for (RegionView* rv : _region_views) {
		MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (rv);
		// What counts is notes selected inside the region, not whether the region itself is
		// selected.
		if (mrv && !mrv->selection ().empty ()) {
			rs.add (mrv);
		}
	}
}

bool
MidiStreamView::paste (timepos_t const& pos, Selection const& clipboard, PasteContext& ctx)
{
	if (_region_views.empty ()) {
		return false;
	}
	// This reorders the lane's own list, not a copy. The search below needs it in order of
	// position.
	_region_views.sort ([] (RegionView* a, RegionView* b) { return a->region ()->position () < b->region ()->position (); });
	RegionView* target = _region_views.front ();
	// The last region starting at or before pos wins: with starts at 0, 4 and 8, a paste at 5 goes
	// to the one at 4. If all start later, the first stays the target and the test below rejects
	// it.
	for (RegionView* rv : _region_views) {
		if (rv->region ()->position () <= pos) {
			target = rv;
		}
	}
	std::shared_ptr<VELMOR::Region> r = target->region ();
	// Both ends are inclusive, so a paste exactly at the region's end is accepted. In a gap after
	// the target nothing is pasted.
	if (r->position () > pos || r->end_position () < pos) {
		return false;
	}
	MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (target);
	if (!mrv) {
		return false;
	}
	return mrv->paste (pos, clipboard, ctx);
}

RegionView*
MidiStreamView::create_region_view (std::shared_ptr<VELMOR::Region> r, bool, bool recording)
{
	// Null for a region that is not MIDI. Otherwise the view comes back initialised but not yet in
	// the lane's list; add_region_view_internal puts it there.
	std::shared_ptr<VELMOR::MidiRegion> region = std::dynamic_pointer_cast<VELMOR::MidiRegion> (r);
	if (!region) {
		return nullptr;
	}
	MidiRegionView* mrv;
	if (recording) {
		mrv = new MidiRegionView (_region_container, _trackview.editor (), _trackview, region, _samples_per_pixel, region_color, true,
		                          TimeAxisViewItem::Visibility (TimeAxisViewItem::ShowFrame));
	} else {
		mrv = new MidiRegionView (_region_container, _trackview.editor (), _trackview, region, _samples_per_pixel, region_color);
	}
	mrv->init ();
	return mrv;
}

RegionView*
MidiStreamView::add_region_view_internal (std::shared_ptr<VELMOR::Region> r, bool wait_for_waves, bool recording)
{
	std::shared_ptr<VELMOR::MidiRegion> region = std::dynamic_pointer_cast<VELMOR::MidiRegion> (r);
	if (!region) {
		return nullptr;
	}
	// One view per region: a known region has its view marked valid and shown afresh, and null is
	// returned. Null therefore means that no new view was made, not that something failed.
	for (RegionView* rv : _region_views) {
		if (rv->region () == r) {
			rv->set_valid (true);
			display_region (static_cast<MidiRegionView*> (rv), false);
			return nullptr;
		}
	}
	MidiRegionView* mrv = static_cast<MidiRegionView*> (create_region_view (r, wait_for_waves, recording));
	if (!mrv) {
		return nullptr;
	}
	_region_views.push_front (mrv);
	// Each disable_display needs its enable_display, since the display counts as on only when
	// _disable_display is zero. This pair spans the one inside display_region and the change of
	// range style.
	mrv->disable_display ();
	display_region (mrv, false);
	/* imported MIDI shows the range of its own notes */
	VELMOR::Session* s = _trackview.session ();
	if (s && s->current_operations_contains (VELMOR::Operations::insert_file)) {
		set_note_visibility_range_style (MidiViewBackground::DataNoteRange);
	}

	mrv->enable_display (true);
	// The handler is kept in the region's own signal, so a shared pointer in it would keep the
	// region alive for good.
	std::weak_ptr<VELMOR::Region> wr (r);
	r->DropReferences.connect (*this, ZELT::invalidator (static_cast<StreamView&> (*this)), [this, wr] () { remove_region_view (wr); },
	                           ZELT::EventLoop::get_event_loop_for_thread ());
	RegionViewAdded (mrv); /* EMIT SIGNAL */
	return mrv;
}

void
MidiStreamView::display_region (MidiRegionView* mrv, bool)
{
	if (!mrv) {
		return;
	}
	mrv->disable_display ();
	// The height comes before the model, so that the notes are laid out for the room they will
	// have.
	mrv->set_height (child_height ());

	std::shared_ptr<VELMOR::MidiRegion> region = mrv->midi_region ();
	std::shared_ptr<VELMOR::MidiSource> source = region ? region->midi_source (0) : std::shared_ptr<VELMOR::MidiSource> ();
	// A missing source or model is only reported; control still reaches enable_display below,
	// which keeps the pair balanced.
	if (!source) {
		ZELT::error << _("attempt to display MIDI region with no source") << endmsg;
	} else if (std::shared_ptr<VELMOR::MidiModel> model = source->model ()) {
		if (!model->empty ()) {
			_data_range_changed = update_data_note_range (model->lowest_note (), model->highest_note ());
		}
		mrv->display_model (model);
	} else {
		ZELT::error << _("attempt to display MIDI region with no model") << endmsg;
	}
	mrv->enable_display (false);
}

void
MidiStreamView::update_contents_metrics (std::shared_ptr<VELMOR::Region> r)
{
	std::shared_ptr<VELMOR::MidiRegion> mr = std::dynamic_pointer_cast<VELMOR::MidiRegion> (r);
	if (!mr || !mr->midi_source (0)) {
		return;
	}
	std::shared_ptr<VELMOR::MidiModel> m = mr->midi_source (0)->model ();
	if (!m) {
		return;
	}
	// Held across both queries, so that the lowest and highest note come from the same state of
	// the model.
	auto lock = m->read_lock ();
	// The flag is only ever raised here, so over a run of regions it tells whether any of them
	// changed the range.
	if (update_data_note_range (m->lowest_note (), m->highest_note ())) {
		_data_range_changed = true;
	}
}

void
MidiStreamView::redisplay_track ()
{
	std::shared_ptr<VELMOR::MidiTrack> mt = midi_track ();
	if (!mt) {
		return;
	}
	std::shared_ptr<VELMOR::Playlist> pl = mt->playlist ();
	_data_range_changed = false;
	// The lowest note given lies above the highest, as no real pair would. The result is not
	// stored, so _data_range_changed stays false until a region's notes change the range.
	update_data_note_range (127, 0);
	if (pl) {
		for (std::shared_ptr<VELMOR::Region> const& r : pl->region_list ()) {
			/* empty regions leave the range alone */
			std::shared_ptr<VELMOR::MidiRegion> mr = std::dynamic_pointer_cast<VELMOR::MidiRegion> (r);
			if (mr && mr->midi_source (0) && mr->midi_source (0)->model () && !mr->midi_source (0)->model ()->notes ().empty ()) {
				update_contents_metrics (r);
			}
		}
	}
	// With no notes to go by, the lane shows the twelve notes from middle C (60) up to 71.
	if (!_data_range_changed) {
		update_data_note_range (60, 71);
	}
	std::vector<RegionView*> suspended;
	for (RegionView* rv : _region_views) {
		// Views are marked invalid first, and adding the playlist's regions marks again those
		// still in use. With views of A and B and a playlist of B and C, A stays invalid, B is
		// kept and C gets a new view.
		rv->set_valid (false);
		rv->disable_display ();
		suspended.push_back (rv);
	}
	if (pl) {
		for (std::shared_ptr<VELMOR::Region> const& r : pl->region_list ()) {
			add_region_view (r);
		}
	}
	layer_regions ();
	// Applied once all views are in place and before the older ones are shown again.
	apply_note_range (_data_lowest_note, _data_highest_note, false);
	// The saved pointers are only compared until one is found in the list, because a view that
	// went must not be followed.
	for (auto i = suspended.rbegin (); i != suspended.rend (); ++i) {
		/* views that lost their region went with layer_regions */
		if (std::find (_region_views.begin (), _region_views.end (), *i) != _region_views.end ()) {
			(*i)->enable_display (true);
		}
	}
}

// Brings the recording display in line with the transport: it clears it when stopped, starts a
// pass when an armed track begins to record, and halts the updates when recording ends while still
// rolling.
void
MidiStreamView::setup_rec_box ()
{
	VELMOR::Session* s = _trackview.session ();
	std::shared_ptr<VELMOR::MidiTrack> t = midi_track ();
	if (!s || !t) {
		return;
	}
	if (s->transport_stopped_or_stopping () || (!s->transport_rolling () && s->record_status () < VELMOR::Session::Enabled)) {
		cleanup_rec_box ();
		return;
	}
	// A track without a record control counts as not armed.
	const bool armed = t->rec_enable_control () && t->rec_enable_control ()->get_value () != 0;
	if (!rec_active && s->record_status () == VELMOR::Session::Recording && armed) {
		// Equal counts mean that each earlier region already has its rectangle, so a new region is
		// due. With the option off, only the rectangle further down is made.
		if (UIConfiguration::instance ().get_show_waveforms_while_recording () && rec_regions.size () == rec_rects.size ()) {
			/* a new pass: its region grows with the capture */
			rec_data_ready_connections.drop_connections ();
			std::shared_ptr<VELMOR::MidiSource> src = t->write_source (0);
			// The previous pass's view must finish its live notes before the new one begins to
			// write.
			if (!rec_regions.empty ()) {
				if (MidiRegionView* pv = dynamic_cast<MidiRegionView*> (rec_regions.back ().second)) {
					pv->end_write ();
				}
			}
			std::shared_ptr<VELMOR::MidiRegion> region;
			if (src) {
				ZELT::PropertyList plist;
				/* every pass's view starts at its file's start: the live notes
				 * are measured from the capture's start on the timeline (a loop's
				 * passes too), and a capture re-engaged after a punch-out has a
				 * file of its own */
				plist.add (VELMOR::Properties::start, timepos_t (Temporal::Beats ()));
				// One tick is just a start; update_rec_regions sets the real length as the capture
				// grows.
				plist.add (VELMOR::Properties::length, timecnt_t (Temporal::Beats::ticks (1), timepos_t (Temporal::Beats ())));
				plist.add (VELMOR::Properties::name, std::string ());
				plist.add (VELMOR::Properties::layer, (VELMOR::layer_t) 0);
				region = std::dynamic_pointer_cast<VELMOR::MidiRegion> (VELMOR::RegionFactory::create (std::static_pointer_cast<VELMOR::Source> (src), plist, false));
			}
			if (!region) {
				ZELT::error << _("failed to create MIDI region") << endmsg;
			} else {
				// Positioned before its view is made, so the view is laid out at the capture's
				// start from the beginning.
				region->set_position (timepos_t (t->current_capture_start ()));
				RegionView* rv = add_region_view_internal (region, false, true);
				if (MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (rv)) {
					mrv->begin_write ();
				}
				// The view may be null here; the later dynamic_casts then give null too, and their
				// branches are skipped.
				rec_regions.push_back (std::make_pair (std::static_pointer_cast<VELMOR::Region> (region), rv));
				/* stacked, the pass starts on the bottom layer and climbs on
				 * top of what it comes to cover (update_rec_regions) */
				setup_new_rec_layer_time (region);
			}
		}
		create_rec_box (t->current_capture_start (), 0);
		return;
	}
	// Only the periodic update stops here. The regions and rectangles of the pass are left as they
	// are.
	if (rec_active && !(s->record_status () == VELMOR::Session::Recording && armed)) {
		screen_update_connection.disconnect ();
		rec_active = false;
		rec_updating = false;
	}
}

void
MidiStreamView::update_rec_regions ()
{
	std::shared_ptr<VELMOR::MidiTrack> t = midi_track ();
	if (!t || rec_regions.empty ()) {
		return;
	}
	std::shared_ptr<VELMOR::Region> r = rec_regions.back ().first;
	samplecnt_t len = t->current_capture_end () - t->current_capture_start ();
	/* a loop's later pass reaches only as far as the transport has got in
	 * it: the capture's length holds the earlier passes too */
	if (VELMOR::Session* s = _trackview.session ()) {
		// For example, with a capture from 1000 to 9000 and the transport back at 3000 in a later
		// pass, the length is cut from 8000 to 2000.
		len = std::min (len, s->transport_sample () - t->current_capture_start ());
	}
	/* recording engaged again while rolling: the pass was set up before the
	 * engine began its capture, at the start of the one before */
	if (len > 0 && r->position ().beats () != timepos_t (t->current_capture_start ()).beats ()) {
		r->set_position (timepos_t (t->current_capture_start ()));
		// A pass that has already climbed off the bottom layer keeps its layer timing.
		if (r->layer () == 0) {
			setup_new_rec_layer_time (r);
		}
	}
	// Setting the length only when it differs spares the region a needless change on each update.
	if (len > 0 && len != r->length_samples ()) {
		r->set_length (timecnt_t (timepos_t (len), r->position ()));
	}
	if (MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (rec_regions.back ().second)) {
		// Comes after the new length, so that notes still held can reach the region's present end.
		mrv->extend_unfinished_live_notes ();
	}
	if (len > 0) {
		// The check takes a place on the timeline, not a length: a start of 48000 and a length of
		// 24000 give 72000.
		record_layer_check (r, t->current_capture_start () + len);
	}
}
