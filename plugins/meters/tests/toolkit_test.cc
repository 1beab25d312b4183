// The toolkit's widgets as tables of values, steps and detents, and its
// layout, without a window.
#include "toolkit/nelkit.h"
#include "widget_pixel.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// The defaults describe a plain left click. In these tests button -1 goes with moves and scrolls,
// state 1 is Shift and 2 is Control, and direction 1 scrolls up and 2 down.
nelkit_event ev_at(int x, int y, int button = 1, int state = 0, int direction = 0)
{
	nelkit_event e;
	e.x = x;
	e.y = y;
	e.button = button;
	e.state = state;
	e.direction = direction;
	return e;
}

// The time that fake_clock reports, in milliseconds. A test advances it by hand, so pauses between
// events are exact and nothing has to wait.
int64_t fake_ms = 0;
// Splits the time as a system clock would: 1050 ms becomes 1 s and 50000000 ns.
void fake_clock(int64_t* sec, int64_t* nsec)
{
	*sec = fake_ms / 1000;
	*nsec = (fake_ms % 1000) * 1000000;
}

struct DragCase {
	const char* name;
	float min, max, step;
	int pixels;     // drag upward in one motion
	float expected; // value after the drag, from min
};
// Names the case in test listings (instead of its bytes).
void PrintTo(const DragCase& c, std::ostream* os) { *os << c.name; }


class DialDrag : public ::testing::TestWithParam<DragCase> {};

TEST_P(DialDrag, MovesByWholeStepsOfTheDragDistance)
{
	const DragCase& c = GetParam();
	nelkit_dial* d = nelkit_dial_new(c.min, c.max, c.step, 25, 30, 12.5f, 12.5f, 10);
	nelkit_widget* w = d->widget;
	// The press fixes the start of the drag. Window y grows downwards, so an upward drag is a move
	// to a smaller y, which may even go negative in the long drag.
	nelkit_event down = ev_at(10, 100);
	ASSERT_EQ(w->mousedown(w, &down), w);
	nelkit_event move = ev_at(10, 100 - c.pixels, -1);
	w->mousemove(w, &move);
	// The table agrees with pixels * drag_factor * range, rounded to the nearest step. For
	// 30..600, 7 * 0.004 * 570 = 15.96, which is one step of 15. For the coarse dial, 10 * 0.012 *
	// 4 = 0.48 stays at 0 while 11 pixels give 0.528 and so 1.
	EXPECT_FLOAT_EQ(d->cur, c.expected) << c.name;
	nelkit_dial_destroy(d);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DialDrag,
    ::testing::Values(DragCase{"one pixel is less than a step", 0, 100, 1, 1, 0},
                      DragCase{"two pixels make a step", 0, 100, 1, 2, 1},
                      DragCase{"coarse dial needs 11 px per step (10 px)", 0, 4, 1, 10, 0},
                      DragCase{"coarse dial needs 11 px per step (11 px)", 0, 4, 1, 11, 1},
                      DragCase{"constrained 30..600 step 15, 7 px", 30, 600, 15, 7, 45},
                      DragCase{"a long drag stops at the maximum", 0, 10, 1, 5000, 10}));

TEST(Dial, FewerThanTwelveStepsScalesTheSensitivity)
{
	nelkit_dial* d = nelkit_dial_new(0, 4, 1, 25, 30, 12.5f, 12.5f, 10);
	// This agrees with the usual 0.004 times 12 / 4 for a dial of four steps; a dial with 100
	// steps keeps the plain 0.004.
	EXPECT_NEAR(d->drag_factor, 0.012f, 1e-6);
	nelkit_dial_destroy(d);
	d = nelkit_dial_new(0, 100, 1, 25, 30, 12.5f, 12.5f, 10);
	EXPECT_FLOAT_EQ(d->drag_factor, 0.004f);
	nelkit_dial_destroy(d);
}

TEST(Dial, ShiftClickAndRightClickToggleTheDefault)
{
	nelkit_dial* d = nelkit_dial_new(0, 10, 1, 25, 30, 12.5f, 12.5f, 10);
	nelkit_widget* w = d->widget;
	nelkit_dial_set_default(d, 5);
	int calls = 0;
	// The callback is a plain function pointer, so the lambda may not capture anything and reaches
	// the counter through the handle. It is connected after the default is set, so the count
	// starts with the change to 8.
	d->value_cb = [](nelkit_widget*, void* h) { ++*(int*)h; return true; };
	d->value_handle = &calls;
	nelkit_dial_set_value(d, 8);
	nelkit_event right = ev_at(0, 0, 3);
	w->mousedown(w, &right);
	EXPECT_FLOAT_EQ(d->cur, 5); // to the default, remembering 8
	w->mousedown(w, &right);
	EXPECT_FLOAT_EQ(d->cur, 8); // back to the remembered value
	nelkit_event shift = ev_at(0, 0, 1, 1);
	w->mousedown(w, &shift);
	EXPECT_FLOAT_EQ(d->cur, 5);
	EXPECT_FALSE(d->dragging); // Shift-click starts no drag
	// One call for setting 8 and one for each of the three toggling clicks.
	EXPECT_EQ(calls, 4);
	nelkit_dial_destroy(d);
}

