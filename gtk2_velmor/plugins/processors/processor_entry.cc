/*
 * Shows one processor as a row of a strip's processor list: a button with name and LED, routing
 * icons, an optional inline display and small controls for the processor's parameters. Processor
 * signals arrive through the GUI loop and refresh the button, tooltip or the box's routing feeds,
 * while clicks and menu items write to the processor and let most of the display follow from its
 * signals. Inline controls exist from construction but make their widgets only when first shown.
 * Changes of visibility made by the user go through the parent box, which stores them;
 * set_control_state brings them back without storing again. Parameters are held weakly, so code
 * touching one locks it first and gives up when it is gone.
 */
#include "plugins/processors/processor_entry.h"
#include <cstdlib>

#include <cmath>

#include "zelt/compose.h"
#include "zelt/strutils.h"
#include "zelt/xml.h"

#include "velmor/backend/audioengine.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/control/automation_list.h"
#include "velmor/backend/port.h"
#include "velmor/mixer/amp.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/meter.h"
#include "velmor/mixer/return.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/send.h"
#include "velmor/plugins/lua_proc.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/plugins/unknown_processor.h"
#include "velmor/session/session.h"
#include "velmor/util/utils.h"

#include "zedor2ezu/keyboard.h"
#include "zedor2ezu/menu_elems.h"
#include "zedor2ezu/utils.h"

#include "widgets/misc_widgets.h"

#include "event_loop/gui_loop.h"
#include "config/gui_object_state.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "text/control_value_format.h"
#include "plugins/windows/new_plugin_preset_dialog.h"
#include "velmor/plugins/plugin_manager.h"
#include "plugins/windows/plugin_display.h"
#include "plugins/processors/lua_plugin_display.h"
#include "plugins/processors/plugin_inline_display.h"
#include "plugins/processors/processor_box.h"

using namespace VELMOR;

namespace {

// Tells the fader from other amps by the parameter its gain control drives. An amp without a gain
// control does not count as the fader, nor does a null or different processor, since the cast then
// gives null.
bool
is_fader_amp (std::shared_ptr<Processor> const& p)
{
	std::shared_ptr<Amp> a = std::dynamic_pointer_cast<Amp> (p);
	return a && a->gain_control () && a->gain_control ()->parameter ().type () == GainAutomation;
}

} // namespace

// Works in a fixed order: button elements by kind of processor, then packing, signals, inline
// controls, and last the tooltip and style, which read what was set up before. The controls start
// hidden; their saved or default visibility comes only with set_control_state.
ProcessorEntry::ProcessorEntry (ProcessorBox* parent, std::shared_ptr<Processor> p, Width w)
	: _parent (parent)
	, _processor (p)
	, _button (VelmorWidgets::VelmorButton::led_default_elements)
	, _vbox (false, 0)
	, _input_icon (true)
	, _output_icon (false)
	, _input_routing_icon (true)
	, _output_routing_icon (false)
	, _width (w)
{
	_vbox.show ();
	// The LED reports its clicks apart from the rest of the button, so led_clicked can switch the
	// processor while other presses fall through to the parent for selecting, dragging and menus.
	_button.set_distinct_led_click (true);
	_button.set_led_left (true);
	_button.set_fallthrough_to_parent (true);
	_button.signal_led_clicked.connect (sigc::mem_fun (*this, &ProcessorEntry::led_clicked));
	_button.set_text (name (_width));

	std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (p);
	if (pi && pi->is_channelstrip ()) {
		// Only console sections of types 1 to 5 keep the LED elements the button was made with; a
		// section with any other type, 0 or 6 for example, gets the plain set.
		int const t = (int) pi->channel_strip_type ();
		if (t < 1 || t > 5) {
			_button.set_elements (VelmorWidgets::VelmorButton::default_elements);
		}
	}
	std::shared_ptr<Amp> amp = std::dynamic_pointer_cast<Amp> (p);
	// Meters and amps other than the fader get no LED, so such a row offers no way to switch them
	// by a click on it.
	if (std::dynamic_pointer_cast<PeakMeter> (p) || (amp && !is_fader_amp (p))) {
		_button.remove_elements (VelmorWidgets::VelmorButton::Indicator);
	}
	if (std::dynamic_pointer_cast<UnknownProcessor> (p)) {
		_button.remove_elements (VelmorWidgets::VelmorButton::Indicator);
		_unknown_processor = true;
	}
	// Without a processor the row stays bare: nothing is packed into it, no signal is connected
	// and no control is made. The other methods therefore test _processor or a cast of it before
	// use.
	if (!p) {
		return;
	}

	_vbox.pack_start (_input_routing_icon, false, false);
	_vbox.pack_start (_input_icon, false, false);
	_vbox.pack_start (_button, true, true);
	if (pi && pi->plugin () && pi->plugin ()->has_inline_display ()) {
		// The display's height limit follows the UI scale but never drops below 60: a scale of 1
		// gives 112, while 0.5 gives 56, which is raised to 60.
		uint32_t const max_h = std::max (60, (int) std::lround (112 * UIConfiguration::instance ().get_ui_scale ()));
		if (std::shared_ptr<LuaProc> lp = std::dynamic_pointer_cast<LuaProc> (pi->plugin ())) {
			_plugin_display = new LuaPluginDisplay (*this, lp, max_h);
		} else {
			_plugin_display = new PluginInlineDisplay (*this, pi->plugin (), max_h);
		}
		_vbox.pack_start (*_plugin_display, false, false);
		// Keeps a show_all on a surrounding container from revealing the display; only the
		// preference below, the saved state or the user's toggle shows it.
		_plugin_display->set_no_show_all (true);
		if (UIConfiguration::instance ().get_show_inline_display_by_default ()) {
			_plugin_display->show ();
		}
	}
	// Packed from the end, so controls added later with pack_start still land above both icons.
	// The routing icon goes in first and so sits lowest, with the output icon just over it.
	_vbox.pack_end (_output_routing_icon, false, false);
	_vbox.pack_end (_output_icon, false, false);
	_button.set_active (p->active ());
	// As with the display, a show_all must not bring these back. Only the output icon is visible
	// at first; the other three start hidden.
	for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*> { &_input_icon, &_output_icon, &_input_routing_icon, &_output_routing_icon }) {
		w->set_no_show_all (true);
	}
	_button.show ();
	_output_icon.show ();
	_input_icon.hide ();
	_input_routing_icon.hide ();
	_output_routing_icon.hide ();

	p->ActiveChanged.connect (_connections, ZELT::invalidator (*this), std::bind (&ProcessorEntry::processor_active_changed, this), gui_loop ());
	p->PropertyChanged.connect (_connections, ZELT::invalidator (*this), std::bind (&ProcessorEntry::processor_property_changed, this), gui_loop ());
	// A changed channel count alters what the neighbouring rows connect to as well, so the whole
	// box recomputes its feeds instead of this row alone.
	p->ConfigurationChanged.connect (_connections, ZELT::invalidator (*this), [this] (ChanCount, ChanCount) {
		if (_parent) {
			_parent->setup_routing_feeds ();
		}
	}, gui_loop ());

	/* inline controls, for every automatable parameter (not for the fader: the strip has it) */
	uint32_t const max_controls = UIConfiguration::instance ().get_max_inline_controls ();
	if (pi) {
		std::shared_ptr<Plugin> plugin = pi->plugin ();
		if (plugin) {
			for (Noktal::Parameter const& param : plugin->automatable ()) {
				std::shared_ptr<AutomationControl> c = pi->plugin_control (param.id ());
				// A parameter without a control or marked hidden is passed over before anything is
				// made for it, so it does not use up the limit on controls. The same holds for one
				// whose name is literally "hidden".
				if (!c || plugin->parameter_is_hidden (param.id ())) {
					continue;
				}
				std::string label = plugin->parameter_name (param.id ());
				if (label == "hidden") {
					continue;
				}
				Control* ctl = new Control (*this, c, label);
				_controls.push_back (ctl);
				_vbox.pack_start (ctl->box (), false, false);
				// A limit of 0 means no limit. With a limit of 3 the loop ends right after the
				// third control is added, so further parameters have no control in the row, nor an
				// entry in its controls menu.
				if (max_controls > 0 && _controls.size () >= max_controls) {
					break;
				}
			}
		}
	} else if (std::shared_ptr<Send> send = std::dynamic_pointer_cast<Send> (p)) {
		if (std::shared_ptr<AutomationControl> gc = send->gain_control ()) {
			Control* ctl = new Control (*this, gc, _("Level"));
			_controls.push_back (ctl);
			_vbox.pack_start (ctl->box (), false, false);
		}
	} else if (std::shared_ptr<Return> ret = std::dynamic_pointer_cast<Return> (p)) {
		/* what comes back, by the word the row is known by */
		if (std::shared_ptr<AutomationControl> gc = ret->gain_control ()) {
			Control* ctl = new Control (*this, gc, _("Return"));
			_controls.push_back (ctl);
			_vbox.pack_start (ctl->box (), false, false);
		}
	}

	setup_tooltip ();
	setup_visuals ();
}

