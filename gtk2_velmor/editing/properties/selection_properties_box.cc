#include "editing/properties/selection_properties_box.h"

#include <algorithm>
#include <set>
#include <vector>

#include "velmor/media/region.h"
#include "velmor/media/midi_region.h"
#include "velmor/mixer/route.h"
#include "velmor/cues/trigger.h"
#include "velmor/cues/trigger_reference.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "editing/properties/audio_region_editor.h"
#include "editing/regions/audio_region_view.h"
#include "editing/midi/midi_region_view.h"
#include "editing/automation/automation_line.h"
#include "editing/automation/control_point.h"
#include "editing/editor/public_editor.h"
#include "editing/regions/region_fx_line.h"
#include "editing/properties/region_fx_properties_box.h"
#include "editing/properties/route_properties_box.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"
#include "midi/pianoroll.h"
#include "pages/cues/slot_properties_box.h"
#include "transport/time_info_box.h"

#include "zelt/compose.h"

namespace {

/* a pane shown or hidden, where the box has it */
void
set_shown (Gtk::Widget* pane, bool yn)
{
	if (pane) {
		pane->set_visible (yn);
	}
}

} // namespace

SelectionPropertiesBox::SelectionPropertiesBox (DispositionMask mask)
	: Gtk::HBox (false, 0)
	, _time_info_box (nullptr)
	, _route_box (nullptr)
	, _slot_box (nullptr)
	, _region_box (false, 4)
	, _region_editor (nullptr)
	, _region_fx_box (nullptr)
	, _pianoroll (nullptr)
	, _disposition (mask)
{
	init ();

	/* the time clocks and the slot pane only in a box that shows them (the
	 * editor's and the mixer's have neither: not made at their start) */
	if (mask & ShowTimeInfo) {
		_time_info_box = new TimeInfoBox (X_("EditorTimeInfo"), true);
		pack_start (*_time_info_box, false, false, 0);
	}
	/* the route as a console strip in the editor and below the mixer's
	 * strips; beside the cue page's slots its plug-ins only */
	_route_box = new RoutePropertiesBox ((mask & ShowSlot) == 0);
	pack_start (*_route_box, true, true, 0);
	if (mask & ShowSlot) {
		_slot_box = new SlotPropertiesBox ();
		pack_start (*_slot_box, true, true, 0);
	}
	pack_start (_region_box, true, true, 0);

	/* each pane is shown by the selection, never by a show-all */
	for (Gtk::Widget* pane : { (Gtk::Widget*) _time_info_box, (Gtk::Widget*) _route_box, (Gtk::Widget*) _slot_box }) {
		if (pane) {
			pane->set_no_show_all ();
			pane->hide ();
		}
	}
	_region_box.set_no_show_all ();
	_region_box.set_spacing (4);
}

SelectionPropertiesBox::~SelectionPropertiesBox ()
{
	for (sigc::connection& c : _selection_connections) {
		c.disconnect ();
	}
	_region_going_away_connection.disconnect ();
	delete_region_editor ();
	delete _time_info_box;
	delete _route_box;
	delete _slot_box;
}

void
SelectionPropertiesBox::init ()
{
	PublicEditor* pe = PublicEditor::instance ();
	if (!pe) {
		return;
	}
	Selection& s = pe->get_selection ();
	sigc::signal<void>* signals[] = { &s.TracksChanged, &s.RegionsChanged, &s.TimeChanged,   &s.LinesChanged,   &s.PlaylistsChanged,
		                          &s.PointsChanged, &s.MarkersChanged, &s.MidiNotesChanged, &s.TriggersChanged };
	for (size_t n = 0; n < 9; ++n) {
		_selection_connections[n] = signals[n]->connect (sigc::mem_fun (*this, &SelectionPropertiesBox::selection_changed));
	}
}

void
SelectionPropertiesBox::set_session (VELMOR::Session* s)
{
	SessionHandlePtr::set_session (s);
	if (!s) {
		return;
	}
	if (_time_info_box) {
		_time_info_box->set_session (s);
	}
	_route_box->set_session (s);
	if (_slot_box) {
		_slot_box->set_session (s);
	}
	/* the master bus until a selection says otherwise; a box not shown yet
	 * builds its strip when it first shows */
	if (get_mapped ()) {
		_route_box->set_route (s->master_out (), false);
	}
	selection_changed ();
}

