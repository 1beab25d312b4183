#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class XMLNode;

namespace MIDI {
namespace Name {

/** A patch's address: a 14-bit bank (MSB x 128 + LSB) and a 7-bit program.
 *  Out-of-range values are limited to 0 ... 16383 and 0 ... 127. */
class PatchPrimaryKey
{
public:
	PatchPrimaryKey(int program_num = 0, int bank_num = 0) { set_bank(bank_num); set_program(program_num); }

	uint16_t bank() const { return _bank; }
	uint8_t program() const { return _program; }
	void set_bank(int b) { _bank = (uint16_t)(b < 0 ? 0 : (b > 16383 ? 16383 : b)); }
	void set_program(int p) { _program = (uint8_t)(p < 0 ? 0 : (p > 127 ? 127 : p)); }

	bool operator==(const PatchPrimaryKey& o) const { return _bank == o._bank && _program == o._program; }
	bool operator!=(const PatchPrimaryKey& o) const { return !(*this == o); }
	/** By bank, then program. */
	bool operator<(const PatchPrimaryKey& o) const { return _bank != o._bank ? _bank < o._bank : _program < o._program; }

private:
	uint16_t _bank = 0;
	uint8_t _program = 0;
};

/** One named patch (program). */
class Patch
{
public:
	Patch(const std::string& name = std::string(), uint8_t program = 0, uint16_t bank = 0);

	const std::string& name() const { return _name; }
	void set_name(const std::string& n) { _name = n; }
	/** The document's "Number" text (a label, "001" and such). */
	const std::string& number() const { return _number; }
	void set_number(const std::string& n) { _number = n; }
	uint8_t program_number() const { return _id.program(); }
	uint16_t bank_number() const { return _id.bank(); }
	void set_bank_number(uint16_t b) { _id.set_bank(b); }
	const PatchPrimaryKey& patch_primary_key() const { return _id; }
	/** Name of the note name list that this patch uses, or empty. */
	const std::string& note_list_name() const { return _note_list_name; }
	void set_note_list_name(const std::string& n) { _note_list_name = n; }

private:
	std::string _name;
	std::string _number;
	PatchPrimaryKey _id;
	std::string _note_list_name;
};

typedef std::list<std::shared_ptr<Patch>> PatchNameList;

/** A bank of patches. Its number is the bank that its bank-select commands
 *  select, or 0xFFFF when it has none (its patches then carry their own). */
class PatchBank
{
public:
	static constexpr uint16_t no_number = 0xFFFF;

	PatchBank(uint16_t number = no_number, const std::string& name = std::string()) : _name(name), _number(number) {}

	const std::string& name() const { return _name; }
	void set_name(const std::string& n) { _name = n; }
	uint16_t number() const { return _number; }
	void set_number(uint16_t n) { _number = n; }
	const PatchNameList& patch_name_list() const { return _patch_name_list; }
	PatchNameList& patch_name_list() { return _patch_name_list; }
	/** The shared patch list this bank refers to (resolved when loading). */
	const std::string& patch_list_name() const { return _patch_list_name; }
	void set_patch_list_name(const std::string& n) { _patch_list_name = n; }

private:
	std::string _name;
	uint16_t _number;
	PatchNameList _patch_name_list;
	std::string _patch_list_name;
};

/** The patches one or more channels offer, in banks. Channels are 0 ... 15. */
class ChannelNameSet
{
public:
	typedef std::list<std::shared_ptr<PatchBank>> PatchBanks;

	explicit ChannelNameSet(const std::string& name = std::string());

	const std::string& name() const { return _name; }
	void set_name(const std::string& n) { _name = n; }

	bool available_for_channel(uint8_t channel) const { return channel < 16 && _available[channel]; }
	void set_available_for_channel(uint8_t channel, bool yn)
	{
		if (channel < 16) {
			_available[channel] = yn;
		}
	}

	const PatchBanks& patch_banks() const { return _patch_banks; }
	PatchBanks& patch_banks() { return _patch_banks; }

	/** The patch of @p key, or null. */
	std::shared_ptr<Patch> find_patch(const PatchPrimaryKey& key) const;
	/** The patch before / after @p key in bank and program order (wrapping), or null. */
	std::shared_ptr<Patch> previous_patch(const PatchPrimaryKey& key) const;
	std::shared_ptr<Patch> next_patch(const PatchPrimaryKey& key) const;

	const std::string& note_list_name() const { return _note_list_name; }
	void set_note_list_name(const std::string& n) { _note_list_name = n; }
	const std::string& control_list_name() const { return _control_list_name; }
	void set_control_list_name(const std::string& n) { _control_list_name = n; }

