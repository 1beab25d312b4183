/*
  nelkit: the meter GUIs' small widget toolkit. Plain records with tables of
  handler functions: a widget tree laid out in two passes (size request up,
  allocation down), drawn with cairo into one image that the glue shows as an
  OpenGL texture, with partial redraws through a fixed ring.

  Text is rendered once into image surfaces at twice the widget scale. A
  widget whose state a unit may change from port events keeps a mutex that
  its setters take and its expose only tries (re-queuing itself when busy).

  Threads: the host's GUI thread only. The host calls the glue's LV2 entry
  points (instantiate, cleanup, port_event, idle, or the external UI's run)
  there, one at a time; window events are processed and the canvas drawn
  inside idle (or run), with the view's GL context current while drawing.
  A unit's port_event handler and its widgets' setters therefore never run
  while the tree is drawn; the external UI's show and hide only leave a
  request that the next idle or run carries out.

  Ownership: the glue's record (nelkit_gui, the host's LV2UI_Handle) owns the
  window and its GL context, the canvas (cairo surface and context, texture
  data, GL texture) and the redraw ring. A unit's record, made by its build
  hook, owns the unit's widgets: a widget does not own its children
  (nelkit_widget_destroy frees that one record), so the unit's cleanup hook
  destroys each widget it made. The host's write function, controller and
  features are borrowed until cleanup.

  Names: each record has a short C-style name (nelkit_widget) and the
  CamelCase alias that some units use (NelKitWidget); they are one type.
*/
#pragma once

#include <cairo/cairo.h>
#include <pango/pangocairo.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <lv2/ui/ui.h>

struct PluginView;
struct nelkit_gui;
struct nelkit_widget;

/* A rectangle in pixels: within its widget, or on the canvas where a field
   says so. */
struct nelkit_rect {
	double x = 0, y = 0, width = 0, height = 0;
};

/* A pointer event in the receiving widget's coordinates. */
struct nelkit_event {
	int x = 0, y = 0;
	int state = 0;      /* bit 0 Shift, 1 Control, 2 Alt, 3 Command */
	int direction = 0;  /* scroll: 0 none, 1 up, 2 down, 3 left, 4 right */
	int button = -1;    /* 1 left, 2 middle, 3 right; -1 motion and scroll */
};

typedef bool (*nelkit_expose_fn)(nelkit_widget* w, cairo_t* cr, const nelkit_rect* area);
typedef void (*nelkit_size_fn)(nelkit_widget* w, int* width, int* height);
typedef void (*nelkit_position_fn)(nelkit_widget* w, int parent_width, int parent_height);
typedef void (*nelkit_allocate_fn)(nelkit_widget* w, int width, int height);
typedef nelkit_widget* (*nelkit_pointer_fn)(nelkit_widget* w, const nelkit_event* ev);
typedef void (*nelkit_crossing_fn)(nelkit_widget* w);

enum { NELKIT_EXPAND = 1, NELKIT_FILL = 2 };

/* One node of the tree, made by nelkit_widget_new or a widget kind's _new
   and freed alone by nelkit_widget_destroy. self is the owning record (the
   label, dial or unit record the handlers cast it to). The handlers are
   optional: a missing one means the widget does not draw, size or answer
   that event. A pointer handler returns the widget that takes the
   following events (the press's grab), or nullptr. The root is the widget
   that is its own parent. */
struct nelkit_widget {
	void* self = nullptr;
	nelkit_expose_fn expose = nullptr;
	nelkit_size_fn size_request = nullptr;
	nelkit_position_fn position_set = nullptr;
	nelkit_allocate_fn size_allocate = nullptr;
	nelkit_size_fn size_limit = nullptr;    /* root only: adjusts a window size in place */
	nelkit_size_fn size_default = nullptr;  /* root only: the window's initial size */
	nelkit_pointer_fn mousedown = nullptr;
	nelkit_pointer_fn mouseup = nullptr;
	nelkit_pointer_fn mousemove = nullptr;
	nelkit_pointer_fn mousescroll = nullptr;
	nelkit_crossing_fn enter = nullptr;
	nelkit_crossing_fn leave = nullptr;
	/* the glue, set on the root only */
	nelkit_gui* top = nullptr;
	nelkit_widget* parent = nullptr;
	std::vector<nelkit_widget*> children;
	/* the GUI scale every size and drawing is multiplied by */
	float widget_scale = 1.f;
	/* drawn in full at the next pass (a request made before the widget had a
	   place on the canvas) */
	bool redraw_pending = false;
	/* laid out anew since it was last drawn */
	bool resized = false;
	bool hidden = false;
	/* NELKIT_EXPAND and NELKIT_FILL as its box was told */
	int packing_opts = 0;
	/* takes no pointer events, nor does any widget below it */
	bool block_events = false;
	float xalign = .5f, yalign = .5f;
	/* place within the parent and size, as allocated */
	nelkit_rect area;
	/* place on the canvas; valid while cached_position is set, which needs the
	   widget and everything between it and the root shown */
	nelkit_rect trel;
	bool cached_position = false;
	char name[24] = {0};
	/* Box or table layout record when this widget is a container. */
	void* layout = nullptr;
	int layout_kind = 0; /* 0 none, 1 vbox, 2 hbox, 3 table */
};

