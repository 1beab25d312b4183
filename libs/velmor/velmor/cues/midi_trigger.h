#pragma once

#include <array>
#include <cstdint>
#include <mutex>

#include "noktal/patch_change.h"
#include "temporal/beats.h"
#include "zelt/properties.h"
#include "zelt/signals.h"

#include "velmor/cues/trigger.h"

namespace VELMOR {

namespace Properties {
	/* a clip's patch change of some channel was set or removed */
	extern ZELT::PropertyDescriptor<bool> patch_change;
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

	/* The MIDI channels the clip's data uses (bit n for channel n). */
	uint16_t used_channels () const;
	void set_used_channels (uint16_t);

	/* Emitted (in a non-process thread) with Properties::patch_change. */
	ZELT::Signal<void (ZELT::PropertyChange const&)> PatchPropertyChanged;

	XMLNode& get_state () const override;
	int set_state (XMLNode const&, int version) override;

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
	uint16_t _used_channels = 0;
};

} /* namespace VELMOR */
