/* The clip picker's folders (the program with a session on the dummy
 * backend): a folder's tree lists its sub-folders before its clips, each
 * in natural order, reads a sub-folder when it is opened and again after
 * it was closed, refuses to open an empty one, and offers ".." below the
 * dropdown's folders; the dropdown holds the folders found and "Edit...",
 * "Other..." and "Download...", and shows the folder listed again once
 * they are done; folders are kept in the engine's sample library path
 * (once each, never one that the list's ':' would split); a folder of
 * thousands of clips is listed while the GUI goes on;
 * the rows take the theme's text colours, a heard clip its heard colour;
 * a region given to the picker becomes a file of the clip library, shown
 * there, as a clip written into the library elsewhere is. */

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <glib/gstdio.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtkmm/window.h>

#include <gtest/gtest.h>

#include "velmor/config/rc_configuration.h"
#include "velmor/media/clip_library.h"
#include "velmor/media/region.h"
#include "velmor/session/directory_names.h"
#include "velmor/session/session.h"
#include "velmor/util/filesystem_paths.h"

#include "widgets/dialogs.h"

#include "app/ui/velmor_ui.h"
#include "config/ui_config.h"
#include "pages/cues/trigger_clip_picker.h"

#include "../common/program_fixture.h"
#include "../common/test_support.h"
#include "../common/wav_bytes.h"

namespace {

std::string tmpdir;
VELMOR_UI* app = nullptr;
VELMOR::Session* session = nullptr;

/* a mono float WAV of n samples of a sine */
std::string
wav (std::string const& path, size_t n)
{
	std::vector<float> samples (n);
	for (size_t i = 0; i < n; ++i) {
		samples[i] = 0.25f * (float) std::sin (i * 0.05);
	}
	test_support::write_file (path, test_support::float_wav_bytes (samples));
	return path;
}

void
mkdir_p (std::string const& d)
{
	ASSERT_EQ (0, g_mkdir_with_parents (d.c_str (), 0755)) << d;
}

/* runs `answer` on the first shown window of type W while `run` runs */
template <typename W>
bool
answering (std::function<void (W&)> answer, std::function<void ()> run)
{
	bool seen = false;
	sigc::connection c = Glib::signal_timeout ().connect ([&] () {
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			W* d = dynamic_cast<W*> (w);
			if (d && d->get_mapped ()) {
				answer (*d);
				seen = true;
				return false;
			}
		}
		return true;
	}, 50);
	run ();
	c.disconnect ();
	return seen;
}

class ClipPicker : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (program_fixture::start_with_session ("praxel-clip-picker", "praxel-clip-picker-test", tmpdir, app, session));
	}
	static void TearDownTestSuite ()
	{
		program_fixture::unload_and_remove_home (app, tmpdir);
	}

	void SetUp () override
	{
		VELMOR::Config->set_sample_lib_path ("");
		picker.reset (new TriggerClipPicker);
		picker->set_session (session);
		window.reset (new Gtk::Window);
		window->set_default_size (300, 500);
		window->add (*picker);
		window->show_all ();
		program_fixture::iterate_for (20);
	}
	void TearDown () override
	{
		window.reset ();
		picker.reset ();
		VELMOR::Config->set_sample_lib_path ("");
	}

	/* the picker's listings done (folders are read in a worker thread) */
	bool listed () { return program_fixture::wait_for ([this] { return !picker->listing (); }, 10000); }

	/* the row of a name among the children of `rows` */
	Gtk::TreeModel::iterator row_named (Gtk::TreeModel::Children rows, std::string const& name)
	{
		for (Gtk::TreeModel::iterator i = rows.begin (); i != rows.end (); ++i) {
			std::string n;
			i->get_value (0, n);
			if (n == name) {
				return i;
			}
		}
		return Gtk::TreeModel::iterator ();
	}
	std::vector<std::string> names_below (Gtk::TreeModel::iterator const& it)
	{
		std::vector<std::string> v;
		for (auto const& r : it->children ()) {
			std::string n;
			r.get_value (0, n);
			v.push_back (n);
		}
		return v;
	}

	/* the dropdown's item of that label chosen */
	bool choose (std::string const& label)
	{
		for (Gtk::MenuItem& i : picker->folder_dropdown ().menu ().items ()) {
			if (i.get_label () == label) {
				i.activate ();
				return true;
			}
		}
		return false;
	}
	bool in_dropdown (std::string const& label, int times = 1)
	{
		std::vector<std::string> items = picker->folder_dropdown ().item_texts ();
		return std::count (items.begin (), items.end (), label) == times;
	}

	std::unique_ptr<TriggerClipPicker> picker;
	std::unique_ptr<Gtk::Window> window;
};

} // namespace

