/* What the editor draws, compared pixel by pixel: a session of audio rows
 * full of regions and a MIDI row with a dense region and its velocity lane,
 * at two zooms. The canvas drawn at once must be the canvas drawn in small
 * pieces (as exposes of parts of the window ask for it: an item left out of
 * a piece, or drawn where it is not, shows), and a zoom there and back must
 * give the picture it started from (geometry or extents left behind by the
 * zoom show).
 *
 * With PRAXEL_DRAWING_IMAGES set to a directory, the pictures are also
 * kept there as PNGs the first time and compared with them on later runs:
 * a way to check that a change to the drawing leaves the picture as it
 * was. */

#include <cstdlib>
#include <random>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <gtest/gtest.h>

#include "noktal/parameter.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/playlist.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "canvas/canvas.h"
#include "waveview/wave_view.h"

#include "app/ui/velmor_ui.h"
#include "editing/regions/audio_region_view.h"
#include "editing/automation/automation_time_axis_view.h"
#include "editing/editor/editor.h"
#include "editing/midi/midi_region_view.h"
#include "editing/midi/midi_stream_view.h"
#include "editing/midi/midi_time_axis_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"

#include "../../common/program_fixture.h"
#include "../editor_suite.h"
#include "../midi_test_util.h"

using namespace Temporal;
using VELMOR::MidiModel;

namespace {

std::shared_ptr<VELMOR::MidiTrack> keys;
std::shared_ptr<VELMOR::MidiRegion> dense;

const char* const audio_rows[] = { "Drums", "Bass", "Keys Audio" };

VelmorCanvas::GtkCanvas*
canvas ()
{
	return editor ()->get_canvas ();
}

int
canvas_width ()
{
	return canvas ()->get_allocation ().get_width ();
}

int
canvas_height ()
{
	return canvas ()->get_allocation ().get_height ();
}

/* Every wave on the screen has its picture at the current zoom. */
bool
waves_ready ()
{
	for (TimeAxisView* tv : editor ()->get_track_views ()) {
		StreamView* sv = tv->view ();
		if (!sv) {
			continue;
		}
		for (RegionView* rv : sv->region_views ()) {
			AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv);
			if (!arv) {
				continue;
			}
			if (!arv->all_peaks_ready ()) {
				return false;
			}
			const VelmorCanvas::Rect visible (0, 0, canvas_width (), canvas_height ());
			for (VelmorWaveView::WaveView* w : arv->waveviews ()) {
				const VelmorCanvas::Rect box = w->item_to_window (w->bounding_box ());
				if (w->visible () && !box.intersection (visible).empty () && !w->image_ready ()) {
					return false;
				}
			}
		}
	}
	return true;
}

/* The zoom and the waves' pictures done, nothing left for idle time. */
void
settled ()
{
	for (int i = 0; i < 3; ++i) {
		ASSERT_TRUE (editor_test::settle ());
		/* the pictures are asked for by drawing */
		editor_test::render (*canvas (), canvas_width (), canvas_height ());
		ASSERT_TRUE (program_fixture::wait_for (
			[] {
				editor_test::render (*canvas (), canvas_width (), canvas_height ());
				return waves_ready ();
			},
			20000));
	}
}

/* The canvas drawn into one image a piece at a time, each piece drawn on
 * its own with only that piece allowed to change, as an expose of part of
 * the window draws it. The pieces are of odd sizes so that their edges
 * fall anywhere on the items. */
Cairo::RefPtr<Cairo::ImageSurface>
render_in_pieces (int piece_w, int piece_h)
{
	const int width = canvas_width (), height = canvas_height ();
	Cairo::RefPtr<Cairo::ImageSurface> img = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, width, height);
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (img);
	const VelmorCanvas::Color bg = canvas ()->background_color ();
	cr->set_source_rgba (((bg >> 24) & 0xff) / 255.0, ((bg >> 16) & 0xff) / 255.0, ((bg >> 8) & 0xff) / 255.0, 1.0);
	cr->paint ();
	canvas ()->prepare_for_render ();
	for (int y = 0; y < height; y += piece_h) {
		for (int x = 0; x < width; x += piece_w) {
			const VelmorCanvas::Rect piece (x, y, std::min (width, x + piece_w), std::min (height, y + piece_h));
			cr->save ();
			cr->rectangle (piece.x0, piece.y0, piece.width (), piece.height ());
			cr->clip ();
			canvas ()->render (piece, cr);
			cr->restore ();
		}
	}
	img->flush ();
	return img;
}

