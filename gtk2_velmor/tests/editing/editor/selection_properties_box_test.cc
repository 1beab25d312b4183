/* The selection properties box below the editor on a session of the dummy
 * backend: "show-editor-props" and the page's bottom button, the editor's
 * saved state, and which pane the selection brings up (a track's route, the
 * editor of the last selected audio region, kept, dropped or left as the
 * selection changes), for the editor's mask and for a route-only box. */

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include <gtkmm/checkmenuitem.h>
#include <gtkmm/toggleaction.h>
#include <gtkmm/window.h>

#include <gtest/gtest.h>

#include "velmor/config/rc_configuration.h"
#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/cues/trigger.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/plugins/region_fx_plugin.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"
#include "zelt/xml.h"

#include "zedor2ezu/actions.h"
#include "zedor2ezu/keyboard.h"

#include "app/shell/shell_pages.h"
#include "app/ui/velmor_ui.h"
#include "config/ui_config.h"
#include "editing/properties/audio_region_editor.h"
#include "pages/cues/slot_properties_box.h"
#include "editing/automation/automation_line.h"
#include "editing/automation/automation_time_axis_view.h"
#include "editing/editor/editor.h"
#include "editing/markers/location_markers.h"
#include "editing/properties/region_editor.h"
#include "editing/properties/region_fx_box.h"
#include "editing/properties/region_fx_properties_box.h"
#include "editing/regions/region_view.h"
#include "editing/properties/route_properties_box.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"
#include "editing/properties/selection_properties_box.h"
#include "editing/rows/stream_view.h"
#include "transport/time_info_box.h"

#include "../../common/program_fixture.h"
#include "../editor_suite.h"

using namespace Temporal;

namespace {

Glib::RefPtr<Gtk::ToggleAction>
props_action ()
{
	return ActionManager::get_toggle_action ("Editor", "show-editor-props", false);
}

class SelectionPropertiesBoxTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		/* the build tree's LADSPA library: plug-ins for the panes to show (and
		 * only the build tree's plug-ins) */
		setenv ("LADSPA_PATH", PRAXEL_BUILD_DIR "/plugins/ladspa", 1);
		setenv ("LV2_PATH", PRAXEL_BUILD_DIR "/plugins/lv2", 1);
		ASSERT_TRUE (editor_test::start_with_editor ("praxel-selprops", "praxel-selprops-test", tmpdir, app, session, 1400, 900));
		ASSERT_TRUE (editor_test::import_stereo_track (tmpdir, "Props", session->sample_rate ()));
		ASSERT_TRUE (editor_test::import_stereo_track (tmpdir, "Other", session->sample_rate ()));
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }

	samplecnt_t sr = 0;
	RouteTimeAxisView* rtv = nullptr;
	RouteTimeAxisView* other = nullptr;
	std::shared_ptr<VELMOR::Playlist> pl;
	std::shared_ptr<VELMOR::Region> a, b;

	void SetUp () override
	{
		sr = session->sample_rate ();
		rtv = row_of ("Props");
		other = row_of ("Other");
		ASSERT_TRUE (rtv && other);
		pl = rtv->playlist ();
		std::shared_ptr<VELMOR::Region> material = pl->region_list ().front ();
		ASSERT_TRUE (material);
		editor ()->get_selection ().clear ();
		/* two pieces of the imported file, "A" at 1 s and "B" at 3 s */
		a = cut (material, "A", sr);
		b = cut (material, "B", 3 * sr);
		ASSERT_TRUE (program_fixture::wait_for ([this] { return view_of (a) && view_of (b); }, 5000));
		show_props (true);
	}
	void TearDown () override
	{
		editor ()->get_selection ().clear ();
		for (auto const& r : { a, b }) {
			if (r && r->playlist ()) {
				pl->remove_region (r);
			}
		}
		show_props (false);
	}

	static void show_props (bool yn)
	{
		props_action ()->set_active (yn);
		SelectionPropertiesBox& box = editor ()->selection_properties_box ();
		ASSERT_TRUE (program_fixture::wait_for ([&box, yn] { return box.get_mapped () == yn; }, 5000));
	}

	std::shared_ptr<VELMOR::Region> cut (std::shared_ptr<VELMOR::Region> const& material, std::string const& name, samplepos_t at)
	{
		ZELT::PropertyList plist;
		plist.add (VELMOR::Properties::start, timepos_t (0));
		plist.add (VELMOR::Properties::length, timecnt_t (sr));
		plist.add (VELMOR::Properties::name, name);
		std::shared_ptr<VELMOR::Region> r = VELMOR::RegionFactory::create (material, plist, true);
		pl->add_region (r, timepos_t (at));
		return r;
	}

	RegionView* view_of (std::shared_ptr<VELMOR::Region> const& r) const { return editor_test::view_in (*rtv->view (), r); }

	void select_regions (std::vector<std::shared_ptr<VELMOR::Region>> const& rs)
	{
		ASSERT_TRUE (editor_test::select_in (*rtv->view (), rs));
		program_fixture::iterate_for (20);
	}

	/* slot `n` of the first track's clip slots */
	std::shared_ptr<VELMOR::Trigger> slot (uint32_t n) const
	{
		std::shared_ptr<VELMOR::Track> t = std::dynamic_pointer_cast<VELMOR::Track> (rtv->route ());
		return t && t->triggerbox () ? t->triggerbox ()->trigger (n) : std::shared_ptr<VELMOR::Trigger> ();
	}

	/* what the box shows: "route <name>", "region <name>", "slot <n>" or "" */
	static std::string shown (SelectionPropertiesBox& box)
	{
		if (box.slot_box () && box.slot_box ()->get_visible ()) {
			return (box.route_box ()->get_visible () ? "route+" : "") + std::string ("slot ") + std::to_string (box.slot_box ()->trigger_reference ().slot);
		}
		if (box.region_editor () && box.region_box ().get_visible ()) {
			return (box.route_box ()->get_visible () ? "route+" : "") + std::string ("region ") + box.region_editor ()->region ()->name ();
		}
		if (box.route_box ()->get_visible ()) {
			return "route " + (box.route () ? box.route ()->name () : std::string ());
		}
		return "";
	}
};

} // namespace