ProcessorEntry::~ProcessorEntry ()
{
	// The display is taken out of the box before it is deleted, so the container never holds a
	// dead child. The row owns its display and controls and frees both here, while _vbox still
	// exists.
	if (_plugin_display) {
		_vbox.remove (*_plugin_display);
		delete _plugin_display;
	}
	for (Control* c : _controls) {
		delete c;
	}
}

/* what a side-chain send feeds, by the one pretty name its connections share
 * (empty when they have none or several) */
static std::string
sidechain_target_name (std::shared_ptr<Send> const& s)
{
	// Looks through the connections of all output ports. Two ports both leading to "Comp" give
	// "Comp"; one to "Comp" and one to "Gate" give an empty string, and name() then falls back to
	// the send's own name.
	AudioEngine* e = AudioEngine::instance ();
	if (!e || !s->output ()) {
		return std::string ();
	}
	std::string found;
	for (auto const& p : s->output ()->ports ()) {
		std::vector<std::string> cns;
		p->get_connections (cns);
		for (auto const& c : cns) {
			std::string const pn = e->get_pretty_name_by_name (c);
			// A connection without a pretty name is ignored and does not count as a second target.
			if (pn.empty ()) {
				continue;
			}
			if (found.empty ()) {
				found = pn;
			} else if (pn != found) {
				return std::string ();
			}
		}
	}
	return found;
}

namespace {

/* how a send pans, for its tooltip: nothing when it does not pan */
std::string
pan_suffix (std::shared_ptr<Send> const& s)
{
	if (!s->has_panner ()) {
		return std::string ();
	}
	return s->panner_linked_to_route () ? "\n(Send panner is linked)" : "\n(Send has independent panner)";
}

} // namespace

// Builds the label from a prefix and the name: "^" for an aux send panning on its own, ">" for
// other sends, "*" for a replicated plug-in. InternalSend is tested before Send because it is a
// Send too and would otherwise be caught by the second test. Widths other than Wide shorten the
// name to 5 characters, not counting the prefix.
std::string
ProcessorEntry::name (Width w) const
{
	if (!_processor) {
		return std::string ();
	}
	std::string const dn = _processor->display_name ();
	if (std::shared_ptr<InternalSend> aux = std::dynamic_pointer_cast<InternalSend> (_processor)) {
		/* "^": the send pans on its own, not as its route does */
		if (aux->has_panner () && !aux->panner_linked_to_route ()) {
			return w == Wide ? "^ " + dn : "^" + ZELT::short_version (dn, 5);
		}
		return w == Wide ? dn : ZELT::short_version (dn, 5);
	}
	if (std::shared_ptr<Send> s = std::dynamic_pointer_cast<Send> (_processor)) {
		std::string n = s->remove_on_disconnect () ? sidechain_target_name (s) : std::string ();
		if (!n.empty ()) {
			return w == Wide ? ">" + n : ">" + ZELT::short_version (n, 5);
		}
		n = s->name ();
		std::string::size_type const lb = n.find ('[');
		if (lb != std::string::npos) {
			/* "send 1 [out]": the part in brackets says where it goes */
			std::string::size_type const rb = n.find (']', lb);
			// In "send 1 [out]" the brackets are at 7 and 11, so 11 - 7 - 1 = 3 characters are
			// taken from position 8, giving "out". When the closing bracket is missing, everything
			// after the opening one is used.
			n = n.substr (lb + 1, rb == std::string::npos ? std::string::npos : rb - lb - 1);
		}
		return w == Wide ? ">" + n : ">" + ZELT::short_version (n, 5);
	}
	std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (_processor);
	if (pi && pi->get_count () > 1 && !pi->is_channelstrip ()) {
		return w == Wide ? "* " + dn : "*" + ZELT::short_version (dn, 5);
	}
	return w == Wide ? dn : ZELT::short_version (dn, 5);
}

