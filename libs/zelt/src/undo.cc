/*
 * Groups commands into transactions and keeps these on two stacks, one to undo and one to redo,
 * whose last entries are the next to run. Transactions own their commands and the history owns its
 * transactions. Both listen for DropReferences: a vanishing command leaves its transaction, and a
 * transaction emptied that way leaves the history. The _clearing flags mute these callbacks during
 * bulk deletion.
 */
#include "zelt/undo.h"

#include <algorithm>

#include "zelt/string_convert.h"

namespace ZELT {

/* ---------------------------------------------------------------- UndoTransaction */

UndoTransaction::UndoTransaction() : _clearing(false)
{
	gettimeofday(&_timestamp, nullptr);
}

UndoTransaction::UndoTransaction(const std::string& name) : Command(name), _clearing(false)
{
	gettimeofday(&_timestamp, nullptr);
}

UndoTransaction::~UndoTransaction()
{
	// Disconnecting first keeps the deletions in clear() from calling back into an object that is
	// being destroyed.
	drop_connections();
	clear();
}

void
UndoTransaction::add_command(Command* c)
{
	if (!c) {
		return;
	}
	/* a command whose object goes away asks to be dropped */
	c->DropReferences.connect_same_thread(*this, [this, c] { command_going_away(c); });
	_actions.push_back(c);
}

void
UndoTransaction::remove_command(Command* c)
{
	// The command is not deleted: ownership goes back to the caller. Its DropReferences connection
	// remains, but command_going_away() ignores commands no longer listed.
	_actions.remove(c);
}

void
UndoTransaction::command_going_away(Command* c)
{
	if (_clearing) {
		return;
	}
	auto i = std::find(_actions.begin(), _actions.end(), c);
	if (i == _actions.end()) {
		return;
	}
	// Unlisted before it is deleted, so a repeated signal for the same command finds nothing and
	// cannot delete it twice.
	_actions.erase(i);
	delete c;
	// The history may delete this transaction in response, so nothing may touch a member after the
	// call.
	if (_actions.empty()) {
		/* nothing left to undo: ask the history to forget this transaction */
		drop_references();
	}
}

void
UndoTransaction::clear()
{
	_clearing = true;
	std::list<Command*> actions;
	actions.swap(_actions);
	for (auto* c : actions) {
		delete c;
	}
	_clearing = false;
}

bool
UndoTransaction::empty() const
{
	for (auto* c : _actions) {
		if (!c->empty()) {
			return false;
		}
	}
	return true;
}

void
UndoTransaction::operator()()
{
	/* commands may drop out while they run: work on a copy */
	std::list<Command*> actions(_actions);
	for (auto* c : actions) {
		// The copy may still hold commands deleted by an earlier one; the pointer is only compared
		// until it is found in the live list.
		if (std::find(_actions.begin(), _actions.end(), c) != _actions.end()) {
			(*c)();
		}
	}
}

void
UndoTransaction::undo()
{
	std::list<Command*> actions(_actions);
	// Last command first: after A, B, C the order is C, B, A, so each one meets the state it left
	// behind.
	for (auto i = actions.rbegin(); i != actions.rend(); ++i) {
		if (std::find(_actions.begin(), _actions.end(), *i) != _actions.end()) {
			(*i)->undo();
		}
	}
}

void
UndoTransaction::redo()
{
	std::list<Command*> actions(_actions);
	for (auto* c : actions) {
		if (std::find(_actions.begin(), _actions.end(), c) != _actions.end()) {
			c->redo();
		}
	}
}

XMLNode&
UndoTransaction::get_state() const
{
	// The caller owns the returned node, which in turn owns the command states added without
	// copying.
	XMLNode* node = new XMLNode("UndoTransaction");
	node->set_property("tv-sec", static_cast<int64_t>(_timestamp.tv_sec));
	node->set_property("tv-usec", static_cast<int64_t>(_timestamp.tv_usec));
	node->set_property("name", _name);
	for (auto* c : _actions) {
		node->add_child_nocopy(c->get_state());
	}
	return *node;
}

/* ---------------------------------------------------------------- UndoHistory */

UndoHistory::UndoHistory() : _clearing(false), _depth(0) {}

UndoHistory::~UndoHistory()
{
	_connections.drop_connections();
	_clearing = true;
	for (auto* t : _undo) {
		delete t;
	}
	for (auto* t : _redo) {
		delete t;
	}
}

void
UndoHistory::set_depth(uint32_t d)
{
	_depth = d;
	// A depth of 0 means no limit. With depth 3 and five transactions, trim() deletes the two
	// oldest, at the front.
	if (_depth > 0 && _undo.size() > _depth) {
		trim();
		Changed();
	}
}

void
UndoHistory::trim()
{
	if (_depth == 0) {
		return;
	}
	_clearing = true;
	while (_undo.size() > _depth) {
		UndoTransaction* t = _undo.front();
		_undo.pop_front();
		delete t;
	}
	_clearing = false;
}

void
UndoHistory::add(UndoTransaction* ut)
{
	if (!ut) {
		return;
	}
	ut->DropReferences.connect_same_thread(_connections, [this, ut] { remove(ut); });
	_undo.push_back(ut);
	trim();
	/* a new operation ends every redo */
	_clearing = true;
	for (auto* t : _redo) {
		delete t;
	}
	_redo.clear();
	_clearing = false;
	Changed();
}

void
UndoHistory::remove(UndoTransaction* ut)
{
	if (_clearing) {
		return;
	}
	auto i = std::find(_undo.begin(), _undo.end(), ut);
	if (i != _undo.end()) {
		_undo.erase(i);
	} else {
		i = std::find(_redo.begin(), _redo.end(), ut);
		if (i == _redo.end()) {
			return;
		}
		_redo.erase(i);
	}
	/* the transaction is emptying itself from inside its own signal: it is deleted
	 * with the history's other transactions only if still listed, so it would leak;
	 * delete it now that it is out of the lists */
	delete ut;
	Changed();
}

void
UndoHistory::undo(unsigned int n)
{
	if (n == 0 || _undo.empty()) {
		return;
	}
	BeginUndoRedo();
	while (n-- && !_undo.empty()) {
		UndoTransaction* ut = _undo.back();
		// While it runs, the transaction is in neither list. If its commands all vanish meanwhile,
		// remove() does not find it and so cannot delete it under the running call.
		_undo.pop_back();
		ut->undo();
		// Undoing C and then B leaves _redo as C, B, so redo() takes B from the back first and
		// restores the original order.
		_redo.push_back(ut);
	}
	EndUndoRedo();
	Changed();
}

void
UndoHistory::redo(unsigned int n)
{
	if (n == 0 || _redo.empty()) {
		return;
	}
	BeginUndoRedo();
	while (n-- && !_redo.empty()) {
		UndoTransaction* ut = _redo.back();
		_redo.pop_back();
		ut->redo();
		_undo.push_back(ut);
	}
	EndUndoRedo();
	Changed();
}

std::string
UndoHistory::next_undo() const
{
	return _undo.empty() ? std::string() : _undo.back()->name();
}

std::string
UndoHistory::next_redo() const
{
	return _redo.empty() ? std::string() : _redo.back()->name();
}

void
UndoHistory::clear_undo()
{
	clear_lists(true, false);
}

void
UndoHistory::clear_redo()
{
	clear_lists(false, true);
}

void
UndoHistory::clear()
{
	clear_lists(true, true);
}

void
UndoHistory::clear_lists(bool undo, bool redo)
{
	// Without the flag, a DropReferences signal during deletion would let remove() erase entries
	// from the list being walked.
	_clearing = true;
	for (std::list<UndoTransaction*>* l : {undo ? &_undo : nullptr, redo ? &_redo : nullptr}) {
		if (!l) {
			continue;
		}
		for (auto* t : *l) {
			delete t;
		}
		l->clear();
	}
	_clearing = false;
	Changed();
}

XMLNode&
UndoHistory::get_state(int32_t depth)
{
	XMLNode* node = new XMLNode("UndoHistory");
	if (depth == 0) {
		return *node;
	}
	// A negative depth takes everything, a positive one the newest entries: with five transactions
	// and depth 2, the fourth and fifth are written, older first. The minimum keeps the iterator
	// from stepping before the beginning.
	size_t n = depth < 0 ? _undo.size() : std::min(_undo.size(), static_cast<size_t>(depth));
	auto it = _undo.end();
	std::advance(it, -static_cast<std::ptrdiff_t>(n));
	for (; it != _undo.end(); ++it) {
		node->add_child_nocopy((*it)->get_state());
	}
	return *node;
}

} // namespace ZELT
