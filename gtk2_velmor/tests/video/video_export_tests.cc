/* The export video dialog with a real engine (dummy backend) and a session
 * whose track plays a known signal: the master bus is exported into a
 * temporary WAV file for real, then muxed by stand-ins for ffprobe and
 * ffmpeg (python3 scripts first on $PATH) that record their arguments and the
 * audio they were given, report progress and write the output file. The
 * video comes from the stand-in video server. */

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtkmm/main.h>
#include <gtkmm/messagedialog.h>
#include <gtest/gtest.h>

#include "zelt/xml.h"

#include "velmor/mixer/track.h"
#include "velmor/backend/audioengine.h"
#include "velmor/media/audioregion.h"
#include "velmor/export/export_format.h"
#include "velmor/export/export_handler.h"
#include "velmor/export/export_status.h"
#include "velmor/media/import_status.h"
#include "velmor/media/playlist.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/media/region_factory.h"
#include "velmor/session/session.h"
#include "velmor/session/session_directory.h"
#include "velmor/util/velmor.h"

#include "windows/window_manager.h"

#include "app/ui/velmor_ui.h"

#include "video/export_video_dialog.h"
#include "video/video_timeline.h"

#include "../common/program_fixture.h"
#include "video_suite.h"

using namespace video_test;
using std::string;

