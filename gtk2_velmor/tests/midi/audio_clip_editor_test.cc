/* The audio clip editor on an imported clip (dummy backend): its lanes
 * show the whole source, and dragging the edges of the shading before and
 * after the clip trims the clip, so that the track plays from the new
 * start to the new end; each trim is one step of the editor's own history,
 * which leaves the session's alone. Button 1 with the slip-contents
 * modifier on the waveform slides the clip's contents within its bounds. */

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <glibmm/miscutils.h>
#include <gtkmm/window.h>

#include <gtest/gtest.h>

#include "velmor/cues/trigger.h"
#include "velmor/media/audio_playlist.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/playlist.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "zedor2ezu/bindings.h"

#include "canvas/canvas.h"
#include "canvas/line.h"
#include "canvas/rectangle.h"

#include "app/shell/keyboard.h"
#include "app/ui/velmor_ui.h"
#include "editing/editor/editor.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/mouse_cursors.h"
#include "editing/regions/region_ui_settings.h"
#include "editing/drags/drag_manager.h"
#include "midi/audio_clip_editor.h"
#include "midi/clip_end_drag.h"
#include "midi/clip_start_drag.h"
#include "midi/end_boundary_rect.h"
#include "midi/start_boundary_rect.h"

#include "../common/program_fixture.h"
#include "../editing/editor_suite.h"

namespace {

const int rate = 48000;

class AudioClipEditorTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (editor_test::start_with_editor ("praxel-clipedit", "praxel-clipedit-test", tmpdir, app, session, 1400, 900));
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }

	void TearDown () override
	{
		window.reset ();
		ed.reset ();
		program_fixture::iterate_for (20);
	}

	/* a track of a mono clip: silence for the first half second, a sine
	 * for the next, silence for the last */
	std::shared_ptr<VELMOR::AudioRegion> import_clip (std::string const& name)
	{
		std::vector<float> s (rate * 3 / 2, 0.f);
		for (int i = rate / 2; i < rate; ++i) {
			s[i] = 0.5f * (float) std::sin (2 * M_PI * 440.0 * i / rate);
		}
		const std::string path = Glib::build_filename (tmpdir, name + ".wav");
		EXPECT_TRUE (editor_test::write_float_wav (path, s, rate));
		editor_test::editor ()->do_import (std::vector<std::string> (1, path), Editing::ImportAsTrack, nullptr, Temporal::timepos_t ());
		EXPECT_TRUE (program_fixture::wait_for ([&name] { return editor_test::row_of (name) != nullptr; }, 5000));
		RouteTimeAxisView* row = editor_test::row_of (name);
		if (!row) {
			return nullptr;
		}
		track = std::dynamic_pointer_cast<VELMOR::Track> (row->route ());
		std::shared_ptr<VELMOR::Region> r = track && !track->playlist ()->region_list ().empty () ? track->playlist ()->region_list ().front () : nullptr;
		return std::dynamic_pointer_cast<VELMOR::AudioRegion> (r);
	}

	void open (std::shared_ptr<VELMOR::AudioRegion> const& r)
	{
		ed.reset (new AudioClipEditor ("AudioClipEditor", false));
		ed->set_session (session);
		window.reset (new Gtk::Window);
		window->set_default_size (1000, 400);
		window->add (ed->contents ());
		window->show_all ();
		ed->set_track (track);
		ed->set_region (r);
		ASSERT_TRUE (program_fixture::wait_for ([this] { return ed->get_canvas ()->get_width () > 500 && ed->start_line ()->visible (); }, 5000));
		program_fixture::iterate_for (50);
	}

	/* a drag from one x of the data (canvas window coordinates) to
	 * another, with the modifiers of `mods` held */
	void drag (double x0, double x1, guint mods = 0)
	{
		const double y = ed->timebar_height () + 40;
		auto send = [this, y, mods] (GdkEventType type, double x) {
			GdkEvent ev = {};
			ev.type = type;
			if (type == GDK_MOTION_NOTIFY) {
				ev.motion.time = (clock += 10);
				ev.motion.x = x;
				ev.motion.y = y;
				ev.motion.state = GDK_BUTTON1_MASK | mods;
			} else {
				ev.button.time = (clock += 10);
				ev.button.x = x;
				ev.button.y = y;
				ev.button.button = 1;
				ev.button.state = (type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0) | mods;
			}
			ed->get_canvas ()->handle_event (&ev);
		};
		send (GDK_BUTTON_PRESS, x0);
		for (int i = 1; i <= 10; ++i) {
			send (GDK_MOTION_NOTIFY, x0 + (x1 - x0) * i / 10.0);
		}
		send (GDK_BUTTON_RELEASE, x1);
		program_fixture::iterate_for (20);
	}

	/* the window x of a sample of the source */
	double x_of (samplepos_t s) const { return s / (double) ed->samples_per_pixel () - ed->horizontal_adjustment.get_value (); }

	/* the peak of what the track plays over `cnt` samples from `pos` */
	float played_peak (samplepos_t pos, samplecnt_t cnt) const
	{
		std::shared_ptr<VELMOR::AudioPlaylist> pl = std::dynamic_pointer_cast<VELMOR::AudioPlaylist> (track->playlist ());
		std::vector<float> buf (cnt, 0.f), mix (cnt), gain (cnt);
		pl->read (buf.data (), mix.data (), gain.data (), pos, cnt, 0);
		float peak = 0;
		for (float v : buf) {
			peak = std::max (peak, std::fabs (v));
		}
		return peak;
	}

	std::shared_ptr<VELMOR::Track> track;
	std::unique_ptr<AudioClipEditor> ed;
	std::unique_ptr<Gtk::Window> window;
	guint32 clock = 1000;
};

} // namespace

