/* The question about an unused playlist that the engine asks while it
 * cleans up: its text and buttons, and the engine's answer for each button
 * and for the window closed; the program answers the engine's question with
 * it. */

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <gtest/gtest.h>

#include "velmor/media/playlist.h"
#include "velmor/media/playlist_factory.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "editing/dialogs/playlist_deletion_dialog.h"

#include "../../common/program_fixture.h"

namespace {

std::string tmpdir;
VELMOR_UI* app = nullptr;
VELMOR::Session* session = nullptr;

class PlaylistDeletionTest : public ::testing::Test
{
public:
	static void SetUpTestSuite () { ASSERT_TRUE (program_fixture::start_with_session ("praxel-pldel", "praxel-pldel-test", tmpdir, app, session)); }
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }
};

/* the dialog's buttons in the order they were added (the action area packs
 * them from its end) */
std::vector<Gtk::Button*>
buttons_of (Gtk::Dialog& d)
{
	std::vector<Gtk::Button*> out;
	for (Gtk::Widget* w : d.get_action_area ()->get_children ()) {
		if (Gtk::Button* b = dynamic_cast<Gtk::Button*> (w)) {
			out.insert (out.begin (), b);
		}
	}
	return out;
}

} // namespace

TEST_F (PlaylistDeletionTest, TextButtonsAndTheEnginesAnswers)
{
	std::shared_ptr<VELMOR::Playlist> pl = VELMOR::PlaylistFactory::create (VELMOR::DataType::AUDIO, *session, "Take.7");
	ASSERT_TRUE (pl);
	{
		PlaylistDeletionDialog d (pl);
		EXPECT_EQ ("Playlist Deletion", d.get_title ());
		bool told = false;
		for (Gtk::Widget* w : d.get_vbox ()->get_children ()) {
			if (Gtk::Label* l = dynamic_cast<Gtk::Label*> (w)) {
				told = told || l->get_text () == "Playlist Take.7 is currently unused.\nIf it is kept, its audio files will not be cleaned.\nIf it is deleted, audio files used by it alone will be cleaned.";
			}
		}
		EXPECT_TRUE (told);
		std::vector<std::string> labels;
		for (Gtk::Button* b : buttons_of (d)) {
			labels.push_back (b->get_label ());
		}
		EXPECT_EQ (std::vector<std::string> ({ "Delete All Unused", "Delete Playlist", "Keep Playlist", "Keep Remaining", "gtk-cancel" }), labels);
		EXPECT_EQ (buttons_of (d)[2], d.get_focus ()) << "\"Keep Playlist\" has the focus";
	}

	struct Case {
		int response;
		int result;
	} const cases[] = {
		{ Gtk::RESPONSE_REJECT, 0 }, { Gtk::RESPONSE_ACCEPT, 1 }, { Gtk::RESPONSE_YES, 2 }, { Gtk::RESPONSE_NO, -2 },
		{ Gtk::RESPONSE_CANCEL, -1 }, { Gtk::RESPONSE_DELETE_EVENT, -1 },
	};
	for (Case const& c : cases) {
		EXPECT_EQ (c.result, PlaylistDeletionDialog::result_of (c.response)) << c.response;
	}

	/* the engine's question is answered by the dialog the program shows */
	sigc::connection answer = Glib::signal_timeout ().connect ([] () {
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			if (PlaylistDeletionDialog* d = dynamic_cast<PlaylistDeletionDialog*> (w)) {
				if (d->get_visible ()) {
					d->response (Gtk::RESPONSE_NO);
					return false;
				}
			}
		}
		return true;
	}, 20);
	std::optional<int> got = VELMOR::Session::AskAboutPlaylistDeletion (pl);
	answer.disconnect ();
	ASSERT_TRUE (got);
	EXPECT_EQ (-2, *got);
}
