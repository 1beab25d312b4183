// Pitch doubler GUI: detune, window length and mix, with dry and wet solo.
#include "framework/GLDrawingUtils.h"
#include "framework/GLView_AmpControls.h"
#include "framework/gui.h"
#include "ulvaric/ulvaric_ports.h"
#include "widgets/LineWidgets.h"

#include <cmath>

// Must equal the GUI URI in the generated description, so the base given to the generator has to
// match LINE_URI_BASE.
const char* const GUI_URI = LINE_URI_BASE ULVARIC_PATH "/gui";
const char* const GUI_NAME = ulvaric::INFO.name;
const int PLUGIN_GUI_WIDTH = 360;
const int PLUGIN_GUI_HEIGHT = 180;

namespace {

using namespace ulvaric;

// Squared laws: fine steps at small detune and small mix.
float detune_percent_to_val(float p) { return 50 * p * p; }
// Inverse of the law above: 2 cents sits at 0.2 of the travel, and half travel gives 12.5 cents.
// The clamp keeps a negative value from turning into NaN.
float detune_val_to_percent(float v) { return std::sqrt(std::max(v, 0.0f) / 50); }
float mix_percent_to_val(float p) { return 100 * p * p; }
// The default mix of 25 lands at half travel.
float mix_val_to_percent(float v) { return std::sqrt(std::max(v, 0.0f) / 100); }

class GLView_zpGlideView : public GLView_BaseView {
public:
	explicit GLView_zpGlideView(Gui* gui) : GLView_BaseView(INFO.name, 360, 180)
	{
		BindHost(gui);
		// Ranges and reset values repeat those of the port table and must be changed together with
		// it, or the knobs will disagree with what the host was told.
		const struct {
			unsigned port;
			float min, max, x, size, reset;
			const char* name;
			const char* unit;
			float (*p2v)(float);
			float (*v2p)(float);
		} knobs[3] = {
			{P_DETUNE, 0.1f, 50, -1.26f, 0.75f, 2, "Detune", "cents", detune_percent_to_val, detune_val_to_percent},
			{P_DELAY, 10, 150, 0, 0.75f, 40, "Delay", "ms", nullptr, nullptr},
			{P_MIX, 0, 100, 1.26f, 0.86f, 25, nullptr, "%", mix_percent_to_val, mix_val_to_percent},
		};
		for (const auto& k : knobs) {
			GLView_Knob* knob = k.port == P_MIX ? new GLView_Knob(k.min, k.max) : new GLView_AmpKnob(k.min, k.max);
			AddChild(knob);
			knob->Bind(gui, k.port);
			if (k.name)
				knob->SetDecorator(k.name);
			// The mix knob has no name in the table, so it gets no decorator, and its tooltip text
			// is supplied here.
			knob->SetTooltip(k.name ? k.name : "Wet/Dry Mix");
			knob->SetUnitText(k.unit);
			knob->_percent_to_value = k.p2v;
			knob->_value_to_percent = k.v2p;
			knob->_reset_on_double_click = true;
			knob->_default_value = k.reset;
			knob->SetLocation(k.x, -0.3f);
			knob->SetSize(k.size);
			knob->SetColor(GLColor(0.8f, 0.8f, 0.7f, 1));
		}
		// The offsets are half the mix knob's size of 0.86, which puts the two buttons at its
		// lower left and right.
		AddSoloButtons(this, gui, P_MIX, 100, GLPoint(1.26f - 0.43f, -0.3f - 0.43f),
		               GLPoint(1.26f + 0.43f, -0.3f - 0.43f));
	}
	void DrawBase() override
	{
		glColor4f(0.22f, 0.23f, 0.25f, 1);
		DrawingUtils()->DrawRect(GL_Right(), 1);
		glPushMatrix();
		DrawChildrenBase();
		glPopMatrix();
	}
	void DrawWidget() override
	{
		glPushMatrix();
		DrawChildren();
		glPopMatrix();
	}
	void PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer) override
	{
		// Format 0 is LV2's plain float protocol; anything else, or a buffer too short for a
		// float, is ignored. The level is the one port here that the processor writes, hence the
		// different flag.
		if (format == 0 && size >= sizeof(float))
			set_value(port, *(const float*)buffer, port != P_LEVEL);
	}
};

} // namespace

int SetBaseView(Gui* gui)
{
	return make_base_view<GLView_zpGlideView>(gui);
}
