/* The routing buttons of the strips and of the I/O plug-in strips, in the
 * program with a session on the dummy backend: what the label and the
 * tooltip say for each kind of connection, what a left click offers (and in
 * which order), what a right click opens, that an armed track recording
 * gets no menu, the ports a menu adds; the I/O plug-in strip's name button
 * (its menu, rename, double clicks, delete) and its two buttons' menus, the
 * insensitive button of an IO without ports. Driven with button events on
 * the real widgets; results read from the engine's connections. */

#include <algorithm>

#include <glibmm/markup.h>
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/main.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/separatormenuitem.h>
#include <gtkmm/window.h>

#include "velmor/backend/audioengine.h"
#include "velmor/backend/bundle.h"
#include "velmor/backend/dummy_backend.h"
#include "velmor/backend/port.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/plugins/io_plug.h"
#include "velmor/plugins/plugin.h"
#include "velmor/plugins/plugin_info.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/session/session.h"

#include "widgets/dialogs.h"
#include "zedor2ezu/actions.h"
#include "zedor2ezu/keyboard.h"

#include "app/ui/velmor_ui.h"
#include "mixer/window/mixer_ui.h"
#include "plugins/windows/plugin_ui.h"
#include "plugins/windows/plugin_window_proxy.h"
#include "config/ui_config.h"
#include "windows/window_manager.h"
#include "zelt/string_convert.h"
#include "zelt/xml.h"
#include "routing/io_button.h"
#include "routing/io_plugin_window.h"
#include "routing/io_selector_window.h"
#include "strips/buses/monitor_section.h"
#include "strips/route/route_ui.h"

#include "../common/program_fixture.h"
#include "suite_program.h"

using namespace VELMOR;

namespace {

SuiteProgram program;
VELMOR_UI*& app = program.app;
Session*& session = program.session;

std::vector<std::string>
physical (DataType t, bool inputs)
{
	std::vector<std::string> v;
	if (inputs) {
		AudioEngine::instance ()->get_physical_inputs (t, v);
	} else {
		AudioEngine::instance ()->get_physical_outputs (t, v);
	}
	return v;
}

/* a hardware channel as a label names it: its pretty name, else its number */
std::string
hw_name (std::string const& port, std::string const& marker)
{
	std::string const pretty = AudioEngine::instance ()->get_pretty_name_by_name (port);
	return pretty.empty () ? port.substr (port.find (marker) + marker.length ()) : pretty;
}

/* a port's name as the tooltip writes it, after the I/O's name */
std::string
short_name (std::shared_ptr<Port> p)
{
	std::string n = p->name ();
	std::string::size_type const s = n.find ('/');
	return s == std::string::npos ? n : n.substr (s + 1);
}

std::string
tooltip_of (Gtk::Widget& w)
{
	gchar* t = gtk_widget_get_tooltip_markup (w.gobj ());
	std::string const r = t ? t : "";
	g_free (t);
	return r;
}

void
send_button (Gtk::Widget& w, GdkEventType type, guint button, guint state = 0)
{
	GdkEventButton ev = {};
	ev.type = type;
	ev.window = w.get_window ()->gobj ();
	ev.send_event = TRUE;
	ev.x = 3;
	ev.y = 3;
	ev.button = button;
	ev.state = state;
	ev.time = GDK_CURRENT_TIME;
	gtk_widget_event (w.gobj (), (GdkEvent*) &ev);
}

void
click (Gtk::Widget& w, guint button, guint state = 0)
{
	send_button (w, GDK_BUTTON_PRESS, button, state);
	send_button (w, GDK_BUTTON_RELEASE, button, state);
}

/* a menu's entries as a user sees them: the labels of the shown items,
 * "-" for a separator */
std::vector<std::string>
entries (Gtk::Menu& m)
{
	std::vector<std::string> r;
	for (Gtk::MenuItem& i : m.items ()) {
		if (!i.get_visible ()) {
			continue;
		}
		r.push_back (dynamic_cast<Gtk::SeparatorMenuItem*> (&i) ? std::string ("-") : std::string (i.get_label ()));
	}
	return r;
}

Gtk::MenuItem*
entry (Gtk::Menu& m, std::string const& label)
{
	for (Gtk::MenuItem& i : m.items ()) {
		if (!dynamic_cast<Gtk::SeparatorMenuItem*> (&i) && i.get_label () == label) {
			return &i;
		}
	}
	return nullptr;
}

std::string
joined (std::vector<std::string> const& v)
{
	std::string r;
	for (std::string const& s : v) {
		r += "[" + s + "]";
	}
	return r;
}

/* whether `v` holds the labels of `in_order` in that order (others between them) */
bool
in_order (std::vector<std::string> const& v, std::vector<std::string> const& want)
{
	auto at = v.begin ();
	for (std::string const& w : want) {
		at = std::find (at, v.end (), w);
		if (at == v.end ()) {
			return false;
		}
		++at;
	}
	return true;
}

bool
offered (std::vector<std::string> const& v, std::string const& w)
{
	return std::find (v.begin (), v.end (), w) != v.end ();
}

/* the visible routing grid windows titled `title` */
int
grids_titled (std::string const& title)
{
	int n = 0;
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		n += dynamic_cast<IOSelectorWindow*> (w) && w->get_visible () && w->get_title () == title;
	}
	return n;
}

/* the menu popped up on its own (a shared popup menu), if one is up */
Gtk::Menu*
popped_menu ()
{
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		if (w->get_visible ()) {
			if (Gtk::Menu* m = dynamic_cast<Gtk::Menu*> (w->get_child ())) {
				return m;
			}
		}
	}
	return nullptr;
}

/* a strip that keeps its place when its route goes (the tests own it) */
struct Strip : public RouteUI {
	Strip () : RouteUI (::session) {}
	void set_button_names () override {}
	void route_property_changed (ZELT::PropertyChange const&) override {}
	void self_delete () override {}
};

/* answers the next dialog that shows: a prompter gets `text` and its
 * accept response, a message dialog OK; keeps what it saw */
struct DialogAnswerer {
	std::string text;
	std::vector<std::string> seen;
	sigc::connection c;
	DialogAnswerer (std::string t) : text (t)
	{
		c = Glib::signal_timeout ().connect ([this] () {
			for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
				if (!w->get_visible ()) {
					continue;
				}
				if (VelmorWidgets::Prompter* p = dynamic_cast<VelmorWidgets::Prompter*> (w)) {
					seen.push_back (p->get_title ());
					p->entry ().set_text (text);
					p->response (Gtk::RESPONSE_ACCEPT);
				} else if (Gtk::MessageDialog* d = dynamic_cast<Gtk::MessageDialog*> (w)) {
					seen.push_back (d->property_text ().get_value ());
					d->response (Gtk::RESPONSE_OK);
				}
			}
			return true;
		}, 20);
	}
	~DialogAnswerer () { c.disconnect (); }
};

