/*
 * Turns a route's kind and three style controls into a list of plug-in inserts, and finds their
 * controls and meters by number through static tables. slots () says which plug-ins are wanted,
 * and build () reuses or loads inserts to match; a change of style leads back to build (). The
 * list _inserts is what the lookups, the fader lists and adopt_state () read, so they find nothing
 * until build () has filled it. On loading, set_state () has to come before adopt_state (),
 * because the styles decide which plug-in ids can take a saved processor.
 */
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "velmor/mixer/route.h"
#include "velmor/session/session.h"
#include "velmor/plugins/channel_strip.h"
#include "velmor/plugins/channel_strip_texts.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/plugins/read_only_control.h"

using namespace VELMOR;

namespace {

typedef Processor::ChannelStripType CST;

/* One strip number on one port: (id, index) -> the insert's kind, the port's
 * name and which of the ports of that name. */
struct Row {
	int id;
	int index;
	CST type;
	const char* port;
	// Counted from 0 among the control ports that bear the same name.
	int nth;
};

/* A channel's console EQ ("K7W EQ") and its modelled one ("8wF EQ") share their
 * port names; so do the gates and compressors where both have a parameter. */
const Row channel_rows[] = {
	{ 0, 0, Processor::Equalizer, "EQ Enable", 0 },
	{ 1, 0, Processor::Equalizer, "EQ Mode", 0 },
	{ 2, 0, Processor::Equalizer, "Lo Gain", 0 },
	{ 2, 1, Processor::Equalizer, "Lo Mid Gain", 0 },
	{ 2, 2, Processor::Equalizer, "Hi Mid Gain", 0 },
	{ 2, 3, Processor::Equalizer, "Hi Gain", 0 },
	{ 3, 0, Processor::Equalizer, "Lo Freq", 0 },
	{ 3, 1, Processor::Equalizer, "Lo Mid Freq", 0 },
	{ 3, 2, Processor::Equalizer, "Hi Mid Freq", 0 },
	{ 3, 3, Processor::Equalizer, "Hi Freq", 0 },
	{ 4, 1, Processor::Equalizer, "Lo Mid Q", 0 },
	{ 4, 2, Processor::Equalizer, "Hi Mid Q", 0 },
	{ 5, 0, Processor::Equalizer, "Lo Bell Enable", 0 },
	{ 5, 3, Processor::Equalizer, "Hi Bell Enable", 0 },
	{ 6, 0, Processor::Equalizer, "Filt Enable", 0 }, /* the console style's filter switch */
	{ 7, 0, Processor::Equalizer, "HP Freq", 0 },
	{ 9, 0, Processor::Equalizer, "Filt Enable", 0 }, /* the modelled style's filter switch */
	{ 10, 0, Processor::Equalizer, "LP Freq", 0 },
	{ 13, 0, Processor::InputStage, "hidden", 0 },  /* the drive switch: on at 1 */
	{ 14, 0, Processor::Compressor, "Compressor Enable", 0 },
	{ 14, 0, Processor::Compressor, "Dynamics Enable", 0 },
	{ 15, 0, Processor::Compressor, "Mode", 0 },
	{ 16, 0, Processor::Compressor, "Threshold", 0 },
	{ 16, 0, Processor::Compressor, "Comp Threshold", 0 },
	{ 17, 0, Processor::Compressor, "Makeup Gain", 0 },
	{ 18, 0, Processor::Compressor, "Ratio", 0 },
	{ 18, 0, Processor::Compressor, "Comp Ratio", 0 },
	{ 19, 0, Processor::Compressor, "Attack", 0 },
	{ 20, 0, Processor::Compressor, "Release", 0 },
	{ 20, 0, Processor::Compressor, "Comp Release", 0 },
	{ 21, 0, Processor::Compressor, "SC Filter Freq", 0 },
	{ 23, 0, Processor::Compressor, "Comp Fast Attack", 0 },
	{ 24, 0, Processor::Compressor, "Mix", 0 },
	{ 25, 0, Processor::Compressor, "Peak/RMS", 0 },
	{ 26, 0, Processor::Gate, "Gate Enable", 0 },
	{ 27, 0, Processor::Gate, "Expander", 0 },
	{ 27, 0, Processor::Gate, "Gate/Expand", 0 },
	{ 28, 0, Processor::Gate, "Threshold", 0 },
	{ 28, 0, Processor::Gate, "Gate Threshold", 0 },
	{ 29, 0, Processor::Gate, "Expander Ratio", 0 },
	{ 30, 0, Processor::Gate, "Expander Knee", 0 },
	{ 31, 0, Processor::Gate, "Depth", 0 },
	{ 31, 0, Processor::Gate, "Gate Range", 0 },
	{ 32, 0, Processor::Gate, "Gate hysteresis", 0 },
	{ 33, 0, Processor::Gate, "Gate hold", 0 },
	{ 33, 0, Processor::Gate, "Gate Hold", 0 },
	{ 34, 0, Processor::Gate, "Attack", 0 },
	{ 35, 0, Processor::Gate, "Release", 0 },
	{ 35, 0, Processor::Gate, "Gate Release", 0 },
	{ 36, 0, Processor::Gate, "hidden", 0 }, /* the side-chain listen switch */
	{ 37, 0, Processor::Gate, "SC Filter Enable", 0 },
	{ 38, 0, Processor::Gate, "SC Filter Freq", 0 },
	{ 40, 0, Processor::Gate, "Gate Fast Attack", 0 },
	{ 41, 0, Processor::DeEsser, "Deess Enable", 0 },
	{ 42, 0, Processor::DeEsser, "HI In", 0 },
	{ 43, 0, Processor::DeEsser, "Threshold", 0 },
	{ 44, 0, Processor::DeEsser, "Attack", 0 },
	{ 45, 0, Processor::DeEsser, "Ess Depth", 0 },
	{ 46, 0, Processor::DeEsser, "Ess Freq", 0 },
	{ 47, 0, Processor::DeEsser, "Ess Solo", 0 },
	{ 48, 0, Processor::DeEsser, "Hi Depth", 0 },
	{ 49, 0, Processor::DeEsser, "Hi Freq", 0 },
	{ 50, 0, Processor::DeEsser, "Hi Solo", 0 },
	{ 51, 0, Processor::Denoiser, "Denoise Enable", 0 },
	{ 52, 0, Processor::Denoiser, "Threshold", 0 },
	{ 53, 0, Processor::Denoiser, "Low Depth", 0 },
	{ 54, 0, Processor::Denoiser, "High Depth", 0 },
	{ 55, 0, Processor::Denoiser, "Makeup", 0 },
};

/* mix busses and the master: tape stage, tone EQ, compressor (and the master's limiter) */
const Row bus_rows[] = {
	{ 0, 0, Processor::Equalizer, "Enable", 0 },
	{ 2, 0, Processor::Equalizer, "Lo Gain", 0 },
	{ 2, 1, Processor::Equalizer, "Mid Gain", 0 },
	{ 2, 2, Processor::Equalizer, "Hi Gain", 0 },
	{ 6, 0, Processor::Equalizer, "Filt Enable", 0 },
	{ 7, 0, Processor::Equalizer, "HP Freq", 0 },
	{ 12, 0, Processor::InputStage, "Tape Drive", 0 },
	{ 13, 0, Processor::InputStage, "Tape Color", 0 },
	{ 14, 0, Processor::Compressor, "Compressor Enable", 0 },
	{ 15, 0, Processor::Compressor, "Mode", 0 },
	{ 16, 0, Processor::Compressor, "Threshold", 0 },
	{ 17, 0, Processor::Compressor, "Makeup Gain", 0 },
	{ 18, 0, Processor::Compressor, "Ratio", 0 },
	{ 19, 0, Processor::Compressor, "Attack", 0 },
	{ 20, 0, Processor::Compressor, "Release", 0 },
	{ 21, 0, Processor::Compressor, "SC Filter Freq", 0 },
	{ 56, 0, Processor::Limiter, "Limiter Enable", 0 },
};

struct MeterRow {
	int id;
	CST type;
	const char* port;
};

// Names repeat between plug-ins ("meter" and "redux" for compressor and gate), so a port is found
// only together with its insert type.
const MeterRow meter_rows[] = {
	{ 0, Processor::InputStage, "sat_meter" },
	{ 1, Processor::Limiter, "phase low" },
	{ 2, Processor::Limiter, "phase high" },
	{ 3, Processor::Limiter, "k14" },
	{ 4, Processor::Limiter, "lim redux" },
	{ 5, Processor::Compressor, "meter" },
	{ 6, Processor::Compressor, "redux" },
	{ 7, Processor::Gate, "meter" },
	{ 8, Processor::Gate, "redux" },
	{ 9, Processor::DeEsser, "inmeter" },
	{ 10, Processor::DeEsser, "esredux" },
	{ 11, Processor::DeEsser, "hiredux" },
	{ 12, Processor::Denoiser, "meterIn" },
	{ 13, Processor::Denoiser, "reduxLo" },
	{ 14, Processor::Denoiser, "reduxHi" },
};

// A two-way switch, 0 or 1, made with an empty automation list pointer. The three styles share one
// parameter type and differ only in `n`, so each needs its own number.
std::shared_ptr<AutomationControl>
make_style_control (Session& s, uint32_t n, std::string const& name)
{
	ParameterDescriptor d (Noktal::Parameter (PluginPropertyAutomation, 0, n));
	d.lower = 0.f;
	d.upper = 1.f;
	d.normal = 0.f;
	d.integer_step = true;
	d.enumeration = true;
	d.label = name;
	d.update_steps ();
	return std::shared_ptr<AutomationControl> (new AutomationControl (s, Noktal::Parameter (PluginPropertyAutomation, 0, n), d, std::shared_ptr<AutomationList> (), name));
}

} /* namespace */

