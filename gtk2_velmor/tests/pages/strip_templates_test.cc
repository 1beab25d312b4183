/* Strip templates: route states written by the engine and read back (name,
 * gain, pan, plug-in and its setting, presentation), applied onto the same
 * routes (nothing changes), onto another route and as new tracks; the
 * export dialog's paths, what it exports and when, and the import dialog's
 * pages, counts, page turns, pairings and its closing during an import;
 * where both dialogs open on the screen. */

#include <algorithm>
#include <cmath>
#include <memory>

#include <gtest/gtest.h>
#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gdkmm/display.h>
#include <gdkmm/screen.h>
#include <gtkmm/main.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/table.h>

#include "velmor/control/controls.h"
#include "velmor/mixer/pannable.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/plugins/plugin.h"
#include "velmor/plugins/lua_proc.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/session/directory_names.h"
#include "velmor/session/filename_extensions.h"
#include "velmor/session/recent_sessions.h"
#include "velmor/session/route_states.h"
#include "velmor/util/filesystem_paths.h"
#include "velmor/util/utils.h"
#include "velmor/scripting/script_hold.h"
#include "velmor/session/session.h"

#include "editing/context/selection.h"
#include "editing/editor/public_editor.h"
#include "editing/rows/route_time_axis_view.h"
#include "pages/strip_import_export.h"
#include "widgets/velmor_dropdown.h"

#include "../common/program_fixture.h"
#include "../common/test_support.h"

using namespace VELMOR;

namespace {

std::string tmpdir;
VELMOR_UI* app = nullptr;
Session* session = nullptr;

/* a route's state as a strip template carries it */
struct Strip {
	std::string name;
	double gain = 0;
	double azimuth = 0;
	std::vector<std::string> plugins;
	std::vector<float> settings; /* the first input control of each */
	uint32_t color = 0;

	static Strip of (std::shared_ptr<Route> const& r)
	{
		Strip s;
		s.name = r->name ();
		s.gain = r->gain_control ()->get_value ();
		s.azimuth = r->pannable () && r->pannable ()->pan_azimuth_control ? r->pannable ()->pan_azimuth_control->get_value () : -1;
		for (uint32_t n = 0; std::shared_ptr<Processor> p = r->nth_plugin (n); ++n) {
			std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (p);
			s.plugins.push_back (pi ? pi->plugin ()->unique_id () : std::string ());
			s.settings.push_back (pi ? pi->plugin ()->get_parameter (first_control (pi->plugin ())) : NAN);
		}
		s.color = r->presentation_info ().color ();
		return s;
	}
	static uint32_t first_control (std::shared_ptr<Plugin> const& p)
	{
		for (uint32_t i = 0; i < p->parameter_count (); ++i) {
			if (p->parameter_is_control (i) && p->parameter_is_input (i)) {
				return i;
			}
		}
		return 0;
	}
};

void
expect_same (Strip const& got, Strip const& want, bool with_name = true)
{
	if (with_name) {
		EXPECT_EQ (got.name, want.name);
	}
	EXPECT_NEAR (got.gain, want.gain, 1e-6);
	EXPECT_NEAR (got.azimuth, want.azimuth, 1e-6);
	EXPECT_EQ (got.plugins, want.plugins);
	ASSERT_EQ (got.settings.size (), want.settings.size ());
	for (size_t i = 0; i < got.settings.size (); ++i) {
		EXPECT_NEAR (got.settings[i], want.settings[i], 1e-5) << "plug-in " << i;
	}
	EXPECT_EQ (got.color, want.color);
}

class StripTemplates : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (program_fixture::start_with_session ("praxel-strips", "praxel-strips-test", tmpdir, app, session));
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }

	void TearDown () override
	{
		std::shared_ptr<RouteList> rl (new RouteList);
		for (auto const& r : *session->get_routes ()) {
			if (std::dynamic_pointer_cast<Track> (r)) {
				rl->push_back (r);
			}
		}
		session->remove_routes (rl);
	}

	/* a stereo track with a level, a pan position, an EQ of a changed setting and a colour */
	std::shared_ptr<Route> dressed_track (std::string const& name, double gain, double azimuth, uint32_t color)
	{
		AudioTrackList tl = session->new_audio_track (1, 2, 0, 1, name, PresentationInfo::max_order);
		EXPECT_EQ (tl.size (), 1u);
		std::shared_ptr<Route> r = tl.front ();
		r->gain_control ()->set_value (gain, ZELT::Controllable::NoGroup);
		if (r->pannable () && r->pannable ()->pan_azimuth_control) {
			r->pannable ()->pan_azimuth_control->set_value (azimuth, ZELT::Controllable::NoGroup);
		}
		PluginManager& pm = PluginManager::instance ();
		PluginInfoPtr info = pm.find_plugin (LV2, "urn:praxel:lv2/lv2/vq-eq/mono");
		if (!info) {
			pm.refresh ();
			info = pm.find_plugin (LV2, "urn:praxel:lv2/lv2/vq-eq/mono");
		}
		EXPECT_TRUE (info) << "the build tree's mono EQ (LV2_PATH)";
		if (info) {
			std::shared_ptr<PluginInsert> pi (new PluginInsert (*session, info->load (*session)));
			EXPECT_EQ (r->add_processor (pi, PreFader), 0);
			std::shared_ptr<Plugin> p = pi->plugin ();
			uint32_t const c = Strip::first_control (p);
			ParameterDescriptor d;
			p->get_parameter_descriptor (c, d);
			pi->automation_control (Noktal::Parameter (PluginAutomation, 0, c))->set_value (d.lower + 0.3 * (d.upper - d.lower), ZELT::Controllable::NoGroup);
		}
		r->presentation_info ().set_color (color);
		return r;
	}

	std::shared_ptr<RouteList> just (std::shared_ptr<Route> const& r)
	{
		std::shared_ptr<RouteList> rl (new RouteList);
		rl->push_back (r);
		return rl;
	}

	std::string template_file (std::string const& folder) { return Glib::build_filename (folder, Glib::path_get_basename (folder) + routestate_suffix); }
};

