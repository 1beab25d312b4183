#pragma once

/* The "Performance Meters" tool window: one performance meters panel, which
 * updates while the window is shown. */

#include "windows/velmor_window.h"

class DspStatisticsGUI;

// Made by the main window on first use; GUI thread only.
class DspStatisticsWindow : public VelmorWindow
{
public:
	DspStatisticsWindow ();
	~DspStatisticsWindow () override;

	// the panel follows the session
	void set_session (VELMOR::Session*) override;

	DspStatisticsGUI& gui () { return *_ui; }

protected:
	void on_show () override;
	void on_hide () override;

private:
	// owned
	DspStatisticsGUI* _ui;
};
