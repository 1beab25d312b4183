/*
 * Connects an LV2 host to a plug-in's root view through one Gui record per open GUI. Instantiation
 * fills the record from the host's features and options, opens the window, has SetBaseView build
 * the view, and only then installs the window callbacks. After that, idle requests a redraw and
 * runs the window's events, whose callbacks find the record through the window's handle and
 * forward to the view, while port events go to the view directly. Cleanup hides the view, then
 * releases everything in reverse order of dependence. The host settings and the drawing lock are
 * static and shared by all records.
 */
#include "framework/gui.h"

#include "framework/GLBaseView.h"
#include "framework/GLDrawingUtils.h"

#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>

#include <pthread.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef LINE_HOST_URI_BASE
// Can be set by the build. The two theme style keys are built from it, and they match an option
// only if the host maps exactly the same URIs.
#define LINE_HOST_URI_BASE "urn:praxel:lv2"
#endif

namespace {

// Held while a view draws, so two GUIs served by this library cannot be inside onDisplay at the
// same time.
pthread_mutex_t utilMutex = PTHREAD_MUTEX_INITIALIZER;
GuiHostSettings s_settings;

// Casts without a check, so the handle must be set before any callback that uses it can run.
Gui* gui_of(PluginView* v)
{
	return (Gui*)plugin_view_get_handle(v);
}

// Finishes the line the key callbacks start. Shift and Ctrl together print "Modifiers: Shift
// Ctrl", and no modifiers leave just the label.
void print_modifiers(int mods)
{
	std::fprintf(stderr, "Modifiers:%s%s%s%s\n", (mods & PLUGIN_VIEW_MOD_SHIFT) ? " Shift" : "",
	             (mods & PLUGIN_VIEW_MOD_CTRL) ? " Ctrl" : "", (mods & PLUGIN_VIEW_MOD_ALT) ? " Alt" : "",
	             (mods & PLUGIN_VIEW_MOD_SUPER) ? " Super" : "");
}

void onReshape(PluginView* v, int width, int height)
{
	gui_of(v)->view->onReshape((float)width, (float)height);
}

void onKeyboard(PluginView* v, bool press, uint32_t key)
{
	Gui* g = gui_of(v);
	std::fprintf(stderr, "Key %c %s ", (char)key, press ? "down" : "up");
	print_modifiers(plugin_view_modifiers(v));
	// The time is stored in the view before the key is passed on, so the handler works with the
	// time of this event and not of the one before.
	g->view->SetEventTimestamp(plugin_view_event_time(v));
	g->view->onKeyboard(press, key);
}

void onMotion(PluginView* v, int x, int y)
{
	Gui* g = gui_of(v);
	g->view->SetModifierState((uint32_t)plugin_view_modifiers(v));
	g->view->onMotion((float)x, (float)y);
}

void onMouse(PluginView* v, int button, bool press, int x, int y)
{
	Gui* g = gui_of(v);
	g->view->SetEventTimestamp(plugin_view_event_time(v));
	g->view->SetModifierState((uint32_t)plugin_view_modifiers(v));
	g->view->onMouse(button, press, x, y);
}

// Only the vertical amount is forwarded; the pointer position and the horizontal amount are
// dropped.
void onScroll(PluginView* v, int, int, float, float dy)
{
	Gui* g = gui_of(v);
	g->view->SetModifierState((uint32_t)plugin_view_modifiers(v));
	g->view->WheelMoved(dy);
}

void onSpecial(PluginView* v, bool press, PluginViewKey key)
{
	Gui* g = gui_of(v);
	std::fprintf(stderr, "Special key %d %s ", (int)key, press ? "down" : "up");
	print_modifiers(plugin_view_modifiers(v));
	g->view->SetEventTimestamp(plugin_view_event_time(v));
	g->view->onSpecial(press, (unsigned)key);
}

void onDisplay(PluginView* v)
{
	// Every frame is drawn from opaque black.
	glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
	pthread_mutex_lock(&utilMutex);
	gui_of(v)->view->onDisplay();
	pthread_mutex_unlock(&utilMutex);
}

// Closing the window frees nothing here; the record lives until the host calls cleanup.
void onClose(PluginView*) {}

// Also serves the failure paths of instantiation, so any member may still be null. The view goes
// before the window because its GL objects can only be released in the window's context. If that
// context cannot be entered, ReleaseGL is skipped and the view is still deleted.
void release(Gui* g)
{
	if (g->view) {
		if (g->window && plugin_view_enter_context(g->window)) {
			g->view->ReleaseGL();
			plugin_view_leave_context(g->window);
		}
		delete g->view;
	}
	if (g->window)
		plugin_view_destroy(g->window);
	std::free(g->plugin_uri);
	std::free(g->bundle_path);
	std::free(g);
}

LV2UI_Handle instantiateGui(const LV2UI_Descriptor*, const char* plugin_uri, const char* bundle_path,
                            LV2UI_Write_Function write_function, LV2UI_Controller controller,
                            LV2UI_Widget* widget, const LV2_Feature* const* features)
{
	// Zeroed memory leaves every pointer null, which is what lets release() run at any later stage
	// of a failed start.
	Gui* g = (Gui*)std::calloc(1, sizeof(Gui));
	if (!g)
		return nullptr;
	g->write_function = write_function;
	g->controller = controller;
	g->plugin_uri = strdup(plugin_uri ? plugin_uri : "");
	g->bundle_path = strdup(bundle_path ? bundle_path : "");
	if (!g->plugin_uri || !g->bundle_path) {
		release(g);
		return nullptr;
	}
	GLDrawingUtils::SetBundlePath(g->bundle_path);

	uintptr_t parent = 0;
	LV2UI_Resize* resize = nullptr;
	const LV2_Options_Option* options = nullptr;
	// The list ends at a null entry and may itself be null. Options are only remembered here and
	// decoded after the loop, because their keys need urid:map, which may come later in the list.
	for (int i = 0; features && features[i]; ++i) {
		const char* u = features[i]->URI;
		if (!std::strcmp(u, LV2_UI__parent))
			parent = (uintptr_t)features[i]->data;
		else if (!std::strcmp(u, LV2_UI__resize))
			resize = (LV2UI_Resize*)features[i]->data;
		else if (!std::strcmp(u, LV2_URID__map))
			g->map = (LV2_URID_Map*)features[i]->data;
		else if (!std::strcmp(u, LV2_UI__touch))
			g->touch = (LV2UI_Touch*)features[i]->data;
		else if (!std::strcmp(u, LV2_OPTIONS__options))
			options = (const LV2_Options_Option*)features[i]->data;
	}

	// These values stand when the host passes no options or no urid:map. The flag has_rate tells a
	// rate given by the host from the default.
	uint32_t background = 0, contrast = 0;
	bool boxy = false, flat = false;
	float rate = 46000.0f;
	bool has_rate = false;
	if (options && g->map) {
		LV2_URID_Map* m = g->map;
		const LV2_URID atom_Int = m->map(m->handle, LV2_ATOM__Int);
		const LV2_URID atom_Bool = m->map(m->handle, LV2_ATOM__Bool);
		const LV2_URID atom_Float = m->map(m->handle, LV2_ATOM__Float);
		const LV2_URID sample_rate = m->map(m->handle, LV2_PARAMETERS__sampleRate);
		m->map(m->handle, LV2_UI__scaleFactor);
		m->map(m->handle, LV2_UI_PREFIX "foregroundColor");
		const LV2_URID bg = m->map(m->handle, LV2_UI_PREFIX "backgroundColor");
		const LV2_URID fg_contrast = m->map(m->handle, LV2_UI_PREFIX "contrastingColor");
		const LV2_URID k_boxy = m->map(m->handle, LINE_HOST_URI_BASE "/lv2/theme/#styleBoxy");
		const LV2_URID k_flat = m->map(m->handle, LINE_HOST_URI_BASE "/lv2/theme/#styleFlat");
		// The array ends at a zero key. Type and size are tested before a value is read, so a
		// background colour sent as a Float is ignored and background stays 0.
		for (const LV2_Options_Option* o = options; o->key; ++o) {
			if (o->context != LV2_OPTIONS_INSTANCE || !o->value)
				continue;
			if (o->key == bg && o->type == atom_Int && o->size >= 4) {
				background = *(const uint32_t*)o->value;
				std::printf("HOST BG COLOR RGBA: 0x%x\n", background);
			} else if (o->key == fg_contrast && o->type == atom_Int && o->size >= 4) {
				contrast = *(const uint32_t*)o->value;
				std::printf("HOST CONTRAST COLOR RGBA: 0x%x\n", contrast);
			} else if (o->key == k_boxy && o->type == atom_Bool && o->size >= 1) {
				boxy = *(const uint8_t*)o->value != 0;
				std::printf("HOST THEME BOXY: %s\n", boxy ? "TRUE" : "FALSE");
			} else if (o->key == k_flat && o->type == atom_Bool && o->size >= 1) {
				flat = *(const uint8_t*)o->value != 0;
				std::printf("HOST THEME FLAT: %s\n", flat ? "TRUE" : "FALSE");
			} else if (o->key == sample_rate && o->type == atom_Float && o->size >= 4) {
				rate = *(const float*)o->value;
				has_rate = true;
				std::printf("HOST SAMPLE RATE: %3.3f\n", rate);
			}
		}
	}
	// Stored before the view is built, so a view's constructor can already read these settings.
	s_settings = {background, contrast, boxy, flat, rate, has_rate};

	// Touch only tells the host's automation when a control is grabbed and let
	// go: without it (or with a feature that carries no functions, as Carla's
	// bridge offers it) the controls work as well and tell nobody.
	if (g->touch && !g->touch->touch)
		g->touch = nullptr;
	PluginViewOptions view_options = {};
	view_options.title = GUI_NAME;
	view_options.width = PLUGIN_GUI_WIDTH;
	view_options.height = PLUGIN_GUI_HEIGHT;
	view_options.resizable = true;
	view_options.keyboard = true;
	view_options.column_motion = true;
	view_options.multisample = true;
	g->window = plugin_view_create(parent, &view_options);
	if (!g->window) {
		std::fprintf(stderr, "error: Could not open an OpenGL view.\n");
		release(g);
		return nullptr;
	}
	// Set on the class and not on an object, so the values are in place before SetBaseView
	// constructs the view.
	GLView_BaseView::SetBackgroundColor(background);
	GLView_BaseView::SetContrastColor(contrast);
	GLView_BaseView::SetHostTheme(flat, boxy);
	if (SetBaseView(g) != 0 || !g->view) {
		// After a failed build the pointer is cleared, so release() frees the window and strings
		// without touching a view.
		g->view = nullptr;
		release(g);
		return nullptr;
	}
	g->view->SetSampleRate(rate);
	if (resize)
		resize->ui_resize(resize->handle, PLUGIN_GUI_WIDTH, PLUGIN_GUI_HEIGHT);
	// Window and view already exist at this point, so the refusal goes through release() to take
	// both down.
	if (!parent) {
		std::fprintf(stderr, "error: No parent window provided.\n");
		release(g);
		return nullptr;
	}
	*widget = (LV2UI_Widget)plugin_view_native_window(g->window);
	g->view->_utils = nullptr;
	// The handle comes first and Show() last, so any callback that fires finds a complete record.
	plugin_view_set_handle(g->window, g);
	plugin_view_set_display_func(g->window, onDisplay);
	plugin_view_set_reshape_func(g->window, onReshape);
	plugin_view_set_keyboard_func(g->window, onKeyboard);
	plugin_view_set_motion_func(g->window, onMotion);
	plugin_view_set_mouse_func(g->window, onMouse);
	plugin_view_set_scroll_func(g->window, onScroll);
	plugin_view_set_special_func(g->window, onSpecial);
	plugin_view_set_close_func(g->window, onClose);
	g->view->Show();
	return g;
}

void cleanupGui(LV2UI_Handle handle)
{
	Gui* g = (Gui*)handle;
	if (!g)
		return;
	// Hide() needs a live view, so it comes before the release.
	if (g->view)
		g->view->Hide();
	release(g);
}

void port_eventGui(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
	Gui* g = (Gui*)handle;
	if (g && g->view && buffer)
		g->view->PortEvent(port, size, format, buffer);
}

int idle(LV2UI_Handle handle)
{
	Gui* g = (Gui*)handle;
	// Asking for a redraw on each call keeps animations and meters moving without port events. The
	// callbacks run inside the event processing that follows, and 0 tells the host the GUI is
	// still open.
	plugin_view_post_redisplay(g->window);
	plugin_view_process_events(g->window);
	return 0;
}

const LV2UI_Idle_Interface idle_iface = {idle};

const void* extension_data(const char* uri)
{
	if (uri && !std::strcmp(uri, LV2_UI__idleInterface))
		return &idle_iface;
	return nullptr;
}

LV2UI_Descriptor descriptor;

// Its constructor fills the descriptor while the library loads, before the host can ask for it.
// GUI_URI is defined in another unit, so it has to be a constant initialiser; the order of
// run-time initialisation between units is not defined.
struct DescriptorInit {
	DescriptorInit()
	{
		descriptor.URI = GUI_URI;
		descriptor.instantiate = instantiateGui;
		descriptor.cleanup = cleanupGui;
		descriptor.port_event = port_eventGui;
		descriptor.extension_data = extension_data;
	}
} descriptor_init;

} // namespace

// Returns a reference to the shared record, so a later instantiation changes what an earlier
// caller sees.
const GuiHostSettings& gui_host_settings()
{
	return s_settings;
}

// Hosts count up from 0 until they get null, so index 1 ends the listing.
extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index)
{
	return index == 0 ? &descriptor : nullptr;
}
