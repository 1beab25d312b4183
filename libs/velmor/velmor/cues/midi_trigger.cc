#include "velmor/cues/midi_trigger.h"

#include <algorithm>

#include "zelt/xml.h"

namespace VELMOR {
namespace Properties {
	ZELT::PropertyDescriptor<bool> patch_change ("patch-change");
}
}

using namespace VELMOR;

MIDITrigger::MIDITrigger (TriggerBox& b, uint32_t index)
	: Trigger (b, index)
{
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
		if (p.set && p.program == pc.program () && p.bank == pc.bank ()) {
			return;
		}
		p.set = true;
		p.program = pc.program () & 0x7f;
		p.bank = pc.bank ();
	}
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
			any = any || p.set;
			p = Patch ();
		}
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
	}
	changed ();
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
	_used_channels = m;
}

void
MIDITrigger::changed ()
{
	PatchPropertyChanged (ZELT::PropertyChange (Properties::patch_change));
	PropertyChanged ();
}

XMLNode&
MIDITrigger::get_state () const
{
	XMLNode& node = Trigger::get_state ();
	std::lock_guard<std::mutex> lm (_patch_lock);
	node.set_property ("allow-patch-changes", _allow_patch_changes);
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
	if (node.get_property ("allow-patch-changes", yn)) {
		_allow_patch_changes = yn;
	}
	int m;
	if (node.get_property ("used-channels", m)) {
		_used_channels = (uint16_t) (m & 0xffff);
	}
	for (auto& p : _patches) {
		p = Patch ();
	}
	for (XMLNode const* c : node.children ("PatchChange")) {
		int ch, pgm, bank = -1;
		if (!c->get_property ("channel", ch) || ch < 0 || ch > 15 || !c->get_property ("program", pgm) || pgm < 0 || pgm > 127) {
			continue;
		}
		c->get_property ("bank", bank);
		Patch& p = _patches[ch];
		p.set = true;
		p.program = (uint8_t) pgm;
		p.bank = bank < 0 ? -1 : std::min (bank, 16383);
	}
	return ret;
}
