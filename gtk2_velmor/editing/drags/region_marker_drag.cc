/*
 * Slides a canvas marker along its region and changes the region's own cue marker only at the
 * release. The constructor copies the cue marker that belongs to the canvas item; if there is
 * none, _valid stays false and the gesture changes nothing. _model keeps the marker as it was at
 * the press, since the release uses it to tell the region which marker to move or rename, while
 * _dragged follows the pointer.
 */
#include <gtkmm/entry.h>
#include <gtkmm/stock.h>

#include "velmor/media/region.h"

#include "text/i18n.h"
#include "windows/velmor_dialog.h"
#include "config/ui_config.h"

#include "canvas/container.h"

#include "editing/drags/drag_manager.h"
#include "editing/editor/editor.h"
#include "editing/drags/region_marker_drag.h"
#include "editing/regions/region_view.h"
#include "editing/markers/velmor_marker.h"

using namespace Temporal;

std::function<bool (std::string&)> RegionMarkerDrag::rename_answer;

RegionMarkerDrag::RegionMarkerDrag (Editor& e, RegionView* rv, VelmorCanvas::Item* i)
	: EditorDrag (e, i, rv->region ()->position ().time_domain (), e.get_trackview_group (), true)
	, _region_view (rv)
	, _marker (i ? static_cast<VelmorMarker*> (i->get_data ("marker")) : 0)
	, _model ("", timepos_t ())
	, _dragged ("", timepos_t ())
	, _valid (false)
{
	if (_marker && rv->find_model_cue_marker (_marker, _model)) {
		_dragged = _model;
		_valid = true;
	}
}

timepos_t
RegionMarkerDrag::relative_start () const
{
	// Both values count from the start of the source: a region starting at 100 with a cue at 130
	// gives 30.
	return timepos_t (_region_view->region ()->start ().distance (_model.position ()));
}

void
RegionMarkerDrag::setup_pointer_offset ()
{
	/* from where the marker is on the timeline to where the pointer took it */
	const timepos_t on_timeline = _region_view->region ()->position () + timecnt_t (relative_start ());
	// With that marker 30 into a region at 1000, it lies at 1030, and a grab at 1032 gives an
	// offset of 2.
	_pointer_offset = on_timeline.distance (_unsnapped_grab_time);
}

void
RegionMarkerDrag::start_grab (GdkEvent* e, Gdk::Cursor* c)
{
	Drag::start_grab (e, c);
	if (!_valid) {
		return;
	}
	show_verbose_cursor_time (relative_start ());
	setup_snap_delta (_region_view->region ()->position () + timecnt_t (relative_start ()));
}

void
RegionMarkerDrag::motion (GdkEvent* e, bool)
{
	if (!_valid) {
		return;
	}
	std::shared_ptr<VELMOR::Region> r = _region_view->region ();
	const timepos_t p = adjusted_current_time (e, true);
	// The end itself is outside: a region at 1000 that ends at 1050 takes 1000 but not 1050.
	if (p < r->position () || !(p < r->end_position ())) {
		/* outside the region: the marker stays where it last was inside */
		return;
	}
	const timepos_t rel (r->position ().distance (p));
	// This position counts from the region's start, whereas the one in _model counts from the
	// start of the source.
	_dragged = VELMOR::CueMarker (_model.text (), rel);
	_marker->set_position (rel);
	show_verbose_cursor_time (rel);
}

void
RegionMarkerDrag::finished (GdkEvent*, bool movement_occurred)
{
	if (!_valid) {
		return;
	}
	if (movement_occurred) {
		/* (the region's markers are drawn anew: the canvas marker goes) */
		_region_view->region ()->move_cue_marker (_model, _dragged.position ());
		return;
	}
	// Reached only without movement, so a double click that turns into a drag moves the marker and
	// asks for no name.
	if (_double_click) {
		rename ();
	}
}

void
RegionMarkerDrag::rename ()
{
	std::string text = _model.text ();
	bool ok;
	// When set, the function stands in for the dialog: it edits the text in place and returns
	// false to cancel.
	if (rename_answer) {
		ok = rename_answer (text);
	} else {
		VelmorDialog d (_("Edit Cue Marker Name"), true, false);
		Gtk::Entry entry;
		entry.set_text (text);
		entry.select_region (0, -1);
		// Enter in the entry then gives the default response, which is OK.
		entry.set_activates_default (true);
		d.get_vbox ()->pack_start (entry, true, false, 0);
		entry.show ();
		d.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
		d.add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);
		d.set_default_response (Gtk::RESPONSE_OK);
		d.set_position (UIConfiguration::instance ().get_default_window_position ());
		ok = d.run () == Gtk::RESPONSE_OK;
		text = entry.get_text ();
	}
	// An empty name counts as a cancel, and the marker keeps its old one.
	if (!ok || text.empty ()) {
		return;
	}
	std::shared_ptr<VELMOR::Region> r = _region_view->region ();
	_region_view->drop_cue_marker (_marker);
	// The canvas marker has just been dropped; clearing the pointer keeps aborted from using it.
	_marker = 0;
	VELMOR::CueMarker cm = _model;
	r->rename_cue_marker (cm, text);
}

void
RegionMarkerDrag::aborted (bool)
{
	// Motion moved only the canvas marker, so putting that back is enough.
	if (_valid && _marker) {
		_marker->set_position (relative_start ());
	}
}