TEST_F (StripTemplates, RouteStatesRoundTripOntoThemselvesAndAsNewTracks)
{
	std::shared_ptr<Route> src = dressed_track ("Lead", 0.5, 0.25, 0xff336699);
	Strip const before = Strip::of (src);
	ASSERT_EQ (before.plugins.size (), 1u);

	std::string const folder = Glib::build_filename (tmpdir, "states/lead");
	ASSERT_TRUE (export_route_state (*session, just (src), folder, false));
	ASSERT_TRUE (Glib::file_test (template_file (folder), Glib::FILE_TEST_IS_REGULAR));

	bool by_id = false;
	std::map<ZELT::ID, RouteStateInfo> const states = parse_route_state (*session, template_file (folder), by_id);
	ASSERT_EQ (states.size (), 1u);
	EXPECT_TRUE (by_id) << "routes of this session are found by identity";
	EXPECT_EQ (states.begin ()->first, src->id ());
	EXPECT_EQ (states.begin ()->second.name, "Lead");

	/* onto itself after changes: back as saved, nothing added */
	size_t const routes = session->get_routes ()->size ();
	src->gain_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
	src->pannable ()->pan_azimuth_control->set_value (0.9, ZELT::Controllable::NoGroup);
	src->presentation_info ().set_color (0xff000000);
	std::map<ZELT::ID, ZELT::ID> self;
	self[src->id ()] = src->id ();
	EXPECT_EQ (import_route_state (*session, template_file (folder), self, UseExistingRouteGroups), 0);
	expect_same (Strip::of (src), before);
	EXPECT_EQ (session->get_routes ()->size (), routes);

	/* a key that names no route: a new track of that state, an identity of its own */
	std::map<ZELT::ID, ZELT::ID> fresh;
	fresh[ZELT::ID (UINT64_MAX - 1)] = src->id ();
	EXPECT_EQ (import_route_state (*session, template_file (folder), fresh, UseExistingRouteGroups), 0);
	ASSERT_EQ (session->get_routes ()->size (), routes + 1);
	std::shared_ptr<Route> made;
	for (auto const& r : *session->get_routes ()) {
		if (r != src && std::dynamic_pointer_cast<Track> (r)) {
			made = r;
		}
	}
	ASSERT_TRUE (made);
	EXPECT_NE (made->id (), src->id ());
	expect_same (Strip::of (made), before, false);
}

TEST_F (StripTemplates, ARouteTakesAnothersStateAndKeepsItsOwnConnections)
{
	std::shared_ptr<Route> src = dressed_track ("Keys", 0.25, 0.75, 0xff00ff00);
	AudioTrackList tl = session->new_audio_track (1, 2, 0, 1, "Other", PresentationInfo::max_order);
	std::shared_ptr<Route> dst = tl.front ();
	Strip const want = Strip::of (src);
	std::string const folder = Glib::build_filename (tmpdir, "states/keys");
	ASSERT_TRUE (export_route_state (*session, just (src), folder, false));
	/* the source goes, as when the template came from elsewhere */
	ZELT::ID const src_id = src->id ();
	session->remove_routes (just (src));
	src.reset ();

	std::map<ZELT::ID, ZELT::ID> onto;
	onto[dst->id ()] = src_id;
	EXPECT_EQ (import_route_state (*session, template_file (folder), onto, UseExistingRouteGroups), 0);
	expect_same (Strip::of (dst), want);
	EXPECT_TRUE (dst->output () && dst->output ()->n_ports ().n_audio () == 2) << "its outputs stay its own";
	std::shared_ptr<Processor> plug = dst->nth_plugin (0);
	ASSERT_TRUE (plug);
	EXPECT_NE (plug->id ().to_s (), std::string ()) << "the plug-in has an identity";
}

TEST_F (StripTemplates, UnreadableSourcesHoldNoRoutes)
{
	struct Case {
		char const* name;
		char const* text;
	};
	for (Case const& c : std::vector<Case> { { "cut.rsx", "<RouteStates><Route" }, { "empty.rsx", "<RouteStates/>" }, { "other.xml", "<Other/>" }, { "missing.rsx", nullptr } }) {
		SCOPED_TRACE (c.name);
		std::string const p = Glib::build_filename (tmpdir, c.name);
		if (c.text) {
			Glib::file_set_contents (p, c.text);
		}
		bool by_id = true;
		EXPECT_TRUE (parse_route_state (*session, p, by_id).empty ());
		std::map<ZELT::ID, ZELT::ID> m;
		m[ZELT::ID (UINT64_MAX - 1)] = ZELT::ID (1);
		size_t const n = session->get_routes ()->size ();
		EXPECT_NE (import_route_state (*session, p, m, UseExistingRouteGroups), 0);
		EXPECT_EQ (session->get_routes ()->size (), n);
	}
}

TEST_F (StripTemplates, TheExportDialogKeepsTemplatesLocallyOrGlobally)
{
	std::shared_ptr<Route> a = dressed_track ("Bass", 0.5, 0.5, 0xff112233);
	ASSERT_TRUE (PublicEditor::instance ());
	/* a track added starts selected */
	PublicEditor::instance ()->get_selection ().clear ();
	StripExportDialog d (*PublicEditor::instance (), session);
	EXPECT_FALSE (d.ok_button ().get_sensitive ());
	EXPECT_EQ (d.what_dropdown ().item_texts (), std::vector<std::string> { "Complete Session" }) << "no track selected";

	d.name_entry ().set_text ("my/strips");
	EXPECT_TRUE (d.ok_button ().get_sensitive ());
	EXPECT_EQ (d.path (), StripExportDialog::template_path (*session, false, legalize_for_path ("my/strips")));
	EXPECT_EQ (Glib::path_get_dirname (d.path ()), Glib::build_filename (session->path (), routestates_dir_name)) << "the name is a single folder";
	d.where_dropdown ().set_active ("Global strip template (available for all sessions)");
	d.where_dropdown ().signal_changed ();
	EXPECT_EQ (d.path (), StripExportDialog::template_path (*session, true, legalize_for_path ("my/strips")));
	d.where_dropdown ().set_active ("Local strip template (saved in session folder)");
	d.where_dropdown ().signal_changed ();
	d.name_entry ().set_text ("");
	EXPECT_FALSE (d.ok_button ().get_sensitive ());
	EXPECT_TRUE (d.path ().empty ());

	d.name_entry ().set_text ("Song Strips");
	std::string const folder = d.path ();
	d.export_strips ();
	ASSERT_TRUE (Glib::file_test (template_file (folder), Glib::FILE_TEST_IS_REGULAR));
	bool by_id = false;
	EXPECT_EQ (parse_route_state (*session, template_file (folder), by_id).size (), session->get_routes ()->size ()) << "every route of the session";
}