nelkit_widget* nelkit_widget_new(void* self, const char* name);
/* A widget a unit draws itself: its expose, its size request and (when not
   nullptr) its size allocation. */
nelkit_widget* nelkit_drawing_area_new(void* self, const char* name, nelkit_expose_fn expose,
                                       nelkit_size_fn size_request, nelkit_allocate_fn size_allocate);
/* Paints `below` and adds `added` on it (CAIRO_OPERATOR_ADD), both at (dx, dy)
   and clipped to the exposed area: the grid and the fading plot of the
   analysis displays. */
void nelkit_paint_layers(cairo_t* cr, const nelkit_rect* area, double dx, double dy, cairo_surface_t* below,
                         cairo_surface_t* added);
/* The red, green and blue of hue h (0 to 1, wrapping by one) between the two
   levels p and q of the HSL conversion (for lightness l and full saturation,
   q = l < .5 ? 2l : 1 and p = 2l - q): the level and intensity colours of the
   analysis displays. */
void nelkit_hue_channels(float h, float p, float q, double rgb[3]);
void nelkit_widget_destroy(nelkit_widget* w);
inline void nelkit_widget_free(nelkit_widget* w) { nelkit_widget_destroy(w); }
/* The root of a widget's tree, or nullptr when the chain has no root. */
nelkit_widget* nelkit_widget_root(nelkit_widget* w);
/* The glue of a widget's tree when it has a view; nullptr when unattached. */
nelkit_gui* nelkit_widget_gui(nelkit_widget* w);
/* Redraw requests (from port events or pointer handlers): the area is marked
   for the next display pass and a redisplay posted; on a widget not yet
   attached to a glue they only mark the widget. */
void nelkit_queue_draw_area(nelkit_widget* w, int x, int y, int width, int height);
void nelkit_queue_draw(nelkit_widget* w);
/* A small area of a widget with a place on the canvas goes through the
   redraw ring and is drawn alone with that widget's expose; when the ring
   is full, or the widget has no place yet, it joins the expose area. */
void nelkit_queue_tiny_area(nelkit_widget* w, float x, float y, float width, float height);
inline void nelkit_queue_draw_widget_area(nelkit_widget* w, float x, float y, float width, float height)
{
	nelkit_queue_tiny_area(w, x, y, width, height);
}
void nelkit_widget_set_scale_recursive(nelkit_widget* w, float scale);
/* Works out trel for w and everything below it; cached_position is set
   where valid holds and no widget on the way is hidden. */
void nelkit_widget_update_positions(nelkit_widget* w, bool valid);
void nelkit_widget_position_by_alignment(nelkit_widget* w, int parent_width, int parent_height);
inline void nelkit_widget_position_set_aligned(nelkit_widget* w, int pw, int ph)
{
	nelkit_widget_position_by_alignment(w, pw, ph);
}
/* A hidden widget takes no room, draws nothing and gets no events; the tree
   is laid out again at the next display pass. */
void nelkit_widget_show(nelkit_widget* w, bool visible);
inline void nelkit_widget_hide(nelkit_widget* w) { nelkit_widget_show(w, false); }

/* Redraw ring: 48 entries of 40 bytes; at most 47 pending. */
struct nelkit_redraw_request {
	nelkit_widget* widget;
	double x, y, width, height;
};
/* The pending small redraws of one GUI, in arrival order. One writer and
   one reader, both on the GUI thread; the indices are atomic so that the
   ring stays sound should a unit ever queue from another thread. push is
   false when full (the caller redraws through the expose area instead);
   equal indices mean empty. */
struct nelkit_redraw_ring {
	static constexpr size_t entry = sizeof(nelkit_redraw_request);
	static constexpr size_t capacity = 48 * entry;
	unsigned char buf[capacity];
	std::atomic<size_t> read_index{0};
	std::atomic<size_t> write_index{0};
	size_t pending() const;
	bool push(const nelkit_redraw_request& r);
	bool pop(nelkit_redraw_request* r);
	void clear();
};

/* ---- containers ---- */
nelkit_widget* nelkit_vbox_new(bool homogeneous, int padding);
nelkit_widget* nelkit_hbox_new(bool homogeneous, int padding);
nelkit_widget* nelkit_table_new(unsigned rows, unsigned cols);
/* Appends child to a box: expand takes a share of the spare room (for a
   child that allocates its own size), fill stretches it over its share. */
