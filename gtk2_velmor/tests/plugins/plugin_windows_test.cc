/* The plug-in windows on inserts of a running session: the generic editor's
 * rows write and follow the parameters (automation included), our EQ's own
 * GUI runs embedded through suil and its drags reach the engine, presets
 * saved from the tool bar appear in the browser and load, and the pin
 * editor's connections become the engine's maps. */

#include "plugin_test_util.h"

/* (before the X headers, whose macros clash with its signal names) */
#include "strips/meters/level_meter.h"

#include <array>
#include <functional>
#include <gtkmm/stock.h>

/* (before the X headers, whose macros the atom forge's names clash with) */
#include "velmor/plugins/lv2_plugin.h"
#include "velmor/plugins/io_plug.h"
#include "velmor/plugins/plugin_manager.h"

#include <X11/Xlib.h>
#include <gtk/gtk.h>
#include <lv2/atom/atom.h>
#include <gdk/gdkx.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>

#include "velmor/backend/dummy_backend.h"
#include "velmor/control/automation_list.h"
#include "velmor/plugins/read_only_control.h"
#include "velmor/plugins/region_fx_plugin.h"
#include "velmor/plugins/uri_map.h"
#include "zelt/xml.h"

#include "shared_widgets/automation_controller.h"
#include "text/control_names.h"
#include "text/control_value_format.h"
#include "plugins/windows/generic_pluginui.h"
#include "plugins/windows/plugin_display.h"
#include "widgets/fastmeter.h"
#include "widgets/velmor_button.h"
#include "strips/meters/gain_meter.h"
#include "routing/io_selector.h"
#include "plugins/windows/lv2_plugin_ui.h"
#include "plugins/windows/plugin_gui_x_errors.h"
#include "plugins/windows/new_plugin_preset_dialog.h"
#include "plugins/pins/plugin_pin_dialog.h"
#include "plugins/pins/plugin_pin_widget.h"
#include "plugins/windows/plugin_presets_ui.h"
#include "export/fft.h"
#include "plugins/windows/plugin_eq_gui.h"
#include "plugins/windows/plugin_ui.h"
#include "plugins/windows/plugin_load_stats_gui.h"
#include "plugins/windows/time_ctl_gui.h"
#include "plugins/processors/send_ui.h"
#include "plugins/selector/plugin_setup_dialog.h"
#include "velmor/mixer/return.h"
#include "velmor/mixer/send.h"
#include "velmor/mixer/io.h"
#include "shared_widgets/piano_keyboard.h"

using namespace VELMOR;
using namespace PluginsTest;

namespace {

class PluginWindowTest : public PluginFixture
{
protected:
	void TearDown () override
	{
		_windows.clear ();
		PluginFixture::TearDown ();
	}


	PluginUIWindow& window_for (std::shared_ptr<PluginInsert> pi, bool editor)
	{
		_windows.emplace_back (new PluginUIWindow (pi, false, editor));
		PluginUIWindow& w = *_windows.back ();
		w.set_title ("test");
		w.show ();
		EXPECT_TRUE (run_until ([&] () { return w.get_mapped (); }, 5000));
		drain ();
		return w;
	}

	std::vector<std::unique_ptr<PluginUIWindow>> _windows;
};

/* the deepest, largest X window below `w`: the GUI's own window inside the embedding */
Window
gui_window (Display* d, Window w, int& width, int& height)
{
	Window root, parent, *kids = nullptr;
	unsigned n = 0;
	Window best = 0;
	if (XQueryTree (d, w, &root, &parent, &kids, &n) && n > 0) {
		int best_area = 0;
		for (unsigned i = 0; i < n; ++i) {
			int cw = 0, ch = 0;
			Window c = gui_window (d, kids[i], cw, ch);
			if (cw * ch > best_area) {
				best_area = cw * ch;
				best = c;
				width = cw;
				height = ch;
			}
		}
		XFree (kids);
	}
	if (!best) {
		XWindowAttributes a;
		XGetWindowAttributes (d, w, &a);
		width = a.width;
		height = a.height;
		best = w;
	}
	return best;
}

/* how many of a sample of an X window's pixels are not its black background */
int
drawn_pixels (Display* d, Window w, int width, int height)
{
	/* (a window not viewable yet is an X error, not a crash) */
	gdk_error_trap_push ();
	XImage* img = XGetImage (d, w, 0, 0, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap);
	XSync (d, False);
	gdk_error_trap_pop ();
	if (!img) {
		return 0;
	}
	int n = 0;
	for (int y = 0; y < height; y += 8) {
		for (int x = 0; x < width; x += 8) {
			if ((XGetPixel (img, x, y) & 0xffffff) != 0) {
				++n;
			}
		}
	}
	XDestroyImage (img);
	return n;
}

/* pointer events sent to an X window, as the GUI tests of the plug-in line do */
struct Pointer {
	Display* d;
	Window w;
	int x = 0, y = 0;
	unsigned state = 0;
	void send (int type, int button)
	{
		XEvent ev = {};
		if (type == MotionNotify) {
			ev.xmotion.type = MotionNotify;
			ev.xmotion.display = d;
			ev.xmotion.window = w;
			ev.xmotion.root = DefaultRootWindow (d);
			ev.xmotion.x = x;
			ev.xmotion.y = y;
			ev.xmotion.state = state;
			ev.xmotion.same_screen = True;
		} else {
			ev.xbutton.type = type;
			ev.xbutton.display = d;
			ev.xbutton.window = w;
			ev.xbutton.root = DefaultRootWindow (d);
			ev.xbutton.x = x;
			ev.xbutton.y = y;
			ev.xbutton.state = state;
			ev.xbutton.button = (unsigned) button;
			ev.xbutton.same_screen = True;
			state = type == ButtonPress ? (state | Button1Mask) : (state & ~Button1Mask);
		}
		XSendEvent (d, w, False, type == MotionNotify ? PointerMotionMask : ButtonPressMask | ButtonReleaseMask, &ev);
		XFlush (d);
	}
};

/* The pin editor's routing drawing, driven as the pointer would: a motion
 * onto an element, a press, motions and a release over another. */
struct PinArea {
	PluginPinWidget& pw;
	explicit PinArea (PluginPinWidget& w) : pw (w) {}

	/* the elements have their places once the area was drawn */
	bool laid_out ()
	{
		return RouteTest::SessionFixture::run_until ([this] () {
			double x, y, w, h;
			return pw.routing_area ().get_mapped () && pw.element_box (PluginPinWidget::Input, DataType::AUDIO, 0, 0, x, y, w, h) && w > 0;
		});
	}
	void centre (PluginPinWidget::CtrlType t, uint32_t id, uint32_t ip, double& cx, double& cy, DataType dt = DataType::AUDIO)
	{
		double x = 0, y = 0, w = 0, h = 0;
		EXPECT_TRUE (pw.element_box (t, dt, id, ip, x, y, w, h)) << t << "/" << id << "/" << ip;
		cx = x + w / 2;
		cy = y + h / 2;
	}
	void press_at (PluginPinWidget::CtrlType t, uint32_t id, uint32_t ip, guint button = 1)
	{
		double x, y;
		centre (t, id, ip, x, y);
		RouteTest::motion (pw.routing_area (), x, y);
		RouteTest::press (pw.routing_area (), button, 0, x, y);
	}
	void release_at (PluginPinWidget::CtrlType t, uint32_t id, uint32_t ip, guint button = 1)
	{
		double x, y;
		centre (t, id, ip, x, y);
		RouteTest::motion (pw.routing_area (), x, y, button == 1 ? GDK_BUTTON1_MASK : GDK_BUTTON3_MASK);
		RouteTest::release (pw.routing_area (), button, 0, x, y);
		RouteTest::SessionFixture::drain ();
	}
	void drag (PluginPinWidget::CtrlType from, uint32_t from_id, uint32_t from_ip, PluginPinWidget::CtrlType to, uint32_t to_id, uint32_t to_ip)
	{
		press_at (from, from_id, from_ip);
		release_at (to, to_id, to_ip);
	}
	/* a click without movement: no motion between press and release */
	void click (PluginPinWidget::CtrlType t, uint32_t id, uint32_t ip, guint button = 1)
	{
		press_at (t, id, ip, button);
		double x, y;
		centre (t, id, ip, x, y);
		RouteTest::release (pw.routing_area (), button, 0, x, y);
		RouteTest::SessionFixture::drain ();
	}
};

/* what feeds pin `pin` of instance `k` ("-" for nothing), and what output `o` is fed by */
std::string
source_of (std::shared_ptr<PluginInsert> const& pi, uint32_t k, uint32_t pin)
{
	bool valid = false;
	uint32_t const s = pi->input_map (k).get (DataType::AUDIO, pin, &valid);
	return valid ? std::to_string (s) : "-";
}

std::string
feed_of (std::shared_ptr<PluginInsert> const& pi, uint32_t o)
{
	for (uint32_t k = 0; k < pi->get_count (); ++k) {
		bool valid = false;
		uint32_t const pin = pi->output_map (k).get_src (DataType::AUDIO, o, &valid);
		if (valid) {
			return "pin " + std::to_string (k) + ":" + std::to_string (pin);
		}
	}
	bool valid = false;
	uint32_t const in = pi->thru_map ().get (DataType::AUDIO, o, &valid);
	return valid ? "thru " + std::to_string (in) : "-";
}

} // namespace

/* The generic editor: a row per control input; moving its slider sets the
 * parameter, and the row follows the control when automation plays it. */
TEST_F (PluginWindowTest, GenericEditorWritesAndFollowsTheParameter)
{
	std::shared_ptr<Route> bus = input_bus ("Bus");
	std::shared_ptr<PluginInsert> pi = add (bus, eq_uri);
	PluginUIWindow& w = window_for (pi, false);
	ASSERT_TRUE (w.is_generic ());
	GenericPluginUI* ui = dynamic_cast<GenericPluginUI*> (w.pluginui ());
	ASSERT_TRUE (ui);
	std::vector<std::string> const frames = ui->frame_labels ();
	EXPECT_NE (std::find (frames.begin (), frames.end (), "Switches"), frames.end ()) << "the bands' on/off switches";
	EXPECT_NE (std::find (frames.begin (), frames.end (), "Controls"), frames.end ());

	uint32_t const gain_port = port (pi->plugin (), "b2_gain");
	GenericPluginUI::ControlUI* row = ui->row_for_port (gain_port);
	ASSERT_TRUE (row && row->controller ());
	Gtk::Adjustment* slider = row->controller ()->adjustment ();
	AutomationBarController* bar = dynamic_cast<AutomationBarController*> (row->controller ()->widget ());
	ASSERT_TRUE (bar) << "a continuous control is a bar";
	EXPECT_EQ (row->controller ()->get_name (), "ProcessorControlSlider");
	EXPECT_TRUE (row->controller ()->is_ancestor (*row));
	std::shared_ptr<AutomationControl> gain = pi->plugin_control (gain_port);

	/* a band's on/off is a switch: a button that turns the band over */
	{
		uint32_t const on_port = port (pi->plugin (), "b1_on");
		GenericPluginUI::ControlUI* sw = ui->row_for_port (on_port);
		ASSERT_TRUE (sw && sw->is_switch () && sw->controller ());
		VelmorWidgets::VelmorButton* b = dynamic_cast<VelmorWidgets::VelmorButton*> (sw->controller ()->widget ());
		ASSERT_TRUE (b);
		EXPECT_EQ (b->get_name (), "pluginui toggle");
		std::shared_ptr<AutomationControl> on = pi->plugin_control (on_port);
		EXPECT_TRUE (b->get_active ()) << "bands start on";
		on->set_value (0.0, ZELT::Controllable::NoGroup);
		EXPECT_TRUE (run_until ([&] () { return !b->get_active (); })) << "the button follows the control";
		sw->controller ()->adjustment ()->set_value (1.0);
		EXPECT_EQ (on->get_value (), 1.0) << "and the control the button";
	}
	float const dry = level ();

	/* the slider's top end is the range's top (+20 dB); what it sets, the engine hears */
	slider->set_value (1.0);
	EXPECT_NEAR (gain->get_value (), gain->upper (), 0.05);
	struct Case { double db; } const cases[] = { { 6.0 }, { -6.0 } };
	for (auto const& c : cases) {
		slider->set_value (gain->internal_to_interface (c.db));
		EXPECT_NEAR (gain->get_value (), c.db, 0.05);
		EXPECT_NEAR (db (level ()) - db (dry), c.db, 1.0) << c.db;
	}
	/* a value set elsewhere moves the slider */
	gain->set_value (3.0, ZELT::Controllable::NoGroup);
	EXPECT_TRUE (run_until ([&] () { return std::fabs (slider->get_value () - gain->internal_to_interface (3.0)) < 1e-6; }));

	/* automation playback: -12 dB for the first second, then +9 dB */
	std::shared_ptr<AutomationList> l = gain->alist ();
	ASSERT_TRUE (l);
	l->add (Temporal::timepos_t (0), -12.0);
	l->add (Temporal::timepos_t (48000), -12.0);
	l->add (Temporal::timepos_t (48001), 9.0);
	l->add (Temporal::timepos_t (10000000), 9.0);
	gain->set_automation_state (Play);
	drain ();
	EXPECT_EQ (row->automation_button ().get_text (), "Play");
	EXPECT_FALSE (row->controller ()->widget ()->get_sensitive ()) << "a playing control is not moved by hand";
	_session->request_locate (0, false, MustRoll);
	ASSERT_TRUE (run_until ([&] () { return _session->transport_rolling () && _session->audible_sample () > 12000; }, 10000));
	EXPECT_TRUE (run_until ([&] () { return std::fabs (slider->get_value () - gain->internal_to_interface (-12.0)) < 1e-6; }));
	ASSERT_TRUE (run_until ([&] () { return _session->audible_sample () > 60000; }, 10000));
	EXPECT_TRUE (run_until ([&] () { return std::fabs (slider->get_value () - gain->internal_to_interface (9.0)) < 1e-6; }));
	double xpos = 0;
	std::string const shown = bar->get_label (xpos);
	EXPECT_NE (shown.find ("9"), std::string::npos) << "the bar shows the control's own text: " << shown;
	_session->request_stop ();
	/* "Manual" on all rows frees them again */
	ui->set_all_automation (Off);
	drain ();
	EXPECT_TRUE (row->controller ()->widget ()->get_sensitive ());
}

/* How the generic editor's rows present themselves: named labels and value
 * displays, an automation button that says what it does, or why it does
 * nothing for a control kept from automation (which "all" buttons leave
 * alone too); outputs that count show their value alone, others a meter. */
TEST_F (PluginWindowTest, GenericEditorRowsSayWhatTheyShowAndWhetherTheyAutomate)
{
	std::shared_ptr<Route> bus = input_bus ("Rows");
	std::shared_ptr<PluginInsert> pi = add (bus, eq_uri);
	uint32_t const kept = port (pi->plugin (), "b2_gain"), free_port = port (pi->plugin (), "b2_freq");
	pi->plugin_control (kept)->set_flag (ZELT::Controllable::NotAutomatable);
	PluginUIWindow& w = window_for (pi, false);
	GenericPluginUI* ui = dynamic_cast<GenericPluginUI*> (w.pluginui ());
	ASSERT_TRUE (ui);

	struct Case {
		uint32_t port;
		bool sensitive;
		char const* tip;
	} const cases[] = {
		{ free_port, true, "Automation control" },
		{ kept, false, "This control cannot be automated" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.tip);
		GenericPluginUI::ControlUI* row = ui->row_for_port (c.port);
		ASSERT_TRUE (row);
		EXPECT_EQ (row->name_label ().get_name (), "PluginParameterLabel");
		EXPECT_EQ (row->automation_button ().get_name (), "plugin automation state button");
		EXPECT_EQ (row->automation_button ().is_sensitive (), c.sensitive);
		EXPECT_EQ (row->automatable (), c.sensitive);
		gchar* tip = gtk_widget_get_tooltip_text (GTK_WIDGET (row->automation_button ().gobj ()));
		EXPECT_EQ (std::string (tip ? tip : ""), c.tip);
		g_free (tip);
	}
	ui->set_all_automation (Write);
	drain ();
	EXPECT_EQ (pi->plugin_control (free_port)->automation_state (), Write);
	EXPECT_EQ (pi->plugin_control (kept)->automation_state (), Off) << "a control kept from automation is left alone";
	ui->set_all_automation (Off);

	/* outputs: a count shows its value alone, a level also a meter */
	struct Output {
		char const* uri;
		char const* symbol;
		bool meter;
	} const outputs[] = {
		{ "urn:praxel:test:text-props", "title_length", false },
		{ "urn:praxel:test:atom-echo", "last", true },
	};
	for (Output const& o : outputs) {
		SCOPED_TRACE (o.uri);
		std::shared_ptr<PluginInsert> opi = add (bus, o.uri);
		GenericPluginUI* oui = dynamic_cast<GenericPluginUI*> (window_for (opi, false).pluginui ());
		ASSERT_TRUE (oui);
		GenericPluginUI::ControlUI* row = oui->row_for_port (port (opi->plugin (), o.symbol));
		ASSERT_TRUE (row && !row->is_input ());
		ASSERT_TRUE (row->value_box ());
		EXPECT_EQ (row->value_box ()->get_name (), "ParameterValueDisplay");
		EXPECT_EQ (row->value_label ().get_name (), "ParameterValueDisplay");
		EXPECT_TRUE (row->value_box ()->is_ancestor (*row));
		EXPECT_EQ (row->meter () != nullptr, o.meter);
		EXPECT_TRUE (row->value_box ()->get_mapped ());
		if (o.meter) {
			ASSERT_TRUE (row->meter_packed ());
			EXPECT_TRUE (row->meter ()->is_ancestor (*row));
			EXPECT_TRUE (row->meter ()->get_mapped ());
			EXPECT_EQ (row->meter ()->hold_count (), 5);
			/* the meter shows where the output stands in its range */
			std::shared_ptr<ReadOnlyControl> out = opi->control_output (port (opi->plugin (), o.symbol));
			ASSERT_TRUE (out);
			ParameterDescriptor const& d = out->desc ();
			oui->output_update ();
			float const expected = std::max (0.f, std::min (1.f, (float) ((out->get_parameter () - d.lower) / (d.upper - d.lower))));
			EXPECT_NEAR (row->meter ()->get_level (), expected, 1e-4);
		}
	}
}

