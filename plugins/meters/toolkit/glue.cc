// LV2 GUI glue of the meter GUIs: instantiation, the window and its OpenGL
// canvas, idle, pointer dispatch, relayout and clean-up.
//
// Everything runs on the host's GUI thread: window events are processed and
// the canvas drawn from the LV2 idle call. The external-UI show and hide
// entry points only leave a request (an atomic) that the next idle or run
// call carries out, so no window or widget is ever touched from two threads.
#include "toolkit/nelkit.h"
#include "view/plugin_view.h"
#include "common/uri_base.h"

// glext.h declares the function prototypes only if this is defined before it is included.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define NELKIT_EXTUI_HOST "http://kxstudio.sf.net/ns/lv2ext/external-ui#Host"
#define NELKIT_UI_EXTERNAL "http://lv2plug.in/ns/extensions/ui#external"
#define NELKIT_TRANSIENT_WINDOW_ID "http://kxstudio.sf.net/ns/lv2ext/props#TransientWindowId"

namespace {

// Laid over memory the host supplies through its feature data, so the order and types of the
// fields must stay as they are.
struct ExternalUiHost {
	void (*ui_closed)(LV2UI_Controller controller);
	const char* plugin_human_id;
};

// Works once nelkit_gui_instantiate has stored the gui as the view's handle, which it does before
// registering any callback.
nelkit_gui* gui_of(PluginView* view) { return (nelkit_gui*)plugin_view_get_handle(view); }

void gl_setup(nelkit_gui* gui);

// Rebuilds texture, pixel buffer, cairo surface and context for the current size. With a view it
// issues GL calls, so the view's context has to be current. If it fails, cr and texture_data are
// null, which draw_canvas and upload take as nothing to do.
void reallocate_canvas(nelkit_gui* gui)
{
	gui->canvas_resized = false;
	if (gui->cr) {
		cairo_destroy(gui->cr);
		gui->cr = nullptr;
		free(gui->texture_data);
		gui->texture_data = nullptr;
	}
	const float v = gui->view ? plugin_view_backing_scale(gui->view) : 1.f;
	// Sizes are logical, the canvas is in device pixels: 300 at a backing scale of 2 gives 600.
	// The minimum of 1 keeps the allocation from being empty.
	const int W = std::max(1, (int)(v * gui->width)), H = std::max(1, (int)(v * gui->height));
	gui->canvas_w = W;
	gui->canvas_h = H;
	if (gui->gl_initialized || gui->view) {
		glViewport(0, 0, W, H);
		glMatrixMode(GL_PROJECTION);
		glLoadIdentity();
		glOrtho(-1, 1, -1, 1, -1, 1);
		glClear(GL_COLOR_BUFFER_BIT);
		if (gui->texture_id)
			glDeleteTextures(1, &gui->texture_id);
		glGenTextures(1, &gui->texture_id);
		glBindTexture(GL_TEXTURE_RECTANGLE_ARB, gui->texture_id);
		// Only storage is allocated here; the content follows with the first upload, for which the
		// whole canvas is marked dirty below.
		glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA8, W, H, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
		glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
		// One texel per pixel unless the canvas is shown scaled (fit_viewport).
		glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
		glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	}
	if (gui->surface) {
		cairo_surface_destroy(gui->surface);
		gui->surface = nullptr;
	}
	// The cast makes the product size_t from the first factor on, so large canvases don't overflow
	// int.
	gui->texture_data = (unsigned char*)calloc((size_t)W * H * 4, 1);
	if (!gui->texture_data) {
		fprintf(stderr, "nelkit: opengl surface out of memory.\n");
		return;
	}
	// Cairo doesn't copy the buffer but draws straight into texture_data, which upload then reads.
	// The buffer has to live as long as drawing goes on.
	gui->surface = cairo_image_surface_create_for_data(gui->texture_data, CAIRO_FORMAT_ARGB32, W, H, W * 4);
	if (cairo_surface_status(gui->surface) != CAIRO_STATUS_SUCCESS) {
		free(gui->texture_data);
		gui->texture_data = nullptr;
		cairo_surface_destroy(gui->surface);
		gui->surface = nullptr;
		fprintf(stderr, "nelkit: failed to create cairo surface\n");
		return;
	}
	gui->cr = cairo_create(gui->surface);
	if (cairo_status(gui->cr) != CAIRO_STATUS_SUCCESS) {
		free(gui->texture_data);
		gui->texture_data = nullptr;
		cairo_destroy(gui->cr);
		gui->cr = nullptr;
		fprintf(stderr, "nelkit: cannot create cairo context\n");
		return;
	}
	cairo_save(gui->cr);
	// SOURCE writes the alpha as well, so the canvas starts opaque. upload relies on that when it
	// turns blending off.
	cairo_set_operator(gui->cr, CAIRO_OPERATOR_SOURCE);
	cairo_set_source_rgba(gui->cr, 0, 0, 0, 1);
	cairo_paint(gui->cr);
	cairo_restore(gui->cr);
	gui->dirty_x = gui->dirty_y = 0;
	gui->dirty_w = W;
	gui->dirty_h = H;
}

// Needs a current GL context. It is reached from reshape_cb or nelkit_gl_display, whichever comes
// first, and gl_initialized keeps the other from repeating it.
void gl_setup(nelkit_gui* gui)
{
	glClearColor(0, 0, 0, 0);
	glDisable(GL_DEPTH_TEST);
	glEnable(GL_BLEND);
	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	glEnable(GL_TEXTURE_RECTANGLE_ARB);
	reallocate_canvas(gui);
	gui->gl_initialized = true;
}

void queue_full(nelkit_gui* gui)
{
	// The area is in logical units and replaces any smaller one waiting. Without a view there is
	// no redisplay to post, so the root is flagged instead.
	gui->expose_area = {0, 0, (double)gui->width, (double)gui->height};
	if (gui->view)
		plugin_view_post_redisplay(gui->view);
	else if (gui->root)
		gui->root->redraw_pending = true;
}

// Widens the part of the canvas the next upload must send.
void mark_dirty(nelkit_gui* gui, double x, double y, double w, double h)
{
	const float v = gui->view ? plugin_view_backing_scale(gui->view) : 1.f;
	// The start is rounded down and the end up, so partly covered pixels are included: at scale
	// 1.5, x 3 with width 3 covers 4.5 to 9 and marks 4 to 9.
	const int x0 = std::max(0, (int)std::floor(x * v)), y0 = std::max(0, (int)std::floor(y * v));
	const int x1 = std::min(gui->canvas_w, (int)std::ceil((x + w) * v)), y1 = std::min(gui->canvas_h, (int)std::ceil((y + h) * v));
	if (x1 <= x0 || y1 <= y0)
		return;
	// An empty rectangle means that nothing waits. Merging with it would pull its stale position
	// into the result.
	if (gui->dirty_w <= 0 || gui->dirty_h <= 0) {
		gui->dirty_x = x0;
		gui->dirty_y = y0;
		gui->dirty_w = x1 - x0;
		gui->dirty_h = y1 - y0;
		return;
	}
	// One bounding box is kept, not a list: strips at 0 to 10 and 90 to 100 make the upload send 0
	// to 100.
	const int nx0 = std::min(gui->dirty_x, x0), ny0 = std::min(gui->dirty_y, y0);
	const int nx1 = std::max(gui->dirty_x + gui->dirty_w, x1), ny1 = std::max(gui->dirty_y + gui->dirty_h, y1);
	gui->dirty_x = nx0;
	gui->dirty_y = ny0;
	gui->dirty_w = nx1 - nx0;
	gui->dirty_h = ny1 - ny0;
}

// r is in the widget's own coordinates, tx and ty give its place on the canvas. Scaling comes
// before translating so that the offset is scaled too. The widget must have an expose handler, as
// it isn't tested here.
void expose_widget(nelkit_gui* gui, nelkit_widget* w, double tx, double ty, const nelkit_rect& r)
{
	mark_dirty(gui, tx + r.x, ty + r.y, r.width, r.height);
	const float v = gui->view ? plugin_view_backing_scale(gui->view) : 1.f;
	cairo_save(gui->cr);
	cairo_scale(gui->cr, v, v);
	cairo_translate(gui->cr, tx, ty);
	w->expose(w, gui->cr, &r);
	cairo_restore(gui->cr);
}

void draw_canvas(nelkit_gui* gui)
{
	if (!gui->cr)
		return;
	nelkit_widget* root = gui->root;
	bool drawn = false;
	// The gui's own overlay takes precedence over the one of the unit.
	auto overlay = gui->overlay ? gui->overlay : gui->unit->overlay;
	if (overlay) {
		// With an overlay the whole tree is drawn below it in every frame, so single requests are
		// covered and can be dropped.
		gui->redraw_ring->clear();
		root->resized = true;
		const nelkit_rect all{0, 0, (double)gui->width, (double)gui->height};
		expose_widget(gui, root, 0, 0, all);
		const float v = gui->view ? plugin_view_backing_scale(gui->view) : 1.f;
		cairo_save(gui->cr);
		cairo_scale(gui->cr, v, v);
		overlay(root, gui->cr, &all);
		cairo_restore(gui->cr);
		mark_dirty(gui, 0, 0, gui->width, gui->height);
		gui->expose_area = {};
		drawn = true;
	} else {
		// The frame's requests at once (the ring holds at most 48): one that
		// a later request of the same widget covers is left to that one,
		// as is one inside the rectangle drawn just before.
		nelkit_redraw_request reqs[48];
		size_t n = 0;
		// All requests are taken out before any drawing starts, so one that an expose handler adds
		// stays in the ring for the next frame.
		const size_t pending = std::min<size_t>(48, gui->redraw_ring->pending());
		while (n < pending && gui->redraw_ring->pop(&reqs[n]))
			++n;
		// Shared edges count as covered, so two identical rectangles cover each other and the
		// later one is drawn.
		auto covers = [](const nelkit_redraw_request& a, const nelkit_redraw_request& b) {
			return a.x <= b.x && a.y <= b.y && a.x + a.width >= b.x + b.width && a.y + a.height >= b.y + b.height;
		};
		bool have_last = false;
		nelkit_rect last;
		for (size_t i = 0; i < n; ++i) {
			const nelkit_redraw_request& req = reqs[i];
			bool later = false;
			for (size_t j = i + 1; j < n && !later; ++j)
				later = reqs[j].widget == req.widget && covers(reqs[j], req);
			if (later)
				continue;
			// Requests are relative to their widget. Canvas coordinates are needed here to compare
			// rectangles of different widgets.
			const nelkit_rect abs{req.widget->trel.x + req.x, req.widget->trel.y + req.y, req.width, req.height};
			if (have_last && abs.x >= last.x && abs.y >= last.y && abs.x + abs.width <= last.x + last.width &&
			    abs.y + abs.height <= last.y + last.height)
				continue;
			// The whole-tree exposure below draws this one anyway.
			const nelkit_rect& e = gui->expose_area;
			if (e.width > 0 && e.height > 0 && abs.x >= e.x && abs.y >= e.y && abs.x + abs.width <= e.x + e.width &&
			    abs.y + abs.height <= e.y + e.height)
				continue;
			if (!req.widget->expose)
				continue;
			expose_widget(gui, req.widget, req.widget->trel.x, req.widget->trel.y,
			              {req.x, req.y, req.width, req.height});
			last = abs;
			have_last = true;
			drawn = true;
		}
		nelkit_rect e = gui->expose_area;
		if (e.width != 0 && e.height != 0) {
			// Cleared before drawing, so an area that an expose handler queues meanwhile survives
			// for the next frame.
			gui->expose_area = {};
			const nelkit_rect& ra = root->area;
			nelkit_rect c;
			c.x = std::max(e.x - ra.x, 0.0);
			c.y = std::max(e.y - ra.y, 0.0);
			// Cuts the area to the root: with a root 100 wide at 0 and an area from 80 to 120, the
			// width is 100 - 80 = 20.
			c.width = std::min(e.x + e.width, ra.x + ra.width) - std::max(e.x, ra.x);
			c.height = std::min(e.y + e.height, ra.y + ra.height) - std::max(e.y, ra.y);
			if (c.width < 0 || c.height < 0) {
				fprintf(stderr, " !!! EMPTY AREA\n");
			} else if (e.x > ra.x + ra.width || e.y > ra.y + ra.height || e.x < ra.x || e.y < ra.y) {
				fprintf(stderr, " !!! OUTSIDE DRAW %.1fx%.1f %.1f+%.1f %.1fx%.1f\n", e.x, e.y, ra.x, ra.y, ra.width,
				        ra.height);
			} else {
				expose_widget(gui, root, 0, 0, c);
				drawn = true;
			}
		}
	}
	if (drawn) {
		cairo_surface_mark_dirty(gui->surface);
		++gui->frames_drawn;
	}
	// Upload reads the pixels directly from memory, so cairo has to finish any pending drawing
	// first.
	cairo_surface_flush(gui->surface);
}

void upload(nelkit_gui* gui)
{
	if (!gui->texture_data)
		return;
	const int W = gui->canvas_w, H = gui->canvas_h;
	glMatrixMode(GL_MODELVIEW);
	glLoadIdentity();
	// The quad covers the whole window unless the canvas is letterboxed.
	if (gui->xoff || gui->yoff)
		glClear(GL_COLOR_BUFFER_BIT);
	glEnable(GL_TEXTURE_RECTANGLE_ARB);
	glBindTexture(GL_TEXTURE_RECTANGLE_ARB, gui->texture_id);
	// Only the part of the canvas drawn since the last upload travels; the
	// texture keeps the rest.
	if (gui->dirty_w > 0 && gui->dirty_h > 0) {
		// These settings let GL pick the dirty rectangle out of the full buffer while the pointer
		// stays at its start. With a canvas 200 wide, x 10 and y 5 begin at pixel 5 * 200 + 10 =
		// 1010. They are context state, hence the reset afterwards.
		glPixelStorei(GL_UNPACK_ROW_LENGTH, W);
		glPixelStorei(GL_UNPACK_SKIP_PIXELS, gui->dirty_x);
		glPixelStorei(GL_UNPACK_SKIP_ROWS, gui->dirty_y);
		// This format and type pair matches cairo's ARGB32, which stores each pixel as one
		// native-endian 32-bit word, so no conversion is needed.
		glTexSubImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, gui->dirty_x, gui->dirty_y, gui->dirty_w, gui->dirty_h, GL_BGRA,
		                GL_UNSIGNED_INT_8_8_8_8_REV, gui->texture_data);
		glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
		glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
		glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
		// Emptied only once the pixels have been sent, so drawing that isn't followed by an upload
		// stays marked.
		gui->dirty_w = gui->dirty_h = 0;
	}
	// The canvas is opaque: no blending needed for the one quad.
	glDisable(GL_BLEND);
	glBegin(GL_QUADS);
	// Rectangle textures are addressed in pixels, not from 0 to 1. Cairo's first row is the top
	// one while GL's y grows upwards, so the bottom corners take H.
	glTexCoord2f(0, (float)H);
	glVertex2f(-1, -1);
	glTexCoord2f((float)W, (float)H);
	glVertex2f(1, -1);
	glTexCoord2f((float)W, 0);
	glVertex2f(1, 1);
	glTexCoord2f(0, 0);
	glVertex2f(-1, 1);
	glEnd();
	glDisable(GL_TEXTURE_RECTANGLE_ARB);
}