TEST_F (StripTemplates, TheImportDialogListsTemplatesAndPairsTheirStrips)
{
	std::shared_ptr<Route> a = dressed_track ("Drums", 0.5, 0.5, 0xff112233);
	std::shared_ptr<Route> b = dressed_track ("Vox", 0.25, 0.1, 0xff445566);
	std::string const base = Glib::build_filename (session->path (), routestates_dir_name);
	std::shared_ptr<RouteList> both (new RouteList);
	both->push_back (a);
	both->push_back (b);
	for (char const* n : { "b", "A", "c" }) {
		ASSERT_TRUE (export_route_state (*session, both, Glib::build_filename (base, n), false));
	}

	StripImportDialog d (session);
	/* the local templates, in name order, on the page the dialog opens on */
	int page = -1;
	for (int i = 1; i < d.notebook ().get_n_pages (); ++i) {
		if (d.notebook ().get_tab_label_text (*d.notebook ().get_nth_page (i)) == "Local Strip Templates") {
			page = i;
		}
	}
	ASSERT_GT (page, 0);
	Gtk::TreeView* view = d.view_of_page (page);
	ASSERT_TRUE (view);
	std::vector<std::string> names;
	for (auto const& row : view->get_model ()->children ()) {
		std::string n;
		row.get_value (0, n);
		names.push_back (n);
	}
	EXPECT_EQ (names, (std::vector<std::string> { "A", "b", "c" }));
	EXPECT_FALSE (d.forward_button ().get_sensitive ());

	d.notebook ().set_current_page (page);
	view->get_selection ()->select (view->get_model ()->children ().begin ());
	EXPECT_EQ (d.source_path (), template_file (Glib::build_filename (base, "A")));
	EXPECT_EQ (d.info_label ().get_text (), "2 Tracks");
	ASSERT_TRUE (d.forward_button ().get_sensitive ());
	d.forward_button ().clicked ();
	ASSERT_TRUE (d.on_mapping_page ());
	EXPECT_TRUE (d.match_by_id ());
	/* by identity: each onto itself */
	StripImportDialog::Mapping const self = d.mapping ();
	ASSERT_EQ (self.size (), 2u);
	EXPECT_EQ (self.at (a->id ()), a->id ());
	EXPECT_EQ (self.at (b->id ()), b->id ());
	EXPECT_TRUE (d.ok_button ().get_sensitive ());

	/* all as new tracks: the keys below 2^64 - 2, in presentation order; the add row takes 2^64 - 2 */
	d.import_all_strips (false);
	StripImportDialog::Mapping const fresh = d.mapping ();
	ASSERT_EQ (fresh.size (), 2u);
	EXPECT_EQ (fresh.begin ()->first, ZELT::ID (UINT64_MAX - 3));
	EXPECT_EQ (fresh.begin ()->second, a->id ());
	EXPECT_EQ (fresh.rbegin ()->first, ZELT::ID (UINT64_MAX - 2));
	EXPECT_EQ (d.next_new_track_key (), ZELT::ID (UINT64_MAX - 1));
	d.prepare_mapping (false, d.next_new_track_key (), "New Track");
	d.prepare_mapping (true, b->id (), "Vox");
	d.add_mapping ();
	EXPECT_EQ (d.mapping ().size (), 3u);
	EXPECT_EQ (d.next_new_track_key (), ZELT::ID (UINT64_MAX - 4));

	d.clear_mapping ();
	program_fixture::wait_for ([&] { return !d.ok_button ().get_sensitive (); }, 2000);
	EXPECT_FALSE (d.ok_button ().get_sensitive ()) << "nothing to import";

	/* two new tracks, imported with the dialog's progress */
	d.import_all_strips (false);
	program_fixture::wait_for ([&] { return d.ok_button ().get_sensitive (); }, 2000);
	size_t const n = session->get_routes ()->size ();
	EXPECT_EQ (d.do_import (), 0);
	EXPECT_EQ (session->get_routes ()->size (), n + 2);
	EXPECT_FLOAT_EQ (d.progress_bar ().get_fraction (), 1.0);
}

/* The answer a test gives to the overwrite question while it is asked. */
struct OverwriteAnswer {
	explicit OverwriteAnswer (int response)
	{
		_tick = Glib::signal_timeout ().connect ([this, response] () {
			for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
				Gtk::Dialog* d = dynamic_cast<Gtk::Dialog*> (w);
				if (d && d->get_visible () && d->get_title () == "Confirm Template Overwrite") {
					asked = true;
					d->response (response);
				}
			}
			return true;
		}, 20);
	}
	~OverwriteAnswer () { _tick.disconnect (); }
	bool asked = false;

private:
	sigc::connection _tick;
};

TEST_F (StripTemplates, AnExistingTemplateIsReplacedOnlyWhenTheUserSaysSo)
{
	std::shared_ptr<Route> a = dressed_track ("Keys", 0.5, 0.5, 0xff112233);
	ASSERT_TRUE (PublicEditor::instance ());
	size_t const before = session->get_routes ()->size ();
	StripExportDialog d (*PublicEditor::instance (), session);
	d.name_entry ().set_text ("Twice");
	std::string const file = template_file (d.path ());
	{
		OverwriteAnswer none (Gtk::RESPONSE_CANCEL);
		d.export_strips ();
		EXPECT_FALSE (none.asked) << "nothing there yet";
	}
	bool by_id = false;
	ASSERT_EQ (parse_route_state (*session, file, by_id).size (), before);

	/* one more route, then the same name again */
	dressed_track ("Pads", 0.25, 0.5, 0xff445566);
	struct Case {
		int answer;
		bool visible_after;
		size_t routes_in_file;
	} const cases[] = {
		{ Gtk::RESPONSE_CANCEL, true, before },
		{ Gtk::RESPONSE_ACCEPT, false, before + 1 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.answer);
		d.show ();
		OverwriteAnswer answer (c.answer);
		d.export_strips ();
		EXPECT_TRUE (answer.asked);
		EXPECT_EQ (d.get_visible (), c.visible_after) << "declined, the dialog stays open for another name";
		EXPECT_EQ (parse_route_state (*session, file, by_id).size (), c.routes_in_file);
	}
}

/* Recent sessions: a session with one snapshot is one row, one with two a
 * parent row holding both; a session whose folder is gone has none. */
TEST_F (StripTemplates, RecentSessionsAreListedWithTheirSnapshots)
{
	RecentSessions saved;
	read_recent_sessions (saved);
	std::string const base = Glib::build_filename (tmpdir, "recent");
	auto state = [&] (std::string const& folder, std::string const& name) {
		std::string const dir = Glib::build_filename (base, folder);
		g_mkdir_with_parents (dir.c_str (), 0755);
		Glib::file_set_contents (Glib::build_filename (dir, name + statefile_suffix), "<Session/>");
		return Glib::build_filename (dir, name + statefile_suffix);
	};
	std::string const a = state ("Two", "a");
	std::string const b = state ("Two", "b");
	std::string const solo = state ("One", "solo");
	RecentSessions recent;
	recent.push_back (std::make_pair (std::string ("Two"), Glib::build_filename (base, "Two") + "/"));
	recent.push_back (std::make_pair (std::string ("Gone"), Glib::build_filename (base, "Gone")));
	recent.push_back (std::make_pair (std::string ("One"), Glib::build_filename (base, "One")));
	ASSERT_EQ (write_recent_sessions (recent), 0);

	{
		StripImportDialog d (session);
		ASSERT_EQ (d.notebook ().get_tab_label_text (*d.notebook ().get_nth_page (1)), "Recent Sessions");
		EXPECT_EQ (d.notebook ().get_current_page (), 1) << "opened on the recent sessions";
		Gtk::TreeView* view = d.view_of_page (1);
		ASSERT_TRUE (view);
		Glib::RefPtr<Gtk::TreeModel> model = view->get_model ();
		struct Row {
			std::string name, path;
			std::vector<std::pair<std::string, std::string>> children;
		};
		std::vector<Row> rows;
		for (auto const& r : model->children ()) {
			Row row;
			r.get_value (0, row.name);
			r.get_value (1, row.path);
			for (auto const& c : r.children ()) {
				std::string n, p;
				c.get_value (0, n);
				c.get_value (1, p);
				row.children.push_back (std::make_pair (n, p));
			}
			rows.push_back (row);
		}
		ASSERT_EQ (rows.size (), 2u) << "the gone session has no row";
		EXPECT_EQ (rows[0].name, "Two");
		EXPECT_EQ (rows[0].path, "");
		EXPECT_EQ (rows[0].children, (std::vector<std::pair<std::string, std::string>> { { "a", a }, { "b", b } }));
		EXPECT_EQ (rows[1].name, "solo");
		EXPECT_EQ (rows[1].path, solo);
		EXPECT_TRUE (rows[1].children.empty ());

		/* a snapshot is a source; its parent row is none */
		view->expand_all ();
		view->get_selection ()->select (model->children ().begin ()->children ().begin ());
		EXPECT_EQ (d.source_path (), a);
		view->get_selection ()->select (model->children ().begin ());
		EXPECT_EQ (d.source_path (), "");
		EXPECT_FALSE (d.forward_button ().get_sensitive ());
	}
	write_recent_sessions (saved);
}

