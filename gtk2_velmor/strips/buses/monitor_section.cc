/*
 * Builds the monitor bus's control column and ties it to the session's monitor route. Clicks and
 * keys run named GTK actions; their handlers read the action's own state and pass it to the
 * MonitorProcessor or to Config, and config changes come back through parameter_changed, which
 * moves the actions to match. The constructor registers the actions before making the widgets that
 * look them up, and ends with no route bound. set_session binds or clears the route, drop_route
 * undoes a binding, and populate_buttons and map_state then bring the channel rows and toggles in
 * line with the processor.
 */
#include "strips/buses/monitor_section.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <gtkmm/label.h>
#include <gtkmm/radioaction.h>
#include <gtkmm/window.h>

#include "zelt/transmitter.h"
#include "zelt/compose.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/control/automation_control.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/amp.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/monitor_processor.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"
#include "velmor/util/utils.h"

#include "zedor2ezu/actions.h"
#include "zedor2ezu/bindings.h"
#include "zedor2ezu/gtk_ui.h"

#include "widgets/containers.h"
#include "widgets/velmor_ctrl_base.h"
#include "widgets/velmor_display.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "event_loop/timers.h"
#include "config/ui_config.h"
#include "utils/utils.h"
#include "mixer/window/mixer_ui.h"
#include "mixer/sections/praxel_monitor_strip.h"
#include "plugins/processors/processor_box.h"

using namespace VELMOR;
using namespace VelmorWidgets;
namespace AM = ActionManager;

namespace {

/* n pixels grown with the GUI scale, never shrunk below n */
int
scaled (int n)
{
	// At a scale of 1.5, 36 becomes 54; at 0.8 the product rounds to 29 and the maximum keeps 36.
	return std::max (n, (int) rint (n * UIConfiguration::instance ().get_ui_scale ()));
}

// The format must take one unsigned number. The longest name used here, "monitor-invert-" with a
// ten-digit channel, needs 25 characters and the terminator, so it fits the 32-byte buffer;
// snprintf would cut a longer one short.
std::string
action_name (char const* format, uint32_t chn)
{
	char buf[32];
	snprintf (buf, sizeof (buf), format, chn);
	return buf;
}

// Changing the state runs the action's handler, just as a click would, so callers must expect the
// value to be written on to the processor or the config. An action that does not exist is skipped
// silently.
void
set_toggle (char const* group, std::string const& name, bool yn)
{
	if (Glib::RefPtr<Gtk::ToggleAction> t = AM::get_toggle_action (group, name, false)) {
		t->set_active (yn);
	}
}

// A missing action reads as off, so a handler that asks for one passes false on.
bool
toggle_state (char const* group, std::string const& name)
{
	Glib::RefPtr<Gtk::ToggleAction> t = AM::get_toggle_action (group, name, false);
	return t && t->get_active ();
}

} // namespace

// Holds the four buttons of one channel row. They have looks but no function until
// populate_buttons gives each its action. None takes the keyboard focus, so a click leaves it
// where enter_handler put it and the section's key bindings keep working.
MonitorSection::ChannelButtonSet::ChannelButtonSet ()
	: cut_button (VelmorButton::default_elements)
	, dim_button (VelmorButton::default_elements)
	, solo_button (VelmorButton::default_elements)
	, invert_button (VelmorButton::default_elements)
{
	cut_button.set_name ("mute button");
	dim_button.set_name ("monitor section dim");
	solo_button.set_name ("solo button");
	invert_button.set_name ("invert button");
	for (VelmorButton* b : { &cut_button, &dim_button, &solo_button, &invert_button }) {
		b->set_can_focus (false);
	}
}

