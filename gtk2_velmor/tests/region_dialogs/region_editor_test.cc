/* The region properties pane on a session of the dummy backend: its clocks
 * follow the region, a committed clock edit moves, trims or sets the sync
 * point of the region as one named undo step, the tempo and meter entries
 * take only what the region can hold, the name is applied when the entry is
 * left, and "Audition" follows the session's audition. The effects box adds
 * what is chosen or dropped where its menu or the drop was (favourites
 * with their presets), reorders, copies or moves between regions, copies
 * one effect's settings onto another, says failures once a batch, deletes
 * at idle and clears automation. */

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include <gdk/gdkkeysyms.h>
#include <gtkmm/separatormenuitem.h>
#include <glibmm/main.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>

#include "zelt/compose.h"
#include "zelt/string_convert.h"

#include <gtest/gtest.h>

#include "velmor/media/audioregion.h"
#include "velmor/media/audiosource.h"
#include "velmor/media/playlist.h"
#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"
#include "velmor/media/region_factory.h"
#include "velmor/plugins/plugin_info.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/plugins/region_fx_plugin.h"
#include "velmor/session/session.h"
#include "temporal/tempo.h"

#include "program/actions.h"
#include "app/ui/velmor_ui.h"
#include "utils/utils.h"
#include "editing/editor/editor.h"
#include "editing/properties/region_editor.h"
#include "editing/properties/region_fx_box.h"
#include "windows/window_manager.h"
#include "plugins/windows/new_plugin_preset_dialog.h"
#include "plugins/windows/plugin_window_proxy.h"
#include "editing/rows/route_time_axis_view.h"
#include "shared_widgets/audio_clock.h"

#include "../common/program_fixture.h"
#include "../common/widget_events.h"
#include "../editing/editor_suite.h"

using namespace Temporal;

namespace {

/* A key press as the entry receives it from the keyboard. */
bool
press (Gtk::Entry& entry, guint keyval)
{
	GdkEvent* ev = gdk_event_new (GDK_KEY_PRESS);
	ev->key.window = GDK_WINDOW (g_object_ref (entry.get_window ()->gobj ()));
	ev->key.send_event = TRUE;
	ev->key.time = GDK_CURRENT_TIME;
	ev->key.keyval = keyval;
	ev->key.hardware_keycode = test_support::keycode_of (keyval);
	const bool handled = gtk_widget_event (GTK_WIDGET (entry.gobj ()), ev);
	gdk_event_free (ev);
	return handled;
}

void
type (Gtk::Entry& entry, std::string const& text)
{
	for (char c : text) {
		press (entry, gdk_unicode_to_keyval ((guint32) (unsigned char) c));
	}
}

class RegionEditorTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		/* the build tree's LADSPA library: plug-ins for the effects box (and
		 * only the build tree's plug-ins) */
		setenv ("LADSPA_PATH", PRAXEL_BUILD_DIR "/plugins/ladspa", 1);
		setenv ("LV2_PATH", PRAXEL_BUILD_DIR "/plugins/lv2", 1);
		ASSERT_TRUE (program_fixture::start_with_session ("praxel-regioneditor", "praxel-regioneditor-test", tmpdir, app, session));
		ASSERT_TRUE (editor ());
		app->show_tabbable (app->tabbable_by_name ("editor"));
		program_fixture::iterate_for (200);
		ASSERT_TRUE (editor_test::import_stereo_track (tmpdir, "Props", session->sample_rate ()));
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }

	samplecnt_t sr = 0;
	std::shared_ptr<VELMOR::Playlist> pl;
	std::shared_ptr<VELMOR::Region> r;
	std::unique_ptr<Gtk::Window> win;
	RegionEditor* pane = nullptr;

	void SetUp () override
	{
		sr = session->sample_rate ();
		RouteTimeAxisView* rtv = row_of ("Props");
		ASSERT_TRUE (rtv);
		pl = rtv->playlist ();
		std::shared_ptr<VELMOR::Region> material = pl->region_list ().front ();
		ASSERT_TRUE (material);
		/* one second of the file at 1 s */
		ZELT::PropertyList plist;
		plist.add (VELMOR::Properties::start, timepos_t (0));
		plist.add (VELMOR::Properties::length, timecnt_t (sr));
		plist.add (VELMOR::Properties::name, std::string ("piece"));
		r = VELMOR::RegionFactory::create (material, plist, true);
		pl->add_region (r, timepos_t (sr));
		win.reset (new Gtk::Window);
		pane = new RegionEditor (session, r);
		win->add (*Gtk::manage (pane));
		win->show_all ();
		program_fixture::iterate_for (30);
	}
	void TearDown () override
	{
		win.reset ();
		if (r && r->playlist ()) {
			pl->remove_region (r);
		}
		program_fixture::iterate_for (10);
	}

	/* A value committed in a clock as the keyboard edit ends it. */
	static void commit_position (AudioClock& c, samplepos_t s)
	{
		c.set (timepos_t (s), true);
		c.ValueChanged ();
		program_fixture::iterate_for (10);
	}
	static void commit_duration (AudioClock& c, samplecnt_t s)
	{
		c.set_duration (timecnt_t (s), true);
		c.ValueChanged ();
		program_fixture::iterate_for (10);
	}

	samplepos_t sync_absolute () const
	{
		int dir;
		const timecnt_t off = r->sync_offset (dir);
		return r->position_sample () + (dir < 0 ? -off.samples () : off.samples ());
	}
};

} // namespace

TEST_F (RegionEditorTest, ClocksShowTheRegionAndFollowItsChanges)
{
	EXPECT_EQ (pane->position_clock ().last_when ().samples (), sr);
	/* the last sample, not the first one after */
	EXPECT_EQ (pane->end_clock ().last_when ().samples (), 2 * sr - 1);
	EXPECT_EQ (pane->length_clock ().current_duration ().samples (), sr);
	EXPECT_EQ (pane->start_clock ().last_when ().samples (), 0);
	EXPECT_FALSE (pane->start_clock ().editable ());
	EXPECT_TRUE (pane->length_clock ().is_duration ());
	/* audio time: minutes and seconds in all six */
	for (AudioClock* c : { &pane->position_clock (), &pane->end_clock (), &pane->length_clock (), &pane->sync_relative_clock (),
	                       &pane->sync_absolute_clock (), &pane->start_clock () }) {
		EXPECT_EQ (c->mode (), AudioClock::MinSec) << c->name ();
	}
	/* one clock's mode is every clock's */
	pane->length_clock ().set_mode (AudioClock::Samples);
	EXPECT_EQ (pane->start_clock ().mode (), AudioClock::Samples);

	/* a move made elsewhere shows */
	r->set_position (timepos_t (3 * sr));
	ASSERT_TRUE (program_fixture::wait_for ([&] { return pane->position_clock ().last_when ().samples () == 3 * sr; }, 3000));
	EXPECT_EQ (pane->end_clock ().last_when ().samples (), 4 * sr - 1);
	r->set_sync_position (timepos_t (3 * sr + sr / 4));
	ASSERT_TRUE (program_fixture::wait_for ([&] { return pane->sync_relative_clock ().current_duration ().samples () == sr / 4; }, 3000));
	EXPECT_EQ (pane->sync_absolute_clock ().last_when ().samples (), 3 * sr + sr / 4);
	EXPECT_EQ (pane->sources_caption (), r->sources ().size () < 2 ? "Source:" : "Sources:");
	EXPECT_EQ (pane->sources_view ().get_model ()->children ().size (), r->sources ().size ());
	EXPECT_TRUE (pane->fx_box_shown ()) << "an audio region lists its effects";
}