class IOButtons : public ::testing::Test
{
public:
	static void SetUpTestSuite () { ASSERT_TRUE (program.start ("praxel-iobuttons", "praxel-iobuttons-test")); }
	static void TearDownTestSuite () { program.stop (); }

protected:
	void TearDown () override
	{
		_holder.reset ();
		std::shared_ptr<RouteList> rl (new RouteList);
		for (auto const& r : _routes) {
			rl->push_back (r);
		}
		if (!rl->empty ()) {
			session->remove_routes (rl);
		}
		_routes.clear ();
		for (auto const& b : _bundles) {
			session->remove_bundle (b);
		}
		_bundles.clear ();
		for (auto const& p : _plugs) {
			session->unload_io_plugin (p);
		}
		_plugs.clear ();
		program_fixture::iterate_for (50);
	}

	std::shared_ptr<AudioTrack> track (std::string const& name, int inputs, int outputs = 2)
	{
		AudioTrackList tl = session->new_audio_track (inputs, outputs, nullptr, 1, name, PresentationInfo::max_order, Normal, false);
		EXPECT_EQ (tl.size (), 1u);
		_routes.push_back (tl.front ());
		tl.front ()->input ()->disconnect (this);
		tl.front ()->output ()->disconnect (this);
		return tl.front ();
	}
	std::shared_ptr<Route> bus (std::string const& name, int inputs, int outputs = 2, PresentationInfo::Flag f = PresentationInfo::AudioBus)
	{
		RouteList rl = session->new_audio_route (inputs, outputs, nullptr, 1, name, f, PresentationInfo::max_order);
		EXPECT_EQ (rl.size (), 1u);
		_routes.push_back (rl.front ());
		rl.front ()->output ()->disconnect (this);
		return rl.front ();
	}
	/* a bundle of the session over `ports` (inputs or outputs) */
	std::shared_ptr<Bundle> session_bundle (std::string const& name, std::vector<std::string> const& ports, bool inputs, bool user = true)
	{
		std::shared_ptr<Bundle> b (user ? new UserBundle (name) : new Bundle (name, inputs));
		if (inputs) {
			b->set_ports_are_inputs ();
		} else {
			b->set_ports_are_outputs ();
		}
		for (size_t i = 0; i < ports.size (); ++i) {
			b->add_channel (std::to_string (i + 1), DataType::AUDIO, ports[i]);
		}
		session->add_bundle (b);
		_bundles.push_back (b);
		return b;
	}
	/* the build tree's mono EQ, loaded as an I/O plug-in */
	std::shared_ptr<IOPlug> io_plug (bool pre, std::string const& uri = "urn:praxel:lv2/lv2/vq-eq/mono")
	{
		PluginManager& pm (PluginManager::instance ());
		PluginInfoPtr info = pm.find_plugin (LV2, uri);
		if (!info) {
			pm.refresh ();
			info = pm.find_plugin (LV2, uri);
		}
		EXPECT_TRUE (info) << "the build tree's mono EQ (LV2_PATH)";
		if (!info) {
			return std::shared_ptr<IOPlug> ();
		}
		std::shared_ptr<IOPlug> p (new IOPlug (*session, info->load (*session), pre));
		EXPECT_TRUE (session->load_io_plugin (p));
		_plugs.push_back (p);
		return p;
	}
	/* a widget shown in a window of its own */
	template <typename W>
	W& shown (W* w)
	{
		_holder.reset (new Gtk::Window);
		_holder->add (*Gtk::manage (w));
		_holder->show_all ();
		EXPECT_TRUE (program_fixture::wait_for ([&] { return w->get_mapped (); }, 5000));
		program_fixture::iterate_for (30);
		return *w;
	}
	/* a left click on a strip's button: its menu's entries */
	std::vector<std::string> menu_of (IOButton& b)
	{
		click (b, 1);
		program_fixture::iterate_for (20);
		std::vector<std::string> const r = entries (b.menu ());
		b.menu ().popdown ();
		return r;
	}
	std::vector<std::string> menu_of (IOPluginWindow::IOButton& b)
	{
		click (b, 1);
		program_fixture::iterate_for (20);
		std::vector<std::string> const r = entries (b.menu ());
		b.menu ().popdown ();
		return r;
	}

	std::vector<std::shared_ptr<Route>> _routes;
	std::vector<std::shared_ptr<Bundle>> _bundles;
	std::vector<std::shared_ptr<IOPlug>> _plugs;
	std::unique_ptr<Gtk::Window> _holder;
};

} // namespace

