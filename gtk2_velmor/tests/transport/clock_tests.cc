/* The clock: what it shows in each of its modes at the common frame rates,
 * and what typing into it does (calculator entry, refusals, relative edits). */

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include <gtkmm/menu.h>
#include <gtkmm/radiomenuitem.h>
#include <gtkmm/window.h>

#include "temporal/tempo_map.h"
#include "temporal/timecode.h"

#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "shared_widgets/audio_clock.h"
#include "transport/main_clock.h"
#include "editing/editor/editor.h"
#include "editing/editor/public_editor.h"
#include "editing/tempo/meter_dialog.h"
#include "editing/tempo/tempo_dialog.h"
#include "velmor/session/location.h"

#include "../common/program_fixture.h"
#include "../common/test_support.h"
#include "transport_test_env.h"

using namespace Temporal;
using program_fixture::iterate_for;
using program_fixture::wait_for;

namespace {

VELMOR::Session* session () { return transport_test::session (); }
VELMOR_UI* app () { return transport_test::app (); }

class Clocks : public ::testing::Test
{
protected:
	void SetUp () override
	{
		clock.reset (new AudioClock ("test", true, "transport", true, false, false, false));
		win.add (*clock);
		win.show_all ();
		clock->set_session (session ());
		iterate_for (20);
	}
	void TearDown () override
	{
		win.remove ();
		clock.reset ();
		session ()->config.set_timecode_format (Timecode::timecode_30);
	}

	void key (guint keyval)
	{
		GdkEvent* ev = gdk_event_new (GDK_KEY_PRESS);
		ev->key.window = GDK_WINDOW (g_object_ref (win.get_window ()->gobj ()));
		ev->key.keyval = keyval;
		ev->key.time = GDK_CURRENT_TIME;
		clock->event (ev);
		ev->type = GDK_KEY_RELEASE;
		clock->event (ev);
		gdk_event_free (ev);
	}
	void type (std::string const& digits)
	{
		for (char c : digits) {
			key (GDK_KEY_0 + (c - '0'));
		}
	}

	Gtk::Window win;
	std::unique_ptr<AudioClock> clock;
};

} // namespace

TEST_F (Clocks, ShowsPositionsInEveryModeAtTheCommonFrameRates)
{
	struct Row {
		VELMOR::samplepos_t pos;
		char const* tc24;
		char const* tc25;
		char const* tc2997df;
		char const* tc30;
		char const* bbt;    ///< 120 bpm, 4/4
		char const* minsec;
		char const* seconds;
		char const* samples;
	};
	const Row rows[] = {
		{ 0, " 00:00:00:00", " 00:00:00:00", " 00:00:00;00", " 00:00:00:00", " 001|01|0000", " 00:00:00.000", "         0.0", "          0" },
		{ 24000, " 00:00:00:12", " 00:00:00:12", " 00:00:00;14", " 00:00:00:15", " 001|02|0000", " 00:00:00.500", "         0.5", "      24000" },
		{ 72000 + 480, " 00:00:01:12", " 00:00:01:12", " 00:00:01;15", " 00:00:01:15", " 001|04|0038", " 00:00:01.510", "         1.5", "      72480" },
		/* one minute in at 29.97 drop frame: frame 1800, whose label skips ;00 and ;01 */
		{ 2882880, " 00:01:00:01", " 00:01:00:01", " 00:01:00;02", " 00:01:00:01", " 031|01|0230", " 00:01:00.060", "        60.1", "    2882880" },
		{ 48000LL * 3661 + 24000, " 01:01:01:12", " 01:01:01:12", " 01:01:01;15", " 01:01:01:15", " 1831|04|0000", " 01:01:01.500", "      3661.5", "  175752000" },
	};
	struct Rate {
		Timecode::TimecodeFormat format;
		int column;
	};
	const Rate rates[] = { { Timecode::timecode_24, 0 }, { Timecode::timecode_25, 1 }, { Timecode::timecode_2997drop, 2 }, { Timecode::timecode_30, 3 } };

	for (auto const& rate : rates) {
		session ()->config.set_timecode_format (rate.format);
		for (auto const& r : rows) {
			SCOPED_TRACE (Timecode::timecode_format_name (rate.format) + " at sample " + std::to_string (r.pos));
			char const* tc[] = { r.tc24, r.tc25, r.tc2997df, r.tc30 };
			clock->set_mode (AudioClock::Timecode);
			clock->set (timepos_t (r.pos), true);
			EXPECT_EQ (clock->text (), tc[rate.column]);
			clock->set_mode (AudioClock::BBT);
			EXPECT_EQ (clock->text (), r.bbt);
			clock->set_mode (AudioClock::MinSec);
			EXPECT_EQ (clock->text (), r.minsec);
			clock->set_mode (AudioClock::Seconds);
			EXPECT_EQ (clock->text (), r.seconds);
			clock->set_mode (AudioClock::Samples);
			EXPECT_EQ (clock->text (), r.samples);
		}
	}
}