void
SelectionPropertiesBox::on_map ()
{
	Gtk::HBox::on_map ();
	if (_session && !_route_box->route ()) {
		/* a view of the session changes nothing in it: one clean before
		 * the strip was built stays clean */
		const bool was_clean = !_session->dirty ();
		_route_box->set_route (_session->master_out (), false);
		if (was_clean) {
			_session->set_clean ();
		}
	}
	selection_changed ();
}

void
SelectionPropertiesBox::on_unmap ()
{
	Gtk::HBox::on_unmap ();
	/* no longer mapped: the panes go, and the region editor with them */
	selection_changed ();
}

std::shared_ptr<VELMOR::Route>
SelectionPropertiesBox::route () const
{
	return _route_box ? _route_box->route () : std::shared_ptr<VELMOR::Route> ();
}

void
SelectionPropertiesBox::delete_region_editor ()
{
	if (_region_editor) {
		if (_region_editor->get_parent () == &_region_box) {
			_region_box.remove (*_region_editor);
		}
		delete _region_editor;
	}
	delete _region_fx_box;
	if (_pianoroll) {
		if (_pianoroll->contents ().get_parent () == &_region_box) {
			_region_box.remove (_pianoroll->contents ());
		}
		delete _pianoroll;
	}
	_region_editor = nullptr;
	_region_fx_box = nullptr;
	_pianoroll = nullptr;
	_region_going_away_connection.disconnect ();
	_region_box.hide ();
}

void
SelectionPropertiesBox::selection_changed ()
{
	PublicEditor* pe = PublicEditor::instance ();
	if (!_session || (_session->state_of_the_state () & (VELMOR::Session::Deletion | VELMOR::Session::InitialConnecting)) || !get_mapped ()
	    || !pe) {
		set_shown (_time_info_box, false);
		_route_box->hide ();
		set_shown (_slot_box, false);
		delete_region_editor ();
		return;
	}
	Selection& selection = pe->get_selection ();

	/* the first selected cue slot, when this box shows slots: it wins */
	bool slot_shown = false;
	if (!selection.triggers.empty () && (_disposition & ShowSlot)) {
		std::shared_ptr<VELMOR::Track> owner;
		std::shared_ptr<VELMOR::Trigger> t = selection.first_trigger (*_session, &owner);
		std::shared_ptr<VELMOR::TriggerBox> box = owner ? owner->triggerbox () : std::shared_ptr<VELMOR::TriggerBox> ();
		if (t && box && &t->box () == box.get ()) {
			_slot_box->set_slot (VELMOR::TriggerReference (box, t->index ()));
			slot_shown = true;
		}
	}

	/* the route of the last selected row, or of the route row above it */
	if (!selection.tracks.empty () && (_disposition & ShowRoute)) {
		TimeAxisView* tv = selection.tracks.back ();
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (!rtv && tv) {
			rtv = dynamic_cast<RouteTimeAxisView*> (tv->get_parent ());
		}
		if (rtv) {
			_route_box->set_route (rtv->route ());
		}
	}
	/* a selected point's route wins over a selected track's */
	if (!selection.points.empty ()) {
		ControlPoint* cp = selection.points.back ();
		AutomationLine* line = cp ? cp->line () : nullptr;
		TimeAxisView* tv = line ? line->trackview () : nullptr;
		if (RouteTimeAxisView* rtv = tv ? dynamic_cast<RouteTimeAxisView*> (tv->get_parent ()) : nullptr) {
			_route_box->set_route (rtv->route ());
		}
	}

	/* the selected regions, or the region of a selected point's line */
	RegionView* shown = selection.regions.empty () ? nullptr : selection.regions.back ();
	if (!shown && !selection.points.empty ()) {
		if (RegionFxLine* fx = dynamic_cast<RegionFxLine*> (selection.points.back ()->line ())) {
			shown = &fx->region_view ();
		}
	}
	if (shown && (_disposition & ShowRegion)) {
		RegionView* rv = shown;
		if (!(_region_editor && _region_editor->region () == rv->region ())) {
			delete_region_editor ();
			if (AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv)) {
				_region_editor = new AudioRegionEditor (_session, arv);
				const double scale = std::max (1.f, UIConfiguration::instance ().get_ui_scale ());
				_region_editor->set_label (ZELT::string_compose (_("Region '%1'"), rv->region ()->name ()));
				_region_editor->set_padding (4);
				_region_editor->set_edge_color (0x000000ff);
				_region_editor->show_all ();
				_region_box.pack_start (*_region_editor, false, false, 0);
				_region_fx_box = new RegionFxPropertiesBox (rv->region ());
				_region_box.pack_start (*_region_fx_box, true, true, 0);
				_region_fx_box->show ();
				const int h = std::max ((int) (365 * scale), _region_editor->size_request ().height);
				_region_box.set_size_request (-1, h);
			} else if (dynamic_cast<MidiRegionView*> (rv)) {
				const double scale = std::max (1.f, UIConfiguration::instance ().get_ui_scale ());
				_region_box.set_size_request (-1, (int) (365 * scale));
			}
			/* the editor (or piano roll) goes with the view it edits: a
			 * piano roll left on a removed region would edit notes no
			 * playlist plays */
			RegionView::RegionViewGoingAway.connect_same_thread (_region_going_away_connection, [this, rv] (RegionView* gone) {
				if (gone == rv) {
					delete_region_editor ();
				}
			});
		}
		RegionSelection regions = selection.regions;
		if (regions.empty ()) {
			regions.push_back (rv);
		}
		show_similar_midi_regions (regions);
	} else if (shown || !selection.tracks.empty () || !selection.points.empty () || !selection.markers.empty () || !selection.playlists.empty ()
	           || !selection.triggers.empty ()) {
		delete_region_editor ();
	}
	/* otherwise (nothing, or only a time range, lines or notes selected)
	 * the region editor there is stays */

	set_shown (_slot_box, slot_shown);
	if (slot_shown) {
		_route_box->hide ();
		delete_region_editor ();
	} else if (_region_editor || _pianoroll) {
		_route_box->hide ();
		_region_box.show ();
	} else {
		_route_box->show ();
		delete_region_editor ();
	}

	set_shown (_time_info_box, !selection.time.empty ());
}