/* What the label and the tooltip of an input say, connection by connection */
TEST_F (IOButtons, TheLabelAndTooltipNameWhatFeedsTheInput)
{
	std::vector<std::string> const c = physical (DataType::AUDIO, true);
	ASSERT_GE (c.size (), 3u);
	std::shared_ptr<AudioTrack> t = track ("Take", 2);
	std::shared_ptr<Route> drums = bus ("Drums", 2);
	std::shared_ptr<Route> keys = bus ("Bass & Keys <2>", 2);
	std::shared_ptr<IO> in = t->input ();
	std::shared_ptr<Bundle> const drums_out = drums->output ()->bundle ();
	std::shared_ptr<Bundle> const keys_out = keys->output ()->bundle ();
	std::string const keys_port = keys_out->channel_ports (0)[0];
	ASSERT_NE (keys_port.find ("Bass & Keys <2>"), std::string::npos) << keys_port;
	std::shared_ptr<IOPlug> plug = io_plug (true);
	ASSERT_TRUE (plug);
	std::string const plug_out = AudioEngine::instance ()->make_port_name_non_relative (plug->output ()->nth (0)->name ());

	/* another program's ports, beside the hardware's */
	DummyBackend* d = dynamic_cast<DummyBackend*> (AudioEngine::instance ()->current_backend ().get ());
	ASSERT_NE (d, nullptr);
	std::vector<std::string> other;
	for (std::string const& n : { "synth:out_1", "synth:out_2", "drone:out_1" }) {
		PortHandle h = d->register_port ("tmp", DataType::AUDIO, IsOutput);
		ASSERT_NE (h, nullptr);
		ASSERT_EQ (d->set_port_name (h, n), 0);
		other.push_back (n);
	}
	std::shared_ptr<Bundle> const pair = session_bundle ("Stage Pair", { c[1], c[2] }, false);

	IOButton& b = shown (new IOButton (true));
	b.set_route (t, nullptr);
	std::string const head = "<b>INPUT</b> to " + in->name ();
	std::string const p0 = short_name (in->nth (0)), p1 = short_name (in->nth (1));

	struct Case {
		char const* what;
		std::vector<std::pair<int, std::string>> connections; /* input port, source */
		std::string label;
		std::string tooltip; /* empty: not looked at */
	};
	std::vector<Case> const cases = {
		{ "nothing", {}, "In: -", head + "\nDisconnected" },
		{ "two capture channels", { { 0, c[0] }, { 1, c[1] } }, "In: " + hw_name (c[0], "capture_") + "/" + hw_name (c[1], "capture_"),
		  head + "\n" + p0 + " &lt;- " + c[0] + "\n" + p1 + " &lt;- " + c[1] },
		{ "one port from two captures", { { 0, c[0] }, { 0, c[1] } }, "In: *2*", head + "\n" + p0 + " &lt;- " + c[0] + ", " + c[1] },
		{ "one capture on one port of two", { { 1, c[0] } }, "In: *1*", head + "\n" + p1 + " &lt;- " + c[0] },
		{ "a bus, straight", { { 0, drums_out->channel_ports (0)[0] }, { 1, drums_out->channel_ports (1)[0] } }, "In: Drums", "" },
		/* the button shows its text as it is, the tooltip is mark-up */
		{ "a bus named with mark-up's characters", { { 0, keys_port }, { 1, keys_out->channel_ports (1)[0] } }, "In: Bass & Keys <2>",
		  head + "\n" + p0 + " &lt;- " + Glib::Markup::escape_text (keys_port) + "\n" + p1 + " &lt;- " + Glib::Markup::escape_text (keys_out->channel_ports (1)[0]) },
		{ "a session bundle of the user's", { { 0, c[1] }, { 1, c[2] } }, "In: Stage Pair", "" },
		{ "an I/O plug-in's output on one port", { { 0, plug_out } }, "In: " + plug->io_name () + " " + plug->output ()->bundle ()->channel_name (0), "" },
		{ "another program's two ports", { { 0, other[0] }, { 1, other[1] } }, "In: synth", head + "\n" + p0 + " &lt;- " + other[0] + "\n" + p1 + " &lt;- " + other[1] },
		{ "one port of another program on both", { { 0, other[0] }, { 1, other[0] } }, "In: *2*", "" },
		{ "two programs", { { 0, other[0] }, { 1, other[2] } }, "In: *2*", "" },
		{ "two programs, the other way", { { 0, other[2] }, { 1, other[0] } }, "In: *2*", "" },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		in->disconnect (this);
		for (auto const& p : k.connections) {
			ASSERT_EQ (in->connect (in->nth (p.first), p.second, this), 0) << p.second;
		}
		EXPECT_TRUE (program_fixture::wait_for ([&] { return b.get_text () == k.label; }, 2000)) << b.get_text ();
		if (!k.tooltip.empty ()) {
			EXPECT_EQ (tooltip_of (b), k.tooltip);
		}
	}

	/* the bundle that names the label is followed: renamed, the label follows */
	in->disconnect (this);
	in->connect (in->nth (0), c[1], this);
	in->connect (in->nth (1), c[2], this);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return b.get_text () == "In: Stage Pair"; }, 2000));
	pair->set_name ("Stage Left");
	EXPECT_TRUE (program_fixture::wait_for ([&] { return b.get_text () == "In: Stage Left"; }, 2000)) << b.get_text ();
	/* a session bundle that is not the user's names nothing, however well it matches */
	session->remove_bundle (pair);
	session_bundle ("Program Pair", { c[1], c[2] }, false, false);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return b.get_text () == "In: " + hw_name (c[1], "capture_") + "/" + hw_name (c[2], "capture_"); }, 2000))
	        << b.get_text ();

	in->disconnect (this);
	b.set_route (std::shared_ptr<Route> (), nullptr);
	for (std::string const& n : other) {
		d->unregister_port (d->get_port_by_name (n));
	}
}

/* An input with audio and MIDI ports: the label is about the type
 * connected first in the order audio, MIDI; connections of the other type
 * only add "⊕" and their lines in the tooltip. The virtual keyboard's
 * bundle names what it feeds. */
TEST_F (IOButtons, TheOtherTypesConnectionsAddACircledPlus)
{
	std::vector<std::string> const audio = physical (DataType::AUDIO, true);
	std::vector<std::string> const midi = physical (DataType::MIDI, true);
	ASSERT_FALSE (midi.empty ()) << "the dummy backend's MIDI inputs";
	std::shared_ptr<AudioTrack> t = track ("Mixed", 1);
	std::shared_ptr<IO> in = t->input ();
	ASSERT_EQ (in->add_port ("", this, DataType::MIDI), 0);
	ASSERT_EQ (in->n_ports ().n_midi (), 1u);
	std::shared_ptr<Port> ap = in->audio (0);
	std::shared_ptr<Port> mp = in->midi (0);

	IOButton& b = shown (new IOButton (true));
	b.set_route (t, nullptr);

	struct Case {
		char const* what;
		bool audio_on, midi_on;
		std::string label;
		size_t tooltip_lines;
	};
	std::vector<Case> const cases = {
		{ "nothing", false, false, "In: -", 2 },
		{ "MIDI only: about MIDI", false, true, "In: " + hw_name (midi[0], "capture_"), 2 },
		{ "audio only", true, false, "In: " + hw_name (audio[0], "capture_"), 2 },
		{ "both: about audio, with the plus", true, true, "In: " + hw_name (audio[0], "capture_") + "\u2295", 3 },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		in->disconnect (this);
		if (k.audio_on) {
			in->connect (ap, audio[0], this);
		}
		if (k.midi_on) {
			in->connect (mp, midi[0], this);
		}
		EXPECT_TRUE (program_fixture::wait_for ([&] { return b.get_text () == k.label; }, 2000)) << b.get_text ();
		std::string const tip = tooltip_of (b);
		EXPECT_EQ ((size_t) std::count (tip.begin (), tip.end (), '\n') + 1, k.tooltip_lines) << tip;
	}
	/* a session bundle of the program's own names a label only when it
	 * offers the virtual keyboard's port */
	ASSERT_TRUE (session->vkbd_output_port ());
	std::string const vk = AudioEngine::instance ()->make_port_name_non_relative (std::dynamic_pointer_cast<Port> (session->vkbd_output_port ())->name ());
	for (bool offers_vk : { false, true }) {
		SCOPED_TRACE (offers_vk ? "with the keyboard's port" : "without it");
		std::shared_ptr<Bundle> k (new Bundle (offers_vk ? "Keyboard" : "Hardware MIDI", false));
		k->add_channel ("1", DataType::MIDI, offers_vk ? vk : midi[0]);
		session->add_bundle (k);
		_bundles.push_back (k);
		in->disconnect (this);
		in->connect (mp, offers_vk ? vk : midi[0], this);
		std::string const want = offers_vk ? "In: Keyboard" : "In: " + hw_name (midi[0], "capture_");
		EXPECT_TRUE (program_fixture::wait_for ([&] { return b.get_text () == want; }, 2000)) << b.get_text ();
	}
	in->disconnect (this);
	b.set_route (std::shared_ptr<Route> (), nullptr);
}

