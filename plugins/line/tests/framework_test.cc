// The GUI framework's logic without a GL context: view tree, routing and
// focus, the root's value table and input conversion, control value laws,
// buttons and menus, the curve operations and the bitmap loader.
#include "framework/GLAnimator.h"
#include "framework/GLBaseView.h"
#include "framework/GLDrawingUtils.h"
#include "framework/GLStandardViews.h"
#include "framework/GLView_AmpControls.h"
#include "framework/GLView_OrbelleControls.h"
#include "framework/GLView_Xcontrols.h"
#include "framework/gui.h"
#include "widgets/LineWidgets.h"
#include "widgets/ParametricEQ.h"
#include "widgets/CharacterView.h"
#include "widgets/BassEqGrabber.h"
#include "widgets/VocalEqGrabber.h"
#include "dsp/filter_stage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Holds what the views send to the host, in call order. Tests index into both vectors, so the
// order in which a view writes its ports is part of what they check.
struct Recorder {
	std::vector<std::pair<uint32_t, float>> writes;
	std::vector<std::pair<uint32_t, bool>> touches;
};

// Stands in for the host's write callback. The controller handle is the Recorder that was put into
// gui.controller, so the two have to be set together.
void record_write(LV2UI_Controller c, uint32_t port, uint32_t size, uint32_t protocol, const void* buf)
{
	// In LV2, protocol 0 carries one plain float for a control port. Anything else is dropped,
	// because the buffer could not be read as a float.
	if (protocol == 0 && size == 4)
		((Recorder*)c)->writes.push_back({port, *(const float*)buf});
}

void record_touch(LV2UI_Feature_Handle h, uint32_t port, bool grabbed)
{
	((Recorder*)h)->touches.push_back({port, grabbed});
}

// A root view as plug-ins build it, with the host echo done by the test.
class TestRoot : public GLView_BaseView {
public:
	// Wires the root to its own members: gui points at rec and _touch, and BindHost gets a pointer
	// to gui. A copy of this object would still point into the one it was copied from, so use it
	// in place.
	TestRoot() : GLView_BaseView("Test", 600, 400)
	{
		_touch = {&rec, record_touch};
		gui.write_function = record_write;
		gui.controller = &rec;
		gui.touch = &_touch;
		BindHost(&gui);
		// Input is taken once the drawing utilities exist; these tests never draw.
		_utils = reinterpret_cast<GLDrawingUtils*>(this);
	}
	// The pointer in _utils is this root in disguise, not a drawing object. This body runs before
	// the base destructor, which therefore finds null there.
	~TestRoot() override { _utils = nullptr; }
	void PortEvent(uint32_t port, uint32_t, uint32_t format, const void* buffer) override
	{
		if (format == 0)
			set_value(port, *(const float*)buffer, true);
	}
	// Plays the host's part by storing the recorded writes in the value table. It does not empty
	// the record, so clear it first or older writes are replayed too. The loop walks the live
	// vector and relies on set_value not causing a new write.
	void echo()
	{
		for (auto& w : rec.writes)
			set_value(w.first, w.second, true);
	}
	Recorder rec;
	Gui gui{};
	LV2UI_Touch _touch;
};

// A view that records what reaches it.
class Probe : public GLView {
public:
	// Samples DoubleClick() during the press, so a test can look at the answer after later events
	// have gone through.
	void MouseDown(GLPoint gl, GLPoint) override
	{
		++downs;
		last = gl;
		double_click = DoubleClick();
	}
	int downs = 0;
	GLPoint last;
	bool double_click = false;
};

} // namespace

// Views are made with new and left to the tree once AddChild has taken them, which is why no test
// deletes a child itself.
TEST(GLViewTree, ChildrenRoutingAndHitTests)
{
	TestRoot root;
	Probe* a = new Probe();
	Probe* b = new Probe();
	root.AddChild(a);
	// Adding the same view twice or adding null has no effect: four calls leave two children.
	root.AddChild(a);
	root.AddChild(nullptr);
	root.AddChild(b);
	EXPECT_EQ(root.CountChildren(), 2);
	// Sizes are full extents around the centre. View a covers x from -0.2 to 0.2 and b, centred on
	// 0.1, covers -0.1 to 0.3, so the click at 0.15 lies in both.
	a->SetSize(0.4f);
	b->SetSize(0.4f);
	b->SetLocation(0.1f, 0.0f);
	// Overlap: the first child added is on top and takes the click.
	root.MouseDown(GLPoint(0.15f, 0.0f), GLPoint());
	EXPECT_EQ(a->downs, 1);
	EXPECT_EQ(b->downs, 0);
	// Borders are outside.
	EXPECT_FALSE(a->ContainsPoint(GLPoint(0.2f, 0.0f)));
	EXPECT_TRUE(a->ContainsPoint(GLPoint(0.199f, 0.0f)));
	// A disabled parent with an enabled child: only the child's area hits.
	GLView* parent = new GLView();
	// The parent spans x from -1.3 to -0.3, the child only 0.05 either side of the same centre.
	// The probe at -0.6 is thus inside the parent but outside the child.
	parent->SetSize(1.0f);
	parent->SetLocation(-0.8f, 0.5f);
	Probe* child = new Probe();
	child->SetSize(0.1f);
	parent->AddChild(child);
	root.AddChild(parent);
	parent->_enabled = false;
	EXPECT_TRUE(parent->ContainsPoint(GLPoint(-0.8f, 0.5f)));
	EXPECT_FALSE(parent->ContainsPoint(GLPoint(-0.6f, 0.5f)));
	// Coordinates convert both ways through the tree.
	GLPoint s = child->ConvertToScreen(GLPoint(0.01f, 0.02f));
	// Locations add up along the tree: -0.8 + 0 + 0.01 gives -0.79, and 0.5 + 0 + 0.02 gives 0.52.
	EXPECT_NEAR(s.x, -0.79f, 1e-6f);
	EXPECT_NEAR(s.y, 0.52f, 1e-6f);
	GLPoint l = child->ConvertFromScreen(s);
	EXPECT_NEAR(l.x, 0.01f, 1e-6f);
	// A detached view answers neutral values and says why.
	GLView lone;
	// The diagnostic goes to stdout, so the capture has to start before the call that prints it.
	testing::internal::CaptureStdout();
	EXPECT_EQ(lone.Page(), nullptr);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "Page() called with no parent.  crash.\n");
}

TEST(GLViewTree, FocusTextsAndValues)
{
	TestRoot root;
	Probe* a = new Probe();
	Probe* b = new Probe();
	root.AddChild(a);
	root.AddChild(b);
	a->SetHighlight(true);
	EXPECT_EQ(root.HighlightControl(), a);
	b->SetHighlight(false);   // clears the designation whoever held it
	EXPECT_EQ(root.HighlightControl(), nullptr);
	// Focus is asked for on b but read through a: the holder is kept once for the tree, not in
	// each view.
	b->SetKeyFocus(true);
	EXPECT_EQ(a->KeyFocusControl(), b);
	a->SetMouseFocus(true);
	EXPECT_TRUE(root._redraw);
	root.ClearFocus();
	EXPECT_EQ(root.MouseFocusControl(), nullptr);
	EXPECT_EQ(root.KeyFocusControl(), nullptr);
	// The percent sign must come through unchanged, which would fail if the text were used as a
	// printf format.
	a->SetTooltip("100% wet");
	EXPECT_STREQ(a->_tooltip, "100% wet");
	// The temporary string is gone after this statement, so the view must keep its own copy. That
	// copy is cut to 255 characters and must be terminated, as the next line builds a string from
	// it.
	a->SetUnitText(std::string(400, 'x').c_str());
	EXPECT_EQ(std::string(a->_unit_text).size(), 255u);
	// Ports above 127 are not stored but still notify and redraw.
	root._redraw = false;
	// The redraw flag was cleared just before, so finding it set shows that this call asked for
	// the redraw even though the value reads back as 0.
	root.set_value(200, 1.0f, true);
	EXPECT_EQ(root.get_current_value(200), 0.0f);
	EXPECT_TRUE(root._redraw);
	root.set_value(5, 0.25f, false);
	EXPECT_EQ(a->get_current_value(5), 0.25f);
}

