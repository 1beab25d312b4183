/*
 * Supplies the base of the console sections and of the canvases that host them. A size allocation
 * lays the section out and draws its background into an image for each selection state; painting
 * then copies the image that fits and draws the child widgets over it. The images sit in static
 * maps shared by all sections, keyed by type, section, fat scale and selection, so equal sections
 * draw them once. Binding a route renews the signal connections and the widgets' type before the
 * backgrounds are drawn, because the key depends on the type.
 */
#include "strips/console/praxel_strip.h"

#include <cmath>

#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"

#include "zedor2ezu/colors.h"
#include "zedor2ezu/utils.h"

#include "config/ui_config.h"
#include "dialogs/routes/route_group_colors.h"
#include "event_loop/gui_loop.h"

using namespace VELMOR;

// Has at most one image per key, whichever section drew it, with its pixel size in the map below.
// The third map holds copies on the display, each remembering the image it was made from.
std::map<unsigned int, Cairo::RefPtr<Cairo::SurfacePattern>> PraxelStrip::_patterns;
std::map<unsigned int, std::pair<double, double>> PraxelStrip::_pattern_sizes;
std::map<unsigned int, PraxelStrip::ScreenCopy> PraxelStrip::_screen_patterns;
ZELT::Signal<void (ZELT::ID, PraxelMessageReflector::MMRSignal, std::string)> PraxelMessageReflector::MMRSignalReflector;

/* ---------------------------------------------------------------- section */

PraxelStrip::PraxelStrip (VelmorCanvas::Item* parent)
	: VelmorCanvas::Item (parent)
	, _strip_type (0)
	, _strip_section (0)
	, _selected (false)
	, _fat (false)
	, _fat_scale (1.4f)
	, _invalidation (new ZELT::EventLoop::InvalidationRecord (__FILE__, __LINE__))
{
	Event.connect (sigc::mem_fun (*this, &PraxelStrip::strip_event_handler));
	_colors_connection = UIConfiguration::instance ().ColorsChanged.connect (sigc::mem_fun (*this, &PraxelStrip::color_handler));
	color_handler ();
}

PraxelStrip::~PraxelStrip ()
{
	// Comes first, so that calls already queued for the GUI loop under this record are dropped
	// instead of reaching a half destroyed section.
	_invalidation->invalidate ();
	_route.reset ();
	_route_connections.drop_connections ();
	_section_connections.drop_connections ();
	_long_connections.drop_connections ();
	_colors_connection.disconnect ();
	// Empties only the list of pointers; the widgets themselves are not deleted here.
	_widgets.clear ();
}

void
PraxelStrip::add_widget (PraxelWidget* w)
{
	_widgets.push_back (w);
}

float
PraxelStrip::unit () const
{
	// The pixel length of one layout unit. At strip scale 1.5 it is 1.5, and in a fat section at
	// the usual 1.4 it is 2.1.
	float const s = (float) UIConfiguration::instance ().get_praxel_strip_scale ();
	return _fat ? s * _fat_scale : s;
}

unsigned int
PraxelStrip::background_key (bool selected) const
{
	/* a fat section at another scale than 1.4 draws another background: the
	 * scale in hundredths in the top byte */
	unsigned const other_scale = _fat && _fat_scale != 1.4f ? ((unsigned) lrintf (_fat_scale * 100.f) & 0xffu) << 24 : 0u;
	// Bit 0 is always set, so no key is 0. Section 2, type 3, selected and not fat gives
	// 0x00020303; the same unselected but fat at scale 1.25 gives 0x7d020305, 0x7d being 125. The
	// top byte holds scales up to 2.55.
	return other_scale | ((unsigned) (_strip_section & 0xff) << 16) | ((unsigned) (_strip_type & 0xff) << 8) | (_fat ? 4u : 0u) | (selected ? 2u : 0u) | 1u;
}

// On a miss w and h are left untouched, and either may be null when the caller does not want it.
bool
PraxelStrip::has_cached_background (unsigned int key, int* w, int* h)
{
	auto i = _patterns.find (key);
	if (i == _patterns.end ()) {
		return false;
	}
	if (w) {
		*w = (int) _pattern_sizes[key].first;
	}
	if (h) {
		*h = (int) _pattern_sizes[key].second;
	}
	return true;
}

