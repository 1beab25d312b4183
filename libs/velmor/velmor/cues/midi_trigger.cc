/*
 * Turns a range of a MIDI model into clip data, and keeps a MIDI slot's own settings: a patch per
 * channel and whether patch changes and controllers are sent. The settings live in plain members
 * under _patch_lock. publish copies those the process thread needs into atomics, so that thread
 * never waits for the lock. A setter changes the members, publishes while still holding the lock,
 * then releases it and emits its signals.
 */
#include "velmor/cues/midi_trigger.h"

#include <algorithm>

#include "zelt/xml.h"

#include "temporal/tempo_map.h"

#include "velmor/media/midi_model.h"

namespace VELMOR {
namespace Properties {
	ZELT::PropertyDescriptor<bool> patch_change ("patch-change");
	ZELT::PropertyDescriptor<bool> allow_ccs ("allow-ccs");
}
}

using namespace VELMOR;

MIDITrigger::MIDITrigger (TriggerBox& b, uint32_t index)
	: Trigger (b, index)
{
	// Default construction of an atomic need not give it a value, so every channel is set to "no
	// patch" before it can be read.
	for (auto& p : _rt_patches) {
		p.store (0);
	}
}

void
MIDITrigger::publish ()
{
	for (size_t ch = 0; ch < _patches.size (); ++ch) {
		Patch const& p = _patches[ch];
		// Program and bank share one word, so a reader never gets the program of one patch with
		// the bank of another. Bank is stored plus one, leaving 0 for "no bank": program 5 in bank
		// 129 gives 0x80008205. Bit 31 tells program 0 without a bank from no patch at all.
		_rt_patches[ch].store (p.set ? (0x80000000u | (uint32_t) (p.program & 0x7f) | ((uint32_t) (p.bank + 1) << 8)) : 0u);
	}
	_rt_allow.store (_allow_patch_changes);
	_rt_allow_ccs.store (_allow_ccs);
}

