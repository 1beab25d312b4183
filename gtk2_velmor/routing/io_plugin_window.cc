/*
 * Shows the session's I/O plug-ins as strips in two rows, one for those before the session's
 * processing and one for those after it. The session's list is the single source: adding or
 * deleting a plug-in goes through the session, and its IOPluginsChanged signal makes refill build
 * the strips again. A strip can therefore vanish after a change of the list, so the plug-in's
 * control window, which must outlast it, is held by the window manager under a name made from the
 * plug-in's id. The strips' input and output buttons follow the engine themselves and work on the
 * IO directly.
 */
#include "routing/io_plugin_window.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <gtkmm/menu_elems.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stock.h>

#include "zelt/compose.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "velmor/backend/audioengine.h"
#include "velmor/backend/bundle.h"
#include "velmor/backend/port.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/route.h"
#include "velmor/plugins/io_plug.h"
#include "velmor/plugins/plugin.h"
#include "velmor/plugins/plugin_info.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/session/session.h"

#include "widgets/dialogs.h"
#include "widgets/misc_widgets.h"
#include "widgets/velmor_icon.h"
#include "zedor2ezu/keyboard.h"
#include "zedor2ezu/menu_elems.h"
#include "zedor2ezu/utils.h"

#include "event_loop/gui_loop.h"
#include "app_hooks/gui_shell.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "utils/utils.h"
#include "windows/window_manager.h"
#include "plugins/selector/dropped_plugins.h"
#include "plugins/selector/plugin_selector.h"
#include "plugins/windows/plugin_ui.h"
#include "plugins/windows/plugin_window_proxy.h"
#include "routing/io_name_rules.h"
#include "routing/io_selector_window.h"

using namespace VELMOR;
using namespace VELMOR_UI_UTILS;

namespace {

// The design size is also the lower limit: 400 gives 600 at a scale of 1.5, but still 400 at 0.8.
int
scaled (int px)
{
	return std::max ((int) std::lround (px * UIConfiguration::instance ().get_ui_scale ()), px);
}

/* The window of an I/O plug-in's own or generic controls, kept by the
 * window manager as "IOP-<id>" so that it keeps its place and state while
 * the strips are made again; it goes with its plug-in. */
std::string
iop_proxy_name (std::shared_ptr<IOPlug> const& p)
{
	return ZELT::string_compose ("IOP-%1", p->id ().to_s ());
}

// Finds the window by name instead of through a stored pointer, because the strip that made it may
// have been replaced since. Null means that none is registered yet, or that the name belongs to
// another kind of proxy.
PluginWindowProxy*
iop_proxy (std::shared_ptr<IOPlug> const& p)
{
	std::string const name = iop_proxy_name (p);
	for (WM::ProxyBase* wp : WM::Manager::instance ().proxies ()) {
		if (wp->name () == name) {
			return dynamic_cast<PluginWindowProxy*> (wp);
		}
	}
	return nullptr;
}

} // namespace

/* ---- the window */

IOPluginWindow::IOPluginWindow ()
	: VelmorWindow (_("I/O Plugins"))
	, _box_pre (true)
	, _box_post (false)
{
	Gtk::VBox* vbox = manage (new Gtk::VBox ());
	for (PluginBox* b : { &_box_pre, &_box_post }) {
		Gtk::Label* l = manage (new Gtk::Label (b->pre () ? _("Pre-Process") : _("Post-Process")));
		Gtk::ScrolledWindow* sw = manage (new Gtk::ScrolledWindow ());
		sw->set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
		sw->set_shadow_type (Gtk::SHADOW_NONE);
		sw->set_border_width (0);
		sw->add (*b);
		b->set_name ("ProcessorList");
		vbox->pack_start (*l, false, false);
		vbox->pack_start (*sw, true, true);
	}
	add (*vbox);
	vbox->show_all ();
	set_size_request (scaled (400), -1);
}

void
IOPluginWindow::set_session (Session* s)
{
	VelmorWindow::set_session (s);
	if (!_session) {
		return;
	}
	_box_pre.set_session (s);
	_box_post.set_session (s);
	refill ();
	_session->IOPluginsChanged.connect (_session_connections, ZELT::invalidator (*this), [this] () { refill (); }, gui_loop ());
}

