/*
 * Ties the plug-in instances of an insert to the controls the host sets, automates and saves.
 * make_controls builds the controls from one plug-in's parameters and properties. After that,
 * values travel two ways: actually_set_value sends a value to the instances and stores it in the
 * control, while follow_plugin only stores what a plug-in or a saved state reports. Presets and
 * saved port states come in through follow_plugin. Run times are kept separately, written by
 * add_stat and read by get_stats without a lock, under a sequence counter.
 */
#include <cmath>
#include <thread>

#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/control/automatable.h"
#include "velmor/control/automation_list.h"
#include "velmor/plugins/lv2_plugin.h"
#include "velmor/plugins/plug_insert_base.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/plugins/plugin_types.h"

using namespace VELMOR;

bool
PlugInsertBase::load_preset (Plugin::PresetRecord r)
{
	/* no cycle hands the controls' old values to the plug-ins between the load
	 * and the controls following it */
	_controls_held.store (true, std::memory_order_release);
	// The flag has to be set before this wait, since a cycle already under way may have read it
	// while it was still false.
	wait_for_process_cycle ();
	bool ok = true;
	for (uint32_t k = 0; k < get_count (); ++k) {
		// The load stands left of && so that it runs for every instance: if the first of two
		// fails, the second is still loaded and the result is false.
		ok = plugin (k)->load_preset (r) && ok;
	}
	/* the controls follow what the preset set */
	std::shared_ptr<Plugin> p = plugin ();
	for (auto const& c : _plugin_controls) {
		// Setting the control in the usual way would send the value back to the plug-ins;
		// following only stores it.
		c.second->follow_plugin (p->get_parameter (c.first));
	}
	// No path may leave between the two stores to this flag, or the controls would stay held.
	_controls_held.store (false, std::memory_order_release);
	return ok;
}

bool
PlugInsertBase::can_reset_all_parameters ()
{
	// One control playing automation is enough to refuse the reset, and so is having no controls
	// at all.
	for (auto const& c : _plugin_controls) {
		if (c.second->automation_playback ()) {
			return false;
		}
	}
	return !_plugin_controls.empty ();
}

bool
PlugInsertBase::reset_parameters_to_default ()
{
	// Tested for all controls before the first is touched, so a refused reset changes nothing.
	if (!can_reset_all_parameters ()) {
		return false;
	}
	for (auto const& c : _plugin_controls) {
		c.second->set_value (c.second->normal (), ZELT::Controllable::NoGroup);
	}
	return true;
}

std::shared_ptr<ReadOnlyControl>
PlugInsertBase::control_output (uint32_t port) const
{
	auto i = _control_outputs.find (port);
	return i == _control_outputs.end () ? std::shared_ptr<ReadOnlyControl> () : i->second;
}

void
PlugInsertBase::make_controls (Session& s, Automatable& owner)
{
	std::shared_ptr<Plugin> p = plugin ();
	if (!p) {
		return;
	}
	/* a plug-in with thousands of parameters would fill every automation menu:
	 * those past the user's limit (0: none) are controls that cannot be automated */
	const uint32_t limit = Config ? Config->get_limit_n_automatables () : 0;
	uint32_t n_inputs = 0;
	for (uint32_t port = 0; port < p->parameter_count (); ++port) {
		if (!p->parameter_is_control (port)) {
			continue;
		}
		ParameterDescriptor d;
		if (p->get_parameter_descriptor (port, d) != 0) {
			continue;
		}
		if (p->parameter_is_input (port)) {
			const Noktal::Parameter param (PluginAutomation, 0, port);
			std::shared_ptr<AutomationList> list (new AutomationList (param, d));
			std::shared_ptr<PluginControl> c (new PluginControl (s, *this, param, d, list));
			// Counts input controls, not port numbers, and only when there is a limit. With a
			// limit of 2, the third input control brings the count to 3 and is the first to be
			// flagged.
			if (limit > 0 && ++n_inputs > limit) {
				c->set_flag (ZELT::Controllable::NotAutomatable);
			}
			c->set_value_unchecked (p->get_parameter (port));
			_plugin_controls[port] = c;
			owner.add_control (c);
		} else {
			// Outputs are kept twice: by port for control_output, and in a list that keeps port
			// order.
			std::shared_ptr<ReadOnlyControl> r (new ReadOnlyControl (p, d, port));
			_control_outputs[port] = r;
			_control_outputs_list.push_back (r);
		}
	}
	/* the numeric properties an LV2 plug-in lets the host set */
	std::shared_ptr<LV2Plugin> lv2 = std::dynamic_pointer_cast<LV2Plugin> (p);
	if (!lv2) {
		return;
	}
	for (LV2Plugin::PropertyDescriptor const& pd : lv2->property_descriptors ()) {
		if (!pd.numeric ()) {
			continue;
		}
		std::shared_ptr<PropertyControl> c (new PropertyControl (s, *this, Noktal::Parameter (PluginPropertyAutomation, 0, pd.key), pd.desc));
		c->set_flag (ZELT::Controllable::NotAutomatable);
		Variant const now = lv2->get_property (pd.key);
		// A property with no numeric value yet starts at its descriptor's normal value.
		c->follow_plugin (Variant::type_is_numeric (now.type ()) ? now.to_double () : pd.desc.normal);
		_property_controls[pd.key] = c;
		owner.add_control (c);
	}
	/* the controls follow what the plug-in says (its own patch:Set, its
	 * restored state) and what was set through set_property directly */
	lv2->PropertyChanged.connect_same_thread (_property_connections, [this] (uint32_t key, Variant const& v) {
		auto i = _property_controls.find (key);
		// Properties without a control, non-numeric values and values the control already has are
		// ignored here.
		if (i != _property_controls.end () && Variant::type_is_numeric (v.type ()) && i->second->get_value () != v.to_double ()) {
			i->second->follow_plugin (v.to_double ());
		}
	});
}

