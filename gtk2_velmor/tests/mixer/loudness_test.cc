/* The loudness presets (built-ins, the user file, lookups by targets) and
 * the master strip's "LAN" button: the loudness assistant measures a sine
 * at the master through an analysing export, offers the gain to a target
 * and sets it on the master's output volume; sessions it cannot measure are
 * refused with a message. */

#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/table.h>

#include "zelt/xml.h"

#include "audiographer/export_analysis.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/control/controls.h"
#include "velmor/export/export_status.h"
#include "velmor/mixer/route.h"
#include "velmor/backend/dummy_backend.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/import_status.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/mixer/delivery.h"
#include "velmor/mixer/panner_shell.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"
#include "velmor/util/filesystem_paths.h"

#include "widgets/dialogs.h"
#include "widgets/misc_widgets.h"
#include "widgets/velmor_button.h"

#include "export/loudness_dialog.h"
#include "export/loudness_presets.h"
#include "config/ui_config.h"
#include "utils/utils.h"
#include "export/velmor_graphs.h"
#include "mixer/window/mixer_strip.h"
#include "mixer/window/mixer_ui.h"

#include "mixer_test_env.h"
#include "../common/test_support.h"

using namespace VELMOR;
using namespace MixerTest;

namespace {

CLoudnessPreset
targets (std::string const& label, std::vector<std::pair<int, float>> const& on)
{
	CLoudnessPreset p = {};
	p.label = label;
	for (auto const& m : on) {
		p.enabled[m.first] = true;
		p.level[m.first] = m.second;
	}
	p.lufs_max = p.lufs_min = -200;
	p.user = true;
	return p;
}

void
write_file (std::string const& path, std::string const& text)
{
	g_mkdir_with_parents (Glib::path_get_dirname (path).c_str (), 0755);
	Glib::file_set_contents (path, text);
}

class LoudnessTest : public MixerFixture
{
protected:
	void SetUp () override
	{
		MixerFixture::SetUp ();
		g_unlink (ALoudnessPresets::user_file ().c_str ());
		LoudnessDialog::forget_last_preset ();
	}
	void TearDown () override
	{
		Config->set_use_master_volume (false);
		MixerFixture::TearDown ();
	}
};

} // namespace

TEST_F (LoudnessTest, PresetsAreFoundByTargetsAndUserOnesLiveInTheFile)
{
	{
		ALoudnessPresets const builtins (true);
		ASSERT_EQ (builtins.size (), 14u);
		EXPECT_EQ (builtins[0].label, "EBU R128");
		EXPECT_THROW (builtins[14], std::out_of_range);
		/* lookups go by targets in list order: Youtube's are Spotify's */
		CLoudnessPreset p = targets ("mine", { { 1, -1 }, { 2, -14 } });
		ASSERT_TRUE (builtins.find_preset (p));
		EXPECT_EQ (p.label, "Spotify");
		EXPECT_EQ (p.lufs_max, -8.f);
		EXPECT_EQ (p.lufs_min, -20.f);
		EXPECT_FALSE (p.user);
	}

	std::string const file = ALoudnessPresets::user_file ();
	write_file (file, "<?xml version=\"1.0\"?>\n<LoudnessPresets>"
	                  "<LoudnessPreset label=\"Podcast\" level-1=\"-1.5\" level-2=\"-16\"/>"
	                  "<Other label=\"x\" level-0=\"0\"/>"
	                  "<LoudnessPreset level-2=\"-20\"/>"
	                  "<LoudnessPreset label=\"Bare\" level-3=\"loud\"/>"
	                  "</LoudnessPresets>\n");
	{
		ALoudnessPresets list (false);
		ASSERT_EQ (list.size (), 16u) << "only the valid presets load, after the built-ins";
		EXPECT_EQ (list[14].label, "Podcast");
		EXPECT_TRUE (list[14].user);
		EXPECT_TRUE (list[14].enabled[1] && list[14].enabled[2]);
		EXPECT_EQ (list[14].level[1], -1.5f);
		EXPECT_EQ (list[15].label, "Bare");
		for (bool e : list[15].enabled) {
			EXPECT_FALSE (e) << "a level that does not parse leaves its measure off";
		}

		struct Add {
			char const* what;
			CLoudnessPreset preset;
			bool added;
			size_t count;
		} const adds[] = {
			{ "a built-in's name with new targets", targets ("EBU R128", { { 2, -30 } }), false, 16 },
			{ "a built-in's targets under a new name", targets ("Again", { { 1, -1 }, { 2, -23 } }), false, 16 },
			{ "new targets under a new name", targets ("Radio", { { 0, -3 }, { 2, -12 } }), true, 17 },
			{ "a user preset's name with new targets: replaced in place", targets ("Podcast", { { 2, -19 } }), true, 17 },
		};
		for (Add const& a : adds) {
			EXPECT_EQ (list.push_back (a.preset), a.added) << a.what;
			EXPECT_EQ (list.size (), a.count) << a.what;
		}
		EXPECT_EQ (list[14].label, "Podcast");
		EXPECT_EQ (list[14].level[2], -19.f);
		EXPECT_FALSE (list.erase ((unsigned long) 0)) << "built-ins stay";
		EXPECT_FALSE (list.erase ((unsigned long) list.size ()));
		EXPECT_TRUE (list.erase ((unsigned long) 15)) << "Bare";
	}
	/* what the list held when it went is in the file */
	{
		ALoudnessPresets list (false);
		ASSERT_EQ (list.size (), 16u);
		EXPECT_EQ (list[14].label, "Podcast");
		EXPECT_EQ (list[15].label, "Radio");
		EXPECT_EQ (list[15].level[0], -3.f);
		EXPECT_TRUE (list.erase ((unsigned long) 15));
		EXPECT_TRUE (list.erase ((unsigned long) 14));
	}
	{
		/* no user preset left: the file keeps only what no list could read */
		ALoudnessPresets list (false);
		EXPECT_EQ (list.size (), 14u);
		XMLTree t;
		ASSERT_TRUE (t.read (file));
		EXPECT_EQ (t.root ()->children ("LoudnessPreset").size (), 1u) << "the one without a label";
		EXPECT_EQ (t.root ()->children ("Other").size (), 1u);
	}
	g_unlink (file.c_str ());
	{
		ALoudnessPresets list (false);
		EXPECT_TRUE (list.push_back (targets ("Gone", { { 2, -30 } })));
		EXPECT_TRUE (list.erase ((unsigned long) 14));
	}
	EXPECT_FALSE (Glib::file_test (file, Glib::FILE_TEST_EXISTS)) << "nothing left at all: no file";
}

