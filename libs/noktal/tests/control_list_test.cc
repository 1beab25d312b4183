#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <shared_mutex>
#include <thread>

#include "noktal/control_list.h"
#include "noktal/curve.h"

using Noktal::ControlList;
using Noktal::Parameter;
using Noktal::ParameterDescriptor;
using Temporal::timecnt_t;
using Temporal::timepos_t;

namespace {

timepos_t
at(int64_t samples)
{
	return timepos_t::from_samples(samples, 48000);
}

timepos_t
beats(double b)
{
	return timepos_t(Temporal::Beats::from_double(b));
}

std::shared_ptr<ControlList>
make_list(float lower = 0.0f, float upper = 2.0f, float normal = 1.0f, Temporal::TimeDomain d = Temporal::AudioTime)
{
	ParameterDescriptor desc(lower, upper, normal);
	return std::make_shared<ControlList>(Parameter(1), desc, d);
}

std::vector<std::pair<int64_t, double>>
points(const ControlList& l)
{
	std::shared_lock<std::shared_mutex> lm(l.lock());
	std::vector<std::pair<int64_t, double>> v;
	for (const Noktal::ControlEvent* e : l.events()) {
		v.emplace_back(e->when.samples(), e->value);
	}
	return v;
}

class ControlListTest : public ::testing::Test
{
protected:
	void SetUp() override { Temporal::set_most_recent_engine_sample_rate(48000); }
};

} // namespace

/* Values between two points, per interpolation style. */
TEST_F(ControlListTest, InterpolationStyles)
{
	struct Case {
		ControlList::InterpolationStyle style;
		double v0, v1;
		double f;        // fraction of the way
		double expected; // value there
	};
	const Case cases[] = {
		{ControlList::Discrete, 0.2, 1.0, 0.0, 0.2},
		{ControlList::Discrete, 0.2, 1.0, 0.99, 0.2},
		{ControlList::Linear, 0.2, 1.0, 0.5, 0.6},
		{ControlList::Linear, 1.0, 0.0, 0.25, 0.75},
		{ControlList::Logarithmic, 0.1, 1.0, 0.5, std::sqrt(0.1)},   // geometric mean
		{ControlList::Logarithmic, 1.0, 0.01, 0.5, 0.1},
		{ControlList::Exponential, 1.0, 0.001, 1.0 / 3.0, 0.1},     // -60 dB in thirds: -20 dB
		{ControlList::Exponential, 1.0, 0.0, 1.0, 0.0},             // reaches zero exactly
		{ControlList::Exponential, 0.0, 1.0, 0.0, 0.0},
	};
	for (const Case& c : cases) {
		auto l = make_list(c.style == ControlList::Logarithmic ? 0.001f : 0.0f, 2.0f, 1.0f);
		ASSERT_TRUE(l->interpolation() == c.style || l->set_interpolation(c.style)) << ControlList::interpolation_name(c.style);
		l->fast_simple_add(at(0), c.v0);
		l->fast_simple_add(at(48000), c.v1);
		const int64_t t = (int64_t)std::llround(c.f * 48000);
		EXPECT_NEAR(l->eval(at(t)), c.expected, 1e-4) << ControlList::interpolation_name(c.style) << " at " << c.f;
	}
}

TEST_F(ControlListTest, EvaluationOutsideAndAtPoints)
{
	auto l = make_list();
	EXPECT_DOUBLE_EQ(l->eval(at(100)), 1.0); // empty: the normal value
	l->fast_simple_add(at(1000), 0.5);
	EXPECT_DOUBLE_EQ(l->eval(at(0)), 0.5);
	EXPECT_DOUBLE_EQ(l->eval(at(5000)), 0.5);
	l->fast_simple_add(at(2000), 1.5);
	l->fast_simple_add(at(2000), 0.25); // a vertical step at 2000
	EXPECT_DOUBLE_EQ(l->eval(at(0)), 0.5);
	EXPECT_DOUBLE_EQ(l->eval(at(1000)), 0.5);
	EXPECT_DOUBLE_EQ(l->eval(at(1500)), 1.0);
	EXPECT_DOUBLE_EQ(l->eval(at(2000)), 0.25); // the last point of the step counts
	EXPECT_DOUBLE_EQ(l->eval(at(9999)), 0.25);
	// the same answers while frozen (the search index is stale then)
	l->freeze();
	l->fast_simple_add(at(3000), 2.0);
	EXPECT_DOUBLE_EQ(l->eval(at(1500)), 1.0);
	EXPECT_DOUBLE_EQ(l->eval(at(2500)), 0.25 + 0.5 * 1.75);
	l->thaw();
	EXPECT_DOUBLE_EQ(l->eval(at(2500)), 0.25 + 0.5 * 1.75);
}

