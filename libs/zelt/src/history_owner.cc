/*
 * Collects undo commands into one UndoTransaction and stores it in _history when the outermost
 * begin/commit pair closes. _current_trans is the open transaction, and _current_trans_names holds
 * one name per open level, so its size is the nesting depth. A command passed in is either added
 * to the open transaction or deleted, so callers must not delete it themselves.
 */
#include "zelt/history_owner.h"

#include <iostream>

#include "zelt/compose.h"
#include "zelt/transmitter.h"

namespace ZELT {

HistoryOwner::HistoryOwner(const std::string& name) : _name(name), _current_trans(nullptr) {}

HistoryOwner::~HistoryOwner()
{
	delete _current_trans;
}

void
HistoryOwner::begin_reversible_command(const std::string& name)
{
	// An inner begin reuses the open transaction: begin("A") then begin("B") leaves one
	// transaction named A at depth 2.
	if (!_current_trans) {
		_current_trans = new UndoTransaction(name);
	}
	_current_trans_names.push_back(name);
}

void
HistoryOwner::commit_reversible_command(Command* cmd)
{
	if (!_current_trans) {
		std::cerr << "Please call begin_reversible_command() before commit_reversible_command()." << std::endl;
		ZELT::warning << string_compose("%1: commit of an undo step that was never begun", _name) << endmsg;
		delete cmd;
		return;
	}
	if (cmd) {
		_current_trans->add_command(cmd);
	}
	if (!_current_trans_names.empty()) {
		_current_trans_names.pop_back();
	}
	if (!_current_trans_names.empty()) {
		/* an inner level: the outermost commit stores the transaction */
		return;
	}
	UndoTransaction* t = _current_trans;
	// Cleared before t is stored or deleted, so the destructor does not delete it again and the
	// next begin starts a new one.
	_current_trans = nullptr;
	if (t->empty()) {
		delete t;
		return;
	}
	struct timeval now;
	gettimeofday(&now, nullptr);
	t->set_timestamp(now);
	_history.add(t);
}

void
HistoryOwner::abort_reversible_command()
{
	// Ends all nesting levels at once, not just the innermost.
	delete _current_trans;
	_current_trans = nullptr;
	_current_trans_names.clear();
}

bool
HistoryOwner::abort_empty_reversible_command()
{
	if (_current_trans && _current_trans->empty()) {
		abort_reversible_command();
		return true;
	}
	return false;
}

void
HistoryOwner::add_command(Command* cmd)
{
	if (!cmd) {
		return;
	}
	if (!_current_trans) {
		ZELT::warning << string_compose("%1: undo command \"%2\" given with no undo step open; dropped", _name,
		                                cmd->name())
		              << endmsg;
		delete cmd;
		return;
	}
	_current_trans->add_command(cmd);
}

void
HistoryOwner::add_commands(const std::vector<Command*>& cmds)
{
	for (auto* c : cmds) {
		add_command(c);
	}
}

} // namespace ZELT
