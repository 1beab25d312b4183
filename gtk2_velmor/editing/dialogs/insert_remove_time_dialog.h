#pragma once

/* Asks where to insert time (or from where to remove it), how much, and what
 * else moves with the tracks: regions across the position (on insert), every
 * playlist of the tracks, markers, locked markers, the tempo map. */

#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>

#include "temporal/timeline.h"

#include "windows/velmor_dialog.h"
#include "editing/context/editing.h"
#include "shared_widgets/audio_clock.h"

class PublicEditor;

/* Run modally by the editor's "insert time" and "remove time"; it lives on
 * the caller's stack and changes nothing itself. */
class InsertRemoveTimeDialog : public VelmorDialog
{
public:
	InsertRemoveTimeDialog (PublicEditor& editor, bool remove);

	Temporal::timepos_t position () const;
	Temporal::timecnt_t distance () const;
	Editing::InsertTimeOption intersected_region_action ();
	bool all_playlists () const { return _all_playlists.get_active (); }
	bool move_markers () const { return _move_markers.get_active (); }
	bool move_locked_markers () const { return _move_locked_markers.get_active (); }
	bool move_tempos () const { return _move_tempos.get_active (); }

	/* the widgets (tests) */
	AudioClock& position_clock () { return _position_clock; }
	AudioClock& duration_clock () { return _duration_clock; }
	Gtk::ComboBoxText& intersected_combo () { return _intersected_combo; }
	Gtk::CheckButton& all_playlists_button () { return _all_playlists; }
	Gtk::CheckButton& move_markers_button () { return _move_markers; }
	Gtk::CheckButton& move_locked_markers_button () { return _move_locked_markers; }
	Gtk::CheckButton& move_tempos_button () { return _move_tempos; }
	/* the action button's handler: OK unless the duration is zero */
	void doit ();
	/* answers the zero-duration message in place of showing it (tests) */
	std::function<void (std::string const&)> message_shown;

private:
	void move_markers_toggled ();

	PublicEditor& _editor;
	Gtk::ComboBoxText _intersected_combo;
	Gtk::CheckButton _all_playlists;
	Gtk::CheckButton _move_markers;
	Gtk::CheckButton _move_locked_markers;
	Gtk::CheckButton _move_tempos;
	Gtk::Label _tempo_label;
	AudioClock _duration_clock;
	AudioClock _position_clock;
};
