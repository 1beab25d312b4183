/* The export dialogs run real exports: a range to WAV 24-bit and FLAC at
 * 44.1 kHz whose files decode to the session's signal, stems with one file per
 * chosen track, and a folder that cannot be made, which is reported and leaves
 * no file behind. */

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <optional>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/button.h>
#include <gtkmm/notebook.h>
#include <sndfile.h>

#include "zelt/compose.h"
#include "zelt/file_utils.h"
#include "zelt/properties.h"

#include "velmor/export/export_channel_configuration.h"
#include "velmor/export/export_filename.h"
#include "velmor/export/export_format.h"
#include "velmor/export/export_handler.h"
#include "velmor/export/export_profile_manager.h"
#include "velmor/export/export_status.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/import_status.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/mixer/delivery.h"
#include "velmor/mixer/panner_shell.h"
#include "velmor/mixer/track.h"
#include "velmor/control/controls.h"
#include "velmor/util/utils.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "config/ui_config.h"
#include "editing/context/selection.h"
#include "editing/editor/public_editor.h"
#include "export/export_channel_selector.h"
#include "export/export_dialog.h"
#include "export/export_file_notebook.h"
#include "export/export_filename_selector.h"
#include "export/export_format_dialog.h"
#include "export/export_format_selector.h"
#include "export/export_report.h"
#include "export/export_timespan_selector.h"
#include "export/soundcloud_export_selector.h"

#include "../common/program_fixture.h"
#include "../common/test_support.h"
#include "../transport/transport_test_env.h"

using namespace VELMOR;
using program_fixture::iterate_for;

namespace {

Session* session () { return transport_test::session (); }

const double pi = 3.14159265358979323846;

/* a sine of the given frequency, the same on both channels */
std::vector<float>
sine (size_t n, double freq, float amp = 0.5f)
{
	std::vector<float> v (n);
	for (size_t i = 0; i < n; ++i) {
		v[i] = amp * (float) sin (2 * pi * freq * i / 48000.0);
	}
	return v;
}

struct Decoded {
	int rate = 0;
	int channels = 0;
	int format = 0;
	std::vector<float> first; ///< the first channel
};

Decoded
decode (std::string const& path)
{
	Decoded d;
	SF_INFO info = {};
	SNDFILE* sf = sf_open (path.c_str (), SFM_READ, &info);
	if (!sf) {
		return d;
	}
	d.rate = info.samplerate;
	d.channels = info.channels;
	d.format = info.format;
	std::vector<float> buf (info.frames * info.channels);
	sf_readf_float (sf, buf.data (), info.frames);
	sf_close (sf);
	for (sf_count_t i = 0; i < info.frames; ++i) {
		d.first.push_back (buf[i * info.channels]);
	}
	return d;
}

/* a track playing the given signal from sample 0 */
std::shared_ptr<AudioTrack>
track_playing (std::vector<float> const& signal, std::string const& name)
{
	return transport_test::track_playing (signal, name, Temporal::timepos_t (), false);
}

std::vector<std::string>
files_in (std::string const& dir)
{
	std::vector<std::string> out;
	if (!Glib::file_test (dir, Glib::FILE_TEST_IS_DIR)) {
		return out;
	}
	Glib::Dir d (dir);
	for (auto const& n : d) {
		out.push_back (n);
	}
	std::sort (out.begin (), out.end ());
	return out;
}

/* a new format profile through the format dialog, as a user makes it */
void
make_format (ExportFormatSelector& sel, std::string const& format, std::string const& rate, std::string const& sample_format, std::string const& name)
{
	sel.edit (true, [&] (ExportFormatDialog& d) {
		EXPECT_TRUE (d.select_format (format)) << format;
		EXPECT_TRUE (d.select_sample_rate (rate)) << rate;
		if (!sample_format.empty ()) {
			EXPECT_TRUE (d.select_sample_format (sample_format)) << sample_format;
		}
		EXPECT_TRUE (d.manager ().is_complete ());
		d.format ()->set_name (name);
		return (int) Gtk::RESPONSE_APPLY;
	});
}

class ExportDialogs : public ::testing::Test
{
protected:
	void SetUp () override
	{
		ASSERT_TRUE (PublicEditor::instance ());
		errors.clear ();
		ExportDialog::ErrorNotifier = [this] (std::string const& m) { errors.push_back (m); };
		ExportDialog::WarningNotifier = [this] (std::string const& m) { warnings.push_back (m); };
		ExportDialog::ReportRunner = [this] (ExportReport& r) { reports.push_back ({ r.get_title (), r.rows () }); };
	}
	void TearDown () override
	{
		ExportDialog::ErrorNotifier = sigc::slot<void, std::string const&> ();
		ExportDialog::WarningNotifier = sigc::slot<void, std::string const&> ();
		ExportDialog::ReportRunner = sigc::slot<void, ExportReport&> ();
		ExportDialog::MixerScreenshot = sigc::slot<bool, std::string const&> ();
		UIConfiguration::instance ().set_save_export_mixer_screenshot (false);
	}
	struct Report {
		std::string title;
		std::vector<std::vector<std::string>> rows;
	};
	std::vector<std::string> errors;
	std::vector<std::string> warnings;
	std::vector<Report> reports;
};

} // namespace

TEST_F (ExportDialogs, RangeToWav24AndFlacDecodesToTheSessionsSignal)
{
	static std::shared_ptr<AudioTrack> tone = track_playing (sine (48000 * 4, 441.0), "tone");
	Location* range = new Location (*session (), Temporal::timepos_t (48000), Temporal::timepos_t (48000 * 3), "chorus", Location::IsRangeMarker);
	session ()->locations ()->add (range);
	const std::string folder = transport_test::home () + "/range-export";

	ExportRangeDialog d (*PublicEditor::instance (), range->id ().to_s ());
	d.set_session (session ());
	d.show ();
	iterate_for (50);
	ExportFileNotebook* nb = d.file_notebook ();
	ASSERT_EQ (nb->pages ().size (), 1u);
	/* page one: WAV 24 bit; page two: FLAC; both at 44.1 kHz into one folder */
	make_format (nb->pages ()[0]->format_selector (), "WAV", "44.1 kHz", "24 bit", "wav24");
	nb->pages ()[0]->filename_selector ().set_folder (folder);
	nb->pages ()[0]->filename_selector ().set_label ("mix");
	nb->add_file_page ();
	ASSERT_EQ (nb->pages ().size (), 2u);
	make_format (nb->pages ()[1]->format_selector (), "FLAC", "44.1 kHz", "24 bit", "flac");
	nb->pages ()[1]->filename_selector ().set_folder (folder);
	nb->pages ()[1]->filename_selector ().set_label ("mix");
	ASSERT_TRUE (g_mkdir_with_parents (folder.c_str (), 0755) == 0);
	d.update_warnings_and_example_filename ();
	ASSERT_TRUE (d.export_sensitive ()) << d.warning_text ();
	EXPECT_NE (nb->pages ()[0]->filename_selector ().example_text ().find ("mix"), std::string::npos);

	d.do_export ();
	EXPECT_TRUE (errors.empty ()) << d.last_error ();

	std::vector<std::string> files = files_in (folder);
	ASSERT_EQ (files.size (), 2u) << (files.empty () ? std::string () : files.front ());
	for (auto const& f : files) {
		SCOPED_TRACE (f);
		Decoded dec = decode (folder + "/" + f);
		EXPECT_EQ (dec.rate, 44100);
		EXPECT_EQ (dec.channels, 2);
		EXPECT_EQ (dec.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_24);
		const int major = dec.format & SF_FORMAT_TYPEMASK;
		EXPECT_TRUE (major == SF_FORMAT_WAV || major == SF_FORMAT_FLAC) << std::hex << major;
		/* two seconds at 44.1 kHz, within the converter's delay */
		EXPECT_NEAR ((double) dec.first.size (), 88200.0, 64.0);
		/* the sine from one second on, resampled: compare away from the ends */
		double worst = 0;
		for (size_t i = 200; i + 200 < dec.first.size (); ++i) {
			const double t = 1.0 + (double) i / 44100.0;
			worst = std::max (worst, std::fabs (dec.first[i] - 0.5 * sin (2 * pi * 441.0 * t)));
		}
		EXPECT_LT (worst, 2e-3);
	}
	session ()->locations ()->remove (range);
}

