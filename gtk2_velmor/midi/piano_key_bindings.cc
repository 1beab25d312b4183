#include "midi/piano_key_bindings.h"

#include <gdk/gdkkeys.h>

namespace {

/* The basic layouts: the home row and the row above it from note 12 up,
 * the key between T and U being Y on QWERTY and Z on QWERTZ. */
void
bind_basic_rows (PianoKeyBindings& b, char const* between_t_and_u)
{
	b.clear_notes ();
	b.bind_key ("space", PianoKeyBindings::RestKey);
	b.bind_key ("Tab", PianoKeyBindings::SustainKey);
	char const* const keys[] = { "a", "w", "s", "e", "d", "f", "t", "g", between_t_and_u, "h", "u", "j", "k", "o", "l", "p", "semicolon", "apostrophe" };
	int note = 12;
	for (char const* k : keys) {
		b.bind_key (k, note++);
	}
}

} // namespace

PianoKeyBindings::PianoKeyBindings ()
{
	bind_keys_qwerty ();
}

PianoKeyBindings::~PianoKeyBindings ()
{
	clear_notes ();
}

void
PianoKeyBindings::set_layout (Layout l)
{
	switch (l) {
	case NoKeys:
		clear_notes ();
		break;
	case QWERTY:
		bind_keys_qwerty ();
		break;
	case QWERTZ:
		bind_keys_qwertz ();
		break;
	case AZERTY:
		bind_keys_azerty ();
		break;
	case DVORAK:
		bind_keys_dvorak ();
		break;
	case QWERTYSingle:
		bind_keys_basic_qwerty ();
		break;
	case QWERTZSingle:
		bind_keys_basic_qwertz ();
		break;
	default:
		break;
	}
}

PianoKeyBindings::Layout
PianoKeyBindings::layout (std::string const& name)
{
	if (name == "QWERTY") {
		return QWERTY;
	} else if (name == "QWERTZ") {
		return QWERTZ;
	} else if (name == "AZERTY") {
		return AZERTY;
	} else if (name == "DVORAK") {
		return DVORAK;
	} else if (name == "QWERTY Single") {
		return QWERTYSingle;
	} else if (name == "QWERTZ Single") {
		return QWERTZSingle;
	}
	return NoKeys;
}

int
PianoKeyBindings::key_binding (char const* key) const
{
	if (!key) {
		return Unbound;
	}
	auto i = key_to_note.find (key);
	return i == key_to_note.end () ? int (Unbound) : i->second;
}

char const*
PianoKeyBindings::note_binding (int value) const
{
	auto i = note_to_key.find (value);
	return i == note_to_key.end () ? nullptr : i->second.c_str ();
}

char const*
PianoKeyBindings::get_keycode (GdkEventKey* ev)
{
	guint keyval = 0;
	/* group 0 and no modifier state: the key's plain value whatever Shift
	 * or a second keyboard group would make of it */
	if (!gdk_keymap_translate_keyboard_state (gdk_keymap_get_default (), ev->hardware_keycode,
	                                          GdkModifierType (0), 0, &keyval, nullptr, nullptr, nullptr)) {
		return nullptr;
	}
	return gdk_keyval_name (gdk_keyval_to_lower (keyval));
}

void
PianoKeyBindings::bind_key (char const* key, int value)
{
	key_to_note[key] = value;
	note_to_key[value] = key;
}

void
PianoKeyBindings::clear_notes ()
{
	key_to_note.clear ();
	note_to_key.clear ();
}

