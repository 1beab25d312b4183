/* The editor's region processing on a session of the dummy backend: reverse,
 * strip silence (through its dialog, with its live preview), time-stretch
 * and pitch shift (through their dialog and worker), and splitting at
 * transients. Each leaves one undo step under its name; undo and redo bring
 * back exactly the playlist before and after; what is made is measured. */

#include <set>
#include <cmath>
#include <cstdio>
#include <functional>

#include <glibmm/fileutils.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>

#include <gtest/gtest.h>

#include "zelt/xml.h"

#include "temporal/tempo.h"
#include "temporal/tempo_map.h"

#include "velmor/edit/timefx_request.h"
#include "velmor/media/audiofilesource.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/midi_source.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/mixer/track.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "editing/regions/audio_region_view.h"
#include "editing/editor/editor.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"
#include "editing/rows/stream_view.h"
#include "editing/dialogs/strip_silence_dialog.h"
#include "editing/tempo/tempo_map_change.h"
#include "editing/dialogs/time_fx_dialog.h"
#include "shared_widgets/audio_clock.h"

#include "canvas/canvas.h"
#include "canvas/container.h"
#include "canvas/line.h"

#include "zedor2ezu/keyboard.h"

#include "../../common/program_fixture.h"
#include "../editor_suite.h"

using namespace Editing;
using namespace Temporal;

namespace {

const int rate = 48000;

double
frequency_of (std::vector<float> const& v)
{
	const size_t a = v.size () / 4, b = 3 * v.size () / 4;
	double first = -1, last = -1;
	int count = 0;
	for (size_t i = a + 1; i < b; ++i) {
		if (v[i - 1] < 0 && v[i] >= 0) {
			const double at = (double) (i - 1) + v[i - 1] / (v[i - 1] - v[i]);
			if (first < 0) {
				first = at;
			} else {
				++count;
			}
			last = at;
		}
	}
	return count > 0 ? count * rate / (last - first) : 0;
}

std::vector<float>
material (std::shared_ptr<VELMOR::Region> const& r)
{
	std::shared_ptr<VELMOR::AudioRegion> ar = std::dynamic_pointer_cast<VELMOR::AudioRegion> (r);
	std::vector<float> v (ar->length_samples (), 0.f);
	ar->audio_source (0)->read (v.data (), ar->start_sample (), ar->length_samples ());
	return v;
}

std::string
xml_of (VELMOR::Playlist const& pl)
{
	XMLTree t;
	t.set_root (&pl.get_state ());
	return t.write_buffer ();
}

/* Acts on a dialog once it is up (inside its run), through its own widgets. */
void
when_shown (std::function<Gtk::Dialog* ()> find, std::function<void (Gtk::Dialog&)> act)
{
	Glib::signal_timeout ().connect (
	        [find, act] () {
		        Gtk::Dialog* d = find ();
		        if (!d || !d->get_visible ()) {
			        return true;
		        }
		        act (*d);
		        return false;
	        },
	        20);
}

/* a pointer event through the editor's canvas, at window coordinates */
void
pointer (GdkEventType type, double x, double y)
{
	static guint32 t = 1000;
	GdkEvent ev = {};
	if (type == GDK_MOTION_NOTIFY) {
		ev.motion.type = type;
		ev.motion.time = (t += 10);
		ev.motion.x = x;
		ev.motion.y = y;
		ev.motion.state = GDK_BUTTON1_MASK;
	} else {
		ev.button.type = type;
		ev.button.time = (t += 500);
		ev.button.x = x;
		ev.button.y = y;
		ev.button.button = 1;
		ev.button.state = type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
	}
	editor ()->get_canvas ()->handle_event (&ev);
}

/* a click train: a short burst every quarter second from 0.25 s on */
std::vector<float>
clicks (size_t n, std::vector<samplepos_t>& at)
{
	std::vector<float> v (n, 0.f);
	for (samplepos_t p = rate / 4; p + 400 < (samplepos_t) n; p += rate / 4) {
		at.push_back (p);
		for (int i = 0; i < 200; ++i) {
			v[p + i] = 0.8f * std::exp (-i / 40.f) * (i % 2 ? -1.f : 1.f);
		}
	}
	return v;
}

std::vector<samplepos_t> click_positions;

class EditorProcessingTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (editor_test::start_with_editor ("praxel-processing", "praxel-processing-test", tmpdir, app, session, 1200, 800));
		/* half a second of tone, a second of silence, half a second of tone */
		std::vector<float> v = editor_test::sine (440, rate / 2, rate);
		v.resize (v.size () + rate, 0.f);
		std::vector<float> t2 = editor_test::sine (440, rate / 2, rate);
		v.insert (v.end (), t2.begin (), t2.end ());
		const std::string path = Glib::build_filename (tmpdir, "Proc.wav");
		ASSERT_TRUE (editor_test::write_float_wav (path, v, rate));
		editor ()->do_import (std::vector<std::string> (1, path), ImportAsTrack, nullptr, timepos_t ());
		ASSERT_TRUE (program_fixture::wait_for ([] { return row_of ("Proc") != nullptr; }, 5000));
		/* two seconds of tone */
		const std::string tpath = Glib::build_filename (tmpdir, "Tone.wav");
		ASSERT_TRUE (editor_test::write_float_wav (tpath, editor_test::sine (440, 2 * rate, rate), rate));
		editor ()->do_import (std::vector<std::string> (1, tpath), ImportAsTrack, nullptr, timepos_t ());
		ASSERT_TRUE (program_fixture::wait_for ([] { return row_of ("Tone") != nullptr; }, 5000));
		const std::string cpath = Glib::build_filename (tmpdir, "Clicks.wav");
		ASSERT_TRUE (editor_test::write_float_wav (cpath, clicks (2 * rate, click_positions), rate));
		editor ()->do_import (std::vector<std::string> (1, cpath), ImportAsTrack, nullptr, timepos_t ());
		ASSERT_TRUE (program_fixture::wait_for ([] { return row_of ("Clicks") != nullptr; }, 5000));
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }

	RouteTimeAxisView* rtv = nullptr;
	std::shared_ptr<VELMOR::Playlist> pl;
	std::shared_ptr<VELMOR::Region> region;

	/* the track's one region, put back as imported, alone selected */
	void use (std::string const& track)
	{
		rtv = row_of (track);
		ASSERT_TRUE (rtv);
		pl = rtv->playlist ();
		ASSERT_TRUE (program_fixture::wait_for ([this] { return !pl->region_list ().empty (); }, 5000));
		static std::map<std::string, std::shared_ptr<VELMOR::Region>> originals;
		if (!originals[track]) {
			originals[track] = pl->region_list ().front ();
		}
		pl->clear ();
		ZELT::PropertyList plist;
		plist.add (VELMOR::Properties::name, track);
		region = VELMOR::RegionFactory::create (originals[track], plist, true);
		pl->add_region (region, timepos_t (rate));
		ASSERT_TRUE (program_fixture::wait_for ([this] { return rtv->view () && rtv->view ()->find_view (region); }, 5000));
		std::vector<RegionView*> v { rtv->view ()->find_view (region) };
		editor ()->get_selection ().set (v);
	}

	/* the "Keys" MIDI track, made the first time */
	RouteTimeAxisView* keys ()
	{
		if (!row_of ("Keys")) {
			VELMOR::MidiTrackList mt = session->new_midi_track (VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), true,
			                                                    std::shared_ptr<VELMOR::PluginInfo> (), nullptr, nullptr, 1, "Keys",
			                                                    VELMOR::PresentationInfo::max_order);
			EXPECT_EQ (mt.size (), 1u);
			EXPECT_TRUE (program_fixture::wait_for ([] { return row_of ("Keys") != nullptr; }, 5000));
		}
		return row_of ("Keys");
	}

	/* a MIDI region of one note per given channel, a beat apart, on `src` (a new source when null) */
	std::shared_ptr<VELMOR::Region> midi_region (std::vector<int> const& channels, Temporal::Beats at, std::shared_ptr<VELMOR::MidiSource> src = {})
	{
		if (!src) {
			src = session->create_midi_source_for_session ("keys");
			std::shared_ptr<VELMOR::MidiModel> m (new VELMOR::MidiModel ());
			src->set_model (m);
			auto lm = m->write_lock ();
			int i = 0;
			for (int ch : channels) {
				m->add_note_unlocked (VELMOR::MidiModel::NotePtr (new Noktal::Note<Beats> (ch, Beats (i++, 0), Beats (1, 0), 60 + ch, 100)));
			}
		}
		ZELT::PropertyList plist;
		plist.add (VELMOR::Properties::name, std::string ("keys"));
		plist.add (VELMOR::Properties::start, timepos_t (Beats ()));
		plist.add (VELMOR::Properties::length, timecnt_t (Beats (4, 0), timepos_t (Beats ())));
		std::shared_ptr<VELMOR::Region> r = VELMOR::RegionFactory::create (std::static_pointer_cast<VELMOR::Source> (src), plist, true);
		row_of ("Keys")->playlist ()->add_region (r, timepos_t (at));
		return r;
	}

	/* the command left one undo step named `name`; undo and redo restore exactly */
	void check_undo (std::string const& name, std::string const& before, std::string const& after)
	{
		EXPECT_EQ (session->next_undo (), name);
		session->undo (1);
		EXPECT_EQ (xml_of (*pl), before) << "undo of " << name;
		session->redo (1);
		EXPECT_EQ (xml_of (*pl), after) << "redo of " << name;
	}
};

} // namespace

