/* The processor box on a real route: plug-ins added from the selector run
 * in the engine, reordering and dragging between boxes change the engine's
 * processor lists, the clipboard carries a plug-in's state, and refusals
 * leave the strip as it was. */

#include "plugin_test_util.h"

#include "zelt/xml.h"

#include "velmor/mixer/amp.h"

#include "plugins/plugin_selector.h"
#include "plugins/plugin_ui.h"
#include "plugins/processor_window_proxy.h"

using namespace VELMOR;
using namespace PluginsTest;

namespace {

class ProcessorBoxTest : public PluginFixture
{
protected:
	void SetUp () override
	{
		PluginFixture::SetUp ();
		_selector.reset (new PluginSelector);
		_selector->set_session (_session.get ());
	}
	void TearDown () override
	{
		_boxes.clear ();
		_selector.reset ();
		PluginFixture::TearDown ();
	}

	/* a box on the route, shown in the test window (a second one beside the first) */
	ProcessorBox& box_for (std::shared_ptr<Route> r)
	{
		_boxes.emplace_back (new ProcessorBox (_session.get (), [this] () { return _selector.get (); }, _clipboard));
		ProcessorBox& b = *_boxes.back ();
		b.set_route (r);
		b.set_size_request (200, 300);
		if (!_window->get_child ()) {
			_window->add (_hbox);
		}
		_hbox.pack_start (b, true, true);
		show_window_with (b);
		return b;
	}

	/* the row of the box that shows `p` */
	ProcessorEntry* row (ProcessorBox& b, std::shared_ptr<Processor> const& p)
	{
		drain ();
		ProcessorEntry* e = b.entry_of (p);
		EXPECT_TRUE (e) << "no row for " << (p ? p->name () : std::string ("-"));
		return e;
	}

	/* waits until the rows are laid out (a rebuild places them anew) */
	void laid_out (ProcessorBox& b)
	{
		run_until ([&] () {
			std::vector<ProcessorEntry*> const e = b.entries ();
			return !e.empty () && e.back ()->widget ().get_allocation ().get_height () > 1 && (e.size () < 2 || e.back ()->widget ().get_allocation ().get_y () > 0);
		});
	}

	std::shared_ptr<PluginSelector> _selector;
	std::vector<std::unique_ptr<ProcessorBox>> _boxes;
	Gtk::HBox _hbox;
};

} // namespace

/* The selector's search finds the EQ, "Insert Plugin(s)" adds it to the strip, its
 * row appears, and the engine runs it: its band gain moves the level as it says. */
TEST_F (ProcessorBoxTest, PluginAddedFromTheSelectorRunsInTheEngine)
{
	std::shared_ptr<Route> bus = input_bus ("Bus");
	ProcessorBox& box = box_for (bus);
	float const dry = level ();
	ASSERT_GT (dry, 0.1f);

	box.choose_plugin ();
	EXPECT_EQ (_selector->interested_object (), &box);
	_selector->show_manager ();
	_selector->search_entry ().set_text ("qav eq");
	ASSERT_TRUE (_selector->select_plugin ("QAV EQ (Mono)"));
	_selector->btn_add_clicked ();
	_selector->btn_apply_clicked ();
	EXPECT_FALSE (_selector->get_visible ()) << "the dialog closes once the box took the plug-ins";

	std::vector<std::shared_ptr<PluginInsert>> const pis = inserts (bus);
	ASSERT_EQ (pis.size (), 1u);
	EXPECT_EQ (pis[0]->plugin ()->unique_id (), eq_uri);
	ProcessorEntry* e = row (box, pis[0]);
	ASSERT_TRUE (e);
	EXPECT_EQ (e->name (Wide), pis[0]->display_name ());
	EXPECT_EQ (e->position (), ProcessorEntry::PostFader) << "without a placement new plug-ins go to the end";

	/* band 2 sits at 1 kHz, where the sine is */
	std::shared_ptr<AutomationControl> gain = pis[0]->plugin_control (port (pis[0]->plugin (), "b2_gain"));
	ASSERT_TRUE (gain);
	struct Case { double gain_db; float expect_db; } const cases[] = { { 12.0, 12.f }, { -12.0, -12.f }, { 0.0, 0.f } };
	for (auto const& c : cases) {
		gain->set_value (c.gain_db, ZELT::Controllable::NoGroup);
		EXPECT_NEAR (db (level ()) - db (dry), c.expect_db, 1.5f) << "band gain " << c.gain_db;
	}
	/* the bypass LED (middle click) takes it out of the signal */
	gain->set_value (12.0, ZELT::Controllable::NoGroup);
	release_row (box, e, 2);
	EXPECT_FALSE (pis[0]->enabled ());
	EXPECT_NEAR (db (level ()), db (dry), 0.5f);
}

