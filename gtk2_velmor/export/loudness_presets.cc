/*
 * Builds the list of loudness presets: a fixed table first, then whatever the user's XML file
 * holds. Presets are compared by their enabled targets alone, so lookup, saving and erasing ignore
 * names unless two labels collide. Edits touch only the list in memory and note the affected label
 * as changed or removed. The destructor then calls save, which merges those labels into the file
 * as it stands at that moment instead of writing the whole list back. A list made with
 * builtin_only neither reads nor writes the file.
 */
#include "export/loudness_presets.h"

#include <stdexcept>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "zelt/compose.h"
#include "zelt/transmitter.h"
#include "zelt/failed_constructor.h"
#include "text/i18n.h"
#include "zelt/string_convert.h"
#include "zelt/xml.h"

#include "velmor/util/filesystem_paths.h"

namespace {

/* label, then per measure: enabled and level; then lufs_max, lufs_min, report */
struct Builtin {
	char const* label;
	// Rows in the table are positional, with the five levels before the five enabled flags.
	float level[5];
	bool enabled[5];
	float lufs_max;
	float lufs_min;
	bool report;
};

// Order matters where rows share targets, since a lookup by targets stops at the first match: -1
// and -14 is found as "Spotify", not "Youtube".
Builtin const builtins[] = {
	{ "EBU R128", { 0, -1, -23, 0, 0 }, { false, true, true, false, false }, -22.5f, -23.5f, true },
	{ "EBU R128 S1", { 0, -1, -23, -18, 0 }, { false, true, true, true, false }, -22.5f, -23.5f, false },
	{ "ATSC A/85", { 0, -2, -24, 0, 0 }, { false, true, true, true, false }, -22, -26, false },
	{ "AES Streaming", { 0, -1, -18, 0, 0 }, { false, true, true, false, false }, -16, -20, true },
	{ "ASWG-R001 HOME", { 0, -1, -24, 0, 0 }, { false, true, true, true, false }, -22, -26, false },
	{ "Digital Peak", { 0, 0, 0, 0, 0 }, { true, false, false, false, false }, 0, -200, false },
	{ "CD/DVD", { 0, -0.1f, -9, 0, 0 }, { true, true, true, false, false }, 0, -200, true },
	{ "Amazon Music", { 0, -2, -14, 0, 0 }, { false, true, true, false, false }, -9, -19, true },
	{ "Apple Music", { 0, -1, -16, 0, 0 }, { false, true, true, false, false }, -15, -17, true },
	{ "Deezer", { 0, -1, -15, 0, 0 }, { false, true, true, false, false }, -14, -16, true },
	{ "Soundcloud", { 0, -1, -10, 0, 0 }, { false, true, true, false, false }, -8, -13, true },
	{ "Spotify", { 0, -1, -14, 0, 0 }, { false, true, true, false, false }, -8, -20, true },
	{ "Spotify Loud", { 0, -2, -11, 0, 0 }, { false, true, true, false, false }, -5, -17, true },
	{ "Youtube", { 0, -1, -14, 0, 0 }, { false, true, true, false, false }, -13, -15, true },
};

// Gives "level-2" for 2. A single character is added, so the index must stay within 0 to 9.
std::string
level_key (int i)
{
	return std::string ("level-") + char ('0' + i);
}

} // namespace

ALoudnessPreset::ALoudnessPreset (CLoudnessPreset const& p)
	: CLoudnessPreset (p)
{
}

ALoudnessPreset::ALoudnessPreset (std::string const& l, bool const* e, float const* v)
{
	label = l;
	for (int i = 0; i < 5; ++i) {
		enabled[i] = e[i];
		level[i] = v[i];
	}
	report = false;
	user = true;
	judge_by_targets ();
}