namespace {

/* a press of `button` in the middle of the widget, as the X server would
 * deliver it; true when a handler took it */
bool
press_on (Gtk::Widget& w, guint button)
{
	GdkEventButton ev = {};
	ev.type = GDK_BUTTON_PRESS;
	ev.button = button;
	ev.window = w.get_window ()->gobj ();
	ev.send_event = TRUE;
	ev.time = GDK_CURRENT_TIME;
	ev.x = w.get_allocation ().get_x () + w.get_allocation ().get_width () / 2;
	ev.y = w.get_allocation ().get_y () + w.get_allocation ().get_height () / 2;
	return gtk_widget_event (GTK_WIDGET (w.gobj ()), (GdkEvent*) &ev);
}

std::vector<std::string>
item_labels (Gtk::Menu& m)
{
	std::vector<std::string> v;
	for (Gtk::Widget* w : m.get_children ()) {
		if (Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (w)) {
			v.push_back (mi->get_label ());
		}
	}
	return v;
}

} // namespace

/* A row's automation button: the first button pops up the five states on
 * the button, the chosen one becomes the parameter's state and the
 * button's text, lit for any state but Manual; other buttons do nothing. */
TEST_F (PluginWindowTest, TheAutomationButtonsMenuSetsTheParametersState)
{
	std::shared_ptr<Route> bus = input_bus ("States");
	std::shared_ptr<PluginInsert> pi = add (bus, eq_uri);
	uint32_t const p = port (pi->plugin (), "b2_freq");
	GenericPluginUI* ui = dynamic_cast<GenericPluginUI*> (window_for (pi, false).pluginui ());
	ASSERT_TRUE (ui);
	GenericPluginUI::ControlUI* row = ui->row_for_port (p);
	ASSERT_TRUE (row && row->automatable ());
	VelmorWidgets::VelmorButton& button = row->automation_button ();
	ASSERT_TRUE (button.get_mapped ());
	EXPECT_EQ (button.get_text (), "Manual");
	EXPECT_FALSE (button.get_active ());

	for (guint other : { 2u, 3u }) {
		EXPECT_TRUE (press_on (button, other)) << "every press is taken";
		EXPECT_FALSE (ui->automation_state_menu ()) << "button " << other << " offers nothing";
	}

	struct Case {
		char const* item;
		AutoState state;
	} const cases[] = { { "Write", Write }, { "Touch", Touch }, { "Latch", Latch }, { "Play", Play }, { "Manual", Off } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.item);
		EXPECT_TRUE (press_on (button, 1));
		Gtk::Menu* m = ui->automation_state_menu ();
		ASSERT_TRUE (m);
		EXPECT_TRUE (run_until ([&] () { return m->get_mapped (); }));
		EXPECT_EQ (m->get_name (), "VelmorContextMenu");
		EXPECT_EQ (item_labels (*m), (std::vector<std::string> { "Manual", "Play", "Write", "Touch", "Latch" })) << "filled anew on each press";
		Gtk::MenuItem* chosen = nullptr;
		for (Gtk::Widget* w : m->get_children ()) {
			Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (w);
			if (mi && mi->get_label () == c.item) {
				chosen = mi;
			}
		}
		ASSERT_TRUE (chosen);
		m->activate_item (*chosen, true);
		EXPECT_TRUE (run_until ([&] () { return !m->get_mapped (); }));
		EXPECT_EQ (pi->get_parameter_automation_state (Noktal::Parameter (PluginAutomation, 0, p)), c.state);
		EXPECT_TRUE (run_until ([&] () { return button.get_text () == c.item; })) << button.get_text ();
		EXPECT_EQ (button.get_active (), c.state != Off);
	}
}

/* The descriptor picks a row's widget: named values that are a choice, or
 * that name every whole step, make a list (a switch with named values too);
 * named values that leave steps out make a slider; a note output shows its
 * value alone. */
TEST_F (PluginWindowTest, GenericEditorRowsTakeTheirWidgetFromTheDescriptor)
{
	std::shared_ptr<Route> bus = input_bus ("Widgets");
	std::shared_ptr<PluginInsert> pi = add (bus, "urn:praxel:test:tone-synth");
	GenericPluginUI* ui = dynamic_cast<GenericPluginUI*> (window_for (pi, false).pluginui ());
	ASSERT_TRUE (ui);
	enum Kind { List, Slider, Switch };
	struct Case {
		char const* symbol;
		Kind kind;
		size_t choices;
	} const cases[] = {
		{ "mode", List, 4 },   /* an integer from 0 to 3, every step named */
		{ "voices", Slider, 0 }, /* three names for four steps */
		{ "phase", List, 2 },  /* a switch whose values are named */
		{ "level", Slider, 0 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.symbol);
		GenericPluginUI::ControlUI* row = ui->row_for_port (port (pi->plugin (), c.symbol));
		ASSERT_TRUE (row);
		EXPECT_EQ (row->choices () != nullptr, c.kind == List);
		EXPECT_EQ (row->controller () != nullptr, c.kind == Slider);
		EXPECT_EQ (row->is_switch (), c.kind == Switch);
		if (row->choices ()) {
			EXPECT_EQ (row->choices ()->n_items (), c.choices);
		}
	}
	/* a chosen name sets the control, and the control's value shows its name;
	 * the list holds the control (to bind or learn it), a click on it sets
	 * nothing */
	GenericPluginUI::ControlUI* mode = ui->row_for_port (port (pi->plugin (), "mode"));
	EXPECT_EQ (mode->choices ()->get_controllable (), std::dynamic_pointer_cast<ZELT::Controllable> (pi->plugin_control (port (pi->plugin (), "mode"))));
	pi->plugin_control (port (pi->plugin (), "mode"))->set_value (2, ZELT::Controllable::NoGroup);
	EXPECT_TRUE (run_until ([&] () { return mode->choices ()->get_text () == "Saw"; })) << mode->choices ()->get_text ();

	/* ten changes before the GUI looks again: one refresh of the row */
	drain ();
	uint64_t const refreshes = mode->display_refreshes ();
	for (int n = 0; n < 10; ++n) {
		pi->plugin_control (port (pi->plugin (), "mode"))->set_value (n % 4, ZELT::Controllable::NoGroup);
	}
	EXPECT_TRUE (run_until ([&] () { return !mode->display_pending () && mode->display_refreshes () > refreshes; }));
	drain ();
	EXPECT_EQ (mode->display_refreshes (), refreshes + 1);
	EXPECT_EQ (mode->choices ()->get_text (), "Square") << "the last value (9 mod 4) shows";

	/* compact (a strip's panel of controls): one-letter states, and a list
	 * without automation button */
	{
		GenericPluginUI compact (pi, true, true);
		Gtk::Window holder;
		holder.add (compact);
		holder.show_all ();
		drain ();
		GenericPluginUI::ControlUI* level = compact.row_for_port (port (pi->plugin (), "level"));
		GenericPluginUI::ControlUI* list = compact.row_for_port (port (pi->plugin (), "mode"));
		ASSERT_TRUE (level && list);
		EXPECT_TRUE (level->automation_button ().get_visible ());
		EXPECT_EQ (level->automation_button ().get_text (), ControlNames::short_astate_string (Off));
		/* the state button as high as the row here, at its own size in the window */
		for (auto const& r : { std::make_pair (level, true), std::make_pair (ui->row_for_port (port (pi->plugin (), "level")), false) }) {
			gboolean expand = TRUE, fill = !r.second;
			guint padding = 0;
			GtkPackType pack = GTK_PACK_START;
			gtk_box_query_child_packing (GTK_BOX (r.first->gobj ()), GTK_WIDGET (r.first->automation_button ().gobj ()), &expand, &fill, &padding, &pack);
			EXPECT_FALSE (expand);
			EXPECT_EQ ((bool) fill, r.second) << (r.second ? "compact" : "window");
		}
		EXPECT_FALSE (list->automation_button ().get_visible ());
		pi->plugin_control (port (pi->plugin (), "level"))->set_automation_state (Write);
		EXPECT_TRUE (run_until ([&] () { return level->automation_button ().get_text () == ControlNames::short_astate_string (Write); }));
		pi->plugin_control (port (pi->plugin (), "level"))->set_automation_state (Off);
		drain ();
		EXPECT_EQ (ui->row_for_port (port (pi->plugin (), "level"))->automation_button ().get_text (), "Manual") << "the window's row keeps the long text";
		holder.remove ();
	}

	GenericPluginUI::ControlUI* note = ui->row_for_port (port (pi->plugin (), "last_note"));
	ASSERT_TRUE (note && !note->is_input ());
	EXPECT_EQ (note->meter (), nullptr) << "a note shows its value alone";
}

/* Our EQ's own GUI: embedded in the window through suil (not the generic
 * controls), shown with the engine's values, and a drag of its band handle
 * changes the engine's parameters. */
TEST_F (PluginWindowTest, OwnLV2GuiIsEmbeddedAndDragsReachTheEngine)
{
	std::shared_ptr<Route> bus = input_bus ("Bus");
	std::shared_ptr<PluginInsert> pi = add (bus, eq_uri);
	ASSERT_TRUE (PluginUIWindow::has_editor (pi->plugin ()));
	/* band 2 at 1 kHz, flat, every band on */
	std::shared_ptr<AutomationControl> freq = pi->plugin_control (port (pi->plugin (), "b2_freq"));
	std::shared_ptr<AutomationControl> gain = pi->plugin_control (port (pi->plugin (), "b2_gain"));
	freq->set_value (1000, ZELT::Controllable::NoGroup);
	gain->set_value (0, ZELT::Controllable::NoGroup);
	for (uint32_t e = 17; e <= 22; ++e) {
		pi->plugin_control (e)->set_value (1, ZELT::Controllable::NoGroup);
	}

	PluginUIWindow& w = window_for (pi, true);
	ASSERT_FALSE (w.is_generic ());
	LV2PluginUI* ui = dynamic_cast<LV2PluginUI*> (w.pluginui ());
	ASSERT_TRUE (ui && ui->ok ());
	ASSERT_TRUE (ui->gui_widget ());
	ASSERT_TRUE (run_until ([&] () { return ui->gui_widget ()->get_mapped () && ui->gui_widget ()->get_allocation ().get_width () > 100; }, 5000));

	Display* d = GDK_WINDOW_XDISPLAY (w.get_window ()->gobj ());
	int width = 0, height = 0;
	Window gw = 0;
	/* the GUI makes its window in its own time */
	ASSERT_TRUE (run_until ([&] () {
		gw = gui_window (d, GDK_WINDOW_XID (w.get_window ()->gobj ()), width, height);
		return width >= 400 && height >= 200 && std::abs (width * 9 - height * 16) < 64;
	}, 5000)) << width << "x" << height;
	/* the GUI takes pointer events once it has drawn itself (it drops those that
	 * come before): its window shows the graph then */
	ASSERT_TRUE (run_until ([&] () { return drawn_pixels (d, gw, width, height) > 0; }, 10000)) << "the GUI never drew";

	/* the handle of band 2 sits on the graph's 0 dB line at 1 kHz (GL units: y up,
	 * x from -w/h to w/h) */
	double const u = 2.0 / 450, hw = 16.0 / 9 - 42 * u, cy = 1 - 171 * u;
	double const px = std::log (1000.0 / 20) / std::log (1000.0) * 2 * hw - hw;
	double const gl_w = 2.0 * width / height;
	int const x0 = (int) std::lround ((px + gl_w / 2) / gl_w * width);
	int const y0 = (int) std::lround ((1.0 - cy) / 2.0 * height);
	Pointer ptr { d, gw };
	ptr.x = x0;
	ptr.y = y0;
	ptr.send (MotionNotify, 0);
	run_until ([] () { return false; }, 60);
	ptr.send (ButtonPress, 1);
	run_until ([] () { return false; }, 60);
	for (int i = 1; i <= 10; ++i) {
		ptr.x = x0 + 10 * i * width / 800;
		ptr.y = y0 - 10 * i * height / 450;
		ptr.send (MotionNotify, 0);
		run_until ([] () { return false; }, 40);
	}
	ptr.send (ButtonRelease, 1);
	EXPECT_TRUE (run_until ([&] () { return gain->get_value () > 2.0; })) << "gain " << gain->get_value ();
	EXPECT_GT (freq->get_value (), 1100.0);
	EXPECT_NEAR (gain->get_value (), 4.27, 1.0) << "100 pixels up of the design's 450";
	/* and the engine runs the new setting */
	EXPECT_GT (pi->plugin ()->get_parameter (port (pi->plugin (), "b2_gain")), 2.0f);

	/* the other way: a change in the engine reaches the GUI while it shows */
	EXPECT_TRUE (ui->updating ());
	uint32_t const b3 = port (pi->plugin (), "b3_gain");
	pi->plugin_control (b3)->set_value (-7.5, ZELT::Controllable::NoGroup);
	EXPECT_TRUE (run_until ([&] () { return ui->value_sent (b3) == -7.5f; })) << ui->value_sent (b3);
	w.hide ();
	EXPECT_TRUE (run_until ([&] () { return !ui->updating (); })) << "a hidden GUI is not fed";
	EXPECT_FALSE (ui->has_instance ()) << "a hidden window lets its GUI go";
	EXPECT_EQ (ui->gui_widget (), nullptr);
	drain ();

	/* shown again: a fresh GUI under the tool bar, starting from the engine's values */
	w.show ();
	ASSERT_TRUE (ui->has_instance ());
	ASSERT_TRUE (ui->gui_widget ());
	EXPECT_TRUE (ui->gui_widget ()->is_ancestor (*ui));
	EXPECT_TRUE (run_until ([&] () { return ui->gui_widget ()->get_mapped (); }, 5000));
	EXPECT_EQ (ui->value_sent (b3), -7.5f);
	EXPECT_TRUE (run_until ([&] () { return ui->updating (); }));
	w.hide ();
	drain ();
	EXPECT_FALSE (ui->has_instance ());
}

/* "Add" in the tool bar saves the current values as a user preset under the
 * name given; the preset browser lists it and loads it back. */
TEST_F (PluginWindowTest, PresetSavedFromTheToolbarAppearsInTheBrowserAndLoads)
{
	std::shared_ptr<Route> bus = input_bus ("Bus");
	std::shared_ptr<PluginInsert> pi = add (bus, eq_uri);
	PluginUIWindow& w = window_for (pi, false);
	PlugUIBase* ui = w.pluginui ();
	std::shared_ptr<AutomationControl> gain = pi->plugin_control (port (pi->plugin (), "b2_gain"));
	gain->set_value (5.5, ZELT::Controllable::NoGroup);

	DialogScript script ({ { "New Preset", [] (Gtk::Dialog& d) {
		NewPluginPresetDialog& np = dynamic_cast<NewPluginPresetDialog&> (d);
		EXPECT_FALSE (np.add_btn ()->get_sensitive ()) << "no name, no preset";
		np.name_entry ().set_text ("Vocal lift");
		EXPECT_TRUE (np.add_btn ()->get_sensitive ());
		np.response (Gtk::RESPONSE_ACCEPT);
	} } });
	ui->add_plugin_setting ();
	ASSERT_EQ (script.done (), 1u);
	EXPECT_EQ (ui->preset_dropdown ().get_text (), "Vocal lift");
	EXPECT_TRUE (ui->delete_preset_button ().get_sensitive ()) << "a user preset can be deleted";
	/* a change marks the preset modified */
	gain->set_value (1.0, ZELT::Controllable::NoGroup);
	pi->plugin ()->parameter_changed_externally ();
	EXPECT_TRUE (run_until ([&] () { return ui->preset_modified_label ().get_text () == "*"; }));

	ui->browse_presets ();
	PluginPresetsUI* browser = ui->preset_browser ();
	ASSERT_TRUE (browser);
	std::vector<std::string> const labels = browser->labels ();
	EXPECT_NE (std::find (labels.begin (), labels.end (), "Vocal lift"), labels.end ());

	gain->set_value (-8.0, ZELT::Controllable::NoGroup);
	ASSERT_TRUE (browser->select ("Vocal lift"));
	browser->load_selected ();
	EXPECT_TRUE (run_until ([&] () { return std::fabs (gain->get_value () - 5.5) < 1e-4; })) << gain->get_value ();

	/* a second dialog with that name: Add waits for "replace" */
	DialogScript again ({ { "New Preset", [] (Gtk::Dialog& d) {
		NewPluginPresetDialog& np = dynamic_cast<NewPluginPresetDialog&> (d);
		EXPECT_TRUE (np.add_btn ()->get_use_stock ());
		EXPECT_EQ (np.add_btn ()->get_label (), Gtk::Stock::ADD.id);
		/* another case is another name */
		np.name_entry ().set_text ("vocal lift");
		EXPECT_FALSE (np.replace_button ().is_sensitive ());
		EXPECT_TRUE (np.add_btn ()->get_sensitive ());
		np.name_entry ().set_text ("Vocal lift");
		EXPECT_FALSE (np.add_btn ()->get_sensitive ());
		np.replace_button ().set_active (true);
		EXPECT_TRUE (np.add_btn ()->get_sensitive ());
		np.response (Gtk::RESPONSE_CANCEL);
	} } });
	ui->add_plugin_setting ();
	EXPECT_EQ (again.done (), 1u);
}

