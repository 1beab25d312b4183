/*
 * Hosts the GUI's long-lived Lua interpreter, which holds a fixed row of action slots, while hook
 * scripts live in a map of callbacks beside it. Constructing the host binds the classes and
 * signals; set_session then reads the saved slots and hooks, gives the session to the interpreter
 * and the callbacks, and starts the timers whose ticks go out as signals. The calls that set,
 * remove or register a slot or hook end in set_dirty, which writes the state file and marks the
 * session. A slot keeps its compiled function as a registry reference, so slots must be released
 * before the interpreter is. call_named_action and register_lua_slot use short-lived interpreters
 * of their own and leave the slots' globals alone.
 */
#include <algorithm>
#include <cstdlib>

#include <glib.h>
#include <glib/gstdio.h>
#include <iostream>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/messagedialog.h>
#include <cairomm/context.h>

#include "zelt/compose.h"
#include "zelt/event_loop.h"
#include "zelt/failed_constructor.h"
#include "zelt/file_utils.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "velmor/scripting/lua_bindings.h"
#include "velmor/scripting/lua_script_params.h"
#include "velmor/scripting/lua_scripting.h"
#include "velmor/session/session.h"
#include "velmor/util/filesystem_paths.h"

#include "zedor2ezu/actions.h"
#include "zedor2ezu/gtk_ui.h"
#include "zedor2ezu/keyboard.h"

#include "luabinder/lua_state.h"
#include "luabinder/luabinder.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "lua_drawing/lua_cairo.h"
#include "scripting/lua_os.h"
#include "event_loop/timers.h"
#include "config/ui_config.h"
#include "editing/context/selection.h"
#include "editing/editor/public_editor.h"

#include "scripting/lua_callback.h"
#include "scripting/lua_dialog.h"
#include "scripting/lua_message.h"
#include "scripting/lua_progress_window.h"
#include "scripting/lua_save_text.h"
#include "scripting/lua_script_env.h"
#include "scripting/luainstance.h"
#include "scripting/script_approval.h"
#include "scripting/script_parameter_dialog.h"
#include "scripting/script_selector.h"

using namespace VELMOR;

namespace {

/* VM instructions one run of an action may take (calls into the engine are
 * not counted): a runaway loop ends instead of hanging the program */
const uint64_t action_work_limit = 200000000;
/* scripts are small */
const size_t script_max_size = 1 << 20;

/* the origin file's current text (when "update-action-scripts" is on) */
std::string
read_origin_script (std::string path)
{
	// With the option off the text is empty, which restore_actions takes as "keep the saved copy
	// of the script".
	if (!UIConfiguration::instance ().get_update_action_scripts ()) {
		return std::string ();
	}
	// An absolute path that no longer exists is looked up again by its file name alone: for
	// /old/place/x.lua the search path is asked for x.lua. A path that exists, or a relative one,
	// goes on unchanged to the folder check below.
	if (Glib::path_is_absolute (path) && !Glib::file_test (path, Glib::FILE_TEST_EXISTS)) {
		std::string found;
		if (ZELT::find_file (LuaScripting::search_path (), Glib::path_get_basename (path), found)) {
			path = found;
		}
	}
	/* a script of the script index named by "x-script-origin": only paths of
	 * the script search path are read */
	if (!ScriptApproval::in_script_folders (path)) {
		return std::string ();
	}
	std::string code;
	// A failed read gives the same empty text as the other early ways out, so the caller has a
	// single case to test.
	if (!ZELT::read_file (path, code, script_max_size)) {
		return std::string ();
	}
	return code;
}

// Blocks in a nested main loop until the user closes the dialog. Markup is off (the false
// argument), so script names and Lua errors that hold < or & are shown as they are.
void
message (Gtk::Window* parent, std::string const& text)
{
	if (parent) {
		Gtk::MessageDialog m (*parent, text, false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, true);
		m.run ();
	} else {
		Gtk::MessageDialog m (text, false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, true);
		m.run ();
	}
}

} // namespace

// render_action_icon reads this pointer directly instead of calling instance (), so that drawing a
// button cannot bring a host into being.
LuaInstance* LuaInstance::_instance = nullptr;
// The signals are static: they can be connected to before a host exists, and the connections
// outlast destroy_instance.
ZELT::Signal<void ()> LuaInstance::LuaTimerS;
ZELT::Signal<void ()> LuaInstance::LuaTimerDS;
ZELT::Signal<void ()> LuaInstance::SetSession;
ZELT::Signal<void ()> LuaInstance::SelectionChanged;

/* ---- the bindings */

void
LuaInstance::bind_cairo (lua_State* L)
{
	LuaCairo::bind (L);
}

// Takes the state as an argument so that it also serves the one-off interpreter of
// call_named_action. bind_editor does the same for the host's own interpreter and follows the
// selection as well.
void
LuaInstance::set_editor_global (lua_State* L, PublicEditor* editor)
{
	if (editor) {
		luabinder::Stack<PublicEditor*>::push (L, editor);
	} else {
		lua_pushnil (L);
	}
	lua_setglobal (L, "Editor");
}

