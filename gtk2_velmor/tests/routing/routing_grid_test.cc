/* The routing grid in the program: a track input's grid against the
 * hardware, driven with button events at the cells' places (a click, a
 * Primary-modifier click down the diagonal, drags along a line), read back
 * from the engine's connections; whole-bundle cells; the context menu's
 * entries and channel editing (a refused removal says why); the
 * connection managers behind the Window menu, their titles and the key
 * that flips them; the port groups' own rules as tables. */

#include <algorithm>
#include <cmath>
#include <thread>

#include <gtest/gtest.h>
#include <gtkmm/main.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/messagedialog.h>

#include "velmor/backend/audioengine.h"
#include "velmor/backend/dummy_backend.h"
#include "velmor/backend/port.h"
#include "velmor/control/controls.h"
#include "velmor/media/auditioner.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/port_insert.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/plugins/io_plug.h"
#include "velmor/plugins/plugin.h"
#include "velmor/plugins/plugin_info.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/session/session.h"

#include "zedor2ezu/actions.h"
#include "zedor2ezu/keyboard.h"

#include "app/ui/velmor_ui.h"
#include "editing/editor/public_editor.h"
#include "editing/rows/route_time_axis_view.h"
#include "utils/utils.h"
#include "event_loop/gui_loop.h"
#include "windows/window_manager.h"
#include "mixer/window/mixer_ui.h"
#include "plugins/selector/plugin_selector.h"
#include "plugins/windows/time_ctl_gui.h"
#include "routing/global_port_matrix_window.h"
#include "routing/io_button.h"
#include "routing/io_name_rules.h"
#include "routing/io_plugin_window.h"
#include "routing/io_selector_window.h"
#include "routing/port_group.h"
#include "routing/port_insert_window.h"
#include "routing/port_group_list.h"
#include "routing/port_matrix_body.h"
#include "routing/port_matrix_component.h"
#include "routing/port_matrix_grid.h"
#include "routing/port_matrix_row_labels.h"

#include "strips/route/route_ui.h"

#include "../common/plugin_controls.h"
#include "../common/program_fixture.h"
#include "../common/table_port_matrix.h"
#include "suite_program.h"

using namespace VELMOR;

namespace {

SuiteProgram program;
VELMOR_UI*& app = program.app;
Session*& session = program.session;

std::vector<std::string>
captures ()
{
	std::vector<std::string> v;
	AudioEngine::instance ()->get_physical_inputs (DataType::AUDIO, v);
	return v;
}

/* shows the group of that name of list `d` on its axis */
bool
show_group (PortMatrix& m, int d, std::string const& name)
{
	int k = 0;
	for (std::shared_ptr<PortGroup> const& g : *m.list (d)) {
		if (g->name == name) {
			break;
		}
		++k;
	}
	if (k == (int) m.list (d)->size ()) {
		return false;
	}
	if (d == m.row_index ()) {
		int const page = m.arrangement () == PortMatrix::ROWS_LEFT_COLUMNS_BOTTOM ? (int) m.list (d)->size () - 1 - k : k;
		m.row_notebook ().set_current_page (page);
	} else {
		m.column_notebook ().set_current_page (k);
	}
	program_fixture::iterate_for (50);
	return m.visible_ports (d) && m.visible_ports (d)->name == name;
}

/* the centre of a cell in the body, for channels given by list (sources, destinations) */
Gdk::Point
cell_point (PortMatrix& m, PortMatrixChannel source, PortMatrixChannel destination)
{
	PortMatrixChannel const c[2] = { source, destination };
	PortMatrixChannel const row = c[m.row_index ()];
	PortMatrixChannel const column = c[m.column_index ()];
	PortMatrixGrid* grid = m.body ()->grid ();
	uint32_t const g = PortMatrixComponent::grid_spacing ();
	double const x = grid->component_to_parent_x (grid->channel_to_position (column, m.visible_columns ()) * g + g / 2);
	double const y = grid->component_to_parent_y (grid->channel_to_position (row, m.visible_rows ()) * g + g / 2);
	return Gdk::Point ((int) x, (int) y);
}

void
send_button (Gtk::Widget& w, GdkEventType type, Gdk::Point p, guint button, guint state = 0)
{
	GdkEventButton ev = {};
	ev.type = type;
	ev.window = w.get_window ()->gobj ();
	ev.send_event = TRUE;
	ev.x = p.get_x ();
	ev.y = p.get_y ();
	ev.button = button;
	ev.state = state;
	ev.time = GDK_CURRENT_TIME;
	gtk_widget_event (w.gobj (), (GdkEvent*) &ev);
}

void
send_motion (Gtk::Widget& w, Gdk::Point p, guint state = GDK_BUTTON1_MASK)
{
	GdkEventMotion ev = {};
	ev.type = GDK_MOTION_NOTIFY;
	ev.window = w.get_window ()->gobj ();
	ev.send_event = TRUE;
	ev.x = p.get_x ();
	ev.y = p.get_y ();
	ev.state = state;
	ev.time = GDK_CURRENT_TIME;
	gtk_widget_event (w.gobj (), (GdkEvent*) &ev);
}

/* answers the next message dialog that shows with OK, keeping its texts */
struct DialogAnswerer {
	std::string text;
	std::string secondary;
	sigc::connection c;
	DialogAnswerer ()
	{
		c = Glib::signal_timeout ().connect ([this] () {
			for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
				Gtk::MessageDialog* d = dynamic_cast<Gtk::MessageDialog*> (w);
				if (d && d->get_visible ()) {
					text = d->property_text ().get_value ();
					secondary = d->property_secondary_text ().get_value ();
					d->response (Gtk::RESPONSE_OK);
					return false;
				}
			}
			return true;
		}, 20);
	}
	~DialogAnswerer () { c.disconnect (); }
};

class RoutingGrid : public ::testing::Test
{
public:
	static void SetUpTestSuite () { ASSERT_TRUE (program.start ("praxel-routing", "praxel-routing-test")); }
	static void TearDownTestSuite () { program.stop (); }

protected:
	void TearDown () override
	{
		_window.reset ();
		for (auto const& t : _tracks) {
			std::shared_ptr<RouteList> rl (new RouteList);
			rl->push_back (t);
			session->remove_routes (rl);
		}
		_tracks.clear ();
		program_fixture::iterate_for (50);
	}

	std::shared_ptr<AudioTrack> add_track (std::string const& name, uint32_t inputs)
	{
		AudioTrackList tl = session->new_audio_track (inputs, 2, nullptr, 1, name, PresentationInfo::max_order, Normal, false);
		EXPECT_EQ (tl.size (), 1u);
		_tracks.push_back (tl.front ());
		tl.front ()->input ()->disconnect (this);
		return tl.front ();
	}

	/* the track input's grid, shown, on the hardware tab */
	IOSelector& input_grid (std::shared_ptr<Track> t)
	{
		_window.reset (new IOSelectorWindow (session, t->input ()));
		_window->present ();
		IOSelector& s = _window->selector ();
		EXPECT_TRUE (program_fixture::wait_for ([&] { return s.body ()->get_mapped (); }, 5000));
		EXPECT_TRUE (show_group (s, s.other_list (), "Hardware"));
		program_fixture::iterate_for (100);
		return s;
	}

	/* the hardware capture bundle on the sources list */
	std::shared_ptr<Bundle> capture_bundle (PortMatrix& m)
	{
		std::shared_ptr<PortGroup> g = m.visible_ports (0);
		if (!g) {
			return std::shared_ptr<Bundle> ();
		}
		for (PortGroup::BundleRecord const* r : g->bundles ()) {
			if (r->bundle->offers_port (captures ()[0])) {
				return r->bundle;
			}
		}
		return std::shared_ptr<Bundle> ();
	}

	std::set<std::pair<int, int>> connections (std::shared_ptr<Track> t)
	{
		std::set<std::pair<int, int>> r;
		std::vector<std::string> const c = captures ();
		for (uint32_t j = 0; j < t->input ()->n_ports ().n_total (); ++j) {
			for (size_t k = 0; k < c.size (); ++k) {
				if (t->input ()->nth (j)->connected_to (c[k])) {
					r.insert (std::make_pair ((int) k, (int) j));
				}
			}
		}
		return r;
	}

	std::unique_ptr<IOSelectorWindow> _window;
	std::vector<std::shared_ptr<AudioTrack>> _tracks;
};

} // namespace

/* what a user does with the mouse on a track input's grid, and the
 * connections the engine then has: (capture channel, track input) pairs */
