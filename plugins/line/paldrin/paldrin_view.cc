// Vocal character EQ GUI.
#include "paldrin/paldrin_ports.h"
#include "framework/gui.h"
#include "widgets/VocalEqGrabber.h"

// Adjacent string literals are joined at compile time, so both parts must stay literal macros, not
// constants.
#define VOCAL_URI LINE_URI_BASE PALDRIN_PATH

const char* const GUI_URI = VOCAL_URI "/gui";
const char* const GUI_NAME = paldrin::INFO.name;
const int PLUGIN_GUI_WIDTH = 600;
const int PLUGIN_GUI_HEIGHT = 420;

namespace {

// Adds no behaviour of its own; it only hands the base view this plug-in's layout and grabber
// factory.
class GLView_VocalBaseView : public GLView_CharacterBaseView {
public:
	explicit GLView_VocalBaseView(Gui* gui)
		: GLView_CharacterBaseView(gui, GLView_VocalEqGrabber::LAYOUT, &GLView_VocalEqGrabber::make) {}
};

} // namespace

int SetBaseView(Gui* gui)
{
	return make_base_view<GLView_VocalBaseView>(gui);
}