TEST_F (AudioClipEditorTest, DraggingTheEdgesTrimsWhatThePlaylistPlays)
{
	std::shared_ptr<VELMOR::AudioRegion> r = import_clip ("Clip");
	ASSERT_TRUE (r);
	ASSERT_NO_FATAL_FAILURE (open (r));
	ASSERT_EQ (1u, ed->waves ().size ());
	const samplepos_t pos0 = r->position ().samples ();
	ASSERT_EQ (0, r->start ().samples ());
	ASSERT_EQ (rate * 3 / 2, r->length ().samples ());
	/* the clip starts with its silence */
	EXPECT_EQ (0.f, played_peak (pos0, rate / 4));
	const size_t session_depth = session->undo_history ().undo_depth ();
	const samplecnt_t spp = ed->samples_per_pixel ();

	/* the start edge from the source's start to the tone's */
	drag (x_of (0) + 1, x_of (rate / 2));
	EXPECT_NEAR ((double) rate / 2, (double) r->start ().samples (), 2.0 * spp);
	/* the region's end stays where it was on the timeline */
	EXPECT_EQ (pos0 + rate * 3 / 2, r->position ().samples () + r->length ().samples ());
	EXPECT_EQ (1u, ed->undo_history ().undo_depth ());
	EXPECT_EQ ("trim region front", ed->undo_history ().next_undo ());
	EXPECT_EQ (session_depth, session->undo_history ().undo_depth ());
	/* what plays from the clip's start now is (nearly all) the tone */
	const samplepos_t tone_at = r->position ().samples () + (rate / 2 - r->start ().samples ()) + 2 * spp;
	EXPECT_GT (played_peak (tone_at, rate / 4), 0.45f);
	EXPECT_EQ (0.f, played_peak (pos0, r->position ().samples () - pos0));

	/* the end edge from the source's end to the tone's end */
	drag (x_of (rate * 3 / 2) - 1, x_of (rate));
	const samplepos_t end = r->start ().samples () + r->length ().samples ();
	EXPECT_NEAR ((double) rate, (double) end, 2.0 * spp);
	EXPECT_EQ (2u, ed->undo_history ().undo_depth ());
	EXPECT_EQ ("trim region end", ed->undo_history ().next_undo ());
	/* nothing plays after the new end */
	EXPECT_EQ (0.f, played_peak (r->position ().samples () + r->length ().samples (), rate / 4));
	EXPECT_EQ (session_depth, session->undo_history ().undo_depth ());

	/* the shading follows the clip */
	EXPECT_NEAR (ed->clip_start_x (), ed->start_line ()->x1 (), 0.5);
	EXPECT_NEAR (ed->clip_end_x (), ed->end_line ()->x0 (), 0.5);

	/* both undone in the editor's history: the whole clip again */
	ed->undo (2);
	program_fixture::iterate_for (20);
	EXPECT_EQ (0, r->start ().samples ());
	EXPECT_EQ (rate * 3 / 2, r->length ().samples ());
	EXPECT_EQ (pos0, r->position ().samples ());
	EXPECT_EQ (session_depth, session->undo_history ().undo_depth ());
	EXPECT_NEAR (0.0, ed->start_line ()->x1 (), 0.5);

	/* a click on an edge trims nothing */
	drag (x_of (0) + 1, x_of (0) + 1);
	EXPECT_EQ (0, r->start ().samples ());
	EXPECT_EQ (0u, ed->undo_history ().undo_depth ());
}