std::shared_ptr<AutomationControl>
PlugInsertBase::property_control (uint32_t key) const
{
	auto i = _property_controls.find (key);
	return i == _property_controls.end () ? std::shared_ptr<AutomationControl> () : i->second;
}

// The empty list pointer leaves a property control without automation data.
PlugInsertBase::PropertyControl::PropertyControl (Session& s, PlugInsertBase& owner, Noktal::Parameter const& p, ParameterDescriptor const& d)
	: AutomationControl (s, p, d, std::shared_ptr<AutomationList> (), d.label)
	, _owner (owner)
{
}

void
PlugInsertBase::PropertyControl::follow_plugin (double val)
{
	// Names the base class's setter on purpose: the override below would send the value back to
	// the plug-in it came from.
	AutomationControl::actually_set_value (_desc.clamp (val), ZELT::Controllable::NoGroup);
}

void
PlugInsertBase::PropertyControl::actually_set_value (double val, ZELT::Controllable::GroupControlDisposition gcd)
{
	val = _desc.clamp (val);
	/* the control takes the value first: the instances' announcement of it
	 * (PropertyChanged) then finds nothing to follow */
	AutomationControl::actually_set_value (val, gcd);
	for (uint32_t k = 0; k < _owner.get_count (); ++k) {
		std::shared_ptr<LV2Plugin> lv2 = std::dynamic_pointer_cast<LV2Plugin> (_owner.plugin (k));
		LV2Plugin::PropertyDescriptor const* d = lv2 ? lv2->property_descriptor (key ()) : nullptr;
		// The value is sent in the property's own datatype. Instances that are not LV2 or lack the
		// key are skipped, and a failed send only warns: the control keeps the new value.
		if (d && !lv2->set_property (key (), Variant (d->datatype, val))) {
			ZELT::warning << lv2->name () << ": the value of " << d->label << " could not be sent" << ZELT::endmsg;
		}
	}
}

void
PlugInsertBase::add_stat (int64_t usec)
{
	/* Welford's running mean and variance; only the process thread writes */
	const uint64_t seq = _stat_seq.load (std::memory_order_relaxed);
	// An odd number marks an update in progress. The fence after it keeps the figures' stores from
	// becoming visible ahead of the odd number.
	_stat_seq.store (seq + 1, std::memory_order_relaxed);
	std::atomic_thread_fence (std::memory_order_release);
	// A requested clear is carried out here, by the thread that writes the figures, and the
	// exchange uses the request up. This run then counts as the first of the new series.
	if (_stats_clear.exchange (false, std::memory_order_acq_rel)) {
		_stat_min.store (INT64_MAX, std::memory_order_relaxed);
		_stat_max.store (0, std::memory_order_relaxed);
		_stat_count.store (0, std::memory_order_relaxed);
		_stat_mean.store (0.0, std::memory_order_relaxed);
		_stat_m2.store (0.0, std::memory_order_relaxed);
	}
	const uint64_t n = _stat_count.load (std::memory_order_relaxed) + 1;
	const double mean = _stat_mean.load (std::memory_order_relaxed);
	const double delta = usec - mean;
	const double nmean = mean + delta / n;
	// Uses the distance to both the old and the new mean. Runs of 10 and 20: the first gives mean
	// 10 and sum 0; the second has delta 10 and new mean 15, so the sum becomes 10 * 5 = 50.
	_stat_m2.store (_stat_m2.load (std::memory_order_relaxed) + delta * (usec - nmean), std::memory_order_relaxed);
	_stat_mean.store (nmean, std::memory_order_relaxed);
	if (usec < _stat_min.load (std::memory_order_relaxed)) _stat_min.store (usec, std::memory_order_relaxed);
	if (usec > _stat_max.load (std::memory_order_relaxed)) _stat_max.store (usec, std::memory_order_relaxed);
	_stat_count.store (n, std::memory_order_relaxed);
	// Even again; the release order makes the figures visible to a reader that sees this number.
	_stat_seq.store (seq + 2, std::memory_order_release);
}