/* The pin editor: on a stereo bus the mono EQ runs twice; dragging a wire
 * from the first input to the second instance's pin makes the engine feed it
 * the left channel, and the right output carries the left input's signal. */
TEST_F (PluginWindowTest, PinEditorConnectionsBecomeTheEnginesMaps)
{
	std::shared_ptr<Route> bus = add_bus ("Stereo", 2);
	bus->input ()->disconnect (nullptr);
	bus->input ()->audio (0)->connect ("system:capture_1");
	std::shared_ptr<PluginInsert> pi = add (bus, eq_uri);
	ASSERT_EQ (pi->get_count (), 2u) << "a mono plug-in on two channels runs twice";
	bool valid = false;
	EXPECT_EQ (pi->input_map (1).get (DataType::AUDIO, 0, &valid), 1u);
	EXPECT_TRUE (valid);
	float const right_before = (run_cycles (64), _dummy->playback_peak (1, true), run_cycles (16), _dummy->playback_peak (1, true));
	EXPECT_LT (right_before, 1e-3f) << "the right channel hears nothing";

	PluginPinDialog win (pi);
	win.show ();
	ASSERT_TRUE (run_until ([&] () { return win.get_mapped (); }));
	PluginPinWidget& pw = win.widget ();
	PinArea area (pw);
	ASSERT_TRUE (area.laid_out ());
	EXPECT_EQ (pw.shown_input_map (1).get (DataType::AUDIO, 0, &valid), 1u);
	EXPECT_TRUE (valid);
	area.drag (PluginPinWidget::Input, 0, 0, PluginPinWidget::Sink, 0, 1);
	EXPECT_EQ (pi->input_map (1).get (DataType::AUDIO, 0, &valid), 0u);
	EXPECT_TRUE (valid);
	EXPECT_EQ (pi->input_map (0).get (DataType::AUDIO, 0, &valid), 0u) << "the first instance keeps its input";

	run_cycles (64);
	_dummy->playback_peak (1, true);
	run_cycles (16);
	float const right = _dummy->playback_peak (1, true);
	EXPECT_NEAR (db (right), db (level ()), 0.5f) << "both outputs carry the left input";

	/* the editor shows the engine's map after it changed */
	EXPECT_TRUE (run_until ([&] () { bool v = false; return pw.shown_input_map (1).get (DataType::AUDIO, 0, &v) == 0u && v; }));
}

/* The latency button opens the override editor: plus and minus step by the chosen
 * unit and write the user latency at once, "Reset" drops it; the button shows the
 * latency in effect. */
TEST_F (PluginWindowTest, LatencyOverrideEditorWritesTheUserLatency)
{
	std::shared_ptr<Route> bus = input_bus ("Bus");
	std::shared_ptr<PluginInsert> pi = add (bus, eq_uri);
	ASSERT_EQ (pi->signal_latency (), 0);
	PluginUIWindow& w = window_for (pi, false);
	PlugUIBase* ui = w.pluginui ();
	EXPECT_EQ (ui->latency_button ().get_text (), "0");
	ui->latency_button_clicked ();
	TimeCtlGUI* ed = ui->latency_editor ();
	ASSERT_TRUE (ed);

	struct Case { int unit; int dir; samplecnt_t expect; } const cases[] = {
		{ 0, 1, 1 },                                  /* a sample */
		{ 1, 1, 49 },                                 /* a millisecond at 48 kHz */
		{ 2, 1, 49 + (samplecnt_t) _session->get_block_size () }, /* a period */
		{ 2, -1, 49 },
	};
	for (auto const& c : cases) {
		ed->units ().set_active (c.unit);
		ed->change_from_button (c.dir);
		EXPECT_EQ (pi->effective_latency (), c.expect) << "unit " << c.unit;
	}
	EXPECT_TRUE (run_until ([&] () { return ui->latency_button ().get_text () == "49 spl"; })) << ui->latency_button ().get_text ();
	ed->units ().set_active (1);
	for (int i = 0; i < 20; ++i) {
		ed->change_from_button (1);
	}
	EXPECT_TRUE (run_until ([&] () { return ui->latency_button ().get_text () == "21.02 ms"; }))
	        << ui->latency_button ().get_text () << ": 1009 samples at 48 kHz";
	ed->reset ();
	EXPECT_EQ (pi->user_latency (), 0);
	EXPECT_EQ (pi->effective_latency (), 0);
	EXPECT_DOUBLE_EQ (ed->adjustment ().get_value (), 0.0) << "shows the reported latency again";
	/* minus at 0 stays at 0 */
	ed->units ().set_active (0);
	ed->change_from_button (-1);
	EXPECT_EQ (pi->effective_latency (), 0);
}

TEST (FFTAnalyser, TransformOfKnownSignals)
{
	/* a unit impulse is flat, of phase 0; a cosine on bin 8 of 64 puts half its size there */
	GTKVelmor::FFT fft (64);
	ASSERT_EQ (32u, fft.bin_count ());
	std::vector<float> x (64, 0.f);
	x[0] = 1.f;
	fft.analyze (x.data (), GTKVelmor::FFT::NONE);
	fft.calculate ();
	for (uint32_t b = 0; b + 1 < fft.bin_count (); ++b) {
		EXPECT_NEAR (std::sqrt (fft.power_at (b)), 1.0, 1e-5) << b;
		EXPECT_NEAR (fft.phase_at (b), 0.0, 1e-6) << b;
	}
	/* the last kept bin is never filled */
	EXPECT_EQ (0.f, fft.power_at (31));
	for (size_t i = 0; i < 64; ++i) {
		x[i] = cosf (2 * M_PI * 8 * i / 64);
	}
	fft.reset ();
	fft.calculate ();
	EXPECT_EQ (0.f, fft.power_at (8)) << "nothing analysed since the reset";
	fft.analyze (x.data (), GTKVelmor::FFT::NONE);
	fft.calculate ();
	EXPECT_NEAR (std::sqrt (fft.power_at (8)), 32.0, 1e-3);
	EXPECT_NEAR (std::sqrt (fft.power_at (9)), 0.0, 1e-3);
	EXPECT_NEAR (fft.phase_at (8), 0.0, 1e-4);

	/* two blocks are averaged: the cosine and a sine on bin 4 (of phase -pi/2) */
	std::vector<float> y (64);
	for (size_t i = 0; i < 64; ++i) {
		y[i] = sinf (2 * M_PI * 4 * i / 64);
	}
	fft.analyze (y.data (), GTKVelmor::FFT::NONE);
	fft.calculate ();
	EXPECT_NEAR (fft.power_at (8), 32.0 * 32.0 / 2, 0.1);
	EXPECT_NEAR (fft.power_at (4), 32.0 * 32.0 / 2, 0.1);
	fft.reset ();
	fft.analyze (y.data (), GTKVelmor::FFT::NONE);
	EXPECT_NEAR (fft.phase_at (4), -M_PI / 2, 1e-4);

	/* the Hann window is made once and sums to 1; a windowed cosine keeps its bin */
	float* w = fft.get_hann_window ();
	EXPECT_EQ (w, fft.get_hann_window ());
	double sum = 0;
	for (size_t i = 0; i < 64; ++i) {
		sum += w[i];
	}
	EXPECT_NEAR (sum, 1.0, 1e-6);
	EXPECT_NEAR (w[0], 0.0, 1e-9);
	fft.reset ();
	fft.analyze (x.data (), GTKVelmor::FFT::HANN);
	fft.calculate ();
	EXPECT_NEAR (std::sqrt (fft.power_at (8)), 0.5, 1e-4);
	EXPECT_NEAR (std::sqrt (fft.power_at (7)), 0.25, 1e-4);
	EXPECT_NEAR (std::sqrt (fft.power_at (10)), 0.0, 1e-4);
}

/* The window's "Plugin analysis" section measures the EQ on an impulse: its band
 * shows at its frequency by its gain, flat far from it, and follows the controls. */
TEST_F (PluginWindowTest, AnalysisViewMeasuresTheResponse)
{
	std::shared_ptr<Route> bus = input_bus ("Bus");
	std::shared_ptr<PluginInsert> pi = add (bus, eq_uri);
	std::shared_ptr<AutomationControl> gain = pi->plugin_control (port (pi->plugin (), "b2_gain"));
	gain->set_value (9.0, ZELT::Controllable::NoGroup);
	PluginUIWindow& w = window_for (pi, false);
	PlugUIBase* ui = w.pluginui ();
	ui->analysis_expander ().set_expanded (true);
	PluginEqGui* view = ui->analysis_view ();
	ASSERT_TRUE (view);
	ASSERT_TRUE (run_until ([&] () { return view->get_mapped (); }));
	view->run_impulse_analysis ();
	struct Case { double freq; double gain; float expect; float tol; } const cases[] = {
		{ 1000, 9.0, 9.f, 1.0f }, { 60, 9.0, 0.f, 1.0f }, { 1000, -6.0, -6.f, 1.0f },
	};
	for (auto const& c : cases) {
		gain->set_value (c.gain, ZELT::Controllable::NoGroup);
		view->run_impulse_analysis ();
		float db = 0, phase = 0;
		ASSERT_TRUE (view->response_at (c.freq, db, phase));
		EXPECT_NEAR (db, c.expect, c.tol) << c.freq << " Hz with " << c.gain << " dB";
	}
	/* the frequency axis: the pixel of a frequency and back */
	EXPECT_NEAR (view->freq_at (view->x_at (1000, 400), 400), 1000, 1e-6);
	view->set_range (5);
	EXPECT_FLOAT_EQ (view->db_max (), 64.f);
}

/* The analysis graph: its grids and labels drawn once and kept until the
 * range or the phase option changes, the flat response of an EQ at rest as a
 * white line at 0 dB, a dotted line at the bin under the pointer and the
 * read-out of its frequency, level and phase. */
TEST_F (PluginWindowTest, AnalysisGraphDrawsItsGridsCurvesAndPointer)
{
	std::shared_ptr<Route> bus = input_bus ("Bus");
	std::shared_ptr<PluginInsert> pi = add (bus, eq_uri);
	PluginUIWindow& w = window_for (pi, false);
	PlugUIBase* ui = w.pluginui ();
	ui->analysis_expander ().set_expanded (true);
	PluginEqGui* view = ui->analysis_view ();
	ASSERT_TRUE (view);
	ASSERT_TRUE (run_until ([&] () { return view->get_mapped () && view->scales_cached (); })) << "drawn once shown";
	view->run_impulse_analysis ();
	float db = 1, phase = 1;
	ASSERT_TRUE (view->response_at (1000, db, phase));
	ASSERT_NEAR (db, 0.f, 0.1f) << "an EQ at rest passes everything";

	/* the controls beside the graph */
	bool range_label = false;
	for (Gtk::Widget* c : view->get_children ()) {
		if (Gtk::HBox* b = dynamic_cast<Gtk::HBox*> (c)) {
			for (Gtk::Widget* l : b->get_children ()) {
				if (Gtk::Label* t = dynamic_cast<Gtk::Label*> (l)) {
					range_label |= t->get_text () == "Range:";
				}
			}
		}
	}
	EXPECT_TRUE (range_label);
	EXPECT_EQ (view->info_label ().get_name (), "PluginAnalysisInfoLabel");
	EXPECT_TRUE (view->show_phase_button ().get_active ()) << "phase shown from the start";

	int const W = (int) view->area_width (), H = (int) view->area_height ();
	ASSERT_GE (W, 200);
	ASSERT_GE (H, 200);
	cairo_surface_t* img = cairo_image_surface_create (CAIRO_FORMAT_RGB24, W, H);
	auto paint = [&] () {
		cairo_t* cr = cairo_create (img);
		view->paint_graph (cr);
		cairo_destroy (cr);
		cairo_surface_flush (img);
	};
	auto rgb = [&] (int x, int y) {
		unsigned char const* d = cairo_image_surface_get_data (img) + y * cairo_image_surface_get_stride (img) + x * 4;
		return std::array<int, 3> { d[2], d[1], d[0] };
	};
	auto x_of = [&] (double hz) { return (int) std::lround (view->x_at (hz, W)); };
	/* a colour, give or take the rounding of its alpha */
	auto near = [] (std::array<int, 3> const& a, std::array<int, 3> const& b) {
		return std::abs (a[0] - b[0]) <= 2 && std::abs (a[1] - b[1]) <= 2 && std::abs (a[2] - b[2]) <= 2;
	};
	paint ();

	/* below the lowest level line and the phase grid: the frequency lines alone */
	int const low = (int) (H * 22.5 / 24);
	EXPECT_TRUE (near (rgb (x_of (1000), low), { 77, 77, 77 })) << "the 1k line";
	EXPECT_EQ (rgb (x_of (1000) + 4, low), (std::array<int, 3> { 0, 0, 0 })) << "the black background";
	/* the 1k label runs down from the top, left of its line */
	int label = 0;
	for (int x = x_of (1000) - 14; x < x_of (1000) - 1; ++x) {
		for (int y = 3; y < 30; ++y) {
			label = std::max (label, rgb (x, y)[0]);
		}
	}
	EXPECT_GT (label, 60) << "the 1k label";
	EXPECT_LE (label, 102);

	/* the level grid of 3 dB steps: +9 dB dashed (clear of the phase grid) */
	int const x_mid = (x_of (2000) + x_of (5000)) / 2;
	int const y3 = (int) std::lround (view->level_y (9));
	int lit = 0, dark = 0;
	for (int x = x_mid - 8; x < x_mid + 8; ++x) {
		(near (rgb (x, y3), { 51, 51, 51 }) ? lit : dark) += 1;
	}
	EXPECT_GT (lit, 3) << "the +9 dB line";
	EXPECT_GT (dark, 3) << "dashed";
	/* the phase grid: 45 degrees up */
	int const y45 = (int) std::lround ((H - H / 8.0) / 2.0);
	EXPECT_TRUE (near (rgb (x_mid, y45), { 82, 92, 20 }));
	/* the flat response: white at 0 dB */
	std::array<int, 3> const flat = rgb (x_mid, (int) std::lround (view->level_y (0)));
	EXPECT_GE (flat[0], 240);
	EXPECT_GE (flat[2], 240);

	/* the phase option off: no phase grid at once */
	view->show_phase_button ().set_active (false);
	EXPECT_FALSE (view->scales_cached ());
	paint ();
	EXPECT_EQ (rgb (x_mid, y45), (std::array<int, 3> { 0, 0, 0 }));

	/* the pointer at 3 kHz: a dotted line there and the read-out */
	GdkEventMotion ev = GdkEventMotion ();
	ev.type = GDK_MOTION_NOTIFY;
	ev.window = view->graph_area ().get_window ()->gobj ();
	ev.x = x_of (3000);
	ev.y = H / 2;
	gtk_widget_event (GTK_WIDGET (view->graph_area ().gobj ()), (GdkEvent*) &ev);
	int const px = view->pointer_bin_x ();
	EXPECT_NEAR (px, x_of (3000), 1);
	std::string const text = view->info_label ().get_text ();
	EXPECT_EQ (text.find ("3."), 0u) << text;
	EXPECT_NE (text.find ("kHz   +0.0dB"), std::string::npos) << text;
	EXPECT_EQ (text.find ("\u00b0"), std::string::npos) << "no phase while it is not shown: " << text;
	paint ();
	int white = 0, black = 0;
	for (int y = low - 6; y < low + 6; ++y) {
		int const v = rgb (px, y)[0];
		white += v > 120;
		black += v < 20;
	}
	EXPECT_GT (white, 2) << "the pointer's line";
	EXPECT_GT (black, 2) << "dotted";

	/* at the left edge: 1 Hz and no line */
	view->update_pointer_info (0);
	EXPECT_EQ (view->info_label ().get_text ().find ("1Hz"), 0u) << view->info_label ().get_text ();
	EXPECT_EQ (view->pointer_bin_x (), 0);
	cairo_surface_destroy (img);
}