TEST_F (RegionEditorTest, CommittedClocksAreOneNamedUndoStepEach)
{
	struct Case {
		const char* what;
		std::function<void (RegionEditorTest&)> edit;
		const char* undo_name;
		samplepos_t position, length, sync;
	};
	const samplecnt_t s = sr;
	const Case cases[] = {
		{ "position", [s] (RegionEditorTest& t) { commit_position (t.pane->position_clock (), 5 * s / 2); }, "change region start position", 5 * s / 2, s, 5 * s / 2 },
		{ "end", [s] (RegionEditorTest& t) { commit_position (t.pane->end_clock (), s + s / 2 - 1); }, "change region end position", s, s / 2, s },
		{ "length", [s] (RegionEditorTest& t) { commit_duration (t.pane->length_clock (), s / 4); }, "change region length", s, s / 4, s },
		{ "relative sync", [s] (RegionEditorTest& t) { commit_duration (t.pane->sync_relative_clock (), s / 10); }, "change region sync point", s, s, s + s / 10 },
		{ "absolute sync", [s] (RegionEditorTest& t) { commit_position (t.pane->sync_absolute_clock (), s + s / 3); }, "change region sync point", s, s, s + s / 3 },
	};
	for (Case const& c : cases) {
		ASSERT_EQ (r->position_sample (), sr) << c.what;
		ASSERT_EQ (r->length_samples (), sr) << c.what;
		const uint32_t depth = session->undo_depth ();
		c.edit (*this);
		EXPECT_EQ (session->undo_depth (), depth + 1) << c.what;
		EXPECT_EQ (session->next_undo (), c.undo_name) << c.what;
		EXPECT_EQ (r->position_sample (), c.position) << c.what;
		EXPECT_EQ (r->length_samples (), c.length) << c.what;
		EXPECT_EQ (sync_absolute (), c.sync) << c.what;
		/* the clocks show what the region took */
		ASSERT_TRUE (program_fixture::wait_for ([&] { return pane->position_clock ().last_when ().samples () == c.position; }, 3000)) << c.what;
		EXPECT_EQ (pane->end_clock ().last_when ().samples (), c.position + c.length - 1) << c.what;
		session->undo (1);
		program_fixture::iterate_for (10);
		EXPECT_EQ (r->position_sample (), sr) << "undo of " << c.what;
		EXPECT_EQ (r->length_samples (), sr) << "undo of " << c.what;
		EXPECT_EQ (session->undo_depth (), depth) << c.what;
		r->clear_sync_position ();
	}
}

TEST_F (RegionEditorTest, EditsOfARegionOutsideAPlaylistAreDropped)
{
	pl->remove_region (r);
	program_fixture::iterate_for (10);
	const uint32_t depth = session->undo_depth ();
	commit_position (pane->position_clock (), 3 * sr);
	commit_position (pane->end_clock (), sr + 10);
	commit_duration (pane->length_clock (), 10);
	EXPECT_EQ (session->undo_depth (), depth);
	EXPECT_EQ (r->position_sample (), sr);
	EXPECT_EQ (r->length_samples (), sr);
	/* the end and length clocks come back to the region at once */
	EXPECT_EQ (pane->end_clock ().last_when ().samples (), 2 * sr - 1);
	EXPECT_EQ (pane->length_clock ().current_duration ().samples (), sr);
}

TEST_F (RegionEditorTest, TempoAndMeterEntriesTakeOnlyWhatTheRegionCanHold)
{
	EXPECT_EQ (pane->tempo_entry ().get_text (), "undefined");
	EXPECT_EQ (pane->meter_entry ().get_text (), "undefined");
	struct Case {
		bool tempo;
		const char* typed;
		const char* shown;  /* what the entry holds after Return */
		double bpm;         /* the region's tempo after it (0: none yet) */
		int divisions, note; /* the region's meter after it (0: none yet) */
	};
	const Case cases[] = {
		{ true, "0", "", 0, 0, 0 },
		{ true, "-", "", 0, 0, 0 },
		{ true, "-5", "", 0, 0, 0 },
		{ true, "5000", "", 0, 0, 0 },
		{ true, "a1b2x0", "120", 120, 0, 0 }, /* letters are not typed */
		{ false, "0/4", "", 120, 0, 0 },
		{ false, "300/4", "", 120, 0, 0 },
		{ false, "7/0", "", 120, 0, 0 },
		{ false, "4/6", "", 120, 0, 0 },
		{ false, "4/", "", 120, 0, 0 },
		{ false, "/7/8", "7/8", 120, 7, 8 }, /* "/" first, and a second "/", are not typed */
		{ false, "7//8a", "7/8", 120, 7, 8 },
		{ false, "5/3", "5/3", 120, 5, 3 },
		{ true, "96.5", "96.5", 96.5, 5, 3 },
	};
	for (Case const& c : cases) {
		Gtk::Entry& e = c.tempo ? pane->tempo_entry () : pane->meter_entry ();
		e.set_text ("");
		e.grab_focus ();
		type (e, c.typed);
		EXPECT_TRUE (press (e, GDK_Return)) << c.typed;
		program_fixture::iterate_for (10);
		EXPECT_EQ (e.get_text (), c.shown) << c.typed;
		if (c.bpm > 0) {
			ASSERT_TRUE (r->tempo ()) << c.typed;
			EXPECT_NEAR (r->tempo ()->note_types_per_minute (), c.bpm, 1e-6) << c.typed;
			EXPECT_EQ (r->tempo ()->note_type (), 4) << c.typed;
		} else {
			EXPECT_FALSE (r->tempo ()) << c.typed;
		}
		if (c.divisions > 0) {
			ASSERT_TRUE (r->meter ()) << c.typed;
			EXPECT_EQ (r->meter ()->divisions_per_bar (), c.divisions) << c.typed;
			EXPECT_EQ (r->meter ()->note_value (), c.note) << c.typed;
		} else {
			EXPECT_FALSE (r->meter ()) << c.typed;
		}
	}
	/* a tab does not move on from the tempo entry: it is not typed */
	EXPECT_TRUE (press (pane->tempo_entry (), GDK_Tab));
}

TEST_F (RegionEditorTest, NameIsAppliedWhenTheEntryIsLeftWithoutUndo)
{
	const uint32_t depth = session->undo_depth ();
	Gtk::Entry& e = pane->name_entry ();
	e.grab_focus ();
	e.set_text ("pi");
	program_fixture::iterate_for (5);
	EXPECT_EQ (r->name (), "piece") << "not renamed at each keystroke";
	e.set_text ("verse");
	e.activate ();
	EXPECT_EQ (r->name (), "verse");
	/* an empty name is not taken */
	e.set_text ("");
	e.activate ();
	EXPECT_EQ (r->name (), "verse");
	EXPECT_EQ (e.get_text (), "verse");
	EXPECT_EQ (session->undo_depth (), depth);
	/* a rename made elsewhere shows */
	r->set_name ("chorus");
	ASSERT_TRUE (program_fixture::wait_for ([&] { return e.get_text () == "chorus"; }, 3000));
}

TEST_F (RegionEditorTest, AuditionButtonFollowsTheSessionsAudition)
{
	Gtk::ToggleButton& b = pane->audition_button ();
	EXPECT_FALSE (b.get_can_focus ());
	b.set_active (true);
	ASSERT_TRUE (program_fixture::wait_for ([] { return session->is_auditioning (); }, 3000));
	/* the audition ends by itself or is cancelled elsewhere: the button comes up */
	session->cancel_audition ();
	ASSERT_TRUE (program_fixture::wait_for ([&b] { return !b.get_active (); }, 5000));
	EXPECT_FALSE (session->is_auditioning ());
}

