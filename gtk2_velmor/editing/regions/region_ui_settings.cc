/*
 * Turns the clip editor settings of regions into XML and back, and keeps the whole map in one
 * file. save () asks the manager for its tree, which asks each entry for a node and adds the
 * region's id; load () takes the same path backwards. Reading overwrites just the fields it finds,
 * so the constructor's defaults fill the gaps of an incomplete node. The get_state () methods
 * return newly allocated nodes by reference, which the caller has to take over.
 */
#include <sstream>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>

#include "zelt/compose.h"
#include "zelt/enumwriter.h"
#include "zelt/stateful.h"
#include "zelt/string_convert.h"
#include "zelt/transmitter.h"

#include "text/i18n.h"

#include "editing/regions/region_ui_settings.h"

using namespace Editing;

std::string const RegionUISettingsManager::file_name = X_("rus.xml");

// These values remain in force for whatever a stored node leaves out; x_origin is default-made and
// lanes starts empty.
RegionUISettings::RegionUISettings ()
	: grid_type (GridTypeBeat)
	, samples_per_pixel (2048.0)
	, follow_playhead (true)
	, play_selection (true)
	, snap_mode (SnapMagnetic)
	, zoom_focus (ZoomFocusLeft)
	, mouse_mode (MouseContent)
	, note_mode (VELMOR::Sustained)
	, recording_length (1, 0, 0)
	, color_mode (VELMOR::MeterColors)
	, draw_length (GridTypeBeat)
	, draw_velocity (64)
	, channel (0)
	, note_min (32)
	, note_max (96)
	, inspector_visible (false)
	, width (-1)
	, height (-1)
	, x (-1)
	, y (-1)
{
}

// The unique_ptr member rules out the implicit copy, so copying goes through the assignment below.
// A new field has to be added there too, or copies lose it, including those made on insertion into
// the manager's map.
RegionUISettings::RegionUISettings (RegionUISettings const& o)
{
	*this = o;
}

RegionUISettings&
RegionUISettings::operator= (RegionUISettings const& o)
{
	if (this == &o) {
		return *this;
	}
	grid_type = o.grid_type;
	samples_per_pixel = o.samples_per_pixel;
	follow_playhead = o.follow_playhead;
	play_selection = o.play_selection;
	snap_mode = o.snap_mode;
	zoom_focus = o.zoom_focus;
	mouse_mode = o.mouse_mode;
	note_mode = o.note_mode;
	x_origin = o.x_origin;
	recording_length = o.recording_length;
	color_mode = o.color_mode;
	// Each object owns its own lanes tree, so the node is cloned; a source without lanes empties
	// the target's.
	lanes.reset (o.lanes ? new XMLNode (*o.lanes) : nullptr);
	draw_length = o.draw_length;
	draw_velocity = o.draw_velocity;
	channel = o.channel;
	note_min = o.note_min;
	note_max = o.note_max;
	inspector_visible = o.inspector_visible;
	width = o.width;
	height = o.height;
	x = o.x;
	y = o.y;
	return *this;
}

namespace {

template <typename E>
void
put_enum (XMLNode& n, char const* prop, E v)
{
	try {
		n.set_property (prop, ZELT::enum_2_string (v));
	} catch (...) {
		/* a value without a registered name is left out */
	}
}

// The present value is passed along to give the enum type. When the property is missing or the
// lookup throws, the assignment does not take place and v keeps what it had.
template <typename E>
void
get_enum (XMLNode const& n, char const* prop, E& v)
{
	std::string s;
	if (n.get_property (prop, s)) {
		try {
			v = ZELT::string_2_enum (s, v);
		} catch (...) {
		}
	}
}

} // namespace

XMLNode&
RegionUISettings::get_state () const
{
	// Allocated here and released by nobody in this method: the manager hangs it into its own
	// tree.
	XMLNode* n = new XMLNode (X_("RegionUISetting"));
	put_enum (*n, X_("grid-type"), grid_type);
	n->set_property (X_("samples-per-pixel"), ZELT::double_to_string (samples_per_pixel));
	n->set_property (X_("follow-playhead"), ZELT::bool_to_string (follow_playhead));
	n->set_property (X_("play-selection"), ZELT::bool_to_string (play_selection));
	put_enum (*n, X_("snap-mode"), snap_mode);
	put_enum (*n, X_("zoom-focus"), zoom_focus);
	put_enum (*n, X_("mouse-mode"), mouse_mode);
	put_enum (*n, X_("note-mode"), note_mode);
	n->set_property (X_("x-origin"), x_origin.str ());
	// This type is written and read with its stream operators. The underscore in the property name
	// is part of the format, as set_state () asks for the same spelling.
	std::stringstream ss;
	ss << recording_length;
	n->set_property (X_("recording_length"), ss.str ());
	put_enum (*n, X_("color-mode"), color_mode);
	put_enum (*n, X_("draw-length"), draw_length);
	n->set_property (X_("draw-velocity"), ZELT::int32_to_string (draw_velocity));
	n->set_property (X_("channel"), ZELT::int32_to_string (channel));
	n->set_property (X_("note-min"), ZELT::int32_to_string (note_min));
	n->set_property (X_("note-max"), ZELT::int32_to_string (note_max));
	n->set_property (X_("inspector-visible"), ZELT::bool_to_string (inspector_visible));
	n->set_property (X_("width"), ZELT::int32_to_string (width));
	n->set_property (X_("height"), ZELT::int32_to_string (height));
	n->set_property (X_("x"), ZELT::int32_to_string (x));
	n->set_property (X_("y"), ZELT::int32_to_string (y));
	// A copy, because this const object keeps its own lanes after the tree is gone.
	if (lanes) {
		n->add_child_copy (*lanes);
	}
	return *n;
}