TEST_F (EditorProcessingTest, ReverseIsOneUndoStepOverANewFile)
{
	use ("Proc");
	const std::vector<float> orig = material (region);
	const std::string before = xml_of (*pl);
	const uint32_t depth = session->undo_depth ();
	editor ()->reverse_region ();
	ASSERT_EQ (session->undo_depth (), depth + 1);
	ASSERT_EQ (pl->region_list ().size (), 1u);
	std::shared_ptr<VELMOR::Region> out = pl->region_list ().front ();
	EXPECT_NE (out, region);
	EXPECT_EQ (out->position_sample (), rate);
	const std::vector<float> rev = material (out);
	ASSERT_EQ (rev.size (), orig.size ());
	for (size_t i = 0; i < rev.size (); i += 997) {
		ASSERT_EQ (rev[i], orig[orig.size () - 1 - i]) << i;
	}
	std::shared_ptr<VELMOR::FileSource> fs = std::dynamic_pointer_cast<VELMOR::FileSource> (out->source (0));
	ASSERT_TRUE (fs);
	EXPECT_TRUE (Glib::file_test (fs->path (), Glib::FILE_TEST_EXISTS));
	check_undo ("reverse regions", before, xml_of (*pl));
	/* saved with the session: the file is named in the session file */
	ASSERT_EQ (session->save_state (), 0);
	const std::string saved = Glib::file_get_contents (Glib::build_filename (session->path (), session->name () + ".praxel"));
	EXPECT_NE (saved.find (Glib::path_get_basename (fs->path ())), std::string::npos);
}

TEST_F (EditorProcessingTest, StripSilenceDialogPreviewsAndCuts)
{
	use ("Proc");
	const std::string before = xml_of (*pl);
	size_t previewed = 0;
	/* cancelled: nothing changes */
	when_shown ([] () { return (Gtk::Dialog*) editor ()->strip_silence_dialog (); },
	            [] (Gtk::Dialog& d) { d.response (Gtk::RESPONSE_CANCEL); });
	const uint32_t depth = session->undo_depth ();
	editor ()->strip_region_silence ();
	EXPECT_EQ (session->undo_depth (), depth);
	EXPECT_EQ (xml_of (*pl), before);

	when_shown ([] () { return (Gtk::Dialog*) editor ()->strip_silence_dialog (); },
	            [&previewed] (Gtk::Dialog& dlg) {
		            StripSilenceDialog& d = static_cast<StripSilenceDialog&> (dlg);
		            d.threshold_spinner ().set_value (-50);
		            /* lengths as a committed clock edit gives them */
		            d.minimum_length_clock ().set_duration (timecnt_t (rate / 5), true);
		            d.minimum_length_clock ().ValueChanged ();
		            d.fade_length_clock ().set_duration (timecnt_t (rate / 1000), true);
		            d.fade_length_clock ().ValueChanged ();
		            /* the preview follows the values once the search has run */
		            Glib::signal_timeout ().connect (
		                    [&d, &previewed] () {
			                    if (!d.ready () || d.n_silence_rects () == 0) {
				                    return true;
			                    }
			                    previewed = d.n_silence_rects ();
			                    d.response (Gtk::RESPONSE_OK);
			                    return false;
		                    },
		                    20);
	            });
	editor ()->strip_region_silence ();
	EXPECT_EQ (previewed, 1u);
	ASSERT_EQ (pl->region_list ().size (), 2u);
	const auto listed = pl->region_list ();
	std::vector<std::shared_ptr<VELMOR::Region>> rs (listed.begin (), listed.end ());
	std::sort (rs.begin (), rs.end (), [] (auto const& a, auto const& b) { return a->position_sample () < b->position_sample (); });
	const samplecnt_t fade = rate / 1000;
	EXPECT_EQ (rs[0]->position_sample (), rate);
	EXPECT_NEAR ((double) rs[0]->length_samples (), rate / 2 + fade, 2);
	EXPECT_NEAR ((double) rs[1]->position_sample (), rate + rate / 2 + rate - fade, 2);
	EXPECT_NEAR ((double) rs[1]->last_sample (), 2 * rate + rate - 1, 2);
	EXPECT_EQ (editor ()->strip_silence_dialog ()->n_silence_rects (), 0u) << "the preview goes with the dialog";
	check_undo ("strip silence", before, xml_of (*pl));
}

