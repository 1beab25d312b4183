/* Canvases: the item tree with its event dispatch, and the GTK widgets that
 * show one. */
#pragma once

#include <functional>
#include <list>
#include <vector>

#include <cairomm/surface.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/alignment.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>
#include <pangomm/context.h>
#include <sigc++/sigc++.h>

#include "canvas/container.h"
#include "canvas/types.h"

namespace VelmorCanvas {

class ScrollGroup;

/* The item tree, its drawing and its event dispatch, apart from any window
 * system. GtkCanvas shows one in a widget, ImageCanvas draws one into memory. */
class Canvas
{
public:
	Canvas ();
	virtual ~Canvas ();

	Root* root () { return &_root; }
	Root const* root () const { return &_root; }

	/* Draws the part of the canvas inside `area` (window coordinates); the
	 * context's user space must be window coordinates. */
	void render (Rect const& area, Cairo::RefPtr<Cairo::Context> const&) const;

	/* Lets the items on view prepare their drawings (before a redraw that
	 * will follow soon, e.g. after scrolling). */
	void prepare_for_render () const;

	/* Marks an area (window coordinates) as needing to be drawn again. */
	virtual void request_redraw (Rect const& area) = 0;
	/* The part of the canvas on view, window coordinates. */
	virtual Rect visible_area () const = 0;
	virtual Glib::RefPtr<Pango::Context> get_pango_context ();

	void set_background_color (Color);
	Color background_color () const { return _bg_color; }

	/* Scrolling ------------------------------------------------------- */

	void add_scroller (ScrollGroup&);
	/* Whether a registered scroll group lies below the item. */
	bool has_scroll_groups_below (Item const*) const;
	/* Gives every registered scroll group the scroll position. */
	void scroll_to (Coord x, Coord y);
	Duple scroll_position () const { return _scroll_position; }
	/* Window to canvas coordinates through the most scroll-sensitive scroll
	 * group whose contents cover the point (no scroll where none does). */
	Duple window_to_canvas (Duple const&) const;
	Duple canvas_to_window (Duple const&, bool rounded = true) const;

	/* Tells the canvas that the view was zoomed: items under the pointer
	 * are found afresh and a pending tooltip is dropped. */
	void zoomed ();

	/* Draw through an intermediate image surface (off by default). */
	void use_intermediate_surface (bool);
	bool intermediate_surface () const { return _use_intermediate_surface; }

	/* Time the pointer must rest on an item before its tooltip shows. */
	static void set_tooltip_timeout (uint32_t msecs);
	static uint32_t tooltip_timeout () { return _tooltip_timeout_msecs; }

	/* Items under a point given in window coordinates, bottom-most first. */
	void items_at_window_point (Duple const&, std::vector<Item const*>&) const;
	/* The top-most item under a window point that takes events, or null. */
	Item* item_at_window_point (Duple const&) const;

	/* Event dispatch -------------------------------------------------- */

	/* Handles one GDK event whose coordinates are window coordinates:
	 * finds the item under the pointer (sending enter and leave events),
	 * then offers the event to the grab item, the focus item (keys) or the
	 * current item, and on to their parents until one consumes it. */
	bool handle_event (GdkEvent*);
	/* While the gate answers false no item is sent an event, crossings
	 * included, and the current item stays the one the items last heard
	 * of (the first pick after the gate opens sends the crossings): for an
	 * owner whose items must not act while what they show is being built
	 * or taken down. No gate: every event is delivered. */
	void set_event_gate (std::function<bool ()> g) { _event_gate = std::move (g); }
	bool items_take_events () const { return !_event_gate || _event_gate (); }
	/* Finds the item under the pointer again and sends it an enter event,
	 * as if the pointer had just arrived. */
	virtual void re_enter ();

	Item* current_item () const { return _current_item; }
	/* The last pointer position seen, window coordinates. */
	Duple last_pointer () const { return _last_pointer; }
	bool pointer_in_canvas () const { return _pointer_in_canvas; }
	Item* grabbed_item () const { return _grabbed_item; }
	Item* focused_item () const { return _focused_item; }

	/* Signals ---------------------------------------------------------- */

	/* Before each drawing pass. */
	sigc::signal0<void> PreRender;
	/* Every pointer motion over the canvas, window coordinates. */
	sigc::signal1<void, Duple const&> MouseMotion;

	/* Called by items ------------------------------------------------ */

	void item_changed (Item*, Rect const& pre_change_window_box, bool was_visible);
	void item_visual_property_changed (Item*);
	void item_shown_or_hidden (Item*);
	virtual void item_going_away (Item*);
	/* An item left the tree (or stopped taking events) without going away. */
	void item_removed (Item*);
	void grab (Item*);
	void ungrab ();
	void focus (Item*);
	void unfocus (Item*);
	void item_tooltip_changed (Item*);

	/* Number of render() calls on items during the last pass (diagnostics
	 * and benchmarks). */
	mutable uint64_t items_rendered;

protected:
	/* Tooltip hooks for canvases that can show them. */
	virtual void start_tooltip_timeout (Item*) {}
	virtual void stop_tooltip_timeout () {}
	/* Called when an area must be picked again later (item removed). */
	virtual void queue_pick () { _pick_pending = true; }

	void pick_current_item (Duple const& window_point, guint state);
	void deliver_crossings (Item* from, Item* to, guint state, Duple const& where, guint32 time);
	bool deliver_event (GdkEvent*, Item* target);