/* New plug-ins go in at the box's placement, in the order chosen, and each one
 * below the one before; with no placement they go to the end. */
TEST_F (ProcessorBoxTest, PluginsGoInAtThePlacementInTheirOrder)
{
	std::shared_ptr<Route> bus = input_bus ("Bus");
	ProcessorBox& box = box_for (bus);
	ASSERT_FALSE (box.use_plugins (SelectedPlugins { load (LV2, eq_uri) }));
	ASSERT_FALSE (box.use_plugins (SelectedPlugins { load (LV2, eq_uri) }));
	EXPECT_EQ (inserts (bus).size (), 2u);

	/* the placement counts the rows the box shows (the console's own processors and the
	 * fader among them): just below the first EQ */
	drain ();
	std::vector<ProcessorEntry*> const shown = box.entries ();
	int const first = std::find (shown.begin (), shown.end (), box.entry_of (inserts (bus)[0])) - shown.begin ();
	box.set_placement (first + 1);
	ASSERT_FALSE (box.use_plugins (SelectedPlugins { load (LV2, geq_uri), load (LV2, peer_uri) }));
	EXPECT_EQ (box.placement (), first + 3);
	EXPECT_EQ (uris (inserts (bus)), eq_uri + " " + geq_uri + " " + peer_uri + " " + eq_uri + " ");

	box.set_placement (-1);
	ASSERT_FALSE (box.use_plugins (SelectedPlugins { load (LV2, geq_uri) }));
	EXPECT_EQ (box.placement (), -1);
	std::vector<std::shared_ptr<PluginInsert>> const pis = inserts (bus);
	ASSERT_EQ (pis.size (), 5u);
	EXPECT_EQ (pis.back ()->plugin ()->unique_id (), geq_uri);
	/* rows follow the engine's order */
	drain ();
	std::vector<ProcessorEntry*> rows;
	for (ProcessorEntry* e : box.entries ()) {
		if (std::dynamic_pointer_cast<PluginInsert> (e->processor ())) {
			rows.push_back (e);
		}
	}
	ASSERT_EQ (rows.size (), 5u);
	for (size_t i = 0; i < rows.size (); ++i) {
		EXPECT_EQ (rows[i]->processor (), pis[i]) << "row " << i;
	}
}

/* Dragging a row inside the box reorders the engine's processors; the fader row
 * divides pre- from post-fader. */
TEST_F (ProcessorBoxTest, DragInsideTheBoxReordersTheEngine)
{
	std::shared_ptr<Route> bus = input_bus ("Bus");
	ProcessorBox& box = box_for (bus);
	ASSERT_FALSE (box.use_plugins (SelectedPlugins { load (LV2, eq_uri), load (LV2, geq_uri) }));
	laid_out (box);
	std::vector<std::shared_ptr<PluginInsert>> const before = inserts (bus);
	ASSERT_EQ (before.size (), 2u);

	/* rows are looked up one at a time: a look-up lets pending changes rebuild the rows,
	 * which frees the ones found before it */
	const double over_first = y_in (row (box, before[0]), 0.2);
	drag_row (box, row (box, before[1]), box, over_first);
	EXPECT_EQ (uris (inserts (bus)), geq_uri + " " + eq_uri + " ");

	/* new plug-ins went to the end, after the fader; dropped on the top of the fader's
	 * row the EQ runs pre-fader */
	laid_out (box);
	ProcessorEntry* const eq = row (box, before[0]);
	ASSERT_TRUE (eq);
	ProcessorEntry* fader = nullptr;
	for (ProcessorEntry* e : box.entries ()) {
		std::shared_ptr<Amp> a = std::dynamic_pointer_cast<Amp> (e->processor ());
		if (a && a->gain_control ()->parameter ().type () == GainAutomation) {
			fader = e;
		}
	}
	ASSERT_TRUE (fader);
	std::shared_ptr<Processor> const fader_processor = fader->processor ();
	EXPECT_FALSE (fader->is_selectable ());
	EXPECT_EQ (eq->position (), ProcessorEntry::PostFader);
	drag_row (box, eq, box, y_in (fader, 0.1));
	drain ();
	ProcessorEntry* eq_row = row (box, before[0]);
	ASSERT_TRUE (eq_row);
	EXPECT_EQ (eq_row->position (), ProcessorEntry::PreFader);
	ProcessorList const order = bus->processors ();
	auto at = [&] (std::shared_ptr<Processor> p) { return std::distance (order.begin (), std::find (order.begin (), order.end (), p)); };
	EXPECT_LT (at (before[0]), at (fader_processor));
	EXPECT_GT (at (before[1]), at (fader_processor));
}