TEST_F (RegionEditorTest, DeleteRequestResetsTheClocksAndKeepsThePane)
{
	pane->position_clock ().set (timepos_t (7 * sr), true);
	GdkEvent* ev = gdk_event_new (GDK_DELETE);
	ev->any.window = GDK_WINDOW (g_object_ref (win->get_window ()->gobj ()));
	const bool handled = gtk_widget_event (GTK_WIDGET (pane->gobj ()), ev);
	gdk_event_free (ev);
	EXPECT_TRUE (handled);
	EXPECT_EQ (pane->position_clock ().last_when ().samples (), sr);
	EXPECT_TRUE (pane->get_parent ());
}

namespace {

/* a region effect named `name` of the build tree's LADSPA plug-in `id`
 * (null when there is no such plug-in) */
std::shared_ptr<VELMOR::RegionFxPlugin>
ladspa_effect (char const* id, std::string const& name)
{
	VELMOR::PluginInfoPtr info = VELMOR::PluginManager::instance ().find_plugin (VELMOR::LADSPA, id);
	if (!info) {
		return std::shared_ptr<VELMOR::RegionFxPlugin> ();
	}
	std::shared_ptr<VELMOR::RegionFxPlugin> fx (new VELMOR::RegionFxPlugin (*session, Temporal::AudioTime, info->load (*session)));
	fx->set_name (name);
	return fx;
}

std::shared_ptr<VELMOR::RegionFxPlugin>
effect (std::string const& name)
{
	return ladspa_effect ("9339", name);
}

/* the labels of a menu's items, its separators left out */
std::vector<std::string>
item_labels (Gtk::Menu* m)
{
	std::vector<std::string> v;
	for (Gtk::Widget* w : m->get_children ()) {
		Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (w);
		if (mi && !dynamic_cast<Gtk::SeparatorMenuItem*> (mi) && mi->get_child ()) {
			if (Gtk::Label* l = dynamic_cast<Gtk::Label*> (mi->get_child ())) {
				v.push_back (l->get_text ());
			}
		}
	}
	return v;
}

std::vector<std::string>
effect_names (std::shared_ptr<VELMOR::Region> const& r)
{
	std::vector<std::string> v;
	r->foreach_plugin ([&v] (std::weak_ptr<VELMOR::RegionFxPlugin> w) {
		if (auto fx = w.lock ()) {
			v.push_back (fx->name ());
		}
	});
	return v;
}

GdkEventButton
button_event (GdkEventType type, guint button, guint state = 0)
{
	GdkEventButton ev = {};
	ev.type = type;
	ev.send_event = TRUE;
	ev.time = GDK_CURRENT_TIME;
	ev.button = button;
	ev.state = state;
	return ev;
}

} // namespace

TEST_F (RegionEditorTest, EffectsBoxAddsChosenPluginsWhereItsMenuWasOpened)
{
	typedef std::vector<std::string> Names;
	for (char const* n : { "a", "b", "c", "d" }) {
		std::shared_ptr<VELMOR::RegionFxPlugin> fx = effect (n);
		ASSERT_TRUE (fx) << "no plug-in to use";
		ASSERT_TRUE (r->add_plugin (fx));
	}
	RegionEditor::RegionFxBox* box = pane->fx_box ();
	ASSERT_TRUE (box);
	ASSERT_TRUE (program_fixture::wait_for ([box] { return box->entries ().size () == 4; }, 3000));
	VELMOR::PluginInfoPtr info = VELMOR::PluginManager::instance ().find_plugin (VELMOR::LADSPA, "9339");
	auto three = [&info] {
		SelectedPlugins ps;
		for (int i = 0; i < 3; ++i) {
			ps.push_back (info->load (*session));
		}
		return ps;
	};

	/* a right click on the top of the second entry: the placeholder marks the place */
	RegionEditor::RegionFxEntry* second = *std::next (box->entries ().begin ());
	win->resize (800, 600);
	ASSERT_TRUE (program_fixture::wait_for ([second] { return second->widget ().get_mapped () && second->widget ().get_allocation ().get_height () > 2; }, 3000));
	int ox = 0, oy = 0;
	second->widget ().get_window ()->get_origin (ox, oy);
	Gtk::Allocation const a = second->widget ().get_allocation ();
	gdk_display_warp_pointer (gdk_display_get_default (), gdk_screen_get_default (), ox + a.get_x () + a.get_width () / 2, oy + a.get_y () + 1);
	gdk_display_sync (gdk_display_get_default ());
	GdkEventButton ev = button_event (GDK_BUTTON_PRESS, 3);
	EXPECT_TRUE (box->list ().RowPressed (&ev, second));
	const int at = box->list ().placeholder_index ();
	EXPECT_EQ (at, 1) << "the placeholder is not where the entry was clicked";
	EXPECT_EQ (box->placement (), at);
	VELMOR_UI_UTILS::shared_popup_menu ();
	box->list ().drop_placeholder ();
	box->use_plugins (three ());
	program_fixture::iterate_for (10);
	Names want { "a", "b", "c", "d" };
	const std::string n = info->name;
	want.insert (want.begin () + at, { n, n, n });
	EXPECT_EQ (effect_names (r), want) << "at " << at;

	/* one on the empty part: at the end */
	GdkEventButton empty = button_event (GDK_BUTTON_PRESS, 3);
	EXPECT_TRUE (box->list ().RowPressed (&empty, nullptr));
	EXPECT_EQ (box->placement (), -1);
	VELMOR_UI_UTILS::shared_popup_menu ();
	SelectedPlugins one { info->load (*session) };
	box->use_plugins (one);
	want.push_back (n);
	EXPECT_EQ (effect_names (r), want);
	EXPECT_EQ (box->entries ().size (), want.size ()) << "the list follows the region";
}

