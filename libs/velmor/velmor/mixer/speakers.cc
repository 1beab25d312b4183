/*
 * Edits the speaker list and turns it into text or XML and back. Both readers gather the places in
 * a local list first and hand it over in one step, so listeners get one Changed for a whole layout
 * instead of one per speaker. Ids come from a counter that removing and clearing do not wind back.
 * Loading a layout restarts it at 0, so an id kept from before a load may then name another
 * speaker.
 */
#include <cstdio>
#include <cstdlib>

#include "zelt/strutils.h"
#include "zelt/xml.h"

#include "velmor/mixer/speakers.h"

namespace VELMOR {

void
Speakers::append (ZELT::AngularVector const& position)
{
	std::shared_ptr<Speaker> s (new Speaker (_next_id++, position));
	/* a speaker moved on its own (the dialog's drag) changes the layout */
	s->PositionChanged.connect_same_thread (_speaker_connections, [this] () { Changed (); });
	_speakers.push_back (s);
}

int
Speakers::add (ZELT::AngularVector const& position)
{
	append (position);
	int const id = _speakers.back ()->id ();
	Changed ();
	return id;
}

bool
Speakers::remove (int id)
{
	for (auto i = _speakers.begin (); i != _speakers.end (); ++i) {
		if ((*i)->id () == id) {
			_speakers.erase (i);
			Changed ();
			return true;
		}
	}
	return false;
}

bool
Speakers::move (int id, ZELT::AngularVector const& position)
{
	std::shared_ptr<Speaker> s = speaker_by_id (id);
	if (!s) {
		return false;
	}
	/* the speaker's own signal announces the change */
	s->move (position);
	// True also when the speaker already stood there; its move then emits nothing, and so neither
	// does the layout.
	return true;
}

void
Speakers::clear ()
{
	if (_speakers.empty ()) {
		return;
	}
	// A caller may still hold a shared pointer to one of these speakers; with the connections
	// dropped, moving it no longer emits Changed here.
	_speaker_connections.drop_connections ();
	_speakers.clear ();
	Changed ();
}

std::shared_ptr<Speaker>
Speakers::speaker_by_id (int id) const
{
	for (auto const& s : _speakers) {
		if (s->id () == id) {
			return s;
		}
	}
	return std::shared_ptr<Speaker> ();
}

std::string
Speakers::to_string () const
{
	std::string out;
	char buf[96];
	for (auto const& s : _speakers) {
		// Six significant digits: 123.4567 is written as 123.457, so a trip through text may
		// round. The longest number takes 13 characters, so three with their colons and the final
		// null need 42 of the 96 bytes.
		snprintf (buf, sizeof (buf), "%.6g:%.6g:%.6g", s->angles ().azi, s->angles ().ele, s->angles ().length);
		if (!out.empty ()) {
			out += ';';
		}
		out += buf;
	}
	return out;
}

void
Speakers::replace (std::vector<ZELT::AngularVector> const& places)
{
	_speaker_connections.drop_connections ();
	_speakers.clear ();
	_next_id = 0;
	for (auto const& a : places) {
		append (a);
	}
	Changed ();
}

bool
Speakers::set_from_string (std::string const& text)
{
	std::vector<ZELT::AngularVector> places;
	std::vector<std::string> items;
	// Empty text is a valid layout without speakers, the form to_string gives for an empty list.
	if (!text.empty ()) {
		ZELT::split (text, items, ';');
	}
	for (std::string const& item : items) {
		std::vector<std::string> parts;
		ZELT::split (item, parts, ':');
		if (parts.size () != 3) {
			return false;
		}
		ZELT::AngularVector a;
		double* fields[3] = { &a.azi, &a.ele, &a.length };
		for (int n = 0; n < 3; ++n) {
			char* end = nullptr;
			*fields[n] = strtod (parts[n].c_str (), &end);
			// The first test catches a field without a number, where strtod leaves end at the
			// start; the second catches trailing text, such as the x in "30x".
			if (end == parts[n].c_str () || *end != '\0') {
				return false;
			}
		}
		places.push_back (a);
	}
	replace (places);
	return true;
}

XMLNode&
Speakers::get_state () const
{
	XMLNode* node = new XMLNode ("Speakers");
	for (auto const& s : _speakers) {
		XMLNode* c = new XMLNode ("Speaker");
		c->set_property ("azimuth", s->angles ().azi);
		c->set_property ("elevation", s->angles ().ele);
		c->set_property ("distance", s->angles ().length);
		node->add_child_nocopy (*c);
	}
	return *node;
}

int
Speakers::set_state (XMLNode const& node, int)
{
	if (node.name () != "Speakers") {
		return -1;
	}
	std::vector<ZELT::AngularVector> places;
	for (XMLNode const* c : node.children ()) {
		if (c->name () != "Speaker") {
			continue;
		}
		ZELT::AngularVector a (0, 0, 1);
		c->get_property ("azimuth", a.azi);
		c->get_property ("elevation", a.ele);
		c->get_property ("distance", a.length);
		places.push_back (a);
	}
	// A node without Speaker children empties the layout, and listeners are told even then.
	replace (places);
	return 0;
}

} /* namespace VELMOR */
