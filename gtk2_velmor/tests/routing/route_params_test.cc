/* "Tracks and Busses" in the program: the session's routes listed in their
 * order and followed as they are renamed and removed; a chosen route shows
 * its input and output grids and its processors, and the editor of the
 * processor chosen among them; what leaves that editor in place and what
 * takes it away; the end of the session. */

#include <gtest/gtest.h>
#include <gtkmm/main.h>
#include <gtkmm/menuitem.h>

#include "zedor2ezu/window_title.h"

#include "velmor/mixer/amp.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/send.h"
#include "velmor/mixer/track.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "plugins/processors/processor_box.h"
#include "plugins/windows/generic_pluginui.h"
#include "routing/io_selector.h"
#include "routing/route_params_ui.h"

#include "../common/program_fixture.h"

using namespace VELMOR;

namespace {

VELMOR_UI* app = nullptr;
Session* session = nullptr;
std::string home;

char const* const eq = "QAV EQ (Stereo)";

class RouteParams : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (program_fixture::start_with_session ("praxel-inspector", "praxel-inspector-test", home, app, session));
		PluginManager::instance ().refresh (true);
		program_fixture::iterate_for (100);
	}
	static void TearDownTestSuite ()
	{
		program_fixture::unload_and_remove_home (app, home);
	}

protected:
	void SetUp () override
	{
		_window.reset (new RouteParams_UI);
		_window->set_session (session);
		_window->present ();
		program_fixture::iterate_for (50);
	}
	void TearDown () override
	{
		_window.reset ();
		remove (_tracks);
		program_fixture::iterate_for (50);
	}

	std::shared_ptr<AudioTrack> add_track (std::string const& name)
	{
		AudioTrackList tl = session->new_audio_track (2, 2, nullptr, 1, name, PresentationInfo::max_order, Normal, false);
		EXPECT_EQ (tl.size (), 1u);
		_tracks.push_back (tl.front ());
		program_fixture::iterate_for (50);
		return tl.front ();
	}

	void remove (std::vector<std::shared_ptr<AudioTrack>>& tracks)
	{
		std::shared_ptr<RouteList> rl (new RouteList);
		for (auto const& t : tracks) {
			rl->push_back (t);
		}
		tracks.clear ();
		session->remove_routes (rl);
		program_fixture::iterate_for (50);
	}

	/* picks the row of the route in the list, as a click does */
	void select (std::shared_ptr<Route> r)
	{
		Gtk::TreeView& v = _window->route_list ();
		Glib::RefPtr<Gtk::TreeModel> m = v.get_model ();
		for (Gtk::TreeModel::iterator i = m->children ().begin (); i != m->children ().end (); ++i) {
			std::string name;
			i->get_value (0, name);
			if (name == r->name ()) {
				v.get_selection ()->select (i);
			}
		}
		program_fixture::iterate_for (20);
	}

	std::shared_ptr<PluginInsert> add_eq (std::shared_ptr<Route> r)
	{
		for (PluginInfoPtr const& i : PluginManager::instance ().lv2_plugin_info ()) {
			if (i->name == eq) {
				PluginPtr p = i->load (*session);
				std::shared_ptr<PluginInsert> pi (new PluginInsert (*session, p));
				EXPECT_EQ (r->add_processor_by_index (pi, 0), 0);
				program_fixture::iterate_for (50);
				return pi;
			}
		}
		ADD_FAILURE () << "no " << eq << " among the plug-ins found";
		return std::shared_ptr<PluginInsert> ();
	}

	std::string window_title (std::string const& what) const
	{
		Zedor2ezu::WindowTitle t ("Tracks and Busses");
		t += what;
		return t.get_string ();
	}

	std::unique_ptr<RouteParams_UI> _window;
	std::vector<std::shared_ptr<AudioTrack>> _tracks;
};

} // namespace

/* every route of the session in its order, new ones appended; a rename
 * renames the row; a removed route loses its row */
