// OpenGL with the framebuffer-object and blending entry points the framework uses.
#pragma once

// The framework calls the framebuffer and blend-separate entry points
// directly, so it links against a GL that exports them (Mesa and the usual
// vendor libraries do); no loader is used.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
