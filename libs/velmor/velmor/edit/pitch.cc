/*
 * Runs RBEffect unchanged, with "pitch" as the suffix of the new files.
 */
#include "velmor/edit/pitch.h"

using namespace VELMOR;

Pitch::Pitch (Session& s, TimeFXRequest& req)
        : RBEffect (s, req, "pitch")
{
}
