/*
 * Provides the window in which Lua scripts are written, run and saved. The editor widget shows one
 * ScriptBuffer at a time, _current_buffer; its text is copied back into the buffer only on a
 * switch, while running and saving read the widget directly. Buffer flags drive the label and
 * buttons through update_gui_state(). Scripts run in the window's own interpreter, _lua, whose
 * print output goes to the lower pane. Saving or deleting a file refreshes the script index, and
 * its scripts_changed signal leads back to refresh_scriptlist(), which rebuilds the buffer list
 * and the menu.
 */
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>

#include <glib/gstdio.h>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/messagedialog.h>

#include "zelt/compose.h"
#include "zelt/file_utils.h"
#include "zelt/md5.h"

#include "velmor/scripting/lua_bindings.h"
#include "velmor/scripting/lua_script_params.h"
#include "velmor/scripting/lua_scripting.h"
#include "velmor/session/session.h"
#include "velmor/util/filesystem_paths.h"

#include "zedor2ezu/gtk_ui.h"
#include "zedor2ezu/window_title.h"

#include "luabinder/lua_state.h"
#include "luabinder/luabinder.h"

#include "app/ui/velmor_ui.h"
#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "editing/editor/public_editor.h"

#include "scripting/lua_window.h"
#include "scripting/luainstance.h"

using namespace VELMOR;
using VelmorWidgets::VelmorButton;

namespace {

// Each line is a Lua comment, so running the untouched text does nothing. The header and factory
// lines have to be uncommented and filled in before the script can be saved.
const char* const default_script =
	"---- this header is (only) required to save the script\n"
	"-- velmor { [\"type\"] = \"Snippet\", name = \"\" }\n"
	"-- function factory () return function () -- -- end end\n";

void
show_error (std::string const& text)
{
	Gtk::MessageDialog m (text, false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false);
	m.run ();
}

} // namespace

LuaWindow* LuaWindow::_instance = nullptr;

// Made on first use. The destructor clears the pointer, so a call after the window was destroyed
// makes a new one.
LuaWindow*
LuaWindow::instance ()
{
	if (!_instance) {
		_instance = new LuaWindow;
	}
	return _instance;
}

/* ---- buffers */

LuaWindow::ScriptBuffer::ScriptBuffer (std::string const& n)
	: script (default_script)
	, name (n)
	, flags (Loaded | Scratch)
	, type (LuaScriptInfo::Invalid)
{
}

// Describes a script file without reading it: Loaded is not set, and the text is fetched by load()
// when the buffer is first selected.
LuaWindow::ScriptBuffer::ScriptBuffer (LuaScriptInfoPtr const& p)
	: name (p->name)
	, path (p->path)
	, flags (HasFile)
	, type (p->type)
{
	const std::string config = user_config_directory (-1);
	// A file is read-only here when it cannot be written or when its path does not begin with the
	// user's configuration folder, so scripts installed elsewhere are not overwritten even if the
	// permissions allow it. With no such folder known, only the permissions count.
	if (!ZELT::exists_and_writable (path) || (!config.empty () && path.compare (0, config.size (), config) != 0)) {
		flags |= ReadOnly;
	}
}

// A failed read leaves the text and flags as they were. script_selection_changed() relies on that:
// it tests Loaded afterwards and not the return value.
bool
LuaWindow::ScriptBuffer::load ()
{
	if (!(flags & HasFile)) {
		return false;
	}
	try {
		script = Glib::file_get_contents (path);
	} catch (Glib::FileError const&) {
		return false;
	}
	flags &= ~Dirty;
	flags |= Loaded;
	return true;
}

/* ---- the window */