void fit_viewport(nelkit_gui* gui, int Ww, int Wh)
{
	const float v = plugin_view_backing_scale(gui->view);
	// At natural size texels and pixels match and nearest keeps them sharp; a scaled canvas is
	// interpolated.
	const GLint filter = (gui->width == Ww && gui->height == Wh) ? GL_NEAREST : GL_LINEAR;
	if (gui->texture_id) {
		glBindTexture(GL_TEXTURE_RECTANGLE_ARB, gui->texture_id);
		glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, filter);
		glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, filter);
	}
	if (gui->width == Ww && gui->height == Wh) {
		gui->xoff = gui->yoff = 0;
		gui->xyscale = 1;
		glViewport(0, 0, (int)(v * Ww), (int)(v * Wh));
	} else {
		// Fits the canvas into the window without distortion. A canvas of 200x100 in a window of
		// 400x400 is limited by the width: xyscale is 200 / 400 = .5, it is shown at 400x200, and
		// yoff is 100.
		if ((double)Ww / Wh > (double)gui->width / gui->height)
			gui->xyscale = (float)gui->height / Wh;
		else
			gui->xyscale = (float)gui->width / Ww;
		// xyscale leads from window to canvas, as to_content needs it, so showing the canvas takes
		// its inverse.
		const double k = 1.0 / gui->xyscale;
		gui->xoff = (int)((Ww - gui->width * k) / 2);
		gui->yoff = (int)((Wh - gui->height * k) / 2);
		glViewport((int)(v * gui->xoff), (int)(v * gui->yoff), (int)(v * gui->width * k), (int)(v * gui->height * k));
	}
	glMatrixMode(GL_PROJECTION);
	glLoadIdentity();
	glOrtho(-1, 1, -1, 1, -1, 1);
}