TEST_F(ControlListTest, CurvedStaysWithinItsPoints)
{
	auto l = make_list(0.0f, 10.0f, 0.0f);
	ASSERT_TRUE(l->set_interpolation(ControlList::Curved));
	const double vals[] = {0.0, 5.0, 5.2, 10.0, 0.0, 0.0};
	for (int i = 0; i < 6; ++i) {
		l->fast_simple_add(at(i * 1000), vals[i]);
	}
	for (int t = 0; t <= 5000; t += 25) {
		const double v = l->eval(at(t));
		const int seg = std::min(t / 1000, 4);
		const double lo = std::min(vals[seg], vals[seg + 1]);
		const double hi = std::max(vals[seg], vals[seg + 1]);
		EXPECT_GE(v, lo - 1e-9) << t;
		EXPECT_LE(v, hi + 1e-9) << t;
	}
	EXPECT_DOUBLE_EQ(l->eval(at(1000)), 5.0);
	EXPECT_GT(l->eval(at(1500)), 5.0); // a curve, not a step
}

TEST_F(ControlListTest, InterpolationRules)
{
	auto gain = make_list(0.0f, 2.0f, 1.0f);
	EXPECT_EQ(gain->interpolation(), ControlList::Linear);
	EXPECT_FALSE(gain->set_interpolation(ControlList::Logarithmic)); // range starts at 0
	EXPECT_TRUE(gain->set_interpolation(ControlList::Exponential));
	EXPECT_FALSE(gain->set_interpolation(ControlList::Exponential)); // unchanged

	ParameterDescriptor toggle(0.0f, 1.0f, 0.0f, true);
	ControlList mute(Parameter(12), toggle, Temporal::AudioTime);
	EXPECT_EQ(mute.interpolation(), ControlList::Discrete);
	EXPECT_FALSE(mute.set_interpolation(ControlList::Linear));

	ParameterDescriptor freq(20.0f, 20000.0f, 1000.0f, false, true);
	ControlList f(Parameter(7), freq, Temporal::AudioTime);
	EXPECT_EQ(f.default_interpolation(), ControlList::Logarithmic);

	int signalled = 0;
	ZELT::ScopedConnection c;
	gain->InterpolationChanged.connect_same_thread(c, [&](ControlList::InterpolationStyle s) {
		++signalled;
		EXPECT_EQ(s, ControlList::Discrete);
	});
	gain->set_interpolation(ControlList::Discrete);
	EXPECT_EQ(signalled, 1);
}

TEST_F(ControlListTest, ValuesAreClampedToTheRange)
{
	auto l = make_list(0.0f, 2.0f, 1.0f);
	l->fast_simple_add(at(0), 5.0);
	l->add(at(100), -3.0, false, false);
	EXPECT_TRUE(l->editor_add(at(200), 7.0, false));
	auto p = points(*l);
	ASSERT_EQ(p.size(), 3u);
	EXPECT_EQ(p[0].second, 2.0);
	EXPECT_EQ(p[1].second, 0.0);
	EXPECT_EQ(p[2].second, 2.0);
}

TEST_F(ControlListTest, EditorAdd)
{
	auto l = make_list();
	// first point on an empty list: a point at zero with the same value too
	EXPECT_TRUE(l->editor_add(at(48000), 0.5, false));
	EXPECT_EQ(points(*l), (std::vector<std::pair<int64_t, double>>{{0, 0.5}, {48000, 0.5}}));
	// refused: a point exactly there, negative time, not a number
	EXPECT_FALSE(l->editor_add(at(48000), 0.7, false));
	EXPECT_FALSE(l->editor_add(at(-10), 0.7, false));
	EXPECT_FALSE(l->editor_add(at(100), std::nan(""), false));
	EXPECT_EQ(l->size(), 2u);

	// guard points keep the old line on both sides of the new point
	auto g = make_list();
	g->fast_simple_add(at(0), 0.0);
	g->fast_simple_add(at(96000), 2.0);
	const double before = g->eval(at(48000 - 64));
	const double after = g->eval(at(48000 + 64));
	EXPECT_TRUE(g->editor_add(at(48000), 1.8, true));
	EXPECT_EQ(g->size(), 5u);
	EXPECT_NEAR(g->eval(at(48000 - 64)), before, 1e-12);
	EXPECT_NEAR(g->eval(at(48000 + 64)), after, 1e-12);
	EXPECT_NEAR(g->eval(at(24000)), 0.5, 1e-3); // unchanged outside the guards
	EXPECT_DOUBLE_EQ(g->eval(at(48000)), 1.8);
}

