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

class ScaleBox : public Gtk::VBox
{
public:
	/* `with_heading`: the name shown above, and a "Remove Scale" button */
	ScaleBox (std::string const& name, bool with_heading);
	~ScaleBox () override;

	/* Loads a key, or drops the held one with null. */
	void set (VELMOR::MusicalKey const*);
	/* A new key of what the choices show; null when no mode is chosen.
	 * The caller owns it. */
	VELMOR::MusicalKey* get () const;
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
	std::string _name;
	VELMOR::TuningSystem _tuning;
	std::unique_ptr<VELMOR::MusicalKey> _key;
	bool _updating;
	bool _with_heading;
	VelmorWidgets::Bracelet* _steps;
	VelmorWidgets::VelmorDropdown _tuning_dropdown;
	VelmorWidgets::VelmorDropdown _root_dropdown;
	VelmorWidgets::VelmorDropdown _mode_dropdown;
	Gtk::Button _remove_button;
	Gtk::VBox _steps_box;
	int _root_row;
	std::vector<std::string> _mode_names;

	void fill_dropdowns (VELMOR::TuningSystem);
	void twelvetone_set (VELMOR::MusicalKey const&);
	VELMOR::MusicalKey* twelvetone_get () const;
	void root_chosen (int row);
	void mode_chosen (int row);
	void show_root_row (int row);
	void pack_steps ();
	void mode_changed ();
};