// The kind is settled here once and is not worked out again if the route's flags change later. No
// insert is made yet: the list stays empty until build (), set_state () or a change of style.
ChannelStrip::ChannelStrip (Route& r)
	: _route (r)
	, _session (r.session ())
	, _kind (kind_for (r))
{
	_eq_type = make_style_control (_session, 0, "eq-type");
	_comp_type = make_style_control (_session, 1, "comp-type");
	_gate_type = make_style_control (_session, 2, "gate-type");
	for (auto c : { _eq_type, _comp_type, _gate_type }) {
		c->Changed.connect_same_thread (_connections, [this] (bool, ZELT::Controllable::GroupControlDisposition) { style_changed (); });
	}
}

ChannelStrip::~ChannelStrip ()
{
	// The slots hold a bare `this`, so they are cut before the members they use go away.
	_connections.drop_connections ();
}

ChannelStrip::Kind
ChannelStrip::kind_for (Route const& r)
{
	// The order matters: the routes without a strip are sorted out first, then the master, then
	// the mix busses. Whatever is left, track or plain bus, counts as a channel.
	if (r.is_monitor () || r.is_foldbackbus () || r.is_auditioner () || r.is_surround_master ()) {
		return NoStrip;
	}
	if (r.is_master ()) {
		return Master;
	}
	if (r.presentation_info ().flags () & PresentationInfo::PraxelBus) {
		return MixBus;
	}
	return Channel;
}