/* Folders first, then clips, each in natural order (hidden entries and
 * other files left out); a sub-folder is read when opened, forgotten when
 * closed and read again; an empty one does not open; ".." below a kept
 * folder goes up. */
TEST_F (ClipPicker, TreeListsFoldersBeforeClipsAndReadsSubFoldersWhenOpened)
{
	const std::string lib = tmpdir + "/tree/lib";
	for (auto d : { "b10", "b2", "empty", ".hidden" }) {
		ASSERT_NO_FATAL_FAILURE (mkdir_p (lib + "/" + d));
	}
	for (auto f : { "x.wav", "clip10.wav", "clip2.wav", "a.mid", "notes.txt", ".h.wav", "b2/in.wav" }) {
		test_support::write_file (lib + "/" + f, "x");
	}
	ASSERT_TRUE (picker->keep_folders ({ lib }));
	program_fixture::iterate_for (20);
	ASSERT_TRUE (picker->root_paths ().count (lib));
	picker->list_folder (lib);
	EXPECT_EQ (lib, picker->folder ());
	ASSERT_TRUE (listed ());
	EXPECT_EQ ((std::vector<std::string> { "b2", "b10", "empty", "a.mid", "clip2.wav", "clip10.wav", "x.wav" }), picker->listed_names ());
	EXPECT_EQ ((std::vector<std::string> { lib + "/a.mid", lib + "/clip2.wav", lib + "/clip10.wav", lib + "/x.wav" }), picker->listed_files ());
	EXPECT_EQ ("lib", picker->folder_dropdown ().get_text ());

	Gtk::TreeView& v = picker->view ();
	Glib::RefPtr<Gtk::TreeStore> m = picker->model ();
	/* b2 opened: its clip */
	Gtk::TreeModel::iterator b2 = row_named (m->children (), "b2");
	ASSERT_TRUE (b2);
	EXPECT_EQ (1u, b2->children ().size ()) << "no expander";
	v.expand_row (m->get_path (b2), false);
	ASSERT_TRUE (listed ());
	EXPECT_TRUE (v.row_expanded (m->get_path (b2)));
	EXPECT_EQ ((std::vector<std::string> { "in.wav" }), names_below (b2));
	/* closed, a clip more, opened again: read again */
	v.collapse_row (m->get_path (b2));
	test_support::write_file (lib + "/b2/more.wav", "x");
	v.expand_row (m->get_path (b2), false);
	ASSERT_TRUE (listed ());
	EXPECT_EQ ((std::vector<std::string> { "in.wav", "more.wav" }), names_below (b2));
	/* an empty folder does not open */
	Gtk::TreeModel::iterator empty = row_named (m->children (), "empty");
	ASSERT_TRUE (empty);
	v.expand_row (m->get_path (empty), false);
	ASSERT_TRUE (listed ());
	program_fixture::iterate_for (5);
	EXPECT_FALSE (v.row_expanded (m->get_path (empty)));
	EXPECT_TRUE (empty->children ().empty ());

	/* below the kept folder: ".." first, activated it goes up */
	picker->list_folder (lib + "/b2");
	ASSERT_TRUE (listed ());
	ASSERT_EQ ((std::vector<std::string> { "..", "in.wav", "more.wav" }), picker->listed_names ());
	v.row_activated (Gtk::TreeModel::Path ("0"), *v.get_column (0));
	ASSERT_TRUE (listed ());
	EXPECT_EQ (lib, picker->folder ());
	/* a folder activated is listed in its place */
	v.row_activated (m->get_path (row_named (m->children (), "b10")), *v.get_column (0));
	ASSERT_TRUE (listed ());
	EXPECT_EQ (lib + "/b10", picker->folder ());
	EXPECT_EQ ((std::vector<std::string> { ".." }), picker->listed_names ());
}

