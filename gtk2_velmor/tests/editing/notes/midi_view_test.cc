/* The note views of MIDI tracks, on a session of the dummy backend: the
 * lane's note axis (range rules, row geometry, note lines), the items a MIDI
 * region draws for its notes (one per note, at the x of its time and the y
 * of its pitch), how they follow the note range and the zoom, and the
 * colour rules of the note items. */

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

#include <gtkmm/checkmenuitem.h>
#include <gtkmm/menu.h>
#include <gtkmm/radiomenuitem.h>
#include <gtkmm/stock.h>
#include <glibmm/fileutils.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>

#include "midipp/midi_patch_manager.h"
#include "velmor/session/operations.h"
#include "velmor/mixer/instrument_info.h"

#include <gtest/gtest.h>

#include "noktal/note.h"
#include "temporal/beats.h"
#include "temporal/tempo_map.h"

#include "velmor/backend/audioengine.h"
#include "velmor/backend/dummy_backend.h"
#include "velmor/control/controls.h"
#include "velmor/backend/port.h"
#include "velmor/mixer/io.h"
#include "velmor/media/disk_io.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/midi_source.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/mixer/track.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "zedor2ezu/keyboard.h"

#include "canvas/canvas.h"
#include "canvas/flag.h"
#include "canvas/note.h"
#include "canvas/polygon.h"
#include "canvas/rect_set.h"
#include "canvas/rectangle.h"
#include "canvas/text.h"

#include "app/ui/velmor_ui.h"
#include "config/ui_config.h"
#include "utils/utils.h"
#include "editing/context/mouse_cursors.h"
#include "editing/drags/drag_manager.h"
#include "editing/drags/verbose_cursor.h"
#include "editing/editor/editor.h"
#include "editing/notes/hit.h"
#include "editing/midi/midi_region_view.h"
#include "editing/midi/midi_stream_view.h"
#include "editing/midi/midi_time_axis_view.h"
#include "editing/notes/note.h"
#include "editing/notes/note_base.h"
#include "editing/notes/midi_cut_buffer.h"
#include "editing/context/paste_context.h"
#include "editing/notes/patch_change.h"
#include "editing/context/selection.h"
#include "editing/midi/piano_roll_header.h"
#include "editing/notes/sys_ex.h"
#include "editing/midi_tools/midi_channel_selector.h"
#include "editing/midi_tools/midi_velocity_dialog.h"
#include "editing/midi_tools/patch_change_dialog.h"
#include "editing/midi_tools/quantize_widget.h"

#include "../../common/program_fixture.h"
#include "../editor_test_util.h"
#include "../midi_test_util.h"

using namespace Temporal;
using VELMOR::MidiModel;

namespace {

using editor_test::editor;
using midi_test::midi_row_of;

using midi_test::NoteSpec;

class MidiViewTest : public midi_test::KeysProgramTest
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (start_suite ("praxel-midiview", "praxel-midiview-test"));
	}

	void SetUp () override
	{
		ASSERT_NO_FATAL_FAILURE (take_keys_row ());
		ASSERT_TRUE (clear_track ());
		row->set_height (400);
		program_fixture::iterate_for (50);
	}

	/* a region of `len` beats at `at` (samples) holding the notes */
	std::shared_ptr<VELMOR::MidiRegion> add_region (std::vector<NoteSpec> const& notes, samplepos_t at, Beats len, Beats start = Beats ())
	{
		std::shared_ptr<VELMOR::MidiRegion> r = midi_test::add_notes_region (*session, *track, notes, at, len, start);
		EXPECT_TRUE (program_fixture::wait_for ([this, r] { return view_of (r) != nullptr; }, 5000));
		return r;
	}

	/* The track armed to record the dummy backend's first MIDI capture
	 * port, its lane showing the notes 48 to 72; `dummy` is the backend
	 * that plays into that port (call it in ASSERT_NO_FATAL_FAILURE). */
	void record_from_the_dummy (VELMOR::DummyBackend*& dummy)
	{
		dummy = dynamic_cast<VELMOR::DummyBackend*> (VELMOR::AudioEngine::instance ()->current_backend ().get ());
		ASSERT_TRUE (dummy);
		track->input ()->disconnect (this);
		ASSERT_EQ (track->input ()->midi (0)->connect ("system:midi_capture_1"), 0);
		track->rec_enable_control ()->set_value (1, ZELT::Controllable::NoGroup);
		lane->apply_note_range (48, 72, true);
	}

	/* the session recording, rolling from its start */
	static void roll_recording_from_the_start ()
	{
		session->maybe_enable_record ();
		session->request_locate (0, false, VELMOR::MustStop);
		program_fixture::iterate_for (100);
		session->request_roll ();
	}

	/* A note played into the dummy's capture port while `rv` grows, and
	 * let go: held in `rv`, then ended there (`what` names the case in the
	 * failures). */
	static void play_into (VELMOR::DummyBackend* dummy, MidiRegionView* rv, uint8_t note, std::string const& what)
	{
		const uint8_t on[3] = { 0x90, note, 100 };
		dummy->inject_midi (0, on, 3);
		EXPECT_TRUE (program_fixture::wait_for ([&] { return rv->active_note (note) != nullptr; }, 10000)) << what;
		const uint8_t off[3] = { 0x80, note, 0 };
		dummy->inject_midi (0, off, 3);
		EXPECT_TRUE (program_fixture::wait_for ([&] { return rv->active_note (note) == nullptr; }, 10000)) << what;
	}

	/* the transport stopped, the track and the session out of recording
	 * (call it in ASSERT_NO_FATAL_FAILURE) */
	void stop_recording ()
	{
		session->request_stop ();
		ASSERT_TRUE (program_fixture::wait_for ([] { return !session->transport_rolling (); }, 5000));
		track->rec_enable_control ()->set_value (0, ZELT::Controllable::NoGroup);
		session->disable_record (false);
	}

	/* the editor's tool `mode` chosen, the canvas settled after it (call it
	 * in ASSERT_NO_FATAL_FAILURE) */
	static void choose_tool (Editing::MouseMode mode)
	{
		editor ()->set_mouse_mode (mode);
		ASSERT_TRUE (program_fixture::wait_for ([mode] { return editor ()->current_mouse_mode () == mode; }, 2000));
		program_fixture::iterate_for (20);
	}

	/* the pointer moved to a point of the canvas's window */
	static void move_pointer_to (VelmorCanvas::Duple w)
	{
		GdkEvent ev = {};
		ev.motion.type = GDK_MOTION_NOTIFY;
		ev.motion.x = w.x;
		ev.motion.y = w.y;
		editor ()->get_canvas ()->handle_event (&ev);
	}

	/* the quantize dialog's answer: starts onto the beat, full strength */
	static void starts_onto_the_beat (QuantizeWidget& w)
	{
		w.snap_start_button.set_active (true);
		w.snap_end_button.set_active (false);
		w.start_grid_combo.set_active_text ("1/4 Note");
		w.strength_adjustment.set_value (100);
	}

	/* the item of each pitch (one note per pitch in these cases) */
	static std::map<int, NoteBase*> items_by_pitch (MidiRegionView* mrv)
	{
		std::map<int, NoteBase*> m;
		for (auto const& e : mrv->events ()) {
			m[e.first->note ()] = e.second;
		}
		return m;
	}

	/* where a note of the region must start and end on the canvas */
	double x_of (std::shared_ptr<VELMOR::MidiRegion> const& r, Beats b) const
	{
		const samplepos_t s = r->source_beats_to_absolute_time (b).samples () - r->position_sample ();
		const double spp = editor ()->samples_per_pixel ();
		const double x = s / spp;
		return x < 0 ? -std::floor (-x + 0.5) : std::floor (x + 0.5);
	}
};


} // namespace

TEST_F (MidiViewTest, OneItemPerNoteAtItsTimeAndPitch)
{
	const std::vector<NoteSpec> notes = {
		{ 0, Beats (0, 0), Beats (1, 0), 60, 100 },
		{ 0, Beats (1, 0), Beats (0, 960), 64, 90 },
		{ 1, Beats (2, 480), Beats (1, 0), 67, 30 },
		{ 0, Beats (3, 0), Beats (0, 0), 62, 64 }, /* zero length: one pixel */
	};
	std::shared_ptr<VELMOR::MidiRegion> r = add_region (notes, 48000, Beats (4, 0));
	MidiRegionView* mrv = view_of (r);
	ASSERT_TRUE (mrv);
	ASSERT_EQ (mrv->events ().size (), notes.size ());

	std::map<int, NoteBase*> items = items_by_pitch (mrv);
	for (NoteSpec const& n : notes) {
		SCOPED_TRACE (n.pitch);
		Note* item = dynamic_cast<Note*> (items[n.pitch]);
		ASSERT_TRUE (item);
		EXPECT_TRUE (item->canvas_note ()->visible ());
		EXPECT_DOUBLE_EQ (item->x0 (), x_of (r, n.time));
		if (n.length == Beats ()) {
			EXPECT_DOUBLE_EQ (item->x1 (), item->x0 () + 1);
		} else {
			EXPECT_DOUBLE_EQ (item->x1 (), x_of (r, n.time + n.length));
		}
		EXPECT_DOUBLE_EQ (item->y0 (), lane->note_to_y (n.pitch) + 1);
		EXPECT_DOUBLE_EQ (item->y1 (), std::min (item->y0 () + std::max (std::floor (lane->note_height ()) - 1, 1.0), (double) lane->contents_height ()));
		EXPECT_NEAR (item->visual_velocity (), VelmorCanvas::Note::show_velocity_bars () ? n.velocity / 127.0 : 0.0, 1e-9);
	}
	/* higher notes lie higher on the lane */
	EXPECT_LT (items[67]->y0 (), items[64]->y0 ());
	EXPECT_LT (items[64]->y0 (), items[60]->y0 ());
	/* the lane shows the notes' range */
	EXPECT_EQ (lane->data_lowest_note (), 60);
	EXPECT_EQ (lane->data_highest_note (), 67);
	EXPECT_LE (lane->lowest_visible_note (), 60);
	EXPECT_GE (lane->highest_visible_note (), 67);
}

/* The notes of a view are those it shows: a region trimmed at both ends
 * gives the operations on all its notes (a quantize of the whole region)
 * only the notes inside it, not those of the source around it; the
 * channels it reports are the ones its track plays. */
TEST_F (MidiViewTest, TheViewsNotesAreTheNotesItShows)
{
	const std::vector<NoteSpec> notes = {
		{ 0, Beats (0, 0), Beats (1, 0), 60, 100 }, /* before the region's start */
		{ 0, Beats (3, 0), Beats (1, 0), 62, 100 },
		{ 1, Beats (5, 0), Beats (0, 960), 64, 100 },
		{ 1, Beats (7, 0), Beats (1, 0), 65, 100 }, /* after its end */
	};
	std::shared_ptr<VELMOR::MidiRegion> r = add_region (notes, 48000, Beats (4, 0), Beats (2, 0));
	MidiRegionView* mrv = view_of (r);
	ASSERT_TRUE (mrv);
	ASSERT_TRUE (program_fixture::wait_for ([mrv] { return mrv->events ().size () == 2; }, 2000));

	Noktal::Sequence<Beats>::Notes got;
	mrv->notes_as_notelist (got);
	std::vector<int> pitches;
	for (auto const& n : got) {
		pitches.push_back (n->note ());
	}
	EXPECT_EQ ((std::vector<int> { 62, 64 }), pitches);

	const uint16_t mask = track->playback_channel_mask ();
	for (uint16_t m : { (uint16_t) 0x0005, (uint16_t) 0xffff, (uint16_t) 0x8000 }) {
		track->set_playback_channel_mask (m);
		EXPECT_EQ (m, mrv->get_selected_channels ());
	}
	track->set_playback_channel_mask (mask);
}


TEST_F (MidiViewTest, NoteRangeChangesMoveAndHideTheNotes)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (0, 0), Beats (1, 0), 40, 100 }, { 0, Beats (1, 0), Beats (1, 0), 80, 100 } }, 0, Beats (2, 0));
	MidiRegionView* mrv = view_of (r);
	ASSERT_TRUE (mrv);
	std::map<int, NoteBase*> items = items_by_pitch (mrv);
	ASSERT_EQ (items.size (), 2u);

	struct Range {
		int lo, hi;
	};
	for (Range rg : { Range { 0, 127 }, Range { 30, 90 }, Range { 70, 100 }, Range { 20, 50 } }) {
		SCOPED_TRACE (rg.lo);
		row->set_note_range (rg.lo, rg.hi);
		program_fixture::iterate_for (20);
		for (int pitch : { 40, 80 }) {
			const bool shown = pitch >= lane->lowest_visible_note () && pitch <= lane->highest_visible_note ();
			Note* item = dynamic_cast<Note*> (items[pitch]);
			ASSERT_TRUE (item);
			EXPECT_EQ (item->canvas_note ()->visible (), shown) << pitch;
			if (shown) {
				EXPECT_DOUBLE_EQ (item->y0 (), lane->note_to_y (pitch) + 1);
			}
		}
	}
	/* the wheel moves the range by a note; the row keeps what is shown */
	const int lo = lane->lowest_visible_note ();
	GdkEvent sc = {};
	sc.scroll.type = GDK_SCROLL;
	sc.scroll.direction = GDK_SCROLL_UP;
	EXPECT_TRUE (lane->scroll (&sc.scroll));
	EXPECT_EQ (lane->lowest_visible_note (), lo + 1);
	EXPECT_EQ (row->gui_property ("note-range-min"), std::to_string (lo + 1));
	EXPECT_EQ (row->gui_property ("note-range-max"), std::to_string (lane->highest_visible_note ()));

	row->set_visibility_note_range (MidiViewBackground::FullNoteRange, false);
	EXPECT_EQ (lane->lowest_visible_note (), 0);
	EXPECT_EQ (lane->highest_visible_note (), 127);
	EXPECT_EQ (lane->visible_range_style (), MidiViewBackground::FullNoteRange);
}

TEST_F (MidiViewTest, NotesFollowZoomAndRegionTrim)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (1, 0), Beats (1, 0), 60, 100 }, { 0, Beats (3, 0), Beats (2, 0), 62, 100 } }, 0, Beats (4, 0));
	MidiRegionView* mrv = view_of (r);
	ASSERT_TRUE (mrv);
	const samplecnt_t zoom = editor ()->samples_per_pixel ();
	editor ()->temporal_zoom (zoom * 2);
	ASSERT_TRUE (program_fixture::wait_for ([mrv, zoom] { return mrv->get_samples_per_pixel () == zoom * 2; }, 5000));
	std::map<int, NoteBase*> items = items_by_pitch (mrv);
	EXPECT_DOUBLE_EQ (items[60]->x0 (), x_of (r, Beats (1, 0)));
	EXPECT_DOUBLE_EQ (items[60]->x1 (), x_of (r, Beats (2, 0)));
	/* the note running past the region's end is cut there */
	EXPECT_DOUBLE_EQ (items[62]->x1 (), x_of (r, Beats (4, 0)));
	editor ()->temporal_zoom (zoom);
	EXPECT_TRUE (program_fixture::wait_for ([mrv, zoom] { return mrv->get_samples_per_pixel () == zoom; }, 5000));
	EXPECT_DOUBLE_EQ (items[60]->x0 (), x_of (r, Beats (1, 0)));
}

