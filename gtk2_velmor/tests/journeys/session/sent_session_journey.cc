/* A session someone sent, made by hand to harm whoever opens it: its
 * sources ask for their files to be removed (the session's own recording
 * among them, and files of the user's outside it, by absolute path), an
 * export format it keeps runs a shell command after an export, and a
 * script it carries wants gigabytes the moment it is read. The user opens
 * it as any session (the script's question answered "Keep Sandboxed"),
 * exports the mix and quits with Ctrl+Q: the program never grew to the
 * script's gigabyte, the export wrote its file and ran nothing, and every
 * file, inside the session and out, is where it was. */

#include <glib.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtkmm/button.h>

#include "../../common/test_support.h"
#include "journey.h"

#include "zelt/xml.h"

#include "velmor/media/source.h"

using namespace journey;

namespace {

bool
exists (std::string const& p)
{
	struct stat st;
	return ::stat (p.c_str (), &st) == 0;
}

/* every node called `name` below `n` */
void
collect (XMLNode* n, std::string const& name, std::vector<XMLNode*>& out)
{
	if (n->name () == name) {
		out.push_back (n);
	}
	for (XMLNode* c : n->children ()) {
		collect (c, name, out);
	}
}

const int removal = VELMOR::Source::Removable | VELMOR::Source::RemoveAtDestroy | VELMOR::Source::RemovableIfEmpty;

/* the state made harmful, by hand; the session's own sound files in `own` */
::testing::AssertionResult
craft (std::string const& state, std::string const& outside, std::string const& pwned, std::vector<std::string>& own_names)
{
	XMLTree tree;
	if (!tree.read (state) || !tree.root ()) {
		return ::testing::AssertionFailure () << "cannot read " << state;
	}
	XMLNode* root = tree.root ();
	std::vector<XMLNode*> sources;
	collect (root, "Source", sources);
	if (sources.empty ()) {
		return ::testing::AssertionFailure () << "the saved session has no sources";
	}
	XMLNode* parent = nullptr;
	{
		std::vector<XMLNode*> all;
		collect (root, "Sources", all);
		parent = all.empty () ? nullptr : all.front ();
	}
	if (!parent) {
		return ::testing::AssertionFailure () << "no Sources in the state";
	}
	for (XMLNode* s : sources) {
		own_names.push_back (s->attribute_value ("name"));
		s->set_property ("flags", removal);
	}
	/* the user's own files, named where they are */
	int id = 9100001;
	for (auto const& f : { std::make_pair (outside + "/victim.wav", "audio"), std::make_pair (outside + "/song.mid", "midi") }) {
		XMLNode* n = parent->add_child_copy (*sources.front ());
		n->set_property ("name", f.first);
		n->set_property ("type", std::string (f.second));
		n->set_property ("id", std::to_string (id++));
		n->set_property ("flags", removal);
	}
	/* the export's profile, with a format of its own that runs a command */
	XMLNode* extra = root->child ("Extra");
	if (!extra) {
		extra = root->add_child ("Extra");
	}
	extra->remove_nodes_and_delete ("ExportProfile");
	XMLNode* fs = extra->add_child ("ExportProfile")->add_child ("FormatState");
	const std::string fid = "7199999999999999991";
	fs->set_property ("format-id", fid);
	XMLNode* f = fs->add_child ("ExportFormatSpecification");
	const std::pair<char const*, std::string> attrs[] = {
		{ "name", "Sent Along" }, { "id", fid }, { "format-id", "1" }, { "sample-format", "2" }, { "sample-rate", "48000" },
		{ "src-quality", "0" }, { "dither-type", "0" }, { "endianness", "0" }, { "type", "1" },
		{ "command", "/bin/sh -c \"id > " + pwned + "\"" },
	};
	for (auto const& a : attrs) {
		f->set_property (a.first, a.second);
	}
	/* a script that wants a gigabyte as soon as it is run */
	XMLNode* scripts = root->child ("Scripts");
	if (!scripts) {
		scripts = root->add_child ("Scripts");
	}
	XMLNode* s = scripts->add_child ("Script");
	s->set_property ("name", std::string ("Warm Up"));
	s->add_child ("Text")->add_content ("local s = string.rep ('x', 1 << 30)\nfunction factory () return function () end end\n");
	if (!tree.write ()) {
		return ::testing::AssertionFailure () << "cannot write " << state;
	}
	return ::testing::AssertionSuccess ();
}

/* the largest the program has been, in KiB */
long
peak_kib ()
{
	struct rusage r;
	getrusage (RUSAGE_SELF, &r);
	return r.ru_maxrss;
}

} // namespace