/* The file notebook's last tab is its "Add another format" button: a click
 * adds a page copying the page shown, before that tab, while the page shown
 * stays shown; the tab's own page is never left shown; pages keep their
 * numbers ("Format 1", "Format 3" once 2 is closed, then "Format 4"); the
 * last file page cannot be closed. */
TEST_F (ExportDialogs, FileNotebookAddsFormatPagesFromItsLastTab)
{
	Location* range = new Location (*session (), Temporal::timepos_t (48000), Temporal::timepos_t (48000 * 2), "verse", Location::IsRangeMarker);
	session ()->locations ()->add (range);
	ExportRangeDialog d (*PublicEditor::instance (), range->id ().to_s ());
	d.set_session (session ());
	d.show ();
	iterate_for (50);
	ExportFileNotebook* nb = d.file_notebook ();
	ASSERT_EQ (nb->pages ().size (), 1u);
	ASSERT_EQ (nb->get_n_pages (), 2);
	Gtk::HBox* tab = dynamic_cast<Gtk::HBox*> (nb->get_tab_label (*nb->get_nth_page (1)));
	ASSERT_TRUE (tab);
	std::vector<Gtk::Widget*> in_tab = tab->get_children ();
	ASSERT_EQ (in_tab.size (), 1u);
	Gtk::Button* add = dynamic_cast<Gtk::Button*> (in_tab.front ());
	ASSERT_TRUE (add);
	EXPECT_EQ (add->get_label (), "Add another format");
	EXPECT_TRUE (add->is_mapped ()) << "the add button is not on the screen";
	EXPECT_EQ (nb->get_current_page (), 0);

	make_format (nb->pages ()[0]->format_selector (), "FLAC", "44.1 kHz", "24 bit", "copied flac");
	const std::string first = nb->pages ()[0]->get_format_name ();
	add->clicked ();
	iterate_for (20);
	ASSERT_EQ (nb->pages ().size (), 2u);
	EXPECT_EQ (nb->get_n_pages (), 3);
	EXPECT_EQ (nb->get_nth_page (2), nb->get_nth_page (nb->get_n_pages () - 1));
	EXPECT_EQ (nb->page_num (*nb->pages ()[1]), 1) << "the new page is not before the add tab";
	EXPECT_EQ (nb->get_current_page (), 0) << "the page shown did not stay shown";
	EXPECT_EQ (nb->pages ()[1]->get_format_name (), first) << "the new page is no copy of the one shown";
	EXPECT_NE (nb->pages ()[1]->format_state, nb->pages ()[0]->format_state);

	/* the add tab chosen shows the page that was shown */
	nb->set_current_page (1);
	iterate_for (20);
	nb->set_current_page (2);
	iterate_for (20);
	EXPECT_EQ (nb->get_current_page (), 1);

	/* numbers are kept: 1, 2, 3; 2 closed; the next is 4 */
	add->clicked ();
	iterate_for (20);
	ASSERT_EQ (nb->pages ().size (), 3u);
	nb->remove_file_page (nb->pages ()[1]);
	add->clicked ();
	iterate_for (20);
	ASSERT_EQ (nb->pages ().size (), 3u);
	std::vector<std::string> tabs;
	for (auto* p : nb->pages ()) {
		Gtk::HBox* t = dynamic_cast<Gtk::HBox*> (nb->get_tab_label (*p));
		ASSERT_TRUE (t);
		std::vector<Gtk::Widget*> in = t->get_children ();
		ASSERT_FALSE (in.empty ());
		Gtk::Label* l = dynamic_cast<Gtk::Label*> (in.front ());
		ASSERT_TRUE (l);
		tabs.push_back (l->get_text ().substr (0, l->get_text ().find (':')));
	}
	EXPECT_EQ (tabs, (std::vector<std::string> { "Format 1", "Format 3", "Format 4" }));
	/* a rebuild counts from 1 again and is announced */
	int announced = 0;
	sigc::connection c = nb->CriticalSelectionChanged.connect ([&] () { ++announced; });
	nb->sync_with_manager ();
	c.disconnect ();
	EXPECT_GE (announced, 1);

	/* closed back to one page, that one stays */
	while (nb->pages ().size () > 1) {
		nb->remove_file_page (nb->pages ().back ());
	}
	ASSERT_EQ (nb->pages ().size (), 1u);
	EXPECT_EQ (nb->get_current_page (), 0);
	nb->remove_file_page (nb->pages ()[0]);
	EXPECT_EQ (nb->pages ().size (), 1u);
	session ()->locations ()->remove (range);
}

TEST_F (ExportDialogs, StemExportWritesOneFilePerChosenTrack)
{
	std::shared_ptr<AudioTrack> low = track_playing (sine (48000 * 2, 200.0), "low");
	std::shared_ptr<AudioTrack> high = track_playing (sine (48000 * 2, 2000.0, 0.25f), "high");
	std::shared_ptr<AudioTrack> unused = track_playing (sine (48000 * 2, 1000.0), "unused");
	const std::string folder = transport_test::home () + "/stems";
	ASSERT_TRUE (g_mkdir_with_parents (folder.c_str (), 0755) == 0);
	/* one second of the session */
	Location* range = new Location (*session (), Temporal::timepos_t (0), Temporal::timepos_t (48000), "first second", Location::IsRangeMarker);
	session ()->locations ()->add (range);
	/* the dialog starts from the editor's selected tracks, and tracks added
	 * beside others start selected: the two are chosen from none */
	PublicEditor::instance ()->get_selection ().clear_tracks ();

	StemExportDialog d (*PublicEditor::instance ());
	d.set_session (session ());
	d.show ();
	TrackExportChannelSelector* ch = dynamic_cast<TrackExportChannelSelector*> (d.channel_selector ());
	ASSERT_TRUE (ch);
	ch->select_route (low, true);
	ch->select_route (high, true);
	ExportFileNotebook* nb = d.file_notebook ();
	make_format (nb->pages ()[0]->format_selector (), "WAV", "Session rate", "float", "stem float");
	nb->pages ()[0]->filename_selector ().set_folder (folder);
	nb->pages ()[0]->filename_selector ().set_label ("stem");
	ExportTimespanSelector* ts = d.timespan_selector ();
	bool found = false;
	for (auto const& row : ts->range_list->children ()) {
		Location* l = row[ts->range_cols.location];
		found = found || l == range;
		ts->select_range (l, l == range);
	}
	ASSERT_TRUE (found);
	ASSERT_EQ (d.profile_manager ()->get_channel_configs ().size (), 2u);
	ASSERT_TRUE (d.export_sensitive ()) << d.warning_text ();

	d.do_export ();
	EXPECT_TRUE (errors.empty ()) << d.last_error ();
	std::vector<std::string> files = files_in (folder);
	ASSERT_EQ (files.size (), 2u);
	/* each file carries its track's name and its track's signal */
	struct Expect {
		char const* name;
		double freq;
		float amp;
	};
	for (auto const& e : { Expect { "low", 200.0, 0.5f }, Expect { "high", 2000.0, 0.25f } }) {
		auto f = std::find_if (files.begin (), files.end (), [&] (std::string const& n) { return n.find (e.name) != std::string::npos; });
		ASSERT_NE (f, files.end ()) << e.name;
		Decoded dec = decode (folder + "/" + *f);
		ASSERT_EQ (dec.first.size (), 48000u);
		double worst = 0;
		for (size_t i = 0; i < dec.first.size (); ++i) {
			worst = std::max (worst, std::fabs (dec.first[i] - e.amp * sin (2 * pi * e.freq * i / 48000.0)));
		}
		EXPECT_LT (worst, 1e-4) << e.name;
	}
	EXPECT_EQ (std::count_if (files.begin (), files.end (), [] (std::string const& n) { return n.find ("unused") != std::string::npos; }), 0);
	session ()->locations ()->remove (range);
}

