/* A clip launched on the cue page and recorded on another track, as a user
 * records it: a cue track, and a second audio track fed from the cue track's
 * output (chosen from the second track's input button in the mixer) and
 * armed there; the picker's WAV dragged onto slot A; master record engaged
 * and the transport rolled; slot A launched within the first bar, so that
 * it starts on the next bar line (slots launch on the bar by default); two
 * bars recorded, stopped, saved with Ctrl+S. The saved session gives the
 * second track one new take, and the take's files in the sound folder hold
 * the clip's samples, each one, from a bar line of the session's tempo on
 * (120 bpm in 4/4 at 48 kHz: a bar is 96000 samples). */

#include <cmath>
#include <cstdlib>

#include <glibmm/miscutils.h>
#include <gtkmm/treeview.h>

#include "zelt/xml.h"

#include "velmor/cues/trigger.h"
#include "velmor/media/playlist.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "dialogs/routes/add_route_dialog.h"
#include "mixer/window/mixer_strip.h"
#include "pages/cues/trigger_clip_picker.h"
#include "pages/cues/trigger_entry.h"
#include "pages/trigger_page.h"
#include "routing/io_button.h"
#include "widgets/velmor_button.h"

#include "../../common/test_support.h"
#include "common_steps.h"
#include "journey.h"

using namespace journey;