namespace {

const int rate = 48000;

using test_support::exists;
using test_support::read_file;

string
video_dir ()
{
	return session->session_directory ().video_path ();
}

/* The interpreter itself that python3 is (not a launcher that looks for it
 * in $PATH): the stand-ins run whatever $PATH holds. */
string
python_itself ()
{
	string out;
	std::unique_ptr<FILE, int (*) (FILE*)> p (popen (PYTHON3_EXECUTABLE " -c 'import sys; print(sys.executable)'", "r"), pclose);
	char buf[4096];
	while (p && fgets (buf, sizeof (buf), p.get ())) {
		out += buf;
	}
	while (!out.empty () && (out.back () == '\n' || out.back () == ' ')) {
		out.pop_back ();
	}
	return out.empty () ? string (PYTHON3_EXECUTABLE) : out;
}

/* The stand-ins (run by python_itself).
 * ffprobe: notes each input it is run on in ffprobe.log; every
 * input but "unreadable.*" and a file nobody may read is a 640 x 480 video of
 * 25 fps and 10 s. ffmpeg:
 * appends its arguments (one per line, then a line "--") to ffmpeg.args and
 * where it was run from to ffmpeg.ran, copies the audio input to audio-seen.wav and, as the
 * file "ffmpeg.mode" says, writes the output with progress ("ok"), fails
 * without writing ("fail") or runs until it reads "q" ("slow"). */
void
write_tools (string const& bin)
{
	const string python = python_itself ();
	const string probe = bin + "/ffprobe";
	std::ofstream (probe) << "#!" << python << "\n"
	                         "import sys, os\n"
	                         "f = sys.argv[-1]\n"
	                         "with open(os.path.join('" << tmpdir << "', 'ffprobe.log'), 'a') as log:\n"
	                         "    log.write(f + '\\n')\n"
	                         "if os.path.basename(f).startswith('unreadable') or not os.path.exists(f):\n"
	                         "    sys.exit(1)\n"
	                         "if os.stat(f).st_mode & 0o444 == 0:\n"
	                         "    sys.exit(1)\n"
	                         "print('format,filename=x,duration=10.0')\n"
	                         "print('stream,index=0,codec_name=h264,codec_long_name=H264,profile=High,codec_type=video,width=640,height=480,r_frame_rate=25/1,duration=10.0')\n";
	const string mpeg = bin + "/ffmpeg";
	std::ofstream (mpeg) << "#!" << python << "\n"
	                        "import sys, os, shutil, time, select\n"
	                        "here = '" << tmpdir << "'\n"
	                        "args = sys.argv[1:]\n"
	                        "with open(os.path.join(here, 'ffmpeg.args'), 'a') as f:\n"
	                        "    f.write('\\n'.join(args) + '\\n--\\n')\n"
	                        "with open(os.path.join(here, 'ffmpeg.ran'), 'a') as f:\n"
	                        "    f.write(sys.argv[0] + '\\n')\n"
	                        "inputs = [args[i + 1] for i, a in enumerate(args) if a == '-i']\n"
	                        "if len(inputs) > 1 and os.path.exists(inputs[1]):\n"
	                        "    shutil.copy(inputs[1], os.path.join(here, 'audio-seen.wav'))\n"
	                        "mode = 'ok'\n"
	                        "if os.path.exists(os.path.join(here, 'ffmpeg.mode')):\n"
	                        "    mode = open(os.path.join(here, 'ffmpeg.mode')).read().strip()\n"
	                        "if mode == 'fail':\n"
	                        "    sys.stderr.write('Invalid argument\\n')\n"
	                        "    sys.exit(1)\n"
	                        "out = args[-1]\n"
	                        "with open(out, 'w') as f:\n"
	                        "    f.write('muxed video\\n')\n"
	                        "if mode == 'slow':\n"
	                        "    sys.stderr.write('frame=   10 fps=0.0\\n'); sys.stderr.flush()\n"
	                        "    end = time.time() + 20\n"
	                        "    while time.time() < end:\n"
	                        "        r, _, _ = select.select([sys.stdin], [], [], 0.1)\n"
	                        "        if r and sys.stdin.read(1) == 'q':\n"
	                        "            sys.exit(255)\n"
	                        "    sys.exit(0)\n"
	                        "for n in (50, 100, 150):\n"
	                        "    sys.stderr.write('frame=  %d fps=0.0 q=0.0 size= 1kB time=00:00:01.00\\n' % n); sys.stderr.flush()\n"
	                        "    time.sleep(0.05)\n";
	chmod (probe.c_str (), 0755);
	chmod (mpeg.c_str (), 0755);
}

/* how often ffprobe ran so far */
int
probes ()
{
	std::istringstream in (read_file (tmpdir + "/ffprobe.log"));
	int n = 0;
	string line;
	while (std::getline (in, line)) {
		++n;
	}
	return n;
}

/* the dialog knows whether its input can be exported (no probe pending); the
 * probe runs the stand-in program, which can take long to start on a busy
 * machine */
bool
settled (ExportVideoDialog& d)
{
	return wait_for ([&d] { return !d.probing_input (); }, 40000);
}

void
set_mode (string const& m)
{
	std::ofstream (tmpdir + "/ffmpeg.mode") << m;
}

/* the arguments of each ffmpeg run so far */
std::vector<std::vector<string>>
ffmpeg_runs ()
{
	std::vector<std::vector<string>> runs (1);
	std::istringstream in (read_file (tmpdir + "/ffmpeg.args"));
	string line;
	while (std::getline (in, line)) {
		if (line == "--") {
			runs.emplace_back ();
		} else {
			runs.back ().push_back (line);
		}
	}
	runs.pop_back ();
	return runs;
}

/* the value after an option, or "" */
string
arg_after (std::vector<string> const& args, string const& opt)
{
	for (size_t i = 0; i + 1 < args.size (); ++i) {
		if (args[i] == opt) {
			return args[i + 1];
		}
	}
	return "";
}

/* A 16-bit PCM WAV file: its rate, channels and samples (interleaved,
 * scaled to -1..1). */
struct Wav {
	int rate = 0;
	int channels = 0;
	int bits = 0;
	std::vector<float> samples;
	size_t frames () const { return channels ? samples.size () / channels : 0; }
	float peak () const
	{
		float p = 0;
		for (float s : samples) {
			p = std::max (p, std::fabs (s));
		}
		return p;
	}
};

Wav
read_wav (string const& path)
{
	Wav w;
	const string d = read_file (path);
	if (d.size () < 12 || d.compare (0, 4, "RIFF") != 0 || d.compare (8, 4, "WAVE") != 0) {
		return w;
	}
	size_t pos = 12;
	auto u32 = [&d] (size_t p) { uint32_t v; memcpy (&v, d.data () + p, 4); return v; };
	auto u16 = [&d] (size_t p) { uint16_t v; memcpy (&v, d.data () + p, 2); return v; };
	while (pos + 8 <= d.size ()) {
		const string id = d.substr (pos, 4);
		const uint32_t len = u32 (pos + 4);
		if (id == "fmt ") {
			w.channels = u16 (pos + 10);
			w.rate = u32 (pos + 12);
			w.bits = u16 (pos + 22);
		} else if (id == "data" && w.bits == 16) {
			const size_t n = std::min<size_t> (len, d.size () - pos - 8) / 2;
			for (size_t i = 0; i < n; ++i) {
				int16_t s;
				memcpy (&s, d.data () + pos + 8 + 2 * i, 2);
				w.samples.push_back (s / 32768.f);
			}
		}
		pos += 8 + len + (len & 1);
	}
	return w;
}

/* a track that plays a 0.5 sine of 441 Hz from the session's start on */
void
add_playing_track (VELMOR::samplecnt_t length)
{
	const string path = tmpdir + "/sine.wav";
	{
		std::vector<int16_t> data (length);
		for (VELMOR::samplecnt_t i = 0; i < length; ++i) {
			data[i] = (int16_t) (16384 * sin (2 * M_PI * 441.0 * i / rate));
		}
		write_mono16_wav (path, rate, data);
	}
	VELMOR::ImportStatus st;
	st.paths.push_back (path);
	session->import_files (st);
	ASSERT_EQ (1u, st.sources.size ()) << st.error;
	VELMOR::AudioTrackList tl = session->new_audio_track (1, 2, 0, 1, "sine", VELMOR::PresentationInfo::max_order);
	ASSERT_EQ (1u, tl.size ());
	std::shared_ptr<VELMOR::AudioTrack> t = tl.front ();
	ZELT::PropertyList plist;
	plist.add (VELMOR::Properties::name, string ("sine"));
	std::shared_ptr<VELMOR::AudioRegion> r = std::dynamic_pointer_cast<VELMOR::AudioRegion> (VELMOR::RegionFactory::create (st.sources, plist, true));
	ASSERT_TRUE (r);
	r->set_fade_in_active (false);
	r->set_fade_out_active (false);
	t->playlist ()->add_region (r, Temporal::timepos_t (0));
}

/* Answers modal dialogs whose message (or title) holds @p text with
 * @p response, one after the other while it lives; counts them. */
struct MessageAnswers {
	MessageAnswers (string const& text, int response)
	{
		std::shared_ptr<int> seen = count;
		conn = Glib::signal_timeout ().connect ([text, response, seen] () {
			for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
				Gtk::Dialog* dlg = dynamic_cast<Gtk::Dialog*> (w);
				if (!dlg || dynamic_cast<ExportVideoDialog*> (w) || !dlg->get_visible () || g_object_get_data (G_OBJECT (dlg->gobj ()), "answered")) {
					continue;
				}
				string s = dlg->get_title ();
				if (Gtk::MessageDialog* m = dynamic_cast<Gtk::MessageDialog*> (w)) {
					gchar* t = 0;
					g_object_get (G_OBJECT (m->gobj ()), "text", &t, NULL);
					s += t ? t : "";
					g_free (t);
				}
				if (s.find (text) != string::npos) {
					g_object_set_data (G_OBJECT (dlg->gobj ()), "answered", (gpointer) 1);
					++*seen;
					dlg->response (response);
				}
			}
			return true;
		}, 30);
	}
	~MessageAnswers () { conn.disconnect (); }
	int answered () const { return *count; }
	std::shared_ptr<int> count = std::make_shared<int> (0);
	sigc::connection conn;
};

/* $PATH holds only the given folders while it lives */
struct PathOnly {
	explicit PathOnly (std::vector<string> const& dirs)
		: old (getenv ("PATH") ? getenv ("PATH") : "")
	{
		string p;
		for (string const& d : dirs) {
			p += (p.empty () ? "" : ":") + d;
		}
		setenv ("PATH", p.c_str (), 1);
	}
	~PathOnly () { setenv ("PATH", old.c_str (), 1); }
	string old;
};

class VideoExport : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (program_fixture::make_home ("praxel-video-export", tmpdir));
		write_tools (bin_dir_first_in_path (tmpdir));
		ASSERT_TRUE (program_fixture::start_program ("praxel-video-export-test", app));
		session = program_fixture::new_session (tmpdir, app);
		ASSERT_NE (nullptr, session);
		ASSERT_EQ (rate, session->nominal_sample_rate ());

		server = serve_video_dir (video_dir ());
		ASSERT_TRUE (server->answers ());

		add_playing_track (20 * rate);
		iterate_for (200);
	}

	static void TearDownTestSuite ()
	{
		server.reset ();
		program_fixture::stop_and_remove_home (tmpdir);
	}

