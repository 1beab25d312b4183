/*
 * Checks that a TempoMap survives a trip through XML, that a bad state is refused with the map
 * left as it was, and that TempoCommand publishes its stored states on undo and redo. The map
 * tests capture a state with state_of, load it and compare maps. ErrorLog hears the global error
 * channel while it lives, so its scope decides which reports count. The command tests use the
 * shared map instead: they reset it and the thread's pointer at both ends, and edit a write copy
 * between two captured states.
 */
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "temporal/tempo.h"

#include "test_util.h"

using namespace Temporal;
using temporal_test::sec;

namespace {

/* Collects what reaches the error channel. */
class ErrorLog : public ZELT::Receiver {
public:
	ErrorLog () { listen_to (ZELT::error); }
	// Hanging up here, before messages is destroyed, keeps a late report from being written into a
	// dead vector.
	~ErrorLog () override { hangup (); }
	std::vector<std::string> messages;

protected:
	void receive (ZELT::Transmitter::Channel, const char* text) override { messages.push_back (text); }
};

// Builds a map with a 120 bpm start, a ramp from 90 to 180 at quarter 8, a tempo counted in
// eighths at quarter 24, 3/4 from bar 9 and one marker at 30 seconds. The malformed cases pick
// children by index, so adding or reordering points here changes which element they spoil.
std::shared_ptr<TempoMap>
busy_map ()
{
	auto m = std::make_shared<TempoMap> (Tempo (120.0, 4), Meter (4, 4));
	m->set_tempo (Tempo (90.0, 180.0, 4), timepos_t (Beats (8, 0)));
	m->set_tempo (Tempo (150.0, 8), timepos_t (Beats (24, 0)));
	m->set_continuing (*m->tempos ()[2], true);
	m->set_meter (Meter (3, 4), BBT_Argument (BBT_Time (9, 1, 0)));
	// The quotes, ampersand and angle brackets are special in XML, so the name comes back intact
	// only if writing escapes them and reading undoes it.
	m->set_bartime (BBT_Time (101, 1, 0), timepos_t::from_superclock (sec (30.0)), "verse \"A\" & <B>");
	return m;
}

// get_state returns a reference to a node that the caller has to free. Wrapping its address in a
// unique_ptr does that, also when an ASSERT leaves the test early.
std::unique_ptr<XMLNode>
state_of (TempoMap const& m)
{
	return std::unique_ptr<XMLNode> (&m.get_state ());
}

} // namespace

TEST (TempoMapState, RoundTripThroughXMLText)
{
	auto m = busy_map ();
	std::unique_ptr<XMLNode> node (state_of (*m));
	XMLTree tree (new XMLNode (*node));
	std::string const text = tree.write_buffer ();

	XMLTree back;
	ASSERT_TRUE (back.read_buffer (text));
	TempoMap loaded (Tempo (60.0, 4), Meter (7, 8));
	ASSERT_EQ (0, loaded.set_state (*back.root (), 0));
	EXPECT_TRUE (loaded == *m);
	EXPECT_EQ ("verse \"A\" & <B>", loaded.bartimes ().front ()->name ());
	for (int64_t t = 0; t < 1920LL * 100; t += 777) {
		ASSERT_EQ (m->superclock_at (Beats::ticks (t)), loaded.superclock_at (Beats::ticks (t))) << t;
	}
	std::unique_ptr<XMLNode> again (state_of (loaded));
	EXPECT_TRUE (*node == *again);
}

