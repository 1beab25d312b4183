/*
 * Builds one column of the mixer and keeps it in step with its route. The constructor creates and
 * packs the widgets once; set_route then binds them to a route, connects its signals and runs the
 * sync methods, which later signals run again one by one. What shows depends on the kind of route,
 * on the elements the mixer has switched on and on whether the current delivery is a send.
 * show_send and revert_to_default_display change that delivery, and the fader, panner, style and
 * sensitivity follow it. Labels and sizes come from set_width_enum and apply_strip_scale.
 */
#include "mixer/mixer_strip.h"

#include "panners/panner_ui.h"
#include "routing/io_button.h"
#include "strips/route/control_slave_ui.h"

#include "plugins/selector/plugin_selector.h"
#include "plugins/processors/processor_box.h"

#include <algorithm>

#include <cmath>

#include <glib.h>

#include "velmor/control/automation_control.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/meter.h"
#include "velmor/mixer/panner.h"
#include "velmor/mixer/panner_shell.h"
#include "velmor/mixer/send.h"
#include "velmor/mixer/track.h"
#include "velmor/mixer/vca.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/session/session.h"

#include "zelt/strutils.h"
#include "zedor2ezu/colors.h"
#include "zedor2ezu/utils.h"
#include "zelt/enumwriter.h"

#include "widgets/misc_widgets.h"
#include "widgets/slider_controller.h"
#include "widgets/velmor_button.h"

#include "config/gui_loop.h"
#include "config/i18n.h"
#include "zedor2ezu/keyboard.h"
#include "editing/editor/public_editor.h"
#include "export/loudness_dialog.h"
#include "export/rta_manager.h"
#include "config/timers.h"
#include "config/ui_config.h"
#include "mixer/mixer_ui.h"
#include "plugins/processors/processor_box.h"
#include "mixer/praxel_bus_section.h"
#include "mixer/praxel_comp.h"
#include "mixer/praxel_comp_qurn.h"
#include "mixer/praxel_deesser.h"
#include "mixer/praxel_denoiser.h"
#include "mixer/praxel_eq_k7w.h"
#include "mixer/praxel_eq_qurn.h"
#include "mixer/praxel_gate.h"
#include "mixer/praxel_gate_qurn.h"
#include "mixer/praxel_k_meter.h"
#include "mixer/praxel_srnd.h"
#include "mixer/praxel_strip_fader.h"
#include "mixer/praxel_strip_panner.h"
#include "strips/meters/gain_meter.h"
#include "strips/meters/velmor_meter.h"
#include "config/utils.h"
#include "strips/console/praxel_spill_slate.h"
#include "strips/console/praxel_switcher.h"
#include "strips/route/route_group_menu.h"

using namespace VELMOR;
using VelmorWidgets::VelmorButton;

// Emitted by the destructor while the strip's members still exist. A listener has to let go of the
// pointer it gets, since the strip is gone once the destructor returns.
ZELT::Signal<void (MixerStrip*)> MixerStrip::CatchDeletion;
// One pointer shared by all strips: set when the pointer enters a strip, cleared when it leaves,
// and cleared by the destructor if it names the strip being destroyed.
MixerStrip* MixerStrip::_entered_mixer_strip = nullptr;

