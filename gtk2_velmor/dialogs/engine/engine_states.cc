/*
 * Keeps the remembered engine set-ups in a list, writes them to XML and reads them back, and finds
 * the one that fits a choice of backend, devices and rate. The order of the list matters: matching
 * returns the first fit, and the clean-up in set_state spares the first state of each backend, so
 * both count on the list being sorted. set_active changes the sort keys without sorting, so a
 * caller that needs the order calls sort afterwards. States are shared pointers, and what the
 * dialog writes into one shows here without another add.
 */
#include <algorithm>
#include <ctime>

#include "zelt/locale_guard.h"
#include "zelt/string_convert.h"
#include "zelt/xml.h"

#include "velmor/util/utils.h"

#include "dialogs/engine/engine_states.h"

using std::string;

namespace {

int64_t
now_seconds ()
{
	return (int64_t) time (NULL);
}

} /* namespace */

bool
EngineStates::sort_cmp (State const& a, State const& b)
{
	if (a->active) {
		return true;
	}
	if (b->active) {
		return false;
	}
	return a->lru > b->lru;
}

bool
EngineStates::equivalent (State const& a, State const& b)
{
	// Buffer size, periods, latencies and MIDI settings are not compared. A set-up saved with 256
	// samples therefore replaces the one with 1024 on the same device and rate, while 44100 and
	// 48000 Hz are kept apart.
	return a->backend == b->backend && a->driver == b->driver && a->device == b->device &&
	       a->input_device == b->input_device && a->output_device == b->output_device &&
	       a->sample_rate == b->sample_rate;
}

// An active state is written with the time of saving in place of its stored lru, so a set-up that
// has been running for weeks does not look old at the next load. The stored lru itself is not
// changed.
XMLNode&
EngineStates::get_state () const
{
	ZELT::LocaleGuard lg;
	XMLNode* root = new XMLNode ("AudioMIDISetup");

	// With no states the root goes out without an "EngineStates" child; set_state accepts such a
	// node and ends with an empty list.
	if (!_states.empty ()) {
		XMLNode* state_nodes = new XMLNode ("EngineStates");
		for (auto const& s : _states) {
			XMLNode* node = new XMLNode ("State");
			node->set_property ("backend", s->backend);
			node->set_property ("driver", s->driver);
			node->set_property ("device", s->device);
			node->set_property ("input-device", s->input_device);
			node->set_property ("output-device", s->output_device);
			node->set_property ("sample-rate", ZELT::float_to_string (s->sample_rate));
			node->set_property ("buffer-size", ZELT::uint32_to_string (s->buffer_size));
			node->set_property ("n-periods", ZELT::uint32_to_string (s->n_periods));
			node->set_property ("input-latency", ZELT::uint32_to_string (s->input_latency));
			node->set_property ("output-latency", ZELT::uint32_to_string (s->output_latency));
			node->set_property ("lm-input", s->lm_input);
			node->set_property ("lm-output", s->lm_output);
			node->set_property ("active", ZELT::bool_to_string (s->active));
			node->set_property ("use-buffered-io", ZELT::bool_to_string (s->use_buffered_io));
			node->set_property ("midi-option", s->midi_option);
			/* a 64-bit count of seconds: no wrap in 2038 */
			node->set_property ("lru", ZELT::int64_to_string (s->active ? now_seconds () : s->lru));

			XMLNode* midi_devices = new XMLNode ("MIDIDevices");
			for (auto const& m : s->midi_devices) {
				XMLNode* mnode = new XMLNode ("MIDIDevice");
				mnode->set_property ("name", m->name);
				mnode->set_property ("enabled", ZELT::bool_to_string (m->enabled));
				mnode->set_property ("input-latency", ZELT::uint32_to_string (m->input_latency));
				mnode->set_property ("output-latency", ZELT::uint32_to_string (m->output_latency));
				// Each node is handed to its parent without a copy, from the innermost outwards,
				// so nothing is deleted here and the caller frees the tree through the root.
				midi_devices->add_child_nocopy (*mnode);
			}
			node->add_child_nocopy (*midi_devices);
			state_nodes->add_child_nocopy (*node);
		}
		root->add_child_nocopy (*state_nodes);
	}
	return *root;
}

namespace {

// When the property is missing, v keeps its former value and false is returned, so a default set
// beforehand survives.
bool
prop_string (XMLNode const* n, char const* name, std::string& v)
{
	XMLProperty const* p = n->property (name);
	if (!p) {
		return false;
	}
	v = p->value ();
	return true;
}

} /* namespace */

