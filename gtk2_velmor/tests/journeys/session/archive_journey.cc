/* Session > "Archive...", as an engineer packs a session to send: two files
 * imported, the region of one deleted (its source now unused), the archive
 * asked for as "FLAC 24bit" without the unused sources. The archive holds the
 * played audio as FLAC and not the unused file; unpacked into a fresh folder
 * (the original moved away) it opens, and its region plays its own FLAC file.
 * While it works the dialog's bar names what is under way ("Encoding Audio",
 * "Archiving Session"); it used to show a bare bar, the stages never named.
 * The archive renamed the state file but kept the old source folder, so an
 * opened archive found none of its audio, and the choices were ignored. */

#include <archive.h>
#include <archive_entry.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <set>

#include <gtkmm/comboboxtext.h>
#include <gtkmm/messagedialog.h>

#include "velmor/media/audiofilesource.h"
#include "velmor/media/playlist.h"
#include "velmor/mixer/track.h"
#include "velmor/session/filename_extensions.h"
#include "velmor/session/session.h"
#include "velmor/session/session_archive.h"

#include "app/ui/velmor_ui.h"
#include "dialogs/session/session_archive_dialog.h"
#include "editing/rows/route_time_axis_view.h"
#include "common_steps.h"
#include "editor_steps.h"
#include "journey.h"
#include "../../common/test_support.h"

using namespace journey;

namespace {

/* GUI thread: the archive dialog when it is up */
SessionArchiveDialog*
archive_dialog ()
{
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		if (SessionArchiveDialog* d = dynamic_cast<SessionArchiveDialog*> (w)) {
			if (d->get_visible ()) {
				return d;
			}
		}
	}
	return nullptr;
}

/* GUI thread: the archive dialog, shown or not (null before it is made) */
SessionArchiveDialog*
any_archive_dialog ()
{
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		if (SessionArchiveDialog* d = dynamic_cast<SessionArchiveDialog*> (w)) {
			return d;
		}
	}
	return nullptr;
}

/* GUI thread: the place of a shown window on the screen with its frame */
Area
frame_on_screen (Gtk::Window& w)
{
	GdkRectangle r = { 0, 0, 0, 0 };
	if (w.get_window () && w.get_mapped ()) {
		gdk_window_get_frame_extents (w.get_window ()->gobj (), &r);
	}
	return Area { r.x, r.y, r.width, r.height };
}

bool
inside (Area const& a, Point const& p)
{
	return p.x >= a.x && p.x < a.x + a.width && p.y >= a.y && p.y < a.y + a.height;
}

/* GUI thread: the message dialog shown (null while none is) */
Gtk::MessageDialog*
shown_message ()
{
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		if (Gtk::MessageDialog* d = dynamic_cast<Gtk::MessageDialog*> (w)) {
			if (d->get_visible ()) {
				return d;
			}
		}
	}
	return nullptr;
}

/* GUI thread: the archive, once it is under way, waits at its first report
 * (the toolkit's events going on) until `go_on` is set, or ten seconds;
 * `held` tells that it got there */
void
hold_the_archive_at_its_first_report (std::shared_ptr<std::atomic<bool>> held, std::shared_ptr<std::atomic<bool>> go_on)
{
	Gtk::ProgressBar* b = &archive_dialog ()->bar ();
	b->property_text ().signal_changed ().connect ([held, go_on] {
		if (held->exchange (true)) {
			return;
		}
		gint64 const until = g_get_monotonic_time () + 10 * G_USEC_PER_SEC;
		while (!*go_on && g_get_monotonic_time () < until) {
			if (!gtk_main_iteration_do (false)) {
				g_usleep (2000);
			}
		}
	});
}

std::set<std::string>
entries_of (std::string const& path)
{
	std::set<std::string> out;
	struct archive* a = archive_read_new ();
	archive_read_support_filter_all (a);
	archive_read_support_format_all (a);
	if (archive_read_open_filename (a, path.c_str (), 65536) == ARCHIVE_OK) {
		struct archive_entry* e;
		while (archive_read_next_header (a, &e) == ARCHIVE_OK) {
			out.insert (archive_entry_pathname (e));
			archive_read_data_skip (a);
		}
	}
	archive_read_free (a);
	return out;
}