/* A drag of either edge ends as a click does for the editor's release
 * handling (the drag manager reports no moving drag at the release), yet
 * the edge was moved; neither drag hides a snapped cursor. */
TEST_F (AudioClipEditorTest, EdgeDragsEndAsAClickForTheReleaseYetTrim)
{
	std::shared_ptr<VELMOR::AudioRegion> r = import_clip ("EndAsClick");
	ASSERT_TRUE (r);
	ASSERT_NO_FATAL_FAILURE (open (r));
	const double y = ed->timebar_height () + 40;
	auto event = [this, y] (GdkEventType type, double x) {
		GdkEvent ev = {};
		ev.type = type;
		if (type == GDK_MOTION_NOTIFY) {
			ev.motion.time = (clock += 10);
			ev.motion.x = x;
			ev.motion.y = y;
			ev.motion.state = GDK_BUTTON1_MASK;
		} else {
			ev.button.time = (clock += 10);
			ev.button.x = x;
			ev.button.y = y;
			ev.button.button = 1;
			ev.button.state = type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
		}
		return ev;
	};
	struct Case {
		const char* what;
		double from, to;
		bool start;
	};
	const Case cases[] = {
		{ "the start", x_of (0) + 1, x_of (rate / 2), true },
		{ "the end", x_of (rate * 3 / 2) - 1, x_of (rate), false },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		const samplepos_t start = r->start ().samples ();
		const samplecnt_t length = r->length ().samples ();
		GdkEvent ev = event (GDK_BUTTON_PRESS, k.from);
		ed->get_canvas ()->handle_event (&ev);
		for (int i = 1; i <= 10; ++i) {
			ev = event (GDK_MOTION_NOTIFY, k.from + (k.to - k.from) * i / 10.0);
			ed->get_canvas ()->handle_event (&ev);
		}
		ASSERT_EQ (1u, ed->drags ()->drags ().size ());
		Drag* d = ed->drags ()->drags ().front ();
		EXPECT_EQ (k.start, dynamic_cast<ClipStartDrag*> (d) != nullptr);
		EXPECT_EQ (!k.start, dynamic_cast<ClipEndDrag*> (d) != nullptr);
		EXPECT_FALSE (d->hides_snapped_cursor ());
		ASSERT_TRUE (d->movement_occurred ());
		ev = event (GDK_BUTTON_RELEASE, k.to);
		EXPECT_FALSE (ed->drags ()->end_grab (&ev)) << "a moved edge drag reads as a click at the release";
		EXPECT_FALSE (ed->drags ()->active ());
		program_fixture::iterate_for (20);
		EXPECT_TRUE (r->start ().samples () != start || r->length ().samples () != length) << "the edge was trimmed all the same";
	}
	ed->undo (2);
	program_fixture::iterate_for (20);
}

/* A dragged edge lands on the nearest line of the editor's grid, with
 * snapping off as well: at 120 to the minute a beat is half a second. */
TEST_F (AudioClipEditorTest, DraggedEdgesLandOnTheGrid)
{
	std::shared_ptr<VELMOR::AudioRegion> r = import_clip ("GridClip");
	ASSERT_TRUE (r);
	ASSERT_NO_FATAL_FAILURE (open (r));
	ed->set_grid_type (Editing::GridTypeBeat);
	ed->set_snap_mode (Editing::SnapOff);
	program_fixture::iterate_for (20);
	/* six tenths of a second: the beat at half a second is nearer */
	drag (x_of (0) + 1, x_of (rate * 6 / 10));
	EXPECT_EQ (rate / 2, r->start ().samples ());
	/* the end from the source's end to 1.1 s: the beat at 1 s */
	drag (x_of (rate * 3 / 2) - 1, x_of (rate * 11 / 10));
	EXPECT_EQ (rate, r->start ().samples () + r->length ().samples ());
	/* no grid asked for: the beat grid is this editor's only one, and the
	 * edge still lands on it */
	ed->undo (2);
	program_fixture::iterate_for (20);
	ed->set_grid_type (Editing::GridTypeNone);
	EXPECT_EQ (Editing::GridTypeBeat, ed->grid_type ());
	drag (x_of (0) + 1, x_of (rate * 6 / 10));
	EXPECT_EQ (rate / 2, r->start ().samples ());
	ed->undo (1);
}