/* A change of the region's bounds redraws its notes once the change is
 * through: notes of the source that the change brings into the region get
 * items, and those it leaves out lose theirs. */
TEST_F (MidiViewTest, RegionBoundsChangesRedrawTheNotesInside)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (0, 0), Beats (1, 0), 60, 100 }, { 0, Beats (2, 0), Beats (1, 0), 62, 100 }, { 0, Beats (5, 0), Beats (1, 0), 64, 100 } }, 0, Beats (4, 0));
	MidiRegionView* mrv = view_of (r);
	ASSERT_TRUE (mrv);
	ASSERT_EQ (items_by_pitch (mrv).size (), 2u) << "the note past the region's end has no item";

	struct Step {
		const char* what;
		std::function<void ()> change;
		std::vector<int> shown;
	};
	const Step steps[] = {
		{ "longer", [&] { r->set_length (timecnt_t (Beats (8, 0), r->position ())); }, { 60, 62, 64 } },
		{ "shorter", [&] { r->set_length (timecnt_t (Beats (3, 0), r->position ())); }, { 60, 62 } },
		{ "front trimmed", [&] { r->trim_front (r->position () + timecnt_t (Beats (1, 0), r->position ())); }, { 62 } },
		{ "front back", [&] { r->trim_front (timepos_t (r->position ().beats () - Beats (1, 0))); }, { 60, 62 } },
	};
	for (Step const& s : steps) {
		SCOPED_TRACE (s.what);
		s.change ();
		program_fixture::iterate_for (50);
		std::vector<int> shown;
		for (auto const& p : items_by_pitch (mrv)) {
			if (p.second->item ()->visible ()) {
				shown.push_back (p.first);
			}
		}
		EXPECT_EQ (shown, s.shown);
	}
}

/* Zoomed out until notes are shorter than a pixel, every note still starts
 * where it should and is one pixel wide, so it is drawn and can be hit. */
TEST_F (MidiViewTest, NotesShorterThanAPixelAreOnePixelWide)
{
	std::vector<NoteSpec> notes;
	for (int i = 0; i < 6; ++i) {
		notes.push_back ({ 0, Beats::ticks ((int64_t) (i + 1) * Beats::PPQN + 37 * i), Beats::ticks (3 + i), 60 + i, 100 });
	}
	std::shared_ptr<VELMOR::MidiRegion> r = add_region (notes, 48000, Beats (8, 0));
	MidiRegionView* mrv = view_of (r);
	ASSERT_TRUE (mrv);
	const samplecnt_t zoom = editor ()->samples_per_pixel ();
	const samplecnt_t far_out = std::max<samplecnt_t> (zoom * 4, 1024);
	editor ()->temporal_zoom (far_out);
	ASSERT_TRUE (program_fixture::wait_for ([mrv, far_out] { return mrv->get_samples_per_pixel () == far_out; }, 5000));
	program_fixture::iterate_for (20);
	std::map<int, NoteBase*> items = items_by_pitch (mrv);
	ASSERT_EQ (items.size (), notes.size ());
	int under_a_pixel = 0;
	for (NoteSpec const& n : notes) {
		SCOPED_TRACE (n.pitch);
		Note* item = dynamic_cast<Note*> (items[n.pitch]);
		ASSERT_TRUE (item);
		const double x0 = x_of (r, n.time);
		const double x1 = x_of (r, n.time + n.length);
		under_a_pixel += x1 <= x0;
		EXPECT_DOUBLE_EQ (item->x0 (), x0);
		EXPECT_DOUBLE_EQ (item->x1 (), std::max (x0 + 1, x1));
		EXPECT_TRUE (item->canvas_note ()->visible ());
		EXPECT_GE (item->canvas_note ()->x1 () - item->canvas_note ()->x0 (), 1.0);
	}
	/* the case in question did occur */
	EXPECT_GT (under_a_pixel, 0);
	editor ()->temporal_zoom (zoom);
	EXPECT_TRUE (program_fixture::wait_for ([mrv, zoom] { return mrv->get_samples_per_pixel () == zoom; }, 5000));
}

/* Overlaid, a short region laid over the start of a long one of the same
 * colour: the long one's name must not run on past the short one's end, where
 * it would read as one word with the short one's cut name. A region above
 * that begins after the name leaves it whole, and stacked lanes never cut. */
TEST_F (MidiViewTest, OverlaidNamesStopUnderTheRegionAbove)
{
	row->set_layer_display (StreamView::Overlaid);
	std::shared_ptr<VELMOR::MidiRegion> lower = add_region ({ { 0, Beats (0, 0), Beats (1, 0), 60, 100 } }, 48000, Beats (16, 0));
	lower->set_name ("bravo");
	std::shared_ptr<VELMOR::MidiRegion> upper = add_region ({ { 0, Beats (0, 0), Beats (1, 0), 64, 100 } }, 60000, Beats (3, 0));
	upper->set_name ("charlie");
	MidiRegionView* lv = view_of (lower);
	MidiRegionView* uv = view_of (upper);
	ASSERT_TRUE (lv && uv);
	ASSERT_GT (upper->layer (), lower->layer ());
	program_fixture::iterate_for (50);

	/* the band of the names, from the upper region's end onwards */
	VelmorCanvas::Rectangle* uf = uv->get_canvas_frame ();
	ASSERT_TRUE (uf);
	const VelmorCanvas::Duple end = uf->item_to_window (VelmorCanvas::Duple (uf->x1 (), 0));
	const int left = (int) end.x + 2, right = left + 60;
	const int top = (int) end.y + 1, bottom = top + TimeAxisViewItem::NAME_HEIGHT + 4;
	/* how many pixels of the band the lower region's name changes there */
	auto ink_after_upper = [&] {
		VelmorCanvas::Text* name = lv->get_name_text_item ();
		const bool shown = name->visible ();
		Cairo::RefPtr<Cairo::ImageSurface> with = editor_test::render (*editor ()->get_canvas (), right + 10, bottom + 10);
		name->hide ();
		Cairo::RefPtr<Cairo::ImageSurface> without = editor_test::render (*editor ()->get_canvas (), right + 10, bottom + 10);
		if (shown) {
			name->show ();
		}
		int n = 0;
		for (int x = left; x < right; ++x) {
			for (int y = top; y < bottom; ++y) {
				n += editor_test::rgb_at (with, x, y) != editor_test::rgb_at (without, x, y);
			}
		}
		return n;
	};
	EXPECT_EQ (lv->name_limit (), upper->position_sample ());
	EXPECT_EQ (uv->name_limit (), -1);
	EXPECT_EQ (ink_after_upper (), 0) << "the lower region's name shows past the upper one";
	EXPECT_TRUE (uv->get_name_text_item ()->visible ());

	/* the region above moved well past the lower one's name: the name is whole */
	upper->set_position (timepos_t (lower->position_sample () + 48000 * 6));
	ASSERT_TRUE (program_fixture::wait_for ([&] { return lv->name_limit () == upper->position_sample (); }, 5000));
	EXPECT_TRUE (lv->get_name_text_item ()->visible ());
	const double overlaid_width = lv->get_name_text_item ()->clamped_width ();

	row->set_layer_display (StreamView::Stacked);
	EXPECT_EQ (lv->name_limit (), -1);
	EXPECT_TRUE (lv->get_name_text_item ()->visible ());
	EXPECT_DOUBLE_EQ (lv->get_name_text_item ()->clamped_width (), overlaid_width);
	row->set_layer_display (StreamView::Overlaid);
	EXPECT_EQ (lv->name_limit (), upper->position_sample ());
}

/* The note lines fill the band a region has on the lane, and follow it at
 * once when that band changes without the lane's own height changing:
 * stacking the layers, a layer more or fewer while stacked, and overlaying
 * them again. */
TEST_F (MidiViewTest, NoteLinesFollowTheBandOfTheLayerDisplay)
{
	row->set_layer_display (StreamView::Overlaid);
	row->set_height (600);
	program_fixture::iterate_for (20);
	std::shared_ptr<VELMOR::MidiRegion> low = add_region ({ { 0, Beats (0, 0), Beats (1, 0), 60, 100 } }, 0, Beats (16, 0));
	std::shared_ptr<VELMOR::MidiRegion> mid = add_region ({ { 0, Beats (0, 0), Beats (1, 0), 62, 100 } }, 24000, Beats (8, 0));
	ASSERT_TRUE (low && mid);
	ASSERT_TRUE (program_fixture::wait_for ([this] { return lane->layers () == 2; }, 5000)) << lane->layers ();
	std::shared_ptr<VELMOR::MidiRegion> top;

	/* the bottom of the lowest note line */
	auto lines_bottom = [this] {
		std::vector<int> notes;
		std::vector<double> tops, heights;
		lane->get_note_positions (notes, tops, heights);
		double b = 0;
		for (size_t k = 0; k < tops.size (); ++k) {
			b = std::max (b, tops[k] + heights[k]);
		}
		return b;
	};
	struct Case {
		const char* what;
		std::function<void ()> act;
		StreamView::LayerDisplay display;
		uint32_t layers;
	};
	const Case cases[] = {
		{ "stacked", [this] { row->set_layer_display (StreamView::Stacked); }, StreamView::Stacked, 2 },
		{ "a region over both while stacked",
		  [&] { top = add_region ({ { 0, Beats (0, 0), Beats (1, 0), 64, 100 } }, 36000, Beats (2, 0)); },
		  StreamView::Stacked, 3 },
		{ "that region moved clear of both", [&] { top->set_position (timepos_t ((samplepos_t) session->sample_rate () * 20)); }, StreamView::Stacked, 2 },
		{ "overlaid again", [this] { row->set_layer_display (StreamView::Overlaid); }, StreamView::Overlaid, 2 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		c.act ();
		ASSERT_TRUE (program_fixture::wait_for ([&] { return lane->layers () == c.layers; }, 5000)) << lane->layers ();
		program_fixture::iterate_for (20);
		ASSERT_EQ (c.display, lane->layer_display ());
		const double band = c.display == StreamView::Stacked ? lane->height () / c.layers : lane->height ();
		const int h = lane->contents_height ();
		ASSERT_EQ (h, (int) (band - TimeAxisViewItem::NAME_HIGHLIGHT_SIZE - 2));
		ASSERT_GE (h, 128) << "a band high enough for note lines";
		ASSERT_GT (lane->note_lines ()->rects ().size (), 0u);
		const double bottom = lines_bottom ();
		EXPECT_LE (bottom, h) << "lines below the band";
		EXPECT_GT (bottom, h - lane->note_height () - 1) << "lines short of the band";
	}
	row->set_layer_display (StreamView::Overlaid);
	program_fixture::iterate_for (20);
}

/* Under a tempo map with changes of tempo inside the regions, every note of
 * a trimmed region placed at a sample that is on no beat and of a region
 * moved to a beat position sits at the region's own conversion of its start
 * and end, before and after a zoom step. */
TEST_F (MidiViewTest, NotesFollowTheTempoMap)
{
	TempoMap::SharedPtr const original = TempoMap::use ();
	{
		TempoMap::WritableSharedPtr map = TempoMap::write_copy ();
		map->set_tempo (Tempo (90, 4), timepos_t (Beats (3, 0)));
		map->set_tempo (Tempo (150, 4), timepos_t (Beats (6, 0)));
		TempoMap::update (map);
	}
	std::vector<NoteSpec> notes;
	for (int i = 0; i < 16; ++i) {
		notes.push_back ({ 0, Beats::ticks ((int64_t) i * Beats::PPQN * 3 / 4 + 7 * i), Beats::ticks (Beats::PPQN / 3 + 13 * i), 48 + i, 100 });
	}
	/* trimmed by a beat and a bit */
	std::shared_ptr<VELMOR::MidiRegion> audio = add_region (notes, 12347, Beats (10, 0), Beats::ticks (Beats::PPQN + 101));
	ASSERT_TRUE (audio);
	std::shared_ptr<VELMOR::MidiRegion> music = add_region (notes, 0, Beats (12, 0));
	ASSERT_TRUE (music);
	music->set_position (timepos_t (Beats (13, 480)));
	MidiRegionView* av = view_of (audio);
	MidiRegionView* mv = view_of (music);
	ASSERT_TRUE (av && mv);

	auto check = [this] (std::shared_ptr<VELMOR::MidiRegion> const& r, MidiRegionView* v) {
		const Beats first = r->start ().beats ();
		const Beats last = first + r->length ().beats ();
		size_t shown = 0;
		for (auto const& e : v->events ()) {
			if (e.first->time () < first || e.first->time () >= last) {
				continue;
			}
			SCOPED_TRACE (e.first->note ());
			++shown;
			EXPECT_DOUBLE_EQ (e.second->x0 (), x_of (r, e.first->time ()));
			EXPECT_DOUBLE_EQ (e.second->x1 (), std::max (x_of (r, e.first->time ()) + 1, x_of (r, std::min (e.first->end_time (), last))));
		}
		EXPECT_GT (shown, 8u);
	};
	program_fixture::iterate_for (20);
	check (audio, av);
	check (music, mv);
	const samplecnt_t zoom = editor ()->samples_per_pixel ();
	editor ()->temporal_zoom (zoom * 3);
	ASSERT_TRUE (program_fixture::wait_for ([av, mv, zoom] { return av->get_samples_per_pixel () == zoom * 3 && mv->get_samples_per_pixel () == zoom * 3; }, 5000));
	check (audio, av);
	check (music, mv);
	editor ()->temporal_zoom (zoom);
	ASSERT_TRUE (program_fixture::wait_for ([av, zoom] { return av->get_samples_per_pixel () == zoom; }, 5000));
	TempoMap::update (std::make_shared<TempoMap> (*original));
}

/* In the draw tool the note a click would make follows the pointer: its
 * pitch from the row under it, its start from the time under it; its text
 * (and that of a note hovered) sits 10 pixels right of and 20 below the
 * pointer. */
TEST_F (MidiViewTest, DrawToolGhostNoteFollowsThePointer)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (0, 0), Beats (1, 0), 60, 100 } }, 48000, Beats (8, 0));
	MidiRegionView* mrv = view_of (r);
	ASSERT_TRUE (mrv);
	row->set_note_range (48, 72);
	ASSERT_NO_FATAL_FAILURE (choose_tool (Editing::MouseDraw));

	struct Where {
		Beats at;
		int pitch;
	};
	for (Where w : { Where { Beats (2, 0), 65 }, Where { Beats (5, 0), 50 }, Where { Beats (0, 960), 71 } }) {
		SCOPED_TRACE (w.pitch);
		const double x = x_of (r, w.at) + 1;
		const double y = lane->note_to_y (w.pitch) + lane->note_height () / 2;
		move_pointer_to (mrv->note_group ()->item_to_window (VelmorCanvas::Duple (x, y)));
		ASSERT_TRUE (mrv->ghost_note ());
		EXPECT_EQ (mrv->ghost_note ()->note ()->note (), w.pitch);
		/* within a pixel of the time under the pointer (no grid) */
		const samplepos_t ghost_at = r->source_beats_to_absolute_time (mrv->ghost_note ()->note ()->time ()).samples ();
		const samplepos_t want = r->source_beats_to_absolute_time (w.at).samples ();
		EXPECT_NEAR ((double) ghost_at, (double) want, 2.0 * editor ()->samples_per_pixel ());
		EXPECT_DOUBLE_EQ (mrv->ghost_note ()->y0 (), lane->note_to_y (w.pitch) + 1);
		/* a preview: it takes no events and is drawn faintly */
		EXPECT_TRUE (mrv->ghost_note ()->item ()->ignore_events ());
		VerboseCursor* vc = editor ()->drags ()->verbose_cursor ();
		ASSERT_TRUE (vc);
		EXPECT_TRUE (vc->visible ());
		EXPECT_NE (vc->text ().find ("#" + std::to_string (w.pitch) + "\n"), std::string::npos) << vc->text ();
		EXPECT_EQ (10, vc->offset ().x);
		EXPECT_EQ (20, vc->offset ().y);
	}
	/* the ghost is no note of the region */
	EXPECT_EQ (mrv->events ().size (), 1u);

	/* over the note itself: its own text, at the same offset */
	{
		editor ()->drags ()->verbose_cursor ()->hide ();
		const double x = x_of (r, Beats (0, 480));
		const double y = lane->note_to_y (60) + lane->note_height () / 2;
		move_pointer_to (mrv->note_group ()->item_to_window (VelmorCanvas::Duple (x, y)));
		ASSERT_TRUE (program_fixture::wait_for ([mrv] { return mrv->ghost_note () == nullptr; }, 2000));
		VerboseCursor* vc = editor ()->drags ()->verbose_cursor ();
		EXPECT_TRUE (vc->visible ());
		EXPECT_NE (vc->text ().find ("#60\nCh 1 Vel 100\n1.000 beats"), std::string::npos) << vc->text ();
		EXPECT_EQ (10, vc->offset ().x);
		EXPECT_EQ (20, vc->offset ().y);
	}

	/* presses of other buttons start nothing */
	GdkEvent b = {};
	b.button.type = GDK_BUTTON_PRESS;
	b.button.button = 3;
	EXPECT_FALSE (mrv->button_press (&b.button));
	EXPECT_FALSE (mrv->draw_drag ());

	/* the content tool has no ghost */
	editor ()->set_mouse_mode (Editing::MouseContent);
	ASSERT_TRUE (program_fixture::wait_for ([mrv] { return mrv->ghost_note () == nullptr; }, 2000));
	editor ()->set_mouse_mode (Editing::MouseObject);
	program_fixture::iterate_for (20);
}

