/*
 * Checks the undo history with two kinds of work: property changes of a Region and plain additions
 * by a Counter. Commands are recorded between begin and commit on an Owner, and the outermost
 * commit turns them into one transaction in the history. Undo and redo then move transactions
 * between two lists, and a new commit empties the redo list. Recording does not run a command, so
 * the tests make the change themselves, before or after they add it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "zelt/history_owner.h"
#include "zelt/memento_command.h"
#include "zelt/stateful_diff_command.h"
#include "zelt/undo.h"

using namespace ZELT;

namespace {

namespace Props {
PropertyDescriptor<int64_t> position("position");
PropertyDescriptor<std::string> label("label");
} // namespace Props

class Region : public StatefulDestructible
{
public:
	// Both properties are registered with the base class, whose add_properties and set_values do
	// the saving and restoring below.
	Region() : _position(Props::position, 0), _label(Props::label, "") { add_property(_position); add_property(_label); }
	void set_position(int64_t p)
	{
		_position = p;
		send_change(Props::position);
	}
	void set_label(const std::string& s)
	{
		_label = s;
		send_change(Props::label);
	}
	int64_t position() const { return _position.val(); }
	const std::string& label() const { return _label.val(); }

	// The node is newly allocated although it comes back as a reference: the caller has to take it
	// over, as the tests do with a unique_ptr or by passing it to a command.
	XMLNode& get_state() const override
	{
		XMLNode* n = new XMLNode("Region");
		add_properties(*n);
		return *n;
	}
	int set_state(const XMLNode& node, int) override
	{
		// set_values returns what it changed, and that is passed on to the listeners, so restoring
		// a state notifies them as a setter does.
		send_change(set_values(node));
		return 0;
	}

private:
	Property<int64_t> _position;
	Property<std::string> _label;
};

// A command whose effect is easy to add up. It refers to the caller's integer, which must exist
// whenever the command is run or undone; constructing it changes nothing.
class Counter : public Command
{
public:
	Counter(int& v, int step) : Command("count"), _v(v), _step(step) {}
	void operator()() override { _v += _step; }
	void undo() override { _v -= _step; }

private:
	int& _v;
	int _step;
};

struct Owner : public HistoryOwner
{
	Owner() : HistoryOwner("test") {}
};

} // namespace

TEST(Undo, DiffCommandUndoesAndRedoesPropertyChanges)
{
	Owner o;
	auto r = std::make_shared<Region>();
	r->set_position(100);
	r->set_label("a");

	o.begin_reversible_command("move");
	// Starts the record of changes afresh. Without it the diff would also hold the setup, and undo
	// would go back past 100 and "a".
	r->clear_changes();
	r->set_position(250);
	r->set_label("b");
	// Built after the edits, since it takes the changes made since clear_changes: 100 to 250 and
	// "a" to "b".
	o.add_command(new StatefulDiffCommand(r));
	o.commit_reversible_command();

	ASSERT_EQ(o.undo_history().undo_depth(), 1u);
	EXPECT_EQ(o.undo_history().next_undo(), "move");

	PropertyChange seen;
	ScopedConnection c;
	r->PropertyChanged.connect_same_thread(c, [&](const PropertyChange& pc) { seen.add(pc); });
	o.undo(1);
	EXPECT_EQ(r->position(), 100);
	EXPECT_EQ(r->label(), "a");
	EXPECT_TRUE(seen.contains(Props::position));
	EXPECT_EQ(o.undo_history().redo_depth(), 1u);
	o.redo(1);
	EXPECT_EQ(r->position(), 250);
	EXPECT_EQ(r->label(), "b");
}

TEST(Undo, NestedCommandsMakeOneTransactionAndEmptyOnesAreDropped)
{
	Owner o;
	int v = 0;
	int changed = 0;
	ScopedConnection c;
	o.undo_history().Changed.connect_same_thread(c, [&] { ++changed; });

	o.begin_reversible_command("outer");
	// add_command only records, so the next line fetches the command back from the open
	// transaction and runs it.
	o.add_command(new Counter(v, 1));
	(*o.current_reversible_command()->commands().back())();
	// A nested begin opens a level, not a second transaction: its command joins those of "outer".
	o.begin_reversible_command("inner");
	o.add_command(new Counter(v, 10));
	(*o.current_reversible_command()->commands().back())();
	o.commit_reversible_command();
	EXPECT_EQ(o.undo_history().undo_depth(), 0u); /* not yet: the outer level is open */
	// A commit can bring a last command along. The transaction then holds three, with steps 1, 10
	// and 0.
	o.commit_reversible_command(new Counter(v, 0));
	ASSERT_EQ(o.undo_history().undo_depth(), 1u);
	EXPECT_EQ(o.undo_history().next_undo(), "outer");
	EXPECT_EQ(o.undo_history().undo_list().back()->size(), 3u);
	// The inner commit did not touch the history, so it signalled just once.
	EXPECT_EQ(changed, 1);

	EXPECT_EQ(v, 11);
	o.undo(1);
	EXPECT_EQ(v, 0);
	o.redo(1);
	EXPECT_EQ(v, 11);

	/* nothing recorded: no entry */
	o.begin_reversible_command("nothing");
	o.begin_reversible_command("inner nothing");
	o.commit_reversible_command();
	o.commit_reversible_command();
	EXPECT_EQ(o.undo_history().undo_depth(), 1u);

	/* an empty diff command still makes the transaction empty */
	auto r = std::make_shared<Region>();
	o.begin_reversible_command("no move");
	r->clear_changes();
	o.add_command(new StatefulDiffCommand(r));
	// Returns true because the transaction held nothing of substance, and closes it as well, so no
	// commit follows.
	EXPECT_TRUE(o.abort_empty_reversible_command());
	EXPECT_FALSE(o.operation_in_progress());
	EXPECT_EQ(o.undo_history().undo_depth(), 1u);
}