TEST (TimeFXOptions, ContentsRowsGiveTheStretcherBits)
{
	struct Case {
		int index;
		bool pitching, minimize, formants;
		uint32_t opts;
		float pitch;
		int alternative;
	};
	const uint32_t finer = 0x20000000;
	const Case cases[] = {
		{ 0, false, false, false, finer | 0x00200000 | 0x00002000 | 0x00000200, 1.f, 0 },
		{ 1, false, true, false, finer | 0x00002000 | 0x00000200 | 0x10, 1.f, 0 },
		{ 2, false, false, true, finer | 0x00000200 | 0x01000000, 1.f, 0 },
		{ 3, false, false, false, finer | 0x00000100, 1.f, 0 },
		{ 4, false, false, false, finer, 1.f, 0 },
		{ 5, false, false, false, finer | 0x00100000 | 0x00002000, 1.f, 0 },
		/* resampling ignores the check buttons and plays at the stretch's speed */
		{ 6, false, true, true, finer | 0x00100000 | 0x10 | 0x00000200, 0.5f, 0 },
		{ 7, false, false, false, finer, 1.f, 1 },
		/* pitch mode is the crisp row, with high-quality pitch, whatever is chosen */
		{ 0, true, true, true, finer | 0x02000000 | 0x10 | 0x01000000, 1.f, 0 },
		{ 9, false, false, false, finer, 1.f, 0 },
	};
	for (auto const& c : cases) {
		VELMOR::TimeFXRequest req;
		req.time_fraction = ratio_t (2, 1);
		TimeFXDialog::set_options (req, c.index, c.pitching, c.minimize, c.formants);
		EXPECT_EQ (req.opts, c.opts) << "row " << c.index;
		EXPECT_FLOAT_EQ (req.pitch_fraction, c.pitch) << "row " << c.index;
		EXPECT_EQ (req.use_alternative_stretcher, c.alternative) << "row " << c.index;
	}
}

TEST_F (EditorProcessingTest, TimeStretchAndPitchShiftThroughTheDialog)
{
	struct Case {
		const char* what;
		bool pitch;
		int contents;       /* the "Contents" entry chosen */
		double percent;     /* stretch */
		int semitones;      /* pitch */
		int response;
		double seconds;     /* of the result */
		double hz;
		const char* undo;   /* null: no undo step */
		int index_after;    /* the "Contents" entry kept for the next run */
	};
	const Case cases[] = {
		{ "rubber band by 1.5", false, 4, 150, 0, Gtk::RESPONSE_ACCEPT, 3.0, 440, "stretch/shrink", 4 },
		{ "alternative by 1.5", false, 7, 150, 0, Gtk::RESPONSE_ACCEPT, 3.0, 440, "stretch/shrink", 7 },
		/* only a run that asks for a change keeps the choice */
		{ "dismissed", false, 4, 150, 0, Gtk::RESPONSE_CANCEL, 2.0, 440, nullptr, 7 },
		{ "unchanged", false, 4, 100, 0, Gtk::RESPONSE_ACCEPT, 2.0, 440, nullptr, 7 },
		{ "an octave up", true, 2, 100, 12, Gtk::RESPONSE_ACCEPT, 2.0, 880, "pitch shift", 2 },
		{ "an octave down", true, 4, 100, -12, Gtk::RESPONSE_ACCEPT, 2.0, 220, "pitch shift", 4 },
	};
	for (auto const& c : cases) {
		use ("Tone");
		const std::string before = xml_of (*pl);
		const uint32_t depth = session->undo_depth ();
		when_shown ([] () { return (Gtk::Dialog*) editor ()->current_timefx_dialog (); },
		            [&c] (Gtk::Dialog& dlg) {
			            TimeFXDialog& d = static_cast<TimeFXDialog&> (dlg);
			            d.stretch_opts_selector.set_active (c.contents);
			            if (c.pitch) {
				            d.semitones_spinner.set_value (c.semitones);
			            } else {
				            d.percent_spinner.set_value (c.percent);
			            }
			            d.response (c.response);
		            });
		RegionSelection sel = editor ()->get_selection ().regions;
		const int res = c.pitch ? editor ()->pitch_shift (sel, 1.2f) : editor ()->time_stretch (sel, ratio_t (1, 1), false);
		EXPECT_EQ (res, c.response == Gtk::RESPONSE_ACCEPT ? 0 : -1) << c.what;
		ASSERT_EQ (pl->region_list ().size (), 1u) << c.what;
		std::shared_ptr<VELMOR::Region> out = pl->region_list ().front ();
		EXPECT_EQ (out->position_sample (), rate) << c.what;
		EXPECT_EQ (out->length_samples (), (samplecnt_t) std::llround (c.seconds * rate)) << c.what;
		EXPECT_NEAR (frequency_of (material (out)), c.hz, c.hz * 0.01) << c.what;
		EXPECT_EQ (editor ()->stretch_option_index, c.index_after) << "the choice carries over: " << c.what;
		if (c.undo) {
			EXPECT_EQ (session->undo_depth (), depth + 1) << c.what;
			check_undo (c.undo, before, xml_of (*pl));
		} else {
			EXPECT_EQ (session->undo_depth (), depth) << c.what;
			EXPECT_EQ (xml_of (*pl), before) << c.what;
		}
	}
}

/* The time-stretch tool: dragging a region's end edge stretches the
 * selection by the new length over the old, through the dialog, as one
 * "stretch/shrink" step; the box shows the span while dragging. */
TEST_F (EditorProcessingTest, TimeStretchToolDragsTheEndEdge)
{
	use ("Tone");
	editor ()->set_mouse_mode (MouseTimeFX, true);
	editor ()->set_snap_mode (SnapOff);
	RegionView* rv = rtv->view ()->find_view (region);
	ASSERT_TRUE (rv);
	const samplecnt_t spp = editor ()->samples_per_pixel ();
	const VelmorCanvas::Duple from = rv->get_canvas_group ()->item_to_window (VelmorCanvas::Duple (rv->width () * 0.75, rv->height () * 0.5));
	/* to half again the region's width after its start */
	const double dx = rv->width () * 0.75;
	const uint32_t depth = session->undo_depth ();
	const std::string before = xml_of (*pl);
	double accepted_percent = 0;
	when_shown ([] () { return (Gtk::Dialog*) editor ()->current_timefx_dialog (); },
	            [&accepted_percent] (Gtk::Dialog& dlg) {
		            TimeFXDialog& d = static_cast<TimeFXDialog&> (dlg);
		            accepted_percent = d.percent_spinner.get_value ();
		            d.stretch_opts_selector.set_active (4);
		            d.response (Gtk::RESPONSE_ACCEPT);
	            });
	pointer (GDK_BUTTON_PRESS, from.x, from.y);
	for (int i = 1; i <= 4; ++i) {
		pointer (GDK_MOTION_NOTIFY, from.x + dx * i / 4, from.y);
	}
	pointer (GDK_BUTTON_RELEASE, from.x + dx, from.y);
	editor ()->set_mouse_mode (MouseObject, true);
	EXPECT_NEAR (accepted_percent, 150.0, 100.0 * 2 * spp / (2.0 * rate)) << "the dialog starts at the dragged ratio";
	ASSERT_EQ (pl->region_list ().size (), 1u);
	std::shared_ptr<VELMOR::Region> out = pl->region_list ().front ();
	EXPECT_EQ (out->position_sample (), rate);
	EXPECT_NEAR ((double) out->length_samples (), 3.0 * rate, 2.0 * spp);
	EXPECT_NEAR (frequency_of (material (out)), 440.0, 4.4);
	EXPECT_EQ (session->undo_depth (), depth + 1);
	check_undo ("stretch/shrink", before, xml_of (*pl));
}

