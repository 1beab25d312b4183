/*
 * Shows one input port on the recording page: its meter, a button that spills the tracks it feeds,
 * one to add a track, one to listen to it, and its name. The page pushes state in through
 * set_connections, update_monitorstate, allow_monitoring and the update overloads; clicks go out
 * to the page, to the engine's monitor port or to the name prompt. The recording edge is derived
 * from the connected routes. A momentary listen lives in _solo_release from the press until the
 * release, or until the object goes.
 */
#include "pages/recorder_input_port.h"

#include <gtkmm/stock.h>
#include <gtkmm/table.h>

#include "zelt/compose.h"

#include "velmor/backend/audioengine.h"
#include "velmor/backend/monitor_port.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"

#include "widgets/dialogs.h"
#include "zedor2ezu/keyboard.h"

#include "text/i18n.h"
#include "config/ui_config.h"

using namespace VELMOR;
using Zedor2ezu::Keyboard;

// Shared by all input ports, so that their parts line up across separate boxes.
Glib::RefPtr<Gtk::SizeGroup> RecorderUI::InputPort::_name_size_group;
Glib::RefPtr<Gtk::SizeGroup> RecorderUI::InputPort::_ctrl_size_group;
Glib::RefPtr<Gtk::SizeGroup> RecorderUI::InputPort::_monitor_size_group;
bool RecorderUI::InputPort::_size_groups_initialized = false;

namespace {
// Falls back to 48000 without an engine or while its rate is still 0, so the meter gets a rate
// above zero.
int64_t
engine_rate ()
{
	AudioEngine* e = AudioEngine::instance ();
	return e && e->sample_rate () > 0 ? (int64_t) e->sample_rate () : 48000;
}
} // namespace

