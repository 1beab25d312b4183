/* The session dialog: the new-session page (name, folder, templates), the
 * recent list, the open page's checks, and the dialog's results. */

#include <unistd.h>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/main.h>

#include "velmor/backend/audioengine.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/scripting/lua_scripting.h"
#include "velmor/util/filesystem_paths.h"
#include "velmor/session/recent_sessions.h"
#include "velmor/session/session.h"

#include "dialogs/session/session_dialog.h"

#include "session_test_env.h"

using namespace SessionTest;

namespace {

// Adds to Fixture two builders that leave real sessions and templates on disk for the dialog to
// find. Both construct a VELMOR::Session on the shared AudioEngine instance, so each test that
// calls one first sets the dummy backend; the other tests here do without it.
class SessionDialogTest : public Fixture
{
protected:
	/* a saved session folder with the given snapshots */
	std::string make_session (std::string const& name, std::vector<std::string> const& snapshots = {})
	{
		std::string const folder = home + "/" + name;
		{
			// The inner scope destroys the Session before its folder is recorded, so the dialog
			// later meets a closed session. Each snapshot adds a state file beside the one named
			// after the session: { "mix-a", "mix-b" } leaves three, a number the recent list's row
			// count depends on.
			VELMOR::Session s (*VELMOR::AudioEngine::instance (), folder, name);
			for (auto const& snap : snapshots) {
				s.save_state (snap);
			}
		}
		// The dialog's recent page works from this stored list; a folder that merely exists under
		// home would not be shown.
		VELMOR::store_recent_sessions (name, folder);
		return folder;
	}

	/* a user template folder holding a template file */
	std::string make_template (std::string const& name)
	{
		std::string const folder = Glib::build_filename (VELMOR::user_template_directory (), name);
		// The session the template is taken from lies under dir and is not stored as recent, so it
		// adds no row to the recent list.
		VELMOR::Session s (*VELMOR::AudioEngine::instance (), dir + "/tmpl-src-" + name, "tmpl-src-" + name);
		// An ASSERT_ macro returns without a value and would not compile in a function that
		// returns a string, hence EXPECT_EQ. The path returned is built from the name and not
		// reported by save_template, so a caller that needs the folder checks that it exists.
		EXPECT_EQ (s.save_template (name, "a template for tests"), 0);
		return folder;
	}
};

} // namespace

TEST_F (SessionDialogTest, ANewDialogOffersAnUntitledNameAndTheEmptyTemplate)
{
	SessionDialog sd (SessionDialog::New, "", "", "", true);
	sd.show ();
	EXPECT_EQ (sd.get_title (), "Session Setup");
	EXPECT_EQ (sd.notebook ().get_current_page (), 0);
	std::string const name = sd.name_entry ().get_text ();
	// "Untitled-" is nine characters long; what follows it is left open and only shown on failure.
	EXPECT_EQ (name.compare (0, 9, "Untitled-"), 0) << name;
	EXPECT_FALSE (sd.new_name_was_edited ());
	EXPECT_TRUE (sd.use_session_template ());
	// An empty name together with use_session_template () being true stands for the "Empty
	// Template" row.
	EXPECT_EQ (sd.session_template_name (), "");
	EXPECT_EQ (sd.master_channel_count (), 2);
	EXPECT_TRUE (sd.open_sensitive ());

	bool should_be_new = false;
	sd.folder_chooser ().set_current_folder (home);
	// The file chooser changes folder asynchronously, so the main loop has to run until it reports
	// the new one. session_folder () below joins this folder and the name; asked too early it
	// would give the old parent.
	run_main_loop_until ([&] { return sd.folder_chooser ().get_filename () == home; }, 2000);
	// Blanks are trimmed at both ends but kept inside: "  My Song  " becomes "My Song", and the
	// folder ends in "/My Song".
	sd.name_entry ().set_text ("  My Song  ");
	EXPECT_EQ (sd.session_name (should_be_new), "My Song");
	EXPECT_TRUE (should_be_new);
	EXPECT_EQ (sd.session_folder (), home + "/My Song");

	sd.name_entry ().set_text ("");
	EXPECT_FALSE (sd.open_sensitive ());
}

TEST_F (SessionDialogTest, TitlesAndFirstPages)
{
	SessionDialog open (SessionDialog::Open, "", "", "", true);
	open.show ();
	EXPECT_EQ (open.get_title (), "Recent Sessions");
	EXPECT_EQ (open.notebook ().get_current_page (), 2);
	SessionDialog recent (SessionDialog::Recent, "", "", "", false);
	recent.show ();
	EXPECT_EQ (recent.notebook ().get_current_page (), 1);
}

