// The meters and tuner URI bases. The build passes the project's LV2 URI
// base; the fragments' separator is added here because build tools cannot
// carry a '#' in a definition.
#pragma once

#ifndef METERS_URI_BASE
#define METERS_URI_BASE "urn:praxel:lv2/"
#endif

#define METERS_URI METERS_URI_BASE "oss/lv2/meters#"
#define TUNER_URI METERS_URI_BASE "oss/lv2/tuner#"