// Leaves the section complete but unbound: controllables are empty and the mono, dim and mute
// actions are insensitive until set_session finds a monitor route. The knobs, displays, canvas,
// tear-off and processor box are held by plain pointers and freed in the destructor, while labels
// and packing boxes made with Gtk::manage go with their containers.
MonitorSection::MonitorSection ()
	: RouteUI (nullptr)
	, hpacker (false, 0)
	, vpacker (false, 0)
	, _tearoff (nullptr)
	, channel_area (false, 0)
	, channel_table_holder (false, 0)
	, processor_spacer (false, 0)
	, channel_table_header (1, 1, false)
	, channel_table (nullptr)
	, channel_table_viewport (*channel_table_scroller.get_hadjustment (), *channel_table_scroller.get_vadjustment ())
	, gain_control (nullptr)
	, dim_control (nullptr)
	, solo_boost_control (nullptr)
	, solo_cut_control (nullptr)
	, gain_display (nullptr)
	, dim_display (nullptr)
	, solo_boost_display (nullptr)
	, solo_cut_display (nullptr)
	, output_button (false)
	, solo_in_place_button (_("SiP"), VelmorButton::led_default_elements)
	, afl_button (_("AFL"), VelmorButton::led_default_elements)
	, pfl_button (_("PFL"), VelmorButton::led_default_elements)
	, cut_all_button (VelmorButton::default_elements)
	, dim_all_button (VelmorButton::default_elements)
	, mono_button (VelmorButton::default_elements)
	, rude_solo_button (VelmorButton::default_elements)
	, rude_iso_button (VelmorButton::default_elements)
	, rude_audition_button (VelmorButton::default_elements)
	, exclusive_solo_button (VelmorButton::led_default_elements)
	, solo_mute_override_button (VelmorButton::led_default_elements)
	, toggle_processorbox_button (VelmorButton::default_elements)
	, monitor_canvas (new PraxelMonitorStripCanvas)
	, inhibit_solo_model_update (false)
	, processor_box (nullptr)
	, construction_complete (false)
	, section_bindings (nullptr)
{
	/* the actions first: every button below works through one */
	section_bindings = Zedor2ezu::Bindings::get_bindings (X_("Monitor Section"));
	register_actions ();
	if (section_bindings) {
		Zedor2ezu::set_widget_bindings (*this, *section_bindings, X_("velmor-bindings"));
	}

	// Gives the caption row and the channel table one common width. They are separate widgets,
	// since the table may scroll while the captions stay put, and without the group the captions
	// would drift away from their columns.
	channel_size_group = Gtk::SizeGroup::create (Gtk::SIZE_GROUP_HORIZONTAL);

	processor_box = new ProcessorBox (nullptr, [this] () { return plugin_selector (); }, _processor_selection, nullptr, false);
	// The show_all on vpacker further down must not decide whether the box is visible; that
	// belongs to update_processor_box alone. The box is shown here so that the first call of
	// update_processor_box, with the toggle off, sees a difference, hides it and moves the spacer
	// into place.
	processor_box->set_no_show_all (true);
	processor_box->show ();

	/* the indicators */
	rude_solo_button.set_text (_("Soloing"));
	rude_solo_button.set_name ("rude solo");
	rude_solo_button.show ();
	rude_iso_button.set_text (_("Isolated"));
	rude_iso_button.set_name ("rude isolate");
	rude_iso_button.show ();
	rude_audition_button.set_text (_("Auditioning"));
	rude_audition_button.set_name ("rude audition");
	rude_audition_button.show ();
	_blink_connection = Timers::blink_connect (sigc::mem_fun (*this, &MonitorSection::do_blink));
	Zedor2ezu::UI::set_tip (rude_solo_button, _("When active, something is soloed.\nClick to de-solo everything"));
	Zedor2ezu::UI::set_tip (rude_iso_button, _("When active, something is solo-isolated.\nClick to de-isolate everything"));
	Zedor2ezu::UI::set_tip (rude_audition_button, _("When active, auditioning is active.\nClick to stop the audition"));
	// Connected ahead of the button's own press handling. The handler returns true, which ends the
	// event there, so a click does not flip the button itself; its lit state comes from the blink
	// timer.
	rude_iso_button.signal_button_press_event ().connect (sigc::mem_fun (*this, &MonitorSection::cancel_isolate), false);
	rude_audition_button.signal_button_press_event ().connect (sigc::mem_fun (*this, &MonitorSection::cancel_audition), false);

	/* the solo model */
	struct Model {
		VelmorButton* b;
		char const* action;
		char const* tip;
	} const models[] = {
		{ &solo_in_place_button, "solo-use-in-place", _("Solo controls affect solo-in-place") },
		{ &afl_button, "solo-use-afl", _("Solo controls toggle after-fader-listen") },
		{ &pfl_button, "solo-use-pfl", _("Solo controls toggle pre-fader-listen") },
	};
	// The three buttons share one radio group through their actions, so switching one on switches
	// the others off without any code here. A button whose action is not found stays visible but
	// does nothing.
	for (Model const& m : models) {
		m.b->set_name ("monitor section solo model");
		m.b->set_led_left (true);
		m.b->show ();
		Zedor2ezu::UI::set_tip (*m.b, m.tip);
		if (Glib::RefPtr<Gtk::Action> a = AM::get_action ("Solo", m.action, false)) {
			m.b->set_related_action (a);
		}
	}

	/* the options and the processors toggle */
	struct Option {
		VelmorButton* b;
		char const* text;
		char const* name;
		char const* tip;
		char const* group;
		char const* action;
	} const options[] = {
		{ &exclusive_solo_button, _("Excl. Solo"), "monitor section solo option", _("Exclusive solo means that only 1 solo is active at a time"), "Solo", "toggle-exclusive-solo" },
		{ &solo_mute_override_button, _("Solo \u00bb Mute"), "monitor section solo option", _("If enabled, solo will override mute\n(a soloed & muted track or bus will be audible)"), "Solo", "toggle-mute-overrides-solo" },
		{ &toggle_processorbox_button, _("Processors"), "monitor section processors toggle", _("Allow one to add monitor effect processors"), "Monitor", "toggle-monitor-processor-box" },
	};
	for (Option const& o : options) {
		o.b->set_text (o.text);
		o.b->set_name (o.name);
		Zedor2ezu::UI::set_tip (*o.b, o.tip);
		if (Glib::RefPtr<Gtk::Action> a = AM::get_action (o.group, o.action, false)) {
			o.b->set_related_action (a);
		}
	}
	// Kept because update_processor_box reads it on each call. It stays empty if the action is not
	// registered, which that method treats as off.
	proctoggle = AM::get_toggle_action ("Monitor", "toggle-monitor-processor-box", false);

	/* the knobs with their readouts and presets (gains in dB) */
	auto make_knob = [] (VelmorCtrlBase::Flags flags, int size, char const* tip) {
		// The caller stores the pointer in a member and the destructor deletes it, so the knob
		// must not be given to Gtk::manage as well.
		VelmorKnob* k = new VelmorKnob (VelmorKnob::default_elements, flags);
		k->set_name ("monitor section knob");
		k->set_size_request (scaled (size), scaled (size));
		if (tip) {
			Zedor2ezu::UI::set_tip (*k, tip);
		}
		return k;
	};
	auto make_display = [] (char const* tip, std::initializer_list<std::pair<char const*, float>> presets) {
		VelmorDisplay* d = new VelmorDisplay (VelmorButton::default_elements);
		d->set_name ("monitor section button");
		d->set_size_request (scaled (68), scaled (20));
		if (tip) {
			Zedor2ezu::UI::set_tip (*d, tip);
		}
		// Presets are written in dB but a controllable holds a gain factor: 0 dB is stored as 1, 6
		// dB as about 2 and -20 dB as 0.1.
		for (auto const& p : presets) {
			d->add_controllable_preset (p.first, dB_to_coefficient (p.second));
		}
		/* at least 68 wide, and wide enough for the longest value it shows
		 * in the font its style gives it (known once realized) */
		d->set_sizing_text ("-88.8 dB");
		// The fixed request must be cleared before measuring, or size_request would answer with
		// the 68 by 20 set earlier instead of the natural size. At scale 1 a natural width of 75
		// gives 75, and one of 60 gives 68. The lambda belongs to the display's own signal, so its
		// pointer does not outlive the display.
		d->signal_realize ().connect ([d] () {
			d->set_size_request (-1, -1);
			int const natural = d->size_request ().width;
			d->set_size_request (std::max (scaled (68), natural), scaled (20));
		});
		return d;
	};
	char const* boost_tip = _("Gain increase for soloed signals (0dB is normal)");
	solo_boost_control = make_knob (VelmorCtrlBase::NoFlags, 36, boost_tip);
	solo_boost_display = make_display (boost_tip, { { _("0 dB"), 0 }, { _("3 dB"), 3 }, { _("6 dB"), 6 }, { _("10 dB"), 10 } });
	Gtk::Label* boost_label = Gtk::manage (new Gtk::Label (_("Solo Boost")));
	char const* cut_tip = _("Gain reduction non-soloed signals\nA value above -inf dB causes \"solo-in-front\"");
	solo_cut_control = make_knob (VelmorCtrlBase::NoFlags, 36, cut_tip);
	/* "OFF" is -1200 dB, as good as silence */
	solo_cut_display = make_display (cut_tip, { { _("0 dB"), 0 }, { _("-6 dB"), -6 }, { _("-12 dB"), -12 }, { _("-20 dB"), -20 }, { _("OFF"), -1200 } });
	Gtk::Label* cut_label = Gtk::manage (new Gtk::Label (_("SiP Cut")));
	char const* dim_tip = _("Gain reduction to use when dimming monitor outputs");
	dim_control = make_knob (VelmorCtrlBase::Detent, 36, dim_tip);
	dim_display = make_display (dim_tip, { { _("0 dB"), 0 }, { _("-3 dB"), -3 }, { _("-6 dB"), -6 }, { _("-12 dB"), -12 }, { _("-20 dB"), -20 } });
	Gtk::Label* dim_label = Gtk::manage (new Gtk::Label (_("Dim")));

	cut_all_button.set_text (_("Mute"));
	cut_all_button.set_name ("mute button");
	cut_all_button.set_size_request (-1, scaled (30));
	dim_all_button.set_text (_("Dim"));
	dim_all_button.set_name ("monitor section dim");
	dim_all_button.set_size_request (-1, scaled (25));
	mono_button.set_text (_("Mono"));
	mono_button.set_name ("monitor section mono");
	mono_button.set_size_request (-1, scaled (25));
	struct Whole {
		VelmorButton* b;
		char const* action;
	} const wholes[] = { { &cut_all_button, "monitor-cut-all" }, { &dim_all_button, "monitor-dim-all" }, { &mono_button, "monitor-mono" } };
	for (Whole const& w : wholes) {
		if (Glib::RefPtr<Gtk::Action> a = AM::get_action ("Monitor Section", w.action, false)) {
			w.b->set_related_action (a);
		}
	}
	/* the output level: bound, but the monitor strip below shows it */
	gain_control = make_knob (VelmorCtrlBase::Detent, 60, nullptr);
	// Neither the gain knob nor this display is packed into a container, so nothing but the
	// destructor frees them.
	gain_display = make_display (nullptr, { { _("0 dB"), 0 }, { _("-3 dB"), -3 }, { _("-6 dB"), -6 }, { _("-12 dB"), -12 }, { _("-20 dB"), -20 }, { _("-30 dB"), -30 } });

	channel_table_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	channel_table_scroller.set_size_request (-1, scaled (150));
	channel_table_scroller.set_shadow_type (Gtk::SHADOW_NONE);
	channel_table_scroller.show ();
	channel_table_scroller.add (channel_table_viewport);

	channel_size_group->add_widget (channel_table_header);
	channel_table_header.resize (1, 5);
	{
		char const* captions[] = { "  ", _("Mute"), _("Dim"), _("Solo"), _("Inv") };
		for (int i = 0; i < 5; ++i) {
			Gtk::Label* l = Gtk::manage (new Gtk::Label (captions[i]));
			l->set_name ("MonitorSectionLabel");
			channel_table_header.attach (*l, i, i + 1, 0, 1, Gtk::EXPAND | Gtk::FILL, Gtk::EXPAND | Gtk::FILL);
		}
	}
	channel_table_header.show ();

	/* the layout, top to bottom */
	Gtk::HBox* rude_box = Gtk::manage (new Gtk::HBox (true, scaled (4)));
	rude_box->pack_start (rude_solo_button, true, true);
	rude_box->pack_start (rude_iso_button, true, true);
	vpacker.pack_start (*rude_box, false, false, scaled (3));
	vpacker.pack_start (rude_audition_button, false, false, 0);

	// The left column holds the solo models, the middle one an empty box as a gap, and the right
	// one the three option buttons, each in its own box and pushed to the right edge.
	Gtk::Table* solo_table = Gtk::manage (new Gtk::Table (3, 3));
	Gtk::AttachOptions const grow = Gtk::EXPAND | Gtk::FILL;
	solo_table->attach (solo_in_place_button, 0, 1, 0, 1, grow, Gtk::SHRINK, 0, 2);
	solo_table->attach (pfl_button, 0, 1, 1, 2, grow, Gtk::SHRINK, 0, 2);
	solo_table->attach (afl_button, 0, 1, 2, 3, grow, Gtk::SHRINK, 0, 2);
	solo_table->attach (*Gtk::manage (new Gtk::HBox), 1, 2, 0, 3, grow, Gtk::SHRINK, 2, 2);
	int row = 0;
	for (VelmorButton* b : { &exclusive_solo_button, &solo_mute_override_button, &toggle_processorbox_button }) {
		Gtk::HBox* h = Gtk::manage (new Gtk::HBox);
		h->pack_end (*b, false, false);
		solo_table->attach (*h, 2, 3, row, row + 1, grow, Gtk::SHRINK, 0, 2);
		++row;
	}
	vpacker.pack_start (*solo_table, false, false, scaled (8));
	vpacker.pack_start (*processor_box, true, true, scaled (8));

	// From here on the blocks are packed from the bottom up, so the code runs opposite to the
	// screen: the output column is lowest, the channel rows sit above it, and the knob table,
	// packed last, is the highest of them.
	Gtk::VBox* output_column = Gtk::manage (new Gtk::VBox (false, scaled (2)));
	output_column->pack_start (*monitor_canvas, false, false, 1);
	output_column->pack_start (output_button, false, false, 0);
	vpacker.pack_end (*output_column, false, false, 2);
	// This is only a starting place. update_processor_box takes the spacer out again and packs it
	// from the top, right below the processor box, whenever the box is shown or hidden.
	vpacker.pack_end (processor_spacer, false, false, scaled (10));

	Gtk::VBox* channel_column = Gtk::manage (new Gtk::VBox);
	channel_column->pack_start (channel_table_header, false, false, 0);
	channel_column->pack_start (channel_area, false, false, scaled (8));
	Gtk::HBox* mono_row = Gtk::manage (new Gtk::HBox (true, scaled (4)));
	mono_row->pack_start (mono_button, true, true);
	mono_row->pack_end (dim_all_button, true, true);
	channel_column->pack_start (*mono_row, false, false, scaled (2));
	vpacker.pack_end (*channel_column, false, false, scaled (8));

	// Four columns let Dim sit centred under the other two knobs: Solo Boost spans columns 0 to 2,
	// SiP Cut 2 to 4, and Dim 1 to 3, three rows further down.
	Gtk::Table* knob_table = Gtk::manage (new Gtk::Table (6, 4));
	auto put = [knob_table, grow] (Gtk::Widget& w, int l, int r, int t, int b, bool fill) {
		knob_table->attach (w, l, r, t, b, fill ? grow : Gtk::EXPAND, Gtk::SHRINK, 1, 2);
	};
	put (*boost_label, 0, 2, 0, 1, true);
	put (*solo_boost_control, 0, 2, 1, 2, true);
	put (*solo_boost_display, 0, 2, 2, 3, false);
	put (*cut_label, 2, 4, 0, 1, true);
	put (*solo_cut_control, 2, 4, 1, 2, true);
	put (*solo_cut_display, 2, 4, 2, 3, false);
	put (*dim_label, 1, 3, 3, 4, true);
	put (*dim_control, 1, 3, 4, 5, true);
	put (*dim_display, 1, 3, 5, 6, false);
	vpacker.pack_end (*knob_table, false, false, scaled (8));

	/* the column sits in the tear-off, which can float it in its own window */
	tearoff_contents.pack_start (vpacker, true, true, 0);
	_tearoff = new TearOff (tearoff_contents, false);
	if (!UIConfiguration::instance ().get_floating_monitor_section ()) {
		_tearoff->tearoff_window ().set_type_hint (Gdk::WINDOW_TYPE_HINT_NORMAL);
	}
	_tearoff->tearoff_window ().set_title (X_("Monitor"));
	// Once torn off, the column lives in another window, whose key presses would not pass through
	// the main window. Relaying them ahead of that window's own handling keeps shortcuts working
	// there.
	_tearoff->tearoff_window ().signal_key_press_event ().connect (
	    [this] (GdkEventKey* ev) { return VELMOR_UI_UTILS::relay_key_press (ev, &_tearoff->tearoff_window ()); }, false);
	hpacker.pack_start (*_tearoff, true, true, 0);
	hpacker.set_border_width (0);
	add (hpacker);
	vpacker.show_all ();

	map_state ();

	// The two handlers move the keyboard focus as the pointer comes and goes. They rely on both
	// settings that follow: without can_focus, grab_focus has no effect, and without the event
	// masks GDK need not report the crossings.
	signal_enter_notify_event ().connect (sigc::mem_fun (*this, &MonitorSection::enter_handler), true);
	signal_leave_notify_event ().connect (sigc::mem_fun (*this, &MonitorSection::leave_handler), true);
	set_can_focus (true);
	add_events (Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);

	// No processor is bound yet, so the toggles this switches off have nothing to write to. It
	// also makes the three whole-monitor actions insensitive until assign_controllables runs.
	unassign_controllables ();
	update_processor_box ();
	construction_complete = true;

	if (Config) {
		// The handler is called through the GUI loop because it moves actions and widgets,
		// wherever the config change was made.
		Config->ParameterChanged.connect (_config_connection, ZELT::invalidator (*this), [this] (std::string const& k) { parameter_changed (k); }, gui_loop ());
	}
}