/* The tab buttons stand in one column, RECENT, OPEN, NEW, DEMO, NEWS: the
 * outer corners of the column are round, and neighbours share one line. */
TEST_F (SessionDialogTest, TheTabColumnIsRoundedAtItsEndsWithOneLineBetweenButtons)
{
	// Config is shared by the whole test program, so both addresses are put back at the end. The
	// checks in the loop are EXPECT_ ones, which do not return early and so cannot skip that.
	std::string const demo_was = VELMOR::Config->get_demo_session_index_url ();
	std::string const news_was = VELMOR::Config->get_oskerl_news_url ();
	// These are the notebook's page numbers, not the order on the screen: NEW is page 0 but stands
	// third in the column.
	enum { New = 0, Recent = 1, Open = 2, Demo = 3, News = 4 };
	struct Case {
		bool demo;
		bool news;
		int new_corners;
		int demo_corners;
	};
	// RECENT, at the top, has mask 3, and the button that ends the column has 12. NEW ends it only
	// when demo and news are both off; DEMO's mask depends on news alone, so with both off it is
	// 12 as well, though DEMO is not on offer.
	Case const cases[] = {
		{ false, false, 12, 12 },
		{ false, true, 0, 0 },
		{ true, false, 0, 12 },
		{ true, true, 0, 0 },
	};
	for (Case const& c : cases) {
		// The addresses decide which tabs are offered, so they are set before the dialog is built,
		// and each case builds a new one. They point at the local machine, so no outside server is
		// involved.
		VELMOR::Config->set_demo_session_index_url (c.demo ? "http://127.0.0.1:9/index.xml" : "");
		VELMOR::Config->set_oskerl_news_url (c.news ? "http://127.0.0.1:9/news.xml" : "");
		SessionDialog sd (SessionDialog::Recent, "", "", "", true);
		std::string const what = std::string ("demo ") + (c.demo ? "on" : "off") + ", news " + (c.news ? "on" : "off");
		EXPECT_EQ (sd.tab_button (Recent).corner_mask (), 3) << what;
		EXPECT_EQ (sd.tab_button (Open).corner_mask (), 0) << what;
		EXPECT_EQ (sd.tab_button (New).corner_mask (), c.new_corners) << what;
		EXPECT_EQ (sd.tab_button (Demo).corner_mask (), c.demo_corners) << what;
		EXPECT_EQ (sd.tab_button (News).corner_mask (), 12) << what;
		/* RECENT and OPEN leave out their bottom line, DEMO and NEWS their top
		 * one: NEW's lines are the ones between it and its neighbours */
		EXPECT_EQ (sd.tab_button (Recent).border_mask (), 8) << what;
		EXPECT_EQ (sd.tab_button (Open).border_mask (), 8) << what;
		EXPECT_EQ (sd.tab_button (New).border_mask (), 0) << what;
		EXPECT_EQ (sd.tab_button (Demo).border_mask (), 4) << what;
		EXPECT_EQ (sd.tab_button (News).border_mask (), 4) << what;
	}
	VELMOR::Config->set_demo_session_index_url (demo_was);
	VELMOR::Config->set_oskerl_news_url (news_was);
}

TEST_F (SessionDialogTest, IllegalCharactersAreReportedAndRemoved)
{
	SessionDialog sd (SessionDialog::New, "", "", "", true);
	sd.show ();
	AutoAnswer a { "may not contain a ':' character", Gtk::RESPONSE_OK };
	// The answer must be registered before the text is set: the message appears and is answered
	// inside set_text (), and the count is checked right after it without running the main loop.
	// The object is passed by pointer and has to outlive the message.
	auto_answer (&a);
	sd.name_entry ().set_text ("a:b");
	EXPECT_EQ (a.answered, 1);
	EXPECT_EQ (sd.name_entry ().get_text (), "ab");

	AutoAnswer b { "session names may not contain", Gtk::RESPONSE_OK };
	auto_answer (&b);
	// Two illegal characters in one text, a slash and a tab, are both taken out, with one message
	// answered.
	sd.name_entry ().set_text ("x/y\tz");
	EXPECT_EQ (b.answered, 1);
	EXPECT_EQ (sd.name_entry ().get_text (), "xyz");
}

