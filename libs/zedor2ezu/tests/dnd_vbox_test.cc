/*
 * Drives a drag-and-drop list of fixed-height rows by calling its press and drag handlers
 * directly, without real pointer input. Fixture shows the list in a window and waits for its
 * layout, because drop positions are worked out from the rows' allocated places. Tests then pass y
 * coordinates made by y_of() and read the outcome from the selection, the display order, the
 * placeholder and the recorded signals. A drag has to go through drag_begin, then motion or
 * received data, then drag_end, since the list class keeps the current source in between.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "zedor2ezu/dnd_vbox.h"

#include "gui_env.h"

using namespace Zedor2ezu;
using namespace Zedor2ezuTest;

namespace {

// The height every row is asked to have; y_of() turns a row number and a fraction into pixels with
// it, so the two must agree.
int const row_height = 20;

struct Row : public DnDVBoxChild {
	Row(std::string const& n, bool sel = true) : name(n), selectable(sel), label(n)
	{
		box.add(label);
		box.set_size_request(120, row_height);
	}
	Gtk::Widget& widget() override { return box; }
	Gtk::Widget& action_widget() override { return box; }
	std::string drag_text() const override { return name; }
	// The states are bit flags: one is set or cleared without touching the others, which is why
	// tests mask with Selected before comparing.
	void set_visual_state(VisualState s, bool on) override { visual = on ? (visual | s) : (visual & ~s); }
	bool is_selectable() const override { return selectable; }
	// Accepting any row but itself makes the middle band of a row in another list a place to copy
	// state, which the cross-list test relies on.
	bool can_copy_state(DnDVBoxChild* other) const override { return other != this; }

	std::string name;
	bool selectable;
	int visual = 0;
	Gtk::EventBox box;
	Gtk::Label label;
};

typedef DnDVBox<Row> List;

std::list<Gtk::TargetEntry>
targets()
{
	std::list<Gtk::TargetEntry> t;
	t.push_back(Gtk::TargetEntry("x-zedortest/row", Gtk::TARGET_SAME_APP));
	t.push_back(Gtk::TargetEntry("text/plain"));
	return t;
}

/* A shown window holding a list of named rows. */
struct Fixture {
	Gtk::Window win;
	List list{targets()};
	// Stays in the order of creation, so rows[i] is the row named "r" plus i even after the list
	// has been reordered.
	std::vector<Row*> rows;
	std::vector<std::string> events;

	// Needs n of at least 2. With none, rows.back() has no element, and a single row sits at y 0,
	// so the wait at the end would run to its time limit.
	explicit Fixture(int n, std::vector<int> unselectable = {})
	{
		for (int i = 0; i < n; ++i) {
			bool sel = std::find(unselectable.begin(), unselectable.end(), i) == unselectable.end();
			rows.push_back(new Row("r" + std::to_string(i), sel));
			list.add_row(rows.back());
		}
		// The handlers are connected after the rows are added, so events starts with what the test
		// itself causes.
		list.RowSelected.connect([this](Row* r) { events.push_back("selected " + r->name); });
		list.SelectionChanged.connect([this] { events.push_back("changed"); });
		list.RowPressed.connect([this](GdkEventButton*, Row* r) {
			events.push_back("pressed " + (r ? r->name : std::string("-")));
			return false;
		});
		win.add(list);
		win.show_all();
		// Until the layout has run, the allocations don't hold the rows' real places. The last row
		// having its full height and a y above 0 shows that the rows before it have been placed
		// too.
		run_until([this] { return rows.back()->box.get_allocation().get_height() == row_height && rows.back()->box.get_allocation().get_y() > 0; });
	}

	// A negative row stands for a click on the empty part of the list, passed on as a null row.
	void click(int row, guint button, guint state)
	{
		GdkEventButton ev = {};
		ev.type = GDK_BUTTON_PRESS;
		ev.button = button;
		ev.state = state;
		list.button_press(&ev, row < 0 ? nullptr : rows[row]);
	}

	// Names come in display order, each followed by a space, so clicking r4 and then r1 gives "r1
	// r4 ".
	std::string selection() const
	{
		std::string s;
		for (Row* r : list.selected_rows_in_order()) {
			s += r->name + " ";
		}
		return s;
	}

