#include "plugins/windows/lv2_plugin_ui.h"

#include <cstring>
#include <vector>
#include <mutex>

#include <gtkmm/filechooserdialog.h>
#include <gtkmm/stock.h>

#include <lilv/lilv.h>
#include <suil/suil.h>

#include "zedor2ezu/utils.h"

#include "zelt/transmitter.h"

#include "velmor/control/automation_control.h"
#include "velmor/plugins/lv2_plugin.h"
#include "velmor/plugins/lv2_world.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/plugins/uri_map.h"
#include "velmor/plugins/plug_insert_base.h"
#include "velmor/session/session.h"

#include "event_loop/gui_loop.h"
#include "event_loop/timers.h"
#include "plugins/windows/plugin_gui_x_errors.h"

/* Xlib last: its macros (None, Status) clash with names above */
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

using namespace VELMOR;

#define LV2_UI_PREFIX "http://lv2plug.in/ns/extensions/ui#"
#define LV2_EXTERNAL_UI_PREFIX "http://kxstudio.sf.net/ns/lv2ext/external-ui#"

namespace {

SuilHost* ui_host = nullptr;

void
host_write (SuilController c, uint32_t port, uint32_t size, uint32_t format, void const* buffer)
{
	static_cast<LV2PluginUI*> (c)->write_from_ui (port, size, format, buffer);
}

uint32_t
host_port_index (SuilController c, char const* symbol)
{
	return static_cast<LV2PluginUI*> (c)->port_index (symbol);
}

void
host_touch (SuilController c, uint32_t port, bool grabbed)
{
	static_cast<LV2PluginUI*> (c)->touch (port, grabbed);
}

LV2UI_Request_Value_Status
host_request_value (LV2UI_Feature_Handle h, LV2_URID key, LV2_URID /* type */, LV2_Feature const* const* /* features */)
{
	return static_cast<LV2PluginUI*> (h)->request_value (key);
}

void
external_ui_closed (void* c)
{
	static_cast<LV2PluginUI*> (c)->on_external_ui_closed ();
}

std::string
file_path (LilvNode const* uri)
{
	if (!uri) {
		return std::string ();
	}
	char* p = lilv_file_uri_parse (lilv_node_as_uri (uri), nullptr);
	std::string s = p ? p : "";
	lilv_free (p);
	return s;
}

} // namespace

namespace {

/* the engine rates the GUIs it may choose as suil can wrap them */
void
use_suil_rating ()
{
	static bool done = false;
	if (!done) {
		LV2Plugin::set_ui_supported_function (&suil_ui_supported);
		done = true;
	}
}

/* the chosen GUI's bundle and binary on disk */
bool
ui_paths (LV2Plugin const& p, std::string& bundle, std::string& binary)
{
	use_suil_rating ();
	LilvUI const* ui = p.c_ui ();
	if (!ui || !p.c_ui_type ()) {
		return false;
	}
	bundle = file_path (lilv_ui_get_bundle_uri (ui));
	binary = file_path (lilv_ui_get_binary_uri (ui));
	return !bundle.empty () && !binary.empty ();
}

} // namespace

bool
LV2PluginUI::has_ui (LV2Plugin const& p)
{
	std::string bundle, binary;
	return ui_paths (p, bundle, binary);
}