// Built from the processor's id and not from its name or place, so the saved state still finds its
// row after a rename or a reorder.
std::string
ProcessorEntry::state_id () const
{
	return ZELT::string_compose ("processor %1", _processor ? _processor->id ().to_s () : std::string ());
}

// The style depends on where the row stands relative to the fader, so it is chosen anew with each
// new position.
void
ProcessorEntry::set_position (ProcessorPosition p, uint32_t index)
{
	_position = p;
	_position_num = index;
	setup_visuals ();
}

// Only the button's text depends on the width; the tooltip uses the wide name whatever the strip's
// width is.
void
ProcessorEntry::set_enum_width (Width w)
{
	_width = w;
	_button.set_text (name (_width));
}

// Visual states are bits in one value, so a single one is switched and the rest are kept. With
// bits 1 and 4 set, clearing 4 leaves 1; setting the state directly would lose the others.
void
ProcessorEntry::set_visual_state (Zedor2ezu::VisualState s, bool onoff)
{
	int v = (int) _button.visual_state ();
	if (onoff) {
		v |= (int) s;
	} else {
		v &= ~(int) s;
	}
	_button.set_visual_state (Zedor2ezu::VisualState (v));
}

// Picks the widget name that the theme styles, and the first match wins: stub, side-chain send,
// aux send with feedback, console section, then plain position. The first three look the same on
// either side of the fader and return before the small font is set.
void
ProcessorEntry::setup_visuals ()
{
	if (_unknown_processor) {
		_button.set_name ("processor stub");
		return;
	}
	std::shared_ptr<Send> send = std::dynamic_pointer_cast<Send> (_processor);
	if (send && send->remove_on_disconnect ()) {
		_button.set_name ("processor sidechain");
		return;
	}
	std::shared_ptr<InternalSend> aux = std::dynamic_pointer_cast<InternalSend> (_processor);
	if (aux && aux->allow_feedback ()) {
		_button.set_name ("processor auxfeedback");
		return;
	}
	/* the names of the processors proper are written small */
	_button.set_layout_font (UIConfiguration::instance ().get_small_font ());
	std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (_processor);
	if (_plugin_display) {
		/* its frame takes the active colour of the row's kind */
		_plugin_display->set_name (_position == PreFader ? "processor prefader" : (_position == Fader ? "processor fader" : "processor postfader"));
	}
	// Console sections have styles for before and after the fader only; at the fader position the
	// button keeps the name it already had.
	if (pi && pi->channel_strip_type () != Processor::NotChannelStrip) {
		if (_position == PreFader) {
			_button.set_name ("praxel processor prefader");
		} else if (_position == PostFader) {
			_button.set_name ("praxel processor postfader");
		}
		return;
	}
	switch (_position) {
	case PreFader:
		_button.set_name ("processor prefader");
		break;
	case Fader:
		_button.set_name ("processor fader");
		break;
	case PostFader:
		_button.set_name ("processor postfader");
		break;
	}
}

// The text is set as markup, so names are escaped before they go in; a bare "&" or "<" in a
// plug-in or bus name would make the markup invalid. The hints on double clicks describe gestures
// that the box handles, so the two have to be changed together.
void
ProcessorEntry::setup_tooltip ()
{
	std::string const n = Glib::Markup::escape_text (name (Wide));
	std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (_processor);
	std::string tip;
	if (pi) {
		std::string suffix;
		if (pi->plugin () && pi->plugin ()->has_inline_display ()) {
			suffix += ZELT::string_compose (_("\n%1+double-click to toggle inline-display"), Zedor2ezu::Keyboard::tertiary_modifier_name ());
		}
		if (pi->get_count () > 1) {
			suffix += ZELT::string_compose (_("\nThis plugin has been replicated %1 times."), pi->get_count ());
		}
		if (pi->is_channelstrip ()) {
			tip = ZELT::string_compose (_("<b>Channelstrip %1</b>%2"), n, suffix);
		} else if (ProcessorBox::plugin_has_own_editor (pi)) {
			tip = ZELT::string_compose (_("<b>%1</b>\nDouble-click to show GUI.\n%2+double-click to show generic GUI.%3"), n,
			                            Zedor2ezu::Keyboard::secondary_modifier_name (), suffix);
		} else {
			tip = ZELT::string_compose (_("<b>%1</b>\nDouble-click to show generic GUI.%2"), n, suffix);
		}
	} else if (_unknown_processor) {
		tip = ZELT::string_compose (_("<b>%1</b>\nThe Plugin is not available on this system\nand has been replaced by a stub."), n);
	} else if (std::shared_ptr<InternalSend> is = std::dynamic_pointer_cast<InternalSend> (_processor)) {
		std::shared_ptr<Route> target = is->target_route ();
		std::string const dn = Glib::Markup::escape_text (is->display_name ());
		// The bus is named only when the send is called something else. A send "Reverb" to the bus
		// "Reverb" reads just "Aux: Reverb", while "Verb A" to it adds "send to 'Reverb'".
		if (target && target->name () != is->display_name ()) {
			tip = ZELT::string_compose ("<b>Aux: %1</b>\nsend to '%2'%3", dn, Glib::Markup::escape_text (target->name ()), pan_suffix (is));
		} else {
			tip = ZELT::string_compose ("<b>Aux: %1</b>%2", dn, pan_suffix (is));
		}
	} else if (std::shared_ptr<Send> s = std::dynamic_pointer_cast<Send> (_processor)) {
		if (s->remove_on_disconnect ()) {
			tip = ZELT::string_compose (_("<b>&gt; %1</b>\nThis (sidechain) send will be removed when disconnected.%2"), Glib::Markup::escape_text (_processor->name ()), pan_suffix (s));
		} else {
			tip = ZELT::string_compose ("<b>&gt; %1</b>%2", Glib::Markup::escape_text (_processor->name ()), pan_suffix (s));
		}
	} else {
		tip = ZELT::string_compose ("<b>%1</b>", n);
	}
	_button.set_tooltip_markup (tip);
}