TEST_F (Clocks, OffNegativeAndOutOfRangeTexts)
{
	clock->set_mode (AudioClock::Timecode);
	clock->set (timepos_t (48000), true);
	clock->set_off (true);
	EXPECT_EQ (clock->text (), " --:--:--:--");
	clock->set_mode (AudioClock::BBT);
	EXPECT_EQ (clock->text (), " ---|--|----");
	clock->set_mode (AudioClock::MinSec);
	EXPECT_EQ (clock->text (), " --:--:--.---");
	clock->set_off (false);
	EXPECT_EQ (clock->text (), " 00:00:01.000");

	clock->set_mode (AudioClock::Seconds);
	clock->set (timepos_t (-72000), true);
	EXPECT_EQ (clock->text (), "        -1.5");
	clock->set_mode (AudioClock::Samples);
	EXPECT_EQ (clock->text (), "-     72000");

	/* beyond the display limit (100 hours): markers, never a number */
	clock->set_mode (AudioClock::Timecode);
	clock->set (timepos_t ((VELMOR::samplepos_t) 48000 * 3600 * 200), true);
	EXPECT_EQ (clock->text (), " >>>>>>>>>> ");
	const VELMOR::samplepos_t beyond = (VELMOR::samplepos_t) 48000 * 3600 * 200;
	struct Case {
		AudioClock::Mode mode;
		char const* off;
		char const* late;
		char const* early;
	};
	const Case cases[] = {
		{ AudioClock::MinSec, " --:--:--.---", " >>>>>>>>>> ", " <<<<<<<<<< " },
		{ AudioClock::Seconds, " ----------", " >>>>>>>>>> ", " <<<<<<<<<< " },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.off);
		clock->set_mode (c.mode);
		clock->set (timepos_t (beyond), true);
		EXPECT_EQ (clock->text (), c.late);
		clock->set (timepos_t (-beyond), true);
		EXPECT_EQ (clock->text (), c.early);
		clock->set_off (true);
		EXPECT_EQ (clock->text (), c.off);
		clock->set_off (false);
		clock->set (timepos_t (48000), true);
		EXPECT_NE (clock->text (), c.off);
	}
	clock->set_mode (AudioClock::Timecode);

	/* a whole second as a duration shows 24 frames at 25 fps */
	session ()->config.set_timecode_format (Timecode::timecode_25);
	clock->set_duration (timecnt_t ((VELMOR::samplepos_t) 48000), true);
	EXPECT_EQ (clock->text (), " 00:00:00:24");
	/* a long position keeps its milliseconds */
	clock->set_mode (AudioClock::MinSec);
	clock->set (timepos_t ((VELMOR::samplepos_t) 48000 * 3600 * 90 + 48), true);
	EXPECT_EQ (clock->text (), " 90:00:00.001");
}

