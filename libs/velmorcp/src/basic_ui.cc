#include "velmor/session/session.h"
#include "velmor/mixer/track.h"
#include "velmor/cues/trigger.h"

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
	if (slash == std::string::npos || slash == 0 || slash + 1 >= action_path.size ()) {
		return;
	}
	AccessAction (action_path.substr (0, slash), action_path.substr (slash + 1));
}