/* A track's output menu: the master first, then the other routes' inputs
 * by name (not those feeding it, not foldback busses, not of another
 * width), then the session's bundles, the user's first, a "system:" prefix
 * left off and a bundle offered once whatever its names. */
TEST_F (IOButtons, TheOutputMenuOffersWhatItMayFeedInOrder)
{
	std::shared_ptr<AudioTrack> t = track ("Lead", 2, 2);
	std::shared_ptr<Route> zeta = bus ("Zeta Bus", 2);
	std::shared_ptr<Route> alpha = bus ("Alpha Bus", 2);
	std::shared_ptr<Route> mono = bus ("Mono Bus", 1);
	std::shared_ptr<Route> feeder = bus ("Feeder Bus", 2);
	std::shared_ptr<Route> fold = bus ("Fold", 2, 2, PresentationInfo::FoldbackBus);
	/* the feeder's output into the track's input: the track may not feed it back */
	feeder->output ()->connect_ports_to_bundle (t->input ()->bundle (), true, this);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return feeder->feeds (t); }, 3000)) << "the session's graph knows it";
	std::vector<std::string> const pb = physical (DataType::AUDIO, false);
	ASSERT_GE (pb.size (), 4u);
	session_bundle ("system:Mains", { pb[2], pb[3] }, true);
	session_bundle ("Side system:B", { pb[0], pb[1] }, true);
	std::shared_ptr<Bundle> again (new Bundle ("Alpha again", true));
	for (uint32_t i = 0; i < 2; ++i) {
		again->add_channel (std::to_string (i + 1), DataType::AUDIO, alpha->input ()->bundle ()->channel_ports (i)[0]);
	}
	session->add_bundle (again);
	_bundles.push_back (again);

	Strip strip;
	strip.set_route (t);
	IOButton& b = shown (new IOButton (false));
	b.set_route (t, &strip);
	std::vector<std::string> const m = menu_of (b);
	std::string const master = session->master_out ()->name ();
	ASSERT_GE (m.size (), 4u) << joined (m);
	EXPECT_EQ (m[0], "Disconnect");
	EXPECT_EQ (m[1], "-");
	EXPECT_EQ (m[2], master) << "the master first: " << joined (m);
	EXPECT_TRUE (in_order (m, { master, "Alpha Bus", "Zeta Bus", "Mains", "Side system:B" })) << joined (m);
	EXPECT_EQ (m.back (), "Routing Grid");
	EXPECT_EQ (m[m.size () - 2], "-");
	for (std::string const& no : { "Mono Bus", "Feeder Bus", "Fold", "Alpha again", "system:Mains", "Lead" }) {
		EXPECT_FALSE (offered (m, no)) << no << " in " << joined (m);
	}
	EXPECT_EQ (std::count (m.begin (), m.end (), master), 1) << "the master once";
	EXPECT_FALSE (offered (m, "Add audio port")) << "an output adds no ports from here";

	/* choosing a bus connects the output to it alone */
	click (b, 1);
	Gtk::MenuItem* i = entry (b.menu (), "Alpha Bus");
	ASSERT_NE (i, nullptr);
	i->activate ();
	b.menu ().popdown ();
	EXPECT_TRUE (t->output ()->bundle ()->connected_to (alpha->input ()->bundle (), session->engine (), DataType::AUDIO, true));
	EXPECT_TRUE (program_fixture::wait_for ([&] { return b.get_text () == "Out: Alpha Bus"; }, 2000)) << b.get_text ();
	/* a foldback bus's output offers no route at all */
	IOButton fb (false);
	fb.set_route (fold, &strip);
	_holder->remove ();
	_holder->add (fb);
	_holder->show_all ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return fb.get_mapped (); }, 5000));
	std::vector<std::string> const fm = menu_of (fb);
	for (std::string const& no : { "Alpha Bus", "Zeta Bus", "Lead" }) {
		EXPECT_FALSE (offered (fm, no)) << no << " in " << joined (fm);
	}
	EXPECT_TRUE (offered (fm, master)) << "the master is no route of the list: " << joined (fm);
	_holder->remove ();
	fb.set_route (std::shared_ptr<Route> (), nullptr);
	b.set_route (std::shared_ptr<Route> (), nullptr);
	strip.set_route (std::shared_ptr<Route> ());
}

/* The input menu: other routes' outputs of the same width, never its own
 * nor of a route it feeds; an entry to add a port of each type it takes,
 * which adds one. */
TEST_F (IOButtons, TheInputMenuOffersSourcesAndAddsPorts)
{
	std::shared_ptr<AudioTrack> t = track ("Vox", 2, 2);
	std::shared_ptr<Route> src = bus ("Source Bus", 2);
	std::shared_ptr<Route> fed = bus ("Fed Bus", 2);
	std::shared_ptr<Route> mono = bus ("Mono Src", 2, 1);
	t->output ()->connect_ports_to_bundle (fed->input ()->bundle (), true, this);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return t->feeds (fed); }, 3000)) << "the session's graph knows it";

	Strip strip;
	strip.set_route (t);
	IOButton& b = shown (new IOButton (true));
	b.set_route (t, &strip);
	std::vector<std::string> const m = menu_of (b);
	EXPECT_TRUE (offered (m, "Source Bus")) << joined (m);
	for (std::string const& no : { "Fed Bus", "Mono Src", "Vox" }) {
		EXPECT_FALSE (offered (m, no)) << no << " in " << joined (m);
	}
	std::vector<std::string> adds;
	for (DataType dt : { DataType (DataType::AUDIO), DataType (DataType::MIDI) }) {
		if (t->input ()->can_add_port (dt)) {
			adds.push_back (std::string ("Add ") + dt.to_i18n_string () + " port");
		}
	}
	ASSERT_FALSE (adds.empty ());
	std::vector<std::string> tail (adds);
	tail.push_back ("-");
	tail.push_back ("Routing Grid");
	ASSERT_GE (m.size (), tail.size ());
	EXPECT_EQ (std::vector<std::string> (m.end () - tail.size (), m.end ()), tail) << joined (m);

	click (b, 1);
	Gtk::MenuItem* i = entry (b.menu (), "Add audio port");
	ASSERT_NE (i, nullptr);
	i->activate ();
	b.menu ().popdown ();
	EXPECT_EQ (t->input ()->n_ports ().n_audio (), 3u);
	/* now three wide: the stereo bus is no longer offered */
	EXPECT_FALSE (offered (menu_of (b), "Source Bus"));

	/* a port the route refuses: the message says so, nothing changes */
	{
		ZELT::ScopedConnection refuse;
		t->input ()->PortCountChanging.connect_same_thread (refuse, [] (ChanCount) { return true; });
		DialogAnswerer a ("");
		click (b, 1);
		i = entry (b.menu (), "Add audio port");
		ASSERT_NE (i, nullptr);
		i->activate ();
		b.menu ().popdown ();
		EXPECT_TRUE (program_fixture::wait_for ([&] { return !a.seen.empty (); }, 3000));
		EXPECT_EQ (a.seen, std::vector<std::string> { "It is not possible to add a port here." });
		EXPECT_EQ (t->input ()->n_ports ().n_audio (), 3u);
	}
	b.set_route (std::shared_ptr<Route> (), nullptr);
	strip.set_route (std::shared_ptr<Route> ());
}