/* A listing asked for a folder that is gone (a refresh, ".." or a folder
 * row after it went) leaves the tree as it was. */
TEST_F (ClipPicker, KeepsItsRowsForAFolderGone)
{
	const std::string gone = tmpdir + "/gone";
	ASSERT_NO_FATAL_FAILURE (mkdir_p (gone + "/sub"));
	wav (gone + "/kept.wav", 480);
	picker->list_folder (gone);
	ASSERT_TRUE (listed ());
	std::vector<std::string> const rows = picker->listed_names ();
	ASSERT_EQ ((std::vector<std::string> { "..", "sub", "kept.wav" }), rows);
	ASSERT_EQ (0, system (("rm -rf '" + gone + "'").c_str ()));
	picker->list_folder (gone);
	ASSERT_TRUE (listed ());
	EXPECT_EQ (rows, picker->listed_names ()) << "refreshed after the folder went";
	picker->view ().row_activated (Gtk::TreeModel::Path ("1"), *picker->view ().get_column (0));
	ASSERT_TRUE (listed ());
	EXPECT_EQ (rows, picker->listed_names ()) << "its sub-folder activated";
	EXPECT_EQ (gone, picker->folder ());
}

/* The rows' text colours: the view's, a heard clip's the view's insensitive
 * one; a new theme recolours every row, heard ones in its heard colour;
 * turning the highlight option over gives every row the plain colour back
 * while they stay heard. */
TEST_F (ClipPicker, RowsTakeTheThemesColoursAndHeardClipsTheirs)
{
	const std::string dir = tmpdir + "/colours";
	ASSERT_NO_FATAL_FAILURE (mkdir_p (dir));
	const std::string heard = wav (dir + "/heard.wav", 48000), other = wav (dir + "/other.wav", 48000);
	picker->list_folder (dir);
	ASSERT_TRUE (listed ());
	Glib::RefPtr<Gtk::TreeStore> m = picker->model ();
	auto colour_of = [&] (std::string const& name) {
		Gdk::Color c;
		Gtk::TreeModel::iterator it = row_named (m->children (), name);
		if (it) {
			it->get_value (4, c);
		}
		return std::make_tuple (c.get_red (), c.get_green (), c.get_blue ());
	};
	auto as_tuple = [] (Gdk::Color const& c) { return std::make_tuple (c.get_red (), c.get_green (), c.get_blue ()); };
	Gtk::TreeView& v = picker->view ();
	EXPECT_EQ (colour_of ("other.wav"), as_tuple (v.get_style ()->get_text (Gtk::STATE_NORMAL)));

	/* heard: its row in the heard colour */
	ASSERT_TRUE (UIConfiguration::instance ().get_highlight_auditioned_clips ());
	Gtk::TreeModel::iterator h = row_named (m->children (), "heard.wav");
	ASSERT_TRUE (h);
	v.row_activated (m->get_path (h), *v.get_column (0));
	session->cancel_audition ();
	EXPECT_TRUE (picker->auditioned (heard));
	EXPECT_FALSE (picker->auditioned (other));
	EXPECT_EQ (colour_of ("heard.wav"), as_tuple (v.get_style ()->get_text (Gtk::STATE_INSENSITIVE)));

	/* a theme of other colours */
	Gdk::Color plain, dim;
	plain.set_rgb (0x1000, 0x8000, 0x2000);
	dim.set_rgb (0x9000, 0x3000, 0x7000);
	v.modify_text (Gtk::STATE_NORMAL, plain);
	v.modify_text (Gtk::STATE_INSENSITIVE, dim);
	program_fixture::iterate_for (5);
	UIConfiguration::instance ().ColorsChanged ();
	EXPECT_EQ (colour_of ("other.wav"), as_tuple (plain));
	EXPECT_EQ (colour_of ("heard.wav"), as_tuple (dim));

	/* the highlight turned off: every row plain, still heard */
	UIConfiguration::instance ().set_highlight_auditioned_clips (false);
	EXPECT_EQ (colour_of ("heard.wav"), as_tuple (plain));
	EXPECT_TRUE (picker->auditioned (heard));
	UIConfiguration::instance ().set_highlight_auditioned_clips (true);
	v.unset_text (Gtk::STATE_NORMAL);
	v.unset_text (Gtk::STATE_INSENSITIVE);
	UIConfiguration::instance ().ColorsChanged ();
	EXPECT_EQ (colour_of ("heard.wav"), as_tuple (v.get_style ()->get_text (Gtk::STATE_INSENSITIVE)));
}

