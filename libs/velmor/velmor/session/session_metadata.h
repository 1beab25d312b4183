#pragma once

/* Descriptive metadata of the loaded session (title, artist, album, track and
 * disc numbers, people, ...) plus the details of the user who makes it.
 *
 * There is one metadata object in the process, reached through Metadata()
 * (created on first use): it belongs to whichever session is loaded. The
 * session saves it as the "Metadata" node of its state file and gives it the
 * node back on load (set_state); a session without the node clears the
 * session's fields (clear_session_data) and keeps the user's.
 *
 * The user's fields (name, e-mail, web, organization, country) are also kept
 * user-wide in the file "user_metadata.xml" of the user's configuration
 * folder, so that new sessions start with them: they are read when the object
 * is created and written by save_user_state().
 *
 * Reads and writes may come from different threads (the GUI edits while an
 * export reads the tags): every accessor takes the object's lock.
 */

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "zelt/stateful.h"

namespace VELMOR {

/* The metadata of the session (title, artist, album ...) and of its user (name,
 * e-mail ...), for the metadata dialog and the tags of exported files. One object
 * for the program; the fields are under a lock, so any thread may read them. */
class SessionMetadata : public ZELT::Stateful
{
public:
	SessionMetadata ();
	~SessionMetadata () override;

	/* The process-wide object; made on first use, with the user-wide
	 * defaults read from the user's configuration folder. */
	static SessionMetadata* Metadata ();
	static SessionMetadata* _metadata;

	/* Every field by its key, in the order the session file keeps them.
	 * The keys are the names of the accessors below ("title", "year", ...). */
	static std::vector<std::string> const& field_keys ();
	/* the keys of the user's fields (kept apart, the defaults of new sessions), and of
	 * the fields that hold numbers (year, disc and track numbers) */
	static std::vector<std::string> const& user_field_keys ();
	static bool is_user_field (std::string const& key);
	static bool is_number_field (std::string const& key);

	/* The value of a field by key ("" for an unknown key or an unset field;
	 * numbers in decimal). set_value returns false for an unknown key. */
	std::string value (std::string const& key) const;
	bool set_value (std::string const& key, std::string const& value);

	/* "Metadata" with one child per non-empty field: <title>text</title>. */
	XMLNode& get_state () const override;
	/* Takes every field of the node; session fields missing in it become
	 * empty, user fields missing in it keep their value. Returns 0. */
	int set_state (XMLNode const&, int version) override;

	/* Empties the session's fields and keeps the user's. */
	void clear_session_data ();

	/* The user's fields alone ("Metadata" node), and saving / loading them
	 * as the defaults of new sessions. The folder defaults to the user's
	 * configuration folder. save returns 0 on success. */
	XMLNode& get_user_state () const;
	int save_user_state (std::string const& folder = std::string ()) const;
	int load_user_state (std::string const& folder = std::string ());
	/* "user_metadata.xml" */
	static std::string user_state_file_name ();

	/* Adds the non-empty fields as tags of an audio/video file (key: the
	 * encoder's metadata name, value: the text) to @p tags. */
	void av_export_tag (std::map<std::string, std::string>& tags) const;

	/* -- session fields --
	 * Each field as text ("" when unset) or number (0 when unset); setting "" (or 0)
	 * unsets it. The setters announce nothing: whoever shows a field reads it again. */
	std::string comment () const;
	std::string copyright () const;
	std::string isrc () const;
	uint32_t year () const;

	std::string grouping () const;
	std::string barcode () const;
	std::string title () const;
	std::string subtitle () const;

	std::string artist () const;
	std::string album_artist () const;
	std::string lyricist () const;
	std::string composer () const;
	std::string conductor () const;
	std::string remixer () const;
	std::string arranger () const;
	std::string engineer () const;
	std::string producer () const;
	std::string dj_mixer () const;
	std::string mixer () const;

	std::string album () const;
	std::string compilation () const;
	std::string disc_subtitle () const;
	uint32_t disc_number () const;
	uint32_t total_discs () const;
	uint32_t track_number () const;
	uint32_t total_tracks () const;

	std::string genre () const;

	std::string instructor () const;
	std::string course () const;

	std::string description () const;

	/* -- user fields -- */
	std::string user_name () const;
	std::string user_email () const;
	std::string user_web () const;
	std::string organization () const;
	std::string country () const;

	void set_comment (std::string const&);
	void set_copyright (std::string const&);
	void set_isrc (std::string const&);
	void set_year (uint32_t);

	void set_grouping (std::string const&);
	void set_barcode (std::string const&);
	void set_title (std::string const&);
	void set_subtitle (std::string const&);

	void set_artist (std::string const&);
	void set_album_artist (std::string const&);
	void set_lyricist (std::string const&);
	void set_composer (std::string const&);
	void set_conductor (std::string const&);
	void set_remixer (std::string const&);
	void set_arranger (std::string const&);
	void set_engineer (std::string const&);
	void set_producer (std::string const&);
	void set_dj_mixer (std::string const&);
	void set_mixer (std::string const&);

	void set_album (std::string const&);
	void set_compilation (std::string const&);
	void set_disc_subtitle (std::string const&);
	void set_disc_number (uint32_t);
	void set_total_discs (uint32_t);
	void set_track_number (uint32_t);
	void set_total_tracks (uint32_t);

	void set_genre (std::string const&);

	void set_instructor (std::string const&);
	void set_course (std::string const&);

	void set_description (std::string const&);

	void set_user_name (std::string const&);
	void set_user_email (std::string const&);
	void set_user_web (std::string const&);
	void set_organization (std::string const&);
	void set_country (std::string const&);

private:
	typedef std::map<std::string, std::string> PropertyMap;

	mutable std::mutex _lock;
	PropertyMap _map;      /* session fields */
	PropertyMap _user_map; /* user fields */

	std::string get_value (std::string const& key) const;
	uint32_t get_uint_value (std::string const& key) const;
	void set_value_locked (std::string const& key, std::string const& value);
	void set_uint (std::string const& key, uint32_t value);
	XMLNode* node_of (PropertyMap const&, std::vector<std::string> const& keys) const;
};

} /* namespace VELMOR */