/* The user file is changed only where a list changed it: reading it leaves
 * it alone, entries no list can read stay, two lists open at once keep each
 * other's edits, and a user preset equal to a built-in is the one removed. */
TEST_F (LoudnessTest, TheUserFileKeepsWhatOthersWrote)
{
	std::string const file = ALoudnessPresets::user_file ();
	std::string const text = "<?xml version=\"1.0\"?>\n<LoudnessPresets>"
	                         "<LoudnessPreset label=\"Mine\" level-1=\"-1\" level-2=\"-23\"/>"
	                         "<Future kind=\"new\"/>"
	                         "<LoudnessPreset label=\"Podcast\" level-2=\"-16\"/>"
	                         "</LoudnessPresets>\n";
	write_file (file, text);
	{
		ALoudnessPresets list (false);
		ASSERT_EQ (list.size (), 16u);
		EXPECT_FALSE (list.modified ());
	}
	EXPECT_EQ (Glib::file_get_contents (file), text) << "read, not written";

	{
		/* a user preset is judged by its own integrated target */
		ALoudnessPresets list (false);
		ALoudnessPreset const& podcast = list[15];
		ASSERT_EQ (podcast.label, "Podcast");
		EXPECT_FLOAT_EQ (podcast.lufs_max, -15.f);
		EXPECT_FLOAT_EQ (podcast.lufs_min, -17.f);
		ASSERT_TRUE (list.push_back (targets ("Peaks", { { 1, -2 } })));
		EXPECT_FLOAT_EQ (list[16].lufs_max, 0.f) << "without a loudness target only its peaks count";
	}

	{
		ALoudnessPresets one (false);
		ALoudnessPresets two (false);
		EXPECT_TRUE (one.push_back (targets ("One", { { 2, -12 } })));
		EXPECT_TRUE (two.push_back (targets ("Two", { { 2, -13 } })));
		/* the user preset with EBU R128's targets goes, not the built-in */
		CLoudnessPreset mine = targets ("Mine", { { 1, -1 }, { 2, -23 } });
		EXPECT_TRUE (two.erase (mine));
		EXPECT_EQ (two[0].label, "EBU R128");
		CLoudnessPreset builtin = targets ("EBU R128", { { 1, -1 }, { 2, -23 } });
		EXPECT_FALSE (two.erase (builtin)) << "built-ins stay";
		EXPECT_EQ (two[0].label, "EBU R128");
	}
	ALoudnessPresets list (false);
	std::vector<std::string> labels;
	for (ALoudnessPreset const& p : list) {
		if (p.user) {
			labels.push_back (p.label);
		}
	}
	EXPECT_EQ (labels, (std::vector<std::string> { "Podcast", "Peaks", "Two", "One" }));
	XMLTree t;
	ASSERT_TRUE (t.read (file));
	EXPECT_EQ (t.root ()->children ("Future").size (), 1u) << "an entry of a later version survives";
	EXPECT_FALSE (Glib::file_test (file + ".tmp", Glib::FILE_TEST_EXISTS));
}

/* A sine at the master is measured as an export would see it, the gain to a
 * target is the target less the measured loudness, and "Apply" sets the
 * master's output volume to the total. */