LuaWindow::LuaWindow ()
	: VelmorWindow ("Lua")
	, _pane ()
	, _btn_run (_("Run"))
	, _btn_clear (_("Clear Output"))
	, _btn_open (_("Import"))
	, _btn_save (_("Save"))
	, _btn_delete (_("Delete"))
	, _btn_revert (_("Revert"))
{
	set_name ("Lua");
	reinit_lua ();
	update_title ();
	set_wmclass ("velmor_lua", "Praxel");

	_script_select.disable_scrolling ();
	set_border_width (0);
	_outtext.set_editable (false);
	_outtext.set_wrap_mode (Gtk::WRAP_WORD);
	_outtext.set_cursor_visible (false);

	/* a move or resize of this window is kept with the GUI state, as the
	 * program's other windows are; ahead of the window's own handling,
	 * which ends the signal (the handler lets it go on) */
	if (VELMOR_UI::theVelmorUI) {
		signal_configure_event ().connect (sigc::mem_fun (*VELMOR_UI::theVelmorUI, &VELMOR_UI::configure_handler), false);
	}

	_btn_run.signal_clicked.connect (sigc::mem_fun (*this, &LuaWindow::run_script));
	_btn_clear.signal_clicked.connect (sigc::mem_fun (*this, &LuaWindow::clear_output));
	_btn_open.signal_clicked.connect (sigc::mem_fun (*this, &LuaWindow::import_script));
	_btn_save.signal_clicked.connect (sigc::mem_fun (*this, &LuaWindow::save_script));
	_btn_delete.signal_clicked.connect (sigc::mem_fun (*this, &LuaWindow::delete_script));
	_btn_revert.signal_clicked.connect (sigc::mem_fun (*this, &LuaWindow::revert_script));
	_btn_open.set_sensitive (false);
	_btn_save.set_sensitive (false);
	_btn_delete.set_sensitive (false);
	_btn_revert.set_sensitive (false);

	_entry_scroller.set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
	_entry_scroller.add (_entry);
	_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_ALWAYS);
	_scroller.add (_outtext);
	_entry.set_name ("VelmorLuaEntry");
	_outtext.set_name ("VelmorLuaEntry");

	_button_box.set_homogeneous (false);
	_button_box.set_spacing (0);
	for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*> { &_btn_run, &_btn_clear, &_btn_open, &_btn_save, &_btn_delete, &_btn_revert, &_script_select }) {
		_button_box.pack_start (*w, false, false, 2);
	}
	_vbox.pack_start (_entry_scroller, true, true, 0);
	_vbox.pack_start (_button_box, false, false, 2);
	_pane.add (_vbox);
	_pane.add (_scroller);
	_pane.set_divider (0, 0.75f);
	add (_pane);
	show_all_children ();
	set_size_request (640, 480);

	_script_select.set_tooltip_text (_("Select Editor Buffer"));

	// The first buffer is put into the editor before script_changed() is connected, so that
	// filling it does not count as an edit.
	setup_buffers ();
	LuaScripting::instance ().scripts_changed.connect (*this, ZELT::invalidator (*this), [this] () { refresh_scriptlist (); }, gui_loop ());
	_script_changed_connection = _entry.get_buffer ()->signal_changed ().connect (sigc::mem_fun (*this, &LuaWindow::script_changed));
}

LuaWindow::~LuaWindow ()
{
	if (_instance == this) {
		_instance = nullptr;
	}
	// The interpreter is closed while the widgets still exist, since its print function writes to
	// the output view and a finalizer may still print.
	_lua.reset ();
}

// Replaces the interpreter, and with it all globals left by earlier runs. A lua_State pointer
// taken before is dead afterwards. The new state knows no session until the caller sets one.
void
LuaWindow::reinit_lua ()
{
	LuaInstance::ensure_gui_thread ("LuaWindow::reinit_lua");
	// The preference is read only when an interpreter is made, so a change does not reach the one
	// in use.
	const bool sandbox = UIConfiguration::instance ().get_sandbox_all_lua_scripts ();
	_lua.reset (new LuaState (true, sandbox));
	_lua->set_print ([this] (std::string const& s) { append_text (s); });
	lua_State* L = _lua->state ();
	LuaInstance::register_classes (L, sandbox);
	LuaInstance::set_editor_global (L, PublicEditor::instance ());
}

// A null session is ignored; the end of a session is handled by session_going_away().
void
LuaWindow::set_session (Session* s)
{
	if (!s) {
		return;
	}
	VelmorWindow::set_session (s);
	update_title ();
	_session->DirtyChanged.connect (_session_connections, ZELT::invalidator (*this), [this] () { update_title (); }, gui_loop ());
	LuaBindings::set_session (_lua->state (), _session);
}

void
LuaWindow::session_going_away ()
{
	LuaInstance::ensure_gui_thread ("LuaWindow::session_going_away");
	// The old interpreter is closed first, because its Lua values may still refer to objects of
	// the session. Only then are the pointers to the session cleared.
	reinit_lua ();
	VELMOR::SessionHandlePtr::set_session (nullptr);
	_session = nullptr;
	update_title ();
	LuaBindings::set_session (_lua->state (), nullptr);
}