	/** Rebuilds the key index after the banks changed. */
	void use_patch_banks();

private:
	std::string _name;
	bool _available[16];
	PatchBanks _patch_banks;
	std::map<PatchPrimaryKey, std::shared_ptr<Patch>> _patch_map;
	std::vector<PatchPrimaryKey> _patch_order;
	std::string _note_list_name;
	std::string _control_list_name;
};

/** Names of notes (drum kits), 0 ... 127. */
class NoteNameList
{
public:
	explicit NoteNameList(const std::string& name = std::string()) : _name(name), _notes(128) {}

	const std::string& name() const { return _name; }
	/** The name of note @p n, or empty. */
	std::string note_name(uint8_t n) const { return n < 128 ? _notes[n] : std::string(); }
	void set_note_name(uint8_t n, const std::string& name)
	{
		if (n < 128) {
			_notes[n] = name;
		}
	}

private:
	std::string _name;
	std::vector<std::string> _notes;
};

/** Names of the values of a controller. */
class ValueNameList
{
public:
	explicit ValueNameList(const std::string& name = std::string()) : _name(name) {}
	const std::string& name() const { return _name; }
	/** The name of value @p v (the named value at or below it), or empty. */
	std::string value_name(uint16_t v) const;
	void add(uint16_t value, const std::string& name) { _values[value] = name; }
	const std::map<uint16_t, std::string>& values() const { return _values; }

private:
	std::string _name;
	std::map<uint16_t, std::string> _values;
};

/** One named controller. */
class Control
{
public:
	Control(const std::string& type = "7bit", uint16_t number = 0, const std::string& name = std::string())
	    : _type(type), _number(number), _name(name)
	{
	}

	/** "7bit", "14bit", "RPN" or "NRPN". */
	const std::string& type() const { return _type; }
	uint16_t number() const { return _number; }
	const std::string& name() const { return _name; }
	/** Value names (inline or by reference), may be null. */
	std::shared_ptr<const ValueNameList> value_name_list() const { return _value_name_list; }
	const std::string& value_name_list_name() const { return _value_name_list_name; }
	void set_value_name_list(std::shared_ptr<ValueNameList> l) { _value_name_list = l; }
	void set_value_name_list_name(const std::string& n) { _value_name_list_name = n; }

private:
	std::string _type;
	uint16_t _number;
	std::string _name;
	std::string _value_name_list_name;
	std::shared_ptr<ValueNameList> _value_name_list;
};

/** Named controllers, by controller number. */
class ControlNameList
{
public:
	typedef std::map<uint16_t, std::shared_ptr<Control>> Controls;

	explicit ControlNameList(const std::string& name = std::string()) : _name(name) {}

	const std::string& name() const { return _name; }
	const Controls& controls() const { return _controls; }
	/** The controller @p num, or null. */
	std::shared_ptr<const Control> control(uint16_t num) const;
	void add(std::shared_ptr<Control> c) { _controls[c->number()] = c; }

private:
	std::string _name;
	Controls _controls;
};

/** A mode of a device: which channel name set each channel uses. */
class CustomDeviceMode
{
public:
	explicit CustomDeviceMode(const std::string& name = std::string()) : _name(name) {}
	const std::string& name() const { return _name; }
	/** The name set of channel @p channel (0 ... 15), or empty. */
	const std::string& channel_name_set_name_by_channel(uint8_t channel) const
	{
		static const std::string none;
		return channel < 16 ? _channel_name_set_assignments[channel] : none;
	}
	void set_channel_name_set(uint8_t channel, const std::string& name)
	{
		if (channel < 16) {
			_channel_name_set_assignments[channel] = name;
		}
	}

private:
	std::string _name;
	std::string _channel_name_set_assignments[16];
};

/** The names of one device (one or more models of one manufacturer). */
class MasterDeviceNames
{
public:
	typedef std::set<std::string> Models;
	typedef std::list<std::string> CustomDeviceModeNames;
	typedef std::map<std::string, std::shared_ptr<CustomDeviceMode>> CustomDeviceModes;
	typedef std::map<std::string, std::shared_ptr<ChannelNameSet>> ChannelNameSets;
	typedef std::map<std::string, std::shared_ptr<NoteNameList>> NoteNameLists;
	typedef std::map<std::string, std::shared_ptr<ControlNameList>> ControlNameLists;
	typedef std::map<std::string, std::shared_ptr<ValueNameList>> ValueNameLists;
	typedef std::map<std::string, PatchNameList> PatchNameLists;