// Works without a route: the widgets are then built and wait for set_route. The section canvases
// made with new here are not given to Gtk::manage, so the destructor has to delete them. Both
// canvases of each style pair exist for the whole life of the strip, although only one of the two
// sits in its box.
MixerStrip::MixerStrip (Mixer_UI& mixer, Session* s, std::shared_ptr<Route> r, bool in_mixer)
	: SessionHandlePtr (s)
	, RouteStrip (s, false)
	, _processor_box (0)
	, _mixer (mixer)
	, _in_mixer (in_mixer)
	, _strip_width (-1)
	, _strip_width_owner (0)
	, _rec_row (false, 1)
	, _input_button_box (false, 2)
	, _gain_peak_table (1, 2, true)
	, _bottom (2, 6, true)
	, _io_row_size_group (Gtk::SizeGroup::create (Gtk::SIZE_GROUP_VERTICAL))
	, _surround (new PraxelSrndCanvas)
	, _deesser (new PraxelDeEsserCanvas)
	, _denoiser (new PraxelDenoiserCanvas)
	, _gate (new PraxelGateCanvas)
	, _gate_qurn (new PraxelGateQurnCanvas)
	, _comp (new PraxelCompCanvas)
	, _comp_qurn (new PraxelCompQurnCanvas)
	, _eq (new PraxelEQCanvas)
	, _eq_qurn (new PraxelEQQurnCanvas)
	, _bus (new PraxelBusCanvas)
	, _k_meter (new Praxel_K_Canvas)
	, _switcher (new PraxelSwitcherCanvas)
	, _panner (new PraxelStripPannerCanvas)
{
	set_name ("MixerStrip");
	/* the mixer decides which strips show */
	set_no_show_all (true);
	_vbox.set_spacing (0);
	// A show_all from outside stops here as well, so it can't bring up sections that
	// sync_rui_visibility has hidden. The box itself is therefore shown by hand once everything is
	// packed.
	_vbox.set_no_show_all (true);

	/* the processor list of the route */
	_processor_place.set_name ("ProcessorBoxPlace");
	// The box gets a function instead of the plugin selector itself, so the mixer is asked for the
	// selector only when that function is called.
	_processor_box = Gtk::manage (new ProcessorBox (s, [this] () { return plugin_selector (); }, mixer.processor_selection (), this, in_mixer));
	_processor_place.pack_start (*_processor_box, true, true);
	_processor_box->show ();
	/* on ordinary busses of the mixer: shows the strips that feed the bus */
	show_sends_button->set_text (_("Show Sends"));
	show_sends_button->set_no_show_all (true);
	show_sends_button->hide ();
	_vbox.pack_start (*show_sends_button, false, false);
	_vbox.pack_start (_processor_place, true, true);
	_master_volume_table.set_homogeneous (true);
	_master_volume_table.set_row_spacings (2);
	_master_volume_table.set_col_spacings (2);
	_master_volume_table.set_no_show_all (true);
	_vbox.pack_start (_master_volume_table, false, false);
	_vbox.pack_start (*_surround, false, false);
	_vbox.pack_start (*_deesser, false, false);
	_vbox.pack_start (*_denoiser, false, false);
	// The gate, compressor and equalizer boxes are empty holders at this point. set_style puts the
	// canvas of the chosen type into each of them once a route is bound.
	_vbox.pack_start (_gate_box, false, false);
	_vbox.pack_start (_comp_box, false, false);
	_vbox.pack_start (_eq_box, false, false);
	_vbox.pack_start (*_bus, false, false);

	_midi_input = Gtk::manage (new VelmorButton ());
	_midi_input->set_name ("midi input button");
	/* a square icon button beside the input button */
	_midi_input->set_elements ((VelmorButton::Element) (VelmorButton::Edge | VelmorButton::Body | VelmorButton::VectorIcon));
	_midi_input->set_icon (VelmorWidgets::VelmorIcon::MidiInput);
	_midi_input->set_no_show_all (true);
	VelmorWidgets::set_tooltip (*_midi_input, _("Enable/Disable MIDI input"));
	// Only the track is changed here. The button's look follows through InputActiveChanged, which
	// calls update_midi_input_display, so it also keeps up with changes made elsewhere.
	_midi_input->signal_button_release_event ().connect ([this] (GdkEventButton* ev) {
		std::shared_ptr<MidiTrack> mt = std::dynamic_pointer_cast<MidiTrack> (_route);
		if (ev->button != 1 || !mt) {
			return false;
		}
		mt->set_input_active (!mt->input_active ());
		return true;
	}, false);
	/* the record button is an icon; the monitoring buttons' words get the
	 * rest of the width */
	{
		// 19 pixels at scale 1 and 38 at scale 2; a scale below 1 keeps 19.
		int const n = std::max (19, (int) rint (19 * UIConfiguration::instance ().get_ui_scale ()));
		_midi_input->set_size_request (n, n);
	}
	_rec_row.pack_start (*rec_enable_button, false, true);
	monitor_input_button->set_layout_font (UIConfiguration::instance ().get_small_font ());
	monitor_disk_button->set_layout_font (UIConfiguration::instance ().get_small_font ());
	Gtk::HBox* monitoring = Gtk::manage (new Gtk::HBox (true, 1));
	monitoring->pack_start (*monitor_input_button, true, true);
	monitoring->pack_start (*monitor_disk_button, true, true);
	monitoring->show ();
	_rec_row.pack_start (*monitoring, true, true);
	/* solo isolate and lock: the route view keeps their state, the strip
	 * does not place them */
	solo_isolated_led = Gtk::manage (new VelmorButton (VelmorButton::led_default_elements));
	solo_isolated_led->show ();
	solo_isolated_led->set_no_show_all (true);
	solo_isolated_led->set_name (X_("solo isolate"));
	solo_isolated_led->add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
	solo_isolated_led->signal_button_release_event ().connect (sigc::mem_fun (*this, &RouteUI::solo_isolate_button_release), false);
	VelmorWidgets::set_tooltip (*solo_isolated_led, _("Isolate Solo"));
	solo_isolated_led->set_text (_("Iso"));
	solo_safe_led = Gtk::manage (new VelmorButton (VelmorButton::led_default_elements));
	solo_safe_led->show ();
	solo_safe_led->set_no_show_all (true);
	solo_safe_led->set_name (X_("solo safe"));
	solo_safe_led->add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
	solo_safe_led->signal_button_release_event ().connect (sigc::mem_fun (*this, &RouteUI::solo_safe_button_release), false);
	VelmorWidgets::set_tooltip (*solo_safe_led, _("Lock Solo Status"));
	solo_safe_led->set_text (S_("SoloLock|Lock"));
	for (VelmorButton* b : { solo_isolated_led, solo_safe_led }) {
		b->set_layout_font (UIConfiguration::instance ().get_small_font ());
	}

	/* the input controls: the route's comment, what feeds it, record and
	 * monitoring */
	_input_button = Gtk::manage (new IOButton (true));
	_output_button = Gtk::manage (new IOButton (false));
	for (IOButton* b : { _input_button, _output_button }) {
		b->set_layout_font (UIConfiguration::instance ().get_small_font ());
	}
	_input_button_box.pack_start (*_input_button, true, true);
	// The size group makes these three widgets ask for the same height, that of the tallest,
	// although they sit in different containers.
	_io_row_size_group->add_widget (_invert_buttons_box);
	_io_row_size_group->add_widget (*_input_button);
	_io_row_size_group->add_widget (*_output_button);
	_controls.set_border_width (1);
	_controls.set_spacing (2);
	_comments_frame = Gtk::manage (new VelmorWidgets::Frame (0, false));
	_comments_frame->set_label (X_("Comments"));
	_comments_frame->add (_comment_view);
	_comment_view.set_border_width (2);
	_comment_view.set_left_margin (4);
	_comment_view.set_wrap_mode (Gtk::WRAP_WORD);
	_comment_view.set_name (X_("mixer strip comments"));
	_comment_view.set_editable (false);
	_comment_view.set_cursor_visible (false);
	// Connected ahead of the text view's own handler (the false below). Returning true ends the
	// event there, so the click opens the editor instead of being taken by the text view.
	_comment_view.signal_button_press_event ().connect ([this] (GdkEventButton* ev) {
		/* the comment editor opens on a click in the view */
		if (ev->button == 1 && _route) {
			toggle_comment_editor ();
			return true;
		}
		return false;
	}, false);
	_comments_frame->show_all ();
	_controls.pack_start (*_comments_frame, true, true);
	_controls.pack_start (_input_button_box, false, false);
	_controls.pack_start (_rec_row, false, false);
	_vbox.pack_start (_controls, false, false);
	_vbox.pack_start (*_k_meter, false, false);

	_group_button = Gtk::manage (new VelmorButton (_("Grp")));
	_group_button->set_name ("mixer strip button");
	VelmorWidgets::set_tooltip (*_group_button, _("Mix group"));
	_group_button->signal_button_press_event ().connect ([this] (GdkEventButton* ev) {
		if (!_route || ev->button != 1) {
			return false;
		}
		/* the selected strips' routes, or this one */
		std::list<std::weak_ptr<Route>> routes;
		for (MixerStrip* ms : _mixer.targets ()) {
			routes.push_back (ms->route ());
		}
		// The targets count only if this strip is one of them. A press on a strip outside the
		// selection clears the list and regroups that strip's route alone.
		if (std::find_if (routes.begin (), routes.end (), [this] (std::weak_ptr<Route> const& w) { return w.lock () == _route; }) == routes.end ()) {
			routes.clear ();
			routes.push_back (_route);
		}
		// The menu object and its default properties are made on the first press and kept; its
		// entries are built again for the routes of each press.
		if (!_group_menu) {
			ZELT::PropertyList* plist = new ZELT::PropertyList ();
			plist->add (VELMOR::Properties::group_gain, true);
			plist->add (VELMOR::Properties::group_mute, true);
			plist->add (VELMOR::Properties::group_solo, true);
			_group_menu.reset (new RouteGroupMenu (_session, plist));
		}
		_group_menu->build (routes);
		/* the item of the route's group opens over the button */
		RouteGroup* g = _route->route_group ();
		Zedor2ezu::anchored_menu_popup (_group_menu->menu (), _group_button, g ? g->name () : std::string (_("No Group")), 1, ev->time);
		return true;
	}, false);
	/* the fader block of the route, and of a send while the strip shows one */
	_send_gain = Gtk::manage (new GainMeter (s, 250));
	_send_gain->set_no_show_all (true);
	_send_gain->MeterButtonPress.connect_same_thread (_level_meter_connection, [this] (GdkEventButton* ev) { return level_meter_button_press (ev); });
	/* the fader block's meter shows only with a send, and then offers no
	 * menu: the meter point button under the fader, whose own menu is on
	 * the first button, takes the level meter's right click (ahead of the
	 * button's own handler, which swallows every other button) */
	_send_gain->meter_point_button_widget ().signal_event ().connect ([this] (GdkEvent* ev) {
		return ev->type == GDK_BUTTON_PRESS && ev->button.button == 3 && level_meter_button_press (&ev->button);
	}, false);
	_control_slave_ui = Gtk::manage (new ControlSlaveUI (s));
	/* under the fader: automation mode, group and meter point; then the
	 * VCAs the route is assigned to and the polarity switches (the
	 * master's output button takes their row) */
	_bottom.set_row_spacings (2);
	_bottom.set_col_spacings (2);
	_bottom.set_border_width (1);
	_send_gain->automation_button ().set_layout_font (UIConfiguration::instance ().get_small_font ());
	_send_gain->meter_point_button_widget ().set_layout_font (UIConfiguration::instance ().get_small_font ());
	_group_button->set_layout_font (UIConfiguration::instance ().get_small_font ());
	// Six columns let the first row split into three equal parts (0-2, 2-4, 4-6) and the second
	// into two (0-3, 3-6).
	_bottom.attach (_send_gain->automation_button (), 0, 2, 0, 1);
	/* the group button: placed by set_route (a mix bus has none) */
	_bottom.attach (_send_gain->meter_point_button_widget (), 4, 6, 0, 1);
	_bottom.attach (*_output_button, 0, 6, 1, 2);
	_bottom.attach (*_control_slave_ui, 0, 3, 1, 2);
	_bottom.attach (_invert_buttons_box, 3, 6, 1, 2);
	_output_button->set_no_show_all (true);
	_vbox.pack_end (_bottom, false, false);
	/* the fader block's gain entry and peak display, side by side under
	 * the fader (the block itself shows only with a send) */
	for (Gtk::Entry* e : { &_send_gain->gain_entry (), &_send_gain->peak_entry () }) {
		// A GTK widget can have only one parent, so each entry must leave the fader block's layout
		// before the table can take it.
		if (e->get_parent ()) {
			e->get_parent ()->remove (*e);
		}
	}
	_gain_peak_table.attach (_send_gain->gain_entry (), 0, 1, 0, 1);
	_gain_peak_table.attach (_send_gain->peak_entry (), 1, 2, 0, 1);
	_send_gain->gain_entry ().show ();
	// pack_end stacks from the bottom upwards: what is packed first lies lowest. From here the
	// order going up is gain and peak row, fader, send fader block, send panner, name, slate,
	// panner and switcher, all above the bottom buttons packed earlier.
	_vbox.pack_end (_gain_peak_table, false, false);
	_vbox.pack_end (*_fader, false, false);
	_vbox.pack_end (*_send_gain, false, false);
	/* a shown send's panner */
	_panner_area = Gtk::manage (new PannerUI (s));
	_panner_area->set_no_show_all (true);
	_vbox.pack_end (*_panner_area, false, false);
	/* the name (the slate shows it once a route is bound) */
	_name_button = Gtk::manage (new VelmorButton ());
	_name_button->set_name (X_("mixer strip button"));
	_name_button->set_text_ellipsize (Pango::ELLIPSIZE_END);
	_name_button->set_no_show_all (true);
	_vbox.pack_end (*_name_button, false, false);
	_vbox.pack_end (*_slate, false, false);
	_vbox.pack_end (*_panner, false, false);
	_vbox.pack_end (*_switcher, false, false);

	add (_vbox);
	_vbox.show ();
	/* the strip under the pointer */
	add_events (Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
	signal_enter_notify_event ().connect (sigc::mem_fun (*this, &MixerStrip::mixer_strip_enter_event), false);
	signal_leave_notify_event ().connect (sigc::mem_fun (*this, &MixerStrip::mixer_strip_leave_event), false);

	for (PraxelStripCanvas* c : std::initializer_list<PraxelStripCanvas*> { _slate, _fader, _panner, _switcher }) {
		c->add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
		// Connected after the other handlers (the true): a press that a canvas handles itself by
		// returning true doesn't get as far as selecting the strip.
		c->signal_button_press_event ().connect (sigc::mem_fun (*this, &MixerStrip::strip_button_press), true);
	}
	/* a right click on the name: the route's operations */
	_slate->signal_button_press_event ().connect (sigc::mem_fun (*this, &MixerStrip::section_context_press), false);
	// The signal is shared, so each strip receives the messages meant for any route;
	// handle_reflector compares the id where a message concerns one route.
	PraxelMessageReflector::MMRSignalReflector.connect_same_thread (
	        _strip_connections, [this] (ZELT::ID id, PraxelMessageReflector::MMRSignal m, std::string t) { handle_reflector (id, m, t); });
	_ui_connection = UIConfiguration::instance ().ParameterChanged.connect ([this] (std::string const& p) {
		// Without a route there is nothing to scale yet; set_route calls apply_strip_scale itself.
		if (p == "praxel-strip-scale" && _route) {
			apply_strip_scale ();
		} else if (p == "use-route-color-widely") {
			reset_strip_style ();
		}
	});

	if (r) {
		set_route (r);
	}
}

// Listeners of CatchDeletion are told first, while the canvases are still there, then the
// connections go, so that no signal can reach the strip while its sections are deleted. The slate
// and the fader are not in the list because the constructor doesn't create them.
MixerStrip::~MixerStrip ()
{
	if (_entered_mixer_strip == this) {
		_entered_mixer_strip = nullptr;
	}
	CatchDeletion (this);
	_ui_connection.disconnect ();
	_strip_connections.drop_connections ();
	_style_connections.drop_connections ();
	/* the style holders keep one canvas of each pair; both are ours */
	delete_sections ({ _eq, _eq_qurn, _comp, _comp_qurn, _gate, _gate_qurn, _surround, _deesser, _denoiser, _bus, _k_meter, _switcher, _panner });
}

// The key for state kept per strip, such as "strip 42" for a route with id 42. Without a route it
// is just "strip", so it identifies a strip only after the route is bound.
std::string
MixerStrip::state_id () const
{
	return _route ? std::string ("strip ") + _route->id ().to_s () : std::string ("strip");
}

bool
MixerStrip::marked_for_display () const
{
	return _route && !_route->presentation_info ().hidden ();
}

bool
MixerStrip::set_marked_for_display (bool yn)
{
	return mark_hidden (!yn);
}

// Both canvases of each style pair are told, the hidden one too, so that a later change of type
// brings up a canvas with the right selection.
void
MixerStrip::set_selected (bool yn)
{
	AxisView::set_selected (yn);
	for (PraxelStripCanvas* c : std::initializer_list<PraxelStripCanvas*> { _slate, _fader, _panner, _switcher, _surround, _deesser, _denoiser, _gate, _gate_qurn, _comp, _comp_qurn, _eq, _eq_qurn, _bus, _k_meter }) {
		c->set_selected (yn);
	}
}

// Binds the strip to a route and may be called again with another. Connections to the earlier
// route's style signals go first, or its changes would still drive this strip. The group button
// leaves the table, since it may be attached only once and a mix bus doesn't get it back. An empty
// route stops after the base class has been told.
void
MixerStrip::set_route (std::shared_ptr<Route> r)
{
	_style_connections.drop_connections ();
	if (_group_button->get_parent ()) {
		_bottom.remove (*_group_button);
	}
	RouteUI::set_route (r);
	if (!r) {
		return;
	}
	/* the console's mix busses belong to no route group */
	if (r->praxel_bus_number () == 0) {
		_bottom.attach (*_group_button, 2, 4, 0, 1);
		_group_button->show ();
	}
	// state_id reads the route's id, so this has to come after RouteUI::set_route.
	_processor_box->set_parent_state_id (state_id ());
	_processor_box->set_route (r);
	// Both styles of each pair are bound, so changing the type later only swaps widgets and needs
	// no new binding.
	for (PraxelSectionCanvas* c : std::initializer_list<PraxelSectionCanvas*> { _surround, _deesser, _denoiser, _gate, _gate_qurn, _comp, _comp_qurn, _eq, _eq_qurn, _bus, _k_meter, _panner, _fader }) {
		c->bind (r, _in_mixer);
	}
	_switcher->set_route (r, _in_mixer);
	_slate->set_route (r, _in_mixer);
	_control_slave_ui->set_stripable (r);
	_input_button->set_route (r, this);
	_output_button->set_route (r, this);
	/* the input and output changes stay connected for the strip's life */
	r->input ()->changed.connect (_io_connections, ZELT::invalidator (*static_cast<RouteUI*> (this)), [this] (IOChange, void*) { update_input_display (); }, gui_loop ());
	r->output ()->changed.connect (_io_connections, ZELT::invalidator (*static_cast<RouteUI*> (this)), [this] (IOChange, void*) { update_output_display (); }, gui_loop ());
	r->meter_change.connect (route_connections, ZELT::invalidator (*static_cast<RouteUI*> (this)), [this] () { meter_changed (); }, gui_loop ());
	r->io_changed.connect (route_connections, ZELT::invalidator (*static_cast<RouteUI*> (this)), [this] () { io_changed_proxy (); }, gui_loop ());
	r->comment_changed.connect (route_connections, ZELT::invalidator (*static_cast<RouteUI*> (this)), [this] (void*) { setup_comment_button (); }, gui_loop ());
	if (r->panner_shell ()) {
		update_panner_choices ();
	}


	// The surround section was bound above with the send the route has now. Noting that here makes
	// processors_changed bind it again only when a send appears or goes.
	_had_surround_send = (bool) r->surround_send ();
	// Makes the route's main outs the current delivery, which the style, sensitivity and
	// visibility steps further down read to tell whether a send is shown.
	revert_to_default_display ();
	/* a solo-safe route's solo button looks insensitive */
	if (std::shared_ptr<SoloSafeControl> safe = r->solo_safe_control ()) {
		safe->Changed.connect (_style_connections, ZELT::invalidator (*static_cast<RouteUI*> (this)), [this] (bool, ZELT::Controllable::GroupControlDisposition) { set_button_names (); }, gui_loop ());
	}
	// Changed reports only later changes, so each type is also synced once by hand after it is
	// connected.
	connect_style (r->eq_type_control (), &MixerStrip::sync_eq_type);
	connect_style (r->comp_type_control (), &MixerStrip::sync_comp_type);
	connect_style (r->gate_type_control (), &MixerStrip::sync_gate_type);
	sync_eq_type ();
	sync_comp_type ();
	sync_gate_type ();

	// The slider is built once, for the first master bound; a second call with the master finds
	// _volume_control set and doesn't stack another slider.
	if (r->is_master () && !_volume_control) {
		build_master_volume ();
	} else if (!r->is_master ()) {
		_master_volume_table.hide ();
	}
	// Drops the connection to an earlier track before a new one is made, so that only the bound
	// track drives the button.
	_midi_input_connection.disconnect ();
	if (std::shared_ptr<MidiTrack> mt = std::dynamic_pointer_cast<MidiTrack> (r)) {
		/* beside what feeds the track */
		if (!_midi_input->get_parent ()) {
			_input_button_box.pack_start (*_midi_input, false, false);
		}
		mt->InputActiveChanged.connect (_midi_input_connection, ZELT::invalidator (*static_cast<RouteUI*> (this)), [this] () { update_midi_input_display (); }, gui_loop ());
		_midi_input->show ();
	} else {
		if (_midi_input->get_parent ()) {
			_input_button_box.remove (*_midi_input);
		}
		_midi_input->hide ();
	}
	update_midi_input_display ();
	{
		PresentationInfo::Flag const f = r->presentation_info ().flags ();
		bool const special = f & (PresentationInfo::MasterOut | PresentationInfo::MonitorOut | PresentationInfo::Auditioner | PresentationInfo::FoldbackBus | PresentationInfo::SurroundMaster);
		if (!is_track () && !special && r->praxel_bus_number () == 0) {
			show_sends_button->set_visible (_in_mixer);
		}
	}
	rec_enable_button->set_visible (is_track ());
	monitor_input_button->set_visible (is_track ());
	monitor_disk_button->set_visible (is_track ());
	_rec_row.show ();
	_controls.show ();
	_bottom.show_all ();
	/* what feeds a track or an ordinary bus; the master and the mix
	 * busses take theirs from the console */
	if (r->is_master () || r->praxel_bus_number () != 0) {
		_input_button_box.hide ();
	} else {
		// The MIDI input button is exempt from show_all and keeps the state it was given above.
		_input_button_box.show_all ();
	}
	_send_gain->meter_point_button_widget ().set_text (meter_point_string (r->meter_point ()));
	_send_gain->meter_point_button_widget ().show ();
	_send_gain->automation_button ().show ();
	_name_button->hide ();
	setup_comment_button ();
	name_changed ();
	route_color_changed ();
	route_group_changed ();
	r->route_group_changed.connect (_style_connections, ZELT::invalidator (*static_cast<RouteUI*> (this)), [this] () { route_group_changed (); }, gui_loop ());
	// Called after the colour, group and name have been set. Sizes are requested first, then
	// sync_rui_visibility decides which of the sized sections show.
	apply_strip_scale ();
	sync_rui_visibility ();
	map_frozen ();
	update_sensitivity ();

	/* the strip's own width, kept with its GUI state (the enumeration's
	 * names; sessions of earlier builds wrote them in lower case); without
	 * one the strip's holder gives the width */
	std::string w;
	// With the strip itself as owner, set_width_enum also writes the property back. Either name
	// ends up as the wide layout, so a saved "narrow" is stored as "Wide" from then on. Without a
	// saved width _strip_width may still be -1, and then the meter point button has no label until
	// a width is set.
	if (get_gui_property ("strip-width", w) && !w.empty ()) {
		set_width_enum ((w == "Narrow" || w == "narrow") ? Narrow : Wide, this);
	}
}

// Runs a sync method on each change of a type control. Routes without that control are accepted,
// and the connection is dropped by the next set_route.
void
MixerStrip::connect_style (std::shared_ptr<AutomationControl> c, void (MixerStrip::*sync) ())
{
	if (c) {
		c->Changed.connect (_style_connections, ZELT::invalidator (*static_cast<RouteUI*> (this)), [this, sync] (bool, ZELT::Controllable::GroupControlDisposition) { (this->*sync) (); }, gui_loop ());
	}
}

Gtk::Widget*
MixerStrip::held (Gtk::EventBox& box)
{
	return box.get_child ();
}

// The box can hold one child, so the old canvas is removed before the new one is added; on the
// first call the box is empty and nothing is removed. Removing doesn't destroy a canvas, as it
// isn't managed. Whether the section shows at all is up to the box, which sync_rui_visibility
// shows or hides.
void
MixerStrip::set_style (Gtk::EventBox& box, Gtk::Widget& chosen, Gtk::Widget& other)
{
	other.hide ();
	if (box.get_child () != &chosen) {
		if (box.get_child ()) {
			box.remove ();
		}
		box.add (chosen);
	}
	chosen.show ();
}

// A value above 0 chooses the second canvas of the pair, and 0 the first. No route, or a route
// without the control, also gets the first, so the box is not left empty. The compressor and gate
// methods below decide in the same way.
void
MixerStrip::sync_eq_type ()
{
	std::shared_ptr<AutomationControl> c = _route ? _route->eq_type_control () : std::shared_ptr<AutomationControl> ();
	if (c && c->get_value () > 0) {
		set_style (_eq_box, *_eq_qurn, *_eq);
	} else {
		set_style (_eq_box, *_eq, *_eq_qurn);
	}
}

void
MixerStrip::sync_comp_type ()
{
	std::shared_ptr<AutomationControl> c = _route ? _route->comp_type_control () : std::shared_ptr<AutomationControl> ();
	if (c && c->get_value () > 0) {
		set_style (_comp_box, *_comp_qurn, *_comp);
	} else {
		set_style (_comp_box, *_comp, *_comp_qurn);
	}
}

void
MixerStrip::sync_gate_type ()
{
	std::shared_ptr<AutomationControl> c = _route ? _route->gate_type_control () : std::shared_ptr<AutomationControl> ();
	if (c && c->get_value () > 0) {
		set_style (_gate_box, *_gate_qurn, *_gate);
	} else {
		set_style (_gate_box, *_gate, *_gate_qurn);
	}
}

// Requests sizes only and leaves visibility alone. It has to run again when the strip scale, the
// route, the width or the properties pane changes, since each of them is read here. At scale 1 a
// strip is 104 wide and at scale 1.5 it is 156; hidden canvases get their sizes too and are ready
// when shown.
void
MixerStrip::apply_strip_scale ()
{
	float const s = (float) UIConfiguration::instance ().get_praxel_strip_scale ();
	float const w = 104 * s;
	bool const master = _route && _route->is_master ();
	for (PraxelStripCanvas* c : std::initializer_list<PraxelStripCanvas*> { _surround, _deesser, _denoiser, _gate, _gate_qurn, _eq, _eq_qurn, _comp, _comp_qurn, _bus, _k_meter, _switcher, _panner, _slate, _fader }) {
		/* beside the properties pane the name is taller */
		c->set_size_request (w, c->natural_height () * (c == _slate && compact () ? 1.25f : 1.f) * s);
	}
	/* the processor list takes the room the sections leave. In the strips
	 * pane it keeps four rows at least (more scroll): the input controls
	 * above it give way first when the window is short
	 * (MixerStripPanes::fit_strips_to_height). The master's column and the mix
	 * busses' pane must show their strips whole in a short window: there it
	 * may give up all but one row. */
	int row_w = 0, row_h = 0;
	_processor_box->create_pango_layout ("Fader")->get_pixel_size (row_w, row_h);
	bool const in_strips_pane = _in_mixer && _route && !master && _route->praxel_bus_number () == 0;
	_processor_place.set_size_request (-1, (in_strips_pane ? 4 : 1) * (row_h + 8));
	// The height of the input controls when there is room: 187 for the master and 267 for other
	// strips at scale 1.
	int const full = (int) ((master ? 187 : 267) * s);
	if (!_in_mixer) {
		/* a strip standing alone (the editor's) lines up with no other:
		 * the input controls take only their own height and the
		 * processor list fills the rest of the column */
		_controls.set_size_request ((int) w, -1);
		set_size_request ((int) w, -1);
		return;
	}
	int const fit = _mixer.controls_height ();
	// The mixer may ask for less than the full height, but not for less than the shown parts need.
	// With full 267, a fit of 150 and a minimum of 180 the result is 180; a fit of 400 gives 267.
	// A fit of 0 or less means no limit is set, and the full height is used.
	_controls.set_size_request ((int) w, fit > 0 ? std::min (full, std::max (fit, controls_minimum ())) : full);
	set_size_request ((int) w, -1);
}

// Adds up the visible children, the spacing between them and the border on both sides. Children of
// 60, 24 and 22 with spacing 2 and border 1 need 106 + 4 + 2 = 112. Hidden children add neither
// height nor spacing, so the result changes with the kind of route.
int
MixerStrip::controls_minimum ()
{
	/* what the shown parts need, the comment's frame included */
	int h = 0;
	int n = 0;
	for (Gtk::Widget* w : _controls.get_children ()) {
		if (w->get_visible ()) {
			h += w->size_request ().height;
			++n;
		}
	}
	return h + std::max (0, n - 1) * _controls.get_spacing () + 2 * (int) _controls.get_border_width ();
}

// Decides from scratch which sections show, so it can be called at any time and in any state. The
// sections that depend on the kind of route are hidden first, and the branches at the end switch
// on those that apply. A new section needs a line in the compact part as well, or it would stay up
// beside the properties pane.
void
MixerStrip::sync_rui_visibility ()
{
	if (!_route) {
		return;
	}
	uint64_t const v = _mixer.visible_elements ();
	// Each mixer element is one bit of the mask: element 3 is on when the mask contains 8. The
	// 64-bit one allows elements beyond 31.
	auto on = [v] (int e) { return (v & (uint64_t (1) << e)) != 0; };
	float const s = (float) UIConfiguration::instance ().get_praxel_strip_scale ();
	/* beside the properties pane a strip keeps its processors, panner,
	 * a taller name and the fader; the master keeps its bottom buttons
	 * and its output button too, but not its console sections, so that
	 * its column leaves the pane its room */
	if (compact ()) {
		bool const master = _route->is_master ();
		_controls.hide ();
		_processor_place.show ();
		_bottom.set_visible (master);
		_eq_box.hide ();
		_gate_box.hide ();
		_comp_box.hide ();
		_surround->hide ();
		_deesser->hide ();
		_denoiser->hide ();
		_bus->hide ();
		_k_meter->hide ();
		_switcher->hide ();
		_output_button->set_visible (master);
		_gain_peak_table.hide ();
		_slate->show ();
		set_slate_height (1.25f * s);
		sync_send_sections ();
		return;
	}
	set_slate_height (s);
	_bottom.show ();
	// The row may have been given up by spare_gain_peak_row to save height; that choice survives
	// the change to the compact layout and back.
	_gain_peak_table.set_visible (!_gain_peak_spared);
	_processor_place.show ();
	_eq_box.hide ();
	_gate_box.hide ();
	_comp_box.hide ();
	_deesser->hide ();
	_denoiser->hide ();
	_surround->hide ();
	_k_meter->set_visible (_route->is_master ());
	_slate->show ();
	sync_send_sections ();

	PresentationInfo::Flag const f = _route->presentation_info ().flags ();
	// The hidden flag is among the special ones here, unlike in set_route. The last branch lets it
	// through again, so a hidden route that is neither master nor mix bus is laid out like an
	// ordinary strip.
	bool const special = f & (PresentationInfo::MasterOut | PresentationInfo::MonitorOut | PresentationInfo::Auditioner | PresentationInfo::FoldbackBus | PresentationInfo::SurroundMaster | PresentationInfo::Hidden);
	_output_button->set_visible (_route->is_master ());
	if (_route->is_master ()) {
		_controls.hide ();
		// On the master one canvas stands for seven elements: it shows as soon as any of them is
		// on. A mix bus does the same with five, because its input controls and surround section
		// show on their own.
		_bus->set_visible (on (Mixer_UI::ElemBus) || on (Mixer_UI::ElemEQ) || on (Mixer_UI::ElemCtrl) || on (Mixer_UI::ElemSrnd) || on (Mixer_UI::ElemDeEss) || on (Mixer_UI::ElemDenoise) || on (Mixer_UI::ElemGate));
		_comp_box.set_visible (on (Mixer_UI::ElemComp));
	} else if (_route->praxel_bus_number () != 0) {
		_bus->set_visible (on (Mixer_UI::ElemBus) || on (Mixer_UI::ElemEQ) || on (Mixer_UI::ElemDeEss) || on (Mixer_UI::ElemDenoise) || on (Mixer_UI::ElemGate));
		_comp_box.set_visible (on (Mixer_UI::ElemComp));
		_controls.set_visible (on (Mixer_UI::ElemCtrl));
		_surround->set_visible (on (Mixer_UI::ElemSrnd));
	} else if (!special || (f & PresentationInfo::Hidden)) {
		_controls.set_visible (on (Mixer_UI::ElemCtrl));
		_eq_box.set_visible (on (Mixer_UI::ElemEQ));
		_comp_box.set_visible (on (Mixer_UI::ElemComp));
		_gate_box.set_visible (on (Mixer_UI::ElemGate));
		_bus->set_visible (on (Mixer_UI::ElemBus));
		_deesser->set_visible (on (Mixer_UI::ElemDeEss));
		_denoiser->set_visible (on (Mixer_UI::ElemDenoise));
		_surround->set_visible (on (Mixer_UI::ElemSrnd));
	}
}

// Reads the current delivery, so set_current_delivery must have run before it.
void
MixerStrip::sync_send_sections ()
{
	/* while a send shows, its fader block and panner stand in for the
	 * console's fader, panner and section switches; beside the properties
	 * pane the switches stay hidden either way */
	bool const send = showing_send ();
	_fader->set_visible (!send);
	_panner->set_visible (!send);
	_switcher->set_visible (!send && !compact ());
}

void
MixerStrip::set_slate_height (float scale)
{
	/* only a change asks for a new layout: this runs while strips are
	 * being fitted to the window */
	int const w = (int) (104 * (float) UIConfiguration::instance ().get_praxel_strip_scale ());
	int const h = (int) (_slate->natural_height () * scale);
	int now_w = 0, now_h = 0;
	// This gives the size last requested, not the one allocated, so a strip squeezed by its
	// container doesn't make the request look changed.
	_slate->get_size_request (now_w, now_h);
	if (now_w != w || now_h != h) {
		_slate->set_size_request (w, h);
	}
}

// False for a strip standing alone, such as the editor's, even while the mixer's pane is open, and
// false before a route is bound.
bool
MixerStrip::compact () const
{
	return _route && _in_mixer && _mixer.properties_pane_shown ();
}

// Chooses labels by the strip's width; before any width is set the short ones apply. It also works
// out the solo button's look from that button's sensitivity, so it has to run after a change of
// sensitivity, as it does at the end of update_sensitivity.
void
MixerStrip::set_button_names ()
{
	/* full words on a wide strip, one or two letters otherwise */
	bool const wide = _strip_width == Wide;
	bool const master = _route && _route->is_master ();
	mute_button->set_text (wide || master ? std::string (_("Mute")) : std::string (S_("Mute|M")));
	monitor_input_button->set_text (wide ? S_("Monitor|In") : S_("MonitorInput|I"));
	monitor_disk_button->set_text (wide ? S_("Monitor|Disk") : S_("MonitorDisk|D"));

	/* a solo-safe route's solo button looks insensitive, although it
	 * still takes clicks */
	std::shared_ptr<SoloSafeControl> safe = _route ? _route->solo_safe_control () : std::shared_ptr<SoloSafeControl> ();
	// Only the one bit is changed; the button's other visual states, such as active or selected,
	// stay as they are.
	int vs = solo_button->visual_state ();
	if ((safe && safe->solo_safe ()) || !solo_button->get_sensitive ()) {
		vs |= Zedor2ezu::Insensitive;
	} else {
		vs &= ~Zedor2ezu::Insensitive;
	}
	solo_button->set_visual_state (Zedor2ezu::VisualState (vs));

	if (!Config || !Config->get_solo_control_is_listen_control ()) {
		solo_button->set_text (wide ? std::string (_("Solo")) : std::string (S_("Solo|S")));
	} else if (Config->get_listen_position () == AfterFaderListen) {
		solo_button->set_text (wide ? std::string (_("AFL")) : std::string (S_("AfterFader|A")));
	} else if (Config->get_listen_position () == PreFaderListen) {
		solo_button->set_text (wide ? std::string (_("PFL")) : std::string (S_("Prefader|P")));
	}
	if (solo_isolated_led) {
		solo_isolated_led->set_text (wide ? std::string (_("Iso")) : std::string (S_("SoloIso|I")));
	}
	if (solo_safe_led) {
		solo_safe_led->set_text (wide ? S_("SoloLock|Lock") : S_("SoloLock|L"));
	}
	_send_gain->meter_point_button_widget ().set_text (_route ? meter_point_string (_route->meter_point ()) : std::string ());
}

// Picks the style names by track type and active state. While a send shows, only the fader block
// is restyled and the strip keeps its name. The current delivery must therefore be set before this
// is called, as show_send and revert_to_default_display do.
void
MixerStrip::reset_strip_style ()
{
	if (!_route) {
		return;
	}
	if (showing_send ()) {
		/* the fader block shows a send's level */
		_send_gain->unset_fader_fg ();
		_send_gain->set_fader_name ("SendStripBase");
		return;
	}
	bool const active = _route->active ();
	bool const widely = UIConfiguration::instance ().get_use_route_color_widely ();
	uint32_t const tint = Zedor2ezu::gdk_color_to_rgba (route_color_tint ());
	// The setting for wide use of route colours decides for tracks and busses; the master is the
	// exception in the last branch. Without the tint the fader has to be reset explicitly, or it
	// would keep the colour of an earlier call.
	bool colour = widely;
	if (is_midi_track ()) {
		set_name (active ? "MidiTrackStripBase" : "MidiTrackStripBaseInactive");
		_send_gain->set_fader_name ("MidiTrackFader");
	} else if (is_audio_track ()) {
		set_name (active ? "AudioTrackStripBase" : "AudioTrackStripBaseInactive");
		_send_gain->set_fader_name ("AudioTrackFader");
	} else {
		set_name (active ? "AudioBusStripBase" : "AudioBusStripBaseInactive");
		_send_gain->set_fader_name ("AudioBusFader");
		/* the master's fader keeps the theme's colour */
		colour = widely && !_route->is_master ();
	}
	if (colour) {
		_send_gain->set_fader_fg (tint);
	} else {
		_send_gain->unset_fader_fg ();
	}
}

void
MixerStrip::route_property_changed (ZELT::PropertyChange const& what)
{
	if (what.contains (VELMOR::Properties::name)) {
		name_changed ();
		_slate->queue_draw ();
	}
}

// The button's text is shortened with a target of 5 for a narrow strip, while the tooltip keeps
// the full name. The tooltip takes markup, so characters such as & or < in a name have to be
// escaped.
void
MixerStrip::name_changed ()
{
	if (!_route) {
		return;
	}
	if (_strip_width == Wide) {
		_name_button->set_text (_route->name ());
	} else if (_strip_width == Narrow) {
		_name_button->set_text (ZELT::short_version (_route->name (), 5));
	}
	VelmorWidgets::set_tooltip (*_name_button, Zedor2ezu::markup_escape_text (_route->name ()));
}

void
MixerStrip::setup_comment_button ()
{
	_comment_view.get_buffer ()->set_text (_route ? _route->comment () : std::string ());
}

void
MixerStrip::update_input_display ()
{
	_input_button->update ();
	show_panner_area_if_sending ();
}

void
MixerStrip::update_output_display ()
{
	_output_button->update ();
	_send_gain->setup_meters (0);
	show_panner_area_if_sending ();
}

// Sets up the pan area and decides whether it shows. Three things are needed: a send as the
// current delivery, audio outputs, and a route that isn't the surround master.
void
MixerStrip::show_panner_area_if_sending ()
{
	_panner_area->setup_pan ();
	/* the console's panner section stands in for the route's own panner:
	 * the area shows only with a send */
	bool const show = showing_send () && has_audio_outputs () && !(_route && _route->is_surround_master ());
	// While the flag is set, GTK ignores show_all and hide_all on the widget. It is lifted for the
	// call and then set again, so that a show_all on a parent can't reveal the area.
	_panner_area->set_no_show_all (false);
	if (show) {
		_panner_area->show_all ();
	} else {
		_panner_area->hide_all ();
	}
	_panner_area->set_no_show_all (true);
}

void
MixerStrip::meter_changed ()
{
	if (!_route) {
		return;
	}
	_send_gain->meter_point_button_widget ().set_text (meter_point_string (_route->meter_point ()));
	_send_gain->setup_meters (0);
	_send_gain->reset_peak_display ();
}

// Without a width the label is empty. set_width_enum sets the width and then calls
// set_button_names, which asks for the text again.
std::string
MixerStrip::meter_point_string (MeterPoint mp) const
{
	if (_strip_width < 0) {
		/* no width yet: nothing to label */
		return std::string ();
	}
	switch (mp) {
	case MeterInput:
		return S_("MeterWide|In");
	case MeterPreFader:
		return S_("MeterWide|Pre");
	case MeterPostFader:
		return S_("MeterWide|Post");
	case MeterOutput:
		return S_("MeterWide|Out");
	default:
		return S_("MeterWide|Custom");
	}
}

// Returns true only when the menu was opened. False leaves the press to the widget's other
// handlers, as for the other buttons, for a strip without a route and while a send is shown.
bool
MixerStrip::level_meter_button_press (GdkEventButton* ev)
{
	if (std::dynamic_pointer_cast<Send> (current_delivery ()) || !_route) {
		return false;
	}
	if (ev->button == 3) {
		popup_level_meter_menu (ev);
		return true;
	}
	return false;
}

void
MixerStrip::popup_level_meter_menu (GdkEventButton* ev)
{
	using namespace Gtk::Menu_Helpers;
	Gtk::Menu* m = VELMOR_UI_UTILS::shared_popup_menu ();
	m->set_name (X_("VelmorContextMenu"));
	MenuList& items = m->items ();
	/* the radio items made active below must not act */
	struct Building {
		// Saves the flag and restores it when the scope ends, which also covers the early return
		// below. popup returns at once, so by the time the user picks an item the flag is back and
		// the choice takes effect.
		bool& flag;
		bool const was;
		Building (bool& f) : flag (f), was (f) { flag = true; }
		~Building () { flag = was; }
	} building (_meter_menu_building);

	Gtk::RadioMenuItem::Group points;
	add_level_meter_item_point (items, points, _("Input"), MeterInput);
	add_level_meter_item_point (items, points, _("Pre Fader"), MeterPreFader);
	add_level_meter_item_point (items, points, _("Post Fader"), MeterPostFader);
	add_level_meter_item_point (items, points, _("Output"), MeterOutput);
	add_level_meter_item_point (items, points, _("Custom"), MeterCustom);

	// With no channels to meter, the menu ends after the meter points and offers no meter types.
	if (_send_gain->meter_channels () == ChanCount::ZERO) {
		m->popup (ev->button, ev->time);
		return;
	}

	items.push_back (SeparatorElem ());
	Gtk::RadioMenuItem::Group types;
	for (MeterType t : { MeterPeak, MeterPeak0dB, MeterKrms, MeterIEC1DIN, MeterIEC1NOR, MeterIEC2BBC, MeterIEC2EBU, MeterK20, MeterK14, MeterK12, MeterVU }) {
		add_level_meter_item_type (items, types, VelmorMeter::meter_type_string (t), t);
	}

	// The track kind as SetMeterTypeMulti takes it in the last entry: 4 for the master, 1 audio, 2
	// MIDI, 3 any other bus. The group entry passes -1 and the entry for all passes 0 instead.
	int const kind = _route->is_master () ? 4 : (is_audio_track () ? 1 : (is_midi_track () ? 2 : 3));
	MeterType const cur = _route->meter_type ();
	std::string const label = VelmorMeter::meter_type_string (cur);
	RouteGroup* g = _route->route_group ();
	items.push_back (SeparatorElem ());
	// These entries carry the type the route had when the menu opened, which is also the one named
	// in their labels.
	items.push_back (MenuElem (ZELT::string_compose (_("Change all in Group to %1"), label), [g, cur] () { VelmorMeter::SetMeterTypeMulti (-1, g, cur); }));
	items.push_back (MenuElem (ZELT::string_compose (_("Change all to %1"), label), [g, cur] () { VelmorMeter::SetMeterTypeMulti (0, g, cur); }));
	items.push_back (MenuElem (ZELT::string_compose (_("Change same track-type to %1"), label), [g, cur, kind] () { VelmorMeter::SetMeterTypeMulti (kind, g, cur); }));
	m->popup (ev->button, ev->time);
}

void
MixerStrip::add_level_meter_item_point (Gtk::Menu_Helpers::MenuList& items, Gtk::RadioMenuItem::Group& group, std::string const& label, MeterPoint point)
{
	using namespace Gtk::Menu_Helpers;
	items.push_back (RadioMenuElem (group, label));
	Gtk::RadioMenuItem* i = dynamic_cast<Gtk::RadioMenuItem*> (&items.back ());
	// Connected before set_active, which may emit activate; _meter_menu_building makes
	// set_meter_point ignore that. The type items below rely on the same flag.
	i->signal_activate ().connect ([this, point] () { set_meter_point (point); });
	i->set_active (_route && _route->meter_point () == point);
}

void
MixerStrip::add_level_meter_item_type (Gtk::Menu_Helpers::MenuList& items, Gtk::RadioMenuItem::Group& group, std::string const& label, MeterType type)
{
	using namespace Gtk::Menu_Helpers;
	items.push_back (RadioMenuElem (group, label));
	Gtk::RadioMenuItem* i = dynamic_cast<Gtk::RadioMenuItem*> (&items.back ());
	i->signal_activate ().connect ([this, type] () { set_meter_type (type); });
	i->set_active (_route && _route->meter_type () == type);
}

void
MixerStrip::set_meter_point (MeterPoint p)
{
	if (_meter_menu_building || !_route) {
		return;
	}
	_route->set_meter_point (p);
}

void
MixerStrip::set_meter_type (MeterType t)
{
	if (_meter_menu_building || !_route) {
		return;
	}
	_route->set_meter_type (t);
}

void
MixerStrip::io_changed_proxy ()
{
	/* several ports may come at once: the choices once they have */
	Glib::signal_idle ().connect_once ([this] () { update_panner_choices (); }, 200);
}

// Offers the panners that fit the route's channels. Without a panner to ask, the input count is
// taken to equal the output count, so a route with two outputs gets the choices for 2 in and 2
// out. A route without a panner shell leaves the area as it is.
void
MixerStrip::update_panner_choices ()
{
	std::shared_ptr<PannerShell> ps = _route ? _route->panner_shell () : std::shared_ptr<PannerShell> ();
	if (!ps) {
		return;
	}
	uint32_t const out = _route->output ()->n_ports ().n_audio ();
	uint32_t in = out;
	if (std::shared_ptr<Panner> p = _route->panner ()) {
		in = p->in ().n_audio ();
	}
	_panner_area->set_available_panners (PannerUI::available_panners (in, out));
}

void
MixerStrip::map_frozen ()
{
	map_frozen_processors (*_processor_box);
	RouteUI::map_frozen ();
}

void
MixerStrip::route_active_changed ()
{
	reset_strip_style ();
	update_sensitivity ();
}

// While a send is shown, the controls that act on the route itself are disabled, so that nobody
// changes the route when they mean the send. Widgets that may not exist on a strip can be null in
// the list and are passed over.
void
MixerStrip::update_sensitivity ()
{
	bool const send = (bool) std::dynamic_pointer_cast<Send> (current_delivery ());
	bool const aux = (bool) std::dynamic_pointer_cast<InternalSend> (current_delivery ());
	bool const en = !send;
	for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*> { _input_button, _group_button, rta_button, &_send_gain->meter_point_button_widget (), mute_button, solo_button, solo_isolated_led, solo_safe_led, monitor_input_button, monitor_disk_button, _control_slave_ui, _midi_input }) {
		if (w) {
			w->set_sensitive (en);
		}
	}
	// Only an internal send blocks the output button; for any other send it stays usable.
	_output_button->set_sensitive (!aux);
	update_phase_invert_sensitivty ();
	map_frozen ();
	// Last, because the solo button's look is worked out from the sensitivity set above.
	set_button_names ();
}

