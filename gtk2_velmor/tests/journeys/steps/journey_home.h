/* A new user's machine for one journey: a fresh folder /tmp/praxel-<name>-XXXXXX
 * holding the home folder ("home"), the configuration, data and cache
 * folders the program reads ("config", "data", "cache") and a folder for
 * sessions ("sessions"). Removed with everything in it when the journey
 * ends (kept when PRAXEL_JOURNEY_KEEP is set, to look at afterwards). */

#pragma once

#include <string>

namespace journey {

class JourneyHome
{
public:
	explicit JourneyHome (std::string const& name);
	~JourneyHome ();

	JourneyHome (JourneyHome const&) = delete;
	JourneyHome& operator= (JourneyHome const&) = delete;

	bool ok () const { return !_root.empty (); }
	std::string const& root () const { return _root; }
	std::string home () const { return _root + "/home"; }
	std::string config () const { return _root + "/config"; }
	/* the running version's folder name, "praxel" and the major version */
	static std::string program_folder ();
	/* the program's own configuration and data folders */
	std::string program_config () const { return _root + "/config/" + program_folder (); }
	std::string program_data () const { return _root + "/data/" + program_folder (); }
	/* the file that says the running version has been set up (no first-run wizard) */
	std::string first_run_marker () const;
	std::string sessions () const { return _root + "/sessions"; }
	/* <root>/<relative> */
	std::string path (std::string const& relative) const { return _root + "/" + relative; }
	/* the folder "media" of the home, where journeys put the files they
	 * import: made (with its parents) when asked for */
	std::string media () const;

	/* The configuration of a user who has run the program before: the
	 * first-run question is not asked again. */
	void mark_not_first_run () const;

	/* The user's GUI options, made with the home, hold the answer "never ask"
	 * to the strip-scale question that a screen as short as the journeys'
	 * brings at the end of the start; without the file it is asked. */
	std::string strip_scale_answer () const { return program_config () + "/ui_config"; }

	/* The environment of a program started here (called in the process
	 * that becomes the program). */
	void enter () const;

private:
	std::string _root;
};

} // namespace journey