TEST(GLViewRoot, HostColoursThemeAndDoubleClick)
{
	// Colours are packed as RGBA with alpha in the low byte: 0x33 is 51, and 51 / 255 = 0.2. The
	// call is static and comes before the root exists, so the setting also holds for roots made
	// later.
	GLView_BaseView::SetBackgroundColor(0x336699FFu);
	TestRoot root;
	GLColor c = root.HostColor();
	EXPECT_NEAR(c.r, 0.2f, 1e-6f);
	EXPECT_NEAR(c.g, 0.4f, 1e-6f);
	EXPECT_NEAR(c.b, 0.6f, 1e-6f);
	GLView_BaseView::SetBackgroundColor(0x11223380u);   // alpha not 0xFF: ignored
	EXPECT_NEAR(root.HostColor().r, 0.2f, 1e-6f);
	// Colour and theme outlast this root, so the test ends on a defined colour and with both theme
	// flags off for whatever runs next.
	GLView_BaseView::SetBackgroundColor(0xCCCCB3FFu);
	GLView_BaseView::SetHostTheme(true, false);
	EXPECT_TRUE(root.FlatTheme());
	EXPECT_FALSE(root.BoxyTheme());
	GLView_BaseView::SetHostTheme(false, false);

	Probe* p = new Probe();
	p->SetSize(2.0f);
	root.AddChild(p);
	// Times of the two presses in each pair. A gap of 150 counts as a double click, 200 is too
	// long, and two equal stamps do not count. The pairs are thousands apart, so the last press of
	// one cannot join the first of the next.
	const uint32_t stamps[][2] = {{1000, 1150}, {5000, 5200}, {9000, 9000}};
	const bool expect[] = {true, false, false};
	for (int i = 0; i < 3; ++i) {
		root.SetEventTimestamp(stamps[i][0]);
		// Pixel (300, 200) is the middle of the 600 by 400 window, which is the GL origin where
		// the probe sits.
		root.onMouse(1, true, 300, 200);
		root.onMouse(1, false, 300, 200);
		root.SetEventTimestamp(stamps[i][1]);
		root.onMouse(1, true, 300, 200);
		root.onMouse(1, false, 300, 200);
		EXPECT_EQ(p->double_click, expect[i]) << i;
	}
	EXPECT_FALSE(root.DoubleClick());
	// Letterboxed window: the margins map outside the GL extent.
	root.onReshape(1200, 400);
	// A 600 pixel wide picture in a 1200 pixel window leaves 300 on each side. Pixel x counts from
	// the picture's edge, so x = 0 gives the GL left edge and x = -100 lies in the margin beyond
	// it.
	root._letterbox_x = 300;
	root._letterbox_y = 0;
	GLPoint g = root.PixelToGL(GLPoint(0, 200));
	EXPECT_NEAR(g.x, root.GL_Left(), 1e-5f);
	EXPECT_NEAR(g.y, 0.0f, 1e-5f);
	GLPoint m = root.PixelToGL(GLPoint(-100, 0));
	EXPECT_LT(m.x, root.GL_Left());
}

TEST(GLViewRoot, DialogsCloseOnOutsideClick)
{
	TestRoot root;
	Probe* under = new Probe();
	// Large enough to lie under both clicks, so a press that leaked past the dialog would be
	// counted.
	under->SetSize(4.0f);
	root.AddChild(under);
	GLView_Dialog* d = new GLView_Dialog();
	Probe* inside = new Probe();
	inside->SetSize(0.2f);
	d->AddChild(inside);
	d->SetSize(0.2f);
	root.PushDialog(d);
	EXPECT_EQ(root._dialog, d);
	root.MouseDown(GLPoint(0.0f, 0.0f), GLPoint());
	EXPECT_EQ(inside->downs, 1);
	// This press lies outside the 0.2 wide dialog. It closes the dialog and is used up by that:
	// the probe underneath gets nothing.
	root.MouseDown(GLPoint(0.9f, 0.9f), GLPoint());
	EXPECT_EQ(root._dialog, nullptr);
	EXPECT_EQ(under->downs, 0);
	// Closing only takes the dialog off the root. The test made it and still owns it.
	delete d;
}

TEST(Knob, ValueTextFormats)
{
	TestRoot root;
	GLView_Knob* k = new GLView_Knob(0, 20000);
	root.AddChild(k);
	// The port is set directly instead of through Bind, since this test only reads text and sends
	// nothing to the host.
	k->_port = 3;
	k->SetUnitText("Hz");
	struct Case { float v; bool db, pct, unit; const char* text; };
	// Expected texts: from 1000 up the value is shown in k, small values get one decimal, and 56
	// is padded to three places. In dB mode 0.5 is 20 log10(0.5) = -6.02, shown as " -6dB", and
	// 0.9 is -0.92, shown as "-0.9dB".
	const Case cases[] = {{1234.5f, false, false, true, "1.2kHz"}, {56.0f, false, false, true, " 56Hz"},
	                      {5.5f, false, false, true, "5.5Hz"},    {5.5f, false, false, false, "5.5"},
	                      {0.5f, true, false, true, " -6dB"},     {0.9f, true, false, true, "-0.9dB"},
	                      {0.5f, false, true, true, "50%"}};
	for (const Case& c : cases) {
		// The display flags are set before the value so that the new text uses them. Two
		// neighbouring cases both send 5.5 and differ only in the unit, so the text must be
		// rebuilt even when the value has not changed.
		k->_db_display = c.db;
		k->_percent_display = c.pct;
		k->_show_unit = c.unit;
		root.set_value(3, c.v, true);
		EXPECT_STREQ(k->_valtip, c.text);
		EXPECT_STREQ(root._valtip, c.text);
	}
}

