/*
 * Carries the format-independent part of a plug-in instance: control values shared between
 * threads, MIDI program tracking, runs on buffer sets, presets and saved state. Values from other
 * threads land in `_shadow` and raise a count; a run copies the inputs to the ports when that
 * count moved and publishes the outputs afterwards. `allocate_ports` has to come first, since
 * until then every port index is out of range. Presets and saved state put their port values
 * through the same clamped setter, while anything beyond port values goes through the format's
 * virtual hooks. Code that changes an instance's inner state holds the process thread out with the
 * run guard.
 */
#include "zelt/compose.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "zelt/file_utils.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "velmor/process/buffer.h"
#include "velmor/util/filesystem_paths.h"
#include "velmor/session/session.h"
#include "velmor/util/utils.h"
#include "midipp/midi_patch_manager.h"

#include "velmor/plugins/plugin.h"

using namespace VELMOR;

ZELT::Signal<void (std::string, Plugin*, bool)> Plugin::PresetsChanged;

namespace {

// Goes through `syscall` because the C library has no wrapper for this call. A failure comes back
// as -1, which is why callers test for a negative or non-zero result.
long
membarrier (int cmd)
{
	return syscall (__NR_membarrier, cmd, 0, 0);
}

/* The process-wide barrier block() makes for try_enter(): registered once as the
 * library loads; where the system has none (an old kernel, a sandbox that
 * refuses the call), try_enter() fences on every run instead. */
bool
process_barrier_registered ()
{
	const long cmds = membarrier (MEMBARRIER_CMD_QUERY);
	// The query gives a bit mask of the supported commands, or a negative number where the call
	// itself fails. A process has to register before its first private expedited barrier, since
	// the kernel refuses an unregistered one.
	return cmds >= 0 && (cmds & MEMBARRIER_CMD_PRIVATE_EXPEDITED)
	       && membarrier (MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0;
}

} // namespace

bool Plugin::RunGuard::_process_barrier = process_barrier_registered ();

// Raises the flag first and then waits for the run under way; in the other order a run could start
// between the two steps. The thread that is inside a run must not call this, as it would wait for
// itself. `_blocked` is a flag and not a count, so the first unblock() lets runs in again even if
// block() was called twice.
void
Plugin::RunGuard::block ()
{
	_blocked.store (true, std::memory_order_seq_cst);
	if (_process_barrier) {
		/* every thread of the process running now passes a full fence before this
		 * returns: a run whose store of `_running` this thread cannot see yet
		 * has not loaded `_blocked` either, and will see it set (registered as the
		 * library loaded, the call does not fail; the global barrier, slower, is
		 * there for a system that says otherwise) */
		if (membarrier (MEMBARRIER_CMD_PRIVATE_EXPEDITED) != 0 && membarrier (MEMBARRIER_CMD_GLOBAL) != 0) {
			// With neither barrier there is no telling whether a run is about to start, and going
			// on could change the instance underneath it.
			abort ();
		}
	}
	/* a run that began before the flag was seen ends within one cycle */
	while (_running.load (std::memory_order_acquire)) {
		std::this_thread::yield ();
	}
}

Plugin::Plugin (Session& s, std::shared_ptr<PluginInfo const> info)
	: _session (s)
	, _info (info)
{
	// All ones means that no program was sent yet. No real key can equal it: the highest, bank
	// 16383 with program 127, is 2097151.
	for (auto& bp : _bank_patch) {
		bp.store (UINT32_MAX, std::memory_order_relaxed);
	}
}

Plugin::~Plugin ()
{
	// The key is set only once read_midnam() had names to hand over. The patch manager outlives
	// this instance, so its entry has to be taken out here.
	if (!_midnam_key.empty ()) {
		MIDI::Name::MidiPatchManager::instance ().remove_custom_midnam (_midnam_key);
	}
	free (_control_data);
}

uint32_t
Plugin::bank_patch (uint8_t chn) const
{
	return chn < 16 ? _bank_patch[chn].load (std::memory_order_acquire) : UINT32_MAX;
}

// Bank bytes are kept per channel between calls, so a bank select in one cycle still counts for a
// program change in a later one. Both start at 0, which makes a program change without any bank
// select refer to bank 0.
void
Plugin::read_bank_patch (MidiBuffer const& buf)
{
	for (MidiBuffer::Event ev : buf) {
		if (ev.size < 2) {
			continue;
		}
		uint8_t const status = ev.buffer[0] & 0xf0;
		uint8_t const chn = ev.buffer[0] & 0x0f;
		if (status == 0xb0 && ev.size >= 3) {
			/* a bank select takes effect with the next program change */
			if (ev.buffer[1] == 0x00) {
				_bank_msb[chn] = ev.buffer[2] & 0x7f;
			} else if (ev.buffer[1] == 0x20) {
				_bank_lsb[chn] = ev.buffer[2] & 0x7f;
			}
		} else if (status == 0xc0) {
			uint32_t const bank = _bank_msb[chn] * 128u + _bank_lsb[chn];
			// Bank MSB 1 and LSB 2 give bank 130; with program 5 the key is 130 x 128 + 5 = 16645.
			uint32_t const key = bank * 128u + (ev.buffer[1] & 0x7f);
			// The key is stored before the channel's bit is set, so whoever takes the bit finds
			// the new program. Sending the same program again sets no bit.
			if (_bank_patch[chn].exchange (key, std::memory_order_acq_rel) != key) {
				_bank_patch_changed.fetch_or (uint16_t (1u << chn), std::memory_order_acq_rel);
			}
		}
	}
}

uint16_t
Plugin::take_bank_patch_changes ()
{
	/* (looked at first: the butler asks every few milliseconds, and an exchange
	 * would take the line from the process thread each time) */
	if (_bank_patch_changed.load (std::memory_order_relaxed) == 0) {
		return 0;
	}
	// Reading and clearing happen in one step: a bit set just before is returned now, and one set
	// just after stays for the next call.
	return _bank_patch_changed.exchange (0, std::memory_order_acq_rel);
}

void
Plugin::read_midnam ()
{
	std::string model, document;
	if (!midnam (model, document) || model.empty ()) {
		model.clear ();
		document.clear ();
	}
	// Unchanged names end here, so listeners are not told and the patch manager does not parse the
	// document again.
	if (model == _midnam_model && document == _midnam_document) {
		return;
	}
	MIDI::Name::MidiPatchManager& pm = MIDI::Name::MidiPatchManager::instance ();
	if (_midnam_key.empty ()) {
		char key[64];
		// The instance's address tells its entry apart from those of other living instances, even
		// of the same plug-in. It is made once and kept for later updates and for the destructor.
		snprintf (key, sizeof (key), "plugin names %p", (void const*) this);
		_midnam_key = key;
	}
	// A document that the manager refuses is treated like having no names. As the stored copies
	// are then empty, the next call tries the document again.
	if (model.empty () || !pm.add_custom_midnam (_midnam_key, document)) {
		pm.remove_custom_midnam (_midnam_key);
		model.clear ();
		document.clear ();
	}
	_midnam_model = model;
	_midnam_document = document;
	UpdatedMidnam ();
}

// Everything starts at zero, and at least one element is allocated so that neither pointer is null
// for a plug-in without ports. Calling it again frees the old block, so ports connected to the
// earlier `_control_data` must be connected anew.
void
Plugin::allocate_ports (uint32_t nports)
{
	_nports = nports;
	free (_control_data);
	_control_data = static_cast<float*> (calloc (std::max<uint32_t> (1, nports), sizeof (float)));
	_shadow.reset (new std::atomic<float>[std::max<uint32_t> (1, nports)]);
	for (uint32_t i = 0; i < nports; ++i) {
		_shadow[i].store (0.f, std::memory_order_relaxed);
	}
}

float
Plugin::get_parameter (uint32_t p) const
{
	if (p >= _nports) {
		return 0.f;
	}
	return _shadow[p].load (std::memory_order_relaxed);
}

// Touches only `_shadow`, never the memory the plug-in reads, which is what lets any thread call
// it during a run. The value reaches the port in pull_control_inputs(). An index out of range is
// ignored.
void
Plugin::set_parameter (uint32_t p, float v)
{
	if (p >= _nports) {
		return;
	}
	/* (automation hands every control over every few samples, changed or not) */
	if (_shadow[p].load (std::memory_order_relaxed) == v) {
		return;
	}
	_shadow[p].store (v, std::memory_order_relaxed);
	/* after the value: a run that sees the new count sees the value */
	_controls_serial.fetch_add (1, std::memory_order_release);
}

void
Plugin::pull_control_inputs ()
{
	// The count is read before the values. A change that arrives during the copy raises it again,
	// so the next run copies once more and no value is missed. The count starts at 1 and the
	// pulled one at 0, so the first run always copies.
	const uint32_t s = _controls_serial.load (std::memory_order_acquire);
	if (s == _pulled_serial) {
		return;
	}
	_pulled_serial = s;
	for (uint32_t p : _control_inputs) {
		_control_data[p] = _shadow[p].load (std::memory_order_relaxed);
	}
}

void
Plugin::push_control_outputs ()
{
	/* a value that did not change is not written again: the shadow's line stays
	 * shared with the GUI threads that read it (the same bits, so a -0 or a NaN
	 * that came is still told) */
	for (uint32_t p : _control_outputs) {
		const float v = _control_data[p];
		const float was = _shadow[p].load (std::memory_order_relaxed);
		if (std::memcmp (&v, &was, sizeof v) != 0) {
			// `_controls_serial` stays as it is, because it counts input changes only; raising it
			// here would make the next run copy all inputs for nothing.
			_shadow[p].store (v, std::memory_order_relaxed);
		}
	}
}

uint32_t
Plugin::run_memory (void const** out, uint32_t max) const
{
	/* (after a run the outputs are compared with what others read) */
	const uint32_t o = _control_outputs.empty () ? 0 : _control_outputs.front ();
	// Addresses point at the first control output rather than at the start of the arrays, since
	// push_control_outputs() begins there. Null entries, such as the data of an empty vector, are
	// left out and do not count towards `max`.
	void const* const a[] = { &_run_guard, _control_outputs.data (), _control_data ? _control_data + o : nullptr, _shadow ? _shadow.get () + o : nullptr };
	uint32_t n = 0;
	for (void const* p : a) {
		if (p && n < max) {
			out[n++] = p;
		}
	}
	return n;
}

samplecnt_t
Plugin::signal_latency () const
{
	if (_latency_port < 0) {
		return 0;
	}
	const float l = get_parameter ((uint32_t) _latency_port);
	// The plug-in writes this value itself, so a NaN, an infinity or a negative number counts as
	// no latency. Fractions are rounded: 63.6 gives 64 samples.
	return (std::isfinite (l) && l > 0.f) ? (samplecnt_t) lrintf (l) : 0;
}

std::set<Noktal::Parameter>
Plugin::automatable () const
{
	std::set<Noktal::Parameter> s;
	for (uint32_t p : _control_inputs) {
		s.insert (Noktal::Parameter (PluginAutomation, 0, p));
	}
	return s;
}

std::string
Plugin::pin_name (DataType t, bool input, uint32_t n) const
{
	const uint32_t p = pin_port (t, input, n);
	if (p == ChanMapping::Invalid) {
		return std::string ();
	}
	return parameter_name (p);
}

Plugin::IOPortDescription
Plugin::describe_io_port (DataType t, bool input, uint32_t n) const
{
	IOPortDescription d;
	d.name = pin_name (t, input, n);
	// Pins are paired by number: n = 3 gives group 3 / 2 + 1 = 2 and channel 1, so it is the
	// second channel of "Out 2".
	d.group_name = ZELT::string_compose ("%1 %2", input ? "In" : "Out", n / 2 + 1);
	d.group_channel = n % 2;
	return d;
}

// Builds pin arrays from the maps and hands them to run_pins(). It allocates on each call, so it
// is not for the process thread. The result is -1 both for more than 64 pins of a kind and when
// the run guard held the plug-in out.
int
Plugin::connect_and_run (BufferSet& bufs, samplepos_t start, samplepos_t end, double speed,
                         ChanMapping const& in, ChanMapping const& out, pframes_t nframes, samplecnt_t offset)
{
	/* pins without a buffer read silence and write into a scratch buffer */
	static const uint32_t max_pins = 64;
	const ChanCount ins = input_streams ();
	const ChanCount outs = output_streams ();
	if (ins.n_audio () > max_pins || outs.n_audio () > max_pins || ins.n_midi () > max_pins || outs.n_midi () > max_pins) {
		return -1;
	}
	std::vector<float> silent (nframes, 0.f);
	// Each output pin has a scratch buffer of its own, so that unmapped outputs do not write over
	// one another; unmapped inputs can share the one silent buffer.
	std::vector<std::vector<float>> scratch (outs.n_audio (), std::vector<float> (nframes));
	float* ain[max_pins];
	float* aout[max_pins];
	MidiBuffer* min[max_pins];
	MidiBuffer* mout[max_pins];
	for (uint32_t i = 0; i < ins.n_audio (); ++i) {
		bool valid;
		const uint32_t src = in.get (DataType::AUDIO, i, &valid);
		ain[i] = (valid && src < bufs.count ().n_audio ()) ? bufs.get_audio (src).data (offset) : silent.data ();
	}
	for (uint32_t i = 0; i < outs.n_audio (); ++i) {
		bool valid;
		const uint32_t dst = out.get (DataType::AUDIO, i, &valid);
		aout[i] = (valid && dst < bufs.count ().n_audio ()) ? bufs.get_audio (dst).data (offset) : scratch[i].data ();
	}
	for (uint32_t i = 0; i < ins.n_midi (); ++i) {
		bool valid;
		const uint32_t src = in.get (DataType::MIDI, i, &valid);
		min[i] = (valid && src < bufs.count ().n_midi ()) ? &bufs.get_midi (src) : nullptr;
	}
	for (uint32_t i = 0; i < outs.n_midi (); ++i) {
		bool valid;
		const uint32_t dst = out.get (DataType::MIDI, i, &valid);
		mout[i] = (valid && dst < bufs.count ().n_midi ()) ? &bufs.get_midi (dst) : nullptr;
	}
	PluginCycle c;
	c.start = start;
	c.end = end;
	c.speed = speed;
	return run_pins (c, ain, aout, min, mout, nframes) ? 0 : -1;
}

/* ---- presets */

std::string
Plugin::user_preset_file (PluginType t, std::string const& unique_id)
{
	/* one file per plug-in: the format and its id, with everything outside a plain
	 * file name's characters replaced */
	std::string id = unique_id;
	// The cast matters: isalnum() is undefined for negative values, which a plain char may hold
	// for bytes above 127. An id such as "a:b/c" becomes "a_b_c".
	for (auto& c : id) {
		if (!isalnum ((unsigned char) c) && c != '-' && c != '.') {
			c = '_';
		}
	}
	return ZELT::build_path (ZELT::build_path (user_config_directory (), "plugin_presets"),
	                         plugin_type_name (t) + "-" + id + ".xml");
}

std::string
Plugin::user_preset_file () const
{
	return user_preset_file (type (), unique_id ());
}

std::vector<Plugin::PresetRecord>
Plugin::user_presets (PluginType t, std::string const& unique_id)
{
	std::vector<PresetRecord> v;
	const std::string f = user_preset_file (t, unique_id);
	if (!ZELT::is_regular_file (f)) {
		return v;
	}
	XMLTree tree;
	if (!tree.read (f) || !tree.root () || tree.root ()->name () != "PluginPresets") {
		return v;
	}
	for (auto const* p : tree.root ()->children ("Preset")) {
		std::string uri, label;
		if (p->get_property ("uri", uri) && p->get_property ("label", label)) {
			v.push_back (PresetRecord (uri, label, true));
		}
	}
	std::sort (v.begin (), v.end ());
	return v;
}

bool
Plugin::read_user_presets (XMLNode*& root) const
{
	root = nullptr;
	const std::string f = user_preset_file ();
	if (!ZELT::is_regular_file (f)) {
		return false;
	}
	XMLTree tree;
	if (!tree.read (f) || !tree.root () || tree.root ()->name () != "PluginPresets") {
		ZELT::warning << "plug-in presets file " << f << " cannot be read; it is left as it is" << ZELT::endmsg;
		return false;
	}
	// The tree goes away at the end of this function, so the caller gets a copy of the root and
	// has to delete it or give it to another tree.
	root = new XMLNode (*tree.root ());
	return true;
}

std::vector<Plugin::PresetRecord>
Plugin::get_presets ()
{
	// Rebuilding the map invalidates the pointers that preset_by_label() and preset_by_uri()
	// returned earlier.
	_presets.clear ();
	std::vector<PresetRecord> factory;
	find_factory_presets (factory);
	for (auto& r : factory) {
		r.user = false;
		_presets[r.uri] = r;
	}
	std::vector<PresetRecord> user;
	XMLNode* root;
	if (read_user_presets (root)) {
		for (auto const* p : root->children ("Preset")) {
			std::string uri, label;
			if (p->get_property ("uri", uri) && p->get_property ("label", label)) {
				user.push_back (PresetRecord (uri, label, true));
				_presets[uri] = user.back ();
			}
		}
		delete root;
	}
	// Each list is sorted by itself before they are joined, which keeps the factory presets in
	// front whatever their labels.
	std::sort (factory.begin (), factory.end ());
	std::sort (user.begin (), user.end ());
	factory.insert (factory.end (), user.begin (), user.end ());
	_presets_scanned = true;
	return factory;
}

Plugin::PresetRecord const*
Plugin::preset_by_label (std::string const& label)
{
	if (!_presets_scanned) {
		get_presets ();
	}
	// The map is ordered by uri, so of several presets with the same label the one with the lowest
	// uri is found.
	for (auto const& p : _presets) {
		if (p.second.label == label) {
			return &p.second;
		}
	}
	return nullptr;
}

Plugin::PresetRecord const*
Plugin::preset_by_uri (std::string const& uri)
{
	if (!_presets_scanned) {
		get_presets ();
	}
	auto i = _presets.find (uri);
	return i == _presets.end () ? nullptr : &i->second;
}

void
Plugin::set_parameter_from_preset (uint32_t p, float v)
{
	ParameterDescriptor d;
	// The range test comes first so that the format is not asked about a port it does not have.
	// Outputs and audio ports are skipped, which lets a file written for another version of the
	// plug-in name ports that no longer fit.
	if (p < parameter_count () && parameter_is_control (p) && parameter_is_input (p) && get_parameter_descriptor (p, d) == 0) {
		set_parameter (p, (float) d.clamp (v));
	}
}

bool
Plugin::load_user_preset (PresetRecord const& r)
{
	XMLNode* root;
	if (!read_user_presets (root)) {
		return false;
	}
	bool found = false;
	for (auto const* p : root->children ("Preset")) {
		std::string uri;
		if (!p->get_property ("uri", uri) || uri != r.uri) {
			continue;
		}
		for (auto const* v : p->children ("Parameter")) {
			uint32_t idx;
			float val;
			if (v->get_property ("index", idx) && v->get_property ("value", val)) {
				set_parameter_from_preset (idx, val);
			}
		}
		// The format's own state is restored after the port values, so where both cover the same
		// setting the state is applied last.
		if (XMLNode const* st = p->child ("State")) {
			restore_preset_state (st->content ());
		}
		found = true;
		break;
	}
	delete root;
	return found;
}

bool
Plugin::load_preset (PresetRecord r)
{
	if (!_presets_scanned) {
		get_presets ();
	}
	bool ok = r.user ? load_user_preset (r) : load_factory_preset (r);
	if (!ok) {
		return false;
	}
	// The record is updated before the signal, so that listeners asking for last_preset() get the
	// new one. A failed load leaves the previous record in place.
	_last_preset = r;
	_parameter_changed_since_last_preset = false;
	PresetLoaded ();
	return true;
}

Plugin::PresetRecord
Plugin::save_preset (std::string const& name)
{
	if (name.empty ()) {
		return PresetRecord ();
	}
	XMLNode* root;
	if (!read_user_presets (root)) {
		root = new XMLNode ("PluginPresets");
		root->set_property ("unique-id", unique_id ());
		root->set_property ("type", plugin_type_name (type ()));
	}
	/* a preset of the same name is replaced */
	XMLNodeList old = root->children ("Preset");
	for (auto* p : old) {
		std::string label;
		if (p->get_property ("label", label) && label == name) {
			root->remove_child_and_delete (p);
		}
	}
	// The uri is built from the format, the id and the name, so saving under the same name gives
	// the same uri and replaces the map entry too.
	const std::string uri = "velmor:user-preset:" + plugin_type_name (type ()) + ":" + unique_id () + ":" + name;
	XMLNode* p = root->add_child ("Preset");
	p->set_property ("uri", uri);
	p->set_property ("label", name);
	for (uint32_t i : _control_inputs) {
		XMLNode* v = p->add_child ("Parameter");
		v->set_property ("index", i);
		v->set_property ("value", get_parameter (i));
	}
	const std::string st = preset_state ();
	if (!st.empty ()) {
		p->add_child ("State")->add_content (st);
	}
	XMLTree tree;
	tree.set_root (root);
	const std::string f = user_preset_file ();
	std::string err;
	if (!ZELT::make_directories (ZELT::build_path (user_config_directory (), "plugin_presets")) || !write_file_atomically (f, tree.write_buffer (), &err)) {
		ZELT::error << "cannot save the plug-in preset \"" << name << "\" to " << f << ": " << err << ZELT::endmsg;
		return PresetRecord ();
	}
	// The records in memory change only after the file was written, so a failed save leaves the
	// known presets and the last one as they were.
	PresetRecord r (uri, name, true);
	_presets[uri] = r;
	_last_preset = r;
	_parameter_changed_since_last_preset = false;
	PresetAdded ();
	PresetsChanged (unique_id (), this, true);
	return r;
}

void
Plugin::remove_preset (std::string const& name)
{
	XMLNode* root;
	if (!read_user_presets (root)) {
		return;
	}
	bool removed = false;
	XMLNodeList old = root->children ("Preset");
	for (auto* p : old) {
		std::string label;
		if (p->get_property ("label", label) && label == name) {
			root->remove_child_and_delete (p);
			removed = true;
		}
	}
	if (!removed) {
		// No tree has taken the root over on this path, so it is deleted here.
		delete root;
		return;
	}
	XMLTree tree;
	tree.set_root (root);
	std::string err;
	if (!write_file_atomically (user_preset_file (), tree.write_buffer (), &err)) {
		ZELT::error << "cannot remove the plug-in preset \"" << name << "\": " << err << ZELT::endmsg;
		return;
	}
	for (auto i = _presets.begin (); i != _presets.end ();) {
		// A factory preset with the same label stays in the map, as only user presets can be
		// removed.
		if (i->second.user && i->second.label == name) {
			i = _presets.erase (i);
		} else {
			++i;
		}
	}
	if (_last_preset.label == name) {
		_last_preset = PresetRecord ();
	}
	PresetRemoved ();
	PresetsChanged (unique_id (), this, false);
}

void
Plugin::parameter_changed_externally ()
{
	// PresetDirty goes out once per loaded or saved preset, on the first change, and not for each
	// movement of a control.
	if (_last_preset.valid && !_parameter_changed_since_last_preset) {
		_parameter_changed_since_last_preset = true;
		PresetDirty ();
	}
}

void
Plugin::clear_preset ()
{
	_last_preset = PresetRecord ();
	_parameter_changed_since_last_preset = false;
	// Listeners to PresetLoaded read the record again and find it invalid, which tells them that
	// no preset is current.
	PresetLoaded ();
}

/* ---- state */

XMLNode&
Plugin::get_state () const
{
	XMLNode* node = new XMLNode (state_node_name ());
	node->set_property ("unique-id", unique_id ());
	for (uint32_t i : _control_inputs) {
		XMLNode* c = node->add_child ("Port");
		c->set_property ("index", i);
		c->set_property ("symbol", parameter_symbol (i));
		c->set_property ("value", get_parameter (i));
	}
	if (_last_preset.valid) {
		node->set_property ("last-preset-uri", _last_preset.uri);
		node->set_property ("last-preset-label", _last_preset.label);
		node->set_property ("parameter-changed-since-last-preset", _parameter_changed_since_last_preset);
	}
	add_state (*node);
	return *node;
}

int
Plugin::set_state (XMLNode const& node, int version)
{
	for (auto const* c : node.children ("Port")) {
		uint32_t idx;
		float val;
		std::string sym;
		if (!c->get_property ("value", val)) {
			continue;
		}
		/* the symbol finds the port again when a new version of the plug-in moved it */
		bool placed = false;
		if (c->get_property ("symbol", sym) && !sym.empty ()) {
			for (uint32_t p : _control_inputs) {
				if (parameter_symbol (p) == sym) {
					set_parameter_from_preset (p, val);
					placed = true;
					break;
				}
			}
		}
		// The index counts only when the state has no symbol or no control input bears it. For a
		// value saved with symbol "gain" and index 3, where "gain" is now port 5, port 5 is set
		// and index 3 is ignored.
		if (!placed && c->get_property ("index", idx)) {
			set_parameter_from_preset (idx, val);
		}
	}
	std::string uri, label;
	if (node.get_property ("last-preset-uri", uri) && node.get_property ("last-preset-label", label)) {
		// The prefix compared is 19 characters long and is the one save_preset() puts in front of
		// its uris, so it tells a user preset from a factory one.
		_last_preset = PresetRecord (uri, label, uri.compare (0, 19, "velmor:user-preset:") == 0);
		node.get_property ("parameter-changed-since-last-preset", _parameter_changed_since_last_preset);
	}
	return set_state_extra (node, version);
}
