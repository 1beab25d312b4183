/* The dialogs of editing operations on a session of the dummy backend:
 * strip silence searching in a thread of its own while it is open (and
 * costing the GUI thread nothing once a search is done), a value changed
 * during a search starting it over, its values kept in the session; the
 * values the time-stretch, tempo and meter dialogs refuse; tapping a tempo
 * by hand and from MIDI (a source that goes away, the keyboard on the tap
 * button when preferred); a stretch cancelled or closed while it runs (the
 * region list read again after it); the scale editor and a track's key set
 * from it. */

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>

#include <gtest/gtest.h>

#include "zelt/xml.h"

#include "temporal/tempo.h"
#include "temporal/tempo_map.h"

#include "velmor/backend/audioengine.h"
#include "velmor/backend/dummy_backend.h"
#include "velmor/backend/port.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/mixer/route.h"
#include "velmor/music/musical_mode.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "config/ui_config.h"
#include "editing/context/selection.h"
#include "editing/dialogs/strip_silence_dialog.h"
#include "editing/dialogs/time_fx_dialog.h"
#include "editing/editor/editor.h"
#include "editing/lists/editor_regions.h"
#include "editing/regions/audio_region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"
#include "editing/tempo/meter_dialog.h"
#include "editing/tempo/tempo_dialog.h"
#include "editing/dialogs/scale_box.h"
#include "editing/dialogs/scale_dialog.h"
#include "shared_widgets/audio_clock.h"
#include "widgets/misc_widgets.h"

#include "../common/program_fixture.h"
#include "../editing/editor_suite.h"

using namespace Temporal;

namespace {

const int rate = 48000;


/* `n` seconds of alternating tone and silence, a second each */
std::vector<float>
tone_and_silence (int seconds)
{
	std::vector<float> v;
	const std::vector<float> tone = editor_test::sine (440, rate, rate);
	for (int s = 0; s < seconds; ++s) {
		if (s % 2 == 0) {
			v.insert (v.end (), tone.begin (), tone.end ());
		} else {
			v.resize (v.size () + rate, 0.f);
		}
	}
	return v;
}

class EditingDialogsTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (program_fixture::start_with_session ("praxel-editdialogs", "praxel-editdialogs-test", tmpdir, app, session));
		ASSERT_TRUE (editor ());
		app->show_tabbable (app->tabbable_by_name ("editor"));
		program_fixture::iterate_for (200);
		for (auto const& f : { std::make_pair ("Short", 5), std::make_pair ("Long", 241) }) {
			const std::string path = Glib::build_filename (tmpdir, std::string (f.first) + ".wav");
			ASSERT_TRUE (editor_test::write_float_wav (path, tone_and_silence (f.second), rate));
			editor ()->do_import (std::vector<std::string> (1, path), Editing::ImportAsTrack, nullptr, timepos_t ());
			const std::string name = f.first;
			ASSERT_TRUE (program_fixture::wait_for ([name] { return row_of (name) && !row_of (name)->playlist ()->region_list ().empty (); }, 10000));
		}
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }

	static AudioRegionView* view_on (std::string const& track)
	{
		RouteTimeAxisView* rtv = row_of (track);
		std::shared_ptr<VELMOR::Region> r = rtv->playlist ()->region_list ().front ();
		program_fixture::wait_for ([rtv, r] { return rtv->view () && rtv->view ()->find_view (r); }, 5000);
		return dynamic_cast<AudioRegionView*> (rtv->view ()->find_view (r));
	}

	/* what the engine finds with the values the dialog searched with */
	static VELMOR::StripSilence::Silences expected (StripSilenceDialog& d, AudioRegionView* v)
	{
		const float amp = (float) std::pow (10.0, d.threshold_db () * 0.05);
		return v->audio_region ()->find_silence (amp, d.minimum_length (), d.fade_length ());
	}

	static bool wait_ready (StripSilenceDialog& d) { return program_fixture::wait_for ([&d] { return d.ready (); }, 30000); }
};

/* The tempo map as text, to compare before and after. */
std::string
map_text ()
{
	XMLNode& n = TempoMap::use ()->get_state ();
	std::ostringstream s;
	n.dump (s);
	delete &n;
	return s.str ();
}

/* A committed clock edit, as the keyboard edit ends it. */
void
commit_duration (AudioClock& c, samplecnt_t n)
{
	c.set_duration (timecnt_t (n), true);
	c.ValueChanged ();
}

} // namespace

TEST_F (EditingDialogsTest, StripSilenceSearchesInItsOwnThreadAndThenIdles)
{
	AudioRegionView* v = view_on ("Short");
	ASSERT_TRUE (v);
	StripSilenceDialog d (session, { v });
	d.show ();
	/* no values kept yet: the defaults, and a search at once */
	EXPECT_DOUBLE_EQ (d.threshold_db (), -60.0);
	EXPECT_EQ (d.minimum_length (), 1000);
	EXPECT_EQ (d.fade_length (), 64);
	EXPECT_EQ (d.minimum_length_clock ().mode (), AudioClock::Samples);
	ASSERT_TRUE (wait_ready (d));
	EXPECT_GE (d.passes_completed (), 1u);
	EXPECT_EQ (d.progress_text (), "");
	/* nothing left for the GUI thread to do while the dialog is just open */
	EXPECT_FALSE (d.progress_refresh_running ());
	const unsigned passes = d.passes_started ();
	program_fixture::iterate_for (300);
	EXPECT_EQ (d.passes_started (), passes) << "a search ran without a change";
	EXPECT_FALSE (d.progress_refresh_running ());

	const VELMOR::StripSilence::Silences want = expected (d, v);
	ASSERT_EQ (want.size (), 2u) << "two silent seconds in five";
	EXPECT_EQ (d.silences ()[v->audio_region ()], want);
	EXPECT_EQ (d.n_silence_rects (), want.size ());

	/* a minimum length of 0 is searched as 1; the fade is never negative */
	commit_duration (d.minimum_length_clock (), 0);
	commit_duration (d.fade_length_clock (), 0);
	EXPECT_EQ (d.minimum_length (), 1);
	EXPECT_EQ (d.fade_length (), 0);
	ASSERT_TRUE (wait_ready (d));
	/* every turn of the tone around zero is a silence that short */
	const VELMOR::StripSilence::Silences shortest = expected (d, v);
	EXPECT_GT (shortest.size (), want.size ());
	EXPECT_EQ (d.silences ()[v->audio_region ()], shortest);

	/* dropped: no boxes, no buttons, the results kept */
	d.drop_rects ();
	EXPECT_EQ (d.n_silence_rects (), 0u);
	EXPECT_FALSE (d.ready ());
	EXPECT_FALSE (d.progress_refresh_running ());
	EXPECT_EQ (d.silences ()[v->audio_region ()], shortest);
}