TEST(Undo, AbortDropsEverythingAndStrayCallsAreHarmless)
{
	Owner o;
	int v = 0;
	o.begin_reversible_command("a");
	o.begin_reversible_command("b");
	o.add_command(new Counter(v, 5));
	// One abort closes both open levels, unlike commit, which closes one at a time.
	o.abort_reversible_command();
	EXPECT_FALSE(o.operation_in_progress());
	EXPECT_EQ(o.reversible_command_depth(), 0u);
	o.commit_reversible_command();     /* nothing open: warns, no crash */
	o.add_command(new Counter(v, 1));  /* dropped */
	EXPECT_EQ(o.undo_history().undo_depth(), 0u);
	// Asking for more steps than there are is allowed, here three of none.
	o.undo(3);
	o.redo(3);
}

TEST(Undo, UndoRedoCountsAndNewWorkClearsRedo)
{
	Owner o;
	int v = 0;
	for (int i = 1; i <= 4; ++i) {
		o.begin_reversible_command("step " + std::to_string(i));
		Counter* c = new Counter(v, i);
		(*c)();
		o.add_command(c);
		o.commit_reversible_command();
	}
	EXPECT_EQ(v, 10);
	// Takes off 4, 3 and 2 from 10 and leaves 1, so "step 2" is the next to redo.
	o.undo(3);
	EXPECT_EQ(v, 1);
	EXPECT_EQ(o.undo_history().next_redo(), "step 2");
	o.redo(1);
	EXPECT_EQ(v, 3);
	// Stops when the list is empty: the two remaining steps are undone, not a hundred.
	o.undo(100);
	EXPECT_EQ(v, 0);
	EXPECT_EQ(o.undo_history().redo_depth(), 4u);
	// Brings back "step 1" while three steps still wait for redo. Committing "new" must drop those
	// three and leave "step 1" and "new" to undo.
	o.redo(1);
	o.begin_reversible_command("new");
	Counter* c = new Counter(v, 100);
	(*c)();
	o.add_command(c);
	o.commit_reversible_command();
	EXPECT_EQ(o.undo_history().redo_depth(), 0u);
	EXPECT_EQ(o.undo_history().undo_depth(), 2u);
}

// Clearing empties only the chosen lists, tells of it once, and a cleared
// transaction's end does not reach the history again.
TEST(Undo, ClearingEmptiesTheChosenListsOnly)
{
	struct Case {
		const char* name;
		// A pointer to the member function lets one loop body try all three ways of clearing.
		void (UndoHistory::*clear)();
		unsigned long undo_left, redo_left;
		int after_undo_and_redo;   // steps 1 and 2 done, 3 and 4 undone: 3
	};
	// The last number follows from v = 3 at the time of clearing. With undo cleared, redo adds 3
	// and 4 and gives 10. With redo cleared, undo goes to 0 and redo returns to 3. With both
	// cleared nothing moves.
	const Case cases[] = {
		{"undo", &UndoHistory::clear_undo, 0, 2, 10},
		{"redo", &UndoHistory::clear_redo, 2, 0, 3},
		{"both", &UndoHistory::clear, 0, 0, 3},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		Owner o;
		int v = 0;
		for (int i = 1; i <= 4; ++i) {
			o.begin_reversible_command("step " + std::to_string(i));
			Counter* k = new Counter(v, i);
			(*k)();
			o.add_command(k);
			o.commit_reversible_command();
		}
		o.undo(2);
		ASSERT_EQ(o.undo_history().undo_depth(), 2u);
		ASSERT_EQ(o.undo_history().redo_depth(), 2u);
		int changes = 0;
		ScopedConnection watch;
		// Connected after the setup, so that the commits and the undo before it are not counted.
		o.undo_history().Changed.connect_same_thread(watch, [&] { ++changes; });
		(o.undo_history().*c.clear)();
		EXPECT_EQ(o.undo_history().undo_depth(), c.undo_left);
		EXPECT_EQ(o.undo_history().redo_depth(), c.redo_left);
		EXPECT_EQ(changes, 1);
		// what is left still works
		o.undo(100);
		o.redo(100);
		EXPECT_EQ(v, c.after_undo_and_redo);
	}
}

