#pragma once

#include <cstdint>
#include <ctime>
#include <list>
#include <string>
#include <sys/time.h>

#include "zelt/command.h"
#include "zelt/signals.h"

namespace ZELT {

/** A named group of commands done and undone together (undo runs them backwards).
 *  Owns its commands. */
class UndoTransaction : public Command
{
public:
	UndoTransaction();
	explicit UndoTransaction(const std::string& name);
	~UndoTransaction() override;

	UndoTransaction(const UndoTransaction&) = delete;
	UndoTransaction& operator=(const UndoTransaction&) = delete;

	void operator()() override;
	void undo() override;
	void redo() override;

	/** Takes ownership of @p c. */
	void add_command(Command* c);
	/** Removes @p c without deleting it. */
	void remove_command(Command* c);
	void clear();

	bool empty() const override;
	size_t size() const { return _actions.size(); }
	const std::list<Command*>& commands() const { return _actions; }

	void set_timestamp(const struct timeval& t) { _timestamp = t; }
	const struct timeval& timestamp() const { return _timestamp; }

	/** "UndoTransaction" with "name", "tv-sec", "tv-usec" and its commands' states. */
	XMLNode& get_state() const override;

private:
	void command_going_away(Command* c);

	std::list<Command*> _actions;
	struct timeval _timestamp;
	bool _clearing;
};

/** Lists of done and undone transactions. Owns them. */
class UndoHistory
{
public:
	UndoHistory();
	~UndoHistory();

	UndoHistory(const UndoHistory&) = delete;
	UndoHistory& operator=(const UndoHistory&) = delete;

	/** Adds a done transaction (takes ownership); clears the redo list; keeps at most
	 *  depth() transactions (0: no limit). */
	void add(UndoTransaction* ut);
	/** Undoes the last @p n transactions (fewer if there are fewer). */
	void undo(unsigned int n);
	void redo(unsigned int n);

	unsigned long undo_depth() const { return _undo.size(); }
	unsigned long redo_depth() const { return _redo.size(); }

	/** Name of the transaction that undo(1) / redo(1) would handle, or "". */
	std::string next_undo() const;
	std::string next_redo() const;

	void clear();
	void clear_undo();
	void clear_redo();

	/** Limit of the undo list (0: none); a lower limit drops the oldest at once. */
	void set_depth(uint32_t d);
	uint32_t depth() const { return _depth; }

	/** "UndoHistory" with the @p depth most recent undo transactions, oldest first
	 *  (depth < 0: all, 0: none). */
	XMLNode& get_state(int32_t depth = -1);

	const std::list<UndoTransaction*>& undo_list() const { return _undo; }
	const std::list<UndoTransaction*>& redo_list() const { return _redo; }

	/** Emitted after every change of the lists. */
	Signal<void()> Changed;
	Signal<void()> BeginUndoRedo;
	Signal<void()> EndUndoRedo;

private:
	void remove(UndoTransaction* ut);
	void trim();
	/* deletes every transaction of the chosen lists, then tells of the change */
	void clear_lists(bool undo, bool redo);

	bool _clearing;
	uint32_t _depth;
	std::list<UndoTransaction*> _undo;
	std::list<UndoTransaction*> _redo;
	ScopedConnectionList _connections;
};

} // namespace ZELT