// Stops the blink timer and the route's signals and deletes what the section holds by plain
// pointer. The pointers held as members are set to null after their delete.
MonitorSection::~MonitorSection ()
{
	_blink_connection.disconnect ();
	for (ChannelButtonSet* s : channel_buttons) {
		delete s;
	}
	channel_buttons.clear ();
	route_connections.drop_connections ();
	delete processor_box;
	processor_box = nullptr;
	for (Gtk::Widget** w : { (Gtk::Widget**) &gain_control, (Gtk::Widget**) &gain_display, (Gtk::Widget**) &dim_control, (Gtk::Widget**) &dim_display,
	                         (Gtk::Widget**) &solo_boost_control, (Gtk::Widget**) &solo_boost_display, (Gtk::Widget**) &solo_cut_control, (Gtk::Widget**) &solo_cut_display }) {
		delete *w;
		*w = nullptr;
	}
	delete _tearoff;
	_tearoff = nullptr;
	delete channel_table;
	channel_table = nullptr;
	delete monitor_canvas;
	monitor_canvas = nullptr;
}

/* ------------------------------------------------------------- actions */

void
MonitorSection::register_actions ()
{
	// The group handles are kept as members because set_session turns whole groups sensitive or
	// insensitive as routes come and go.
	monitor_group = AM::create_action_group (section_bindings, X_("Monitor"));
	AM::register_toggle_action (monitor_group, "UseMonitorSection", _("Use Monitor Section"), sigc::mem_fun (*this, &MonitorSection::toggle_use_monitor_section));
	/* the program's global actions make this group; a mixer without them
	 * (a test, a tool) makes its own */
	Glib::RefPtr<Gtk::ActionGroup> ms = AM::get_action_group (X_("Monitor Section"));
	if (!ms) {
		ms = AM::create_action_group (section_bindings, X_("Monitor Section"));
	}
	{
		AM::register_toggle_action (ms, "monitor-mono", _("Mono"), sigc::mem_fun (*this, &MonitorSection::mono));
		AM::register_toggle_action (ms, "monitor-cut-all", _("Mute"), sigc::mem_fun (*this, &MonitorSection::cut_all));
		AM::register_toggle_action (ms, "monitor-dim-all", _("Dim"), sigc::mem_fun (*this, &MonitorSection::dim_all));
	}
	AM::register_toggle_action (monitor_group, "toggle-monitor-processor-box", _("Toggle Monitor Section Processor Box"), sigc::mem_fun (*this, &MonitorSection::update_processor_box));
	/* sixteen channels ahead; more when a monitor bus has them */
	for (uint32_t chn = 0; chn < 16; ++chn) {
		register_channel_actions (chn);
	}
	solo_group = AM::create_action_group (section_bindings, X_("Solo"));
	// Passing the same group object to all three calls is what makes the actions exclude each
	// other; a separate group for each would allow several solo models at once.
	Gtk::RadioAction::Group solo_model;
	AM::register_radio_action (solo_group, solo_model, "solo-use-in-place", _("In-place solo"), sigc::mem_fun (*this, &MonitorSection::solo_use_in_place));
	AM::register_radio_action (solo_group, solo_model, "solo-use-afl", _("After Fade Listen (AFL) solo"), sigc::mem_fun (*this, &MonitorSection::solo_use_afl));
	AM::register_radio_action (solo_group, solo_model, "solo-use-pfl", _("Pre Fade Listen (PFL) solo"), sigc::mem_fun (*this, &MonitorSection::solo_use_pfl));
	AM::register_toggle_action (solo_group, "toggle-exclusive-solo", _("Toggle exclusive solo mode"), sigc::mem_fun (*this, &MonitorSection::toggle_exclusive_solo));
	AM::register_toggle_action (solo_group, "toggle-mute-overrides-solo", _("Toggle mute overrides solo mode"), sigc::mem_fun (*this, &MonitorSection::toggle_mute_overrides_solo));
}