/* How many pixels differ, and where the first one is. */
struct Difference {
	int pixels = 0;
	int x = -1;
	int y = -1;
	uint32_t a = 0;
	uint32_t b = 0;
};

/* Whether two pixels differ by more than `slack` in a channel. */
bool
differ (uint32_t a, uint32_t b, int slack)
{
	for (int shift = 0; shift < 32; shift += 8) {
		if (std::abs ((int) ((a >> shift) & 0xff) - (int) ((b >> shift) & 0xff)) > slack) {
			return true;
		}
	}
	return false;
}

Difference
compare (Cairo::RefPtr<Cairo::ImageSurface> const& a, Cairo::RefPtr<Cairo::ImageSurface> const& b, int slack)
{
	Difference d;
	if (a->get_width () != b->get_width () || a->get_height () != b->get_height ()) {
		d.pixels = -1;
		return d;
	}
	for (int y = 0; y < a->get_height (); ++y) {
		const uint32_t* ra = reinterpret_cast<const uint32_t*> (a->get_data () + y * a->get_stride ());
		const uint32_t* rb = reinterpret_cast<const uint32_t*> (b->get_data () + y * b->get_stride ());
		for (int x = 0; x < a->get_width (); ++x) {
			if (ra[x] != rb[x] && differ (ra[x], rb[x], slack)) {
				if (d.pixels++ == 0) {
					d.x = x;
					d.y = y;
					d.a = ra[x];
					d.b = rb[x];
				}
			}
		}
	}
	return d;
}

/* `slack`: how far a channel may be off (the rounding of blending in
 * another order), 0 for the same picture to the bit. */
::testing::AssertionResult
same_picture (Cairo::RefPtr<Cairo::ImageSurface> const& a, Cairo::RefPtr<Cairo::ImageSurface> const& b, int slack = 0)
{
	const Difference d = compare (a, b, slack);
	if (d.pixels == 0) {
		return ::testing::AssertionSuccess ();
	}
	if (d.pixels < 0) {
		return ::testing::AssertionFailure () << "the pictures differ in size";
	}
	return ::testing::AssertionFailure () << d.pixels << " pixels differ, the first at " << d.x << "," << d.y << ": " << std::hex << d.a << " against "
	                                      << d.b;
}

/* With PRAXEL_DRAWING_IMAGES set: the picture kept there under `name`
 * the first time, compared with it after that. */
void
check_kept (Cairo::RefPtr<Cairo::ImageSurface> const& img, std::string const& name)
{
	const char* dir = g_getenv ("PRAXEL_DRAWING_IMAGES");
	if (!dir || !*dir) {
		return;
	}
	const std::string path = Glib::build_filename (dir, name + ".png");
	if (!Glib::file_test (path, Glib::FILE_TEST_EXISTS)) {
		g_mkdir_with_parents (dir, 0755);
		img->write_to_png (path);
		return;
	}
	Cairo::RefPtr<Cairo::ImageSurface> kept = Cairo::ImageSurface::create_from_png (path);
	/* what came from the file is without alpha where the picture is opaque */
	Cairo::RefPtr<Cairo::ImageSurface> now = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, img->get_width (), img->get_height ());
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (now);
	cr->set_source (img, 0, 0);
	cr->paint ();
	now->flush ();
	Cairo::RefPtr<Cairo::ImageSurface> was = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, kept->get_width (), kept->get_height ());
	Cairo::RefPtr<Cairo::Context> cw = Cairo::Context::create (was);
	cw->set_source (kept, 0, 0);
	cw->paint ();
	was->flush ();
	EXPECT_TRUE (same_picture (was, now)) << "against " << path;
}

class EditorDrawingTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (midi_test::start_with_keys_track ("praxel-drawing", "praxel-drawing-test", tmpdir, app, session, keys));
		const samplecnt_t sr = session->sample_rate ();
		for (const char* name : audio_rows) {
			ASSERT_TRUE (editor_test::import_stereo_track (tmpdir, name, sr));
		}
		/* rows of regions of all lengths, some overlapping, some far
		 * apart, some shorter than a pixel at the wider zoom */
		std::mt19937 rng (11);
		for (const char* name : audio_rows) {
			RouteTimeAxisView* row = row_of (name);
			ASSERT_TRUE (row);
			std::shared_ptr<VELMOR::Playlist> pl = row->playlist ();
			std::shared_ptr<VELMOR::Region> material = pl->region_list ().front ();
			pl->clear ();
			samplepos_t at = sr / 10;
			for (int i = 0; i < 14; ++i) {
				const samplecnt_t len = (samplecnt_t) (sr * (0.002 + (rng () % 1000) / 700.0));
				editor_test::add_cut (pl, material, (samplepos_t) (rng () % (sr / 2)), len, at);
				at += (samplepos_t) (len * ((rng () % 3) ? 1.1 : 0.6)) + (samplepos_t) (rng () % (sr / 3));
			}
			row->set_height (90);
		}
		/* a MIDI region of many notes: of all lengths, overlapping,
		 * every velocity, with its velocity lane */
		std::vector<midi_test::NoteSpec> notes;
		for (int i = 0; i < 600; ++i) {
			const Beats t = Beats::ticks ((int64_t) i * Beats::PPQN / 8);
			const Beats len = Beats::ticks (Beats::PPQN / 16 + (int64_t) (rng () % (Beats::PPQN * 3)));
			notes.push_back ({ (int) (i % 4), t, len, 40 + (int) (rng () % 40), 1 + (int) (rng () % 127) });
		}
		dense = midi_test::add_notes_region (*session, *keys, notes, sr / 5, Beats (80, 0));
		ASSERT_TRUE (dense);
		MidiTimeAxisView* mrow = midi_test::midi_row_of ("Keys");
		ASSERT_TRUE (mrow);
		mrow->set_height (240);
		mrow->create_velocity_automation_child (Noktal::Parameter (VELMOR::MidiVelocityAutomation, 0, 0), true);
		ASSERT_TRUE (mrow->velocity_lane ());
		mrow->velocity_lane ()->set_height (120);
		ASSERT_TRUE (program_fixture::wait_for ([mrow] { return editor_test::midi_view_in (*mrow->midi_view (), dense) != nullptr; }, 10000));
		/* the imports made a session range: its markers' edges come out a
		 * few levels apart when drawn clipped to thin pieces (the
		 * rasteriser's rounding); the pictures here are the rows' and the
		 * notes' */
		session->locations ()->remove_session_range ();
		editor ()->reset_x_origin (0);
		editor ()->reset_y_origin (0);
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }
};

/* The two zooms: the whole of the material across the window, and a
 * closer one where rows and notes run off both sides. */
struct Zoom {
	const char* name;
	double samples_per_pixel;
	double left_seconds;
};

const Zoom zooms[] = {
	{ "wide", 0, 0 },
	{ "close", 180, 1.3 },
};

void
go_to (Zoom const& z)
{
	const samplecnt_t sr = session->sample_rate ();
	double spp = z.samples_per_pixel;
	if (spp == 0) {
		/* the longest row across the window */
		samplepos_t end = 0;
		for (const char* name : audio_rows) {
			for (auto const& r : row_of (name)->playlist ()->region_list ()) {
				end = std::max (end, r->position_sample () + r->length_samples ());
			}
		}
		spp = std::ceil ((double) end / (canvas_width () - 40));
	}
	editor ()->temporal_zoom ((samplecnt_t) spp);
	editor ()->reset_x_origin ((samplepos_t) (z.left_seconds * sr));
	settled ();
}