TEST_F (ExportDialogs, TheProcessingBoxChoosesTheSignalBeforeOrAfterTheTracksFader)
{
	std::shared_ptr<AudioTrack> t = track_playing (sine (48000 * 2, 300.0), "faded");
	const float gain = dB_to_coefficient (-12.f);
	t->gain_control ()->set_value (gain, ZELT::Controllable::NoGroup);
	Location* range = new Location (*session (), Temporal::timepos_t (0), Temporal::timepos_t (48000), "faded second", Location::IsRangeMarker);
	session ()->locations ()->add (range);
	struct Case {
		bool processing;
		float amp;
	};
	for (Case const c : { Case { false, 0.5f }, Case { true, 0.5f * gain } }) {
		SCOPED_TRACE (c.processing ? "with processing" : "without processing");
		const std::string folder = transport_test::home () + (c.processing ? "/processed" : "/raw");
		ASSERT_TRUE (g_mkdir_with_parents (folder.c_str (), 0755) == 0);
		StemExportDialog d (*PublicEditor::instance ());
		d.set_session (session ());
		d.show ();
		TrackExportChannelSelector* ch = dynamic_cast<TrackExportChannelSelector*> (d.channel_selector ());
		ASSERT_TRUE (ch);
		ch->select_route (t, true);
		if (ch->track_output_check ().get_active () != c.processing) {
			/* as a click does */
			ch->track_output_check ().clicked ();
		}
		ASSERT_EQ (ch->track_output (), c.processing);
		ExportFileNotebook* nb = d.file_notebook ();
		make_format (nb->pages ()[0]->format_selector (), "WAV", "Session rate", "float", c.processing ? "processed float" : "raw float");
		nb->pages ()[0]->filename_selector ().set_folder (folder);
		nb->pages ()[0]->filename_selector ().set_label ("stem");
		ExportTimespanSelector* ts = d.timespan_selector ();
		for (auto const& row : ts->range_list->children ()) {
			Location* l = row[ts->range_cols.location];
			ts->select_range (l, l == range);
		}
		ASSERT_TRUE (d.export_sensitive ()) << d.warning_text ();
		d.do_export ();
		EXPECT_TRUE (errors.empty ()) << d.last_error ();
		std::vector<std::string> files = files_in (folder);
		ASSERT_EQ (files.size (), 1u);
		Decoded dec = decode (folder + "/" + files.front ());
		ASSERT_EQ (dec.first.size (), 48000u);
		double worst = 0;
		for (size_t i = 0; i < dec.first.size (); ++i) {
			worst = std::max (worst, std::fabs (dec.first[i] - c.amp * sin (2 * pi * 300.0 * i / 48000.0)));
		}
		EXPECT_LT (worst, 1e-4);
	}
	session ()->locations ()->remove (range);
}

TEST_F (ExportDialogs, AFolderThatCannotBeWrittenIsReportedAndLeavesNothing)
{
	/* a plain file where the folder's parent should be: nothing can be made there */
	const std::string base = transport_test::home () + "/blocked";
	ASSERT_TRUE (g_mkdir_with_parents (base.c_str (), 0755) == 0);
	ASSERT_TRUE (g_file_set_contents ((base + "/not-a-folder").c_str (), "x", 1, nullptr));
	const std::string folder = base + "/not-a-folder/out";

	ExportDialog d (*PublicEditor::instance (), "Export");
	d.set_session (session ());
	d.show ();
	ExportFileNotebook* nb = d.file_notebook ();
	make_format (nb->pages ()[0]->format_selector (), "WAV", "Session rate", "24 bit", "blocked wav");
	nb->pages ()[0]->filename_selector ().set_folder (folder);
	d.do_export ();
	EXPECT_EQ (errors.size (), 1u);
	EXPECT_FALSE (d.last_error ().empty ());
	/* the file is still the only thing there */
	EXPECT_EQ (files_in (base), std::vector<std::string> { "not-a-folder" });
	EXPECT_FALSE (session ()->get_export_status ()->running ());
}

/* A disk already full when the export starts, or one that fills up during
 * it: the message gives the reason along with its "See the Log", and no
 * file of the export is left, not even an empty one; an earlier export of
 * the same name stays as it was. (The file size limit stands in for a full
 * disk.) */
TEST_F (ExportDialogs, ADiskThatIsOrGetsFullIsReportedWithTheReasonAndLeavesNothing)
{
	static std::shared_ptr<AudioTrack> tone = track_playing (sine (48000 * 4, 330.0), "full-disk tone");
	Location* range = new Location (*session (), Temporal::timepos_t (0), Temporal::timepos_t (48000 * 4), "four seconds", Location::IsRangeMarker);
	session ()->locations ()->add (range);
	struct Case {
		const char* what;
		rlim_t room;  /* bytes a file may take */
		bool earlier; /* an earlier export of the same name is there */
	} const cases[] = {
		{ "the disk already full", 0, false },
		{ "the disk filling up", 64 * 1024, false },
		{ "over an earlier export, the disk already full", 0, true },
	};
	int k = 0;
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		errors.clear ();
		const std::string folder = transport_test::home () + "/full-disk-" + std::to_string (k++);
		ASSERT_TRUE (g_mkdir_with_parents (folder.c_str (), 0755) == 0);

		ExportRangeDialog d (*PublicEditor::instance (), range->id ().to_s ());
		d.set_session (session ());
		d.show ();
		iterate_for (50);
		ExportFileNotebook* nb = d.file_notebook ();
		make_format (nb->pages ()[0]->format_selector (), "WAV", "Session rate", "24 bit", "full wav");
		nb->pages ()[0]->filename_selector ().set_folder (folder);
		nb->pages ()[0]->filename_selector ().set_label ("full");
		ASSERT_TRUE (d.export_sensitive ()) << d.warning_text ();
		std::string earlier;
		if (c.earlier) {
			d.do_export ();
			ASSERT_TRUE (errors.empty ()) << errors.front ();
			ASSERT_EQ (files_in (folder).size (), 1u);
			ASSERT_TRUE (ZELT::read_file (folder + "/" + files_in (folder).front (), earlier));
			ASSERT_FALSE (earlier.empty ());
			d.show ();
		}
		const std::vector<std::string> before = files_in (folder);

		{
			test_support::FileSizeLimit room (c.room);
			ASSERT_TRUE (room.in_force ());
			d.do_export ();
		}

		ASSERT_EQ (errors.size (), 1u);
		const std::string said = errors.front ();
		const std::string head = "Export has been aborted due to an error!\nSee the Log for details.";
		EXPECT_EQ (said.compare (0, head.size (), head), 0) << said;
		EXPECT_GT (said.size (), head.size () + 2) << "the message does not give the reason";
		EXPECT_EQ (said.find ("\n\n"), head.size ()) << said;
		EXPECT_NE (said.find (strerror (EFBIG)), std::string::npos) << said;
		EXPECT_EQ (files_in (folder), before) << "the failed export changed what the folder holds";
		if (c.earlier && !before.empty ()) {
			std::string now;
			EXPECT_TRUE (ZELT::read_file (folder + "/" + before.front (), now));
			EXPECT_TRUE (now == earlier) << "the earlier export was changed (" << now.size () << " bytes, " << earlier.size () << " before)";
		}
		EXPECT_FALSE (session ()->get_export_status ()->running ());
	}
	session ()->locations ()->remove (range);
}