void
IOPluginWindow::on_show ()
{
	VelmorWindow::on_show ();
	refill ();
}

void
IOPluginWindow::on_hide ()
{
	VelmorWindow::on_hide ();
}

// Both rows are emptied before the checks, so a missing session or list leaves no stale strips.
// Strips are made anew, not matched with the old ones; a pointer to one must not be kept across
// this call.
void
IOPluginWindow::refill ()
{
	_box_pre.clear ();
	_box_post.clear ();
	if (!_session) {
		return;
	}
	std::shared_ptr<std::vector<std::shared_ptr<IOPlug>> const> iop = _session->io_plugs ();
	if (!iop) {
		return;
	}
	for (std::shared_ptr<IOPlug> const& p : *iop) {
		// manage() leaves the strip to the row it is packed into, so nothing here deletes it.
		IOPlugUI* iopup = manage (new IOPlugUI (p));
		(p->is_pre () ? _box_pre : _box_post).add_child (*iopup);
		iopup->show ();
	}
}

/* ---- a row */

IOPluginWindow::PluginBox::PluginBox (bool pre)
	: _is_pre (pre)
{
	add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
	_top.set_spacing (0);
	_hbox.set_spacing (4);
	_top.pack_start (_hbox, false, false);
	_top.pack_start (_dnd, true, true);
	add (_top);

	if (UIConfiguration::instance ().get_render_plus_hints ()) {
		_dnd.signal_expose_event ().connect (
			[this] (GdkEventExpose* ev) {
				return VelmorWidgets::VelmorIcon::expose_with_text (ev, &_dnd, (VelmorWidgets::VelmorIcon::Icon) 51, _("Right-click or Double-click here\nto add I/O Plugins"));
			},
			true);
	}

	std::vector<Gtk::TargetEntry> targets;
	// TARGET_SAME_APP refuses drags from other programs: the data names plug-ins in this program's
	// own text form.
	targets.push_back (Gtk::TargetEntry ("x-velmor/plugin.favorite", Gtk::TARGET_SAME_APP));
	targets.push_back (Gtk::TargetEntry ("x-velmor/plugin.info", Gtk::TARGET_SAME_APP));
	_dnd.drag_dest_set (targets, Gtk::DEST_DEFAULT_ALL, Gdk::ACTION_COPY);
	_dnd.signal_drag_data_received ().connect (sigc::mem_fun (*this, &PluginBox::drag_data_received));

	signal_button_press_event ().connect (sigc::mem_fun (*this, &PluginBox::button_press_event));

	set_size_request (-1, scaled (40));
	show_all ();
}

void
IOPluginWindow::PluginBox::clear ()
{
	Zedor2ezu::container_clear (_hbox, true);
}

void
IOPluginWindow::PluginBox::add_child (Gtk::Widget& w)
{
	_hbox.pack_start (w, false, false);
	queue_resize ();
}

std::vector<Gtk::Widget*>
IOPluginWindow::PluginBox::strips ()
{
	std::vector<Gtk::Widget*> r;
	for (Gtk::Widget* w : _hbox.get_children ()) {
		r.push_back (w);
	}
	return r;
}

