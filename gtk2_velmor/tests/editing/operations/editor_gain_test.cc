/* Region gain from the editor, on a session of the dummy backend: normalising
 * by peak, true peak, RMS and loudness (measured through the engine's own
 * analysis afterwards), the normalise dialog, gain steps and envelope
 * commands, each one undo step that undo and redo take back and forth. */

#include <cmath>
#include <cstdio>
#include <functional>

#include <glibmm/miscutils.h>
#include <gtkmm/dialog.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/toggleaction.h>

#include <gtest/gtest.h>
#include <gtkmm/button.h>

#include "zelt/xml.h"

#include "velmor/control/automation_list.h"
#include "velmor/media/analysis_graph.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "zedor2ezu/actions.h"

#include "app/ui/velmor_ui.h"
#include "editing/editor/editor.h"
#include "editing/dialogs/normalize_dialog.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"
#include "editing/rows/stream_view.h"

#include "../../common/program_fixture.h"
#include "../editor_suite.h"

using namespace Editing;
using namespace Temporal;

namespace {

const int rate = 48000;

/* A mono 32-bit float WAV file. */
bool
write_wav (std::string const& path, std::vector<float> const& data)
{
	FILE* f = fopen (path.c_str (), "wb");
	if (!f) {
		return false;
	}
	auto u32 = [f] (uint32_t v) { fwrite (&v, 4, 1, f); };
	auto u16 = [f] (uint16_t v) { fwrite (&v, 2, 1, f); };
	const uint32_t bytes = (uint32_t) (data.size () * 4);
	fwrite ("RIFF", 1, 4, f);
	u32 (36 + bytes);
	fwrite ("WAVEfmt ", 1, 8, f);
	u32 (16);
	u16 (3); /* float */
	u16 (1);
	u32 (rate);
	u32 (rate * 4);
	u16 (4);
	u16 (32);
	fwrite ("data", 1, 4, f);
	u32 (bytes);
	fwrite (data.data (), 4, data.size (), f);
	return fclose (f) == 0;
}

/* Three seconds of each: a pulse train of peak 0.5 and RMS 0.25 (a quarter of
 * the samples at ±0.5), one of peak 0.9 and RMS 0.1, and a 997 Hz sine of
 * peak 0.25, one after the other. */
std::vector<float>
material ()
{
	std::vector<float> v;
	const int n = 3 * rate;
	for (int i = 0; i < n; ++i) {
		v.push_back (i % 4 == 0 ? ((i / 4) % 2 ? 0.5f : -0.5f) : 0.f);
	}
	/* 0.9 * sqrt (k) = 0.1: one sample in 81 */
	for (int i = 0; i < n; ++i) {
		v.push_back (i % 81 == 0 ? ((i / 81) % 2 ? 0.9f : -0.9f) : 0.f);
	}
	for (int i = 0; i < n; ++i) {
		v.push_back (0.25f * (float) std::sin (2 * M_PI * 997.0 * i / rate));
	}
	return v;
}

enum Piece { Pulse5 = 0, Pulse9 = 1, Sine = 2 };

double
db (double g)
{
	return 20 * std::log10 (g);
}

class EditorGainTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (editor_test::start_with_editor ("praxel-gain", "praxel-gain-test", tmpdir, app, session, 1200, 800));
		const std::string path = Glib::build_filename (tmpdir, "Levels.wav");
		ASSERT_TRUE (write_wav (path, material ()));
		editor ()->do_import (std::vector<std::string> (1, path), ImportAsTrack, nullptr, timepos_t ());
		ASSERT_TRUE (program_fixture::wait_for ([] { return row_of ("Levels") != nullptr; }, 5000));
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }

	RouteTimeAxisView* rtv = nullptr;
	std::shared_ptr<VELMOR::Playlist> pl;
	std::shared_ptr<VELMOR::Region> whole;

	void SetUp () override
	{
		rtv = row_of ("Levels");
		ASSERT_TRUE (rtv);
		pl = rtv->playlist ();
		if (!whole) {
			ASSERT_FALSE (pl->region_list ().empty ());
			whole = pl->region_list ().front ();
		}
		editor ()->get_selection ().clear ();
		pl->clear ();
		editor ()->dialog_answer = nullptr;
	}
	void TearDown () override { editor ()->dialog_answer = nullptr; }

	/* one of the three pieces of the file, at `at` seconds, selected with the others made so */
	std::shared_ptr<VELMOR::AudioRegion> cut (Piece p, double at)
	{
		ZELT::PropertyList plist;
		plist.add (VELMOR::Properties::start, timepos_t ((samplepos_t) p * 3 * rate));
		plist.add (VELMOR::Properties::length, timecnt_t (3 * rate));
		plist.add (VELMOR::Properties::name, std::string ("piece"));
		std::shared_ptr<VELMOR::Region> r = VELMOR::RegionFactory::create (whole, plist, true);
		pl->add_region (r, timepos_t ((samplepos_t) (at * rate)));
		return std::dynamic_pointer_cast<VELMOR::AudioRegion> (r);
	}

	void select (std::vector<std::shared_ptr<VELMOR::AudioRegion>> const& rs)
	{
		/* every region of the track has its view */
		ASSERT_TRUE (program_fixture::wait_for ([&] { return rtv->view () && rtv->view ()->region_views ().size () == pl->region_list ().size (); }, 5000));
		std::vector<RegionView*> v;
		for (auto const& r : rs) {
			for (RegionView* rv : rtv->view ()->region_views ()) {
				if (rv->region () == r) {
					v.push_back (rv);
				}
			}
		}
		ASSERT_EQ (v.size (), rs.size ());
		editor ()->get_selection ().set (v);
	}

	/* what the engine's analysis measures of a region as it plays */
	VELMOR::ExportAnalysisPtr analyse (std::shared_ptr<VELMOR::AudioRegion> const& r)
	{
		VELMOR::AnalysisGraph ag (session);
		ag.analyze_region (r);
		return ag.results ().empty () ? VELMOR::ExportAnalysisPtr () : ag.results ().begin ()->second;
	}
};

} // namespace

