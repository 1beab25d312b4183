/* The sound-file browser: listing a folder of 10,000 sound files in its
 * chooser and reading the chosen paths back in name order (what the import
 * window does with every selection), and a search for two tags over 10,000
 * tagged files filling the found list; apart, the browser's own share of the
 * listing (the paths of 10,000 chosen files checked and sorted by name). The program object with a session on
 * the dummy backend. Aims: 500 ms and 100 ms. Needs an X display (xvfb-run). */

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <benchmark/benchmark.h>

#include <glib/gstdio.h>
#include <glibmm/miscutils.h>
#include <gtkmm/main.h>

#include "velmor/media/audio_library.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "import/sound_file_browser.h"

#include "program_fixture.h"
#include "test_support.h"

namespace {

VELMOR_UI* app = nullptr;
VELMOR::Session* session = nullptr;
std::string home;
int const n_files = 10000;

/* a WAV header of no frames: what the chooser lists costs it the same as a long file */
void
write_empty_wav (std::string const& path)
{
	static unsigned char const header[44] = { 'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
		                                      0x80, 0xbb, 0, 0, 0, 0x77, 1, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0 };
	FILE* f = fopen (path.c_str (), "wb");
	if (f) {
		fwrite (header, 1, sizeof header, f);
		fclose (f);
	}
}

std::string
folder ()
{
	return Glib::build_filename (home, "many");
}

bool
setup ()
{
	if (app) {
		return true;
	}
	if (!getenv ("DISPLAY")) {
		return false;
	}
	if (!program_fixture::start_with_session ("praxel-bench-browser", "praxel-bench-browser", home, app, session)) {
		return false;
	}
	g_mkdir_with_parents (folder ().c_str (), 0755);
	char name[64];
	for (int i = 0; i < n_files; ++i) {
		snprintf (name, sizeof name, "take %d.wav", i);
		write_empty_wav (Glib::build_filename (folder (), name));
		std::vector<std::string> tags = { i % 2 ? "kick" : "snare", i % 3 ? "dry" : "wet", "drums" };
		VELMOR::Library->set_tags ("//" + Glib::build_filename (folder (), name), tags);
	}
	return true;
}


/* a browser that sorts by name, as the import window does by default */
class NameSortedBrowser : public SoundFileBrowser
{
public:
	explicit NameSortedBrowser (VELMOR::Session* s) : SoundFileBrowser ("bench", s, false) {}
	int sort_order () const override { return 1; }
};

} // namespace

static void
BM_BrowserListsAFolderOf10000Files (benchmark::State& state)
{
	if (!setup ()) {
		state.SkipWithError ("no X display or no program (run under xvfb-run)");
		return;
	}
	size_t listed = 0;
	for (auto _ : state) {
		state.PauseTiming ();
		std::unique_ptr<NameSortedBrowser> b (new NameSortedBrowser (session));
		b->show_all ();
		test_support::drain_events ();
		state.ResumeTiming ();
		b->chooser.set_current_folder (folder ());
		/* listed: every file can be selected */
		/* once the chooser is idle again, everything it listed can be selected */
		do {
			Gtk::Main::iteration (true);
			test_support::drain_events ();
			b->chooser.select_all ();
		} while (b->chooser.get_filenames ().size () < (size_t) n_files);
		listed = b->get_paths ().size ();
		state.PauseTiming ();
		b->hide ();
		b.reset ();
		test_support::drain_events ();
		state.ResumeTiming ();
	}
	state.counters["files"] = (double) listed;
}
BENCHMARK (BM_BrowserListsAFolderOf10000Files)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime ();

/* the browser's own share: the paths of 10,000 chosen files, checked and
 * sorted by name (the toolkit's chooser has listed them already) */
static void
BM_PathsOf10000ChosenFiles (benchmark::State& state)
{
	if (!setup ()) {
		state.SkipWithError ("no X display or no program (run under xvfb-run)");
		return;
	}
	NameSortedBrowser b (session);
	b.show_all ();
	b.chooser.set_current_folder (folder ());
	do {
		Gtk::Main::iteration (true);
		test_support::drain_events ();
		b.chooser.select_all ();
	} while (b.chooser.get_filenames ().size () < (size_t) n_files);
	size_t listed = 0;
	for (auto _ : state) {
		listed = b.get_paths ().size ();
	}
	state.counters["files"] = (double) listed;
}
BENCHMARK (BM_PathsOf10000ChosenFiles)->Unit (benchmark::kMillisecond)->Iterations (5)->UseRealTime ();

static void
BM_TagSearchOver10000TaggedFiles (benchmark::State& state)
{
	if (!setup ()) {
		state.SkipWithError ("no X display or no program (run under xvfb-run)");
		return;
	}
	SoundFileBrowser b ("bench tags", session, false);
	b.found_entry.set_text ("kick, dry");
	size_t found = 0;
	for (auto _ : state) {
		b.found_search_clicked ();
		found = b.found_list->children ().size ();
	}
	state.counters["found"] = (double) found;
}
BENCHMARK (BM_TagSearchOver10000TaggedFiles)->Unit (benchmark::kMillisecond)->UseRealTime ();

BENCHMARK_MAIN ();
