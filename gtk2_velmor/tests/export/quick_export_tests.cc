/* The quick export writes the chosen range of the session's mix with the
 * chosen preset into the export folder and remembers its choices; the
 * ranges it offers; what it refuses. The editor's loudness assistant
 * refuses what it cannot measure and measures the range it was asked for. */

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <glib/gstdio.h>
#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/label.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>
#include <sndfile.h>

#include "zelt/properties.h"
#include "zelt/xml.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/export/export_format.h"
#include "velmor/export/export_preset.h"
#include "velmor/export/export_profile_manager.h"
#include "velmor/export/export_status.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/import_status.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/mixer/delivery.h"
#include "velmor/mixer/panner_shell.h"
#include "velmor/mixer/track.h"
#include "velmor/mixer/surround_return.h"
#include "velmor/mixer/surround_send.h"
#include "velmor/mixer/route.h"
#include "velmor/plugins/lv2_world.h"
#include "velmor/control/automation_control.h"
#include "temporal/timecode.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"
#include "velmor/util/velmor.h"

#include "program/actions.h"
#include "editing/editor/editor.h"
#include "editing/markers/location_markers.h"
#include "editing/context/selection.h"
#include "export/loudness_dialog.h"
#include "export/simple_export_dialog.h"

#include "../common/program_fixture.h"
#include "../common/test_support.h"
#include "../transport/transport_test_env.h"

using namespace VELMOR;
using program_fixture::iterate_for;
using Temporal::timepos_t;

namespace {

Session* session () { return transport_test::session (); }
Editor* editor () { return dynamic_cast<Editor*> (PublicEditor::instance ()); }

const double pi = 3.14159265358979323846;
/* far after what the other suites of this program play */
const samplepos_t quick_at = 48000 * 100;

/* a track playing a 1 kHz sine of that peak, both channels alike, from `at` */
std::shared_ptr<AudioTrack>
sine_track (std::string const& name, samplepos_t at, samplecnt_t n, float amp)
{
	std::vector<float> signal (n);
	for (samplecnt_t i = 0; i < n; ++i) {
		signal[i] = amp * (float) sin (2 * pi * 1000.0 * i / 48000.0);
	}
	return transport_test::track_playing (signal, name, timepos_t (at), false);
}

/* every channel of a sound file */
std::vector<std::vector<float>>
read_channels (std::string const& path, int& rate)
{
	std::vector<std::vector<float>> out;
	SF_INFO info = {};
	SNDFILE* sf = sf_open (path.c_str (), SFM_READ, &info);
	if (!sf) {
		return out;
	}
	rate = info.samplerate;
	std::vector<float> buf (info.frames * info.channels);
	sf_readf_float (sf, buf.data (), info.frames);
	sf_close (sf);
	out.resize (info.channels);
	for (sf_count_t i = 0; i < info.frames; ++i) {
		for (int c = 0; c < info.channels; ++c) {
			out[c].push_back (buf[i * info.channels + c]);
		}
	}
	return out;
}

void
collect_labels (Gtk::Widget& w, std::string& out)
{
	if (Gtk::Label* l = dynamic_cast<Gtk::Label*> (&w)) {
		out += l->get_text () + "\n";
	}
	if (Gtk::Container* c = dynamic_cast<Gtk::Container*> (&w)) {
		for (Gtk::Widget* ch : c->get_children ()) {
			collect_labels (*ch, out);
		}
	}
}

/* Answers every dialog that shows while it lives: records its title and
 * texts once, then gives it the response `act` chooses. */
class DialogAnswers
{
public:
	explicit DialogAnswers (std::function<int (Gtk::Dialog&, std::string const&)> act)
		: _act (act)
	{
		_timer = Glib::signal_timeout ().connect (sigc::mem_fun (*this, &DialogAnswers::tick), 20);
	}
	~DialogAnswers () { _timer.disconnect (); }
	std::vector<std::string> seen;

private:
	bool tick ()
	{
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			Gtk::Dialog* d = dynamic_cast<Gtk::Dialog*> (w);
			if (!d || !d->get_visible ()) {
				continue;
			}
			std::string text = d->get_title () + "\n";
			collect_labels (*d, text);
			if (std::find (_answered.begin (), _answered.end (), d) == _answered.end ()) {
				_answered.push_back (d);
				seen.push_back (text);
			}
			d->response (_act (*d, text));
		}
		return true;
	}
	std::function<int (Gtk::Dialog&, std::string const&)> _act;
	std::vector<Gtk::Dialog*> _answered;
	sigc::connection _timer;
};

/* a preset of one WAV float file at the session rate, saved through the
 * quick export's own profile manager; its id */
std::string
wav_float_preset (SimpleExportDialog& d, std::string const& name)
{
	std::shared_ptr<ExportProfileManager> m = d.get_manager ();
	ExportFormatSpecPtr fmt = m->get_new_format (ExportFormatSpecPtr ());
	fmt->set_name (name);
	fmt->set_format_id (ExportFormatBase::F_WAV);
	fmt->set_sample_format (ExportFormatBase::SF_Float);
	fmt->set_sample_rate (ExportFormatBase::SR_Session);
	m->get_formats ().front ()->format = fmt;
	ExportPresetPtr p = m->save_preset (name);
	return p ? p->id () : std::string ();
}

int
row_of_label (SimpleExportDialog& d, std::string const& label)
{
	std::vector<SimpleExportDialog::Range> const r = d.ranges ();
	for (size_t i = 0; i < r.size (); ++i) {
		if (r[i].label == label) {
			return (int) i;
		}
	}
	return -1;
}

/* a WAV float preset kept in the session as the quick export's choice, with
 * nothing to do after the export: what a user's last quick export leaves */
void
keep_wav_float_choice (std::string const& name)
{
	std::string preset_id;
	{
		SimpleExportDialog d (*editor (), false);
		d.set_session (session ());
		preset_id = wav_float_preset (d, name);
	}
	ASSERT_FALSE (preset_id.empty ());
	XMLNode* kept = new XMLNode ("QuickExport");
	kept->set_property ("PresetUUID", preset_id);
	kept->set_property ("PostExport", 1);
	session ()->add_extra_xml (*kept);
}

/* the dialog's range set to the named range marker */
bool
pick_range (SimpleExportDialog& d, std::string const& label)
{
	const int row = row_of_label (d, label);
	if (row < 0) {
		return false;
	}
	d.range_combo ().set_active (row);
	return true;
}

/* Presses Export, once, in the first export dialog that shows on screen while
 * it lives (as the user does in a dialog the program runs), after `prepare`
 * has set the dialog up. */