TEST_F (RegionEditorTest, EffectsBoxMenusOfferWhatAnEntryCanDo)
{
	std::shared_ptr<VELMOR::RegionFxPlugin> fx = effect ("one");
	ASSERT_TRUE (fx);
	ASSERT_TRUE (r->add_plugin (fx));
	RegionEditor::RegionFxBox* box = pane->fx_box ();
	ASSERT_TRUE (program_fixture::wait_for ([box] { return box->entries ().size () == 1; }, 3000));
	/* an effect whose plug-in is not installed here */
	RegionEditor::RegionFxEntry stub (std::shared_ptr<VELMOR::RegionFxPlugin> (new VELMOR::RegionFxPlugin (*session, Temporal::AudioTime)), false);
	typedef std::vector<std::string> Labels;
	EXPECT_EQ (item_labels (box->build_menu (nullptr)), Labels { "New Plugin" });
	EXPECT_EQ (item_labels (box->build_menu (box->entries ().front ())),
	           (Labels { "New Plugin", "Edit...", "Edit with generic controls...", "Automation Enable", "Clear All Automation", "Delete" }));
	/* a plug-in that is not here: only adding and deleting */
	EXPECT_EQ (item_labels (box->build_menu (&stub)), (Labels { "New Plugin", "Delete" }));

	/* "New Plugin" holds the plug-in selector's menu while the menu is up,
	 * and gives it back when it goes */
	Gtk::Menu* m = box->build_menu (nullptr);
	std::vector<Gtk::Widget*> const children = m->get_children ();
	ASSERT_FALSE (children.empty ());
	Gtk::MenuItem* np = dynamic_cast<Gtk::MenuItem*> (children.front ());
	ASSERT_TRUE (np);
	m->popup (3, GDK_CURRENT_TIME);
	ASSERT_TRUE (program_fixture::wait_for ([m] { return m->get_mapped (); }, 3000));
	Gtk::Menu* plugins = np->get_submenu ();
	EXPECT_TRUE (plugins) << "no plug-ins to choose from";
	m->popdown ();
	ASSERT_TRUE (program_fixture::wait_for ([m] { return !m->get_mapped (); }, 3000));
	EXPECT_FALSE (np->get_submenu ());
	VELMOR_UI_UTILS::shared_popup_menu ();
	if (plugins) {
		EXPECT_TRUE (GTK_IS_MENU (plugins->gobj ())) << "the selector's menu went with the popup";
	}

	/* a double click shows the generic controls (the plug-in has no editor of its own), once */
	GdkEventButton dbl = button_event (GDK_2BUTTON_PRESS, 1);
	EXPECT_TRUE (box->list ().RowPressed (&dbl, box->entries ().front ()));
	Gtk::Window* w = RegionEditor::RegionFxBox::plugin_window (fx);
	ASSERT_TRUE (w);
	ASSERT_TRUE (program_fixture::wait_for ([w] { return w->get_mapped (); }, 3000));
	/* behind the window manager's proxy "RFX-<id>", which keeps the kind of editor */
	PluginWindowProxy* wp = RegionEditor::RegionFxBox::window_proxy (fx);
	ASSERT_TRUE (wp);
	EXPECT_EQ (wp->name (), "RFX-" + fx->id ().to_s ());
	EXPECT_NE (std::find (WM::Manager::instance ().proxies ().begin (), WM::Manager::instance ().proxies ().end (), wp), WM::Manager::instance ().proxies ().end ());
	EXPECT_FALSE (wp->custom_ui_shown ()) << "generic controls: no editor of its own";
	EXPECT_EQ (w->get_title ().find (r->name () + ": " + fx->name () + " (by "), 0u) << w->get_title ();
	{
		XMLNode& st = wp->get_state ();
		std::string cu;
		bool custom = true;
		EXPECT_TRUE (st.get_property ("custom-ui", cu));
		EXPECT_TRUE (ZELT::string_to_bool (cu, custom)) << cu;
		EXPECT_FALSE (custom);
		delete &st;
	}
	/* a second double click toggles the same window */
	EXPECT_TRUE (box->list ().RowPressed (&dbl, box->entries ().front ()));
	EXPECT_EQ (RegionEditor::RegionFxBox::plugin_window (fx), w) << "a second window for the same effect";
	ASSERT_TRUE (program_fixture::wait_for ([w] { return !w->get_mapped (); }, 3000));
	EXPECT_TRUE (box->list ().RowPressed (&dbl, box->entries ().front ()));
	ASSERT_TRUE (program_fixture::wait_for ([w] { return w->get_mapped (); }, 3000));
	/* the region's view going away hides the window; the window stays the effect's */
	pl->remove_region (r);
	EXPECT_TRUE (program_fixture::wait_for ([w] { return !w->get_mapped (); }, 3000)) << "the window outlived the region's view";
	EXPECT_EQ (RegionEditor::RegionFxBox::plugin_window (fx), w);
	/* the effect gone, its window and proxy go */
	ASSERT_TRUE (r->remove_plugin (fx));
	EXPECT_TRUE (program_fixture::wait_for ([&fx] { return !RegionEditor::RegionFxBox::window_proxy (fx); }, 3000));
	EXPECT_FALSE (RegionEditor::RegionFxBox::plugin_window (fx));

	/* a double click on the stub does nothing */
	box->list ().RowPressed (&dbl, &stub);
	EXPECT_FALSE (RegionEditor::RegionFxBox::plugin_window (stub.region_fx_plugin ()));
}

TEST_F (RegionEditorTest, EffectsBoxDeletesAtIdleAndClearsAutomationAsOneStep)
{
	std::shared_ptr<VELMOR::RegionFxPlugin> fx = effect ("one");
	ASSERT_TRUE (fx);
	ASSERT_TRUE (r->add_plugin (fx));
	RegionEditor::RegionFxBox* box = pane->fx_box ();
	ASSERT_TRUE (program_fixture::wait_for ([box] { return box->entries ().size () == 1; }, 3000));

	/* automation drawn on one control, then cleared: one step */
	std::shared_ptr<VELMOR::AutomationList> al;
	for (auto const& c : fx->controls ()) {
		if (c.second && c.second->alist ()) {
			al = c.second->alist ();
			break;
		}
	}
	ASSERT_TRUE (al);
	al->editor_add (timepos_t (sr / 4), 0.5, false);
	al->editor_add (timepos_t (sr / 2), 0.25, false);
	const size_t drawn = al->size ();
	const uint32_t depth = session->undo_depth ();
	box->clear_automation (fx);
	EXPECT_EQ (session->undo_depth (), depth + 1);
	EXPECT_EQ (session->next_undo (), "Clear region fx automation");
	EXPECT_NE (al->size (), drawn);
	EXPECT_EQ (al->automation_state (), VELMOR::Off);
	session->undo (1);
	EXPECT_EQ (al->size (), drawn) << "undo brings the points back";

	/* the delete key through the box's binding, with the pointer over the
	 * box: on the next idle, not at once */
	GdkEvent* enter = gdk_event_new (GDK_ENTER_NOTIFY);
	enter->crossing.window = GDK_WINDOW (g_object_ref (box->list ().get_window ()->gobj ()));
	enter->crossing.detail = GDK_NOTIFY_ANCESTOR;
	gtk_widget_event (GTK_WIDGET (box->list ().gobj ()), enter);
	gdk_event_free (enter);
	ASSERT_EQ (RegionEditor::RegionFxBox::current_box (), box);
	box->list ().select_all_rows ();
	Glib::RefPtr<Gtk::Action> del = ActionManager::get_action ("RegionFxMenu", "rfx-delete");
	ASSERT_TRUE (del);
	del->activate ();
	EXPECT_EQ (effect_names (r).size (), 1u) << "removed inside the key's handler";
	ASSERT_TRUE (program_fixture::wait_for ([this] { return effect_names (r).empty (); }, 3000));
	EXPECT_TRUE (program_fixture::wait_for ([box] { return box->entries ().empty (); }, 3000));
	/* a box that goes is no longer the one the keys reach */
	win.reset ();
	EXPECT_FALSE (RegionEditor::RegionFxBox::current_box ());
}