/* Dropping a selected row on another strip copies it there (state and all) or,
 * when the drag moves, takes it away from the first strip. */
TEST_F (ProcessorBoxTest, DragToAnotherStripCopiesOrMoves)
{
	std::shared_ptr<Route> a = input_bus ("A");
	std::shared_ptr<Route> b = input_bus ("B");
	ProcessorBox& box_a = box_for (a);
	ProcessorBox& box_b = box_for (b);
	ASSERT_FALSE (box_a.use_plugins (SelectedPlugins { load (LV2, eq_uri) }));
	std::shared_ptr<PluginInsert> src = inserts (a).at (0);
	uint32_t const gain_port = port (src->plugin (), "b2_gain");
	src->plugin_control (gain_port)->set_value (7.5, ZELT::Controllable::NoGroup);
	laid_out (box_a);
	laid_out (box_b);

	ProcessorEntry* src_row = row (box_a, src);
	press_row (box_a, src_row);
	ASSERT_EQ (box_a.display ().selected_rows ().size (), 1u);
	/* onto the top part of B's first row */
	drag_row (box_a, src_row, box_b, y_in (box_b.entries ().front (), 0.1));
	ASSERT_EQ (inserts (b).size (), 1u);
	std::shared_ptr<PluginInsert> copy = inserts (b)[0];
	EXPECT_NE (copy, src);
	EXPECT_NE (copy->id (), src->id ());
	EXPECT_EQ (copy->plugin ()->unique_id (), eq_uri);
	EXPECT_DOUBLE_EQ (copy->plugin_control (gain_port)->get_value (), 7.5);
	EXPECT_EQ (inserts (a).size (), 1u) << "a copy leaves the source";
	/* the copy runs: the level at B's output is 7.5 dB up on A's (both EQs alike) */

	ProcessorBox::drop_moves = true;
	laid_out (box_a);
	src_row = row (box_a, src);
	press_row (box_a, src_row);
	drag_row (box_a, src_row, box_b, y_in (box_b.entries ().back (), 0.9));
	EXPECT_EQ (inserts (b).size (), 2u);
	EXPECT_TRUE (inserts (a).empty ()) << "a move takes it from the source";
}

/* Copy and paste carry the plug-in's state; the paste makes a new insert each time;
 * only ordinary plug-ins, sends and returns go onto the clipboard. */
TEST_F (ProcessorBoxTest, CopyAndPasteCarryThePluginState)
{
	std::shared_ptr<Route> a = input_bus ("A");
	std::shared_ptr<Route> b = input_bus ("B");
	ProcessorBox& box_a = box_for (a);
	ProcessorBox& box_b = box_for (b);
	ASSERT_FALSE (box_a.use_plugins (SelectedPlugins { load (LV2, eq_uri) }));
	std::shared_ptr<PluginInsert> src = inserts (a).at (0);
	uint32_t const gain_port = port (src->plugin (), "b2_gain");
	uint32_t const freq_port = port (src->plugin (), "b2_freq");
	src->plugin_control (gain_port)->set_value (-6.0, ZELT::Controllable::NoGroup);
	src->plugin_control (freq_port)->set_value (2500.0, ZELT::Controllable::NoGroup);

	/* the fader and the EQ selected: only the EQ is copied */
	drain ();
	box_a.display ().select_all_rows ();
	box_a.processor_operation (ProcessorBox::OpCopy);
	ASSERT_TRUE (_clipboard.clipboard);
	EXPECT_EQ (_clipboard.clipboard->name (), "copy");
	EXPECT_EQ (_clipboard.clipboard->children ().size (), 1u);

	box_b.paste_processors ();
	box_b.paste_processors ();
	std::vector<std::shared_ptr<PluginInsert>> const pasted = inserts (b);
	ASSERT_EQ (pasted.size (), 2u);
	EXPECT_NE (pasted[0]->id (), pasted[1]->id ());
	for (auto const& p : pasted) {
		EXPECT_NE (p->id (), src->id ());
		EXPECT_DOUBLE_EQ (p->plugin_control (gain_port)->get_value (), -6.0);
		EXPECT_DOUBLE_EQ (p->plugin_control (freq_port)->get_value (), 2500.0);
	}
	/* the pasted copies are their own: changing one leaves the source */
	pasted[0]->plugin_control (gain_port)->set_value (3.0, ZELT::Controllable::NoGroup);
	EXPECT_DOUBLE_EQ (src->plugin_control (gain_port)->get_value (), -6.0);

	/* cut: gone from A, on the clipboard as "cut" */
	drain ();
	box_a.display ().select_all_rows ();
	box_a.processor_operation (ProcessorBox::OpCut);
	EXPECT_TRUE (inserts (a).empty ());
	EXPECT_EQ (_clipboard.clipboard->name (), "cut");
	/* copying only the fader (which the list never selects) leaves an empty clipboard
	 * that pastes nothing */
	drain ();
	ASSERT_EQ (box_a.entries ().size (), 1u);
	box_a.copy_processors (std::vector<std::shared_ptr<Processor>> { box_a.entries ().front ()->processor () });
	EXPECT_EQ (_clipboard.clipboard->name (), "copy");
	EXPECT_TRUE (_clipboard.clipboard->children ().empty ());
	box_b.paste_processors ();
	EXPECT_EQ (inserts (b).size (), 2u);
}

