/*
 * Tests notes against a root and a mode, moves or refuses notes outside the key, and saves and
 * restores the key as XML. conform_midi_note() relies on in_key() for each candidate it tries. A
 * mode without steps puts every note in key, so nothing is then moved or refused within 0 to 127.
 */
#include "velmor/music/musical_key.h"

#include <cmath>
#include <sstream>

#include "zelt/xml.h"

namespace VELMOR {

const char* MusicalKey::state_node_name = "MusicalKey";

MusicalKey::MusicalKey (float root, MusicalMode const& mode)
	: _root (root)
	, _mode (mode)
{
}

MusicalKey::MusicalKey (float root, std::string const& mode_name)
	: _root (root)
	, _mode (mode_name)
{
}

bool
MusicalKey::in_key (int note) const
{
	std::vector<float> const& steps = _mode.steps ();
	const int tones = MusicalMode::tones_in (_mode.tuning ());
	if (steps.empty () || tones <= 0 || !std::isfinite (_root)) {
		return true;
	}
	// Folds the distance from the root into one octave: with root 60, note 59 gives -1, then 11,
	// which is a step of Major. The small tolerance below allows for fractional roots and steps.
	double d = std::fmod ((double) note - _root, (double) tones);
	if (d < 0) {
		d += tones;
	}
	for (float s : steps) {
		double e = std::fabs (d - std::fmod ((double) s, (double) tones));
		/* a step just below a whole octave meets a note just above its root */
		if (e < 1e-3 || std::fabs (e - tones) < 1e-3) {
			return true;
		}
	}
	return false;
}

int
MusicalKey::conform_midi_note (int note, KeyEnforcementPolicy policy) const
{
	if (note < 0 || note > 127) {
		return -1;
	}
	if (in_key (note)) {
		return note;
	}
	// The forcing bits are tested before NoNonScaleMouseEdits, so a policy with both moves the
	// note. In C major 66 goes down to 65 or up to 67, and 61 under ForceNearest becomes 60. In D
	// major note 0 has nothing below it and gives -1.
	if (policy & ForceNextLower) {
		for (int n = note - 1; n >= 0; --n) {
			if (in_key (n)) {
				return n;
			}
		}
		return -1;
	}
	if (policy & ForceNextHigher) {
		for (int n = note + 1; n <= 127; ++n) {
			if (in_key (n)) {
				return n;
			}
		}
		return -1;
	}
	if (policy & ForceNearest) {
		/* a tie goes to the lower note */
		for (int d = 1; d <= 127; ++d) {
			if (note - d >= 0 && in_key (note - d)) {
				return note - d;
			}
			if (note + d <= 127 && in_key (note + d)) {
				return note + d;
			}
		}
		return -1;
	}
	if (policy & NoNonScaleMouseEdits) {
		return -1;
	}
	return note;
}

XMLNode&
MusicalKey::get_state () const
{
	XMLNode* node = new XMLNode (state_node_name);
	node->set_property ("root", _root);
	node->set_property ("mode", _mode.name ());
	node->set_property ("tuning", (int) _mode.tuning ());
	std::ostringstream steps;
	for (size_t i = 0; i < _mode.steps ().size (); ++i) {
		steps << (i ? " " : "") << _mode.steps ()[i];
	}
	node->set_property ("steps", steps.str ());
	return *node;
}

MusicalKey*
MusicalKey::from_state (XMLNode const& node)
{
	if (node.name () != state_node_name) {
		return nullptr;
	}
	float root;
	std::string mode;
	if (!node.get_property ("root", root) || !std::isfinite (root) || !node.get_property ("mode", mode)) {
		return nullptr;
	}
	// A name found in the table brings the table's steps, and the saved ones are then ignored.
	MusicalMode m (mode);
	int tuning = 0;
	node.get_property ("tuning", tuning);
	std::string steps;
	/* a mode this version does not list keeps the steps it was saved with */
	if (!m.known () && node.get_property ("steps", steps)) {
		std::istringstream in (steps);
		std::vector<float> v;
		float s;
		while (in >> s) {
			if (std::isfinite (s)) {
				v.push_back (s);
			}
		}
		// A tuning number without an entry in the tones table falls back to twelve tones, since
		// in_key() would otherwise accept every note. The caller owns the returned key.
		if (MusicalMode::tones_in ((TuningSystem) tuning) > 0) {
			m = MusicalMode (mode, (TuningSystem) tuning, v);
		} else {
			m = MusicalMode (mode, TwelveTone, v);
		}
	}
	return new MusicalKey (root, m);
}

} /* namespace VELMOR */
