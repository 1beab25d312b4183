/*
 * Keeps a set of routes whose gain, mute, solo, record-enable and monitoring controls move
 * together through one control group each. Flags held as properties say what is shared; each
 * change of a flag is passed on to the control groups by push_to_groups(), so the two must be kept
 * in step. Membership changes go through add() and remove(), which also tie a route to the group's
 * VCA, if there is one. The state methods save members as a list of ids and add them again by
 * looking those up in the session. A group can also feed its members into a bus of its own,
 * through aux sends or through their outputs.
 */
#include <algorithm>

#include "velmor/mixer/route_group.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"
#include "velmor/control/control_group.h"
#include "velmor/mixer/vca.h"
#include "velmor/mixer/io.h"

using namespace VELMOR;

namespace VELMOR {
namespace Properties {
	ZELT::PropertyDescriptor<bool> active ("active");
	ZELT::PropertyDescriptor<bool> group_relative ("relative");
	ZELT::PropertyDescriptor<bool> group_gain ("gain");
	ZELT::PropertyDescriptor<bool> group_mute ("mute");
	ZELT::PropertyDescriptor<bool> group_solo ("solo");
	ZELT::PropertyDescriptor<bool> group_recenable ("recenable");
	ZELT::PropertyDescriptor<bool> group_select ("select");
	ZELT::PropertyDescriptor<bool> group_route_active ("route-active");
	ZELT::PropertyDescriptor<bool> group_color ("color");
	ZELT::PropertyDescriptor<bool> group_monitoring ("monitoring");
	ZELT::PropertyDescriptor<bool> group_praxel_assign ("praxel-assign");
	ZELT::PropertyDescriptor<bool> group_strip_vendor ("strip-vendor");
	ZELT::PropertyDescriptor<bool> group_comp_mode ("comp-mode");
	ZELT::PropertyDescriptor<bool> group_sursend_enable ("sursend-enable");
	ZELT::PropertyDescriptor<int32_t> group_master_number ("group-master-number");
}
}

namespace {
// Local to this file, so no other file can name this descriptor; enabled_property() has no case
// for it and answers false.
ZELT::PropertyDescriptor<bool> hidden_prop ("hidden");
}

void
RouteGroup::make_property_quarks ()
{
}

// A new group is active, relative and shares everything; -1 as master number stands for no VCA.
RouteGroup::RouteGroup (Session& s, std::string const& n)
	: SessionObject (s, n)
	, _routes (new RouteList)
	, _relative (Properties::group_relative, true)
	, _active (Properties::active, true)
	, _hidden (hidden_prop, false)
	, _gain (Properties::group_gain, true)
	, _mute (Properties::group_mute, true)
	, _solo (Properties::group_solo, true)
	, _recenable (Properties::group_recenable, true)
	, _select (Properties::group_select, true)
	, _route_active (Properties::group_route_active, true)
	, _color (Properties::group_color, true)
	, _monitoring (Properties::group_monitoring, true)
	, _praxel_assign (Properties::group_praxel_assign, true)
	, _strip_vendor (Properties::group_strip_vendor, true)
	, _comp_mode (Properties::group_comp_mode, true)
	, _sursend_enable (Properties::group_sursend_enable, true)
	, _group_master_number (Properties::group_master_number, -1)
	, _rgba (0)
	, _solo_group (new ControlGroup (Noktal::Parameter (SoloAutomation)))
	, _mute_group (new ControlGroup (Noktal::Parameter (MuteAutomation)))
	, _rec_enable_group (new ControlGroup (Noktal::Parameter (RecEnableAutomation)))
	, _gain_group (new GainControlGroup ())
	, _monitoring_group (new ControlGroup (Noktal::Parameter (MonitoringAutomation)))
{
	// Registered with the base class, whose add_properties() and set_values() the state methods
	// rely on. _rgba is a plain member and is therefore saved and read by hand.
	add_property (_relative);
	add_property (_active);
	add_property (_hidden);
	add_property (_gain);
	add_property (_mute);
	add_property (_solo);
	add_property (_recenable);
	add_property (_select);
	add_property (_route_active);
	add_property (_color);
	add_property (_monitoring);
	add_property (_praxel_assign);
	add_property (_strip_vendor);
	add_property (_comp_mode);
	add_property (_sursend_enable);
	add_property (_group_master_number);
	// The control groups hold their own active state and mode, so they need the initial flags too.
	push_to_groups ();
}