TEST_F (ExportDialogs, WarningsFollowTheChoices)
{
	Location* range = new Location (*session (), Temporal::timepos_t (0), Temporal::timepos_t (4800), "blip", Location::IsRangeMarker);
	session ()->locations ()->add (range);
	ExportDialog d (*PublicEditor::instance (), "Export");
	d.set_session (session ());
	d.show ();
	/* no time span chosen: an error, and the export cannot start */
	ExportTimespanSelector* ts = d.timespan_selector ();
	for (auto const& row : ts->range_list->children ()) {
		ts->select_range (row[ts->range_cols.location], false);
	}
	EXPECT_FALSE (d.export_sensitive ());
	EXPECT_NE (d.warning_text ().find ("Error: "), std::string::npos) << d.warning_text ();
	/* a range again: fine */
	ASSERT_GT (ts->range_list->children ().size (), 0u);
	ts->select_range (range, true);
	ExportFileNotebook* nb = d.file_notebook ();
	make_format (nb->pages ()[0]->format_selector (), "FLAC", "Session rate", "16 bit", "flac16");
	EXPECT_TRUE (d.export_sensitive ()) << d.warning_text ();
	/* an existing file of that name: listed as overwritten */
	const std::string folder = transport_test::home () + "/conflict";
	ASSERT_TRUE (g_mkdir_with_parents (folder.c_str (), 0755) == 0);
	nb->pages ()[0]->filename_selector ().set_folder (folder);
	nb->pages ()[0]->filename_selector ().set_label ("again");
	d.do_export ();
	ASSERT_TRUE (errors.empty ()) << d.last_error ();
	const std::vector<std::string> written = files_in (folder);
	ASSERT_EQ (written.size (), 1u);
	const std::string path = folder + "/" + written.front ();
	/* a second dialog with the same settings would overwrite it */
	ExportDialog again (*PublicEditor::instance (), "Export");
	again.set_session (session ());
	again.file_notebook ()->pages ()[0]->format_selector ().select ("flac16");
	again.file_notebook ()->pages ()[0]->filename_selector ().set_folder (folder);
	again.file_notebook ()->pages ()[0]->filename_selector ().set_label ("again");
	again.update_warnings_and_example_filename ();
	EXPECT_TRUE (again.conflicts_shown ());
	EXPECT_NE (again.conflict_list ().find ("<b>" + Glib::path_get_basename (path) + "</b>"), std::string::npos) << again.conflict_list ();
}

TEST_F (ExportDialogs, FormatDialogMarksWhatACompatibilityRulesOut)
{
	ExportFormatSpecPtr f = session ()->get_export_handler ().element_factory ().add_format ();
	f->set_format_id (ExportFormatBase::F_WAV);
	f->set_sample_format (ExportFormatBase::SF_24);
	f->set_sample_rate (ExportFormatBase::SR_Session);
	ExportFormatDialog d (f, true);
	auto compatible = [&] (std::string const& name) {
		for (auto const& e : d.format_entries ()) {
			if (e.first == name) {
				return e.second ? 1 : 0;
			}
		}
		return -1;
	};
	/* every format this machine writes is there, and with no compatibility chosen all can be had */
	ASSERT_EQ (compatible ("WAV"), 1);
	ASSERT_EQ (compatible ("FLAC"), 1);
	const int vorbis = compatible ("Ogg Vorbis");
	/* an audio CD takes lossless formats only: a lossy codec turns red */
	ASSERT_TRUE (d.select_compatibility ("CD"));
	EXPECT_EQ (compatible ("WAV"), 1);
	EXPECT_EQ (compatible ("FLAC"), 1);
	if (vorbis >= 0) {
		EXPECT_EQ (compatible ("Ogg Vorbis"), 0);
	}
	ASSERT_TRUE (d.select_compatibility ("CD", false));
	if (vorbis >= 0) {
		EXPECT_EQ (compatible ("Ogg Vorbis"), 1);
	}
}

namespace {

ino_t
inode_of (std::string const& path)
{
	struct stat st;
	return ::stat (path.c_str (), &st) == 0 ? st.st_ino : 0;
}

/* how many tracks have a region starting at the position */
size_t
tracks_with_region_at (samplepos_t pos)
{
	size_t n = 0;
	std::shared_ptr<RouteList> const tracks = session ()->get_tracks ();
	for (auto const& r : *tracks) {
		std::shared_ptr<Track> t = std::dynamic_pointer_cast<Track> (r);
		if (!t || !t->playlist () || t->playlist ()->n_regions () != 1) {
			continue;
		}
		if (t->playlist ()->region_list ().front ()->position ().samples () == pos) {
			++n;
		}
	}
	return n;
}

} // namespace

TEST_F (ExportDialogs, AfterTheExportItsFilesAreReimportedAnalysedAndTheMixerPictured)
{
	static std::shared_ptr<AudioTrack> tone = track_playing (sine (48000 * 3, 330.0), "after");
	Location* range = new Location (*session (), Temporal::timepos_t (48000), Temporal::timepos_t (48000 * 2), "verse", Location::IsRangeMarker);
	session ()->locations ()->add (range);
	const std::string folder = transport_test::home () + "/after-export";
	ASSERT_TRUE (g_mkdir_with_parents (folder.c_str (), 0755) == 0);

	ExportRangeDialog d (*PublicEditor::instance (), range->id ().to_s ());
	d.set_session (session ());
	d.show ();
	ExportFileNotebook* nb = d.file_notebook ();
	make_format (nb->pages ()[0]->format_selector (), "WAV", "Session rate", "float", "reimported");
	/* the toggles write the format's flags */
	nb->pages ()[0]->reimport_button ().set_active (true);
	nb->pages ()[0]->analysis_button ().set_active (true);
	ASSERT_TRUE (nb->pages ()[0]->format_state->format->reimport ());
	ASSERT_TRUE (nb->pages ()[0]->format_state->format->analyse ());
	nb->pages ()[0]->filename_selector ().set_folder (folder);
	nb->pages ()[0]->filename_selector ().set_label ("one");
	/* a second page copies the first, flags and all */
	nb->add_file_page ();
	ASSERT_EQ (nb->pages ().size (), 2u);
	EXPECT_TRUE (nb->pages ()[1]->reimport_button ().get_active ());
	nb->pages ()[1]->filename_selector ().set_folder (folder);
	nb->pages ()[1]->filename_selector ().set_label ("two");

	UIConfiguration::instance ().set_save_export_mixer_screenshot (true);
	std::vector<std::string> pictured;
	ExportDialog::MixerScreenshot = [&] (std::string const& path) {
		pictured.push_back (path);
		return g_file_set_contents (path.c_str (), "png", 3, nullptr) == TRUE;
	};
	const size_t before = tracks_with_region_at (48000);

	ASSERT_TRUE (d.export_sensitive ()) << d.warning_text ();
	d.do_export ();
	ASSERT_TRUE (errors.empty ()) << d.last_error ();

	/* two sound files and, one per file name and time span, two pictures of
	 * the mixer: the mixer drew the first, the second is a link to it */
	std::vector<std::string> files = files_in (folder);
	ASSERT_EQ (files.size (), 4u);
	std::vector<std::string> pictures;
	for (auto const& f : files) {
		if (f.size () > 10 && f.compare (f.size () - 10, 10, "-mixer.png") == 0) {
			pictures.push_back (folder + "/" + f);
		}
	}
	ASSERT_EQ (pictures.size (), 2u);
	ASSERT_EQ (pictured.size (), 1u);
	EXPECT_NE (inode_of (pictures[0]), 0u);
	EXPECT_EQ (inode_of (pictures[0]), inode_of (pictures[1]));

	/* each file came back as a track of its own, at the range's start */
	iterate_for (50);
	EXPECT_EQ (tracks_with_region_at (48000), before + 2);

	/* the report lists both files */
	ASSERT_EQ (reports.size (), 1u);
	EXPECT_EQ (reports[0].title, "Export Report/Analysis");
	EXPECT_EQ (reports[0].rows.size (), 2u);
	EXPECT_TRUE (warnings.empty ());
	EXPECT_FALSE (d.get_visible ());
	session ()->locations ()->remove (range);
}