/* Each target and constraint governs as it should: the candidate with the
 * largest level against its target sets the gain. */
TEST_F (EditorGainTest, NormaliseByPeakRmsLoudnessAndTruePeak)
{
	typedef Editor::NormalizeSettings S;
	auto settings = [] (std::function<void (S&)> f) {
		S s;
		f (s);
		return s;
	};
	struct Case {
		const char* what;
		std::vector<Piece> pieces;
		S settings;
		/* the gain each region must get, in dB (NAN: measured below) */
		std::vector<double> want_db;
	};
	const Case cases[] = {
		{ "peak to -1 dBFS", { Pulse5 }, settings ([] (S& s) { s.target = -1; }), { -1 - db (0.5) } },
		{ "RMS governs the quiet-peaked, the peak the other", { Pulse5, Pulse9 }, settings ([] (S& s) { s.constrain_rms = true; s.rms_target = -9; }),
		  { -9 - db (0.25), -db (0.9) } },
		{ "all by the loudest peak", { Pulse5, Pulse9 }, settings ([] (S& s) { s.individually = false; }), { -db (0.9), -db (0.9) } },
		{ "a loudness target", { Sine }, settings ([] (S& s) { s.constrain_lufs = true; s.lufs_target = -23; }), { NAN } },
		{ "a true peak target", { Sine }, settings ([] (S& s) { s.true_peak = true; s.target = -1; }), { NAN } },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		pl->clear ();
		std::vector<std::shared_ptr<VELMOR::AudioRegion>> rs;
		for (size_t i = 0; i < k.pieces.size (); ++i) {
			rs.push_back (cut (k.pieces[i], 4.0 * i));
		}
		select (rs);
		const uint32_t depth = session->undo_depth ();
		ASSERT_TRUE (editor ()->normalize_regions (k.settings));
		EXPECT_EQ (session->undo_depth (), depth + 1);
		EXPECT_EQ (session->next_undo (), "normalize");
		std::vector<double> after;
		for (size_t i = 0; i < rs.size (); ++i) {
			after.push_back (rs[i]->scale_amplitude ());
			if (!std::isnan (k.want_db[i])) {
				EXPECT_NEAR (db (rs[i]->scale_amplitude ()), k.want_db[i], 1e-3) << i;
			}
		}
		if (k.settings.constrain_lufs) {
			VELMOR::ExportAnalysisPtr a = analyse (rs[0]);
			ASSERT_TRUE (a && a->loudness_valid);
			EXPECT_NEAR (a->integrated_loudness, -23.0, 0.1);
		}
		if (k.settings.true_peak) {
			VELMOR::ExportAnalysisPtr a = analyse (rs[0]);
			ASSERT_TRUE (a && a->true_peak_valid);
			EXPECT_NEAR (db (a->true_peak_level), -1.0, 0.1);
			EXPECT_LE (a->peak_level, a->true_peak_level + 1e-6);
		}
		editor ()->undo (1);
		for (auto const& r : rs) {
			EXPECT_EQ (r->scale_amplitude (), 1.0);
		}
		editor ()->redo (1);
		for (size_t i = 0; i < rs.size (); ++i) {
			EXPECT_EQ (rs[i]->scale_amplitude (), after[i]);
		}
	}
}

