#pragma once

#include <list>
#include <memory>
#include <string>

#include "zelt/properties.h"

#include "velmor/util/types.h"
#include "velmor/session/session_object.h"
#include "velmor/control/control_group.h"

namespace VELMOR {

/* the ids of the group's settings, as its change sets and saved state name them */
namespace Properties {
	extern ZELT::PropertyDescriptor<bool> active;
	extern ZELT::PropertyDescriptor<bool> group_relative;
	extern ZELT::PropertyDescriptor<bool> group_gain;
	extern ZELT::PropertyDescriptor<bool> group_mute;
	extern ZELT::PropertyDescriptor<bool> group_solo;
	extern ZELT::PropertyDescriptor<bool> group_recenable;
	extern ZELT::PropertyDescriptor<bool> group_select;
	extern ZELT::PropertyDescriptor<bool> group_route_active;
	extern ZELT::PropertyDescriptor<bool> group_color;
	extern ZELT::PropertyDescriptor<bool> group_monitoring;
	extern ZELT::PropertyDescriptor<bool> group_praxel_assign;
	extern ZELT::PropertyDescriptor<bool> group_strip_vendor;
	extern ZELT::PropertyDescriptor<bool> group_comp_mode;
	extern ZELT::PropertyDescriptor<bool> group_sursend_enable;
	extern ZELT::PropertyDescriptor<int32_t> group_master_number;
}

class Route;
class Track;
class VCA;
typedef std::list<std::shared_ptr<Route>> RouteList;

/* Routes that share gain, mute, solo, record-enable, selection and other
 * settings while the group is active.
 * Owned by the session (new_route_group, remove_route_group); the members are held
 * by shared pointer and each knows its group. GUI thread. The shared controls work
 * through control groups: a member's control set with group disposition sets the
 * others' too. */
class RouteGroup : public SessionObject, public std::enable_shared_from_this<RouteGroup>
{
public:
	static void make_property_quarks ();

	RouteGroup (Session& s, std::string const& n);
	~RouteGroup ();

	/* the "RouteGroup" node: id, colour, the settings and the members' ids */
	XMLNode& get_state () const override;
	int set_state (XMLNode const&, int version) override;

	/* active: the group shares anything at all; relative: shared gain changes keep the
	 * members' differences; hidden: the editor and mixer do not show its members.
	 * The others say which settings the members share. */
	bool is_active () const { return _active.val (); }
	bool is_relative () const { return _relative.val (); }
	bool is_hidden () const { return _hidden.val (); }
	bool is_gain () const { return _gain.val (); }
	bool is_mute () const { return _mute.val (); }
	bool is_solo () const { return _solo.val (); }
	bool is_recenable () const { return _recenable.val (); }
	bool is_select () const { return _select.val (); }
	bool is_route_active () const { return _route_active.val (); }
	bool is_color () const { return _color.val (); }
	bool is_monitoring () const { return _monitoring.val (); }
	bool is_praxel_assign () const { return _praxel_assign.val (); }
	bool is_strip_vendor () const { return _strip_vendor.val (); }
	bool is_comp_mode () const { return _comp_mode.val (); }
	bool is_sursend_enable () const { return _sursend_enable.val (); }
	int32_t group_master_number () const { return _group_master_number.val (); }

	bool empty () const { return _routes->empty (); }
	uint32_t size () const { return _routes->size (); }

	/* each setter announces the change of that setting (`src` is not used) */
	void set_active (bool yn, void* src);
	void set_relative (bool yn, void* src);
	void set_hidden (bool yn, void* src);
	void set_gain (bool yn);
	void set_mute (bool yn);
	void set_solo (bool yn);
	void set_recenable (bool yn);
	void set_select (bool yn);
	void set_route_active (bool yn);
	void set_color (bool yn);
	void set_monitoring (bool yn);
	void set_praxel_assign (bool yn);
	void set_strip_vendor (bool yn);
	void set_comp_mode (bool yn);
	void set_sursend_enable (bool yn);

	/* Whether the group is active and shares the property with this id. */
	bool enabled_property (ZELT::PropertyID) const;