TEST (TempoMapState, MalformedStatesAreReportedAndChangeNothing)
{
	auto m = busy_map ();
	std::unique_ptr<XMLNode> good (state_of (*m));

	struct Case {
		char const* what;
		void (*spoil) (XMLNode&);
	};
	Case const cases[] = {
		{ "wrong root", [] (XMLNode& n) { n.set_name ("TempoMapp"); } },
		{ "no tempos", [] (XMLNode& n) { n.remove_nodes_and_delete ("Tempos"); } },
		{ "empty tempos", [] (XMLNode& n) { n.child ("Tempos")->clear_children (); } },
		{ "no meters", [] (XMLNode& n) { n.remove_nodes_and_delete ("Meters"); } },
		{ "zero length per note", [] (XMLNode& n) { n.child ("Tempos")->children ()[1]->set_property ("superclocks-per-note-type", "0"); } },
		{ "junk length per note", [] (XMLNode& n) { n.child ("Tempos")->children ()[1]->set_property ("end-superclocks-per-note-type", "fast"); } },
		{ "note type 0", [] (XMLNode& n) { n.child ("Tempos")->children ()[0]->set_property ("note-type", "0"); } },
		{ "missing quarters", [] (XMLNode& n) { n.child ("Tempos")->children ()[1]->remove_property ("quarters"); } },
		{ "junk quarters", [] (XMLNode& n) { n.child ("Tempos")->children ()[2]->set_property ("quarters", "12;0"); } },
		{ "negative quarters", [] (XMLNode& n) { n.child ("Tempos")->children ()[2]->set_property ("quarters", "-3:0"); } },
		{ "two tempos at one place", [] (XMLNode& n) { n.child ("Tempos")->children ()[2]->set_property ("quarters", n.child ("Tempos")->children ()[1]->attribute_value ("quarters")); } },
		{ "meter of 200", [] (XMLNode& n) { n.child ("Meters")->children ()[1]->set_property ("divisions-per-bar", "200"); } },
		{ "meter note value", [] (XMLNode& n) { n.child ("Meters")->children ()[0]->remove_property ("note-value"); } },
		{ "marker without bbt", [] (XMLNode& n) { n.child ("MusicTimes")->children ()[0]->set_property ("bbt", "101|0|0"); } },
		{ "marker before zero", [] (XMLNode& n) { n.child ("MusicTimes")->children ()[0]->set_property ("sclock", "-5"); } },
		{ "marker without tempo", [] (XMLNode& n) { n.child ("MusicTimes")->children ()[0]->remove_nodes_and_delete ("Tempo"); } },
		{ "superclock rate of zero", [] (XMLNode& n) { n.set_property ("superclocks-per-second", "0"); } },
	};

	for (auto const& c : cases) {
		XMLNode bad (*good);
		c.spoil (bad);
		// The cases share m, which works because a refused load must leave it equal to this copy;
		// otherwise later cases would start from an altered map.
		TempoMap before (*m);
		// A fresh log per case makes the expected count of one mean one report for this load
		// alone.
		ErrorLog log;
		EXPECT_EQ (-1, m->set_state (bad, 0)) << c.what;
		EXPECT_TRUE (before == *m) << c.what;
		ASSERT_EQ (1u, log.messages.size ()) << c.what;
		EXPECT_NE (std::string::npos, log.messages[0].find ("Tempo map state is malformed")) << log.messages[0];
		/* the map still works */
		EXPECT_EQ (sec (2.0), m->superclock_at (Beats (4, 0)));
	}
}

TEST (TempoMapState, OtherSuperclockRatesAreRescaled)
{
	auto m = busy_map ();
	std::unique_ptr<XMLNode> node (state_of (*m));
	XMLNode* mt = node->child ("MusicTimes")->children ()[0];
	// The marker keeps its real time: 30 seconds is 8467200000 superclocks at our rate and
	// 1693440000 at this one, so loading has to multiply by five. The tempo lengths are left as
	// written and are not compared.
	node->set_property ("superclocks-per-second", "56448000"); /* a fifth of ours */
	mt->set_property ("sclock", (int64_t) (sec (30.0) / 5));
	TempoMap loaded (Tempo (60.0, 4), Meter (4, 4));
	ASSERT_EQ (0, loaded.set_state (*node, 0));
	EXPECT_EQ (sec (30.0), loaded.bartimes ().front ()->sclock ());
}

