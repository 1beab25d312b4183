/* The content library downloader against a web server on this machine:
 * entries whose folder or address could lead elsewhere are left out, a
 * library is downloaded, unpacked into the clip library folder and put on
 * the sample path; archives whose members climb out are refused; two
 * downloads ending together both install; closing the dialog in the middle
 * of a download stops it; Window > "Library Downloader" of the menu bar
 * opens it, and a click on a row's install cell installs that row. */

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <gtkmm/accellabel.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>

#include "zelt/file_utils.h"
#include "zedor2ezu/actions.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/util/filesystem_paths.h"
#include "velmor/util/library_fetcher.h"

#include "dialogs/library_download_dialog.h"

#include "../common/slow_web_server.h"
#include "../common/test_support.h"
#include "import_test_files.h"

using namespace import_test;
using namespace VELMOR;

namespace {

/* 64 bytes every 0.2 s under "/slow/" */
std::string const server_script = test_web::slow_server_script (64, 0.2);

/* a tar archive of `members` (name -> text), written by Python's tarfile so
 * that names may be anything */
bool
write_tar (std::string const& path, std::vector<std::pair<std::string, std::string>> const& members)
{
	std::string py = "import tarfile, io\nt = tarfile.open('" + path + "', 'w')\n";
	for (auto const& m : members) {
		py += "d = b'" + m.second + "'\ni = tarfile.TarInfo('" + m.first + "')\ni.size = len(d)\nt.addfile(i, io.BytesIO(d))\n";
	}
	py += "t.close()\n";
	std::string const script = path + ".py";
	Glib::file_set_contents (script, py);
	return system (("python3 '" + script + "'").c_str ()) == 0;
}

class LibraryDownloads : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (start ());
		root = Glib::build_filename (dir (), "web");
		g_mkdir_with_parents (root.c_str (), 0755);
		std::string const script = Glib::build_filename (dir (), "server.py");
		std::string const port_file = Glib::build_filename (dir (), "server.port");
		Glib::file_set_contents (script, server_script);
		pid = test_web::start_server (script, root, port_file);
		ASSERT_GT (pid, 0);
		ASSERT_TRUE (wait_for ([&] { return Glib::file_test (port_file, Glib::FILE_TEST_EXISTS); }, 20000)) << "the web server did not start";
		base = "http://127.0.0.1:" + Glib::file_get_contents (port_file);
	}
	static void TearDownTestSuite () { test_web::stop_server (pid); }

	void SetUp () override
	{
		clips = clip_library_dir (true);
		Config->set_sample_lib_path ("");
	}

	void index (std::string const& entries)
	{
		Glib::file_set_contents (Glib::build_filename (root, "index.xml"), "<Libraries>" + entries + "</Libraries>");
		LibraryFetcher::set_configured_index_url (base + "/index.xml");
	}

	/* an index entry; its checksum is that of the archive served at `url`
	 * (a made-up one while there is none), unless one is given */
	static std::string entry (std::string const& name, std::string const& url, std::string const& top, std::string const& text = "about it",
	                          std::string sha256 = std::string ())
	{
		if (sha256.empty ()) {
			std::string served = url.compare (0, base.size (), base) == 0 ? url.substr (base.size ()) : std::string ();
			if (served.compare (0, 6, "/slow/") == 0) {
				served = served.substr (5);
			}
			sha256 = served.empty () ? std::string () : LibraryFetcher::sha256_of_file (root + served);
			if (sha256.empty ()) {
				sha256 = std::string (64, 'a');
			}
		}
		std::string const sum = sha256 == "none" ? std::string () : " sha256=\"" + sha256 + "\"";
		return "<Library name=\"" + name + "\" author=\"me\" license=\"CC0\" size=\"1 kB\" url=\"" + url + "\" toplevel=\"" + top + "\"" + sum + ">" + text + "</Library>";
	}

	std::vector<std::string> names (LibraryDownloadDialog& d)
	{
		std::vector<std::string> out;
		for (auto const& r : d.model ()->children ()) {
			out.push_back (r[d.columns ().name]);
		}
		return out;
	}

	std::string label_of (LibraryDownloadDialog& d, std::string const& name)
	{
		for (auto const& r : d.model ()->children ()) {
			if (std::string (r[d.columns ().name]) == name) {
				return r[d.columns ().action_label];
			}
		}
		return "(no row)";
	}

	std::string url_of (LibraryDownloadDialog& d, std::string const& name)
	{
		for (auto const& r : d.model ()->children ()) {
			if (std::string (r[d.columns ().name]) == name) {
				return r[d.columns ().url];
			}
		}
		return std::string ();
	}

	static std::string root;
	static std::string base;
	static pid_t pid;
	std::string clips;
};

