/* The preview box and the browser around it: what a file shows, its tags
 * kept in the tag library and found again by the tag search, and the space
 * key: an audition outside text fields, a space inside them. */

#include <cmath>

#include <glib/gstdio.h>
#include <glibmm/miscutils.h>
#include <gtkmm/window.h>
#include <gdk/gdkkeysyms.h>
#include <gtkmm/dialog.h>

#include "velmor/control/controls.h"
#include "velmor/media/audio_library.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/auditioner.h"
#include "velmor/media/src_file_source.h"
#include "velmor/media/region.h"
#include "velmor/mixer/amp.h"
#include "velmor/mixer/meter.h"
#include "velmor/session/session.h"

#include "audition/audition_region.h"
#include "import/sound_file_browser.h"
#include "import/sound_file_chooser.h"
#include "import/sound_file_omega.h"
#include "strips/meters/gain_meter.h"
#include "shared_widgets/audio_clock.h"

#include "../common/program_fixture.h"
#include "import_test_files.h"

using namespace import_test;

namespace {

class SoundFileBoxTest : public ::testing::Test
{
public:
	static void SetUpTestSuite () { ASSERT_TRUE (start ()); }
};

std::vector<std::string>
tags_of (std::string const& path)
{
	return VELMOR::Library->get_tags (SoundFileBox::tag_key (path));
}

TEST_F (SoundFileBoxTest, TagsTextIsSplitAndSavedBeforeTheNextFile)
{
	std::string const a = write_wav ("tags-a.wav", 1, 100);
	std::string const b = write_wav ("tags-b.wav", 1, 100);
	struct Case {
		char const* text;
		std::vector<std::string> saved;
	};
	std::vector<Case> const cases = {
		{ "drums,loop\n  kick  ", { "drums", "loop", "kick" } },
		{ "   ", {} },                  /* clears the tags */
		{ "one, two", { "one", "two" } },
		{ ",\n,", { "one", "two" } },   /* separators only: nothing saved */
	};
	SoundFileBox box (false);
	box.set_session (session ());
	for (Case const& c : cases) {
		SCOPED_TRACE (c.text);
		ASSERT_TRUE (box.setup_labels (a));
		box.tags_view ().get_buffer ()->set_text (c.text);
		/* choosing the next file saves what was typed for this one */
		ASSERT_TRUE (box.setup_labels (b));
		EXPECT_EQ (tags_of (a), c.saved);
	}
	/* shown joined again */
	ASSERT_TRUE (box.setup_labels (a));
	EXPECT_EQ (box.tags_view ().get_buffer ()->get_text (), "one, two");
}

TEST_F (SoundFileBoxTest, WhatAFileShows)
{
	/* on the screen, as in the browser */
	Gtk::Window win;
	SoundFileBox box (false);
	win.add (box);
	win.show_all ();
	box.set_session (session ());
	int const rate = (int) session ()->sample_rate ();
	int const other = rate == 48000 ? 44100 : 48000;
	box.length_clock ().set_mode (AudioClock::Samples);

	ASSERT_TRUE (box.setup_labels (write_wav ("same-rate.wav", 2, 1001)));
	EXPECT_EQ (box.format_text ().get_text (), "WAV (Microsoft), 32 bit float") << "the file's container and its samples";
	EXPECT_EQ (box.channels_value ().get_text (), "2");
	EXPECT_EQ (box.samplerate_value ().get_name (), "NewSessionSR2Label");
	EXPECT_EQ (box.length_clock ().current_duration ().samples (), 1001);
	EXPECT_TRUE (box.play_button ().get_sensitive ());

	ASSERT_TRUE (box.setup_labels (write_wav ("other-rate.wav", 1, other, other)));
	EXPECT_EQ (box.samplerate_value ().get_name (), "NewSessionSR1Label") << "another rate is shown in bold";
	EXPECT_EQ (box.samplerate_caption ().get_name (), "NewSessionSR1Label");
	EXPECT_EQ (box.length_clock ().current_duration ().samples (), rate) << "the length in the session's samples";

	std::string const mid = write_smf ("three.mid", 3, 120);
	ASSERT_TRUE (box.setup_labels (mid));
	EXPECT_EQ (box.format_text ().get_text (), "MIDI Type 1 (3 Tracks)");
	EXPECT_EQ (box.length_clock ().current_duration ().samples (), 0) << "not the length of the file shown before";
	EXPECT_EQ (box.tempomap_value ().get_text (), "4/4 \u2669 = 120");
	/* a tempo of no whole number of microseconds a quarter reads as its figure */
	ASSERT_TRUE (box.setup_labels (write_smf ("ninety.mid", 1, 90)));
	EXPECT_EQ (box.tempomap_value ().get_text (), "4/4 \u2669 = 90");
	EXPECT_FALSE (box.tags_view ().get_sensitive ());

	std::string const junk = Glib::build_filename (dir (), "junk.wav");
	FILE* f = fopen (junk.c_str (), "w");
	fputs ("junk", f);
	fclose (f);
	EXPECT_FALSE (box.setup_labels (junk));
	EXPECT_FALSE (box.play_button ().get_sensitive ());
	EXPECT_EQ (box.channels_value ().get_text (), "");
}

/* What the import window and the clip picker audition: a file at the
 * session's rate is read as it is; one at another rate goes through a
 * converter, as long as it lasts at the session's rate; a missing file
 * gives nothing. */
TEST_F (SoundFileBoxTest, AFileAtAnotherRateIsAuditionedThroughAConverter)
{
	int const rate = (int) session ()->sample_rate ();
	int const other = rate == 48000 ? 44100 : 48000;
	std::shared_ptr<VELMOR::AudioRegion> same = std::dynamic_pointer_cast<VELMOR::AudioRegion> (audition_region_for_file (*session (), write_wav ("audition-same.wav", 2, rate)));
	ASSERT_TRUE (same);
	EXPECT_EQ (same->n_channels (), 2u);
	EXPECT_FALSE (std::dynamic_pointer_cast<VELMOR::SrcFileSource> (same->source (0)));
	EXPECT_EQ (same->length_samples (), rate);

	std::shared_ptr<VELMOR::AudioRegion> converted = std::dynamic_pointer_cast<VELMOR::AudioRegion> (audition_region_for_file (*session (), write_wav ("audition-other.wav", 1, other, other)));
	ASSERT_TRUE (converted);
	EXPECT_TRUE (std::dynamic_pointer_cast<VELMOR::SrcFileSource> (converted->source (0))) << "another rate plays unconverted, too fast or too slow";
	EXPECT_NEAR ((double) converted->length_samples (), (double) rate, 2.0) << "a second of the file is not a second of the session";

	EXPECT_FALSE (audition_region_for_file (*session (), "/nonexistent/none.wav"));

	/* the preview converts at the quality the import window chose for the import */
	SoundFileBox box (false);
	box.set_session (session ());
	std::string const other_file = write_wav ("audition-quality.wav", 1, other, other);
	for (VELMOR::SrcQuality q : { VELMOR::SrcFastest, VELMOR::SrcBest }) {
		box.set_src_quality (q);
		std::shared_ptr<VELMOR::AudioRegion> r = std::dynamic_pointer_cast<VELMOR::AudioRegion> (box.audition_region_for (other_file));
		ASSERT_TRUE (r);
		std::shared_ptr<VELMOR::SrcFileSource> s = std::dynamic_pointer_cast<VELMOR::SrcFileSource> (r->source (0));
		ASSERT_TRUE (s);
		EXPECT_EQ (s->quality (), q);
	}
}

TEST_F (SoundFileBoxTest, TagSearchFindsFilesCarryingEveryTag)
{
	std::string const a = write_wav ("search-a.wav", 1, 100);
	std::string const b = write_wav ("search-b.wav", 1, 100);
	VELMOR::Library->set_tags (SoundFileBox::tag_key (a), { "kick", "dry" });
	VELMOR::Library->set_tags (SoundFileBox::tag_key (b), { "kick", "wet" });
	SoundFileBrowser br ("tags", session (), false);
	struct Case {
		char const* query;
		std::vector<std::string> found;
	};
	for (Case const& c : std::vector<Case> { { "kick", { a, b } }, { "kick, dry", { a } }, { " wet ,kick", { b } }, { "dry,wet", {} } }) {
		SCOPED_TRACE (c.query);
		br.found_entry.set_text (c.query);
		br.found_search_clicked ();
		std::vector<std::string> got;
		for (auto const& row : br.found_list->children ()) {
			got.push_back (row[br.found_list_columns.pathname]);
		}
		std::sort (got.begin (), got.end ());
		EXPECT_EQ (got, c.found);
	}
}

/* a key press of `keyval` to the window, as the X server hands it on */
void
press (Gtk::Window& w, guint keyval)
{
	GdkEvent* ev = gdk_event_new (GDK_KEY_PRESS);
	ev->key.window = GDK_WINDOW (g_object_ref (w.get_window ()->gobj ()));
	ev->key.keyval = keyval;
	ev->key.send_event = TRUE;
	ev->key.time = GDK_CURRENT_TIME;
	GdkKeymapKey* keys = nullptr;
	gint n = 0;
	if (gdk_keymap_get_entries_for_keyval (gdk_keymap_get_default (), keyval, &keys, &n) && n > 0) {
		ev->key.hardware_keycode = keys[0].keycode;
		g_free (keys);
	}
	gtk_main_do_event (ev);
	gdk_event_free (ev);
}

TEST_F (SoundFileBoxTest, SpaceInATextFieldIsASpace)
{
	SoundFileBrowser br ("keys", session (), false);
	br.show_all ();
	ASSERT_TRUE (wait_for ([&] { return br.get_mapped (); }));
	br.set_action_sensitive (true);
	ASSERT_TRUE (br.preview.setup_labels (write_wav ("space.wav", 1, 48000)));

	br.notebook.set_current_page (1);
	br.found_entry.grab_focus ();
	br.found_entry.set_text ("a");
	br.found_entry.set_position (-1);
	press (br, GDK_space);
	EXPECT_EQ (br.found_entry.get_text (), "a ");
	EXPECT_FALSE (session ()->is_auditioning ());

	br.preview.tags_view ().grab_focus ();
	br.preview.tags_view ().get_buffer ()->set_text ("b");
	press (br, GDK_space);
	EXPECT_EQ (br.preview.tags_view ().get_buffer ()->get_text (), "b ");

	/* elsewhere, space plays the file */
	br.import_button.grab_focus ();
	press (br, GDK_space);
	EXPECT_TRUE (wait_for ([] { return session ()->is_auditioning (); })) << "space outside text fields auditions";
	session ()->cancel_audition ();
	EXPECT_TRUE (wait_for ([] { return !session ()->is_auditioning (); }));

	press (br, GDK_Escape);
	EXPECT_TRUE (br.done ());
	EXPECT_EQ (br.status (), Gtk::RESPONSE_CLOSE);
}

/* Beside the preview, a gain meter bound to the auditioner: its fader is
 * the gain of what is heard and its meter shows it (refreshed while the
 * window is shown). It goes with the session. */
TEST_F (SoundFileBoxTest, TheAuditionGainMeterShowsWhatIsHeardAndGoesWithTheSession)
{
	SoundFileBrowser br ("meter", session (), false);
	br.show_all ();
	ASSERT_TRUE (wait_for ([&] { return br.get_mapped (); }));
	GainMeter* gm = br.gain_meter ();
	ASSERT_TRUE (gm);
	std::shared_ptr<VELMOR::Auditioner> a = session ()->the_auditioner ();
	ASSERT_TRUE (a);
	EXPECT_EQ (gm->get_gain_slider ().get_name (), "GainFader");
	ASSERT_TRUE (br.preview.get_parent ());
	EXPECT_TRUE (gm->is_ancestor (*br.preview.get_parent ())) << "beside the preview";
	EXPECT_TRUE (gm->get_mapped ());

	/* a file rising from 0.1 to 0.124 on its one channel, heard at the
	 * fader's gain: unity, then -6 dB */
	ASSERT_TRUE (br.preview.setup_labels (write_wav ("metered.wav", 1, 24000)));
	struct Case {
		double gain;
		float level;
	};
	for (Case const& c : { Case { 1.0, 0.124f }, Case { 0.5, 0.062f } }) {
		SCOPED_TRACE (c.gain);
		a->gain_control ()->set_value (c.gain, ZELT::Controllable::NoGroup);
		ASSERT_TRUE (wait_for ([&] { return std::fabs (a->amp ()->current_gain () - c.gain) < 1e-4; }));
		a->peak_meter ()->reset_max ();
		br.preview.audition ();
		ASSERT_TRUE (wait_for ([] { return session ()->is_auditioning (); }));
		ASSERT_TRUE (wait_for ([] { return !session ()->is_auditioning (); }, 10000));
		EXPECT_NEAR (a->peak_meter ()->max_peak_signal (0), c.level, c.level * 0.01f);
		/* the meter's peak display reads it in dB */
		const float want = 20.f * log10f (c.level);
		auto shown = [&] () {
			try {
				return std::stof (gm->peak_entry ().get_text ());
			} catch (...) {
				return -1000.f;
			}
		};
		EXPECT_TRUE (wait_for ([&] { return std::fabs (shown () - want) < 0.5f; }, 3000)) << gm->peak_entry ().get_text () << " wanted " << want;
		/* once the meter has fallen back, a click on the peak display clears
		 * the held peak (the next case's quieter reading shows only then) */
		EXPECT_TRUE (wait_for ([&] {
			gm->reset_peak_display ();
			return a->peak_meter ()->max_peak_signal (0) < 1e-6f && shown () < -60.f;
		}, 10000)) << gm->peak_entry ().get_text ();
	}
	a->gain_control ()->set_value (1.0, ZELT::Controllable::NoGroup);

	br.set_session (nullptr);
	EXPECT_FALSE (br.gain_meter ());
	br.set_session (session ());
	EXPECT_TRUE (br.gain_meter ());
}

/* a button event of `type` to a widget, as the X server hands it on */
void
button (Gtk::Widget& w, GdkEventType type, guint b)
{
	GdkEvent* ev = gdk_event_new (type);
	ev->button.window = GDK_WINDOW (g_object_ref (w.get_window ()->gobj ()));
	ev->button.button = b;
	ev->button.x = 2;
	ev->button.y = 2;
	ev->button.send_event = TRUE;
	ev->button.time = GDK_CURRENT_TIME;
	gtk_widget_event (w.gobj (), ev);
	gdk_event_free (ev);
}

/* The slider follows the audition; held, it stands still; released, the
 * audition goes on from where it was left; its end puts the slider back. */
TEST_F (SoundFileBoxTest, TheSeekSliderFollowsAndSeeksTheAudition)
{
	SoundFileBrowser br ("seek", session (), false);
	br.show_all ();
	ASSERT_TRUE (wait_for ([&] { return br.get_mapped (); }));
	SoundFileBox& box = br.preview;
	Gtk::HScale& slider = box.seek_slider ();
	EXPECT_FALSE (slider.get_sensitive ()) << "idle";
	ASSERT_TRUE (box.setup_labels (write_wav ("seek.wav", 1, (int) session ()->sample_rate () * 30)));
	size_t reports = 0;
	ZELT::ScopedConnection counting;
	session ()->the_auditioner ()->AuditionProgress.connect_same_thread (counting, [&reports] (VELMOR::samplecnt_t, VELMOR::samplecnt_t) { ++reports; });

	box.audition ();
	ASSERT_TRUE (wait_for ([&] { return slider.get_sensitive () && slider.get_value () > 0; }, 10000)) << "it follows";
	EXPECT_LT (slider.get_value (), 500);

	/* held: moved by the user, not by the audition */
	button (slider, GDK_BUTTON_PRESS, 3);
	slider.set_value (750);
	size_t const now = reports;
	ASSERT_TRUE (wait_for ([&] { return reports > now + 3; }, 10000));
	program_fixture::iterate_for (50);
	EXPECT_EQ (slider.get_value (), 750);

	/* released: the audition seeks to 75 %, and the slider follows from there */
	button (slider, GDK_BUTTON_RELEASE, 3);
	EXPECT_FALSE (slider.get_sensitive ()) << "until the next report";
	EXPECT_TRUE (wait_for ([&] { return slider.get_sensitive () && slider.get_value () >= 745 && slider.get_value () < 900; }, 10000)) << slider.get_value ();

	box.stop_audition ();
	EXPECT_TRUE (wait_for ([&] { return !session ()->is_auditioning () && !slider.get_sensitive (); }, 10000));
	EXPECT_EQ (slider.get_value (), 0);
}

/* Where the auditioned region lies, by the audition position mode. */
TEST_F (SoundFileBoxTest, TheAuditionPositionFollowsItsMode)
{
	VELMOR::samplepos_t const sr = (VELMOR::samplepos_t) session ()->sample_rate ();
	session ()->set_session_extents (Temporal::timepos_t (2 * sr), Temporal::timepos_t (60 * sr));
	session ()->request_locate (5 * sr);
	ASSERT_TRUE (wait_for ([&] { return session ()->transport_sample () == 5 * sr; }));
	std::string const f = write_wav ("positioned.wav", 1, (int) sr * 10);
	SoundFileBox box (false);
	box.set_session (session ());
	ASSERT_TRUE (box.setup_labels (f));

	struct Case {
		Editing::ImportPosition mode;
		VELMOR::samplepos_t at;
	} const cases[] = {
		{ Editing::ImportAtTimestamp, 0 },
		{ Editing::ImportAtPlayhead, 5 * sr },
		{ Editing::ImportAtStart, 2 * sr },
	};
	EXPECT_EQ (box.import_position (), Editing::ImportAtTimestamp) << "to begin with";
	for (Case const& c : cases) {
		SCOPED_TRACE (c.mode);
		box.set_import_position (c.mode);
		box.audition ();
		ASSERT_TRUE (wait_for ([] { return session ()->is_auditioning (); }));
		std::shared_ptr<VELMOR::Region> r = session ()->the_auditioner ()->region ();
		ASSERT_TRUE (r);
		EXPECT_EQ (r->position ().samples (), c.at);
		box.stop_audition ();
		ASSERT_TRUE (wait_for ([] { return !session ()->is_auditioning (); }));
	}
	session ()->request_locate (0);
}

} // namespace