RouteGroup::~RouteGroup ()
{
	// Dropped first, so that no route's DropReferences can call into the group while clear() takes
	// it apart.
	_route_connections.drop_connections ();
	clear ();
}

bool
RouteGroup::has_route (std::shared_ptr<Route> r) const
{
	return std::find (_routes->begin (), _routes->end (), r) != _routes->end ();
}

// Adding a null route or a present member does nothing and still returns 0. A route belongs to one
// group at a time, so it leaves its old group before it joins this one; the old group then takes
// its controls out of its own control groups.
int
RouteGroup::add (std::shared_ptr<Route> r)
{
	if (!r || has_route (r)) {
		return 0;
	}
	if (r->route_group ()) {
		r->route_group ()->remove (r);
	}
	_routes->push_back (r);
	r->join_route_group (this);

	_solo_group->add_control (r->solo_control ());
	_mute_group->add_control (r->mute_control ());
	_gain_group->add_control (r->gain_control ());
	// Only tracks have record-enable and monitoring controls. remove() makes the same distinction,
	// and a control added here has to be removed there.
	std::shared_ptr<Track> trk = std::dynamic_pointer_cast<Track> (r);
	if (trk) {
		_rec_enable_group->add_control (trk->rec_enable_control ());
		_monitoring_group->add_control (trk->monitoring_control ());
	}
	// The slot holds a weak pointer, so the connection by itself does not keep the route alive.
	std::weak_ptr<Route> wr = r;
	r->DropReferences.connect_same_thread (_route_connections, [this, wr] () { remove_when_going_away (wr); });

	// A late joiner gets the same VCA as the members that were there when assign_master() ran.
	std::shared_ptr<VCA> m = _group_master.lock ();
	if (m) {
		r->assign (m);
	}
	_session.set_dirty ();
	RouteAdded (this, wr);
	return 0;
}

void
RouteGroup::remove_when_going_away (std::weak_ptr<Route> wr)
{
	std::shared_ptr<Route> r = wr.lock ();
	if (r) {
		remove (r);
	}
}

// Undoes add() and returns -1 if the route is not a member. The pointer is taken by value, so the
// route lives through the erase and the signal even if the group held the last other reference.
int
RouteGroup::remove (std::shared_ptr<Route> r)
{
	auto i = std::find (_routes->begin (), _routes->end (), r);
	if (i == _routes->end ()) {
		return -1;
	}
	std::shared_ptr<VCA> m = _group_master.lock ();
	if (m) {
		r->unassign (m);
	}
	r->leave_route_group ();
	_solo_group->remove_control (r->solo_control ());
	_mute_group->remove_control (r->mute_control ());
	_gain_group->remove_control (r->gain_control ());
	std::shared_ptr<Track> trk = std::dynamic_pointer_cast<Track> (r);
	if (trk) {
		_rec_enable_group->remove_control (trk->rec_enable_control ());
		_monitoring_group->remove_control (trk->monitoring_control ());
	}
	_routes->erase (i);
	_session.set_dirty ();
	RouteRemoved (this, std::weak_ptr<Route> (r));
	return 0;
}

void
RouteGroup::clear ()
{
	// remove() erases from _routes, which would invalidate the iterator of a loop over the list
	// itself.
	RouteList copy = *_routes;
	for (auto const& r : copy) {
		remove (r);
	}
}

void
RouteGroup::push_to_groups ()
{
	/* a group's sharing of a property holds only while the group is active */
	const bool a = is_active ();
	// For example, with gain shared but the group inactive, the gain group is switched off while
	// the gain flag stays true, so activating the group brings the sharing back.
	_gain_group->set_active (a && is_gain ());
	_gain_group->set_mode (is_relative () ? ControlGroup::Relative : ControlGroup::Mode (0));
	_mute_group->set_active (a && is_mute ());
	_solo_group->set_active (a && is_solo ());
	_rec_enable_group->set_active (a && is_recenable ());
	_monitoring_group->set_active (a && is_monitoring ());
}

ZELT::PropertyChange
RouteGroup::apply_changes (ZELT::PropertyList const& changes)
{
	ZELT::PropertyChange const c = SessionObject::apply_changes (changes);
	if (!c.empty ()) {
		push_to_groups ();
		_session.set_dirty ();
	}
	return c;
}