TEST_F(ControlListTest, EditorAddOrderedReplacesTheDrawnRange)
{
	auto l = make_list();
	for (int i = 0; i <= 10; ++i) {
		l->fast_simple_add(at(i * 1000), 1.0);
	}
	ControlList::OrderedPoints drawn;
	drawn.emplace_back(at(5000), 0.5); // out of order on purpose: sorted on entry
	drawn.emplace_back(at(3000), 0.2);
	drawn.emplace_back(at(4000), 0.4);
	EXPECT_TRUE(l->editor_add_ordered(drawn, true));
	// the old points 3000 ... 5000 are gone, the drawn ones are there
	EXPECT_DOUBLE_EQ(l->eval(at(3000)), 0.2);
	EXPECT_DOUBLE_EQ(l->eval(at(4000)), 0.4);
	EXPECT_DOUBLE_EQ(l->eval(at(5000)), 0.5);
	// guards keep the outside: flat 1.0 up to just before 3000 and from just after 5000
	EXPECT_DOUBLE_EQ(l->eval(at(2000)), 1.0);
	EXPECT_DOUBLE_EQ(l->eval(at(3000 - 64)), 1.0);
	EXPECT_DOUBLE_EQ(l->eval(at(5000 + 64)), 1.0);
	EXPECT_DOUBLE_EQ(l->eval(at(8000)), 1.0);

	ControlList::OrderedPoints junk;
	junk.emplace_back(at(100), std::nan(""));
	EXPECT_FALSE(l->editor_add_ordered(junk, true));
}

TEST_F(ControlListTest, ModifyKeepsOrderAndIterators)
{
	auto l = make_list();
	l->fast_simple_add(at(0), 0.0);
	l->fast_simple_add(at(1000), 0.5);
	l->fast_simple_add(at(2000), 1.0);
	ControlList::iterator first = l->begin();
	l->modify(first, at(3000), 0.25); // moves past the others
	EXPECT_EQ((*first)->when.samples(), 3000);
	EXPECT_EQ(points(*l), (std::vector<std::pair<int64_t, double>>{{1000, 0.5}, {2000, 1.0}, {3000, 0.25}}));
	EXPECT_EQ(l->back(), *first);
	l->erase(first);
	EXPECT_EQ(l->size(), 2u);
}

TEST_F(ControlListTest, AddWithGuardsAndInitialPoint)
{
	auto l = make_list();
	l->add(at(1000), 0.5, true, true);
	EXPECT_EQ(points(*l), (std::vector<std::pair<int64_t, double>>{{0, 0.5}, {1000, 0.5}}));
	l->add(at(1000), 0.75); // a point at that time takes the value
	EXPECT_EQ(l->size(), 2u);
	EXPECT_DOUBLE_EQ(l->eval(at(1000)), 0.75);
	auto bare = make_list();
	bare->add(at(1000), 0.5, false, false);
	EXPECT_EQ(bare->size(), 1u);

	// building a line point by point with the default flags adds nothing else
	auto built = make_list();
	built->add(at(0), 0.0);
	built->add(at(1000), 1.0);
	built->add(at(2000), 2.0);
	EXPECT_EQ(points(*built), (std::vector<std::pair<int64_t, double>>{{0, 0.0}, {1000, 1.0}, {2000, 2.0}}));
	// a point inside the line keeps the old line around it
	built->add(at(1500), 0.0);
	EXPECT_EQ(built->size(), 6u);
	EXPECT_DOUBLE_EQ(built->eval(at(1500 - 64)), 1.0 + (1500 - 64 - 1000) / 1000.0);
	EXPECT_DOUBLE_EQ(built->eval(at(1500 + 64)), 1.0 + (1500 + 64 - 1000) / 1000.0);
}

/* Thinning: collinear points go, shape-bearing ones stay, and the line
 * never moves by more than a small part of the range. */
