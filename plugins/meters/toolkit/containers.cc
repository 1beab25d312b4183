// Vertical and horizontal boxes and tables: two-pass layout, expose and
// pointer dispatch shared by all three.
#include "toolkit/nelkit.h"

#include <cmath>
#include <cstdio>

namespace {

// A box's expand flag is read in two places: child_expands() uses it to decide whether the box
// takes spare space from its parent box, and box_size_allocate() uses it to decide which main size
// the box reports.
struct nelkit_box {
	bool homogeneous = false;
	bool expand = true;
	int padding = 0;
};

// Cell ranges are half-open: left 1, right 3 covers columns 1 and 2. nelkit_table_attach_full()
// refuses empty ranges, so the span can be used as a divisor during layout.
struct nelkit_table_child {
	nelkit_widget* widget;
	unsigned left, right, top, bottom;
	int xpadding, ypadding;
	int xopts, yopts;
};

// One row or one column. Rows are laid out from height, expand_y and final_height, columns from
// width, expand_x and final_width; extra holds the spare pixels a line received on its own axis.
struct nelkit_table_line {
	int width = 0, height = 0;
	bool expand_x = true, expand_y = true;
	int final_width = 0, final_height = 0;
	int extra = 0;
};

struct nelkit_table {
	bool homogeneous = false;
	bool expand = true;
	// Layout data for the same widgets that sit in the table widget's own children list. Layout
	// walks this list, while expose and pointer dispatch walk the other, so a child has to be in
	// both.
	std::vector<nelkit_table_child> children;
	std::vector<nelkit_table_line> rows, cols;
};

// layout_kind is the tag that makes the cast from the untyped layout pointer valid: 1 and 2 are
// boxes, 3 is a table. Other kinds yield null.
nelkit_box* box_of(nelkit_widget* w) { return (w->layout_kind == 1 || w->layout_kind == 2) ? (nelkit_box*)w->layout : nullptr; }
nelkit_table* table_of(nelkit_widget* w) { return w->layout_kind == 3 ? (nelkit_table*)w->layout : nullptr; }

// The result means something only when *has is true; a plain widget gives false for both.
bool container_expand_flag(nelkit_widget* w, bool* has)
{
	if (nelkit_box* b = box_of(w)) {
		*has = true;
		return b->expand;
	}
	if (nelkit_table* t = table_of(w)) {
		*has = true;
		return t->expand;
	}
	*has = false;
	return false;
}

// Does nothing for a plain widget, so the packing functions can call it on any child.
void set_container_expand(nelkit_widget* w, bool e)
{
	if (nelkit_box* b = box_of(w))
		b->expand = e;
	else if (nelkit_table* t = table_of(w))
		t->expand = e;
}

// A container child answers with its own flag and its packing_opts are ignored. A plain widget
// must have NELKIT_EXPAND and also a size_allocate callback, since without one it could not take
// up the space.
bool child_expands(nelkit_widget* c)
{
	bool is_container;
	const bool e = container_expand_flag(c, &is_container);
	if (is_container)
		return e;
	return c->size_allocate && (c->packing_opts & NELKIT_EXPAND);
}

bool child_fills(nelkit_widget* c) { return (c->packing_opts & NELKIT_FILL) != 0; }

// Box layout with the axis abstracted: `main` is the packing axis.
struct Axis {
	bool vertical;
	// The accessors return references, so the layout code can assign through them as well as read.
	double& main_pos(nelkit_rect& r) const { return vertical ? r.y : r.x; }
	double& cross_pos(nelkit_rect& r) const { return vertical ? r.x : r.y; }
	double& main_size(nelkit_rect& r) const { return vertical ? r.height : r.width; }
	double& cross_size(nelkit_rect& r) const { return vertical ? r.width : r.height; }
};

// Stores each visible child's request in its area, where box_size_allocate() later picks it up, so
// this pass has to run first. For widths 20, 30 and 10 with padding 5, an hbox requests 60 + 10 =
// 70, or 3 * 30 + 10 = 100 when homogeneous.
void box_size_request(nelkit_widget* w, int* width, int* height, bool vertical)
{
	nelkit_box* b = box_of(w);
	const Axis ax{vertical};
	int n = 0;
	double maxc = 0, maxm = 0, summ = 0;
	for (nelkit_widget* c : w->children) {
		if (c->hidden)
			continue;
		int cw = 0, ch = 0;
		if (c->size_request)
			c->size_request(c, &cw, &ch);
		c->area.width = cw;
		c->area.height = ch;
		const double cm = vertical ? ch : cw, cc = vertical ? cw : ch;
		maxc = std::max(maxc, cc);
		if (b->homogeneous)
			maxm = std::max(maxm, cm);
		else
			summ += cm;
		++n;
	}
	// Padding goes only between visible children; the guard keeps an empty box from getting a
	// negative size.
	const int pad = n > 0 ? b->padding * (n - 1) : 0;
	double main = summ;
	if (b->homogeneous) {
		main = n * maxm;
		// The shared size must be written back to the children, because allocation starts from
		// their stored main size and not from maxm.
		for (nelkit_widget* c : w->children)
			if (!c->hidden)
				ax.main_size(c->area) = maxm;
	}
	w->area.x = w->area.y = 0;
	ax.cross_size(w->area) = maxc;
	ax.main_size(w->area) = main + pad;
	*width = (int)w->area.width;
	*height = (int)w->area.height;
}

// Sizes all children first, then places them in a second loop, because a child may settle on a
// size other than the one it was offered. On entry the box's own area still holds the requested
// size from box_size_request().
void box_size_allocate(nelkit_widget* w, int aw, int ah, bool vertical)
{
	nelkit_box* b = box_of(w);
	const Axis ax{vertical};
	int m = vertical ? ah : aw;
	const int c_alloc = vertical ? aw : ah;
	const double req_main = ax.main_size(w->area);
	const double req_cross = ax.cross_size(w->area);
	if (m < req_main) {
		fprintf(stderr, vertical ? " !!! vbox packing error alloc:%d, widget:%.1f\n"
		                         : " !!! hbox packing error alloc:%d, widget:%.1f\n",
		        m, req_main);
		// Going on with the requested size keeps children from being squeezed; the box then works
		// with more than it was given.
		m = (int)req_main;
	}
	double share = 0;
	bool centring = false;
	if (m > req_main) {
		int k = 0;
		for (nelkit_widget* c : w->children)
			if (!c->hidden && c->size_allocate && child_expands(c))
				++k;
		if (k > 0) {
			// Spare space is split evenly among the expanding children. With 100 given, 90
			// requested and three of them, share is 3.33 and each gets 3; the last pixel stays
			// unused at the end.
			share = (m - req_main) / k;
		} else if (!w->position_set) {
			// With nobody to take the spare space, half of it becomes a leading margin: 100 given
			// and 60 requested starts the first child at 20.
			share = (m - req_main) / 2;
			centring = true;
		}
	}
	for (nelkit_widget* c : w->children) {
		if (c->hidden || !c->size_allocate)
			continue;
		const bool ex = child_expands(c);
		// The vertical box picks the cross size by "expands", the horizontal
		// one by "fills".
		const bool full_cross = vertical ? ex : child_fills(c);
		const double cross = full_cross ? c_alloc : req_cross;
		double main = ax.main_size(c->area);
		// While centring, share is a margin and must not be added to a child's size as well.
		if (ex && !centring)
			main += std::floor(share);
		if (vertical)
			c->size_allocate(c, (int)cross, (int)main);
		else
			c->size_allocate(c, (int)main, (int)cross);
	}
	double pos = centring ? share : 0;
	int j = 0;
	for (nelkit_widget* c : w->children) {
		if (c->hidden)
			continue;
		if (j++ > 0)
			pos += b->padding;
		// Read again from the area, as size_allocate may have changed it. The running position
		// advances by these actual sizes, so neighbours stay adjacent.
		const double cm = ax.main_size(c->area), cc = ax.cross_size(c->area);
		if (c->position_set) {
			if (vertical)
				c->position_set(c, c_alloc, (int)cm);
			else
				c->position_set(c, (int)cm, c_alloc);
		} else {
			const float cross_align = vertical ? c->xalign : c->yalign;
			const float main_align = vertical ? c->yalign : c->xalign;
			// Alignment 0 puts the child at the start, 1 at the end. With 80 available, a child of
			// 30 and alignment 0.5 it lands at 25.
			ax.cross_pos(c->area) = std::nearbyint((c_alloc - cc) * cross_align);
			ax.main_pos(c->area) = std::nearbyint(((int)cm - cm) * main_align);
		}
		if (!child_fills(c) && !child_expands(c))
			ax.cross_pos(c->area) += std::floor((req_cross - c_alloc) / 2);
		// Added to the offset set above or by position_set, so that callback works relative to the
		// child's own slot.
		ax.main_pos(c->area) += std::floor(pos);
		pos += cm;
		if (c->redraw_pending)
			nelkit_queue_draw_area(c, 0, 0, (int)c->area.width, (int)c->area.height);
	}
	w->area.x = w->area.y = 0;
	ax.cross_size(w->area) = c_alloc;
	// An expanding box claims the whole allocation. Otherwise it reports where its content ended,
	// which lets the parent align it in the remaining space.
	ax.main_size(w->area) = b->expand ? m : std::nearbyint(pos);
}

void vbox_size_request(nelkit_widget* w, int* width, int* height) { box_size_request(w, width, height, true); }
void hbox_size_request(nelkit_widget* w, int* width, int* height) { box_size_request(w, width, height, false); }
void vbox_size_allocate(nelkit_widget* w, int width, int height) { box_size_allocate(w, width, height, true); }
void hbox_size_allocate(nelkit_widget* w, int width, int height) { box_size_allocate(w, width, height, false); }

// Builds row and column sizes by walking the children in attach order, each one widening its lines
// only by what they still lack. The lines are reset first, which also clears extra and the expand
// flags from the previous layout.
void table_size_request(nelkit_widget* w, int* width, int* height)
{
	nelkit_table* t = table_of(w);
	for (auto& l : t->rows)
		l = nelkit_table_line{};
	for (auto& l : t->cols)
		l = nelkit_table_line{};
	for (auto& tc : t->children) {
		nelkit_widget* c = tc.widget;
		if (c->hidden)
			continue;
		int cw = 0, ch = 0;
		if (c->size_request)
			c->size_request(c, &cw, &ch);
		int sum_w = 0;
		for (unsigned i = tc.left; i < tc.right; ++i)
			sum_w += t->cols[i].width;
		// Only the shortfall counts: a child of width 50 with xpadding 5 over columns that already
		// total 40 needs 20 more.
		const double need_w = std::max(0, cw - sum_w + 2 * tc.xpadding);
		const double share_w = need_w / (tc.right - tc.left);
		for (unsigned i = tc.left, k = 0; i < tc.right; ++i, ++k) {
			auto& col = t->cols[i];
			// Differences of rounded running totals make the parts add up exactly to the need. For
			// 10 pixels over 3 columns the totals are 3, 7 and 10, so the columns grow by 3, 4 and
			// 3.
			col.width += (int)(std::nearbyint(share_w * (k + 1)) - std::nearbyint(share_w * k));
			col.height = std::max(col.height, ch);
			// One child without NELKIT_EXPAND pins every column it spans, whatever the other
			// children there ask for.
			if (!(tc.xopts & NELKIT_EXPAND))
				col.expand_x = false;
		}
		int sum_h = 0;
		for (unsigned i = tc.top; i < tc.bottom; ++i)
			sum_h += t->rows[i].height;
		const double need_h = std::max(0, ch - sum_h + 2 * tc.ypadding);
		const double share_h = need_h / (tc.bottom - tc.top);
		for (unsigned i = tc.top, k = 0; i < tc.bottom; ++i, ++k) {
			auto& row = t->rows[i];
			row.height += (int)(std::nearbyint(share_h * (k + 1)) - std::nearbyint(share_h * k));
			row.width = std::max(row.width, cw);
			if (!(tc.yopts & NELKIT_EXPAND))
				row.expand_y = false;
		}
		c->area.width = cw;
		c->area.height = ch;
	}
	int tw = 0, th = 0;
	for (auto& c : t->cols)
		tw += c.width;
	for (auto& r : t->rows)
		th += r.height;
	w->area = {0, 0, (double)tw, (double)th};
	*width = tw;
	*height = th;
}

// Shares out extra pixels over the lines that may expand and are not empty; zero-sized lines stay
// collapsed. If none qualifies, the extra is not assigned here and table_size_allocate() centres
// the content instead. Rounding works on running totals, as in table_size_request().
void distribute(std::vector<nelkit_table_line>& lines, double extra_total, bool rows)
{
	int count = 0;
	for (auto& l : lines)
		if ((rows ? l.height : l.width) != 0 && (rows ? l.expand_y : l.expand_x))
			++count;
	if (count == 0)
		return;
	const double share = extra_total / count;
	int k = 0;
	for (auto& l : lines) {
		if ((rows ? l.height : l.width) != 0 && (rows ? l.expand_y : l.expand_x)) {
			l.extra = (int)(std::nearbyint(share * (k + 1)) - std::nearbyint(share * k));
			++k;
		}
	}
}

// Runs in steps that depend on each other: grow the lines, fix their final sizes, size the
// children, place them, then centre the whole. It relies on the line sizes and the area left by
// table_size_request().
void table_size_allocate(nelkit_widget* w, int aw, int ah)
{
	nelkit_table* t = table_of(w);
	if (ah < w->area.height || aw < w->area.width)
		fprintf(stderr, " !!! table size request error. want %.1fx%.1f got %dx%d\n", w->area.width, w->area.height, aw,
		        ah);
	if (ah > w->area.height)
		distribute(t->rows, ah - w->area.height, true);
	if (aw > w->area.width)
		distribute(t->cols, aw - w->area.width, false);
	for (auto& c : t->cols)
		c.final_width = c.width + c.extra;
	for (auto& r : t->rows)
		r.final_height = r.height + r.extra;
	// Sums the final size of the spanned cells, and separately the spare pixels contained in it.
	auto cell = [&](const nelkit_table_child& tc, int* cw, int* ch, int* ew, int* eh) {
		*cw = *ch = *ew = *eh = 0;
		for (unsigned i = tc.left; i < tc.right; ++i) {
			*cw += t->cols[i].final_width;
			*ew += t->cols[i].extra;
		}
		for (unsigned i = tc.top; i < tc.bottom; ++i) {
			*ch += t->rows[i].final_height;
			*eh += t->rows[i].extra;
		}
	};
	int idx = 0;
	for (auto& tc : t->children) {
		nelkit_widget* c = tc.widget;
		if (c->hidden) {
			// Hidden children are counted too, so the number in the warnings is the child's attach
			// index.
			++idx;
			continue;
		}
		int cw = 0, ch = 0;
		if (c->size_request)
			c->size_request(c, &cw, &ch);
		int cell_w, cell_h, ew, eh;
		cell(tc, &cell_w, &cell_h, &ew, &eh);
		if (!c->size_allocate) {
			// These sums feed only the size warnings below; the area of a widget without
			// size_allocate is not changed here.
			cw += ew;
			ch += eh;
		} else {
			if (tc.xopts & NELKIT_FILL)
				cw = std::max(cw, cell_w - 2 * tc.xpadding);
			if (tc.yopts & NELKIT_FILL)
				ch = std::max(ch, cell_h - 2 * tc.ypadding);
			c->size_allocate(c, cw, ch);
			// The child has the last word on its size, so the checks use what it actually took.
			cw = (int)c->area.width;
			ch = (int)c->area.height;
		}
		if (cw + 2 * tc.xpadding > cell_w)
			fprintf(stderr, "TABLE child %d WIDTH %d > %d\n", idx, cw, cell_w);
		if (ch + 2 * tc.ypadding > cell_h)
			fprintf(stderr, "TABLE child %d HEIGHT %d > %d \n", idx, ch, cell_h);
		++idx;
	}
	int total_w = 0, total_h = 0;
	for (auto& tc : t->children) {
		nelkit_widget* c = tc.widget;
		if (c->hidden)
			continue;
		int cell_w, cell_h, ew, eh;
		cell(tc, &cell_w, &cell_h, &ew, &eh);
		int x0 = 0, y0 = 0;
		for (unsigned i = 0; i < tc.left; ++i)
			x0 += t->cols[i].final_width;
		for (unsigned i = 0; i < tc.top; ++i)
			y0 += t->rows[i].final_height;
		if (tc.xpadding > 0 && c->area.width + 2 * tc.xpadding > cell_w)
			fprintf(stderr, "!!!! Table Padding:%d + cell %.0f < widget-width %d\n", tc.xpadding, c->area.width, cell_w);
		if (tc.ypadding > 0 && c->area.height + 2 * tc.ypadding > cell_h)
			fprintf(stderr, "!!!! Table Padding:%d + cell %.0f < widget-height %d\n", tc.ypadding, c->area.height,
			        cell_h);
		if (c->position_set) {
			c->position_set(c, cell_w - 2 * tc.xpadding, cell_h - 2 * tc.ypadding);
		} else {
			// Aligns within the cell less its padding: cell 100, xpadding 5, child 40 and xalign
			// 0.5 give 25, and the padding and column offset are added below.
			c->area.x = std::nearbyint((cell_w - 2 * tc.xpadding - c->area.width) * c->xalign);
			c->area.y = std::nearbyint((cell_h - 2 * tc.ypadding - c->area.height) * c->yalign);
		}
		c->area.x += tc.xpadding + x0;
		c->area.y += tc.ypadding + y0;
		total_w = std::max(total_w, (int)c->area.x + (int)c->area.width + tc.xpadding);
		total_h = std::max(total_h, (int)c->area.y + (int)c->area.height + tc.ypadding);
		if (c->redraw_pending)
			nelkit_queue_draw_area(c, 0, 0, (int)c->area.width, (int)c->area.height);
	}
	if (total_w <= aw && total_h <= ah) {
		if (total_w < aw || total_h < ah) {
			// Centres the content as a block, rounding down: 101 given and 90 used shifts the
			// children by 5.
			const double dx = std::floor((aw - total_w) / 2.0), dy = std::floor((ah - total_h) / 2.0);
			for (auto& tc : t->children) {
				if (tc.widget->hidden)
					continue;
				tc.widget->area.x += dx;
				tc.widget->area.y += dy;
			}
		}
	} else {
		fprintf(stderr, "TABLE OVERFLOW total %dx%d  (given: %dx%d)\n", total_w, total_h, aw, ah);
	}
	w->area = {0, 0, (double)aw, (double)ah};
}

// kind must match the real type behind layout, since box_of() and table_of() cast on it alone. The
// shared pointer handlers are what let events descend through nested containers.
nelkit_widget* make_container(const char* name, int kind, void* layout, nelkit_size_fn req, nelkit_allocate_fn alloc)
{
	nelkit_widget* w = nelkit_widget_new(nullptr, name);
	w->layout = layout;
	w->layout_kind = kind;
	w->self = layout;
	w->expose = nelkit_container_expose;
	w->size_request = req;
	w->size_allocate = alloc;
	w->mousedown = nelkit_container_mousedown;
	w->mouseup = nelkit_container_mouseup;
	w->mousemove = nelkit_container_mousemove;
	w->mousescroll = nelkit_container_scroll;
	return w;
}

} // namespace