// Answers only for the preset target; false leaves other targets to the caller. The data is text
// in lines: plug-in type, unique id, then the preset's uri, which may be empty. Empty text is
// still an answer and returns true.
bool
ProcessorEntry::drag_data_get (Glib::RefPtr<Gdk::DragContext> const& context, Gtk::SelectionData& data)
{
	if (data.get_target () != "x-velmor/plugin.preset") {
		return false;
	}
	// GTK may ask for the data more than once in a drag. The answer is remembered with its drag
	// context, so the dialog runs once per drag, and a cancelled dialog, remembered as empty text,
	// does not come up again.
	if (context && context == _favourite_drag) {
		data.set (data.get_target (), 8, (guint8 const*) _favourite_text.c_str (), (int) _favourite_text.size ());
		return true;
	}
	std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (_processor);
	std::shared_ptr<Plugin> p = pi ? pi->plugin () : std::shared_ptr<Plugin> ();
	std::string text;
	if (p && !pi->is_channelstrip ()) {
		/* a favourite made of the row: the user names a preset of its
		 * settings now (or takes the plug-in alone); the favourite list
		 * takes the plug-in's type and id, and the new preset's uri */
		std::shared_ptr<PluginInfo const> info = p->info ();
		PluginManager::PluginStatusType const status = info ? PluginManager::instance ().get_status (std::const_pointer_cast<PluginInfo> (info)) : PluginManager::Normal;
		NewPluginPresetDialog d (p, ZELT::string_compose (_("New Favorite Preset for \"%1\""), info ? info->name : p->name ()), status != PluginManager::Favorite);
		int const r = d.run ();
		// Both answers make a favourite of the plug-in; only ACCEPT with a name also saves a
		// preset. If the save gives no uri, the text ends after the id and stands for the plug-in
		// alone.
		if (r == Gtk::RESPONSE_NO || r == Gtk::RESPONSE_ACCEPT) {
			text = ZELT::string_compose ("%1\n%2\n", (int) p->type (), p->unique_id ());
		}
		if (r == Gtk::RESPONSE_ACCEPT && !d.name ().empty ()) {
			// A preset being replaced is removed first, so the save that follows does not meet one
			// of the same name.
			if (d.replace ()) {
				p->remove_preset (d.name ());
			}
			Plugin::PresetRecord const pr = p->save_preset (d.name ());
			if (!pr.uri.empty ()) {
				text += pr.uri;
			}
		}
	}
	/* nothing the list takes: a row that is no plug-in, a console section,
	 * a dialog cancelled */
	_favourite_drag = context;
	_favourite_text = text;
	data.set (data.get_target (), 8, (guint8 const*) text.c_str (), (int) text.size ());
	return true;
}

// Decides whether the other row's settings fit this one. Both must be plug-ins of the same type
// and not the same insert; after that equal unique ids are enough, and console sections may also
// match by family.
bool
ProcessorEntry::can_copy_state (Zedor2ezu::DnDVBoxChild* o) const
{
	ProcessorEntry* other = dynamic_cast<ProcessorEntry*> (o);
	if (!other) {
		return false;
	}
	std::shared_ptr<PluginInsert> me = std::dynamic_pointer_cast<PluginInsert> (_processor);
	std::shared_ptr<PluginInsert> them = std::dynamic_pointer_cast<PluginInsert> (other->processor ());
	if (!me || !them || me == them || !me->plugin () || !them->plugin () || me->type () != them->type ()) {
		return false;
	}
	std::string const mine = me->plugin ()->unique_id ();
	std::string const theirs = them->plugin ()->unique_id ();
	/* the console's sections come in families (the bus's and the master's
	 * EQ, one section in every fourth identifier): one takes another's
	 * settings across the family */
	auto section = [] (std::shared_ptr<PluginInsert> const& pi) { return pi->channel_strip_type () >= 1 && pi->channel_strip_type () <= 5; };
	if (section (me) && section (them)) {
		char* end_a = nullptr;
		char* end_b = nullptr;
		long const a = strtol (mine.c_str (), &end_a, 10);
		long const b = strtol (theirs.c_str (), &end_b, 10);
		// Both ids must be numbers to their last character; the empty test is needed because
		// strtol stops at the end of an empty string as well. Then the remainder by 4 decides:
		// 9302 and 9306 both leave 2 and match, while 9303 leaves 3 and does not. Sections that
		// fail here can still match by equal ids.
		if (!mine.empty () && !theirs.empty () && *end_a == '\0' && *end_b == '\0' && a >= 9302 && a <= 9379 && b >= 9302 && b <= 9379 && a % 4 == b % 4) {
			return true;
		}
	}
	return mine == theirs;
}

void
ProcessorEntry::hide_things ()
{
	for (Control* c : _controls) {
		c->hide_things ();
	}
}

void
ProcessorEntry::processor_active_changed ()
{
	if (_processor) {
		_button.set_active (_processor->active ());
	}
}

