/*
 * Keeps a map from member key to a list of tags in memory, read from an XML file on first use and
 * written back on request. The public methods take _lock and then call load, which reads the file
 * at most once, so creating the global Library at start-up touches no file. Edits change only the
 * map until save_changes writes it out.
 */
#include <algorithm>
#include <unistd.h>

#include "zelt/strutils.h"
#include "zelt/xml.h"

#include "velmor/media/audio_library.h"
#include "velmor/util/filesystem_paths.h"

using namespace VELMOR;

AudioLibrary* VELMOR::Library = new AudioLibrary ();

AudioLibrary::AudioLibrary ()
	: _loaded (false)
{
}

AudioLibrary::AudioLibrary (std::string const& path)
	: _path (path)
	, _loaded (false)
{
}

void
AudioLibrary::load ()
{
	// Takes no lock itself: the callers already hold _lock, and a std::mutex cannot be taken twice
	// by one thread.
	if (_loaded) {
		return;
	}
	_loaded = true;
	if (_path.empty ()) {
		_path = user_config_directory () + "/sfdb";
	}
	if (::access (_path.c_str (), R_OK) != 0) {
		return;
	}
	XMLTree tree;
	if (!tree.read (_path) || !tree.root ()) {
		return;
	}
	for (auto const* m : tree.root ()->children ("Member")) {
		std::string name;
		if (!m->get_property ("name", name)) {
			continue;
		}
		std::vector<std::string>& v = _tags[name];
		for (auto const* t : m->children ("Tag")) {
			std::string tag;
			if (t->get_property ("name", tag) && std::find (v.begin (), v.end (), tag) == v.end ()) {
				v.push_back (tag);
			}
		}
	}
}

void
AudioLibrary::set_tags (std::string const& member, std::vector<std::string> const& tags)
{
	std::lock_guard<std::mutex> lm (_lock);
	load ();
	std::vector<std::string> clean;
	// " Drum " and "Drum" become one tag, while "drum" stays a second one, since case is folded
	// only in searches.
	for (auto t : tags) {
		ZELT::strip_whitespace_edges (t);
		if (!t.empty () && std::find (clean.begin (), clean.end (), t) == clean.end ()) {
			clean.push_back (t);
		}
	}
	if (clean.empty ()) {
		_tags.erase (member);
	} else {
		_tags[member] = clean;
	}
}

std::vector<std::string>
AudioLibrary::get_tags (std::string const& member)
{
	std::lock_guard<std::mutex> lm (_lock);
	load ();
	auto i = _tags.find (member);
	return i == _tags.end () ? std::vector<std::string> () : i->second;
}

void
AudioLibrary::search_members_and (std::vector<std::string>& members, std::vector<std::string> const& tags)
{
	std::lock_guard<std::mutex> lm (_lock);
	load ();
	std::vector<std::string> want;
	for (auto t : tags) {
		ZELT::strip_whitespace_edges (t);
		if (!t.empty ()) {
			want.push_back (ZELT::downcase (t));
		}
	}
	// Blank tags ask for nothing, so members stays as it was instead of receiving the whole
	// library.
	if (want.empty ()) {
		return;
	}
	for (auto const& m : _tags) {
		std::set<std::string> have;
		for (auto const& t : m.second) {
			have.insert (ZELT::downcase (t));
		}
		bool all = true;
		for (auto const& w : want) {
			if (!have.count (w)) {
				all = false;
				break;
			}
		}
		if (all) {
			// Matches are appended in key order; what the caller already had in members is kept.
			members.push_back (m.first);
		}
	}
}

void
AudioLibrary::save_changes ()
{
	std::lock_guard<std::mutex> lm (_lock);
	load ();
	XMLNode* root = new XMLNode ("SoundFileTags");
	for (auto const& m : _tags) {
		XMLNode* mn = root->add_child ("Member");
		mn->set_property ("name", m.first);
		for (auto const& t : m.second) {
			mn->add_child ("Tag")->set_property ("name", t);
		}
	}
	XMLTree tree;
	tree.set_root (root);
	tree.write (_path);
}
