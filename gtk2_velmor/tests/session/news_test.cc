/* The maker's news: the manifest and its pictures fetched from a web server
 * on loopback into the news cache, the choice of items and picture sizes,
 * the read mark, and the session dialog's news page (opt-in question,
 * carousel, arrows, links) and announcement line. */

#include <csignal>
#include <cstdlib>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gdkmm/pixbuf.h>
#include <gtkmm/main.h>

#include "velmor/backend/audioengine.h"
#include "velmor/config/rc_configuration.h"

#include "dialogs/session/demo_session_index.h"
#include "dialogs/session/oskerl_news.h"
#include "dialogs/session/session_dialog.h"
#include "widgets/velmor_button.h"

#include "session_test_env.h"
#include "praxel_version.h"

using namespace SessionTest;

namespace {

// Links a dialog asked to open, in click order. record_link appends here and SetUp empties it, so
// clicks from one test can't count in the next.
std::vector<std::string> opened_links;
// Copied before any fixture swaps the hook, so TearDown can put it back and the last test can call
// the real opener while SessionDialog::open_link points at record_link.
bool (*const default_open_link) (std::string const&) = SessionDialog::open_link;

bool
record_link (std::string const& l)
{
	opened_links.push_back (l);
	return true;
}

/* the dialog's button that reads `text`, found through its widgets */
VelmorWidgets::VelmorButton*
button_reading (Gtk::Widget& w, std::string const& text)
{
	// The widget itself is tried before its children, depth first, so the first exact match in
	// child order wins. Null means no button reads that text.
	if (VelmorWidgets::VelmorButton* b = dynamic_cast<VelmorWidgets::VelmorButton*> (&w)) {
		if (b->get_text () == text) {
			return b;
		}
	}
	if (Gtk::Container* c = dynamic_cast<Gtk::Container*> (&w)) {
		std::vector<Gtk::Widget*> kids = c->get_children ();
		for (Gtk::Widget* k : kids) {
			if (VelmorWidgets::VelmorButton* b = button_reading (*k, text)) {
				return b;
			}
		}
	}
	return 0;
}

// Serves a folder under the test's dir from a loopback web server. A test writes pictures and a
// manifest there, then drives OskerlNews or a dialog. Running version, link hook, announcement and
// configuration are global, so TearDown resets them or they would leak into the next test.
class NewsTest : public Fixture
{
protected:
	void SetUp () override
	{
		Fixture::SetUp ();
		www = dir + "/www";
		g_mkdir_with_parents (www.c_str (), 0755);
		// A fatal failure here makes googletest skip the test body, but TearDown still runs.
		ASSERT_TRUE (server.start (www, dir));
		// Fixed, so the items chosen by version don't depend on the PRAXEL_VERSION of the build.
		OskerlNews::set_running_version ("12.1.0");
		opened_links.clear ();
		SessionDialog::open_link = &record_link;
		SessionDialog::announcement.clear ();
	}

	void TearDown () override
	{
		// The server goes before the base fixture is torn down, because its files lie under dir.
		server.stop ();
		VELMOR::Config->set_oskerl_news_url ("");
		VELMOR::Config->set_oskerl_news_enable (false);
		OskerlNews::set_running_version (PRAXEL_VERSION);
		SessionDialog::announcement.clear ();
		SessionDialog::open_link = default_open_link;
		Fixture::TearDown ();
	}

	std::string url (std::string const& p) { return server.url (p); }

	// Writes a one-coloured square PNG. rgba is 0xRRGGBBAA, and its last byte has no effect as the
	// pixbuf has no alpha channel. The pixel size is independent of the size the manifest states:
	// a600.png is 60 pixels wide but listed as 600.
	void picture (std::string const& name, int size, guint32 rgba)
	{
		Glib::RefPtr<Gdk::Pixbuf> pb = Gdk::Pixbuf::create (Gdk::COLORSPACE_RGB, false, 8, size, size);
		pb->fill (rgba);
		pb->save (www + "/" + name, "png");
	}

	// Overwrites the served manifest and points the configuration at it, so a second call acts as
	// a new publication. Both strings enter the XML unescaped, so current must hold no quote,
	// ampersand or angle bracket.
	void manifest (std::string const& items, std::string const& current = "12.1.0")
	{
		write_file (www + "/news.xml", "<News current-version=\"" + current + "\">" + items + "</News>");
		VELMOR::Config->set_oskerl_news_url (url ("news.xml"));
	}

	// extra is pasted in as raw attributes, for instance at-most-version="12.1.0". The images keep
	// the order of imgs.
	std::string item (std::string const& link, std::vector<std::pair<std::string, int> > const& imgs, std::string const& extra = "")
	{
		std::string x = "<NewsItem url=\"" + link + "\" " + extra + ">";
		for (auto const& i : imgs) {
			x += "<img src=\"" + url (i.first) + "\" size=\"" + std::to_string (i.second) + "\"/>";
		}
		return x + "</NewsItem>";
	}