TEST_F (Clocks, CalculatorEntryLocatesToTheExactSample)
{
	struct Case {
		AudioClock::Mode mode;
		char const* digits;
		char const* shown;
		VELMOR::samplepos_t expected;
	};
	session ()->config.set_timecode_format (Timecode::timecode_25);
	const Case cases[] = {
		{ AudioClock::Timecode, "123", " 00:00:01:23", 48000 + 23 * 1920 },
		{ AudioClock::Timecode, "1020304", " 01:02:03:04", 48000LL * 3723 + 4 * 1920 },
		/* bar 3 beat 2 at 120 bpm in 4/4: nine beats of half a second */
		{ AudioClock::BBT, "3020000", " 003|02|0000", 9 * 24000 },
		{ AudioClock::MinSec, "12345", " 00:00:12.345", 12 * 48000 + 345 * 48 },
		{ AudioClock::Samples, "007", "          7", 7 },
	};
	int changes = 0;
	clock->ValueChanged.connect ([&] () { ++changes; clock->locate (); });
	for (auto const& c : cases) {
		SCOPED_TRACE (c.digits);
		session ()->request_locate (0);
		ASSERT_TRUE (wait_for ([] { return session ()->transport_sample () == 0; }, 3000));
		clock->set_mode (c.mode);
		clock->set (timepos_t (), true);
		const int before = changes;
		clock->start_edit ();
		type (c.digits);
		EXPECT_EQ (clock->edit_string (), c.shown);
		key (GDK_KEY_Return);
		EXPECT_FALSE (clock->editing ());
		EXPECT_EQ (changes, before + 1);
		EXPECT_EQ (AudioClock::sample_count (clock->last_when ()), c.expected);
		EXPECT_TRUE (wait_for ([&] { return session ()->transport_sample () == c.expected; }, 3000)) << session ()->transport_sample ();
	}
}

TEST_F (Clocks, InvalidEntriesAreRefusedWithoutALocate)
{
	struct Case {
		Timecode::TimecodeFormat format;
		AudioClock::Mode mode;
		char const* digits;
	};
	const Case cases[] = {
		{ Timecode::timecode_25, AudioClock::Timecode, "25" },          /* frame 25 at 25 fps */
		{ Timecode::timecode_25, AudioClock::Timecode, "610000" },      /* 61 minutes */
		{ Timecode::timecode_2997drop, AudioClock::Timecode, "10001" }, /* 00:01:00;01 is dropped */
		{ Timecode::timecode_25, AudioClock::BBT, "000000000" },        /* bar 0 */
		{ Timecode::timecode_25, AudioClock::BBT, "1011921" },          /* 1921 ticks */
		{ Timecode::timecode_25, AudioClock::MinSec, "60000" },         /* 60 seconds */
	};
	int changes = 0;
	clock->ValueChanged.connect ([&] () { ++changes; clock->locate (); });
	session ()->request_locate (4800);
	ASSERT_TRUE (wait_for ([] { return session ()->transport_sample () == 4800; }, 3000));
	for (auto const& c : cases) {
		SCOPED_TRACE (c.digits);
		session ()->config.set_timecode_format (c.format);
		clock->set_mode (c.mode);
		clock->set (timepos_t (4800), true);
		const std::string before = clock->text ();
		clock->start_edit ();
		type (c.digits);
		key (GDK_KEY_Return);
		/* still editing, showing the old value, no digits kept */
		EXPECT_TRUE (clock->editing ());
		EXPECT_EQ (clock->text (), before);
		EXPECT_TRUE (clock->input_string ().empty ());
		key (GDK_KEY_Escape);
		EXPECT_FALSE (clock->editing ());
		EXPECT_EQ (clock->text (), before);
	}
	iterate_for (100);
	EXPECT_EQ (changes, 0);
	EXPECT_EQ (session ()->transport_sample (), 4800);

	/* at 29.97 drop frame the tenth minute keeps its first frames */
	session ()->config.set_timecode_format (Timecode::timecode_2997drop);
	clock->set_mode (AudioClock::Timecode);
	clock->start_edit ();
	type ("100000");
	key (GDK_KEY_Return);
	EXPECT_FALSE (clock->editing ());
	EXPECT_EQ (changes, 1);
}