// The setters call this after storing the new value, since push_to_groups() reads the members.
// Control groups are brought up to date before listeners hear of the change.
void
RouteGroup::post_set (ZELT::PropertyChange const& pc)
{
	push_to_groups ();
	send_change (pc);
	_session.set_dirty ();
}

// Tells whether a property is in force, not just set: an inactive group answers false for
// everything, even for flags that are true. Properties without a case here, such as the master
// number, give false as well.
bool
RouteGroup::enabled_property (ZELT::PropertyID p) const
{
	if (p == Properties::active.property_id) return is_active ();
	if (!is_active ()) return false;
	if (p == Properties::group_relative.property_id) return is_relative ();
	if (p == Properties::group_gain.property_id) return is_gain ();
	if (p == Properties::group_mute.property_id) return is_mute ();
	if (p == Properties::group_solo.property_id) return is_solo ();
	if (p == Properties::group_recenable.property_id) return is_recenable ();
	if (p == Properties::group_select.property_id) return is_select ();
	if (p == Properties::group_route_active.property_id) return is_route_active ();
	if (p == Properties::group_color.property_id) return is_color ();
	if (p == Properties::group_monitoring.property_id) return is_monitoring ();
	if (p == Properties::group_praxel_assign.property_id) return is_praxel_assign ();
	if (p == Properties::group_strip_vendor.property_id) return is_strip_vendor ();
	if (p == Properties::group_comp_mode.property_id) return is_comp_mode ();
	if (p == Properties::group_sursend_enable.property_id) return is_sursend_enable ();
	return false;
}

// Setting the value already held returns early, so it neither sends a change nor marks the session
// dirty.
#define RG_SETTER(fn, member, prop) \
	void RouteGroup::fn (bool yn) \
	{ \
		if (member.val () == yn) return; \
		member = yn; \
		post_set (ZELT::PropertyChange (prop)); \
	}

RG_SETTER (set_gain, _gain, Properties::group_gain)
RG_SETTER (set_mute, _mute, Properties::group_mute)
RG_SETTER (set_solo, _solo, Properties::group_solo)
RG_SETTER (set_recenable, _recenable, Properties::group_recenable)
RG_SETTER (set_select, _select, Properties::group_select)
RG_SETTER (set_route_active, _route_active, Properties::group_route_active)
RG_SETTER (set_color, _color, Properties::group_color)
RG_SETTER (set_monitoring, _monitoring, Properties::group_monitoring)
RG_SETTER (set_praxel_assign, _praxel_assign, Properties::group_praxel_assign)
RG_SETTER (set_strip_vendor, _strip_vendor, Properties::group_strip_vendor)
RG_SETTER (set_comp_mode, _comp_mode, Properties::group_comp_mode)
RG_SETTER (set_sursend_enable, _sursend_enable, Properties::group_sursend_enable)

void
RouteGroup::set_active (bool yn, void*)
{
	if (_active.val () == yn) return;
	_active = yn;
	post_set (ZELT::PropertyChange (Properties::active));
}

void
RouteGroup::set_relative (bool yn, void*)
{
	if (_relative.val () == yn) return;
	_relative = yn;
	post_set (ZELT::PropertyChange (Properties::group_relative));
}

void
RouteGroup::set_hidden (bool yn, void*)
{
	if (_hidden.val () == yn) return;
	_hidden = yn;
	post_set (ZELT::PropertyChange (hidden_prop));
}

void
RouteGroup::set_rgba (uint32_t c)
{
	if (c == _rgba) return;
	_rgba = c;
	/* with shared colour the members take the group's */
	if (is_color ()) {
		for (auto const& r : *_routes) {
			r->presentation_info ().set_color (c);
		}
	}
	send_change (ZELT::PropertyChange (Properties::color));
	_session.set_dirty ();
}

void
RouteGroup::assign_master (std::shared_ptr<VCA> m)
{
	if (!m) return;
	for (auto const& r : *_routes) r->assign (m);
	// Held weakly, so the group does not keep the VCA alive. The number beside it is a property
	// and so has a value that can be saved.
	_group_master = m;
	_group_master_number = m->number ();
	_session.set_dirty ();
}

void
RouteGroup::unassign_master (std::shared_ptr<VCA> m)
{
	if (!m) return;
	for (auto const& r : *_routes) r->unassign (m);
	_group_master.reset ();
	_group_master_number = -1;
	_session.set_dirty ();
}

