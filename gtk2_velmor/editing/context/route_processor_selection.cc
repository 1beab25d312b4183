/*
 * Keeps a page's selected strips in line with the session's selection. Requests go to the
 * session's selection, and presentation_info_changed later brings the result back into _axes and
 * onto the strips' selected marks. add also enters the strip in _axes at once, whereas remove, set
 * and clear_routes leave _axes to that later call. Each suspend of the change signal is paired
 * with an unsuspend, and the early returns come before the pair.
 */
#include "editing/context/route_processor_selection.h"

#include "zelt/xml.h"

#include "velmor/mixer/core_selection.h"
#include "velmor/mixer/presentation_info.h"
#include "velmor/mixer/stripable.h"
#include "velmor/session/session.h"
#include "velmor/session/session_handle.h"

#include "editing/context/editing_context.h"
#include "editing/rows/axis_view.h"
#include "mixer/window/mixer_strip.h"

using namespace VELMOR;

RouteProcessorSelection::RouteProcessorSelection (SessionHandlePtr& s, AxisViewProvider& p)
	: _shp (s)
	, _avp (p)
{
}

bool
operator== (RouteProcessorSelection const& a, RouteProcessorSelection const& b)
{
	/* the strips only: the processors are not compared */
	return a._axes == b._axes;
}

void
RouteProcessorSelection::clear ()
{
	clear_processors ();
	clear_routes ();
}

void
RouteProcessorSelection::clear_routes ()
{
	Session* s = _shp.session ();
	if (!s) {
		return;
	}
	PresentationInfo::suspend_change_signal ();
	s->selection ().clear_stripables ();
	PresentationInfo::unsuspend_change_signal ();
}

// The property argument is ignored and the whole set is rebuilt: the old strips are unmarked
// first, then those the session lists are marked. A stripable for which the provider finds no view
// on this page is skipped.
void
RouteProcessorSelection::presentation_info_changed (ZELT::PropertyChange const&)
{
	Session* s = _shp.session ();
	if (!s) {
		return;
	}
	CoreSelection::StripableAutomationControls sc;
	s->selection ().get_stripables (sc);
	for (AxisView* av : _axes) {
		av->set_selected (false);
	}
	_axes.clear ();
	for (CoreSelection::StripableAutomationControl const& i : sc) {
		if (AxisView* av = _avp.axis_view_by_stripable (i.stripable)) {
			_axes.insert (av);
			av->set_selected (true);
		}
	}
}

void
RouteProcessorSelection::add (AxisView* r, bool with_group)
{
	Session* s = _shp.session ();
	if (!s || !r) {
		return;
	}
	PresentationInfo::suspend_change_signal ();
	// A strip already in the set is left alone, so the session is not asked again and no further
	// deletion handler is connected.
	if (_axes.insert (r).second) {
		s->selection ().select_stripable_and_maybe_group (r->stripable (), SelectionAdd, with_group, false, nullptr);
		if (MixerStrip* ms = dynamic_cast<MixerStrip*> (r)) {
			/* a deleted strip leaves the session's selection too. It is
			 * followed at once, as the strip goes: the strip is not asked
			 * for its stripable then, and no set of strips keeps it */
			std::weak_ptr<Stripable> ws = r->stripable ();
			MixerStrip::CatchDeletion.connect_same_thread (*this, [this, ms, ws] (MixerStrip* gone) {
				// The signal reports the deletion of any mixer strip, so each handler picks out
				// its own by address.
				if (gone != ms) {
					return;
				}
				_axes.erase (ms);
				// The weak pointer does not keep the stripable alive; when it has gone already,
				// erasing the strip from _axes is all that is done. The session is fetched afresh,
				// as it may have closed since the strip was added.
				std::shared_ptr<Stripable> st = ws.lock ();
				Session* s = _shp.session ();
				if (st && s) {
					PresentationInfo::suspend_change_signal ();
					s->selection ().select_stripable_and_maybe_group (st, SelectionRemove, false, false, nullptr);
					PresentationInfo::unsuspend_change_signal ();
				}
			});
		}
	}
	PresentationInfo::unsuspend_change_signal ();
}

void
RouteProcessorSelection::remove (AxisView* r, bool with_group)
{
	Session* s = _shp.session ();
	if (!s || !r) {
		return;
	}
	PresentationInfo::suspend_change_signal ();
	s->selection ().select_stripable_and_maybe_group (r->stripable (), SelectionRemove, with_group, false, nullptr);
	PresentationInfo::unsuspend_change_signal ();
}

void
RouteProcessorSelection::set (AxisView* r)
{
	Session* s = _shp.session ();
	if (!s || !r) {
		return;
	}
	s->selection ().select_stripable_and_maybe_group (r->stripable (), SelectionSet, true, false, nullptr);
}

// Answers from _axes, so a strip given to remove still counts until presentation_info_changed has
// run.
bool
RouteProcessorSelection::selected (AxisView* r) const
{
	return _axes.find (r) != _axes.end ();
}

bool
RouteProcessorSelection::empty () const
{
	if (clipboard && !clipboard->children ().empty ()) {
		return false;
	}
	return _axes.empty ();
}