RecorderUI::InputPort::InputPort (std::string const& port, DataType dt, RecorderUI* parent, bool vertical, bool ioplug)
	: _dt (dt)
	, _monitor (dt, engine_rate (), vertical ? InputPortMonitor::Vertical : InputPortMonitor::Horizontal)
	, _alignment (0.5, 0.5, 0, 0)
	, _frame (vertical ? 1 : 0, false)
	, _spill_button ("", VelmorWidgets::VelmorButton::default_elements)
	, _monitor_button (_("PFL"), VelmorWidgets::VelmorButton::default_elements)
	, _name_button (port, VelmorWidgets::VelmorButton::default_elements)
	, _add_button ("+", VelmorWidgets::VelmorButton::default_elements)
	, _port_name (port)
	, _ioplug (ioplug)
	, _rec_armed (false)
	, _solo_release (nullptr)
	, _parent (parent)
{
	// The first port made creates the groups, at a time when GTK is running; later ones only join
	// them.
	if (!_size_groups_initialized) {
		_size_groups_initialized = true;
		_name_size_group = Gtk::SizeGroup::create (Gtk::SIZE_GROUP_HORIZONTAL);
		_ctrl_size_group = Gtk::SizeGroup::create (Gtk::SIZE_GROUP_HORIZONTAL);
		_monitor_size_group = Gtk::SizeGroup::create (Gtk::SIZE_GROUP_BOTH);
	}

	Gtk::Table* ctrls = Gtk::manage (new Gtk::Table (1, 1, false));
	Gtk::Box* box = vertical ? (Gtk::Box*) Gtk::manage (new Gtk::VBox (false, 0)) : (Gtk::Box*) Gtk::manage (new Gtk::HBox (false, 0));
	Gtk::VBox* namebox = Gtk::manage (new Gtk::VBox (false, 0));

	_spill_button.set_name ("generic button");
	_spill_button.set_sizing_text (_("(none)"));
	// The click handlers outlive the constructor's port argument, so they capture a copy.
	const std::string name_copy = port;
	/* the click turns the button over, then the page reads its new state
	 * (a toggling button would tell its click before it turns over) */
	_spill_button.signal_clicked.connect ([this, name_copy] () {
		_spill_button.set_active (!_spill_button.get_active ());
		_parent->spill_port (name_copy);
	});

	_monitor_button.set_name ("solo button");
	// Connected with false to run ahead of the button's default handler, so that a true result
	// from monitor_press keeps the event from it.
	_monitor_button.signal_button_press_event ().connect (sigc::mem_fun (*this, &InputPort::monitor_press), false);
	_monitor_button.signal_button_release_event ().connect (sigc::mem_fun (*this, &InputPort::monitor_release), false);
	VelmorWidgets::set_tooltip (_monitor_button, _("Solo/Listen to this input"));

	_add_button.set_name ("generic button");
	_add_button.set_icon (VelmorWidgets::VelmorIcon::PlusSign);
	/* the icon stands for the text: one plus, not two */
	_add_button.set_elements ((VelmorWidgets::VelmorButton::Element) (VelmorWidgets::VelmorButton::Edge | VelmorWidgets::VelmorButton::Body | VelmorWidgets::VelmorButton::VectorIcon));
	_add_button.signal_clicked.connect ([this, name_copy] () { _parent->add_track (name_copy); });
	VelmorWidgets::set_tooltip (_add_button, _("Add a track for this input port"));

	_name_button.set_corner_radius (2);
	_name_button.set_name ("generic button");
	_name_button.set_text_ellipsize (Pango::ELLIPSIZE_MIDDLE);
	if (!_ioplug) {
		_name_button.signal_clicked.connect (sigc::mem_fun (*this, &InputPort::rename_port));
	}
	setup_name ();

	ctrls->attach (_spill_button, 0, 2, 0, 1, Gtk::EXPAND | Gtk::FILL, Gtk::EXPAND | Gtk::FILL, 1, 1);
	// Only audio ports get the listen button in the table; for other types the add button spans
	// both columns in its place.
	if (_dt == DataType::AUDIO) {
		ctrls->attach (_add_button, 0, 1, 1, 2, Gtk::SHRINK | Gtk::FILL, Gtk::EXPAND | Gtk::FILL, 1, 1);
		ctrls->attach (_monitor_button, 1, 2, 1, 2, Gtk::SHRINK | Gtk::FILL, Gtk::EXPAND | Gtk::FILL, 1, 1);
	} else {
		ctrls->attach (_add_button, 0, 2, 1, 2, Gtk::EXPAND | Gtk::FILL, Gtk::EXPAND | Gtk::FILL, 1, 1);
	}
	namebox->pack_start (_name_button, true, true, 0);

	const float scale = UIConfiguration::instance ().get_ui_scale ();
	if (vertical) {
		box->pack_start (_monitor, false, false, 0);
		box->pack_start (*ctrls, false, false, 1);
		box->pack_start (*namebox, false, false, 1);
		// Pango counts in units of 1/1024 pixel: at a UI scale of 1.5 the limit is 96 pixels,
		// passed as 98304.
		_name_button.set_layout_ellipsize_width ((int) (64 * scale) * PANGO_SCALE);
	} else {
		box->pack_start (*ctrls, false, false, 1);
		box->pack_start (*namebox, false, false, 1);
		box->pack_start (_monitor, false, false, 0);
		_name_button.set_layout_ellipsize_width ((int) (120 * scale) * PANGO_SCALE);
		// Names and controls are matched in width among horizontal ports only; the meters of both
		// layouts join one group.
		_name_size_group->add_widget (*namebox);
		_ctrl_size_group->add_widget (*ctrls);
	}
	_monitor_size_group->add_widget (_monitor);

	Gdk::Color bg;
	Zedor2ezu::set_color_from_rgba (bg, UIConfiguration::instance ().color (_ioplug ? "neutral:background" : "neutral:background2"));
	_frame.modify_bg (Gtk::STATE_NORMAL, bg);

	_alignment.set_padding (2, 2, 4, 4);
	_alignment.add (*box);
	_frame.set_border_width (3);
	_frame.set_padding (3);
	_frame.add (_alignment);
	add (_frame);
	show_all ();
	update_rec_stat ();
}

RecorderUI::InputPort::~InputPort ()
{
	/* a listen held by a momentary press ends with the row, or the monitor
	 * bus would go on hearing the port with no button left to let go */
	release_momentary ();
}

void
RecorderUI::InputPort::release_momentary ()
{
	// Nothing is held after an ordinary click, so release_momentary can be called at any time;
	// setting the pointer to null below keeps a second call from deleting it again.
	if (!_solo_release) {
		return;
	}
	AudioEngine* e = AudioEngine::instance ();
	if (e && e->session ()) {
		_solo_release->release (e->session (), false);
	}
	delete _solo_release;
	_solo_release = nullptr;
}

