#pragma once

#include <string>
#include <vector>

#include "zelt/undo.h"

namespace ZELT {

/** An object with an undo history and reversible commands being built.
 *
 *   begin_reversible_command (_("move region"));
 *   region->clear_changes ();  region->set_position (p);
 *   add_command (new ZELT::StatefulDiffCommand (region));
 *   commit_reversible_command ();
 *
 *  Begin/commit pairs nest: commands of inner pairs go into the one transaction of the
 *  outermost pair, which takes the outermost name. The outermost commit adds the
 *  transaction to the history, unless it is empty, in which case it is dropped.
 */
class HistoryOwner
{
public:
	explicit HistoryOwner(const std::string& name);
	virtual ~HistoryOwner();

	HistoryOwner(const HistoryOwner&) = delete;
	HistoryOwner& operator=(const HistoryOwner&) = delete;

	virtual void begin_reversible_command(const std::string& cmd_name);
	/** Closes one level (adds @p cmd first when given). */
	virtual void commit_reversible_command(Command* cmd = nullptr);
	/** Drops the whole transaction being built (all levels) and its commands. */
	virtual void abort_reversible_command();
	/** When the transaction being built is empty: aborts it and returns true. */
	virtual bool abort_empty_reversible_command();

	/** Adds to the transaction being built (takes ownership). Without one, the command is
	 *  deleted and a warning given. */
	virtual void add_command(Command* cmd);
	void add_commands(const std::vector<Command*>& cmds);

	bool operation_in_progress() const { return _current_trans != nullptr; }
	UndoTransaction* current_reversible_command() { return _current_trans; }
	/** Nesting depth of begin_reversible_command. */
	size_t reversible_command_depth() const { return _current_trans_names.size(); }

	UndoHistory& undo_history() { return _history; }
	const UndoHistory& undo_history() const { return _history; }

	void undo(uint32_t n) { _history.undo(n); }
	void redo(uint32_t n) { _history.redo(n); }

	const std::string& history_owner_name() const { return _name; }

protected:
	std::string _name;
	UndoHistory _history;
	UndoTransaction* _current_trans;
	std::vector<std::string> _current_trans_names;
};

} // namespace ZELT