TEST(Dial, DetentHoldsTheValueFor33PixelsOfTravel)
{
	nelkit_dial* d = nelkit_dial_new(-10, 10, 0.1f, 25, 30, 12.5f, 12.5f, 10);
	nelkit_widget* w = d->widget;
	// The default has to be set first, since the next call makes the detent out of it.
	nelkit_dial_set_default(d, 0);
	nelkit_dial_set_detent_default(d);
	nelkit_dial_set_value(d, -1);
	// The value starts below the detent, and the press at y = 500 leaves enough room above for the
	// whole upward drag.
	nelkit_event down = ev_at(0, 500);
	w->mousedown(w, &down);
	int y = 500;
	// Drag upward one pixel at a time until the detent catches the value.
	while (d->cur < 0 && y > 0) {
		nelkit_event m = ev_at(0, --y, -1);
		w->mousemove(w, &m);
	}
	ASSERT_FLOAT_EQ(d->cur, 0);
	int held = 0;
	// The count includes the move that finally frees the value, one reason why the bounds below
	// are loose around 33. The limit of 100 ends the loop should the detent never let go.
	while (d->cur == 0 && held < 100) {
		nelkit_event m = ev_at(0, --y, -1);
		w->mousemove(w, &m);
		++held;
	}
	EXPECT_GE(held, 30);
	EXPECT_LE(held, 36);
	// The value leaves the detent in the direction of the drag instead of jumping back below it.
	EXPECT_GT(d->cur, 0);
	nelkit_dial_destroy(d);
}

TEST(Dial, ScrollAcceleratesAfterElevenQuickNotchesAndResetsOnPauseOrReversal)
{
	// The clock is a global function pointer shared by all widgets, so it is put back at the end;
	// otherwise later tests would run on the standing fake time.
	auto saved = nelkit_clock_now;
	nelkit_clock_now = fake_clock;
	fake_ms = 1000;
	nelkit_dial* d = nelkit_dial_new(0, 1000, 1, 25, 30, 12.5f, 12.5f, 10);
	// Without this the value would be held to whole steps, and the fractional growth of 1.025 and
	// more could not be seen.
	d->constrained = false;
	nelkit_widget* w = d->widget;
	nelkit_event up = ev_at(0, 0, -1, 0, 1);
	std::vector<float> deltas;
	for (int i = 0; i < 16; ++i) {
		// 50 ms between notches counts as quick scrolling, while the 150 ms further down count as
		// a pause.
		fake_ms += 50;
		const float before = d->cur;
		w->mousescroll(w, &up);
		deltas.push_back(d->cur - before);
	}
	// The first eleven notches move one step each; from the twelfth on the
	// step grows by 2.5 % per notch.
	for (int i = 0; i < 11; ++i)
		EXPECT_FLOAT_EQ(deltas[(size_t)i], 1.f) << i;
	EXPECT_NEAR(deltas[11], 1.025f, 1e-4);
	// The sixteenth notch is the fifth accelerated one: 1 + 5 * 0.025 = 1.125.
	EXPECT_NEAR(deltas[15], 1.125f, 1e-4);
	fake_ms += 150; // a pause starts again at one step
	float before = d->cur;
	w->mousescroll(w, &up);
	EXPECT_FLOAT_EQ(d->cur - before, 1.f);
	nelkit_event down = ev_at(0, 0, -1, 0, 2);
	fake_ms += 10;
	before = d->cur;
	w->mousescroll(w, &down);
	EXPECT_FLOAT_EQ(d->cur - before, -1.f);
	// Control scrolls one step even with a multiplier.
	d->scroll_mult = 2;
	nelkit_event ctrl = ev_at(0, 0, -1, 2, 1);
	fake_ms += 200;
	before = d->cur;
	w->mousescroll(w, &ctrl);
	EXPECT_FLOAT_EQ(d->cur - before, 1.f);
	nelkit_dial_destroy(d);
	nelkit_clock_now = saved;
}

