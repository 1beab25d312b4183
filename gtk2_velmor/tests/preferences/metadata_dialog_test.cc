/* The session metadata fields, sets, editor and importer with real widgets,
 * on a real session of the dummy backend. */

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <glib.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtk/gtk.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>
#include <gtest/gtest.h>

#include "../common/program_fixture.h"
#include "../common/message_answers.h"
#include "../common/test_support.h"

#include "zelt/pthread_utils.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "velmor/backend/audioengine.h"
#include "velmor/session/filename_extensions.h"
#include "velmor/session/session.h"
#include "velmor/session/session_metadata.h"
#include "velmor/util/velmor.h"

#include "config/ui_config.h"

#include "app/startup/gtk_velmor_enums.h"

#include "preferences/session/session_metadata_dialog.h"

using namespace std;
using VELMOR::SessionMetadata;

namespace {

// Tests the metadata fields on their own first, then the editor and the importer as modal dialogs
// on a real session. Since run and import_from block, each dialog test first hands when_running a
// callback that reads and edits the widgets and then clicks a button; the outcome is checked after
// the dialog returns. The tests share one session and one global SessionMetadata, which SetUp
// empties and marks clean each time. The shared temporary folder also takes the session files
// written for the importer.
std::string tmpdir;
VELMOR::Session* session = nullptr;

// Asks for the global instance at each call, so no test keeps a reference to it while the session
// is deleted and made again.
SessionMetadata&
meta ()
{
	return *SessionMetadata::Metadata ();
}

using program_fixture::iterate_for;
using test_support::write_file;

/* Runs `act` from the main loop once a modal dialog runs; `act` must end it.
 * Should it not, the dialog is cancelled so that the test does not hang. */
void
when_running (Gtk::Dialog& d, std::function<void ()> act)
{
	// The callback is copied because when_running returns before the timer fires. The dialog is
	// held by reference and must live until then, which it does as the caller goes straight on to
	// run it.
	Glib::signal_timeout ().connect ([&d, act] () {
		// Not shown yet: returning true keeps the timer, which looks again 20 ms later.
		if (!d.get_visible ()) {
			return true;
		}
		act ();
		// Also reached when an ASSERT inside the callback returns early, before its button is
		// clicked.
		if (d.get_visible ()) {
			ADD_FAILURE () << "the dialog was left open";
			d.response (Gtk::RESPONSE_CANCEL);
		}
		// Ends the timer, so the callback runs once only.
		return false;
	}, 20);
}

class Metadata : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		// Set before the session starts, so that it finds the build tree's files; the last
		// argument replaces values already in the environment.
		setenv ("VELMOR_CONFIG_PATH", PRAXEL_BUILD_DIR "/etc/praxel", 1);
		setenv ("VELMOR_DATA_PATH", PRAXEL_BUILD_DIR "/share/praxel", 1);
		ASSERT_TRUE (program_fixture::start_bare_session ("praxel-prefs", "preferences_tests", "praxel-prefs-test", tmpdir, session));
	}

	// Passes the session as it is by then, since the reload test replaces the one that
	// SetUpTestSuite started.
	static void TearDownTestSuite () { program_fixture::stop_bare_session (tmpdir, session); }

protected:
	void SetUp () override
	{
		meta ().clear_session_data ();
		for (auto const& k : SessionMetadata::user_field_keys ()) {
			meta ().set_value (k, "");
		}
		// Earlier tests leave the session modified, and those that expect dirty to be false
		// afterwards need it clean at the start.
		session->set_clean ();
	}
};

// Returns the first field of that name, or null if there is none or it is of another type. Callers
// use the result at once, so both name and type must match the set. The field stays owned by the
// set.
template <typename T>
T*
field_of (SessionMetadataSet const& set, std::string const& name)
{
	for (MetadataPtr const& f : set.fields ()) {
		if (f->get_name () == name) {
			return dynamic_cast<T*> (f.get ());
		}
	}
	return nullptr;
}

} // namespace

/* -- fields -- */

