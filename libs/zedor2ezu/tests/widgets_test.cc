/*
 * Exercises the small widget helpers, cell renderers, tree views, tooltips and window tracking
 * against a running display. Many checks call the toolkit's C functions or feed it events made by
 * hand, so that the path a real click or drag takes is covered without a person at the mouse.
 * Where a result depends on a window being mapped or an idle having run, the test turns the main
 * loop until it is so. Some helpers keep program-wide state, such as cursor hot spots, the drag
 * source and the visibility setting, which the tests reset around their use.
 */
#include <fstream>
#include <memory>

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/window.h>
#include <gdkmm/pixbuf.h>
#include <gdkmm/pixmap.h>

#include "zedor2ezu/cell_renderers.h"
#include "zedor2ezu/cursor_info.h"
#include "zedor2ezu/dnd_treeview.h"
#include "zedor2ezu/emscale.h"
#include "zedor2ezu/menu_elems.h"
#include "zedor2ezu/persistent_tooltip.h"
#include "zedor2ezu/string_completion.h"
#include "zedor2ezu/utils.h"
#include "zedor2ezu/visibility_tracker.h"

#include "gui_env.h"

/* last: the X headers define names the others use */
#include <gdk/gdkx.h>

using namespace Zedor2ezu;
using namespace Zedor2ezuTest;

TEST(Widgets, ComboHelpers)
{
	Gtk::ComboBoxText combo;
	set_popdown_strings(combo, { "44100", "48000", "96000" });
	EXPECT_TRUE(contains_value(combo, "48000"));
	EXPECT_FALSE(contains_value(combo, "22050"));
	EXPECT_TRUE(set_active_text_if_present(combo, "96000"));
	EXPECT_EQ(combo.get_active_text(), "96000");
	EXPECT_FALSE(set_active_text_if_present(combo, "22050"));
	EXPECT_EQ(combo.get_active_text(), "96000") << "an absent text leaves the choice";
	set_popdown_strings(combo, { "a" });
	EXPECT_FALSE(contains_value(combo, "48000")) << "new strings replace the old ones";
}

TEST(Widgets, ContainerClearAndLabels)
{
	Gtk::HBox box;
	Gtk::Label* owned = new Gtk::Label("owned");
	box.pack_start(*owned);
	box.pack_start(*Gtk::manage(new Gtk::Label("managed")));
	// With false the widgets are taken out but not deleted, which is why owned is still deleted by
	// hand below.
	container_clear(box, false);
	EXPECT_TRUE(box.get_children().empty());
	delete owned;

	Gtk::Label* l = left_aligned_label("x");
	box.pack_start(*l);
	float xa, ya;
	l->get_alignment(xa, ya);
	EXPECT_EQ(xa, 0.0f);
	EXPECT_EQ(ya, 0.5f);
}

TEST(Widgets, MenuElementsKeepUnderscores)
{
	Gtk::Menu menu;
	int ran = 0;
	// In an ordinary menu element an underscore marks the next letter as a mnemonic and is not
	// shown, so "track_1" would appear as "track1".
	menu.items().push_back(MenuElemNoMnemonic("track_1", [&] { ++ran; }));
	menu.items().push_back(CheckMenuElemNoMnemonic("bus_2", [&] { ++ran; }));
	std::vector<Gtk::Widget*> items = menu.get_children();
	ASSERT_EQ(items.size(), 2u);
	Gtk::MenuItem* first = dynamic_cast<Gtk::MenuItem*>(items[0]);
	ASSERT_TRUE(first);
	Gtk::Label* label = dynamic_cast<Gtk::Label*>(first->get_child());
	ASSERT_TRUE(label);
	EXPECT_EQ(label->get_text(), "track_1");
	EXPECT_FALSE(label->get_use_underline());
	first->activate();
	dynamic_cast<Gtk::MenuItem*>(items[1])->activate();
	EXPECT_EQ(ran, 2);
}