/* GUI thread: where the tone's region reads its audio from ("" while none) */
std::string
tone_file ()
{
	RouteTimeAxisView* row = editor_row ("tone");
	std::shared_ptr<VELMOR::Track> t = row ? row->track () : std::shared_ptr<VELMOR::Track> ();
	if (!t || !t->playlist () || t->playlist ()->region_list ().empty ()) {
		return std::string ();
	}
	std::shared_ptr<VELMOR::AudioFileSource> f = std::dynamic_pointer_cast<VELMOR::AudioFileSource> (t->playlist ()->region_list ().front ()->source (0));
	return f && !f->missing () ? f->path () : std::string ();
}

/* The tone imported into the session "song" and the session saved with the
 * keys (call it in ASSERT_NO_FATAL_FAILURE) */
void
save_the_tone_in_the_song (User& u)
{
	ASSERT_TRUE (title_starts_with (u, "song"));
	ASSERT_TRUE (import_files (u, "media", { "tone.wav" }));
	ASSERT_TRUE (u.wait_until ("the tone's row", [&] { return u.gui ([] { return editor_row ("tone") != nullptr; }); }));
	ASSERT_TRUE (save_with_the_keys (u));
}

/* An archive asked for with the dialog's choices as they come, held at its
 * first report until `go_on` is set: the dialog's title, the file the
 * archive is written to, and `held` telling it got there. */
struct HeldArchive {
	std::string title;
	std::string archive;
	std::shared_ptr<std::atomic<bool>> held = std::make_shared<std::atomic<bool>> (false);
	std::shared_ptr<std::atomic<bool>> go_on = std::make_shared<std::atomic<bool>> (false);
};

/* Session > "Archive...", and the dialog's OK clicked: waits until the
 * archive is under way, held (call it in ASSERT_NO_FATAL_FAILURE) */
void
start_a_held_archive (User& u, HeldArchive& a)
{
	ASSERT_TRUE (u.menu ({ "Session", "Archive..." }));
	ASSERT_TRUE (u.wait_until ("the archive dialog", [&] { return u.gui ([] { return archive_dialog () != nullptr; }); }, 10000));
	a.title = u.gui ([] { return std::string (archive_dialog ()->get_title ()); });
	a.archive = u.gui ([] { return archive_dialog ()->target_folder () + "/" + archive_dialog ()->name () + VELMOR::session_archive_suffix; });
	/* at its first report the archive waits until told to go on (or ten
	 * seconds) */
	std::shared_ptr<std::atomic<bool>> const held = a.held, go_on = a.go_on;
	ASSERT_TRUE (u.gui ([held, go_on] {
		hold_the_archive_at_its_first_report (held, go_on);
		return true;
	}));
	ASSERT_TRUE (u.click (Look::text ("OK").is<Gtk::Button> ()));
	ASSERT_TRUE (u.wait_until ("the archive under way", [&] { return held->load (); }, 20000));
}

} // namespace