TEST(Dial, WrapAndClickStates)
{
	nelkit_dial* d = nelkit_dial_new(0, 360, 15, 25, 30, 12.5f, 12.5f, 10);
	d->wrap = true;
	nelkit_dial_set_value(d, 360);
	// 375 is 15 beyond the maximum and comes round to 0 + 15 instead of stopping at 360.
	nelkit_dial_set_value(d, 375);
	EXPECT_FLOAT_EQ(d->cur, 15);
	// Two click states besides the resting state 0, so the third click leads back to 0.
	d->click_states = 2;
	nelkit_widget* w = d->widget;
	for (int expect : {1, 2, 0}) {
		nelkit_event e = ev_at(1, 1);
		w->mousedown(w, &e);
		w->mouseup(w, &e);
		EXPECT_EQ(d->click_state, expect);
	}
	nelkit_dial_destroy(d);
}

struct SpinCase {
	float min, max, step, value;
	const char* text;
};
// Names the case in test listings (instead of its bytes).
void PrintTo(const SpinCase& c, std::ostream* os) { *os << "step " << c.step << " value " << c.value; }


class SpinFormat : public ::testing::TestWithParam<SpinCase> {};

TEST_P(SpinFormat, PrintsToThePrecisionOfTheStep)
{
	const SpinCase& c = GetParam();
	nelkit_spin* s = nelkit_spin_new(c.min, c.max, c.step);
	// The value is set on the inner dial and not on the spin itself, so the test also depends on
	// the label following the dial.
	nelkit_dial_set_value(s->dial, c.value);
	// The number of decimals comes from the step but is not simply its own digits: a step of 0.25
	// prints one decimal, 0.05 prints two, and whole steps print none.
	EXPECT_EQ(s->label_right->text, c.text);
	nelkit_spin_destroy(s);
}

INSTANTIATE_TEST_SUITE_P(Steps, SpinFormat,
                         ::testing::Values(SpinCase{-50, 50, 0.1f, -50, "-50.0"}, SpinCase{0, 100, 10, 40, "40"},
                                           SpinCase{30, 600, 15, 120, "120"}, SpinCase{0, 1, 0.25f, 0.5f, "0.5"},
                                           SpinCase{0, 1, 0.05f, 0.35f, "0.35"},
                                           SpinCase{0, 1, 0.0001f, 0.1234f, "0.1234"}));

// The xy plot over a black 400 x 300 area with data in pixels: x as is,
// y measured upwards from the bottom edge.
class XYPlot : public ::testing::Test {
protected:
	void SetUp() override
	{
		p = nelkit_xydraw_new();
		// The scales turn pixels into fractions of the plot area, so a test can give its points in
		// pixels: x = 100 becomes 0.25 of the width.
		p->x_scale = 1.f / 400;
		p->y_scale = 1.f / 300;
		// Opaque red on the black area, so the red level alone tells whether a pixel belongs to
		// the plot.
		p->colour[0] = 1;
		p->colour[1] = p->colour[2] = 0;
		p->colour[3] = 1;
	}
	void TearDown() override { nelkit_xydraw_destroy(p); }
	void set(std::initializer_list<std::pair<float, float>> pts)
	{
		// These vectors end with the call, while drawing happens later in red_at from the plot's
		// own arrays.
		std::vector<float> xs, ys;
		for (auto& q : pts) {
			xs.push_back(q.first);
			ys.push_back(q.second);
		}
		nelkit_xydraw_set_points(p, (uint32_t)xs.size(), xs.data(), ys.data());
	}
	// Red level of the pixel after one expose of the whole plot.
	int red_at(int x, int y) { return (exposed_pixel(p->widget, 400, 300, x, y) >> 16) & 0xff; }
	// Made anew for each test by SetUp, so a capacity seen in one test cannot come from another.
	nelkit_xydraw* p = nullptr;
};

TEST_F(XYPlot, OneBarPerColumnUpToItsHighestPoint)
{
	EXPECT_EQ(red_at(100, 200), 0) << "no points: background only";
	// Two points in column 100: one bar, from the higher (150 up) down.
	set({{100.2f, 50}, {100.4f, 150}, {300, 30}});
	// Rows count from the top, so a height of 150 is row 150 of 300: row 160 lies inside the bar
	// and row 140 above it. The bar for x = 100 is probed at pixel column 99.
	EXPECT_GT(red_at(99, 160), 200);
	EXPECT_GT(red_at(99, 290), 200);
	EXPECT_EQ(red_at(99, 140), 0) << "not above the higher point";
	// The point at height 30 starts its bar at row 270, between the two rows probed here.
	EXPECT_GT(red_at(299, 275), 200);
	EXPECT_EQ(red_at(299, 260), 0);
}