TriggerData*
VELMOR::midi_clip_data (MidiModel const& m, Temporal::Beats const& start, Temporal::Beats const& length, samplecnt_t rate, uint16_t& used)
{
	using Temporal::Beats;
	used = 0;
	// An empty or negative range gives null; a range that merely holds no events still gives data
	// with a length.
	if (length <= Beats ()) {
		return nullptr;
	}
	Temporal::TempoMap::SharedPtr tm = Temporal::TempoMap::use ();
	const Beats end = start + length;
	/* events are kept in ticks from the clip's start, and placed in samples
	 * by the tempo where the clip plays; the samples here (at the tempo from
	 * the timeline's start) only size the clip */
	auto at = [&] (Beats const& b) {
		const Beats rel = b < start ? Beats () : b - start;
		return (int64_t) rel.to_ticks ();
	};
	auto samples_at = [&] (int64_t ticks) {
		return (samplecnt_t) Temporal::superclock_to_samples (tm->superclock_at (Beats::ticks (ticks)), (int) rate);
	};
	struct Ev {
		int64_t time;
		int order; /* offs before patch changes before the rest before ons at one time */
		std::vector<uint8_t> bytes;
		bool patch;
	};
	std::vector<Ev> evs;
	for (auto const& n : m.notes ()) {
		// The range is half open: a note exactly at the end is out, and one that began before the
		// start is left out even if it still sounds.
		if (n->time () < start || !(n->time () < end)) {
			continue;
		}
		const uint8_t ch = n->channel () & 0x0f;
		used |= (uint16_t) (1u << ch);
		// Cuts notes at the clip's end so none hangs: with start 4 and length 4, a note at 7
		// lasting 2 beats gets its off at clip beat 4, not 5.
		const Beats off = std::min (end, n->end_time ());
		// Velocity is at least 1 because a note-on with velocity 0 means note-off in MIDI.
		evs.push_back (Ev { at (n->time ()), 3, { (uint8_t) (0x90 | ch), n->note (), std::max<uint8_t> (1, n->velocity ()) }, false });
		evs.push_back (Ev { at (off), 0, { (uint8_t) (0x80 | ch), n->note (), n->off_velocity () }, false });
	}
	for (auto const& p : m.patch_changes ()) {
		if (p->time () < start || !(p->time () < end)) {
			continue;
		}
		const uint8_t ch = p->channel () & 0x0f;
		if (p->bank () >= 0) {
			// Bank selects (controllers 0 and 0x20) must precede the program change, which is what
			// makes the bank take effect. All three share time and order, so they rely on being
			// pushed in this sequence and on the stable sort.
			evs.push_back (Ev { at (p->time ()), 1, { (uint8_t) (0xb0 | ch), 0x00, p->bank_msb () }, true });
			evs.push_back (Ev { at (p->time ()), 1, { (uint8_t) (0xb0 | ch), 0x20, p->bank_lsb () }, true });
		}
		evs.push_back (Ev { at (p->time ()), 1, { (uint8_t) (0xc0 | ch), (uint8_t) (p->program () & 0x7f) }, true });
	}
	for (auto const& x : m.sysexes ()) {
		if (x->time () < start || !(x->time () < end) || x->size () == 0) {
			continue;
		}
		evs.push_back (Ev { at (x->time ()), 2, std::vector<uint8_t> (x->buffer (), x->buffer () + x->size ()), false });
	}
	/* controller messages (notes, patch changes and system exclusive carry ids or were read above) */
	for (auto i = m.begin (start); i != m.end (); ++i) {
		if (!(i->time () < end)) {
			break;
		}
		// Skips events that carry an id, and those too short to be a channel message with data.
		if (i->size () < 2 || i->id () >= 0) {
			continue;
		}
		const uint8_t kind = i->buffer ()[0] & 0xf0;
		// Lets through key pressure, controllers, channel pressure and bender (0xa0, 0xb0, 0xd0,
		// 0xe0); notes, program changes and system messages drop out.
		if (kind < 0xa0 || kind > 0xe0 || kind == 0xc0) {
			continue;
		}
		evs.push_back (Ev { at (i->time ()), 2, std::vector<uint8_t> (i->buffer (), i->buffer () + i->size ()), false });
	}
	// At equal times offs come before ons, so a repeated key is released before it is struck
	// again, and patches and controllers are in place before the note sounds. Stability keeps the
	// order in which equal events were added.
	std::stable_sort (evs.begin (), evs.end (), [] (Ev const& a, Ev const& b) { return a.time != b.time ? a.time < b.time : a.order < b.order; });

	TriggerData* td = new TriggerData;
	// Both lengths are at least 1, which also keeps length - 1 below from going negative.
	td->length_ticks = std::max<int64_t> (1, at (end));
	td->length = std::max<samplecnt_t> (1, samples_at (td->length_ticks));
	for (auto const& e : evs) {
		/* (what is at the clip's end plays on its last sample) */
		const int64_t ticks = std::min (e.time, td->length_ticks);
		// With a length of 48000 samples, an event at the end lands on 47999, the last one inside
		// the clip.
		const samplecnt_t t = std::min (samples_at (ticks), td->length - 1);
		// Each event records its offset into the shared byte buffer, so it must be made before its
		// bytes are appended.
		td->midi.push_back (TriggerData::MidiEvent { t, (uint32_t) td->midi_bytes.size (), (uint32_t) e.bytes.size (), e.patch, ticks });
		td->midi_bytes.insert (td->midi_bytes.end (), e.bytes.begin (), e.bytes.end ());
	}
	return td;
}

bool
MIDITrigger::patch_change_set (uint8_t channel) const
{
	if (channel > 15) {
		return false;
	}
	std::lock_guard<std::mutex> lm (_patch_lock);
	return _patches[channel].set;
}

MIDITrigger::PatchChange
MIDITrigger::patch_change (uint8_t channel) const
{
	std::lock_guard<std::mutex> lm (_patch_lock);
	// The range test comes first so the array is not indexed out of bounds. A default answer keeps
	// only the low four bits: channel 18 gives channel 2.
	if (channel > 15 || !_patches[channel].set) {
		return PatchChange (Temporal::Beats (), channel & 0x0f);
	}
	Patch const& p = _patches[channel];
	return PatchChange (Temporal::Beats (), channel, p.program, p.bank);
}

void
MIDITrigger::set_patch_change (PatchChange const& pc)
{
	const uint8_t ch = pc.channel () & 0x0f;
	{
		std::lock_guard<std::mutex> lm (_patch_lock);
		Patch& p = _patches[ch];
		// An unchanged patch returns early, with neither publishing nor signals.
		if (p.set && p.program == pc.program () && p.bank == pc.bank ()) {
			return;
		}
		p.set = true;
		p.program = pc.program () & 0x7f;
		p.bank = pc.bank ();
		publish ();
	}
	// Called after the lock is released: a listener that reads the patch back takes the same
	// non-recursive mutex and would otherwise deadlock.
	changed ();
}

void
MIDITrigger::unset_patch_change (uint8_t channel)
{
	if (channel > 15) {
		return;
	}
	{
		std::lock_guard<std::mutex> lm (_patch_lock);
		if (!_patches[channel].set) {
			return;
		}
		_patches[channel] = Patch ();
		publish ();
	}
	changed ();
}