/* The keyboard beside the lane plays the key clicked on the track's output
 * (note-on at velocity 100 on the preferred channel, note-off at the
 * release), glides from key to key with the button held, and selects the
 * notes of the pitch clicked. */
TEST_F (MidiViewTest, KeyboardHeaderPlaysAndSelects)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (0, 0), Beats (1, 0), 60, 100 }, { 0, Beats (1, 0), Beats (1, 0), 64, 100 },
	                                                      { 0, Beats (2, 0), Beats (1, 0), 60, 90 } },
	                                                    0, Beats (4, 0));
	MidiRegionView* mrv = view_of (r);
	ASSERT_TRUE (mrv);
	row->set_note_range (48, 72);
	PianoRollHeaderWidget* kb = row->piano_roll_header ();
	ASSERT_TRUE (kb);
	ASSERT_TRUE (program_fixture::wait_for ([kb] { return kb->get_is_drawable () && kb->height () > 100; }, 5000));

	/* listen to the track's output */
	midi_test::OutputProbe probe;
	ASSERT_TRUE (probe.listen (*track, "keyboard probe"));
	auto heard_count = [&] { return probe.heard_count (); };

	/* selected notes are auditioned too: only the keyboard's notes here */
	const bool sound = UIConfiguration::instance ().get_sound_midi_notes ();
	UIConfiguration::instance ().set_sound_midi_notes (false);

	const double kx = kb->scroomer_size () + 5;
	auto key_y = [this] (int note) { return lane->note_to_y (note) + lane->note_height () / 2; };
	const uint8_t ch = row->get_preferred_midi_channel ();

	GdkEvent ev = {};
	ev.button.type = GDK_BUTTON_PRESS;
	ev.button.button = 1;
	ev.button.x = kx;
	ev.button.y = key_y (60);
	EXPECT_TRUE (kb->button_press_handler (&ev.button));
	EXPECT_EQ (kb->clicked_note (), 60);
	/* the notes of that pitch are selected, and only those */
	EXPECT_EQ (mrv->selection ().size (), 2u);
	for (NoteBase* nb : mrv->selection ()) {
		EXPECT_EQ (nb->note ()->note (), 60);
	}
	ASSERT_TRUE (program_fixture::wait_for ([&] { return heard_count () >= 1; }, 5000));

	/* a glide to E4: C4 off, E4 on */
	GdkEvent m = {};
	m.motion.type = GDK_MOTION_NOTIFY;
	m.motion.x = kx;
	m.motion.y = key_y (64);
	kb->motion_handler (&m.motion);
	EXPECT_EQ (kb->clicked_note (), 64);
	EXPECT_EQ (kb->highlighted_note (), 64);

	ev.button.type = GDK_BUTTON_RELEASE;
	ev.button.y = key_y (64);
	kb->button_release_handler (&ev.button);
	EXPECT_EQ (kb->clicked_note (), 255);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return heard_count () >= 4; }, 5000));
	{
		const std::vector<std::vector<uint8_t>> want = {
			{ (uint8_t) (0x90 | ch), 60, 100 }, { (uint8_t) (0x80 | ch), 60, 100 }, { (uint8_t) (0x90 | ch), 64, 100 }, { (uint8_t) (0x80 | ch), 64, 100 },
		};
		EXPECT_EQ (probe.heard (), want);
	}

	/* a middle click selects and plays nothing */
	ev.button.type = GDK_BUTTON_PRESS;
	ev.button.button = 2;
	ev.button.y = key_y (64);
	kb->button_press_handler (&ev.button);
	EXPECT_EQ (kb->clicked_note (), 255);
	ASSERT_EQ (mrv->selection ().size (), 1u);
	EXPECT_EQ ((*mrv->selection ().begin ())->note ()->note (), 64);
	program_fixture::iterate_for (100);
	EXPECT_EQ (heard_count (), 4u);

	probe.stop ();
	track->output ()->disconnect (this);
	mrv->clear_note_selection_and_report ();
	UIConfiguration::instance ().set_sound_midi_notes (sound);
}

/* A keyboard that goes while its keys are held ends their notes on the
 * track; one whose keys are all up sends nothing as it goes. */
TEST_F (MidiViewTest, KeyboardHeaderEndsItsHeldNotesAsItGoes)
{
	row->set_note_range (48, 72);
	midi_test::OutputProbe probe;
	ASSERT_TRUE (probe.listen (*track, "keyboard end probe"));
	const uint8_t ch = row->get_preferred_midi_channel ();
	auto key_y = [this] (int note) { return lane->note_to_y (note) + lane->note_height () / 2; };

	struct Case {
		const char* what;
		bool release;
		std::vector<std::vector<uint8_t>> heard;
	} const table[] = {
		{ "held as it goes", false, { { (uint8_t) (0x90 | ch), 62, 100 }, { (uint8_t) (0x80 | ch), 62, 100 } } },
		{ "let go before", true, { { (uint8_t) (0x90 | ch), 62, 100 }, { (uint8_t) (0x80 | ch), 62, 100 } } },
	};
	for (Case const& c : table) {
		SCOPED_TRACE (c.what);
		const size_t before = probe.heard_count ();
		{
			PianoRollHeaderWidget kb (*lane);
			GdkEvent ev = {};
			ev.button.type = GDK_BUTTON_PRESS;
			ev.button.button = 1;
			ev.button.x = kb.scroomer_size () + 5;
			ev.button.y = key_y (62);
			kb.button_press_handler (&ev.button);
			ASSERT_EQ (kb.clicked_note (), 62);
			ASSERT_TRUE (program_fixture::wait_for ([&] { return probe.heard_count () >= before + 1; }, 5000));
			if (c.release) {
				ev.button.type = GDK_BUTTON_RELEASE;
				kb.button_release_handler (&ev.button);
				ASSERT_TRUE (program_fixture::wait_for ([&] { return probe.heard_count () >= before + 2; }, 5000));
			}
		}
		/* the note-off, and nothing more */
		EXPECT_TRUE (program_fixture::wait_for ([&] { return probe.heard_count () >= before + 2; }, 5000));
		program_fixture::iterate_for (100);
		const std::vector<std::vector<uint8_t>> all = probe.heard ();
		ASSERT_EQ (all.size (), before + 2);
		EXPECT_EQ (std::vector<std::vector<uint8_t>> (all.begin () + before, all.end ()), c.heard);
	}
	probe.stop ();
	track->output ()->disconnect (this);
}

/* Patch changes stand as flags where they happen, only inside the region;
 * system-exclusive events are labelled with their bytes. */
TEST_F (MidiViewTest, PatchChangeAndSysExFlags)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (0, 0), Beats (1, 0), 60, 100 } }, 24000, Beats (4, 0));
	std::shared_ptr<MidiModel> m = r->model ();
	ASSERT_TRUE (m);
	MidiModel::PatchChangePtr at_start (new Noktal::PatchChange<Beats> (Beats (0, 0), 0, 5, 0));
	MidiModel::PatchChangePtr inside (new Noktal::PatchChange<Beats> (Beats (2, 0), 1, 9, 0));
	MidiModel::PatchChangePtr at_end (new Noktal::PatchChange<Beats> (Beats (4, 0), 0, 7, 0));
	const uint8_t bytes[6] = { 0xf0, 0x7e, 0x7f, 0x09, 0x01, 0xf7 };
	MidiModel::SysExPtr sx (new Noktal::Event<Beats> (Noktal::MIDI_EVENT, Beats (1, 0), 6, bytes));
	{
		auto lm = m->write_lock ();
		m->add_patch_change_unlocked (at_start);
		m->add_patch_change_unlocked (inside);
		m->add_patch_change_unlocked (at_end);
		m->add_sysex_unlocked (sx);
	}
	m->ContentsChanged (); /* EMIT SIGNAL */
	MidiRegionView* mrv = view_of (r);
	ASSERT_TRUE (program_fixture::wait_for ([mrv] { return mrv->patch_changes ().size () == 3 && mrv->sys_exes ().size () == 1; }, 5000));

	struct Expect {
		MidiModel::PatchChangePtr patch;
		bool shown;
		Beats at;
	};
	for (Expect const& e : { Expect { at_start, true, Beats (0, 0) }, Expect { inside, true, Beats (2, 0) }, Expect { at_end, false, Beats (4, 0) } }) {
		std::shared_ptr<PatchChange> f = mrv->find_canvas_patch_change (e.patch);
		ASSERT_TRUE (f);
		EXPECT_EQ (f->visible (), e.shown) << e.patch->program ();
		if (e.shown) {
			EXPECT_DOUBLE_EQ (f->flag ()->position ().x, x_of (r, e.at));
		}
	}
	std::shared_ptr<SysEx> sf = mrv->find_canvas_sys_ex (sx);
	ASSERT_TRUE (sf);
	EXPECT_EQ (sf->text (), "f0 7e 7f 9 1 f7");
	EXPECT_TRUE (sf->visible ());
	EXPECT_DOUBLE_EQ (sf->flag ()->position ().x, x_of (r, Beats (1, 0)));
}

/* A flag takes the wheel up or down (so the view below does not scroll)
 * and the delete gesture, which removes its event as one undo step; other
 * presses and sideways scrolls pass on. */
TEST_F (MidiViewTest, SysExFlagTakesTheWheelAndTheDeleteGesture)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (0, 0), Beats (1, 0), 60, 100 } }, 24000, Beats (4, 0));
	std::shared_ptr<MidiModel> m = r->model ();
	ASSERT_TRUE (m);
	const uint8_t bytes[6] = { 0xf0, 0x7e, 0x7f, 0x09, 0x01, 0xf7 };
	MidiModel::SysExPtr sx (new Noktal::Event<Beats> (Noktal::MIDI_EVENT, Beats (2, 0), 6, bytes));
	{
		auto lm = m->write_lock ();
		m->add_sysex_unlocked (sx);
	}
	m->ContentsChanged (); /* EMIT SIGNAL */
	MidiRegionView* mrv = view_of (r);
	ASSERT_TRUE (program_fixture::wait_for ([mrv, sx] { return mrv->find_canvas_sys_ex (sx) != nullptr; }, 5000));
	std::shared_ptr<SysEx> sf = mrv->find_canvas_sys_ex (sx);
	ASSERT_TRUE (sf->visible ());
	EXPECT_EQ (VELMOR_UI_UTILS::sanitized_font (UIConfiguration::instance ().get_small_font_name ()).to_string (),
	           sf->flag ()->font_description ().to_string ());
	const VelmorCanvas::Duple w = sf->flag ()->item_to_window (VelmorCanvas::Duple (4, 6));

	/* the wheel up and down stops at the flag: the view stays */
	const samplepos_t left = editor ()->leftmost_sample ();
	const double top = editor ()->vertical_adjustment.get_value ();
	guint32 clock = 1000;
	for (GdkScrollDirection d : { GDK_SCROLL_UP, GDK_SCROLL_DOWN }) {
		GdkEvent ev = {};
		ev.type = GDK_SCROLL;
		ev.scroll.time = (clock += 10);
		ev.scroll.x = w.x;
		ev.scroll.y = w.y;
		ev.scroll.direction = d;
		EXPECT_TRUE (editor ()->get_canvas ()->handle_event (&ev)) << d;
	}
	program_fixture::iterate_for (50);
	EXPECT_EQ (left, editor ()->leftmost_sample ());
	EXPECT_EQ (top, editor ()->vertical_adjustment.get_value ());
	for (GdkScrollDirection d : { GDK_SCROLL_LEFT, GDK_SCROLL_RIGHT }) {
		GdkEvent ev = {};
		ev.type = GDK_SCROLL;
		ev.scroll.direction = d;
		EXPECT_FALSE (sf->event_handler (&ev)) << "sideways scrolls pass on";
	}
	GdkEvent plain = {};
	plain.type = GDK_BUTTON_PRESS;
	plain.button.button = 1;
	EXPECT_FALSE (sf->event_handler (&plain)) << "a plain press is not the flag's";
	EXPECT_EQ (1u, m->sysexes ().size ());

	/* the delete gesture on the flag, through the canvas */
	const uint32_t depth = session->undo_depth ();
	sf.reset ();
	editor_test::canvas_button (GDK_BUTTON_PRESS, w, Zedor2ezu::Keyboard::delete_but, Zedor2ezu::Keyboard::delete_mod, clock, 10);
	editor_test::canvas_button (GDK_BUTTON_RELEASE, w, Zedor2ezu::Keyboard::delete_but, Zedor2ezu::Keyboard::delete_mod, clock, 10);
	ASSERT_TRUE (program_fixture::wait_for ([m] { return m->sysexes ().empty (); }, 5000));
	EXPECT_TRUE (program_fixture::wait_for ([mrv] { return mrv->sys_exes ().empty (); }, 5000)) << "its flag goes with it";
	EXPECT_EQ (depth + 1, session->undo_depth ());
	EXPECT_EQ ("delete sysex", session->next_undo ());
	EXPECT_EQ (1u, m->notes ().size ()) << "the note stays";

	session->undo (1);
	ASSERT_TRUE (program_fixture::wait_for ([m] { return m->sysexes ().size () == 1; }, 5000));
	EXPECT_TRUE (program_fixture::wait_for ([mrv] { return mrv->sys_exes ().size () == 1; }, 5000)) << "undone, the flag is back";
}

