/* The region properties pane on a session of the dummy backend: its clocks
 * follow the region, a committed clock edit moves, trims or sets the sync
 * point of the region as one named undo step, the tempo and meter entries
 * take only what the region can hold, the name is applied when the entry is
 * left, and "Audition" follows the session's audition. */

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gdk/gdkkeysyms.h>
#include <gtkmm/window.h>

#include <gtest/gtest.h>

#include "velmor/media/audioregion.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/session/session.h"
#include "temporal/tempo.h"

#include "app/ui/velmor_ui.h"
#include "editing/editor/editor.h"
#include "editing/properties/region_editor.h"
#include "editing/properties/region_fx_box.h"
#include "editing/rows/route_time_axis_view.h"
#include "transport/audio_clock.h"

#include "../common/program_fixture.h"
#include "../editing/editor_test_util.h"

using namespace Temporal;

namespace {

std::string tmpdir;
VELMOR_UI* app = nullptr;
VELMOR::Session* session = nullptr;

using editor_test::editor;
using editor_test::row_of;

/* A key press as the entry receives it from the keyboard. */
bool
press (Gtk::Entry& entry, guint keyval)
{
	GdkEvent* ev = gdk_event_new (GDK_KEY_PRESS);
	ev->key.window = GDK_WINDOW (g_object_ref (entry.get_window ()->gobj ()));
	ev->key.send_event = TRUE;
	ev->key.time = GDK_CURRENT_TIME;
	ev->key.keyval = keyval;
	GdkKeymapKey* keys = nullptr;
	gint n = 0;
	if (gdk_keymap_get_entries_for_keyval (gdk_keymap_get_default (), keyval, &keys, &n) && n > 0) {
		ev->key.hardware_keycode = keys[0].keycode;
	}
	g_free (keys);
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
		{ false, "4/3", "", 120, 0, 0 },
		{ false, "4/", "", 120, 0, 0 },
		{ false, "/7/8", "7/8", 120, 7, 8 }, /* "/" first, and a second "/", are not typed */
		{ false, "7//8a", "7/8", 120, 7, 8 },
		{ true, "96.5", "96.5", 96.5, 7, 8 },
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
