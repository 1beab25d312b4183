/*
 * Splits, trims, shortens, compares and escapes text. Case changes touch ASCII letters only, and
 * the cutting functions cut between characters, so valid UTF-8 stays valid. split and tokenize
 * append to the caller's vector without clearing it and return how many entries they added.
 */
#include "zelt/strutils.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace ZELT {

// Keeps empty fields, except one after a last delimiter: "a::b:" gives "a", "" and "b" and returns
// 3.
size_t
split(const std::string& s, std::vector<std::string>& result, char delim)
{
	size_t n = 0;
	if (s.empty()) {
		return 0;
	}
	std::string::size_type start = 0;
	for (;;) {
		std::string::size_type pos = s.find(delim, start);
		if (pos == std::string::npos) {
			if (start < s.size()) {
				result.push_back(s.substr(start));
				++n;
			}
			break;
		}
		result.push_back(s.substr(start, pos - start));
		++n;
		start = pos + 1;
	}
	return n;
}

// Every character of delims separates, and empty fields are dropped. Stripping comes before that
// test, so "a, ,b" at ',' gives "a" and "b" with strip, but keeps " " as a field without it.
size_t
tokenize(const std::string& s, const std::string& delims, std::vector<std::string>& result, bool strip)
{
	size_t n = 0;
	std::string::size_type start = 0;
	// After a trailing delimiter start equals the size; substr accepts that and gives an empty
	// field, which is dropped.
	while (start <= s.size()) {
		std::string::size_type pos = s.find_first_of(delims, start);
		std::string field = s.substr(start, pos == std::string::npos ? std::string::npos : pos - start);
		if (strip) {
			strip_whitespace_edges(field);
		}
		if (!field.empty()) {
			result.push_back(field);
			++n;
		}
		if (pos == std::string::npos) {
			break;
		}
		start = pos + 1;
	}
	return n;
}

std::string
upcase(const std::string& s)
{
	std::string r(s);
	for (auto& c : r) {
		if (c >= 'a' && c <= 'z') {
			c = static_cast<char>(c - 'a' + 'A');
		}
	}
	return r;
}

std::string
downcase(const std::string& s)
{
	std::string r(s);
	for (auto& c : r) {
		if (c >= 'A' && c <= 'Z') {
			c = static_cast<char>(c - 'A' + 'a');
		}
	}
	return r;
}

std::string upcase(const char* s) { return upcase(std::string(s ? s : "")); }
std::string downcase(const char* s) { return downcase(std::string(s ? s : "")); }

// The array must end with a null pointer, the only thing that stops the loop.
std::vector<std::string>
upcase(const char** texts)
{
	std::vector<std::string> v;
	if (!texts) {
		return v;
	}
	for (const char** t = texts; *t; ++t) {
		v.push_back(upcase(std::string(*t)));
	}
	return v;
}

static bool
is_space(char c)
{
	// isspace is undefined for negative values, which a plain char can hold for bytes from 0x80
	// up, hence the cast.
	return std::isspace(static_cast<unsigned char>(c));
}

void
strip_whitespace_edges(std::string& s)
{
	std::string::size_type b = 0;
	while (b < s.size() && is_space(s[b])) {
		++b;
	}
	std::string::size_type e = s.size();
	// Stopping at b makes text of nothing but white space come out empty.
	while (e > b && is_space(s[e - 1])) {
		--e;
	}
	s = s.substr(b, e - b);
}

std::string
strip_whitespace(const std::string& s)
{
	std::string r(s);
	strip_whitespace_edges(r);
	return r;
}

int
replace_all(std::string& s, const std::string& target, const std::string& replacement)
{
	// find matches an empty target at every position, so the loop would not end.
	if (target.empty()) {
		return 0;
	}
	int n = 0;
	std::string::size_type pos = 0;
	while ((pos = s.find(target, pos)) != std::string::npos) {
		s.replace(pos, target.size(), replacement);
		// Steps over the inserted text, so replacing "a" by "aa" ends and does not replace its own
		// output.
		pos += replacement.size();
		++n;
	}
	return n;
}

namespace {

/* UTF-8 characters of a text, each as its byte sequence */
std::vector<std::string>
utf8_chars(const std::string& s)
{
	std::vector<std::string> v;
	for (size_t i = 0; i < s.size();) {
		unsigned char c = static_cast<unsigned char>(s[i]);
		size_t len = 1;
		// The first byte tells the length. A stray continuation byte counts as a character of its
		// own, and a sequence cut off by the end of the text is taken as far as it goes.
		if (c >= 0xf0) {
			len = 4;
		} else if (c >= 0xe0) {
			len = 3;
		} else if (c >= 0xc0) {
			len = 2;
		}
		len = std::min(len, s.size() - i);
		v.push_back(s.substr(i, len));
		i += len;
	}
	return v;
}

} // namespace