TEST_F (SelectionPropertiesBoxTest, ActionShowsTheBottomPaneAndIsSaved)
{
	Glib::RefPtr<Gtk::ToggleAction> act = props_action ();
	ASSERT_TRUE (act);
	EXPECT_EQ ("Show Editor Properties Box", act->property_label ().get_value ());
	EXPECT_EQ ("Show/Hide Bottom Panel", act->get_tooltip ());
	ShellPage* page = dynamic_cast<ShellPage*> (app->tabbable_by_name ("editor"));
	ASSERT_TRUE (page);
	EXPECT_EQ (Glib::RefPtr<Gtk::Action> (act), page->bottom_attachment_button.get_related_action ());

	for (bool yn : { false, true, false }) {
		act->set_active (yn);
		program_fixture::iterate_for (20);
		EXPECT_EQ (yn, page->att_bottom_visible ()) << yn;
		EXPECT_EQ (yn, editor ()->editor_props_shown ());
		/* the page's button reaches the action */
		XMLNode& state = editor ()->get_state ();
		std::string v;
		EXPECT_TRUE (state.get_property ("show-editor-props", v));
		EXPECT_EQ (yn ? "1" : "0", v);
		delete &state;
	}
	/* offered in the editor's menu beside the editor list */
	Gtk::CheckMenuItem* item = dynamic_cast<Gtk::CheckMenuItem*> (ActionManager::get_widget ("/ui/Main/Edit/show-editor-props"));
	ASSERT_TRUE (item);
	item->activate ();
	program_fixture::iterate_for (20);
	EXPECT_TRUE (page->att_bottom_visible ());
	item->activate ();
	program_fixture::iterate_for (20);
	EXPECT_FALSE (page->att_bottom_visible ());

	/* the page's own switch (its restored state) moves the action too */
	page->showhide_att_bottom (true);
	EXPECT_TRUE (act->get_active ());
	page->showhide_att_bottom (false);
	EXPECT_FALSE (act->get_active ());

	/* restored from the editor's state; absent means hidden */
	struct Case {
		char const* value;
		bool shown;
	};
	const Case cases[] = { { "1", true }, { "0", false }, { "yes", true }, { nullptr, false } };
	for (Case const& c : cases) {
		XMLNode& state = editor ()->get_state ();
		state.remove_property ("show-editor-props");
		if (c.value) {
			state.set_property ("show-editor-props", std::string (c.value));
		}
		act->set_active (!c.shown);
		editor ()->set_state (state, 0);
		delete &state;
		program_fixture::iterate_for (20);
		EXPECT_EQ (c.shown, act->get_active ()) << (c.value ? c.value : "(none)");
		EXPECT_EQ (c.shown, page->att_bottom_visible ()) << (c.value ? c.value : "(none)");
	}
	act->set_active (false);
}

