/* The header menu of a track's or bus's row, built as a right click on the
 * header builds it, on a session of the dummy backend: which entries an
 * active track, an inactive track and the master bus offer, and the entries
 * that act on all the selected rows (alignment, playlist, active, hide);
 * the header's group button and track number; the plug-ins' lanes in the
 * automation menu. */

#include <algorithm>
#include <memory>
#include <set>

#include <gtkmm/checkmenuitem.h>
#include <gtkmm/menu.h>
#include <gtkmm/radiomenuitem.h>
#include <gtkmm/separatormenuitem.h>

#include <gtest/gtest.h>

#include "zedor2ezu/keyboard.h"

#include "canvas/canvas.h"

#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"
#include "velmor/plugins/channel_strip.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "editing/automation/automation_time_axis_view.h"
#include "editing/context/selection.h"
#include "editing/editor/editor.h"
#include "editing/rows/audio_time_axis_view.h"
#include "editing/rows/route_time_axis_view.h"

#include "../../common/program_fixture.h"
#include "../editor_suite.h"

namespace {

std::string name_a, name_b;

bool
has (std::vector<std::string> const& v, std::string const& s)
{
	return std::find (v.begin (), v.end (), s) != v.end ();
}

Gtk::Menu&
menu_of (RouteTimeAxisView* row)
{
	row->build_display_menu ();
	return *row->display_menu_widget ();
}

class RowDisplayMenuTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		/* the build tree's own plug-ins, nothing of the system's */
		setenv ("LV2_PATH", PRAXEL_BUILD_DIR "/plugins/lv2", 1);
		setenv ("LADSPA_PATH", PRAXEL_BUILD_DIR "/plugins/ladspa", 1);
		ASSERT_TRUE (program_fixture::start_with_session ("praxel-rowmenu", "praxel-rowmenu-test", tmpdir, app, session));
		ASSERT_TRUE (editor ());
		app->show_tabbable (app->tabbable_by_name ("editor"));
		VELMOR::AudioTrackList tl = session->new_audio_track (1, 2, 0, 2, "Row", VELMOR::PresentationInfo::max_order);
		ASSERT_EQ (2u, tl.size ());
		name_a = tl.front ()->name ();
		name_b = tl.back ()->name ();
		program_fixture::iterate_for (200);
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }

	void SetUp () override
	{
		ASSERT_TRUE (wait_for ([this] { return (a = row_of (name_a)) != nullptr && (b = row_of (name_b)) != nullptr; }));
		for (RouteTimeAxisView* r : { a, b }) {
			r->route ()->set_active (true, this);
			r->track ()->set_align_choice (VELMOR::Automatic, true);
		}
		editor ()->get_selection ().clear ();
		ASSERT_TRUE (settle ());
	}

	RouteTimeAxisView* a = nullptr;
	RouteTimeAxisView* b = nullptr;
};

} // namespace

/* Which entries each kind of row offers. */
TEST_F (RowDisplayMenuTest, EntriesFollowTheRouteAndItsState)
{
	const std::vector<std::string> active_track = { "Color...", "Comments...", "Inputs...", "Outputs...", "Height", "Layers", "Alignment",
		                                        "Playlist", "Scale...", "Group", "Automation", "Active", "Hide", "Duplicate...", "Remove" };
	std::vector<std::string> got = editor_test::menu_labels (menu_of (a));
	std::vector<std::string> named;
	for (std::string const& l : got) {
		if (l != "-") {
			named.push_back (l);
		}
	}
	EXPECT_EQ (active_track, named);
	EXPECT_FALSE (has (got, "Chase MIDI notes")) << "an audio track does not chase notes";
	Gtk::CheckMenuItem* act = dynamic_cast<Gtk::CheckMenuItem*> (editor_test::menu_item (menu_of (a), "Active"));
	ASSERT_TRUE (act);
	EXPECT_TRUE (act->get_active ());

	/* an inactive track: only what brings it back, hides or removes it */
	a->route ()->set_active (false, this);
	ASSERT_TRUE (settle ());
	EXPECT_EQ ((std::vector<std::string> { "Active", "-", "Hide", "-", "Remove" }), editor_test::menu_labels (menu_of (a)));
	act = dynamic_cast<Gtk::CheckMenuItem*> (editor_test::menu_item (menu_of (a), "Active"));
	ASSERT_TRUE (act);
	EXPECT_FALSE (act->get_active ());
	act->activate ();
	EXPECT_TRUE (a->route ()->active ());

	/* the master bus is neither fed, (de)activated, grouped, copied nor removed here */
	RouteTimeAxisView* master = nullptr;
	for (TimeAxisView* tv : editor ()->get_track_views ()) {
		RouteTimeAxisView* r = dynamic_cast<RouteTimeAxisView*> (tv);
		if (r && r->route () && r->route ()->is_master ()) {
			master = r;
		}
	}
	if (master) {
		got = editor_test::menu_labels (menu_of (master));
		for (const char* absent : { "Inputs...", "Active", "Group", "Duplicate...", "Remove", "Playlist", "Layers" }) {
			EXPECT_FALSE (has (got, absent)) << absent;
		}
		for (const char* present : { "Color...", "Outputs...", "Automation", "Hide" }) {
			EXPECT_TRUE (has (got, present)) << present;
		}
	}
}

