#pragma once

/* The canvas items a view keeps for each note (a ghost's rectangle, a
 * lollipop): the one of a note, or those of notes gone, taken away and
 * deleted with them. */

class NoteBase;

/* `items` maps notes to items the map owns; nothing happens for a note
 * without one */
template <typename Items>
void
erase_note_item (Items& items, NoteBase* n)
{
	auto i = items.find (n);
	if (i == items.end ()) {
		return;
	}
	delete i->second;
	items.erase (i);
}

/* the items of the notes `live` does not hold taken away and deleted */
template <typename Items, typename Notes>
void
erase_items_of_notes_gone (Items& items, Notes const& live)
{
	for (auto i = items.begin (); i != items.end ();) {
		if (!live.count (i->first)) {
			delete i->second;
			i = items.erase (i);
		} else {
			++i;
		}
	}
}