// Nothing happens without a route or with an empty VCA; the same holds for unassigning.
void
MixerStrip::vca_assign (std::shared_ptr<VCA> v)
{
	if (_route && v) {
		_route->assign (v);
	}
}

void
MixerStrip::vca_unassign (std::shared_ptr<VCA> v)
{
	if (_route && v) {
		_route->unassign (v);
	}
}

// This and the methods after it act on this strip's own processor box, whatever is selected in the
// mixer. MixerActions reaches several strips by going through processor_box for each target. Only
// delete reports back, with the box's own result.
void
MixerStrip::cut_processors () { _processor_box->processor_operation (ProcessorBox::OpCut); }
void
MixerStrip::copy_processors () { _processor_box->processor_operation (ProcessorBox::OpCopy); }
void
MixerStrip::paste_processors () { _processor_box->processor_operation (ProcessorBox::OpPaste); }
bool
MixerStrip::delete_processors () { return _processor_box->processor_operation (ProcessorBox::OpDelete); }
void
MixerStrip::select_all_processors () { _processor_box->processor_operation (ProcessorBox::OpSelectAll); }
void
MixerStrip::deselect_all_processors () { _processor_box->processor_operation (ProcessorBox::OpDeselectAll); }
void
MixerStrip::toggle_processors () { _processor_box->processor_operation (ProcessorBox::OpToggleActive); }
void
MixerStrip::ab_plugins () { _processor_box->processor_operation (ProcessorBox::OpAB); }