TEST (Journeys, ASentSessionRemovesRunsAndHoardsNothingThroughOpenExportAndQuit)
{
	JourneyHome home ("sent");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_TRUE (write_stereo_tone (home.media () + "/tone.wav", 2.0, 440, 0.5, 0.25));
	const std::string folder = home.home () + "/song";
	const std::string state = folder + "/song.praxel";
	const std::string outside = home.home () + "/my-music";
	const std::string pwned = home.home () + "/PWNED";
	ASSERT_EQ (g_mkdir_with_parents (outside.c_str (), 0755), 0);
	ASSERT_TRUE (write_stereo_tone (outside + "/victim.wav", 1.0, 220, 0.3, 0.3));
	ASSERT_TRUE (write_midi_notes (outside + "/song.mid", 4));

	Steps const making = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (import_files (u, "media", { "tone.wav" }));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "song" }, making));

	std::vector<std::string> own;
	ASSERT_TRUE (craft (state, outside, pwned, own));
	ASSERT_FALSE (own.empty ());
	/* the session's own sound files, as they lie in its folder */
	std::vector<std::string> own_files;
	for (std::string const& f : files_in (folder + "/interchange", ".wav")) {
		own_files.push_back (f);
	}
	ASSERT_FALSE (own_files.empty ());

	const std::string export_dir = folder + "/export";
	const std::string question = "Run Lua Scripts";
	Steps const opening = [&] (User& u) {
		/* the script is asked about; it does not run */
		ASSERT_TRUE (u.wait_for_window (question, 60000));
		ASSERT_TRUE (u.click (Look::text ("Don't Run").in (question)));
		ASSERT_TRUE (u.wait_for_window_gone (question));
		ASSERT_TRUE (title_starts_with (u, "song"));
		/* read, but its gigabyte never made */
		EXPECT_LT (peak_kib (), 1024 * 1024) << "the program grew to " << peak_kib () << " KiB";

		ASSERT_TRUE (u.menu ({ "Session", "Export", "Export to Audio File(s)..." }));
		ASSERT_TRUE (u.wait_for (Look::text ("Analyze Exported Audio").in ("Export")));
		u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/sent-session-export.png");
		ASSERT_TRUE (u.click (Look::text ("Export").is<Gtk::Button> ().in ("Export")));
		ASSERT_TRUE (u.wait_until ("the exported file", [&] { return !wav_files_in (export_dir).empty (); }, 60000));
		ASSERT_TRUE (u.wait_until ("the export dialog closed", [&] { return !u.shows (Look::text ("Analyze Exported Audio")); }, 60000));
		EXPECT_FALSE (exists (pwned)) << "the session's command ran";

		/* Ctrl+Q; a question about unsaved changes is answered "Just quit" */
		ASSERT_TRUE (u.key ("<Control>q"));
		ASSERT_TRUE (u.wait_until ("the program ending or asking", [&] { return !u.program_running () || u.window_shown ("Unsaved Session"); }, 30000));
		if (u.program_running () && u.window_shown ("Unsaved Session")) {
			ASSERT_TRUE (u.click (Look::text ("Just quit").in ("Unsaved Session")));
		}
		ASSERT_TRUE (u.wait_for_exit (30000));
	};
	ASSERT_TRUE (run_program (home, { folder }, opening));

	EXPECT_FALSE (exists (pwned)) << "the session's command ran";
	EXPECT_TRUE (exists (outside + "/victim.wav")) << "a file of the user's outside the session was removed";
	EXPECT_TRUE (exists (outside + "/song.mid")) << "a file of the user's outside the session was removed";
	for (std::string const& f : own_files) {
		EXPECT_TRUE (exists (f)) << "the session's own " << f << " was removed";
	}
	EXPECT_FALSE (wav_files_in (export_dir).empty ());
}