// Registers the cut, dim, solo and invert toggles of one channel. Names must come out exactly as
// action_name builds them, since handlers, map_state and populate_buttons look them up that way:
// channel 2 gives "monitor-cut-2" with the label "Cut monitor channel 3".
void
MonitorSection::register_channel_actions (uint32_t chn)
{
	struct A {
		char const* name;
		char const* label;
		void (MonitorSection::*fn) (uint32_t);
	} const acts[] = {
		{ "monitor-cut-%1", _("Cut monitor channel %1"), &MonitorSection::cut_channel },
		{ "monitor-dim-%1", _("Dim monitor channel %1"), &MonitorSection::dim_channel },
		{ "monitor-solo-%1", _("Solo monitor channel %1"), &MonitorSection::solo_channel },
		{ "monitor-invert-%1", _("Invert monitor channel %1"), &MonitorSection::invert_channel },
	};
	for (A const& a : acts) {
		// Copied out of the table because the lambda outlives this function, while the array does
		// not.
		void (MonitorSection::*fn) (uint32_t) = a.fn;
		/* names count from 0 (key bindings use them); labels count from 1,
		 * like the rows of the channel table they appear beside */
		AM::register_toggle_action (monitor_group, ZELT::string_compose (a.name, chn), ZELT::string_compose (a.label, chn + 1), [this, fn, chn] () { (this->*fn) (chn); });
	}
}