/* While the track records, the notes played appear in the growing region
 * before the transport stops: open on the right while held, closed at
 * their note-off. */
TEST_F (MidiViewTest, RecordingShowsNotesBeforeStop)
{
	VELMOR::DummyBackend* dummy = nullptr;
	ASSERT_NO_FATAL_FAILURE (record_from_the_dummy (dummy));

	roll_recording_from_the_start ();
	ASSERT_TRUE (program_fixture::wait_for ([] { return session->transport_sample () > 10000; }, 10000));
	ASSERT_TRUE (program_fixture::wait_for ([this] { return !lane->rec_boxes ().empty (); }, 5000));

	MidiRegionView* rec = nullptr;
	for (RegionView* rv : lane->region_views ()) {
		if (rv->recording ()) {
			rec = dynamic_cast<MidiRegionView*> (rv);
		}
	}
	ASSERT_TRUE (rec) << "no growing region while recording";
	ASSERT_TRUE (rec->writing ());

	const uint8_t on[3] = { 0x90, 64, 100 };
	dummy->inject_midi (0, on, 3);
	ASSERT_TRUE (program_fixture::wait_for ([rec] { return rec->active_note (64) != nullptr; }, 10000));
	Note* held = rec->active_note (64);
	EXPECT_TRUE (held->canvas_note ()->visible ());
	EXPECT_DOUBLE_EQ (held->y0 (), lane->note_to_y (64) + 1);
	/* open: no right side, reaching the end of what is recorded */
	EXPECT_FALSE (held->outline_what () & VelmorCanvas::Rectangle::RIGHT);
	EXPECT_EQ (held->canvas_note ()->fill_color (), UIConfiguration::instance ().color ("recording note"));
	const double x1_then = held->x1 ();
	ASSERT_TRUE (program_fixture::wait_for ([held, x1_then] { return held->x1 () > x1_then; }, 10000)) << "the open note grows with the take";

	/* a note below the range widens it */
	const uint8_t low_on[3] = { 0x90, 30, 90 };
	dummy->inject_midi (0, low_on, 3);
	const uint8_t off[3] = { 0x80, 64, 0 };
	dummy->inject_midi (0, off, 3);
	ASSERT_TRUE (program_fixture::wait_for ([rec] { return rec->active_note (64) == nullptr && !rec->finished_live_notes ().empty (); }, 10000));
	EXPECT_TRUE (held->outline_what () == VelmorCanvas::Rectangle::ALL);
	EXPECT_LE (lane->lowest_visible_note (), 30);
	ASSERT_TRUE (rec->active_note (30));
	EXPECT_DOUBLE_EQ (rec->active_note (30)->y0 (), lane->note_to_y (30) + 1);
	EXPECT_DOUBLE_EQ (held->y0 (), lane->note_to_y (64) + 1);
	EXPECT_TRUE (session->transport_rolling ()) << "all of this before the stop";

	ASSERT_NO_FATAL_FAILURE (stop_recording ());
	/* the take's region shows the recorded notes */
	ASSERT_TRUE (program_fixture::wait_for ([this] {
		for (RegionView* rv : lane->region_views ()) {
			MidiRegionView* m = dynamic_cast<MidiRegionView*> (rv);
			if (m && !m->recording () && m->events ().size () == 2) {
				return true;
			}
		}
		return false;
	}, 10000));
}

/* Stacked, a take recorded over a region climbs to a band of its own above
 * it while it records, as soon as it reaches the region. */
TEST_F (MidiViewTest, StackedTakeGetsABandOfItsOwnWhileItRecords)
{
	std::shared_ptr<VELMOR::MidiRegion> below = add_region ({ { 0, Beats (0, 0), Beats (1, 0), 60, 100 } }, 0, Beats (16, 0));
	ASSERT_TRUE (below);
	row->set_layer_display (StreamView::Stacked);
	program_fixture::iterate_for (20);
	ASSERT_EQ (1u, lane->layers ());
	VELMOR::DummyBackend* dummy = nullptr;
	ASSERT_NO_FATAL_FAILURE (record_from_the_dummy (dummy));

	roll_recording_from_the_start ();
	MidiRegionView* rec = nullptr;
	EXPECT_TRUE (program_fixture::wait_for ([&] {
		for (RegionView* rv : lane->region_views ()) {
			if (rv->recording ()) {
				rec = dynamic_cast<MidiRegionView*> (rv);
			}
		}
		return rec && session->transport_sample () > 10000 && rec->region ()->length_samples () > 1000;
	}, 10000)) << "no growing region while recording";
	if (rec) {
		EXPECT_TRUE (program_fixture::wait_for ([&] { return lane->layers () == 2; }, 5000)) << lane->layers () << " layers";
		EXPECT_EQ (1u, rec->region ()->layer ());
		EXPECT_EQ (0u, below->layer ());
		MidiRegionView* bv = view_of (below);
		ASSERT_TRUE (bv);
		/* the take's band lies above the region's */
		EXPECT_LE (rec->get_canvas_group ()->position ().y + rec->height (), bv->get_canvas_group ()->position ().y + 1);
		EXPECT_DOUBLE_EQ (rec->height (), bv->height ());
	}
	ASSERT_NO_FATAL_FAILURE (stop_recording ());
	row->set_layer_display (StreamView::Overlaid);
	program_fixture::iterate_for (20);
}

/* Recorded over a stacked lane, the growing take keeps the bottom layer
 * until it reaches a region of the top layer; from there it has a band of
 * its own above every layer. */
TEST_F (MidiViewTest, RecordingOverAStackedLaneClimbsOnTopOfWhatItReaches)
{
	const samplepos_t sr = session->sample_rate ();
	std::shared_ptr<VELMOR::MidiRegion> below = add_region ({ { 0, Beats (0, 0), Beats (1, 0), 60, 100 } }, sr / 2, Beats (8, 0));
	ASSERT_TRUE (below);
	lane->set_layer_display (StreamView::Stacked);
	ASSERT_EQ (1u, lane->layers ());
	VELMOR::DummyBackend* dummy = nullptr;
	ASSERT_NO_FATAL_FAILURE (record_from_the_dummy (dummy));
	roll_recording_from_the_start ();
	auto take = [this] () -> std::shared_ptr<VELMOR::Region> {
		for (RegionView* rv : lane->region_views ()) {
			if (rv->recording ()) {
				return rv->region ();
			}
		}
		return std::shared_ptr<VELMOR::Region> ();
	};
	EXPECT_TRUE (program_fixture::wait_for ([&] { return take () && take ()->length_samples () > 0; }, 10000)) << "no growing region";
	if (take () && take ()->position_sample () + take ()->length_samples () < sr / 2) {
		EXPECT_EQ (0u, take ()->layer ()) << "short of the region, the take stays below";
		EXPECT_EQ (1u, lane->layers ());
	}
	EXPECT_TRUE (program_fixture::wait_for ([&] { return take () && take ()->position_sample () + take ()->length_samples () > sr / 2 + sr / 4; }, 10000));
	EXPECT_TRUE (program_fixture::wait_for ([&] { return lane->layers () == 2u; }, 5000)) << lane->layers ();
	ASSERT_TRUE (take ());
	EXPECT_EQ (1u, take ()->layer ()) << "the take's band is the new top one";
	ASSERT_NO_FATAL_FAILURE (stop_recording ());
	lane->set_layer_display (StreamView::Overlaid);
}

/* A loop recorded for two rounds: each pass grows a view of its own that
 * shows the notes played in it where they were played, and after the stop
 * the take's regions (one per pass, end to end in one file) hold the notes
 * at the same places. */
TEST_F (MidiViewTest, LoopRecordShowsEachPassItsOwnNotesWhereTheyWerePlayed)
{
	VELMOR::DummyBackend* dummy = nullptr;
	ASSERT_NO_FATAL_FAILURE (record_from_the_dummy (dummy));

	const samplepos_t sr = session->sample_rate ();
	const samplepos_t loop_start = sr / 2, loop_end = loop_start + 2 * sr;
	VELMOR::Location* loop = new VELMOR::Location (*session, timepos_t (loop_start), timepos_t (loop_end), "Loop", VELMOR::Location::IsAutoLoop);
	session->locations ()->add (loop, false);
	program_fixture::iterate_for (50);

	session->maybe_enable_record ();
	session->request_locate (loop_start, false, VELMOR::MustStop);
	ASSERT_TRUE (program_fixture::wait_for ([=] { return session->transport_sample () == loop_start; }, 5000));
	session->request_play_loop (true);
	if (!session->transport_rolling ()) {
		session->request_roll ();
	}
	auto rec_views = [this] () {
		std::vector<MidiRegionView*> v;
		for (RegionView* rv : lane->region_views ()) {
			if (rv->recording ()) {
				v.push_back (dynamic_cast<MidiRegionView*> (rv));
			}
		}
		return v;
	};
	/* a note played inside the pass, at least half a second before its end:
	 * where the transport was when it went in */
	auto play = [&] (uint8_t note, size_t pass) {
		EXPECT_TRUE (program_fixture::wait_for ([&] {
			const samplepos_t t = session->transport_sample ();
			return rec_views ().size () == pass && t > loop_start + sr / 4 && t < loop_end - sr;
		}, 10000)) << "pass " << pass << ": " << rec_views ().size () << " growing views, " << lane->rec_boxes ().size () << " boxes, at " << session->transport_sample () << " looping " << session->get_play_loop ();
		/* the pass under way: the one growing view that takes notes */
		MidiRegionView* rv = nullptr;
		for (MidiRegionView* v : rec_views ()) {
			if (v->writing ()) {
				EXPECT_FALSE (rv) << "one view writes at a time";
				rv = v;
			}
		}
		if (!rv) {
			ADD_FAILURE () << "no view writes in pass " << pass;
			return (samplepos_t) 0;
		}
		const samplepos_t at = session->transport_sample ();
		play_into (dummy, rv, note, "pass " + std::to_string (pass));
		return at;
	};
	const samplepos_t first_at = play (60, 1);
	const samplepos_t second_at = play (67, 2);
	ASSERT_FALSE (HasFailure ());
	EXPECT_TRUE (session->transport_rolling ()) << "both passes before the stop";

	const double spp = editor ()->samples_per_pixel ();
	/* a cycle or two may pass between the reading and the note */
	const double slack = 4096.0 / spp + 1;
	auto note_x = [&] (MidiView* v, int note) {
		for (auto const& e : v->events ()) {
			if (e.first->note () == note) {
				return v->midi_region ()->position_sample () / spp + e.second->x0 ();
			}
		}
		return -1.0;
	};
	/* each pass's view holds its own note alone */
	auto by_note = [] (std::vector<MidiRegionView*> const& views) {
		std::map<int, MidiRegionView*> m;
		for (MidiRegionView* v : views) {
			EXPECT_EQ (1u, v->events ().size ());
			for (auto const& e : v->events ()) {
				m[e.first->note ()] = v;
			}
		}
		return m;
	};
	std::map<int, MidiRegionView*> live = by_note (rec_views ());
	ASSERT_EQ (2u, rec_views ().size ());
	ASSERT_EQ (2u, live.size ());
	ASSERT_TRUE (live.count (60) && live.count (67));
	EXPECT_NEAR (first_at / spp, note_x (live[60], 60), slack);
	EXPECT_NEAR (second_at / spp, note_x (live[67], 67), slack);
	EXPECT_TRUE (live[67]->events ().begin ()->second->item ()->visible ()) << "the second pass's note is drawn";
	/* the second pass's view grows past its note, and no further than the loop */
	auto end_of = [] (MidiRegionView* v) { return v->midi_region ()->position_sample () + v->midi_region ()->length_samples (); };
	EXPECT_TRUE (program_fixture::wait_for ([&] { return end_of (live[67]) > second_at; }, 5000)) << end_of (live[67]) << " for a note at " << second_at;
	EXPECT_LE (end_of (live[67]), loop_end);

	session->request_play_loop (false);
	ASSERT_NO_FATAL_FAILURE (stop_recording ());

	/* the take: a region per pass, both from the loop's start */
	std::vector<MidiRegionView*> takes;
	ASSERT_TRUE (program_fixture::wait_for ([&] {
		takes.clear ();
		for (RegionView* rv : lane->region_views ()) {
			MidiRegionView* m = dynamic_cast<MidiRegionView*> (rv);
			if (m && !m->recording ()) {
				takes.push_back (m);
			}
		}
		return takes.size () == 2 && takes[0]->events ().size () == 1 && takes[1]->events ().size () == 1;
	}, 10000));
	std::map<int, MidiRegionView*> taken = by_note (takes);
	ASSERT_TRUE (taken.count (60) && taken.count (67));
	EXPECT_EQ (loop_start, taken[60]->midi_region ()->position_sample ());
	EXPECT_EQ (loop_start, taken[67]->midi_region ()->position_sample ());
	EXPECT_EQ (taken[60]->midi_region ()->midi_source (0), taken[67]->midi_region ()->midi_source (0)) << "one file for the loop's passes";
	EXPECT_LT (taken[60]->midi_region ()->start (), taken[67]->midi_region ()->start ()) << "the passes end to end in it";
	EXPECT_NEAR (first_at / spp, note_x (taken[60], 60), slack);
	EXPECT_NEAR (second_at / spp, note_x (taken[67], 67), slack);

	session->locations ()->remove (loop);
}

/* Recording stopped and started again while the transport rolls: the
 * second capture writes a file of its own, and its growing view shows the
 * notes played in it where they were played. */