TEST_F(XYPlot, PointsOutsideTheAreaAreSkippedOrClampedAndArraysOnlyGrow)
{
	set({{-5, 100}, {200, 400}, {250, -50}, {405, 100}, {380, 10}});
	EXPECT_EQ(red_at(2, 250), 0) << "left of the area";
	EXPECT_GT(red_at(199, 2), 200) << "above the area: up to its top edge";
	EXPECT_EQ(red_at(249, 290), 0) << "below the area: only a stub at the bottom edge";
	EXPECT_GT(red_at(379, 295), 200);
	// The capacity counts all five points passed in, including those that are not drawn.
	EXPECT_EQ(p->capacity, 5u);
	set({{10, 10}, {20, 20}});
	EXPECT_EQ(p->count, 2u);
	EXPECT_EQ(p->capacity, 5u) << "fewer points reuse the arrays";
	// The larger arrays may still hold old entries, but only the first two points may be drawn.
	EXPECT_EQ(red_at(199, 2), 0) << "the old points are gone";
}

TEST(Select, NearestValueWithTiesToTheLowerIndex)
{
	nelkit_select* s = nelkit_select_new();
	nelkit_select_add_item(s, 1, "one");
	nelkit_select_add_item(s, 2, "two");
	nelkit_select_add_item(s, 4, "four");
	int calls = 0;
	s->value_cb = [](nelkit_widget*, void* h) { ++*(int*)h; return true; };
	s->value_handle = &calls;
	const struct {
		float v;
		int item;
	} table[] = {{3, 1}, {100, 2}, {-5, 0}, {1.4f, 0}, {1.6f, 1}};
	for (auto& t : table) {
		nelkit_select_set_value(s, t.v);
		EXPECT_EQ(s->active, t.item) << t.v;
	}
	EXPECT_EQ(calls, 4); // 1.4 selected the active item again: no callback
	nelkit_select_destroy(s);
}

TEST(Select, ArrowsAndScrollStepWithoutWrapping)
{
	nelkit_select* s = nelkit_select_new();
	for (int i = 0; i < 3; ++i)
		nelkit_select_add_item(s, (float)i, "item");
	int w = 0, h = 0;
	// The layout has to come first, because the arrow positions below are derived from the width
	// and height it returns.
	nelkit_layout_tree(s->widget, &w, &h);
	nelkit_widget* sw = s->widget;
	// The pointer has to be over the widget before the clicks, so its arrival is simulated.
	sw->enter(sw);
	nelkit_event right = ev_at(w - 2, h / 2);
	nelkit_event left = ev_at(2, h / 2);
	nelkit_event middle = ev_at(w / 2, h / 2);
	sw->mouseup(sw, &right);
	EXPECT_EQ(s->active, 1);
	sw->mouseup(sw, &middle);
	EXPECT_EQ(s->active, 1);
	// Two more clicks from item 1 reach 2 and stay there. In the same way the third of the three
	// scroll notches below finds item 0 already active.
	sw->mouseup(sw, &right);
	sw->mouseup(sw, &right);
	EXPECT_EQ(s->active, 2);
	nelkit_event down = ev_at(0, 0, -1, 0, 2);
	sw->mousescroll(sw, &down);
	sw->mousescroll(sw, &down);
	sw->mousescroll(sw, &down);
	EXPECT_EQ(s->active, 0);
	sw->mouseup(sw, &left);
	EXPECT_EQ(s->active, 0);
	s->default_item = 2;
	// A Shift-click restores the default item even in the middle of the widget, where a plain
	// click changed nothing.
	nelkit_event shift = ev_at(w / 2, h / 2, 1, 1);
	sw->mouseup(sw, &shift);
	EXPECT_EQ(s->active, 2);
	nelkit_select_destroy(s);
}

TEST(Scale, DragMovesByStepsAndSnapsToMarks)
{
	nelkit_scale* s = nelkit_scale_new(3.0f, 9.1f, 0.01f, true);
	int w = 0, h = 0;
	nelkit_layout_tree(s->widget, &w, &h);
	EXPECT_EQ(w, 250);
	EXPECT_EQ(h, 18);
	nelkit_widget* sw = s->widget;
	nelkit_event down = ev_at(10, 5);
	ASSERT_EQ(sw->mousedown(sw, &down), sw);
	nelkit_event m = ev_at(20, 5, -1);
	sw->mousemove(sw, &m);
	// Ten pixels move the value by about 0.25, which is 25 steps of 0.01.
	EXPECT_NEAR(s->value, 3.25f, 1e-4);
	// The mark is added while the drag is still going on. Eleven pixels alone would give about
	// 3.28, so reaching exactly 3.3 below takes the snap.
	nelkit_scale_add_mark(s, "", 3.3f);
	nelkit_event m2 = ev_at(21, 5, -1);
	sw->mousemove(sw, &m2);
	EXPECT_FLOAT_EQ(s->value, 3.3f); // within 2 px of the mark
	sw->mouseup(sw, &m2);
	// The default is stored as it is, beyond the maximum of 9.1, and is limited only when the
	// Shift-click applies it.
	s->default_value = 100; // clamped when restored
	nelkit_event shift = ev_at(0, 0, 1, 1);
	sw->mousedown(sw, &shift);
	EXPECT_FLOAT_EQ(s->value, 9.1f);
	// Direction 2 lowers the value, here by one step from 9.1 to 9.09.
	nelkit_event up = ev_at(0, 0, -1, 0, 2);
	sw->mousescroll(sw, &up);
	EXPECT_NEAR(s->value, 9.09f, 1e-4);
	nelkit_scale_destroy(s);
}