void
MonitorSection::toggle_use_monitor_section ()
{
	if (!_session || !Config) {
		return;
	}
	bool const yn = toggle_state ("Monitor", "UseMonitorSection");
	// set_session switches this action to match the route it found, which runs this handler again.
	// Comparing with the stored setting ends that round when the two already agree.
	if (yn == Config->get_use_monitor_bus ()) {
		return;
	}
	Config->set_use_monitor_bus (yn);
	if (yn) {
		set_toggle ("Mixer", "ToggleMonitorSection", true);
	}
}

// Like cut_all and dim_all below, takes the new value from the action instead of an argument, so a
// click, a key and set_toggle all take the same path. Without a processor it does nothing, which
// unassign_controllables depends on when it switches the toggles off.
void
MonitorSection::mono ()
{
	if (monitor_processor) {
		monitor_processor->set_mono (toggle_state ("Monitor Section", "monitor-mono"));
	}
}

void
MonitorSection::cut_all ()
{
	if (monitor_processor) {
		monitor_processor->set_cut_all (toggle_state ("Monitor Section", "monitor-cut-all"));
	}
}

void
MonitorSection::dim_all ()
{
	if (monitor_processor) {
		monitor_processor->set_dim_all (toggle_state ("Monitor Section", "monitor-dim-all"));
	}
}

// Shared by the four channel handlers: builds the action's name from the format and channel, reads
// its state and hands it to the given MonitorProcessor setter. The channel counts from 0, in the
// name as well as in the setter.
void
MonitorSection::channel_handler (char const* format, uint32_t chn, void (MonitorProcessor::*set) (uint32_t, bool))
{
	if (monitor_processor) {
		((*monitor_processor).*set) (chn, toggle_state ("Monitor", action_name (format, chn)));
	}
}

void
MonitorSection::cut_channel (uint32_t chn)
{
	channel_handler ("monitor-cut-%u", chn, &MonitorProcessor::set_cut);
}

void
MonitorSection::dim_channel (uint32_t chn)
{
	channel_handler ("monitor-dim-%u", chn, &MonitorProcessor::set_dim);
}

void
MonitorSection::solo_channel (uint32_t chn)
{
	channel_handler ("monitor-solo-%u", chn, &MonitorProcessor::set_solo);
}

void
MonitorSection::invert_channel (uint32_t chn)
{
	channel_handler ("monitor-invert-%u", chn, &MonitorProcessor::set_polarity);
}

void
MonitorSection::solo_use_in_place ()
{
	// A radio action's handler runs when it is switched off as well as on, so the state has to be
	// read to tell which way this went.
	Glib::RefPtr<Gtk::RadioAction> r = AM::get_radio_action ("Solo", "solo-use-in-place", false);
	if (!r || !Config) {
		return;
	}
	bool const in_place = r->get_active ();
	if (!in_place) {
		/* one of the listen choices becomes active next and says which */
		inhibit_solo_model_update = true;
	}
	// The flag covers only notifications that arrive during this call. Suppose the stored position
	// is after-fader and the user picks PFL: leaving in-place sets the listen flag first, and an
	// update_solo_model at that moment would select AFL over the user's choice.
	Config->set_solo_control_is_listen_control (!in_place);
	inhibit_solo_model_update = false;
}

void
MonitorSection::solo_use_afl ()
{
	Glib::RefPtr<Gtk::RadioAction> r = AM::get_radio_action ("Solo", "solo-use-afl", false);
	// The handler also runs when AFL is being left; the test for active keeps that from
	// overwriting the choice just made. solo_use_pfl works the same way.
	if (r && r->get_active () && Config) {
		Config->set_solo_control_is_listen_control (true);
		Config->set_listen_position (AfterFaderListen);
	}
}

void
MonitorSection::solo_use_pfl ()
{
	Glib::RefPtr<Gtk::RadioAction> r = AM::get_radio_action ("Solo", "solo-use-pfl", false);
	if (r && r->get_active () && Config) {
		Config->set_solo_control_is_listen_control (true);
		Config->set_listen_position (PreFaderListen);
	}
}

// Maps two config values to one of three radio actions. With listening off the position is ignored
// and in-place is chosen; with it on, after-fader selects AFL and any other position PFL. It does
// nothing while solo_use_in_place holds the inhibit flag.
void
MonitorSection::update_solo_model ()
{
	if (inhibit_solo_model_update || !Config) {
		return;
	}
	char const* name = "solo-use-in-place";
	if (Config->get_solo_control_is_listen_control ()) {
		name = Config->get_listen_position () == AfterFaderListen ? "solo-use-afl" : "solo-use-pfl";
	}
	if (Glib::RefPtr<Gtk::RadioAction> r = AM::get_radio_action ("Solo", name, false)) {
		if (r->get_active ()) {
			r->set_active (false);
		}
		r->set_active (true);
	}
}

