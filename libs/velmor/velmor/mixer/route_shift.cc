/* Moving a route's automation when time is inserted into or removed from the
 * timeline. */

#include "zelt/memento_command.h"

#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"
#include "velmor/mixer/pannable.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"

using namespace VELMOR;

namespace {

/* the lists of the route's, its panner's and its processors' controls, each once */
std::vector<std::shared_ptr<AutomationList>>
route_lists (Route const& r, std::shared_ptr<Pannable> const& pannable, ProcessorList const& procs)
{
	std::vector<std::shared_ptr<AutomationList>> lists;
	// Controls may share a list; the raw pointer is the key, so a shared one is not cut and pasted
	// twice.
	std::set<AutomationList*> seen;
	auto gather = [&] (Automatable const& a) {
		for (auto const& c : a.controls ()) {
			std::shared_ptr<AutomationList> al = c.second ? c.second->alist () : std::shared_ptr<AutomationList> ();
			if (al && seen.insert (al.get ()).second) {
				lists.push_back (al);
			}
		}
	};
	gather (r);
	if (pannable) {
		gather (*pannable);
	}
	for (auto const& p : procs) {
		gather (*p);
	}
	return lists;
}

} // namespace

// Works on each list in three passes: copy every range out, clear every source, then paste.
// Swapping two ranges shows why: with moves 0 to 20 and 20 to 0, each of length 10, pasting the
// first before copying the second would mix the two. Moves of no length or to their own place are
// skipped in both the copy and the clear pass.
void
Route::move_automation (std::vector<RangeMove> const& moves)
{
	if (moves.empty ()) {
		return;
	}
	for (std::shared_ptr<AutomationList> const& al : route_lists (*this, _pannable, processors ())) {
		if (al->empty ()) {
			continue;
		}
		XMLNode& before = al->get_state ();
		std::vector<std::pair<std::shared_ptr<Noktal::ControlList>, Temporal::timepos_t>> taken;
		for (RangeMove const& m : moves) {
			if (m.length.is_zero () || m.from == m.to) {
				continue;
			}
			const Temporal::timepos_t end = m.from + m.length;
			if (std::shared_ptr<Noktal::ControlList> part = al->copy (m.from, end)) {
				taken.push_back (std::make_pair (part, m.to));
			}
		}
		for (RangeMove const& m : moves) {
			if (!m.length.is_zero () && m.from != m.to) {
				al->clear (m.from, m.from + m.length);
			}
		}
		for (auto const& t : taken) {
			al->paste (*t.first, t.second);
		}
		XMLNode& after = al->get_state ();
		// A list that the moves did not touch leaves no undo step; its two states are then deleted
		// here, as no command takes them.
		if (before == after) {
			delete &before;
			delete &after;
			continue;
		}
		_session.add_command (new ZELT::MementoCommand<AutomationList> (*al, &before, &after));
	}
}

// Slides the automation of the route, its pannable and its processors from pos on by distance,
// with one memento command for each list that really changed. The commands are only added here;
// opening and committing the undo transaction is not done in this method.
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
		// The insert comes last in the test and fails for a list met before: shifting a shared
		// list twice would move it by double the distance.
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