TEST_F (LoudnessTest, LanButtonMeasuresTheMasterAndAppliesTheGainToTheTarget)
{
	std::shared_ptr<AudioTrack> t = add_tracks (1)[0];
	Config->set_use_master_volume (true);
	bind_mixer ();
	feed_sine (t, 1000, -20);
	_session->set_session_extents (Temporal::timepos_t (0), Temporal::timepos_t ((samplepos_t) _session->nominal_sample_rate () * 3));
	MixerStrip* master = _mixer->strip_by_route (_session->master_out ());
	ASSERT_NE (master, nullptr);
	ASSERT_NE (master->loudness_button (), nullptr);
	ASSERT_TRUE (run_until ([&] { return master->loudness_button ()->get_mapped (); }));
	EXPECT_EQ (master->loudness_button ()->get_text (), "LAN");

	float peak = 0, integrated = 0, norm = 0, total = 0;
	bool analysed = false;
	StripsTest::DialogScript script ({ { "Loudness Analysis", [&] (Gtk::Dialog& d) {
		LoudnessDialog* ld = dynamic_cast<LoudnessDialog*> (&d);
		if (!ld) {
			d.response (Gtk::RESPONSE_CANCEL);
			return;
		}
		analysed = ld->analyze ();
		if (analysed) {
			ld->display_results ();
		}
		peak = ld->measured (0);
		integrated = ld->measured (2);
		/* the loudness over time above the figures, a third as high as it is long */
		ASSERT_TRUE (ld->loudness_graph ());
		EXPECT_EQ (ld->graph_area ().size_request ().width, ld->loudness_graph ()->get_width ());
		EXPECT_EQ (ld->graph_area ().size_request ().height, ld->loudness_graph ()->get_height ());
		/* the first preset: the smaller gain of its true-peak and loudness targets */
		ld->load_preset (0);
		EXPECT_EQ (ld->preset_chooser ().get_active (), "EBU R128");
		EXPECT_NEAR (ld->gain_to_normalize (), std::min (-1.f - ld->measured (1), -23.f - integrated), 0.01);
		/* integrated loudness alone, at -18 LUFS */
		for (int m = 0; m < 5; ++m) {
			ld->set_target (m, m == 2, m == 2 ? -18.f : 0.f);
		}
		/* the targets kept as a preset of the user's, and removed again */
		EXPECT_FALSE (ld->save_preset_as ("EBU R128")) << "a built-in's name";
		EXPECT_FALSE (ld->save_preset_as ("Custom"));
		EXPECT_TRUE (ld->save_preset_as ("Podcast -18"));
		EXPECT_EQ (ld->presets ().size (), 15u);
		EXPECT_EQ (ld->preset_chooser ().get_active (), "Podcast -18");
		/* normalised to its own -18 LUFS, the user's preset conforms */
		bool judged = false;
		for (auto const& e : ld->conformity ()) {
			if (e.first == "Podcast -18") {
				judged = true;
				EXPECT_EQ (LoudnessDialog::Conforms, e.second) << "judged by its own target";
			}
		}
		EXPECT_TRUE (judged);
		EXPECT_TRUE (ld->remove_current_preset ());
		EXPECT_EQ (ld->presets ().size (), 14u);
		EXPECT_EQ (ld->preset_chooser ().get_active (), "Custom");
		norm = ld->gain_to_normalize ();
		EXPECT_EQ (ld->preset_chooser ().get_active (), "Custom") << "no preset has these targets";
		/* at -18 LUFS after the gain, against every preset but the first */
		auto const c = ld->conformity ();
		EXPECT_EQ (c.size (), 13u);
		std::map<std::string, LoudnessDialog::Conformity> const want = {
			{ "AES Streaming", LoudnessDialog::Conforms },
			{ "Spotify", LoudnessDialog::Conforms },
			{ "Apple Music", LoudnessDialog::TooQuiet },
			{ "Soundcloud", LoudnessDialog::TooQuiet },
			{ "ATSC A/85", LoudnessDialog::TooLoud },
			{ "EBU R128 S1", LoudnessDialog::TooLoud },
		};
		for (auto const& e : c) {
			EXPECT_NE (e.first, "EBU R128");
			auto const w = want.find (e.first);
			if (w != want.end ()) {
				EXPECT_EQ (e.second, w->second) << e.first;
			}
		}
		total = ld->gain_db ();
		d.response (ld->can_apply () ? Gtk::RESPONSE_APPLY : Gtk::RESPONSE_CANCEL);
	} } });
	StripsTest::press (*master->loudness_button (), 1);
	StripsTest::release (*master->loudness_button (), 1);
	EXPECT_TRUE (run_until ([&] { return script.done () == 1; }, 60000));
	drain ();
	ASSERT_TRUE (analysed);
	/* a 1 kHz sine in both channels reads about its peak in LUFS */
	EXPECT_GT (peak, -30.f);
	EXPECT_LT (peak, -15.f);
	EXPECT_NEAR (integrated, peak, 1.0);
	EXPECT_NEAR (norm, -18.f - integrated, 0.01);
	EXPECT_NEAR (total, norm, 0.01) << "the master volume was at 0 dB";
	EXPECT_NEAR (20 * log10 (_session->master_volume ()->get_value ()), total, 0.05);
	EXPECT_TRUE (_session->master_out ()->volume_applies_to_output ());
}

/* The conformity table: each preset but the first with its mark, the mark's
 * tooltip saying what it means, in the big font; a rule between full columns.
 * The dropdown lists the presets, and the label of targets no preset has as
 * one entry more, only while it is shown. */