TEST_F (RoutingGrid, MouseOnTheCellsConnectsThroughTheInput)
{
	ASSERT_GE (captures ().size (), 3u);

	struct Step {
		enum Kind { Click, PrimaryClick, Drag, DragBack, ReleaseOutside } kind;
		int src, dst;         /* the cell pressed */
		int src_end, dst_end; /* a drag's last cell */
	};
	struct Case {
		char const* what;
		std::vector<Step> steps;
		std::set<std::pair<int, int>> after;
	};
	std::vector<Case> const cases = {
		{ "a click connects", { { Step::Click, 0, 0, 0, 0 } }, { { 0, 0 } } },
		{ "a second click disconnects", { { Step::Click, 0, 0, 0, 0 }, { Step::Click, 0, 0, 0, 0 } }, {} },
		{ "a click on another cell adds to it", { { Step::Click, 0, 0, 0, 0 }, { Step::Click, 1, 1, 0, 0 } }, { { 0, 0 }, { 1, 1 } } },
		{ "a Primary click runs down the diagonal to the edge", { { Step::PrimaryClick, 0, 0, 0, 0 } }, { { 0, 0 }, { 1, 1 } } },
		{ "the diagonal follows its first cell: connected, all go", { { Step::Click, 0, 0, 0, 0 }, { Step::PrimaryClick, 0, 0, 0, 0 } }, {} },
		{ "a drag along one source's cells", { { Step::Drag, 0, 0, 0, 1 } }, { { 0, 0 }, { 0, 1 } } },
		{ "a drag along one input's cells", { { Step::Drag, 0, 1, 2, 1 } }, { { 0, 1 }, { 1, 1 }, { 2, 1 } } },
		{ "a drag back to its press cell toggles that cell", { { Step::DragBack, 1, 0, 2, 0 } }, { { 1, 0 } } },
		{ "a release outside the cells toggles nothing", { { Step::ReleaseOutside, 0, 0, 0, 0 } }, {} },
	};

	std::shared_ptr<AudioTrack> t = add_track ("grid", 2);
	IOSelector& s = input_grid (t);
	std::shared_ptr<Bundle> hw = capture_bundle (s);
	ASSERT_TRUE (hw);
	std::shared_ptr<Bundle> in = t->input ()->bundle ();
	PortMatrixBody& body = *s.body ();

	for (Case const& c : cases) {
		t->input ()->disconnect (this);
		ASSERT_TRUE (program_fixture::wait_for ([&] { return connections (t).empty (); }, 2000));
		for (Step const& st : c.steps) {
			/* each change of the input regathers the lists: the bundles shown now */
			hw = capture_bundle (s);
			in = t->input ()->bundle ();
			ASSERT_TRUE (hw);
			Gdk::Point const p = cell_point (s, PortMatrixChannel (hw, st.src), PortMatrixChannel (in, st.dst));
			Gdk::Point const e = cell_point (s, PortMatrixChannel (hw, st.src_end), PortMatrixChannel (in, st.dst_end));
			switch (st.kind) {
				case Step::Click:
					send_button (body, GDK_BUTTON_PRESS, p, 1);
					send_button (body, GDK_BUTTON_RELEASE, p, 1);
					break;
				case Step::PrimaryClick:
					send_button (body, GDK_BUTTON_PRESS, p, 1, Zedor2ezu::Keyboard::PrimaryModifier);
					send_button (body, GDK_BUTTON_RELEASE, p, 1, Zedor2ezu::Keyboard::PrimaryModifier);
					break;
				case Step::Drag:
					send_button (body, GDK_BUTTON_PRESS, p, 1);
					send_motion (body, e);
					send_button (body, GDK_BUTTON_RELEASE, e, 1, GDK_BUTTON1_MASK);
					break;
				case Step::DragBack:
					send_button (body, GDK_BUTTON_PRESS, p, 1);
					send_motion (body, e);
					send_motion (body, p);
					send_button (body, GDK_BUTTON_RELEASE, p, 1, GDK_BUTTON1_MASK);
					break;
				case Step::ReleaseOutside: {
					send_button (body, GDK_BUTTON_PRESS, p, 1);
					Gdk::Rectangle const r = body.row_labels ()->parent_rectangle ();
					send_button (body, GDK_BUTTON_RELEASE, Gdk::Point (r.get_x () + 2, r.get_y () + 2), 1, GDK_BUTTON1_MASK);
					break;
				}
			}
			program_fixture::iterate_for (20);
		}
		EXPECT_TRUE (program_fixture::wait_for ([&] { return connections (t) == c.after; }, 2000)) << c.what;
		/* the grid shows what the engine holds */
		program_fixture::iterate_for (50);
		hw = capture_bundle (s);
		for (int k = 0; k < 3; ++k) {
			for (int j = 0; j < 2; ++j) {
				PortMatrixNode const n = s.row_index () == 0 ? PortMatrixNode (PortMatrixChannel (hw, k), PortMatrixChannel (in, j))
				                                           : PortMatrixNode (PortMatrixChannel (in, j), PortMatrixChannel (hw, k));
				EXPECT_EQ (s.get_association (n) == PortMatrixNode::ASSOCIATED, c.after.count (std::make_pair (k, j)) == 1) << c.what << " " << k << "," << j;
			}
		}
	}
}

/* the input grid's own group holds the input's bundle; the sources run
 * down the rows when there are more of them; the title names the IO */
TEST_F (RoutingGrid, AnInputsGridAgainstEverySource)
{
	std::shared_ptr<AudioTrack> t = add_track ("vox", 1);
	IOSelector& s = input_grid (t);
	EXPECT_EQ (_window->get_title (), "vox input");
	EXPECT_EQ (s.our_list (), 1);
	ASSERT_EQ (s.list (1)->size (), 1u);
	EXPECT_EQ ((*s.list (1)->begin ())->bundles ().front ()->bundle, t->input ()->bundle ());
	EXPECT_EQ (s.type (), DataType::AUDIO);
	EXPECT_EQ (s.arrangement (), PortMatrix::ROWS_LEFT_COLUMNS_BOTTOM) << "more sources than the one input: the sources run down the rows";
	EXPECT_EQ (s.row_index (), 0);

	std::vector<std::string> tabs;
	for (std::shared_ptr<PortGroup> const& g : *s.list (0)) {
		tabs.push_back (g->name);
	}
	EXPECT_NE (std::find (tabs.begin (), tabs.end (), "Busses"), tabs.end ());
	EXPECT_EQ (tabs.back (), "Hardware");

	/* a tab turns bold once anything of its group is connected (the tabs are
	 * made again at each regathering: look for the current one) */
	auto hardware_tab = [&] () -> std::string {
		Gtk::Notebook& nb = s.row_notebook ();
		for (int p = 0; p < nb.get_n_pages (); ++p) {
			Gtk::Label* l = dynamic_cast<Gtk::Label*> (nb.get_tab_label (*nb.get_nth_page (p)));
			if (l && l->get_text () == "Hardware") {
				return l->get_label ();
			}
		}
		return std::string ();
	};
	EXPECT_EQ (hardware_tab (), "Hardware");
	t->input ()->connect (t->input ()->nth (0), captures ()[0], this);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return hardware_tab () == "<b>Hardware</b>"; }, 2000)) << hardware_tab ();
	t->input ()->disconnect (this);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return hardware_tab () == "Hardware"; }, 2000)) << "and plain again with the last connection gone";

	/* closing the window accepts */
	bool accepted = false;
	s.Finished.connect ([&] (PortMatrix::Result r) { accepted = r == PortMatrix::Accepted; });
	GdkEventAny ev = {};
	ev.type = GDK_DELETE;
	ev.window = _window->get_window ()->gobj ();
	gtk_widget_event (GTK_WIDGET (_window->gobj ()), (GdkEvent*) &ev);
	EXPECT_TRUE (accepted);
}

/* whole bundles: a bundle cell is associated only when channel k meets
 * channel k for every k and nothing crosses */
TEST_F (RoutingGrid, WholeBundleCells)
{
	std::shared_ptr<AudioTrack> t = add_track ("pair", 2);
	IOSelector& s = input_grid (t);
	s.toggle_show_only_bundles ();
	program_fixture::iterate_for (50);
	ASSERT_TRUE (s.show_only_bundles ());
	ASSERT_TRUE (show_group (s, s.other_list (), "Hardware"));
	std::shared_ptr<Bundle> hw = capture_bundle (s);
	ASSERT_TRUE (hw);
	std::shared_ptr<Bundle> in = t->input ()->bundle ();
	std::vector<std::string> const c = captures ();

	struct Case {
		char const* what;
		std::vector<std::pair<int, int>> connected; /* capture, input */
		PortMatrixNode::State state;
	};
	std::vector<Case> const cases = {
		{ "nothing", {}, PortMatrixNode::NOT_ASSOCIATED },
		{ "1 to 1 and 2 to 2", { { 0, 0 }, { 1, 1 } }, PortMatrixNode::ASSOCIATED },
		{ "1 to 1 only", { { 0, 0 } }, PortMatrixNode::PARTIAL },
		{ "1 to 2 only", { { 0, 1 } }, PortMatrixNode::PARTIAL },
		{ "straight and crossed", { { 0, 0 }, { 1, 1 }, { 0, 1 } }, PortMatrixNode::PARTIAL },
	};
	PortMatrixNode const cell = s.row_index () == 0 ? PortMatrixNode (PortMatrixChannel (hw, -1), PortMatrixChannel (in, -1))
	                                                : PortMatrixNode (PortMatrixChannel (in, -1), PortMatrixChannel (hw, -1));
	for (Case const& k : cases) {
		t->input ()->disconnect (this);
		for (auto const& p : k.connected) {
			t->input ()->connect (t->input ()->nth (p.second), c[p.first], this);
		}
		EXPECT_EQ (s.get_association (cell), k.state) << k.what;
	}

	/* a click on the bundle cell connects straight across and drops the crossing */
	program_fixture::iterate_for (100);
	hw = capture_bundle (s);
	Gdk::Point p = cell_point (s, PortMatrixChannel (hw, 0), PortMatrixChannel (in, 0));
	send_button (*s.body (), GDK_BUTTON_PRESS, p, 1);
	send_button (*s.body (), GDK_BUTTON_RELEASE, p, 1);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return connections (t) == std::set<std::pair<int, int>> { { 0, 0 }, { 1, 1 } }; }, 2000));
	program_fixture::iterate_for (100);
	hw = capture_bundle (s);
	p = cell_point (s, PortMatrixChannel (hw, 0), PortMatrixChannel (in, 0));
	send_button (*s.body (), GDK_BUTTON_PRESS, p, 1);
	send_button (*s.body (), GDK_BUTTON_RELEASE, p, 1);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return connections (t).empty (); }, 2000)) << "a full bundle cell clicked disconnects every pair";
}

/* the menu of an input's label: add a port, remove them from the last, the
 * last one refused with its cause; a menu kept after its bundle went does nothing */