// The order of each list is the order in which the inserts run, as build (), pre_fader () and
// post_fader () all keep it.
std::vector<ChannelStrip::Slot>
ChannelStrip::slots () const
{
	// Read afresh on each call. With eq-type at 1 a channel gets ModelledEQ (9398) in the place of
	// ChannelEQ (9399), and the other five slots stay as they were.
	const bool modelled_eq = _eq_type->get_value () > 0;
	const bool modelled_comp = _comp_type->get_value () > 0;
	const bool modelled_gate = _gate_type->get_value () > 0;
	switch (_kind) {
	case Channel:
		return {
			{ Processor::InputStage, ChannelPre, false },
			{ Processor::Denoiser, Denoise, false },
			{ Processor::Gate, modelled_gate ? (uint32_t) ModelledGate : (uint32_t) ConsoleGate, false },
			{ Processor::Equalizer, modelled_eq ? (uint32_t) ModelledEQ : (uint32_t) ChannelEQ, false },
			{ Processor::Compressor, modelled_comp ? (uint32_t) ModelledComp : (uint32_t) ChannelComp, false },
			{ Processor::DeEsser, Deess, false },
		};
	// The styles play no part for busses and the master, so a change of style there leads build ()
	// to the same list.
	case MixBus:
		return {
			{ Processor::InputStage, BusPre, false },
			{ Processor::Equalizer, BusEQ, false },
			{ Processor::Compressor, BusComp, false },
		};
	case Master:
		return {
			{ Processor::InputStage, MasterPre, false },
			{ Processor::Equalizer, MasterEQ, false },
			{ Processor::Compressor, MasterComp, false },
			{ Processor::Limiter, MasterPost, true },
		};
	case NoStrip:
		break;
	}
	return {};
}