TEST(Knob, DragWheelDoubleClickAndTouch)
{
	TestRoot root;
	GLView_Knob* k = new GLView_Knob(0, 1);
	root.AddChild(k);
	k->Bind(&root.gui, 4);
	k->SetSize(0.2f);
	k->_companion_port = 5;
	k->_reset_on_double_click = true;
	k->_default_value = 0.3f;
	root.set_value(4, 0.5f, true);
	root.SetEventTimestamp(1000);
	root.onMouse(1, true, 300, 200);
	EXPECT_EQ(root.MouseFocusControl(), k);
	ASSERT_EQ(root.rec.touches.size(), 1u);
	EXPECT_TRUE(root.rec.touches[0].second);
	// A drag moves 0.003 of the range per pixel: 0.5 + 10 x 0.003 = 0.53. The knob's own port is
	// written first and the companion port second.
	root.onMotion(300, 190);   // 10 px up
	ASSERT_EQ(root.rec.writes.size(), 2u);
	EXPECT_NEAR(root.rec.writes[0].second, 0.53f, 1e-5f);
	EXPECT_EQ(root.rec.writes[1].first, 5u);   // companion port
	EXPECT_EQ(root.rec.writes[1].second, 1.0f);
	// Shift divides the step by 10.
	root.rec.writes.clear();
	root.SetModifierState(1);
	// Nothing echoed the 0.53, so the table still holds 0.5 and the result is 0.5 + 0.003, a tenth
	// of the first step.
	root.onMotion(300, 190);
	EXPECT_NEAR(root.rec.writes[0].second, 0.503f, 1e-5f);
	root.SetModifierState(0);
	// Past the top the last point stays, so moving back acts at once.
	root.rec.writes.clear();
	root.onMotion(300, -1000);
	EXPECT_EQ(root.rec.writes[0].second, 1.0f);
	EXPECT_EQ(k->_last_mouse.y, 190.0f);
	root.onMouse(1, false, 300, -1000);
	EXPECT_FALSE(root.rec.touches.back().second);
	// The drag index is kept once for the class, not per knob, and is back at -1 when no drag is
	// running.
	EXPECT_EQ(GLView_Knob::_dragging_index, -1);
	// Double click writes the default once and still grabs.
	root.rec.writes.clear();
	// 150 after the press at 1000, so this press is a double click. One write in total means that
	// the companion port is not touched either.
	root.SetEventTimestamp(1150);
	root.onMouse(1, true, 300, 200);
	ASSERT_EQ(root.rec.writes.size(), 1u);
	EXPECT_EQ(root.rec.writes[0].second, 0.3f);
	root.onMouse(1, false, 300, 200);
	// Clamp range applies to drags, not to the wheel; the wheel never touches the companion.
	k->_clamp_low = 0.2f;
	k->_clamp_high = 0.8f;
	root.set_value(4, 0.79f, true);
	root.rec.writes.clear();
	// Far enough from the last press at 1150 not to count as another double click, which would
	// write the default instead of dragging.
	root.SetEventTimestamp(5000);
	root.onMouse(1, true, 300, 200);
	// 50 pixels would give 0.79 + 0.15 = 0.94, which the clamp range holds at 0.8.
	root.onMotion(300, 150);
	EXPECT_EQ(root.rec.writes[0].second, 0.8f);
	root.onMouse(1, false, 300, 150);
	root.rec.writes.clear();
	// The wheel moves 0.02 per notch from the stored 0.79, so 5 notches give 0.89, past the 0.8
	// limit that held the drag.
	k->WheelMoved(5);
	ASSERT_EQ(root.rec.writes.size(), 1u);
	EXPECT_NEAR(root.rec.writes[0].second, 0.89f, 1e-5f);
}

TEST(Buttons, TogglePresetAndMomentary)
{
	TestRoot root;
	GLView_Toggle* t = new GLView_Toggle();
	root.AddChild(t);
	t->Bind(&root.gui, 2);
	// A value of 0.5 already counts as on, so the press switches to 0. Press and release together
	// give one write, framed by a grab and a release for the host.
	root.set_value(2, 0.5f, true);
	t->MouseDown(GLPoint(), GLPoint());
	t->MouseUp(GLPoint());
	ASSERT_EQ(root.rec.writes.size(), 1u);
	EXPECT_EQ(root.rec.writes[0].second, 0.0f);
	ASSERT_EQ(root.rec.touches.size(), 2u);
	EXPECT_TRUE(root.rec.touches[0].second);
	EXPECT_FALSE(root.rec.touches[1].second);

	root.rec.writes.clear();
	GLView_PresetButton* p = new GLView_PresetButton();
	root.AddChild(p);
	p->Bind(&root.gui);
	// The pairs are sent in port order, not in the order they were added: 3 goes out before 7.
	// Port 130 is beyond the stored range and is not sent.
	p->add_value_pair(7, 2.0f);
	p->add_value_pair(3, 1.0f);
	p->add_value_pair(130, 1.0f);
	p->MouseDown(GLPoint(), GLPoint());
	ASSERT_EQ(root.rec.writes.size(), 2u);
	EXPECT_EQ(root.rec.writes[0].first, 3u);
	EXPECT_EQ(root.rec.writes[1].first, 7u);

	root.rec.writes.clear();
	GLView_MomentaryButton* m = new GLView_MomentaryButton();
	root.AddChild(m);
	m->Bind(&root.gui);
	m->add_value_pair(4, 1.0f);
	// The button notes the value found at the press, 0.25, and writes it back on release, so the
	// port returns to what it was and not to 0.
	root.set_value(4, 0.25f, true);
	m->MouseDown(GLPoint(), GLPoint());
	m->MouseUp(GLPoint());
	ASSERT_EQ(root.rec.writes.size(), 2u);
	EXPECT_EQ(root.rec.writes[0].second, 1.0f);
	EXPECT_EQ(root.rec.writes[1].second, 0.25f);
}

TEST(Menus, ItemsStackAndChoose)
{
	TestRoot root;
	GLView_MenuSelector* s = new GLView_MenuSelector();
	s->SetLocation(0.5f, -0.2f);
	s->SetSize(0.2f, 0.05f);
	root.AddChild(s);
	const float px = root.OnePixel();
	s->AddItem("One", 9, 1.0f, 0.3f);
	s->AddItem("Two", 9, 2.0f, 0.3f);
	s->AddItem("Three", 9, 3.0f, 0.3f);
	std::vector<float> ys;
	// Walks the menu's sibling list, which has to keep the order of adding. The first item lies on
	// the selector itself and each later one 18 pixels higher.
	for (GLView* v = s->_menu._first_child; v; v = v->_next)
		ys.push_back(s->_menu.ConvertToScreen(v->Location()).y);
	ASSERT_EQ(ys.size(), 3u);
	EXPECT_NEAR(ys[0], -0.2f, 1e-6f);
	EXPECT_NEAR(ys[1], -0.2f + 18 * px, 1e-6f);
	EXPECT_NEAR(ys[2], -0.2f + 36 * px, 1e-6f);
	// Open, then press on the boundary between the first two items.
	root.MouseDown(GLPoint(0.5f, -0.2f), GLPoint());
	// The menu is a member of the selector, so the root's dialog pointer only borrows it and
	// nothing here frees it.
	ASSERT_EQ(root._dialog, &s->_menu);
	// Items are 18 pixels apart, so the border is 9 pixels above the first centre. Just below it
	// the press belongs to "One", which writes 1.0 and closes the menu.
	root.MouseDown(GLPoint(0.5f, -0.2f + 9.0f * px - 1e-5f), GLPoint());
	ASSERT_EQ(root.rec.writes.size(), 1u);
	EXPECT_EQ(root.rec.writes[0].second, 1.0f);
	EXPECT_EQ(root._dialog, nullptr);
	// A press beside the menu closes it and writes nothing.
	root.MouseDown(GLPoint(0.5f, -0.2f), GLPoint());
	root.MouseDown(GLPoint(-1.0f, -0.2f), GLPoint());
	EXPECT_EQ(root._dialog, nullptr);
	EXPECT_EQ(root.rec.writes.size(), 1u);
}