void
MIDITrigger::unset_all_patch_changes ()
{
	bool any = false;
	{
		std::lock_guard<std::mutex> lm (_patch_lock);
		for (auto& p : _patches) {
			// Remembers whether anything was set before it is wiped, so clearing an empty trigger
			// emits nothing.
			any = any || p.set;
			p = Patch ();
		}
		publish ();
	}
	if (any) {
		changed ();
	}
}

bool
MIDITrigger::allow_patch_changes () const
{
	std::lock_guard<std::mutex> lm (_patch_lock);
	return _allow_patch_changes;
}

void
MIDITrigger::set_allow_patch_changes (bool yn)
{
	{
		std::lock_guard<std::mutex> lm (_patch_lock);
		if (_allow_patch_changes == yn) {
			return;
		}
		_allow_patch_changes = yn;
		publish ();
	}
	// One change carries both property ids, so listeners for either one see it.
	ZELT::PropertyChange pc (Properties::patch_change);
	pc.add (Properties::allow_patch_changes);
	PatchPropertyChanged (pc);
	PropertyChanged (pc);
}

bool
MIDITrigger::allow_ccs () const
{
	std::lock_guard<std::mutex> lm (_patch_lock);
	return _allow_ccs;
}

void
MIDITrigger::set_allow_ccs (bool yn)
{
	{
		std::lock_guard<std::mutex> lm (_patch_lock);
		if (_allow_ccs == yn) {
			return;
		}
		_allow_ccs = yn;
		publish ();
	}
	PropertyChanged (Properties::allow_ccs);
}

uint16_t
MIDITrigger::used_channels () const
{
	std::lock_guard<std::mutex> lm (_patch_lock);
	return _used_channels;
}

void
MIDITrigger::set_used_channels (uint16_t m)
{
	std::lock_guard<std::mutex> lm (_patch_lock);
	// Not part of what the process thread reads, so there is nothing to publish.
	_used_channels = m;
}

void
MIDITrigger::changed ()
{
	PatchPropertyChanged (ZELT::PropertyChange (Properties::patch_change));
	PropertyChanged (Properties::patch_change);
}

XMLNode&
MIDITrigger::get_state () const
{
	// The base class makes the node and this adds to it; channels without a patch are not written.
	XMLNode& node = Trigger::get_state ();
	std::lock_guard<std::mutex> lm (_patch_lock);
	node.set_property ("allow-patch-changes", _allow_patch_changes);
	node.set_property ("allow-ccs", _allow_ccs);
	node.set_property ("used-channels", (int) _used_channels);
	for (size_t ch = 0; ch < _patches.size (); ++ch) {
		Patch const& p = _patches[ch];
		if (!p.set) {
			continue;
		}
		XMLNode* pn = node.add_child ("PatchChange");
		pn->set_property ("channel", (int) ch);
		pn->set_property ("program", (int) p.program);
		pn->set_property ("bank", p.bank);
	}
	return node;
}

int
MIDITrigger::set_state (XMLNode const& node, int version)
{
	const int ret = Trigger::set_state (node, version);
	std::lock_guard<std::mutex> lm (_patch_lock);
	bool yn;
	// An absent property keeps the present setting.
	if (node.get_property ("allow-patch-changes", yn)) {
		_allow_patch_changes = yn;
	}
	/* (sessions from before the setting send them) */
	_allow_ccs = true;
	if (node.get_property ("allow-ccs", yn)) {
		_allow_ccs = yn;
	}
	int m;
	if (node.get_property ("used-channels", m)) {
		_used_channels = (uint16_t) (m & 0xffff);
	}
	// Cleared first, so the loaded patches replace the old ones rather than mix with them.
	for (auto& p : _patches) {
		p = Patch ();
	}
	for (XMLNode const* c : node.children ("PatchChange")) {
		int ch, pgm, bank = -1;
		// An entry with a missing or out-of-range channel or program is skipped whole; the others
		// still load.
		if (!c->get_property ("channel", ch) || ch < 0 || ch > 15 || !c->get_property ("program", pgm) || pgm < 0 || pgm > 127) {
			continue;
		}
		c->get_property ("bank", bank);
		Patch& p = _patches[ch];
		p.set = true;
		p.program = (uint8_t) pgm;
		// Any negative bank becomes -1, meaning none, and large ones stop at 16383, the highest
		// 14-bit bank.
		p.bank = bank < 0 ? -1 : std::min (bank, 16383);
	}
	// Needed here because the members were written directly; without it the process thread would
	// go on with the old settings. No signal is emitted from this method itself.
	publish ();
	return ret;
}