// Wraps the plug-in for this row, gives it a name that is free there and hands it to the session.
// No strip is made here. The name is settled before loading, while the session's list does not yet
// hold the new plug-in; otherwise it would clash with itself.
void
IOPluginWindow::PluginBox::add_plugin (std::shared_ptr<Plugin> p)
{
	if (!_session || !p) {
		return;
	}
	std::shared_ptr<IOPlug> iop (new IOPlug (*_session, p, _is_pre));
	/* its ports are named after it: a second one of the same plug-in in the
	 * row takes the next free number */
	std::string const base = iop->name ();
	// The two rows are separate here: a name used in the pre row does not block it in the post
	// row.
	auto taken = [this] (std::string const& n) {
		std::shared_ptr<std::vector<std::shared_ptr<IOPlug>> const> all = _session->io_plugs ();
		return all && std::any_of (all->begin (), all->end (), [&] (std::shared_ptr<IOPlug> const& o) { return o->is_pre () == _is_pre && o->name () == n; });
	};
	// Counts from the base name, not from the last try: with "Reverb" and "Reverb 2" in the row, n
	// = 2 gives "Reverb 2", which is taken, and n = 3 gives "Reverb 3".
	for (int n = 2; taken (iop->name ()); ++n) {
		iop->set_name (ZELT::string_compose ("%1 %2", base, n));
	}
	/* the session tells its list changed: the row follows it */
	try {
		_session->load_io_plugin (iop);
	} catch (std::exception const& e) {
		/* (ports the engine would not make: the plug-in is not added) */
		ZELT::error << ZELT::string_compose (_("The I/O plugin \"%1\" could not be added: %2"), iop->name (), e.what ()) << ZELT::endmsg;
	}
}

bool
IOPluginWindow::PluginBox::use_plugins (SelectedPlugins const& plugins)
{
	// add_plugin skips a null entry and reports a failed load itself, so one such plug-in does not
	// hold back the rest.
	for (std::shared_ptr<Plugin> const& p : plugins) {
		add_plugin (p);
	}
	return false;
}

// Opens the plug-in menu or the plug-in manager for this row. With no session or during recording
// the press is swallowed, so no plug-in can be added this way then.
bool
IOPluginWindow::PluginBox::button_press_event (GdkEventButton* ev)
{
	if (!_session || _session->actively_recording ()) {
		return true;
	}
	PluginSelector* ps = GUIShell::plugin_selector ? GUIShell::plugin_selector () : nullptr;
	if (Zedor2ezu::Keyboard::is_context_menu_event (ev)) {
		if (ps) {
			// Both rows use the same selector, so it must be told which one is asking before its
			// menu opens; the choice then comes back through use_plugins.
			ps->set_interested_object (*this);
			if (Gtk::Menu* m = ps->plugin_menu ()) {
				m->popup (ev->button, ev->time);
			}
		}
		return true;
	}
	// GTK sends the plain presses of a double-click first; those fall through to the end and
	// return false.
	if (ev->type == GDK_2BUTTON_PRESS && ev->button == 1) {
		if (ps) {
			ps->set_interested_object (*this);
			ps->show_manager ();
		}
		return true;
	}
	return false;
}

void
IOPluginWindow::PluginBox::drag_data_received (Glib::RefPtr<Gdk::DragContext> const& context, int, int, Gtk::SelectionData const& data, guint,
                                               guint time)
{
	if (!_session) {
		context->drag_finish (false, false, time);
		return;
	}
	std::string const target = data.get_target ();
	if (target != "x-velmor/plugin.info" && target != "x-velmor/plugin.favorite") {
		context->drag_finish (false, false, time);
		return;
	}
	/* the plug-in lists send "type\nunique id" lines, a pair per plug-in, in the order of their selected rows
	 * (the favourites a third line with the preset) */
	std::string const text = data.get_data_as_string ();
	/* a favourite carries the identifier of one of the plug-in's presets
	 * (empty for its default settings) as a third line */
	bool const favorite = target == "x-velmor/plugin.favorite";
	for (DroppedPlugin const& d : dropped_plugins (text, favorite)) {
		std::shared_ptr<Plugin> p = load_dropped_plugin (d, *_session);
		// An entry that yields no plug-in is passed over, and the others of the same drag are
		// still added.
		if (!p) {
			continue;
		}
		add_plugin (p);
	}
}

/* ---- a plug-in's strip */

