#pragma once

#include "velmor/edit/rb_effect.h"

namespace VELMOR {

/* Changes an audio region's pitch by the request's pitch fraction. */
class Pitch : public RBEffect
{
public:
	Pitch (Session&, TimeFXRequest&);
};

} /* namespace VELMOR */
