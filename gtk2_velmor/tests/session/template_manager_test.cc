/* The template manager: renaming session templates in place (and refusing
 * names that would leave the template folder), removal only after asking,
 * and export and import of template archives, where an archive entry that
 * leaves its folder makes the whole import fail. */

#include <cstdlib>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/main.h>

#include "velmor/backend/audioengine.h"
#include "velmor/session/directory_names.h"
#include "velmor/session/filename_extensions.h"
#include "velmor/util/filesystem_paths.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"
#include "velmor/session/template_utils.h"

#include "dialogs/session/template_dialog.h"

#include "session_test_env.h"

using namespace SessionTest;

namespace {

class TemplateManagerTest : public Fixture
{
protected:
	void SetUp () override
	{
		Fixture::SetUp ();
		// The backend is chosen but not started; the sessions made in these tests run on an engine
		// that stands still.
		VELMOR::AudioEngine::instance ()->set_backend ("None (Dummy)", "praxel", "");
	}

	/* a user session template made from a saved session */
	std::string make_template (std::string const& name)
	{
		std::string const folder = Glib::build_filename (VELMOR::user_template_directory (), name);
		VELMOR::Session s (*VELMOR::AudioEngine::instance (), dir + "/src-" + name, "src-" + name);
		// EXPECT rather than ASSERT, which cannot be used in a function that returns a value. The
		// folder is therefore returned even when saving failed, and the caller's own checks have
		// to notice. The source session is closed on return; only the template remains.
		EXPECT_EQ (s.save_template (name, "a template for tests"), 0);
		return folder;
	}

	// Column 0 holds the name. Rows come in the order of the model, so comparing the result with a
	// list checks the sorting as well.
	static std::vector<std::string> names (TemplateManager& m)
	{
		std::vector<std::string> out;
		for (auto const& row : m.model ()->children ()) {
			std::string n;
			row.get_value (0, n);
			out.push_back (n);
		}
		return out;
	}
};

} // namespace

TEST_F (TemplateManagerTest, RenamingInPlaceMovesFolderAndFileAndRefusesNamesThatLeaveTheFolder)
{
	std::string const band = make_template ("Band");
	ASSERT_TRUE (exists (band + "/Band.template"));

	TemplateDialog td;
	SessionTemplateManager* m = td.session_page ();
	ASSERT_TRUE (m);
	// Nothing has asked the page to fill itself: making the dialog has to be enough to list
	// templates already on disk.
	ASSERT_EQ (names (*m), std::vector<std::string> { "Band" });

	// "0" is the tree path of the first row, the form in which a cell edit reports its row. The
	// folder and the file inside it both carry the name, so both have to move.
	m->validate_edit ("0", "Combo");
	std::string const combo = Glib::build_filename (VELMOR::user_template_directory (), "Combo");
	EXPECT_TRUE (exists (combo + "/Combo.template"));
	EXPECT_FALSE (exists (combo + "/Band.template"));
	EXPECT_FALSE (exists (band));
	EXPECT_EQ (names (*m), std::vector<std::string> { "Combo" });

	Messages msgs;
	// `escaped` is where a careless join would have put the template: "../Up" from the template
	// folder ends in the configuration folder, and "a/b" would create "a" beside Combo. It is
	// empty where the name is bad but leads nowhere else.
	struct {
		std::string name;
		std::string escaped; /* a path that must not appear */
	} const bad[] = {
		{ "", "" },
		{ "../Up", VELMOR::user_config_directory () + "/Up" },
		{ "a/b", combo + "/../a" },
		{ "tab\tname", "" },
		{ "semi;colon", "" },
	};
	for (auto const& b : bad) {
		// Counted anew for each name, so that every refusal has to report an error of its own and
		// cannot pass on an earlier one.
		size_t const errors = msgs.error.size ();
		m->validate_edit ("0", b.name);
		EXPECT_GT (msgs.error.size (), errors) << b.name;
		EXPECT_TRUE (exists (combo + "/Combo.template")) << b.name;
		if (!b.escaped.empty ()) {
			EXPECT_FALSE (exists (b.escaped)) << b.name;
		}
		EXPECT_EQ (names (*m), std::vector<std::string> { "Combo" }) << b.name;
	}
}