TEST_F (EditingDialogsTest, StripSilenceStartsOverWhenAValueChangesDuringASearch)
{
	AudioRegionView* v = view_on ("Long");
	ASSERT_TRUE (v);
	StripSilenceDialog d (session, { v });
	d.show ();
	/* changes while the four minutes are searched: each one starts over */
	const double thresholds[] = { -50, -40, -70, -30, -45 };
	for (double t : thresholds) {
		d.threshold_spinner ().set_value (t);
		EXPECT_FALSE (d.ready ()) << t;
		EXPECT_EQ (d.progress_text (), "Analyzing") << t;
		EXPECT_EQ (d.progress_fraction (), 0.0) << t;
		EXPECT_TRUE (d.progress_refresh_running ()) << t;
		program_fixture::iterate_for (5);
	}
	commit_duration (d.minimum_length_clock (), rate / 2);
	ASSERT_TRUE (wait_ready (d));
	EXPECT_FALSE (d.progress_refresh_running ());
	EXPECT_LE (d.passes_completed (), d.passes_started ());
	/* what is shown is what the last values find */
	const VELMOR::StripSilence::Silences want = expected (d, v);
	EXPECT_EQ (want.size (), 120u);
	EXPECT_EQ (d.silences ()[v->audio_region ()], want);
	EXPECT_EQ (d.n_silence_rects (), want.size ());
	/* going away in the middle of a search stops it */
	d.threshold_spinner ().set_value (-20);
}

TEST_F (EditingDialogsTest, StripSilenceKeepsItsValuesInTheSessionOnApply)
{
	AudioRegionView* v = view_on ("Short");
	{
		StripSilenceDialog d (session, { v });
		d.threshold_spinner ().set_value (-33);
		commit_duration (d.minimum_length_clock (), 2000);
		commit_duration (d.fade_length_clock (), 99);
		ASSERT_TRUE (wait_ready (d));
		d.response (Gtk::RESPONSE_CANCEL);
		EXPECT_FALSE (session->extra_xml ("StripSilence")) << "Cancel keeps nothing";
		d.response (Gtk::RESPONSE_OK);
		XMLNode* node = session->extra_xml ("StripSilence");
		ASSERT_TRUE (node);
		int64_t n = 0;
		EXPECT_TRUE (node->get_property ("min-length", n));
		EXPECT_EQ (n, 2000);
		EXPECT_TRUE (node->get_property ("fade-length", n));
		EXPECT_EQ (n, 99);
		d.drop_rects ();
	}
	{
		StripSilenceDialog again (session, { v });
		EXPECT_DOUBLE_EQ (again.threshold_db (), -33.0);
		EXPECT_EQ (again.minimum_length (), 2000);
		EXPECT_EQ (again.fade_length (), 99);
		ASSERT_TRUE (wait_ready (again));
		/* a tenth of a dB is kept as the whole dB, not lost for the default */
		again.threshold_spinner ().set_value (-41.5);
		ASSERT_TRUE (wait_ready (again));
		again.response (Gtk::RESPONSE_OK);
		again.drop_rects ();
	}
	StripSilenceDialog third (session, { v });
	EXPECT_DOUBLE_EQ (third.threshold_db (), -41.0);
	ASSERT_TRUE (wait_ready (third));
	third.drop_rects ();
}

TEST_F (EditingDialogsTest, RefusedValuesChangeNothing)
{
	AudioRegionView* v = view_on ("Short");
	ASSERT_TRUE (v);
	std::shared_ptr<VELMOR::Playlist> pl = row_of ("Short")->playlist ();
	const samplecnt_t length = v->region ()->length_samples ();
	TempoMap::SharedPtr map = TempoMap::use ();
	TempoPoint const& tempo = map->tempo_at (timepos_t ());

	struct Case {
		const char* what;
		std::function<bool ()> offered; /* whether the dialog offers to apply it */
		std::function<void ()> run;     /* the editor's operation, answered with it */
	};
	/* the region stretched to `percent`, typed in the time-stretch dialog */
	auto stretch_to = [&] (const char* what, double percent) {
		return Case { what,
			[&, percent] {
				TimeFXDialog d (*editor (), false, v->region ()->length (), v->region ()->length (), ratio_t (1, 1), v->region ()->position (), false);
				d.percent_spinner.set_value (percent);
				return d.amount_acceptable () || d.action_button->get_sensitive ();
			},
			[&, percent] {
				Glib::signal_timeout ().connect ([percent] {
					TimeFXDialog* d = editor ()->current_timefx_dialog ();
					if (!d || !d->get_visible ()) {
						return true;
					}
					d->percent_spinner.set_value (percent);
					d->response (Gtk::RESPONSE_ACCEPT);
					return false;
				}, 20);
				RegionSelection sel;
				sel.push_back (v);
				EXPECT_EQ (editor ()->time_stretch (sel, ratio_t (1, 1), false), -1);
			} };
	};
	/* a meter of `bpb` beats a bar added, typed in the meter dialog */
	auto meter_of = [&] (const char* what, std::string const& bpb) {
		return Case { what,
			[&, bpb] {
				MeterDialog d (map, timepos_t (rate * 2), "add");
				d.bpb_entry ().set_text (bpb);
				return d.is_user_input_valid () || d.apply_sensitive ();
			},
			[&, bpb] {
				editor ()->meter_dialog_answer = [bpb] (MeterDialog& d) {
					d.bpb_entry ().set_text (bpb);
					d.set_note_type (4);
					return true;
				};
				editor ()->mouse_add_new_meter_event (timepos_t (rate * 2));
				editor ()->meter_dialog_answer = nullptr;
			} };
	};
	const Case cases[] = {
		stretch_to ("stretch to 0 %", 0),
		stretch_to ("stretch to -50 %", -50),
		{ "tempo 0",
		  [&] {
			  TempoDialog d (map, tempo, "done");
			  d.tempo_field ().set_text ("0");
			  return d.is_user_input_valid () || d.apply_sensitive ();
		  },
		  [&] {
			  editor ()->tempo_dialog_answer = [] (TempoDialog& d) {
				  d.tempo_field ().set_text ("0");
				  return true;
			  };
			  editor ()->edit_tempo_section (tempo);
			  editor ()->tempo_dialog_answer = nullptr;
		  } },
		meter_of ("meter 0/4", "0"),
		meter_of ("meter 300/4", "300"),
	};
	for (Case const& c : cases) {
		EXPECT_FALSE (c.offered ()) << c.what << " is offered";
		const uint32_t depth = session->undo_depth ();
		const std::string tempo_map_before = map_text ();
		c.run ();
		program_fixture::iterate_for (20);
		EXPECT_EQ (session->undo_depth (), depth) << c.what;
		EXPECT_EQ (map_text (), tempo_map_before) << c.what;
		ASSERT_EQ (pl->region_list ().size (), 1u) << c.what;
		EXPECT_EQ (pl->region_list ().front ()->length_samples (), length) << c.what;
	}
	/* values next to them are offered */
	MeterDialog m (map, timepos_t (rate * 2), "add");
	m.bpb_entry ().set_text ("128");
	EXPECT_TRUE (m.is_user_input_valid ());
	m.bpb_entry ().set_text ("6.5");
	EXPECT_DOUBLE_EQ (m.get_bpb (), 6.5);
	EXPECT_TRUE (m.apply_sensitive ());
	TempoDialog t (map, tempo, "done");
	t.tempo_field ().set_text ("1");
	EXPECT_TRUE (t.is_user_input_valid ());
}