namespace {

/* the first MIDI file the window shows: its tempo text whole, inside the box */
::testing::AssertionResult
tempo_text_fits (SoundFileBrowser& b)
{
	/* the window's new size settles */
	for (int i = 0; i < 3; ++i) {
		wait_for ([] { return !gtk_events_pending (); }, 2000);
		program_fixture::iterate_for (30);
	}
	Gtk::Label& l = b.preview.tempomap_value ();
	int lw = 0, lh = 0;
	l.get_layout ()->get_pixel_size (lw, lh);
	Gtk::Allocation const a = l.get_allocation ();
	Gtk::Allocation const box = b.preview.get_allocation ();
	if (a.get_width () < l.size_request ().width || a.get_width () < lw) {
		return ::testing::AssertionFailure () << "\"" << l.get_text () << "\" needs " << lw << " px, has " << a.get_width ();
	}
	if (a.get_x () + a.get_width () > box.get_x () + box.get_width ()) {
		return ::testing::AssertionFailure () << "\"" << l.get_text () << "\" ends past the preview box";
	}
	int ww = 0, wh = 0;
	b.get_window ()->get_size (ww, wh);
	if (box.get_x () + box.get_width () > ww || box.get_width () < b.preview.size_request ().width) {
		return ::testing::AssertionFailure () << "the preview box (" << box.get_width () << " px of " << b.preview.size_request ().width << " asked) ends past the window's " << ww << " px";
	}
	return ::testing::AssertionSuccess ();
}

} // namespace