TEST (Journeys, AnArchiveOfFlacWithoutTheUnusedSourcesOpensAndPlaysItsAudio)
{
	JourneyHome home ("archive");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_TRUE (tone_in_media (home));
	ASSERT_TRUE (write_stereo_tone (home.media () + "/spare.wav", 1.0, 220, 0.25, 0.25));
	/* (the steps run in the program's process: what they find comes back in files) */
	std::string const told_archive = home.path ("archive made");
	std::string const told_played = home.path ("played");

	Steps const packing = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (import_files (u, "media", { "tone.wav", "spare.wav" }));
		ASSERT_TRUE (u.wait_until ("the two rows", [&] { return u.gui ([] { return editor_row ("tone") && editor_row ("spare"); }); }));
		ASSERT_TRUE (u.wait_until ("the spare region", [&] {
			return u.gui ([] { return editor_row ("spare")->playlist () && !editor_row ("spare")->playlist ()->region_list ().empty (); });
		}));
		/* the spare region deleted: its file is a source no region plays */
		u.click_point (u.gui ([] { return on_editor_row ("spare", 24000); }));
		ASSERT_TRUE (u.key ("Delete"));
		ASSERT_TRUE (u.wait_until ("the spare region gone", [&] { return u.gui ([] { return editor_row ("spare")->playlist ()->region_list ().empty (); }); }));
		ASSERT_TRUE (save_with_the_keys (u));

		ASSERT_TRUE (u.menu ({ "Session", "Archive..." }));
		ASSERT_TRUE (u.wait_until ("the archive dialog", [&] { return u.gui ([] { return archive_dialog () != nullptr; }); }, 10000));
		Area const audio = u.gui ([] {
			/* the audio's choice: the one that offers FLAC */
			for (Gtk::ComboBoxText* c : test_support::find_descendants<Gtk::ComboBoxText> (*archive_dialog ())) {
				if (c->get_active_text ().find ("FLAC") != Glib::ustring::npos) {
					return on_screen (GTK_WIDGET (c->gobj ()));
				}
			}
			return Area ();
		});
		ASSERT_FALSE (audio.empty ());
		ASSERT_TRUE (pick_in_choice (u, audio, 2, "FLAC 24bit"));
		ASSERT_TRUE (u.wait_until ("FLAC 24bit chosen", [&] { return u.gui ([] { return archive_dialog ()->encode_option () == VELMOR::Session::FLAC_24BIT; }); }));
		ASSERT_TRUE (u.click (Look::text ("Exclude unused audio sources")));
		ASSERT_TRUE (u.wait_until ("the unused sources left out", [&] { return u.gui ([] { return archive_dialog ()->only_used_sources (); }); }));
		std::string const archive = u.gui ([] { return archive_dialog ()->target_folder () + "/" + archive_dialog ()->name () + VELMOR::session_archive_suffix; });
		/* what the dialog's progress bar says while it works (the GUI thread's only) */
		std::shared_ptr<std::vector<std::string>> said (new std::vector<std::string>);
		ASSERT_TRUE (u.gui ([said] {
			Gtk::ProgressBar* b = &archive_dialog ()->bar ();
			said->push_back (b->get_visible () ? "shown" : "hidden");
			b->property_text ().signal_changed ().connect ([said, b] { said->push_back (b->get_text () + (b->get_visible () ? "" : " (hidden)")); });
			return true;
		}));
		ASSERT_TRUE (u.click (Look::text ("OK").is<Gtk::Button> ()));
		ASSERT_TRUE (u.wait_until ("the archive written", [&] { return test_support::exists (archive) && !u.gui ([] { return archive_dialog () != nullptr; }); }, 60000));
		/* hidden until the first report; then it names the encoding of the
		 * FLAC files and the packing, in the order they happened */
		std::vector<std::string> const texts = u.gui ([said] { return *said; });
		ASSERT_GE (texts.size (), 3u);
		EXPECT_EQ (texts[0], "hidden");
		EXPECT_EQ (texts[1], "Archiving Session");
		EXPECT_NE (std::find (texts.begin (), texts.end (), "Encoding Audio"), texts.end ()) << "the encoding of the FLAC files was not named";
		EXPECT_EQ (texts.back (), "Archiving Session");
		test_support::write_file (told_archive, archive);
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "song" }, packing));
	std::string const archive = test_support::read_file (told_archive);
	ASSERT_FALSE (archive.empty ());

	/* FLAC of the played files only */
	std::vector<std::string> audio;
	for (std::string const& e : entries_of (archive)) {
		EXPECT_EQ (e.find ("/export/"), std::string::npos) << e;
		if (e.find ("/audiofiles/") != std::string::npos) {
			audio.push_back (e);
			EXPECT_EQ (e.compare (e.size () - 5, 5, ".flac"), 0) << e << " is not FLAC";
			EXPECT_EQ (e.find ("spare"), std::string::npos) << "the unused source went into the archive";
		}
	}
	EXPECT_EQ (2u, audio.size ()) << "the tone's two channels";

	/* unpacked into a folder of its own, the original out of reach */
	std::string const unpacked = home.path ("unpacked");
	g_mkdir_with_parents (unpacked.c_str (), 0755);
	std::string path, snapshot;
	ASSERT_EQ (VELMOR::inflate_session (archive, unpacked, path, snapshot), 0);
	ASSERT_EQ (::rename ((home.home () + "/song").c_str (), (home.home () + "/song away").c_str ()), 0);
	Steps const opening = [&] (User& u) {
		ASSERT_TRUE (u.wait_until ("the tone's row", [&] { return u.gui ([] { return editor_row ("tone") != nullptr; }); }, 20000));
		u.wait_until ("the tone's audio found", [&] { return !u.gui ([] { return tone_file (); }).empty (); }, 10000);
		test_support::write_file (told_played, u.gui ([] { return tone_file (); }));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { path }, opening));
	std::string const played = test_support::read_file (told_played);
	ASSERT_GT (played.size (), 5u) << "the region found no audio";
	EXPECT_EQ (played.compare (0, path.size (), path), 0) << "the region plays \"" << played << "\", not a file of the unpacked session " << path;
	EXPECT_EQ (played.compare (played.size () - 5, 5, ".flac"), 0) << played;
}