	std::string www;
	WebServer server;
};

} // namespace

TEST_F (NewsTest, VersionsCompareByTheirNumbers)
{
	// Parts compare as numbers, so 12.10 is above 12.9 though it sorts lower as text. A missing
	// part counts as 0, while an empty one is skipped: read as 0, 12..3 would be below 12.3.
	// Results must be exactly -1, 0 or 1.
	struct {
		char const* a;
		char const* b;
		int r;
	} const cases[] = {
		{ "12.1.0", "12.1.1", -1 }, { "12.1.0", "12.1.0", 0 }, { "12.1.0", "12.1", 0 },
		{ "12.10", "12.9", 1 },     { "12..3", "12.3", 0 },    { "2", "10", -1 },
	};
	for (auto const& c : cases) {
		EXPECT_EQ (OskerlNews::compare_versions (c.a, c.b), c.r) << c.a << " vs " << c.b;
	}
}

TEST_F (NewsTest, TheManifestAndItsPicturesAreCachedAndItemsChosenForThisVersion)
{
	picture ("a300.png", 30, 0xff0000ff);
	picture ("a600.png", 60, 0x00ff00ff);
	picture ("b500.png", 50, 0x0000ffff);
	picture ("c.png", 20, 0xffffffff);
	picture ("d.png", 20, 0xffffffff);
	// For running version 12.1.0 three of these five items remain. at-least-version excludes the
	// equal version, at-most-version includes it, and missing.png is never written, so the last
	// item has no picture to show.
	manifest (item ("https://example.org/a", { { "a300.png", 300 }, { "a600.png", 600 } }) +
	          item ("", { { "b500.png", 500 }, { "a600.png", 600 } }) +
	          item ("https://example.org/too-old", { { "c.png", 100 } }, "at-least-version=\"12.1.0\"") +
	          item ("https://example.org/up-to-this", { { "d.png", 100 } }, "at-most-version=\"12.1.0\"") +
	          item ("https://example.org/no-picture", { { "missing.png", 100 } }),
	          "12.1.1");

	/* nothing happens until the user agreed */
	OskerlNews::get_news ("12.1.0", "");
	// The address is already set, so only the opt-in flag holds the download back.
	EXPECT_FALSE (exists (OskerlNews::news_folder () + "/manifest.xml"));

	VELMOR::Config->set_oskerl_news_enable (true);
	std::string const notice = dir + "/notice";
	OskerlNews::get_news ("12.1.0", "");
	EXPECT_TRUE (exists (OskerlNews::news_folder () + "/manifest.xml"));
	EXPECT_TRUE (exists (OskerlNews::news_folder () + "/a600.png"));
	EXPECT_TRUE (OskerlNews::have_new_news ());

	std::vector<std::pair<std::string, std::string> > items;
	// With 500 wanted, the first item gives its 600 picture rather than the 300, and the second
	// its 500 rather than the 600. Parsing also marks the news as read, which the check after the
	// items relies on.
	OskerlNews::parse_news (items, 500);
	ASSERT_EQ (items.size (), 3u);
	EXPECT_EQ (items[0].first, "https://example.org/a");
	EXPECT_EQ (Glib::path_get_basename (items[0].second), "a600.png");
	EXPECT_EQ (items[1].first, "");
	EXPECT_EQ (Glib::path_get_basename (items[1].second), "b500.png");
	EXPECT_EQ (items[2].first, "https://example.org/up-to-this");
	EXPECT_FALSE (OskerlNews::have_new_news ());
	// The read mark is just this file in the cache folder, so deleting it makes the same news new
	// again.
	g_unlink ((OskerlNews::news_folder () + "/.read").c_str ());
	EXPECT_TRUE (OskerlNews::have_new_news ());

	/* a newer published version is announced in the notice file; the same one is not */
	OskerlNews::get_news ("12.1.0", notice);
	EXPECT_EQ (read_file (notice), "Praxel version 12.1.1 has been released.");
	// Removed so that a leftover notice can't be mistaken for one written by the next call.
	g_unlink (notice.c_str ());
	OskerlNews::get_news ("12.1.1", notice);
	EXPECT_FALSE (exists (notice));

	/* what is not a version number is not put before the user as one */
	for (char const* current : { "13 - get it now from http://elsewhere.example", "13.0 beta", "" }) {
		// The first text starts with a number above 12.1.0, so code that read only the leading
		// digits would announce it.
		manifest (item ("https://example.org/a", { { "a300.png", 300 } }), current);
		OskerlNews::get_news ("12.1.0", notice);
		EXPECT_FALSE (exists (notice)) << current;
		g_unlink (notice.c_str ());
	}
	manifest (item ("https://example.org/a", { { "a300.png", 300 } }), "12.1.1");

	/* a picture far larger than any the news page shows is not kept (nor
	 * its part), the others of the manifest still are */
	{
		// 9 << 20 is 9,437,184 bytes.
		std::string big (9 << 20, '\x7f');
		write_file (www + "/huge.png", big);
		picture ("small.png", 20, 0x123456ff);
		// The oversized picture is listed first, so small.png arriving shows that the fetch went
		// on after refusing it.
		manifest (item ("https://example.org/huge", { { "huge.png", 500 } }) + item ("https://example.org/small", { { "small.png", 100 } }), "12.1.0");
		OskerlNews::get_news ("12.1.0", "");
		EXPECT_FALSE (exists (OskerlNews::news_folder () + "/huge.png"));
		EXPECT_FALSE (exists (OskerlNews::news_folder () + "/huge.png.part"));
		EXPECT_TRUE (exists (OskerlNews::news_folder () + "/small.png"));
		manifest (item ("https://example.org/a", { { "a300.png", 300 } }), "12.1.1");
	}

	/* a broken manifest changes nothing */
	write_file (www + "/news.xml", "<Other/>");
	std::string const before = read_file (OskerlNews::news_folder () + "/manifest.xml");
	OskerlNews::get_news ("12.1.0", "");
	EXPECT_EQ (read_file (OskerlNews::news_folder () + "/manifest.xml"), before);
}