IOPluginWindow::IOPlugUI::IOPlugUI (std::shared_ptr<IOPlug> iop)
	: Gtk::Alignment (0, 0.5, 0, 0)
	, _btn_input (iop->input (), iop->is_pre ())
	, _btn_output (iop->output (), iop->is_pre ())
	, _btn_ioplugin (VelmorWidgets::VelmorButton::default_elements)
	, _iop (iop)
	, _ellipsize_width (-1)
{
	_btn_ioplugin.set_text (iop->name ());
	_btn_ioplugin.set_name (iop->is_pre () ? "processor prefader" : "processor postfader");
	_btn_ioplugin.set_text_ellipsize (Pango::ELLIPSIZE_MIDDLE);
	_btn_ioplugin.signal_size_allocate ().connect (sigc::mem_fun (*this, &IOPlugUI::button_resized));

	std::shared_ptr<Plugin> plugin = iop->plugin ();
	if (plugin && PluginUIWindow::has_editor (plugin)) {
		VelmorWidgets::set_tooltip (_btn_ioplugin, ZELT::string_compose (_("<b>%1</b>\nDouble-click to show GUI.\n%2+double-click to show generic GUI."),
		                                                                 Zedor2ezu::markup_escape_text (iop->name ()),
		                                                                 Zedor2ezu::Keyboard::secondary_modifier_name ()));
	} else {
		VelmorWidgets::set_tooltip (_btn_ioplugin, ZELT::string_compose (_("<b>%1</b>\nDouble-click to show generic GUI.%2"),
		                                                                 Zedor2ezu::markup_escape_text (iop->name ()), ""));
	}

	_box.pack_start (_btn_input, true, true);
	_box.pack_start (_btn_ioplugin, true, true);
	_box.pack_start (_btn_output, true, true);
	_box.set_border_width (1);

	Gdk::Color bg;
	Zedor2ezu::set_color_from_rgba (bg, UIConfiguration::instance ().color ("theme:bg1"));
	_frame.modify_bg (Gtk::STATE_NORMAL, bg);
	_frame.add (_box);
	_frame.set_size_request (scaled (100), -1);
	add (_frame);

	/* the plug-in's window keeps its proxy while the strip is made again */
	if (!iop_proxy (iop)) {
		// A later strip for the same plug-in finds this proxy and leaves its state alone. Saved
		// state is read before the manager gets the window, which from then on is the manager's to
		// keep and not the strip's.
		PluginWindowProxy* wp = new PluginWindowProxy (iop_proxy_name (iop), _("I/O"), iop);
		if (XMLNode* ui = iop->session ().extra_xml ("UI")) {
			wp->set_state (*ui, 0);
		}
		WM::Manager::instance ().register_window (wp);
	}

	// `false` puts the handler before the button's own, so a press it answers with true goes no
	// further.
	_btn_ioplugin.signal_button_press_event ().connect (sigc::mem_fun (*this, &IOPlugUI::button_press_event), false);

	iop->DropReferences.connect (_going_away_connection, ZELT::invalidator (*this), [this] () { self_delete (); }, gui_loop ());

	show_all ();
}

// Runs when the plug-in asks for its references to be dropped. The strip gives up its own and
// deletes itself, which also takes it out of its row; no member may be used after that, so the
// delete stays last.
void
IOPluginWindow::IOPlugUI::self_delete ()
{
	_going_away_connection.disconnect ();
	_iop.reset ();
	delete this;
}

// Asks the session alone. The strip is not deleted here: it goes when the plug-in drops its
// references or when the changed list makes refill clear the rows.
void
IOPluginWindow::IOPlugUI::self_remove ()
{
	if (_iop) {
		_iop->session ().unload_io_plugin (_iop);
	}
}

// Pango measures in 1/1024 of a pixel, so 80 pixels become 81920. An unchanged width is not passed
// on again, which keeps repeated allocations from redoing the layout; the starting value -1 lets
// the first one through.
void
IOPluginWindow::IOPlugUI::button_resized (Gtk::Allocation& alloc)
{
	int const w = alloc.get_width () * PANGO_SCALE;
	if (w != _ellipsize_width) {
		_ellipsize_width = w;
		_btn_ioplugin.set_layout_ellipsize_width (w);
	}
}