/* What each selection brings up in the editor's box, in one sequence: the
 * region editor is kept for the same last region, stays when the selection
 * is cleared or only a time range is selected, and goes with a track or a
 * marker selected. */
TEST_F (SelectionPropertiesBoxTest, EditorBoxFollowsTheSelection)
{
	SelectionPropertiesBox& box = editor ()->selection_properties_box ();
	Selection& sel = editor ()->get_selection ();
	RegionEditor* kept = nullptr;
	VELMOR::Location* mark = new VELMOR::Location (*session, timepos_t (5 * sr), timepos_t (5 * sr), "mark", VELMOR::Location::IsMark);
	session->locations ()->add (mark);
	ASSERT_TRUE (program_fixture::wait_for ([mark] { return editor ()->find_location_markers (mark) != nullptr; }, 5000));

	struct Step {
		char const* what;
		std::function<void ()> act;
		std::string shown;
	};
	const Step steps[] = {
		{ "nothing selected: the master bus", [] () {}, "route Master" },
		{ "a track", [&] () { sel.set (rtv); }, "route Props" },
		{ "an audio region", [&] () { select_regions ({ a }); }, "region A" },
		{ "two regions: the last one", [&] () { select_regions ({ a, b }); kept = box.region_editor (); }, "region B" },
		{ "again with the same last region", [&] () { select_regions ({ b }); }, "region B" },
		{ "cleared", [&] () { sel.clear_regions (); }, "region B" },
		{ "a time range", [&] () { sel.set (timepos_t (0), timepos_t (sr)); }, "region B" },
		{ "another track", [&] () { sel.set (other); }, "route Other" },
		{ "a region again", [&] () { select_regions ({ a }); }, "region A" },
		{ "regions cleared, then a marker", [&] () {
			 sel.clear_regions ();
			 sel.set (editor ()->find_location_markers (mark)->start);
		 },
		  "route Other" },
	};
	for (Step const& s : steps) {
		s.act ();
		program_fixture::iterate_for (20);
		EXPECT_EQ (s.shown, shown (box)) << s.what;
		/* the pane below the editor makes room for what the box shows */
		EXPECT_GT (box.size_request ().height, 1) << s.what;
		EXPECT_EQ (box.size_request ().height, editor ()->properties_row ().size_request ().height) << s.what;
		if (std::string (s.what) == "again with the same last region") {
			/* not rebuilt: its peak level is not measured again */
			EXPECT_EQ (kept, box.region_editor ());
		}
		if (box.region_editor ()) {
			EXPECT_TRUE (dynamic_cast<AudioRegionEditor*> (box.region_editor ())) << s.what;
			EXPECT_EQ ("Region '" + box.region_editor ()->region ()->name () + "'", box.region_editor ()->get_label ()) << s.what;
			/* framed in black, 4 pixels inside its edge */
			EXPECT_EQ (0x000000ffu, box.region_editor ()->edge_color ()) << s.what;
			EXPECT_EQ (4, box.region_editor ()->padding ()) << s.what;
			ASSERT_TRUE (box.region_fx_box ()) << s.what;
			EXPECT_EQ (box.region_editor ()->region (), box.region_fx_box ()->region ());
			/* no effects on the region: the strip is hidden */
			EXPECT_TRUE (box.region_fx_box ()->panels ().empty ());
			EXPECT_FALSE (box.region_fx_box ()->scroller ().get_visible ());
			EXPECT_GE (box.region_box ().size_request ().height, 365) << s.what;
		} else {
			EXPECT_FALSE (box.region_fx_box ());
			EXPECT_FALSE (box.region_box ().get_visible ());
		}
		/* the editor's mask has no time clocks and no slot pane: neither is made */
		EXPECT_FALSE (box.time_info_box ()) << s.what;
		EXPECT_FALSE (box.slot_box ()) << s.what;
	}
	session->locations ()->remove (mark);
}

