#pragma once

/* The "Audio Connection Manager" and "MIDI Connection Manager" windows. */

#include "windows/velmor_window.h"

#include "routing/global_port_matrix.h"

// Made on first use by the main window's window list, one for audio and one
// for MIDI, while a session is loaded.
class GlobalPortMatrixWindow : public VelmorWindow
{
public:
	// Titled after the type; the "f" key flips the grid.
	GlobalPortMatrixWindow (VELMOR::Session*, VELMOR::DataType);

	// Passed to the grid; the window hides when the session goes.
	void set_session (VELMOR::Session*) override;

	GlobalPortMatrix& matrix () { return _port_matrix; }

private:
	// Showing sizes the window to the grid (within the monitor).
	void on_show () override;

	GlobalPortMatrix _port_matrix;
};
