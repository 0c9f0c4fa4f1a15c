#pragma once

// Reply texts that more than one concern file sends to the page.

// A camera side's tag ("pri", "sub") followed by one of these names its lists.
inline constexpr char modelReplyTag[] = "Model:";
inline constexpr char resolutionReplyTag[] = "Resolution:";
