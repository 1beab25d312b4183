/*
 * Hands colours to OpenGL and holds the constants the views share. An Apply changes only the
 * current GL colour, which stays in force for later drawing until the next one; the versions with
 * a factor compute the scaled components on the way, which is why they also work on the constants.
 */
#include "framework/GLStandardColors.h"

#include "framework/gl.h"

void GLColor::Apply() const { glColor4f(r, g, b, a); }
void GLColor::Apply() { glColor4f(r, g, b, a); }
void GLColor::ApplyWithSaturationMod(float m) const { glColor4f(r * m, g * m, b * m, a); }
void GLColor::ApplyWithAlphaMod(float m) const { glColor4f(r, g, b, a * m); }

// The constexpr constructor with literal arguments makes these ready before any dynamic
// initialiser runs, so static objects elsewhere may copy them. Their external linkage comes from
// the extern declarations in the header: a new colour needs one there too.
const GLColor OPAQUE_WHITE(1, 1, 1, 1);
const GLColor OPAQUE_BLACK(0, 0, 0, 1);
const GLColor OPAQUE_GRAY(0.5f, 0.5f, 0.5f, 1);
const GLColor OPAQUE_GRAY_10(0.1f, 0.1f, 0.1f, 1);
const GLColor OPAQUE_GRAY_20(0.2f, 0.2f, 0.2f, 1);
const GLColor OPAQUE_GRAY_30(0.3f, 0.3f, 0.3f, 1);
const GLColor OPAQUE_GRAY_40(0.4f, 0.4f, 0.4f, 1);
const GLColor OPAQUE_GRAY_50(0.5f, 0.5f, 0.5f, 1);
const GLColor OPAQUE_GRAY_60(0.6f, 0.6f, 0.6f, 1);
const GLColor OPAQUE_GRAY_70(0.7f, 0.7f, 0.7f, 1);
const GLColor OPAQUE_GRAY_80(0.8f, 0.8f, 0.8f, 1);
const GLColor OPAQUE_GRAY_90(0.9f, 0.9f, 0.9f, 1);
const GLColor OPAQUE_RED(1, 0, 0, 1);
const GLColor OPAQUE_GREEN(0, 1, 0, 1);
const GLColor OPAQUE_BLUE(0, 0, 1, 1);
const GLColor OPAQUE_CYAN(0, 1, 1, 1);
const GLColor OPAQUE_MAGENTA(1, 0, 1, 1);
const GLColor OPAQUE_YELLOW(1, 1, 0, 1);
const GLColor OPAQUE_PASTEL_RED(0.8f, 0.05f, 0.05f, 1);
const GLColor OPAQUE_PASTEL_GREEN(0.05f, 0.8f, 0.05f, 1);
const GLColor OPAQUE_PASTEL_BLUE(0.05f, 0.05f, 0.8f, 1);
const GLColor OPAQUE_PASTEL_YELLOW(0.5f, 0.5f, 0.05f, 1);

const GLColor PANEL_CREAM(0.8f, 0.8f, 0.7f, 1);
const GLColor softer_blue(0.65f, 0.8f, 0.85f, 1);
const GLColor softer_green(0.65f, 0.8f, 0.65f, 1);
const GLColor softer_yellow(0.67f, 0.6f, 0.43f, 1);
const GLColor PANEL_OLIVE(0.5f, 0.5f, 0.41f, 1);
const GLColor PANEL_SAGE(0.5f, 0.75f, 0.5f, 1);
const GLColor PANEL_OCHRE(0.48f, 0.45f, 0.2f, 1);
const GLColor PANEL_RED(0.9f, 0.19f, 0.19f, 1);
const GLColor PANEL_SKY(0.65f, 0.8f, 0.85f, 1);
const GLColor PANEL_ORANGE(0.75f, 0.45f, 0.1f, 1);
