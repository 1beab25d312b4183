/* Importing as a user imports: a stereo WAV and a MIDI file picked together
 * in Editor > "Import Audio/MIDI files..."; each becomes a track of its kind
 * with a region on its row; the audio plays out of the sound card's outputs;
 * "Zoom to Session" frames what was imported. */

#include <glib/gstdio.h>
#include <gtkmm/treeview.h>

#include "../../common/test_support.h"
#include "journey.h"

#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "editing/midi/midi_time_axis_view.h"
#include "editing/editor/public_editor.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "canvas/canvas.h"

using namespace journey;

namespace {


struct Take {
	std::string track;
	bool midi = false;
	long long start = 0;
	long long end = 0;
};

/* the regions on the session's tracks */
std::vector<Take>
regions ()
{
	std::vector<Take> out;
	for (std::shared_ptr<VELMOR::Track> const& t : tracks_with_playlists ()) {
		for (auto const& reg : t->playlist ()->region_list ()) {
			Take k;
			k.track = t->name ();
			k.midi = std::dynamic_pointer_cast<VELMOR::MidiTrack> (t) != nullptr;
			k.start = reg->position ().samples ();
			k.end = reg->end_position ().samples ();
			out.push_back (k);
		}
	}
	return out;
}

/* GUI thread: where the region views of the track `midi` says are on the
 * screen, and where that track's row header is */
struct RowOnScreen {
	Area header;
	std::vector<Area> regions;
};

RowOnScreen
row_on_screen (bool midi)
{
	RowOnScreen out;
	PublicEditor* e = PublicEditor::instance ();
	GtkWidget* canvas = e && e->get_canvas () ? GTK_WIDGET (e->get_canvas ()->gobj ()) : nullptr;
	for (TimeAxisView* tv : e->get_track_views ()) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (!rtv || !rtv->view () || (dynamic_cast<MidiTimeAxisView*> (rtv) != nullptr) != midi) {
			continue;
		}
		out.header = on_screen (GTK_WIDGET (rtv->controls_event_box ().gobj ()));
		for (RegionView* rv : rtv->view ()->region_views ()) {
			VelmorCanvas::Item* g = rv->get_canvas_group ();
			VelmorCanvas::Rect const r = g->item_to_window (g->bounding_box ());
			out.regions.push_back (on_screen (canvas, Area { (int) r.x0, (int) r.y0, (int) r.width (), (int) r.height () }));
		}
	}
	return out;
}

} // namespace

TEST (Journeys, ImportAudioAndMidiThenPlayAndZoomToSession)
{
	JourneyHome home ("import");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const media = home.media ();
	/* four seconds of 440 Hz, louder on the left */
	ASSERT_TRUE (write_stereo_tone (media + "/tone.wav", 4.0, 440, 0.5, 0.25));
	ASSERT_TRUE (write_midi_notes (media + "/notes.mid", 8));

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "imports"));

		/* both files, picked together in the import window */
		ASSERT_TRUE (import_files (u, "media", { "notes.mid", "tone.wav" }));

		/* a track of each kind, a region on each */
		ASSERT_TRUE (u.wait_until ("a region on an audio track and one on a MIDI track", [&] {
			std::vector<Take> const r = u.gui ([] { return regions (); });
			return r.size () == 2 && r[0].midi != r[1].midi;
		}));
		ASSERT_TRUE (u.wait_for (Look::named ("AudioTrackControlsBase*").in_main_window ()));
		ASSERT_TRUE (u.wait_for (Look::named ("MidiTrackControlsBase*").in_main_window ()));
		/* each row shows its region, beside its header */
		for (bool midi : { false, true }) {
			SCOPED_TRACE (midi ? "the MIDI row" : "the audio row");
			RowOnScreen const row = u.gui ([&] { return row_on_screen (midi); });
			ASSERT_EQ (row.regions.size (), 1u);
			Area const r = row.regions.front ();
			EXPECT_GE (r.width, 20) << "the region is not on the screen";
			EXPECT_GT (r.y + r.height, row.header.y) << "the region is not on its track's row";
			EXPECT_LT (r.y, row.header.y + row.header.height) << "the region is not on its track's row";
			/* drawn: a waveform or notes over the region's colour */
			EXPECT_GT (u.drawn_fraction (r), 0.01) << "the region shows nothing of its contents";
		}
				std::vector<Take> const imported = u.gui ([] { return regions (); });
		for (Take const& t : imported) {
			if (!t.midi) {
				EXPECT_EQ (t.end - t.start, 4 * 48000) << "the audio region is not the file's length";
			}
		}

		/* play: the outputs carry the tone, louder on the left */
		u.playback_peak (0);
		u.playback_peak (1);
		ASSERT_TRUE (u.key ("space"));
		ASSERT_TRUE (u.wait_until ("the transport rolling", [&] { return u.gui ([] { return program_session ()->transport_rolling (); }); }, 5000));
		/* the peaks of a second of it (the start of a roll is faded in) */
		float left = 0, right = 0;
		long long const rolled_at = u.gui ([] { return (long long) program_session ()->transport_sample (); });
		ASSERT_TRUE (u.wait_until ("a second of playback", [&] {
			left = std::max (left, u.playback_peak (0));
			right = std::max (right, u.playback_peak (1));
			return u.gui ([] { return (long long) program_session ()->transport_sample (); }) > rolled_at + 48000;
		}, 10000));
		EXPECT_NEAR (left, 0.5, 0.05);
		EXPECT_NEAR (right, 0.25, 0.03);
		ASSERT_TRUE (u.key ("space"));
		ASSERT_TRUE (u.wait_until ("the transport stopped", [&] { return u.gui ([] { return !program_session ()->transport_rolling (); }); }, 5000));

		/* "Zoom to Session" frames the imported regions */
		ASSERT_TRUE (u.click (Look::tooltip ("Zoom to Session").in_main_window ()));
		long long first = 1LL << 62, last = 0;
		for (Take const& t : imported) {
			first = std::min (first, t.start);
			last = std::max (last, t.end);
		}
		ASSERT_TRUE (u.wait_until ("the view framing the regions", [&] {
			return u.gui ([&] {
				PublicEditor& e = *PublicEditor::instance ();
				long long const left = e.leftmost_sample ();
				long long const width = e.current_page_samples ();
				/* all of it, and it fills most of the view */
				return left <= first && left + width >= last && (last - first) > width / 2;
			});
		}, 5000)) << "the view shows " << u.gui ([] { return (long long) PublicEditor::instance ()->leftmost_sample (); }) << " + "
		          << u.gui ([] { return (long long) PublicEditor::instance ()->current_page_samples (); }) << ", the regions "
		          << first << " to " << last;

		ASSERT_TRUE (u.key ("<Control>s"));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "imports" }, steps));
}