void
SelectionPropertiesBox::show_similar_midi_regions (RegionSelection& rs)
{
	std::vector<MidiRegionView*> views;
	std::set<Temporal::Beats> starts;
	for (RegionView* rv : rs) {
		if (MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (rv)) {
			views.push_back (mrv);
			starts.insert (mrv->region ()->position ().beats ());
		}
	}
	if (views.empty ()) {
		return;
	}
	/* regions that start together are shown together, else the last alone */
	if (starts.size () > 1) {
		views.erase (views.begin (), views.end () - 1);
	}
	std::shared_ptr<VELMOR::MidiRegion> last;
	for (MidiRegionView* v : views) {
		RouteTimeAxisView* row = dynamic_cast<RouteTimeAxisView*> (&v->get_time_axis_view ());
		std::shared_ptr<VELMOR::MidiTrack> t = row ? std::dynamic_pointer_cast<VELMOR::MidiTrack> (row->stripable ()) : nullptr;
		std::shared_ptr<VELMOR::MidiRegion> r = std::dynamic_pointer_cast<VELMOR::MidiRegion> (v->region ());
		if (!t || !r) {
			continue;
		}
		if (!_pianoroll) {
			_pianoroll = new Pianoroll (X_("region editor pianoroll"), true, true, false);
			_pianoroll->get_canvas_viewport ()->set_size_request (-1, 120);
			if (_session) {
				_pianoroll->set_session (_session);
			}
		}
		_pianoroll->add_region (r, t);
		last = r;
	}
	if (!_pianoroll) {
		return;
	}
	_pianoroll->set_region (last);
	if (_pianoroll->contents ().get_parent () != &_region_box) {
		_region_box.pack_start (_pianoroll->contents (), true, true, 0);
	}
	_pianoroll->contents ().hide ();
	_pianoroll->contents ().show_all ();
}
