#pragma once

#include <memory>
#include <mutex>

#include <lilv/lilv.h>

/* the inline-display extension's base URI (its interface, its draw queue and
 * the plug-in's wish to show the display in its editor hang off it) */
#define VELMOR_LV2_INLINEDISPLAY "http://harrisonconsoles.com/lv2/inlinedisplay"

namespace VELMOR {

/* The LV2 world as lilv reads it from the bundles on LV2_PATH (or lilv's
 * standard folders), with the nodes the host asks about. lilv is not
 * thread-safe: every call on a world's objects holds its lock. A rescan makes
 * a new world; plug-ins made from an older one keep it alive. Non-real-time. */
class LV2World
{
public:
	/* reads every bundle on the search path and makes the nodes; lilv's world is
	 * freed with it */
	LV2World ();
	~LV2World ();

	/* the world plug-ins are made from (read on first use) */
	static std::shared_ptr<LV2World> current ();
	/* reads the bundles again and makes that the current world */
	static std::shared_ptr<LV2World> reload ();

	/* lilv's world and the lock every call on it holds */
	LilvWorld* world;
	std::recursive_mutex lock;

	/* The URIs the host asks plug-ins about, made once (owned by the world). */
	LilvNode* atom_AtomPort;
	LilvNode* atom_supports;
	LilvNode* atom_bufferType;
	LilvNode* atom_Sequence;
	LilvNode* lv2_AudioPort;
	LilvNode* lv2_ControlPort;
	LilvNode* lv2_CVPort;
	LilvNode* lv2_InputPort;
	LilvNode* lv2_OutputPort;
	LilvNode* lv2_inPlaceBroken;
	LilvNode* lv2_integer;
	LilvNode* lv2_toggled;
	LilvNode* lv2_enumeration;
	LilvNode* lv2_sampleRate;
	LilvNode* lv2_reportsLatency;
	LilvNode* lv2_designation;
	LilvNode* lv2_latency;
	LilvNode* lv2_InstrumentPlugin;
	LilvNode* lv2_connectionOptional;
	LilvNode* midi_MidiEvent;
	LilvNode* time_Position;
	LilvNode* rsz_minimumSize;
	LilvNode* pset_Preset;
	LilvNode* rdfs_label;
	LilvNode* rdfs_comment;
	LilvNode* units_unit;
	LilvNode* units_db;
	LilvNode* units_hz;
	LilvNode* units_midiNote;
	LilvNode* pprops_logarithmic;
	LilvNode* pprops_notOnGUI;
	LilvNode* bufz_fixedBlockLength;
	LilvNode* bufz_powerOf2BlockLength;
	/* the inline display is wanted in the plug-in's editor too */
	LilvNode* inline_in_gui;
	LilvNode* state_threadSafeRestore;
	LilvNode* pg_group;
	LilvNode* pg_left;
	LilvNode* pg_right;
	LilvNode* lv2_symbol;
	LilvNode* lv2_isSideChain;

private:
	static std::mutex _current_lock;
	static std::shared_ptr<LV2World> _current;
};

} /* namespace VELMOR */