	std::string order() const
	{
		std::string s;
		for (Row* r : list.rows_in_display_order()) {
			s += r->name + " ";
		}
		return s;
	}

	/* y in the middle of row k's band at fraction f */
	double y_of(int k, double f) const { return k * row_height + f * row_height; }
};

// Fills in the target and no data bytes. What was dragged must therefore come from the list's own
// record of the running drag. The storage belongs to the caller.
Gtk::SelectionData
selection_data(char const* target, GtkSelectionData& storage)
{
	storage = GtkSelectionData();
	storage.target = gdk_atom_intern(target, FALSE);
	return Gtk::SelectionData(&storage, true);
}

} // namespace

TEST(DnDVBox, ClickSelection)
{
	Fixture fx(5);
	fx.click(2, 1, 0);
	EXPECT_EQ(fx.selection(), "r2 ");
	// Pins the order of signals too: the selection is already changed when RowPressed goes out.
	EXPECT_EQ(fx.events, (std::vector<std::string>{ "selected r2", "changed", "pressed r2" }));
	EXPECT_EQ(fx.rows[2]->visual & Selected, Selected);

	fx.click(4, 1, 0);
	EXPECT_EQ(fx.selection(), "r4 ") << "a plain click replaces the selection";
	EXPECT_EQ(fx.rows[2]->visual & Selected, 0);
	fx.click(1, 1, Keyboard::PrimaryModifier);
	EXPECT_EQ(fx.selection(), "r1 r4 ") << "primary adds";

	fx.click(1, 3, GDK_CONTROL_MASK);
	EXPECT_EQ(fx.selection(), "r1 r4 ") << "control with button 3 on a selected row changes nothing";
	fx.click(1, 1, GDK_CONTROL_MASK);
	EXPECT_EQ(fx.selection(), "r4 ") << "control-click deselects";
	fx.click(4, 2, 0);
	EXPECT_EQ(fx.selection(), "r4 ") << "button 2 never selects";

	/* a click on a row is also reported to the list as a click on its empty part: swallowed */
	fx.events.clear();
	// Many row clicks came before this, yet a single report is swallowed: the next one counts as
	// real.
	fx.click(-1, 1, 0);
	EXPECT_TRUE(fx.events.empty());
	EXPECT_EQ(fx.selection(), "r4 ");
	fx.click(-1, 1, 0);
	EXPECT_EQ(fx.selection(), "") << "a real click on the empty part deselects";
	EXPECT_EQ(fx.events.back(), "pressed -");
}

TEST(DnDVBox, ShiftRangesAndUnselectableRows)
{
	// The start rows are clicked with the primary modifier, so they add up, and then shift_click
	// is pressed with Shift.
	struct Case { std::vector<int> start; int shift_click; char const* want; };
	Case const cases[] = {
		{ { 1 }, 4, "r1 r2 r3 r4 " },
		{ { 1, 2 }, 4, "r1 r2 " },       /* a selected block above ends the range at its second row */
		{ { 4 }, 1, "r1 r2 r3 r4 " },    /* upwards */
		{ { 0 }, 0, "r0 " },
	};
	for (Case const& c : cases) {
		Fixture fx(6);
		for (int s : c.start) {
			fx.click(s, 1, Keyboard::PrimaryModifier);
		}
		fx.click(c.shift_click, 1, GDK_SHIFT_MASK);
		EXPECT_EQ(fx.selection(), c.want) << "shift-click " << c.shift_click;
	}

	Fixture fx(5, { 2 });
	fx.click(2, 1, 0);
	EXPECT_EQ(fx.selection(), "");
	fx.click(0, 1, 0);
	// The range runs from r0 to r4 and skips r2 without ending there.
	fx.click(4, 1, GDK_SHIFT_MASK);
	EXPECT_EQ(fx.selection(), "r0 r1 r3 r4 ") << "unselectable rows stay out of ranges";
	fx.list.select_all_rows();
	EXPECT_EQ(fx.selection(), "r0 r1 r3 r4 ");
	fx.list.deselect_all();
	EXPECT_EQ(fx.selection(), "");
	fx.list.set_active_row(fx.rows[1]);
	EXPECT_EQ(fx.rows[1]->visual & Selected, Selected) << "the active row looks selected";
	fx.list.set_active_row(nullptr);
	EXPECT_EQ(fx.rows[1]->visual & Selected, 0);
}