/* "Manual Config" keeps the insert's present shape as a manual configuration, in
 * which outputs can be added; switched off, the engine configures it again. */
TEST_F (PluginWindowTest, ManualPinConfigurationAndItsReset)
{
	std::shared_ptr<Route> bus = add_bus ("Stereo", 2);
	std::shared_ptr<PluginInsert> pi = add (bus, eq_uri);
	PluginPinDialog win (pi);
	win.show ();
	ASSERT_TRUE (run_until ([&] () { return win.get_mapped (); }));
	PluginPinWidget& pw = win.widget ();
	EXPECT_FALSE (pi->custom_cfg ());
	EXPECT_FALSE (pw.port_button (true, DataType::AUDIO).get_sensitive ()) << "outputs change in a manual configuration only";
	click (pw.manual_button (), 1);
	EXPECT_TRUE (pi->custom_cfg ());
	EXPECT_EQ (pi->get_count (), 2u);
	drain ();
	uint32_t const outs = pi->output_streams ().n_audio ();
	ASSERT_TRUE (run_until ([&] () { return pw.port_button (true, DataType::AUDIO).get_sensitive (); }));
	click (pw.port_button (true, DataType::AUDIO), 1);
	EXPECT_EQ (pi->output_streams ().n_audio (), outs + 1);
	drain ();
	ASSERT_TRUE (pw.port_button (false, DataType::AUDIO).get_sensitive ());
	click (pw.port_button (false, DataType::AUDIO), 1);
	EXPECT_EQ (pi->output_streams ().n_audio (), outs);
	drain ();
	click (pw.manual_button (), 1);
	EXPECT_FALSE (pi->custom_cfg ());
	EXPECT_EQ (pi->get_count (), 2u);
	EXPECT_TRUE (_reports.empty ()) << _reports.front ();
}

/* The generic editor of an instrument offers the audition keyboard: a key
 * pressed on it sounds the instrument (our test drum box: note 36 is its
 * kick) with the velocity of the editor's spin button, and its release ends
 * the note. Effects get the analysis section instead. */
TEST_F (PluginWindowTest, GenericEditorKeyboardPlaysTheInstrument)
{
	std::shared_ptr<Route> bus = add_bus ("Drums", 1);
	bus->input ()->disconnect (nullptr);
	std::shared_ptr<PluginInsert> pi = add (bus, "urn:peer-audio:lv2:drums");
	ASSERT_TRUE (pi->ui_elements () & PlugInsertBase::MIDIKeyboard);
	PluginUIWindow& w = window_for (pi, false);
	ASSERT_TRUE (w.is_generic ());
	GenericPluginUI* ui = dynamic_cast<GenericPluginUI*> (w.pluginui ());
	ASSERT_TRUE (ui);
	APianoKeyboard* kb = ui->keyboard ();
	ASSERT_TRUE (kb);
	EXPECT_EQ (ui->keyboard_expander_widget ().get_label (), "MIDI Keyboard (audition only)");
	EXPECT_FALSE (ui->keyboard_expander_widget ().get_expanded ());
	EXPECT_EQ (ui->analysis_expander ().get_parent (), nullptr) << "an instrument's editor has the keyboard in its place";
	EXPECT_EQ (ui->keyboard_channel ().get_value_as_int (), 1);
	EXPECT_EQ (ui->keyboard_velocity ().get_value_as_int (), 100);

	int w0, h0;
	w.get_size (w0, h0);
	ui->keyboard_expander_widget ().set_expanded (true);
	ASSERT_TRUE (run_until ([&] () { return kb->get_mapped () && kb->key_rect (36).get_width () > 0; }));
	int h_open;
	ASSERT_TRUE (run_until ([&] () { w.get_size (w0, h_open); return h_open > h0; }));

	float const silent = level ();
	EXPECT_LT (silent, 1e-4f);

	struct Case {
		int channel, velocity;
		float peak; /* the kick: half scale at full velocity, less the 3 dB of the mono bus's centre pan */
	} const cases[] = { { 1, 127, 0.5f * 0.7071f }, { 10, 64, 0.5f * 0.7071f * 64 / 127 } };
	for (auto const& c : cases) {
		ui->keyboard_channel ().set_value (c.channel);
		ui->keyboard_velocity ().set_value (c.velocity);
		Gdk::Rectangle const r = kb->key_rect (36);
		int const x = r.get_x () + r.get_width () / 2;
		int const y = r.get_height () - 5; /* the click would give 118: the spin button decides */
		ASSERT_TRUE (press (*kb, 1, 0, x, y));
		EXPECT_TRUE (kb->note_pressed (36));
		EXPECT_NEAR (level (), c.peak, 0.02f) << "channel " << c.channel << " velocity " << c.velocity;
		ASSERT_TRUE (release (*kb, 1, 0, x, y));
		EXPECT_LT (level (), 1e-4f) << "the release ends the note";
	}

	/* closing the keyboard gives its height back */
	int const box_h = kb->get_parent ()->get_allocation ().get_height ();
	ui->keyboard_expander_widget ().set_expanded (false);
	EXPECT_EQ (kb->get_parent ()->get_parent (), nullptr);
	int h_closed;
	EXPECT_TRUE (run_until ([&] () { w.get_size (w0, h_closed); return h_closed == h_open - box_h; }))
	        << h_open << " - " << box_h << " != " << h_closed;

	/* an effect: no keyboard, the analysis section instead */
	std::shared_ptr<PluginInsert> eq = add (input_bus ("Bus"), eq_uri);
	EXPECT_FALSE (eq->ui_elements () & PlugInsertBase::MIDIKeyboard);
	GenericPluginUI plain (eq);
	EXPECT_EQ (plain.keyboard (), nullptr);
	EXPECT_EQ (plain.analysis_expander ().get_parent (), &plain);
}

/* The program table of an instrument: a dropdown per channel showing what
 * the plug-in was last sent ("--Unset--" before anything), by its numbers
 * where no MIDI names know it; choosing a program outside a MIDI track sends
 * bank select and program change to the plug-in itself, which the table then
 * shows. On a MIDI track the choice goes to the track's controls. */
TEST_F (PluginWindowTest, ProgramTableSendsAndFollowsThePrograms)
{
	std::shared_ptr<Route> bus = add_bus ("Drums", 1);
	std::shared_ptr<PluginInsert> pi = add (bus, "urn:peer-audio:lv2:drums");
	GenericPluginUI ui (pi);
	std::vector<VelmorWidgets::VelmorDropdown*> const& dd = ui.program_dropdowns ();
	ASSERT_EQ (dd.size (), 16u);
	EXPECT_EQ (ui.program_table_title (), "MIDI Programs (volatile)");
	{
		/* the table follows the plug-in's own controls */
		GenericPluginUI synth (add (bus, "urn:praxel:test:tone-synth"));
		std::vector<std::string> const frames = synth.frame_labels ();
		auto const table = std::find (frames.begin (), frames.end (), "MIDI Programs (volatile)");
		ASSERT_NE (table, frames.end ());
		auto const controls = std::find (frames.begin (), frames.end (), "Controls");
		ASSERT_NE (controls, frames.end ());
		EXPECT_LT (controls, table);
	}
	for (size_t c = 0; c < 16; ++c) {
		EXPECT_EQ (dd[c]->get_text (), "--Unset--") << c;
		EXPECT_EQ (dd[c]->n_items (), 0u) << "a plug-in without MIDI names lists no programs";
	}

	struct Case {
		uint8_t channel;
		uint32_t msb, lsb, program;
		char const* shown;
	} const cases[] = {
		{ 1, 0, 3, 5, "Bank 1,4 Pgm 6" },
		{ 2, 1, 72, 9, "Bank 2,73 Pgm 10" }, /* bank 200 */
		{ 15, 127, 127, 127, "Bank 128,128 Pgm 128" },
		{ 2, 0, 0, 0, "Bank 1,1 Pgm 1" },
	};
	for (auto const& c : cases) {
		uint32_t const key = (c.msb * 128 + c.lsb) * 128 + c.program;
		ui.midi_bank_patch_select (c.channel, key);
		EXPECT_TRUE (run_until ([&] () { return pi->plugin ()->bank_patch (c.channel) == key; }))
		        << "the plug-in was sent bank " << c.msb << "/" << c.lsb << " program " << c.program;
		EXPECT_TRUE (run_until ([&] () { return dd[c.channel]->get_text () == c.shown; }))
		        << dd[c.channel]->get_text () << " for " << c.shown;
	}
	EXPECT_EQ (dd[0]->get_text (), "--Unset--") << "other channels keep theirs";
	EXPECT_EQ (dd[1]->get_text (), "Bank 1,4 Pgm 6");

	/* an effect keeps no programs */
	GenericPluginUI plain (add (input_bus ("Bus"), eq_uri));
	EXPECT_TRUE (plain.program_dropdowns ().empty ());
	EXPECT_EQ (plain.program_table_title (), "");

	/* on a MIDI track: the track's bank and program controls of the channel */
	MidiTrackList ml = _session->new_midi_track (ChanCount (DataType::MIDI, 1), ChanCount (DataType::AUDIO, 2), false,
	                                             PluginInfoPtr (), nullptr, nullptr, 1, "Keys", PresentationInfo::max_order, Normal, false, false);
	ASSERT_EQ (ml.size (), 1u);
	std::shared_ptr<MidiTrack> mt = ml.front ();
	std::shared_ptr<PluginInsert> on_track = add (mt, "urn:peer-audio:lv2:drums");
	GenericPluginUI track_ui (on_track);
	EXPECT_EQ (track_ui.program_table_title (), "MIDI Programs (sent to track)");
	track_ui.midi_bank_patch_select (2, 200 * 128 + 9);
	struct Control {
		AutomationType type;
		uint32_t id;
		double value;
	} const controls[] = { { MidiCCAutomation, 0, 1 }, { MidiCCAutomation, 32, 72 }, { MidiPgmChangeAutomation, 0, 9 } };
	for (auto const& c : controls) {
		std::shared_ptr<AutomationControl> ac = mt->automation_control (Noktal::Parameter (c.type, 2, c.id));
		ASSERT_TRUE (ac) << c.type << "/" << c.id;
		EXPECT_DOUBLE_EQ (ac->get_value (), c.value) << c.type << "/" << c.id;
	}
}

/* Editing wires in the pin editor's drawing: a picked-up wire moves to
 * another pin or, dropped where it was, stays; two clicks connect a pair and
 * clicking it again parts it; a thru wire takes its output from the plug-in
 * pin that fed it; the right button removes an element's wires; the menu
 * on empty space clears the maps; a drag onto an element of the wrong kind
 * changes nothing. */
TEST_F (PluginWindowTest, PinEditorEditsWiresByPointer)
{
	std::shared_ptr<Route> bus = add_bus ("Stereo", 2);
	std::shared_ptr<PluginInsert> pi = add (bus, eq_uri);
	ASSERT_EQ (pi->get_count (), 2u);
	PluginPinDialog win (pi);
	win.show ();
	ASSERT_TRUE (run_until ([&] () { return win.get_mapped (); }));
	PluginPinWidget& pw = win.widget ();
	PinArea area (pw);
	ASSERT_TRUE (area.laid_out ());
	using W = PluginPinWidget;

	/* the drawing: ports above and below, the pins on the instance boxes between */
	double ix, iy, iw, ih, sx, sy, sw, sh, ox, oy, ow, oh;
	ASSERT_TRUE (pw.element_box (W::Input, DataType::AUDIO, 0, 0, ix, iy, iw, ih));
	ASSERT_TRUE (pw.element_box (W::Sink, DataType::AUDIO, 0, 1, sx, sy, sw, sh));
	ASSERT_TRUE (pw.element_box (W::Output, DataType::AUDIO, 1, 0, ox, oy, ow, oh));
	EXPECT_LT (iy + ih, sy);
	EXPECT_LT (sy + sh, oy);
	EXPECT_GT (sx, ix) << "the second instance's pin lies right of the first input";
	RouteTest::Pixels const px = RouteTest::grab (pw.routing_area ());
	ASSERT_GT (px.width, 0);
	EXPECT_EQ (px.at ((int) (ix + iw / 2), (int) (iy + ih / 3)), 0x4a8a0eu) << "an audio port is drawn green";

	struct Step {
		char const* what;
		std::function<void ()> act;
		char const* in0; /* sources of instance 0's and 1's pin */
		char const* in1;
		char const* out0; /* feeds of outputs 0 and 1 */
		char const* out1;
	};
	Step const steps[] = {
		{ "the default", [] () {}, "0", "1", "pin 0:0", "pin 1:0" },
		{ "a wire picked up at pin 1:0 moves to pin 0:0", [&] () { area.drag (W::Sink, 0, 1, W::Sink, 0, 0); }, "1", "-", "pin 0:0", "pin 1:0" },
		{ "dropped where it was, it stays", [&] () { area.drag (W::Sink, 0, 0, W::Sink, 0, 0); }, "1", "-", "pin 0:0", "pin 1:0" },
		{ "and stays selected: a click on input 0 connects them", [&] () { area.click (W::Input, 0, 0); }, "0", "-", "pin 0:0", "pin 1:0" },
		{ "two clicks connect input 0 to pin 1:0", [&] () { area.click (W::Input, 0, 0); area.click (W::Sink, 0, 1); }, "0", "0", "pin 0:0", "pin 1:0" },
		{ "clicking the pair again parts it", [&] () { area.click (W::Input, 0, 0); area.click (W::Sink, 0, 1); }, "0", "-", "pin 0:0", "pin 1:0" },
		{ "a thru wire takes output 1 from its pin", [&] () { area.drag (W::Input, 1, 0, W::Output, 1, 0); }, "0", "-", "pin 0:0", "thru 1" },
		{ "the plug-in pin takes it back", [&] () { area.drag (W::Source, 0, 1, W::Output, 1, 0); }, "0", "-", "pin 0:0", "pin 1:0" },
		{ "pin 0:0 onto output 1 unmaps what fed it", [&] () { area.drag (W::Source, 0, 0, W::Output, 1, 0); }, "0", "-", "-", "pin 0:0" },
		{ "a source onto a sink (not a pair) changes nothing", [&] () { area.drag (W::Source, 0, 1, W::Sink, 0, 1); }, "0", "-", "-", "pin 0:0" },
		{ "the right button frees input 0", [&] () { area.click (W::Input, 0, 0, 3); }, "-", "-", "-", "pin 0:0" },
		{ "\"Reset to default\"", [&] () { pw.reset_mapping (); }, "0", "1", "pin 0:0", "pin 1:0" },
		{ "\"Disconnect Outputs\"", [&] () { pw.clear_mapping (W::ClearOutputs); }, "0", "1", "-", "-" },
		{ "\"Disconnect All\"", [&] () { pw.reset_mapping (); pw.clear_mapping (W::ClearAll); }, "-", "-", "-", "-" },
	};
	for (auto const& st : steps) {
		st.act ();
		drain ();
		EXPECT_EQ (source_of (pi, 0, 0), st.in0) << st.what;
		EXPECT_EQ (source_of (pi, 1, 0), st.in1) << st.what;
		EXPECT_EQ (feed_of (pi, 0), st.out0) << st.what;
		EXPECT_EQ (feed_of (pi, 1), st.out1) << st.what;
		/* the drawing follows what the insert holds */
		EXPECT_TRUE (run_until ([&] () { return pw.shown_input_map (1) == pi->input_map (1) && pw.shown_output_map (0) == pi->output_map (0) && pw.shown_thru_map () == pi->thru_map (); }))
		        << st.what;
		ASSERT_TRUE (area.laid_out ());
	}

	/* a right click on empty space offers the menu */
	RouteTest::motion (pw.routing_area (), 2, 2);
	RouteTest::press (pw.routing_area (), 3, 0, 2, 2);
	RouteTest::release (pw.routing_area (), 3, 0, 2, 2);
	EXPECT_TRUE (run_until ([&] () { return pw.reset_menu ().get_mapped (); }));
	pw.reset_menu ().popdown ();
}

/* A region effect's window has the tail-time button in the latency
 * button's place; its editor steps the user tail time by the chosen unit,
 * follows a change made elsewhere without writing it back, and "Reset" drops
 * the override. The override is kept in the effect's state. */
