#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "zelt/signals.h"

namespace MIDI {
namespace Name {
class ChannelNameSet;
class ControlNameList;
class MasterDeviceNames;
class ValueNameList;
}
}

namespace VELMOR {

class Plugin;

/* The names of a MIDI instrument's patches, notes and controllers, from its MIDI name
 * document (MIDNAM) in the program's patch manager: the document an instrument
 * plug-in supplies ("plug-in provided"), else the one the user chose for an external
 * instrument (a model and one of its modes), else the built-in General MIDI names
 * ("Generic"). Channels count from 0, banks are 14-bit numbers, programs 0 to 127.
 *
 * GUI thread. Changed is emitted when the model, the mode or the documents change. */
class InstrumentInfo
{
public:
	InstrumentInfo ();
	~InstrumentInfo ();

	/* an external instrument: the model and mode chosen (empty model: the plug-in's
	 * own names when it has them, else the built-in ones) */
	void set_external_instrument (std::string const& model, std::string const& mode);
	/* the route's instrument plug-in (or none) */
	void set_internal_instrument (std::shared_ptr<Plugin>);
	/* the instrument plug-in's own names asked for again (after the plug-in
	 * said they changed); true when it has names of its own */
	bool reread_plugin_names ();

	/* the model and mode in effect */
	std::string model () const;
	std::string mode () const;
	/* the instrument plug-in supplies names of its own */
	bool have_custom_plugin_info () const;

	/* "<number> <name>", or a plain "Program <n>" where the document has no such patch */
	std::string get_patch_name (uint16_t bank, uint8_t program, uint8_t channel) const;
	/* the name alone ("Program <n>" where there is none) */
	std::string get_patch_name_without (uint16_t bank, uint8_t program, uint8_t channel) const;
	/* the name of a note in that patch, or empty */
	std::string get_note_name (uint16_t bank, uint8_t program, uint8_t channel, uint8_t note) const;
	/* the name of controller `number` on `channel`, or "Controller <n>" */
	std::string get_controller_name (uint8_t channel, uint16_t number) const;

	std::shared_ptr<MIDI::Name::ChannelNameSet> get_patches (uint8_t channel) const;
	std::shared_ptr<MIDI::Name::ControlNameList> control_name_list (uint8_t channel) const;
	std::shared_ptr<MIDI::Name::ValueNameList const> value_name_list_by_control (uint8_t channel, uint16_t number) const;
	std::shared_ptr<MIDI::Name::MasterDeviceNames> master_device_names () const;
	/* how many controllers the document names (0 without controller names) */
	size_t master_controller_count () const;
	/* the channels (bit n for channel n) whose name sets use this controller list */
	uint16_t channels_for_control_list (std::string const& control_name_list) const;

	ZELT::Signal<void ()> Changed;

private:
	void update_plugin_names ();

	std::string _external_model;
	std::string _external_mode;
	std::weak_ptr<Plugin> _plugin;
	std::string _plugin_key; /* the plug-in's document in the patch manager */
	std::string _plugin_model;
	std::string _plugin_document;
	ZELT::ScopedConnectionList _connections;
};

} /* namespace VELMOR */