TEST(Controls, MetersKnobsAndLamps)
{
	// The meter spans 60 dB: 0.001 is -60 dB and empty, 1.0 is 0 dB and full, and 0.1 is -20 dB,
	// leaving 40 / 60 = 2/3.
	EXPECT_NEAR(GLView_DB60Meter::fill_of(0.001f), 0.0f, 1e-4f);
	EXPECT_EQ(GLView_DB60Meter::fill_of(1.0f), 1.0f);
	EXPECT_NEAR(GLView_DB60Meter::fill_of(0.1f), 2.0f / 3.0f, 1e-4f);
	// The count is rounded up: exactly half lights 9 dots, and the slightest bit more lights the
	// tenth.
	EXPECT_EQ(GLView_OrbelleKnob::lit_dots(0.5f), 9);
	EXPECT_EQ(GLView_OrbelleKnob::lit_dots(0.5001f), 10);
	EXPECT_EQ(GLView_OrbelleKnob::lit_dots(0.0f), 0);
	GLView_LED led;
	// The level approaches its goal gradually, hence the repeated updates. An input of 3.0 settles
	// at -3.0, as the lamp works with the negated value.
	for (int i = 0; i < 20; ++i)
		led.update(3.0f);
	EXPECT_NEAR(led._level, -3.0f, 1e-3f);
	// The lamp is lit while the level lies below the threshold: -3 is below -1. After some updates
	// with 0 the level has risen past -1 and the lamp goes out.
	led.SetThresh(-1.0f);
	EXPECT_TRUE(led.update(3.0f));
	for (int i = 0; i < 5; ++i)
		led.update(0.0f);
	EXPECT_FALSE(led.update(0.0f));
	GLView_Xknob x(0, 1);
	EXPECT_EQ(x.pointer_angle(0.0f), 90.0f);
	EXPECT_EQ(x.pointer_angle(1.0f), -90.0f);
	// Values beyond the range stop at the end angle, so the pointer cannot turn past its scale.
	EXPECT_EQ(x.pointer_angle(2.0f), -90.0f);
	x._mirror = 1;
	EXPECT_EQ(x.pointer_angle(1.0f), 450.0f);
	// The ring sweeps 300 degrees in the negative direction, so 280 / 300 of it is -280.
	EXPECT_EQ(GLView_AmpKnob::ring_angle(280.0f / 300.0f), -280.0f);
	GLColor c(0.8f, 0.8f, 0.7f, 1.0f);
	c.ModSaturation(0.5f);
	EXPECT_FLOAT_EQ(c.b, 0.35f);
	EXPECT_FLOAT_EQ(c.ModAlpha(0.3f), 0.3f);
	// The two colours are separate objects although their red parts are equal.
	EXPECT_NE(&OPAQUE_GRAY, &OPAQUE_GRAY_50);
	EXPECT_EQ(OPAQUE_GRAY.r, OPAQUE_GRAY_50.r);
	EXPECT_NEAR(GLDrawingUtils::TextWidth("AB", 32767), 1.145f + 1.175f, 1e-6f);
	// Byte 0x83 adds no width, so the sum is that of "AB". The literal is split because B is a hex
	// digit and would otherwise be read as part of the escape.
	EXPECT_NEAR(GLDrawingUtils::TextWidth("A\x83" "B", 32767), 1.145f + 1.175f, 1e-6f);
}

TEST(Controls, PresetToggleLightsOnExactMatch)
{
	TestRoot root;
	GLView_PresetToggle* t = new GLView_PresetToggle();
	root.AddChild(t);
	// With no pairs added there is nothing to contradict, so the button counts as active.
	EXPECT_TRUE(t->is_active());
	t->add_value_pair(3, 1.5f);
	root.set_value(3, 1.5f, true);
	EXPECT_TRUE(t->is_active());
	// The comparison has no tolerance: 0.0001 away from the wanted value is enough to put the lamp
	// out.
	root.set_value(3, 1.5001f, true);
	EXPECT_FALSE(t->is_active());
	// Port 4 is not among the button's pairs, so its value has no say in the lamp.
	root.set_value(4, 9.0f, true);
	root.set_value(3, 1.5f, true);
	EXPECT_TRUE(t->is_active());
}

TEST(Animator, SegmentsEaseOut)
{
	GLAnimator_Translator t;
	t.AddSegment(2.0f, 0, 0, 1, 1);
	t.AddSegment(5.0f, 0, 0, 10, 0);
	float x, y;
	// Segment durations add up, so time 3 is 1 into the second segment, which starts at 2 and
	// lasts 5. The eased share is sin(18 degrees) = 0.309, which puts x at 3.09.
	const float e = t.Evaluate(3.0, &x, &y);
	EXPECT_NEAR(e, std::sin(1.0 / 5.0 * M_PI / 2.0), 1e-6);
	EXPECT_NEAR(x, 10.0f * e, 1e-5f);
	// The segments end at 2 + 5 = 7. Later times return -1 and set x to 0, so a caller can tell
	// that the animation is over.
	EXPECT_EQ(t.Evaluate(8.0, &x, &y), -1.0f);
	EXPECT_EQ(x, 0.0f);
}

TEST(Curves, ResponsesAndCentrePoints)
{
	GLView v;
	v._point_count = 800;
	v.SetCurveFrequencies(800, 20.0f, 20000.0f);
	EXPECT_EQ(v._frequencies[0], 20.0f);
	// The points divide the log axis by 800, not 799, so the last one falls just short of the top:
	// about 19828 Hz for a 20 kHz limit.
	EXPECT_NEAR(v._frequencies[799], 20.0 * std::pow(1000.0, 799.0 / 800.0), 0.5);
	std::vector<float> a(1024), b(1024);
	v.ClearCurve(a.data());
	// The Add functions accumulate into the buffer, which is why it is cleared first. A gain of 0
	// dB must add exactly nothing at each point, hence the comparison without tolerance.
	v.AddLowShelf24Curve(a.data(), 200, 0);
	v.AddPeakCurve(a.data(), 300, 0, 1, 1);
	for (int i = 0; i < 800; ++i)
		ASSERT_EQ(a[i], 0.0f);
	// A cut mirrors the boost.
	v.ClearCurve(a.data());
	v.ClearCurve(b.data());
	v.AddHighShelf48Curve(a.data(), 2000, 9);
	v.AddHighShelf48Curve(b.data(), 2000, -9);
	for (int i = 0; i < 800; ++i)
		ASSERT_NEAR(a[i], -b[i], 1e-4f);
	// Three sections of gain x 0.3333 (low) and 0.333 (high).
	v.ClearCurve(a.data());
	v.ClearCurve(b.data());
	// Each shelf is read at the end where it has reached its full gain: the low shelf at 20 Hz,
	// far below its 10 kHz corner, and the high shelf near the top, far above 25 Hz.
	v.AddLowShelf36Curve(a.data(), 10000, 12);
	v.AddHighShelf36Curve(b.data(), 25, 12);
	EXPECT_NEAR(a[0], 11.9988f, 2e-3f);
	EXPECT_NEAR(b[799], 11.988f, 2e-3f);
	// Peak and notch centre points.
	v.ClearCurve(a.data());
	EXPECT_EQ(v.AddPeakCurve(a.data(), 1000, 7.5f, 2, 1), 7.5f);
	v.ClearCurve(a.data());
	v.AddNotchCurve(a.data(), 1000, 4);
	// Index of the 1 kHz point: 800 x ln(50) / ln(1000) = 453.06, cut to 453. The centre of the
	// notch is held at -120 dB, as its exact response has no lower end in dB.
	const int c = (int)(800.0f * std::log(1000.0f / 20.0f) / std::log(1000.0f));
	EXPECT_EQ(a[c], -120.0f);
	// A centre at or above the top sets no centre point but still adds the response.
	v.ClearCurve(a.data());
	// 20 kHz would fall on index 800, one past the last point. The function therefore writes no
	// centre point and returns 0, while the top point still shows the nearby peak.
	EXPECT_EQ(v.AddPeakCurve(a.data(), 20000, 6, 1, 1), 0.0f);
	EXPECT_GT(a[799], 5.0f);
	// Mixed shelves blend the power response.
	v.ClearCurve(a.data());
	v.AddLowShelfMixCurve(a.data(), 1000, 12, 1);
	EXPECT_NEAR(a[0], 12.0f, 0.05f);
	EXPECT_NEAR(a[799], 0.0f, 0.05f);
	v.ClearCurve(a.data());
	// With a mix of 0 the shelf contributes exactly nothing, whatever its gain.
	v.AddHighShelfMixCurve(a.data(), 1000, 12, 0);
	EXPECT_EQ(a[400], 0.0f);
	// The digital section matches the shelf at its DC gain.
	v._sample_rate = 48000;
	v.ClearCurve(a.data());
	// This curve depends on the sample rate, so _sample_rate has to be set before the call. At 20
	// Hz, far below the 5 kHz corner, the shelf has its full 6 dB.
	v.AddLowShelfSectionCurve(a.data(), 5000, 6, 1.4f);
	EXPECT_NEAR(a[0], 6.0f, 0.01f);
}