void reshape_cb(PluginView* view, int w, int h)
{
	nelkit_gui* gui = gui_of(view);
	if (!gui->gl_initialized)
		gl_setup(gui);
	nelkit_gl_reshape(gui, w, h);
}

void resize_query_cb(PluginView* view, int* w, int* h, int* set_hints)
{
	nelkit_gui* gui = gui_of(view);
	// The answer is the gui's size, whatever the view proposed. The flag makes nelkit_gl_reshape
	// rebuild the canvas even if it takes the fit_canvas path.
	if (*w != gui->width || *h != gui->height)
		gui->canvas_resized = true;
	*w = gui->width;
	*h = gui->height;
	if (gui->resize_toplevel)
		*set_hints = 0;
	if (gui->resize && !gui->extui_host) {
		// With the unit's fit_canvas the host is told at once; otherwise the call waits for
		// idle_turn. The external UI has a window of its own, so no host resize takes place.
		if (gui->unit->fit_canvas) {
			gui->resize->ui_resize(gui->resize->handle, gui->width, gui->height);
		} else {
			gui->resize_pending = true;
		}
	}
}

void enter_leave_cb(PluginView* view, bool entered)
{
	nelkit_gui* gui = gui_of(view);
	nelkit_widget* r = gui->root;
	if (entered && r->enter)
		r->enter(r);
	else if (!entered && r->leave)
		r->leave(r);
}

