/*
 * Checks the XML tree from building and editing nodes to writing, reading and validating
 * documents. Round trips write a tree, read it into a second one and compare the two node by node.
 * The other half feeds in broken or oversized documents and expects an error message and an
 * unchanged earlier root. Files live in a TempDir, and a MessageCatcher is created just before the
 * call whose errors matter.
 */
#include <gtest/gtest.h>

#include "test_util.h"
#include "zelt/file_utils.h"
#include "zelt/xml.h"

TEST(XML, RoundTripThroughFileKeepsEverything)
{
	TempDir dir;
	XMLNode* root = new XMLNode("Session");
	// Quotes, angle brackets and the ampersand must be escaped on writing and come back as they
	// were.
	root->set_property("name", "My \"quoted\" <session> & co");
	root->set_property("rate", 48000);
	root->set_property("gain", 0.25f);
	root->set_property("active", true);
	XMLNode* routes = root->add_child("Routes");
	for (int i = 0; i < 3; ++i) {
		XMLNode* r = routes->add_child("Route");
		r->set_property("id", i);
		r->set_property("name", "Bass ünïcode ♪");
	}
	XMLNode* events = root->add_child("Events");
	events->add_content("0 1\n10 0.5\n");

	XMLTree out;
	// The tree takes the root over; the pointer is still used for the comparison below, which
	// works as long as the tree lives.
	out.set_root(root);
	ASSERT_TRUE(out.write(dir.file("a.xml")));

	XMLTree in;
	ASSERT_TRUE(in.read(dir.file("a.xml")));
	ASSERT_NE(in.root(), nullptr);
	EXPECT_TRUE(*in.root() == *root);

	// Start values differ from the stored ones, so a read that leaves them alone would show.
	int32_t rate = 0;
	float gain = 0;
	bool active = false;
	std::string name;
	EXPECT_TRUE(in.root()->get_property("rate", rate));
	EXPECT_TRUE(in.root()->get_property("gain", gain));
	EXPECT_TRUE(in.root()->get_property("active", active));
	EXPECT_TRUE(in.root()->get_property("name", name));
	EXPECT_EQ(rate, 48000);
	EXPECT_FLOAT_EQ(gain, 0.25f);
	EXPECT_TRUE(active);
	EXPECT_EQ(name, "My \"quoted\" <session> & co");
	EXPECT_EQ(in.root()->child("Routes")->children("Route").size(), 3u);
	EXPECT_EQ(in.root()->child("Events")->content(), "0 1\n10 0.5\n");
}

TEST(XML, CompressedFilesReadBack)
{
	TempDir dir;
	XMLTree out(new XMLNode("Big"));
	for (int i = 0; i < 100; ++i) {
		out.root()->add_child("Item")->set_property("n", i);
	}
	out.set_compression(6);
	ASSERT_TRUE(out.write(dir.file("c.xml.gz")));
	XMLTree in;
	// The reader is not told about compression; it has to find out from the file.
	ASSERT_TRUE(in.read(dir.file("c.xml.gz")));
	EXPECT_TRUE(*in.root() == *out.root());
}

TEST(XML, PropertiesReadFailsWithoutTouchingTheValue)
{
	XMLNode n("N");
	// Starts like a number but does not end as one, so the whole value is refused instead of
	// giving 12.
	n.set_property("count", "12abc");
	// Larger than the biggest int32_t, 2147483647: refused, not cut down.
	n.set_property("big", "99999999999");
	int32_t v = 5;
	EXPECT_FALSE(n.get_property("count", v));
	EXPECT_FALSE(n.get_property("big", v));
	EXPECT_FALSE(n.get_property("missing", v));
	EXPECT_EQ(v, 5);
	EXPECT_FALSE(n.set_property("", "x"));
	n.set_property("count", 7);
	EXPECT_TRUE(n.get_property("count", v));
	EXPECT_EQ(v, 7);
	EXPECT_EQ(n.properties().size(), 2u); /* replaced, not added */
	n.remove_property("count");
	EXPECT_EQ(n.property("count"), nullptr);
}

