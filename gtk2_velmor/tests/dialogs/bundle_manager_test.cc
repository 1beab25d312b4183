/* The bundle manager and editor: "New" makes a one-channel bundle "Bundle" in
 * the session, a name typed in the editor shows in the list, a change of
 * direction empties the channels, Delete takes the bundle out; the editor's
 * grid: a cell is associated only with every port of the other channel, the
 * last channel cannot go, a channel named when added; the program's own
 * manager from the Window menu, on user bundles only, "Edit" and a double
 * click opening the editor. */

#include <algorithm>

#include <gtest/gtest.h>

#include <gtkmm/toggleaction.h>

#include "velmor/backend/bundle.h"
#include "velmor/session/session.h"

#include "../common/program_fixture.h"
#include "../common/test_support.h"
#include "../common/widget_events.h"
#include "zedor2ezu/actions.h"
#include "dialogs/bundles/bundle_editor.h"
#include "dialogs/bundles/bundle_manager.h"

#include "dialogs_test_env.h"

namespace {

std::vector<std::string>
listed (BundleManager& m)
{
	std::vector<std::string> out;
	for (auto const& r : m.bundle_list ().get_model ()->children ()) {
		std::string n;
		r.get_value (0, n);
		out.push_back (n);
	}
	return out;
}

} // namespace

TEST (BundleManagerTest, NewEditRenameRedirectAndDelete)
{
	dialogs_test::Program& p = dialogs_test::program ();
	ASSERT_TRUE (p.session);
	BundleManager m (p.session);
	size_t const before = listed (m).size ();
	EXPECT_FALSE (m.edit_button ().is_sensitive ());
	EXPECT_FALSE (m.delete_button ().is_sensitive ());

	std::shared_ptr<VELMOR::UserBundle> made;
	m.run_editor = [&] (std::shared_ptr<VELMOR::UserBundle> b) {
		made = b;
		/* what the user does in the editor */
		BundleEditor e (p.session, b);
		EXPECT_EQ (e.name_entry ().get_text (), "Bundle") << "in the list before its editor opens";
		EXPECT_EQ (listed (m).back (), "Bundle");
		b->add_port_to_channel (0, "system:capture_1");
		e.name_entry ().set_text ("Mics");
		EXPECT_EQ (b->name (), "Mics");
		EXPECT_EQ (e.direction_chooser ().get_active_text (), b->ports_are_inputs () ? "Destination" : "Source");
		e.direction_chooser ().set_active (b->ports_are_inputs () ? 1 : 0);
		EXPECT_TRUE (b->channel_ports (0).empty ()) << "a change of direction empties the channels";
		e.direction_chooser ().set_active (b->ports_are_inputs () ? 1 : 0);
		EXPECT_TRUE (b->channel_ports (0).empty ());
	};
	m.new_clicked ();
	ASSERT_TRUE (made);
	EXPECT_EQ (made->n_total (), 1u);
	EXPECT_EQ (made->channel_name (0), "1");
	bool in_session = false;
	for (auto const& b : *p.session->bundles ()) {
		in_session |= b == made;
	}
	EXPECT_TRUE (in_session);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return listed (m).size () == before + 1 && listed (m).back () == "Mics"; }, 2000))
	        << "the list follows the engine's name";

	/* Delete, with the row selected */
	m.bundle_list ().get_selection ()->select (--m.bundle_list ().get_model ()->children ().end ());
	EXPECT_TRUE (m.edit_button ().is_sensitive ());
	m.delete_clicked ();
	EXPECT_EQ (listed (m).size (), before);
	EXPECT_FALSE (m.delete_button ().is_sensitive ());
	for (auto const& b : *p.session->bundles ()) {
		EXPECT_NE (b, made);
	}
}