// A group's name is shortened in the same way at any width. Without a group the text depends on
// the width, and before a width is set it stays unchanged; set_width_enum calls this again.
void
MixerStrip::route_group_changed ()
{
	RouteGroup* g = _route ? _route->route_group () : 0;
	if (g) {
		_group_button->set_text (ZELT::short_version (g->name (), 5));
	} else if (_strip_width == Wide) {
		_group_button->set_text (_("Grp"));
	} else if (_strip_width == Narrow) {
		_group_button->set_text (_("~G"));
	}
}

// The fader's tint comes from reset_strip_style; the slate and fader canvases only need to be
// drawn again.
void
MixerStrip::route_color_changed ()
{
	_name_button->modify_bg (Gtk::STATE_NORMAL, Zedor2ezu::gdk_color_from_rgba (color ()));
	reset_strip_style ();
	for (PraxelStripCanvas* c : std::initializer_list<PraxelStripCanvas*> { _slate, _fader }) {
		c->queue_draw ();
	}
}

// Called only while no slider exists. A route without a volume control builds nothing and leaves
// _volume_control unset, so a later set_route tries again.
void
MixerStrip::build_master_volume ()
{
	std::shared_ptr<GainControl> vc = _route ? _route->volume_control () : std::shared_ptr<GainControl> ();
	if (!vc) {
		return;
	}
	VelmorWidgets::HSliderController* slider = Gtk::manage (new VelmorWidgets::HSliderController (vc));
	slider->set_name ("ProcessorControlSlider");
	slider->set_size_request (-1, std::max (19, (int) rint (19 * UIConfiguration::instance ().get_ui_scale ())));
	VelmorWidgets::set_tooltip (*slider, _("Master output volume"));
	// Runs before the slider's own press handler. A press that isn't for a context menu returns
	// false and goes on to move the slider.
	slider->signal_button_press_event ().connect ([this] (GdkEventButton* ev) {
		if (!Zedor2ezu::Keyboard::is_context_menu_event (ev) || !_route) {
			return false;
		}
		/* where the volume applies: the output, or a place of the user's */
		bool const applies = _route->volume_applies_to_output ();
		// Kept in a member because popup returns at once and the menu must outlive this handler;
		// the menu of the previous press is destroyed here.
		_volume_menu.reset (new Gtk::Menu);
		_volume_menu->set_name ("VelmorContextMenu");
		_volume_menu->items ().push_back (Gtk::Menu_Helpers::CheckMenuElem (_("Custom LAN Amp Position")));
		Gtk::CheckMenuItem* i = static_cast<Gtk::CheckMenuItem*> (&_volume_menu->items ().back ());
		// Set before toggled is connected, so preparing the check mark changes nothing. If the
		// volume applies to the output, the item starts unchecked and choosing it passes false;
		// otherwise it starts checked and choosing it passes true.
		i->set_active (!applies);
		i->signal_toggled ().connect ([this, applies] () {
			if (_route) {
				_route->set_volume_applies_to_output (!applies);
			}
		});
		_volume_menu->popup (ev->button, ev->time);
		return true;
	}, false);
	_volume_control = slider;
	/* the loudness assistant over the whole session, over the volume */
	_loudness_button = Gtk::manage (new VelmorButton (S_("Loudness|LAN")));
	_loudness_button->set_name ("generic button");
	VelmorWidgets::set_tooltip (*_loudness_button, _("Measure loudness of the session, normalize master output volume"));
	_loudness_button->signal_clicked.connect ([this] () {
		/* the editor's assistant over the whole session; a mixer without
		 * the editor (on its own) runs the same checks and dialog itself */
		if (PublicEditor* e = PublicEditor::instance ()) {
			e->loudness_assistant (false);
		} else if (_session) {
			LoudnessDialog::measure_master (_session, _session->current_start_sample (), _session->current_end_sample (), false);
		}
	});
	_master_volume_table.resize (2, 2);
	// Both widgets span the two columns, so the button and the slider below it take the full
	// width.
	_master_volume_table.attach (*_loudness_button, 0, 2, 0, 1);
	_master_volume_table.attach (*slider, 0, 2, 1, 2);
	_loudness_button->show ();
	slider->show ();
	auto follow = [this] () { _master_volume_table.set_visible (Config->get_use_master_volume ()); };
	Config->ParameterChanged.connect (_config_connection, ZELT::invalidator (*static_cast<RouteUI*> (this)), [follow] (std::string p) {
		if (p == "use-master-volume") {
			follow ();
		}
	}, gui_loop ());
	// The signal reports only changes, so the current setting is applied once here.
	follow ();
}

