/* What the routing grid's body shows around the mouse, read from the
 * pixels on the screen and from the labels' highlights: the cross-hair of
 * the cell under the pointer and its two labels, a label's channel with its
 * partners, a bundle's name with all its channels, the labels' colours, the
 * notice of an empty grid, the size the body asks for and where its parts
 * go when the rows run down the left. The grids are small tables of
 * bundles (no engine ports), in a window of their own, driven with pointer
 * events at the places the components give. */

#include <map>
#include <set>
#include <tuple>

#include <gtest/gtest.h>
#include <gtkmm/main.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/window.h>

#include "velmor/backend/bundle.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "routing/port_group.h"
#include "routing/port_matrix.h"
#include "routing/port_matrix_body.h"
#include "routing/port_matrix_column_labels.h"
#include "routing/port_matrix_component.h"
#include "routing/port_matrix_grid.h"
#include "routing/port_matrix_row_labels.h"

#include "../common/program_fixture.h"
#include "../common/table_port_matrix.h"
#include "../common/widget_events.h"
#include "suite_program.h"

using namespace VELMOR;

namespace {

SuiteProgram program;
VELMOR_UI*& app = program.app;
Session*& session = program.session;

/* one bundle of a side: its name, its channels' names, its own colour if any */
struct BundleSpec {
	std::string name;
	std::vector<std::string> channels;
	char const* colour;
};

/* A grid of a few bundles a side whose associations are a table of
 * (source bundle, channel, destination bundle, channel). */
class BundlesPortMatrix : public PortMatrix
{
public:
	typedef std::tuple<int, int, int, int> Pair;

	BundlesPortMatrix (Gtk::Window* w, DataType t, std::vector<BundleSpec> const& sources, std::vector<BundleSpec> const& destinations, std::set<Pair> on)
		: PortMatrix (w, ::session, t)
		, _on (on)
	{
		for (int d = 0; d < 2; ++d) {
			for (BundleSpec const& s : d ? destinations : sources) {
				std::shared_ptr<Bundle> b (new Bundle (s.name, d == 1));
				for (size_t i = 0; i < s.channels.size (); ++i) {
					b->add_channel (s.channels[i], DataType::AUDIO, "grid:" + s.name + "_" + std::to_string (i));
				}
				_bundles[d].push_back (b);
				_colours[d].push_back (s.colour ? s.colour : "");
			}
		}
		setup_all_ports ();
		init ();
	}

	std::shared_ptr<Bundle> bundle (int d, int k) const { return _bundles[d][k]; }

	void setup_ports (int d) override
	{
		_ports[d].suspend_signals ();
		_ports[d].clear ();
		std::shared_ptr<PortGroup> g (new PortGroup (d ? "Destinations" : "Sources"));
		for (size_t k = 0; k < _bundles[d].size (); ++k) {
			if (_colours[d][k].empty ()) {
				g->add_bundle (_bundles[d][k], std::shared_ptr<IO> ());
			} else {
				g->add_bundle (_bundles[d][k], std::shared_ptr<IO> (), Gdk::Color (_colours[d][k]));
			}
		}
		_ports[d].add_group (g);
		_ports[d].resume_signals ();
	}
	void set_state (PortMatrixChannel c[2], bool s) override
	{
		Pair const p = pair_of (c);
		if (s) {
			_on.insert (p);
		} else {
			_on.erase (p);
		}
	}
	PortMatrixNode::State get_state (PortMatrixChannel c[2]) const override
	{
		if (!c[0].bundle || !c[1].bundle || c[0].channel < 0 || c[1].channel < 0) {
			return PortMatrixNode::NOT_ASSOCIATED;
		}
		return _on.count (pair_of (c)) ? PortMatrixNode::ASSOCIATED : PortMatrixNode::NOT_ASSOCIATED;
	}
	bool list_is_global (int) const override { return false; }
	std::string disassociation_verb () const override { return "Disconnect"; }

private:
	int index_of (int d, std::shared_ptr<Bundle> const& b) const
	{
		for (size_t k = 0; k < _bundles[d].size (); ++k) {
			if (_bundles[d][k] == b) {
				return (int) k;
			}
		}
		return -1;
	}
	Pair pair_of (PortMatrixChannel c[2]) const { return Pair (index_of (0, c[0].bundle), c[0].channel, index_of (1, c[1].bundle), c[1].channel); }

