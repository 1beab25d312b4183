#pragma once

/* What the plug-in window tests share beside the session fixture: a bus
 * that hears a sine on capture 1, plug-ins found and made by name, levels
 * read at the dummy backend's playback ports, rows of a processor box
 * pressed and dragged the way the list widget sees it, and the plug-in
 * selector run as the program runs it. */

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "velmor/backend/dummy_backend.h"
#include "velmor/control/automation_control.h"
#include "velmor/mixer/io.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/session/session.h"

#include "config/ui_config.h"
#include "plugins/selector/plugin_report.h"
#include "plugins/processors/processor_box.h"
#include "plugins/selector/plugin_selector.h"

#include "plugins_test_env.h"

namespace PluginsTest {

std::string const eq_uri = "urn:praxel:lv2/lv2/orbelle-eq/mono";   /* "QAV EQ (Mono)", with its own GUI */
std::string const geq_uri = "urn:praxel:lv2/lv2/vq-eq/mono";        /* the graphic EQ */
std::string const peer_uri = "urn:peer-audio:lv2:bell";              /* somebody else's EQ (a stand-in) */

class PluginFixture : public SessionFixture
{
protected:
	void SetUp () override
	{
		SessionFixture::SetUp ();
		_dummy->set_generator (0, VELMOR::DummyBackend::SineWave, 1000.f, 0.25f);
		for (uint32_t i = 1; i < _dummy->input_channels (); ++i) {
			_dummy->set_generator (i, VELMOR::DummyBackend::Silence);
		}
		/* the master's tape stage colours what passes: these tests measure plug-ins */
		if (auto colour = _session->master_out ()->strip_control (13, 0)) {
			colour->set_value (0, ZELT::Controllable::NoGroup);
		}
		UIConfiguration::instance ().set_open_gui_after_adding_plugin (false);
		/* the plug-ins listed, as the program's start-up scan leaves them (the
		 * console strips load theirs without a scan) */
		VELMOR::PluginManager::instance ().refresh (true);
		PluginReport::report = [this] (std::string const& title, std::string const& text) { _reports.push_back (title + ": " + text); };
	}

	void TearDown () override
	{
		ProcessorBox::drop_moves = false;
		SessionFixture::TearDown ();
	}

	/* a mono bus on capture 1 (a bus passes its input whether the transport rolls or not) */
	std::shared_ptr<VELMOR::Route> input_bus (std::string const& name)
	{
		std::shared_ptr<VELMOR::Route> b = add_bus (name, 1);
		b->input ()->disconnect (nullptr);
		b->input ()->audio (0)->connect ("system:capture_1");
		return b;
	}

	std::shared_ptr<VELMOR::Plugin> load (VELMOR::PluginType t, std::string const& id)
	{
		VELMOR::PluginInfoPtr info = VELMOR::PluginManager::instance ().find_plugin (t, id);
		if (!info) {
			ADD_FAILURE () << "no plug-in " << id;
			return std::shared_ptr<VELMOR::Plugin> ();
		}
		return info->load (*_session);
	}

	/* the LV2 plug-in `uri` inserted before the route's fader, a few cycles
	 * run after */
	std::shared_ptr<VELMOR::PluginInsert> add (std::shared_ptr<VELMOR::Route> r, std::string const& uri)
	{
		std::shared_ptr<VELMOR::PluginInsert> pi (new VELMOR::PluginInsert (*_session, load (VELMOR::LV2, uri)));
		EXPECT_EQ (r->add_processor (pi, VELMOR::PreFader), 0);
		run_cycles (8);
		return pi;
	}

	static uint32_t port (std::shared_ptr<VELMOR::Plugin> const& p, std::string const& symbol)
	{
		for (uint32_t i = 0; i < p->parameter_count (); ++i) {
			if (p->parameter_is_control (i) && p->parameter_symbol (i) == symbol) {
				return i;
			}
		}
		ADD_FAILURE () << "no port " << symbol;
		return 0;
	}

	/* the plug-in inserts of a route that the user sees, in route order */
	static std::vector<std::shared_ptr<VELMOR::PluginInsert>> inserts (std::shared_ptr<VELMOR::Route> const& r)
	{
		std::vector<std::shared_ptr<VELMOR::PluginInsert>> v;
		for (auto const& p : r->processors ()) {
			std::shared_ptr<VELMOR::PluginInsert> pi = std::dynamic_pointer_cast<VELMOR::PluginInsert> (p);
			if (pi && pi->display_to_user () && !pi->is_channelstrip ()) {
				v.push_back (pi);
			}
		}
		return v;
	}

	static std::string uris (std::vector<std::shared_ptr<VELMOR::PluginInsert>> const& v)
	{
		std::string s;
		for (auto const& pi : v) {
			s += (pi->plugin () ? pi->plugin ()->unique_id () : std::string ("?")) + " ";
		}
		return s;
	}

