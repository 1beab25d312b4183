/*
 * Numbers objects from one atomic counter shared by the whole process, and moves that counter past
 * numbers read from text.
 */
#include "zelt/id.h"

#include <atomic>
#include <cstdio>
#include <ostream>

#include "zelt/string_convert.h"

namespace ZELT {

namespace {
std::atomic<uint64_t> id_counter(1);
}

ID::ID() : _id(id_counter.fetch_add(1)) {}

ID::ID(const std::string& text) : _id(0)
{
	uint64_t v;
	if (string_to_uint64(text, v)) {
		_id = v;
		bump_counter(v);
	}
}

ID&
ID::operator=(const std::string& text)
{
	uint64_t v;
	if (string_to_uint64(text, v)) {
		_id = v;
		bump_counter(v);
	} else {
		// Text that is not a number gives 0; the counter starts at 1.
		_id = 0;
	}
	return *this;
}

void
ID::reset()
{
	_id = id_counter.fetch_add(1);
}

void
ID::bump_counter(uint64_t v)
{
	uint64_t cur = id_counter.load();
	// A failed exchange reloads cur, so a change by another thread is seen. With the counter at 5,
	// v = 9 raises it to 10 and v = 3 leaves it.
	while (cur <= v && !id_counter.compare_exchange_weak(cur, v + 1)) {
	}
}

std::string
ID::to_s() const
{
	return uint64_to_string(_id);
}

void
ID::print(char* buf, size_t bufsize) const
{
	snprintf(buf, bufsize, "%llu", static_cast<unsigned long long>(_id));
}

std::ostream&
operator<<(std::ostream& os, const ID& id)
{
	return os << id.to_s();
}

} // namespace ZELT
