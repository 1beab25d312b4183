// The toolkit's window glue with a unit of our own in a plain X window:
// which queued redraws are drawn, and how often.
#include <gtest/gtest.h>

#include <ostream>

#include "toolkit/nelkit.h"

#include <lv2/ui/ui.h>

// Xlib last: its macros (None, Bool, ...) clash with the test framework's names.
#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace {

// Runs the window glue on a real X display against small units whose widgets record what reaches
// them. The Glue fixture opens a parent window, instantiates the unit in it, idles until a first
// frame is drawn and then clears the probes, so that a test counts only its own redraws. Redraw
// tests queue rectangles and flush them with nelkit_gui_draw_pending; the fit tests reshape the
// GUI and send it mouse presses. Probes and widgets are globals shared by the tests, so two GUIs
// must not be alive at once.
struct Probe {
	int exposes = 0;
	std::vector<nelkit_rect> areas;
};

Probe probe_a, probe_b;
nelkit_widget *widget_a, *widget_b;

// Relies on w->self being the Probe given to nelkit_widget_new in build and fit_build; another
// type there would break the cast.
bool probe_expose(nelkit_widget* w, cairo_t* cr, const nelkit_rect* area)
{
	Probe* p = (Probe*)w->self;
	++p->exposes;
	p->areas.push_back(*area);
	cairo_rectangle(cr, area->x, area->y, area->width, area->height);
	cairo_set_source_rgb(cr, .5, .2, .1);
	cairo_fill(cr);
	return true;
}

// The rectangles of the redraw cases and the canvas size expected by the fit cases are written for
// this 100 x 60.
void probe_request(nelkit_widget*, int* w, int* h)
{
	*w = 100;
	*h = 60;
}

void probe_allocate(nelkit_widget* w, int width, int height)
{
	w->area.width = width;
	w->area.height = height;
}

nelkit_widget* root_box;

void* build(nelkit_gui*, LV2UI_Write_Function, LV2UI_Controller, nelkit_widget** root, const LV2_Feature* const*,
            const char*)
{
	root_box = nelkit_vbox_new(false, 0);
	widget_a = nelkit_widget_new(&probe_a, "a");
	widget_b = nelkit_widget_new(&probe_b, "b");
	for (nelkit_widget* w : {widget_a, widget_b}) {
		w->expose = probe_expose;
		w->size_request = probe_request;
		w->size_allocate = probe_allocate;
		nelkit_box_pack(root_box, w, false, false);
	}
	*root = root_box;
	// Nothing in this unit reads the handle: cleanup and port_event ignore it and work on the
	// globals.
	return &probe_a;
}

// Widgets go first, then the box they were packed in. A widget added to build needs its own
// destroy here.
void cleanup(void*)
{
	nelkit_widget_destroy(widget_a);
	nelkit_widget_destroy(widget_b);
	nelkit_container_destroy(root_box);
}

void port_event(void*, uint32_t, uint32_t, uint32_t, const void*) {}

const nelkit_unit probe_unit = [] {
	nelkit_unit u;
	u.build = build;
	u.cleanup = cleanup;
	u.port_event = port_event;
	return u;
}();

class Glue : public ::testing::Test {
protected:
	void SetUp() override
	{
		display = XOpenDisplay(nullptr);
		ASSERT_NE(display, nullptr) << "no X display";
		parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 300, 300, 0, 0, 0);
		XMapWindow(display, parent);
		// Xlib buffers requests; the sync makes sure the server has the window before the GUI is
		// told to use it as its parent.
		XSync(display, False);
		// The window id itself travels in the data pointer, as LV2 UI hosts pass it, not the
		// address of a variable holding it.
		LV2_Feature parent_f{LV2_UI__parent, (void*)parent};
		const LV2_Feature* features[] = {&parent_f, nullptr};
		LV2UI_Widget widget = nullptr;
		gui = (nelkit_gui*)nelkit_gui_instantiate(&probe_unit, "urn:test:probe", nullptr, nullptr, &widget, features);
		ASSERT_NE(gui, nullptr);
		// The first frame depends on events from the server, so idling is repeated, but at most
		// 200 times: a window that never draws fails the assertion below instead of hanging.
		for (int i = 0; i < 200 && gui->frames_drawn == 0; ++i) {
			nelkit_gui_idle(gui);
			XSync(display, False);
		}
		ASSERT_GT(gui->frames_drawn, 0);
		// Forgets the exposures of the opening frames.
		clear();
	}
	// Also runs after a failed assertion in SetUp, so gui and display may still be null. The GUI
	// goes before its parent window, and the connection last.
	void TearDown() override
	{
		if (gui)
			nelkit_gui_cleanup(gui);
		if (display) {
			XDestroyWindow(display, parent);
			XCloseDisplay(display);
		}
	}
	static void clear()
	{
		probe_a = Probe();
		probe_b = Probe();
	}
	Display* display = nullptr;
	Window parent = 0;
	nelkit_gui* gui = nullptr;
};

// One queued redraw: a widget-local rectangle through the redraw ring
// ("tiny", which the ring grows by a pixel upwards), or a rectangle for the
// whole tree ("tree").
struct Queued {
	char widget; // 'a' or 'b'
	bool tree;
	float x, y, w, h;
};

