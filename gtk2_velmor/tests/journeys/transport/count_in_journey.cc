/* Session > Properties > Misc "Always count-in when recording": with it on,
 * Shift+R and the space bar on an armed track roll from a bar before the
 * playhead with the click, and the take begins at the playhead, to the
 * sample; when the transport stops, the playhead is back where it was. */

#include <gtkmm/checkbutton.h>
#include <gtkmm/treeview.h>

#include "journey.h"

#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "canvas/canvas.h"
#include "editing/editor/public_editor.h"

using namespace journey;

namespace {

/* GUI thread: where the regions of the session's one track begin, in samples */
std::vector<long long>
take_starts ()
{
	std::vector<long long> at;
	for (auto const& r : *program_session ()->get_routes ()) {
		std::shared_ptr<VELMOR::Track> t = std::dynamic_pointer_cast<VELMOR::Track> (r);
		if (t && t->playlist ()) {
			for (auto const& reg : t->playlist ()->region_list ()) {
				at.push_back (reg->position ().samples ());
			}
		}
	}
	return at;
}

} // namespace

TEST (Journeys, AlwaysCountInRecordsFromThePlayheadAfterABarOfClick)
{
	JourneyHome home ("countin");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "countin"));

		ASSERT_TRUE (u.menu ({ "Session", "Properties" }));
		ASSERT_TRUE (u.wait_for_window ("Session Properties"));
		ASSERT_TRUE (u.click_row (Look::of<Gtk::TreeView> ().in ("Session Properties"), "Misc"));
		ASSERT_TRUE (u.click (Look::text ("Always count-in when recording").is<Gtk::CheckButton> ().in ("Session Properties")));
		ASSERT_TRUE (u.wait_until ("the option on", [&] { return u.gui ([] { return program_session ()->config.get_count_in (); }); }));
		ASSERT_TRUE (u.menu ({ "Session", "Properties" }));
		ASSERT_TRUE (u.wait_until ("the properties closed", [&] { return !u.window_shown ("Session Properties"); }));

		/* a track armed, the playhead moved by a click on the first ruler */
		ASSERT_TRUE (add_audio_tracks (u, 1));
		Look const header = Look::named ("AudioTrackControlsBase*").in_main_window ();
		ASSERT_TRUE (u.wait_for (header));
		u.play_into_input (0, 440, 0.5f);
		ASSERT_TRUE (u.click (Look::named ("record enable button").within (header)));
		Area const canvas = u.gui ([] { return on_screen (GTK_WIDGET (PublicEditor::instance ()->get_canvas ()->gobj ())); });
		ASSERT_FALSE (canvas.empty ());
		u.click_point (Point { canvas.x + canvas.width * 3 / 10, canvas.y + 6 });
		VELMOR::samplepos_t here = 0;
		ASSERT_TRUE (u.wait_until ("the playhead moved", [&] {
			here = u.gui ([] { return program_session ()->transport_sample (); });
			return here > 4 * 48000;
		}));

		ASSERT_TRUE (u.key ("<Shift>r"));
		ASSERT_TRUE (u.wait_until ("recording engaged", [&] { return u.gui ([] { return program_session ()->record_status () == VELMOR::Session::Enabled; }); }));
		ASSERT_TRUE (u.key ("space"));
		/* a bar of 4/4 at 120 is two seconds: the roll begins there, not yet recording */
		ASSERT_TRUE (u.wait_until ("the count-in rolling a bar before the playhead", [&] {
			return u.gui ([here] {
				VELMOR::Session* s = program_session ();
				VELMOR::samplepos_t const p = s->transport_sample ();
				return s->transport_rolling () && !s->actively_recording () && p >= here - 2 * 48000 && p < here - 48000 / 4;
			});
		}, 5000));
		ASSERT_TRUE (u.wait_until ("recording", [&] { return u.gui ([] { return program_session ()->actively_recording (); }); }, 10000));
		ASSERT_TRUE (u.wait_until ("a second recorded", [&] {
			return u.gui ([here] { return program_session ()->transport_sample () > here + 48000; });
		}, 10000));
		ASSERT_TRUE (u.key ("space"));
		ASSERT_TRUE (u.wait_until ("the take on the track", [&] { return u.gui ([] { return take_starts ().size () == 1; }); }, 10000));
		/* the take begins at the playhead, to the sample, though the
		 * engine's cycle that holds it (1024 samples on the dummy backend)
		 * began before it: nothing of the count-in is taken */
		long long const take_at = u.gui ([] { return take_starts (); }).front ();
		EXPECT_EQ (take_at, (long long) here);
		EXPECT_TRUE (u.wait_until ("the playhead back where it was", [&] {
			return u.gui ([here] { return !program_session ()->transport_rolling () && program_session ()->transport_sample () == here; });
		}));

		ASSERT_TRUE (save_with_the_keys_by_title (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "countin" }, steps));
}
