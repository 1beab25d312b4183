#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "velmor/mixer/stripable.h"
#include "velmor/control/automatable.h"
#include "velmor/control/muteable.h"
#include "velmor/control/slavable.h"
#include "velmor/control/controls.h"

namespace VELMOR {

/* A gain, mute and solo master for the stripables assigned to it.
 * Owned by the session's VCAManager. Its controls are the masters of the
 * stripables assigned to it: their effective gain is their own times the VCA's,
 * and its mute and solo act on them. */
class VCA : public Stripable, public Muteable, public Soloable, public Automatable, public Slavable
{
public:
	/* number `num` (unique in the session); init makes its controls, 0 on success */
	VCA (Session&, int32_t num, std::string const& name);
	~VCA ();

	int32_t number () const { return _number; }
	/* "VCA n : name" */
	std::string full_name () const;
	int init ();

	XMLNode& get_state () const override;
	int set_state (XMLNode const&, int version) override;

	/* soloed by itself or by its own masters */
	bool soloed () const;
	void push_solo_upstream (int32_t) override {}
	void push_solo_isolate_upstream (int32_t) override {}
	bool can_solo () const override { return true; }
	bool can_monitor () const override { return false; }
	bool is_safe () const override { return false; }

	bool can_be_muted_by_others () const override { return true; }
	bool muted_by_others_soloing () const override { return false; }

	std::shared_ptr<GainControl> gain_control () const override { return _gain_control; }
	std::shared_ptr<SoloControl> solo_control () const override { return _solo_control; }
	std::shared_ptr<MuteControl> mute_control () const override { return _mute_control; }
	std::shared_ptr<AutomationControl> automation_control_recurse (Noktal::Parameter const&) const override;

	/* The stripables slaved to this VCA. */
	bool slaved_to (std::shared_ptr<VCA>) const;
	bool slaved () const;

	/* "VCA %n": %n becomes the number */
	static std::string default_name_template ();
	static int32_t next_vca_number ();
	static std::string xml_node_name;
	static void set_next_vca_number (int32_t);

	/* the VCA is going: assigned stripables let go of it */
	ZELT::Signal<void ()> Drop;

protected:
	std::shared_ptr<SlavableAutomationControl> slavable_control (uint32_t automation_type) const override;

private:
	int32_t _number;
	std::shared_ptr<GainControl> _gain_control;
	std::shared_ptr<SoloControl> _solo_control;
	std::shared_ptr<MuteControl> _mute_control;
	static int32_t next_number;
};

typedef std::list<std::shared_ptr<VCA>> VCAList;

} /* namespace VELMOR */
