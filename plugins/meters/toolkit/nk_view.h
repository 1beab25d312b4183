/*
  Window layer of the meter GUIs: an X11/GLX OpenGL view, embedded in the
  host's window or a top-level window of its own. Beyond the classic create /
  callbacks / process-events calls it offers what the meter glue needs:
  creation with a minimum and a default size, keep-on-top and a transient-for
  window, show and hide, a resize query before every window resize, enter and
  leave, positional scroll, geometry constraints and the backing scale.

  All calls are made from the one thread that owns the view (the host's GUI
  thread): the view opens its own X display connection and never touches the
  host's.
*/
#pragma once

#include <cstdint>

struct NkView;

typedef void (*NkDisplayFunc)(NkView* view);
typedef void (*NkReshapeFunc)(NkView* view, int width, int height);
/* Asked before the layer changes the window size itself: the callback may
   change width and height, and clear set_hints to leave the size hints alone. */
typedef void (*NkResizeQueryFunc)(NkView* view, int* width, int* height, int* set_hints);
typedef void (*NkEnterLeaveFunc)(NkView* view, bool entered);
typedef void (*NkCloseFunc)(NkView* view);
typedef void (*NkMotionFunc)(NkView* view, int x, int y);
typedef void (*NkMouseFunc)(NkView* view, int button, bool press, int x, int y);
typedef void (*NkScrollFunc)(NkView* view, int x, int y, float dx, float dy);

enum { NK_MOD_SHIFT = 1, NK_MOD_CTRL = 2, NK_MOD_ALT = 4, NK_MOD_SUPER = 8 };

/* Creates the view (nullptr without a display or a usable GL visual). With a
   parent the view is embedded in it at the default size; without one a
   window of its own is created, titled, with the minimum content size (and
   the default size's aspect ratio when the minimum differs from it). */
NkView* nk_view_create(uintptr_t parent, const char* title, int min_w, int min_h, int def_w, int def_h,
                       bool resizable, bool ontop, uint64_t transient_id);
void nk_view_destroy(NkView* view);

void nk_view_set_handle(NkView* view, void* handle);
void* nk_view_get_handle(NkView* view);

void nk_view_set_display_func(NkView* view, NkDisplayFunc f);
void nk_view_set_reshape_func(NkView* view, NkReshapeFunc f);
void nk_view_set_resize_query_func(NkView* view, NkResizeQueryFunc f);
void nk_view_set_enter_leave_func(NkView* view, NkEnterLeaveFunc f);
void nk_view_set_close_func(NkView* view, NkCloseFunc f);
void nk_view_set_motion_func(NkView* view, NkMotionFunc f);
void nk_view_set_mouse_func(NkView* view, NkMouseFunc f);
void nk_view_set_scroll_func(NkView* view, NkScrollFunc f);

uintptr_t nk_view_native_window(NkView* view);
void nk_view_show(NkView* view);
void nk_view_hide(NkView* view);
/* Marks that a redraw is wanted; the next process-events call draws. */
void nk_view_post_redisplay(NkView* view);
/* Handles every pending window event, then reshapes and draws when due. */
void nk_view_process_events(NkView* view);
/* Asks the resize query for the wanted size, resizes the window to it and
   reshapes at the next process-events call. */
void nk_view_post_resize(NkView* view);
/* A window of its own gets the minimum content size, and with keep_aspect
   its width-to-height ratio locked to that size. */
void nk_view_update_constraints(NkView* view, int min_w, int min_h, bool keep_aspect = false);
/* Modifier bits (NK_MOD_*) of the last input event. */
int nk_view_modifiers(NkView* view);
/* Pixels per window point; X11 reports none, so 1. */
float nk_view_backing_scale(NkView* view);
void nk_view_get_size(NkView* view, int* w, int* h);
/* Makes the view's GL context current (true on success) / releases it. */
bool nk_view_enter_context(NkView* view);
void nk_view_leave_context(NkView* view);