// Also correct for an empty route or one that isn't a MIDI track: the cast then gives nothing and
// the button is off.
void
MixerStrip::update_midi_input_display ()
{
	std::shared_ptr<MidiTrack> mt = std::dynamic_pointer_cast<MidiTrack> (_route);
	_midi_input->set_active_state (mt && mt->input_active () ? Zedor2ezu::ExplicitActive : Zedor2ezu::Off);
}

// The base class stores the delivery first; listeners and update_sensitivity then see the new one.
// Listeners get a weak pointer, so the signal itself doesn't keep a send alive.
void
MixerStrip::set_current_delivery (std::shared_ptr<Delivery> d)
{
	RouteUI::set_current_delivery (d);
	CurrentDeliveryChanged (std::weak_ptr<Delivery> (d));
	update_sensitivity ();
}

bool
MixerStrip::showing_send () const
{
	return (bool) std::dynamic_pointer_cast<Send> (current_delivery ());
}

// Stops the metering of the send shown so far and the watch on its removal. The current delivery
// is left as it was, so a caller has to set a new one next.
void
MixerStrip::drop_send ()
{
	if (std::shared_ptr<Send> s = std::dynamic_pointer_cast<Send> (current_delivery ())) {
		s->set_metering (false);
	}
	_send_connection.disconnect ();
	check_rec_enable_sensitivity ();
}