protected:
	void SetUp () override
	{
		set_mode ("ok");
		for (const char* o : { "mix.mp4", "range.mp4", "fail.mp4" }) {
			::g_unlink ((tmpdir + "/out/" + o).c_str ());
		}
		::g_unlink ((tmpdir + "/ffmpeg.args").c_str ());
		::g_unlink ((tmpdir + "/ffmpeg.ran").c_str ());
		::g_unlink ((tmpdir + "/audio-seen.wav").c_str ());
		::g_unlink ((tmpdir + "/ffprobe.log").c_str ());
		session->add_extra_xml (*new XMLNode ("Videoexport"));
		/* the video: 10 s at 25 fps, 4 s into the session */
		XMLNode* vt = new XMLNode ("Videotimeline");
		vt->set_property ("Filename", string ("clip.mov"));
		vt->set_property ("LocalFile", true);
		session->add_extra_xml (*vt);
		vtl = app->get_video_timeline ();
		ASSERT_TRUE (vtl->video_file_info ("clip.mov", true));
		vtl->set_video_offset (4 * rate);
		session->set_session_extents (Temporal::timepos_t (2 * rate), Temporal::timepos_t (16 * rate));
	}

	/* runs the dialog, pressing Export once it shows; the response */
	int run_export (ExportVideoDialog& d)
	{
		auto pressed = std::make_shared<bool> (false);
		Glib::signal_timeout ().connect ([&d, pressed] () {
			if (d.get_visible ()) {
				*pressed = true;
				d.export_button_widget ().clicked ();
				return false;
			}
			return true;
		}, 20);
		const int r = d.run ();
		d.hide ();
		EXPECT_TRUE (*pressed);
		/* the transcoder goes away from the event loop */
		iterate_for (50);
		return r;
	}

	VideoTimeLine* vtl = nullptr;
};

/* the text of a row of a text combo box */
string
row_text (Gtk::ComboBoxText& c, int row)
{
	GtkTreeModel* m = gtk_combo_box_get_model (GTK_COMBO_BOX (c.gobj ()));
	GtkTreeIter it;
	if (!gtk_tree_model_iter_nth_child (m, &it, NULL, row)) {
		return "";
	}
	gchar* t = 0;
	gtk_tree_model_get (m, &it, 0, &t, -1);
	const string s = t ? t : "";
	g_free (t);
	return s;
}

string
output_path (string const& name)
{
	return tmpdir + "/out/" + name;
}

} // namespace

/* The engine makes the export's format from the dialog's format document
 * alone: what the document says is what the format holds. */
TEST_F (VideoExport, TheAudioFormatIsASixteenBitWav)
{
	struct Case {
		int32_t rate;
		bool normalize;
	};
	VELMOR::ExportFormatSpecPtr previous;
	for (Case const& c : { Case { 44100, true }, Case { 48000, false } }) {
		SCOPED_TRACE (c.rate);
		std::unique_ptr<XMLNode> doc = ExportVideoDialog::format_document (c.rate, c.normalize);
		VELMOR::ExportFormatSpecPtr fmt = session->get_export_handler ().element_factory ().add_format (*doc);
		EXPECT_EQ ("VTL-WAV-16", fmt->name ());
		EXPECT_EQ (VELMOR::ExportFormatBase::F_WAV, fmt->format_id ());
		EXPECT_EQ (VELMOR::ExportFormatBase::T_Sndfile, fmt->type ());
		EXPECT_EQ (VELMOR::ExportFormatBase::SF_16, fmt->sample_format ());
		EXPECT_EQ (c.rate, fmt->output_rate (rate));
		EXPECT_EQ (c.rate, (int32_t) fmt->sample_rate ()) << "the rate itself, not the session's";
		EXPECT_EQ (VELMOR::ExportFormatBase::D_None, fmt->dither_type ());
		EXPECT_EQ (VELMOR::ExportFormatBase::SRC_SincBest, fmt->src_quality ());
		EXPECT_EQ (c.normalize, fmt->normalize ());
		EXPECT_FALSE (fmt->normalize_loudness ()) << "peak normalisation";
		EXPECT_EQ (0.f, fmt->normalize_dbfs ());
		EXPECT_FALSE (fmt->trim_beginning ());
		EXPECT_FALSE (fmt->trim_end ());
		EXPECT_EQ (0, fmt->silence_beginning ());
		EXPECT_EQ (0, fmt->silence_end ());
		EXPECT_TRUE (fmt->tag ());
		EXPECT_FALSE (fmt->supports_tagging ());
		EXPECT_FALSE (fmt->has_broadcast_info ());
		EXPECT_EQ ("wav", fmt->extension ());
		EXPECT_TRUE (fmt->is_complete ());
		EXPECT_NE (ZELT::ID (0), fmt->id ()) << "a format of its own";
		if (previous) {
			EXPECT_NE (previous->id (), fmt->id ());
		}
		previous = fmt;
	}
}