/* Splitting at transients cuts the region at each click, one "split
 * regions" step; placing a transient adds one where the edit point is. */
TEST_F (EditorProcessingTest, SplitAtTransientsAndPlaceTransient)
{
	use ("Clicks");
	const std::string before = xml_of (*pl);
	editor ()->split_region_at_transients ();
	const auto listed = pl->region_list ();
	std::vector<std::shared_ptr<VELMOR::Region>> rs (listed.begin (), listed.end ());
	std::sort (rs.begin (), rs.end (), [] (auto const& a, auto const& b) { return a->position_sample () < b->position_sample (); });
	ASSERT_EQ (rs.size (), click_positions.size () + 1);
	const double tol = 3 * rate / 1000.0;
	EXPECT_EQ (rs.front ()->position_sample (), rate);
	for (size_t i = 0; i < click_positions.size (); ++i) {
		EXPECT_NEAR ((double) rs[i + 1]->position_sample (), (double) (rate + click_positions[i]), tol) << "piece " << i + 1;
		EXPECT_EQ (rs[i]->position_sample () + rs[i]->length_samples (), rs[i + 1]->position_sample ()) << "pieces touch";
	}
	EXPECT_EQ (rs.back ()->last_sample (), rate + 2 * rate - 1);
	check_undo ("split regions", before, xml_of (*pl));

	use ("Tone");
	editor ()->set_edit_point_preference (EditAtPlayhead);
	const uint32_t depth = session->undo_depth ();
	session->request_locate (rate + rate / 3);
	ASSERT_TRUE (program_fixture::wait_for ([] { return session->transport_sample () == rate + rate / 3; }, 5000));
	editor ()->place_transient ();
	EXPECT_EQ (session->undo_depth (), depth + 1);
	EXPECT_EQ (session->next_undo (), "place transient");
	std::vector<samplepos_t> placed = region->transients ();
	ASSERT_EQ (placed.size (), 1u);
	EXPECT_EQ (region->position_sample () + placed[0] - region->start_sample (), rate + rate / 3);
	session->undo (1);
	EXPECT_TRUE (region->transients ().empty ());
	session->redo (1);
	EXPECT_EQ (region->transients ().size (), 1u);
}

/* A region view draws one line per transient (placed or found) at its x
 * from the region's start, hidden when outside the region, following the
 * zoom; a tertiary click on a line removes that transient as one "remove
 * transient" step, and undo brings it back, a found one too. */
TEST_F (EditorProcessingTest, TransientLinesAndRemovingOne)
{
	use ("Tone");
	editor ()->set_mouse_mode (MouseObject, true);
	const samplepos_t pos = region->position_sample ();
	/* one found by analysis (kept as a place in the source), two placed,
	 * and one placed past the region's end */
	region->set_analysed_transients ({ region->start_sample () + rate });
	const std::vector<samplepos_t> placed = { pos + rate / 4, pos + rate / 2, pos + 2 * rate + 10 };
	for (samplepos_t p : placed) {
		region->add_transient (p);
	}
	AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rtv->view ()->find_view (region));
	ASSERT_TRUE (arv);
	ASSERT_TRUE (program_fixture::wait_for ([arv] { return arv->transient_lines ().size () == 4; }, 5000));

	auto check_lines = [&] (char const* when) {
		const double spp = editor ()->samples_per_pixel ();
		const std::vector<samplepos_t> expected = { pos + rate / 4, pos + rate / 2, pos + rate, pos + 2 * rate + 10 };
		ASSERT_EQ (arv->transient_lines ().size (), expected.size ()) << when;
		size_t i = 0;
		for (AudioRegionView::FeatureLine const& f : arv->transient_lines ()) {
			EXPECT_EQ (f.position, expected[i]) << when << " line " << i;
			const double x = std::round ((expected[i] - pos) / spp);
			EXPECT_DOUBLE_EQ (f.line->x0 (), x) << when << " line " << i;
			EXPECT_DOUBLE_EQ (f.line->x1 (), x) << when << " line " << i;
			EXPECT_EQ (f.line->visible (), i < 3) << when << " line " << i << ": shown only inside the region";
			EXPECT_EQ (f.line->get_data ("regionview"), (void*) arv);
			float const* stored = static_cast<float const*> (f.line->get_data ("position"));
			ASSERT_TRUE (stored);
			EXPECT_FLOAT_EQ (*stored, (float) x);
			++i;
		}
	};
	check_lines ("placed");
	const samplecnt_t zoom = editor ()->samples_per_pixel ();
	editor ()->temporal_zoom (zoom * 2);
	ASSERT_TRUE (program_fixture::wait_for ([arv, zoom] { return arv->get_samples_per_pixel () == zoom * 2; }, 5000));
	check_lines ("zoomed out");
	editor ()->temporal_zoom (zoom);
	ASSERT_TRUE (program_fixture::wait_for ([arv, zoom] { return arv->get_samples_per_pixel () == zoom; }, 5000));

	/* a tertiary click on the found transient's line */
	auto line_of = [arv] (samplepos_t at) -> VelmorCanvas::Line* {
		for (AudioRegionView::FeatureLine const& f : arv->transient_lines ()) {
			if (f.position == at) {
				return f.line;
			}
		}
		return nullptr;
	};
	VelmorCanvas::Line* found = line_of (pos + rate);
	ASSERT_TRUE (found);
	const VelmorCanvas::Duple at = found->item_to_window (VelmorCanvas::Duple (found->x0 (), arv->content_height () / 2));
	const uint32_t depth = session->undo_depth ();
	GdkEvent ev = {};
	ev.button.type = GDK_BUTTON_PRESS;
	ev.button.time = 5000;
	ev.button.x = at.x;
	ev.button.y = at.y;
	ev.button.button = 1;
	ev.button.state = Zedor2ezu::Keyboard::TertiaryModifier;
	editor ()->get_canvas ()->handle_event (&ev);
	ev.button.type = GDK_BUTTON_RELEASE;
	ev.button.time = 5100;
	ev.button.state |= GDK_BUTTON1_MASK;
	editor ()->get_canvas ()->handle_event (&ev);
	ASSERT_TRUE (program_fixture::wait_for ([arv] { return arv->transient_lines ().size () == 3; }, 5000));
	EXPECT_FALSE (line_of (pos + rate));
	EXPECT_EQ (session->undo_depth (), depth + 1);
	EXPECT_EQ (session->next_undo (), "remove transient");
	EXPECT_EQ (pl->region_list ().size (), 1u) << "the click leaves the region where it is";
	EXPECT_EQ (region->position_sample (), pos);

	session->undo (1);
	ASSERT_TRUE (program_fixture::wait_for ([arv] { return arv->transient_lines ().size () == 4; }, 5000));
	check_lines ("undone");
	session->redo (1);
	ASSERT_TRUE (program_fixture::wait_for ([arv] { return arv->transient_lines ().size () == 3; }, 5000));
	EXPECT_FALSE (line_of (pos + rate));

	/* a placed one, removed through the editor with its line */
	VelmorCanvas::Line* first = line_of (pos + rate / 4);
	ASSERT_TRUE (first);
	editor ()->remove_transient (first);
	ASSERT_TRUE (program_fixture::wait_for ([arv] { return arv->transient_lines ().size () == 2; }, 5000));
	EXPECT_EQ (region->transients ().size (), 2u);
	session->undo (1);
	ASSERT_TRUE (program_fixture::wait_for ([arv] { return arv->transient_lines ().size () == 3; }, 5000));
	EXPECT_TRUE (line_of (pos + rate / 4));
}