TEST_F (MidiViewTest, RecordingEngagedAgainWhileRollingShowsItsNotesInANewView)
{
	VELMOR::DummyBackend* dummy = nullptr;
	ASSERT_NO_FATAL_FAILURE (record_from_the_dummy (dummy));
	const samplepos_t sr = session->sample_rate ();

	roll_recording_from_the_start ();
	auto writing_view = [this] () -> MidiRegionView* {
		for (RegionView* rv : lane->region_views ()) {
			MidiRegionView* m = dynamic_cast<MidiRegionView*> (rv);
			if (m && m->recording () && m->writing ()) {
				return m;
			}
		}
		return nullptr;
	};
	auto play = [&] (uint8_t note) {
		MidiRegionView* rv = nullptr;
		EXPECT_TRUE (program_fixture::wait_for ([&] { return (rv = writing_view ()) != nullptr; }, 10000)) << int (note);
		if (!rv) {
			return (samplepos_t) -1;
		}
		const samplepos_t at = session->transport_sample ();
		play_into (dummy, rv, note, std::to_string (int (note)));
		return at;
	};
	ASSERT_TRUE (program_fixture::wait_for ([=] { return session->transport_sample () > sr / 4; }, 10000));
	const samplepos_t first_at = play (60);
	/* out, and in again a little later */
	session->disable_record (false);
	ASSERT_TRUE (program_fixture::wait_for ([] { return session->record_status () != VELMOR::Session::Recording; }, 5000));
	ASSERT_TRUE (program_fixture::wait_for ([&] { return !track->disk_writer ()->capture_unfinished (); }, 10000));
	const samplepos_t out_at = session->transport_sample ();
	ASSERT_TRUE (program_fixture::wait_for ([=] { return session->transport_sample () > out_at + sr / 4; }, 10000));
	session->maybe_enable_record ();
	ASSERT_TRUE (program_fixture::wait_for ([] { return session->record_status () == VELMOR::Session::Recording; }, 5000));
	ASSERT_TRUE (program_fixture::wait_for ([&] { return track->current_capture_start () > out_at; }, 10000));
	const samplepos_t second_at = play (67);
	ASSERT_FALSE (HasFailure ());

	const double spp = editor ()->samples_per_pixel ();
	const double slack = 4096.0 / spp + 1;
	MidiRegionView* live = writing_view ();
	ASSERT_TRUE (live);
	ASSERT_EQ (1u, live->events ().size ()) << "the second capture's view shows its own note";
	EXPECT_EQ (67, live->events ().begin ()->first->note ());
	/* set up before the engine began the capture, the view goes where it began */
	/* (in musical time: to the nearest tick, 12.5 samples at 120 bpm and 48 kHz) */
	const samplecnt_t half_tick = Temporal::timecnt_t (Temporal::Beats (0, 1), Temporal::timepos_t (track->current_capture_start ())).samples () / 2 + 1;
	EXPECT_TRUE (program_fixture::wait_for ([&] { return std::llabs (live->midi_region ()->position_sample () - track->current_capture_start ()) <= half_tick; }, 5000))
	        << live->midi_region ()->position_sample () << " for a capture from " << track->current_capture_start ();
	EXPECT_NEAR (second_at / spp, live->midi_region ()->position_sample () / spp + live->events ().begin ()->second->x0 (), slack);

	ASSERT_NO_FATAL_FAILURE (stop_recording ());
	/* two takes, each with its note where it was played */
	std::map<int, MidiRegionView*> taken;
	ASSERT_TRUE (program_fixture::wait_for ([&] {
		taken.clear ();
		for (RegionView* rv : lane->region_views ()) {
			MidiRegionView* m = dynamic_cast<MidiRegionView*> (rv);
			if (m && !m->recording () && m->events ().size () == 1) {
				taken[m->events ().begin ()->first->note ()] = m;
			}
		}
		return taken.count (60) && taken.count (67);
	}, 10000));
	EXPECT_NE (taken[60]->midi_region ()->midi_source (0), taken[67]->midi_region ()->midi_source (0)) << "a file for each capture";
	for (auto const& c : { std::make_pair (60, first_at), std::make_pair (67, second_at) }) {
		MidiRegionView* m = taken[c.first];
		EXPECT_NEAR (c.second / spp, m->midi_region ()->position_sample () / spp + m->events ().begin ()->second->x0 (), slack) << c.first;
	}
}

/* A paste into the lane goes into the region at or last before the paste
 * position, only while that region reaches it (its end included). */
TEST_F (MidiViewTest, PasteGoesIntoTheRegionUnderThePosition)
{
	const samplecnt_t sr = session->sample_rate ();
	std::shared_ptr<VELMOR::MidiRegion> a = add_region ({ { 0, Beats (0, 0), Beats (1, 0), 60, 100 } }, sr, Beats (4, 0));
	std::shared_ptr<VELMOR::MidiRegion> b = add_region ({ { 0, Beats (0, 0), Beats (1, 0), 62, 100 } }, 10 * sr, Beats (4, 0));
	Selection clipboard (editor (), false);
	MidiCutBuffer* cb = new MidiCutBuffer;
	{
		MidiCutBuffer::Notes n;
		n.insert (std::make_shared<Noktal::Note<Beats>> (0, Beats (0, 0), Beats (0, 480), 67, 80));
		cb->set (n);
	}
	clipboard.add (cb);

	struct Case {
		const char* what;
		timepos_t at;
		bool pasted;
		std::shared_ptr<VELMOR::MidiRegion> into;
	};
	const Case cases[] = {
		{ "before the first region", timepos_t (sr / 2), false, nullptr },
		{ "between the regions", a->end_position () + timepos_t (sr), false, nullptr },
		{ "at the first region's end", a->end_position (), true, a },
		{ "inside the second region", timepos_t (11 * sr), true, b },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		const size_t na = a->model ()->notes ().size ();
		const size_t nb = b->model ()->notes ().size ();
		PasteContext ctx (0, 1, ItemCounts (), false);
		EXPECT_EQ (lane->paste (c.at, clipboard, ctx), c.pasted);
		EXPECT_EQ (a->model ()->notes ().size (), na + (c.into == a ? 1 : 0));
		EXPECT_EQ (b->model ()->notes ().size (), nb + (c.into == b ? 1 : 0));
		EXPECT_EQ (ctx.midi_index, c.pasted ? 1u : 0u);
	}
}

/* The wheel over a region view: not its business while the region is not
 * selected; over selected notes it changes their velocities and leaves the
 * note range alone. A region view shows every channel. */
TEST_F (MidiViewTest, WheelOverTheRegionChangesVelocitiesOfSelectedNotes)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (0, 0), Beats (1, 0), 60, 100 }, { 3, Beats (1, 0), Beats (1, 0), 64, 50 } }, 0, Beats (4, 0));
	MidiRegionView* mrv = view_of (r);
	ASSERT_TRUE (mrv);
	const bool sound = UIConfiguration::instance ().get_sound_midi_notes ();
	UIConfiguration::instance ().set_sound_midi_notes (false);
	row->set_note_range (40, 80);
	GdkEvent ev = {};
	ev.scroll.type = GDK_SCROLL;
	ev.scroll.direction = GDK_SCROLL_UP;
	editor ()->get_selection ().clear ();
	EXPECT_FALSE (mrv->scroll (&ev.scroll));

	mrv->select_self (false);
	ASSERT_TRUE (mrv->selected ());
	NoteBase* n64 = nullptr;
	for (auto const& e : mrv->events ()) {
		if (e.first->note () == 64) {
			n64 = e.second;
		}
	}
	ASSERT_TRUE (n64);
	mrv->add_to_selection (n64);
	const int lo = lane->lowest_visible_note ();
	ASSERT_TRUE (UIConfiguration::instance ().get_scroll_velocity_editing ());
	EXPECT_TRUE (mrv->scroll (&ev.scroll));
	EXPECT_EQ (lane->lowest_visible_note (), lo);
	std::shared_ptr<MidiModel> m = r->model ();
	int v60 = -1, v64 = -1;
	for (MidiModel::NotePtr const& n : m->notes ()) {
		(n->note () == 60 ? v60 : v64) = n->velocity ();
	}
	EXPECT_EQ (v60, 100) << "an unselected note keeps its velocity";
	EXPECT_GT (v64, 50);

	/* the timeline view has no visible channel of its own */
	int emitted = 0;
	ZELT::ScopedConnection c;
	mrv->VisibleChannelChanged.connect_same_thread (c, [&emitted] () { ++emitted; });
	mrv->set_visible_channel (3, false);
	EXPECT_EQ (mrv->visible_channel (), -1);
	EXPECT_EQ (emitted, 0);
	mrv->clear_note_selection_and_report ();
	editor ()->get_selection ().clear ();
	UIConfiguration::instance ().set_sound_midi_notes (sound);
}

/* The scale menu of a lane writes the track's key-enforcement policy: the
 * checks flip their own bit, the forcing choices exclude each other. */
TEST_F (MidiViewTest, KeyEnforcementMenuSetsThePolicy)
{
	track->set_key_enforcement_policy (VELMOR::ForceNextLower);
	std::unique_ptr<Gtk::Menu> menu (lane->build_key_enforcement_menu ());
	std::vector<Gtk::CheckMenuItem*> items;
	for (Gtk::Widget* w : menu->get_children ()) {
		items.push_back (dynamic_cast<Gtk::CheckMenuItem*> (w));
	}
	ASSERT_EQ (items.size (), 7u);
	EXPECT_TRUE (items[4]->get_active ()) << "next lower is in force";
	struct Step {
		int item;
		int policy;
	};
	const Step steps[] = {
		{ 6, VELMOR::ForceNearest },                                   /* nearest replaces next lower */
		{ 0, VELMOR::ForceNearest | VELMOR::ShowScaleInBackground }, /* a check adds its bit */
		{ 3, VELMOR::ShowScaleInBackground },                         /* no scale-based editing clears the three */
		{ 0, 0 },                                                      /* and the check takes its bit back */
		{ 5, VELMOR::ForceNextHigher },
	};
	for (Step const& st : steps) {
		SCOPED_TRACE (st.item);
		if (items[st.item]->get_active () && dynamic_cast<Gtk::RadioMenuItem*> (items[st.item]) == nullptr) {
			items[st.item]->set_active (false);
		} else {
			items[st.item]->set_active (true);
		}
		EXPECT_EQ ((int) track->key_enforcement_policy (), st.policy);
	}
	track->set_key_enforcement_policy (VELMOR::NoKeyEnforcement);
}

/* Dragging a MIDI region with the copy modifier copies it, notes and all,
 * as one undo step. */
TEST_F (MidiViewTest, CopyDragOfAMidiRegion)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (0, 0), Beats (1, 0), 60, 100 }, { 0, Beats (1, 0), Beats (1, 0), 67, 90 } }, 48000, Beats (4, 0));
	MidiRegionView* mrv = view_of (r);
	ASSERT_TRUE (mrv);
	editor ()->set_mouse_mode (Editing::MouseObject);
	program_fixture::iterate_for (50);
	const int depth = session->undo_depth ();
	const samplecnt_t spp = editor ()->samples_per_pixel ();
	guint32 t = 1000;
	auto send = [] (GdkEvent& ev) { editor ()->get_canvas ()->handle_event (&ev); };
	const guint copy = Zedor2ezu::Keyboard::CopyModifier;
	const VelmorCanvas::Duple from = mrv->get_canvas_group ()->item_to_window (VelmorCanvas::Duple (mrv->width () * 0.5, mrv->height () * 0.4));
	GdkEvent ev = {};
	ev.button.type = GDK_BUTTON_PRESS;
	ev.button.time = (t += 500);
	ev.button.x = from.x;
	ev.button.y = from.y;
	ev.button.button = 1;
	ev.button.state = copy;
	send (ev);
	for (int i = 1; i <= 8; ++i) {
		GdkEvent m = {};
		m.motion.type = GDK_MOTION_NOTIFY;
		m.motion.time = (t += 10);
		m.motion.x = from.x + 10 * i;
		m.motion.y = from.y;
		m.motion.state = copy | GDK_BUTTON1_MASK;
		send (m);
	}
	GdkEvent rel = {};
	rel.button.type = GDK_BUTTON_RELEASE;
	rel.button.time = (t += 10);
	rel.button.x = from.x + 80;
	rel.button.y = from.y;
	rel.button.button = 1;
	rel.button.state = copy | GDK_BUTTON1_MASK;
	send (rel);
	ASSERT_TRUE (program_fixture::wait_for ([] { return track->playlist ()->region_list ().size () == 2; }, 5000));
	EXPECT_EQ (r->position_sample (), 48000) << "the original stays";
	std::shared_ptr<VELMOR::MidiRegion> c;
	for (std::shared_ptr<VELMOR::Region> const& x : track->playlist ()->region_list ()) {
		if (x != r) {
			c = std::dynamic_pointer_cast<VELMOR::MidiRegion> (x);
		}
	}
	ASSERT_TRUE (c);
	EXPECT_NEAR ((double) c->position_sample (), 48000.0 + 80 * spp, 2.0 * spp);
	ASSERT_TRUE (c->model ());
	EXPECT_EQ (c->model ()->notes ().size (), 2u);
	MidiRegionView* cv = nullptr;
	ASSERT_TRUE (program_fixture::wait_for ([&] { return (cv = view_of (c)) != nullptr; }, 5000));
	EXPECT_EQ (cv->events ().size (), 2u);
	EXPECT_EQ (session->undo_depth (), depth + 1);
	editor ()->undo ();
	EXPECT_TRUE (program_fixture::wait_for ([] { return track->playlist ()->region_list ().size () == 1; }, 5000));
}

/* ---- the note axis */

TEST_F (MidiViewTest, ApplyNoteRangeRules)
{
	/* a lane low enough for twelve rows within the largest note height */
	row->set_height (170);
	program_fixture::iterate_for (20);
	ASSERT_LT (lane->contents_height () / 11, UIConfiguration::instance ().get_max_note_height ());
	struct Case {
		int lo, hi;      /* asked for */
		int elo, ehi;    /* shown */
	};
	const Case cases[] = {
		{ 60, 60, 54, 65 }, { 0, 5, 0, 11 }, { 125, 127, 116, 127 }, { 127, 0, 58, 69 }, { 20, 100, 20, 100 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.lo);
		lane->apply_note_range (c.lo, c.hi, true);
		EXPECT_EQ (lane->lowest_visible_note (), c.elo);
		EXPECT_EQ (lane->highest_visible_note (), c.ehi);
		/* the adjustment mirrors the range */
		EXPECT_EQ (lane->note_range_adjustment ().get_value (), c.elo);
		EXPECT_EQ (lane->note_range_adjustment ().get_page_size (), c.ehi - c.elo);
	}
	int emitted = 0;
	sigc::connection c = lane->VisibleRangeChanged.connect ([&emitted] () { ++emitted; });
	EXPECT_FALSE (lane->apply_note_range (20, 100, true));
	EXPECT_EQ (emitted, 0);
	EXPECT_TRUE (lane->apply_note_range (21, 100, true));
	EXPECT_EQ (emitted, 1);
	c.disconnect ();

	/* on a tall lane rows are never taller than the largest note height:
	 * the range widens, upward first */
	row->set_height (600);
	program_fixture::iterate_for (20);
	const int max_h = (int) (UIConfiguration::instance ().get_max_note_height () * UIConfiguration::instance ().get_ui_scale ());
	lane->apply_note_range (60, 60, true);
	const int lo = lane->lowest_visible_note ();
	const int hi = lane->highest_visible_note ();
	EXPECT_LE (lane->contents_height () / (hi - lo), max_h);
	EXPECT_GT (lane->contents_height () / (hi - lo - 1), max_h);
	EXPECT_TRUE (hi - 65 == 54 - lo || hi - 65 == 54 - lo + 1) << lo << " " << hi;
}