TEST_F (PluginWindowTest, TailTimeEditorOfARegionEffect)
{
	std::shared_ptr<RegionFxPlugin> fx = std::make_shared<RegionFxPlugin> (*_session, Temporal::AudioTime, load (LV2, eq_uri));
	ASSERT_TRUE (fx->configure (1));
	ASSERT_EQ (fx->signal_tailtime (), 0);
	PluginUIWindow w (fx, false, false);
	w.show ();
	ASSERT_TRUE (run_until ([&] () { return w.get_mapped (); }));
	PlugUIBase* ui = w.pluginui ();
	ASSERT_TRUE (ui);
	EXPECT_NE (ui->tail_time_button ().get_parent (), nullptr);
	EXPECT_EQ (ui->latency_button ().get_parent (), nullptr) << "a region effect has no latency button";

	ui->tailtime_button_clicked ();
	TimeCtlGUI* ed = ui->tail_time_editor ();
	ASSERT_TRUE (ed && ui->tail_time_window ());
	EXPECT_EQ (ui->tail_time_window ()->get_title (), "Edit Tail Time");
	EXPECT_DOUBLE_EQ (ed->adjustment ().get_upper (), 20.0 * _session->sample_rate ()) << "twenty seconds";
	EXPECT_FALSE (fx->has_user_tailtime ()) << "showing the reported value writes nothing";

	samplecnt_t const period = _session->get_block_size ();
	struct Case { int unit; int dir; samplecnt_t expect; } const cases[] = {
		{ 1, 1, 48 },          /* a millisecond at 48 kHz */
		{ 0, 1, 49 },          /* a sample */
		{ 2, 1, 49 + period }, /* a period */
		{ 2, -1, 49 },
		{ 1, -1, 1 },
		{ 1, -1, 0 },          /* not below 0 */
	};
	for (auto const& c : cases) {
		ed->units ().set_active (c.unit);
		ed->change_from_button (c.dir);
		EXPECT_TRUE (fx->has_user_tailtime ());
		EXPECT_EQ (fx->effective_tailtime (), c.expect) << "unit " << c.unit << " dir " << c.dir;
	}

	/* a change made elsewhere: shown, not written back */
	fx->set_user_tailtime (4800);
	ed->refresh ();
	EXPECT_DOUBLE_EQ (ed->adjustment ().get_value (), 4800.0);
	EXPECT_EQ (fx->user_tailtime (), 4800);
	EXPECT_TRUE (run_until ([&] () { return ui->tail_time_button ().get_text ().find ("100") != std::string::npos; }))
	        << ui->tail_time_button ().get_text () << ": 4800 samples are 100 ms";

	/* kept in the state */
	XMLNode& state = fx->get_state ();
	std::shared_ptr<RegionFxPlugin> copy = std::make_shared<RegionFxPlugin> (*_session, Temporal::AudioTime, load (LV2, eq_uri));
	ASSERT_EQ (copy->set_state (state, 0), 0);
	delete &state;
	EXPECT_TRUE (copy->has_user_tailtime ());
	EXPECT_EQ (copy->effective_tailtime (), 4800);

	ed->reset ();
	EXPECT_FALSE (fx->has_user_tailtime ());
	EXPECT_EQ (fx->effective_tailtime (), 0);
	EXPECT_DOUBLE_EQ (ed->adjustment ().get_value (), 0.0);
}

/* The tool bar's buttons carry their icons; reset is offered only while no
 * control plays automation, as the engine reports it; the side windows stand
 * over the plug-in's window; a section closed gives its height back to the
 * window and keeps its view for the next opening (the load graph stops
 * polling meanwhile); a description comes only from the plug-in. */
TEST_F (PluginWindowTest, ToolbarIconsResetAndSectionsFollowTheirInsert)
{
	std::shared_ptr<Route> bus = input_bus ("Bus");
	std::shared_ptr<PluginInsert> pi = add (bus, eq_uri);
	PluginUIWindow& w = window_for (pi, false);
	PlugUIBase* ui = w.pluginui ();
	ASSERT_TRUE (ui);

	using namespace VelmorWidgets;
	struct { VelmorButton& b; VelmorIcon::Icon icon; char const* what; } const icons[] = {
		{ ui->add_preset_button (), VelmorIcon::PsetAdd, "add" },
		{ ui->save_preset_button (), VelmorIcon::PsetSave, "save" },
		{ ui->delete_preset_button (), VelmorIcon::PsetDelete, "delete" },
		{ ui->preset_browser_button (), VelmorIcon::PsetBrowse, "browse" },
		{ ui->reset_button (), VelmorIcon::PluginReset, "reset" },
		{ ui->bypass_button (), VelmorIcon::PowerOnOff, "bypass" },
		{ ui->latency_button (), VelmorIcon::Latency, "latency" },
		{ ui->tail_time_button (), VelmorIcon::TailTime, "tail time" },
	};
	for (auto const& c : icons) {
		EXPECT_EQ (c.b.icon (), c.icon) << c.what;
	}
	EXPECT_FALSE (ui->latency_button ().get_text ().empty ()) << "the latency button shows its text beside the icon";

	/* a control that plays automation keeps its value: no reset */
	std::shared_ptr<AutomationControl> gain = pi->plugin_control (port (pi->plugin (), "b2_gain"));
	gain->alist ()->add (Temporal::timepos_t (0), -6.0);
	gain->alist ()->add (Temporal::timepos_t (48000), 3.0);
	ASSERT_TRUE (ui->reset_button ().get_sensitive ());
	pi->set_parameter_automation_state (gain->parameter (), Play);
	EXPECT_TRUE (run_until ([&] () { return !ui->reset_button ().get_sensitive (); })) << "play mode";
	pi->set_parameter_automation_state (gain->parameter (), Off);
	EXPECT_TRUE (run_until ([&] () { return ui->reset_button ().get_sensitive (); })) << "manual again";

	ui->latency_button_clicked ();
	ASSERT_TRUE (ui->latency_editor ());
	Gtk::Window* lw = dynamic_cast<Gtk::Window*> (ui->latency_editor ()->get_toplevel ());
	ASSERT_TRUE (lw);
	EXPECT_EQ (lw->get_transient_for (), &w) << "the latency editor stands over its plug-in's window";

	/* the description: what the plug-in says of itself, or nothing */
	std::string const docs = pi->plugin ()->get_docs ();
	ui->description_expander ().set_expanded (true);
	drain ();
	Gtk::Label* d = dynamic_cast<Gtk::Label*> (ui->description_expander ().get_child ());
	if (docs.empty ()) {
		EXPECT_EQ (ui->description_expander ().get_child (), nullptr) << "no text of our own for a plug-in that says nothing";
	} else {
		ASSERT_TRUE (d);
		EXPECT_EQ (d->get_text (), docs);
	}
	ui->description_expander ().set_expanded (false);
	drain ();
	EXPECT_EQ (ui->description_expander ().get_child (), nullptr);

	struct Section { char const* what; Gtk::Expander& e; std::function<Gtk::Widget* ()> view; bool graph; } const sections[] = {
		{ "analysis", ui->analysis_expander (), [ui] () -> Gtk::Widget* { return ui->analysis_view (); }, false },
		{ "cpu profile", ui->cpu_profile_expander (), [ui] () -> Gtk::Widget* { return ui->load_graph (); }, true },
	};
	for (auto const& s : sections) {
		s.e.set_expanded (true);
		Gtk::Widget* view = s.view ();
		ASSERT_TRUE (view) << s.what;
		ASSERT_TRUE (run_until ([&] () { return view->get_mapped () && view->get_height () > 1; })) << s.what;
		int ww = 0, h_open = 0;
		ASSERT_TRUE (run_until ([&] () { w.get_size (ww, h_open); return h_open > view->get_height (); })) << s.what;
		int const h_view = view->get_height ();
		if (s.graph) {
			EXPECT_TRUE (ui->load_graph ()->updating ());
		}
		s.e.set_expanded (false);
		EXPECT_EQ (s.e.get_child (), nullptr) << s.what << ": out of its section";
		/* (never below what the window's contents need) */
		int const want = std::max (h_open - h_view, w.size_request ().height);
		int h_closed = 0;
		EXPECT_TRUE (run_until ([&] () { w.get_size (ww, h_closed); return h_closed == want; }))
		        << s.what << ": the window gives back the section's height: " << h_closed << " of " << h_open << ", " << want << " wanted";
		EXPECT_LT (want, h_open) << s.what;
		if (s.graph) {
			EXPECT_FALSE (ui->load_graph ()->updating ()) << "a closed graph polls nothing";
		}
		s.e.set_expanded (true);
		EXPECT_EQ (s.view (), view) << s.what << ": the same view again";
		EXPECT_EQ (s.e.get_child (), view) << s.what;
		if (s.graph) {
			EXPECT_TRUE (ui->load_graph ()->updating ()) << "polling again";
		}
		s.e.set_expanded (false);
	}
}

/* A region effect's GUI lets go of the effect when it goes: its tail time
 * changed afterwards reaches nothing in the GUI. */
TEST_F (PluginWindowTest, ARegionEffectsGuiStopsFollowingItOnceItGoes)
{
	std::shared_ptr<RegionFxPlugin> fx = std::make_shared<RegionFxPlugin> (*_session, Temporal::AudioTime, load (LV2, eq_uri));
	ASSERT_TRUE (fx->configure (1));
	PluginUIWindow w (fx, false, false);
	w.show ();
	ASSERT_TRUE (run_until ([&] () { return w.get_mapped (); }));
	PlugUIBase* ui = w.pluginui ();
	fx->set_user_tailtime (480);
	ASSERT_TRUE (run_until ([&] () { return ui->tail_time_button ().get_text () == "480 spl"; })) << ui->tail_time_button ().get_text ();
	fx->drop_references ();
	drain ();
	fx->set_user_tailtime (4800);
	drain ();
	EXPECT_EQ (ui->tail_time_button ().get_text (), "480 spl") << "nothing follows an effect that went";
}

/* A window that outlives its insert lets the insert and its plug-in go: a
 * removed plug-in is freed while its (closed) window is still kept, and the
 * editors opened on the insert go with it rather than point at what is
 * gone; the plug-in's own GUI, up while its plug-in goes, goes first. The
 * tool bar stays and does nothing. */
TEST_F (PluginWindowTest, AWindowKeptAfterItsInsertWentLetsThePluginBeFreed)
{
	struct Case {
		const char* what;
		bool region_effect;
		bool own_gui; /* the plug-in's own editor, which runs on the plug-in */
	};
	const Case cases[] = { { "track insert", false, false }, { "region effect", true, false }, { "own GUI", false, true } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		std::weak_ptr<PlugInsertBase> gone_insert;
		std::weak_ptr<Plugin> gone_plugin;
		std::unique_ptr<PluginUIWindow> w;
		/* a browser as a generic editor packs it in its own layout */
		std::unique_ptr<PluginPresetsUI> browser;
		std::shared_ptr<Route> bus;
		{
			std::shared_ptr<PlugInsertBase> insert;
			std::shared_ptr<PluginInsert> pi;
			std::shared_ptr<RegionFxPlugin> fx;
			if (c.region_effect) {
				fx = std::make_shared<RegionFxPlugin> (*_session, Temporal::AudioTime, load (LV2, eq_uri));
				ASSERT_TRUE (fx->configure (1));
				insert = fx;
			} else {
				bus = input_bus (c.what);
				pi = add (bus, eq_uri);
				ASSERT_TRUE (pi);
				insert = pi;
			}
			gone_insert = insert;
			gone_plugin = insert->plugin ();
			w.reset (new PluginUIWindow (insert, false, c.own_gui));
			browser.reset (new PluginPresetsUI (insert));
			w->show ();
			ASSERT_TRUE (run_until ([&] () { return w->get_mapped (); }));
			PlugUIBase* ui = w->pluginui ();
			ASSERT_TRUE (ui);
			if (c.own_gui) {
				ASSERT_FALSE (w->is_generic ());
				LV2PluginUI* own = dynamic_cast<LV2PluginUI*> (ui);
				ASSERT_TRUE (own);
				ASSERT_TRUE (run_until ([&] () { return own->has_instance (); }, 5000)) << "the GUI is up";
			}
			/* an editor of the insert's own times, open when it goes */
			if (c.region_effect) {
				ui->tailtime_button_clicked ();
				EXPECT_TRUE (ui->tail_time_editor ());
			} else {
				ui->latency_button_clicked ();
				EXPECT_TRUE (ui->latency_editor ());
				/* the views that measure it, open */
				ui->analysis_expander ().set_expanded (true);
				ui->cpu_profile_expander ().set_expanded (true);
				EXPECT_TRUE (ui->analysis_view ());
				EXPECT_TRUE (ui->load_graph ());
			}
			drain ();
			/* (the own GUI stays up while its plug-in goes) */
			if (!c.own_gui) {
				w->hide ();
			}
			if (pi) {
				ASSERT_EQ (0, bus->remove_processor (pi));
			} else {
				fx->drop_references ();
			}
		}
		drain ();
		PlugUIBase* ui = w->pluginui ();
		ASSERT_TRUE (ui) << "the window keeps its GUI";
		EXPECT_TRUE (run_until ([&] () { return gone_insert.expired () && gone_plugin.expired (); }, 5000))
		        << "the kept window holds the insert (" << gone_insert.use_count () << ") or the plug-in (" << gone_plugin.use_count () << ")";
		EXPECT_FALSE (ui->plugin ());
		EXPECT_FALSE (ui->latency_editor ());
		EXPECT_FALSE (ui->tail_time_editor ());
		EXPECT_FALSE (ui->analysis_view ());
		EXPECT_FALSE (ui->load_graph ());
		if (LV2PluginUI* own = dynamic_cast<LV2PluginUI*> (ui)) {
			EXPECT_FALSE (own->has_instance ()) << "its GUI went before its plug-in";
		}
		browser->update_preset_list ();
		EXPECT_TRUE (browser->labels ().empty ()) << "no presets of a plug-in that went";
		browser->load_selected ();
		/* the tool bar and the sections do nothing now */
		ui->analysis_expander ().set_expanded (true);
		ui->cpu_profile_expander ().set_expanded (true);
		EXPECT_FALSE (ui->analysis_view ());
		EXPECT_FALSE (ui->load_graph ());
		ui->reset_plugin_parameters ();
		ui->latency_button_clicked ();
		ui->tailtime_button_clicked ();
		ui->browse_presets ();
		EXPECT_FALSE (ui->latency_editor ());
		EXPECT_FALSE (ui->tail_time_editor ());
		w->show ();
		drain ();
		w.reset ();
		drain ();
	}
}

/* The send window's polarity button inverts everything the send delivers:
 * two equal sends of one bus summed on one playback port double the signal,
 * and cancel it once the button of one of them is clicked; a second click
 * puts it back. */
TEST_F (PluginWindowTest, SendPolarityButtonInvertsTheSend)
{
	std::shared_ptr<Route> bus = input_bus ("Bus");
	std::vector<std::shared_ptr<Send>> sends;
	for (int i = 0; i < 2; ++i) {
		std::shared_ptr<Send> s (new Send (*_session, bus->pannable (), bus->mute_master (), Delivery::Send, false));
		ASSERT_EQ (s->output ()->ensure_io (ChanCount (DataType::AUDIO, 1), false, this), 0);
		ASSERT_EQ (bus->add_processor (s, PreFader), 0);
		s->output ()->audio (0)->connect ("system:playback_3");
		sends.push_back (s);
	}
	auto summed = [&] () {
		run_cycles (32);
		_dummy->playback_rms (2, true);
		run_cycles (16);
		return _dummy->playback_rms (2, true);
	};
	float const both = summed ();
	ASSERT_GT (both, 0.01f) << "the sends carry the input";

	SendUIWindow w (_session.get (), sends[1]);
	w.show ();
	ASSERT_TRUE (run_until ([&] () { return w.get_mapped () && w.ui ().invert_button ().get_mapped (); }));
	VelmorWidgets::VelmorButton& b = w.ui ().invert_button ();
	EXPECT_FALSE (b.get_active ());
	/* the routing grid of the send's outputs is beside its fader */
	EXPECT_EQ (w.ui ().io_selector ().io (), sends[1]->output ());
	EXPECT_EQ (w.ui ().io_selector ().get_parent (), &w.ui ());
	EXPECT_TRUE (run_until ([&] () { return w.ui ().io_selector ().get_mapped (); }));

	struct Case {
		bool inverted;
		float low, high; /* the sum against the sum of two equal sends */
	} const cases[] = { { true, 0.f, 0.01f }, { false, 0.95f, 1.05f } };
	for (auto const& c : cases) {
		RouteTest::press (b, 1);
		RouteTest::release (b, 1);
		EXPECT_EQ (sends[1]->polarity_control ()->get_value () > 0.5, c.inverted);
		EXPECT_TRUE (run_until ([&] () { return b.get_active () == c.inverted; })) << "the button follows the control";
		float const r = summed () / both;
		EXPECT_GE (r, c.low) << (c.inverted ? "inverted" : "restored");
		EXPECT_LE (r, c.high) << (c.inverted ? "inverted" : "restored");
	}
	EXPECT_EQ (sends[0]->polarity_control ()->get_value (), 0.0) << "the other send is untouched";

	/* the polarity is kept in the send's state */
	sends[1]->polarity_control ()->set_value (1, ZELT::Controllable::NoGroup);
	XMLNode& state = sends[1]->get_state ();
	sends[1]->polarity_control ()->set_value (0, ZELT::Controllable::NoGroup);
	ASSERT_EQ (sends[1]->set_state (state, 0), 0);
	delete &state;
	EXPECT_EQ (sends[1]->polarity_control ()->get_value (), 1.0);
}

/* A return's window holds its fader and meter with the routing grid of the
 * ports it brings in beside them; the meter follows a change of the
 * return's inputs, not a mere connection. */
