#pragma once

#include <memory>

#include "velmor/control/automatable.h"
#include "velmor/session/session_object.h"

namespace VELMOR {

/* Where one channel of a surround send sits in the room, and how it is rendered:
 * the object's position (x 0 left to 1 right, y 0 front to 1 rear, z 0 floor to 1
 * ceiling), its size (0 a point, 1 the whole room), whether it snaps to the nearest
 * speaker, and the modes the strip's panner works with (the stereo mode, 0 to 4, and
 * the auto-height mode, 0 to 3, on the first pannable of a pair; the headphone
 * rendering mode, 0 to 3). Every control is automatable. */
class SurroundPannable : public SessionObject, public Automatable
{
public:
	/* owned by its surround send; its controls are set in the GUI thread and read by
	 * the send's panning in the process thread */
	SurroundPannable (Session&);
	~SurroundPannable ();

	/* the controls, made with the pannable and owned by it */
	std::shared_ptr<AutomationControl> pan_pos_x;
	std::shared_ptr<AutomationControl> pan_pos_y;
	std::shared_ptr<AutomationControl> pan_pos_z;
	std::shared_ptr<AutomationControl> pan_size;
	std::shared_ptr<AutomationControl> pan_snap;
	std::shared_ptr<AutomationControl> stereo_mode;
	std::shared_ptr<AutomationControl> auto_height;
	std::shared_ptr<AutomationControl> binaural_render_mode;

	/* the same automation state for every control */
	void set_automation_state (AutoState);

	XMLNode& get_state () const override;
	int set_state (XMLNode const&, int version) override;
};

} /* namespace VELMOR */
