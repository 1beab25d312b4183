#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <type_traits>

namespace ZELT {

/** Identity of a stateful object: a 64-bit number, unique within the process and kept in
 *  saved state as decimal text. New IDs never repeat an ID read from text earlier (the
 *  counter moves past every ID the process has seen). Thread-safe. */
class ID
{
public:
	/** A new unique ID. */
	ID();
	/** A given number (any integer type; `ID(0)` is the null ID). */
	template <typename I, typename = typename std::enable_if<std::is_integral<I>::value>::type>
	explicit ID(I v) : _id(static_cast<uint64_t>(v))
	{
	}
	/** From text; text that is no number gives ID 0. */
	explicit ID(const std::string& text);
	explicit ID(const char* text) : ID(std::string(text ? text : "")) {}
	ID(const ID&) = default;

	ID& operator=(const ID&) = default;
	ID& operator=(const std::string& text);
	ID& operator=(uint64_t v)
	{
		_id = v;
		return *this;
	}

	bool operator==(const ID& o) const { return _id == o._id; }
	bool operator!=(const ID& o) const { return _id != o._id; }
	bool operator<(const ID& o) const { return _id < o._id; }
	bool operator==(uint64_t v) const { return _id == v; }

	/** Gives this object a new unique value. */
	void reset();

	uint64_t get() const { return _id; }
	std::string to_s() const;
	/** Writes the text form into @p buf (at least 21 bytes). */
	void print(char* buf, size_t bufsize) const;

	/** Makes new IDs start above @p v (used after loading state). */
	static void bump_counter(uint64_t v);

private:
	uint64_t _id;
};

std::ostream& operator<<(std::ostream&, const ID&);

} // namespace ZELT

namespace std {
template <>
struct hash<ZELT::ID>
{
	size_t operator()(const ZELT::ID& id) const noexcept { return std::hash<uint64_t>()(id.get()); }
};
} // namespace std
