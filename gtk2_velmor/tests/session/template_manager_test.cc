/* The template manager: renaming session templates in place (and refusing
 * names that would leave the template folder), removal only after asking,
 * and export and import of template archives, where an archive entry that
 * leaves its folder makes the whole import fail. */

#include <cstdlib>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/main.h>

#include "velmor/audioengine.h"
#include "velmor/filesystem_paths.h"
#include "velmor/route.h"
#include "velmor/session.h"
#include "velmor/template_utils.h"

#include "app/template_dialog.h"

#include "session_test_env.h"

using namespace SessionTest;

namespace {

class TemplateManagerTest : public Fixture
{
protected:
	void SetUp () override
	{
		Fixture::SetUp ();
		VELMOR::AudioEngine::instance ()->set_backend ("None (Dummy)", "praxel", "");
	}

	/* a user session template made from a saved session */
	std::string make_template (std::string const& name)
	{
		std::string const folder = Glib::build_filename (VELMOR::user_template_directory (), name);
		VELMOR::Session s (*VELMOR::AudioEngine::instance (), dir + "/src-" + name, "src-" + name);
		EXPECT_EQ (s.save_template (name, "a template for tests"), 0);
		return folder;
	}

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
	ASSERT_EQ (names (*m), std::vector<std::string> { "Band" });

	m->validate_edit ("0", "Combo");
	std::string const combo = Glib::build_filename (VELMOR::user_template_directory (), "Combo");
	EXPECT_TRUE (exists (combo + "/Combo.template"));
	EXPECT_FALSE (exists (combo + "/Band.template"));
	EXPECT_FALSE (exists (band));
	EXPECT_EQ (names (*m), std::vector<std::string> { "Combo" });

	Messages msgs;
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
	auto_answer (&no);
	EXPECT_FALSE (m->delete_selected_template ());
	EXPECT_EQ (no.answered, 1);
	EXPECT_TRUE (exists (folder));

	AutoAnswer yes { "Remove the template", Gtk::RESPONSE_YES };
	auto_answer (&yes);
	EXPECT_TRUE (m->delete_selected_template ());
	EXPECT_EQ (yes.answered, 1);
	EXPECT_FALSE (exists (folder));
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

	std::string const alpha_text = read_file (a + "/Alpha.template");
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
	write_file (stage + "/top/templates/Good/Good.template", read_file (make_template ("Seed") + "/Seed.template"));
	write_file (stage + "/escape.txt", "x");
	std::string const archive = dir + "/evil.tar.gz";
	/* -P keeps the ".." that tar would otherwise take out of the name */
	std::string const cmd = "cd '" + stage + "/top' && tar -czPf '" + archive + "' templates/Good/Good.template templates/../../escape.txt 2>/dev/null";
	ASSERT_EQ (system (cmd.c_str ()), 0);

	TemplateDialog td;
	SessionTemplateManager* m = td.session_page ();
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
		VELMOR::Session s (*VELMOR::AudioEngine::instance (), dir + "/src-kit", "src-kit");
		s.new_audio_track (1, 2, 0, 1, "Drums", 0);
		std::shared_ptr<VELMOR::Route> r = s.route_by_name ("Drums");
		ASSERT_TRUE (r);
		ASSERT_EQ (r->save_as_template (dir_t + "/Kit.template", "Kit", "drums"), 0);
	}

	TemplateDialog td;
	RouteTemplateManager* m = td.route_page ();
	ASSERT_EQ (names (*m), std::vector<std::string> { "Kit" });

	m->validate_edit ("0", "Percussion");
	EXPECT_TRUE (exists (dir_t + "/Percussion.template"));
	EXPECT_FALSE (exists (dir_t + "/Kit.template"));
	std::vector<VELMOR::TemplateInfo> found;
	VELMOR::find_route_templates (found);
	ASSERT_EQ (found.size (), 1u);
	EXPECT_EQ (found[0].name, "Percussion");

	Messages msgs;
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