void nelkit_box_pack(nelkit_widget* box, nelkit_widget* child, bool expand, bool fill);
inline void nelkit_box_child_pack(nelkit_widget* box, nelkit_widget* child, bool expand, bool fill)
{
	nelkit_box_pack(box, child, expand, fill);
}
void nelkit_table_attach(nelkit_widget* table, nelkit_widget* child, unsigned left, unsigned right, unsigned top,
                         unsigned bottom, int xopts, int yopts);
/* Table attach with the same padding on both axes (the tuner's glue uses 2). */
void nelkit_table_attach_padded(nelkit_widget* table, nelkit_widget* child, unsigned left, unsigned right,
                                unsigned top, unsigned bottom, int xopts, int yopts, int padding);
/* Table attach with its own padding on each axis. */
void nelkit_table_attach_full(nelkit_widget* table, nelkit_widget* child, unsigned left, unsigned right,
                              unsigned top, unsigned bottom, int xpadding, int ypadding, int xopts, int yopts);
bool nelkit_container_expose(nelkit_widget* w, cairo_t* cr, const nelkit_rect* area);
nelkit_widget* nelkit_container_mousedown(nelkit_widget* w, const nelkit_event* ev);
/* The first shown child of w that takes events and whose area holds the
 * point (*px, *py) in w's coordinates, the point moved into the child's;
 * null, the point left alone, where there is none. */
nelkit_widget* nelkit_child_under(nelkit_widget* w, double* px, double* py);
nelkit_widget* nelkit_container_mouseup(nelkit_widget* w, const nelkit_event* ev);
nelkit_widget* nelkit_container_mousemove(nelkit_widget* w, const nelkit_event* ev);
nelkit_widget* nelkit_container_scroll(nelkit_widget* w, const nelkit_event* ev);
void nelkit_box_set_expand(nelkit_widget* box, bool expand);
void nelkit_container_destroy(nelkit_widget* w);

/* ---- text ---- */
void nelkit_text_extents(const char* text, PangoFontDescription* font, int* width, int* height);
/* align says where (x, y) is on the text: 1, 2, 3 at mid-height (right
   end, centre, left end), 4, 5, 6 the same at the bottom, 7, 8, 9 at the
   top; angle in radians. */
void nelkit_draw_text_aligned(cairo_t* cr, const char* text, PangoFontDescription* font, int align,
                              const float* colour, double x, double y, double angle);
/* Renders text centred at (cx, cy) into a new surface of width x height at
   the given scale, in place of the one in slot (freed). */
void nelkit_render_text_surface(cairo_surface_t** slot, const char* text, PangoFontDescription* font,
                                const float* colour, float width, float height, float cx, float cy, float scale);
inline void nelkit_create_text_surface(cairo_surface_t** slot, const char* text, PangoFontDescription* font,
                                       const float* colour, float width, float height, float cx, float cy,
                                       float scale)
{
	nelkit_render_text_surface(slot, text, font, colour, width, height, cx, cy, scale);
}
/* The default font ("Sans 11px"), shared and never freed. */
PangoFontDescription* nelkit_default_font();
/* Perceived lightness of an sRGB colour (0..1). */
float nelkit_srgb_lightness(float r, float g, float b);
void nelkit_rounded_rectangle(cairo_t* cr, double x, double y, double w, double h, double r);

/* ---- label ---- */
/* Text in a widget; the text surface is rendered again when the text or
   the widget scale changed. nelkit_label_update_text takes mutex (expose
   only tries it); nelkit_label_set_text expects it held. */
struct nelkit_label {
	nelkit_widget* widget = nullptr;
	bool sensitive = true;
	cairo_surface_t* surface = nullptr;
	float width = 0, height = 0;
	float min_width = 0, min_width_scaled = 0, min_height = 0, min_height_scaled = 0;
	std::string text;
	PangoFontDescription* font = nullptr; /* owned; nullptr for "Sans 11px" */
	float fg[4] = {.9f, .9f, .9f, 1.f};
	float bg[4] = {.24f, .24f, .24f, 1.f};
	bool rounded = false;
	std::mutex mutex;
	float scale_at_render = 0;
};
nelkit_label* nelkit_label_new(const char* text);
void nelkit_label_set_text(nelkit_label* l, const char* text); /* lock held */
void nelkit_label_update_text(nelkit_label* l, const char* text);
inline void nelkit_label_replace_text(nelkit_label* l, const char* text) { nelkit_label_update_text(l, text); }
void nelkit_label_set_font(nelkit_label* l, const char* font_description);
void nelkit_label_destroy(nelkit_label* l);

