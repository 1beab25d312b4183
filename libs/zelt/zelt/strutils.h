#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ZELT {

/** Splits @p s at every @p delim into @p result (appended); empty fields are kept except a
 *  trailing one ("a,,b," gives "a", "", "b"). Returns the number of fields added. */
size_t split(const std::string& s, std::vector<std::string>& result, char delim);

/** Splits at any character of @p delims; with @p strip_whitespace each field is trimmed;
 *  empty fields are dropped. */
size_t tokenize(const std::string& s, const std::string& delims, std::vector<std::string>& result,
                bool strip_whitespace = false);

/** ASCII case conversion (other bytes, UTF-8 included, are left as they are). */
std::string upcase(const std::string& s);
std::string downcase(const std::string& s);
std::string upcase(const char* s);
std::string downcase(const char* s);
/** Upper-case copies of a null-terminated array of texts, in order. */
std::vector<std::string> upcase(const char** texts);

/** Removes white space at both ends, in place. */
void strip_whitespace_edges(std::string& s);
/** Copy without white space at both ends. */
std::string strip_whitespace(const std::string& s);

/** Replaces every @p target by @p replacement; returns the number replaced. */
int replace_all(std::string& s, const std::string& target, const std::string& replacement);

/** Shortens @p orig to at most @p target_length characters (UTF-8 aware): first lower
 *  case vowels, then lower case consonants, then upper case vowels, ... are taken out from
 *  the end, and what remains is cut to length. 0 gives the empty text. */
std::string short_version(std::string orig, std::string::size_type target_length);

/** The first @p n bytes of @p s at most, cut where a character starts, so that
 *  a UTF-8 text is never cut inside a character. */
std::string utf8_prefix(std::string const& s, std::string::size_type n);

/** The first @p n characters of the UTF-8 text @p s at most (all of it when it
 *  has no more than @p n). */
std::string utf8_char_prefix(std::string const& s, std::string::size_type n);

/** Position of the lowest set bit, counted from 1; 0 for 0. */
int ffs(int value);

/** Compares so that embedded numbers compare by value ("a2" < "a10"). */
bool natural_less(const std::string& a, const std::string& b);

/** Escapes & < > " ' for XML/markup text. */
std::string escape_markup(const std::string& s);

} // namespace ZELT
