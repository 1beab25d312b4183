#pragma once

/* Which computer key plays which key of the on-screen piano keyboard.
 *
 * A layout binds key names (GDK key names such as "z", "semicolon" or
 * "eacute") to note values: 12..40 are offsets that the piano keyboard adds to
 * 12 x its key octave (12 is the C of that octave), 128 is the rest key, 129
 * the sustain key and -2..-6 silent keys that lie between the note keys and
 * are swallowed. -1 is what a lookup gives for an unbound key. */

#include <map>
#include <string>

#include <gdk/gdk.h>

// Each piano keyboard holds its own; GUI thread.
class PianoKeyBindings
{
public:
	enum Layout {
		NoKeys = 0,
		QWERTY,
		QWERTZ,
		AZERTY,
		DVORAK,
		QWERTYSingle,
		QWERTZSingle,
	};

	enum SpecialValue {
		Unbound = -1,
		RestKey = 128,
		SustainKey = 129,
	};

	PianoKeyBindings ();
	~PianoKeyBindings ();

	void set_layout (Layout);

	/* "QWERTY", "QWERTZ", "AZERTY", "DVORAK", "QWERTY Single" and
	 * "QWERTZ Single" (compared exactly); "None" and anything else give
	 * NoKeys */
	static Layout layout (std::string const& name);

	/* the note value bound to a key name, -1 for a null or unbound name */
	int key_binding (char const* key) const;
	/* the key that labels a note value, or null; valid until the bindings
	 * change */
	char const* note_binding (int value) const;

	/* the name of the event's key as the first keyboard group of the system
	 * key map has it, without modifiers and in lower case (a static string),
	 * so that Shift or a second group never change the note; null when the
	 * key map cannot translate the hardware code */
	static char const* get_keycode (GdkEventKey*);

	/* binds `key` to `value`, replacing the key's earlier value and the
	 * value's earlier label */
	void bind_key (char const* key, int value);
	void clear_notes ();

	void bind_keys_qwerty ();
	void bind_keys_qwertz ();
	void bind_keys_azerty ();
	void bind_keys_dvorak ();
	void bind_keys_basic_qwerty ();
	void bind_keys_basic_qwertz ();

private:
	std::map<std::string, int> key_to_note;
	std::map<int, std::string> note_to_key;
};