struct RedrawCase {
	const char* name;
	std::vector<Queued> queue;
	int exposes_a, exposes_b;
	// Compared only when exposes_a is above 0.
	nelkit_rect last_area_a; // the area of a's last exposure
};
// Names the case in test listings (instead of its bytes).
void PrintTo(const RedrawCase& c, std::ostream* os) { *os << c.name; }


class RedrawMerge : public Glue, public ::testing::WithParamInterface<RedrawCase> {};

TEST_P(RedrawMerge, CoveredRequestsAreDrawnOnceByTheRequestCoveringThem)
{
	const RedrawCase& c = GetParam();
	for (const Queued& q : c.queue) {
		nelkit_widget* w = q.widget == 'a' ? widget_a : widget_b;
		if (q.tree)
			nelkit_queue_draw_area(w, (int)q.x, (int)q.y, (int)q.w, (int)q.h);
		else
			nelkit_queue_tiny_area(w, q.x, q.y, q.w, q.h);
	}
	nelkit_gui_draw_pending(gui);
	EXPECT_EQ(probe_a.exposes, c.exposes_a) << c.name;
	EXPECT_EQ(probe_b.exposes, c.exposes_b) << c.name;
	// A failed EXPECT does not end the test, so the list can be empty here even though an exposure
	// was expected; back() needs an element.
	if (c.exposes_a > 0 && !probe_a.areas.empty()) {
		// Requests from the ring arrive one pixel taller at the top: 50,30 with 5 x 5 is drawn as
		// 50,29 with 5 x 6. Tree rectangles arrive unchanged.
		const nelkit_rect& r = probe_a.areas.back();
		EXPECT_EQ(r.x, c.last_area_a.x) << c.name;
		EXPECT_EQ(r.y, c.last_area_a.y) << c.name;
		EXPECT_EQ(r.width, c.last_area_a.width) << c.name;
		EXPECT_EQ(r.height, c.last_area_a.height) << c.name;
	}
	// Nothing stays queued.
	clear();
	nelkit_gui_draw_pending(gui);
	EXPECT_EQ(probe_a.exposes + probe_b.exposes, 0) << c.name;
}

// The cases vary order and owner. A covered request disappears whether it was queued before or
// after the one covering it, but only within the same widget. In the last case a's 2,2 with 5 x 5
// is still drawn, as 2,1 with 5 x 6, although b's 0,0 with 100 x 60 has numbers that would contain
// it: those are b's own coordinates.
INSTANTIATE_TEST_SUITE_P(
    Queues, RedrawMerge,
    ::testing::Values(
        RedrawCase{"small then whole widget", {{'a', false, 2, 2, 5, 5}, {'a', false, 0, 0, 100, 60}}, 1, 0, {0, -1, 100, 61}},
        RedrawCase{"whole widget then small", {{'a', false, 0, 0, 100, 60}, {'a', false, 2, 2, 5, 5}}, 1, 0, {0, -1, 100, 61}},
        RedrawCase{"two apart", {{'a', false, 2, 2, 5, 5}, {'a', false, 50, 30, 5, 5}}, 2, 0, {50, 29, 5, 6}},
        RedrawCase{"small ones under a tree rectangle",
                   {{'a', false, 2, 2, 5, 5}, {'a', false, 50, 30, 5, 5}, {'a', true, 0, 0, 100, 60}}, 1, 0, {0, 0, 100, 60}},
        RedrawCase{"other widget's small one outside the tree rectangle",
                   {{'a', false, 2, 2, 5, 5}, {'b', false, 10, 10, 5, 5}, {'a', true, 0, 0, 100, 60}}, 1, 1, {0, 0, 100, 60}},
        RedrawCase{"a later small one of another widget covers nothing of this one",
                   {{'a', false, 2, 2, 5, 5}, {'b', false, 0, 0, 100, 60}}, 1, 1, {2, 1, 5, 6}}));

TEST_F(Glue, MoreRequestsThanTheRingHoldsAreAllDrawn)
{
	// 60 spots on a 10 x 6 grid: the ring takes 48, the rest go to the
	// whole-tree rectangle.
	std::vector<nelkit_rect> spots;
	for (int j = 0; j < 6; ++j)
		for (int i = 0; i < 10; ++i) {
			// The last spot starts at 92,53 and ends at 96,57, so the whole grid lies inside the
			// 100 x 60 widget.
			spots.push_back({(double)(i * 10 + 2), (double)(j * 10 + 3), 4, 4});
			nelkit_queue_tiny_area(widget_a, (float)(i * 10 + 2), (float)(j * 10 + 3), 4, 4);
		}
	EXPECT_LE(gui->redraw_ring->pending(), 48u);
	nelkit_gui_draw_pending(gui);
	// At most 48 from the ring plus one for the whole-tree rectangle.
	EXPECT_LE(probe_a.exposes, 49);
	for (const nelkit_rect& s : spots) {
		bool drawn = false;
		// Containment instead of equality, since ring entries are grown and the overflow is drawn
		// as one larger area.
		for (const nelkit_rect& a : probe_a.areas)
			drawn = drawn || (a.x <= s.x && a.y <= s.y && a.x + a.width >= s.x + s.width && a.y + a.height >= s.y + s.height);
		EXPECT_TRUE(drawn) << "spot at " << s.x << "," << s.y;
	}
}

} // namespace

