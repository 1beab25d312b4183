/*
 * Gives an audio track or bus its row: it creates the audio lane, styles the header by kind and
 * state, and routes automation requests to the row's lanes. set_route must run before the lane
 * exists, and audio_view returns that lane in its audio type. The three show and hide requests
 * either fan out over the selected audio rows or go straight to the route row's implementation.
 */
#include "zelt/transmitter.h"

#include "velmor/control/event_type_map.h"
#include "velmor/mixer/track.h"

#include "config/ui_config.h"

#include "editing/automation/automation_time_axis_view.h"
#include "editing/context/selection.h"
#include "editing/rows/audio_stream_view.h"
#include "editing/rows/audio_time_axis_view.h"
#include "editing/editor/public_editor.h"

AudioTimeAxisView::AudioTimeAxisView (PublicEditor& ed, VELMOR::Session* sess, VelmorCanvas::Canvas& canvas)
	: SessionHandlePtr (sess)
	, RouteTimeAxisView (ed, sess, canvas)
{
	_ui_param_connection = UIConfiguration::instance ().ParameterChanged.connect (sigc::mem_fun (*this, &AudioTimeAxisView::parameter_changed));
}

AudioTimeAxisView::~AudioTimeAxisView ()
{
	// Cut before the row is taken apart, so that a later option change cannot call into it.
	_ui_param_connection.disconnect ();
}

void
AudioTimeAxisView::parameter_changed (std::string const& key)
{
	/* the gap below the regions is taken from their height */
	if (key == "vertical-region-gap" && _view) {
		_view->update_contents_height ();
	}
}

void
AudioTimeAxisView::set_route (std::shared_ptr<VELMOR::Route> rt)
{
	/* the lane first: the route's saved layer display applies to it */
	_route = rt;
	// The lane's constructor asks this row for its track, to watch its input and choose its
	// background colour, so the route has to be set by then.
	_view = new AudioStreamView (*this);
	RouteTimeAxisView::set_route (rt);
	update_control_names ();
}

AudioStreamView*
AudioTimeAxisView::audio_view () const
{
	return dynamic_cast<AudioStreamView*> (_view);
}

void
AudioTimeAxisView::first_idle ()
{
	RouteTimeAxisView::first_idle ();
}

void
AudioTimeAxisView::update_control_names ()
{
	// A row without a route yet counts as active and gets the normal style. An inactive bus that
	// is selected ends up with "BusControlsBaseInactiveSelected".
	const bool active = !_route || _route->active ();
	if (is_track ()) {
		controls_base_unselected_name = active ? "AudioTrackControlsBaseUnselected" : "AudioTrackControlsBaseInactiveUnselected";
		controls_base_selected_name = active ? "AudioTrackControlsBaseSelected" : "AudioTrackControlsBaseInactiveSelected";
	} else {
		controls_base_unselected_name = active ? "BusControlsBaseUnselected" : "BusControlsBaseInactiveUnselected";
		controls_base_selected_name = active ? "BusControlsBaseSelected" : "BusControlsBaseInactiveSelected";
	}
	std::string const& name = selected () ? controls_base_selected_name : controls_base_unselected_name;
	time_axis_frame.set_name (name);
	controls_ebox.set_name (name);
}

void
AudioTimeAxisView::route_active_changed ()
{
	RouteTimeAxisView::route_active_changed ();
	update_control_names ();
	if (!_route || _route->active ()) {
		inactive_table.hide ();
		controls_table.show ();
		return;
	}
	/* an inactive route plays nothing: only its name, and no lanes */
	controls_table.hide ();
	inactive_table.show ();
	// The qualified call with false acts on this row alone, whatever is selected. The active
	// branch above brings the header back but does not ask for any lanes.
	RouteTimeAxisView::hide_all_automation (false);
}

void
AudioTimeAxisView::for_each_selected_audio_row (std::function<void (AudioTimeAxisView&)> const& f)
{
	/* a copy: what the rows do may change the selection */
	const TrackSelection ts = _editor.get_selection ().tracks;
	// Rows of other kinds in the selection are passed over: two audio rows and one other row
	// selected give two calls of f.
	for (TimeAxisView* tv : ts) {
		if (AudioTimeAxisView* r = dynamic_cast<AudioTimeAxisView*> (tv)) {
			f (*r);
		}
	}
}

void
AudioTimeAxisView::show_all_automation (bool apply_to_selection)
{
	if (apply_to_selection) {
		// Each row is called with false, which ends the recursion; passing true would walk the
		// selection again from every row without end.
		for_each_selected_audio_row ([] (AudioTimeAxisView& r) { r.show_all_automation (false); });
		return;
	}
	RouteTimeAxisView::show_all_automation (false);
}

// Works like show_all_automation: one pass over the selection, or the base behaviour for this row.
void
AudioTimeAxisView::show_existing_automation (bool apply_to_selection)
{
	if (apply_to_selection) {
		for_each_selected_audio_row ([] (AudioTimeAxisView& r) { r.show_existing_automation (false); });
		return;
	}
	RouteTimeAxisView::show_existing_automation (false);
}

void
AudioTimeAxisView::hide_all_automation (bool apply_to_selection)
{
	if (apply_to_selection) {
		for_each_selected_audio_row ([] (AudioTimeAxisView& r) { r.hide_all_automation (false); });
		return;
	}
	RouteTimeAxisView::hide_all_automation (false);
}

std::shared_ptr<AutomationTimeAxisView>
AudioTimeAxisView::create_automation_child (Noktal::Parameter const& p, bool show)
{
	// Without a route there are no controls to look through, so the caller gets an empty pointer,
	// as it does for a parameter with no lane.
	if (!_route || p.type () == VELMOR::NullAutomation) {
		return std::shared_ptr<AutomationTimeAxisView> ();
	}
	switch (p.type ()) {
	case VELMOR::GainAutomation:
	case VELMOR::TrimAutomation:
	case VELMOR::MuteAutomation:
	case VELMOR::PanAzimuthAutomation:
	case VELMOR::PanElevationAutomation:
	case VELMOR::PanWidthAutomation:
	case VELMOR::PanFrontBackAutomation:
	case VELMOR::PanLFEAutomation:
		if (p.type () != VELMOR::GainAutomation && p.type () != VELMOR::TrimAutomation && p.type () != VELMOR::MuteAutomation) {
			/* the pan lanes as the panner has them now */
			ensure_pan_views (false);
		}
		for (AutomatableParameter const& a : automatable_parameters ()) {
			// An empty group marks the route's own controls, so a grouped entry with an equal
			// parameter is not taken for one of them.
			if (a.group.empty () && a.control->parameter () == p) {
				// Comes before the lookup, since a missing lane is made here and automation_child
				// finds only lanes that exist.
				show_automation (a.control, show);
				return automation_child (a.control->id ());
			}
		}
		/* the route has no such control (a trim that is off, a panner
		 * without that parameter) */
		return std::shared_ptr<AutomationTimeAxisView> ();
	case VELMOR::PluginAutomation:
		/* a plug-in's lanes are made per plug-in */
		return std::shared_ptr<AutomationTimeAxisView> ();
	default:
		ZELT::warning << "AudioTimeAxisView: unknown automation child " << VELMOR::EventTypeMap::instance ().to_symbol (p) << ZELT::endmsg;
		return std::shared_ptr<AutomationTimeAxisView> ();
	}
}
