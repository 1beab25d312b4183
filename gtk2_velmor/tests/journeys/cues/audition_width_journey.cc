/* An audition keeps the window on the screen: a long clip in the clip
 * library, the Cues tab, the clip chosen in the picker (Auto-play is on):
 * while it is heard the application bar's "Audition" indicator shows and
 * the main window still fits the 1600 pixels of the screen, on the cue
 * page, the editor and the mixer; the indicator, clicked, ends the
 * audition. */

#include <glib/gstdio.h>
#include <gtkmm/treeview.h>

#include "journey.h"

#include "velmor/session/session.h"

#include "app/shell/shell_pages.h"
#include "app/ui/velmor_ui.h"
#include "pages/cues/trigger_clip_picker.h"
#include "pages/trigger_page.h"
#include "transport/application_bar.h"

using namespace journey;

TEST (Journeys, AnAuditionFromTheCuePageKeepsTheWindowOnTheScreen)
{
	JourneyHome home ("audition-width");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	const std::string clip = clip_in_the_library (home, "long.wav", 30.0, 440);
	ASSERT_FALSE (clip.empty ());

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "heard"));
		ASSERT_TRUE (u.menu ({ "Window", "Show Cues" }));
		ASSERT_TRUE (list_the_clip_library (u));
		ASSERT_TRUE (picker_lists (u, { clip }));
		/* where the window ends on the screen: it keeps its place when it grows */
		auto width = [&u] {
			return u.gui ([] {
				int x = 0, y = 0;
				VELMOR_UI::theVelmorUI->main_window_ref ().get_position (x, y);
				return x + VELMOR_UI::theVelmorUI->main_window_ref ().get_width ();
			});
		};
		const int before = width ();
		EXPECT_LE (before, 1600);

		/* the clip's row clicked: Auto-play hears it */
		Area const row = u.gui ([] { return row_on_screen (cue_page ()->clip_picker ().view (), Gtk::TreePath ("0")); });
		ASSERT_FALSE (row.empty ());
		u.click_point (row.centre ());
		ASSERT_TRUE (u.wait_until ("the audition and its indicator", [&] {
			return u.gui ([] {
				ApplicationBar* bar = cue_page ()->application_bar ();
				return program_session ()->is_auditioning () && bar && bar->auditioning_alert_button ().get_sensitive ()
				       && bar->auditioning_alert_button ().get_mapped ();
			});
		}));
		ASSERT_TRUE (u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/cue-audition.png"));
		EXPECT_LE (width (), 1600) << "before the audition: " << before;
		/* the editor and the mixer too, the audition going on */
		ASSERT_TRUE (u.menu ({ "Window", "Show Editor" }));
		ASSERT_TRUE (u.wait_until ("the editor shown", [&] { return u.gui ([] { return VELMOR_UI::theVelmorUI->editor_tab ()->contents ().get_mapped (); }); }));
		EXPECT_LE (width (), 1600);
		ASSERT_TRUE (u.menu ({ "Window", "Show Mixer" }));
		ASSERT_TRUE (u.wait_until ("the mixer shown", [&] {
			return u.gui ([] { VelmorWidgets::Tabbable* m = VELMOR_UI::theVelmorUI->tabbable_by_name ("mixer"); return m && m->contents ().get_mapped (); });
		}));
		EXPECT_LE (width (), 1600);
		EXPECT_TRUE (u.gui ([] { return program_session ()->is_auditioning (); })) << "the clip is long enough to be heard throughout";
		ASSERT_TRUE (u.menu ({ "Window", "Show Cues" }));
		ASSERT_TRUE (u.wait_until ("the cue page shown", [&] { return u.gui ([] { return cue_page ()->contents ().get_mapped (); }); }));

		Area const alert = u.gui ([] { return on_screen (GTK_WIDGET (cue_page ()->application_bar ()->auditioning_alert_button ().gobj ())); });
		ASSERT_FALSE (alert.empty ());
		u.click_point (alert.centre ());
		ASSERT_TRUE (u.wait_until ("the audition ended", [&] { return !u.gui ([] { return program_session ()->is_auditioning (); }); }));
		EXPECT_LE (width (), 1600);
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "heard" }, steps));
}