TEST(DnDVBox, PositionsAndPlaceholder)
{
	Fixture fx(3);
	Row *before, *at, *after;
	// y is 20 + 0.25 * 20 = 25, which is 1.25 rows. The tolerance of 0.06 is just over one pixel,
	// as a pixel is 1/20 of a row.
	double p = fx.list.position_at(fx.y_of(1, 0.25), before, at, after);
	EXPECT_NEAR(p, 1.25, 0.06);
	EXPECT_EQ(before, fx.rows[0]);
	EXPECT_EQ(at, fx.rows[1]);
	EXPECT_EQ(after, fx.rows[2]);
	// y is 70, below the three rows that end at 60: the position is -1 and the last row is
	// reported as the one before.
	p = fx.list.position_at(fx.y_of(3, 0.5), before, at, after);
	EXPECT_EQ(p, -1);
	EXPECT_EQ(at, nullptr);
	EXPECT_EQ(before, fx.rows[2]);

	// y is 34, in the lower part of row 1, so the insertion place is after it, at index 2.
	EXPECT_EQ(fx.list.place_placeholder_at(fx.y_of(1, 0.7)), 2);
	EXPECT_EQ(fx.list.placeholder_index(), 2);
	// Row 2 normally starts at y 40. Waiting for it to pass 42 proves that the placeholder has
	// pushed it down, so the next measurement really is made with the placeholder in the layout.
	ASSERT_TRUE(run_until([&] { return fx.rows[2]->box.get_allocation().get_y() > fx.y_of(2, 0.1); }));
	/* with the placeholder shown, heights are still measured as if it were not there */
	p = fx.list.position_at(fx.y_of(2, 0.5), before, at, after);
	EXPECT_NEAR(p, 2.5, 0.06);
	EXPECT_EQ(fx.order(), "r0 r1 r2 ") << "the placeholder is not a row";
	fx.list.drop_placeholder();
	EXPECT_FALSE(fx.list.placeholder_shown());
}

TEST(DnDVBox, DragWithinTheList)
{
	Fixture fx(5);
	int reordered = 0;
	fx.list.RowsReordered.connect([&] { ++reordered; });
	// An empty context is passed to the drag handlers throughout, so they must not depend on
	// having one here.
	Glib::RefPtr<Gdk::DragContext> none;

	fx.list.drag_begin(none, fx.rows[0]);
	EXPECT_EQ(List::drag_source(), &fx.list);
	/* over itself, or over the half of a neighbour next to it: no move, no placeholder */
	EXPECT_FALSE(fx.list.drag_motion(none, 0, fx.y_of(0, 0.6), 0));
	EXPECT_FALSE(fx.list.drag_motion(none, 0, fx.y_of(1, 0.2), 0));
	EXPECT_FALSE(fx.list.placeholder_shown());
	// y is 66, in the upper part of row 3, so the placeholder goes in front of that row.
	EXPECT_TRUE(fx.list.drag_motion(none, 0, fx.y_of(3, 0.3), 0));
	EXPECT_EQ(fx.list.placeholder_index(), 3);

	GtkSelectionData storage;
	Gtk::SelectionData data = selection_data("x-zedortest/row", storage);
	// Index 3 still counts row 0 in its old place. Taking that row out moves the later ones up by
	// one, which makes the final index 2.
	fx.list.drag_data_received(none, 0, fx.y_of(3, 0.3), data, 0, 0);
	EXPECT_EQ(fx.order(), "r1 r2 r0 r3 r4 ") << "row 0 dropped over the top of row 3 lands at index 2";
	EXPECT_FALSE(fx.list.placeholder_shown());
	fx.list.drag_end(none, fx.rows[0]);
	EXPECT_EQ(reordered, 1);
	EXPECT_EQ(List::drag_source(), nullptr);

	/* dropping below the last row moves to the end */
	fx.list.drag_begin(none, fx.rows[1]);
	// The next drop is measured against the new layout, so wait until r1, now first, has been
	// allocated at the top.
	ASSERT_TRUE(run_until([&] { return fx.rows[1]->box.get_allocation().get_y() == 0; }));
	// y is 150, while the five rows end at 100.
	fx.list.drag_data_received(none, 0, fx.y_of(7, 0.5), data, 0, 0);
	fx.list.drag_end(none, fx.rows[1]);
	EXPECT_EQ(fx.order(), "r2 r0 r3 r4 r1 ");
	EXPECT_EQ(fx.list.rows().front(), fx.rows[0]) << "rows keep the order they were added in";
}