	std::vector<std::shared_ptr<Bundle>> _bundles[2];
	std::vector<std::string> _colours[2];
	std::set<Pair> _on;
};

/* a grid with nothing on its tabs */
class EmptyPortMatrix : public PortMatrix
{
public:
	EmptyPortMatrix (Gtk::Window* w, DataType t) : PortMatrix (w, ::session, t)
	{
		setup_all_ports ();
		init ();
	}
	void setup_ports (int d) override
	{
		_ports[d].suspend_signals ();
		_ports[d].clear ();
		_ports[d].add_group (std::shared_ptr<PortGroup> (new PortGroup (d ? "Destinations" : "Sources")));
		_ports[d].resume_signals ();
	}
	void set_state (PortMatrixChannel*, bool) override {}
	PortMatrixNode::State get_state (PortMatrixChannel*) const override { return PortMatrixNode::NOT_ASSOCIATED; }
	bool list_is_global (int) const override { return false; }
	std::string disassociation_verb () const override { return "Disconnect"; }
};

struct Rgb {
	int r, g, b;
	bool grey (int v) const { return std::abs (r - v) <= 2 && std::abs (g - v) <= 2 && std::abs (b - v) <= 2; }
	bool reddened_from (Rgb const& o) const { return r - o.r > 30 && g <= o.g && b <= o.b; }
};

std::ostream&
operator<< (std::ostream& o, Rgb const& c)
{
	return o << "rgb(" << c.r << "," << c.g << "," << c.b << ")";
}

/* what the body's window shows now */
void
drawn (Gtk::Widget& w)
{
	program_fixture::iterate_for (30);
	w.queue_draw ();
	gdk_window_process_all_updates ();
	gdk_display_sync (gdk_display_get_default ());
	program_fixture::iterate_for (10);
}

Rgb
pixel (Gtk::Widget& w, int x, int y)
{
	Rgb c = { -1, -1, -1 };
	GdkPixbuf* px = gdk_pixbuf_get_from_drawable (nullptr, w.get_window ()->gobj (), gdk_colormap_get_system (), x, y, 0, 0, 1, 1);
	if (px) {
		guchar const* p = gdk_pixbuf_get_pixels (px);
		c = { p[0], p[1], p[2] };
		g_object_unref (px);
	}
	return c;
}

void
send_motion (Gtk::Widget& w, double x, double y)
{
	GdkEventMotion ev = {};
	ev.type = GDK_MOTION_NOTIFY;
	ev.window = w.get_window ()->gobj ();
	ev.send_event = TRUE;
	ev.x = x;
	ev.y = y;
	ev.time = GDK_CURRENT_TIME;
	gtk_widget_event (w.gobj (), (GdkEvent*) &ev);
}

void
send_leave (Gtk::Widget& w)
{
	GdkEventCrossing ev = {};
	ev.type = GDK_LEAVE_NOTIFY;
	ev.window = w.get_window ()->gobj ();
	ev.send_event = TRUE;
	ev.time = GDK_CURRENT_TIME;
	gtk_widget_event (w.gobj (), (GdkEvent*) &ev);
}

void
send_button (Gtk::Widget& w, GdkEventType type, double x, double y, guint button)
{
	test_support::send_button_at (w, type, x, y, button);
}

/* the channels of a list of highlights, as (bundle name, channel) */
std::multiset<std::pair<std::string, int>>
named (std::vector<PortMatrixChannel> const& h)
{
	std::multiset<std::pair<std::string, int>> r;
	for (PortMatrixChannel const& c : h) {
		r.insert (std::make_pair (c.bundle ? c.bundle->name () : std::string (), c.channel));
	}
	return r;
}

class RoutingGridBody : public ::testing::Test
{
public:
	static void SetUpTestSuite () { ASSERT_TRUE (program.start ("praxel-gridbody", "praxel-gridbody-test")); }
	static void TearDownTestSuite () { program.stop (); }

protected:
	void TearDown () override
	{
		if (_matrix) {
			_window.remove ();
			_matrix.reset ();
		}
		_window.hide ();
		program_fixture::iterate_for (20);
	}