namespace {

long long const bar = 96000; /* 120 bpm, 4/4, 48 kHz */

/* GUI thread: the track named `name` (null while there is none) */
std::shared_ptr<VELMOR::Track>
track_named (std::string const& name)
{
	if (!program_session ()) {
		return nullptr;
	}
	return std::dynamic_pointer_cast<VELMOR::Track> (program_session ()->route_by_name (name));
}

/* GUI thread: the add-track dialog on the screen (null when none is up) */
AddRouteDialog*
add_route_dialog ()
{
	for (GtkWidget* t : shown_toplevels ()) {
		if (AddRouteDialog* d = dynamic_cast<AddRouteDialog*> (Glib::wrap (t, false))) {
			return d;
		}
	}
	return nullptr;
}

/* Track > "Add New Track, Bus, VCA or Foldback...": one stereo audio track,
 * on the cue page or not (the dialog keeps the last choice); its name */
::testing::AssertionResult
add_stereo_track (User& u, bool on_cue_page, std::string& name)
{
	std::string const dialog = "Add Track/Bus/VCA";
	size_t const before = u.gui ([] { return program_session ()->get_tracks ()->size (); });
	::testing::AssertionResult r = u.menu ({ "Track", "Add New Track, Bus, VCA or Foldback..." });
	if (r) {
		r = u.wait_for_window (dialog);
	}
	if (r && u.gui ([] { return add_route_dialog () && add_route_dialog ()->show_on_cue_page (); }) != on_cue_page) {
		r = u.click (Look::text ("Show on Cue Page").in (dialog));
		if (r) {
			r = u.wait_until ("\"Show on Cue Page\" turned", [&] {
				return u.gui ([on_cue_page] { return add_route_dialog () && add_route_dialog ()->show_on_cue_page () == on_cue_page; });
			});
		}
	}
	if (r) {
		r = choose_stereo_input (u, dialog);
	}
	if (r) {
		r = u.click (Look::text ("Add and Close").in (dialog));
	}
	if (r) {
		r = u.wait_until ("the new track", [&] { return u.gui ([] { return program_session ()->get_tracks ()->size (); }) == before + 1; });
	}
	if (r) {
		name = u.gui ([] {
			std::shared_ptr<VELMOR::RouteList> tl = program_session ()->get_tracks ();
			std::shared_ptr<VELMOR::Route> newest;
			for (auto const& t : *tl) {
				if (!newest || t->presentation_info ().order () > newest->presentation_info ().order ()) {
					newest = t;
				}
			}
			return newest ? newest->name () : std::string ();
		});
	}
	return r;
}

/* A position or distance of the saved session ("a<superclock>" or samples),
 * in samples at 48 kHz */
long long
saved_samples (std::string const& v)
{
	if (v.empty ()) {
		return -1;
	}
	long long const n = std::atoll (v.c_str () + (v[0] == 'a' ? 1 : 0));
	return v[0] == 'a' ? n / 5880 : n; /* 282240000 superclocks a second */
}

/* the first node named `name` below `n` (itself included) whose property
 * `key` is `value` */
XMLNode const*
find_node (XMLNode const* n, std::string const& name, std::string const& key, std::string const& value)
{
	std::string v;
	if (n->name () == name && n->get_property (key.c_str (), v) && v == value) {
		return n;
	}
	for (XMLNode const* c : n->children ()) {
		if (XMLNode const* f = find_node (c, name, key, value)) {
			return f;
		}
	}
	return nullptr;
}

/* The saved take of a track: where its region starts on the timeline and
 * in its files, how long it is, and the file of each channel */
struct SavedTake {
	int regions = 0;
	long long position = -1;
	long long start = -1;
	long long length = -1;
	std::vector<std::string> names; /* the sources' names */
	std::vector<std::string> files;
};

SavedTake
saved_take (std::string const& state_file, std::string const& sound_folder, std::string const& track)
{
	SavedTake take;
	XMLTree tree;
	if (!tree.read (state_file)) {
		return take;
	}
	XMLNode const* route = find_node (tree.root (), "Route", "name", track);
	std::string playlist;
	if (!route || !route->get_property ("audio-playlist", playlist)) {
		return take;
	}
	XMLNode const* pl = find_node (tree.root (), "Playlist", "id", playlist);
	if (!pl) {
		return take;
	}
	XMLNodeList const regions = pl->children ("Region");
	take.regions = (int) regions.size ();
	if (regions.empty ()) {
		return take;
	}
	XMLNode const* r = regions.front ();
	std::string v;
	/* the length is "<distance>@<position>" */
	if (r->get_property ("length", v) && v.find ('@') != std::string::npos) {
		take.length = saved_samples (v.substr (0, v.find ('@')));
		take.position = saved_samples (v.substr (v.find ('@') + 1));
	}
	take.start = r->get_property ("start", v) ? saved_samples (v) : -1;
	for (int i = 0;; ++i) {
		std::string id, name;
		if (!r->get_property (("source-" + std::to_string (i)).c_str (), id)) {
			break;
		}
		XMLNode const* src = find_node (tree.root (), "Source", "id", id);
		if (!src || !src->get_property ("name", name)) {
			break;
		}
		take.names.push_back (name);
		std::string file;
		for (std::string const& f : files_in (sound_folder, name)) {
			if (Glib::path_get_basename (f) == name) {
				file = f;
			}
		}
		take.files.push_back (file);
	}
	return take;
}

/* the index of the first sample louder than -60 dBFS (-1 for none) */
long long
first_sound (std::vector<float> const& s)
{
	for (size_t i = 0; i < s.size (); ++i) {
		if (std::fabs (s[i]) > 1e-3f) {
			return (long long) i;
		}
	}
	return -1;
}

} // namespace