bool
EngineStates::set_state (XMLNode const& root, std::vector<std::string> const& backend_names)
{
	if (root.name () != "AudioMIDISetup") {
		return false;
	}

	// Cleared only after the name check: a node of another kind leaves the present list untouched.
	_states.clear ();

	{
		ZELT::LocaleGuard lg;
		for (XMLNode const* child : root.children ()) {
			if (child->name () != "EngineStates") {
				continue;
			}
			for (XMLNode const* grandchild : child->children ()) {
				if (grandchild->name () != "State") {
					continue;
				}
				State state (new EngineState);
				string tmp;
				// From here to "midi-option" each property is required. The chain stops at the
				// first one that is missing or unreadable, and that state is skipped while the
				// others are still read.
				bool ok = prop_string (grandchild, "backend", state->backend) &&
				          prop_string (grandchild, "driver", state->driver) &&
				          prop_string (grandchild, "device", state->device) &&
				          prop_string (grandchild, "input-device", state->input_device) &&
				          prop_string (grandchild, "output-device", state->output_device);
				ok = ok && prop_string (grandchild, "sample-rate", tmp) && ZELT::string_to_float (tmp, state->sample_rate);
				ok = ok && prop_string (grandchild, "buffer-size", tmp) && ZELT::string_to_uint32 (tmp, state->buffer_size);
				ok = ok && prop_string (grandchild, "input-latency", tmp) && ZELT::string_to_uint32 (tmp, state->input_latency);
				ok = ok && prop_string (grandchild, "output-latency", tmp) && ZELT::string_to_uint32 (tmp, state->output_latency);
				ok = ok && prop_string (grandchild, "active", tmp) && ZELT::string_to_bool (tmp, state->active);
				ok = ok && prop_string (grandchild, "use-buffered-io", tmp) && ZELT::string_to_bool (tmp, state->use_buffered_io);
				ok = ok && prop_string (grandchild, "midi-option", state->midi_option);
				if (!ok) {
					continue;
				}
				// Optional: a state without a usable value is kept, with 0 periods.
				if (!prop_string (grandchild, "n-periods", tmp) || !ZELT::string_to_uint32 (tmp, state->n_periods)) {
					state->n_periods = 0;
				}
				// The two channels count as a pair. If just the output is missing, lm_input has
				// been filled already, so both are emptied.
				if (!prop_string (grandchild, "lm-input", state->lm_input) || !prop_string (grandchild, "lm-output", state->lm_output)) {
					state->lm_input = "";
					state->lm_output = "";
				}
				XMLNode* midinode = VELMOR::find_named_node (*grandchild, "MIDIDevices");
				if (midinode) {
					for (XMLNode const* m : midinode->children ()) {
						string name;
						bool enabled;
						uint32_t il, ol;
						// A device entry that is incomplete is left out by itself; the state keeps
						// its other devices.
						if (!prop_string (m, "name", name) ||
						    !prop_string (m, "enabled", tmp) || !ZELT::string_to_bool (tmp, enabled) ||
						    !prop_string (m, "input-latency", tmp) || !ZELT::string_to_uint32 (tmp, il) ||
						    !prop_string (m, "output-latency", tmp) || !ZELT::string_to_uint32 (tmp, ol)) {
							continue;
						}
						state->midi_devices.push_back (MidiDeviceSettings (new MidiDeviceSetting (name, enabled, il, ol)));
					}
				}
				// An lru that is missing or unreadable becomes 0, which gives an age of decades
				// below, so such a state stays only as the first of its backend.
				int64_t lru = 0;
				if (prop_string (grandchild, "lru", tmp) && ZELT::string_to_int64 (tmp, lru)) {
					state->lru = lru;
				} else {
					state->lru = 0;
				}
				_states.push_back (state);
			}
		}
	}

	_states.remove_if ([&backend_names] (State const& s) {
		return std::find (backend_names.begin (), backend_names.end (), s->backend) == backend_names.end ();
	});

	// Has to come before the clean-up, which takes the first state it meets for a backend as the
	// one to spare.
	_states.sort (sort_cmp);

	int64_t const now = now_seconds ();
	for (auto const& name : backend_names) {
		bool first = true;
		for (auto i = _states.begin (); i != _states.end ();) {
			if ((*i)->backend != name) {
				++i;
				continue;
			}
			if (first) {
				first = false;
				++i;
				continue;
			}
			int64_t const age = now - (*i)->lru;
			bool const calibrated = (*i)->input_latency != 0 || (*i)->output_latency != 0;
			// The limits are 14 and 90 days in seconds. A state unused for 30 days has age
			// 2592000: it stays if either latency is non-zero and goes if both are 0.
			if (age < 1209600 || (calibrated && age < 7776000)) {
				++i;
			} else {
				// erase returns the element after the removed one, so the iterator is not advanced
				// again here.
				i = _states.erase (i);
			}
		}
	}
	return true;
}

EngineStates::State
EngineStates::matching (string const& backend, string const& driver, string const& device, float rate, bool any_device) const
{
	for (auto const& s : _states) {
		if (s->backend != backend) {
			continue;
		}
		// Driver, device and rate are ignored here, so in a sorted list the backend's active or
		// most recently used state is returned.
		if (any_device) {
			return s;
		}
		if (s->driver == driver && s->device == device && (rate == 0 || s->sample_rate == rate)) {
			return s;
		}
	}
	return State ();
}

EngineStates::State
EngineStates::matching (string const& backend, string const& driver, string const& input_device,
                       string const& output_device, float rate, bool any_device) const
{
	for (auto const& s : _states) {
		if (s->backend != backend) {
			continue;
		}
		if (any_device) {
			return s;
		}
		if (s->driver == driver && s->input_device == input_device && s->output_device == output_device &&
		    (rate == 0 || s->sample_rate == rate)) {
			return s;
		}
	}
	// An empty pointer means that nothing fits, so callers test the result before using it.
	return State ();
}

void
EngineStates::add (State state)
{
	// This also removes the state itself if it is in the list already, so adding it twice leaves
	// one entry.
	_states.remove_if ([&state] (State const& s) { return equivalent (s, state); });
	_states.push_back (state);
	sort ();
}

void
EngineStates::set_active (State state)
{
	// The flag is cleared on the whole list first, so that at most one listed state is active.
	for (auto& s : _states) {
		s->active = false;
	}
	state->active = true;
	state->lru = now_seconds ();
}