/* With two rows selected the entries speak for both. */
TEST_F (RowDisplayMenuTest, SelectedRowsShareAlignmentActiveAndHide)
{
	editor ()->get_selection ().set (a);
	editor ()->get_selection ().add (b);
	ASSERT_TRUE (settle ());
	ASSERT_EQ (2u, editor ()->get_selection ().tracks.size ());

	/* one playlist menu per row: not offered for two */
	Gtk::MenuItem* pl = editor_test::menu_item (menu_of (a), "Playlist");
	ASSERT_TRUE (pl);
	EXPECT_FALSE (pl->get_sensitive ());

	struct Case {
		const char* what;
		VELMOR::AlignChoice ca, cb;
		bool shown;
		const char* active_item;
	};
	const Case cases[] = {
		{ "both existing material", VELMOR::UseExistingMaterial, VELMOR::UseExistingMaterial, true, "Align With Existing Material" },
		{ "both capture time", VELMOR::UseCaptureTime, VELMOR::UseCaptureTime, true, "Align With Capture Time" },
		{ "different", VELMOR::UseExistingMaterial, VELMOR::UseCaptureTime, false, "" },
	};
	for (Case const& c : cases) {
		a->track ()->set_align_choice (c.ca, true);
		b->track ()->set_align_choice (c.cb, true);
		Gtk::MenuItem* al = editor_test::menu_item (menu_of (a), "Alignment");
		ASSERT_EQ (c.shown, al != nullptr) << c.what;
		if (!al) {
			continue;
		}
		Gtk::RadioMenuItem* on = dynamic_cast<Gtk::RadioMenuItem*> (editor_test::menu_item (*al->get_submenu (), c.active_item));
		ASSERT_TRUE (on) << c.what;
		EXPECT_TRUE (on->get_active ()) << c.what;
	}
	/* choosing one sets every selected track */
	Gtk::MenuItem* al = editor_test::menu_item (menu_of (a), "Alignment");
	ASSERT_FALSE (al);
	a->track ()->set_align_choice (VELMOR::UseExistingMaterial, true);
	b->track ()->set_align_choice (VELMOR::UseExistingMaterial, true);
	al = editor_test::menu_item (menu_of (a), "Alignment");
	ASSERT_TRUE (al);
	Gtk::RadioMenuItem* capture = dynamic_cast<Gtk::RadioMenuItem*> (editor_test::menu_item (*al->get_submenu (), "Align With Capture Time"));
	ASSERT_TRUE (capture);
	capture->set_active (true);
	EXPECT_EQ (VELMOR::UseCaptureTime, a->track ()->alignment_choice ());
	EXPECT_EQ (VELMOR::UseCaptureTime, b->track ()->alignment_choice ());

	/* one active and one inactive: "Active" is in between and activates both */
	b->route ()->set_active (false, this);
	ASSERT_TRUE (settle ());
	Gtk::CheckMenuItem* act = dynamic_cast<Gtk::CheckMenuItem*> (editor_test::menu_item (menu_of (a), "Active"));
	ASSERT_TRUE (act);
	EXPECT_TRUE (act->get_inconsistent ());
	act->activate ();
	ASSERT_TRUE (settle ());
	EXPECT_TRUE (a->route ()->active ());
	EXPECT_TRUE (b->route ()->active ());

	/* "Hide" hides the selected rows, not only the clicked one */
	Gtk::MenuItem* hide = editor_test::menu_item (menu_of (a), "Hide");
	ASSERT_TRUE (hide);
	hide->activate ();
	ASSERT_TRUE (settle ());
	EXPECT_FALSE (a->marked_for_display ());
	EXPECT_FALSE (b->marked_for_display ());
	a->set_marked_for_display (true);
	b->set_marked_for_display (true);
	editor ()->queue_redisplay_track_views ();
	ASSERT_TRUE (settle ());
}

/* "Hide" with a track and one of its automation lanes selected hides the
 * track and leaves the lane as it was (shown when the track comes back);
 * no row to hide is nothing to do. */
