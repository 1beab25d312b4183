/* Redraw cost of a canvas with many items when a small region is damaged.
 * Target: 10,000 items, damage touching about 100 of them, well within one
 * 60 Hz frame (16.7 ms). */
#include <benchmark/benchmark.h>

#include "canvas/canvas.h"
#include "canvas/container.h"
#include "canvas/lollipop.h"
#include "canvas/lollipop_group.h"
#include "canvas/rectangle.h"
#include "canvas/scroll_group.h"
#include "canvas/text.h"

using namespace VelmorCanvas;

namespace {

/* 100 rows x 100 columns of 20 x 10 rectangles in a scrolled group, as
 * regions on tracks would be; every tenth one has a text label. */
struct Scene {
	explicit Scene (bool scrolled = true) : canvas (1920, 1080)
	{
		canvas.set_background_color (0x202020ff);
		if (scrolled) {
			ScrollGroup* sg = new ScrollGroup (canvas.root (), ScrollGroup::ScrollSensitivity (ScrollGroup::ScrollsHorizontally | ScrollGroup::ScrollsVertically));
			canvas.add_scroller (*sg);
			group = sg;
		} else {
			group = new Container (canvas.root ());
		}
		for (int row = 0; row < 100; ++row) {
			Container* track = new Container (group, Duple (0, row * 10));
			for (int col = 0; col < 100; ++col) {
				Rectangle* r = new Rectangle (track, Rect (col * 20, 0, col * 20 + 19, 9));
				r->set_fill_color (0x4080c0ff + (uint32_t) ((row * 7 + col) & 0x3f) * 0x010000);
				r->set_outline_color (0x000000ff);
				rects.push_back (r);
			}
		}
		canvas.render_all ();
	}

	ImageCanvas canvas;
	Container* group;
	std::vector<Rectangle*> rects;
};

} // namespace

/* Damage a 200 x 100 pixel area (10 x 10 = 100 items) and redraw it. */
static void
redraw_damage (benchmark::State& state, bool scrolled)
{
	Scene scene (scrolled);
	uint64_t drawn = 0;
	for (auto _ : state) {
		scene.canvas.request_redraw (Rect (400, 300, 600, 400));
		scene.canvas.render_damage ();
		drawn = scene.canvas.items_rendered;
	}
	state.counters["items_drawn"] = (double) drawn;
}

static void
BM_RedrawDamage100Of10000 (benchmark::State& state)
{
	redraw_damage (state, true);
}
BENCHMARK (BM_RedrawDamage100Of10000)->Unit (benchmark::kMicrosecond);

/* The same without a scroll group around the items. */
static void
BM_RedrawDamage100Of10000Unscrolled (benchmark::State& state)
{
	redraw_damage (state, false);
}
BENCHMARK (BM_RedrawDamage100Of10000Unscrolled)->Unit (benchmark::kMicrosecond);

/* A change to one item (colour) and its redraw. */
static void
BM_ChangeOneItemAndRedraw (benchmark::State& state)
{
	Scene scene;
	size_t i = 0;
	for (auto _ : state) {
		Rectangle* r = scene.rects[(i * 7919) % scene.rects.size ()];
		r->set_fill_color (((uint32_t) (i & 0xffffff) << 8) | 0xff);
		scene.canvas.render_damage ();
		++i;
	}
}
BENCHMARK (BM_ChangeOneItemAndRedraw)->Unit (benchmark::kMicrosecond);

/* Moving an item (both old and new place are damaged). */
static void
BM_MoveOneItemAndRedraw (benchmark::State& state)
{
	Scene scene;
	Rectangle* r = scene.rects[5050];
	double x = 0;
	for (auto _ : state) {
		x = (x > 100) ? 0 : x + 1;
		r->set_position (Duple (x, 0));
		scene.canvas.render_damage ();
	}
}
BENCHMARK (BM_MoveOneItemAndRedraw)->Unit (benchmark::kMicrosecond);

/* Finding the item under the pointer. */
static void
BM_PickItemAtPoint (benchmark::State& state)
{
	Scene scene;
	int k = 0;
	for (auto _ : state) {
		Item* i = scene.canvas.item_at_window_point (Duple (5 + (k % 1900), 3 + (k % 990)));
		benchmark::DoNotOptimize (i);
		++k;
	}
}
BENCHMARK (BM_PickItemAtPoint)->Unit (benchmark::kMicrosecond);

/* Full redraw of the visible canvas for comparison. */
static void
BM_FullRedraw (benchmark::State& state)
{
	Scene scene;
	for (auto _ : state) {
		scene.canvas.render_all ();
	}
}
BENCHMARK (BM_FullRedraw)->Unit (benchmark::kMillisecond);

/* A velocity lane of 20,000 lollipops over 1,200 pixels (a whole dense
 * region on the screen), drawn whole: the heads are stamped pictures of a
 * few dozen kinds, crowded many to a pixel. */
static void
BM_LollipopLane20000 (benchmark::State& state)
{
	ImageCanvas canvas (1200, 200);
	canvas.set_background_color (0x202020ff);
	LollipopGroup* group = new LollipopGroup (canvas.root ());
	for (int i = 0; i < 20000; ++i) {
		Lollipop* l = new Lollipop (group);
		const double top = 10 + (i * 37) % 170;
		l->set (Duple (i * 0.06, top), 190 - top, 4);
		l->set_fill (true);
		l->set_fill_color (0x4080c0ff + (uint32_t) ((i * 13) & 0x1f) * 0x040000);
		l->set_outline_color (0x000000ff);
	}
	canvas.render_all ();
	for (auto _ : state) {
		canvas.render_all ();
	}
	state.counters["head_pictures"] = group->n_head_pictures ();
}
BENCHMARK (BM_LollipopLane20000)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN ();