/* The dropdown: every folder found has its item (one inside another too,
 * whose listing then shows ".."), then "Edit...", "Other..." and
 * "Download..."; choosing a folder lists it. */
TEST_F (ClipPicker, DropdownHoldsTheFoldersAndTheFolderTools)
{
	const std::string lib = tmpdir + "/drop/lib";
	ASSERT_NO_FATAL_FAILURE (mkdir_p (lib + "/inner"));
	test_support::write_file (lib + "/inner/a.wav", "x");
	ASSERT_TRUE (picker->keep_folders ({ lib + "/inner", lib, tmpdir + "/drop/missing" }));
	program_fixture::iterate_for (20);
	std::vector<std::string> items = picker->folder_dropdown ().item_texts ();
	ASSERT_GE (items.size (), 5u);
	EXPECT_EQ ((std::vector<std::string> { "Edit...", "Other...", "Download..." }), std::vector<std::string> (items.end () - 3, items.end ()));
	EXPECT_EQ (1, std::count (items.begin (), items.end (), "inner"));
	EXPECT_EQ (1, std::count (items.begin (), items.end (), "lib"));
	EXPECT_EQ (0, std::count (items.begin (), items.end (), "missing"));
	EXPECT_TRUE (picker->root_paths ().count (lib));
	EXPECT_FALSE (picker->root_paths ().count (lib + "/inner"));

	ASSERT_TRUE (choose ("inner"));
	ASSERT_TRUE (listed ());
	EXPECT_EQ (lib + "/inner", picker->folder ());
	EXPECT_EQ ((std::vector<std::string> { "..", "a.wav" }), picker->listed_names ());
}

/* A new picker lists its dropdown's first folder: a media folder of the
 * data folders, which come first, not the clip library, which comes last
 * (both exist here, each with a clip). */
TEST_F (ClipPicker, ANewPickerListsTheDropdownsFirstFolder)
{
	const std::string media = Glib::build_filename (VELMOR::user_data_directory (), VELMOR::media_dir_name);
	const std::string lib = VELMOR::clip_library_dir (false);
	const bool media_was_there = Glib::file_test (media, Glib::FILE_TEST_IS_DIR);
	ASSERT_NO_FATAL_FAILURE (mkdir_p (media));
	ASSERT_NO_FATAL_FAILURE (mkdir_p (lib));
	const std::string in_media = wav (media + "/in-media.wav", 480);
	const std::string in_lib = wav (lib + "/in-library.wav", 480);
	/* the first media folder of the data folders that exists (the user's
	 * data folder's at the latest) */
	ZELT::Searchpath data = VELMOR::velmor_data_search_path ();
	data.add_subdirectory_to_paths (VELMOR::media_dir_name);
	std::string first;
	for (std::string const& d : data) {
		if (first.empty () && Glib::file_test (d, Glib::FILE_TEST_IS_DIR)) {
			first = d;
		}
	}
	ASSERT_FALSE (first.empty ());

	std::unique_ptr<TriggerClipPicker> fresh (new TriggerClipPicker);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return !fresh->listing (); }, 10000));
	EXPECT_EQ (first, fresh->folder ());
	if (first == media) {
		EXPECT_EQ ((std::vector<std::string> { "in-media.wav" }), fresh->listed_names ()) << "a dropdown folder: no \"..\"";
	}
	EXPECT_EQ (TriggerClipPicker::folder_display_name (first), fresh->folder_dropdown ().get_text ());
	fresh.reset ();

	g_remove (in_media.c_str ());
	g_remove (in_lib.c_str ());
	if (!media_was_there) {
		g_rmdir (media.c_str ());
	}
}

/* The folder chooser's shortcut folders (the mounted volumes among them)
 * are offered in the dropdown, after the download folder and before the
 * kept folders. */
