/*
 * A preset is an id, a name and an optional XML profile, kept in a small XML file. get_state() and
 * load() are the two ends of one layout, so a change to either must be matched in the other.
 * save() names the file after the id, so a renamed preset saved again in the same folder replaces
 * its own file. The path remembered by load() and save() is the one remove_file() deletes.
 */
#include "velmor/export/export_preset.h"

#include <cstdio>

#include "zelt/compose.h"
#include "zelt/file_utils.h"
#include "zelt/uuid.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "velmor/session/filename_extensions.h"

using namespace VELMOR;

namespace {
/* a preset file is small; anything much larger is not one of ours */
const size_t max_preset_file_size = 4 * 1024 * 1024;
}

ExportPreset::ExportPreset ()
{
}

ExportPreset::ExportPreset (std::string const& name)
	: _id (ZELT::UUID ().to_s ())
	, _name (valid_name (name) ? name : std::string ("Preset"))
{
}

ExportPreset::~ExportPreset ()
{
}

bool
ExportPreset::valid_name (std::string const& n)
{
	if (n.empty () || n == "." || n == "..") {
		return false;
	}
	// Unsigned, so that the bytes of UTF-8 letters pass; as negative chars they would fall below
	// 0x20 and be refused.
	for (unsigned char c : n) {
		if (c < 0x20 || c == 0x7f || c == '/' || c == '\\') {
			return false;
		}
	}
	return true;
}

bool
ExportPreset::set_name (std::string const& n)
{
	if (!valid_name (n)) {
		return false;
	}
	_name = n;
	return true;
}

void
ExportPreset::set_profile (XMLNode const& node)
{
	_profile.reset (new XMLNode (node));
}

XMLNode&
ExportPreset::get_state () const
{
	// Allocated here and returned by reference: the node is the caller's to look after.
	XMLNode* node = new XMLNode ("ExportPreset");
	node->set_property ("id", _id);
	node->set_property ("name", _name);
	if (_profile) {
		node->add_child_copy (*_profile);
	}
	return *node;
}

std::shared_ptr<ExportPreset>
ExportPreset::load (std::string const& path)
{
	std::string text;
	// One byte more than the limit is asked for, so that a file too large can be told from one
	// that just fits.
	if (!ZELT::read_file (path, text, max_preset_file_size + 1) || text.size () > max_preset_file_size) {
		return std::shared_ptr<ExportPreset> ();
	}
	XMLTree tree;
	if (!tree.read_buffer (text) || !tree.root () || tree.root ()->name () != "ExportPreset") {
		return std::shared_ptr<ExportPreset> ();
	}
	XMLNode const& root = *tree.root ();
	std::string id;
	std::string name;
	// A file with another root was passed over in silence; this one calls itself a preset, so the
	// user is warned.
	if (!root.get_property ("id", id) || ZELT::UUID (id).is_nil () || !root.get_property ("name", name) || !valid_name (name)) {
		ZELT::warning << ZELT::string_compose ("Export preset file \"%1\" is not a valid preset; ignored", path) << ZELT::endmsg;
		return std::shared_ptr<ExportPreset> ();
	}
	std::shared_ptr<ExportPreset> p (new ExportPreset ());
	p->_id = ZELT::UUID (id).to_s ();
	p->_name = name;
	p->_path = path;
	for (XMLNode const* c : root.children ()) {
		if (!c->is_content ()) {
			p->_profile.reset (new XMLNode (*c));
			break;
		}
	}
	return p;
}

bool
ExportPreset::save (std::string const& folder)
{
	if (!ZELT::make_directories (folder)) {
		return false;
	}
	const std::string path = ZELT::build_path (folder, _id + export_preset_suffix);
	XMLTree tree (&get_state ());
	if (!ZELT::write_file_atomically (path, tree.write_buffer ())) {
		return false;
	}
	_path = path;
	return true;
}

bool
ExportPreset::remove_file ()
{
	if (_path.empty ()) {
		return true;
	}
	// A file already gone counts as removed; it is a failure only if it is still there.
	if (::remove (_path.c_str ()) != 0 && ZELT::is_regular_file (_path)) {
		return false;
	}
	_path.clear ();
	return true;
}

bool
ExportPreset::operator== (ExportPreset const& o) const
{
	// The path is not compared: the same preset in two folders is equal.
	if (_id != o._id || _name != o._name || (bool) _profile != (bool) o._profile) {
		return false;
	}
	return !_profile || *_profile == *o._profile;
}