/* Bound to a cue slot, the playhead stands at the clip's start (in the
 * source) while the slot does not play, and moves through the clip while
 * it does, whatever the transport's own position. */
TEST_F (AudioClipEditorTest, PlayheadFollowsThePlayingSlotNotTheTransport)
{
	std::shared_ptr<VELMOR::AudioRegion> r = import_clip ("slotclip");
	ASSERT_TRUE (r);
	std::shared_ptr<VELMOR::TriggerBox> box = track->triggerbox ();
	ASSERT_TRUE (box);
	ASSERT_EQ (0, box->set_from_selection (2, r));
	VELMOR::TriggerPtr t = box->trigger (2);
	ASSERT_TRUE (t && t->has_data ());
	ASSERT_NO_FATAL_FAILURE (open (r));
	VELMOR::TriggerReference ref (box, 2);
	ed->set_trigger (ref);
	program_fixture::iterate_for (50);
	ASSERT_TRUE (ed->region ());
	const double spp = (double) ed->samples_per_pixel ();
	auto playhead_sample = [&] () { return (samplepos_t) std::llround (ed->playhead ()->x0 () * spp); };
	const samplepos_t start = ed->region ()->start ().samples ();
	const samplepos_t end = start + ed->region ()->length ().samples ();
	/* not playing: the clip's start, though the transport is elsewhere */
	session->request_locate (rate * 10);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return session->transport_sample () == rate * 10; }, 3000));
	ASSERT_TRUE (program_fixture::wait_for ([&] { return std::llabs (playhead_sample () - start) <= (samplepos_t) spp; }, 3000))
	        << playhead_sample () << " for " << start;

	t->set_quantization (Temporal::BBT_Offset (-1, 0, 0));
	session->request_roll ();
	ASSERT_TRUE (program_fixture::wait_for ([] { return session->transport_rolling (); }, 5000));
	t->bang ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return playhead_sample () > start + (samplepos_t) (2 * spp); }, 5000)) << playhead_sample ();
	EXPECT_LE (playhead_sample (), end + (samplepos_t) spp);
	t->stop_immediately ();
	session->request_stop ();
	ASSERT_TRUE (program_fixture::wait_for ([] { return !session->transport_rolling (); }, 5000));
	ASSERT_TRUE (program_fixture::wait_for ([&] { return std::llabs (playhead_sample () - start) <= (samplepos_t) spp; }, 3000));
	ed.reset ();
	t->clear ();
}

/* A clip later on the timeline, its editor following the playhead of a
 * transport that rolls from before it: the canvas (which counts from the
 * clip's source) cannot go left of its start, so the view stays there
 * while the playhead comes (once reaching for it without end overflowed
 * the GUI thread's stack at the first redraw); past the right edge of the
 * view the playhead is followed as before. */
TEST_F (AudioClipEditorTest, FollowingAPlayheadBeforeTheClipKeepsTheViewWhereItCanGo)
{
	std::shared_ptr<VELMOR::AudioRegion> r = import_clip ("laterclip");
	ASSERT_TRUE (r);
	r->set_position (Temporal::timepos_t ((samplepos_t) rate * 4));
	ASSERT_EQ (r->position ().samples (), rate * 4);
	ASSERT_NO_FATAL_FAILURE (open (r));
	ed->set_follow_playhead (true, false);
	ASSERT_TRUE (ed->follow_playhead ());
	const double opened_at = ed->horizontal_adjustment.get_value ();

	session->request_locate (0);
	ASSERT_TRUE (program_fixture::wait_for ([] { return session->transport_sample () == 0; }, 5000));
	session->request_roll ();
	ASSERT_TRUE (program_fixture::wait_for ([] { return session->transport_rolling () && session->audible_sample () > rate * 2; }, 5000));
	program_fixture::iterate_for (100);
	EXPECT_LT (session->audible_sample (), r->position ().samples ()) << "the playhead passed the clip's start too soon to see the view wait";
	EXPECT_DOUBLE_EQ (opened_at, ed->horizontal_adjustment.get_value ()) << "the view moved for a playhead before the clip";

	/* past the right edge of the view: the view goes after it */
	const double spp = (double) ed->samples_per_pixel ();
	const samplepos_t beyond = r->position ().samples () - r->start ().samples () + (samplepos_t) ((opened_at + ed->get_canvas ()->get_width () + 200) * spp);
	session->request_locate (beyond, false, VELMOR::MustRoll);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return session->transport_rolling () && session->audible_sample () >= beyond; }, 5000));
	EXPECT_TRUE (program_fixture::wait_for ([&] { return ed->horizontal_adjustment.get_value () > opened_at + ed->get_canvas ()->get_width () / 2.0; }, 3000))
	        << ed->horizontal_adjustment.get_value ();
	session->request_stop ();
	ASSERT_TRUE (program_fixture::wait_for ([] { return !session->transport_rolling (); }, 5000));
}