/* ---- separator ---- */
struct nelkit_separator {
	nelkit_widget* widget = nullptr;
	bool horizontal = true;
	float min_width = 4, min_height = 4;
	float width = 4, height = 4;
	float line_width = 1;
	double dash = 0, dash_offset = 0;
};
nelkit_separator* nelkit_separator_new(bool horizontal);
inline nelkit_separator* nelkit_sep_new(bool horizontal) { return nelkit_separator_new(horizontal); }
void nelkit_separator_destroy(nelkit_separator* s);

/* ---- check, radio and push buttons ---- */
/* A toggle with an optional LED. toggled runs after every change of active
   (a click, set_active, a radio partner switching it off), on the GUI
   thread; touch brackets a pointer gesture for hosts that record it. */
struct nelkit_checkbutton {
	nelkit_widget* widget = nullptr;
	bool sensitive = true, prelight = false, active = false;
	int led = 0; /* 0 none, -1 left, -2 left radio style, >0 right */
	bool flat = false, radio = false;
	int alternate_toggle = 0;
	bool (*toggled)(nelkit_widget*, void*) = nullptr;
	void* toggled_handle = nullptr;
	void (*touch)(void*, uint32_t, bool) = nullptr;
	void* touch_handle = nullptr;
	uint32_t touch_id = 0;
	void (*hover)(nelkit_widget*, int, void*) = nullptr;
	void* hover_handle = nullptr;
	cairo_pattern_t *btn_active = nullptr, *btn_inactive = nullptr, *btn_led = nullptr;
	cairo_surface_t *sf_txt_normal = nullptr, *sf_txt_contrast = nullptr;
	std::string text;
	float scale_at_render = 0;
	float width = 0, height = 0, natural_width = 0, natural_height = 0;
	float c_on[4] = {.8f, .3f, .1f, 1.f};
	float c_off[4] = {.3f, .1f, .1f, 1.f};
	float c_ck[4] = {.2f, .7f, .22f, 1.f};
	std::mutex mutex;
};
nelkit_checkbutton* nelkit_checkbutton_new(const char* text, int led, bool flat);
inline nelkit_checkbutton* nelkit_cbtn_new(const char* text, int led, bool flat)
{
	return nelkit_checkbutton_new(text, led, flat);
}
/* Sets the active state as a click would (toggled callback runs) when it changes. */
void nelkit_checkbutton_set_active(nelkit_checkbutton* b, bool active);
void nelkit_checkbutton_set_sensitive(nelkit_checkbutton* b, bool sensitive);
void nelkit_checkbutton_create_patterns(nelkit_checkbutton* b);
/* The LED colours of the on and the off state (RGBA). */
void nelkit_checkbutton_set_colours(nelkit_checkbutton* b, const float on[4], const float off[4]);
inline void nelkit_button_create_patterns(nelkit_checkbutton* b) { nelkit_checkbutton_create_patterns(b); }
void nelkit_checkbutton_render_text(nelkit_checkbutton* b);
inline void nelkit_label_render_text(nelkit_checkbutton* b) { nelkit_checkbutton_render_text(b); }
void nelkit_checkbutton_destroy(nelkit_checkbutton* b);

struct nelkit_radiobutton;
/* The buttons of which at most one is active. Made by the first button when
   none is given, and kept until its last button is destroyed. */
struct nelkit_radiogroup {
	std::vector<nelkit_radiobutton*> buttons;
	std::mutex mutex;
};
/* A check button in a group: turning it on turns the active partner off
   (its toggled callback runs too); cb runs after either. own_group: this
   button answers for freeing the group. */
struct nelkit_radiobutton {
	nelkit_checkbutton* cbtn = nullptr;
	nelkit_radiogroup* group = nullptr;
	bool own_group = false;
	bool (*cb)(nelkit_widget*, void*) = nullptr;
	void* handle = nullptr;
};
nelkit_radiobutton* nelkit_radiobutton_new(const char* text, nelkit_radiogroup* group);
inline nelkit_radiobutton* nelkit_radio_new(const char* text, nelkit_radiogroup* group)
{
	return nelkit_radiobutton_new(text, group);
}
/* Makes the button active (switching its group partners off); no-op when active. */
void nelkit_radiobutton_activate(nelkit_radiobutton* r);
void nelkit_radiobutton_destroy(nelkit_radiobutton* r);

/* A momentary button: down at the press, clicked at the release (a press
   that left the button first clicks nothing), up when a press ends with
   the pointer on the button. */
