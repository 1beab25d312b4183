/* Moving a route's automation when time is inserted into or removed from the
 * timeline. */

#include "zelt/memento_command.h"

#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"
#include "velmor/mixer/pannable.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"

using namespace VELMOR;

void
Route::shift (Temporal::timepos_t const& pos, Temporal::timecnt_t const& distance)
{
	if (distance.is_zero ()) {
		return;
	}
	std::vector<std::shared_ptr<AutomationControl>> acs;
	auto gather = [&acs] (Automatable const& a) {
		for (auto const& c : a.controls ()) {
			if (c.second) {
				acs.push_back (c.second);
			}
		}
	};
	gather (*this);
	if (_pannable) {
		gather (*_pannable);
	}
	for (auto const& p : processors ()) {
		gather (*p);
	}
	std::set<AutomationList*> done;
	for (auto const& ac : acs) {
		std::shared_ptr<AutomationList> al = ac->alist ();
		if (!al || al->empty () || !done.insert (al.get ()).second) {
			continue;
		}
		XMLNode& before = al->get_state ();
		al->shift (pos, distance);
		XMLNode& after = al->get_state ();
		if (before == after) {
			delete &before;
			delete &after;
			continue;
		}
		_session.add_command (new ZELT::MementoCommand<AutomationList> (*al, &before, &after));
	}
}