/* The audio clip editor's grid is the beat grid: its dropdown offers that
 * one alone, it starts with it, comes back to it when another grid is
 * chosen, and a region's settings of another grid do not change it. */
TEST_F (AudioClipEditorTest, TheGridIsTheBeatGrid)
{
	std::shared_ptr<VELMOR::AudioRegion> r = import_clip ("gridclip");
	ASSERT_TRUE (r);
	ASSERT_NO_FATAL_FAILURE (open (r));
	EXPECT_EQ (Editing::GridTypeBeat, ed->grid_type ());
	EXPECT_EQ (ed->grid_type_selector.item_texts (), std::vector<std::string> { EditingContext::grid_type_strings[Editing::GridTypeBeat] });
	EXPECT_EQ (ed->grid_type_selector.menu ().items ().size (), 1u) << "no separators or sub-menus of other grids";
	EXPECT_EQ (ed->grid_type_selector.get_text (), EditingContext::grid_type_short_labels[Editing::GridTypeBeat]);
	for (Editing::GridType g : { Editing::GridTypeBar, Editing::GridTypeBeatDiv4, Editing::GridTypeNone, Editing::GridTypeBeat, Editing::GridTypeTimecode }) {
		SCOPED_TRACE ((int) g);
		ed->set_grid_type (g);
		program_fixture::iterate_for (5);
		EXPECT_EQ (Editing::GridTypeBeat, ed->grid_type ());
	}
	RegionUISettings rsu;
	rsu.grid_type = Editing::GridTypeBar;
	ed->set_from_rsu (rsu);
	program_fixture::iterate_for (5);
	EXPECT_EQ (Editing::GridTypeBeat, ed->grid_type ());
}

/* A clip not in a slot: the playhead shows the transport in the clip's
 * source, and stands at the source's start while the transport is before
 * it. */
TEST_F (AudioClipEditorTest, APlayheadBeforeTheClipsSourceStandsAtItsStart)
{
	std::shared_ptr<VELMOR::AudioRegion> r = import_clip ("pinnedclip");
	ASSERT_TRUE (r);
	r->set_position (Temporal::timepos_t ((samplepos_t) rate * 4));
	ASSERT_NO_FATAL_FAILURE (open (r));
	const double spp = (double) ed->samples_per_pixel ();
	const samplepos_t source_at = r->position ().samples () - r->start ().samples ();
	ASSERT_GT (source_at, rate);
	auto playhead_sample = [&] () { return (samplepos_t) std::llround (ed->playhead ()->x0 () * spp); };
	struct Case {
		samplepos_t transport;
		samplepos_t shown;
	};
	const Case cases[] = { { 0, 0 }, { source_at - rate, 0 }, { source_at + rate / 2, rate / 2 }, { 0, 0 } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.transport);
		session->request_locate (c.transport);
		ASSERT_TRUE (program_fixture::wait_for ([&] { return session->transport_sample () == c.transport; }, 5000));
		EXPECT_TRUE (program_fixture::wait_for ([&] { return std::llabs (playhead_sample () - c.shown) <= (samplepos_t) spp; }, 3000)) << playhead_sample ();
		EXPECT_TRUE (ed->playhead ()->visible ());
	}
}

/* The clip trimmed to the middle third of its source (the tone's second
 * half and the silence after it), then its contents slid with button 1
 * and the slip-contents modifier on the waveform: dragged left by a tenth
 * of a second, the clip starts about that much later in its source, at the same
 * place on the timeline and as long; it plays what lies later in the
 * source; one step "Slip Contents" of the editor's history, none of the
 * session's, undone to where it was. Without the modifier, or with another
 * button, nothing slips. */
