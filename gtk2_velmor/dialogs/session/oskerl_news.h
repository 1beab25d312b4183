#pragma once

/* The maker's news: a manifest ("News" with "NewsItem" children, each with a
 * link and pictures in several sizes) fetched from the configured address and
 * kept with its pictures in a news folder of the user's cache. */

#include <string>
#include <utility>
#include <vector>

namespace OskerlNews {

/* Fetches the manifest and its missing pictures. With a notice path, a newer
 * published version is announced in that file and pictures are not waited
 * for; without one (the GUI thread) the call returns when they are in. Does
 * nothing while the news address is empty or news are not enabled. */
void get_news (std::string const& version, std::string const& notice_path);

/* The items valid for this version that have a cached picture: (link, path of
 * the picture whose size is nearest to `size`). Marks the manifest as read. */
void parse_news (std::vector<std::pair<std::string, std::string> >& items, int size);

/* True when a cached manifest has not been shown since it changed. */
bool have_new_news ();

/* The news folder (made when missing); empty when it cannot be made. */
std::string news_folder ();

/* -1, 0 or 1 as dotted version a is older, equal or newer than b. */
int compare_versions (std::string const& a, std::string const& b);

/* The version items are checked against (the program's own by default). */
void set_running_version (std::string const&);

} // namespace OskerlNews