/* The dialog: its title and the own/common choice follow the number of
 * regions; the first time it offers the defaults; what was chosen comes back
 * next time; cancelling changes nothing. */
TEST_F (EditorGainTest, TheNormaliseDialogRemembersAndDecides)
{
	std::shared_ptr<VELMOR::AudioRegion> a = cut (Pulse5, 0);
	select ({ a });
	const uint32_t depth = session->undo_depth ();
	int opened = 0;
	editor ()->dialog_answer = [&] (Gtk::Dialog& d) {
		++opened;
		NormalizeDialog* nd = dynamic_cast<NormalizeDialog*> (&d);
		EXPECT_TRUE (nd);
		if (!nd) {
			return (int) Gtk::RESPONSE_CANCEL;
		}
		EXPECT_EQ (d.get_title (), "Normalize region");
		EXPECT_FALSE (nd->own_peak_button ());
		EXPECT_DOUBLE_EQ (nd->target_spin ().get_value (), 0.0);
		EXPECT_EQ (nd->unit_dropdown ().get_active (), "dBFS");
		EXPECT_FALSE (nd->rms_check ().get_active ());
		EXPECT_DOUBLE_EQ (nd->rms_spin ().get_value (), -9.0);
		EXPECT_FALSE (nd->lufs_check ().get_active ());
		EXPECT_DOUBLE_EQ (nd->lufs_spin ().get_value (), -14.0);
		return (int) Gtk::RESPONSE_CANCEL;
	};
	editor ()->normalize_region ();
	EXPECT_EQ (opened, 1);
	EXPECT_EQ (a->scale_amplitude (), 1.0);
	EXPECT_EQ (session->undo_depth (), depth);

	editor ()->dialog_answer = [&] (Gtk::Dialog& d) {
		NormalizeDialog& nd = dynamic_cast<NormalizeDialog&> (d);
		nd.target_spin ().set_value (-6.0);
		return (int) Gtk::RESPONSE_ACCEPT;
	};
	editor ()->normalize_region ();
	EXPECT_NEAR (db (a->scale_amplitude ()), -6 - db (0.5), 1e-3);
	EXPECT_EQ (session->next_undo (), "normalize");

	std::shared_ptr<VELMOR::AudioRegion> b = cut (Pulse9, 4);
	select ({ a, b });
	editor ()->dialog_answer = [&] (Gtk::Dialog& d) {
		NormalizeDialog& nd = dynamic_cast<NormalizeDialog&> (d);
		EXPECT_EQ (d.get_title (), "Normalize regions");
		EXPECT_DOUBLE_EQ (nd.target_spin ().get_value (), -6.0) << "the last target comes back";
		EXPECT_TRUE (nd.own_peak_button () && nd.own_peak_button ()->get_active ());
		EXPECT_TRUE (nd.common_peak_button ());
		if (nd.common_peak_button ()) {
			nd.common_peak_button ()->set_active (true);
		}
		return (int) Gtk::RESPONSE_ACCEPT;
	};
	editor ()->normalize_region ();
	EXPECT_NEAR (db (a->scale_amplitude ()), -6 - db (0.9), 1e-3);
	EXPECT_NEAR (db (b->scale_amplitude ()), -6 - db (0.9), 1e-3);
}

/* Cancel keeps what was typed for the next dialog (the own/common choice
 * only where it was offered); the targets show two decimals; Enter in the
 * peak target is "Normalize", Enter in the RMS or loudness target is not. */
