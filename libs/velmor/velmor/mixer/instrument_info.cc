/*
 * Answers naming questions about a MIDI instrument by first settling which model and mode are in
 * effect, then looking those up in the shared MidiPatchManager. Two sources feed that choice: the
 * model and mode set for an external instrument, and a document obtained from the plug-in, which
 * is registered with the manager under a key private to this object. The key, model and document
 * of the plug-in are set and cleared together, so an empty model means that no plug-in names are
 * registered. Lookups cache nothing, so they follow changes in the manager at once.
 */
#include <cstdio>

#include "midipp/midi_patch_manager.h"
#include "midipp/midnam_patch.h"

#include "velmor/mixer/instrument_info.h"
#include "velmor/plugins/plugin.h"

using namespace VELMOR;
using namespace MIDI::Name;

namespace {
const char* const generic_model = "Generic";
const char* const generic_mode = "General MIDI";

// Programs are counted from 0 but shown from 1: program 0 reads "Program 1" and program 127 reads
// "Program 128".
std::string
program_text (uint8_t program)
{
	char buf[32];
	snprintf (buf, sizeof (buf), "Program %u", (unsigned) program + 1);
	return buf;
}
} // namespace

InstrumentInfo::InstrumentInfo ()
{
	/* a document read or removed may be the one in use */
	MidiPatchManager::instance ().PatchesChanged.connect_same_thread (_connections, [this] () { Changed (); });
}

InstrumentInfo::~InstrumentInfo ()
{
	// The connections go first, so that a PatchesChanged caused by removing the document below
	// can't call Changed on an object being destroyed.
	_connections.drop_connections ();
	if (!_plugin_key.empty ()) {
		MidiPatchManager::instance ().remove_custom_midnam (_plugin_key);
	}
}

void
InstrumentInfo::set_external_instrument (std::string const& model, std::string const& mode)
{
	if (model == _external_model && mode == _external_mode) {
		return;
	}
	_external_model = model;
	_external_mode = mode;
	Changed ();
}

void
InstrumentInfo::set_internal_instrument (std::shared_ptr<Plugin> p)
{
	if (p == _plugin.lock ()) {
		return;
	}
	_plugin = p;
	update_plugin_names ();
	Changed ();
}

bool
InstrumentInfo::reread_plugin_names ()
{
	/* the same names again: nothing to tell (documents replaced in the
	 * patch manager are told to every user of it) */
	std::shared_ptr<Plugin> p = _plugin.lock ();
	std::string model, doc;
	const bool names = p && p->midnam (model, doc) && !model.empty ();
	// With names on offer, nothing has changed if both model and document match the registered
	// ones; with none on offer, nothing has changed if none were registered. A document the
	// manager turned down leaves _plugin_model empty, so it is tried again on each call.
	if (names ? (model == _plugin_model && doc == _plugin_document) : _plugin_model.empty ()) {
		return have_custom_plugin_info ();
	}
	update_plugin_names ();
	Changed ();
	return have_custom_plugin_info ();
}

void
InstrumentInfo::update_plugin_names ()
{
	MidiPatchManager& pm = MidiPatchManager::instance ();
	// The old document is taken out before the plug-in is asked, so every early return below
	// leaves the object with no plug-in names rather than stale ones.
	if (!_plugin_key.empty ()) {
		pm.remove_custom_midnam (_plugin_key);
		_plugin_key.clear ();
		_plugin_model.clear ();
		_plugin_document.clear ();
	}
	std::shared_ptr<Plugin> p = _plugin.lock ();
	std::string model, doc;
	if (!p || !p->midnam (model, doc) || model.empty ()) {
		return;
	}
	char key[64];
	// The plug-in's address makes the key, which keeps the documents of two living plug-ins apart
	// even when both name the same model.
	snprintf (key, sizeof (key), "plugin %p", (void const*) p.get ());
	// Both tests are needed: a document may be accepted and still not define the model the plug-in
	// named, and lookups by that model would then find nothing. In that case the document is taken
	// out again.
	if (pm.add_custom_midnam (key, doc) && pm.master_device_by_model (model)) {
		_plugin_key = key;
		_plugin_model = model;
		_plugin_document = doc;
	} else {
		pm.remove_custom_midnam (key);
	}
}

bool
InstrumentInfo::have_custom_plugin_info () const
{
	return !_plugin_model.empty ();
}

std::string
InstrumentInfo::model () const
{
	// The external model wins over the plug-in's, but only while the manager knows it. If its
	// document is removed, the answer falls back to the plug-in's model or the generic one, and
	// the choice is kept for when the document returns.
	if (!_external_model.empty () && MidiPatchManager::instance ().master_device_by_model (_external_model)) {
		return _external_model;
	}
	if (!_plugin_model.empty ()) {
		return _plugin_model;
	}
	return generic_model;
}

