/*
 * Launches, stops and finds cue slots across the session's tracks. A cue launch reaches only the
 * tracks that trigger_tracks selects, while stopping and the lookups walk the full track list and
 * pass over tracks without a box. No result is kept between calls, so each one sees the routes as
 * they are then.
 */
#include "velmor/session/session.h"
#include "velmor/mixer/track.h"
#include "velmor/cues/trigger.h"
#include "velmor/session/location.h"

using namespace VELMOR;

std::shared_ptr<RouteList>
Session::trigger_tracks () const
{
	std::shared_ptr<RouteList> tl (new RouteList);
	for (auto const& r : get_routelist ()) {
		// Routes that are not tracks drop out here, which is what lets trigger_cue_row use a
		// static cast on the result.
		std::shared_ptr<Track> t = std::dynamic_pointer_cast<Track> (r);
		if (t && t->triggerbox () && t->presentation_info ().trigger_track ()) {
			tl->push_back (r);
		}
	}
	return tl;
}

void
Session::trigger_cue_row (int32_t row)
{
	// Must precede the cast to uint32_t below, where -1 would turn into slot 4294967295.
	if (row < 0) {
		return;
	}
	std::shared_ptr<RouteList> tl = trigger_tracks ();
	for (auto const& r : *tl) {
		std::shared_ptr<TriggerBox> tb = std::static_pointer_cast<Track> (r)->triggerbox ();
		TriggerPtr t = tb->trigger ((uint32_t) row);
		if (!t || t->cue_isolated ()) {
			/* an isolated slot is launched alone, never by its cue */
			continue;
		}
		t->bang ();
	}
	// The launches above happen regardless; only the marker depends on these conditions.
	if (TriggerBox::_cue_recording.load () && transport_rolling () && row < (int32_t) TriggerBox::default_triggers_per_box) {
		/* one marker per cue and place: launching the same cue again at the same spot adds nothing */
		const Temporal::timepos_t where (transport_sample ());
		Location* already = locations ()->mark_at (where, Temporal::timecnt_t (), Location::IsCueMarker, row);
		// With cue 2 marked here, launching row 3 still adds a marker.
		if (!already || already->cue_id () != row) {
			locations ()->add (new Location (*this, where, where, cue_marker_name (row), Location::IsCueMarker, row));
		}
	}
}

void
Session::trigger_stop_all (bool now)
{
	std::shared_ptr<RouteList> tl = get_tracks ();
	for (auto const& r : *tl) {
		if (std::shared_ptr<TriggerBox> tb = std::static_pointer_cast<Track> (r)->triggerbox ()) {
			tb->stop_all (now);
		}
	}
}

namespace {

/* the first track's cue box that records (and is armed, when asked) */
std::shared_ptr<TriggerBox>
recording_triggerbox (RouteList const& tracks, bool armed)
{
	for (auto const& r : tracks) {
		std::shared_ptr<TriggerBox> tb = std::static_pointer_cast<Track> (r)->triggerbox ();
		// A box whose recording is disabled never matches, even if armed; without the armed
		// request, its armed state is ignored.
		if (tb && tb->record_enabled () != TriggerBox::Disabled && (!armed || tb->armed ())) {
			return tb;
		}
	}
	return std::shared_ptr<TriggerBox> ();
}

} /* namespace */

std::shared_ptr<TriggerBox>
Session::armed_triggerbox () const
{
	return recording_triggerbox (*get_tracks (), true);
}

std::shared_ptr<TriggerBox>
Session::rec_enabled_triggerbox () const
{
	return recording_triggerbox (*get_tracks (), false);
}

// Compares ids slot by slot through the boxes in track order; an unknown id gives an empty
// pointer.
TriggerPtr
Session::trigger_by_id (ZELT::ID const& id) const
{
	std::shared_ptr<RouteList> tl = get_tracks ();
	for (auto const& r : *tl) {
		std::shared_ptr<TriggerBox> tb = std::static_pointer_cast<Track> (r)->triggerbox ();
		if (!tb) {
			continue;
		}
		for (uint32_t i = 0; i < tb->count (); ++i) {
			TriggerPtr t = tb->trigger (i);
			if (t && t->id () == id) {
				return t;
			}
		}
	}
	return TriggerPtr ();
}
