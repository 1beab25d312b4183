/*
 * Builds a lilv world from the installed LV2 bundles, makes the URI nodes the host compares
 * plug-in data with, and shares the result through one current pointer. The constructor scans
 * first and then makes the nodes, which the destructor frees before the world. Both static
 * functions hand out shared pointers, so replacing the current world leaves the older one alive
 * for as long as somebody still holds it.
 */
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/port-props/port-props.h>
#include <lv2/presets/presets.h>
#include <lv2/resize-port/resize-port.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/units/units.h>

#include "velmor/plugins/lv2_world.h"

using namespace VELMOR;

// Guards the _current pointer alone; calls into lilv are covered by each world's own lock instead.
std::mutex LV2World::_current_lock;
std::shared_ptr<LV2World> LV2World::_current;

LV2World::LV2World ()
	: world (lilv_world_new ())
{
	lilv_world_load_all (world);
	// Each lilv_new_uri node belongs to the caller and is not released with the world, so every
	// node made here needs its entry in the destructor's list.
	auto uri = [this] (char const* u) { return lilv_new_uri (world, u); };
	atom_AtomPort = uri (LV2_ATOM__AtomPort);
	atom_supports = uri (LV2_ATOM__supports);
	atom_bufferType = uri (LV2_ATOM__bufferType);
	atom_Sequence = uri (LV2_ATOM__Sequence);
	lv2_AudioPort = uri (LV2_CORE__AudioPort);
	lv2_ControlPort = uri (LV2_CORE__ControlPort);
	lv2_CVPort = uri (LV2_CORE__CVPort);
	lv2_InputPort = uri (LV2_CORE__InputPort);
	lv2_OutputPort = uri (LV2_CORE__OutputPort);
	lv2_inPlaceBroken = uri (LV2_CORE__inPlaceBroken);
	lv2_integer = uri (LV2_CORE__integer);
	lv2_toggled = uri (LV2_CORE__toggled);
	lv2_enumeration = uri (LV2_CORE__enumeration);
	lv2_sampleRate = uri (LV2_CORE__sampleRate);
	lv2_reportsLatency = uri (LV2_CORE__reportsLatency);
	lv2_designation = uri (LV2_CORE__designation);
	lv2_latency = uri (LV2_CORE__latency);
	lv2_InstrumentPlugin = uri (LV2_CORE__InstrumentPlugin);
	lv2_connectionOptional = uri (LV2_CORE__connectionOptional);
	midi_MidiEvent = uri (LV2_MIDI__MidiEvent);
	time_Position = uri (LV2_TIME__Position);
	rsz_minimumSize = uri (LV2_RESIZE_PORT__minimumSize);
	pset_Preset = uri (LV2_PRESETS__Preset);
	rdfs_label = uri ("http://www.w3.org/2000/01/rdf-schema#label");
	rdfs_comment = uri ("http://www.w3.org/2000/01/rdf-schema#comment");
	units_unit = uri (LV2_UNITS__unit);
	units_db = uri (LV2_UNITS__db);
	units_hz = uri (LV2_UNITS__hz);
	units_midiNote = uri (LV2_UNITS__midiNote);
	pprops_logarithmic = uri (LV2_PORT_PROPS__logarithmic);
	pprops_notOnGUI = uri (LV2_PORT_PROPS__notOnGUI);
	bufz_fixedBlockLength = uri (LV2_BUF_SIZE__fixedBlockLength);
	bufz_powerOf2BlockLength = uri (LV2_BUF_SIZE__powerOf2BlockLength);
	inline_in_gui = uri (VELMOR_LV2_INLINEDISPLAY "#in_gui");
	state_threadSafeRestore = uri (LV2_STATE_PREFIX "threadSafeRestore");
	pg_group = uri ("http://lv2plug.in/ns/ext/port-groups#group");
	pg_left = uri ("http://lv2plug.in/ns/ext/port-groups#left");
	pg_right = uri ("http://lv2plug.in/ns/ext/port-groups#right");
	lv2_symbol = uri (LV2_CORE__symbol);
	lv2_isSideChain = uri (LV2_CORE_PREFIX "isSideChain");
}

LV2World::~LV2World ()
{
	// The nodes go before the world because lilv_node_free still uses the world they were made in.
	for (LilvNode* n : { atom_AtomPort, atom_supports, atom_bufferType, atom_Sequence, lv2_AudioPort, lv2_ControlPort, lv2_CVPort,
	                     lv2_InputPort, lv2_OutputPort, lv2_inPlaceBroken, lv2_integer, lv2_toggled, lv2_enumeration, lv2_sampleRate,
	                     lv2_reportsLatency, lv2_designation, lv2_latency, lv2_InstrumentPlugin, lv2_connectionOptional, midi_MidiEvent,
	                     time_Position, rsz_minimumSize, pset_Preset, rdfs_label, rdfs_comment, units_unit, units_db, units_hz,
	                     units_midiNote, pprops_logarithmic, pprops_notOnGUI, bufz_fixedBlockLength, bufz_powerOf2BlockLength, inline_in_gui,
	                     state_threadSafeRestore, pg_group, pg_left, pg_right, lv2_symbol, lv2_isSideChain }) {
		lilv_node_free (n);
	}
	lilv_world_free (world);
}

std::shared_ptr<LV2World>
LV2World::current ()
{
	std::lock_guard<std::mutex> lm (_current_lock);
	// The first scan runs with the lock held, so a second caller arriving meanwhile waits and gets
	// the same world rather than scanning again.
	if (!_current) {
		_current.reset (new LV2World);
	}
	return _current;
}

std::shared_ptr<LV2World>
LV2World::reload ()
{
	// The slow scan is done before the lock is taken, so current () keeps returning the older
	// world in the meantime. If two reloads overlap, the last to take the lock sets the current
	// world, and each caller still gets the one it made.
	std::shared_ptr<LV2World> w (new LV2World);
	std::lock_guard<std::mutex> lm (_current_lock);
	_current = w;
	return w;
}