LV2PluginUI::LV2PluginUI (std::shared_ptr<PlugInsertBase> insert, std::shared_ptr<LV2Plugin> lv2)
	: PlugUIBase (insert)
	, Gtk::VBox (false, 0)
	, _lv2 (lv2)
{
	_request_value.handle = this;
	_request_value.request = &host_request_value;
	_request_value_feature.URI = LV2_UI__requestValue;
	_request_value_feature.data = &_request_value;
	_parent_feature.URI = LV2_UI__parent;
	_parent_feature.data = nullptr;
	_buttons_row.set_spacing (6);
	_buttons_row.set_border_width (6);
	add_common_widgets (&_buttons_row, true);
	pack_start (_buttons_row, false, false);
	_lv2->PresetLoaded.connect (_preset_connection, ZELT::invalidator (*this), std::bind (&LV2PluginUI::queue_port_update, this), gui_loop ());

	/* nothing of the GUI is loaded here: each show of the window makes
	 * one instance (an embedded GUI), or the first show makes it (an
	 * external one, titled as the plug-in window would be). Many GUIs
	 * take a second instance of themselves badly, so none is made only to
	 * see whether one can be: a window whose GUI fails when it shows falls
	 * back to the generic controls (PluginUIWindow::on_show) */
	use_suil_rating ();
	if (_lv2->c_ui () && _lv2->is_external_ui ()) {
		_external = true;
		_external_kx = _lv2->is_external_kx ();
		_external_host.ui_closed = &external_ui_closed;
		_external_host.plugin_human_id = nullptr;
	}
	std::string bundle, binary;
	_found = ui_paths (*_lv2, bundle, binary);
	pack_end (_cpu_profile_expander, false, false);
	pack_end (_analysis_expander, false, false);
	pack_end (_description_expander, false, false);
	/* (a box has no window of its own: no map events, but map and unmap) */
	signal_map ().connect ([this] () { start_updating (nullptr); });
	signal_unmap ().connect ([this] () { stop_updating (nullptr); });
}

LV2PluginUI::~LV2PluginUI ()
{
	if (_external_widget && _external_kx) {
		_external_widget->hide (_external_widget);
	}
	lv2ui_free ();
	/* a file dialog still open answers no one */
	for (auto const& r : _open_requests) {
		delete r.second;
	}
	_open_requests.clear ();
}