TEST_F (VideoExport, SettingsAreRestoredAsSaved)
{
	ExportVideoDialog d;
	ASSERT_TRUE (d.tools_available ());
	d.set_session (session);

	TimeSelection none;
	TimeSelection some;
	some.push_back (VELMOR::TimelineRange (Temporal::timepos_t (6 * rate), Temporal::timepos_t (8 * rate), 1));

	/* the range rows and the row chosen */
	struct RangeCase {
		TimeSelection* selection;
		bool range;
		int rows;
		int active;
	};
	for (RangeCase const& c : { RangeCase { &none, false, 2, 1 }, RangeCase { &some, false, 3, 1 }, RangeCase { &some, true, 3, 2 }, RangeCase { &none, true, 2, -1 } }) {
		SCOPED_TRACE (::testing::Message () << c.rows << " rows, range " << c.range);
		d.apply_state (*c.selection, c.range);
		ASSERT_TRUE (settled (d));
		EXPECT_EQ (c.rows, (int) d.range_choice ().get_model ()->children ().size ());
		EXPECT_EQ (c.active, d.range_choice ().get_active_row_number ());
		EXPECT_EQ ("from video start to video end", row_text (d.range_choice (), 1));
		EXPECT_EQ (session->session_directory ().export_path () + "/export.mp4", d.output ().get_text ());
		EXPECT_EQ (video_dir () + "/clip.mov", d.input ().get_text ()) << "the video's file, relative to the video folder";
		/* Export waits for a range */
		EXPECT_EQ (c.active >= 0, d.export_button_widget ().is_sensitive ());
		EXPECT_FALSE (d.progress_area ()->get_visible ());
	}

	/* a video placed before the session start */
	vtl->set_video_offset (-rate);
	d.apply_state (none, false);
	EXPECT_EQ ("from 00:00:00:00 to the video end", row_text (d.range_choice (), 1));
	vtl->set_video_offset (4 * rate);

	/* what get_state writes comes back; values out of range or unknown are ignored */
	d.apply_state (some, false);
	d.output ().set_text (tmpdir + "/elsewhere.mkv");
	d.range_choice ().set_active (0);
	d.samplerate_choice ().set_active (2);
	d.bitrate_choice ().set_active (3);
	d.normalize_option ().set_active (true);
	d.metadata_option ().set_active (true);
	std::unique_ptr<XMLNode> saved (&d.get_state ());
	EXPECT_EQ ("Videoexport", saved->name ());
	string v;
	saved->get_property ("AudioBitrate", v);
	EXPECT_EQ ("192k", v);
	session->add_extra_xml (*new XMLNode (*saved));

	d.apply_state (some, false);
	EXPECT_EQ (tmpdir + "/elsewhere.mkv", d.output ().get_text ());
	EXPECT_EQ (0, d.range_choice ().get_active_row_number ());
	EXPECT_EQ (2, d.samplerate_choice ().get_active_row_number ());
	EXPECT_EQ ("192k", d.bitrate_choice ().get_active_text ());
	EXPECT_TRUE (d.normalize_option ().get_active ());
	EXPECT_FALSE (d.copy_codec_option ().get_active ());
	EXPECT_TRUE (d.metadata_option ().get_active ());
	d.apply_state (some, true);
	EXPECT_EQ (2, d.range_choice ().get_active_row_number ()) << "range mode wins over the saved session range";

	struct Bad {
		const char* property;
		const char* value;
	};
	for (Bad const& b : { Bad { "ExportRange", "2" }, Bad { "AudioSRChoice", "3" }, Bad { "AudioBitrate", "999k" }, Bad { "NormalizeAudio", "perhaps" } }) {
		SCOPED_TRACE (b.property);
		XMLNode* n = new XMLNode ("Videoexport");
		n->set_property (b.property, string (b.value));
		session->add_extra_xml (*n);
		d.apply_state (some, false);
		EXPECT_EQ (1, d.range_choice ().get_active_row_number ());
		EXPECT_EQ (0, d.samplerate_choice ().get_active_row_number ());
		EXPECT_EQ (0, d.bitrate_choice ().get_active_row_number ());
		EXPECT_FALSE (d.normalize_option ().get_active ());
	}

	/* the first chosen file wins when it is still there; an unreadable input
	 * cannot be exported */
	const string original = tmpdir + "/camera.mov";
	std::ofstream (original) << "x";
	session->extra_xml ("Videotimeline")->set_property ("OriginalVideoFile", original);
	d.apply_state (none, false);
	EXPECT_EQ (original, d.input ().get_text ());
	ASSERT_TRUE (settled (d));
	EXPECT_TRUE (d.export_button_widget ().is_sensitive ());
	const string unreadable = tmpdir + "/unreadable.mov";
	std::ofstream (unreadable) << "x";
	d.input ().set_text (unreadable);
	ASSERT_TRUE (settled (d));
	EXPECT_FALSE (d.export_button_widget ().is_sensitive ());
	session->extra_xml ("Videotimeline")->remove_property ("OriginalVideoFile");

	/* the output's extension */
	struct Ext {
		const char* name;
		bool warned;
	};
	for (Ext const& e : { Ext { "a.mp4", false }, Ext { "a.mov", false }, Ext { "a.mkv", false }, Ext { "a.avi", true }, Ext { "a.MP4", true } }) {
		EXPECT_EQ (e.warned, d.output_chosen (tmpdir + "/" + e.name, false)) << e.name;
		EXPECT_EQ (tmpdir + "/" + e.name, d.output ().get_text ());
	}

	/* while the dialog exists its settings are saved with the session */
	d.apply_state (some, false);
	d.bitrate_choice ().set_active (5);
	session->add_extra_xml (*new XMLNode ("Videoexport"));
	ASSERT_EQ (0, session->save_state (""));
	ASSERT_TRUE (session->extra_xml ("Videoexport")->get_property ("AudioBitrate", v));
	EXPECT_EQ ("320k", v);
}

namespace {

/* the dialog on the session, with no time range selected */
void
open_without_selection (ExportVideoDialog& d)
{
	d.set_session (session);
	TimeSelection none;
	d.apply_state (none, false);
}

} // namespace