TEST_F (ClipPicker, TheChoosersShortcutFoldersAreInTheDropdown)
{
	const std::string vol = tmpdir + "/volumes/Sample Disk";
	const std::string kept = tmpdir + "/kept";
	ASSERT_NO_FATAL_FAILURE (mkdir_p (vol));
	ASSERT_NO_FATAL_FAILURE (mkdir_p (kept));
	ASSERT_TRUE (picker->keep_folders ({ kept }));
	picker->folder_chooser ().add_shortcut_folder (vol);
	/* the chooser takes a folder in when it has looked at it */
	ASSERT_TRUE (program_fixture::wait_for ([&] {
		std::vector<Glib::ustring> s = picker->folder_chooser ().list_shortcut_folders ();
		return std::find (s.begin (), s.end (), Glib::ustring (vol)) != s.end ();
	}, 5000));
	picker->refill ();
	std::vector<std::string> items = picker->folder_dropdown ().item_texts ();
	auto at = [&] (std::string const& t) { return std::find (items.begin (), items.end (), t) - items.begin (); };
	ASSERT_EQ (1, std::count (items.begin (), items.end (), "Sample Disk"));
	EXPECT_LT (at ("Sample Disk"), at ("kept")) << "before the kept folders";
	EXPECT_TRUE (picker->root_paths ().count (vol));
	ASSERT_TRUE (choose ("Sample Disk"));
	ASSERT_TRUE (listed ());
	EXPECT_EQ (vol, picker->folder ());
	picker->folder_chooser ().remove_shortcut_folder (vol);
}

/* "Other...": Add keeps the folder (once, however often) and lists it,
 * Open lists it only, Cancel does nothing; a ':' in a folder's name is
 * kept, but a folder whose path has a ':' before a '/' is listed and never
 * kept, where the list's ':' would part it in two. */
TEST_F (ClipPicker, OtherKeepsAChosenFolderOnceAndNeverOneTheListWouldPart)
{
	const std::string a = tmpdir + "/other/a", b = tmpdir + "/other/b", colon = tmpdir + "/other/x:y", parted = tmpdir + "/other/x:/y";
	for (auto const& d : { a, b, colon, parted }) {
		ASSERT_NO_FATAL_FAILURE (mkdir_p (d));
	}
	struct Case {
		std::string dir;
		int response;
		std::vector<std::string> kept;
		std::string listed;
	};
	const Case cases[] = {
		{ a, Gtk::RESPONSE_ACCEPT, { a }, a },
		{ a, Gtk::RESPONSE_ACCEPT, { a }, a },
		{ b, Gtk::RESPONSE_OK, { a }, b },
		{ parted, Gtk::RESPONSE_ACCEPT, { a }, parted },
		{ b, Gtk::RESPONSE_CANCEL, { a }, parted },
		{ colon, Gtk::RESPONSE_ACCEPT, { a, colon }, colon },
		{ b, Gtk::RESPONSE_ACCEPT, { a, colon, b }, b },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.dir + " " + std::to_string (c.response));
		const bool seen = answering<Gtk::FileChooserDialog> (
		        [&] (Gtk::FileChooserDialog& d) {
			        EXPECT_EQ ("Select clip folder", d.get_title ());
			        d.set_filename (c.dir);
			        /* (the chooser takes the name when its folder is read) */
			        program_fixture::wait_for ([&] { return d.get_filename () == c.dir; }, 3000);
			        d.response (c.response);
		        },
		        [&] () { EXPECT_TRUE (choose ("Other...")); });
		ASSERT_TRUE (seen);
		EXPECT_EQ (c.kept, TriggerClipPicker::sample_lib_folders ());
		EXPECT_EQ (c.listed, picker->folder ());
		EXPECT_EQ (TriggerClipPicker::folder_display_name (c.listed), picker->folder_dropdown ().get_text ()) << "the dropdown shows the folder listed";
	}
	/* kept folders are in the dropdown */
	EXPECT_TRUE (program_fixture::wait_for ([this] { return in_dropdown ("a") && in_dropdown ("b"); }, 3000));
}

/* "Edit..." edits the kept folders in "Edit Sample Library Path":
 * accepted, the list is the dialog's and the dropdown shows it. */