TEST(XML, ChildEditing)
{
	XMLNode n("Root");
	n.add_child("A")->set_property("k", "1");
	n.add_child("B")->set_property("k", "2");
	n.add_child("A")->set_property("k", "3");
	XMLNode* own = new XMLNode("C");
	// Stores this very node, so the pointer compares equal below, and the parent owns it from here
	// on.
	n.add_child_nocopy(*own);
	EXPECT_EQ(n.children().size(), 4u);
	EXPECT_EQ(n.children("A").size(), 2u);
	EXPECT_EQ(n.child("C"), own);

	// With two arguments the children are chosen by a property and its value, with one by their
	// name. This removes just the second A.
	n.remove_nodes_and_delete("k", "3");
	EXPECT_EQ(n.children("A").size(), 1u);
	n.remove_nodes_and_delete("A");
	EXPECT_EQ(n.children("A").size(), 0u);

	// The copy is deep: the change to the original's B below does not reach it.
	XMLNode copy(n);
	n.child("B")->set_property("k", "changed");
	EXPECT_EQ(copy.child("B")->attribute_value("k"), "2");
	EXPECT_FALSE(copy == n);

	/* assigning a node its own descendant must not lose data */
	XMLNode tree("T");
	tree.add_child("Inner")->add_child("Leaf")->set_property("x", "y");
	// The source belongs to the target's own children, so it must be copied before these are
	// deleted.
	tree = *tree.child("Inner");
	EXPECT_EQ(tree.name(), "Inner");
	ASSERT_NE(tree.child("Leaf"), nullptr);
	EXPECT_EQ(tree.child("Leaf")->attribute_value("x"), "y");
}

TEST(XML, HostileAndBrokenDocumentsAreRefusedAndKeepTheOldRoot)
{
	TempDir dir;
	// The entity cases point at this file; its text must not turn up in a tree.
	ASSERT_TRUE(ZELT::write_file_atomically(dir.file("secret.txt"), "TOP SECRET"));
	const std::string good = "<?xml version=\"1.0\"?><Good a=\"1\"/>";
	struct Case
	{
		const char* what;
		std::string text;
	};
	const Case cases[] = {
		{"external entity", "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + dir.file("secret.txt") +
		                        "\">]><r>&x;</r>"},
		{"entity expansion", "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">"
		                     "<!ENTITY c \"&b;&b;&b;&b;&b;&b;\">]><r>&c;</r>"},
		{"parameter entity", "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY % p SYSTEM \"file://" + dir.file("secret.txt") +
		                         "\"> %p;]><r/>"},
		{"unclosed", "<?xml version=\"1.0\"?><r><a></r>"},
		{"garbage", "this is not xml at all"},
		{"empty", ""},
	};
	for (auto const& c : cases) {
		SCOPED_TRACE(c.what);
		XMLTree t;
		// A good document first, so that there is an old root to keep.
		ASSERT_TRUE(t.read_buffer(good));
		MessageCatcher mc;
		EXPECT_FALSE(t.read_buffer(c.text));
		EXPECT_FALSE(mc.errors.empty());
		ASSERT_NE(t.root(), nullptr);
		EXPECT_EQ(t.root()->name(), "Good");
		/* the same through a file */
		ASSERT_TRUE(ZELT::write_file_atomically(dir.file("in.xml"), c.text));
		EXPECT_FALSE(t.read(dir.file("in.xml")));
		EXPECT_EQ(t.root()->name(), "Good");
		EXPECT_FALSE(t.write_buffer().find("TOP SECRET") != std::string::npos);
	}
}