TEST_F (ExportDialogs, OnlyAnalyzeWritesNoFileAndReportsTheAnalysis)
{
	static std::shared_ptr<AudioTrack> tone = track_playing (sine (48000 * 2, 550.0), "analysed");
	Location* range = new Location (*session (), Temporal::timepos_t (0), Temporal::timepos_t (24000), "bit", Location::IsRangeMarker);
	session ()->locations ()->add (range);
	const std::string folder = transport_test::home () + "/analysis-only";
	ASSERT_TRUE (g_mkdir_with_parents (folder.c_str (), 0755) == 0);

	ExportRangeDialog d (*PublicEditor::instance (), range->id ().to_s ());
	d.set_session (session ());
	d.show ();
	ExportFileNotebook* nb = d.file_notebook ();
	make_format (nb->pages ()[0]->format_selector (), "WAV", "Session rate", "24 bit", "for analysis");
	nb->pages ()[0]->filename_selector ().set_folder (folder);
	const size_t before = session ()->ntracks ();
	d.do_export (true);
	ASSERT_TRUE (errors.empty ()) << d.last_error ();
	EXPECT_TRUE (files_in (folder).empty ());
	ASSERT_EQ (reports.size (), 1u);
	EXPECT_EQ (reports[0].title, "Export Report/Analysis");
	ASSERT_EQ (reports[0].rows.size (), 1u);
	/* a -6 dBFS sine: its peak is shown */
	EXPECT_NE (reports[0].rows[0][5].find ("-6.0 dBFS"), std::string::npos) << reports[0].rows[0][5];
	EXPECT_EQ (session ()->ntracks (), before);
	session ()->locations ()->remove (range);
}

TEST_F (ExportDialogs, DropoutsOfARealtimeExportAreCountedAndAStoppedExportDoesNoAfterSteps)
{
	static std::shared_ptr<AudioTrack> tone = track_playing (sine (48000 * 2, 440.0), "realtime");
	/* long enough that a busy machine's timer still fires while the capture runs */
	Location* range = new Location (*session (), Temporal::timepos_t (0), Temporal::timepos_t (96000), "two seconds", Location::IsRangeMarker);
	session ()->locations ()->add (range);
	const std::string folder = transport_test::home () + "/realtime";
	ASSERT_TRUE (g_mkdir_with_parents (folder.c_str (), 0755) == 0);

	struct Case {
		char const* what;
		bool stop; ///< the export is stopped as soon as it runs
	};
	for (Case const& c : { Case { "two dropouts", false }, Case { "stopped", true } }) {
		SCOPED_TRACE (c.what);
		warnings.clear ();
		reports.clear ();
		ExportRangeDialog d (*PublicEditor::instance (), range->id ().to_s ());
		d.set_session (session ());
		d.show ();
		ExportFileNotebook* nb = d.file_notebook ();
		make_format (nb->pages ()[0]->format_selector (), "WAV", "Session rate", "float", std::string ("rt ") + c.what);
		nb->pages ()[0]->analysis_button ().set_active (true);
		nb->pages ()[0]->filename_selector ().set_folder (folder);
		nb->pages ()[0]->filename_selector ().set_label (c.stop ? "stopped" : "dropouts");
		ExportTimespanSelector* ts = d.timespan_selector ();
		ASSERT_TRUE (ts->realtime_allowed ());
		ts->realtime_button.set_active (true);
		/* the engine's dropouts are what a backend reports: two of them while the
		 * export runs (the program resetting its xrun display meanwhile changes nothing) */
		bool done = false;
		sigc::connection tick = Glib::signal_timeout ().connect ([&] () {
			/* once the capture runs: the locate before it is no part of the export */
			std::shared_ptr<ExportStatus> st = session ()->get_export_status ();
			if (!st->running () || done || st->processed_samples_current_timespan <= 0 || st->processed_samples_current_timespan >= st->total_samples_current_timespan) {
				return true;
			}
			done = true;
			if (c.stop) {
				/* the user clicks "Stop Export" */
				bool clicked = false;
				for (Gtk::Widget* w : d.get_action_area ()->get_children ()) {
					Gtk::Button* b = dynamic_cast<Gtk::Button*> (w);
					if (b && b->get_label () == "Stop Export") {
						b->clicked ();
						clicked = true;
					}
				}
				EXPECT_TRUE (clicked);
			} else {
				session ()->xrun_recovery ();
				session ()->reset_xrun_count ();
				session ()->xrun_recovery ();
			}
			return true;
		}, 20);
		d.do_export ();
		tick.disconnect ();
		ASSERT_TRUE (done);
		EXPECT_TRUE (errors.empty ()) << d.last_error ();
		if (c.stop) {
			EXPECT_TRUE (warnings.empty ());
			EXPECT_TRUE (reports.empty ());
		} else {
			/* a busy machine may add dropouts of its own; the count shown is the engine's */
			ASSERT_GE (session ()->export_xruns (), 2u);
			ASSERT_EQ (warnings.size (), 1u);
			EXPECT_EQ (warnings[0], ZELT::string_compose ("There have been %1 dropouts during realtime-export.", session ()->export_xruns ()));
			EXPECT_EQ (reports.size (), 1u);
		}
		EXPECT_FALSE (d.get_visible ());
	}
	/* a freewheeling export counts no dropouts */
	ExportRangeDialog d (*PublicEditor::instance (), range->id ().to_s ());
	d.set_session (session ());
	d.show ();
	d.timespan_selector ()->realtime_button.set_active (false);
	make_format (d.file_notebook ()->pages ()[0]->format_selector (), "WAV", "Session rate", "float", "freewheel");
	d.file_notebook ()->pages ()[0]->filename_selector ().set_folder (folder);
	d.file_notebook ()->pages ()[0]->filename_selector ().set_label ("freewheel");
	warnings.clear ();
	d.do_export ();
	EXPECT_EQ (session ()->export_xruns (), 0u);
	EXPECT_TRUE (warnings.empty ());
	session ()->locations ()->remove (range);
}