TEST_F (RegionEditorTest, EffectsBoxTakesDropsAndReorders)
{
	typedef std::vector<std::string> Names;
	for (char const* n : { "a", "b" }) {
		std::shared_ptr<VELMOR::RegionFxPlugin> fx = effect (n);
		ASSERT_TRUE (fx);
		ASSERT_TRUE (r->add_plugin (fx));
	}
	RegionEditor::RegionFxBox* box = pane->fx_box ();
	ASSERT_TRUE (program_fixture::wait_for ([box] { return box->entries ().size () == 2; }, 3000));
	VELMOR::PluginInfoPtr info = VELMOR::PluginManager::instance ().find_plugin (VELMOR::LADSPA, "9339");
	ASSERT_TRUE (info);

	/* plug-ins dropped from a plug-in list onto the second entry go before it */
	const std::string text = ZELT::string_compose ("%1\n%2\n%1\n%2\n", (int) info->type, info->unique_id);
	GtkSelectionData blank = {};
	blank.target = gdk_atom_intern ("x-velmor/plugin.info", FALSE);
	GtkSelectionData* sd = gtk_selection_data_copy (&blank);
	gtk_selection_data_set (sd, sd->target, 8, (guchar const*) text.c_str (), (gint) text.size ());
	Gtk::SelectionData data (sd, true);
	box->plugin_drop (data, box->entries ().back (), Glib::RefPtr<Gdk::DragContext> ());
	const std::string n = info->name;
	EXPECT_EQ (effect_names (r), (Names { "a", n, n, "b" }));
	/* below the last entry: at the end */
	box->plugin_drop (data, nullptr, Glib::RefPtr<Gdk::DragContext> ());
	EXPECT_EQ (effect_names (r), (Names { "a", n, n, "b", n, n }));
	gtk_selection_data_free (sd);

	/* dragged within the list: the region runs them in the new order, each
	 * with its own settings */
	ASSERT_TRUE (program_fixture::wait_for ([box] { return box->entries ().size () == 6; }, 3000));
	RegionEditor::RegionFxEntry* b = nullptr;
	for (RegionEditor::RegionFxEntry* e : box->entries ()) {
		if (e->name () == "b") {
			b = e;
		}
	}
	ASSERT_TRUE (b);
	std::shared_ptr<VELMOR::RegionFxPlugin> const bfx = b->region_fx_plugin ();
	std::shared_ptr<VELMOR::AutomationControl> c = bfx->plugin_control (0);
	box->list ().rows_box ().reorder_child (b->widget (), 0);
	box->reordered ();
	EXPECT_EQ (effect_names (r), (Names { "b", "a", n, n, n, n }));
	ASSERT_TRUE (program_fixture::wait_for ([box] { return box->entries ().front ()->name () == "b"; }, 3000));
	auto first_effect = [] (std::shared_ptr<VELMOR::Region> const& reg) {
		std::shared_ptr<VELMOR::RegionFxPlugin> first;
		reg->foreach_plugin ([&first] (std::weak_ptr<VELMOR::RegionFxPlugin> w) { if (!first) first = w.lock (); });
		return first;
	};
	EXPECT_EQ (first_effect (r), bfx) << "the same effect moved, not a copy";
	EXPECT_EQ (bfx->plugin_control (0), c) << "with its own controls";
	/* an order that is not exactly the region's effects changes nothing */
	EXPECT_FALSE (r->reorder_plugins ({ bfx }));
	EXPECT_FALSE (r->reorder_plugins ({ bfx, bfx, bfx, bfx, bfx, bfx }));
	EXPECT_EQ (effect_names (r), (Names { "b", "a", n, n, n, n }));

	/* another region's box takes copies; the same region's is refused */
	std::shared_ptr<VELMOR::Region> other = VELMOR::RegionFactory::create (r, ZELT::PropertyList (), true);
	while (other->has_region_fx ()) {
		std::shared_ptr<VELMOR::RegionFxPlugin> first;
		other->foreach_plugin ([&first] (std::weak_ptr<VELMOR::RegionFxPlugin> w) { if (!first) first = w.lock (); });
		other->remove_plugin (first);
	}
	pl->add_region (other, timepos_t (5 * sr));
	RegionEditor other_pane (session, other);
	RegionEditor::RegionFxBox* obox = other_pane.fx_box ();
	ASSERT_TRUE (obox);
	RegionEditor same_pane (session, r);
	EXPECT_TRUE (same_pane.fx_box ()->drag_refuse (&box->list (), nullptr));
	EXPECT_FALSE (obox->drag_refuse (&box->list (), nullptr));
	box->list ().deselect_all ();
	box->list ().select_all_rows ();
	obox->object_drop (&box->list (), nullptr, Glib::RefPtr<Gdk::DragContext> ());
	EXPECT_EQ (effect_names (other), effect_names (r)) << "copied in order";
	EXPECT_EQ (effect_names (r).size (), 6u) << "a copy leaves the first region as it was";
	std::set<std::string> ids;
	r->foreach_plugin ([&ids] (std::weak_ptr<VELMOR::RegionFxPlugin> w) { ids.insert (w.lock ()->id ().to_s ()); });
	other->foreach_plugin ([&ids] (std::weak_ptr<VELMOR::RegionFxPlugin> w) { ids.insert (w.lock ()->id ().to_s ()); });
	EXPECT_EQ (ids.size (), 12u) << "copies under ids of their own";
	pl->remove_region (other);
}

/* Dragging an entry towards a favourites list asks for a favourite preset
 * first: a name saves the effect's settings under it and the drag carries
 * the plug-in with that preset; "New Favorite Only" carries the plug-in
 * alone; a cancel carries nothing. */
TEST_F (RegionEditorTest, EffectsBoxEntryDraggedAsAFavoritePreset)
{
	std::shared_ptr<VELMOR::RegionFxPlugin> fx = effect ("warm");
	ASSERT_TRUE (fx);
	ASSERT_TRUE (r->add_plugin (fx));
	RegionEditor::RegionFxBox* box = pane->fx_box ();
	ASSERT_TRUE (program_fixture::wait_for ([box] { return box->entries ().size () == 1; }, 3000));
	RegionEditor::RegionFxEntry* e = box->entries ().front ();
	std::shared_ptr<VELMOR::Plugin> p = fx->plugin ();
	std::string const head = ZELT::string_compose ("%1\n%2\n", (int) p->type (), p->unique_id ());
	struct Case {
		int response;
		char const* name;
		bool has_data;
		bool has_preset;
	};
	for (Case const& c : { Case { Gtk::RESPONSE_ACCEPT, "Drag Preset", true, true }, Case { Gtk::RESPONSE_NO, "", true, false }, Case { Gtk::RESPONSE_CANCEL, "", false, false } }) {
		SCOPED_TRACE (c.response);
		std::string title;
		sigc::connection answer = Glib::signal_timeout ().connect ([&] () {
			for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
				NewPluginPresetDialog* d = dynamic_cast<NewPluginPresetDialog*> (w);
				if (d && d->get_visible ()) {
					title = d->get_title ();
					d->name_entry ().set_text (c.name);
					d->response (c.response);
					return false;
				}
			}
			return true;
		}, 20);
		GtkSelectionData blank = {};
		blank.target = gdk_atom_intern ("x-velmor/plugin.preset", FALSE);
		Gtk::SelectionData data (gtk_selection_data_copy (&blank), false); /* owns the copy */
		EXPECT_TRUE (e->drag_data_get (Glib::RefPtr<Gdk::DragContext> (), data));
		answer.disconnect ();
		EXPECT_EQ (title, "New Favorite Preset for \"" + p->info ()->name + "\"");
		std::string const got = data.get_length () > 0 ? data.get_data_as_string () : std::string ();
		if (!c.has_data) {
			EXPECT_TRUE (got.empty ()) << got;
			continue;
		}
		ASSERT_EQ (got.compare (0, head.size (), head), 0) << got;
		std::string const uri = got.substr (head.size ());
		EXPECT_EQ (uri.empty (), !c.has_preset) << uri;
		if (c.has_preset) {
			VELMOR::Plugin::PresetRecord const* pr = p->preset_by_uri (uri);
			ASSERT_TRUE (pr) << "the settings saved as a preset of the plug-in";
			EXPECT_EQ (pr->label, c.name);
			p->remove_preset (c.name);
		}
	}
}

/* What a region with an effect gives to whoever reads it (playback, an
 * export, a bounce) is its audio run through that effect alone, the
 * effect's automation counted from the region's start wherever the region
 * lies. */
