/*
 * Runs RBEffect unchanged, with "stretch" as the suffix of the new files.
 */
#include "velmor/edit/rb_stretch.h"

using namespace VELMOR;

RBStretch::RBStretch (Session& s, TimeFXRequest& req)
        : RBEffect (s, req, "stretch")
{
}