class PressExportWhenShown
{
public:
	explicit PressExportWhenShown (std::function<void (SimpleExportDialog&)> prepare = {})
		: _prepare (prepare)
	{
		_timer = Glib::signal_timeout ().connect (sigc::mem_fun (*this, &PressExportWhenShown::tick), 20);
	}
	~PressExportWhenShown () { _timer.disconnect (); }
	bool pressed = false;

private:
	bool tick ()
	{
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			SimpleExportDialog* d = dynamic_cast<SimpleExportDialog*> (w);
			if (!d || !d->get_mapped ()) {
				continue;
			}
			if (_prepare) {
				_prepare (*d);
			}
			pressed = true;
			d->export_button ()->clicked ();
			return false;
		}
		return true;
	}
	std::function<void (SimpleExportDialog&)> _prepare;
	sigc::connection _timer;
};

class QuickExport : public ::testing::Test
{
protected:
	void SetUp () override
	{
		ASSERT_TRUE (editor ());
		/* a user's session has been idle long before they export: the
		 * editor's first idle (and the notice it may show) is over */
		ASSERT_TRUE (program_fixture::wait_for ([] { return editor ()->first_idle_done (); }, 30000));
		if (!session ()->locations ()->session_range_location ()) {
			session ()->set_session_extents (timepos_t (0), timepos_t (quick_at + 48000 * 3));
		}
		ASSERT_TRUE (session ()->locations ()->session_range_location ());
	}
	void TearDown () override { editor ()->get_selection ().clear_time (); }
};

} // namespace

/* The user picks a preset and a range marker, presses Export: the file of the
 * range marker's name holds the range of the mix, sample for sample in
 * length and at the sine's level; the choices are kept in the session. */
TEST_F (QuickExport, ExportsTheChosenRangeWithThePresetAndRemembersTheChoice)
{
	const samplecnt_t n = 48000 * 3;
	static std::shared_ptr<AudioTrack> t = sine_track ("quick", quick_at, n, 0.5f);
	Location* range = new Location (*session (), timepos_t (quick_at + 12000), timepos_t (quick_at + 12000 + 96000), "verse", Location::IsRangeMarker);
	session ()->locations ()->add (range);
	const std::string file = session ()->name () + " - verse.wav";

	std::string preset_id;
	{
		SimpleExportDialog d (*editor (), false);
		d.set_session (session ());
		preset_id = wav_float_preset (d, "quick wav float");
		ASSERT_FALSE (preset_id.empty ());
	}

	SimpleExportDialog d (*editor (), false);
	d.set_session (session ());
	d.show ();
	iterate_for (20);
	EXPECT_EQ (d.get_title (), "Quick Audio Export");
	EXPECT_FALSE (d.error_label ().get_visible ());
	/* the user picks the preset from the list */
	bool picked = false;
	for (auto const& p : d.get_manager ()->get_presets ()) {
		if (p->id () == preset_id) {
			picked = d.preset_selector ().select (p);
		}
	}
	ASSERT_TRUE (picked);
	EXPECT_EQ (d.preset_uuid (), preset_id);
	EXPECT_TRUE (d.export_button ()->get_sensitive ());

	const int row = row_of_label (d, "verse");
	ASSERT_GE (row, 0);
	EXPECT_EQ (d.ranges ()[row].name, session ()->name () + " - verse");
	d.range_combo ().set_active (row);
	d.post_export_combo ().set_active (1);
	g_unlink ((d.folder () + "/" + file).c_str ());

	d.export_button ()->clicked ();
	EXPECT_FALSE (d.get_visible ()) << "a successful export closes the dialog";
	EXPECT_EQ (d.cancel_button ()->get_label (), "_Abort");

	int rate = 0;
	std::vector<std::vector<float>> ch = read_channels (d.folder () + "/" + file, rate);
	ASSERT_EQ (ch.size (), 2u) << d.folder () + "/" + file;
	EXPECT_EQ (rate, 48000);
	ASSERT_EQ (ch[0].size (), 96000u);
	for (int c = 0; c < 2; ++c) {
		double sum = 0, peak = 0;
		for (float v : ch[c]) {
			sum += (double) v * v;
			peak = std::max (peak, (double) std::fabs (v));
		}
		/* a 0.5 peak sine: RMS 0.5/sqrt(2) */
		EXPECT_NEAR (std::sqrt (sum / ch[c].size ()), 0.5 / std::sqrt (2.0), 1e-3) << c;
		EXPECT_NEAR (peak, 0.5, 1e-3) << c;
	}
	/* the range starts 12000 samples into the sine: its phase there */
	double worst = 0;
	for (size_t i = 0; i < ch[0].size (); ++i) {
		worst = std::max (worst, std::fabs (ch[0][i] - 0.5 * sin (2 * pi * 1000.0 * (12000 + i) / 48000.0)));
	}
	EXPECT_LT (worst, 1e-4);

	/* kept in the session, and a new quick export starts from it */
	XMLNode* kept = session ()->extra_xml ("QuickExport");
	ASSERT_TRUE (kept);
	std::string uuid;
	int post = -1;
	EXPECT_TRUE (kept->get_property ("PresetUUID", uuid));
	EXPECT_TRUE (kept->get_property ("PostExport", post));
	EXPECT_EQ (uuid, preset_id);
	EXPECT_EQ (post, 1);
	SimpleExportDialog again (*editor (), false);
	again.set_session (session ());
	EXPECT_EQ (again.preset_uuid (), preset_id);
	EXPECT_EQ (again.post_export_combo ().get_active_row_number (), 1);
	session ()->locations ()->remove (range);
}

/* A preset whose format was removed is reported when it is picked, and
 * Export stays off until a preset with all its formats is chosen. */
TEST_F (QuickExport, APresetThatDoesNotLoadIsReportedAndCannotExport)
{
	std::string good_id, broken_id;
	{
		SimpleExportDialog d (*editor (), false);
		d.set_session (session ());
		good_id = wav_float_preset (d, "complete preset");
		std::shared_ptr<ExportProfileManager> m = d.get_manager ();
		broken_id = wav_float_preset (d, "broken preset");
		m->remove_format_profile (m->get_formats ().front ()->format);
	}
	ASSERT_FALSE (good_id.empty ());
	ASSERT_FALSE (broken_id.empty ());
	SimpleExportDialog d (*editor (), false);
	d.set_session (session ());
	auto pick = [&] (std::string const& id) {
		for (auto const& p : d.get_manager ()->get_presets ()) {
			if (p->id () == id) {
				return d.preset_selector ().select (p);
			}
		}
		return false;
	};
	/* the list opens on the preset saved last (the broken one): a choice of
	 * the good one first makes picking the broken one a change */
	if (d.get_manager ()->current_preset () && d.get_manager ()->current_preset ()->id () == broken_id) {
		DialogAnswers answers ([] (Gtk::Dialog&, std::string const&) { return (int) Gtk::RESPONSE_OK; });
		ASSERT_TRUE (pick (good_id));
		EXPECT_TRUE (answers.seen.empty ());
	}
	{
		Gtk::Window* over = nullptr;
		DialogAnswers answers ([&] (Gtk::Dialog& box, std::string const&) { over = box.get_transient_for (); return (int) Gtk::RESPONSE_OK; });
		ASSERT_TRUE (pick (broken_id));
		ASSERT_EQ (answers.seen.size (), 1u);
		EXPECT_NE (answers.seen[0].find ("The selected preset did not load successfully!"), std::string::npos) << answers.seen[0];
		/* the warning stands over the dialog it came from */
		EXPECT_EQ (over, static_cast<Gtk::Window*> (&d));
	}
	EXPECT_FALSE (d.export_button ()->get_sensitive ());
	{
		DialogAnswers answers ([] (Gtk::Dialog&, std::string const&) { return (int) Gtk::RESPONSE_OK; });
		ASSERT_TRUE (pick (good_id));
		iterate_for (60);
		EXPECT_TRUE (answers.seen.empty ());
	}
	EXPECT_TRUE (d.export_button ()->get_sensitive ());
}

