/*
 * Turns the numbers a control surface works with (cue column and row, mixer strip) into requests
 * on the session. Column calls go through column_box and strip calls through strip_at; both look
 * the target up afresh each time, so a number follows the session's current tracks and their
 * order. Both give an empty pointer for a number out of range, and the callers then do nothing.
 * The session is held as a plain pointer that may be null, while access_action needs no session
 * because it only emits a signal.
 */
#include "velmor/session/session.h"
#include "velmor/mixer/track.h"
#include "velmor/cues/trigger.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/route.h"
#include "velmor/util/utils.h"

#include <algorithm>
#include <vector>

#include "velmorcp/basic_ui.h"

ZELT::Signal<void (std::string, std::string)> BasicUI::AccessAction;

namespace {

std::shared_ptr<VELMOR::TriggerBox>
column_box (VELMOR::Session* s, int32_t col)
{
	if (!s || col < 0) {
		return std::shared_ptr<VELMOR::TriggerBox> ();
	}
	std::shared_ptr<VELMOR::RouteList> tl = s->trigger_tracks ();
	for (auto const& r : *tl) {
		// Counts down to the wanted column: with col 1 the first track lowers it to 0 and the
		// second one matches. A col past the last track leaves the loop and gives an empty
		// pointer.
		if (col-- == 0) {
			std::shared_ptr<VELMOR::Track> t = std::dynamic_pointer_cast<VELMOR::Track> (r);
			return t ? t->triggerbox () : std::shared_ptr<VELMOR::TriggerBox> ();
		}
	}
	return std::shared_ptr<VELMOR::TriggerBox> ();
}

} // namespace

BasicUI::BasicUI (VELMOR::Session* s)
	: _session (s)
{
}

BasicUI::~BasicUI ()
{
}

void
BasicUI::bang_trigger_at (int32_t col, int32_t row)
{
	std::shared_ptr<VELMOR::TriggerBox> tb = column_box (_session, col);
	// A negative row is stopped here because the cast would turn -1 into a huge unsigned row. The
	// upper end is left to the trigger box.
	if (tb && row >= 0) {
		tb->bang_trigger_at ((uint32_t) row);
	}
}

void
BasicUI::unbang_trigger_at (int32_t col, int32_t row)
{
	std::shared_ptr<VELMOR::TriggerBox> tb = column_box (_session, col);
	if (tb && row >= 0) {
		tb->unbang_trigger_at ((uint32_t) row);
	}
}

void
BasicUI::trigger_cue_row (int32_t row)
{
	if (_session && row >= 0) {
		_session->trigger_cue_row (row);
	}
}

void
BasicUI::trigger_stop_col (int32_t col, bool immediately)
{
	if (std::shared_ptr<VELMOR::TriggerBox> tb = column_box (_session, col)) {
		tb->stop_all (immediately);
	}
}

void
BasicUI::trigger_stop_all (bool immediately)
{
	if (_session) {
		_session->trigger_stop_all (immediately);
	}
}

void
BasicUI::access_action (std::string const& action_path)
{
	const std::string::size_type slash = action_path.find ('/');
	// Only the first slash splits, so "a/b/c" gives "a" and "b/c". An empty group ("/x") or an
	// empty name ("Main/") is dropped without a signal.
	if (slash == std::string::npos || slash == 0 || slash + 1 >= action_path.size ()) {
		return;
	}
	AccessAction (action_path.substr (0, slash), action_path.substr (slash + 1));
}

void
BasicUI::transport_play ()
{
	if (_session) {
		_session->request_roll ();
	}
}

void
BasicUI::transport_stop ()
{
	if (_session) {
		_session->request_stop ();
	}
}

void
BasicUI::rec_enable_toggle ()
{
	if (!_session) {
		return;
	}
	// Any status but Disabled is switched off, not just a recording that is under way.
	if (_session->record_status () != VELMOR::Session::Disabled) {
		_session->disable_record (false, true);
	} else {
		_session->maybe_enable_record ();
	}
}

void
BasicUI::goto_start ()
{
	if (_session) {
		_session->goto_start ();
	}
}

void
BasicUI::goto_end ()
{
	if (_session) {
		_session->goto_end ();
	}
}

std::shared_ptr<VELMOR::Stripable>
BasicUI::strip_at (uint32_t n) const
{
	if (!_session) {
		return std::shared_ptr<VELMOR::Stripable> ();
	}
	std::vector<std::shared_ptr<VELMOR::Stripable>> strips;
	for (auto const& r : *_session->get_routes ()) {
		/* a surface's strip numbers count what the user has in front of him */
		VELMOR::PresentationInfo const& pi = r->presentation_info ();
		bool const apart = pi.flags () & (VELMOR::PresentationInfo::PraxelBus | VELMOR::PresentationInfo::FoldbackBus | VELMOR::PresentationInfo::SurroundMaster | VELMOR::PresentationInfo::MonitorOut);
		if (!r->is_singleton () && !r->is_auditioner () && !apart && !pi.hidden ()) {
			strips.push_back (r);
		}
	}
	// Numbers follow the presentation order, not the route list: routes with orders 3, 1, 2 make
	// the one with order 1 strip 0. Equal orders keep their place in the list, so their numbers do
	// not swap between calls.
	std::stable_sort (strips.begin (), strips.end (), [] (std::shared_ptr<VELMOR::Stripable> const& a, std::shared_ptr<VELMOR::Stripable> const& b) {
		return a->presentation_info ().order () < b->presentation_info ().order ();
	});
	return n < strips.size () ? strips[n] : std::shared_ptr<VELMOR::Stripable> ();
}

void
BasicUI::set_strip_fader (uint32_t n, double position)
{
	std::shared_ptr<VELMOR::Stripable> s = strip_at (n);
	if (!s || !s->gain_control ()) {
		return;
	}
	double const max_gain = VELMOR::Config ? VELMOR::Config->get_max_gain () : 2.0;
	// The position is clamped to 0..1 before the conversion, so 1.2 acts like 1.0. Without a
	// configuration the top gain is 2.0.
	double const gain = VELMOR::slider_position_to_gain_with_max (std::max (0.0, std::min (1.0, position)), max_gain);
	s->gain_control ()->set_value (gain, ZELT::Controllable::NoGroup);
}

void
BasicUI::set_strip_mute (uint32_t n, bool yn)
{
	std::shared_ptr<VELMOR::Stripable> s = strip_at (n);
	if (s && s->mute_control ()) {
		s->mute_control ()->set_value (yn ? 1.0 : 0.0, ZELT::Controllable::NoGroup);
	}
}
