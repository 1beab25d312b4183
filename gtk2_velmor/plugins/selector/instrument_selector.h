#pragma once

/* A combo box of the instrument plug-ins the engine knows, to pick the
 * instrument of a new MIDI track (optionally with "-none-" first). It keeps
 * its choice across rescans and prefers a General MIDI synthesizer. */

#include <memory>
#include <string>

#include <gtkmm/combobox.h>
#include <gtkmm/liststore.h>

#include "zelt/signals.h"

#include "velmor/plugins/plugin_info.h"

/* Its rows hold the plug-ins' descriptions until the program ends
 * (DropPluginInfoPtr); it only chooses, the owner loads the instrument. */
class InstrumentSelector : public Gtk::ComboBox
{
public:
	enum InstrumentListDisposition {
		ListForAuditioner = 0,
		ListForNewTrack = 1,
		ListWithNone = 2,
	};

	// Made by the dialogs that add MIDI tracks and pick the auditioner's synth;
	// refills itself (GUI thread) when the engine's plug-in list changes.
	InstrumentSelector (InstrumentListDisposition = ListWithNone);

	/* the unique id of the General MIDI synthesizer that is preferred and
	 * whose drum kits the program lists put first */
	static char const* general_midi_synth_uri ();
	/* the synthesizer of our own plug-in line, chosen at the start when
	 * there is no General MIDI synthesizer */
	static char const* engine_synth_uri ();

	// the list anew from the visible instrument plug-ins (LADSPA, Lua DSP
	// scripts, LV2), by name; the choice
	// stays when its name is still there, and only a choice that is another
	// one afterwards emits the combo's changed signal
	void refill ();
	// the chosen plug-in (null for "-none-" or no choice); the name is empty then
	VELMOR::PluginInfoPtr selected_instrument ();
	std::string selected_instrument_name ();
	// the entries as listed
	std::vector<std::string> texts () const;

	/* emitted while the program ends: no selector keeps plug-in descriptions after it */
	static sigc::signal<void> DropPluginInfoPtr;

private:
	void build_instrument_list ();
	void drop_plugin_ptr ();

	/* A row: the text shown and the instrument (null for "-none-"). */
	struct InstrumentListColumns : public Gtk::TreeModel::ColumnRecord {
		InstrumentListColumns () { add (name); add (info_ptr); }
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<VELMOR::PluginInfoPtr> info_ptr;
	} _instrument_list_columns;
	Glib::RefPtr<Gtk::ListStore> _instrument_list;
	// the row chosen at the start without a General MIDI synth, and that synth's
	// row (-1: not found)
	int _reasonable_synth_id = 0;
	int _gmsynth_id = -1;
	InstrumentListDisposition _disposition;
	// while refill rebuilds the list: the combo's own changes are held back
	bool _refilling = false;
	ZELT::ScopedConnection _update_connection;
};
