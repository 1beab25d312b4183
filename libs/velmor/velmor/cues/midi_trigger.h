#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "noktal/patch_change.h"
#include "temporal/beats.h"
#include "zelt/properties.h"
#include "zelt/signals.h"

#include "velmor/cues/trigger.h"

namespace VELMOR {

class MidiModel;

/* The events of [start, start + length) of a model (notes ended at the end),
 * in ticks from the clip's start (placed by the tempo where the clip plays;
 * the samples, at the tempo from the timeline's start, only size it), with
 * the channels they use; null when nothing is there. */
TriggerData* midi_clip_data (MidiModel const&, Temporal::Beats const& start, Temporal::Beats const& length, samplecnt_t rate, uint16_t& used_channels);

namespace Properties {
	/* a clip's patch change of some channel was set or removed */
	extern ZELT::PropertyDescriptor<bool> patch_change;
	/* whether a clip sends the controller data it holds */
	extern ZELT::PropertyDescriptor<bool> allow_ccs;
}

/* The slot of a MIDI track's trigger box. Besides what every slot holds, a
 * MIDI clip may carry its own patch change (bank and program) per MIDI
 * channel, which stands in for the patch changes of the clip's data on that
 * channel; whether a clip sends patch changes at all is its own setting.
 * Non-process threads; saved with the slot. */
class MIDITrigger : public Trigger
{
public:
	typedef Noktal::PatchChange<Temporal::Beats> PatchChange;

	MIDITrigger (TriggerBox&, uint32_t index);

	bool patch_change_set (uint8_t channel) const;
	/* The channel's patch change (at time 0); a default one when none is set. */
	PatchChange patch_change (uint8_t channel) const;
	/* Sets the patch change of its own channel. */
	void set_patch_change (PatchChange const&);
	void unset_patch_change (uint8_t channel);
	void unset_all_patch_changes ();

	bool allow_patch_changes () const;
	void set_allow_patch_changes (bool);
	/* whether the clip's controller changes (other than the bank selects
	 * of its patch changes) are sent; on for a new clip */
	bool allow_ccs () const;
	void set_allow_ccs (bool);

	/* The MIDI channels the clip's data uses (bit n for channel n). */
	uint16_t used_channels () const;
	void set_used_channels (uint16_t);

	/* Emitted (in a non-process thread) with Properties::patch_change. */
	ZELT::Signal<void (ZELT::PropertyChange const&)> PatchPropertyChanged;

	XMLNode& get_state () const override;
	int set_state (XMLNode const&, int version) override;

	/* process thread: the patch of a channel (bit 31 set, program in bits
	 * 0..6, bank + 1 in bits 8..22), 0 when none; whether any is sent */
	uint32_t rt_patch (uint8_t channel) const { return _rt_patches[channel & 0x0f].load (std::memory_order_relaxed); }
	bool rt_allow_patch_changes () const { return _rt_allow.load (std::memory_order_relaxed); }
	bool rt_allow_ccs () const { return _rt_allow_ccs.load (std::memory_order_relaxed); }

private:
	struct Patch {
		bool set = false;
		uint8_t program = 0;
		int bank = -1;
	};
	void changed ();

	mutable std::mutex _patch_lock;
	std::array<Patch, 16> _patches;
	bool _allow_patch_changes = true;
	bool _allow_ccs = true;
	uint16_t _used_channels = 0;
	std::array<std::atomic<uint32_t>, 16> _rt_patches;
	std::atomic<bool> _rt_allow { true };
	std::atomic<bool> _rt_allow_ccs { true };
	/* copies the settings for the process thread (lock held) */
	void publish ();
};

} /* namespace VELMOR */