TEST_F (TemplateManagerTest, RemovalAsksFirst)
{
	std::string const folder = make_template ("Strings");
	TemplateDialog td;
	SessionTemplateManager* m = td.session_page ();
	ASSERT_TRUE (m->select_row_named ("Strings"));

	AutoAnswer no { "Remove the template", Gtk::RESPONSE_NO };
	// Registered before the call, because delete_selected_template() does not return until its
	// dialog is answered, and the answer comes from the timer inside the dialog's own loop.
	auto_answer (&no);
	EXPECT_FALSE (m->delete_selected_template ());
	EXPECT_EQ (no.answered, 1);
	EXPECT_TRUE (exists (folder));

	// Has the same text as `no`, which is still on the list but already used, so this one is
	// picked for the second dialog.
	AutoAnswer yes { "Remove the template", Gtk::RESPONSE_YES };
	auto_answer (&yes);
	EXPECT_TRUE (m->delete_selected_template ());
	EXPECT_EQ (yes.answered, 1);
	EXPECT_FALSE (exists (folder));
	// Only the template's own folder may go, not the one that holds them all, even when the last
	// template is removed.
	EXPECT_TRUE (exists (VELMOR::user_template_directory ()));
	EXPECT_TRUE (names (*m).empty ());
}

TEST_F (TemplateManagerTest, ExportedTemplatesComeBackOnImport)
{
	std::string const a = make_template ("Alpha");
	std::string const b = make_template ("Beta");
	TemplateDialog td;
	SessionTemplateManager* m = td.session_page ();
	std::string const archive = dir + "/all.tar.gz";
	ASSERT_EQ (m->export_all_templates_to (archive), 0);
	ASSERT_TRUE (exists (archive));

	// Read before the tree is deleted, so that the content can be compared after the import and
	// not just the file names.
	std::string const alpha_text = read_file (a + "/Alpha.template");
	// The whole template folder goes, so the import has to make it again. The list is not refilled
	// by hand afterwards either: the import must update it.
	remove_tree (VELMOR::user_template_directory ());
	ASSERT_FALSE (exists (a));

	EXPECT_EQ (m->import_template_set_from (archive), 0);
	EXPECT_TRUE (exists (a + "/Alpha.template"));
	EXPECT_TRUE (exists (b + "/Beta.template"));
	EXPECT_EQ (read_file (a + "/Alpha.template"), alpha_text);
	EXPECT_EQ (names (*m), (std::vector<std::string> { "Alpha", "Beta" }));
}

TEST_F (TemplateManagerTest, AnArchiveWithAnEntryLeavingItsFolderImportsNothing)
{
	/* one good template and an entry that climbs out of the unpacking folder */
	std::string const stage = dir + "/stage";
	// make_template() also installs Seed among the user's templates, which is why the list at the
	// end holds Seed and nothing else.
	write_file (stage + "/top/templates/Good/Good.template", read_file (make_template ("Seed") + "/Seed.template"));
	// tar runs in stage/top, where "templates/.." is stage/top itself and one more ".." is stage,
	// so templates/../../escape.txt names this file. Unpacked elsewhere, the same name lands one
	// level above the unpacking folder.
	write_file (stage + "/escape.txt", "x");
	std::string const archive = dir + "/evil.tar.gz";
	/* -P keeps the ".." that tar would otherwise take out of the name */
	std::string const cmd = "cd '" + stage + "/top' && tar -czPf '" + archive + "' templates/Good/Good.template templates/../../escape.txt 2>/dev/null";
	ASSERT_EQ (system (cmd.c_str ()), 0);

	TemplateDialog td;
	SessionTemplateManager* m = td.session_page ();
	// The good entry comes first in the archive, so an import that copied entries as it met them
	// would have left Good behind before it failed.
	EXPECT_NE (m->import_template_set_from (archive), 0);
	EXPECT_FALSE (exists (Glib::build_filename (VELMOR::user_template_directory (), "Good")));
	EXPECT_FALSE (exists (VELMOR::user_config_directory () + "/escape.txt"));
	EXPECT_FALSE (exists (Glib::path_get_dirname (VELMOR::user_config_directory ()) + "/escape.txt"));
	EXPECT_EQ (names (*m), std::vector<std::string> { "Seed" });
}

