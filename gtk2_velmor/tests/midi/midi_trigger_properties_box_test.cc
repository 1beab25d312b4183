/*
 * Checks a box with two push buttons: their texts, names and packing, then what it reports when
 * its trigger reference leads to nothing. Placement is read from the underlying GTK 2 structs, and
 * a counting subclass records the change calls. Both tests initialise GTK before they build a
 * widget, so either can run alone.
 */
#include <string>

#include <gtest/gtest.h>
#include <gtkmm/table.h>
#include <gtkmm/window.h>

#include "../common/test_support.h"
#include "pages/midi_trigger_properties_box.h"

namespace {

/* Where a child sits in its table and how it is packed. */
struct Cell {
	guint left, right, top, bottom;
	guint xopt, yopt;
};

// Walks the table's own child list and matches on the C widget pointer. When the child isn't in
// this table it returns false and leaves c unwritten, so callers assert the result before reading
// c.
bool
cell_of (Gtk::Table& table, Gtk::Widget& child, Cell& c)
{
	GtkTable* t = table.gobj ();
	for (GList* l = t->children; l; l = l->next) {
		GtkTableChild* tc = static_cast<GtkTableChild*> (l->data);
		if (tc->widget == child.gobj ()) {
			c.left = tc->left_attach;
			c.right = tc->right_attach;
			c.top = tc->top_attach;
			c.bottom = tc->bottom_attach;
			// Folds the three separate flags back into one option mask: a child that only shrinks
			// gives exactly GTK_SHRINK, and an added expand or fill makes the comparison fail.
			c.xopt = (tc->xexpand ? GTK_EXPAND : 0) | (tc->xshrink ? GTK_SHRINK : 0) | (tc->xfill ? GTK_FILL : 0);
			c.yopt = (tc->yexpand ? GTK_EXPAND : 0) | (tc->yshrink ? GTK_SHRINK : 0) | (tc->yfill ? GTK_FILL : 0);
			return true;
		}
	}
	return false;
}

// Counts the calls and passes each on, so the box still reacts as it normally would.
struct Counting : public MidiTriggerPropertiesBox {
	int changes = 0;
	void on_trigger_changed (ZELT::PropertyChange const& pc) override
	{
		++changes;
		MidiTriggerPropertiesBox::on_trigger_changed (pc);
	}
};

} // namespace

TEST (MidiTriggerPropertiesBox, ButtonsLabelsNamesAndLayout)
{
	ASSERT_TRUE (test_support::init_gtk_main ("gtk2_velmor_midi_tests"));

	Gtk::Window win;
	MidiTriggerPropertiesBox box;
	win.add (box);
	win.show_all ();

	EXPECT_EQ ("Send Patches", box.patch_button ().get_text ());
	EXPECT_EQ ("Send CCs", box.cc_button ().get_text ());
	EXPECT_EQ ("generic button", std::string (box.patch_button ().get_name ()));
	EXPECT_EQ ("generic button", std::string (box.cc_button ().get_name ()));

	/* the inner table: one column, a row per button, equal cells, spaced by 4 */
	Gtk::Table& inner = box.button_table ();
	EXPECT_TRUE (inner.get_homogeneous ());
	EXPECT_EQ (4u, inner.get_default_row_spacing ());
	EXPECT_EQ (4u, inner.get_default_col_spacing ());
	EXPECT_EQ (2u, inner.gobj ()->nrows);
	EXPECT_EQ (1u, inner.gobj ()->ncols);

	struct {
		VelmorWidgets::VelmorButton* button;
		guint row;
	} const rows[] = { { &box.patch_button (), 0 }, { &box.cc_button (), 1 } };
	// Attach edges are grid lines, so the button in row 1 has top 1 and bottom 2.
	for (auto const& r : rows) {
		Cell c;
		ASSERT_TRUE (cell_of (inner, *r.button, c)) << r.button->get_text ();
		EXPECT_EQ (0u, c.left) << r.button->get_text ();
		EXPECT_EQ (1u, c.right) << r.button->get_text ();
		EXPECT_EQ (r.row, c.top) << r.button->get_text ();
		EXPECT_EQ (r.row + 1, c.bottom) << r.button->get_text ();
		EXPECT_EQ ((guint) GTK_SHRINK, c.xopt) << r.button->get_text ();
		EXPECT_EQ ((guint) GTK_SHRINK, c.yopt) << r.button->get_text ();
	}

	/* the box itself holds only the inner table, at its first cell */
	EXPECT_FALSE (box.get_homogeneous ());
	Cell c;
	ASSERT_TRUE (cell_of (box, inner, c));
	EXPECT_EQ (0u, c.left);
	EXPECT_EQ (1u, c.right);
	EXPECT_EQ (0u, c.top);
	EXPECT_EQ (1u, c.bottom);
	EXPECT_EQ ((guint) GTK_SHRINK, c.xopt);
	EXPECT_EQ ((guint) GTK_SHRINK, c.yopt);
	EXPECT_EQ (1, (int) g_list_length (box.gobj ()->children));
}

TEST (MidiTriggerPropertiesBox, UnboundAndGoneSlotsHaveNoTrigger)
{
	ASSERT_TRUE (test_support::init_gtk_main ("gtk2_velmor_midi_tests"));

	Counting box;
	EXPECT_FALSE (box.trigger ());
	// A call made by the base constructor wouldn't reach the override, so this zero speaks only
	// for the time after construction.
	EXPECT_EQ (0, box.changes);

	/* a reference whose box no longer exists */
	box.set_trigger (VELMOR::TriggerReference (std::shared_ptr<VELMOR::TriggerBox> (), 3));
	// The change is announced once even though the reference leads nowhere, and its slot number is
	// kept.
	EXPECT_EQ (1, box.changes);
	EXPECT_EQ (3u, box.trigger_reference ().slot);
	EXPECT_FALSE (box.trigger ());
	EXPECT_EQ (nullptr, box.session ());
}
