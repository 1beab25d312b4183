/* The text a user reads for a control's value, and a typed text back into a
 * value, driven only by the parameter's descriptor. The two are not exact
 * inverses: a parameter with no way to be typed (a plain continuous value
 * without unit) reports every text illegal. */
#pragma once

#include <string>

namespace VELMOR {
struct ParameterDescriptor;
}

std::string format_control_value (VELMOR::ParameterDescriptor const&, double value);

/* `legal` is set on every call; when it is false the value is 0 and callers
 * ignore it. */
double parse_control_value (VELMOR::ParameterDescriptor const&, std::string const& text, bool& legal);

/* The value of a new point clicked at `fraction` (0 to 1) of a lane's
 * height, `value` being what the line reads there: a toggle's upper or
 * lower value by the half clicked, a stepped or enumerated parameter's value
 * rounded into its range, any other value as it is. */
double new_point_value (VELMOR::ParameterDescriptor const&, double fraction, double value);

/* True when `fmt` is a printf format with exactly one floating conversion and
 * nothing else but literal text and "%%" (a plug-in's print format is
 * outside input and is only used when it is this harmless). */
bool is_single_double_format (std::string const& fmt);