	MasterDeviceNames() {}

	const std::string& manufacturer() const { return _manufacturer; }
	void set_manufacturer(const std::string& m) { _manufacturer = m; }
	const Models& models() const { return _models; }
	void add_model(const std::string& m) { _models.insert(m); }

	/** Mode names in document order. */
	const CustomDeviceModeNames& custom_device_mode_names() const { return _custom_device_mode_names; }
	std::shared_ptr<CustomDeviceMode> custom_device_mode_by_name(const std::string& mode_name) const;
	/** The name set of @p channel (0 ... 15) in @p mode (the first mode when
	 *  @p mode is unknown or empty), or null. */
	std::shared_ptr<ChannelNameSet> channel_name_set_by_channel(const std::string& mode, uint8_t channel) const;
	std::shared_ptr<ChannelNameSet> channel_name_set(const std::string& name) const;
	std::shared_ptr<Patch> find_patch(const std::string& mode, uint8_t channel, const PatchPrimaryKey& key) const;

	const ChannelNameSets& channel_name_sets() const { return _channel_name_sets; }
	std::shared_ptr<NoteNameList> note_name_list(const std::string& name) const;
	const NoteNameLists& note_name_lists() const { return _note_name_lists; }
	const ControlNameLists& controls() const { return _control_name_lists; }
	std::shared_ptr<ControlNameList> control_name_list(const std::string& name) const;
	std::shared_ptr<ValueNameList> value_name_list(const std::string& name) const;

	/** The name of @p note on @p channel in @p mode for the patch @p key
	 *  (patch note list, else the name set's), or empty. */
	std::string note_name(const std::string& mode, uint8_t channel, const PatchPrimaryKey& key, uint8_t note) const;

	/* building (used by the document reader) */
	void add_custom_device_mode(std::shared_ptr<CustomDeviceMode> m);
	void add_channel_name_set(std::shared_ptr<ChannelNameSet> s) { _channel_name_sets[s->name()] = s; }
	void add_note_name_list(std::shared_ptr<NoteNameList> l) { _note_name_lists[l->name()] = l; }
	void add_control_name_list(std::shared_ptr<ControlNameList> l) { _control_name_lists[l->name()] = l; }
	void add_value_name_list(std::shared_ptr<ValueNameList> l) { _value_name_lists[l->name()] = l; }
	PatchNameLists& patch_name_lists() { return _patch_name_lists; }

private:
	std::string _manufacturer;
	Models _models;
	CustomDeviceModes _custom_device_modes;
	CustomDeviceModeNames _custom_device_mode_names;
	ChannelNameSets _channel_name_sets;
	NoteNameLists _note_name_lists;
	ControlNameLists _control_name_lists;
	ValueNameLists _value_name_lists;
	PatchNameLists _patch_name_lists;
};

/** A MIDI name document (a ".midnam" file): one or more master devices. */
class MIDINameDocument
{
public:
	typedef std::map<std::string, std::shared_ptr<MasterDeviceNames>> MasterDeviceNamesList;

	MIDINameDocument() {}
	/** Reads @p file_path. On failure (unreadable, not a MIDI name document)
	 *  the document is empty and error() says why. */
	explicit MIDINameDocument(const std::string& file_path);

	/** Reads a document from text (instrument plug-ins supply their own);
	 *  false with error() set on failure, the document then unchanged. */
	bool read_buffer(const std::string& text, const std::string& source_name = std::string());

	bool ok() const { return _ok; }
	const std::string& error() const { return _error; }
	const std::string& file_path() const { return _file_path; }
	const std::string& author() const { return _author; }

	/** Master devices by model name (a device with several models appears under each). */
	const MasterDeviceNamesList& master_device_names_by_model() const { return _master_device_names_list; }
	std::shared_ptr<MasterDeviceNames> master_device_names(const std::string& model) const;
	const MasterDeviceNames::Models& all_models() const { return _all_models; }

	/** Builds the document from a parsed root node; false (document
	 *  unchanged) when it is not a MIDI name document. */
	bool set_state(const XMLNode& root, std::string& error);

	/** The built-in "Generic" document (General MIDI programs and controllers). */
	static std::shared_ptr<MIDINameDocument> generic();

private:
	bool _ok = false;
	std::string _error;
	std::string _file_path;
	std::string _author;
	MasterDeviceNamesList _master_device_names_list;
	MasterDeviceNames::Models _all_models;
};

} // namespace Name
} // namespace MIDI