nelkit_widget* nelkit_vbox_new(bool homogeneous, int padding)
{
	// The layout block belongs to the widget and is freed by nelkit_container_destroy().
	nelkit_box* b = new nelkit_box;
	b->homogeneous = homogeneous;
	b->padding = padding;
	return make_container("vbox", 1, b, vbox_size_request, vbox_size_allocate);
}

nelkit_widget* nelkit_hbox_new(bool homogeneous, int padding)
{
	nelkit_box* b = new nelkit_box;
	b->homogeneous = homogeneous;
	b->padding = padding;
	return make_container("hbox", 2, b, hbox_size_request, hbox_size_allocate);
}

nelkit_widget* nelkit_table_new(unsigned rows, unsigned cols)
{
	nelkit_table* t = new nelkit_table;
	// Only a starting size; attaching a child beyond the grid enlarges it.
	t->rows.resize(rows);
	t->cols.resize(cols);
	return make_container("tbl", 3, t, table_size_request, table_size_allocate);
}

// For a container packed in a box this overrides the expand value given to nelkit_box_pack(), as
// both write the same flag.
void nelkit_box_set_expand(nelkit_widget* box, bool expand) { set_container_expand(box, expand); }

void nelkit_box_pack(nelkit_widget* box, nelkit_widget* child, bool expand, bool fill)
{
	// For a container child the expand choice has to go into its own flag, because child_expands()
	// does not look at packing_opts there.
	set_container_expand(child, expand);
	child->packing_opts = (expand ? NELKIT_EXPAND : 0) | (fill ? NELKIT_FILL : 0);
	box->children.push_back(child);
	child->parent = box;
}