void
RecorderUI::InputPort::set_frame_label (std::string const& t)
{
	_frame.set_label (t);
}

void
RecorderUI::InputPort::setup_name ()
{
	std::string pn;
	if (AudioEngine* e = AudioEngine::instance ()) {
		pn = e->get_pretty_name_by_name (_port_name);
	}
	// An empty pretty name, or no engine, shows the full port name instead. The label is read only
	// here, so a changed name needs another call.
	_name_button.set_text (pn.empty () ? _port_name : pn);
	if (_ioplug) {
		VelmorWidgets::set_tooltip (_name_button, ZELT::string_compose (_("I/O Plugin input port '%1'"), _port_name));
	} else {
		VelmorWidgets::set_tooltip (_name_button, ZELT::string_compose (_("Set or edit the custom name for input port '%1'"), _port_name));
	}
}

void
RecorderUI::InputPort::set_connections (std::list<std::weak_ptr<Route>> const& routes)
{
	// Weak pointers: the list does not keep a removed route alive, and users of it must lock each
	// entry.
	_connected_routes = routes;
	const size_t n = routes.size ();
	if (n > 0) {
		_spill_button.set_text (ZELT::string_compose ("(%1)", n));
		_spill_button.set_sensitive (true);
		VelmorWidgets::set_tooltip (_spill_button, ZELT::string_compose (_("This port feeds %1 tracks. Click to show them"), n));
	} else {
		_spill_button.set_text (_("(none)"));
		_spill_button.set_sensitive (false);
		VelmorWidgets::set_tooltip (_spill_button, _("This port is not feeding any tracks"));
	}
	// The armed edge depends on which routes are connected, so it is worked out again with the new
	// list.
	update_rec_stat ();
}

void
RecorderUI::InputPort::update_rec_stat ()
{
	bool armed = false;
	// One armed track is enough, so the search stops at the first. Routes that are gone or have no
	// record control are passed over, and an empty list counts as not armed.
	for (auto const& w : _connected_routes) {
		std::shared_ptr<Route> r = w.lock ();
		if (!r) {
			continue;
		}
		std::shared_ptr<AutomationControl> rec = r->rec_enable_control ();
		if (!rec) {
			continue;
		}
		if (rec->get_value () != 0) {
			armed = true;
			break;
		}
	}
	_rec_armed = armed;
	_frame.set_edge_color (armed ? 0xff0000ff : 0x000000ff);
}

void
RecorderUI::InputPort::update_monitorstate (bool yn)
{
	if (_dt == DataType::AUDIO) {
		_monitor_button.set_active (yn);
	}
}

void
RecorderUI::InputPort::allow_monitoring (bool allow)
{
	if (_dt == DataType::AUDIO && !_ioplug && allow) {
		_monitor_button.set_sensitive (true);
		return;
	}
	// Puts out the lamp before greying the button; the monitor port's own list is not changed
	// here.
	if (_monitor_button.get_active ()) {
		_monitor_button.set_active (false);
	}
	_monitor_button.set_sensitive (false);
}

bool
RecorderUI::InputPort::spilled () const
{
	return _spill_button.get_active ();
}

bool
RecorderUI::InputPort::spill (bool yn)
{
	const bool now = spilled ();
	// Can keep a spill or end it, never start one: with the button off, spill (true) returns
	// false. With it on, spill (true) returns true if any route is connected, and otherwise turns
	// the button off.
	const bool want = yn && now && !_connected_routes.empty ();
	if (want != now) {
		_spill_button.set_active (want);
	}
	return want;
}

void
RecorderUI::InputPort::clear ()
{
	delete _solo_release;
	_solo_release = nullptr;
	_monitor.clear ();
}

void
RecorderUI::InputPort::update (float level, float peak)
{
	_monitor.update (level, peak);
}

void
RecorderUI::InputPort::update (float const* levels)
{
	_monitor.update (levels);
}

void
RecorderUI::InputPort::update (CircularSampleBuffer& b)
{
	_monitor.update (b);
}

void
RecorderUI::InputPort::update (CircularEventBuffer& b)
{
	_monitor.update (b);
}