TEST_F (MidiViewTest, RangeStyleFollowsData)
{
	row->set_height (170);
	program_fixture::iterate_for (20);
	lane->update_data_note_range (60, 64);
	lane->apply_note_range (0, 127, true);
	EXPECT_EQ (lane->visible_range_style (), MidiViewBackground::FullNoteRange);
	lane->apply_note_range (56, 67, true);
	EXPECT_EQ (lane->visible_range_style (), MidiViewBackground::DataNoteRange);
	lane->apply_note_range (30, 90, true);
	EXPECT_EQ (lane->visible_range_style (), MidiViewBackground::CustomNoteRange);
	lane->update_data_note_range (30, 90);
	lane->apply_note_range (30, 91, true);
	lane->apply_note_range (30, 90, true);
	EXPECT_EQ (lane->visible_range_style (), MidiViewBackground::DataNoteRange) << (int) lane->lowest_visible_note () << " " << (int) lane->highest_visible_note () << " " << (int) lane->data_lowest_note () << " " << (int) lane->data_highest_note ();
}

/* A region added while a file is being inserted shows the range of the
 * imported notes; any other new region leaves a chosen range alone. */
TEST_F (MidiViewTest, InsertedFileShowsItsOwnNoteRange)
{
	lane->update_data_note_range (60, 64);
	lane->apply_note_range (70, 110, true);
	ASSERT_EQ (MidiViewBackground::CustomNoteRange, lane->visible_range_style ());
	add_region ({ { 0, Beats (0, 0), Beats (1, 0), 62, 100 } }, 0, Beats (4, 0));
	EXPECT_EQ (MidiViewBackground::CustomNoteRange, lane->visible_range_style ());
	EXPECT_EQ (70, lane->lowest_visible_note ());

	session->begin_reversible_command (VELMOR::Operations::insert_file);
	add_region ({ { 0, Beats (0, 0), Beats (1, 0), 20, 100 }, { 0, Beats (1, 0), Beats (1, 0), 100, 100 } }, 480000, Beats (4, 0));
	session->commit_reversible_command ();
	EXPECT_EQ (MidiViewBackground::DataNoteRange, lane->visible_range_style ()) << (int) lane->lowest_visible_note () << " " << (int) lane->highest_visible_note ();
	EXPECT_EQ (20, lane->lowest_visible_note ());
	EXPECT_EQ (100, lane->highest_visible_note ());
}

TEST_F (MidiViewTest, RowGeometryRoundTrips)
{
	lane->apply_note_range (40, 90, true);
	const int h = lane->contents_height ();
	ASSERT_GT (h, 128);
	const double nh = lane->note_height ();
	const int n = 90 - 40 + 1;
	/* whole pixels whenever that stays within a quarter row of the height */
	const double raw = (double) h / n;
	if (std::fabs (std::round (raw) * n - h) < raw / 4) {
		EXPECT_EQ (nh, std::round (raw));
	} else {
		EXPECT_EQ (nh, raw);
	}
	for (int note = 40; note <= 90; ++note) {
		SCOPED_TRACE (note);
		const int top = lane->note_to_y (note);
		EXPECT_EQ (top, (int) (nh * (90 - note)));
		EXPECT_EQ (lane->y_to_note (top), note);
	}
	EXPECT_EQ (lane->y_to_note (-50), 90);
	EXPECT_EQ (lane->y_to_note (100000), 40);
}

TEST_F (MidiViewTest, NoteLinesAreKeyboardRows)
{
	lane->apply_note_range (48, 71, true);
	std::vector<int> numbers;
	std::vector<double> tops, heights;
	lane->get_note_positions (numbers, tops, heights);
	/* 24 rows, E and B with one outline each */
	ASSERT_EQ (numbers.size (), 24u + 4u);
	UIConfiguration& ui (UIConfiguration::instance ());
	const uint32_t black = ui.color_mod ("piano roll black", "piano roll black");
	const uint32_t white = ui.color_mod ("piano roll white", "piano roll white");
	std::vector<VelmorCanvas::RectSet::ResetRect> const& rects = lane->note_lines ()->rects ();
	EXPECT_EQ (numbers.front (), 71); /* B: its outline first */
	EXPECT_EQ (heights.front (), 1.0);
	for (VelmorCanvas::RectSet::ResetRect const& r : rects) {
		if (r.rect.height () == 1.0 && (r.index % 12 == 4 || r.index % 12 == 11) && lane->note_height () > 1) {
			continue;
		}
		const int pc = r.index % 12;
		const bool is_black = pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
		EXPECT_EQ (r.color, is_black ? black : white) << r.index;
		EXPECT_EQ (r.rect.y0, lane->note_to_y (r.index));
	}
}

/* The option of the note colours recolours the notes shown at once. */
TEST_F (MidiViewTest, NoteColourOptionRecoloursTheNotes)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 5, Beats (0, 0), Beats (1, 0), 60, 100 } }, 0, Beats (2, 0));
	MidiRegionView* mrv = view_of (r);
	ASSERT_TRUE (mrv);
	UIConfiguration& ui (UIConfiguration::instance ());
	const VELMOR::ColorMode was = ui.get_default_midi_note_color_mode ();
	const uint32_t track_color = track->presentation_info ().color ();
	for (VELMOR::ColorMode m : { VELMOR::ChannelColors, VELMOR::MeterColors, VELMOR::PitchColors, VELMOR::TrackColor }) {
		SCOPED_TRACE ((int) m);
		ui.set_default_midi_note_color_mode (m);
		EXPECT_EQ (lane->color_mode (), m);
		Note* n = dynamic_cast<Note*> (mrv->events ().begin ()->second);
		ASSERT_TRUE (n);
		EXPECT_EQ (n->canvas_note ()->fill_color (), NoteBase::base_color (60, 100, m, track_color, 5, false));
	}
	ui.set_default_midi_note_color_mode (was);
}

/* A MIDI track going away takes its row, lane, keyboard and region views
 * with it, the keyboard highlighting a key and a region view holding
 * selected notes. */
TEST_F (MidiViewTest, RemovingAMidiTrackTakesItsRow)
{
	VELMOR::MidiTrackList mt = session->new_midi_track (VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), true,
	                                                    std::shared_ptr<VELMOR::PluginInfo> (), nullptr, nullptr, 1, "Gone", VELMOR::PresentationInfo::max_order);
	ASSERT_EQ (mt.size (), 1u);
	std::shared_ptr<VELMOR::MidiTrack> t = mt.front ();
	ASSERT_TRUE (program_fixture::wait_for ([] { return midi_row_of ("Gone") != nullptr; }, 5000));
	MidiTimeAxisView* gone = midi_row_of ("Gone");
	std::shared_ptr<VELMOR::MidiSource> src = session->create_midi_source_for_session ("gone");
	std::shared_ptr<MidiModel> m (new MidiModel ());
	src->set_model (m);
	{
		auto lm = m->write_lock ();
		m->add_note_unlocked (MidiModel::NotePtr (new Noktal::Note<Beats> (0, Beats (0, 0), Beats (1, 0), 60, 100)));
	}
	ZELT::PropertyList plist;
	plist.add (VELMOR::Properties::name, std::string ("gone"));
	plist.add (VELMOR::Properties::start, timepos_t (Beats ()));
	plist.add (VELMOR::Properties::length, timecnt_t (Beats (2, 0), timepos_t (Beats ())));
	std::shared_ptr<VELMOR::Region> r = VELMOR::RegionFactory::create (std::static_pointer_cast<VELMOR::Source> (src), plist, true);
	t->playlist ()->add_region (r, timepos_t (0));
	ASSERT_TRUE (program_fixture::wait_for ([gone] { return gone->midi_view () && !gone->midi_view ()->region_views ().empty (); }, 5000));
	MidiRegionView* v = dynamic_cast<MidiRegionView*> (gone->midi_view ()->region_views ().front ());
	ASSERT_TRUE (v);
	ASSERT_EQ (v->events ().size (), 1u);
	v->add_to_selection (v->events ().begin ()->second);
	gone->set_note_highlight (60);
	r.reset ();
	session->remove_route (t);
	t.reset ();
	EXPECT_TRUE (program_fixture::wait_for ([] { return midi_row_of ("Gone") == nullptr; }, 5000));
	/* the suite's own row goes on */
	EXPECT_TRUE (midi_row_of ("Keys"));
}

/* ---- note colours */

TEST (NoteColors, OpacityAndModes)
{
	/* velocities below 8 share the lowest opacity */
	const uint32_t sel = NoteBase::selected_outline ();
	const uint32_t a0 = NoteBase::base_color (60, 0, VELMOR::TrackColor, 0x204060ff, 0, false) & 0xff;
	const uint32_t a7 = NoteBase::base_color (60, 7, VELMOR::TrackColor, 0x204060ff, 0, false) & 0xff;
	const uint32_t a8 = NoteBase::base_color (60, 8, VELMOR::TrackColor, 0x204060ff, 0, false) & 0xff;
	EXPECT_EQ (a0, a7);
	EXPECT_EQ (a0, (uint32_t) std::nearbyint ((15 + (sel & 0xff)) / 2.0));
	EXPECT_EQ (a8, (uint32_t) std::nearbyint ((16 + (sel & 0xff)) / 2.0));
	/* channel colours mix the channel's colour with the selection colour */
	const uint32_t c3 = NoteBase::base_color (60, 100, VELMOR::ChannelColors, 0, 3, false);
	EXPECT_EQ (c3 >> 24, (uint32_t) std::nearbyint (((NoteBase::midi_channel_colors[3] >> 24) + (sel >> 24)) / 2.0));
	/* pitch colours by pitch class */
	EXPECT_EQ (NoteBase::base_color (61, 100, VELMOR::PitchColors, 0, 0, false), NoteBase::pitch_colors[1]);
	EXPECT_EQ (NoteBase::base_color (73, 100, VELMOR::PitchColors, 0, 0, false), NoteBase::pitch_colors[1]);
	/* the outline is the fill at half strength, half-way to opaque */
	EXPECT_EQ (NoteBase::calculate_outline (0x80402000), 0x40201080u);
	EXPECT_EQ (NoteBase::calculate_outline (0xff0000ff), 0x800000ffu);
}

TEST (NoteColors, PitchColorsRoundTrip)
{
	const std::vector<uint32_t> saved = NoteBase::pitch_colors;
	NoteBase::pitch_colors = { 0x11223344, 0xffffffff, 7 };
	const std::string s = NoteBase::pitch_colors_to_string ();
	EXPECT_EQ (s.back (), ':');
	NoteBase::pitch_colors.clear ();
	NoteBase::pitch_colors_from_string (s);
	EXPECT_EQ (NoteBase::pitch_colors, (std::vector<uint32_t> { 0x11223344, 0xffffffff, 7 }));
	NoteBase::pitch_colors = saved;
}

/* ---- the note view's dialogs */

namespace {

/* Answers the first shown dialog of type D (after `act` ran on it) from the
 * main loop, while the code under test runs it modally. */
template <typename D>
void
answer_next (std::function<void (D&)> act, int response)
{
	Glib::signal_timeout ().connect ([act, response] () {
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			D* d = dynamic_cast<D*> (w);
			if (d && d->is_visible ()) {
				act (*d);
				d->response (response);
				return false;
			}
		}
		return true;
	}, 20);
}

std::string
patch_names ()
{
	return R"(<?xml version="1.0" encoding="UTF-8"?>
<MIDINameDocument>
  <MasterDeviceNames>
    <Manufacturer>Testers</Manufacturer>
    <Model>Dialog Synth</Model>
    <CustomDeviceMode Name="Multi">
      <ChannelNameSetAssignments>
        <ChannelNameSetAssign Channel="1" NameSet="Synth"/>
        <ChannelNameSetAssign Channel="2" NameSet="Other"/>
      </ChannelNameSetAssignments>
    </CustomDeviceMode>
    <ChannelNameSet Name="Synth">
      <AvailableForChannels><AvailableChannel Channel="1" Available="true"/></AvailableForChannels>
      <PatchBank Name="Pads"><MIDICommands><ControlChange Control="0" Value="0"/><ControlChange Control="32" Value="1"/></MIDICommands>
        <PatchNameList><Patch Number="1" Name="Glass_Pad" ProgramChange="0"/><Patch Number="2" Name="Warm Pad" ProgramChange="1"/></PatchNameList>
      </PatchBank>
      <PatchBank Name="Leads"><MIDICommands><ControlChange Control="0" Value="1"/><ControlChange Control="32" Value="2"/></MIDICommands>
        <PatchNameList><Patch Number="1" Name="Saw Lead" ProgramChange="4"/></PatchNameList>
      </PatchBank>
    </ChannelNameSet>
    <ChannelNameSet Name="Other">
      <AvailableForChannels><AvailableChannel Channel="2" Available="true"/></AvailableForChannels>
      <PatchBank Name="Kits"><MIDICommands><ControlChange Control="0" Value="3"/><ControlChange Control="32" Value="0"/></MIDICommands>
        <PatchNameList><Patch Number="1" Name="Tight Kit" ProgramChange="0"/></PatchNameList>
      </PatchBank>
    </ChannelNameSet>
  </MasterDeviceNames>
</MIDINameDocument>
)";
}

} // namespace

/* The patch change dialog: numbers from the patch change, the bank and patch
 * lists of the channel kept in step with them, and the buttons its callers
 * ask for. */
TEST_F (MidiViewTest, PatchChangeDialogKeepsNamesAndNumbersInStep)
{
	const std::string file = Glib::build_filename (tmpdir, "dialog-synth.midnam");
	Glib::file_set_contents (file, patch_names ());
	ASSERT_TRUE (MIDI::Name::MidiPatchManager::instance ().load_midnam_file (file));
	VELMOR::InstrumentInfo info;
	info.set_external_instrument ("Dialog Synth", "Multi");

	/* channel 1, program 1, bank 1: the lists open on "Pads" and "Glass Pad" */
	PatchChangeDialog d (session, Noktal::PatchChange<Beats> (Beats (), 0, 0, 1), info, Gtk::StockID (Gtk::Stock::ADD), false, true);
	EXPECT_FALSE (d.has_time_row ());
	EXPECT_EQ (1, d.channel_spin ().get_value_as_int ());
	EXPECT_EQ (1, d.program_spin ().get_value_as_int ());
	EXPECT_EQ (0, d.bank_msb_spin ().get_value_as_int ());
	EXPECT_EQ (1, d.bank_lsb_spin ().get_value_as_int ());
	EXPECT_EQ ("Pads", d.bank_combo ().get_active_text ());
	EXPECT_EQ ("Glass Pad", d.patch_combo ().get_active_text ()) << "underscores shown as spaces";

	struct Step {
		const char* what;
		std::function<void ()> act;
		const char* bank;
		const char* patch;
		int program, msb, lsb;
	};
	const Step steps[] = {
		{ "a program of the bank", [&] { d.program_spin ().set_value (2); }, "Pads", "Warm Pad", 2, 0, 1 },
		{ "a bank by name: its numbers", [&] { d.bank_combo ().set_active_text ("Leads"); }, "Leads", "", 2, 1, 2 },
		{ "a patch by name: program and bank from it", [&] { d.patch_combo ().set_active_text ("Saw Lead"); }, "Leads", "Saw Lead", 5, 1, 2 },
		{ "a bank nobody carries", [&] { d.bank_msb_spin ().set_value (77); }, "", "", 5, 77, 2 },
		{ "another channel's names", [&] { d.bank_msb_spin ().set_value (3); d.bank_lsb_spin ().set_value (0); d.program_spin ().set_value (1); d.channel_spin ().set_value (2); }, "Kits", "Tight Kit", 1, 3, 0 },
	};
	for (Step const& st : steps) {
		SCOPED_TRACE (st.what);
		st.act ();
		EXPECT_EQ (st.bank, d.bank_combo ().get_active_text ());
		EXPECT_EQ (st.patch, d.patch_combo ().get_active_text ());
		EXPECT_EQ (st.program, d.program_spin ().get_value_as_int ());
		EXPECT_EQ (st.msb, d.bank_msb_spin ().get_value_as_int ());
		EXPECT_EQ (st.lsb, d.bank_lsb_spin ().get_value_as_int ());
	}
	const Noktal::PatchChange<Beats> p = d.patch ();
	EXPECT_EQ (1, p.channel ());
	EXPECT_EQ (0, p.program ());
	EXPECT_EQ (3 * 128, p.bank ());
	EXPECT_EQ (Beats (), p.time ());

	/* the buttons: Cancel when modal, the accept button, Delete when allowed */
	struct Buttons {
		bool allow_delete, modal;
	};
	for (Buttons const& b : { Buttons { false, true }, Buttons { true, true }, Buttons { true, false } }) {
		PatchChangeDialog bd (session, Noktal::PatchChange<Beats> (), info, Gtk::StockID (Gtk::Stock::APPLY), b.allow_delete, b.modal);
		EXPECT_EQ (b.modal, bd.get_widget_for_response (Gtk::RESPONSE_CANCEL) != nullptr);
		EXPECT_TRUE (bd.get_widget_for_response (Gtk::RESPONSE_ACCEPT) != nullptr);
		EXPECT_EQ (b.allow_delete, bd.get_widget_for_response (Gtk::RESPONSE_REJECT) != nullptr);
	}
	MIDI::Name::MidiPatchManager::instance ().clear ();
}