TEST_F(ControlListTest, Thinning)
{
	auto line = make_list(0.0f, 1.0f, 0.0f);
	for (int i = 0; i <= 100; ++i) {
		line->fast_simple_add(at(i * 480), i / 100.0); // every 10 ms, a straight ramp
	}
	line->thin(20.0);
	EXPECT_EQ(line->size(), 2u);
	EXPECT_NEAR(line->eval(at(24000)), 0.5, 1e-9);

	auto sine = make_list(-1.0f, 1.0f, 0.0f);
	std::vector<double> orig;
	for (int i = 0; i <= 400; ++i) {
		const double v = std::sin(i * 2.0 * M_PI / 200.0); // 2 periods over 4 s
		sine->fast_simple_add(at(i * 480), v);
		orig.push_back(v);
	}
	sine->thin(20.0);
	EXPECT_LT(sine->size(), 200u);
	EXPECT_GT(sine->size(), 8u);
	double worst = 0;
	for (int i = 0; i <= 400; ++i) {
		worst = std::max(worst, std::fabs(sine->eval(at(i * 480)) - orig[i]));
	}
	EXPECT_LT(worst, 0.05); // 2.5 % of the range

	// more thinning, fewer points
	auto sine2 = make_list(-1.0f, 1.0f, 0.0f);
	for (int i = 0; i <= 400; ++i) {
		sine2->fast_simple_add(at(i * 480), orig[i]);
	}
	sine2->thin(500.0);
	EXPECT_LT(sine2->size(), sine->size());

	// gain lists are judged in decibels: a quiet bump that a linear scale
	// would call flat survives
	auto gain = make_list(0.0f, 2.0f, 1.0f);
	gain->set_interpolation(ControlList::Exponential);
	gain->fast_simple_add(at(0), 0.001);
	gain->fast_simple_add(at(480), 0.004); // +12 dB for 10 ms
	gain->fast_simple_add(at(960), 0.001);
	gain->fast_simple_add(at(48000), 0.001);
	gain->thin(20.0);
	EXPECT_TRUE(gain->has_event_at(at(480)));
	auto lin = make_list(0.0f, 2.0f, 1.0f);
	lin->fast_simple_add(at(0), 0.001);
	lin->fast_simple_add(at(480), 0.004);
	lin->fast_simple_add(at(960), 0.001);
	lin->fast_simple_add(at(48000), 0.001);
	lin->thin(20.0);
	EXPECT_FALSE(lin->has_event_at(at(480)));

	// factor 0, Discrete lists and steps: nothing removed
	auto stepped = make_list(0.0f, 1.0f, 0.0f);
	stepped->fast_simple_add(at(0), 0.0);
	stepped->fast_simple_add(at(1000), 0.5);
	stepped->fast_simple_add(at(1000), 0.6);
	stepped->fast_simple_add(at(2000), 1.1);
	stepped->thin(0.0);
	EXPECT_EQ(stepped->size(), 4u);
	stepped->thin(1000.0);
	EXPECT_EQ(stepped->size(), 4u);
	stepped->set_interpolation(ControlList::Discrete);
	line->set_interpolation(ControlList::Discrete);
	auto disc = make_list(0.0f, 1.0f, 0.0f);
	disc->set_interpolation(ControlList::Discrete);
	for (int i = 0; i < 10; ++i) {
		disc->fast_simple_add(at(i * 100), 0.5);
	}
	disc->thin(1000.0);
	EXPECT_EQ(disc->size(), 10u);
}

TEST_F(ControlListTest, CutCopyPaste)
{
	auto l = make_list();
	for (int i = 0; i <= 4; ++i) {
		l->fast_simple_add(at(i * 1000), i * 0.5); // 0, .5, 1, 1.5, 2
	}
	EXPECT_FALSE(make_list()->copy(at(0), at(100)));      // empty list
	EXPECT_FALSE(l->copy(at(100), at(100)));               // empty range

	auto c = l->copy(at(500), at(2500));
	ASSERT_TRUE(c);
	// boundary points with the line's values, times relative to the start
	EXPECT_EQ(points(*c), (std::vector<std::pair<int64_t, double>>{{0, 0.25}, {500, 0.5}, {1500, 1.0}, {2000, 1.25}}));
	EXPECT_EQ(l->size(), 5u); // copy leaves the list alone

	auto cut = l->cut(at(500), at(2500));
	ASSERT_TRUE(cut);
	EXPECT_EQ(*cut, *c);
	// the line outside the range is as it was
	EXPECT_DOUBLE_EQ(l->eval(at(250)), 0.125);
	EXPECT_DOUBLE_EQ(l->eval(at(3000)), 1.5);
	EXPECT_DOUBLE_EQ(l->eval(at(500)), 0.25);
	EXPECT_DOUBLE_EQ(l->eval(at(2500)), 1.25);
	EXPECT_FALSE(l->has_event_at(at(1000)));

	// paste the cut part back where it was: the original line returns
	EXPECT_TRUE(l->paste(*cut, at(500)));
	for (int t = 0; t <= 4000; t += 250) {
		EXPECT_NEAR(l->eval(at(t)), t / 2000.0, 1e-9) << t;
	}

	// paste into another place keeps the outside with guards
	auto flat = make_list();
	flat->fast_simple_add(at(0), 1.0);
	flat->fast_simple_add(at(10000), 1.0);
	EXPECT_TRUE(flat->paste(*cut, at(4000)));
	EXPECT_DOUBLE_EQ(flat->eval(at(3000)), 1.0);
	EXPECT_DOUBLE_EQ(flat->eval(at(4000 - 64)), 1.0);
	EXPECT_DOUBLE_EQ(flat->eval(at(4000)), 0.25);
	EXPECT_DOUBLE_EQ(flat->eval(at(6000)), 1.25);
	EXPECT_DOUBLE_EQ(flat->eval(at(6000 + 64)), 1.0);
	EXPECT_DOUBLE_EQ(flat->eval(at(9000)), 1.0);

	// values of another range map across proportionally
	auto pan = std::make_shared<ControlList>(Parameter(2), ParameterDescriptor(0.0f, 1.0f, 0.5f), Temporal::AudioTime);
	EXPECT_TRUE(pan->paste(*cut, at(0)));
	EXPECT_DOUBLE_EQ(pan->eval(at(0)), 0.125);   // 0.25 of 0..2 is 0.125 of 0..1
	EXPECT_FALSE(pan->paste(*make_list(), at(0))); // nothing to paste
}

