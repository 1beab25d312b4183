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

/* True when `fmt` is a printf format with exactly one floating conversion and
 * nothing else but literal text and "%%" (a plug-in's print format is
 * outside input and is only used when it is this harmless). */
bool is_single_double_format (std::string const& fmt);
