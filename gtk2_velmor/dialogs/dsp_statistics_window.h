#pragma once

/* The "Performance Meters" tool window: one performance meters panel, which
 * updates while the window is shown. */

#include "config/velmor_window.h"

class DspStatisticsGUI;

class DspStatisticsWindow : public VelmorWindow
{
public:
	DspStatisticsWindow ();
	~DspStatisticsWindow () override;

	void set_session (VELMOR::Session*) override;

	DspStatisticsGUI& gui () { return *_ui; }

protected:
	void on_show () override;
	void on_hide () override;

private:
	DspStatisticsGUI* _ui;
};