TEST(Undo, DepthLimitAndHistoryXml)
{
	Owner o;
	int v = 0;
	o.undo_history().set_depth(3);
	for (int i = 0; i < 5; ++i) {
		o.begin_reversible_command("op" + std::to_string(i));
		o.add_command(new Counter(v, 1));
		o.commit_reversible_command();
	}
	// Five commits against a limit of three: op0 and op1, the oldest, have fallen out.
	EXPECT_EQ(o.undo_history().undo_depth(), 3u);
	std::unique_ptr<XMLNode> all(&o.undo_history().get_state());
	ASSERT_EQ(all->children().size(), 3u);
	EXPECT_EQ(all->children().front()->attribute_value("name"), "op2");
	EXPECT_EQ(all->children().back()->attribute_value("name"), "op4");
	// A count picks the newest transactions, op3 and op4, still listed oldest first.
	std::unique_ptr<XMLNode> two(&o.undo_history().get_state(2));
	ASSERT_EQ(two->children().size(), 2u);
	EXPECT_EQ(two->children().front()->attribute_value("name"), "op3");
	// Zero means none, not all.
	std::unique_ptr<XMLNode> none(&o.undo_history().get_state(0));
	EXPECT_TRUE(none->children().empty());
	// Lowering the limit trims the existing history at once, without waiting for the next commit.
	o.undo_history().set_depth(1);
	EXPECT_EQ(o.undo_history().undo_depth(), 1u);
}

TEST(Undo, MementoCommandRestoresState)
{
	Owner o;
	Region r;
	r.set_position(5);
	// Each state must be taken at its own moment, this one before the edits. Both nodes are handed
	// to the command and not deleted here.
	XMLNode* before = &r.get_state();
	r.set_position(50);
	r.set_label("after");
	XMLNode* after = &r.get_state();
	o.begin_reversible_command("memento");
	o.add_command(new MementoCommand<Region>(r, before, after));
	o.commit_reversible_command();
	o.undo(1);
	EXPECT_EQ(r.position(), 5);
	EXPECT_EQ(r.label(), "");
	o.redo(1);
	EXPECT_EQ(r.position(), 50);
	EXPECT_EQ(r.label(), "after");
	std::unique_ptr<XMLNode> h(&o.undo_history().get_state());
	ASSERT_EQ(h->children().size(), 1u);
	// The root's children are transactions, and their children are the commands.
	EXPECT_EQ(h->children()[0]->children()[0]->name(), "MementoCommand");
}

TEST(Undo, CommandsOfVanishedObjectsLeaveTheHistory)
{
	Owner o;
	auto* r = new Region;
	o.begin_reversible_command("doomed");
	XMLNode* before = &r->get_state();
	r->set_position(9);
	o.add_command(new MementoCommand<Region>(*r, before, &r->get_state()));
	o.commit_reversible_command();
	ASSERT_EQ(o.undo_history().undo_depth(), 1u);
	// The command refers to the region directly, so it must be gone before anything can undo it.
	delete r; /* its only command goes, and with it the transaction */
	EXPECT_EQ(o.undo_history().undo_depth(), 0u);
	o.undo(1);

	/* a diff command of an object that is gone does nothing */
	auto shared = std::make_shared<Region>();
	o.begin_reversible_command("gone");
	shared->clear_changes();
	shared->set_position(3);
	o.add_command(new StatefulDiffCommand(shared));
	o.commit_reversible_command();
	// The diff command does not keep its object alive, so undo and redo must cope with finding
	// none.
	shared.reset();
	o.undo(1);
	o.redo(1);
}

TEST(Undo, TransactionsNest)
{
	int v = 0;
	UndoTransaction outer("outer");
	auto* inner = new UndoTransaction("inner");
	inner->add_command(new Counter(v, 1));
	inner->add_command(new Counter(v, 2));
	outer.add_command(new Counter(v, 4));
	// A transaction is itself a command, so it can be added to another one.
	outer.add_command(inner);
	outer();
	// 4 from the outer command, 1 and 2 from the inner transaction.
	EXPECT_EQ(v, 7);
	outer.undo();
	EXPECT_EQ(v, 0);
	std::unique_ptr<XMLNode> s(&outer.get_state());
	ASSERT_EQ(s->children().size(), 2u);
	EXPECT_EQ(s->children()[1]->name(), "UndoTransaction");
	EXPECT_EQ(s->children()[1]->children().size(), 2u);
}