void nelkit_table_attach_padded(nelkit_widget* table, nelkit_widget* child, unsigned left, unsigned right,
                                unsigned top, unsigned bottom, int xopts, int yopts, int padding)
{
	nelkit_table_attach_full(table, child, left, right, top, bottom, padding, padding, xopts, yopts);
}

void nelkit_table_attach_full(nelkit_widget* table, nelkit_widget* child, unsigned left, unsigned right,
                              unsigned top, unsigned bottom, int xpadding, int ypadding, int xopts, int yopts)
{
	nelkit_table* t = table_of(table);
	// An empty or reversed span, or a widget that is not a table, leaves everything untouched: the
	// child is neither added nor given a parent.
	if (!t || right <= left || bottom <= top)
		return;
	const bool e = ((xopts | yopts) & NELKIT_FILL) != 0;
	// Table layout itself goes by xopts and yopts. This flag matters inside a box child: without
	// NELKIT_FILL on either axis the box reports its content size along its main axis, and the
	// table can then align it.
	set_container_expand(child, e);
	child->packing_opts = (e ? NELKIT_EXPAND : 0) | NELKIT_FILL;
	table->children.push_back(child);
	child->parent = table;
	// The grid must cover the span before layout, which indexes rows and cols without checking.
	if (t->cols.size() < right)
		t->cols.resize(right);
	if (t->rows.size() < bottom)
		t->rows.resize(bottom);
	t->children.push_back({child, left, right, top, bottom, xpadding, ypadding, xopts, yopts});
}