TEST_F (RegionEditorTest, RegionReadsItsAudioThroughItsEffectAutomatedFromItsStart)
{
	std::shared_ptr<VELMOR::AudioRegion> ar = std::dynamic_pointer_cast<VELMOR::AudioRegion> (r);
	ASSERT_TRUE (ar);
	ASSERT_EQ (ar->n_channels (), 2u);
	VELMOR::PluginInfoPtr info = VELMOR::PluginManager::instance ().find_plugin (VELMOR::LADSPA, "9396");
	ASSERT_TRUE (info) << "no panner plug-in";
	std::shared_ptr<VELMOR::RegionFxPlugin> fx (new VELMOR::RegionFxPlugin (*session, Temporal::AudioTime, info->load (*session)));
	ASSERT_TRUE (r->add_plugin (fx));
	/* its gain from 0 to 12 between a quarter and three quarters of the region */
	std::shared_ptr<VELMOR::AutomationControl> gain = fx->plugin_control (1);
	ASSERT_TRUE (gain && gain->alist ());
	gain->alist ()->editor_add (timepos_t (sr / 4), 0.0, false);
	gain->alist ()->editor_add (timepos_t (3 * sr / 4), 12.0, false);
	gain->set_automation_state (VELMOR::Play);

	const samplecnt_t len = r->length_samples ();
	/* the reference: the same effect, fresh, over the region's material */
	std::shared_ptr<VELMOR::RegionFxPlugin> ref = fx->copy ();
	ASSERT_TRUE (ref && ref->configure (2));
	std::vector<std::vector<float>> want (2, std::vector<float> (len));
	for (uint32_t c = 0; c < 2; ++c) {
		ASSERT_EQ (ar->audio_source (c)->read (want[c].data (), r->start_sample (), len), len);
	}
	const samplecnt_t block = 1024;
	for (samplecnt_t o = 0; o < len; o += block) {
		const samplecnt_t n = std::min (block, len - o);
		float* bufs[2] = { want[0].data () + o, want[1].data () + o };
		ref->run (bufs, 2, o, (VELMOR::pframes_t) n);
	}

	auto read_region = [&] (samplepos_t at) {
		std::vector<std::vector<float>> got (2, std::vector<float> (len, 0.f));
		std::vector<float> mix (block), g (block);
		for (samplecnt_t o = 0; o < len; o += block) {
			const samplecnt_t n = std::min (block, len - o);
			float* bufs[2] = { got[0].data () + o, got[1].data () + o };
			ar->read_channels_at (bufs, 0, 2, mix.data (), g.data (), at + o, n);
		}
		return got;
	};
	for (samplepos_t at : { sr, 3 * sr }) {
		r->set_position (timepos_t (at));
		/* a fresh effect for each reading: an effect goes on from where its
		 * last reading left it */
		if (at != sr) {
			std::shared_ptr<VELMOR::RegionFxPlugin> again = fx->copy ();
			ASSERT_TRUE (again);
			ASSERT_TRUE (r->remove_plugin (fx));
			ASSERT_TRUE (r->add_plugin (again));
			fx = again;
		}
		const std::vector<std::vector<float>> got = read_region (at);
		double worst = 0, effect = 0;
		samplecnt_t worst_at = -1;
		std::vector<float> raw (len);
		ar->audio_source (0)->read (raw.data (), r->start_sample (), len);
		/* away from the fades at the ends */
		for (samplecnt_t i = 1000; i + 1000 < len; ++i) {
			for (uint32_t c = 0; c < 2; ++c) {
				if (std::fabs (got[c][i] - want[c][i]) > worst) {
					worst = std::fabs (got[c][i] - want[c][i]);
					worst_at = i;
				}
			}
			effect = std::max (effect, (double) std::fabs (got[0][i] - raw[i]));
		}
		EXPECT_LT (worst, 1e-6) << "region at " << at << ", worst at " << worst_at << ": " << got[0][worst_at] << " " << want[0][worst_at] << " / " << got[1][worst_at] << " " << want[1][worst_at];
		EXPECT_GT (effect, 0.1) << "the effect changed nothing; region at " << at;
	}
}

namespace {

/* a drag's context as the toolkit hands it to the drop: the action the
 * source suggested and the one chosen at the drop point */
Glib::RefPtr<Gdk::DragContext>
drag_context (Gdk::DragAction suggested, Gdk::DragAction selected)
{
	GdkDragContext* c = gdk_drag_context_new ();
	c->suggested_action = (GdkDragAction) suggested;
	c->action = (GdkDragAction) selected;
	c->actions = (GdkDragAction) (GDK_ACTION_COPY | GDK_ACTION_MOVE | GDK_ACTION_LINK);
	return Glib::wrap (c);
}

/* an effect of the build tree's panner, whose gain is a continuous control */
char const* const tunable_id = "9396";

std::shared_ptr<VELMOR::RegionFxPlugin>
tunable (std::string const& name)
{
	return ladspa_effect (tunable_id, name);
}

/* the first continuous input control of an effect */
std::shared_ptr<VELMOR::AutomationControl>
first_control (std::shared_ptr<VELMOR::RegionFxPlugin> const& fx)
{
	for (uint32_t i = 0; i < fx->plugin ()->parameter_count (); ++i) {
		if (fx->plugin ()->parameter_is_control (i) && fx->plugin ()->parameter_is_input (i)) {
			std::shared_ptr<VELMOR::AutomationControl> c = fx->plugin_control (i);
			if (c && !c->desc ().toggled && !c->desc ().integer_step && !c->desc ().enumeration && c->desc ().rangesteps == 0) {
				return c;
			}
		}
	}
	return std::shared_ptr<VELMOR::AutomationControl> ();
}

std::shared_ptr<VELMOR::RegionFxPlugin>
nth_effect (std::shared_ptr<VELMOR::Region> const& reg, size_t n)
{
	std::vector<std::shared_ptr<VELMOR::RegionFxPlugin>> all;
	reg->foreach_plugin ([&all] (std::weak_ptr<VELMOR::RegionFxPlugin> w) {
		if (auto fx = w.lock ()) {
			all.push_back (fx);
		}
	});
	return n < all.size () ? all[n] : std::shared_ptr<VELMOR::RegionFxPlugin> ();
}

/* selects one entry of a box as a click on it does */
void
click_entry (RegionEditor::RegionFxBox* box, RegionEditor::RegionFxEntry* e)
{
	GdkEventButton ev = button_event (GDK_BUTTON_PRESS, 1);
	box->list ().button_press (&ev, e);
	GdkEventButton up = button_event (GDK_BUTTON_RELEASE, 1);
	box->list ().button_release (&up, e);
}

/* Counts the "Failed to load Region Effect Plugin" dialogs shown while it
 * lives, answering each one. */
struct FailureDialogs {
	FailureDialogs ()
	{
		_tick = Glib::signal_timeout ().connect ([this] () {
			for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
				Gtk::MessageDialog* d = dynamic_cast<Gtk::MessageDialog*> (w);
				if (d && d->get_visible () && d->property_text ().get_value () == "Failed to load Region Effect Plugin") {
					++shown;
					d->response (Gtk::RESPONSE_OK);
				}
			}
			return true;
		}, 20);
	}
	~FailureDialogs () { _tick.disconnect (); }
	int shown = 0;

private:
	sigc::connection _tick;
};

} // namespace

/* Entries dragged to another region's box: moved, the copy (settings and
 * all, ids of its own) leaves the first region; dropped for their settings
 * (link) on an entry of the same plug-in, the settings go over and the
 * entry keeps its plug-in and id. */