	/* peak of playback 1 once the plug-ins glided to their settings */
	float level (uint64_t settle = 64, uint64_t measure = 16)
	{
		run_cycles (settle);
		_dummy->playback_peak (0, true);
		run_cycles (measure);
		return _dummy->playback_peak (0, true);
	}

	static float db (float v) { return 20.f * log10f (std::max (v, 1e-9f)); }

	/* the list widget's view of a press on a row (null: the empty part) */
	static bool press_row (ProcessorBox& box, ProcessorEntry* row, guint button = 1, guint state = 0, GdkEventType type = GDK_BUTTON_PRESS)
	{
		GdkEventButton ev = {};
		ev.type = type;
		ev.button = button;
		ev.state = state;
		return box.display ().button_press (&ev, row);
	}
	static void release_row (ProcessorBox& box, ProcessorEntry* row, guint button = 1, guint state = 0)
	{
		GdkEventButton ev = {};
		ev.type = GDK_BUTTON_RELEASE;
		ev.button = button;
		ev.state = state;
		box.display ().button_release (&ev, row);
	}

	/* a height inside a row, at fraction f of it (list coordinates) */
	static double y_in (ProcessorEntry* row, double f)
	{
		Gtk::Allocation const a = row->widget ().get_allocation ();
		return a.get_y () + f * a.get_height ();
	}

	/* drags `row` of box `from` to height `y` of box `to`, as the toolkit delivers it */
	static void drag_row (ProcessorBox& from, ProcessorEntry* row, ProcessorBox& to, double y)
	{
		Glib::RefPtr<Gdk::DragContext> none;
		from.display ().drag_begin (none, row);
		GtkSelectionData storage = GtkSelectionData ();
		storage.target = gdk_atom_intern ("x-velmor/processor", FALSE);
		Gtk::SelectionData data (&storage, true);
		to.display ().drag_data_received (none, 0, (int) y, data, 0, 0);
		from.display ().drag_end (none, row);
	}

	std::vector<std::string> _reports;
	ProcessorSelection _clipboard;
};

/* Runs the selector as the program does (`show_manager`): the steps are
 * taken one at a time while its dialog is up, each in its own turn of the
 * dialog's loop, so a step that ends the run ends it. A dialog still up ten
 * seconds after its last step is closed, and that fails the test, as do
 * steps never taken. The run's last response. */
inline int
run_selector (PluginSelector& selector, std::vector<std::function<void ()>> const& steps)
{
	size_t next = 0;
	bool stuck = false;
	gint64 last = g_get_monotonic_time ();
	sigc::connection tick = Glib::signal_timeout ().connect ([&] () {
		if (!selector.get_mapped ()) {
			return true;
		}
		if (next < steps.size ()) {
			steps[next++] ();
			last = g_get_monotonic_time ();
		} else if (g_get_monotonic_time () - last > 10 * G_USEC_PER_SEC) {
			stuck = true;
			selector.response (Gtk::RESPONSE_CLOSE);
		}
		return true;
	}, 20);
	int const r = selector.show_manager ();
	tick.disconnect ();
	EXPECT_FALSE (stuck) << "the selector was still up after its steps";
	EXPECT_EQ (next, steps.size ()) << "the run ended before all its steps";
	return r;
}

/* The strings each in brackets, one after another: a list that a failed
 * comparison prints whole. */
inline std::string
joined (std::vector<std::string> const& v)
{
	std::string s;
	for (auto const& e : v) {
		s += "[" + e + "]";
	}
	return s;
}

/* The share of a widget's middle row lit green (a level bar's lit part),
 * as it is drawn now; -1 while nothing is drawn. */
inline double
lit_share (Gtk::Widget& w)
{
	Pixels const p = grab (w);
	if (p.width == 0) {
		return -1.0;
	}
	int n = 0;
	for (int x = 0; x < p.width; ++x) {
		uint32_t const c = p.at (x, p.height / 2);
		n += ((c >> 8) & 0xff) > 0x80 && ((c >> 16) & 0xff) < 0x40;
	}
	return (double) n / p.width;
}

/* The first widget under `top` of type `type` whose label (a label's text
 * or a button's label) is `text`; any such widget when `text` is empty. */
inline GtkWidget*
find_widget (GtkWidget* top, GType type, std::string const& text)
{
	if (G_TYPE_CHECK_INSTANCE_TYPE (top, type)) {
		char const* t = GTK_IS_LABEL (top) ? gtk_label_get_text (GTK_LABEL (top)) : GTK_IS_BUTTON (top) ? gtk_button_get_label (GTK_BUTTON (top)) : nullptr;
		if (text.empty () || (t && text == t)) {
			return top;
		}
	}
	if (!GTK_IS_CONTAINER (top)) {
		return nullptr;
	}
	GtkWidget* found = nullptr;
	GList* kids = gtk_container_get_children (GTK_CONTAINER (top));
	for (GList* i = kids; i && !found; i = i->next) {
		found = find_widget (GTK_WIDGET (i->data), type, text);
	}
	g_list_free (kids);
	return found;
}

} // namespace PluginsTest
