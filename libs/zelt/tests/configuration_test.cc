/*
 * Exercises configuration variables alone and gathered in a small Configuration, from setting a
 * value to storing it as XML and reading it back. TestConfig passes its variables through one
 * list, so writing, reading and listing names cover the same options in the same order. A state
 * goes from get_state through an XMLTree to a file, and returns through set_state, which announces
 * an option only when its value changes. Faulty values, an unparsable file, the shared keyword
 * table and values altered on setting are checked as well.
 */
#include <gtest/gtest.h>

#include <memory>

#include "test_util.h"
#include "zelt/configuration.h"
#include "zelt/xml.h"

using namespace ZELT;

namespace {
enum Shape { Traditional, Rectified };
// Registers the names of Shape through a static object, before the tests run, so that a Shape
// option can be written and read by name.
struct ShapeRegistration
{
	ShapeRegistration() { EnumWriter::instance().register_distinct(typeid(Shape).name(), {Traditional, Rectified}, {"Traditional", "Rectified"}); }
} shape_registration;

/* a small configuration as a program would write it */
class TestConfig : public Configuration
{
public:
	TestConfig() : font_scale("font-scale", 1.0f), name("name", "default"), shape("shape", Traditional), count("count", 3), big("big", 1)
	{
	}

	ConfigVariable<float> font_scale;
	ConfigVariable<std::string> name;
	ConfigVariable<Shape> shape;
	ConfigVariable<int32_t> count;
	ConfigVariable<uint64_t> big;

	// Order matters: options are written and announced in this order, which the round-trip test
	// compares. An option left out here is neither stored nor restored.
	std::vector<ConfigVariableBase*> all() { return {&font_scale, &name, &shape, &count, &big}; }

	void map_parameters(std::function<void(std::string)>& f) override
	{
		for (auto* v : all()) {
			f(v->name());
		}
	}
	XMLNode* get_variables(const std::string& which) const override
	{
		XMLNode* n = new XMLNode(which);
		// The cast is needed because all() hands out non-const pointers and is not const itself,
		// while this method is.
		for (auto* v : const_cast<TestConfig*>(this)->all()) {
			v->add_to_node(*n);
		}
		return n;
	}
	void set_variables(const XMLNode& node) override
	{
		for (auto* v : all()) {
			// True only for a changed value, so an unchanged or refused option stays silent.
			if (v->set_from_node(node)) {
				ParameterChanged(v->name());
			}
		}
	}
	XMLNode& get_state() const override
	{
		// Allocated anew on each call and returned by reference, so the caller has to take over
		// the node.
		XMLNode* root = new XMLNode("Config");
		root->add_child_nocopy(*get_variables("UI"));
		return *root;
	}
	int set_state(const XMLNode& node, int) override
	{
		for (auto* c : node.children("UI")) {
			set_variables(*c);
		}
		return 0;
	}
};
} // namespace

TEST(Configuration, SetNotifiesOnlyOnChange)
{
	ConfigVariable<float> v("font-scale", 1.0f);
	EXPECT_FALSE(v.set(1.0f));
	EXPECT_EQ(v.misses(), 1u);
	EXPECT_EQ(v.notifications(), 0u);
	EXPECT_TRUE(v.set(1.5f));
	EXPECT_EQ(v.notifications(), 1u);
	EXPECT_EQ(v.get(), 1.5f);
	EXPECT_EQ(v.get_as_string(), "1.5");
}

TEST(Configuration, WriteReadNotifyOnlyWhatChanged)
{
	TempDir dir;
	TestConfig a;
	a.font_scale.set(2.0f);
	a.name.set("with \"quotes\" & <angles>");
	a.shape.set(Rectified);
	a.big.set(18446744073709551615ull);

	XMLTree out(&a.get_state());
	ASSERT_TRUE(out.write(dir.file("config")));

	TestConfig b;
	std::vector<std::string> announced;
	ScopedConnection c;
	b.ParameterChanged.connect_same_thread(c, [&](std::string k) { announced.push_back(k); });
	XMLTree in;
	ASSERT_TRUE(in.read(dir.file("config")));
	b.set_state(*in.root(), 0);
	// count is absent because both objects hold its default of 3.
	EXPECT_EQ(announced, (std::vector<std::string>{"font-scale", "name", "shape", "big"}));
	EXPECT_EQ(b.font_scale.get(), 2.0f);
	EXPECT_EQ(b.name.get(), "with \"quotes\" & <angles>");
	EXPECT_EQ(b.shape.get(), Rectified);
	EXPECT_EQ(b.big.get(), 18446744073709551615ull);

	/* reading the same again changes nothing and announces nothing */
	announced.clear();
	b.set_state(*in.root(), 0);
	EXPECT_TRUE(announced.empty());
}

