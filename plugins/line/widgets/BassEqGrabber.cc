/*
 * Ties the shared character handle to a static bass layout, which outlives the handles pointing to
 * it, and supplies their maker.
 */
#include "widgets/BassEqGrabber.h"

const CharacterLayout GLView_BassEqGrabber::LAYOUT = {
	"VQ-BC Bass Character", 64, 3.696785f, 20.158737f, 0.068f, -0.82f, 16, 74, 0.68f, true, true, false};

GLView_BassEqGrabber::GLView_BassEqGrabber(uint32_t ratio_port) : GLView_CharacterEqGrabber(&LAYOUT, ratio_port)
{
}

GLView_CharacterEqGrabber* GLView_BassEqGrabber::make(uint32_t ratio_port)
{
	return new GLView_BassEqGrabber(ratio_port);
}
