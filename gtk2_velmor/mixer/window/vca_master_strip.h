#pragma once

/* The mixer's strip of one VCA: the VCA's console section (fader, mute,
 * solo, spill) under its name slate, then the VCA's gain entry, its fader
 * automation button and a button with the VCA's number. A double click on
 * the number opens the colour dialog, one on the name renames the VCA; the
 * context menu (on the number, the name or the section) renames, recolours,
 * assigns the mixer's selected channels or takes them off, drops all the
 * VCA's slaves and removes the VCA. The strip follows the VCA's name and
 * colour, takes part in the mixer's selection and goes with the VCA, on the
 * next idle pass. GUI thread only. */

#include <memory>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/menu.h>
#include <gtkmm/table.h>

#include "zelt/signals.h"

#include "velmor/mixer/presentation_info.h"

#include "widgets/misc_widgets.h"
#include "widgets/velmor_button.h"

#include "editing/rows/axis_view.h"
#include "strips/console/praxel_spill_slate.h"
#include "strips/console/praxel_strip.h"
#include "strips/console/praxel_vca_strips.h"
#include "strips/meters/gain_meter.h"

namespace VELMOR {
class VCA;
}

// Made by the mixer's strip panes for each VCA and packed in the VCA pane; it
// deletes itself when the VCA goes (CatchDeletion tells the panes).
class VCAMasterStrip : public AxisView, public VelmorWidgets::EventBoxExt
{
public:
	VCAMasterStrip (VELMOR::Session*, std::shared_ptr<VELMOR::VCA>);
	~VCAMasterStrip () override;

	/* a strip goes (from its destructor) */
	static ZELT::Signal<void (VCAMasterStrip*)> CatchDeletion;

	// The VCA's name and colour; "" and 0 once the VCA has gone.
	std::string name () const override;
	uint32_t color () const override;
	std::shared_ptr<VELMOR::Stripable> stripable () const override;
	// "vms-" and the VCA's number, the key of the strip's saved GUI state
	std::string state_id () const override;
	// also the console section and the name slate
	void set_selected (bool) override;
	// shown unless the VCA's presentation info says hidden
	bool marked_for_display () const override;
	// Shows or hides through the VCA's presentation info; false when nothing
	// changed.
	bool set_marked_for_display (bool) override;
	// Sizes the section and the slate by the "strip scale" option.
	void apply_strip_scale ();

	std::shared_ptr<VELMOR::VCA> vca () const { return _vca; }
	VELMOR::PresentationInfo const& presentation_info () const;

	/* what a user works with (tests drive them) */
	VelmorWidgets::VelmorButton& number_button () { return _number_button; }
	Gtk::Entry& gain_entry () { return _gain_meter.gain_entry (); }
	VelmorWidgets::VelmorButton& automation_button () { return _gain_meter.automation_button (); }
	PraxelVcaStripCanvas& console_canvas () { return _console_canvas; }
	PraxelStripSlateCanvas& name_slate () { return _name_slate; }
	PraxelStripSpacerCanvas& filler_canvas () { return _filler_canvas; }
	Gtk::Menu* context_menu () const { return _context_menu; }

	// The number button: a double click opens the colour dialog, a press of the
	// context button the menu.
	bool number_button_press (GdkEventButton*);
	bool vca_strip_button_press (GdkEventButton*);
	void build_context_menu ();
	void start_name_edit ();
	// renames the VCA (the second argument is unused)
	void finish_name_edit (std::string, int);
	void start_color_edit ();
	// The mixer's selected channels are made slaves of this VCA, or taken off it.
	void assign_all_selected ();
	void unassign_all_selected ();
	// Releases every slave of the VCA and ends a spill of it.
	void drop_all_slaves ();
	// Asks first; removes the VCA from the session (no undo).
	void remove ();

private:
	void vca_property_changed (ZELT::PropertyChange const&);
	void update_vca_name ();
	// The VCA has gone: the strip lets go of it and deletes itself on the next
	// idle pass.
	void self_delete ();
	// an open spill of this VCA is closed (not while the session is deleted)
	void end_spill_of_this ();

	std::shared_ptr<VELMOR::VCA> _vca;
	GainMeter _gain_meter;
	Gtk::VBox _vertical_box;
	Gtk::Table _bottom_table;
	VelmorWidgets::VelmorButton _number_button;
	Gtk::Menu* _context_menu;
	ZELT::ScopedConnectionList _vca_connections;
	VelmorWidgets::VelmorVSpacer _head_spacer;
	PraxelStripSpacerCanvas _filler_canvas;
	PraxelVcaStripCanvas _console_canvas;
	PraxelStripSlateCanvas _name_slate;
	sigc::connection _idle_delete;
};
