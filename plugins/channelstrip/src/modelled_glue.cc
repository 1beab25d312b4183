// LADSPA glue of the modelled EQ, compressor and gate: each instance drives
// one processor of the modelled channel strip through the flat interface.
#include "miltrave.h"
#include "qurn_dsp_lib.h"

#include <array>
#include <cstdio>
#include <iterator>
#include <mutex>

namespace miltrave {
namespace {

constexpr int toggled0 = LADSPA_HINT_TOGGLED | LADSPA_HINT_DEFAULT_0;
constexpr int toggled1 = LADSPA_HINT_TOGGLED | LADSPA_HINT_DEFAULT_1;
// Flags both bounds and adds the default hint passed in; the bounds themselves stand in the record
// as 0 and 1. On such a linear port DEFAULT_LOW suggests 0.25, DEFAULT_MIDDLE 0.5 and
// DEFAULT_MAXIMUM 1.
constexpr int unit (int def) { return ranged | def; }

// The order is fixed by index: eq_bindings refers to entries 1 to 17, and kinds refers to the
// "hidden" port at 18 and the left input at 19. Inserting or moving an entry means renumbering
// both.
const PortRecord eq_ports[] = {
	{CtlOut, "miltrave12", 0, 0, 0},
	{CtlIn, "EQ Enable", toggled0, 0, 0},
	{CtlIn, "Filt Enable", toggled0, 0, 0},
	{CtlIn, "Hi Bell Enable", toggled0, 0, 0},
	{CtlIn, "Lo Bell Enable", toggled0, 0, 0},
	{CtlIn, "HP Freq", unit (LADSPA_HINT_DEFAULT_MINIMUM), 0, 1},
	{CtlIn, "LP Freq", unit (LADSPA_HINT_DEFAULT_MINIMUM), 0, 1},
	{CtlIn, "Hi Freq", unit (LADSPA_HINT_DEFAULT_MIDDLE), 0, 1},
	{CtlIn, "Hi Gain", unit (LADSPA_HINT_DEFAULT_MIDDLE), 0, 1},
	{CtlIn, "Hi Mid Freq", unit (LADSPA_HINT_DEFAULT_MIDDLE), 0, 1},
	{CtlIn, "Hi Mid Gain", unit (LADSPA_HINT_DEFAULT_MIDDLE), 0, 1},
	{CtlIn, "Hi Mid Q", unit (LADSPA_HINT_DEFAULT_MIDDLE), 0, 1},
	{CtlIn, "Lo Mid Freq", unit (LADSPA_HINT_DEFAULT_MIDDLE), 0, 1},
	{CtlIn, "Lo Mid Gain", unit (LADSPA_HINT_DEFAULT_MIDDLE), 0, 1},
	{CtlIn, "Lo Mid Q", unit (LADSPA_HINT_DEFAULT_MIDDLE), 0, 1},
	{CtlIn, "Lo Freq", unit (LADSPA_HINT_DEFAULT_MIDDLE), 0, 1},
	{CtlIn, "Lo Gain", unit (LADSPA_HINT_DEFAULT_MIDDLE), 0, 1},
	{CtlIn, "EQ Mode", toggled0, 0, 0},
	{CtlIn, "hidden", toggled0, 0, 0},
	{AudioIn, "input", 0, 0, 0},
	{AudioIn, "input", 0, 0, 0},
	{AudioOut, "output", 0, 0, 0},
	{AudioOut, "output", 0, 0, 0},
};

// Port lists joined at compile time.
template <size_t N, size_t M>
constexpr std::array<PortRecord, N + M> join (const PortRecord (&a)[N], const PortRecord (&b)[M])
{
	// Value-initialised first, because constexpr evaluation before C++20 does not allow an
	// uninitialised local. Entry i of b then lands at N + i, which the tail offsets in kinds rely
	// on.
	std::array<PortRecord, N + M> out {};
	for (size_t i = 0; i < N; ++i) out[i] = a[i];
	for (size_t i = 0; i < M; ++i) out[N + i] = b[i];
	return out;
}

// The compressor and the gate end their port lists alike.
constexpr PortRecord dynamics_tail[] = {
	{CtlIn, "hidden", toggled0, 0, 0},
	{CtlOut, "latency", 0, 0, 0},
	{CtlOut, "meter", 0, 0, 0},
	{CtlOut, "redux", 0, 0, 0},
	{AudioIn, "input", 0, 0, 0},
	{AudioIn, "input", 0, 0, 0},
	{AudioOut, "output", 0, 0, 0},
	{AudioOut, "output", 0, 0, 0},
};

constexpr PortRecord comp_controls[] = {
	{CtlOut, "miltrave12", 0, 0, 0},
	{CtlIn, "Dynamics Enable", toggled0, 0, 0},
	{CtlIn, "Peak/RMS", toggled0, 0, 0},
	{CtlIn, "Comp Fast Attack", toggled0, 0, 0},
	{CtlIn, "Comp Ratio", unit (LADSPA_HINT_DEFAULT_LOW), 0, 1},
	{CtlIn, "Comp Threshold", unit (LADSPA_HINT_DEFAULT_MAXIMUM), 0, 1},
	{CtlIn, "Comp Release", unit (LADSPA_HINT_DEFAULT_MINIMUM), 0, 1},
	{CtlIn, "Mix", unit (LADSPA_HINT_DEFAULT_MAXIMUM), 0, 1},
	// a toggled port carries no bounds in LADSPA: 0 and 1 are its values
	{CtlIn, "Auto Make-up", toggled1, 0, 0},
	{CtlIn, "Auto Make-up Offset", unit (LADSPA_HINT_DEFAULT_MIDDLE), 0, 1},
};
// Ten controls and eight tail entries make 18 ports: the controls keep indices 0 to 9, so
// dynamics_bindings can name them directly, and "hidden" lands at 10.
constexpr auto comp_ports = join (comp_controls, dynamics_tail);

constexpr PortRecord gate_controls[] = {
	{CtlOut, "miltrave12", 0, 0, 0},
	{CtlIn, "Gate Enable", toggled0, 0, 0},
	{CtlIn, "Gate/Expand", toggled0, 0, 0},
	{CtlIn, "Gate Fast Attack", toggled0, 0, 0},
	{CtlIn, "Gate Hold", unit (LADSPA_HINT_DEFAULT_LOW), 0, 1},
	{CtlIn, "Gate Threshold", unit (LADSPA_HINT_DEFAULT_MAXIMUM), 0, 1},
	{CtlIn, "Gate Range", unit (LADSPA_HINT_DEFAULT_MINIMUM), 0, 1},
	{CtlIn, "Gate Release", unit (LADSPA_HINT_DEFAULT_MINIMUM), 0, 1},
};
// Eight controls and eight tail entries make 16 ports, with "hidden" at 8 and the left input at
// 12.
constexpr auto gate_ports = join (gate_controls, dynamics_tail);

// How a parameter gets its value from the ports each block.
enum Source { FromPort, FromSwitch, FromInverted };

// The plug-ins whose ports drive a binding; the others hold it at the
// binding's fixed value.
enum Owner { AllKinds, CompOnly, GateOnly };

// Ties one engine parameter to a port. The fixed value counts only where port_driven says no, so
// it is ignored in an AllKinds entry.
struct Binding {
	const char* identifier;
	Source source;
	int port;      // port index in the owning plug-ins
	float value;   // fixed value in the other plug-ins
	Owner owner;
};

// The two bell toggles go through FromPort, which passes on the 0 to 1 reading as it is, while the
// FromSwitch entries are squared to exactly 0 or 1.
const Binding eq_bindings[] = {
	{"EqIn", FromSwitch, 1, 0, AllKinds}, {"EqE", FromSwitch, 17, 0, AllKinds},
	{"LowEqBell", FromPort, 4, 0, AllKinds}, {"LowEqFreq", FromPort, 15, 0, AllKinds},
	{"LowEqGain", FromPort, 16, 0, AllKinds}, {"LowMidEqFreq", FromPort, 12, 0, AllKinds},
	{"LowMidEqGain", FromPort, 13, 0, AllKinds}, {"LowMidEqQ", FromPort, 14, 0, AllKinds},
	{"HighMidEqFreq", FromPort, 9, 0, AllKinds}, {"HighMidEqGain", FromPort, 10, 0, AllKinds},
	{"HighMidEqQ", FromPort, 11, 0, AllKinds}, {"HighEqBell", FromPort, 3, 0, AllKinds},
	{"HighEqFreq", FromPort, 7, 0, AllKinds}, {"HighEqGain", FromPort, 8, 0, AllKinds},
	{"FiltersIn", FromSwitch, 2, 0, AllKinds}, {"LowPassFreq", FromPort, 6, 0, AllKinds},
	{"HighPassFreq", FromPort, 5, 0, AllKinds},
};

// The compressor and the gate drive the same dynamics processor: each
// plug-in binds its own section to its ports and holds the other section
// at fixed values.
const Binding dynamics_bindings[] = {
	{"DynamicsIn", FromSwitch, 1, 0, AllKinds}, {"CompPeak", FromSwitch, 2, 1, CompOnly},
	{"CompFastAttack", FromSwitch, 3, 0, CompOnly}, {"CompRatio", FromPort, 4, 0, CompOnly},
	{"CompRelease", FromPort, 6, 0, CompOnly}, {"CompThreshold", FromInverted, 5, 0, CompOnly},
	{"CompMix", FromPort, 7, 0, CompOnly}, {"CompAutoMakeUp", FromPort, 8, 0, CompOnly},
	{"CompAutoMakeUpCompensation", FromPort, 9, 0, CompOnly}, {"GateExpander", FromSwitch, 2, 0, GateOnly},
	{"GateFastAttack", FromSwitch, 3, 0, GateOnly}, {"GateHold", FromPort, 4, 0, GateOnly},
	{"GateThreshold", FromPort, 5, 1, GateOnly}, {"GateRange", FromPort, 6, 0, GateOnly},
	{"GateRelease", FromPort, 7, 0, GateOnly},
};

// The values index kinds, so the order here and there must agree.
enum Kind { KindEq, KindComp, KindGate };

// What the shared entry points need to know about a plug-in. An index of -1 marks a port the kind
// lacks, and a negative meter_key means that no meter is requested for it.
struct KindInfo {
	const PortRecord* ports;
	unsigned long port_count;
	const Binding* bindings;
	int binding_count;
	int hidden, latency, meter, redux, in_left;
	int meter_key;
};

// Where the ports of dynamics_tail land after the controls.
enum { TailHidden, TailLatency, TailMeter, TailRedux, TailInput };
// The number of controls is also the index of the first tail entry, so adding a control moves the
// tail offsets by itself. The bindings' port numbers do not follow.
constexpr int comp_tail = int (std::size (comp_controls));
constexpr int gate_tail = int (std::size (gate_controls));

// The EQ's -1 entries are never used as indices: run returns before it touches latency, meter or
// redux for that kind.
const KindInfo kinds[3] = {
	{eq_ports, std::size (eq_ports), eq_bindings, int (std::size (eq_bindings)), 18, -1, -1, -1, 19, -1},
	{comp_ports.data (), comp_ports.size (), dynamics_bindings, int (std::size (dynamics_bindings)),
	 comp_tail + TailHidden, comp_tail + TailLatency, comp_tail + TailMeter, comp_tail + TailRedux, comp_tail + TailInput, 4},
	{gate_ports.data (), gate_ports.size (), dynamics_bindings, int (std::size (dynamics_bindings)),
	 gate_tail + TailHidden, gate_tail + TailLatency, gate_tail + TailMeter, gate_tail + TailRedux, gate_tail + TailInput, 5},
};

// The longest block handed to the engine, and the size announced to it in activate. run cuts
// longer host blocks to this length, and scratch holds exactly one such piece.
constexpr int chunk_max = 8192;
constexpr int max_bindings = 20;
static_assert (std::size (eq_bindings) <= max_bindings && std::size (dynamics_bindings) <= max_bindings,
               "Modelled::sent holds one value per binding");

// Lives in zero-filled memory from allocate_instance, so the engine pointers start null. slots
// must stay the first member, because connect_port treats the handle as a PortSlots.
struct Modelled {
	PortSlots slots;
	Kind kind;
	int rate;
	QurnDspLibProcessor* processor;
	QurnDspLibMeterHandle* meter;
	// Written by meter_callback and read by run. It is atomic so that the two need not be on the
	// same thread; relaxed order is enough because no other data depends on it.
	std::atomic<float> last_meter_db;
	// The value last sent for the binding of the same index. Binding values lie within 0 to 1, so
	// -1 compares unequal to all of them and forces a send.
	float sent[max_bindings];
	// 0 or 1 as last sent, or -1 before the first run, so that the first run sends the bypass
	// state whatever it is.
	int sent_bypass;
	bool prepared;
	bool reported;
	// The right channel when the host has not connected both right ports. It belongs to the
	// instance so that run need not allocate.
	float scratch[chunk_max];
};

// Guards the count together with the engine's initialise and release calls: a second thread
// creating an instance waits until the first one's initialisation has finished.
std::mutex live_mutex;
int live_instances = 0;

// Reports a failing engine call once per instance on the control thread.
void report (Modelled* m, const char* what, int status)
{
	// Only the first failure is printed, and the caller carries on after it. run does not call
	// this, which keeps printing off the audio thread.
	if (status == 0 || m->reported) return;
	m->reported = true;
	std::fprintf (stderr, "miltrave: modelled processor: %s failed (status %d)\n", what, status);
}

int meter_callback (QurnDspLibMeterHandle* meter, void* user, const float* values, int count,
                    const float*, int, const float*, int, const unsigned char*, int, const unsigned char*, int)
{
	Modelled* m = static_cast<Modelled*> (user);
	// Accepts only this instance's own meter with at least one value, and keeps the first value,
	// in dB, for run to turn into the redux output.
	if (m && meter == m->meter && count > 0)
		m->last_meter_db.store (values[0], std::memory_order_relaxed);
	return 0;
}

void activate (LADSPA_Handle h);

// Builds an instance for any of the three kinds: memory first, then the engine library, the
// processor with its bus layout and meter, and finally a first activate. The kind stored here is
// what the shared entry points go by afterwards.
LADSPA_Handle instantiate_kind (Kind kind, unsigned long rate)
{
	Modelled* m = allocate_instance<Modelled> (kinds[kind].port_count);
	// Returns before the count is raised, since no cleanup will follow to lower it again.
	if (!m) return nullptr;
	m->kind = kind;
	{
		std::lock_guard<std::mutex> lock (live_mutex);
		if (live_instances++ == 0) QurnDspLib_Initialise ();
	}
	// A host rate outside 30001 to 199999 Hz becomes 44100, so a 22050 Hz host gets a processor
	// prepared for 44100.
	m->rate = int (console_rate (rate));
	m->last_meter_db.store (0.0f);
	for (float& v : m->sent) v = -1.0f;
	m->sent_bypass = -1;
	report (m, "create", QurnDspLib_CreateProcessor (0, &m->processor));
	// Matches what run passes to the engine: two channels in and the same two out, with no
	// channels on the second input bus.
	const int ins[2] = {2, 0};
	const int outs[1] = {2};
	const QurnDspLibBusLayout layout = {ins, 2, outs, 1};
	report (m, "bus layout", QurnDspLib_SetBusLayout (m->processor, &layout));
	if (kinds[kind].meter_key >= 0) {
		report (m, "meter", QurnDspLib_GetMeter (m->processor, kinds[kind].meter_key, &m->meter));
		if (m->meter) {
			// The callback keeps m as its user pointer, so the instance must outlive the
			// processor; cleanup destroys them in that order.
			QurnDspLib_SetMeterCallback (m->meter, meter_callback, m);
			QurnDspLib_SetMeterRefreshRate (m->meter, 25);
		}
	}
	// Prepares the engine already on the setup thread. No port is connected yet, so activate
	// leaves the sent values marked as unsent for a later call to fill in.
	activate (m);
	return m;
}

LADSPA_Handle instantiate_eq (const LADSPA_Descriptor*, unsigned long rate) { return instantiate_kind (KindEq, rate); }
LADSPA_Handle instantiate_comp (const LADSPA_Descriptor*, unsigned long rate) { return instantiate_kind (KindComp, rate); }
LADSPA_Handle instantiate_gate (const LADSPA_Descriptor*, unsigned long rate) { return instantiate_kind (KindGate, rate); }

// Whether the binding takes its value from the instance's ports.
bool port_driven (Kind kind, const Binding& b)
{
	// The two dynamics plug-ins share one binding table but not their port numbers: port 4 is
	// "Comp Ratio" in one and "Gate Hold" in the other. Without this test the gate's hold knob
	// would also drive CompRatio.
	switch (b.owner) {
	case CompOnly: return kind == KindComp;
	case GateOnly: return kind == KindGate;
	case AllKinds: break;
	}
	return true;
}

// Gives the value a parameter should have now, within 0 to 1: the fixed one for the other
// plug-in's section, otherwise the port's reading after its conversion.
float binding_value (const Modelled* m, const Binding& b)
{
	const KindInfo& k = kinds[m->kind];
	if (!port_driven (m->kind, b)) return b.value;
	switch (b.source) {
	// Anything above 0 counts as on, so a reading of 0.2 gives 1.
	case FromSwitch: return control (m->slots, k.ports, b.port) > 0.0f ? 1.0f : 0.0f;
	// Turns the knob round: a threshold port at 1, its default, sends 0, and one at 0.25 sends
	// 0.75.
	case FromInverted: return 1.0f - std::min (1.0f, std::max (0.0f, control (m->slots, k.ports, b.port)));
	case FromPort: return std::min (1.0f, std::max (0.0f, control (m->slots, k.ports, b.port)));
	}
	return 0.0f;
}

// Sends every port-driven value that changed since it was last sent.
void send_parameters (Modelled* m, bool all)
{
	const KindInfo& k = kinds[m->kind];
	for (int i = 0; i < k.binding_count; ++i) {
		const float v = binding_value (m, k.bindings[i]);
		// Unchanged values are skipped, so a run with steady controls makes no parameter calls.
		// The fixed bindings pass through here too and go out only on a full send or after sent
		// was reset to -1.
		if (all || v != m->sent[i]) {
			m->sent[i] = v;
			QurnDspLib_SetParameter (m->processor, k.bindings[i].identifier, v);
		}
	}
}

// Prepares the engine, switches off the sections this plug-in does not use, then sends all bound
// parameters.
void activate (LADSPA_Handle h)
{
	Modelled* m = static_cast<Modelled*> (h);
	const int status = QurnDspLib_PrepareToPlay (m->processor, m->rate, chunk_max, 0);
	report (m, "prepare", status);
	// An engine that refused to prepare would silence its buffers: such an
	// instance passes its input through instead.
	m->prepared = status == 0;
	// The other section's enable is not in this kind's binding table, so it has to be switched off
	// here.
	if (m->kind == KindEq)
		QurnDspLib_SetParameter (m->processor, "DynamicsIn", 0.0f);
	else {
		// The key, listen and sidechain routings have no ports either and are held at 0.
		QurnDspLib_SetParameter (m->processor, "EqIn", 0.0f);
		QurnDspLib_SetParameter (m->processor, "UseExternalKey", 0.0f);
		QurnDspLib_SetParameter (m->processor, "SidechainListen", 0.0f);
		QurnDspLib_SetParameter (m->processor, "FiltersToSidechain", 0.0f);
		QurnDspLib_SetParameter (m->processor, "EqToSidechain", 0.0f);
	}
	// Ports connected by now are applied here, off the audio thread.
	bool connected = true;
	// A fixed binding's port number is ignored, because in this plug-in it may belong to a
	// different control.
	for (int i = 0; i < kinds[m->kind].binding_count; ++i) {
		const Binding& b = kinds[m->kind].bindings[i];
		if (port_driven (m->kind, b) && !m->slots.p[b.port]) connected = false;
	}
	send_parameters (m, true);
	// Unconnected ports were read as 0 just now. Marking everything unsent makes the next run send
	// the full set again from the ports connected by then.
	if (!connected)
		for (float& v : m->sent) v = -1.0f;
}

void deactivate (LADSPA_Handle h)
{
	Modelled* m = static_cast<Modelled*> (h);
	// Gives back only what preparing took; the processor itself stays until cleanup, and activate
	// prepares it again.
	QurnDspLib_ReleaseResources (m->processor);
}

void cleanup (LADSPA_Handle h)
{
	Modelled* m = static_cast<Modelled*> (h);
	// The processor goes before the count is lowered, so the library is released only once the
	// last processor is gone, and before the instance memory its meter callback points to.
	QurnDspLib_DestroyProcessor (m->processor);
	{
		std::lock_guard<std::mutex> lock (live_mutex);
		if (--live_instances == 0) QurnDspLib_Release ();
	}
	cleanup_free (m);
}

inline void sanitise (float* buf, unsigned long n)
{
	for (unsigned long i = 0; i < n; ++i) buf[i] = finite_or_zero (buf[i]);
}

// Handles a block in order: changed parameters, bypass state, audio in pieces of at most
// chunk_max, then the output control ports for the compressor and the gate.
void run (LADSPA_Handle h, unsigned long n)
{
	ScopedFlushDenormals ftz;
	Modelled* m = static_cast<Modelled*> (h);
	const KindInfo& k = kinds[m->kind];
	const PortSlots& S = m->slots;

	send_parameters (m, false);
	const float hidden = control (S, k.ports, k.hidden);
	// The port works as an active flag: 0, its default and also the reading when unconnected,
	// means bypassed. The EQ runs at any other value, the dynamics only from 0.5 up, so 0.3 runs
	// the EQ but bypasses the compressor.
	const bool bypassed = m->kind == KindEq ? hidden == 0.0f : hidden < 0.5f;
	if (int (bypassed) != m->sent_bypass) {
		m->sent_bypass = bypassed;
		QurnDspLib_SetBypass (m->processor, bypassed ? 1 : 0);
	}

	// The four audio ports are consecutive in all three port lists: left in, right in, left out,
	// right out.
	float* inL = S.p[k.in_left];
	float* inR = S.p[k.in_left + 1];
	float* outL = S.p[k.in_left + 2];
	float* outR = S.p[k.in_left + 3];
	// Without both left ports no audio is processed or written, but the output controls below are
	// still updated.
	if (inL && outL) {
		// A block of 10000 samples runs as 8192 and then 1808; a block of 0 skips the loop.
		for (unsigned long done = 0; done < n;) {
			const unsigned long len = std::min<unsigned long> (chunk_max, n - done);
			float* l = outL + done;
			float* r = m->scratch;
			// The engine works in place on the output buffer, so the input is copied there first,
			// unless the host passed the same buffer for both.
			if (inL + done != l) std::memcpy (l, inL + done, len * sizeof (float));
			// The right side needs both of its ports. Otherwise the engine gets silence in
			// scratch, cleared again for each piece because the engine processes that buffer in
			// place.
			if (inR && outR) {
				r = outR + done;
				if (inR + done != r) std::memcpy (r, inR + done, len * sizeof (float));
			} else
				std::memset (m->scratch, 0, len * sizeof (float));
			// Done on the output side after the copy, so a separate input buffer of the host is
			// left as it was.
			sanitise (l, len);
			sanitise (r, len);
			float* chans[2] = {l, r};
			if (m->prepared) QurnDspLib_Process (m->processor, chans, int (len));
			done += len;
		}
	}
	if (m->kind == KindEq) return;
	int latency = 0;
	if (m->prepared) QurnDspLib_GetLatencySamples (m->processor, &latency);
	// Written on every run; an instance that was not prepared reports 0, which fits its plain
	// pass-through.
	if (S.p[k.latency]) *S.p[k.latency] = float (latency);
	if (!bypassed && m->prepared && QurnDspLib_MetersEnabled ()) QurnDspLib_UpdateMeter (m->meter);
	if (S.p[k.meter]) *S.p[k.meter] = 0.0f;
	const float v = m->last_meter_db.load (std::memory_order_relaxed);
	// Converts dB to linear gain: 0 dB gives 1, -20 dB gives 0.1, and -318.8 dB or less counts as
	// 0. Bypassed reads 1, meaning no reduction.
	if (S.p[k.redux]) *S.p[k.redux] = bypassed ? 1.0f : (v <= -318.8f ? 0.0f : std::pow (10.0f, v / 20.0f));
}

} // namespace

// The three definitions differ in identity, ports and instantiate function; the other entry points
// are shared and tell the kinds apart by the instance's kind field.
const ProcessorDef def_modelled_eq = {
	9398, "plugin_channel_qurn_eq", "8wF EQ", eq_ports, std::size (eq_ports),
	instantiate_eq, connect_port, activate, run, deactivate, cleanup,
};
const ProcessorDef def_modelled_comp = {
	9390, "plugin_channel_qurn_comp", "Qurn Comp", comp_ports.data (), comp_ports.size (),
	instantiate_comp, connect_port, activate, run, deactivate, cleanup,
};
const ProcessorDef def_modelled_gate = {
	9395, "plugin_channel_qurn_gate", "Qurn Gate", gate_ports.data (), gate_ports.size (),
	instantiate_gate, connect_port, activate, run, deactivate, cleanup,
};

} // namespace miltrave