TEST(Configuration, OnlyModifiedOptionsWhenAsked)
{
	TestConfig c;
	c.count.set(7);
	XMLNode section("UI");
	for (auto* v : c.all()) {
		/* defaults of a fresh configuration */
		TestConfig fresh;
		std::string dflt;
		for (auto* f : fresh.all()) {
			if (f->name() == v->name()) {
				dflt = f->get_as_string();
			}
		}
		// Only count differs, 7 against the default text 3, so a single Option is added.
		v->add_to_node_if_modified(section, dflt);
	}
	ASSERT_EQ(section.children().size(), 1u);
	EXPECT_EQ(section.children()[0]->attribute_value("name"), "count");
	EXPECT_EQ(section.children()[0]->attribute_value("value"), "7");
}

TEST(Configuration, BadValuesLeaveTheOptionAndSayWhy)
{
	TestConfig c;
	XMLNode section("UI");
	XMLNode* o = section.add_child("Option");
	o->set_property("name", "count");
	o->set_property("value", "lots");
	XMLNode* s = section.add_child("Option");
	s->set_property("name", "shape");
	s->set_property("value", "Triangular");
	XMLNode* f = section.add_child("Option");
	f->set_property("name", "font-scale"); /* no value at all */

	MessageCatcher mc;
	std::vector<std::string> announced;
	ScopedConnection conn;
	c.ParameterChanged.connect_same_thread(conn, [&](std::string k) { announced.push_back(k); });
	c.set_variables(section);
	EXPECT_TRUE(announced.empty());
	EXPECT_EQ(c.count.get(), 3);
	EXPECT_EQ(c.shape.get(), Traditional);
	EXPECT_EQ(c.font_scale.get(), 1.0f);
	// One warning for each faulty option: a word in place of a number, an unregistered shape name
	// and an absent value.
	EXPECT_EQ(mc.warnings.size(), 3u);
	EXPECT_TRUE(mc.said("lots"));
}

TEST(Configuration, MalformedFileKeepsPreviousValues)
{
	TempDir dir;
	// The Option element is never closed, so parsing fails and root is null; a caller has to check
	// read before dereferencing root.
	ASSERT_TRUE(write_file_atomically(dir.file("config"), "<Config><UI><Option name=\"count\" value=\"9\"></UI>"));
	TestConfig c;
	c.count.set(4);
	MessageCatcher mc;
	XMLTree in;
	EXPECT_FALSE(in.read(dir.file("config")));
	EXPECT_EQ(in.root(), nullptr);
	EXPECT_FALSE(mc.errors.empty());
	EXPECT_EQ(c.count.get(), 4);
}

TEST(Configuration, KeywordTable)
{
	EXPECT_EQ(Configuration::get_metadata("zelt-test-key"), nullptr);
	EXPECT_TRUE(Configuration::add_metadata("zelt-test-key", {"FADER", "GAIN"}));
	// A key already present is refused and keeps its first words.
	EXPECT_FALSE(Configuration::add_metadata("zelt-test-key", {"OTHER"}));
	const std::vector<std::string>* m = Configuration::get_metadata("zelt-test-key");
	ASSERT_NE(m, nullptr);
	EXPECT_EQ(*m, (std::vector<std::string>{"FADER", "GAIN"}));
}

TEST(Configuration, MutatedValues)
{
	ConfigVariableWithMutation<std::string> path("path", " /a ", [](const std::string& s) {
		std::string r = s;
		while (!r.empty() && r.front() == ' ') {
			r.erase(r.begin());
		}
		while (!r.empty() && r.back() == ' ') {
			r.pop_back();
		}
		return r;
	});
	EXPECT_EQ(path.get(), "/a");
	// Trimming comes before the comparison, so this equals the stored /a and counts as no change.
	EXPECT_FALSE(path.set("/a  "));
	EXPECT_TRUE(path.set(" /b"));
	EXPECT_EQ(path.get(), "/b");
}
