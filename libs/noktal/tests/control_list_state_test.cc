/*
 * Tests writing a ControlList to XML and reading it back: what is kept, what is refused and what
 * is tolerated. State goes through get_state and set_state, or through the events node alone with
 * serialize_events and set_events_from_xml. The refusal tests start from the same three-point
 * list, copy it before the call and compare afterwards, so a half-applied state would show.
 */
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <shared_mutex>

#include "noktal/control_list.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

using Noktal::ControlList;
using Noktal::Parameter;
using Noktal::ParameterDescriptor;
using Temporal::timepos_t;

namespace {

timepos_t
at(int64_t samples)
{
	return timepos_t::from_samples(samples, 48000);
}

// 1/3 has no finite decimal form, so lost digits would show after a round trip. The style is set
// explicitly so that a restored style can be told from an untouched list's.
std::unique_ptr<ControlList>
sample_list()
{
	auto l = std::make_unique<ControlList>(Parameter(1), ParameterDescriptor(0.0f, 2.0f, 1.0f), Temporal::AudioTime);
	l->fast_simple_add(at(0), 0.1);
	l->fast_simple_add(at(48000), 1.0 / 3.0);
	l->fast_simple_add(at(96000), 2.0);
	l->set_interpolation(ControlList::Exponential);
	return l;
}

// Copies each text, whatever its channel, so messages can be examined after the call that sent
// them.
struct ErrorCollector : public ZELT::Receiver {
	std::vector<std::string> messages;
	void receive(ZELT::Transmitter::Channel, const char* text) override { messages.push_back(text); }
};

} // namespace

TEST(ControlListState, RoundTrip)
{
	auto l = sample_list();
	// The node is returned by reference but owned by the caller, hence the unique_ptr; the tree
	// below gets its own copy.
	std::unique_ptr<XMLNode> node(&l->get_state());
	EXPECT_EQ(node->name(), "ControlList");

	// through text, as a session file would
	XMLTree tree(new XMLNode(*node));
	XMLTree back;
	ASSERT_TRUE(back.read_buffer(tree.write_buffer()));

	ControlList r(Parameter(1), ParameterDescriptor(0.0f, 2.0f, 1.0f), Temporal::AudioTime);
	int dirty = 0;
	ZELT::ScopedConnection c;
	r.Dirty.connect_same_thread(c, [&]() { ++dirty; });
	ASSERT_EQ(r.set_state(*back.root(), 0), 0);
	EXPECT_EQ(r, *l); // values exact (shortest round-trip text)
	EXPECT_EQ(r.interpolation(), ControlList::Exponential);
	// Three points and a new style arrive as one announcement, not one for each change.
	EXPECT_EQ(dirty, 1);

	// the events node alone
	std::unique_ptr<XMLNode> ev(&l->serialize_events());
	ControlList e(Parameter(1), ParameterDescriptor(0.0f, 2.0f, 1.0f), Temporal::AudioTime);
	std::string err;
	EXPECT_TRUE(e.set_events_from_xml(*ev, err)) << err;
	EXPECT_EQ(e, *l);

	// a beat-time list keeps its domain
	ControlList b(Parameter(13, 0, 7), ParameterDescriptor(0.0f, 127.0f, 0.0f), Temporal::BeatTime);
	b.fast_simple_add(timepos_t(Temporal::Beats(1, 0)), 64);
	std::unique_ptr<XMLNode> bn(&b.get_state());
	// Built in the other domain on purpose: BeatTime can then only have come from the XML.
	ControlList b2(Parameter(13, 0, 7), ParameterDescriptor(0.0f, 127.0f, 0.0f), Temporal::AudioTime);
	ASSERT_EQ(b2.set_state(*bn, 0), 0);
	EXPECT_EQ(b2.time_domain(), Temporal::BeatTime);
	EXPECT_EQ(b2, b);
}