void
ProcessorEntry::processor_property_changed ()
{
	_button.set_text (name (_width));
	setup_tooltip ();
}

// Turns the processor to the opposite of what the LED shows. The button is not changed here; it
// follows through ActiveChanged, so it shows what the processor really did.
void
ProcessorEntry::led_clicked (GdkEventButton* ev)
{
	if (!_processor) {
		return;
	}
	bool const on = !_button.get_active ();
	// With exactly Primary and Tertiary held, the click goes to the route for its visible
	// processors and this row's own is left to that call. Only the fader row carries on and
	// switches its own processor too.
	if (ev && Zedor2ezu::Keyboard::modifier_state_equals (ev->state, Zedor2ezu::Keyboard::PrimaryModifier | Zedor2ezu::Keyboard::TertiaryModifier)) {
		if (std::shared_ptr<Route> r = _parent ? _parent->route () : std::shared_ptr<Route> ()) {
			r->all_visible_processors_active (on);
		}
		if (_position != Fader) {
			return;
		}
	}
	on ? _processor->activate () : _processor->deactivate ();
}

// The state is written once after the loop and not per control, so the route's other views are
// told a single time.
void
ProcessorEntry::show_all_controls ()
{
	for (Control* c : _controls) {
		c->set_visible (true);
	}
	if (_parent) {
		_parent->update_gui_object_state (this, true);
	}
}

void
ProcessorEntry::hide_all_controls ()
{
	for (Control* c : _controls) {
		c->set_visible (false);
	}
	if (_parent) {
		_parent->update_gui_object_state (this, true);
	}
}

void
ProcessorEntry::toggle_control_visibility (Control* c)
{
	c->set_visible (!c->visible ());
	if (_parent) {
		_parent->update_gui_object_state (this, true);
	}
}

void
ProcessorEntry::toggle_inline_display_visibility ()
{
	if (!_plugin_display) {
		return;
	}
	if (_plugin_display->get_visible ()) {
		_plugin_display->hide ();
	} else {
		_plugin_display->show ();
	}
	if (_parent) {
		_parent->update_gui_object_state (this, true);
	}
}

// Appends one child per live control, and one for the inline display if there is one. It does not
// look for children from an earlier call, so the caller has to pass a node without them.
void
ProcessorEntry::add_control_state (XMLNode* node) const
{
	for (Control const* c : _controls) {
		c->add_state (node);
	}
	if (_plugin_display) {
		XMLNode* n = node->add_child ("Object");
		n->set_property ("id", "InlineDisplay");
		n->set_property ("visible", ZELT::bool_to_string (_plugin_display->get_visible ()));
	}
}

// Accepts a null node: the controls then choose by their own default, while the inline display
// stays as it is. The display is also left alone when its saved value is absent or is not a
// boolean.
void
ProcessorEntry::set_control_state (XMLNode const* node)
{
	for (Control* c : _controls) {
		c->set_state (node);
	}
	if (!node || !_plugin_display) {
		return;
	}
	if (XMLNode const* n = GUIObjectState::get_node (node, "InlineDisplay")) {
		std::string v;
		bool visible;
		if (n->get_property ("visible", v) && ZELT::string_to_bool (v, visible)) {
			if (visible) {
				_plugin_display->show ();
			} else {
				_plugin_display->hide ();
			}
		}
	}
}

/* ---- menus */

Gtk::Menu*
ProcessorEntry::build_controls_menu ()
{
	// Null tells the caller that there is nothing to offer. Otherwise the menu is managed, and the
	// caller attaches it or pops it up.
	if (_controls.empty () && !_plugin_display) {
		return nullptr;
	}
	Gtk::Menu* menu = Gtk::manage (new Gtk::Menu);
	Gtk::Menu_Helpers::MenuList& items = menu->items ();
	if (_plugin_display) {
		items.push_back (Gtk::Menu_Helpers::CheckMenuElem (_("Inline Display")));
		Gtk::CheckMenuItem* ci = dynamic_cast<Gtk::CheckMenuItem*> (&items.back ());
		// The check mark is set before the handler is connected. The handler flips the visibility
		// whatever the mark says, so in the other order building the menu would already hide a
		// visible display. The control items below depend on the same order.
		ci->set_active (_plugin_display->get_visible ());
		ci->signal_toggled ().connect (sigc::mem_fun (*this, &ProcessorEntry::toggle_inline_display_visibility));
	}
	if (_controls.empty ()) {
		return menu;
	}
	items.push_back (Gtk::Menu_Helpers::SeparatorElem ());
	items.push_back (Gtk::Menu_Helpers::MenuElem (_("Show All Controls"), sigc::mem_fun (*this, &ProcessorEntry::show_all_controls)));
	items.push_back (Gtk::Menu_Helpers::MenuElem (_("Hide All Controls"), sigc::mem_fun (*this, &ProcessorEntry::hide_all_controls)));
	items.push_back (Gtk::Menu_Helpers::SeparatorElem ());
	for (Control* c : _controls) {
		items.push_back (Zedor2ezu::CheckMenuElemNoMnemonic (c->name ()));
		Gtk::CheckMenuItem* ci = dynamic_cast<Gtk::CheckMenuItem*> (&items.back ());
		ci->set_active (c->visible ());
		ci->signal_toggled ().connect (sigc::bind (sigc::mem_fun (*this, &ProcessorEntry::toggle_control_visibility), c));
	}
	return menu;
}