TEST(Scale, MarksWidenTheRequestedThickness)
{
	nelkit_scale* s = nelkit_scale_new(-30, 6, 1, true);
	int tw = 0, th = 0;
	nelkit_text_extents("-30", s->font, &tw, &th);
	nelkit_scale_add_mark(s, "-30", -30);
	nelkit_scale_add_mark(s, "0", 0);
	int w = 0, h = 0;
	nelkit_layout_tree(s->widget, &w, &h);
	// The width of the label text, not its height, is added to the plain thickness of 18, with 3
	// units between them. Only the longer label \"-30\" counts.
	EXPECT_EQ(h, (int)std::trunc(tw + 3 + 18.f));
	nelkit_scale_destroy(s);
}

// A child widget of constant size for the layout tests. The widget's self points back to this
// struct, so a test destroys the widget first and then deletes the struct.
struct Fixed {
	nelkit_widget* w;
	int width, height;
};
void fixed_request(nelkit_widget* w, int* width, int* height)
{
	Fixed* f = (Fixed*)w->self;
	*width = f->width;
	*height = f->height;
}
void fixed_allocate(nelkit_widget* w, int width, int height)
{
	w->area.width = width;
	w->area.height = height;
}
bool fixed_expose(nelkit_widget*, cairo_t*, const nelkit_rect*) { return true; }
// With allocates false the widget has no size_allocate function, so the container itself has to
// deal with its size, as the table test needs.
Fixed* fixed(int w, int h, bool allocates = true)
{
	// The struct is created with a null widget first, because the widget needs the struct's
	// address as its self pointer.
	Fixed* f = new Fixed{nullptr, w, h};
	f->w = nelkit_widget_new(f, "fixed");
	f->w->size_request = fixed_request;
	if (allocates)
		f->w->size_allocate = fixed_allocate;
	f->w->expose = fixed_expose;
	return f;
}

TEST(Boxes, PaddingHomogeneityAndHiddenChildren)
{
	const struct {
		bool homogeneous;
		bool hide_middle;
		int height;
	} table[] = {{false, false, 64}, {true, false, 94}, {false, true, 42}};
	for (auto& t : table) {
		nelkit_widget* box = nelkit_vbox_new(t.homogeneous, 2);
		Fixed* a = fixed(10, 10);
		Fixed* b = fixed(10, 20);
		Fixed* c = fixed(10, 30);
		for (Fixed* f : {a, b, c})
			nelkit_box_pack(box, f->w, false, false);
		b->w->hidden = t.hide_middle;
		int w = 0, h = 0;
		nelkit_layout_tree(box, &w, &h);
		EXPECT_EQ(h, t.height);
		if (t.homogeneous) {
			EXPECT_EQ(a->w->area.height, 30);
		}
		// The box does not own its children: it goes first, and the test then destroys each child
		// itself.
		nelkit_container_destroy(box);
		for (Fixed* f : {a, b, c}) {
			nelkit_widget_destroy(f->w);
			delete f;
		}
	}
}

TEST(Boxes, ExtraSpaceGoesToTheExpandingChildOrCentresTheContent)
{
	for (bool expanding : {false, true}) {
		nelkit_widget* box = nelkit_vbox_new(false, 0);
		Fixed* a = fixed(10, 10);
		Fixed* b = fixed(10, 10);
		nelkit_box_pack(box, a->w, false, false);
		nelkit_box_pack(box, b->w, expanding, expanding);
		box->parent = box;
		int w = 0, h = 0;
		box->size_request(box, &w, &h);
		// The children ask for 20 together and get 40, so 20 are spare. The expanding child takes
		// them all and grows to 30; without one, half goes above the content.
		box->size_allocate(box, 10, 40);
		if (expanding) {
			EXPECT_EQ(a->w->area.y, 0);
			EXPECT_EQ(b->w->area.height, 30);
		} else {
			EXPECT_EQ(a->w->area.y, 10); // half of the 20 spare units
			EXPECT_EQ(b->w->area.y, 20);
		}
		nelkit_container_destroy(box);
		for (Fixed* f : {a, b}) {
			nelkit_widget_destroy(f->w);
			delete f;
		}
	}
}