TEST_F (RoutingGrid, MenuEditsTheInputsPorts)
{
	std::shared_ptr<AudioTrack> t = add_track ("edit", 2);
	IOSelector& s = input_grid (t);
	std::shared_ptr<Bundle> in = t->input ()->bundle ();

	PortMatrixChannel whole (in, -1);
	if (s.row_index () == 1) {
		s.popup_menu (PortMatrixChannel (), whole, GDK_CURRENT_TIME);
	} else {
		s.popup_menu (whole, PortMatrixChannel (), GDK_CURRENT_TIME);
	}
	ASSERT_NE (s.menu (), nullptr);
	/* opened by the right button: releasing that button over an entry must choose it */
	EXPECT_EQ (GTK_MENU_SHELL (s.menu ()->gobj ())->button, 3u);
	std::vector<std::string> top;
	Gtk::Menu* sub = nullptr;
	for (Gtk::MenuItem& i : s.menu ()->items ()) {
		top.push_back (i.get_label ());
		if (i.get_label () == in->name ()) {
			sub = i.get_submenu ();
		}
	}
	std::vector<std::string> const expected_top = { in->name (), "", "Rescan", "Show individual ports", "Flip" };
	EXPECT_EQ (top, expected_top);
	ASSERT_NE (sub, nullptr);
	std::vector<std::string> entries;
	for (Gtk::MenuItem& i : sub->items ()) {
		entries.push_back (i.get_label ());
	}
	std::vector<std::string> const expected = { "Add audio port", "Add MIDI port", "Remove all",
		                                     "Remove '" + in->channel_name (0) + "'", "Remove '" + in->channel_name (1) + "'",
		                                     "Disconnect all", "Disconnect all from '" + in->channel_name (0) + "'",
		                                     "Disconnect all from '" + in->channel_name (1) + "'" };
	/* the MIDI entry only where the input takes MIDI ports */
	std::vector<std::string> expected_here = expected;
	if (!t->input ()->can_add_port (DataType::MIDI)) {
		expected_here.erase (expected_here.begin () + 1);
	}
	EXPECT_EQ (entries, expected_here);
	s.menu ()->popdown ();

	/* add one */
	for (Gtk::MenuItem& i : sub->items ()) {
		if (i.get_label () == "Add audio port") {
			i.activate ();
			break;
		}
	}
	EXPECT_EQ (t->input ()->n_ports ().n_audio (), 3u);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return s.body ()->grid ()->group_size (s.visible_ports (1)) == 3; }, 3000)) << "the grid follows the new port";

	/* remove all: the third, the second, and the last is refused with its cause */
	{
		DialogAnswerer a;
		s.remove_all_channels (in);
		EXPECT_EQ (t->input ()->n_ports ().n_audio (), 1u);
		EXPECT_EQ (a.text, "Port removal not allowed");
		EXPECT_EQ (a.secondary, "The last port cannot be removed");
	}

	/* a menu whose bundle went changes nothing */
	std::shared_ptr<AudioTrack> other = add_track ("gone", 2);
	s.setup_all_ports ();
	program_fixture::iterate_for (50);
	std::shared_ptr<Bundle> ob = other->output ()->bundle ();
	ASSERT_TRUE (show_group (s, s.other_list (), "Tracks"));
	if (s.row_index () == 0) {
		s.popup_menu (PortMatrixChannel (), PortMatrixChannel (ob, -1), GDK_CURRENT_TIME);
	} else {
		s.popup_menu (PortMatrixChannel (ob, -1), PortMatrixChannel (), GDK_CURRENT_TIME);
	}
	ASSERT_NE (s.menu (), nullptr);
	s.menu ()->popdown ();
	std::vector<Gtk::MenuItem*> items;
	for (Gtk::MenuItem& i : s.menu ()->items ()) {
		if (Gtk::Menu* m = i.get_submenu ()) {
			for (Gtk::MenuItem& j : m->items ()) {
				items.push_back (&j);
			}
		}
	}
	ASSERT_FALSE (items.empty ());
	ChanCount const n = other->output ()->n_ports ();
	_tracks.pop_back ();
	std::shared_ptr<RouteList> rl (new RouteList);
	rl->push_back (other);
	session->remove_routes (rl);
	other.reset ();
	ob.reset ();
	program_fixture::iterate_for (100);
	for (Gtk::MenuItem* i : items) {
		if (i->get_label ().find ("Remove") == 0 || i->get_label ().find ("Disconnect") == 0) {
			i->activate ();
		}
	}
	EXPECT_EQ (t->input ()->n_ports ().n_audio (), 1u) << "nothing else changed";
	(void) n;
}

/* A track's output in its window, grown port by port to six (as its menu's
 * "Add audio port" does), opened anew with six, then grown past what the
 * grid's body asks the toolkit for: where the screen has the room, the
 * window grows to show every channel whole, the scrollbar not needed;
 * where it has not, the scrollbar reaches each of them, also in the window
 * made as small as it goes. Against the hardware and against the busses
 * (whose names make the row labels wider). */
TEST_F (RoutingGrid, AnOutputsWindowShowsEveryPortAsItGrows)
{
	AudioTrackList tl = session->new_audio_track (2, 2, nullptr, 1, "six", PresentationInfo::max_order, Normal, false);
	ASSERT_EQ (tl.size (), 1u);
	std::shared_ptr<AudioTrack> t = tl.front ();
	_tracks.push_back (t);
	std::string group = "Hardware";
	auto open = [&] {
		_window.reset (new IOSelectorWindow (session, t->output ()));
		_window->present ();
		IOSelector& s = _window->selector ();
		EXPECT_TRUE (program_fixture::wait_for ([&] { return s.body ()->get_mapped (); }, 5000));
		EXPECT_TRUE (show_group (s, s.other_list (), group));
		program_fixture::iterate_for (200);
	};
	auto every_port_in_view = [&] (std::string const& when) {
		SCOPED_TRACE (when + " against " + group);
		IOSelector& s = _window->selector ();
		PortMatrixBody& body = *s.body ();
		uint32_t const n = t->output ()->n_ports ().n_audio ();
		bool const ours_across = s.column_index () != s.other_list ();
		uint32_t const full = ours_across ? body.full_scroll_width () : body.full_scroll_height ();
		Gtk::Scrollbar& bar = ours_across ? s.horizontal_scrollbar () : s.vertical_scrollbar ();
		EXPECT_EQ (full, n * PortMatrixComponent::grid_spacing ()) << "a line of cells a channel";
		/* the window as large as the grid needs, within the screen's limit for it */
		Gdk::Rectangle monitor;
		_window->get_screen ()->get_monitor_geometry (0, monitor);
		std::pair<uint32_t, uint32_t> const need = s.max_size_in (*_window);
		bool const room = ours_across ? need.first <= monitor.get_width () * 0.8 : need.second <= monitor.get_height () * 0.8;
		auto whole = [&] { return (ours_across ? body.alloc_scroll_width () : body.alloc_scroll_height ()) >= full; };
		int w = 0, h = 0;
		_window->get_size (w, h);
		if (room) {
			EXPECT_TRUE (program_fixture::wait_for (whole, 2000))
			        << (ours_across ? body.alloc_scroll_width () : body.alloc_scroll_height ()) << " of " << full << " pixels shown in a window of " << w << "x" << h
			        << " where it needs " << need.first << "x" << need.second;
		} else {
			EXPECT_TRUE (whole () || (bar.get_mapped () && bar.get_adjustment ()->get_upper () >= full))
			        << "the scrollbar reaching " << bar.get_adjustment ()->get_upper () << " of " << full << "; the window " << w << "x" << h;
		}
	};
	/* made as small as a window manager lets a user make it (no smaller
	 * than it asks for) along our channels, and `wider` pixels larger the
	 * other way, as a drag of its corner does: it keeps that size, each
	 * channel still whole or the scrollbar taking the grid to the last one,
	 * nothing past the window's edge */
	auto smallest = [&] (std::string const& when, int wider) {
		SCOPED_TRACE (when + " against " + group + ", the window made as small as it goes");
		IOSelector& s = _window->selector ();
		PortMatrixBody& body = *s.body ();
		bool const ours_across = s.column_index () != s.other_list ();
		int w = 0, h = 0;
		_window->get_size (w, h);
		Gtk::Requisition const least = _window->size_request ();
		int const lw = ours_across ? least.width : w + wider, lh = ours_across ? h + wider : least.height;
		gdk_window_resize (_window->get_window ()->gobj (), lw, lh);
		auto made_size = [&] { return _window->get_allocation ().get_width () == lw && _window->get_allocation ().get_height () == lh; };
		ASSERT_TRUE (program_fixture::wait_for (made_size, 3000))
		        << "the window is " << _window->get_allocation ().get_width () << "x" << _window->get_allocation ().get_height () << ", asked " << lw << "x" << lh
		        << " from " << w << "x" << h << "; it asks for " << _window->size_request ().width << "x" << _window->size_request ().height << " now";
		program_fixture::iterate_for (100);
		/* it keeps the size it was made: the grid laid out again in it asks
		 * for no other (a round trip to the server brings back any resize
		 * asked for meanwhile, and the wait handles it) */
		for (int round = 0; round < 2; ++round) {
			gdk_display_sync (_window->get_display ()->gobj ());
			program_fixture::wait_for ([] { return true; }, 0);
		}
		ASSERT_TRUE (made_size ()) << "the window went back to " << _window->get_allocation ().get_width () << "x" << _window->get_allocation ().get_height ()
		                           << " from the " << lw << "x" << lh << " it was made";
		int bx = 0, by = 0;
		ASSERT_TRUE (body.translate_coordinates (*_window, 0, 0, bx, by));
		EXPECT_LE (bx + body.get_allocation ().get_width (), lw) << "the body runs past the window's right edge";
		EXPECT_LE (by + body.get_allocation ().get_height (), lh) << "the body runs past the window's bottom";
		uint32_t const full = ours_across ? body.full_scroll_width () : body.full_scroll_height ();
		Gtk::Scrollbar& bar = ours_across ? s.horizontal_scrollbar () : s.vertical_scrollbar ();
		Gtk::Adjustment* a = bar.get_adjustment ();
		a->set_value (a->get_upper () - a->get_page_size ());
		program_fixture::iterate_for (100);
		uint32_t const from = ours_across ? body.xoffset () : body.yoffset ();
		uint32_t const shown = ours_across ? body.alloc_scroll_width () : body.alloc_scroll_height ();
		EXPECT_GE (from + shown, full) << "scrolled to its end, " << from << " + " << shown << " of " << full << " in a window of " << lw << "x" << lh;
		a->set_value (0);
		gdk_window_resize (_window->get_window ()->gobj (), w, h);
		program_fixture::wait_for ([&] { return _window->get_allocation ().get_width () == w && _window->get_allocation ().get_height () == h; }, 3000);
	};
	auto grow_to = [&] (int ports, bool look_at_each) {
		for (int n = (int) t->output ()->n_ports ().n_audio () + 1; n <= ports; ++n) {
			ASSERT_EQ (0, t->output ()->add_port ("", this, DataType::AUDIO));
			ASSERT_TRUE (program_fixture::wait_for ([&] {
				IOSelector& s = _window->selector ();
				return s.body ()->grid ()->group_size (s.visible_ports (s.other_list () == 0 ? 1 : 0)) == n;
			}, 3000)) << "the grid follows the new port";
			if (look_at_each || n == ports) {
				program_fixture::iterate_for (200);
				every_port_in_view (std::to_string (n) + " ports");
			}
		}
	};
	open ();
	every_port_in_view ("two ports");
	grow_to (6, true);
	smallest ("six ports", 0);
	open ();
	every_port_in_view ("six ports, the window opened again");
	group = "Busses";
	open ();
	every_port_in_view ("six ports");
	/* wider than the 512 pixels the body asks for at most */
	grow_to (24, false);
	smallest ("24 ports", 0);
	smallest ("24 ports, the other way a little larger", 40);
	open ();
	every_port_in_view ("24 ports, the window opened again");
	smallest ("24 ports, the window opened again", 0);
	smallest ("24 ports, the window opened again, the other way a little larger", 40);
}

