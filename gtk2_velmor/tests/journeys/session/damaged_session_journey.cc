/* A session whose state file was damaged outside the program, as a user
 * meets it: the program opens it, its message lists each repair it made,
 * and Ctrl+S writes the repaired state (the file as it was stays beside it).
 * And one whose state file was cut short (a full disk, a crash): opening it
 * from another session says so once and offers its backup, and the other
 * session stays open until the backup is taken. */

#include <algorithm>

#include <gtkmm/messagedialog.h>
#include <gtkmm/treeview.h>

#include "../../common/test_support.h"
#include "journey.h"

#include "zelt/xml.h"

#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

using namespace journey;

namespace {

/* the texts of the shown message dialogs, one a dialog */
std::vector<std::string>
message_texts (User& u)
{
	return u.gui ([] {
		std::vector<std::string> all;
		for (GtkWidget* l : Look::of_type (GTK_TYPE_LABEL).within (Look::of_type (GTK_TYPE_MESSAGE_DIALOG)).find_all ()) {
			all.push_back (widget_text (l));
		}
		return all;
	});
}

XMLNode*
the_track (XMLNode* root)
{
	for (XMLNode* r : root->child ("Routes")->children ("Route")) {
		if (r->has_property ("audio-playlist")) {
			return r;
		}
	}
	return nullptr;
}

XMLNode*
output_of (XMLNode* route)
{
	for (XMLNode* io : route->children ("IO")) {
		if (io->attribute_value ("direction") == "Output") {
			return io;
		}
	}
	return nullptr;
}

} // namespace

TEST (Journeys, ADamagedSessionOpensRepairedSaysEachRepairAndSavesIt)
{
	JourneyHome home ("damaged");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const folder = home.home () + "/song";
	std::string const state = folder + "/song.praxel";

	/* a session with a track and a marker, saved */
	Steps const making = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (add_audio_tracks (u, 1));
		ASSERT_TRUE (u.click (Look::text ("Marker+").in_main_window ()));
		ASSERT_TRUE (u.key ("<Control>s"));
		ASSERT_TRUE (u.wait_until ("the track and the marker saved", [&] {
			std::string const s = test_support::read_file (state);
			return s.find ("audio-playlist") != std::string::npos && s.find ("mark1") != std::string::npos;
		}));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "song" }, making));

	/* damaged by hand: the track's meter type, its output ports, the marker's
	 * position and a tempo beyond any */
	std::string track;
	{
		XMLTree tree;
		ASSERT_TRUE (tree.read (state));
		XMLNode* t = the_track (tree.root ());
		ASSERT_TRUE (t);
		track = t->attribute_value ("name");
		t->set_property ("meter-type", std::string ("-3"));
		ASSERT_TRUE (output_of (t));
		output_of (t)->remove_nodes_and_delete ("Port");
		bool marker = false;
		for (XMLNode* l : tree.root ()->child ("Locations")->children ("Location")) {
			if (l->attribute_value ("name") == "mark1") {
				l->set_property ("start", std::string ("a-282240000"));
				l->set_property ("end", std::string ("a-282240000"));
				marker = true;
			}
		}
		ASSERT_TRUE (marker);
		XMLNode* tempo = nullptr;
		for (XMLNode* c : tree.root ()->child ("TempoMap")->children ()) {
			if (!tempo && !c->children ("Tempo").empty ()) {
				tempo = c->children ("Tempo").front ();
			}
		}
		ASSERT_TRUE (tempo);
		tempo->set_property ("superclocks-per-note-type", std::string ("9223372036854775807"));
		ASSERT_TRUE (tree.write ());
	}
	std::string const damaged = test_support::read_file (state);

	/* what the message must name (the steps run in the program's process) */
	std::vector<std::string> const repairs = { "route \"" + track + "\": its meter type -3 is not one there is",
		                                   "route \"" + track + "\": its outputs have no ports in the state",
		                                   "marker \"mark1\": it lies before the session's start",
		                                   "the tempo map does not read (a tempo of 9223372036854775807 superclocks per note",
		                                   "kept as \"" + state + ".original\"" };
	Steps const opening = [&] (User& u) {
		std::string told;
		ASSERT_TRUE (u.wait_until ("the message of the repairs", [&] {
			for (std::string const& t : message_texts (u)) {
				if (t.find ("had to repair the session state") != std::string::npos) {
					told = t;
					return true;
				}
			}
			return false;
		}, 30000));
		for (std::string const& said : repairs) {
			EXPECT_NE (told.find (said), std::string::npos) << "not said: " << said << "\nin: " << told;
		}
		u.save_screen (home.path ("repairs.png"));
		ASSERT_TRUE (u.click (Look::text ("OK").within (Look::of_type (GTK_TYPE_MESSAGE_DIALOG))));
		ASSERT_TRUE (u.wait_until ("the message closed", [&] { return message_texts (u).empty (); }));
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (u.key ("<Control>s"));
		ASSERT_TRUE (u.wait_until ("the repaired state saved", [&] {
			std::string const s = test_support::read_file (state);
			return !s.empty () && s != damaged;
		}, 10000));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { folder }, opening));

	/* the saved state holds the repairs; the file as it was stays beside it */
	EXPECT_EQ (test_support::read_file (state + ".original"), damaged);
	XMLTree saved;
	ASSERT_TRUE (saved.read (state));
	XMLNode* t = the_track (saved.root ());
	ASSERT_TRUE (t);
	EXPECT_GT (std::atoi (t->attribute_value ("meter-type").c_str ()), 0);
	ASSERT_TRUE (output_of (t));
	std::vector<XMLNode*> const ports = output_of (t)->children ("Port");
	ASSERT_EQ (ports.size (), 2u) << "the track's outputs were not made again";
	for (size_t k = 0; k < ports.size (); ++k) {
		ASSERT_FALSE (ports[k]->children ("Connection").empty ()) << "output " << k + 1 << " is not connected again";
		EXPECT_EQ (ports[k]->children ("Connection").front ()->attribute_value ("other"), "Master/audio_in " + std::to_string (k + 1));
	}
	for (XMLNode* l : saved.root ()->child ("Locations")->children ("Location")) {
		if (l->attribute_value ("name") == "mark1") {
			EXPECT_EQ (l->attribute_value ("start"), "a0");
		}
	}
	EXPECT_EQ (std::string::npos, test_support::read_file (state).find ("9223372036854775807")) << "the tempo beyond any was saved again";
}