int
RegionUISettings::set_state (XMLNode const& n, int)
{
	// Checked before any field is touched, so a node of another kind leaves the settings as they
	// were.
	if (n.name () != X_("RegionUISetting")) {
		return -1;
	}
	std::string s;
	get_enum (n, X_("grid-type"), grid_type);
	if (n.get_property (X_("samples-per-pixel"), s)) {
		ZELT::string_to_double (s, samples_per_pixel);
	}
	if (n.get_property (X_("follow-playhead"), s)) {
		ZELT::string_to_bool (s, follow_playhead);
	}
	if (n.get_property (X_("play-selection"), s)) {
		ZELT::string_to_bool (s, play_selection);
	}
	get_enum (n, X_("snap-mode"), snap_mode);
	get_enum (n, X_("zoom-focus"), zoom_focus);
	get_enum (n, X_("mouse-mode"), mouse_mode);
	get_enum (n, X_("note-mode"), note_mode);
	if (n.get_property (X_("x-origin"), s)) {
		x_origin.string_to (s);
	}
	if (n.get_property (X_("recording_length"), s)) {
		std::stringstream ss (s);
		ss >> recording_length;
	}
	get_enum (n, X_("color-mode"), color_mode);
	get_enum (n, X_("draw-length"), draw_length);
	struct I {
		char const* name;
		int32_t* v;
	};
	// Pairs each property name with the member it fills, so that one loop serves them all: a
	// stored "note-min" of "40" ends up in note_min. A new integer field needs a row here and a
	// matching line in get_state ().
	const I ints[] = { { "draw-velocity", &draw_velocity }, { "channel", &channel }, { "note-min", &note_min }, { "note-max", &note_max },
		           { "width", &width }, { "height", &height }, { "x", &x }, { "y", &y } };
	for (I const& i : ints) {
		if (n.get_property (i.name, s)) {
			ZELT::string_to_int32 (s, *i.v);
		}
	}
	if (n.get_property (X_("inspector-visible"), s)) {
		ZELT::string_to_bool (s, inspector_visible);
	}
	if (XMLNode const* l = n.child (X_("lanes"))) {
		// Cloned, since the node read from still belongs to its tree.
		lanes.reset (new XMLNode (*l));
	}
	return 0;
}

XMLNode&
RegionUISettingsManager::get_state () const
{
	XMLNode* n = new XMLNode (X_("RegionUISettings"));
	for (auto const& e : *this) {
		XMLNode& c = e.second.get_state ();
		// The settings do not know their region, so the map's key is added here; load () looks for
		// it on the same node.
		c.set_property (X_("id"), e.first.to_s ());
		n->add_child_nocopy (c);
	}
	return *n;
}

// Replaces everything held. A child that is refused ends the reading with -1, and the entries made
// before it stay in the map.
int
RegionUISettingsManager::set_state (XMLNode const& node, int version)
{
	if (node.name () != X_("RegionUISettings")) {
		return -1;
	}
	clear ();
	RegionUISettings rus;
	ZELT::ID id;
	for (XMLNode const* c : node.children ()) {
		if (rus.set_state (*c, version)) {
			return -1;
		}
		std::string s;
		if (c->get_property (X_("id"), s)) {
			id = ZELT::ID (s);
		}
		insert (std::make_pair (id, rus));
	}
	return 0;
}

int
RegionUISettingsManager::load (std::string const& path)
{
	// Emptied before the file is looked for, so that a session without one does not go on with the
	// settings of the session before.
	clear ();
	if (!Glib::file_test (path, Glib::FILE_TEST_EXISTS)) {
		return -1;
	}
	XMLTree tree;
	// The order matters: the root's name is asked for only after the read has succeeded and a root
	// is known to exist.
	if (!tree.read (path) || !tree.root () || tree.root ()->name () != X_("RegionUISettings")) {
		/* what it holds is not thrown away with a new file over it */
		const std::string aside = path + X_(".damaged");
		const bool moved = g_rename (path.c_str (), aside.c_str ()) == 0;
		ZELT::error << ZELT::string_compose (moved ? _("The region GUI settings file %1 could not be read; it was kept as %2")
		                                           : _("The region GUI settings file %1 could not be read"),
		                                     path, aside)
		            << endmsg;
		return -1;
	}
	for (XMLNode const* c : tree.root ()->children ()) {
		// Made anew for each child, so that a property missing there falls back to its default and
		// not to the previous region's value.
		RegionUISettings rus;
		ZELT::ID id;
		std::string s;
		if (c->get_property (X_("id"), s)) {
			id = ZELT::ID (s);
		}
		// A child that is refused is skipped and the rest still load. Of two children with the
		// same id the first is kept, as insert () leaves an existing key alone.
		if (rus.set_state (*c, ZELT::Stateful::loading_state_version) == 0) {
			insert (std::make_pair (id, rus));
		}
	}
	return 0;
}

bool
RegionUISettingsManager::save (std::string const& path) const
{
	XMLTree tree;
	tree.set_root (&get_state ());
	const std::string tmp = path + X_(".tmp");
	// The rename is tried just when the write has succeeded; if either fails the temporary file is
	// removed and the old one stays in place.
	if (!tree.write (tmp) || g_rename (tmp.c_str (), path.c_str ()) != 0) {
		g_unlink (tmp.c_str ());
		ZELT::error << ZELT::string_compose (_("Could not save region GUI settings to %1"), path) << endmsg;
		return false;
	}
	return true;
}
