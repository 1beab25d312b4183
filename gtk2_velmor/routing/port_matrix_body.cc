/*
 * Lays out the column labels, row labels and cells of a routing grid in one widget, paints them
 * and hands mouse events on to them. An allocation, a setup or a part's size change leads to
 * compute_rectangles, which turns the sizes the parts want into parent rectangles; painting and
 * hit testing then rely on those. The nodes under the mouse are shared state: set_mouseover stores
 * them and tells the parts, which can call back for highlights. Setup ties the labels to the
 * bundles of the visible groups, so it has to run again when those groups change.
 */
#include "routing/port_matrix_body.h"

#include <algorithm>

#include "zelt/compose.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"

#include "routing/port_group.h"
#include "routing/port_matrix.h"
#include "routing/port_matrix_column_labels.h"
#include "routing/port_matrix_grid.h"
#include "routing/port_matrix_row_labels.h"

using namespace VELMOR;

PortMatrixBody::PortMatrixBody (PortMatrix* p)
	: _matrix (p)
	, _alloc_width (0)
	, _alloc_height (0)
	, _xoffset (0)
	, _yoffset (0)
	, _column_labels_border_x (0)
	, _column_labels_height (0)
	, _suppress_relayout (false)
{
	_column_labels = new PortMatrixColumnLabels (p, this);
	// The row labels take a reference to the column labels, so the column labels must exist first.
	_row_labels = new PortMatrixRowLabels (p, this, *_column_labels);
	_grid = new PortMatrixGrid (p, this);

	// Setup, painting, events, mouse-over news and deletion all go through this list, so a part
	// missing from it would get none of them.
	_components.push_back (_column_labels);
	_components.push_back (_row_labels);
	_components.push_back (_grid);

	// GDK delivers only the event kinds a window has asked for; without these masks the motion and
	// leave handlers would not be sure to run.
	add_events (Gdk::LEAVE_NOTIFY_MASK | Gdk::POINTER_MOTION_MASK);
}

PortMatrixBody::~PortMatrixBody ()
{
	// The bundle handlers capture this object and use the labels, so they are cut off before the
	// labels are deleted.
	_bundle_connections.drop_connections ();
	for (PortMatrixComponent* c : _components) {
		delete c;
	}
}

// Paints in two passes: first the exposed piece of each part's pixmap, then what the parts draw on
// top. With a group absent or without bundles, a message on black replaces both.
bool
PortMatrixBody::on_expose_event (GdkEventExpose* event)
{
	if (!_matrix->visible_columns () || !_matrix->visible_rows () || _matrix->visible_columns ()->bundles ().empty ()
	    || _matrix->visible_rows ()->bundles ().empty ()) {
		cairo_t* cr = gdk_cairo_create (get_window ()->gobj ());
		cairo_set_font_size (cr, PortMatrixComponent::font_size ());
		cairo_set_source_rgb (cr, 0, 0, 0);
		cairo_rectangle (cr, 0, 0, _alloc_width, _alloc_height);
		cairo_fill (cr);

		std::string t;
		if (_matrix->type () == DataType::NIL) {
			t = _("There are no ports to connect.");
		} else {
			t = ZELT::string_compose (_("There are no %1 ports to connect."), _matrix->type ().to_i18n_string ());
		}
		cairo_text_extents_t ext;
		cairo_text_extents (cr, t.c_str (), &ext);
		cairo_set_source_rgb (cr, 1, 1, 1);
		// Cairo places text by its baseline, so half the text height is added to centre it: in a
		// height of 64, text 10 high gets its baseline at 37.
		cairo_move_to (cr, (_alloc_width - ext.width) / 2, (_alloc_height + ext.height) / 2);
		cairo_show_text (cr, t.c_str ());
		cairo_destroy (cr);
		return true;
	}

	Gdk::Rectangle const exposure (&event->area);
	bool intersects;
	for (PortMatrixComponent* c : _components) {
		GdkPixmap* pm = c->get_pixmap (get_window ()->gobj ());
		Gdk::Rectangle r = exposure;
		r.intersect (c->parent_rectangle (), intersects);
		if (intersects && r.get_width () > 0 && r.get_height () > 0) {
			// The source position is the exposed corner in the part's coordinates, less where its
			// pixmap starts. For component x 190 and a pixmap starting at 170, copying begins at
			// pixmap x 20.
			gdk_draw_drawable (get_window ()->gobj (), get_style ()->get_fg_gc (Gtk::STATE_NORMAL)->gobj (), pm,
			                   (int) c->parent_to_component_x (r.get_x ()) - c->pixmap_x (), (int) c->parent_to_component_y (r.get_y ()) - c->pixmap_y (),
			                   r.get_x (), r.get_y (), r.get_width (), r.get_height ());
		}
	}

	cairo_t* cr = gdk_cairo_create (get_window ()->gobj ());
	cairo_set_font_size (cr, PortMatrixComponent::font_size ());
	for (PortMatrixComponent* c : _components) {
		// A cairo clip can only shrink, so without the save and restore the second part would be
		// clipped to its overlap with the first.
		cairo_save (cr);
		set_cairo_clip (cr, c->parent_rectangle ());
		c->draw_extra (cr);
		cairo_restore (cr);
	}
	cairo_destroy (cr);
	return true;
}