TEST (TempoCommandTest, UndoAndRedoPublishStates)
{
	TempoMap::reset_to_default ();
	// Drops the thread's own map pointer, so the use calls below can't keep answering from a map
	// that an earlier test left there.
	TempoMap::_tempo_map_p.reset ();

	TempoMap::WritableSharedPtr w = TempoMap::write_copy ();
	std::unique_ptr<XMLNode> before (state_of (*w));
	w->set_tempo (Tempo (60.0, 4), timepos_t (Beats (4, 0)));
	std::unique_ptr<XMLNode> after (state_of (*w));
	TempoMap::update (w);

	TempoCommand cmd ("tempo map change", before.get (), after.get ());
	EXPECT_EQ ("tempo map change", cmd.name ());
	EXPECT_FALSE (cmd.empty ());
	before.reset (); /* the command keeps its own copies */

	int changes = 0;
	ZELT::ScopedConnection c;
	// Connected after the update above, so the count covers just the undo and the redo. The
	// connection is declared after changes and is therefore destroyed first, while the counter
	// still exists.
	TempoMap::MapChanged.connect_same_thread (c, [&changes] () { ++changes; });

	cmd.undo ();
	EXPECT_EQ (1u, TempoMap::use ()->n_tempos ());
	// The conversion goes through the current map: five quarters at 120 bpm give 2.5 seconds.
	// After the redo, four quarters take 2 seconds and the fifth takes 1 second at 60 bpm, giving
	// 3.0.
	EXPECT_EQ (sec (2.5), timepos_t (Beats (5, 0)).superclocks ());
	cmd ();
	EXPECT_EQ (2u, TempoMap::use ()->n_tempos ());
	EXPECT_EQ (sec (3.0), timepos_t (Beats (5, 0)).superclocks ());
	EXPECT_EQ (2, changes);

	/* the command's own state round trips */
	std::unique_ptr<XMLNode> cs (&cmd.get_state ());
	TempoCommand restored (*cs);
	EXPECT_EQ ("tempo map change", restored.name ());
	restored.undo ();
	EXPECT_EQ (1u, TempoMap::use ()->n_tempos ());

	TempoCommand same ("nothing", *after, *after);
	EXPECT_TRUE (same.empty ());

	/* a command whose state does not load leaves the map and reports */
	XMLNode junk ("TempoMap");
	TempoCommand broken ("broken", *after, junk);
	{
		ErrorLog log;
		// Holding the pointer keeps this map alive, so equal addresses mean the same object is
		// still published and not a new one at a reused address.
		TempoMap::SharedPtr now = TempoMap::use ();
		broken ();
		EXPECT_EQ (now.get (), TempoMap::use ().get ());
		EXPECT_EQ (1u, log.messages.size ());
	}
	XMLNode wrong ("Command");
	ErrorLog log;
	EXPECT_EQ (-1, restored.set_state (wrong, 0));
	EXPECT_EQ (1u, log.messages.size ());
	TempoMap::reset_to_default ();
	TempoMap::_tempo_map_p.reset ();
}

TEST (TempoMapState, HostileValuesNeverBreakTheMap)
{
	auto m = busy_map ();
	std::unique_ptr<XMLNode> good (state_of (*m));
	char const* const nasty[] = { "", "-1", "0", "1", "127", "128", "99999999999999999999", "-9223372036854775808", "9223372036854775807", "nan", "inf", "1e308", "a:b", "4611686018427387903:0", "1|1|1|1", "0|0|0", "2147483647|2147483647|2147483647" };

	/* every property of every node, set to every nasty value in turn */
	std::vector<std::pair<XMLNode*, std::string>> props;
	std::vector<XMLNode*> todo { good.get () };
	while (!todo.empty ()) {
		XMLNode* n = todo.back ();
		todo.pop_back ();
		for (XMLProperty const* p : n->properties ()) {
			props.push_back ({ n, p->name () });
		}
		for (XMLNode* c : n->children ()) {
			todo.push_back (c);
		}
	}
	ASSERT_GT (props.size (), 20u);

	ErrorLog log;
	int accepted = 0;
	for (auto const& np : props) {
		// The state is damaged in place, so the saved value has to go back before the next
		// property is tried, or the damage would pile up.
		std::string const keep = np.first->attribute_value (np.second.c_str ());
		for (char const* v : nasty) {
			np.first->set_property (np.second, std::string (v));
			TempoMap t (*m);
			if (t.set_state (*good, 0) == 0) {
				++accepted;
			} else {
				ASSERT_TRUE (t == *m) << np.second << "=" << v;
			}
			/* whatever was accepted still converts, monotonically */
			superclock_t prev = t.superclock_at (Beats ());
			for (int b = 1; b < 200; b += 7) {
				superclock_t const s = t.superclock_at (Beats (b, 0));
				ASSERT_GE (s, prev) << np.second << "=" << v;
				prev = s;
				(void) t.bbt_at (Beats (b, 0));
			}
			TempoMapPoints pts;
			t.get_grid (pts, 0, sec (10.0), 0, 4);
		}
		np.first->set_property (np.second, keep);
	}
	// Both outcomes must have occurred, otherwise one branch of the loop above would have gone
	// untested.
	EXPECT_GT (accepted, 0);
	EXPECT_FALSE (log.messages.empty ());
}