TEST_F (EditingDialogsTest, TapTempoFitsARunOfTaps)
{
	TempoMap::SharedPtr map = TempoMap::use ();
	TempoDialog d (map, map->tempo_at (timepos_t ()), "done");
	d.set_bpm (100);
	/* taps 0.5 s apart: 120 */
	const int64_t s = 1000000;
	d.tap_tempo (10 * s);
	EXPECT_DOUBLE_EQ (d.get_bpm (), 100.0) << "one tap sets nothing";
	d.tap_tempo (10 * s + s / 2);
	EXPECT_NEAR (d.get_bpm (), 120.0, 1e-3);
	d.tap_tempo (11 * s);
	d.tap_tempo (11 * s + s / 2);
	EXPECT_NEAR (d.get_bpm (), 120.0, 1e-3);
	/* 0.7 s later is out of the run: a new run, 120 stays */
	d.tap_tempo (12 * s + s / 5);
	EXPECT_NEAR (d.get_bpm (), 120.0, 1e-3);
	/* the new run: 0.4 s apart */
	d.tap_tempo (12 * s + s / 5 + 4 * s / 10);
	EXPECT_NEAR (d.get_bpm (), 150.0, 1e-3);
	/* taps too close never set a tempo; a second dialog while the first
	 * holds the "Tap Tempo" port taps by hand only */
	TempoDialog e (map, map->tempo_at (timepos_t ()), "done");
	EXPECT_FALSE (e.tap_port ());
	EXPECT_FALSE (e.tap_source_selector ().get_sensitive ());
	EXPECT_EQ (e.tap_source (), "Manual Tap");
	EXPECT_TRUE (e.tap_button ().get_sensitive ());
	e.set_bpm (100);
	e.tap_tempo (0);
	e.tap_tempo (s / 20);
	EXPECT_DOUBLE_EQ (e.get_bpm (), 100.0);

	struct Msg {
		std::vector<uint8_t> bytes;
		bool taps;
	};
	const Msg msgs[] = {
		{ { 0x90, 60, 100 }, true },  { { 0x93, 60, 1 }, true },   { { 0x90, 60, 0 }, false },
		{ { 0xb0, 64, 127 }, true },  { { 0xb0, 64, 63 }, false }, { { 0xb0, 65, 127 }, false },
		{ { 0xb2, 66, 64 }, true },   { { 0xb0, 67, 100 }, true }, { { 0xc0, 5 }, false },
		{ { 0x80, 60, 100 }, false }, { { 0x90, 60 }, false },
	};
	for (Msg const& m : msgs) {
		EXPECT_EQ (TempoDialog::is_midi_tap (m.bytes.data (), m.bytes.size ()), m.taps) << std::hex << (int) m.bytes[0] << " " << (int) m.bytes[1];
	}
}

/* What the tap button takes as a tap, as the server delivers it: a single
 * press of the first button or a key press taps; the double and triple
 * presses that come with quick taps and the other buttons do not; the
 * button losing the focus ends a run. Each case follows a tap made half a
 * second before, so a counted tap gives the tempo of that interval. */