void
MonitorSection::toggle_exclusive_solo ()
{
	// The option is written to the config only while a monitor processor is bound. The same holds
	// for the mute override below.
	if (monitor_processor && Config) {
		Config->set_exclusive_solo (toggle_state ("Solo", "toggle-exclusive-solo"));
	}
}

void
MonitorSection::toggle_mute_overrides_solo ()
{
	if (monitor_processor && Config) {
		Config->set_solo_mute_override (toggle_state ("Solo", "toggle-mute-overrides-solo"));
	}
}

// The cancel-solo action belongs to the "Main" group, which this class does not create, so this
// must be called once that group exists. Before that, or if the action is missing, clicking the
// solo indicator has no action to run.
void
MonitorSection::use_others_actions ()
{
	if (Glib::RefPtr<Gtk::Action> a = AM::get_action ("Main", "cancel-solo", false)) {
		rude_solo_button.set_related_action (a);
	}
}

// Carries config changes made elsewhere back to the actions. A click on a toggle writes the
// config, the change returns here and finds the toggle already equal, so the round ends. Keys
// other than these four are ignored.
void
MonitorSection::parameter_changed (std::string key)
{
	if (key == "solo-control-is-listen-control" || key == "listen-position") {
		update_solo_model ();
	} else if (key == "solo-mute-override") {
		Glib::RefPtr<Gtk::ToggleAction> t = AM::get_toggle_action ("Solo", "toggle-mute-overrides-solo", false);
		if (t && Config && t->get_active () != Config->get_solo_mute_override ()) {
			t->set_active (Config->get_solo_mute_override ());
		}
	} else if (key == "exclusive-solo") {
		Glib::RefPtr<Gtk::ToggleAction> t = AM::get_toggle_action ("Solo", "toggle-exclusive-solo", false);
		if (t && Config && t->get_active () != Config->get_exclusive_solo ()) {
			t->set_active (Config->get_exclusive_solo ());
		}
	}
}

/* ------------------------------------------------------------- binding */

void
MonitorSection::set_session (Session* s)
{
	/* only the session: RouteUI's own session connections serve the mute and
	 * solo buttons of a strip, which this section does not have */
	if (s) {
		VELMOR::SessionHandlePtr::set_session (s);
	} else {
		RouteUI::set_session (s);
	}
	Glib::RefPtr<Gtk::ActionGroup> global = AM::get_action_group (X_("Monitor Section"));
	if (!s) {
		if (_route) {
			drop_route ();
			unassign_controllables ();
		}
		// Without a session every action here would work on nothing, so all three groups go
		// insensitive. A group that was not found is an empty reference and is skipped.
		for (Glib::RefPtr<Gtk::ActionGroup> g : { monitor_group, solo_group, global }) {
			if (g) {
				AM::set_sensitive (g, false);
			}
		}
		return;
	}
	processor_box->set_session (s);
	if (Config) {
		set_toggle ("Solo", "toggle-exclusive-solo", Config->get_exclusive_solo ());
		set_toggle ("Solo", "toggle-mute-overrides-solo", Config->get_solo_mute_override ());
	}
	/* the monitor route is this section's route; the rest of RouteUI's
	 * binding (mute and solo buttons of a strip) has nothing to show here */
	_route = s->monitor_out ();
	if (_route) {
		// Must be set before assign_controllables, which returns at once without a processor, and
		// before populate_buttons and map_state at the end, which ask it for the channel count and
		// states.
		monitor_processor = _route->monitor_processor ();
		assign_controllables ();
		processor_box->set_route (_route);
		// All three connections go into route_connections, so drop_route can cut them together
		// when the route goes away.
		_route->processors_changed.connect (route_connections, ZELT::invalidator (*this), [this] (RouteProcessorChange c) { processors_changed (c); }, gui_loop ());
		// This signal belongs to the IO class, not to one IO, so a port change on another route
		// also lands here. That costs only a rebuild, because populate_buttons asks the monitor
		// processor for its own channel count.
		IO::PortCountChangedStatic.connect (route_connections, ZELT::invalidator (*this), [this] (ChanCount) { populate_buttons (); }, gui_loop ());
		// The section holds shared pointers to the route and its processor. They have to be
		// released when the route asks for it, or the section would keep both alive.
		_route->DropReferences.connect (route_connections, ZELT::invalidator (*this), [this] () { drop_route (); }, gui_loop ());
		if (construction_complete) {
			update_processor_box ();
		}
		Glib::RefPtr<Gtk::ToggleAction> use = AM::get_toggle_action ("Monitor", "UseMonitorSection", false);
		if (use && !use->get_active ()) {
			use->set_active (true);
		}
		for (Glib::RefPtr<Gtk::ActionGroup> g : { global, monitor_group, solo_group }) {
			if (g) {
				AM::set_sensitive (g, true);
			}
		}
		monitor_canvas->bind (_route, true);
		output_button.set_route (_route, this);
		output_button.set_sensitive (true);
	} else {
		route_connections.drop_connections ();
		monitor_processor.reset ();
		_route.reset ();
		Glib::RefPtr<Gtk::ToggleAction> use = AM::get_toggle_action ("Monitor", "UseMonitorSection", false);
		if (use && use->get_active ()) {
			// Runs toggle_use_monitor_section, which also turns the config setting off if it still
			// asks for a monitor bus.
			use->set_active (false);
		}
		if (global) {
			AM::set_sensitive (global, false);
		}
		AM::set_sensitive (monitor_group, false);
		// The solo model is a config setting that applies without a monitor bus, so its actions
		// stay usable.
		AM::set_sensitive (solo_group, true);
		if (use) {
			// This action is part of monitor_group, just made insensitive, so it is enabled again
			// by itself: it is the switch that asks for a monitor bus.
			use->set_sensitive (true);
		}
		output_button.set_route (std::shared_ptr<Route> (), nullptr);
		output_button.set_sensitive (false);
	}
	// populate_buttons comes first because it registers the actions of channels beyond the
	// sixteenth. map_state would silently skip those if they did not exist yet.
	populate_buttons ();
	map_state ();
}

