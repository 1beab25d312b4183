#pragma once

#include <memory>
#include <string>

class XMLNode;

namespace VELMOR {

/* A named set of export settings (the state of an export profile), kept as
 * one XML file "<uuid>.preset" in the user's export folder. */
class ExportPreset
{
public:
	/* a new preset with a fresh identity; an invalid name is replaced by "Preset" */
	explicit ExportPreset (std::string const& name);
	~ExportPreset ();

	/* reads a preset file; null when it cannot be read or is not a valid preset */
	static std::shared_ptr<ExportPreset> load (std::string const& path);

	/* names may not be empty, "." or "..", nor hold path separators or control characters */
	static bool valid_name (std::string const&);

	std::string id () const { return _id; }
	std::string name () const { return _name; }
	/* false (and nothing changes) when the name is not valid */
	bool set_name (std::string const&);

	/* the saved export profile (null while there is none) */
	XMLNode const* profile () const { return _profile.get (); }
	/* keeps a copy */
	void set_profile (XMLNode const&);

	/* the file the preset is kept in, empty until saved or loaded */
	std::string path () const { return _path; }
	/* writes the preset to "<folder>/<id>.preset" atomically; false on failure */
	bool save (std::string const& folder);
	/* removes the preset's file (nothing when there is none) */
	bool remove_file ();

	XMLNode& get_state () const;

	/* same identity, name and profile */
	bool operator== (ExportPreset const&) const;
	bool operator!= (ExportPreset const& o) const { return !(*this == o); }

private:
	ExportPreset ();

	std::string _id;
	std::string _name;
	std::unique_ptr<XMLNode> _profile;
	std::string _path;
};

typedef std::shared_ptr<ExportPreset> ExportPresetPtr;

} /* namespace VELMOR */