	/* the grid shown in its window, `w` x `h` */
	template <typename M>
	M& show (M* m, int w = 700, int h = 500)
	{
		_matrix.reset (m);
		_window.set_default_size (w, h);
		_window.add (*m);
		m->show ();
		_window.show ();
		EXPECT_TRUE (program_fixture::wait_for ([&] { return m->body ()->get_mapped (); }, 5000));
		program_fixture::iterate_for (50);
		drawn (*m->body ());
		return *m;
	}

	/* the centre of the cell of source (bundle, channel) and destination (bundle, channel), in the body */
	Gdk::Point cell (BundlesPortMatrix& m, int sb, int sc, int db, int dc)
	{
		PortMatrixChannel const c[2] = { PortMatrixChannel (m.bundle (0, sb), sc), PortMatrixChannel (m.bundle (1, db), dc) };
		PortMatrixGrid* g = m.body ()->grid ();
		uint32_t const s = PortMatrixComponent::grid_spacing ();
		return Gdk::Point ((int) g->component_to_parent_x (g->channel_to_position (c[m.column_index ()], m.visible_columns ()) * s + s / 2),
		                   (int) g->component_to_parent_y (g->channel_to_position (c[m.row_index ()], m.visible_rows ()) * s + s / 2));
	}

	/* a point of a row label: on the channel's own box (`bundle_box` false)
	 * or on its bundle's name box, 3 pixels inside the box's edge nearest to
	 * the top left */
	Gdk::Point row_label (PortMatrix& m, PortMatrixChannel c, bool bundle_box)
	{
		PortMatrixRowLabels* l = m.body ()->row_labels ();
		uint32_t const g = PortMatrixComponent::grid_spacing ();
		/* the channel names stand next to the cells, the bundle names on the far side */
		bool const near_side = (m.arrangement () == PortMatrix::COLUMNS_TOP_ROWS_RIGHT) != bundle_box;
		double const x = near_side ? 3 : l->dimensions ().first - 4;
		double const y = l->channel_to_position (c, m.visible_rows ()) * g + 3;
		return Gdk::Point ((int) l->component_to_parent_x (x), (int) l->component_to_parent_y (y));
	}

	/* a point over a column label of the channel at step `p` of the visible
	 * columns, `depth` pixels from the label's edge at the cells (the bundle
	 * names lie further out, the channel names next to the cells) */
	Gdk::Point column_label (PortMatrix& m, PortMatrixChannel c, double depth)
	{
		PortMatrixColumnLabels* l = m.body ()->column_labels ();
		uint32_t const g = PortMatrixComponent::grid_spacing ();
		double const h = l->dimensions ().second;
		double const y = m.arrangement () == PortMatrix::COLUMNS_TOP_ROWS_RIGHT ? h - depth : depth;
		/* along the slant back to the label's foot at the cells */
		double const x = l->channel_to_position (c, m.visible_columns ()) * g + g / 2.0 + (h - y);
		return Gdk::Point ((int) l->component_to_parent_x (x), (int) l->component_to_parent_y (y));
	}

	std::unique_ptr<PortMatrix> _matrix;
	Gtk::Window _window;
};

/* sources: A (L, R), B (one channel named like the bundle), C (3 channels);
 * destinations: two stereo busses and a 4-channel one: more destinations,
 * so the sources run along the top and the destinations down the right */
BundlesPortMatrix*
three_by_three (Gtk::Window* w)
{
	std::vector<BundleSpec> const sources = { { "A", { "L", "R" }, nullptr }, { "B", { "B" }, nullptr }, { "C", { "X", "Y", "Z" }, nullptr } };
	std::vector<BundleSpec> const destinations = { { "D", { "L", "R" }, nullptr }, { "E", { "L", "R" }, nullptr }, { "F", { "1", "2", "3", "4" }, nullptr } };
	/* A:L to D:L and E:R; C:Y to D:R; C:Z to F:4 */
	return new BundlesPortMatrix (w, DataType::AUDIO, sources, destinations, { { 0, 0, 0, 0 }, { 0, 0, 1, 1 }, { 2, 1, 0, 1 }, { 2, 2, 2, 3 } });
}

} // namespace

/* The pointer over a cell: a red cross-hair runs from the cell to the row
 * labels and to the column labels (never to the far sides), exactly that
 * cell's two labels are lit, and leaving the body takes it all away. */