TEST_F (EditingDialogsTest, TheTapButtonTakesSinglePressesOfTheFirstButtonAndKeys)
{
	TempoMap::SharedPtr map = TempoMap::use ();
	TempoDialog d (map, map->tempo_at (timepos_t ()), "done");
	d.show ();
	ASSERT_TRUE (program_fixture::wait_for ([&d] { return d.tap_button ().get_mapped (); }, 3000));
	Gtk::Button& tap = d.tap_button ();

	/* an event on the button's window, as the server would deliver it */
	auto deliver = [&tap] (GdkEvent* e) {
		e->any.window = GDK_WINDOW (g_object_ref (tap.get_window ()->gobj ()));
		e->any.send_event = TRUE;
		gtk_widget_event (GTK_WIDGET (tap.gobj ()), e);
		gdk_event_free (e);
	};
	auto press = [&deliver] (GdkEventType type, guint button) {
		GdkEvent* e = gdk_event_new (type);
		e->button.button = button;
		e->button.time = GDK_CURRENT_TIME;
		deliver (e);
	};
	auto key = [&deliver] () {
		GdkEvent* e = gdk_event_new (GDK_KEY_PRESS);
		e->key.keyval = GDK_t;
		e->key.time = GDK_CURRENT_TIME;
		deliver (e);
	};
	auto focus_out = [&deliver] () {
		GdkEvent* e = gdk_event_new (GDK_FOCUS_CHANGE);
		e->focus_change.in = FALSE;
		deliver (e);
	};

	struct Case {
		char const* what;
		std::function<void ()> act;
		bool taps;
	};
	std::vector<Case> const cases = {
		{ "a press of the first button", [&] { press (GDK_BUTTON_PRESS, 1); }, true },
		{ "a key on the button", [&] { key (); }, true },
		{ "a double press", [&] { press (GDK_2BUTTON_PRESS, 1); }, false },
		{ "a triple press", [&] { press (GDK_3BUTTON_PRESS, 1); }, false },
		{ "a press of the middle button", [&] { press (GDK_BUTTON_PRESS, 2); }, false },
		{ "a press of the third button", [&] { press (GDK_BUTTON_PRESS, 3); }, false },
		{ "the focus lost, then a press", [&] { focus_out (); press (GDK_BUTTON_PRESS, 1); }, false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		d.set_bpm (100);
		/* a run of its own: the source change ends the one before */
		d.tap_source_selector ().set_active (0);
		int64_t const first = g_get_monotonic_time () - 500000;
		d.tap_tempo (first);
		ASSERT_DOUBLE_EQ (d.get_bpm (), 100.0);
		int64_t const before = g_get_monotonic_time ();
		c.act ();
		int64_t const after = g_get_monotonic_time ();
		if (c.taps) {
			/* the interval lies between the clock read before and after */
			EXPECT_LE (d.get_bpm (), 60e6 / (before - first) + 1e-6);
			EXPECT_GE (d.get_bpm (), 60e6 / (after - first) - 1e-6);
		} else {
			EXPECT_DOUBLE_EQ (d.get_bpm (), 100.0);
		}
	}
	d.hide ();
}

/* The meter dialog's entries take digits, "." and "," and the editing
 * keys; letters, "-", Up and Down change nothing; the bar "12" is bar 12,
 * beat 1, tick 0. */
TEST_F (EditingDialogsTest, MeterEntriesSwallowLettersAndMinusAndABarIsItsFirstBeat)
{
	TempoMap::SharedPtr map = TempoMap::use ();
	MeterDialog d (map, timepos_t (), "add");
	d.show ();
	ASSERT_TRUE (program_fixture::wait_for ([&d] { return d.bpb_entry ().get_mapped () && d.bar_entry ().get_mapped (); }, 3000));

	auto type = [] (Gtk::Entry& e, guint keyval) {
		GdkEvent* ev = gdk_event_new (GDK_KEY_PRESS);
		ev->key.window = GDK_WINDOW (g_object_ref (e.get_window ()->gobj ()));
		ev->key.send_event = TRUE;
		ev->key.keyval = keyval;
		ev->key.time = GDK_CURRENT_TIME;
		const bool taken = gtk_widget_event (GTK_WIDGET (e.gobj ()), ev);
		gdk_event_free (ev);
		return taken;
	};
	struct Case {
		char const* what;
		guint keyval;
		bool through;
	};
	std::vector<Case> const cases = {
		{ "a digit", GDK_7, true },
		{ "a keypad digit", GDK_KP_3, true },
		{ "a point", GDK_period, true },
		{ "a letter", GDK_a, false },
		{ "a capital letter", GDK_X, false },
		{ "the minus sign", GDK_minus, false },
		{ "the keypad minus", GDK_KP_Subtract, false },
		{ "Up", GDK_Up, false },
		{ "Down", GDK_Down, false },
	};
	for (Gtk::Entry* e : { &d.bpb_entry (), &d.bar_entry () }) {
		for (Case const& c : cases) {
			SCOPED_TRACE (std::string (c.what) + (e == &d.bpb_entry () ? " in the beats per bar" : " in the bar"));
			e->grab_focus ();
			e->set_text ("4");
			e->set_position (-1);
			type (*e, c.keyval);
			if (c.through) {
				EXPECT_NE (e->get_text (), "4") << "the key reaches the entry";
			} else {
				EXPECT_EQ (e->get_text (), "4");
			}
		}
	}

	d.bar_entry ().set_text ("12");
	Temporal::BBT_Time when (3, 2, 100);
	ASSERT_TRUE (d.get_bbt_time (when));
	EXPECT_EQ (when.bars, 12);
	EXPECT_EQ (when.beats, 1);
	EXPECT_EQ (when.ticks, 0);
	d.bar_entry ().set_text ("x");
	Temporal::BBT_Time kept (5, 3, 7);
	EXPECT_FALSE (d.get_bbt_time (kept));
	EXPECT_EQ (kept, Temporal::BBT_Time (5, 3, 7)) << "a failed read leaves the position";
	d.hide ();
}

TEST_F (EditingDialogsTest, TempoDialogHasATapPortWhileItIsOpen)
{
	TempoMap::SharedPtr map = TempoMap::use ();
	std::string name;
	{
		TempoDialog d (map, map->tempo_at (timepos_t ()), "done");
		ASSERT_TRUE (d.tap_port ()) << "the engine gave no port";
		name = d.tap_port ()->name ();
		EXPECT_NE (name.find ("Tap Tempo"), std::string::npos);
		EXPECT_TRUE (VELMOR::AudioEngine::instance ()->get_port_by_name (name));
		/* the first form of the map: no position, no lock style */
		EXPECT_FALSE (d.shows_position ());
		ASSERT_TRUE (program_fixture::wait_for ([&d] { return (bool) d.tap_source_selector ().get_active (); }, 3000));
		/* no source chosen yet: tapping by hand */
		EXPECT_EQ (d.tap_source (), "Manual Tap");
		EXPECT_TRUE (d.tap_button ().get_sensitive ());
		EXPECT_TRUE (d.tempo_field ().get_sensitive ());
	}
	program_fixture::iterate_for (20);
	EXPECT_FALSE (VELMOR::AudioEngine::instance ()->get_port_by_name (name)) << "the port outlived its dialog";
}

/* A physical MIDI input chosen as the tap source: the tap button and the
 * tempo field go insensitive and notes and pedal presses arriving at the
 * "Tap Tempo" port set the tempo (what does not count as a tap in between
 * changes nothing); "Manual Tap" gives the button and field back. */
TEST_F (EditingDialogsTest, TapsArriveThroughTheTapPortFromTheChosenSource)
{
	VELMOR::AudioEngine* engine = VELMOR::AudioEngine::instance ();
	VELMOR::DummyBackend* dummy = dynamic_cast<VELMOR::DummyBackend*> (engine->current_backend ().get ());
	ASSERT_TRUE (dummy);
	TempoMap::SharedPtr map = TempoMap::use ();
	TempoDialog d (map, map->tempo_at (timepos_t ()), "done");
	d.show ();
	ASSERT_TRUE (d.tap_port ());
	ASSERT_TRUE (program_fixture::wait_for ([&d] { return (bool) d.tap_source_selector ().get_active (); }, 3000));
	std::vector<std::string> inputs;
	engine->get_physical_inputs (VELMOR::DataType::MIDI, inputs, (VELMOR::MidiPortFlags) 0, (VELMOR::MidiPortFlags) (VELMOR::MidiPortControl | VELMOR::MidiPortVirtual));
	ASSERT_FALSE (inputs.empty ()) << "the dummy backend's MIDI capture port";
	EXPECT_TRUE (d.tap_source_selector ().get_sensitive ());
	ASSERT_EQ (d.tap_source_selector ().get_model ()->children ().size (), inputs.size () + 1) << "\"Manual Tap\" and the inputs";

	d.tap_source_selector ().set_active (1);
	std::string const pretty = engine->get_pretty_name_by_name (inputs.front ());
	EXPECT_EQ (d.tap_source (), pretty.empty () ? inputs.front ().substr (inputs.front ().find (':') + 1) : pretty) << "the port's pretty name";
	EXPECT_TRUE (d.tap_port ()->connected_to (inputs.front ()));
	EXPECT_FALSE (d.tap_button ().get_sensitive ()) << "the tempo comes from the MIDI source alone";
	EXPECT_FALSE (d.tempo_field ().get_sensitive ());

	/* taps 0.4 s apart (150 bpm), each at an exact sample of its cycle,
	 * with messages that do not tap in between */
	struct Message {
		double at; /* seconds after the first cycle */
		std::vector<uint8_t> bytes;
	};
	std::vector<Message> const messages = {
		{ 0.010, { 0x90, 60, 100 } },
		{ 0.200, { 0x90, 61, 0 } },
		{ 0.210, { 0xB0, 65, 127 } },
		{ 0.410, { 0xB3, 64, 127 } },
		{ 0.500, { 0xB0, 64, 63 } },
		{ 0.600, { 0xC0, 5 } },
		{ 0.810, { 0x95, 40, 1 } },
		{ 1.210, { 0xB0, 67, 64 } },
	};
	double const sr = engine->sample_rate ();
	samplepos_t const cycle = engine->samples_per_cycle ();
	ASSERT_GT (cycle, 0);
	dummy->set_manual_cycles (true);
	size_t next = 0;
	for (samplepos_t start = 0; next < messages.size (); start += cycle) {
		while (next < messages.size () && (samplepos_t) std::llround (messages[next].at * sr) < start + cycle) {
			samplepos_t const at = std::llround (messages[next].at * sr);
			dummy->inject_midi (0, messages[next].bytes.data (), messages[next].bytes.size (), (VELMOR::pframes_t) (at - start));
			++next;
		}
		ASSERT_TRUE (dummy->run_cycle ());
	}
	ASSERT_TRUE (dummy->run_cycle ());
	dummy->set_manual_cycles (false);
	EXPECT_TRUE (program_fixture::wait_for ([&d] { return std::fabs (d.get_bpm () - 150.0) < 0.01; }, 5000)) << d.get_bpm ();

	d.tap_source_selector ().set_active (0);
	EXPECT_EQ (d.tap_source (), "Manual Tap");
	EXPECT_FALSE (d.tap_port ()->connected ());
	EXPECT_TRUE (d.tap_button ().get_sensitive ());
	EXPECT_TRUE (d.tempo_field ().get_sensitive ());
}

TEST_F (EditingDialogsTest, ScaleBoxChoosesARootAndAMode)
{
	std::vector<std::string> modes;
	for (auto const& m : VELMOR::MusicalMode::modes_by_tuning ()) {
		if (m.first == VELMOR::TwelveTone) {
			modes.push_back (m.second.name ());
		}
	}
	ASSERT_GE (modes.size (), 2u);
	ScaleBox box ("Keys", true);
	/* new: A and the first mode */
	EXPECT_EQ (box.root_row (), 0);
	std::unique_ptr<VELMOR::MusicalKey> k (box.get ());
	ASSERT_TRUE (k);
	EXPECT_EQ (k->root (), 9.f);
	EXPECT_EQ (k->mode_name (), modes[0]);
	ASSERT_TRUE (box.steps ());
	EXPECT_EQ (box.steps ()->n (), 12);
	EXPECT_TRUE (box.steps ()->mark (0));
	EXPECT_EQ (box.root_dropdown ().n_items (), 12u);
	EXPECT_EQ (box.mode_dropdown ().n_items (), modes.size ());

	/* a key's root to its row; roots that are no pitch class leave it */
	struct Case {
		float root;
		int row;
	};
	const Case cases[] = { { 0, 3 }, { 8, 11 }, { 9, 0 }, { 11, 2 }, { 12, 2 }, { 2.5f, 2 }, { -1, 2 } };
	for (Case const& c : cases) {
		const VELMOR::MusicalKey key (c.root, modes[1]);
		box.set (&key);
		EXPECT_EQ (box.root_row (), c.row) << c.root;
		EXPECT_EQ (box.mode_dropdown ().get_text (), modes[1]) << c.root;
		ASSERT_TRUE (box.held_key ());
		EXPECT_EQ (box.held_key ()->root (), c.root);
	}
	/* a root chosen keeps the held key's mode */
	box.choose_root_row (3);
	ASSERT_TRUE (box.held_key ());
	EXPECT_EQ (box.held_key ()->root (), 0.f);
	EXPECT_EQ (box.held_key ()->mode_name (), modes[1]);

	/* without a held key a chosen mode takes the root the list shows */
	box.set (nullptr);
	EXPECT_FALSE (box.held_key ());
	k.reset (box.get ());
	ASSERT_TRUE (k) << "built from the lists, not from the held key";
	EXPECT_EQ (k->root (), 0.f);
	EXPECT_EQ (k->mode_name (), modes[0]);
	box.choose_mode_row (1);
	ASSERT_TRUE (box.held_key ());
	EXPECT_EQ (box.held_key ()->root (), 0.f) << "the key agrees with the root shown";
	EXPECT_EQ (box.root_row (), 3);
	k.reset (box.get ());
	EXPECT_EQ (k->root (), 0.f);
	EXPECT_EQ (k->mode_name (), modes[1]);

	ASSERT_TRUE (box.remove_button ());
	box.sensitize_remove (false);
	EXPECT_FALSE (box.remove_button ()->get_sensitive ());
	ScaleBox plain ("Session", false);
	EXPECT_FALSE (plain.remove_button ());
}

TEST_F (EditingDialogsTest, TrackScaleIsSetAndRemovedFromTheScaleEditor)
{
	RouteTimeAxisView* rtv = row_of ("Short");
	ASSERT_TRUE (rtv);
	std::shared_ptr<VELMOR::Route> route = rtv->route ();
	route->set_key (nullptr);
	struct Case {
		int response;
		int root_row;
		bool has_key;
		float root;
		bool remove_sensitive; /* when the dialog opens */
	};
	const Case cases[] = {
		{ Gtk::RESPONSE_CANCEL, 3, false, 0, false },
		{ Gtk::RESPONSE_OK, 5, true, 2, false },  /* D */
		{ Gtk::RESPONSE_OK, 3, true, 0, true },   /* C, over the track's own key */
		{ Gtk::RESPONSE_REJECT, 7, false, 0, true },
	};
	for (Case const& c : cases) {
		bool asked = false;
		bool remove_sensitive = false;
		sigc::connection poll = Glib::signal_timeout ().connect ([&] {
			for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
				ScaleDialog* d = dynamic_cast<ScaleDialog*> (w);
				if (d && d->get_visible () && !asked) {
					asked = true;
					remove_sensitive = d->scale_box ().remove_button ()->get_sensitive ();
					d->scale_box ().choose_root_row (c.root_row);
					d->response (c.response);
				}
			}
			return true;
		}, 20);
		rtv->edit_scale ();
		poll.disconnect ();
		EXPECT_TRUE (asked);
		EXPECT_EQ (remove_sensitive, c.remove_sensitive) << c.response;
		ASSERT_EQ ((bool) route->own_key (), c.has_key) << c.response;
		if (c.has_key) {
			EXPECT_EQ (route->own_key ()->root (), c.root);
		}
	}
}