TEST_F (AudioClipEditorTest, TheSlipModifierSlidesTheContentsWithinTheClip)
{
	std::shared_ptr<VELMOR::AudioRegion> r = import_clip ("Slip");
	ASSERT_TRUE (r);
	ASSERT_NO_FATAL_FAILURE (open (r));
	const guint slip = VelmorKeyboard::slip_contents_modifier ();
	ASSERT_NE (0u, slip);
	ed->set_start (rate * 3 / 4);
	ed->set_end (rate * 5 / 4);
	program_fixture::iterate_for (20);
	const samplepos_t start = r->start ().samples ();
	const samplepos_t pos = r->position ().samples ();
	const samplecnt_t len = r->length ().samples ();
	ASSERT_EQ (rate * 3 / 4, start);
	ASSERT_EQ (rate / 2, len);
	/* the clip starts in the tone, its second half silent */
	EXPECT_GT (played_peak (pos, rate / 8), 0.45f);
	EXPECT_EQ (0.f, played_peak (pos + rate / 4 + 64, rate / 8));
	const size_t session_depth = session->undo_history ().undo_depth ();
	const size_t depth = ed->undo_history ().undo_depth ();
	const samplecnt_t spp = ed->samples_per_pixel ();
	const double mid = (x_of (start) + x_of (start + len)) / 2;
	const double tenth = rate / 10.0 / spp;

	/* without the modifier, or with one more, nothing moves */
	drag (mid, mid - tenth);
	drag (mid, mid - tenth, slip | GDK_MOD1_MASK);
	EXPECT_EQ (start, r->start ().samples ());
	EXPECT_EQ (depth, ed->undo_history ().undo_depth ());

	drag (mid, mid - tenth, slip);
	/* (the first motion past the threshold only starts the drag: a tenth
	 * of the way is not slid) */
	const samplepos_t slid = r->start ().samples () - start;
	EXPECT_GE (slid, rate * 9 / 100 - 2 * spp);
	EXPECT_LE (slid, rate / 10 + 2 * spp);
	EXPECT_EQ (pos, r->position ().samples ());
	EXPECT_EQ (len, r->length ().samples ());
	EXPECT_EQ (depth + 1, ed->undo_history ().undo_depth ());
	EXPECT_EQ ("Slip Contents", ed->undo_history ().next_undo ());
	EXPECT_EQ (session_depth, session->undo_history ().undo_depth ());
	/* the tone (up to a second into the source) now ends that much sooner in what plays */
	const samplecnt_t tone_left = rate - r->start ().samples ();
	EXPECT_GT (played_peak (pos, tone_left - 2 * spp), 0.45f);
	EXPECT_EQ (0.f, played_peak (pos + tone_left + 2 * spp, len - tone_left - 2 * spp));
	/* the shading follows the clip */
	EXPECT_NEAR (ed->clip_start_x (), ed->start_line ()->x1 (), 0.5);
	EXPECT_NEAR (ed->clip_end_x (), ed->end_line ()->x0 (), 0.5);

	ed->undo (1);
	program_fixture::iterate_for (20);
	EXPECT_EQ (start, r->start ().samples ());
	EXPECT_EQ (pos, r->position ().samples ());
	EXPECT_EQ (len, r->length ().samples ());
}

/* The audio clip editor takes the keys of its copies of the shared sets as
 * its own: the shipped undo key and a key the user gave undo both take back
 * its trims in its own history, and the grab tool's key leaves it in its
 * mode. */