std::string LibraryDownloads::root;
std::string LibraryDownloads::base;
pid_t LibraryDownloads::pid = -1;

TEST_F (LibraryDownloads, EntriesThatCouldLeadElsewhereAreLeftOut)
{
	index (entry ("Good", base + "/good.tar", "Good") + entry ("Climbs", base + "/c.tar", "../x") + entry ("Nested", base + "/n.tar", "a/b") +
	       entry ("Hidden", base + "/h.tar", ".x") + entry ("Plain far", "http://example.com/f.tar", "Far") + entry ("Other scheme", "ftp://127.0.0.1/f.tar", "Ftp") +
	       entry ("Escaped", base + "/e.tar", "E", "drums &amp; &lt;b&gt;loops&lt;/b&gt;") + entry ("Unchecked", base + "/u.tar", "U", "x", "none") +
	       entry ("Short sum", base + "/s.tar", "S", "x", "abc123"));
	LibraryDownloadDialog d;
	d.refill ();
	EXPECT_EQ (names (d), (std::vector<std::string> { "Good", "Escaped" }));
	/* the description as text, escaped */
	d.view ().get_selection ()->select (--d.model ()->children ().end ());
	EXPECT_EQ (d.description ().get_buffer ()->get_text (), "drums &amp; &lt;b&gt;loops&lt;/b&gt;");
}

TEST_F (LibraryDownloads, ALibraryIsUnpackedIntoTheClipFolderAndPutOnThePath)
{
	ASSERT_TRUE (write_tar (Glib::build_filename (root, "kit.tar"), { { "Kit/kick.txt", "k" }, { "Kit/snare.txt", "s" } }));
	index (entry ("Kit", base + "/kit.tar", "Kit"));
	Config->set_sample_lib_path ("/somewhere/Kit2");
	LibraryDownloadDialog d;
	d.refill ();
	ASSERT_EQ (label_of (d, "Kit"), "Install");
	d.install_clicked (url_of (d, "Kit"));
	EXPECT_TRUE (wait_for ([&] { return label_of (d, "Kit") == "Installed"; }, 20000)) << label_of (d, "Kit");
	std::string const folder = Glib::build_filename (clips, "Kit");
	EXPECT_TRUE (Glib::file_test (Glib::build_filename (folder, "kick.txt"), Glib::FILE_TEST_IS_REGULAR));
	EXPECT_EQ (Config->get_sample_lib_path (), folder + ":/somewhere/Kit2") << "a longer path that holds the name is another entry";
	EXPECT_FALSE (Glib::file_test (Glib::build_filename (clips, "kit.tar"), Glib::FILE_TEST_EXISTS)) << "the archive stays";
	EXPECT_TRUE (wait_for ([&] { return d.busy () == 0; }));
	/* installed rows ignore clicks */
	d.install_clicked (url_of (d, "Kit"));
	EXPECT_EQ (d.busy (), 0u);
}

/* The archive is checked against the index's SHA-256 before anything of it
 * is unpacked: one whose bytes differ (changed on the way, or on the server)
 * is deleted, nothing of it lands in the clip library, the path is left
 * alone and the row says "Error" until the index is read again. The check
 * takes the checksum in either case of hex digits. */