Gtk::Menu*
ProcessorEntry::build_presets_menu ()
{
	std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (_processor);
	if (!pi || !pi->plugin ()) {
		return nullptr;
	}
	std::shared_ptr<Plugin> p = pi->plugin ();
	std::vector<Plugin::PresetRecord> const presets = p->get_presets ();
	Plugin::PresetRecord const current = p->last_preset ();
	Gtk::Menu* menu = Gtk::manage (new Gtk::Menu);
	Gtk::Menu_Helpers::MenuList& items = menu->items ();
	// Adding, deleting and resetting are offered only when the insert allows preset elements; the
	// list of presets follows in either case.
	if (pi->ui_elements () & PlugInsertBase::PluginPreset) {
		items.push_back (Gtk::Menu_Helpers::MenuElem (_("New Preset..."), sigc::mem_fun (*this, &ProcessorEntry::plugin_preset_add)));
		if (!current.uri.empty ()) {
			items.push_back (Gtk::Menu_Helpers::MenuElem (_("Delete the current preset"), sigc::mem_fun (*this, &ProcessorEntry::plugin_preset_delete)));
		}
		items.push_back (Gtk::Menu_Helpers::SeparatorElem ());
		items.push_back (Gtk::Menu_Helpers::MenuElem (_("Reset Plugin"), sigc::mem_fun (*this, &ProcessorEntry::reset_plugin)));
		if (!presets.empty ()) {
			items.push_back (Gtk::Menu_Helpers::SeparatorElem ());
		}
	}
	bool const was = _ignore_preset_selection;
	_ignore_preset_selection = true;
	for (Plugin::PresetRecord const& r : presets) {
		items.push_back (Zedor2ezu::CheckMenuElemNoMnemonic (r.label));
		Gtk::CheckMenuItem* ci = dynamic_cast<Gtk::CheckMenuItem*> (&items.back ());
		if (r.uri == current.uri) {
			// If parameters were moved since the current preset was loaded, its item shows the
			// in-between mark instead of a tick.
			if (p->parameter_changed_since_last_preset ()) {
				ci->set_inconsistent (true);
			} else {
				ci->set_active (true);
			}
		}
		// The record is bound by value, so it outlives the local list while the menu is open. The
		// handler ignores the tick, so choosing the current preset again reloads it and drops
		// later changes.
		ci->signal_toggled ().connect (sigc::bind (sigc::mem_fun (*this, &ProcessorEntry::plugin_preset_selected), r));
	}
	_ignore_preset_selection = was;
	return menu;
}

Gtk::Menu*
ProcessorEntry::build_send_options_menu ()
{
	Gtk::Menu* menu = Gtk::manage (new Gtk::Menu);
	Gtk::Menu_Helpers::MenuList& items = menu->items ();
	// The two tests are not exclusive: an internal send is a Send as well and gets both items. For
	// other processors the menu comes back empty, not null.
	if (std::shared_ptr<Send> s = std::dynamic_pointer_cast<Send> (_processor)) {
		items.push_back (Gtk::Menu_Helpers::CheckMenuElem (_("Link panner controls")));
		Gtk::CheckMenuItem* ci = dynamic_cast<Gtk::CheckMenuItem*> (&items.back ());
		ci->set_active (s->panner_linked_to_route ());
		ci->signal_toggled ().connect (sigc::mem_fun (*this, &ProcessorEntry::toggle_panner_link));
	}
	if (std::shared_ptr<InternalSend> is = std::dynamic_pointer_cast<InternalSend> (_processor)) {
		items.push_back (Gtk::Menu_Helpers::CheckMenuElem (_("Allow Feedback Loop")));
		Gtk::CheckMenuItem* ci = dynamic_cast<Gtk::CheckMenuItem*> (&items.back ());
		ci->set_active (is->allow_feedback ());
		ci->signal_toggled ().connect (sigc::mem_fun (*this, &ProcessorEntry::toggle_allow_feedback));
	}
	return menu;
}

// A record without a label stands for no preset and clears the current one. The flag is raised
// while the menu is being filled, so setting its marks can never load anything.
void
ProcessorEntry::plugin_preset_selected (Plugin::PresetRecord r)
{
	std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (_processor);
	if (_ignore_preset_selection || !pi || !pi->plugin ()) {
		return;
	}
	if (r.label.empty ()) {
		pi->plugin ()->clear_preset ();
	} else {
		pi->load_preset (r);
	}
}

void
ProcessorEntry::plugin_preset_add ()
{
	std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (_processor);
	if (!pi || !pi->plugin ()) {
		return;
	}
	NewPluginPresetDialog d (pi->plugin (), _("New Preset"), false);
	d.set_keep_above (true);
	if (Gtk::Window* top = dynamic_cast<Gtk::Window*> (_vbox.get_toplevel ())) {
		d.set_transient_for (*top);
	}
	if (d.run () != Gtk::RESPONSE_ACCEPT || d.name ().empty ()) {
		return;
	}
	Plugin::PresetRecord const r = pi->plugin ()->save_preset (d.name ());
	// An empty uri means that the preset was not saved, and nothing is loaded then.
	if (!r.uri.empty ()) {
		pi->plugin ()->load_preset (r);
	}
}

void
ProcessorEntry::plugin_preset_delete ()
{
	std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (_processor);
	if (!pi || !pi->plugin ()) {
		return;
	}
	Plugin::PresetRecord const r = pi->plugin ()->last_preset ();
	// The uri tells whether there is a current preset at all; the removal itself goes by label.
	if (!r.uri.empty ()) {
		pi->plugin ()->remove_preset (r.label);
	}
}

void
ProcessorEntry::reset_plugin ()
{
	if (std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (_processor)) {
		pi->reset_parameters_to_default ();
	}
}

void
ProcessorEntry::toggle_panner_link ()
{
	if (std::shared_ptr<Send> s = std::dynamic_pointer_cast<Send> (_processor)) {
		s->set_panner_linked_to_route (!s->panner_linked_to_route ());
	}
}

void
ProcessorEntry::toggle_allow_feedback ()
{
	if (std::shared_ptr<InternalSend> s = std::dynamic_pointer_cast<InternalSend> (_processor)) {
		s->set_allow_feedback (!s->allow_feedback ());
	}
}

/* ---- inline controls */

ProcessorEntry::Control::Control (ProcessorEntry& e, std::shared_ptr<AutomationControl> c, std::string const& label)
	: _box (0.5, 0.5, 1.0, 1.0)
	, _entry (e)
	, _control (c)
	, _adjustment (gain_to_slider_position_with_max (1.0, Config->get_max_gain ()), 0, 1, 0.01, 0.1, 0)
	, _name (label)
{
	_box.set_padding (0, 0, 4, 4);
	// The box appears only through set_visible. A show_all on the row would otherwise show an
	// empty box for each control whose widgets have not been made yet.
	_box.set_no_show_all (true);
}