TEST_F (TemplateManagerTest, TrackTemplatesRenameTheirFileAndNameAndAreRemovedAfterAsking)
{
	std::string const dir_t = VELMOR::user_route_template_directory ();
	g_mkdir_with_parents (dir_t.c_str (), 0755);
	{
		// The block closes the session before the dialog is made; only the saved template file is
		// needed from here on.
		VELMOR::Session s (*VELMOR::AudioEngine::instance (), dir + "/src-kit", "src-kit");
		s.new_audio_track (1, 2, 0, 1, "Drums", 0);
		std::shared_ptr<VELMOR::Route> r = s.route_by_name ("Drums");
		ASSERT_TRUE (r);
		ASSERT_EQ (r->save_as_template (dir_t + "/Kit.template", "Kit", "drums"), 0);
	}

	TemplateDialog td;
	RouteTemplateManager* m = td.route_page ();
	ASSERT_EQ (names (*m), std::vector<std::string> { "Kit" });

	// A track template is a single file in the folder, not a folder of its own as a session
	// template is, so just the file name changes on disk.
	m->validate_edit ("0", "Percussion");
	EXPECT_TRUE (exists (dir_t + "/Percussion.template"));
	EXPECT_FALSE (exists (dir_t + "/Kit.template"));
	std::vector<VELMOR::TemplateInfo> found;
	// Searches the disk again instead of trusting the row, so the new name must have been saved
	// and the old one must be gone.
	VELMOR::find_route_templates (found);
	ASSERT_EQ (found.size (), 1u);
	EXPECT_EQ (found[0].name, "Percussion");

	Messages msgs;
	// Joined to the folder this would be Up.template one level higher, in the configuration
	// folder, which is the path checked below.
	m->validate_edit ("0", "../Up");
	EXPECT_FALSE (msgs.error.empty ());
	EXPECT_FALSE (exists (VELMOR::user_config_directory () + "/Up.template"));
	EXPECT_TRUE (exists (dir_t + "/Percussion.template"));

	ASSERT_TRUE (m->select_row_named ("Percussion"));
	AutoAnswer yes { "Remove the template", Gtk::RESPONSE_YES };
	auto_answer (&yes);
	EXPECT_TRUE (m->delete_selected_template ());
	EXPECT_EQ (yes.answered, 1);
	EXPECT_FALSE (exists (dir_t + "/Percussion.template"));
	EXPECT_TRUE (exists (dir_t));
}

namespace {

/* a strip state: one route whose plug-in keeps its state in a folder named after the template */
std::string
strip_state_xml (std::string const& state_dir)
{
	// template-dir is an absolute path, so it goes stale when the folder is renamed or unpacked
	// elsewhere. The checks on renaming and on exporting both look at this attribute.
	return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<RouteState><Routes><Route name=\"Vox\"><Processor name=\"Comp\"><lv2 template-dir=\"" +
	       state_dir + "\"/></Processor></Route></Routes></RouteState>\n";
}

} // namespace