TEST_F (Metadata, NumberEntriesKeepDigitsOnlyAndShowZeroAsEmpty)
{
	NumberMetadataField f (&SessionMetadata::track_number, &SessionMetadata::set_track_number, "Track Number", 4, 50);
	Gtk::Window w;
	Gtk::Entry* e = dynamic_cast<Gtk::Entry*> (&f.edit_widget ());
	ASSERT_TRUE (e);
	w.add (*e);

	struct Case {
		char const* typed;
		char const* shown;
		uint32_t stored;
	};
	// Typed text is filtered to digits and then shown as a number: "007" loses its zeros, "x-1"
	// loses its sign as well as the letter, and "98765" is cut to the field's four characters.
	for (Case const& c : std::vector<Case>{ { "12a3", "123", 123 }, { "007", "7", 7 }, { "0", "", 0 }, { "x-1", "1", 1 }, { "98765", "9876", 9876 } }) {
		e->set_text (c.typed);
		EXPECT_EQ (e->get_text (), c.shown) << c.typed;
		EXPECT_EQ (f.get_value (), c.shown) << c.typed;
		SessionMetadata m;
		// Starts from a value that no case stores, so a save that wrote nothing would show, above
		// all for "0", where the empty entry has to store 0.
		m.set_track_number (55);
		f.save_data (m);
		EXPECT_EQ (m.track_number (), c.stored) << c.typed;
	}

	/* a loaded 0 is an empty entry; a loaded number is shown */
	SessionMetadata m;
	f.load_data (m);
	EXPECT_EQ (e->get_text (), "");
	m.set_track_number (12);
	f.load_data (m);
	EXPECT_EQ (e->get_text (), "12");

	// Too large for 32 bits: the result stops at the highest value, where wrapping round would
	// give 1215752191.
	EXPECT_EQ (f.str_to_uint ("99999999999"), 4294967295u);
	// Text without a digit counts as 0, which in turn is shown as an empty string.
	EXPECT_EQ (f.str_to_uint ("+-"), 0u);
	EXPECT_EQ (f.uint_to_str (0), "");

	/* the entry takes no more characters than the field's maximum length */
	NumberMetadataField track (&SessionMetadata::track_number, &SessionMetadata::set_track_number, "Track Number", 3, 50);
	Gtk::Entry* t = dynamic_cast<Gtk::Entry*> (&track.edit_widget ());
	Gtk::Window w2;
	w2.add (*t);
	t->set_text ("1234");
	EXPECT_EQ (track.get_value (), "123");
}

TEST_F (Metadata, BarcodeStatusFollowsTheCheckDigit)
{
	EAN13MetadataField f (&SessionMetadata::barcode, &SessionMetadata::set_barcode, "EAN barcode", 13);
	Gtk::Window w;
	Gtk::VBox box;
	w.add (box);
	Gtk::Entry* e = dynamic_cast<Gtk::Entry*> (&f.edit_widget ());
	box.pack_start (*e);
	box.pack_start (*f.status_label);

	struct Case {
		char const* typed;
		char const* value;
		char const* status; /* the label's visible text */
	};
	/* 400638133393: weighted sum 1*... gives the check digit 1 */
	for (Case const& c : std::vector<Case>{
	             { "4006381333931", "4006381333931", "EAN Check digit OK: 1" },
	             { "4006381333932", "4006381333932", "EAN Check digit error: 2 (expected 1)" },
	             { "0000000000000", "0000000000000", "EAN Check digit OK: 0" },
	             { "12345", "12345", "EAN Length error: 5 (<13)" },
	             { "1234-567", "1234567", "EAN Length error: 7 (<13)" },
	             { "", "", "" },
	     }) {
		// The twelve digits before the last are weighted 1, 3, 1, 3 and so on: for 400638133393
		// that is 4+0+0+18+3+24+1+9+3+9+9+9 = 89, and 1 is missing to the next ten. Twelve zeros
		// need 0, not 10. The dash in "1234-567" is dropped, which leaves seven digits and a
		// length error.
		e->set_text (c.typed);
		EXPECT_EQ (e->get_text (), c.value) << c.typed;
		EXPECT_EQ (f.get_value (), c.value) << c.typed;
		EXPECT_EQ (f.status_label->get_text (), c.status) << c.typed;
	}

	/* a loaded value keeps its text; the status is worked out on its digits
	 * alone, as a typed value's is */
	struct Loaded {
		char const* text;
		char const* status;
	};
	for (Loaded const& l : std::vector<Loaded>{ { "40063813339311", "EAN Length error: 14 (<13)" },
	                                            { "4006-381-33393-1", "EAN Check digit OK: 1" },
	                                            { "4 006381 333932", "EAN Check digit error: 2 (expected 1)" },
	                                            { "400638133393A", "EAN Length error: 12 (<13)" },
	                                            { "-", "" } }) {
		// A new field for each text, so that no status can be left over from the one before.
		EAN13MetadataField g (&SessionMetadata::barcode, &SessionMetadata::set_barcode, "EAN barcode", 13);
		SessionMetadata m;
		m.set_barcode (l.text);
		g.load_data (m);
		// Unlike a typed value, this one still has its dashes, spaces or letters. "400638133393A"
		// is 13 characters long but counts as 12 digits, and "-" has none, so its status is empty
		// like that of an empty entry.
		EXPECT_EQ (g.get_value (), l.text);
		EXPECT_EQ (g.status_label->get_text (), l.status) << l.text;
	}
}