TEST(Widgets, ParametricSelectorsGrabberAndRows)
{
	EXPECT_STREQ(GLView_ParametricFilterSelector::short_name(25), "Wd Notch");
	// A number outside the list falls back to "Flat" instead of indexing past the names.
	EXPECT_STREQ(GLView_ParametricEQSelector::short_name(-3), "Flat");
	EXPECT_STREQ(GLView_ParametricEQSelector::short_name(9.0f), "Bell");
	char name[16];
	note_name_of(440.0f, name, sizeof name);
	EXPECT_STREQ(name, "A4");
	// A frequency beyond the named notes gives an empty string, so the caller's buffer is still a
	// valid text.
	note_name_of(30000.0f, name, sizeof name);
	EXPECT_STREQ(name, "");

	TestRoot root;
	ParametricEQCurves curves{};
	GLView_ParametricEQ* panel = new GLView_ParametricEQ();
	panel->_curves = &curves;
	panel->SetSize(2.0f, 1.0f);
	root.AddChild(panel);
	int32_t highlighted = -1;
	GLView_ParametricEQGrabber* g = new GLView_ParametricEQGrabber();
	g->_index = 2;
	g->Bind(&root.gui, 12);
	g->_curves = &curves;
	// The index of the highlighted band lives outside the grabbers, which all point at the same
	// variable. It starts at -1 for no band.
	g->_highlighted = &highlighted;
	g->SetSize(0.1f);
	panel->AddChild(g);
	root.set_value(12, 1.0f, true);
	// The port bound to a grabber is its on switch, and the frequency lies three ports further on:
	// 12 + 3 = 15.
	root.set_value(15, 1000.0f, true);
	float x, y;
	ASSERT_TRUE(g->handle_position(&x, &y));
	// The axis covers 20 Hz to 20 kHz, a ratio of 1000 whose log is 6.9077554. For 1 kHz the share
	// is ln(50) / ln(1000) = 0.566, which on a half width of 1 gives x = 0.133.
	EXPECT_NEAR(x, 2.0f * 1.0f * (std::log(50.0f) / 6.9077554f) - 1.0f, 1e-5f);
	EXPECT_TRUE(g->ContainsPoint(GLPoint(x, y)));
	// The shared index now names this band although nothing was clicked, so asking about a
	// position also changes the highlight.
	EXPECT_EQ(highlighted, 2);
	root.set_value(12, 0.0f, true);   // switched off: hidden and inert
	EXPECT_FALSE(g->ContainsPoint(GLPoint(x, y)));

	// One row of levels for the panel. Index 128 is refused, while 7 is taken and remembered as
	// the newest.
	std::vector<float> row(241, -10.0f);
	EXPECT_FALSE(panel->file_row(128, row.data()));
	EXPECT_TRUE(panel->file_row(7, row.data()));
	EXPECT_EQ(panel->_newest, 7);
}

TEST(Widgets, EqSliderPaintsClearsAndSmooths)
{
	TestRoot root;
	std::vector<GLView_EQSlider*> bands;
	for (int k = 0; k < 3; ++k) {
		GLView_EQSlider* s = new GLView_EQSlider(-15, 15);
		s->Bind(&root.gui, 1 + k);
		// The three sliders cover the same port range 1 to 3, which lets one gesture paint across
		// them and lets each find its neighbours' values.
		s->_first_port = 1;
		s->_last_port = 3;
		s->SetLocation(-0.5f + 0.5f * k, 0.0f);
		s->SetSize(0.4f, 1.0f);
		s->_display_scale = 0.9f;
		root.AddChild(s);
		bands.push_back(s);
	}
	// No press is sent: the button state is set by hand, and a slider takes a value simply because
	// the pointer is over it with the button held.
	root._buttons = 1;
	bands[0]->FollowMouseFocus(GLPoint(-0.5f, 0.25f));
	ASSERT_EQ(root.rec.writes.size(), 1u);
	// 30 x (0.25 x 0.9 + 0.5) - 15 = 6.75. The display scale of 0.9 reduces what a given height
	// stands for.
	EXPECT_NEAR(root.rec.writes[0].second, 30.0f * (0.25f * 0.9f / 1.0f + 0.5f) - 15.0f, 1e-4f);
	root.echo();
	root.rec.writes.clear();
	root.set_value(1, 10.0f, true);
	root.set_value(2, 0.0f, true);
	root.set_value(3, 10.0f, true);
	// Shift turns painting into smoothing. The expected value is two steps of 3 percent towards
	// the neighbours' 10: from 0 to 0.3, then to 0.591.
	root._modifiers = 1;
	bands[1]->FollowMouseFocus(GLPoint(0.0f, 0.0f));
	EXPECT_NEAR(root.rec.writes.back().second, 0.97f * 0.3f + 0.03f * 10.0f, 1e-4f);
	root._modifiers = 0;
	// With _buttons at 3 the slider goes to 0, whatever the pointer's height.
	root._buttons = 3;
	bands[2]->FollowMouseFocus(GLPoint(0.5f, 0.3f));
	EXPECT_EQ(root.rec.writes.back().second, 0.0f);
	root._buttons = 0;
	root.MouseUp(GLPoint());
	// Painting opens grabs without a normal press on a slider, so they need closing explicitly. An
	// unmatched grab would leave the host treating the control as held.
	GLView_EQSlider::end_touch();
	int balance = 0;
	for (auto& t : root.rec.touches)
		balance += t.second ? 1 : -1;
	EXPECT_EQ(balance, 0);
}

// ------------------------------------------------------------ bitmaps

namespace {
std::string temp_dir()
{
	// mkdtemp replaces the X characters in place, so the template has to be a writable array.
	char tmpl[] = "/tmp/line_fw_XXXXXX";
	return mkdtemp(tmpl);
}

// Appends the low byte first, as bitmap files require, whatever the byte order of the machine. For
// example, 54 in four bytes becomes 36 00 00 00 in hex.
void put(std::string& s, uint32_t v, int bytes)
{
	for (int i = 0; i < bytes; ++i)
		s.push_back((char)(v >> (8 * i)));
}

// Builds a bitmap whose header says whatever the caller asks, while the amount of pixel data is
// given separately. That makes headers possible which contradict the file behind them.
std::string bmp(int32_t w, int32_t h, int bpp, uint32_t offset, size_t pixel_bytes)
{
	std::string s = "BM";
	put(s, 54 + (uint32_t)pixel_bytes, 4);
	put(s, 0, 4);
	put(s, offset, 4);
	put(s, 40, 4);
	put(s, (uint32_t)w, 4);
	put(s, (uint32_t)h, 4);
	put(s, 1, 2);
	put(s, (uint32_t)bpp, 2);
	// The fields so far take 30 bytes. Padding with 24 zeros fills the 14 byte file header and the
	// 40 byte info header to 54, where the pixels begin.
	s.resize(54, '\0');
	s.append(pixel_bytes, '\x7f');
	return s;
}
} // namespace