TEST_F (LoudnessTest, ConformityMarksTellTheirMeaningAndTheDropdownListsThePresets)
{
	std::shared_ptr<AudioTrack> t = add_tracks (1)[0];
	Config->set_use_master_volume (true);
	bind_mixer ();
	feed_sine (t, 1000, -20);
	samplepos_t const len = (samplepos_t) _session->nominal_sample_rate () * 3;
	_session->set_session_extents (Temporal::timepos_t (0), Temporal::timepos_t (len));

	LoudnessDialog ld (_session.get (), 0, len, false);
	ASSERT_TRUE (ld.analyze ());
	ld.display_results ();
	size_t const n = ld.presets ().size ();
	auto entries = [&] { return ld.preset_chooser ().n_items (); };
	ld.load_preset (0);
	EXPECT_EQ (entries (), n) << "only the presets while one is shown";
	for (int m = 0; m < 5; ++m) {
		ld.set_target (m, m == 2, m == 2 ? -18.f : 0.f);
	}
	EXPECT_EQ (entries (), n) << "custom targets add no entry: the button shows their label";
	EXPECT_EQ (ld.preset_chooser ().get_active (), "Custom");
	/* a menu entry chosen loads its preset and shows its label */
	std::vector<Gtk::Widget*> items = ld.preset_chooser ().menu ().get_children ();
	ASSERT_EQ (items.size (), n);
	dynamic_cast<Gtk::MenuItem*> (items[2])->activate ();
	EXPECT_EQ (ld.preset ().label, ld.presets ()[2].label);
	EXPECT_EQ (ld.preset_chooser ().get_active (), ld.presets ()[2].label);
	EXPECT_EQ (entries (), n);
	for (int m = 0; m < 5; ++m) {
		ld.set_target (m, m == 2, m == 2 ? -18.f : 0.f);
	}

	Gtk::Table* table = dynamic_cast<Gtk::Table*> (ld.conformity_frame ().get_child ());
	ASSERT_NE (table, nullptr);
	std::map<std::pair<int, int>, Gtk::Widget*> at;
	int rules = 0;
	for (Gtk::Widget* w : table->get_children ()) {
		guint left = 0, top = 0, bottom = 0;
		gtk_container_child_get (GTK_CONTAINER (table->gobj ()), w->gobj (), "left-attach", &left, "top-attach", &top, "bottom-attach", &bottom, nullptr);
		if (dynamic_cast<VelmorWidgets::VelmorVSpacer*> (w)) {
			++rules;
			EXPECT_EQ (left % 3, 2u) << "after a column's mark";
			EXPECT_EQ (top, 0u);
			continue;
		}
		at[std::make_pair ((int) left, (int) top)] = w;
	}
	auto const c = ld.conformity ();
	int const rows = (int) ((n + 2) / 3);
	ASSERT_EQ (c.size (), n - 1);
	EXPECT_EQ (rules, (int) (c.size () / rows)) << "one rule after each full column";

	struct Meaning {
		LoudnessDialog::Conformity c;
		char const* tip;
	} const meanings[] = {
		{ LoudnessDialog::TooLoud, "The signal is too loud." },
		{ LoudnessDialog::TooQuiet, "The signal is too quiet, but stays within the maximum loudness." },
		{ LoudnessDialog::Conforms, "Signal loudness meets the preset's targets." },
	};
	std::string const big = VELMOR_UI_UTILS::velmor_font (UIConfiguration::instance ().get_big_font_name ()).to_string ();
	std::map<LoudnessDialog::Conformity, int> seen;
	for (size_t k = 0; k < c.size (); ++k) {
		SCOPED_TRACE (c[k].first);
		int const col = 3 * (int) (k / rows), row = (int) (k % rows);
		Gtk::Label* name = dynamic_cast<Gtk::Label*> (at[std::make_pair (col, row)]);
		Gtk::Label* mark = dynamic_cast<Gtk::Label*> (at[std::make_pair (col + 1, row)]);
		ASSERT_NE (name, nullptr);
		ASSERT_NE (mark, nullptr);
		EXPECT_EQ (name->get_text (), c[k].first + ":");
		for (Meaning const& m : meanings) {
			if (m.c == c[k].second) {
				EXPECT_EQ (mark->get_tooltip_text (), m.tip);
			}
		}
		EXPECT_EQ (mark->get_modifier_style ()->get_font ().to_string (), big);
		++seen[c[k].second];
	}
	EXPECT_EQ (seen.size (), 3u) << "-18 LUFS is too loud, too quiet and right for some presets";
}

/* What the last dialog applied is where the next one starts; a cancelled
 * one leaves it. */
TEST_F (LoudnessTest, TheAppliedPresetStartsTheNextDialog)
{
	add_tracks (1);
	Config->set_use_master_volume (true);
	bind_mixer ();
	samplepos_t const len = (samplepos_t) _session->nominal_sample_rate ();
	struct Case {
		char const* what;
		int preset;   /* loaded; below 0: integrated loudness alone at -17 */
		int response;
		char const* next;
		float integrated;
	} const cases[] = {
		{ "a preset applied", 3, Gtk::RESPONSE_APPLY, nullptr, 0 },
		{ "custom targets applied", -1, Gtk::RESPONSE_APPLY, "Custom", -17.f },
		{ "cancelled: the applied ones stay", 5, Gtk::RESPONSE_CANCEL, "Custom", -17.f },
	};
	{
		LoudnessDialog first (_session.get (), 0, len, false);
		EXPECT_EQ (first.preset ().label, "EBU R128") << "the first dialog of a run";
	}
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		std::string applied;
		{
			LoudnessDialog ld (_session.get (), 0, len, false);
			if (c.preset >= 0) {
				ld.load_preset ((size_t) c.preset);
				applied = ld.presets ()[c.preset].label;
			} else {
				for (int m = 0; m < 5; ++m) {
					ld.set_target (m, m == 2, m == 2 ? -17.f : 0.f);
				}
			}
			Glib::signal_idle ().connect_once ([&ld, &c] { ld.response (c.response); });
			EXPECT_EQ (ld.run (), c.response);
		}
		LoudnessDialog next (_session.get (), 0, len, false);
		std::string const want = c.next ? c.next : applied;
		EXPECT_EQ (next.preset ().label, want);
		EXPECT_EQ (next.preset_chooser ().get_active (), want);
		if (c.next) {
			EXPECT_TRUE (next.preset ().enabled[2]);
			EXPECT_FLOAT_EQ (next.preset ().level[2], c.integrated);
		}
	}
}