TEST_F (EditingDialogsTest, TimeStretchDurationAndPercentFollowEachOther)
{
	AudioRegionView* v = view_on ("Short");
	ASSERT_TRUE (v);
	const timecnt_t len = v->region ()->length ();
	const samplecnt_t n = len.samples ();
	{
		TimeFXDialog d (*editor (), false, len, len, ratio_t (1, 1), v->region ()->position (), false);
		ASSERT_TRUE (d.duration_clock ());
		EXPECT_TRUE (d.percent_spinner.get_sensitive ());
		EXPECT_DOUBLE_EQ (d.percent_spinner.get_value (), 100.0);
		/* half the length typed into the clock: 50 % */
		d.duration_clock ()->set_mode (AudioClock::Samples);
		d.duration_clock ()->set_duration (timecnt_t (n / 2), true);
		d.duration_clock ()->ValueChanged ();
		EXPECT_NEAR (d.percent_spinner.get_value (), 50.0, 1e-3);
		EXPECT_EQ (d.get_time_fraction (), ratio_t (50000, 100000));
		/* 200 %: twice the length in the clock */
		d.percent_spinner.set_value (200);
		EXPECT_EQ (d.duration_clock ()->current_duration ().samples (), 2 * n);
		EXPECT_TRUE (d.action_button->get_sensitive ());
		/* 0 %: the clock keeps its length, and nothing can be applied */
		d.percent_spinner.set_value (0);
		EXPECT_EQ (d.duration_clock ()->current_duration ().samples (), 2 * n);
		EXPECT_FALSE (d.action_button->get_sensitive ());
		d.percent_spinner.set_value (150);
		EXPECT_TRUE (d.action_button->get_sensitive ());
		/* "Any" has no time-distortion choice */
		d.stretch_opts_selector.set_active (7);
		EXPECT_FALSE (d.precise_button.get_visible ());
		d.stretch_opts_selector.set_active (4);
		EXPECT_TRUE (d.precise_button.get_visible ());
	}
	{
		/* a ratio given by the caller is the one used, whatever the clock says */
		TimeFXDialog d (*editor (), false, len, timecnt_t (n * 3 / 2), ratio_t (3, 2), v->region ()->position (), false);
		EXPECT_DOUBLE_EQ (d.percent_spinner.get_value (), 150.0);
		EXPECT_FALSE (d.percent_spinner.get_sensitive ());
		d.duration_clock ()->set_duration (timecnt_t (n / 4), true);
		d.duration_clock ()->ValueChanged ();
		EXPECT_EQ (d.get_time_fraction (), ratio_t (3, 2));
	}
	{
		/* with the percentage locked the clock is where the new length shows: drawn
		 * in a clock's colours (not the theme's colour of a name it lacks) with the
		 * length in it */
		TimeFXDialog d (*editor (), false, len, timecnt_t (n * 3 / 2), ratio_t (3, 2), v->region ()->position (), false);
		d.duration_clock ()->set_mode (AudioClock::Samples);
		d.show ();
		ASSERT_TRUE (program_fixture::wait_for ([&] { return d.duration_clock ()->get_mapped () && d.duration_clock ()->get_allocation ().get_width () > 20; }, 5000));
		EXPECT_NE (d.duration_clock ()->text ().find (std::to_string (n * 3 / 2)), std::string::npos) << d.duration_clock ()->text ();
		Cairo::RefPtr<Cairo::ImageSurface> img = editor_test::on_screen (*d.duration_clock ());
		const uint32_t missing = UIConfiguration::missing_color >> 8;
		int magenta = 0, shown = 0;
		for (int y = 0; y < img->get_height (); ++y) {
			for (int x = 0; x < img->get_width (); ++x) {
				magenta += editor_test::rgb_at (img, x, y) == missing;
				++shown;
			}
		}
		EXPECT_GT (shown, 0);
		EXPECT_EQ (magenta, 0) << "of " << shown << " pixels of the duration clock, in the colour of a missing theme colour";
		bool failed = false;
		UIConfiguration::instance ().color ("stretch clock: background", &failed);
		EXPECT_FALSE (failed) << "the theme has no colours for the stretch clock";
		d.hide ();
	}
	{
		/* pitch: octaves, semitones and cents to a frequency ratio */
		TimeFXDialog d (*editor (), true, len, len, ratio_t (1, 1), v->region ()->position (), false);
		EXPECT_FALSE (d.duration_clock ());
		/* the shift ignores the stretch character: the dialog does not offer it */
		EXPECT_EQ (d.stretch_opts_selector.get_parent (), nullptr);
		EXPECT_FALSE (d.precise_button.get_visible ());
		EXPECT_TRUE (d.preserve_formants_button.get_visible ());
		EXPECT_EQ (d.get_pitch_fraction (), 1.0f);
		d.octaves_spinner.set_value (1);
		EXPECT_FLOAT_EQ (d.get_pitch_fraction (), 2.0f);
		d.octaves_spinner.set_value (0);
		d.semitones_spinner.set_value (-12);
		EXPECT_FLOAT_EQ (d.get_pitch_fraction (), 0.5f);
		d.semitones_spinner.set_value (0);
		d.cents_spinner.set_value (100);
		EXPECT_NEAR (d.get_pitch_fraction (), 1.0594631, 1e-6);
	}
}