// The request is capped so that a large matrix scrolls instead of forcing a huge window. The
// height cap is shared out by the divisor: with a divisor of 2 it is 256. The divisor is held at 1
// or more to avoid dividing by zero.
void
PortMatrixBody::on_size_request (Gtk::Requisition* req)
{
	std::pair<uint32_t, uint32_t> const col = _column_labels->dimensions ();
	std::pair<uint32_t, uint32_t> const row = _row_labels->dimensions ();
	std::pair<uint32_t, uint32_t> const grid = _grid->dimensions ();

	if (grid.first == 0 && grid.second == 0) {
		req->width = 256;
		req->height = 64;
		return;
	}
	req->width = std::min (512u, std::max (grid.first + row.first, col.first));
	req->height = std::min (col.second + grid.second, (uint32_t) (512 / std::max (1, _matrix->min_height_divisor ())));
}

void
PortMatrixBody::on_size_allocate (Gtk::Allocation& alloc)
{
	Gtk::EventBox::on_size_allocate (alloc);
	_alloc_width = alloc.get_width ();
	_alloc_height = alloc.get_height ();
	// The alloc_scroll methods read the grid's rectangle, so the layout has to be done before the
	// scrollbars are set up.
	compute_rectangles ();
	_matrix->setup_scrollbars ();
}

// Works in unsigned sizes, so each subtraction is guarded by a min or a comparison first;
// otherwise a small widget would wrap round to a huge size.
void
PortMatrixBody::compute_rectangles ()
{
	std::pair<uint32_t, uint32_t> const col = _column_labels->dimensions ();
	uint32_t const col_overhang = _column_labels->overhang ();
	std::pair<uint32_t, uint32_t> const row = _row_labels->dimensions ();
	std::pair<uint32_t, uint32_t> const grid = _grid->dimensions ();

	Gdk::Rectangle col_rect;
	Gdk::Rectangle row_rect;
	Gdk::Rectangle grid_rect;

	uint32_t const W = _alloc_width;
	uint32_t const H = _alloc_height;

	if (_matrix->arrangement () == PortMatrix::COLUMNS_TOP_ROWS_RIGHT) {
		col_rect.set_x (0);
		col_rect.set_y (0);
		col_rect.set_width (std::min (W, col.first));
		uint32_t const h = std::min (H, col.second);
		col_rect.set_height (h);
		_column_labels_border_x = col_overhang;

		uint32_t gw;
		// Row labels keep their full width as long as possible and the grid gives way. For a grid
		// of 300 and labels of 80, a width of 400 gives the grid 300 and the labels 100, a width
		// of 350 gives 270 and 80, and a width of 60 gives 0 and 60.
		if (W > grid.first + row.first) {
			gw = grid.first;
		} else if (W < row.first) {
			gw = 0;
		} else {
			gw = W - row.first;
		}
		grid_rect.set_x (0);
		grid_rect.set_y (h);
		grid_rect.set_width (gw);
		grid_rect.set_height (H - h);

		row_rect.set_x (gw);
		row_rect.set_y (h);
		row_rect.set_width (W - gw);
		row_rect.set_height (H - h);
	} else {
		// Here the column labels take their height first, the rows get what remains, and the whole
		// is pushed to the bottom. With a height of 300, column labels of 100 and rows of 150, the
		// rows start at y 50 and the column labels at 200.
		uint32_t const ch = std::min (H, col.second);
		uint32_t const rh = std::min (H - ch, row.second);
		uint32_t const rw = std::min (W, row.first);
		uint32_t const gw = std::min (W - rw, grid.first);

		row_rect.set_x (0);
		row_rect.set_y (H - rh - ch);
		row_rect.set_width (rw);
		row_rect.set_height (rh);

		grid_rect.set_x (rw);
		grid_rect.set_y (H - rh - ch);
		grid_rect.set_width (gw);
		grid_rect.set_height (rh);

		// The slanted labels begin left of the grid by their overhang, so x can be negative: row
		// labels of 60 and an overhang of 90 give -30. The casts keep that sign, and the border is
		// then held at 0.
		int const x = (int) rw - (int) col_overhang;
		col_rect.set_width (gw + col_overhang);
		col_rect.set_x (x);
		col_rect.set_y (H - ch);
		col_rect.set_height (ch);
		_column_labels_border_x = x < 0 ? 0 : x;
	}

	_column_labels_height = col_rect.get_height ();

	_row_labels->set_parent_rectangle (row_rect);
	_column_labels->set_parent_rectangle (col_rect);
	_grid->set_parent_rectangle (grid_rect);

	DimensionsChanged ();
}