// Connects each knob and readout pair to one shared control, so moving either shows on both. The
// controls have three owners: solo cut belongs to the session, the output gain to the route and
// the rest to the monitor processor. It needs all three and otherwise changes nothing.
void
MonitorSection::assign_controllables ()
{
	if (!_session || !_route || !monitor_processor) {
		return;
	}
	solo_cut_control->set_controllable (_session->solo_cut_control ());
	solo_cut_display->set_controllable (_session->solo_cut_control ());
	gain_control->set_controllable (_route->gain_control ());
	gain_display->set_controllable (_route->gain_control ());
	cut_all_button.set_controllable (monitor_processor->cut_all_control ());
	cut_all_button.watch ();
	dim_all_button.set_controllable (monitor_processor->dim_all_control ());
	dim_all_button.watch ();
	mono_button.set_controllable (monitor_processor->mono_control ());
	mono_button.watch ();
	dim_control->set_controllable (monitor_processor->dim_level_control ());
	dim_display->set_controllable (monitor_processor->dim_level_control ());
	solo_boost_control->set_controllable (monitor_processor->solo_boost_control ());
	solo_boost_display->set_controllable (monitor_processor->solo_boost_control ());
	// Undoes the insensitive state left by unassign_controllables; the toggles' values are set
	// later by map_state.
	for (char const* n : { "monitor-dim-all", "monitor-mono", "monitor-cut-all" }) {
		if (Glib::RefPtr<Gtk::Action> a = AM::get_action ("Monitor Section", n, false)) {
			a->set_sensitive (true);
		}
	}
}

// Lets go of all controls and switches the mono, dim and mute toggles off. Switching them off runs
// their handlers, so the processor pointer must be empty by then, or the handlers would write
// "off" into a processor that is only being unbound.
void
MonitorSection::unassign_controllables ()
{
	std::shared_ptr<ZELT::Controllable> none;
	solo_cut_control->set_controllable (none);
	solo_cut_display->set_controllable (none);
	gain_control->set_controllable (none);
	gain_display->set_controllable (none);
	cut_all_button.set_controllable (none);
	dim_all_button.set_controllable (none);
	mono_button.set_controllable (none);
	dim_control->set_controllable (none);
	dim_display->set_controllable (none);
	solo_boost_control->set_controllable (none);
	solo_boost_display->set_controllable (none);
	for (char const* n : { "monitor-dim-all", "monitor-mono", "monitor-cut-all" }) {
		if (Glib::RefPtr<Gtk::ToggleAction> t = AM::get_toggle_action ("Monitor Section", n, false)) {
			t->set_active (false);
			t->set_sensitive (false);
		}
	}
}

// Unbinds the section from its route; also called when the route itself asks for its references to
// be dropped. The canvas and output button let go first, then the signals are cut and the pointers
// cleared, and unassign_controllables comes after the processor pointer is empty so its toggles
// write nothing back.
void
MonitorSection::drop_route ()
{
	monitor_canvas->bind (std::shared_ptr<Route> (), true);
	output_button.set_route (std::shared_ptr<Route> (), nullptr);
	output_button.set_sensitive (false);
	route_connections.drop_connections ();
	monitor_processor.reset ();
	_route.reset ();
	unassign_controllables ();
	rude_iso_button.set_active_state (Zedor2ezu::Off);
	rude_solo_button.set_active_state (Zedor2ezu::Off);
}

// Copies the processor's state into the actions. Each toggle that changes runs its handler, which
// writes the same value back, so the processor ends up as it was. Without a bound route it does
// nothing, as when the constructor calls it.
void
MonitorSection::map_state ()
{
	if (!_route || !monitor_processor) {
		return;
	}
	update_solo_model ();
	set_toggle ("Monitor Section", "monitor-cut-all", monitor_processor->cut_all ());
	set_toggle ("Monitor Section", "monitor-dim-all", monitor_processor->dim_all ());
	set_toggle ("Monitor Section", "monitor-mono", monitor_processor->mono ());
	uint32_t const n = monitor_processor->n_channels ();
	for (uint32_t i = 0; i < n; ++i) {
		set_toggle ("Monitor", action_name ("monitor-cut-%u", i), monitor_processor->cut (i));
		set_toggle ("Monitor", action_name ("monitor-dim-%u", i), monitor_processor->dimmed (i));
		set_toggle ("Monitor", action_name ("monitor-solo-%u", i), monitor_processor->soloed (i));
		set_toggle ("Monitor", action_name ("monitor-invert-%u", i), monitor_processor->inverted (i));
	}
}

// Rebuilds the channel rows from the processor's current channel count, on binding and after each
// port count change. The old table and button sets are thrown away, while the actions stay
// registered, so new buttons pick up the existing actions and their states.
void
MonitorSection::populate_buttons ()
{
	if (!monitor_processor) {
		return;
	}
	if (channel_table) {
		// The old table must leave the size group before it is deleted; the new one takes its
		// place there, which keeps the captions aligned.
		channel_size_group->remove_widget (*channel_table);
		delete channel_table;
	}
	channel_table = new Gtk::Table (1, 1, true);
	channel_table->set_col_spacings (6);
	channel_table->set_row_spacings (6);
	channel_size_group->add_widget (*channel_table);
	channel_table->show ();
	channel_table_holder.pack_start (*channel_table, true, true, 0);
	for (ChannelButtonSet* s : channel_buttons) {
		delete s;
	}
	channel_buttons.clear ();

	uint32_t const n = monitor_processor->n_channels ();
	// A table needs at least one row, so a bus with no channels gets one empty row.
	channel_table->resize (std::max<uint32_t> (1, n), 5);
	Gtk::AttachOptions const grow = Gtk::EXPAND | Gtk::FILL;
	int failures = 0;
	for (uint32_t i = 0; i < n; ++i) {
		// Two channels are captioned L and R; any other count is numbered from 1, so a mono bus
		// shows "1" and a six-channel bus "1" to "6".
		std::string caption = (n == 2) ? (i == 0 ? _("L") : _("R")) : ZELT::string_compose ("%1", i + 1);
		Gtk::Label* l = Gtk::manage (new Gtk::Label (caption));
		channel_table->attach (*l, 0, 1, i, i + 1, grow, grow);
		ChannelButtonSet* set = new ChannelButtonSet;
		channel_buttons.push_back (set);
		channel_table->attach (set->cut_button, 1, 2, i, i + 1, grow, grow);
		channel_table->attach (set->dim_button, 2, 3, i, i + 1, grow, grow);
		channel_table->attach (set->solo_button, 3, 4, i, i + 1, grow, grow);
		channel_table->attach (set->invert_button, 4, 5, i, i + 1, grow, grow);
		// The first lookup tolerates a missing action and registers the channel's whole set; the
		// later ones throw instead. On a 24-channel bus the first pass registers channels 16 to 23
		// here. A throw leaves the remaining buttons of that row without an action, and the loop
		// goes on with the next channel.
		try {
			Glib::RefPtr<Gtk::Action> a = AM::get_action ("Monitor", action_name ("monitor-cut-%u", i), false);
			if (!a) {
				register_channel_actions (i);
				a = AM::get_action ("Monitor", action_name ("monitor-cut-%u", i), true);
			}
			set->cut_button.set_related_action (a);
			set->dim_button.set_related_action (AM::get_action ("Monitor", action_name ("monitor-dim-%u", i), true));
			set->solo_button.set_related_action (AM::get_action ("Monitor", action_name ("monitor-solo-%u", i), true));
			set->invert_button.set_related_action (AM::get_action ("Monitor", action_name ("monitor-invert-%u", i), true));
		} catch (AM::MissingActionException const&) {
			++failures;
		}
	}
	if (failures) {
		ZELT::error << _("Some per channel monitor buttons will not work due to missing actions") << ZELT::endmsg;
	}
	channel_table->show_all ();

	/* few channels sit in place, many scroll */
	if (channel_table_scroller.get_parent ()) {
		channel_area.remove (channel_table_scroller);
	}
	if (channel_table_holder.get_parent () == &channel_area) {
		channel_area.remove (channel_table_holder);
	} else if (channel_table_holder.get_parent ()) {
		channel_table_viewport.remove ();
	}
	// Seven channels are the most shown in place; from eight on they scroll inside the height the
	// constructor set, 150 pixels at scale 1.
	if (n < 8) {
		channel_area.pack_start (channel_table_holder, true, true, 0);
		channel_table_scroller.hide ();
	} else {
		channel_table_viewport.add (channel_table_holder);
		channel_area.pack_start (channel_table_scroller, true, true, 0);
		channel_table_viewport.show ();
		channel_table_scroller.show ();
	}
	channel_table_holder.show ();
	channel_table->show ();
	channel_area.show ();
}

