#pragma once

#include <exception>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

namespace ZELT {

/** Thrown when a name (or a type) has no registration. */
class unknown_enumeration : public std::exception
{
public:
	unknown_enumeration(const std::string& type, const std::string& value);
	const char* what() const noexcept override { return _message.c_str(); }

private:
	std::string _message;
};

/** Translates enumerations to and from their names, so that stored files carry names.
 *
 *  Types are registered under their run-time type name (`typeid(T).name()`), either as
 *  distinct values (each value one name) or as bit sets (a value is the OR of named bits,
 *  written as "NameA,NameB"). Reading accepts the registered names (exact match first,
 *  then ignoring case), the substitutions of the hack table (old stored names), and
 *  numbers (decimal, or hex with 0x). A distinct value without a name is written as its
 *  number, so that it reads back. Safe to use from several threads.
 */
class EnumWriter
{
public:
	static EnumWriter& instance();

	void register_distinct(const std::string& type, std::vector<int> values, std::vector<std::string> names);
	void register_bits(const std::string& type, std::vector<int> values, std::vector<std::string> names);

	/** The name(s) of @p value. A type never registered is written as the number (with a
	 *  warning on ZELT::warning, once per type), so that nothing being saved is lost. */
	std::string write(const std::string& type, int value) const;
	/** The value of @p text. Throws unknown_enumeration for an unknown name (for a type
	 *  never registered, only numbers are known). */
	int read(const std::string& type, const std::string& text) const;

	/** Reading replaces the stored name @p old_name (or a word of a bit set) by
	 *  @p current_name before looking it up. */
	void add_to_hack_table(const std::string& old_name, const std::string& current_name);

	bool registered(const std::string& type) const;

private:
	EnumWriter() = default;
	struct EnumRegistration
	{
		bool bitwise = false;
		std::vector<int> values;
		std::vector<std::string> names;
	};
	const EnumRegistration& find(const std::string& type) const;
	std::string validate(const std::string& name) const;
	int read_one(const std::string& type, const EnumRegistration& er, const std::string& text) const;

	mutable std::mutex _mutex;
	std::map<std::string, EnumRegistration> _registry;
	std::map<std::string, std::string> _hack_table;
	mutable std::set<std::string> _unregistered_seen;
};

template <typename E>
std::string enum_2_string(E e)
{
	return EnumWriter::instance().write(typeid(E).name(), static_cast<int>(e));
}

/** Throws unknown_enumeration when @p s is no name of E. */
template <typename E>
E string_2_enum(const std::string& s, E)
{
	return static_cast<E>(EnumWriter::instance().read(typeid(E).name(), s));
}

} // namespace ZELT