TEST_F (Clocks, EditingKeysAndRelativeEdits)
{
	session ()->config.set_timecode_format (Timecode::timecode_25);
	clock->set_mode (AudioClock::Timecode);
	clock->set (timepos_t (), true);

	/* a ninth digit is ignored; BackSpace takes the newest back */
	clock->start_edit ();
	type ("123456789");
	EXPECT_EQ (clock->edit_string (), " 12:34:56:78");
	key (GDK_KEY_BackSpace);
	EXPECT_EQ (clock->edit_string (), " 01:23:45:67");
	key (GDK_KEY_Escape);
	EXPECT_EQ (clock->text (), " 00:00:00:00");

	/* "+" adds the typed digits as a distance: 2 seconds 5 frames */
	clock->set (timepos_t ((VELMOR::samplepos_t) 48000 * 10), true);
	clock->start_edit ();
	type ("205");
	key (GDK_KEY_plus);
	EXPECT_FALSE (clock->editing ());
	EXPECT_EQ (AudioClock::sample_count (clock->last_when ()), 48000 * 12 + 5 * 1920);
	/* "-" takes away; more than there is stops at zero */
	clock->start_edit ();
	type ("1000000");
	key (GDK_KEY_minus);
	EXPECT_EQ (AudioClock::sample_count (clock->last_when ()), 0);

	/* min:sec relative: 1, 2, 3, 4, 5 and "+" add 12.345 seconds */
	clock->set_mode (AudioClock::MinSec);
	clock->set (timepos_t (), true);
	clock->start_edit ();
	type ("12345");
	key (GDK_KEY_plus);
	EXPECT_EQ (AudioClock::sample_count (clock->last_when ()), 12 * 48000 + 345 * 48);
	/* a relative edit that is no min:sec (60 seconds) is refused: editing goes on */
	clock->start_edit ();
	type ("60000");
	key (GDK_KEY_plus);
	EXPECT_TRUE (clock->editing ());
	EXPECT_EQ (clock->text (), " 00:00:12.345");
	EXPECT_TRUE (clock->input_string ().empty ());
	key (GDK_KEY_Escape);
	EXPECT_EQ (AudioClock::sample_count (clock->last_when ()), 12 * 48000 + 345 * 48);

	/* seconds relative: the digits as shown, 1 and 5 are 1.5 seconds */
	clock->set_mode (AudioClock::Seconds);
	clock->set (timepos_t (), true);
	clock->start_edit ();
	type ("15");
	EXPECT_EQ (clock->edit_string (), "         1.5");
	key (GDK_KEY_plus);
	EXPECT_EQ (AudioClock::sample_count (clock->last_when ()), 72000);

	/* a negative entry where negative values are allowed */
	clock->set_negative_allowed (true);
	clock->set_mode (AudioClock::Timecode);
	clock->set (timepos_t (), true);
	clock->start_edit ();
	key (GDK_KEY_minus);
	type ("100");
	key (GDK_KEY_Return);
	EXPECT_EQ (AudioClock::sample_count (clock->last_when ()), -48000);
}

TEST_F (Clocks, MainClockShowsTheDistanceToTheOriginMarkerOrTheEditPoint)
{
	MainClock mc ("delta test", "transport", MainClock::PrimaryClock);
	Gtk::Window w;
	w.add (mc);
	w.show_all ();
	mc.set_session (session ());
	mc.set_mode (AudioClock::Samples);
	VELMOR::Location* origin = new VELMOR::Location (*session (), timepos_t (48000), timepos_t (48000), "origin", VELMOR::Location::Flags (VELMOR::Location::IsMark | VELMOR::Location::IsClockOrigin));
	session ()->locations ()->add (origin);
	ASSERT_EQ (session ()->locations ()->clock_origin_location (), origin);
	/* the edit point: the editor's, a playhead edit point not taken (so the
	 * pointer's place on the canvas, or the audible position when it is off) */
	session ()->request_locate (24000);
	ASSERT_TRUE (wait_for ([] { return session ()->transport_sample () == 24000; }, 3000));
	ASSERT_TRUE (PublicEditor::instance ());
	const VELMOR::samplepos_t edit_point = PublicEditor::instance ()->_get_preferred_edit_position (Editing::EDIT_IGNORE_PHEAD, false, false).samples ();

	struct Row {
		VELMOR::ClockDeltaMode mode;
		VELMOR::samplepos_t shown;
		VELMOR::samplecnt_t expect; ///< the duration shown, or the position when absolute
		bool editable;
	};
	for (Row const& r : { Row { VELMOR::DeltaOriginMarker, 144000, 96000, false }, Row { VELMOR::DeltaEditPoint, 144000, edit_point - 144000, false },
	                      Row { VELMOR::DeltaOriginMarker, 12000, -36000, false }, Row { VELMOR::NoDelta, 144000, 144000, true } }) {
		SCOPED_TRACE ((int) r.mode);
		mc.set_display_delta_mode (r.mode);
		mc.set (timepos_t (r.shown), true);
		EXPECT_EQ (mc.delta_mode (), r.mode);
		EXPECT_EQ (mc.editable (), r.editable);
		if (r.mode == VELMOR::NoDelta) {
			EXPECT_EQ (mc.last_when ().samples (), r.expect);
		} else {
			EXPECT_EQ (mc.current_duration ().samples (), r.expect);
		}
	}
	session ()->locations ()->remove (origin);
	w.remove ();
}