TEST_F (RoutingGridBody, TheCellUnderThePointerLightsItsRowColumnAndTheirLabels)
{
	BundlesPortMatrix& m = show (three_by_three (&_window));
	ASSERT_EQ (m.arrangement (), PortMatrix::COLUMNS_TOP_ROWS_RIGHT);
	ASSERT_EQ (m.row_index (), 1);
	PortMatrixBody& body = *m.body ();
	uint32_t const g = PortMatrixComponent::grid_spacing ();

	/* the cell of C:X and E:L (not connected), with cells on all four sides of it */
	Gdk::Point const c = cell (m, 2, 0, 1, 0);
	/* points on the cross-hair's lines, on cells that are not connected: to
	 * the right (row labels) and above (column labels); and off it: left, below */
	Gdk::Point const right = cell (m, 2, 2, 1, 0);
	Gdk::Point const above = cell (m, 2, 0, 0, 0);
	Gdk::Point const left = cell (m, 0, 1, 1, 0);
	Gdk::Point const below = cell (m, 2, 0, 2, 0);
	ASSERT_GT (right.get_x (), c.get_x ());
	ASSERT_LT (above.get_y (), c.get_y ());

	std::map<std::string, Rgb> before;
	for (auto const& p : std::vector<std::pair<std::string, Gdk::Point>> { { "right", right }, { "above", above }, { "left", left }, { "below", below } }) {
		before[p.first] = pixel (body, p.second.get_x (), p.second.get_y ());
	}
	PortMatrixChannel const row (m.bundle (1, 1), 0);
	PortMatrixChannel const column (m.bundle (0, 2), 0);
	Rgb const row_label_before = pixel (body, row_label (m, row, false).get_x (), row_label (m, row, false).get_y ());

	send_motion (body, c.get_x (), c.get_y ());
	drawn (body);
	ASSERT_EQ (body.mouseover ().size (), 1u);
	EXPECT_EQ (body.mouseover ().front (), PortMatrixNode (row, column));
	EXPECT_EQ (named (body.row_labels ()->highlights ()), (std::multiset<std::pair<std::string, int>> { { "E", 0 } }));
	EXPECT_EQ (named (body.column_labels ()->highlights ()), (std::multiset<std::pair<std::string, int>> { { "C", 0 } }));

	Rgb const r = pixel (body, right.get_x (), right.get_y ());
	Rgb const a = pixel (body, above.get_x (), above.get_y ());
	EXPECT_TRUE (r.reddened_from (before["right"])) << "towards the row labels: " << before["right"] << " -> " << r;
	EXPECT_TRUE (a.reddened_from (before["above"])) << "towards the column labels: " << before["above"] << " -> " << a;
	EXPECT_EQ (pixel (body, left.get_x (), left.get_y ()).r, before["left"].r) << "nothing away from the row labels";
	EXPECT_EQ (pixel (body, below.get_x (), below.get_y ()).r, before["below"].r) << "nothing away from the column labels";
	Rgb const lit = pixel (body, row_label (m, row, false).get_x (), row_label (m, row, false).get_y ());
	EXPECT_TRUE (lit.grey (0x77)) << "the row's label on grey: " << row_label_before << " -> " << lit;

	/* further inside the same cell: the same, nothing redrawn */
	send_motion (body, c.get_x () + g / 4, c.get_y () - g / 4);
	EXPECT_EQ (body.mouseover ().front (), PortMatrixNode (row, column));
	EXPECT_EQ (body.row_labels ()->highlights ().size (), 1u);

	/* out of the body: all gone, drawn as before */
	send_leave (body);
	drawn (body);
	EXPECT_EQ (body.mouseover ().size (), 1u);
	EXPECT_EQ (body.mouseover ().front (), PortMatrixNode ());
	EXPECT_TRUE (body.row_labels ()->highlights ().empty ());
	EXPECT_TRUE (body.column_labels ()->highlights ().empty ());
	EXPECT_EQ (pixel (body, right.get_x (), right.get_y ()).r, before["right"].r);
	EXPECT_EQ (pixel (body, above.get_x (), above.get_y ()).r, before["above"].r);
	EXPECT_EQ (pixel (body, row_label (m, row, false).get_x (), row_label (m, row, false).get_y ()).r, row_label_before.r);
}

