// The GUI end of a meter's link to its DSP: what it sends the host and what
// it accepts of the messages the DSP sends back.
#include <gtest/gtest.h>

#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "common/meter_link.h"
#include "fake_map.h"

namespace {

using meters_test::FakeMap;

// One call to the write function. The bytes are copied so that a test can still read them after
// the sender's buffer is gone.
struct Written {
	uint32_t port, size, protocol;
	std::vector<uint8_t> bytes;
};

class MeterLinkTest : public testing::Test {
protected:
	// Plays the host's write function. SetUp passes the fixture as the controller, so the cast
	// brings back the test object whose list records the calls in order.
	static void write(LV2UI_Controller c, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
	{
		const uint8_t* b = (const uint8_t*)buffer;
		((MeterLinkTest*)c)->written.push_back({port, size, protocol, std::vector<uint8_t>(b, b + size)});
	}
	// Connects the link before each test. A feature list ends with a null pointer, and the map it
	// points to is a fixture member, so it lives as long as the link.
	void SetUp() override
	{
		map_f = {LV2_URID__map, &map.feature};
		const LV2_Feature* features[] = {&map_f, nullptr};
		ASSERT_TRUE(link.connect(write, this, features, "probe"));
	}
	// A property to forge. The value is held as a float even when as_int is set, so integers stay
	// exact only up to 2^24, plenty for keys and sample rates.
	struct Prop {
		LV2_URID key;
		float value;
		bool as_int = false;
	};
	// An object with the given properties, as the DSP forges it.
	std::vector<uint8_t> object(LV2_URID otype, const std::vector<Prop>& props)
	{
		std::vector<uint8_t> buf(256);
		LV2_Atom_Forge forge;
		lv2_atom_forge_init(&forge, &map.feature);
		lv2_atom_forge_set_buffer(&forge, buf.data(), buf.size());
		LV2_Atom_Forge_Frame frame;
		lv2_atom_forge_object(&forge, &frame, 0, otype);
		for (const Prop& p : props) {
			lv2_atom_forge_key(&forge, p.key);
			if (p.as_int)
				lv2_atom_forge_int(&forge, (int32_t)p.value);
			else
				lv2_atom_forge_float(&forge, p.value);
		}
		lv2_atom_forge_pop(&forge, &frame);
		// Trims the buffer to header plus body, so the vector's size is the exact message size. An
		// object's header and body take 16 bytes and each number property 24 with its padding: two
		// properties make 64.
		buf.resize(lv2_atom_total_size((const LV2_Atom*)buf.data()));
		return buf;
	}

	FakeMap map;
	LV2_Feature map_f;
	MeterLink link;
	std::vector<Written> written;
};

TEST_F(MeterLinkTest, WithoutAMapNothingIsLinked)
{
	MeterLink bare;
	const LV2_Feature* none[] = {nullptr};
	testing::internal::CaptureStderr();
	EXPECT_FALSE(bare.connect(write, this, none, "dezara.da2 UI"));
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "dezara.da2 UI: Host does not support urid:map\n");
	// A missing list and a list holding just the terminator must both give null rather than be
	// read past their end.
	EXPECT_EQ(meter_find_map(nullptr), nullptr);
	EXPECT_EQ(meter_find_map(none), nullptr);
	const LV2_Feature* features[] = {&map_f, nullptr};
	EXPECT_EQ(meter_find_map(features), &map.feature);
}

TEST_F(MeterLinkTest, SendsPortValuesBlanksAndKeyedMessages)
{
	link.write_port(7, -3.5f);
	link.send_blank(link.u.ui_on);
	EXPECT_TRUE(link.send_message(link.u.metercfg, 4, 0.25f));
	ASSERT_EQ(written.size(), 3u);
	EXPECT_EQ(written[0].port, 7u);
	EXPECT_EQ(written[0].protocol, 0u);
	float v;
	memcpy(&v, written[0].bytes.data(), sizeof v);
	EXPECT_EQ(v, -3.5f);
	// The port value went out first with protocol 0; both atoms follow on port 0 with the
	// event-transfer protocol.
	for (int i : {1, 2}) {
		EXPECT_EQ(written[i].port, 0u);
		EXPECT_EQ(written[i].protocol, link.u.atom_eventTransfer);
	}
	const LV2_Atom_Object* blank = (const LV2_Atom_Object*)written[1].bytes.data();
	EXPECT_EQ(blank->body.otype, link.u.ui_on);
	// The size in an atom's header leaves out the header itself, so an object without properties
	// counts just its id and type, 8 bytes.
	EXPECT_EQ(blank->atom.size, sizeof(LV2_Atom_Object_Body));
	int32_t key;
	float value;
	// The message was sent as metercfg, not control, so read_control has to go by the key and
	// value properties and not by the object's type.
	ASSERT_TRUE(link.read_control((const LV2_Atom_Object*)written[2].bytes.data(), &key, &value));
	EXPECT_EQ(key, 4);
	EXPECT_EQ(value, 0.25f);

	// Without a write function there is nothing to send to.
	MeterLink mute = link;
	// The count below must still be 3: the two void calls have no result to check, so the
	// unchanged list is what shows they sent nothing.
	mute.write = nullptr;
	mute.write_port(1, 1);
	mute.send_blank(link.u.ui_on);
	EXPECT_FALSE(mute.send_message(link.u.metercfg, 1, 1));
	EXPECT_EQ(written.size(), 3u);
}

TEST_F(MeterLinkTest, AcceptsOnlyWholeObjectsOfTheDsp)
{
	const std::vector<uint8_t> ctrl = object(link.u.control, {{link.u.controlkey, 12, true}, {link.u.controlval, 44100}});
	const uint32_t n = (uint32_t)ctrl.size();
	MeterLink::Message m = link.message_of(n, link.u.atom_eventTransfer, ctrl.data());
	ASSERT_NE(m.object, nullptr);
	EXPECT_TRUE(m.control);
	EXPECT_EQ(m.otype, link.u.control);
	EXPECT_EQ(m.key, 12);
	EXPECT_EQ(m.value, 44100.f);

	// An object of another type is accepted even when it has no properties; the control flag tells
	// the caller that key and value were not filled from it.
	const std::vector<uint8_t> other = object(link.u.sdh_information, {});
	m = link.message_of((uint32_t)other.size(), link.u.atom_eventTransfer, other.data());
	ASSERT_NE(m.object, nullptr);
	EXPECT_FALSE(m.control);
	EXPECT_EQ(m.otype, link.u.sdh_information);

	// A message to be refused: the size and format are given apart from the bytes, so that a good
	// object can be announced wrongly. The complaint is the exact stderr text, empty where the
	// refusal is silent.
	struct Case {
		const char* name;
		std::vector<uint8_t> bytes;
		uint32_t size;
		uint32_t format;
		const char* complaint;
	};
	// A complete, well-formed atom that is not an object, so the refusal comes from its type and
	// not its size.
	LV2_Atom_Float f = {{sizeof(float), link.u.atom_Float}, 1.f};
	const std::vector<uint8_t> as_float((uint8_t*)&f, (uint8_t*)&f + sizeof f);
	const std::vector<uint8_t> no_value = object(link.u.control, {{link.u.controlkey, 3, true}});
	// With ctrl at 64 bytes, 4 is less than the 8-byte atom header, and n - 8 = 56 is less than
	// the 64 that the header announces.
	const Case cases[] = {
		{"a port value", ctrl, n, 0, ""},
		{"shorter than an atom", ctrl, 4, link.u.atom_eventTransfer, ""},
		{"cut short", ctrl, n - 8, link.u.atom_eventTransfer, ""},
		{"not an object", as_float, (uint32_t)as_float.size(), link.u.atom_eventTransfer, "UI: Unknown message type.\n"},
		{"control without a value", no_value, (uint32_t)no_value.size(), link.u.atom_eventTransfer,
		 "ZOVoz2: Malformed ctrl message has no key or value.\n"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		testing::internal::CaptureStderr();
		EXPECT_EQ(link.message_of(c.size, c.format, c.bytes.data()).object, nullptr);
		EXPECT_EQ(testing::internal::GetCapturedStderr(), c.complaint);
	}
	EXPECT_EQ(link.object_of(n, link.u.atom_eventTransfer, nullptr), nullptr);
}

TEST_F(MeterLinkTest, SampleRatesAndPortValuesMustBePlausible)
{
	// Zero, negative and far too high rates are refused, while 1 is still taken. The output is
	// compared just for accepted rates.
	const struct {
		float rate;
		bool taken;
	} rates[] = {{48000, true}, {1, true}, {0, false}, {-44100, false}, {2e6f, false}};
	for (const auto& r : rates) {
		SCOPED_TRACE(r.rate);
		const std::vector<uint8_t> state = object(link.u.ui_state, {{link.u.samplerate, r.rate}});
		float rate = 0;
		EXPECT_EQ(link.read_sample_rate((const LV2_Atom_Object*)state.data(), &rate), r.taken);
		if (r.taken)
			EXPECT_EQ(rate, r.rate);
	}
	// The number itself would pass as a rate; the property's Int type alone makes it fail.
	const std::vector<uint8_t> as_int = object(link.u.ui_state, {{link.u.samplerate, 48000, true}});
	float rate;
	EXPECT_FALSE(link.read_sample_rate((const LV2_Atom_Object*)as_int.data(), &rate)) << "an Int is no rate";

	float v = 0;
	const float values[] = {0.5f, std::numeric_limits<float>::infinity(), std::nanf("")};
	// A port value needs protocol 0, the size of a float, a buffer and a finite number. Each
	// refusal below breaks one of these and keeps the others.
	EXPECT_TRUE(MeterLink::port_value(sizeof(float), 0, &values[0], &v));
	EXPECT_EQ(v, 0.5f);
	EXPECT_FALSE(MeterLink::port_value(sizeof(float), 0, &values[1], &v));
	EXPECT_FALSE(MeterLink::port_value(sizeof(float), 0, &values[2], &v));
	EXPECT_FALSE(MeterLink::port_value(2, 0, &values[0], &v));
	EXPECT_FALSE(MeterLink::port_value(sizeof(float), link.u.atom_eventTransfer, &values[0], &v));
	EXPECT_FALSE(MeterLink::port_value(sizeof(float), 0, nullptr, &v));
}

} // namespace