// Null both when the plug-in is not found and when it does not load; build () treats the two alike
// and leaves the slot out.
std::shared_ptr<PluginInsert>
ChannelStrip::make_insert (Slot const& s)
{
	/* our own library, known by its name: never a scan of what else is installed */
	PluginInfoPtr info = PluginManager::instance ().shipped_ladspa_plugin ("miltrave.so", s.plugin_id);
	if (!info) {
		return std::shared_ptr<PluginInsert> ();
	}
	PluginPtr p = info->load (_session);
	if (!p) {
		return std::shared_ptr<PluginInsert> ();
	}
	std::shared_ptr<PluginInsert> pi (new PluginInsert (_session, p));
	pi->set_channelstrip (s.type);
	/* a console processor keeps the route's channels (a mono channel stays mono) */
	pi->set_strict_io (true);
	pi->set_display_to_user (false);
	pi->set_owner (&_route);
	return pi;
}

bool
ChannelStrip::build ()
{
	if (_kind == NoStrip) {
		return false;
	}
	// The new list is put together beside the old one, which is still needed for reuse, for the
	// comparison and for letting go of what is no longer used.
	std::vector<std::pair<Slot, std::shared_ptr<PluginInsert>>> n;
	bool complete = true;
	for (Slot const& s : slots ()) {
		std::shared_ptr<PluginInsert> keep;
		for (auto const& old : _inserts) {
			// Both the plug-in and the type must match. An insert that stays is the same object,
			// so its values and its bindings outlive a change of style elsewhere in the strip.
			if (old.first.plugin_id == s.plugin_id && old.first.type == s.type) {
				keep = old.second;
			}
		}
		if (!keep) {
			keep = make_insert (s);
		}
		if (!keep) {
			// A slot that cannot be filled is left out and the others are still made; the result
			// tells the caller that the strip is not whole.
			complete = false;
			continue;
		}
		n.push_back (std::make_pair (s, keep));
	}
	// Shared by all strips, so the warning is given once per run of the program and not once per
	// route. exchange () is reached only when the first two conditions hold, so a strip that still
	// has inserts does not use it up.
	static std::atomic<bool> warned { false };
	if (!complete && _inserts.empty () && !warned.exchange (true)) {
		ZELT::warning << "the console processors (the \"miltrave\" LADSPA library) cannot be loaded: \"" << _route.name ()
		              << "\" and the other routes have no console strip" << ZELT::endmsg;
	}
	// The sizes are compared first because std::equal reads as many old entries as there are new
	// ones. The inserts are compared by pointer and in order, so a reused set counts as unchanged
	// and raises no signal.
	const bool changed = n.size () != _inserts.size () || !std::equal (n.begin (), n.end (), _inserts.begin (), [] (auto const& a, auto const& b) { return a.second == b.second; });
	// From here on `n` holds the previous set, which the last loop goes through.
	_inserts.swap (n);
	if (changed) {
		// Done before the signal, so that sections which bind again already find the new texts on
		// the controls.
		give_value_texts ();
	}
	if (changed) {
		// The route hears of the new set before the listeners of Changed do, and both come before
		// the old inserts are told to drop their references. Letting go first would pull
		// processors out from under a route that still lists them.
		_route.channel_strip_changed ();
		Changed ();
	}
	for (auto const& old : n) {
		/* the ones that went go with their references */
		bool kept = false;
		for (auto const& i : _inserts) {
			kept = kept || i.second == old.second;
		}
		if (!kept) {
			old.second->drop_references ();
		}
	}
	return complete;
}