TEST_F (SessionDialogTest, TypingMarksTheNameAsEditedButEnterDoesNot)
{
	SessionDialog sd (SessionDialog::New, "", "", "", true);
	sd.show ();
	GdkEventKey ev = {};
	ev.type = GDK_KEY_PRESS;
	ev.keyval = GDK_KEY_Return;
	// The handler is called directly, so the entry's text never changes and only the key decides.
	// Return goes first, while the flag is still false; after a letter had set it, the check could
	// not tell whether Return sets it too.
	sd.name_edited (&ev);
	EXPECT_FALSE (sd.new_name_was_edited ());
	ev.keyval = GDK_KEY_a;
	sd.name_edited (&ev);
	EXPECT_TRUE (sd.new_name_was_edited ());
}

TEST_F (SessionDialogTest, RecentSessionsListSnapshotsAndGiveTheirFolder)
{
	VELMOR::AudioEngine::instance ()->set_backend ("None (Dummy)", "praxel", "");
	std::string const one = make_session ("one");
	std::string const three = make_session ("three", { "mix-a", "mix-b" });

	SessionDialog sd (SessionDialog::Recent, "", "", "", true);
	sd.show ();
	EXPECT_TRUE (sd.recent_scroller_visible ());
	/* the list sits in a sunken frame */
	EXPECT_EQ (sd.recent_list_window ().get_shadow_type (), Gtk::SHADOW_IN);
	// The count covers sessions and snapshots. "one" has a single state file and takes one row;
	// "three" takes its own row plus one for each of its three state files, so 1 + 1 + 3 = 5.
	EXPECT_EQ (sd.redisplay_recent_sessions (), 1 + 1 + 3);

	/* the first row (sorted by name) is "one" with a single snapshot */
	bool should_be_new = true;
	// Nothing has been selected by hand: filling the list is expected to select the first row.
	// should_be_new starts out true, so the false below must have been written by this call.
	EXPECT_EQ (sd.session_name (should_be_new), "one");
	EXPECT_FALSE (should_be_new);
	EXPECT_EQ (sd.session_folder (), one);

	/* removing it leaves the other session in the list */
	sd.recent_remove_selected ();
	// Read back from the stored list, not from the view, to show that the removal lasts beyond
	// this dialog.
	VELMOR::RecentSessions rs;
	VELMOR::read_recent_sessions (rs);
	for (auto const& r : rs) {
		EXPECT_NE (r.second, one);
	}
	EXPECT_EQ (sd.redisplay_recent_sessions (), 1 + 3);
	EXPECT_EQ (sd.session_folder (), three);

	/* a session whose state file was cut short is still listed (opening it offers its
	 * backup), without a rate; one with no state file at all is not */
	std::string const cut = make_session ("cut");
	// The file is still there but breaks off inside <Routes>. As the only state file of its
	// session it adds one row, which makes the 1 + 1 + 3 below.
	write_file (cut + "/cut.praxel", "<?xml version=\"1.0\"?>\n<Session version=\"7000\" name=\"cut\"><Routes>");
	// make_session () also records "gone" as recent, so its absence from the list must come from
	// the deleted state file.
	std::string const gone = make_session ("gone");
	::unlink ((gone + "/gone.praxel").c_str ());
	EXPECT_EQ (sd.redisplay_recent_sessions (), 1 + 1 + 3);
	// Without this flag the loop would pass even if it never met "cut" and so never checked the
	// rate.
	bool listed = false;
	auto const& columns = sd.recent_columns ();
	for (auto const& row : sd.recent_view ().get_model ()->children ()) {
		std::string const shown = row.get_value (columns.visible_name);
		EXPECT_NE (shown, "gone");
		if (shown == "cut") {
			listed = true;
			EXPECT_EQ (row.get_value (columns.sample_rate), "??");
		}
	}
	EXPECT_TRUE (listed);
}

TEST_F (SessionDialogTest, NoRecentSessionsHidesTheList)
{
	SessionDialog sd (SessionDialog::Recent, "", "", "", true);
	sd.show ();
	EXPECT_EQ (sd.redisplay_recent_sessions (), 0);
	EXPECT_FALSE (sd.recent_scroller_visible ());
}

