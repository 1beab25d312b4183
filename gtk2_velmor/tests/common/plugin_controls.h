#pragma once

/* A loaded plug-in's controls as tests that save presets pick them: its
 * first input control and a value of it away from where it stands (header
 * only). */

#include <cmath>
#include <cstdint>

#include "velmor/plugins/plugin.h"

namespace test_support {

/* The plug-in's first input control, or its parameter count when it has none. */
inline uint32_t
first_input_control (VELMOR::Plugin const& p)
{
	uint32_t control = 0;
	while (control < p.parameter_count () && !(p.parameter_is_control (control) && p.parameter_is_input (control))) {
		++control;
	}
	return control;
}

/* An end of the control's range away from the value it has now: its upper
 * end, or its lower one when it stands at the upper. */
inline float
range_end_away_from_now (VELMOR::Plugin const& p, uint32_t control)
{
	VELMOR::ParameterDescriptor desc;
	p.get_parameter_descriptor (control, desc);
	return fabsf (p.get_parameter (control) - desc.upper) > 1e-3f ? desc.upper : desc.lower;
}

} // namespace test_support