TEST (Journeys, ACutSessionFileIsSaidOnceItsBackupOfferedAndTheOpenSessionKeptUntilThen)
{
	JourneyHome home ("cut-state");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const folder = home.home () + "/song";
	std::string const state = folder + "/song.praxel";
	std::string track;

	/* "song" with a track, saved; then a marker, saved again: the backup holds the
	 * track without the marker */
	Steps const making = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (add_audio_track (u, track));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.click (Look::text ("Marker+").in_main_window ()));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "song" }, making));
	std::string const backup = test_support::read_file (state + ".bak");
	ASSERT_NE (backup.find ("audio-playlist"), std::string::npos);
	ASSERT_EQ (backup.find ("mark1"), std::string::npos);
	/* cut short as a full disk leaves it */
	std::string const whole = test_support::read_file (state);
	ASSERT_GT (whole.size (), 40960u);
	std::string const cut = whole.substr (0, 40960);
	test_support::write_file (state, cut);

	/* from another session, "song" opened from the recent sessions */
	auto open_song = [] (User& u) {
		ASSERT_TRUE (u.menu ({ "Session", "Recent..." }));
		ASSERT_TRUE (u.wait_for_window ("Recent Sessions", 30000));
		ASSERT_TRUE (u.click_row (Look::of<Gtk::TreeView> ().in ("Recent Sessions"), "song", 2));
		ASSERT_TRUE (u.wait_for_window ("Damaged Session File", 30000));
	};
	Steps const opening = [&] (User& u) {
		/* a message shown that speaks of the state file */
		auto const names_the_state = [&] {
			for (std::string const& t : message_texts (u)) {
				if (t.find (state) != std::string::npos) {
					return true;
				}
			}
			return false;
		};
		ASSERT_TRUE (title_starts_with (u, "other"));
		open_song (u);
		ASSERT_FALSE (::testing::Test::HasFatalFailure ());
		/* said once, in one window, while "other" is still open */
		EXPECT_EQ (u.gui ([] { return Look::of_type (GTK_TYPE_MESSAGE_DIALOG).find_all ().size (); }), 1u) << "more than one window says it";
		std::string told;
		for (std::string const& t : message_texts (u)) {
			if (t.find ("cannot open this session") != std::string::npos) {
				told = t;
			}
		}
		EXPECT_NE (told.find ("the state file \"" + state + "\" is damaged or incomplete (not a well-formed XML document: line "), std::string::npos) << told;
		EXPECT_EQ (told.find ("line "), told.rfind ("line ")) << "the XML error said more than once: " << told;
		EXPECT_EQ (told.find ("does not exist"), std::string::npos) << told;
		EXPECT_NE (told.find (state + ".bak"), std::string::npos) << told;
		EXPECT_NE (told.find ("\"song.praxel.damaged\""), std::string::npos) << told;
		EXPECT_EQ (u.gui ([] { return program_session () ? program_session ()->name () : std::string (); }), "other") << "the open session was closed first";
		u.save_screen (home.path ("cut-state.png"));

		/* Cancel: "other" goes on, nothing else said, the damaged file as it was */
		ASSERT_TRUE (u.click (Look::text ("Cancel").in ("Damaged Session File")));
		ASSERT_TRUE (u.wait_for_window_gone ("Damaged Session File"));
		EXPECT_FALSE (names_the_state ()) << "said again";
		EXPECT_TRUE (title_starts_with (u, "other"));
		EXPECT_EQ (test_support::read_file (state), cut);

		/* again, and the backup taken: "song" as the backup holds it */
		open_song (u);
		ASSERT_FALSE (::testing::Test::HasFatalFailure ());
		ASSERT_TRUE (u.click (Look::text ("Open the Backup").in ("Damaged Session File")));
		ASSERT_TRUE (title_starts_with (u, "song"));
		EXPECT_TRUE (u.wait_for (track_row_name (track)));
		EXPECT_FALSE (names_the_state ()) << "said again";
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "other" }, opening));
	/* the damaged file kept aside, not deleted; the backup is the state now */
	EXPECT_EQ (test_support::read_file (state + ".damaged"), cut);
	EXPECT_EQ (test_support::read_file (state), backup);
	EXPECT_TRUE (test_support::exists (state + ".bak"));
}

