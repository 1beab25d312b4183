#pragma once

/* The canvas items a view keeps for each note (a ghost's rectangle, a
 * lollipop): the one of a note taken away and deleted with it. */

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