TEST_F(ControlListTest, WritePassOverwritesAndResumesTheOldLine)
{
	auto l = make_list(0.0f, 2.0f, 1.0f);
	for (int i = 0; i <= 10; ++i) {
		l->fast_simple_add(at(i * 4800), i * 0.2); // ramp 0 .. 2 over 1 s
	}
	l->start_write_pass(at(9600));
	l->set_in_write_pass(true, true, at(9600));
	EXPECT_TRUE(l->in_write_pass());
	for (int t = 9600; t <= 28800; t += 480) {
		l->add(at(t), 1.0); // hold 1.0
	}
	l->write_pass_finished(at(28800), 0.0);
	EXPECT_FALSE(l->in_write_pass());
	// written part
	for (int t = 9600; t <= 28800; t += 960) {
		EXPECT_DOUBLE_EQ(l->eval(at(t)), 1.0) << t;
	}
	// before the pass: the old ramp
	EXPECT_NEAR(l->eval(at(4800)), 0.2, 1e-9);
	EXPECT_NEAR(l->eval(at(9600 - 64)), 0.4 - 0.2 * 64 / 4800.0, 1e-9);
	// after the pass: the old ramp again, from one guard interval on
	EXPECT_NEAR(l->eval(at(28800 + 64)), 1.2 + 0.2 * 64 / 4800.0, 1e-9);
	EXPECT_NEAR(l->eval(at(38400)), 1.6, 1e-9);
	// no old point was left inside the written range
	{
		std::shared_lock<std::shared_mutex> lm(l->lock());
		for (const Noktal::ControlEvent* e : l->events()) {
			if (e->when > at(9600) && e->when <= at(28800)) {
				EXPECT_DOUBLE_EQ(e->value, 1.0);
			}
		}
	}
	// thinning at the end of a pass removes the redundant written points only
	auto t = make_list(0.0f, 2.0f, 1.0f);
	t->fast_simple_add(at(0), 0.0);
	t->fast_simple_add(at(100), 0.5);
	t->fast_simple_add(at(200), 0.0); // a spike outside the pass, kept
	t->fast_simple_add(at(96000), 0.0);
	t->start_write_pass(at(48000));
	t->set_in_write_pass(true, false, at(48000));
	for (int s = 48000; s <= 72000; s += 480) {
		t->add(at(s), 1.5);
	}
	t->write_pass_finished(at(72000), 20.0);
	EXPECT_TRUE(t->has_event_at(at(100)));
	EXPECT_LT(t->size(), 12u);
	EXPECT_DOUBLE_EQ(t->eval(at(60000)), 1.5);
}