TEST(DnDVBox, DragsBetweenListsAndFromOutside)
{
	Fixture a(2), b(3);
	Glib::RefPtr<Gdk::DragContext> none;
	std::vector<std::string> got;
	b.list.DroppedFromOtherList.connect([&](List* src, Row* row, Glib::RefPtr<Gdk::DragContext> const&) {
		got.push_back(std::string(src == &a.list ? "a" : "?") + ">" + (row ? row->name : "-"));
	});
	b.list.DroppedFromOutside.connect([&](Gtk::SelectionData const& d, Row* row, Glib::RefPtr<Gdk::DragContext> const&) {
		got.push_back(d.get_target() + ">" + (row ? row->name : "-"));
	});

	// Selects one row first, because the number of selected rows decides whether state can be
	// copied.
	a.click(0, 1, 0);
	a.list.drag_begin(none, a.rows[0]);
	/* over the middle band of a row that takes the dragged row's state: copy, no placeholder */
	EXPECT_TRUE(b.list.drag_motion(none, 0, b.y_of(1, 0.5), 0));
	EXPECT_FALSE(b.list.placeholder_shown());
	/* over its top third: insertion */
	EXPECT_TRUE(b.list.drag_motion(none, 0, b.y_of(1, 0.2), 0));
	EXPECT_EQ(b.list.placeholder_index(), 1);
	/* two selected rows never copy state */
	a.click(1, 1, Keyboard::PrimaryModifier);
	// The same point as the copy case above, y 30 in the middle of row 1, now gives an insertion
	// because two rows are selected.
	EXPECT_TRUE(b.list.drag_motion(none, 0, b.y_of(1, 0.5), 0));
	EXPECT_TRUE(b.list.placeholder_shown());

	/* a refusing owner refuses whatever the position */
	sigc::connection refuse = b.list.RefuseDropFrom.connect([](List*, Row*) { return true; });
	// Clears the placeholder left by the previous motion; otherwise the check below would not show
	// what the refusal did.
	b.list.drop_placeholder();
	// Motion still returns true when the drop is refused, so the missing placeholder is the sign
	// to test.
	EXPECT_TRUE(b.list.drag_motion(none, 0, b.y_of(0, 0.1), 0));
	EXPECT_FALSE(b.list.placeholder_shown());
	refuse.disconnect();

	GtkSelectionData s1, s2;
	Gtk::SelectionData rows_data = selection_data("x-zedortest/row", s1);
	Gtk::SelectionData text_data = selection_data("text/plain", s2);
	// y 50 falls on r2 and y 190 is below all rows, which gives a null row. Both arrive while list
	// a is the drag source, so they are reported as drops from another list.
	b.list.drag_data_received(none, 0, b.y_of(2, 0.5), rows_data, 0, 0);
	b.list.drag_data_received(none, 0, b.y_of(9, 0.5), rows_data, 0, 0);
	a.list.drag_end(none, a.rows[0]);
	b.list.drag_data_received(none, 0, b.y_of(0, 0.5), text_data, 0, 0);
	/* our row target without a drag of this program behind it: nothing to take */
	b.list.drag_data_received(none, 0, b.y_of(0, 0.5), rows_data, 0, 0);
	EXPECT_EQ(got, (std::vector<std::string>{ "a>r2", "a>-", "text/plain>r0" }));
	// Drops from elsewhere are reported through signals and leave b's own rows alone; acting on
	// them is up to the receiver of the signal.
	EXPECT_EQ(b.order(), "r0 r1 r2 ");
}