TEST_F (NewsTest, TheNewsPageAsksFirstThenCyclesStepsAndOpensLinks)
{
	picture ("one.png", 40, 0xff0000ff);
	picture ("two.png", 40, 0x00ff00ff);
	manifest (item ("https://example.org/one", { { "one.png", 100 } }) + item ("", { { "two.png", 100 } }));

	SessionDialog sd (SessionDialog::Recent, "", "", "", true);
	// The page depends on the address being set when the dialog is built, which is why manifest ()
	// comes before the constructor.
	ASSERT_TRUE (sd.has_news_page ());
	sd.show ();
	run_main_loop (50);
	EXPECT_EQ (sd.name_of_news_button (), "new news button");

	/* declining keeps the page and the option as they were; a click on the
	 * tab asks once */
	int const page = sd.notebook ().get_current_page ();
	AutoAnswer no { "Download Oskerl News?", Gtk::RESPONSE_NO };
	// The answer has to be in place before the click, because the question comes up while the
	// events are handled. The object is passed by address and counts its uses in answered.
	auto_answer (&no);
	VelmorWidgets::VelmorButton* tab = button_reading (sd, "Oskerl\nNews");
	ASSERT_TRUE (tab);
	// A widget has no window until it is realized, hence the show and the main loop run above.
	ASSERT_TRUE (tab->get_window ());
	/* the middle of the button, in the button's own coordinates (it takes
	 * its clicks through an input window of its own size) */
	Gtk::Allocation const a = tab->get_allocation ();
	// Integer division: a width of 81 gives x = 40.
	double const x = a.get_width () / 2, y = a.get_height () / 2;
	test_support::send_pointer (*tab, GDK_BUTTON_PRESS, x, y);
	test_support::send_pointer (*tab, GDK_BUTTON_RELEASE, x, y);
	run_main_loop (50);
	EXPECT_EQ (no.answered, 1) << "one click on the tab asked more than once";
	EXPECT_EQ (sd.notebook ().get_current_page (), page);
	EXPECT_FALSE (VELMOR::Config->get_oskerl_news_enable ());
	stop_auto_answers ();

	AutoAnswer yes { "Download Oskerl News?", Gtk::RESPONSE_YES };
	auto_answer (&yes);
	// The handler is called directly this time, and everything below is checked without running
	// the main loop, so it must have fetched and switched page by the time it returns.
	sd.news_button_choice_action ();
	EXPECT_EQ (yes.answered, 1);
	EXPECT_TRUE (VELMOR::Config->get_oskerl_news_enable ());
	ASSERT_EQ (sd.news_count (), 2u);
	EXPECT_EQ (sd.notebook ().get_current_page (), 4);
	EXPECT_EQ (sd.name_of_news_button (), "tab button");
	EXPECT_TRUE (sd.news_cycling ());
	EXPECT_EQ (sd.news_shown_index (), 0u);

	/* the pointer inside holds the picture */
	GdkEventCrossing cross = {};
	sd.news_item_enter (&cross);
	// One carousel step made by hand instead of waiting for the timer.
	sd.auto_cycle_callback ();
	EXPECT_EQ (sd.news_shown_index (), 0u);

	/* the edges step, the middle opens the link */
	int const w = sd.news_widget ().get_allocation ().get_width ();
	GdkEventMotion mo = {};
	// Motion sets the zone and a press acts on the last zone set, so each press needs its motion
	// first. With w = 600, x = 595 gives 1, x = 5 gives -1 and x = 300 gives 0.
	mo.x = w - 5;
	sd.news_item_motion (&mo);
	EXPECT_EQ (sd.news_zone (), 1);
	GdkEventButton press = {};
	press.button = 1;
	sd.news_item_button_press (&press);
	EXPECT_EQ (sd.news_shown_index (), 1u);
	mo.x = 5;
	sd.news_item_motion (&mo);
	EXPECT_EQ (sd.news_zone (), -1);
	sd.news_item_button_press (&press);
	EXPECT_EQ (sd.news_shown_index (), 0u);
	mo.x = w / 2;
	sd.news_item_motion (&mo);
	EXPECT_EQ (sd.news_zone (), 0);
	sd.news_item_button_press (&press);
	// Comparing the whole list also proves that the two presses at the edges opened nothing.
	EXPECT_EQ (opened_links, std::vector<std::string> { "https://example.org/one" });
	/* an item without a link opens nothing */
	sd.cycle_news_items (true);
	// The step moved to the item without a link and the zone is still the middle, so this press
	// does take the link path.
	sd.news_item_button_press (&press);
	EXPECT_EQ (opened_links.size (), 1u);
	press.button = 3;
	// False lets GTK pass the event on, as only the first button is handled here.
	EXPECT_FALSE (sd.news_item_button_press (&press));

	/* leaving the page stops the carousel */
	sd.notebook ().set_current_page (1);
	EXPECT_FALSE (sd.news_cycling ());
}

