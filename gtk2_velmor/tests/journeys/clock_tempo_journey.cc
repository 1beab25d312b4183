/* The transport bar's clock as a user meets it: its tempo button
 * ("♩ = 120.000") and its time signature button open the tempo and the
 * time signature dialogs of the tempo in effect; the clock's own menu edits
 * them too and inserts new ones; an edit made in the dialog reaches the
 * session. */

#include <gtkmm/spinbutton.h>

#include "../common/test_support.h"
#include "journey.h"

#include "temporal/tempo.h"

#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"

using namespace journey;

namespace {

VELMOR::Session*
session ()
{
	return VELMOR_UI::theVelmorUI ? VELMOR_UI::theVelmorUI->session () : nullptr;
}

} // namespace

TEST (Journeys, ClockTempoAndMeterButtonsAndMenuOpenTheirDialogs)
{
	JourneyHome home ("tempo");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (u.wait_until ("the session", [&] { return u.main_window_title ().compare (0, 5, "tempo") == 0; }));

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
			{ "Insert Tempo Change", "New Tempo" },
			{ "Insert Time Signature Change", "New Time Signature" },
		};
		for (Item const& it : items) {
			SCOPED_TRACE (it.entry);
			Area const b = u.area_of (tempo_button);
			ASSERT_FALSE (b.empty ());
			/* the clock's face is left of its tempo button */
			u.click_point (Point { b.x - 40, b.y + b.height / 2 }, 3);
			ASSERT_TRUE (u.popup_entry ({ it.entry }));
			ASSERT_TRUE (u.wait_for_window (it.dialog));
			ASSERT_TRUE (u.click (Look::text ("Cancel").in (it.dialog)));
			ASSERT_TRUE (u.wait_for_window_gone (it.dialog));
		}

		/* an edit through the button reaches the session's tempo map */
		ASSERT_TRUE (u.click (tempo_button));
		ASSERT_TRUE (u.wait_for_window ("Edit Tempo"));
		ASSERT_TRUE (u.fill (Look::of<Gtk::SpinButton> ().in ("Edit Tempo"), "90"));
		ASSERT_TRUE (u.click (Look::text ("done").in ("Edit Tempo")));
		ASSERT_TRUE (u.wait_for_window_gone ("Edit Tempo"));
		ASSERT_TRUE (u.wait_until ("the tempo at 90", [&] {
			return u.gui ([] {
				Temporal::TempoMap::SharedPtr map (Temporal::TempoMap::use ());
				return (int) (map->tempo_at (Temporal::timepos_t (0)).note_types_per_minute () + 0.5);
			}) == 90;
		}));
		ASSERT_TRUE (u.wait_for (Look::text ("\u2669 = 90.000").in_main_window ())) << "the button shows the new tempo";
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "tempo" }, steps));
}
