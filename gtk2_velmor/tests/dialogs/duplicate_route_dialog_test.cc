/* Duplicating the selected tracks where the engine makes no copy of one of
 * them: the others are still duplicated, and the one that failed is named. */

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/stock.h>

#include "zedor2ezu/actions.h"

#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "zelt/xml.h"

#include "../common/program_fixture.h"
#include "../common/test_support.h"
#include "app/ui/velmor_ui.h"
#include "dialogs/routes/duplicate_route_dialog.h"
#include "editing/editor/public_editor.h"

#include "dialogs_test_env.h"

namespace {

// Handed to the dialog as a function, so the dialog can ask for the selection when it needs it.
// Without an editor the list is empty.
VELMOR::StripableList
editor_selection ()
{
	PublicEditor* ed = PublicEditor::instance ();
	return ed ? ed->selected_stripables () : VELMOR::StripableList ();
}

/* an engine that cannot copy the route named "Two" */
class FailingDuplicate : public DuplicateRouteDialog
{
public:
	FailingDuplicate () : DuplicateRouteDialog (editor_selection) {}

protected:
	// The route is recognised by the name in the state handed over for the copy. An empty list is
	// how a failed copy is answered; the other routes go to the real make_copy, so their
	// duplicates do enter the session and can be counted.
	VELMOR::RouteList make_copy (XMLNode& state, VELMOR::PresentationInfo::order_t order) override
	{
		std::string name;
		state.get_property ("name", name);
		if (name == "Two") {
			return VELMOR::RouteList ();
		}
		return DuplicateRouteDialog::make_copy (state, order);
	}
};

} // namespace

TEST (DuplicateRoutes, ARouteThatCannotBeCopiedIsNamedAndTheOthersAreCopied)
{
	dialogs_test::Program& p = dialogs_test::program ();
	ASSERT_TRUE (p.session);
	// One request for each name, with a count of 1, so that a route called exactly "Two" exists
	// for the failing copy to catch.
	for (char const* n : { "One", "Two", "Three" }) {
		VELMOR_UI::AddRouteRequest r;
		r.count = 1;
		r.name_template = n;
		r.name_template_is_default = false;
		ASSERT_TRUE (p.app->add_routes (r));
	}
	ActionManager::get_action ("Common", "select-all-tracks")->activate ();
	// The selection may reach the editor only after the main loop has run. The test is for at
	// least three because the session is shared and can hold tracks of other tests.
	ASSERT_TRUE (program_fixture::wait_for ([] { return PublicEditor::instance ()->selected_stripables ().size () >= 3; }, 5000));

	FailingDuplicate d;
	ASSERT_EQ (d.restart (p.session), 0);
	d.count_entry ().set_value (2);
	// Both numbers are read here instead of being written as constants, since routes made by other
	// tests may be present and selected.
	size_t const before = p.session->get_routes ()->size ();
	size_t const selected = PublicEditor::instance ()->selected_stripables ().size ();
	test_support::Messages messages;
	size_t const made = d.duplicate ();

	// With just the three tracks selected this is 2 * (3 - 1) = 4: two copies each of "One" and
	// "Three".
	EXPECT_EQ (made, 2 * (selected - 1)) << "every other route is copied twice";
	EXPECT_EQ (p.session->get_routes ()->size (), before + made);
	// Two copies were asked for, yet the failing route is listed once, not once for each copy.
	ASSERT_EQ (d.failed ().size (), 1u);
	EXPECT_EQ (d.failed ().front (), "Two");
	EXPECT_TRUE (messages.any_error_contains ("could not be duplicated: Two")) << "the failure names the route";

	// Later tests use the same session and editor, so the selection is not left behind.
	ActionManager::get_action ("Common", "deselect-all")->activate ();
	p.session->set_clean ();
}

/* what the dialog says: its title, its labels and its playlist choices */
TEST (DuplicateRoutes, TheDialogsTexts)
{
	ASSERT_TRUE (dialogs_test::program ().session);
	DuplicateRouteDialog d (editor_selection);
	EXPECT_EQ (d.get_title (), "Duplicate Tracks/Busses");
	std::vector<std::string> texts;
	// Captions of buttons are found too, because a button is a container with its label inside;
	// that is how the playlist choices get into the list.
	std::function<void (Gtk::Widget&)> walk = [&] (Gtk::Widget& w) {
		if (Gtk::Label* l = dynamic_cast<Gtk::Label*> (&w)) {
			texts.push_back (l->get_text ());
		}
		if (Gtk::Container* c = dynamic_cast<Gtk::Container*> (&w)) {
			for (Gtk::Widget* k : c->get_children ()) {
				walk (*k);
			}
		}
	};
	walk (d);
	// Whole texts are compared, so the space at the end of "Insert duplicates at: " counts.
	for (char const* t : { "Duplicate each track/bus this number of times:", "For each Track:", "Copy playlist", "New playlist", "Share playlist", "Insert duplicates at: " }) {
		EXPECT_NE (std::find (texts.begin (), texts.end (), t), texts.end ()) << "no \"" << t << "\"";
	}
}

