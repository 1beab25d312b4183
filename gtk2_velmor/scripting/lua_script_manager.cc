/*
 * Builds a window of three list pages and keeps them in step with the script host and the session.
 * The button handlers read the selected row and pass the request on; they do not edit rows
 * themselves. The result comes back through signals: ActionSlotChanged rewrites one action row,
 * HookChanged adds or erases a hook row, and the session's Changed refills the whole session list.
 * After such a change the page's selection handler runs again, because which buttons are usable
 * depends on the selected row.
 */
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/scrolledwindow.h>

#include "zelt/compose.h"

#include "velmor/scripting/lua_script_info.h"
#include "velmor/scripting/session_scripts.h"
#include "velmor/session/session.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"

#include "scripting/lua_script_manager.h"
#include "scripting/lua_window.h"
#include "scripting/luainstance.h"

using namespace VELMOR;

LuaScriptManager::LuaScriptManager ()
	: VelmorWindow (_("Script Manager"))
	, _a_set_button (_("Add/Set"))
	, _a_del_button (_("Remove"))
	, _a_edit_button (_("Edit"))
	, _a_call_button (_("Call"))
	, _c_add_button (_("New Hook"))
	, _c_del_button (_("Remove"))
	, _s_add_button (_("Load"))
	, _s_del_button (_("Remove"))
{
	/* actions */
	_a_store = Gtk::ListStore::create (action_columns);
	_a_view.set_model (_a_store);
	_a_view.append_column (_("Action"), action_columns.action);
	_a_view.append_column (_("Name"), action_columns.name);
	for (int i = 0; i < 2; ++i) {
		_a_view.get_column (i)->set_resizable (true);
		_a_view.get_column (i)->set_expand (true);
	}
	_a_set_button.signal_clicked ().connect (sigc::mem_fun (*this, &LuaScriptManager::set_action_btn_clicked));
	_a_del_button.signal_clicked ().connect (sigc::mem_fun (*this, &LuaScriptManager::del_action_btn_clicked));
	_a_edit_button.signal_clicked ().connect (sigc::mem_fun (*this, &LuaScriptManager::edit_action_btn_clicked));
	_a_call_button.signal_clicked ().connect (sigc::mem_fun (*this, &LuaScriptManager::call_action_btn_clicked));
	_a_view.get_selection ()->signal_changed ().connect (sigc::mem_fun (*this, &LuaScriptManager::action_selection_changed));

	LuaInstance::instance ()->ActionSlotChanged.connect (sigc::mem_fun (*this, &LuaScriptManager::set_action_script_name));
	LuaInstance::instance ()->HookChanged.connect (sigc::mem_fun (*this, &LuaScriptManager::set_callback_script_name));

	_notebook.append_page (*page (_a_view, { &_a_set_button, &_a_del_button, &_a_edit_button, &_a_call_button },
	                              _("Action Scripts are user initiated actions (menu, shortcuts, toolbar-button) for batch processing or customized tasks.")),
	                       _("Action Scripts"));

	/* hooks */
	_c_store = Gtk::ListStore::create (callback_columns);
	_c_view.set_model (_c_store);
	_c_view.append_column (_("Name"), callback_columns.name);
	_c_view.append_column (_("Signal(s)"), callback_columns.signals);
	for (int i = 0; i < 2; ++i) {
		_c_view.get_column (i)->set_resizable (true);
		_c_view.get_column (i)->set_expand (true);
	}
	// Column 1 holds the signal names, which can run long. Cutting them in the middle keeps both
	// ends readable and stops the text from forcing the window wide.
	if (Gtk::CellRendererText* r = dynamic_cast<Gtk::CellRendererText*> (_c_view.get_column_cell_renderer (1))) {
		r->property_ellipsize () = Pango::ELLIPSIZE_MIDDLE;
	}
	_c_add_button.signal_clicked ().connect (sigc::mem_fun (*this, &LuaScriptManager::add_callback_btn_clicked));
	_c_del_button.signal_clicked ().connect (sigc::mem_fun (*this, &LuaScriptManager::del_callback_btn_clicked));
	_c_view.get_selection ()->signal_changed ().connect (sigc::mem_fun (*this, &LuaScriptManager::callback_selection_changed));
	_notebook.append_page (*page (_c_view, { &_c_add_button, &_c_del_button },
	                              _("Lua action hooks are event-triggered callbacks for the Editor/Mixer GUI. Once a script is registered it is "
	                                "automatically triggered by events to perform some task.")),
	                       _("Action Hooks"));

	/* session scripts */
	_s_store = Gtk::ListStore::create (callback_columns);
	// This list shares the hook columns but fills only the name; a row's id and signals stay
	// empty, so a session script is identified by its name.
	_s_view.set_model (_s_store);
	_s_view.append_column (_("Name"), callback_columns.name);
	_s_view.get_column (0)->set_resizable (true);
	_s_view.get_column (0)->set_expand (true);
	_s_add_button.signal_clicked ().connect (sigc::mem_fun (*this, &LuaScriptManager::add_sess_btn_clicked));
	_s_del_button.signal_clicked ().connect (sigc::mem_fun (*this, &LuaScriptManager::del_sess_btn_clicked));
	_s_view.get_selection ()->signal_changed ().connect (sigc::mem_fun (*this, &LuaScriptManager::session_script_selection_changed));
	_notebook.append_page (*page (_s_view, { &_s_add_button, &_s_del_button },
	                              _("Lua session scripts are loaded into processing engine and run in realtime. They are called periodically at the "
	                                "start of every audio cycle in the realtime process context before any processing takes place.")),
	                       _("Session Scripts"));

	add (_notebook);
	_notebook.show ();
	/* room for the names beside the slot numbers */
	set_default_size (480, 520);
	// The models and views are in place by now, so the lists can be filled. The selection handlers
	// are then called by hand to give the buttons their first state, as no selection has been made
	// that would trigger them.
	setup_actions ();
	setup_callbacks ();
	setup_session_scripts ();
	action_selection_changed ();
	callback_selection_changed ();
	session_script_selection_changed ();
}