TEST_F (AudioClipEditorTest, KeysOfTheSharedSetsAndTheUsersActOnIt)
{
	Zedor2ezu::Bindings* editing = Zedor2ezu::Bindings::get_bindings ("Editing");
	ASSERT_TRUE (editing);
	Zedor2ezu::Bindings::Operation op = Zedor2ezu::Bindings::Press;
	const Zedor2ezu::KeyboardKey shipped = editing->get_binding_for_action ("Editing/undo", op);
	ASSERT_FALSE (shipped == Zedor2ezu::KeyboardKey::null_key ()) << "undo has a key";
	const Zedor2ezu::KeyboardKey user_undo (0, GDK_KEY_F9);
	ASSERT_FALSE (editing->is_bound (user_undo, Zedor2ezu::Bindings::Press)) << "F9 is free in the shipped keys";
	ASSERT_TRUE (editing->add (user_undo, Zedor2ezu::Bindings::Press, "Editing/undo"));

	std::shared_ptr<VELMOR::AudioRegion> r = import_clip ("Keyed");
	ASSERT_TRUE (r);
	ASSERT_NO_FATAL_FAILURE (open (r));
	EXPECT_TRUE (Zedor2ezu::get_widget_bindings (*ed->get_canvas (), "velmor-bindings")) << "the canvas carries the editor's sets";
	const size_t session_depth = session->undo_history ().undo_depth ();
	drag (x_of (0) + 1, x_of (rate / 2));
	drag (x_of (rate * 3 / 2) - 1, x_of (rate));
	ASSERT_EQ (2u, ed->undo_history ().undo_depth ());

	auto key = [this] (Zedor2ezu::KeyboardKey const& k) {
		GdkEventKey ev = {};
		ev.type = GDK_KEY_PRESS;
		ev.window = ed->get_canvas ()->get_window ()->gobj ();
		ev.keyval = k.key ();
		ev.state = k.state ();
		ev.time = (clock += 10);
		ed->get_canvas ()->grab_focus ();
		ed->get_canvas ()->event ((GdkEvent*) &ev);
		program_fixture::iterate_for (10);
	};
	key (user_undo);
	EXPECT_EQ (1u, ed->undo_history ().undo_depth ()) << "the user's key";
	EXPECT_EQ (rate * 3 / 2, r->start ().samples () + r->length ().samples ()) << "the end trim undone";
	key (shipped);
	EXPECT_EQ (0u, ed->undo_history ().undo_depth ()) << "the shipped key";
	EXPECT_EQ (0, r->start ().samples ());

	/* a key given to redo while the editor is up reaches it too */
	const Zedor2ezu::KeyboardKey user_redo (0, GDK_KEY_F10);
	ASSERT_FALSE (editing->is_bound (user_redo, Zedor2ezu::Bindings::Press)) << "F10 is free in the shipped keys";
	ASSERT_TRUE (editing->add (user_redo, Zedor2ezu::Bindings::Press, "Editing/redo"));
	program_fixture::iterate_for (10);
	key (user_redo);
	EXPECT_EQ (1u, ed->undo_history ().undo_depth ()) << "the key given later";
	EXPECT_NEAR ((double) rate / 2, (double) r->start ().samples (), 2.0 * ed->samples_per_pixel ());
	editing->remove (user_redo, Zedor2ezu::Bindings::Press, false);
	EXPECT_EQ (session_depth, session->undo_history ().undo_depth ()) << "the session's history is left alone";

	const Zedor2ezu::KeyboardKey grab = editing->get_binding_for_action ("MouseMode/set-mouse-mode-object", op);
	const Editing::MouseMode was = ed->current_mouse_mode ();
	if (!(grab == Zedor2ezu::KeyboardKey::null_key ())) {
		key (grab);
		EXPECT_EQ (was, ed->current_mouse_mode ()) << "the clip editor stays in its mode";
	}
	editing->remove (user_undo, Zedor2ezu::Bindings::Press, false);
}

/* Over the shading of the source outside the clip, the cursor is the
 * left-right arrow its edge is dragged with; over the clip's waveform it
 * is the window's own. */