namespace {

/* the port each file channel takes, by the master's output number (0: none;
 * -1 for a channel that takes no ports) */
std::vector<std::vector<int>>
channel_ports (ExportChannelConfigPtr cc, std::shared_ptr<IO> out)
{
	std::vector<std::vector<int>> v;
	for (auto const& ch : cc->get_channels ()) {
		std::vector<int> ports;
		if (!std::dynamic_pointer_cast<PortExportChannel> (ch)) {
			/* a channel of another kind */
			ports.push_back (-1);
		}
		if (auto pc = std::dynamic_pointer_cast<PortExportChannel> (ch)) {
			for (auto const& wp : pc->get_ports ()) {
				std::shared_ptr<AudioPort> p = wp.lock ();
				int k = 0;
				for (uint32_t i = 0; p && i < out->n_ports ().n_audio (); ++i) {
					if (out->audio (i) == p) {
						k = (int) i + 1;
					}
				}
				ports.push_back (k);
			}
		}
		v.push_back (ports);
	}
	return v;
}

} // namespace

TEST_F (ExportDialogs, PortChannelsTakeTheMastersOutputsColumnByColumn)
{
	std::shared_ptr<AudioTrack> tone = track_playing (sine (48000, 441.0), "ports");
	ExportDialog d (*PublicEditor::instance (), "Export");
	d.set_session (session ());
	d.show ();
	iterate_for (20);
	PortExportChannelSelector* sel = dynamic_cast<PortExportChannelSelector*> (d.channel_selector ());
	ASSERT_TRUE (sel);
	PortExportChannelSelector::ChannelTreeView& view = sel->channel_view ();
	PortExportChannelSelector::RouteCols& cols = view.columns ();
	ExportChannelConfigPtr cc = d.profile_manager ()->get_channel_configs ().front ()->config;
	std::shared_ptr<IO> master = session ()->master_out ()->output ();

	/* with a master bus, only the master is a source, its two outputs on the file's two channels */
	ASSERT_EQ (view.routes ()->children ().size (), 1u);
	Gtk::TreeModel::Row row = *view.routes ()->children ().begin ();
	EXPECT_EQ ((std::string) row[cols.name], master->name ());
	EXPECT_TRUE (row[cols.selected]);
	EXPECT_EQ (sel->channels_spinner ().get_value_as_int (), 2);
	EXPECT_EQ ((std::string) row[cols.get_channel (1).label], "Out-1");
	EXPECT_EQ ((std::string) row[cols.get_channel (2).label], "Out-2");
	EXPECT_EQ (channel_ports (cc, master), (std::vector<std::vector<int>> { { 1 }, { 2 } }));
	EXPECT_FALSE (sel->channel_limit_reached ());
	const size_t fixed_columns = view.get_columns ().size () - 2;

	/* more channels: new columns with "(none)", channels without ports */
	sel->channels_spinner ().set_value (4);
	EXPECT_EQ (view.get_columns ().size (), fixed_columns + 4);
	EXPECT_EQ (view.get_column (fixed_columns + 3)->get_title (), "4");
	EXPECT_EQ ((std::string) row[cols.get_channel (3).label], "(none)");
	EXPECT_EQ (channel_ports (cc, master), (std::vector<std::vector<int>> { { 1 }, { 2 }, {}, {} }));
	/* fewer than the master has: the limit is reached */
	sel->channels_spinner ().set_value (1);
	EXPECT_EQ (view.get_columns ().size (), fixed_columns + 1);
	EXPECT_EQ (channel_ports (cc, master), (std::vector<std::vector<int>> { { 1 } }));
	EXPECT_TRUE (sel->channel_limit_reached ());
	sel->channels_spinner ().set_value (2);
	EXPECT_FALSE (sel->channel_limit_reached ());

	/* a cell's choice: the second output on channel 1, then none on channel 2 */
	const std::string path = view.routes ()->get_path (row).to_string ();
	view.update_selection_text (path, "Out-2", 1);
	view.update_selection_text (path, "(none)", 2);
	EXPECT_EQ (channel_ports (cc, master), (std::vector<std::vector<int>> { { 2 }, {} }));
	/* unchecked the row blanks its cells and gives no channel a port; checked
	 * again, channel i takes output i and the choices are forgotten */
	row[cols.selected] = false;
	view.update_toggle_selection (path);
	EXPECT_EQ ((std::string) row[cols.get_channel (1).label], "");
	EXPECT_EQ (channel_ports (cc, master), (std::vector<std::vector<int>> { {}, {} }));
	row[cols.selected] = true;
	view.update_toggle_selection (path);
	EXPECT_EQ (channel_ports (cc, master), (std::vector<std::vector<int>> { { 1 }, { 2 } }));

	/* split to mono files goes to the configuration; a second sync changes nothing */
	sel->split_button ().set_active (true);
	EXPECT_TRUE (cc->get_split ());
	sel->sync_with_manager ();
	sel->sync_with_manager ();
	EXPECT_EQ (view.routes ()->children ().size (), 1u);
	EXPECT_EQ (view.get_columns ().size (), fixed_columns + 2);
	EXPECT_TRUE (sel->split_button ().get_active ());
	EXPECT_EQ (channel_ports (cc, master), (std::vector<std::vector<int>> { { 1 }, { 2 } }));
	session ()->remove_route (tone);
}

/* The port selector shows the configuration its state holds: a new one of
 * another channel count leaves the one shown before as it was, and a channel
 * that takes no ports keeps its column, so the channels after it are shown,
 * and written back, in theirs. */
TEST_F (ExportDialogs, PortChannelsShowEachConfigurationInItsOwnColumns)
{
	ExportDialog d (*PublicEditor::instance (), "Export");
	d.set_session (session ());
	d.show ();
	iterate_for (20);
	PortExportChannelSelector* sel = dynamic_cast<PortExportChannelSelector*> (d.channel_selector ());
	ASSERT_TRUE (sel);
	PortExportChannelSelector::ChannelTreeView& view = sel->channel_view ();
	PortExportChannelSelector::RouteCols& cols = view.columns ();
	ExportProfileManager::ChannelConfigStatePtr state = d.profile_manager ()->get_channel_configs ().front ();
	std::shared_ptr<IO> master = session ()->master_out ()->output ();
	ExportChannelConfigPtr const shown = state->config;
	ASSERT_EQ (channel_ports (shown, master), (std::vector<std::vector<int>> { { 1 }, { 2 } }));

	auto port_channel = [&master] (uint32_t out) {
		std::shared_ptr<PortExportChannel> c (new PortExportChannel);
		c->add_port (master->audio (out));
		return c;
	};
	ExportChannelConfigPtr four (new ExportChannelConfiguration (*session ()));
	for (uint32_t i = 0; i < 4; ++i) {
		four->register_channel (port_channel (i % 2));
	}
	state->config = four;
	sel->sync_with_manager ();
	EXPECT_EQ (sel->channels_spinner ().get_value_as_int (), 4);
	EXPECT_EQ (channel_ports (shown, master), (std::vector<std::vector<int>> { { 1 }, { 2 } })) << "the one shown before is left alone";
	EXPECT_EQ (channel_ports (four, master), (std::vector<std::vector<int>> { { 1 }, { 2 }, { 1 }, { 2 } }));

	ExportChannelConfigPtr gap (new ExportChannelConfiguration (*session ()));
	gap->register_channel (port_channel (0));
	gap->register_channel (ExportChannelPtr (new PortExportMIDI));
	gap->register_channel (port_channel (1));
	state->config = gap;
	sel->sync_with_manager ();
	ASSERT_EQ (view.routes ()->children ().size (), 1u);
	Gtk::TreeModel::Row row = *view.routes ()->children ().begin ();
	EXPECT_TRUE (row[cols.selected]);
	EXPECT_EQ ((std::string) row[cols.get_channel (1).label], "Out-1");
	EXPECT_EQ ((std::string) row[cols.get_channel (2).label], "(none)");
	EXPECT_EQ ((std::string) row[cols.get_channel (3).label], "Out-2") << "the third channel in the third column";
	EXPECT_EQ (channel_ports (four, master), (std::vector<std::vector<int>> { { 1 }, { 2 }, { 1 }, { 2 } }));
	/* a choice in the first column writes the three channels as shown */
	view.update_selection_text (view.routes ()->get_path (row).to_string (), "Out-1", 1);
	EXPECT_EQ (channel_ports (gap, master), (std::vector<std::vector<int>> { { 1 }, {}, { 2 } }));

	state->config = shown;
	sel->sync_with_manager ();
}