TEST(Table, SpanningChildSpreadsItsWidthWithRounding)
{
	nelkit_widget* t = nelkit_table_new(1, 2);
	Fixed* a = fixed(31, 10, false);
	// The child spans columns 0 to 2 of the single row, so its 31 units must be shared between two
	// columns.
	nelkit_table_attach(t, a->w, 0, 2, 0, 1, 1, 0);
	int w = 0, h = 0;
	nelkit_layout_tree(t, &w, &h);
	EXPECT_EQ(w, 31);
	Fixed* left = fixed(1, 1, false);
	Fixed* right = fixed(1, 1, false);
	nelkit_table_attach(t, left->w, 0, 1, 0, 1, 0, 0);
	nelkit_table_attach(t, right->w, 1, 2, 0, 1, 0, 0);
	// The table is laid out again, because the two children attached since then had no place in
	// the first layout.
	nelkit_layout_tree(t, &w, &h);
	// 15.5 x 1 rounds to 16 (ties to even), 15.5 x 2 = 31: columns 16 and 15.
	EXPECT_EQ(right->w->area.x, 16 + std::nearbyint((15 - 1) * .5));
	nelkit_container_destroy(t);
	for (Fixed* f : {a, left, right}) {
		nelkit_widget_destroy(f->w);
		delete f;
	}
}

TEST(Containers, APressOnASharedEdgeGoesToTheEarlierChild)
{
	nelkit_widget* box = nelkit_hbox_new(false, 0);
	nelkit_pushbutton* b1 = nelkit_pushbutton_new("A");
	nelkit_pushbutton* b2 = nelkit_pushbutton_new("B");
	nelkit_box_pack(box, b1->widget, false, false);
	nelkit_box_pack(box, b2->widget, false, false);
	int w = 0, h = 0;
	nelkit_layout_tree(box, &w, &h);
	int clicks[2] = {0, 0};
	// Both buttons share one function and differ only in the handle, which points to each button's
	// own counter.
	auto cb = [](nelkit_widget*, void* h) { ++*(int*)h; return true; };
	b1->clicked = cb;
	b1->clicked_handle = &clicks[0];
	b2->clicked = cb;
	b2->clicked_handle = &clicks[1];
	// Set by hand in place of enter events, for both buttons, so that the hover state does not
	// decide which of them gets the click.
	b1->prelight = b2->prelight = true;
	// This x is the end of the first button and the start of the second. The events go to the box,
	// which has to choose between them.
	nelkit_event e = ev_at((int)b1->widget->area.width, h / 2);
	box->mousedown(box, &e);
	box->mouseup(box, &e);
	EXPECT_EQ(clicks[0], 1);
	EXPECT_EQ(clicks[1], 0);
	nelkit_container_destroy(box);
	nelkit_pushbutton_destroy(b1);
	nelkit_pushbutton_destroy(b2);
}

TEST(RadioGroup, ReportsOldOffBeforeNewOnAndCannotBeSwitchedOff)
{
	nelkit_radiobutton* r1 = nelkit_radiobutton_new("one", nullptr);
	nelkit_radiobutton* r2 = nelkit_radiobutton_new("two", r1->group);
	nelkit_radiobutton* r3 = nelkit_radiobutton_new("three", r1->group);
	std::vector<std::pair<int, bool>> log;
	// The callbacks cannot capture the local log because they are plain function pointers, so they
	// reach it through this static pointer, which is set before the first callback can run.
	static std::vector<std::pair<int, bool>>* logp;
	logp = &log;
	int ids[3] = {1, 2, 3};
	for (int i = 0; i < 3; ++i) {
		nelkit_radiobutton* r = i == 0 ? r1 : i == 1 ? r2 : r3;
		r->cb = [](nelkit_widget* w, void* h) {
			logp->push_back({*(int*)h, ((nelkit_checkbutton*)w->self)->active});
			return true;
		};
		r->handle = &ids[i];
	}
	nelkit_radiobutton_activate(r1);
	// The activation of the first button may itself have been logged; clearing leaves just the two
	// entries of the switch to be checked.
	log.clear();
	nelkit_widget* w2 = r2->cbtn->widget;
	w2->enter(w2);
	nelkit_event e = ev_at(1, 1);
	w2->mousedown(w2, &e);
	w2->mouseup(w2, &e);
	ASSERT_EQ(log.size(), 2u);
	// The order matters to listeners: they hear that button 1 is off before button 2 reports on,
	// so at no moment do two count as active.
	EXPECT_EQ(log[0], std::make_pair(1, false));
	EXPECT_EQ(log[1], std::make_pair(2, true));
	// Another release on the active button neither logs a change nor switches it off.
	w2->mouseup(w2, &e);
	EXPECT_EQ(log.size(), 2u);
	EXPECT_TRUE(r2->cbtn->active);
	nelkit_radiobutton_destroy(r3);
	nelkit_radiobutton_destroy(r2);
	nelkit_radiobutton_destroy(r1);
}

