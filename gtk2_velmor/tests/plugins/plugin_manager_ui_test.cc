/* The plug-in manager window over the engine's scan log: a row per plug-in
 * found, counts per standard, the search and its filters, favourite and
 * hidden marks that go to the engine. */

#include "plugin_test_util.h"

#include <unistd.h>

#include <fstream>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "event_loop/gui_loop.h"
#include "event_loop/gui_loop.h"
#include "plugins/selector/plugin_manager_ui.h"
#include "plugins/selector/plugin_scan_dialog.h"
#include "windows/velmor_message_dialog.h"

#include "velmor/config/rc_configuration.h"

#include "../common/slow_plugin_set.h"
#include "../common/test_support.h"
#include "app_hooks/gui_shell.h"

using namespace VELMOR;
using namespace PluginsTest;

namespace {

class PluginManagerUITest : public PluginFixture
{
protected:
	void SetUp () override
	{
		PluginFixture::SetUp ();
		PluginManager::instance ().refresh (true);
		_ui.reset (new PluginManagerUI);
		_ui->show ();
		drain ();
	}
	void TearDown () override
	{
		_ui.reset ();
		PluginFixture::TearDown ();
	}

	int find (std::string const& name) const
	{
		std::vector<PluginManagerUI::Row> const rows = _ui->rows ();
		for (size_t i = 0; i < rows.size (); ++i) {
			if (rows[i].name == name) {
				return (int) i;
			}
		}
		return -1;
	}

	/* a press and release of the first button in the middle of the filter
	 * button, as the pointer gives them */
	void click (std::string const& label)
	{
		VelmorWidgets::VelmorButton& b = _ui->filter_button (label);
		ASSERT_TRUE (b.get_realized ()) << label;
		double const x = b.get_width () / 2.0;
		double const y = b.get_height () / 2.0;
		test_support::send_pointer (b, GDK_BUTTON_PRESS, x, y);
		test_support::send_pointer (b, GDK_BUTTON_RELEASE, x, y);
		drain ();
	}

	std::unique_ptr<PluginManagerUI> _ui;
};

} // namespace

/* Every plug-in the engine found has its row with its standard and file; the
 * counts cover the whole log whatever the search shows. */
TEST_F (PluginManagerUITest, RowsAndCountsFollowTheScanLog)
{
	PluginManager& pm = PluginManager::instance ();
	size_t const lv2 = pm.lv2_plugin_info ().size ();
	size_t const ladspa = pm.ladspa_plugin_info ().size ();
	ASSERT_GT (lv2, 0u);
	std::map<PluginType, PluginManagerUI::PluginCount> const& counts = _ui->counts ();
	ASSERT_TRUE (counts.count (LV2));
	EXPECT_EQ ((size_t) counts.at (LV2).n_total, lv2);
	ASSERT_TRUE (counts.count (LADSPA));
	EXPECT_GE ((size_t) counts.at (LADSPA).n_total, ladspa);

	int const eq = find ("QAV EQ (Mono)");
	ASSERT_GE (eq, 0);
	PluginManagerUI::Row const r = _ui->rows ()[eq];
	EXPECT_EQ (r.type, "LV2");
	EXPECT_EQ (r.creator, pm.find_plugin (LV2, eq_uri)->creator);
	EXPECT_FALSE (r.ignored);
	EXPECT_TRUE (r.status == "OK" || r.status == "New") << r.status;

	/* the search: the name's words, any order and case; the counts stay */
	_ui->search_entry ().set_text ("mono qav eq");
	std::vector<PluginManagerUI::Row> const found = _ui->rows ();
	ASSERT_EQ (found.size (), 1u);
	EXPECT_EQ (found[0].name, "QAV EQ (Mono)");
	EXPECT_EQ ((size_t) _ui->counts ().at (LV2).n_total, lv2);
	/* the LADSPA library's file name matches through "File" */
	_ui->search_entry ().set_text ("failing_ladspa");
	ASSERT_EQ (_ui->rows ().size (), 1u);
	EXPECT_EQ (_ui->rows ()[0].path, "failing_ladspa.so");
	/* "Path" instead of "File" matches the folders too */
	_ui->search_entry ().set_text ("test-ladspa");
	EXPECT_TRUE (_ui->rows ().empty ());
	click ("Path");
	EXPECT_FALSE (_ui->filter_button ("File").get_active ()) << "File and Path are one or the other";
	EXPECT_EQ (_ui->rows ().size (), 1u);
}