/* Closing the window while it measures in real time stops the measurement. */
TEST_F (LoudnessTest, ClosingTheWindowAbortsTheMeasurement)
{
	std::shared_ptr<AudioTrack> t = add_tracks (1)[0];
	Config->set_use_master_volume (true);
	bind_mixer ();
	feed_sine (t, 1000, -20);
	/* an hour in real time: only the abort ends it within the test */
	samplepos_t const len = (samplepos_t) _session->nominal_sample_rate () * 3600;
	_session->set_session_extents (Temporal::timepos_t (0), Temporal::timepos_t (len));
	LoudnessDialog ld (_session.get (), 0, len, false);
	ld.realtime_button ().set_active (true);
	ld.show ();
	bool sent = false;
	sigc::connection closer = Glib::signal_timeout ().connect ([&] {
		if (!_session->get_export_status ()->running () || !ld.get_window ()) {
			return true;
		}
		GdkEvent* ev = gdk_event_new (GDK_DELETE);
		ev->any.window = GDK_WINDOW (g_object_ref (ld.get_window ()->gobj ()));
		ev->any.send_event = TRUE;
		gtk_main_do_event (ev);
		gdk_event_free (ev);
		sent = true;
		return false;
	}, 50);
	EXPECT_FALSE (ld.analyze ());
	closer.disconnect ();
	EXPECT_TRUE (sent);
	EXPECT_TRUE (_session->get_export_status ()->aborted ());
	EXPECT_FALSE (_session->get_export_status ()->running ());
}

/* Sessions the assistant cannot measure are refused with a message, and
 * nothing changes. */
TEST_F (LoudnessTest, MeasurementsItCannotMakeAreRefused)
{
	add_tracks (1);
	bind_mixer ();
	struct Case {
		bool master_volume;
		samplepos_t end;
		char const* message;
	} const cases[] = {
		{ false, 48000, "Master bus output gain control is disabled" },
		{ true, 0, "Loudness Analysis requires a session-range." },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.message);
		Config->set_use_master_volume (c.master_volume);
		double const before = _session->master_volume ()->get_value ();
		StripsTest::DialogScript script ({ { c.message, [] (Gtk::Dialog& d) { d.response (Gtk::RESPONSE_OK); } } });
		EXPECT_EQ (LoudnessDialog::measure_master (_session.get (), 0, c.end, false), Gtk::RESPONSE_NONE);
		EXPECT_EQ (script.done (), 1u);
		EXPECT_EQ (_session->master_volume ()->get_value (), before);
	}
}

/* The loudness plot: its size with and without a margin, "Silence" over the
 * grid when nothing was loud enough, and the curves where their levels are. */