// Sets a flag only; extui_run acts on it after the view's event processing has returned.
void close_cb(PluginView* view) { gui_of(view)->close_requested = true; }

// Undoes the placing done by fit_viewport. With xyscale .5 and yoff 100, the window point 200,150
// becomes 100,25 on the canvas.
void to_content(nelkit_gui* gui, int x, int y, int* cx, int* cy)
{
	*cx = (int)((x - gui->xoff) * gui->xyscale);
	*cy = (int)((y - gui->yoff) * gui->xyscale);
}

nelkit_event event_for(nelkit_gui* gui, nelkit_widget* target, int cx, int cy, int button, int direction)
{
	nelkit_event ev;
	ev.x = cx;
	ev.y = cy;
	// Each area is relative to the parent, so subtracting them all the way up gives coordinates
	// inside the target. With the root at 0, a box at 20 and a dial at 5 inside it, canvas x 40
	// becomes 15. The walk ends at the root, which is its own parent.
	for (nelkit_widget* p = target;; p = p->parent) {
		ev.x = (int)(ev.x - p->area.x);
		ev.y = (int)(ev.y - p->area.y);
		if (p->parent == p || !p->parent)
			break;
	}
	ev.state = gui->view ? plugin_view_modifiers(gui->view) : 0;
	ev.button = button;
	ev.direction = direction;
	return ev;
}

void process_show_requests(nelkit_gui* gui)
{
	// Taking and clearing the request in one atomic step means it is carried out once, and one
	// stored right afterwards isn't lost. Of several requests between two turns the last one
	// counts.
	const int req = gui->show_request.exchange(0);
	if (req > 0) {
		// Showing opens the window before telling the unit; hiding runs in the reverse order, so
		// the unit is told while the window is still up.
		plugin_view_show(gui->view);
		if (gui->unit->show)
			gui->unit->show(gui->ui);
	} else if (req < 0) {
		if (gui->unit->hide)
			gui->unit->hide(gui->ui);
		plugin_view_hide(gui->view);
	}
}

// One turn of the GUI's idle work, from the host's idle call or the
// external UI's run: show and hide requests, the window's events, a redraw
// until GL is up, and a resize the host is still to be told of.
void idle_turn(nelkit_gui* gui)
{
	process_show_requests(gui);
	plugin_view_process_events(gui->view);
	if (!gui->gl_initialized)
		plugin_view_post_redisplay(gui->view);
	if (gui->resize_pending && gui->resize) {
		gui->resize->ui_resize(gui->resize->handle, gui->width, gui->height);
		gui->resize_pending = false;
	}
}

