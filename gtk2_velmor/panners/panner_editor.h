#pragma once

/* The base of the small numeric editor dialogs of the panner widgets: a
 * dialog with a Close button that hides it. The panner widget that built it
 * deletes it. */

#include <string>

#include "config/velmor_dialog.h"

class PannerEditor : public VelmorDialog
{
public:
	PannerEditor (std::string title);

protected:
	void close_button_clicked ();
};