/* The clock's menu offers the three delta modes by name; picking one asks
 * for that mode. */
TEST_F (Clocks, MainClockMenuNamesTheDeltaModes)
{
	MainClock mc ("delta menu test", "transport", MainClock::PrimaryClock);
	Gtk::Window w;
	w.add (mc);
	w.show_all ();
	mc.set_session (session ());
	std::vector<VELMOR::ClockDeltaMode> asked;
	mc.DeltaModeRequested.connect ([&] (VELMOR::ClockDeltaMode m) { asked.push_back (m); return true; });
	mc.build_ops_menu ();
	ASSERT_TRUE (mc.ops_menu ());
	std::vector<std::pair<std::string, Gtk::RadioMenuItem*>> radios;
	for (Gtk::Widget* c : mc.ops_menu ()->get_children ()) {
		if (Gtk::RadioMenuItem* r = dynamic_cast<Gtk::RadioMenuItem*> (c)) {
			radios.emplace_back (r->get_label (), r);
		}
	}
	struct Row {
		const char* label;
		VELMOR::ClockDeltaMode mode;
	};
	for (Row const& r : { Row { "Display absolute time", VELMOR::NoDelta }, Row { "Display delta to edit cursor", VELMOR::DeltaEditPoint }, Row { "Display delta to origin marker", VELMOR::DeltaOriginMarker } }) {
		SCOPED_TRACE (r.label);
		auto it = std::find_if (radios.begin (), radios.end (), [&] (auto const& p) { return p.first == r.label; });
		ASSERT_NE (it, radios.end ()) << "no menu item of that name";
		asked.clear ();
		if (it->second->get_active ()) {
			/* the current mode's item: pick another first */
			(it == radios.begin () ? radios.back () : radios.front ()).second->set_active (true);
			asked.clear ();
		}
		it->second->set_active (true);
		ASSERT_FALSE (asked.empty ());
		EXPECT_EQ (asked.back (), r.mode);
	}
	w.remove ();
}

/* "Edit Tempo" and "Edit Time Signature" in a clock's menu open the
 * tempo and the time signature in effect where that clock stands, whatever
 * the primary clock shows. */