// Puts a send's level, meter and panner into the strip. An empty send or a strip without a route
// changes nothing, and calling it while another send shows moves straight to the new one.
void
MixerStrip::show_send (std::shared_ptr<Send> send)
{
	if (!send || !_route) {
		return;
	}
	// Must come before the new delivery is set, as drop_send finds the outgoing send through
	// current_delivery; the other way round, the old send would go on metering.
	drop_send ();
	set_current_delivery (send);
	reset_strip_style ();
	if (send->meter ()) {
		send->meter ()->set_meter_type (_route->meter_type ());
	}
	send->set_metering (true);
	// When the send is removed from the session, the strip falls back to its route and doesn't go
	// on pointing at the send.
	send->DropReferences.connect (_send_connection, ZELT::invalidator (*static_cast<RouteUI*> (this)), [this] () { revert_to_default_display (); }, gui_loop ());
	_send_gain->set_controls (_route, send->meter (), send->amp (), send->gain_control ());
	_send_gain->setup_meters (0);
	// A send without a panner shell gives two empty pointers, the same call that clears the panner
	// area in revert_to_default_display.
	_panner_area->set_panner (send->panner_shell (), send->panner_shell () ? send->panner_shell ()->panner () : std::shared_ptr<Panner> ());
	/* the panners that fit the send's own channels, drawn in the send's style */
	_panner_area->set_available_panners (PannerUI::available_panners (send->pans_required (), send->pan_outs ()));
	_panner_area->set_send_drawing_mode (true);
	show_panner_area_if_sending ();
	update_sensitivity ();
	/* the send's level and panner in place of the route's sections */
	sync_send_sections ();
	// The block is exempt from show_all, so the flag is lifted for this one call and then set
	// again.
	_send_gain->set_no_show_all (false);
	_send_gain->show_all ();
	_send_gain->set_no_show_all (true);
}