void
ChannelStrip::give_value_texts ()
{
	/* each knob of the strip reads in its unit (a knob position as the
	 * frequency or gain it stands for); the console EQ's Hi and Lo bands
	 * follow their bell switches */
	if (_kind == NoStrip) {
		return;
	}
	// Mix busses and the master share one table. Its limiter row finds no insert on a mix bus and
	// is passed over there.
	Row const* begin = _kind == Channel ? channel_rows : bus_rows;
	Row const* end = _kind == Channel ? channel_rows + sizeof (channel_rows) / sizeof (Row) : bus_rows + sizeof (bus_rows) / sizeof (Row);
	for (Row const* r = begin; r != end; ++r) {
		std::shared_ptr<PluginInsert> pi = insert (r->type);
		// -1 stands both for a missing insert and for a plug-in without a port of that name. Rows
		// written for the other style drop out here.
		const int port = pi ? port_of (*pi, Binding { r->type, r->port, r->nth }) : -1;
		std::shared_ptr<AutomationControl> c = port >= 0 ? pi->plugin_control ((uint32_t) port) : std::shared_ptr<AutomationControl> ();
		if (!c) {
			continue;
		}
		// The id comes as decimal text and is turned into the number that for_port () compares
		// with the Id values.
		const uint32_t uid = (uint32_t) strtoul (pi->plugin ()->unique_id ().c_str (), nullptr, 10);
		// Only the two outer bands (index 0 and 3) of the gains (2) and frequencies (3) have a
		// bell switch. The bus table has no number 5, so the pointer stays empty there.
		std::shared_ptr<AutomationControl> bell = (r->id == 2 || r->id == 3) && (r->index == 0 || r->index == 3) ? control (5, r->index) : std::shared_ptr<AutomationControl> ();
		// An empty function means that this port has no text of its own, and the control is left
		// as it is.
		if (std::function<std::string (double)> t = ChannelStripTexts::for_port (uid, r->port, bell)) {
			c->set_value_text (std::move (t));
		}
	}
}

void
ChannelStrip::style_changed ()
{
	build ();
}

ProcessorList
ChannelStrip::pre_fader () const
{
	ProcessorList l;
	for (auto const& i : _inserts) {
		// Keeps the running order. On the master this gives input stage, EQ and compressor; the
		// limiter is the one slot marked post-fader.
		if (!i.first.post_fader) l.push_back (i.second);
	}
	return l;
}

ProcessorList
ChannelStrip::post_fader () const
{
	ProcessorList l;
	for (auto const& i : _inserts) {
		if (i.first.post_fader) l.push_back (i.second);
	}
	return l;
}

std::shared_ptr<PluginInsert>
ChannelStrip::insert (Processor::ChannelStripType t) const
{
	for (auto const& i : _inserts) {
		// No list from slots () holds a type twice, so the first match is the only one.
		if (i.first.type == t) return i.second;
	}
	return std::shared_ptr<PluginInsert> ();
}

// Goes through the ports in the plug-in's own order and counts those whose name matches. With nth
// 0 the first is taken, with nth 1 the second. Inputs and outputs both count, as meter () looks up
// its ports here too; control () checks the direction itself.
int
ChannelStrip::port_of (PluginInsert const& pi, Binding const& b) const
{
	std::shared_ptr<Plugin> p = pi.plugin ();
	int seen = 0;
	for (uint32_t port = 0; port < p->parameter_count (); ++port) {
		if (p->parameter_is_control (port) && p->parameter_name (port) == b.port_name) {
			if (seen++ == b.nth) {
				return (int) port;
			}
		}
	}
	return -1;
}

std::shared_ptr<AutomationControl>
ChannelStrip::control (int id, int index) const
{
	Row const* begin = _kind == Channel ? channel_rows : bus_rows;
	Row const* end = _kind == Channel ? channel_rows + sizeof (channel_rows) / sizeof (Row) : bus_rows + sizeof (bus_rows) / sizeof (Row);
	if (_kind == NoStrip) {
		return std::shared_ptr<AutomationControl> ();
	}
	for (Row const* r = begin; r != end; ++r) {
		// Several rows may carry the same number, as 14 does with "Compressor Enable" and
		// "Dynamics Enable". A row that leads to no port does not end the search, so the name that
		// the loaded plug-in has is the one found.
		if (r->id != id || r->index != index) continue;
		std::shared_ptr<PluginInsert> pi = insert (r->type);
		if (!pi) continue;
		/* the two filter switches: 6 is the console style's, 9 the modelled one's */
		const bool modelled = pi->plugin ()->unique_id () == std::to_string ((uint32_t) ModelledEQ);
		// Both rows name the port "Filt Enable", so the name cannot tell the styles apart. With
		// the console EQ loaded, 9 gives nothing; with the modelled one, 6 gives nothing.
		if (_kind == Channel && ((id == 6 && modelled) || (id == 9 && !modelled))) continue;
		const int port = port_of (*pi, Binding { r->type, r->port, r->nth });
		if (port >= 0 && pi->plugin ()->parameter_is_input ((uint32_t) port)) {
			return pi->plugin_control ((uint32_t) port);
		}
	}
	return std::shared_ptr<AutomationControl> ();
}