/* The preset kept in the session is loaded at open; Export is on only if
 * it loaded with all of its formats. */
TEST_F (QuickExport, ExportIsOnAtOpenOnlyWhenTheKeptPresetLoads)
{
	std::string good_id, broken_id;
	{
		SimpleExportDialog d (*editor (), false);
		d.set_session (session ());
		good_id = wav_float_preset (d, "kept complete preset");
		std::shared_ptr<ExportProfileManager> m = d.get_manager ();
		broken_id = wav_float_preset (d, "kept broken preset");
		m->remove_format_profile (m->get_formats ().front ()->format);
	}
	ASSERT_FALSE (good_id.empty ());
	ASSERT_FALSE (broken_id.empty ());
	for (bool good : { false, true }) {
		SCOPED_TRACE (good ? "complete" : "broken");
		/* the session takes the node */
		XMLNode* kept = new XMLNode ("QuickExport");
		kept->set_property ("PresetUUID", good ? good_id : broken_id);
		kept->set_property ("PostExport", 1);
		session ()->add_extra_xml (*kept);
		SimpleExportDialog d (*editor (), false);
		d.set_session (session ());
		EXPECT_EQ (d.preset_uuid (), good ? good_id : broken_id);
		EXPECT_EQ (d.export_button ()->get_sensitive (), good);
	}
}

/* The dialog as the editor runs it: Export shows the progress in the open
 * dialog and the file is written; the dialog closes when it is done. */
TEST_F (QuickExport, TheRunningDialogShowsTheExportAndClosesWhenItIsWritten)
{
	Location* range = new Location (*session (), timepos_t (quick_at), timepos_t (quick_at + 48000), "run", Location::IsRangeMarker);
	session ()->locations ()->add (range);
	keep_wav_float_choice ("run wav float");

	SimpleExportDialog d (*editor (), false);
	d.set_session (session ());
	ASSERT_TRUE (d.export_button ()->get_sensitive ());
	ASSERT_TRUE (pick_range (d, "run"));
	const std::string path = d.folder () + "/" + session ()->name () + " - run.wav";
	g_unlink (path.c_str ());

	bool progress_seen = false;
	sigc::connection mapped = d.progress_bar ().signal_map ().connect ([&] { progress_seen = d.get_mapped (); });
	PressExportWhenShown press;
	d.run ();
	mapped.disconnect ();
	EXPECT_TRUE (press.pressed);
	EXPECT_TRUE (progress_seen) << "the progress shows in the open dialog";
	EXPECT_FALSE (d.get_visible ());
	int rate = 0;
	std::vector<std::vector<float>> ch = read_channels (path, rate);
	ASSERT_EQ (ch.size (), 2u) << path;
	EXPECT_EQ (ch[0].size (), 48000u);
	session ()->locations ()->remove (range);
}

/* Abort stops the export and ends the dialog's run as Cancel does: the
 * dialog goes, with no message of an error. */
TEST_F (QuickExport, AbortStopsTheExportAndEndsTheDialog)
{
	Location* range = new Location (*session (), timepos_t (quick_at), timepos_t (quick_at + 48000 * 600), "long", Location::IsRangeMarker);
	session ()->locations ()->add (range);
	keep_wav_float_choice ("abort wav float");

	SimpleExportDialog d (*editor (), false);
	d.set_session (session ());
	ASSERT_TRUE (d.export_button ()->get_sensitive ());
	ASSERT_TRUE (pick_range (d, "long"));

	PressExportWhenShown press;
	/* while the export runs (it lets the program idle as it waits): Abort */
	bool aborted = false;
	ZELT::ScopedConnection idle;
	VELMOR::GUIIdle.connect_same_thread (idle, [&] () {
		std::shared_ptr<ExportStatus> st = d.get_status ();
		if (aborted || !st || !st->running ()) {
			return;
		}
		EXPECT_TRUE (d.progress_bar ().get_mapped ());
		EXPECT_EQ (d.cancel_button ()->get_label (), "_Abort");
		aborted = true;
		d.cancel_button ()->clicked ();
	});
	/* a dialog still up well after the abort is closed by the test itself */
	bool left_open = false;
	sigc::connection watch = Glib::signal_timeout ().connect ([&] {
		if (!aborted || d.get_status ()->running ()) {
			return true;
		}
		if (d.get_mapped ()) {
			left_open = true;
			d.response (Gtk::RESPONSE_DELETE_EVENT);
		}
		return false;
	}, 2000);
	std::vector<std::string> boxes;
	sigc::connection messages = Glib::signal_timeout ().connect ([&] {
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			if (Gtk::MessageDialog* m = dynamic_cast<Gtk::MessageDialog*> (w)) {
				if (m->get_mapped ()) {
					boxes.push_back (m->property_text ().get_value ());
					m->response (Gtk::RESPONSE_OK);
				}
			}
		}
		return true;
	}, 20);
	const int response = d.run ();
	watch.disconnect ();
	idle.disconnect ();
	program_fixture::iterate_for (100);
	messages.disconnect ();
	EXPECT_TRUE (press.pressed);
	EXPECT_TRUE (aborted);
	EXPECT_TRUE (d.get_status ()->aborted ());
	EXPECT_FALSE (left_open) << "an aborted export ends the dialog";
	EXPECT_FALSE (d.get_visible ());
	EXPECT_EQ (response, Gtk::RESPONSE_CANCEL);
	EXPECT_TRUE (boxes.empty ()) << boxes.front ();
	session ()->locations ()->remove (range);
}

/* The ranges offered: the time selection first, then the session range, then
 * the named range markers by their start; unnamed ones and plain markers
 * are left out. */