void extui_run(nelkit_gui::extui_widget_rec* w)
{
	nelkit_gui* gui = w->gui;
	idle_turn(gui);
	if (gui->close_requested && gui->close_ui) {
		gui->close_requested = false;
		// The hide is carried out at once rather than on the next turn, so unit and window are
		// down before the host hears of it. ui_closed comes last, and nothing here uses the gui
		// after it.
		gui->show_request = -1;
		process_show_requests(gui);
		gui->close_ui(gui->controller);
	}
}
void extui_show(nelkit_gui::extui_widget_rec* w) { w->gui->show_request = 1; }
void extui_hide(nelkit_gui::extui_widget_rec* w) { w->gui->show_request = -1; }

} // namespace

// Turns free text into one of the fixed scales: 1.6 gives 1.5 and 3 gives 2. Null gives 1, and so
// does text that isn't a number, since atof returns 0 and 1 is the nearest step.
float nelkit_snap_scale(const char* text)
{
	static const double steps[] = {1.0, 1.1, 1.15, 1.2, 1.25, 1.5, 1.75, 2.0};
	if (!text)
		return 1.f;
	const double v = atof(text);
	double best = steps[0], bd = std::fabs(v - steps[0]);
	for (double s : steps) {
		// Only a strictly nearer step wins: a tie goes to the smaller scale.
		const double d = std::fabs(v - s);
		// The margin keeps rounding noise from deciding a tie: 1.05 lies midway between 1 and 1.1
		// and stays at 1.
		if (d < bd - 1e-9) {
			bd = d;
			best = s;
		}
	}
	return (float)best;
}

void nelkit_toplevel_relayout(nelkit_gui* gui, bool grow_window, bool keep_window)
{
	nelkit_widget* root = gui->root;
	const int old_w = gui->width, old_h = gui->height;
	// The scale has to reach the children before sizes are requested, because a widget such as the
	// dial multiplies its size by its own widget_scale.
	nelkit_widget_set_scale_recursive(root, root->widget_scale);
	int rw = 0, rh = 0;
	root->size_request(root, &rw, &rh);
	bool unchanged;
	// There are three ways to settle the size: a root with size_limit adjusts the current one,
	// grow_window takes the requested one, and otherwise the window stays and the canvas grows at
	// least to the request. keep_window rules out the first.
	if (!keep_window && root->size_limit) {
		root->size_limit(root, &gui->width, &gui->height);
		unchanged = gui->width == old_w && gui->height == old_h;
	} else if (grow_window) {
		unchanged = rw == old_w && rh == old_h;
		gui->width = rw;
		gui->height = rh;
	} else {
		if ((rw != gui->width || rh != gui->height) && gui->view)
			plugin_view_update_constraints(gui->view, rw, rh, false);
		// A window smaller than the request (a host that would not grow):
		// the request has reset the children's places, so the layout is
		// done at the requested size and the canvas is shown scaled down.
		gui->width = std::max(gui->width, rw);
		gui->height = std::max(gui->height, rh);
		unchanged = true;
	}
	if (root->size_allocate)
		root->size_allocate(root, gui->width, gui->height);
	nelkit_widget_update_positions(root, true);
	// With keep_window only the layout is done; redrawing is left to the caller.
	if (keep_window)
		return;
	if (unchanged || !grow_window) {
		queue_full(gui);
	} else if (gui->view) {
		// While this is set nelkit_gl_display draws nothing. nelkit_gl_reshape clears it once the
		// window has its new size.
		gui->resize_in_progress = true;
		plugin_view_post_resize(gui->view);
	}
}

void nelkit_gl_reshape(nelkit_gui* gui, int Ww, int Wh)
{
	gui->resize_in_progress = gui->resize_toplevel = false;
	if (gui->unit->fit_canvas || gui->fit_canvas) {
		// The canvas keeps its natural size and is shown scaled. That size
		// may have changed with the window staying as it was (widgets shown
		// or hidden inside a host that keeps its size).
		const float v = gui->view ? plugin_view_backing_scale(gui->view) : 1.f;
		// This is the same formula reallocate_canvas uses for canvas_w and canvas_h. If the two
		// differed, the canvas would be rebuilt on every reshape.
		const bool natural = gui->canvas_w == std::max(1, (int)(v * gui->width)) &&
		                     gui->canvas_h == std::max(1, (int)(v * gui->height));
		if (gui->canvas_resized || !gui->cr || !natural)
			reallocate_canvas(gui);
		nelkit_widget_update_positions(gui->root, true);
		if (gui->view)
			fit_viewport(gui, Ww, Wh);
		queue_full(gui);
		return;
	}
	gui->xoff = gui->yoff = 0;
	gui->xyscale = 1;
	gui->width = Ww;
	gui->height = Wh;
	// The window size goes in as a proposal. Without a size_limit, a window of 100x50 and a
	// request of 120x60 give a canvas of 120x60, which fit_viewport below then shows scaled down.
	nelkit_toplevel_relayout(gui, false, false);
	gui->width = (int)gui->root->area.width;
	gui->height = (int)gui->root->area.height;
	// If the layout leaves the root without an extent, its requested size is used, so the canvas
	// and the ratio in fit_viewport get real dimensions.
	if (gui->width <= 0 || gui->height <= 0) {
		int rw = 0, rh = 0;
		gui->root->size_request(gui->root, &rw, &rh);
		gui->width = rw;
		gui->height = rh;
	}
	reallocate_canvas(gui);
	if (gui->canvas_resized)
		reallocate_canvas(gui);
	nelkit_widget_update_positions(gui->root, true);
	if (gui->view)
		fit_viewport(gui, Ww, Wh);
	queue_full(gui);
}