// The containers made here are managed, so they go with their parents. The view and the buttons
// are members of the window and are only placed in them.
Gtk::VBox*
LuaScriptManager::page (Gtk::TreeView& view, std::vector<Gtk::Button*> const& buttons, std::string const& description)
{
	Gtk::HBox* bbox = Gtk::manage (new Gtk::HBox ());
	bbox->set_spacing (3);
	for (Gtk::Button* b : buttons) {
		bbox->pack_start (*b, true, true);
	}
	Gtk::Frame* f = Gtk::manage (new Gtk::Frame (_("Description")));
	Gtk::Label* l = Gtk::manage (new Gtk::Label (description));
	l->set_padding (5, 5);
	l->set_line_wrap ();
	f->add (*l);
	Gtk::ScrolledWindow* sw = Gtk::manage (new Gtk::ScrolledWindow ());
	// No horizontal scrolling: the page becomes at least as wide as the list asks for, and only
	// long lists scroll.
	sw->set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	sw->add (view);
	Gtk::VBox* vbox = Gtk::manage (new Gtk::VBox ());
	vbox->pack_start (*sw, true, true);
	// pack_end() fills from the bottom up, so the buttons packed first end up lowest, with the
	// description between them and the list.
	vbox->pack_end (*bbox, false, false);
	vbox->pack_end (*f, false, false);
	vbox->show_all ();
	return vbox;
}

// With a null session the first refill empties the list and nothing is connected.
void
LuaScriptManager::set_session (Session* s)
{
	VelmorWindow::set_session (s);
	setup_session_scripts ();
	if (!_session) {
		return;
	}
	_session->lua_scripts ().Changed.connect (_session_script_connection, ZELT::invalidator (*this), [this] () { setup_session_scripts (); }, gui_loop ());
	// Filled again once connected, so a script registered between the first fill and the
	// connection is not missed.
	setup_session_scripts ();
}