TEST (BundleManagerTest, TheGridAssociatesWholeChannelsAndKeepsTheLastOne)
{
	dialogs_test::Program& p = dialogs_test::program ();
	ASSERT_TRUE (p.session);
	std::shared_ptr<VELMOR::UserBundle> ours (new VELMOR::UserBundle ("Ours"));
	ours->add_channel ("L", VELMOR::DataType::AUDIO);
	std::shared_ptr<VELMOR::UserBundle> other (new VELMOR::UserBundle ("Other"));
	other->add_channel ("pair", VELMOR::DataType::AUDIO);
	other->add_port_to_channel (0, "system:capture_1");
	other->add_port_to_channel (0, "system:capture_2");
	BundleEditorMatrix grid (nullptr, p.session, ours);

	PortMatrixChannel c[2] = { PortMatrixChannel (other, 0), PortMatrixChannel (ours, 0) };
	EXPECT_EQ (grid.get_state (c), PortMatrixNode::NOT_ASSOCIATED);
	ours->add_port_to_channel (0, "system:capture_1");
	EXPECT_EQ (grid.get_state (c), PortMatrixNode::NOT_ASSOCIATED) << "part of the ports is not association";
	grid.set_state (c, true);
	EXPECT_EQ (grid.get_state (c), PortMatrixNode::ASSOCIATED);
	EXPECT_TRUE (ours->port_attached_to_channel (0, "system:capture_2"));
	grid.set_state (c, false);
	EXPECT_EQ (grid.get_state (c), PortMatrixNode::NOT_ASSOCIATED);
	EXPECT_TRUE (ours->channel_ports (0).empty ());

	EXPECT_FALSE (grid.can_remove_channels (ours)) << "the last channel stays";
	EXPECT_TRUE (grid.can_rename_channels (ours));
	EXPECT_FALSE (grid.can_rename_channels (other));

	/* a channel added under the name given; a cancelled name adds none */
	grid.ask_name = [] (std::string& n) { n = "R"; return true; };
	grid.add_channel (ours, VELMOR::DataType::AUDIO);
	ASSERT_EQ (ours->n_total (), 2u);
	EXPECT_EQ (ours->channel_name (1), "R");
	grid.ask_name = [] (std::string&) { return false; };
	grid.add_channel (ours, VELMOR::DataType::AUDIO);
	EXPECT_EQ (ours->n_total (), 2u);
	EXPECT_TRUE (grid.can_remove_channels (ours));
	grid.ask_name = [] (std::string& n) { n = "Right"; return true; };
	grid.rename_channel (PortMatrixChannel (ours, 1));
	EXPECT_EQ (ours->channel_name (1), "Right");
	grid.remove_channel (PortMatrixChannel (ours, 1));
	EXPECT_EQ (ours->n_total (), 1u);
	EXPECT_EQ (grid.disassociation_verb (), "Disassociate");
	EXPECT_TRUE (grid.list_is_global (0));
	EXPECT_FALSE (grid.list_is_global (1));
}

/* Window > Bundle Manager opens the program's manager on the session's user
 * bundles only (a plain bundle, like the system's, is not offered); "Edit"
 * with a row selected and a double click on a row open that bundle's editor. */
TEST (BundleManagerTest, TheWindowMenuOpensItOnUserBundlesAndEditOrADoubleClickEdits)
{
	dialogs_test::Program& p = dialogs_test::program ();
	ASSERT_TRUE (p.session);
	std::shared_ptr<VELMOR::UserBundle> mine (new VELMOR::UserBundle ("Drum Mics"));
	mine->add_channel ("Kick", VELMOR::DataType::AUDIO);
	std::shared_ptr<VELMOR::Bundle> plain (new VELMOR::Bundle ("Hardware Pair"));
	plain->add_channel ("1", VELMOR::DataType::AUDIO);
	p.session->add_bundle (mine);
	p.session->add_bundle (plain);

	Glib::RefPtr<Gtk::ToggleAction> act = ActionManager::get_toggle_action ("Window", "toggle-bundle-manager", false);
	ASSERT_TRUE (act);
	EXPECT_TRUE (act->get_sensitive ()) << "a session is loaded";
	act->set_active (true);
	auto manager = [] { return test_support::find_toplevel<BundleManager> (); };
	ASSERT_TRUE (program_fixture::wait_for ([&] { return manager () && manager ()->get_mapped (); }, 5000));
	BundleManager& m = *manager ();
	EXPECT_EQ (m.get_title (), "Bundle Manager");
	std::vector<std::string> const names = listed (m);
	EXPECT_NE (std::find (names.begin (), names.end (), "Drum Mics"), names.end ());
	EXPECT_EQ (std::find (names.begin (), names.end (), "Hardware Pair"), names.end ()) << "only user bundles are listed";

	std::vector<std::shared_ptr<VELMOR::UserBundle>> edited;
	m.run_editor = [&edited] (std::shared_ptr<VELMOR::UserBundle> b) { edited.push_back (b); };
	int row = (int) (std::find (names.begin (), names.end (), "Drum Mics") - names.begin ());
	Gtk::TreeModel::Path path;
	path.push_back (row);

	/* "Edit", with the row selected */
	EXPECT_FALSE (m.edit_button ().is_sensitive ());
	m.bundle_list ().get_selection ()->select (path);
	ASSERT_TRUE (m.edit_button ().is_sensitive ());
	m.edit_button ().clicked ();
	ASSERT_EQ (edited.size (), 1u);
	EXPECT_EQ (edited.back (), mine);

	/* a double click on the row, as the server sends it */
	ASSERT_TRUE (program_fixture::wait_for ([&] { return m.bundle_list ().get_bin_window () && m.bundle_list ().get_mapped (); }, 3000));
	for (GdkEventType t : { GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE, GDK_BUTTON_PRESS, GDK_2BUTTON_PRESS, GDK_BUTTON_RELEASE }) {
		test_support::send_to_row (m.bundle_list (), path, t);
	}
	ASSERT_TRUE (program_fixture::wait_for ([&] { return edited.size () >= 2; }, 3000));
	EXPECT_EQ (edited.size (), 2u) << "one editor for one double click";
	EXPECT_EQ (edited.back (), mine);

	act->set_active (false);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return !m.get_visible (); }, 3000));
	m.run_editor = nullptr;
	p.session->remove_bundle (mine);
	p.session->remove_bundle (plain);
}