TEST(PushButton, LeavingWhilePressedEndsThePressWithoutAClick)
{
	nelkit_pushbutton* b = nelkit_pushbutton_new("Reset");
	int clicks = 0, ups = 0;
	b->clicked = [](nelkit_widget*, void* h) { ++*(int*)h; return true; };
	b->clicked_handle = &clicks;
	b->up = [](nelkit_widget*, void* h) { ++*(int*)h; return true; };
	b->up_handle = &ups;
	nelkit_widget* w = b->widget;
	nelkit_event e = ev_at(1, 1);
	w->enter(w);
	w->mousedown(w, &e);
	w->leave(w);
	// Leaving already ends the press and calls up once, so code that acts while the button is held
	// gets its end signal without a release.
	EXPECT_EQ(ups, 1);
	// The release arrives after the press was ended and must not count as a click.
	w->mouseup(w, &e);
	EXPECT_EQ(clicks, 0);
	nelkit_pushbutton_destroy(b);
}

TEST(Label, NeverShrinksBelowTheLongestTextAtThisScale)
{
	nelkit_label* l = nelkit_label_new("a much longer text");
	const float wide = l->width;
	nelkit_label_update_text(l, "x");
	// The width of the earlier, longer text is kept, so the layout does not jump when the text
	// gets shorter.
	EXPECT_FLOAT_EQ(l->width, wide);
	nelkit_label_destroy(l);
}

TEST(CheckButton, EmptyTextWidthAndLedOffset)
{
	nelkit_checkbutton* plain = nelkit_checkbutton_new("", 0, false);
	EXPECT_FLOAT_EQ(plain->natural_width, 7);
	nelkit_checkbutton* led = nelkit_checkbutton_new("", -1, false);
	// With -1 instead of 0 as second argument the empty button is 17 units wider: 24 instead of 7.
	EXPECT_FLOAT_EQ(led->natural_width, 24);
	nelkit_checkbutton_destroy(plain);
	nelkit_checkbutton_destroy(led);
}

TEST(WidgetScale, EnvironmentValuesSnapToTheOfferedSteps)
{
	const struct {
		const char* text;
		// 1.125 goes to 1.1, which is 0.025 away, and not to 1.25. Values outside the offered
		// range go to its ends, 1.0 and 2.0, and text that is no number gives 1.0.
		float scale;
	} table[] = {{"1.125", 1.1f}, {"1.3", 1.25f}, {"3", 2.0f}, {"0.5", 1.0f}, {"x", 1.0f}, {"1.6", 1.5f}};
	for (auto& t : table)
		EXPECT_FLOAT_EQ(nelkit_snap_scale(t.text), t.scale) << t.text;
	// Null is what getenv returns for a variable that is not set, so it has to mean the plain
	// scale.
	EXPECT_FLOAT_EQ(nelkit_snap_scale(nullptr), 1.0f);
}

TEST(RedrawRing, HoldsAtMost47Entries)
{
	nelkit_redraw_ring ring;
	nelkit_redraw_request r{nullptr, 1, 2, 3, 4};
	int pushed = 0;
	// The limit of 100 ends the loop even if the ring never reports that it is full.
	while (ring.push(r) && pushed < 100)
		++pushed;
	EXPECT_EQ(pushed, 47);
	EXPECT_EQ(ring.pending(), 47u);
	nelkit_redraw_request out;
	ASSERT_TRUE(ring.pop(&out));
	EXPECT_EQ(out.width, 3);
	// One pop makes room for exactly one entry, so the second push fails again.
	EXPECT_TRUE(ring.push(r));
	EXPECT_FALSE(ring.push(r));
}