std::string
InstrumentInfo::mode () const
{
	const std::string m = model ();
	std::list<std::string> modes = MidiPatchManager::instance ().custom_device_mode_names_by_model (m);
	// The chosen mode counts only when its own model is in effect; after a fallback to another
	// model it is not looked at.
	if (m == _external_model) {
		for (auto const& n : modes) {
			if (n == _external_mode) {
				return n;
			}
		}
	}
	/* a model's first mode where none (or an unknown one) was chosen */
	return modes.empty () ? (m == generic_model ? std::string (generic_mode) : std::string ()) : modes.front ();
}

std::shared_ptr<MasterDeviceNames>
InstrumentInfo::master_device_names () const
{
	return MidiPatchManager::instance ().master_device_by_model (model ());
}

std::shared_ptr<ChannelNameSet>
InstrumentInfo::get_patches (uint8_t channel) const
{
	return MidiPatchManager::instance ().find_channel_name_set (model (), mode (), channel);
}

std::string
InstrumentInfo::get_patch_name_without (uint16_t bank, uint8_t program, uint8_t channel) const
{
	// The key takes the program first and the bank second, the reverse of this method's own
	// parameters.
	std::shared_ptr<Patch> p = MidiPatchManager::instance ().find_patch (model (), mode (), channel, PatchPrimaryKey (program, bank));
	return (p && !p->name ().empty ()) ? p->name () : program_text (program);
}

std::string
InstrumentInfo::get_patch_name (uint16_t bank, uint8_t program, uint8_t channel) const
{
	std::shared_ptr<Patch> p = MidiPatchManager::instance ().find_patch (model (), mode (), channel, PatchPrimaryKey (program, bank));
	if (!p || p->name ().empty ()) {
		return program_text (program);
	}
	// The document's own number is preferred, as it may be text of another form. Without one,
	// program 4 named "Strings" gives "5 Strings".
	const std::string number = p->number ().empty () ? std::to_string ((unsigned) program + 1) : p->number ();
	return number + " " + p->name ();
}

std::string
InstrumentInfo::get_note_name (uint16_t bank, uint8_t program, uint8_t channel, uint8_t note) const
{
	std::shared_ptr<MasterDeviceNames> dev = master_device_names ();
	return dev ? dev->note_name (mode (), channel, PatchPrimaryKey (program, bank), note) : std::string ();
}

std::shared_ptr<ControlNameList>
InstrumentInfo::control_name_list (uint8_t channel) const
{
	std::shared_ptr<MasterDeviceNames> dev = master_device_names ();
	std::shared_ptr<ChannelNameSet> set = get_patches (channel);
	if (!dev || !set) {
		return std::shared_ptr<ControlNameList> ();
	}
	std::shared_ptr<ControlNameList> l = dev->control_name_list (set->control_list_name ());
	if (!l && !dev->controls ().empty ()) {
		/* a name set that names no list uses the document's first */
		l = dev->controls ().begin ()->second;
	}
	return l;
}

std::shared_ptr<ValueNameList const>
InstrumentInfo::value_name_list_by_control (uint8_t channel, uint16_t number) const
{
	std::shared_ptr<ControlNameList> l = control_name_list (channel);
	std::shared_ptr<Control const> c = l ? l->control (number) : std::shared_ptr<Control const> ();
	if (!c) {
		return std::shared_ptr<ValueNameList const> ();
	}
	// A control can carry its value names itself or only name a list held by the device; its own
	// come first.
	if (c->value_name_list ()) {
		return c->value_name_list ();
	}
	std::shared_ptr<MasterDeviceNames> dev = master_device_names ();
	return dev ? std::shared_ptr<ValueNameList const> (dev->value_name_list (c->value_name_list_name ())) : std::shared_ptr<ValueNameList const> ();
}

std::string
InstrumentInfo::get_controller_name (uint8_t channel, uint16_t number) const
{
	std::shared_ptr<ControlNameList> l = control_name_list (channel);
	std::shared_ptr<Control const> c = l ? l->control (number) : std::shared_ptr<Control const> ();
	if (c && !c->name ().empty ()) {
		return c->name ();
	}
	return "Controller " + std::to_string ((unsigned) number);
}

size_t
InstrumentInfo::master_controller_count () const
{
	std::shared_ptr<MasterDeviceNames> dev = master_device_names ();
	if (!dev) {
		return 0;
	}
	size_t n = 0;
	for (auto const& l : dev->controls ()) {
		// Summed over the lists, so a controller named in two lists counts twice.
		n += l.second->controls ().size ();
	}
	return n;
}

uint16_t
InstrumentInfo::channels_for_control_list (std::string const& name) const
{
	uint16_t mask = 0;
	for (uint8_t ch = 0; ch < 16; ++ch) {
		std::shared_ptr<ControlNameList> l = control_name_list (ch);
		if (l && l->name () == name) {
			// Lists are matched by name. If channels 0 and 9 use the list, the mask is 1 + 512 =
			// 513.
			mask |= (1 << ch);
		}
	}
	return mask;
}