TEST_F (NewsTest, WithoutUsableItemsTheNewsButtonGoesInsensitive)
{
	// Agreed beforehand, so the button goes straight to fetching without asking.
	VELMOR::Config->set_oskerl_news_enable (true);
	manifest (item ("https://example.org/x", { { "nowhere.png", 100 } }));
	SessionDialog sd (SessionDialog::Recent, "", "", "", true);
	sd.show ();
	int const page = sd.notebook ().get_current_page ();
	sd.news_button_choice_action ();
	EXPECT_EQ (sd.news_count (), 0u);
	EXPECT_EQ (sd.notebook ().get_current_page (), page);
	EXPECT_FALSE (sd.tab_sensitive (4));

	/* and without an address there is no news page at all */
	VELMOR::Config->set_oskerl_news_url ("");
	SessionDialog plain (SessionDialog::Recent, "", "", "", true);
	EXPECT_FALSE (plain.has_news_page ());
}

TEST_F (NewsTest, TheAnnouncementTypesItselfOutUpTo510Bytes)
{
	// Ten bytes over the limit, so the cut shows. The text must be set before the dialog is built,
	// as the label exists only if there is something to announce.
	SessionDialog::announcement = std::string (520, 'x');
	SessionDialog sd (SessionDialog::Recent, "", "", "", true);
	ASSERT_TRUE (sd.announcement_label ());
	ASSERT_TRUE (sd.updates_widget ());
	sd.show ();
	// Five characters appearing with no manual step show that the timer does the typing.
	run_main_loop_until ([&] { return sd.announcement_label ()->get_text ().size () >= 5; }, 3000);
	EXPECT_LT (sd.announcement_label ()->get_text ().size (), 520u);
	EXPECT_TRUE (sd.announcement_running ());
	/* the rest of the 26 s of typing, a step at a time */
	for (int i = 0; i < 600 && sd.announcement_running (); ++i) {
		// The bound of 600 covers 510 bytes at one a step and ends the loop should the typing
		// never finish.
		sd.info_scroller_update ();
	}
	EXPECT_FALSE (sd.announcement_running ());
	// get_text () counts characters, which equal bytes here because the text is plain ASCII.
	EXPECT_EQ (sd.announcement_label ()->get_text ().size (), 510u);

	SessionDialog::announcement.clear ();
	SessionDialog quiet (SessionDialog::Recent, "", "", "", true);
	EXPECT_FALSE (quiet.announcement_label ());
}

TEST_F (NewsTest, LinksFromRemoteListsOpenOnlyAsWebPages)
{
	/* refused before anything is launched */
	for (char const* l : { "file:///etc/passwd", "javascript:alert(1)", "smb://host/share", "/etc/passwd", "", "httpx://a" }) {
		EXPECT_FALSE (default_open_link (l)) << l;
	}
	// The scheme is matched without regard to case, and a port is allowed.
	EXPECT_TRUE (DemoSessionIndex::url_is_web ("HTTPS://example.org/x"));
	EXPECT_TRUE (DemoSessionIndex::url_is_web ("http://127.0.0.1:8000/"));
}