/* The first MIDI file chosen in a window just opened shows its tempo text
 * whole, in the import window and in the single-file chooser. */
TEST_F (SoundFileBoxTest, TheFirstMidiFilesTempoTextIsShownWhole)
{
	std::string const folder = Glib::build_filename (dir (), "first-midi");
	g_mkdir_with_parents (folder.c_str (), 0755);
	struct Case {
		char const* file;
		double bpm;
	} const cases[] = {
		{ "even.mid", 120 },
		{ "odd.mid", 133.333333 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.file);
		std::string const sub = Glib::build_filename (folder, std::string (c.file) + ".d");
		g_mkdir_with_parents (sub.c_str (), 0755);
		write_smf (Glib::build_filename ("first-midi", std::string (c.file) + ".d", c.file), 2, c.bpm);
		{
			SoundFileOmega o ("First MIDI", session (), 0, 0, true, Editing::ImportAsTrack);
			ASSERT_TRUE (pick (o, sub, { c.file }));
			ASSERT_TRUE (wait_for ([&] { return o.preview.tempomap_value ().get_text ().find ("\u2669") != Glib::ustring::npos; }));
			EXPECT_TRUE (tempo_text_fits (o)) << "the import window";
			o.hide ();
		}
		{
			SoundFileChooser ch ("First MIDI", session ());
			ASSERT_TRUE (pick (ch, sub, { c.file }));
			ASSERT_TRUE (wait_for ([&] { return ch.preview.tempomap_value ().get_text ().find ("\u2669") != Glib::ustring::npos; }));
			EXPECT_TRUE (tempo_text_fits (ch)) << "the single-file chooser";
			ch.hide ();
		}
	}
}
