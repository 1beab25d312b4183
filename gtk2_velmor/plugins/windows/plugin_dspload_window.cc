/*
 * Shows a load graph for each plug-in insert that provides statistics, taken from the session's
 * mixer routes and its I/O plug-ins, and lets the user reset or sort them. Everything turns on
 * refill_processors: it clears the window through drop_references, connects to the session and its
 * routes, and builds the entries anew, so a change in any of these leads to a whole rebuild rather
 * than a patch. Hiding the window or losing the session drops entries and connections alike;
 * showing it builds them again.
 */
#include "plugins/windows/plugin_dspload_window.h"

#include <algorithm>

#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/viewport.h>

#include "velmor/mixer/route.h"
#include "velmor/plugins/io_plug.h"
#include "velmor/plugins/plug_insert_base.h"
#include "velmor/session/session.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "plugins/windows/plugin_load_stats_gui.h"

using namespace VELMOR;

namespace {

/* the entries: a frame holding one load graph */
PluginLoadStatsGui*
graph_of (Gtk::Widget* w)
{
	// Gives null for the button row and the "No Plugins" label, so callers can walk all the box's
	// children and pick out the graphs.
	Gtk::Frame* f = dynamic_cast<Gtk::Frame*> (w);
	return f ? dynamic_cast<PluginLoadStatsGui*> (f->get_child ()) : nullptr;
}

} // namespace

PluginDSPLoadWindow::PluginDSPLoadWindow ()
	: VelmorWindow (_("Plugin DSP Load"))
	, _entry_box (false, 0)
	, _button_row (false, 0)
	, _reset_all_button (_("Reset All Stats"), VelmorWidgets::VelmorButton::default_elements, false)
	, _sort_average_button (_("Sort by Average Load"), VelmorWidgets::VelmorButton::default_elements, false)
	, _sort_worst_button (_("Sort by Worst-Case Load"), VelmorWidgets::VelmorButton::default_elements, false)
{
	_scroller.set_border_width (0);
	_scroller.set_shadow_type (Gtk::SHADOW_NONE);
	_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	_scroller.add (_entry_box);
	if (Gtk::Viewport* v = dynamic_cast<Gtk::Viewport*> (_scroller.get_child ())) {
		v->set_shadow_type (Gtk::SHADOW_NONE);
		v->set_border_width (0);
	}
	/* flush right, reading "worst", "average", "reset" */
	for (VelmorWidgets::VelmorButton* b : { &_reset_all_button, &_sort_average_button, &_sort_worst_button }) {
		b->set_name ("generic button");
		_button_row.pack_end (*b, false, false, 2);
	}
	_reset_all_button.signal_clicked.connect (sigc::mem_fun (*this, &PluginDSPLoadWindow::clear_all_stats));
	_sort_average_button.signal_clicked.connect (sigc::bind (sigc::mem_fun (*this, &PluginDSPLoadWindow::sort_by_stats), true));
	_sort_worst_button.signal_clicked.connect (sigc::bind (sigc::mem_fun (*this, &PluginDSPLoadWindow::sort_by_stats), false));
	add (_scroller);
	_scroller.show_all ();
	/* a first size, not a fixed one: the window grows to hold its graphs whole */
	set_default_size (480, 320);
}

PluginDSPLoadWindow::~PluginDSPLoadWindow ()
{
	drop_references ();
}

void
PluginDSPLoadWindow::set_session (Session* s)
{
	VelmorWindow::set_session (s);
	if (!s) {
		// With a new session a hidden window is left as it is, since on_show fills it.
		drop_references ();
	} else if (get_visible ()) {
		refill_processors ();
	}
}

void
PluginDSPLoadWindow::session_going_away ()
{
	VelmorWindow::session_going_away ();
	drop_references ();
}

void
PluginDSPLoadWindow::on_show ()
{
	/* the graphs first: the window takes its first size from what it
	 * holds (once up, a window manager need not let it grow) */
	refill_processors ();
	VelmorWindow::on_show ();
}