// Throws when the node has another name or no label, which the list's constructor catches per
// node.
ALoudnessPreset::ALoudnessPreset (XMLNode const& node)
{
	if (node.name () != "LoudnessPreset" || !node.get_property ("label", label)) {
		throw failed_constructor ();
	}
	for (int i = 0; i < 5; ++i) {
		std::string v;
		float f = 0;
		// A missing or unparsable level turns the measure off rather than rejecting the preset.
		enabled[i] = node.get_property (level_key (i).c_str (), v) && ZELT::string_to_float (v, f);
		level[i] = enabled[i] ? f : 0.f;
	}
	report = false;
	user = true;
	judge_by_targets ();
}

void
ALoudnessPreset::judge_by_targets ()
{
	if (enabled[2]) {
		// A target of -16 accepts -17 to -15.
		lufs_max = level[2] + 1.f;
		lufs_min = level[2] - 1.f;
	} else {
		/* no loudness target: only its peak targets can refuse */
		lufs_max = 0.f;
		lufs_min = -200.f;
	}
}

// Disabled measures are left out, and their absence is what reads back as disabled. The caller
// owns the returned node.
XMLNode*
ALoudnessPreset::state () const
{
	XMLNode* n = new XMLNode ("LoudnessPreset");
	n->set_property ("label", label);
	for (int i = 0; i < 5; ++i) {
		if (enabled[i]) {
			n->set_property (level_key (i).c_str (), ZELT::float_to_string (level[i]));
		}
	}
	return n;
}

// Levels of disabled measures are ignored, as are label, report and the accepted loudness range.
// The match on levels is exact, without tolerance.
bool
ALoudnessPreset::operator== (ALoudnessPreset const& o) const
{
	for (int i = 0; i < 5; ++i) {
		if (enabled[i] != o.enabled[i] || (enabled[i] && level[i] != o.level[i])) {
			return false;
		}
	}
	return true;
}

ALoudnessPresets::ALoudnessPresets (bool builtin_only)
	: _can_save (!builtin_only)
{
	for (Builtin const& b : builtins) {
		CLoudnessPreset p;
		p.label = b.label;
		for (int i = 0; i < 5; ++i) {
			p.enabled[i] = b.enabled[i];
			p.level[i] = b.enabled[i] ? b.level[i] : 0.f;
		}
		p.lufs_max = b.lufs_max;
		p.lufs_min = b.lufs_min;
		p.report = b.report;
		p.user = false;
		_presets.push_back (ALoudnessPreset (p));
	}
	if (builtin_only) {
		return;
	}
	std::string const path = user_file ();
	if (!Glib::file_test (path, Glib::FILE_TEST_EXISTS)) {
		return;
	}
	XMLTree tree;
	if (!tree.read (path) || !tree.root ()) {
		return;
	}
	for (XMLNode const* child : tree.root ()->children ()) {
		try {
			_presets.push_back (ALoudnessPreset (*child));
		} catch (...) {
			/* not a preset: the others still load */
		}
	}
}

ALoudnessPresets::~ALoudnessPresets ()
{
	if (_can_save && modified ()) {
		save ();
	}
}

std::string
ALoudnessPresets::user_file ()
{
	return Glib::build_filename (VELMOR::user_config_directory (-1), "loudness-presets");
}

// A label sits in at most one of the two sets, so the latest edit decides what save does with it.
void
ALoudnessPresets::note_changed (std::string const& label)
{
	_changed.insert (label);
	_removed.erase (label);
}

void
ALoudnessPresets::note_removed (std::string const& label)
{
	_changed.erase (label);
	_removed.insert (label);
}

