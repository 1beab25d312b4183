// The Body and Clarity handles of the bass character EQ GUI.
#pragma once

#include "widgets/CharacterView.h"

// The shared character handle over the bass layout: 64 detector notes, a
// ratio axis up to 20.16 times the note, a drag whose speed follows the
// window size.
class GLView_BassEqGrabber : public GLView_CharacterEqGrabber {
public:
	// The bass GUI's layout; its root view copies it, the handles borrow it.
	static const CharacterLayout LAYOUT;
	explicit GLView_BassEqGrabber(uint32_t ratio_port);
	// The root view's handle maker.
	static GLView_CharacterEqGrabber* make(uint32_t ratio_port);
};