/* The shown region's editor goes at once when its region goes; hiding the
 * box drops it, showing the box again rebuilds it from the selection. */
TEST_F (SelectionPropertiesBoxTest, RegionEditorGoesWithItsRegionAndWithTheBox)
{
	SelectionPropertiesBox& box = editor ()->selection_properties_box ();
	select_regions ({ b });
	ASSERT_EQ ("region B", shown (box));

	show_props (false);
	EXPECT_FALSE (box.region_editor ());
	EXPECT_FALSE (box.route_box ()->get_visible ());
	show_props (true);
	EXPECT_EQ ("region B", shown (box));

	/* leaving the editor's tab unmaps the box too */
	app->show_tabbable (app->tabbable_by_name ("mixer"));
	EXPECT_TRUE (program_fixture::wait_for ([&box] { return !box.get_mapped (); }, 5000));
	EXPECT_FALSE (box.region_editor ());
	app->show_tabbable (app->tabbable_by_name ("editor"));
	EXPECT_TRUE (program_fixture::wait_for ([&box] { return box.get_mapped (); }, 5000));
	EXPECT_EQ ("region B", shown (box));

	pl->remove_region (b);
	ASSERT_TRUE (program_fixture::wait_for ([this] { return !view_of (b); }, 5000));
	EXPECT_FALSE (box.region_editor ());
	EXPECT_FALSE (box.region_fx_box ());
	EXPECT_FALSE (box.region_box ().get_visible ());
}

/* A box with the mixer's mask (the route pane only) never makes a region
 * editor; with the time-info bit it shows the clocks of a time range. A box
 * that is not mapped shows nothing. */
TEST_F (SelectionPropertiesBoxTest, MaskChoosesThePanes)
{
	Selection& sel = editor ()->get_selection ();
	struct Case {
		int mask;
		std::function<void ()> select;
		std::string shown;
		bool clocks;
	};
	const Case cases[] = {
		/* selecting regions drops the track selection: the route stays */
		{ SelectionPropertiesBox::ShowRoute, [&] () { sel.set (rtv); select_regions ({ a }); }, "route Master", false },
		{ SelectionPropertiesBox::ShowRoute, [&] () { sel.set (rtv); }, "route Props", false },
		{ SelectionPropertiesBox::ShowRoute, [&] () { sel.set (other); }, "route Other", false },
		{ SelectionPropertiesBox::ShowRegion, [&] () { sel.set (other); }, "route Master", false },
		{ SelectionPropertiesBox::ShowRegion, [&] () { select_regions ({ b }); }, "region B", false },
		{ SelectionPropertiesBox::ShowRoute | SelectionPropertiesBox::ShowTimeInfo, [&] () { sel.set (timepos_t (0), timepos_t (sr)); }, "route Master", true },
		{ SelectionPropertiesBox::ShowRoute, [&] () { sel.set (timepos_t (0), timepos_t (sr)); }, "route Master", false },
		/* the cue page's mask: a selected slot wins over the track */
		{ SelectionPropertiesBox::ShowRoute | SelectionPropertiesBox::ShowSlot, [&] () { sel.set (rtv); sel.set (slot (2)); }, "slot 2", false },
		{ SelectionPropertiesBox::ShowRoute | SelectionPropertiesBox::ShowSlot, [&] () { sel.set (rtv); }, "route Props", false },
		/* the editor's mask shows no slot */
		{ SelectionPropertiesBox::ShowRoute | SelectionPropertiesBox::ShowRegion, [&] () { sel.set (slot (1)); }, "route Master", false },
	};
	for (Case const& c : cases) {
		Gtk::Window w;
		SelectionPropertiesBox* box = new SelectionPropertiesBox (SelectionPropertiesBox::DispositionMask (c.mask));
		w.add (*box);
		box->set_session (session);
		/* not mapped: nothing */
		c.select ();
		EXPECT_EQ ("", shown (*box)) << c.mask;
		EXPECT_FALSE (box->region_editor ());
		w.show_all ();
		ASSERT_TRUE (program_fixture::wait_for ([box] { return box->get_mapped (); }, 5000));
		EXPECT_EQ (c.shown, shown (*box)) << c.mask;
		/* the clocks and the slot pane are made only where the mask shows them */
		EXPECT_EQ ((c.mask & SelectionPropertiesBox::ShowTimeInfo) != 0, box->time_info_box () != nullptr) << c.mask;
		EXPECT_EQ ((c.mask & SelectionPropertiesBox::ShowSlot) != 0, box->slot_box () != nullptr) << c.mask;
		EXPECT_EQ (c.clocks, box->time_info_box () && box->time_info_box ()->get_visible ()) << c.mask;
		w.remove ();
		delete box;
		sel.clear ();
	}
}