TEST_F (LoudnessTest, LoudnessPlotDrawsTheCurvesWhereTheirLevelsAre)
{
	Gtk::Label widget ("x");
	Glib::RefPtr<Pango::Context> pango = widget.get_pango_context ();
	auto analysis = [] (size_t n, float level) {
		auto a = std::make_shared<ExportAnalysis> ();
		a->column_count = n;
		a->sample_count = 48000 * 10;
		a->integrated_curve.assign (n, level);
		a->short_term_curve.assign (n, level);
		a->momentary_curve.assign (n, level);
		a->integrated_loudness = a->max_short_term = a->max_momentary = level;
		a->loudness_valid = a->curves_valid = a->true_peak_valid = true;
		return a;
	};
	/* the sizes, with a margin and on its own */
	Cairo::RefPtr<Cairo::ImageSurface> m = VelmorGraphs::plot_loudness (pango, analysis (600, -20), 180, 30, 48000);
	EXPECT_EQ (m->get_width (), 30 + 600);
	EXPECT_EQ (m->get_height (), 180);
	Cairo::RefPtr<Cairo::ImageSurface> own = VelmorGraphs::plot_loudness (pango, analysis (600, -20), -1, 0, 48000);
	EXPECT_GT (own->get_width (), 600);
	EXPECT_GT (own->get_height (), 200) << "a third of 600 columns, with room for the time labels";

	struct Case {
		size_t columns;
		float level;
	} const cases[] = { { 600, -20.f }, { 600, -110.f }, { 3, -20.f }, { 0, -20.f } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.columns);
		/* a narrow or empty plot still draws and ends */
		Cairo::RefPtr<Cairo::ImageSurface> s = VelmorGraphs::plot_loudness (pango, analysis (c.columns, c.level), 180, 30, 48000);
		ASSERT_TRUE (s);
		EXPECT_EQ (s->get_width (), (int) (30 + c.columns));
	}

	/* integrated (green) at -20, short-term (red) at -30, momentary (blue) at
	 * -40 LUFS: the range starts at -10 to -40, so with a margin the grid
	 * spans -45 (floor (-4 + 0.5) * 10 - 5) to -5 (ceil (-1 - 0.5) * 10 + 5) */
	int const P = 180;
	std::shared_ptr<ExportAnalysis> three = analysis (600, -20);
	three->short_term_curve.assign (600, -30);
	three->momentary_curve.assign (600, -40);
	three->max_short_term = -30;
	three->max_momentary = -40;
	Cairo::RefPtr<Cairo::ImageSurface> s = VelmorGraphs::plot_loudness (pango, three, P, 30, 48000);
	s->flush ();
	auto pixel = [&s] (int x, int y) {
		unsigned char const* d = s->get_data () + y * s->get_stride () + x * 4;
		return std::vector<int> { d[2], d[1], d[0], d[3] }; /* r g b a */
	};
	struct Line {
		float level;
		int channel; /* 0 red, 1 green, 2 blue */
	} const lines[] = { { -20.f, 1 }, { -30.f, 0 }, { -40.f, 2 } };
	for (Line const& l : lines) {
		int const y = (int) (0.5 + P * (-5.f - l.level) / 40.f);
		bool found = false;
		for (int dy = -2; dy <= 2 && !found; ++dy) {
			std::vector<int> const p = pixel (400, y + dy);
			/* (a one-pixel line between two rows covers each half; blue is 0.1, 0.4, 1) */
			int const others = std::max (p[(l.channel + 1) % 3], p[(l.channel + 2) % 3]);
			found = p[l.channel] > 100 && p[l.channel] > 2 * others;
		}
		EXPECT_TRUE (found) << "no curve of colour " << l.channel << " at " << l.level << " LUFS";
	}
	EXPECT_EQ (pixel (5, 5)[3], 0) << "the margin is transparent";
	EXPECT_EQ (pixel (400, P - 10)[3], 255);

	/* nothing above -110: the grid and "Silence" only, no curve colour */
	Cairo::RefPtr<Cairo::ImageSurface> q = VelmorGraphs::plot_loudness (pango, analysis (600, -200), P, 30, 48000);
	q->flush ();
	int greens = 0;
	for (int yy = 0; yy < P; ++yy) {
		for (int xx = 30; xx < 630; ++xx) {
			unsigned char const* d = q->get_data () + yy * q->get_stride () + xx * 4;
			greens += d[1] > 200 && d[2] < 100 && d[0] < 100;
		}
	}
	EXPECT_EQ (greens, 0);
}

namespace {

/* bs1770gain's integrated loudness (LUFS) and true peak (dBTP) of a file */
std::pair<double, double>
bs1770gain (std::string const& path)
{
	std::string const cmd = "bs1770gain -i -t '" + path + "' 2>/dev/null";
	FILE* p = popen (cmd.c_str (), "r");
	double lufs = NAN, tp = NAN;
	if (!p) {
		return std::make_pair (lufs, tp);
	}
	char line[512];
	while (fgets (line, sizeof (line), p)) {
		std::string const l (line);
		size_t at;
		if ((at = l.find ("integrated (momentary mean):")) != std::string::npos && std::isnan (lufs)) {
			lufs = atof (l.c_str () + at + 28);
		} else if ((at = l.find ("true peak:")) != std::string::npos && std::isnan (tp)) {
			tp = atof (l.c_str () + at + 10);
		}
	}
	pclose (p);
	return std::make_pair (lufs, tp);
}

} // namespace

/* The assistant measures the master as bs1770gain measures the same signal
 * in a file: a track plays a file made by sox (its region without fades, its
 * panner bypassed, so the master gives out the file) and bs1770gain reads
 * that file. Integrated loudness within 0.1 LU, true peak within 0.2 dB, for
 * tones low and high, loud and quiet, in both channels and in one. (Above
 * about 8 kHz the two oversampling filters part by more than that on a pure
 * tone, bs1770gain's reading above the tone's level.) */
