#pragma once

namespace VELMOR {

/* The folder names of a session ("interchange" holds one folder per session name
 * with "audiofiles" and "midifiles"; "peaks", "dead", "export", "analysis",
 * "plugins", "externals", "video" sit beside it). Stored paths use them: never rename. */
extern const char* const interchange_dir_name;
extern const char* const peak_dir_name;
extern const char* const dead_dir_name;
extern const char* const export_dir_name;
extern const char* const analysis_dir_name;
extern const char* const plugins_dir_name;
extern const char* const externals_dir_name;
extern const char* const sound_dir_name;
extern const char* const midi_dir_name;
extern const char* const video_dir_name;
/* folders of the user's configuration: "templates", "route_templates",
 * "route_states", "surfaces", "themes", "media" */
extern const char* const templates_dir_name;
extern const char* const route_templates_dir_name;
extern const char* const routestates_dir_name;
extern const char* const surfaces_dir_name;
extern const char* const theme_dir_name;
extern const char* const media_dir_name;

} /* namespace VELMOR */
