/*
 * Builds the controls of a surround panner and saves and restores them by parameter. Each named
 * pointer refers to the same object that is registered with Automatable, so a loop over controls()
 * also reaches what the named pointers show.
 */
#include "zelt/xml.h"

#include "velmor/mixer/surround_pannable.h"
#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"

using namespace VELMOR;

SurroundPannable::SurroundPannable (Session& s)
	: SessionObject (s, "surround-pannable")
	, Automatable (s)
{
	auto mk = [&] (AutomationType t) {
		Noktal::Parameter p (t);
		ParameterDescriptor d (p);
		auto c = std::make_shared<AutomationControl> (s, p, d, std::make_shared<AutomationList> (p, d));
		// The descriptor's normal value is in place before the control is registered.
		c->set_value_unchecked (d.normal);
		add_control (c);
		return c;
	};
	pan_pos_x = mk (PanSurroundX);
	pan_pos_y = mk (PanSurroundY);
	pan_pos_z = mk (PanSurroundZ);
	pan_size = mk (PanSurroundSize);
	pan_snap = mk (PanSurroundSnap);
	stereo_mode = mk (PanSurroundStereoMode);
	auto_height = mk (PanSurroundAutoHeight);
	binaural_render_mode = mk (BinauralRenderMode);
}

SurroundPannable::~SurroundPannable ()
{
}

void
SurroundPannable::set_automation_state (AutoState s)
{
	for (auto const& i : controls ()) {
		i.second->set_automation_state (s);
	}
}

XMLNode&
SurroundPannable::get_state () const
{
	XMLNode* node = new XMLNode ("SurroundPannable");
	for (auto const& i : controls ()) {
		node->add_child_nocopy (i.second->get_state ());
	}
	return *node;
}

int
SurroundPannable::set_state (XMLNode const& node, int version)
{
	for (auto const* c : node.children ("Controllable")) {
		std::string pname;
		if (!c->get_property ("parameter", pname)) continue;
		// Matched by the saved symbol, so the order of the children does not matter, and a child
		// whose parameter has no control here is passed over.
		if (auto ac = automation_control (Noktal::Parameter (automation_type_from_symbol (pname)))) {
			ac->set_state (*c, version);
			// Emitted for each restored control, whether or not the loaded value differs from the
			// old one.
			ac->Changed (false, ZELT::Controllable::NoGroup);
		}
	}
	return 0;
}
