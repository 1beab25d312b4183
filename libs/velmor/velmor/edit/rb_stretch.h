#pragma once

#include "velmor/edit/rb_effect.h"

namespace VELMOR {

/* Changes an audio region's length by the request's time fraction. */
class RBStretch : public RBEffect
{
public:
	RBStretch (Session&, TimeFXRequest&);
};

} /* namespace VELMOR */