/* The channel and velocity dialogs give every selected note the chosen
 * value as one undo step; Cancel changes nothing. A region's "Insert Patch
 * Change" puts the dialog's patch at the edit point, numbers typed into
 * its fields too. */
TEST_F (MidiViewTest, ChannelVelocityAndPatchDialogsEditTheRegion)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (0, 0), Beats (1, 0), 60, 100 }, { 0, Beats (1, 0), Beats (1, 0), 64, 80 },
	                                                      { 0, Beats (2, 0), Beats (1, 0), 67, 70 } },
	                                                    0, Beats (4, 0));
	MidiRegionView* mrv = view_of (r);
	ASSERT_TRUE (mrv);
	std::map<int, NoteBase*> items = items_by_pitch (mrv);
	mrv->clear_note_selection_and_report ();
	mrv->add_to_selection (items[60]);
	mrv->add_to_selection (items[64]);
	const uint32_t depth = session->undo_depth ();
	auto notes = [&r] {
		std::map<int, std::pair<int, int>> m;
		auto lm = r->model ()->read_lock ();
		for (auto const& n : r->model ()->notes ()) {
			m[n->note ()] = std::make_pair ((int) n->channel (), (int) n->velocity ());
		}
		return m;
	};

	/* the velocity dialog starts from the first note's, Enter answers OK */
	uint8_t shown = 0;
	answer_next<MidiVelocityDialog> ([&shown] (MidiVelocityDialog& d) { shown = d.velocity (); d.spinner ().set_value (42); }, Gtk::RESPONSE_OK);
	mrv->velocity_edit ();
	EXPECT_EQ (100, shown);
	EXPECT_EQ (std::make_pair (0, 42), notes ()[60]);
	EXPECT_EQ (std::make_pair (0, 42), notes ()[64]);
	EXPECT_EQ (std::make_pair (0, 70), notes ()[67]);
	EXPECT_EQ (depth + 1, session->undo_depth ());

	answer_next<MidiChannelDialog> ([] (MidiChannelDialog& d) { d.selector ().button (9).set_active (true); }, Gtk::RESPONSE_CANCEL);
	mrv->channel_edit ();
	EXPECT_EQ (std::make_pair (0, 42), notes ()[60]) << "cancelled";
	EXPECT_EQ (depth + 1, session->undo_depth ());

	answer_next<MidiChannelDialog> ([] (MidiChannelDialog& d) { d.selector ().button (9).set_active (true); }, Gtk::RESPONSE_OK);
	items = items_by_pitch (mrv);
	mrv->channel_edit ();
	EXPECT_EQ (9, notes ()[60].first);
	EXPECT_EQ (9, notes ()[64].first);
	EXPECT_EQ (0, notes ()[67].first);
	EXPECT_EQ (depth + 2, session->undo_depth ());
	editor ()->undo ();
	EXPECT_EQ (0, notes ()[60].first);

	/* a patch change at the playhead, in the selected region */
	editor ()->get_selection ().set (mrv);
	editor ()->set_edit_point_preference (Editing::EditAtPlayhead);
	const samplepos_t at = r->source_beats_to_absolute_time (Beats (2, 0)).samples ();
	session->request_locate (at, false, VELMOR::MustStop);
	ASSERT_TRUE (program_fixture::wait_for ([at] { return session->transport_sample () == at; }, 5000));
	answer_next<PatchChangeDialog> ([] (PatchChangeDialog& d) { d.program_spin ().set_value (6); d.channel_spin ().set_value (3); }, Gtk::RESPONSE_ACCEPT);
	editor ()->insert_patch_change (false);
	ASSERT_EQ (1u, r->model ()->patch_changes ().size ());
	auto pc = *r->model ()->patch_changes ().begin ();
	EXPECT_EQ (5, pc->program ());
	EXPECT_EQ (2, pc->channel ());
	EXPECT_EQ (Beats (2, 0), pc->time ());
	EXPECT_EQ (depth + 2, session->undo_depth ());
	editor ()->undo ();
	EXPECT_TRUE (r->model ()->patch_changes ().empty ());

	/* numbers typed into the fields and Add pressed straight away, without
	 * Enter or the focus leaving a field, are the ones put in */
	answer_next<PatchChangeDialog> ([] (PatchChangeDialog& d) {
		d.program_spin ().set_text ("12");
		d.channel_spin ().set_text ("4");
		d.bank_lsb_spin ().set_text ("3");
	}, Gtk::RESPONSE_ACCEPT);
	editor ()->insert_patch_change (false);
	ASSERT_EQ (1u, r->model ()->patch_changes ().size ());
	pc = *r->model ()->patch_changes ().begin ();
	EXPECT_EQ (11, pc->program ());
	EXPECT_EQ (3, pc->channel ());
	EXPECT_EQ (3, pc->bank ());
	editor ()->undo ();
	EXPECT_TRUE (r->model ()->patch_changes ().empty ());
}

/* Strumming, quantizing the selected notes and multi-duplicating through
 * their note commands: each changes only the selected notes, as one undo
 * step named after the edit, and undo gives the notes back. */
TEST_F (MidiViewTest, StrumQuantizeAndMultiDuplicateCommandsAreOneStepEach)
{
	/* start, length (ticks), pitch */
	typedef std::tuple<int64_t, int64_t, int> N;
	typedef std::vector<N> Ns;
	struct Case {
		const char* action;
		Ns before;
		std::vector<int> selected; /* pitches */
		Ns after;
		const char* step;
	};
	const Case cases[] = {
		/* a chord spreads from the bottom (forward) or the top, 1/32 beat apart, the ends kept */
		{ "strum-forward", { N (0, 1920, 60), N (0, 1920, 64), N (0, 1920, 67) }, { 60, 64, 67 },
		  { N (0, 1920, 60), N (60, 1860, 64), N (120, 1800, 67) }, "strum" },
		{ "strum-backward", { N (0, 1920, 60), N (0, 1920, 64), N (0, 1920, 67) }, { 60, 64, 67 },
		  { N (0, 1920, 67), N (60, 1860, 64), N (120, 1800, 60) }, "strum" },
		/* only the selected chord notes move; an unselected one stays */
		{ "strum-forward", { N (0, 1920, 60), N (0, 1920, 64), N (0, 1920, 67) }, { 64, 67 },
		  { N (0, 1920, 60), N (0, 1920, 64), N (60, 1860, 67) }, "strum" },
		/* starts onto the beat, ends left where they were; the unselected note stays off the grid */
		{ "quantize-selected-notes", { N (190, 960, 60), N (2100, 900, 64) }, { 60 },
		  { N (0, 1150, 60), N (2100, 900, 64) }, "quantize" },
		{ "quantize-selected-notes", { N (190, 960, 60), N (2100, 900, 64) }, { 60, 64 },
		  { N (0, 1150, 60), N (1920, 1080, 64) }, "quantize" },
		/* copies right after the latest selected end */
		{ "multi-duplicate-notes", { N (0, 960, 60), N (960, 960, 64), N (3000, 100, 67) }, { 60, 64 },
		  { N (0, 960, 60), N (960, 960, 64), N (1920, 960, 60), N (2880, 960, 64), N (3000, 100, 67) }, "duplicate notes" },
	};
	Glib::RefPtr<Gtk::ActionGroup> notes = editor ()->notes_action_group ();
	ASSERT_TRUE (notes);
	/* the quantize asks its dialog */
	editor_test::QuantizeAnswer quantize_answer (Gtk::RESPONSE_OK, starts_onto_the_beat);
	const Editing::SnapMode saved_snap = editor ()->snap_mode ();
	editor ()->set_snap_mode (Editing::SnapOff);
	for (Case const& c : cases) {
		SCOPED_TRACE (c.action);
		ASSERT_TRUE (clear_track ());
		std::vector<NoteSpec> specs;
		for (N const& n : c.before) {
			specs.push_back ({ 0, Beats::ticks (std::get<0> (n)), Beats::ticks (std::get<1> (n)), std::get<2> (n), 100 });
		}
		std::shared_ptr<VELMOR::MidiRegion> r = add_region (specs, 0, Beats (4, 0));
		MidiRegionView* mrv = view_of (r);
		ASSERT_TRUE (mrv);
		ASSERT_TRUE (program_fixture::wait_for ([mrv, &c] { return mrv->events ().size () == c.before.size (); }, 5000));
		auto model_notes = [&r] {
			Ns v;
			auto lm = r->model ()->read_lock ();
			for (auto const& n : r->model ()->notes ()) {
				v.emplace_back (n->time ().to_ticks (), n->length ().to_ticks (), n->note ());
			}
			std::sort (v.begin (), v.end ());
			return v;
		};
		Ns before = c.before;
		std::sort (before.begin (), before.end ());
		Ns after = c.after;
		std::sort (after.begin (), after.end ());
		ASSERT_EQ (before, model_notes ());

		editor ()->get_selection ().set (mrv);
		mrv->clear_note_selection_and_report ();
		editor ()->get_selection ().set (mrv);
		for (auto const& e : mrv->events ()) {
			if (std::find (c.selected.begin (), c.selected.end (), e.first->note ()) != c.selected.end ()) {
				mrv->note_selected (e.second, true);
			}
		}
		ASSERT_EQ (c.selected.size (), mrv->selection ().size ());

		const uint32_t depth = session->undo_depth ();
		Glib::RefPtr<Gtk::Action> a = notes->get_action (c.action);
		ASSERT_TRUE (a);
		/* a changed region selection may have switched the note commands off */
		editor ()->enable_midi_bindings ();
		a->activate ();
		program_fixture::iterate_for (20);
		EXPECT_EQ (after, model_notes ());
		EXPECT_EQ (depth + 1, session->undo_depth ());
		EXPECT_EQ (c.step, session->next_undo ());
		editor ()->undo ();
		EXPECT_EQ (before, model_notes ()) << "after undo";
	}
	/* a single note is no chord: strumming it leaves no step */
	track->playlist ()->clear ();
	ASSERT_TRUE (program_fixture::wait_for ([this] { return lane->region_views ().empty (); }, 5000));
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (0, 0), Beats (1, 0), 60, 100 } }, 0, Beats (4, 0));
	MidiRegionView* mrv = view_of (r);
	ASSERT_TRUE (mrv);
	ASSERT_TRUE (program_fixture::wait_for ([mrv] { return mrv->events ().size () == 1; }, 5000));
	editor ()->get_selection ().set (mrv);
	mrv->select_all_notes ();
	const uint32_t depth = session->undo_depth ();
	editor ()->enable_midi_bindings ();
	notes->get_action ("strum-forward")->activate ();
	EXPECT_EQ (depth, session->undo_depth ());
	EXPECT_EQ (Beats (), (*r->model ()->notes ().begin ())->time ());
	editor ()->disable_midi_bindings ();
	editor ()->set_snap_mode (saved_snap);
	EXPECT_EQ (2, quantize_answer.asked) << "each quantize asked once";
}

/* Note commands saved with the session's history come back with it: each
 * undo gives back the notes before its step and redo goes forward again,
 * including steps that add notes a later step removes. */
TEST_F (MidiViewTest, NoteCommandsUndoAfterTheHistoryIsReadBack)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region (
	        { { 0, Beats (0, 190), Beats (0, 900), 60, 90 }, { 0, Beats (1, 0), Beats (0, 960), 64, 100 }, { 0, Beats (2, 100), Beats (0, 480), 67, 110 } }, 0,
	        Beats (8, 0));
	MidiRegionView* mrv = view_of (r);
	ASSERT_TRUE (mrv);
	ASSERT_TRUE (program_fixture::wait_for ([mrv] { return mrv->events ().size () == 3; }, 5000));
	std::shared_ptr<MidiModel> model = r->model ();
	/* every note: start and length in ticks, pitch, velocity, channel */
	auto notes_now = [model] {
		std::vector<std::tuple<int64_t, int64_t, int, int, int>> v;
		auto lm = model->read_lock ();
		for (auto const& n : model->notes ()) {
			v.emplace_back (n->time ().to_ticks (), n->length ().to_ticks (), n->note (), n->velocity (), n->channel ());
		}
		std::sort (v.begin (), v.end ());
		return v;
	};
	/* the quantize asks its dialog */
	editor_test::QuantizeAnswer quantize_answer (Gtk::RESPONSE_OK, starts_onto_the_beat);
	const Editing::SnapMode saved_snap = editor ()->snap_mode ();
	editor ()->set_snap_mode (Editing::SnapOff);
	Glib::RefPtr<Gtk::ActionGroup> actions = editor ()->notes_action_group ();
	ASSERT_TRUE (actions);

	const uint32_t depth = session->undo_depth ();
	std::vector<std::pair<std::string, decltype (notes_now ())>> seen (1, std::make_pair (std::string (), notes_now ()));
	for (char const* action : { "transpose-up-semitone", "increase-velocity", "multi-duplicate-notes", "split-notes-more", "quantize-selected-notes" }) {
		SCOPED_TRACE (action);
		editor ()->get_selection ().set (mrv);
		mrv->select_all_notes ();
		editor ()->enable_midi_bindings ();
		Glib::RefPtr<Gtk::Action> a = actions->get_action (action);
		ASSERT_TRUE (a);
		a->activate ();
		program_fixture::iterate_for (20);
		ASSERT_EQ (depth + seen.size (), session->undo_depth ());
		ASSERT_NE (seen.back ().second, notes_now ());
		seen.emplace_back (session->next_undo (), notes_now ());
	}
	editor ()->disable_midi_bindings ();
	editor ()->set_snap_mode (saved_snap);
	EXPECT_EQ (1, quantize_answer.asked);

	ASSERT_EQ (0, session->save_state ());
	ASSERT_EQ (0, session->restore_history (""));
	/* (steps of other cases before these may or may not come back) */
	ASSERT_GE (session->undo_depth (), seen.size () - 1) << "a note step did not come back";
	EXPECT_EQ (seen.back ().second, notes_now ());
	for (size_t i = seen.size () - 1; i > 0; --i) {
		SCOPED_TRACE ("undo " + seen[i].first);
		EXPECT_EQ (seen[i].first, session->next_undo ());
		editor ()->undo (1);
		EXPECT_EQ (seen[i - 1].second, notes_now ());
	}
	for (size_t i = 1; i < seen.size (); ++i) {
		SCOPED_TRACE ("redo " + seen[i].first);
		editor ()->redo (1);
		EXPECT_EQ (seen[i].second, notes_now ());
	}
	program_fixture::iterate_for (20);
	EXPECT_EQ (notes_now ().size (), mrv->events ().size ()) << "the view follows the redone notes";
}