TEST(Widgets, CursorHotSpots)
{
	TempDir dir;
	std::string const path = dir.file("hotspots");
	{
		// The inner scope closes the stream, so the text is on disk before it is loaded.
		std::ofstream f(path);
		f << "# cursor hot spots\n"
		  << "trim_left_cursor 5 11\n"
		  << "fader_cursor 8 8 # centre\n"
		  << "broken 4\n"
		  << "huge 99999 2\n"
		  << "negative -3 2\n"
		  << "too_many 1 2 3\n";
	}
	// The table is shared by the whole program; start from an empty one.
	CursorInfo::drop_cursor_info();
	EXPECT_EQ(CursorInfo::load_cursor_info(dir.file("missing")), -1);
	// Malformed lines do not make the load fail: it returns 0 and leaves those entries out.
	ASSERT_EQ(CursorInfo::load_cursor_info(path), 0);
	CursorInfo* t = CursorInfo::lookup_cursor_info("trim_left_cursor");
	ASSERT_TRUE(t);
	EXPECT_EQ(t->x, 5);
	EXPECT_EQ(t->y, 11);
	ASSERT_TRUE(CursorInfo::lookup_cursor_info("fader_cursor"));
	// The lines have, in turn, one number too few, a value that is too big, a value below zero and
	// one number too many.
	for (char const* bad : { "broken", "huge", "negative", "too_many" }) {
		EXPECT_EQ(CursorInfo::lookup_cursor_info(bad), nullptr) << bad;
	}
	CursorInfo::drop_cursor_info();
	EXPECT_EQ(CursorInfo::lookup_cursor_info("trim_left_cursor"), nullptr);
}

TEST(Widgets, StringCompletionMatchesAnywhereCaseFolded)
{
	StringCompletion c({ "Audio 1", "Bass DI", "audio 2", "Audio 1" });
	EXPECT_TRUE(c.matches("aud", "Audio 1"));
	EXPECT_TRUE(c.matches("DI", "Bass DI"));
	// The key may span a space and start inside a word: "ss d" is found in "bass di" once case is
	// folded.
	EXPECT_TRUE(c.matches("ss d", "Bass DI"));
	EXPECT_FALSE(c.matches("guitar", "Bass DI"));
	// From here a key has to match from the start of the name.
	c.set_match_anywhere(false);
	EXPECT_FALSE(c.matches("DI", "Bass DI"));
	EXPECT_TRUE(c.matches("bass", "Bass DI"));
	EXPECT_EQ(c.get_minimum_key_length(), 1);
	EXPECT_TRUE(c.get_inline_completion());
	Glib::RefPtr<Gtk::TreeModel> m = c.get_model();
	// Four names were given and "Audio 1" occurs twice.
	EXPECT_EQ(m->children().size(), 3u) << "repeated names are listed once";
}

TEST(Widgets, EmScaleMeasures)
{
	Pango::FontDescription font("Sans 10");
	EmScale& e = EmScale::by_font(font);
	// Equal font descriptions share one object, so the addresses can be compared.
	EXPECT_EQ(&e, &EmScale::by_font(Pango::FontDescription("Sans 10")));
	// Loose lower bounds, because the exact size depends on the fonts installed.
	EXPECT_GT(e.char_pixel_height(), 5u);
	EXPECT_GT(e.char_pixel_width(), 3u);
	EmScale& big = EmScale::by_font(Pango::FontDescription("Sans 30"));
	EXPECT_GT(big.char_pixel_height(), e.char_pixel_height());
}

TEST(Widgets, PixbufMultiCellReportsClicks)
{
	CellRendererPixbufMulti* cell = Gtk::manage(new CellRendererPixbufMulti);
	Glib::RefPtr<Gdk::Pixbuf> off = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, true, 8, 16, 16);
	Glib::RefPtr<Gdk::Pixbuf> on = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, true, 8, 16, 12);
	cell->set_pixbuf(0, off);
	cell->set_pixbuf(1, on);
	// The state is the index of the image to show, here the second.
	cell->property_state() = 1;
	EXPECT_EQ(cell->property_state().get_value(), 1u);
	std::string clicked;
	cell->signal_changed().connect([&](std::string const& p) { clicked = p; });
	Gtk::TreeView view;
	Gdk::Rectangle r(0, 0, 20, 20);
	GdkRectangle gr = { 0, 0, 20, 20 };
	// Activates the cell through the C interface with a null event; the path string must come out
	// of the signal unchanged.
	gtk_cell_renderer_activate(cell->gobj(), nullptr, GTK_WIDGET(view.gobj()), "3", &gr, &gr, (GtkCellRendererState) 0);
	EXPECT_EQ(clicked, "3");
	int w = 0, h = 0;
	gtk_cell_renderer_get_size(cell->gobj(), GTK_WIDGET(view.gobj()), nullptr, nullptr, nullptr, &w, &h);
	EXPECT_EQ(w, 16 + 4);
	// The image shown is 12 high, yet the height is 16 + 4: the cell is sized for its tallest
	// image, so a change of state does not resize the row.
	EXPECT_EQ(h, 16 + 4);

	CellRendererButton* button = Gtk::manage(new CellRendererButton);
	button->property_text() = "Settings";
	std::string pressed;
	button->signal_clicked().connect([&](std::string const& p) { pressed = p; });
	gtk_cell_renderer_activate(button->gobj(), nullptr, GTK_WIDGET(view.gobj()), "0:2", &gr, &gr, (GtkCellRendererState) 0);
	EXPECT_EQ(pressed, "0:2");
}

