#pragma once

/* Helpers shared by the video parts of the program: where the video server is
 * and which folder it serves, how a file is named to the server, where new
 * video files go, a small CSV reader and the server's file-information query. */

#include <string>
#include <vector>

#include <gdkmm/pixbuf.h>

namespace Gtk {
class Window;
}

namespace VELMOR {
class RCConfiguration;
}

namespace VideoUtils {

/* The video server program's version as major << 16 | minor << 8 | micro; 0
 * while unknown. */
extern unsigned int telvaro_version;

/* Asks what must be asked before an output file is written (outside the
 * server's docroot, overwrite) and makes its folder; true means go ahead. */
bool confirm_video_outfn (Gtk::Window& parent, std::string outfn, std::string docroot = "");
/* The folder for new video files (ending in "/"), made when missing. */
std::string video_dest_dir (const std::string sessiondir, const std::string docroot);
std::string video_get_docroot (VELMOR::RCConfiguration* config);
std::string video_get_server_url (VELMOR::RCConfiguration* config);
std::string strip_file_extension (const std::string infile);
std::string get_file_extension (const std::string infile);
/* The transcoded copy of @p infile in @p dir: its base name with ".avi". */
std::string video_dest_file (const std::string dir, const std::string infile);
/* The file argument of server requests for a local file. */
std::string video_map_path (std::string server_docroot, std::string filepath);
void ParseCSV (const std::string& csv, std::vector<std::vector<std::string> >& lines);
bool video_query_info (std::string video_server_url, std::string filepath,
                       double& video_file_fps, long long int& video_duration,
                       double& video_start_offset, double& video_aspect_ratio);
void video_draw_cross (Glib::RefPtr<Gdk::Pixbuf> img);

/* A request URL: @p base, a "/" unless @p base ends in one, then @p path,
 * cut to @p bufsize - 1 characters. */
std::string server_request (std::string const& base, std::string const& path, size_t bufsize = 1024);

} // namespace VideoUtils