void nelkit_table_attach(nelkit_widget* table, nelkit_widget* child, unsigned left, unsigned right, unsigned top,
                         unsigned bottom, int xopts, int yopts)
{
	nelkit_table_attach_padded(table, child, left, right, top, bottom, xopts, yopts, 0);
}

bool nelkit_container_expose(nelkit_widget* w, cairo_t* cr, const nelkit_rect* area)
{
	// The background is painted only after a resize; otherwise just the children that meet the
	// exposed area are redrawn.
	if (w->resized) {
		cairo_save(cr);
		cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
		cairo_set_source_rgb(cr, .24, .24, .24);
		cairo_rectangle(cr, 0, 0, w->area.width, w->area.height);
		cairo_fill(cr);
		cairo_restore(cr);
	}
	for (nelkit_widget* c : w->children) {
		if (c->hidden || !c->expose)
			continue;
		const float cx0 = (float)c->area.x, cy0 = (float)c->area.y;
		const float cx1 = cx0 + (float)c->area.width, cy1 = cy0 + (float)c->area.height;
		const float ax0 = (float)area->x, ay0 = (float)area->y;
		const float ax1 = ax0 + (float)area->width, ay1 = ay0 + (float)area->height;
		// Children that merely touch the exposed area's edge are skipped, as the overlap would be
		// empty.
		if (cx1 <= ax0 || cx0 >= ax1 || cy1 <= ay0 || cy0 >= ay1)
			continue;
		nelkit_rect sub;
		if (w->resized) {
			sub = *area;
		} else {
			// The overlap in the child's own coordinates. An area spanning x 10 to 60 and a child
			// spanning 40 to 70 give x 0 and width 20.
			sub.x = std::max(area->x - c->area.x, 0.0);
			sub.y = std::max(area->y - c->area.y, 0.0);
			sub.width = std::min(c->area.x + c->area.width, area->x + area->width) - std::max(c->area.x, area->x);
			sub.height = std::min(c->area.y + c->area.height, area->y + area->height) - std::max(c->area.y, area->y);
		}
		cairo_save(cr);
		// Children draw with their own corner as origin; the save and restore pair keeps one
		// child's shift from reaching the next.
		cairo_translate(cr, c->area.x, c->area.y);
		c->expose(c, cr, &sub);
		cairo_restore(cr);
	}
	w->resized = false;
	return true;
}