TEST_F (Metadata, CopiesStartEmptyAndOnlyTheNewestWidgetFollowsLoads)
{
	TextMetadataField f (&SessionMetadata::title, &SessionMetadata::set_title, "Title", 50);
	SessionMetadata m;
	m.set_title ("First");
	f.load_data (m);
	// A copy takes the name along but not the value.
	MetadataPtr c = f.copy ();
	EXPECT_EQ (c->get_value (), "");
	EXPECT_EQ (c->get_name (), "Title");

	Gtk::HBox box;
	// Each call makes a new entry filled with the field's present value, and the field then keeps
	// track of the latest one only. So the first entry still says "First" after the second load.
	Gtk::Entry* first = dynamic_cast<Gtk::Entry*> (&f.edit_widget ());
	Gtk::Entry* second = dynamic_cast<Gtk::Entry*> (&f.edit_widget ());
	box.pack_start (*first);
	box.pack_start (*second);
	m.set_title ("Second");
	f.load_data (m);
	EXPECT_EQ (first->get_text (), "First");
	EXPECT_EQ (second->get_text (), "Second");
	EXPECT_EQ (dynamic_cast<Gtk::Label&> (f.name_widget ()).get_text (), "Title:");

	/* a long text copies into a one-line field */
	LongTextMetadataField d (&SessionMetadata::description, &SessionMetadata::set_description, "Description", 50);
	// The temporary copy lives until the end of the statement, long enough for the cast to look at
	// it.
	EXPECT_TRUE (dynamic_cast<TextMetadataField*> (d.copy ().get ()));
	EXPECT_FALSE (dynamic_cast<LongTextMetadataField*> (d.copy ().get ()));
}

/* -- the editor -- */