TEST_F (EditingDialogsTest, TempoAndMeterDialogsShowTheRowsOfTheirForm)
{
	TempoMap::WritableSharedPtr w = TempoMap::write_copy ();
	w->set_tempo (Tempo (90, 8), timepos_t (Beats (8, 0)));
	w->set_meter (Meter (3, 4), timepos_t (Beats (8, 0)));
	TempoMap::update (w);
	TempoMap::SharedPtr map = TempoMap::use ();
	TempoPoint const& first = map->tempo_at (timepos_t ());
	TempoPoint const& later = map->tempo_at (timepos_t (Beats (9, 0)));
	ASSERT_NE (&first, &later);
	{
		/* the first tempo: no position, no lock style; a quarter pulse is not asked */
		TempoDialog d (map, first, "done");
		EXPECT_FALSE (d.shows_position ());
		EXPECT_FALSE (d.shows_pulse ());
		EXPECT_EQ (d.get_note_type (), 4);
		EXPECT_TRUE (d.apply_sensitive ());
		EXPECT_FALSE (d.end_tempo_field ().get_visible ()) << "a constant tempo has no end";
		d.tempo_type_selector ().set_active_text ("ramped");
		EXPECT_TRUE (d.end_tempo_field ().get_visible ());
	}
	{
		/* a later tempo: where it begins, and its pulse when not a quarter */
		TempoDialog d (map, later, "done");
		EXPECT_TRUE (d.shows_position ());
		BBT_Time when;
		ASSERT_TRUE (d.get_bbt_time (when));
		EXPECT_EQ (when.bars, map->bbt_at (later.time ()).bars);
		EXPECT_EQ (when.beats, map->bbt_at (later.time ()).beats);
		EXPECT_NEAR (d.get_bpm (), 90.0, 1e-3);
		/* a bar of 0, or no beat, cannot be applied */
		d.bar_entry ().set_text ("0");
		EXPECT_FALSE (d.apply_sensitive ());
		d.bar_entry ().set_text ("3");
		d.beat_entry ().set_text ("");
		EXPECT_FALSE (d.apply_sensitive ());
		d.beat_entry ().set_text ("2");
		EXPECT_TRUE (d.apply_sensitive ());
		EXPECT_TRUE (d.get_bbt_time (when));
		EXPECT_EQ (when, BBT_Time (3, 2, 0));
	}
	{
		/* a new meter: where it begins (a bar), and the meter there */
		MeterDialog d (map, timepos_t (Beats (9, 0)), "add");
		EXPECT_TRUE (d.shows_position ());
		EXPECT_EQ (d.bpb_entry ().get_text (), "3.00");
		EXPECT_EQ (d.get_note_type (), 4);
		BBT_Time when;
		ASSERT_TRUE (d.get_bbt_time (when));
		EXPECT_EQ (when.beats, 1);
		/* the first meter: no position */
		MeterDialog e (map, map->meter_at (timepos_t ()), "done");
		EXPECT_FALSE (e.shows_position ());
		EXPECT_EQ (e.bpb_entry ().get_text (), "4.00");
	}
	/* the map as it was */
	TempoMap::WritableSharedPtr back = TempoMap::write_copy ();
	back->remove_tempo (back->tempo_at (timepos_t (Beats (9, 0))), false);
	back->remove_meter (back->meter_at (timepos_t (Beats (9, 0))), false);
	TempoMap::update (back);
}