bool
LV2PluginUI::lv2ui_instantiate (std::string const& title)
{
	if (!_lv2) {
		/* its plug-in went */
		return false;
	}
	std::string bundle, binary;
	if (!ui_paths (*_lv2, bundle, binary)) {
		ZELT::error << "failed to get path for UI bindle or binary" << ZELT::endmsg;
		return false;
	}
	std::string const ui_uri = lilv_node_as_uri (lilv_ui_get_uri (_lv2->c_ui ()));
	std::string const ui_type = lilv_node_as_uri (_lv2->c_ui_type ());
	if (!ui_host) {
		PluginGuiXErrors::install ();
		ui_host = suil_host_new (host_write, host_port_index, nullptr, nullptr);
		suil_host_set_touch_func (ui_host, host_touch);
	}
	/* an external GUI closed earlier is let go now */
	if (_inst) {
		lv2ui_free ();
	}

	std::vector<LV2_Feature const*> features;
	for (LV2_Feature const* const* f = _lv2->ui_features (); f && *f; ++f) {
		features.push_back (*f);
	}
	features.push_back (&_request_value_feature);
	LV2_Feature external_host = { LV2_EXTERNAL_UI_PREFIX "Host", &_external_host };
	LV2_Feature external = { LV2_UI_PREFIX "external", &_external_host };
	if (_external) {
		_external_title = title;
		_external_host.plugin_human_id = _external_title.c_str ();
		features.push_back (&external_host);
		features.push_back (&external);
	} else {
		/* the GUI's container, under the buttons, is its parent */
		if (_buttons_row.get_parent () != this) {
			if (_buttons_row.get_parent ()) {
				_buttons_row.get_parent ()->remove (_buttons_row);
			}
			pack_start (_buttons_row, false, false);
		}
		_buttons_row.show_all ();
		_gui_widget_box = new Gtk::Alignment (0.5, 0.5, 1.0, 1.0);
		pack_start (*_gui_widget_box, true, true);
		reorder_child (*_gui_widget_box, 1);
		_gui_widget_box->show ();
		_parent_feature.data = _gui_widget_box->gobj ();
		features.push_back (&_parent_feature);
	}
	features.push_back (nullptr);

	/* an external GUI is its own container: nothing is wrapped */
	char const* container = _external ? ui_type.c_str () : LV2_UI_PREFIX "GtkUI";
	_inst = suil_instance_new (ui_host, this, container, _lv2->uri ().c_str (), ui_uri.c_str (), ui_type.c_str (), bundle.c_str (), binary.c_str (), features.data ());
	_parent_feature.data = nullptr;
	if (!_inst) {
		ZELT::error << "failed to instantiate LV2 GUI" << ZELT::endmsg;
		drop_gui_container ();
		return false;
	}
	_external_widget = nullptr;
	_closed_while_running = false;
	if (_external) {
		_external_widget = static_cast<ExternalWidget*> (suil_instance_get_widget (_inst));
		if (!_external_widget) {
			ZELT::error << "failed to get LV2 UI widget" << ZELT::endmsg;
			suil_instance_free (_inst);
			_inst = nullptr;
			return false;
		}
	} else {
		GtkWidget* w = (GtkWidget*) suil_instance_get_widget (_inst);
		if (!w) {
			ZELT::error << "failed to get LV2 UI widget" << ZELT::endmsg;
			suil_instance_free (_inst);
			_inst = nullptr;
			drop_gui_container ();
			return false;
		}
		/* the box holds the GUI's widget, so that it goes when destroyed */
		_gui_widget = Gtk::manage (Glib::wrap (w));
		if (!_gui_widget_box->get_child ()) {
			_gui_widget_box->add (*_gui_widget);
		}
		_gui_widget_box->show_all ();
		gtk_widget_set_can_focus (w, true);
		_own_x_window = ui_type == LV2_UI__X11UI;
		if (_own_x_window) {
			_connection_lost = PluginGuiXErrors::ConnectionLost.connect (sigc::mem_fun (*this, &LV2PluginUI::gui_connection_lost));
		}
	}

	/* from now on the plug-in's atom outputs are kept for this GUI */
	if (_lv2->has_message_output ()) {
		_lv2->enable_ui_emission ();
	}

	uint32_t const n = _lv2->parameter_count ();
	_values_last_sent.assign (n, 0.f);
	_controllables.assign (n, std::shared_ptr<AutomationControl> ());
	for (uint32_t i = 0; i < n; ++i) {
		if (!_lv2->parameter_is_control (i)) {
			continue;
		}
		_values_last_sent[i] = _lv2->get_parameter (i);
		if (_lv2->parameter_is_input (i)) {
			std::shared_ptr<AutomationControl> c = _insert->plugin_control (i);
			_controllables[i] = c;
			if (c) {
				/* the control's value: the plug-in takes it at its next run */
				_values_last_sent[i] = (float) c->get_value ();
				c->Changed.connect (_control_connections, ZELT::invalidator (*this), std::bind (&LV2PluginUI::control_changed, this, i), gui_loop ());
			}
		} else {
			_output_ports.push_back (i);
		}
		/* the GUI starts from the plug-in's values */
		float v = _values_last_sent[i];
		suil_instance_port_event (_inst, i, sizeof (float), 0, &v);
	}
	start_message_updates ();
	return true;
}

void
LV2PluginUI::start_message_updates ()
{
	_message_update_connection.disconnect ();
	if (_lv2 && _lv2->has_message_output ()) {
		_message_update_connection = Timers::super_rapid_connect (sigc::mem_fun (*this, &LV2PluginUI::update_timeout));
	}
}

void
LV2PluginUI::update_timeout ()
{
	/* what the plug-in's atom outputs said since the last tick */
	if (_lv2) {
		_lv2->emit_to_ui (this, &LV2PluginUI::write_to_ui);
	}
}

bool
LV2PluginUI::resizable ()
{
	return _lv2 ? _lv2->ui_is_resizable () : PlugUIBase::resizable ();
}

void
LV2PluginUI::write_to_ui (void* controller, uint32_t port, uint32_t size, uint32_t format, void const* buffer)
{
	LV2PluginUI* ui = static_cast<LV2PluginUI*> (controller);
	if (ui && ui->_inst) {
		suil_instance_port_event (ui->_inst, port, size, format, buffer);
	}
}