TEST_F (QuickExport, OffersTheSelectionTheSessionAndTheNamedRangesInOrder)
{
	Locations* locs = session ()->locations ();
	Location* late = new Location (*session (), timepos_t (quick_at + 48000), timepos_t (quick_at + 96000), "late", Location::IsRangeMarker);
	Location* early = new Location (*session (), timepos_t (quick_at + 1000), timepos_t (quick_at + 2000), "early", Location::IsRangeMarker);
	Location* unnamed = new Location (*session (), timepos_t (quick_at + 500), timepos_t (quick_at + 900), "", Location::IsRangeMarker);
	Location* mark = new Location (*session (), timepos_t (quick_at + 700), timepos_t (quick_at + 700), "mark", Location::IsMark);
	for (Location* l : { late, early, unnamed, mark }) {
		locs->add (l);
	}
	editor ()->get_selection ().set (timepos_t (quick_at + 4800), timepos_t (quick_at + 9600));

	SimpleExportDialog d (*editor (), false);
	d.set_session (session ());
	std::vector<SimpleExportDialog::Range> const r = d.ranges ();
	ASSERT_GE (r.size (), 4u);
	EXPECT_EQ (r[0].label, "Using time selection");
	EXPECT_EQ (r[0].name, session ()->name () + " (selection)");
	EXPECT_EQ (r[0].start, quick_at + 4800);
	EXPECT_EQ (r[0].end, quick_at + 9600);
	Location* sr = locs->session_range_location ();
	ASSERT_TRUE (sr);
	EXPECT_EQ (r[1].label, "Session start to session end");
	EXPECT_EQ (r[1].name, session ()->name ());
	EXPECT_EQ (r[1].start, sr->start_sample ());
	EXPECT_EQ (r[1].end, sr->end_sample ());
	const int e = row_of_label (d, "early");
	const int l = row_of_label (d, "late");
	ASSERT_GE (e, 2);
	ASSERT_GE (l, 2);
	EXPECT_LT (e, l);
	EXPECT_EQ (r[e].start, quick_at + 1000);
	EXPECT_EQ (r[e].end, quick_at + 2000);
	EXPECT_EQ (row_of_label (d, "mark"), -1);
	EXPECT_EQ (row_of_label (d, ""), -1);
	EXPECT_EQ (d.range_combo ().get_active_row_number (), 0);
	EXPECT_TRUE (d.range_combo ().get_sensitive ());
	for (Location* x : { late, early, unnamed, mark }) {
		locs->remove (x);
	}
}

/* Without a session nothing can be exported; without the surround renderer
 * installed the immersive export is not offered, and its dialog says why. */
/* A first quick export in a new home: the program's own presets are there
 * and one is chosen, so Export works at once; a range marker whose name
 * reads as a path writes its file into the export folder all the same. */
TEST_F (QuickExport, AFirstQuickExportHasTheProgramsPresetsAndKeepsFilesInTheExportFolder)
{
	if (XMLNode* root = const_cast<XMLNode*> (session ()->extra_xml_root ())) {
		root->remove_nodes_and_delete ("QuickExport");
	}
	Location* range = new Location (*session (), timepos_t (quick_at), timepos_t (quick_at + 4800), "../x/y", Location::IsRangeMarker);
	session ()->locations ()->add (range);

	SimpleExportDialog d (*editor (), false);
	d.set_session (session ());
	std::vector<std::string> names;
	for (auto const& p : d.get_manager ()->get_presets ()) {
		names.push_back (p->name ());
	}
	for (char const* shipped : { "WAV 24 bit", "WAV 32 bit float", "FLAC 24 bit", "CD (WAV 16 bit, 44.1 kHz)" }) {
		EXPECT_NE (std::find (names.begin (), names.end (), shipped), names.end ()) << shipped << " is not offered";
	}
	ASSERT_TRUE (d.get_manager ()->current_preset ());
	EXPECT_EQ (d.get_manager ()->current_preset ()->name (), "WAV 24 bit");
	EXPECT_TRUE (d.export_button ()->get_sensitive ());

	ASSERT_TRUE (pick_range (d, "../x/y"));
	d.post_export_combo ().set_active (1); /* no folder opened afterwards */
	std::string const folder = d.folder ();
	std::string const above = Glib::path_get_dirname (folder);
	g_unlink ((above + "/x/y.wav").c_str ());
	DialogAnswers answers ([] (Gtk::Dialog&, std::string const&) { return Gtk::RESPONSE_OK; });
	d.start_export ();
	EXPECT_TRUE (program_fixture::wait_for ([&] { return !d.exported_files ().empty (); }, 20000));
	for (std::string const& f : d.exported_files ()) {
		EXPECT_EQ (Glib::path_get_dirname (f), folder) << f << " is not in the export folder";
		EXPECT_EQ (Glib::path_get_basename (f).find ('/'), std::string::npos);
		SF_INFO info = {};
		SNDFILE* sf = sf_open (f.c_str (), SFM_READ, &info);
		ASSERT_TRUE (sf) << f;
		EXPECT_EQ (info.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_24);
		EXPECT_EQ (info.frames, 4800);
		sf_close (sf);
	}
	EXPECT_FALSE (Glib::file_test (above + "/x", Glib::FILE_TEST_EXISTS)) << "written outside the export folder";
	session ()->locations ()->remove (range);
}

/* the names of the files in a folder */
std::vector<std::string>
names_in (std::string const& folder)
{
	std::vector<std::string> out;
	if (DIR* d = opendir (folder.c_str ())) {
		while (struct dirent* e = readdir (d)) {
			std::string const n = e->d_name;
			if (n != "." && n != "..") {
				out.push_back (n);
			}
		}
		closedir (d);
	}
	std::sort (out.begin (), out.end ());
	return out;
}

/* A disk already full when the quick export starts, or one that fills up
 * while it writes: the user is told that it failed and why, in the file
 * system's words, not only "See the Log"; no file of the export is left
 * behind (not even an empty one) nor listed as written. (The file size
 * limit stands in for a full disk: a write past it fails as one does.) */
TEST_F (QuickExport, ADiskThatIsOrGetsFullIsSaidWithItsReasonAndLeavesNoFile)
{
	Location* range = new Location (*session (), timepos_t (quick_at), timepos_t (quick_at + 48000 * 10), "full", Location::IsRangeMarker);
	session ()->locations ()->add (range);
	keep_wav_float_choice ("full-disk wav float");
	struct Case {
		const char* what;
		rlim_t room; /* bytes a file may take */
	} const cases[] = {
		{ "the disk already full", 0 },
		{ "the disk filling up", 64 * 1024 }, /* 10 s of stereo float is near 4 MB */
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		SimpleExportDialog d (*editor (), false);
		d.set_session (session ());
		ASSERT_TRUE (d.export_button ()->get_sensitive ());
		ASSERT_TRUE (pick_range (d, "full"));
		d.post_export_combo ().set_active (1);
		const std::string path = d.folder () + "/" + session ()->name () + " - full.wav";
		g_unlink (path.c_str ());
		const std::vector<std::string> before = names_in (d.folder ());

		DialogAnswers answers ([] (Gtk::Dialog&, std::string const&) { return (int) Gtk::RESPONSE_OK; });
		{
			test_support::FileSizeLimit room (c.room);
			ASSERT_TRUE (room.in_force ());
			d.start_export ();
		}

		ASSERT_EQ (answers.seen.size (), 1u) << "the failed export was not said (or said more than once)";
		const std::string said = answers.seen.front ();
		EXPECT_NE (said.find ("Export has been aborted due to an error!"), std::string::npos) << said;
		/* the reason: the file it could not write, and the system's words */
		EXPECT_NE (said.find ("cannot write"), std::string::npos) << said;
		EXPECT_NE (said.find (session ()->name () + " - full.wav"), std::string::npos) << said;
		EXPECT_NE (said.find (strerror (EFBIG)), std::string::npos) << said;
		std::shared_ptr<ExportStatus> st = d.get_status ();
		ASSERT_TRUE (st);
		EXPECT_TRUE (st->errors ());
		EXPECT_FALSE (st->running ());
		EXPECT_FALSE (Glib::file_test (path, Glib::FILE_TEST_EXISTS)) << "a file of the failed export was left";
		EXPECT_EQ (names_in (d.folder ()), before) << "the failed export left something in the export folder";
		EXPECT_TRUE (d.exported_files ().empty ()) << "the part written is reported as exported: " << d.exported_files ().front ();

		/* with room again the same dialog exports the range */
		d.start_export ();
		EXPECT_EQ (answers.seen.size (), 1u) << answers.seen.back ();
		int rate = 0;
		std::vector<std::vector<float>> ch = read_channels (path, rate);
		ASSERT_EQ (ch.size (), 2u) << path;
		EXPECT_EQ (ch[0].size (), 48000u * 10);
		g_unlink (path.c_str ());
	}
	session ()->locations ()->remove (range);
}

