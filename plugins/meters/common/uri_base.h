// The meters and tuner URI bases. The build passes the project's LV2 URI
// base; the fragments' separator is added here because build tools cannot
// carry a '#' in a definition.
#pragma once

#ifndef METERS_URI_BASE
#define METERS_URI_BASE "urn:praxel:lv2/"
#endif

#define METERS_URI METERS_URI_BASE "oss/lv2/meters#"
#define TUNER_URI METERS_URI_BASE "oss/lv2/tuner#"

#include <cstddef>
#include <cstring>

// Which of a GUI's variants (records with a fragment `frag`) the plug-in URI
// names exactly under METERS_URI: its index, or -1 for none (a longer URI
// that merely begins with one is none) and for no URI.
template <class Variant, std::size_t N>
int meter_variant(const char* plugin_uri, const Variant (&variants)[N])
{
	const std::size_t base = strlen(METERS_URI);
	if (!plugin_uri || strncmp(plugin_uri, METERS_URI, base) != 0)
		return -1;
	for (std::size_t i = 0; i < N; ++i)
		if (!strcmp(plugin_uri + base, variants[i].frag))
			return (int)i;
	return -1;
}

// The same by prefix: the first variant whose fragment the rest of the URI
// begins with, so "...#K20monoX" selects "K20mono"; -1 for none.
template <class Variant, std::size_t N>
int meter_variant_prefix(const char* plugin_uri, const Variant (&variants)[N])
{
	const std::size_t base = strlen(METERS_URI);
	if (!plugin_uri || strncmp(plugin_uri, METERS_URI, base) != 0)
		return -1;
	for (std::size_t i = 0; i < N; ++i)
		if (!strncmp(plugin_uri + base, variants[i].frag, strlen(variants[i].frag)))
			return (int)i;
	return -1;
}