TEST_F (LibraryDownloads, AnArchiveThatDoesNotMatchItsChecksumIsDeletedAndNotInstalled)
{
	ASSERT_TRUE (write_tar (Glib::build_filename (root, "swapped.tar"), { { "Swapped/kick.txt", "k" } }));
	ASSERT_TRUE (write_tar (Glib::build_filename (root, "upper.tar"), { { "Upper/kick.txt", "k" } }));
	std::string const good = LibraryFetcher::sha256_of_file (Glib::build_filename (root, "swapped.tar"));
	ASSERT_EQ (good.size (), 64u);
	std::string upper = LibraryFetcher::sha256_of_file (Glib::build_filename (root, "upper.tar"));
	std::transform (upper.begin (), upper.end (), upper.begin (), ::toupper);
	/* the index was made for other bytes than those served */
	index (entry ("Swapped", base + "/swapped.tar", "Swapped") + entry ("Upper", base + "/upper.tar", "Upper", "x", upper));
	ASSERT_TRUE (write_tar (Glib::build_filename (root, "swapped.tar"), { { "Swapped/kick.txt", "evil" } }));
	ASSERT_NE (LibraryFetcher::sha256_of_file (Glib::build_filename (root, "swapped.tar")), good);
	Config->set_sample_lib_path ("/before");
	LibraryDownloadDialog d;
	d.refill ();
	d.install_clicked (url_of (d, "Swapped"));
	d.install_clicked (url_of (d, "Upper"));
	EXPECT_TRUE (wait_for ([&] { return d.busy () == 0; }, 20000));
	EXPECT_EQ (label_of (d, "Swapped"), "Error");
	EXPECT_FALSE (Glib::file_test (Glib::build_filename (clips, "Swapped"), Glib::FILE_TEST_EXISTS));
	EXPECT_FALSE (Glib::file_test (Glib::build_filename (clips, "swapped.tar"), Glib::FILE_TEST_EXISTS)) << "the archive stays";
	EXPECT_EQ (label_of (d, "Upper"), "Installed");
	EXPECT_EQ (Config->get_sample_lib_path (), Glib::build_filename (clips, "Upper") + ":/before");
	/* an "Error" row takes no clicks */
	d.install_clicked (url_of (d, "Swapped"));
	EXPECT_EQ (d.busy (), 0u);
	EXPECT_EQ (label_of (d, "Swapped"), "Error");
}

TEST_F (LibraryDownloads, TheSamplePathTakesEachFolderOnce)
{
	struct Case {
		char const* before;
		char const* folder;
		char const* after;
		bool added;
	};
	for (Case const& c : std::vector<Case> { { "", "/x/lib", "/x/lib", true },
	                                        { "/x/lib2", "/x/lib", "/x/lib:/x/lib2", true },
	                                        { "/a:/x/lib", "/x/lib", "/a:/x/lib", false },
	                                        { "/x/lib", "/x/lib", "/x/lib", false } }) {
		SCOPED_TRACE (c.before);
		Config->set_sample_lib_path (c.before);
		EXPECT_EQ (LibraryDownloadDialog::add_to_sample_path (c.folder), c.added);
		EXPECT_EQ (Config->get_sample_lib_path (), c.after);
	}
}

TEST_F (LibraryDownloads, ArchivesThatClimbOutAreRefusedAndTwoDownloadsBothInstall)
{
	ASSERT_TRUE (write_tar (Glib::build_filename (root, "up.tar"), { { "Up/ok.txt", "o" }, { "../../outside.txt", "x" } }));
	ASSERT_TRUE (write_tar (Glib::build_filename (root, "abs.tar"), { { "Abs/ok.txt", "o" }, { dir () + "/absolute.txt", "x" } }));
	ASSERT_TRUE (write_tar (Glib::build_filename (root, "one.tar"), { { "One/a.txt", "1" } }));
	ASSERT_TRUE (write_tar (Glib::build_filename (root, "two.tar"), { { "Two/b.txt", "2" } }));
	index (entry ("Up", base + "/up.tar", "Up") + entry ("Abs", base + "/abs.tar", "Abs") + entry ("One", base + "/one.tar", "One") +
	       entry ("Two", base + "/two.tar", "Two"));
	LibraryDownloadDialog d;
	d.refill ();
	for (char const* n : { "Up", "Abs", "One", "Two" }) {
		d.install_clicked (url_of (d, n));
	}
	EXPECT_TRUE (wait_for ([&] { return d.busy () == 0; }, 30000));
	EXPECT_EQ (label_of (d, "Up"), "Install");
	EXPECT_EQ (label_of (d, "Abs"), "Install");
	EXPECT_EQ (label_of (d, "One"), "Installed");
	EXPECT_EQ (label_of (d, "Two"), "Installed");
	EXPECT_FALSE (Glib::file_test (Glib::build_filename (Glib::path_get_dirname (Glib::path_get_dirname (clips)), "outside.txt"), Glib::FILE_TEST_EXISTS));
	EXPECT_FALSE (Glib::file_test (dir () + "/absolute.txt", Glib::FILE_TEST_EXISTS));
	EXPECT_EQ (Config->get_sample_lib_path ().find (Glib::build_filename (clips, "Up")), std::string::npos);
}