/* The pointer over a label: a channel's label lights it and every channel
 * of the other side associated with it; a bundle's name lights all the
 * bundle's channels and all their partners. */
TEST_F (RoutingGridBody, ALabelLightsItsChannelsAndTheirPartners)
{
	BundlesPortMatrix& m = show (three_by_three (&_window));
	PortMatrixBody& body = *m.body ();
	typedef std::multiset<std::pair<std::string, int>> Names;

	struct Case {
		char const* what;
		bool row;           /* a row label (destinations), else a column label (sources) */
		int bundle, channel;
		bool bundle_name;   /* over the bundle's name rather than the channel's */
		Names rows, columns; /* the highlights then */
	};
	std::vector<Case> const cases = {
		{ "source A:L", false, 0, 0, false, { { "D", 0 }, { "E", 1 } }, { { "A", 0 } } },
		{ "source A:R, connected to nothing", false, 0, 1, false, {}, { { "A", 1 } } },
		{ "source C by its name", false, 2, 0, true, { { "D", 1 }, { "F", 3 } }, { { "C", 0 }, { "C", 1 }, { "C", 2 } } },
		{ "destination D:R", true, 0, 1, false, { { "D", 1 } }, { { "C", 1 } } },
		{ "destination D by its name", true, 0, 0, true, { { "D", 0 }, { "D", 1 } }, { { "A", 0 }, { "C", 1 } } },
		{ "destination F:1, connected to nothing", true, 2, 0, false, { { "F", 0 } }, {} },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		PortMatrixChannel const ch (m.bundle (k.row ? 1 : 0, k.bundle), k.channel);
		Gdk::Point p;
		if (k.row) {
			p = row_label (m, ch, k.bundle_name);
		} else {
			/* the bundle names stand where the label is deepest */
			p = column_label (m, ch, k.bundle_name ? body.column_labels ()->dimensions ().second - 3 : 3);
		}
		send_motion (body, p.get_x (), p.get_y ());
		EXPECT_EQ (named (body.row_labels ()->highlights ()), k.rows);
		EXPECT_EQ (named (body.column_labels ()->highlights ()), k.columns);
		/* the mouse-over: one node a channel, the other side empty */
		for (PortMatrixNode const& n : body.mouseover ()) {
			EXPECT_EQ (k.row ? n.column.bundle : n.row.bundle, nullptr);
		}
		EXPECT_EQ (body.mouseover ().size (), k.bundle_name ? (size_t) ch.bundle->n_total () : 1u);
		send_leave (body);
	}

	/* a right click on a bundle's name is about the whole bundle, on a
	 * channel's name about that channel */
	struct Click {
		char const* what;
		bool bundle_name;
		std::string first_entry;
	};
	for (Click const& k : { Click { "D's name", true, "Disconnect all" }, Click { "D:R", false, "Disconnect all from 'R'" } }) {
		SCOPED_TRACE (k.what);
		PortMatrixChannel const ch (m.bundle (1, 0), 1);
		Gdk::Point const p = row_label (m, ch, k.bundle_name);
		send_button (body, GDK_BUTTON_PRESS, p.get_x (), p.get_y (), 3);
		send_button (body, GDK_BUTTON_RELEASE, p.get_x (), p.get_y (), 3);
		ASSERT_NE (m.menu (), nullptr);
		m.menu ()->popdown ();
		Gtk::Menu* sub = nullptr;
		for (Gtk::MenuItem& i : m.menu ()->items ()) {
			if (i.get_label () == "D") {
				sub = i.get_submenu ();
			}
		}
		ASSERT_NE (sub, nullptr) << "the menu is about D";
		ASSERT_FALSE (sub->items ().empty ());
		EXPECT_EQ (sub->items ().front ().get_label (), k.first_entry);
	}
}

/* The labels' colours: a bundle's own colour where it has one, else dark
 * greys alternating bundle by bundle, on the row labels' channels channel
 * by channel; a lit label is grey whatever its colour. A lone channel named
 * like its bundle (as "LTC Out") or not named shows no text. */
