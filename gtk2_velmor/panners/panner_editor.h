#pragma once

/* The base of the small numeric editor dialogs of the panner widgets: a
 * dialog with a Close button that hides it. The panner widget that built it
 * deletes it. */

#include <string>

#include "windows/velmor_dialog.h"

// GUI thread only; a change in a derived editor reaches the panner at once,
// so Close only hides.
class PannerEditor : public VelmorDialog
{
public:
	PannerEditor (std::string title);

protected:
	void close_button_clicked ();
};
