// Entry point of the pellorin GUI library: the instrument tuner.
#include "common/uri_base.h"
#include "tuner/tuner.h"

namespace {

// Hands the host one LV2 UI descriptor whose callbacks forward to the shared nelkit GUI functions;
// instantiate adds the tuner_unit table and drops the descriptor and bundle path arguments.
LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char* plugin_uri, const char*, LV2UI_Write_Function write,
                         LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
{
	return nelkit_gui_instantiate(&tuner_unit, plugin_uri, write, controller, widget, features);
}

const LV2UI_Descriptor descriptor = {TUNER_URI "pellorin", instantiate, nelkit_gui_cleanup, nelkit_gui_port_event,
                                     nelkit_gui_extension_data};

} // namespace

extern "C" __attribute__((visibility("default"))) const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index)
{
	// Null for index 1 ends the host's enumeration.
	return index == 0 ? &descriptor : nullptr;
}