TEST_F (RoutingGridBody, LabelsTakeTheirBundlesColours)
{
	std::vector<BundleSpec> const sources = { { "A", { "L", "R" }, nullptr }, { "B", { "L", "R" }, "#2050c0" }, { "C", { "L", "R" }, nullptr } };
	std::vector<BundleSpec> const destinations = { { "D", { "L", "R" }, nullptr }, { "E", { "L", "R" }, "#c02020" }, { "F", { "L", "R" }, nullptr },
		                                         { "Solo", { "Solo" }, nullptr }, { "Blank", { "" }, nullptr } };
	BundlesPortMatrix& m = show (new BundlesPortMatrix (&_window, DataType::AUDIO, sources, destinations, {}));
	ASSERT_EQ (m.arrangement (), PortMatrix::COLUMNS_TOP_ROWS_RIGHT);
	PortMatrixBody& body = *m.body ();

	struct Case {
		char const* what;
		bool row;
		int bundle, channel;
		bool bundle_box;
		Rgb colour;
	};
	Rgb const dark = { 0x55, 0x55, 0x55 }, light = { 0x66, 0x66, 0x66 }, red = { 0xc0, 0x20, 0x20 }, blue = { 0x20, 0x50, 0xc0 };
	std::vector<Case> const cases = {
		{ "row bundle D", true, 0, 0, true, dark },
		{ "row bundle E, its own", true, 1, 0, true, red },
		{ "row bundle F", true, 2, 0, true, dark },
		{ "row channel D:L", true, 0, 0, false, dark },
		{ "row channel D:R", true, 0, 1, false, light },
		{ "row channel E:L, its own", true, 1, 0, false, red },
		{ "row channel F:L (the fifth)", true, 2, 0, false, dark },
		{ "row channel F:R", true, 2, 1, false, light },
		{ "column channel A:L", false, 0, 0, false, dark },
		{ "column channel A:R, the same bundle", false, 0, 1, false, dark },
		{ "column channel B:L, its own", false, 1, 0, false, blue },
		{ "column channel C:R", false, 2, 1, false, dark },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		PortMatrixChannel const ch (m.bundle (k.row ? 1 : 0, k.bundle), k.channel);
		/* the column channel boxes 2 pixels up from their foot at the cells,
		 * half a step in, before the name's first letter */
		Gdk::Point const p = k.row ? row_label (m, ch, k.bundle_box) : column_label (m, ch, 2);
		Rgb const c = pixel (body, p.get_x (), p.get_y ());
		EXPECT_TRUE (std::abs (c.r - k.colour.r) <= 2 && std::abs (c.g - k.colour.g) <= 2 && std::abs (c.b - k.colour.b) <= 2) << c << " for " << k.colour;
	}

	/* the text of a channel's box: a lone channel named like its bundle, or
	 * not named, shows an empty box (the bundle's box names it) */
	uint32_t const g = PortMatrixComponent::grid_spacing ();
	auto text_in_box = [&] (int bundle, int channel) {
		Gdk::Point const p = row_label (m, PortMatrixChannel (m.bundle (1, bundle), channel), false);
		Rgb const bg = pixel (body, p.get_x (), p.get_y ());
		int n = 0;
		for (int y = p.get_y () + 1; y < p.get_y () + (int) g - 6; ++y) {
			for (int x = p.get_x (); x < p.get_x () + 20; ++x) {
				Rgb const c = pixel (body, x, y);
				n += std::abs (c.r - bg.r) + std::abs (c.g - bg.g) + std::abs (c.b - bg.b) > 60;
			}
		}
		return n;
	};
	EXPECT_GT (text_in_box (0, 0), 0) << "D:L has its name";
	EXPECT_EQ (text_in_box (3, 0), 0) << "Solo's only channel, named like it";
	EXPECT_EQ (text_in_box (4, 0), 0) << "Blank's only channel, without a name";

	/* the pointer on the cell of B:L and E:L: both labels grey */
	Gdk::Point const c = cell (m, 1, 0, 1, 0);
	send_motion (body, c.get_x (), c.get_y ());
	drawn (body);
	Gdk::Point const rl = row_label (m, PortMatrixChannel (m.bundle (1, 1), 0), false);
	Gdk::Point const cl = column_label (m, PortMatrixChannel (m.bundle (0, 1), 0), 2);
	EXPECT_TRUE (pixel (body, rl.get_x (), rl.get_y ()).grey (0x77)) << pixel (body, rl.get_x (), rl.get_y ());
	EXPECT_TRUE (pixel (body, cl.get_x (), cl.get_y ()).grey (0x77)) << pixel (body, cl.get_x (), cl.get_y ());
	send_leave (body);
}