TEST(Bitmaps, HeaderCheckedAgainstFileBeforeReading)
{
	const std::string dir = temp_dir();
	struct Case { std::string name, data, message; bool ok; };
	// The good image needs 4 x 2 x 4 = 32 bytes. "short" claims 64 x 64 x 4 = 16384 but holds 100,
	// "huge" claims 4 x 10^10, more than 32 bits can count, and "offset" points far beyond the end
	// of the file.
	const Case cases[] = {
		{"good.bmp", bmp(4, 2, 32, 54, 32), "", true},
		{"rgb.bmp", bmp(4, 2, 24, 54, 24), "Bits per Pixel not 32\n", false},
		{"short.bmp", bmp(64, 64, 32, 54, 100), "Error loading file!\n", false},
		{"huge.bmp", bmp(100000, 100000, 32, 54, 16), "Error: invalid bitmap header!\n", false},
		{"negative.bmp", bmp(-4, 2, 32, 54, 32), "Error: invalid bitmap header!\n", false},
		{"offset.bmp", bmp(4, 2, 32, 0xFFFFFF00u, 32), "Error loading file!\n", false},
		{"text.bmp", "hello, this is not a bitmap at all", "Not a Bitmap-File!\n", false},
	};
	for (const Case& c : cases) {
		const std::string path = dir + "/" + c.name;
		// The temporary stream closes at the end of this statement, so the file is complete on
		// disk before it is read.
		std::ofstream(path, std::ios::binary) << c.data;
		textureImage img;
		testing::internal::CaptureStdout();
		const int r = GLDrawingUtils::ReadBitmap(path.c_str(), &img);
		// Fetching the text also ends the capture, so it must happen once in each round, for
		// successful reads too.
		EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message) << c.name;
		EXPECT_EQ(r, c.ok ? 1 : 0) << c.name;
		if (r) {
			EXPECT_EQ(img.width, 4);
			EXPECT_EQ(img.height, 2);
			EXPECT_EQ((unsigned char)img.data[0], 0x7f);
			// After a successful read the caller owns the pixels and releases them with free.
			// After a failure there is nothing to release.
			std::free(img.data);
		}
		std::remove(path.c_str());
	}
	textureImage img;
	testing::internal::CaptureStdout();
	EXPECT_EQ(GLDrawingUtils::ReadBitmap((dir + "/missing.bmp").c_str(), &img), 0);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "File not found : " + dir + "/missing.bmp\n");
	// Silences only the message about the missing file. The flag is static, so it is put back
	// below or later tests would miss their messages.
	GLDrawingUtils::sIgnoreMissing = true;
	testing::internal::CaptureStdout();
	GLDrawingUtils::ReadBitmap((dir + "/missing.bmp").c_str(), &img);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
	GLDrawingUtils::sIgnoreMissing = false;
	// rmdir only removes an empty directory, so it depends on the loop having removed each file it
	// wrote.
	rmdir(dir.c_str());
	// Resource paths follow the bundle path whatever its length.
	const std::string long_path = "/" + std::string(600, 'b') + "/";
	// A path of over 600 characters must come back whole, so resource paths cannot be built in a
	// short fixed buffer.
	GLDrawingUtils::SetBundlePath(long_path.c_str());
	EXPECT_EQ(image_resource_path(201), long_path + "res/images/img_201.bmp");
	EXPECT_EQ(glyph_resource_path(65), long_path + "res/chars/char_65");
}

TEST(Bitmaps, GeneratedResourcesAreReadable)
{
	// LINE_LV2_DIR must be a string literal supplied by the build, as it is joined with the next
	// literal at compile time. The test reads real files there, so the resources have to exist
	// beforehand.
	GLDrawingUtils::SetBundlePath(LINE_LV2_DIR "/tembrel.lv2/");
	for (unsigned n : {102u, 150u, 155u, 160u, 165u, 201u, 202u, 250u, 253u, 318u, 321u}) {
		textureImage img;
		ASSERT_EQ(GLDrawingUtils::ReadBitmap(image_resource_path(n).c_str(), &img), 1) << n;
		std::free(img.data);
	}
	// Both ends are included, which makes 99 glyph files. Each must be square.
	for (int code = 32; code <= 130; ++code) {
		textureImage img;
		ASSERT_EQ(GLDrawingUtils::ReadBitmap(glyph_resource_path(code).c_str(), &img), 1) << code;
		EXPECT_EQ(img.width, img.height);
		std::free(img.data);
	}
}

TEST(Widgets, GraphZoomFollowsTheLargestBand)
{
	float gains[31] = {0};
	bool changed = false;
	float z = 1.0f;
	// Each step covers 30 percent of the way, yet the comparison below is exact, so the scale has
	// to land on its lower limit of 0.4 and not merely come close.
	for (int i = 0; i < 40; ++i)
		z = graph_zoom_step(z, gains, 31, false, &changed);
	EXPECT_EQ(z, 0.4f);   // +-6 dB full scale
	EXPECT_FALSE(changed);
	gains[10] = 15.0f;
	z = graph_zoom_step(z, gains, 31, false, &changed);
	EXPECT_TRUE(changed);
	// The goal is 1.2 for a 15 dB band, and one step from 0.4 gives 0.3 x 1.2 + 0.7 x 0.4 = 0.64.
	EXPECT_NEAR(z, 0.3f * 1.2f + 0.7f * 0.4f, 1e-6f);
	for (int i = 0; i < 40; ++i)
		z = graph_zoom_step(z, gains, 31, false, &changed);
	EXPECT_NEAR(z, 1.2f, 1e-6f);
	// While a button is held the scale can grow but not shrink.
	gains[10] = 0.0f;
	EXPECT_EQ(graph_zoom_step(z, gains, 31, true, &changed), z);
	// Cuts count by their size, so -30 dB calls for a larger scale just as a boost would.
	gains[3] = -30.0f;
	EXPECT_GT(graph_zoom_step(z, gains, 31, true, &changed), z);
}

TEST(Curves, DisplayedShelfMatchesTheProcessorsSection)
{
	GLView v;
	v._point_count = 300;
	v.SetCurveFrequencies(300, 20.0f, 22000.0f);
	for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
		v._sample_rate = rate;
		std::vector<float> curve(300, 0.0f);
		// The drawn curve and the processor's filter compute the same shelf separately. Corner,
		// gain and damping must agree with the init call below, and a change to one formula needs
		// the same change in the other.
		v.AddLowShelfSectionCurve(curve.data(), 3000.0f, -4.5f, 1.1111405f);
		line_dsp::FilterStage st;
		st.init(line_dsp::STAGE_SYM_LOW_SHELF, -4.5, 3000.0, 1.0, 1.1111405, 1.0 / rate);
		st.design_bilinear();
		for (int j = 0; j < 300; j += 7) {
			if (v._frequencies[j] >= rate / 2)
				continue;
			const double dsp = 20.0 * std::log10(line_dsp::stage_magnitude(st, v._frequencies[j], rate));
			ASSERT_NEAR(curve[j], dsp, 1e-3) << rate << " " << v._frequencies[j];
		}
	}
}

