#pragma once

/* The "Audio Connection Manager" and "MIDI Connection Manager" windows. */

#include "config/velmor_window.h"

#include "routing/global_port_matrix.h"

class GlobalPortMatrixWindow : public VelmorWindow
{
public:
	GlobalPortMatrixWindow (VELMOR::Session*, VELMOR::DataType);

	void set_session (VELMOR::Session*) override;

	GlobalPortMatrix& matrix () { return _port_matrix; }

private:
	void on_show () override;

	GlobalPortMatrix _port_matrix;
};