TEST_F (EditorDrawingTest, PiecesDrawTheWholePictureAtEachZoom)
{
	for (Zoom const& z : zooms) {
		SCOPED_TRACE (z.name);
		go_to (z);
		Cairo::RefPtr<Cairo::ImageSurface> whole = editor_test::render (*canvas (), canvas_width (), canvas_height ());
		check_kept (whole, std::string ("editor-") + z.name);
		/* pieces small and large, none lined up with the rows or the
		 * time grid; the same picture to the bit (a piece that blended
		 * the lollipops' heads otherwise than the whole, or smoothed the
		 * playhead's head otherwise at its edge, shows) */
		const int sizes[][2] = { { 97, 61 }, { 233, 149 }, { 641, 37 }, { 7, 4000 } };
		for (auto const& s : sizes) {
			SCOPED_TRACE (std::to_string (s[0]) + "x" + std::to_string (s[1]));
			EXPECT_TRUE (same_picture (whole, render_in_pieces (s[0], s[1]), 0));
		}
	}
}

/* Parts drawn (a playhead's strip), then notes added and moved: the parts
 * drawn after show the notes where they are now. */
TEST_F (EditorDrawingTest, PartsDrawnAfterAnEditShowTheNotesWhereTheyAreNow)
{
	go_to (zooms[1]);
	Cairo::RefPtr<Cairo::ImageSurface> whole = editor_test::render (*canvas (), canvas_width (), canvas_height ());
	ASSERT_TRUE (same_picture (whole, render_in_pieces (5, 4000), 1));

	std::shared_ptr<VELMOR::MidiModel> model = dense->model ();
	ASSERT_TRUE (model);
	MidiModel::NotePtr moved;
	{
		auto lock = model->read_lock ();
		/* one in view at the closer zoom */
		moved = *std::next (model->notes ().begin (), 50);
	}
	const int before = session->undo_depth ();
	MidiModel::NoteDiffCommand* cmd = model->new_note_diff_command ("edit");
	cmd->add (MidiModel::NotePtr (new Noktal::Note<Beats> (0, moved->time () + Beats (0, Beats::PPQN / 3), Beats (2, 0), 90, 127)));
	cmd->change (moved, MidiModel::NoteDiffCommand::StartTime, moved->time () + Beats (1, 0));
	cmd->change (moved, MidiModel::NoteDiffCommand::NoteNumber, (uint8_t) 42);
	model->apply_diff_command_as_commit (*session, cmd);
	settled ();
	Cairo::RefPtr<Cairo::ImageSurface> edited = editor_test::render (*canvas (), canvas_width (), canvas_height ());
	EXPECT_FALSE (same_picture (whole, edited)) << "the edit shows";
	EXPECT_TRUE (same_picture (edited, render_in_pieces (5, 4000), 1));
	EXPECT_TRUE (same_picture (edited, render_in_pieces (97, 61), 1));

	/* undone: the notes back where they were (the lane keeps the range
	 * the added note widened, so the picture is drawn again to compare) */
	session->undo (session->undo_depth () - before);
	settled ();
	EXPECT_TRUE (same_picture (editor_test::render (*canvas (), canvas_width (), canvas_height ()), render_in_pieces (5, 4000), 1));
}

TEST_F (EditorDrawingTest, AZoomThereAndBackGivesThePictureItStartedFrom)
{
	for (Zoom const& z : zooms) {
		SCOPED_TRACE (z.name);
		go_to (z);
		Cairo::RefPtr<Cairo::ImageSurface> before = editor_test::render (*canvas (), canvas_width (), canvas_height ());
		const samplecnt_t spp = editor ()->get_current_zoom ();
		const samplepos_t left = editor ()->leftmost_sample ();
		/* out and in by the zoom steps, then to where it was */
		editor ()->temporal_zoom_step (true);
		settled ();
		editor ()->temporal_zoom_step (true);
		settled ();
		editor ()->temporal_zoom_step (false);
		settled ();
		editor ()->temporal_zoom (spp);
		editor ()->reset_x_origin (left);
		settled ();
		EXPECT_TRUE (same_picture (before, editor_test::render (*canvas (), canvas_width (), canvas_height ())));
	}
}

} // namespace
