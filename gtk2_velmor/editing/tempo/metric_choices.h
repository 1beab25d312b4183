#pragma once

/* The choices the tempo and time signature dialogs share: the note values a
 * beat can have and the lock styles, as the texts of their combo boxes
 * mapped to their values, and the bar typed into a position entry. GUI
 * thread only. */

#include <cstdint>
#include <map>
#include <string>

#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>

#include "temporal/timeline.h"

namespace MetricChoices {

/* Fills `combo` with the note values from whole to 128th and `values` with
 * each text's value; shows the one of `note_type` ("quarter" when none is). */
void fill_note_values (Gtk::ComboBoxText& combo, std::map<std::string, int>& values, double note_type);

/* Fills `combo` with "music" and "audio" and `styles` with their time
 * domains; shows "audio" for AudioTime, else "music". */
void fill_lock_styles (Gtk::ComboBoxText& combo, std::map<std::string, Temporal::TimeDomain>& styles, Temporal::TimeDomain shown);

/* The lock style shown in `combo`; BeatTime, with an error on the log, for
 * a text not in `styles`. */
Temporal::TimeDomain chosen_lock_style (Gtk::ComboBoxText const& combo, std::map<std::string, Temporal::TimeDomain> const& styles);

/* The whole number that `entry` starts with, as a bar; false when it starts
 * with none. */
bool entered_bar (Gtk::Entry const& entry, int32_t& bar);

} // namespace MetricChoices