namespace {

// The fit-to-window form: a unit whose one 100 x 60 widget records where
// presses reach it.
nelkit_widget *fit_root, *fit_widget;
// -1 means that no press has arrived.
int fit_press_x = -1, fit_press_y = -1;

nelkit_widget* fit_down(nelkit_widget* w, const nelkit_event* ev)
{
	fit_press_x = ev->x;
	fit_press_y = ev->y;
	return w;
}

void* fit_build(nelkit_gui*, LV2UI_Write_Function, LV2UI_Controller, nelkit_widget** root, const LV2_Feature* const*,
                const char*)
{
	fit_root = nelkit_vbox_new(false, 0);
	fit_widget = nelkit_widget_new(&probe_a, "fit");
	fit_widget->expose = probe_expose;
	fit_widget->size_request = probe_request;
	fit_widget->size_allocate = probe_allocate;
	fit_widget->mousedown = fit_down;
	nelkit_box_pack(fit_root, fit_widget, true, true);
	*root = fit_root;
	return &probe_a;
}

void fit_cleanup(void*)
{
	nelkit_widget_destroy(fit_widget);
	nelkit_container_destroy(fit_root);
}

// Differs from probe_unit in its one-widget tree and in fit_canvas, the switch under test.
const nelkit_unit fit_unit = [] {
	nelkit_unit u;
	u.build = fit_build;
	u.cleanup = fit_cleanup;
	u.port_event = port_event;
	u.fit_canvas = true;
	return u;
}();

// Offsets are in window pixels: the margin left of and above the centred canvas.
struct FitCase {
	const char* name;
	int window_w, window_h;
	int xoff, yoff;
	float scale; // canvas pixels per window pixel
};
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class FitToWindow : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitToWindow, CanvasIsCentredAtFullSizeAndPressesReachItsWidgets)
{
	const FitCase& c = GetParam();
	Display* display = XOpenDisplay(nullptr);
	ASSERT_NE(display, nullptr) << "no X display";
	const Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 500, 500, 0, 0, 0);
	XMapWindow(display, parent);
	XSync(display, False);
	LV2_Feature parent_f{LV2_UI__parent, (void*)parent};
	const LV2_Feature* features[] = {&parent_f, nullptr};
	LV2UI_Widget widget = nullptr;
	nelkit_gui* gui = (nelkit_gui*)nelkit_gui_instantiate(&fit_unit, "urn:test:fit", nullptr, nullptr, &widget, features);
	ASSERT_NE(gui, nullptr);
	for (int i = 0; i < 200 && gui->frames_drawn == 0; ++i) {
		nelkit_gui_idle(gui);
		XSync(display, False);
	}
	EXPECT_EQ(gui->width, 100);
	EXPECT_EQ(gui->height, 60);
	// Called directly, so the new size takes effect without waiting for a resize event from the
	// server.
	nelkit_gl_reshape(gui, c.window_w, c.window_h);
	EXPECT_EQ(gui->xoff, c.xoff) << c.name;
	EXPECT_EQ(gui->yoff, c.yoff) << c.name;
	EXPECT_FLOAT_EQ(gui->xyscale, c.scale) << c.name;
	EXPECT_EQ(gui->width, 100) << "the canvas keeps its size";
	// A press at the window's centre reaches the widget's centre.
	fit_press_x = fit_press_y = -1;
	// For the 400 x 120 window this is 200,60: (200 - 100) * .5 = 50 and (60 - 0) * .5 = 30. The
	// release that follows keeps the button from staying held.
	nelkit_gl_mouse(gui->view, 1, true, c.window_w / 2, c.window_h / 2);
	nelkit_gl_mouse(gui->view, 1, false, c.window_w / 2, c.window_h / 2);
	EXPECT_NEAR(fit_press_x, 50, 1) << c.name;
	EXPECT_NEAR(fit_press_y, 30, 1) << c.name;
	// Once the GUI exists the checks are EXPECTs, so a mismatch still gets to this cleanup.
	nelkit_gui_cleanup(gui);
	XDestroyWindow(display, parent);
	XCloseDisplay(display);
}

// The tighter direction sets the size. At 400 x 120 the canvas could grow 4 times across but only
// 2 times down, so it is drawn 200 wide, with scale 1 / 2 and (400 - 200) / 2 = 100 at the left.
// At 100 x 120 it stays at scale 1 with (120 - 60) / 2 = 30 above.
INSTANTIATE_TEST_SUITE_P(Windows, FitToWindow,
                         ::testing::Values(FitCase{"the canvas size", 100, 60, 0, 0, 1},
                                           FitCase{"twice as wide", 200, 60, 50, 0, 1},
                                           FitCase{"twice the size and wider still", 400, 120, 100, 0, .5f},
                                           FitCase{"taller", 100, 120, 0, 30, 1}));

} // namespace
