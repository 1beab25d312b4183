/*
 * Supplies the layout constant for the vocal handles and a static factory that builds one handle
 * per ratio port on that layout.
 */
#include "widgets/VocalEqGrabber.h"

const CharacterLayout GLView_VocalEqGrabber::LAYOUT = {
	"RA-ZI Doriv Idirazizu", 50, 2.8881133f, 8.979696f, -0.222f, 0.67f, 8, 60, 0.67f, false, false, true};

GLView_VocalEqGrabber::GLView_VocalEqGrabber(uint32_t ratio_port) : GLView_CharacterEqGrabber(&LAYOUT, ratio_port)
{
}

GLView_CharacterEqGrabber* GLView_VocalEqGrabber::make(uint32_t ratio_port)
{
	return new GLView_VocalEqGrabber(ratio_port);
}
