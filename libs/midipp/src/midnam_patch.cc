/*
 * Turns a MIDI name document, an XML description of a device's banks, patches, notes and
 * controllers, into lookup objects. MIDINameDocument parses the text and hands the root to
 * set_state(), which builds a MasterDeviceNames for each device node through read_master_device()
 * and files it under its model names. That reader works in passes: modes and shared lists first,
 * then channel name sets, then the value lists that controls refer to by name. Later lookups go
 * from mode and channel to a ChannelNameSet, and from there to a patch or a note name. A miss
 * gives an empty pointer or string, not an error.
 */
#include "midipp/midnam_patch.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "zelt/xml.h"

namespace MIDI {
namespace Name {

namespace {

/* Reads a whole number in [lo, hi] from @p s (decimal; "0x" hex accepted). */
bool
parse_int(const std::string& s, int lo, int hi, int& out)
{
	// Whitespace is dropped wherever it stands, and all that remains must be a number. The base is
	// given explicitly, so "010" reads as 10 rather than as octal 8, while "0x7F" reads as 127. On
	// failure out is left untouched, so callers must test the result before using it.
	std::string t;
	for (char c : s) {
		if (!std::isspace((unsigned char)c)) {
			t += c;
		}
	}
	if (t.empty()) {
		return false;
	}
	const bool hex = t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X');
	char* end = nullptr;
	const long v = std::strtol(t.c_str(), &end, hex ? 16 : 10);
	// An overlong number makes strtol return the limit of long, which the range check then turns
	// down. Text such as "12a" fails because end stops at the letter.
	if (!end || *end != '\0' || v < lo || v > hi) {
		return false;
	}
	out = (int)v;
	return true;
}

// A missing attribute and an empty one both give an empty string. parse_int() refuses that, which
// is how an absent number comes to be treated as unset.
std::string
prop(const XMLNode& n, const char* name)
{
	const XMLProperty* p = n.property(name);
	return p ? p->value() : std::string();
}

std::string
child_text(const XMLNode& n, const char* name)
{
	const XMLNode* c = n.child(name);
	return c ? c->content() : std::string();
}

std::string
trim(const std::string& s)
{
	size_t a = 0, b = s.size();
	while (a < b && std::isspace((unsigned char)s[a])) {
		++a;
	}
	while (b > a && std::isspace((unsigned char)s[b - 1])) {
		--b;
	}
	return s.substr(a, b - a);
}

/* Bank from a MIDICommands-style node: ControlChange 0 and 32; -1 when none. */
int
bank_from_commands(const XMLNode* commands)
{
	// The two halves start as unset so that one controller alone still gives a bank, with the
	// other half taken as 0. Values 1 and 2 give (1 << 7) | 2 = 130; controller 0 alone with value
	// 5 gives 640. If a controller is repeated, its last valid value counts.
	if (!commands) {
		return -1;
	}
	int msb = -1, lsb = -1;
	for (const XMLNode* c : commands->children()) {
		if (c->name() != "ControlChange") {
			continue;
		}
		int ctl, val;
		if (!parse_int(prop(*c, "Control"), 0, 127, ctl) || !parse_int(prop(*c, "Value"), 0, 127, val)) {
			continue;
		}
		if (ctl == 0) {
			msb = val;
		} else if (ctl == 32) {
			lsb = val;
		}
	}
	if (msb < 0 && lsb < 0) {
		return -1;
	}
	return (std::max(msb, 0) << 7) | std::max(lsb, 0);
}

// The first valid ProgramChange wins. The result -1 cannot be confused with a program, since
// accepted numbers run from 0 to 127.
int
program_from_commands(const XMLNode* commands)
{
	if (!commands) {
		return -1;
	}
	for (const XMLNode* c : commands->children()) {
		int v;
		if (c->name() == "ProgramChange" && parse_int(prop(*c, "Number"), 0, 127, v)) {
			return v;
		}
	}
	return -1;
}

// Appends to out without clearing it. The bank argument is the number of the enclosing bank, or -1
// when there is none; a patch's own bank select commands take precedence over it, and 0 is the
// last resort.
void
read_patch_list(const XMLNode& list_node, PatchNameList& out, int bank)
{
	int position = 0;
	for (const XMLNode* p : list_node.children()) {
		if (p->name() != "Patch") {
			continue;
		}
		const XMLNode* cmds = p->child("PatchMIDICommands");
		int program;
		// The program comes from the attribute, else from the patch's own commands, else from its
		// place in the list, capped at 127. The third patch of a list without any numbers
		// therefore gets program 2.
		if (!parse_int(prop(*p, "ProgramChange"), 0, 127, program)) {
			program = program_from_commands(cmds);
			if (program < 0) {
				program = std::min(position, 127);
			}
		}
		int patch_bank = bank_from_commands(cmds);
		if (patch_bank < 0) {
			patch_bank = bank < 0 ? 0 : bank;
		}
		auto patch = std::make_shared<Patch>(prop(*p, "Name"), (uint8_t)program, (uint16_t)patch_bank);
		patch->set_number(prop(*p, "Number"));
		if (const XMLNode* u = p->child("UsesNoteNameList")) {
			patch->set_note_list_name(prop(*u, "Name"));
		}
		out.push_back(patch);
		// Reached only for Patch nodes, so other children do not shift the programs implied by
		// position.
		++position;
	}
}

// A value whose number is missing or above 65535 is skipped on its own; the rest of the list is
// kept.
std::shared_ptr<ValueNameList>
read_value_name_list(const XMLNode& n)
{
	auto l = std::make_shared<ValueNameList>(prop(n, "Name"));
	for (const XMLNode* v : n.children()) {
		int num;
		if (v->name() == "Value" && parse_int(prop(*v, "Number"), 0, 65535, num)) {
			l->add((uint16_t)num, prop(*v, "Name"));
		}
	}
	return l;
}

// Walks the device node twice, because a document may place a channel name set before the lists it
// uses. Nodes with unknown names are ignored, and a bad number drops just the entry that carries
// it.
std::shared_ptr<MasterDeviceNames>
read_master_device(const XMLNode& node)
{
	auto mdn = std::make_shared<MasterDeviceNames>();
	mdn->set_manufacturer(trim(child_text(node, "Manufacturer")));

	for (const XMLNode* c : node.children()) {
		const std::string& n = c->name();
		if (n == "Model") {
			const std::string m = trim(c->content());
			if (!m.empty()) {
				mdn->add_model(m);
			}
		} else if (n == "CustomDeviceMode" || n == "StandardDeviceMode") {
			std::string mode_name = prop(*c, "Name");
			auto mode = std::make_shared<CustomDeviceMode>(mode_name);
			if (const XMLNode* a = c->child("ChannelNameSetAssignments")) {
				for (const XMLNode* as : a->children()) {
					int ch;
					if (as->name() == "ChannelNameSetAssign" && parse_int(prop(*as, "Channel"), 1, 16, ch)) {
						// Documents count channels from 1 to 16, the code from 0 to 15.
						mode->set_channel_name_set((uint8_t)(ch - 1), prop(*as, "NameSet"));
					}
				}
			}
			/* a standard mode holds its name sets inline */
			for (const XMLNode* cns : c->children()) {
				if (cns->name() == "ChannelNameSet") {
					for (int ch = 0; ch < 16; ++ch) {
						// Only channels still without a name are filled, so the explicit
						// assignments read above keep their precedence.
						if (mode->channel_name_set_name_by_channel((uint8_t)ch).empty()) {
							mode->set_channel_name_set((uint8_t)ch, prop(*cns, "Name"));
						}
					}
				}
			}
			mdn->add_custom_device_mode(mode);
		} else if (n == "NoteNameList") {
			auto l = std::make_shared<NoteNameList>(prop(*c, "Name"));
			for (const XMLNode* e : c->children()) {
				// Notes may sit directly in the list or one level down in a NoteGroup; both ways
				// end here, and the group's own name is not kept.
				auto add_note = [&](const XMLNode* note) {
					int num;
					if (note->name() == "Note" && parse_int(prop(*note, "Number"), 0, 127, num)) {
						l->set_note_name((uint8_t)num, prop(*note, "Name"));
					}
				};
				if (e->name() == "NoteGroup") {
					for (const XMLNode* g : e->children()) {
						add_note(g);
					}
				} else {
					add_note(e);
				}
			}
			mdn->add_note_name_list(l);
		} else if (n == "ControlNameList") {
			auto l = std::make_shared<ControlNameList>(prop(*c, "Name"));
			for (const XMLNode* e : c->children()) {
				if (e->name() != "Control") {
					continue;
				}
				std::string type = prop(*e, "Type");
				if (type.empty()) {
					type = "7bit";
				}
				int num;
				// RPN and NRPN numbers have 14 bits, hence 16383. With any other type the number
				// is a controller, so 1000 is accepted for "NRPN" but refused for "7bit".
				const int limit = (type == "RPN" || type == "NRPN") ? 16383 : 127;
				if (!parse_int(prop(*e, "Number"), 0, limit, num)) {
					continue;
				}
				auto ctl = std::make_shared<Control>(type, (uint16_t)num, prop(*e, "Name"));
				if (const XMLNode* values = e->child("Values")) {
					// An inline list is attached at once. A reference is stored just by name,
					// because the list it names may come later in the document; the last loop of
					// this function resolves it.
					if (const XMLNode* vl = values->child("ValueNameList")) {
						ctl->set_value_name_list(read_value_name_list(*vl));
					} else if (const XMLNode* u = values->child("UsesValueNameList")) {
						ctl->set_value_name_list_name(prop(*u, "Name"));
					}
				}
				l->add(ctl);
			}
			mdn->add_control_name_list(l);
		} else if (n == "ValueNameList") {
			mdn->add_value_name_list(read_value_name_list(*c));
		} else if (n == "PatchNameList") {
			// The index operator creates the list on first use, and a second list of the same name
			// adds to it. With -1 as the bank, patches without bank commands get bank 0, which the
			// bank that uses the list may replace.
			PatchNameList& pl = mdn->patch_name_lists()[prop(*c, "Name")];
			read_patch_list(*c, pl, -1);
		}
	}

	/* channel name sets last: they may refer to the shared lists above */
	auto read_name_set = [&](const XMLNode& c) {
		auto cns = std::make_shared<ChannelNameSet>(prop(c, "Name"));
		if (const XMLNode* av = c.child("AvailableForChannels")) {
			// A new set is available on all channels. Once the document lists channels, that
			// default is reversed and only those listed can be available.
			for (int ch = 0; ch < 16; ++ch) {
				cns->set_available_for_channel((uint8_t)ch, false);
			}
			for (const XMLNode* a : av->children()) {
				int ch;
				if (a->name() == "AvailableChannel" && parse_int(prop(*a, "Channel"), 1, 16, ch)) {
					// Anything but these three spellings counts as yes, including a missing
					// attribute.
					const std::string yn = prop(*a, "Available");
					cns->set_available_for_channel((uint8_t)(ch - 1), yn != "false" && yn != "0" && yn != "no");
				}
			}
		}
		if (const XMLNode* u = c.child("UsesNoteNameList")) {
			cns->set_note_list_name(prop(*u, "Name"));
		}
		if (const XMLNode* u = c.child("UsesControlNameList")) {
			cns->set_control_list_name(prop(*u, "Name"));
		}
		for (const XMLNode* b : c.children()) {
			if (b->name() != "PatchBank") {
				continue;
			}
			const int bank = bank_from_commands(b->child("MIDICommands"));
			// -1 must be mapped to no_number before the cast, as it would otherwise become 65535.
			auto pb = std::make_shared<PatchBank>(bank < 0 ? PatchBank::no_number : (uint16_t)bank, prop(*b, "Name"));
			if (const XMLNode* pl = b->child("PatchNameList")) {
				read_patch_list(*pl, pb->patch_name_list(), bank);
			} else if (const XMLNode* u = b->child("UsesPatchNameList")) {
				pb->set_patch_list_name(prop(*u, "Name"));
				auto shared = mdn->patch_name_lists().find(pb->patch_list_name());
				if (shared != mdn->patch_name_lists().end()) {
					for (const auto& p : shared->second) {
						// Several banks may use one shared list, so each gets its own copies;
						// setting the bank number on the shared patch would change it for the
						// others too. A patch at bank 0 takes the number of this bank, for example
						// 2 << 7 = 256, and other bank numbers stay as they are.
						auto copy = std::make_shared<Patch>(*p);
						if (bank >= 0 && p->bank_number() == 0) {
							copy->set_bank_number((uint16_t)bank);
						}
						pb->patch_name_list().push_back(copy);
					}
				}
			}
			cns->patch_banks().push_back(pb);
		}
		// The key index is built from the banks, so this has to follow the loop that adds them.
		cns->use_patch_banks();
		mdn->add_channel_name_set(cns);
	};

	for (const XMLNode* c : node.children()) {
		if (c->name() == "ChannelNameSet") {
			read_name_set(*c);
		} else if (c->name() == "StandardDeviceMode" || c->name() == "CustomDeviceMode") {
			// Sets written inside a mode go into the same device-wide table as the top-level ones,
			// since a mode itself holds only their names.
			for (const XMLNode* cns : c->children()) {
				if (cns->name() == "ChannelNameSet") {
					read_name_set(*cns);
				}
			}
		}
	}

	/* resolve value name lists referred to by controls */
	for (const auto& cl : mdn->controls()) {
		for (const auto& ctl : cl.second->controls()) {
			if (!ctl.second->value_name_list() && !ctl.second->value_name_list_name().empty()) {
				// The controls are handed out as pointers to const but were created above as plain
				// Control objects, so the cast is valid. If no list has the name, the control is
				// left without one.
				std::const_pointer_cast<Control>(ctl.second)->set_value_name_list(mdn->value_name_list(ctl.second->value_name_list_name()));
			}
		}
	}
	return mdn;
}

} // namespace

/* ------------------------------------------------------------------ */

Patch::Patch(const std::string& name, uint8_t program, uint16_t bank) : _name(name), _id(program, bank) {}

ChannelNameSet::ChannelNameSet(const std::string& name) : _name(name)
{
	for (bool& a : _available) {
		a = true;
	}
}

// Rebuilds the index from nothing, so it may be called again and must be after the banks or their
// patches change. When two patches share a key, the first in bank order is kept and the key enters
// the order once.
void
ChannelNameSet::use_patch_banks()
{
	_patch_map.clear();
	_patch_order.clear();
	for (const auto& b : _patch_banks) {
		for (const auto& p : b->patch_name_list()) {
			if (_patch_map.emplace(p->patch_primary_key(), p).second) {
				_patch_order.push_back(p->patch_primary_key());
			}
		}
	}
	// previous_patch() and next_patch() use binary search and depend on this order.
	std::sort(_patch_order.begin(), _patch_order.end());
}

std::shared_ptr<Patch>
ChannelNameSet::find_patch(const PatchPrimaryKey& key) const
{
	auto i = _patch_map.find(key);
	return i == _patch_map.end() ? std::shared_ptr<Patch>() : i->second;
}

// The key need not belong to a patch: the search finds the first key not below it and steps back
// one. At or before the first key it wraps to the last, so a set with a single patch returns that
// patch.
std::shared_ptr<Patch>
ChannelNameSet::previous_patch(const PatchPrimaryKey& key) const
{
	if (_patch_order.empty()) {
		return std::shared_ptr<Patch>();
	}
	auto i = std::lower_bound(_patch_order.begin(), _patch_order.end(), key);
	if (i == _patch_order.begin()) {
		return find_patch(_patch_order.back());
	}
	return find_patch(*(i - 1));
}

// The mirror of previous_patch(): upper_bound skips the key itself, and past the last key it wraps
// to the first.
std::shared_ptr<Patch>
ChannelNameSet::next_patch(const PatchPrimaryKey& key) const
{
	if (_patch_order.empty()) {
		return std::shared_ptr<Patch>();
	}
	auto i = std::upper_bound(_patch_order.begin(), _patch_order.end(), key);
	if (i == _patch_order.end()) {
		return find_patch(_patch_order.front());
	}
	return find_patch(*i);
}

// A name covers its number and those above it up to the next entry. With entries at 0 and 64, the
// value 70 gives the name at 64; a value below the lowest entry gives an empty string.
std::string
ValueNameList::value_name(uint16_t v) const
{
	auto i = _values.upper_bound(v);
	if (i == _values.begin()) {
		return std::string();
	}
	--i;
	return i->second;
}

std::shared_ptr<const Control>
ControlNameList::control(uint16_t num) const
{
	auto i = _controls.find(num);
	return i == _controls.end() ? std::shared_ptr<const Control>() : i->second;
}

// The list of names keeps the order of insertion, whose first element is the fallback mode in
// channel_name_set_by_channel(). A repeated mode name is ignored and listed once.
void
MasterDeviceNames::add_custom_device_mode(std::shared_ptr<CustomDeviceMode> m)
{
	if (_custom_device_modes.emplace(m->name(), m).second) {
		_custom_device_mode_names.push_back(m->name());
	}
}

std::shared_ptr<CustomDeviceMode>
MasterDeviceNames::custom_device_mode_by_name(const std::string& mode_name) const
{
	auto i = _custom_device_modes.find(mode_name);
	return i == _custom_device_modes.end() ? std::shared_ptr<CustomDeviceMode>() : i->second;
}

std::shared_ptr<ChannelNameSet>
MasterDeviceNames::channel_name_set(const std::string& name) const
{
	auto i = _channel_name_sets.find(name);
	return i == _channel_name_sets.end() ? std::shared_ptr<ChannelNameSet>() : i->second;
}

// Takes channels 0 to 15. An unknown mode is replaced by the first one added, then the set that
// the mode assigns to the channel is looked up.
std::shared_ptr<ChannelNameSet>
MasterDeviceNames::channel_name_set_by_channel(const std::string& mode, uint8_t channel) const
{
	if (channel > 15) {
		return std::shared_ptr<ChannelNameSet>();
	}
	std::shared_ptr<CustomDeviceMode> m = custom_device_mode_by_name(mode);
	if (!m && !_custom_device_mode_names.empty()) {
		m = custom_device_mode_by_name(_custom_device_mode_names.front());
	}
	std::shared_ptr<ChannelNameSet> cns;
	if (m) {
		cns = channel_name_set(m->channel_name_set_name_by_channel(channel));
	}
	if (!cns) {
		/* no mode says: the first name set available on the channel */
		for (const auto& s : _channel_name_sets) {
			if (s.second->available_for_channel(channel)) {
				return s.second;
			}
		}
		return cns;
	}
	// A set that the mode assigns but that is not available on the channel gives nothing; the
	// search above runs only when no assigned set was found.
	return cns->available_for_channel(channel) ? cns : std::shared_ptr<ChannelNameSet>();
}

std::shared_ptr<Patch>
MasterDeviceNames::find_patch(const std::string& mode, uint8_t channel, const PatchPrimaryKey& key) const
{
	std::shared_ptr<ChannelNameSet> cns = channel_name_set_by_channel(mode, channel);
	return cns ? cns->find_patch(key) : std::shared_ptr<Patch>();
}

std::shared_ptr<NoteNameList>
MasterDeviceNames::note_name_list(const std::string& name) const
{
	auto i = _note_name_lists.find(name);
	return i == _note_name_lists.end() ? std::shared_ptr<NoteNameList>() : i->second;
}

std::shared_ptr<ControlNameList>
MasterDeviceNames::control_name_list(const std::string& name) const
{
	auto i = _control_name_lists.find(name);
	return i == _control_name_lists.end() ? std::shared_ptr<ControlNameList>() : i->second;
}

std::shared_ptr<ValueNameList>
MasterDeviceNames::value_name_list(const std::string& name) const
{
	auto i = _value_name_lists.find(name);
	return i == _value_name_lists.end() ? std::shared_ptr<ValueNameList>() : i->second;
}

// The patch's own note list goes before that of the channel name set. The latter also serves when
// the patch is unknown or names a list that does not exist, but not when the chosen list merely
// lacks the note.
std::string
MasterDeviceNames::note_name(const std::string& mode, uint8_t channel, const PatchPrimaryKey& key, uint8_t note) const
{
	std::shared_ptr<ChannelNameSet> cns = channel_name_set_by_channel(mode, channel);
	if (!cns) {
		return std::string();
	}
	std::shared_ptr<Patch> p = cns->find_patch(key);
	std::shared_ptr<NoteNameList> l;
	if (p && !p->note_list_name().empty()) {
		l = note_name_list(p->note_list_name());
	}
	if (!l && !cns->note_list_name().empty()) {
		l = note_name_list(cns->note_list_name());
	}
	return l ? l->note_name(note) : std::string();
}

/* ------------------------------------------------------------------ */

MIDINameDocument::MIDINameDocument(const std::string& file_path) : _file_path(file_path)
{
	// Failure is reported through the stored error text, so callers have to check the state after
	// construction.
	XMLTree tree;
	if (!tree.read(file_path) || !tree.root()) {
		_error = "cannot read the MIDI name document \"" + file_path + "\"";
		return;
	}
	std::string err;
	if (!set_state(*tree.root(), err)) {
		_error = "\"" + file_path + "\": " + err;
	}
}

// On failure only the error text changes: names read earlier, and the path that goes with them,
// stay in place.
bool
MIDINameDocument::read_buffer(const std::string& text, const std::string& source_name)
{
	XMLTree tree;
	if (!tree.read_buffer(text) || !tree.root()) {
		_error = "cannot parse the MIDI name document" + (source_name.empty() ? std::string() : " \"" + source_name + "\"");
		return false;
	}
	std::string err;
	if (!set_state(*tree.root(), err)) {
		_error = err;
		return false;
	}
	_file_path = source_name;
	return true;
}

bool
MIDINameDocument::set_state(const XMLNode& root, std::string& error)
{
	if (root.name() != "MIDINameDocument") {
		error = "not a MIDI name document (its root is \"" + root.name() + "\")";
		return false;
	}
	// Everything is collected in locals and swapped in at the end, so a refused document leaves
	// the object as it was.
	MasterDeviceNamesList devices;
	MasterDeviceNames::Models models;
	for (const XMLNode* c : root.children()) {
		if (c->name() != "MasterDeviceNames") {
			continue;
		}
		std::shared_ptr<MasterDeviceNames> mdn = read_master_device(*c);
		for (const std::string& m : mdn->models()) {
			// All models of one device share a single object. If two devices claim the same model,
			// the later one is kept.
			devices[m] = mdn;
			models.insert(m);
		}
	}
	// A device without a model cannot be looked up, so a document holding only such devices is
	// refused as well.
	if (devices.empty()) {
		error = "the MIDI name document names no device model";
		return false;
	}
	_author = trim(child_text(root, "Author"));
	_master_device_names_list.swap(devices);
	_all_models.swap(models);
	_ok = true;
	_error.clear();
	return true;
}

std::shared_ptr<MasterDeviceNames>
MIDINameDocument::master_device_names(const std::string& model) const
{
	auto i = _master_device_names_list.find(model);
	return i == _master_device_names_list.end() ? std::shared_ptr<MasterDeviceNames>() : i->second;
}

} // namespace Name
} // namespace MIDI