// Fills either the host's interpreter or the one made in call_named_action, so the bindings go
// into L and not into _lua. The sandbox flag is passed on to the GUI functions, keeps LuaOS out,
// and does not affect the other bindings here.
void
LuaInstance::register_classes (lua_State* L, bool sandbox)
{
	LuaBindings::stddef (L);
	LuaBindings::common (L);
	LuaBindings::non_rt (L);
	LuaBindings::osc (L);
	bind_cairo (L);
	bind_dialog (L);

	bind_gui_classes (L);

	bind_gui_functions (L, sandbox);

	// translate copies the catalogue's text into a string for Lua. flush_pending does nothing when
	// there is no UI object.
	luabinder::Namespace (L, "VelmorUI")
		.add_function ("translate", [] (std::string const& s) { return std::string (_(s.c_str ())); })
		.add_function ("flush_pending", [] () {
			if (Zedor2ezu::UI* ui = Zedor2ezu::UI::instance ()) {
				ui->flush_pending (0.05f);
			}
		});

	/* the GUI options: every one readable, every one but the sandbox writable */
	{
		luabinder::Namespace ui (L, "VelmorUI");
		luabinder::Class<UIConfiguration> c = ui.begin_class<UIConfiguration> ("UIConfiguration");
		c.add_function ("set_modifier", [] (UIConfiguration* u, std::string const& name, std::string const& text) { u->set_modifier (name, text); });
// Expanded once for each entry of ui_config_vars.h: a variable foo becomes get_foo, set_foo and
// the property foo. The sandbox option is told apart by its name at run time and gets a getter and
// a read-only property, so a script cannot switch its own sandbox off through this class.
#define UI_CONFIG_VARIABLE(Type, var, name, value)                                            \
		c.add_function ("get_" #var, [] (UIConfiguration const* u) { return u->get_##var (); }); \
		if (std::string (#var) != "sandbox_all_lua_scripts") {                                   \
			c.add_function ("set_" #var, [] (UIConfiguration* u, Type v) { return u->set_##var (v); }); \
			c.add_property (#var, [] (UIConfiguration const* u) { return u->get_##var (); },            \
			                [] (UIConfiguration* u, Type v) { u->set_##var (v); });                     \
		} else {                                                                                   \
			c.add_property (#var, [] (UIConfiguration const* u) { return u->get_##var (); });        \
		}
// Defined as nothing, so the font entries of the same list expand to no code and scripts get no
// accessors for them.
#define CANVAS_FONT_VARIABLE(var, name)
#include "config/ui_config_vars.h"
#undef UI_CONFIG_VARIABLE
#undef CANVAS_FONT_VARIABLE
		c.end_class ();
	}
	// Returns a pointer to the program's one configuration object, so what a script sets through
	// it changes the running GUI.
	luabinder::Namespace (L, "VelmorUI").add_function ("config", [] () -> UIConfiguration* { return &UIConfiguration::instance (); });

	// The operating system functions exist only in an interpreter made without the sandbox; in a
	// sandboxed one the names are simply absent.
	if (!sandbox) {
		LuaOS::install (L);
	}
}

// The C++ enums cross over as integer constants: a script passes LuaDialog.MessageType.Info, and
// the constructor function narrows the number back to int for Message. The objects are made as
// shared pointers, so that Lua's garbage collector can let go of them.
void
LuaInstance::bind_dialog (lua_State* L)
{
	using LuaDialog::Message;
	using LuaDialog::ProgressWindow;
	luabinder::Namespace (L, "LuaDialog")
		.begin_class<Message> ("Message")
			.add_constructor_function ([] (std::string const& title, std::string const& text, int64_t type, int64_t buttons) {
				return std::shared_ptr<Message> (new Message (title, text, (int) type, (int) buttons));
			})
			.add_function ("run", &Message::run)
		.end_class ()
		.begin_namespace ("MessageType")
			.add_constant ("Info", (int64_t) Message::Info)
			.add_constant ("Warning", (int64_t) Message::Warning)
			.add_constant ("Question", (int64_t) Message::Question)
			.add_constant ("Error", (int64_t) Message::Error)
		.end_namespace ()
		.begin_namespace ("ButtonType")
			.add_constant ("OK", (int64_t) Message::OK)
			.add_constant ("Close", (int64_t) Message::Close)
			.add_constant ("Cancel", (int64_t) Message::Cancel)
			.add_constant ("Yes_No", (int64_t) Message::Yes_No)
			.add_constant ("OK_Cancel", (int64_t) Message::OK_Cancel)
		.end_namespace ()
		.begin_namespace ("Response")
			.add_constant ("OK", (int64_t) Message::ROK)
			.add_constant ("Cancel", (int64_t) Message::RCancel)
			.add_constant ("Close", (int64_t) Message::RClose)
			.add_constant ("Yes", (int64_t) Message::RYes)
			.add_constant ("No", (int64_t) Message::RNo)
			.add_constant ("None", (int64_t) Message::RNone)
		.end_namespace ()
		.begin_class<LuaDialog::Dialog> ("Dialog")
			.add_constructor_function ([] (lua_State* L) -> int {
				/* Dialog (title, { rows }) */
				const std::string title = luabinder::Stack<std::string>::get (L, 2);
				// The arguments start at index 2 because index 1 holds the class table the script
				// called; the rows at index 3 are read by the Dialog itself.
				luabinder::push (L, std::shared_ptr<LuaDialog::Dialog> (new LuaDialog::Dialog (title, L, 3)));
				return 1;
			})
			.add_function ("run", [] (lua_State* L) -> int {
				LuaDialog::Dialog* d = luabinder::Stack<LuaDialog::Dialog*>::get (L, 1);
				// run puts its own results on the stack, and its return value is passed on as
				// their number.
				return d->run (L);
			})
		.end_class ()
		.begin_class<ProgressWindow> ("ProgressWindow")
			.add_constructor_function ([] (std::string const& title, bool allow_cancel) {
				return std::shared_ptr<ProgressWindow> (new ProgressWindow (title, allow_cancel));
			})
			.add_function ("progress", [] (ProgressWindow* w, double fraction, std::string const& text) { return w->progress ((float) fraction, text); })
			.add_function ("done", &ProgressWindow::done)
			.add_function ("canceled", &ProgressWindow::canceled)
		.end_class ();
}

namespace {

// Throws instead of returning null, so the functions of the set can use the result without a test.
HookSignalSet*
to_set (lua_State* L, int i)
{
	HookSignalSet* s = static_cast<HookSignalSet*> (luabinder::detail::object_as (L, i, &luabinder::class_info<HookSignalSet> (), true));
	if (!s) {
		throw luabinder::LuaException ("invalid pointer to std::bitset");
	}
	return s;
}

/* a signal number of the set's methods: an error, never a crash, out of range */
size_t
signal_index (int64_t n, char const* member)
{
	// The sign is tested before the cast, since -1 as a size_t would be a huge index. Valid
	// numbers are 0 to LAST_SIGNAL - 1; member only serves to name the method in the error.
	if (n < 0 || n >= LuaSignal::LAST_SIGNAL) {
		throw luabinder::LuaException (std::string ("bitset ") + member + " argument out of range");
	}
	return (size_t) n;
}

} // namespace

// Needs nothing but the interpreter, so register_lua_slot can call it on a bare one to ask a
// script for its signals.
void
LuaInstance::register_hooks (lua_State* L)
{
	luabinder::Namespace ns (L, "LuaSignal");
	// The number a script sees as LuaSignal.<name> is also the bit position in the set, so set,
	// test, add and table work with it directly.
	for (int i = 0; i < LuaSignal::LAST_SIGNAL; ++i) {
		ns.add_constant (LuaSignal::name (i).c_str (), (int64_t) i);
	}
	ns.begin_class<HookSignalSet> ("Set")
		.add_constructor<> ()
		/* set and reset give the set back, so calls can be chained */
		.add_function ("set", [] (lua_State* L) -> int {
			HookSignalSet* s = to_set (L, 1);
			// The third argument decides between adding and clearing. An absent one reads as
			// false, so a signal is added with set:set (n, true).
			s->set (signal_index ((int64_t) luaL_checkinteger (L, 2), "set"), lua_toboolean (L, 3) != 0);
			lua_pushvalue (L, 1);
			return 1;
		})
		.add_function ("test", [] (HookSignalSet const* s, int64_t n) { return s->test (signal_index (n, "test")); })
		.add_function ("reset", [] (lua_State* L) -> int {
			to_set (L, 1)->reset ();
			lua_pushvalue (L, 1);
			return 1;
		})
		.add_function ("count", [] (HookSignalSet const* s) { return (int64_t) s->count (); })
		.add_function ("size", [] (HookSignalSet const* s) { return (int64_t) s->size (); })
		.add_function ("any", [] (HookSignalSet const* s) { return s->any (); })
		.add_function ("none", [] (HookSignalSet const* s) { return s->none (); })
		.add_function ("add", [] (lua_State* L) -> int {
			/* set:add ({ [LuaSignal.RouteAdded] = true, ... }): the keys are
			 * the signals, taken when their value is true; keys past the
			 * last signal are skipped. The set itself changes; a copy of
			 * it comes back. */
			HookSignalSet* s = to_set (L, 1);
			if (!lua_istable (L, 2)) {
				throw luabinder::LuaException ("argument is not a table");
			}
			lua_pushnil (L);
			while (lua_next (L, 2) != 0) {
				int ok = 0;
				// lua_tointegerx leaves the key on the stack as it was, which lua_next needs to
				// find the following entry. A key that is the string "3" is taken as the number 3.
				const lua_Integer k = lua_tointegerx (L, -2, &ok);
				if (!ok) {
					lua_pop (L, 2);
					throw luabinder::LuaException ("a hook signal set is keyed by signal numbers");
				}
				// A false value is passed over and does not clear a bit: add only ever adds to the
				// set.
				if (k >= 0 && k < LuaSignal::LAST_SIGNAL && lua_toboolean (L, -1)) {
					s->set ((size_t) k);
				}
				// Takes off the value and leaves the key, from which lua_next goes on.
				lua_pop (L, 1);
			}
			luabinder::Stack<HookSignalSet>::push (L, *s);
			return 1;
		})
		.add_function ("table", [] (lua_State* L) -> int {
			/* { [signal] = true } for each signal of the set */
			HookSignalSet const* s = to_set (L, 1);
			// The table is keyed by signal number, which starts at 0, so it is sized as a hash and
			// not as an array. What comes back can be given to add of another set.
			lua_createtable (L, 0, (int) s->count ());
			for (int n = 0; n < LuaSignal::LAST_SIGNAL; ++n) {
				if (s->test ((size_t) n)) {
					lua_pushboolean (L, 1);
					lua_rawseti (L, -2, n);
				}
			}
			return 1;
		})
	.end_class ();
}

/* ---- the host */

LuaInstance*
LuaInstance::instance ()
{
	// Made at first use and without a lock, which relies on the callers being in one thread.
	if (!_instance) {
		_instance = new LuaInstance;
	}
	return _instance;
}

void
LuaInstance::destroy_instance ()
{
	delete _instance;
	// Cleared so that render_action_icon finds no host and a later instance () makes a new one.
	_instance = nullptr;
}

LuaInstance::LuaInstance ()
{
	// The option is read when the host is made, so changing it later does not alter this
	// interpreter. call_named_action reads it afresh for each call.
	const bool sandbox = UIConfiguration::instance ().get_sandbox_all_lua_scripts ();
	_lua.reset (new LuaState (true, sandbox));
	_lua->set_print ([] (std::string const& s) { ZELT::info << "LuaInstance: " << s << ZELT::endmsg; });
	_lua->set_work_limit (action_work_limit);
	init ();
}

// The order matters. The connections go first because they call into this object, then the hooks;
// the slots release their references while the interpreter still exists, and only then is it
// destroyed.
LuaInstance::~LuaInstance ()
{
	for (sigc::connection& c : _selection_connections) {
		c.disconnect ();
	}
	_second_connection.disconnect ();
	_point_one_second_connection.disconnect ();
	_slotcon.drop_connections ();
	_callbacks.clear ();
	for (int i = 0; i < max_actions; ++i) {
		clear_slot (i);
	}
	_lua.reset ();
}

// A binding that cannot be registered ends the program: scripts would otherwise run against a
// half-filled interpreter.
void
LuaInstance::init ()
{
	const bool sandbox = UIConfiguration::instance ().get_sandbox_all_lua_scripts ();
	lua_State* L = _lua->state ();
	try {
		register_classes (L, sandbox);
		register_hooks (L);
	} catch (luabinder::LuaException const& e) {
		ZELT::fatal << ZELT::string_compose (_("programming error: %1"), std::string ("Failed to setup Lua action interpreter: ") + e.what ()) << ZELT::endmsg;
		abort ();
	} catch (...) {
		ZELT::fatal << ZELT::string_compose (_("programming error: %1"), "Failed to setup Lua action interpreter") << ZELT::endmsg;
		abort ();
	}
	bind_editor ();
}

// Called at construction, for each session and before each run of a slot's action, so it must bear
// repetition. The old selection connections are dropped before new ones are made; without that,
// one change of the selection would be reported several times.
void
LuaInstance::bind_editor ()
{
	/* the host can be made before the editor: scripts see it once it is there */
	lua_State* L = _lua->state ();
	if (PublicEditor* e = PublicEditor::instance ()) {
		// Exactly one value is pushed in either branch and stays on the stack, while the signals
		// are connected, until lua_setglobal takes it.
		luabinder::Stack<PublicEditor*>::push (L, e);
		/* hooks hear of the time, region, track and marker selections */
		for (sigc::connection& c : _selection_connections) {
			c.disconnect ();
		}
		_selection_connections.clear ();
		Selection& sel = e->get_selection ();
		// The four signals share one handler, so a listener of SelectionChanged learns that a
		// selection changed but not which one.
		for (sigc::signal<void>* sig : { &sel.TimeChanged, &sel.RegionsChanged, &sel.TracksChanged, &sel.MarkersChanged }) {
			_selection_connections.push_back (sig->connect (sigc::mem_fun (*this, &LuaInstance::selection_changed)));
		}
	} else {
		lua_pushnil (L);
	}
	lua_setglobal (L, "Editor");
}

// State is written only here, but load_state looks along the whole configuration search path.
// Settings found in another folder are therefore saved into the user's own at the next change.
std::string
LuaInstance::state_file_path ()
{
	return Glib::build_filename (user_config_directory (), "ui_scripts");
}

void
LuaInstance::set_session (Session* s)
{
	/* slots filled while no session was there stay: the file read now keeps
	 * its own slots, theirs go to the slots it leaves empty */
	std::vector<Slot> unsaved;
	// Only the step from no session to a session needs this: restore_actions empties the slots
	// before it fills them. The copies take name, script and arguments but no references, which
	// stay with the old slot and are released with it.
	if (s && !_session) {
		for (int i = 0; i < max_actions; ++i) {
			if (!_slots[i].name.empty ()) {
				Slot k;
				k.name = _slots[i].name;
				k.script = _slots[i].script;
				k.args = _slots[i].args;
				unsaved.push_back (k);
			}
		}
	}
	SessionHandlePtr::set_session (s);
	if (!_session) {
		/* the session's end comes through session_going_away */
		return;
	}
	load_state ();
	if (!unsaved.empty ()) {
		int next = 0;
		for (Slot const& k : unsaved) {
			// A script already present with the same name and text is not added twice. That
			// happens when the file holds it too, or when there was no file and the slots were
			// left alone.
			bool present = false;
			for (int i = 0; i < max_actions; ++i) {
				present = present || (_slots[i].name == k.name && _slots[i].script == k.script);
			}
			if (present) {
				continue;
			}
			// next only moves forward. If the file filled slots 0 and 2, the first kept script
			// goes to slot 1 and the second to slot 3.
			while (next < max_actions && !_slots[next].name.empty ()) {
				++next;
			}
			if (next >= max_actions) {
				// With no empty slot left, the remaining scripts are dropped.
				break;
			}
			LuaScriptParamList params;
			for (auto const& kv : k.args) {
				params.push_back (LuaScriptParamPtr (new LuaScriptParam (kv.first, "", kv.second, false, true)));
			}
			// The map of arguments was turned back into a parameter list because this call takes
			// one. It also tells the buttons and saves the file, as _session is already set here.
			set_lua_action (next, k.name, k.script, params);
		}
	}
	LuaBindings::set_session (_lua->state (), _session);
	bind_editor ();
	// Hooks registered earlier than this session learn of it here.
	for (auto const& c : _callbacks) {
		c.second->set_session (_session);
	}
	// Disconnected before connecting, so that a second session without an end of the first does
	// not double the ticks.
	_second_connection.disconnect ();
	_point_one_second_connection.disconnect ();
	_second_connection = Timers::second_connect (sigc::mem_fun (*this, &LuaInstance::every_second));
	_point_one_second_connection = Timers::rapid_connect (sigc::mem_fun (*this, &LuaInstance::every_point_one_seconds));
	// Sent last, when the slots, the hooks, the timers and the interpreter's session are in place
	// for the listeners.
	SetSession ();
}

// Stops the ticks, then empties the slots without calling set_dirty: the state file keeps the
// actions, and the next session reads them from there.
void
LuaInstance::session_going_away ()
{
	ensure_gui_thread ("LuaInstance::session_going_away");
	_second_connection.disconnect ();
	_point_one_second_connection.disconnect ();
	for (int i = 0; i < max_actions; ++i) {
		clear_slot (i);
	}
	// A second loop, so that a listener asked about one slot finds the others empty too.
	for (int i = 0; i < max_actions; ++i) {
		ActionSlotChanged (i, std::string ());
	}
	SessionHandlePtr::set_session (nullptr);
	_session = nullptr;
	LuaBindings::set_session (_lua->state (), nullptr);
	// Comes after the references and the session are gone, so that objects only the scripts still
	// held can be freed now.
	_lua->collect_garbage ();
}

void
LuaInstance::ensure_gui_thread (char const* who)
{
	// Passes when there is no GUI loop yet, as during start; from another thread it ends the
	// program, since the slots and the interpreter have no lock.
	ZELT::EventLoop* loop = gui_loop ();
	if (loop && !loop->caller_is_self ()) {
		ZELT::fatal << ZELT::string_compose (_("programming error: %1"), std::string (who) + " called outside the GUI thread") << ZELT::endmsg;
		abort ();
	}
}

void
LuaInstance::every_second ()
{
	LuaTimerS ();
}

void
LuaInstance::every_point_one_seconds ()
{
	LuaTimerDS ();
}

void
LuaInstance::selection_changed ()
{
	SelectionChanged ();
}

/* ---- state */

int
LuaInstance::load_state ()
{
	std::string path;
	// Only a missing file brings in the default scripts. One that is there but cannot be read also
	// gives -1, yet leaves the slots as they are.
	if (!ZELT::find_file (velmor_config_search_path (), "ui_scripts", path)) {
		pre_seed_scripts ();
		return -1;
	}
	ZELT::info << ZELT::string_compose (_("Loading user ui scripts file %1"), path) << ZELT::endmsg;
	XMLTree tree;
	if (!tree.read (path) || !tree.root ()) {
		ZELT::error << ZELT::string_compose (_("cannot read ui scripts file \"%1\""), path) << ZELT::endmsg;
		return -1;
	}
	// While this is set, set_dirty does nothing, so changes made during the reading cannot write a
	// half-read state over the file being read.
	_loading = true;
	set_state (*tree.root ());
	_loading = false;
	return 0;
}

int
LuaInstance::save_state ()
{
	// Without a session nothing is written, so the slots emptied at the end of one do not replace
	// the saved ones.
	if (!_session) {
		return -1;
	}
	const std::string path = state_file_path ();
	XMLNode* root = new XMLNode ("UIScripts");
	root->add_child_nocopy (get_action_state ());
	root->add_child_nocopy (get_hook_state ());
	XMLTree tree;
	tree.set_root (root);
	/* written aside, then moved over the old one */
	const std::string tmp = path + ".tmp";
	// The rename is tried only after a complete write, and the temporary file lies in the same
	// folder. If either step fails the temporary file is removed and the former state file stays
	// as it was.
	if (!tree.write (tmp) || g_rename (tmp.c_str (), path.c_str ()) != 0) {
		::g_unlink (tmp.c_str ());
		ZELT::error << ZELT::string_compose (_("UI script file %1 not saved"), path) << ZELT::endmsg;
		return -1;
	}
	return 0;
}

void
LuaInstance::set_dirty ()
{
	// Does nothing without a session, while the session is being deleted, or while load_state
	// reads. Otherwise the file is written at once, and not when the session is next saved.
	if (!_session || _session->deletion_in_progress () || _loading) {
		return;
	}
	save_state ();
	_session->set_dirty ();
}

int
LuaInstance::set_state (XMLNode const& node)
{
	if (XMLNode const* a = node.child ("ActionScript")) {
		set_action_state (*a);
	}
	if (XMLNode const* h = node.child ("ActionHooks")) {
		for (XMLNode const* c : h->children ()) {
			try {
				// Each hook has its own try, so a node the LuaCallback constructor refuses costs
				// that hook alone and the later ones are still read.
				add_callback (std::shared_ptr<LuaCallback> (new LuaCallback (_session, *c)));
			} catch (...) {
				/* not a hook: skipped */
			}
		}
	}
	return 0;
}

void
LuaInstance::set_action_state (XMLNode const& node)
{
	std::string text;
	// The text may be spread over several content nodes; it is joined before decoding because a
	// piece alone need not decode.
	for (XMLNode const* c : node.children ()) {
		if (c->is_content ()) {
			text += c->content ();
		}
	}
	restore_actions (LuaSaveText::from_node_text (text));
	// Told after the whole restore, so a listener sees the final set. Only filled slots are
	// reported.
	for (int i = 0; i < max_actions; ++i) {
		if (!_slots[i].name.empty ()) {
			ActionSlotChanged (i, _slots[i].name);
		}
	}
}

XMLNode&
LuaInstance::get_action_state ()
{
	XMLNode* node = new XMLNode ("ActionScript");
	node->set_property ("lua", "Lua 5.3");
	node->add_content (LuaSaveText::to_node_text (save_actions ()));
	_lua->collect_garbage ();
	return *node;
}

// Each child is one hook's own state, in the form set_state hands back to the LuaCallback
// constructor.
XMLNode&
LuaInstance::get_hook_state ()
{
	XMLNode* node = new XMLNode ("ActionHooks");
	for (auto const& c : _callbacks) {
		node->add_child_nocopy (c.second->get_state ());
	}
	return *node;
}

std::string
LuaInstance::save_actions () const
{
	LuaSaveText::Value scripts = LuaSaveText::Value::table ();
	for (int i = 0; i < max_actions; ++i) {
		Slot const& s = _slots[i];
		if (s.name.empty ()) {
			continue;
		}
		LuaSaveText::Value e = LuaSaveText::Value::table ();
		e.t["n"] = LuaSaveText::Value::string (s.name);
		e.t["s"] = LuaSaveText::Value::string (s.script);
		LuaSaveText::Value a = LuaSaveText::Value::table ();
		for (auto const& kv : s.args) {
			a.t[kv.first] = LuaSaveText::Value::string (kv.second);
		}
		e.t["a"] = a;
		/* whether it paints an icon: compiled again from the text */
		e.t["c"] = LuaSaveText::Value::boolean (s.icon == LUA_NOREF);
		// The keys count from 1 and empty slots are left out, so gaps survive: slots 0 and 2
		// filled give the keys "1" and "3", and restore_actions puts both back where they were.
		scripts.t[std::to_string (i + 1)] = e;
	}
	return LuaSaveText::write ("scripts", scripts);
}

// Empties the slots first, so unreadable text leaves none filled. After that each entry stands
// alone: a bad one is warned of and skipped, and the rest are installed. The caller tells the
// listeners.
void
LuaInstance::restore_actions (std::string const& text)
{
	for (int i = 0; i < max_actions; ++i) {
		clear_slot (i);
	}
	LuaSaveText::Value scripts;
	std::string why;
	if (!LuaSaveText::read (text, "scripts", scripts, why) || scripts.kind != LuaSaveText::Value::Table) {
		ZELT::warning << "LuaException: " << (why.empty () ? std::string ("the saved action scripts are no table") : why) << ZELT::endmsg;
		return;
	}
	for (auto const& kv : scripts.t) {
		char* end = nullptr;
		const long n = strtol (kv.first.c_str (), &end, 10);
		// The whole key must be a number from 1 to max_actions. "3" passes and means slot 2; "3x"
		// stops at the x, and "0" and an empty key give 0, so these are refused.
		if (!end || *end || n < 1 || n > max_actions || kv.second.kind != LuaSaveText::Value::Table) {
			ZELT::warning << "LuaException: id must be numeric" << ZELT::endmsg;
			continue;
		}
		LuaSaveText::Value const* name = kv.second.field ("n");
		LuaSaveText::Value const* script = kv.second.field ("s");
		LuaSaveText::Value const* args = kv.second.field ("a");
		if (!name || name->kind != LuaSaveText::Value::String) {
			ZELT::warning << "LuaException: Name must be string" << ZELT::endmsg;
			continue;
		}
		if (!script || script->kind != LuaSaveText::Value::String) {
			ZELT::warning << "LuaException: Script must be string" << ZELT::endmsg;
			continue;
		}
		// Missing arguments are allowed and count as none; only a value of another kind rejects
		// the entry.
		if (args && args->kind != LuaSaveText::Value::Table) {
			ZELT::warning << "LuaException: Given argument is invalid" << ZELT::endmsg;
			continue;
		}
		std::map<std::string, std::string> a;
		if (args) {
			for (auto const& av : args->t) {
				// Arguments are kept as strings; a value of another kind is left out and the
				// script loads without it.
				if (av.second.kind == LuaSaveText::Value::String) {
					a[av.first] = av.second.s;
				}
			}
		}
		// The saved copy is the fallback. The origin file's text takes its place only if
		// read_origin_script returned some and it still declares a factory; the saved arguments
		// are kept either way.
		std::string code = script->s;
		auto origin = a.find ("x-script-origin");
		if (origin != a.end ()) {
			const std::string fresh = read_origin_script (origin->second);
			LuaScriptInfoPtr fi = fresh.empty () ? LuaScriptInfoPtr () : LuaScripting::script_info (fresh);
			if (fi && fi->factory) {
				code = fresh;
			}
		}
		try {
			// A script that fails here leaves its slot empty, since the slots were cleared above.
			install ((int) n - 1, name->s, code, a);
		} catch (luabinder::LuaException const& e) {
			ZELT::warning << "LuaException: " << e.what () << ZELT::endmsg;
		} catch (...) {
		}
	}
	_lua->collect_garbage ();
}

/* ---- action slots */

void
LuaInstance::clear_slot (int slot)
{
	// Requires a slot in range. It neither tells the listeners nor saves, so that loading and
	// shutdown can use it; callers that change a slot for the user do both afterwards.
	Slot& s = _slots[slot];
	LuaScriptEnv::Instance inst;
	inst.fn = s.action;
	inst.icon = s.icon;
	if (_lua) {
		LuaScriptEnv::release (*_lua, inst);
	}
	// Marked as no reference once released, so that clearing the slot a second time does not
	// release a number the registry may have given to something else.
	s.action = s.icon = LUA_NOREF;
	s.name.clear ();
	s.script.clear ();
	s.args.clear ();
}

void
LuaInstance::install (int slot, std::string const& name, std::string const& script, std::map<std::string, std::string> const& args)
{
	if (name.empty ()) {
		throw luabinder::LuaException ("Name must be string");
	}
	// Compiled before the slot is cleared: if this throws, the former action is still there and
	// still works.
	LuaScriptEnv::Instance inst = LuaScriptEnv::instantiate (*_lua, name, script, args, true);
	clear_slot (slot);
	Slot& s = _slots[slot];
	s.name = name;
	s.script = script;
	s.args = args;
	s.action = inst.fn;
	s.icon = inst.icon;
}

bool
LuaInstance::set_lua_action (int slot, std::string const& name, std::string const& script, LuaScriptParamList const& params)
{
	// A running slot cannot be replaced, because install would release the function that is being
	// executed.
	if (slot < 0 || slot >= max_actions || _slots[slot].running) {
		return false;
	}
	try {
		install (slot, name, script, LuaScriptParams::params_to_map (params));
	} catch (luabinder::LuaException const& e) {
		ZELT::warning << "LuaException: " << e.what () << ZELT::endmsg;
		return false;
	} catch (...) {
		return false;
	}
	ActionSlotChanged (slot, name);
	set_dirty ();
	return true;
}

bool
LuaInstance::add_lua_action (int slot, std::string const& path)
{
	// The index information decides first, so a file of another type or without a factory is
	// refused before its text is read.
	LuaScriptInfoPtr info = LuaScripting::file_info (path);
	if (!info || info->type != LuaScriptInfo::EditorAction) {
		ZELT::warning << ZELT::string_compose (_("'%1' is no editor action script"), path) << ZELT::endmsg;
		return false;
	}
	if (!info->factory) {
		ZELT::warning << ZELT::string_compose (_("The action script '%1' has no factory function"), info->name) << ZELT::endmsg;
		return false;
	}
	std::string code;
	if (!ZELT::read_file (path, code, script_max_size)) {
		return false;
	}
	LuaScriptParamList params = LuaScriptParams::script_params (code, "action_params");
	// The path travels with the arguments under this name and is saved with them; restore_actions
	// uses it to look for a newer text of the script.
	params.push_back (LuaScriptParamPtr (new LuaScriptParam ("x-script-origin", "", path, false, true)));
	return set_lua_action (slot, info->name, code, params);
}

bool
LuaInstance::remove_lua_action (int slot)
{
	if (slot < 0 || slot >= max_actions || _slots[slot].running) {
		return false;
	}
	clear_slot (slot);
	ActionSlotChanged (slot, std::string ());
	set_dirty ();
	return true;
}

// Runs the slot's function and reports whether it ended without an error. A failing action is
// taken out of its slot, so it fails once and not at each press.
bool
LuaInstance::call_lua_action (int slot)
{
	if (slot < 0 || slot >= max_actions || _slots[slot].name.empty () || _slots[slot].running) {
		return false;
	}
	Slot& s = _slots[slot];
	if (s.action == LUA_NOREF) {
		return false;
	}
	bool ok = true;
	// Set for the length of the run. A script may open a dialog, whose main loop lets the user
	// press buttons again; meanwhile this slot can be neither run, replaced nor removed.
	s.running = true;
	bind_editor ();
	lua_State* L = _lua->state ();
	// The height is restored after the call, so an error halfway cannot leave values behind in an
	// interpreter that serves many runs.
	const int top = lua_gettop (L);
	try {
		lua_rawgeti (L, LUA_REGISTRYINDEX, s.action);
		_lua->call (0, 0);
	} catch (std::exception const& e) {
		// Slots count from 0 but are shown from 1: slot 0 is reported as action "1", matching the
		// name script-1 in register_actions.
		_lua->print (ZELT::string_compose ("action \"%1\": \t%2", slot + 1, e.what ()));
		ok = false;
	}
	lua_settop (L, top);
	s.running = false;
	if (!ok) {
		/* the slot is given up, and everyone (the buttons, the file) is told */
		clear_slot (slot);
		ActionSlotChanged (slot, std::string ());
		set_dirty ();
	}
	_lua->collect_garbage ();
	return ok;
}

// The form used by the menu and key actions, where nobody waits for the result; a failure has
// already been printed and the slot emptied.
void
LuaInstance::call_action (int slot)
{
	call_lua_action (slot);
	lua_gc (_lua->state (), LUA_GCSTEP, 0);
}

bool
LuaInstance::lua_action_name (int slot, std::string& name) const
{
	if (slot < 0 || slot >= max_actions || _slots[slot].name.empty ()) {
		return false;
	}
	name = _slots[slot].name;
	return true;
}

// The names come without gaps, so a position in the list is not a slot number: with slots 0 and 2
// filled the second name belongs to slot 2.
std::vector<std::string>
LuaInstance::lua_action_names () const
{
	std::vector<std::string> n;
	for (int i = 0; i < max_actions; ++i) {
		if (!_slots[i].name.empty ()) {
			n.push_back (_slots[i].name);
		}
	}
	return n;
}

bool
LuaInstance::lua_action (int slot, std::string& name, std::string& script, LuaScriptParamList& params)
{
	if (slot < 0 || slot >= max_actions || _slots[slot].name.empty ()) {
		return false;
	}
	name = _slots[slot].name;
	script = _slots[slot].script;
	params.clear ();
	// Name and script are already filled in at this point, so they can hold values even when false
	// is returned.
	if (!LuaScripting::script_info (script)) {
		return false;
	}
	params = LuaScriptParams::script_params (script, "action_params");
	// The list starts with the defaults the script declares; the values saved in the slot are then
	// laid over them.
	LuaScriptParams::map_to_params (params, _slots[slot].args);
	return true;
}

bool
LuaInstance::lua_action_has_icon (int slot) const
{
	return slot >= 0 && slot < max_actions && !_slots[slot].name.empty () && _slots[slot].icon != LUA_NOREF;
}

void
LuaInstance::render_action_icon (cairo_t* cr, int w, int h, uint32_t c, void* data)
{
	/* a button drawn while the program goes down finds no host */
	if (_instance) {
		// data is no address: it carries the slot number itself, cast to a pointer for the drawing
		// callback.
		_instance->render_icon ((int) (intptr_t) data, cr, w, h, c);
	}
}

void
LuaInstance::render_icon (int slot, cairo_t* cr, int w, int h, uint32_t colour)
{
	if (!lua_action_has_icon (slot) || !cr) {
		return;
	}
	lua_State* L = _lua->state ();
	const int top = lua_gettop (L);
	/* the painter draws on the caller's context, which it never owns; the
	 * script's object of it is emptied afterwards, so that a painter that
	 * keeps it draws nowhere later on */
	Cairo::Context context (cr, false);
	luabinder::Holder* held = nullptr;
	// Paired with cairo_restore below, which is reached after an error too, so a colour, clip or
	// transformation the painter sets does not leak into the rest of the button.
	cairo_save (cr);
	try {
		luabinder::push (L, &context); /* kept on the stack until emptied */
		held = luabinder::detail::to_holder (L, -1);
		lua_rawgeti (L, LUA_REGISTRYINDEX, _slots[slot].icon);
		// The context is pushed a second time as the argument. The call consumes the function and
		// its four arguments, and the first copy stays below them, which keeps the object alive
		// until it is emptied.
		lua_pushvalue (L, -2);
		lua_pushinteger (L, w);
		lua_pushinteger (L, h);
		lua_pushinteger (L, colour);
		// An error ends this drawing only. Unlike call_lua_action, nothing is printed and the slot
		// is kept.
		_lua->call (4, 0);
	} catch (...) {
		/* a painter's errors are its own */
	}
	// Still null when the push itself failed. It has to be used before lua_settop drops the object
	// from the stack.
	if (held) {
		held->ptr = nullptr;
	}
	cairo_restore (cr);
	lua_settop (L, top);
	_lua->collect_garbage ();
}

void
LuaInstance::register_actions ()
{
	Glib::RefPtr<Gtk::ActionGroup> g = ActionManager::create_action_group (this, "LuaAction");
	for (int i = 0; i < max_actions; ++i) {
		// The slot number is captured by value and the host is asked for at the press, so the
		// action holds no pointer to a host that may have been destroyed and made anew.
		ActionManager::register_action (g, ZELT::string_compose ("script-%1", i + 1), ZELT::string_compose (_("Unset #%1"), i + 1),
		                                [i] () { LuaInstance::instance ()->call_action (i); });
	}
	auto update = [] (int slot, std::string const& name) {
		Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("LuaAction", ZELT::string_compose ("script-%1", slot + 1), false);
		if (!a) {
			return;
		}
		if (name.empty ()) {
			a->set_label (ZELT::string_compose (_("Unset #%1"), slot + 1));
			a->set_tooltip (_("No action bound\nRight-click to assign"));
			a->set_sensitive (false);
		} else {
			a->set_label (name);
			a->set_tooltip (ZELT::string_compose (_("%1\n\nClick to run\nRight-click to re-assign\nShift+right-click to unassign"), name));
			a->set_sensitive (true);
		}
	};
	// Slots filled before the actions existed get their labels here; later changes arrive through
	// ActionSlotChanged.
	for (int i = 0; i < max_actions; ++i) {
		update (i, _slots[i].name);
	}
	/* first in line, so that the buttons that read the actions see them set */
	ActionSlotChanged.slots ().push_front (sigc::slot<void, int, std::string> (update));
}

// Runs when load_state finds no state file. A successful install saves one through set_dirty, so
// the defaults are not put back after the user has removed them.
void
LuaInstance::pre_seed_scripts ()
{
	int slot = 0;
	for (char const* n : { "Mixer Screenshot", "List Plugins", "Import ADM BWF File and Setup Export" }) {
		pre_seed_script (n, slot);
	}
}

void
LuaInstance::pre_seed_script (std::string const& name, int& slot)
{
	LuaScriptInfoPtr info = LuaScripting::instance ().by_name (name, LuaScriptInfo::EditorAction);
	if (!info) {
		return;
	}
	std::string code;
	if (!ZELT::read_file (info->path, code, script_max_size)) {
		return;
	}
	LuaScriptParamList params = LuaScriptParams::script_params (code, "action_params");
	params.push_back (LuaScriptParamPtr (new LuaScriptParam ("x-script-origin", "", info->path, false, true)));
	// The number advances only for a script that was found and read: if the first name is missing,
	// the second one takes slot 0.
	const int s = slot++;
	set_lua_action (s, name, code, params);
}

bool
LuaInstance::interactive_add (Gtk::Window& parent, ScriptType type, int slot)
{
	std::string title;
	std::string param_function = "action_params";
	std::vector<std::string> reserved;
	// Chooses the script's parameter function and the names already taken. The slot number matters
	// for editor actions alone, and a session script needs a session.
	switch (type) {
		case LuaScriptInfo::Session:
			if (!_session) {
				return false;
			}
			title = _("Add Lua Session Script");
			param_function = "sess_params";
			reserved = _session->registered_lua_functions ();
			break;
		case LuaScriptInfo::EditorHook:
			title = _("Add Lua Callback Hook");
			reserved = lua_slot_names ();
			break;
		case LuaScriptInfo::EditorAction:
			if (slot < 0 || slot >= max_actions) {
				return false;
			}
			title = _("Add Shortcut or Lua Script");
			reserved = lua_action_names ();
			break;
		default:
			return false;
	}

	LuaScriptInfoPtr spi;
	{
		// In a block of its own, so the selector is gone before the parameter dialog opens.
		ScriptSelector ss (parent, title, type);
		if (ss.run () != Gtk::RESPONSE_ACCEPT) {
			return false;
		}
		spi = ss.script ();
		ss.hide ();
	}
	if (!spi) {
		return false;
	}
	std::string script;
	try {
		script = Glib::file_get_contents (spi->path);
	} catch (Glib::FileError const& e) {
		message (&parent, ZELT::string_compose (_("Cannot read script '%1': %2"), spi->path, e.what ()));
		return false;
	}

	LuaScriptParamList params = LuaScriptParams::script_params (script, param_function);
	for (auto const& p : params) {
		// A script can call off its own installation by declaring a preset parameter of this name;
		// the user gets no message.
		if (p->preseeded && p->name == "x-script-abort") {
			return false;
		}
	}

	ScriptParameterDialog spd (_("Set Script Parameters"), spi, reserved, params);
	// The parameter dialog is shown only when something has to be filled in; otherwise its name
	// and the script's defaults are used directly.
	if (spd.need_interaction ()) {
		if (spd.run () != Gtk::RESPONSE_ACCEPT) {
			return false;
		}
	}
	const std::string name = spd.name ();
	// Added after the dialog, so the user is not asked about it.
	params.push_back (LuaScriptParamPtr (new LuaScriptParam ("x-script-origin", "", spi->path, false, true)));

	switch (type) {
		case LuaScriptInfo::EditorAction:
			return set_lua_action (slot, name, script, params);
		case LuaScriptInfo::EditorHook:
			return register_lua_slot (name, script, params);
		default:
			break;
	}
	// Only session scripts get this far, and the switch at the top has made sure there is a
	// session for them.
	try {
		_session->register_lua_function (name, script, params);
		/* the user's own choice: it runs again when the session is opened */
		ScriptApproval::approve (name, _("your own choice"), script, false);
		return true;
	} catch (luabinder::LuaException const& e) {
		message (&parent, ZELT::string_compose (_("Session script '%1' instantiation failed: %2"), name, e.what ()));
	} catch (std::exception const& e) {
		message (&parent, ZELT::string_compose (_("Loading Session script '%1' failed: %2"), name, e.what ()));
	} catch (...) {
		message (&parent, ZELT::string_compose (_("Loading Session script '%1' failed: %2"), name, _("Unknown Exception")));
	}
	return false;
}

/* ---- hooks */

void
LuaInstance::add_callback (std::shared_ptr<LuaCallback> cb)
{
	const ZELT::ID id = cb->id ();
	if (_callbacks.count (id)) {
		return; /* read again from the file: the hook is there already */
	}
	_callbacks[id] = cb;
	// The handler captures the id and not the callback, which would otherwise keep itself alive
	// through its own signal. The request is delivered through the GUI loop.
	cb->DropRequested.connect (_slotcon, nullptr, [this, id] () { unregister_lua_slot (id); }, gui_loop ());
	HookChanged (id, cb->name (), cb->signals ());
}

bool
LuaInstance::register_lua_slot (std::string const& name, std::string const& script, LuaScriptParamList const& params)
{
	HookSignalSet signals;
	{
		// A throwaway interpreter, sandboxed whatever the option says, because the script is run
		// here only to learn which signals it wants. The hook itself is made later from the same
		// text.
		LuaState lua (true, true);
		lua.set_print ([] (std::string const& s) { ZELT::info << "LuaInstance: " << s << ZELT::endmsg; });
		lua.set_work_limit (action_work_limit);
		lua_State* L = lua.state ();
		try {
			register_hooks (L);
			// Scripts call velmor with their description when loaded; this empty function lets
			// that call pass.
			lua.do_command ("function velmor () end");
			// Mode "t" accepts source text only and refuses precompiled chunks.
			if (luaL_loadbufferx (L, script.data (), script.size (), "=hook", "t") != LUA_OK) {
				// Copied before the pop, after which Lua may free the message.
				const std::string e = lua_tostring (L, -1) ? lua_tostring (L, -1) : "cannot load the script";
				lua_pop (L, 1);
				throw luabinder::LuaException (e);
			}
			lua.call (0, 0);
			lua_getglobal (L, "signals");
			// Without a signals function, or when it returns something other than a set, the set
			// stays empty and the script is turned down below.
			if (lua_isfunction (L, -1)) {
				lua.call (0, 1);
				if (HookSignalSet* s = static_cast<HookSignalSet*> (luabinder::detail::object_as (L, -1, &luabinder::class_info<HookSignalSet> (), true))) {
					// Copied by value, since the Lua object goes with the interpreter at the end
					// of this block.
					signals = *s;
				}
			}
			lua_settop (L, 0);
		} catch (luabinder::LuaException const& e) {
			ZELT::warning << "LuaException: " << e.what () << ZELT::endmsg;
		} catch (...) {
		}
	}
	if (signals.none ()) {
		std::cerr << "Script registered no hooks." << std::endl;
		return false;
	}
	try {
		add_callback (std::shared_ptr<LuaCallback> (new LuaCallback (_session, name, script, signals, params)));
	} catch (...) {
		return false;
	}
	set_dirty ();
	return true;
}

bool
LuaInstance::unregister_lua_slot (ZELT::ID const& id)
{
	auto i = _callbacks.find (id);
	if (i == _callbacks.end ()) {
		return false;
	}
	// An empty name with an empty set tells the listeners the hook is going. They are told before
	// the erase, so they can still look it up by its id.
	HookChanged (id, std::string (), HookSignalSet ());
	/* a hook may ask to go while its own function runs: it goes when that is done */
	std::shared_ptr<LuaCallback> keep = i->second;
	_callbacks.erase (i);
	// The idle handler holds the last reference. It runs from the main loop, after the hook's
	// function has returned, and the callback is destroyed with it.
	Glib::signal_idle ().connect_once ([keep] () {});
	set_dirty ();
	return true;
}

std::vector<ZELT::ID>
LuaInstance::lua_slots () const
{
	std::vector<ZELT::ID> ids;
	for (auto const& c : _callbacks) {
		ids.push_back (c.first);
	}
	return ids;
}

bool
LuaInstance::lua_slot_name (ZELT::ID const& id, std::string& name) const
{
	auto i = _callbacks.find (id);
	if (i == _callbacks.end ()) {
		return false;
	}
	name = i->second->name ();
	return true;
}

// Walks the same map as lua_slots, so names and ids match position by position as long as no hook
// is added or removed between the calls.
std::vector<std::string>
LuaInstance::lua_slot_names () const
{
	std::vector<std::string> n;
	for (auto const& c : _callbacks) {
		n.push_back (c.second->name ());
	}
	return n;
}

bool
LuaInstance::lua_slot (ZELT::ID const& id, std::string& name, std::string& script, HookSignalSet& signals, LuaScriptParamList& params)
{
	auto i = _callbacks.find (id);
	if (i == _callbacks.end ()) {
		return false;
	}
	return i->second->lua_slot (name, script, signals, params);
}

// Runs a script of the index by name in an interpreter made for this one call: no slot is taken,
// and the globals the script sets are gone afterwards.
bool
LuaInstance::call_named_action (std::string const& name, std::string const& argument)
{
	LuaScriptInfoPtr info = LuaScripting::instance ().by_name (name, LuaScriptInfo::EditorAction);
	if (info && !info->factory) {
		/* a script that makes no action has nothing to run: no message */
		return false;
	}
	const std::string path = info ? info->path : std::string ();
	std::string code;
	// An unknown name leaves the path empty and ends here with the same message as a file that
	// cannot be read.
	if (path.empty () || !ZELT::read_file (path, code, script_max_size)) {
		ZELT::error << ZELT::string_compose (_("There is no action script '%1'"), name) << ZELT::endmsg;
		return false;
	}
	const bool sandbox = UIConfiguration::instance ().get_sandbox_all_lua_scripts ();
	LuaState lua (true, sandbox);
	lua.set_print ([] (std::string const& line) { ZELT::info << "LuaInstance: " << line << ZELT::endmsg; });
	lua.set_work_limit (action_work_limit);
	lua_State* L = lua.state ();
	try {
		register_classes (L, sandbox);
		VELMOR::LuaBindings::set_session (L, _session);
		set_editor_global (L, PublicEditor::instance ());
		lua.do_command ("function velmor () end");
		// With the "=" in front Lua shows the name as it is in its error messages.
		if (luaL_loadbufferx (L, code.data (), code.size (), ("=" + name).c_str (), "t") != LUA_OK) {
			const std::string e = lua_tostring (L, -1) ? lua_tostring (L, -1) : "cannot load the script";
			lua_pop (L, 1);
			throw luabinder::LuaException (e);
		}
		// Running the text only defines its functions; the action is made by the factory call that
		// follows.
		lua.call (0, 0);
		lua_getglobal (L, "factory");
		if (!lua_isfunction (L, -1)) {
			lua_pop (L, 1);
			throw luabinder::LuaException ("the script has no factory function");
		}
		/* the factory is given a table, the argument at index 1 */
		lua_newtable (L);
		// Pushed with its length, so an argument that holds zero bytes arrives whole. The factory
		// finds it as the first element of its table.
		lua_pushlstring (L, argument.data (), argument.size ());
		lua_rawseti (L, -2, 1);
		lua.call (1, 1);
		// The factory's result is the action and is run at once. If it returns no function there
		// is nothing more to run, and the call still counts as done.
		if (lua_isfunction (L, -1)) {
			lua.call (0, 0);
		} else {
			lua_pop (L, 1);
		}
	} catch (luabinder::LuaException const& e) {
		ZELT::error << ZELT::string_compose (_("Action script '%1' failed: %2"), name, e.what ()) << ZELT::endmsg;
		return false;
	} catch (std::exception const& e) {
		ZELT::error << ZELT::string_compose (_("Action script '%1' failed: %2"), name, e.what ()) << ZELT::endmsg;
		return false;
	}
	return true;
}
