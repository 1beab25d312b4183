/* The processor box on a real route: plug-ins added from the selector run
 * in the engine, reordering and dragging between boxes change the engine's
 * processor lists, the clipboard carries a plug-in's state, and refusals
 * leave the strip as it was. */

#include "plugin_test_util.h"

#include <glibmm/main.h>

#include "zelt/compose.h"
#include "zelt/strutils.h"
#include "zelt/xml.h"

#include "velmor/media/audioregion.h"
#include "velmor/media/import_status.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/mixer/amp.h"
#include "velmor/plugins/unknown_processor.h"
#include "velmor/mixer/return.h"
#include "velmor/mixer/send.h"
#include "velmor/mixer/track.h"
#include "velmor/config/rc_configuration.h"
#include "routing/io_selector_window.h"

#include "widgets/dialogs.h"

#include "zedor2ezu/bindings.h"
#include "zedor2ezu/keyboard.h"

#include <gdk/gdkkeysyms.h>

#include <map>

#include "../common/test_support.h"
#include "../common/x_outside.h"

#include <gtkmm/checkmenuitem.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/radioaction.h>
#include <gtkmm/checkmenuitem.h>

#include "plugins/windows/plugin_display.h"
#include "plugins/selector/plugin_report.h"
#include "plugins/selector/plugin_selector.h"
#include "plugins/windows/plugin_ui.h"
#include "plugins/processors/processor_window_proxy.h"
#include "config/gui_object_state.h"
#include "text/control_value_format.h"
#include "velmor/control/automation_list.h"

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

	/* the editor window proxy the GUI made for a processor, once the
	 * processor's arrival reached it (none after 10 s) */
	static ProcessorWindowProxy* window_proxy_of (std::shared_ptr<Processor> const& p)
	{
		ProcessorWindowProxy* wp = nullptr;
		run_until ([&] () { return (wp = ProcessorWindowProxy::find (p)) != nullptr; });
		return wp;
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
	int const response = run_selector (*_selector, { [&] () {
		_selector->search_entry ().set_text ("qav eq");
		ASSERT_TRUE (_selector->select_plugin ("QAV EQ (Mono)"));
		_selector->btn_add_clicked ();
		_selector->insert_button ().clicked ();
	} });
	EXPECT_EQ (response, Gtk::RESPONSE_APPLY);
	EXPECT_FALSE (_selector->get_visible ()) << "the dialog closes once the box took the plug-ins";
	EXPECT_EQ (_selector->interested_object (), nullptr);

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

	drain ();
	ProcessorEntry* const geq_row = box.entry_of (before[1]);
	ProcessorEntry* const eq_row0 = box.entry_of (before[0]);
	ASSERT_TRUE (geq_row && eq_row0);
	drag_row (box, geq_row, box, y_in (eq_row0, 0.2));
	EXPECT_EQ (uris (inserts (bus)), geq_uri + " " + eq_uri + " ");

	/* new plug-ins went to the end, after the fader; dropped on the top of the fader's
	 * row the EQ runs pre-fader */
	laid_out (box);
	ProcessorEntry* const eq_before = row (box, before[0]);
	ProcessorEntry* fader = nullptr;
	for (ProcessorEntry* e : box.entries ()) {
		std::shared_ptr<Amp> a = std::dynamic_pointer_cast<Amp> (e->processor ());
		if (a && a->gain_control ()->parameter ().type () == GainAutomation) {
			fader = e;
		}
	}
	ASSERT_TRUE (fader);
	EXPECT_FALSE (fader->is_selectable ());
	EXPECT_EQ (eq_before->position (), ProcessorEntry::PostFader);
	/* the drag rebuilds the rows: only the processors are kept */
	std::shared_ptr<Processor> const fader_amp = fader->processor ();
	drag_row (box, eq_before, box, y_in (fader, 0.1));
	drain ();
	ProcessorEntry* eq_row = row (box, before[0]);
	ASSERT_TRUE (eq_row);
	EXPECT_EQ (eq_row->position (), ProcessorEntry::PreFader);
	ProcessorList const order = bus->processors ();
	auto at = [&] (std::shared_ptr<Processor> p) { return std::distance (order.begin (), std::find (order.begin (), order.end (), p)); };
	EXPECT_LT (at (before[0]), at (fader_amp));
	EXPECT_GT (at (before[1]), at (fader_amp));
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

/* A parameter-copy drop (the link action, over the middle of a plug-in of
 * the same kind): the destination takes the source's settings and keeps its
 * place, its ID and its instances; nothing is added or removed. A console
 * section keeps its own name too. */
TEST_F (ProcessorBoxTest, AParameterCopyDropTakesTheSettingsOnly)
{
	std::shared_ptr<Route> a = input_bus ("A");
	std::shared_ptr<Route> b = input_bus ("B");
	ProcessorBox& box_a = box_for (a);
	ProcessorBox& box_b = box_for (b);
	ASSERT_FALSE (box_a.use_plugins (SelectedPlugins { load (LV2, eq_uri) }));
	ASSERT_FALSE (box_b.use_plugins (SelectedPlugins { load (LV2, eq_uri), load (LV2, geq_uri) }));
	std::shared_ptr<PluginInsert> src = inserts (a).at (0);
	std::shared_ptr<PluginInsert> dst = inserts (b).at (0);
	uint32_t const gain_port = port (src->plugin (), "b2_gain");
	src->plugin_control (gain_port)->set_value (7.5, ZELT::Controllable::NoGroup);
	ZELT::ID const dst_id = dst->id ();
	std::string const before = uris (inserts (b));
	laid_out (box_a);
	laid_out (box_b);

	/* through the drop handler, as the list hands it over */
	ProcessorEntry* src_row = row (box_a, src);
	ProcessorEntry* dst_row = row (box_b, dst);
	ASSERT_TRUE (src_row && dst_row && dst_row->can_copy_state (src_row));
	GdkDragContext* c = gdk_drag_context_new ();
	c->action = GDK_ACTION_LINK;
	c->suggested_action = GDK_ACTION_LINK;
	Glib::RefPtr<Gdk::DragContext> link = Glib::wrap (c);
	box_a.display ().drag_begin (Glib::RefPtr<Gdk::DragContext> (), src_row);
	box_b.object_drop (&box_a.display (), dst_row, link);
	box_a.display ().drag_end (Glib::RefPtr<Gdk::DragContext> (), src_row);
	drain ();
	EXPECT_EQ (uris (inserts (b)), before) << "nothing added or removed";
	EXPECT_EQ (inserts (b).at (0), dst) << "the same insert, in its place";
	EXPECT_EQ (dst->id (), dst_id);
	EXPECT_NE (dst->id (), src->id ());
	EXPECT_DOUBLE_EQ (dst->plugin_control (gain_port)->get_value (), 7.5);
	EXPECT_EQ (inserts (a).size (), 1u) << "the source stays";

	/* a console section: its name and its ID stay, the settings come */
	auto section = [] (std::shared_ptr<Route> const& r, Processor::ChannelStripType t) {
		for (auto const& p : r->processors ()) {
			std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (p);
			if (pi && pi->channel_strip_type () == t) {
				return pi;
			}
		}
		return std::shared_ptr<PluginInsert> ();
	};
	std::shared_ptr<PluginInsert> eq_a = section (a, Processor::Equalizer);
	std::shared_ptr<PluginInsert> eq_b = section (b, Processor::Equalizer);
	ASSERT_TRUE (eq_a && eq_b) << "the buses' console EQs";
	eq_a->set_name ("EQ of A");
	std::string const name_b = eq_b->name ();
	ZELT::ID const id_b = eq_b->id ();
	uint32_t const count_b = eq_b->get_count ();
	uint32_t p = 0;
	while (p < eq_a->plugin ()->parameter_count () && !(eq_a->plugin ()->parameter_is_control (p) && eq_a->plugin ()->parameter_is_input (p) && eq_a->plugin_control (p))) {
		++p;
	}
	ASSERT_LT (p, eq_a->plugin ()->parameter_count ());
	std::shared_ptr<AutomationControl> ca = eq_a->plugin_control (p);
	double const v = ca->get_value () == ca->upper () ? ca->lower () : ca->upper ();
	ca->set_value (v, ZELT::Controllable::NoGroup);
	ProcessorBox::copy_plugin_state (eq_a, eq_b);
	EXPECT_EQ (eq_b->name (), name_b) << "a console section keeps its name";
	EXPECT_EQ (eq_b->id (), id_b);
	EXPECT_EQ (eq_b->get_count (), count_b);
	EXPECT_DOUBLE_EQ (eq_b->plugin_control (p)->get_value (), v);
	EXPECT_EQ (section (b, Processor::Equalizer), eq_b);
}

/* A return's row carries its level as an inline control named "Return". */
TEST_F (ProcessorBoxTest, AReturnsRowHasItsLevelAsAnInlineControl)
{
	std::shared_ptr<Route> bus = input_bus ("Bus");
	ProcessorBox& box = box_for (bus);
	std::shared_ptr<Return> ret (new Return (*_session, false));
	ASSERT_EQ (bus->add_processor_by_index (ret, -1, nullptr, true), 0);
	drain ();
	ProcessorEntry* e = box.entry_of (ret);
	ASSERT_TRUE (e);
	ASSERT_EQ (e->controls ().size (), 1u);
	EXPECT_EQ (e->controls ().front ()->name (), "Return");
	EXPECT_EQ (e->controls ().front ()->control (), std::static_pointer_cast<AutomationControl> (ret->gain_control ()));
}

/* Which rows take another's settings over the middle band: the same plug-in,
 * or two console sections of one family (one in every fourth identifier
 * from 9302 to 9379, such as the bus's and the master's EQ). */
TEST_F (ProcessorBoxTest, RowsTakeTheSettingsOfTheSamePluginOrTheSameSectionFamily)
{
	std::shared_ptr<Route> bus = input_bus ("Bus");
	ProcessorBox& box = box_for (bus);
	auto insert = [&] (PluginType t, std::string const& id, Processor::ChannelStripType strip) {
		std::shared_ptr<PluginInsert> pi (new PluginInsert (*_session, load (t, id)));
		pi->set_channelstrip (strip);
		return pi;
	};
	struct Side {
		PluginType type;
		char const* id;
		Processor::ChannelStripType strip;
	};
	struct Case {
		char const* what;
		Side to, from;
		bool takes;
	} const cases[] = {
		{ "the bus's EQ from the master's", { LADSPA, "9305", Processor::Equalizer }, { LADSPA, "9337", Processor::Equalizer }, true },
		{ "the master's EQ from the bus's", { LADSPA, "9337", Processor::Equalizer }, { LADSPA, "9305", Processor::Equalizer }, true },
		{ "one EQ from another of its kind", { LADSPA, "9305", Processor::Equalizer }, { LADSPA, "9305", Processor::Equalizer }, true },
		{ "input stages are no such section", { LADSPA, "9304", Processor::InputStage }, { LADSPA, "9336", Processor::InputStage }, false },
		{ "the family needs both to be sections", { LADSPA, "9305", Processor::Equalizer }, { LADSPA, "9337", Processor::NotChannelStrip }, false },
		{ "another section's family", { LADSPA, "9305", Processor::Equalizer }, { LADSPA, "9304", Processor::Compressor }, false },
		{ "outside the family's identifiers", { LADSPA, "9399", Processor::Equalizer }, { LADSPA, "9339", Processor::Equalizer }, false },
		{ "the same plug-in", { LV2, eq_uri.c_str (), Processor::NotChannelStrip }, { LV2, eq_uri.c_str (), Processor::NotChannelStrip }, true },
		{ "another plug-in", { LV2, eq_uri.c_str (), Processor::NotChannelStrip }, { LV2, geq_uri.c_str (), Processor::NotChannelStrip }, false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		std::unique_ptr<PluginInsertProcessorEntry> to (new PluginInsertProcessorEntry (&box, insert (c.to.type, c.to.id, c.to.strip), Wide));
		std::unique_ptr<PluginInsertProcessorEntry> from (new PluginInsertProcessorEntry (&box, insert (c.from.type, c.from.id, c.from.strip), Wide));
		EXPECT_EQ (to->can_copy_state (from.get ()), c.takes);
	}
}

/* A plug-in window's title: the route, the insert, its maker (a mail
 * address left out, a long one cut) and its format's short name; without a
 * route the insert comes first. */
TEST_F (ProcessorBoxTest, PluginWindowTitlesNameTheMakerAndFormat)
{
	std::shared_ptr<Route> bus = input_bus ("Titles");
	struct Case {
		char const* uri;
		bool with_route;
		char const* title;
	} const cases[] = {
		{ "urn:praxel:test:level-display", true, "Titles: Level Display (by Bench Works) [LV2]" },
		{ "urn:praxel:test:level-display", false, "Level Display (by Bench Works) [LV2]" },
		{ "urn:praxel:test:text-props", true, "Titles: Text Props (by The Long-Named Test Fixture Comp ...) [LV2]" },
		{ "urn:praxel:test:tone-synth", false, "Tone Synth (by ) [LV2]" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.title);
		std::shared_ptr<PluginInsert> pi (new PluginInsert (*_session, load (LV2, c.uri)));
		EXPECT_EQ (ProcessorBox::generate_processor_title (pi, c.with_route ? bus : std::shared_ptr<Route> ()), c.title);
	}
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

/* A pasted plug-in is configured for the route it lands on: the pin maps
 * drawn on the source stay with the source. */
TEST_F (ProcessorBoxTest, APastedPluginLeavesTheSourcesPinMapsBehind)
{
	std::shared_ptr<Route> a = input_bus ("A");
	std::shared_ptr<Route> b = input_bus ("B");
	ProcessorBox& box_a = box_for (a);
	ProcessorBox& box_b = box_for (b);
	ASSERT_FALSE (box_a.use_plugins (SelectedPlugins { load (LV2, eq_uri) }));
	std::shared_ptr<PluginInsert> src = inserts (a).at (0);
	bool valid = false;
	ASSERT_EQ (src->input_map (0).get (DataType::AUDIO, 0, &valid), 0u);
	ASSERT_TRUE (valid) << "by itself the input pin hears the route's channel";
	/* the source's input pin disconnected by hand */
	ASSERT_TRUE (src->set_input_map (0, ChanMapping ()));
	src->input_map (0).get (DataType::AUDIO, 0, &valid);
	ASSERT_FALSE (valid);

	drain ();
	box_a.display ().select_all_rows ();
	box_a.processor_operation (ProcessorBox::OpCopy);
	box_b.paste_processors ();
	std::vector<std::shared_ptr<PluginInsert>> const pasted = inserts (b);
	ASSERT_EQ (pasted.size (), 1u);
	uint32_t const ch = pasted[0]->input_map (0).get (DataType::AUDIO, 0, &valid);
	EXPECT_TRUE (valid) << "the copy's pin hears its own route";
	EXPECT_EQ (ch, 0u);
	src->input_map (0).get (DataType::AUDIO, 0, &valid);
	EXPECT_FALSE (valid) << "the source keeps its own maps";
}

/* A paste goes before the first selected row; with none selected, where the
 * context menu's placeholder showed; with no placement, to the route's place
 * for new processors at the end. */
TEST_F (ProcessorBoxTest, APasteGoesBeforeTheSelectionOrAtThePlacement)
{
	std::shared_ptr<Route> a = input_bus ("A");
	std::shared_ptr<Route> b = input_bus ("B");
	ProcessorBox& box_a = box_for (a);
	ProcessorBox& box_b = box_for (b);
	ASSERT_FALSE (box_a.use_plugins (SelectedPlugins { load (LV2, eq_uri) }));
	drain ();
	box_a.display ().select_all_rows ();
	box_a.processor_operation (ProcessorBox::OpCopy);
	ASSERT_TRUE (_clipboard.clipboard);
	ASSERT_EQ (_clipboard.clipboard->children ().size (), 1u);

	enum Where { SelectedSecond, PlacedAtFirst, PlacedAtSecond, NoPlacement };
	struct Case {
		char const* what;
		Where where;
		std::string want;
	} const cases[] = {
		{ "the second row selected", SelectedSecond, geq_uri + " " + eq_uri + " " + peer_uri + " " },
		{ "nothing selected, placed above the first", PlacedAtFirst, eq_uri + " " + geq_uri + " " + peer_uri + " " },
		{ "nothing selected, placed above the second", PlacedAtSecond, geq_uri + " " + eq_uri + " " + peer_uri + " " },
		{ "nothing selected, no placement", NoPlacement, geq_uri + " " + peer_uri + " " + eq_uri + " " },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		for (std::shared_ptr<PluginInsert> const& p : inserts (b)) {
			ASSERT_EQ (b->remove_processor (p), 0);
		}
		box_b.set_placement (-1);
		ASSERT_FALSE (box_b.use_plugins (SelectedPlugins { load (LV2, geq_uri), load (LV2, peer_uri) }));
		drain ();
		std::vector<std::shared_ptr<PluginInsert>> const two = inserts (b);
		ASSERT_EQ (two.size (), 2u);
		std::vector<ProcessorEntry*> const shown = box_b.entries ();
		auto index_of = [&] (std::shared_ptr<PluginInsert> const& p) { return (int) (std::find (shown.begin (), shown.end (), box_b.entry_of (p)) - shown.begin ()); };
		box_b.processor_operation (ProcessorBox::OpDeselectAll);
		switch (c.where) {
		case SelectedSecond: {
			GdkEventButton ev = GdkEventButton ();
			ev.type = GDK_BUTTON_PRESS;
			ev.button = 1;
			box_b.display ().button_press (&ev, box_b.entry_of (two[1]));
			box_b.set_placement (index_of (two[0]));
			break;
		}
		case PlacedAtFirst:
			box_b.set_placement (index_of (two[0]));
			break;
		case PlacedAtSecond:
			box_b.set_placement (index_of (two[1]));
			break;
		case NoPlacement:
			break;
		}
		std::vector<std::shared_ptr<Processor>> selected;
		box_b.get_selected_processors (selected);
		ASSERT_EQ (selected.size (), c.where == SelectedSecond ? 1u : 0u);
		EXPECT_TRUE (box_b.processor_operation (ProcessorBox::OpPaste));
		EXPECT_EQ (uris (inserts (b)), c.want);
	}
}

/* What an operation answers its caller: a delete with nothing selected
 * reports that it did nothing (the editor then deletes its own selection),
 * every other operation reports handled, also with nothing selected; a
 * delete with a selected plug-in removes it and reports handled. */
TEST_F (ProcessorBoxTest, ADeleteWithNothingSelectedReportsItDidNothing)
{
	std::shared_ptr<Route> a = input_bus ("A");
	ProcessorBox& box = box_for (a);
	ASSERT_FALSE (box.use_plugins (SelectedPlugins { load (LV2, eq_uri) }));
	ASSERT_EQ (inserts (a).size (), 1u);
	drain ();
	struct Case {
		ProcessorBox::ProcessorOperation op;
		bool result;
	} const cases[] = {
		{ ProcessorBox::OpCut, true }, { ProcessorBox::OpCopy, true }, { ProcessorBox::OpPaste, true },
		{ ProcessorBox::OpDelete, false }, { ProcessorBox::OpSelectAll, true }, { ProcessorBox::OpDeselectAll, true },
		{ ProcessorBox::OpToggleActive, true }, { ProcessorBox::OpAB, true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE ((int) c.op);
		/* nothing selected before each (select all selects; paste may add) */
		box.processor_operation (ProcessorBox::OpDeselectAll);
		EXPECT_EQ (box.processor_operation (c.op), c.result);
	}
	/* the plug-ins are where they were (a paste of an empty clipboard adds none) */
	drain ();
	std::vector<std::shared_ptr<PluginInsert>> const left = inserts (a);
	ASSERT_EQ (left.size (), 1u);

	box.display ().select_all_rows ();
	EXPECT_TRUE (box.processor_operation (ProcessorBox::OpDelete));
	drain ();
	EXPECT_TRUE (inserts (a).empty ());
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
	std::vector<std::string> listed;
	run_selector (*_selector, {
		[&] () {
			_selector->search_entry ().set_text ("failing");
			listed = _selector->listed_names ();
			ASSERT_EQ (listed.size (), 1u);
			ASSERT_TRUE (_selector->select_plugin (listed[0]));
			_selector->btn_add_clicked ();
			_selector->insert_button ().clicked ();
		},
		[&] () {
			EXPECT_TRUE (_selector->get_visible ()) << "nothing to hand over: the dialog stays";
			_selector->response (Gtk::RESPONSE_CLOSE);
		},
	});
	ASSERT_EQ (listed.size (), 1u);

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
	/* (the row asks its processor, which asks its proxy through the GUI loop) */
	ASSERT_TRUE (run_until ([&] () { return wp->get (false) != nullptr; }));
	EXPECT_TRUE (run_until ([&] () { return wp->get (false)->get_mapped (); }));
	PluginUIWindow* w = dynamic_cast<PluginUIWindow*> (wp->get (false));
	ASSERT_TRUE (w);
	EXPECT_TRUE (w->is_generic ()) << "the peer has no GUI of its own";
	EXPECT_NE (w->title ().find ("Peer Bell EQ"), std::string::npos) << w->title ();
	EXPECT_EQ (wp->session_handle (), nullptr) << "an editor window takes no session through the window manager";
	/* again: the window goes */
	press_row (box, e, 1, 0, GDK_2BUTTON_PRESS);
	EXPECT_TRUE (run_until ([&] () { return !wp->get (false) || !wp->get (false)->get_visible (); }));
}

/* What a processor is asked to do with its editor window reaches the window
 * through its proxy, in the GUI loop: toggle, show (a window already shown
 * stays), hide. A console section has no window of its own and hears
 * nothing. */
TEST_F (ProcessorBoxTest, AProcessorsWindowRequestsReachItsEditorWindow)
{
	std::shared_ptr<Route> bus = input_bus ("Bus");
	ProcessorBox& box = box_for (bus);
	ASSERT_FALSE (box.use_plugins (SelectedPlugins { load (LV2, peer_uri) }));
	std::shared_ptr<PluginInsert> pi = inserts (bus).at (0);
	ProcessorWindowProxy* wp = window_proxy_of (pi);
	ASSERT_TRUE (wp);
	auto shown = [&] () { return wp->get (false) && wp->get (false)->get_mapped (); };
	struct Step {
		char const* what;
		ZELT::Signal<void ()>& request;
		bool shown;
	} const steps[] = {
		{ "toggled open", pi->ToggleUI, true },
		{ "toggled closed", pi->ToggleUI, false },
		{ "shown", pi->ShowUI, true },
		{ "shown again: it stays", pi->ShowUI, true },
		{ "hidden", pi->HideUI, false },
		{ "hidden again", pi->HideUI, false },
		{ "toggled open again", pi->ToggleUI, true },
	};
	for (Step const& st : steps) {
		SCOPED_TRACE (st.what);
		st.request (); /* EMIT SIGNAL */
		EXPECT_TRUE (run_until ([&] () { return shown () == st.shown; }));
		drain ();
		EXPECT_EQ (shown (), st.shown);
	}
	wp->get (false)->hide ();
	drain ();

	std::shared_ptr<PluginInsert> eq;
	for (auto const& p : bus->processors ()) {
		std::shared_ptr<PluginInsert> x = std::dynamic_pointer_cast<PluginInsert> (p);
		if (x && x->channel_strip_type () == Processor::Equalizer) {
			eq = x;
		}
	}
	ASSERT_TRUE (eq) << "the bus's console EQ";
	ProcessorWindowProxy* section = new ProcessorWindowProxy ("P-console-eq", &box, eq);
	eq->ToggleUI (); /* EMIT SIGNAL */
	eq->ShowUI ();   /* EMIT SIGNAL */
	drain ();
	EXPECT_EQ (section->get (false), nullptr) << "no window for a console section";
	delete section;
}

/* A plug-in window whose X window another program destroys (as when the GUI
 * in it dies and takes it along) goes, hidden, from its proxy: nothing of it
 * is left for the toolkit to style, so a change of the program's look (the
 * preferences reset the screen's resolution when they are built) finds no
 * dead window; a double click opens a new one. */
TEST_F (ProcessorBoxTest, APluginWindowDestroyedFromOutsideGoesAndANewOneOpens)
{
	std::shared_ptr<Route> bus = input_bus ("Bus");
	ProcessorBox& box = box_for (bus);
	ASSERT_FALSE (box.use_plugins (SelectedPlugins { load (LV2, "urn:praxel:test:sample-picker") }));
	std::shared_ptr<PluginInsert> pi = inserts (bus).at (0);
	ProcessorEntry* e = row (box, pi);
	ASSERT_TRUE (e);
	press_row (box, e, 1, 0, GDK_2BUTTON_PRESS);
	ProcessorWindowProxy* wp = ProcessorWindowProxy::find (pi);
	ASSERT_TRUE (wp);
	ASSERT_TRUE (run_until ([&] () { return wp->get (false) != nullptr; }));
	ASSERT_TRUE (run_until ([&] () { return wp->get (false)->get_mapped (); }));
	PluginUIWindow* w = dynamic_cast<PluginUIWindow*> (wp->get (false));
	ASSERT_TRUE (w);
	ASSERT_FALSE (w->is_generic ()) << "the picker's own GUI (a GTK one, in the program's own connection)";

	/* the toolkit's complaints from here on */
	static int complaints;
	complaints = 0;
	GLogFunc const count = [] (gchar const*, GLogLevelFlags, gchar const*, gpointer) { ++complaints; };
	std::vector<std::pair<char const*, guint>> handlers;
	for (char const* domain : { "Gdk", "Gtk", "GLib-GObject" }) {
		handlers.emplace_back (domain, g_log_set_handler (domain, GLogLevelFlags (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING), count, nullptr));
	}

	XOutside::destroy_window (w->get_window ()->gobj ());
	EXPECT_TRUE (run_until ([&] () { return !wp->get (false); })) << "the proxy lets the window go";
	EXPECT_FALSE (wp->visible ()) << "and keeps it closed in the saved state";
	int const at_destroy = complaints;

	/* the program's look changes (what building the preferences does) */
	GtkSettings* settings = gtk_settings_get_default ();
	gint dpi = 0;
	g_object_get (settings, "gtk-xft-dpi", &dpi, nullptr);
	gtk_settings_set_long_property (settings, "gtk-xft-dpi", dpi > 0 ? dpi + 1024 : 97 * 1024, "test");
	drain ();
	gtk_settings_set_long_property (settings, "gtk-xft-dpi", dpi, "test");
	drain ();
	EXPECT_EQ (complaints, at_destroy) << "nothing dead was styled";

	/* and the plug-in opens again */
	press_row (box, e, 1, 0, GDK_2BUTTON_PRESS);
	ASSERT_TRUE (run_until ([&] () { return wp->get (false) != nullptr; }));
	EXPECT_TRUE (run_until ([&] () { return wp->get (false)->get_mapped (); }));
	EXPECT_FALSE (dynamic_cast<PluginUIWindow*> (wp->get (false))->is_generic ());
	wp->get (false)->hide ();
	drain ();
	for (auto const& h : handlers) {
		g_log_remove_handler (h.first, h.second);
	}
}

/* A frozen track plays its render: none of its processors opens for editing (not
 * by a double click, not by the actions), until the track is thawed. */
TEST_F (ProcessorBoxTest, AFrozenTracksProcessorsCannotBeEdited)
{
	std::shared_ptr<AudioTrack> track = add_tracks (1).front ();
	ProcessorBox& box = box_for (track);
	ASSERT_FALSE (box.use_plugins (SelectedPlugins { load (LV2, peer_uri) }));
	std::shared_ptr<PluginInsert> pi = inserts (track).at (0);
	std::shared_ptr<Send> send (new Send (*_session, track->pannable (), track->mute_master ()));
	ASSERT_EQ (track->add_processor (send, PostFader), 0);
	laid_out (box);

	/* something to freeze: a short tone on the track */
	std::shared_ptr<Region> tone;
	ASSERT_NO_FATAL_FAILURE (add_tone_region (*track, tone));

	auto window_shown = [&] () {
		ProcessorWindowProxy* wp = ProcessorWindowProxy::find (pi);
		return wp && wp->get (false) && wp->get (false)->get_visible ();
	};
	auto menu_edit = [&] () {
		ProcessorEntry* e = row (box, pi);
		press_row (box, e);
		release_row (box, e);
		box.show_processor_menu (GDK_CURRENT_TIME);
		if (Gtk::Menu* m = box.processor_menu ()) {
			m->popdown ();
		}
		/* (the stand-in EQ has no editor of its own: its generic one) */
		return ProcessorBox::edit_generic_action->get_sensitive ();
	};

	struct Case {
		char const* state;
		bool editable;
	} const cases[] = { { "as it is", true }, { "frozen", false }, { "thawed", true } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.state);
		if (std::string (c.state) == "frozen") {
			ASSERT_EQ (track->apply_freeze (tone), 0);
			ASSERT_EQ (track->freeze_state (), Track::Frozen);
		} else if (std::string (c.state) == "thawed") {
			track->unfreeze ();
			ASSERT_EQ (track->freeze_state (), Track::UnFrozen);
		}
		EXPECT_EQ (box.processor_can_be_edited (pi), c.editable) << "the plug-in";
		EXPECT_EQ (box.processor_can_be_edited (send), c.editable) << "the send";
		EXPECT_EQ (menu_edit (), c.editable) << "\"Edit with generic controls...\" in the menu";
		ProcessorEntry* e = row (box, pi);
		ASSERT_TRUE (e);
		press_row (box, e, 1, 0, GDK_2BUTTON_PRESS);
		drain ();
		EXPECT_EQ (window_shown (), c.editable) << "a double click opens the editor only when it may";
		if (window_shown ()) {
			ProcessorWindowProxy::find (pi)->get (false)->hide ();
			drain ();
		}
		/* the same when the processors themselves ask for their windows */
		for (std::shared_ptr<Processor> p : { std::shared_ptr<Processor> (pi), std::shared_ptr<Processor> (send) }) {
			SCOPED_TRACE (p->name ());
			ProcessorWindowProxy* wp = ProcessorWindowProxy::find (p);
			ASSERT_TRUE (wp);
			for (ZELT::Signal<void ()>* request : { &p->ShowUI, &p->ToggleUI }) {
				(*request) (); /* EMIT SIGNAL */
				drain ();
				Gtk::Window* w = wp->get (false);
				EXPECT_EQ (c.editable, w && w->get_visible ()) << (request == &p->ShowUI ? "shown" : "toggled");
				if (w && w->get_visible ()) {
					w->hide ();
					drain ();
				}
			}
			if (!c.editable) {
				/* with no window kept from before the freeze: none is made,
				 * nor for one asked for directly, as a window reopened from
				 * the saved state is */
				wp->drop_window ();
				drain ();
				p->ShowUI (); /* EMIT SIGNAL */
				drain ();
				EXPECT_EQ (nullptr, wp->get (false));
				EXPECT_EQ (nullptr, wp->get (true));
			}
		}
	}
}

/* The context menu: its "New Plugin" item carries the selector's menu, and for
 * one selected plug-in its inline controls and presets; choosing a preset there
 * loads it, and a delete gesture removes the row's processor once the GUI idles. */
TEST_F (ProcessorBoxTest, ContextMenuOffersTheSelectedPluginsControlsAndPresets)
{
	std::shared_ptr<Route> bus = input_bus ("Bus");
	ProcessorBox& box = box_for (bus);
	ASSERT_FALSE (box.use_plugins (SelectedPlugins { load (LV2, eq_uri) }));
	std::shared_ptr<PluginInsert> pi = inserts (bus).at (0);
	std::shared_ptr<AutomationControl> gain = pi->plugin_control (port (pi->plugin (), "b2_gain"));
	gain->set_value (4.0, ZELT::Controllable::NoGroup);
	ASSERT_FALSE (pi->plugin ()->save_preset ("Bright").uri.empty ());
	gain->set_value (0.0, ZELT::Controllable::NoGroup);
	laid_out (box);

	ProcessorEntry* e = row (box, pi);
	press_row (box, e);
	box.show_processor_menu (GDK_CURRENT_TIME);
	Gtk::Menu* menu = box.processor_menu ();
	ASSERT_TRUE (menu);
	std::map<std::string, Gtk::MenuItem*> items;
	for (Gtk::Widget* w : menu->get_children ()) {
		if (Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (w)) {
			items[mi->get_name ()] = mi;
		}
	}
	ASSERT_TRUE (items["newplugin"] && items["newplugin"]->get_submenu ()) << "the selector's plug-in menu";
	ASSERT_TRUE (items["controls"] && items["controls"]->get_submenu ());
	ASSERT_TRUE (items["presets"] && items["presets"]->get_submenu ());
	EXPECT_FALSE (items["send_options"]->get_sensitive ()) << "a plug-in has no send options";
	EXPECT_TRUE (ProcessorBox::copy_action->get_sensitive ());
	EXPECT_FALSE (ProcessorBox::paste_action->get_sensitive ()) << "nothing on the clipboard";

	/* one check item per inline control: toggling it shows that control in the row */
	std::vector<Gtk::Widget*> const controls = items["controls"]->get_submenu ()->get_children ();
	Gtk::CheckMenuItem* first_control = nullptr;
	for (Gtk::Widget* w : controls) {
		if ((first_control = dynamic_cast<Gtk::CheckMenuItem*> (w))) {
			break;
		}
	}
	ASSERT_TRUE (first_control);
	ASSERT_FALSE (e->controls ().empty ());
	EXPECT_FALSE (e->controls ().front ()->visible ());
	first_control->set_active (true);
	EXPECT_TRUE (e->controls ().front ()->visible ());

	/* the presets: "Bright" is there, choosing it loads it */
	Gtk::CheckMenuItem* bright = nullptr;
	for (Gtk::Widget* w : items["presets"]->get_submenu ()->get_children ()) {
		Gtk::CheckMenuItem* ci = dynamic_cast<Gtk::CheckMenuItem*> (w);
		if (ci && ci->get_label () == "Bright") {
			bright = ci;
		}
	}
	ASSERT_TRUE (bright);
	EXPECT_FALSE (bright->get_active ()) << "not the current preset";
	bright->set_active (true);
	EXPECT_NEAR (gain->get_value (), 4.0, 1e-4);
	menu->popdown ();
	drain ();

	/* the delete gesture (the keyboard's delete modifier on a release) removes it later */
	Zedor2ezu::Keyboard::set_delete_button (3);
	Zedor2ezu::Keyboard::set_delete_modifier (GDK_SHIFT_MASK);
	GdkEventButton ev = {};
	ev.type = GDK_BUTTON_RELEASE;
	ev.button = 3;
	ev.state = GDK_SHIFT_MASK;
	e = row (box, pi);
	box.display ().button_release (&ev, e);
	EXPECT_EQ (inserts (bus).size (), 1u) << "not during the release";
	EXPECT_TRUE (run_until ([&] () { return inserts (bus).empty (); }));
}

/* "New External Send": a send with the master's output count is made and
 * its outputs' routing window opens; the send goes in at the placement only
 * once that window is accepted (closing it counts as accepting), never when
 * it is cancelled, and the window goes either way. Its row opens the send's
 * window. */
TEST_F (ProcessorBoxTest, NewExternalSendOpensItsRoutingAndItsWindow)
{
	std::shared_ptr<Route> bus = input_bus ("Bus");
	ProcessorBox& box = box_for (bus);
	auto sends = [&] () {
		std::vector<std::shared_ptr<Send>> v;
		for (auto const& p : bus->processors ()) {
			if (std::shared_ptr<Send> s = std::dynamic_pointer_cast<Send> (p)) {
				if (!std::dynamic_pointer_cast<InternalSend> (s) && s->display_to_user ()) {
					v.push_back (s);
				}
			}
		}
		return v;
	};
	struct Case {
		char const* what;
		PortMatrix::Result result;
		size_t sends_after;
	} const cases[] = {
		{ "cancelled", PortMatrix::Cancelled, 0 },
		{ "accepted", PortMatrix::Accepted, 1 },
	};
	std::shared_ptr<Send> send;
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		box.choose_send ();
		EXPECT_TRUE (sends ().empty ()) << "nothing goes in while the window is open";
		send = std::dynamic_pointer_cast<Send> (box.processor_being_created ());
		ASSERT_TRUE (send);
		EXPECT_EQ (send->output ()->n_ports ().n_audio (), _session->master_out ()->n_outputs ().n_audio ());
		ASSERT_TRUE (box.send_routing_window ());
		EXPECT_EQ (box.send_routing_window ()->io (), send->output ());
		box.send_routing_window ()->selector ().Finished (c.result);
		EXPECT_FALSE (box.processor_being_created ());
		EXPECT_EQ (sends ().size (), c.sends_after);
		EXPECT_TRUE (run_until ([&] () { return box.send_routing_window () == nullptr; })) << "the window goes";
	}
	ASSERT_EQ (sends ().size (), 1u);
	EXPECT_EQ (sends ().front (), send);

	/* a second command while a window is open lets the first send go */
	box.choose_send ();
	std::weak_ptr<Processor> first = box.processor_being_created ();
	box.choose_send ();
	EXPECT_TRUE (first.expired ()) << "only the new send is kept";
	box.send_routing_window ()->selector ().Finished (PortMatrix::Cancelled);
	EXPECT_TRUE (run_until ([&] () { return box.send_routing_window () == nullptr; }));
	EXPECT_EQ (sends ().size (), 1u);

	ProcessorEntry* e = row (box, send);
	ASSERT_TRUE (e);
	EXPECT_EQ (e->name (Wide).substr (0, 1), ">");
	EXPECT_TRUE (e->is_selectable ());
	press_row (box, e, 1, 0, GDK_2BUTTON_PRESS);
	ProcessorWindowProxy* wp = ProcessorWindowProxy::find (send);
	ASSERT_TRUE (wp);
	ASSERT_TRUE (run_until ([&] () { return wp->get (false) != nullptr; }));
	EXPECT_EQ (wp->get (false)->get_title (), "Send: " + send->name ());
	EXPECT_TRUE (run_until ([&] () { return wp->get (false)->get_mapped (); }));
	EXPECT_EQ (wp->session_handle (), nullptr) << "a send's window takes no session through the window manager";
}

/* The routing icons: a replicated mono EQ on a stereo bus wires each channel
 * straight to its instance, which needs no drawing; once both instances hear the
 * left channel the row draws its input wiring, and the last row's bottom icon is
 * the taller terminal one. */
TEST_F (ProcessorBoxTest, RoutingIconsShowWhatIsNotStraightThrough)
{
	std::shared_ptr<Route> bus = add_bus ("Stereo", 2);
	ProcessorBox& box = box_for (bus);
	ASSERT_FALSE (box.use_plugins (SelectedPlugins { load (LV2, eq_uri) }));
	std::shared_ptr<PluginInsert> pi = inserts (bus).at (0);
	ASSERT_EQ (pi->get_count (), 2u);
	laid_out (box);
	ProcessorEntry* e = row (box, pi);
	ASSERT_TRUE (e);
	EXPECT_TRUE (e->input_routing_icon ().in_identity ());
	EXPECT_FALSE (e->input_routing_icon ().get_visible ());
	EXPECT_EQ (e->input_icon ().ports ().n_audio (), 2u) << "two instances: two input pins";
	ProcessorEntry* last = box.entries ().back ();
	EXPECT_TRUE (last->output_routing_icon ().terminal ());
	int rw = 0, rh = 0;
	last->output_routing_icon ().get_size_request (rw, rh);
	EXPECT_EQ (rh, 12) << "8 + 4 pixels at scale 1";

	ChanMapping both_left;
	both_left.set (DataType::AUDIO, 0, 0);
	ASSERT_TRUE (pi->set_input_map (1, both_left));
	EXPECT_TRUE (run_until ([&] () { ProcessorEntry* r = box.entry_of (pi); return r && r->input_routing_icon ().get_visible (); }));
	e = box.entry_of (pi);
	EXPECT_FALSE (e->input_routing_icon ().in_identity ());
	EXPECT_TRUE (e->input_icon ().get_visible ()) << "the pins under the wiring";
}

/* Whatever the insert announces of its streams (a new I/O configuration,
 * new pin maps, a changed configuration request), the box works its routing
 * icons out anew. */
TEST_F (ProcessorBoxTest, RoutingIconsFollowEachChangeOfAnInsertsStreams)
{
	std::shared_ptr<Route> bus = add_bus ("Stereo", 2);
	ProcessorBox& box = box_for (bus);
	ASSERT_FALSE (box.use_plugins (SelectedPlugins { load (LV2, eq_uri) }));
	std::shared_ptr<PluginInsert> pi = inserts (bus).at (0);
	laid_out (box);
	struct Case {
		char const* signal;
		std::function<void ()> emit;
	} const cases[] = {
		{ "PluginIoReConfigure", [&] { pi->PluginIoReConfigure (); } },
		{ "PluginMapChanged", [&] { pi->PluginMapChanged (); } },
		{ "PluginConfigChanged", [&] { pi->PluginConfigChanged (); } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.signal);
		box.setup_routing_feeds ();
		ProcessorEntry* e = row (box, pi);
		ASSERT_TRUE (e);
		bool const worked_out = e->input_routing_icon ().get_visible ();
		/* left as it is not */
		e->input_routing_icon ().set_visible (!worked_out);
		c.emit ();
		drain ();
		e = box.entry_of (pi);
		ASSERT_TRUE (e);
		EXPECT_EQ (e->input_routing_icon ().get_visible (), worked_out) << "the icons were not worked out again";
	}
}

/* The rows of processors are named in the GUI options' "small font". */
TEST_F (ProcessorBoxTest, RowNamesAreWrittenInTheSmallFont)
{
	std::string const was = UIConfiguration::instance ().get_small_font_name ();
	auto set_small = [] (std::string const& font) {
		XMLNode canvas ("Canvas");
		XMLNode* o = canvas.add_child ("Option");
		o->set_property ("name", "small font");
		o->set_property ("value", font);
		UIConfiguration::instance ().set_variables (canvas);
	};
	set_small ("Sans 31");
	struct Restore {
		std::function<void ()> f;
		~Restore () { f (); }
	} const restore { [&] { set_small (was); } };
	std::shared_ptr<Route> a = input_bus ("A");
	ProcessorBox& box = box_for (a);
	std::shared_ptr<PluginInsert> pi = add (a, geq_uri);
	laid_out (box);
	ProcessorEntry* e = row (box, pi);
	ASSERT_TRUE (e);
	Glib::RefPtr<Pango::Layout> l = Pango::Layout::create (e->button ().get_pango_context ());
	l->set_font_description (UIConfiguration::instance ().get_small_font ());
	l->set_text ("0");
	int w = 0, h = 0;
	l->get_pixel_size (w, h);
	ASSERT_GT (h, 30) << "the font asked for";
	EXPECT_EQ (e->button ().char_pixel_height (), h);
}

/* An audio plug-in on a MIDI track hands the track's MIDI on untouched: its
 * row shows a MIDI pin on its input fed by the first MIDI channel, beside
 * the plug-in's own audio pin, and the MIDI leaving it on its output; with
 * every channel straight to its pin there is no wiring to draw. */
TEST_F (ProcessorBoxTest, AnAudioPluginOnAMidiTrackShowsTheMidiPassingThrough)
{
	MidiTrackList ml = _session->new_midi_track (ChanCount (DataType::MIDI, 1), ChanCount (DataType::AUDIO, 2), false, PluginInfoPtr (), nullptr,
	                                             nullptr, 1, "Keys", PresentationInfo::max_order, Normal, false, false);
	ASSERT_EQ (ml.size (), 1u);
	std::shared_ptr<MidiTrack> mt = ml.front ();
	ProcessorBox& box = box_for (mt);
	ASSERT_FALSE (box.use_plugins (SelectedPlugins { load (LV2, eq_uri) }));
	std::shared_ptr<PluginInsert> pi = inserts (mt).at (0);
	ASSERT_EQ (pi->natural_input_streams (), ChanCount (DataType::AUDIO, 1)) << "a mono EQ: no MIDI pins";
	ASSERT_EQ (pi->input_streams ().n_midi (), 1u);
	ASSERT_EQ (pi->output_streams ().n_midi (), 1u) << "the MIDI goes on past it";
	laid_out (box);
	ProcessorEntry* e = row (box, pi);
	ASSERT_TRUE (e);
	ChanCount sinks (DataType::AUDIO, 1);
	sinks.set (DataType::MIDI, 1);
	EXPECT_EQ (e->input_icon ().ports (), sinks) << "the plug-in's audio pin and the MIDI passing by";
	EXPECT_EQ (e->output_icon ().ports ().n_midi (), 1u);
	/* every channel straight to its pin: no wiring drawn (the MIDI is not
	 * shown going nowhere) */
	EXPECT_TRUE (e->input_routing_icon ().in_identity ());
	EXPECT_FALSE (e->input_routing_icon ().get_visible ());

	/* an audio track's EQ: no MIDI anywhere */
	std::shared_ptr<Route> bus = add_bus ("Mono", 1);
	ProcessorBox& audio = box_for (bus);
	ASSERT_FALSE (audio.use_plugins (SelectedPlugins { load (LV2, eq_uri) }));
	laid_out (audio);
	ProcessorEntry* a = row (audio, inserts (bus).at (0));
	ASSERT_TRUE (a);
	EXPECT_EQ (a->input_icon ().ports ().n_midi (), 0u);
}

/* A row's label and tooltip say what it is: an aux send panning on its own
 * is marked "^" and every panning send's tooltip says whether its panner is
 * the route's; a replicated plug-in is marked "*" and says how often; a
 * plug-in with an inline display says how to toggle it. */
TEST_F (ProcessorBoxTest, RowLabelsAndTooltipsSayWhatTheRowIs)
{
	std::shared_ptr<Route> bus = add_bus ("Stereo", 2);
	std::shared_ptr<Route> fx = add_bus ("FX", 2);
	ProcessorBox& box = box_for (bus);
	ASSERT_FALSE (box.use_plugins (SelectedPlugins { load (LV2, eq_uri), load (LV2, "urn:praxel:test:level-display") }));
	box.choose_aux (fx);
	std::shared_ptr<InternalSend> aux = bus->internal_send_for (fx);
	ASSERT_TRUE (aux && aux->has_panner ()) << "a stereo bus's aux send pans";
	std::shared_ptr<PluginInsert> eq = inserts (bus).at (0);
	std::shared_ptr<PluginInsert> display = inserts (bus).at (1);
	ASSERT_EQ (eq->get_count (), 2u) << "a mono EQ on a stereo bus runs twice";
	laid_out (box);
	auto tip = [&] (std::shared_ptr<Processor> const& p) {
		ProcessorEntry* e = row (box, p);
		return e ? std::string (e->button ().get_tooltip_markup ()) : std::string ();
	};
	auto has = [] (std::string const& text, std::string const& part) { return text.find (part) != std::string::npos; };

	std::string const dn = aux->display_name ();
	struct Case {
		bool linked;
		std::string wide, narrow, pan;
	} const cases[] = {
		{ false, "^ " + dn, "^" + ZELT::short_version (dn, 5), "\n(Send has independent panner)" },
		{ true, dn, ZELT::short_version (dn, 5), "\n(Send panner is linked)" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.linked ? "linked" : "independent");
		aux->set_panner_linked_to_route (c.linked);
		box.redisplay_processors ();
		ProcessorEntry* e = row (box, aux);
		ASSERT_TRUE (e);
		EXPECT_EQ (e->name (Wide), c.wide);
		EXPECT_EQ (e->name (Narrow), c.narrow);
		std::string const t = tip (aux);
		EXPECT_TRUE (t.size () >= c.pan.size () && t.compare (t.size () - c.pan.size (), std::string::npos, c.pan) == 0) << t;
		EXPECT_EQ (e->button ().get_text (), c.wide) << "the button shows it";
	}

	ProcessorEntry* e = row (box, eq);
	ASSERT_TRUE (e);
	EXPECT_EQ (e->name (Wide), "* " + eq->display_name ());
	EXPECT_TRUE (has (tip (eq), "\nThis plugin has been replicated 2 times.")) << tip (eq);
	EXPECT_FALSE (has (tip (eq), "inline-display"));
	std::string const toggle = "\n" + Zedor2ezu::Keyboard::tertiary_modifier_name () + "+double-click to toggle inline-display";
	EXPECT_TRUE (has (tip (display), toggle)) << tip (display);
}

/* A row's inline controls are made only when first shown: a slider over
 * the parameter's interface range for a continuous parameter, a switch
 * with an LED for an on/off one. The slider and the parameter follow each
 * other; a drag on the slider touches the parameter (so Touch and Latch
 * can write it); while its automation plays the control is insensitive;
 * its tooltip reads the name and the value's text. */
TEST_F (ProcessorBoxTest, InlineControlsAreMadeWhenShownAndTouchTheirParameter)
{
	std::shared_ptr<Route> bus = input_bus ("Inline");
	ProcessorBox& box = box_for (bus);
	ASSERT_FALSE (box.use_plugins (SelectedPlugins { load (LV2, eq_uri) }));
	std::shared_ptr<PluginInsert> pi = inserts (bus).at (0);
	laid_out (box);
	ProcessorEntry* e = row (box, pi);
	ASSERT_TRUE (e && !e->controls ().empty ());
	auto control_named = [&] (std::string const& n) -> ProcessorEntry::Control* {
		for (ProcessorEntry::Control* c : e->controls ()) {
			if (c->name () == n) {
				return c;
			}
		}
		ADD_FAILURE () << "no control " << n;
		return nullptr;
	};
	for (ProcessorEntry::Control* c : e->controls ()) {
		EXPECT_FALSE (c->ui_built ()) << c->name () << ": nothing made before it is shown";
		EXPECT_FALSE (c->slider () || c->button ()) << c->name ();
		EXPECT_FALSE (c->visible ()) << c->name ();
	}

	/* a slider */
	ProcessorEntry::Control* freq = control_named ("Band 1 Frequency");
	ASSERT_TRUE (freq);
	std::shared_ptr<AutomationControl> fc = freq->control ();
	e->toggle_control_visibility (freq);
	ASSERT_TRUE (freq->visible () && freq->ui_built () && freq->slider ());
	EXPECT_FALSE (freq->button ());
	ASSERT_TRUE (run_until ([&] () { return freq->slider ()->get_mapped (); }));
	ParameterDescriptor const& d = fc->desc ();
	Gtk::Adjustment& adj = freq->adjustment ();
	EXPECT_NEAR (fc->internal_to_interface (d.lower, true), adj.get_lower (), 1e-6);
	EXPECT_NEAR (fc->internal_to_interface (d.upper, true), adj.get_upper (), 1e-6);
	EXPECT_NEAR (std::fabs (fc->internal_to_interface (d.lower + d.smallstep, true) - fc->internal_to_interface (d.lower, true)), adj.get_step_increment (), 1e-6);
	adj.set_value (fc->internal_to_interface (2000.0, true));
	EXPECT_NEAR (2000.0, fc->get_value (), 1.0) << "the slider writes the parameter";
	EXPECT_EQ ("Band 1 Frequency: " + format_control_value (d, fc->get_value ()), freq->tooltip_text ());
	fc->set_value (500.0, ZELT::Controllable::NoGroup);
	EXPECT_TRUE (run_until ([&] () { return std::fabs (adj.get_value () - fc->internal_to_interface (500.0, true)) < 1e-6; })) << "and follows it";

	/* a drag is a touch, from the press to the release */
	EXPECT_FALSE (fc->touching ());
	press (*freq->slider (), 1);
	EXPECT_TRUE (fc->touching ());
	release (*freq->slider (), 1);
	EXPECT_FALSE (fc->touching ());

	/* not the user's to move while the automation plays */
	const struct {
		AutoState state;
		bool sensitive;
	} states[] = { { Play, false }, { Off, true }, { Touch, true }, { Play, false }, { Latch, true } };
	for (auto const& st : states) {
		fc->set_automation_state (st.state);
		EXPECT_TRUE (run_until ([&] () { return freq->slider ()->is_sensitive () == st.sensitive; })) << st.state;
	}
	fc->set_automation_state (Off);

	/* a switch: a click or a click on its LED flips the parameter */
	ProcessorEntry::Control* band = control_named ("Band 1");
	ASSERT_TRUE (band);
	std::shared_ptr<AutomationControl> bc = band->control ();
	band->set_visible (true);
	ASSERT_TRUE (band->button ());
	EXPECT_FALSE (band->slider ());
	ASSERT_TRUE (run_until ([&] () { return band->button ()->get_mapped (); }));
	const double was = bc->get_value ();
	EXPECT_EQ (was > 0.5, band->button ()->get_active ());
	click (*band->button (), 1);
	EXPECT_EQ (was > 0.5 ? 0.0 : 1.0, bc->get_value ());
	EXPECT_EQ (bc->get_value () > 0.5, band->button ()->get_active ());
	Gdk::Rectangle const led = band->button ()->led_rect ();
	press (*band->button (), 1, 0, led.get_x () + led.get_width () / 2, led.get_y () + led.get_height () / 2);
	release (*band->button (), 1, 0, led.get_x () + led.get_width () / 2, led.get_y () + led.get_height () / 2);
	EXPECT_EQ (was, bc->get_value ()) << "the LED flips it back";
	EXPECT_EQ (std::string ("Band 1: ") + format_control_value (bc->desc (), bc->get_value ()), band->tooltip_text ());
}

/* Which inline controls show is kept in the row's GUI state, the controls
 * first and then the inline display; a row rebuilt shows exactly what was
 * saved, a control with nothing saved shows when its parameter is meant
 * to be shown inline, and the delete gesture on a control hides it and
 * saves that. */
TEST_F (ProcessorBoxTest, InlineControlsAreShownAsSaved)
{
	std::shared_ptr<Route> bus = input_bus ("Saved");
	ProcessorBox& box = box_for (bus);
	box.set_parent_state_id ("strip saved-test");
	ASSERT_FALSE (box.use_plugins (SelectedPlugins { load (LV2, eq_uri) }));
	std::shared_ptr<PluginInsert> pi = inserts (bus).at (0);
	laid_out (box);
	ProcessorEntry* e = row (box, pi);
	ASSERT_TRUE (e && e->controls ().size () >= 3);
	std::vector<ProcessorEntry::Control*> const cs (e->controls ().begin (), e->controls ().end ());

	/* saved: the second shown, the first hidden; nothing saved for the third,
	 * whose parameter asks to be shown inline */
	cs[2]->control ()->set_flag (ZELT::Controllable::InlineControl);
	XMLNode node ("Object");
	XMLNode* first = node.add_child ("Object");
	first->set_property ("id", cs[0]->state_id ());
	first->set_property ("visible", "0");
	XMLNode* second = node.add_child ("Object");
	second->set_property ("id", cs[1]->state_id ());
	second->set_property ("visible", "1");
	e->set_control_state (&node);
	EXPECT_FALSE (cs[0]->visible ());
	EXPECT_TRUE (cs[1]->visible ());
	EXPECT_TRUE (cs[2]->visible ()) << "the parameter's own wish";
	for (size_t i = 3; i < cs.size (); ++i) {
		EXPECT_FALSE (cs[i]->visible ()) << cs[i]->name ();
		EXPECT_FALSE (cs[i]->ui_built ()) << cs[i]->name ();
	}
	cs[2]->control ()->clear_flag (ZELT::Controllable::InlineControl);

	XMLNode out ("Object");
	e->add_control_state (&out);
	ASSERT_EQ (cs.size (), out.children ().size ());
	size_t i = 0;
	for (XMLNode const* n : out.children ()) {
		std::string id;
		bool visible = false;
		EXPECT_TRUE (n->get_property ("id", id) && n->get_property ("visible", visible));
		EXPECT_EQ (cs[i]->state_id (), id);
		EXPECT_EQ (cs[i]->visible (), visible) << id;
		++i;
	}

	/* the delete gesture takes the shown control out, and the box keeps that */
	Zedor2ezu::Keyboard::set_delete_button (3);
	Zedor2ezu::Keyboard::set_delete_modifier (GDK_SHIFT_MASK);
	ASSERT_TRUE (run_until ([&] () { return cs[1]->slider () && cs[1]->slider ()->get_mapped (); }));
	std::string const hidden_id = cs[1]->state_id ();
	EXPECT_TRUE (release (*cs[1]->slider (), 3, GDK_SHIFT_MASK));
	/* the box rebuilt its rows from what it saved */
	ASSERT_TRUE (run_until ([&] () {
		ProcessorEntry* r = box.entry_of (pi);
		if (!r) {
			return false;
		}
		for (ProcessorEntry::Control* c : r->controls ()) {
			if (c->state_id () == hidden_id) {
				return !c->visible ();
			}
		}
		return false;
	}));
	XMLNode* kept = box.entry_gui_object_state (box.entry_of (pi));
	ASSERT_TRUE (kept);
	XMLNode const* k = GUIObjectState::get_node (kept, hidden_id);
	ASSERT_TRUE (k);
	bool visible = true;
	EXPECT_TRUE (k->get_property ("visible", visible) && !visible);
}

/* A plug-in that draws a picture of itself shows it in its row, redrawn when the
 * plug-in asks (here: its gain moved); the tertiary-modified double click hides
 * and shows it, as does the row's "Inline Display" menu item. The display is
 * the row's width, rounded, with a tooltip, and takes double clicks as the
 * row's name does. */
TEST_F (ProcessorBoxTest, InlineDisplayShowsThePluginsPicture)
{
	std::string const display_uri = "urn:praxel:test:level-display";
	std::shared_ptr<Route> bus = input_bus ("Bus");
	ProcessorBox& box = box_for (bus);
	ASSERT_FALSE (box.use_plugins (SelectedPlugins { load (LV2, display_uri) }));
	std::shared_ptr<PluginInsert> pi = inserts (bus).at (0);
	ASSERT_TRUE (pi->plugin ()->has_inline_display ());
	laid_out (box);
	ProcessorEntry* e = row (box, pi);
	ASSERT_TRUE (e && e->inline_display ());
	PluginDisplay* d = e->inline_display ();
	ASSERT_TRUE (run_until ([&] () { return d->get_mapped () && d->current_height () == 20 && d->get_allocation ().get_height () == 20; }, 5000));

	/* the share of the bar that is lit: green pixels in the middle row */
	auto lit = [&] () { return lit_share (*d); };
	EXPECT_NEAR (lit (), 0.5, 0.02) << "0 dB: the middle of -24..+24";
	pi->plugin_control (port (pi->plugin (), "gain"))->set_value (12.0, ZELT::Controllable::NoGroup);
	EXPECT_TRUE (run_until ([&] () { return std::fabs (lit () - 0.75) < 0.02; }, 5000)) << lit ();

	/* the gesture and the menu item both toggle it */
	press_row (box, e, 1, Zedor2ezu::Keyboard::TertiaryModifier, GDK_2BUTTON_PRESS);
	EXPECT_FALSE (d->get_visible ());
	press_row (box, e, 1, Zedor2ezu::Keyboard::TertiaryModifier, GDK_2BUTTON_PRESS);
	EXPECT_TRUE (d->get_visible ());
	Gtk::Menu* m = e->build_controls_menu ();
	ASSERT_TRUE (m);
	std::vector<Gtk::Widget*> const menu_items = m->get_children ();
	ASSERT_FALSE (menu_items.empty ());
	Gtk::CheckMenuItem* item = dynamic_cast<Gtk::CheckMenuItem*> (menu_items.front ());
	ASSERT_TRUE (item);
	EXPECT_EQ (item->get_label (), "Inline Display");
	EXPECT_TRUE (item->get_active ());
	item->set_active (false);
	EXPECT_FALSE (d->get_visible ());
	delete m;

	/* in the row the display is as narrow as the row, framed by rounded
	 * corners, and tells what a double click on it does */
	item = nullptr;
	e->toggle_inline_display_visibility ();
	ASSERT_TRUE (run_until ([&] () { return d->get_mapped (); }));
	EXPECT_EQ (d->size_request ().width, 56);
	EXPECT_EQ (d->size_request ().height, 20);
	EXPECT_EQ (d->get_tooltip_markup (), "<b>" + e->name (Wide) + "</b>\nDouble-click to show generic GUI.\n" + Zedor2ezu::Keyboard::tertiary_modifier_name ()
	                                             + "+double-click to toggle inline-display")
	        << "no GUI of its own: the generic one only";
	Pixels const framed = grab (*d);
	ASSERT_GT (framed.width, 4);
	EXPECT_NE (framed.at (0, 0), framed.at (framed.width / 2, 0)) << "the corner lies outside the rounded frame";

	/* double clicks on the display itself: the tertiary modifier hides it,
	 * the secondary opens the generic editor */
	auto dbl = [&] (guint state) {
		GdkEventButton ev = {};
		ev.type = GDK_2BUTTON_PRESS;
		ev.window = d->get_window ()->gobj ();
		ev.button = 1;
		ev.state = state;
		ev.x = d->get_allocation ().get_x () + 10;
		ev.y = d->get_allocation ().get_y () + 5;
		return (bool) gtk_widget_event (GTK_WIDGET (d->gobj ()), (GdkEvent*) &ev);
	};
	EXPECT_TRUE (dbl (Zedor2ezu::Keyboard::TertiaryModifier));
	EXPECT_FALSE (d->get_visible ());
	ProcessorWindowProxy* wp = ProcessorWindowProxy::find (pi);
	ASSERT_TRUE (wp);
	EXPECT_FALSE (wp->get (false)) << "no editor for the toggle";
	e->toggle_inline_display_visibility ();
	ASSERT_TRUE (run_until ([&] () { return d->get_mapped (); }));
	EXPECT_TRUE (dbl (Zedor2ezu::Keyboard::SecondaryModifier));
	ASSERT_TRUE (wp->get (false));
	EXPECT_TRUE (run_until ([&] () { return wp->get (false)->get_mapped (); }));
	PluginUIWindow* w = dynamic_cast<PluginUIWindow*> (wp->get (false));
	ASSERT_TRUE (w);
	EXPECT_TRUE (w->is_generic ());
	EXPECT_TRUE (d->get_visible ()) << "the editor's click leaves the display";
}

/* Plug-ins dragged from the selector's list land before the row they are dropped
 * on, in their order; one that cannot be made is left out, the others go in. */
TEST_F (ProcessorBoxTest, PluginsDraggedFromTheSelectorGoInWhereDropped)
{
	std::shared_ptr<Route> bus = input_bus ("Bus");
	ProcessorBox& box = box_for (bus);
	ASSERT_FALSE (box.use_plugins (SelectedPlugins { load (LV2, eq_uri) }));
	laid_out (box);
	std::shared_ptr<PluginInsert> first = inserts (bus).at (0);

	PluginManager& pm = PluginManager::instance ();
	PluginInfoPtr failing;
	for (PluginInfoPtr const& p : pm.ladspa_plugin_info ()) {
		if (p->name == "Failing") {
			failing = p;
		}
	}
	ASSERT_TRUE (failing);
	std::string const text = PluginSelector::drag_text ({ pm.find_plugin (LV2, geq_uri), failing, pm.find_plugin (LV2, peer_uri) });
	GtkSelectionData storage = GtkSelectionData ();
	storage.target = gdk_atom_intern ("x-velmor/plugin.info", FALSE);
	Gtk::SelectionData data (&storage, true);
	data.set ("x-velmor/plugin.info", 8, (guint8 const*) text.c_str (), (int) text.size ());
	Glib::RefPtr<Gdk::DragContext> none;
	box.display ().drag_data_received (none, 0, (int) y_in (row (box, first), 0.1), data, 0, 0);
	EXPECT_EQ (uris (inserts (bus)), geq_uri + " " + peer_uri + " " + eq_uri + " ");
}

namespace {

/* a processor that carries one audio channel and nothing wider, as the route
 * asks of it */
class OneChannelOnly : public Processor
{
public:
	explicit OneChannelOnly (Session& s) : Processor (s, "One Channel") {}
	bool can_support_io_configuration (ChanCount const& in, ChanCount& out) override
	{
		out = in;
		return in.n_audio () <= 1;
	}
};

} // namespace

/* A drop the track cannot take (an instrument's two outputs above a
 * processor that carries one channel) adds nothing and says why in a
 * message that does not hold the program: the drop returns with it up, no
 * grab keeps events from the other windows, a second refusal shows the same
 * message, OK takes it down, and a box that goes takes its message along. A
 * drop the track can take says nothing. */
TEST_F (ProcessorBoxTest, ADropTheTrackCannotTakeAddsNothingAndSaysSo)
{
	std::shared_ptr<Route> bus = add_bus ("Mono", 1);
	bus->set_strict_io (false);
	std::shared_ptr<OneChannelOnly> narrow = std::make_shared<OneChannelOnly> (*_session);
	ASSERT_EQ (bus->add_processor (narrow, PreFader), 0);
	ProcessorBox& box = box_for (bus);
	laid_out (box);
	/* the test environment sends failure messages to the log: here they show */
	std::string const quiet = getenv ("PRAXEL_NO_FAILURE_DIALOGS") ? getenv ("PRAXEL_NO_FAILURE_DIALOGS") : "";
	unsetenv ("PRAXEL_NO_FAILURE_DIALOGS");
	struct Loud {
		std::string was;
		~Loud ()
		{
			if (!was.empty ()) {
				setenv ("PRAXEL_NO_FAILURE_DIALOGS", was.c_str (), 1);
			}
		}
	} const loud { quiet };
	PluginManager& pm = PluginManager::instance ();
	auto drop_before_narrow = [&] (ProcessorBox& into, PluginInfoPtr const& info) {
		std::string const text = PluginSelector::drag_text ({ info });
		GtkSelectionData storage = GtkSelectionData ();
		storage.target = gdk_atom_intern ("x-velmor/plugin.info", FALSE);
		Gtk::SelectionData data (&storage, true);
		data.set ("x-velmor/plugin.info", 8, (guint8 const*) text.c_str (), (int) text.size ());
		ProcessorEntry* at = row (into, narrow);
		ASSERT_TRUE (at);
		/* returns with the message up: nothing waits for its answer */
		into.display ().drag_data_received (Glib::RefPtr<Gdk::DragContext> (), 0, (int) y_in (at, 0.1), data, 0, 0);
		drain ();
	};
	auto shown_messages = [] () {
		int n = 0;
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			n += w->get_name () == "ProcessorDropFailure" && w->get_visible ();
		}
		return n;
	};
	PluginInfoPtr const drums = pm.find_plugin (LV2, "urn:peer-audio:lv2:drums");
	ASSERT_TRUE (drums);
	ASSERT_GT (drums->n_outputs.n_audio (), 1u) << "wider than the processor below it";
	size_t const before = bus->processors ().size ();
	drop_before_narrow (box, drums);
	EXPECT_EQ (bus->processors ().size (), before) << "nothing went in";
	EXPECT_TRUE (inserts (bus).empty ());
	Gtk::MessageDialog* m = box.drop_failure_message ();
	ASSERT_TRUE (m) << "the refusal is told";
	EXPECT_TRUE (m->get_visible ());
	EXPECT_FALSE (m->get_modal ());
	EXPECT_EQ (m->property_message_type ().get_value (), Gtk::MESSAGE_INFO);
	EXPECT_EQ (m->property_text ().get_value (), "Processor Drag/Drop failed. Probably because\n"
	                                             "the I/O configuration of the plugins could\n"
	                                             "not match the configuration of this track.");
	EXPECT_EQ (gtk_grab_get_current (), nullptr) << "other windows still take events";
	/* the program goes on: the strip's window still takes a click */
	Gtk::EventBox other;
	other.set_size_request (20, 20);
	int presses = 0;
	other.add_events (Gdk::BUTTON_PRESS_MASK);
	other.signal_button_press_event ().connect ([&presses] (GdkEventButton*) {
		++presses;
		return true;
	});
	_hbox.pack_start (other, false, false);
	other.show ();
	ASSERT_TRUE (test_support::run_main_loop_until ([&] { return other.get_window () && other.get_window ()->is_viewable (); }, 5000));
	GdkEvent* ev = gdk_event_new (GDK_BUTTON_PRESS);
	ev->button.window = GDK_WINDOW (g_object_ref (other.get_window ()->gobj ()));
	ev->button.button = 1;
	ev->button.x = 2;
	ev->button.y = 2;
	ev->button.time = GDK_CURRENT_TIME;
	ev->button.device = gdk_device_get_core_pointer ();
	gtk_main_do_event (ev);
	gdk_event_free (ev);
	EXPECT_EQ (presses, 1) << "a click beside the message reached the strip";
	_hbox.remove (other);

	drop_before_narrow (box, drums);
	EXPECT_EQ (box.drop_failure_message (), m) << "a second refusal shows the message already up";
	EXPECT_EQ (shown_messages (), 1);

	m->response (Gtk::RESPONSE_OK);
	EXPECT_TRUE (test_support::run_main_loop_until ([&] { return !box.drop_failure_message (); }, 5000)) << "OK takes it down";
	EXPECT_EQ (shown_messages (), 0);

	/* a drop that fits says nothing */
	drop_before_narrow (box, pm.find_plugin (LV2, geq_uri));
	EXPECT_EQ (inserts (bus).size (), 1u) << "a mono EQ fits";
	EXPECT_FALSE (box.drop_failure_message ()) << "and nothing is said";

	/* a box that goes takes its message with it */
	std::shared_ptr<Route> bus2 = add_bus ("Mono 2", 1);
	bus2->set_strict_io (false);
	ASSERT_EQ (bus2->add_processor (narrow = std::make_shared<OneChannelOnly> (*_session), PreFader), 0);
	ProcessorBox& box2 = box_for (bus2);
	laid_out (box2);
	drop_before_narrow (box2, drums);
	ASSERT_TRUE (box2.drop_failure_message ());
	EXPECT_EQ (shown_messages (), 1);
	_hbox.remove (box2);
	_boxes.pop_back ();
	drain ();
	EXPECT_EQ (shown_messages (), 0) << "the message outlived its box";
}

/* Processors dragged together onto another strip go in one by one: one the
 * strip cannot take (an instrument's two outputs above a processor that
 * carries one channel) is refused and told on its own, the one that fits
 * goes in; a move takes from the source only what went in. */
TEST_F (ProcessorBoxTest, ProcessorsDraggedTogetherGoInOneByOne)
{
	std::shared_ptr<Route> src = add_bus ("Source", 1);
	src->set_strict_io (false);
	std::shared_ptr<PluginInsert> geq = add (src, geq_uri);
	std::shared_ptr<PluginInsert> drums = add (src, "urn:peer-audio:lv2:drums");
	ASSERT_EQ (inserts (src).size (), 2u) << uris (inserts (src));
	std::shared_ptr<Route> mono = add_bus ("Mono", 1);
	mono->set_strict_io (false);
	std::shared_ptr<OneChannelOnly> narrow = std::make_shared<OneChannelOnly> (*_session);
	ASSERT_EQ (mono->add_processor (narrow, PreFader), 0);
	ProcessorBox& box_src = box_for (src);
	ProcessorBox& box_mono = box_for (mono);
	laid_out (box_src);
	laid_out (box_mono);

	struct Case {
		bool move;
		size_t source_left;
	} const cases[] = { { false, 2 }, { true, 1 } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.move ? "move" : "copy");
		for (std::shared_ptr<PluginInsert> const& pi : inserts (mono)) {
			mono->remove_processor (pi, nullptr, true);
		}
		drain ();
		_reports.clear ();
		ProcessorBox::drop_moves = c.move;
		laid_out (box_src);
		laid_out (box_mono);
		box_src.select_all_processors ();
		ProcessorEntry* at = row (box_mono, narrow);
		ASSERT_TRUE (at);
		drag_row (box_src, row (box_src, geq), box_mono, y_in (at, 0.1));
		drain ();
		std::vector<std::shared_ptr<PluginInsert>> const in = inserts (mono);
		ASSERT_EQ (in.size (), 1u) << uris (in);
		EXPECT_EQ (in[0]->plugin ()->unique_id (), geq_uri) << "the one that fits went in";
		EXPECT_EQ (_reports.size (), 1u) << "one refusal told";
		EXPECT_EQ (inserts (src).size (), c.source_left) << uris (inserts (src));
		if (c.move) {
			ASSERT_EQ (inserts (src).size (), 1u);
			EXPECT_EQ (inserts (src)[0], drums) << "the refused one stays where it was";
		}
	}
}