TEST_F (ExportDialogs, TwoRoutesOnOneChannelBothFeedIt)
{
	/* the table by itself: two stereo routes, each giving its first output to channel 1 */
	std::shared_ptr<AudioTrack> a = track_playing (sine (4800, 441.0), "feedA");
	std::shared_ptr<AudioTrack> b = track_playing (sine (4800, 441.0), "feedB");
	ExportDialog d (*PublicEditor::instance (), "Export");
	d.set_session (session ());
	ExportChannelConfigPtr cc = d.profile_manager ()->get_channel_configs ().front ()->config;
	PortExportChannelSelector::ChannelTreeView view (32);
	view.add_route (a->output ().get ());
	view.add_route (b->output ().get ());
	view.set_channel_count (2);
	view.set_config (cc);
	PortExportChannelSelector::RouteCols& cols = view.columns ();
	int changes = 0;
	view.CriticalSelectionChanged.connect ([&] () { ++changes; });
	for (Gtk::TreeModel::Row r : view.routes ()->children ()) {
		r[cols.selected] = true;
		view.update_toggle_selection (view.routes ()->get_path (r).to_string ());
	}
	EXPECT_EQ (changes, 2);
	ASSERT_EQ (cc->get_n_chans (), 2u);
	auto pc = std::dynamic_pointer_cast<PortExportChannel> (cc->get_channels ().front ());
	ASSERT_TRUE (pc);
	std::set<std::shared_ptr<AudioPort>> held;
	for (auto const& wp : pc->get_ports ()) {
		held.insert (wp.lock ());
	}
	EXPECT_EQ (held, (std::set<std::shared_ptr<AudioPort>> { a->output ()->audio (0), b->output ()->audio (0) }));
	/* a route with more outputs than the file has channels */
	view.set_channel_count (1);
	EXPECT_EQ (view.max_route_channel_count (), 2u);
	/* shown again from the configuration, a fresh table selects both rows */
	view.set_channel_count (2);
	PortExportChannelSelector::ChannelTreeView again (32);
	again.add_route (a->output ().get ());
	again.add_route (b->output ().get ());
	again.set_channel_count (2);
	/* (its own write would empty the configuration: shown, never written) */
	ExportChannelConfigPtr copy = d.profile_manager ()->get_channel_configs ().front ()->config;
	again.set_config (copy);
	for (Gtk::TreeModel::Row r : again.routes ()->children ()) {
		EXPECT_TRUE (r[again.columns ().selected]);
		EXPECT_EQ ((std::string) r[again.columns ().get_channel (1).label], "Out-1");
	}
	session ()->remove_route (a);
	session ()->remove_route (b);
}

/* Without a master bus the routes are the sources; the session's own
 * routes and the routes the user never mixes are not: checked on the
 * presentation flags real routes carry. */
TEST_F (ExportDialogs, SourcesLeaveOutSpecialHiddenAndTriggerRoutes)
{
	AudioTrackList made = session ()->new_audio_track (1, 2, 0, 3, "src", PresentationInfo::max_order);
	ASSERT_EQ (made.size (), 3u);
	std::vector<std::shared_ptr<AudioTrack>> tl (made.begin (), made.end ());
	RouteList busses = session ()->new_audio_route (2, 2, 0, 1, "srcbus", PresentationInfo::AudioBus, PresentationInfo::max_order);
	RouteList foldback = session ()->new_audio_route (2, 2, 0, 1, "srcfold", PresentationInfo::FoldbackBus, PresentationInfo::max_order);
	ASSERT_EQ (busses.size (), 1u);
	ASSERT_EQ (foldback.size (), 1u);
	tl[1]->presentation_info ().set_hidden (true);
	tl[2]->presentation_info ().set_trigger_track (true);
	struct Case {
		char const* what;
		uint32_t flags;
		bool source;
	} const cases[] = {
		{ "a track", tl[0]->presentation_info ().flags (), true },
		{ "a bus", busses.front ()->presentation_info ().flags (), true },
		{ "a hidden track", tl[1]->presentation_info ().flags (), false },
		{ "a trigger track", tl[2]->presentation_info ().flags (), false },
		{ "a foldback bus", foldback.front ()->presentation_info ().flags (), false },
		{ "the master", session ()->master_out ()->presentation_info ().flags (), false },
		{ "the auditioner", PresentationInfo::AudioTrack | PresentationInfo::Auditioner, false },
		{ "a monitor bus", PresentationInfo::AudioBus | PresentationInfo::MonitorOut, false },
		{ "a surround master", PresentationInfo::AudioBus | PresentationInfo::SurroundMaster, false },
		{ "a mix bus", PresentationInfo::AudioBus | PresentationInfo::PraxelBus, true },
	};
	for (Case const& c : cases) {
		EXPECT_EQ (PortExportChannelSelector::offered_as_source (c.flags), c.source) << c.what << " (flags 0x" << std::hex << c.flags << ")";
	}
	for (std::shared_ptr<AudioTrack> const& t : tl) {
		session ()->remove_route (t);
	}
	session ()->remove_route (busses.front ());
	session ()->remove_route (foldback.front ());
}

/* The upload options sit on the "File format" tab below the file pages and
 * stay hidden: no page offers the upload, so a format that asks for it (a
 * profile from elsewhere) has the flag cleared at every synchronisation and
 * page switch, and an export uploads nothing. The account typed is handed to
 * the engine for that export only: the password is gone from the handler
 * afterwards. Upload progress reaches the panel's bar. */