std::shared_ptr<ReadOnlyControl>
ChannelStrip::meter (int id) const
{
	for (MeterRow const& r : meter_rows) {
		if (r.id != id) continue;
		// One table serves each kind of route: meter 4 asks for the limiter, which a channel does
		// not have, so the result there is empty.
		std::shared_ptr<PluginInsert> pi = insert (r.type);
		if (!pi) continue;
		const int port = port_of (*pi, Binding { r.type, r.port, 0 });
		if (port >= 0) {
			return pi->control_output ((uint32_t) port);
		}
	}
	return std::shared_ptr<ReadOnlyControl> ();
}

bool
ChannelStrip::view_collapsed (Processor::ChannelStripType t) const
{
	auto i = _collapsed.find ((int) t);
	// A section without an entry is open, the same as one stored as false.
	return i != _collapsed.end () && i->second;
}

void
ChannelStrip::collapse_view (Processor::ChannelStripType t, bool yn)
{
	// No change means no signal and no session marked as modified.
	if (view_collapsed (t) == yn) {
		return;
	}
	// Stored before the signal, so that a handler which asks view_collapsed () gets the new state.
	_collapsed[(int) t] = yn;
	_session.set_dirty ();
	CollapseViewChanged (t);
}

// The node is allocated here and returned by reference; freeing it falls to whoever receives it.
XMLNode&
ChannelStrip::get_state () const
{
	XMLNode* node = new XMLNode ("ChannelStrip");
	node->set_property ("eq-type", (int) _eq_type->get_value ());
	node->set_property ("comp-type", (int) _comp_type->get_value ());
	node->set_property ("gate-type", (int) _gate_type->get_value ());
	for (auto const& c : _collapsed) {
		// Only collapsed sections are written. set_state () clears the map first, so a section
		// that is not mentioned comes back open.
		if (c.second) {
			node->add_child ("Collapsed")->set_property ("view", c.first);
		}
	}
	return *node;
}

int
ChannelStrip::set_state (XMLNode const& node, int)
{
	int v;
	/* the styles first: they choose the inserts that the saved processors go into */
	_connections.drop_connections ();
	// The connections are cut meanwhile, so setting three styles does not rebuild the strip up to
	// three times. A property that is missing leaves its style as it was.
	if (node.get_property ("eq-type", v)) _eq_type->set_value_unchecked (v);
	if (node.get_property ("comp-type", v)) _comp_type->set_value_unchecked (v);
	if (node.get_property ("gate-type", v)) _gate_type->set_value_unchecked (v);
	// The same connections as in the constructor, since dropping them took those away.
	for (auto c : { _eq_type, _comp_type, _gate_type }) {
		c->Changed.connect_same_thread (_connections, [this] (bool, ZELT::Controllable::GroupControlDisposition) { style_changed (); });
	}
	_collapsed.clear ();
	for (auto const* c : node.children ("Collapsed")) {
		if (c->get_property ("view", v)) {
			_collapsed[v] = true;
		}
	}
	// The single rebuild for all three styles; after it the inserts are there for adopt_state ()
	// to fill.
	build ();
	return 0;
}

bool
ChannelStrip::adopt_state (XMLNode const& n, int version)
{
	int t = 0;
	std::string uid;
	// A node needs both properties to be taken for a strip insert; otherwise it is refused
	// untouched.
	if (!n.get_property ("channelstrip", t) || !n.get_property ("unique-id", uid)) {
		return false;
	}
	for (auto const& i : _inserts) {
		// The type alone is not enough: values saved from the modelled EQ (9398) are refused while
		// the strip runs the console one (9399), whose ports have other ranges.
		if ((int) i.first.type == t && std::to_string (i.first.plugin_id) == uid) {
			i.second->set_state (n, version);
			return true;
		}
	}
	return false;
}
