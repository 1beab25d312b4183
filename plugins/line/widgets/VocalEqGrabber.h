// The Body and Clarity handles of the vocal character EQ GUI.
#pragma once

#include "widgets/CharacterView.h"

// The shared character handle over the vocal layout: 50 detector notes, a
// ratio axis up to 8.98 times the note, a drag at a fixed speed.
class GLView_VocalEqGrabber : public GLView_CharacterEqGrabber {
public:
	// The vocal GUI's layout; its root view copies it, the handles borrow it.
	static const CharacterLayout LAYOUT;
	explicit GLView_VocalEqGrabber(uint32_t ratio_port);
	// The root view's handle maker.
	static GLView_CharacterEqGrabber* make(uint32_t ratio_port);
};