/* "Make new plugins active": off, a plug-in or favourite dropped on the box
 * or chosen in the selector comes in switched off; on, it runs. */
TEST_F (ProcessorBoxTest, NewPluginsStartAsTheOptionSays)
{
	std::shared_ptr<Route> bus = input_bus ("Bus");
	ProcessorBox& box = box_for (bus);
	PluginManager& pm = PluginManager::instance ();
	PluginInfoPtr const info = pm.find_plugin (LV2, geq_uri);
	ASSERT_TRUE (info);
	bool const was = Config->get_new_plugins_active ();
	auto drop = [&] (char const* target, std::string const& text) {
		GtkSelectionData storage = GtkSelectionData ();
		storage.target = gdk_atom_intern (target, FALSE);
		Gtk::SelectionData data (&storage, true);
		data.set (target, 8, (guint8 const*) text.c_str (), (int) text.size ());
		box.display ().drag_data_received (Glib::RefPtr<Gdk::DragContext> (), 0, 1000, data, 0, 0);
	};
	struct Case {
		char const* how;
		bool option;
	} const cases[] = {
		{ "dropped", false }, { "dropped", true }, { "a dropped favourite", false }, { "a dropped favourite", true },
		{ "chosen in the selector", false }, { "chosen in the selector", true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (std::string (c.how) + (c.option ? ", option on" : ", option off"));
		Config->set_new_plugins_active (c.option);
		std::string const how = c.how;
		if (how == "dropped") {
			drop ("x-velmor/plugin.info", PluginSelector::drag_text ({ info }));
		} else if (how == "a dropped favourite") {
			drop ("x-velmor/plugin.favorite", ZELT::string_compose ("%1\n%2\n\n", (int) info->type, info->unique_id));
		} else {
			ASSERT_FALSE (box.use_plugins (SelectedPlugins { load (LV2, geq_uri) }));
		}
		std::vector<std::shared_ptr<PluginInsert>> const v = inserts (bus);
		ASSERT_EQ (v.size (), 1u);
		EXPECT_EQ (v.front ()->active (), c.option);
		drain ();
		ProcessorEntry* e = row (box, v.front ());
		ASSERT_TRUE (e);
		EXPECT_EQ (e->button ().get_active (), c.option) << "the row's LED";
		ASSERT_EQ (bus->remove_processor (v.front ()), 0);
	}
	Config->set_new_plugins_active (was);
}

/* What the box must never do: remove the strip's fader (by the delete gesture or
 * an operation), or apply a template file from outside the template folders. */
TEST_F (ProcessorBoxTest, FaderAndForeignTemplatesAreLeftAlone)
{
	std::shared_ptr<Route> bus = input_bus ("Bus");
	ProcessorBox& box = box_for (bus);
	laid_out (box);
	ProcessorEntry* fader = nullptr;
	for (ProcessorEntry* e : box.entries ()) {
		std::shared_ptr<Amp> a = std::dynamic_pointer_cast<Amp> (e->processor ());
		if (a && a->gain_control ()->parameter ().type () == GainAutomation) {
			fader = e;
		}
	}
	ASSERT_TRUE (fader);
	std::shared_ptr<Processor> const amp = fader->processor ();
	size_t const before = bus->processors ().size ();
	box.idle_delete_processor (amp);
	box.delete_processors (std::vector<std::shared_ptr<Processor>> { amp });
	drain ();
	EXPECT_EQ (bus->processors ().size (), before);
	ProcessorList const l = bus->processors ();
	EXPECT_NE (std::find (l.begin (), l.end (), amp), l.end ());

	/* a "Route" file dropped from elsewhere is not applied */
	std::string const path = _dir + "/elsewhere.template";
	{
		XMLTree t;
		t.set_root (new XMLNode ("Route"));
		ASSERT_TRUE (t.write (path));
	}
	GtkSelectionData storage = GtkSelectionData ();
	storage.target = gdk_atom_intern ("x-velmor/route.template", FALSE);
	Gtk::SelectionData data (&storage, true);
	data.set ("x-velmor/route.template", 8, (guint8 const*) path.c_str (), (int) path.size ());
	test_support::Messages messages;
	box.plugin_drop (data, nullptr, Glib::RefPtr<Gdk::DragContext> ());
	EXPECT_TRUE (messages.any_error_contains ("Invalid route template file"));
	EXPECT_EQ (bus->processors ().size (), before);
}

/* The "Processor Box" key bindings of the program's keys file reach the box the
 * pointer entered last: Delete removes the selected plug-in there. */
TEST_F (ProcessorBoxTest, KeyBindingsActOnTheCurrentBox)
{
	std::shared_ptr<Route> a = input_bus ("A");
	std::shared_ptr<Route> b = input_bus ("B");
	ProcessorBox& box_a = box_for (a);
	ProcessorBox& box_b = box_for (b);
	ASSERT_FALSE (box_a.use_plugins (SelectedPlugins { load (LV2, eq_uri) }));
	ASSERT_FALSE (box_b.use_plugins (SelectedPlugins { load (LV2, eq_uri) }));
	laid_out (box_a);
	laid_out (box_b);

	XMLTree keys;
	ASSERT_TRUE (keys.read (PRAXEL_BUILD_DIR "/etc/praxel/velmor.keys"));
	XMLNode const* set = nullptr;
	for (XMLNode const* n : keys.root ()->children ()) {
		std::string name;
		if (n->name () == "Bindings" && n->get_property ("name", name) && name == "Processor Box") {
			set = n;
		}
	}
	ASSERT_TRUE (set) << "the keys file has the processor box's set";
	Zedor2ezu::Bindings bindings ("Processor Box test");
	ASSERT_TRUE (bindings.load (*set));
	bindings.associate ();

	/* the pointer went into B last; A's row is selected, but the key acts on B */
	press_row (box_a, row (box_a, inserts (a).at (0)));
	press_row (box_b, row (box_b, inserts (b).at (0)));
	ASSERT_EQ (box_b.display ().selected_rows ().size (), 1u);
	GdkEventCrossing enter = {};
	enter.type = GDK_ENTER_NOTIFY;
	box_b.enter_notify (&enter);
	EXPECT_TRUE (bindings.activate (Zedor2ezu::KeyboardKey (0, GDK_Delete), Zedor2ezu::Bindings::Press));
	EXPECT_TRUE (inserts (b).empty ());
	EXPECT_EQ (inserts (a).size (), 1u);
}

/* Clearing asks first and removes only on "Yes, remove them all"; renaming a
 * plug-in takes the entered name. */
TEST_F (ProcessorBoxTest, ClearAsksFirstAndRenameTakesTheName)
{
	std::shared_ptr<Route> bus = input_bus ("Bus");
	ProcessorBox& box = box_for (bus);
	ASSERT_FALSE (box.use_plugins (SelectedPlugins { load (LV2, eq_uri), load (LV2, geq_uri) }));
	std::shared_ptr<PluginInsert> pi = inserts (bus).at (0);

	{
		DialogScript script ({ { "Rename Plugin", [] (Gtk::Dialog& d) {
			VelmorWidgets::Prompter& p = dynamic_cast<VelmorWidgets::Prompter&> (d);
			p.entry ().set_text ("Vocal EQ");
			p.response (Gtk::RESPONSE_ACCEPT);
		} } });
		box.rename_processor (pi);
		EXPECT_EQ (script.done (), 1u);
	}
	EXPECT_EQ (pi->name (), "Vocal EQ");

	{
		DialogScript script ({ { "remove all processors from Bus", [] (Gtk::Dialog& d) { d.response (0); } } });
		box.clear_processors ();
		EXPECT_EQ (script.done (), 1u);
	}
	EXPECT_EQ (inserts (bus).size (), 2u) << "cancelled: nothing removed";
	{
		DialogScript script ({ { "remove all processors from Bus", [] (Gtk::Dialog& d) { d.response (1); } } });
		box.clear_processors ();
		EXPECT_EQ (script.done (), 1u);
	}
	EXPECT_TRUE (inserts (bus).empty ());
}

/* "New Aux Send ...": the busses the route does not feed yet; choosing one adds
 * the aux send, after which that bus is no longer offered. */
TEST_F (ProcessorBoxTest, AuxSendMenuOffersTheBussesNotFedYet)
{
	std::shared_ptr<Route> a = input_bus ("A");
	std::shared_ptr<Route> fx = add_bus ("FX", 2);
	ProcessorBox& box = box_for (a);
	auto names = [] (Gtk::Menu* m) {
		std::vector<std::string> v;
		if (m) {
			for (Gtk::Widget* w : m->get_children ()) {
				v.push_back (dynamic_cast<Gtk::MenuItem*> (w)->get_label ());
			}
		}
		return v;
	};
	Gtk::Menu* m = box.build_possible_aux_menu ();
	ASSERT_TRUE (m);
	std::vector<std::string> const offered = names (m);
	EXPECT_NE (std::find (offered.begin (), offered.end (), "FX"), offered.end ());
	EXPECT_EQ (std::find (offered.begin (), offered.end (), "A"), offered.end ()) << "never itself";
	for (Gtk::Widget* w : m->get_children ()) {
		Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (w);
		if (mi->get_label () == "FX") {
			mi->activate ();
		}
	}
	delete m;
	EXPECT_TRUE (a->internal_send_for (fx));
	drain ();
	EXPECT_TRUE (box.entry_of (a->internal_send_for (fx))) << "the send has its row";
	m = box.build_possible_aux_menu ();
	std::vector<std::string> const after = names (m);
	EXPECT_EQ (std::find (after.begin (), after.end (), "FX"), after.end ());
	delete m;
}

/* The context menu's "Disk I/O ..." toggles show where a track's disk reader
 * and writer sit and move them; on a bus they are not offered. The master's
 * "Custom LAN Amp Position" is offered only while the master volume is in
 * use and moves the volume away from the output. Opening the menu changes
 * nothing on the route. */
TEST_F (ProcessorBoxTest, DiskIOAndMasterVolumePositionToggles)
{
	auto toggle = [] (char const* name) {
		return Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (ProcessorBox::processor_box_actions->get_action (name));
	};
	std::shared_ptr<Route> track = add_tracks (1).front ();
	ProcessorBox& box = box_for (track);
	laid_out (box);
	ASSERT_EQ (track->disk_io_point (), DiskIOPreFader);
	ASSERT_TRUE (toggle ("disk-io-prefader") && toggle ("disk-io-postfader") && toggle ("disk-io-custom") && toggle ("custom-volume-pos"));

	struct Case {
		char const* chosen;
		DiskIOPoint point;
	} const cases[] = {
		{ "disk-io-postfader", DiskIOPostFader },
		{ "disk-io-custom", DiskIOCustom },
		{ "disk-io-prefader", DiskIOPreFader },
	};
	for (auto const& c : cases) {
		box.show_processor_menu (GDK_CURRENT_TIME);
		EXPECT_TRUE (ProcessorBox::disk_io_action->get_sensitive ());
		box.processor_menu ()->popdown ();
		toggle (c.chosen)->activate ();
		EXPECT_EQ (track->disk_io_point (), c.point) << c.chosen;
		/* the next menu shows it, and opening it leaves it */
		box.show_processor_menu (GDK_CURRENT_TIME);
		EXPECT_TRUE (toggle (c.chosen)->get_active ()) << c.chosen;
		EXPECT_EQ (track->disk_io_point (), c.point) << c.chosen;
		box.processor_menu ()->popdown ();
	}
	EXPECT_FALSE (toggle ("custom-volume-pos")->get_sensitive ()) << "a track has no master volume";

	/* a bus: no disk I/O */
	ProcessorBox& bus_box = box_for (add_bus ("Bus"));
	laid_out (bus_box);
	bus_box.show_processor_menu (GDK_CURRENT_TIME);
	EXPECT_FALSE (ProcessorBox::disk_io_action->get_sensitive ());
	bus_box.processor_menu ()->popdown ();

	/* the master: its volume's position, while the master volume is in use */
	std::shared_ptr<Route> master = _session->master_out ();
	ProcessorBox& mbox = box_for (master);
	laid_out (mbox);
	bool const in_use = Config->get_use_master_volume ();
	Config->set_use_master_volume (false);
	mbox.show_processor_menu (GDK_CURRENT_TIME);
	EXPECT_FALSE (toggle ("custom-volume-pos")->get_sensitive ());
	mbox.processor_menu ()->popdown ();
	Config->set_use_master_volume (true);
	bool const at_output = master->volume_applies_to_output ();
	mbox.show_processor_menu (GDK_CURRENT_TIME);
	EXPECT_TRUE (toggle ("custom-volume-pos")->get_sensitive ());
	EXPECT_EQ (toggle ("custom-volume-pos")->get_active (), !at_output);
	EXPECT_EQ (master->volume_applies_to_output (), at_output) << "opening the menu moves nothing";
	mbox.processor_menu ()->popdown ();
	toggle ("custom-volume-pos")->activate ();
	EXPECT_EQ (master->volume_applies_to_output (), !at_output);
	Config->set_use_master_volume (in_use);
}

/* The three disk I/O positions are one choice: their actions are one radio
 * group and their menu items are drawn as such, choosing one leaves exactly it active (and the track
 * there), and choosing the current one again changes nothing. */
TEST_F (ProcessorBoxTest, DiskIOPositionsAreOneChoice)
{
	char const* const names[] = { "disk-io-prefader", "disk-io-postfader", "disk-io-custom" };
	DiskIOPoint const points[] = { DiskIOPreFader, DiskIOPostFader, DiskIOCustom };
	auto radio = [] (char const* name) {
		return Glib::RefPtr<Gtk::RadioAction>::cast_dynamic (ProcessorBox::processor_box_actions->get_action (name));
	};
	std::shared_ptr<Route> track = add_tracks (1).front ();
	ProcessorBox& box = box_for (track);
	laid_out (box);
	for (char const* n : names) {
		ASSERT_TRUE (radio (n)) << n << " is a choice";
		EXPECT_EQ (g_slist_length (gtk_radio_action_get_group (radio (n)->gobj ())), 3u) << n;
	}
	int const order[] = { 1, 1, 2, 0, 2 };
	for (int i : order) {
		SCOPED_TRACE (names[i]);
		/* chosen from the menu of this box */
		box.show_processor_menu (GDK_CURRENT_TIME);
		box.processor_menu ()->popdown ();
		radio (names[i])->activate ();
		EXPECT_EQ (track->disk_io_point (), points[i]);
		box.show_processor_menu (GDK_CURRENT_TIME);
		int active = 0;
		for (char const* n : names) {
			active += radio (n)->get_active () ? 1 : 0;
		}
		EXPECT_EQ (active, 1);
		EXPECT_TRUE (radio (names[i])->get_active ());
		/* the submenu draws them as a choice */
		Gtk::MenuItem* io = nullptr;
		for (Gtk::Widget* w : box.processor_menu ()->get_children ()) {
			if (w->get_name () == "disk-io-menu") {
				io = dynamic_cast<Gtk::MenuItem*> (w);
			}
		}
		ASSERT_TRUE (io && io->get_submenu ());
		std::vector<Gtk::Widget*> items = io->get_submenu ()->get_children ();
		ASSERT_EQ (items.size (), 3u);
		for (Gtk::Widget* w : items) {
			Gtk::CheckMenuItem* c = dynamic_cast<Gtk::CheckMenuItem*> (w);
			ASSERT_TRUE (c) << w->get_name ();
			EXPECT_TRUE (c->get_draw_as_radio ()) << w->get_name ();
		}
		box.processor_menu ()->popdown ();
		EXPECT_EQ (track->disk_io_point (), points[i]) << "opening the menu moves nothing";
	}
}

/* Closing a plug-in's own GUI follows "Closing a Plugin GUI Window": kept,
 * let go at the next idle, or let go for VST GUIs only; the generic
 * controls are never let go by it. */
TEST_F (ProcessorBoxTest, ClosingAPluginsOwnGuiFollowsThePluginGuiBehaviour)
{
	std::shared_ptr<Route> bus = input_bus ("Bus");
	ProcessorBox& box = box_for (bus);
	ASSERT_FALSE (box.use_plugins (SelectedPlugins { load (LV2, "urn:praxel:test:sample-picker") }));
	std::shared_ptr<PluginInsert> pi = inserts (bus).at (0);
	ProcessorWindowProxy* wp = window_proxy_of (pi);
	ASSERT_TRUE (wp);
	PluginGUIBehavior const was = UIConfiguration::instance ().get_plugin_gui_behavior ();
	struct Case {
		char const* what;
		PluginGUIBehavior behaviour;
		bool own_gui;
		bool kept;
	} const cases[] = {
		{ "only hides", PluginGUIHide, true, true },
		{ "destroys any", PluginGUIDestroyAny, true, false },
		{ "destroys VST GUIs only: an LV2 GUI stays", PluginGUIDestroyVST, true, true },
		{ "the generic controls stay", PluginGUIDestroyAny, false, true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		UIConfiguration::instance ().set_plugin_gui_behavior (c.behaviour);
		if (c.own_gui) {
			box.edit_processor (pi);
		} else {
			box.generic_edit_processor (pi);
		}
		ASSERT_TRUE (wp->get (false));
		ASSERT_TRUE (run_until ([&] () { return wp->get (false)->get_mapped (); }));
		PluginUIWindow* w = dynamic_cast<PluginUIWindow*> (wp->get (false));
		ASSERT_TRUE (w);
		EXPECT_EQ (w->is_generic (), !c.own_gui);
		/* closed as the window manager's close button closes it */
		GdkEvent* ev = gdk_event_new (GDK_DELETE);
		ev->any.window = GDK_WINDOW (g_object_ref (w->get_window ()->gobj ()));
		gtk_main_do_event (ev);
		gdk_event_free (ev);
		if (c.kept) {
			drain ();
			EXPECT_EQ (wp->get (false), w) << "kept, hidden";
			EXPECT_FALSE (w->get_visible ());
		} else {
			EXPECT_TRUE (run_until ([&] () { return !wp->get (false); })) << "let go";
		}
		EXPECT_FALSE (wp->visible ());
	}
	UIConfiguration::instance ().set_plugin_gui_behavior (was);
}

/* A removed plug-in's window proxies are deleted once the GUI idles, but
 * they are let go of at once: in between (where the box redisplays, and a
 * new processor may take the gone one's address) neither is found. */
TEST_F (ProcessorBoxTest, ARemovedPluginsWindowProxiesAreNotFoundUntilTheyGo)
{
	std::shared_ptr<Route> bus = input_bus ("Bus");
	ProcessorBox& box = box_for (bus);
	ASSERT_FALSE (box.use_plugins (SelectedPlugins { load (LV2, peer_uri) }));
	std::shared_ptr<PluginInsert> pi = inserts (bus).at (0);
	ProcessorWindowProxy* wp = window_proxy_of (pi);
	ASSERT_TRUE (wp);
	ASSERT_TRUE (PluginPinWindowProxy::find (pi));
	drain ();

	ASSERT_EQ (bus->remove_processor (pi), 0);
	/* after the engine's drop has reached the proxies through the GUI
	 * loop, before the idle that deletes them */
	bool looked = false;
	ProcessorWindowProxy* editor = wp;
	PluginPinWindowProxy* pins = nullptr;
	Glib::signal_idle ().connect_once ([&] () {
		looked = true;
		editor = ProcessorWindowProxy::find (pi);
		pins = PluginPinWindowProxy::find (pi);
	}, Glib::PRIORITY_HIGH_IDLE);
	ASSERT_TRUE (run_until ([&] () { return looked; }));
	EXPECT_EQ (editor, nullptr) << "the going editor window's proxy is still found";
	EXPECT_EQ (pins, nullptr) << "the going pin window's proxy is still found";
	drain ();
	EXPECT_EQ (ProcessorWindowProxy::find (pi), nullptr);
	EXPECT_EQ (PluginPinWindowProxy::find (pi), nullptr);
}

/* The editors and the pin window a box opens stay above the window that
 * holds the box. */
TEST_F (ProcessorBoxTest, EditorWindowsStayAboveTheStripsWindow)
{
	std::shared_ptr<Route> bus = input_bus ("Bus");
	ProcessorBox& box = box_for (bus);
	ASSERT_FALSE (box.use_plugins (SelectedPlugins { load (LV2, "urn:praxel:test:sample-picker") }));
	std::shared_ptr<PluginInsert> pi = inserts (bus).at (0);
	ProcessorWindowProxy* wp = window_proxy_of (pi);
	ASSERT_TRUE (wp);
	PluginPinWindowProxy* pins = PluginPinWindowProxy::find (pi);
	ASSERT_TRUE (pins);
	Gtk::Window* const top = dynamic_cast<Gtk::Window*> (box.get_toplevel ());
	ASSERT_TRUE (top);
	struct Case {
		char const* what;
		std::function<void ()> open;
		std::function<Gtk::Window* ()> window;
	} const cases[] = {
		{ "the plug-in's own GUI", [&] () { box.edit_processor (pi); }, [&] () { return wp->get (false); } },
		{ "the generic controls", [&] () { box.generic_edit_processor (pi); }, [&] () { return wp->get (false); } },
		{ "the pin connections", [&] () { box.manage_pins (pi); }, [&] () { return pins->get (false); } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		c.open ();
		Gtk::Window* w = c.window ();
		ASSERT_TRUE (w);
		ASSERT_TRUE (run_until ([&] () { return w->get_mapped (); }));
		EXPECT_EQ (w->get_transient_for (), top);
		w->hide ();
		drain ();
	}
}

/* A held editor window asked for again from outside the box (the plug-in's
 * own show or toggle request) opens on its own, no longer above the window
 * of the box that opened it first. */
TEST_F (ProcessorBoxTest, AHeldEditorShownAgainLetsGoOfItsOldParent)
{
	std::shared_ptr<Route> bus = input_bus ("Bus");
	ProcessorBox& box = box_for (bus);
	ASSERT_FALSE (box.use_plugins (SelectedPlugins { load (LV2, "urn:praxel:test:sample-picker") }));
	std::shared_ptr<PluginInsert> pi = inserts (bus).at (0);
	ProcessorWindowProxy* wp = window_proxy_of (pi);
	ASSERT_TRUE (wp);
	Gtk::Window* const top = dynamic_cast<Gtk::Window*> (box.get_toplevel ());
	ASSERT_TRUE (top);
	for (bool show_only : { false, true }) {
		SCOPED_TRACE (show_only ? "shown" : "toggled");
		box.generic_edit_processor (pi);
		Gtk::Window* w = wp->get (false);
		ASSERT_TRUE (w);
		ASSERT_TRUE (run_until ([&] () { return w->get_mapped (); }));
		ASSERT_EQ (w->get_transient_for (), top);
		w->hide ();
		drain ();
		wp->show_the_right_window (show_only);
		ASSERT_EQ (wp->get (false), w) << "the same window";
		EXPECT_TRUE (run_until ([&] () { return w->get_mapped (); }));
		EXPECT_EQ (w->get_transient_for (), nullptr);
		w->hide ();
		drain ();
	}
}

/* A return's editor window carries the return's name and nothing else. */
TEST_F (ProcessorBoxTest, AReturnsEditorIsTitledWithItsName)
{
	std::shared_ptr<Route> bus = input_bus ("Bus");
	ProcessorBox& box = box_for (bus);
	std::shared_ptr<Return> ret (new Return (*_session, false));
	ASSERT_EQ (bus->add_processor_by_index (ret, -1, nullptr, true), 0);
	drain ();
	ProcessorWindowProxy* wp = nullptr;
	ASSERT_TRUE (run_until ([&] () { return (wp = ProcessorWindowProxy::find (ret)) != nullptr; }));
	ASSERT_TRUE (box.entry_of (ret));
	Gtk::Window* w = wp->get (true);
	ASSERT_TRUE (w);
	EXPECT_EQ (w->get_title (), ret->name ());
}

/* Asking for the other kind of editor replaces the window: the new one
 * opens where the old one was, but not at its size. */
TEST_F (ProcessorBoxTest, AnotherKindOfEditorReplacesTheWindowWithoutItsSize)
{
	std::shared_ptr<Route> bus = input_bus ("Bus");
	ProcessorBox& box = box_for (bus);
	ASSERT_FALSE (box.use_plugins (SelectedPlugins { load (LV2, "urn:praxel:test:sample-picker") }));
	std::shared_ptr<PluginInsert> pi = inserts (bus).at (0);
	ProcessorWindowProxy* wp = window_proxy_of (pi);
	ASSERT_TRUE (wp);
	box.edit_processor (pi);
	ASSERT_TRUE (wp->get (false));
	ASSERT_TRUE (run_until ([&] () { return wp->get (false)->get_mapped (); }));
	Gtk::Window* own = wp->get (false);
	ASSERT_FALSE (dynamic_cast<PluginUIWindow*> (own)->is_generic ());
	own->resize (777, 555);
	ASSERT_TRUE (run_until ([&] () { return own->get_width () == 777 && own->get_height () == 555; }));
	XMLNode& before = wp->get_state ();
	int size = 0;
	EXPECT_TRUE (before.get_property ("x-size", size) && size == 777);
	delete &before;

	box.generic_edit_processor (pi);
	Gtk::Window* generic = wp->get (false);
	ASSERT_TRUE (generic);
	ASSERT_TRUE (run_until ([&] () { return generic->get_mapped (); }));
	ASSERT_TRUE (dynamic_cast<PluginUIWindow*> (generic)->is_generic ());
	EXPECT_FALSE (wp->state_mask () & Zedor2ezu::WindowProxy::Size) << "the old size is not put on the new kind";
	drain ();
	EXPECT_NE (generic->get_width (), 777);
	XMLNode& after = wp->get_state ();
	bool custom = true;
	EXPECT_TRUE (after.get_property ("custom-ui", custom));
	EXPECT_FALSE (custom);
	delete &after;
	generic->hide ();
	drain ();
}

/* A GUI of its own window (external) leaves the plug-in window hidden: the
 * proxy answers with the GUI's own visibility, saves it as "visible", and a
 * second double click closes the GUI. */
TEST_F (ProcessorBoxTest, AnExternalGuisVisibilityIsTheProxysVisibility)
{
	std::shared_ptr<Route> bus = input_bus ("Bus");
	ProcessorBox& box = box_for (bus);
	ASSERT_FALSE (box.use_plugins (SelectedPlugins { load (LV2, "urn:praxel:test:ext-gain") }));
	std::shared_ptr<PluginInsert> pi = inserts (bus).at (0);
	ProcessorEntry* e = row (box, pi);
	ASSERT_TRUE (e);
	ProcessorWindowProxy* wp = ProcessorWindowProxy::find (pi);
	ASSERT_TRUE (wp);
	press_row (box, e, 1, 0, GDK_2BUTTON_PRESS);
	ASSERT_TRUE (run_until ([&] () { return wp->get (false) != nullptr; }));
	PluginUIWindow* w = dynamic_cast<PluginUIWindow*> (wp->get (false));
	ASSERT_TRUE (w && w->pluginui ());
	ASSERT_TRUE (w->pluginui ()->is_external ());
	ASSERT_TRUE (run_until ([&] () { return w->pluginui ()->is_external_visible (); }, 5000));
	EXPECT_FALSE (w->get_mapped ()) << "the plug-in window itself stays hidden";
	EXPECT_TRUE (wp->visible ());
	EXPECT_TRUE (wp->fully_visible ());
	auto saved_visible = [&] () {
		XMLNode& n = wp->get_state ();
		bool v = false;
		EXPECT_TRUE (n.get_property ("visible", v));
		delete &n;
		return v;
	};
	EXPECT_TRUE (saved_visible ()) << "opened again with the session";

	press_row (box, e, 1, 0, GDK_2BUTTON_PRESS);
	EXPECT_TRUE (run_until ([&] () { return !w->pluginui ()->is_external_visible (); }, 5000)) << "the toggle closes the GUI";
	EXPECT_FALSE (wp->visible ());
	EXPECT_FALSE (saved_visible ());
}

/* The context menu's actions follow what is selected: a stand-in for a
 * missing plug-in can only be deleted, aux sends and stand-ins keep their
 * names, "Edit..." is for a plug-in with an editor of its own. And they follow the
 * route: the monitor section and foldback busses take no inserts or
 * external sends, the surround master not even plug-ins. */
TEST_F (ProcessorBoxTest, ContextMenuActionsFollowTheSelectionAndTheRoute)
{
	std::shared_ptr<AudioTrack> track = add_tracks (1).front ();
	std::shared_ptr<Route> fx = add_bus ("FX", 2);
	ProcessorBox& box = box_for (track);
	ASSERT_FALSE (box.use_plugins (SelectedPlugins { load (LV2, eq_uri), load (LV2, peer_uri) }));
	std::vector<std::shared_ptr<PluginInsert>> const pis = inserts (track);
	ASSERT_EQ (pis.size (), 2u);
	ASSERT_TRUE (ProcessorBox::plugin_has_own_editor (pis[0]) && !ProcessorBox::plugin_has_own_editor (pis[1]));
	std::shared_ptr<Send> send (new Send (*_session, track->pannable (), track->mute_master ()));
	ASSERT_EQ (track->add_processor (send, PostFader), 0);
	box.choose_aux (fx);
	std::shared_ptr<InternalSend> aux = track->internal_send_for (fx);
	ASSERT_TRUE (aux);
	XMLNode& saved = pis[0]->get_state ();
	std::shared_ptr<Processor> stub (new UnknownProcessor (*_session, saved));
	delete &saved;
	ASSERT_EQ (track->add_processor (stub, PostFader), 0);
	box.redisplay_processors ();
	laid_out (box);

	auto sensitive = [] (char const* action) { return ProcessorBox::processor_box_actions->get_action (action)->get_sensitive (); };
	auto open_menu = [&] (ProcessorBox& b, std::vector<std::shared_ptr<Processor>> const& selected) {
		b.display ().deselect_all ();
		for (auto const& p : selected) {
			ProcessorEntry* e = row (b, p);
			press_row (b, e, 1, selected.size () > 1 ? Zedor2ezu::Keyboard::PrimaryModifier : 0);
			release_row (b, e, 1, selected.size () > 1 ? Zedor2ezu::Keyboard::PrimaryModifier : 0);
		}
		b.show_processor_menu (GDK_CURRENT_TIME);
		std::map<std::string, bool> items;
		for (Gtk::Widget* w : b.processor_menu ()->get_children ()) {
			if (Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (w)) {
				items[mi->get_name ()] = mi->get_sensitive ();
			}
		}
		std::map<std::string, bool> state;
		for (char const* a : { "cut", "copy", "delete", "backspace", "rename", "manage-pins", "edit", "edit-generic" }) {
			state[a] = sensitive (a);
		}
		state["controls"] = items["controls"];
		state["presets"] = items["presets"];
		b.processor_menu ()->popdown ();
		drain ();
		return state;
	};

	struct Case {
		char const* what;
		std::vector<std::shared_ptr<Processor>> selected;
		bool cut, copy, del, rename, pins, edit, edit_generic, controls;
	} const cases[] = {
		{ "nothing", {}, false, false, false, false, false, false, false, false },
		{ "a plug-in with its own editor", { pis[0] }, true, true, true, true, true, true, true, true },
		{ "a plug-in without", { pis[1] }, true, true, true, true, true, false, true, true },
		{ "two plug-ins", { pis[0], pis[1] }, true, true, true, false, false, false, true, false },
		{ "a stand-in", { stub }, false, false, true, false, false, false, false, false },
		{ "a stand-in and a plug-in", { stub, pis[0] }, false, false, true, false, false, false, true, false },
		{ "an aux send", { aux }, true, true, true, false, false, false, true, true },
		{ "an external send", { send }, true, true, true, true, false, false, true, true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		std::map<std::string, bool> st = open_menu (box, c.selected);
		EXPECT_EQ (st["cut"], c.cut) << "cut";
		EXPECT_EQ (st["copy"], c.copy) << "copy";
		EXPECT_EQ (st["delete"], c.del) << "delete";
		EXPECT_EQ (st["backspace"], c.del) << "backspace";
		EXPECT_EQ (st["rename"], c.rename) << "rename";
		EXPECT_EQ (st["manage-pins"], c.pins) << "manage-pins";
		EXPECT_EQ (st["edit"], c.edit) << "edit";
		EXPECT_EQ (st["edit-generic"], c.edit_generic) << "edit-generic";
		EXPECT_EQ (st["controls"], c.controls) << "the controls item";
	}
	/* the menu gone, the keys work again */
	EXPECT_TRUE (sensitive ("cut") && sensitive ("copy") && sensitive ("delete"));

	_session->add_monitor_section ();
	_session->add_surround_master ();
	RouteList fb = _session->new_audio_route (1, 2, nullptr, 1, "Foldback", PresentationInfo::FoldbackBus, PresentationInfo::max_order);
	ASSERT_TRUE (_session->monitor_out () && _session->surround_master () && fb.size () == 1);
	struct Kind {
		char const* what;
		std::shared_ptr<Route> route;
		bool plugins, inserts;
	} const kinds[] = {
		{ "a track", track, true, true },
		{ "the master bus", _session->master_out (), true, true },
		{ "the monitor section", _session->monitor_out (), true, false },
		{ "a foldback bus", fb.front (), true, false },
		{ "the surround master", _session->surround_master (), false, false },
	};
	for (Kind const& k : kinds) {
		SCOPED_TRACE (k.what);
		ProcessorBox& b = k.route == track ? box : box_for (k.route);
		open_menu (b, {});
		EXPECT_EQ (sensitive ("newplugin"), k.plugins);
		EXPECT_EQ (sensitive ("newinsert"), k.inserts);
		EXPECT_EQ (sensitive ("newsend"), k.inserts);
		bool item = false;
		b.show_processor_menu (GDK_CURRENT_TIME);
		for (Gtk::Widget* w : b.processor_menu ()->get_children ()) {
			if (w->get_name () == "newplugin") {
				item = w->get_sensitive ();
			}
		}
		b.processor_menu ()->popdown ();
		EXPECT_EQ (item, k.plugins) << "the \"New Plugin\" item";
	}
}
