/* Colour helpers of the canvas. */
#pragma once

#include <cairomm/context.h>

#include "canvas/types.h"

namespace VelmorCanvas {

void color_to_rgba (Color, double& r, double& g, double& b, double& a);
Color rgba_to_color (double r, double g, double b, double a);
void set_source_rgba (Cairo::RefPtr<Cairo::Context> const&, Color);
/* The same colour with another alpha (0..1). */
Color change_alpha (Color, double alpha);
/* Black or white, whichever reads better on the given colour. */
Color contrasting_text_color (Color);
/* Rounded rectangle path (radius clamped to half the smaller side, never
 * negative). */
void rounded_rectangle (Cairo::RefPtr<Cairo::Context> const&, double x, double y, double w, double h, double r);

} // namespace VelmorCanvas
