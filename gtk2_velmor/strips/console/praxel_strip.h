#pragma once

/* The console strip's section framework. A console strip is a vertical
 * stack of sections (input controls, EQ, dynamics, sends, fader, panner,
 * switcher, spill box, slate, VCA); each is one canvas item, PraxelStrip,
 * drawn with cairo inside a small canvas widget of its own,
 * PraxelStripCanvas, so that the windows that build strips pack, hide and
 * resize sections one by one. Sections share one process-wide cache of
 * pre-rendered backgrounds per kind, width mode and selection.
 * PraxelMessageReflector carries slate texts and section show/hide requests
 * from strip widgets to the strips and the mixer. GUI thread only. */

#include <list>
#include <map>
#include <memory>
#include <string>

#include <cairomm/pattern.h>
#include <gdkmm/color.h>
#include <sigc++/signal.h>

#include "zelt/id.h"
#include "zelt/properties.h"
#include "zelt/signals.h"

#include "canvas/canvas.h"
#include "canvas/item.h"

#include "strips/console/praxel_widget.h"

namespace VELMOR {
class Route;
}

// A section that can fold to a narrow column (the mixer's PraxelSection kinds);
// CollapseChanged tells its canvas to request the other width.
class PraxelStripCollapsible
{
public:
	PraxelStripCollapsible () : _collapsed (false) {}
	virtual ~PraxelStripCollapsible () {}
	virtual bool collapsed () const { return false; }
	sigc::signal<void> CollapseChanged;

protected:
	bool _collapsed;
};

// Owned by its PraxelStripCanvas (the canvas's root item's child); owns its
// widgets through the canvas item tree.
class PraxelStrip : public VelmorCanvas::Item, public PraxelStripCollapsible
{
public:
	PraxelStrip (VelmorCanvas::Item* parent);
	~PraxelStrip () override;

	// lays the section's widgets out for an allocation in pixels (the canvas calls
	// it on every size allocation)
	virtual void scale_strip_to (float width, float height, bool) = 0;
	// binds the section and its widgets to a route (null: none, the widgets hide);
	// drops every connection to the previous route first. Derived sections bind
	// their controls after calling it.
	virtual void set_strip_route (std::shared_ptr<VELMOR::Route>, bool);
	// draws the background that render_bg_pattern caches
	virtual void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool selected);
	// the cached backgrounds of the visible widgets, each in its own saved
	// state of `cr`
	void render_widget_backgrounds (Cairo::RefPtr<Cairo::Context> const& cr, bool flag, bool selected) const;
	// the panel of a section of W by H pixels: the strip's background, then
	// the section's rounded fill, which `cr` is left saved and clipped to
	void begin_panel (Cairo::RefPtr<Cairo::Context> const& cr, double W, double H) const;
	// the route's name, colour or similar changed
	virtual void strip_property_changed (ZELT::PropertyChange const&) = 0;
	// events on the section outside its widgets; true: consumed
	virtual bool strip_event_handler (GdkEvent*) { return true; }
	virtual void set_size (VelmorCanvas::Rect const&);

	void render (VelmorCanvas::Rect const& area, Cairo::RefPtr<Cairo::Context>) const override;
	void compute_bounding_box () const override;

	// fills the shared cache entry of this section's key for that size (pixels);
	// nothing without a route (except on VCA strips) or below 4 by 4 pixels
	void render_bg_pattern (int width, int height, bool selected);
	// through an intermediate group unless flat buttons are on (or force)
	void render_child_widgets (VelmorCanvas::Rect const& area, Cairo::RefPtr<Cairo::Context>, bool force) const;
	// the theme colours changed: the cached backgrounds of this key go
	void color_handler ();
	/* the route's colour, or the colour of a group of it that shares its
	 * colour (read only: the group has it from when the section bound the
	 * route or the route joined the group) */
	Gdk::Color route_color () const;
	// sends the text to the strip's slate through PraxelMessageReflector
	void set_slate_text (std::string const&);

	/* the section panel most sections draw as their background */
	void render_section_panel (Cairo::RefPtr<Cairo::Context>, bool flag, bool selected);

	std::shared_ptr<VELMOR::Route> route () const { return _route; }
	std::list<PraxelWidget*> const& widgets () const { return _widgets; }
	VelmorCanvas::Rect const& rect () const { return _rect; }
	/* The drawing unit in pixels: the "praxel-strip-scale" option, 1.4
	 * times that while fat. */
	float unit () const;
	/* the key of this section's cached background */
	// (section, strip type, fat and selected packed into one number)
	unsigned int background_key (bool selected) const;
	// true when the key has a pattern; its size in pixels into width and height
	static bool has_cached_background (unsigned int key, int* width = 0, int* height = 0);
	// drops every cached background (and its display copy)
	static void clear_background_cache ();

	// a PraxelWidget::widget_strip_type; the section kind is the derived class's
	int _strip_type;
	int _strip_section;
	bool _selected;
	bool _fat;
	// how much larger a fat section is drawn (see PraxelWidget::_fat_scale)
	float _fat_scale;
	/* the factor of the console font, as PraxelWidget::font_factor */
	float font_factor () const { return _fat ? 1.1f * _fat_scale / 1.4f : 1.f; }