/* The colour cell draws its colour as a swatch; a row of a tree without a
 * colour (a group's heading) gets none, and draws nothing. */
TEST(Widgets, ColorSelectorCellDrawsItsColourAndNothingWithoutOne)
{
	CellRendererColorSelector* cell = Gtk::manage(new CellRendererColorSelector);
	Gtk::TreeView view;
	const int w = 40, h = 24;
	// With no drawable to copy from, the depth has to be given, and the colormap is set by hand on
	// the next line so that the pixmap can be drawn on and read back.
	Glib::RefPtr<Gdk::Pixmap> pm = Gdk::Pixmap::create(Glib::RefPtr<Gdk::Drawable>(), w, h, Gdk::Visual::get_system()->get_depth());
	pm->set_colormap(Gdk::Colormap::get_system());
	// Runs before each render, so a cell that draws nothing leaves white and nothing remains from
	// the render before.
	auto paint_white = [&] {
		cairo_t* cr = gdk_cairo_create(pm->gobj());
		cairo_set_source_rgb(cr, 1, 1, 1);
		cairo_paint(cr);
		cairo_destroy(cr);
	};
	// Gives the centre pixel as 0xRRGGBB. The offset goes by rowstride, since the rows of a pixbuf
	// may be padded.
	auto middle = [&] {
		Glib::RefPtr<Gdk::Pixbuf> pb = Gdk::Pixbuf::create(Glib::RefPtr<Gdk::Drawable>(pm), 0, 0, w, h);
		guint8 const* p = pb->get_pixels() + (h / 2) * pb->get_rowstride() + (w / 2) * pb->get_n_channels();
		return (p[0] << 16) | (p[1] << 8) | p[2];
	};
	GdkRectangle area = { 0, 0, w, h };
	auto render = [&] {
		paint_white();
		gtk_cell_renderer_render(cell->gobj(), pm->gobj(), GTK_WIDGET(view.gobj()), &area, &area, &area, (GtkCellRendererState) 0);
	};

	/* what a tree model gives for a row whose colour was never set */
	GValue none = G_VALUE_INIT;
	// Set through the C interface because a null boxed value is needed, and a Gdk::Color passed to
	// the C++ property always holds some colour.
	g_value_init(&none, GDK_TYPE_COLOR);
	g_value_set_boxed(&none, nullptr);
	g_object_set_property(G_OBJECT(cell->gobj()), "color", &none);
	g_value_unset(&none);
	render();
	EXPECT_EQ(0xffffff, middle());

	Gdk::Color red;
	// Channels here have 16 bits, so full red is 0xffff and reads back as 0xff from the pixbuf.
	red.set_rgb(0xffff, 0, 0);
	cell->property_color() = red;
	render();
	EXPECT_EQ(0xff0000, middle());
}

namespace {

struct ObjCols : public Gtk::TreeModelColumnRecord {
	// The order of the add() calls fixes the column numbers: name is 0 and obj is 1, which is what
	// index() later hands to the view.
	ObjCols() { add(name); add(obj); }
	Gtk::TreeModelColumn<std::string> name;
	Gtk::TreeModelColumn<std::shared_ptr<int> > obj;
};

} // namespace