TEST_F (RowDisplayMenuTest, HideLeavesASelectedLaneAsItIs)
{
	a->show_gain_automation (true);
	ASSERT_TRUE (settle ());
	std::shared_ptr<AutomationTimeAxisView> lane = a->gain_automation_row ();
	ASSERT_TRUE (lane);
	ASSERT_TRUE (lane->marked_for_display ());
	editor ()->get_selection ().set (a);
	editor ()->get_selection ().add (lane.get ());
	ASSERT_EQ (2u, editor ()->get_selection ().tracks.size ());

	Gtk::MenuItem* hide = editor_test::menu_item (menu_of (a), "Hide");
	ASSERT_TRUE (hide);
	hide->activate ();
	ASSERT_TRUE (settle ());
	EXPECT_FALSE (a->marked_for_display ());
	EXPECT_TRUE (lane->marked_for_display ()) << "a lane among the selected rows is not hidden with them";
	EXPECT_TRUE (b->marked_for_display ());

	editor ()->hide_track_in_display (nullptr, false);
	editor ()->hide_track_in_display (nullptr, true);
	ASSERT_TRUE (settle ());
	EXPECT_TRUE (b->marked_for_display ());

	editor ()->show_track_in_display (a, false);
	ASSERT_TRUE (settle ());
	EXPECT_TRUE (a->marked_for_display ());
	EXPECT_TRUE (lane->marked_for_display ());
	editor ()->get_selection ().clear_tracks ();
	a->show_gain_automation (false);
	ASSERT_TRUE (settle ());
}

/* Showing a row brings a hidden track back; a hidden automation lane
 * passed to it stays hidden (it is only scrolled to). */