	/* add takes the route out of its old group first (0 also when it is a member
	 * already); remove gives -1 for a route not in the group; both announce it */
	int add (std::shared_ptr<Route>);
	int remove (std::shared_ptr<Route>);
	void clear ();
	bool has_route (std::shared_ptr<Route>) const;

	/* the group's colour (0: none); with shared colour the members take it */
	void set_rgba (uint32_t);
	/* the colour a group brings from where an older program kept it: taken
	 * as the group's own, telling no one (nothing changed for them) */
	void adopt_rgba (uint32_t c) { _rgba = c; }
	uint32_t rgba () const { return _rgba; }
	bool has_color () const { return _rgba != 0; }

	/* the members, shared with the caller: do not change the list */
	std::shared_ptr<RouteList> route_list () { return _routes; }

	/* the control groups through which the members share each control */
	std::shared_ptr<ControlGroup> solo_control_group () const { return _solo_group; }
	std::shared_ptr<ControlGroup> mute_control_group () const { return _mute_group; }
	std::shared_ptr<ControlGroup> rec_enable_control_group () const { return _rec_enable_group; }
	std::shared_ptr<GainControlGroup> gain_control_group () const { return _gain_group; }
	std::shared_ptr<ControlGroup> monitoring_control_group () const { return _monitoring_group; }

	/* A bus named as the group that the members feed: with `aux` through
	 * internal sends at `placement`, otherwise by connecting their outputs
	 * to its inputs (in place of where they went). Nothing when the group
	 * has one already, or cannot have one (see can_subgroup). */
	bool can_subgroup (bool aux, Placement placement) const;
	void make_subgroup (bool aux, Placement placement);
	bool has_subgroup () const { return (bool) _subgroup_bus; }
	std::shared_ptr<Route> subgroup_bus () const { return _subgroup_bus; }
	/* The bus goes; the members' outputs go back to where new routes go. */
	void destroy_subgroup ();
	/* every member assigned to (or taken off) the VCA; slaved: the group has one */
	void assign_master (std::shared_ptr<VCA>);
	void unassign_master (std::shared_ptr<VCA>);
	bool slaved () const;
	/* Changes of several properties at once (the group dialog): the members
	 * share what the new flags say from then on, as with the single setters. */
	ZELT::PropertyChange apply_changes (ZELT::PropertyList const&) override;

	/* a member joined or left */
	ZELT::Signal<void (RouteGroup*, std::weak_ptr<Route>)> RouteAdded;
	ZELT::Signal<void (RouteGroup*, std::weak_ptr<Route>)> RouteRemoved;

private:
	void remove_when_going_away (std::weak_ptr<Route>);
	void push_to_groups ();
	void post_set (ZELT::PropertyChange const&);

	std::shared_ptr<RouteList> _routes;
	std::shared_ptr<Route> _subgroup_bus;
	bool _subgroup_by_aux = false;
	ZELT::Property<bool> _relative;
	ZELT::Property<bool> _active;
	ZELT::Property<bool> _hidden;
	ZELT::Property<bool> _gain;
	ZELT::Property<bool> _mute;
	ZELT::Property<bool> _solo;
	ZELT::Property<bool> _recenable;
	ZELT::Property<bool> _select;
	ZELT::Property<bool> _route_active;
	ZELT::Property<bool> _color;
	ZELT::Property<bool> _monitoring;
	ZELT::Property<bool> _praxel_assign;
	ZELT::Property<bool> _strip_vendor;
	ZELT::Property<bool> _comp_mode;
	ZELT::Property<bool> _sursend_enable;
	ZELT::Property<int32_t> _group_master_number;
	uint32_t _rgba;

	std::shared_ptr<ControlGroup> _solo_group;
	std::shared_ptr<ControlGroup> _mute_group;
	std::shared_ptr<ControlGroup> _rec_enable_group;
	std::shared_ptr<GainControlGroup> _gain_group;
	std::shared_ptr<ControlGroup> _monitoring_group;
	std::weak_ptr<VCA> _group_master;
	ZELT::ScopedConnectionList _route_connections;
};

} /* namespace VELMOR */