// Affects every section: until render_bg_pattern runs again for a key, render finds no image and
// paints just the plain strip colour beneath the widgets.
void
PraxelStrip::clear_background_cache ()
{
	_patterns.clear ();
	_pattern_sizes.clear ();
	_screen_patterns.clear ();
}

Cairo::RefPtr<Cairo::SurfacePattern>
PraxelStrip::background_for (unsigned int key, Cairo::RefPtr<Cairo::SurfacePattern> const& image, Cairo::RefPtr<Cairo::Context> const& cr)
{
	Cairo::RefPtr<Cairo::Surface> target = cr->get_target ();
	/* only a display surface gains from a copy of its own kind */
	if (!target || cairo_surface_get_type (target->cobj ()) != CAIRO_SURFACE_TYPE_XLIB) {
		return image;
	}
	auto i = _screen_patterns.find (key);
	// A copy counts only while it comes from the very same pattern object. When render_bg_pattern
	// replaces the image, at a new size for instance, the pointers differ and the copy is made
	// anew.
	if (i != _screen_patterns.end () && i->second.image == image) {
		return i->second.copy;
	}
	cairo_surface_t* pixels = 0;
	// The surface obtained here is borrowed from the pattern, so it is not destroyed. If it is no
	// image surface its size cannot be asked below, and the original pattern serves instead.
	if (cairo_pattern_get_surface (image->cobj (), &pixels) != CAIRO_STATUS_SUCCESS || !pixels || cairo_surface_get_type (pixels) != CAIRO_SURFACE_TYPE_IMAGE) {
		return image;
	}
	Cairo::RefPtr<Cairo::Surface> copy = Cairo::Surface::create (target, Cairo::CONTENT_COLOR_ALPHA, cairo_image_surface_get_width (pixels), cairo_image_surface_get_height (pixels));
	Cairo::RefPtr<Cairo::Context> c = Cairo::Context::create (copy);
	// Copies the pixels together with their alpha instead of blending them into the new surface.
	c->set_operator (Cairo::OPERATOR_SOURCE);
	cairo_set_source_surface (c->cobj (), pixels, 0, 0);
	c->paint ();
	Cairo::RefPtr<Cairo::SurfacePattern> p = Cairo::SurfacePattern::create (copy);
	_screen_patterns[key] = ScreenCopy { image, p };
	return p;
}

void
PraxelStrip::set_size (VelmorCanvas::Rect const& r)
{
	if (r.x0 == _rect.x0 && r.y0 == _rect.y0 && r.x1 == _rect.x1 && r.y1 == _rect.y1) {
		return;
	}
	begin_change ();
	_rect = r;
	set_bounding_box_dirty ();
	end_change ();
}

void
PraxelStrip::compute_bounding_box () const
{
	// A rectangle without any extent keeps the previous bounding box, yet still clears the dirty
	// flag.
	if (_rect.x0 != _rect.x1 || _rect.y0 != _rect.y1) {
		_bounding_box = _rect;
	}
	_bounding_box_dirty = false;
}

void
PraxelStrip::set_strip_route (std::shared_ptr<Route> r, bool)
{
	_route = r;
	_strip_type = r ? PraxelWidget::get_strip_type_from_route (r) : 0;
	// The old route's handlers go before new ones are added; otherwise a rebinding would leave the
	// section answering to both routes, or twice to the same one.
	_route_connections.drop_connections ();
	_section_connections.drop_connections ();
	for (PraxelWidget* w : _widgets) {
		w->clear_connections ();
		w->_strip_type = _strip_type;
		w->_strip_section = _strip_section;
	}
	// Everything starts hidden, so an overriding section calls this method first and then shows
	// just the widgets that suit the route.
	for (VelmorCanvas::Item* c : items ()) {
		c->hide ();
	}
	if (r) {
		/* with the section's own record: a handler never runs after the
		 * section is gone */
		r->PropertyChanged.connect (_route_connections, _invalidation,
		                            [this] (ZELT::PropertyChange const& pc) { strip_property_changed (pc); }, gui_loop ());
		r->presentation_info ().PropertyChanged.connect (_route_connections, _invalidation,
		                                                 [this] (ZELT::PropertyChange const& pc) { strip_property_changed (pc); }, gui_loop ());
		/* a group the route is in, or joins, has its colour from then on:
		 * route_color only reads it */
		give_group_its_color ();
		r->route_group_changed.connect (_route_connections, _invalidation, [this] () { give_group_its_color (); }, gui_loop ());
	}
}