void
LuaScriptManager::session_going_away ()
{
	VELMOR::SessionHandlePtr::set_session (nullptr);
	_session = nullptr;
	// Without this a late Changed signal from the departing session could still refill the list.
	_session_script_connection.disconnect ();
	hide_all ();
}

// Appends one row per slot, used or not, so it must run once only; later changes rewrite these
// rows in place. Ids count from 0 and labels from 1: slot 0 reads "Action 1".
void
LuaScriptManager::setup_actions ()
{
	LuaInstance* li = LuaInstance::instance ();
	for (int i = 0; i < LuaInstance::max_actions; ++i) {
		std::string name;
		Gtk::TreeModel::Row r = *_a_store->append ();
		r[action_columns.id] = i;
		r[action_columns.action] = ZELT::string_compose (_("Action %1"), i + 1);
		if (li->lua_action_name (i, name)) {
			r[action_columns.name] = name;
			r[action_columns.enabled] = true;
		} else {
			r[action_columns.name] = _("Unset");
			r[action_columns.enabled] = false;
		}
	}
}

// Feeds each registered hook through the handler for HookChanged, so rows made at start and rows
// added later look the same. A slot the host cannot describe is skipped.
void
LuaScriptManager::setup_callbacks ()
{
	LuaInstance* li = LuaInstance::instance ();
	for (ZELT::ID const& id : li->lua_slots ()) {
		std::string name;
		std::string script;
		HookSignalSet signals;
		LuaScriptParamList params;
		if (li->lua_slot (id, name, script, signals, params)) {
			set_callback_script_name (id, name, signals);
		}
	}
}

// Rebuilds the list from nothing, which also drops the selection; the button state is therefore
// worked out again at the end.
void
LuaScriptManager::setup_session_scripts ()
{
	_s_store->clear ();
	if (!_session) {
		return;
	}
	for (std::string const& n : _session->registered_lua_functions ()) {
		Gtk::TreeModel::Row r = *_s_store->append ();
		r[callback_columns.name] = n;
	}
	session_script_selection_changed ();
}

// Finds the row by its stored slot number. A number that matches no row changes nothing.
void
LuaScriptManager::set_action_script_name (int slot, std::string const& name)
{
	for (auto const& r : _a_store->children ()) {
		const int id = r[action_columns.id];
		if (id == slot) {
			if (name.empty ()) {
				r[action_columns.enabled] = false;
				r[action_columns.name] = _("Unset");
			} else {
				r[action_columns.enabled] = true;
				r[action_columns.name] = name;
			}
			break;
		}
	}
	// The selected row may have been filled or cleared without the selection itself changing, so
	// no selection signal would refresh the buttons.
	action_selection_changed ();
}

// An empty name means the hook is gone and its row is erased by id. Any other name appends a row
// without looking for an existing one, so a hook is expected to be announced once.
void
LuaScriptManager::set_callback_script_name (ZELT::ID id, std::string const& name, HookSignalSet const& signals)
{
	if (name.empty ()) {
		for (auto i = _c_store->children ().begin (); i != _c_store->children ().end (); ++i) {
			const std::string rid = (*i)[callback_columns.id];
			if (rid == id.to_s ()) {
				_c_store->erase (i);
				// The loop has to end here, as the iterator is not valid after its row is erased.
				break;
			}
		}
	} else {
		std::string names;
		// Joins the names of the set bits in number order: bits 0 and 3 give "ConfigChanged,
		// EngineHalted".
		for (int n = 0; n < LuaSignal::LAST_SIGNAL; ++n) {
			if (signals.test (n)) {
				if (!names.empty ()) {
					names += ", ";
				}
				names += LuaSignal::name (n);
			}
		}
		Gtk::TreeModel::Row r = *_c_store->append ();
		r[callback_columns.id] = id.to_s ();
		r[callback_columns.name] = name;
		r[callback_columns.signals] = names;
	}
	callback_selection_changed ();
}

