/* Session > "Open Video..." on a machine without the video server: the
 * "Launch Video Server" dialog says in itself that the server program
 * cannot be found (not only the Log window), its "Do not show this dialog
 * again" starts as the option says, and Execute brings the dialog back,
 * saying why again, until the user closes it; no video is asked for. */

#include <gtkmm/checkbutton.h>

#include "journey.h"

#include "velmor/config/rc_configuration.h"

using namespace journey;

TEST (Journeys, OpenVideoWithoutTheServerAsksAgainSayingWhy)
{
	JourneyHome home ("no-video-server");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const dialog = "Launch Video Server";

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "film"));
		ASSERT_TRUE (u.gui ([] { return system ("command -v telvaro >/dev/null 2>&1") != 0; })) << "a video server is installed here";
		ASSERT_TRUE (u.menu ({ "Session", "Open Video..." }));
		ASSERT_TRUE (u.wait_for_window (dialog, 30000));
		u.save_screen (home.path ("video-server-dialog.png"));
		std::vector<std::string> const texts = shown_texts (u, dialog);
		EXPECT_TRUE (has_text_starting (texts, "The external video server 'telvaro' can not be found.")) << "the dialog does not say why it is there";
		/* the option to show the dialog is off by default: ticked, as it says */
		bool const show_option = u.gui ([] { return VELMOR::Config->get_show_video_server_dialog (); });
		EXPECT_EQ (!show_option, u.gui ([] {
			GtkWidget* w = Look::text ("Do not show this dialog again (reset in Preferences > Video).").in ("Launch Video Server").find ();
			Gtk::CheckButton* b = w ? dynamic_cast<Gtk::CheckButton*> (Glib::wrap (w)) : nullptr;
			return b && b->get_active ();
		}));

		/* the dialog shown now is marked: the one that comes back is a new one */
		ASSERT_TRUE (u.gui ([] {
			GtkWidget* w = Look::text ("Execute").in ("Launch Video Server").find ();
			GtkWidget* top = w ? gtk_widget_get_toplevel (w) : nullptr;
			if (top) {
				g_object_set_data (G_OBJECT (top), "journey-first-dialog", top);
			}
			return top != nullptr;
		}));
		ASSERT_TRUE (u.click (Look::text ("Execute").in (dialog)));
		auto dialog_again = [] {
			GtkWidget* w = Look::text ("Execute").in ("Launch Video Server").find ();
			GtkWidget* top = w ? gtk_widget_get_toplevel (w) : nullptr;
			return top && !g_object_get_data (G_OBJECT (top), "journey-first-dialog");
		};
		ASSERT_TRUE (u.wait_until ("the dialog back", [&] { return u.gui (dialog_again); }, 20000)) << "windows: " << u.main_window_title ();
		u.save_screen (home.path ("video-server-why.png"));
		EXPECT_TRUE (has_text_starting (shown_texts (u, dialog), "The external video server 'telvaro' can not be found.")) << "it says why again";
		EXPECT_FALSE (u.gui ([] { return message_showing ("can not be found") != nullptr; })) << "a message besides the dialog";
		ASSERT_TRUE (u.key ("Escape", dialog));
		ASSERT_TRUE (u.wait_for_window_gone (dialog, 20000));
		EXPECT_FALSE (u.window_shown (dialog)) << "the dialog came back after it was closed";
		EXPECT_FALSE (u.window_shown ("Set Video File")) << "a video was asked for without a server";
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "film" }, steps));
}