TEST_F (ClipPicker, EditPathSetsTheSampleLibraryPath)
{
	const std::string a = tmpdir + "/edit/a", b = tmpdir + "/edit/b";
	ASSERT_NO_FATAL_FAILURE (mkdir_p (a));
	ASSERT_NO_FATAL_FAILURE (mkdir_p (b));
	ASSERT_TRUE (picker->keep_folders ({ a }));
	const bool seen = answering<VelmorWidgets::PathsDialog> (
	        [&] (VelmorWidgets::PathsDialog& d) {
		        EXPECT_EQ ("Edit Sample Library Path", d.get_title ());
		        EXPECT_EQ ((std::vector<std::string> { a }), d.paths ());
		        d.add_path (b);
		        d.response (Gtk::RESPONSE_ACCEPT);
	        },
	        [&] () { EXPECT_TRUE (choose ("Edit...")); });
	ASSERT_TRUE (seen);
	EXPECT_EQ ((std::vector<std::string> { a, b }), TriggerClipPicker::sample_lib_folders ());
	ASSERT_TRUE (program_fixture::wait_for ([&] { return in_dropdown ("b"); }, 3000));
	/* given up, the dialog leaves the list, and the dropdown shows the
	 * folder listed, not "Edit..." */
	picker->list_folder (a);
	ASSERT_TRUE (listed ());
	ASSERT_TRUE (answering<VelmorWidgets::PathsDialog> ([&] (VelmorWidgets::PathsDialog& d) { d.response (Gtk::RESPONSE_CANCEL); },
	                                                    [&] () { EXPECT_TRUE (choose ("Edit...")); }));
	EXPECT_EQ ((std::vector<std::string> { a, b }), TriggerClipPicker::sample_lib_folders ());
	EXPECT_EQ ("a", picker->folder_dropdown ().get_text ());
}

/* A region given to the picker (dropped from the region list) becomes a
 * file of the clip library, listed there; a region that is not audio
 * writes nothing. */
TEST_F (ClipPicker, ARegionBecomesAFileOfTheClipLibrary)
{
	const std::string src = wav (tmpdir + "/tone.wav", 4800);
	std::shared_ptr<VELMOR::Region> r = picker->audition_region_for (src);
	ASSERT_TRUE (r);
	const std::string lib = VELMOR::clip_library_dir (false);
	size_t before = 0;
	if (Glib::file_test (lib, Glib::FILE_TEST_IS_DIR)) {
		picker->list_folder (lib);
		ASSERT_TRUE (listed ());
		before = picker->listed_files ().size ();
	}
	ASSERT_TRUE (picker->add_region_to_library (r));
	ASSERT_TRUE (listed ());
	EXPECT_EQ (lib, picker->folder ());
	ASSERT_EQ (before + 1, picker->listed_files ().size ());
	EXPECT_TRUE (picker->open_library_button ().get_visible ()) << "the library's folder button";
	EXPECT_FALSE (picker->add_region_to_library (std::shared_ptr<VELMOR::Region> ()));
}

/* A clip written into the clip library elsewhere (the editor's bounce)
 * reaches the picker: it lists the library's folder, with the new clip,
 * whatever folder it showed. */
TEST_F (ClipPicker, AClipWrittenIntoTheLibraryElsewhereIsListed)
{
	const std::string other = tmpdir + "/elsewhere";
	mkdir_p (other);
	wav (other + "/kept.wav", 480);
	picker->list_folder (other);
	program_fixture::iterate_for (10);
	ASSERT_EQ (other, picker->folder ());
	std::shared_ptr<VELMOR::Region> r = picker->audition_region_for (wav (tmpdir + "/bounced.wav", 4800));
	ASSERT_TRUE (r);
	const std::string made = VELMOR::export_to_clip_library (r);
	ASSERT_FALSE (made.empty ());
	ASSERT_TRUE (program_fixture::wait_for ([&] { return picker->folder () == Glib::path_get_dirname (made); }, 3000)) << picker->folder ();
	ASSERT_TRUE (listed ());
	std::vector<std::string> const listed = picker->listed_files ();
	EXPECT_NE (std::find (listed.begin (), listed.end (), made), listed.end ()) << made;
}

/* Folders dropped on the picker are kept (each once) and the last one is
 * listed; files dropped with them are not kept; files alone change
 * nothing. */
