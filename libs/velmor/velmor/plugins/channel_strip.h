#pragma once

#include <map>
#include <memory>
#include <vector>

#include "zelt/signals.h"

#include "velmor/control/automation_control.h"
#include "velmor/process/processor.h"

class XMLNode;

namespace VELMOR {

class PluginInsert;
class ReadOnlyControl;
class Route;
class Session;

/* The console processors of one route: inserts of the channel-strip LADSPA
 * library ("miltrave"), chosen by the route's kind, and the strip's view of
 * them for the console sections: `control (id, index)` and `meter (id)` by
 * the strip's numbers, the three style controls (EQ, compressor and gate in
 * the console's own or the modelled style) and the collapsed state of each
 * section.
 *
 * A channel (track or plain bus) carries the input drive stage, denoiser,
 * gate, EQ, compressor and de-esser before its fader; a mix bus its tape
 * input stage, EQ and compressor; the master its tape input stage, EQ and
 * compressor before the fader and the limiter with the master meters after
 * it. The monitor section, foldback busses and the auditioner carry none.
 *
 * GUI thread (or the session loader) only; the inserts themselves run on the
 * process thread like any other. */
class ChannelStrip
{
public:
	enum Kind {
		NoStrip,
		Channel,
		MixBus,
		Master
	};

	explicit ChannelStrip (Route&);
	~ChannelStrip ();

	static Kind kind_for (Route const&);
	Kind kind () const { return _kind; }

	/* Makes the inserts for the route's kind and styles, keeping the values of the
	 * ones that stay. False (with a warning) when the library cannot be found or
	 * loaded: the route then has no console processors. */
	bool build ();
	bool empty () const { return _inserts.empty (); }

	/* the inserts in the order they run, before and after the fader */
	ProcessorList pre_fader () const;
	ProcessorList post_fader () const;
	/* every insert, by kind */
	std::shared_ptr<PluginInsert> insert (Processor::ChannelStripType) const;

	/* One parameter of the strip by the console's numbers (0 to 56; `index` is the
	 * band for 2 to 5, else 0); empty where this kind of route has no such one. */
	std::shared_ptr<AutomationControl> control (int id, int index) const;
	/* One meter reading by the console's numbers (0 to 14); empty where none. */
	std::shared_ptr<ReadOnlyControl> meter (int id) const;

	/* 0 the console's own style, above 0 the modelled one */
	std::shared_ptr<AutomationControl> eq_type_control () const { return _eq_type; }
	std::shared_ptr<AutomationControl> comp_type_control () const { return _comp_type; }
	std::shared_ptr<AutomationControl> gate_type_control () const { return _gate_type; }

	bool view_collapsed (Processor::ChannelStripType t) const;
	void collapse_view (Processor::ChannelStripType t, bool yn);

	/* The styles and collapsed sections; the inserts save as the route's processors. */
	XMLNode& get_state () const;
	int set_state (XMLNode const&, int version);
	/* A saved insert of the strip: takes its values, automation and id. True when
	 * the strip has an insert of that kind and plug-in. */
	bool adopt_state (XMLNode const& insert_node, int version);

	/* the processors changed (the route runs the new set): sections bind again */
	ZELT::Signal<void ()> Changed;
	ZELT::Signal<void (Processor::ChannelStripType)> CollapseViewChanged;

	/* the library's plug-in ids */
	enum Id : uint32_t {
		ChannelPre = 9300,
		ChannelEQ = 9399,
		ChannelComp = 9380,
		BusPre = 9304,
		BusEQ = 9305,
		BusComp = 9381,
		MasterPre = 9336,
		MasterEQ = 9337,
		MasterComp = 9382,
		MasterPost = 9339,
		ConsoleGate = 9385,
		ModelledEQ = 9398,
		ModelledComp = 9390,
		ModelledGate = 9395,
		Denoise = 9388,
		Deess = 9387
	};

private:
	struct Slot {
		Processor::ChannelStripType type;
		uint32_t plugin_id;
		bool post_fader;
	};
	std::vector<Slot> slots () const;
	std::shared_ptr<PluginInsert> make_insert (Slot const&);
	/* the plug-in port of one strip number on the insert that carries it */
	struct Binding {
		Processor::ChannelStripType type;
		const char* port_name;
		int nth; /* which of several ports of that name (the library's unnamed switches) */
	};
	int port_of (PluginInsert const&, Binding const&) const;
	void style_changed ();
	/* gives the strip's controls the texts of their units (ChannelStripTexts) */
	void give_value_texts ();

	Route& _route;
	Session& _session;
	Kind _kind;
	std::vector<std::pair<Slot, std::shared_ptr<PluginInsert>>> _inserts;
	std::shared_ptr<AutomationControl> _eq_type;
	std::shared_ptr<AutomationControl> _comp_type;
	std::shared_ptr<AutomationControl> _gate_type;
	std::map<int, bool> _collapsed;
	ZELT::ScopedConnectionList _connections;
};

} /* namespace VELMOR */