TEST_F (VideoExport, ExportsTheMixAndMuxesItWithTheVideo)
{
	struct Case {
		bool normalize;
		bool debug;
		int rate_row;
		int wav_rate;
	};
	const Case cases[] = {
		{ false, false, 0, rate },
		{ true, true, 1, 44100 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (::testing::Message () << "normalize " << c.normalize);
		SetUp ();
		ExportVideoDialog d;
		open_without_selection (d);
		/* session range 2 s .. 16 s, video 4 s .. 14 s: two seconds of black on either side */
		d.range_choice ().set_active (0);
		const string out = output_path ("mix.mp4");
		d.output ().set_text (out);
		d.normalize_option ().set_active (c.normalize);
		d.debug_option ().set_active (c.debug);
		d.samplerate_choice ().set_active (c.rate_row);
		d.bitrate_choice ().set_active (2);

		EXPECT_EQ (Gtk::RESPONSE_ACCEPT, run_export (d));
		EXPECT_TRUE (exists (out)) << "the folder is made";
		VELMOR::ExportFormatSpecPtr fmt = d.export_format ();
		ASSERT_TRUE (fmt);
		EXPECT_EQ (c.wav_rate, fmt->output_rate (rate));
		EXPECT_EQ (c.normalize, fmt->normalize ());
		EXPECT_EQ (VELMOR::ExportFormatBase::SF_16, fmt->sample_format ());
		EXPECT_GT (d.progress ().get_fraction (), 0.5) << "encoding progress shown";

		auto runs = ffmpeg_runs ();
		ASSERT_EQ (1u, runs.size ());
		std::vector<string> const& a = runs[0];
		const string audio = d.audio_file_path ();
		EXPECT_EQ (session->session_directory ().export_path () + "/vtl_mysession.wav", audio);
		EXPECT_EQ ((std::vector<string> { "-i", video_dir () + "/clip.mov", "-i", audio }), std::vector<string> (a.begin (), a.begin () + 4));
		EXPECT_EQ ("14", arg_after (a, "-t"));
		EXPECT_EQ ("128k", arg_after (a, "-b:a"));
		EXPECT_EQ ("", arg_after (a, "-codec:v"));
		EXPECT_EQ ("", arg_after (a, "-itsoffset")) << "the picture starts after the range";
		const string vf = arg_after (a, "-vf");
		EXPECT_NE (string::npos, vf.find ("d=2 [pre]")) << vf;
		EXPECT_NE (string::npos, vf.find ("d=2 [post]")) << vf;
		EXPECT_EQ ((std::vector<string> { "-map", "0:0", "-map", "1:0", "-y", out }), std::vector<string> (a.end () - 6, a.end ()));
		EXPECT_NE (string::npos, arg_after (a, "-metadata").find ("Created with")) << arg_after (a, "-metadata");

		/* the encoder got the session's mix over the range */
		Wav w = read_wav (tmpdir + "/audio-seen.wav");
		EXPECT_EQ (16, w.bits);
		EXPECT_EQ (2, w.channels);
		EXPECT_EQ (c.wav_rate, w.rate);
		EXPECT_NEAR (14.0 * c.wav_rate, (double) w.frames (), c.wav_rate * 0.01);
		if (c.normalize) {
			EXPECT_NEAR (1.0, w.peak (), 0.02) << "normalised to 0 dBFS";
		} else {
			/* the 0.5 sine through a mono track's panner */
			EXPECT_GT (w.peak (), 0.3);
			EXPECT_LT (w.peak (), 0.55);
		}
		EXPECT_EQ (c.debug, exists (audio)) << "the temporary file stays only in debug mode";
		::g_unlink (audio.c_str ());
		::g_unlink (out.c_str ());
	}
}

/* ffprobe runs once per input file (again when the file changes), never
 * while the GUI waits for it, and not again for an export of what the dialog
 * has probed. */
TEST_F (VideoExport, EachInputIsProbedOnceAndNeverWhileTyping)
{
	auto sensitive = [] (ExportVideoDialog& d) { return d.export_button_widget ().is_sensitive (); };
	ExportVideoDialog d;
	open_without_selection (d);
	const string clip = d.input ().get_text ();
	ASSERT_EQ (video_dir () + "/clip.mov", clip);
	EXPECT_TRUE (d.probing_input ()) << "opening does not wait for the probe";
	EXPECT_FALSE (sensitive (d)) << "nothing is exported before the input is known";
	ASSERT_TRUE (settled (d));
	EXPECT_EQ (1, probes ()) << "opening probes the input once";
	EXPECT_TRUE (sensitive (d));

	/* typing the same name again letter by letter: the folders on the way
	 * are not probed, the file is known */
	for (size_t n = 1; n <= clip.size (); ++n) {
		d.input ().set_text (clip.substr (0, n));
	}
	EXPECT_TRUE (sensitive (d));
	EXPECT_FALSE (d.probing_input ());

	/* a new file: nothing runs while the user types, it is probed once the
	 * typing pauses */
	const string other = tmpdir + "/other.mov";
	std::ofstream (other) << "another video";
	d.input ().set_text (other);
	EXPECT_EQ (1, probes ());
	EXPECT_FALSE (sensitive (d));
	ASSERT_TRUE (settled (d));
	EXPECT_EQ (2, probes ());
	EXPECT_TRUE (sensitive (d));

	/* back and forth between two probed files */
	for (int i = 0; i < 3; ++i) {
		d.input ().set_text (clip);
		EXPECT_TRUE (sensitive (d));
		d.input ().set_text (other);
		EXPECT_TRUE (sensitive (d));
	}
	iterate_for (500);
	EXPECT_EQ (2, probes ());

	/* a file modified since its probe is probed again; committing the entry
	 * probes it without waiting for the pause */
	struct stat st;
	ASSERT_EQ (0, ::stat (other.c_str (), &st));
	struct timeval later[2] = { { st.st_mtime + 10, 0 }, { st.st_mtime + 10, 0 } };
	ASSERT_EQ (0, ::utimes (other.c_str (), later));
	d.input ().set_text (clip);
	d.input ().set_text (other);
	EXPECT_FALSE (sensitive (d));
	d.input ().activate ();
	ASSERT_TRUE (settled (d));
	EXPECT_EQ (3, probes ());
	EXPECT_TRUE (sensitive (d));

	/* the export of the video's own range takes its length and the encoder
	 * from the probe made */
	d.input ().set_text (clip);
	d.range_choice ().set_active (1);
	const string out = output_path ("mix.mp4");
	d.output ().set_text (out);
	EXPECT_EQ (Gtk::RESPONSE_ACCEPT, run_export (d));
	EXPECT_EQ (3, probes ()) << "nothing probed again";
	auto runs = ffmpeg_runs ();
	ASSERT_EQ (1u, runs.size ());
	EXPECT_EQ ("10", arg_after (runs[0], "-t")) << "the video's 10 s";

	/* opened again: known; the encoder of the first export is gone, the
	 * second export probes once */
	::g_unlink ((tmpdir + "/ffmpeg.args").c_str ());
	::g_unlink (out.c_str ());
	TimeSelection none;
	d.apply_state (none, false);
	EXPECT_TRUE (sensitive (d));
	d.output ().set_text (out);
	EXPECT_EQ (Gtk::RESPONSE_ACCEPT, run_export (d));
	EXPECT_EQ (4, probes ());
	EXPECT_EQ (1u, ffmpeg_runs ().size ());
	::g_unlink (out.c_str ());

	/* a dialog that goes away while its probe runs leaves nothing behind */
	{
		ExportVideoDialog gone;
		open_without_selection (gone);
		EXPECT_TRUE (gone.probing_input ());
	}
	iterate_for (300);
	::g_unlink (other.c_str ());
}

/* A file that keeps its name, size and modification time but changes
 * otherwise (made readable, rewritten with its old time) is probed again. */
TEST_F (VideoExport, AFileChangedWithItsOldTimeIsProbedAgain)
{
	auto sensitive = [] (ExportVideoDialog& d) { return d.export_button_widget ().is_sensitive (); };
	ExportVideoDialog d;
	open_without_selection (d);
	const string clip = d.input ().get_text ();
	ASSERT_TRUE (settled (d));

	/* nobody may read it: it cannot be exported; made readable, it can */
	const string locked = tmpdir + "/locked.mov";
	std::ofstream (locked) << "a video";
	ASSERT_EQ (0, ::chmod (locked.c_str (), 0));
	d.input ().set_text (locked);
	d.input ().activate ();
	ASSERT_TRUE (settled (d));
	EXPECT_FALSE (sensitive (d));
	const int before = probes ();
	ASSERT_EQ (0, ::chmod (locked.c_str (), 0644));
	d.input ().set_text (clip);
	d.input ().set_text (locked);
	d.input ().activate ();
	ASSERT_TRUE (settled (d));
	EXPECT_EQ (before + 1, probes ()) << "probed again once readable";
	EXPECT_TRUE (sensitive (d));

	/* rewritten in place, same size, its modification time put back */
	struct stat st;
	ASSERT_EQ (0, ::stat (locked.c_str (), &st));
	std::ofstream (locked) << "b video";
	struct timespec times[2] = { st.st_atim, st.st_mtim };
	ASSERT_EQ (0, ::utimensat (AT_FDCWD, locked.c_str (), times, 0));
	d.input ().set_text (clip);
	d.input ().set_text (locked);
	d.input ().activate ();
	ASSERT_TRUE (settled (d));
	EXPECT_EQ (before + 2, probes ()) << "probed again once rewritten";
	EXPECT_TRUE (sensitive (d));
	::g_unlink (locked.c_str ());
}

TEST_F (VideoExport, RangesAgainstTheVideo)
{
	const string out = output_path ("range.mp4");
	TimeSelection inside;
	/* 2 s after the video start, ending inside it */
	inside.push_back (VELMOR::TimelineRange (Temporal::timepos_t (6 * rate), Temporal::timepos_t (9 * rate), 1));

	{
		SCOPED_TRACE ("a selection inside the video");
		ExportVideoDialog d;
		d.set_session (session);
		d.apply_state (inside, true);
		d.output ().set_text (out);
		EXPECT_EQ (Gtk::RESPONSE_ACCEPT, run_export (d));
		auto runs = ffmpeg_runs ();
		ASSERT_EQ (1u, runs.size ());
		EXPECT_EQ ("-2", arg_after (runs[0], "-itsoffset"));
		EXPECT_EQ ("", arg_after (runs[0], "-vf")) << "no black padding";
		EXPECT_EQ ("3", arg_after (runs[0], "-t"));
		EXPECT_NEAR (3.0 * rate, (double) read_wav (tmpdir + "/audio-seen.wav").frames (), rate * 0.01);
	}

	{
		/* the audio export snaps the selection to video frames: the encoder
		 * has to cut the same span, or picture and sound drift apart */
		SCOPED_TRACE ("a selection that is snapped to video frames");
		SetUp ();
		const VELMOR::samplepos_t sel_start = 6 * rate + 1000;
		const VELMOR::samplepos_t sel_end = 9 * rate - 500;
		TimeSelection unsnapped;
		unsnapped.push_back (VELMOR::TimelineRange (Temporal::timepos_t (sel_start), Temporal::timepos_t (sel_end), 1));
		const double apv = vtl->get_apv ();
		ASSERT_GT (apv, 0);
		const double start = rint (sel_start / apv) * apv;
		const double end = rint (sel_end / apv) * apv;
		ASSERT_NE (start, (double) sel_start) << "the case needs snapping";
		ExportVideoDialog d;
		d.set_session (session);
		d.apply_state (unsnapped, true);
		d.output ().set_text (out);
		EXPECT_EQ (Gtk::RESPONSE_ACCEPT, run_export (d));
		auto runs = ffmpeg_runs ();
		ASSERT_EQ (1u, runs.size ());
		const double frames = (double) read_wav (tmpdir + "/audio-seen.wav").frames ();
		EXPECT_NEAR (end - start, frames, 2) << "the audio covers the snapped range";
		EXPECT_NEAR (frames / rate, std::stod (arg_after (runs[0], "-t")), 1e-4) << "as long as the audio";
		EXPECT_NEAR ((4.0 * rate - start) / rate, std::stod (arg_after (runs[0], "-itsoffset")), 1e-4) << "the picture from the audio's first sample";
	}

	{
		SCOPED_TRACE ("a video before the session start, its own range");
		SetUp ();
		vtl->set_video_offset (-rate);
		ExportVideoDialog d;
		open_without_selection (d);
		d.output ().set_text (out);
		EXPECT_EQ (Gtk::RESPONSE_ACCEPT, run_export (d));
		auto runs = ffmpeg_runs ();
		ASSERT_EQ (1u, runs.size ());
		EXPECT_EQ ("-1", arg_after (runs[0], "-itsoffset"));
		EXPECT_EQ ("9", arg_after (runs[0], "-t"));
		EXPECT_NEAR (9.0 * rate, (double) read_wav (tmpdir + "/audio-seen.wav").frames (), rate * 0.01) << "from 0 to the video end";
	}

	{
		SCOPED_TRACE ("a range without video");
		SetUp ();
		vtl->set_video_offset (30 * rate);
		ExportVideoDialog d;
		open_without_selection (d);
		d.range_choice ().set_active (0);
		d.output ().set_text (out);
		MessageAnswers m ("The export-range does not include video.", Gtk::RESPONSE_OK);
		EXPECT_EQ (Gtk::RESPONSE_CANCEL, run_export (d));
		EXPECT_EQ (1, m.answered ());
		EXPECT_TRUE (ffmpeg_runs ().empty ());
	}

	for (int answer : { (int) Gtk::RESPONSE_NO, (int) Gtk::RESPONSE_YES }) {
		SCOPED_TRACE ("copying the codec of a shorter video");
		SetUp ();
		ExportVideoDialog d;
		open_without_selection (d);
		d.range_choice ().set_active (0);
		d.copy_codec_option ().set_active (true);
		d.output ().set_text (out);
		MessageAnswers m ("Continue anyway?", answer);
		const int r = run_export (d);
		EXPECT_EQ (1, m.answered ());
		if (answer == Gtk::RESPONSE_NO) {
			EXPECT_EQ (Gtk::RESPONSE_CANCEL, r);
			EXPECT_TRUE (ffmpeg_runs ().empty ()) << "nothing is exported";
		} else {
			EXPECT_EQ (Gtk::RESPONSE_ACCEPT, r);
			ASSERT_EQ (1u, ffmpeg_runs ().size ());
			EXPECT_EQ ("copy", arg_after (ffmpeg_runs ()[0], "-codec:v"));
		}
	}
	::g_unlink (out.c_str ());
}

TEST_F (VideoExport, FailuresAndAbortsCleanUp)
{
	auto error_popups = [] () {
		int n = 0;
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			Gtk::MessageDialog* m = dynamic_cast<Gtk::MessageDialog*> (w);
			if (m && m->get_visible ()) {
				gchar* t = 0;
				g_object_get (G_OBJECT (m->gobj ()), "text", &t, NULL);
				if (t && string (t) == "Video transcoding failed.") {
					++n;
					m->response (Gtk::RESPONSE_OK);
				}
				g_free (t);
			}
		}
		return n;
	};
	TimeSelection none;
	const string out = output_path ("fail.mp4");

	{
		SCOPED_TRACE ("the encoder fails");
		set_mode ("fail");
		ExportVideoDialog d;
		d.set_session (session);
		d.apply_state (none, false);
		d.output ().set_text (out);
		EXPECT_EQ (Gtk::RESPONSE_CANCEL, run_export (d));
		EXPECT_EQ (1, error_popups ());
		EXPECT_FALSE (exists (out));
		EXPECT_FALSE (exists (d.audio_file_path ())) << "the temporary audio is removed";
		EXPECT_TRUE (exists (tmpdir + "/audio-seen.wav")) << "the encoder was run";
	}

	{
		SCOPED_TRACE ("an existing output the failed encoder never wrote stays");
		SetUp ();
		set_mode ("fail");
		g_mkdir_with_parents (Glib::path_get_dirname (out).c_str (), 0755);
		std::ofstream (out) << "last week's export";
		ExportVideoDialog d;
		d.set_session (session);
		d.apply_state (none, false);
		d.output ().set_text (out);
		MessageAnswers overwrite ("Confirm Overwrite", Gtk::RESPONSE_ACCEPT);
		EXPECT_EQ (Gtk::RESPONSE_CANCEL, run_export (d));
		EXPECT_EQ (1, overwrite.answered ());
		EXPECT_EQ (1, error_popups ());
		EXPECT_EQ ("last week's export", read_file (out));
		::g_unlink (out.c_str ());
	}

	{
		/* another export holds the engine's exporter: a stale temporary
		 * file of an earlier run goes too */
		SCOPED_TRACE ("the audio export cannot start");
		SetUp ();
		const string stale = session->session_directory ().export_path () + "/vtl_mysession.wav";
		g_mkdir_with_parents (Glib::path_get_dirname (stale).c_str (), 0755);
		std::ofstream (stale) << "left over";
		ExportVideoDialog d;
		d.set_session (session);
		d.apply_state (none, false);
		d.output ().set_text (out);
		session->get_export_status ()->set_running (true);
		const int r = run_export (d);
		session->get_export_status ()->set_running (false);
		EXPECT_EQ (Gtk::RESPONSE_CANCEL, r);
		EXPECT_EQ (stale, d.audio_file_path ());
		EXPECT_FALSE (exists (stale)) << "the temporary audio is removed";
		EXPECT_TRUE (ffmpeg_runs ().empty ());
		EXPECT_FALSE (exists (out));
	}

	{
		/* none is left where the program looks for it: only the test's
		 * folder is on $PATH (the machine's own ffmpeg is not found) */
		SCOPED_TRACE ("the encoder is gone by the time the audio is done");
		SetUp ();
		ExportVideoDialog d;
		d.set_session (session);
		d.apply_state (none, false);
		d.output ().set_text (out);
		/* probed while the tools were there */
		ASSERT_TRUE (settled (d));
		const string tool = tmpdir + "/bin/ffmpeg";
		ASSERT_EQ (0, ::rename (tool.c_str (), (tool + ".away").c_str ()));
		MessageAnswers m ("ffmpeg was not found", Gtk::RESPONSE_OK);
		int r;
		{
			PathOnly path ({ tmpdir + "/bin" });
			r = run_export (d);
		}
		::rename ((tool + ".away").c_str (), tool.c_str ());
		EXPECT_EQ (Gtk::RESPONSE_CANCEL, r);
		EXPECT_EQ (1, m.answered ()) << "the user is told why";
		EXPECT_TRUE (ffmpeg_runs ().empty ());
		EXPECT_FALSE (d.audio_file_path ().empty ());
		EXPECT_FALSE (exists (d.audio_file_path ())) << "the temporary audio is removed";
		EXPECT_FALSE (exists (out));
	}

	{
		/* the encoder that runs is the one the program finds now, not the
		 * one that probed the input and has gone since */
		SCOPED_TRACE ("the encoder moved to another folder of $PATH by the time the audio is done");
		SetUp ();
		ExportVideoDialog d;
		d.set_session (session);
		d.apply_state (none, false);
		d.output ().set_text (out);
		ASSERT_TRUE (settled (d));
		const string other = tmpdir + "/other-bin";
		g_mkdir_with_parents (other.c_str (), 0755);
		const string tool = tmpdir + "/bin/ffmpeg";
		ASSERT_EQ (0, ::rename (tool.c_str (), (other + "/ffmpeg").c_str ()));
		int r;
		{
			PathOnly path ({ tmpdir + "/bin", other });
			r = run_export (d);
		}
		::rename ((other + "/ffmpeg").c_str (), tool.c_str ());
		EXPECT_EQ (Gtk::RESPONSE_ACCEPT, r);
		EXPECT_EQ (other + "/ffmpeg\n", read_file (tmpdir + "/ffmpeg.ran"));
		EXPECT_TRUE (exists (out));
		::g_unlink (out.c_str ());
	}

	{
		/* found, but it cannot be started (its interpreter is missing): the
		 * failed start is said once, and the dialog ends once */
		SCOPED_TRACE ("the encoder cannot be started");
		SetUp ();
		ExportVideoDialog d;
		d.set_session (session);
		d.apply_state (none, false);
		d.output ().set_text (out);
		ASSERT_TRUE (settled (d));
		const string tool = tmpdir + "/bin/ffmpeg";
		const string text = read_file (tool);
		std::ofstream (tool) << "#!/nonexistent/interpreter\n";
		int ends = 0;
		d.signal_response ().connect ([&ends] (int) { ++ends; });
		MessageAnswers m ("Transcoding failed.", Gtk::RESPONSE_OK);
		const int r = run_export (d);
		std::ofstream (tool) << text;
		EXPECT_EQ (Gtk::RESPONSE_CANCEL, r);
		EXPECT_EQ (1, ends);
		EXPECT_EQ (1, m.answered ()) << "the user is told";
		EXPECT_EQ (0, error_popups ()) << "a failed start is no failed run";
		EXPECT_FALSE (exists (d.audio_file_path ())) << "the temporary audio is removed";
		EXPECT_FALSE (exists (out));
	}

	{
		SCOPED_TRACE ("abort while encoding");
		SetUp ();
		set_mode ("slow");
		ExportVideoDialog d;
		d.set_session (session);
		d.apply_state (none, false);
		d.output ().set_text (out);
		Glib::signal_timeout ().connect ([&d, out] () {
			if (d.progress ().get_text () == "Encoding Video..." && exists (out)) {
				d.abort_button_widget ().clicked ();
				return false;
			}
			return true;
		}, 20);
		EXPECT_EQ (Gtk::RESPONSE_CANCEL, run_export (d));
		EXPECT_EQ (0, error_popups ()) << "no error after an abort";
		EXPECT_FALSE (exists (out));
		EXPECT_FALSE (exists (d.audio_file_path ()));
	}

	{
		SCOPED_TRACE ("abort while the audio is exported");
		SetUp ();
		set_mode ("ok");
		session->set_session_extents (Temporal::timepos_t (0), Temporal::timepos_t ((VELMOR::samplepos_t) 3600 * rate));
		vtl->set_video_offset (0);
		ExportVideoDialog d;
		d.set_session (session);
		d.apply_state (none, false);
		d.range_choice ().set_active (0);
		d.output ().set_text (out);
		/* the audio phase fills the first half of the bar */
		double shown = -1;
		Glib::signal_timeout ().connect ([&d, &shown] () {
			if (d.progress_area ()->get_visible () && d.progress ().get_text () == "Exporting audio" && d.progress ().get_fraction () > 0) {
				shown = d.progress ().get_fraction ();
				d.abort_button_widget ().clicked ();
				return false;
			}
			return true;
		}, 20);
		EXPECT_EQ (Gtk::RESPONSE_CANCEL, run_export (d));
		EXPECT_GT (shown, 0);
		EXPECT_LE (shown, 0.5);
		EXPECT_EQ (0, error_popups ());
		EXPECT_TRUE (ffmpeg_runs ().empty ()) << "the encoder never ran";
		EXPECT_FALSE (exists (d.audio_file_path ()));
		EXPECT_FALSE (exists (out));
	}
}