TEST_F (ClipPicker, DroppedFoldersAreKeptAndTheLastIsListed)
{
	const std::string a = tmpdir + "/dropped/a", b = tmpdir + "/dropped/b";
	ASSERT_NO_FATAL_FAILURE (mkdir_p (a));
	ASSERT_NO_FATAL_FAILURE (mkdir_p (b));
	const std::string file = tmpdir + "/dropped/x.wav";
	test_support::write_file (file, "x");
	struct Case {
		std::vector<std::string> dropped;
		bool taken;
		std::vector<std::string> kept;
		std::string listed;
	};
	const Case cases[] = {
		{ { file }, false, {}, "" },
		{ { a, file, b }, true, { a, b }, b },
		{ { a }, true, { a, b }, a },
	};
	const std::string before = picker->folder ();
	for (Case const& c : cases) {
		SCOPED_TRACE (c.dropped.size ());
		EXPECT_EQ (c.taken, picker->folders_dropped (c.dropped));
		EXPECT_EQ (c.kept, TriggerClipPicker::sample_lib_folders ());
		EXPECT_EQ (c.listed.empty () ? before : c.listed, picker->folder ());
	}
}

/* A folder of 20,000 clips (with a few folders and files that are no clips)
 * is listed while the GUI goes on: the call comes back before the folder is
 * listed, the main loop goes on running meanwhile, the picker says it is
 * still listing and shows what it has, and the list ends whole, folders
 * first, each part in natural order. */
TEST_F (ClipPicker, AHugeFolderIsListedWhileTheGUIGoesOn)
{
	const std::string dir = tmpdir + "/huge";
	const int n = 20000;
	for (auto d : { "z folder", "a folder", ".hidden" }) {
		ASSERT_NO_FATAL_FAILURE (mkdir_p (dir + "/" + d));
	}
	/* made out of order: the picker sorts */
	for (int i = n; i >= 1; --i) {
		test_support::write_file (dir + "/clip" + std::to_string (i) + ".wav", "");
	}
	for (auto f : { "notes.txt", ".clip0.wav", "beat.mid" }) {
		test_support::write_file (dir + "/" + f, "");
	}
	std::vector<std::string> expected { "..", "a folder", "z folder", "beat.mid" };
	for (int i = 1; i <= n; ++i) {
		expected.push_back ("clip" + std::to_string (i) + ".wav");
	}

	/* the main loop's turns while the folder is listed (how long each takes
	 * is the machine's; that there are turns between the rows is the picker's) */
	int beats_while_listing = 0;
	bool seen_rows = false;
	sigc::connection beat = Glib::signal_timeout ().connect ([&] () {
		if (picker->listing ()) {
			++beats_while_listing;
			if (!seen_rows) {
				/* (the names are read until rows show: reading 20,000 at each turn
				 * would be most of the test's time) */
				const size_t shown = picker->listed_names ().size ();
				seen_rows = shown > 1 && shown < expected.size ();
			}
		}
		return true;
	}, 5);
	picker->list_folder (dir);
	EXPECT_TRUE (picker->listing ());
	EXPECT_LT (picker->listed_names ().size (), expected.size ()) << "the call listed the whole folder before it came back";
	EXPECT_TRUE (picker->listing_label ().get_visible ()) << "it says it is still listing";
	ASSERT_TRUE (program_fixture::wait_for ([&] { return !picker->listing (); }, 60000));
	beat.disconnect ();
	EXPECT_GE (beats_while_listing, 3) << "the main loop did not go on while the folder was listed";
	EXPECT_TRUE (seen_rows) << "rows shown while listing";
	EXPECT_FALSE (picker->listing_label ().get_visible ());
	EXPECT_EQ (dir, picker->folder ());
	EXPECT_EQ (expected, picker->listed_names ());
	EXPECT_EQ ((size_t) n + 1, picker->listed_files ().size ());

	/* listed again (the refresh button) and, before that listing ends,
	 * another folder: the later one is what the tree holds */
	const std::string small = tmpdir + "/huge/a folder";
	test_support::write_file (small + "/one.wav", "");
	picker->refresh_button ().signal_clicked ();
	picker->list_folder (small);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return !picker->listing (); }, 60000));
	program_fixture::iterate_for (50);
	EXPECT_EQ (small, picker->folder ());
	EXPECT_EQ ((std::vector<std::string> { "..", "one.wav" }), picker->listed_names ());
	test_support::remove_tree (dir);
}