/* Moving and removing transients in the editor are steps saved with the
 * session's history: after the history is read back, each undo gives back the
 * region's transients and its saved state before the step, the lines follow,
 * and redo goes forward again. */
TEST_F (EditorProcessingTest, TransientEditsUndoAfterTheHistoryIsReadBack)
{
	use ("Tone");
	const samplepos_t pos = region->position_sample ();
	region->set_analysed_transients ({ region->start_sample () + rate });
	region->add_transient (pos + rate / 4);
	AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rtv->view ()->find_view (region));
	ASSERT_TRUE (arv);
	ASSERT_TRUE (program_fixture::wait_for ([arv] { return arv->transient_lines ().size () == 2; }, 5000));
	auto line_of = [arv] (samplepos_t at) -> VelmorCanvas::Line* {
		for (AudioRegionView::FeatureLine const& f : arv->transient_lines ()) {
			if (f.position == at) {
				return f.line;
			}
		}
		return nullptr;
	};
	auto lines_now = [arv] {
		std::vector<samplepos_t> v;
		for (AudioRegionView::FeatureLine const& f : arv->transient_lines ()) {
			v.push_back (f.position);
		}
		return v;
	};
	auto saved_region = [this] {
		XMLTree t;
		t.set_root (&region->get_state ());
		return t.write_buffer ();
	};
	struct Seen {
		std::string name;
		VELMOR::Region::TransientState state;
		std::string xml;
		std::vector<samplepos_t> lines;
	};
	std::vector<Seen> seen;
	auto record = [&] { seen.push_back (Seen { seen.empty () ? std::string () : session->next_undo (), region->transient_state (), saved_region (), lines_now () }); };
	record ();

	const uint32_t depth = session->undo_depth ();
	/* the placed one dragged 40 pixels later, as the line drag ends */
	VelmorCanvas::Line* placed = line_of (pos + rate / 4);
	ASSERT_TRUE (placed);
	const float x = *static_cast<float const*> (placed->get_data ("position")) + 40.f;
	ASSERT_TRUE (arv->update_transient (placed, x));
	const samplepos_t moved_to = pos + (samplepos_t) std::trunc (x * (double) arv->get_samples_per_pixel ());
	ASSERT_TRUE (program_fixture::wait_for ([&] { return line_of (moved_to) != nullptr; }, 5000));
	record ();
	/* the found one removed */
	VelmorCanvas::Line* found = line_of (pos + rate);
	ASSERT_TRUE (found);
	editor ()->remove_transient (found);
	ASSERT_TRUE (program_fixture::wait_for ([arv] { return arv->transient_lines ().size () == 1; }, 5000));
	record ();
	ASSERT_EQ (session->undo_depth (), depth + 2);
	EXPECT_EQ (seen[1].name, "move transient");
	EXPECT_EQ (seen[2].name, "remove transient");
	EXPECT_NE (seen[2].xml, seen[1].xml) << "the removed found transient is not saved with the region";

	ASSERT_EQ (0, session->save_state ());
	ASSERT_EQ (0, session->restore_history (""));
	/* (steps of other cases before these may or may not come back) */
	ASSERT_GE (session->undo_depth (), 2u) << "a transient step did not come back";
	EXPECT_EQ (seen.back ().state, region->transient_state ());
	EXPECT_EQ (seen.back ().xml, saved_region ());
	for (size_t i = seen.size () - 1; i > 0; --i) {
		SCOPED_TRACE ("undo " + seen[i].name);
		EXPECT_EQ (seen[i].name, session->next_undo ());
		editor ()->undo (1);
		EXPECT_EQ (seen[i - 1].state, region->transient_state ());
		EXPECT_EQ (seen[i - 1].xml, saved_region ());
		ASSERT_TRUE (program_fixture::wait_for ([&] { return lines_now () == seen[i - 1].lines; }, 5000)) << "the lines follow";
	}
	for (size_t i = 1; i < seen.size (); ++i) {
		SCOPED_TRACE ("redo " + seen[i].name);
		editor ()->redo (1);
		EXPECT_EQ (seen[i].state, region->transient_state ());
		EXPECT_EQ (seen[i].xml, saved_region ());
		ASSERT_TRUE (program_fixture::wait_for ([&] { return lines_now () == seen[i].lines; }, 5000)) << "the lines follow";
	}
}

/* The general split at points: positions outside the region, repeated or
 * out of order make no piece; with no position inside, a renamed copy. */
TEST_F (EditorProcessingTest, SplitAtPointsSkipsWhatMakesNoPiece)
{
	struct Case {
		const char* what;
		std::vector<double> at;       /* seconds on the timeline */
		std::vector<double> lengths;  /* of the pieces, seconds */
	};
	const Case cases[] = {
		{ "two inside", { 1.5, 2.0 }, { 0.5, 0.5, 1.0 } },
		{ "the first sample", { 1.0, 1.5 }, { 0.5, 1.5 } },
		{ "repeated and descending", { 2.0, 2.0, 1.5, 2.5 }, { 1.0, 0.5, 0.5 } },
		{ "outside", { 0.5, 3.5 }, { 2.0 } },
	};
	for (auto const& c : cases) {
		use ("Tone");
		std::vector<samplepos_t> pos;
		for (double s : c.at) {
			pos.push_back ((samplepos_t) (s * rate));
		}
		session->begin_reversible_command ("split regions");
		editor ()->split_region_at_points (region, pos, false, false);
		session->commit_reversible_command ();
		const auto listed = pl->region_list ();
		std::vector<std::shared_ptr<VELMOR::Region>> rs (listed.begin (), listed.end ());
		std::sort (rs.begin (), rs.end (), [] (auto const& a, auto const& b) { return a->position_sample () < b->position_sample (); });
		ASSERT_EQ (rs.size (), c.lengths.size ()) << c.what;
		samplepos_t at = rate;
		for (size_t i = 0; i < rs.size (); ++i) {
			EXPECT_EQ (rs[i]->position_sample (), at) << c.what;
			EXPECT_EQ (rs[i]->length_samples (), (samplecnt_t) (c.lengths[i] * rate)) << c.what;
			EXPECT_EQ (rs[i]->start_sample () - region->start_sample (), at - rate) << c.what;
			EXPECT_NE (rs[i]->name (), region->name ()) << c.what;
			at += rs[i]->length_samples ();
		}
	}
}