TEST_F (ExportDialogs, UploadOptionsAreOnTheFilePageHiddenAndTheAccountServesOneExport)
{
	static std::shared_ptr<AudioTrack> tone = track_playing (sine (48000 * 2, 441.0), "upload tone");
	Location* range = new Location (*session (), Temporal::timepos_t (0), Temporal::timepos_t (48000), "upload", Location::IsRangeMarker);
	session ()->locations ()->add (range);
	const std::string folder = transport_test::home () + "/upload-export";
	ASSERT_EQ (g_mkdir_with_parents (folder.c_str (), 0755), 0);

	ExportRangeDialog d (*PublicEditor::instance (), range->id ().to_s ());
	d.set_session (session ());
	d.show ();
	iterate_for (50);
	std::shared_ptr<SoundcloudExportSelector> up = d.soundcloud_selector ();
	ASSERT_TRUE (up);
	ExportFileNotebook* nb = d.file_notebook ();
	EXPECT_EQ (up.get (), nb->soundcloud_export_selector.get ()) << "one panel, shared with the notebook";
	ASSERT_TRUE (up->get_parent ());
	EXPECT_EQ (up->get_parent (), nb->get_parent ()) << "on the file format tab, with the file pages";
	EXPECT_FALSE (up->get_visible ());

	make_format (nb->pages ()[0]->format_selector (), "WAV", "44.1 kHz", "16 bit", "upload16");
	nb->pages ()[0]->filename_selector ().set_folder (folder);
	nb->pages ()[0]->filename_selector ().set_label ("up");
	/* a format that asks for the upload loses the request at the next sync
	 * and at a page switch */
	nb->pages ()[0]->format_state->format->set_soundcloud_upload (true);
	up->show ();
	nb->add_file_page ();
	ASSERT_EQ (nb->pages ().size (), 2u);
	nb->pages ()[1]->format_state->format->set_soundcloud_upload (true);
	nb->set_current_page (1);
	iterate_for (20);
	EXPECT_FALSE (nb->pages ()[0]->format_state->format->soundcloud_upload ());
	EXPECT_FALSE (nb->pages ()[1]->format_state->format->soundcloud_upload ());
	EXPECT_FALSE (up->get_visible ());
	nb->remove_file_page (nb->pages ()[1]);
	nb->pages ()[0]->format_state->format->set_soundcloud_upload (true);
	nb->sync_with_manager ();
	ASSERT_EQ (nb->pages ().size (), 1u);
	EXPECT_FALSE (nb->pages ()[0]->format_state->format->soundcloud_upload ());

	up->email ().set_text ("someone@example.org");
	up->password ().set_text ("s3cret pass");
	up->make_public ().set_active (true);
	up->downloadable ().set_active (true);
	ExportHandler& h = session ()->get_export_handler ();
	d.update_warnings_and_example_filename ();
	ASSERT_TRUE (d.export_sensitive ()) << d.warning_text ();
	d.do_export ();
	EXPECT_TRUE (errors.empty ()) << d.last_error ();
	EXPECT_EQ (files_in (folder).size (), 1u);
	EXPECT_EQ (h.soundcloud_username, "someone@example.org");
	EXPECT_TRUE (h.soundcloud_make_public);
	EXPECT_FALSE (h.soundcloud_open_page);
	EXPECT_TRUE (h.soundcloud_downloadable);
	EXPECT_TRUE (h.soundcloud_password.empty ()) << "the password outlived its export";
	EXPECT_TRUE (h.uploaded_urls ().empty ());

	/* the engine's upload step reports through the dialog to the bar, from
	 * any thread */
	std::optional<int> r;
	std::thread t ([&] () { r = h.SoundcloudProgress (2000000.0, 1000000.0, "up.wav"); });
	t.join ();
	ASSERT_TRUE (r);
	EXPECT_EQ (*r, 0);
	ASSERT_TRUE (program_fixture::wait_for ([&] () { return up->bar ().get_text () == "up.wav: 1e+06 of 2e+06 bytes uploaded"; }, 5000))
	        << up->bar ().get_text ();
	EXPECT_DOUBLE_EQ (up->bar ().get_fraction (), 0.5);

	/* a second run of the same dialog re-imports its file once, not once per
	 * export the dialog ran */
	nb->pages ()[0]->format_state->format->set_reimport (true);
	nb->pages ()[0]->filename_selector ().set_label ("again");
	const size_t before = session ()->get_routes ()->size ();
	d.do_export ();
	EXPECT_TRUE (errors.empty ()) << d.last_error ();
	iterate_for (100);
	EXPECT_EQ (session ()->get_routes ()->size (), before + 1);
	for (auto const& rt : *session ()->get_routes ()) {
		if (rt->name ().find ("again") != std::string::npos) {
			session ()->remove_route (rt);
			break;
		}
	}
	session ()->locations ()->remove (range);
}

namespace {

/* bs1770gain's integrated loudness (LUFS) of a file, NAN when it gives none */
double
bs1770gain_integrated (std::string const& path)
{
	std::string const cmd = "bs1770gain -i '" + path + "' 2>/dev/null";
	FILE* p = popen (cmd.c_str (), "r");
	double lufs = NAN;
	if (!p) {
		return lufs;
	}
	char line[512];
	while (fgets (line, sizeof (line), p)) {
		std::string const l (line);
		size_t const at = l.find ("integrated (momentary mean):");
		if (at != std::string::npos && std::isnan (lufs)) {
			lufs = atof (l.c_str () + at + 28);
		}
	}
	pclose (p);
	return lufs;
}

} // namespace

/* The report's integrated loudness is the one bs1770gain measures in the
 * exported file, within 0.1 LU: a loud passage, a quiet one the relative
 * gate leaves out, and one in between. */
TEST_F (ExportDialogs, TheReportsIntegratedLoudnessAgreesWithBs1770gain)
{
	if (system ("command -v bs1770gain >/dev/null 2>&1 && command -v sox >/dev/null 2>&1") != 0) {
		GTEST_SKIP () << "bs1770gain or sox is not installed (scripts/install-deps.sh installs them)";
	}
	std::vector<float> signal = sine (48000 * 2, 997.0, 0.4f);
	std::vector<float> const quiet = sine (48000 * 2, 220.0, 0.004f);
	std::vector<float> const middle = sine (48000 * 2, 3000.0, 0.1f);
	signal.insert (signal.end (), quiet.begin (), quiet.end ());
	signal.insert (signal.end (), middle.begin (), middle.end ());
	static std::shared_ptr<AudioTrack> gated = track_playing (signal, "gated");
	/* past the other tests' tracks, which end by 4 s */
	gated->playlist ()->region_list ().front ()->set_position (Temporal::timepos_t (48000 * 10));
	Location* range = new Location (*session (), Temporal::timepos_t (48000 * 10), Temporal::timepos_t (48000 * 16), "measured", Location::IsRangeMarker);
	session ()->locations ()->add (range);
	const std::string folder = transport_test::home () + "/loudness-export";
	ASSERT_TRUE (g_mkdir_with_parents (folder.c_str (), 0755) == 0);

	ExportRangeDialog d (*PublicEditor::instance (), range->id ().to_s ());
	d.set_session (session ());
	d.show ();
	ExportFileNotebook* nb = d.file_notebook ();
	make_format (nb->pages ()[0]->format_selector (), "WAV", "Session rate", "24 bit", "measured");
	nb->pages ()[0]->analysis_button ().set_active (true);
	nb->pages ()[0]->filename_selector ().set_folder (folder);
	nb->pages ()[0]->filename_selector ().set_label ("loud");
	ASSERT_TRUE (d.export_sensitive ()) << d.warning_text ();
	d.do_export ();
	ASSERT_TRUE (errors.empty ()) << d.last_error ();
	std::vector<std::string> const files = files_in (folder);
	ASSERT_EQ (files.size (), 1u);
	ASSERT_EQ (reports.size (), 1u);
	ASSERT_EQ (reports[0].rows.size (), 1u);
	std::string const shown = reports[0].rows[0][1];
	ASSERT_NE (shown.find (" LUFS"), std::string::npos) << shown;

	/* bs1770gain reads the file through a FLAC copy */
	std::string const flac = folder + "/copy.flac";
	std::string const cmd = "sox '" + folder + "/" + files.front () + "' '" + flac + "'";
	ASSERT_EQ (system (cmd.c_str ()), 0) << cmd;
	double const ref = bs1770gain_integrated (flac);
	ASSERT_FALSE (std::isnan (ref));
	EXPECT_NEAR (atof (shown.c_str ()), ref, 0.1) << shown;
	session ()->locations ()->remove (range);
}