/* The sound card's ports: an output is offered the playback ports of its
 * width ("out 1+2" for a stereo one, "out 1" for a mono one), an input the
 * capture ports of its width; choosing one connects the ports to those
 * alone, and the button names the hardware channels. */
TEST_F (IOButtons, TheMenusOfferTheSoundCardsPortsOfTheirWidth)
{
	std::vector<std::string> const pb = physical (DataType::AUDIO, false);
	std::vector<std::string> const cap = physical (DataType::AUDIO, true);
	ASSERT_GE (pb.size (), 4u);
	ASSERT_GE (cap.size (), 2u);
	std::shared_ptr<AudioTrack> t = track ("Hw Track", 2, 2);
	std::shared_ptr<Route> mono = bus ("Hw Mono", 1, 1);
	Strip strip;
	strip.set_route (t);

	struct Case {
		char const* what;
		std::shared_ptr<Route> route;
		bool input;
		std::vector<std::string> offered;
		std::vector<std::string> not_offered;
	};
	std::vector<Case> const cases = {
		{ "stereo output", t, false, { "out 1+2", "out 3+4" }, { "out 1", "out 2+3", "in 1+2", "in 1" } },
		{ "stereo input", t, true, { "in 1+2" }, { "in 1", "out 1+2", "out 1" } },
		{ "mono output", mono, false, { "out 1", "out 2", "out 4" }, { "out 1+2", "in 1" } },
		{ "mono input", mono, true, { "in 1", "in 2" }, { "in 1+2", "out 1" } },
	};
	for (Case const& c : cases) {
		IOButton& b = shown (new IOButton (c.input));
		b.set_route (c.route, &strip);
		std::vector<std::string> const m = menu_of (b);
		for (std::string const& want : c.offered) {
			EXPECT_TRUE (offered (m, want)) << c.what << ": " << want << " not in " << joined (m);
		}
		for (std::string const& no : c.not_offered) {
			EXPECT_FALSE (offered (m, no)) << c.what << ": " << no << " in " << joined (m);
		}
		b.set_route (std::shared_ptr<Route> (), nullptr);
	}

	/* choosing them connects the track to those ports alone */
	t->output ()->connect_ports_to_bundle (session->master_out ()->input ()->bundle (), true, this);
	for (bool input : { false, true }) {
		IOButton& b = shown (new IOButton (input));
		b.set_route (t, &strip);
		click (b, 1);
		Gtk::MenuItem* i = entry (b.menu (), input ? "in 1+2" : "out 3+4");
		ASSERT_NE (i, nullptr);
		i->activate ();
		b.menu ().popdown ();
		std::shared_ptr<IO> io = input ? t->input () : t->output ();
		std::vector<std::string> const& hw = input ? cap : pb;
		size_t const first = input ? 0 : 2;
		for (uint32_t p = 0; p < 2; ++p) {
			EXPECT_TRUE (io->audio (p)->connected_to (hw[first + p])) << (input ? "input " : "output ") << p;
			std::vector<std::string> to;
			io->audio (p)->get_connections (to);
			EXPECT_EQ (to.size (), 1u) << "to that port alone: " << joined (to);
		}
		std::string const marker = input ? "capture_" : "playback_";
		std::string const label = std::string (input ? "In: " : "Out: ") + hw_name (hw[first], marker) + "/" + hw_name (hw[first + 1], marker);
		EXPECT_TRUE (program_fixture::wait_for ([&] { return b.get_text () == label; }, 2000)) << b.get_text () << " for " << label;
		b.set_route (std::shared_ptr<Route> (), nullptr);
	}
	strip.set_route (std::shared_ptr<Route> ());
}

/* A right click opens the routing grid of that side on release, not on
 * press; a middle click nothing; a second release raises the same window. */
TEST_F (IOButtons, ARightClickOpensTheRoutingGridOnRelease)
{
	std::shared_ptr<AudioTrack> t = track ("Grid Me", 2, 2);
	Strip strip;
	strip.set_route (t);
	for (bool input : { true, false }) {
		SCOPED_TRACE (input ? "input" : "output");
		std::string const title = t->name () + (input ? " input" : " output");
		IOButton& b = shown (new IOButton (input));
		b.set_route (t, &strip);
		send_button (b, GDK_BUTTON_PRESS, 3);
		program_fixture::iterate_for (50);
		EXPECT_EQ (grids_titled (title), 0) << "nothing on the press";
		EXPECT_FALSE (b.menu ().get_mapped ());
		send_button (b, GDK_BUTTON_RELEASE, 3);
		EXPECT_TRUE (program_fixture::wait_for ([&] { return grids_titled (title) == 1; }, 5000)) << title;
		click (b, 3);
		program_fixture::iterate_for (50);
		EXPECT_EQ (grids_titled (title), 1) << "the same window again";
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			if (dynamic_cast<IOSelectorWindow*> (w) && w->get_title () == title) {
				w->hide ();
			}
		}
		click (b, 2);
		program_fixture::iterate_for (50);
		EXPECT_EQ (grids_titled (title), 0) << "a middle click opens nothing";
		EXPECT_FALSE (b.menu ().get_mapped ());
		b.set_route (std::shared_ptr<Route> (), nullptr);
	}
	strip.set_route (std::shared_ptr<Route> ());
}