TEST_F (SessionDialogTest, UserTemplatesAreListedAndDeletedOnlyInsideTheTemplateFolder)
{
	VELMOR::AudioEngine::instance ()->set_backend ("None (Dummy)", "praxel", "");
	std::string const folder = make_template ("Band");
	ASSERT_TRUE (exists (folder));

	SessionDialog sd (SessionDialog::New, "", "", "", true);
	Glib::RefPtr<Gtk::TreeModel> model = sd.template_view ().get_model ();
	// The template was made before the dialog, which lists it without a refresh: "Empty Template"
	// first, then "Band". The ASSERT_ also protects the step to the second row below.
	ASSERT_EQ (model->children ().size (), 2u);

	/* select the user template */
	Gtk::TreeModel::iterator it = model->children ().begin ();
	++it;
	sd.template_view ().get_selection ()->select (it);
	// A user template is identified by its folder, not by the name in the list.
	EXPECT_EQ (sd.session_template_name (), folder);

	/* deleting asks first: refusing keeps it */
	AutoAnswer no { "Delete the template", Gtk::RESPONSE_NO };
	auto_answer (&no);
	EXPECT_FALSE (sd.delete_selected_template ());
	EXPECT_EQ (no.answered, 1);
	EXPECT_TRUE (exists (folder));

	AutoAnswer yes { "Delete the template", Gtk::RESPONSE_YES };
	auto_answer (&yes);
	// The row must leave the same model the view already shows: it goes from two rows to one
	// without a new dialog.
	EXPECT_TRUE (sd.delete_selected_template ());
	EXPECT_FALSE (exists (folder));
	EXPECT_EQ (model->children ().size (), 1u);

	/* "Empty Template" cannot be deleted */
	sd.template_view ().get_selection ()->select (model->children ().begin ());
	AutoAnswer refuse { "This type of template cannot be deleted", Gtk::RESPONSE_OK };
	auto_answer (&refuse);
	EXPECT_FALSE (sd.delete_selected_template ());
	EXPECT_EQ (refuse.answered, 1);
}

/* The scripts that set up a new session are offered after "Empty
 * Template" as factory templates, by name, each naming its script; action
 * scripts that set up no session are not; the user's templates follow.
 * A factory template cannot be deleted. */
TEST_F (SessionDialogTest, SetUpScriptsAreOfferedAsFactoryTemplates)
{
	VELMOR::AudioEngine::instance ()->set_backend ("None (Dummy)", "praxel", "");
	std::string const scripts = VELMOR::LuaScripting::user_script_dir ();
	std::string const init = scripts + "/b_band.lua";
	std::string const action = scripts + "/a_choir.lua";
	std::string const plain = scripts + "/c_plain.lua";
	// A SessionInit script is offered by its type alone. Of the two EditorAction scripts only the
	// one with a session_setup function is, so "Not A Template" must not appear.
	write_file (init, "velmor { type = 'SessionInit', name = 'Live Band', description = 'drums, bass, keys' }\n"
	                  "function factory () return function () end end\n");
	write_file (action, "velmor { type = 'EditorAction', name = 'choir', description = 'four voices' }\n"
	                    "function factory () return function () end end\n"
	                    "function session_setup () return true end\n");
	write_file (plain, "velmor { type = 'EditorAction', name = 'Not A Template' }\n"
	                   "function factory () return function () end end\n");
	// The script list is read here and not when the files are written, so this has to come before
	// the dialog is built.
	VELMOR::LuaScripting::instance ().refresh ();
	std::string const user = make_template ("Band");

	// Rows are kept as plain strings so that they can be compared after the dialog is gone and the
	// scripts are deleted; the size check below, which returns on failure, then leaves no script
	// behind for other tests.
	std::vector<std::string> rows;
	{
		SessionDialog sd (SessionDialog::New, "", "", "", true);
		Glib::RefPtr<Gtk::TreeModel> model = sd.template_view ().get_model ();
		Gtk::TreeModel::iterator choir;
		for (auto it = model->children ().begin (); it != model->children ().end (); ++it) {
			std::string name, path, desc, short_with, long_with;
			bool removable = false;
			it->get_value (0, name);
			it->get_value (1, path);
			it->get_value (2, desc);
			it->get_value (3, short_with);
			it->get_value (4, long_with);
			it->get_value (5, removable);
			rows.push_back (name + "|" + path + "|" + desc + "|" + short_with + "|" + long_with + "|" + (removable ? "removable" : "kept"));
			if (name == "choir") {
				choir = it;
			}
		}
		ASSERT_TRUE (choir);
		sd.template_view ().get_selection ()->select (choir);
		// The prefix before the script's path tells a script from a template folder, which is
		// given as a bare path. This script names no master_bus, and the channel count stays at 2.
		EXPECT_EQ (sd.session_template_name (), "urn:velmor:" + action);
		EXPECT_EQ (sd.master_channel_count (), 2);
		AutoAnswer refuse { "This type of template cannot be deleted", Gtk::RESPONSE_OK };
		auto_answer (&refuse);
		EXPECT_FALSE (sd.delete_selected_template ());
		EXPECT_EQ (refuse.answered, 1);
		EXPECT_TRUE (exists (action));
	}
	::unlink (init.c_str ());
	::unlink (action.c_str ());
	::unlink (plain.c_str ());
	VELMOR::LuaScripting::instance ().refresh ();

	ASSERT_EQ (rows.size (), 4u);
	// The 17 characters are the name (14), two separators around an empty path, and the first
	// letter of the description.
	EXPECT_EQ (rows[0].compare (0, 17, "Empty Template||A"), 0) << rows[0];
	// "choir" comes before "Live Band", although an upper-case L sorts before a lower-case c in
	// plain byte order.
	EXPECT_EQ (rows[1], "choir|urn:velmor:" + action + "|four voices|{Factory Template}|{Factory Template}|kept");
	EXPECT_EQ (rows[2], "Live Band|urn:velmor:" + init + "|drums, bass, keys|{Factory Template}|{Factory Template}|kept");
	// "Band|" is five characters, followed by the folder. The user's template comes last even
	// though "Band" would sort first: the groups are not mixed.
	EXPECT_EQ (rows[3].compare (0, 5 + user.size (), "Band|" + user), 0) << rows[3];
	EXPECT_NE (rows[3].find ("|removable"), std::string::npos) << rows[3];
}

