/*
 * Checks a store that keeps string properties per object id in an XML tree, first by direct calls
 * and then by exchanging whole states. The first test sets, reads and removes properties and
 * nodes. The second feeds in a tree with duplicate, id-less and foreign children, and separates
 * what the index sees from what merely survives in the tree. Nodes from get_or_add_node stay with
 * the store, while get_state hands over a tree that the caller must free.
 */
#include "config/gui_object_state.h"

#include "../common/folders_test_env.h"

using std::string;

TEST (GUIObjectStateTest, PropertiesByObject)
{
	GUIObjectState s;
	bool missing = false;

	EXPECT_EQ (s.get_string ("route 1", "visible", &missing), "");
	EXPECT_TRUE (missing);
	EXPECT_EQ (s.get_string ("route 1", "visible", nullptr), "");

	s.set_property ("route 1", "visible", true);
	s.set_property ("route 1", "height", 68);
	s.set_property ("route 1", "color", string (""));
	// The bool comes back as the text "1". The lookup also clears the flag that an earlier miss
	// had set, so callers need no reset between calls.
	EXPECT_EQ (s.get_string ("route 1", "visible", &missing), "1");
	EXPECT_FALSE (missing);
	EXPECT_EQ (s.get_string ("route 1", "color", &missing), "");
	EXPECT_FALSE (missing) << "an empty value is a value";
	EXPECT_EQ (s.get_string ("route 1", "nothing", &missing), "");
	EXPECT_TRUE (missing);

	XMLNode* n = s.get_or_add_node ("route 1");
	EXPECT_EQ (s.get_or_add_node ("route 1"), n);

	s.remove_property ("route 1", "height");
	// Removing from an unknown id must not create it: "nobody" is absent from the id list compared
	// further down.
	s.remove_property ("nobody", "height");
	s.get_string ("route 1", "height", &missing);
	EXPECT_TRUE (missing);

	/* nested objects, found by id among a node's own children */
	XMLNode* proc = GUIObjectState::get_or_add_node (n, "processor 7");
	EXPECT_EQ (GUIObjectState::get_or_add_node (n, "processor 7"), proc);
	EXPECT_EQ (GUIObjectState::get_node (n, "processor 7"), proc);
	// get_state returns a reference, yet the caller owns the node behind it, so its address goes
	// straight into a unique_ptr.
	std::unique_ptr<XMLNode> top (&s.get_state ());
	EXPECT_EQ (GUIObjectState::get_node (top.get (), "processor 7"), nullptr) << "no descent into grandchildren";

	/* ids in byte order */
	s.get_or_add_node ("c");
	s.get_or_add_node ("a");
	s.get_or_add_node ("B");
	s.get_or_add_node ("10");
	s.get_or_add_node ("9");
	// Byte order puts "10" before "9" because '1' is below '9', and "B" before "a" because
	// capitals precede small letters. "processor 7" is absent since it is nested in "route 1".
	std::list<string> const expected = { "10", "9", "B", "a", "c", "route 1" };
	EXPECT_EQ (s.all_ids (), expected);

	s.remove_node ("a");
	s.get_string ("a", "x", &missing);
	EXPECT_TRUE (missing);
	// Six ids less "a" leave five, which also shows that the failed lookup of "a" did not bring it
	// back.
	EXPECT_EQ (s.all_ids ().size (), 5u);
}

TEST (GUIObjectStateTest, StateRoundTripAndOddNodes)
{
	XMLNode in ("GUIObjectState");
	XMLNode* a = in.add_child ("Object");
	a->set_property ("id", "dup");
	a->set_property ("n", "first");
	XMLNode* b = in.add_child ("Object");
	b->set_property ("id", "dup");
	b->set_property ("n", "second");
	in.add_child ("Object")->set_property ("other", "no id");
	in.add_child ("Something")->set_property ("id", "foreign");

	GUIObjectState s;
	XMLNode wrong ("Object");
	s.set_property ("kept", "v", string ("1"));
	EXPECT_EQ (s.set_state (wrong), -1);
	EXPECT_EQ (s.get_string ("kept", "v"), "1") << "a refused node changes nothing";

	ASSERT_EQ (s.set_state (in), 0);
	EXPECT_EQ (s.get_string ("kept", "v"), "") << "the whole state was replaced";
	EXPECT_EQ (s.get_string ("dup", "n"), "second") << "of two with one id, the last is indexed";
	EXPECT_EQ (s.all_ids (), std::list<string> ({ "dup" })) << "only Object children with an id";

	std::unique_ptr<XMLNode> out (&s.get_state ());
	EXPECT_EQ (out->children ().size (), 4u) << "odd children survive";
	// The static lookup returns the first child with the id, while get_string goes through the
	// index, which holds the last. The same id therefore gives "first" here and "second" above.
	EXPECT_EQ (GUIObjectState::get_node (out.get (), "dup")->property ("n")->value (), "first");

	GUIObjectState copy;
	copy.set_property ("kept", "v", string ("1"));
	EXPECT_EQ (copy.load (wrong), -1) << "load refuses what set_state refuses";
	EXPECT_EQ (copy.get_string ("kept", "v"), "1");
	EXPECT_EQ (copy.load (*out), 0);
	std::unique_ptr<XMLNode> again (&copy.get_state ());
	EXPECT_TRUE (*again == *out);
	EXPECT_EQ (copy.all_ids (), s.all_ids ());

	s.remove_node ("dup");
	std::unique_ptr<XMLNode> after (&s.get_state ());
	// Of the four children, the Object without an id and the Something node remain.
	EXPECT_EQ (after->children ().size (), 2u) << "both children with the id go";

	s.remove_node ("foreign");
	std::unique_ptr<XMLNode> last (&s.get_state ());
	EXPECT_EQ (last->children ().size (), 1u) << "unindexed children with the id are removed too";
}
