/*
  The X11/GLX window layer under the plug-in GUIs (the line's GLView GUIs and
  the meters' nelkit GUIs): one OpenGL view, embedded in the host's window or
  a top-level window of its own, that turns the X events of its own display
  connection into callbacks and draws when a redraw is due.

  Besides creating, the callbacks and processing events it offers what the
  two GUI families need: a minimum and a default size (with the default's
  aspect ratio kept when they differ), keep-on-top and a transient-for
  window, show and hide, a resize query before every resize the layer makes,
  enter and leave, positional scroll, key presses, event time stamps, one
  motion event per pixel column crossed while the left button is held, a
  multisampled visual when the server offers one, and explicit entry into
  the view's GL context for tearing down GL objects.

  Threads: every call is made from the one thread that owns the view (the
  host's GUI thread). The view opens its own X display connection and never
  touches the host's. When the server closes that connection (the view's
  client killed from outside, as xkill does), the view stops as when its
  window is destroyed, and does not end the process: Xlib's exit after the
  IO error is the host's to take or not (its IO error handler). Callbacks run inside plugin_view_process_events, the
  display and reshape callbacks with the view's GL context current.

  Every symbol is hidden: each plug-in library carries its own copy.
*/
#ifndef PLUGINS_SHARED_PLUGIN_VIEW_H
#define PLUGINS_SHARED_PLUGIN_VIEW_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PluginView PluginView;

/* Modifier bits of the last input event. */
enum {
	PLUGIN_VIEW_MOD_SHIFT = 1,
	PLUGIN_VIEW_MOD_CTRL = 1 << 1,
	PLUGIN_VIEW_MOD_ALT = 1 << 2,
	PLUGIN_VIEW_MOD_SUPER = 1 << 3
};

/* Keys without a character, given to the special-key callback. */
typedef enum {
	PLUGIN_VIEW_KEY_F1 = 1,
	PLUGIN_VIEW_KEY_F2,
	PLUGIN_VIEW_KEY_F3,
	PLUGIN_VIEW_KEY_F4,
	PLUGIN_VIEW_KEY_F5,
	PLUGIN_VIEW_KEY_F6,
	PLUGIN_VIEW_KEY_F7,
	PLUGIN_VIEW_KEY_F8,
	PLUGIN_VIEW_KEY_F9,
	PLUGIN_VIEW_KEY_F10,
	PLUGIN_VIEW_KEY_F11,
	PLUGIN_VIEW_KEY_F12,
	PLUGIN_VIEW_KEY_LEFT,
	PLUGIN_VIEW_KEY_UP,
	PLUGIN_VIEW_KEY_RIGHT,
	PLUGIN_VIEW_KEY_DOWN,
	PLUGIN_VIEW_KEY_PAGE_UP,
	PLUGIN_VIEW_KEY_PAGE_DOWN,
	PLUGIN_VIEW_KEY_HOME,
	PLUGIN_VIEW_KEY_END,
	PLUGIN_VIEW_KEY_INSERT,
	PLUGIN_VIEW_KEY_SHIFT,
	PLUGIN_VIEW_KEY_CTRL,
	PLUGIN_VIEW_KEY_ALT,
	PLUGIN_VIEW_KEY_SUPER
} PluginViewKey;

typedef void (*PluginViewDisplayFunc)(PluginView* view);
typedef void (*PluginViewReshapeFunc)(PluginView* view, int width, int height);
/* Asked before the layer changes the window size itself: the callback may
   change width and height, and clear set_hints to leave the size hints alone. */
typedef void (*PluginViewResizeQueryFunc)(PluginView* view, int* width, int* height, int* set_hints);
typedef void (*PluginViewEnterLeaveFunc)(PluginView* view, bool entered);
typedef void (*PluginViewCloseFunc)(PluginView* view);
typedef void (*PluginViewMotionFunc)(PluginView* view, int x, int y);
typedef void (*PluginViewMouseFunc)(PluginView* view, int button, bool press, int x, int y);
/* dx, dy: one step of a wheel (up and left are positive dy and negative dx). */
typedef void (*PluginViewScrollFunc)(PluginView* view, int x, int y, float dx, float dy);
/* The first character a key press or release types. */
typedef void (*PluginViewKeyboardFunc)(PluginView* view, bool press, uint32_t key);
typedef void (*PluginViewSpecialFunc)(PluginView* view, bool press, PluginViewKey key);