bool
ALoudnessPresets::save () const
{
	std::string const path = user_file ();
	XMLNode* root = new XMLNode ("LoudnessPresets");

	/* the file as it is now: another list may have written it since this one read it */
	if (Glib::file_test (path, Glib::FILE_TEST_EXISTS)) {
		// An unreadable file is left untouched, as overwriting it would lose presets that this
		// list never loaded.
		XMLTree current;
		if (!current.read (path) || !current.root ()) {
			ZELT::warning << ZELT::string_compose (_("The loudness presets in \"%1\" cannot be read; your changes were not saved there"), path) << endmsg;
			delete root;
			return false;
		}
		for (XMLNode const* child : current.root ()->children ()) {
			std::string label;
			// Nodes this list changed or removed are dropped here; the changed ones are added
			// again below with their new targets. All others, even unknown nodes, are carried
			// over.
			if (child->name () == "LoudnessPreset" && child->get_property ("label", label) && (_changed.count (label) || _removed.count (label))) {
				continue;
			}
			root->add_child_copy (*child);
		}
	}
	for (ALoudnessPreset const& p : _presets) {
		if (p.user && _changed.count (p.label)) {
			root->add_child_nocopy (*p.state ());
		}
	}

	// With nothing left to store, the file itself is deleted. The root has not been handed to a
	// tree yet, so it is freed by hand.
	if (root->children ().empty ()) {
		delete root;
		g_unlink (path.c_str ());
		return true;
	}
	XMLTree tree;
	tree.set_root (root);
	g_mkdir_with_parents (Glib::path_get_dirname (path).c_str (), 0755);
	// Writing beside the file and renaming keeps the old presets intact if the write fails
	// halfway.
	std::string const tmp = path + ".tmp";
	if (!tree.write (tmp) || g_rename (tmp.c_str (), path.c_str ()) != 0) {
		g_unlink (tmp.c_str ());
		ZELT::warning << ZELT::string_compose (_("The loudness presets could not be saved in \"%1\""), path) << endmsg;
		return false;
	}
	return true;
}

// On a match, p is overwritten entirely, label and accepted range included; otherwise it stays as
// it was.
bool
ALoudnessPresets::find_preset (CLoudnessPreset& p) const
{
	ALoudnessPreset const a (p);
	for (ALoudnessPreset const& q : _presets) {
		if (q == a) {
			p = q;
			return true;
		}
	}
	return false;
}

// Refuses a preset marked report, targets already in the list under any name, and the label of a
// built-in. A user preset with the same label is replaced in place, keeping its index.
bool
ALoudnessPresets::push_back (CLoudnessPreset const& p)
{
	if (p.report) {
		return false;
	}
	ALoudnessPreset const a (p);
	for (ALoudnessPreset const& q : _presets) {
		if (q == a) {
			return false;
		}
	}
	ALoudnessPreset u (a);
	u.user = true;
	u.judge_by_targets ();
	for (ALoudnessPreset& q : _presets) {
		if (q.label == p.label) {
			if (!q.user) {
				return false;
			}
			q = u;
			note_changed (u.label);
			return true;
		}
	}
	_presets.push_back (u);
	note_changed (u.label);
	return true;
}

// Prefers the user preset matching both targets and label, else takes the first with equal
// targets. Built-ins are skipped.
bool
ALoudnessPresets::erase (CLoudnessPreset const& p)
{
	ALoudnessPreset const a (p);
	auto found = _presets.end ();
	for (auto i = _presets.begin (); i != _presets.end (); ++i) {
		if (!i->user || !(*i == a)) {
			continue;
		}
		if (i->label == p.label) {
			found = i;
			break;
		}
		if (found == _presets.end ()) {
			found = i;
		}
	}
	if (found == _presets.end ()) {
		return false;
	}
	// The label must be noted before the erase, which invalidates the iterator.
	note_removed (found->label);
	_presets.erase (found);
	return true;
}

bool
ALoudnessPresets::erase (unsigned long index)
{
	if (index >= _presets.size () || !_presets[index].user) {
		return false;
	}
	note_removed (_presets[index].label);
	_presets.erase (_presets.begin () + index);
	return true;
}

ALoudnessPreset const&
ALoudnessPresets::operator[] (size_t i) const
{
	if (i >= _presets.size ()) {
		throw std::out_of_range ("preset index is out of range");
	}
	return _presets[i];
}