void
IOPluginWindow::IOPlugUI::rename ()
{
	VelmorWidgets::Prompter prompter (true, true);
	prompter.set_title (_("Rename I/O Plugin"));
	prompter.set_prompt (_("New name:"));
	prompter.add_button (_("Rename"), Gtk::RESPONSE_ACCEPT);
	prompter.set_response_sensitive (Gtk::RESPONSE_ACCEPT, false);
	prompter.set_initial_text (_iop->name (), false);
	prompter.show_all ();

	if (prompter.run () != Gtk::RESPONSE_ACCEPT) {
		return;
	}
	std::string result;
	prompter.get_result (result, true);
	prompter.hide ();
	if (result.empty () || result == _iop->name ()) {
		return;
	}
	/* its ports are named after it */
	if (!accept_io_name (result, _("I/O plugin"), _iop->name (), dynamic_cast<Gtk::Window*> (get_toplevel ()))) {
		return;
	}
	_iop->set_name (result);
	// Read back from the plug-in, so the button shows the name that it really has.
	_btn_ioplugin.set_text (_iop->name ());
}

// Shows the plug-in's window with its own editor (`own`) or with generic controls. The wish is set
// before the window is shown, as it decides which of the two show_the_right_window brings up.
void
IOPluginWindow::IOPlugUI::edit_plugin (bool own)
{
	PluginWindowProxy* wp = iop_proxy (_iop);
	if (!wp) {
		return;
	}
	/* a plug-in without an editor of its own shows its generic controls */
	wp->set_custom_ui_wanted (own && _iop->plugin () && PluginUIWindow::has_editor (_iop->plugin ()));
	wp->show_the_right_window ();
	if (Gtk::Window* tlw = dynamic_cast<Gtk::Window*> (get_toplevel ())) {
		wp->set_transient_for (*tlw);
	}
}

// Delete, context menu and edit gestures are tested in this order; other presses go on to the
// button. After self_remove nothing of the strip is touched, because unloading the plug-in can
// take the strip with it.
bool
IOPluginWindow::IOPlugUI::button_press_event (GdkEventButton* ev)
{
	if (Zedor2ezu::Keyboard::is_delete_event (ev)) {
		self_remove ();
		return true;
	}
	if (Zedor2ezu::Keyboard::is_context_menu_event (ev)) {
		using namespace Gtk::Menu_Helpers;
		Gtk::Menu* m = shared_popup_menu ();
		MenuList& items = m->items ();
		items.push_back (MenuElem (_("Rename"), sigc::mem_fun (*this, &IOPlugUI::rename)));
		items.push_back (SeparatorElem ());
		items.push_back (MenuElem (_("Edit..."), sigc::bind (sigc::mem_fun (*this, &IOPlugUI::edit_plugin), true)));
		items.back ().set_sensitive (_iop->plugin () && PluginUIWindow::has_editor (_iop->plugin ()));
		items.push_back (MenuElem (_("Edit with generic controls..."), sigc::bind (sigc::mem_fun (*this, &IOPlugUI::edit_plugin), false)));
		items.push_back (SeparatorElem ());
		items.push_back (MenuElem (_("Delete"), sigc::mem_fun (*this, &IOPlugUI::self_remove)));
		m->popup (ev->button, ev->time);
		return true;
	}
	if (Zedor2ezu::Keyboard::is_edit_event (ev) || (ev->button == 1 && ev->type == GDK_2BUTTON_PRESS)) {
		// A plain double-click asks for the plug-in's own editor, one with the secondary modifier
		// for the generic controls.
		edit_plugin (!Zedor2ezu::Keyboard::modifier_state_equals (ev->state, Zedor2ezu::Keyboard::SecondaryModifier));
		return true;
	}
	return false;
}

/* ---- a plug-in's input or output button */