/* The route pane shows the route's name and a panel for each of its
 * plug-ins, following additions, removals and renames; the region pane
 * shows a panel for each effect on the region, a burst of changes rebuilt
 * once. */
TEST_F (SelectionPropertiesBoxTest, PanesShowThePlugInsOfTheRouteAndTheRegion)
{
	using namespace VELMOR;
	PluginInfoPtr info = PluginManager::instance ().find_plugin (LADSPA, "9339");
	ASSERT_TRUE (info);
	SelectionPropertiesBox& box = editor ()->selection_properties_box ();
	std::shared_ptr<Route> route = rtv->route ();

	editor ()->get_selection ().set (rtv);
	program_fixture::iterate_for (20);
	RoutePropertiesBox& rb = *box.route_box ();
	ASSERT_EQ (route, rb.route ());
	EXPECT_EQ ("Props", rb.name_text ());
	EXPECT_TRUE (rb.panels ().empty ());

	std::shared_ptr<PluginInsert> pi (new PluginInsert (*session, info->load (*session)));
	ASSERT_EQ (0, route->add_processor (pi, PreFader));
	EXPECT_TRUE (program_fixture::wait_for ([&rb] { return rb.panels ().size () == 1 && !rb.refill_pending (); }, 5000));
	ASSERT_TRUE (route->set_name ("Props 2"));
	EXPECT_TRUE (program_fixture::wait_for ([&rb] { return rb.name_text () == "Props 2"; }, 5000));
	ASSERT_EQ (0, route->remove_processor (pi));
	EXPECT_TRUE (program_fixture::wait_for ([&rb] { return rb.panels ().empty () && !rb.refill_pending (); }, 5000));
	route->set_name ("Props");

	/* a region with one effect, then two more added while it is shown */
	std::shared_ptr<RegionFxPlugin> fx (new RegionFxPlugin (*session, Temporal::AudioTime, info->load (*session)));
	ASSERT_TRUE (b->add_plugin (fx));
	select_regions ({ b });
	ASSERT_TRUE (box.region_fx_box ());
	RegionFxPropertiesBox* fb = box.region_fx_box ();
	EXPECT_EQ (1u, fb->panels ().size ());
	EXPECT_TRUE (fb->scroller ().get_visible ());
	ASSERT_TRUE (b->add_plugin (std::shared_ptr<RegionFxPlugin> (new RegionFxPlugin (*session, Temporal::AudioTime, info->load (*session)))));
	ASSERT_TRUE (b->add_plugin (std::shared_ptr<RegionFxPlugin> (new RegionFxPlugin (*session, Temporal::AudioTime, info->load (*session)))));
	/* rebuilt later, from the event loop, not at each change */
	EXPECT_EQ (1u, fb->panels ().size ());
	EXPECT_TRUE (program_fixture::wait_for ([fb] { return fb->panels ().size () == 3 && !fb->redisplay_pending (); }, 5000));
	/* the strip asks for room, up to 300 pixels */
	const int h = fb->strip ().size_request ().height;
	EXPECT_GE (h, 100);
	EXPECT_LE (h, 300 * std::max (1.f, UIConfiguration::instance ().get_ui_scale ()));
	ASSERT_TRUE (b->remove_plugin (fx));
	EXPECT_TRUE (program_fixture::wait_for ([fb] { return fb->panels ().size () == 2 && !fb->redisplay_pending (); }, 5000));
	/* the same box: the region editor was not rebuilt */
	EXPECT_EQ (fb, box.region_fx_box ());
}