void
PortMatrixBody::setup ()
{
	// Dropped first, or a second setup would leave handlers on bundles no longer shown and double
	// those on bundles that still are.
	_bundle_connections.drop_connections ();

	if (std::shared_ptr<PortGroup> g = _matrix->visible_rows ()) {
		for (PortGroup::BundleRecord const* r : g->bundles ()) {
			r->bundle->Changed.connect (_bundle_connections, ZELT::invalidator (*this), [this] (Bundle::Change) { rebuild_and_draw_row_labels (); },
			                            gui_loop ());
		}
	}
	if (std::shared_ptr<PortGroup> g = _matrix->visible_columns ()) {
		for (PortGroup::BundleRecord const* r : g->bundles ()) {
			r->bundle->Changed.connect (_bundle_connections, ZELT::invalidator (*this),
			                            [this] (Bundle::Change) { rebuild_and_draw_column_labels (); }, gui_loop ());
		}
	}

	for (PortMatrixComponent* c : _components) {
		c->setup ();
	}

	set_mouseover (PortMatrixNode ());

	// Size changes reported during this layout are ignored by component_size_changed, which would
	// otherwise start the layout again from within itself.
	_suppress_relayout = true;
	compute_rectangles ();
	_suppress_relayout = false;
	/* other channels want another size: what the body asks for is measured
	 * again, not the one kept from before */
	queue_resize ();
}

// Together with alloc_scroll_width this gives the scroll range: cells 900 wide in a rectangle of
// 300 leave 600 out of sight.
uint32_t
PortMatrixBody::full_scroll_width ()
{
	return _grid->dimensions ().first;
}

uint32_t
PortMatrixBody::alloc_scroll_width ()
{
	return _grid->parent_rectangle ().get_width ();
}

uint32_t
PortMatrixBody::full_scroll_height ()
{
	return _grid->dimensions ().second;
}

uint32_t
PortMatrixBody::alloc_scroll_height ()
{
	return _grid->parent_rectangle ().get_height ();
}

void
PortMatrixBody::set_xoffset (uint32_t xo)
{
	_xoffset = xo;
	queue_draw ();
}

void
PortMatrixBody::set_yoffset (uint32_t yo)
{
	_yoffset = yo;
	queue_draw ();
}

bool
PortMatrixBody::on_button_press_event (GdkEventButton* ev)
{
	for (PortMatrixComponent* c : _components) {
		Gdk::Rectangle const r = c->parent_rectangle ();
		int const x = (int) ev->x;
		int const y = (int) ev->y;
		// The right and bottom edges are excluded, so a point on the border between two adjoining
		// parts belongs to just one of them.
		if (x >= r.get_x () && x < r.get_x () + r.get_width () && y >= r.get_y () && y < r.get_y () + r.get_height ()) {
			c->button_press (c->parent_to_component_x (ev->x), c->parent_to_component_y (ev->y), ev);
		}
	}
	return true;
}

bool
PortMatrixBody::on_button_release_event (GdkEventButton* ev)
{
	for (PortMatrixComponent* c : _components) {
		Gdk::Rectangle const r = c->parent_rectangle ();
		int const x = (int) ev->x;
		int const y = (int) ev->y;
		if (x >= r.get_x () && x < r.get_x () + r.get_width () && y >= r.get_y () && y < r.get_y () + r.get_height ()) {
			c->button_release (c->parent_to_component_x (ev->x), c->parent_to_component_y (ev->y), ev);
		} else {
			// A part that took the press still learns that the button came up, even if the pointer
			// has since moved off it.
			c->button_release (-1, -1, ev);
		}
	}
	return true;
}

bool
PortMatrixBody::on_motion_notify_event (GdkEventMotion* ev)
{
	bool done = false;
	for (PortMatrixComponent* c : _components) {
		Gdk::Rectangle const r = c->parent_rectangle ();
		int const x = (int) ev->x;
		int const y = (int) ev->y;
		if (x >= r.get_x () && x < r.get_x () + r.get_width () && y >= r.get_y () && y < r.get_y () + r.get_height ()) {
			c->motion (c->parent_to_component_x (ev->x), c->parent_to_component_y (ev->y));
			done = true;
		}
	}
	// Over bare space no part reports a position, so the last highlight would stay if it were not
	// cleared here.
	if (!done) {
		set_mouseover (PortMatrixNode ());
	}
	return true;
}