TEST_F (LoudnessTest, MeasuresAsBs1770gainDoes)
{
	ASSERT_EQ (system ("command -v bs1770gain >/dev/null && command -v sox >/dev/null"), 0) << "bs1770gain and sox (scripts/install-deps.sh)";
	for (uint32_t c = 0; c < _dummy->input_channels (); ++c) {
		_dummy->set_generator (c, DummyBackend::Silence);
	}
	Config->set_use_master_volume (true);
	bind_mixer ();
	samplepos_t const sr = _session->nominal_sample_rate ();
	samplecnt_t const len = sr * 4;
	_session->set_session_extents (Temporal::timepos_t (0), Temporal::timepos_t (len));
	AudioTrackList tl = _session->new_audio_track (2, 2, nullptr, 1, "File", PresentationInfo::max_order);
	ASSERT_EQ (tl.size (), 1u);
	std::shared_ptr<AudioTrack> t = tl.front ();
	t->main_outs ()->panner_shell ()->set_bypassed (true);

	struct Case {
		float hz;
		double left, right; /* dBFS; below -200: silent */
	} const cases[] = {
		{ 1000, -20, -20 },
		{ 100, -13, -13 },
		{ 5000, -30, -300 },
		{ 3000, -3, -9 },
		{ 440, -40, -40 },
	};
	/* the tones, in a folder removed when the test ends, however it ends */
	test_support::TempDir const folder ("praxel-bs1770");
	ASSERT_FALSE (folder.path.empty ());
	std::string const& dir = folder.path;
	int n = 0;
	for (Case const& c : cases) {
		SCOPED_TRACE (std::to_string ((int) c.hz) + " Hz at " + std::to_string ((int) c.left) + "/" + std::to_string ((int) c.right) + " dB");
		std::string const wav = dir + "/tone" + std::to_string (++n) + ".wav";
		std::string const flac = dir + "/tone" + std::to_string (n) + ".flac";
		char cmd[1024];
		snprintf (cmd, sizeof (cmd), "sox -n -r %d -c 2 -b 24 '%s' synth %g sine %g remix 1v%.8f 1v%.8f && sox '%s' '%s'", (int) sr, wav.c_str (), (double) len / sr, c.hz,
		          pow (10.0, c.left / 20.0), pow (10.0, c.right / 20.0), wav.c_str (), flac.c_str ());
		ASSERT_EQ (system (cmd), 0) << cmd;

		ImportStatus st;
		st.paths.push_back (wav);
		_session->import_files (st);
		ASSERT_EQ (st.sources.size (), 2u) << st.error;
		ZELT::PropertyList plist;
		plist.add (Properties::name, std::string ("tone"));
		std::shared_ptr<AudioRegion> r = std::dynamic_pointer_cast<AudioRegion> (RegionFactory::create (st.sources, plist, true));
		ASSERT_TRUE (r);
		r->set_fade_in_active (false);
		r->set_fade_out_active (false);
		t->playlist ()->clear ();
		t->playlist ()->add_region (r, Temporal::timepos_t (0));

		LoudnessDialog ld (_session.get (), 0, len, false);
		ASSERT_TRUE (ld.analyze ());
		ld.display_results ();
		std::pair<double, double> const ref = bs1770gain (flac);
		ASSERT_FALSE (std::isnan (ref.first));
		ASSERT_FALSE (std::isnan (ref.second));
		EXPECT_NEAR (ld.measured (2), ref.first, 0.1) << "integrated loudness";
		EXPECT_NEAR (ld.measured (1), ref.second, 0.2) << "true peak; sample peak " << ld.measured (0);
		g_unlink (flac.c_str ());
	}
	t->playlist ()->clear ();
}

/* The total gain (to normalise plus the master's volume) is applied only
 * within -40 .. +40 dB; beyond, the total reads "±40 dB" with "exceeds". */
TEST_F (LoudnessTest, TheTotalGainStaysWithinFortyDecibels)
{
	std::shared_ptr<AudioTrack> t = add_tracks (1)[0];
	Config->set_use_master_volume (true);
	feed_sine (t, 1000, -60);
	samplepos_t const end = (samplepos_t) _session->nominal_sample_rate () * 3;
	_session->set_session_extents (Temporal::timepos_t (0), Temporal::timepos_t (end));
	LoudnessDialog ld (_session.get (), 0, end, false);
	ASSERT_TRUE (ld.analyze ()) << "measured";
	ld.display_results ();
	float const integrated = ld.measured (2);
	ASSERT_GT (integrated, -80.f);
	ASSERT_LT (integrated, -50.f);
	ASSERT_TRUE (ld.apply_button ());

	struct Case {
		float above; /* the target, above the measured loudness */
		bool applies;
	} const cases[] = {
		{ 20.f, true },
		{ 39.8f, true },
		{ 40.3f, false },
		{ 45.f, false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.above);
		for (int m = 0; m < 5; ++m) {
			ld.set_target (m, m == 2, m == 2 ? integrated + c.above : 0.f);
		}
		EXPECT_NEAR (ld.gain_db (), c.above, 0.1f) << "the master's volume is at 0 dB";
		EXPECT_EQ (ld.can_apply (), c.applies);
		EXPECT_EQ (ld.apply_button ()->get_sensitive (), c.applies);
		if (c.applies) {
			EXPECT_EQ (ld.exceeds_label ().get_text (), "");
			char want[32];
			snprintf (want, sizeof want, "%+7.2f dB", ld.gain_db ());
			EXPECT_EQ (ld.total_label ().get_text (), want);
		} else {
			EXPECT_EQ (ld.exceeds_label ().get_text (), "exceeds");
			EXPECT_EQ (ld.total_label ().get_text (), "    \u00b140 dB");
		}
	}
	/* the measure's LED button, clicked: it no longer counts, nothing to apply beyond */
	VelmorWidgets::VelmorButton& integrated_on = ld.measure_button (2);
	EXPECT_EQ (integrated_on.get_name (), "generic button");
	ASSERT_TRUE (integrated_on.get_active ());
	integrated_on.signal_clicked ();
	EXPECT_FALSE (integrated_on.get_active ());
	EXPECT_EQ (ld.gain_to_normalize (), 0.f);
	EXPECT_TRUE (ld.can_apply ());
	EXPECT_EQ (ld.preset_chooser ().get_active (), "Custom");
	integrated_on.signal_clicked ();
	EXPECT_TRUE (integrated_on.get_active ());
	EXPECT_FALSE (ld.can_apply ());
}

/* The figures (measured, delta, the gains) are in the GUI's monospace font,
 * right-aligned, so that their digits line up; the "exceeds" marker in the
 * normal font; the target spinners climb by a tenth. */
