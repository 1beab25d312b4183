#include "fixture.h"

#include "velmor/session/filename_extensions.h"
#include "velmor/session/location.h"
#include "velmor/session/operations.h"
#include "velmor/session/session_command.h"
#include "velmor/session/undo_step_observer.h"
#include "velmor/util/utils.h"
#include "velmor/config/rc_configuration.h"
#include "zelt/memento_command.h"
#include "zelt/xml.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>

using namespace VELMOR;

namespace {

/* An object with one setting whose changes are undone through memento commands,
 * like the video timeline's offset. */
class Offset : public ZELT::StatefulDestructible
{
public:
	explicit Offset (std::string const& id) { set_id (id); }

	XMLNode& get_state () const override
	{
		XMLNode* node = new XMLNode ("Offset");
		node->set_property ("id", id ().to_s ());
		node->set_property ("offset", value);
		return *node;
	}
	int set_state (XMLNode const& node, int) override
	{
		node.get_property ("offset", value);
		++restored;
		return 0;
	}

	/* one undo step, as the editor records it */
	void move (Session& s, int64_t to, std::string const& what = "Move Video")
	{
		s.begin_reversible_command (what);
		XMLNode& before = get_state ();
		value = to;
		s.add_command (new ZELT::MementoCommand<Offset> (*this, &before, &get_state ()));
		s.commit_reversible_command ();
	}

	int64_t value = 0;
	int restored = 0;
};

} // namespace

/* Steps of registered objects saved with the session come back when it is opened
 * again: undo and redo reach the object by its id. */
class UndoHistoryTest : public EngineTest
{
protected:
	void SetUp () override
	{
		EngineTest::SetUp ();
		Config->set_save_history (true);
		Config->set_save_history_depth (20);
	}

	void reopen (std::string const& name)
	{
		_session.reset ();
		new_session (name);
	}

	/* as the program opens a session: the object registers, then the history is read */
	int restore_for (Offset& obj, int64_t saved_value)
	{
		obj.value = saved_value;
		_session->register_with_memento_command_factory (obj.id (), &obj);
		return _session->restore_history ("");
	}

	std::string history_file (std::string const& name) { return _dir + "/" + name + "/" + name + history_suffix; }
};

TEST_F (UndoHistoryTest, MementoStepsOfRegisteredObjectsSurviveAReload)
{
	new_session ("video");
	{
		Offset video ("4242");
		_session->register_with_memento_command_factory (video.id (), &video);
		video.move (*_session, 1000);
		video.move (*_session, 2500);
		ASSERT_EQ (_session->undo_depth (), 2u);
		ASSERT_EQ (_session->save_state (""), 0);
		EXPECT_TRUE (VELMOR::file_exists (history_file ("video")));
	}

	reopen ("video");
	/* the object comes back with its saved offset and its id, and registers */
	Offset video ("4242");
	ASSERT_EQ (restore_for (video, 2500), 0);
	ASSERT_EQ (_session->undo_depth (), 2u);
	EXPECT_EQ (_session->next_undo (), "Move Video");

	_session->undo (1);
	EXPECT_EQ (video.value, 1000);
	_session->undo (1);
	EXPECT_EQ (video.value, 0);
	EXPECT_EQ (_session->undo_depth (), 0u);
	_session->redo (2);
	EXPECT_EQ (video.value, 2500);

	/* saved again, the rebuilt steps read back the same */
	ASSERT_EQ (_session->save_state (""), 0);
	reopen ("video");
	Offset again ("4242");
	ASSERT_EQ (restore_for (again, 2500), 0);
	EXPECT_EQ (_session->undo_depth (), 2u);
	_session->undo (1);
	EXPECT_EQ (again.value, 1000);
}

/* A copy saved under a new name (Save Session Copy As) opens with the undo steps
 * of the session it was made from, the ones not saved yet too; its history file
 * carries its own name, and the old name's file is not left in it. */
