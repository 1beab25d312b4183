/*
 * Runs a small object with three properties through saving, loading, change tracking and the
 * folder-kept XML. Its setters store a value and then announce it, while set_state takes the id,
 * the extra XML and the values from a node and announces the changed ones in one go. Tests that
 * load state build one object, take its XML and feed it to a second, so nothing but the node links
 * the two.
 */
#include <gtest/gtest.h>

#include <memory>

#include "test_util.h"
#include "zelt/properties.h"
#include "zelt/stateful.h"

using namespace ZELT;

namespace {

namespace Props {
// The text is the key: property_id("name") has to find this same descriptor's id again in
// PropertyIdsAndChangeSets.
PropertyDescriptor<std::string> name("name");
PropertyDescriptor<int64_t> length("length");
PropertyDescriptor<bool> muted("muted");
} // namespace Props

class Thing : public StatefulDestructible
{
public:
	Thing() : _name(Props::name, "untitled"), _length(Props::length, 0), _muted(Props::muted, false)
	{
		add_property(_name);
		add_property(_length);
		add_property(_muted);
	}
	void set_name(const std::string& n)
	{
		// Stored before it is announced, so a handler that calls name() gets the new text.
		_name = n;
		send_change(Props::name);
	}
	using Stateful::set_values;
	void set_length(int64_t l)
	{
		_length = l;
		send_change(Props::length);
	}
	const std::string& name() const { return _name.val(); }
	int64_t length() const { return _length.val(); }

	// Hands out a new heap node by reference; the caller owns it, which is why the tests put its
	// address into a unique_ptr.
	XMLNode& get_state() const override
	{
		XMLNode* n = new XMLNode("Thing");
		n->set_property("id", id());
		add_properties(*n);
		if (extra_xml_root()) {
			n->add_child_copy(*extra_xml_root());
		}
		return *n;
	}
	// The version argument is ignored, so ExtraXml can pass 0. set_values returns the set of
	// properties that it changed, and that set is what gets announced.
	int set_state(const XMLNode& node, int) override
	{
		set_id(node);
		save_extra_xml(node);
		send_change(set_values(node));
		return 0;
	}

	Property<std::string> _name;
	Property<int64_t> _length;
	Property<bool> _muted;
};

} // namespace

TEST(Stateful, StateRoundTripAndChangeAnnouncement)
{
	Thing a;
	a.set_name("Kick");
	a.set_length(480);
	std::unique_ptr<XMLNode> state(&a.get_state());

	Thing b;
	PropertyChange seen;
	ScopedConnection c;
	b.PropertyChanged.connect_same_thread(c, [&](const PropertyChange& pc) { seen.add(pc); });
	b.set_state(*state, Stateful::current_state_version);
	EXPECT_EQ(b.name(), "Kick");
	EXPECT_EQ(b.length(), 480);
	EXPECT_EQ(b.id(), a.id());
	EXPECT_TRUE(seen.contains(Props::name));
	EXPECT_TRUE(seen.contains(Props::length));
	EXPECT_FALSE(seen.contains(Props::muted)); /* unchanged value is not announced */
}

TEST(Stateful, RegeneratedIdsWhileCopying)
{
	Thing a;
	std::unique_ptr<XMLNode> state(&a.get_state());
	Thing b;
	Stateful::set_regenerate_xml_and_string_ids_in_this_thread(true);
	b.set_state(*state, Stateful::current_state_version);
	// The switch outlasts the load, so it is turned off here; otherwise c would not get a's id
	// either.
	Stateful::set_regenerate_xml_and_string_ids_in_this_thread(false);
	EXPECT_NE(b.id(), a.id());
	Thing c;
	c.set_state(*state, Stateful::current_state_version);
	EXPECT_EQ(c.id(), a.id());
}

TEST(Stateful, ChangeTrackingGivesOldAndNewValues)
{
	Thing t;
	t.set_name("one");
	// Makes "one" and the length 0 the values that later changes are measured against.
	t.clear_changes();
	EXPECT_FALSE(t.changed());
	t.set_name("two");
	t.set_name("three");
	t.set_length(10);
	EXPECT_TRUE(t.changed());

	std::unique_ptr<PropertyList> pl(t.get_changes_as_properties(nullptr));
	// Three setter calls leave two entries: both name changes fold into one that runs from "one"
	// to "three", without "two".
	ASSERT_EQ(pl->size(), 2u);
	auto const* np = pl->property(Props::name);
	ASSERT_NE(np, nullptr);
	EXPECT_EQ(np->original(), "one");
	EXPECT_EQ(np->val(), "three");

	/* back to the original value: no change left */
	t.set_name("one");
	t.set_length(0);
	EXPECT_FALSE(t.changed());
}