void
LV2PluginUI::lv2ui_free ()
{
	_connection_lost.disconnect ();
	_own_x_window = false;
	stop_updating (nullptr);
	_control_connections.drop_connections ();
	_message_update_connection.disconnect ();
	/* the instance goes first: freeing it destroys its widget, and with it
	 * the wrapper's idle calls into the GUI; a widget kept alive past that
	 * would go on calling a GUI that is gone */
	if (_inst) {
		if (_lv2) {
			_lv2->enable_ui_emission (false);
		}
		if (_gui_widget) {
			/* the toolkit wrapper of a GUI with its own X window runs the
			 * GUI's idle call from a timer of its own that outlives the
			 * instance: it goes first */
			while (g_source_remove_by_user_data (_gui_widget->gobj ())) {
			}
		}
		suil_instance_free (_inst);
		_inst = nullptr;
	}
	_gui_widget = nullptr;
	drop_gui_container ();
	_external_widget = nullptr;
	_values_last_sent.clear ();
	_controllables.clear ();
	_output_ports.clear ();
	_updates.clear ();
}

void
LV2PluginUI::plugin_going_away ()
{
	if (_external_widget && _external_kx) {
		_external_widget->hide (_external_widget);
	}
	lv2ui_free ();
	_external = false;
	_found = false;
	_preset_connection.disconnect ();
	/* a file dialog still open would set a property of nothing */
	for (auto const& r : _open_requests) {
		delete r.second;
	}
	_open_requests.clear ();
	_lv2.reset ();
	PlugUIBase::plugin_going_away ();
}

bool
LV2PluginUI::own_x_window_left () const
{
	/* the windows under the GUI's widget that another client made: the GUI's
	 * own (the server destroys them with their client) */
	if (!_gui_widget || !_gui_widget->get_window ()) {
		return false;
	}
	GdkWindow* const w = _gui_widget->get_window ()->gobj ();
	Display* const dpy = GDK_WINDOW_XDISPLAY (w);
	/* the toolkit's client's resource base and mask (Xlib's private3 and
	 * private4: resource_base and resource_mask of its internal header) */
	_XPrivDisplay const priv = (_XPrivDisplay) dpy;
	XID const base = priv->private3;
	XID const mask = priv->private4;
	std::vector<Window> todo (1, GDK_WINDOW_XID (w));
	bool found = false;
	gdk_error_trap_push ();
	while (!todo.empty () && !found) {
		Window const at = todo.back ();
		todo.pop_back ();
		Window root, parent, *kids = nullptr;
		unsigned n = 0;
		if (!XQueryTree (dpy, at, &root, &parent, &kids, &n)) {
			continue;
		}
		for (unsigned i = 0; i < n; ++i) {
			if ((kids[i] & ~mask) != base) {
				found = true;
			}
			todo.push_back (kids[i]);
		}
		if (kids) {
			XFree (kids);
		}
	}
	gdk_error_trap_pop ();
	return found;
}

void
LV2PluginUI::gui_connection_lost ()
{
	if (!_inst || !_own_x_window || !_lv2 || own_x_window_left ()) {
		return;
	}
	/* this GUI's connection: the GUI cannot come back over it. Its window is
	 * closed (the GUI let go, as at any close); opened again, a new one comes */
	std::string const name = _lv2->name ();
	std::string const on = _plugin_insert && _plugin_insert->owner () ? _plugin_insert->owner ()->name () : std::string ();
	ZELT::warning << "the own GUI of the plug-in \"" << name << "\" lost its connection to the X server; its window is closed" << ZELT::endmsg;
	Gtk::Window* const top = dynamic_cast<Gtk::Window*> (get_toplevel ());
	if (top && top->get_visible ()) {
		top->hide ();
	} else {
		lv2ui_free ();
	}
	PluginGuiXErrors::GuiLost (name, on);
}

void
LV2PluginUI::drop_gui_container ()
{
	if (_gui_widget_box) {
		if (_gui_widget_box->get_parent () == this) {
			remove (*_gui_widget_box);
		}
		delete _gui_widget_box;
		_gui_widget_box = nullptr;
	}
}

