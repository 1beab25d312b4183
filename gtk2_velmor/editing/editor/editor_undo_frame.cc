/* The editor's side of the session's undo steps: every step that holds a
 * change also records the editor's view and selection as they were when the
 * step began and as they are when it closes, so that undo and redo bring
 * back what was selected, the mouse mode, the zoom and the scroll position.
 *
 * The editor watches the session's steps (whoever opens them: an editor
 * command, a drag, a row), keeping one captured state per open begin. At
 * the commit of the outermost level the step receives a memento command of
 * the selection memento, last of its commands. A step that holds nothing is
 * left empty, so the session still drops it. */

#include <execinfo.h>
#include <unistd.h>

#include <iostream>

#include "zelt/memento_command.h"
#include "zelt/xml.h"

#include "velmor/session/session.h"
#include "velmor/session/undo_step_observer.h"

#include "editing/drags/drag_manager.h"
#include "editing/editor/editor.h"
#include "editing/context/selection_memento.h"

class EditorUndoObserver : public VELMOR::UndoStepObserver
{
public:
	explicit EditorUndoObserver (Editor& e) : _editor (e) {}
	~EditorUndoObserver () override { drop (); }

	void undo_step_begun () override { _captured.push_back (&_editor.selection_memento_object ().get_state ()); }

	void undo_step_closing (bool outermost, bool empty) override
	{
		if (_captured.empty ()) {
			return;
		}
		XMLNode* before = _captured.back ();
		_captured.pop_back ();
		if (outermost && _captured.empty () && !empty && _editor.session ()) {
			/* the state at the outermost begin is the one to go back to */
			SelectionMemento& m = _editor.selection_memento_object ();
			_editor.session ()->add_command (new ZELT::MementoCommand<SelectionMemento> (m, before, &m.get_state ()));
			_editor.begin_selection_op_history ();
			return;
		}
		if (outermost) {
			/* a commit of the outermost level closes every level still open */
			drop ();
		}
		delete before;
	}

	void undo_step_aborted () override { drop (); }

	size_t depth () const { return _captured.size (); }

private:
	void drop ()
	{
		for (XMLNode* n : _captured) {
			delete n;
		}
		_captured.clear ();
	}

	Editor& _editor;
	std::list<XMLNode*> _captured;
};

void
Editor::watch_session_undo_steps ()
{
	if (!_session) {
		_undo_observer.reset ();
		return;
	}
	_undo_observer.reset (new EditorUndoObserver (*this));
	_session->set_undo_step_observer (_undo_observer.get ());
	/* steps read back with the session's history find the memento by its id */
	_session->register_with_memento_command_factory (selection_memento->id (), selection_memento);
}

void
Editor::unwatch_session_undo_steps ()
{
	if (_session && _undo_observer && _session->undo_step_observer () == _undo_observer.get ()) {
		_session->set_undo_step_observer (nullptr);
	}
	_undo_observer.reset ();
}

size_t
Editor::captured_selection_states () const
{
	return _undo_observer ? _undo_observer->depth () : 0;
}

void
Editor::add_command (ZELT::Command* cmd)
{
	if (_session) {
		_session->add_command (cmd);
	} else {
		delete cmd;
	}
}

void
Editor::add_commands (std::vector<ZELT::Command*> const& cmds)
{
	for (ZELT::Command* c : cmds) {
		add_command (c);
	}
}

void
Editor::begin_reversible_command (std::string const& name)
{
	if (_session) {
		_session->begin_reversible_command (name);
	}
}

void
Editor::begin_reversible_command (GQuark operation)
{
	if (_session) {
		_session->begin_reversible_command (operation);
	}
}

void
Editor::abort_reversible_command ()
{
	if (_session) {
		_session->abort_reversible_command ();
	}
}

void
Editor::commit_reversible_command ()
{
	if (!_session) {
		return;
	}
	if (captured_selection_states () == 0) {
		void* frames[30];
		const int n = backtrace (frames, 30);
		backtrace_symbols_fd (frames, n, STDERR_FILENO);
		std::cerr << "Please call begin_reversible_command() before commit_reversible_command()." << std::endl;
	}
	_session->commit_reversible_command ();
}

void
Editor::do_undo (uint32_t n)
{
	step_history (n, false);
}

void
Editor::do_redo (uint32_t n)
{
	step_history (n, true);
}

void
Editor::step_history (uint32_t n, bool redo)
{
	if (_session && _session->actively_recording ()) {
		return;
	}
	if (_drags->active ()) {
		_drags->abort ();
	}
	/* a paste after an undo or redo starts a new series */
	_paste_count = 0;
	if (!_session) {
		return;
	}
	if (redo) {
		_session->redo (n);
	} else {
		_session->undo (n);
	}
	begin_selection_op_history ();
}