TEST_F (QuickExport, WhatCannotBeExportedIsRefused)
{
	{
		SimpleExportDialog d (*editor (), false);
		d.set_session (nullptr);
		EXPECT_FALSE (d.export_button ()->get_sensitive ());
		EXPECT_FALSE (d.range_combo ().get_sensitive ());
	}
	EXPECT_FALSE (session ()->zephal_export_barrier ());
	SimpleExportDialog d (*editor (), true);
	d.set_session (session ());
	EXPECT_EQ (d.get_title (), "Surround Master Export");
	EXPECT_TRUE (d.error_label ().get_visible ());
	EXPECT_EQ (d.error_label ().get_text (), "Error: Session has no exportable surround master.");
	EXPECT_FALSE (d.export_button ()->get_sensitive ());
	EXPECT_FALSE (d.range_combo ().get_sensitive ());
	/* the editor's command shows no dialog at all */
	DialogAnswers answers ([] (Gtk::Dialog&, std::string const&) { return (int) Gtk::RESPONSE_CANCEL; });
	editor ()->surround_export ();
	iterate_for (60);
	EXPECT_TRUE (answers.seen.empty ()) << answers.seen.front ();
}

/* The loudness assistant's refusals, in their order, each a message and no
 * change to the master's volume; the first also from the editor's entries. */
TEST_F (QuickExport, LoudnessAssistantRefusesWhatItCannotMeasure)
{
	const bool was = Config->get_use_master_volume ();
	struct Case {
		bool master_volume;
		samplepos_t start;
		samplepos_t end;
		bool range_selection;
		char const* message;
	} const cases[] = {
		{ false, 0, 48000, false, "Master bus output gain control is disabled.\nVisit preferences to enable it?" },
		{ false, 48000, 48000, true, "Master bus output gain control is disabled.\nVisit preferences to enable it?" },
		{ true, 48000, 48000, false, "Loudness Analysis requires a session-range." },
		{ true, 96000, 48000, false, "Loudness Analysis requires a session-range." },
		{ true, 48000, 48000, true, "Loudness Analysis requires a session-range or range-selection." },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.message);
		Config->set_use_master_volume (c.master_volume);
		const double before = session ()->master_volume ()->get_value ();
		DialogAnswers answers ([] (Gtk::Dialog&, std::string const&) { return (int) Gtk::RESPONSE_NO; });
		EXPECT_EQ (editor ()->measure_master_loudness (c.start, c.end, c.range_selection), Gtk::RESPONSE_NONE);
		ASSERT_EQ (answers.seen.size (), 1u);
		EXPECT_NE (answers.seen[0].find (c.message), std::string::npos) << answers.seen[0];
		EXPECT_EQ (session ()->master_volume ()->get_value (), before);
	}
	/* the editor's action and the marker menu's entry ask the same first */
	Config->set_use_master_volume (false);
	Location* r = new Location (*session (), timepos_t (quick_at), timepos_t (quick_at + 4800), "asked", Location::IsRangeMarker);
	session ()->locations ()->add (r);
	LocationMarkers* lm = nullptr;
	ASSERT_TRUE (program_fixture::wait_for ([&] { return (lm = editor ()->find_location_markers (r)) != nullptr; }, 5000));
	for (int how = 0; how < 3; ++how) {
		SCOPED_TRACE (how);
		DialogAnswers answers ([] (Gtk::Dialog&, std::string const&) { return (int) Gtk::RESPONSE_NO; });
		if (how == 0) {
			ActionManager::get_action ("Editor", "LoudnessAssistant")->activate ();
		} else if (how == 1) {
			editor ()->loudness_assistant (true);
		} else {
			editor ()->set_marker_menu_marker (lm->start);
			editor ()->loudness_assistant_marker ();
		}
		ASSERT_EQ (answers.seen.size (), 1u);
		EXPECT_NE (answers.seen[0].find ("Visit preferences to enable it?"), std::string::npos);
	}
	/* a marker that is not a range is not measured */
	Location* m = new Location (*session (), timepos_t (quick_at), timepos_t (quick_at), "point", Location::IsMark);
	session ()->locations ()->add (m);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return (lm = editor ()->find_location_markers (m)) != nullptr; }, 5000));
	{
		DialogAnswers answers ([] (Gtk::Dialog&, std::string const&) { return (int) Gtk::RESPONSE_NO; });
		editor ()->set_marker_menu_marker (lm->start);
		editor ()->loudness_assistant_marker ();
		iterate_for (60);
		EXPECT_TRUE (answers.seen.empty ());
	}
	session ()->locations ()->remove (m);
	session ()->locations ()->remove (r);
	Config->set_use_master_volume (was);
}

/* It measures the time selection, the session, or the marker's range, as
 * it was asked. */