TEST_F (TemplateManagerTest, StripStatesAreListedFromTheUsersAndTheDataFoldersRenamedAndRemoved)
{
	// Needed only to learn the user's folder. The files are written after this dialog was made, so
	// a second one is opened below to list them.
	TemplateDialog probe;
	std::string const user = probe.strip_page ()->templates_dir ();
	std::string const shipped = data_dir + "/" + VELMOR::routestates_dir_name;
	std::string const sfx = VELMOR::routestate_suffix;
	for (std::string const n : { "beta", "Alpha" }) {
		write_file (user + "/" + n + "/" + n + sfx, strip_state_xml (user + "/" + n));
	}
	write_file (user + "/Alpha/Comp/state.ttl", "state");
	write_file (shipped + "/gamma/gamma" + sfx, strip_state_xml (shipped + "/gamma"));
	// Has the right suffix but lies directly in the folder. A strip state is a folder, so this
	// must not be listed, while the folder Empty is listed although it holds no state file.
	write_file (user + "/not-a-folder" + sfx, "<RouteState/>");
	g_mkdir_with_parents ((user + "/Empty").c_str (), 0755);
	/* a file where the folder of a new name would go */
	write_file (user + "/Taken", "not a strip state");

	TemplateDialog td;
	StripStateManager* m = td.strip_page ();
	ASSERT_TRUE (m);
	// The order ignores case: by byte value "Empty" would come before "beta". User and shipped
	// entries are sorted together.
	EXPECT_EQ (names (*m), (std::vector<std::string> { "Alpha", "beta", "Empty", "gamma" }));

	/* selecting one: no description to edit, but it can be renamed and removed */
	ASSERT_TRUE (m->select_row_named ("Alpha"));
	EXPECT_EQ (m->description_view ().get_buffer ()->get_text (), "Strip Templates currently have no user-editable description");
	EXPECT_FALSE (m->description_view ().get_sensitive ());
	EXPECT_FALSE (m->save_description_button ().get_sensitive ());

	/* renaming moves the folder, rewrites the file under the new name and re-points the plug-in state */
	m->validate_edit ("0", "Delta");
	EXPECT_FALSE (exists (user + "/Alpha"));
	ASSERT_TRUE (exists (user + "/Delta/Delta" + sfx));
	EXPECT_FALSE (exists (user + "/Delta/Alpha" + sfx));
	EXPECT_TRUE (exists (user + "/Delta/Comp/state.ttl"));
	EXPECT_NE (read_file (user + "/Delta/Delta" + sfx).find ("template-dir=\"" + user + "/Delta\""), std::string::npos)
	        << read_file (user + "/Delta/Delta" + sfx);
	/* and the renamed one is still listed when the page is filled again */
	m->init ();
	// Sorted by its new name, Delta moves from the first row to the second, so row numbers used
	// before are no longer valid.
	EXPECT_EQ (names (*m), (std::vector<std::string> { "beta", "Delta", "Empty", "gamma" }));

	Messages msgs;
	// Empty has no state file to read, so its rename fails at parsing. beta has one, but a plain
	// file called Taken sits where its folder would go, so the failure comes later, when the
	// folder is moved.
	struct {
		std::string from;
		std::string to;
		std::string message;
	} const refused[] = {
		{ "Empty", "Full", "Could not parse template file" },
		{ "beta", "Taken", "Could not rename template directory" },
	};
	for (auto const& r : refused) {
		size_t const before = msgs.error.size ();
		std::vector<std::string> const rows = names (*m);
		// The row is looked up by name each time: beta is row 0 and Empty row 2 in the list above.
		int const row = std::find (rows.begin (), rows.end (), r.from) - rows.begin ();
		m->validate_edit (std::to_string (row), r.to);
		// ASSERT, because the next line reads the last message and there may be none.
		ASSERT_GT (msgs.error.size (), before) << r.from;
		EXPECT_NE (msgs.error.back ().find (r.message), std::string::npos) << msgs.error.back ();
		EXPECT_EQ (names (*m), rows) << r.from;
		EXPECT_TRUE (exists (user + "/" + r.from)) << r.from;
		EXPECT_FALSE (exists (user + "/" + r.from + "/" + r.to + sfx)) << r.from;
	}
	// The failed move to Taken must leave the state file under its old name too, not only the
	// folder.
	EXPECT_TRUE (exists (user + "/beta/beta" + sfx));

	/* exported strip states name their plug-in state folders relative to the template folder */
	std::string const archive = dir + "/strips.tar.gz";
	ASSERT_EQ (m->export_all_templates_to (archive), 0);
	std::string const out = dir + "/unpacked";
	g_mkdir_with_parents (out.c_str (), 0755);
	ASSERT_EQ (system (("tar -xf '" + archive + "' -C '" + out + "'").c_str ()), 0);
	std::string const exported = read_file (out + "/" + VELMOR::routestates_dir_name + "/beta/beta" + sfx);
	EXPECT_NE (exported.find ("template-dir=\"$TEMPLATEDIR/beta\""), std::string::npos) << exported;
	// The export writes the placeholder into the archive's copy only; the user's own file keeps
	// its absolute path.
	EXPECT_NE (read_file (user + "/beta/beta" + sfx).find ("template-dir=\"" + user + "/beta\""), std::string::npos);

	/* removing: the user's own goes after asking, a shipped one is never touched */
	ASSERT_TRUE (m->select_row_named ("gamma"));
	// gamma lies in the data folder, not the user's. No answer is registered at this point, so the
	// refusal has to come without a dialog that waits for one.
	EXPECT_FALSE (m->delete_selected_template (false));
	EXPECT_TRUE (exists (shipped + "/gamma/gamma" + sfx));
	ASSERT_TRUE (m->select_row_named ("Delta"));
	AutoAnswer yes { "Remove the template", Gtk::RESPONSE_YES };
	auto_answer (&yes);
	EXPECT_TRUE (m->delete_selected_template ());
	EXPECT_EQ (yes.answered, 1);
	EXPECT_FALSE (exists (user + "/Delta"));
	EXPECT_TRUE (exists (user));
	// Empty and beta outlived the refused renames, and gamma the refused removal; only Delta is
	// gone.
	EXPECT_EQ (names (*m), (std::vector<std::string> { "beta", "Empty", "gamma" }));
}
