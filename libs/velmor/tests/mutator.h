#pragma once

/* Damage made to order, for the loaders' tests: byte-level mutations of any file, and
 * mutations of XML documents that keep them well-formed (values that do not read or are
 * out of range, nodes gone or doubled, ids shared). Each mutator follows its seed, so a
 * failing case is found again by its number. */

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "zelt/xml.h"

namespace VelmorTest {

class Mutator
{
public:
	explicit Mutator (uint32_t seed) : _rng (seed) {}

	size_t below (size_t n) { return n ? std::uniform_int_distribution<size_t> (0, n - 1) (_rng) : 0; }
	bool one_in (size_t n) { return below (n) == 0; }

	/* One to `most` byte-level changes: bits flipped, bytes set to edge values, a stretch
	 * cut out, doubled or filled with noise, the end cut off. */
	std::string bytes (std::string s, int most = 4)
	{
		const int n = 1 + (int) below ((size_t) most);
		for (int i = 0; i < n && !s.empty (); ++i) {
			const size_t at = below (s.size ());
			const size_t len = std::min (s.size () - at, 1 + below (64));
			switch (below (7)) {
			case 0: s[at] = (char) (s[at] ^ (1 << below (8))); break;
			case 1: {
				static const unsigned char edges[] = { 0x00, 0xff, 0x7f, 0x80, 0x01, 0xfe };
				s[at] = (char) edges[below (sizeof (edges))];
				break;
			}
			case 2: s.erase (at, len); break;
			case 3: s.insert (at, s.substr (at, len)); break;
			case 4:
				for (size_t k = at; k < at + len; ++k) {
					s[k] = (char) below (256);
				}
				break;
			case 5: s.resize (at); break;
			default: {
				/* a length or count field made huge or zero */
				const size_t k = std::min (s.size () - at, (size_t) 4);
				for (size_t j = 0; j < k; ++j) {
					s[at + j] = one_in (2) ? (char) 0xff : (char) 0x00;
				}
				break;
			}
			}
		}
		return s;
	}

	/* One to `most` changes to the tree under `root`, which stays well-formed. */
	void tree (XMLNode& root, int most = 3)
	{
		const int n = 1 + (int) below ((size_t) most);
		for (int i = 0; i < n; ++i) {
			std::vector<XMLNode*> all;
			collect (&root, all);
			XMLNode* node = all[below (all.size ())];
			switch (below (6)) {
			case 0:
			case 1:
			case 2: {
				/* a value that does not read, or reads as something out of place */
				if (node->properties ().empty ()) {
					break;
				}
				XMLProperty* p = node->properties ()[below (node->properties ().size ())];
				static const char* values[] = { "nan", "inf", "-inf", "-1", "0", "1e300", "-1e300", "", "garbage",
				                                "18446744073709551615", "-9223372036854775808", "4294967296", "0x7fffffff", "1e26" };
				p->set_value (values[below (sizeof (values) / sizeof (values[0]))]);
				break;
			}
			case 3: {
				/* a child gone */
				if (node->children ().empty ()) {
					break;
				}
				node->remove_child_and_delete (node->children ()[below (node->children ().size ())]);
				break;
			}
			case 4: {
				/* a child twice */
				if (node->children ().empty ()) {
					break;
				}
				node->add_child_copy (*node->children ()[below (node->children ().size ())]);
				break;
			}
			default: {
				/* two objects sharing an id */
				std::vector<XMLNode*> with_id;
				for (auto* c : all) {
					if (c->has_property ("id")) {
						with_id.push_back (c);
					}
				}
				if (with_id.size () > 1) {
					with_id[below (with_id.size ())]->set_property ("id", with_id[below (with_id.size ())]->attribute_value ("id"));
				}
				break;
			}
			}
		}
	}

private:
	static void collect (XMLNode* n, std::vector<XMLNode*>& out)
	{
		if (n->is_content ()) {
			return;
		}
		out.push_back (n);
		for (auto* c : n->children ()) {
			collect (c, out);
		}
	}

	std::mt19937 _rng;
};

} // namespace VelmorTest