void
PianoKeyBindings::bind_keys_qwerty ()
{
	clear_notes ();

	bind_key ("space", RestKey);
	bind_key ("Tab", SustainKey);

	/* lower two rows: white keys on the bottom row, black keys above */
	bind_key ("z", 12);
	bind_key ("s", 13);
	bind_key ("x", 14);
	bind_key ("d", 15);
	bind_key ("c", 16);
	bind_key ("v", 17);
	bind_key ("g", 18);
	bind_key ("b", 19);
	bind_key ("h", 20);
	bind_key ("n", 21);
	bind_key ("j", 22);
	bind_key ("m", 23);

	/* upper two rows, an octave higher */
	bind_key ("q", 24);
	bind_key ("2", 25);
	bind_key ("w", 26);
	bind_key ("3", 27);
	bind_key ("e", 28);
	bind_key ("r", 29);
	bind_key ("5", 30);
	bind_key ("t", 31);
	bind_key ("6", 32);
	bind_key ("y", 33);
	bind_key ("7", 34);
	bind_key ("u", 35);
	bind_key ("i", 36);
	bind_key ("9", 37);
	bind_key ("o", 38);
	bind_key ("0", 39);
	bind_key ("p", 40);

	/* the gaps where a piano has no black key */
	bind_key ("a", -2);
	bind_key ("f", -3);
	bind_key ("1", -4);
	bind_key ("4", -5);
	bind_key ("8", -6);
}

void
PianoKeyBindings::bind_keys_qwertz ()
{
	bind_keys_qwerty ();

	/* Y and Z change places */
	bind_key ("y", 12);
	bind_key ("z", 33);
}

void
PianoKeyBindings::bind_keys_azerty ()
{
	clear_notes ();

	bind_key ("space", RestKey);
	bind_key ("Tab", SustainKey);

	bind_key ("w", 12);
	bind_key ("s", 13);
	bind_key ("x", 14);
	bind_key ("d", 15);
	bind_key ("c", 16);
	bind_key ("v", 17);
	bind_key ("g", 18);
	bind_key ("b", 19);
	bind_key ("h", 20);
	bind_key ("n", 21);
	bind_key ("j", 22);
	bind_key ("comma", 23);

	bind_key ("a", 24);
	bind_key ("eacute", 25);
	bind_key ("z", 26);
	bind_key ("quotedbl", 27);
	bind_key ("e", 28);
	bind_key ("r", 29);
	bind_key ("parenleft", 30);
	bind_key ("t", 31);
	bind_key ("minus", 32);
	bind_key ("y", 33);
	bind_key ("egrave", 34);
	bind_key ("u", 35);
	bind_key ("i", 36);
	bind_key ("ccedilla", 37);
	bind_key ("o", 38);
	bind_key ("agrave", 39);
	bind_key ("p", 40);
}

void
PianoKeyBindings::bind_keys_dvorak ()
{
	clear_notes ();

	bind_key ("space", RestKey);
	bind_key ("Tab", SustainKey);

	/* lower two rows */
	bind_key ("semicolon", 12);
	bind_key ("o", 13);
	bind_key ("q", 14);
	bind_key ("e", 15);
	bind_key ("j", 16);
	bind_key ("k", 17);
	bind_key ("i", 18);
	bind_key ("x", 19);
	bind_key ("d", 20);
	bind_key ("b", 21);
	bind_key ("h", 22);
	bind_key ("m", 23);
	bind_key ("w", 24);
	bind_key ("n", 25);
	bind_key ("v", 26);
	bind_key ("s", 27);
	bind_key ("z", 28);

	/* upper two rows, overlapping the lower ones by five keys */
	bind_key ("apostrophe", 24);
	bind_key ("2", 25);
	bind_key ("comma", 26);
	bind_key ("3", 27);
	bind_key ("period", 28);
	bind_key ("p", 29);
	bind_key ("5", 30);
	bind_key ("y", 31);
	bind_key ("6", 32);
	bind_key ("f", 33);
	bind_key ("7", 34);
	bind_key ("g", 35);
	bind_key ("c", 36);
	bind_key ("9", 37);
	bind_key ("r", 38);
	bind_key ("0", 39);
	bind_key ("l", 40);
}

void
PianoKeyBindings::bind_keys_basic_qwerty ()
{
	bind_basic_rows (*this, "y");
}

void
PianoKeyBindings::bind_keys_basic_qwertz ()
{
	bind_basic_rows (*this, "z");
}