void
PluginDSPLoadWindow::on_hide ()
{
	VelmorWindow::on_hide ();
	drop_references ();
}

void
PluginDSPLoadWindow::drop_references ()
{
	// Each refill connects afresh, so the old connections must go here; otherwise handlers would
	// pile up and one change would cause several refills.
	_insert_connections.drop_connections ();
	_route_connections.drop_connections ();
	for (Gtk::Widget* w : _entry_box.get_children ()) {
		_entry_box.remove (*w);
		// The button row is a member of the window and is only taken out of the box. Frames and
		// graphs come from a plain new and are deleted here, the graph first: it stops updating
		// and leaves its frame before it goes.
		if (w != &_button_row) {
			if (PluginLoadStatsGui* g = graph_of (w)) {
				g->stop_updating ();
				dynamic_cast<Gtk::Frame*> (w)->remove ();
				delete g;
			}
			delete w;
		}
	}
}

void
PluginDSPLoadWindow::refill_processors ()
{
	drop_references ();
	// Without a session, or with one being deleted, the box stays empty and nothing is connected;
	// not even "No Plugins" appears.
	if (!_session || _session->deletion_in_progress ()) {
		return;
	}
	_session->RouteAdded.connect (_route_connections, ZELT::invalidator (*this), std::bind (&PluginDSPLoadWindow::refill_processors, this), gui_loop ());
	for (std::shared_ptr<Route> const& r : _session->get_routelist (false, PresentationInfo::MixerRoutes)) {
		std::string const name = r->name ();
		r->foreach_processor ([this, name] (std::weak_ptr<Processor> p) { add_processor_to_display (p, name); });
		r->processors_changed.connect (_route_connections, ZELT::invalidator (*this), std::bind (&PluginDSPLoadWindow::refill_processors, this), gui_loop ());
		r->DropReferences.connect (_route_connections, ZELT::invalidator (*this), std::bind (&PluginDSPLoadWindow::refill_processors, this), gui_loop ());
	}
	_session->IOPluginsChanged.connect (_route_connections, ZELT::invalidator (*this), std::bind (&PluginDSPLoadWindow::refill_processors, this), gui_loop ());
	if (auto io = _session->io_plugs ()) {
		for (std::shared_ptr<IOPlug> const& p : *io) {
			add_pluginsert_to_display (p, p->is_pre () ? _("I/O Pre") : _("I/O Post"));
		}
	}
	// The button row was taken out by drop_references, so this counts entries alone. None gives
	// the label, one shows its graph without buttons, and two or more get the row packed after
	// them.
	size_t const n = _entry_box.get_children ().size ();
	if (n == 0) {
		Gtk::Label* l = Gtk::manage (new Gtk::Label (_("No Plugins")));
		_entry_box.pack_start (*l, true, true);
		_entry_box.show_all ();
	} else if (n > 1) {
		_entry_box.pack_start (_button_row, false, false, 2);
		_button_row.show_all ();
	}
}

void
PluginDSPLoadWindow::add_processor_to_display (std::weak_ptr<Processor> w, std::string const& name)
{
	// A processor that has gone meanwhile locks to null, and the cast then gives null too. It is
	// passed over just like a processor that is not a plug-in insert.
	std::shared_ptr<Processor> p = w.lock ();
	std::shared_ptr<PlugInsertBase> pib = std::dynamic_pointer_cast<PlugInsertBase> (p);
	if (pib) {
		add_pluginsert_to_display (pib, name);
	}
}

