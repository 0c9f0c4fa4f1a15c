// Card photos come with a slightly grey background; pixels that are nearly
// white become pure white before the photo is handed out.
#pragma once

#include "jx.h"

namespace quorl::plugin {

// In place: a three-channel pixel whose channels are all above 240 becomes
// (255, 255, 255); in any other channel count each byte above 240 becomes 255.
void whitenPhoto(JxImage* image);

}  // namespace quorl::plugin