TEST_F (RouteParams, ListsTheRoutesAndFollowsRenamesAndRemovals)
{
	std::vector<std::string> before = _window->route_names ();
	EXPECT_NE (std::find (before.begin (), before.end (), "Master"), before.end ()) << "the master is not listed";

	std::shared_ptr<AudioTrack> a = add_track ("Bass");
	std::shared_ptr<AudioTrack> b = add_track ("Drums");
	std::vector<std::string> want = before;
	want.push_back ("Bass");
	want.push_back ("Drums");
	EXPECT_EQ (_window->route_names (), want);

	a->set_name ("Bass DI");
	program_fixture::iterate_for (50);
	want[want.size () - 2] = "Bass DI";
	EXPECT_EQ (_window->route_names (), want);

	std::vector<std::shared_ptr<AudioTrack>> gone { a };
	_tracks.erase (_tracks.begin ());
	remove (gone);
	want.erase (want.end () - 2);
	EXPECT_EQ (_window->route_names (), want);
	EXPECT_FALSE (_window->shown_route ());
}

/* a chosen route: its grids, its processors and its name in the title;
 * choosing it again changes nothing; another replaces all; no choice
 * empties the pages */
TEST_F (RouteParams, AChosenRouteShowsItsGridsAndProcessors)
{
	EXPECT_EQ (_window->title_text (), "No Track or Bus Selected");
	EXPECT_EQ (_window->get_title (), window_title ("No Track or Bus Selected"));
	std::vector<std::string> pages;
	for (int i = 0; i < _window->notebook ().get_n_pages (); ++i) {
		pages.push_back (_window->notebook ().get_tab_label_text (*_window->notebook ().get_nth_page (i)));
	}
	EXPECT_EQ (pages, (std::vector<std::string> { "Inputs", "Outputs", "Plugins, Inserts & Sends" }));

	std::shared_ptr<AudioTrack> a = add_track ("Vox");
	std::shared_ptr<AudioTrack> b = add_track ("Keys");
	select (a);
	ASSERT_EQ (_window->shown_route (), a);
	EXPECT_EQ (_window->title_text (), "Vox");
	EXPECT_EQ (_window->get_title (), window_title ("Vox"));
	ASSERT_TRUE (_window->input_selector ());
	ASSERT_TRUE (_window->output_selector ());
	ASSERT_TRUE (_window->processor_box ());
	EXPECT_EQ (_window->input_selector ()->io (), a->input ());
	EXPECT_EQ (_window->output_selector ()->io (), a->output ());
	EXPECT_EQ (_window->processor_box ()->route (), a);

	IOSelector* in = _window->input_selector ();
	ProcessorBox* box = _window->processor_box ();
	select (a);
	EXPECT_EQ (_window->input_selector (), in) << "choosing the shown route again rebuilt its grid";
	EXPECT_EQ (_window->processor_box (), box);

	/* renaming the shown route renames the title */
	a->set_name ("Lead Vox");
	program_fixture::iterate_for (50);
	EXPECT_EQ (_window->title_text (), "Lead Vox");

	select (b);
	EXPECT_EQ (_window->shown_route (), b);
	EXPECT_EQ (_window->input_selector ()->io (), b->input ());
	EXPECT_EQ (_window->processor_box ()->route (), b);

	_window->route_list ().get_selection ()->unselect_all ();
	program_fixture::iterate_for (20);
	EXPECT_FALSE (_window->shown_route ());
	EXPECT_FALSE (_window->input_selector ());
	EXPECT_FALSE (_window->output_selector ());
	EXPECT_FALSE (_window->processor_box ());
	EXPECT_EQ (_window->title_text (), "No Track or Bus Selected");

	/* the shown route removed: its row goes and the window is empty */
	select (b);
	ASSERT_EQ (_window->shown_route (), b);
	std::vector<std::shared_ptr<AudioTrack>> gone { b };
	_tracks.pop_back ();
	remove (gone);
	EXPECT_FALSE (_window->shown_route ());
	EXPECT_FALSE (_window->processor_box ());
	EXPECT_EQ (_window->title_text (), "No Track or Bus Selected");
}

/* the chosen processor's editor: a plug-in's controls, a send's; a processor
 * without an editor keeps the one shown; an internal send or any change of
 * the route's processors takes it away */