void nelkit_gl_display(PluginView* view)
{
	nelkit_gui* gui = gui_of(view);
	if (!gui->gl_initialized) {
		gl_setup(gui);
		int w, h;
		plugin_view_get_size(view, &w, &h);
		nelkit_gl_reshape(gui, w, h);
	}
	nelkit_widget* root = gui->root;
	if (gui->requested_scale != root->widget_scale && !gui->unit->fit_canvas) {
		const float old = root->widget_scale;
		// The new scale is in place before the hook runs, and the hook runs before the layout, so
		// whatever it resizes is measured at the new scale.
		root->widget_scale = gui->requested_scale;
		if (gui->scale_hook)
			gui->scale_hook(root, gui->scale_hook_data, gui->requested_scale, old);
		nelkit_toplevel_relayout(gui, true, false);
		gui->width = (int)root->area.width;
		gui->height = (int)root->area.height;
		nelkit_toplevel_relayout(gui, true, false);
		// Set here as well because the second relayout may find the size unchanged and then
		// doesn't set it. Drawing has to wait for the reshape, as the canvas still has the old
		// size.
		gui->resize_in_progress = gui->resize_toplevel = true;
		plugin_view_post_resize(view);
	}
	if (gui->resize_in_progress || !gui->cr)
		return;
	if (gui->relayout_pending) {
		// Cleared first, so a relayout asked for during the reshape is kept for the next display.
		gui->relayout_pending = false;
		int w, h;
		plugin_view_get_size(view, &w, &h);
		nelkit_gl_reshape(gui, w, h);
	}
	draw_canvas(gui);
	upload(gui);
}

// Draws into the cairo canvas without any GL call. The dirty rectangle keeps what was drawn, so a
// later upload still sends it.
void nelkit_gui_draw_pending(nelkit_gui* gui) { draw_canvas(gui); }

void nelkit_gl_mouse(PluginView* view, int button, bool press, int x, int y)
{
	nelkit_gui* gui = gui_of(view);
	nelkit_widget* root = gui->root;
	int cx, cy;
	to_content(gui, x, y, &cx, &cy);
	if (press) {
		const nelkit_rect& a = root->area;
		if (cx >= a.x && cx <= a.x + a.width && cy >= a.y && cy <= a.y + a.height && root->mousedown) {
			nelkit_event ev = event_for(gui, root, cx, cy, button, 0);
			// The widget that mousedown returns becomes the focus and receives the motion and
			// release that follow; null means that no widget took the press.
			gui->mousefocus = root->mousedown(root, &ev);
		}
		return;
	}
	if (!root->mouseup)
		return;
	// A release goes to the widget that took the press even if the pointer has left it, with
	// coordinates relative to that widget. It decides by its return value whether it keeps the
	// focus; dial_mouseup returns null.
	nelkit_widget* target = (gui->mousefocus && gui->mousefocus->mouseup) ? gui->mousefocus : root;
	nelkit_event ev = event_for(gui, target, cx, cy, button, 0);
	gui->mousefocus = target->mouseup(target, &ev);
}

void nelkit_gl_motion(PluginView* view, int x, int y)
{
	nelkit_gui* gui = gui_of(view);
	nelkit_widget* root = gui->root;
	int cx, cy;
	to_content(gui, x, y, &cx, &cy);
	if (gui->mousefocus && gui->mousefocus->mousemove) {
		nelkit_event ev = event_for(gui, gui->mousefocus, cx, cy, -1, 0);
		gui->mousefocus = gui->mousefocus->mousemove(gui->mousefocus, &ev);
		// While a widget holds the pointer no hover changes are made, so dragging across others
		// doesn't highlight them. Once it lets go, the same event goes on to update the hover.
		if (gui->mousefocus)
			return;
	} else {
		if (root->mousemove) {
			nelkit_event ev = event_for(gui, root, cx, cy, -1, 0);
			root->mousemove(root, &ev);
		}
		if (gui->mousefocus)
			return;
	}
	nelkit_widget* target = nullptr;
	// Walks down to the childless widget under the pointer. A gap between children, or a root that
	// blocks events, leaves no target, and the widget hovered before is then left.
	if (!root->block_events) {
		nelkit_widget* w = root;
		double px = cx - root->area.x, py = cy - root->area.y;
		while (true) {
			if (w->children.empty()) {
				target = w;
				break;
			}
			nelkit_widget* next = nelkit_child_under(w, &px, &py);
			if (!next)
				break;
			w = next;
		}
	}
	// The old widget is left before the new one is entered, so two are not highlighted at once.
	if (gui->mousehover && gui->mousehover != target && gui->mousehover->leave)
		gui->mousehover->leave(gui->mousehover);
	if (target && target != gui->mousehover && target->enter)
		target->enter(target);
	// Only a widget with a leave handler is remembered. One with enter alone is entered again on
	// each motion, so such a handler has to tolerate repeats, as dial_enter does by testing
	// prelight.
	gui->mousehover = (target && target->leave) ? target : nullptr;
}

void nelkit_gl_scroll(PluginView* view, int x, int y, float dx, float dy)
{
	nelkit_gui* gui = gui_of(view);
	// Scrolling ends any pointer grab; dial_scroll likewise drops its drag.
	gui->mousefocus = nullptr;
	nelkit_widget* root = gui->root;
	if (!root->mousescroll)
		return;
	int cx, cy;
	to_content(gui, x, y, &cx, &cy);
	// One direction per event, with horizontal movement taking precedence. dial_scroll raises its
	// value for 1 and 4 and lowers it for 2 and 3; 0 means no movement.
	const int dir = dx < 0 ? 3 : dx > 0 ? 4 : dy < 0 ? 2 : dy > 0 ? 1 : 0;
	nelkit_event ev = event_for(gui, root, cx, cy, -1, dir);
	root->mousescroll(root, &ev);
}