/* A session whose file lost every <Port> of its routes (a damaged file, or
 * one cut down by hand): it opens with the message of the repair, its ports
 * made again and connected as a new session's are, and it plays: the sound
 * card's outputs carry the track's tone. */
TEST (Journeys, ASessionThatLostEveryPortOpensRepairedAndPlaysItsTrack)
{
	JourneyHome home ("portless");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const media = home.media ();
	ASSERT_TRUE (write_stereo_tone (media + "/tone.wav", 8.0, 440, 0.5, 0.5));
	std::string const folder = home.home () + "/song";
	std::string const state = folder + "/song.praxel";

	/* a session with a track holding a tone, saved */
	Steps const making = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (import_files (u, "media", { "tone.wav" }));
		ASSERT_TRUE (u.wait_until ("the tone on a track", [&] {
			return u.gui ([] {
				for (auto const& t : tracks_with_playlists ()) {
					if (t->name ().find ("tone") != std::string::npos) {
						return true;
					}
				}
				return false;
			});
		}));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "song" }, making));

	/* every port of every route taken out of the file */
	{
		XMLTree tree;
		ASSERT_TRUE (tree.read (state));
		int taken = 0;
		for (XMLNode* r : tree.root ()->child ("Routes")->children ("Route")) {
			for (XMLNode* io : r->children ("IO")) {
				taken += io->children ("Port").size ();
				io->remove_nodes_and_delete ("Port");
			}
		}
		ASSERT_GT (taken, 0);
		ASSERT_TRUE (tree.write ());
	}

	Steps const opening = [&] (User& u) {
		std::string told;
		ASSERT_TRUE (u.wait_until ("the message of the repair", [&] {
			for (std::string const& t : message_texts (u)) {
				if (t.find ("had to repair the session state") != std::string::npos) {
					told = t;
					return true;
				}
			}
			return false;
		}, 30000));
		EXPECT_NE (told.find ("they were made again as a new session's are"), std::string::npos) << told;
		ASSERT_TRUE (u.click (Look::text ("OK").within (Look::of_type (GTK_TYPE_MESSAGE_DIALOG))));
		ASSERT_TRUE (u.wait_until ("the message closed", [&] { return message_texts (u).empty (); }));
		ASSERT_TRUE (title_starts_with (u, "song"));

		/* played: the tone comes out of the sound card */
		u.playback_peak (0);
		u.playback_peak (1);
		ASSERT_TRUE (u.key ("space"));
		ASSERT_TRUE (u.wait_until ("the transport rolling", [&] { return u.gui ([] { return program_session ()->transport_rolling (); }); }, 5000));
		float left = 0, right = 0;
		long long const at = u.gui ([] { return (long long) program_session ()->transport_sample (); });
		ASSERT_TRUE (u.wait_until ("two seconds of playback", [&] {
			left = std::max (left, u.playback_peak (0));
			right = std::max (right, u.playback_peak (1));
			return u.gui ([] { return (long long) program_session ()->transport_sample (); }) > at + 96000;
		}, 15000));
		ASSERT_TRUE (u.key ("space"));
		EXPECT_GT (left, 0.1f) << "the left output is silent";
		EXPECT_GT (right, 0.1f) << "the right output is silent";
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { folder }, opening));
}