TEST_F (LoudnessTest, FiguresAreInTheMonospaceFont)
{
	LoudnessDialog ld (_session.get (), 0, 48000, false);
	std::string const mono = UIConfiguration::instance ().get_normal_monospace_font ().to_string ();
	std::string const normal = UIConfiguration::instance ().get_normal_font ().to_string ();
	ASSERT_NE (mono, normal);
	auto font_of = [] (Gtk::Label& l) { return l.get_modifier_style ()->get_font ().to_string (); };
	std::vector<std::pair<std::string, Gtk::Label*>> figures = {
		{ "gain to normalize", &ld.norm_label () },
		{ "previous gain", &ld.previous_label () },
		{ "total", &ld.total_label () },
	};
	for (int m = 0; m < 5; ++m) {
		figures.push_back ({ "measured " + std::to_string (m), &ld.value_label (m) });
		figures.push_back ({ "delta " + std::to_string (m), &ld.delta_label (m) });
		EXPECT_DOUBLE_EQ (ld.target_spinner (m).property_climb_rate ().get_value (), 0.1) << m;
	}
	for (auto const& f : figures) {
		SCOPED_TRACE (f.first);
		EXPECT_EQ (font_of (*f.second), mono);
		float x = 0, y = 0;
		f.second->get_alignment (x, y);
		EXPECT_EQ (x, 1.f);
	}
	EXPECT_EQ (font_of (ld.exceeds_label ()), normal);
}

/* "Save" asks for a name until it gets one the list takes: "Custom" and a
 * built-in's name ask again; the name is trimmed; Cancel keeps nothing. */
TEST_F (LoudnessTest, SaveAsksForANameUntilOneIsTaken)
{
	LoudnessDialog ld (_session.get (), 0, 48000, false);
	for (int m = 0; m < 5; ++m) {
		ld.set_target (m, m == 2, m == 2 ? -17.5f : 0.f);
	}
	ASSERT_EQ (ld.preset_chooser ().get_active (), "Custom");
	size_t const before = ld.presets ().size ();
	std::vector<std::string> shown;
	auto answer = [&shown] (std::string const& name) {
		return [&shown, name] (Gtk::Dialog& d) {
			VelmorWidgets::Prompter* p = dynamic_cast<VelmorWidgets::Prompter*> (&d);
			ASSERT_TRUE (p);
			shown.push_back (p->entry ().get_text ());
			p->entry ().set_text (name);
			d.response (Gtk::RESPONSE_ACCEPT);
		};
	};
	{
		StripsTest::DialogScript script ({
		        { "Save Loudness Preset", answer ("Custom") },
		        { "Save Loudness Preset", answer ("EBU R128") },
		        { "Save Loudness Preset", answer ("  Voice -17.5  ") },
		});
		ld.save_button ().clicked ();
		EXPECT_EQ (script.done (), 3u) << "asked again after each refused name";
	}
	ASSERT_FALSE (shown.empty ());
	EXPECT_EQ (shown[0], "Custom") << "the current label to begin with";
	EXPECT_EQ (ld.presets ().size (), before + 1);
	EXPECT_EQ (ld.preset_chooser ().get_active (), "Voice -17.5");
	EXPECT_TRUE (ld.preset ().user);
	EXPECT_FALSE (ld.save_button ().get_sensitive ()) << "saved: nothing new to save";

	/* cancelled: nothing kept */
	ld.set_target (2, true, -19.f);
	{
		StripsTest::DialogScript script ({ { "Save Loudness Preset", [] (Gtk::Dialog& d) { d.response (Gtk::RESPONSE_CANCEL); } } });
		ld.save_button ().clicked ();
		EXPECT_EQ (script.done (), 1u);
	}
	EXPECT_EQ (ld.presets ().size (), before + 1);
}

/* A measurement that lacks the loudness, its curves over time or the true
 * peak says that the analysis plug-in is missing (each of the three alone),
 * and still shows what was measured. */
TEST_F (LoudnessTest, AMissingPartOfTheMeasurementIsReported)
{
	std::shared_ptr<AudioTrack> t = add_tracks (1)[0];
	Config->set_use_master_volume (true);
	feed_sine (t, 1000, -20);
	samplepos_t const end = (samplepos_t) _session->nominal_sample_rate () * 3;
	_session->set_session_extents (Temporal::timepos_t (0), Temporal::timepos_t (end));
	LoudnessDialog ld (_session.get (), 0, end, false);
	ASSERT_TRUE (ld.analyze ());
	ASSERT_EQ (_session->get_export_status ()->result_map.size (), 1u);
	ExportAnalysisPtr a = _session->get_export_status ()->result_map.begin ()->second;
	ASSERT_TRUE (a->loudness_valid && a->curves_valid && a->true_peak_valid) << "a whole measurement to take parts from";

	bool ExportAnalysis::*const parts[] = { &ExportAnalysis::loudness_valid, &ExportAnalysis::curves_valid, &ExportAnalysis::true_peak_valid };
	char const* const names[] = { "loudness", "curves", "true peak" };
	for (int k = 0; k < 3; ++k) {
		SCOPED_TRACE (names[k]);
		(*a).*parts[k] = false;
		StripsTest::DialogScript script ({ { "analysis plugin is missing", [] (Gtk::Dialog& d) { d.response (Gtk::RESPONSE_OK); } } });
		ld.display_results ();
		EXPECT_EQ (script.done (), 1u) << "the missing part is reported";
		EXPECT_GT (ld.measured (0), -30.f) << "the peak is still shown";
		(*a).*parts[k] = true;
	}
}