/* A grid with nothing to show: black, the notice centred, naming the type
 * unless the grid shows every type; it asks for 256 x 64. */
TEST_F (RoutingGridBody, AnEmptyGridSaysThereIsNothingToConnect)
{
	struct Case {
		DataType type;
		std::string notice;
	};
	for (Case const& k : { Case { DataType::NIL, "There are no ports to connect." }, Case { DataType::AUDIO, "There are no audio ports to connect." },
	                       Case { DataType::MIDI, "There are no MIDI ports to connect." } }) {
		SCOPED_TRACE (k.notice);
		EmptyPortMatrix& m = show (new EmptyPortMatrix (&_window, k.type), 600, 300);
		PortMatrixBody& body = *m.body ();
		Gtk::Requisition const req = body.size_request ();
		EXPECT_EQ (req.width, 256);
		EXPECT_EQ (req.height, 64);

		int const w = body.get_allocation ().get_width ();
		int const h = body.get_allocation ().get_height ();
		ASSERT_GT (w, 100);
		ASSERT_GT (h, 30);
		for (Gdk::Point const& p : { Gdk::Point (1, 1), Gdk::Point (w - 2, 1), Gdk::Point (1, h - 2), Gdk::Point (w - 2, h - 2) }) {
			EXPECT_TRUE (pixel (body, p.get_x (), p.get_y ()).grey (0)) << "black at " << p.get_x () << "," << p.get_y ();
		}
		/* the white text: where it starts and ends on the screen against the
		 * width of the notice in the grid's font */
		GdkPixbuf* px = gdk_pixbuf_get_from_drawable (nullptr, body.get_window ()->gobj (), gdk_colormap_get_system (), 0, 0, 0, 0, w, h);
		ASSERT_NE (px, nullptr);
		int const stride = gdk_pixbuf_get_rowstride (px);
		int const nch = gdk_pixbuf_get_n_channels (px);
		guchar const* d = gdk_pixbuf_get_pixels (px);
		int x0 = w, x1 = -1, y0 = h, y1 = -1;
		for (int y = 0; y < h; ++y) {
			for (int x = 0; x < w; ++x) {
				guchar const* q = d + y * stride + x * nch;
				if (q[0] > 128 && q[1] > 128 && q[2] > 128) {
					x0 = std::min (x0, x), x1 = std::max (x1, x), y0 = std::min (y0, y), y1 = std::max (y1, y);
				}
			}
		}
		g_object_unref (px);
		ASSERT_GE (x1, 0) << "no text drawn";
		cairo_surface_t* s = cairo_image_surface_create (CAIRO_FORMAT_RGB24, 10, 10);
		cairo_t* cr = cairo_create (s);
		cairo_set_font_size (cr, PortMatrixComponent::font_size ());
		cairo_text_extents_t ext;
		cairo_text_extents (cr, k.notice.c_str (), &ext);
		cairo_destroy (cr);
		cairo_surface_destroy (s);
		EXPECT_NEAR (x1 - x0 + 1, ext.width, 3) << "the text drawn is as wide as the notice";
		EXPECT_NEAR ((x0 + x1) / 2.0, w / 2.0, 3) << "centred across";
		EXPECT_NEAR ((y0 + y1) / 2.0, h / 2.0, ext.height) << "and in the middle";
		TearDown ();
	}
}

/* What a grid asks for: its labels and cells when they are small; at most
 * 512 wide and 512 / the height divisor high when they are large. */