struct nelkit_pushbutton {
	nelkit_widget* widget = nullptr;
	bool sensitive = true, prelight = false, pressed = false;
	bool (*up)(nelkit_widget*, void*) = nullptr;
	void* up_handle = nullptr;
	bool (*clicked)(nelkit_widget*, void*) = nullptr;
	void* clicked_handle = nullptr;
	bool (*down)(nelkit_widget*, void*) = nullptr;
	void* down_handle = nullptr;
	cairo_pattern_t *btn_active = nullptr, *btn_inactive = nullptr;
	cairo_surface_t* sf_txt = nullptr;
	std::string text;
	float scale_at_render = 0;
	float width = 0, height = 0, natural_width = 0, natural_height = 0;
	float fg[4] = {.9f, .9f, .9f, 1.f};
	float c_bg[4] = {.24f, .24f, .24f, 1.f};
	std::mutex mutex;
};
nelkit_pushbutton* nelkit_pushbutton_new(const char* text);
inline nelkit_pushbutton* nelkit_pbtn_new(const char* text) { return nelkit_pushbutton_new(text); }
void nelkit_pushbutton_create_patterns(nelkit_pushbutton* b);
inline void nelkit_pbtn_create_patterns(nelkit_pushbutton* b) { nelkit_pushbutton_create_patterns(b); }
void nelkit_pushbutton_destroy(nelkit_pushbutton* b);

/* ---- dial ---- */
/* A rotary control from min to max in steps of step (round the ends with
   wrap): dragged right or up (drag_factor per pixel, a tenth of it with
   Control, held a little at the detents), scrolled (sped up over long
   quick runs), shift-click to the default dfl, right-click between the
   default and the last other value; a plain click steps click_state when
   click_states is set. value_cb runs after every change of cur,
   nelkit_dial_update_value's included; touch_cb brackets a press. image,
   when set, is an annotation the unit owns. */
struct nelkit_dial {
	nelkit_widget* widget = nullptr;
	float min = 0, max = 1, step = 1, cur = 0;
	float dfl = 0, alt = 0;
	float drag_factor = .004f;
	float scroll_mult = 1.f;
	float dead_zone = 0;
	std::vector<float> detents;
	bool constrained = true;
	int click_state = 0, click_states = 0, click_state_default = 0;
	float scroll_accel = 1.f;
	int64_t last_scroll_sec = 0, last_scroll_nsec = 0;
	int scroll_run = 0;
	bool scroll_accel_enabled = true;
	float drag_x = 0, drag_y = 0, drag_value = 0;
	bool dragging = false, clicking = false, sensitive = true, prelight = false;
	int flags = 0;
	bool (*value_cb)(nelkit_widget*, void*) = nullptr;
	void* value_handle = nullptr;
	void (*annotation_cb)(nelkit_dial*, cairo_t*, void*) = nullptr;
	void* annotation_handle = nullptr;
	void (*touch_cb)(void*, uint32_t, bool) = nullptr;
	void* touch_handle = nullptr;
	uint32_t touch_id = 0;
	bool touching = false;
	cairo_pattern_t* knob_pattern = nullptr;
	cairo_surface_t* image = nullptr; /* not owned */
	float image_scale = 1.f;
	float w = 0, h = 0, cx = 0, cy = 0, radius = 0;
	float click_colours[3][4] = {{1, 0, 0, .2f}, {0, 1, 0, .2f}, {0, 0, 1, .25f}};
	float dcol[4][4] = {{.95f, .95f, .95f, 1}, {.55f, .55f, .55f, .7f}, {0, .75f, 1, .8f}, {.5f, .5f, .5f, .5f}};
	bool wrap = false;
};
typedef nelkit_dial NelKitDial;
nelkit_dial* nelkit_dial_new(float min, float max, float step, float w, float h, float cx, float cy, float radius);
inline nelkit_dial* nelkit_dial_new_with_size(float min, float max, float step, float w, float h, float cx, float cy,
                                              float radius)
{
	return nelkit_dial_new(min, max, step, w, h, cx, cy, radius);
}
/* v within the range (round it with wrap), on the steps when constrained;
   a value that is not finite reads as min. */
float nelkit_dial_normalise(const nelkit_dial* d, float v);
void nelkit_dial_update_value(nelkit_dial* d, float v);
inline void nelkit_dial_set_value(nelkit_dial* d, float v) { nelkit_dial_update_value(d, v); }
void nelkit_dial_set_default(nelkit_dial* d, float v);
void nelkit_dial_set_detent_default(nelkit_dial* d);
void nelkit_dial_set_surface(nelkit_dial* d, cairo_surface_t* image, float scale);
void nelkit_dial_set_sensitive(nelkit_dial* d, bool sensitive);
void nelkit_dial_destroy(nelkit_dial* d);
/* The clock the scroll acceleration reads; tests replace it. */
extern void (*nelkit_clock_now)(int64_t* sec, int64_t* nsec);

/* ---- spin box ---- */
/* A small dial with its value as text beside it, printed with format (the
   step's decimals, at most 4); label_flags: bit 0 the left label shows the
   value, bit 1 the right one. value_cb runs after each change of the dial. */
