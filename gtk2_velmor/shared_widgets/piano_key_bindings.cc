#include "shared_widgets/piano_key_bindings.h"

#include <initializer_list>

#include <gdk/gdkkeys.h>

namespace {

/* `keys` bound to the notes from `first` up, one a key */
void
bind_run (PianoKeyBindings& b, int first, std::initializer_list<char const*> keys)
{
	for (char const* k : keys) {
		b.bind_key (k, first++);
	}
}

/* The basic layouts: the home row and the row above it from note 12 up,
 * the key between T and U being Y on QWERTY and Z on QWERTZ. */
void
bind_basic_rows (PianoKeyBindings& b, char const* between_t_and_u)
{
	b.clear_notes ();
	b.bind_key ("space", PianoKeyBindings::RestKey);
	b.bind_key ("Tab", PianoKeyBindings::SustainKey);
	bind_run (b, 12, { "a", "w", "s", "e", "d", "f", "t", "g", between_t_and_u, "h", "u", "j", "k", "o", "l", "p", "semicolon", "apostrophe" });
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
	bind_run (*this, 12, { "z", "s", "x", "d", "c", "v", "g", "b", "h", "n", "j", "m" });

	/* upper two rows, an octave higher */
	bind_run (*this, 24, { "q", "2", "w", "3", "e", "r", "5", "t", "6", "y", "7", "u", "i", "9", "o", "0", "p" });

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

	bind_run (*this, 12, { "w", "s", "x", "d", "c", "v", "g", "b", "h", "n", "j", "comma" });

	bind_run (*this, 24, { "a", "eacute", "z", "quotedbl", "e", "r", "parenleft", "t", "minus", "y", "egrave", "u", "i", "ccedilla", "o", "agrave", "p" });
}

void
PianoKeyBindings::bind_keys_dvorak ()
{
	clear_notes ();

	bind_key ("space", RestKey);
	bind_key ("Tab", SustainKey);

	/* lower two rows */
	bind_run (*this, 12, { "semicolon", "o", "q", "e", "j", "k", "i", "x", "d", "b", "h", "m", "w", "n", "v", "s", "z" });

	/* upper two rows, overlapping the lower ones by five keys */
	bind_run (*this, 24, { "apostrophe", "2", "comma", "3", "period", "p", "5", "y", "6", "f", "7", "g", "c", "9", "r", "0", "l" });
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
