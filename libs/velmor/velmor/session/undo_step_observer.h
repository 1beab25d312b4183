#pragma once

/* Told of the undo steps a session builds, in the thread that builds them:
 * each begin, each commit before it closes its level (`outermost` for the
 * level that stores the step, `empty` while the step holds nothing; commands
 * added then still go into the step) and each abort. One observer per
 * session at a time (`Session::set_undo_step_observer`). */

namespace VELMOR {

class UndoStepObserver
{
public:
	virtual ~UndoStepObserver () {}
	virtual void undo_step_begun () = 0;
	virtual void undo_step_closing (bool outermost, bool empty) = 0;
	virtual void undo_step_aborted () = 0;
};

} // namespace VELMOR