/* While an armed track records, its buttons give no menu; once stopped, again */
TEST_F (IOButtons, NoMenuWhileAnArmedTrackRecords)
{
	std::shared_ptr<AudioTrack> t = track ("Rolling", 1, 2);
	std::shared_ptr<AudioTrack> idle = track ("Idle", 1, 2);
	t->input ()->connect (t->input ()->nth (0), physical (DataType::AUDIO, true)[0], this);
	Strip strip;
	strip.set_route (t);
	Strip idle_strip;
	idle_strip.set_route (idle);
	IOButton& b = shown (new IOButton (true));
	b.set_route (t, &strip);
	IOButton other (true);
	other.set_route (idle, &idle_strip);
	_holder->remove ();
	Gtk::VBox* box = Gtk::manage (new Gtk::VBox);
	box->pack_start (b);
	box->pack_start (other);
	_holder->add (*box);
	_holder->show_all ();
	program_fixture::iterate_for (50);

	t->rec_enable_control ()->set_value (1, ZELT::Controllable::NoGroup);
	session->maybe_enable_record ();
	session->request_roll ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return session->actively_recording (); }, 5000));
	click (b, 1);
	program_fixture::iterate_for (50);
	EXPECT_TRUE (b.menu ().items ().empty ()) << "no menu for the armed track";
	EXPECT_FALSE (b.menu ().get_mapped ());
	EXPECT_FALSE (menu_of (other).empty ()) << "a track not armed keeps its menu";

	session->request_stop (true);
	session->disable_record (false);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return !session->actively_recording () && session->transport_stopped (); }, 5000));
	t->rec_enable_control ()->set_value (0, ZELT::Controllable::NoGroup);
	EXPECT_TRUE (offered (menu_of (b), "Routing Grid")) << "stopped, the menu is back";
	box->remove (b);
	box->remove (other);
	b.set_route (std::shared_ptr<Route> (), nullptr);
	other.set_route (std::shared_ptr<Route> (), nullptr);
	strip.set_route (std::shared_ptr<Route> ());
	idle_strip.set_route (std::shared_ptr<Route> ());
}

/* With a monitor bus: the monitor section's output button offers what the
 * monitor may feed (never the master or a bus feeding it), one chosen
 * connects it; no output but the master's is offered the monitor's inputs. */
TEST_F (IOButtons, TheMonitorSectionsOutputMenu)
{
	Config->set_use_monitor_bus (true);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return (bool) session->monitor_out (); }, 5000));
	std::shared_ptr<Route> mon = session->monitor_out ();
	std::shared_ptr<Route> phones = bus ("Headphones", 2);
	std::vector<std::string> const pb = physical (DataType::AUDIO, false);
	ASSERT_GE (pb.size (), 2u);
	session_bundle ("Speakers", { pb[0], pb[1] }, true);
	std::vector<std::string> mon_in;
	for (uint32_t i = 0; i < mon->input ()->n_ports ().n_audio (); ++i) {
		mon_in.push_back (AudioEngine::instance ()->make_port_name_non_relative (mon->input ()->audio (i)->name ()));
	}
	ASSERT_EQ (mon_in.size (), 2u);
	session_bundle ("Mon In", mon_in, true);

	MonitorSection& section = Mixer_UI::instance ()->monitor_section ();
	/* its output button, found as a user sees it: the button bound to the monitor's output */
	IOButton* out = nullptr;
	std::function<void (Gtk::Widget&)> look = [&] (Gtk::Widget& w) {
		if (IOButton* b = dynamic_cast<IOButton*> (&w)) {
			if (b->route () == mon && b->io () == mon->output ()) {
				out = b;
			}
		}
		if (Gtk::Container* c = dynamic_cast<Gtk::Container*> (&w)) {
			for (Gtk::Widget* k : c->get_children ()) {
				look (*k);
			}
		}
	};
	ASSERT_TRUE (program_fixture::wait_for ([&] {
		look (section.tearoff ());
		return out != nullptr;
	}, 5000));
	/* the mixer shown, with its monitor section */
	Glib::RefPtr<Gtk::Action> mixer = ActionManager::get_action ("Common", "show-mixer", false);
	ASSERT_TRUE (mixer);
	mixer->activate ();
	if (!program_fixture::wait_for ([&] { return out->get_mapped (); }, 2000)) {
		Mixer_UI::instance ()->toggle_monitor_section ();
	}
	ASSERT_TRUE (program_fixture::wait_for ([&] { return out->get_mapped (); }, 5000)) << "the monitor section shown";

	std::string const master = session->master_out ()->name ();
	std::vector<std::string> const m = menu_of (*out);
	EXPECT_TRUE (in_order (m, { "Disconnect", "-", "Speakers", "-", "Routing Grid" })) << joined (m);
	/* a bus is offered only when it does not feed the monitor (its listen send does) */
	EXPECT_EQ (offered (m, "Headphones"), !phones->feeds (mon)) << joined (m);
	for (std::string const& no : { master, std::string ("Mon In") }) {
		EXPECT_FALSE (offered (m, no)) << no << " in " << joined (m);
	}
	click (*out, 1);
	Gtk::MenuItem* i = entry (out->menu (), "Speakers");
	ASSERT_NE (i, nullptr);
	i->activate ();
	out->menu ().popdown ();
	EXPECT_TRUE (program_fixture::wait_for ([&] { return out->get_text () == "Out: Speakers"; }, 2000)) << out->get_text ();
	EXPECT_TRUE (mon->output ()->audio (0)->connected_to (pb[0]));
	EXPECT_TRUE (mon->output ()->audio (1)->connected_to (pb[1]));

	/* the monitor's inputs: offered to the master's output alone */
	std::shared_ptr<AudioTrack> t = track ("Click Track", 1, 2);
	Strip ts, ms;
	ts.set_route (t);
	ms.set_route (session->master_out ());
	IOButton& tb = shown (new IOButton (false));
	tb.set_route (t, &ts);
	std::vector<std::string> const tm = menu_of (tb);
	EXPECT_FALSE (offered (tm, "Mon In") || offered (tm, mon->name ())) << joined (tm);
	tb.set_route (session->master_out (), &ms);
	std::vector<std::string> const mm = menu_of (tb);
	EXPECT_EQ (offered (mm, "Mon In") + offered (mm, mon->name ()), 1) << "once, by its first name: " << joined (mm);
	tb.set_route (std::shared_ptr<Route> (), nullptr);
	ts.set_route (std::shared_ptr<Route> ());
	ms.set_route (std::shared_ptr<Route> ());

	Config->set_use_monitor_bus (false);
	program_fixture::wait_for ([&] { return !session->monitor_out (); }, 5000);
}

/* An I/O plug-in's strip: the name button's menu, its rename, its double
 * clicks and its delete click */