struct nelkit_spin {
	nelkit_dial* dial = nullptr;
	nelkit_widget* hbox = nullptr;
	nelkit_label* label_right = nullptr;
	nelkit_label* label_left = nullptr;
	bool sensitive = true;
	char format[16] = "%.0f";
	bool (*value_cb)(nelkit_widget*, void*) = nullptr;
	void* value_handle = nullptr;
	int label_flags = 2;
	std::mutex lock;
};
typedef nelkit_spin NelKitSpin;
nelkit_spin* nelkit_spin_new(float min, float max, float step);
void nelkit_spin_update_text(nelkit_spin* s);
void nelkit_spin_set_sensitive(nelkit_spin* s, bool sensitive);
void nelkit_spin_set_label_width(nelkit_spin* s, float width);
void nelkit_spin_destroy(nelkit_spin* s);

/* ---- selector ---- */
/* One choice: its label (owned by the selector) and value. */
struct nelkit_select_item {
	nelkit_label* label = nullptr;
	float value = 0;
	int text_w = 0;
};
/* A choice among items, stepped with the arrows at either end (hover -1
   left, 1 right, 0 none); shift-click picks default_item. value_cb runs
   after each change of active, whoever made it. */
struct nelkit_select {
	nelkit_widget* widget = nullptr;
	std::vector<nelkit_select_item> items;
	bool sensitive = true, prelight = false;
	int hover = 0;
	cairo_pattern_t* arrow_pattern = nullptr;
	bool (*value_cb)(nelkit_widget*, void*) = nullptr;
	void* value_handle = nullptr;
	int active = 0, count = 0, default_item = 0;
	float width = 0, height = 0, max_text_w = 0, max_text_h = 0;
	float cached_scale = 1.f;
};
typedef nelkit_select NelKitSelect;
nelkit_select* nelkit_select_new();
void nelkit_select_add_item(nelkit_select* s, float value, const char* text);
/* Picks the item whose value is nearest v. */
void nelkit_select_set_value(nelkit_select* s, float v);
void nelkit_select_set_item(nelkit_select* s, int k);
float nelkit_select_get_value(const nelkit_select* s);
void nelkit_select_destroy(nelkit_select* s);
// The analysing GUIs' choice of FFT size: bins from `smallest` (64 or more)
// to 8192, each shown as the FFT's samples (twice the bins); the fourth the
// default, 512 chosen.
nelkit_select* nelkit_select_new_fft_sizes(float smallest);

/* ---- xy plot ---- */
/* A polyline plot over a background image: set_points copies the points
   under lock (any size: the buffers grow), expose draws them into the
   area_ rectangle, a point at area_x + area_w * (x_scale * x + x_offset)
   and likewise in y, upwards from the bottom (kept within the area). */
struct nelkit_xydraw {
	nelkit_widget* widget = nullptr;
	float width = 400, height = 300;
	cairo_surface_t* image = nullptr;
	float image_scale = 1.f;
	void (*draw_cb)(cairo_t*, void*) = nullptr;
	void* draw_handle = nullptr;
	float line_width = 1.5f;
	float colour[4] = {1, 1, 1, 1};
	std::mutex lock;
	uint32_t count = 0, capacity = 0;
	std::vector<float> xs, ys;
	float x_scale = 1, x_offset = 0, y_scale = 1, y_offset = 0;
	float area_x = 0, area_w = 400, area_y = 0, area_h = 300;
};
typedef nelkit_xydraw NelKitXYDraw;
nelkit_xydraw* nelkit_xydraw_new();
void nelkit_xydraw_set_surface(nelkit_xydraw* p, cairo_surface_t* image, float scale);
void nelkit_xydraw_set_points(nelkit_xydraw* p, uint32_t n, const float* xs, const float* ys);
void nelkit_xydraw_destroy(nelkit_xydraw* p);

/* ---- scale (linear slider with marks) ---- */
/* A linear slider with labelled marks, dragged or scrolled in steps of
   step; value_cb runs after each change of value, nelkit_scale_set_value's
   included (a unit that sets it from a port event keeps the callback from
   writing the value back). */