/* At first the copies go last and OK is the stock OK; the playlist choices
 * are offered for a selection with a track and left out of the dialog for
 * busses alone, whose "For each Track:" label stays. */
TEST (DuplicateRoutes, StartsAtLastAndOffersPlaylistsOnlyForTracks)
{
	dialogs_test::Program& p = dialogs_test::program ();
	ASSERT_TRUE (p.session);
	VELMOR::RouteList busses = p.session->new_audio_route (2, 2, nullptr, 1, "Dup Bus", VELMOR::PresentationInfo::AudioBus, VELMOR::PresentationInfo::max_order);
	ASSERT_EQ (busses.size (), 1u);
	VELMOR_UI::AddRouteRequest r;
	r.name_template = "Dup Track";
	r.name_template_is_default = false;
	ASSERT_TRUE (p.app->add_routes (r));
	std::shared_ptr<VELMOR::Route> track;
	// The track is looked up by its name. The assertion after the loop also proves that it is a
	// Track and not a bus.
	for (auto const& rt : *p.session->get_routes ()) {
		if (rt->name () == "Dup Track") {
			track = rt;
		}
	}
	ASSERT_TRUE (track && std::dynamic_pointer_cast<VELMOR::Track> (track));

	VELMOR::StripableList chosen;
	// The function reads `chosen` by reference, so each case below changes the selection of this
	// one dialog. Keeping the same dialog matters: the playlist choices have to be taken out and
	// put back, not just built correctly once.
	DuplicateRouteDialog d ([&] () { return chosen; });
	EXPECT_EQ (d.insert_at (), 3) << "\"Last\"";
	Gtk::Button* ok = dynamic_cast<Gtk::Button*> (d.get_widget_for_response (Gtk::RESPONSE_OK));
	ASSERT_NE (ok, nullptr);
	EXPECT_TRUE (ok->get_use_stock ());
	EXPECT_EQ (ok->get_label (), Gtk::Stock::OK.id);

	// Asks whether the choices are packed in the dialog at all; a button merely hidden would still
	// count as offered.
	auto offered = [&] () { return d.copy_playlists_button ().is_ancestor (*d.get_vbox ()); };
	struct Case {
		std::vector<std::shared_ptr<VELMOR::Route>> selection;
		bool playlists;
	} const cases[] = {
		{ { busses.front () }, false },
		{ { busses.front (), track }, true },
		{ { track }, true },
		{ { busses.front () }, false },
	};
	// The order takes the choices through each change: out for a bus, in with a track, still in
	// for a track alone, and out again.
	for (Case const& c : cases) {
		chosen.assign (c.selection.begin (), c.selection.end ());
		ASSERT_EQ (d.restart (p.session), 0);
		EXPECT_EQ (offered (), c.playlists) << c.selection.size () << " routes";
		int boxes = 0;
		for (Gtk::Widget* w : d.get_vbox ()->get_children ()) {
			// Adds 1 for each child of the dialog's box that holds the playlist buttons: 0 when
			// they are left out, 1 when they are in. The third case, where they are already in,
			// would show them being packed a second time.
			boxes += w == d.copy_playlists_button ().get_parent ();
		}
		EXPECT_LE (boxes, 1) << "packed once";
	}
	// Set while the last case has the choices out of the dialog, so the restart must bring them
	// back without resetting them.
	d.new_playlists_button ().set_active (true);
	chosen.assign ({ track });
	ASSERT_EQ (d.restart (p.session), 0);
	EXPECT_EQ (d.playlist_disposition (), VELMOR::NewPlaylist) << "the choice is kept";

	// The session outlives this test, so the bus and the track made here are taken out of it
	// again.
	std::shared_ptr<VELMOR::RouteList> rl (new VELMOR::RouteList{ busses.front (), track });
	p.session->remove_routes (rl);
	p.session->set_clean ();
}