TEST(Stateful, SuspendedChangesAreAnnouncedOnceAtTheEnd)
{
	Thing t;
	std::vector<PropertyChange> seen;
	ScopedConnection c;
	t.PropertyChanged.connect_same_thread(c, [&](const PropertyChange& pc) { seen.push_back(pc); });
	t.suspend_property_changes();
	// Suspensions nest: two of them need two resumes, so the first resume below still announces
	// nothing.
	t.suspend_property_changes();
	t.set_name("a");
	t.set_length(3);
	t.set_name("b");
	t.resume_property_changes();
	EXPECT_TRUE(seen.empty());
	t.resume_property_changes();
	ASSERT_EQ(seen.size(), 1u);
	EXPECT_TRUE(seen[0].contains(Props::name));
	EXPECT_TRUE(seen[0].contains(Props::length));
	/* an unmatched resume does nothing */
	t.resume_property_changes();
	EXPECT_EQ(seen.size(), 1u);
}

TEST(Stateful, ExtraXml)
{
	Thing t;
	EXPECT_EQ(t.extra_xml("UI"), nullptr);
	XMLNode* ui = new XMLNode("UI");
	ui->set_property("zoom", 3);
	t.add_extra_xml(*ui);
	// The same pointer comes back, so the object holds the node itself and not a copy; the test
	// therefore does not delete it.
	EXPECT_EQ(t.extra_xml("UI"), ui);
	XMLNode* ui2 = new XMLNode("UI");
	t.add_extra_xml(*ui2); /* replaces the node of the same name */
	EXPECT_EQ(t.extra_xml("UI"), ui2);
	EXPECT_EQ(t.extra_xml_root()->children().size(), 1u);
	// With true a missing node is made, where the plain lookup at the top returned null.
	XMLNode* made = t.extra_xml("Editor", true);
	ASSERT_NE(made, nullptr);
	EXPECT_EQ(made->name(), "Editor");

	std::unique_ptr<XMLNode> state(&t.get_state());
	Thing u;
	u.set_state(*state, 0);
	ASSERT_NE(u.extra_xml("Editor"), nullptr);
	ASSERT_NE(u.extra_xml("UI"), nullptr);
}

TEST(Stateful, PropertyIdsAndChangeSets)
{
	EXPECT_EQ(property_id("name"), Props::name.property_id);
	EXPECT_STREQ(property_name(Props::length.property_id), "length");
	EXPECT_EQ(find_property_id("never-registered-name"), 0u);
	PropertyChange a(Props::name);
	PropertyChange b;
	b.add(Props::length);
	EXPECT_FALSE(a.contains(b));
	b.add(Props::name);
	// True although a lacks length: contains asks whether the sets share a property, not whether
	// one includes the other.
	EXPECT_TRUE(a.contains(b));
}

TEST(Stateful, IdsAreUniqueAndReadBack)
{
	ID a, b;
	EXPECT_NE(a, b);
	ID c(a.to_s());
	EXPECT_EQ(a, c);
	ID big("900000000000");
	// Must be made after big, since reading that text is what pushes the following ids above it.
	ID fresh;
	EXPECT_GT(fresh.get(), big.get()); /* new ids never repeat one seen in text */
	EXPECT_EQ(ID("not a number").get(), 0u);
	ID r = a;
	r.reset();
	EXPECT_NE(r, a);
	EXPECT_EQ(ID(0).get(), 0u);
	EXPECT_EQ(ID(7u), ID(uint64_t(7)));
}

TEST(Stateful, InstantXmlIsKeptInAFolder)
{
	// The using lines make these two members callable from the test.
	struct Holder : public Thing
	{
		using Stateful::add_instant_xml;
		using Stateful::instant_xml;
	};
	TempDir d;
	{
		Holder h;
		XMLNode editor("Editor");
		editor.set_property("zoom", 4);
		h.add_instant_xml(editor, d.path());
		editor.set_property("zoom", 5);
		h.add_instant_xml(editor, d.path()); /* replaces */
		ASSERT_NE(h.instant_xml("Editor", d.path()), nullptr);
	}
	// Has never been given an Editor node, so the zoom of 5 can come only from the folder.
	Holder fresh;
	XMLNode* e = fresh.instant_xml("Editor", d.path());
	ASSERT_NE(e, nullptr);
	EXPECT_EQ(e->attribute_value("zoom"), "5");
	EXPECT_EQ(fresh.instant_xml("Mixer", d.path()), nullptr);
}

TEST(Stateful, ValuesFromAPropertyList)
{
	PropertyList plist;
	plist.add(Props::name, "from list");
	plist.add(Props::length, 960);
	EXPECT_FALSE(plist.add(Props::length, 1)); /* one value per property */
	Thing t;
	PropertyChange c = t.set_values(plist);
	EXPECT_EQ(t.name(), "from list");
	// Still 960: the refused second add left the first value in place.
	EXPECT_EQ(t.length(), 960);
	EXPECT_TRUE(c.contains(Props::name));
	EXPECT_TRUE(c.contains(Props::length));
	PropertyList copy(plist);
	EXPECT_EQ(copy.size(), 2u);
	EXPECT_EQ(copy.property(Props::name)->val(), "from list");
}