/* Window > Audio Connections: the manager of every audio port, its title;
 * the key f swaps the groups shown on the two axes */
TEST_F (RoutingGrid, ConnectionManagersBehindTheWindowMenu)
{
	std::shared_ptr<AudioTrack> t = add_track ("managed", 2);
	for (auto const& c : std::vector<std::pair<std::string, std::string>> { { "audio-connection-manager", "Audio Connection Manager" },
		                                                                      { "midi-connection-manager", "MIDI Connection Manager" } }) {
		Glib::RefPtr<Gtk::Action> act = ActionManager::get_action ("Window", "toggle-" + c.first, false);
		ASSERT_TRUE (act) << c.first;
		EXPECT_TRUE (act->get_sensitive ()) << c.first << " is offered while a session is open";
		act->activate ();
		WM::ProxyBase* p = app->window_proxy (c.first);
		ASSERT_NE (p, nullptr);
		EXPECT_TRUE (program_fixture::wait_for ([&] { return p->get (false) && p->get (false)->get_mapped (); }, 5000)) << c.first;
		GlobalPortMatrixWindow* w = dynamic_cast<GlobalPortMatrixWindow*> (p->get (false));
		ASSERT_NE (w, nullptr) << c.first;
		EXPECT_EQ (w->get_title (), c.second);
	}

	GlobalPortMatrixWindow* w = dynamic_cast<GlobalPortMatrixWindow*> (app->window_proxy ("audio-connection-manager")->get (false));
	PortMatrix& m = w->matrix ();
	ASSERT_TRUE (show_group (m, m.row_index (), "Hardware"));
	ASSERT_TRUE (show_group (m, m.column_index (), "Busses"));
	ASSERT_TRUE (m.can_flip ());
	GdkEventKey k = {};
	k.type = GDK_KEY_PRESS;
	k.window = w->get_window ()->gobj ();
	k.send_event = TRUE;
	k.keyval = GDK_KEY_f;
	k.time = GDK_CURRENT_TIME;
	EXPECT_TRUE (m.key_press (&k));
	program_fixture::iterate_for (50);
	EXPECT_EQ (m.visible_rows ()->name, "Busses");
	EXPECT_EQ (m.visible_columns ()->name, "Hardware");

	/* a click on a cell there connects the two ports themselves */
	ASSERT_TRUE (show_group (m, 0, "Hardware"));
	ASSERT_TRUE (show_group (m, 1, "Tracks"));
	std::shared_ptr<Bundle> hw;
	for (PortGroup::BundleRecord const* r : m.visible_ports (0)->bundles ()) {
		if (r->bundle->offers_port (captures ()[0])) {
			hw = r->bundle;
		}
	}
	ASSERT_TRUE (hw);
	Gdk::Point const p = cell_point (m, PortMatrixChannel (hw, 0), PortMatrixChannel (t->input ()->bundle (), 1));
	send_button (*m.body (), GDK_BUTTON_PRESS, p, 1);
	send_button (*m.body (), GDK_BUTTON_RELEASE, p, 1);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return t->input ()->nth (1)->connected_to (captures ()[0]); }, 2000));
	w->hide ();
	app->window_proxy ("midi-connection-manager")->get (false)->hide ();
}

/* what a strip's input or output button says its IO is connected to */
TEST_F (RoutingGrid, IOButtonLabelsSayWhatFeedsAndWhatIsFed)
{
	std::shared_ptr<AudioTrack> t = add_track ("take", 2);
	RouteList buses = session->new_audio_route (2, 2, nullptr, 1, "Drums", PresentationInfo::AudioBus, PresentationInfo::max_order);
	ASSERT_EQ (buses.size (), 1u);
	std::shared_ptr<Route> bus = buses.front ();
	bus->output ()->disconnect (this);
	std::vector<std::string> const c = captures ();
	std::shared_ptr<IO> in = t->input ();
	std::shared_ptr<Bundle> bus_out = bus->output ()->bundle ();

	/* a hardware channel goes by its pretty name, else by its number */
	auto hw_name = [] (std::string const& port, std::string const& marker) {
		std::string const pretty = AudioEngine::instance ()->get_pretty_name_by_name (port);
		return pretty.empty () ? port.substr (port.find (marker) + marker.length ()) : pretty;
	};

	IOButton ib (true);
	ib.set_route (t, nullptr);

	struct Case {
		char const* what;
		std::vector<std::pair<int, std::string>> connections; /* input port, source */
		std::string label;
	};
	std::vector<Case> const cases = {
		{ "nothing connected", {}, "In: -" },
		{ "two capture channels, one each", { { 0, c[0] }, { 1, c[1] } }, "In: " + hw_name (c[0], "capture_") + "/" + hw_name (c[1], "capture_") },
		{ "a bus's outputs, straight", { { 0, bus_out->channel_ports (0)[0] }, { 1, bus_out->channel_ports (1)[0] } }, "In: Drums" },
		{ "one channel of the bus on both", { { 0, bus_out->channel_ports (1)[0] }, { 1, bus_out->channel_ports (1)[0] } }, "In: Drums " + bus_out->channel_name (1) },
		{ "a capture channel and a bus channel", { { 0, c[0] }, { 1, bus_out->channel_ports (0)[0] } }, "In: *2*" },
		{ "one port with two captures", { { 0, c[0] }, { 0, c[1] } }, "In: *2*" },
	};
	for (Case const& k : cases) {
		in->disconnect (this);
		for (auto const& p : k.connections) {
			in->connect (in->nth (p.first), p.second, this);
		}
		EXPECT_TRUE (program_fixture::wait_for ([&] { return ib.get_text () == k.label; }, 2000)) << k.what << ": " << ib.get_text ();
	}

	/* renaming a route named on the button relabels it */
	in->disconnect (this);
	in->connect (in->nth (0), bus_out->channel_ports (0)[0], this);
	in->connect (in->nth (1), bus_out->channel_ports (1)[0], this);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return ib.get_text () == "In: Drums"; }, 2000));
	bus->set_name ("Kit");
	EXPECT_TRUE (program_fixture::wait_for ([&] { return ib.get_text () == "In: Kit"; }, 2000)) << ib.get_text ();

	/* the output button: what it offers, and a menu entry kept after the
	 * button lost its route changes nothing */
	/* a press on a button without a strip opens nothing */
	IOButton ob (false);
	ob.set_route (t, nullptr);
	Gtk::Window holder;
	holder.add (ob);
	holder.show_all ();
	program_fixture::iterate_for (50);
	send_button (ob, GDK_BUTTON_PRESS, Gdk::Point (2, 2), 1);
	EXPECT_TRUE (ob.menu ().items ().empty ());
	holder.remove ();

	std::shared_ptr<Route> master = session->master_out ();
	ASSERT_TRUE (master);
	in->disconnect (this);
	t->output ()->connect_ports_to_bundle (master->input ()->bundle (), true, this);
	IOButton mo (false);
	mo.set_route (t, nullptr);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return mo.get_text () == "Out: " + master->name (); }, 2000)) << mo.get_text ();
	ib.set_route (std::shared_ptr<Route> (), nullptr);
	ib.update ();
	EXPECT_EQ (ib.get_text (), "Input") << "unbound, the button names its side";
	std::shared_ptr<RouteList> rl (new RouteList);
	rl->push_back (bus);
	session->remove_routes (rl);
}

/* A grid far larger than its window (256 x 256 channels, a 6144 pixel
 * square) draws what is in view: at the start, scrolled to the far corner
 * and half way, an associated cell shows its indicator where it belongs and
 * an unassociated one shows none; a click there shows its new state. */
TEST_F (RoutingGrid, ALargeGridDrawsTheCellsInViewWhereTheyBelong)
{
	Gtk::Window w;
	w.set_default_size (700, 600);
	TablePortMatrix m (&w, session, 256);
	w.add (m);
	m.show ();
	w.show ();
	PortMatrixBody& body = *m.body ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return body.get_mapped (); }, 5000));
	uint32_t const g = PortMatrixComponent::grid_spacing ();

	auto shown = [&] () {
		program_fixture::iterate_for (20);
		gdk_window_process_all_updates ();
		gdk_display_sync (gdk_display_get_default ());
	};
	/* the cell's indicator (translucent green) at its centre */
	auto lit = [&] (Gdk::Point p) {
		GdkPixbuf* px = gdk_pixbuf_get_from_drawable (nullptr, body.get_window ()->gobj (), gdk_colormap_get_system (), p.get_x (), p.get_y (), 0, 0, 1, 1);
		if (!px) {
			return false;
		}
		guchar const* c = gdk_pixbuf_get_pixels (px);
		bool const green = c[1] > c[0] + 40 && c[1] > c[2] + 40;
		g_object_unref (px);
		return green;
	};
	auto in_view = [&] (Gdk::Point p) {
		Gdk::Rectangle const r = body.grid ()->parent_rectangle ();
		return p.get_x () >= r.get_x () + (int) g / 2 && p.get_x () < r.get_x () + r.get_width () - (int) g / 2 && p.get_y () >= r.get_y () + (int) g / 2
		       && p.get_y () < r.get_y () + r.get_height () - (int) g / 2;
	};
	auto point_of = [&] (uint32_t i, uint32_t j) { return cell_point (m, PortMatrixChannel (m.bundle (0), i), PortMatrixChannel (m.bundle (1), j)); };

	struct Case {
		double fx, fy; /* where the scroll bars stand, from 0 to 1 */
	};
	for (Case const& k : { Case { 0, 0 }, Case { 1, 1 }, Case { 0.5, 0.3 } }) {
		SCOPED_TRACE (std::to_string (k.fx) + ", " + std::to_string (k.fy));
		for (Gtk::Scrollbar* sb : { &m.horizontal_scrollbar (), &m.vertical_scrollbar () }) {
			Gtk::Adjustment* a = sb->get_adjustment ();
			double const f = sb == &m.horizontal_scrollbar () ? k.fx : k.fy;
			a->set_value (a->get_lower () + f * (a->get_upper () - a->get_page_size () - a->get_lower ()));
		}
		shown ();
		/* the first associated and unassociated cells in view */
		bool found_on = false, found_off = false;
		uint32_t on_i = 0, on_j = 0, off_i = 0, off_j = 0;
		for (uint32_t i = 0; i < 256 && !(found_on && found_off); ++i) {
			for (uint32_t j = 0; j < 256 && !(found_on && found_off); ++j) {
				if (!in_view (point_of (i, j))) {
					continue;
				}
				if (m.associated (i, j) && !found_on) {
					found_on = true, on_i = i, on_j = j;
				} else if (!m.associated (i, j) && !found_off) {
					found_off = true, off_i = i, off_j = j;
				}
			}
		}
		ASSERT_TRUE (found_on && found_off) << "cells of both kinds in view";
		EXPECT_TRUE (lit (point_of (on_i, on_j))) << on_i << " x " << on_j << " is drawn associated";
		EXPECT_FALSE (lit (point_of (off_i, off_j))) << off_i << " x " << off_j << " is drawn empty";

		Gdk::Point const p = point_of (off_i, off_j);
		send_button (body, GDK_BUTTON_PRESS, p, 1);
		send_button (body, GDK_BUTTON_RELEASE, p, 1);
		EXPECT_TRUE (m.associated (off_i, off_j)) << "the click associates the cell under it";
		shown ();
		EXPECT_TRUE (lit (p)) << "and it is drawn so";
	}
	w.remove ();
}