TEST_F (QuickExport, LoudnessAssistantMeasuresTheRangeItWasGiven)
{
	const bool was = Config->get_use_master_volume ();
	Config->set_use_master_volume (true);
	Location* sr = session ()->locations ()->session_range_location ();
	ASSERT_TRUE (sr);
	Location* chorus = new Location (*session (), timepos_t (quick_at + 2400), timepos_t (quick_at + 7200), "chorus", Location::IsRangeMarker);
	session ()->locations ()->add (chorus);
	LocationMarkers* lm = nullptr;
	ASSERT_TRUE (program_fixture::wait_for ([&] { return (lm = editor ()->find_location_markers (chorus)) != nullptr; }, 5000));

	std::vector<std::pair<samplepos_t, samplepos_t>> measured;
	DialogAnswers answers ([&] (Gtk::Dialog& d, std::string const&) {
		if (LoudnessDialog* ld = dynamic_cast<LoudnessDialog*> (&d)) {
			if (measured.empty () || measured.back () != std::make_pair (ld->start (), ld->end ())) {
				measured.push_back ({ ld->start (), ld->end () });
			}
		}
		return (int) Gtk::RESPONSE_CANCEL;
	});
	struct Case {
		char const* what;
		std::function<void ()> ask;
		samplepos_t start;
		samplepos_t end;
	} const cases[] = {
		{ "the selection", [] {
			editor ()->get_selection ().set (timepos_t (quick_at + 4800), timepos_t (quick_at + 9600));
			editor ()->loudness_assistant (true);
		}, quick_at + 4800, quick_at + 9600 },
		{ "the session, selection or not", [] { editor ()->loudness_assistant (false); }, sr->start_sample (), sr->end_sample () },
		{ "the session without a selection", [] {
			editor ()->get_selection ().clear_time ();
			editor ()->loudness_assistant (true);
		}, sr->start_sample (), sr->end_sample () },
		{ "the range marker", [lm] {
			editor ()->set_marker_menu_marker (lm->start);
			editor ()->loudness_assistant_marker ();
		}, quick_at + 2400, quick_at + 7200 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		measured.clear ();
		c.ask ();
		ASSERT_EQ (measured.size (), 1u);
		EXPECT_EQ (measured[0].first, c.start);
		EXPECT_EQ (measured[0].second, c.end);
	}
	session ()->locations ()->remove (chorus);
	Config->set_use_master_volume (was);
}

/* ---- the immersive export: the surround master's ADM broadcast-wave file */

namespace {

/* the renderer from the build tree while the test runs */
class RendererInstalled : public QuickExport
{
protected:
	void SetUp () override
	{
		QuickExport::SetUp ();
		char const* was = getenv ("LV2_PATH");
		_had_path = was != nullptr;
		_lv2_path = was ? was : "";
		setenv ("LV2_PATH", PRAXEL_BUILD_DIR "/plugins/lv2", 1);
		LV2World::reload ();
		_format = session ()->config.get_timecode_format ();
	}
	void TearDown () override
	{
		session ()->config.set_timecode_format (_format);
		session ()->config.set_use_surround_master (false);
		if (_had_path) {
			setenv ("LV2_PATH", _lv2_path.c_str (), 1);
		} else {
			unsetenv ("LV2_PATH");
		}
		LV2World::reload ();
		QuickExport::TearDown ();
	}
	bool _had_path = false;
	std::string _lv2_path;
	Timecode::TimecodeFormat _format;
};

/* ... and a surround master */
class ImmersiveExport : public RendererInstalled
{
protected:
	void SetUp () override
	{
		RendererInstalled::SetUp ();
		session ()->config.set_use_surround_master (true);
		ASSERT_TRUE (session ()->surround_master ());
	}
};

/* every channel's peak */
std::vector<float>
peaks (std::vector<std::vector<float>> const& ch)
{
	std::vector<float> out;
	for (std::vector<float> const& v : ch) {
		float p = 0;
		for (float x : v) {
			p = std::max (p, std::fabs (x));
		}
		out.push_back (p);
	}
	return out;
}

} // namespace

/* With the renderer and a surround master the editor's command opens the
 * dialog; it offers ADM BWF without a preset, and Export writes
 * "<name>-adm.wav" in the export folder: the 7.1.4 bed, then the sends' channels as objects, at
 * the send's level, sample for sample in length. */
TEST_F (ImmersiveExport, TheDialogWritesTheSurroundMastersFile)
{
	const samplecnt_t n = 48000 * 2;
	const samplepos_t at = quick_at + 48000 * 10;
	std::shared_ptr<AudioTrack> t = sine_track ("immersive", at, n, 0.5f);
	ASSERT_TRUE (t->surround_send ());
	t->surround_send ()->activate ();
	t->surround_send ()->gain_control ()->set_value (0.5, ZELT::Controllable::NoGroup);
	EXPECT_TRUE (session ()->zephal_export_barrier ());
	Glib::RefPtr<Gtk::Action> action = ActionManager::get_action ("Main", "SurroundExport");
	ASSERT_TRUE (action);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return action->get_sensitive (); }, 5000));

	{
		/* the editor's command shows the dialog */
		DialogAnswers answers ([] (Gtk::Dialog&, std::string const&) { return (int) Gtk::RESPONSE_CANCEL; });
		editor ()->surround_export ();
		ASSERT_EQ (answers.seen.size (), 1u);
		EXPECT_EQ (answers.seen[0].substr (0, answers.seen[0].find ('\n')), "Surround Master Export");
	}

	Location* range = new Location (*session (), timepos_t (at + 4800), timepos_t (at + 4800 + 48000), "at/mos", Location::IsRangeMarker);
	session ()->locations ()->add (range);
	SimpleExportDialog d (*editor (), true);
	d.set_session (session ());
	EXPECT_FALSE (d.error_label ().get_visible ()) << d.error_label ().get_text ();
	EXPECT_TRUE (d.export_button ()->get_sensitive ());
	std::string labels;
	collect_labels (d, labels);
	EXPECT_NE (labels.find ("ADM BWF"), std::string::npos);
	ASSERT_TRUE (pick_range (d, "at/mos"));
	d.post_export_combo ().set_active (1);
	/* (the range's name is made a file's name) */
	const std::string path = d.folder () + "/" + session ()->name () + " - at_mos-adm.wav";
	g_unlink (path.c_str ());
	d.show ();
	iterate_for (20);
	d.export_button ()->clicked ();
	EXPECT_FALSE (d.get_visible ()) << "a successful export closes the dialog";
	EXPECT_EQ (d.exported_files (), std::list<std::string> { path });

	int rate = 0;
	std::vector<std::vector<float>> ch = read_channels (path, rate);
	ASSERT_EQ (ch.size (), 14u) << path;
	EXPECT_EQ (rate, 48000);
	EXPECT_EQ (ch[0].size (), 48000u);
	std::vector<float> const peak = peaks (ch);
	/* both objects at the send's level; the bed empty (nothing goes to the master directly) */
	EXPECT_NEAR (peak[12], 0.25f, 0.002f);
	EXPECT_NEAR (peak[13], 0.25f, 0.002f);
	for (int k = 0; k < 12; ++k) {
		EXPECT_EQ (peak[k], 0.f) << k;
	}
	/* and the file says so */
	const std::string text = test_support::read_file (path);
	EXPECT_NE (text.find ("chna"), std::string::npos);
	EXPECT_NE (text.find ("typeDefinition=\"DirectSpeakers\""), std::string::npos);
	EXPECT_NE (text.find ("audioChannelFormatName=\"Object 2\""), std::string::npos);
	g_unlink (path.c_str ());
	session ()->locations ()->remove (range);
	t->surround_send ()->deactivate ();
}