TEST_F (Clocks, TempoEntriesOfAClockMenuActWhereThatClockStands)
{
	Editor* ed = dynamic_cast<Editor*> (PublicEditor::instance ());
	ASSERT_TRUE (ed);
	ASSERT_TRUE (app () && app ()->primary ());
	{
		TempoMap::WritableSharedPtr m = TempoMap::write_copy ();
		m->set_tempo (Tempo (120, 4), timepos_t (Beats ()));
		m->set_tempo (Tempo (90, 4), timepos_t (Beats (16, 0)));
		m->set_meter (Meter (3, 4), timepos_t (Beats (16, 0)));
		TempoMap::update (m);
	}
	app ()->primary ()->set (timepos_t (), true);
	MainClock mc ("tempo menu test", "transport", MainClock::SecondaryClock);
	Gtk::Window w;
	w.add (mc);
	w.show_all ();
	mc.set_session (session ());
	double offered_bpm = 0;
	double offered_bpb = 0;
	ed->tempo_dialog_answer = [&] (TempoDialog& d) { offered_bpm = d.get_bpm (); return false; };
	ed->meter_dialog_answer = [&] (MeterDialog& d) { offered_bpb = d.get_bpb (); return false; };

	struct Row {
		const char* at;
		timepos_t where;
		double bpm, bpb;
	};
	const Row rows[] = {
		{ "after the changes", timepos_t (TempoMap::use ()->sample_at (Beats (20, 0))), 90, 3 },
		{ "before them", timepos_t (TempoMap::use ()->sample_at (Beats (4, 0))), 120, 4 },
	};
	for (Row const& r : rows) {
		SCOPED_TRACE (r.at);
		mc.set (r.where, true);
		mc.build_ops_menu ();
		ASSERT_TRUE (mc.ops_menu ());
		for (const char* label : { "Edit Tempo", "Edit Time Signature" }) {
			Gtk::MenuItem* item = nullptr;
			for (Gtk::Widget* c : mc.ops_menu ()->get_children ()) {
				Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (c);
				if (mi && mi->get_label () == label) {
					item = mi;
				}
			}
			ASSERT_TRUE (item) << label;
			item->activate ();
		}
		EXPECT_DOUBLE_EQ (offered_bpm, r.bpm);
		EXPECT_DOUBLE_EQ (offered_bpb, r.bpb);
		offered_bpm = offered_bpb = 0;
	}
	ed->tempo_dialog_answer = nullptr;
	ed->meter_dialog_answer = nullptr;
	{
		TempoMap::WritableSharedPtr m = TempoMap::write_copy ();
		XMLNode& def = TempoMap (Tempo (120, 4), Meter (4, 4)).get_state ();
		m->set_state (def, 0);
		delete &def;
		TempoMap::update (m);
	}
	w.remove ();
}

/* A transport bar's clock follows its main clock's display mode while it
 * has a session; without one it keeps the mode it shows, and a session
 * brings it to the main clock's mode again. */
TEST_F (Clocks, TransportClockFollowsItsMainClockOnlyWithASession)
{
	ASSERT_TRUE (app () && app ()->primary ());
	MainClock* primary = app ()->primary ();
	const AudioClock::Mode was = primary->mode ();
	primary->set_mode (AudioClock::Samples);
	TransportClock tc ("transport test", "transport", MainClock::PrimaryClock);
	Gtk::Window w;
	w.add (tc);
	w.show_all ();
	const AudioClock::Mode own = tc.mode ();
	struct Step {
		const char* what;
		std::function<void ()> act;
		bool expect_primarys;
	};
	const Step steps[] = {
		{ "main clock to BBT, no session", [&] { primary->set_mode (AudioClock::BBT); }, false },
		{ "main clock to seconds, no session", [&] { primary->set_mode (AudioClock::Seconds); }, false },
		{ "a session comes", [&] { tc.set_session (session ()); }, true },
		{ "main clock to min:sec", [&] { primary->set_mode (AudioClock::MinSec); }, true },
	};
	for (Step const& s : steps) {
		SCOPED_TRACE (s.what);
		s.act ();
		iterate_for (10);
		EXPECT_EQ (tc.mode (), s.expect_primarys ? primary->mode () : own);
	}
	/* a mode chosen on the bar's clock goes to the main clock */
	tc.set_mode (AudioClock::Timecode);
	EXPECT_EQ (primary->mode (), AudioClock::Timecode);
	EXPECT_EQ (tc.mode (), AudioClock::Timecode);
	primary->set_mode (was);
	w.remove ();
}

/* A clock's text follows its scale (the big clock's window sets it from its
 * size) only as far as the font engine can draw: a scale that would make the
 * text tens of thousands of pixels tall, a zero scale while the window maps,
 * and a tiny one all redraw without failing, and back at full scale the clock
 * shows its text again. */
TEST_F (Clocks, ExtremeScalesRedrawWithoutFailing)
{
	test_support::Messages log;
	clock->set_mode (AudioClock::Samples);
	clock->set (timepos_t (samplepos_t (48000)), true);
	for (double s : { 5000.0, 1e6, 0.0, 1e-6, 0.004, 1.0 }) {
		SCOPED_TRACE (s);
		clock->set_scale (s, s);
		gdk_window_process_all_updates ();
		iterate_for (5);
		EXPECT_TRUE (log.error.empty ()) << log.error.front ();
	}
	EXPECT_NE (std::string::npos, clock->text ().find ("48000"));
}