/* The list starts in name order as people read it: numbers by their value
 * ("Gain 2" before "Gain 10"), letters by their code (capitals first); a
 * search keeps it. Three plug-ins of this test's own folder show it. */
TEST_F (PluginManagerUITest, NamesAreListedInNaturalOrder)
{
	std::string const ladspa_path = getenv ("LADSPA_PATH");
	std::string const lv2_path = getenv ("LV2_PATH") ? getenv ("LV2_PATH") : "";
	test_support::TempDir const tmp ("praxel-order");
	std::string const gain = std::string (PRAXEL_BUILD_DIR) + "/gtk2_velmor/tests/plugins/test-lv2/ext_gain.lv2/ext_gain.so";
	struct { char const* bundle; char const* name; } const plugins[] = { { "b", "Gain 10" }, { "c", "gain 1" }, { "a", "Gain 2" } };
	for (auto const& p : plugins) {
		std::string const dir = tmp.path + "/lv2/" + p.bundle + ".lv2";
		std::string const uri = std::string ("urn:praxel:test:order-") + p.bundle;
		ASSERT_EQ (g_mkdir_with_parents (dir.c_str (), 0755), 0);
		ASSERT_EQ (symlink (gain.c_str (), (dir + "/ext_gain.so").c_str ()), 0);
		Glib::file_set_contents (dir + "/manifest.ttl",
		        "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
		        "<" + uri + "> a lv2:Plugin ; lv2:binary <ext_gain.so> ; rdfs:seeAlso <p.ttl> .\n");
		Glib::file_set_contents (dir + "/p.ttl",
		        "@prefix doap: <http://usefulinc.com/ns/doap#> .\n@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
		        "<" + uri + "> a lv2:Plugin , lv2:AmplifierPlugin ; doap:name \"" + p.name + "\" ;\n"
		        " lv2:port [ a lv2:AudioPort , lv2:InputPort ; lv2:index 0 ; lv2:symbol \"in\" ; lv2:name \"In\" ] ,\n"
		        " [ a lv2:AudioPort , lv2:OutputPort ; lv2:index 1 ; lv2:symbol \"out\" ; lv2:name \"Out\" ] ,\n"
		        " [ a lv2:ControlPort , lv2:InputPort ; lv2:index 2 ; lv2:symbol \"gain\" ; lv2:name \"Gain\" ; lv2:default 1 ; lv2:minimum 0 ; lv2:maximum 2 ] .\n");
	}
	ASSERT_EQ (g_mkdir_with_parents ((tmp.path + "/ladspa").c_str (), 0755), 0);
	setenv ("LADSPA_PATH", (tmp.path + "/ladspa").c_str (), 1);
	setenv ("LV2_PATH", (tmp.path + "/lv2").c_str (), 1);
	PluginManager& pm = PluginManager::instance ();
	for (char const* f : { "plugin_scan_log", "plugin_cache" }) {
		g_unlink (Glib::build_filename (PluginManager::config_dir (), f).c_str ());
	}
	pm.reset ();
	pm.refresh (false);
	drain ();
	_ui->refill ();

	struct { char const* search; std::vector<std::string> names; } const cases[] = {
		{ "", { "Gain 2", "Gain 10", "gain 1" } },
		{ "gain", { "Gain 2", "Gain 10", "gain 1" } },
		{ "1", { "Gain 10", "gain 1" } },
	};
	for (auto const& c : cases) {
		_ui->search_entry ().set_text (c.search);
		std::vector<std::string> names;
		for (auto const& r : _ui->rows ()) {
			names.push_back (r.name);
		}
		EXPECT_EQ (names, c.names) << "search '" << c.search << "'";
	}

	setenv ("LADSPA_PATH", ladspa_path.c_str (), 1);
	setenv ("LV2_PATH", lv2_path.c_str (), 1);
	pm.reset ();
	pm.refresh (true);
}