/* A source from another session is paired by name, and its numbered busses
 * by number alone; the last source of a name wins. */
TEST_F (StripTemplates, StripsOfAnotherSessionArePairedByNameAndBusNumber)
{
	std::shared_ptr<Route> drums = dressed_track ("Drums", 0.5, 0.5, 0xff112233);
	std::shared_ptr<Route> numbered = dressed_track ("Numbered", 0.5, 0.5, 0xff112233);
	numbered->set_praxel_bus_number (3);
	std::shared_ptr<Route> lone = dressed_track ("Lone", 0.5, 0.5, 0xff112233);

	std::string const file = Glib::build_filename (tmpdir, "other-session" + std::string (routestate_suffix));
	Glib::file_set_contents (file,
	                         "<RouteStates>\n"
	                         "<Route id=\"8000000001\" name=\"Drums\"/>\n"
	                         "<Route id=\"8000000002\" name=\"Bass\"/>\n"
	                         "<Route id=\"8000000003\" name=\"Anything\" praxel-bus-number=\"3\"/>\n"
	                         "<Route id=\"8000000004\" name=\"Drums\"/>\n"
	                         "<Route id=\"8000000005\" name=\"lone\"/>\n"
	                         "<Route id=\"8000000006\" name=\"Lone\" praxel-bus-number=\"4\"/>\n"
	                         "</RouteStates>\n");

	StripImportDialog d (session);
	d.parse_route_state (file);
	ASSERT_EQ (d.source_routes ().size (), 6u);
	d.maybe_switch_to_import_page ();
	ASSERT_TRUE (d.on_mapping_page ());
	EXPECT_FALSE (d.match_by_id ());

	StripImportDialog::Mapping const want {
		{ drums->id (), ZELT::ID ("8000000004") },
		{ numbered->id (), ZELT::ID ("8000000003") },
	};
	EXPECT_EQ (d.mapping (), want) << "case differs, or a bus number differs: no pair";
	(void) lone;
}

/* A strip template made elsewhere may carry a Lua DSP plug-in: imported, its
 * script waits for the user's yes (as a session's does), held and inactive,
 * while the track it was copied from keeps its own running. */
TEST_F (StripTemplates, ALuaPluginOfImportedStripsWaitsForTheUser)
{
	std::string const script = "velmor { [\"type\"] = \"DSP\", name = \"Imported Lua Gain\", author = \"Tests\" }\n"
	                           "function dsp_run (ins, outs, n)\n"
	                           "  local a, b = ins[1], outs[1]\n"
	                           "  for i = 1, n do b[i] = a[i] * 0.5 end\n"
	                           "end\n";
	AudioTrackList tl = session->new_audio_track (1, 2, 0, 1, "Scripted", PresentationInfo::max_order);
	ASSERT_EQ (tl.size (), 1u);
	std::shared_ptr<Route> scripted = tl.front ();
	std::shared_ptr<PluginInsert> own (new PluginInsert (*session, std::shared_ptr<Plugin> (new LuaProc (*session, nullptr, script))));
	ASSERT_EQ (scripted->add_processor (own, PreFader), 0);
	std::string const base = Glib::build_filename (session->path (), routestates_dir_name, "scripted");
	ASSERT_TRUE (export_route_state (*session, just (scripted), base, false));
	EXPECT_TRUE (session->held_scripts ().empty ());

	StripImportDialog d (session);
	d.parse_route_state (template_file (base));
	ASSERT_EQ (d.source_routes ().size (), 1u);
	d.maybe_switch_to_import_page ();
	ASSERT_TRUE (d.on_mapping_page ());
	d.import_all_strips (false);
	ASSERT_EQ (d.mapping ().size (), 1u);
	size_t const n = session->get_routes ()->size ();
	EXPECT_EQ (d.do_import (), 0);
	ASSERT_EQ (session->get_routes ()->size (), n + 1);

	std::vector<HeldScript> const held = session->held_scripts ();
	ASSERT_EQ (held.size (), 1u) << "the imported plug-in's script ran without asking";
	EXPECT_EQ (held.front ().kind, HeldScript::DSPPlugin);
	EXPECT_EQ (held.front ().text, script);
	EXPECT_NE (held.front ().where, "Scripted");
	EXPECT_TRUE (own->active ()) << "the track's own plug-in";
}

/* A rebuild queued from inside the table and still pending when the
 * dialog goes never runs on it. */
/* the widget attached at a cell of a table, or null */
Gtk::Widget*
cell (Gtk::Table& t, guint col, guint row)
{
	for (Gtk::Widget* w : t.get_children ()) {
		guint left = 0, top = 0;
		gtk_container_child_get (GTK_CONTAINER (t.gobj ()), w->gobj (), "left-attach", &left, "top-attach", &top, NULL);
		if (left == col && top == row) {
			return w;
		}
	}
	return nullptr;
}

/* the table's pairs as shown: target label, source dropdown's text and
 * entries, and whether the row has a remove button; the add row's
 * targets last */
struct Shown {
	std::vector<std::string> targets, sources;
	std::vector<std::vector<std::string>> entries;
	std::vector<bool> removable;
	std::vector<std::string> add_targets;
};

Shown
shown (StripImportDialog& d)
{
	Shown s;
	Gtk::Table& t = d.table ();
	for (guint r = 2; r < t.property_n_rows (); ++r) {
		Gtk::Label* l = dynamic_cast<Gtk::Label*> (cell (t, 0, r));
		VelmorWidgets::VelmorDropdown* dd = dynamic_cast<VelmorWidgets::VelmorDropdown*> (cell (t, 2, r));
		if (l && dd) {
			s.targets.push_back (l->get_text ());
			s.sources.push_back (dd->get_text ());
			s.entries.push_back (dd->item_texts ());
			s.removable.push_back (cell (t, 3, r) != nullptr);
		} else if (VelmorWidgets::VelmorDropdown* add = dynamic_cast<VelmorWidgets::VelmorDropdown*> (cell (t, 0, r))) {
			s.add_targets = add->item_texts ();
		}
	}
	return s;
}