TEST(Widgets, TreeViewObjectDragData)
{
	ObjCols cols;
	Glib::RefPtr<Gtk::ListStore> store = Gtk::ListStore::create(cols);
	for (int i = 0; i < 4; ++i) {
		Gtk::TreeModel::Row row = *store->append();
		row[cols.name] = "p" + std::to_string(i);
		// Each value is ten times its row number, so a value found later tells which row it came
		// from.
		row[cols.obj] = std::make_shared<int>(i * 10);
	}
	DnDTreeView<std::shared_ptr<int> > view;
	view.set_model(store);
	view.append_column("Name", cols.name);
	view.get_selection()->set_mode(Gtk::SELECTION_MULTIPLE);
	view.add_object_drag(cols.obj.index(), "x-zedortest/obj");
	// Row 3 is selected before row 1 on purpose, to tell row order from selection order.
	view.get_selection()->select(Gtk::TreeModel::Path("3"));
	view.get_selection()->select(Gtk::TreeModel::Path("1"));

	std::list<std::shared_ptr<int> > objs;
	view.get_selected_objects(objs);
	ASSERT_EQ(objs.size(), 2u);
	EXPECT_EQ(*objs.front(), 10) << "row order, not selection order";
	EXPECT_EQ(*objs.back(), 30);

	/* a drop is only believed while a drag of that view runs */
	GtkSelectionData storage = GtkSelectionData();
	storage.target = gdk_atom_intern("x-zedortest/obj", FALSE);
	DnDTreeViewBase* self = &view;
	// The payload is the address of the view as its base class, held in a base pointer first
	// because it could differ from the address of the full object. The call copies the bytes, not
	// the view.
	gtk_selection_data_set(&storage, storage.target, 8, (guchar const*) &self, sizeof(self));
	Gtk::SelectionData data(&storage, true);
	std::list<std::shared_ptr<int> > got;
	// The bytes name a real view, but no drag has begun, so they are refused.
	EXPECT_FALSE(DnDTreeView<std::shared_ptr<int> >::get_object_drag_data(data, got));

	Gtk::Window win;
	win.add(view);
	win.show_all();
	ASSERT_TRUE(run_until([&] { return view.get_realized(); }));
	GdkDragContext* context = gdk_drag_context_new();
	// Emitted by hand to stand in for the start of a drag; the view's handler then records it as
	// the source.
	g_signal_emit_by_name(view.gobj(), "drag-begin", context);
	EXPECT_EQ(DnDTreeViewBase::drag_source_view(), &view);
	Gtk::TreeView* source = nullptr;
	// The same data as before is accepted now, and both selected objects are collected.
	ASSERT_TRUE(DnDTreeView<std::shared_ptr<int> >::get_object_drag_data(data, got, &source));
	EXPECT_EQ(source, &view);
	EXPECT_EQ(got.size(), 2u);

	/* data naming some other address is refused */
	DnDTreeViewBase* other = reinterpret_cast<DnDTreeViewBase*>(0x1234);
	// There is no object at 0x1234, so the address has to be compared with the running drag's view
	// before anything is read through it. The call also frees the bytes stored earlier.
	gtk_selection_data_set(&storage, storage.target, 8, (guchar const*) &other, sizeof(other));
	got.clear();
	EXPECT_FALSE(DnDTreeView<std::shared_ptr<int> >::get_object_drag_data(Gtk::SelectionData(&storage, true), got));
	EXPECT_TRUE(got.empty());
	g_signal_emit_by_name(view.gobj(), "drag-end", context);
	g_object_unref(context);
	// After drag-end the source is forgotten, so later drops cannot refer to this view.
	EXPECT_EQ(DnDTreeViewBase::drag_source_view(), nullptr);
	// The storage struct lives on the stack, but its bytes were allocated by
	// gtk_selection_data_set().
	g_free(storage.data);
	storage.data = nullptr;
}

