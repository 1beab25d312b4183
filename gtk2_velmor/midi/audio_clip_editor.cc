/*
 * Shows the whole source of an audio clip as waveform lanes with the parts outside the clip
 * shaded, and turns edge positions into trims. set_region builds the lanes and zooms, or leaves
 * the zoom to canvas_allocate while the canvas has no width. Positions on the data are source
 * samples divided by _samples_per_pixel, so a zoom change updates the lanes, the shading and the
 * ruler together. For a trim, boundary_x limits the pointer's position, trim_to_boundary converts
 * it to samples, and set_start or set_end changes the region as one undoable command.
 */
#include <algorithm>
#include <cmath>

#include "zelt/stateful_diff_command.h"

#include "zedor2ezu/keyboard.h"

#include "velmor/cues/trigger.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/region_factory.h"
#include "velmor/media/source.h"
#include "velmor/session/session.h"

#include "canvas/canvas.h"
#include "canvas/container.h"
#include "canvas/rectangle.h"
#include "canvas/scroll_group.h"

#include "waveview/wave_view.h"

#include "text/i18n.h"
#include "config/ui_config.h"

#include "app/shell/keyboard.h"
#include "editing/drags/drag_manager.h"
#include "editing/drags/region_slip_contents_drag.h"
#include "app_hooks/gui_shell.h"
#include "midi/audio_clip_editor.h"
#include "midi/end_boundary_rect.h"
#include "midi/start_boundary_rect.h"

using namespace Temporal;
using VelmorCanvas::Duple;
using VelmorCanvas::Rect;
using VelmorWaveView::WaveView;

// The line pointers start out null because position_lines and unset_region test _start_line before
// using either rectangle. That one test stands for both, so build_canvas has to make the two
// together.
AudioClipEditor::AudioClipEditor (std::string const& name, bool with_transport_controls)
	: CueEditor (name, with_transport_controls)
	, _line_container (nullptr)
	, _start_line (nullptr)
	, _end_line (nullptr)
{
	load_bindings ();
	register_actions ();
	build_beat_grid_menu ();
	build_upper_toolbar ();
	build_canvas ();
	// Packed after build_canvas has packed the viewport, so the scrollbar follows the canvas in
	// the column.
	_editor_column.pack_start (*_hscrollbar, false, false);
	set_action_defaults ();
	set_grid_type (Editing::GridTypeBeat);
	set_mouse_mode (Editing::MouseContent, true);
}

void
AudioClipEditor::build_beat_grid_menu ()
{
	/* the one grid this editor keeps: offering the others would only have
	 * them refused */
	grid_type_selector.clear_items ();
	grid_type_selector.append (grid_actions[Editing::GridTypeBeat]);
	grid_type_selector.set_sizing_from_items ();
	grid_type_selector.set_text (grid_type_short_labels[Editing::GridTypeBeat]);
}

void
AudioClipEditor::grid_type_chosen (Editing::GridType gt)
{
	if (gt == Editing::GridTypeBeat) {
		EditingContext::grid_type_chosen (gt);
		return;
	}
	Glib::RefPtr<Gtk::RadioAction> chosen = grid_actions[gt];
	Glib::RefPtr<Gtk::RadioAction> beat = grid_actions[Editing::GridTypeBeat];
	// Only a chosen action that is now active is answered, by activating the beat action in its
	// place; a call for one that has just been switched off changes nothing.
	if (chosen && chosen->get_active () && beat) {
		beat->set_active (true);
	}
}

AudioClipEditor::~AudioClipEditor ()
{
	_update_connection.disconnect ();
	// A running slip drag was given pointers to this editor and to _data_group, so it is aborted
	// while both still exist and before the lanes are deleted.
	_drags->abort ();
	drop_waves ();
}