struct nelkit_scale {
	nelkit_widget* widget = nullptr;
	float min = 0, max = 1, step = 1, value = 0, default_value = 0;
	float drag_x = -1, drag_y = -1, drag_value = 0;
	bool sensitive = true, prelight = false;
	bool (*value_cb)(nelkit_widget*, void*) = nullptr;
	void* value_handle = nullptr;
	void (*touch_cb)(void*, uint32_t, int) = nullptr;
	void* touch_handle = nullptr;
	uint32_t touch_id = 0;
	bool touching = false;
	cairo_pattern_t *trough_pattern = nullptr, *knob_pattern = nullptr;
	cairo_surface_t* mark_surface = nullptr;
	float width = 0, height = 0;
	bool horizontal = true;
	std::vector<std::string> mark_labels;
	std::vector<bool> mark_has_label;
	std::vector<float> mark_values;
	int mark_count = 0;
	bool marks_dirty = false;
	PangoFontDescription* font = nullptr;
	float mark_colour[4] = {.9f, .9f, .9f, 1.f};
	float mark_extent = 0;
	std::mutex lock;
};
typedef nelkit_scale NelKitScale;
nelkit_scale* nelkit_scale_new(float min, float max, float step, bool horizontal);
void nelkit_scale_set_value(nelkit_scale* s, float v);
void nelkit_scale_add_mark(nelkit_scale* s, const char* label, float value);
/* The knob's offset in pixels along the trough for value v. */
int nelkit_scale_knob_position(const nelkit_scale* s, float v);
void nelkit_scale_destroy(nelkit_scale* s);

/* ---- the LV2 GUI glue ---- */

/* The hooks of one GUI unit, each called by the glue on the GUI thread:
   build once in instantiate, before the window exists (it makes the unit's
   record and its tree and returns the root); port_event for each of the
   host's port events; show and hide when the host shows or hides an
   external UI; cleanup once, after the window is destroyed (or when
   instantiate fails after build), to free the record and its widgets. */
struct nelkit_unit {
	void* (*build)(nelkit_gui* gui, LV2UI_Write_Function write, LV2UI_Controller controller, nelkit_widget** root,
	               const LV2_Feature* const* features, const char* plugin_uri) = nullptr;
	void (*port_event)(void* ui, uint32_t port, uint32_t size, uint32_t format, const void* buffer) = nullptr;
	void (*cleanup)(void* ui) = nullptr;
	void (*show)(void* ui) = nullptr;
	void (*hide)(void* ui) = nullptr;
	void (*overlay)(nelkit_widget* root, cairo_t* cr, const nelkit_rect* area) = nullptr;
	bool resizable = true;
	/* The tuner's form: the canvas is scaled to fit the window instead of
	   being laid out again, and the size is told to the host at once. */
	bool fit_canvas = false;
	// Window title when no external-UI host names the plug-in (default: the
	// meters URI base).
	const char* title = nullptr;
};

/* A unit of the usual kind: built, fed, cleaned up, shown and hidden. */
inline nelkit_unit nelkit_unit_of(decltype(nelkit_unit::build) build, decltype(nelkit_unit::port_event) port_event,
                                  decltype(nelkit_unit::cleanup) cleanup, decltype(nelkit_unit::show) show,
                                  decltype(nelkit_unit::hide) hide, bool resizable = true)
{
	nelkit_unit u;
	u.build = build;
	u.port_event = port_event;
	u.cleanup = cleanup;
	u.show = show;
	u.hide = hide;
	u.resizable = resizable;
	return u;
}

/* The glue's record of one GUI instance: made by nelkit_gui_instantiate,
   freed by nelkit_gui_cleanup (see Ownership at the top). Units read it
   through nelkit_widget_gui; root and ui belong to the unit. */