TEST(XML, ExternalDefinitionsAreNeverLoaded)
{
	/* files that name a DTD on the net (MIDNAM files do) are read; the DTD is not fetched */
	XMLTree t;
	// The document names an outside definition, yet reading succeeds with nothing there to fetch.
	ASSERT_TRUE(t.read_buffer("<?xml version=\"1.0\"?><!DOCTYPE MIDINameDocument PUBLIC \"-//x//DTD y//EN\" "
	                          "\"http://127.0.0.1:9/x.dtd\"><MIDINameDocument><Author>me</Author></MIDINameDocument>"));
	EXPECT_EQ(t.root()->name(), "MIDINameDocument");
	EXPECT_EQ(t.root()->child("Author")->content(), "me");

	/* validation only against a definition inside the document */
	TempDir d;
	// The inner definition asks for exactly one a inside r. This file keeps to it; the next has a
	// b instead, which is well formed but not valid.
	ASSERT_TRUE(ZELT::write_file_atomically(d.file("v.xml"), "<?xml version=\"1.0\"?><!DOCTYPE r [<!ELEMENT r (a)><!ELEMENT a EMPTY>]><r><a/></r>"));
	XMLTree v;
	v.set_filename(d.file("v.xml"));
	EXPECT_TRUE(v.read_and_validate());
	ASSERT_TRUE(ZELT::write_file_atomically(d.file("w.xml"), "<?xml version=\"1.0\"?><!DOCTYPE r [<!ELEMENT r (a)><!ELEMENT a EMPTY>]><r><b/></r>"));
	MessageCatcher mc;
	v.set_filename(d.file("w.xml"));
	EXPECT_FALSE(v.read_and_validate());
	// r.dtd does not exist, and a definition outside the document would not count for validation
	// anyway.
	ASSERT_TRUE(ZELT::write_file_atomically(d.file("x.xml"), "<?xml version=\"1.0\"?><!DOCTYPE r SYSTEM \"" + d.file("r.dtd") + "\"><r/>"));
	v.set_filename(d.file("x.xml"));
	EXPECT_FALSE(v.read_and_validate());
	EXPECT_EQ(v.root()->name(), "r"); /* still the first document */
}

TEST(XML, AnyTextWritesAReadableFile)
{
	XMLTree out(new XMLNode("N"));
	// Holds a control character that XML forbids, a tab and a newline, two bytes that are not
	// UTF-8, and a proper two-byte character.
	out.root()->set_property("name", std::string("bell\x07 tab\t nl\n bad\xff\xfe utf8 \xc3\xa9 end"));
	out.root()->add_content(std::string("text\x01\x02 with \xe2\x99\xaa"));
	XMLTree in;
	ASSERT_TRUE(in.read_buffer(out.write_buffer()));
	// The control character is dropped, tab and newline stay, and each bad byte becomes the
	// replacement character U+FFFD, three bytes in UTF-8.
	EXPECT_EQ(in.root()->attribute_value("name"), "bell tab\t nl\n bad\xef\xbf\xbd\xef\xbf\xbd utf8 \xc3\xa9 end");
	EXPECT_EQ(in.root()->content(), "text with \xe2\x99\xaa");
}

TEST(XML, LongTextsReadBack)
{
	/* an automation list of a long session: well over ten million characters */
	std::string events;
	// Slightly more than the loop fills: it stops with the first line that reaches 12 million
	// characters.
	events.reserve(13 * 1000 * 1000);
	for (int i = 0; events.size() < 12 * 1000 * 1000; ++i) {
		events += std::to_string(i) + " 0.5\n";
	}
	TempDir dir;
	XMLTree out(new XMLNode("Automation"));
	out.root()->add_child("events")->add_content(events);
	ASSERT_TRUE(out.write(dir.file("big.xml")));
	XMLTree in;
	ASSERT_TRUE(in.read(dir.file("big.xml")));
	EXPECT_EQ(in.root()->child("events")->content().size(), events.size());
}

TEST(XML, MissingFileIsAnError)
{
	MessageCatcher mc;
	XMLTree t;
	EXPECT_FALSE(t.read("/nonexistent/zelt/file.xml"));
	// The message must name the file, or the user could not tell which one is missing.
	EXPECT_TRUE(mc.said("/nonexistent/zelt/file.xml"));
	EXPECT_EQ(t.root(), nullptr);
}

namespace {

// Elements inside one another: nested(2) gives the declaration and then <n><n></n></n>.
std::string
nested(int levels)
{
	std::string s = "<?xml version=\"1.0\"?>";
	for (int i = 0; i < levels; ++i) {
		s += "<n>";
	}
	for (int i = 0; i < levels; ++i) {
		s += "</n>";
	}
	return s;
}

/* A "billion laughs" grown to about ten million characters, expanded in an attribute,
 * followed by a broken tail: a reader that stops at the declaration never sees the tail. */
std::string
attribute_bomb()
{
	std::string s = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n<!ENTITY e0 \"laugh laugh\">\n";
	for (int i = 1; i < 7; ++i) {
		s += "<!ENTITY e" + std::to_string(i) + " \"";
		for (int k = 0; k < 10; ++k) {
			// Each entity is ten times the one before. e0 has 11 characters, e1 has 110, and e6
			// comes to 11 million.
			s += "&e" + std::to_string(i - 1) + ";";
		}
		s += "\">\n";
	}
	s += "]>\n<r a=\"&e6;\"><open></r>";
	return s;
}

} // namespace