/* A strip's input button whose menu is still up while the route is
 * removed from the session (the strip itself stays, as a recorder row
 * does until its page relays out): the menu closes, and every entry chosen
 * after that changes nothing on the removed route, opens no grid. */
TEST_F (RoutingGrid, IOButtonMenuOfARemovedRouteChangesNothing)
{
	/* a strip that outlives its route (it does not delete itself) */
	struct StayingStrip : public RouteUI {
		StayingStrip (Session* s) : RouteUI (s) {}
		void set_button_names () override {}
		void route_property_changed (ZELT::PropertyChange const&) override {}
	};
	AudioTrackList tl = session->new_audio_track (2, 2, nullptr, 1, "Leaving", PresentationInfo::max_order, Normal, false);
	ASSERT_EQ (tl.size (), 1u);
	std::shared_ptr<AudioTrack> t = tl.front ();
	t->input ()->disconnect (this);
	RouteList buses = session->new_audio_route (2, 2, nullptr, 1, "Feeder", PresentationInfo::AudioBus, PresentationInfo::max_order);
	ASSERT_EQ (buses.size (), 1u);
	std::shared_ptr<Route> bus = buses.front ();

	StayingStrip strip (session);
	IOButton ib (true);
	ib.set_route (t, &strip);
	Gtk::Window holder;
	holder.add (ib);
	holder.show_all ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return ib.get_mapped (); }, 5000));
	send_button (ib, GDK_BUTTON_PRESS, Gdk::Point (2, 2), 1);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return ib.menu ().get_mapped (); }, 5000));
	std::vector<Gtk::MenuItem*> entries;
	std::vector<std::string> labels;
	for (Gtk::MenuItem& i : ib.menu ().items ()) {
		if (!dynamic_cast<Gtk::SeparatorMenuItem*> (&i)) {
			entries.push_back (&i);
			labels.push_back (i.get_label ());
		}
	}
	auto offered = [&] (std::string const& what) { return std::find (labels.begin (), labels.end (), what) != labels.end (); };
	std::string all;
	for (std::string const& l : labels) {
		all += " [" + l + "]";
	}
	ASSERT_TRUE (offered ("Feeder")) << "the bus's outputs are offered:" << all;
	ASSERT_TRUE (offered ("Disconnect")) << all;
	ASSERT_TRUE (offered ("Routing Grid")) << all;

	auto grids = [] () {
		int n = 0;
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			n += dynamic_cast<IOSelectorWindow*> (w) && w->get_visible ();
		}
		return n;
	};
	int const grids_before = grids ();

	std::shared_ptr<RouteList> rl (new RouteList);
	rl->push_back (t);
	session->remove_routes (rl);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return !ib.menu ().get_mapped (); }, 5000)) << "the menu closes with its route";
	EXPECT_TRUE (program_fixture::wait_for ([&] { return ib.get_text () == "Input"; }, 5000)) << "the button lets the route go: " << ib.get_text ();
	uint32_t const ports_left = t->input ()->n_ports ().n_total ();

	for (size_t k = 0; k < entries.size (); ++k) {
		SCOPED_TRACE (labels[k]);
		entries[k]->activate ();
		program_fixture::iterate_for (50);
		EXPECT_FALSE (t->input ()->connected ()) << "nothing connected to the removed track";
		EXPECT_EQ (t->input ()->n_ports ().n_total (), ports_left) << "no port added to it";
		EXPECT_EQ (grids (), grids_before) << "no grid opened for it";
	}
	holder.remove ();
	std::shared_ptr<RouteList> bl (new RouteList);
	bl->push_back (bus);
	session->remove_routes (bl);
}

/* The grid regathers its lists only in the GUI thread: called from another
 * thread it names itself and ends the program (in a child process here),
 * while in the GUI thread the same call just regathers. */
TEST_F (RoutingGrid, RegatheringOutsideTheGUIThreadEndsTheProgram)
{
	std::shared_ptr<AudioTrack> t = add_track ("threads", 2);
	IOSelector& s = input_grid (t);
	s.setup_all_ports ();
	ensure_gui_thread ("the GUI thread itself");
	EXPECT_TRUE (show_group (s, s.other_list (), "Hardware"));

	::testing::FLAGS_gtest_death_test_style = "fast";
	ASSERT_DEATH (
	    {
		    std::thread th ([&s] { s.setup_all_ports (); });
		    th.join ();
	    },
	    "programming error: PortMatrix::setup_all_ports called outside the GUI thread");
}

/* The names that name ports: a ':' or a control character refuses the
 * whole name, which the rename entries then keep (see the journey for the
 * editor's track name); everything else is accepted as typed */
TEST (IONameRules, ColonsAndControlCharactersAreRefused)
{
	struct Case {
		std::string name;
		bool refused;
	};
	std::vector<Case> const cases = {
		{ "Bass", false },
		{ "Bass DI 2", false },
		{ "Gitarre \xc3\xa4 (links)", false }, /* UTF-8 as it is */
		{ "Kick/In", false },
		{ "Bass:DI", true },
		{ ":", true },
		{ "Vox:", true },
		{ "Line\nBreak", true },
		{ "Tab\there", true },
		{ "Bell\x07", true },
		{ "Del\x7f", true },
		{ "Return\r", true },
	};
	for (Case const& c : cases) {
		std::string const why = io_name_refusal (c.name);
		EXPECT_EQ (!why.empty (), c.refused) << "\"" << c.name << "\": " << why;
		if (c.refused) {
			EXPECT_TRUE (why.find (c.name.find (':') != std::string::npos ? "':'" : "control characters") != std::string::npos) << why;
		}
		/* what a rename does with it: accepted names pass without a question */
		if (!c.refused) {
			EXPECT_TRUE (accept_io_name (c.name, "track", "Old"));
		}
	}
}

namespace {

/* Window > I/O Plugins, shown: the window into `w` */
void
show_io_plugins (IOPluginWindow*& w)
{
	Glib::RefPtr<Gtk::Action> act = ActionManager::get_action ("Window", "toggle-io-plugins", false);
	ASSERT_TRUE (act);
	act->activate ();
	WM::ProxyBase* proxy = app->window_proxy ("io-plugins");
	ASSERT_TRUE (program_fixture::wait_for ([&] { return proxy->get (false) && proxy->get (false)->get_mapped (); }, 5000));
	w = dynamic_cast<IOPluginWindow*> (proxy->get (false));
	ASSERT_NE (w, nullptr);
}

char const* const mono_eq_uri = "urn:praxel:lv2/lv2/vq-eq/mono";

/* the build tree's mono EQ (LV2_PATH), the plug-ins looked for again when
 * it is not known yet */
PluginInfoPtr
mono_eq ()
{
	PluginManager& pm (PluginManager::instance ());
	PluginInfoPtr info = pm.find_plugin (LV2, mono_eq_uri);
	if (!info) {
		pm.refresh ();
		info = pm.find_plugin (LV2, mono_eq_uri);
	}
	return info;
}

} // namespace

/* Window > I/O Plugins: a pre-process plug-in in the upper row with its
 * input and output buttons; its strip goes with it */
TEST_F (RoutingGrid, IOPluginsWindowShowsTheSessionsPlugins)
{
	Glib::RefPtr<Gtk::Action> act = ActionManager::get_action ("Window", "toggle-io-plugins", false);
	ASSERT_TRUE (act);
	EXPECT_TRUE (act->get_sensitive ()) << "offered while a session is open";
	IOPluginWindow* w = nullptr;
	ASSERT_NO_FATAL_FAILURE (show_io_plugins (w));
	EXPECT_EQ (w->get_title (), "I/O Plugins");
	EXPECT_TRUE (w->pre_box ().strips ().empty ());

	PluginInfoPtr info = mono_eq ();
	ASSERT_TRUE (info) << "the build tree's mono EQ (LV2_PATH)";
	/* as a drop or the selector gives it to the row */
	SelectedPlugins chosen;
	chosen.push_back (info->load (*session));
	ASSERT_TRUE (chosen.front ());
	EXPECT_FALSE (w->pre_box ().use_plugins (chosen));
	ASSERT_TRUE (program_fixture::wait_for ([&] { return w->pre_box ().strips ().size () == 1; }, 5000));
	EXPECT_TRUE (w->post_box ().strips ().empty ());
	IOPluginWindow::IOPlugUI* strip = dynamic_cast<IOPluginWindow::IOPlugUI*> (w->pre_box ().strips ().front ());
	ASSERT_NE (strip, nullptr);
	std::shared_ptr<IOPlug> plug = strip->plug ();
	ASSERT_TRUE (plug && plug->is_pre ());
	EXPECT_EQ (strip->name_button ().get_text (), plug->name ());
	EXPECT_EQ (strip->input_button ().get_text (), "In: -");
	plug->input ()->connect (plug->input ()->nth (0), captures ()[0], this);
	std::string const pretty = AudioEngine::instance ()->get_pretty_name_by_name (captures ()[0]);
	std::string const hw = pretty.empty () ? "1" : pretty;
	EXPECT_TRUE (program_fixture::wait_for ([&] { return strip->input_button ().get_text () == "In: " + hw; }, 2000)) << strip->input_button ().get_text ();

	strip->self_remove ();
	EXPECT_TRUE (program_fixture::wait_for ([&] { return w->pre_box ().strips ().empty (); }, 5000)) << "the strip goes with its plug-in";
	w->hide ();
}

