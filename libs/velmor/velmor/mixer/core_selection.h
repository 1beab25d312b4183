#pragma once

#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "zelt/stateful.h"
#include "zelt/id.h"

#include "velmor/mixer/presentation_info.h"
#include "velmor/mixer/stripable.h"

namespace VELMOR {

class Session;
class AutomationControl;
class RouteGroup;

/* what a selection call does with the stripable: select it alone, add it, toggle it,
 * take it away, or extend the selection to it */
enum SelectionOperation {
	SelectionSet,
	SelectionAdd,
	SelectionToggle,
	SelectionRemove,
	SelectionExtend
};

/* The selection of stripables (and their automation controls) that the
 * editor, mixer and control surfaces share.
 * Owned by the session; kept by ids, so a stripable or control that goes away
 * simply drops out. Any thread (under its own lock); SelectionChanged comes in the
 * thread that changed it. */
class CoreSelection : public ZELT::Stateful
{
public:
	CoreSelection (Session&);
	~CoreSelection ();

	/* with `with_group`, the stripable's selection-sharing group (or `rg`) comes along;
	 * whether the selection changed */
	bool select_stripable_and_maybe_group (std::shared_ptr<Stripable>, SelectionOperation op, bool with_group = true, bool routes_only = true, RouteGroup* = 0);
	void select_stripable_with_control (std::shared_ptr<Stripable>, std::shared_ptr<AutomationControl>, SelectionOperation);
	/* the one after (before) the first selected, in editor or mixer order, wrapping round */
	void select_next_stripable (bool mixer_order, bool routes_only);
	void select_prev_stripable (bool mixer_order, bool routes_only);
	void clear_stripables ();

	/* whether it is selected; without an argument, how many are */
	bool selected (std::shared_ptr<const Stripable>) const;
	bool selected (std::shared_ptr<const AutomationControl>) const;
	uint32_t selected () const;

	/* the one selected first of those still selected (null when none) */
	std::shared_ptr<Stripable> first_selected_stripable () const;

	struct StripableAutomationControl {
		std::shared_ptr<Stripable> stripable;
		std::shared_ptr<AutomationControl> controllable;
		int order;
		StripableAutomationControl (std::shared_ptr<Stripable> s, std::shared_ptr<AutomationControl> c, int o)
			: stripable (s), controllable (c), order (o) {}
	};
	typedef std::vector<StripableAutomationControl> StripableAutomationControls;

	/* the selection in the order it was made */
	void get_stripables (StripableAutomationControls&) const;
	/* The stripables an operation on `s` covers: `s` with its group (when the group
	 * shares the property) or, when `s` is selected and "implicit-selection-op-groups"
	 * is on, the selection with the sharing groups of its members. */
	void get_stripables_for_op (StripableList&, std::shared_ptr<Stripable> target, bool (RouteGroup::*group_predicate) () const) const;
	void get_stripables_for_op (std::shared_ptr<StripableList>, std::shared_ptr<Stripable> target, bool (RouteGroup::*group_predicate) () const) const;

	/* take away one that is going (only a stripable's removal is announced) */
	void remove_control_by_id (ZELT::ID const&);
	void remove_stripable_by_id (ZELT::ID const&);

	XMLNode& get_state () const override;
	int set_state (XMLNode const&, int version) override;

	/* emitted with no arguments; look at the selection to see what changed */
	ZELT::Signal<void ()> SelectionChanged;

private:
	void send_selection_change ();
	bool do_select (std::shared_ptr<Stripable>, std::shared_ptr<AutomationControl>, SelectionOperation, bool with_group, bool routes_only, RouteGroup*);

	struct SelectedStripable {
		SelectedStripable (std::shared_ptr<Stripable>, std::shared_ptr<AutomationControl>, int);
		SelectedStripable (ZELT::ID const& s, ZELT::ID const& c, int o) : stripable (s), controllable (c), order (o) {}
		ZELT::ID stripable;
		ZELT::ID controllable;
		int order;
		bool operator< (SelectedStripable const& o) const
		{
			if (stripable == o.stripable) return controllable < o.controllable;
			return stripable < o.stripable;
		}
	};

	Session& _session;
	mutable std::recursive_mutex _lock;
	std::set<SelectedStripable> _stripables;
	ZELT::ID _first_selected_stripable;
	int _selection_order;
};

} /* namespace VELMOR */
