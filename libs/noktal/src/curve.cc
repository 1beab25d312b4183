/*
 * Samples a control list at veclen evenly spaced times from x0 to x1, both included, into a
 * caller's float buffer. The two locking entry points take the list's lock in shared mode and hand
 * over to unlocked_get_vector, which needs that lock held because it reads the list's events and
 * index directly. It fills in a constant for trivial cases, evaluates sample by sample when the
 * index cannot be used, and otherwise makes one forward pass over the index.
 */
#include "noktal/curve.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <shared_mutex>

#include "noktal/control_list.h"

namespace Noktal {

void
Curve::get_vector(const Temporal::timepos_t& x0, const Temporal::timepos_t& x1, float* vec, int32_t veclen) const
{
	std::shared_lock<std::shared_mutex> lm(_list.lock());
	unlocked_get_vector(x0, x1, vec, veclen);
}

// Does not wait: if the shared lock cannot be had at once, it returns false and leaves vec
// untouched, so the caller needs a fallback.
bool
Curve::rt_safe_get_vector(const Temporal::timepos_t& x0, const Temporal::timepos_t& x1, float* vec, int32_t veclen) const
{
	std::shared_lock<std::shared_mutex> lm(_list.lock(), std::try_to_lock);
	if (!lm.owns_lock()) {
		return false;
	}
	unlocked_get_vector(x0, x1, vec, veclen);
	return true;
}

void
Curve::unlocked_get_vector(const Temporal::timepos_t& x0_in, const Temporal::timepos_t& x1_in, float* vec, int32_t veclen) const
{
	if (!vec || veclen <= 0) {
		return;
	}
	const Temporal::timepos_t x0 = _list.to_domain(x0_in);
	const Temporal::timepos_t x1 = _list.to_domain(x1_in);
	const size_t n = _list._events.size();

	if (n == 0) {
		for (int32_t i = 0; i < veclen; ++i) {
			vec[i] = (float)_list._desc.normal;
		}
		return;
	}
	if (n == 1 || veclen == 1) {
		const float v = (float)_list.unlocked_eval_same_domain(x0);
		for (int32_t i = 0; i < veclen; ++i) {
			vec[i] = v;
		}
		return;
	}

	const double a = (double)x0.val();
	// veclen is at least 2 here, so the divisor is not zero. From 0 to 100 with veclen 5 the step
	// is 25.
	const double step = ((double)x1.val() - a) / (veclen - 1);

	// The walk below only moves forward and reads the index, so falling times or a stale index
	// take this slower path.
	if (!_list._index_valid || step < 0.0) {
		for (int32_t i = 0; i < veclen; ++i) {
			const int64_t t = (int64_t)(a + step * i);
			vec[i] = (float)_list.unlocked_eval_same_domain(_list.position_of(t));
		}
		return;
	}

	/* walk the segments once; inside a segment, linear and geometric
	 * styles advance by a constant step or factor */
	const ControlEvent* const* first = _list._index.data();
	const ControlEvent* const* last = first + _list._index.size();
	/* first point after the sample time */
	const ControlEvent* const* seg = std::upper_bound(first, last, a, [](double v, const ControlEvent* e) { return v < (double)e->when.val(); });
	const ControlList::InterpolationStyle style = _list._interpolation;
	int32_t i = 0;
	while (i < veclen) {
		const double x = a + step * i;
		while (seg != last && (double)(*seg)->when.val() <= x) {
			++seg;
		}
		if (seg == first || seg == last) {
			const float v = (float)(seg == first ? (*first)->value : last[-1]->value);
			/* flat until the next point (or for ever) */
			const double end = seg == last ? HUGE_VAL : (double)(*seg)->when.val();
			do {
				vec[i++] = v;
			} while (i < veclen && a + step * i < end);
			continue;
		}
		// seg is the first point after x and seg[-1] lies at or before it. Hence x1 > x0, and the
		// divisions by x1 - x0 are never by zero, even with several points at one time.
		const ControlEvent* pa = seg[-1];
		const ControlEvent* pb = *seg;
		const double x0 = (double)pa->when.val();
		const double x1 = (double)pb->when.val();
		/* samples of this segment: x < x1 */
		int32_t n = 1;
		while (i + n < veclen && a + step * (i + n) < x1) {
			++n;
		}
		if (style == ControlList::Linear || style == ControlList::Discrete) {
			const double slope = style == ControlList::Linear ? (pb->value - pa->value) / (x1 - x0) : 0.0;
			for (int32_t k = 0; k < n; ++k) {
				vec[i + k] = (float)(pa->value + (a + step * (i + k) - x0) * slope);
			}
		} else if ((style == ControlList::Exponential || style == ControlList::Logarithmic) && n > 2 && pa->value > 0.0 && pb->value > 0.0) {
			double v = _list.interpolate(pa, pb, x);
			// For end values 1 and 16 and a step of a quarter segment the factor is 16^(1/4) = 2.
			const double factor = std::pow(pb->value / pa->value, step / (x1 - x0));
			for (int32_t k = 0; k < n; ++k) {
				vec[i + k] = (float)v;
				v *= factor;
			}
		} else {
			// End values of zero or less have no usable ratio, so such segments are interpolated
			// sample by sample.
			for (int32_t k = 0; k < n; ++k) {
				const double xk = a + step * (i + k);
				vec[i + k] = (float)(xk == x0 ? pa->value : _list.interpolate(pa, pb, xk));
			}
		}
		i += n;
	}
}

} // namespace Noktal
