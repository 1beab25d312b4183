/* The transport bar's clock as a user meets it: its tempo button
 * ("♩ = 120.000") and its time signature button open the tempo and the
 * time signature dialogs of the tempo in effect; the clock's own menu edits
 * them too and inserts new ones where the clock stands. */

#include "../../common/test_support.h"
#include "journey.h"

#include "temporal/tempo.h"

#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "transport/main_clock.h"
#include "canvas/canvas.h"
#include "editing/editor/public_editor.h"

using namespace journey;

TEST (Journeys, ClockTempoAndMeterButtonsAndMenuOpenTheirDialogs)
{
	JourneyHome home ("tempo");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "tempo"));

		/* the tempo button: the dialog of the tempo in effect */
		Look const tempo_button = Look::text ("\u2669 = 120.000").in_main_window ();
		ASSERT_TRUE (u.click (tempo_button));
		ASSERT_TRUE (u.wait_for_window ("Edit Tempo"));
		ASSERT_TRUE (u.click (Look::text ("Cancel").in ("Edit Tempo")));
		ASSERT_TRUE (u.wait_for_window_gone ("Edit Tempo"));

		/* the time signature button */
		ASSERT_TRUE (u.click (Look::text ("TS: 4/4").in_main_window ()));
		ASSERT_TRUE (u.wait_for_window ("Edit Time Signature"));
		ASSERT_TRUE (u.click (Look::text ("Cancel").in ("Edit Time Signature")));
		ASSERT_TRUE (u.wait_for_window_gone ("Edit Time Signature"));

		/* the clock's own menu, from a right click on the clock the button
		 * belongs to */
		struct Item {
			const char* entry;
			const char* dialog;
		};
		const Item items[] = {
			{ "Edit Tempo", "Edit Tempo" },
			{ "Edit Time Signature", "Edit Time Signature" },
			{ "Insert Time Signature Change", "New Time Signature" },
		};
		for (Item const& it : items) {
			SCOPED_TRACE (it.entry);
			Area const b = u.area_of (tempo_button);
			ASSERT_FALSE (b.empty ());
			/* the clock's face is above its tempo button */
			u.click_point (Point { b.x + b.width / 2, b.y - 12 }, 3);
			ASSERT_TRUE (u.popup_entry ({ it.entry }));
			ASSERT_TRUE (u.wait_for_window (it.dialog));
			ASSERT_TRUE (u.click (Look::text ("Cancel").in (it.dialog)));
			ASSERT_TRUE (u.wait_for_window_gone (it.dialog));
		}

		/* a new tempo where the clock stands: the playhead moved by a
		 * click on the ruler, then the clock's menu */
		auto tempos = [&u] {
			return u.gui ([] {
				int n = 0;
				Temporal::TempoMap::SharedPtr map (Temporal::TempoMap::use ());
				for (auto const& t : map->tempos ()) {
					(void) t;
					++n;
				}
				return n;
			});
		};
		const int tempos_before = tempos ();
		Area const canvas = u.gui ([] { return on_screen (GTK_WIDGET (PublicEditor::instance ()->get_canvas ()->gobj ())); });
		ASSERT_FALSE (canvas.empty ());
		/* the first ruler, at the canvas's top */
		u.click_point (Point { canvas.x + canvas.width * 3 / 10, canvas.y + 6 });
		ASSERT_TRUE (u.wait_until ("the clock showing the playhead moved", [&] {
			return u.gui ([] { return program_session ()->transport_sample () > 0 && VELMOR_UI::theVelmorUI->primary ()->last_when ().samples () > 0; });
		}));
		{
			Area const b = u.area_of (tempo_button);
			u.click_point (Point { b.x + b.width / 2, b.y - 12 }, 3);
			ASSERT_TRUE (u.popup_entry ({ "Insert Tempo Change" }));
			ASSERT_TRUE (u.wait_until ("a second tempo", [&] { return tempos () == tempos_before + 1; }));
		}

		ASSERT_TRUE (save_with_the_keys_by_title (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "tempo" }, steps));
}