void
PraxelStrip::give_group_its_color ()
{
	RouteGroup* g = _route ? _route->route_group () : nullptr;
	if (g && g->is_color ()) {
		// Called for its effect on the group; the returned colour is not needed here.
		RouteGroupColors::group_color (g);
	}
}

void
PraxelStrip::render_widget_backgrounds (Cairo::RefPtr<Cairo::Context> const& cr, bool flag, bool selected) const
{
	for (PraxelWidget* w : _widgets) {
		if (w->visible ()) {
			cr->save ();
			w->render_bg (cr, flag, selected);
			cr->restore ();
		}
	}
}

// Leaves the context saved and clipped to the rounded panel, so whatever the caller draws next
// stays inside it. The caller must call restore once, as render_section_panel does at its end.
void
PraxelStrip::begin_panel (Cairo::RefPtr<Cairo::Context> const& cr, double W, double H) const
{
	float const u = unit ();
	praxel_set_source (cr, UIConfiguration::instance ().color ("praxel strip bg"), 1.0);
	cr->rectangle (0, 0, W, H);
	cr->fill ();
	cr->save ();
	praxel_set_source (cr, PraxelWidget::get_sub_color_from_strip_info (_strip_type, _strip_section, "fill"), 1.0);
	Zedor2ezu::rounded_rectangle (cr, u, u, W - 2 * u, H - 2 * u, 5 * u);
	// The path has to survive the fill, since the clip uses it too.
	cr->fill_preserve ();
	cr->clip ();
}

void
PraxelStrip::render_bg (Cairo::RefPtr<Cairo::Context> cr, bool, bool selected)
{
	// All backgrounds are finished before any top layer is drawn, so a neighbour's background
	// cannot cover a widget's top layer.
	render_widget_backgrounds (cr, true, selected);
	for (PraxelWidget* w : _widgets) {
		// Undoes any transformation so that each top layer starts from the image's own origin. It
		// stands outside the save, so the reset outlasts the call.
		cr->set_identity_matrix ();
		if (w->visible ()) {
			cr->save ();
			w->render_bg_top (cr, true);
			cr->restore ();
		}
	}
}

void
PraxelStrip::render_section_panel (Cairo::RefPtr<Cairo::Context> cr, bool flag, bool selected)
{
	UIConfiguration& ui (UIConfiguration::instance ());
	VelmorCanvas::Rect const wr = item_to_window (_rect, false);
	double const W = wr.width ();
	double const H = wr.height ();
	float const u = unit ();

	begin_panel (cr, W, H);

	praxel_set_source (cr, PraxelWidget::get_sub_color_from_strip_info (_strip_type, _strip_section, "border"), ui.modifier ("strip border alpha").a ());
	cr->set_line_width (u);
	// Follows the same outline as the clip, so the outer half of the line is cut away: with u 2 a
	// border 1 pixel wide remains.
	Zedor2ezu::rounded_rectangle (cr, u, u, W - 2 * u, H - 2 * u, 5 * u);
	cr->stroke ();

	render_widget_backgrounds (cr, flag, selected);
	cr->restore ();
}

// Makes sure an image of this size exists for the given selection state. An unbound section that
// is not a VCA's is skipped, and so is a size under 4 pixels, as a canvas has before its first
// allocation.
void
PraxelStrip::render_bg_pattern (int width, int height, bool selected)
{
	if (width < 4 || height < 4) {
		return;
	}
	if (!_route && _strip_type != PraxelWidget::StripVCA) {
		return;
	}
	unsigned int const key = background_key (selected);
	auto i = _patterns.find (key);
	if (i != _patterns.end ()) {
		std::pair<double, double> const& sz = _pattern_sizes[key];
		// An equal section may have drawn this image already, in which case nothing is left to do.
		// Another size replaces the image for all sections sharing the key.
		if (sz.first == width && sz.second == height) {
			return;
		}
		_patterns.erase (i);
	}
	Cairo::RefPtr<Cairo::ImageSurface> surface = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, width, height);
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (surface);
	Cairo::RefPtr<Cairo::SurfacePattern> pattern = Cairo::SurfacePattern::create (surface);
	// Can be stored before it is drawn, because the pattern refers to the surface and shows what
	// render_bg paints there next.
	_patterns[key] = pattern;
	_pattern_sizes[key] = std::make_pair ((double) width, (double) height);
	render_bg (cr, true, selected);
}