TEST (TempoMapState, WhateverTheEditsMakeLoadsBack)
{
	temporal_test::Lcg rng (7);
	for (int round = 0; round < 40; ++round) {
		auto m = std::make_shared<TempoMap> (Tempo (120.0, 4), Meter (4, 4));
		for (int e = 0; e < 25; ++e) {
			// range leaves out its upper bound: this draws 0 to 6, and default is reached for 6
			// alone. The same rule makes 0 to n_tempos a valid index draw, provided the map holds
			// at least one tempo, as range takes a remainder by the width.
			switch (rng.range (0, 7)) {
			case 0:
				m->set_tempo (Tempo (20.0 + rng.range (0, 300), 20.0 + rng.range (0, 300), (int) (1 << rng.range (0, 4))), timepos_t (Beats::ticks (rng.range (0, 1920 * 200))));
				break;
			case 1:
				m->set_meter (Meter ((int) rng.range (1, 13), (int) (1 << rng.range (0, 5))), timepos_t::from_superclock (rng.range (0, sec (120.0))));
				break;
			case 2:
				m->set_bartime (BBT_Time ((int) rng.range (-5, 500), (int) rng.range (-1, 9), (int) rng.range (-10, 3000)), timepos_t::from_superclock (rng.range (0, sec (120.0))), "m");
				break;
			case 3:
				m->set_ramped (*m->tempos ()[rng.range (0, (int64_t) m->n_tempos ())], rng.range (0, 2));
				break;
			case 4:
				m->set_continuing (*m->tempos ()[rng.range (0, (int64_t) m->n_tempos ())], rng.range (0, 2));
				break;
			case 5:
				m->remove_tempo (*m->tempos ()[rng.range (0, (int64_t) m->n_tempos ())]);
				break;
			default:
				m->move_meter (*m->meters ()[rng.range (0, (int64_t) m->n_meters ())], timepos_t (Beats::ticks (rng.range (0, 1920 * 200))), false);
				break;
			}
		}
		std::unique_ptr<XMLNode> node (state_of (*m));
		TempoMap loaded (Tempo (60.0, 4), Meter (4, 4));
		ASSERT_EQ (0, loaded.set_state (*node, 0)) << round;
		ASSERT_TRUE (loaded == *m) << round;
		/* and every point converts monotonically */
		superclock_t prev = -1;
		for (Point const* p : loaded.points ()) {
			ASSERT_GE (p->sclock (), prev) << round;
			prev = p->sclock ();
		}
	}
}

#include "zelt/history_owner.h"

TEST (TempoCommandTest, ScopedEditThroughAnUndoHistory)
{
	TempoMap::reset_to_default ();
	TempoMap::_tempo_map_p.reset ();
	ZELT::HistoryOwner history ("session");

	/* the editor's scoped edit: copy, state before, change, state after, command, publish */
	history.begin_reversible_command ("add tempo mark");
	TempoMap::WritableSharedPtr w = TempoMap::write_copy ();
	std::unique_ptr<XMLNode> before (state_of (*w));
	w->set_tempo (Tempo (90.0, 4), timepos_t (Beats (8, 0)));
	std::unique_ptr<XMLNode> after (state_of (*w));
	// Nothing here deletes the command; the history takes it over, along with its copies of both
	// states.
	history.add_command (new TempoCommand ("tempo map change", before.get (), after.get ()));
	TempoMap::update (w);
	history.commit_reversible_command ();
	ASSERT_EQ (1u, history.undo_history ().undo_depth ());

	history.undo (1);
	EXPECT_EQ (1u, TempoMap::use ()->n_tempos ());
	history.redo (1);
	EXPECT_EQ (2u, TempoMap::use ()->n_tempos ());
	EXPECT_NEAR (90.0, TempoMap::use ()->tempo_at (timepos_t (Beats (9, 0))).note_types_per_minute (), 1e-6);

	/* a drag that changed nothing leaves no undo step */
	history.begin_reversible_command ("move tempo");
	TempoMap::WritableSharedPtr same = TempoMap::write_copy ();
	std::unique_ptr<XMLNode> s0 (state_of (*same));
	// Two captures of an unedited copy are equal, which makes the command empty. The copy is still
	// published, yet the depth stays at the one earlier step.
	std::unique_ptr<XMLNode> s1 (state_of (*same));
	history.add_command (new TempoCommand ("move tempo", *s0, *s1));
	TempoMap::update (same);
	history.commit_reversible_command ();
	EXPECT_EQ (1u, history.undo_history ().undo_depth ());

	TempoMap::reset_to_default ();
	TempoMap::_tempo_map_p.reset ();
}
