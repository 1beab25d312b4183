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

enum SelectionOperation {
	SelectionSet,
	SelectionAdd,
	SelectionToggle,
	SelectionRemove,
	SelectionExtend
};

/* The selection of stripables (and their automation controls) that the
 * editor, mixer and control surfaces share. */
class CoreSelection : public ZELT::Stateful
{
public:
	CoreSelection (Session&);
	~CoreSelection ();

	bool select_stripable_and_maybe_group (std::shared_ptr<Stripable>, SelectionOperation op, bool with_group = true, bool routes_only = true, RouteGroup* = 0);
	void select_stripable_with_control (std::shared_ptr<Stripable>, std::shared_ptr<AutomationControl>, SelectionOperation);
	void select_next_stripable (bool mixer_order, bool routes_only);
	void select_prev_stripable (bool mixer_order, bool routes_only);
	void clear_stripables ();

	bool selected (std::shared_ptr<const Stripable>) const;
	bool selected (std::shared_ptr<const AutomationControl>) const;
	uint32_t selected () const;

	std::shared_ptr<Stripable> first_selected_stripable () const;

	struct StripableAutomationControl {
		std::shared_ptr<Stripable> stripable;
		std::shared_ptr<AutomationControl> controllable;
		int order;
		StripableAutomationControl (std::shared_ptr<Stripable> s, std::shared_ptr<AutomationControl> c, int o)
			: stripable (s), controllable (c), order (o) {}
	};
	typedef std::vector<StripableAutomationControl> StripableAutomationControls;

	void get_stripables (StripableAutomationControls&) const;
	/* The stripables an operation on `s` covers: `s` with its group (when the group
	 * shares the property) or, when `s` is selected, the selection. */
	void get_stripables_for_op (StripableList&, std::shared_ptr<Stripable> target, bool (RouteGroup::*group_predicate) () const) const;
	void get_stripables_for_op (std::shared_ptr<StripableList>, std::shared_ptr<Stripable> target, bool (RouteGroup::*group_predicate) () const) const;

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