TEST_F (RegionEditorTest, EffectsBoxMovesEntriesAndCopiesSettingsOntoAnEntry)
{
	typedef std::vector<std::string> Names;
	for (char const* n : { "keep", "moving" }) {
		ASSERT_TRUE (r->add_plugin (tunable (n)));
	}
	std::shared_ptr<VELMOR::RegionFxPlugin> moving = nth_effect (r, 1);
	std::shared_ptr<VELMOR::AutomationControl> c = first_control (moving);
	ASSERT_TRUE (c);
	double const set = c->lower () + 0.3 * (c->upper () - c->lower ());
	c->set_value (set, ZELT::Controllable::NoGroup);
	ASSERT_NEAR (c->get_value (), set, 1e-5);

	std::shared_ptr<VELMOR::Region> other = VELMOR::RegionFactory::create (r, ZELT::PropertyList (), true);
	while (std::shared_ptr<VELMOR::RegionFxPlugin> fx = nth_effect (other, 0)) {
		other->remove_plugin (fx);
	}
	ASSERT_TRUE (other->add_plugin (tunable ("there")));
	pl->add_region (other, timepos_t (5 * sr));
	RegionEditor other_pane (session, other);
	RegionEditor::RegionFxBox* box = pane->fx_box ();
	RegionEditor::RegionFxBox* obox = other_pane.fx_box ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return box->entries ().size () == 2 && obox->entries ().size () == 1; }, 3000));

	/* moved onto the end of the other box */
	click_entry (box, box->entries ().back ());
	ASSERT_EQ (box->list ().selected_rows ().size (), 1u);
	obox->object_drop (&box->list (), nullptr, drag_context (Gdk::ACTION_MOVE, Gdk::ACTION_MOVE));
	EXPECT_EQ (effect_names (other), (Names { "there", "moving" }));
	EXPECT_EQ (effect_names (r), (Names { "keep" })) << "moved: gone from the first region";
	std::shared_ptr<VELMOR::RegionFxPlugin> arrived = nth_effect (other, 1);
	ASSERT_TRUE (arrived);
	EXPECT_NE (arrived->id (), moving->id ());
	ASSERT_TRUE (first_control (arrived));
	EXPECT_NEAR (first_control (arrived)->get_value (), set, 1e-5) << "with its settings";
	EXPECT_TRUE (program_fixture::wait_for ([&] { return box->entries ().size () == 1; }, 3000)) << "the first box shows what is left";

	/* its settings dropped on "there" (same plug-in): copied, nothing added or removed */
	RegionEditor::RegionFxEntry* there = obox->entries ().front ();
	RegionEditor::RegionFxEntry* from = nullptr;
	ASSERT_TRUE (program_fixture::wait_for ([&] { return obox->entries ().size () == 2; }, 3000));
	from = obox->entries ().back ();
	there = obox->entries ().front ();
	ASSERT_TRUE (there->can_copy_state (from));
	std::shared_ptr<VELMOR::RegionFxPlugin> target = there->region_fx_plugin ();
	ZELT::ID const target_id = target->id ();
	ASSERT_NE (first_control (target)->get_value (), set);
	click_entry (obox, from);
	/* from a third box on the same region as the entry dragged */
	RegionEditor again (session, other);
	RegionEditor::RegionFxBox* abox = again.fx_box ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return abox->entries ().size () == 2; }, 3000));
	click_entry (abox, abox->entries ().back ());
	box->object_drop (&abox->list (), nullptr, drag_context (Gdk::ACTION_COPY, Gdk::ACTION_LINK));
	EXPECT_EQ (effect_names (r), (Names { "keep" })) << "a link drop on no entry does nothing";
	obox->object_drop (&abox->list (), there, drag_context (Gdk::ACTION_COPY, Gdk::ACTION_LINK));
	EXPECT_EQ (effect_names (other).size (), 2u) << "nothing added or removed";
	EXPECT_EQ (nth_effect (other, 0), target) << "the same plug-in";
	EXPECT_EQ (target->id (), target_id) << "under its own id";
	EXPECT_NEAR (first_control (target)->get_value (), set, 1e-5) << "with the dragged entry's settings";
	pl->remove_region (other);
}

/* Favourites dropped on the box: each one's plug-in with its preset loaded,
 * or plainly when it has none; a batch with failures says so once. */
TEST_F (RegionEditorTest, EffectsBoxTakesFavouritesAndSaysFailuresOnce)
{
	VELMOR::PluginInfoPtr info = VELMOR::PluginManager::instance ().find_plugin (VELMOR::LADSPA, tunable_id);
	ASSERT_TRUE (info);
	std::shared_ptr<VELMOR::RegionFxPlugin> model = tunable ("model");
	std::shared_ptr<VELMOR::AutomationControl> c = first_control (model);
	ASSERT_TRUE (c);
	double const plain = c->get_value ();
	double const set = c->lower () + 0.7 * (c->upper () - c->lower ());
	ASSERT_NE (plain, set);
	model->plugin ()->set_parameter (c->parameter ().id (), (float) set);
	VELMOR::Plugin::PresetRecord const saved = model->plugin ()->save_preset ("Dropped Favourite");
	ASSERT_FALSE (saved.uri.empty ());

	RegionEditor::RegionFxBox* box = pane->fx_box ();
	std::string const head = ZELT::string_compose ("%1\n%2\n", (int) info->type, info->unique_id);
	std::string const text = head + saved.uri + "\n" + head + "\n" + "99\nno-such-plugin\n";
	GtkSelectionData blank = {};
	blank.target = gdk_atom_intern ("x-velmor/plugin.favorite", FALSE);
	GtkSelectionData* sd = gtk_selection_data_copy (&blank);
	gtk_selection_data_set (sd, sd->target, 8, (guchar const*) text.c_str (), (gint) text.size ());
	Gtk::SelectionData data (sd, true);
	{
		FailureDialogs failures;
		box->plugin_drop (data, nullptr, Glib::RefPtr<Gdk::DragContext> ());
		program_fixture::iterate_for (100);
		EXPECT_EQ (failures.shown, 0) << "an unknown favourite is left out, not a failure";
	}
	gtk_selection_data_free (sd);
	ASSERT_EQ (effect_names (r).size (), 2u) << ::testing::PrintToString (effect_names (r));
	EXPECT_NEAR (first_control (nth_effect (r, 0))->get_value (), set, 1e-5) << "the favourite's preset";
	EXPECT_NEAR (first_control (nth_effect (r, 1))->get_value (), plain, 1e-5) << "no preset: the plug-in's defaults";
	model->plugin ()->remove_preset ("Dropped Favourite");

	/* three chosen, two refused by the region: one dialog after the batch */
	SelectedPlugins chosen;
	chosen.push_back (std::shared_ptr<VELMOR::Plugin> ());
	chosen.push_back (info->load (*session));
	chosen.push_back (std::shared_ptr<VELMOR::Plugin> ());
	{
		FailureDialogs failures;
		box->use_plugins (chosen);
		EXPECT_EQ (failures.shown, 1);
	}
	EXPECT_EQ (effect_names (r).size (), 3u) << "the one that loads is added";
}

namespace {

/* the input control of an effect's parameter called `name` */
std::shared_ptr<VELMOR::AutomationControl>
control_named (std::shared_ptr<VELMOR::RegionFxPlugin> const& fx, std::string const& name)
{
	for (uint32_t i = 0; i < fx->plugin ()->parameter_count (); ++i) {
		if (fx->plugin ()->parameter_is_control (i) && fx->plugin ()->parameter_is_input (i) && fx->plugin ()->parameter_name (i) == name) {
			return fx->plugin_control (i);
		}
	}
	return std::shared_ptr<VELMOR::AutomationControl> ();
}

} // namespace

/* "Automation Enable" holds one check item per automatable input control
 * (outputs, hidden and not automatable controls left out), checked while
 * the control plays its automation; choosing an item switches that control
 * between playing and off. An effect with nothing to automate has neither
 * "Automation Enable" nor "Clear All Automation". */