/* While the archive is written the main window takes no command: a click on
 * its Mix button, made while the archive is under way (held at its first
 * report until the click has come and gone), leaves the editor's page up.
 * The dialog was not modal while it worked, and the click went through with
 * the archive still on the stack. */
TEST (Journeys, TheMainWindowTakesNoClickWhileASessionIsArchived)
{
	JourneyHome home ("archive-modal");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_TRUE (tone_in_media (home));
	Steps const steps = [&] (User& u) {
		ASSERT_NO_FATAL_FAILURE (save_the_tone_in_the_song (u));
		ASSERT_EQ ("editor", u.gui ([] { return VELMOR_UI::theVelmorUI->current_tab_name (); }));
		Area const mix = u.area_of (Look::action ("Common/show-mixer").in_main_window ());
		ASSERT_FALSE (mix.empty ());

		/* held at its first report until the click has been handled */
		HeldArchive a;
		ASSERT_NO_FATAL_FAILURE (start_a_held_archive (u, a));
		std::string const& archive = a.archive;
		/* the click is on the main window, not on the dialog over it */
		Area const dialog = u.gui ([] { return frame_on_screen (*archive_dialog ()); });
		ASSERT_FALSE (dialog.empty ());
		ASSERT_FALSE (inside (dialog, mix.centre ())) << "the archive dialog covers the Mix button at " << mix.centre ().x << "," << mix.centre ().y;
		u.click_point (mix.centre ());
		/* the click's events handled: a round trip through the toolkit's loop, and a while */
		u.gui ([] { return true; });
		g_usleep (500000);
		std::string const during = u.gui ([] { return VELMOR_UI::theVelmorUI->current_tab_name (); });
		*a.go_on = true;
		ASSERT_TRUE (u.wait_until ("the archive written", [&] { return test_support::exists (archive) && !u.gui ([] { return archive_dialog () != nullptr; }); }, 60000));
		EXPECT_EQ ("editor", during) << "the main window took the click while the archive was written";
		EXPECT_EQ ("editor", u.gui ([] { return VELMOR_UI::theVelmorUI->current_tab_name (); }));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));
}

/* Ctrl+W on the archive dialog while the archive is written closes it as its
 * close box does: the archive is cancelled, none is left in the folder, and
 * the failure is told. The key used to hide the dialog bare: the archive went
 * on with no dialog, and the main window took commands meanwhile. */
TEST (Journeys, TheCloseKeyOnTheArchiveDialogCancelsTheArchive)
{
	JourneyHome home ("archive-close-key");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_TRUE (tone_in_media (home));
	Steps const steps = [&] (User& u) {
		ASSERT_NO_FATAL_FAILURE (save_the_tone_in_the_song (u));

		HeldArchive a;
		ASSERT_NO_FATAL_FAILURE (start_a_held_archive (u, a));
		std::string const& archive = a.archive;

		ASSERT_TRUE (u.key ("<Control>w", a.title));
		ASSERT_TRUE (u.wait_until ("the archive dialog closed", [&] { return u.gui ([] { return archive_dialog () == nullptr; }); }));
		bool const cancelled = u.gui ([] { return any_archive_dialog () && any_archive_dialog ()->cancelled (); });
		*a.go_on = true;
		EXPECT_TRUE (cancelled) << "the dialog went without cancelling the archive";
		ASSERT_TRUE (u.wait_until ("the failure told", [&] { return u.gui ([] { return shown_message () != nullptr; }); }, 30000));
		EXPECT_TRUE (u.gui ([] { return shown_message ()->property_text ().get_value ().find ("Archiving failed") != Glib::ustring::npos; }));
		ASSERT_TRUE (u.click (Look::text ("OK").is<Gtk::Button> ()));
		ASSERT_TRUE (u.wait_until ("the message gone", [&] { return u.gui ([] { return shown_message () == nullptr; }); }));
		EXPECT_FALSE (test_support::exists (archive)) << "the archive was written";
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));
}