TEST_F (PluginWindowTest, ReturnWindowShowsItsGridAndFollowsItsInputs)
{
	std::shared_ptr<Route> bus = input_bus ("Bus");
	std::shared_ptr<Return> ret (new Return (*_session, false));
	ASSERT_TRUE (ret->input ());
	ASSERT_EQ (ret->input ()->ensure_io (ChanCount (DataType::AUDIO, 1), false, this), 0);
	ASSERT_EQ (bus->add_processor (ret, PreFader), 0);

	ReturnUIWindow w (ret, _session.get ());
	w.show ();
	ReturnUI& ui = w.ui ();
	ASSERT_TRUE (run_until ([&] () { return w.get_mapped () && ui.io_selector ().get_mapped (); })) << "the grid is in the window";
	EXPECT_EQ (w.get_title (), "Return " + ret->name ());
	EXPECT_EQ (w.get_name (), "ReturnUIWindow");
	EXPECT_EQ (ui.get_name (), "ReturnUIFrame");
	EXPECT_EQ (ui.gain_meter ().get_gain_slider ().get_name (), "ReturnUIFader");
	EXPECT_EQ (ui.io_selector ().io (), ret->input ()) << "the ports the return brings in";
	EXPECT_EQ (ui.io_selector ().get_parent (), &ui) << "beside the meter, not in a window of its own";
	Gtk::Allocation const grid = ui.io_selector ().get_allocation ();
	Gtk::Allocation const meter = ui.gain_meter ().get_allocation ();
	EXPECT_GE (grid.get_x (), meter.get_x () + meter.get_width ()) << "right of the meter";
	LevelMeterHBox& bars = ui.gain_meter ().level_meter_widget ();
	EXPECT_EQ (bars.n_bars_packed (), 1u);

	struct Step {
		char const* what;
		std::function<void ()> change;
		size_t bars;
	} const steps[] = {
		{ "a second input", [&] () { ret->input ()->ensure_io (ChanCount (DataType::AUDIO, 2), false, this); }, 2 },
		{ "a connection", [&] () { ret->input ()->audio (0)->connect ("system:capture_1"); }, 2 },
		{ "back to one", [&] () { ret->input ()->ensure_io (ChanCount (DataType::AUDIO, 1), false, this); }, 1 },
	};
	for (Step const& st : steps) {
		SCOPED_TRACE (st.what);
		st.change ();
		EXPECT_TRUE (run_until ([&] () { return bars.n_bars_packed () == st.bars; })) << bars.n_bars_packed ();
	}
}

/* The output choices of "Plugin Setup": the usual counts for a plug-in that
 * takes any number, the replaced instrument's count first, an "All" entry
 * for long lists, never more than seven entries. */
TEST (PluginSetupOutputs, ChoicesAndTheStartingValue)
{
	struct Case {
		std::set<uint32_t> possible;
		uint32_t current;
		bool take_single;
		char const* menu;
		uint32_t start;
	} const cases[] = {
		{ { 0 }, 0, false, "Automatic|Mono|Stereo|8 Channels|16 Channels|24 Channels|32 Channels", 0 },
		{ { 0 }, 4, false, "Automatic|4 Channels|All (32 Channels)|Mono|Stereo|8 Channels|16 Channels", 4 },
		{ { 0 }, 2, false, "Automatic|Stereo|Mono|8 Channels|16 Channels|24 Channels|32 Channels", 2 },
		{ { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }, 0, false, "Automatic|All (10 Channels)|Mono|Stereo|3 Channels|4 Channels|5 Channels", 0 },
		{ { 6 }, 0, false, "Automatic|6 Channels", 0 },
		{ { 6 }, 0, true, "Automatic|6 Channels", 6 },
		{ { 6 }, 6, false, "Automatic|6 Channels", 6 },
		{ {}, 0, true, "Automatic", 0 },
	};
	for (auto const& c : cases) {
		uint32_t start = 99;
		std::string menu;
		for (auto const& item : PluginSetupDialog::output_presets (c.possible, c.current, c.take_single, start)) {
			menu += (menu.empty () ? "" : "|") + item.first;
		}
		EXPECT_EQ (menu, c.menu) << c.current;
		EXPECT_EQ (start, c.start) << c.menu;
	}
	struct Label { uint32_t n; char const* text; } const labels[] = { { 0, "Automatic" }, { 1, "Mono" }, { 2, "Stereo" }, { 3, "3 Channels" }, { 32, "32 Channels" } };
	for (auto const& l : labels) {
		EXPECT_EQ (PluginSetupDialog::preset_label (l.n), l.text);
	}
}

/* Replacing a route's instrument: the dialog names both, seeds the new
 * insert with the old one's counts and maps while "Copy I/O Map" is lit, an
 * empty seed once it is switched off; "Fan out" counts only while more than
 * two outputs are chosen; the answer adds 4 for a fan-out. */
TEST_F (PluginWindowTest, PluginSetupDialogReplacesAnInstrument)
{
	std::shared_ptr<Route> bus = add_bus ("Drums", 1);
	bus->set_strict_io (false);
	std::shared_ptr<PluginInsert> old = add (bus, "urn:peer-audio:lv2:drums");
	ASSERT_EQ (bus->the_instrument (), old);
	/* a mapping of the user's own: the kick's outputs swapped */
	ChanMapping om = old->output_map (0);
	bool valid = false;
	uint32_t const o0 = om.get (DataType::AUDIO, 0, &valid);
	uint32_t const o1 = om.get (DataType::AUDIO, 1, &valid);
	om.set (DataType::AUDIO, 0, o1);
	om.set (DataType::AUDIO, 1, o0);
	ASSERT_TRUE (old->set_output_map (0, om));
	uint32_t const outs = old->output_streams ().n_audio ();

	std::shared_ptr<PluginInsert> fresh (new PluginInsert (*_session, load (LV2, "urn:peer-audio:lv2:drums")));
	PluginSetupDialog d (bus, fresh, PluginSetupDialog::CanReplace);
	EXPECT_EQ (d.get_title (), "Plugin Setup");
	EXPECT_EQ (fresh->preset_out (), fresh->natural_output_streams ()) << "no choice of outputs: the plug-in's own";
	ASSERT_EQ (outs, fresh->natural_output_streams ().n_audio ()) << "the old instrument runs with all its outputs";
	EXPECT_TRUE (d.copy_map_button ().get_sensitive ());
	EXPECT_TRUE (d.copy_map_button ().get_active ()) << "the mapping is copied unless the user says no";
	EXPECT_EQ (fresh->output_map (0), om) << "seeded with the old instrument's map";
	EXPECT_EQ (fresh->output_streams (), old->output_streams ());
	d.apply_mapping ();
	EXPECT_FALSE (d.copy_map_button ().get_active ());
	EXPECT_TRUE (fresh->output_map (0).empty ()) << "switched off: an empty seed";

	/* four outputs: a fan-out may be asked for, off at first */
	EXPECT_TRUE (d.fan_out_button ().get_sensitive ());
	EXPECT_FALSE (d.fan_out ());
	d.toggle_fan_out ();
	EXPECT_TRUE (d.fan_out ());
}

/* Adding an instrument to a route that has one puts the choice to the user in
 * "Plugin Setup", answered on the adding thread as the program does: Cancel
 * leaves the route as it was (and is no failure), Replace puts the new
 * instrument where the old one stood, Add keeps both, and a fan-out asked for
 * in the dialog reaches the mixer's FanOut request. An effect asks nothing. */
TEST_F (PluginWindowTest, AddingAnInstrumentAsksForItsSetup)
{
	ZELT::ScopedConnectionList connections;
	Route::PluginSetupOptions.connect_same_thread (connections, &PluginSetupDialog::answer);
	int fan_outs = 0;
	Route::FanOut.connect_same_thread (connections, [&fan_outs] (std::shared_ptr<Route>, bool) { ++fan_outs; });

	struct Case {
		char const* what;
		int response;
		bool fan_out;
		int result;
		size_t instruments;  /* drum inserts on the bus afterwards */
		bool old_kept;
		int fan_outs;
	} const cases[] = {
		{ "cancel", PluginSetupDialog::Cancel, false, 1, 1, true, 0 },
		{ "replace", PluginSetupDialog::Replace, false, 0, 1, false, 0 },
		{ "add", PluginSetupDialog::Add, false, 0, 2, true, 0 },
		{ "add, fanned out", PluginSetupDialog::Add, true, 0, 2, true, 1 },
	};
	int n = 0;
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		fan_outs = 0;
		std::shared_ptr<Route> bus = add_bus ("Drums " + std::to_string (++n), 1);
		bus->set_strict_io (false);
		std::shared_ptr<PluginInsert> old = add (bus, "urn:peer-audio:lv2:drums");
		std::shared_ptr<PluginInsert> eq = add (bus, eq_uri);
		ASSERT_EQ (inserts (bus).size (), 2u);

		std::shared_ptr<PluginInsert> fresh (new PluginInsert (*_session, load (LV2, "urn:peer-audio:lv2:drums")));
		DialogScript script ({ { "Plugin Setup", [&c] (Gtk::Dialog& d) {
			PluginSetupDialog& s = dynamic_cast<PluginSetupDialog&> (d);
			EXPECT_NE (dialog_text (d).find ("An Instrument plugin is already present."), std::string::npos);
			if (c.fan_out) {
				s.toggle_fan_out ();
			}
			s.response (c.response);
		} } });
		EXPECT_EQ (bus->add_processor (fresh, eq, nullptr, true), c.result);
		ASSERT_EQ (script.done (), 1u) << "the setup was asked for";
		run_cycles (8);

		std::vector<std::shared_ptr<PluginInsert>> const v = inserts (bus);
		size_t drums = 0;
		for (auto const& pi : v) {
			drums += pi->plugin ()->unique_id () == "urn:peer-audio:lv2:drums";
		}
		EXPECT_EQ (drums, c.instruments) << uris (v);
		EXPECT_EQ (std::find (v.begin (), v.end (), old) != v.end (), c.old_kept) << uris (v);
		bool const placed = std::find (v.begin (), v.end (), fresh) != v.end ();
		EXPECT_EQ (placed, c.result == 0) << uris (v);
		if (c.response == PluginSetupDialog::Replace) {
			ASSERT_EQ (v.size (), 2u);
			EXPECT_EQ (v[0], fresh) << "in the old instrument's place, ahead of the EQ";
			EXPECT_EQ (bus->the_instrument (), fresh);
		}
		EXPECT_EQ (fan_outs, c.fan_outs);
	}

	/* an effect on a route with an instrument: nothing to choose */
	std::shared_ptr<Route> bus = add_bus ("Drums quiet", 1);
	bus->set_strict_io (false);
	add (bus, "urn:peer-audio:lv2:drums");
	DialogScript none ({ { "Plugin Setup", [] (Gtk::Dialog& d) { d.response (PluginSetupDialog::Cancel); } } });
	std::shared_ptr<PluginInsert> eq (new PluginInsert (*_session, load (LV2, eq_uri)));
	EXPECT_EQ (bus->add_processor (eq, PreFader), 0);
	EXPECT_EQ (none.done (), 0u);
	EXPECT_EQ (inserts (bus).size (), 2u);
}

namespace {

/* the first widget in `w` (itself included) of GTK type `type` that `fits` */
GtkWidget*
find_widget (GtkWidget* w, GType type, std::function<bool (GtkWidget*)> const& fits)
{
	if (G_TYPE_CHECK_INSTANCE_TYPE (w, type) && fits (w)) {
		return w;
	}
	if (!GTK_IS_CONTAINER (w)) {
		return nullptr;
	}
	GList* kids = gtk_container_get_children (GTK_CONTAINER (w));
	GtkWidget* found = nullptr;
	for (GList* k = kids; k && !found; k = k->next) {
		found = find_widget (GTK_WIDGET (k->data), type, fits);
	}
	g_list_free (kids);
	return found;
}

} // namespace

/* Atoms between an LV2 GUI and its plug-in: what the GUI writes to the atom
 * input reaches the plug-in's next run (the plug-in shows it on a control
 * output), and what the plug-in writes to its atom output comes back to the
 * GUI in the GUI thread. Atoms for ports that take none, or that do not hold
 * together, are refused. */
TEST_F (PluginWindowTest, AtomMessagesGoBothWaysBetweenAnLV2GuiAndItsPlugin)
{
	std::string const echo_uri = "urn:praxel:test:atom-echo";
	std::shared_ptr<Route> bus = input_bus ("Atoms");
	std::shared_ptr<PluginInsert> pi = add (bus, echo_uri);
	std::shared_ptr<LV2Plugin> lv2 = std::dynamic_pointer_cast<LV2Plugin> (pi->plugin ());
	ASSERT_TRUE (lv2);
	auto index_of = [&lv2] (std::string const& symbol) {
		for (uint32_t i = 0; i < lv2->parameter_count (); ++i) {
			if (lv2->parameter_symbol (i) == symbol) {
				return i;
			}
		}
		ADD_FAILURE () << "no port " << symbol;
		return (uint32_t) 0;
	};
	uint32_t const control = index_of ("control"), notify = index_of ("notify"), last = port (lv2, "last");
	uint32_t const atom_Int = URIMap::instance ().urids ().atom_Int;

	auto atom_int = [atom_Int] (int32_t v) {
		LV2_Atom_Int a;
		a.atom.type = atom_Int;
		a.atom.size = sizeof (int32_t);
		a.body = v;
		return a;
	};

	/* the engine's side alone: what was written is run, what was answered is read */
	lv2->enable_ui_emission ();
	for (int32_t v : { 7, 250, 0 }) {
		SCOPED_TRACE (v);
		LV2_Atom_Int const a = atom_int (v);
		ASSERT_TRUE (lv2->write_from_ui (control, sizeof (a), &a));
		EXPECT_TRUE (run_until ([&] () { return lv2->get_parameter (last) == (float) v; })) << lv2->get_parameter (last);
		struct Emitted {
			uint32_t port = 0, format = 0, count = 0;
			std::vector<uint8_t> atom;
		} got;
		auto sink = [] (void* c, uint32_t port, uint32_t size, uint32_t format, void const* atom) {
			Emitted* e = static_cast<Emitted*> (c);
			e->port = port;
			e->format = format;
			e->atom.assign ((uint8_t const*) atom, (uint8_t const*) atom + size);
			++e->count;
		};
		ASSERT_TRUE (run_until ([&] () { return lv2->emit_to_ui (&got, sink) > 0; }));
		EXPECT_EQ (got.count, 1u) << "one answer for one message";
		EXPECT_EQ (got.port, notify);
		EXPECT_EQ (got.format, URIMap::instance ().urids ().atom_eventTransfer);
		std::vector<uint8_t> const& msg = got.atom;
		ASSERT_EQ (msg.size (), sizeof (LV2_Atom_Int));
		LV2_Atom_Int answer;
		memcpy (&answer, msg.data (), sizeof (answer));
		EXPECT_EQ (answer.atom.type, atom_Int);
		EXPECT_EQ (answer.body, 2 * v);
	}
	lv2->enable_ui_emission (false);

	struct Refused {
		char const* what;
		uint32_t port;
		uint32_t size;
		uint32_t body_size;
	} const refused[] = {
		{ "a control port", last, sizeof (LV2_Atom_Int), sizeof (int32_t) },
		{ "an atom output", notify, sizeof (LV2_Atom_Int), sizeof (int32_t) },
		{ "no such port", 99, sizeof (LV2_Atom_Int), sizeof (int32_t) },
		{ "shorter than its header says", control, sizeof (LV2_Atom_Int), 64 },
		{ "shorter than a header", control, 4, sizeof (int32_t) },
	};
	for (Refused const& r : refused) {
		SCOPED_TRACE (r.what);
		LV2_Atom_Int a = atom_int (5);
		a.atom.size = r.body_size;
		EXPECT_FALSE (lv2->write_from_ui (r.port, r.size, &a));
	}

	/* through the plug-in's own GUI, hosted by suil */
	PluginUIWindow& w = window_for (pi, true);
	ASSERT_FALSE (w.is_generic ());
	LV2PluginUI* ui = dynamic_cast<LV2PluginUI*> (w.pluginui ());
	ASSERT_TRUE (ui && ui->ok () && ui->gui_widget ());
	GtkWidget* top = GTK_WIDGET (ui->gui_widget ()->gobj ());
	GtkWidget* spin = find_widget (top, GTK_TYPE_SPIN_BUTTON, [] (GtkWidget*) { return true; });
	GtkWidget* send = find_widget (top, GTK_TYPE_BUTTON, [] (GtkWidget* b) {
		return !GTK_IS_SPIN_BUTTON (b) && gtk_button_get_label (GTK_BUTTON (b)) && std::string (gtk_button_get_label (GTK_BUTTON (b))) == "Send";
	});
	GtkWidget* label = find_widget (top, GTK_TYPE_LABEL, [] (GtkWidget* l) { return std::string (gtk_label_get_text (GTK_LABEL (l))) == "nothing yet"; });
	ASSERT_TRUE (spin && send && label);
	for (int32_t v : { 21, 300 }) {
		SCOPED_TRACE (v);
		gtk_spin_button_set_value (GTK_SPIN_BUTTON (spin), v);
		gtk_button_clicked (GTK_BUTTON (send));
		EXPECT_TRUE (run_until ([&] () { return lv2->get_parameter (last) == (float) v; })) << lv2->get_parameter (last);
		std::string const want = "got " + std::to_string (2 * v);
		EXPECT_TRUE (run_until ([&] () { return want == gtk_label_get_text (GTK_LABEL (label)); })) << gtk_label_get_text (GTK_LABEL (label));
	}
}

