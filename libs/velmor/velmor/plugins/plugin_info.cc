/*
 * Turns a plug-in description into an XML node and back. The two directions meet only in the
 * property names, so a rename must be made in both. Reading gives an empty pointer for a node it
 * cannot use.
 */
#include "zelt/xml.h"

#include "velmor/plugins/ladspa_plugin.h"
#include "velmor/plugins/lv2_plugin.h"
#include "velmor/plugins/plugin_info.h"

using namespace VELMOR;

XMLNode*
PluginInfo::state () const
{
	XMLNode* n = new XMLNode ("PluginInfo");
	n->set_property ("type", plugin_type_name (type));
	n->set_property ("name", name);
	n->set_property ("category", category);
	n->set_property ("creator", creator);
	n->set_property ("path", path);
	n->set_property ("unique-id", unique_id);
	n->set_property ("index", index);
	n->set_property ("audio-in", n_inputs.n_audio ());
	n->set_property ("midi-in", n_inputs.n_midi ());
	n->set_property ("audio-out", n_outputs.n_audio ());
	n->set_property ("midi-out", n_outputs.n_midi ());
	n->set_property ("instrument", instrument);
	return n;
}

PluginInfoPtr
PluginInfo::from_state (XMLNode const& n)
{
	std::string t;
	PluginType pt;
	// The type comes first: PluginInfo is abstract, and the type decides which subclass to create.
	if (!n.get_property ("type", t) || !plugin_type_from_name (t, pt)) {
		return PluginInfoPtr ();
	}
	PluginInfoPtr p;
	switch (pt) {
	case LADSPA: p.reset (new LadspaPluginInfo); break;
	case LV2: p.reset (new LV2PluginInfo); break;
	default: return PluginInfoPtr ();
	}
	uint32_t a = 0, m = 0;
	// These two are required; the properties read below are optional, their results unchecked.
	if (!n.get_property ("unique-id", p->unique_id) || !n.get_property ("path", p->path)) {
		return PluginInfoPtr ();
	}
	n.get_property ("name", p->name);
	n.get_property ("category", p->category);
	n.get_property ("creator", p->creator);
	n.get_property ("index", p->index);
	n.get_property ("instrument", p->instrument);
	n.get_property ("audio-in", a);
	n.get_property ("midi-in", m);
	p->n_inputs.set_audio (a);
	p->n_inputs.set_midi (m);
	// Cleared so that a node with audio-in 2 but no audio-out gets 0 outputs, not the 2 left from
	// the inputs.
	a = m = 0;
	n.get_property ("audio-out", a);
	n.get_property ("midi-out", m);
	p->n_outputs.set_audio (a);
	p->n_outputs.set_midi (m);
	return p;
}