struct nelkit_gui {
	PluginView* view = nullptr;
	const LV2UI_Resize* resize = nullptr;
	LV2UI_Write_Function write_function = nullptr;
	LV2UI_Controller controller = nullptr;
	/* the host's parent window (ui:parent); null with an external-UI host */
	void* parent = nullptr;
	/* keep the window on top: by default unless the host gave a transient
	   window to stay above (transient_id); ZY7_ON_TOP overrides */
	bool ontop = true;
	int64_t transient_id = 0;
	const void* extui_host = nullptr;
	/* What an external-UI host holds and calls (run at its idle rate, show,
	   hide); gui leads back to this record. */
	struct extui_widget_rec {
		void (*run)(extui_widget_rec*);
		void (*show)(extui_widget_rec*);
		void (*hide)(extui_widget_rec*);
		nelkit_gui* gui;
	} extui_widget{};
	int width = 0, height = 0;
	/* where the canvas sits in the window and how much a window pixel is on
	   the canvas (xyscale: above 1 when the canvas is shown shrunk) */
	int xoff = 0, yoff = 0;
	float xyscale = 1.f;
	bool gl_initialized = false;
	char version_text[128] = {0};
	/* a window resize has been asked for and the canvas is not drawn until the
	   reshape arrives; resize_toplevel: the window takes the size without new
	   size hints (a scale change, a restored natural size) */
	bool resize_in_progress = false, resize_toplevel = false;
	/* 1 show, -1 hide, left by the external UI's show and hide for the next run */
	std::atomic<int> show_request{0};
	bool relayout_pending = false;
	cairo_t* cr = nullptr;
	cairo_surface_t* surface = nullptr;
	unsigned char* texture_data = nullptr;
	unsigned int texture_id = 0;
	int canvas_w = 0, canvas_h = 0; /* pixel size of the canvas */
	int dirty_x = 0, dirty_y = 0, dirty_w = 0, dirty_h = 0; /* canvas part not yet uploaded */
	nelkit_widget* root = nullptr;
	void* ui = nullptr;
	nelkit_rect expose_area;
	nelkit_widget* mousefocus = nullptr;
	nelkit_widget* mousehover = nullptr;
	nelkit_redraw_ring* redraw_ring = nullptr;
	/* the host's ui:resize is told the new size at the next idle */
	bool resize_pending = false;
	bool canvas_resized = false;
	/* the external-UI host's closed callback; close_requested is set by the
	   window's close button and carried out at the next run */
	void (*close_ui)(LV2UI_Controller) = nullptr;
	bool close_requested = false;
	/* called when the scale changes to requested_scale (ZY7_WIDGET_SCALE at
	   start, snapped), before the tree is laid out again */
	void (*scale_hook)(nelkit_widget* root, void* data, float new_scale, float old_scale) = nullptr;
	float requested_scale = 1.f;
	void* scale_hook_data = nullptr;
	const nelkit_unit* unit = nullptr;
	int frames_drawn = 0;
	/* While set, a window reshape keeps the canvas at the tree's natural
	   size and shows it scaled into the window (as the unit's fit_canvas
	   does always); the goniometer sets it while its settings are hidden. */
	bool fit_canvas = false;
	/* A painter drawn over the whole tree while set (the scaling overlay). */
	void (*overlay)(nelkit_widget* root, cairo_t* cr, const nelkit_rect* area) = nullptr;
};
typedef nelkit_gui NelKitGlUi;
typedef nelkit_widget NelKitWidget;
typedef nelkit_event NelKitButtonEvent;

/* The GUI-scaling overlay: a top-level box's mouse-down handler and its painter. */
nelkit_widget* nelkit_scaling_overlay_mousedown(nelkit_widget* root, const nelkit_event* ev);
void nelkit_scaling_overlay_paint(nelkit_widget* root, cairo_t* cr, const nelkit_rect* area);

/* Switches the natural-canvas form on or off and lays the tree out at its
   natural size again; the window's minimum becomes that size, its aspect
   ratio locked while the canvas is fitted. */
void nelkit_gui_set_fit_canvas(nelkit_gui* gui, bool fit);

/* Snaps a requested widget scale to the offered steps (ties to the smaller). */
/* Steps 1, 1.1, 1.15, 1.2, 1.25, 1.5, 1.75 and 2; null or unreadable text
   gives 1. */
float nelkit_snap_scale(const char* text);
/* Builds the unit and opens its window (embedded in ui:parent, or hidden
   for an external-UI host, whose widget record goes to *widget); null,
   with nothing left behind, without a parent window, when the unit will
   not build or when the window cannot be made. */
LV2UI_Handle nelkit_gui_instantiate(const nelkit_unit* unit, const char* plugin_uri, LV2UI_Write_Function write,
                                    LV2UI_Controller controller, LV2UI_Widget* widget,
                                    const LV2_Feature* const* features);
void nelkit_gui_cleanup(LV2UI_Handle handle);
void nelkit_gui_port_event(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer);
/* Carries out show and hide requests, processes window events (drawing the
   canvas) and tells the host a new size; always 0. An external-UI host's
   run does the same instead. */
int nelkit_gui_idle(LV2UI_Handle handle);
const void* nelkit_gui_extension_data(const char* uri);
/* Lays the tree out again after a change of its natural size: grow_window
   resizes the window to it, otherwise the window keeps its size (at least
   the natural one, shown scaled down when the host will not grow it);
   keep_window: the layout only, no redraw or resize is asked for. */
void nelkit_toplevel_relayout(nelkit_gui* gui, bool grow_window, bool keep_window);
/* Window callbacks, exposed for tests that drive the glue without X events. */
void nelkit_gl_display(PluginView* view);
void nelkit_gl_reshape(nelkit_gui* gui, int w, int h);
void nelkit_gl_mouse(PluginView* view, int button, bool press, int x, int y);
void nelkit_gl_motion(PluginView* view, int x, int y);
void nelkit_gl_scroll(PluginView* view, int x, int y, float dx, float dy);
/* Draws everything pending into the canvas now (tests and benchmarks). */
void nelkit_gui_draw_pending(nelkit_gui* gui);
/* Exposes the whole tree into a cairo context (off-screen rendering). */
void nelkit_render_tree(nelkit_widget* root, cairo_t* cr);
/* Lays a free-standing tree out at its natural size (no glue needed). */
void nelkit_layout_tree(nelkit_widget* root, int* width, int* height);