// The order matters: connections go first so that no signal reaches widgets being destroyed, and
// the tooltip goes before the slider it points to.
ProcessorEntry::Control::~Control ()
{
	_connections.drop_connections ();
	_button.reset ();
	_slider_tooltip.reset ();
	_slider.reset ();
}

std::string
ProcessorEntry::Control::state_id () const
{
	std::shared_ptr<AutomationControl> c = _control.lock ();
	return ZELT::string_compose ("control %1", c ? c->id ().to_s () : std::string ());
}

// Turns a parameter value into a slider position. slider_adjusted converts back with the same
// second argument; the two must stay alike or the slider and the parameter would disagree.
double
ProcessorEntry::Control::to_interface (std::shared_ptr<AutomationControl> const& c, double v) const
{
	return c->internal_to_interface (v, true);
}

// Makes the widgets on first showing, so a plug-in with hundreds of parameters costs little while
// they stay hidden. Later calls return true at once. False means that the parameter is gone, and
// set_visible then leaves the control as it was.
bool
ProcessorEntry::Control::build_ui ()
{
	if (_ui_built) {
		return true;
	}
	std::shared_ptr<AutomationControl> c = _control.lock ();
	if (!c) {
		return false;
	}
	_ui_built = true;

	ParameterDescriptor const& d = c->desc ();
	if (d.toggled) {
		/* a switch: the LED shows the value, a click on it or the button flips it */
		_button.reset (new VelmorWidgets::VelmorButton (_name, VelmorWidgets::VelmorButton::led_default_elements));
		_button->set_led_left (true);
		_button->set_distinct_led_click (true);
		_button->set_name ("processor control button");
		/* bound for learning; the clicks below write the value */
		_button->set_click_sets_controllable (false);
		_button->set_controllable (c);
		_button->signal_clicked.connect (sigc::mem_fun (*this, &Control::button_clicked));
		_button->signal_led_clicked.connect (sigc::mem_fun (*this, &Control::button_clicked_event));
		// Connected ahead of the widget's own handler, so button_released can take the delete
		// gesture before the button treats it as a click.
		_button->signal_button_release_event ().connect (sigc::mem_fun (*this, &Control::button_released), false);
		_box.add (*_button);
		_button->show ();
	} else {
		// The slider's thickness grows with the UI scale but not below 13: a scale of 2 gives 26,
		// and 0.5 still gives 13.
		int const girth = std::max (13, (int) std::lround (13 * UIConfiguration::instance ().get_ui_scale ()));
		_slider.reset (new VelmorWidgets::HSliderController (&_adjustment, std::shared_ptr<ZELT::Controllable> (), 0, girth));
		_slider->set_name ("ProcessorControlSlider");
		_slider->set_text (_name);
		_slider->set_controllable (c);
		Zedor2ezu::set_no_tooltip_whatsoever (*_slider);
		_slider_tooltip.reset (new Zedor2ezu::PersistentTooltip (_slider.get ()));
		_box.add (*_slider);
		_slider->show ();

		double const lower = to_interface (c, d.lower);
		_adjustment.set_lower (lower);
		_adjustment.set_upper (to_interface (c, d.upper));
		// Steps are measured in slider units at the lower end of the range. If 0 to 10 maps evenly
		// onto 0 to 1, a small step of 0.1 becomes 0.01. On an uneven scale the same slider step
		// means a different change of value higher up.
		_adjustment.set_step_increment (std::fabs (to_interface (c, d.lower + d.smallstep) - lower));
		_adjustment.set_page_increment (std::fabs (to_interface (c, d.lower + d.largestep) - lower));
		_slider->set_default_value (to_interface (c, d.normal));

		_slider->StartGesture.connect (sigc::mem_fun (*this, &Control::start_touch));
		_slider->StopGesture.connect (sigc::mem_fun (*this, &Control::end_touch));
		_slider->signal_button_release_event ().connect (sigc::mem_fun (*this, &Control::button_released), false);
		// Connected only after the range is set, so nothing done during setup is written to the
		// parameter.
		_adjustment.signal_value_changed ().connect (sigc::mem_fun (*this, &Control::slider_adjusted));
	}

	c->Changed.connect (_connections, ZELT::invalidator (*this), std::bind (&Control::control_changed, this), gui_loop ());
	if (std::shared_ptr<AutomationList> l = c->alist ()) {
		l->automation_state_changed.connect (_connections, ZELT::invalidator (*this), std::bind (&Control::control_automation_state_changed, this), gui_loop ());
		// The signal reports only later changes, so the present automation state is applied once
		// by hand.
		control_automation_state_changed ();
	}
	control_changed ();
	// Needed although control_changed ran just before: that one refreshes the tooltip only for a
	// slider whose value differs, so a new button or a slider already in place would have none.
	set_tooltip ();
	return true;
}

void
ProcessorEntry::Control::set_visible (bool yn)
{
	if (yn) {
		if (build_ui ()) {
			_box.show ();
			_visible = true;
		}
	} else {
		_box.hide ();
		_visible = false;
	}
}

// Only ever hides, for the case that something else showed the box; a control meant to be visible
// is not touched.
void
ProcessorEntry::Control::hide_things ()
{
	if (!_visible) {
		_box.hide ();
	}
}

void
ProcessorEntry::Control::add_state (XMLNode* node) const
{
	if (!_control.lock ()) {
		/* (a parameter that is gone keeps no state) */
		return;
	}
	XMLNode* n = node->add_child ("Object");
	n->set_property ("id", state_id ());
	n->set_property ("visible", ZELT::bool_to_string (_visible));
}