void
PraxelStrip::render (VelmorCanvas::Rect const& area, Cairo::RefPtr<Cairo::Context> cr) const
{
	cr->save ();
	VelmorCanvas::Rect const wr = item_to_window (_rect, false);
	VelmorCanvas::Rect a = wr.intersection (area);
	if (a.empty ()) {
		a = VelmorCanvas::Rect ();
	}
	praxel_set_source (cr, UIConfiguration::instance ().color ("praxel strip bg"), 1.0);
	cr->rectangle (a.x0, a.y0, a.width (), a.height ());
	cr->fill ();

	// Both selection states were prepared beforehand, so a change of selection needs only a
	// repaint that looks up the other key.
	auto i = _patterns.find (background_key (_selected));
	if (i != _patterns.end ()) {
		/* the pattern was drawn with the section's origin at its own */
		Cairo::Matrix m = Cairo::translation_matrix (-wr.x0, -wr.y0);
		Cairo::RefPtr<Cairo::SurfacePattern> bg = background_for (i->first, i->second, cr);
		// The pattern is shared, so its matrix must be set at each paint. For a section at window
		// x 120 the shift is -120, which puts the image's left edge at 120.
		bg->set_matrix (m);
		cr->set_source (bg);
		cr->rectangle (a.x0, a.y0, a.width (), a.height ());
		cr->fill ();
	}

	render_child_widgets (area, cr, false);
	cr->restore ();
}

void
PraxelStrip::render_child_widgets (VelmorCanvas::Rect const& area, Cairo::RefPtr<Cairo::Context> cr, bool force) const
{
	if (force || !UIConfiguration::instance ().get_flat_buttons ()) {
		// The children are drawn into a temporary group that is then painted in one go; with flat
		// buttons and no force they go straight to the target.
		cr->push_group ();
		render_children (area, cr);
		cr->pop_group_to_source ();
		cr->paint ();
	} else {
		render_children (area, cr);
	}
}

void
PraxelStrip::color_handler ()
{
	// Drops both selection states from all three maps, under the key the section has now; the
	// images return with the next render_bg_pattern.
	for (bool sel : { false, true }) {
		unsigned int const key = background_key (sel);
		_patterns.erase (key);
		_pattern_sizes.erase (key);
		_screen_patterns.erase (key);
	}
	begin_visual_change ();
	end_visual_change ();
}

Gdk::Color
PraxelStrip::route_color () const
{
	Gdk::Color c;
	if (!_route) {
		return c;
	}
	uint32_t rgba = _route->presentation_info ().color ();
	RouteGroup* g = _route->route_group ();
	// The group's colour wins only if the group shares its colour and already has one; otherwise
	// the route's own stays. Without a route the caller gets a default Gdk::Color.
	if (g && g->is_color () && g->has_color ()) {
		/* the colour its tab shows (given to the group as the route joined) */
		rgba = g->rgba ();
	}
	Zedor2ezu::set_color_from_rgba (c, rgba);
	return c;
}

void
PraxelStrip::set_slate_text (std::string const& text)
{
	if (_route) {
		// Broadcasts the text with the route's id, so that a listener can tell whose it is; an
		// unbound section sends nothing.
		PraxelMessageReflector::MMRSignalReflector (_route->id (), PraxelMessageReflector::SlateText, text);
	}
}

/* ---------------------------------------------------------------- canvas */

PraxelStripCanvas::PraxelStripCanvas ()
	: _strip (0)
	, _requested_width (0)
	, _requested_height (0)
{
	set_single_exposure (false);
	use_intermediate_surface (false);
	_ui_connection = UIConfiguration::instance ().ParameterChanged.connect (sigc::mem_fun (*this, &PraxelStripCanvas::ui_parameter_changed));
}

PraxelStripCanvas::~PraxelStripCanvas ()
{
	_ui_connection.disconnect ();
	_collapse_connection.disconnect ();
}

void
PraxelStripCanvas::on_size_request (Gtk::Requisition* req)
{
	float const s = (float) UIConfiguration::instance ().get_praxel_strip_scale ();
	// Fractions are cut off: a natural height of 21 at scale 1.25 is 26.25 and asks for 26.
	req->width = (int) (natural_width () * s);
	req->height = (int) (natural_height () * s);
}