TEST_F (RowDisplayMenuTest, ShowingARowShowsTracksOnly)
{
	a->show_gain_automation (true);
	ASSERT_TRUE (settle ());
	std::shared_ptr<AutomationTimeAxisView> lane = a->gain_automation_row ();
	ASSERT_TRUE (lane);
	a->show_gain_automation (false);
	editor ()->hide_track_in_display (b, false);
	ASSERT_TRUE (settle ());
	ASSERT_FALSE (lane->marked_for_display ());
	ASSERT_FALSE (b->marked_for_display ());

	struct Case {
		const char* what;
		TimeAxisView* row;
		bool shown;
	} const cases[] = {
		{ "a hidden lane", lane.get (), false },
		{ "a hidden track", b, true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		for (bool scroll : { false, true }) {
			editor ()->show_track_in_display (c.row, scroll);
			ASSERT_TRUE (settle ());
			EXPECT_EQ (c.shown, c.row->marked_for_display ()) << (scroll ? "scrolled to" : "not scrolled to");
		}
	}
	EXPECT_TRUE (a->marked_for_display ());
}

/* The header's group button (hidden on low rows, a Ctrl-click leaves the
 * group) and the track number shown while the session asks for it. */
TEST_F (RowDisplayMenuTest, HeaderGroupButtonAndTrackNumber)
{
	EXPECT_EQ ("G", a->route_group_button.get_text ());
	EXPECT_EQ ("Group", a->route_group_button.get_tooltip_text ());
	const uint32_t normal = TimeAxisView::preset_height (TimeAxisView::HeightNormal);
	a->set_height (normal - 1);
	EXPECT_FALSE (a->route_group_button.get_visible ());
	a->set_height (normal);
	EXPECT_TRUE (a->route_group_button.get_visible ());

	VELMOR::RouteGroup* g = new VELMOR::RouteGroup (*session, "Pair");
	session->add_route_group (g);
	g->add (a->route ());
	ASSERT_EQ (g, a->route ()->route_group ());
	GdkEventButton ev {};
	ev.type = GDK_BUTTON_PRESS;
	ev.button = 1;
	ev.state = Zedor2ezu::Keyboard::PrimaryModifier;
	EXPECT_FALSE (a->route_group_click (&ev));
	EXPECT_EQ (nullptr, a->route ()->route_group ()) << "a Ctrl-click takes the route out of its group";
	session->remove_route_group (*g);

	session->config.set_track_name_number (true);
	ASSERT_TRUE (wait_for ([this] { return a->number_label.get_visible () && b->number_label.get_visible (); }));
	EXPECT_EQ (std::to_string (a->track_number ()), a->number_label.get_text ());
	EXPECT_NE (a->number_label.get_text (), b->number_label.get_text ());
	EXPECT_GE (a->track_number (), 1);
	int w, h;
	a->number_label.get_size_request (w, h);
	EXPECT_EQ (0, w % 2);
	session->config.set_track_name_number (false);
	EXPECT_TRUE (wait_for ([this] { return !a->number_label.get_visible (); }));
}

/* A plug-in's lanes are offered under "Processor automation", one menu per
 * plug-in; the route's own lanes stay in the automation menu. */
TEST_F (RowDisplayMenuTest, ProcessorAutomationHoldsEachPluginsLanes)
{
	a->build_automation_action_menu (false);
	std::vector<std::string> got = editor_test::menu_labels (*a->automation_menu ());
	EXPECT_FALSE (has (got, "Processor automation")) << "no plug-in, no processor menu";
	EXPECT_TRUE (has (got, "Fader"));

	if (!VELMOR::PluginManager::instance ().find_plugin (VELMOR::LV2, "urn:praxel:lv2/lv2/vq-eq/mono")) {
		VELMOR::PluginManager::instance ().refresh ();
	}
	VELMOR::PluginInfoPtr info = VELMOR::PluginManager::instance ().find_plugin (VELMOR::LV2, "urn:praxel:lv2/lv2/vq-eq/mono");
	ASSERT_TRUE (info);
	std::shared_ptr<VELMOR::PluginInsert> insert (new VELMOR::PluginInsert (*session, info->load (*session)));
	ASSERT_EQ (0, a->route ()->add_processor (insert, VELMOR::PreFader));
	ASSERT_TRUE (settle ());
	a->build_automation_action_menu (false);
	Gtk::MenuItem* procs = editor_test::menu_item (*a->automation_menu (), "Processor automation");
	ASSERT_TRUE (procs && procs->get_submenu ());
	EXPECT_TRUE (procs->get_sensitive ());
	ASSERT_EQ (1u, procs->get_submenu ()->items ().size ());
	Gtk::MenuItem& plugin = procs->get_submenu ()->items ()[0];
	EXPECT_EQ (insert->name (), plugin.get_label ());
	ASSERT_TRUE (plugin.get_submenu ());
	EXPECT_FALSE (plugin.get_submenu ()->items ().empty ());
	EXPECT_TRUE (has (editor_test::menu_labels (*a->automation_menu ()), "Fader")) << "the route's own lanes stay at the top";

	/* for two selected rows the processors of one are not offered */
	editor ()->get_selection ().set (a);
	editor ()->get_selection ().add (b);
	a->build_automation_action_menu (true);
	procs = editor_test::menu_item (*a->automation_menu (), "Processor automation");
	ASSERT_TRUE (procs);
	EXPECT_FALSE (procs->get_sensitive ());
	editor ()->get_selection ().clear ();
	a->route ()->remove_processor (insert);
}

/* The master's limiter, a stage of the console, is offered under "Processor
 * automation" with its parameters; the console's other stages, on the
 * master and on a track, are not. */
TEST_F (RowDisplayMenuTest, MastersLimiterIsAmongTheProcessorLanes)
{
	/* the editor's row of the master, else one of our own */
	RouteTimeAxisView* master = nullptr;
	for (TimeAxisView* tv : editor ()->get_track_views ()) {
		RouteTimeAxisView* r = dynamic_cast<RouteTimeAxisView*> (tv);
		if (r && r->route () && r->route ()->is_master ()) {
			master = r;
		}
	}
	std::unique_ptr<AudioTimeAxisView> own;
	if (!master) {
		ASSERT_TRUE (session->master_out ());
		own.reset (new AudioTimeAxisView (*editor (), session, *editor ()->get_canvas ()));
		own->set_route (session->master_out ());
		master = own.get ();
	}
	VELMOR::ChannelStrip* strip = master->route ()->channel_strip ();
	ASSERT_TRUE (strip);
	std::shared_ptr<VELMOR::PluginInsert> limiter = strip->insert (VELMOR::Processor::Limiter);
	ASSERT_TRUE (limiter) << "the console's processors did not load";
	ASSERT_TRUE (strip->insert (VELMOR::Processor::Compressor));

	std::set<std::shared_ptr<VELMOR::Processor>> offered;
	bool enable = false;
	for (RouteTimeAxisView::AutomatableParameter const& p : master->automatable_parameters ()) {
		if (p.processor) {
			offered.insert (p.processor);
			enable = enable || (p.processor == limiter && p.name == "Limiter Enable");
		}
	}
	EXPECT_EQ (std::set<std::shared_ptr<VELMOR::Processor>> { limiter }, offered);
	EXPECT_TRUE (enable);

	master->build_automation_action_menu (false);
	Gtk::MenuItem* procs = editor_test::menu_item (*master->automation_menu (), "Processor automation");
	ASSERT_TRUE (procs && procs->get_submenu ());
	ASSERT_EQ (1u, procs->get_submenu ()->items ().size ());
	EXPECT_EQ (limiter->display_name (), procs->get_submenu ()->items ()[0].get_label ());

	/* a track's console stages stay out */
	for (RouteTimeAxisView::AutomatableParameter const& p : a->automatable_parameters ()) {
		EXPECT_FALSE (p.processor) << p.group << " " << p.name;
	}
}