// A pass ended by letting go goes back to the old line after its last point
// wherever the old line was (also where it had ended, or was empty: back to the
// pass's first value); a pass that simply ends goes back only where the old
// line goes on after it.
TEST_F(ControlListTest, WritePassEndedByLettingGoGoesBackToTheOldLine)
{
	struct Case {
		const char* old_line;
		std::vector<std::pair<int64_t, double>> points;
		bool let_go;
		double after; // the line's value well after the pass
	};
	const Case cases[] = {
		{ "empty, let go", {}, true, 0.5 },
		{ "empty, ended", {}, false, 1.5 },
		{ "ending before the pass, let go", { { 0, 0.25 }, { 4800, 0.75 } }, true, 0.75 },
		{ "ending before the pass, ended", { { 0, 0.25 }, { 4800, 0.75 } }, false, 1.5 },
		{ "going on after the pass, let go", { { 0, 0.25 }, { 96000, 0.25 } }, true, 0.25 },
		{ "going on after the pass, ended", { { 0, 0.25 }, { 96000, 0.25 } }, false, 0.25 },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.old_line);
		auto l = make_list(0.0f, 2.0f, 1.0f);
		for (const auto& p : c.points) {
			l->fast_simple_add(at(p.first), p.second);
		}
		l->start_write_pass(at(9600));
		l->add(at(9600), 0.5); // the value where the pass began
		for (int t = 10080; t <= 28800; t += 480) {
			l->add(at(t), 1.5);
		}
		l->write_pass_finished(at(28800), 0.0, c.let_go);
		EXPECT_DOUBLE_EQ(l->eval(at(20000)), 1.5);
		EXPECT_DOUBLE_EQ(l->eval(at(28800)), 1.5);
		EXPECT_NEAR(l->eval(at(28800 + 64)), c.after, 1e-9) << "one guard interval after the last written point";
		EXPECT_NEAR(l->eval(at(60000)), c.after, 1e-9);
	}
}

TEST_F(ControlListTest, FreezeAnnouncesOnceAtThaw)
{
	auto l = make_list();
	int dirty = 0;
	ZELT::ScopedConnection c;
	l->Dirty.connect_same_thread(c, [&]() { ++dirty; });
	l->fast_simple_add(at(0), 1.0);
	EXPECT_EQ(dirty, 1);
	l->freeze();
	l->freeze();
	l->fast_simple_add(at(10), 1.0);
	l->erase(l->begin());
	l->thaw();
	EXPECT_EQ(dirty, 1);
	l->thaw();
	EXPECT_EQ(dirty, 2);
	l->freeze();
	l->thaw(); // nothing changed: no announcement
	EXPECT_EQ(dirty, 2);
	{
		// freezing while reading the list (an editor about to change it)
		std::shared_lock<std::shared_mutex> lm(l->lock());
		l->freeze();
		EXPECT_TRUE(l->frozen());
	}
	l->fast_simple_add(at(20), 0.5);
	l->thaw();
	EXPECT_EQ(dirty, 3);
	l->thaw(); // one thaw too many is harmless
	EXPECT_FALSE(l->frozen());
}

TEST_F(ControlListTest, RtSafeEvalDoesNotBlockWhileAnEditorHoldsTheList)
{
	auto l = make_list();
	l->fast_simple_add(at(0), 0.0);
	l->fast_simple_add(at(1000), 1.0);
	bool ok = false;
	EXPECT_DOUBLE_EQ(l->rt_safe_eval(at(500), ok), 0.5);
	EXPECT_TRUE(ok);
	{
		std::unique_lock<std::shared_mutex> writer(l->lock());
		bool ok2 = true;
		std::thread audio([&]() { l->rt_safe_eval(at(500), ok2); });
		audio.join(); // would hang if it blocked
		EXPECT_FALSE(ok2);
		timepos_t x;
		double y;
		bool found = true;
		std::thread audio2([&]() { found = l->rt_safe_earliest_event(at(0), at(2000), x, y); });
		audio2.join();
		EXPECT_FALSE(found);
	}
	timepos_t x;
	double y;
	ASSERT_TRUE(l->rt_safe_earliest_event(at(1), at(2000), x, y));
	EXPECT_EQ(x, at(1000));
	EXPECT_TRUE(l->rt_safe_earliest_event(at(0), at(2000), x, y, true));
	EXPECT_EQ(x, at(0));
	EXPECT_TRUE(l->rt_safe_earliest_event(at(0), at(2000), x, y, false));
	EXPECT_EQ(x, at(1000));
	EXPECT_FALSE(l->rt_safe_earliest_event(at(1), at(1000), x, y)); // end excluded
}

/* An editor changing the list while the audio thread evaluates it: every
 * evaluation that gets through sees a whole list (values in range). */
