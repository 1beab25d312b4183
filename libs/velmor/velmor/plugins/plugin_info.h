#pragma once

#include <list>
#include <memory>
#include <string>

#include "velmor/process/chan_count.h"
#include "velmor/plugins/plugin_types.h"

class XMLNode;

namespace VELMOR {

class Plugin;
class Session;

/* A plug-in's description: what the plug-in manager lists, caches and loads. */
class PluginInfo
{
public:
	PluginInfo () {}
	virtual ~PluginInfo () {}

	std::string name;
	std::string category;   /* the format's class ("EQ", "Dynamics", ...) */
	std::string creator;
	std::string path;       /* the library (LADSPA) or the bundle folder (LV2) */
	std::string unique_id;  /* the LADSPA id as text, the LV2 URI */
	std::string version;
	PluginType type = LADSPA;
	/* the channels the plug-in declares; reconfigurable: it can take other counts */
	ChanCount n_inputs;
	ChanCount n_outputs;
	bool reconfigurable_io = false;
	bool instrument = false;
	/* the library's descriptor index (LADSPA) */
	uint32_t index = 0;

	/* A new instance for the session; empty (with the reason on the error
	 * channel) when it cannot be made. Non-real-time. */
	virtual std::shared_ptr<Plugin> load (Session&) const = 0;

	/* an instrument: declared so, or MIDI in and audio out without audio in */
	bool is_instrument () const { return instrument || (n_inputs.n_midi () > 0 && n_outputs.n_audio () > 0 && n_inputs.n_audio () == 0); }
	bool is_effect () const { return !is_instrument () && !is_utility () && !is_analyzer (); }
	bool is_utility () const { return category == "Utility" || category == "Utilities"; }
	bool is_analyzer () const { return category == "Analyser" || category == "Analyzer" || category == "Analysis"; }
	bool needs_midi_input () const { return n_inputs.n_midi () > 0; }

	/* for the manager's cache */
	XMLNode* state () const;
	static std::shared_ptr<PluginInfo> from_state (XMLNode const&);
};

typedef std::shared_ptr<PluginInfo> PluginInfoPtr;
typedef std::list<PluginInfoPtr> PluginInfoList;

} /* namespace VELMOR */