LV2UI_Handle nelkit_gui_instantiate(const nelkit_unit* unit, const char* plugin_uri, LV2UI_Write_Function write,
                                    LV2UI_Controller controller, LV2UI_Widget* widget,
                                    const LV2_Feature* const* features)
{
	nelkit_gui* gui = new (std::nothrow) nelkit_gui;
	if (!gui) {
		fprintf(stderr, "nelkit: out of memory.\n");
		return nullptr;
	}
	gui->unit = unit;
	gui->write_function = write;
	gui->controller = controller;
	gui->ontop = true;
	gui->requested_scale = nelkit_snap_scale(getenv("ZY7_WIDGET_SCALE"));
	const LV2_URID_Map* map = nullptr;
	const LV2_Options_Option* options = nullptr;
	// The array ends with a null pointer and may itself be null. Features come in any order, so
	// what depends on two of them is worked out after the loop.
	for (int i = 0; features && features[i]; ++i) {
		const char* u = features[i]->URI;
		if (!strcmp(u, LV2_UI__parent))
			gui->parent = features[i]->data;
		else if (!strcmp(u, LV2_UI__resize))
			gui->resize = (const LV2UI_Resize*)features[i]->data;
		else if (!strcmp(u, LV2_URID__map))
			map = (const LV2_URID_Map*)features[i]->data;
		else if (!strcmp(u, LV2_OPTIONS__options))
			options = (const LV2_Options_Option*)features[i]->data;
		else if (!strcmp(u, NELKIT_EXTUI_HOST))
			gui->extui_host = features[i]->data;
		else if (!strcmp(u, NELKIT_UI_EXTERNAL) && !gui->extui_host)
			gui->extui_host = features[i]->data;
	}
	// The bundle declares an X11 GUI: a host that gives a parent window loaded
	// it as that and shows what is put in the parent, even when it offers the
	// external-UI feature beside it (as Carla does). The external form is for
	// a host that gives no parent.
	if (gui->parent)
		gui->extui_host = nullptr;
	if (map && options) {
		const LV2_URID atom_long = map->map(map->handle, LV2_ATOM__Long);
		const LV2_URID wid = map->map(map->handle, NELKIT_TRANSIENT_WINDOW_ID);
		// The list ends at key 0. Type and size are checked before the value is read as a 64-bit
		// integer, because the host supplies it as an untyped pointer.
		for (const LV2_Options_Option* o = options; o->key; ++o)
			if (o->key == wid && o->context == LV2_OPTIONS_INSTANCE && o->type == atom_long && o->value &&
			    o->size >= sizeof(int64_t))
				gui->transient_id = *(const int64_t*)o->value;
	}
	// A window that is transient for another need not stay on top by itself. ZY7_ON_TOP is read
	// afterwards and so overrides either choice.
	if (gui->transient_id)
		gui->ontop = false;
	if (const char* t = getenv("ZY7_ON_TOP"))
		gui->ontop = atoi(t) != 0;
	if (!gui->parent && !gui->extui_host) {
		fprintf(stderr, "error: No parent window provided.\n");
		delete gui;
		return nullptr;
	}
	// The ring exists before build runs, since build already receives the gui.
	gui->redraw_ring = new nelkit_redraw_ring;
	snprintf(gui->version_text, sizeof gui->version_text, "v0.9.30");
	nelkit_widget* root = nullptr;
	gui->ui = unit->build(gui, write, controller, &root, features, plugin_uri);
	// build has to deliver a handle and a root that can be drawn and measured, because the code
	// below calls expose and size_request without testing them. On failure everything made so far
	// is undone.
	if (!gui->ui || !root || !root->expose || !root->size_request) {
		if (gui->ui)
			unit->cleanup(gui->ui);
		delete gui->redraw_ring;
		delete gui;
		return nullptr;
	}
	gui->root = root;
	// The root is its own parent, which is where event_for ends its walk.
	root->parent = root;
	root->top = gui;
	nelkit_widget_set_scale_recursive(root, root->widget_scale);
	int w = 0, h = 0;
	root->size_request(root, &w, &h);
	gui->width = w;
	gui->height = h;
	if (root->size_allocate)
		root->size_allocate(root, w, h);
	nelkit_widget_update_positions(root, true);
	gui->expose_area = {0, 0, (double)w, (double)h};
	// size_default changes the size the window opens with; the requested size remains its minimum.
	int dw = w, dh = h;
	if (root->size_default)
		root->size_default(root, &dw, &dh);
	const char* title = unit->title ? unit->title : METERS_URI;
	if (gui->extui_host && ((const ExternalUiHost*)gui->extui_host)->plugin_human_id)
		title = ((const ExternalUiHost*)gui->extui_host)->plugin_human_id;
	PluginViewOptions view_options = {};
	view_options.title = title;
	view_options.min_width = w;
	view_options.min_height = h;
	view_options.width = dw;
	view_options.height = dh;
	view_options.resizable = unit->resizable;
	view_options.keep_on_top = gui->ontop;
	view_options.transient_for = (uint64_t)gui->transient_id;
	// The external form passes no parent, so the view gets a window of its own.
	gui->view = plugin_view_create(gui->extui_host ? 0 : (uintptr_t)gui->parent, &view_options);
	if (!gui->view) {
		unit->cleanup(gui->ui);
		delete gui->redraw_ring;
		delete gui;
		return nullptr;
	}
	// The callbacks find the gui through this handle, so it has to be set before they are
	// registered.
	plugin_view_set_handle(gui->view, gui);
	// build may have called nelkit_gui_set_fit_canvas, which returns early while there is no root.
	// The constraints it would have set are applied here.
	if (gui->fit_canvas)
		plugin_view_update_constraints(gui->view, w, h, true);
	plugin_view_set_display_func(gui->view, nelkit_gl_display);
	plugin_view_set_reshape_func(gui->view, reshape_cb);
	plugin_view_set_resize_query_func(gui->view, resize_query_cb);
	if (root->enter || root->leave)
		plugin_view_set_enter_leave_func(gui->view, enter_leave_cb);
	if (gui->extui_host) {
		plugin_view_set_close_func(gui->view, close_cb);
		gui->close_ui = ((const ExternalUiHost*)gui->extui_host)->ui_closed;
		gui->resize = nullptr;
	}
	if (root->mousemove)
		plugin_view_set_motion_func(gui->view, nelkit_gl_motion);
	if (root->mousedown || root->mouseup)
		plugin_view_set_mouse_func(gui->view, nelkit_gl_mouse);
	if (root->mousescroll)
		plugin_view_set_scroll_func(gui->view, nelkit_gl_scroll);
	if (root->size_default) {
		root->size_default(root, &gui->width, &gui->height);
		gui->resize = nullptr;
	}
	if (gui->extui_host) {
		gui->extui_widget.run = extui_run;
		gui->extui_widget.show = extui_show;
		gui->extui_widget.hide = extui_hide;
		gui->extui_widget.gui = gui;
		// The external window starts hidden and appears when the host calls show. The widget
		// returned is a member of the gui, so it is valid until nelkit_gui_cleanup.
		plugin_view_hide(gui->view);
		*widget = &gui->extui_widget;
	} else {
		*widget = (LV2UI_Widget)plugin_view_native_window(gui->view);
		if (gui->resize)
			gui->resize->ui_resize(gui->resize->handle, dw, dh);
	}
	return gui;
}