// Add/Set needs just a selected row, since it may fill an empty slot. Remove, Edit and Call also
// need a script in that slot, which the row's enabled flag tells.
void
LuaScriptManager::action_selection_changed ()
{
	Gtk::TreeModel::iterator i = _a_view.get_selection ()->get_selected ();
	_a_set_button.set_sensitive ((bool) i);
	bool filled = false;
	if (i) {
		filled = (*i)[action_columns.enabled];
	}
	_a_del_button.set_sensitive (filled);
	_a_edit_button.set_sensitive (filled);
	_a_call_button.set_sensitive (filled);
}

void
LuaScriptManager::callback_selection_changed ()
{
	_c_del_button.set_sensitive ((bool) _c_view.get_selection ()->get_selected ());
}

// Both buttons need a session; Remove also needs a selected row.
void
LuaScriptManager::session_script_selection_changed ()
{
	if (!_session) {
		_s_add_button.set_sensitive (false);
		_s_del_button.set_sensitive (false);
		return;
	}
	_s_add_button.set_sensitive (true);
	_s_del_button.set_sensitive ((bool) _s_view.get_selection ()->get_selected ());
}

void
LuaScriptManager::set_action_btn_clicked ()
{
	if (Gtk::TreeModel::iterator i = _a_view.get_selection ()->get_selected ()) {
		const int slot = (*i)[action_columns.id];
		// The row is left alone here; it changes when the host reports the slot through
		// ActionSlotChanged.
		LuaInstance::instance ()->interactive_add (*this, LuaScriptInfo::EditorAction, slot);
	}
}

void
LuaScriptManager::del_action_btn_clicked ()
{
	if (Gtk::TreeModel::iterator i = _a_view.get_selection ()->get_selected ()) {
		const int slot = (*i)[action_columns.id];
		LuaInstance::instance ()->remove_lua_action (slot);
	}
}

// The text goes to the scripting window as a new scratch buffer. Nothing here writes an edit back,
// so the slot keeps its script until it is set again.
void
LuaScriptManager::edit_action_btn_clicked ()
{
	Gtk::TreeModel::iterator i = _a_view.get_selection ()->get_selected ();
	if (!i) {
		return;
	}
	std::string name;
	std::string script;
	LuaScriptParamList params;
	const int slot = (*i)[action_columns.id];
	if (LuaInstance::instance ()->lua_action (slot, name, script, params)) {
		LuaWindow::instance ()->edit_script (name, script);
	}
}

void
LuaScriptManager::call_action_btn_clicked ()
{
	if (Gtk::TreeModel::iterator i = _a_view.get_selection ()->get_selected ()) {
		const int slot = (*i)[action_columns.id];
		LuaInstance::instance ()->call_action (slot);
	}
}

void
LuaScriptManager::add_callback_btn_clicked ()
{
	// Hooks are not bound to a numbered slot, so -1 goes where set_action_btn_clicked() passes the
	// row's slot.
	LuaInstance::instance ()->interactive_add (*this, LuaScriptInfo::EditorHook, -1);
}

void
LuaScriptManager::del_callback_btn_clicked ()
{
	if (Gtk::TreeModel::iterator i = _c_view.get_selection ()->get_selected ()) {
		// The row holds the id as text, so it is turned back into an ID for the host. The row
		// disappears when HookChanged arrives with an empty name.
		LuaInstance::instance ()->unregister_lua_slot (ZELT::ID (std::string ((*i)[callback_columns.id])));
	}
}

void
LuaScriptManager::add_sess_btn_clicked ()
{
	if (_session) {
		LuaInstance::instance ()->interactive_add (*this, LuaScriptInfo::Session, -1);
	}
}

void
LuaScriptManager::del_sess_btn_clicked ()
{
	Gtk::TreeModel::iterator i = _s_view.get_selection ()->get_selected ();
	if (!i || !_session) {
		return;
	}
	// Copied out of the row, because the list is rebuilt when the session reports a change and the
	// message below still needs the name.
	const std::string name = (*i)[callback_columns.name];
	try {
		_session->unregister_lua_function (name);
	} catch (std::exception const& e) {
		Gtk::MessageDialog m (ZELT::string_compose (_("Session script '%1' removal failed: %2"), name, e.what ()), false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false);
		m.run ();
	}
}