// A saved entry wins over the parameter's own InlineControl flag, which decides only when there is
// no entry. An entry whose value cannot be read still counts as found and leaves the visibility
// unchanged.
void
ProcessorEntry::Control::set_state (XMLNode const* node)
{
	std::shared_ptr<AutomationControl> c = _control.lock ();
	if (node && c) {
		if (XMLNode const* n = GUIObjectState::get_node (node, state_id ())) {
			std::string v;
			bool yn;
			if (n->get_property ("visible", v) && ZELT::string_to_bool (v, yn)) {
				set_visible (yn);
			}
			return;
		}
	}
	/* nothing saved: the parameter says whether it is meant to be shown */
	if (c && (c->flags () & ZELT::Controllable::InlineControl)) {
		set_visible (true);
	} else {
		set_visible (false);
	}
}

std::string
ProcessorEntry::Control::tooltip_text () const
{
	std::shared_ptr<AutomationControl> c = _control.lock ();
	if (!c) {
		return std::string ();
	}
	return _name + ": " + format_control_value (c->desc (), c->get_value ());
}

void
ProcessorEntry::Control::set_tooltip ()
{
	if (!_control.lock ()) {
		return;
	}
	std::string const tip = Zedor2ezu::markup_escape_text (tooltip_text ());
	if (_slider_tooltip) {
		_slider_tooltip->set_tip (tip);
	}
	if (_button) {
		VelmorWidgets::set_tooltip (*_button, tip);
	}
}

void
ProcessorEntry::Control::control_changed ()
{
	std::shared_ptr<AutomationControl> c = _control.lock ();
	if (!c) {
		return;
	}
	// Setting the adjustment calls slider_adjusted at once. Without this flag a value coming from
	// automation or another view would be written back to the parameter, altered by the conversion
	// there and back.
	_ignore_ui_adjustment = true;
	if (_button) {
		// A switch is on only above 0.5; exactly 0.5 shows as off.
		_button->set_active (c->get_value () > 0.5);
	} else if (_slider) {
		double const v = to_interface (c, c->get_value ());
		if (_adjustment.get_value () != v) {
			_adjustment.set_value (v);
			set_tooltip ();
		}
	}
	_ignore_ui_adjustment = false;
}

void
ProcessorEntry::Control::slider_adjusted ()
{
	if (_ignore_ui_adjustment) {
		return;
	}
	std::shared_ptr<AutomationControl> c = _control.lock ();
	if (!c) {
		return;
	}
	// NoGroup keeps the change to this one parameter, without passing it on to grouped controls.
	c->set_value (c->interface_to_internal (_adjustment.get_value (), true), ZELT::Controllable::NoGroup);
	set_tooltip ();
}

// Serves clicks on the LED and on the button body alike. The new value is the opposite of what the
// button shows, and the button is updated right away without waiting for the parameter's Changed
// signal.
void
ProcessorEntry::Control::button_clicked ()
{
	std::shared_ptr<AutomationControl> c = _control.lock ();
	if (!c || !_button) {
		return;
	}
	bool const on = _button->get_active ();
	c->set_value (on ? 0 : 1, ZELT::Controllable::NoGroup);
	_button->set_active (!on);
	set_tooltip ();
}

void
ProcessorEntry::Control::button_clicked_event (GdkEventButton*)
{
	button_clicked ();
}

// False lets every other release go on to the slider or button, which needs it to finish a drag or
// a click.
bool
ProcessorEntry::Control::button_released (GdkEventButton* ev)
{
	if (!Zedor2ezu::Keyboard::is_delete_event (ev)) {
		return false;
	}
	/* the delete gesture takes the control out of the row (or back) */
	_entry.toggle_control_visibility (this);
	return true;
}

// Together with end_touch this brackets a slider drag for the automation, both at the transport
// position of the moment. Each start needs its stop, or the parameter would stay marked as
// touched.
void
ProcessorEntry::Control::start_touch (int)
{
	if (std::shared_ptr<AutomationControl> c = _control.lock ()) {
		c->start_touch (Temporal::timepos_t (c->session ().transport_sample ()));
	}
}

void
ProcessorEntry::Control::end_touch (int)
{
	if (std::shared_ptr<AutomationControl> c = _control.lock ()) {
		c->stop_touch (Temporal::timepos_t (c->session ().transport_sample ()));
	}
}

void
ProcessorEntry::Control::control_automation_state_changed ()
{
	std::shared_ptr<AutomationControl> c = _control.lock ();
	if (!c || !c->alist ()) {
		return;
	}
	/* what the automation plays is not the user's to move */
	bool const playing = c->alist ()->automation_state () & Play;
	if (_button) {
		_button->set_sensitive (!playing);
	} else if (_slider) {
		_slider->set_sensitive (!playing);
	}
}

/* ---- plug-in inserts */

PluginInsertProcessorEntry::PluginInsertProcessorEntry (ProcessorBox* b, std::shared_ptr<PluginInsert> pi, Width w)
	: ProcessorEntry (b, pi, w)
	, _plugin_insert (pi)
{
	// A reconfiguration can change how often the plug-in is replicated, which shows in the "*"
	// before the name and in the tooltip, so both are redone here. The two signals below concern
	// only the channel mapping and refresh just the routing.
	pi->PluginIoReConfigure.connect (_iomap_connections, ZELT::invalidator (*this), [this] () {
		_button.set_text (name (_width));
		setup_tooltip ();
		iomap_changed ();
	}, gui_loop ());
	pi->PluginMapChanged.connect (_iomap_connections, ZELT::invalidator (*this), [this] () { iomap_changed (); }, gui_loop ());
	pi->PluginConfigChanged.connect (_iomap_connections, ZELT::invalidator (*this), [this] () { iomap_changed (); }, gui_loop ());
}

void
PluginInsertProcessorEntry::iomap_changed ()
{
	/* what the insert takes and gives changed: the box's feeds anew, both
	 * routing icons redrawn */
	if (_parent) {
		_parent->setup_routing_feeds ();
	}
	_input_routing_icon.queue_draw ();
	_output_routing_icon.queue_draw ();
}