TEST_F (RouteParams, TheChosenProcessorsEditor)
{
	std::shared_ptr<AudioTrack> a = add_track ("Synth");
	std::shared_ptr<PluginInsert> pi = add_eq (a);
	ASSERT_TRUE (pi);
	select (a);

	_window->redirect_selected (pi);
	program_fixture::iterate_for (20);
	ASSERT_TRUE (dynamic_cast<GenericPluginUI*> (_window->processor_view ())) << "no plug-in controls shown";
	EXPECT_EQ (_window->shown_processor (), pi);
	_window->notebook ().set_current_page (2);
	program_fixture::iterate_for (20);
	EXPECT_TRUE (_window->processor_view ()->get_mapped ()) << "the controls are not on the processors' page";

	/* the fader has no editor here: the plug-in's stays */
	Gtk::Widget* view = _window->processor_view ();
	_window->redirect_selected (a->amp ());
	EXPECT_EQ (_window->processor_view (), view);
	EXPECT_EQ (_window->shown_processor (), a->amp ());

	/* any change of the route's processors takes the editor away */
	_window->redirect_selected (pi);
	ASSERT_TRUE (_window->processor_view ());
	std::shared_ptr<PluginInsert> second = add_eq (a);
	ASSERT_TRUE (second);
	EXPECT_FALSE (_window->processor_view ()) << "the editor outlived a change of the processors";
	EXPECT_FALSE (_window->shown_processor ());

	/* an internal send shows no editor */
	_window->redirect_selected (pi);
	ASSERT_TRUE (_window->processor_view ());
	RouteList busses = session->new_audio_route (2, 2, nullptr, 1, "FX", PresentationInfo::AudioBus, PresentationInfo::max_order);
	ASSERT_EQ (busses.size (), 1u);
	program_fixture::iterate_for (50);
	ASSERT_EQ (a->add_aux_send (busses.front (), std::shared_ptr<Processor> ()), 0);
	program_fixture::iterate_for (50);
	std::shared_ptr<InternalSend> send = a->internal_send_for (busses.front ());
	ASSERT_TRUE (send);
	_window->redirect_selected (pi);
	ASSERT_TRUE (_window->processor_view ());
	_window->redirect_selected (send);
	EXPECT_FALSE (_window->processor_view ());
	EXPECT_FALSE (_window->shown_processor ());

	/* the plug-in removed from the route takes its editor with it */
	_window->redirect_selected (pi);
	ASSERT_TRUE (_window->processor_view ());
	a->remove_processor (pi);
	pi.reset ();
	program_fixture::iterate_for (50);
	EXPECT_FALSE (_window->processor_view ());

	std::shared_ptr<RouteList> rl (new RouteList (busses));
	session->remove_routes (rl);
	program_fixture::iterate_for (50);
}

/* the header's menu offers to add a track, which opens the add-track dialog */
TEST_F (RouteParams, TheHeaderMenuAddsATrack)
{
	_window->show_track_menu ();
	ASSERT_TRUE (_window->track_menu ());
	std::vector<std::string> labels;
	for (Gtk::Widget* w : _window->track_menu ()->get_children ()) {
		if (Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (w)) {
			labels.push_back (mi->get_label ());
		}
	}
	EXPECT_EQ (labels, std::vector<std::string> { "Add Track or Bus" });
	_window->track_menu ()->popdown ();
}

/* the end of the session empties the list and the pages */
TEST_F (RouteParams, TheEndOfTheSessionEmptiesTheWindow)
{
	std::shared_ptr<AudioTrack> a = add_track ("Pad");
	select (a);
	ASSERT_TRUE (_window->processor_box ());
	_window->session_going_away ();
	EXPECT_TRUE (_window->route_names ().empty ());
	EXPECT_FALSE (_window->shown_route ());
	EXPECT_FALSE (_window->input_selector ());
	EXPECT_FALSE (_window->processor_box ());
	EXPECT_EQ (_window->title_text (), "No Track or Bus Selected");
	_window->set_session (session);
	EXPECT_FALSE (_window->route_names ().empty ());
}