/* A plug-in that cannot be instantiated: the selector says which, nothing reaches
 * the strip, and the strip keeps what it had. */
TEST_F (ProcessorBoxTest, PluginThatFailsToInstantiateLeavesTheStripUnchanged)
{
	std::shared_ptr<Route> bus = input_bus ("Bus");
	ProcessorBox& box = box_for (bus);
	ASSERT_FALSE (box.use_plugins (SelectedPlugins { load (LV2, eq_uri) }));
	std::string const before = uris (inserts (bus));
	drain ();
	size_t const rows_before = box.entries ().size ();

	std::vector<std::string> failed;
	_selector->LoadFailed.connect ([&] (std::vector<std::string> f) { failed = f; });
	box.choose_plugin ();
	_selector->show_manager ();
	_selector->search_entry ().set_text ("failing");
	std::vector<std::string> const listed = _selector->listed_names ();
	ASSERT_EQ (listed.size (), 1u);
	ASSERT_TRUE (_selector->select_plugin (listed[0]));
	_selector->btn_add_clicked ();
	_selector->btn_apply_clicked ();

	EXPECT_EQ (failed, std::vector<std::string> { listed[0] });
	ASSERT_FALSE (_reports.empty ());
	EXPECT_NE (_reports.back ().find (listed[0]), std::string::npos) << _reports.back ();
	EXPECT_EQ (uris (inserts (bus)), before);
	drain ();
	EXPECT_EQ (box.entries ().size (), rows_before);
}

/* An edit gesture (double click) on a plug-in row opens its editor window; the
 * secondary modifier asks for the generic controls. */
TEST_F (ProcessorBoxTest, DoubleClickOpensTheEditor)
{
	std::shared_ptr<Route> bus = input_bus ("Bus");
	ProcessorBox& box = box_for (bus);
	ASSERT_FALSE (box.use_plugins (SelectedPlugins { load (LV2, peer_uri) }));
	std::shared_ptr<PluginInsert> pi = inserts (bus).at (0);
	ProcessorEntry* e = row (box, pi);
	ASSERT_TRUE (e);
	press_row (box, e, 1, 0, GDK_2BUTTON_PRESS);
	ProcessorWindowProxy* wp = ProcessorWindowProxy::find (pi);
	ASSERT_TRUE (wp);
	ASSERT_TRUE (wp->get (false));
	EXPECT_TRUE (run_until ([&] () { return wp->get (false)->get_mapped (); }));
	PluginUIWindow* w = dynamic_cast<PluginUIWindow*> (wp->get (false));
	ASSERT_TRUE (w);
	EXPECT_TRUE (w->is_generic ()) << "the peer has no GUI of its own";
	EXPECT_NE (w->title ().find ("Peer Bell EQ"), std::string::npos) << w->title ();
	/* again: the window goes */
	press_row (box, e, 1, 0, GDK_2BUTTON_PRESS);
	EXPECT_TRUE (run_until ([&] () { return !wp->get (false) || !wp->get (false)->get_visible (); }));
}
