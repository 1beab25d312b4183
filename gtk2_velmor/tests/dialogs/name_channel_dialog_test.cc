/* The channel name dialog of the bundle editor's grid: adding ("Add Channel",
 * an empty entry, Add) and renaming ("Rename Channel", the entry holding the
 * channel's name, Apply); Enter in the entry and the accept button answer
 * accept, Cancel cancels, and the name read back is what the entry holds. */

#include <memory>

#include <gtest/gtest.h>

#include <gtkmm/button.h>

#include "velmor/backend/bundle.h"

#include "../common/program_fixture.h"
#include "dialogs/bundles/name_channel_dialog.h"

#include "dialogs_test_env.h"

namespace {

Gtk::Button*
button_for (NameChannelDialog& d, int response)
{
	GtkWidget* w = gtk_dialog_get_widget_for_response (d.gobj (), response);
	return w ? dynamic_cast<Gtk::Button*> (Glib::wrap (w)) : nullptr;
}

} // namespace

TEST (NameChannelDialogTest, AddingAndRenamingTitlesButtonsAndAnswers)
{
	ASSERT_TRUE (dialogs_test::program ().app);
	std::shared_ptr<VELMOR::Bundle> b (new VELMOR::Bundle ("Mics"));
	b->add_channel ("L", VELMOR::DataType::AUDIO);
	b->add_channel ("Room R", VELMOR::DataType::AUDIO);

	struct Case {
		char const* what;
		std::function<NameChannelDialog* ()> make;
		char const* title;
		char const* accept_stock;
		char const* starts_with;
	};
	std::vector<Case> const cases = {
		{ "adding", [] { return new NameChannelDialog (); }, "Add Channel", "gtk-add", "" },
		{ "renaming the second channel", [b] { return new NameChannelDialog (b, 1); }, "Rename Channel", "gtk-apply", "Room R" },
		{ "renaming the first channel", [b] { return new NameChannelDialog (b, 0); }, "Rename Channel", "gtk-apply", "L" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		std::unique_ptr<NameChannelDialog> d (c.make ());
		EXPECT_EQ (d->get_title (), c.title);
		EXPECT_FALSE (d->get_modal ()) << "built not modal: its caller runs it modally";
		EXPECT_EQ (d->name_entry ().get_text (), c.starts_with);
		EXPECT_EQ (d->get_name (), c.starts_with);

		/* two buttons: Cancel, and the accept button right of it */
		EXPECT_EQ (d->get_action_area ()->get_children ().size (), 2u);
		Gtk::Button* cancel = button_for (*d, Gtk::RESPONSE_CANCEL);
		Gtk::Button* accept = button_for (*d, Gtk::RESPONSE_ACCEPT);
		ASSERT_TRUE (cancel);
		ASSERT_TRUE (accept);
		EXPECT_EQ (cancel->get_label (), "gtk-cancel");
		EXPECT_EQ (accept->get_label (), c.accept_stock);
		EXPECT_TRUE (accept->get_use_stock ());

		std::vector<int> answers;
		d->signal_response ().connect ([&answers] (int r) { answers.push_back (r); });
		d->show ();
		ASSERT_TRUE (program_fixture::wait_for ([&] { return d->get_mapped (); }, 3000));
		EXPECT_TRUE (accept->has_default ()) << "the accept button is the default";
		EXPECT_LT (cancel->get_allocation ().get_x (), accept->get_allocation ().get_x ());

		/* a typed name, then Enter in the entry: accept, with that name */
		d->name_entry ().set_text ("Overheads");
		d->name_entry ().activate ();
		/* (the default button answers when its pressed look ends) */
		ASSERT_TRUE (program_fixture::wait_for ([&] { return !answers.empty (); }, 3000));
		ASSERT_EQ (answers.size (), 1u);
		EXPECT_EQ (answers.back (), Gtk::RESPONSE_ACCEPT);
		EXPECT_EQ (d->get_name (), "Overheads");

		d->show ();
		cancel->clicked ();
		ASSERT_EQ (answers.size (), 2u);
		EXPECT_EQ (answers.back (), Gtk::RESPONSE_CANCEL);
		d->show ();
		d->name_entry ().set_text ("");
		accept->clicked ();
		ASSERT_EQ (answers.size (), 3u);
		EXPECT_EQ (answers.back (), Gtk::RESPONSE_ACCEPT);
		EXPECT_EQ (d->get_name (), "") << "an empty name is answered as it is";
		d->hide ();
	}
	EXPECT_EQ (b->channel_name (1), "Room R") << "the dialog itself renames nothing";
}