/* The live signal through the insert (a 1 kHz sine of peak 0.25 on the bus's
 * input, band 2 of the EQ at 1 kHz): while the view is shown it captures the
 * insert's input and output and draws the chosen row's spectrum: the sine's
 * line stands at its level (a quarter's square over four: -18 dB), the
 * boost shows as the output over the input, "+40dB" rows lift by 40 dB, and
 * "Off" draws nothing. */
TEST_F (PluginWindowTest, AnalysisViewShowsTheLiveSpectrum)
{
	std::shared_ptr<Route> bus = input_bus ("Bus");
	std::shared_ptr<PluginInsert> pi = add (bus, eq_uri);
	std::shared_ptr<AutomationControl> freq = pi->plugin_control (port (pi->plugin (), "b2_freq"));
	std::shared_ptr<AutomationControl> gain = pi->plugin_control (port (pi->plugin (), "b2_gain"));
	freq->set_value (1000, ZELT::Controllable::NoGroup);
	gain->set_value (6.0, ZELT::Controllable::NoGroup);
	for (uint32_t e = 17; e <= 22; ++e) {
		pi->plugin_control (e)->set_value (1, ZELT::Controllable::NoGroup);
	}
	run_cycles (64);
	PluginUIWindow& w = window_for (pi, false);
	PlugUIBase* ui = w.pluginui ();
	ui->analysis_expander ().set_expanded (true);
	PluginEqGui* view = ui->analysis_view ();
	ASSERT_TRUE (view);
	ASSERT_TRUE (run_until ([&] () { return view->get_mapped (); }));
	EXPECT_EQ (view->live_signal_combo ().get_active_text (), "Off");
	float db = 0;
	/* two captures, so that the second is of the settled EQ */
	for (int i = 0; i < 2; ++i) {
		ASSERT_TRUE (run_until ([&] () { return view->collect_pending (); })) << "a capture is asked for";
		ASSERT_TRUE (run_until ([&] () { return !view->collect_pending (); })) << "and arrives";
	}
	EXPECT_FALSE (view->live_level_at (1000, db)) << "off: nothing drawn";

	struct Case {
		int row;
		double freq;
		float expect;
		float tol;
	} const cases[] = {
		{ 2, 1000, -18.f, 1.5f },   /* the input's line */
		{ 4, 1000, 22.f, 1.5f },    /* lifted by 40 dB */
		{ 3, 1000, -12.f, 1.5f },   /* the output, 6 dB up */
		{ 5, 1000, 28.f, 1.5f },
		{ 1, 1000, 6.f, 1.0f },     /* output over input: the boost */
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.row);
		view->live_signal_combo ().set_active (c.row);
		ASSERT_TRUE (view->live_level_at (c.freq, db));
		EXPECT_NEAR (db, c.expect, c.tol) << c.freq << " Hz";
	}
	/* away from the sine the input holds next to nothing */
	view->live_signal_combo ().set_active (2);
	ASSERT_TRUE (view->live_level_at (8000, db));
	EXPECT_LT (db, -70.f);
}

/* The analysis measures only while it can be seen: the 250 ms
 * measurements stop while the window is away (closed or minimised) and
 * come back with it, the analysis instance is held while the section is
 * open, and the session's block size reaches that instance at a
 * measurement. Opened again, the section takes a new instance, which
 * measures the EQ's boost. */
TEST_F (PluginWindowTest, AnalysisMeasuresOnlyWhileItCanBeSeen)
{
	std::shared_ptr<Route> bus = input_bus ("Bus");
	std::shared_ptr<PluginInsert> pi = add (bus, eq_uri);
	std::shared_ptr<AutomationControl> gain = pi->plugin_control (port (pi->plugin (), "b2_gain"));
	gain->set_value (9.0, ZELT::Controllable::NoGroup);
	PluginUIWindow& w = window_for (pi, false);
	PlugUIBase* ui = w.pluginui ();
	ui->analysis_expander ().set_expanded (true);
	PluginEqGui* view = ui->analysis_view ();
	ASSERT_TRUE (view);
	ASSERT_TRUE (run_until ([&] () { return view->get_mapped (); }));
	EXPECT_TRUE (view->updating ());
	EXPECT_TRUE (view->listening ());
	/* a tick measures, with the session's block size */
	float db = 0, phase = 0;
	ASSERT_TRUE (run_until ([&] () { return view->response_at (1000, db, phase); }, 5000)) << "measured without being asked";
	EXPECT_NEAR (db, 9.f, 1.f);
	const pframes_t block = _session->get_block_size ();
	EXPECT_EQ (block, view->last_block_size ());
	/* the session's block size changed: the next tick gives it to the instance */
	ASSERT_EQ (0, _dummy->set_buffer_size (2 * block));
	ASSERT_TRUE (run_until ([&] () { return _session->get_block_size () == 2 * block; }));
	EXPECT_TRUE (run_until ([&] () { return view->last_block_size () == 2 * block; }, 5000));
	ASSERT_TRUE (view->response_at (1000, db, phase));
	EXPECT_NEAR (db, 9.f, 1.f) << "measured in the longer blocks alike";

	/* the window away: no ticks, the instance kept */
	w.hide ();
	ASSERT_TRUE (run_until ([&] () { return !w.get_mapped (); }));
	EXPECT_FALSE (view->updating ());
	EXPECT_FALSE (view->collect_pending ()) << "no capture waited for";
	EXPECT_TRUE (view->listening ());
	w.show ();
	ASSERT_TRUE (run_until ([&] () { return w.get_mapped (); }));
	EXPECT_TRUE (run_until ([&] () { return view->updating (); }));

	/* the section closed: nothing runs, nothing is held, the panel is out */
	ui->analysis_expander ().set_expanded (false);
	EXPECT_FALSE (view->updating ());
	EXPECT_FALSE (view->listening ());
	EXPECT_EQ (nullptr, view->get_parent ());
	/* closed, a minimised window coming back starts nothing */
	w.hide ();
	w.show ();
	ASSERT_TRUE (run_until ([&] () { return w.get_mapped (); }));
	EXPECT_FALSE (view->updating ());

	/* opened again: the same panel, a new instance, measuring */
	gain->set_value (-6.0, ZELT::Controllable::NoGroup);
	ui->analysis_expander ().set_expanded (true);
	EXPECT_EQ (view, ui->analysis_view ());
	ASSERT_TRUE (run_until ([&] () { return view->get_mapped (); }));
	EXPECT_TRUE (view->listening ());
	EXPECT_TRUE (view->updating ());
	ASSERT_TRUE (run_until ([&] () { return view->response_at (1000, db, phase) && std::fabs (db + 6.f) < 1.f; }, 5000)) << db;
	EXPECT_EQ (_session->get_block_size (), view->last_block_size ());
}

/* Our EQ's GUI draws over an X connection of its own. When another program
 * destroys its window, its errors at every frame are the GUI's, and the
 * program goes on (the toolkit's handler would end it at the first one); the
 * window stays up, empty. When another program kills the GUI's client (as
 * xkill does), the server closes the GUI's connection: the program goes on
 * (Xlib's IO error would end it), the plug-in window closes, and the user is
 * told once, with the plug-in's name; opened again, it has a new GUI. */
TEST_F (PluginWindowTest, AGuiWhoseOwnWindowIsDestroyedFromOutsideDoesNotEndTheProgram)
{
	struct Case {
		char const* what;
		bool kill_its_client;
	} const cases[] = {
		{ "its window destroyed", false },
		{ "its client killed", true },
	};
	std::shared_ptr<Route> bus = input_bus ("Bus");
	std::shared_ptr<PluginInsert> pi = add (bus, eq_uri);
	std::vector<std::string> told;
	sigc::connection listening = PluginGuiXErrors::GuiLost.connect ([&] (std::string plugin, std::string route) { told.push_back (plugin + " on " + route); });
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		told.clear ();
		PluginUIWindow& w = window_for (pi, true);
		ASSERT_FALSE (w.is_generic ());
		LV2PluginUI* ui = dynamic_cast<LV2PluginUI*> (w.pluginui ());
		ASSERT_TRUE (ui && ui->gui_widget ());
		Display* d = GDK_WINDOW_XDISPLAY (w.get_window ()->gobj ());
		int width = 0, height = 0;
		Window gw = 0;
		ASSERT_TRUE (run_until ([&] () {
			gw = gui_window (d, GDK_WINDOW_XID (w.get_window ()->gobj ()), width, height);
			return width >= 400 && height >= 200 && drawn_pixels (d, gw, width, height) > 0;
		}, 10000)) << "the GUI never drew";

		Display* other = XOpenDisplay (nullptr);
		ASSERT_TRUE (other);
		if (c.kill_its_client) {
			XKillClient (other, gw);
		} else {
			XDestroyWindow (other, gw);
		}
		XSync (other, False);
		XCloseDisplay (other);

		if (c.kill_its_client) {
			EXPECT_TRUE (run_until ([&] () { return !w.get_visible (); }, 10000)) << "the window of a GUI that is gone stays up";
			EXPECT_FALSE (ui->has_instance ()) << "the GUI is let go";
			/* a second more: told once */
			run_until ([] () { return false; }, 1000);
			EXPECT_EQ (told, std::vector<std::string> (1, pi->name () + " on " + bus->name ()));
			/* opened again: a new GUI, drawn */
			w.show ();
			ASSERT_TRUE (run_until ([&] () {
				gw = gui_window (d, GDK_WINDOW_XID (w.get_window ()->gobj ()), width, height);
				return width >= 400 && height >= 200 && drawn_pixels (d, gw, width, height) > 0;
			}, 10000)) << "the GUI opened again never drew";
		} else {
			/* the GUI goes on asking for its window: a second of its frames */
			run_until ([] () { return false; }, 1000);
			EXPECT_TRUE (ui->updating ()) << "the window and its updates are still up";
			EXPECT_TRUE (told.empty ()) << "its connection is whole";
		}
		w.hide ();
		drain ();
		EXPECT_FALSE (ui->has_instance ());
	}
	listening.disconnect ();
}

namespace {

/* the X window manager's class of a shown window (name, class) */
std::pair<std::string, std::string>
wm_class (Gtk::Window& w)
{
	XClassHint h = {};
	std::pair<std::string, std::string> c;
	if (XGetClassHint (GDK_WINDOW_XDISPLAY (w.get_window ()->gobj ()), GDK_WINDOW_XID (w.get_window ()->gobj ()), &h)) {
		c = std::make_pair (std::string (h.res_name ? h.res_name : ""), std::string (h.res_class ? h.res_class : ""));
		XFree (h.res_name);
		XFree (h.res_class);
	}
	return c;
}

/* a click on a widget as the X server delivers one: a press, then a release */
void
click_on (Gtk::Widget& w)
{
	press_on (w, 1);
	GdkEventButton ev = {};
	ev.type = GDK_BUTTON_RELEASE;
	ev.button = 1;
	ev.window = w.get_window ()->gobj ();
	ev.send_event = TRUE;
	ev.time = GDK_CURRENT_TIME;
	gtk_widget_event (GTK_WIDGET (w.gobj ()), (GdkEvent*) &ev);
}

std::string
tooltip_of (Gtk::Widget& w)
{
	gchar* t = gtk_widget_get_tooltip_text (GTK_WIDGET (w.gobj ()));
	std::string const s = t ? t : "";
	g_free (t);
	return s;
}

/* 0.9 of the width of the monitor that shows `w` */
int
monitor_limit (Gtk::Widget& w)
{
	Glib::RefPtr<Gdk::Screen> s = w.get_screen ();
	Gdk::Rectangle r;
	s->get_monitor_geometry (std::max (0, s->get_monitor_at_window (w.get_window ())), r);
	return (int) (0.9 * r.get_width ());
}

} // namespace

/* The window around the editors: a generic editor's window is of the class
 * "velmor_plugin_editor" ("Praxel"), named "PluginEditor", in the role
 * "plugin_ui"; a scrolling one starts at most 600 pixels high. With "Show
 * only one plugin window at a time" a window shown hides the one shown
 * before, and the other way round; without it both stay. */
TEST_F (PluginWindowTest, TheWindowsClassFirstSizeAndOneWindowAtATime)
{
	std::shared_ptr<Route> bus = input_bus ("Win");
	std::shared_ptr<PluginInsert> eq = add (bus, eq_uri);
	std::shared_ptr<PluginInsert> wide = add (bus, "urn:praxel:test:wide-controls");

	PluginUIWindow& a = window_for (eq, false);
	EXPECT_EQ (wm_class (a), std::make_pair (std::string ("velmor_plugin_editor"), std::string ("Praxel")));
	EXPECT_EQ (a.get_name (), "PluginEditor");
	EXPECT_EQ (a.get_role (), "plugin_ui");
	EXPECT_EQ (a.get_border_width (), 0u);

	/* 72 rows of 30 pixels would be 2160 pixels: 600 */
	_windows.emplace_back (new PluginUIWindow (wide, true, false));
	PluginUIWindow& tall = *_windows.back ();
	GenericPluginUI* tall_ui = dynamic_cast<GenericPluginUI*> (tall.pluginui ());
	ASSERT_TRUE (tall_ui);
	EXPECT_GT (tall_ui->get_preferred_height (), 600);
	int dw = 0, dh = 0;
	tall.get_default_size (dw, dh);
	EXPECT_EQ (dh, 600);

	UIConfiguration& ui = UIConfiguration::instance ();
	bool const was = ui.get_one_plugin_window_only ();
	PluginUIWindow& b = window_for (wide, false);
	EXPECT_TRUE (a.get_visible () && b.get_visible ()) << "without the option both stay";
	ui.set_one_plugin_window_only (true);
	a.hide ();
	b.hide ();
	a.show ();
	EXPECT_EQ (PluginUIWindow::shown_alone (), &a);
	b.show ();
	drain ();
	EXPECT_FALSE (a.get_visible ());
	EXPECT_TRUE (b.get_visible ());
	EXPECT_EQ (PluginUIWindow::shown_alone (), &b);
	a.show ();
	drain ();
	EXPECT_TRUE (a.get_visible ());
	EXPECT_FALSE (b.get_visible ());
	ui.set_one_plugin_window_only (was);
	_windows.clear ();
	EXPECT_EQ (PluginUIWindow::shown_alone (), nullptr) << "a window gone is not remembered";
}

/* The keyboard box of a plug-in's own GUI: at the tool bar's right end,
 * showing "computer_keyboard" with the tooltip that says what a click does;
 * a click lets the plug-in take the program's shortcut keys (the window
 * says so, the box shows the lit keyboard and tells how to give them back),
 * a second click gives them back; hiding the window gives them back too.
 * The generic editor has no box. */
TEST_F (PluginWindowTest, TheKeyboardBoxGivesThePluginTheProgramsKeys)
{
	std::string const off_tip = "Click to allow the plugin to receive keyboard events that Praxel would normally use as a shortcut";
	std::string const on_tip = "Click to allow normal use of Praxel keyboard shortcuts";
	std::shared_ptr<Route> bus = input_bus ("Keys");
	std::shared_ptr<PluginInsert> pi = add (bus, eq_uri);
	PluginUIWindow& w = window_for (pi, true);
	LV2PluginUI* ui = dynamic_cast<LV2PluginUI*> (w.pluginui ());
	ASSERT_TRUE (ui);
	Gtk::EventBox& box = ui->focus_box ();
	ASSERT_TRUE (box.is_ancestor (w)) << "the box is in the tool bar";
	ASSERT_TRUE (box.get_mapped ());
	/* the right end: nothing of the tool bar lies right of it */
	Gtk::Allocation const at = box.get_allocation ();
	EXPECT_GE (at.get_x (), ui->bypass_button ().get_allocation ().get_x () + ui->bypass_button ().get_allocation ().get_width ());
	EXPECT_EQ (tooltip_of (box), off_tip);
	Gtk::Image* shown = dynamic_cast<Gtk::Image*> (box.get_child ());
	ASSERT_TRUE (shown && shown->get_pixbuf ());
	Glib::RefPtr<Gdk::Pixbuf> const off_image = shown->get_pixbuf ();
	EXPECT_FALSE (w.takes_all_keys ());
	EXPECT_FALSE (Zedor2ezu::Keyboard::some_magic_widget_has_focus ());

	std::vector<bool> told;
	ui->KeyboardFocusChanged.connect ([&] (bool yn) { told.push_back (yn); });
	click_on (box);
	EXPECT_TRUE (w.takes_all_keys ());
	EXPECT_TRUE (Zedor2ezu::Keyboard::some_magic_widget_has_focus ());
	EXPECT_EQ (tooltip_of (box), on_tip);
	shown = dynamic_cast<Gtk::Image*> (box.get_child ());
	ASSERT_TRUE (shown && shown->get_pixbuf ());
	EXPECT_NE (shown->get_pixbuf ()->gobj (), off_image->gobj ()) << "the lit keyboard";
	EXPECT_TRUE (shown->get_mapped ());
	click_on (box);
	EXPECT_FALSE (w.takes_all_keys ());
	EXPECT_FALSE (Zedor2ezu::Keyboard::some_magic_widget_has_focus ());
	EXPECT_EQ (tooltip_of (box), off_tip);
	EXPECT_EQ (told, (std::vector<bool> { true, false }));

	/* a window hidden with the box on gives the keys back */
	click_on (box);
	ASSERT_TRUE (w.takes_all_keys ());
	w.hide ();
	drain ();
	EXPECT_FALSE (w.takes_all_keys ());
	EXPECT_FALSE (Zedor2ezu::Keyboard::some_magic_widget_has_focus ());
	EXPECT_EQ (tooltip_of (box), off_tip);

	PluginUIWindow& g = window_for (pi, false);
	EXPECT_FALSE (g.pluginui ()->focus_box ().get_parent ()) << "the generic editor packs no keyboard box";
}

