/*
  Window layer of the line's GUIs: an X11/GLX OpenGL view embedded in the
  host's window, with the classic pugl calls (create, handle, eight event
  callbacks, modifiers, native window, post redisplay, process events,
  destroy) and a few additions the GUIs rely on: event time stamps, one
  motion event per pixel column crossed while the left button is held, a
  multisampled visual when the server offers one, and explicit entry into the
  view's GL context for tearing down GL objects.

  Every symbol is hidden: each plug-in library carries its own copy.
*/
#ifndef LINE_PUGL_H
#define LINE_PUGL_H

#include <stdbool.h>
#include <stdint.h>

#include <GL/gl.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PuglViewImpl PuglView;
typedef intptr_t PuglNativeWindow;
typedef void* PuglHandle;

typedef enum { PUGL_SUCCESS = 0, PUGL_FAILURE = 1 } PuglStatus;

typedef enum {
	PUGL_CHAR_BACKSPACE = 0x08,
	PUGL_CHAR_ESCAPE = 0x1B,
	PUGL_CHAR_DELETE = 0x7F
} PuglChar;

typedef enum {
	PUGL_KEY_F1 = 1,
	PUGL_KEY_F2,
	PUGL_KEY_F3,
	PUGL_KEY_F4,
	PUGL_KEY_F5,
	PUGL_KEY_F6,
	PUGL_KEY_F7,
	PUGL_KEY_F8,
	PUGL_KEY_F9,
	PUGL_KEY_F10,
	PUGL_KEY_F11,
	PUGL_KEY_F12,
	PUGL_KEY_LEFT,
	PUGL_KEY_UP,
	PUGL_KEY_RIGHT,
	PUGL_KEY_DOWN,
	PUGL_KEY_PAGE_UP,
	PUGL_KEY_PAGE_DOWN,
	PUGL_KEY_HOME,
	PUGL_KEY_END,
	PUGL_KEY_INSERT,
	PUGL_KEY_SHIFT,
	PUGL_KEY_CTRL,
	PUGL_KEY_ALT,
	PUGL_KEY_SUPER
} PuglKey;

typedef enum {
	PUGL_MOD_SHIFT = 1,
	PUGL_MOD_CTRL = 1 << 1,
	PUGL_MOD_ALT = 1 << 2,
	PUGL_MOD_SUPER = 1 << 3
} PuglMod;

typedef void (*PuglCloseFunc)(PuglView* view);
typedef void (*PuglDisplayFunc)(PuglView* view);
typedef void (*PuglKeyboardFunc)(PuglView* view, bool press, uint32_t key);
typedef void (*PuglMotionFunc)(PuglView* view, int x, int y);
typedef void (*PuglMouseFunc)(PuglView* view, int button, bool press, int x, int y);
typedef void (*PuglReshapeFunc)(PuglView* view, int width, int height);
typedef void (*PuglScrollFunc)(PuglView* view, float dx, float dy);
typedef void (*PuglSpecialFunc)(PuglView* view, bool press, PuglKey key);

/* Creates a view of width x height pixels inside parent (an X window id), or
   a top-level window when parent is 0. Returns NULL when no display or no
   usable GL visual is available. */
PuglView* puglCreate(PuglNativeWindow parent, const char* title, int width, int height, bool resizable);

void puglSetHandle(PuglView* view, PuglHandle handle);
PuglHandle puglGetHandle(PuglView* view);

/* Modifier set (PuglMod bits) of the last event. */
int puglGetModifiers(PuglView* view);
void puglIgnoreKeyRepeat(PuglView* view, bool ignore);

void puglSetCloseFunc(PuglView* view, PuglCloseFunc func);
void puglSetDisplayFunc(PuglView* view, PuglDisplayFunc func);
void puglSetKeyboardFunc(PuglView* view, PuglKeyboardFunc func);
void puglSetMotionFunc(PuglView* view, PuglMotionFunc func);
void puglSetMouseFunc(PuglView* view, PuglMouseFunc func);
void puglSetScrollFunc(PuglView* view, PuglScrollFunc func);
void puglSetSpecialFunc(PuglView* view, PuglSpecialFunc func);
void puglSetReshapeFunc(PuglView* view, PuglReshapeFunc func);

/* Handles every pending event; when a redisplay is due, clears the view to
   opaque black, calls the display function and swaps the buffers. */
PuglStatus puglProcessEvents(PuglView* view);
void puglPostRedisplay(PuglView* view);
PuglNativeWindow puglGetNativeWindow(PuglView* view);
void puglDestroy(PuglView* view);

/* Additions. */
/* Time stamp of the last input event in milliseconds, modulo 500000. */
uint32_t puglGetEventTime(PuglView* view);
/* Makes the view's GL context current (true on success) / releases it. */
bool puglEnterContext(PuglView* view);
void puglLeaveContext(PuglView* view);
/* Number of samples per pixel of the view's visual (0 without multisampling). */
int puglGetSamples(PuglView* view);
/* Current size of the view in pixels. */
void puglGetSize(PuglView* view, int* width, int* height);

#ifdef __cplusplus
}
#endif

#endif