void
AudioClipEditor::build_canvas ()
{
	UIConfiguration& ui (UIConfiguration::instance ());
	_canvas->set_background_color (ui.color ("theme:bg"));
	/* a queued zoom or scroll is applied once the canvas has drawn the last */
	_canvas->PreRender.connect (sigc::mem_fun (*this, &EditingContext::pre_render));
	/* the editor's keys (undo, zoom, the tools) while its canvas has the focus */
	_canvas->set_can_focus (true);
	_canvas->add_events (Gdk::KEY_PRESS_MASK | Gdk::KEY_RELEASE_MASK);
	_canvas->signal_key_press_event ().connect ([this] (GdkEventKey* ev) { return activate_bindings (ev); }, false);
	// Returning false lets the press go on to the canvas items after the focus is taken; true
	// would stop it before the drags see it.
	_canvas->signal_button_press_event ().connect ([this] (GdkEventButton*) { _canvas->grab_focus (); return false; }, false);
	_canvas->add_events (Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
	_canvas->signal_enter_notify_event ().connect (sigc::mem_fun (*this, &AudioClipEditor::canvas_enter_leave), false);
	_canvas->signal_leave_notify_event ().connect (sigc::mem_fun (*this, &AudioClipEditor::canvas_enter_leave), false);
	VelmorCanvas::Item* root = _canvas->root ();

	_h_scroll_group = new VelmorCanvas::ScrollGroup (root, VelmorCanvas::ScrollGroup::ScrollsHorizontally);
	_h_scroll_group->set_name ("audioclip h scroll");
	_canvas->add_scroller (*_h_scroll_group);
	_data_group = new VelmorCanvas::Container (_h_scroll_group);
	_data_group->set_name ("audioclip data");
	// Moved down by the height of the ruler, so y 0 on the data is the top of the first lane.
	_data_group->set_position (Duple (0, _timebar_height));

	_data_group->Event.connect (sigc::mem_fun (*this, &AudioClipEditor::data_group_event_handler));

	_line_container = new VelmorCanvas::Container (_data_group);
	_line_container->set_name ("audio clip line container");
	_start_line = new StartBoundaryRect (_line_container);
	_start_line->set_name ("start boundary rect");
	// The outline goes on the right because the right edge of this rectangle is the clip's start;
	// the end rectangle below mirrors it with its left edge.
	_start_line->set_outline_what (VelmorCanvas::Rectangle::What (VelmorCanvas::Rectangle::RIGHT));
	_start_line->set_fill_color (ui.color_mod ("cue editor start rect fill", "cue boundary alpha"));
	_start_line->set_outline_color (ui.color ("cue editor start rect outline"));
	_start_line->set_outline_width (2.0);
	_start_line->hide ();
	_start_line->Event.connect ([this] (GdkEvent* ev) { return boundary_event (ev, *_start_line, true); });
	_end_line = new EndBoundaryRect (_line_container);
	_end_line->set_name ("end boundary rect");
	_end_line->set_outline_what (VelmorCanvas::Rectangle::What (VelmorCanvas::Rectangle::LEFT));
	_end_line->set_fill_color (ui.color_mod ("cue editor end rect fill", "cue boundary alpha"));
	_end_line->set_outline_color (ui.color ("cue editor end rect outline"));
	_end_line->set_outline_width (2.0);
	_end_line->hide ();
	_end_line->Event.connect ([this] (GdkEvent* ev) { return boundary_event (ev, *_end_line, false); });

	// A child of the root and not of the scroll group, so what is put in it stays in place when
	// the data scrolls sideways.
	_no_scroll_group = new VelmorCanvas::Container (root);
	_no_scroll_group->set_name ("audioclip no scroll");
	build_ruler_and_playhead ();

	_canvas_viewport->set_size_request (300, 150);
	_canvas_viewport->signal_size_allocate ().connect (sigc::mem_fun (*this, &AudioClipEditor::canvas_allocate));
	_editor_column.pack_start (*_canvas_viewport, true, true);
	_canvas_viewport->show_all ();
}

void
AudioClipEditor::canvas_allocate (Gtk::Allocation& a)
{
	_visible_canvas_width = _canvas_width = a.get_width ();
	_canvas_height = a.get_height ();
	layout ();
	// Catches up on the zoom that set_region put off for want of a width. The flag is cleared
	// first, so later resizes keep the user's zoom.
	if (_zoom_pending && _region) {
		_zoom_pending = false;
		show_region_view ();
	}
}

void
AudioClipEditor::layout ()
{
	_timeline_origin = 0;
	layout_ruler_and_playhead ();
	// The lanes share the height below the ruler equally: a canvas 240 high with a ruler of 40
	// leaves 200, so two lanes are 100 each, at y 0 and 100. The floor of 1 keeps heights positive
	// on a canvas smaller than the ruler.
	const double h = std::max (1.0, _canvas_height - _timebar_height);
	const double lane = _waves.empty () ? h : h / _waves.size ();
	for (size_t i = 0; i < _waves.size (); ++i) {
		_waves[i]->set_y_position (lane * i);
		_waves[i]->set_height (lane);
	}
	position_lines ();
}

bool
AudioClipEditor::canvas_enter_leave (GdkEventCrossing* ev)
{
	if (ev->detail == GDK_NOTIFY_INFERIOR) {
		return false;
	}
	if (ev->type == GDK_ENTER_NOTIFY) {
		within_track_canvas = true;
		_canvas->grab_focus ();
	} else {
		within_track_canvas = false;
		if (GUIShell::reset_focus) {
			GUIShell::reset_focus (_canvas_viewport);
		}
		// The viewport has no window until it is realized. Calling set_cursor without a cursor
		// goes back to the parent window's.
		if (_canvas_viewport && _canvas_viewport->get_window ()) {
			_canvas_viewport->get_window ()->set_cursor ();
		}
	}
	return false;
}

/* ---- the clip */

std::shared_ptr<VELMOR::AudioRegion>
AudioClipEditor::audio_region () const
{
	return std::dynamic_pointer_cast<VELMOR::AudioRegion> (_region);
}

void
AudioClipEditor::set_region (std::shared_ptr<VELMOR::Region> r)
{
	// A region of another kind is turned away before the present clip is touched; a null pointer
	// passes this test.
	if (r && !std::dynamic_pointer_cast<VELMOR::AudioRegion> (r)) {
		return;
	}
	if (r == _region) {
		return;
	}
	// The base class goes first, since make_waves reads the clip back through _region.
	CueEditor::set_region (r);
	make_waves ();
	if (_canvas_width > 1) {
		show_region_view ();
	} else {
		_zoom_pending = true;
	}
	// New lanes have no place or height until layout gives them one.
	layout ();
}

void
AudioClipEditor::unset_region ()
{
	CueEditor::unset_region ();
	drop_waves ();
	// position_lines returns early without a region and so cannot hide the shading; that is done
	// here.
	if (_start_line) {
		_start_line->hide ();
		_end_line->hide ();
	}
}

void
AudioClipEditor::drop_waves ()
{
	// The editor deletes the lanes itself. They go before _whole, the region they draw, and the
	// list is emptied so that no later zoom or layout reaches a deleted lane.
	for (WaveView* w : _waves) {
		delete w;
	}
	_waves.clear ();
	_whole.reset ();
}

void
AudioClipEditor::make_waves ()
{
	drop_waves ();
	std::shared_ptr<VELMOR::AudioRegion> ar = audio_region ();
	if (!ar || ar->n_channels () == 0) {
		return;
	}
	/* the whole source, unannounced (the session's region lists never see it) */
	ZELT::PropertyList plist;
	plist.add (VELMOR::Properties::start, timepos_t ((samplepos_t) 0));
	plist.add (VELMOR::Properties::length, timecnt_t ((samplepos_t) ar->source_length (0).samples ()));
	plist.add (VELMOR::Properties::name, ar->name ());
	plist.add (VELMOR::Properties::whole_file, true);
	// The lanes draw this region and not the clip, so that source sample 0 lies at x 0, where
	// clip_start_x and clip_end_x count from. The length of channel 0 serves for all lanes.
	_whole = std::dynamic_pointer_cast<VELMOR::AudioRegion> (VELMOR::RegionFactory::create (ar, plist, false));
	if (!_whole) {
		return;
	}
	UIConfiguration& ui (UIConfiguration::instance ());
	/* one lane per channel of the clip, also for a channel without data */
	for (uint32_t c = 0; c < ar->n_channels (); ++c) {
		WaveView* w = new WaveView (_data_group, _whole);
		w->set_name ("audio clip wave " + std::to_string (c));
		w->set_channel ((int) c);
		w->set_show_zero_line (false);
		w->set_fill_color (ui.color ("waveform fill"));
		w->set_outline_color (ui.color ("waveform outline"));
		w->set_clip_color (ui.color ("clipped waveform"));
		w->set_zero_color (ui.color ("zero line"));
		w->set_samples_per_pixel ((double) _samples_per_pixel);
		/* (its presses go on to the data group: the slip of the contents) */
		_waves.push_back (w);
	}
	// The lanes were added to _data_group after the line container and would otherwise cover the
	// shading and its handles.
	_line_container->raise_to_top ();
}

double
AudioClipEditor::clip_start_x () const
{
	// With a start of 48000, a length of 96000 and 480 samples per pixel, the clip runs from x 100
	// to x 300. Dividing by a double keeps fractions of a pixel.
	return _region ? _region->start ().samples () / (double) _samples_per_pixel : 0;
}

double
AudioClipEditor::clip_end_x () const
{
	return _region ? (_region->start ().samples () + _region->length ().samples ()) / (double) _samples_per_pixel : 0;
}

double
AudioClipEditor::source_end_x () const
{
	std::shared_ptr<VELMOR::AudioRegion> ar = audio_region ();
	return ar ? ar->source_length (0).samples () / (double) _samples_per_pixel : 0;
}

samplepos_t
AudioClipEditor::timeline_to_canvas_sample (samplepos_t s) const
{
	/* the canvas counts from the source's start */
	return _region ? s - _region->position ().samples () + _region->start ().samples () : s;
}

void
AudioClipEditor::position_lines ()
{
	if (!_region || !_start_line) {
		return;
	}
	const double h = std::max (1.0, _canvas_height - _timebar_height);
	_start_line->set (Rect (0, 0, clip_start_x (), h));
	// The end shading is at least a pixel wide, so it does not vanish when the clip runs to the
	// end of its source.
	_end_line->set (Rect (clip_end_x (), 0, std::max (clip_end_x () + 1, source_end_x ()), h));
	_start_line->show ();
	_end_line->show ();
}

void
AudioClipEditor::full_zoom ()
{
	std::shared_ptr<VELMOR::AudioRegion> ar = audio_region ();
	if (ar) {
		zoom_to_show (ar->source_length (0));
	}
}

void
AudioClipEditor::zoom_or_scroll_changed ()
{
	for (WaveView* w : _waves) {
		w->set_samples_per_pixel ((double) _samples_per_pixel);
	}
	position_lines ();
	update_ruler ();
	maybe_update ();
}

void
AudioClipEditor::region_prop_change (ZELT::PropertyChange const&)
{
	// The lanes show the whole source whatever the clip's bounds are, so only the shading has to
	// follow a change.
	position_lines ();
}

/* ---- slipping the contents */

bool
AudioClipEditor::data_group_event_handler (GdkEvent* ev)
{
	switch (ev->type) {
	case GDK_BUTTON_PRESS:
		// A press that cannot start a slip returns false and is left to other handlers. The
		// modifiers must match exactly, and a second drag cannot begin while one is active.
		if (ev->button.button != 1 || _drags->active () || !_region
		    || !Zedor2ezu::Keyboard::modifier_state_equals (ev->button.state, VelmorKeyboard::slip_contents_modifier ())) {
			return false;
		}
		_drags->set (new RegionSlipContentsDrag (*this, _data_group, this, std::list<SlipDraggable*> { this }, Temporal::AudioTime), ev);
		return true;
	case GDK_MOTION_NOTIFY:
		return _drags->active () && _drags->motion_handler (ev, false);
	case GDK_BUTTON_RELEASE:
		if (!_drags->active () || Zedor2ezu::Keyboard::is_context_menu_event (&ev->button)) {
			return false;
		}
		_drags->end_grab (ev);
		return true;
	default:
		return false;
	}
}

/* ---- trimming */

double
AudioClipEditor::boundary_x (bool start, double canvas_x, GdkEvent const*) const
{
	/* the pointer's x on the data, on the grid whatever the snap mode, within
	 * the source and off the other edge */
	double x = canvas_x - timeline_origin ();
	// Positions at or left of the source's start are not snapped; the limits below bring them in.
	if (x > 0) {
		timepos_t t ((samplepos_t) std::llround (x * samples_per_pixel ()));
		snap_to_internal (t, Temporal::RoundNearest, SnapToGrid_Scaled, true);
		x = t.samples () / (double) samples_per_pixel ();
	}
	if (start) {
		// With the clip's end at x 300, a pointer at 350 gives 299. The distance from the other
		// edge is applied last and wins over the source's limit; set_start and set_end clamp once
		// more in samples.
		return std::min (std::max (0.0, x), clip_end_x () - 1);
	}
	return std::max (std::min (source_end_x (), x), clip_start_x () + 1);
}

void
AudioClipEditor::trim_to_boundary (bool start, double x)
{
	const samplepos_t s = (samplepos_t) std::llround (x * samples_per_pixel ());
	if (start) {
		set_start (s);
	} else {
		set_end (s);
	}
}

void
AudioClipEditor::set_start (samplepos_t s)
{
	if (!_region) {
		return;
	}
	const samplepos_t start = _region->start ().samples ();
	const samplepos_t end = start + _region->length ().samples ();
	// At least one sample is left: with an end of 144000, a request for 200000 becomes 143999.
	s = std::max<samplepos_t> (0, std::min (s, end - 1));
	// An unchanged start makes no undo step; the shading is still put back on the clip's bounds.
	if (s == start) {
		position_lines ();
		return;
	}
	/* the region keeps its end on the timeline; its first sample moves */
	const samplepos_t position = _region->position ().samples () + (s - start);
	begin_reversible_command (_("trim region front"));
	// Cleared before the trim, so that the command made from the region afterwards covers this
	// trim alone.
	_region->clear_changes ();
	// trim_front takes a timeline position: for a clip at 100000 with its start moved from 48000
	// to 50000, that is 102000.
	_region->trim_front (timepos_t (position));
	add_command (new ZELT::StatefulDiffCommand (_region));
	commit_reversible_command ();
	position_lines ();
}

void
AudioClipEditor::set_end (samplepos_t s)
{
	if (!_region) {
		return;
	}
	const samplepos_t start = _region->start ().samples ();
	const samplepos_t end = start + _region->length ().samples ();
	std::shared_ptr<VELMOR::AudioRegion> ar = audio_region ();
	// set_region lets in no other kind of region, so the cast holds here. The end stays at least
	// one sample after the start and no later than the source's length.
	s = std::min<samplepos_t> (ar->source_length (0).samples (), std::max (s, start + 1));
	if (s == end) {
		position_lines ();
		return;
	}
	begin_reversible_command (_("trim region end"));
	// s is the sample after the last, hence the -1 below: at position 100000 with a start of
	// 48000, an s of 50000 makes 101999 the last sample.
	_region->clear_changes ();
	/* the new last sample on the timeline */
	_region->trim_end (timepos_t (_region->position ().samples () + (s - start) - 1));
	add_command (new ZELT::StatefulDiffCommand (_region));
	commit_reversible_command ();
	position_lines ();
}