TEST_F (AudioClipEditorTest, TheShadingOutsideTheClipShowsTheArrowItIsDraggedWith)
{
	std::shared_ptr<VELMOR::AudioRegion> r = import_clip ("Shaded");
	ASSERT_TRUE (r);
	ASSERT_NO_FATAL_FAILURE (open (r));
	/* the end in to the tone's end: the source after it shaded */
	drag (x_of (rate * 3 / 2) - 1, x_of (rate));
	ASSERT_NEAR ((double) rate, (double) (r->start ().samples () + r->length ().samples ()), 2.0 * ed->samples_per_pixel ());
	auto move = [this] (double x) {
		GdkEvent ev = {};
		ev.type = GDK_MOTION_NOTIFY;
		ev.motion.time = (clock += 10);
		ev.motion.x = x;
		ev.motion.y = ed->timebar_height () + 40;
		ed->get_canvas ()->handle_event (&ev);
		program_fixture::iterate_for (5);
		return gdk_window_get_cursor (ed->get_canvas ()->get_window ()->gobj ());
	};
	GdkCursor* const arrow = ed->cursors ().expand_left_right->gobj ();
	struct Case {
		const char* what;
		samplepos_t at;
		bool shaded;
	};
	const Case cases[] = {
		{ "the waveform", rate / 2, false },
		{ "the shading after the end", rate * 5 / 4, true },
		{ "the waveform again", rate / 4, false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		GdkCursor* const shown = move (x_of (c.at));
		if (c.shaded) {
			EXPECT_EQ (arrow, shown);
		} else {
			EXPECT_NE (arrow, shown);
		}
	}
}

/* The pointer over the canvas gives it the keys; a move into one of the
 * canvas's own windows keeps them there, and leaving gives them back. */
TEST_F (AudioClipEditorTest, TheCanvasTakesTheKeysWhileThePointerIsOverIt)
{
	std::shared_ptr<VELMOR::AudioRegion> r = import_clip ("Hovered");
	ASSERT_TRUE (r);
	ASSERT_NO_FATAL_FAILURE (open (r));
	auto cross = [this] (GdkEventType t, GdkNotifyType detail) {
		GdkEvent e = {};
		e.type = t;
		e.crossing.window = ed->get_canvas ()->get_window ()->gobj ();
		e.crossing.x = 100;
		e.crossing.y = 100;
		e.crossing.detail = detail;
		e.crossing.time = (clock += 10);
		gtk_widget_event (GTK_WIDGET (ed->get_canvas ()->gobj ()), &e);
		program_fixture::iterate_for (5);
	};
	window->unset_focus ();
	ASSERT_FALSE (ed->get_canvas ()->is_focus ());
	struct Step {
		const char* what;
		GdkEventType type;
		GdkNotifyType detail;
		bool focus;
	};
	const Step steps[] = {
		{ "entered", GDK_ENTER_NOTIFY, GDK_NOTIFY_NONLINEAR, true },
		{ "into a window of its own", GDK_LEAVE_NOTIFY, GDK_NOTIFY_INFERIOR, true },
		{ "left", GDK_LEAVE_NOTIFY, GDK_NOTIFY_NONLINEAR, false },
	};
	for (Step const& s : steps) {
		SCOPED_TRACE (s.what);
		cross (s.type, s.detail);
		EXPECT_EQ (s.focus, ed->get_canvas ()->is_focus ());
	}
}

/* "Zoom to full clip" on a clip that lies later on the timeline, the view
 * zoomed in and scrolled away: the canvas counts from the clip's source,
 * so the view goes back to its start and the clip spans the visible
 * canvas from the left edge. */
TEST_F (AudioClipEditorTest, ZoomToFullClipShowsAClipLaterOnTheTimelineFromItsStart)
{
	std::shared_ptr<VELMOR::AudioRegion> r = import_clip ("FarClip");
	ASSERT_TRUE (r);
	r->set_position (Temporal::timepos_t ((samplepos_t) rate * 4));
	ASSERT_EQ (0, r->start ().samples ());
	ASSERT_NO_FATAL_FAILURE (open (r));
	ASSERT_TRUE (ed->zoom_in_button.get_related_action ());
	const samplecnt_t opened = ed->samples_per_pixel ();
	for (int step = 1; step <= 2; ++step) {
		ed->zoom_in_button.get_related_action ()->activate ();
		ASSERT_TRUE (program_fixture::wait_for ([&] { return ed->samples_per_pixel () <= opened >> step; }, 3000));
	}
	ed->set_horizontal_position (300);
	program_fixture::iterate_for (20);
	ASSERT_GT (ed->horizontal_adjustment.get_value (), 100) << "scrolled into the clip";

	ed->full_zoom_button.signal_clicked ();
	program_fixture::iterate_for (20);
	const double w = ed->visible_canvas_width ();
	ASSERT_GT (w, 500);
	EXPECT_EQ ((samplecnt_t) (r->length ().samples () / w), ed->samples_per_pixel ());
	EXPECT_TRUE (program_fixture::wait_for ([&] { return ed->horizontal_adjustment.get_value () == 0; }, 3000)) << ed->horizontal_adjustment.get_value ();
	EXPECT_NEAR (0, x_of (r->start ().samples ()), 0.5) << "the clip starts at the left edge";
	EXPECT_NEAR (w, x_of (r->start ().samples () + r->length ().samples ()), 1.5) << "and ends at the right";
}

/* The zoom buttons zoom at every press, not only at the first. */
TEST_F (AudioClipEditorTest, ZoomButtonsZoomAtEveryPress)
{
	std::shared_ptr<VELMOR::AudioRegion> r = import_clip ("Zoomed");
	ASSERT_TRUE (r);
	ASSERT_NO_FATAL_FAILURE (open (r));
	ASSERT_TRUE (ed->zoom_in_button.get_related_action ());
	const samplecnt_t first = ed->samples_per_pixel ();
	ASSERT_GE (first, 16) << "room for three steps in";
	for (int step = 1; step <= 3; ++step) {
		SCOPED_TRACE (step);
		ed->zoom_in_button.get_related_action ()->activate ();
		EXPECT_TRUE (program_fixture::wait_for ([&] { return ed->samples_per_pixel () <= first >> step; }, 3000)) << ed->samples_per_pixel ();
	}
}
