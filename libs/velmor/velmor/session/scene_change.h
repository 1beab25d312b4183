#pragma once

/* What a location asks for when playback passes it: a scene change. The
 * MIDI kind is a program change (with its bank) on one channel; channel,
 * program and bank are stored zero-based (0 to 15, 0 to 127, 0 to 127) and
 * kept in range. Saved with the location as a child node of its state. */

#include <cstdint>
#include <memory>

class XMLNode;

namespace VELMOR {

/* What a location sends when playback passes it; owned by the location (shared
 * with its copies' clones). GUI thread. */
class SceneChange
{
public:
	virtual ~SceneChange () {}

	virtual XMLNode& get_state () const = 0;
	/* a copy for a copied location */
	virtual std::shared_ptr<SceneChange> clone () const = 0;

	/* the scene change saved in `node` (a child of a location's state),
	 * or null when it is of no known kind */
	static std::shared_ptr<SceneChange> from_state (XMLNode const& node);
};

/* A MIDI scene change: bank select and program change on one channel, sent on the
 * "Scene out" port. */
class MIDISceneChange : public SceneChange
{
public:
	/* channel 0..15 */
	MIDISceneChange (int channel, int bank = -1, int program = -1);

	int channel () const { return _channel; }
	/* -1: none sent */
	int bank () const { return _bank; }
	int program () const { return _program; }

	void set_channel (int);
	void set_bank (int);
	void set_program (int);

	XMLNode& get_state () const override;
	std::shared_ptr<SceneChange> clone () const override;

	static char const* const xml_node_name;

private:
	uint8_t _channel;
	int _bank;
	int _program;
};

} // namespace VELMOR