TEST_F (EditorGainTest, TheNormaliseDialogKeepsWhatWasTypedOnCancelAndEnterNormalizes)
{
	std::shared_ptr<VELMOR::AudioRegion> a = cut (Pulse5, 0);
	std::shared_ptr<VELMOR::AudioRegion> b = cut (Pulse9, 4);
	select ({ a, b });
	const uint32_t depth = session->undo_depth ();
	editor ()->dialog_answer = [&] (Gtk::Dialog& d) {
		NormalizeDialog& nd = dynamic_cast<NormalizeDialog&> (d);
		for (Gtk::SpinButton* s : { &nd.target_spin (), &nd.rms_spin (), &nd.lufs_spin () }) {
			EXPECT_EQ (s->get_digits (), 2u);
		}
		nd.target_spin ().set_value (-3.25);
		nd.rms_check ().set_active (true);
		nd.rms_spin ().set_value (-12.5);
		nd.lufs_spin ().set_value (-20.0);
		if (nd.common_peak_button ()) {
			nd.common_peak_button ()->set_active (true);
		}
		return (int) Gtk::RESPONSE_CANCEL;
	};
	editor ()->normalize_region ();
	EXPECT_EQ (session->undo_depth (), depth) << "cancelled";

	select ({ a });
	std::vector<int> responses;
	editor ()->dialog_answer = [&] (Gtk::Dialog& d) {
		NormalizeDialog& nd = dynamic_cast<NormalizeDialog&> (d);
		EXPECT_DOUBLE_EQ (nd.target_spin ().get_value (), -3.25) << "kept on Cancel";
		EXPECT_TRUE (nd.rms_check ().get_active ());
		EXPECT_DOUBLE_EQ (nd.rms_spin ().get_value (), -12.5);
		EXPECT_DOUBLE_EQ (nd.lufs_spin ().get_value (), -20.0);
		nd.rms_check ().set_active (false);
		/* the default button is activated at once, its click follows shortly */
		Gtk::Button* normalize = dynamic_cast<Gtk::Button*> (d.get_widget_for_response (Gtk::RESPONSE_ACCEPT));
		EXPECT_TRUE (normalize);
		if (!normalize) {
			return (int) Gtk::RESPONSE_CANCEL;
		}
		int activated = 0;
		sigc::connection a = normalize->signal_activate ().connect ([&] () { ++activated; });
		sigc::connection c = d.signal_response ().connect ([&] (int r) { responses.push_back (r); });
		nd.rms_spin ().activate ();
		nd.lufs_spin ().activate ();
		EXPECT_EQ (activated, 0) << "Enter in the RMS or loudness target does nothing";
		nd.target_spin ().activate ();
		EXPECT_EQ (activated, 1) << "Enter in the peak target";
		EXPECT_TRUE (program_fixture::wait_for ([&] { return !responses.empty (); }, 3000));
		a.disconnect ();
		c.disconnect ();
		EXPECT_EQ (responses, std::vector<int>{ Gtk::RESPONSE_ACCEPT }) << "it is \"Normalize\"";
		return (int) Gtk::RESPONSE_CANCEL;
	};
	editor ()->normalize_region ();

	select ({ a, b });
	editor ()->dialog_answer = [&] (Gtk::Dialog& d) {
		NormalizeDialog& nd = dynamic_cast<NormalizeDialog&> (d);
		EXPECT_FALSE (nd.rms_check ().get_active ());
		EXPECT_TRUE (nd.common_peak_button () && nd.common_peak_button ()->get_active ()) << "the single region left the choice as it was";
		nd.own_peak_button ()->set_active (true);
		return (int) Gtk::RESPONSE_CANCEL;
	};
	editor ()->normalize_region ();
	/* the defaults again, for the tests after this one */
	editor ()->dialog_answer = [&] (Gtk::Dialog& d) {
		NormalizeDialog& nd = dynamic_cast<NormalizeDialog&> (d);
		nd.target_spin ().set_value (0);
		nd.rms_spin ().set_value (-9);
		nd.lufs_spin ().set_value (-14);
		return (int) Gtk::RESPONSE_CANCEL;
	};
	editor ()->normalize_region ();
	EXPECT_EQ (session->undo_depth (), depth);
}

/* Boost, cut, gain reset, envelope reset and envelope toggle, one step each
 * under its name, undone exactly. */
