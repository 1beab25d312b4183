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

class VCAMasterStrip : public AxisView, public VelmorWidgets::EventBoxExt
{
public:
	VCAMasterStrip (VELMOR::Session*, std::shared_ptr<VELMOR::VCA>);
	~VCAMasterStrip () override;

	/* a strip goes (from its destructor) */
	static ZELT::Signal<void (VCAMasterStrip*)> CatchDeletion;

	std::string name () const override;
	uint32_t color () const override;
	std::shared_ptr<VELMOR::Stripable> stripable () const override;
	std::string state_id () const override;
	void set_selected (bool) override;
	bool marked_for_display () const override;
	bool set_marked_for_display (bool) override;
	void apply_strip_scale ();

	std::shared_ptr<VELMOR::VCA> vca () const { return _vca; }
	VELMOR::PresentationInfo const& presentation_info () const;

	/* what a user works with (tests drive them) */
	VelmorWidgets::VelmorButton& number_button () { return _number_button; }
	Gtk::Entry& gain_entry () { return _gain_meter.gain_entry (); }
	VelmorWidgets::VelmorButton& automation_button () { return _gain_meter.automation_button (); }
	PraxelVcaStripCanvas& console_canvas () { return _console_canvas; }
	PraxelStripSlateCanvas& name_slate () { return _name_slate; }
	Gtk::Menu* context_menu () const { return _context_menu; }

	bool number_button_press (GdkEventButton*);
	bool vca_strip_button_press (GdkEventButton*);
	void build_context_menu ();
	void start_name_edit ();
	void finish_name_edit (std::string, int);
	void start_color_edit ();
	void assign_all_selected ();
	void unassign_all_selected ();
	void drop_all_slaves ();
	void remove ();

private:
	void vca_property_changed (ZELT::PropertyChange const&);
	void update_vca_name ();
	void self_delete ();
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
