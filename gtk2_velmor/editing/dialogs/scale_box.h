#pragma once

/* The scale editor: picks a musical key (a root and a mode) in a tuning
 * system and shows the mode's steps on a ring. Used for a track (in the
 * "Scale Editor" dialog) and for the session (in its properties). */

#include <memory>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include "velmor/music/musical_key.h"

#include "widgets/velmor_dropdown.h"

namespace VelmorWidgets {
class Bracelet;
}

// Held by the scale dialog and by the session properties; GUI thread only. It
// edits only its own copy of the key: the owner reads it with get () and
// decides when it reaches the track or the session.
class ScaleBox : public Gtk::VBox
{
public:
	/* `with_heading`: the name shown above, and a "Remove Scale" button */
	// Starts in twelve-tone tuning with the first root and mode chosen, so a key
	// is held from the start.
	ScaleBox (std::string const& name, bool with_heading);
	~ScaleBox () override;

	/* Loads a key, or drops the held one with null. */
	// The choices follow the key (a root that is not a whole pitch class 0 to 11
	// leaves the root list as it was) and the ring marks its mode's steps; the
	// key is copied. Selections made while loading do not run again.
	void set (VELMOR::MusicalKey const*);
	/* A new key of what the choices show; null when no mode is chosen.
	 * The caller owns it. */
	VELMOR::MusicalKey* get () const;
	// Has an effect only with the heading, where the button is shown.
	void sensitize_remove (bool yes);

	/* "Remove Scale" was clicked. */
	sigc::signal<void> RemoveRequested;

	/* What the user meets (for tests). */
	VelmorWidgets::VelmorDropdown& root_dropdown () { return _root_dropdown; }
	VelmorWidgets::VelmorDropdown& mode_dropdown () { return _mode_dropdown; }
	VelmorWidgets::VelmorDropdown& tuning_dropdown () { return _tuning_dropdown; }
	Gtk::Button* remove_button () { return _with_heading ? &_remove_button : nullptr; }
	VelmorWidgets::Bracelet* steps () const { return _steps; }
	VELMOR::MusicalKey const* held_key () const { return _key.get (); }
	/* the row of the root shown (0 = A) */
	int root_row () const { return _root_row; }
	/* Chooses a row of the root or mode list, as a click in its menu does. */
	void choose_root_row (int row);
	void choose_mode_row (int row);

	/* The root row of a pitch class 0 to 11, and back. */
	static int row_of_pitch_class (int pc) { return (pc + 3) % 12; }
	static int pitch_class_of_row (int row) { return (row + 9) % 12; }

private:
	// the name shown in the heading
	std::string _name;
	VELMOR::TuningSystem _tuning;
	// the key shown; null after `set (nullptr)`
	std::unique_ptr<VELMOR::MusicalKey> _key;
	// true while `set` loads a key
	bool _updating;
	bool _with_heading;
	// the ring, owned here and rebuilt when the tuning's number of steps changes
	VelmorWidgets::Bracelet* _steps;
	VelmorWidgets::VelmorDropdown _tuning_dropdown;
	VelmorWidgets::VelmorDropdown _root_dropdown;
	VelmorWidgets::VelmorDropdown _mode_dropdown;
	Gtk::Button _remove_button;
	Gtk::VBox _steps_box;
	int _root_row;
	// the modes of _tuning, in the order of the mode list's rows
	std::vector<std::string> _mode_names;

	// Refills the root and mode lists for a tuning and chooses their first rows.
	void fill_dropdowns (VELMOR::TuningSystem);
	void twelvetone_set (VELMOR::MusicalKey const&);
	VELMOR::MusicalKey* twelvetone_get () const;
	// A root or mode picked in its list: the held key is replaced by one with
	// that root (or mode) and the other part kept.
	void root_chosen (int row);
	void mode_chosen (int row);
	void show_root_row (int row);
	// Clears the ring's marks and, when a key is held, marks its mode's steps.
	void pack_steps ();
	void mode_changed ();
};