TEST_F (UndoHistoryTest, ASessionCopyOpensWithItsUndoSteps)
{
	for (bool switch_to : { false, true }) {
		SCOPED_TRACE (switch_to ? "going on with the copy" : "staying with the session");
		const std::string orig = switch_to ? "orig-on" : "orig";
		const std::string name = switch_to ? "copy-on" : "copy";
		_session.reset ();
		new_session (orig);
		{
			Offset video ("4343");
			_session->register_with_memento_command_factory (video.id (), &video);
			video.move (*_session, 1000);
			ASSERT_EQ (_session->save_state (""), 0);
			video.move (*_session, 2500); /* not saved in the session's own file */
			Session::SaveAs sa;
			sa.new_parent_folder = _dir;
			sa.new_name = name;
			sa.switch_to = switch_to;
			ASSERT_EQ (_session->save_as (sa), 0) << sa.failure_message;
			EXPECT_TRUE (VELMOR::file_exists (history_file (name)));
			EXPECT_FALSE (VELMOR::file_exists (_dir + "/" + name + "/" + orig + history_suffix));
		}
		reopen (name);
		Offset video ("4343");
		ASSERT_EQ (restore_for (video, 2500), 0);
		EXPECT_EQ (_session->undo_depth (), 2u);
		_session->undo (1);
		EXPECT_EQ (video.value, 1000);
	}
}

/* What cannot be rebuilt is not undone: no step of an object that did not register,
 * nor anything older (undo would skip it), and nothing of an object that is gone. */
TEST_F (UndoHistoryTest, StepsThatCannotBeRebuiltEndTheHistory)
{
	new_session ("partial");
	{
		Offset video ("7001"), other ("7002");
		_session->register_with_memento_command_factory (video.id (), &video);
		_session->register_with_memento_command_factory (other.id (), &other);
		video.move (*_session, 10, "first");
		other.move (*_session, 20, "other");
		video.move (*_session, 30, "last");
		ASSERT_EQ (_session->save_state (""), 0);
	}
	reopen ("partial");
	Offset video ("7001");
	ASSERT_EQ (restore_for (video, 30), 0);
	ASSERT_EQ (_session->undo_depth (), 1u);
	EXPECT_EQ (_session->next_undo (), "last");
	_session->undo (1);
	EXPECT_EQ (video.value, 10);
	_session->redo (1);

	/* an object that goes away takes its rebuilt steps along and is no longer found */
	{
		Offset gone ("7001");
		ASSERT_EQ (restore_for (gone, 30), 0);
		EXPECT_EQ (_session->undo_depth (), 1u);
	}
	EXPECT_EQ (_session->undo_depth (), 0u);
	EXPECT_EQ (_session->restore_history (""), 0);
	EXPECT_EQ (_session->undo_depth (), 0u);

	/* a damaged file restores nothing and says so; a missing one is no error */
	{
		std::ofstream f (history_file ("partial"));
		f << "<UndoHistory><UndoTransaction name=\"x\"><MementoCommand obj-id=\"7001\"><Offset";
	}
	EXPECT_LT (_session->restore_history (""), 0);
	EXPECT_EQ (_session->undo_depth (), 0u);
	unlink (history_file ("partial").c_str ());
	EXPECT_EQ (_session->restore_history (""), 1);
	EXPECT_EQ (_session->undo_depth (), 0u);
}

/* A history belongs to the state it was saved with: a save without history (the setting
 * off) leaves no older history beside the new state, and a history older than the state
 * beside it (an earlier save that kept no history, an interrupted save) is not applied. */
