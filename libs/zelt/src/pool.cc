/*
 * Hands out fixed-size items from one block allocated at construction, so alloc and release just
 * move pointers out of and into _free_list.
 */
#include "zelt/pool.h"

#include <cstdint>

#include "zelt/compose.h"
#include "zelt/transmitter.h"

namespace ZELT {

Pool::Pool(const std::string& name, size_t item_size, size_t nitems)
    : _name(name), _item_size(item_size), _nitems(nitems), _block(item_size * nitems), _free_list(nitems)
{
	for (size_t i = 0; i < nitems; ++i) {
		_free_list.write_one(&_block[i * item_size]);
	}
}

Pool::~Pool() = default;

void*
Pool::alloc()
{
	void* p;
	if (_free_list.read_one(p)) {
		return p;
	}
	// An exhausted pool gives null and does not grow.
	return nullptr;
}

bool
Pool::owns(const void* ptr) const
{
	const char* p = static_cast<const char*>(ptr);
	if (_block.empty() || p < _block.data() || p >= _block.data() + _block.size()) {
		return false;
	}
	// Accepts the start of an item, not its inside: with 16-byte items, offset 32 passes and 40
	// does not.
	return static_cast<size_t>(p - _block.data()) % _item_size == 0;
}

void
Pool::release(void* ptr)
{
	if (!ptr) {
		return;
	}
	if (!owns(ptr)) {
		/* not ours: keeping it would corrupt the pool */
		ZELT::error << string_compose("pool %1: a buffer from elsewhere was given back", _name) << endmsg;
		return;
	}
	_free_list.write_one(ptr);
}

} // namespace ZELT
