/*
 * Shows one VCA as a strip and carries out the edits made on it. Clicks and menu entries act on
 * the VCA, the session's VCA manager or the mixer; changes of name and colour come back through
 * the VCA's signals, which refresh the slate and the number button. When the VCA announces its
 * end, the strip lets go of it at once and deletes itself later from an idle call. In between,
 * _vca is empty, which is why the handlers test it before use.
 */
#include "mixer/window/vca_master_strip.h"

#include <gtkmm/colorselection.h>

#include "zelt/compose.h"
#include "zelt/string_convert.h"

#include "velmor/control/controls.h"
#include "velmor/mixer/vca.h"
#include "velmor/mixer/vca_manager.h"
#include "velmor/session/session.h"

#include "zedor2ezu/colors.h"
#include "zedor2ezu/keyboard.h"

#include "shared_widgets/floating_text_entry.h"
#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "utils/utils.h"
#include "windows/velmor_message_dialog.h"
#include "mixer/window/mixer_ui.h"
#include "strips/route/route_ui_support.h"
#include "strips/route/stripable_colour_dialog.h"

using namespace VELMOR;
using VelmorWidgets::VelmorButton;

ZELT::Signal<void (VCAMasterStrip*)> VCAMasterStrip::CatchDeletion;

VCAMasterStrip::VCAMasterStrip (Session* s, std::shared_ptr<VCA> v)
	: SessionHandlePtr (s)
	, _vca (v)
	, _gain_meter (s, 254)
	, _vertical_box (false, 0)
	, _bottom_table (1, 3, false)
	, _number_button ("", (VelmorButton::Element) 0x87)
	, _context_menu (0)
	, _head_spacer (0.75f)
	, _filler_canvas (-1.f, 68.64f)
	, _console_canvas (v)
{
	/* a VCA without a colour gets one as a new VCA would */
	if (!_vca->presentation_info ().color_set ()) {
		UIConfiguration& ui (UIConfiguration::instance ());
		// With the palette option on, successive calls hand out the next palette colour; otherwise
		// the first colour of the configured palette is used.
		if (ui.get_use_palette_for_new_vca ()) {
			_vca->presentation_info ().set_color (Zedor2ezu::gdk_color_to_rgba (VELMOR_UI_UTILS::round_robin_palette_color ()));
		} else {
			std::vector<Gdk::Color> const colors = Gtk::ColorSelection::palette_from_string (ui.get_stripable_color_palette ());
			/* a palette that gives no colour leaves the VCA without one */
			if (!colors.empty ()) {
				_vca->presentation_info ().set_color (Zedor2ezu::gdk_color_to_rgba (colors.front ()));
			}
		}
	}

	// A VCA has a gain control but no meter or amp to offer, so the other three are passed empty.
	_gain_meter.set_controls (std::shared_ptr<Stripable> (), std::shared_ptr<PeakMeter> (), std::shared_ptr<Amp> (), _vca->gain_control ());

	_number_button.set_text (ZELT::int32_to_string (_vca->number ()));
	// A show_all on a parent now passes this button over, so it needs its own show call below.
	_number_button.set_no_show_all (true);
	_number_button.set_name (X_("generic button"));
	_number_button.set_alignment (.5, .5);
	_number_button.set_fixed_colors (_vca->presentation_info ().color (), _vca->presentation_info ().color ());
	// The false connects this handler ahead of the button's default one, so returning true keeps
	// the press from reaching that.
	_number_button.signal_button_press_event ().connect (sigc::mem_fun (*this, &VCAMasterStrip::number_button_press), false);

	apply_strip_scale ();

	_vertical_box.set_border_width (0);
	_vertical_box.set_spacing (0);
	_vertical_box.pack_start (_head_spacer, true, true);

	/* the gain entry and the automation button are the gain meter's, placed here */
	Gtk::Widget& entry = _gain_meter.gain_entry ();
	Gtk::Widget& automation = _gain_meter.automation_button ();
	for (Gtk::Widget* w : { &entry, &automation }) {
		// A GTK widget can have only one parent, so both must leave the gain meter's container
		// before they are packed here.
		if (Gtk::Container* c = w->get_parent ()) {
			c->remove (*w);
		}
	}
	_bottom_table.attach (automation, 0, 3, 0, 1, Gtk::EXPAND | Gtk::FILL, Gtk::EXPAND | Gtk::FILL, 0, 0);
	// The table is made with one row; attaching at row 1 to 2 makes it grow to two. Both widgets
	// span all three columns.
	_bottom_table.attach (_number_button, 0, 3, 1, 2, Gtk::EXPAND | Gtk::FILL, Gtk::EXPAND | Gtk::FILL, 0, 0);
	_bottom_table.set_border_width (1);
	_bottom_table.set_row_spacings (1);
	_bottom_table.set_col_spacings (1);
	_bottom_table.show ();

	// pack_end stacks upwards from the bottom: the table is lowest, then the gain entry, the
	// console canvas, the name slate and the filler, with the head spacer at the very top.
	_vertical_box.pack_end (_bottom_table, false, false);
	_vertical_box.pack_end (entry, false, false);
	_vertical_box.pack_end (_console_canvas, false, false);
	_vertical_box.pack_end (_name_slate, false, false);
	_vertical_box.pack_end (_filler_canvas, true, true);
	add (_vertical_box);

	/* the filler above the slate wears the VCA section's panel */
	if (PraxelStrip* filler = _filler_canvas.strip ()) {
		filler->_strip_type = PraxelWidget::StripVCA;
		filler->_strip_section = 1;
		filler->end_change ();
	}

	_name_slate.set_for_vca (_vca);

	_console_canvas.signal_button_press_event ().connect (sigc::mem_fun (*this, &VCAMasterStrip::vca_strip_button_press));
	_name_slate.signal_button_press_event ().connect (sigc::mem_fun (*this, &VCAMasterStrip::vca_strip_button_press));

	_console_canvas.show ();
	_name_slate.show ();
	_filler_canvas.show ();
	_vertical_box.show ();
	_number_button.show ();
	automation.show ();
	entry.show ();

	/* selected, then not: the base and both canvases start unselected */
	Selectable::set_selected (true);
	set_selected (false);

	update_vca_name ();

	// These three handlers run in the GUI loop, and _vca_connections holds them for as long as the
	// strip lives.
	_vca->PropertyChanged.connect (_vca_connections, ZELT::invalidator (*this), [this] (ZELT::PropertyChange const& what) { vca_property_changed (what); }, gui_loop ());
	_vca->presentation_info ().PropertyChanged.connect (_vca_connections, ZELT::invalidator (*this),
	                                                    [this] (ZELT::PropertyChange const& what) { vca_property_changed (what); }, gui_loop ());
	_vca->DropReferences.connect (_vca_connections, ZELT::invalidator (*this), [this] () { self_delete (); }, gui_loop ());
}