/* ---------------------------------------------------------- processors */

void
MonitorSection::help_count_processors (std::weak_ptr<Processor> wp, uint32_t* cnt) const
{
	std::shared_ptr<Processor> p = wp.lock ();
	if (p && p->display_to_user () && !std::dynamic_pointer_cast<Amp> (p)) {
		++(*cnt);
	}
}

uint32_t
MonitorSection::count_processors ()
{
	uint32_t n = 0;
	if (_route) {
		_route->foreach_processor ([this, &n] (std::weak_ptr<Processor> p) { help_count_processors (p, &n); });
	}
	return n;
}

// Shows or hides the processor box to match its toggle. Runs from the toggle's action, at the end
// of construction and when a route is bound.
void
MonitorSection::update_processor_box ()
{
	bool const active = proctoggle && proctoggle->get_active ();
	uint32_t const n = count_processors ();
	// Set before the early return, so the style follows the processor count even when visibility
	// does not change. The "present" style tells the user that processors are there although the
	// box is hidden.
	toggle_processorbox_button.set_name (!active && n > 0 ? "monitor section processors present" : "monitor section processors toggle");
	if (processor_box->get_visible () == active) {
		return;
	}
	if (processor_spacer.get_parent ()) {
		vpacker.remove (processor_spacer);
	}
	processor_box->set_visible (active);
	// Repacked to change its expand setting: with the box hidden the spacer takes up the free
	// height and keeps the lower controls at the bottom, and with the box shown the box itself
	// takes that height.
	vpacker.pack_start (processor_spacer, !active, false, scaled (10));
	processor_spacer.show ();
}

PluginSelector*
MonitorSection::plugin_selector ()
{
	return Mixer_UI::instance ()->plugin_selector ();
}

/* ---------------------------------------------------------- indicators */

void
MonitorSection::do_blink (bool onoff)
{
	// With blinking turned off in the preferences, the phase is held at on, so an active indicator
	// stays lit steadily instead of flashing.
	if (!UIConfiguration::instance ().get_blink_alert_indicators ()) {
		onoff = true;
	}
	solo_blink (onoff);
	if (_session) {
		rude_audition_button.set_active (onoff && _session->is_auditioning ());
	}
}

void
MonitorSection::solo_blink (bool onoff)
{
	if (!_session) {
		return;
	}
	// Any of the three states lights the solo indicator, which follows the blink phase given by
	// do_blink.
	if (_session->soloing () || _session->listening () || _session->solo_selection_active ()) {
		rude_solo_button.set_active (onoff);
		if (_session->soloing ()) {
			rude_iso_button.set_active (_session->solo_isolated () ? onoff : false);
		}
	} else {
		rude_solo_button.set_active (false);
		rude_iso_button.set_active (false);
	}
}

void
MonitorSection::audition_blink (bool onoff)
{
	if (_session) {
		rude_audition_button.set_active (onoff && _session->is_auditioning ());
	}
}

bool
MonitorSection::cancel_isolate (GdkEventButton*)
{
	if (_session) {
		// The controls are gathered first and set to 0 in one session call. NoGroup keeps route
		// groups from spreading the change, which is not needed because every route with such a
		// control is in the list already. Routes without one are skipped.
		std::shared_ptr<AutomationControlList> cl (new AutomationControlList);
		for (std::shared_ptr<Route> const& r : *_session->get_routes ()) {
			if (std::shared_ptr<AutomationControl> c = r->solo_isolate_control ()) {
				cl->push_back (c);
			}
		}
		_session->set_controls (cl, 0.0, ZELT::Controllable::NoGroup);
	}
	return true;
}

bool
MonitorSection::cancel_audition (GdkEventButton*)
{
	if (_session) {
		_session->cancel_audition ();
	}
	return true;
}

/* ---------------------------------------------------------- focus */

bool
MonitorSection::enter_handler (GdkEventCrossing*)
{
	// With the focus here, key presses reach the bindings attached to this widget while the
	// pointer is over it. Returning false lets other handlers see the event too.
	grab_focus ();
	return false;
}

bool
MonitorSection::leave_handler (GdkEventCrossing* ev)
{
	// GDK reports this detail when the pointer moves into a child window, such as a button of the
	// section. The pointer is still inside, so the focus has to stay.
	if (ev->detail == GDK_NOTIFY_INFERIOR) {
		return false;
	}
	Gtk::Widget* top = get_toplevel ();
	// Gives up the focus so keys go back to the main window's own shortcuts. A torn-off section is
	// alone in its window and keeps it. The is_toplevel test is needed because get_toplevel
	// returns the topmost widget even when that is not a window.
	if (top && top->is_toplevel () && top != &_tearoff->tearoff_window ()) {
		if (Gtk::Window* win = dynamic_cast<Gtk::Window*> (top)) {
			win->unset_focus ();
		}
	}
	return false;
}