TEST_F (UndoHistoryTest, AHistoryIsNeverAppliedToAnotherState)
{
	new_session ("stale");
	{
		Offset video ("5150");
		_session->register_with_memento_command_factory (video.id (), &video);
		video.move (*_session, 100);
		ASSERT_EQ (_session->save_state (""), 0);
		ASSERT_TRUE (VELMOR::file_exists (history_file ("stale")));

		Config->set_save_history (false);
		video.move (*_session, 200);
		ASSERT_EQ (_session->save_state (""), 0);
		EXPECT_FALSE (VELMOR::file_exists (history_file ("stale"))) << "the history of the previous state stayed";
	}
	reopen ("stale");
	{
		Offset video ("5150");
		EXPECT_EQ (restore_for (video, 200), 1);
		EXPECT_EQ (_session->undo_depth (), 0u);
	}

	/* saved with its history, then the state is written again later by a save that left
	 * the history alone */
	Config->set_save_history (true);
	{
		Offset video ("5150");
		_session->register_with_memento_command_factory (video.id (), &video);
		video.move (*_session, 300);
		ASSERT_EQ (_session->save_state (""), 0);
		ASSERT_TRUE (VELMOR::file_exists (history_file ("stale")));
	}
	reopen ("stale");
	{
		Offset video ("5150");
		EXPECT_EQ (restore_for (video, 300), 0) << "a history saved with its state comes back";
		EXPECT_EQ (_session->undo_depth (), 1u);
	}
	struct timespec older[2];
	clock_gettime (CLOCK_REALTIME, &older[0]);
	older[0].tv_sec -= 60;
	older[1] = older[0];
	ASSERT_EQ (utimensat (AT_FDCWD, history_file ("stale").c_str (), older, 0), 0);
	reopen ("stale");
	{
		Offset video ("5150");
		EXPECT_EQ (restore_for (video, 300), 1);
		EXPECT_EQ (_session->undo_depth (), 0u);
	}
}

/* Marker edits saved with the session undo after it is opened again: steps on
 * the marker list (add, remove) and on one marker (move) both come back. */
TEST_F (UndoHistoryTest, MarkerEditsUndoAfterAReload)
{
	new_session ("markers");
	auto marks = [this] () {
		std::vector<std::pair<std::string, samplepos_t>> v;
		for (auto l : _session->locations ()->list ()) {
			if (l->is_mark ()) v.emplace_back (l->name (), l->start_sample ());
		}
		std::sort (v.begin (), v.end ());
		return v;
	};
	typedef std::vector<std::pair<std::string, samplepos_t>> Marks;
	{
		Locations* locs = _session->locations ();
		_session->begin_reversible_command ("add marker");
		XMLNode& before = locs->get_state ();
		locs->add (new Location (*_session, Temporal::timepos_t (1000), Temporal::timepos_t (1000), "verse", Location::IsMark));
		locs->add (new Location (*_session, Temporal::timepos_t (5000), Temporal::timepos_t (5000), "chorus", Location::IsMark));
		_session->add_command (new ZELT::MementoCommand<Locations> (*locs, &before, &locs->get_state ()));
		_session->commit_reversible_command ();

		_session->begin_reversible_command ("remove marker");
		XMLNode& b3 = locs->get_state ();
		for (auto l : locs->list_copy ()) {
			if (l->name () == "verse") locs->remove (l);
		}
		_session->add_command (new ZELT::MementoCommand<Locations> (*locs, &b3, &locs->get_state ()));
		_session->commit_reversible_command ();
		Location* chorus = nullptr;
		for (auto l : locs->list ()) {
			if (l->name () == "chorus") chorus = l;
		}
		ASSERT_TRUE (chorus);
		_session->begin_reversible_command ("move marker");
		XMLNode& b2 = chorus->get_state ();
		chorus->set_start (Temporal::timepos_t (7000));
		_session->add_command (new ZELT::MementoCommand<Location> (*chorus, &b2, &chorus->get_state ()));
		_session->commit_reversible_command ();

		ASSERT_EQ (marks (), (Marks { { "chorus", 7000 } }));
		ASSERT_EQ (_session->save_state (""), 0);
	}

	reopen ("markers");
	ASSERT_EQ (marks (), (Marks { { "chorus", 7000 } }));
	ASSERT_EQ (_session->restore_history (""), 0);
	ASSERT_EQ (_session->undo_depth (), 3u);

	const std::vector<std::pair<const char*, Marks>> undos = {
		{ "move marker", { { "chorus", 5000 } } },
		{ "remove marker", { { "chorus", 5000 }, { "verse", 1000 } } },
		{ "add marker", {} },
	};
	for (auto const& u : undos) {
		SCOPED_TRACE (u.first);
		EXPECT_EQ (_session->next_undo (), u.first);
		_session->undo (1);
		EXPECT_EQ (marks (), u.second);
	}
	_session->redo (1);
	EXPECT_EQ (marks (), (Marks { { "chorus", 5000 }, { "verse", 1000 } }));
}