void
LuaWindow::update_title ()
{
	Zedor2ezu::WindowTitle title;
	if (_session) {
		std::string n = _session->snap_name ();
		if (_session->dirty ()) {
			// A session "Take1" with unsaved changes shows as "*Take1".
			n = "*" + n;
		}
		title += n;
	}
	title += S_("Window|Lua");
	title += PROGRAM_NAME;
	set_title (title.get_string ());
}

// Also serves as the interpreter's print function. Flushing lets pending GUI events run inside
// this call, so a button handler or a buffer switch can happen in the middle of a script; _running
// keeps a second run out meanwhile.
void
LuaWindow::append_text (std::string const& s)
{
	Glib::RefPtr<Gtk::TextBuffer> tb = _outtext.get_buffer ();
	tb->insert (tb->end (), s + "\n");
	scroll_to_bottom ();
	/* output shows while a script still runs */
	if (Zedor2ezu::UI* ui = Zedor2ezu::UI::instance ()) {
		ui->flush_pending (0.05f);
	}
}

void
LuaWindow::scroll_to_bottom ()
{
	Gtk::Adjustment* a = _scroller.get_vadjustment ();
	// The value that shows the last page: 900 high with a page of 300 gives 600. Content shorter
	// than the page would give a negative value, hence the clamp to 0.
	const double v = a->get_upper () - a->get_page_size ();
	a->set_value (v > 0 ? v : 0);
}

void
LuaWindow::clear_output ()
{
	_outtext.get_buffer ()->set_text ("");
}

// Runs the editor's text, saved or not, in one of two ways. A text without a factory is executed
// as it stands; one with a factory is executed to define it, then the factory is called and the
// function it returns is run. The interpreter is kept between runs, so globals set by one script
// are seen by the next.
void
LuaWindow::run_script ()
{
	/* one run at a time: the output lets the GUI go on meanwhile */
	if (_running) {
		return;
	}
	_running = true;
	_btn_run.set_sensitive (false);
	const std::string script = _entry.get_buffer ()->get_text (true);
	lua_State* L = _lua->state ();
	const int top = lua_gettop (L);
	try {
		const std::string bytecode = LuaScripting::get_factory_bytecode (script, "factory", "f");
		// Both results stand for a script without a usable factory; save_script() makes the same
		// test.
		if (bytecode.empty () || bytecode == "f = \"\"") {
			// Defines velmor as a function that does nothing, so the script's header can be
			// executed.
			_lua->do_command ("function velmor () end");
			if (_lua->do_command (script) == 0) {
				append_text ("> OK");
			}
		} else {
			_lua->do_command ("function velmor () end");
			LuaScriptParamList params = LuaScriptParams::script_params (script, "action_params");
			if (_lua->do_command (script) == 0) {
				lua_getglobal (L, "factory");
				if (lua_isfunction (L, -1)) {
					// Pushes the parameters above the factory. The first call consumes both and
					// leaves the action function, which the second call consumes in turn.
					LuaScriptParams::params_to_ref (L, params);
					_lua->call (1, 1);
					_lua->call (0, 0);
				} else {
					lua_pop (L, 1);
				}
				// After a normal return the global is cleared, so a later script does not find
				// this factory.
				_lua->do_command ("factory = nil;");
			}
		}
	} catch (luabinder::LuaException const& e) {
		append_text (ZELT::string_compose (_("LuaException: %1"), e.what ()));
	} catch (Glib::Exception const& e) {
		append_text (ZELT::string_compose (_("Glib Exception: %1"), e.what ()));
	} catch (std::exception const& e) {
		append_text (ZELT::string_compose (_("C++ Exception: %1"), e.what ()));
	} catch (...) {
		append_text (ZELT::string_compose (_("C++ Exception: %1"), "..."));
	}
	// Reached after a caught exception as well: whatever the failed call left on the stack is
	// dropped, and Run becomes usable again.
	lua_settop (L, top);
	_lua->collect_garbage ();
	_running = false;
	_btn_run.set_sensitive (true);
}

void
LuaWindow::import_script ()
{
	/* offered, but no import is done */
}

// Creates the first scratch buffer, "#1", and does nothing once there are buffers.
void
LuaWindow::setup_buffers ()
{
	if (!_script_buffers.empty ()) {
		return;
	}
	ScriptBufferPtr b (new ScriptBuffer ("#1"));
	_script_buffers.push_back (b);
	_current_buffer = b;
	// Text put in by the program is not an edit; unblocked, script_changed() would mark the buffer
	// dirty.
	_script_changed_connection.block ();
	_entry.get_buffer ()->set_text (b->script);
	_script_changed_connection.unblock ();
	refresh_scriptlist ();
	update_gui_state ();
}

