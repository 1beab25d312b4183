#pragma once

/* The part of every widget that is bound to one cue slot: it holds the
 * slot's reference, follows the slot's trigger (its settings and, for a
 * MIDI clip, its patch changes) in the GUI thread, and tells the widget
 * through on_trigger_changed; when the box puts a new clip into the bound
 * slot the widget hears of its name again. Connections end with a new
 * binding and with the widget.
 *
 * It also holds the slot's name as a widget that places it shows it: a
 * label in an event box in a frame; a double click there (or the
 * keyboard's edit click) swaps the label for an entry in place, Return,
 * Tab or a click elsewhere names the clip, Escape keeps its name.
 *
 * The slot's colour is chosen in a colour dialog of the widget's own, kept
 * once made: the widget bound to another slot, it shows that slot's colour;
 * bound to no slot, or when the box goes, it is closed for good. */

#include <memory>

#include <sigc++/trackable.h>

#include <gtkmm/entry.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>

#include "zelt/properties.h"
#include "zelt/signals.h"
#include "velmor/cues/trigger_reference.h"

namespace Gtk {
class Window;
}

class VelmorColorDialog;

// Not made on its own: the slot items, the property boxes and the jump dialog
// derive from it. GUI thread only.
class TriggerUI : public virtual sigc::trackable
{
public:
	TriggerUI ();
	virtual ~TriggerUI ();

	/* Bind to a slot: the widget is told once about every property, then
	 * about each change of the slot's trigger. */
	void set_trigger (VELMOR::TriggerReference);
	VELMOR::TriggerReference trigger_reference () const { return _tref; }

	/* The bound slot's trigger, or none when the box has gone. */
	VELMOR::TriggerPtr trigger () const;

	virtual void on_trigger_set () {}
	/* What changed of the slot; an empty set: anything may have changed. */
	virtual void on_trigger_changed (ZELT::PropertyChange const&) = 0;

	/* The box put a new clip into slot `n`: for the bound slot, its
	 * trigger is followed afresh and the widget hears of its name. */
	void trigger_swap (uint32_t n);

	/* The colour dialog "Set Trigger Color" for the slot's clip, made on
	 * first use and presented again after; transient for `parent` when one
	 * is given. OK gives the clip the colour chosen. */
	void choose_color (Gtk::Window* parent);
	/* the colour dialog, while there is one */
	VelmorColorDialog* color_dialog () const { return _color_dialog.get (); }

	/* The regions selected in the editor, in the selection's order, into
	 * this slot and the ones after it, one each. */
	void set_from_selection ();

	/* "Crisp", "Mixed", "Smooth"; empty for anything else */
	static std::string stretch_mode_to_string (VELMOR::Trigger::StretchMode);
	/* the longest of them, to size a selector by */
	static std::string longest_stretch_mode ();

	/* ---- the name in place */
	/* a double click of the first button, or the edit click, starts
	 * renaming (true: handled) */
	bool namebox_button_press (GdkEventButton*);
	void start_rename ();
	/* `cancel`: the clip keeps its name */
	void end_rename (bool cancel);
	bool renaming () const { return _editing_name; }
	Gtk::Entry& name_entry () { return _name_entry; }
	Gtk::Label& name_label () { return _name_label; }
	Gtk::EventBox& name_box () { return _name_box; }

protected:
	/* around the rename: a widget that does not always show the name box
	 * (a canvas item) puts it in place first, and takes it away after */
	virtual void rename_starting () {}
	virtual void rename_ended () {}

	VELMOR::TriggerReference _tref;
	Gtk::Label _name_label;
	Gtk::Entry _name_entry;
	Gtk::EventBox _name_box;
	Gtk::Frame _name_frame;

private:
	ZELT::ScopedConnectionList _slot_connections;
	ZELT::ScopedConnection _swap_connection;
	std::vector<sigc::connection> _rename_connections;
	bool _editing_name = false;
	std::unique_ptr<VelmorColorDialog> _color_dialog;
	/* the bound box going closes the colour dialog */
	ZELT::ScopedConnection _color_box_connection;

	void connect_trigger ();
	void follow_box_for_color_dialog ();
	void color_dialog_response (int);
	bool entry_key_press (GdkEventKey*);
	bool entry_key_release (GdkEventKey*);
	bool entry_button_press (GdkEventButton*);
	bool entry_focus_out (GdkEventFocus*);
	void disconnect_entry_signals ();
};