/* A region's name on the timeline tells its state: muted, locked, and
 * " (Fx)" at the end while it has effects. */
TEST_F (SelectionPropertiesBoxTest, ARegionsNameTellsItHasEffects)
{
	using namespace VELMOR;
	PluginInfoPtr info = PluginManager::instance ().find_plugin (LADSPA, "9339");
	ASSERT_TRUE (info);
	RegionView* v = view_of (b);
	ASSERT_TRUE (v);
	const std::string was = b->name ();
	b->set_name ("Gtr");
	std::shared_ptr<RegionFxPlugin> fx (new RegionFxPlugin (*session, Temporal::AudioTime, info->load (*session)));
	struct Case {
		bool effect, locked, muted;
		const char* shown;
	};
	const Case cases[] = {
		{ false, false, false, "Gtr" },
		{ true, false, false, "Gtr (Fx)" },
		{ true, true, true, "\U0001F507 \u2629 Gtr (Fx)" },
		{ false, true, true, "\U0001F507 \u2629 Gtr" },
		{ false, false, false, "Gtr" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.shown);
		if (c.effect != b->has_region_fx ()) {
			ASSERT_TRUE (c.effect ? b->add_plugin (fx) : b->remove_plugin (fx));
		}
		b->set_locked (c.locked);
		b->set_muted (c.muted);
		EXPECT_TRUE (program_fixture::wait_for ([v, &c] { return v->get_item_name () == c.shown; }, 5000)) << v->get_item_name ();
	}
	b->set_name (was);
}

/* The region pane lists the region's effects by name in the order they
 * run and follows additions and removals made anywhere; the delete gesture
 * on an entry takes that effect off the region. An entry is styled by
 * whether its plug-in is there and whether it runs before the fades. */
