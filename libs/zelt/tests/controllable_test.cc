/*
 * Drives a bounded test control through the Controllable interface to check value mapping, change
 * signals, lookup by id and saved state. Gain stores the value itself and emits Changed with the
 * group disposition it was given, which the first test records. Controls are held by shared_ptr,
 * since the class signals carry weak references to them.
 */
#include <gtest/gtest.h>

#include <memory>

#include "zelt/controllable.h"

using namespace ZELT;

namespace {
class Gain : public Controllable
{
public:
	Gain() : Controllable("gain", GainLike), _v(0.0) {}
	void set_value(double v, GroupControlDisposition gcd) override
	{
		// Clamping comes before the comparison, so a request beyond a limit already reached emits
		// nothing.
		v = std::max(lower(), std::min(upper(), v));
		if (v == _v) {
			return;
		}
		_v = v;
		Changed(true, gcd);
	}
	double get_value() const override { return _v; }
	double lower() const override { return -10.0; }
	double upper() const override { return 10.0; }

private:
	double _v;
};
} // namespace

TEST(Controllable, InterfaceMappingAndChangeSignal)
{
	auto g = std::make_shared<Gain>();
	std::vector<Controllable::GroupControlDisposition> seen;
	ScopedConnection c;
	g->Changed.connect_same_thread(c, [&](bool, Controllable::GroupControlDisposition d) { seen.push_back(d); });
	g->set_interface(0.75f, false, Controllable::UseGroup);
	// 0.75 of the way from -10 to 10 is -10 + 0.75 * 20 = 5.
	EXPECT_DOUBLE_EQ(g->get_value(), 5.0);
	EXPECT_FLOAT_EQ(g->get_interface(), 0.75f);
	g->set_interface(2.0f); /* clamped */
	EXPECT_DOUBLE_EQ(g->get_value(), 10.0);
	ASSERT_EQ(seen.size(), 2u);
	EXPECT_EQ(seen[0], Controllable::UseGroup);
	EXPECT_EQ(seen[1], Controllable::NoGroup);
	EXPECT_EQ(static_cast<int>(Controllable::InverseGroup), 0);
	EXPECT_EQ(static_cast<int>(Controllable::NoGroup), 1);
	EXPECT_EQ(static_cast<int>(Controllable::UseGroup), 2);
}

TEST(Controllable, ClassSignalsCarryWeakReferences)
{
	auto g = std::make_shared<Gain>();
	std::weak_ptr<Controllable> got;
	ScopedConnection c;
	Controllable::ControlTouched.connect_same_thread(c, [&](std::weak_ptr<Controllable> w) { got = w; });
	Controllable::ControlTouched(g);
	EXPECT_EQ(got.lock(), g);
	EXPECT_EQ(Controllable::by_id(g->id()), g);
	// Copied first, because g is null after the reset.
	ID id = g->id();
	g.reset();
	EXPECT_TRUE(got.expired());
	EXPECT_EQ(Controllable::by_id(id), nullptr);
}

TEST(Controllable, StateKeepsNameIdAndFlags)
{
	auto a = std::make_shared<Gain>();
	a->set_flag(Controllable::Toggle);
	a->set_name("trim");
	// get_state returns a reference to a heap node; the unique_ptr takes over deleting it.
	std::unique_ptr<XMLNode> s(&a->get_state());
	auto b = std::make_shared<Gain>();
	b->set_state(*s, Stateful::current_state_version);
	EXPECT_EQ(b->name(), "trim");
	EXPECT_EQ(b->id(), a->id());
	EXPECT_TRUE(b->is_toggle());
	EXPECT_TRUE(b->is_gain_like());
	b->clear_flag(Controllable::Toggle);
	EXPECT_FALSE(b->is_toggle());
}