// One body for all four pointer events, with the callback chosen at compile time by member
// pointer. The first visible child containing the point decides the outcome: if it is blocked or
// has no such handler, the search ends with null. Otherwise the child's result is passed up, which
// for a nested container comes from this same function one level down.
template <nelkit_pointer_fn nelkit_widget::*handler>
static nelkit_widget* dispatch(nelkit_widget* w, const nelkit_event* ev)
{
	if (w->block_events)
		return nullptr;
	for (nelkit_widget* c : w->children) {
		if (c->hidden)
			continue;
		// Both edges are inclusive, so a point on a border shared by two children goes to the
		// earlier one.
		if (c->area.x <= ev->x && ev->x <= c->area.x + c->area.width && c->area.y <= ev->y &&
		    ev->y <= c->area.y + c->area.height) {
			if (c->block_events || !(c->*handler))
				return nullptr;
			// The copy leaves the caller's event unchanged while the child gets its own
			// coordinates: x 57 over a child at 50 becomes 7.
			nelkit_event e = *ev;
			e.x = (int)(ev->x - c->area.x);
			e.y = (int)(ev->y - c->area.y);
			return (c->*handler)(c, &e);
		}
	}
	return nullptr;
}

// Looks one level down only. On a hit the point is rewritten relative to the child, so a caller
// can repeat the call to descend; on a miss it stays as it was. Unlike dispatch(), a blocked child
// is passed over and the search goes on.
nelkit_widget* nelkit_child_under(nelkit_widget* w, double* px, double* py)
{
	for (nelkit_widget* c : w->children) {
		if (c->hidden || c->block_events)
			continue;
		if (c->area.x <= *px && *px <= c->area.x + c->area.width && c->area.y <= *py &&
		    *py <= c->area.y + c->area.height) {
			*px -= c->area.x;
			*py -= c->area.y;
			return c;
		}
	}
	return nullptr;
}

nelkit_widget* nelkit_container_mousedown(nelkit_widget* w, const nelkit_event* ev)
{
	return dispatch<&nelkit_widget::mousedown>(w, ev);
}
nelkit_widget* nelkit_container_mouseup(nelkit_widget* w, const nelkit_event* ev)
{
	return dispatch<&nelkit_widget::mouseup>(w, ev);
}
nelkit_widget* nelkit_container_mousemove(nelkit_widget* w, const nelkit_event* ev)
{
	return dispatch<&nelkit_widget::mousemove>(w, ev);
}
nelkit_widget* nelkit_container_scroll(nelkit_widget* w, const nelkit_event* ev)
{
	return dispatch<&nelkit_widget::mousescroll>(w, ev);
}

// Accepts null. The layout block has to be deleted through its real type and while the widget
// still exists, because layout_kind and the pointer are both stored in the widget.
void nelkit_container_destroy(nelkit_widget* w)
{
	if (!w)
		return;
	if (box_of(w))
		delete box_of(w);
	else if (table_of(w))
		delete table_of(w);
	nelkit_widget_destroy(w);
}
