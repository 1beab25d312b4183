/* The VCA assignment row of a strip: "-VCAs-" with no assignment, one
 * button per assigned VCA (number, colour) in the VCAs' order; the first
 * button's release opens the menu of VCAs, whose items assign and unassign
 * and whose "Unassign All" clears them all. */

#include "velmor/control/controls.h"
#include "velmor/mixer/vca.h"
#include "velmor/mixer/vca_manager.h"
#include "velmor/session/session.h"

#include "strips/route/control_slave_ui.h"

#include "strips_test_env.h"

using namespace VELMOR;
using namespace StripsTest;

namespace {

class ControlSlaveUITest : public SessionFixture
{
protected:
	void TearDown () override
	{
		_t.clear ();
		SessionFixture::TearDown ();
	}
	std::vector<std::shared_ptr<AudioTrack>> _t;
};

std::vector<std::string>
labels (ControlSlaveUI& ui)
{
	std::vector<std::string> r;
	for (Gtk::Widget* w : ui.get_children ()) {
		if (VelmorWidgets::VelmorButton* b = dynamic_cast<VelmorWidgets::VelmorButton*> (w)) {
			r.push_back (b->get_text ());
		}
	}
	return r;
}

std::vector<std::pair<std::string, bool>>
menu_items (Gtk::Menu* m)
{
	std::vector<std::pair<std::string, bool>> r;
	for (Gtk::Widget* w : m->get_children ()) {
		Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w);
		if (!i) {
			continue;
		}
		Gtk::CheckMenuItem* c = dynamic_cast<Gtk::CheckMenuItem*> (i);
		r.push_back (std::make_pair (i->get_label (), c && c->get_active ()));
	}
	return r;
}

GdkEventButton
release_of (guint button)
{
	GdkEventButton ev = {};
	ev.type = GDK_BUTTON_RELEASE;
	ev.button = button;
	return ev;
}

TEST_F (ControlSlaveUITest, ShowsAssignmentsAndAssignsFromItsMenu)
{
	_t = add_tracks (1);
	ControlSlaveUI ui (_session.get ());
	ui.set_stripable (_t[0]);
	EXPECT_EQ ((std::vector<std::string> { "-VCAs-" }), labels (ui));

	/* no VCA in the session: no menu */
	GdkEventButton left = release_of (1);
	ui.vca_button_release (&left, 0);
	EXPECT_FALSE (ui.assign_menu ());

	VCAList vcas = _session->vca_manager ().create_vca (5, "VCA %n");
	ASSERT_EQ (5u, vcas.size ());
	std::vector<std::shared_ptr<VCA>> v (vcas.begin (), vcas.end ());

	/* the second and the third mouse button open nothing */
	for (guint b : { 2u, 3u }) {
		GdkEventButton ev = release_of (b);
		ui.vca_button_release (&ev, 0);
		EXPECT_FALSE (ui.assign_menu ()) << b;
	}

	/* assigned to the second and the fifth: their numbers, in the VCAs' order */
	_t[0]->assign (v[4]);
	_t[0]->assign (v[1]);
	const std::vector<std::string> expected = { std::to_string (v[1]->number ()), std::to_string (v[4]->number ()) };
	EXPECT_TRUE (run_until ([&] { return labels (ui) == expected; }));

	/* the menu: every VCA, the assigned ones ticked, then "Unassign All" */
	ui.vca_button_release (&left, 0);
	ASSERT_TRUE (ui.assign_menu ());
	std::vector<std::pair<std::string, bool>> items = menu_items (ui.assign_menu ());
	ASSERT_EQ (6u, items.size ());
	for (size_t i = 0; i < 5; ++i) {
		EXPECT_EQ (v[i]->name (), items[i].first) << i;
		EXPECT_EQ (i == 1 || i == 4, items[i].second) << i;
	}
	EXPECT_EQ ("Unassign All", items[5].first);

	/* ticking the first assigns it: the row gains its button */
	std::vector<Gtk::Widget*> const kids = ui.assign_menu ()->get_children ();
	ASSERT_FALSE (kids.empty ());
	Gtk::CheckMenuItem* first = dynamic_cast<Gtk::CheckMenuItem*> (kids.front ());
	ASSERT_TRUE (first);
	first->set_active (true);
	ui.vca_menu_toggle (first, v[0]->number ());
	EXPECT_TRUE (_t[0]->gain_control ()->slaved_to (v[0]->gain_control ()));
	EXPECT_TRUE (run_until ([&] { return labels (ui).size () == 3; }));
	first->set_active (false);
	ui.vca_menu_toggle (first, v[0]->number ());
	EXPECT_FALSE (_t[0]->gain_control ()->slaved_to (v[0]->gain_control ()));

	/* "Unassign All": back to "-VCAs-" */
	ui.unassign_all ();
	EXPECT_TRUE (run_until ([&] { return labels (ui) == std::vector<std::string> { "-VCAs-" }; }));
	for (auto const& x : v) {
		EXPECT_FALSE (_t[0]->gain_control ()->slaved_to (x->gain_control ()));
	}
	ui.vca_button_release (&left, 0);
	ASSERT_TRUE (ui.assign_menu ());
	EXPECT_EQ (5u, menu_items (ui.assign_menu ()).size ());
}

} // namespace