/* Asked to, the split selects its pieces, the ones whose views come later
 * too, and nothing else; nothing is left waiting once they are shown. */
TEST_F (EditorProcessingTest, SplitAtPointsCanSelectThePieces)
{
	use ("Tone");
	editor ()->get_selection ().clear_regions ();
	std::vector<samplepos_t> pos { (samplepos_t) (1.5 * rate), (samplepos_t) (2.5 * rate) };
	session->begin_reversible_command ("split regions");
	editor ()->split_region_at_points (region, pos, false, true);
	session->commit_reversible_command ();
	const auto listed = pl->region_list ();
	std::vector<std::shared_ptr<VELMOR::Region>> pieces (listed.begin (), listed.end ());
	ASSERT_EQ (3u, pieces.size ());
	auto selected = [this, &pieces] {
		RegionSelection const& rs = editor ()->get_selection ().regions;
		if (rs.size () != pieces.size ()) {
			return false;
		}
		for (auto const& p : pieces) {
			RegionView* rv = rtv->view () ? rtv->view ()->find_view (p) : nullptr;
			if (!rv || std::find (rs.begin (), rs.end (), rv) == rs.end ()) {
				return false;
			}
		}
		return true;
	};
	ASSERT_TRUE (program_fixture::wait_for (selected, 5000));
	EXPECT_TRUE (editor ()->get_selection ().regions.pending.empty ());
}

/* MIDI regions skip the dialog and are stretched by the ratio asked for at
 * once, at their own position or, with a fixed end, so that they end where
 * they ended; one "stretch/shrink" step. */
TEST_F (EditorProcessingTest, MidiRegionsStretchWithoutTheDialog)
{
	ASSERT_TRUE (keys ());
	struct Case {
		ratio_t ratio;
		bool fixed_end;
	};
	for (Case const& c : { Case { ratio_t (2, 1), false }, Case { ratio_t (1, 2), true } }) {
		rtv = row_of ("Keys");
		pl = rtv->playlist ();
		pl->clear ();
		/* one note, on the second beat */
		region = midi_region ({ 0, 0 }, Beats (4, 0));
		{
			std::shared_ptr<VELMOR::MidiModel> m = std::dynamic_pointer_cast<VELMOR::MidiRegion> (region)->model ();
			auto lm = m->write_lock ();
			m->remove_note_unlocked (*m->notes ().begin ());
		}
		const timepos_t end = region->end_position ();
		const std::string before = xml_of (*pl);
		const uint32_t depth = session->undo_depth ();
		EXPECT_EQ (editor ()->time_stretch (std::list<std::shared_ptr<VELMOR::Region>> { region }, c.ratio, c.fixed_end), 0);
		EXPECT_FALSE (editor ()->current_timefx_dialog ()) << "no dialog for MIDI";
		ASSERT_EQ (pl->region_list ().size (), 1u);
		std::shared_ptr<VELMOR::Region> out = pl->region_list ().front ();
		EXPECT_NE (out, region);
		EXPECT_EQ (out->length ().beats (), Beats (4, 0) * c.ratio);
		if (c.fixed_end) {
			EXPECT_EQ (out->end_position ().beats (), end.beats ());
		} else {
			EXPECT_EQ (out->position ().beats (), Beats (4, 0));
		}
		std::shared_ptr<VELMOR::MidiRegion> mr = std::dynamic_pointer_cast<VELMOR::MidiRegion> (out);
		ASSERT_TRUE (mr && mr->model ());
		ASSERT_EQ (mr->model ()->notes ().size (), 1u);
		EXPECT_EQ ((*mr->model ()->notes ().begin ())->time (), Beats (1, 0) * c.ratio);
		EXPECT_EQ (session->undo_depth (), depth + 1);
		check_undo ("stretch/shrink", before, xml_of (*pl));
	}
}

/* A region or a range declared one bar gives the tempo: the global one or a
 * new marker at its start, as answered; one "set tempo from ..." step whose
 * undo brings the map back; a cancel or a bar of no length changes nothing. */
TEST_F (EditorProcessingTest, TempoFromARegionOrRangeAsOneBar)
{
	use ("Tone");
	auto npm_at = [] (samplepos_t s) { return Temporal::TempoMap::use ()->tempo_at (timepos_t (s)).note_types_per_minute (); };
	struct Case {
		const char* what;
		int meter;          /* beats in the bar */
		bool range;         /* else the region (2 s at 1 s) */
		int answer;         /* to "Define one bar" */
		const char* undo;   /* null: nothing recorded */
		size_t tempos;
		double at_zero, at_start;
	};
	const Case cases[] = {
		{ "range of 1.5 s as the global tempo", 4, true, 2, "set tempo from range", 1, 160, 160 },
		{ "region in 3/4 as a new marker", 3, false, 1, "set tempo from region", 2, 120, 90 },
		/* the tempo it is already: nothing changed, nothing recorded */
		{ "region in 4/4 as the global tempo", 4, false, 2, nullptr, 1, 120, 120 },
		{ "cancelled", 4, false, 0, nullptr, 1, 120, 120 },
	};
	for (auto const& c : cases) {
		const uint32_t depth0 = session->undo_depth ();
		if (c.meter != 4) {
			TempoMapChange tmc (*editor (), "meter");
			tmc.map ().set_meter (Temporal::Meter (c.meter, 4), timepos_t::from_superclock (0));
		}
		const uint32_t depth = session->undo_depth ();
		int asked = -2;
		editor ()->define_bar_answer = [&c, &asked] (int q) {
			asked = q;
			return c.answer;
		};
		if (c.range) {
			/* the edit range: the range tool's time selection */
			editor ()->set_mouse_mode (Editing::MouseRange, true);
			editor ()->get_selection ().set (timepos_t (rate), timepos_t (rate + rate * 3 / 2));
			editor ()->use_range_as_bar ();
			editor ()->set_mouse_mode (Editing::MouseObject, true);
		} else {
			editor ()->set_tempo_from_region ();
		}
		EXPECT_EQ (asked, 0) << c.what << ": one tempo and one meter: asked";
		EXPECT_EQ (Temporal::TempoMap::use ()->n_tempos (), c.tempos) << c.what;
		EXPECT_NEAR (npm_at (0), c.at_zero, 1e-6) << c.what;
		EXPECT_NEAR (npm_at (rate), c.at_start, 1e-6) << c.what;
		if (c.undo) {
			EXPECT_EQ (session->undo_depth (), depth + 1) << c.what;
			EXPECT_EQ (session->next_undo (), c.undo) << c.what;
			session->undo (1);
			EXPECT_EQ (Temporal::TempoMap::use ()->n_tempos (), 1u) << c.what;
		} else {
			EXPECT_EQ (session->undo_depth (), depth) << c.what;
		}
		EXPECT_NEAR (npm_at (rate), 120, 1e-6) << "undone: " << c.what;
		while (session->undo_depth () > depth0) {
			session->undo (1);
		}
		editor ()->get_selection ().clear ();
		use ("Tone");
	}
	/* a bar of no length is refused with a message, not made infinitely fast */
	int asked = -2;
	editor ()->define_bar_answer = [&asked] (int q) {
		asked = q;
		return 2;
	};
	const uint32_t depth = session->undo_depth ();
	EXPECT_FALSE (editor ()->define_one_bar (timepos_t (rate), timepos_t (rate), "range"));
	EXPECT_EQ (asked, -1);
	EXPECT_EQ (session->undo_depth (), depth);
	EXPECT_NEAR (npm_at (0), 120, 1e-6);
	editor ()->define_bar_answer = nullptr;
}

