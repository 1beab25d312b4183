/*
 * Builds, limits, saves and copies the scene change of a location. Construction, loading and
 * cloning all go through the three setters, so the ranges hold whatever the source of the numbers.
 */
#include <algorithm>

#include "zelt/xml.h"

#include "velmor/session/scene_change.h"

using namespace VELMOR;

char const* const MIDISceneChange::xml_node_name = "MIDISceneChange";

std::shared_ptr<SceneChange>
SceneChange::from_state (XMLNode const& node)
{
	if (node.name () != MIDISceneChange::xml_node_name) {
		return std::shared_ptr<SceneChange> ();
	}
	// These starting values mean channel 0 with no bank and no program.
	int channel = 0, bank = -1, program = -1;
	node.get_property ("channel", channel);
	node.get_property ("bank", bank);
	node.get_property ("program", program);
	return std::shared_ptr<SceneChange> (new MIDISceneChange (channel, bank, program));
}

MIDISceneChange::MIDISceneChange (int channel, int bank, int program)
	: _channel (0)
	, _bank (-1)
	, _program (-1)
{
	set_channel (channel);
	set_bank (bank);
	set_program (program);
}

void
MIDISceneChange::set_channel (int c)
{
	_channel = (uint8_t) std::min (15, std::max (0, c));
}

void
MIDISceneChange::set_bank (int b)
{
	// Negative means "none" and is stored as -1, while large values are cut: -5 gives -1, 200
	// gives 127.
	_bank = b < 0 ? -1 : std::min (127, b);
}

void
MIDISceneChange::set_program (int p)
{
	_program = p < 0 ? -1 : std::min (127, p);
}

XMLNode&
MIDISceneChange::get_state () const
{
	// The node is allocated here and returned by reference, so the caller has to delete it.
	XMLNode* node = new XMLNode (xml_node_name);
	node->set_property ("channel", (int) _channel);
	node->set_property ("bank", _bank);
	node->set_property ("program", _program);
	return *node;
}

std::shared_ptr<SceneChange>
MIDISceneChange::clone () const
{
	return std::shared_ptr<SceneChange> (new MIDISceneChange (_channel, _bank, _program));
}
