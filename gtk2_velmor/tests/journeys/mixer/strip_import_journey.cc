/* Mixer strips saved from a session and loaded back as new tracks (Mixer >
 * Save Mixer Strips..., then Import Mixer Strips... with "Import all as new
 * tracks"): the mixer shows a strip for every new track beside the old
 * ones, and the saved session holds them all. */

#include <algorithm>
#include <set>

#include <gtkmm/entry.h>
#include <gtkmm/treeview.h>

#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "zelt/xml.h"

#include "mixer/window/mixer_strip.h"

#include "common_steps.h"
#include "journey.h"

using namespace journey;

namespace {

/* GUI thread: the names of the session's tracks */
std::set<std::string>
track_names ()
{
	std::set<std::string> names;
	if (VELMOR::Session* s = program_session ()) {
		for (auto const& r : *s->get_routes ()) {
			if (std::dynamic_pointer_cast<VELMOR::Track> (r)) {
				names.insert (r->name ());
			}
		}
	}
	return names;
}

/* GUI thread: the names of the tracks whose mixer strips are on the screen */
std::set<std::string>
tracks_with_shown_strips ()
{
	std::set<std::string> names;
	for (MixerStrip* s : shown_mixer_strips ()) {
		if (s->route () && std::dynamic_pointer_cast<VELMOR::Track> (s->route ())) {
			names.insert (s->route ()->name ());
		}
	}
	return names;
}

} // namespace

TEST (Journeys, MixerStripsLoadedBackAsNewTracksShowInTheMixerAndAreSaved)
{
	JourneyHome home ("stripimport");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const save = "Export Track/Bus State";
	std::string const import = "Import Track/Bus State";
	std::string first, second;

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "band"));
		ASSERT_TRUE (add_audio_track (u, first));
		ASSERT_TRUE (add_audio_track (u, second));

		ASSERT_TRUE (u.menu ({ "Mixer", "Save Mixer Strips..." }));
		ASSERT_TRUE (u.wait_for_window (save));
		ASSERT_TRUE (u.fill (Look::of<Gtk::Entry> ().in (save), "Pair"));
		ASSERT_TRUE (u.click (Look::text ("OK").in (save)));
		ASSERT_TRUE (u.wait_for_window_gone (save));

		ASSERT_TRUE (u.menu ({ "Mixer", "Import Mixer Strips..." }));
		ASSERT_TRUE (u.wait_for_window (import));
		ASSERT_TRUE (u.click (Look::text ("Local Strip Templates").in (import)));
		ASSERT_TRUE (u.click_row (Look::of<Gtk::TreeView> ().in (import), "Pair"));
		ASSERT_TRUE (u.wait_for (Look::text ("Forward").in (import)));
		ASSERT_TRUE (u.click (Look::text ("Forward").in (import)));
		ASSERT_TRUE (u.wait_for (Look::text ("Actions").in (import)));
		ASSERT_TRUE (u.click (Look::text ("Actions").in (import)));
		ASSERT_TRUE (u.popup_entry ({ "Import all as new tracks" }));
		ASSERT_TRUE (u.click (Look::text ("OK").in (import)));
		ASSERT_TRUE (u.wait_for_window_gone (import));

		ASSERT_TRUE (u.wait_until ("two new tracks", [&] { return u.gui ([] { return track_names ().size (); }) == 4u; }));
		std::set<std::string> const tracks = u.gui ([] { return track_names (); });
		EXPECT_TRUE (tracks.count (first) && tracks.count (second)) << "the old tracks stay";

		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		std::set<std::string> shown;
		EXPECT_TRUE (u.wait_until ("a strip for every track", [&] {
			shown = u.gui ([] { return tracks_with_shown_strips (); });
			return shown == tracks;
		})) << shown.size () << " strips shown";
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "band" }, steps));
	/* (the steps ran in the program's process: what is left is the file) */
	XMLTree saved;
	ASSERT_TRUE (saved.read (home.home () + "/band/band.praxel"));
	XMLNode const* routes = saved.root ()->child ("Routes");
	ASSERT_TRUE (routes);
	std::set<std::string> saved_tracks;
	for (XMLNode const* r : routes->children ()) {
		std::string name, playlist;
		if (r->name () == "Route" && r->get_property ("audio-playlist", playlist) && r->get_property ("name", name)) {
			saved_tracks.insert (name);
		}
	}
	EXPECT_EQ (saved_tracks.size (), 4u) << "the saved session holds the old and the new tracks";
}