/* Clicks on the filter buttons: each turns its own light over, File and Path
 * stay one or the other whichever of them is clicked, and the list is
 * filled again with the filter the lights now show. */
TEST_F (PluginManagerUITest, FilterClicksLightTheButtonsAndRefillWithTheNewFilter)
{
	struct Case {
		char const* what;
		char const* search;
		std::vector<char const*> clicks;
		bool file, path, name;
		size_t rows;
	} const cases[] = {
		{ "no click: the file name only", "test-ladspa", {}, true, false, true, 0 },
		{ "Path on: the folders match", "test-ladspa", { "Path" }, false, true, true, 1 },
		{ "File clicked while on gives Path", "test-ladspa", { "File" }, false, true, true, 1 },
		{ "Path twice: back to the file name", "test-ladspa", { "Path", "Path" }, true, false, true, 0 },
		{ "Path then File: the file name", "test-ladspa", { "Path", "File" }, true, false, true, 0 },
		{ "File twice: the file name again", "failing_ladspa", { "File", "File" }, true, false, true, 1 },
		{ "Name off: the name no longer matches", "mono qav eq", { "Name" }, true, false, false, 0 },
		{ "Name off and on: it matches again", "mono qav eq", { "Name", "Name" }, true, false, true, 1 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		/* the start: File and Name on, Path off, no search */
		_ui->search_entry ().set_text ("");
		_ui->filter_button ("File").set_active (true);
		_ui->filter_button ("Path").set_active (false);
		_ui->filter_button ("Name").set_active (true);
		_ui->search_entry ().set_text (c.search);
		for (char const* b : c.clicks) {
			click (b);
		}
		EXPECT_EQ (_ui->filter_button ("File").get_active (), c.file);
		EXPECT_EQ (_ui->filter_button ("Path").get_active (), c.path);
		EXPECT_NE (_ui->filter_button ("File").get_active (), _ui->filter_button ("Path").get_active ()) << "never both, never neither";
		EXPECT_EQ (_ui->filter_button ("Name").get_active (), c.name);
		EXPECT_EQ (_ui->rows ().size (), c.rows);
	}
}

/* Fav and Hide set the engine's status, the row follows the engine's notice, and
 * the selected row shows its scan log. */
TEST_F (PluginManagerUITest, FavouriteAndHiddenGoToTheEngine)
{
	PluginManager& pm = PluginManager::instance ();
	PluginInfoPtr info = pm.find_plugin (LV2, eq_uri);
	int const eq = find ("QAV EQ (Mono)");
	ASSERT_GE (eq, 0);
	_ui->toggle_favorite (eq);
	EXPECT_EQ (pm.get_status (info), PluginManager::Favorite);
	EXPECT_TRUE (run_until ([&] () { return _ui->rows ()[eq].favorite; }));
	_ui->toggle_hidden (eq);
	EXPECT_EQ (pm.get_status (info), PluginManager::Hidden);
	EXPECT_TRUE (run_until ([&] () { return _ui->rows ()[eq].hidden && !_ui->rows ()[eq].favorite; }));
	_ui->toggle_hidden (eq);
	EXPECT_EQ (pm.get_status (info), PluginManager::Normal);

	_ui->select_row (eq);
	EXPECT_FALSE (_ui->rescan_selected_button ().get_sensitive ()) << "LV2 bundles are read as data: nothing to scan again";
}

/* "Re-scan All" asks first: "No" leaves the ignore list as it was, "Yes"
 * forgets it and scans every plug-in again. */
TEST_F (PluginManagerUITest, RescanAllAsksFirstAndForgetsTheIgnoreListOnlyOnYes)
{
	PluginManager& pm = PluginManager::instance ();
	std::vector<std::shared_ptr<PluginScanLogEntry>> log;
	pm.scan_log (log);
	std::string failing;
	for (auto const& e : log) {
		if (e->type () == LADSPA && Glib::path_get_basename (e->path ()) == "failing_ladspa.so") {
			failing = e->path ();
		}
	}
	ASSERT_FALSE (failing.empty ());
	/* on the ignore list: its plug-in is not offered */
	pm.blacklist (LADSPA, failing);
	ASSERT_FALSE (pm.find_plugin (LADSPA, "4242"));

	struct Asked {
		std::string text, secondary, title;
	};
	auto answer = [] (int response, std::shared_ptr<Asked> asked) {
		Glib::signal_timeout ().connect ([response, asked] () {
			VelmorMessageDialog* q = test_support::find_toplevel<VelmorMessageDialog> ([] (VelmorMessageDialog* d) { return d->get_visible (); });
			if (!q) {
				return true;
			}
			asked->text = Glib::ustring (q->property_text ()).raw ();
			asked->secondary = Glib::ustring (q->property_secondary_text ()).raw ();
			asked->title = q->get_title ();
			EXPECT_TRUE (q->get_modal ());
			q->response (response);
			return false;
		}, 50);
	};
	auto press = [this] () {
		VelmorWidgets::VelmorButton& b = _ui->rescan_all_button ();
		ASSERT_TRUE (b.get_realized ());
		test_support::send_pointer (b, GDK_BUTTON_PRESS, b.get_width () / 2.0, b.get_height () / 2.0);
		test_support::send_pointer (b, GDK_BUTTON_RELEASE, b.get_width () / 2.0, b.get_height () / 2.0);
		drain ();
	};

	auto no = std::make_shared<Asked> ();
	answer (Gtk::RESPONSE_NO, no);
	press ();
	EXPECT_EQ (no->text, "Are you sure you want to rescan all plugins?");
	EXPECT_EQ (no->title, "Rescan Plugins");
	EXPECT_EQ (no->secondary, "This starts a fresh scan, dropping all cached plugin data and ignorelist. "
	                          "Depending on the number of plugins installed this can take a long time.");
	drain ();
	EXPECT_FALSE (pm.find_plugin (LADSPA, "4242")) << "no: nothing is forgotten, nothing scanned";

	auto yes = std::make_shared<Asked> ();
	answer (Gtk::RESPONSE_YES, yes);
	press ();
	EXPECT_EQ (yes->text, "Are you sure you want to rescan all plugins?");
	EXPECT_TRUE (pm.find_plugin (LADSPA, "4242")) << "yes: the ignore list forgotten and every plug-in scanned";
}

/* A scan started in the background leaves the main loop to run: the dialog
 * follows the scan (a verbose one shows itself) and goes by itself once it has
 * ended, the lists filled by then. */
TEST_F (PluginManagerUITest, BackgroundScanDialogGoesByItselfWhenTheScanEnds)
{
	PluginManager& pm = PluginManager::instance ();
	pm.reset ();
	ASSERT_TRUE (pm.lv2_plugin_info ().empty ());
	bool gone = false;
	bool seen_mapped = false;
	PluginScanDialog* psd = new PluginScanDialog (false, true, nullptr);
	psd->add_destroy_notify_callback (&gone, [] (void* d) -> void* {
		*static_cast<bool*> (d) = true;
		return nullptr;
	});
	ZELT::ScopedConnection c;
	PluginManager::PluginScanMessage.connect (c, ZELT::invalidator (*psd), [&] (std::string, std::string, bool) {
		seen_mapped |= psd->get_mapped () || psd->get_visible ();
	}, gui_loop ());
	psd->start_in_background ();
	EXPECT_TRUE (pm.scan_running ()) << "the call waited for the scan";
	ASSERT_TRUE (run_until ([&] () { return gone; }, 20000)) << "the dialog outlived its scan";
	EXPECT_TRUE (seen_mapped);
	EXPECT_FALSE (pm.scan_running ());
	EXPECT_FALSE (pm.lv2_plugin_info ().empty ());
	EXPECT_FALSE (pm.ladspa_plugin_info ().empty ());
}

/* A background scan's window hidden with every dialog (a session closing)
 * lets the scan go on, and shows again at the scan's next message; its close
 * button ends the scan, as its abort button does. */
TEST_F (PluginManagerUITest, ABackgroundScanOutlivesItsWindowClosedWithTheDialogsAndEndsAtItsCloseButton)
{
	std::string const ladspa_path = getenv ("LADSPA_PATH");
	test_support::TempDir const tmp ("praxel-scanwindow");
	test_support::SlowPluginSet const set (tmp.path, 30, 0);
	ASSERT_TRUE (set.ok ());
	setenv ("LADSPA_PATH", set.ladspa_dir ().c_str (), 1);
	PluginManager& pm = PluginManager::instance ();
	pm.reset ();
	bool gone = false;
	PluginScanDialog* psd = new PluginScanDialog (true, true, nullptr);
	psd->add_destroy_notify_callback (&gone, [] (void* d) -> void* {
		*static_cast<bool*> (d) = true;
		return nullptr;
	});
	psd->start_in_background ();
	ASSERT_TRUE (run_until ([&] () { return psd->get_mapped (); }, 10000));

	GUIShell::CloseAllDialogs ();
	EXPECT_FALSE (psd->get_mapped ());
	EXPECT_TRUE (pm.scan_running ()) << "the scan ended with the dialogs";
	/* (a dialog whose scan ended deletes itself) */
	ASSERT_TRUE (run_until ([&] () { return gone || psd->get_mapped (); }, 10000));
	ASSERT_FALSE (gone) << "the scan ended with the dialogs";

	GdkEvent* ev = gdk_event_new (GDK_DELETE);
	ev->any.window = GDK_WINDOW (g_object_ref (psd->get_window ()->gobj ()));
	gtk_main_do_event (ev);
	gdk_event_free (ev);
	ASSERT_TRUE (run_until ([&] () { return gone; }, 10000)) << "the dialog outlived its scan";
	EXPECT_FALSE (pm.scan_running ());
	PluginInfoList const found = pm.ladspa_plugin_info ();
	EXPECT_LT (found.size (), 30u) << "the close button did not end the scan";
	setenv ("LADSPA_PATH", ladspa_path.c_str (), 1);
}

TEST (PluginScanDialogTime, DecisecondsReadAsUsersExpect)
{
	struct Case { int d; char const* text; } const cases[] = {
		{ -1, "-" }, { 0, "0.0s" }, { 45, "4.5s" }, { 99, "9.9s" }, { 123, "12s" }, { 599, "60s" },
		{ 600, "1m 00s" }, { 1250, "2m 05s" }, { 35999, "59m 59s" }, { 36000, "1:00:00" }, { 37250, "1:02:05" },
	};
	for (auto const& c : cases) {
		EXPECT_EQ (PluginScanDialog::format_deciseconds (c.d), c.text) << c.d;
	}
}

/* A verbose scan dialog shows itself on the engine's first message, names the
 * kind of scan and the plug-in, and closes when the scan ends; its progress bar
 * drains with the time-out. */
TEST_F (PluginManagerUITest, ScanDialogFollowsTheScan)
{
	std::vector<std::string> kinds;
	bool seen_mapped = false;
	{
		PluginScanDialog psd (false, true, nullptr);
		ZELT::ScopedConnection c;
		PluginManager::PluginScanMessage.connect (c, ZELT::invalidator (psd), [&] (std::string k, std::string, bool) {
			kinds.push_back (k);
			seen_mapped |= psd.get_mapped () || psd.get_visible ();
		}, gui_loop ());
		psd.start ();
		drain ();
		EXPECT_FALSE (psd.get_mapped ()) << "closed at the end of the scan";
		EXPECT_NE (std::find (kinds.begin (), kinds.end (), "closeme"), kinds.end ());
		EXPECT_NE (std::find (kinds.begin (), kinds.end (), "LADSPA"), kinds.end ());
	}
	EXPECT_TRUE (seen_mapped) << "shown while scanning";

	/* the bar, with a time-out of 300 s */
	Config->set_plugin_scan_timeout (3000);
	PluginScanDialog psd (false, true, nullptr);
	psd.message_handler ("LV2", "/some/where/bundle.lv2", true);
	ASSERT_TRUE (run_until ([&] () { return psd.get_mapped (); }));
	EXPECT_EQ (psd.frame ().get_label (), "LV2");
	EXPECT_EQ (psd.message ().get_text (), "Scanning: bundle");
	struct Tick { int v; char const* text; double fraction; } const ticks[] = {
		{ 45, "Scan timeout 4.5s", 0.015 }, { 1250, "Scan timeout 2m 05s", 1250.0 / 3000 }, { 3000, "Scanning", 1.0 },
	};
	for (auto const& t : ticks) {
		psd.plugin_scan_timeout (t.v);
		EXPECT_EQ (psd.progress ().get_text (), t.text);
		EXPECT_NEAR (psd.progress ().get_fraction (), t.fraction, 1e-4);
	}
	psd.plugin_scan_timeout (-300);
	EXPECT_EQ (psd.progress ().get_text (), "Scanning since 30s");
	EXPECT_TRUE (psd.long_scan_note ().get_visible ());
	psd.plugin_scan_timeout (0);
	EXPECT_EQ (psd.progress ().get_text (), "");
	EXPECT_FALSE (psd.long_scan_note ().get_visible ());
	psd.hide ();
}

/* At the end of a scan a dialog over a window leaves its last look up a
 * moment, then goes by itself, while the GUI goes on answering: a 50 ms
 * timer keeps firing while it ends, whether start() waits for the scan or
 * the scan runs in the background. One over no window goes at once. */
TEST_F (PluginManagerUITest, AScanDialogOverAWindowEndsWhileTheGuiGoesOn)
{
	struct Case { bool background; bool over_window; } const cases[] = {
		{ false, true }, { true, true }, { false, false }, { true, false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (std::string (c.background ? "background" : "start") + (c.over_window ? ", over the manager window" : ", over no window"));
		PluginManager& pm = PluginManager::instance ();
		pm.reset ();
		bool gone = false;
		PluginScanDialog* psd = new PluginScanDialog (false, true, c.over_window ? _ui.get () : nullptr);
		psd->add_destroy_notify_callback (&gone, [] (void* d) -> void* {
			*static_cast<bool*> (d) = true;
			return nullptr;
		});
		/* ending: the scan's end taken in (which alone makes the auto-skip
		 * button insensitive here), the dialog still up */
		int fired_while_ending = 0;
		int fired_after = 0;
		bool ended = false;
		sigc::connection timer = Glib::signal_timeout ().connect ([&] () {
			if (gone || ended) {
				++fired_after;
			} else if (psd->get_mapped () && !psd->auto_skip_button ().get_sensitive ()) {
				++fired_while_ending;
			}
			return true;
		}, 50);
		if (c.background) {
			psd->start_in_background ();
			EXPECT_TRUE (run_until ([&] () { return gone; }, 30000)) << "the dialog outlived its scan";
		} else {
			psd->start ();
			EXPECT_FALSE (psd->get_mapped ()) << "still up when start() returned";
			ended = true;
			delete psd;
		}
		/* and the loop still runs after it */
		EXPECT_TRUE (run_until ([&] () { return fired_after > 0; }));
		timer.disconnect ();
		EXPECT_FALSE (pm.scan_running ());
		EXPECT_FALSE (pm.lv2_plugin_info ().empty ());
		if (c.over_window) {
			EXPECT_GT (fired_while_ending, 0) << "the GUI stood still while the dialog ended";
		} else {
			EXPECT_EQ (fired_while_ending, 0) << "a dialog over no window lingered";
		}
	}
}

/* The manager window's own rescans (of the faulty plug-ins, of the one
 * selected) end as a scan that start() waits for does: the dialog over the
 * window still shows the scan's end when the rescan is over, however soon
 * (a rescan of one file ends within the first tick), while the GUI goes on
 * answering; it has gone when the rescan returns. */
TEST_F (PluginManagerUITest, TheManagersRescansShowTheirEndOverItsWindowHoweverSoonTheyEnd)
{
	/* a faulty plug-in: a library that cannot be loaded */
	std::string const ladspa_path = getenv ("LADSPA_PATH");
	test_support::TempDir const tmp ("praxel-rescan");
	std::ofstream (tmp.path + "/broken_rescan.so") << "not a library";
	setenv ("LADSPA_PATH", (tmp.path + ":" + ladspa_path).c_str (), 1);
	PluginManager::instance ().refresh (true);
	_ui->refill ();
	drain ();

	struct Case {
		char const* what;
		void (PluginManagerUI::*rescan) ();
	} const cases[] = {
		{ "the faulty plug-ins", &PluginManagerUI::rescan_faulty },
		{ "the selected plug-in", &PluginManagerUI::rescan_selected },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		_ui->search_entry ().set_text ("broken_rescan");
		ASSERT_EQ (_ui->rows ().size (), 1u);
		_ui->select_row (0);
		drain ();
		ASSERT_TRUE (_ui->rescan_selected_button ().get_sensitive ()) << "a faulty plug-in to rescan";
		auto shown = [] () {
			return test_support::find_toplevel<PluginScanDialog> ([] (PluginScanDialog* d) { return d->get_mapped (); });
		};
		ASSERT_EQ (shown (), nullptr);
		/* ending: the scan's end taken in (its auto-skip button insensitive),
		 * the dialog still up over the manager */
		int fired_while_ending = 0;
		bool over_manager = false;
		bool returned = false;
		int fired_after = 0;
		sigc::connection timer = Glib::signal_timeout ().connect ([&] () {
			if (returned) {
				++fired_after;
			} else if (PluginScanDialog* d = shown ()) {
				if (!d->auto_skip_button ().get_sensitive ()) {
					++fired_while_ending;
					over_manager |= d->get_transient_for () == _ui.get ();
				}
			}
			return true;
		}, 50);
		(_ui.get ()->*c.rescan) ();
		returned = true;
		EXPECT_GT (fired_while_ending, 0) << "the rescan's end was not shown, or the GUI stood still meanwhile";
		EXPECT_TRUE (over_manager);
		EXPECT_EQ (shown (), nullptr) << "still up when the rescan returned";
		EXPECT_TRUE (run_until ([&] () { return fired_after > 0; }));
		EXPECT_EQ (shown (), nullptr);
		timer.disconnect ();
		EXPECT_FALSE (PluginManager::instance ().scan_running ());
	}
	setenv ("LADSPA_PATH", ladspa_path.c_str (), 1);
}

namespace {

/* the text of the count table's label at column `col` of row `row` ("" for none) */
std::string
count_cell (Gtk::Table& t, int col, int row)
{
	for (Gtk::Widget* w : t.get_children ()) {
		guint l = 0, top = 0;
		gtk_container_child_get (GTK_CONTAINER (t.gobj ()), w->gobj (), "left-attach", &l, "top-attach", &top, NULL);
		Gtk::Label* label = dynamic_cast<Gtk::Label*> (w);
		if (label && (int) l == col && (int) top == row) {
			return label->get_text ();
		}
	}
	return "";
}

/* the row of the count table that starts with `type` (-1 for none) */
int
count_row (Gtk::Table& t, std::string const& type)
{
	for (int r = 1; r < 10; ++r) {
		if (count_cell (t, 0, r) == type) {
			return r;
		}
	}
	return -1;
}

} // namespace

/* The count table shows its "Err", "Mis" and "New" columns only while some
 * type has such entries, and each keeps its column when another is left
 * out: a first scan with a library that does not load, then the same
 * folder once that library is gone. "Re-scan Faulty" empties the search. */
TEST_F (PluginManagerUITest, CountTableShowsOnlyTheColumnsSomeTypeNeeds)
{
	std::string const ladspa_path = getenv ("LADSPA_PATH");
	std::string const lv2_path = getenv ("LV2_PATH") ? getenv ("LV2_PATH") : "";
	test_support::TempDir const tmp ("praxel-counts");
	std::string const lib = tmp.path + "/ladspa";
	std::string const lv2 = tmp.path + "/lv2";
	ASSERT_EQ (g_mkdir_with_parents (lib.c_str (), 0755), 0);
	ASSERT_EQ (g_mkdir_with_parents (lv2.c_str (), 0755), 0);
	/* one good library, and a file that is no library at all */
	ASSERT_EQ (symlink ((std::string (PRAXEL_BUILD_DIR) + "/gtk2_velmor/tests/plugins/test-ladspa/failing_ladspa.so").c_str (), (lib + "/good.so").c_str ()), 0);
	ASSERT_TRUE (Glib::file_test (lib + "/good.so", Glib::FILE_TEST_EXISTS));
	Glib::file_set_contents (lib + "/broken.so", "not a library");
	setenv ("LADSPA_PATH", lib.c_str (), 1);
	setenv ("LV2_PATH", lv2.c_str (), 1);
	PluginManager& pm = PluginManager::instance ();
	/* only this folder's entries: the scan log and cache of this test's
	 * own configuration start over */
	for (char const* f : { "plugin_scan_log", "plugin_cache" }) {
		g_unlink (Glib::build_filename (PluginManager::config_dir (), f).c_str ());
	}
	pm.reset ();
	pm.refresh (false);
	drain ();
	_ui->refill ();

	Gtk::Table& t = _ui->count_table ();
	struct Step {
		char const* what;
		char const* heads[5];
		char const* ladspa[5];
	} const steps[] = {
		{ "first scan: both files new", { "Type", "Total", "", "", "New" }, { "LADSPA", "2", "", "", "2" } },
		{ "scanned again: one error, nothing new", { "Type", "Total", "Err", "", "" }, { "LADSPA", "2", "1", "", "" } },
		{ "the broken file gone: only stale, in its column", { "Type", "Total", "", "Mis", "" }, { "LADSPA", "2", "", "1", "" } },
	};
	for (size_t n = 0; n < sizeof (steps) / sizeof (steps[0]); ++n) {
		Step const& s = steps[n];
		SCOPED_TRACE (s.what);
		for (int c = 0; c < 5; ++c) {
			EXPECT_EQ (count_cell (t, c, 0), s.heads[c]) << "header column " << c;
		}
		int const r = count_row (t, "LADSPA");
		ASSERT_GT (r, 0);
		for (int c = 0; c < 5; ++c) {
			EXPECT_EQ (count_cell (t, c, r), s.ladspa[c]) << "LADSPA column " << c;
		}
		EXPECT_EQ (_ui->clear_log_button ().get_sensitive (), s.heads[3][0] != '\0');
		if (n == 1) {
			g_unlink ((lib + "/broken.so").c_str ());
		}
		pm.refresh (false);
		drain ();
		_ui->refill ();
	}

	_ui->search_entry ().set_text ("good");
	_ui->rescan_faulty ();
	EXPECT_EQ (_ui->search_entry ().get_text (), "");
	EXPECT_EQ (_ui->rows ().size (), 2u) << "every entry listed again";

	setenv ("LADSPA_PATH", ladspa_path.c_str (), 1);
	setenv ("LV2_PATH", lv2_path.c_str (), 1);
	pm.reset ();
	pm.refresh (true);
}