TEST_F (LibraryDownloads, ClosingInTheMiddleOfADownloadStopsIt)
{
	std::string big (64 * 1024, 'x');
	ASSERT_TRUE (write_tar (Glib::build_filename (root, "slow.tar"), { { "Slow/a.txt", big.substr (0, 8000) } }));
	index (entry ("Slow", base + "/slow/slow.tar", "Slow"));
	{
		LibraryDownloadDialog d;
		d.refill ();
		d.install_clicked (url_of (d, "Slow"));
		EXPECT_EQ (label_of (d, "Slow"), "Cancel");
		EXPECT_EQ (d.busy (), 1u);
		/* polled while it runs: part of it is in */
		EXPECT_TRUE (wait_for ([&] {
			for (auto const& r : d.model ()->children ()) {
				if (r[d.columns ().percent] > 0) {
					return true;
				}
			}
			return false;
		}, 10000));
	}
	/* the download stops with the dialog: its part goes, nothing polls the dialog that went */
	EXPECT_TRUE (wait_for ([&] { return !Glib::file_test (Glib::build_filename (clips, "slow.tar"), Glib::FILE_TEST_EXISTS); }, 10000));
	EXPECT_FALSE (Glib::file_test (Glib::build_filename (clips, "Slow"), Glib::FILE_TEST_EXISTS));

	/* Cancel: back to Install at the next poll */
	LibraryDownloadDialog d;
	d.refill ();
	d.install_clicked (url_of (d, "Slow"));
	d.install_clicked (url_of (d, "Slow"));
	EXPECT_TRUE (wait_for ([&] { return label_of (d, "Slow") == "Install"; }, 10000));
	EXPECT_EQ (d.busy (), 0u);
}

/* the item of `menu` (or its submenus) labelled `label` */
Gtk::MenuItem*
menu_item (Gtk::Menu* menu, std::string const& label)
{
	for (Gtk::Widget* w : menu->get_children ()) {
		Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (w);
		if (!mi) {
			continue;
		}
		if (Gtk::Label* l = dynamic_cast<Gtk::Label*> (mi->get_child ())) {
			if (l->get_text () == label) {
				return mi;
			}
		}
		if (mi->get_submenu ()) {
			if (Gtk::MenuItem* in = menu_item (mi->get_submenu (), label)) {
				return in;
			}
		}
	}
	return nullptr;
}

/* a press and release of the first button at (x, y) of the list's rows, as
 * the X server delivers them */
void
click_rows (Gtk::TreeView& v, int x, int y)
{
	for (GdkEventType t : { GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE }) {
		GdkEvent e = {};
		e.button.type = t;
		e.button.window = v.get_bin_window ()->gobj ();
		e.button.send_event = TRUE;
		e.button.time = GDK_CURRENT_TIME;
		e.button.button = 1;
		e.button.x = x;
		e.button.y = y;
		gtk_main_do_event (&e);
	}
}

/* The menu bar's Window > "Library Downloader" opens the dialog, which reads
 * the index as it is shown. In the list, a click on a row's install cell
 * downloads and installs that row and no other; clicks on the row's other
 * cells, and on the cell of a row that is installed, do nothing. */