/* Relative alignment moves the earliest region's point to the edit point
 * and the others as far; trimming to the loop or punch range keeps what is
 * inside it. One step each, none when nothing moves. */
TEST_F (EditorProcessingTest, AlignRelativeAndTrimToLoopOrPunch)
{
	struct Case {
		const char* what;
		std::function<void ()> run;
		double edit;                                /* seconds, the playhead */
		std::vector<std::pair<double, double>> out; /* position, length in seconds, in time order */
		const char* undo;
	};
	const double loop_s = 10.5, loop_e = 12.5;
	const Case cases[] = {
		{ "start relative", [] { editor ()->align_regions_relative (VELMOR::Start); }, 4, { { 4, 1 }, { 6, 1 }, { 20, 1 } }, "align selection (relative)" },
		{ "start relative later", [] { editor ()->align_regions_relative (VELMOR::Start); }, 15, { { 15, 1 }, { 17, 1 }, { 20, 1 } }, "align selection (relative)" },
		{ "already there", [] { editor ()->align_regions_relative (VELMOR::Start); }, 10, { { 10, 1 }, { 12, 1 }, { 20, 1 } }, nullptr },
		{ "end relative", [] { editor ()->align_regions_relative (VELMOR::End); }, 4, { { 3.0 + 1.0 / rate, 1 }, { 5.0 + 1.0 / rate, 1 }, { 20, 1 } }, "align selection (relative)" },
		{ "trim to loop", [] { editor ()->trim_region_to_loop (); }, 0, { { 10.5, 0.5 }, { 12, 0.5 }, { 20, 1 } }, "trim to loop" },
		{ "trim to punch", [] { editor ()->trim_region_to_punch (); }, 0, { { 10.5, 0.5 }, { 12, 0.5 }, { 20, 1 } }, "trim to punch" },
	};
	editor ()->set_edit_point_preference (EditAtPlayhead);
	for (VELMOR::Location::Flags f : { VELMOR::Location::IsAutoLoop, VELMOR::Location::IsAutoPunch }) {
		session->locations ()->add (new VELMOR::Location (*session, timepos_t ((samplepos_t) (loop_s * rate)), timepos_t ((samplepos_t) (loop_e * rate)), "r", f));
	}
	for (auto const& c : cases) {
		use ("Tone");
		std::shared_ptr<VELMOR::Region> a = region;
		a->trim_end (timepos_t (a->position_sample () + rate - 1));
		a->set_position (timepos_t (10 * rate));
		ZELT::PropertyList plist;
		plist.add (VELMOR::Properties::name, std::string ("b"));
		std::shared_ptr<VELMOR::Region> b = VELMOR::RegionFactory::create (a, plist, true);
		std::shared_ptr<VELMOR::Region> unselected = VELMOR::RegionFactory::create (a, plist, true);
		pl->add_region (b, timepos_t (12 * rate));
		pl->add_region (unselected, timepos_t (20 * rate));
		ASSERT_TRUE (program_fixture::wait_for ([&] { return rtv->view ()->find_view (a) && rtv->view ()->find_view (b); }, 5000));
		std::vector<RegionView*> v { rtv->view ()->find_view (b), rtv->view ()->find_view (a) };
		editor ()->get_selection ().set (v);
		session->request_locate ((samplepos_t) (c.edit * rate));
		ASSERT_TRUE (program_fixture::wait_for ([&] { return session->transport_sample () == (samplepos_t) (c.edit * rate); }, 5000));
		const std::string before = xml_of (*pl);
		const uint32_t depth = session->undo_depth ();
		c.run ();
		const auto listed = pl->region_list ();
		std::vector<std::shared_ptr<VELMOR::Region>> rs (listed.begin (), listed.end ());
		std::sort (rs.begin (), rs.end (), [] (auto const& x, auto const& y) { return x->position_sample () < y->position_sample (); });
		ASSERT_EQ (rs.size (), c.out.size ()) << c.what;
		for (size_t i = 0; i < rs.size (); ++i) {
			EXPECT_EQ (rs[i]->position_sample (), (samplepos_t) std::llround (c.out[i].first * rate)) << c.what << " region " << i;
			EXPECT_EQ (rs[i]->length_samples (), (samplecnt_t) std::llround (c.out[i].second * rate)) << c.what << " region " << i;
		}
		if (c.undo) {
			EXPECT_EQ (session->undo_depth (), depth + 1) << c.what;
			check_undo (c.undo, before, xml_of (*pl));
		} else {
			EXPECT_EQ (session->undo_depth (), depth) << c.what;
		}
	}
}

/* Tags: the dialog's word on every selected region, one step; a blank word
 * or a cancel changes nothing. */
TEST_F (EditorProcessingTest, TagsFromTheTagDialog)
{
	struct Case {
		const char* entered;
		bool ok;
		const char* tags; /* null: unchanged */
	};
	const Case cases[] = {
		{ "  drums ", true, "drums" },
		{ "   ", true, nullptr },
		{ "keep", false, nullptr },
	};
	for (auto const& c : cases) {
		use ("Tone");
		const std::string was = region->tags ();
		const uint32_t depth = session->undo_depth ();
		editor ()->tag_dialog_answer = [&c] (std::string& t) {
			t = c.entered;
			return c.ok;
		};
		editor ()->tag_selected_region ();
		if (c.tags) {
			EXPECT_EQ (region->tags (), c.tags);
			EXPECT_EQ (session->undo_depth (), depth + 1);
			EXPECT_EQ (session->next_undo (), "tag regions");
			session->undo (1);
			EXPECT_EQ (region->tags (), was);
			session->redo (1);
			EXPECT_EQ (region->tags (), c.tags);
		} else {
			EXPECT_EQ (region->tags (), was) << c.entered;
			EXPECT_EQ (session->undo_depth (), depth) << c.entered;
		}
	}
	editor ()->tag_dialog_answer = nullptr;
}

/* Unlinking: selected MIDI regions that share a source share one new
 * source afterwards, or each gets its own; de-interlacing splits a region
 * of two channels into two regions and a one-channel region not at all. */
