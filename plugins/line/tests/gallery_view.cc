// A test GUI that shows every control of the framework at once, so that all
// drawing paths run under a real GL context in the GUI tests.
#include "framework/GLDrawingUtils.h"
#include "framework/GLView_AmpControls.h"
#include "framework/GLView_OrbelleControls.h"
#include "framework/GLView_Xcontrols.h"
#include "framework/gui.h"
#include "widgets/LineWidgets.h"
#include "widgets/ParametricEQ.h"

#include <cstdlib>

const char* const GUI_URI = LINE_URI_BASE "/test/gallery/gui";
const char* const GUI_NAME = "Control Gallery";
// Width and height repeat the literals that Gallery's constructor passes to Base, so a new size
// has to be entered in both places.
const int PLUGIN_GUI_WIDTH = 900;
const int PLUGIN_GUI_HEIGHT = 600;

namespace {

// The root is the dark variant when the environment asks for it.
template <class Base>
class Gallery : public Base {
public:
	explicit Gallery(Gui* gui) : Base("Control Gallery", 900, 600)
	{
		// Base is a template parameter, so inherited names need the explicit this-> here; an
		// unqualified call would not be looked up in the base class.
		this->BindHost(gui);
		// Sizes given as a multiple of px are meant in pixels, while plain numbers are in the
		// view's own units.
		const float px = this->OnePixel();
		auto place = [&](GLView* v, float x, float y, float w, float h) {
			v->SetLocation(x, y);
			v->SetSize(w, h);
			this->AddChild(v);
		};
		// Every control that takes port++ gets the next number, so the order of the code below is
		// the port map: the six knobs take 0 to 5, the sliders 6 to 10, the toggle 11, and the
		// remaining ones 12 to 17. Inserting a control shifts the numbers of all those after it.
		uint32_t port = 0;
		// Uses s for both width and height, which keeps knobs square, and advances the shared
		// counter by one per call.
		auto knob = [&](GLView_Knob* k, float x, float y, float s, const char* label) {
			k->Bind(gui, port++);
			k->SetDecorator(label);
			place(k, x, y, s, s);
		};
		knob(new GLView_Knob(0, 10), -1.2f, 0.6f, 0.25f, "Knob");
		GLView_Xknob* xk = new GLView_Xknob(0, 1);
		knob(xk, -0.8f, 0.6f, 0.25f, "Xknob");
		GLView_Xknob* xm = new GLView_Xknob(0, 1);
		xm->_mirror = 1;
		knob(xm, -0.4f, 0.6f, 0.25f, "Mirror");
		knob(new GLView_KnobblyKnob(0, 1), 0.0f, 0.6f, 0.3f, "Knobbly");
		knob(new GLView_AmpKnob(0, 1), 0.45f, 0.55f, 0.25f, "Amp");
		knob(new GLView_OrbelleKnob(0, 1), 0.9f, 0.6f, 0.25f, "Orbelle");

		GLView_Slider* v = new GLView_Slider(0, 1, false);
		v->Bind(gui, port++);
		v->SetColor(PANEL_SAGE);
		place(v, 1.25f, 0.3f, 0.08f, 0.6f);
		// The mode also sets the position: 0 gives x = -1.0 and 2 gives x = -0.2. That spacing of
		// 0.8 leaves a gap of 0.1 between sliders 0.7 wide.
		for (int mode : {0, 2}) {
			GLView_Slider* h = new GLView_Slider(-1, 1, true);
			h->Bind(gui, port++);
			h->_fill_mode = mode;
			h->SetDecorator(mode ? "Fill right" : "Fill left");
			h->SetColor(PANEL_SKY);
			place(h, -1.0f + mode * 0.4f, 0.15f, 0.7f, 0.07f);
		}
		GLView_TextSlider* ts = new GLView_TextSlider(1, 20, 20000);
		ts->Bind(gui, port++);
		ts->SetUnitText("Hz");
		place(ts, 0.3f, 0.15f, 48 * px, 22 * px);
		GLView_TrimSlider* trim = new GLView_TrimSlider(-20, 20);
		trim->Bind(gui, port++);
		place(trim, 0.85f, 0.15f, 0.5f, 0.07f);

		GLView_Toggle* t = new GLView_Toggle();
		t->Bind(gui, port++);
		t->SetCaption("T");
		t->SetDecorator("Toggle");
		place(t, -1.3f, -0.2f, 0.1f, 0.1f);
		GLView_PresetButton* pb = new GLView_PresetButton();
		// Bound without a port number, as are the next two buttons, so none of them advances the
		// counter.
		pb->Bind(gui);
		pb->SetLabel("Preset");
		pb->add_value_pair(0, 5.0f);
		place(pb, -0.95f, -0.2f, 0.35f, 0.06f);
		GLView_MomentaryButton* mb = new GLView_MomentaryButton();
		mb->Bind(gui);
		mb->add_value_pair(1, 0.0f);
		place(mb, -0.6f, -0.2f, 26 * px, 26 * px);
		GLView_PresetToggle* pt = new GLView_PresetToggle();
		pt->Bind(gui);
		pt->add_value_pair(0, 0.0f);
		pt->SetDecorator("Lamp");
		pt->SetColor(OPAQUE_YELLOW);
		place(pt, -0.4f, -0.2f, 0.08f, 0.08f);
		GLView_MenuSelector* ms = new GLView_MenuSelector();
		ms->SetDecorator("Menu");
		place(ms, 0.0f, -0.2f, 0.3f, 0.06f);
		ms->AddItem("First", 2, 0.0f, 0.4f);
		ms->AddItem("Second", 2, 1.0f, 0.4f);
		GLView_Caption* cap = new GLView_Caption();
		cap->SetDecorator("Caption, centred");
		cap->SetAlignment(ALIGN_CENTER);
		cap->SetColor(OPAQUE_BLACK);
		place(cap, 0.4f, -0.2f, 0.1f, 0.1f);
		GLView_DB60Meter* meter = new GLView_DB60Meter();
		// The meter is not bound to a port, so its level is written directly and stays outside the
		// loop in Show.
		meter->_level = 0.1f;
		place(meter, 0.8f, -0.35f, 16 * px, 0.4f);

		// Draws one box for each style from 0 to 5, at x from -1.3 to -0.05; steps of 0.25 leave
		// 0.05 between boxes 0.2 wide.
		for (int style = 0; style < 6; ++style) {
			GLView_DecoratorBox* box = new GLView_DecoratorBox();
			box->_style = style;
			box->SetColor(PANEL_OLIVE);
			place(box, -1.3f + style * 0.25f, -0.55f, 0.2f, 0.15f);
		}
		GLView_OrbelleToggle* ot = new GLView_OrbelleToggle();
		ot->Bind(gui, port++);
		ot->SetDecorator("Orbelle toggle");
		place(ot, 0.25f, -0.55f, 0.08f, 0.08f);
		GLView_OrbelleEntry* oe = new GLView_OrbelleEntry();
		oe->Bind(gui, port++);
		oe->SetUnitText("ms");
		oe->SetDecorator("Entry");
		place(oe, 0.85f, -0.55f, 0.3f, 0.07f);
		GLView_OrbelleSlider* os = new GLView_OrbelleSlider(0, 1, true);
		os->Bind(gui, port++);
		place(os, -0.9f, -0.85f, 0.6f, 0.06f);
		GLView_OrbelleMeter* om = new GLView_OrbelleMeter(0, 1, true);
		om->Bind(gui, port++);
		place(om, -0.2f, -0.85f, 0.6f, 0.06f);
		GLView_OrbelleMeter* omv = new GLView_OrbelleMeter(0, 1, false);
		omv->Bind(gui, port++);
		place(omv, 1.3f, -0.6f, 0.06f, 0.5f);
		GLView_OrbelleDecorator* od = new GLView_OrbelleDecorator();
		od->SetDecorator("Plate");
		place(od, 0.35f, -0.85f, 0.3f, 0.08f);
		GLView_LED* led = new GLView_LED();
		// The LED gets its number through SetIndex instead of Bind, but still uses up a port, the
		// last one.
		led->SetIndex((int)port++);
		led->SetThresh(-1.0f);
		led->SetDecorator("LED");
		led->SetColor(OPAQUE_RED);
		place(led, 0.75f, -0.85f, 0.12f, 0.06f);
		// The counter now equals the number of ports used, 18, which bounds the loop in Show.
		_ports = port;
	}
	void PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer) override
	{
		// Format 0 is LV2's plain float protocol. Other formats are ignored, and the size test
		// keeps a shorter buffer from being read as a float.
		if (format == 0 && size >= sizeof(float))
			this->set_value(port, *(const float*)buffer, true);
	}
	void Show() override
	{
		GLView_BaseView::Show();
		// Give every control a value away from its end stops, and open a message dialog.
		for (uint32_t p = 0; p < _ports; ++p)
			this->set_value(p, 0.6f, true);
		// Only the presence of the variable counts, so even a value of 0 opens the dialog; the
		// dark switch in SetBaseView works the same way.
		if (std::getenv("LINE_GALLERY_DIALOG"))
			this->PushMessageDialog("Message", "second line", "third", "fourth", "fifth");
	}
	uint32_t _ports = 0;
};

} // namespace

// Returns 0 on success and -1 if building the view throws, so no exception reaches the caller. As
// the assignment comes after construction, gui->view keeps its old value on failure.
int SetBaseView(Gui* gui)
{
	try {
		if (std::getenv("LINE_GALLERY_DARK"))
			gui->view = new Gallery<GLView_OrbelleBaseView>(gui);
		else
			gui->view = new Gallery<GLView_BaseView>(gui);
		return 0;
	} catch (...) {
		return -1;
	}
}
