/*
 * Drives a self-deleting text entry window and a canvas that fits its first item, by calling their
 * methods and by sending hand-built GDK events. Each entry test starts one EntryRun, acts on the
 * entry, then compares the recorded edit with what that way of ending it should report. The main
 * loop has to be run in between, because the deletion and the handed-on click are waited for
 * there. Finally, the canvas test checks size requests under several font scales and the
 * allocation given to items.
 */
#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>
#include <gtkmm/button.h>

#include "canvas/rectangle.h"

#include "shared_widgets/fitted_canvas_widget.h"
#include "shared_widgets/floating_text_entry.h"
#include "config/ui_config.h"

#include "../common/folders_test_env.h"

using namespace TestFolders;
using std::string;

namespace {

struct Edit {
	int count = 0;
	string text;
	// Starts at a value none of the finishing keys reports (they give 0, 1 or -1), so a missing
	// report can't pass for a real one.
	int next = 99;
};

/* opens an entry, lets the caller finish it, and reports whether it deleted itself */
struct EntryRun {
	// Not owned: the window deletes itself, so this pointer dangles once deleted is true.
	FloatingTextEntry* fte;
	Edit edit;
	bool deleted = false;
	int selected = 0;

	explicit EntryRun (string const& text)
	{
		fte = new FloatingTextEntry (nullptr, text);
		/* before it is shown: another client taking the primary selection later clears it */
		int start = 0, end = 0;
		if (fte->get_entry ().get_selection_bounds (start, end)) {
			selected = end - start;
		}
		fte->edit_done.connect ([this] (string t, int n) {
			++edit.count;
			edit.text = t;
			edit.next = n;
		});
		// The callback and the lambda above both point into this object, so an EntryRun must
		// outlive its window; tests therefore wait on finished() before leaving scope.
		fte->add_destroy_notify_callback (&deleted, &EntryRun::gone);
		fte->present ();
		run_main_loop (50);
	}

	static void* gone (void* flag)
	{
		*static_cast<bool*> (flag) = true;
		return nullptr;
	}

	bool finished () { return run_main_loop_until ([this] () { return deleted; }, 3000); }
};

} // namespace

TEST (FloatingTextEntryTest, ReturnReportsTextEvenUnchanged)
{
	EntryRun r ("Audio 1");
	Gtk::Entry& e = r.fte->get_entry ();
	EXPECT_EQ (e.get_text (), "Audio 1");
	EXPECT_EQ (r.selected, 7) << "the whole text is selected";

	e.activate ();
	EXPECT_EQ (r.edit.count, 1);
	EXPECT_EQ (r.edit.text, "Audio 1");
	EXPECT_EQ (r.edit.next, 0);
	EXPECT_TRUE (r.finished ());
	// Counted again after the deletion: closing must not report the same edit a second time.
	EXPECT_EQ (r.edit.count, 1);
}

TEST (FloatingTextEntryTest, TabShiftTabAndEscape)
{
	struct Row {
		guint keyval;
		int count;
		// Shift+Tab arrives as GDK_ISO_Left_Tab. The 99 for Escape is never compared, since a zero
		// count skips the check.
		int next;
	} const rows[] = { { GDK_Tab, 1, 1 }, { GDK_ISO_Left_Tab, 1, -1 }, { GDK_Escape, 0, 99 } };

	for (auto const& row : rows) {
		EntryRun r ("Bus");
		Gtk::Entry& e = r.fte->get_entry ();
		e.set_text ("Bus 2");

		GdkEventKey press = key_event (e, row.keyval, GDK_KEY_PRESS);
		EXPECT_TRUE (e.event ((GdkEvent*) &press)) << "the press is swallowed";
		EXPECT_EQ (r.edit.count, 0) << "nothing happens on the press";

		GdkEventKey release = key_event (e, row.keyval, GDK_KEY_RELEASE);
		e.event ((GdkEvent*) &release);
		EXPECT_EQ (r.edit.count, row.count) << row.keyval;
		if (row.count) {
			EXPECT_EQ (r.edit.text, "Bus 2");
			EXPECT_EQ (r.edit.next, row.next);
		}
		EXPECT_TRUE (r.finished ()) << row.keyval;
	}
}

TEST (FloatingTextEntryTest, HiddenFromOutsideDeletesSilently)
{
	EntryRun r ("Name");
	r.fte->get_entry ().set_text ("Changed");
	r.fte->hide ();
	EXPECT_TRUE (r.finished ());
	EXPECT_EQ (r.edit.count, 0);
}