/* Malformed state: a clear error, the list exactly as it was, no crash. */
TEST(ControlListState, MalformedStateLeavesTheListAlone)
{
	struct Case {
		const char* what;
		const char* xml;
		// Text that must occur somewhere in the message, so the wording around it may change.
		const char* error_part;
	};
	// Some cases put a good line before the bad one ("one field", "out of order"): the point
	// already read must not reach the list.
	const Case cases[] = {
		{"unknown style", "<ControlList interpolation-style=\"9\"><events>a0 1\n</events></ControlList>", "interpolation style"},
		{"style not a number", "<ControlList interpolation-style=\"fast\"/>", "interpolation style"},
		{"log style on a range from 0", "<ControlList interpolation-style=\"3\"/>", "does not suit"},
		{"bad domain", "<ControlList time-domain=\"Sideways\"/>", "time domain"},
		{"one field", "<ControlList><events>a0 1\na282240000\n</events></ControlList>", "line 2"},
		{"three fields", "<ControlList><events>a0 1 2\n</events></ControlList>", "3 fields"},
		{"bad time", "<ControlList><events>zz 1\n</events></ControlList>", "unreadable time"},
		{"negative time", "<ControlList><events>a-5 1\n</events></ControlList>", "negative time"},
		{"bad value", "<ControlList><events>a0 one\n</events></ControlList>", "unreadable value"},
		{"value with junk", "<ControlList><events>a0 1.5x\n</events></ControlList>", "unreadable value"},
		{"infinite value", "<ControlList><events>a0 inf\n</events></ControlList>", "unreadable value"},
		{"nan value", "<ControlList><events>a0 nan\n</events></ControlList>", "unreadable value"},
		{"out of order", "<ControlList><events>a100 1\na50 1\n</events></ControlList>", "earlier than the line before"},
	};
	ErrorCollector errors;
	errors.listen_to(ZELT::error);
	for (const Case& c : cases) {
		// One collector serves all cases, so it is emptied to let the count below stand for this
		// case alone.
		errors.messages.clear();
		auto l = sample_list();
		ControlList before(*l);
		XMLTree tree;
		ASSERT_TRUE(tree.read_buffer(c.xml)) << c.what;
		int dirty = 0;
		ZELT::ScopedConnection conn;
		l->Dirty.connect_same_thread(conn, [&]() { ++dirty; });
		EXPECT_EQ(l->set_state(*tree.root(), 0), -1) << c.what;
		EXPECT_NE(l->last_error().find(c.error_part), std::string::npos) << c.what << ": " << l->last_error();
		EXPECT_EQ(*l, before) << c.what;
		EXPECT_EQ(l->interpolation(), ControlList::Exponential) << c.what;
		EXPECT_EQ(l->time_domain(), Temporal::AudioTime) << c.what;
		EXPECT_EQ(dirty, 0) << c.what;
		// The same failure must be both kept in last_error and sent out once. ASSERT stops here on
		// a wrong count, since messages[0] is read next.
		ASSERT_EQ(errors.messages.size(), 1u) << c.what;
		EXPECT_NE(errors.messages[0].find(c.error_part), std::string::npos) << c.what;
	}

	// the events building block: wrong node name, bad lines
	auto l = sample_list();
	ControlList before(*l);
	std::string err;
	XMLNode wrong("points");
	EXPECT_FALSE(l->set_events_from_xml(wrong, err));
	EXPECT_NE(err.find("events"), std::string::npos);
	XMLNode bad("events");
	// The first line is valid and the second has a single field, so the whole text must be
	// refused.
	bad.add_content("a0 1\nrubbish\n");
	EXPECT_FALSE(l->set_events_from_xml(bad, err));
	EXPECT_EQ(*l, before);
}

TEST(ControlListState, TolerantOfHarmlessVariation)
{
	auto l = sample_list();
	XMLTree tree;
	// blank lines, tabs, values outside the range (clamped), no events node at all
	ASSERT_TRUE(tree.read_buffer("<ControlList interpolation-style=\"1\"><events>\n\n a0\t5 \n\ta48000000 -1\n</events></ControlList>"));
	ASSERT_EQ(l->set_state(*tree.root(), 0), 0) << l->last_error();
	EXPECT_EQ(l->size(), 2u);
	// 5 is pulled down to 2.0 and -1 up to 0.0, the limits of the list's range.
	EXPECT_DOUBLE_EQ(l->front()->value, 2.0);
	EXPECT_DOUBLE_EQ(l->back()->value, 0.0);
	XMLTree empty;
	ASSERT_TRUE(empty.read_buffer("<ControlList/>"));
	ASSERT_EQ(l->set_state(*empty.root(), 0), 0);
	// A missing events node means no points: the two loaded above are removed, not kept.
	EXPECT_TRUE(l->empty());
}

/* Random event texts: either taken whole or refused with the list unchanged. */
TEST(ControlListState, RandomEventTextNeverCorruptsTheList)
{
	ErrorCollector quiet;
	quiet.listen_to(ZELT::error);
	const char alphabet[] = "ab0123456789.-+e \n\tx";
	// A fixed seed builds the same 2000 texts on every run, so a failure can be repeated.
	uint32_t seed = 99;
	auto rnd = [&]() {
		seed = seed * 1664525u + 1013904223u;
		// The low bits of such a generator repeat after short periods, so they are dropped before
		// the callers take a remainder.
		return seed >> 8;
	};
	int taken = 0, refused = 0;
	for (int i = 0; i < 2000; ++i) {
		std::string text;
		const int len = rnd() % 60;
		for (int k = 0; k < len; ++k) {
			// sizeof counts the closing null, so one is taken off to keep it out of the text.
			text += alphabet[rnd() % (sizeof(alphabet) - 1)];
		}
		auto l = sample_list();
		ControlList before(*l);
		XMLNode ev("events");
		ev.add_content(text);
		std::string err;
		if (l->set_events_from_xml(ev, err)) {
			++taken;
			// whatever was taken is in order and in range
			std::shared_lock<std::shared_mutex> lm(l->lock());
			const Noktal::ControlEvent* prev = nullptr;
			for (const Noktal::ControlEvent* e : l->events()) {
				EXPECT_GE(e->value, 0.0);
				EXPECT_LE(e->value, 2.0);
				if (prev) {
					// Equal times are allowed, as two points at one time form a vertical step.
					EXPECT_LE(prev->when, e->when);
				}
				prev = e;
			}
		} else {
			++refused;
			EXPECT_FALSE(err.empty());
			EXPECT_EQ(*l, before);
		}
	}
	// If either count stayed at zero, one of the two branches above would never have been tested.
	EXPECT_GT(taken, 0);
	EXPECT_GT(refused, 0);
}