/* While a stretch runs, its dialog stays up with its bar filling from the
 * worker's progress (never backwards, in the GUI thread's timer); Cancel or
 * the window's close box stops it: the close box does not take the window
 * away, the operation answers -1, the region, the playlist and the undo
 * history stay as they were and the region list is read again. */
TEST_F (EditingDialogsTest, TimeStretchCancelledOrClosedWhileItRunsChangesNothing)
{
	AudioRegionView* v = view_on ("Long");
	ASSERT_TRUE (v);
	std::shared_ptr<VELMOR::Playlist> pl = row_of ("Long")->playlist ();
	std::shared_ptr<VELMOR::Region> const region = v->region ();
	struct Case {
		const char* what;
		bool close_box;
	};
	for (Case const& c : { Case { "Cancel", false }, Case { "close box", true } }) {
		SCOPED_TRACE (c.what);
		XMLNode& before_node = pl->get_state ();
		std::ostringstream before;
		before_node.dump (before);
		delete &before_node;
		const uint32_t depth = session->undo_depth ();
		const samplecnt_t length = region->length_samples ();

		/* the region list is read again after a stopped run: its view is
		 * given its model afresh */
		EditorRegions* list = editor ()->region_list ();
		ASSERT_TRUE (list);
		int models = 0;
		sigc::connection relisted = list->view ().property_model ().signal_changed ().connect ([&models] { ++models; });

		bool accepted = false, stopped = false, kept_open = false;
		std::vector<double> fill;
		sigc::connection script = Glib::signal_timeout ().connect ([&] () {
			TimeFXDialog* d = editor ()->current_timefx_dialog ();
			if (!d || !d->get_visible ()) {
				return true;
			}
			if (!accepted) {
				d->percent_spinner.set_value (150);
				d->response (Gtk::RESPONSE_ACCEPT);
				accepted = true;
				return true;
			}
			if (d->action_button->get_sensitive ()) {
				return true; /* not running yet */
			}
			fill.push_back (d->progress_bar.get_fraction ());
			if (fill.back () <= 0.0 || stopped) {
				return !stopped;
			}
			/* part of the way: stop it */
			if (c.close_box) {
				GdkEvent* e = gdk_event_new (GDK_DELETE);
				e->any.window = GDK_WINDOW (g_object_ref (d->get_window ()->gobj ()));
				e->any.send_event = TRUE;
				gtk_main_do_event (e);
				gdk_event_free (e);
				kept_open = d->get_visible () && editor ()->current_timefx_dialog () == d;
			} else {
				d->cancel_button->clicked ();
				kept_open = true;
			}
			stopped = true;
			return false;
		}, 20);
		RegionSelection sel;
		sel.push_back (v);
		const int res = editor ()->time_stretch (sel, ratio_t (1, 1), false);
		script.disconnect ();
		relisted.disconnect ();
		EXPECT_GE (models, 1) << "the region list was not read again";
		ASSERT_TRUE (accepted);
		ASSERT_TRUE (stopped) << "the stretch ended before the bar showed any of it";
		EXPECT_TRUE (kept_open) << "the window went while the operation stopped";
		EXPECT_EQ (res, -1);
		ASSERT_GE (fill.size (), 1u);
		EXPECT_GT (fill.back (), 0.0);
		EXPECT_LT (fill.back (), 1.0);
		EXPECT_TRUE (std::is_sorted (fill.begin (), fill.end ())) << "the bar went backwards";
		EXPECT_FALSE (editor ()->current_timefx_dialog ()->get_visible ()) << "hidden once it stopped";

		ASSERT_EQ (pl->region_list ().size (), 1u);
		EXPECT_EQ (pl->region_list ().front (), region);
		EXPECT_EQ (region->length_samples (), length);
		EXPECT_EQ (session->undo_depth (), depth);
		XMLNode& after_node = pl->get_state ();
		std::ostringstream after;
		after_node.dump (after);
		delete &after_node;
		EXPECT_EQ (after.str (), before.str ());
	}
}