TEST_F (Metadata, EditorShowsTheTabsAndWritesEditsOnOk)
{
	meta ().set_title ("Old title");
	// Not touched in the form below; it shows that OK leaves an unedited field's value as it was.
	meta ().set_artist ("Kept artist");

	SessionMetadataEditor editor;
	editor.set_session (session);

	std::vector<std::string> tabs;
	std::vector<size_t> counts;
	std::string last_people_label, album_last_child;
	// The callback fills the variables above, which are compared after the dialog has closed.
	when_running (editor, [&] () {
		Gtk::Notebook& nb (editor.get_notebook ());
		for (int i = 0; i < nb.get_n_pages (); ++i) {
			tabs.push_back (nb.get_tab_label_text (*nb.get_nth_page (i)));
		}
		for (auto const& s : editor.sets ()) {
			counts.push_back (s->fields ().size ());
		}
		// The sets stand in the order of the tabs: 0 User, 1 Track, 2 Album, 3 People, 4 School, 5
		// Description. A new tab in between shifts these numbers.
		auto it = editor.sets ().begin ();
		SessionMetadataSet& track (**std::next (it, 1));
		SessionMetadataSet& album (**std::next (it, 2));
		SessionMetadataSet& people (**std::next (it, 3));
		SessionMetadataSet& desc (**std::next (it, 5));
		last_people_label = people.fields ().back ()->get_name ();

		/* the form is loaded from the session's metadata */
		EXPECT_EQ (field_of<TextMetadataField> (track, "Title")->entry ()->get_text (), "Old title");

		/* the barcode's status sits under the album form */
		Gtk::VBox& album_page (dynamic_cast<Gtk::VBox&> (album.get_widget ()));
		EXPECT_EQ (album_page.get_children ().size (), 2u);

		field_of<TextMetadataField> (**it, "Name")->entry ()->set_text ("Editing user");
		field_of<TextMetadataField> (track, "Title")->entry ()->set_text ("New title");
		// The letter o is dropped like any other character that is not a digit, so the year stored
		// is 224.
		field_of<NumberMetadataField> (album, "Year")->entry ()->set_text ("2o24");
		field_of<LongTextMetadataField> (desc, "Description")->text_view ()->get_buffer ()->set_text ("two\nlines");
		// Clicking OK ends the run call below, which has been blocking all the while.
		editor.get_ok_button ()->clicked ();
	});
	editor.run ();

	EXPECT_EQ (tabs, (std::vector<std::string>{ "User", "Track", "Album", "People", "School", "Description" }));
	EXPECT_EQ (counts, (std::vector<size_t>{ 5, 8, 10, 9, 2, 1 }));
	EXPECT_EQ (last_people_label, "Mixer");

	/* the user's details are kept for new sessions as well */
	SessionMetadata defaults;
	// Set beforehand so that the name found afterwards can only have come from the saved user
	// file.
	defaults.set_user_name ("kept unless the file says otherwise");
	ASSERT_EQ (0, defaults.load_user_state ());
	EXPECT_EQ (defaults.user_name (), "Editing user");
	// The user file brings no session fields along, so the title stays empty.
	EXPECT_EQ (defaults.title (), "");
	EXPECT_EQ (meta ().title (), "New title");
	EXPECT_EQ (meta ().year (), 224u);
	EXPECT_EQ (meta ().artist (), "Kept artist");
	EXPECT_EQ (meta ().description (), "two\nlines");
	EXPECT_TRUE (session->dirty ());
}

TEST_F (Metadata, EditorCancelWritesNothing)
{
	meta ().set_title ("Untouched");
	{
		// The inner block destroys this editor before the second one is made.
		SessionMetadataEditor editor;
		editor.set_session (session);
		when_running (editor, [&] () {
			SessionMetadataSet& track (**std::next (editor.sets ().begin (), 1));
			field_of<TextMetadataField> (track, "Title")->entry ()->set_text ("Edited");
			editor.get_cancel_button ()->clicked ();
		});
		editor.run ();
	}
	EXPECT_EQ (meta ().title (), "Untouched");
	EXPECT_FALSE (session->dirty ());

	/* OK without a change still marks the session modified */
	SessionMetadataEditor editor;
	editor.set_session (session);
	when_running (editor, [&] () { editor.get_ok_button ()->clicked (); });
	editor.run ();
	EXPECT_EQ (meta ().title (), "Untouched");
	EXPECT_TRUE (session->dirty ());
}