namespace {

/* counts what the session tells of the steps it builds */
struct CountingObserver : public UndoStepObserver {
	void undo_step_begun () override { ++begun; }
	void undo_step_closing (bool outermost, bool empty) override
	{
		++closing;
		if (outermost) ++outermost_closes;
		if (empty) ++empty_closes;
	}
	void undo_step_aborted () override { ++aborted; }
	int begun = 0, closing = 0, outermost_closes = 0, empty_closes = 0, aborted = 0;
};

} // namespace

/* A step opened with an operation is named by it and known as open at every level
 * of nesting until the outermost commit; an empty step is dropped on request and a
 * step with a change is not; the session's own observer hears of each. */
TEST_F (UndoHistoryTest, OperationStepsAreNamedAndKnownWhileOpen)
{
	new_session ("ops");
	CountingObserver seen;
	_session->set_undo_step_observer (&seen);
	Offset thing ("8080");
	_session->register_with_memento_command_factory (thing.id (), &thing);
	auto change = [&] (int64_t to) {
		XMLNode& before = thing.get_state ();
		thing.value = to;
		_session->add_command (new ZELT::MementoCommand<Offset> (thing, &before, &thing.get_state ()));
	};

	const std::pair<GQuark, const char*> named[] = {
		{ Operations::paste, "paste" },
		{ Operations::insert_file, "insert file" },
		{ Operations::region_drag, "region drag" },
		{ Operations::duplicate_region, "duplicate region" },
	};
	int64_t v = 0;
	for (auto const& n : named) {
		SCOPED_TRACE (n.second);
		EXPECT_FALSE (_session->current_operations_contains (n.first));
		_session->begin_reversible_command (n.first);
		EXPECT_TRUE (_session->current_operations_contains (n.first));
		/* an inner step of another kind: both are open, the outer names the entry */
		_session->begin_reversible_command (Operations::selection_grab);
		EXPECT_TRUE (_session->current_operations_contains (Operations::selection_grab));
		change (++v);
		_session->commit_reversible_command ();
		EXPECT_FALSE (_session->current_operations_contains (Operations::selection_grab));
		EXPECT_TRUE (_session->current_operations_contains (n.first));
		_session->commit_reversible_command ();
		EXPECT_FALSE (_session->current_operations_contains (n.first));
		EXPECT_EQ (_session->next_undo (), n.second);
	}
	EXPECT_EQ (_session->undo_depth (), 4u);
	EXPECT_EQ (seen.begun, 8);
	EXPECT_EQ (seen.outermost_closes, 4);

	/* an operation that found nothing to change leaves no entry */
	_session->begin_reversible_command (Operations::region_fill);
	EXPECT_TRUE (_session->abort_empty_reversible_command ());
	EXPECT_FALSE (_session->collected_undo_commands ());
	EXPECT_FALSE (_session->current_operations_contains (Operations::region_fill));
	EXPECT_EQ (seen.aborted, 1);
	EXPECT_EQ (_session->undo_depth (), 4u);
	/* one that did keeps its step */
	_session->begin_reversible_command (Operations::region_fill);
	change (++v);
	EXPECT_FALSE (_session->abort_empty_reversible_command ());
	_session->commit_reversible_command ();
	EXPECT_EQ (_session->undo_depth (), 5u);
	EXPECT_EQ (_session->next_undo (), "fill region");

	/* without an observer the steps still work and nobody is told */
	_session->set_undo_step_observer (nullptr);
	_session->begin_reversible_command ("plain");
	change (++v);
	_session->commit_reversible_command ();
	EXPECT_EQ (seen.begun, 10);
	EXPECT_EQ (_session->undo_depth (), 6u);
}

/* An operation without a name (quark zero, or a number never handed out as a
 * quark) still opens a step that records, commits and undoes; it is simply
 * unnamed, and it is not mistaken for any named operation. */