TEST_F (SelectionPropertiesBoxTest, RegionPaneListsTheRegionsEffects)
{
	using namespace VELMOR;
	PluginInfoPtr info = PluginManager::instance ().find_plugin (LADSPA, "9339");
	ASSERT_TRUE (info);
	auto make = [&] (std::string const& name) {
		std::shared_ptr<RegionFxPlugin> fx (new RegionFxPlugin (*session, Temporal::AudioTime, info->load (*session)));
		fx->set_name (name);
		return fx;
	};
	std::shared_ptr<RegionFxPlugin> one = make ("one");
	std::shared_ptr<RegionFxPlugin> two = make ("two");
	std::shared_ptr<RegionFxPlugin> three = make ("three");
	ASSERT_TRUE (b->add_plugin (one));
	select_regions ({ b });
	ASSERT_TRUE (editor ()->selection_properties_box ().region_editor ());
	RegionEditor::RegionFxBox* fxb = editor ()->selection_properties_box ().region_editor ()->fx_box ();
	ASSERT_TRUE (fxb);
	auto names = [fxb] {
		std::vector<std::string> v;
		for (RegionEditor::RegionFxEntry* e : fxb->entries ()) {
			v.push_back (e->button ().get_text ());
		}
		return v;
	};
	typedef std::vector<std::string> Names;
	EXPECT_EQ (Names { "one" }, names ());

	ASSERT_TRUE (b->add_plugin (two));
	ASSERT_TRUE (b->add_plugin (three, one));
	EXPECT_TRUE (program_fixture::wait_for ([&] { return names () == Names ({ "three", "one", "two" }); }, 5000)) << names ().size ();
	ASSERT_TRUE (b->remove_plugin (one));
	EXPECT_TRUE (program_fixture::wait_for ([&] { return names () == Names ({ "three", "two" }); }, 5000)) << names ().size ();

	/* shift and the right button, released on "two" */
	RegionEditor::RegionFxEntry* e = fxb->entries ().back ();
	ASSERT_EQ ("two", e->name ());
	GdkEventButton ev = {};
	ev.type = GDK_BUTTON_RELEASE;
	ev.send_event = TRUE;
	ev.time = GDK_CURRENT_TIME;
	ev.button = Zedor2ezu::Keyboard::delete_but;
	ev.state = Zedor2ezu::Keyboard::delete_mod;
	fxb->list ().RowReleased (&ev, e);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return names () == Names ({ "three" }); }, 5000)) << names ().size ();
	int left = 0;
	b->foreach_plugin ([&left, &three] (std::weak_ptr<RegionFxPlugin> p) { left += p.lock () == three ? 1 : 100; });
	EXPECT_EQ (1, left);

	/* the kinds: a stub, and a plug-in after or before the fades */
	std::shared_ptr<RegionFxPlugin> stub (new RegionFxPlugin (*session, Temporal::AudioTime));
	struct Kind {
		std::shared_ptr<RegionFxPlugin> fx;
		bool pre;
		const char* widget;
		bool selectable;
		const char* tip;
	};
	const Kind kinds[] = {
		{ stub, false, "processor stub", false, "The Plugin is not available on this system" },
		{ three, false, "processor postfader", true, "Double-click to show generic GUI." },
		{ three, true, "processor prefader", true, "Double-click to show generic GUI." },
	};
	for (Kind const& k : kinds) {
		RegionEditor::RegionFxEntry entry (k.fx, k.pre);
		EXPECT_EQ (k.widget, entry.button ().get_name ()) << k.widget;
		EXPECT_EQ (k.selectable, entry.is_selectable ()) << k.widget;
		EXPECT_NE (std::string::npos, entry.tooltip ().find (k.tip)) << entry.tooltip ();
		EXPECT_EQ (0u, entry.tooltip ().find ("<b>" + k.fx->name () + "</b>")) << entry.tooltip ();
	}
	/* fades before the effects restyle the entries */
	std::shared_ptr<AudioRegion> ar = std::dynamic_pointer_cast<AudioRegion> (b);
	ASSERT_TRUE (ar);
	EXPECT_EQ ("processor postfader", fxb->entries ().front ()->button ().get_name ());
	ar->set_fade_before_fx (true);
	EXPECT_TRUE (program_fixture::wait_for ([fxb] { return fxb->entries ().size () == 1 && fxb->entries ().front ()->button ().get_name () == "processor prefader"; }, 5000));
	ar->set_fade_before_fx (false);
	ASSERT_TRUE (b->remove_plugin (three));
	EXPECT_TRUE (program_fixture::wait_for ([&] { return names ().empty (); }, 5000));
}

/* An automation row, or a point on its line, shows the route of the track
 * that owns it, and drops the region editor there was. */
TEST_F (SelectionPropertiesBoxTest, AutomationRowsAndPointsShowTheirTracksRoute)
{
	SelectionPropertiesBox& box = editor ()->selection_properties_box ();
	Selection& sel = editor ()->get_selection ();
	std::shared_ptr<VELMOR::Route> route = rtv->route ();
	std::shared_ptr<VELMOR::AutomationList> list = route->gain_control ()->alist ();
	list->clear ();
	list->add (timepos_t (sr), 0.5, false, false);
	list->add (timepos_t (2 * sr), 1.0, false, false);
	rtv->show_gain_automation (true);
	std::shared_ptr<AutomationTimeAxisView> gain_row = rtv->automation_child (route->gain_control ()->id ());
	ASSERT_TRUE (gain_row);
	ASSERT_TRUE (program_fixture::wait_for ([&gain_row] { return gain_row->line () && gain_row->line ()->npoints () == 2; }, 5000));

	struct Step {
		char const* what;
		std::function<void ()> act;
		std::string shown;
	};
	const Step steps[] = {
		{ "the other track", [&] () { sel.set (other); }, "route Other" },
		{ "the gain row of Props", [&] () { sel.set (gain_row.get ()); }, "route Props" },
		{ "the other track again", [&] () { sel.set (other); }, "route Other" },
		{ "a region", [&] () { select_regions ({ a }); }, "region A" },
		{ "a point on the gain line", [&] () { sel.set (gain_row->line ()->nth (1)); }, "route Props" },
	};
	for (Step const& s : steps) {
		s.act ();
		program_fixture::iterate_for (20);
		EXPECT_EQ (s.shown, shown (box)) << s.what;
	}
	sel.clear ();
	rtv->show_gain_automation (false);
	list->clear ();
}