LV2UI_Request_Value_Status
LV2PluginUI::request_value (uint32_t key)
{
	LV2Plugin::PropertyDescriptor const* d = _lv2 ? _lv2->property_descriptor (key) : nullptr;
	if (!d) {
		return LV2UI_REQUEST_VALUE_ERR_UNKNOWN;
	}
	if (d->datatype != Variant::PATH) {
		return LV2UI_REQUEST_VALUE_ERR_UNSUPPORTED;
	}
	if (_open_requests.count (key)) {
		return LV2UI_REQUEST_VALUE_BUSY;
	}
	Gtk::FileChooserDialog* dialog = new Gtk::FileChooserDialog (d->label, Gtk::FILE_CHOOSER_ACTION_OPEN);
	_open_requests[key] = dialog;
	Zedor2ezu::add_volume_shortcuts (*dialog);
	dialog->add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	dialog->add_button (Gtk::Stock::OPEN, Gtk::RESPONSE_ACCEPT);
	dialog->set_default_response (Gtk::RESPONSE_ACCEPT);
	if (Gtk::Window* top = dynamic_cast<Gtk::Window*> (get_toplevel ())) {
		dialog->set_transient_for (*top);
	}
	/* the file the plug-in has now */
	Variant const now = _lv2->get_property (key);
	if (now.type () == Variant::PATH && !now.get_string ().empty ()) {
		dialog->set_filename (now.get_string ());
	}
	dialog->signal_response ().connect (sigc::bind (sigc::mem_fun (*this, &LV2PluginUI::set_path_property), *d, dialog));
	dialog->present ();
	return LV2UI_REQUEST_VALUE_SUCCESS;
}

void
LV2PluginUI::set_path_property (int response, LV2Plugin::PropertyDescriptor d, Gtk::FileChooserDialog* dialog)
{
	if (response == Gtk::RESPONSE_ACCEPT) {
		/* the plug-in takes the file; its GUI hears of it from the plug-in */
		std::string const file = dialog->get_filename ();
		if (!file.empty () && _lv2) {
			_lv2->set_property (d.key, Variant (Variant::PATH, file));
		}
	}
	_open_requests.erase (d.key);
	dialog->hide ();
	/* not inside its own signal */
	Glib::signal_idle ().connect_once ([dialog] () { delete dialog; });
}

Gtk::FileChooserDialog*
LV2PluginUI::request_dialog (uint32_t key) const
{
	auto i = _open_requests.find (key);
	return i == _open_requests.end () ? nullptr : i->second;
}

void
LV2PluginUI::grab_focus ()
{
	if (_inst && !_external && _gui_widget) {
		_gui_widget->grab_focus ();
	}
}

int
LV2PluginUI::get_preferred_height ()
{
	Gtk::Requisition r = size_request ();
	return r.height;
}

int
LV2PluginUI::get_preferred_width ()
{
	Gtk::Requisition r = size_request ();
	return r.width;
}

bool
LV2PluginUI::start_updating (GdkEventAny*)
{
	/* a GUI that made its window only now has the values sent to it again */
	queue_port_update ();
	_screen_update_connection.disconnect ();
	_screen_update_connection = Timers::super_rapid_connect (sigc::mem_fun (*this, &LV2PluginUI::output_update));
	return false;
}

bool
LV2PluginUI::stop_updating (GdkEventAny*)
{
	_screen_update_connection.disconnect ();
	return false;
}

bool
LV2PluginUI::on_window_show (std::string const& title)
{
	if (!_external) {
		/* a fresh GUI at each show (the title matters to external GUIs only) */
		if (!_inst) {
			lv2ui_instantiate ("gtk2gui");
		}
		return _inst != nullptr;
	}
	if (!_external_widget) {
		lv2ui_instantiate (title);
		if (!_external_widget) {
			return false;
		}
	}
	stop_updating (nullptr);
	_message_update_connection.disconnect ();
	_external_widget->show (_external_widget);
	/* the GUI is run and fed while it is up */
	start_updating (nullptr);
	start_message_updates ();
	/* the plug-in window itself stays hidden */
	return false;
}

