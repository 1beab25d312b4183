// LV2 GUI entry of a plug-in of the line: the record behind the host's GUI
// handle and the constants and root-view factory each plug-in supplies.
//
// Threads: the host calls every LV2 GUI entry point (instantiate, cleanup,
// port_event, idle) on its GUI thread, one at a time; gui.cc reaches the
// root view only from them, and from the window's callbacks that run inside
// idle. Nothing of the GUI runs on the audio thread.
#pragma once

#include "view/plugin_view.h"

#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

class GLView_BaseView;

// The LV2UI_Handle the host holds: made by instantiate, freed by cleanup.
struct Gui {
	// Owned: the X11/GL window and its context (destroyed last, after the
	// view's GL objects are released in it), and the root view.
	PluginView* window;
	GLView_BaseView* view;
	// Owned copies of what the host passed to instantiate.
	char* plugin_uri;
	char* bundle_path;
	// The host's, borrowed until cleanup: the port write, its controller, and
	// the urid:map and touch features (touch is required; map may be null).
	LV2UI_Write_Function write_function;
	LV2UI_Controller controller;
	LV2_URID_Map* map;
	LV2UI_Touch* touch;
};

// Supplied by each plug-in's view unit.
extern const char* const GUI_URI;
extern const char* const GUI_NAME;
extern const int PLUGIN_GUI_WIDTH;
extern const int PLUGIN_GUI_HEIGHT;
// Builds the plug-in's root view into gui->view; 0 on success, -1 on failure.
// Called once, from instantiate, after the window exists and the host
// settings are set; the record then owns the view.
int SetBaseView(Gui* gui);

// The usual body of SetBaseView: a View built for gui, or -1 when building
// it throws (gui->view is then left as it was).
template <class View>
int make_base_view(Gui* gui)
{
	try {
		gui->view = new View(gui);
		return 0;
	} catch (...) {
		return -1;
	}
}

// Host settings read at the last instantiation (for tests and views); GUI
// thread.
struct GuiHostSettings {
	uint32_t background, contrast;
	bool boxy, flat;
	float sample_rate;
	bool has_sample_rate;   // the host gave the sample-rate option
};
const GuiHostSettings& gui_host_settings();