IOPluginWindow::IOButton::IOButton (std::shared_ptr<IO> io, bool pre)
	: _io (io)
	, _pre (pre)
	, _window (nullptr)
	, _ellipsize_width (-1)
{
	set_text (_io->direction () == IO::Output ? _("Output") : _("Input"), false);
	set_name ("mixer strip button");
	set_text_ellipsize (Pango::ELLIPSIZE_MIDDLE);
	signal_size_allocate ().connect (sigc::mem_fun (*this, &IOButton::button_resized));

	// An IO without ports has nothing to connect: the button stays grey with its plain text, and
	// none of the signals below are followed.
	if (_io->n_ports ().n_total () == 0) {
		set_sensitive (false);
		return;
	}

	update ();

	signal_button_press_event ().connect (sigc::mem_fun (*this, &IOButton::button_press), false);
	signal_button_release_event ().connect (sigc::mem_fun (*this, &IOButton::button_release), false);

	AudioEngine& e = _io->session ().engine ();
	e.PortConnectedOrDisconnected.connect (
		_connections, ZELT::invalidator (*this),
		[this] (std::weak_ptr<Port> a, std::string, std::weak_ptr<Port> b, std::string, bool) { port_connected_or_disconnected (a, b); }, gui_loop ());
	e.PortPrettyNameChanged.connect (_connections, ZELT::invalidator (*this), [this] (std::string n) { port_pretty_name_changed (n); }, gui_loop ());
	_io->changed.connect (_connections, ZELT::invalidator (*this), [this] (IOChange, void*) { update (); }, gui_loop ());
	_io->session ().BundleAddedOrRemoved.connect (_connections, ZELT::invalidator (*this), [this] () { update (); }, gui_loop ());
}

IOPluginWindow::IOButton::~IOButton ()
{
	// The grid window was made by this button and goes with it; deleting null does nothing when it
	// was not opened.
	delete _window;
}

void
IOPluginWindow::IOButton::button_resized (Gtk::Allocation& alloc)
{
	int const w = alloc.get_width () * PANGO_SCALE;
	if (w != _ellipsize_width) {
		_ellipsize_width = w;
		set_layout_ellipsize_width (w);
	}
}

// Old watches are dropped first: set_label adds one for a route it names, and this method adds one
// for a bundle. Without the drop they would pile up, and the button would go on reacting to things
// it is no longer connected to.
void
IOPluginWindow::IOButton::update ()
{
	_bundle_connections.drop_connections ();
	std::shared_ptr<Bundle> bundle;
	set_label (*this, _io->session (), bundle, _io);
	if (bundle) {
		bundle->Changed.connect (_bundle_connections, ZELT::invalidator (*this), [this] (Bundle::Change) { update (); }, gui_loop ());
	}
}

// The signal carries weak pointers, so a port may be gone by now; it then counts as not ours. One
// end in this IO is enough, as either port may be the local one.
void
IOPluginWindow::IOButton::port_connected_or_disconnected (std::weak_ptr<Port> wa, std::weak_ptr<Port> wb)
{
	std::shared_ptr<Port> a = wa.lock ();
	std::shared_ptr<Port> b = wb.lock ();
	if ((a && _io->has_port (a)) || (b && _io->has_port (b))) {
		update ();
	}
}

// The label may contain pretty names of hardware ports, so a new one matters when this IO is
// connected to that port.
void
IOPluginWindow::IOButton::port_pretty_name_changed (std::string pn)
{
	if (_io->connected_to (pn)) {
		update ();
	}
}

void
IOPluginWindow::IOButton::maybe_add_bundle_to_menu (std::shared_ptr<Bundle> b)
{
	if (!b) {
		return;
	}
	bool const input = _io->direction () == IO::Input;
	// An input takes a bundle whose ports are outputs, and the other way round; equal values mean
	// the same direction.
	if (input == b->ports_are_inputs ()) {
		return;
	}
	// The counts must match exactly, so a two-port input is not offered a one-channel bundle.
	if (b->nchannels () != _io->n_ports ()) {
		return;
	}
	// The entry holds the bundle weakly, so the menu does not keep a removed one alive, and
	// bundle_chosen then does nothing. Without mnemonics, an underscore in the name stays visible.
	_menu.items ().push_back (Zedor2ezu::MenuElemNoMnemonic (b->name (), sigc::bind (sigc::mem_fun (*this, &IOButton::bundle_chosen), std::weak_ptr<Bundle> (b))));
}

void
IOPluginWindow::IOButton::bundle_chosen (std::weak_ptr<Bundle> wb)
{
	if (std::shared_ptr<Bundle> b = wb.lock ()) {
		_io->connect_ports_to_bundle (b, true, this);
	}
}

