// LV2 GUI entry of a plug-in of the line: the record behind the host's GUI
// handle and the constants and root-view factory each plug-in supplies.
#pragma once

#include "view/plugin_view.h"

#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

class GLView_BaseView;

struct Gui {
	PluginView* window;
	GLView_BaseView* view;
	char* plugin_uri;
	char* bundle_path;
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

// Host settings read at the last instantiation (for tests and views).
struct GuiHostSettings {
	uint32_t background, contrast;
	bool boxy, flat;
	float sample_rate;
	bool has_sample_rate;   // the host gave the sample-rate option
};
const GuiHostSettings& gui_host_settings();