void
PluginDSPLoadWindow::add_pluginsert_to_display (std::shared_ptr<PlugInsertBase> pib, std::string const& name)
{
	if (!pib->provides_stats () || !pib->plugin ()) {
		return;
	}
	// The cast gives null for an insert that is not a Processor, which then has no signal of its
	// own watched here; changes to the I/O plug-ins arrive through IOPluginsChanged.
	if (std::shared_ptr<Processor> p = std::dynamic_pointer_cast<Processor> (pib)) {
		p->DropReferences.connect (_insert_connections, ZELT::invalidator (*this), std::bind (&PluginDSPLoadWindow::refill_processors, this), gui_loop ());
	}
	PluginLoadStatsGui* g = new PluginLoadStatsGui (pib);
	// A plug-in "EQ" on a route "Bass" is titled "Bass - EQ"; for an I/O plug-in the translated
	// "I/O Pre" or "I/O Post" stands in the route's place.
	Gtk::Frame* f = new Gtk::Frame (name + " - " + pib->plugin ()->name ());
	f->add (*g);
	_entry_box.pack_start (*f, false, false, 2);
	f->show_all ();
	// Paired with the stop_updating in drop_references.
	g->start_updating ();
}

void
PluginDSPLoadWindow::clear_all_stats ()
{
	if (!_session) {
		return;
	}
	/* every insert of the session, listed or not: the figures start afresh together */
	for (std::shared_ptr<Route> const& r : _session->get_routelist (false, PresentationInfo::MixerRoutes)) {
		r->foreach_processor ([this] (std::weak_ptr<Processor> p) { clear_processor_stats (p); });
	}
	if (auto io = _session->io_plugs ()) {
		for (std::shared_ptr<IOPlug> const& p : *io) {
			p->clear_stats ();
		}
	}
}

void
PluginDSPLoadWindow::clear_processor_stats (std::weak_ptr<Processor> w)
{
	// The lock is held by the cast pointer, so the insert stays alive while its figures are
	// cleared.
	if (std::shared_ptr<PlugInsertBase> pib = std::dynamic_pointer_cast<PlugInsertBase> (w.lock ())) {
		pib->clear_stats ();
	}
}

void
PluginDSPLoadWindow::sort_by_stats (bool average)
{
	// Only graph frames are collected and moved, so the button row stays last. The order is not
	// remembered: the next refill lists the entries in route order again.
	std::vector<Gtk::Widget*> frames;
	for (Gtk::Widget* w : _entry_box.get_children ()) {
		if (graph_of (w)) {
			frames.push_back (w);
		}
	}
	// Equal loads keep their present order: A, B and C with worst loads of 30, 10 and 30 become B,
	// A, C.
	std::stable_sort (frames.begin (), frames.end (), [average] (Gtk::Widget* a, Gtk::Widget* b) {
		PluginLoadStatsGui* ga = graph_of (a);
		PluginLoadStatsGui* gb = graph_of (b);
		/* lowest first; without figures an entry counts as none */
		return average ? ga->load_average () < gb->load_average () : ga->load_worst () < gb->load_worst ();
	});
	// Positions are filled from 0 upwards, so a later move takes a frame from further down and
	// leaves those already placed alone.
	for (size_t i = 0; i < frames.size (); ++i) {
		_entry_box.reorder_child (*frames[i], (int) i);
	}
}

std::vector<std::string>
PluginDSPLoadWindow::titles () const
{
	std::vector<std::string> v;
	for (Gtk::Widget* w : const_cast<Gtk::VBox&> (_entry_box).get_children ()) {
		// The button row matches neither cast and is left out. Without plug-ins the one title is
		// the label's translated text.
		if (Gtk::Frame* f = dynamic_cast<Gtk::Frame*> (w)) {
			v.push_back (f->get_label ());
		} else if (Gtk::Label* l = dynamic_cast<Gtk::Label*> (w)) {
			v.push_back (l->get_text ());
		}
	}
	return v;
}

std::vector<PluginLoadStatsGui*>
PluginDSPLoadWindow::graphs () const
{
	std::vector<PluginLoadStatsGui*> v;
	for (Gtk::Widget* w : const_cast<Gtk::VBox&> (_entry_box).get_children ()) {
		// The window still owns these graphs: the pointers hold only until the next
		// drop_references, which any refill brings about.
		if (PluginLoadStatsGui* g = graph_of (w)) {
			v.push_back (g);
		}
	}
	return v;
}