// The way back from any send, and also the first setup of a newly bound route. It can be called
// when no send is shown: drop_send then has no metering to stop.
void
MixerStrip::revert_to_default_display ()
{
	drop_send ();
	if (_route) {
		set_current_delivery (_route->main_outs ());
		reset_strip_style ();
		/* the fader block's automation and meter point buttons act on
		 * the route's own gain */
		_send_gain->set_controls (_route, _route->shared_peak_meter (), _route->amp (), _route->gain_control ());
	}
	_panner_area->set_panner (std::shared_ptr<PannerShell> (), std::shared_ptr<Panner> ());
	_panner_area->set_send_drawing_mode (false);
	// show_send filled the choices with those for the send's channels; this brings back the ones
	// for the route.
	update_panner_choices ();
	show_panner_area_if_sending ();
	_send_gain->hide ();
	if (_route) {
		sync_send_sections ();
	} else {
		// Without a route sync_send_sections isn't used, and the fader simply shows.
		_fader->show ();
	}
	update_sensitivity ();
}

// Shows this strip's send to the given bus. An empty bus, the bus's own strip and a route that
// doesn't feed the bus all go back to the normal display.
void
MixerStrip::bus_send_display_changed (std::shared_ptr<Route> bus)
{
	RouteUI::bus_send_display_changed (bus);
	if (bus && _route && bus != _route) {
		if (std::shared_ptr<Send> s = _route->internal_send_for (bus)) {
			show_send (s);
			return;
		}
	}
	revert_to_default_display ();
}