// Keeps the scratch buffers, which exist nowhere else, and takes the records of files anew from
// the script index. The new records are unloaded and read their file when selected.
void
LuaWindow::refresh_scriptlist ()
{
	for (auto i = _script_buffers.begin (); i != _script_buffers.end ();) {
		if (!((*i)->flags & ScriptBuffer::Scratch)) {
			i = _script_buffers.erase (i);
		} else {
			++i;
		}
	}
	/* the buffer being edited stays the one of its file: a second record of
	 * the same file would let one save undo the other's */
	auto buffer_of = [this] (LuaScriptInfoPtr const& s) {
		ScriptBufferPtr const& c = _current_buffer;
		if (c && !(c->flags & ScriptBuffer::Scratch) && (c->flags & ScriptBuffer::HasFile) && c->path == s->path) {
			return c;
		}
		return ScriptBufferPtr (new ScriptBuffer (s));
	};
	for (auto const& s : LuaScripting::instance ().scripts (LuaScriptInfo::EditorAction)) {
		_script_buffers.push_back (buffer_of (s));
	}
	for (auto const& s : LuaScripting::instance ().scripts (LuaScriptInfo::Snippet)) {
		_script_buffers.push_back (buffer_of (s));
	}
	rebuild_menu ();
}

int
LuaWindow::count_scratch_buffers () const
{
	int n = 0;
	for (auto const& b : _script_buffers) {
		if (b->flags & ScriptBuffer::Scratch) {
			++n;
		}
	}
	return n;
}

// The number is the count of scratch buffers plus one: with two listed, the new one is "#3". The
// name is just a label; buffers are compared by pointer.
void
LuaWindow::new_script ()
{
	char buf[32];
	snprintf (buf, sizeof (buf), "#%d", count_scratch_buffers () + 1);
	ScriptBufferPtr b (new ScriptBuffer (buf));
	_script_buffers.push_back (b);
	script_selection_changed (b, false);
	refresh_scriptlist ();
}

// Opens a copy of the given text in a new scratch buffer. It has no file, so saving it creates
// one, and Save stays off until the text is edited. The text must be set before the switch, which
// copies it into the editor.
void
LuaWindow::edit_script (std::string const& name, std::string const& script)
{
	ScriptBufferPtr b (new ScriptBuffer (name));
	b->script = script;
	_script_buffers.push_back (b);
	script_selection_changed (b, false);
	refresh_scriptlist ();
	if (VELMOR_UI::theVelmorUI) {
		VELMOR_UI::theVelmorUI->show_lua_window ();
	} else {
		present ();
	}
}

void
LuaWindow::script_changed ()
{
	// Only the first edit does any work; later ones find Dirty already set.
	if (_current_buffer && !(_current_buffer->flags & ScriptBuffer::Dirty)) {
		_current_buffer->flags |= ScriptBuffer::Dirty;
		update_gui_state ();
	}
}

// Switches the editor to another buffer. The outgoing text is stored, the new buffer is loaded if
// need be, and only on success does it become current; after a failed load the old buffer and its
// text stay. With force the current buffer itself can be shown again, as revert_script() needs.
void
LuaWindow::script_selection_changed (ScriptBufferPtr n, bool force)
{
	if (n == _current_buffer && !force) {
		return;
	}
	// revert_script() clears Loaded to get past this step; otherwise the edits it wants to discard
	// would be stored.
	if (_current_buffer && (_current_buffer->flags & ScriptBuffer::Loaded)) {
		_current_buffer->script = _entry.get_buffer ()->get_text (true);
	}
	if (!(n->flags & ScriptBuffer::Loaded)) {
		if ((n->flags & ScriptBuffer::HasFile)) {
			n->load ();
		} else {
			append_text ("! Failed to load buffer.");
		}
	}
	if (n->flags & ScriptBuffer::Loaded) {
		_current_buffer = n;
		_script_changed_connection.block ();
		_entry.get_buffer ()->set_text (n->script);
		_script_changed_connection.unblock ();
	} else {
		append_text ("! Failed to switch buffer.");
	}
	update_gui_state ();
}