VCAMasterStrip::~VCAMasterStrip ()
{
	// The strip may be deleted by someone else while its idle deletion is still pending; left
	// connected, that call would delete it a second time.
	_idle_delete.disconnect ();
	end_spill_of_this ();
	delete _context_menu;
	CatchDeletion (this);
}

void
VCAMasterStrip::end_spill_of_this ()
{
	// While the session is being torn down the mixer's view is left alone.
	if (!_session || _session->deletion_in_progress ()) {
		return;
	}
	Mixer_UI* m = Mixer_UI::instance ();
	if (m && _vca && m->showing_spill_for (_vca)) {
		m->show_spill (std::shared_ptr<Stripable> ());
	}
}

void
VCAMasterStrip::self_delete ()
{
	// Has to come before _vca is reset, since the spill is recognised by comparing with it. The
	// destructor's own call then finds _vca empty and does nothing.
	end_spill_of_this ();
	_vca.reset ();
	_gain_meter.set_controls (std::shared_ptr<Stripable> (), std::shared_ptr<PeakMeter> (), std::shared_ptr<Amp> (), std::shared_ptr<GainControl> ());
	_name_slate.set_for_vca (std::shared_ptr<VCA> ());
	/* not inside the signal that tells it: on the next idle pass */
	_idle_delete = Glib::signal_idle ().connect ([this] () {
		// No member may be touched after this line. Returning false tells GLib to drop the idle
		// source.
		delete this;
		return false;
	}, 100);
}