TEST_F (EditorProcessingTest, UnlinkAndDeinterlaceMidiRegions)
{
	RouteTimeAxisView* k = keys ();
	ASSERT_TRUE (k);
	pl = k->playlist ();
	rtv = k;
	struct Case {
		const char* what;
		std::function<void ()> run;
		const char* undo;
		size_t sources_after; /* distinct sources among the playlist's regions */
		size_t regions_after;
	};
	const Case cases[] = {
		{ "unlink from unselected", [] { editor ()->fork_regions_from_unselected (); }, "Unlink from unselected", 2, 3 },
		{ "unlink each", [] { editor ()->fork_selected_regions (); }, "Fork Region(s)", 3, 3 },
	};
	for (auto const& c : cases) {
		pl->clear ();
		/* a and b share one source; c is on it too but stays unselected */
		std::shared_ptr<VELMOR::Region> a = midi_region ({ 0 }, Beats (0, 0));
		std::shared_ptr<VELMOR::MidiSource> shared = std::dynamic_pointer_cast<VELMOR::MidiRegion> (a)->midi_source (0);
		std::shared_ptr<VELMOR::Region> b = midi_region ({}, Beats (8, 0), shared);
		midi_region ({}, Beats (16, 0), shared);
		ASSERT_TRUE (program_fixture::wait_for ([&] { return k->view ()->find_view (a) && k->view ()->find_view (b); }, 5000)) << c.what;
		std::vector<RegionView*> v { k->view ()->find_view (a), k->view ()->find_view (b) };
		editor ()->get_selection ().set (v);
		const std::string before = xml_of (*pl);
		c.run ();
		std::set<std::shared_ptr<VELMOR::Source>> srcs;
		for (auto const& r : pl->region_list ()) {
			srcs.insert (r->source (0));
		}
		EXPECT_EQ (pl->region_list ().size (), c.regions_after) << c.what;
		EXPECT_EQ (srcs.size (), c.sources_after) << c.what;
		/* the material went along */
		for (auto const& r : pl->region_list ()) {
			std::shared_ptr<VELMOR::MidiRegion> mr = std::dynamic_pointer_cast<VELMOR::MidiRegion> (r);
			ASSERT_TRUE (mr && mr->model ());
			EXPECT_EQ (mr->model ()->notes ().size (), 1u) << c.what;
		}
		check_undo (c.undo, before, xml_of (*pl));
	}

	for (std::vector<int> channels : { std::vector<int> { 0, 9 }, std::vector<int> { 3 } }) {
		pl->clear ();
		std::shared_ptr<VELMOR::Region> r = midi_region (channels, Beats (0, 0));
		ASSERT_TRUE (program_fixture::wait_for ([&] { return k->view ()->find_view (r); }, 5000));
		std::vector<RegionView*> v { k->view ()->find_view (r) };
		editor ()->get_selection ().set (v);
		const std::string before = xml_of (*pl);
		const uint32_t depth = session->undo_depth ();
		editor ()->deinterlace_selected_midi_regions ();
		if (channels.size () == 1) {
			EXPECT_EQ (pl->region_list ().size (), 1u);
			EXPECT_EQ (session->undo_depth (), depth) << "nothing to split: no undo step";
			continue;
		}
		ASSERT_EQ (pl->region_list ().size (), 2u);
		for (auto const& x : pl->region_list ()) {
			std::shared_ptr<VELMOR::MidiRegion> mr = std::dynamic_pointer_cast<VELMOR::MidiRegion> (x);
			ASSERT_TRUE (mr && mr->model ());
			EXPECT_EQ (mr->model ()->notes ().size (), 1u);
		}
		check_undo ("de-interlace midi", before, xml_of (*pl));
	}
}

/* Moving to the next or previous transient of the selected regions: from
 * one exactly on a transient to the one after it, and back. */
TEST_F (EditorProcessingTest, MoveToNextAndPreviousTransient)
{
	use ("Clicks");
	editor ()->get_selection ().tracks.clear ();
	const double tol = 3 * rate / 1000.0;
	auto at = [] () { return (double) session->transport_sample (); };
	auto settle_at = [] (std::function<bool (samplepos_t)> ok) {
		return program_fixture::wait_for ([&] { return ok (session->transport_sample ()); }, 5000);
	};
	session->request_locate (0);
	ASSERT_TRUE (settle_at ([] (samplepos_t s) { return s == 0; }));
	for (size_t i = 0; i < 3; ++i) {
		const samplepos_t before = session->transport_sample ();
		editor ()->tab_to_transient (true);
		ASSERT_TRUE (settle_at ([before] (samplepos_t s) { return s != before; })) << "forward " << i;
		EXPECT_NEAR (at (), (double) (rate + click_positions[i]), tol) << "forward " << i;
	}
	const samplepos_t before = session->transport_sample ();
	editor ()->tab_to_transient (false);
	ASSERT_TRUE (settle_at ([before] (samplepos_t s) { return s != before; }));
	EXPECT_NEAR (at (), (double) (rate + click_positions[1]), tol);
}

/* Cutting a long take into many pieces (here 600) takes a while: the dialog
 * shows how far it is, and the program goes on drawing, while it runs. */
TEST_F (EditorProcessingTest, StripSilenceShowsItsProgressWhileItCuts)
{
	std::vector<float> v;
	const int half = rate / 20;
	const std::vector<float> tone = editor_test::sine (440, half, rate);
	for (int k = 0; k < 600; ++k) {
		v.insert (v.end (), tone.begin (), tone.end ());
		v.resize (v.size () + half, 0.f);
	}
	const std::string path = Glib::build_filename (tmpdir, "Takes.wav");
	ASSERT_TRUE (editor_test::write_float_wav (path, v, rate));
	editor ()->do_import (std::vector<std::string> (1, path), ImportAsTrack, nullptr, timepos_t ());
	ASSERT_TRUE (program_fixture::wait_for ([] { return row_of ("Takes") != nullptr; }, 10000));
	use ("Takes");
	bool applied = false;
	std::set<double> shown; /* the fractions the bar showed while the cutting ran */
	sigc::connection watch;
	when_shown ([] () { return (Gtk::Dialog*) editor ()->strip_silence_dialog (); },
	            [&] (Gtk::Dialog& dlg) {
		            StripSilenceDialog& d = static_cast<StripSilenceDialog&> (dlg);
		            Glib::signal_timeout ().connect ([&d, &applied, &shown, &watch] () {
			            if (!d.ready ()) {
				            return true;
			            }
			            /* from here on every look comes while the cutting runs */
			            watch = Glib::signal_timeout ().connect ([&d, &shown] () {
				            const double f = d.progress_fraction ();
				            if (f > 0 && f < 1) {
					            shown.insert (f);
				            }
				            return true;
			            }, 1);
			            applied = true;
			            d.response (Gtk::RESPONSE_OK);
			            return false;
		            }, 20);
	            });
	editor ()->strip_region_silence ();
	watch.disconnect ();
	ASSERT_TRUE (applied);
	EXPECT_EQ (pl->region_list ().size (), 600u);
	EXPECT_GE (shown.size (), 2u) << "the bar did not move while the regions were cut";
}