bool
PortMatrixBody::on_leave_notify_event (GdkEventCrossing* ev)
{
	if (ev->type == GDK_LEAVE_NOTIFY) {
		set_mouseover (PortMatrixNode ());
	}
	return true;
}

void
PortMatrixBody::rebuild_and_draw_grid ()
{
	_grid->setup ();
	queue_draw ();
}

void
PortMatrixBody::rebuild_and_draw_column_labels ()
{
	_column_labels->setup ();
	/* a renamed or added channel may want other room */
	queue_resize ();
	queue_draw ();
}

void
PortMatrixBody::rebuild_and_draw_row_labels ()
{
	_row_labels->setup ();
	/* a renamed or added channel may want other room */
	queue_resize ();
	queue_draw ();
}

void
PortMatrixBody::set_mouseover (PortMatrixNode const& n)
{
	std::list<PortMatrixNode> m;
	m.push_back (n);
	set_mouseover (m);
}

void
PortMatrixBody::set_mouseover (std::list<PortMatrixNode> const& n)
{
	// An unchanged list stops here, so moving the mouse within one cell causes no new
	// highlighting.
	if (n.size () == _mouseover.size () && std::equal (n.begin (), n.end (), _mouseover.begin ())) {
		return;
	}

	// Highlights must be cleared before the parts are told, because they add the new ones from
	// mouseover_changed.
	_row_labels->clear_channel_highlights ();
	_column_labels->clear_channel_highlights ();

	// The new list is stored before the loop, as the parts read it through mouseover; the old one
	// is copied so it can still be passed to them.
	std::list<PortMatrixNode> const old = _mouseover;
	_mouseover = n;

	for (PortMatrixComponent* c : _components) {
		c->mouseover_changed (old);
	}
}

// Slot dim of the pair holds the given channel, and the other slot is filled with each shown
// channel of the opposite list in turn. A bundle that fails the bundle_with_channels test
// highlights nothing.
void
PortMatrixBody::highlight_associated_channels (int dim, PortMatrixChannel h)
{
	PortMatrixChannel bc[2];
	bc[dim] = h;

	if (!PortMatrix::bundle_with_channels (bc[dim].bundle)) {
		return;
	}

	if (dim == _matrix->column_index ()) {
		_column_labels->add_channel_highlight (bc[dim]);
	} else {
		_row_labels->add_channel_highlight (bc[dim]);
	}

	std::shared_ptr<PortGroup> g = _matrix->visible_ports (1 - dim);
	if (!g) {
		return;
	}
	for (PortGroup::BundleRecord const* r : g->bundles ()) {
		for (uint32_t i = 0; i < r->bundle->n_total (); ++i) {
			if (!_matrix->should_show (r->bundle->channel_type (i))) {
				continue;
			}
			bc[1 - dim] = PortMatrixChannel (r->bundle, i);
			// The row and column indexes say which slot is which, so the same loop serves a start
			// from either side.
			PortMatrixNode n;
			n.row = bc[_matrix->row_index ()];
			n.column = bc[_matrix->column_index ()];
			if (_matrix->get_association (n) != PortMatrixNode::NOT_ASSOCIATED) {
				if (dim == _matrix->column_index ()) {
					_row_labels->add_channel_highlight (bc[1 - dim]);
				} else {
					_column_labels->add_channel_highlight (bc[1 - dim]);
				}
			}
		}
	}
}

void
PortMatrixBody::set_cairo_clip (cairo_t* cr, Gdk::Rectangle const& r) const
{
	cairo_rectangle (cr, r.get_x (), r.get_y (), r.get_width (), r.get_height ());
	cairo_clip (cr);
}

// Width allows for whichever reaches further left of the cells, row labels or overhang: 60 and 90
// with cells of 300 give 390.
std::pair<uint32_t, uint32_t>
PortMatrixBody::max_size () const
{
	std::pair<uint32_t, uint32_t> const col = _column_labels->dimensions ();
	std::pair<uint32_t, uint32_t> const row = _row_labels->dimensions ();
	std::pair<uint32_t, uint32_t> const grid = _grid->dimensions ();
	return std::make_pair (std::max (row.first, _column_labels->overhang ()) + grid.first, col.second + grid.second);
}

void
PortMatrixBody::component_size_changed ()
{
	if (_suppress_relayout) {
		return;
	}
	compute_rectangles ();
	_matrix->setup_scrollbars ();
}