TEST_F (IOButtons, ThePluginStripsNameButton)
{
	std::shared_ptr<IOPlug> plug = io_plug (true);
	ASSERT_TRUE (plug);
	IOPluginWindow::IOPlugUI& strip = shown (new IOPluginWindow::IOPlugUI (plug));
	VelmorWidgets::VelmorButton& name = strip.name_button ();
	EXPECT_EQ (name.get_text (), plug->name ());
	EXPECT_EQ (name.get_name (), "processor prefader");
	bool const own = PluginUIWindow::has_editor (plug->plugin ());
	std::string const tip = tooltip_of (name);
	EXPECT_EQ (tip.find ("<b>" + plug->name () + "</b>\n"), 0u) << tip;
	EXPECT_NE (tip.find (own ? "Alt+double-click to show generic GUI." : "Double-click to show generic GUI."), std::string::npos) << tip;

	/* the context menu */
	click (name, 3);
	Gtk::Menu* m = nullptr;
	ASSERT_TRUE (program_fixture::wait_for ([&] { return (m = popped_menu ()) != nullptr; }, 3000));
	std::vector<std::string> const want = { "Rename", "-", "Edit...", "Edit with generic controls...", "-", "Delete" };
	EXPECT_EQ (entries (*m), want);
	ASSERT_NE (entry (*m, "Edit..."), nullptr);
	EXPECT_EQ (entry (*m, "Edit...")->get_sensitive (), own) << "\"Edit...\" only with a GUI of its own";
	Gtk::MenuItem* rename = entry (*m, "Rename");
	m->popdown ();

	/* rename: an empty name and a name with ':' change nothing; a good one shows at once */
	std::string const old_name = plug->name ();
	struct Case {
		std::string typed;
		std::string after;
		bool refused; /* a message says why */
	};
	for (Case const& k : { Case { "", old_name, false }, Case { "EQ:Left", old_name, true }, Case { "Room EQ", "Room EQ", false } }) {
		SCOPED_TRACE (k.typed);
		DialogAnswerer a (k.typed);
		rename->activate ();
		program_fixture::iterate_for (50);
		ASSERT_FALSE (a.seen.empty ());
		EXPECT_EQ (a.seen.front (), "Rename I/O Plugin");
		EXPECT_EQ (a.seen.size () > 1, k.refused);
		EXPECT_EQ (plug->name (), k.after);
		EXPECT_EQ (name.get_text (), k.after);
	}
	EXPECT_EQ (tooltip_of (name), tip) << "the tooltip keeps the old name";

	/* double clicks: its own GUI where it has one, generic controls with exactly Alt */
	auto plugin_window = [&] () -> PluginUIWindow* {
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			PluginUIWindow* p = dynamic_cast<PluginUIWindow*> (w);
			if (p && p->get_visible ()) {
				return p;
			}
		}
		return nullptr;
	};
	struct Double {
		char const* what;
		guint state;
		bool generic;
	};
	for (Double const& k : { Double { "plain", 0, !own }, Double { "with Alt", (guint) Zedor2ezu::Keyboard::SecondaryModifier, true } }) {
		SCOPED_TRACE (k.what);
		send_button (name, GDK_BUTTON_PRESS, 1, k.state);
		send_button (name, GDK_2BUTTON_PRESS, 1, k.state);
		send_button (name, GDK_BUTTON_RELEASE, 1, k.state);
		PluginUIWindow* w = nullptr;
		ASSERT_TRUE (program_fixture::wait_for ([&] { return (w = plugin_window ()) != nullptr; }, 5000));
		EXPECT_EQ (w->is_generic (), k.generic);
		w->hide ();
		program_fixture::iterate_for (50);
	}

	/* the delete click removes the plug-in, and its strip goes */
	std::shared_ptr<std::vector<std::shared_ptr<IOPlug>> const> before = session->io_plugs ();
	ASSERT_TRUE (before && before->size () == 1);
	Gtk::Container* holder = _holder.get ();
	click (name, Zedor2ezu::Keyboard::delete_but, Zedor2ezu::Keyboard::delete_mod);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return !session->io_plugs () || session->io_plugs ()->empty (); }, 3000));
	EXPECT_TRUE (program_fixture::wait_for ([&] { return holder->get_children ().empty (); }, 3000)) << "the strip is gone";
	_plugs.clear ();
}

/* An I/O plug-in's window is kept as every plug-in window outside a track
 * is: titled with the "I/O" first, its kind of editor saved, a change of kind
 * dropping the old window's size, its own editor destroyed on closing when
 * "plugin-gui-behavior" says so; the window and its proxy go with the
 * plug-in. */
TEST_F (IOButtons, ThePluginsWindowKeepsThePluginWindowRules)
{
	std::shared_ptr<IOPlug> plug = io_plug (false, "urn:praxel:lv2/lv2/orbelle-eq/mono");
	ASSERT_TRUE (plug);
	ASSERT_TRUE (PluginUIWindow::has_editor (plug->plugin ())) << "an EQ with its own GUI";
	IOPluginWindow::IOPlugUI& strip = shown (new IOPluginWindow::IOPlugUI (plug));
	std::string const proxy_name = "IOP-" + plug->id ().to_s ();
	auto proxy = [&] () -> PluginWindowProxy* {
		for (WM::ProxyBase* p : WM::Manager::instance ().proxies ()) {
			if (p->name () == proxy_name) {
				return dynamic_cast<PluginWindowProxy*> (p);
			}
		}
		return nullptr;
	};
	PluginWindowProxy* wp = proxy ();
	ASSERT_TRUE (wp) << "registered with the window manager";
	auto choose = [&] (char const* item) {
		click (strip.name_button (), 3);
		Gtk::Menu* m = nullptr;
		ASSERT_TRUE (program_fixture::wait_for ([&] { return (m = popped_menu ()) != nullptr; }, 3000));
		Gtk::MenuItem* e = entry (*m, item);
		ASSERT_TRUE (e);
		e->activate ();
		m->popdown ();
	};
	VELMOR::PluginGUIBehavior const was = UIConfiguration::instance ().get_plugin_gui_behavior ();

	ASSERT_NO_FATAL_FAILURE (choose ("Edit..."));
	ASSERT_TRUE (program_fixture::wait_for ([&] { return wp->window () && wp->window ()->get_visible (); }, 5000));
	std::string const title = wp->window ()->get_title ();
	EXPECT_EQ (title.find ("I/O: " + plug->name () + " (by "), 0u) << title;
	EXPECT_EQ (title.substr (title.size () - 5), "[LV2]") << title;
	EXPECT_FALSE (dynamic_cast<PluginUIWindow*> (wp->window ())->is_generic ());
	{
		XMLNode& st = wp->get_state ();
		std::string v;
		EXPECT_TRUE (st.get_property ("custom-ui", v) && v == ZELT::bool_to_string (true)) << "its own editor, saved as such";
		delete &st;
	}

	/* closing it: hidden, or destroyed once the GUI idles, as the option says */
	struct Close {
		char const* what;
		VELMOR::PluginGUIBehavior behaviour;
		bool destroyed;
	} const closes[] = {
		{ "only hides", VELMOR::PluginGUIHide, false },
		{ "destroys VST GUIs only", VELMOR::PluginGUIDestroyVST, false },
		{ "destroys any GUI", VELMOR::PluginGUIDestroyAny, true },
	};
	for (Close const& c : closes) {
		SCOPED_TRACE (c.what);
		UIConfiguration::instance ().set_plugin_gui_behavior (c.behaviour);
		if (!wp->window () || !wp->window ()->get_visible ()) {
			ASSERT_NO_FATAL_FAILURE (choose ("Edit..."));
		}
		ASSERT_TRUE (program_fixture::wait_for ([&] { return wp->window () && wp->window ()->get_mapped (); }, 5000));
		wp->hide ();
		if (c.destroyed) {
			EXPECT_TRUE (program_fixture::wait_for ([&] { return wp->window () == nullptr; }, 3000));
		} else {
			/* the drop would come at the next idle: none comes */
			program_fixture::iterate_for (100);
			EXPECT_TRUE (wp->window ());
		}
	}

	/* the generic controls: the own editor goes, and its size is not given to them */
	UIConfiguration::instance ().set_plugin_gui_behavior (VELMOR::PluginGUIHide);
	ASSERT_NO_FATAL_FAILURE (choose ("Edit..."));
	ASSERT_TRUE (program_fixture::wait_for ([&] { return wp->window () && wp->window ()->get_mapped (); }, 5000));
	ASSERT_NO_FATAL_FAILURE (choose ("Edit with generic controls..."));
	ASSERT_TRUE (program_fixture::wait_for ([&] {
		PluginUIWindow* w = dynamic_cast<PluginUIWindow*> (wp->window ());
		return w && w->is_generic () && w->get_visible ();
	}, 5000));
	EXPECT_FALSE (wp->state_mask () & Zedor2ezu::WindowProxy::Size);
	{
		XMLNode& st = wp->get_state ();
		std::string v;
		EXPECT_TRUE (st.get_property ("custom-ui", v) && v == ZELT::bool_to_string (false));
		delete &st;
	}
	/* a generic window is never destroyed by the option */
	UIConfiguration::instance ().set_plugin_gui_behavior (VELMOR::PluginGUIDestroyAny);
	wp->hide ();
	program_fixture::iterate_for (100);
	EXPECT_TRUE (wp->window ());
	UIConfiguration::instance ().set_plugin_gui_behavior (was);

	/* the plug-in unloaded: its window and proxy go */
	session->unload_io_plugin (plug);
	_plugs.clear ();
	plug.reset ();
	EXPECT_TRUE (program_fixture::wait_for ([&] { return proxy () == nullptr; }, 3000));
}