/* A session whose tracks reach only the master gives the surround master
 * nothing: the surround master's file is still offered and written, as the
 * surround master sounds, its bed silent and without objects. */
TEST_F (ImmersiveExport, ASessionThatSendsNothingToTheSurroundMasterExportsItsSilentBed)
{
	const samplepos_t at = quick_at + 48000 * 20;
	std::shared_ptr<AudioTrack> t = sine_track ("master only", at, 48000, 0.5f);
	ASSERT_TRUE (t->surround_send ());
	t->surround_send ()->deactivate ();
	Location* range = new Location (*session (), timepos_t (at), timepos_t (at + 24000), "unsent", Location::IsRangeMarker);
	session ()->locations ()->add (range);

	SimpleExportDialog d (*editor (), true);
	d.set_session (session ());
	EXPECT_FALSE (d.error_label ().get_visible ()) << d.error_label ().get_text ();
	EXPECT_TRUE (d.export_button ()->get_sensitive ());
	ASSERT_TRUE (pick_range (d, "unsent"));
	d.post_export_combo ().set_active (1);
	const std::string path = d.folder () + "/" + session ()->name () + " - unsent-adm.wav";
	g_unlink (path.c_str ());
	DialogAnswers answers ([&d] (Gtk::Dialog& shown, std::string const&) { return &shown == &d ? (int) Gtk::RESPONSE_NONE : (int) Gtk::RESPONSE_OK; });
	d.show ();
	d.export_button ()->clicked ();
	EXPECT_FALSE (d.get_visible ()) << "a successful export closes the dialog";
	answers.seen.erase (std::remove_if (answers.seen.begin (), answers.seen.end (),
	                                    [&d] (std::string const& t) { return t.compare (0, d.get_title ().size () + 1, d.get_title () + "\n") == 0; }),
	                    answers.seen.end ());
	EXPECT_TRUE (answers.seen.empty ()) << answers.seen.front ();
	EXPECT_EQ (d.exported_files (), std::list<std::string> { path });

	int rate = 0;
	std::vector<std::vector<float>> ch = read_channels (path, rate);
	/* the bed alone: no send brings an object */
	ASSERT_EQ (ch.size (), 12u) << path;
	EXPECT_EQ (ch[0].size (), 24000u);
	std::vector<float> const peak = peaks (ch);
	for (int k = 0; k < 12; ++k) {
		EXPECT_EQ (peak[k], 0.f) << k;
	}
	g_unlink (path.c_str ());
	session ()->locations ()->remove (range);
}

/* The file's timecode must stay before midnight: a range ending at 24:00:00:00
 * is refused, one sample earlier is written; at the 23.976 and 29.97 rates a
 * range must also end before 23:58:35:00. At 29.97 the file's timecode drops
 * frames whether the session's does or not, so the limits fall where the
 * drop-frame labels reach them. A refusal writes nothing. */
TEST_F (ImmersiveExport, RangesPastMidnightAreRefused)
{
	const samplepos_t day_25 = 24LL * 3600 * 48000;
	/* 23:58:35:00 at 24000/1001 frames a second: 86315 s of frames, 1001/1000 s each */
	const samplepos_t late_23976 = 86315LL * 24 * 2002;
	const samplepos_t late_2997 = 86315LL * 30 * 16016 / 10;
	const samplepos_t late_2997drop = (86315LL * 30 - 2590) * 16016 / 10;
	char const* const midnight = "Error: The file to be exported contains an illegal timecode value near the midnight boundary.";
	struct Case {
		char const* what;
		Timecode::TimecodeFormat format;
		samplepos_t end;
		char const* refusal;
	} const cases[] = {
		{ "24h at 25 fps", Timecode::timecode_25, day_25, "Error: ADM BWF files timecode cannot be past 24h." },
		{ "a sample before 24h at 25 fps", Timecode::timecode_25, day_25 - 1, nullptr },
		{ "23:58:35:00 at 23.976", Timecode::timecode_23976, late_23976, midnight },
		{ "a sample before it", Timecode::timecode_23976, late_23976 - 1, nullptr },
		{ "23:58:35:00 at 30 fps", Timecode::timecode_30, 86315LL * 48000, nullptr },
		/* a session counting every frame at 29.97: its own 23:58:35:00 is past the
		 * file's drop-frame 24:00:00;00, and the file's 23:58:35;00 is 2590 frames
		 * before it */
		{ "23:58:35:00 at 29.97", Timecode::timecode_2997, late_2997, "Error: ADM BWF files timecode cannot be past 24h." },
		{ "23:58:35;00 of the file at 29.97", Timecode::timecode_2997, late_2997drop, midnight },
		{ "a sample before it", Timecode::timecode_2997, late_2997drop - 1, nullptr },
		/* exactly 29.97 frames a second, without dropping: the file's 24:00:00;00 is
		 * 2589408 frames, exactly a day */
		{ "24h of the file at exactly 29.97", Timecode::timecode_2997000, day_25, "Error: ADM BWF files timecode cannot be past 24h." },
		{ "a sample before it", Timecode::timecode_2997000, day_25 - 1, nullptr },
		/* 29.97 drop skips two labels a minute but every tenth: 2590 fewer frames */
		{ "23:58:35;00 at 29.97 drop", Timecode::timecode_2997drop, late_2997drop, midnight },
		{ "a sample before it", Timecode::timecode_2997drop, late_2997drop - 1, nullptr },
	};
	/* something to export: a track sent to the surround master */
	std::shared_ptr<AudioTrack> t = sine_track ("late", quick_at, 48000, 0.5f);
	ASSERT_TRUE (t->surround_send ());
	t->surround_send ()->activate ();
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		session ()->config.set_timecode_format (c.format);
		Location* range = new Location (*session (), timepos_t (c.end - 4800), timepos_t (c.end), "late", Location::IsRangeMarker);
		session ()->locations ()->add (range);
		SimpleExportDialog d (*editor (), true);
		d.set_session (session ());
		ASSERT_TRUE (pick_range (d, "late"));
		d.post_export_combo ().set_active (1);
		const std::string path = d.folder () + "/" + session ()->name () + " - late-adm.wav";
		g_unlink (path.c_str ());
		/* (the export dialog itself, up while the file is written, is no answer) */
		DialogAnswers answers ([&d] (Gtk::Dialog& shown, std::string const&) { return &shown == &d ? (int) Gtk::RESPONSE_NONE : (int) Gtk::RESPONSE_OK; });
		d.show ();
		d.export_button ()->clicked ();
		EXPECT_FALSE (d.get_visible ());
		answers.seen.erase (std::remove_if (answers.seen.begin (), answers.seen.end (),
		                                    [&d] (std::string const& t) { return t.compare (0, d.get_title ().size () + 1, d.get_title () + "\n") == 0; }),
		                    answers.seen.end ());
		if (c.refusal) {
			ASSERT_EQ (answers.seen.size (), 1u);
			EXPECT_NE (answers.seen[0].find (c.refusal), std::string::npos) << answers.seen[0];
			EXPECT_FALSE (g_file_test (path.c_str (), G_FILE_TEST_EXISTS));
		} else {
			EXPECT_TRUE (answers.seen.empty ()) << answers.seen.front ();
			int rate = 0;
			/* the bed and the track's two channels as objects */
			EXPECT_EQ (read_channels (path, rate).size (), 14u);
		}
		g_unlink (path.c_str ());
		session ()->locations ()->remove (range);
	}
	t->surround_send ()->deactivate ();
}