void nelkit_gui_cleanup(LV2UI_Handle handle)
{
	nelkit_gui* gui = (nelkit_gui*)handle;
	// Deleting the texture needs the view's GL context, so it happens before the view is
	// destroyed.
	if (gui->view && plugin_view_enter_context(gui->view)) {
		if (gui->texture_id)
			glDeleteTextures(1, &gui->texture_id);
		plugin_view_leave_context(gui->view);
	}
	if (gui->cr)
		cairo_destroy(gui->cr);
	plugin_view_destroy(gui->view);
	gui->view = nullptr;
	// The surface draws into texture_data, so it is released before the buffer is freed.
	if (gui->surface)
		cairo_surface_destroy(gui->surface);
	free(gui->texture_data);
	// The view is already gone, so no window event can reach the unit's widgets while they are
	// taken down. The ring and the gui outlast this call.
	gui->unit->cleanup(gui->ui);
	delete gui->redraw_ring;
	delete gui;
}

void nelkit_gui_port_event(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
	nelkit_gui* gui = (nelkit_gui*)handle;
	gui->unit->port_event(gui->ui, port, size, format, buffer);
}

int nelkit_gui_idle(LV2UI_Handle handle)
{
	nelkit_gui* gui = (nelkit_gui*)handle;
	if (gui->extui_host)
		return 0; // the external UI's run entry does the work
	idle_turn(gui);
	// Zero tells the host that the GUI is still open and idle should go on being called.
	return 0;
}

const void* nelkit_gui_extension_data(const char* uri)
{
	// Static because the host keeps the pointer after this call returns. An unknown URI gives
	// null, which means not supported.
	static const LV2UI_Idle_Interface idle = {nelkit_gui_idle};
	if (!strcmp(uri, LV2_UI__idleInterface))
		return &idle;
	return nullptr;
}

// Draws the tree into any cairo context, with no window or GL. The area must already be set, so
// nelkit_layout_tree comes first.
void nelkit_render_tree(nelkit_widget* root, cairo_t* cr)
{
	const nelkit_rect all{0, 0, root->area.width, root->area.height};
	root->resized = true;
	root->expose(root, cr, &all);
}

void nelkit_layout_tree(nelkit_widget* root, int* width, int* height)
{
	// Does for a tree without a gui what nelkit_gui_instantiate does for its root: own parent,
	// scale, request, allocation and positions, in that order.
	root->parent = root;
	nelkit_widget_set_scale_recursive(root, root->widget_scale);
	root->size_request(root, width, height);
	if (root->size_allocate)
		root->size_allocate(root, *width, *height);
	nelkit_widget_update_positions(root, true);
}

void nelkit_gui_set_fit_canvas(nelkit_gui* gui, bool fit)
{
	gui->fit_canvas = fit;
	nelkit_widget* root = gui->root;
	// During build there is no root yet; the flag alone is kept, and nelkit_gui_instantiate
	// applies it later.
	if (!root)
		return;
	if (fit)
		root->resized = true;
	nelkit_toplevel_relayout(gui, true, false);
	// Comes after the relayout, which settles the width and height that are passed on here.
	if (gui->view)
		plugin_view_update_constraints(gui->view, gui->width, gui->height, fit);
}