/* The encoder overwrites its output, and a failed run removes it: an output
 * that names the input video or the temporary audio file (under any
 * spelling) is refused before anything runs, and that file is kept. */
TEST_F (VideoExport, AnOutputThatIsOneOfTheInputsIsRefused)
{
	const string audio = session->session_directory ().export_path () + "/vtl_mysession.wav";
	const string dir_name = Glib::path_get_basename (video_dir ());
	const string link = tmpdir + "/video-link";
	::g_unlink (link.c_str ());
	ASSERT_EQ (0, ::symlink (video_dir ().c_str (), link.c_str ()));
	struct Case {
		const char* what;
		string output;
		string kept;
		const char* message;
	};
	const Case cases[] = {
		{ "the input video", video_dir () + "/clip.mov", video_dir () + "/clip.mov", "is the input video" },
		{ "the input video through ..", video_dir () + "/../" + dir_name + "/./clip.mov", video_dir () + "/clip.mov", "is the input video" },
		{ "the input video through a link", link + "/clip.mov", video_dir () + "/clip.mov", "is the input video" },
		{ "the temporary audio file", audio, audio, "temporary audio file" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		SetUp ();
		g_mkdir_with_parents (Glib::path_get_dirname (audio).c_str (), 0755);
		const string before = exists (c.kept) ? read_file (c.kept) : string ("the user's file");
		std::ofstream (c.kept) << before;
		ExportVideoDialog d;
		open_without_selection (d);
		ASSERT_EQ (video_dir () + "/clip.mov", d.input ().get_text ());
		d.output ().set_text (c.output);
		MessageAnswers overwrite ("Confirm Overwrite", Gtk::RESPONSE_ACCEPT);
		MessageAnswers refused (c.message, Gtk::RESPONSE_OK);
		/* a refusal leaves the dialog open for another name: close it */
		sigc::connection closer = Glib::signal_timeout ().connect ([&d, &refused] () {
			if (refused.answered () > 0 && d.get_visible ()) {
				d.response (Gtk::RESPONSE_CANCEL);
			}
			return true;
		}, 30);
		const int r = run_export (d);
		closer.disconnect ();
		EXPECT_EQ (Gtk::RESPONSE_CANCEL, r);
		EXPECT_EQ (1, refused.answered ());
		EXPECT_TRUE (ffmpeg_runs ().empty ()) << "the encoder never ran";
		EXPECT_EQ (before, read_file (c.kept)) << "the file is kept as it was";
	}
	::g_unlink (audio.c_str ());
	::g_unlink (link.c_str ());
}

/* The "video-export" window is the export dialog, and the Export Video
 * command runs it with the session's saved settings. */
TEST_F (VideoExport, TheExportCommandRunsTheProxysDialog)
{
	WM::ProxyBase* p = app->window_proxy ("video-export");
	ASSERT_NE (nullptr, p);
	XMLNode* saved = new XMLNode ("Videoexport");
	saved->set_property ("AudioBitrate", string ("256k"));
	session->add_extra_xml (*saved);

	ExportVideoDialog* ran = nullptr;
	string bitrate;
	Glib::signal_timeout ().connect ([&] () {
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			ExportVideoDialog* d = dynamic_cast<ExportVideoDialog*> (w);
			if (d && d->get_visible () && d->get_modal ()) {
				ran = d;
				bitrate = d->bitrate_choice ().get_active_text ();
				d->response (Gtk::RESPONSE_CANCEL);
				return false;
			}
		}
		return true;
	}, 30);
	app->export_video (false);
	ASSERT_NE (nullptr, ran);
	EXPECT_EQ (ran, p->get (false)) << "the proxy's dialog, kept";
	EXPECT_EQ ("256k", bitrate);
	EXPECT_EQ (session, ran->session ());
	EXPECT_FALSE (ran->get_visible ());
}
