// The goniometer GUI: a stereo phase scope fed from the DSP's sample ring
// (instance access), a correlation meter, display switches and settings
// kept in the DSP instance.
#pragma once

#include "dsp/stereo_dsp.h"
#include "toolkit/nelkit.h"

namespace meters {
struct GonioUi;
}

extern const nelkit_unit goniometer_unit;

// For tests: drains the ring into the current plot surface as the display
// does before composing; returns the number of frames taken.
size_t gonio_update(void* ui);
float gonio_gain(const void* ui);
// For tests: the scope and correlation-meter widget (413 x 373).
nelkit_widget* gonio_display(void* ui);
// For tests: the oversampling (0), size (1) and frame-rate (2) spin boxes.
nelkit_spin* gonio_spin(void* ui, int which);
void* gonio_setup(nelkit_gui* gui, LV2UI_Write_Function write, LV2UI_Controller controller, nelkit_widget** root,
                  const LV2_Feature* const* features, const char* plugin_uri);
void gonio_cleanup(void* ui);
void gonio_port_event(void* ui, uint32_t port, uint32_t size, uint32_t format, const void* buffer);