TEST_F (RegionEditorTest, EffectsBoxAutomationEnableItemsSwitchTheirControls)
{
	std::shared_ptr<VELMOR::RegionFxPlugin> fx = tunable ("pan");
	ASSERT_TRUE (fx) << "no panner in the build tree";
	ASSERT_TRUE (r->add_plugin (fx));
	RegionEditor::RegionFxBox* box = pane->fx_box ();
	ASSERT_TRUE (program_fixture::wait_for ([box] { return box->entries ().size () == 1; }, 3000));
	std::shared_ptr<VELMOR::AutomationControl> stereo = control_named (fx, "stereo");
	std::shared_ptr<VELMOR::AutomationControl> gain = control_named (fx, "gain");
	std::shared_ptr<VELMOR::AutomationControl> pan = control_named (fx, "pan");
	ASSERT_TRUE (stereo && gain && pan);
	stereo->set_flag (ZELT::Controllable::HiddenControl);
	gain->set_automation_state (VELMOR::Play);
	pan->set_automation_state (VELMOR::Off);

	auto automation_menu = [&] () -> Gtk::Menu* {
		Gtk::MenuItem* ae = editor_test::menu_item_showing (box->build_menu (box->entries ().front ()), "Automation Enable");
		return ae ? ae->get_submenu () : nullptr;
	};
	auto checked = [] (Gtk::Menu* m, std::string const& label) {
		Gtk::CheckMenuItem* c = dynamic_cast<Gtk::CheckMenuItem*> (editor_test::menu_item_showing (m, label));
		return c && c->get_active ();
	};
	Gtk::Menu* m = automation_menu ();
	ASSERT_TRUE (m);
	EXPECT_EQ (item_labels (m), (std::vector<std::string> { "gain", "pan" })) << "the hidden \"stereo\" and the output \"silent\" are left out";
	EXPECT_TRUE (checked (m, "gain"));
	EXPECT_FALSE (checked (m, "pan"));

	struct Case {
		char const* item;
		std::shared_ptr<VELMOR::AutomationControl> control;
		VELMOR::AutoState after;
	};
	for (Case const& c : { Case { "pan", pan, VELMOR::Play }, Case { "gain", gain, VELMOR::Off }, Case { "pan", pan, VELMOR::Off } }) {
		SCOPED_TRACE (c.item);
		m = automation_menu ();
		ASSERT_TRUE (m);
		Gtk::MenuItem* it = editor_test::menu_item_showing (m, c.item);
		ASSERT_TRUE (it);
		it->activate ();
		EXPECT_EQ (c.control->automation_state (), c.after);
		EXPECT_EQ (checked (automation_menu (), c.item), c.after == VELMOR::Play) << "the next menu shows it";
	}
	EXPECT_EQ (stereo->automation_state (), VELMOR::Off);

	/* nothing left to automate */
	gain->set_flag (ZELT::Controllable::NotAutomatable);
	pan->set_flag (ZELT::Controllable::HiddenControl);
	EXPECT_EQ (item_labels (box->build_menu (box->entries ().front ())),
	           (std::vector<std::string> { "New Plugin", "Edit...", "Edit with generic controls...", "Delete" }));
	VELMOR_UI_UTILS::shared_popup_menu ();
}

/* The pointer leaving the list for the window around it clears the list's
 * selection (said through its selection signal) and it stops being the box
 * that the delete keys reach; leaving into a window inside it or a
 * crossing between unrelated windows keeps both. */
TEST_F (RegionEditorTest, EffectsBoxSelectionClearedWhenThePointerLeaves)
{
	for (char const* n : { "a", "b" }) {
		std::shared_ptr<VELMOR::RegionFxPlugin> fx = effect (n);
		ASSERT_TRUE (fx);
		ASSERT_TRUE (r->add_plugin (fx));
	}
	RegionEditor::RegionFxBox* box = pane->fx_box ();
	ASSERT_TRUE (program_fixture::wait_for ([box] { return box->entries ().size () == 2; }, 3000));
	ASSERT_TRUE (program_fixture::wait_for ([box] { return (bool) box->list ().get_window (); }, 3000));
	int changes = 0;
	sigc::connection counted = box->list ().SelectionChanged.connect ([&changes] () { ++changes; });
	auto cross = [box] (GdkEventType type, GdkNotifyType detail) {
		GdkEvent* e = gdk_event_new (type);
		e->crossing.window = GDK_WINDOW (g_object_ref (box->list ().get_window ()->gobj ()));
		e->crossing.send_event = TRUE;
		e->crossing.time = GDK_CURRENT_TIME;
		e->crossing.mode = GDK_CROSSING_NORMAL;
		e->crossing.detail = detail;
		gtk_widget_event (GTK_WIDGET (box->list ().gobj ()), e);
		gdk_event_free (e);
	};
	struct Case {
		char const* what;
		GdkNotifyType detail;
		bool cleared;
	};
	for (Case const& c : { Case { "into a child window", GDK_NOTIFY_INFERIOR, false }, Case { "nonlinear", GDK_NOTIFY_NONLINEAR, false },
	                       Case { "nonlinear, virtual", GDK_NOTIFY_NONLINEAR_VIRTUAL, false }, Case { "to the window around it", GDK_NOTIFY_ANCESTOR, true },
	                       Case { "through it", GDK_NOTIFY_VIRTUAL, true } }) {
		SCOPED_TRACE (c.what);
		cross (GDK_ENTER_NOTIFY, GDK_NOTIFY_ANCESTOR);
		ASSERT_EQ (RegionEditor::RegionFxBox::current_box (), box);
		box->list ().select_all_rows ();
		ASSERT_EQ (box->list ().selected_rows_in_order ().size (), 2u);
		changes = 0;
		cross (GDK_LEAVE_NOTIFY, c.detail);
		EXPECT_EQ (box->list ().selected_rows_in_order ().empty (), c.cleared);
		EXPECT_EQ (RegionEditor::RegionFxBox::current_box () == nullptr, c.cleared);
		EXPECT_EQ (changes > 0, c.cleared);
	}
	counted.disconnect ();
}

/* Dragged towards a favourites list, an entry's dialog offers "New Favorite
 * Only" only while its plug-in is not a favourite already. */
TEST_F (RegionEditorTest, EffectsBoxOffersNewFavoriteOnlyForAPluginNotYetAFavourite)
{
	std::shared_ptr<VELMOR::RegionFxPlugin> fx = effect ("fav");
	ASSERT_TRUE (fx);
	ASSERT_TRUE (r->add_plugin (fx));
	RegionEditor::RegionFxBox* box = pane->fx_box ();
	ASSERT_TRUE (program_fixture::wait_for ([box] { return box->entries ().size () == 1; }, 3000));
	RegionEditor::RegionFxEntry* e = box->entries ().front ();
	std::shared_ptr<VELMOR::PluginInfo const> info = fx->plugin ()->info ();
	ASSERT_TRUE (info);
	VELMOR::PluginManager& pm = VELMOR::PluginManager::instance ();
	VELMOR::PluginManager::PluginStatusType const before = pm.get_status (std::const_pointer_cast<VELMOR::PluginInfo> (info));
	struct Case {
		VELMOR::PluginManager::PluginStatusType status;
		bool offered;
	};
	for (Case const& c : { Case { VELMOR::PluginManager::Normal, true }, Case { VELMOR::PluginManager::Favorite, false }, Case { VELMOR::PluginManager::Hidden, true } }) {
		SCOPED_TRACE ((int) c.status);
		pm.set_status (info->type, info->unique_id, c.status);
		ASSERT_EQ (pm.get_status (std::const_pointer_cast<VELMOR::PluginInfo> (info)), c.status);
		int seen = -1;
		sigc::connection answer = Glib::signal_timeout ().connect ([&] () {
			for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
				NewPluginPresetDialog* d = dynamic_cast<NewPluginPresetDialog*> (w);
				if (d && d->get_visible ()) {
					seen = 0;
					for (Gtk::Widget* b : d->get_action_area ()->get_children ()) {
						Gtk::Button* btn = dynamic_cast<Gtk::Button*> (b);
						if (btn && btn->get_visible () && btn->get_label () == "New Favorite Only") {
							++seen;
						}
					}
					d->response (Gtk::RESPONSE_CANCEL);
					return false;
				}
			}
			return true;
		}, 20);
		GtkSelectionData blank = {};
		blank.target = gdk_atom_intern ("x-velmor/plugin.preset", FALSE);
		Gtk::SelectionData data (gtk_selection_data_copy (&blank), false);
		e->drag_data_get (Glib::RefPtr<Gdk::DragContext> (), data);
		answer.disconnect ();
		ASSERT_GE (seen, 0) << "no dialog";
		EXPECT_EQ (seen, c.offered ? 1 : 0);
	}
	pm.set_status (info->type, info->unique_id, before);
}