void
IOPluginWindow::IOButton::disconnect ()
{
	_io->disconnect (this);
}

bool
IOPluginWindow::IOButton::button_press (GdkEventButton* ev)
{
	using namespace Gtk::Menu_Helpers;

	_menu.set_name ("VelmorContextMenu");
	_menu.items ().clear ();

	if (ev->button != 1) {
		// A right press returns false and its release opens the grid; other buttons are swallowed
		// here.
		return ev->button != 3;
	}

	MenuList& citems = _menu.items ();
	if (_io->connected ()) {
		citems.push_back (MenuElem (_("Disconnect"), sigc::mem_fun (*this, &IOButton::disconnect)));
		citems.push_back (SeparatorElem ());
	}
	// Remembered to tell later whether a target was added. For a connected IO it is 2; if no
	// bundle fits, the size is still 2 and the second separator is left out.
	size_t const n_with_separator = citems.size ();

	Session& session = _io->session ();
	std::shared_ptr<BundleList const> bundles = session.bundles ();
	std::shared_ptr<RouteList const> routes = session.get_routes ();
	std::vector<std::shared_ptr<Route>> copy (routes->begin (), routes->end ());
	// A copy is sorted because the session's list is shared and const. The stable sort keeps
	// routes of the same name in the session's order.
	std::stable_sort (copy.begin (), copy.end (), [] (std::shared_ptr<Route> const& a, std::shared_ptr<Route> const& b) { return a->name () < b->name (); });

	auto session_bundles = [&] () {
		if (!bundles) {
			return;
		}
		for (std::shared_ptr<Bundle> const& b : *bundles) {
			if (std::dynamic_pointer_cast<UserBundle> (b)) {
				maybe_add_bundle_to_menu (b);
			}
		}
		for (std::shared_ptr<Bundle> const& b : *bundles) {
			if (!std::dynamic_pointer_cast<UserBundle> (b)) {
				maybe_add_bundle_to_menu (b);
			}
		}
	};

	bool const output = _io->direction () == IO::Output;
	// What is offered depends on where the IO sits. A pre plug-in's output feeds route inputs and
	// a post plug-in's input takes route outputs; the two outer sides, pre input and post output,
	// get the session's bundles, those of the user first.
	if (output && _pre) {
		/* what a plug-in before the session feeds: the routes' inputs */
		for (std::shared_ptr<Route> const& r : copy) {
			// Of the singleton routes, the master alone may be fed from here.
			if (r->is_foldbackbus () || (r->is_singleton () && !r->is_master ())) {
				continue;
			}
			maybe_add_bundle_to_menu (r->input ()->bundle ());
		}
	} else if (output || _pre) {
		session_bundles ();
	} else {
		for (std::shared_ptr<Route> const& r : copy) {
			if (r->is_foldbackbus ()) {
				continue;
			}
			maybe_add_bundle_to_menu (r->output ()->bundle ());
		}
	}

	if (citems.size () != n_with_separator) {
		citems.push_back (SeparatorElem ());
	}
	citems.push_back (MenuElem (_("Routing Grid"), sigc::mem_fun (*this, &IOButton::edit_io_configuration)));

	Zedor2ezu::anchored_menu_popup (&_menu, this, "", 1, ev->time);
	return true;
}

bool
IOPluginWindow::IOButton::button_release (GdkEventButton* ev)
{
	if (ev->button == 3) {
		edit_io_configuration ();
	}
	return false;
}

// The grid window is made at first use and kept until the button goes, so reopening it finds the
// same window. One already on screen is just raised.
void
IOPluginWindow::IOButton::edit_io_configuration ()
{
	if (!_window) {
		_window = new IOSelectorWindow (&_io->session (), _io, false);
		if (Gtk::Window* tlw = dynamic_cast<Gtk::Window*> (get_toplevel ())) {
			_window->set_transient_for (*tlw);
		}
	}
	if (_window->get_visible ()) {
		_window->get_window ()->raise ();
	} else {
		_window->present ();
	}
}