TEST(Widgets, PersistentTooltipStaysWhileDragging)
{
	Gtk::Window win;
	Gtk::EventBox target;
	target.set_size_request(100, 30);
	win.add(target);
	win.show_all();
	ASSERT_TRUE(run_until([&] { return target.get_realized() && win.get_mapped(); }));

	PersistentTooltip tip(&target, true, 2);
	tip.set_tip("-6.0 dB");
	GdkEventButton press = {};
	press.type = GDK_BUTTON_PRESS;
	press.button = 1;
	press.window = target.get_window()->gobj();
	// event() runs the handlers before it returns, so the state can be checked straight away
	// without turning the main loop.
	target.event((GdkEvent*) &press);
	EXPECT_TRUE(tip.dragging());
	EXPECT_TRUE(tip.tooltip_shown()) << "a draggable tooltip shows at once when the drag starts";
	GdkEventCrossing leave = {};
	leave.type = GDK_LEAVE_NOTIFY;
	leave.window = target.get_window()->gobj();
	target.event((GdkEvent*) &leave);
	EXPECT_TRUE(tip.tooltip_shown()) << "leaving while dragging keeps it";
	tip.set_tip("-3.0 dB");
	// Copied from the press, so the release has the same button and window.
	GdkEventButton release = press;
	release.type = GDK_BUTTON_RELEASE;
	target.event((GdkEvent*) &release);
	EXPECT_FALSE(tip.tooltip_shown());
	EXPECT_FALSE(tip.dragging());
}

TEST(Widgets, EventInsideWidgetWindowAndVisibility)
{
	Gtk::Window win;
	win.set_default_size(200, 100);
	win.move(100, 100);
	VisibilityTracker vt(win);
	// Nothing has been shown yet, so the tracker must not count the window as visible.
	EXPECT_TRUE(vt.not_visible());
	win.show_all();
	ASSERT_TRUE(run_until([&] { return win.get_mapped(); }));
	int ox, oy;
	// Event positions are in root window coordinates, so the window's own origin is added to them.
	win.get_window()->get_origin(ox, oy);
	GdkEventButton ev = {};
	ev.type = GDK_BUTTON_PRESS;
	ev.x_root = ox + 10;
	ev.y_root = oy + 10;
	EXPECT_TRUE(event_inside_widget_window(win, (GdkEvent*) &ev));
	// 500 pixels to the right lies beyond the window's default width of 200.
	ev.x_root = ox + 500;
	EXPECT_FALSE(event_inside_widget_window(win, (GdkEvent*) &ev));

	// With this off, a shown window counts as fully visible even if another one covers it, so the
	// result does not depend on the window manager.
	VisibilityTracker::set_use_window_manager_visibility(false);
	EXPECT_TRUE(vt.fully_visible());
	vt.cycle_visibility();
	EXPECT_FALSE(win.get_visible()) << "a fully visible window is hidden";
	vt.cycle_visibility();
	EXPECT_TRUE(win.get_visible());
	// The setting is static, so it is put back for whatever runs next.
	VisibilityTracker::set_use_window_manager_visibility(true);
}

/* A pointer query on a window that is gone (another program's, on the display the test
 * programs share) does not end the program; other X errors still reach the toolkit's
 * handler, which records them inside an error trap. */
TEST(Widgets, PointerQueryOnAVanishedWindowIsPassedOver)
{
	Gtk::Window w;
	w.show_all();
	Display* dpy = GDK_WINDOW_XDISPLAY(w.get_window()->gobj());
	Window gone = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 4, 4, 0, 0, 0);
	XDestroyWindow(dpy, gone);
	// Waits until the server has carried out the destruction, so that the query below surely names
	// a dead window.
	XSync(dpy, False);
	Window root, child;
	int rx, ry, x, y;
	unsigned int mask;
	// The query waits for an answer from the server, so its error is handled during this call.
	XQueryPointer(dpy, gone, &root, &child, &rx, &ry, &x, &y, &mask);
	XSync(dpy, False);
	/* still here; and a different error is still seen by the toolkit */
	gdk_error_trap_push();
	XMapWindow(dpy, gone);
	// Mapping is a one-way request whose error arrives later. Without this wait, the trap could be
	// popped before the error had come in.
	XSync(dpy, False);
	EXPECT_EQ(BadWindow, gdk_error_trap_pop());
}

/* ---- in-place edits from the mouse in a column that asks for Alt */

namespace {

/* a shown list of three names whose name column is editable; the press
 * handling under test either connected to it or built into DnDTreeView */
struct NameList {
	struct Cols : Gtk::TreeModelColumnRecord {
		Gtk::TreeModelColumn<std::string> name;
		Cols() { add(name); }
	} cols;
	Glib::RefPtr<Gtk::ListStore> store;
	Gtk::Window window;
	// Declared after window, so it is destroyed first, while the window still exists.
	std::unique_ptr<Gtk::TreeView> view;
	Gtk::TreeViewColumn* col;
	// Counts how often editing has started, not finished edits.
	int edits = 0;