void
PraxelStripCanvas::ui_parameter_changed (std::string const& p)
{
	if (p != "praxel-strip-scale") {
		return;
	}
	float const s = (float) UIConfiguration::instance ().get_praxel_strip_scale ();
	float w = natural_width () * s;
	float const h = natural_height () * s;
	if (w < 0 || h < 0) {
		return;
	}
	// The full width is stored before the collapsed one replaces it, so expanding can bring it
	// back. At scale 1.5 a collapsed section asks for 30 pixels.
	_requested_width = w;
	_requested_height = h;
	if (_strip && _strip->collapsed ()) {
		w = s * 20.f;
	}
	Gtk::Widget::set_size_request ((int) w, (int) h);
}

void
PraxelStripCanvas::set_size_request (double width, double height)
{
	if (width < 0 || height < 0) {
		return;
	}
	_requested_width = width;
	_requested_height = height;
	if (_strip && _strip->collapsed ()) {
		width = UIConfiguration::instance ().get_praxel_strip_scale () * 20.0;
	}
	Gtk::Widget::set_size_request ((int) width, (int) height);
}

// Applies the stored size again when the section collapses or expands; set_fat connects it to
// CollapseChanged.
void
PraxelStripCanvas::request_stored_size ()
{
	if (_requested_width < 0 || _requested_height < 0) {
		return;
	}
	double w = _requested_width;
	if (_strip && _strip->collapsed ()) {
		w = UIConfiguration::instance ().get_praxel_strip_scale () * 20.0;
	}
	Gtk::Widget::set_size_request ((int) w, (int) _requested_height);
}

void
PraxelStripCanvas::on_size_allocate (Gtk::Allocation& a)
{
	if (_strip) {
		// Layout precedes the backgrounds, which are drawn from the widgets' new places. The sizes
		// come from the allocation, as the base class takes it over only at the end.
		_strip->scale_strip_to (a.get_width (), a.get_height (), true);
		_strip->render_bg_pattern (a.get_width (), a.get_height (), false);
		_strip->render_bg_pattern (a.get_width (), a.get_height (), true);
	}
	VelmorCanvas::GtkCanvas::on_size_allocate (a);
}

void
PraxelStripCanvas::set_route (std::shared_ptr<Route> r, bool flag)
{
	if (!_strip) {
		return;
	}
	// The route goes first: without it the backgrounds would be skipped or filed under the
	// previous type's key.
	_strip->set_strip_route (r, flag);
	_strip->render_bg_pattern (get_width (), get_height (), false);
	_strip->render_bg_pattern (get_width (), get_height (), true);
	queue_draw ();
}

void
PraxelStripCanvas::set_selected (bool yn)
{
	if (!_strip || _strip->_selected == yn) {
		return;
	}
	_strip->_selected = yn;
	for (PraxelWidget* w : _strip->widgets ()) {
		w->_selected = yn;
	}
	_strip->redraw ();
}

void
PraxelStripCanvas::set_fat (bool yn, float scale)
{
	if (!_strip) {
		return;
	}
	// Changes the unit and the background key but moves nothing itself; widget sizes follow at the
	// next scale_strip_to.
	_strip->_fat = yn;
	_strip->_fat_scale = scale;
	for (PraxelWidget* w : _strip->widgets ()) {
		w->_fat = yn;
		w->_fat_scale = scale;
	}
	_strip->redraw ();
	// The check keeps repeated calls from connecting the handler again, which would run it several
	// times per collapse.
	if (yn && !_collapse_connection.connected ()) {
		_collapse_connection = _strip->CollapseChanged.connect (sigc::mem_fun (*this, &PraxelStripCanvas::request_stored_size));
	}
}

bool
PraxelStripCanvas::fat () const
{
	return _strip && _strip->_fat;
}

// Takes the height first and the width second.
PraxelStripSpacerCanvas::PraxelStripSpacerCanvas (float h, float w)
	: _w (w)
	, _h (h)
{
	_strip = new PraxelStripSpacer (root ());
}

/* ---------------------------------------------------------------- messages */

int
PraxelMessageReflector::strip_element_for (MMRSignal m)
{
	// Indexed by the signal's number, with entry 0 as filler: 1 gives 2, 6 gives 7, 7 gives 1 and
	// 8 gives 0. The range test keeps other values from reading outside the table and answers -1.
	static int const elements[] = { -1, 2, 3, 4, 5, 6, 7, 1, 0 };
	return (m >= 1 && m <= 8) ? elements[m] : -1;
}