TEST_F (EditorGainTest, GainStepsAndEnvelopeCommands)
{
	struct Case {
		const char* undo_name;
		std::function<void (VELMOR::AudioRegion&, VELMOR::AudioRegion&)> setup;
		std::function<void ()> run;
		std::function<void (VELMOR::AudioRegion&, VELMOR::AudioRegion&)> check;
	};
	const Case cases[] = {
		{ "adjust region gain", [] (VELMOR::AudioRegion& a, VELMOR::AudioRegion& b) { a.set_scale_amplitude (-0.5f); b.set_scale_amplitude (1.f); },
		  [] { editor ()->adjust_region_gain (true); },
		  [] (VELMOR::AudioRegion& a, VELMOR::AudioRegion& b) {
			  EXPECT_NEAR (a.scale_amplitude (), -0.5 * std::pow (10.0, 0.05), 1e-5) << "still inverted, a decibel louder";
			  EXPECT_NEAR (b.scale_amplitude (), std::pow (10.0, 0.05), 1e-5);
		  } },
		{ "adjust region gain", [] (VELMOR::AudioRegion& a, VELMOR::AudioRegion& b) { a.set_scale_amplitude (1.f); b.set_scale_amplitude (2.f); },
		  [] { editor ()->adjust_region_gain (false); },
		  [] (VELMOR::AudioRegion& a, VELMOR::AudioRegion& b) {
			  EXPECT_NEAR (a.scale_amplitude (), std::pow (10.0, -0.05), 1e-5);
			  EXPECT_NEAR (b.scale_amplitude (), 2 * std::pow (10.0, -0.05), 1e-5);
		  } },
		{ "reset region gain", [] (VELMOR::AudioRegion& a, VELMOR::AudioRegion& b) { a.set_scale_amplitude (-0.3f); b.set_scale_amplitude (3.f); },
		  [] { editor ()->reset_region_gain (); },
		  [] (VELMOR::AudioRegion& a, VELMOR::AudioRegion& b) {
			  EXPECT_EQ (a.scale_amplitude (), 1.0);
			  EXPECT_FALSE (a.polarity_inverted ());
			  EXPECT_EQ (b.scale_amplitude (), 1.0);
		  } },
		{ "reset region gain",
		  [] (VELMOR::AudioRegion& a, VELMOR::AudioRegion&) {
			  a.envelope ()->add (timepos_t (1000), 0.25, false);
			  a.envelope ()->add (timepos_t (20000), 0.5, false);
		  },
		  [] { editor ()->reset_region_gain_envelopes (); },
		  [] (VELMOR::AudioRegion& a, VELMOR::AudioRegion&) {
			  EXPECT_NE (a.envelope ()->get_state ().children ().size (), 0u);
			  for (auto const& e : a.envelope ()->events ()) {
				  EXPECT_DOUBLE_EQ (e->value, 1.0);
			  }
		  } },
		{ "region gain envelope active", [] (VELMOR::AudioRegion& a, VELMOR::AudioRegion& b) { a.set_envelope_active (true); b.set_envelope_active (false); },
		  [] { editor ()->toggle_gain_envelope_active (); },
		  [] (VELMOR::AudioRegion& a, VELMOR::AudioRegion& b) {
			  EXPECT_FALSE (a.envelope_active ());
			  EXPECT_TRUE (b.envelope_active ());
		  } },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.undo_name);
		pl->clear ();
		std::shared_ptr<VELMOR::AudioRegion> a = cut (Sine, 0), b = cut (Pulse5, 4);
		k.setup (*a, *b);
		auto state = [&] () {
			XMLTree ta, tb;
			ta.set_root (&a->get_state ());
			tb.set_root (&b->get_state ());
			return ta.write_buffer () + tb.write_buffer ();
		};
		const std::string before = state ();
		select ({ a, b });
		const uint32_t depth = session->undo_depth ();
		k.run ();
		ASSERT_EQ (session->undo_depth (), depth + 1);
		EXPECT_EQ (session->next_undo (), k.undo_name);
		k.check (*a, *b);
		const std::string after = state ();
		editor ()->undo (1);
		EXPECT_EQ (state (), before);
		editor ()->redo (1);
		EXPECT_EQ (state (), after);
	}
	/* with nothing selected, nothing happens */
	editor ()->get_selection ().clear ();
	const uint32_t depth = session->undo_depth ();
	editor ()->adjust_region_gain (true);
	editor ()->reset_region_gain_envelopes ();
	editor ()->toggle_gain_envelope_active ();
	editor ()->normalize_region ();
	EXPECT_EQ (session->undo_depth (), depth);
	/* the actions are there, the envelope one a toggle */
	EXPECT_TRUE (ActionManager::get_action ("Region", "reset-region-gain-envelopes"));
	EXPECT_TRUE (Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (ActionManager::get_action ("Region", "toggle-region-gain-envelope-active")));
}