bool
RouteGroup::slaved () const
{
	// Turns false by itself once the VCA is destroyed, even without unassign_master().
	return _group_master.lock () != nullptr;
}

XMLNode&
RouteGroup::get_state () const
{
	XMLNode* node = new XMLNode ("RouteGroup");
	node->set_property ("id", id ().to_s ());
	node->set_property ("rgba", _rgba);
	add_properties (*node);
	std::string routes;
	for (auto const& r : *_routes) {
		if (!routes.empty ()) routes += ' ';
		routes += r->id ().to_s ();
	}
	node->set_property ("routes", routes);
	return *node;
}

// The member routes must already be in the session, because ids that find no route are skipped.
int
RouteGroup::set_state (XMLNode const& node, int)
{
	set_id (node);
	set_values (node);
	node.get_property ("rgba", _rgba);
	// The flags just loaded must reach the control groups, as on any other change.
	push_to_groups ();
	std::string routes;
	if (node.get_property ("routes", routes)) {
		std::string::size_type start = 0;
		// Splits at single spaces: "12 15" gives "12" with start 0 and sp 2, then "15" with start
		// 3 and no further space, which ends the loop. A double space yields an empty piece, which
		// is passed over.
		while (start < routes.size ()) {
			std::string::size_type sp = routes.find (' ', start);
			const std::string idstr = routes.substr (start, sp == std::string::npos ? std::string::npos : sp - start);
			if (!idstr.empty ()) {
				std::shared_ptr<Route> r = _session.route_by_id (ZELT::ID (idstr));
				if (r) {
					add (r);
				}
			}
			if (sp == std::string::npos) break;
			start = sp + 1;
		}
	}
	return 0;
}

/* ---- the subgroup bus */

bool
RouteGroup::can_subgroup (bool aux, Placement) const
{
	// One subgroup bus at a time, and none for an empty group.
	if (_subgroup_bus || _routes->empty ()) {
		return false;
	}
	// Aux sends do not use the members' outputs, so the check below does not apply.
	if (aux) {
		return true;
	}
	/* the members' outputs go to the bus's inputs: each needs some */
	for (std::shared_ptr<Route> const& r : *_routes) {
		if (r->n_outputs ().n_audio () == 0) {
			return false;
		}
	}
	return true;
}

void
RouteGroup::make_subgroup (bool aux, Placement placement)
{
	if (!can_subgroup (aux, placement)) {
		return;
	}
	// The bus is as wide as the widest member: outputs of 1, 2 and 2 give 2 inputs. The minimum of
	// 1 matters for aux, where members may have no audio outputs at all.
	uint32_t nin = 0;
	for (std::shared_ptr<Route> const& r : *_routes) {
		nin = std::max (nin, r->n_outputs ().n_audio ());
	}
	nin = std::max (nin, 1u);
	RouteList rl = _session.new_audio_route ((int) nin, 2, 0, 1, name (), PresentationInfo::AudioBus, PresentationInfo::max_order);
	if (rl.empty ()) {
		return;
	}
	_subgroup_bus = rl.front ();
	// Remembered because destroy_subgroup() has to undo the same kind of feed.
	_subgroup_by_aux = aux;
	_subgroup_bus->set_name (name ());
	if (aux) {
		_session.add_internal_sends (_subgroup_bus, placement, _routes);
	} else {
		std::shared_ptr<Bundle> bundle = _subgroup_bus->input ()->bundle ();
		for (std::shared_ptr<Route> const& r : *_routes) {
			// Old connections go first, or the member would be heard both there and through the
			// bus.
			r->output ()->disconnect (this);
			r->output ()->connect_ports_to_bundle (bundle, false, this);
		}
	}
}

void
RouteGroup::destroy_subgroup ()
{
	if (!_subgroup_bus) {
		return;
	}
	// The local pointer keeps the bus alive until remove_route(), while the member is already
	// cleared and the group counts as having no bus.
	std::shared_ptr<Route> bus = _subgroup_bus;
	_subgroup_bus.reset ();
	for (std::shared_ptr<Route> const& r : *_routes) {
		if (_subgroup_by_aux) {
			r->remove_aux_or_listen (bus);
		} else {
			r->output ()->disconnect (this);
			// make_subgroup() keeps no record of the earlier connections, so the session is asked
			// to connect the route anew.
			_session.auto_connect_route (r, false, true);
		}
	}
	_session.remove_route (bus);
}