/* The program's own bundles offer the session's sync ports: "LTC Out" among
 * the audio sources, "Sync" with the MTC, MIDI clock and MMC outputs among
 * the MIDI sources and with "MMC in" among the MIDI destinations; and the
 * auditioner's outputs among the audio sources. */
TEST_F (RoutingGrid, TheProgramsBundlesOfferTheSessionsSyncPorts)
{
	std::shared_ptr<IO> const aud = session->the_auditioner ()->output ();
	ASSERT_TRUE (aud);
	ASSERT_EQ (aud->n_ports ().n_audio (), 2u);
	struct Case {
		DataType type;
		bool inputs;
		char const* bundle;
		std::vector<std::pair<std::string, std::shared_ptr<Port>>> channels;
	} const cases[] = {
		{ DataType::AUDIO, false, "Auditioner", { { "1", aud->audio (0) }, { "2", aud->audio (1) } } },
		{ DataType::AUDIO, false, "LTC Out", { { "LTC Out", session->ltc_output_port () } } },
		{ DataType::MIDI, false, "Sync",
		  { { "MTC out", session->mtc_output_port () }, { "MIDI clock out", session->midi_clock_output_port () }, { "MMC out", session->mmc_output_port () } } },
		{ DataType::MIDI, true, "Sync", { { "MMC in", session->mmc_input_port () } } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (std::string (c.bundle) + (c.inputs ? " (destinations)" : " (sources)"));
		PortGroupList list;
		list.gather (session, c.type, c.inputs, false, false);
		std::shared_ptr<Bundle> found;
		for (PortGroup::BundleRecord const* r : list.bundles ()) {
			if (r->bundle->name () == c.bundle) {
				found = r->bundle;
			}
		}
		ASSERT_TRUE (found) << "no such bundle";
		EXPECT_EQ (found->ports_are_inputs (), c.inputs);
		/* the channels named, in order, each on its port; other channels
		 * (the transport masters') come before them */
		uint32_t const n = found->nchannels ().n_total ();
		ASSERT_GE (n, c.channels.size ());
		uint32_t const first = n - (uint32_t) c.channels.size ();
		for (size_t i = 0; i < c.channels.size (); ++i) {
			ASSERT_TRUE (c.channels[i].second) << c.channels[i].first << ": the session has no such port";
			EXPECT_EQ (found->channel_name (first + i), c.channels[i].first);
			ASSERT_EQ (found->channel_ports (first + i).size (), 1u);
			EXPECT_EQ (found->channel_ports (first + i).front (), AudioEngine::instance ()->make_port_name_non_relative (c.channels[i].second->name ()));
		}
	}
}

/* A track's or bus's bundles take the colour of the route's row in the
 * editor: the route's own colour, or the theme's for its kind when it has
 * none; a route the editor shows no row for (a foldback bus) gives its
 * bundles no colour, whatever its own. */
TEST_F (RoutingGrid, RouteBundlesTakeTheColourOfTheirEditorRow)
{
	AudioTrackList made = session->new_audio_track (1, 2, 0, 2, "tint", PresentationInfo::max_order);
	ASSERT_EQ (made.size (), 2u);
	std::shared_ptr<AudioTrack> plain = made.front (), red = made.back ();
	plain->presentation_info ().set_color (0);
	red->presentation_info ().set_color (0xff000000 | 0xff);
	RouteList fold = session->new_audio_route (2, 2, 0, 1, "tintfold", PresentationInfo::FoldbackBus, PresentationInfo::max_order);
	ASSERT_EQ (fold.size (), 1u);
	fold.front ()->presentation_info ().set_color (0x00ff00ff);
	PublicEditor* ed = PublicEditor::instance ();
	ASSERT_TRUE (ed);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return ed->rtav_from_route (plain) && ed->rtav_from_route (red); }, 5000));
	ASSERT_FALSE (plain->presentation_info ().color_set ());

	PortGroupList list;
	list.gather (session, DataType::AUDIO, false, false, false);
	auto record_of = [&list] (std::shared_ptr<Route> r) -> PortGroup::BundleRecord const* {
		for (PortGroup::BundleRecord const* rec : list.bundles ()) {
			if (rec->io.lock () == r->output ()) {
				return rec;
			}
		}
		return nullptr;
	};
	auto rgb = [] (Gdk::Color const& c) { return ((uint32_t) (c.get_red () >> 8) << 16) | ((uint32_t) (c.get_green () >> 8) << 8) | (uint32_t) (c.get_blue () >> 8); };
	struct Case {
		char const* what;
		std::shared_ptr<Route> route;
		bool coloured;
		uint32_t rgb;
	} const cases[] = {
		{ "a track of no colour of its own", plain, true, ed->rtav_from_route (plain)->color () >> 8 },
		{ "a red track", red, true, 0xff0000 },
		{ "a foldback bus", fold.front (), false, 0 },
	};
	for (Case const& c : cases) {
		PortGroup::BundleRecord const* rec = record_of (c.route);
		ASSERT_TRUE (rec) << c.what;
		EXPECT_EQ (rec->has_colour, c.coloured) << c.what;
		if (c.coloured) {
			EXPECT_EQ (rgb (rec->colour), c.rgb) << c.what << std::hex << " 0x" << rgb (rec->colour);
		}
	}
	EXPECT_NE (ed->rtav_from_route (plain)->color () >> 8, 0u) << "the theme gives rows a colour";

	for (std::shared_ptr<Route> r : { std::shared_ptr<Route> (plain), std::shared_ptr<Route> (red), fold.front () }) {
		session->remove_route (r);
	}
}

/* Favourites dropped on a row of the I/O plug-in window, as the mixer's
 * favourite list sends them (type, unique id and preset, a line each): the
 * one with a preset comes with it loaded, the one without with its defaults. */
TEST_F (RoutingGrid, IOPluginFavouritesDroppedComeWithTheirPresets)
{
	IOPluginWindow* w = nullptr;
	ASSERT_NO_FATAL_FAILURE (show_io_plugins (w));

	std::string const uri = mono_eq_uri;
	PluginInfoPtr info = mono_eq ();
	ASSERT_TRUE (info);
	std::shared_ptr<Plugin> maker = info->load (*session);
	ASSERT_TRUE (maker);
	uint32_t const control = test_support::first_input_control (*maker);
	ASSERT_LT (control, maker->parameter_count ());
	float const plain = maker->get_parameter (control);
	float const value = test_support::range_end_away_from_now (*maker, control);
	maker->set_parameter (control, value);
	Plugin::PresetRecord const preset = maker->save_preset ("Dropped");
	ASSERT_TRUE (preset.valid);

	/* the favourite with the preset on the pre row, the same plug-in without
	 * one on the post row (one of a kind a row) */
	std::string const type = std::to_string ((int) LV2);
	struct Case {
		IOPluginWindow::PluginBox* row;
		std::string text;
		float value;
	} const cases[] = {
		{ &w->pre_box (), type + "\n" + uri + "\n" + preset.uri + "\n", value },
		{ &w->post_box (), type + "\n" + uri + "\n\n", plain },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.row->pre () ? "pre" : "post");
		GtkSelectionData storage = GtkSelectionData ();
		storage.target = gdk_atom_intern ("x-velmor/plugin.favorite", FALSE);
		Gtk::SelectionData data (&storage, true);
		data.set ("x-velmor/plugin.favorite", 8, (guint8 const*) c.text.c_str (), (int) c.text.size ());
		c.row->drag_data_received (Glib::RefPtr<Gdk::DragContext> (), 0, 0, data, 0, 0);
		ASSERT_TRUE (program_fixture::wait_for ([&] { return c.row->strips ().size () == 1; }, 5000)) << "the favourite, no more";
		IOPluginWindow::IOPlugUI* strip = dynamic_cast<IOPluginWindow::IOPlugUI*> (c.row->strips ().front ());
		ASSERT_TRUE (strip && strip->plug () && strip->plug ()->plugin ());
		EXPECT_NEAR (strip->plug ()->plugin ()->get_parameter (control), c.value, 1e-4);
		strip->self_remove ();
		EXPECT_TRUE (program_fixture::wait_for ([&] { return c.row->strips ().empty (); }, 5000));
	}
	maker->remove_preset ("Dropped");
	w->hide ();
}

/* The same plug-in dropped twice on one row of the I/O plug-in window: two
 * I/O plug-ins, the second numbered, each with ports of its own (its ports
 * are named after it, so the same name twice could not be made). */
TEST_F (RoutingGrid, TheSamePluginDroppedTwiceOnAnIOPluginRowIsAddedTwice)
{
	IOPluginWindow* w = nullptr;
	ASSERT_NO_FATAL_FAILURE (show_io_plugins (w));
	std::string const uri = mono_eq_uri;
	PluginInfoPtr info = mono_eq ();
	ASSERT_TRUE (info);
	std::string const text = std::to_string ((int) LV2) + "\n" + uri + "\n";
	for (int n = 1; n <= 2; ++n) {
		SCOPED_TRACE (n);
		GtkSelectionData storage = GtkSelectionData ();
		storage.target = gdk_atom_intern ("x-velmor/plugin.info", FALSE);
		Gtk::SelectionData data (&storage, true);
		data.set ("x-velmor/plugin.info", 8, (guint8 const*) text.c_str (), (int) text.size ());
		EXPECT_NO_THROW (w->post_box ().drag_data_received (Glib::RefPtr<Gdk::DragContext> (), 0, 0, data, 0, 0));
		ASSERT_TRUE (program_fixture::wait_for ([&] { return (int) w->post_box ().strips ().size () == n; }, 5000));
	}
	std::vector<std::string> names;
	for (Gtk::Widget* s : w->post_box ().strips ()) {
		IOPluginWindow::IOPlugUI* strip = dynamic_cast<IOPluginWindow::IOPlugUI*> (s);
		ASSERT_TRUE (strip && strip->plug () && strip->plug ()->output ());
		EXPECT_EQ (strip->plug ()->output ()->n_ports ().n_audio (), info->n_outputs.n_audio ());
		names.push_back (strip->plug ()->name ());
	}
	EXPECT_EQ (names, (std::vector<std::string> { info->name, info->name + " 2" }));
	while (!w->post_box ().strips ().empty ()) {
		size_t const before = w->post_box ().strips ().size ();
		dynamic_cast<IOPluginWindow::IOPlugUI*> (w->post_box ().strips ().front ())->self_remove ();
		ASSERT_TRUE (program_fixture::wait_for ([&] { return w->post_box ().strips ().size () < before; }, 5000));
	}
	w->hide ();
}