/* A generic editor that does not scroll down asks to be as wide as its
 * controls, at most 0.9 of its monitor's width: the 72 controls of "Wide
 * Controls" in three columns are wider than that with "Manual" on each
 * automation button, so every row shows one letter ("M") and the controls
 * fit without a scroll bar; a narrow plug-in and a scrolling editor keep
 * the long texts. Before it is on a screen it asks for at most 1024. */
TEST_F (PluginWindowTest, AGenericEditorFitsItsMonitorWithOneLetterStates)
{
	std::shared_ptr<Route> bus = input_bus ("Wide");
	std::shared_ptr<PluginInsert> wide = add (bus, "urn:praxel:test:wide-controls");
	std::shared_ptr<PluginInsert> narrow = add (bus, "urn:praxel:test:ext-gain");

	{
		GenericPluginUI offscreen (wide, false, false);
		EXPECT_LE (offscreen.size_request ().width, 1024 + 2 * 6);
	}

	PluginUIWindow& w = window_for (wide, false);
	GenericPluginUI* ui = dynamic_cast<GenericPluginUI*> (w.pluginui ());
	ASSERT_TRUE (ui);
	ASSERT_EQ (ui->input_rows ().size (), 72u);
	int const limit = monitor_limit (w);
	drain ();
	for (GenericPluginUI::ControlUI* r : ui->input_rows ()) {
		ASSERT_TRUE (r->short_autostate ()) << r->label ();
		EXPECT_EQ (r->automation_button ().get_text (), "M");
	}
	Gtk::ScrolledWindow* scroller = nullptr;
	for (Gtk::Widget* p = ui->input_rows ().front (); p && !scroller; p = p->get_parent ()) {
		scroller = dynamic_cast<Gtk::ScrolledWindow*> (p);
	}
	ASSERT_TRUE (scroller);
	EXPECT_LE (scroller->size_request ().width, limit);
	EXPECT_LE (w.get_width (), limit + 2 * 6 + 2);
	Gtk::Adjustment* h = scroller->get_hadjustment ();
	EXPECT_LE (h->get_upper () - h->get_lower (), h->get_page_size () + 1) << "the controls fit whole";

	PluginUIWindow& n = window_for (narrow, false);
	GenericPluginUI* nui = dynamic_cast<GenericPluginUI*> (n.pluginui ());
	ASSERT_TRUE (nui && !nui->input_rows ().empty ());
	EXPECT_FALSE (nui->input_rows ().front ()->short_autostate ());
	EXPECT_EQ (nui->input_rows ().front ()->automation_button ().get_text (), "Manual");

	_windows.emplace_back (new PluginUIWindow (wide, true, false));
	PluginUIWindow& s = *_windows.back ();
	s.show ();
	ASSERT_TRUE (run_until ([&] () { return s.get_mapped (); }, 5000));
	drain ();
	GenericPluginUI* sui = dynamic_cast<GenericPluginUI*> (s.pluginui ());
	ASSERT_TRUE (sui);
	EXPECT_FALSE (sui->input_rows ().front ()->short_autostate ()) << "a scrolling editor keeps the long texts";
}

/* How much a control's name looks like the one before it: the common start
 * and end (a digit matches any digit) over both lengths, one more for the
 * same number; the first scores 1. Names that share numbers set a fixed
 * threshold of 0.3, others the best score less 0.7. */
TEST (GenericEditorLayout, NamesScoreByWhatTheyShareWithTheNameBefore)
{
	struct Case {
		std::vector<std::string> labels;
		std::vector<float> scores;
		float threshold;
	} const cases[] = {
		{ { "Band 1 Freq", "Band 1 Gain", "Output" }, { 1.f, 8.f / 22.f + 1.f, 1.f / 17.f }, 0.3f },
		{ { "Ctl 1", "Ctl 2" }, { 1.f, 1.1f }, 0.3f },
		{ { "Ctl 9", "Ctl 10" }, { 1.f, 7.f / 11.f }, 7.f / 11.f - 0.7f },
		{ { "Gain" }, { 1.f }, -0.7f },
		{ { "Attack", "Release" }, { 1.f, 1.f / 13.f }, 1.f / 13.f - 0.7f },
	};
	for (Case const& c : cases) {
		std::vector<float> const got = GenericPluginUI::label_similarity (c.labels);
		ASSERT_EQ (got.size (), c.scores.size ());
		for (size_t i = 0; i < got.size (); ++i) {
			EXPECT_NEAR (got[i], c.scores[i], 1e-5) << c.labels[i];
		}
		EXPECT_NEAR (GenericPluginUI::group_threshold (got), c.threshold, 1e-5) << c.labels.front ();
	}
}

/* The generic editor keeps controls whose names look alike together: a
 * line between groups ("Mix" after the band, "Ctl 1" after "Mix"), a new
 * column where a group starts once a column holds 18 rows ("Output" after
 * twenty), and a new one after 24 rows whatever the names (the 72 bands of
 * "Wide Controls": 24, 25 and 23). A scrolling editor keeps one column and
 * its lines; a compact one (scrolling, controls only) neither. Only a
 * plug-in that describes itself has a "Description" to open. */
TEST_F (PluginWindowTest, GenericEditorGroupsControlsByTheirNames)
{
	std::shared_ptr<Route> bus = input_bus ("Groups");
	std::shared_ptr<PluginInsert> grouped = add (bus, "urn:praxel:test:grouped-controls");
	std::shared_ptr<PluginInsert> wide = add (bus, "urn:praxel:test:wide-controls");

	std::vector<std::string> numbered;
	for (int i = 1; i <= 16; ++i) {
		numbered.push_back ("Ctl " + std::to_string (i));
	}
	std::vector<std::string> first { "Band 1 Freq", "Band 1 Gain", "Band 1 Q", "-", "Mix", "-" };
	first.insert (first.end (), numbered.begin (), numbered.end ());

	GenericPluginUI plain (grouped, false, false);
	EXPECT_EQ (plain.control_columns (), (std::vector<std::vector<std::string>> { first, { "Output" } }));
	EXPECT_TRUE (plain.description_expander ().get_parent ()) << "the plug-in has a comment";

	std::vector<std::string> one (first);
	one.push_back ("-");
	one.push_back ("Output");
	GenericPluginUI scrolling (grouped, true, false);
	EXPECT_EQ (scrolling.control_columns (), (std::vector<std::vector<std::string>> { one }));

	std::vector<std::string> bare;
	for (std::string const& l : one) {
		if (l != "-") {
			bare.push_back (l);
		}
	}
	GenericPluginUI compact (grouped, true, true);
	EXPECT_EQ (compact.control_columns (), (std::vector<std::vector<std::string>> { bare }));

	GenericPluginUI long_list (wide, false, false);
	std::vector<size_t> sizes;
	for (auto const& c : long_list.control_columns ()) {
		sizes.push_back (c.size ());
		EXPECT_EQ (std::count (c.begin (), c.end (), "-"), 0) << "the bands all look alike";
	}
	EXPECT_EQ (sizes, (std::vector<size_t> { 24, 25, 23 }));
	EXPECT_EQ (long_list.control_columns ()[1].front (), "Level of band 25");
	EXPECT_FALSE (long_list.description_expander ().get_parent ()) << "no comment, no description";
}

/* A row's tooltip is what the plug-in says of its parameter (nothing when
 * it says nothing); a control flagged to stay out of the generic editor
 * gets no row. */
TEST_F (PluginWindowTest, GenericEditorRowsTellWhatThePluginSaysAndLeaveOutHiddenControls)
{
	std::shared_ptr<Route> bus = input_bus ("Docs");
	std::shared_ptr<PluginInsert> pi = add (bus, "urn:praxel:test:grouped-controls");
	uint32_t const mix = port (pi->plugin (), "c4");
	pi->plugin_control (mix)->set_flag (ZELT::Controllable::HiddenControl);
	GenericPluginUI ui (pi);
	auto tip = [&] (char const* symbol) {
		GenericPluginUI::ControlUI* row = ui.row_for_port (port (pi->plugin (), symbol));
		if (!row) {
			return std::string ("(no row)");
		}
		gchar* t = gtk_widget_get_tooltip_text (GTK_WIDGET (row->gobj ()));
		std::string const s (t ? t : "");
		g_free (t);
		return s;
	};
	EXPECT_EQ (tip ("c1"), "Where the first band sits.");
	EXPECT_EQ (tip ("c2"), "");
	EXPECT_FALSE (ui.row_for_port (mix)) << "\"Mix\" is kept out";
	std::vector<std::vector<std::string>> const columns = ui.control_columns ();
	ASSERT_FALSE (columns.empty ());
	EXPECT_EQ (std::count (columns.front ().begin (), columns.front ().end (), "Mix"), 0);
}

/* The generic editor of an I/O plug-in (an insert that is no plug-in
 * insert of a route): no analysis to open (nothing would measure it) and a
 * bypass that cannot be clicked; a plug-in insert keeps both. */
TEST_F (PluginWindowTest, GenericEditorOfAnIOPluginOffersNoAnalysisNorBypass)
{
	PluginInfoPtr info = PluginManager::instance ().find_plugin (LV2, "urn:praxel:test:ext-gain");
	ASSERT_TRUE (info);
	std::shared_ptr<IOPlug> iop (new IOPlug (*_session, info->load (*_session), true));
	GenericPluginUI io_ui (iop);
	EXPECT_FALSE (io_ui.analysis_expander ().get_parent ());
	EXPECT_FALSE (io_ui.bypass_button ().get_sensitive ());

	GenericPluginUI insert_ui (add (input_bus ("Analysed"), "urn:praxel:test:ext-gain"));
	EXPECT_TRUE (insert_ui.analysis_expander ().get_parent ());
	EXPECT_TRUE (insert_ui.bypass_button ().get_sensitive ());
}

/* An output row reads as the parameter's own text says (the digits its
 * range calls for: "440.0" of a range of 20 to 20000), and its meter
 * deflects on the parameter's own scale (a frequency's is not linear in
 * hertz). */
TEST_F (PluginWindowTest, GenericEditorOutputsReadInTheirUnitAndScale)
{
	std::shared_ptr<Route> bus = input_bus ("Pitch");
	std::shared_ptr<PluginInsert> pi = add (bus, "urn:praxel:test:grouped-controls");
	PluginUIWindow& w = window_for (pi, false);
	GenericPluginUI* ui = dynamic_cast<GenericPluginUI*> (w.pluginui ());
	ASSERT_TRUE (ui);
	GenericPluginUI::ControlUI* row = ui->row_for_port (port (pi->plugin (), "pitch"));
	ASSERT_TRUE (row && !row->is_input () && row->meter ());
	VELMOR::ParameterDescriptor const& d = pi->control_output (row->port ())->desc ();
	std::string const reads = format_control_value (d, 440.f);
	ASSERT_EQ (reads, "440.0");
	EXPECT_TRUE (run_until ([&] () { return row->value_label ().get_text () == reads; }, 5000))
	        << "shows \"" << row->value_label ().get_text () << "\"";
	EXPECT_NEAR (row->meter ()->get_level (), d.to_interface (440.f, false), 1e-4);
	EXPECT_NEAR (row->meter ()->get_level (), std::log (440.f / 20.f) / std::log (20000.f / 20.f), 1e-3) << "a logarithmic scale";
}

/* A plug-in that draws a picture of itself and wants it in its editor
 * gets it in the generic editor's control area, up to 300 pixels high,
 * drawn once the window shows; one that only draws it for the processor
 * rows does not, nor does a controls-only editor. */
TEST_F (PluginWindowTest, GenericEditorShowsTheInlineDisplayAPluginWantsThere)
{
	std::shared_ptr<Route> bus = input_bus ("Picture");
	std::shared_ptr<PluginInsert> rows_only = add (bus, "urn:praxel:test:level-display");
	std::shared_ptr<PluginInsert> in_editor = add (bus, "urn:praxel:test:level-display-in-editor");
	ASSERT_TRUE (rows_only->plugin ()->has_inline_display () && in_editor->plugin ()->has_inline_display ());

	GenericPluginUI plain (rows_only);
	EXPECT_FALSE (plain.inline_display ());
	GenericPluginUI compact (in_editor, true, true);
	EXPECT_FALSE (compact.inline_display ()) << "controls only";

	PluginUIWindow& w = window_for (in_editor, false);
	GenericPluginUI* ui = dynamic_cast<GenericPluginUI*> (w.pluginui ());
	ASSERT_TRUE (ui);
	PluginDisplay* d = ui->inline_display ();
	ASSERT_TRUE (d);
	EXPECT_TRUE (d->is_ancestor (*ui));
	EXPECT_EQ (d->max_height (), 300u);
	EXPECT_TRUE (run_until ([&] () { return d->get_mapped () && d->renders () > 0; }, 5000)) << "the plug-in draws it";

	/* its frame: the theme's active fill of its kind, a plain grey for a kind the theme does not know */
	struct { char const* name; bool themed; } const frames[] = { { "record enable button", true }, { "no such kind of widget", false } };
	for (auto const& f : frames) {
		d->set_name (f.name);
		bool failed = false;
		uint32_t const themed = UIConfiguration::instance ().color (std::string (f.name) + ": fill active", &failed);
		ASSERT_EQ (!failed, f.themed) << f.name;
		EXPECT_EQ (d->frame_color (), f.themed ? themed : 0xbfbfbfffu) << f.name;
	}

	/* the plug-in's redraw requests reach the display until its insert goes */
	std::shared_ptr<Plugin> const p = in_editor->plugin ();
	struct { char const* when; bool follows; } const phases[] = { { "on its route", true }, { "removed", false } };
	for (auto const& ph : phases) {
		if (!ph.follows) {
			ASSERT_EQ (bus->remove_processor (in_editor), 0);
			in_editor.reset ();
			drain ();
		}
		ASSERT_TRUE (run_until ([&] () { uint64_t const n = d->renders (); drain (); return d->renders () == n; }, 5000)) << ph.when;
		uint64_t const before = d->renders ();
		p->QueueDraw ();
		if (ph.follows) {
			EXPECT_TRUE (run_until ([&] () { return d->renders () > before; }, 5000)) << ph.when;
		} else {
			drain ();
			EXPECT_EQ (d->renders (), before) << ph.when << ": the display still follows the plug-in";
		}
	}
}

/* A plug-in removed from its route while its own GUI shows: the window
 * stays (its owner lets it go), and the GUI in it no longer follows the
 * plug-in. */
TEST_F (PluginWindowTest, AWindowOutlivesItsInsertAndStopsFollowingIt)
{
	std::shared_ptr<Route> bus = input_bus ("Gone");
	std::shared_ptr<PluginInsert> pi = add (bus, eq_uri);
	PluginUIWindow& w = window_for (pi, true);
	LV2PluginUI* ui = dynamic_cast<LV2PluginUI*> (w.pluginui ());
	ASSERT_TRUE (ui);
	ASSERT_TRUE (run_until ([&] () { return ui->updating (); }));
	ASSERT_EQ (bus->remove_processor (pi), 0);
	pi.reset ();
	EXPECT_TRUE (run_until ([&] () { return !ui->updating (); })) << "the GUI still follows a plug-in that is gone";
	EXPECT_TRUE (w.get_visible ());
	EXPECT_EQ (w.pluginui (), ui);
}

/* A plug-in without controls whose presets describe themselves: its generic
 * editor shows the presets in the control area; a scrolling one asks for
 * the height that view wants, not a fixed one. */
TEST_F (PluginWindowTest, AGenericEditorOfPresetsOnlyAsksForThePresetsViewsHeight)
{
	std::shared_ptr<PluginInsert> pi = add (input_bus ("Presets"), "urn:praxel:test:preset-only");
	for (bool const scroll : { true, false }) {
		GenericPluginUI ui (pi, scroll, false);
		PluginPresetsUI* view = ui.preset_browser ();
		ASSERT_TRUE (view) << scroll;
		EXPECT_TRUE (ui.input_rows ().empty ());
		EXPECT_TRUE (ui.frame_labels ().empty ()) << "no frames of rows";
		if (scroll) {
			int const wanted = view->size_request ().height;
			EXPECT_GT (wanted, 0);
			EXPECT_EQ (ui.get_preferred_height (), wanted);
		} else {
			EXPECT_EQ (ui.get_preferred_height (), -1) << "a window that does not scroll takes its size";
		}
	}
}