TEST(XML, DocumentsThatWouldExhaustTheReaderAreRefusedEarly)
{
	struct Case
	{
		const char* what;
		std::string text;
		const char* said; /* part of the error */
	};
	// The depth cases sit far beyond the limit and one step beyond it; 256 itself is tested after
	// the loop as still allowed.
	const Case cases[] = {
		/* a deep file once overflowed the stack while the tree was converted */
		{"100,000 nested elements", nested(100000), "deeper than 256"},
		{"one level too deep", nested(257), "deeper than 256"},
		/* the declaration itself is refused, on its own line, before any expansion */
		{"entity bomb in an attribute", attribute_bomb(), "line 3: documents that declare entities"},
		{"parameter entity declared", "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY % p \"x\">]><r><open></r>",
		 "declare entities"},
	};
	for (auto const& c : cases) {
		SCOPED_TRACE(c.what);
		XMLTree t;
		ASSERT_TRUE(t.read_buffer("<Good/>"));
		MessageCatcher mc;
		EXPECT_FALSE(t.read_buffer(c.text));
		// On failure, shows the first message that did come.
		EXPECT_TRUE(mc.said(c.said)) << (mc.errors.empty() ? std::string("no error") : mc.errors.front());
		EXPECT_EQ(t.root()->name(), "Good");
	}

	/* as deep as the limit allows reads, converts, copies and writes back whole */
	XMLTree deep;
	ASSERT_TRUE(deep.read_buffer(nested(256)));
	int depth = 0;
	// Follows the single chain of children down and counts the root as level one.
	for (XMLNode* n = deep.root(); n; n = n->child("n")) {
		++depth;
	}
	EXPECT_EQ(depth, 256);
	XMLTree again;
	// Writes from a copy of the tree, so copying is tested at full depth as well.
	ASSERT_TRUE(again.read_buffer(XMLTree(deep).write_buffer()));
	EXPECT_TRUE(*again.root() == *deep.root());
}

/* A document cut short inside an element's start tag (a full disk, a crash)
 * says where it breaks off, once. */
TEST(XML, ADocumentCutInsideATagSaysItsLineOnce)
{
	XMLTree t;
	std::string error;
	EXPECT_FALSE(t.read_buffer("<?xml version=\"1.0\"?>\n<Session>\n  <Routes>\n    <Processor id=\"12\" name=\"bus\" ", error));
	// The text breaks off inside the Processor tag, on its fourth line, and the message must begin
	// with that.
	EXPECT_EQ(error.find("line 4"), 0u) << error;
	// The first and the last "line " are the same place, so the position is given once.
	EXPECT_EQ(error.find("line "), error.rfind("line ")) << error;
}

TEST(XML, ManyAttributesOnOneElementKeepTheirOrderAndValues)
{
	/* reading and writing once cost the square of the count; every value and the order
	 * must come through as they were */
	const int count = 20000;
	std::string text = "<?xml version=\"1.0\"?><Wide";
	for (int i = 0; i < count; ++i) {
		// The value is derived from the number: a997 holds 6979, so a swapped pair would show.
		text += " a" + std::to_string(i) + "=\"" + std::to_string(i * 7) + "\"";
	}
	text += "><Child x=\"1\" y=\"&amp;&lt;\"/></Wide>";
	XMLTree in;
	ASSERT_TRUE(in.read_buffer(text));
	ASSERT_EQ(in.root()->properties().size(), static_cast<size_t>(count));
	// Samples 21 attributes from 0 to 19940, by index for the order and by name for the lookup.
	for (int i = 0; i < count; i += 997) {
		EXPECT_EQ(in.root()->properties()[i]->name(), "a" + std::to_string(i));
		EXPECT_EQ(in.root()->attribute_value(("a" + std::to_string(i)).c_str()), std::to_string(i * 7));
	}
	EXPECT_EQ(in.root()->child("Child")->attribute_value("y"), "&<");

	XMLTree back;
	ASSERT_TRUE(back.read_buffer(in.write_buffer()));
	EXPECT_TRUE(*back.root() == *in.root());

	/* a duplicate is still a broken document */
	MessageCatcher mc;
	EXPECT_FALSE(back.read_buffer("<r a=\"1\" b=\"2\" a=\"3\"/>"));
	EXPECT_FALSE(mc.errors.empty());
}
