#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "zelt/signals.h"

#include "velmor/control/automation_control.h"
#include "velmor/plugins/plugin.h"
#include "velmor/plugins/read_only_control.h"

namespace VELMOR {

class Automatable;

/* What every host of plug-ins has in common: a plug-in insert of a route and
 * a region effect. The GUI's plug-in windows, preset bar and load graphs work
 * through this. */
class PlugInsertBase
{
public:
	virtual ~PlugInsertBase () {}

	/* the number of instances (one per replication) */
	virtual uint32_t get_count () const = 0;
	virtual std::shared_ptr<Plugin> plugin (uint32_t num = 0) const = 0;
	PluginType type () const { return plugin () ? plugin ()->type () : LADSPA; }

	/* which of the tool bar's parts a window shows, and whether its editor
	 * offers an on-screen keyboard (plug-ins that take MIDI) */
	enum UIElements : uint32_t {
		NoGUIToolbar = 0,
		BypassEnable = 1,
		PluginPreset = 2,
		AllUIElements = 3,
		MIDIKeyboard = 4
	};
	virtual UIElements ui_elements () const = 0;

	/* GUI thread: loads the preset into every instance */
	virtual bool load_preset (Plugin::PresetRecord);
	/* every input back to its default (as automation would: through the controls) */
	virtual bool can_reset_all_parameters ();
	virtual bool reset_parameters_to_default ();

	/* the insert's automation controls, keyed by port */
	virtual std::shared_ptr<AutomationControl> plugin_control (uint32_t port) const = 0;
	/* the output control ports (meters), keyed by port */
	std::shared_ptr<ReadOnlyControl> control_output (uint32_t port) const;
	std::vector<std::shared_ptr<ReadOnlyControl>> const& control_outputs () const { return _control_outputs_list; }

	/* Whether the insert's figures are offered to the user: false for one
	 * the user is not shown (a console section of a strip). GUI thread. */
	virtual bool provides_stats () const { return true; }
	/* Time that the plug-ins take per cycle, in microseconds, since the last
	 * clear: false while nothing was measured yet. Any thread. */
	bool get_stats (int64_t& min, int64_t& max, double& avg, double& dev) const;
	void clear_stats () { _stats_clear.store (true, std::memory_order_release); }

	/* A control of one plug-in input port: changing it changes every instance. */
	class PluginControl : public AutomationControl
	{
	public:
		PluginControl (Session&, PlugInsertBase&, Noktal::Parameter const&, ParameterDescriptor const&,
		               std::shared_ptr<AutomationList> list = std::shared_ptr<AutomationList> ());
		uint32_t port () const { return _parameter.id (); }
		/* Process thread: the value that playing automation gives at `when`. */
		bool automation_value_at (samplepos_t when, double& v) const { return played_value (when, v); }
		/* Not the process thread: takes a value that the plug-ins already have (a
		 * preset or a state was loaded). */
		void follow_plugin (double val);
		int set_state (XMLNode const&, int version) override;
	protected:
		void actually_set_value (double val, ZELT::Controllable::GroupControlDisposition) override;
	private:
		PlugInsertBase& _owner;
	};

	/* A control of one numeric property the plug-in lets the host set (an
	 * LV2 plug-in's patch:writable number, keyed by the property's URID): a
	 * change is sent to every instance as a patch:Set, and the control follows
	 * what the first instance announces of the property. No automation list:
	 * it cannot be automated. */
	class PropertyControl : public AutomationControl
	{
	public:
		PropertyControl (Session&, PlugInsertBase&, Noktal::Parameter const&, ParameterDescriptor const&);
		uint32_t key () const { return _parameter.id (); }
		/* takes a value that the plug-in has already, sending nothing */
		void follow_plugin (double val);
	protected:
		void actually_set_value (double val, ZELT::Controllable::GroupControlDisposition) override;
	private:
		PlugInsertBase& _owner;
	};
	/* the control of a numeric property (null when the plug-in has no such property) */
	std::shared_ptr<AutomationControl> property_control (uint32_t key) const;

	/* Bumped after any control's value changed other than by automation
	 * playback (which the process thread sees for itself): the process thread
	 * hands the controls' values to the plug-ins only when this moved. */
	uint32_t controls_serial () const { return _controls_serial.load (std::memory_order_acquire); }
	/* while a preset is loaded into the plug-ins the controls do not know its
	 * values yet: the process thread hands them nothing meanwhile */
	bool controls_held () const { return _controls_held.load (std::memory_order_acquire); }

protected:
	/* for the subclasses: make a control per input port and a read-only control per
	 * output port of the first instance; `owner` receives the automation controls */
	void make_controls (Session&, Automatable& owner);
	/* the state's "Port" children: each input control's value and automation
	 * (its id too where `with_ids`) */
	void add_port_states (XMLNode& node, bool with_ids) const;
	/* each control from its "Port" child of `node`: its id (where `with_ids`),
	 * its value, which `set_parameter` hands to the instances, and its automation */
	void set_port_states (XMLNode const& node, int version, bool with_ids,
	                      std::function<void (uint32_t port, float value)> const& set_parameter);
	/* the plug-in a state names by "type" and "unique-id", loaded afresh; none
	 * where it is not installed */
	static PluginPtr load_plugin_of_state (Session&, XMLNode const&);
	/* process thread: one cycle's time */
	void add_stat (int64_t usec);
	/* process thread: whether this cycle is one of those timed for the statistics
	 * (one in `stat_interval`: the clock is not read around every run) */
	bool stat_due () { return (++_stat_phase & (stat_interval - 1)) == 1; }
	static const uint32_t stat_interval = 16;
	/* process thread: asks for the lines of the controls' count of changes and of
	 * the statistics' phase, ahead of a run */
	void prefetch_serial_and_stat () const
	{
		__builtin_prefetch (&_controls_serial);
		__builtin_prefetch (&_stat_phase);
	}

	std::map<uint32_t, std::shared_ptr<PluginControl>> _plugin_controls;
	std::map<uint32_t, std::shared_ptr<PropertyControl>> _property_controls;
	ZELT::ScopedConnectionList _property_connections;
	std::map<uint32_t, std::shared_ptr<ReadOnlyControl>> _control_outputs;
	std::vector<std::shared_ptr<ReadOnlyControl>> _control_outputs_list;

	/* waits until no cycle that began before the call still runs (none to wait
	 * for by default) */
	virtual void wait_for_process_cycle () {}
	/* a control's value changed (not by automation playback); an override calls the base */
	virtual void controls_changed () { _controls_serial.fetch_add (1, std::memory_order_release); }

private:
	std::atomic<uint32_t> _controls_serial { 1 };
	std::atomic<bool> _controls_held { false };
	/* written by the process thread only; read whole by get_stats: the
	 * sequence is odd while the writer changes them */
	std::atomic<uint64_t> _stat_seq { 0 };
	std::atomic<int64_t> _stat_min { INT64_MAX };
	std::atomic<int64_t> _stat_max { 0 };
	std::atomic<uint64_t> _stat_count { 0 };
	std::atomic<double> _stat_mean { 0.0 };
	std::atomic<double> _stat_m2 { 0.0 };
	std::atomic<bool> _stats_clear { false };
	uint32_t _stat_phase = 0; /* process thread */
};

} /* namespace VELMOR */