std::string
VCAMasterStrip::name () const
{
	return _vca ? _vca->name () : std::string ();
}

uint32_t
VCAMasterStrip::color () const
{
	return _vca ? _vca->presentation_info ().color () : 0;
}

std::shared_ptr<Stripable>
VCAMasterStrip::stripable () const
{
	return _vca;
}

PresentationInfo const&
VCAMasterStrip::presentation_info () const
{
	return _vca->presentation_info ();
}

std::string
VCAMasterStrip::state_id () const
{
	// VCA number 3 gives "vms-3"; once the VCA has gone the id is empty.
	return _vca ? ZELT::string_compose ("vms-%1", _vca->number ()) : std::string ();
}

void
VCAMasterStrip::set_selected (bool yn)
{
	AxisView::set_selected (yn);
	_console_canvas.set_selected (yn);
	if (_session) {
		_name_slate.set_selected (yn);
	}
}

bool
VCAMasterStrip::marked_for_display () const
{
	return _vca && !_vca->presentation_info ().hidden ();
}

bool
VCAMasterStrip::set_marked_for_display (bool yn)
{
	// The result says whether anything changed: asking to show a VCA that is already shown returns
	// false and leaves its presentation info untouched.
	if (!_vca || yn == marked_for_display ()) {
		return false;
	}
	_vca->presentation_info ().set_hidden (!yn);
	return true;
}

void
VCAMasterStrip::apply_strip_scale ()
{
	const float s = (float) UIConfiguration::instance ().get_praxel_strip_scale ();
	_console_canvas.set_size_request (60.f * s, 267.f * s);
	// The slate shares the canvas's width of 60 so that their edges line up. At a scale of 1.5 the
	// canvas asks for 90 by 400 and the slate for 90 by 31, fractions being cut.
	_name_slate.set_size_request (60.f * s, 21.f * s);
}

bool
VCAMasterStrip::number_button_press (GdkEventButton* ev)
{
	// GDK sends the plain press events of a double click as well; those fall through and return
	// false unless they ask for the menu.
	if (ev->type == GDK_2BUTTON_PRESS) {
		start_color_edit ();
		return true;
	}
	if (Zedor2ezu::Keyboard::is_context_menu_event (ev)) {
		build_context_menu ();
		_context_menu->popup (ev->button, ev->time);
		return true;
	}
	return false;
}

bool
VCAMasterStrip::vca_strip_button_press (GdkEventButton* ev)
{
	// Tested before the double click, so a press that counts as a menu event never starts a
	// rename.
	if (Zedor2ezu::Keyboard::is_context_menu_event (ev)) {
		build_context_menu ();
		_context_menu->popup (ev->button, ev->time);
		return true;
	}
	if (ev->type == GDK_2BUTTON_PRESS && ev->button == 1) {
		start_name_edit ();
		return true;
	}
	return false;
}

void
VCAMasterStrip::build_context_menu ()
{
	// Built on first use and kept until the destructor. Its entries look at _vca when chosen, so
	// the menu need not be rebuilt.
	if (_context_menu) {
		return;
	}
	using namespace Gtk::Menu_Helpers;
	_context_menu = new Gtk::Menu;
	_context_menu->set_name (X_("VelmorContextMenu"));
	MenuList& items = _context_menu->items ();
	items.push_back (MenuElem (_("Rename"), sigc::mem_fun (*this, &VCAMasterStrip::start_name_edit)));
	items.push_back (MenuElem (_("Color..."), sigc::mem_fun (*this, &VCAMasterStrip::start_color_edit)));
	items.push_back (SeparatorElem ());
	items.push_back (MenuElem (_("Assign Selected Channels"), sigc::mem_fun (*this, &VCAMasterStrip::assign_all_selected)));
	items.push_back (MenuElem (_("Drop Selected Channels"), sigc::mem_fun (*this, &VCAMasterStrip::unassign_all_selected)));
	items.push_back (SeparatorElem ());
	items.push_back (MenuElem (_("Drop All Slaves"), sigc::mem_fun (*this, &VCAMasterStrip::drop_all_slaves)));
	items.push_back (SeparatorElem ());
	items.push_back (MenuElem (_("Remove"), sigc::mem_fun (*this, &VCAMasterStrip::remove)));
}

