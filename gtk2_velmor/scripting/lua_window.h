#pragma once

/* The scripting console: a script editor with its buffers (scratch buffers
 * in memory, and the action scripts and snippets of the script index), Run
 * in the window's own interpreter (whose globals last from run to run), and
 * the printed output below. */

#include <list>
#include <memory>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/menu.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

#include "zelt/signals.h"

#include "velmor/scripting/lua_script_info.h"

#include "widgets/containers.h"
#include "widgets/velmor_button.h"
#include "widgets/velmor_dropdown.h"

#include "windows/velmor_window.h"

class LuaState;

/* The scripting window: an editor of Lua scripts with buffers (scratch, the user's
 * files, installed scripts), an output pane and the interpreter they run in,
 * which sees the session. One window for the program, made at first use; GUI thread. */
class LuaWindow : public VelmorWindow, public ZELT::ScopedConnectionList
{
public:
	static LuaWindow* instance ();
	~LuaWindow ();

	// Gives the interpreter the session; the title follows its dirty state.
	void set_session (VELMOR::Session*) override;
	// The interpreter is made afresh (its globals go) and sees no session.
	void session_going_away () override;

	/* a new scratch buffer with the text, shown */
	void edit_script (std::string const& name, std::string const& script);

	// One entry of the buffer list: a scratch text or a script file. GUI thread.
	class ScriptBuffer
	{
	public:
		// Loaded: `script` holds the text. HasFile: `path` names a file. ReadOnly: the
		// file is not the user's (outside the user's configuration folder, or not
		// writable). Dirty: edited since loaded or saved. Scratch: made in the window.
		enum Flags {
			Loaded = 0x01,
			HasFile = 0x02,
			ReadOnly = 0x04,
			Dirty = 0x08,
			Scratch = 0x10,
		};
		// a scratch buffer holding the default script
		ScriptBuffer (std::string const& name);
		// a buffer of an installed script, read on first show (load)
		ScriptBuffer (VELMOR::LuaScriptInfoPtr const&);
		// Reads the file into `script`; false when the buffer has no file or it cannot
		// be read.
		bool load ();

		std::string script;
		std::string name;
		std::string path;
		uint32_t flags;
		VELMOR::LuaScriptInfo::ScriptType type;
	};
	typedef std::shared_ptr<ScriptBuffer> ScriptBufferPtr;

	/* The buttons' actions on the current buffer: run it in the window's interpreter
	 * (output below), clear the output, import, save, delete or revert a file. */
	// A script with a factory function is called like an action script (with its
	// parameters' defaults); other text runs as it is. Errors are printed in the
	// output. One run at a time: a press while a run goes on does nothing.
	void run_script ();
	void clear_output ();
	// Import is offered but does nothing yet.
	void import_script ();
	// Saves an action or snippet script that compiles: over its own file when it
	// has a writable one, else into a new file in the user's script folder
	// (refused when a script of that name exists). Errors show in a dialog.
	void save_script ();
	// Deletes the buffer's file (if any) and drops the buffer; another scratch
	// buffer is shown, or a new one made.
	void delete_script ();
	// Throws away the edits: the file is read again.
	void revert_script ();
	// A new scratch buffer "#N", shown.
	void new_script ();
	// Shows the buffer (the current one keeps the edited text); a buffer that
	// cannot be loaded stays out and "! Failed to switch buffer." is printed.
	// With force the current buffer is shown again from its stored text.
	void script_selection_changed (ScriptBufferPtr, bool force = false);
	// One line into the output; the GUI redraws so it shows while a script runs.
	void append_text (std::string const&);

	/* for tests */
	Gtk::TextView& editor () { return _entry; }
	Gtk::TextView& output () { return _outtext; }
	VelmorWidgets::VelmorButton& run_button () { return _btn_run; }
	VelmorWidgets::VelmorButton& save_button () { return _btn_save; }
	VelmorWidgets::VelmorButton& delete_button () { return _btn_delete; }
	VelmorWidgets::VelmorButton& revert_button () { return _btn_revert; }
	VelmorWidgets::VelmorDropdown& buffer_selector () { return _script_select; }
	std::list<ScriptBufferPtr> const& buffers () const { return _script_buffers; }
	ScriptBufferPtr current_buffer () const { return _current_buffer; }
	bool running () const { return _running; }

private:
	LuaWindow ();
	static LuaWindow* _instance;

	// the window's interpreter; its globals last from run to run
	std::unique_ptr<LuaState> _lua;
	Gtk::TextView _entry;
	Gtk::TextView _outtext;
	Gtk::ScrolledWindow _scroller;
	Gtk::ScrolledWindow _entry_scroller;
	Gtk::VBox _vbox;
	Gtk::HBox _button_box;
	VelmorWidgets::VPane _pane;
	sigc::connection _script_changed_connection;

	VelmorWidgets::VelmorButton _btn_run;
	VelmorWidgets::VelmorButton _btn_clear;
	VelmorWidgets::VelmorButton _btn_open;
	VelmorWidgets::VelmorButton _btn_save;
	VelmorWidgets::VelmorButton _btn_delete;
	VelmorWidgets::VelmorButton _btn_revert;
	VelmorWidgets::VelmorDropdown _script_select;

	std::list<ScriptBufferPtr> _script_buffers;
	ScriptBufferPtr _current_buffer;
	// a run is going on (run_script ignores presses meanwhile)
	bool _running = false;

	void reinit_lua ();
	void update_title ();
	void setup_buffers ();
	void refresh_scriptlist ();
	void rebuild_menu ();
	void update_gui_state ();
	void script_changed ();
	int count_scratch_buffers () const;
	void scroll_to_bottom ();
};