	Root _root;
	std::function<bool ()> _event_gate;
	Color _bg_color;
	Duple _scroll_position;
	std::list<ScrollGroup*> _scrollers;
	bool _use_intermediate_surface;
	Item* _current_item;
	Item* _grabbed_item;
	Item* _focused_item;
	bool _pointer_in_canvas;
	Duple _last_pointer;
	guint _last_state;
	bool _pick_pending;
	std::list<std::vector<Item*>*> _delivery_chains;
	bool _destroying;

	static uint32_t _tooltip_timeout_msecs;
};

/* A canvas that draws into an image surface. Redraw requests accumulate as
 * damage until render_damage(); useful for tests, thumbnails and export. */
class ImageCanvas : public Canvas
{
public:
	ImageCanvas (int width, int height, Cairo::Format = Cairo::FORMAT_ARGB32);

	void request_redraw (Rect const& area) override;
	Rect visible_area () const override;
	Glib::RefPtr<Pango::Context> get_pango_context () override;

	/* Draws everything. */
	void render_all ();
	/* Draws only the damaged parts, then forgets the damage. Returns the
	 * number of damaged rectangles drawn. */
	size_t render_damage ();
	std::vector<Rect> const& damage () const { return _damage; }
	void clear_damage () { _damage.clear (); }

	Cairo::RefPtr<Cairo::ImageSurface> surface () const { return _surface; }
	/* One pixel as 0xAARRGGBB (un-premultiplied where alpha > 0). */
	uint32_t pixel (int x, int y) const;
	void resize (int width, int height);

private:
	Cairo::RefPtr<Cairo::ImageSurface> _surface;
	std::vector<Rect> _damage;
	Glib::RefPtr<Pango::Context> _pango_context;
};

/* A GTK widget showing a canvas. Pointer, button, scroll, key and crossing
 * events go to the items; exposes draw only the damaged region. Widget items
 * place their GTK widgets inside it. */
class GtkCanvas : public Canvas, public Gtk::EventBox
{
public:
	GtkCanvas ();
	~GtkCanvas () override;

	void request_redraw (Rect const& area) override;
	Rect visible_area () const override;
	Glib::RefPtr<Pango::Context> get_pango_context () override;
	void re_enter () override;

	/* Drawing through the platform's OpenGL view is not offered on this
	 * platform; the call is accepted and the canvas draws with cairo. */
	void use_nsglview (bool retina = true) { (void) retina; }

	/* Hosting real widgets over the canvas (used by widget items). */
	void put_child (Gtk::Widget&, Rect const& window_area);
	void move_child (Gtk::Widget&, Rect const& window_area);
	void remove_child (Gtk::Widget&);

	/* Whether a tooltip window is on screen now. */
	bool tooltip_showing () const;
	/* With single exposure an expose draws the bounding box of its region
	 * in one pass; without (the default) each rectangle of it. */
	void set_single_exposure (bool yn) { _single_exposure = yn; }
	bool single_exposure () const { return _single_exposure; }
	std::string tooltip_text () const;

	void item_going_away (Item*) override;

protected:
	bool on_expose_event (GdkEventExpose*) override;
	bool on_button_press_event (GdkEventButton*) override;
	bool on_button_release_event (GdkEventButton*) override;
	bool on_motion_notify_event (GdkEventMotion*) override;
	bool on_scroll_event (GdkEventScroll*) override;
	bool on_key_press_event (GdkEventKey*) override;
	bool on_key_release_event (GdkEventKey*) override;
	bool on_enter_notify_event (GdkEventCrossing*) override;
	bool on_leave_notify_event (GdkEventCrossing*) override;
	bool on_focus_in_event (GdkEventFocus*) override;
	bool on_focus_out_event (GdkEventFocus*) override;
	void on_size_allocate (Gtk::Allocation&) override;
	void on_size_request (Gtk::Requisition*) override;
	void on_realize () override;
	void on_unmap () override;
	void forall_vfunc (gboolean include_internals, GtkCallback callback, gpointer callback_data) override;
	void on_remove (Gtk::Widget*) override;

	void start_tooltip_timeout (Item*) override;
	void stop_tooltip_timeout () override;
	void queue_pick () override;

private:
	bool show_tooltip ();
	void hide_tooltip ();
	bool idle_pick ();

	struct HostedChild {
		Gtk::Widget* widget;
		Rect area;
	};
	std::list<HostedChild> _hosted;

	Item* _tooltip_item;
	sigc::connection _tooltip_timeout_connection;
	sigc::connection _pick_connection;
	Gtk::Window* _tooltip_window;
	Gtk::Label* _tooltip_label;
	Cairo::RefPtr<Cairo::ImageSurface> _intermediate;
	bool _single_exposure;
};

/* A GtkCanvas inside a widget that follows two adjustments: their values
 * are the canvas's scroll position. */
class GtkCanvasViewport : public Gtk::Alignment
{
public:
	GtkCanvasViewport (Gtk::Adjustment& hadj, Gtk::Adjustment& vadj);

	GtkCanvas* canvas () { return &_canvas; }
	Gtk::Adjustment& hadjustment () { return _hadj; }
	Gtk::Adjustment& vadjustment () { return _vadj; }

protected:
	void on_size_request (Gtk::Requisition*) override;

private:
	void scrolled ();

	GtkCanvas _canvas;
	Gtk::Adjustment& _hadj;
	Gtk::Adjustment& _vadj;
};

} // namespace VelmorCanvas