/* What the editor writes is saved with the session and back after reloading it. */
TEST_F (Metadata, EditsSurviveSavingAndReloadingTheSession)
{
	meta ().set_user_email ("me@example.org");
	{
		SessionMetadataEditor editor;
		editor.set_session (session);
		when_running (editor, [&] () {
			auto it = editor.sets ().begin ();
			// Characters with a meaning in XML have to come back unchanged from the saved file.
			field_of<TextMetadataField> (**std::next (it, 1), "Artist")->entry ()->set_text ("Saved <artist> & co");
			field_of<NumberMetadataField> (**std::next (it, 2), "Total Tracks")->entry ()->set_text ("12");
			editor.get_ok_button ()->clicked ();
		});
		editor.run ();
	}
	ASSERT_EQ (0, session->save_state (""));

	/* the values must come from the file, not from memory */
	meta ().clear_session_data ();
	// Loading must also replace a value that is already there, not just fill empty ones.
	meta ().set_artist ("stale");
	// Copied now, because the session that gives the path is deleted on the next line.
	std::string const folder = session->path ();
	delete session;
	// Cleared so that the suite's clean-up would not be left with a deleted session if making the
	// new one threw.
	session = nullptr;
	VELMOR::BusProfile bp;
	session = new VELMOR::Session (*VELMOR::AudioEngine::instance (), folder, "sess", &bp);

	EXPECT_EQ (meta ().artist (), "Saved <artist> & co");
	EXPECT_EQ (meta ().total_tracks (), 12u);
	EXPECT_EQ (meta ().user_email (), "me@example.org");

	/* and the editor shows them */
	SessionMetadataEditor editor;
	editor.set_session (session);
	std::string shown;
	when_running (editor, [&] () {
		shown = field_of<TextMetadataField> (**std::next (editor.sets ().begin (), 1), "Artist")->entry ()->get_text ();
		editor.get_cancel_button ()->clicked ();
	});
	editor.run ();
	EXPECT_EQ (shown, "Saved <artist> & co");
}

/* -- the importer -- */

namespace {

// Writes the body as it stands to a session file in a folder of the same name and returns the
// file's path. Nothing checks the text, so a test can pass broken XML on purpose.
std::string
other_session (std::string const& name, std::string const& body)
{
	std::string const folder = Glib::build_filename (tmpdir, name);
	g_mkdir_with_parents (folder.c_str (), 0755);
	std::string const file = Glib::build_filename (folder, name + VELMOR::statefile_suffix);
	write_file (file, body);
	return file;
}

} // namespace

TEST_F (Metadata, ImporterTakesOnlyTheChosenFields)
{
	meta ().set_title ("Mine");
	meta ().set_artist ("My artist");
	meta ().set_user_name ("Me");

	// The file also holds a user name, which must not get through, and an ampersand, which is
	// decoded on reading and has to be escaped again for the list's markup.
	std::string const file = other_session ("other", "<?xml version=\"1.0\"?>\n<Session version=\"3000\"><Metadata>"
	                                                 "<title>Theirs &amp; ours</title><artist>Their artist</artist>"
	                                                 "<album>Their album</album><year>1987</year>"
	                                                 "<user_name>Them</user_name></Metadata></Session>\n");

	SessionMetadataImporter importer;
	importer.set_session (session);

	std::vector<std::string> tabs, select_all;
	std::string title_values;
	// Must be set up before import_from, which reads the file and then blocks in the dialog.
	when_running (importer, [&] () {
		Gtk::Notebook& nb (importer.get_notebook ());
		for (int i = 0; i < nb.get_n_pages (); ++i) {
			tabs.push_back (nb.get_tab_label_text (*nb.get_nth_page (i)));
		}
		for (Gtk::Widget* w : importer.get_select_all_row ().get_children ()) {
			// The row may hold other widgets too; only the check buttons count, and their labels
			// must match the tabs.
			if (Gtk::CheckButton* c = dynamic_cast<Gtk::CheckButton*> (w)) {
				select_all.push_back (c->get_label ());
			}
		}
		// There is no User set here, so the numbers are one lower than in the editor: 0 is Track
		// and 1 is Album.
		auto it = importer.sets ().begin ();
		SessionMetadataSetImportable& track (dynamic_cast<SessionMetadataSetImportable&> (**it));
		SessionMetadataSetImportable& album (dynamic_cast<SessionMetadataSetImportable&> (**std::next (it, 1)));
		EXPECT_EQ (&track.get_widget (), &track.view ());

		/* every row starts unchecked; the title row shows both values */
		Gtk::TreeModel::Row title_row = *track.model ()->children ().begin ();
		EXPECT_FALSE (bool (title_row[track.columns ().import_column]));
		title_values = Glib::ustring (title_row[track.columns ().values_column]);

		/* tick the title row through its check box */
		Gtk::CellRendererToggle* toggle = dynamic_cast<Gtk::CellRendererToggle*> (track.view ().get_column (0)->get_first_cell_renderer ());
		ASSERT_TRUE (toggle);
		// Sends what a click on the check box would; "0" is the tree path of the top row, the
		// title.
		g_signal_emit_by_name (toggle->gobj (), "toggled", "0");
		// One row of several is ticked, neither none nor all, so the select-all box shows the
		// state in between.
		EXPECT_TRUE (track.select_all_button ().get_inconsistent ());

		/* the whole album tab through its select-all box */
		album.select_all_button ().set_active (true);
		EXPECT_FALSE (album.select_all_button ().get_inconsistent ());
		Gtk::TreeModel::Children rows = album.model ()->children ();
		// There is a row for each album field, although the file gives only the album and the
		// year.
		EXPECT_EQ (rows.size (), 10u);
		for (Gtk::TreeModel::iterator r = rows.begin (); r != rows.end (); ++r) {
			EXPECT_TRUE (bool ((*r)[album.columns ().import_column]));
		}
		importer.get_ok_button ()->clicked ();
	});
	importer.import_from (file);

	EXPECT_EQ (tabs, (std::vector<std::string>{ "Track", "Album", "People", "School", "Description" }));
	EXPECT_EQ (select_all, tabs);
	// The session's own value comes first, pale, with the file's value in bold below it.
	EXPECT_EQ (title_values, "<span weight=\"ultralight\" color=\"#777\">Mine</span>\n<span weight=\"bold\">Theirs &amp; ours</span>");
	EXPECT_EQ (meta ().title (), "Theirs & ours");
	EXPECT_EQ (meta ().artist (), "My artist"); /* not ticked */
	EXPECT_EQ (meta ().album (), "Their album");
	EXPECT_EQ (meta ().year (), 1987u);
	EXPECT_EQ (meta ().user_name (), "Me"); /* no user tab in the importer */
	EXPECT_TRUE (session->dirty ());
}