TEST_F(ControlListTest, ConcurrentEditingAndAudioEvaluation)
{
	auto l = make_list(0.0f, 1.0f, 0.5f);
	for (int i = 0; i < 100; ++i) {
		l->fast_simple_add(at(i * 100), (i % 2) ? 1.0 : 0.0);
	}
	std::atomic<bool> done{false};
	std::atomic<int> got{0};
	std::atomic<int> bad{0};
	std::thread audio([&]() {
		float block[64];
		int64_t pos = 0;
		while (!done.load()) {
			bool ok;
			const double v = l->rt_safe_eval(at(pos), ok);
			if (ok) {
				++got;
				if (!(v >= 0.0 && v <= 1.0)) {
					++bad;
				}
			}
			if (l->curve().rt_safe_get_vector(at(pos), at(pos + 63), block, 64)) {
				for (float f : block) {
					if (!(f >= 0.0f && f <= 1.0f)) {
						++bad;
					}
				}
			}
			pos = (pos + 37) % 12000;
		}
	});
	/* at least 300 rounds, and on until the audio thread has had its share
	 * (bounded, in case it is never scheduled) */
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
	for (int round = 0; round < 300 || (got.load() < 50 && std::chrono::steady_clock::now() < deadline); ++round) {
		l->freeze();
		l->editor_add(at(50 + round * 7 % 9000), 0.25, true);
		l->thin(5.0);
		l->thaw();
		auto c = l->cut(at(1000), at(1500));
		if (c) {
			l->paste(*c, at(3000 + round % 500));
		}
		l->modify(l->begin(), at(0), (round % 3) / 2.0);
	}
	done = true;
	audio.join();
	EXPECT_EQ(bad.load(), 0);
	EXPECT_GT(got.load(), 0);
}

TEST_F(ControlListTest, CurveVector)
{
	auto l = make_list();
	l->fast_simple_add(at(0), 0.0);
	l->fast_simple_add(at(1000), 2.0);
	float v[5];
	l->curve().get_vector(at(0), at(1000), v, 5);
	const float expected[5] = {0.0f, 0.5f, 1.0f, 1.5f, 2.0f};
	for (int i = 0; i < 5; ++i) {
		EXPECT_FLOAT_EQ(v[i], expected[i]);
	}
	float one[1];
	l->curve().get_vector(at(500), at(1000), one, 1);
	EXPECT_FLOAT_EQ(one[0], 1.0f);
	// before and after the points: flat
	float wide[3];
	EXPECT_TRUE(l->curve().rt_safe_get_vector(at(-1000), at(2000), wide, 3));
	EXPECT_FLOAT_EQ(wide[0], 0.0f);
	EXPECT_FLOAT_EQ(wide[1], 1.0f); // at 500
	EXPECT_FLOAT_EQ(wide[2], 2.0f);
	// a single point gives its value everywhere
	auto single = make_list();
	single->add(at(700), 1.25, true, true);
	float s[4];
	single->curve().get_vector(at(0), at(700), s, 4);
	for (float x : s) {
		EXPECT_FLOAT_EQ(x, 1.25f);
	}
}

/* The block form gives what evaluating sample by sample gives, in every style. */
TEST_F(ControlListTest, CurveVectorMatchesEvaluation)
{
	const ControlList::InterpolationStyle styles[] = {ControlList::Discrete, ControlList::Linear, ControlList::Curved,
	                                                  ControlList::Logarithmic, ControlList::Exponential};
	for (ControlList::InterpolationStyle style : styles) {
		auto l = make_list(0.01f, 2.0f, 1.0f);
		ASSERT_TRUE(l->interpolation() == style || l->set_interpolation(style));
		const double v[] = {0.02, 1.5, 1.5, 0.3, 2.0, 0.01};
		for (int i = 0; i < 6; ++i) {
			l->fast_simple_add(at(100 + i * 173), v[i]);
		}
		std::vector<float> vec(1200);
		l->curve().get_vector(at(0), at(1199), vec.data(), 1200);
		for (int i = 0; i < 1200; ++i) {
			EXPECT_NEAR(vec[i], l->eval(at(i)), 1e-5 * std::max(1.0, std::fabs(l->eval(at(i))))) << ControlList::interpolation_name(style) << " at " << i;
		}
	}
}

TEST_F(ControlListTest, BeatTimeListsConvertOtherDomains)
{
	auto l = make_list(0.0f, 2.0f, 1.0f, Temporal::BeatTime);
	l->fast_simple_add(beats(0), 0.0);
	l->fast_simple_add(beats(4), 2.0);
	EXPECT_DOUBLE_EQ(l->eval(beats(1)), 0.5);
	EXPECT_TRUE(l->front()->when.is_beats());
	// a guard point in beat time lies 4 ticks away
	EXPECT_TRUE(l->editor_add(beats(2), 0.0, true));
	EXPECT_TRUE(l->has_event_at(timepos_t(Temporal::Beats(2, -4))));
	EXPECT_TRUE(l->has_event_at(timepos_t(Temporal::Beats(2, 4))));
}