TEST(Widgets, ParametricGrabberDragAndSearchAudition)
{
	TestRoot root;
	root.onReshape(1200, 800);
	ParametricEQCurves curves{};
	GLView_ParametricEQ* panel = new GLView_ParametricEQ();
	panel->_curves = &curves;
	panel->SetSize(2.0f, 1.0f);
	root.AddChild(panel);
	int32_t highlighted = -1;
	std::vector<GLView_ParametricEQGrabber*> grabbers;
	for (int i = 0; i < 10; ++i) {
		GLView_ParametricEQGrabber* g = new GLView_ParametricEQGrabber();
		g->_index = i;
		// Bands 0 to 7 take five ports each from port 2 on, and the two sections start at 42 and
		// 47. Within a band the order is switch, type, gain, frequency, Q.
		g->Bind(&root.gui, i < 8 ? 2 + 5 * i : (i == 8 ? 42 : 47));
		g->_curves = &curves;
		g->_highlighted = &highlighted;
		g->SetSize(0.1f);
		panel->AddChild(g);
		grabbers.push_back(g);
	}
	for (int k = 0; k < 8; ++k) {
		root.set_value(2 + 5 * k, 1.0f, true);
		root.set_value(3 + 5 * k, 9.0f, true);
		root.set_value(4 + 5 * k, 3.0f, true);
		root.set_value(5 + 5 * k, 1000.0f, true);
		root.set_value(6 + 5 * k, 1.0f, true);
	}
	root.set_value(42, 1.0f, true);
	root.set_value(45, 14000.0f, true);
	root.set_value(47, 0.0f, true);
	GLView_ParametricEQGrabber* g = grabbers[0];
	g->MouseDown(GLPoint(0, 0), GLPoint(100, 100));
	root.rec.writes.clear();
	g->MouseMoved(GLPoint(150, 80));
	ASSERT_EQ(root.rec.writes.size(), 2u);
	// 50 pixels move 50 x 0.003 x 0.3 = 0.045 along the log axis, taking 1000 Hz to about 1365 Hz.
	const float d = 0.003f * 50 * 0.3f * (1200.0f / 1200.0f) + std::log(1000.0f / 20.0f) / 6.9077554f;
	EXPECT_NEAR(root.rec.writes[0].second, 20.0f * std::exp(6.9077554f * d), 0.01f);
	// The gain axis runs from -18 to 18 dB. 20 pixels up add 0.06 of its 36 dB, so 3 dB becomes
	// 5.16 dB.
	const float n = (3.0f + 18.0f) / 36.0f - (800.0f / 800.0f) * 0.003f * (80 - 100);
	EXPECT_NEAR(root.rec.writes[1].second, n * 36.0f - 18.0f, 1e-4f);
	g->MouseUp(GLPoint());
	// Sections stop at 15 kHz.
	grabbers[8]->MouseDown(GLPoint(0, 0), GLPoint(0, 0));
	root.rec.writes.clear();
	grabbers[8]->MouseMoved(GLPoint(400, 0));
	EXPECT_EQ(root.rec.writes[0].second, 15000.0f);
	grabbers[8]->MouseUp(GLPoint());
	// Q on the wheel.
	root.rec.writes.clear();
	g->WheelMoved(1);
	// Q has a log axis starting at 0.1 with a ratio of 1000. One notch is 0.05 of it, which takes
	// 1 to about 1.41.
	EXPECT_NEAR(root.rec.writes[0].second, 0.1f * std::exp(6.9077554f * (std::log(10.0f) / 6.9077554f + 0.05f)), 1e-4f);
	// Audition from the keyboard strip: band 3 becomes "Search" at +10 dB, the rest is muted.
	float x, y;
	GLView_ParametricEQGrabber* g3 = grabbers[2];
	ASSERT_TRUE(g3->handle_position(&x, &y));
	// 42 pixels below the panel's lower edge, in the keyboard strip. The same grabber pressed
	// inside the panel would start an ordinary drag.
	const float strip_y = -panel->_half_height - 42 * root.OnePixel();
	root.rec.writes.clear();
	g3->MouseDown(GLPoint(x, strip_y), GLPoint(10, 10));
	root.echo();
	EXPECT_EQ(root.get_current_value(13), 10.0f);
	EXPECT_EQ(root.get_current_value(14), 10.0f);
	EXPECT_EQ(root.get_current_value(2), 0.0f);
	EXPECT_EQ(root.get_current_value(42), 0.0f);
	EXPECT_EQ(root.get_current_value(12), 1.0f);
	root.rec.writes.clear();
	// Release writes back the saved settings instead of switching everything on: port 47 was off
	// before the audition and stays off. A saved type of -1 marks that no audition is running.
	g3->MouseUp(GLPoint());
	root.echo();
	EXPECT_EQ(root.get_current_value(13), 9.0f);
	EXPECT_EQ(root.get_current_value(14), 3.0f);
	EXPECT_EQ(root.get_current_value(2), 1.0f);
	EXPECT_EQ(root.get_current_value(42), 1.0f);
	EXPECT_EQ(root.get_current_value(47), 0.0f);
	EXPECT_EQ(g3->_saved_type, -1);
}

TEST(Widgets, CharacterHandlesDragWithinTheirRanges)
{
	Recorder rec;
	LV2UI_Touch touch = {&rec, record_touch};
	Gui gui{};
	gui.write_function = record_write;
	gui.controller = &rec;
	gui.touch = &touch;
	// The frequency scale starts at 0.5 and ends at 8.979696, and 2.8881133 is the log of that
	// ratio. A change to the top value therefore needs the matching log.
	const CharacterLayout vocal = {"Vocal", 50, 2.8881133f, 8.979696f, -0.222f, 0.67f, 8, 60, 0.67f, false, false, true};
	GLView_CharacterBaseView* view = new GLView_CharacterBaseView(&gui, vocal);
	float one = 1.0f, six = 6.0f, zero = 0.0f;
	view->PortEvent(3, 4, 0, &one);
	view->PortEvent(2, 4, 0, &six);
	view->PortEvent(60, 4, 0, &zero);
	float tenth = 0.1f;
	view->PortEvent(4, 4, 0, &tenth);
	GLView_CharacterEqGrabber* b = view->_body;
	float x, y;
	b->handle_position(&x, &y);
	// A frequency of 1 is ln(2) / 2.8881133 = 0.24 along the axis, so x = 2.54 x 0.24 - 1.27 =
	// -0.66. The gain of 6 dB is 18 / 24 of the way up from -12, so y = 0.31.
	EXPECT_NEAR(x, 2 * 1.27f * (std::log(2.0f) / 2.8881133f) - 1.27f, 1e-5f);
	EXPECT_NEAR(y, 2 * 0.62f * (18.0f / 24.0f) - 0.62f, 1e-5f);
	b->MouseDown(GLPoint(x, y), GLPoint(100, 100));
	rec.writes.clear();
	b->MouseMoved(GLPoint(10000, -10000));   // far beyond the edges
	ASSERT_EQ(rec.writes.size(), 2u);
	EXPECT_NEAR(rec.writes[0].second, 8.979696f, 1e-3f);
	EXPECT_EQ(rec.writes[1].second, 12.0f);
	EXPECT_EQ(b->_last_mouse.x, 100.0f);   // the last point did not move
	EXPECT_EQ(b->_last_mouse.y, 100.0f);
	rec.writes.clear();
	view->_modifiers = 1;   // Shift: a tenth of the speed
	b->MouseMoved(GLPoint(110, 100));
	// 10 pixels at 0.0003 x 0.6 are 0.0018 of the axis. The start is still the stored frequency of
	// 1, because this test echoes no writes.
	EXPECT_NEAR(rec.writes[0].second, 0.5f * std::exp(2.8881133f * (std::log(2.0f) / 2.8881133f + 0.0003f * 10 * 0.6f)),
	            1e-5f);
	rec.writes.clear();
	b->WheelMoved(1);
	// Shift is still held here, so one notch is 0.005 of an axis whose log ratio is ln(100),
	// taking 0.1 to about 0.1023.
	EXPECT_NEAR(rec.writes[0].second, 0.1f * std::exp(4.6051702f * 0.005f), 1e-4f);
	view->_modifiers = 0;
	b->MouseUp(GLPoint());
	delete view;
}