/* "Show all local tracks" through the pointer: each click turns its light
 * over and the table follows at once, every local route while the light is
 * on, only the pairs while it is off. */
TEST_F (StripTemplates, ClicksOnShowAllLocalTracksTurnTheLightAndTheTableOver)
{
	std::shared_ptr<Route> drums = dressed_track ("Drums", 0.5, 0.5, 0xff112233);
	std::shared_ptr<Route> vox = dressed_track ("Vox", 0.5, 0.5, 0xff112233);
	std::string const file = Glib::build_filename (tmpdir, "show-all-clicks" + std::string (routestate_suffix));
	Glib::file_set_contents (file,
	                         "<RouteStates>\n"
	                         "<Route id=\"8200000001\" name=\"Drums\"><PresentationInfo order=\"0\" flags=\"AudioTrack\"/></Route>\n"
	                         "<Route id=\"8200000002\" name=\"Keys\"><PresentationInfo order=\"1\" flags=\"AudioTrack\"/></Route>\n"
	                         "</RouteStates>\n");
	StripImportDialog d (session);
	d.parse_route_state (file);
	d.maybe_switch_to_import_page ();
	ASSERT_TRUE (d.on_mapping_page ());
	d.show ();
	VelmorWidgets::VelmorButton& b = d.show_all_button ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return b.get_window () && b.get_window ()->is_viewable () && b.get_width () > 1; }, 5000));
	ASSERT_FALSE (b.get_active ()) << "off at first";

	auto targets = [&d] () {
		std::vector<std::string> t = shown (d).targets;
		std::sort (t.begin (), t.end ());
		return t;
	};
	std::vector<std::string> const paired { "Drums" };
	std::vector<std::string> const all { "Drums", "Master", "Vox" };
	ASSERT_EQ (targets (), paired);

	struct Step {
		char const* what;
		bool lit;
		std::vector<std::string> const& rows;
	} const steps[] = {
		{ "first click: on, every local route", true, all },
		{ "second click: off, the pairs only", false, paired },
		{ "third click: on again", true, all },
	};
	for (Step const& st : steps) {
		SCOPED_TRACE (st.what);
		double const x = b.get_width () / 2.0, y = b.get_height () / 2.0;
		test_support::send_pointer (b, GDK_BUTTON_PRESS, x, y);
		test_support::send_pointer (b, GDK_BUTTON_RELEASE, x, y);
		EXPECT_EQ (b.get_active (), st.lit) << "the light";
		EXPECT_EQ (targets (), st.rows) << "rebuilt at once, not later";
		program_fixture::iterate_for (50);
		EXPECT_EQ (b.get_active (), st.lit) << "nothing turns it back afterwards";
		EXPECT_EQ (targets (), st.rows);
	}
	d.hide ();
	(void) drums;
	(void) vox;
}
/* "Show all local tracks" lists every track and bus of the session the
 * import may go onto (not the monitor or foldback kinds; the master bus
 * too), paired or showing "---", with "---" first among the sources to
 * unpair them; new tracks keep their remove button, and the add row then
 * offers only a new track. Importing the visible strips leaves the
 * hidden sources out. */
TEST_F (StripTemplates, ShowingAllLocalTracksListsEveryRouteImportedOnto)
{
	std::shared_ptr<Route> drums = dressed_track ("Drums", 0.5, 0.5, 0xff112233);
	std::shared_ptr<Route> vox = dressed_track ("Vox", 0.5, 0.5, 0xff112233);
	RouteList fb = session->new_audio_route (1, 1, 0, 1, "Foldback", PresentationInfo::FoldbackBus, PresentationInfo::max_order);
	ASSERT_EQ (fb.size (), 1u);

	std::string const file = Glib::build_filename (tmpdir, "show-all" + std::string (routestate_suffix));
	Glib::file_set_contents (file,
	                         "<RouteStates>\n"
	                         "<Route id=\"8100000001\" name=\"Drums\"><PresentationInfo order=\"0\" flags=\"AudioTrack\"/></Route>\n"
	                         "<Route id=\"8100000002\" name=\"Hidden &amp; Gone\"><PresentationInfo order=\"1\" flags=\"AudioTrack,Hidden\"/></Route>\n"
	                         "<Route id=\"8100000003\" name=\"Keys\"><PresentationInfo order=\"2\" flags=\"AudioTrack\"/></Route>\n"
	                         "</RouteStates>\n");
	StripImportDialog d (session);
	d.parse_route_state (file);
	ASSERT_EQ (d.source_routes ().size (), 3u);
	d.maybe_switch_to_import_page ();
	ASSERT_TRUE (d.on_mapping_page ());
	ASSERT_FALSE (d.match_by_id ());

	std::vector<std::string> locals;
	for (auto const& l : d.local_routes ()) {
		locals.push_back (l.second.name);
	}
	std::sort (locals.begin (), locals.end ());
	EXPECT_EQ (locals, (std::vector<std::string> { "Drums", "Master", "Vox" })) << "no foldback bus to import onto";

	/* by name: Drums onto Drums; paired rows only, each removable */
	Shown s = shown (d);
	EXPECT_EQ (s.targets, (std::vector<std::string> { "Drums" }));
	EXPECT_EQ (s.sources, (std::vector<std::string> { "Drums" }));
	EXPECT_EQ (s.removable, (std::vector<bool> { true }));
	std::vector<std::string> targets = s.add_targets;
	ASSERT_FALSE (targets.empty ());
	EXPECT_EQ (targets.front (), " -- New Track -- ");
	std::sort (targets.begin () + 1, targets.end ());
	EXPECT_EQ (targets, (std::vector<std::string> { " -- New Track -- ", "Master", "Vox" })) << "the routes not yet paired";

	/* all local routes, then the new track */
	d.prepare_mapping (false, d.next_new_track_key (), "New Track");
	d.prepare_mapping (true, ZELT::ID ("8100000003"), "Keys");
	d.add_mapping ();
	d.show_all_button ().set_active (true);
	d.refill_import_table ();
	s = shown (d);
	ASSERT_EQ (s.targets.size (), 4u);
	EXPECT_EQ (s.targets.back (), "New Track");
	std::vector<std::string> firsts (s.targets.begin (), s.targets.end () - 1);
	std::sort (firsts.begin (), firsts.end ());
	EXPECT_EQ (firsts, (std::vector<std::string> { "Drums", "Master", "Vox" }));
	for (size_t i = 0; i < s.targets.size (); ++i) {
		SCOPED_TRACE (s.targets[i]);
		std::string const want = s.targets[i] == "Drums" ? "Drums" : s.targets[i] == "New Track" ? "Keys" : "---";
		EXPECT_EQ (s.sources[i], want);
		EXPECT_EQ (s.entries[i], (std::vector<std::string> { "---", "Drums", "Hidden &amp; Gone", "Keys" })) << "names escaped for markup";
		EXPECT_EQ (s.removable[i], s.targets[i] == "New Track") << "a session route is unpaired through \"---\"";
	}
	EXPECT_EQ (s.add_targets, (std::vector<std::string> { " -- New Track -- " }));

	/* "---" from Drums's dropdown unpairs it; the table is built again with it unpaired */
	VelmorWidgets::VelmorDropdown* drums_source = nullptr;
	for (guint r = 2; r < d.table ().property_n_rows (); ++r) {
		Gtk::Label* l = dynamic_cast<Gtk::Label*> (cell (d.table (), 0, r));
		if (l && l->get_text () == "Drums") {
			drums_source = dynamic_cast<VelmorWidgets::VelmorDropdown*> (cell (d.table (), 2, r));
		}
	}
	ASSERT_TRUE (drums_source);
	std::vector<Gtk::Widget*> items = drums_source->menu ().get_children ();
	ASSERT_FALSE (items.empty ());
	ASSERT_TRUE (dynamic_cast<Gtk::MenuItem*> (items.front ()));
	dynamic_cast<Gtk::MenuItem*> (items.front ())->activate ();
	EXPECT_EQ (d.mapping ().count (drums->id ()), 0u);
	program_fixture::iterate_for (100);
	s = shown (d);
	ASSERT_EQ (s.targets.size (), 4u) << "still listed";
	for (size_t i = 0; i < s.targets.size (); ++i) {
		if (s.targets[i] == "Drums") {
			EXPECT_EQ (s.sources[i], "---");
		}
	}

	/* the visible strips as new tracks: the hidden one is left out */
	d.import_all_strips (true);
	std::vector<ZELT::ID> sources;
	for (auto const& m : d.mapping ()) {
		sources.push_back (m.second);
	}
	EXPECT_EQ (sources, (std::vector<ZELT::ID> { ZELT::ID ("8100000001"), ZELT::ID ("8100000003") }));
	d.import_all_strips (false);
	EXPECT_EQ (d.mapping ().size (), 3u) << "all of them";

	std::shared_ptr<RouteList> rl (new RouteList (fb.begin (), fb.end ()));
	session->remove_routes (rl);
	(void) vox;
}