/* A gain step over several regions of one playlist tells the playlist's
 * listeners (the track's disk reader among them) of its new contents once,
 * when the step is done, not once for each region. */
TEST_F (EditorGainTest, AGainStepChangesAPlaylistsContentsOnce)
{
	for (bool up : { true, false }) {
		SCOPED_TRACE (up ? "boost" : "cut");
		pl->clear ();
		std::shared_ptr<VELMOR::AudioRegion> a = cut (Sine, 0), b = cut (Pulse5, 4), c = cut (Pulse9, 8);
		select ({ a, b, c });
		const float was = b->scale_amplitude ();
		int told = 0;
		ZELT::ScopedConnection conn;
		pl->ContentsChanged.connect_same_thread (conn, [&told] () { ++told; });
		editor ()->adjust_region_gain (up);
		conn.disconnect ();
		EXPECT_EQ (1, told);
		EXPECT_EQ (up, b->scale_amplitude () > was) << "the step was made";
	}
}

/* The polarity and envelope toggles show the state all selected audio
 * regions share; where the regions differ there is no one state to show and
 * the toggle is greyed out. */
TEST_F (EditorGainTest, PolarityAndEnvelopeTogglesAreOffForMixedStates)
{
	auto toggle = [] (const char* name) { return Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (ActionManager::get_action ("Region", name)); };
	struct Case {
		const char* what;
		bool a, b;
		bool sensitive, active;
	};
	const Case cases[] = {
		{ "neither", false, false, true, false },
		{ "both", true, true, true, true },
		{ "first only", true, false, false, false },
		{ "second only", false, true, false, false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		pl->clear ();
		std::shared_ptr<VELMOR::AudioRegion> a = cut (Sine, 0), b = cut (Pulse5, 4);
		a->set_scale_amplitude (c.a ? -1.f : 1.f);
		b->set_scale_amplitude (c.b ? -0.5f : 0.5f);
		a->set_envelope_active (c.a);
		b->set_envelope_active (c.b);
		editor ()->get_selection ().clear ();
		select ({ a, b });
		for (const char* n : { "toggle-region-polarity", "toggle-region-gain-envelope-active" }) {
			EXPECT_EQ (c.sensitive, toggle (n)->is_sensitive ()) << n;
			EXPECT_EQ (c.active, toggle (n)->get_active ()) << n;
		}
	}
	editor ()->get_selection ().clear ();
}

/* The region toggles are toggle actions that show the first selected
 * region's state; following the selection changes nothing, activating one
 * flips the regions as one undo step. */
TEST_F (EditorGainTest, RegionTogglesShowTheSelection)
{
	std::shared_ptr<VELMOR::AudioRegion> a = cut (Sine, 0), b = cut (Pulse5, 4);
	a->set_muted (true);
	a->set_envelope_active (true);
	b->set_muted (false);
	auto toggle = [] (const char* name) { return Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (ActionManager::get_action ("Region", name)); };
	for (const char* n : { "toggle-region-mute", "toggle-region-lock", "toggle-opaque-region", "toggle-region-fade-in", "toggle-region-fade-out",
	                       "toggle-region-fades", "toggle-region-gain-envelope-active" }) {
		EXPECT_TRUE (toggle (n)) << n << " is a toggle";
	}
	const uint32_t depth = session->undo_depth ();
	select ({ a });
	EXPECT_TRUE (toggle ("toggle-region-mute")->get_active ());
	EXPECT_TRUE (toggle ("toggle-region-gain-envelope-active")->get_active ());
	select ({ b });
	EXPECT_FALSE (toggle ("toggle-region-mute")->get_active ());
	EXPECT_FALSE (toggle ("toggle-region-gain-envelope-active")->get_active ());
	EXPECT_EQ (session->undo_depth (), depth) << "following the selection is no edit";
	EXPECT_TRUE (a->muted ());
	EXPECT_FALSE (b->muted ());
	toggle ("toggle-region-mute")->activate ();
	EXPECT_TRUE (b->muted ());
	EXPECT_EQ (session->undo_depth (), depth + 1);
	editor ()->undo (1);
	EXPECT_FALSE (b->muted ());
}