void
VCAMasterStrip::start_name_edit ()
{
	if (!_vca) {
		return;
	}
	Gtk::Window* top = dynamic_cast<Gtk::Window*> (get_toplevel ());
	// get_toplevel returns the topmost widget even when that is no real window, hence the
	// get_is_toplevel test; without a window the entry gets no parent.
	FloatingTextEntry* fte = new FloatingTextEntry (top && top->get_is_toplevel () ? top : nullptr, _vca->name ());
	fte->edit_done.connect (sigc::mem_fun (*this, &VCAMasterStrip::finish_name_edit));
	fte->present ();
}

void
VCAMasterStrip::finish_name_edit (std::string str, int)
{
	// The entry finishes some time after it was opened, and the VCA may have gone meanwhile. The
	// slate isn't updated here but in vca_property_changed, when the VCA reports its name.
	if (_vca) {
		_vca->set_name (str);
	}
}

void
VCAMasterStrip::start_color_edit ()
{
	if (!_vca) {
		return;
	}
	StripableColorDialog* d = StripableColorDialog::open_for (_vca);
	Gtk::Window* top = dynamic_cast<Gtk::Window*> (get_toplevel ());
	d->popup (top && top->get_is_toplevel () ? top : nullptr);
}

void
VCAMasterStrip::assign_all_selected ()
{
	if (_vca) {
		Mixer_UI::instance ()->do_vca_assign (_vca);
	}
}

void
VCAMasterStrip::unassign_all_selected ()
{
	if (_vca) {
		Mixer_UI::instance ()->do_vca_unassign (_vca);
	}
}

void
VCAMasterStrip::drop_all_slaves ()
{
	if (!_vca) {
		return;
	}
	_vca->Drop (); /* the engine releases every slave */
	// With its slaves released, a spill of this VCA has nothing left to show, so an empty
	// stripable ends it.
	if (Mixer_UI::instance ()->showing_spill_for (_vca)) {
		Mixer_UI::instance ()->show_spill (std::shared_ptr<Stripable> ());
	}
}

void
VCAMasterStrip::remove ()
{
	if (!_session || !_vca) {
		return;
	}
	VelmorMessageDialog checker (_("Do you really want to remove this VCA?"), true, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_NONE);
	checker.set_title (ZELT::string_compose (_("Remove %1"), "VCA"));
	checker.set_secondary_text (_("This action cannot be undone."));
	checker.add_button (_("No, do nothing."), Gtk::RESPONSE_CANCEL);
	checker.add_button (_("Yes, remove it."), Gtk::RESPONSE_ACCEPT);
	checker.set_default_response (Gtk::RESPONSE_CANCEL);
	checker.set_name (X_("RemoveVcaDialog"));
	checker.set_wmclass (X_("velmor_vca_remove"), PROGRAM_NAME);
	checker.set_position (UIConfiguration::instance ().get_default_window_position ());
	// Anything but the explicit yes, including closing the dialog, leaves the VCA in place.
	if (checker.run () != Gtk::RESPONSE_ACCEPT) {
		return;
	}
	checker.hide ();
	// The strip isn't deleted here; self_delete sees to that when the VCA's DropReferences
	// arrives.
	_session->vca_manager ().remove_vca (_vca);
}

void
VCAMasterStrip::vca_property_changed (ZELT::PropertyChange const& what)
{
	// Serves both the VCA's own signal and that of its presentation info. A change delivered after
	// self_delete finds no VCA and is ignored.
	if (!_vca) {
		return;
	}
	if (what.contains (Properties::name)) {
		update_vca_name ();
	}
	if (what.contains (Properties::color)) {
		_number_button.set_fixed_colors (_vca->presentation_info ().color (), _vca->presentation_info ().color ());
	}
}

void
VCAMasterStrip::update_vca_name ()
{
	// The canvas is redrawn even when no VCA is left; the slate's text needs one.
	_console_canvas.queue_draw ();
	if (_vca) {
		_name_slate.display_slate_text (_vca->name ());
	}
}