namespace {

/* a menu item of `m` or of its submenus labelled `label` */
Gtk::MenuItem*
find_item (Gtk::Menu* m, std::string const& label)
{
	if (!m) {
		return nullptr;
	}
	for (Gtk::Widget* w : m->get_children ()) {
		Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (w);
		if (!mi) {
			continue;
		}
		if (mi->get_label () == label) {
			return mi;
		}
		if (Gtk::MenuItem* in = find_item (mi->get_submenu (), label)) {
			return in;
		}
	}
	return nullptr;
}

} // namespace

/* A row of the I/O plug-in window adds plug-ins as a user asks it: a right
 * click pops up the plug-in menu, whose choice lands in that row; a double
 * click opens the plug-in selector, whose chosen plug-ins land there; a
 * single click does neither. While the session records, the row swallows
 * every click. */
TEST_F (RoutingGrid, IOPluginRowsAddPluginsByTheirMenuAndTheSelector)
{
	IOPluginWindow* w = nullptr;
	ASSERT_NO_FATAL_FAILURE (show_io_plugins (w));
	std::string const uri = mono_eq_uri;
	PluginInfoPtr info = mono_eq ();
	ASSERT_TRUE (info);
	PluginSelector* ps = Mixer_UI::instance ()->plugin_selector ();
	ASSERT_NE (ps, nullptr);
	auto const asked = PluginSelector::ask_to_discover;
	PluginSelector::ask_to_discover = [] (std::string const&, std::string const&, std::string const&) { return false; };

	/* the selector, answered as a user does: the plug-in picked, added, inserted */
	int selectors = 0;
	sigc::connection answer = Glib::signal_timeout ().connect ([&] () {
		if (ps->get_visible ()) {
			++selectors;
			ps->set_filter (PluginSelector::ShowAll);
			if (ps->select_plugin (info->name)) {
				ps->btn_add_clicked ();
				ps->insert_button ().clicked ();
			} else {
				ps->response (Gtk::RESPONSE_CLOSE);
			}
		}
		return true;
	}, 50);

	auto press = [] (Gtk::Widget& row, GdkEventType type, guint button) {
		GdkEventButton ev = {};
		ev.type = type;
		ev.window = row.get_window ()->gobj ();
		ev.send_event = TRUE;
		ev.x = row.get_allocation ().get_width () - 10;
		ev.y = row.get_allocation ().get_height () / 2.0;
		ev.button = button;
		ev.time = GDK_CURRENT_TIME;
		return (bool) gtk_widget_event (row.gobj (), (GdkEvent*) &ev);
	};
	struct Case {
		char const* what;
		IOPluginWindow::PluginBox* row;
		bool recording;
		std::vector<std::pair<GdkEventType, guint>> presses;
		bool menu;     /* the plug-in menu pops up */
		bool selector; /* the selector opens */
	} const cases[] = {
		{ "right click on the upper row", &w->pre_box (), false, { { GDK_BUTTON_PRESS, 3 } }, true, false },
		{ "right click on the lower row", &w->post_box (), false, { { GDK_BUTTON_PRESS, 3 } }, true, false },
		{ "double click on the lower row", &w->post_box (), false, { { GDK_BUTTON_PRESS, 1 }, { GDK_2BUTTON_PRESS, 1 } }, false, true },
		{ "a single click", &w->pre_box (), false, { { GDK_BUTTON_PRESS, 1 } }, false, false },
		{ "a double click of the middle button", &w->pre_box (), false, { { GDK_BUTTON_PRESS, 2 }, { GDK_2BUTTON_PRESS, 2 } }, false, false },
		{ "right click while recording", &w->pre_box (), true, { { GDK_BUTTON_PRESS, 3 } }, false, false },
		{ "double click while recording", &w->post_box (), true, { { GDK_BUTTON_PRESS, 1 }, { GDK_2BUTTON_PRESS, 1 } }, false, false },
	};
	std::shared_ptr<AudioTrack> armed = add_track ("Take", 1);
	armed->input ()->connect (armed->input ()->nth (0), captures ()[0], this);
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		if (c.recording) {
			armed->rec_enable_control ()->set_value (1, ZELT::Controllable::NoGroup);
			session->maybe_enable_record ();
			session->request_roll ();
			ASSERT_TRUE (program_fixture::wait_for ([] { return session->actively_recording (); }, 5000));
		}
		Gtk::Menu* menu = ps->plugin_menu ();
		ASSERT_NE (menu, nullptr);
		size_t const before = c.row->strips ().size ();
		int const selectors_before = selectors;
		bool swallowed = false;
		for (auto const& p : c.presses) {
			swallowed = press (*c.row, p.first, p.second);
		}
		program_fixture::iterate_for (50);
		EXPECT_EQ (menu->get_visible (), c.menu);
		EXPECT_EQ (selectors - selectors_before, c.selector ? 1 : 0);
		EXPECT_EQ (swallowed, c.menu || c.selector || c.recording) << "the row takes what it handles";
		if (c.menu) {
			EXPECT_EQ (ps->interested_object (), c.row) << "the menu's choice goes to this row";
			Gtk::MenuItem* item = find_item (menu, PluginSelector::menu_label (info));
			ASSERT_NE (item, nullptr) << PluginSelector::menu_label (info);
			item->activate ();
			menu->popdown ();
		}
		size_t const added = c.menu || c.selector ? 1 : 0;
		EXPECT_TRUE (program_fixture::wait_for ([&] { return c.row->strips ().size () == before + added; }, 5000)) << c.row->strips ().size () << " strips";
		if (added) {
			IOPluginWindow::IOPlugUI* strip = dynamic_cast<IOPluginWindow::IOPlugUI*> (c.row->strips ().back ());
			ASSERT_TRUE (strip && strip->plug ());
			EXPECT_EQ (strip->plug ()->is_pre (), c.row->pre ()) << "made for the row clicked";
			EXPECT_EQ (strip->plug ()->plugin ()->unique_id (), uri);
		}
		if (c.recording) {
			session->request_stop ();
			ASSERT_TRUE (program_fixture::wait_for ([] { return !session->transport_rolling (); }, 5000));
			session->disable_record (false);
			armed->rec_enable_control ()->set_value (0, ZELT::Controllable::NoGroup);
		}
	}
	answer.disconnect ();
	PluginSelector::ask_to_discover = asked;
	for (IOPluginWindow::PluginBox* row : { &w->pre_box (), &w->post_box () }) {
		while (!row->strips ().empty ()) {
			size_t const before = row->strips ().size ();
			dynamic_cast<IOPluginWindow::IOPlugUI*> (row->strips ().front ())->self_remove ();
			ASSERT_TRUE (program_fixture::wait_for ([&] { return row->strips ().size () < before; }, 5000));
		}
	}
	w->hide ();
}

/* The external insert's latency button opens "Edit Latency" with the
 * latency in effect; what is set there becomes the insert's own latency
 * and the button's text; a second click brings back the same editor,
 * showing the latency as it is now. */
TEST_F (RoutingGrid, PortInsertsEditLatencyButtonOpensOneEditor)
{
	std::shared_ptr<AudioTrack> t = add_track ("Outboard", 1);
	std::shared_ptr<PortInsert> ins (new PortInsert (*session, t->pannable (), t->mute_master ()));
	ASSERT_EQ (t->add_processor (ins, PreFader), 0);
	std::unique_ptr<PortInsertWindow> w (new PortInsertWindow (session, ins));
	w->show ();
	PortInsertUI& ui = w->panel ();
	VelmorWidgets::VelmorButton& edit = ui.edit_latency_button ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return edit.get_mapped (); }, 5000));
	auto editors = [] () {
		std::vector<Gtk::Window*> v;
		for (Gtk::Window* x : Gtk::Window::list_toplevels ()) {
			if (x->get_title () == "Edit Latency" && x->get_visible ()) {
				v.push_back (x);
			}
		}
		return v;
	};
	auto click = [&edit] () {
		send_button (edit, GDK_BUTTON_PRESS, Gdk::Point (4, 4), 1);
		send_button (edit, GDK_BUTTON_RELEASE, Gdk::Point (4, 4), 1, GDK_BUTTON1_MASK);
	};
	auto shown_latency = [] (Gtk::Window* win) {
		TimeCtlGUI* tc = win ? dynamic_cast<TimeCtlGUI*> (win->get_child ()) : nullptr;
		return tc ? (samplecnt_t) tc->adjustment ().get_value () : (samplecnt_t) -1;
	};
	ASSERT_TRUE (editors ().empty ());
	samplecnt_t const R = session->sample_rate ();
	EXPECT_EQ (edit.get_text (), VELMOR_UI_UTILS::samples_as_time_string (ins->effective_latency (), R, true));

	click ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return editors ().size () == 1; }, 3000)) << "the click opens the editor";
	Gtk::Window* first = editors ().front ();
	EXPECT_EQ (shown_latency (first), ins->effective_latency ());
	EXPECT_EQ (first->get_transient_for (), w.get ()) << "it belongs to the insert's window";

	/* set there: the insert's latency, and the button says so */
	TimeCtlGUI* tc = dynamic_cast<TimeCtlGUI*> (first->get_child ());
	ASSERT_NE (tc, nullptr);
	tc->adjustment ().set_value (300);
	EXPECT_EQ (ins->user_latency (), 300);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return edit.get_text () == VELMOR_UI_UTILS::samples_as_time_string (300, R, true); }, 3000)) << edit.get_text ();

	/* closed, the latency changed meanwhile, clicked again: the same editor, up to date */
	first->hide ();
	ins->set_user_latency (150);
	click ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return editors ().size () == 1; }, 3000));
	EXPECT_EQ (editors ().front (), first) << "not a second editor";
	EXPECT_EQ (shown_latency (first), 150);
	/* and once more while it is open: still one */
	click ();
	program_fixture::iterate_for (50);
	EXPECT_EQ (editors ().size (), 1u);

	w.reset ();
	EXPECT_TRUE (editors ().empty ()) << "the editor goes with the panel";
	t->remove_processor (ins);
}