protected:
	// the section's list of widgets to bind and lay out; the canvas item tree owns them
	void add_widget (PraxelWidget*);
	/* a colour-sharing group of the route that has no colour yet is given
	 * one, as its tab would give it */
	void give_group_its_color ();

	VelmorCanvas::Rect _rect;
	std::list<PraxelWidget*> _widgets;
	std::shared_ptr<VELMOR::Route> _route;
	// dropped when the section takes another route
	ZELT::ScopedConnectionList _route_connections;
	ZELT::ScopedConnectionList _section_connections;
	/* lives as long as the section */
	ZELT::ScopedConnectionList _long_connections;
	// invalidated when the section goes, so no queued handler runs after it
	ZELT::EventLoop::InvalidationRecord* _invalidation;
	sigc::connection _colors_connection;

	// the cached backgrounds by background_key, with the size each was drawn at
	static std::map<unsigned int, Cairo::RefPtr<Cairo::SurfacePattern>> _patterns;
	static std::map<unsigned int, std::pair<double, double>> _pattern_sizes;

	/* Each cached background copied once to the display's side: a redraw
	 * on screen then copies pixels there instead of sending the whole
	 * image to the display again (most of a meter frame's cost). Each copy
	 * remembers the image it was made from. */
	struct ScreenCopy {
		Cairo::RefPtr<Cairo::SurfacePattern> image;
		Cairo::RefPtr<Cairo::SurfacePattern> copy;
	};
	static std::map<unsigned int, ScreenCopy> _screen_patterns;
	static Cairo::RefPtr<Cairo::SurfacePattern> background_for (unsigned int key, Cairo::RefPtr<Cairo::SurfacePattern> const& image, Cairo::RefPtr<Cairo::Context> const&);
};

/* A section with no widgets that draws only the section panel. */
class PraxelStripSpacer : public PraxelStrip
{
public:
	PraxelStripSpacer (VelmorCanvas::Item* parent) : PraxelStrip (parent) {}
	void scale_strip_to (float width, float height, bool) override { set_size (VelmorCanvas::Rect (0, 0, width, height)); }
	void render_bg (Cairo::RefPtr<Cairo::Context> c, bool f, bool s) override { render_section_panel (c, f, s); }
	void strip_property_changed (ZELT::PropertyChange const&) override {}
};

// One section's widget. The windows that build strips (the mixer strip, the
// properties pane) make and pack these; the derived class makes the section.
class PraxelStripCanvas : public VelmorCanvas::GtkCanvas
{
public:
	PraxelStripCanvas ();
	~PraxelStripCanvas () override;

	// the section's size in pixels at strip scale 1; the canvas requests it
	// times the strip scale (a collapsed section 20 wide)
	virtual float natural_width () const { return 104.f; }
	virtual float natural_height () const = 0;

	// follows the strip scale option
	void ui_parameter_changed (std::string const&);
	// stores the request so collapse and scale changes can request it again
	void set_size_request (double width, double height);
	// binds the section to a route and renders both cached backgrounds
	void set_route (std::shared_ptr<VELMOR::Route>, bool);
	void set_selected (bool);
	// draws the section and its widgets larger: `scale` times the unit
	// (1.4; a pane that fits its sections to its height gives less)
	void set_fat (bool, float scale = 1.4f);
	bool fat () const;

	// null until the derived class makes its section
	PraxelStrip* strip () const { return _strip; }

protected:
	void on_size_request (Gtk::Requisition*) override;
	void on_size_allocate (Gtk::Allocation&) override;
	void request_stored_size ();

	PraxelStrip* _strip;
	double _requested_width;
	double _requested_height;
	sigc::connection _ui_connection;
	/* made by the first set_fat (true): one re-request per collapse */
	sigc::connection _collapse_connection;
};

/* A canvas holding one spacer section of the given natural size. */
class PraxelStripSpacerCanvas : public PraxelStripCanvas
{
public:
	PraxelStripSpacerCanvas (float natural_height, float natural_width = 104.f);
	float natural_width () const override { return _w; }
	float natural_height () const override { return _h; }

private:
	float _w;
	float _h;
};

// Messages between strip widgets and whoever shows the strips (the mixer and
// its strips, the properties pane), keyed by the route's id. Emitted and
// handled in the GUI thread (listeners connect same-thread).
class PraxelMessageReflector
{
public:
	enum MMRSignal {
		ToggleEQ = 1,
		ToggleComp = 2,
		ToggleGate = 3,
		ToggleSrnd = 4,
		ToggleDeEss = 5,
		ToggleDenoise = 6,
		ToggleBus = 7,
		ToggleCtrl = 8,
		SyncStripVisibility = 9,
		SyncCueStripVisibility = 10,
		SlateText = 13,
		RouteOpsMenu = 14,
	};
	// (route id, what, text): the text is the slate's for SlateText, else empty;
	// SyncStripVisibility carries no route id
	static ZELT::Signal<void (ZELT::ID, MMRSignal, std::string)> MMRSignalReflector;
	/* the mixer's strip element a toggle message (1 to 8) flips; -1 for others */
	static int strip_element_for (MMRSignal);
};