// n is a limit in bytes. "aé" has 3 bytes; with n = 2, s[2] is a continuation byte, so n drops to
// 1 and the result is "a".
std::string
utf8_prefix(std::string const& s, std::string::size_type n)
{
	if (s.size() <= n) {
		return s;
	}
	/* back over continuation bytes (10xxxxxx) to where a character starts */
	while (n > 0 && (((unsigned char) s[n]) & 0xc0) == 0x80) {
		--n;
	}
	return s.substr(0, n);
}

// Here n counts characters: "aéb" with n = 2 stops at the byte that starts the third one and gives
// "aé", 3 bytes long.
std::string
utf8_char_prefix(std::string const& s, std::string::size_type n)
{
	std::string::size_type i = 0;
	for (std::string::size_type count = 0; i < s.size(); ++i) {
		/* a character starts at every byte but a continuation byte */
		if ((((unsigned char) s[i]) & 0xc0) != 0x80 && count++ == n) {
			break;
		}
	}
	return s.substr(0, i);
}

// Shortens to target_length characters, not bytes. "Master Bus" to 6: the vowels u, e and a go
// first, leaving "Mstr Bs", then the last s, which gives "Mstr B".
std::string
short_version(std::string orig, std::string::size_type target_length)
{
	if (target_length == 0) {
		return std::string();
	}
	std::vector<std::string> chars = utf8_chars(orig);
	if (chars.size() <= target_length) {
		return orig;
	}
	/* take out letters from the end, least telling ones first */
	const char* classes[] = {"aeiou", "bcdfghjklmnpqrstvwxyz", "AEIOU", "BCDFGHJKLMNPQRSTVWXYZ", nullptr};
	for (const char** cls = classes; *cls && chars.size() > target_length; ++cls) {
		// Walking backwards means an erase at i does not move the characters still to be looked
		// at.
		for (size_t i = chars.size(); i-- > 1 && chars.size() > target_length;) {
			/* keep the first character */
			if (chars[i].size() == 1 && std::string(*cls).find(chars[i][0]) != std::string::npos) {
				chars.erase(chars.begin() + static_cast<std::ptrdiff_t>(i));
			}
		}
	}
	/* then white space and punctuation, then whatever is left over at the end */
	for (size_t i = chars.size(); i-- > 1 && chars.size() > target_length;) {
		// Digits and multi-byte characters survive this pass as well and are lost only to the cut
		// at the end.
		if (chars[i].size() == 1 && !std::isalnum(static_cast<unsigned char>(chars[i][0]))) {
			chars.erase(chars.begin() + static_cast<std::ptrdiff_t>(i));
		}
	}
	if (chars.size() > target_length) {
		chars.resize(target_length);
	}
	std::string r;
	for (auto const& c : chars) {
		r += c;
	}
	return r;
}

// Position of the lowest set bit counted from 1, or 0 when no bit is set: ffs(8) is 4.
int
ffs(int value)
{
	return __builtin_ffs(value);
}

// Compares runs of digits by value without converting them, so long runs cannot overflow: leading
// zeros are skipped, then the longer run is the larger number, which puts "take9" before "take10".
// "a01" and "a1" count as equal, neither being less.
bool
natural_less(const std::string& a, const std::string& b)
{
	size_t i = 0, j = 0;
	while (i < a.size() && j < b.size()) {
		unsigned char ca = static_cast<unsigned char>(a[i]);
		unsigned char cb = static_cast<unsigned char>(b[j]);
		if (std::isdigit(ca) && std::isdigit(cb)) {
			size_t si = i, sj = j;
			while (si < a.size() && a[si] == '0') {
				++si;
			}
			while (sj < b.size() && b[sj] == '0') {
				++sj;
			}
			size_t ei = si, ej = sj;
			while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) {
				++ei;
			}
			while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) {
				++ej;
			}
			if (ei - si != ej - sj) {
				return ei - si < ej - sj;
			}
			int c = a.compare(si, ei - si, b, sj, ej - sj);
			if (c != 0) {
				return c < 0;
			}
			i = ei;
			j = ej;
			continue;
		}
		if (ca != cb) {
			return ca < cb;
		}
		++i;
		++j;
	}
	// At least one text is used up here, so the one with nothing left sorts before the one that
	// goes on.
	return (a.size() - i) < (b.size() - j);
}

// The ampersand of an existing entity is escaped too, so a text should pass through here only
// once.
std::string
escape_markup(const std::string& s)
{
	std::string r;
	r.reserve(s.size());
	for (char c : s) {
		switch (c) {
			case '&': r += "&amp;"; break;
			case '<': r += "&lt;"; break;
			case '>': r += "&gt;"; break;
			case '"': r += "&quot;"; break;
			case '\'': r += "&apos;"; break;
			default: r += c; break;
		}
	}
	return r;
}

} // namespace ZELT