/* splitting loose port names into bundles */
/* The external insert's window, opened as the processor list opens it: the
 * send's and the return's grids on their pages; a click on its polarity
 * button inverts every channel of the send, a second click turns it back;
 * the measurement's status says the stored latency, and forgetting it
 * empties the status. */
TEST_F (RoutingGrid, PortInsertWindowInvertsTheSendAndKeepsItsMeasurement)
{
	std::shared_ptr<AudioTrack> t = add_track ("Outboard", 2);
	std::shared_ptr<PortInsert> ins (new PortInsert (*session, t->pannable (), t->mute_master ()));
	ASSERT_EQ (t->add_processor (ins, PreFader), 0);
	std::unique_ptr<PortInsertWindow> w (new PortInsertWindow (session, ins));
	w->show ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return w->panel ().invert_button ().get_mapped (); }, 5000));
	PortInsertUI& ui = w->panel ();
	EXPECT_EQ (w->get_title (), "Port Insert: " + ins->name ());
	EXPECT_EQ (ui.notebook ().get_n_pages (), 2);
	EXPECT_EQ (ui.notebook ().get_tab_label_text (*ui.notebook ().get_nth_page (0)), "Send/Output");
	EXPECT_EQ (ui.notebook ().get_tab_label_text (*ui.notebook ().get_nth_page (1)), "Return/Input");
	EXPECT_EQ (ui.output_selector ().io (), ins->output ());
	EXPECT_EQ (ui.input_selector ().io (), ins->input ());
	EXPECT_TRUE (ins->metering ()) << "the meters run while the panel is up";

	VelmorWidgets::VelmorButton& inv = ui.invert_button ();
	for (bool want : { true, false }) {
		send_button (inv, GDK_BUTTON_PRESS, Gdk::Point (2, 2), 1);
		send_button (inv, GDK_BUTTON_RELEASE, Gdk::Point (2, 2), 1);
		EXPECT_TRUE (program_fixture::wait_for ([&] { return ins->send_polarity_control ()->inverted (0) == want && ins->send_polarity_control ()->inverted (1) == want; }, 3000)) << want;
		EXPECT_TRUE (program_fixture::wait_for ([&] { return (inv.active_state () != Zedor2ezu::Off) == want; }, 3000)) << "the button shows it";
	}

	/* the stored measurement, as the status shows it */
	EXPECT_EQ (ui.latency_display ().get_text (), "");
	ins->set_measured_latency (480);
	ui.set_measured_status (nullptr);
	char want[64];
	snprintf (want, sizeof (want), "Previously measured: 480spl = %.2f ms", 480 * 1000.f / (float) session->sample_rate ());
	EXPECT_EQ (ui.latency_display ().get_text (), want);
	ui.forget_measured_latency ();
	EXPECT_EQ (ins->measured_latency (), 0);
	EXPECT_EQ (ui.latency_display ().get_text (), "");

	w.reset ();
	EXPECT_FALSE (ins->metering ());
	t->remove_processor (ins);
}

/* "Measure Latency" over the dummy's loopback: the send goes out of a
 * playback port whose signal the matching capture port returns a loop's
 * delay later (the period plus the systemic latencies). The measurement
 * stores that delay, says so and turns the button off; with the engine
 * stopped while measuring, the button turns off too and the status says
 * why. */
TEST_F (RoutingGrid, PortInsertMeasuresTheLoopsLatencyAndStopsWithTheEngine)
{
	AudioEngine* engine = AudioEngine::instance ();
	std::shared_ptr<DummyBackend> dummy = std::dynamic_pointer_cast<DummyBackend> (engine->current_backend ());
	ASSERT_TRUE (dummy);
	std::vector<std::string> playbacks;
	engine->get_physical_outputs (DataType::AUDIO, playbacks);
	std::vector<std::string> const c = captures ();
	ASSERT_FALSE (playbacks.empty ());
	ASSERT_FALSE (c.empty ());
	uint32_t const loop = (uint32_t) std::min (playbacks.size (), c.size ()) - 1;
	DummyBackend::GeneratorType const was = dummy->generator (loop);
	dummy->set_generator (loop, DummyBackend::Loopback);

	std::shared_ptr<AudioTrack> t = add_track ("Outboard", 1);
	std::shared_ptr<PortInsert> ins (new PortInsert (*session, t->pannable (), t->mute_master ()));
	ASSERT_EQ (t->add_processor (ins, PreFader), 0);
	ins->output ()->disconnect (this);
	ins->input ()->disconnect (this);
	ASSERT_EQ (ins->output ()->connect (ins->output ()->audio (0), playbacks[loop], this), 0);
	ASSERT_EQ (ins->input ()->connect (ins->input ()->audio (0), c[loop], this), 0);
	ins->set_user_latency (77); /* a measurement replaces an override */

	std::unique_ptr<PortInsertWindow> w (new PortInsertWindow (session, ins));
	w->show ();
	PortInsertUI& ui = w->panel ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return ui.latency_button ().get_mapped (); }, 5000));
	VelmorWidgets::StatefulToggleButton& measure = ui.latency_button ();

	struct Case {
		uint32_t in, out; /* the backend's systemic latencies */
	};
	for (Case const& k : { Case { 0, 0 }, Case { 100, 37 } }) {
		SCOPED_TRACE (std::to_string (k.in) + " in, " + std::to_string (k.out) + " out");
		dummy->set_systemic_input_latency (k.in);
		dummy->set_systemic_output_latency (k.out);
		samplecnt_t const expected = (samplecnt_t) engine->samples_per_cycle () + k.in + k.out;
		ins->set_user_latency (77);

		measure.clicked ();
		ASSERT_TRUE (program_fixture::wait_for ([&] { return measure.get_active (); }, 2000)) << "the click starts a measurement";
		EXPECT_TRUE (program_fixture::wait_for ([&] { return !measure.get_active (); }, 20000)) << "an accepted measurement ends it: " << ui.latency_display ().get_text ();
		EXPECT_EQ (ins->measured_latency (), expected) << "the loop's delay";
		EXPECT_EQ (ins->user_latency (), 0) << "the override is cleared";
		char want[128];
		snprintf (want, sizeof (want), "Measured: %lldspl = %.2f ms (set)", (long long) expected, (float) expected * 1000.f / (float) session->sample_rate ());
		EXPECT_EQ (ui.latency_display ().get_text (), want);
	}
	dummy->set_systemic_input_latency (0);
	dummy->set_systemic_output_latency (0);

	/* no signal comes back: measuring goes on, until the engine stops */
	ins->input ()->disconnect (this);
	measure.clicked ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return measure.get_active (); }, 2000));
	EXPECT_TRUE (program_fixture::wait_for ([&] { return ui.latency_display ().get_text () == "No signal detected"; }, 5000)) << ui.latency_display ().get_text ();
	EXPECT_TRUE (measure.get_active ());
	ASSERT_EQ (engine->stop (), 0);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return !measure.get_active (); }, 5000)) << "a stopped engine ends the measurement and the button";
	EXPECT_EQ (ui.latency_display ().get_text (), "Disconnected from audio engine");
	/* the rate the stopped engine still reports is not a running engine */
	EXPECT_GT (engine->sample_rate (), 0);

	ASSERT_EQ (engine->start (), 0);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return engine->running (); }, 5000));
	dummy->set_generator (loop, was);
	w.reset ();
	t->remove_processor (ins);
}

TEST (PortGroupListRules, CommonPrefixes)
{
	struct Case {
		std::vector<std::string> names;
		std::string prefix;
	};
	std::vector<Case> const cases = {
		{ { "system:capture_1", "system:capture_2" }, "system:" },
		{ { "x:a/1", "x:a/2" }, "x:a/" },
		{ { "x:a/1", "x:b/1" }, "x:" },
		{ { "system:capture_1", "foo" }, "" },
		{ {}, "" },
		{ { "" }, "" },
		{ { "plain" }, "" },
	};
	for (Case const& c : cases) {
		EXPECT_EQ (PortGroupList::common_prefix (c.names), c.prefix) << (c.names.empty () ? std::string ("(none)") : c.names[0]);
	}
	EXPECT_TRUE (PortGroupList::port_has_prefix ("Praxel:out", "Praxel:"));
	EXPECT_FALSE (PortGroupList::port_has_prefix ("Prax", "Praxel:"));
}

/* a group keeps one bundle of the same ports; a smaller bundle whose every
 * channel a strictly larger one carries goes */
TEST (PortGroupRules, DuplicatesAndStrictlyLargerBundles)
{
	auto bundle = [] (std::string const& name, std::vector<std::vector<std::string>> const& channels) {
		std::shared_ptr<Bundle> b (new Bundle (name, false));
		for (auto const& c : channels) {
			b->add_channel (name, DataType::AUDIO, c);
		}
		return b;
	};
	PortGroup g ("Hardware");
	int changes = 0;
	ZELT::ScopedConnection c;
	g.Changed.connect_same_thread (c, [&] () { ++changes; });

	std::shared_ptr<Bundle> a = bundle ("a", { { "p1" }, { "p2" } });
	std::shared_ptr<Bundle> eight = bundle ("b", { { "p1" }, { "p2" }, { "p3" }, { "p4" }, { "p5" }, { "p6" }, { "p7" }, { "p8" } });
	std::shared_ptr<Bundle> pair = bundle ("c", { { "p1", "p2" } });
	std::shared_ptr<Bundle> same = bundle ("d", { { "p1" }, { "p2" } });
	g.add_bundle (a);
	g.add_bundle (a);
	g.add_bundle (same);
	EXPECT_EQ (g.bundles ().size (), 1u) << "the same bundle, and one of the same ports, is refused";
	EXPECT_EQ (changes, 1);
	g.add_bundle (same, true);
	EXPECT_EQ (g.bundles ().size (), 2u) << "unless duplicates are allowed";
	g.remove_duplicates ();
	EXPECT_EQ (g.bundles ().size (), 2u) << "equal counts: neither is strictly larger";
	g.add_bundle (eight);
	g.add_bundle (pair);
	g.remove_duplicates ();
	std::vector<std::string> left;
	for (PortGroup::BundleRecord const* r : g.bundles ()) {
		left.push_back (r->bundle->name ());
	}
	EXPECT_EQ (left, (std::vector<std::string> { "b", "c" })) << "a and d are inside b; c's channel of two ports is not";
	int const before = changes;
	g.clear ();
	g.clear ();
	EXPECT_EQ (changes, before + 2) << "clearing an empty group still tells";
}
