#pragma once

/* How the clip editors last showed each region (grid, zoom, tools, note
 * drawing, note range, lanes, window geometry), for all the session's
 * regions by region id, kept in the file "rus.xml" of the session folder.
 * The application object owns the one manager: it loads the file with the
 * session and writes it after every successful save of the session. */

#include <map>
#include <memory>
#include <string>

#include "zelt/id.h"
#include "zelt/xml.h"

#include "temporal/bbt_time.h"
#include "temporal/timeline.h"

#include "velmor/util/types.h"

#include "editing/context/editing.h"

/* The settings of one region: a clip editor stores them whenever they
 * change (instant_save) and applies them when it shows that region again. */
struct RegionUISettings {
	RegionUISettings ();
	RegionUISettings (RegionUISettings const&);
	RegionUISettings& operator= (RegionUISettings const&);

	XMLNode& get_state () const;
	int set_state (XMLNode const&, int version);

	Editing::GridType grid_type;
	double samples_per_pixel;
	bool follow_playhead;
	bool play_selection;
	Editing::SnapMode snap_mode;
	Editing::ZoomFocus zoom_focus;
	Editing::MouseMode mouse_mode;
	VELMOR::NoteMode note_mode;
	Temporal::timepos_t x_origin;
	Temporal::BBT_Offset recording_length;
	VELMOR::ColorMode color_mode;
	std::unique_ptr<XMLNode> lanes;
	Editing::GridType draw_length;
	int32_t draw_velocity;
	int32_t channel;
	int32_t note_min;
	int32_t note_max;
	bool inspector_visible;
	int32_t width;
	int32_t height;
	int32_t x;
	int32_t y;
};

/* The one for the program, made by the application object on first use;
 * the map's key is the region's id. */
class RegionUISettingsManager : public std::map<ZELT::ID, RegionUISettings>
{
public:
	XMLNode& get_state () const;
	int set_state (XMLNode const&, int version);

	/* Reads the file: 0 when it was read, -1 when there is none. A file
	 * that cannot be read is reported and moved aside to "<path>.damaged",
	 * so that the next save does not overwrite what it held; -1 too. */
	int load (std::string const& path);
	/* Writes the file through a temporary file that takes its name once
	 * complete, so that a crash mid-write leaves the old file; false (and
	 * a message) when it could not be written. */
	bool save (std::string const& path) const;

	static std::string const file_name;
};