/* An I/O plug-in's input and output buttons: what each side offers by the
 * plug-in's place, "Disconnect" only while connected, the routing grid on a
 * right release, the same window on the next; a side without ports is an
 * insensitive button */
TEST_F (IOButtons, ThePluginStripsRoutingButtons)
{
	std::shared_ptr<AudioTrack> t = track ("Strings", 1, 1);
	std::shared_ptr<Route> fold = bus ("Cue Mix", 1, 1, PresentationInfo::FoldbackBus);
	std::shared_ptr<Route> wide = bus ("Wide", 2, 2);
	std::vector<std::string> const c = physical (DataType::AUDIO, true);
	std::vector<std::string> const pb = physical (DataType::AUDIO, false);
	session_bundle ("Mic", { c[0] }, false);
	session_bundle ("Monitor L", { pb[0] }, true);
	std::string const master = session->master_out ()->name ();

	std::shared_ptr<IOPlug> pre = io_plug (true);
	std::shared_ptr<IOPlug> post = io_plug (false);
	ASSERT_TRUE (pre && post);
	Gtk::HBox* row = new Gtk::HBox;
	IOPluginWindow::IOPlugUI* a = new IOPluginWindow::IOPlugUI (pre);
	IOPluginWindow::IOPlugUI* b = new IOPluginWindow::IOPlugUI (post);
	row->pack_start (*Gtk::manage (a));
	row->pack_start (*Gtk::manage (b));
	shown (row);
	EXPECT_EQ (b->name_button ().get_name (), "processor postfader");

	struct Case {
		char const* what;
		IOPluginWindow::IOButton* button;
		std::vector<std::string> in_order;
		std::vector<std::string> never;
	};
	/* the mono EQ: one audio channel each side */
	std::vector<Case> const cases = {
		{ "pre, output: the routes' inputs by name", &a->output_button (), { "Strings" }, { "Cue Mix", "Wide", "Mic", "Monitor L" } },
		{ "pre, input: the user's bundles first", &a->input_button (), { "Mic" }, { "Monitor L", "Strings" } },
		{ "post, input: the routes' outputs", &b->input_button (), { "Strings" }, { "Cue Mix", "Wide", "Mic" } },
		{ "post, output: the session's bundles", &b->output_button (), { "Monitor L" }, { "Mic", "Strings" } },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		std::vector<std::string> const m = menu_of (*k.button);
		EXPECT_TRUE (in_order (m, k.in_order)) << joined (m);
		for (std::string const& no : k.never) {
			EXPECT_FALSE (offered (m, no)) << no << " in " << joined (m);
		}
		EXPECT_FALSE (offered (m, "Disconnect")) << "nothing connected yet";
		ASSERT_GE (m.size (), 2u);
		EXPECT_EQ (m[m.size () - 2], "-");
		EXPECT_EQ (m.back (), "Routing Grid");
	}

	/* the pre plug-in's output chosen into the track: "Disconnect" comes */
	click (a->output_button (), 1);
	Gtk::MenuItem* i = entry (a->output_button ().menu (), "Strings");
	ASSERT_NE (i, nullptr);
	i->activate ();
	a->output_button ().menu ().popdown ();
	EXPECT_TRUE (pre->output ()->nth (0)->connected_to (AudioEngine::instance ()->make_port_name_non_relative (t->input ()->nth (0)->name ())));
	EXPECT_TRUE (program_fixture::wait_for ([&] { return a->output_button ().get_text () == "Out: Strings"; }, 2000)) << a->output_button ().get_text ();
	std::vector<std::string> const m = menu_of (a->output_button ());
	ASSERT_GE (m.size (), 2u);
	EXPECT_EQ (m[0], "Disconnect");
	EXPECT_EQ (m[1], "-");

	/* the routing grid on a right release, the same one on the next */
	IOPluginWindow::IOButton& ob = a->output_button ();
	send_button (ob, GDK_BUTTON_PRESS, 3);
	EXPECT_EQ (ob.routing_window (), nullptr) << "nothing on the press";
	send_button (ob, GDK_BUTTON_RELEASE, 3);
	ASSERT_NE (ob.routing_window (), nullptr);
	IOSelectorWindow* w = ob.routing_window ();
	EXPECT_TRUE (program_fixture::wait_for ([&] { return w->get_visible (); }, 5000));
	click (ob, 3);
	EXPECT_EQ (ob.routing_window (), w);
	w->hide ();

	/* a side without ports */
	std::shared_ptr<IO> none (new IO (*session, "Nothing", IO::Input));
	IOPluginWindow::IOButton empty (none, true);
	EXPECT_FALSE (empty.get_sensitive ());
	EXPECT_EQ (empty.get_text (), "Input");
}