TEST_F (SessionDialogTest, TheOpenPageAcceptsSessionsArchivesAndAafFiles)
{
	VELMOR::AudioEngine::instance ()->set_backend ("None (Dummy)", "praxel", "");
	std::string const s = make_session ("song");
	// The contents are a single "x" here and in "nodot", so it is the file name that decides, and
	// an upper-case extension has to count.
	write_file (home + "/thing.AAF", "x");
	write_file (home + "/pack.tar.xz", "x");
	write_file (home + "/junk.praxel", "not a state file");
	write_file (home + "/nodot", "x");

	SessionDialog sd (SessionDialog::Open, "", "", "", true);
	sd.show ();
	struct {
		std::string file;
		bool accepted;
	} cases[] = {
		{ s + "/song.praxel", true },
		{ home + "/thing.AAF", true },
		{ home + "/pack.tar.xz", true },
		/* a state file that does not read opens too: the load says what is wrong and
		 * offers its backup */
		{ home + "/junk.praxel", true },
		{ home + "/nodot", false },
	};
	for (auto const& c : cases) {
		sd.existing_chooser ().set_filename (c.file);
		run_main_loop_until ([&] { return sd.existing_chooser ().get_filename () == c.file; }, 2000);
		// Called only once the chooser reports the new file; before that it would judge the
		// previous one. The refused case comes last, after accepted ones, so it also shows that
		// the button is switched off again.
		sd.existing_file_selected ();
		EXPECT_EQ (sd.open_sensitive (), c.accepted) << c.file;
	}
	bool should_be_new = true;
	sd.existing_chooser ().set_filename (s + "/song.praxel");
	run_main_loop_until ([&] { return sd.existing_chooser ().get_filename () == s + "/song.praxel"; }, 2000);
	// On the open page the session's name is the full path of the chosen state file, unlike the
	// recent page, which gives the bare name.
	EXPECT_EQ (sd.session_name (should_be_new), s + "/song.praxel");
	EXPECT_FALSE (should_be_new);
}

TEST_F (SessionDialogTest, AScriptIsReadForItsDescriptionWithoutEscapingTheSandbox)
{
	// Two of the scripts try to create this file. The result -1 alone would not show that they
	// were stopped before doing so; the missing file does.
	std::string const marker = dir + "/ran";
	struct {
		std::string body;
		// The master_bus value, or 2 when a SessionInit script names none. Anything else gives -1,
		// even an EditorAction with master_bus = 4. For the endless loop the reader itself has to
		// give up, or this test would never return.
		int expected;
	} cases[] = {
		{ "velmor { type = 'SessionInit', name = 'x', master_bus = 1 }", 1 },
		{ "velmor { type = 'SessionInit', name = 'x' }", 2 },
		{ "velmor { type = 'EditorAction', name = 'x', master_bus = 4 }", -1 },
		{ "this is not lua", -1 },
		/* no file or OS access while the descriptor is read */
		{ "io.open('" + marker + "', 'w') velmor { type = 'SessionInit' }", -1 },
		{ "os.execute('touch " + marker + "') velmor { type = 'SessionInit' }", -1 },
		/* and no endless loop */
		{ "while true do end", -1 },
	};
	for (auto const& c : cases) {
		std::string const path = dir + "/script.lua";
		write_file (path, c.body);
		EXPECT_EQ (SessionDialog::meta_master_bus_profile (path), c.expected) << c.body;
	}
	EXPECT_FALSE (exists (marker));
	// A file that cannot be read gives the same -1 as a script that is turned down.
	EXPECT_EQ (SessionDialog::meta_master_bus_profile (dir + "/missing.lua"), -1);
}