TEST_F (Metadata, ImporterReportsFilesItCannotUse)
{
	// The path is a std::string because most cases build it at run time; other_session writes its
	// file while the list below is being filled.
	struct Case {
		char const* what;
		std::string path;
		char const* warning; /* "" for none */
	};
	std::vector<Case> const cases = {
		{ "not XML", other_session ("broken", "<Session><Metadata>"), "This session file could not be read!" },
		{ "no metadata", other_session ("old", "<Session version=\"2000\"/>"),
		  "The session file didn't contain metadata!\nMaybe this is an old session format?" },
		{ "no session", Glib::build_filename (tmpdir, "nothing-here.txt"), "" },
		{ "empty path", "", "" },
	};

	meta ().set_title ("Mine");
	for (Case const& c : cases) {
		// In place before the import, so that it catches the message, and made anew in each round,
		// so that its texts belong to this case alone.
		test_support::MessageAnswers warnings;
		SessionMetadataImporter importer;
		importer.set_session (session);
		importer.import_from (c.path);
		iterate_for (50);
		EXPECT_FALSE (importer.get_visible ()) << c.what;
		// No tabs have been added, so the importer gave up before building its form.
		EXPECT_EQ (importer.get_notebook ().get_n_pages (), 0) << c.what;
		if (*c.warning) {
			EXPECT_EQ (warnings.texts, std::vector<std::string>{ c.warning }) << c.what;
		} else {
			EXPECT_TRUE (warnings.texts.empty ()) << c.what;
		}
	}
	EXPECT_EQ (meta ().title (), "Mine");
	EXPECT_FALSE (session->dirty ());
}

TEST_F (Metadata, WithoutASessionNothingIsShown)
{
	SessionMetadataImporter importer;
	// No session was set and no timer is there to close the dialog, so run has to return by itself
	// or the test would hang.
	importer.run ();
	EXPECT_FALSE (importer.get_visible ());

	SessionMetadataSetImportable set ("Track");
	set.add_data_field (MetadataPtr (new TextMetadataField (&SessionMetadata::title, &SessionMetadata::set_title, "Title")));
	SessionMetadata other;
	other.set_title ("x");
	// The set has a field and a value to offer but no session to compare with, so it adds no row.
	set.load_extra_data (other);
	EXPECT_EQ (set.model ()->children ().size (), 0u);
}