/* What plugin_view_create is asked for; read during the call only. */
typedef struct {
	const char* title;     /* the window's name (a host finds the view by it) */
	int min_width;         /* the smallest content size; 0 for none */
	int min_height;
	int width;             /* the size the view opens with; 0 for the minimum */
	int height;
	bool resizable;        /* false: the window keeps its size */
	bool keep_on_top;      /* a window of its own only */
	uint64_t transient_for; /* a window of its own only; 0 for none */
	bool keyboard;         /* key presses and releases are wanted */
	bool column_motion;    /* a drag reports every pixel column it crosses */
	/* 8-bit RGBA with a 32-bit depth buffer and 4x multisampling preferred,
	   falling back; otherwise a plain 8-bit RGB visual */
	bool multisample;
} PluginViewOptions;

/* Creates the view (NULL without a display or a usable GL visual). With a
   parent (an X window id) the view is embedded in it; without one a window of
   its own is created, titled, with the size hints of the options. The view is
   mapped at once. */
PluginView* plugin_view_create(uintptr_t parent, const PluginViewOptions* options);
/* Releases the GL context, destroys the window and closes the view's own
   display connection. GL objects the caller made must be deleted first,
   inside plugin_view_enter_context. NULL is allowed. */
void plugin_view_destroy(PluginView* view);

/* The caller's pointer, kept for the callbacks (the view never reads it). */
void plugin_view_set_handle(PluginView* view, void* handle);
void* plugin_view_get_handle(PluginView* view);

/* Each callback may be left unset (NULL); setting one replaces the last.
   The close callback runs when the window manager asks a window of its own
   to close; the view stays open until plugin_view_destroy. */

void plugin_view_set_display_func(PluginView* view, PluginViewDisplayFunc f);
void plugin_view_set_reshape_func(PluginView* view, PluginViewReshapeFunc f);
void plugin_view_set_resize_query_func(PluginView* view, PluginViewResizeQueryFunc f);
void plugin_view_set_enter_leave_func(PluginView* view, PluginViewEnterLeaveFunc f);
void plugin_view_set_close_func(PluginView* view, PluginViewCloseFunc f);
void plugin_view_set_motion_func(PluginView* view, PluginViewMotionFunc f);
void plugin_view_set_mouse_func(PluginView* view, PluginViewMouseFunc f);
void plugin_view_set_scroll_func(PluginView* view, PluginViewScrollFunc f);
void plugin_view_set_keyboard_func(PluginView* view, PluginViewKeyboardFunc f);
void plugin_view_set_special_func(PluginView* view, PluginViewSpecialFunc f);

/* The X window id: what an embedding host is given as the GUI's widget. */
uintptr_t plugin_view_native_window(PluginView* view);
/* Map and unmap the window (nothing when it already is); a show asks for a
   redraw. A hidden view does not draw. */
void plugin_view_show(PluginView* view);
void plugin_view_hide(PluginView* view);
/* Marks that a redraw is wanted; the next process-events call draws. */
void plugin_view_post_redisplay(PluginView* view);
/* Handles every pending window event; then, when a redraw is due and the view
   is shown, reshapes if the size changed and calls the display function.
   False when the view's GL context could not be made current, or when its
   window was destroyed from outside (another client, or a parent that went
   first): from then on nothing is drawn or asked of the window. */
bool plugin_view_process_events(PluginView* view);
/* Asks the resize query for the wanted size, resizes the window to it and
   reshapes at the next process-events call. */
void plugin_view_post_resize(PluginView* view);
/* A window of its own gets the minimum content size, and with keep_aspect
   its width-to-height ratio locked to that size. An embedded view is left
   alone: its size is the host's to give. */
void plugin_view_update_constraints(PluginView* view, int min_width, int min_height, bool keep_aspect);
/* Modifier bits (PLUGIN_VIEW_MOD_*) of the last input event. */
int plugin_view_modifiers(PluginView* view);
/* Time stamp of the last input event in milliseconds, modulo 500000. */
uint32_t plugin_view_event_time(PluginView* view);
/* Pixels per window point; X11 reports none, so 1. */
float plugin_view_backing_scale(PluginView* view);
/* Number of samples per pixel of the view's visual (0 without multisampling). */
int plugin_view_samples(PluginView* view);
/* The content size the view last took, in pixels. */
void plugin_view_get_size(PluginView* view, int* width, int* height);
/* Makes the view's GL context current (true on success) / releases it. */
bool plugin_view_enter_context(PluginView* view);
void plugin_view_leave_context(PluginView* view);

#ifdef __cplusplus
}
#endif

#endif