TEST_F (StripTemplates, ARebuildQueuedBeforeTheDialogClosesDoesNotRun)
{
	std::shared_ptr<Route> a = dressed_track ("Drums", 0.5, 0.5, 0xff112233);
	std::string const folder = Glib::build_filename (tmpdir, "queued");
	ASSERT_TRUE (export_route_state (*session, just (a), folder, false));

	StripImportDialog* d = new StripImportDialog (session);
	d->parse_route_state (template_file (folder));
	d->maybe_switch_to_import_page ();
	ASSERT_TRUE (d->on_mapping_page ());
	d->clear_mapping ();
	d->import_all_strips (false);
	delete d;
	program_fixture::iterate_for (100);

	/* and one left open rebuilds from its latest data */
	StripImportDialog open (session);
	open.parse_route_state (template_file (folder));
	open.maybe_switch_to_import_page ();
	open.clear_mapping ();
	EXPECT_TRUE (program_fixture::wait_for ([&] { return !open.ok_button ().get_sensitive (); }, 2000));
}

/* the editor's row of a route, once it shows */
RouteTimeAxisView*
row_of (std::shared_ptr<Route> const& r)
{
	RouteTimeAxisView* rtv = nullptr;
	program_fixture::wait_for ([&] {
		for (TimeAxisView* tv : PublicEditor::instance ()->get_track_views ()) {
			RouteTimeAxisView* v = dynamic_cast<RouteTimeAxisView*> (tv);
			if (v && v->route () == r) {
				rtv = v;
			}
		}
		return rtv != nullptr;
	}, 5000);
	return rtv;
}

/* the names of the routes a template file holds */
std::vector<std::string>
names_in (std::string const& file)
{
	bool by_id = false;
	std::vector<std::string> out;
	for (auto const& r : parse_route_state (*session, file, by_id)) {
		out.push_back (r.second.name);
	}
	std::sort (out.begin (), out.end ());
	return out;
}

/* the notebook page of a tab label, or -1 */
int
page_named (StripImportDialog& d, std::string const& label)
{
	for (int i = 0; i < d.notebook ().get_n_pages (); ++i) {
		if (d.notebook ().get_tab_label_text (*d.notebook ().get_nth_page (i)) == label) {
			return i;
		}
	}
	return -1;
}

std::vector<std::string>
rows_of (Gtk::TreeView* view)
{
	std::vector<std::string> out;
	for (auto const& row : view->get_model ()->children ()) {
		std::string n;
		row.get_value (0, n);
		out.push_back (n);
	}
	return out;
}

/* where a shown window's frame sits on the screen */
Gdk::Rectangle
frame_of (Gtk::Window& w)
{
	Gdk::Rectangle r;
	if (Glib::RefPtr<Gdk::Window> g = w.get_window ()) {
		g->get_frame_extents (r);
	}
	return r;
}

bool
on_screen (Gdk::Rectangle const& r, int width, int height)
{
	return r.get_width () > 0 && r.get_x () >= 0 && r.get_y () >= 0 && r.get_x () + r.get_width () <= width && r.get_y () + r.get_height () <= height;
}

/* Opens the dialog `make` makes with the pointer at each of four places (on
 * a menu bar, top left, in the middle, bottom right): each time it must open
 * wholly on the screen, clear of its top edge, and in the same place as the
 * first time. `in_the_middle` is run on the dialog opened with the pointer
 * in the middle (with the screen's width and height) before it is hidden. */
template <typename Make, typename Middle>
void
opens_in_one_place_on_the_screen (Make make, Middle in_the_middle)
{
	Glib::RefPtr<Gdk::Display> display = Gdk::Display::get_default ();
	Glib::RefPtr<Gdk::Screen> screen = display->get_default_screen ();
	int const width = screen->get_width ();
	int const height = screen->get_height ();
	struct Pointer {
		char const* where;
		int x, y;
	} const pointers[] = {
		{ "on a menu bar", width / 3, 20 },
		{ "top left", 2, 2 },
		{ "in the middle", width / 2, height / 2 },
		{ "bottom right", width - 2, height - 2 },
	};
	Gdk::Rectangle first;
	for (Pointer const& p : pointers) {
		SCOPED_TRACE (p.where);
		gdk_display_warp_pointer (display->gobj (), screen->gobj (), p.x, p.y);
		ASSERT_TRUE (program_fixture::wait_for ([&] {
			int x = -1, y = -1;
			gdk_display_get_pointer (display->gobj (), nullptr, &x, &y, nullptr);
			return x == p.x && y == p.y;
		}, 5000));
		auto d = make ();
		d->show ();
		ASSERT_TRUE (program_fixture::wait_for ([&] { return d->get_window () && d->get_window ()->is_viewable (); }, 5000));
		program_fixture::wait_for ([&] { return on_screen (frame_of (*d), width, height); }, 2000);
		Gdk::Rectangle const f = frame_of (*d);
		EXPECT_TRUE (on_screen (f, width, height)) << f.get_x () << "," << f.get_y () << " " << f.get_width () << "x" << f.get_height () << " on " << width << "x" << height;
		EXPECT_GT (f.get_y (), 0) << "clear of the top edge, where a window manager puts its title bar";
		if (first.get_width () == 0) {
			first = f;
		}
		EXPECT_EQ (f.get_x (), first.get_x ()) << "the same place wherever the pointer is";
		EXPECT_EQ (f.get_y (), first.get_y ());

		if (p.x == width / 2) {
			in_the_middle (*d, width, height);
			if (::testing::Test::HasFatalFailure ()) {
				return;
			}
		}
		d->hide ();
	}
}