TEST(Controls, HitAreasOfSlidersCaptionsAndLamps)
{
	TestRoot root;
	GLView_Slider* s = new GLView_Slider(0, 1, false);
	s->SetSize(0.2f, 0.6f);
	GLView* child = new GLView();
	// Deliberately larger than the slider: x = 0.3 lies within this child but outside the slider's
	// own half width of 0.1.
	child->SetSize(1.0f);
	s->AddChild(child);
	root.AddChild(s);
	EXPECT_TRUE(s->ContainsPoint(GLPoint(0.05f, 0.25f)));
	EXPECT_FALSE(s->ContainsPoint(GLPoint(0.3f, 0.0f)));   // children are not consulted
	s->SetEnabled(false);
	EXPECT_FALSE(s->ContainsPoint(GLPoint(0.0f, 0.0f)));
	GLView_Caption* c = new GLView_Caption();
	c->SetDecorator("Trim:");
	c->SetSize(1.0f);
	root.AddChild(c);
	// A caption refuses hits even at its own centre, so it cannot take the highlight away from the
	// controls beneath it.
	EXPECT_FALSE(c->ContainsPoint(GLPoint(0.0f, 0.0f)));
	root.FollowMouseFocus(GLPoint(0.0f, 0.0f));
	EXPECT_NE(root.HighlightControl(), c);
	// A preset lamp's label widens its hit area to the right only.
	GLView_PresetToggle* t = new GLView_PresetToggle();
	t->SetSize(0.1f);
	t->SetLocation(-1.0f, 0.5f);
	root.AddChild(t);
	const float px = root.OnePixel();
	EXPECT_FALSE(t->ContainsPoint(GLPoint(-1.0f + 0.1f, 0.5f)));
	t->SetDecorator("Preset");
	// The right edge is half the lamp's size plus the label's width converted from pixels to GL
	// units. The two probes sit 1e-4 on either side of it.
	const float edge = 0.05f + 1.3f * GLDrawingUtils::TextWidth("Preset", 32767) * px * t->_decorator_text_scale;
	EXPECT_TRUE(t->ContainsPoint(GLPoint(-1.0f + edge - 1e-4f, 0.5f)));
	EXPECT_FALSE(t->ContainsPoint(GLPoint(-1.0f + edge + 1e-4f, 0.5f)));
	EXPECT_FALSE(t->ContainsPoint(GLPoint(-1.0f + 0.1f, 0.56f)));   // above the label row
	GLView_OrbelleToggle* o = new GLView_OrbelleToggle();
	o->SetSize(0.1f);
	o->SetDecorator("On");
	o->SetLocation(1.0f, -0.5f);
	root.AddChild(o);
	const float oedge = 0.05f + 10.4f * px * GLDrawingUtils::TextWidth("On", 32767);
	EXPECT_TRUE(o->ContainsPoint(GLPoint(1.0f + oedge - 1e-4f, -0.5f)));
	EXPECT_FALSE(o->ContainsPoint(GLPoint(1.0f + oedge + 1e-4f, -0.5f)));
}

TEST(Widgets, BassHandleSpeedFollowsTheWindowSize)
{
	Recorder rec;
	// gui.touch stays null, as with a host that offers no touch feature, so pressing and releasing
	// a handle has to work without it.
	Gui gui{};
	gui.write_function = record_write;
	gui.controller = &rec;
	const CharacterLayout bass = {"Bass", 64, 3.696785f, 20.158737f, 0.068f, -0.82f, 16, 74, 0.68f, true, true, false};
	GLView_CharacterBaseView* view = new GLView_CharacterBaseView(&gui, bass);
	float one = 1.0f, zero = 0.0f;
	view->PortEvent(3, 4, 0, &one);
	view->PortEvent(2, 4, 0, &zero);
	GLView_CharacterEqGrabber* b = view->_body;
	const float r1 = std::log(2.0f) / 3.696785f;
	float step[2];
	for (int i = 0; i < 2; ++i) {
		view->onReshape(600.0f * (i + 1), 400.0f);
		b->MouseDown(GLPoint(), GLPoint(100, 100));
		rec.writes.clear();
		b->MouseMoved(GLPoint(120, 100));
		// Undoes the log scale to turn the written frequency back into distance along the axis, so
		// the two window widths can be compared directly.
		step[i] = std::log(rec.writes[0].second / 0.5f) / 3.696785f - r1;
		b->MouseUp(GLPoint());
	}
	EXPECT_NEAR(step[0], 0.003f * 20 * 0.6f, 1e-5f);
	EXPECT_NEAR(step[1], step[0] / 2, 1e-5f);   // twice the width: half the speed
	// Vertically the gain moves 1.3 x the sensitivity per pixel at the design height.
	view->onReshape(600, 400);
	b->MouseDown(GLPoint(), GLPoint(100, 100));
	rec.writes.clear();
	b->MouseMoved(GLPoint(100, 90));
	// 0 dB is the middle of the 24 dB axis. 10 pixels add 0.039 of it, which is 0.936 dB.
	EXPECT_NEAR(rec.writes[1].second, 24.0f * (0.5f + 1.3f * 0.003f * 10) - 12.0f, 1e-4f);
	b->MouseUp(GLPoint());
	delete view;
}

TEST(Widgets, CharacterGuisMakeHandlesOfTheirOwnKind)
{
	Gui gui{};
	struct Case {
		// Held by reference because the check below compares addresses: a handle must point at the
		// shared LAYOUT itself, and a copy in this struct would fail the test.
		const CharacterLayout& layout;
		GLView_CharacterBaseView::HandleMaker make;
		bool bass;
	} cases[] = {{GLView_VocalEqGrabber::LAYOUT, &GLView_VocalEqGrabber::make, false},
	             {GLView_BassEqGrabber::LAYOUT, &GLView_BassEqGrabber::make, true}};
	for (const Case& c : cases) {
		GLView_CharacterBaseView* view = new GLView_CharacterBaseView(&gui, c.layout, c.make);
		for (GLView_CharacterEqGrabber* h : {view->_body, view->_clarity}) {
			EXPECT_EQ(dynamic_cast<GLView_BassEqGrabber*>(h) != nullptr, c.bass);
			EXPECT_EQ(dynamic_cast<GLView_VocalEqGrabber*>(h) != nullptr, !c.bass);
			EXPECT_EQ(h->_layout, &c.layout);
		}
		EXPECT_EQ(view->_layout.notes, c.bass ? 64 : 50);
		EXPECT_EQ(view->_layout.window_scaled_drag, c.bass);
		delete view;
	}
}

TEST(GLViewRoot, MessageDialogAndKeys)
{
	TestRoot root;
	// A null line is accepted and becomes an empty text, so the lines after it keep their places.
	root.PushMessageDialog("Title", "Line two", nullptr, "four", "five");
	ASSERT_EQ(root._dialog, &root._message_dialog);
	EXPECT_EQ(root._message_dialog._lines[0], "Title");
	EXPECT_EQ(root._message_dialog._lines[2], "");
	EXPECT_EQ(root._message_dialog._fade, 0.0f);
	// A click that no child of the dialog takes dismisses it.
	root.onMouse(1, true, 300, 200);
	EXPECT_EQ(root._dialog, nullptr);
	testing::internal::CaptureStdout();
	// An ordinary key and a special key both end in the same default handler, so its message
	// appears twice.
	root.onKeyboard(true, 0x161);
	root.onSpecial(true, 3);
	EXPECT_EQ(testing::internal::GetCapturedStdout(),
	          "GLView_BaseView::KeyDown, doing nothing\nGLView_BaseView::KeyDown, doing nothing\n");
}