TEST_F (LibraryDownloads, TheWindowMenuOpensItAndAClickOnTheInstallCellInstallsThatRow)
{
	ASSERT_TRUE (write_tar (Glib::build_filename (root, "menu.tar"), { { "Menu/a.txt", "a" } }));
	ASSERT_TRUE (write_tar (Glib::build_filename (root, "other.tar"), { { "Other/b.txt", "b" } }));
	index (entry ("Menu Kit", base + "/menu.tar", "Menu") + entry ("Other Kit", base + "/other.tar", "Other"));

	Gtk::MenuItem* top = dynamic_cast<Gtk::MenuItem*> (ActionManager::get_widget ("/ui/Main/WindowMenu"));
	ASSERT_TRUE (top && top->get_submenu ());
	Gtk::MenuItem* item = menu_item (top->get_submenu (), "Library Downloader");
	ASSERT_TRUE (item) << "no Window > Library Downloader";
	ASSERT_TRUE (item->is_sensitive ());
	item->activate ();
	auto dialog = [] { return test_support::find_toplevel<LibraryDownloadDialog> ([] (LibraryDownloadDialog* d) { return d->get_mapped (); }); };
	ASSERT_TRUE (wait_for ([&] { return dialog () != nullptr; }));
	LibraryDownloadDialog& d = *dialog ();
	EXPECT_EQ (d.get_title (), "Loop Download Manager");
	ASSERT_EQ (names (d), (std::vector<std::string> { "Menu Kit", "Other Kit" })) << "the index is read when the dialog is shown";
	ASSERT_TRUE (wait_for ([&] { return d.view ().get_bin_window () && d.view ().get_mapped (); }));

	std::vector<Gtk::TreeViewColumn*> const cols = d.view ().get_columns ();
	ASSERT_EQ (cols.size (), 6u);
	Gtk::TreeViewColumn& name_col = *cols[0];
	Gtk::TreeViewColumn& install_col = *cols[4];
	auto centre_of = [&] (int row, Gtk::TreeViewColumn& c) {
		Gdk::Rectangle cell;
		Gtk::TreeModel::Path path;
		path.push_back (row);
		d.view ().get_cell_area (path, c, cell);
		return std::make_pair (cell.get_x () + cell.get_width () / 2, cell.get_y () + cell.get_height () / 2);
	};

	/* the name cell of the first row: nothing starts */
	auto p = centre_of (0, name_col);
	click_rows (d.view (), p.first, p.second);
	test_support::run_main_loop (100);
	EXPECT_EQ (d.busy (), 0u);
	EXPECT_EQ (label_of (d, "Menu Kit"), "Install");

	/* its install cell: this row installs, the other stays */
	p = centre_of (0, install_col);
	click_rows (d.view (), p.first, p.second);
	EXPECT_NE (label_of (d, "Menu Kit"), "Install");
	EXPECT_TRUE (wait_for ([&] { return label_of (d, "Menu Kit") == "Installed"; }, 20000)) << label_of (d, "Menu Kit");
	EXPECT_TRUE (wait_for ([&] { return d.busy () == 0; }));
	EXPECT_TRUE (Glib::file_test (Glib::build_filename (clips, "Menu", "a.txt"), Glib::FILE_TEST_IS_REGULAR));
	EXPECT_EQ (label_of (d, "Other Kit"), "Install");
	EXPECT_FALSE (Glib::file_test (Glib::build_filename (clips, "Other"), Glib::FILE_TEST_EXISTS));

	/* the installed row's cell takes no clicks */
	click_rows (d.view (), p.first, p.second);
	EXPECT_EQ (d.busy (), 0u);
	EXPECT_EQ (label_of (d, "Menu Kit"), "Installed");

	d.hide ();
	ASSERT_TRUE (wait_for ([&] { return !d.get_mapped (); }));
}

TEST_F (LibraryDownloads, AFailedIndexIsToldOnce)
{
	LibraryFetcher::set_configured_index_url (base + "/missing.xml");
	LibraryDownloadDialog d;
	int told = 0;
	d.message_runner = [&] (std::string const&) { ++told; };
	d.refill ();
	EXPECT_EQ (told, 1);
	EXPECT_TRUE (d.model ()->children ().empty ());
	LibraryFetcher::set_configured_index_url ("http://example.com/index.xml");
	d.refill ();
	EXPECT_EQ (told, 2) << "plain http to another host is not fetched";
}

} // namespace