/* The import dialog opens wholly on the screen, clear of its top edge, in
 * one place wherever the pointer is (it is centred on the main window),
 * and its mapping page stays on the screen. */
TEST_F (StripTemplates, TheImportDialogOpensOnTheScreenWhereverThePointerIs)
{
	std::shared_ptr<Route> one = dressed_track ("Placed", 0.5, 0.5, 0xff112233);
	ASSERT_TRUE (export_route_state (*session, just (one), Glib::build_filename (session->path (), routestates_dir_name, "Placed"), false));
	opens_in_one_place_on_the_screen ([] { return std::unique_ptr<StripImportDialog> (new StripImportDialog (session)); },
	                                  [] (StripImportDialog& d, int width, int height) {
		int const page = page_named (d, "Local Strip Templates");
		ASSERT_GE (page, 0);
		d.notebook ().set_current_page (page);
		Gtk::TreeView* view = d.view_of_page (page);
		ASSERT_TRUE (view);
		view->get_selection ()->select (view->get_model ()->children ().begin ());
		ASSERT_TRUE (d.forward_button ().get_sensitive ());
		d.forward_button ().clicked ();
		ASSERT_TRUE (d.on_mapping_page ());
		program_fixture::wait_for ([&] { return on_screen (frame_of (d), width, height); }, 2000);
		Gdk::Rectangle const m = frame_of (d);
		EXPECT_TRUE (on_screen (m, width, height)) << "the mapping page: " << m.get_x () << "," << m.get_y () << " " << m.get_width () << "x" << m.get_height ();
	});
}

/* The export dialog too opens wholly on the screen and in one place
 * wherever the pointer is: opened from the Mixer menu at the pointer it
 * would sit against the screen's top edge. */
TEST_F (StripTemplates, TheExportDialogOpensOnTheScreenWhereverThePointerIs)
{
	opens_in_one_place_on_the_screen ([] { return std::unique_ptr<StripExportDialog> (new StripExportDialog (*PublicEditor::instance (), session)); },
	                                  [] (StripExportDialog&, int, int) {});
}

/* "Selected Tracks/Busses" exports the tracks selected when OK is pressed,
 * not those selected when the dialog opened. */
TEST_F (StripTemplates, SelectedTracksAreTakenAtOk)
{
	std::shared_ptr<Route> a = dressed_track ("Alpha", 0.5, 0.5, 0xff112233);
	std::shared_ptr<Route> b = dressed_track ("Beta", 0.25, 0.5, 0xff445566);
	RouteTimeAxisView* ra = row_of (a);
	RouteTimeAxisView* rb = row_of (b);
	ASSERT_TRUE (ra && rb);
	Selection& sel = PublicEditor::instance ()->get_selection ();
	sel.set (ra);
	StripExportDialog d (*PublicEditor::instance (), session);
	EXPECT_EQ (d.what_dropdown ().item_texts (), (std::vector<std::string> { "Complete Session", "Selected Tracks/Busses" }));
	d.what_dropdown ().set_active ("Selected Tracks/Busses");
	d.name_entry ().set_text ("Chosen");
	std::string const file = template_file (d.path ());

	sel.set (rb);
	d.show ();
	d.ok_button ().clicked ();
	EXPECT_FALSE (d.get_visible ()) << "done";
	EXPECT_EQ (names_in (file), std::vector<std::string> { "Beta" });
	sel.clear_tracks ();
}

/* While the session records, OK and Enter do nothing and the dialog stays;
 * once it stops, OK exports. */
TEST_F (StripTemplates, OkDoesNothingWhileRecording)
{
	dressed_track ("Taken", 0.5, 0.5, 0xff112233);
	StripExportDialog d (*PublicEditor::instance (), session);
	d.name_entry ().set_text ("While Recording");
	std::string const folder = d.path ();
	d.show ();
	session->maybe_enable_record ();
	session->request_roll ();
	ASSERT_TRUE (program_fixture::wait_for ([] { return session->actively_recording (); }, 10000));
	d.ok_button ().clicked ();
	d.name_entry ().activate ();
	program_fixture::iterate_for (50);
	EXPECT_TRUE (d.get_visible ());
	EXPECT_FALSE (Glib::file_test (folder, Glib::FILE_TEST_EXISTS)) << "nothing written while recording";

	session->request_stop ();
	session->disable_record (false);
	ASSERT_TRUE (program_fixture::wait_for ([] { return !session->transport_rolling () && session->record_status () == Session::Disabled; }, 10000));
	d.ok_button ().clicked ();
	EXPECT_FALSE (d.get_visible ());
	EXPECT_TRUE (Glib::file_test (template_file (folder), Glib::FILE_TEST_IS_REGULAR));
}

/* A global template saved from the export dialog is offered on the import
 * dialog's "Global Strip Templates" page, a local one on "Local Strip
 * Templates"; choosing either reads its routes. */
TEST_F (StripTemplates, SavedTemplatesAreListedOnTheirImportPages)
{
	dressed_track ("Listed", 0.5, 0.5, 0xff112233);
	size_t const n = session->get_routes ()->size ();
	struct Case {
		char const* where;
		char const* name;
		char const* page;
	} const cases[] = {
		{ "Global strip template (available for all sessions)", "Everywhere", "Global Strip Templates" },
		{ "Local strip template (saved in session folder)", "Just Here", "Local Strip Templates" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.name);
		StripExportDialog e (*PublicEditor::instance (), session);
		e.where_dropdown ().set_active (c.where);
		e.where_dropdown ().signal_changed ();
		e.name_entry ().set_text (c.name);
		std::string const folder = e.path ();
		e.export_strips ();
		ASSERT_TRUE (Glib::file_test (template_file (folder), Glib::FILE_TEST_IS_REGULAR));

		StripImportDialog d (session);
		int const page = page_named (d, c.page);
		ASSERT_GT (page, 0);
		Gtk::TreeView* view = d.view_of_page (page);
		ASSERT_TRUE (view);
		std::vector<std::string> const rows = rows_of (view);
		auto at = std::find (rows.begin (), rows.end (), c.name);
		ASSERT_NE (at, rows.end ());
		d.notebook ().set_current_page (page);
		view->get_selection ()->select (Gtk::TreePath (std::to_string (at - rows.begin ())));
		EXPECT_EQ (d.source_path (), template_file (folder));
		EXPECT_EQ (d.info_label ().get_text (), std::to_string (n) + " Tracks");
		EXPECT_TRUE (d.forward_button ().get_sensitive ());
	}
	EXPECT_EQ (Glib::path_get_dirname (StripExportDialog::template_path (*session, true, "x")),
	           Glib::build_filename (user_config_directory (-1), routestates_dir_name));
}