// Returns false, with the arguments untouched, when no run has been counted or when all 64 tries
// met an update.
bool
PlugInsertBase::get_stats (int64_t& min, int64_t& max, double& avg, double& dev) const
{
	/* one run's figures together: a mean is never read with the extremes of
	 * another run, nor half of a reset */
	for (int tries = 0; tries < 64; ++tries) {
		const uint64_t s0 = _stat_seq.load (std::memory_order_acquire);
		if (s0 & 1) {
			std::this_thread::yield ();
			continue;
		}
		const uint64_t n = _stat_count.load (std::memory_order_relaxed);
		const int64_t mn = _stat_min.load (std::memory_order_relaxed);
		const int64_t mx = _stat_max.load (std::memory_order_relaxed);
		const double mean = _stat_mean.load (std::memory_order_relaxed);
		const double m2 = _stat_m2.load (std::memory_order_relaxed);
		std::atomic_thread_fence (std::memory_order_acquire);
		// A changed number means an update began during the reads, so the copies may be mixed and
		// are dropped. The fence above keeps those reads ahead of this check.
		if (_stat_seq.load (std::memory_order_relaxed) != s0) {
			continue;
		}
		if (n == 0) {
			return false;
		}
		min = mn;
		max = mx;
		avg = mean;
		// Sample deviation: for runs of 10 and 20 it is sqrt (50 / 1), about 7.07. A single run
		// would divide by zero, hence 0.
		dev = n > 1 ? sqrt (m2 / (n - 1)) : 0.0;
		return true;
	}
	return false;
}

PlugInsertBase::PluginControl::PluginControl (Session& s, PlugInsertBase& owner, Noktal::Parameter const& p, ParameterDescriptor const& d, std::shared_ptr<AutomationList> list)
	: AutomationControl (s, p, d, list, d.label)
	, _owner (owner)
{
}

void
PlugInsertBase::PluginControl::follow_plugin (double val)
{
	// Stores the value through the base class, so no instance's set_parameter is called from here.
	AutomationControl::actually_set_value (_desc.clamp (val), ZELT::Controllable::NoGroup);
	_owner.controls_changed ();
}

int
PlugInsertBase::PluginControl::set_state (XMLNode const& node, int version)
{
	/* the restored value reaches the plug-ins at the next cycle */
	const int r = AutomationControl::set_state (node, version);
	_owner.controls_changed ();
	return r;
}

void
PlugInsertBase::PluginControl::actually_set_value (double val, ZELT::Controllable::GroupControlDisposition gcd)
{
	val = _desc.clamp (val);
	for (uint32_t k = 0; k < _owner.get_count (); ++k) {
		std::shared_ptr<Plugin> p = _owner.plugin (k);
		/* the value it has already (a new control taking the plug-in's
		 * value) changes nothing since its preset */
		bool const changed = p->get_parameter (port ()) != (float) val;
		// Called even for an equal value. The comparison has to come before it, and in float: 0.1
		// as a double never equals the float the plug-in keeps.
		p->set_parameter (port (), (float) val);
		if (changed) {
			p->parameter_changed_externally ();
		}
	}
	AutomationControl::actually_set_value (val, gcd);
	_owner.controls_changed ();
}

void
PlugInsertBase::add_port_states (XMLNode& node, bool with_ids) const
{
	for (auto const& pc : _plugin_controls) {
		XMLNode* c = node.add_child ("Port");
		c->set_property ("index", pc.first);
		if (with_ids) {
			c->set_property ("id", pc.second->id ().to_s ());
		}
		c->set_property ("value", pc.second->get_value ());
		auto l = pc.second->alist ();
		// An empty list with automation off is not written; set_port_states leaves a control's
		// list alone when the child is absent.
		if (l && (!l->empty () || l->automation_state () != Off)) {
			c->add_child_nocopy (l->get_state ());
		}
	}
}

void
PlugInsertBase::set_port_states (XMLNode const& node, int version, bool with_ids,
                                 std::function<void (uint32_t port, float value)> const& set_parameter)
{
	for (auto const* c : node.children ("Port")) {
		uint32_t port;
		double v;
		// Entries without an index, or for a port that has no control, are skipped and the rest
		// are still restored.
		if (!c->get_property ("index", port)) continue;
		auto i = _plugin_controls.find (port);
		if (i == _plugin_controls.end ()) continue;
		std::string cid;
		if (with_ids && c->get_property ("id", cid)) {
			i->second->set_id (cid);
		}
		if (c->get_property ("value", v)) {
			i->second->follow_plugin (v);
			// Passes on the value read back from the control, which has been clamped: a saved 1.5
			// in a range of 0 to 1 arrives as 1.
			set_parameter (port, (float) i->second->get_value ());
		}
		if (XMLNode const* l = c->child ("AutomationList")) {
			if (i->second->alist ()) {
				i->second->alist ()->set_state (*l, version);
			}
		}
	}
}

PluginPtr
PlugInsertBase::load_plugin_of_state (Session& session, XMLNode const& node)
{
	std::string type, uid;
	PluginType pt;
	// The tests run left to right, so the type name is read before it is turned into pt. A missing
	// property, an unknown type or a plug-in that is not found gives an empty pointer.
	if (node.get_property ("type", type) && node.get_property ("unique-id", uid) && plugin_type_from_name (type, pt)) {
		if (PluginInfoPtr info = PluginManager::instance ().find_plugin (pt, uid)) {
			return info->load (session);
		}
	}
	return PluginPtr ();
}