TEST (FloatingTextEntryTest, ClickElsewhereReportsOnlyChanges)
{
	Gtk::Window other;
	Gtk::Button button ("other");
	int clicks = 0;
	// The final false connects ahead of the button's own handler, which would otherwise consume
	// the press before it is counted.
	button.signal_button_press_event ().connect ([&clicks] (GdkEventButton*) { ++clicks; return false; }, false);
	other.add (button);
	other.move (600, 600);
	other.show_all ();
	run_main_loop (50);

	for (bool change : { false, true }) {
		EntryRun r ("Name");
		r.fte->move (0, 0);
		if (change) {
			r.fte->get_entry ().set_text ("New name");
		}
		GdkEventButton ev = {};
		ev.type = GDK_BUTTON_PRESS;
		ev.window = gtk_button_get_event_window (button.gobj ());
		ev.button = 1;
		ev.x = 5;
		ev.y = 5;
		// Root position is the other window's requested origin plus the offset inside it: 600 + 5
		// = 605, well away from the entry moved to 0, 0.
		ev.x_root = 605;
		ev.y_root = 605;
		/* with the grab in place, the press reaches the entry */
		r.fte->get_entry ().event ((GdkEvent*) &ev);
		EXPECT_EQ (r.edit.count, change ? 1 : 0);
		if (change) {
			EXPECT_EQ (r.edit.text, "New name");
			EXPECT_EQ (r.edit.next, 0);
		}
		EXPECT_TRUE (r.finished ());
		/* the click is handed on after the window has gone */
		int const before = clicks;
		// The count is read only after the deletion, so a click delivered earlier would make this
		// wait fail.
		EXPECT_TRUE (run_main_loop_until ([&] () { return clicks > before; }, 3000));
	}
	EXPECT_EQ (clicks, 2) << "the click reaches the widget it was aimed at";
}

TEST (FloatingTextEntryTest, FocusOutFinishesOnlyWhenAsked)
{
	struct Row {
		bool asked;
		bool change;
		int count;
		bool deleted;
	} const rows[] = {
		{ false, true, 0, false },
		{ true, false, 0, true },
		{ true, true, 1, true },
	};

	for (auto const& row : rows) {
		EntryRun r ("Master");
		if (row.asked) {
			r.fte->delete_on_focus_out ();
		}
		if (row.change) {
			r.fte->get_entry ().set_text ("Main");
		}

		/* another application takes the focus */
		GdkEventFocus ev = {};
		ev.type = GDK_FOCUS_CHANGE;
		ev.window = r.fte->get_window ()->gobj ();
		ev.send_event = TRUE;
		ev.in = FALSE;
		r.fte->event ((GdkEvent*) &ev);

		EXPECT_EQ (r.edit.count, row.count) << row.asked << row.change;
		if (row.count) {
			EXPECT_EQ (r.edit.text, "Main");
			EXPECT_EQ (r.edit.next, 0);
		}
		if (row.deleted) {
			EXPECT_TRUE (r.finished ()) << row.change;
		} else {
			run_main_loop (50);
			// Fatal on purpose: the next line uses the entry, which would be gone.
			ASSERT_FALSE (r.deleted) << "without being asked, losing the focus ends nothing";
			r.fte->get_entry ().activate ();
			EXPECT_TRUE (r.finished ());
		}
	}
}

TEST (FittedCanvasTest, RequestsScaledSizeAndFitsFirstItem)
{
	Folders folders;
	UIConfiguration& config (UIConfiguration::instance ());
	int32_t const saved = config.get_font_scale ();

	// Expected sizes follow font_scale / 102400: 153600 gives 1.5, so 16 becomes 24; 129024 gives
	// 1.26, so 20 becomes 25.2, requested as 25. With scale false, 20 stays 20.
	struct Row {
		float w, h;
		bool scale;
		int32_t font_scale;
		int req_w, req_h;
	} const rows[] = {
		{ -1, 16, true, 153600, 7, 24 },
		{ 20, 20, true, 102400, 20, 20 },
		{ 20, 20, true, 129024, 25, 25 },
		{ 20, 0, false, 153600, 20, 7 },
	};
	for (auto const& r : rows) {
		config.set_font_scale (r.font_scale);
		FittedCanvasWidget w (r.w, r.h, r.scale);
		// The 7s show which dimensions are left untouched: a width of -1 or a height of 0 keeps
		// the incoming value.
		Gtk::Requisition req = { 7, 7 };
		w.on_size_request (&req);
		EXPECT_EQ (req.width, r.req_w);
		EXPECT_EQ (req.height, r.req_h);
	}
	// The configuration is a shared instance, so the scale must be put back for later tests.
	config.set_font_scale (saved);

	FittedCanvasWidget w (300, 20, false);
	w.repeat_size_allocation (); /* empty canvas: nothing to do */

	VelmorCanvas::Rectangle* first = new VelmorCanvas::Rectangle (w.root ());
	VelmorCanvas::Rectangle* second = new VelmorCanvas::Rectangle (w.root ());
	first->set_layout_sensitive (true);
	second->set_layout_sensitive (true);

	Gtk::Allocation a (0, 0, 300, 20);
	w.size_allocate (a);
	EXPECT_EQ (first->allocation (), VelmorCanvas::Rect (0, 0, 300, 20));
	EXPECT_NE (second->allocation (), VelmorCanvas::Rect (0, 0, 300, 20)) << "later items get nothing";

	/* a replaced content item gets the size at once */
	delete first;
	VelmorCanvas::Rectangle* third = new VelmorCanvas::Rectangle (w.root ());
	// The third item was added behind the second, which must leave the root before the third
	// counts as first.
	w.root ()->remove (second);
	// No new allocation arrives here, so the 300 by 20 has to be remembered from the earlier one.
	w.repeat_size_allocation ();
	EXPECT_EQ (third->allocation (), VelmorCanvas::Rect (0, 0, 300, 20));
	delete second;
}
