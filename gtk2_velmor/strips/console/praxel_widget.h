#pragma once

/* PraxelWidget: the base canvas item of every control drawn on a console
 * strip section (knobs, faders, toggles, meters, labels, the joystick): its
 * rectangle, the flags its section and the pointer set, the control, meter
 * control and stripable it is bound to. With it the class-wide services all
 * strip widgets use: the strip type of a route and the theme colours by
 * strip type, the console fonts scaled by the strip scale (ScreenSizer) and
 * the shared strip images (PraxelTextures). GUI thread only. */

#include <memory>
#include <string>

#include <cairomm/context.h>
#include <gdkmm/pixbuf.h>
#include <pangomm/fontdescription.h>

#include "zelt/signals.h"

#include "canvas/item.h"
#include "widgets/binding_proxy.h"

namespace ZELT {
class Controllable;
}
namespace VELMOR {
class ControlGroup;
class ReadOnlyControl;
class Route;
class Stripable;
}

// Made by its section (a PraxelStrip) as a child canvas item and deleted with it.
class PraxelWidget : public VelmorCanvas::Item
{
public:
	// what kind of route a strip shows; picks the theme colours of its sections
	enum widget_strip_type {
		StripNone = 0,
		StripAudioBus = 1,
		StripAudioTrack = 2,
		StripFoldback = 3,
		StripMaster = 4,
		StripMidiBus = 5,
		StripMidiTrack = 6,
		StripPraxel1to8 = 7,
		StripPraxel9to16 = 8,
		StripMonitor = 9,
		StripSurround = 10,
		StripVCA = 11,
	};
	typedef int widget_strip_section;

	PraxelWidget (VelmorCanvas::Item* parent);
	~PraxelWidget () override;

	// drops the engine connections and forgets the control, meter and stripable
	// (the section calls it before binding the widget to another route)
	virtual void clear_connections ();
	// the rectangle in the section's coordinates (pixels); redraws only on change
	virtual void set_size (VelmorCanvas::Rect const&);
	// redraws from the bound control's value; every widget kind overrides it
	virtual void update_display ();
	// the part of the widget drawn into the section's cached background
	virtual void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool) const {}
	virtual void render_bg_top (Cairo::RefPtr<Cairo::Context>, bool) const {}

	void compute_bounding_box () const override;

	// from the route's presentation flags (mix buses split at bus 8); StripNone for null
	static widget_strip_type get_strip_type_from_route (std::shared_ptr<VELMOR::Route>);
	// the theme colour (RGBA) of an element for a strip type; the section is unused
	static uint32_t get_sub_color_from_strip_info (int strip_type, widget_strip_section, std::string const& element);
	/* the theme colour name looked up for a strip type and element */
	// ("praxel strip audio track section: " + element); a "Coding Error" name
	// for a type outside 1 to 11
	static std::string strip_color_name (int strip_type, std::string const& element);

	VelmorCanvas::Rect const& rect () const { return _rect; }
	std::shared_ptr<ZELT::Controllable> controllable () const { return _controllable; }
	std::shared_ptr<VELMOR::Stripable> stripable () const { return _stripable; }
	bool hovering () const { return _hovering; }
	bool dragging () const { return _dragging; }

	// drawn as in a selected strip, and in the larger (fat) size
	bool _selected;
	bool _fat;
	// how much larger a fat widget is drawn (1.4 times; less where a pane
	// fits its sections to its height)
	float _fat_scale;

	/* the factor of the console font: 1.1 when fat (at 1.4 times the
	 * unit, in proportion at another fat scale), 1 otherwise */
	float font_factor () const;
	// a widget_strip_type
	int _strip_type;
	widget_strip_section _strip_section;

protected:
	/* the drawing unit: the strip scale, the fat scale times larger when fat */
	float unit () const;
	/* the rectangle in window coordinates */
	VelmorCanvas::Rect window_rect () const;
	/* `cr` saved, its origin moved to the widget's top left corner (half a
	 * pixel up, onto the pixel grid); the rectangle in window coordinates.
	 * The caller restores `cr`. */
	VelmorCanvas::Rect begin_render (Cairo::RefPtr<Cairo::Context> const& cr) const;
	/* the pointer entering (true) or leaving the widget: lit or unlit and
	 * redrawn; with a control, that control is announced as the one under the
	 * pointer on entering and none on leaving (GUIFocusChanged) */
	void set_hovering (bool yn, std::shared_ptr<ZELT::Controllable> const& focus = std::shared_ptr<ZELT::Controllable> ());
	/* the event handler of a widget that only lights up under the pointer:
	 * entering and leaving set the light; every event passes on (false) */
	bool hover_events_only (GdkEvent*);
	/* a value the widget draws (`shown`) takes `v`, redrawing the widget
	 * when that changes it */
	void show_value (float& shown, float v);

	VelmorCanvas::Rect _rect;
	bool _hovering;
	bool _dragging;
	ZELT::ScopedConnectionList _widget_connections;
	ZELT::ScopedConnection _control_connection;
	VelmorWidgets::BindingProxy _binding_proxy;
	std::shared_ptr<ZELT::Controllable> _controllable;
	std::shared_ptr<VELMOR::ReadOnlyControl> _meter_control;
	// the routes moved with the control during a drag (null otherwise)
	std::shared_ptr<VELMOR::ControlGroup> _touch_group;
	std::shared_ptr<VELMOR::Stripable> _stripable;
	/* the record every engine connection of the widget dies with */
	ZELT::EventLoop::InvalidationRecord* _invalidation;
};

/* the colour (RGBA) as the source of `cr`, at `alpha`, or at its own alpha
 * when `alpha` is below 0 */
void praxel_set_source (Cairo::RefPtr<Cairo::Context> const& cr, uint32_t rgba, double alpha = -1);

/* a rounded rectangle whose radius never goes below 0 (boxy buttons take
 * radii that would otherwise be negative) */
void praxel_rrect (Cairo::RefPtr<Cairo::Context> const& cr, double x, double y, double w, double h, double r);

/* lower when below, else the smaller of value and upper */
float f_range_check (float lower, float value, float upper);

/* The console fonts at the strip scale, and the strip scale a screen suggests. */
class ScreenSizer
{
public:
	ScreenSizer ();
	// made on first use; prints the screen height and scales it found
	static ScreenSizer* instance ();
	// the suggested strip scale for the smallest monitor (0.7 to 1)
	float scale;

	// the console fonts at factor times 10 (bold: 12) pixels, times the strip and
	// UI scales; the description is cached until the pixel size changes
	static Pango::FontDescription GetFontDesc (float factor);
	static Pango::FontDescription GetBigBoldFontDesc (float factor);
	/* the pixel sizes the two getters use for a factor */
	static int font_pixels (float factor);
	static int big_bold_font_pixels (float factor);
	/* the suggestion for the smallest monitor height */
	static float suggested_scale (int min_monitor_height);

private:
	static ScreenSizer* _instance;
	static int _font_px;
	static int _bold_px;
	static Pango::FontDescription _font;
	static Pango::FontDescription _bold;
};

/* The shared strip images, each loaded when a section first paints it (the
 * program's start does not decode them for a mixer not yet on screen). */
// A missing image is looked for once; the sections draw without it (null).
class PraxelTextures
{
public:
	static Glib::RefPtr<Gdk::Pixbuf> const& zp_strip_texture ();
	static Glib::RefPtr<Gdk::Pixbuf> const& zp_logo_texture ();
	static Glib::RefPtr<Gdk::Pixbuf> const& zp_scratch_texture ();
	static Glib::RefPtr<Gdk::Pixbuf> const& atmos_logo_texture ();
};