	NameList(bool marked, bool dnd)
		: store(Gtk::ListStore::create(cols))
		, view(dnd ? new DnDTreeView<std::string>() : new Gtk::TreeView())
	{
		for (char const* n : { "Audio 1", "Audio 2", "MIDI 1" }) {
			(*store->append())[cols.name] = n;
		}
		view->set_model(store);
		view->append_column("Name", cols.name);
		col = view->get_column(0);
		Gtk::CellRendererText* cell = dynamic_cast<Gtk::CellRendererText*>(col->get_first_cell_renderer());
		cell->property_editable() = true;
		cell->signal_editing_started().connect([this](Gtk::CellEditable*, Glib::ustring const&) { ++edits; });
		if (marked) {
			// The mark sits on the column, not on the view, so other columns could still be edited
			// in the usual way.
			col->set_data("mouse-edits-require-mod1", (gpointer) 0x1);
		}
		if (!dnd) {
			require_mod1_for_marked_mouse_edits(*view);
		}
		view->set_reorderable(true);
		window.add(*view);
		window.show_all();
		// Clicks go to the bin window, the part of the view that holds the rows, so it has to be
		// on screen before any are sent.
		run_until([this] { return view->get_bin_window() && view->get_bin_window()->is_viewable(); });
	}

	/* a press and release of button 1 in the middle of row `row`'s name */
	void click(int row, guint state)
	{
		Gdk::Rectangle r;
		view->get_cell_area(Gtk::TreeModel::Path(std::to_string(row)), *col, r);
		for (GdkEventType t : { GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE }) {
			GdkEvent* ev = gdk_event_new(t);
			// Freeing the event drops a reference to its window, so one is taken here to keep the
			// view's window count right.
			ev->button.window = GDK_WINDOW(g_object_ref(view->get_bin_window()->gobj()));
			ev->button.send_event = TRUE;
			ev->button.time = GDK_CURRENT_TIME;
			ev->button.x = r.get_x() + r.get_width() / 2;
			ev->button.y = r.get_y() + r.get_height() / 2;
			// On a release the state still includes the button that is going up, as in real
			// events.
			ev->button.state = state | (t == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0);
			ev->button.button = 1;
			ev->button.device = gdk_device_get_core_pointer();
			gtk_main_do_event(ev);
			gdk_event_free(ev);
			// The condition is never true, so this simply turns the loop for 20 ms and lets idles
			// started by the event run.
			run_until([] { return false; }, 20);
		}
	}
};

} // namespace

TEST(Widgets, AColumnThatAsksForAltIsEditedFromTheMouseOnlyWithAlt)
{
	struct Case {
		char const* what;
		bool marked;
		bool dnd;
		guint state;
		int edits;
	};
	Case const cases[] = {
		{ "unmarked: a second press on the selected row edits", false, false, 0, 1 },
		{ "marked: a second press only selects", true, false, 0, 0 },
		{ "marked: Alt and a press edit", true, false, GDK_MOD1_MASK, 1 },
		{ "marked drag-and-drop list: a second press only selects", true, true, 0, 0 },
		{ "marked drag-and-drop list: Alt and a press edit", true, true, GDK_MOD1_MASK, 1 },
	};
	for (Case const& c : cases) {
		NameList l(c.marked, c.dnd);
		// The first click just selects the row. An unmarked column starts editing on a press on a
		// row that is already selected, so the second click is the one that separates the cases.
		l.click(1, 0);
		ASSERT_TRUE(l.view->get_selection()->is_selected(Gtk::TreeModel::Path("1"))) << c.what;
		EXPECT_EQ(0, l.edits) << c.what << ": the first press edits";
		l.click(1, c.state);
		/* (an edit asked for with Alt starts from an idle once the row is
		 * picked: a loaded machine runs it late) */
		if (c.edits > 0) {
			// Waits only where an edit is expected; the other cases rely on the 20 ms after each
			// event in click().
			run_until([&] { return l.edits >= c.edits; }, 5000);
		}
		EXPECT_EQ(c.edits, l.edits) << c.what;
		EXPECT_TRUE(l.view->get_selection()->is_selected(Gtk::TreeModel::Path("1"))) << c.what << ": the row is no longer selected";
	}
}