/* The chosen MIDI tap source going away (its device unplugged) brings the
 * dialog back to "Manual Tap" with the tap button and the tempo field
 * sensitive; when it comes back it is offered again, not chosen again. */
TEST_F (EditingDialogsTest, AVanishedTapSourceGivesManualTapBack)
{
	VELMOR::AudioEngine* engine = VELMOR::AudioEngine::instance ();
	VELMOR::DummyBackend* dummy = dynamic_cast<VELMOR::DummyBackend*> (engine->current_backend ().get ());
	ASSERT_TRUE (dummy);
	TempoMap::SharedPtr map = TempoMap::use ();
	TempoDialog d (map, map->tempo_at (timepos_t ()), "done");
	d.show ();
	ASSERT_TRUE (d.tap_port ());
	ASSERT_TRUE (program_fixture::wait_for ([&d] { return (bool) d.tap_source_selector ().get_active (); }, 3000));
	size_t const rows = d.tap_source_selector ().get_model ()->children ().size ();
	ASSERT_GE (rows, 2u) << "no MIDI input to choose";

	/* the dummy's first MIDI capture port */
	Gtk::TreeModel::Children const list = d.tap_source_selector ().get_model ()->children ();
	int source = -1;
	for (size_t i = 1; i < rows; ++i) {
		std::string port;
		list[i].get_value (1, port);
		if (port == "system:midi_capture_1") {
			source = (int) i;
		}
	}
	ASSERT_GT (source, 0) << "system:midi_capture_1 is not offered";
	std::string const pretty = [&] { std::string n; list[source].get_value (0, n); return n; } ();
	d.tap_source_selector ().set_active (source);
	ASSERT_TRUE (d.tap_port ()->connected_to ("system:midi_capture_1"));
	ASSERT_FALSE (d.tap_button ().get_sensitive ());

	/* unplugged: the engine tells its clients that the ports changed */
	ASSERT_TRUE (dummy->set_midi_input_present (0, false));
	engine->PortRegisteredOrUnregistered ();
	EXPECT_TRUE (program_fixture::wait_for ([&d] { return d.tap_source () == "Manual Tap"; }, 3000)) << d.tap_source ();
	EXPECT_TRUE (d.tap_button ().get_sensitive ());
	EXPECT_TRUE (d.tempo_field ().get_sensitive ());
	EXPECT_FALSE (d.tap_port ()->connected ());
	EXPECT_EQ (d.tap_source_selector ().get_model ()->children ().size (), rows - 1);
	if (rows == 2) {
		EXPECT_FALSE (d.tap_source_selector ().get_sensitive ()) << "nothing left to choose";
	}

	/* plugged in again: offered, and the dialog stays with the hand */
	ASSERT_TRUE (dummy->set_midi_input_present (0, true));
	engine->PortRegisteredOrUnregistered ();
	EXPECT_TRUE (program_fixture::wait_for ([&] { return d.tap_source_selector ().get_model ()->children ().size () == rows; }, 3000));
	EXPECT_TRUE (d.tap_source_selector ().get_sensitive ());
	EXPECT_EQ (d.tap_source (), "Manual Tap");
	EXPECT_TRUE (d.tap_button ().get_sensitive ());
	bool offered = false;
	for (auto const& r : d.tap_source_selector ().get_model ()->children ()) {
		std::string n;
		r.get_value (0, n);
		offered = offered || n == pretty;
	}
	EXPECT_TRUE (offered);
}

/* "prefer-tap-tempo": the dialog opens with the keyboard on the tap button,
 * and going back to "Manual Tap" gives it the keyboard again; without the
 * option the tempo field has it, its whole text selected. */
TEST_F (EditingDialogsTest, PreferTapTempoPutsTheKeyboardOnTheTapButton)
{
	TempoMap::SharedPtr map = TempoMap::use ();
	bool const was = UIConfiguration::instance ().get_prefer_tap_tempo ();
	for (bool prefer : { false, true }) {
		SCOPED_TRACE (prefer);
		UIConfiguration::instance ().set_prefer_tap_tempo (prefer);
		TempoDialog d (map, map->tempo_at (timepos_t ()), "done");
		d.show ();
		ASSERT_TRUE (program_fixture::wait_for ([&d] { return d.get_mapped () && d.get_focus (); }, 3000));
		if (prefer) {
			EXPECT_EQ (d.get_focus (), &d.tap_button ());
		} else {
			EXPECT_EQ (d.get_focus (), &d.tempo_field ());
			int start = -1, end = -1;
			EXPECT_TRUE (d.tempo_field ().get_selection_bounds (start, end));
			EXPECT_EQ (start, 0);
			EXPECT_EQ (end, (int) d.tempo_field ().get_text ().size ()) << "the whole text";
		}
		if (d.tap_source_selector ().get_model ()->children ().size () < 2) {
			continue;
		}
		d.tap_source_selector ().set_active (1);
		d.unset_focus ();
		d.tap_source_selector ().set_active (0);
		ASSERT_EQ (d.tap_source (), "Manual Tap");
		EXPECT_EQ (d.get_focus () == &d.tap_button (), prefer) << "back to tapping by hand";
	}
	UIConfiguration::instance ().set_prefer_tap_tempo (was);
}