/* The channel chooser keeps one channel chosen. */
TEST_F (MidiViewTest, ChannelChooserKeepsOneChannel)
{
	MidiChannelDialog d (9);
	for (int i = 0; i < 16; ++i) {
		EXPECT_EQ (i == 9, d.selector ().button (i).get_active ()) << i;
	}
	int emitted = 0;
	d.selector ().ChannelSelected.connect ([&emitted] (uint8_t) { ++emitted; });
	d.selector ().button (9).set_active (false);
	EXPECT_TRUE (d.selector ().button (9).get_active ()) << "the chosen channel stays";
	EXPECT_EQ (0, emitted);
	d.selector ().button (3).set_active (true);
	EXPECT_EQ (3, d.active_channel ());
	EXPECT_FALSE (d.selector ().button (9).get_active ());
	EXPECT_EQ (1, emitted);
	EXPECT_EQ ("MIDI Channel Chooser", d.get_title ());
	MidiVelocityDialog v (100);
	EXPECT_EQ (100, v.velocity ());
	v.spinner ().set_value (200);
	EXPECT_EQ (127, v.velocity ()) << "kept in range";
}

/* The note commands reach the note views of the selected MIDI regions,
 * and only while they are usable. */
TEST_F (MidiViewTest, NoteCommandsActOnTheSelectedRegions)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (0, 0), Beats (1, 0), 60, 100 }, { 0, Beats (1, 0), Beats (1, 0), 64, 80 },
	                                                      { 0, Beats (2, 0), Beats (1, 0), 67, 70 } },
	                                                    0, Beats (4, 0));
	MidiRegionView* mrv = view_of (r);
	ASSERT_TRUE (mrv);
	Glib::RefPtr<Gtk::ActionGroup> notes = editor ()->notes_action_group ();
	ASSERT_TRUE (notes);
	editor ()->get_selection ().set (mrv);
	mrv->clear_note_selection_and_report ();
	auto pitches = [&r] {
		std::vector<int> v;
		auto lm = r->model ()->read_lock ();
		for (auto const& n : r->model ()->notes ()) {
			v.push_back (n->note ());
		}
		std::sort (v.begin (), v.end ());
		return v;
	};

	editor ()->disable_midi_bindings ();
	notes->get_action ("select-all")->activate ();
	EXPECT_TRUE (mrv->selection ().empty ()) << "insensitive outside note editing";
	editor ()->enable_midi_bindings ();

	struct Step {
		const char* action;
		size_t selected;
		std::vector<int> pitches;
	};
	/* "Clear Note Selection" empties the editor's whole selection, the
	 * region too, and reports no note selection change */
	notes->get_action ("select-all")->activate ();
	ASSERT_EQ (mrv->selection ().size (), 3u);
	ASSERT_FALSE (editor ()->get_selection ().regions.empty ());
	int reports = 0;
	sigc::connection counted = mrv->SelectionChanged.connect ([&reports] () { ++reports; });
	notes->get_action ("clear-selection")->activate ();
	program_fixture::iterate_for (20);
	EXPECT_TRUE (mrv->selection ().empty ());
	EXPECT_TRUE (editor ()->get_selection ().regions.empty ());
	EXPECT_FALSE (mrv->selected ());
	EXPECT_EQ (reports, 0);
	counted.disconnect ();
	editor ()->get_selection ().set (mrv);

	const Step steps[] = {
		{ "select-next", 1, { 60, 64, 67 } },
		{ "invert-selection", 2, { 60, 64, 67 } },
		{ "transpose-up-semitone", 2, { 60, 65, 68 } },
		{ "transpose-up-semitone-smush", 2, { 60, 77, 80 } },
		{ "transpose-down-octave", 2, { 60, 65, 68 } },
	};
	for (Step const& st : steps) {
		SCOPED_TRACE (st.action);
		Glib::RefPtr<Gtk::Action> a = notes->get_action (st.action);
		ASSERT_TRUE (a);
		a->activate ();
		program_fixture::iterate_for (20);
		EXPECT_EQ (st.selected, mrv->selection ().size ());
		EXPECT_EQ (st.pitches, pitches ());
	}
	/* an audio-less, region-less selection: nothing to act on */
	editor ()->get_selection ().clear ();
	notes->get_action ("transpose-up-octave")->activate ();
	EXPECT_EQ ((std::vector<int> { 60, 65, 68 }), pitches ());
	editor ()->disable_midi_bindings ();
}

/* The note commands are usable while the pointer is over a MIDI region in
 * a note-editing mode; a region view that goes from under the pointer (the
 * region removed, or rebuilt by an undo) leaves them as they were, and
 * leaving the editing mode switches them off. */
TEST_F (MidiViewTest, NoteCommandsOutliveTheRegionViewUnderThePointer)
{
	Glib::RefPtr<Gtk::ActionGroup> notes = editor ()->notes_action_group ();
	ASSERT_TRUE (notes);
	const Editing::MouseMode saved = editor ()->current_mouse_mode ();
	editor ()->set_mouse_mode (Editing::MouseContent, true);
	editor ()->disable_midi_bindings ();
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (0, 0), Beats (1, 0), 60, 100 } }, 0, Beats (4, 0));
	MidiRegionView* mrv = view_of (r);
	ASSERT_TRUE (mrv);
	GdkEvent enter = {};
	enter.crossing.type = GDK_ENTER_NOTIFY;
	mrv->canvas_group_event (&enter);
	EXPECT_TRUE (notes->get_sensitive ()) << "entered in a note-editing mode";

	track->playlist ()->remove_region (r);
	ASSERT_TRUE (program_fixture::wait_for ([this] { return lane->region_views ().empty (); }, 5000));
	program_fixture::iterate_for (50);
	EXPECT_TRUE (notes->get_sensitive ()) << "the view under the pointer went";

	editor ()->set_mouse_mode (Editing::MouseObject, true);
	program_fixture::iterate_for (20);
	EXPECT_FALSE (notes->get_sensitive ()) << "out of note editing";
	editor ()->set_mouse_mode (saved, true);
}

/* A drum hit has no length to trim: however wide it is drawn, the pointer
 * near its edges shows the note grabber, never a trim cursor. Its diamond
 * is the note's item. */
TEST_F (MidiViewTest, AHitShowsTheGrabberEvenNearItsEdges)
{
	row->set_note_mode (VELMOR::Percussive);
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (1, 0), Beats (4, 0), 60, 100 } }, 48000, Beats (8, 0));
	MidiRegionView* mrv = view_of (r);
	ASSERT_TRUE (mrv);
	row->set_note_range (48, 72);
	ASSERT_NO_FATAL_FAILURE (choose_tool (Editing::MouseContent));
	program_fixture::iterate_for (20);
	Hit* h = dynamic_cast<Hit*> (items_by_pitch (mrv)[60]);
	ASSERT_TRUE (h) << "percussive, the note is a hit";
	ASSERT_GT (h->x1 () - h->x0 (), 10) << "as wide as a note that could be trimmed";
	EXPECT_FALSE (h->big_enough_to_trim ());

	MouseCursors& mc = MouseCursors::shared ();
	const double y = (h->y0 () + h->y1 ()) / 2;
	for (double x : { (h->x0 () + h->x1 ()) / 2, h->x0 () + 2, h->x1 () - 2 }) {
		move_pointer_to (mrv->note_group ()->item_to_window (VelmorCanvas::Duple (x, y)));
		EXPECT_EQ (editor ()->get_canvas_cursor (), mc.grabber_note) << "at " << x - h->x0 () << " px into the hit";
	}

	/* moved by an event, its extent shifts while its place stays, and no
	 * coordinate passes the canvas's largest; made again, the shift goes */
	const VelmorCanvas::Duple at = h->position ();
	const double x0 = h->x0 (), y0 = h->y0 (), x1 = h->x1 (), y1 = h->y1 ();
	h->move_event (3, -2);
	EXPECT_DOUBLE_EQ (x0 + 3, h->x0 ());
	EXPECT_DOUBLE_EQ (x1 + 3, h->x1 ());
	EXPECT_DOUBLE_EQ (y0 - 2, h->y0 ());
	EXPECT_DOUBLE_EQ (y1 - 2, h->y1 ());
	EXPECT_EQ (at, h->position ());
	h->move_event (VelmorCanvas::COORD_MAX, 0);
	EXPECT_DOUBLE_EQ (at.x + VelmorCanvas::COORD_MAX, h->x1 ());
	EXPECT_DOUBLE_EQ (at.x + VelmorCanvas::COORD_MAX, h->x0 ());
	h->set_height (h->size ());
	EXPECT_DOUBLE_EQ (x0, h->x0 ());
	EXPECT_DOUBLE_EQ (y1, h->y1 ());
	EXPECT_EQ ("note", h->polygon ()->name);

	editor ()->set_mouse_mode (Editing::MouseObject);
	program_fixture::iterate_for (20);
	row->set_note_mode (VELMOR::Sustained);
}

/* Over a note in the content tool the canvas shows the editors' own
 * cursors: the trim cursors near its ends, the note grabber elsewhere. */
TEST_F (MidiViewTest, ANoteShowsTheTrimCursorsAtItsEndsAndTheGrabberBetween)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (1, 0), Beats (4, 0), 60, 100 } }, 48000, Beats (8, 0));
	MidiRegionView* mrv = view_of (r);
	ASSERT_TRUE (mrv);
	row->set_note_range (48, 72);
	ASSERT_NO_FATAL_FAILURE (choose_tool (Editing::MouseContent));
	NoteBase* n = items_by_pitch (mrv)[60];
	ASSERT_TRUE (n);
	ASSERT_TRUE (n->big_enough_to_trim ());

	MouseCursors& mc = MouseCursors::shared ();
	const double x0 = x_of (r, Beats (1, 0));
	const double x1 = x_of (r, Beats (5, 0));
	const double y = lane->note_to_y (60) + lane->note_height () / 2;
	struct Case {
		const char* what;
		double x;
		Gdk::Cursor* expected;
	};
	const Case cases[] = {
		{ "its middle", (x0 + x1) / 2, mc.grabber_note },
		{ "its start", x0 + 2, mc.trim_left },
		{ "its end", x1 - 2, mc.trim_right },
		{ "its middle again", (x0 + x1) / 2 + 5, mc.grabber_note },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		move_pointer_to (mrv->note_group ()->item_to_window (VelmorCanvas::Duple (c.x, y)));
		EXPECT_EQ (editor ()->get_canvas_cursor (), c.expected);
	}
	editor ()->set_mouse_mode (Editing::MouseObject);
	program_fixture::iterate_for (20);
}

/* A context click on a note that is not selected makes it the only selected
 * note, as one selection step, so that its menu acts on it: "Delete" takes
 * that note and leaves the one selected before. A note already selected
 * keeps the whole selection for its menu. */
TEST_F (MidiViewTest, AContextClickOnANoteMakesItTheSelection)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (0, 0), Beats (1, 0), 60, 100 }, { 0, Beats (1, 0), Beats (1, 0), 64, 100 },
	                                                      { 0, Beats (2, 0), Beats (1, 0), 67, 100 } },
	                                                    0, Beats (4, 0));
	MidiRegionView* mrv = view_of (r);
	ASSERT_TRUE (mrv);
	row->set_note_range (48, 72);
	const bool sound = UIConfiguration::instance ().get_sound_midi_notes ();
	UIConfiguration::instance ().set_sound_midi_notes (false);
	ASSERT_NO_FATAL_FAILURE (choose_tool (Editing::MouseContent));
	std::map<int, NoteBase*> by_pitch = items_by_pitch (mrv);
	ASSERT_EQ (3u, by_pitch.size ());

	auto context_click = [] (NoteBase* nb) {
		GdkEvent ev = {};
		ev.button.type = GDK_BUTTON_PRESS;
		ev.button.button = 3;
		ev.button.time = gtk_get_current_event_time ();
		EXPECT_TRUE (editor ()->canvas_note_event (&ev, nb->item ()));
		ev.button.type = GDK_BUTTON_RELEASE;
		ev.button.state = GDK_BUTTON3_MASK;
		EXPECT_TRUE (editor ()->canvas_note_event (&ev, nb->item ()));
		return editor ()->note_menu ();
	};
	auto pitches_selected = [mrv] {
		std::vector<int> v;
		for (NoteBase* nb : mrv->selection ()) {
			v.push_back (nb->note ()->note ());
		}
		std::sort (v.begin (), v.end ());
		return v;
	};

	/* two selected, the click on one of them: the menu is for both */
	mrv->unique_select (by_pitch[60]);
	mrv->add_to_selection (by_pitch[67]);
	size_t history = editor ()->selection_history_size ();
	if (Gtk::Menu* m = context_click (by_pitch[67])) {
		m->popdown ();
	}
	EXPECT_EQ ((std::vector<int> { 60, 67 }), pitches_selected ());
	EXPECT_EQ (history, editor ()->selection_history_size ());

	/* one selected, the click on another */
	mrv->unique_select (by_pitch[60]);
	history = editor ()->selection_history_size ();
	Gtk::Menu* menu = context_click (by_pitch[64]);
	EXPECT_EQ ((std::vector<int> { 64 }), pitches_selected ());
	EXPECT_EQ (history + 1, editor ()->selection_history_size ());
	ASSERT_TRUE (menu);
	Gtk::MenuItem* del = nullptr;
	for (Gtk::Widget* w : menu->get_children ()) {
		Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (w);
		if (mi && mi->get_label () == "Delete") {
			del = mi;
		}
	}
	ASSERT_TRUE (del);
	del->activate ();
	menu->popdown ();
	program_fixture::iterate_for (50);
	std::vector<int> left;
	for (MidiModel::NotePtr const& n : r->model ()->notes ()) {
		left.push_back (n->note ());
	}
	std::sort (left.begin (), left.end ());
	EXPECT_EQ ((std::vector<int> { 60, 67 }), left);

	mrv->clear_note_selection_and_report ();
	editor ()->get_selection ().clear ();
	editor ()->set_mouse_mode (Editing::MouseObject);
	program_fixture::iterate_for (20);
	UIConfiguration::instance ().set_sound_midi_notes (sound);
}
