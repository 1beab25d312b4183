/* The sound-file browser: a folder of 10,000 sound files opened in its
 * chooser until the list shows them all, all of them selected as Ctrl+A in
 * the list does, and the chosen paths read back in name order; the same in
 * the import window, whose choices follow the selection (every file looked
 * at); a search for two tags over 10,000 tagged files filling the found
 * list; apart, the browser's own share (the paths of 10,000 chosen files
 * checked and sorted by name). The program object with a session on the
 * dummy backend. Aims: 500 ms and 100 ms. Needs an X display (xvfb-run). */

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include <benchmark/benchmark.h>

#include <glib/gstdio.h>
#include <glibmm/miscutils.h>
#include <gtkmm/main.h>

#include "velmor/media/audio_library.h"
#include "velmor/session/session.h"

#include <gtkmm/treeview.h>

#include "app/ui/velmor_ui.h"
#include "import/sound_file_browser.h"
#include "import/sound_file_omega.h"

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

/* Opens the folder and waits until the list shows every file; then selects
 * them all as Ctrl+A does and lets the window follow the selection. */
void
list_and_select_all (SoundFileBrowser& b)
{
	b.chooser.set_current_folder (folder ());
	Gtk::TreeView* v = nullptr;
	while (!(v = b.file_list_view ()) || !v->get_model () || v->get_model ()->children ().size () < (size_t) n_files) {
		Gtk::Main::iteration (true);
	}
	b.select_all_files ();
	test_support::drain_events ();
}

template <typename Browser>
void
bench_listing (benchmark::State& state, std::function<Browser* ()> make)
{
	if (!setup ()) {
		state.SkipWithError ("no X display or no program (run under xvfb-run)");
		return;
	}
	size_t listed = 0;
	for (auto _ : state) {
		state.PauseTiming ();
		std::unique_ptr<Browser> b (make ());
		b->show_all ();
		test_support::drain_events ();
		state.ResumeTiming ();
		list_and_select_all (*b);
		listed = b->get_paths ().size ();
		state.PauseTiming ();
		b->hide ();
		b.reset ();
		test_support::drain_events ();
		state.ResumeTiming ();
	}
	state.counters["files"] = (double) listed;
}

} // namespace

static void
BM_BrowserListsAFolderOf10000Files (benchmark::State& state)
{
	bench_listing<NameSortedBrowser> (state, [] () { return new NameSortedBrowser (session); });
}
BENCHMARK (BM_BrowserListsAFolderOf10000Files)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime ();

static void
BM_ImportWindowListsAndChoosesAFolderOf10000Files (benchmark::State& state)
{
	bench_listing<SoundFileOmega> (state, [] () { return new SoundFileOmega ("bench import", session, 0, 0, false, Editing::ImportAsTrack); });
}
BENCHMARK (BM_ImportWindowListsAndChoosesAFolderOf10000Files)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime ();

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
	test_support::drain_events ();
	list_and_select_all (b);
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