// Derives the label and buttons from the current buffer's flags, so it has to be called after each
// change to them. A buffer that is neither scratch, snippet nor action leaves them as they were.
void
LuaWindow::update_gui_state ()
{
	ScriptBufferPtr const& sb = _current_buffer;
	if (!sb) {
		return;
	}
	std::string label;
	if (sb->flags & ScriptBuffer::Scratch) {
		label = ZELT::string_compose (_("Scratch Buffer %1"), sb->name);
	} else if (sb->type == LuaScriptInfo::Snippet) {
		label = ZELT::string_compose (_("Snippet: %1"), sb->name);
	} else if (sb->type == LuaScriptInfo::EditorAction) {
		label = ZELT::string_compose (_("Action: '%1'"), sb->name);
	} else {
		std::cerr << "Invalid Script type" << std::endl;
		return;
	}
	if (sb->flags & ScriptBuffer::Dirty) {
		label += " *";
	}
	_script_select.set_text (label);
	// save_script() writes a read-only buffer to a new file, and the button says so.
	_btn_save.set_text ((sb->flags & ScriptBuffer::ReadOnly) ? _("Save as") : _("Save"));
	_btn_save.set_sensitive (sb->flags & ScriptBuffer::Dirty);
	// A scratch buffer can be dropped at any time. Otherwise the masked flags must be HasFile
	// alone: HasFile with ReadOnly fails the comparison.
	_btn_delete.set_sensitive ((sb->flags & ScriptBuffer::Scratch) || ((sb->flags & (ScriptBuffer::ReadOnly | ScriptBuffer::HasFile)) == ScriptBuffer::HasFile));
	// Only a buffer with a file has something to go back to.
	_btn_revert.set_sensitive ((sb->flags & ScriptBuffer::Dirty) && (sb->flags & ScriptBuffer::HasFile));
}

void
LuaWindow::rebuild_menu ()
{
	_script_select.clear_items ();
	Gtk::Menu& scratch = _script_select.add_submenu ("Scratch");
	Gtk::Menu& snippets = _script_select.add_submenu ("Snippets");
	Gtk::Menu& actions = _script_select.add_submenu ("Actions");
	{
		Gtk::MenuItem* n = Gtk::manage (new Gtk::MenuItem (_("New")));
		n->signal_activate ().connect (sigc::mem_fun (*this, &LuaWindow::new_script));
		scratch.append (*n);
		scratch.append (*Gtk::manage (new Gtk::SeparatorMenuItem ()));
	}
	for (auto const& b : _script_buffers) {
		std::string label = b->name;
		if (b->flags & ScriptBuffer::ReadOnly) {
			label = "[R] " + label;
		}
		Gtk::MenuItem* item = Gtk::manage (new Gtk::MenuItem (label));
		// The handler keeps its own copy of the pointer, as b refers into a list that can change
		// before the item is chosen.
		ScriptBufferPtr keep = b;
		item->signal_activate ().connect ([this, keep] () { script_selection_changed (keep, false); });
		if (b->flags & ScriptBuffer::Scratch) {
			scratch.append (*item);
		} else if (b->type == LuaScriptInfo::Snippet) {
			snippets.append (*item);
		} else if (b->type == LuaScriptInfo::EditorAction) {
			actions.append (*item);
		}
	}
	scratch.show_all ();
	snippets.show_all ();
	actions.show_all ();
}

void
LuaWindow::revert_script ()
{
	_current_buffer->flags &= ~ScriptBuffer::Loaded;
	// Forced, because the buffer is already current and the switch would otherwise return at once.
	script_selection_changed (_current_buffer, true);
}

// Removes the current buffer, and its file if it has one. There is no question to the user, and
// update_gui_state() is what keeps Delete off for read-only files.
void
LuaWindow::delete_script ()
{
	bool removed = false;
	if (_current_buffer->flags & ScriptBuffer::HasFile) {
		if (::g_unlink (_current_buffer->path.c_str ()) == 0) {
			append_text ("> " + ZELT::string_compose (_("Deleted %1"), _current_buffer->path));
			removed = true;
		} else {
			append_text ("> " + ZELT::string_compose (_("Failed to delete %1"), _current_buffer->path));
		}
	}
	ScriptBufferPtr gone = _current_buffer;
	_script_buffers.remove (gone);
	if (_script_buffers.empty ()) {
		new_script ();
	} else {
		bool any = false;
		// Walks a copy, so a change to _script_buffers during a switch does not upset the loop. It
		// does not stop at the first match: with "#1" and "#3" left, "#3" ends up in the editor.
		for (auto const& b : std::list<ScriptBufferPtr> (_script_buffers)) {
			if (b->flags & ScriptBuffer::Scratch) {
				script_selection_changed (b, false);
				any = true;
			}
		}
		if (!any) {
			new_script ();
		}
	}
	rebuild_menu ();
	if (removed) {
		// The index still lists the deleted file until it is read again.
		LuaScripting::instance ().refresh (true);
	}
}