/* The file holds at most 128 channels: the bed and one per channel of every
 * switched-in send. Exactly 128 are offered; one more is refused. */
TEST_F (ImmersiveExport, AFileOfMoreThan128ChannelsIsRefused)
{
	std::shared_ptr<SurroundReturn> ret = session ()->surround_master ()->surround_return ();
	ASSERT_TRUE (ret);
	std::vector<std::shared_ptr<Route>> made;
	auto add = [&] (uint32_t ins) {
		RouteList rl = session ()->new_audio_route (ins, 2, nullptr, 1, "wide", PresentationInfo::AudioBus, PresentationInfo::max_order);
		ASSERT_EQ (rl.size (), 1u);
		ASSERT_TRUE (rl.front ()->surround_send ());
		rl.front ()->surround_send ()->activate ();
		made.push_back (rl.front ());
	};
	while (ret->adm_channel_count () < 128) {
		const uint32_t before = ret->adm_channel_count ();
		add (std::min<uint32_t> (SurroundSend::max_pannables, 128 - before));
		ASSERT_GT (ret->adm_channel_count (), before);
	}
	ASSERT_EQ (ret->adm_channel_count (), 128u);
	{
		SimpleExportDialog d (*editor (), true);
		d.set_session (session ());
		EXPECT_FALSE (d.error_label ().get_visible ()) << d.error_label ().get_text ();
		EXPECT_TRUE (d.export_button ()->get_sensitive ());
	}
	add (1);
	ASSERT_EQ (ret->adm_channel_count (), 129u);
	{
		SimpleExportDialog d (*editor (), true);
		d.set_session (session ());
		EXPECT_TRUE (d.error_label ().get_visible ());
		EXPECT_EQ (d.error_label ().get_text (), "Error: ADM BWF files cannot contain more than 128 channels.");
		EXPECT_FALSE (d.export_button ()->get_sensitive ());
		EXPECT_FALSE (d.range_combo ().get_sensitive ());
	}
	std::shared_ptr<RouteList> gone (new RouteList (made.begin (), made.end ()));
	session ()->remove_routes (gone);
}

/* What the user does from the menus: the Mixer menu's "Immersive Panning"
 * makes the surround master; then Session > Export offers the immersive
 * export, whose dialog writes the file. Switching it off asks first: No keeps
 * the surround master, Yes removes it and the export is offered no more. */
TEST_F (RendererInstalled, TheMenusSwitchTheSurroundMasterOnAndExportIt)
{
	ASSERT_FALSE (session ()->surround_master ());
	Gtk::CheckMenuItem* panning = dynamic_cast<Gtk::CheckMenuItem*> (ActionManager::get_widget ("/ui/Main/MixerMenu/ToggleSurroundMaster"));
	Gtk::MenuItem* export_item = dynamic_cast<Gtk::MenuItem*> (ActionManager::get_widget ("/ui/Main/Session/Export/SurroundExport"));
	ASSERT_TRUE (panning) << "the Mixer menu has the switch";
	ASSERT_TRUE (export_item);
	Gtk::Label* label = dynamic_cast<Gtk::Label*> (panning->get_child ());
	ASSERT_TRUE (label);
	EXPECT_EQ (label->get_text (), "Immersive Panning");
	EXPECT_TRUE (panning->is_sensitive ());
	EXPECT_FALSE (panning->get_active ());
	EXPECT_FALSE (export_item->is_sensitive ());

	panning->activate ();
	ASSERT_TRUE (program_fixture::wait_for ([] { return (bool) session ()->surround_master (); }, 5000));
	EXPECT_TRUE (session ()->config.get_use_surround_master ());
	EXPECT_TRUE (panning->get_active ());
	EXPECT_TRUE (program_fixture::wait_for ([&] { return export_item->is_sensitive (); }, 5000));

	/* a track sent to the surround master, and the range to export */
	const samplepos_t at = quick_at + 48000 * 20;
	std::shared_ptr<AudioTrack> t = sine_track ("menus", at, 48000, 0.5f);
	ASSERT_TRUE (t->surround_send ());
	t->surround_send ()->activate ();
	Location* range = new Location (*session (), timepos_t (at), timepos_t (at + 24000), "from menus", Location::IsRangeMarker);
	session ()->locations ()->add (range);
	std::string path;
	{
		PressExportWhenShown press ([&] (SimpleExportDialog& d) {
			EXPECT_EQ (d.get_title (), "Surround Master Export");
			EXPECT_TRUE (pick_range (d, "from menus"));
			d.post_export_combo ().set_active (1);
			path = d.folder () + "/" + session ()->name () + " - from menus-adm.wav";
			g_unlink (path.c_str ());
		});
		export_item->activate ();
		EXPECT_TRUE (press.pressed);
	}
	int rate = 0;
	std::vector<std::vector<float>> ch = read_channels (path, rate);
	ASSERT_EQ (ch.size (), 14u) << path;
	EXPECT_EQ (ch[0].size (), 24000u);
	std::vector<float> const peak = peaks (ch);
	EXPECT_NEAR (peak[12], 0.5f, 0.005f);
	EXPECT_NEAR (peak[13], 0.5f, 0.005f);
	EXPECT_NE (test_support::read_file (path).find ("audioChannelFormatName=\"Object 1\""), std::string::npos);
	g_unlink (path.c_str ());
	session ()->locations ()->remove (range);

	/* off: asked, and No keeps it */
	for (int answer : { (int) Gtk::RESPONSE_NO, (int) Gtk::RESPONSE_YES }) {
		SCOPED_TRACE (answer == Gtk::RESPONSE_NO ? "No" : "Yes");
		DialogAnswers answers ([answer] (Gtk::Dialog&, std::string const&) { return answer; });
		panning->activate ();
		ASSERT_EQ (answers.seen.size (), 1u);
		EXPECT_NE (answers.seen[0].find ("Disabling surround master will delete all existing surround panner state."), std::string::npos) << answers.seen[0];
		const bool kept = answer == Gtk::RESPONSE_NO;
		EXPECT_TRUE (program_fixture::wait_for ([kept] { return (bool) session ()->surround_master () == kept; }, 5000));
		EXPECT_EQ (session ()->config.get_use_surround_master (), kept);
		EXPECT_EQ (panning->get_active (), kept);
		EXPECT_TRUE (program_fixture::wait_for ([&] { return export_item->is_sensitive () == kept; }, 5000));
	}
}