void
LV2PluginUI::on_window_hide ()
{
	if (!_external) {
		/* the GUI goes with the window; the next show makes a new one */
		stop_updating (nullptr);
		lv2ui_free ();
		return;
	}
	if (!_external_widget) {
		return;
	}
	_external_widget->hide (_external_widget);
	if (_external_kx) {
		/* this kind of GUI is let go when hidden; showing makes a new one */
		stop_updating (nullptr);
		lv2ui_free ();
	}
}

void
LV2PluginUI::on_external_ui_closed ()
{
	stop_updating (nullptr);
	_message_update_connection.disconnect ();
	_external_widget = nullptr;
	if (_running_external) {
		/* freed once its run call has returned */
		_closed_while_running = true;
	}
}

void
LV2PluginUI::write_from_ui (uint32_t port, uint32_t size, uint32_t format, void const* buffer)
{
	if (format != 0 && format == URIMap::instance ().urids ().atom_eventTransfer) {
		/* an atom for the plug-in's atom input, taken at its next run by
		 * every instance the insert runs */
		for (uint32_t n = 0; _insert && n < _insert->get_count (); ++n) {
			std::shared_ptr<LV2Plugin> p = std::dynamic_pointer_cast<LV2Plugin> (_insert->plugin (n));
			if (p && !p->write_from_ui (port, size, buffer)) {
				ZELT::warning << "the GUI of \"" << p->name () << "\" sent a message the plug-in could not take" << ZELT::endmsg;
			}
		}
		return;
	}
	if (format != 0 || size != sizeof (float) || port >= _controllables.size () || !_controllables[port]) {
		return;
	}
	float v;
	memcpy (&v, buffer, sizeof (float));
	_updates.insert (port);
	_controllables[port]->set_value ((double) v, ZELT::Controllable::NoGroup);
}

void
LV2PluginUI::touch (uint32_t port, bool grabbed)
{
	if (port >= _controllables.size () || !_controllables[port] || !_lv2) {
		return;
	}
	Temporal::timepos_t const now (_lv2->session ().transport_sample ());
	if (grabbed) {
		_controllables[port]->start_touch (now);
	} else {
		_controllables[port]->stop_touch (now);
	}
}

uint32_t
LV2PluginUI::port_index (char const* symbol) const
{
	for (uint32_t i = 0; _lv2 && i < _lv2->parameter_count (); ++i) {
		if (_lv2->parameter_symbol (i) == symbol) {
			return i;
		}
	}
	return (uint32_t) -1;
}

void
LV2PluginUI::control_changed (uint32_t port)
{
	_updates.insert (port);
}

void
LV2PluginUI::queue_port_update ()
{
	for (uint32_t i = 0; _lv2 && i < _lv2->parameter_count (); ++i) {
		if (_lv2->parameter_is_control (i) && _lv2->parameter_is_input (i)) {
			_updates.insert (i);
		}
	}
}

void
LV2PluginUI::output_update ()
{
	if (!_inst || !_lv2) {
		return;
	}
	if (_external_widget) {
		_running_external = true;
		_external_widget->run (_external_widget);
		_running_external = false;
		if (_closed_while_running) {
			_closed_while_running = false;
			lv2ui_free ();
			return;
		}
	} else if (_external) {
		/* closed: nothing to feed */
		return;
	}
	for (uint32_t p : _output_ports) {
		float v = _lv2->get_parameter (p);
		if (v != _values_last_sent[p]) {
			_values_last_sent[p] = v;
			suil_instance_port_event (_inst, p, sizeof (float), 0, &v);
		}
	}
	std::set<uint32_t> updates;
	updates.swap (_updates);
	for (uint32_t p : updates) {
		if (p >= _controllables.size () || !_controllables[p]) {
			continue;
		}
		float v = (float) _controllables[p]->get_value ();
		_values_last_sent[p] = v;
		suil_instance_port_event (_inst, p, sizeof (float), 0, &v);
	}
}