// Nothing is written until the text has passed the checks: a factory, a clean compile, a readable
// descriptor and one of the two types. A writable file is then overwritten; a scratch or read-only
// buffer gets a new file in the user's script folder.
void
LuaWindow::save_script ()
{
	const std::string script = _entry.get_buffer ()->get_text (true);
	const std::string bytecode = LuaScripting::get_factory_bytecode (script, "factory", "f");
	if (bytecode.empty () || bytecode == "f = \"\"") {
		show_error (_("Missing script header.\nThe script requires an '{velmor}' info table and a 'factory' function."));
		return;
	}
	LuaScriptParamList params = LuaScriptParams::script_params (script, "action_params");
	if (!LuaScripting::try_compile (script, params)) {
		show_error (_("Script fails to compile."));
		return;
	}
	LuaScriptInfoPtr lsi = LuaScripting::script_info (script);
	if (!lsi) {
		show_error (_("Invalid or missing script-name or script-type."));
		return;
	}
	if (lsi->type != LuaScriptInfo::EditorAction && lsi->type != LuaScriptInfo::Snippet) {
		show_error (_("Invalid script-type.\nValid types are 'EditorAction' and 'Snippet'."));
		return;
	}

	if ((_current_buffer->flags & ScriptBuffer::HasFile) && !(_current_buffer->flags & ScriptBuffer::ReadOnly)) {
		try {
			// Glib writes a temporary file and renames it over the old one, so a failed save
			// leaves the old text on disk. The buffer also stays dirty and can be saved again.
			Glib::file_set_contents (_current_buffer->path, script);
		} catch (Glib::FileError const& e) {
			show_error (ZELT::string_compose (_("Error saving file: %1"), e.what ()));
			return;
		}
		_current_buffer->name = lsi->name;
		_current_buffer->flags &= ~ScriptBuffer::Dirty;
		update_gui_state ();
		append_text ("> " + ZELT::string_compose (_("Saved as %1"), _current_buffer->path));
		return;
	}

	// Applies only to new files. A copy of a read-only script therefore needs a new name in its
	// descriptor, because the original is already listed under the old one.
	if (LuaScripting::instance ().by_name (lsi->name, lsi->type)) {
		show_error (ZELT::string_compose (_("Script with given name '%1' already exists.\nUse a different name in the descriptor."), lsi->name));
		return;
	}
	std::string path;
	do {
		char buf[100];
		snprintf (buf, sizeof (buf), "%ld%ld", (long) time (nullptr), (long) random ());
		ZELT::MD5 md5;
		// The digest only supplies a name unlikely to be taken. Cutting at 11 keeps the
		// two-character prefix and nine digest characters, as in "a_0123abcde.lua"; the loop tries
		// again if that file exists.
		std::string fn = (lsi->type == LuaScriptInfo::EditorAction ? "a_" : "s_") + std::string (md5.digestString (buf));
		path = Glib::build_filename (LuaScripting::user_script_dir (), fn.substr (0, 11) + ".lua");
	} while (Glib::file_test (path, Glib::FILE_TEST_EXISTS));
	try {
		Glib::file_set_contents (path, script);
	} catch (Glib::FileError const& e) {
		show_error (ZELT::string_compose (_("Error saving file: %1"), e.what ()));
		return;
	}
	/* the scratch buffer becomes the buffer of its new file (the index's
	 * refresh keeps it as that file's one buffer) */
	_current_buffer->path = path;
	_current_buffer->name = lsi->name;
	_current_buffer->type = lsi->type;
	_current_buffer->flags |= ScriptBuffer::HasFile;
	_current_buffer->flags &= ~(ScriptBuffer::ReadOnly | ScriptBuffer::Dirty | ScriptBuffer::Scratch);
	update_gui_state ();
	// Comes after the path and flags are set, since refresh_scriptlist() recognises the current
	// buffer by them. Still marked as scratch, it would be listed beside a second record of its
	// own file.
	LuaScripting::instance ().refresh (true);
	append_text ("> " + ZELT::string_compose (_("Saved as %1"), path));
}
