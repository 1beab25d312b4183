/* A large plug-in set of a test's own, whatever is installed on the machine:
 * in one folder, `ladspa/` holds links to a LADSPA library that takes about
 * a tenth of a second to describe itself (PRAXEL_SLOW_LADSPA, built with the
 * tests), and `lv2/` generated LV2 bundles, each a plug-in of many controls
 * (data only; their binaries are never loaded), all made by "Praxel tests". A first scan of it lasts
 * seconds on any machine: a tenth of a second per library at least, then the
 * bundles (about 5 ms each here). A program
 * started with LADSPA_PATH and LV2_PATH pointing there finds these and its
 * own plug-ins, nothing of the system's. Header only. */

#pragma once

#ifndef PRAXEL_SLOW_LADSPA
#error "the test program is to be built with PRAXEL_SLOW_LADSPA, the slow library's path"
#endif

#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include <glib.h>

#include "test_support.h"

namespace test_support {

class SlowPluginSet
{
public:
	/* `libraries` LADSPA libraries and `bundles` LV2 bundles in `dir` */
	SlowPluginSet (std::string const& dir, int libraries, int bundles)
		: _dir (dir)
		, _libraries (libraries)
		, _bundles (bundles)
	{
		_ok = g_mkdir_with_parents (ladspa_dir ().c_str (), 0755) == 0 && g_mkdir_with_parents (lv2_dir ().c_str (), 0755) == 0;
		for (int i = 0; _ok && i < libraries; ++i) {
			_ok = symlink (PRAXEL_SLOW_LADSPA, (ladspa_dir () + "/slow" + std::to_string (i) + ".so").c_str ()) == 0;
		}
		for (int i = 0; _ok && i < bundles; ++i) {
			std::string const b = lv2_dir () + "/generated" + std::to_string (i) + ".lv2";
			std::string const uri = "<" + uri_of (i) + ">";
			write_file (b + "/manifest.ttl", "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
			                                 "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n" +
			                                     uri + " a lv2:Plugin ; lv2:binary <generated.so> ; rdfs:seeAlso <generated.ttl> .\n");
			/* two audio ports and many controls: a description that takes reading */
			std::string ports;
			for (int p = 0; p < 130; ++p) {
				std::string const n = std::to_string (p);
				ports += std::string (p ? " ,\n" : "") + "  [ a lv2:" + (p == 1 ? "Output" : "Input") + "Port , lv2:" + (p < 2 ? "Audio" : "Control") +
				         "Port ; lv2:index " + n + " ; lv2:symbol \"port" + n + "\" ; lv2:name \"Port " + n + "\"" +
				         (p < 2 ? "" : " ; lv2:default 0.5 ; lv2:minimum 0 ; lv2:maximum 1") + " ]";
			}
			write_file (b + "/generated.ttl", "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
			                                  "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
			                                  "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n" +
			                                      uri + " a lv2:Plugin , lv2:AmplifierPlugin ;\n  doap:name \"Generated " + std::to_string (i) +
			                                      "\" ;\n  doap:maker [ foaf:name \"Praxel tests\" ] ;\n  lv2:port\n" + ports + " .\n");
			write_file (b + "/generated.so", "");
		}
	}

	bool ok () const { return _ok; }
	std::string ladspa_dir () const { return _dir + "/ladspa"; }
	std::string lv2_dir () const { return _dir + "/lv2"; }
	int libraries () const { return _libraries; }
	int bundles () const { return _bundles; }
	/* the generated bundle i's plug-in */
	static std::string uri_of (int i) { return "urn:praxel:test:generated:" + std::to_string (i); }

	/* the search paths of a program that is to find this set */
	std::vector<std::pair<std::string, std::string>> search_paths () const
	{
		return { { "LADSPA_PATH", ladspa_dir () }, { "LV2_PATH", lv2_dir () } };
	}

private:
	std::string _dir;
	int _libraries;
	int _bundles;
	bool _ok;
};

} // namespace test_support