bool
RecorderUI::InputPort::monitor_press (GdkEventButton* ev)
{
	// GTK sends these in addition to the plain press of each click, so acting on them would toggle
	// the port once too often.
	if (ev->type == GDK_2BUTTON_PRESS || ev->type == GDK_3BUTTON_PRESS) {
		return true;
	}
	if (Keyboard::is_context_menu_event (ev)) {
		return false;
	}
	// A momentary push counts whichever button made it; otherwise only button 1 acts.
	const bool momentary = Keyboard::is_momentary_push_event (ev);
	if (ev->button != 1 && !momentary) {
		return false;
	}
	AudioEngine* e = AudioEngine::instance ();
	Session* s = e ? e->session () : nullptr;
	if (!s) {
		return false;
	}
	MonitorPort& mp (e->monitor_port ());
	// Read before the monitor port is changed, as it decides between adding and removing below.
	const bool active = _monitor_button.get_active ();

	if (momentary) {
		delete _solo_release;
		// Takes the port's monitoring state as it is before this press; made after the branches
		// below, it would record the result of the press instead.
		_solo_release = new SoloMuteRelease (mp.monitoring (_port_name));
	}

	// Exactly these modifiers act on all inputs at once: a lit button clears every monitored port,
	// an unlit one monitors all physical audio inputs.
	if (Keyboard::modifier_state_equals (ev->state, Keyboard::PrimaryModifier | Keyboard::TertiaryModifier)) {
		if (_solo_release) {
			s->prepare_momentary_solo (_solo_release, false, std::shared_ptr<Route> ());
		}
		if (active) {
			mp.clear_ports (false);
		} else {
			std::vector<std::string> ports;
			e->get_physical_inputs (DataType::AUDIO, ports);
			std::list<std::string> pl (ports.begin (), ports.end ());
			mp.set_active_monitors (pl);
		}
	} else if (Keyboard::modifier_state_contains (ev->state, Keyboard::PrimaryModifier | Keyboard::SecondaryModifier)
	           || (!active && Config && Config->get_exclusive_solo ())) {
		s->prepare_momentary_solo (_solo_release, true, std::shared_ptr<Route> ());
		if (active) {
			delete _solo_release;
			_solo_release = nullptr;
		} else {
			mp.add_port (_port_name);
		}
	} else {
		// A plain click on a lit button comes here even with exclusive solo set, as that setting
		// counts only while the button is unlit; the click then removes just this port.
		if (_solo_release) {
			s->prepare_momentary_solo (_solo_release, false, std::shared_ptr<Route> ());
		}
		if (active) {
			mp.remove_port (_port_name, false);
		} else {
			mp.add_port (_port_name);
		}
	}
	return false;
}

bool
RecorderUI::InputPort::monitor_release (GdkEventButton*)
{
	// Ends a momentary listen; after an ordinary click nothing is held and the port stays as the
	// press left it.
	release_momentary ();
	return false;
}

void
RecorderUI::InputPort::rename_port ()
{
	AudioEngine* e = AudioEngine::instance ();
	if (!e || _ioplug) {
		return;
	}
	VelmorWidgets::Prompter prompter (true, true);
	prompter.set_name ("Prompter");
	prompter.add_button (Gtk::Stock::REMOVE, Gtk::RESPONSE_NO);
	prompter.add_button (Gtk::Stock::OK, Gtk::RESPONSE_ACCEPT);
	prompter.set_title (_("Customize port name"));
	prompter.set_prompt (_("Port name"));
	// The prompt starts from the custom name, not from the full port name that the button may be
	// showing.
	prompter.set_initial_text (e->get_pretty_name_by_name (_port_name));
	std::string name;
	// Blocks in the dialog until it is answered. OK stores the text, Remove stores an empty name,
	// and any other answer, such as closing the dialog, changes nothing.
	switch (prompter.run ()) {
	case Gtk::RESPONSE_ACCEPT:
		prompter.get_result (name);
		if (!e->set_port_pretty_name (_port_name, name)) {
			/* a name with control characters: the engine keeps the old one */
			prompter.hide ();
		}
		break;
	case Gtk::RESPONSE_NO:
		e->set_port_pretty_name (_port_name, "");
		break;
	default:
		break;
	}
}