// The analysis displays' layers: the plot is added onto the grid, both moved
// by the offset, and nothing outside the exposed area changes.
TEST(PaintLayers, AddsThePlotOntoTheGridInsideTheExposedAreaOnly)
{
	// Makes an opaque 20 x 20 surface of one colour, which the caller has to destroy.
	auto solid = [](double r, double g, double b) {
		cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 20, 20);
		cairo_t* c = cairo_create(s);
		cairo_set_source_rgba(c, r, g, b, 1);
		cairo_paint(c);
		cairo_destroy(c);
		return s;
	};
	cairo_surface_t* grid = solid(0.5, 0, 0);
	cairo_surface_t* plot = solid(0, 0.25, 0);
	cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 40);
	cairo_t* cr = cairo_create(target);
	cairo_set_source_rgba(cr, 0, 0, 1, 1);
	cairo_paint(cr);
	// The area covers pixels 0 to 14 and the layers start at 5, so only pixels 5 to 14 may change
	// in each direction.
	const nelkit_rect area = {0, 0, 15, 15};
	nelkit_paint_layers(cr, &area, 5, 5, grid, plot);
	cairo_set_source_rgba(cr, 1, 1, 1, 1);
	cairo_rectangle(cr, 0, 0, 1, 1);   // the operator is set back: this paints over
	cairo_fill(cr);
	cairo_destroy(cr);
	// Cairo may still hold drawing back, so the surface is flushed before its memory is read
	// directly.
	cairo_surface_flush(target);
	const unsigned char* data = cairo_image_surface_get_data(target);
	const int stride = cairo_image_surface_get_stride(target);
	auto at = [&](int x, int y) { return *(const uint32_t*)(data + y * stride + x * 4) & 0xffffff; };
	// 0.5 red from the grid and 0.25 green from the plot become 0x80 and 0x40. The blue background
	// is gone, so the grid covers it and only the plot is added.
	EXPECT_EQ(at(10, 10), 0x804000u) << "grid and plot";
	EXPECT_EQ(at(14, 5), 0x804000u) << "the edge of the exposed area";
	EXPECT_EQ(at(2, 2), 0x0000ffu) << "left of the offset";
	EXPECT_EQ(at(20, 20), 0x0000ffu) << "inside the layers, outside the exposed area";
	EXPECT_EQ(at(0, 0), 0xffffffu);
	for (cairo_surface_t* s : {grid, plot, target})
		cairo_surface_destroy(s);
}

// The hue wheel of the analysis displays' colours, between the levels p and q.
TEST(HueChannels, PrimariesMixesAndWrapping)
{
	const struct {
		float h;
		double r, g, b;
	} cases[] = {{0, 1, 0, 0},       {1.f / 3, 0, 1, 0},   {2.f / 3, 0, 0, 1}, {1.f / 12, 1, .5, 0},
	             {.5f, 0, 1, 1},      {-.5f, 0, 1, 1},      {1, 1, 0, 0},       {.75f, .5, 0, 1}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.h);
		double rgb[3];
		nelkit_hue_channels(c.h, 0, 1, rgb);
		EXPECT_NEAR(rgb[0], c.r, 1e-5);
		EXPECT_NEAR(rgb[1], c.g, 1e-5);
		EXPECT_NEAR(rgb[2], c.b, 1e-5);
	}
	// the levels scale the channels: p at the bottom, q at the top
	double rgb[3];
	nelkit_hue_channels(0, .2f, .6f, rgb);
	EXPECT_NEAR(rgb[0], .6, 1e-6);
	EXPECT_NEAR(rgb[1], .2, 1e-6);
	EXPECT_NEAR(rgb[2], .2, 1e-6);
}

TEST(DrawingArea, CarriesItsCallbacksAndColoursAreSetTogether)
{
	int self = 0;
	auto expose = [](nelkit_widget*, cairo_t*, const nelkit_rect*) { return true; };
	auto request = [](nelkit_widget*, int* w, int* h) { *w = *h = 3; };
	nelkit_widget* w = nelkit_drawing_area_new(&self, "a drawing area that is long", expose, request, nullptr);
	EXPECT_EQ(w->self, &self);
	// The cast turns the lambda into the same function pointer that was passed in, so the two can
	// be compared.
	EXPECT_EQ(w->expose, (nelkit_expose_fn)expose);
	EXPECT_EQ(w->size_request, (nelkit_size_fn)request);
	EXPECT_EQ(w->size_allocate, nullptr);
	// A long name is cut to fit the fixed array, with the last byte kept for the terminating zero.
	EXPECT_EQ(std::string(w->name), std::string("a drawing area that is long").substr(0, sizeof w->name - 1));
	nelkit_widget_destroy(w);

	nelkit_checkbutton* b = nelkit_checkbutton_new("x", -1, false);
	// All values but the two alphas differ from channel to channel, so mixed-up channels or
	// swapped states would be noticed. They are compared exactly, since they are stored and not
	// calculated.
	const float on[4] = {.1f, .2f, .3f, 1}, off[4] = {.4f, .5f, .6f, .7f};
	nelkit_checkbutton_set_colours(b, on, off);
	for (int i = 0; i < 4; ++i) {
		EXPECT_EQ(b->c_on[i], on[i]);
		EXPECT_EQ(b->c_off[i], off[i]);
	}
	nelkit_checkbutton_destroy(b);
}

} // namespace