TEST_F (UndoHistoryTest, AnOperationWithoutANameStillRecordsItsStep)
{
	new_session ("noname");
	Offset thing ("8181");
	_session->register_with_memento_command_factory (thing.id (), &thing);
	const GQuark unnamed[] = { 0, GQuark (0x7ffffff0) }; /* none, and one far past any handed out */
	int64_t v = 0;
	for (GQuark q : unnamed) {
		SCOPED_TRACE (q);
		const size_t depth = _session->undo_depth ();
		_session->begin_reversible_command (q);
		EXPECT_FALSE (_session->current_operations_contains (q));
		EXPECT_FALSE (_session->current_operations_contains (Operations::paste));
		XMLNode& before = thing.get_state ();
		thing.value = ++v;
		_session->add_command (new ZELT::MementoCommand<Offset> (thing, &before, &thing.get_state ()));
		_session->commit_reversible_command ();
		EXPECT_EQ (_session->undo_depth (), depth + 1);
		EXPECT_EQ (_session->next_undo (), "");
		_session->undo (1);
		EXPECT_EQ (thing.value, v - 1) << "the unnamed step undoes its change";
		_session->redo (1);
		EXPECT_EQ (thing.value, v);
	}
}

/* A session saved before the marker list kept an id opens without complaint, and
 * marker steps made after that undo across the next reload. */
TEST_F (UndoHistoryTest, AMarkerListSavedWithoutAnIdStillLoadsAndUndoes)
{
	new_session ("oldmarks");
	_session->locations ()->add (new Location (*_session, Temporal::timepos_t (2000), Temporal::timepos_t (2000), "intro", Location::IsMark));
	ASSERT_EQ (_session->save_state (""), 0);
	const std::string state = _dir + "/oldmarks/oldmarks" + statefile_suffix;
	{
		XMLTree t;
		ASSERT_TRUE (t.read (state));
		XMLNode* locs = t.root ()->child ("Locations");
		ASSERT_TRUE (locs && locs->property ("id"));
		locs->remove_property ("id");
		ASSERT_TRUE (t.write (state));
	}
	unlink (history_file ("oldmarks").c_str ());
	reopen ("oldmarks");
	auto names = [this] () {
		std::vector<std::string> v;
		for (auto l : _session->locations ()->list ()) {
			if (l->is_mark ()) v.push_back (l->name ());
		}
		std::sort (v.begin (), v.end ());
		return v;
	};
	ASSERT_EQ (names (), (std::vector<std::string> { "intro" }));
	EXPECT_EQ (_session->restore_history (""), 1);

	Locations* locs = _session->locations ();
	_session->begin_reversible_command ("add marker");
	XMLNode& before = locs->get_state ();
	locs->add (new Location (*_session, Temporal::timepos_t (9000), Temporal::timepos_t (9000), "outro", Location::IsMark));
	_session->add_command (new ZELT::MementoCommand<Locations> (*locs, &before, &locs->get_state ()));
	_session->commit_reversible_command ();
	ASSERT_EQ (_session->save_state (""), 0);

	reopen ("oldmarks");
	ASSERT_EQ (names (), (std::vector<std::string> { "intro", "outro" }));
	ASSERT_EQ (_session->restore_history (""), 0);
	ASSERT_EQ (_session->undo_depth (), 1u);
	_session->undo (1);
	EXPECT_EQ (names (), (std::vector<std::string> { "intro" }));
}

/* Objects register from more than one thread (the butler adds the markers of
 * dropouts while the GUI adds the user's), and go from either: every living object
 * is found by its id afterwards, and none that went. */
TEST (MementoCommandFactoryTest, ObjectsRegisteredAndDestroyedFromTwoThreadsAtOnceAreEachFoundOrGone)
{
	MementoCommandFactory factory;
	const int each = 4000;
	std::vector<std::unique_ptr<Offset>> kept[2];
	std::vector<std::string> gone[2];
	auto work = [&] (int side) {
		for (int n = 0; n < each; ++n) {
			const std::string id = std::to_string (1000000 + side * each + n);
			std::unique_ptr<Offset> o (new Offset (id));
			factory.register_object (o->id (), o.get ());
			if (n % 3 == 0) {
				gone[side].push_back (id);
				o.reset ();
			} else {
				kept[side].push_back (std::move (o));
			}
		}
	};
	std::thread butler (work, 1);
	work (0);
	butler.join ();

	for (int side = 0; side < 2; ++side) {
		for (auto const& o : kept[side]) {
			ASSERT_EQ (factory.find (o->id ()), o.get ()) << o->id ().to_s ();
		}
		for (auto const& id : gone[side]) {
			ASSERT_EQ (factory.find (ZELT::ID (id)), nullptr) << id;
		}
	}
}