TEST (Journeys, RecordAClipLaunchedOnTheCuePageOntoAnotherTrack)
{
	JourneyHome home ("cuerec");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	const std::string clip = clip_in_the_library (home, "loop.wav", 4.0, 440); /* two bars */
	ASSERT_FALSE (clip.empty ());

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "cuerec"));

		/* the cue track, then the track that records it */
		std::string cue, rec;
		ASSERT_TRUE (add_stereo_track (u, true, cue));
		ASSERT_TRUE (add_stereo_track (u, false, rec));
		ASSERT_NE (cue, rec);
		ASSERT_TRUE (u.gui ([&] { return track_named (cue)->presentation_info ().trigger_track (); }));
		ASSERT_FALSE (u.gui ([&] { return track_named (rec)->presentation_info ().trigger_track (); })) << rec << " is on the cue page";

		/* in the mixer, the second track's input button: the cue track's
		 * output chosen from its menu */
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (u.click (Look::action ("Mixer/ToggleMixerProps").in_main_window ()));
		ASSERT_TRUE (u.wait_until (rec + "'s input button", [&] {
			return u.gui ([&] { return mixer_strip_of (rec) && mixer_strip_of (rec)->input_button ().get_mapped (); });
		}));
		Area const input = u.gui ([&] { return on_screen (GTK_WIDGET (mixer_strip_of (rec)->input_button ().gobj ())); });
		ASSERT_FALSE (input.empty ());
		u.click_point (input.centre ());
		ASSERT_TRUE (u.wait_until ("the input button's menu", [&] {
			return u.gui ([&] { return mixer_strip_of (rec)->input_button ().menu ().get_mapped (); });
		}));
		ASSERT_TRUE (u.popup_entry ({ cue }));
		ASSERT_TRUE (u.wait_until ("the button says what feeds the input", [&] {
			return u.gui ([&] { return mixer_strip_of (rec)->input_button ().get_text () == "In: " + cue; });
		}));

		/* ... and armed with its strip's record button */
		Area const arm = u.gui ([&] { return on_screen (GTK_WIDGET (mixer_strip_of (rec)->rec_enable_button->gobj ())); });
		ASSERT_FALSE (arm.empty ());
		u.click_point (arm.centre ());
		ASSERT_TRUE (u.wait_until (rec + " armed", [&] { return u.gui ([&] { return track_named (rec)->rec_enable_control ()->get_value () > 0.5; }); }, 5000));

		/* the Cues tab: the clip dragged from the picker onto slot A */
		ASSERT_TRUE (show_the_cue_strip (u));
		ASSERT_TRUE (list_the_clip_library (u));
		ASSERT_TRUE (picker_lists (u, { clip }));
		ASSERT_TRUE (drag_the_first_picked_clip_onto_slot (u, 0));
		auto slot_a = [&] { return track_named (cue)->triggerbox ()->trigger (0); };
		ASSERT_TRUE (u.wait_until ("slot A holds the clip", [&] { return u.gui ([&] { return slot_a ()->has_data () && slot_a ()->name () == "loop"; }); }));

		/* master record, roll */
		ASSERT_TRUE (u.click (Look::action ("Transport/Record").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("master record engaged", [&] { return u.gui ([] { return program_session ()->record_status () == VELMOR::Session::Enabled; }); }, 5000));
		ASSERT_TRUE (u.click (Look::action ("Transport/Roll").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("recording", [&] { return u.gui ([] { return program_session ()->actively_recording (); }); }, 5000));

		/* slot A launched a quarter of a bar in: it waits for the next bar */
		ASSERT_TRUE (u.wait_until ("a quarter of the first bar recorded", [&] {
			return u.gui ([] { return (long long) program_session ()->transport_sample (); }) > bar / 4;
		}, 10000));
		long long const launched_after = u.gui ([] { return (long long) program_session ()->transport_sample (); });
		Area const launch = u.gui ([] { return launch_button_on_screen (first_strip_slot (0)); });
		ASSERT_FALSE (launch.empty ());
		u.click_point (launch.centre ());
		ASSERT_TRUE (u.wait_until ("slot A playing", [&] { return u.gui ([&] { return slot_a ()->state () == VELMOR::Trigger::Running; }); }, 10000));

		/* where the playhead is once it has moved on from where it stood
		 * when the slot lit: the slot lights in the cycle the clip starts
		 * in, while the playhead still shows that cycle's start (it moves
		 * on at the cycle's end), which is short of the bar line when the
		 * cycle is read before it ends */
		long long const lit_at = u.gui ([] { return (long long) program_session ()->transport_sample (); });
		ASSERT_TRUE (u.wait_until ("the playhead moved on from where the slot lit", [&] {
			return u.gui ([] { return (long long) program_session ()->transport_sample (); }) > lit_at;
		}, 10000));
		long long const playing_at = u.gui ([] { return (long long) program_session ()->transport_sample (); });

		/* two bars (the clip's length) recorded from there, stopped */
		ASSERT_TRUE (u.wait_until ("two bars of the clip recorded", [&] {
			return u.gui ([] { return (long long) program_session ()->transport_sample (); }) > playing_at + 2 * bar + bar / 4;
		}, 20000));
		ASSERT_TRUE (u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/cue-record.png"));
		ASSERT_TRUE (u.click (Look::action ("Transport/Stop").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the transport stopped", [&] { return u.gui ([] { return program_session ()->transport_stopped (); }); }, 5000));
		/* the take on the track before the save, as a user sees it land: a
		 * save asked for while the take's files are still being closed waits
		 * for them only so long and is written without the take past that
		 * (the take marks the session changed when it lands) */
		ASSERT_TRUE (u.wait_until ("the take on " + rec, [&] {
			return u.gui ([&] { return track_named (rec)->playlist () && track_named (rec)->playlist ()->n_regions () > 0; });
		}));
		ASSERT_TRUE (save_with_the_keys (u));

		/* what the saved session and the sound folder hold */
		std::string const state_file = home.home () + "/cuerec/cuerec.praxel";
		std::string const saved = test_support::read_file (state_file);
		size_t const at = saved.find ("<Trigger index=\"0\"");
		ASSERT_NE (at, std::string::npos) << "no slot A in the session";
		EXPECT_NE (saved.substr (at, saved.find ("/>", at) - at).find ("loop.wav"), std::string::npos) << "slot A does not hold the clip";
		EXPECT_TRUE (input_connected (saved, rec, cue + "/audio_out 1"));
		EXPECT_TRUE (input_connected (saved, rec, cue + "/audio_out 2"));

		SavedTake const take = saved_take (state_file, home.home () + "/cuerec/interchange", rec);
		ASSERT_EQ (take.regions, 1) << rec << " has not one take";
		ASSERT_GE (take.position, 0);
		ASSERT_GE (take.start, 0);
		ASSERT_EQ (take.files.size (), 2u) << "the take is not a file per channel";
		EXPECT_LE (take.position, launched_after) << "the take began after the launch";

		for (int c = 0; c < 2; ++c) {
			SCOPED_TRACE ("channel " + std::to_string (c + 1));
			ASSERT_FALSE (take.files[c].empty ()) << "the take's file " << take.names[c] << " is not in the sound folder: "
			                                      << ::testing::PrintToString (files_in (home.home () + "/cuerec/interchange", ".wav"));
			std::vector<float> const heard = channel_samples (take.files[c], 0);
			std::vector<float> const played = channel_samples (clip, c);
			ASSERT_EQ ((long long) played.size (), 2 * bar);
			long long const first = first_sound (heard);
			ASSERT_GE (first, 0) << "the take is silent";
			/* where the clip's first sample lies in the take's file, and on
			 * the timeline */
			long long const in_file = first - first_sound (played);
			long long const on_timeline = take.position + (in_file - take.start);
			EXPECT_EQ (on_timeline % bar, 0) << "the clip starts at sample " << on_timeline << ", not on a bar line";
			EXPECT_GT (on_timeline, launched_after) << "the clip started before it was launched";
			EXPECT_LE (on_timeline, playing_at) << "the clip started after the slot played";
			/* ... and the whole clip follows, sample for sample */
			ASSERT_GE ((long long) heard.size (), in_file + 2 * bar) << "the take ends before the clip";
			long long worst_at = -1;
			float worst = 0.f;
			for (long long i = 0; i < 2 * bar; ++i) {
				float const d = std::fabs (heard[in_file + i] - played[i]);
				if (d > worst) {
					worst = d;
					worst_at = i;
				}
			}
			EXPECT_LT (worst, 1e-4f) << "the take differs from the clip by " << worst << " at the clip's sample " << worst_at;
		}
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "cuerec" }, steps));
}
