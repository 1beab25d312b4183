/* The bundle manager and editor: "New" makes a one-channel bundle "Bundle" in
 * the session, a name typed in the editor shows in the list, a change of
 * direction empties the channels, Delete takes the bundle out; the editor's
 * grid: a cell is associated only with every port of the other channel, the
 * last channel cannot go, a channel named when added. */

#include <gtest/gtest.h>

#include "velmor/backend/bundle.h"
#include "velmor/session/session.h"

#include "../common/program_fixture.h"
#include "dialogs/bundle_editor.h"
#include "dialogs/bundle_manager.h"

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