TEST_F(ControlListTest, ShiftTruncateExtend)
{
	auto l = make_list();
	l->fast_simple_add(at(0), 0.0);
	l->fast_simple_add(at(1000), 1.0);
	l->fast_simple_add(at(2000), 2.0);
	l->shift(at(1000), timecnt_t(timepos_t::from_samples(500, 48000)));
	EXPECT_EQ(points(*l), (std::vector<std::pair<int64_t, double>>{{0, 0.0}, {1500, 1.0}, {2500, 2.0}}));
	l->truncate_end(at(2000));
	EXPECT_EQ(l->size(), 3u);
	EXPECT_DOUBLE_EQ(l->eval(at(2000)), 1.5);
	EXPECT_EQ(l->back()->when, at(2000));
	EXPECT_TRUE(l->extend_to(at(3000)));
	EXPECT_FALSE(l->extend_to(at(3000)));
	EXPECT_DOUBLE_EQ(l->eval(at(3000)), 1.5);
	EXPECT_TRUE(l->erase_range(at(1000), at(2500)));
	EXPECT_EQ(l->size(), 2u);
	EXPECT_FALSE(l->erase_range(at(1000), at(2500)));

	// shifting earlier closes the room before the shifted part
	auto s = make_list();
	for (int i = 0; i <= 4; ++i) {
		s->fast_simple_add(at(i * 1000), i * 0.5);
	}
	s->shift(at(2000), -timecnt_t(timepos_t::from_samples(1500, 48000)));
	EXPECT_EQ(points(*s), (std::vector<std::pair<int64_t, double>>{{0, 0.0}, {500, 1.0}, {1500, 1.5}, {2500, 2.0}}));

	// truncate_start: shorter drops the start (keeping its value at zero), longer moves everything later
	auto t = make_list();
	t->fast_simple_add(at(0), 0.0);
	t->fast_simple_add(at(1000), 1.0);
	t->fast_simple_add(at(2000), 2.0);
	t->truncate_start(timecnt_t(timepos_t::from_samples(1500, 48000)));
	EXPECT_EQ(points(*t), (std::vector<std::pair<int64_t, double>>{{0, 0.5}, {500, 1.0}, {1500, 2.0}}));
	t->truncate_start(timecnt_t(timepos_t::from_samples(2000, 48000)));
	EXPECT_EQ(points(*t), (std::vector<std::pair<int64_t, double>>{{500, 0.5}, {1000, 1.0}, {2000, 2.0}}));
}

TEST_F(ControlListTest, CopiesAreIndependent)
{
	auto l = make_list();
	l->fast_simple_add(at(0), 0.0);
	l->fast_simple_add(at(1000), 1.0);
	ControlList copy(*l);
	EXPECT_EQ(copy, *l);
	copy.fast_simple_add(at(2000), 2.0);
	EXPECT_NE(copy, *l);
	*l = copy;
	EXPECT_EQ(copy, *l);
	EXPECT_EQ(l->size(), 3u);
}

/* Points changed in place through iterators (the editor's cut buffer does
 * this), then announced. */
TEST_F(ControlListTest, PointsChangedInPlace)
{
	auto l = make_list(0.0f, 2.0f, 1.0f);
	l->set_interpolation(ControlList::Curved);
	l->fast_simple_add(at(0), 0.0);
	l->fast_simple_add(at(1000), 1.0);
	l->fast_simple_add(at(2000), 0.0);
	int dirty = 0;
	ZELT::ScopedConnection c;
	l->Dirty.connect_same_thread(c, [&]() { ++dirty; });
	{
		std::unique_lock<std::shared_mutex> lm(l->lock());
		for (Noktal::ControlEvent* e : l->events()) {
			e->value *= 2.0;
		}
		l->front()->when = at(3000); // out of order on purpose
	}
	l->points_changed();
	EXPECT_EQ(dirty, 1);
	EXPECT_EQ(points(*l), (std::vector<std::pair<int64_t, double>>{{1000, 2.0}, {2000, 0.0}, {3000, 0.0}}));
	EXPECT_DOUBLE_EQ(l->eval(at(1000)), 2.0);
	const double mid = l->eval(at(1500));
	EXPECT_GT(mid, 0.0);
	EXPECT_LT(mid, 2.0);
}
