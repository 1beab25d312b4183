// Bass character EQ GUI.
#include "rintosh/rintosh_ports.h"
#include "framework/gui.h"
#include "widgets/BassEqGrabber.h"

// Gives the GUI framework the bass EQ window's URI, name and size, and builds in SetBaseView() a
// view whose layout and grabber widgets both come from GLView_BassEqGrabber.
#define BASS_URI LINE_URI_BASE RINTOSH_PATH

const char* const GUI_URI = BASS_URI "/gui";
const char* const GUI_NAME = rintosh::INFO.name;
const int PLUGIN_GUI_WIDTH = 600;
const int PLUGIN_GUI_HEIGHT = 420;

namespace {

class GLView_BassBaseView : public GLView_CharacterBaseView {
public:
	explicit GLView_BassBaseView(Gui* gui)
		: GLView_CharacterBaseView(gui, GLView_BassEqGrabber::LAYOUT, &GLView_BassEqGrabber::make) {}
};

} // namespace

int SetBaseView(Gui* gui)
{
	return make_base_view<GLView_BassBaseView>(gui);
}