TEST_F (RoutingGridBody, TheBodyAsksForItsContentUpToALimit)
{
	{
		BundlesPortMatrix& m = show (three_by_three (&_window));
		PortMatrixBody& body = *m.body ();
		std::pair<uint32_t, uint32_t> const col = body.column_labels ()->dimensions ();
		std::pair<uint32_t, uint32_t> const row = body.row_labels ()->dimensions ();
		std::pair<uint32_t, uint32_t> const grid = body.grid ()->dimensions ();
		uint32_t const g = PortMatrixComponent::grid_spacing ();
		EXPECT_EQ (grid, std::make_pair (6 * g, 8 * g)) << "a column a source channel, a row a destination channel";
		Gtk::Requisition const req = body.size_request ();
		EXPECT_EQ ((uint32_t) req.width, std::max (grid.first + row.first, col.first));
		EXPECT_EQ ((uint32_t) req.height, col.second + grid.second);
		ASSERT_LT (req.width, 512);
		ASSERT_LT (req.height, 512);
		/* a channel more: the body asks for the room of its column, not the
		 * size it asked for before */
		m.bundle (0, 2)->add_channel ("W", DataType::AUDIO, "grid:C_3");
		m.setup_all_ports ();
		auto asks_for_content = [&] {
			std::pair<uint32_t, uint32_t> const c = body.column_labels ()->dimensions ();
			std::pair<uint32_t, uint32_t> const r = body.row_labels ()->dimensions ();
			std::pair<uint32_t, uint32_t> const d = body.grid ()->dimensions ();
			Gtk::Requisition const now = body.size_request ();
			return d.first == 7 * g && (uint32_t) now.width == std::max (d.first + r.first, c.first) && (uint32_t) now.height == c.second + d.second;
		};
		EXPECT_TRUE (program_fixture::wait_for (asks_for_content, 3000))
		        << "asks for " << body.size_request ().width << "x" << body.size_request ().height << " for " << body.grid ()->dimensions ().first << " pixels of columns";
		EXPECT_GT (body.size_request ().width, req.width);
		TearDown ();
	}
	for (int divisor : { 1, 2, 3 }) {
		SCOPED_TRACE (divisor);
		TablePortMatrix* t = new TablePortMatrix (&_window, session, 64);
		t->set_min_height_divisor (divisor);
		TablePortMatrix& m = show (t);
		Gtk::Requisition const req = m.body ()->size_request ();
		EXPECT_EQ (req.width, 512);
		EXPECT_EQ (req.height, 512 / divisor);
		TearDown ();
	}
}

/* Rows running down the left (more sources than destinations): the cells
 * and row labels sit on the column labels at the bottom of a tall body, the
 * empty room above them; the column labels start their overhang left of
 * the cells, never left of the body. */
TEST_F (RoutingGridBody, RowsOnTheLeftSitAtTheBottom)
{
	std::vector<BundleSpec> const sources = { { "A much longer source name", { "L", "R" }, nullptr }, { "B", { "1", "2", "3" }, nullptr } };
	std::vector<BundleSpec> const destinations = { { "D", { "L", "R" }, nullptr } };
	BundlesPortMatrix& m = show (new BundlesPortMatrix (&_window, DataType::AUDIO, sources, destinations, {}), 600, 900);
	ASSERT_EQ (m.arrangement (), PortMatrix::ROWS_LEFT_COLUMNS_BOTTOM);
	ASSERT_EQ (m.row_index (), 0);
	PortMatrixBody& body = *m.body ();
	int const H = body.get_allocation ().get_height ();
	Gdk::Rectangle const grid = body.grid ()->parent_rectangle ();
	Gdk::Rectangle const rows = body.row_labels ()->parent_rectangle ();
	Gdk::Rectangle const cols = body.column_labels ()->parent_rectangle ();
	uint32_t const g = PortMatrixComponent::grid_spacing ();
	ASSERT_EQ ((uint32_t) grid.get_height (), 5 * g) << "a row a source channel";
	EXPECT_GT (grid.get_y (), 0) << "room above";
	EXPECT_EQ (rows.get_y (), grid.get_y ());
	EXPECT_EQ (rows.get_x () + rows.get_width (), grid.get_x ()) << "the row labels left of the cells";
	EXPECT_EQ (cols.get_y (), grid.get_y () + grid.get_height ()) << "the column labels under the cells";
	EXPECT_EQ (cols.get_y () + cols.get_height (), H) << "down to the bottom";
	int const overhang = (int) body.column_labels ()->overhang ();
	EXPECT_EQ (cols.get_x (), grid.get_x () - overhang);
	EXPECT_EQ ((int) body.column_labels_border_x (), std::max (0, grid.get_x () - overhang));
	EXPECT_EQ ((int) body.column_labels_height (), cols.get_height ());
}