/* A session template is read through its folder's state file; one route
 * counts as "1 Track"; turning to a page re-reads what is chosen on it:
 * nothing on a page without a choice, the chooser's file on "File". */
TEST_F (StripTemplates, TemplatePagesCountsAndPageTurns)
{
	std::shared_ptr<Route> one = dressed_track ("Solo", 0.5, 0.5, 0xff112233);
	ASSERT_EQ (session->save_template ("Turning", "", true), 0);
	std::string const tfolder = Glib::build_filename (user_template_directory (), "Turning");
	std::string const local = Glib::build_filename (session->path (), routestates_dir_name, "Single");
	ASSERT_TRUE (export_route_state (*session, just (one), local, false));
	/* another template on the global page, so that page exists */
	ASSERT_TRUE (export_route_state (*session, just (one), StripExportDialog::template_path (*session, true, "Other"), false));

	StripImportDialog d (session);
	d.show ();
	int const templates = page_named (d, "Session Templates");
	int const locals = page_named (d, "Local Strip Templates");
	int const globals = page_named (d, "Global Strip Templates");
	ASSERT_GT (templates, 0);
	ASSERT_GT (locals, templates) << "pages in their order";
	ASSERT_GT (globals, locals);

	/* the session template */
	Gtk::TreeView* tv = d.view_of_page (templates);
	std::vector<std::string> const trows = rows_of (tv);
	auto at = std::find (trows.begin (), trows.end (), "Turning");
	ASSERT_NE (at, trows.end ());
	d.notebook ().set_current_page (templates);
	tv->get_selection ()->select (Gtk::TreePath (std::to_string (at - trows.begin ())));
	EXPECT_EQ (d.source_path (), Glib::build_filename (tfolder, std::string ("Turning") + template_suffix));
	EXPECT_FALSE (d.source_routes ().empty ()) << "the template's routes are read";
	EXPECT_TRUE (d.forward_button ().get_sensitive ());

	/* one route: the singular */
	Gtk::TreeView* lv = d.view_of_page (locals);
	d.notebook ().set_current_page (locals);
	EXPECT_EQ (d.source_path (), "") << "a page with nothing chosen clears the source";
	EXPECT_FALSE (d.info_label ().get_visible ());
	EXPECT_FALSE (d.forward_button ().get_sensitive ());
	std::vector<std::string> const lrows = rows_of (lv);
	at = std::find (lrows.begin (), lrows.end (), "Single");
	ASSERT_NE (at, lrows.end ());
	lv->get_selection ()->select (Gtk::TreePath (std::to_string (at - lrows.begin ())));
	EXPECT_EQ (d.info_label ().get_text (), "1 Track");
	EXPECT_TRUE (d.info_label ().get_visible ());

	struct Turn {
		int page;
		std::string source;
	} const turns[] = {
		{ globals, "" },
		{ templates, Glib::build_filename (tfolder, std::string ("Turning") + template_suffix) },
		{ locals, template_file (local) },
	};
	for (Turn const& t : turns) {
		SCOPED_TRACE (t.page);
		d.notebook ().set_current_page (t.page);
		EXPECT_EQ (d.source_path (), t.source);
		EXPECT_EQ (d.forward_button ().get_sensitive (), !t.source.empty ());
	}

	/* "File": whatever the chooser holds */
	d.chooser ().set_filename (template_file (local));
	ASSERT_TRUE (program_fixture::wait_for ([&] { return d.chooser ().get_filename () == template_file (local); }, 5000));
	d.notebook ().set_current_page (globals);
	EXPECT_EQ (d.source_path (), "");
	d.notebook ().set_current_page (0);
	EXPECT_EQ (d.source_path (), template_file (local));
	EXPECT_EQ (d.info_label ().get_text (), "1 Track");
}

/* send the dialog's window the request to close it, as a window manager does */
void
ask_to_close (Gtk::Window& w)
{
	GdkEvent* ev = gdk_event_new (GDK_DELETE);
	ev->any.window = GDK_WINDOW (g_object_ref (w.get_window ()->gobj ()));
	ev->any.send_event = TRUE;
	gtk_main_do_event (ev);
	gdk_event_free (ev);
}

/* From the first response on, during the import as well, the window's
 * close request is ignored and both buttons stay off. */
TEST_F (StripTemplates, TheCloseRequestIsIgnoredDuringTheImport)
{
	std::shared_ptr<Route> a = dressed_track ("Closing", 0.5, 0.5, 0xff112233);
	std::string const folder = Glib::build_filename (tmpdir, "closing");
	ASSERT_TRUE (export_route_state (*session, just (a), folder, false));

	/* before any response, closing goes as for every dialog */
	{
		StripImportDialog d (session);
		d.show ();
		int got = 0;
		d.signal_response ().connect ([&] (int r) { got = r; });
		ask_to_close (d);
		EXPECT_EQ (got, Gtk::RESPONSE_DELETE_EVENT);
	}

	StripImportDialog d (session);
	d.show ();
	d.parse_route_state (template_file (folder));
	d.maybe_switch_to_import_page ();
	ASSERT_TRUE (d.on_mapping_page ());
	d.import_all_strips (false);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return d.ok_button ().get_sensitive (); }, 2000));
	int responses = 0;
	d.signal_response ().connect ([&] (int) { ++responses; });
	d.ok_button ().clicked ();
	EXPECT_EQ (responses, 1) << "accept";
	EXPECT_FALSE (d.ok_button ().get_sensitive ());
	EXPECT_FALSE (d.cancel_button ().get_sensitive ());

	/* asked to close each time the import shows its progress */
	bool importing = false;
	int asked = 0;
	d.progress_bar ().property_fraction ().signal_changed ().connect ([&] {
		if (importing) {
			++asked;
			ask_to_close (d);
			EXPECT_TRUE (d.get_visible ());
		}
	});
	importing = true;
	size_t const n = session->get_routes ()->size ();
	EXPECT_EQ (d.do_import (), 0);
	importing = false;
	EXPECT_GT (asked, 0);
	EXPECT_EQ (session->get_routes ()->size (), n + 1);
	ask_to_close (d);
	EXPECT_TRUE (d.get_visible ()) << "still on screen for its owner to destroy";
	EXPECT_FALSE (d.cancel_button ().get_sensitive ());
	EXPECT_FALSE (d.ok_button ().get_sensitive ());
}

} // namespace