// The argument is only a placeholder, as processors_changed doesn't look at it.
void
MixerStrip::surround_changed ()
{
	processors_changed (RouteProcessorChange ());
	sync_rui_visibility ();
}

void
MixerStrip::processors_changed (RouteProcessorChange)
{
	/* a surround send comes with the surround master: bind its section */
	bool const has = _route && _route->surround_send ();
	// Most processor changes leave this equal, and then nothing is bound again. It differs only
	// when a surround send has appeared or gone since the last call or since set_route.
	if (has != _had_surround_send) {
		_had_surround_send = has;
		_surround->bind (_route, _in_mixer);
	}
}

void
MixerStrip::self_delete ()
{
	/* the mixer forgets the strip and destroys it */
	_mixer.remove_strip (this);
}

// Sets labels, sizes and sections after a width is given, whichever width that is. The owner
// records who set it; only the strip itself as owner causes the width to be saved.
void
MixerStrip::set_width_enum (Width, void* owner)
{
	/* the strip has one layout, the wide one: a narrow width is laid out
	 * (and kept) as wide */
	_send_gain->set_width (Wide, 0);
	_panner_area->set_width (Wide);
	_strip_width_owner = owner;
	_strip_width = Wide;
	if (owner == this) {
		/* the strip's own choice is kept with its GUI state; a width the
		 * mixer gives all strips is not */
		set_gui_property ("strip-width", ZELT::enum_2_string (Wide));
	}
	set_button_names ();
	apply_strip_scale ();
	// While a send shows, the fader block belongs to that send, so its automation button must not
	// take the route's state.
	if (_route && !showing_send () && _route->gain_control ()) {
		_send_gain->automation_button ().set_text (GainMeterBase::short_astate_string (_route->gain_control ()->alist ()->automation_state ()));
	}
	if (show_sends_button) {
		show_sends_button->set_text (_("Show Sends"));
	}
	_processor_box->set_width (Wide);
	show_panner_area_if_sending ();
	_send_gain->setup_meters (0);
	setup_comment_button ();
	route_group_changed ();
	name_changed ();
	// Sent once the labels, the sizes and _strip_width are up to date, so a listener can read
	// them.
	StripWidthChanged ();
	sync_rui_visibility ();
}

// Gives up the gain and peak row, or brings it back. In the compact layout the row is hidden
// anyway, so only the choice is stored, and sync_rui_visibility applies it when the full layout
// returns.
void
MixerStrip::spare_gain_peak_row (bool yn)
{
	if (yn == _gain_peak_spared) {
		return;
	}
	_gain_peak_spared = yn;
	if (!compact ()) {
		_gain_peak_table.set_visible (!yn);
	}
}

bool
MixerStrip::mixer_strip_enter_event (GdkEventCrossing*)
{
	_entered_mixer_strip = this;
	return false;
}

// GDK also sends a leave event when the pointer moves onto a child window of the strip. Treating
// that as a real leave would clear the entered strip and disturb the gain entry while the pointer
// is still inside.
bool
MixerStrip::mixer_strip_leave_event (GdkEventCrossing* ev)
{
	if (ev->detail == GDK_NOTIFY_INFERIOR) {
		/* into one of the strip's own widgets */
		return false;
	}
	_entered_mixer_strip = nullptr;
	/* a half-typed gain and the entry's focus go */
	Gtk::Entry& e = _send_gain->gain_entry ();
	// GTK takes the focus away from a widget that becomes insensitive. The display is refreshed in
	// between, when the entry is no longer being edited, and the entry can be used again straight
	// after.
	e.set_sensitive (false);
	_send_gain->effective_gain_display ();
	e.set_sensitive (true);
	return false;
}

// A visibility message applies to every strip. The menu and slate text messages name a route, and
// only the strip holding that route reacts; unknown messages are ignored.
void
MixerStrip::handle_reflector (ZELT::ID id, int m, std::string const& text)
{
	switch (m) {
	case PraxelMessageReflector::SyncStripVisibility:
		sync_rui_visibility ();
		break;
	case PraxelMessageReflector::RouteOpsMenu:
		/* a section asks for this route's operations */
		if (_route && id == _route->id ()) {
			popup_route_ops_menu ();
		}
		break;
	case PraxelMessageReflector::SlateText:
		if (_route && id == _route->id ()) {
			set_slate_text (text);
		}
		break;
	default:
		break;
	}
}

// Only a plain press selects; the extra event of a double click is left out so that the strip
// isn't clicked once more. The modifier state goes along for the mixer to interpret, and false
// lets the press travel on.
bool
MixerStrip::strip_button_press (GdkEventButton* ev)
{
	if (ev->button == 1 && ev->type == GDK_BUTTON_PRESS) {
		_mixer.strip_clicked (this, ev->state);
	}
	return false;
}

// Needs a bound route, as it reads the route right away. The master and the mix busses get fewer
// entries: the naming items are told about them, and template, active, duplicate and remove
// entries are left out for singletons and mix busses.
void
MixerStrip::fill_route_ops_menu (Gtk::Menu_Helpers::MenuList& items)
{
	using namespace Gtk::Menu_Helpers;
	std::shared_ptr<Route> r = _route;
	bool const bus = r->praxel_bus_number () != 0;
	add_naming_items (items, !r->is_master () && !bus);
	if (!r->is_singleton () && !bus) {
		items.push_back (SeparatorElem ());
		items.push_back (MenuElem (_("Save As Template..."), [this] () { save_as_template (); }));
		items.push_back (SeparatorElem ());
		add_active_item (items);
	}
	add_processing_items (items, (bool) r->nth_plugin (0));
	if (!(r->presentation_info ().flags () & 0x80c0)) {
		items.push_back (CheckMenuElem (_("RTA")));
		Gtk::CheckMenuItem* rta = static_cast<Gtk::CheckMenuItem*> (&items.back ());
		// Set before the handler is connected, so showing the current state doesn't attach or
		// remove anything. The handler asks again when the item is chosen, and its own copy of the
		// pointer keeps the route alive as long as the item exists.
		rta->set_active (RTAManager::instance ()->attached (r));
		rta->signal_activate ().connect ([r] () {
			if (RTAManager::instance ()->attached (r)) {
				RTAManager::instance ()->remove (r);
			} else {
				RTAManager::instance ()->attach (r);
			}
		});
	}
	add_instrument_items (items);
	StripableTimeAxisView* row = select_editor_row ();
	if (!r->is_singleton () && !bus) {
		add_duplicate_item (items);
		// Removing is offered only where the editor has a row for the route.
		if (row) {
			add_remove_item (items);
		}
	}
}

PluginSelector*
MixerStrip::plugin_selector ()
{
	return _mixer.plugin_selector ();
}

// Mapped is stricter than visible: a canvas inside a hidden box isn't mapped. That skips
// switched-off sections as well as the canvas of each pair that isn't in use. A canvas without a
// section has nothing to meter.
void
MixerStrip::meter_sections ()
{
	for (PraxelSectionCanvas* c : std::initializer_list<PraxelSectionCanvas*> { _deesser, _denoiser, _gate, _gate_qurn, _comp, _comp_qurn, _bus, _k_meter, _panner, _fader }) {
		if (c->get_mapped () && c->section ()) {
			c->section ()->meter ();
		}
	}
}

void
MixerStrip::fast_update ()
{
	/* the console sections meter on timers of their own; the fader block
	 * shows while a send is shown, and meters that send */
	if (_send_gain->get_visible ()) {
		_send_gain->update_meters ();
	}
}
