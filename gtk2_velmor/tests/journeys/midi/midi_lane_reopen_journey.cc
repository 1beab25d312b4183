/* A MIDI track's controller lane as a user keeps it: a MIDI track from the
 * add-track dialog, its header's automation button "A", the menu's
 * "Bender" > "Channel 1" and "Controllers" entries show the track's pitch
 * bender and a controller lane of channel 1 below the row; Ctrl+S and quit.
 * The session opened again: both lanes are back below the track's row, shown,
 * with the names they had. */

#include <sstream>
#include <vector>

#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/treeview.h>

#include "noktal/parameter.h"

#include "velmor/control/automation_types.h"
#include "velmor/session/session.h"

#include "editing/automation/automation_time_axis_view.h"
#include "editing/editor/editor.h"
#include "editing/midi/midi_time_axis_view.h"

#include "../../common/test_support.h"
#include "editor_steps.h"
#include "journey.h"
#include "midi_steps.h"

using namespace journey;

namespace {

/* GUI thread: the names of the row's MIDI lanes that are shown, in order */
std::vector<std::string>
shown_midi_lanes ()
{
	std::vector<std::string> v;
	MidiTimeAxisView* row = first_midi_row ();
	if (!row) {
		return v;
	}
	for (std::shared_ptr<TimeAxisView> const& c : row->get_child_list ()) {
		std::shared_ptr<AutomationTimeAxisView> a = std::dynamic_pointer_cast<AutomationTimeAxisView> (c);
		if (a && a->automation_view () && a->marked_for_display () && !a->hidden () && a->controls_event_box ().get_mapped ()) {
			v.push_back (row->parameter_label (a->parameter ()));
		}
	}
	return v;
}

/* GUI thread: what a menu item's label shows */
std::string
label_text (Gtk::MenuItem& i)
{
	Gtk::Label* l = dynamic_cast<Gtk::Label*> (i.get_child ());
	return l ? std::string (l->get_text ()) : std::string ();
}

const Noktal::Parameter bender (VELMOR::MidiPitchBenderAutomation, 0, 0);
const Noktal::Parameter modulation (VELMOR::MidiCCAutomation, 0, 1);

} // namespace

TEST (Journeys, AMidiTracksControllerLanesComeBackWithTheSession)
{
	JourneyHome home ("midi-lanes");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	/* what each run saw, told through files (the steps run in the program's process) */
	std::string const told_saved = home.path ("saved-lanes");
	std::string const told_again = home.path ("reopened-lanes");
	auto tell = [] (std::string const& file, std::vector<std::string> const& lanes) {
		std::string s;
		for (std::string const& l : lanes) {
			s += l + "\n";
		}
		test_support::write_file (file, s);
	};
	auto told = [] (std::string const& file) {
		std::vector<std::string> v;
		std::istringstream in (test_support::read_file (file));
		for (std::string l; std::getline (in, l);) {
			v.push_back (l);
		}
		return v;
	};
	Steps const showing = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (add_midi_track (u));

		/* the header's automation button, the bender of channel 1 */
		ASSERT_TRUE (click_first_track_automation_button (u));
		/* (a submenu of channels: the track plays all sixteen) */
		ASSERT_TRUE (u.popup_entry ({ "Bender" }));
		ASSERT_TRUE (u.popup_entry ({ "Channel 1" }));
		ASSERT_TRUE (u.wait_until ("the bender lane below the row", [&] {
			return u.gui ([] {
				std::shared_ptr<AutomationTimeAxisView> l = first_midi_row ()->midi_automation_child (bender);
				return l && l->marked_for_display () && !l->hidden ();
			});
		}));
		/* and the modulation wheel of channel 1, from the controllers */
		ASSERT_TRUE (click_first_track_automation_button (u));
		/* the first group of controllers, its controller 1 (named as the
		 * instrument names it) */
		std::vector<std::string> path = { "Controllers" };
		ASSERT_TRUE (u.wait_until ("the controller menu", [&] { return u.gui ([] { return first_midi_row ()->controller_menu () != nullptr; }); }));
		bool channels = false;
		u.gui ([&] {
			Gtk::MenuItem& group = first_midi_row ()->controller_menu ()->items ().front ();
			path.push_back (label_text (group));
			for (Gtk::MenuItem& i : group.get_submenu ()->items ()) {
				if (label_text (i).compare (0, 3, "1: ") == 0) {
					path.push_back (label_text (i));
					channels = i.get_submenu () != nullptr;
					break;
				}
			}
		});
		ASSERT_EQ (3u, path.size ());
		if (channels) {
			path.push_back ("Channel 1");
		}
		/* each level clicked open */
		for (std::string const& entry : path) {
			ASSERT_TRUE (u.popup_entry ({ entry }));
		}
		ASSERT_TRUE (u.wait_until ("the modulation lane below the row", [&] {
			return u.gui ([] {
				std::shared_ptr<AutomationTimeAxisView> l = first_midi_row ()->midi_automation_child (modulation);
				return l && l->marked_for_display () && !l->hidden ();
			});
		}));
		ASSERT_TRUE (u.wait_until ("both lanes on the screen", [&] { return u.gui ([] { return shown_midi_lanes ().size () == 2; }); }));
		tell (told_saved, u.gui ([] { return shown_midi_lanes (); }));
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/midi-lanes-shown.png");

		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "song" }, showing));
	std::vector<std::string> const saved = told (told_saved);
	ASSERT_EQ (2u, saved.size ()) << "the steps did not get to the lanes";

	Steps const reopening = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (u.wait_until ("the MIDI track's row", [&] { return u.gui ([] { return first_midi_row () != nullptr; }); }));
		ASSERT_TRUE (u.wait_until ("the two lanes below it", [&] { return u.gui ([] { return shown_midi_lanes ().size () == 2; }); }));
		tell (told_again, u.gui ([] { return shown_midi_lanes (); }));
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/midi-lanes-reopened.png");
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { home.home () + "/song" }, reopening));
	EXPECT_EQ (saved, told (told_again));
}
