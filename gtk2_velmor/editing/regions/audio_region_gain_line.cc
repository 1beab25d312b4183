/*
 * Drags, point removals and draw merges on a region's gain envelope pass through here, so that an
 * inactive envelope becomes active in the same undo step. A drag keeps the region's state from its
 * start in _region_before, and its end hands that state to an undo command; an aborted drag throws
 * it away. Edits that are not drags go through enable_automation, which records just the
 * activation. One saved state is held at a time, and it is null when the dragged envelope was
 * active already.
 */
#include "zelt/memento_command.h"
#include "zelt/stateful_diff_command.h"

#include "velmor/control/automation_list.h"
#include "velmor/media/audioregion.h"
#include "velmor/session/session.h"

#include "text/i18n.h"
#include "editing/regions/audio_region_gain_line.h"
#include "editing/regions/audio_region_view.h"
#include "editing/automation/control_point.h"
#include "editing/editor/public_editor.h"
#include "editing/context/selection.h"
#include "editing/rows/time_axis_view.h"

namespace {

VELMOR::Session&
session_of (AudioRegionView& v)
{
	return v.audio_region ()->session ();
}

} // namespace

// The envelope must not be null, since its parameter is read for the descriptor;
// set_region_gain_line in the view checks this before it makes a line.
AudioRegionGainLine::AudioRegionGainLine (std::string const& name, AudioRegionView& arv, VelmorCanvas::Container& parent,
                                          std::shared_ptr<VELMOR::AutomationList> envelope)
	: RegionFxLine (name, arv, parent, envelope, VELMOR::ParameterDescriptor (envelope->parameter ()))
	, _arv (arv)
{
}

AudioRegionGainLine::~AudioRegionGainLine ()
{
	delete _region_before;
}

bool
AudioRegionGainLine::value_without_points (double& v) const
{
	v = 1.0;
	return true;
}

void
AudioRegionGainLine::start_envelope_step ()
{
	/* The envelope stays inactive while it is dragged; the drag's end
	 * activates it. The region's whole state from before goes into the
	 * drag's undo step, so that undo makes it inactive again. */
	delete _region_before;
	_region_before = nullptr;
	std::shared_ptr<VELMOR::AudioRegion> ar = _arv.audio_region ();
	if (!ar->envelope_active ()) {
		_region_before = &ar->get_state ();
	}
}

void
AudioRegionGainLine::start_drag_single (ControlPoint* cp, double x, float fraction)
{
	RegionFxLine::start_drag_single (cp, x, fraction);
	start_envelope_step ();
}

void
AudioRegionGainLine::start_drag_line (uint32_t i1, uint32_t i2, float fraction)
{
	RegionFxLine::start_drag_line (i1, i2, fraction);
	start_envelope_step ();
}

void
AudioRegionGainLine::start_drag_multiple (std::list<ControlPoint*> const& points, float fraction)
{
	RegionFxLine::start_drag_multiple (points, fraction);
	start_envelope_step ();
}

void
AudioRegionGainLine::end_drag (bool with_push)
{
	std::shared_ptr<VELMOR::AudioRegion> ar = _arv.audio_region ();
	if (!ar->envelope_active ()) {
		ar->set_envelope_active (true);
		/* one step for the region: back to its state from the drag's start */
		session_of (_arv).add_command (new ZELT::MementoCommand<VELMOR::AudioRegion> (*ar, _region_before, &ar->get_state ()));
		// The undo command holds the old state from here on, so the pointer is cleared before the
		// delete below could free it.
		_region_before = nullptr;
	}
	delete _region_before;
	_region_before = nullptr;
	RegionFxLine::end_drag (with_push);
}

void
AudioRegionGainLine::end_drag_aborted ()
{
	delete _region_before;
	_region_before = nullptr;
	RegionFxLine::end_drag_aborted ();
}

void
AudioRegionGainLine::end_draw_merge ()
{
	enable_automation ();
	RegionFxLine::end_draw_merge ();
}

void
AudioRegionGainLine::enable_automation ()
{
	std::shared_ptr<VELMOR::AudioRegion> ar = _arv.audio_region ();
	if (ar->envelope_active ()) {
		return;
	}
	// Earlier changes are cleared first, so that the diff command made below records the
	// activation and nothing from before it.
	ar->clear_changes ();
	ar->set_envelope_active (true);
	session_of (_arv).add_command (new ZELT::StatefulDiffCommand (ar));
}

void
AudioRegionGainLine::removing_point ()
{
	enable_automation ();
}
